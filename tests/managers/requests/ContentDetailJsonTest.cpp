// The back-end's content objects becoming database rows: the pack, author
// and tag fills, the refusal of malformed objects, and the detail roads of
// presets, samples and wavetables with the requests they imply.

#include "managers/backend/QXVBrowserImageDownloadRequest.h"
#include "managers/content/DownloadTestSupport.h"
#include "managers/database_manager/services/QXVDatabaseFavorites.h"
#include "support/RandomValues.h"

#include <cstring>
#include <future>
#include <random>
#include <thread>
#include <type_traits>

using namespace tessaly::test;
namespace Names = QXVMessageNames;
using Status = QXVRequestStatus;

namespace
{
float levelAt(const std::vector<char>& blob, size_t index)
{
    float value = 0.0f;
    std::memcpy(&value, blob.data() + index * sizeof(float), sizeof(float));
    return value;
}
} // namespace

//==============================================================================
TEST(ContentRecordsFill, PackCountsEtagsAndTheAuthorArgumentFollowTheWireRules)
{
    const std::pair<nlohmann::json, int32_t> counts[] = {{7.9, 7},          {-2.5, -2},         {true, 1},
                                                         {-1, -1},          {4294967297ull, 1}, {12.7, 12},
                                                         {1e12, INT32_MAX}, {-1e12, INT32_MIN}, {false, 0}};
    for (const auto& [count, expected] : counts)
    {
        SCOPED_TRACE(count.dump());
        auto object = detailObject<QXVDBSample>(uuid1)["samplePack"];
        object["contentCount"] = count;
        object["authorId"] = uuid2; // another author: not read
        QXVDBSamplePack pack;
        QXVDBPresetPack::fromJson(pack, object, authorUuid1);
        EXPECT_EQ(pack.content_count, expected);
        EXPECT_EQ(pack.author_id, authorUuid1);
        EXPECT_TRUE(pack.factory);
        EXPECT_EQ(pack.taggable_type, "sample_pack");
        EXPECT_EQ(pack.primary_image_etag, "\"pack-1\"");
        EXPECT_EQ(pack.tagline, "Long pads");
    }

    QXVDBWavetablePack emptyEtag;
    auto object = detailObject<QXVDBWavetable>(uuid1)["wavetablePack"];
    object["primaryImageEtag"] = "";
    QXVDBPresetPack::fromJson(emptyEtag, object, "a");
    EXPECT_EQ(emptyEtag.primary_image_etag, "");

    const auto authorObject =
        detailObject<QXVDBPreset>(uuid1)["harlunePresetPack"]["harlunePresetPackAuthor"];
    QXVDBPresetPackAuthor preset;
    QXVDBSamplePackAuthor sample;
    QXVDBWavetablePackAuthor wavetable;
    for (QXVDBPackAuthorRecord* author :
         std::initializer_list<QXVDBPackAuthorRecord*>{&preset, &sample, &wavetable})
    {
        QXVDBPresetPackAuthor::fromJson(*author, authorObject);
        EXPECT_EQ(author->uuid, authorUuid1);
        EXPECT_EQ(author->name, "Orla Venn");
        EXPECT_EQ(author->primary_image_etag, "\"author-1\"");
    }
    EXPECT_EQ(preset.taggable_type, "preset_pack_author");
    EXPECT_EQ(sample.taggable_type, "sample_pack_author");
    EXPECT_EQ(wavetable.taggable_type, "wavetable_pack_author");

    QXVDBTag tag;
    QXVDBTag::fromJson(tag, nlohmann::json{{"id", tagUuid1}, {"name", "Bass"}, {"type", "Genre"}, {"x", 1}});
    EXPECT_EQ(tag.uuid, tagUuid1);
    EXPECT_EQ(tag.name, "Bass");
    EXPECT_EQ(tag.type, "Genre");
}

//==============================================================================
class ContentDetail : public ContentDownloadFixture
{
protected:
    QXVDatabaseStorage& storage() { return processor->database->getAccess().storage(); }

    template <typename T> int rows() { return storage().count<T>(); }

    // The taggings of the test's content uuid (the start-up records bring their own).
    std::vector<QXVDBTagging> taggingsOf(const std::string& uuid)
    {
        return storage().selectAll<QXVDBTagging>(
            "WHERE taggable_uuid = ? ORDER BY tag_uuid, taggable_type"_sql, {uuid});
    }
    int taggingCount() { return static_cast<int>(taggingsOf(uuid1).size()); }
    std::vector<QXVDBPresetContent> contentsOf(const std::string& uuid)
    {
        return storage().selectAll<QXVDBPresetContent>("WHERE preset_uuid = ? ORDER BY rowid"_sql, {uuid});
    }

    // Row counts of every table a detail road writes.
    std::vector<int> tableCounts()
    {
        return {rows<QXVDBPreset>(),
                rows<QXVDBSample>(),
                rows<QXVDBWavetable>(),
                rows<QXVDBPresetPack>(),
                rows<QXVDBSamplePack>(),
                rows<QXVDBWavetablePack>(),
                rows<QXVDBPresetPackAuthor>(),
                rows<QXVDBSamplePackAuthor>(),
                rows<QXVDBWavetablePackAuthor>(),
                rows<QXVDBTag>(),
                rows<QXVDBTagging>(),
                rows<QXVDBPresetContent>(),
                rows<QXVDBFavorite>()};
    }

