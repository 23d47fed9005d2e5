/*
 * Builds the GraphQL texts that ask for one item's detail, and the JSON variables sent with them.
 * The three content queries are fixed literals, while the pack and author queries are put together
 * line by line by shared helpers in the same layout. Each text is made on the first call, kept in
 * a function-local static and returned by reference, so later calls cost nothing and callers may
 * hold on to the reference. Every query declares the one variable $id, which variablesFor fills
 * in.
 */
#include "QXVBrowserDetailRequest.h"

#include <nlohmann/json.hpp>

namespace QXVContentDetailQueries
{
// The texts begin with a line feed and end with the last brace.
const juce::String& sampleQuery()
{
    // The line break right after the opening delimiter is the leading line feed, and the delimiter
    // closes directly after the last brace, so no line feed follows it. The header states this
    // text's length, which changes with any edit here.
    static const juce::String text(R"q(
query($id: ID!) {
    sample(id: $id) {
        id
        name
        displayName
        bpm
        keyRoot
        keyMode
        thumbnailLevels
        downloadUrlWav
        downloadUrlMp3
        wavEtag
        mp3Etag
        credited
        favorited
        recentlyPublished
        tags {
            id
            name
            type
        }
        samplePack {
            id
            name
            tagline
            description
            primaryImageUrl
            primaryImageEtag
            credited
            favorited
            contentCount
            recentlyPublished
            recentlyUpdated
            defaultContent
            tags {
                id
                name
                type
            }
            samplePackAuthor {
                id
                name
                primaryImageUrl
                primaryImageEtag
            }
        }
    }
})q");
    return text;
}

const juce::String& wavetableQuery()
{
    // Unlike samples and presets, a wavetable is asked for no tempo or key fields.
    static const juce::String text(R"q(
query($id: ID!) {
    wavetable(id: $id) {
        id
        name
        displayName
        thumbnailLevels
        wavDownload
        demoDownload
        wavEtag
        demoEtag
        credited
        favorited
        recentlyPublished
        tags {
            id
            name
            type
        }
        wavetablePack {
            id
            name
            tagline
            description
            primaryImageUrl
            primaryImageEtag
            credited
            favorited
            contentCount
            recentlyPublished
            recentlyUpdated
            defaultContent
            tags {
                id
                name
                type
            }
            wavetablePackAuthor {
                id
                name
                primaryImageUrl
                primaryImageEtag
            }
        }
    }
})q");
    return text;
}

const juce::String& presetQuery()
{
    // A preset also asks for the ids of its samples and wavetables, and neither it nor its pack
    // asks for the credited flag.
    static const juce::String text(R"q(
query($id: ID!) {
    harlunePreset(id: $id) {
        id
        name
        displayName
        bpm
        keyRoot
        keyMode
        thumbnailLevels
        presetFileDownload
        demoDownload
        fileEtag
        demoEtag
        favorited
        recentlyPublished
        tags {
            id
            name
            type
        }
        harlunePresetPack {
            id
            name
            tagline
            description
            primaryImageUrl
            primaryImageEtag
            favorited
            contentCount
            recentlyPublished
            recentlyUpdated
            defaultContent
            tags {
                id
                name
                type
            }
            harlunePresetPackAuthor {
                id
                name
                primaryImageUrl
                primaryImageEtag
            }
        }
        samples {
            id
        }
        wavetables {
            id
        }
    }
})q");
    return text;
}

namespace
{
// The lines of an author's fields at an indentation.
void addAuthorFields(juce::StringArray& lines, const juce::String& indent)
{
    // Writes only the field lines; the caller adds the braces around them. Packs nest them at
    // twelve spaces, author queries at eight.
    for (const char* field : {"id", "name", "primaryImageUrl", "primaryImageEtag"})
        lines.add(indent + field);
}

// Wraps the lines in the query header and the closing brace. The empty first line becomes the
// leading line feed when joined, and nothing follows the last brace: a single line A gives a line
// feed, the header, A and the brace, each on its own line. The list is taken by value because it
// is changed here.
juce::String joinQuery(juce::StringArray lines)
{
    lines.insert(0, juce::String());
    lines.insert(1, "query($id: ID!) {");
    lines.add("}");
    return lines.joinIntoString("\n");
}

// A pack's detail: its fields, tags and author. Preset and sample packs carry
// their site address, sample and wavetable packs the credited flag.
juce::String packQuery(const char* root, const char* authorRoot, bool preset, bool website)
{
    // The root line is indented by four spaces, its fields by eight and nested fields by twelve,
    // as in the literal queries above.
    juce::StringArray lines{juce::String("    ") + root + "(id: $id) {"};
    const juce::String field("        ");
    for (const char* name : {"id", "name", "tagline", "description", "primaryImageUrl", "primaryImageEtag"})
        lines.add(field + name);
    if (!preset)
        lines.add(field + "credited");
    // The plain fields are split over several loops so that the optional ones keep their place:
    // credited follows primaryImageEtag, and websiteUrl follows recentlyUpdated.
    for (const char* name : {"favorited", "contentCount", "recentlyPublished", "recentlyUpdated"})
        lines.add(field + name);
    if (website)
        lines.add(field + "websiteUrl");
    lines.add(field + "defaultContent");
    lines.add(field + "tags {");
    for (const char* name : {"id", "name", "type"})
        lines.add(field + "    " + name);
    lines.add(field + "}");
    lines.add(field + authorRoot + " {");
    addAuthorFields(lines, field + "    ");
    lines.add(field + "}");
    lines.add("    }");
    return joinQuery(lines);
}

juce::String authorQuery(const char* root)
{
    // With harlunePresetPackAuthor the root line has 38 characters, and the whole text comes to
    // the 138 that the header states.
    juce::StringArray lines{juce::String("    ") + root + "(id: $id) {"};
    addAuthorFields(lines, "        ");
    lines.add("    }");
    return joinQuery(lines);
}
} // namespace

const juce::String& presetPackQuery()
{
    static const juce::String text(packQuery("harlunePresetPack", "harlunePresetPackAuthor", true, true));
    return text;
}

const juce::String& samplePackQuery()
{
    static const juce::String text(packQuery("samplePack", "samplePackAuthor", false, true));
    return text;
}

const juce::String& wavetablePackQuery()
{
    // The two flags are independent: with both false the text has credited but no websiteUrl.
    static const juce::String text(packQuery("wavetablePack", "wavetablePackAuthor", false, false));
    return text;
}

const juce::String& presetPackAuthorQuery()
{
    static const juce::String text(authorQuery("harlunePresetPackAuthor"));
    return text;
}

const juce::String& samplePackAuthorQuery()
{
    static const juce::String text(authorQuery("samplePackAuthor"));
    return text;
}

const juce::String& wavetablePackAuthorQuery()
{
    static const juce::String text(authorQuery("wavetablePackAuthor"));
    return text;
}

// The JSON library does the quoting, so an id that contains a quote or a backslash still gives
// valid JSON.
juce::String variablesFor(const juce::String& id)
{
    const nlohmann::json variables = {{"id", id.toStdString()}};
    // An indent of -1 writes everything on one line without spaces. With the replace handler,
    // invalid UTF-8 in the id becomes a replacement character, where the default handler would
    // throw.
    return juce::String::fromUTF8(
        variables.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
}
} // namespace QXVContentDetailQueries
