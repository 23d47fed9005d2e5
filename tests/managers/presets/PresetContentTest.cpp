/*
 * Drives preset downloads, dispatches, their issues and pack pictures against a fake backend, then
 * checks files, database rows, messages and exchange counts. Requests run either directly through
 * performOffThread() or through the processor's queue, in which case a test waits for the queue to
 * empty. Messages arrive only while the message loop runs, so settle() comes before the recorded
 * messages are read. PresetContent holds the shared helpers, and the issue and picture fixtures
 * build on it. Exchanges, log lines and recorded messages pile up within a test, so loops clear
 * them or compare with a count taken before.
 */
#include "managers/backend/QXVBrowserImageDownloadRequest.h"
#include "managers/content/DownloadTestSupport.h"
#include "managers/files/QXVContentFiles.h"
#include "managers/requests/QXVHarlunePresetDownloadRequest.h"
#include "support/MessageLoop.h"
#include "support/RecordedStarts.h"

#include <gtest/gtest.h>

#include <thread>

using namespace tessaly::test;

namespace
{
namespace Names = QXVMessageNames;
using Status = QXVRequestStatus;

constexpr const char* presetUuid = "7e1d2c3b-4a59-4687-9a0b-1c2d3e4f5a6b";
constexpr const char* packUuid = "aa000000-0000-4000-8000-000000000001";

// A preset file: a "Tessaly" document with its Meta uuid and, when given,
// one embedded sample.
std::string presetXml(const juce::String& uuid, const juce::File& embeddedSample = {})
{
    juce::ValueTree root("Tessaly");
    juce::ValueTree meta("Meta");
    meta.setProperty("UUID", uuid, nullptr);
    meta.setProperty("TAGS", "", nullptr);
    root.appendChild(meta, nullptr);
    // A default File stands for "no sample", and the document then holds only its Meta child.
    if (embeddedSample != juce::File())
    {
        juce::ValueTree bundle(QXVEmbeddedContent::binaryContentType);
        bundle.appendChild(embeddedItem("Sample", embeddedSample), nullptr);
        root.appendChild(bundle, nullptr);
    }
    // The same text serves as the body sent by the fake backend and as the expected file content,
    // so a test keeps one copy of it for both.
    return root.createXml()->toString().toStdString();
}

// The defaults describe a preset of the test pack that is not downloaded yet. User presets pass
// factory false, the pack "USER", downloaded true and a full path. The default path
// "content_folder" names no real file, which a later test uses as a user preset whose path was
// never set.
QXVDBPreset presetRecord(const std::string& uuid, const std::string& name, bool factory,
                         const std::string& pack = packUuid, bool downloaded = false,
                         const std::string& path = "content_folder")
{
    auto record = contentRecord<QXVDBPreset>(uuid, name, factory, path);
    record.pack_id = pack;
    record.downloaded = downloaded;
    return record;
}

// The detail answer of the preset: a complete object with the stored
// records' empty entity tags and `preset` merged over it (a non-object value
// stands as it is).
nlohmann::json presetDetail(const nlohmann::json& preset)
{
    // A null preset, for example, gives {"data":{"harlunePreset":null}}, the answer for a preset
    // the backend does not know.
    if (!preset.is_object())
        return {{"data", {{"harlunePreset", preset}}}};
    auto object = detailObject<QXVDBPreset>(presetUuid, {{"fileEtag", ""}, {"demoEtag", ""}});
    // Members of the argument win over the defaults, so a test names just the members it cares
    // about, such as one download address.
    object.update(preset);
    return {{"data", {{"harlunePreset", object}}}};
}
} // namespace

// The base fixture is built first, so its processor already exists when presetBus below is
// constructed with it. The derived fixtures inherit the pack row, the helpers and the recorder.
class PresetContent : public ContentDownloadFixture
{
protected:
    // The stored pack gives the presets of presetRecord() a pack row to belong to. The counts
    // depend on it: a pack without a row is left out of getPackDownloadedCounts().
    void SetUp() override
    {
        QXVDBPresetPack pack;
        pack.uuid = packUuid;
        pack.name = "Pack";
        ASSERT_TRUE(records().upsertRecord(pack).value_or(false));
    }

    QXVBackendContentInterface<QXVDBPreset>& presets() { return *processor->content->getPresetContent(); }
    // Asset 0 is the preset file itself, 1 its preview, 2 a pack picture and 3 an author picture.
    // For 2 and 3 the uuid is used as the name of the pack's or author's folder.
    juce::File presetFile(const juce::String& uuid, int asset = 0)
    {
        return processor->content->getPresetAssetFile(uuid, asset);
    }
    // The log keeps its earlier lines, so callers take the number before a step and expect it to
    // grow by one, instead of expecting a fixed number.
    int warnings(const juce::String& text)
    {
        return (int)linesContaining(ScopedTestFolders::readLog(), text).size();
    }

    // The preset messages with their values as text.
    std::vector<std::string> seen() { return presetBus.lines(); }
    // Builds the text that seen() gives for one preset message: name, uuid, content type 2, asset,
    // void. A negative asset stands for a void value, as sent when the content is already on disk.
    // With asset 0 the end reads "|2|0|void", with -1 it reads "|2|void|void".
    std::string line(const char* name, int asset, const juce::String& uuid = presetUuid)
    {
        return (juce::String(name) + "|" + uuid + "|2|" +
                (asset < 0 ? juce::String("void") : juce::String(asset)) + "|void")
            .toStdString();
    }

    void routeDetail(const nlohmann::json& preset)
    {
        fake.route("POST", "/api/v2/graphql", FakeAnswer::json(presetDetail(preset)));
    }

    // Records just the names listed here. An empty seen() therefore says nothing about other
    // messages, and tests that use another name set up their own listener or recorder.
    MessageRecorder presetBus{processor.get(),
                              {Names::CONTENT_DOWNLOAD_STARTING, Names::CONTENT_DOWNLOAD_SUCCESS,
                               Names::CONTENT_DOWNLOAD_FAILED, Names::BROWSER_DISPATCH_GLOBAL_PRESET,
                               Names::AUDIO_PREVIEW_NODE_PLAY_CONTENT, Names::PACK_DOWNLOADED_COUNT_UPDATED,
                               Names::USER_CONTENT_ADDED}};
};

//==============================================================================
TEST_F(PresetContent, AssetFilesLieInTheirFixedPlacesAndBadUuidsNameNothing)
{
    const auto root = factory();
    // Types outside 0 to 3, on either side, must give an empty File and not fall back to some
    // other asset.
    const struct
    {
        int type;
        juce::File expected;
    } cases[] = {
        {0, root.getChildFile("Presets").getChildFile(presetUuid).getChildFile("preset.xml")},
        {1, root.getChildFile("Presets").getChildFile(presetUuid).getChildFile("preview.rz_mp3")},
        {2, root.getChildFile("Preset Packs").getChildFile(presetUuid).getChildFile("primary_image.png")},
        {3,
         root.getChildFile("Preset Pack Authors").getChildFile(presetUuid).getChildFile("primary_image.png")},
        {4, juce::File()},
        {-1, juce::File()},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(presetFile(presetUuid, c.type), c.expected);
    }
    // Asking for a path must leave the disk alone, because callers also ask for files that may
    // never be downloaded.
    EXPECT_FALSE(root.getChildFile("Presets").exists()) << "nothing is created";

    // An empty uuid, a step to the parent, a separator and an absolute path could each lead out of
    // the uuid's own folder. All four must give an empty File and exactly one log line.
    for (const char* bad : {"", "../x", "a/b", "/abs"})
    {
        SCOPED_TRACE(bad);
        const auto before = warnings("Preset asset refused");
        EXPECT_EQ(presetFile(bad, 0), juce::File());
        EXPECT_EQ(warnings("Preset asset refused"), before + 1);
    }
}