    juce::File presetAsset(const juce::String& uuid, int asset)
    {
        return processor->getBackendContentManager()->getPresetAssetFile(uuid, asset);
    }

    void writeFile(const juce::File& file, const std::string& bytes)
    {
        ASSERT_TRUE(file.getParentDirectory().createDirectory());
        ASSERT_TRUE(file.replaceWithData(bytes.data(), bytes.size()));
    }

    void drain()
    {
        ASSERT_TRUE(waitUntilQueueEmpty(*processor->requests, 5000));
        settle();
    }

    std::string base() { return fake.baseUrl().toStdString(); }
};

TEST_F(ContentDetail, MalformedObjectsOfEveryKindWriteNothingQueueNothingAndNameTheKey)
{
    struct Case
    {
        const char* label;
        std::function<void(nlohmann::json&)> spoil;
        const char* key;
    };
    const std::vector<Case> cases = {
        {"id a number", [](auto& o) { o["id"] = 5; }, "id"},
        {"name null", [](auto& o) { o["name"] = nullptr; }, "name"},
        {"thumbnailLevels a text", [](auto& o) { o["thumbnailLevels"] = "1,2"; }, "thumbnailLevels"},
        {"favorited missing", [](auto& o) { o.erase("favorited"); }, "favorited"},
        {"id ../../x", [](auto& o) { o["id"] = "../../x"; }, "id"},
        {"id empty", [](auto& o) { o["id"] = ""; }, "id"},
        {"id /abs", [](auto& o) { o["id"] = "/abs"; }, "id"},
        {"tags a number", [](auto& o) { o["tags"] = 3; }, "tags"},
        {"tag without type", [](auto& o) { o["tags"][0].erase("type"); }, "tags"},
        {"credited a text", [](auto& o) { o["credited"] = "yes"; }, "credited"},
    };
    const auto sentinel = factory().getParentDirectory().getChildFile("x");
    writeFile(sentinel, "keep");
    const auto before = tableCounts();

    const auto check = [&](auto kind, const char* word, const char* packKey)
    {
        using T = decltype(kind);
        std::vector<Case> all = cases;
        all.push_back({"pack not an object", [packKey](auto& o) { o[packKey] = "p"; }, packKey});
        all.push_back(
            {"contentCount a text", [packKey](auto& o) { o[packKey]["contentCount"] = "12"; }, packKey});
        all.push_back(
            {"pack credited a number", [packKey](auto& o) { o[packKey]["credited"] = 1; }, packKey});
        all.push_back({"not an object", [](auto& o) { o = nlohmann::json::array({1}); }, "(not an object)"});
        for (const auto& c : all)
        {
            SCOPED_TRACE(std::string(word) + ": " + c.label);
            auto object = detailObject<T>(uuid1, {}, base());
            c.spoil(object);
            const auto logBefore =
                linesContaining(ScopedTestFolders::readLog(), "Content detail refused").size();
            EXPECT_FALSE(processContentDetailJson<T>(pi(), object).has_value());
            const auto refused = linesContaining(ScopedTestFolders::readLog(), "Content detail refused");
            ASSERT_EQ(refused.size(), logBefore + 1);
            EXPECT_TRUE(refused.back().contains("WARN"));
            EXPECT_TRUE(refused.back().contains(juce::String("kind=") + word));
            EXPECT_TRUE(refused.back().contains(juce::String("key=") + c.key)) << refused.back();
            const bool uuidKnown = juce::String(c.label).startsWith("id") ? false : object.is_object();
            EXPECT_EQ(refused.back().contains(uuid1), uuidKnown);
            EXPECT_EQ(tableCounts(), before);
        }
    };
    check(QXVDBSample{}, "sample", "samplePack");
    check(QXVDBWavetable{}, "wavetable", "wavetablePack");
    check(QXVDBPreset{}, "preset", "harlunePresetPack");

    // Without keyRoot, keyMode and bpm a sample is malformed, a wavetable complete.
    auto keyless = detailObject<QXVDBSample>(uuid1);
    keyless.erase("keyRoot");
    EXPECT_FALSE(processContentDetailJson<QXVDBSample>(pi(), keyless, {false, false}).has_value());
    auto wavetable = detailObject<QXVDBWavetable>(uuid1);
    ASSERT_FALSE(wavetable.contains("keyRoot"));
    EXPECT_TRUE(processContentDetailJson<QXVDBWavetable>(pi(), wavetable, {false, false}).has_value());

    // The preset detail query asks for no "credited" on the preset or its pack:
    // such an answer is complete.
    auto uncredited = detailObject<QXVDBPreset>(uuid1);
    uncredited.erase("credited");
    uncredited["harlunePresetPack"].erase("credited");
    EXPECT_TRUE(processContentDetailJson<QXVDBPreset>(pi(), uncredited, {false, false}).has_value());

    drain();
    EXPECT_TRUE(messagesNamed(Names::CONTENT_DOWNLOAD_STARTING).empty());
    EXPECT_EQ(fake.countExchanges(), 0u);
    EXPECT_EQ(readAll(sentinel), "keep");
}

