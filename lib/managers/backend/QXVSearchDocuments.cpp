/*
 * Builds the text of the GraphQL queries and the variables sent with them. Each query is put
 * together as a tree of selections that writeSelection prints with indentation; the pack, tag and
 * metadata parts are shared between the kinds, and QXVSearchKindNames supplies the names that
 * differ. The variable names declared in buildDocument and the keys written by variables have to
 * match, and the fields selected here have to cover what the readers of the answer require.
 */
#include "QXVSearchDocuments.h"

#include "managers/backend/QXVBrowserSearch.h"

#include <nlohmann/json.hpp>

#include <vector>

namespace
{
// One selection line or a nested block of them.
struct QXVSelection
{
    // A selection without children is a plain field; one with children becomes a block in braces.
    std::string field;
    std::vector<QXVSelection> children;
};

// Appends to `out` and calls itself one level deeper for each child. At depth 2 a field starts
// after 8 spaces and its children after 12, with the closing brace back at 8.
void writeSelection(std::string& out, const QXVSelection& selection, int depth)
{
    const std::string indent(static_cast<size_t>(depth) * 4, ' ');
    out += indent + selection.field;
    if (selection.children.empty())
    {
        out += "\n";
        return;
    }
    out += " {\n";
    for (const auto& child : selection.children)
        writeSelection(out, child, depth + 1);
    out += indent + "}\n";
}

// Shared by packs and content, so a change to the tag fields reaches each query that asks for
// tags.
const QXVSelection& tagSelection()
{
    static const QXVSelection tags{"tags", {{"id"}, {"name"}, {"type"}}};
    return tags;
}

// The fields of a pack object, its author under `authorField`.
QXVSelection packSelection(const std::string& field, const std::string& authorField)
{
    // processPackJson rejects a pack without "favorited" or without its author, so dropping either
    // here would empty the pack searches.
    return {field,
            {{"id"},
             {"name"},
             {"tagline"},
             {"description"},
             {"primaryImageUrl"},
             {"primaryImageEtag"},
             {"credited"},
             {"favorited"},
             {"contentCount"},
             {"recentlyPublished"},
             {"recentlyUpdated"},
             {"defaultContent"},
             tagSelection(),
             {authorField, {{"id"}, {"name"}, {"primaryImageUrl"}, {"primaryImageEtag"}}}}};
}

const QXVSelection& metadataSelection()
{
    // readAnswer needs "drillDownTags", "totalCount" and "totalPages", and readChips needs all
    // five fields of a tag. Without one of the totals each answer would be refused and the browser
    // sent to local mode.
    static const QXVSelection metadata{
        "metadata",
        {{"currentPage"},
         {"drillDownTags", {{"id"}, {"name"}, {"type"}, {"count"}, {"selected"}}},
         {"limitValue"},
         {"totalCount"},
         {"totalPages"}}};
    return metadata;
}

// The fields of a content object: the kind's own download and entity-tag
// fields in place of the presets' ones.
template <typename T> QXVSelection contentCollection()
{
    using Names = QXVSearchKindNames<T>;
    std::vector<QXVSelection> fields{{"id"}, {"name"}, {"displayName"}};
    // Wavetables are not asked for tempo or key fields.
    if constexpr (!std::is_same_v<T, QXVDBWavetable>)
        fields.insert(fields.end(), {{"bpm"}, {"keyRoot"}, {"keyMode"}});
    fields.push_back({"thumbnailLevels"});
    // Each list holds exactly four names, which the loop below counts on; a list of another length
    // needs the loop changed too. For samples it adds downloadUrlWav, downloadUrlMp3, wavEtag and
    // mp3Etag.
    const char* const* assets = nullptr;
    static const char* const presetAssets[] = {"presetFileDownload", "demoDownload", "fileEtag", "demoEtag"};
    static const char* const sampleAssets[] = {"downloadUrlWav", "downloadUrlMp3", "wavEtag", "mp3Etag"};
    static const char* const wavetableAssets[] = {"wavDownload", "demoDownload", "wavEtag", "demoEtag"};
    if constexpr (std::is_same_v<T, QXVDBPreset>)
        assets = presetAssets;
    else if constexpr (std::is_same_v<T, QXVDBSample>)
        assets = sampleAssets;
    else
        assets = wavetableAssets;
    for (int i = 0; i < 4; ++i)
        fields.push_back({assets[i]});
    fields.insert(fields.end(), {{"credited"},
                                 {"favorited"},
                                 {"recentlyPublished"},
                                 tagSelection(),
                                 packSelection(Names::packField, Names::authorField)});
    return {"collection", std::move(fields)};
}

// Writes the variable declarations, the root field with its arguments, then the collection and
// metadata blocks. The two opening braces written as text put the selections at depth 2 and are
// closed by the last piece of text.
template <typename T> juce::String buildDocument()
{
    using Names = QXVSearchKindNames<T>;
    constexpr bool content = !QXVSearchKind<T>::isPack;
    std::string out;
    if (content)
        out = "query($text: String!, $tags: [String!], $pack: String!, $page: Int!, $shuffle: Float!, "
              "$credited_only: Boolean!, $favorited_only: Boolean!, $sort: String!) {\n";
    else
        out = "query($text: String!, $tags: [String!], $credited_only: Boolean!, $page: Int!, "
              "$shuffle: Float!, $favorited_only: Boolean!, $sort: String!) {\n";
    // In the argument list the name before the colon is the back-end's and the one after the
    // dollar sign is the variable's, hence creditedOnly beside $credited_only.
    out += std::string("    ") + Names::rootField;
    if (content)
        out += "(text: $text, tags: $tags, pack: $pack, page: $page, shuffle: $shuffle, "
               "creditedOnly: $credited_only, favoritedOnly: $favorited_only, sort: $sort) {\n";
    else
        out += "(text: $text, tags: $tags, creditedOnly: $credited_only, page: $page, shuffle: $shuffle, "
               "favoritedOnly: $favorited_only, sort: $sort) {\n";
    // Must be decided at compile time: the pack kinds have no packField, so contentCollection
    // would not compile for them.
    if constexpr (content)
        writeSelection(out, contentCollection<T>(), 2);
    else
    {
        auto collection = packSelection("collection", Names::authorField);
        writeSelection(out, collection, 2);
    }
    writeSelection(out, metadataSelection(), 2);
    out += "    }\n}";
    return juce::String::fromUTF8(out.c_str());
}
} // namespace