//==============================================================================
TEST_F(PresetContent, DetailQueriesAreThePresetAndPackLayoutsWithEscapedIds)
{
    // A null "data" is enough here, since this test looks at what is sent and not at what is made
    // of the answer.
    fake.route("POST", "/api/v2/graphql", FakeAnswer::json({{"data", nullptr}}));
    struct Case
    {
        bool pack;
        const char* id;
        const char* name;
        // The exact number of characters in the query text, so even a changed space or line break
        // in the layout fails the test.
        size_t length;
        // Null means that the expected text is built from the id below. That works without
        // escaping for presetUuid, which has only hex digits and dashes.
        const char* variables;
    };
    // The third id is a"b\c, which has to arrive as a\"b\\c inside the JSON of the variables. The
    // last id is empty and must still be sent as an empty string.
    for (const auto& c : {Case{false, presetUuid, "Content Detail", 1010, nullptr},
                          Case{true, "p", "Pack Detail", 506, R"({"id":"p"})"},
                          Case{false, "a\"b\\c", "Content Detail", 1010, R"({"id":"a\"b\\c"})"},
                          Case{true, "", "Pack Detail", 506, R"({"id":""})"}})
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QXVRequestBase> request;
        if (c.pack)
            request = std::make_unique<QXVBrowserDetailRequest<QXVDBPresetPack>>(pi(), c.id);
        else
            request = std::make_unique<QXVBrowserDetailRequest<QXVDBPreset>>(pi(), c.id);
        EXPECT_EQ(request->name, c.name);
        // Both parts travel as URL parameters, which is why the recorded body has to be empty
        // although the method is POST.
        EXPECT_EQ(request->queryParameters.getAllKeys().joinIntoString(","), "query,variables");
        EXPECT_TRUE(performOffThread(*request).isSuccessful());
        const auto last = fake.exchangesTo("/api/v2/graphql").back();
        EXPECT_EQ(last.method, "POST");
        EXPECT_TRUE(last.body.empty());
        // rfind with position 0 looks only at the start of the text, so a result of 0 means
        // "begins with".
        EXPECT_EQ(last.header("Authorization").rfind("Bearer tok-", 0), 0u);
        const auto query = last.queryValue("query");
        EXPECT_EQ(query.size(), c.length);
        EXPECT_EQ(query.rfind("\nquery($id: ID!) {\n    harlune", 0), 0u);
        EXPECT_EQ(query.back(), '}');
        EXPECT_EQ(query.find("\t"), std::string::npos);
        // This member belongs to the pack layout alone, so it tells the two queries apart beyond
        // their length.
        EXPECT_EQ(query.find("websiteUrl") != std::string::npos, c.pack);
        if (!c.pack)
        {
            EXPECT_NE(query.find("\n        samples {\n            id\n        }\n"), std::string::npos);
            EXPECT_NE(query.find("\n        wavetables {\n            id\n        }\n    }\n}"),
                      std::string::npos);
        }
        EXPECT_EQ(last.queryValue("variables"), c.variables != nullptr
                                                    ? std::string(c.variables)
                                                    : std::string(R"({"id":")") + c.id + "\"}");
    }

    // A second backend shows where the request goes once the staging setting is on. The first one
    // must see no further exchange, hence the count taken just before.
    FakeBackend staging;
    staging.route("POST", "/api/v2/graphql", FakeAnswer::json({{"data", nullptr}}));
    processor->globalInfo->setProperty(globalSettingsKeys().STAGING_BACKEND_URL, staging.baseUrl());
    processor->globalInfo->setProperty(globalSettingsKeys().POINT_TO_STAGING, true);
    const auto before = fake.countExchanges();
    QXVBrowserDetailRequest<QXVDBPresetPack> request(pi(), "p");
    EXPECT_TRUE(performOffThread(request).isSuccessful());
    EXPECT_EQ(staging.countExchanges("/api/v2/graphql"), 1u);
    EXPECT_EQ(fake.countExchanges(), before);
}

// Types 2 and 3 both read the image member. An unknown type, a missing member, a number or a null
// gives an empty string and must not throw.
TEST_F(PresetContent, AssetAddressesComeFromTheirMembersAndOnlyFromText)
{
    const nlohmann::json object = {
        {"presetFileDownload", "f"}, {"demoDownload", "d"}, {"primaryImageUrl", "i"}};
    const std::pair<int, const char*> cases[] = {{0, "f"}, {1, "d"}, {2, "i"}, {3, "i"}, {4, ""}, {-1, ""}};
    for (const auto& [type, expected] : cases)
        EXPECT_EQ(assetUrlFromJson<QXVDBPreset>(object, type), expected) << type;
    EXPECT_EQ(assetUrlFromJson<QXVDBPreset>(nlohmann::json::object(), 0), "");
    EXPECT_EQ(assetUrlFromJson<QXVDBPreset>(nlohmann::json{{"presetFileDownload", 5}}, 0), "");
    EXPECT_EQ(assetUrlFromJson<QXVDBPreset>(nlohmann::json{{"demoDownload", nullptr}}, 1), "");
}

//==============================================================================
TEST_F(PresetContent, APreviewIsFetchedFromTheDetailsAddressScrambledAndAnnounced)
{
    // The detail gives only the preview's address, so the request has to ask the backend first and
    // then fetch the file from the address in the answer.
    routeDetail({{"demoDownload", fake.url("/demo.mp3").toStdString()}});
    fake.route("GET", "/demo.mp3", FakeAnswer::bytes("ID3previewbytes"));
    ASSERT_TRUE(records().upsertRecord(presetRecord(presetUuid, "Warm Pad", true)).value_or(false));
    auto request = std::make_shared<QXVContentDownloadRequest<QXVDBPreset>>(pi());
    request->initialize(1, "Warm Pad", presetUuid, Names::AUDIO_PREVIEW_NODE_PLAY_CONTENT);
    EXPECT_TRUE(performOffThread(*request).isSuccessful());
    settle();

    const auto sent = fake.exchanges();
    // Exactly two exchanges in this order: the detail query, then the file. The file request must
    // carry no Authorization header, unlike the detail query, because the address may belong to
    // another host.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(sent[1].path, "/demo.mp3");
    EXPECT_FALSE(sent[1].hasHeader("Authorization"));
    const auto preview = presetFile(presetUuid, 1);
    // The bytes on disk must differ from those received, and unscrambled() has to bring the
    // received ones back.
    EXPECT_NE(readAll(preview), "ID3previewbytes");
    EXPECT_EQ(unscrambled(preview), "ID3previewbytes");
    EXPECT_EQ(seen(), (std::vector<std::string>{line(Names::CONTENT_DOWNLOAD_STARTING, 1),
                                                line(Names::CONTENT_DOWNLOAD_SUCCESS, 1),
                                                line(Names::AUDIO_PREVIEW_NODE_PLAY_CONTENT, 1)}));
    QXVDBPreset after;
    ASSERT_TRUE(records().getRecord(presetUuid, after));
    EXPECT_FALSE(after.downloaded) << "a preview marks nothing";
}

// Runs the same preset download three times, with the preview missing, filled or empty on disk. An
// empty preview counts as missing and is fetched again, while a filled one is left as it is.
TEST_F(PresetContent, AnArrivedPresetFileIsStoredAsReceivedMarkedCountedAndFollowedByItsPreview)
{
    const auto xml = presetXml(presetUuid);
    fake.route("GET", "/preset.xml", FakeAnswer::bytes(xml));
    routeDetail({{"demoDownload", fake.url("/demo.mp3").toStdString()}});
    fake.route("GET", "/demo.mp3", FakeAnswer::bytes("ID3"));
    enum class Preview
    {
        none,
        full,
        empty
    };
    for (const auto existing : {Preview::none, Preview::full, Preview::empty})
    {
        SCOPED_TRACE(static_cast<int>(existing));
        // Each pass starts from the same state: no recorded messages, no preset file, and further
        // down a row written anew with downloaded false. Without this the second pass would find
        // the results of the first.
        presetBus.entries.clear();
        presetFile(presetUuid, 0).deleteFile();
        const auto preview = presetFile(presetUuid, 1);
        preview.getParentDirectory().createDirectory();
        preview.deleteFile();
        if (existing != Preview::none)
        {
            ASSERT_TRUE(preview.replaceWithText(existing == Preview::full ? "kept" : ""));
        }
        ASSERT_TRUE(records().upsertRecord(presetRecord(presetUuid, "Warm Pad", true)).value_or(false));
        // A cached row of the pack still shows the count before the download.
        processor->content->presets().packSearch->results.entries.assign(1, {});
        processor->content->presets().packSearch->results.entries[0].pack.uuid = packUuid;
        processor->content->presets().packSearch->results.entries[0].packDownloadedCount = 0;
        const auto previewsBefore = fake.countExchanges("/demo.mp3");

        auto request = std::make_shared<QXVHarlunePresetDownloadRequest>(pi());
        request->initialize(0, "Warm Pad", presetUuid, Names::BROWSER_DISPATCH_GLOBAL_PRESET);
        // With the address given, the preset's own detail query is skipped. The two queries
        // counted at the end thus belong to the previews of the passes "none" and "empty".
        request->downloadUrl = fake.url("/preset.xml");
        EXPECT_TRUE(performOffThread(*request).isSuccessful());
        // The preview is fetched by a follow-up request in the queue, which can still be running
        // when the preset request has returned.
        ASSERT_TRUE(waitUntilQueueEmpty(*processor->requests, 5000));
        settle();

        EXPECT_EQ(readAll(presetFile(presetUuid)), xml);
        QXVDBPreset after;
        ASSERT_TRUE(records().getRecord(presetUuid, after));
        EXPECT_TRUE(after.downloaded);
        EXPECT_EQ(processor->content->presets().packSearch->results.entries[0].packDownloadedCount, 1);
        // The pack count is announced before the preset's success, so a listener that reacts to
        // the success already finds the new count. A missing preview adds its start before that
        // success and its own success at the end: six messages instead of four.
        std::vector<std::string> expected = {
            line(Names::CONTENT_DOWNLOAD_STARTING, 0),
            (juce::String(Names::PACK_DOWNLOADED_COUNT_UPDATED) + "|" + packUuid + "|2|void|void")
                .toStdString()};
        if (existing != Preview::full)
            expected.push_back(line(Names::CONTENT_DOWNLOAD_STARTING, 1));
        expected.push_back(line(Names::CONTENT_DOWNLOAD_SUCCESS, 0));
        expected.push_back(line(Names::BROWSER_DISPATCH_GLOBAL_PRESET, 0));
        if (existing != Preview::full)
            expected.push_back(line(Names::CONTENT_DOWNLOAD_SUCCESS, 1));
        EXPECT_EQ(seen(), expected);
        // Exchanges add up over the passes, so each pass compares with its own starting count.
        EXPECT_EQ(fake.countExchanges("/demo.mp3"), previewsBefore + (existing == Preview::full ? 0 : 1));
        if (existing == Preview::full)
        {
            EXPECT_EQ(readAll(preview), "kept");
        }
        else
            EXPECT_EQ(unscrambled(preview), "ID3");
    }
    EXPECT_EQ(fake.countExchanges("/api/v2/graphql"), 2u) << "only the previews asked for an address";
}