TEST_F(ContentDetail, AMalformedDetailEndsTheDownloadWithAParseFailure)
{
    auto object = detailObject<QXVDBSample>(uuid1, {{"downloadUrlWav", fake.url("/w.wav").toStdString()}});
    object["samplePack"]["contentCount"] = "12";
    fake.route("POST", "/api/v2/graphql", FakeAnswer::json({{"data", {{"sample", object}}}}));
    auto request = makeDownload<QXVDBSample>(uuid1, 0, Names::BROWSER_DISPATCH_SAMPLE_TO_GRANULAR);
    EXPECT_EQ(performOffThread(*request).status, Status::JSONParseFailure);
    settle();
    EXPECT_EQ(messagesNamed(Names::CONTENT_DOWNLOAD_FAILED).size(), 1u);
    EXPECT_EQ(fake.countExchanges("/w.wav"), 0u);
    QXVDBSample none;
    EXPECT_FALSE(records().getRecord(uuid1, none));
}

TEST_F(ContentDetail, MutatedObjectsNeverCrashAndARefusedOneLeavesTheDatabaseAsItWas)
{
    std::mt19937 random(4811);
    const nlohmann::json replacements[] = {
        nullptr, 3, 2.5, "text", true, nlohmann::json::array(), nlohmann::json::object(), uuid2};
    const auto mutate = [&](nlohmann::json& value, auto& self, int depth) -> void
    {
        if (!value.is_object() || value.empty() || depth > 3)
            return;
        auto it = value.begin();
        std::advance(it, random() % value.size());
        switch (random() % 3)
        {
        case 0:
            value.erase(it);
            break;
        case 1:
            *it = replacements[random() % std::size(replacements)];
            break;
        default:
            if (it->is_array() && !it->empty())
                self((*it)[random() % it->size()], self, depth + 1);
            else
                self(*it, self, depth + 1);
        }
    };
    const auto run = [&](auto kind)
    {
        using T = decltype(kind);
        for (int i = 0; i < 334; ++i)
        {
            auto object = detailObject<T>(i % 2 == 0 ? uuid1 : uuid2);
            const int changes = 1 + static_cast<int>(random() % 3);
            for (int c = 0; c < changes; ++c)
                mutate(object, mutate, 0);
            const auto before = tableCounts();
            std::optional<QXVDBContentEntry<T>> result;
            ASSERT_NO_THROW(result = processContentDetailJson<T>(pi(), object, {false, false}));
            if (!result.has_value())
            {
                ASSERT_EQ(tableCounts(), before) << object.dump();
            }
        }
    };
    run(QXVDBSample{});
    run(QXVDBWavetable{});
    run(QXVDBPreset{});
}

//==============================================================================
TEST_F(ContentDetail, APresetObjectFillsEveryTableOfItsRoad)
{
    MessageRecorder favourites{pi(), {Names::FAVORITES_UPDATED}};
    auto object = detailObject<QXVDBPreset>(uuid1,
                                            {{"keyRoot", 2.9},
                                             {"keyMode", true},
                                             {"favorited", true},
                                             {"samples", nlohmann::json::array({{{"id", uuid2}}})},
                                             {"wavetables", nlohmann::json::array({{{"id", tagUuid2}}})}},
                                            base());
    object["thumbnailLevels"] = std::vector<double>(300, 0.5);
    const auto entry = processContentDetailJson<QXVDBPreset>(pi(), object, {false, false});
    ASSERT_TRUE(entry.has_value());
    settle();

    QXVDBPreset preset;
    ASSERT_TRUE(records().getRecord(uuid1, preset));
    EXPECT_EQ(preset.key_root, 2);
    EXPECT_EQ(preset.key_mode, 1);
    EXPECT_EQ(preset.bpm, 120);
    EXPECT_EQ(preset.thumbnail_levels.size(), 800u);
    EXPECT_EQ(levelAt(preset.thumbnail_levels, 199), 0.5f);
    EXPECT_TRUE(preset.factory);
    EXPECT_FALSE(preset.downloaded);
    EXPECT_EQ(preset.pack_id, packUuid1);
    EXPECT_EQ(preset.primary_asset_etag, "\"file-1\"");
    EXPECT_EQ(preset.path, "content_folder");
    QXVDBPresetPack pack;
    ASSERT_TRUE(records().getRecord(packUuid1, pack));
    EXPECT_TRUE(pack.factory);
    EXPECT_EQ(pack.author_id, authorUuid1);
    EXPECT_EQ(pack.content_count, 12);
    QXVDBPresetPackAuthor author;
    ASSERT_TRUE(records().getRecord(authorUuid1, author));
    EXPECT_EQ(author.name, "Orla Venn");
    QXVDBTag tag;
    ASSERT_TRUE(records().getRecord(tagUuid2, tag));
    EXPECT_EQ(tag.name, "Dark");
    EXPECT_EQ(tag.type, "Mood");
    const auto taggings = taggingsOf(uuid1);
    ASSERT_EQ(taggings.size(), 2u);
    EXPECT_EQ(taggings[0].taggable_type, "preset");
    EXPECT_EQ(taggings[0].taggable_uuid, uuid1);
    const auto contents = contentsOf(uuid1);
    ASSERT_EQ(contents.size(), 2u);
    EXPECT_EQ(contents[0].content_type, "samples");
    EXPECT_EQ(contents[0].content_uuid, uuid2);
    EXPECT_EQ(contents[1].content_type, "wavetables");
    EXPECT_EQ(contents[1].preset_type, "preset");

    // Marked locally, no favourite request.
    const auto favouriteRows = storage().selectAll<QXVDBFavorite>("WHERE taggable_uuid = ?"_sql, {uuid1});
    ASSERT_EQ(favouriteRows.size(), 1u);
    EXPECT_FALSE(favouriteRows[0].needs_sync);
    ASSERT_EQ(favourites.entries.size(), 1u);
    EXPECT_EQ(static_cast<int>(favourites.entries[0].values[0]), 2);
    EXPECT_EQ(str(favourites.entries[0].values[1]), uuid1);
    EXPECT_EQ(fake.countExchanges(), 0u);

    // Without "tags" the taggings go; without "samples" and "wavetables" the contents stay;
    // "favorited" false keeps the mark.
    auto bare = detailObject<QXVDBPreset>(uuid1);
    bare.erase("tags");
    ASSERT_TRUE(processContentDetailJson<QXVDBPreset>(pi(), bare, {false, false}).has_value());
    EXPECT_EQ(taggingCount(), 0);
    EXPECT_EQ(contentsOf(uuid1).size(), 2u);
    EXPECT_TRUE(processor->database->getFavorites()->isFavorite(preset));
}