namespace QXVSearchDocuments
{
template <typename T> const juce::String& document()
{
    // Built on the first call for each kind; the initialisation of a local static is thread-safe,
    // and the returned reference stays valid until the program ends.
    static const juce::String text = buildDocument<T>();
    return text;
}

const char* sortWord(int sort)
{
    return sort == 1 ? "alpha" : sort == 2 ? "recent" : "";
}

std::string variables(const QXVBackendSearchQueryData& query, bool contentSearch)
{
    // Made an array from the start, so a query without selected tags sends [] and not null.
    nlohmann::json tags = nlohmann::json::array();
    for (const auto& tag : query.selectedTags)
        tags.push_back(tag.toStdString());
    double shuffle = 0.0;
    // A seed of exactly 0 counts as not set. With sort 0, a seed of 0.5 sends 0.5, and a seed of 0
    // with an exploreShuffleValue of 0.25 sends 0.25; with sort 1 the value stays 0.0 whatever the
    // seed.
    if (query.sort == 0)
        shuffle = static_cast<double>(query.userShuffleSeed != 0.0f ? query.userShuffleSeed
                                                                    : query.exploreShuffleValue);
    // nlohmann's default object keeps its keys sorted, so equal queries give equal text. The
    // request's data string depends on this to recognise a search that is queued already.
    nlohmann::json object = {{"text", query.textSearch.toStdString()},
                             {"sort", sortWord(query.sort)},
                             {"tags", std::move(tags)},
                             {"page", query.page},
                             {"shuffle", shuffle},
                             {"credited_only", false},
                             {"favorited_only", query.favoritesOnly}};
    // Only the content documents declare $pack.
    if (contentSearch)
        object["pack"] = query.pack.toStdString();
    // A restored query may hold bytes that are not UTF-8: they go out as U+FFFD
    // (the plain dump would throw).
    return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The template is defined in this source file, so other files can only link to the kinds listed
// here.
template const juce::String& document<QXVDBPresetPack>();
template const juce::String& document<QXVDBWavetablePack>();
template const juce::String& document<QXVDBSamplePack>();
template const juce::String& document<QXVDBPreset>();
template const juce::String& document<QXVDBWavetable>();
template const juce::String& document<QXVDBSample>();
} // namespace QXVSearchDocuments