// Covers two answers that give no file address: a null preset and a complete object that lacks the
// address. Both end as Unknown with the same issue, even though the loaded preset carries embedded
// content.
TEST_F(PresetContent, APresetTheBackendDoesNotKnowRaisesNotFoundEvenWithEmbeddedContentLoaded)
{
    const auto source = writeSource("Embedded.wav", 300);
    loadPresetEmbedding({{"Sample", source}});
    auto noAddress = detailObject<QXVDBPreset>(uuid2, {{"name", "Warm Pad"}, {"demoDownload", "x"}});
    // detailObject() gives a complete object, so the address has to be taken out explicitly.
    noAddress.erase("presetFileDownload");
    const std::pair<const char*, nlohmann::json> cases[] = {{"null", nullptr}, {"no address", noAddress}};
    for (const auto& [label, preset] : cases)
    {
        SCOPED_TRACE(label);
        presetBus.entries.clear();
        for (const auto& issue : processor->issues->getIssues())
            processor->issues->removeIssue(issue);
        fake.route("POST", "/api/v2/graphql", FakeAnswer::json({{"data", {{"harlunePreset", preset}}}}));
        // Each case has its own uuid, so a row found for the second one can only come from its own
        // detail answer.
        const std::string uuid = label == std::string("null") ? presetUuid : uuid2;
        auto request = std::make_shared<QXVHarlunePresetDownloadRequest>(pi());
        request->initialize(0, "Warm Pad", uuid, Names::BROWSER_DISPATCH_GLOBAL_PRESET);
        EXPECT_EQ(performOffThread(*request).status, Status::Unknown);
        settle();
        const auto issue = processor->findIssue<QXVIssues::UnknownContent<QXVDBPreset>>();
        ASSERT_NE(issue, nullptr);
        EXPECT_EQ(issue->getTitle(), "Tessaly Preset not found");
        EXPECT_EQ(issue->dispatchMessage, juce::String(Names::BROWSER_DISPATCH_GLOBAL_PRESET));
        EXPECT_EQ(seen(), (std::vector<std::string>{line(Names::CONTENT_DOWNLOAD_STARTING, 0, uuid),
                                                    line(Names::CONTENT_DOWNLOAD_FAILED, 0, uuid)}));
        // A detail object without an address still gives its records.
        QXVDBPreset stored;
        // The expected value follows the case: null stores no row, so false, and the object
        // without an address stores one, so true.
        EXPECT_EQ(records().getRecord(uuid, stored), preset.is_object());
    }
    QXVDBSample embedded;
    // An unpacked sample is stored under the uuid made from its file hash, so looking that uuid up
    // shows whether unpacking took place.
    EXPECT_FALSE(records().getRecord(uuidFromFileHash(source), embedded)) << "nothing was unpacked";
}