TEST_F(ContentDetail, ThePresetRoadFetchesAMissingPreviewAndJudgesItsFilesBySize)
{
    fake.route("GET", "/demo.mp3", FakeAnswer::bytes("ID3"));
    fake.route("GET", "/pack.png", FakeAnswer::bytes("png"));
    const auto primary = presetAsset(uuid1, 0);
    const auto preview = presetAsset(uuid1, 1);

    // An empty primary file is deleted, a folder there stays; both give downloaded 0.
    writeFile(primary, "");
    ASSERT_TRUE(processContentDetailJson<QXVDBPreset>(pi(), detailObject<QXVDBPreset>(uuid1, {}, base()))
                    .has_value());
    drain();
    EXPECT_FALSE(primary.exists());
    QXVDBPreset stored;
    ASSERT_TRUE(records().getRecord(uuid1, stored));
    EXPECT_FALSE(stored.downloaded);
    ASSERT_EQ(messagesNamed(Names::CONTENT_DOWNLOAD_STARTING).size(), 1u);
    const auto starting = messagesNamed(Names::CONTENT_DOWNLOAD_STARTING)[0];
    EXPECT_EQ(str(starting.values[0]), uuid1);
    EXPECT_EQ(static_cast<int>(starting.values[1]), 2);
    EXPECT_EQ(static_cast<int>(starting.values[2]), 1);
    EXPECT_EQ(fake.countExchanges("/demo.mp3"), 1u);
    EXPECT_EQ(fake.countExchanges("/api/v2/graphql"), 0u) << "the preview had its address";
    EXPECT_EQ(unscrambled(preview), "ID3");
    EXPECT_EQ(fake.countExchanges("/pack.png"), 1u);

    ASSERT_TRUE(primary.createDirectory());
    bus.entries.clear();
    ASSERT_TRUE(processContentDetailJson<QXVDBPreset>(pi(), detailObject<QXVDBPreset>(uuid1, {}, base()))
                    .has_value());
    drain();
    EXPECT_TRUE(primary.isDirectory());
    ASSERT_TRUE(records().getRecord(uuid1, stored));
    EXPECT_FALSE(stored.downloaded);
    EXPECT_TRUE(messagesNamed(Names::CONTENT_DOWNLOAD_STARTING).empty()) << "the preview is there";
    EXPECT_EQ(fake.countExchanges("/demo.mp3"), 1u);

    // A 0-byte preview is deleted and fetched again.
    writeFile(preview, "");
    ASSERT_TRUE(processContentDetailJson<QXVDBPreset>(pi(), detailObject<QXVDBPreset>(uuid1, {}, base()))
                    .has_value());
    drain();
    EXPECT_EQ(fake.countExchanges("/demo.mp3"), 2u);
    EXPECT_EQ(unscrambled(preview), "ID3");
}

TEST_F(ContentDetail, SampleAndWavetableRoadsKeepTheirLevelCountsAndLinks)
{
    nlohmann::json levels = std::vector<double>(600, 0.25);
    auto sample = detailObject<QXVDBSample>(
        uuid1, {{"thumbnailLevels", levels}, {"samples", nlohmann::json::array({{{"id", uuid2}}})}});
    auto wavetable = detailObject<QXVDBWavetable>(uuid1, {{"thumbnailLevels", levels}});
    ASSERT_TRUE(processContentDetailJson<QXVDBSample>(pi(), sample, {false, false}).has_value());
    ASSERT_TRUE(processContentDetailJson<QXVDBWavetable>(pi(), wavetable, {false, false}).has_value());
    QXVDBSample s;
    QXVDBWavetable w;
    ASSERT_TRUE(records().getRecord(uuid1, s));
    ASSERT_TRUE(records().getRecord(uuid1, w));
    EXPECT_EQ(s.thumbnail_levels.size(), 800u);
    EXPECT_EQ(w.thumbnail_levels.size(), 1920u);
    EXPECT_EQ(levelAt(w.thumbnail_levels, 479), 0.25f);
    EXPECT_EQ(s.preview_asset_etag, "\"mp3-1\"");
    EXPECT_EQ(w.preview_asset_etag, "\"demo-1\"");
    EXPECT_TRUE(contentsOf(uuid1).empty()) << "a sample has no preset contents";
    QXVDBSamplePack samplePack;
    ASSERT_TRUE(records().getRecord(packUuid1, samplePack));
    EXPECT_EQ(samplePack.taggable_type, "sample_pack");
    QXVDBWavetablePackAuthor wavetableAuthor;
    ASSERT_TRUE(records().getRecord(authorUuid1, wavetableAuthor));
    EXPECT_EQ(taggingCount(), 4);

    // Short levels are zero-filled.
    ASSERT_TRUE(
        processContentDetailJson<QXVDBWavetable>(pi(), detailObject<QXVDBWavetable>(uuid1), {false, false})
            .has_value());
    ASSERT_TRUE(records().getRecord(uuid1, w));
    ASSERT_EQ(w.thumbnail_levels.size(), 1920u);
    EXPECT_EQ(levelAt(w.thumbnail_levels, 2), 0.125f);
    EXPECT_EQ(levelAt(w.thumbnail_levels, 3), 0.0f);

    // "tags" null or absent deletes the links of that record only.
    ASSERT_TRUE(processContentDetailJson<QXVDBSample>(
                    pi(), detailObject<QXVDBSample>(uuid1, {{"tags", nullptr}}), {false, false})
                    .has_value());
    EXPECT_EQ(taggingCount(), 2);
    auto untagged = detailObject<QXVDBWavetable>(uuid1);
    untagged.erase("tags");
    ASSERT_TRUE(processContentDetailJson<QXVDBWavetable>(pi(), untagged, {false, false}).has_value());
    EXPECT_EQ(taggingCount(), 0);
}

TEST_F(ContentDetail, AChangedEntityTagRefetchesAFileOnDiskOncePerSession)
{
    processor->setLogLevel(QXVLogLevel::DEBUG);
    fake.route("POST", "/api/v2/graphql", FakeAnswer::withStatus(404));
    auto object = detailObject<QXVDBSample>(uuid1, {}, base());
    ASSERT_TRUE(processContentDetailJson<QXVDBSample>(pi(), object, {false, false}).has_value());
    writeFile(sampleFile(uuid1, 1), "old preview");

    // Same etags: nothing.
    ASSERT_TRUE(processContentDetailJson<QXVDBSample>(pi(), object, {true, false}).has_value());
    drain();
    EXPECT_TRUE(messagesNamed(Names::CONTENT_DOWNLOAD_STARTING).empty());

    // A new preview etag with the preview on disk: one redownload; the primary file is absent: nothing.
    object["mp3Etag"] = "\"mp3-2\"";
    object["wavEtag"] = "\"wav-2\"";
    ASSERT_TRUE(processContentDetailJson<QXVDBSample>(pi(), object, {true, false}).has_value());
    drain();
    auto starts = messagesNamed(Names::CONTENT_DOWNLOAD_STARTING);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(static_cast<int>(starts[0].values[2]), 1);
    const auto lines = linesContaining(ScopedTestFolders::readLog(), "Stale etag redownload issued.");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].contains(juce::String("DEBUG")));
    EXPECT_TRUE(lines[0].contains(juce::String("Stale etag redownload issued. record_type=PRIMARY RECORD "
                                               "asset_type=PREVIEW ASSET uuid=") +
                                  uuid1));
    EXPECT_EQ(readAll(sampleFile(uuid1, 1)), "old preview") << "a failed redownload keeps the old file";
    QXVDBSample stored;
    ASSERT_TRUE(records().getRecord(uuid1, stored));
    EXPECT_EQ(stored.preview_asset_etag, "") << "stale again in the next session";
    EXPECT_EQ(stored.primary_asset_etag, "\"wav-2\"");

    // The same change again in this session: not asked for again.
    bus.entries.clear();
    object["mp3Etag"] = "\"mp3-3\"";
    ASSERT_TRUE(processContentDetailJson<QXVDBSample>(pi(), object, {true, false}).has_value());
    drain();
    EXPECT_TRUE(messagesNamed(Names::CONTENT_DOWNLOAD_STARTING).empty());
    // Nor does a later answer make the old file look current.
    ASSERT_TRUE(records().getRecord(uuid1, stored));
    EXPECT_EQ(stored.preview_asset_etag, "");
    EXPECT_EQ(stored.primary_asset_etag, "\"wav-2\"");
}