// Lets the download fail at the detail, during the transfer and at the disk. Every case must end
// with the same two messages, without the load message, a target file, a part file or a downloaded
// mark.
TEST_F(PresetContent, FailedPresetDownloadsAnnounceOnlyTheFailureAndLeaveNothing)
{
    ASSERT_TRUE(records().upsertRecord(presetRecord(presetUuid, "Warm Pad", true)).value_or(false));
    struct Case
    {
        const char* label;
        FakeAnswer detail;
        FakeAnswer file;
        Status status;
        // When set, the preset's folder is reported as unreadable for this case only.
        bool permissions = false;
    };
    const auto address = nlohmann::json{{"presetFileDownload", fake.url("/p.xml").toStdString()}};
    // The cut answer declares 2000 bytes and sends 1000. The oversized one declares 268435457
    // bytes, one more than 256 MiB, but sends just 100, so the refusal must come from the declared
    // size and not from what has arrived.
    const std::vector<Case> cases = {
        {"detail 404", FakeAnswer::withStatus(404), FakeAnswer::bytes("x"), Status::BadStatus},
        {"detail not JSON", FakeAnswer::text("<html>"), FakeAnswer::bytes("x"), Status::JSONParseFailure},
        {"file 404 twice", FakeAnswer::json(presetDetail(address)), FakeAnswer::withStatus(404),
         Status::BadStatus},
        {"cut after half", FakeAnswer::json(presetDetail(address)), FakeAnswer::truncated(2000, 1000),
         Status::NetworkFailure},
        {"declared over 256 MiB", FakeAnswer::json(presetDetail(address)),
         FakeAnswer::truncated((size_t(256) << 20) + 1, 100), Status::Refused},
        {"refused by the access probe", FakeAnswer::json(presetDetail(address)), FakeAnswer::bytes("x"),
         Status::PermissionsFailure, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        presetBus.entries.clear();
        fake.route("POST", "/api/v2/graphql", c.detail);
        fake.route("GET", "/p.xml", c.file);
        const auto target = presetFile(presetUuid);
        // The folder has to exist beforehand, so that a missing folder is not what makes the
        // download fail.
        target.getParentDirectory().createDirectory();
        // Declared outside the if so that the probe lasts until the end of the pass, over the
        // request and the checks, and is gone before the next case.
        std::unique_ptr<ScopedAccessProbe> probe;
        if (c.permissions)
        {
            probe = std::make_unique<ScopedAccessProbe>();
            probe->unreadable.insert(target.getParentDirectory().getFullPathName());
        }
        auto request = std::make_shared<QXVHarlunePresetDownloadRequest>(pi());
        request->initialize(0, "Warm Pad", presetUuid, Names::BROWSER_DISPATCH_GLOBAL_PRESET);
        EXPECT_EQ(performOffThread(*request).status, c.status);
        settle();
        EXPECT_EQ(seen(), (std::vector<std::string>{line(Names::CONTENT_DOWNLOAD_STARTING, 0),
                                                    line(Names::CONTENT_DOWNLOAD_FAILED, 0)}));
        EXPECT_FALSE(target.exists());
        EXPECT_EQ(partFilesIn(target.getParentDirectory()), 0);
        QXVDBPreset after;
        ASSERT_TRUE(records().getRecord(presetUuid, after));
        EXPECT_FALSE(after.downloaded);
        if (c.permissions)
        {
            // The path of the folder includes the preset's uuid, so the description must contain
            // it. One failed download may raise only one such issue.
            const auto issue = processor->findIssue<QXVIssues::DiskPermissionsFailed>();
            ASSERT_NE(issue, nullptr);
            EXPECT_TRUE(issue->getDescription().contains(presetUuid)) << issue->getDescription();
            EXPECT_EQ(processor->countIssues<QXVIssues::DiskPermissionsFailed>(), 1);
        }
    }
}

// The transfer is slow on purpose: the factory folder has to vanish after the request has reached
// the backend but before the file is complete.
TEST_F(PresetContent, AFactoryFolderRemovedWhileTheFileStallsEndsUnknownWithNothingAnnounced)
{
    ASSERT_TRUE(records().upsertRecord(presetRecord(presetUuid, "Warm Pad", true)).value_or(false));
    fake.route("GET", "/slow.xml", FakeAnswer::drip(4000, 500, 100));
    auto request = std::make_shared<QXVHarlunePresetDownloadRequest>(pi());
    request->initialize(0, "Warm Pad", presetUuid, Names::BROWSER_DISPATCH_GLOBAL_PRESET);
    request->downloadUrl = fake.url("/slow.xml");
    QXVRequestResponse response;
    // performRequest() blocks until the transfer ends, so it runs on its own thread while this one
    // deletes the folder. The response is read only after join().
    std::thread worker([&] { response = request->performRequest(); });
    ASSERT_TRUE(fake.waitForExchanges(1, 5000, "/slow.xml"));
    // The wait above only shows that the request has arrived. The pause lets part of the body
    // through, so the folder is removed in the middle of the transfer.
    juce::Thread::sleep(150);
    factory().deleteRecursively();
    worker.join();
    settle();
    EXPECT_EQ(response.status, Status::Unknown);
    EXPECT_EQ(seen(), (std::vector<std::string>{line(Names::CONTENT_DOWNLOAD_STARTING, 0),
                                                line(Names::CONTENT_DOWNLOAD_FAILED, 0)}));
    EXPECT_FALSE(presetFile(presetUuid).exists());
}

//==============================================================================
TEST_F(PresetContent, DispatchHandsOnWhatIsOnDiskAndDownloadsWhatIsNot)
{
    const char* load = Names::BROWSER_DISPATCH_GLOBAL_PRESET;
    // Nothing is served: the queued downloads fail on their own.
    processor->requests->beginShutdown();

    // No row: the preset-state request, announced at once.
    auto queued = presets().dispatchContent("Warm Pad", presetUuid, 0, load);
    ASSERT_NE(queued, nullptr);
    // The class of the request is checked because asset 0 needs the preset request, with its
    // follow-up work, and not the plain content download.
    EXPECT_NE(dynamic_cast<QXVHarlunePresetDownloadRequest*>(queued.get()), nullptr);
    settle();
    EXPECT_EQ(seen(), std::vector<std::string>{line(Names::CONTENT_DOWNLOAD_STARTING, 0)});

    // A factory preset with its file: the message at once, no request.
    ASSERT_TRUE(records().upsertRecord(presetRecord(presetUuid, "Warm Pad", true)).value_or(false));
    const auto file = presetFile(presetUuid);
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE(file.replaceWithText("<Tessaly/>"));
    presetBus.entries.clear();
    EXPECT_EQ(presets().dispatchContent("Warm Pad", presetUuid, 0, load), nullptr);
    settle();
    // Content on disk is announced with a void asset, so only the load message is seen and no
    // download start.
    EXPECT_EQ(seen(), std::vector<std::string>{line(load, -1)});

    // Its preview missing: a plain content download of the preview.
    presetBus.entries.clear();
    queued = presets().dispatchContent("Warm Pad", presetUuid, 1, Names::AUDIO_PREVIEW_NODE_PLAY_CONTENT);
    ASSERT_NE(queued, nullptr);
    // The two casts together make sure that a preview is fetched by the plain download and not by
    // the preset request.
    EXPECT_EQ(dynamic_cast<QXVHarlunePresetDownloadRequest*>(queued.get()), nullptr);
    EXPECT_NE(dynamic_cast<QXVContentDownloadRequest<QXVDBPreset>*>(queued.get()), nullptr);
    settle();
    EXPECT_EQ(seen(), std::vector<std::string>{line(Names::CONTENT_DOWNLOAD_STARTING, 1)});

    // An empty file is deleted and fetched; a folder in its place is kept.
    ASSERT_TRUE(file.replaceWithText(""));
    queued = presets().dispatchContent("Warm Pad", presetUuid, 0, load);
    EXPECT_NE(dynamic_cast<QXVHarlunePresetDownloadRequest*>(queued.get()), nullptr);
    EXPECT_FALSE(file.exists());
    // The folder takes the very path of the preset file. Dispatch must treat the file as missing,
    // yet must not delete a folder as it does an empty file.
    ASSERT_TRUE(file.createDirectory());
    EXPECT_NE(presets().dispatchContent("Warm Pad", presetUuid, 0, load), nullptr);
    EXPECT_TRUE(file.isDirectory());
    ASSERT_TRUE(file.deleteRecursively());

    // An empty target with the file there (the database rebuild's check):
    // nothing is posted, not even under the empty name.
    ASSERT_TRUE(file.replaceWithText("<Tessaly/>"));
    // Listens for the empty name itself, since presetBus would not notice a message posted without
    // a name.
    MessageRecorder unnamed(pi(), {""});
    EXPECT_EQ(presets().dispatchContent("Warm Pad", presetUuid, 0, ""), nullptr);
    settle();
    EXPECT_EQ(unnamed.entries.size(), 0u);
    EXPECT_TRUE(file.existsAsFile());
}

// A user preset has no copy on the backend, so dispatch returns no request for it. A missing file
// gives an issue and a failure message instead, and the embedded content of the loaded preset must
// not be used in its place.
TEST_F(PresetContent, AMissingUserPresetRaisesItsIssueOnceAndNothingIsUnpacked)
{
    const auto source = writeSource("Embedded.wav", 300);
    loadPresetEmbedding({{"Sample", source}});
    const auto user = folders.root().getChildFile("User").getChildFile("MyPreset.xml");
    ASSERT_TRUE(user.getParentDirectory().createDirectory());
    ASSERT_TRUE(user.replaceWithText(""));
    const char* load = Names::BROWSER_DISPATCH_GLOBAL_PRESET;

    // A user preset's file only has to be there, even empty.
    ASSERT_TRUE(records()
                    .upsertRecord(presetRecord(presetUuid, "MyPreset", false, "USER", true,
                                               user.getFullPathName().toStdString()))
                    .value_or(false));
    EXPECT_EQ(presets().dispatchContent("MyPreset", presetUuid, 0, load), nullptr);
    settle();
    EXPECT_EQ(seen(), std::vector<std::string>{line(load, -1)});

    // Three ways to have no file: a path where nothing lies, a path that leads to a folder, and
    // the default path that was never replaced by a real one.
    const std::pair<const char*, std::string> missing[] = {
        {"gone", folders.root().getChildFile("Gone.xml").getFullPathName().toStdString()},
        {"a folder", user.getParentDirectory().getFullPathName().toStdString()},
        {"never set", "content_folder"}};
    for (const auto& [label, path] : missing)
    {
        SCOPED_TRACE(label);
        presetBus.entries.clear();
        for (const auto& issue : processor->issues->getIssues())
            processor->issues->removeIssue(issue);
        ASSERT_TRUE(records()
                        .upsertRecord(presetRecord(presetUuid, "MyPreset", false, "USER", true, path))
                        .value_or(false));
        EXPECT_EQ(presets().dispatchContent("MyPreset", presetUuid, 0, load), nullptr);
        // The second dispatch must not add a second issue, but it still has to post its own
        // failure, so that each caller gets an answer. That makes one issue and two messages.
        EXPECT_EQ(presets().dispatchContent("MyPreset", presetUuid, 0, load), nullptr);
        settle();
        EXPECT_EQ(processor->issues->getNumIssues(), 1);
        const auto issue = processor->findIssue<QXVIssues::MissingUserContent<QXVDBPreset>>();
        ASSERT_NE(issue, nullptr);
        EXPECT_EQ(issue->getTitle(), "Missing user tessaly preset");
        EXPECT_EQ(issue->dispatchMessage, juce::String(load));
        EXPECT_EQ(seen(), (std::vector<std::string>{line(Names::CONTENT_DOWNLOAD_FAILED, 0),
                                                    line(Names::CONTENT_DOWNLOAD_FAILED, 0)}));
    }
    QXVDBSample embedded;
    EXPECT_FALSE(records().getRecord(uuidFromFileHash(source), embedded)) << "nothing was unpacked";
}

TEST_F(PresetContent, BadUuidsBuildNoPathAndDeleteNothing)
{
    // Starting from the Presets folder, "../../x" leads exactly to this place beside the factory
    // folder. The file is empty because dispatch deletes empty files, so it would be at risk if
    // the uuid were used as a path.
    const auto sentinel = factory().getParentDirectory().getChildFile("x");
    ASSERT_TRUE(sentinel.replaceWithText(""));
    for (const char* bad : {"../../x", "", "a/b"})
    {
        SCOPED_TRACE(bad);
        presetBus.entries.clear();
        const auto before = warnings("Content dispatch refused");
        EXPECT_EQ(presets().dispatchContent("x", bad, 0, Names::BROWSER_DISPATCH_GLOBAL_PRESET), nullptr);
        settle();
        EXPECT_EQ(warnings("Content dispatch refused"), before + 1);
        // A refused uuid still gets its failure message, and apart from that no start, request or
        // exchange.
        ASSERT_EQ(presetBus.entries.size(), 1u);
        EXPECT_EQ(presetBus.entries[0].name, Names::CONTENT_DOWNLOAD_FAILED);
    }
    EXPECT_TRUE(sentinel.existsAsFile());
    EXPECT_EQ(fake.countExchanges(), 0u);
    EXPECT_EQ(processor->requests->getQueuedRequests().size(), 0u);
}

// One call finds its file and the other does not, both away from the message thread. The return
// values must match those on the message thread, and the messages still have to be delivered
// there.
TEST_F(PresetContent, DispatchOnAPoolThreadGivesTheSameResultsWithMessagesOnTheMessageThread)
{
    processor->requests->beginShutdown();
    ASSERT_TRUE(records().upsertRecord(presetRecord(presetUuid, "Warm Pad", true)).value_or(false));
    const auto file = presetFile(presetUuid);
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE(file.replaceWithText("<Tessaly/>"));
    std::shared_ptr<QXVRequestBase> present, absent;
    std::thread worker(
        [&]
        {
            present = presets().dispatchContent("Warm Pad", presetUuid, 0, "TEST_DISPATCH_TARGET");
            absent = presets().dispatchContent("Other", uuid2, 0, "TEST_DISPATCH_TARGET");
        });
    worker.join();
    EXPECT_EQ(present, nullptr);
    EXPECT_NE(dynamic_cast<QXVHarlunePresetDownloadRequest*>(absent.get()), nullptr);
    bool onMessageThread = false;
    // The listener is set up only after the worker has finished and still gets the message. So the
    // message was waiting in the queue and was not delivered on the worker.
    QXVMessageListener listener(pi());
    listener.messageHandler = [&](const QXVMessage*)
    { onMessageThread = juce::MessageManager::existsAndIsCurrentThread(); };
    listener.listenForMessage("TEST_DISPATCH_TARGET");
    settle();
    EXPECT_TRUE(onMessageThread);
    // The test's own target name is not among the names presetBus records, so only the start of
    // the missing preset shows here.
    EXPECT_EQ(seen(), std::vector<std::string>{line(Names::CONTENT_DOWNLOAD_STARTING, 0, uuid2)});
}

//==============================================================================
TEST_F(PresetContent, CountsFollowTheDatabaseIntoBothSearchesAndArePostedOncePerChangedPack)
{
    const std::string p1 = packUuid, p2 = "aa000000-0000-4000-8000-000000000002",
                      p3 = "aa000000-0000-4000-8000-000000000003";
    QXVDBPresetPack second;
    second.uuid = p2;
    ASSERT_TRUE(records().upsertRecord(second).value_or(false));
    const char* uuids[] = {"b0000000-0000-4000-8000-000000000001", "b0000000-0000-4000-8000-000000000002",
                           "b0000000-0000-4000-8000-000000000003", "b0000000-0000-4000-8000-000000000004"};
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(records()
                        .upsertRecord(presetRecord(uuids[i], "P" + std::to_string(i), true, p1, i < 2))
                        .value_or(false));
    // The first pack has four presets, of which those with i < 2 are downloaded, so 2. The second
    // has a row but no presets, so 0. The third has no row and is absent from the result instead
    // of counting as 0.
    EXPECT_EQ(records().getPackDownloadedCounts<QXVDBPreset>({p1, p2, p3}),
              (std::map<std::string, int>{{p1, 2}, {p2, 0}}));
    EXPECT_TRUE(records().getPackDownloadedCounts<QXVDBPreset>({}).empty());

    auto& kind = processor->content->presets();
    // Sets up rows with known counts: two content rows and a pack row for the first pack, one of
    // them at -1, and a row of the second pack with 5, which does not match the database.
    kind.contentSearch->results.entries.resize(3);
    kind.contentSearch->results.entries[0].pack.uuid = p1;
    kind.contentSearch->results.entries[0].packDownloadedCount = -1;
    kind.contentSearch->results.entries[1].pack.uuid = p1;
    kind.contentSearch->results.entries[1].packDownloadedCount = 2;
    kind.contentSearch->results.entries[2].pack.uuid = p2;
    kind.contentSearch->results.entries[2].packDownloadedCount = 5;
    kind.packSearch->results.entries.resize(1);
    kind.packSearch->results.entries[0].pack.uuid = p1;
    kind.packSearch->results.entries[0].packDownloadedCount = 2;

    // The third preset of P1 arrives through the request.
    fake.route("GET", "/p.xml", FakeAnswer::bytes(presetXml(uuids[2])));
    const auto preview = presetFile(uuids[2], 1);
    // A filled preview keeps the request from starting a follow-up download, so only the preset
    // itself is transferred.
    ASSERT_TRUE(preview.getParentDirectory().createDirectory() && preview.replaceWithText("kept"));
    auto request = std::make_shared<QXVHarlunePresetDownloadRequest>(pi());
    // The empty success message means that no load message follows the download.
    request->initialize(0, "P2", uuids[2], "");
    request->downloadUrl = fake.url("/p.xml");
    ASSERT_TRUE(performOffThread(*request).isSuccessful());
    settle();
    // Two downloaded presets plus the new one make 3, in every row of that pack and in both
    // searches.
    EXPECT_EQ(kind.contentSearch->results.entries[0].packDownloadedCount, 3);
    EXPECT_EQ(kind.contentSearch->results.entries[1].packDownloadedCount, 3);
    EXPECT_EQ(kind.packSearch->results.entries[0].packDownloadedCount, 3);
    // The database would give 0 here, but only the pack of the arrived preset is refreshed, so the
    // old 5 stays.
    EXPECT_EQ(kind.contentSearch->results.entries[2].packDownloadedCount, 5)
        << "another pack keeps its count";
    // Gives the packs in the order their messages came and checks on the way that each message
    // carries type 2 and no asset.
    const auto counted = [&]
    {
        std::vector<std::string> packs;
        for (const auto& entry : presetBus.entries)
            if (entry.name == Names::PACK_DOWNLOADED_COUNT_UPDATED)
            {
                EXPECT_EQ(static_cast<int>(entry.values[1]), 2);
                EXPECT_TRUE(entry.values[2].isVoid());
                packs.push_back(entry.values[0].toString().toStdString());
            }
        return packs;
    };
    // Three rows were changed, but they belong to one pack, so only one message is posted.
    EXPECT_EQ(counted(), std::vector<std::string>{p1});

    presetBus.entries.clear();
    // The rows of the first pack already show 3, and no row belongs to the third pack, so neither
    // call has anything to announce.
    kind.refreshPackDownloadedCounts({p1});
    kind.refreshPackDownloadedCounts({p3});
    settle();
    EXPECT_TRUE(counted().empty()) << "nothing changed, and no row shows P3";

    kind.contentSearch->results.entries[0].packDownloadedCount = 9;
    kind.contentSearch->results.entries[2].packDownloadedCount = 9;
    // Both packs now show a wrong 9, which becomes 3 and 0. The messages come for the first pack
    // and then the second, although the call names them the other way round.
    kind.refreshPackDownloadedCounts({p2, p1});
    settle();
    EXPECT_EQ(counted(), (std::vector<std::string>{p1, p2}));
}

//==============================================================================
TEST_F(PresetContent, ALoadedPresetArrivesWithItsEmbeddedContentBeforeItIsAnnounced)
{
    const auto sample = writeSource("Shaker.wav", 400);
    const auto sampleUuid = uuidFromFileHash(sample);
    const auto xml = presetXml(presetUuid, sample);
    auto slow = FakeAnswer::bytes(xml);
    // Rounds up so that the file goes out in at most five pieces: 1000 bytes would give 201 per
    // piece, four full ones and a last one of 196. The transfer is then still running when the
    // second dispatch is made.
    slow.dripBytes = static_cast<int>(xml.size() / 5 + 1);
    slow.dripIntervalMs = 100;
    fake.route("GET", "/preset.xml", slow);
    routeDetail({{"presetFileDownload", fake.url("/preset.xml").toStdString()}});
    ASSERT_TRUE(records().upsertRecord(presetRecord(presetUuid, "Warm Pad", true)).value_or(false));
    const auto preview = presetFile(presetUuid, 1);
    ASSERT_TRUE(preview.getParentDirectory().createDirectory() && preview.replaceWithText("kept"));

    // What is in place when each message arrives.
    std::vector<std::string> arrivals;
    QXVMessageListener listener(pi());
    listener.messageHandler = [&](const QXVMessage* message)
    {
        QXVDBSample stored;
        // The path is read only if the row was found, as the && stops before it otherwise.
        const bool sampleThere = records().getRecord(sampleUuid, stored) &&
                                 QXVContentFiles::userFileAt(stored.path).existsAsFile();
        arrivals.push_back(message->name.toStdString() +
                           (presetFile(presetUuid).existsAsFile() ? " file" : "") +
                           (sampleThere ? " sample" : ""));
    };
    for (const char* name : {Names::CONTENT_DOWNLOAD_STARTING, Names::CONTENT_DOWNLOAD_SUCCESS,
                             Names::BROWSER_DISPATCH_GLOBAL_PRESET})
        listener.listenForMessage(name);

    const char* load = Names::BROWSER_DISPATCH_GLOBAL_PRESET;
    const auto first = presets().dispatchContent("Warm Pad", presetUuid, 0, load);
    ASSERT_NE(first, nullptr);
    const auto second = presets().dispatchContent("Warm Pad", presetUuid, 0, load);
    EXPECT_EQ(second, first) << "the queued request is handed back";
    // Waits until most of the five expected messages are there. The queue check and settle() then
    // take in the rest before the exact comparison.
    ASSERT_TRUE(dispatchUntil([&] { return presetBus.entries.size() >= 4; }, 10000));
    ASSERT_TRUE(waitUntilQueueEmpty(*processor->requests, 5000));
    settle();

    // The embedded sample is in the library before the preset is announced.
    EXPECT_EQ(seen(),
              (std::vector<std::string>{
                  line(Names::CONTENT_DOWNLOAD_STARTING, 0), line(Names::CONTENT_DOWNLOAD_STARTING, 0),
                  juce::String(Names::USER_CONTENT_ADDED + juce::String("|") + sampleUuid + "|0|void|void")
                      .toStdString(),
                  line(Names::CONTENT_DOWNLOAD_SUCCESS, 0), line(load, 0)}));
    // The load message is the last to arrive, and the success message comes right before it. At
    // both moments the preset file and the sample must already be in place.
    EXPECT_EQ(arrivals.back(), std::string(load) + " file sample");
    EXPECT_EQ(arrivals[arrivals.size() - 2], std::string(Names::CONTENT_DOWNLOAD_SUCCESS) + " file sample");
    EXPECT_EQ(fake.countExchanges("/api/v2/graphql"), 1u);
    EXPECT_EQ(fake.countExchanges("/preset.xml"), 1u);
    EXPECT_EQ(readAll(presetFile(presetUuid)), xml);
}

// The file is stored exactly as received even when it cannot be parsed. Only the unpacking of
// embedded content is left out, and the success and load messages still follow.
TEST_F(PresetContent, APresetFileThatIsNoXmlUnpacksNothingAndIsAnnounced)
{
    fake.route("GET", "/p.xml", FakeAnswer::bytes("this is not xml"));
    ASSERT_TRUE(records().upsertRecord(presetRecord(presetUuid, "Warm Pad", true)).value_or(false));
    const auto preview = presetFile(presetUuid, 1);
    ASSERT_TRUE(preview.getParentDirectory().createDirectory() && preview.replaceWithText("kept"));
    auto request = std::make_shared<QXVHarlunePresetDownloadRequest>(pi());
    request->initialize(0, "Warm Pad", presetUuid, Names::BROWSER_DISPATCH_GLOBAL_PRESET);
    request->downloadUrl = fake.url("/p.xml");
    // Set to a value other than the 1 that a dispatched load uses, so the data string below shows
    // that the pool type is taken from the request.
    request->poolType = 2;
    EXPECT_EQ(
        request->getDataString(),
        std::string("AssetType=0_ContentType=2_ContentUUID=") + presetUuid +
            "_RequestName=Content Download_SuccessMessage=BROWSER_DISPATCH_GLOBAL_PRESET_ThreadPoolType=2");
    EXPECT_TRUE(request->needsContentFolder());
    EXPECT_TRUE(request->pendingContentRequests.isEmpty());
    EXPECT_TRUE(performOffThread(*request).isSuccessful());
    settle();
    // The preset's address was given and its preview is on disk, so there is no reason to ask for
    // a detail.
    EXPECT_EQ(fake.countExchanges("/api/v2/graphql"), 0u);
    EXPECT_EQ(readAll(presetFile(presetUuid)), "this is not xml");
    EXPECT_EQ(seen(), (std::vector<std::string>{line(Names::CONTENT_DOWNLOAD_STARTING, 0),
                                                line(Names::CONTENT_DOWNLOAD_SUCCESS, 0),
                                                line(Names::BROWSER_DISPATCH_GLOBAL_PRESET, 0)}));
}

// Requests with the same data string count as equal. The string holds asset, type, uuid, request
// name, success message and pool, but not the preset's name.
TEST_F(PresetContent, TheLoadDispatchDataStringAndTwoEqualDispatchesGiveOneTransfer)
{
    ASSERT_TRUE(records().upsertRecord(presetRecord(presetUuid, "Warm Pad", true)).value_or(false));
    routeDetail({{"presetFileDownload", fake.url("/p.xml").toStdString()}});
    auto held = FakeAnswer::bytes(presetXml(presetUuid));
    // Holds the answer back for 300 ms, so that the first request is still unfinished when the
    // second dispatch comes.
    held.delayBeforeHeadersMs = 300;
    fake.route("GET", "/p.xml", held);
    const auto preview = presetFile(presetUuid, 1);
    ASSERT_TRUE(preview.getParentDirectory().createDirectory() && preview.replaceWithText("kept"));
    const auto first =
        presets().dispatchContent("Warm Pad", presetUuid, 0, Names::BROWSER_DISPATCH_GLOBAL_PRESET);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(
        first->getDataString(),
        std::string("AssetType=0_ContentType=2_ContentUUID=") + presetUuid +
            "_RequestName=Content Download_SuccessMessage=BROWSER_DISPATCH_GLOBAL_PRESET_ThreadPoolType=1");
    presets().dispatchContent("Warm Pad", presetUuid, 0, Names::BROWSER_DISPATCH_GLOBAL_PRESET);
    ASSERT_TRUE(waitUntilQueueEmpty(*processor->requests, 5000));
    settle();
    EXPECT_EQ(fake.countExchanges("/p.xml"), 1u);
    int starting = 0;
    for (const auto& entry : presetBus.entries)
        starting += entry.name == Names::CONTENT_DOWNLOAD_STARTING ? 1 : 0;
    // Both dispatches announce a start, while the backend sees just one transfer of the file.
    EXPECT_EQ(starting, 2);
}

//==============================================================================
namespace
{
// The "Locate file" dialog answers with a given file while it lives.
struct LocateAnswer
{
    // Puts in a chooser that calls back at once with the given file, so no dialog opens. An empty
    // File plays the part of a cancelled dialog.
    explicit LocateAnswer(juce::File answer)
    {
        // The answer is captured by value because the hook is called long after this constructor
        // has returned.
        previous = QXVIssues::setFileChooserForTesting([answer](std::function<void(const juce::File&)> chosen)
                                                       { chosen(answer); });
    }
    // Puts the earlier hook back. The object must stay alive across the button press that opens
    // the chooser, and its scope decides how long the answer applies.
    ~LocateAnswer() { QXVIssues::setFileChooserForTesting(std::move(previous)); }
    QXVIssues::FileChooserHook previous;
};

// Keeps the order of the buttons, so the comparisons also fix which one comes first.
juce::StringArray buttonLabels(QXVIssues::IssueBase& issue)
{
    juce::StringArray names;
    for (const auto& button : issue.getButtonDescriptions())
        names.add(button.label);
    return names;
}
} // namespace

// Adds helpers that queue an issue and press its buttons. The issues are built and queued by hand,
// without a failed dispatch before them, so presetBus holds only what the button itself causes.
class PresetIssues : public PresetContent
{
protected:
    // Passes on what the press returns. "Dismiss" and "Reveal" give true. "Locate file" gives
    // false even when it succeeds, because the issue then removes itself, so tests also ask
    // whether the issue is still queued.
    bool press(const std::shared_ptr<QXVIssues::IssueBase>& issue, const juce::String& label)
    {
        return pressIssueButton(*processor->issues, issue, label);
    }
    void clearIssues()
    {
        for (const auto& issue : processor->issues->getIssues())
            processor->issues->removeIssue(issue);
    }
    // Stores the row first and builds the issue from the same record, so that a located file has a
    // row to update.
    std::shared_ptr<QXVIssues::IssueBase> queueMissingUserPreset(const juce::File& recorded)
    {
        const auto record = presetRecord(presetUuid, "MyPreset", false, "USER", true,
                                         recorded.getFullPathName().toStdString());
        // EXPECT is used here because the ASSERT macros return without a value and do not compile
        // in a function that returns one.
        EXPECT_TRUE(records().upsertRecord(record).value_or(false));
        std::shared_ptr<QXVIssues::IssueBase> issue =
            std::make_shared<QXVIssues::MissingUserContent<QXVDBPreset>>(pi(), record);
        issue->dispatchMessage = Names::BROWSER_DISPATCH_GLOBAL_PRESET;
        processor->issues->addIssue(issue, true, true);
        return issue;
    }
    // Stores no row, unlike the helper above, since the database does not know this preset.
    std::shared_ptr<QXVIssues::IssueBase> queueUnknown(const juce::String& name, const juce::String& uuid)
    {
        std::shared_ptr<QXVIssues::IssueBase> issue =
            std::make_shared<QXVIssues::UnknownContent<QXVDBPreset>>(pi(), name, uuid);
        issue->dispatchMessage = Names::BROWSER_DISPATCH_GLOBAL_PRESET;
        processor->issues->addIssue(issue, true, true);
        return issue;
    }
};

// The full recorded path is the description, while the question asks for the file by name. With
// /home/me/Other.xml recorded for "MyPreset", the question is left without a name.
TEST_F(PresetIssues, AMissingUserPresetNamesItsFileAndAsksForIt)
{
    QXVIssues::MissingUserContent<QXVDBPreset> issue(
        pi(),
        presetRecord(presetUuid, "MyPreset", false, "USER", true, "/home/me/Presets/User/MyPreset.xml"));
    EXPECT_EQ(issue.getTitle(), "Missing user tessaly preset");
    EXPECT_EQ(issue.getDescription(), "/home/me/Presets/User/MyPreset.xml");
    EXPECT_EQ(issue.getQuestion(), "Please locate MyPreset.xml.");
    EXPECT_EQ(buttonLabels(issue), juce::StringArray({"Ignore", "Locate file"}));
    EXPECT_EQ(issue.getUniqueIdentifier(), std::string("MISSING_USER_CONTENT_MyPreset_") + presetUuid);
    QXVIssues::MissingUserContent<QXVDBPreset> elsewhere(
        pi(), presetRecord(presetUuid, "MyPreset", false, "USER", true, "/home/me/Other.xml"));
    EXPECT_EQ(elsewhere.getQuestion(), "Please locate .");
}

// Goes through the answers that must leave the issue queued before the one that settles it: a
// cancelled dialog, a folder, a name in another case and a failing database write.
TEST_F(PresetIssues, LocatingTheMissingUserPresetStoresItsPathAndLoadsIt)
{
    const auto recorded = folders.root().getChildFile("Presets/User/MyPreset.xml");
    const auto elsewhere = folders.root().getChildFile("Elsewhere");
    ASSERT_TRUE(elsewhere.createDirectory());
    const auto found = elsewhere.getChildFile("MyPreset.xml");
    ASSERT_TRUE(found.replaceWithText(presetXml(presetUuid)));
    const auto otherCase = folders.root().getChildFile("Case").getChildFile("mypreset.xml");
    ASSERT_TRUE(otherCase.getParentDirectory().createDirectory() && otherCase.replaceWithText("x"));

    const struct
    {
        const char* label;
        juce::File answer;
        bool mismatch;
    } unsettled[] = {{"cancelled", juce::File(), false},
                     {"a folder", elsewhere, false},
                     {"another case", otherCase, true}};
    // Each answer must leave the issue in the queue and post nothing. Only the existing file with
    // the wrong name explains itself with a second issue: mypreset.xml does not match
    // MyPreset.xml, as case counts.
    for (const auto& c : unsettled)
    {
        SCOPED_TRACE(c.label);
        clearIssues();
        presetBus.entries.clear();
        LocateAnswer answer(c.answer);
        const auto issue = queueMissingUserPreset(recorded);
        EXPECT_FALSE(press(issue, "Locate file"));
        EXPECT_TRUE(processor->issues->containsIssue(issue));
        const auto mismatch = processor->findIssue<QXVIssues::CancelConfirm>();
        EXPECT_EQ(mismatch != nullptr, c.mismatch);
        if (mismatch != nullptr)
        {
            EXPECT_EQ(mismatch->getTitle(), "File names do not match");
            EXPECT_EQ(mismatch->getDescription(), "Please try again and rename the file if needed.");
            EXPECT_EQ(mismatch->getQuestion(), "Would you like to reveal the file?");
            EXPECT_EQ(buttonLabels(*mismatch), juce::StringArray({"Dismiss", "Reveal"}));
            // Created before the press, so that the start made by "Reveal" is recorded and can be
            // checked.
            RecordedStarts starts;
            EXPECT_TRUE(press(mismatch, "Reveal"));
            ASSERT_EQ(starts.starts.size(), 1u);
            EXPECT_EQ(starts.starts[0].size(), 2);
            EXPECT_EQ(starts.starts[0][0], "xdg-open");
            // Accepts any leading part of the file's path, so opening the folder passes as well as
            // opening the file.
            EXPECT_TRUE(otherCase.getFullPathName().startsWith(starts.starts[0][1]));
        }
        settle();
        EXPECT_TRUE(presetBus.entries.empty());
    }

    // A record write that fails leaves the issue.
    clearIssues();
    {
        LocateAnswer answer(found);
        const auto issue = queueMissingUserPreset(recorded);
        // Taking the database away makes the write fail. This has to come after
        // queueMissingUserPreset(), which stores a row itself, and the database is put back before
        // the next step needs it.
        auto database = std::move(processor->database);
        EXPECT_FALSE(press(issue, "Locate file"));
        EXPECT_TRUE(processor->issues->containsIssue(issue));
        processor->database = std::move(database);
    }

    clearIssues();
    presetBus.entries.clear();
    LocateAnswer answer(found);
    const auto issue = queueMissingUserPreset(recorded);
    EXPECT_FALSE(press(issue, "Locate file")) << "the issue removes itself";
    EXPECT_FALSE(processor->issues->containsIssue(issue));
    QXVDBPreset stored;
    ASSERT_TRUE(records().getRecord(presetUuid, stored));
    EXPECT_EQ(stored.path, found.getFullPathName().toStdString());
    settle();
    // The void asset shows that the preset was loaded from its new place on disk and that no
    // download was started.
    EXPECT_EQ(seen(), std::vector<std::string>{line(Names::BROWSER_DISPATCH_GLOBAL_PRESET, -1)});
}

// The identifier joins name and uuid, and an issue whose identifier is already queued is not added
// again. Hence two equal issues count as one, and another preset adds a second.
TEST_F(PresetIssues, AnUnknownPresetIsNamedByItsFileAndQueuedOncePerPreset)
{
    QXVIssues::UnknownContent<QXVDBPreset> issue(pi(), "Warm Pad", presetUuid);
    EXPECT_EQ(issue.getTitle(), "Tessaly Preset not found");
    EXPECT_EQ(issue.getDescription(), "Warm Pad.xml");
    EXPECT_EQ(issue.getQuestion(), "What would you like to do?");
    EXPECT_EQ(buttonLabels(issue), juce::StringArray({"Dismiss", "Locate file"}));
    EXPECT_EQ(issue.getUniqueIdentifier(), std::string("UNKNOWN_CONTENT_Warm Pad_") + presetUuid);

    const auto first = queueUnknown("Warm Pad", presetUuid);
    queueUnknown("Warm Pad", presetUuid);
    EXPECT_EQ(processor->issues->getNumIssues(), 1);
    queueUnknown("Cold Pad", uuid2);
    EXPECT_EQ(processor->issues->getNumIssues(), 2);
    EXPECT_TRUE(press(first, "Dismiss"));
    EXPECT_EQ(processor->issues->getNumIssues(), 1);
    settle();
    EXPECT_TRUE(presetBus.entries.empty());
    QXVDBPreset none;
    // Dismissing only closes the issue; it must not leave a row for the unknown preset.
    EXPECT_FALSE(records().getRecord(presetUuid, none));
}

TEST_F(PresetIssues, ALocatedUnknownPresetIsAddedOnAPoolThreadAndLoadedWithoutResavingTheActiveOne)
{
    const auto located = folders.root().getChildFile("Found").getChildFile("Warm Pad.xml");
    ASSERT_TRUE(located.getParentDirectory().createDirectory());
    // The located file has its own uuid, which differs from that of the preset that was asked for.
    // The stored row and both messages must follow the uuid in the file.
    const juce::String v = "c0ffee00-1111-4222-8333-444455556666";
    ASSERT_TRUE(located.replaceWithText(presetXml(v)));
    const auto noUuid = located.getSiblingFile("No Uuid.xml");
    ASSERT_TRUE(noUuid.replaceWithText("<Tessaly><Meta/></Tessaly>"));
    const auto wav = writeSource("Warm Pad.wav", 100);

    // Refused are a cancelled dialog, a folder, a preset document without a uuid and a file that
    // is no preset. The issue must stay each time, so that the user can try again.
    for (const auto& refused : {juce::File(), located.getParentDirectory(), noUuid, wav})
    {
        SCOPED_TRACE(refused.getFullPathName());
        clearIssues();
        presetBus.entries.clear();
        LocateAnswer answer(refused);
        const auto issue = queueUnknown("Warm Pad", presetUuid);
        EXPECT_FALSE(press(issue, "Locate file"));
        // The file is looked at on a pool thread, so the check that the issue is still there means
        // something only after the pools have finished.
        waitUntilNoJobs(*processor->pools, 5000);
        settle();
        EXPECT_TRUE(processor->issues->containsIssue(issue));
        EXPECT_TRUE(presetBus.entries.empty());
    }

    clearIssues();
    presetBus.entries.clear();
    RecordingThreadProbe probe;
    LocateAnswer answer(located);
    const auto issue = queueUnknown("Warm Pad", presetUuid);
    EXPECT_FALSE(press(issue, "Locate file")) << "the chooser answers later";
    // The issue removes itself once the preset has been added, which makes its absence the sign to
    // wait for.
    ASSERT_TRUE(dispatchUntil([&] { return !processor->issues->containsIssue(issue); }, 5000));
    settle();

    QXVDBPreset stored;
    ASSERT_TRUE(records().getRecord(v.toStdString(), stored));
    EXPECT_EQ(stored.pack_id, "USER");
    EXPECT_FALSE(stored.factory);
    EXPECT_TRUE(stored.downloaded);
    EXPECT_EQ(stored.path, located.getFullPathName().toStdString());
    EXPECT_EQ(seen(), (std::vector<std::string>{
                          (juce::String(Names::USER_CONTENT_ADDED) + "|" + v + "|2|void|void").toStdString(),
                          line(Names::BROWSER_DISPATCH_GLOBAL_PRESET, -1, v)}));
    // Adding the located preset must not save the active preset again or ask to overwrite one.
    EXPECT_EQ(processor->presets->actions->resaves, 0);
    for (const auto& queued : processor->issues->getIssues())
        EXPECT_NE(queued->getTitle(), "Overwrite existing preset");
    const auto steps = probe.taken();
    const auto addition = std::find_if(
        steps.begin(), steps.end(), [](const auto& step) { return step.first == "locate preset addition"; });
    ASSERT_NE(addition, steps.end());
    // The flag stored with each step tells whether it ran on the message thread.
    EXPECT_FALSE(addition->second) << "the file is parsed and written off the message thread";
}

//==============================================================================
class PresetPackImages : public PresetContent
{
protected:
    QXVDBPresetPack pack(const juce::String& uuid, bool factoryPack = true)
    {
        QXVDBPresetPack record;
        record.uuid = uuid.toStdString();
        record.factory = factoryPack;
        return record;
    }
    juce::File picture(const juce::String& uuid) { return processor->content->getPresetPackImageFile(uuid); }
    // Waits for queued picture requests and then delivers their messages, so files and
    // announcements can be checked together.
    void finish()
    {
        ASSERT_TRUE(waitUntilQueueEmpty(*processor->requests, 5000));
        settle();
    }
    // Counts every announcement since the test began, as the entries are not cleared. A test with
    // two successful downloads therefore sees 1 and later 2.
    int announced()
    {
        int count = 0;
        for (const auto& entry : images.entries)
        {
            EXPECT_EQ(str(entry.values[0]), packUuid);
            EXPECT_EQ(static_cast<int>(entry.values[1]), 2);
            EXPECT_TRUE(entry.values[2].isVoid() && entry.values[3].isVoid());
            ++count;
        }
        return count;
    }

    MessageRecorder images{processor.get(), {Names::PACK_IMAGE_DOWNLOADED}};
};

TEST_F(PresetPackImages, APresentPictureOrAUserPackRequestsNothing)
{
    // Any request would be answered with success, so a wrongly sent one would show up as an
    // exchange and a stored file.
    fake.setFallback(FakeAnswer::bytes("PNG"));
    const auto file = picture(packUuid);
    // For a user pack not even the picture's folder may be created.
    requestPresetPackImage(pi(), pack(packUuid, false), fake.url("/p.png"));
    EXPECT_FALSE(file.getParentDirectory().exists());
    ASSERT_TRUE(file.getParentDirectory().createDirectory() && file.replaceWithText("x"));
    requestPresetPackImage(pi(), pack(packUuid), fake.url("/p.png"));
    EXPECT_TRUE(processor->requests->getQueuedRequests().empty());
    EXPECT_EQ(readAll(file), "x");

    const auto before = warnings("Preset asset refused");
    requestPresetPackImage(pi(), pack("../x"), fake.url("/p.png"));
    EXPECT_EQ(warnings("Preset asset refused"), before + 1);
    finish();
    EXPECT_EQ(fake.countExchanges(), 0u);
}

// Follows a picture from an empty file on disk, through the detail and the transfer, to one
// announcement. It then repeats the request with a folder in the file's place and with the address
// given.
TEST_F(PresetPackImages, AMissingPictureIsFetchedThroughThePackDetailStoredAndAnnouncedOnce)
{
    fake.route(
        "POST", "/api/v2/graphql",
        FakeAnswer::json(
            {{"data", {{"harlunePresetPack", {{"primaryImageUrl", fake.url("/p.png").toStdString()}}}}}}));
    fake.route("GET", "/p.png", FakeAnswer::bytes("PNGDATA"));
    const auto file = picture(packUuid);
    ASSERT_TRUE(file.getParentDirectory().createDirectory() && file.replaceWithText(""));
    // The empty address forces the detail query. The empty file is deleted within this call,
    // before the download has run, which is why the next line can already check it.
    requestPresetPackImage(pi(), pack(packUuid), {});
    EXPECT_FALSE(file.exists()) << "the empty picture is deleted";
    finish();
    const auto sent = fake.exchanges();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(sent[0].queryValue("query"), QXVContentDetailQueries::presetPackQuery().toStdString());
    EXPECT_EQ(sent[1].path, "/p.png");
    EXPECT_FALSE(sent[1].hasHeader("Authorization"));
    EXPECT_EQ(readAll(file), "PNGDATA");
    EXPECT_EQ(announced(), 1);
    EXPECT_EQ(
        file,
        factory().getChildFile("Preset Packs").getChildFile(packUuid).getChildFile("primary_image.png"));

    // A folder in the picture's place is requested and stays; a given address
    // skips the detail.
    ASSERT_TRUE(file.deleteFile() && file.createDirectory());
    requestPresetPackImage(pi(), pack(packUuid), fake.url("/p.png"));
    finish();
    EXPECT_TRUE(file.isDirectory());
    EXPECT_EQ(announced(), 1);
    ASSERT_TRUE(file.deleteRecursively());
    requestPresetPackImage(pi(), pack(packUuid), fake.url("/p.png"));
    finish();
    EXPECT_EQ(readAll(file), "PNGDATA");
    EXPECT_EQ(announced(), 2);
    EXPECT_EQ(fake.countExchanges("/api/v2/graphql"), 1u);
    // One transfer for the first picture and one for the last. The pass with the folder in the way
    // made none, so it announced nothing either.
    EXPECT_EQ(fake.countExchanges("/p.png"), 2u);
}

TEST_F(PresetPackImages, FailedPicturesStoreAndAnnounceNothingAndLeaveTheConnectionState)
{
    fake.route("GET", "/p.png", FakeAnswer::bytes("PNG"));
    // 16777217 bytes, one more than 16 MiB, so the smallest size that must be refused.
    fake.route("GET", "/big.png", FakeAnswer::generated((size_t(16) << 20) + 1));
    struct Case
    {
        const char* label;
        FakeAnswer detail;
        Status status;
        bool emptyWarning = false;
        // When set, the picture is fetched from this path and the detail is not asked.
        const char* address = nullptr;
    };
    const auto detail = [](nlohmann::json pack) {
        return FakeAnswer::json({{"data", {{"harlunePresetPack", pack}}}});
    };
    // An answer without a usable address ends as Unknown and writes one warning, whether the
    // address is missing, the pack is null or the member is a number. In the last case the detail
    // would answer 500, so the status Refused also shows that the given address skipped it.
    const std::vector<Case> cases = {
        {"detail 404", FakeAnswer::withStatus(404), Status::BadStatus},
        {"no address", detail({{"name", "P"}}), Status::Unknown, true},
        {"null", detail(nullptr), Status::Unknown, true},
        {"a number", detail({{"primaryImageUrl", 5}}), Status::Unknown, true},
        {"not JSON", FakeAnswer::text("<html>"), Status::JSONParseFailure},
        {"over 16 MiB", FakeAnswer::withStatus(500), Status::Refused, false, "/big.png"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        fake.route("POST", "/api/v2/graphql", c.detail);
        const auto before = fake.countExchanges("/p.png");
        const auto warned = warnings(juce::String("Download Url is Empty for UUID: ") + packUuid);
        QXVBrowserImageDownloadRequest<QXVDBPresetPack> request(pi(), packUuid);
        if (c.address != nullptr)
            request.imageUrl = fake.url(c.address);
        // With this off, neither a failure nor an answer may change what is known about the
        // connection, so the state is still unknown after all the cases.
        request.affectsConnectionState = false;
        const auto response = performOffThread(request);
        settle();
        EXPECT_EQ(response.status, c.status);
        if (c.status == Status::BadStatus)
        {
            EXPECT_EQ(response.httpCode.value_or(0), 404);
        }
        if (c.status == Status::JSONParseFailure)
        {
            EXPECT_EQ(response.responseText.value_or(""), "<html>");
        }
        EXPECT_EQ(warnings(juce::String("Download Url is Empty for UUID: ") + packUuid),
                  warned + (c.emptyWarning ? 1 : 0));
        EXPECT_EQ(fake.countExchanges("/p.png"), before);
        EXPECT_FALSE(picture(packUuid).exists());
        EXPECT_EQ(announced(), 0);
    }
    EXPECT_FALSE(processor->requests->isConnectionStateKnown());
}

// Two equal requests become one while the factory folder is missing, and that one runs as soon as
// the folder is back.
TEST_F(PresetPackImages, EqualRequestsMergeAndAMissingFactoryFolderHoldsThemBack)
{
    // The line about the ignored request is looked for in the log below, so the level is lowered
    // before the requests are made.
    processor->setLogLevel(QXVLogLevel::DEBUG);
    fake.route("GET", "/p.png", FakeAnswer::bytes("PNG"));
    const auto folder = factory();
    ASSERT_TRUE(folder.deleteRecursively());
    requestPresetPackImage(pi(), pack(packUuid), fake.url("/p.png"));
    requestPresetPackImage(pi(), pack(packUuid), fake.url("/p.png"));
    EXPECT_EQ(linesContaining(ScopedTestFolders::readLog(),
                              juce::String("Request ignored due to matching data string: ContentUUID=") +
                                  packUuid + "_RequestName=Pack Image_ThreadPoolType=0")
                  .size(),
              1u);
    // Gives a request that is not held back the time to reach the backend; checking at once would
    // prove nothing.
    runMessageLoopFor(200);
    EXPECT_EQ(fake.countExchanges(), 0u) << "held back while the folder is missing";

    ASSERT_TRUE(folder.createDirectory());
    // The folder has to exist before it is set. Setting it lets the held request go, without a new
    // call for the picture.
    ASSERT_TRUE(processor->content->setFactoryFolder(folder));
    ASSERT_TRUE(dispatchUntil([&] { return picture(packUuid).existsAsFile(); }, 5000));
    finish();
    EXPECT_EQ(fake.countExchanges("/p.png"), 1u);
    EXPECT_EQ(announced(), 1);
}