TEST_F(ContentDetail, TheRecordsOnlyFormWritesTheSameRowsAndQueuesNothing)
{
    const auto preview = wavetableFile(uuid1, 1);
    auto object = detailObject<QXVDBWavetable>(uuid1, {}, base());
    ASSERT_TRUE(processContentDetailJson<QXVDBWavetable>(pi(), object, {false, true}).has_value());
    writeFile(preview, "p");
    object["demoEtag"] = "\"demo-9\"";
    ASSERT_TRUE(processContentDetailJson<QXVDBWavetable>(pi(), object, {false, true}).has_value());
    preview.deleteFile();
    ASSERT_TRUE(processContentDetailJson<QXVDBWavetable>(pi(), object, {false, true}).has_value());
    drain();
    EXPECT_TRUE(messagesNamed(Names::CONTENT_DOWNLOAD_STARTING).empty());
    EXPECT_EQ(fake.countExchanges(), 0u);
    QXVDBWavetable stored;
    ASSERT_TRUE(records().getRecord(uuid1, stored));
    EXPECT_EQ(stored.preview_asset_etag, "\"demo-9\"");
    EXPECT_EQ(taggingCount(), 2);
}

//==============================================================================
// Stale entity tags on the detail roads: what is stored against what arrives.
class StaleDetail : public ContentDetail
{
protected:
    template <typename T> static constexpr const char* primaryEtagKey()
    {
        return std::is_same_v<T, QXVDBPreset> ? "fileEtag" : "wavEtag";
    }
    template <typename T> static constexpr const char* previewEtagKey()
    {
        return std::is_same_v<T, QXVDBSample> ? "mp3Etag" : "demoEtag";
    }
    template <typename T> juce::File assetFile(const juce::String& uuid, int asset)
    {
        if constexpr (std::is_same_v<T, QXVDBPreset>)
            return presetAsset(uuid, asset);
        else if constexpr (std::is_same_v<T, QXVDBWavetable>)
            return wavetableFile(uuid, asset);
        else
            return sampleFile(uuid, asset);
    }
    // A content uuid of its own for each case (a redownload is asked for once a session).
    static std::string caseUuid(int index)
    {
        return juce::String::formatted("9e000000-0000-4000-8000-%012d", index).toStdString();
    }
    // Content downloads still held by the request manager.
    template <typename T> std::vector<std::shared_ptr<QXVContentDownloadRequest<T>>> queuedDownloads()
    {
        std::vector<std::shared_ptr<QXVContentDownloadRequest<T>>> found;
        for (const auto& request : processor->requests->getQueuedRequests())
            if (auto download = std::dynamic_pointer_cast<QXVContentDownloadRequest<T>>(request))
                found.push_back(download);
        return found;
    }
    std::vector<juce::String> staleLines(const std::string& uuid)
    {
        std::vector<juce::String> lines;
        for (const auto& line :
             linesContaining(ScopedTestFolders::readLog(), "Stale etag redownload issued."))
            if (line.contains(juce::String(uuid)))
                lines.push_back(line);
        return lines;
    }
};

TEST_F(StaleDetail, StoredAgainstReceivedTagsDecideWhichFilesOnDiskAreFetchedAgain)
{
    processor->setLogLevel(QXVLogLevel::DEBUG);
    // The redownloads ask for their address and are held by a slow refusal while they are inspected.
    auto slow = FakeAnswer::withStatus(404);
    slow.delayBeforeHeadersMs = 300;
    fake.route("POST", "/api/v2/graphql", slow);
    writeFile(presetAsset(packUuid1, QXVContentAssetType::packImage), "png");

    struct Case
    {
        const char* name;
        bool stored; // a row exists before the answer
        std::string storedPrimary, storedPreview;
        std::string receivedPrimary, receivedPreview;
        bool primaryOnDisk, previewOnDisk;
        std::vector<int> expected; // asset types asked for, in order
    };
    const std::vector<Case> cases{
        {"a -> a", true, "\"a\"", "\"p\"", "\"a\"", "\"p\"", true, true, {}},
        {"a -> b, primary on disk", true, "\"a\"", "\"p\"", "\"b\"", "\"p\"", true, true, {0}},
        {"both differ, both on disk", true, "\"a\"", "\"p\"", "\"b\"", "\"q\"", true, true, {0, 1}},
        {"empty -> x", true, "", "\"p\"", "\"x\"", "\"p\"", true, true, {0}},
        {"x -> empty", true, "\"x\"", "\"p\"", "", "\"p\"", true, true, {0}},
        {"quotes count", true, "\"a\"", "\"p\"", "a", "\"p\"", true, true, {0}},
        {"no stored row", false, "", "", "\"b\"", "\"q\"", true, true, {}},
        {"a -> b, primary absent", true, "\"a\"", "\"p\"", "\"b\"", "\"p\"", false, true, {}},
        {"preview changed, preview absent", true, "\"a\"", "\"p\"", "\"a\"", "\"q\"", true, false, {}},
    };

    int index = 0;
    const auto check = [&](auto kind, const char* word)
    {
        using T = decltype(kind);
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(word) + ": " + c.name);
            const auto uuid = caseUuid(++index);
            const auto u = juce::String(uuid);
            if (c.stored)
            {
                auto first = detailObject<T>(
                    uuid, {{primaryEtagKey<T>(), c.storedPrimary}, {previewEtagKey<T>(), c.storedPreview}});
                ASSERT_TRUE(processContentDetailJson<T>(pi(), first, {false, false}).has_value());
            }
            if (c.primaryOnDisk)
                writeFile(assetFile<T>(u, 0), "old primary");
            if (c.previewOnDisk)
                writeFile(assetFile<T>(u, 1), "old preview");
            bus.entries.clear();

            auto received = detailObject<T>(
                uuid, {{primaryEtagKey<T>(), c.receivedPrimary}, {previewEtagKey<T>(), c.receivedPreview}});
            ASSERT_TRUE(processContentDetailJson<T>(pi(), received, {true, false}).has_value());
            const auto queued = queuedDownloads<T>();
            ASSERT_EQ(queued.size(), c.expected.size());
            for (size_t i = 0; i < queued.size(); ++i)
            {
                EXPECT_EQ(queued[i]->poolType, 2);
                EXPECT_EQ(queued[i]->assetKind, c.expected[i]);
                EXPECT_EQ(queued[i]->contentUuid, u);
                EXPECT_TRUE(queued[i]->downloadUrl.isEmpty()) << "the redownload asks for its own address";
            }
            drain();

            std::vector<int> started;
            for (const auto& entry : messagesNamed(Names::CONTENT_DOWNLOAD_STARTING))
                if (str(entry.values[0]) == u)
                    started.push_back(static_cast<int>(entry.values[2]));
            EXPECT_EQ(started, c.expected);
            const auto lines = staleLines(uuid);
            ASSERT_EQ(lines.size(), c.expected.size());
            for (size_t i = 0; i < lines.size(); ++i)
            {
                EXPECT_TRUE(lines[i].contains("DEBUG"));
                EXPECT_TRUE(
                    lines[i].contains("Stale etag redownload issued. record_type=PRIMARY RECORD asset_type=" +
                                      contentAssetWord(c.expected[i]) + " uuid=" + u))
                    << lines[i];
            }
            // The old files stay when the new ones do not arrive.
            if (c.primaryOnDisk)
            {
                EXPECT_EQ(readAll(assetFile<T>(u, 0)), "old primary");
            }
            if (c.previewOnDisk)
            {
                EXPECT_EQ(readAll(assetFile<T>(u, 1)), "old preview");
            }
        }
    };
    check(QXVDBSample{}, "sample");
    check(QXVDBWavetable{}, "wavetable");
    check(QXVDBPreset{}, "preset");
}

TEST_F(StaleDetail, OneChangeHandledTwiceBeforeItsRowIsWrittenIsFetchedOnce)
{
    // The redownload fails only after both answers have written their rows.
    auto late = FakeAnswer::withStatus(404);
    late.delayBeforeHeadersMs = 300;
    fake.route("POST", "/api/v2/graphql", late);
    const auto uuid = caseUuid(1);
    const auto u = juce::String(uuid);
    ASSERT_TRUE(
        processContentDetailJson<QXVDBWavetable>(pi(), detailObject<QXVDBWavetable>(uuid), {false, false})
            .has_value());
    writeFile(wavetableFile(u, 0), "old");
    QXVDBWavetable stored;
    ASSERT_TRUE(records().getRecord(uuid, stored));

    // Two answers at once: both may find the row stale before either writes it.
    const auto changed = detailObject<QXVDBWavetable>(uuid, {{"wavEtag", "\"wav-2\""}});
    std::promise<void> go;
    const auto start = go.get_future().share();
    std::vector<std::thread> answers;
    for (int i = 0; i < 2; ++i)
        answers.emplace_back(
            [&]
            {
                start.wait();
                processContentDetailJson<QXVDBWavetable>(pi(), changed, {true, false});
            });
    go.set_value();
    for (auto& answer : answers)
        answer.join();
    // And the stored row handed over twice more.
    issueStaleEtagRedownload(pi(), stored, QXVContentAssetType::content);
    issueStaleEtagRedownload(pi(), stored, QXVContentAssetType::content);
    drain();

    EXPECT_EQ(messagesNamed(Names::CONTENT_DOWNLOAD_STARTING).size(), 1u);
    EXPECT_EQ(fake.countExchanges("/api/v2/graphql"), 1u);
    EXPECT_EQ(readAll(wavetableFile(u, 0)), "old");
    ASSERT_TRUE(records().getRecord(uuid, stored));
    EXPECT_EQ(stored.primary_asset_etag, "") << "the failed redownload is asked for again next session";
}

TEST_F(StaleDetail, AChangedPackPictureOnDiskIsFetchedOnceOnPoolTwoAndTheSameAnswerAgainQueuesNothing)
{
    processor->setLogLevel(QXVLogLevel::DEBUG);
    MessageRecorder pictures{pi(), {Names::PACK_IMAGE_DOWNLOADED}};
    auto detail = FakeAnswer::json(
        {{"data",
          {{"harlunePresetPack",
            {{"id", packUuid1}, {"primaryImageUrl", fake.url("/pack-2.png").toStdString()}}}}}});
    detail.delayBeforeHeadersMs = 300;
    fake.route("POST", "/api/v2/graphql", detail);
    fake.route("GET", "/pack-2.png", FakeAnswer::bytes("new png"));
    const auto picture = presetAsset(packUuid1, QXVContentAssetType::packImage);
    ASSERT_TRUE(processContentDetailJson<QXVDBPreset>(pi(), detailObject<QXVDBPreset>(uuid1), {false, false})
                    .has_value());
    writeFile(picture, "old png");

    auto changed = detailObject<QXVDBPreset>(uuid1);
    changed["harlunePresetPack"]["primaryImageEtag"] = "\"pack-2\"";
    ASSERT_TRUE(processContentDetailJson<QXVDBPreset>(pi(), changed, {true, false}).has_value());
    std::vector<std::shared_ptr<QXVBrowserImageDownloadRequest<QXVDBPresetPack>>> queued;
    for (const auto& request : processor->requests->getQueuedRequests())
        if (auto image = std::dynamic_pointer_cast<QXVBrowserImageDownloadRequest<QXVDBPresetPack>>(request))
            queued.push_back(image);
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0]->poolType, 2);
    EXPECT_TRUE(queued[0]->imageUrl.isEmpty()) << "the stale picture asks for its address";
    drain();
    EXPECT_EQ(readAll(picture), "new png");
    ASSERT_EQ(pictures.entries.size(), 1u);
    EXPECT_EQ(str(pictures.entries[0].values[0]), packUuid1);
    const auto lines = linesContaining(ScopedTestFolders::readLog(), "Stale etag redownload issued.");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].contains(juce::String("DEBUG")));
    EXPECT_TRUE(lines[0].contains(
        juce::String("Stale etag redownload issued. record_type=PACK asset_type=PACK IMAGE uuid=") +
        packUuid1));

    // The same answer again: the stored tag is the received one now.
    ASSERT_TRUE(processContentDetailJson<QXVDBPreset>(pi(), changed, {true, false}).has_value());
    drain();
    EXPECT_EQ(fake.countExchanges("/api/v2/graphql"), 1u);
    EXPECT_EQ(fake.countExchanges("/pack-2.png"), 1u);
    EXPECT_EQ(linesContaining(ScopedTestFolders::readLog(), "Stale etag redownload issued.").size(), 1u);
}

TEST_F(ContentDetail, AnEmptyPrimaryFileOfASampleOrWavetableIsDeletedStoredNotDownloadedAndNotFetched)
{
    fake.route("GET", "/demo.mp3", FakeAnswer::bytes("ID3"));
    const auto check = [&](auto kind, const juce::File& primary)
    {
        using T = decltype(kind);
        SCOPED_TRACE(primary.getFileName().toStdString());
        bus.entries.clear();
        writeFile(primary, "");
        ASSERT_TRUE(processContentDetailJson<T>(pi(), detailObject<T>(uuid1, {}, base())).has_value());
        drain();
        EXPECT_FALSE(primary.exists());
        T stored;
        ASSERT_TRUE(records().getRecord(uuid1, stored));
        EXPECT_FALSE(stored.downloaded);
        for (const auto& entry : messagesNamed(Names::CONTENT_DOWNLOAD_STARTING))
            EXPECT_NE(static_cast<int>(entry.values[2]), 0) << "no primary download";
        EXPECT_EQ(fake.countExchanges("/w.wav"), 0u);

        // A folder there stays and also counts as not downloaded; a file of one byte counts.
        ASSERT_TRUE(primary.createDirectory());
        ASSERT_TRUE(processContentDetailJson<T>(pi(), detailObject<T>(uuid1, {}, base()), {false, false})
                        .has_value());
        EXPECT_TRUE(primary.isDirectory());
        ASSERT_TRUE(records().getRecord(uuid1, stored));
        EXPECT_FALSE(stored.downloaded);
        ASSERT_TRUE(primary.deleteRecursively());
        writeFile(primary, "x");
        ASSERT_TRUE(processContentDetailJson<T>(pi(), detailObject<T>(uuid1, {}, base()), {false, false})
                        .has_value());
        ASSERT_TRUE(records().getRecord(uuid1, stored));
        EXPECT_TRUE(stored.downloaded);
    };
    check(QXVDBSample{}, sampleFile(uuid1, 0));
    check(QXVDBWavetable{}, wavetableFile(uuid1, 0));
}
