/*
 * Runs content downloads and dispatches for samples and wavetables against a fake backend and
 * checks what goes over the wire, to disk, into the database and onto the message bus. A download
 * either starts from a given address or first asks the GraphQL detail for one, then stores the
 * file, updates the row and posts its messages. A dispatch looks at the row and the disk first and
 * ends in a hand-on message, a wait, a failure or a queued download. Requests run off the test
 * thread, so the tests call settle() or pump the message loop before they read the recorded
 * messages. The fixture's fake server, recorder, database and temporary folders are shared by the
 * steps within a test, which is why loops clear the recorder or compare counts.
 */
#include "managers/content/DownloadTestSupport.h"

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <thread>

using namespace tessaly::test;

namespace
{
namespace Names = QXVMessageNames;
using Status = QXVRequestStatus;
} // namespace

// Gives these tests their suite name; the helpers come from the base fixture, and the dispatch
// tests further down derive from this class again. GoogleTest builds a new fixture object for each
// test, so rows, routes and recorded messages are set up anew in each body.
class ContentDownload : public ContentDownloadFixture
{
};

//==============================================================================
TEST_F(ContentDownload, TheDetailQueryIsAnEmptyAuthorizedPostOfTheQueryTextAndTheId)
{
    // A null sample is still a well-formed answer, so the request counts as successful and the
    // test can look at what was sent alone.
    fake.route("POST", "/api/v2/graphql", FakeAnswer::json({{"data", {{"sample", nullptr}}}}));
    struct Case
    {
        bool wavetable;
        const char* id;
        size_t queryLength;
        const char* variables;
    };
    // The lengths pin the query texts, 934 characters for samples and 895 for wavetables, so an
    // edit to either text shows up here. The third case shows that an empty id is still sent as an
    // empty string and not left out.
    for (const auto& c : {Case{false, "abc", 934, R"({"id":"abc"})"},
                          Case{true, "abc", 895, R"({"id":"abc"})"}, Case{false, "", 934, R"({"id":""})"}})
    {
        // Held through the base class because the two content types give two unrelated template
        // instances.
        std::unique_ptr<QXVRequestBase> request;
        if (c.wavetable)
            request = std::make_unique<QXVBrowserDetailRequest<QXVDBWavetable>>(pi(), c.id);
        else
            request = std::make_unique<QXVBrowserDetailRequest<QXVDBSample>>(pi(), c.id);
        EXPECT_EQ(request->name, "Content Detail");
        EXPECT_EQ(request->queryParameters.getAllKeys().joinIntoString(","), "query,variables");
        // The fake keeps the exchanges of earlier cases, so the count is compared with the one
        // taken just before: 0, 1 and 2 must become 1, 2 and 3.
        const auto before = fake.countExchanges("/api/v2/graphql");
        EXPECT_TRUE(performOffThread(*request).isSuccessful());
        const auto sent = fake.exchangesTo("/api/v2/graphql");
        // Fatal on purpose: back() on an empty list would be undefined behaviour.
        ASSERT_EQ(sent.size(), before + 1);
        const auto& last = sent.back();
        EXPECT_EQ(last.method, "POST");
        EXPECT_TRUE(last.body.empty());
        // rfind with position 0 can match only at the start, so this is a prefix test and the rest
        // of the token may vary.
        EXPECT_EQ(last.header("Authorization").rfind("Bearer tok-", 0), 0u);
        const auto query = last.queryValue("query");
        EXPECT_EQ(query.size(), c.queryLength);
        // The query text starts with a line break, so the 17 characters of the signature are read
        // from index 1.
        EXPECT_EQ(query[0], '\n');
        EXPECT_EQ(query.substr(1, 17), "query($id: ID!) {");
        EXPECT_EQ(query.back(), '}');
        // Ties the decoded wire text to the shared constant. The length and the fixed ends above
        // are checked separately, since this comparison alone would follow any change to the
        // constant.
        EXPECT_EQ(juce::String(query), c.wavetable ? QXVContentDetailQueries::wavetableQuery()
                                                   : QXVContentDetailQueries::sampleQuery());
        EXPECT_EQ(last.queryValue("variables"), c.variables);
    }
}

TEST_F(ContentDownload, TheDetailAddressEscapesAllButUnreservedBytesInUpperCaseHex)
{
    // The id mixes bytes that must be escaped, a space and a slash, with marks that must come
    // through unchanged.
    QXVBrowserDetailRequest<QXVDBSample> request(pi(), "a b/~().-_");
    const auto address = request._buildUrl().toString(true);
    const auto query = address.fromFirstOccurrenceOf("?", false, false);
    // Both spellings of the parentheses are accepted at this place. The other bytes are fixed:
    // line break to %0A, dollar to %24, colon to %3A, space to %20, exclamation mark to %21 and
    // opening brace to %7B.
    EXPECT_TRUE(query.startsWith("query=%0Aquery%28%24id%3A%20ID%21%29%20%7B%0A") ||
                query.startsWith("query=%0Aquery(%24id%3A%20ID%21)%20%7B%0A"))
        << query.substring(0, 60);
    // Traces the id through the escaping: the space becomes %20 and the slash %2F, the JSON quotes
    // around it become %22, and the marks after the slash stay as they are.
    EXPECT_TRUE(query.endsWith("&variables=%7B%22id%22%3A%22a%20b%2F~().-_%22%7D")) << query;
    EXPECT_FALSE(query.containsAnyOf("abcdef") && query.contains("%0a"));
}

TEST_F(ContentDownload, WithStagingSetOnlyTheStagingBackendIsAsked)
{
    // A second server beside the fixture's own, so that a request sent to the wrong backend is
    // seen on the other one's count.
    FakeBackend staging;
    staging.route("POST", "/api/v2/graphql", FakeAnswer::json({{"data", {{"wavetable", nullptr}}}}));
    // Both the address and the switch are set before the request is built, so it finds them
    // whether it reads them on construction or when it runs.
    processor->globalInfo->setProperty(globalSettingsKeys().STAGING_BACKEND_URL, staging.baseUrl());
    processor->globalInfo->setProperty(globalSettingsKeys().POINT_TO_STAGING, true);
    QXVBrowserDetailRequest<QXVDBWavetable> request(pi(), "abc");
    EXPECT_TRUE(performOffThread(request).isSuccessful());
    EXPECT_EQ(staging.countExchanges("/api/v2/graphql"), 1u);
    // Counted without a path, so a request of another kind to the normal backend would fail the
    // test too.
    EXPECT_EQ(fake.countExchanges(), 0u);
}

//==============================================================================
TEST_F(ContentDownload, TheDataStringNamesTheAssetKindUuidMessageAndPool)
{
    auto request = makeDownload<QXVDBSample>(uuid1, 0, Names::BROWSER_DISPATCH_SAMPLE_TO_GRANULAR);
    // The string is compared whole, so the order of the fields, the separators and the numeric
    // values are all part of what is fixed here. The success message appears by its name.
    EXPECT_EQ(request->getDataString(),
              std::string("AssetType=0_ContentType=0_ContentUUID=") + uuid1 +
                  "_RequestName=Content Download_SuccessMessage=BROWSER_DISPATCH_SAMPLE_TO_GRANULAR"
                  "_ThreadPoolType=1");
    EXPECT_TRUE(request->needsContentFolder());
}

TEST_F(ContentDownload, AKnownAddressIsFetchedWithoutAuthorizationScrambledStoredAndAnnounced)
{
    // 480 is the length in samples, which the reader further down must report again from the
    // stored file.
    const auto wav = wavFixture(480);
    fake.route("GET", "/files/kick.wav", FakeAnswer::bytes(wav));
    auto record = sampleRecord(uuid1, "Kick", true);
    // The row starts as not downloaded, so the true value read at the end can only come from this
    // download.
    record.downloaded = false;
    ASSERT_TRUE(records().upsertRecord(record).value_or(false));

    auto request = makeDownload<QXVDBSample>(uuid1, 0, Names::BROWSER_DISPATCH_SAMPLE_TO_GRANULAR,
                                             fake.url("/files/kick.wav"));
    EXPECT_TRUE(performOffThread(*request).isSuccessful());
    settle();

    // One exchange in total: with an address at hand the detail query is skipped and the file is
    // fetched in a single attempt.
    ASSERT_EQ(fake.countExchanges(), 1u);
    // The file address may point to another host than the backend, so the bearer token must not
    // travel with it.
    EXPECT_FALSE(fake.exchanges()[0].hasHeader("Authorization"));
    EXPECT_EQ(fake.countExchanges("/api/v2/graphql"), 0u);
    const auto stored = sampleFile(uuid1);
    // The path is spelled out once by hand, since the other tests rely on the helper and would not
    // notice if the layout changed.
    EXPECT_EQ(stored.getFullPathName(), factory()
                                            .getChildFile("Samples")
                                            .getChildFile(uuid1)
                                            .getChildFile("sample.rz_wav")
                                            .getFullPathName());
    // The bytes on disk differ from the received ones, yet undoing the scrambling gives back
    // exactly what was sent. Checking both rules out a plain copy as well as a damaged one.
    EXPECT_NE(readAll(stored), wav);
    EXPECT_EQ(unscrambled(stored), wav);
    // The processor's own format list has to open the scrambled file directly, without a decoded
    // copy beside it.
    std::unique_ptr<juce::AudioFormatReader> reader(processor->formats.createReaderFor(stored));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->lengthInSamples, 480);
    // A leftover part file would mean that the transfer was written but not moved or cleaned up.
    EXPECT_EQ(partFilesIn(stored.getParentDirectory()), 0);

    QXVDBSample after;
    ASSERT_TRUE(records().getRecord(uuid1, after));
    EXPECT_TRUE(after.downloaded);
    // The order is part of the contract: the hand-on comes last, so whoever receives it can count
    // on the file being in place.
    const std::vector<juce::String> expected = {Names::CONTENT_DOWNLOAD_STARTING,
                                                Names::CONTENT_DOWNLOAD_SUCCESS,
                                                Names::BROWSER_DISPATCH_SAMPLE_TO_GRANULAR};
    EXPECT_EQ(names(), expected);
    // All three messages carry the same values: the uuid, the content type (0 for a sample) and
    // the asset kind (0 for the primary file). A fourth value must not be there.
    for (const auto& entry : bus.entries)
    {
        EXPECT_EQ(str(entry.values[0]), uuid1);
        EXPECT_EQ(static_cast<int>(entry.values[1]), 0);
        EXPECT_EQ(static_cast<int>(entry.values[2]), 0);
        EXPECT_TRUE(entry.values[3].isVoid());
    }
}

// A second writer stores an answer for the same record just before the
// download marks it downloaded: both writes are kept.
TEST_F(ContentDownload, AnAnswerWrittenWhileThePrimaryFinishesIsKept)
{
    fake.route("GET", "/files/kick.wav", FakeAnswer::bytes(wavFixture(480)));
    auto record = sampleRecord(uuid1, "Kick", true);
    record.downloaded = false;
    ASSERT_TRUE(records().upsertRecord(record).value_or(false));

    // The setup writes rows from this thread, while the download runs on another. Comparing thread
    // ids lets the hook react to the download's writes alone.
    const auto testThread = std::this_thread::get_id();
    std::atomic<bool> written{false};
    QXVDatabaseTestHooks::setStatementTextTrace(
        [&](const std::string& sql)
        {
            // Looks at how the statement begins, so that a read which merely mentions the column
            // does not trigger the second writer.
            const bool writes =
                sql.rfind("UPDATE", 0) == 0 || sql.rfind("REPLACE", 0) == 0 || sql.rfind("INSERT", 0) == 0;
            // The exchange stands last in the chain, so the flag is set only by a statement that
            // passed the other tests. It is set before the inner update runs, which keeps that
            // update from starting another one through this same hook.
            if (!writes || sql.find("downloaded") == std::string::npos ||
                std::this_thread::get_id() == testThread || written.exchange(true))
                return;
            // The other writer, at the worst moment: between the download's read and its write.
            processor->database->getAccess().safeOperation(
                [&]
                {
                    // Changes a column the download has no reason to touch. Had the download
                    // written back its whole earlier copy of the row, this name would be lost.
                    return processor->database->getAccess().storage().update<QXVDBSample>(
                        "SET display_name = 'Renamed' WHERE uuid = ?"_sql, {std::string(uuid1)});
                });
        });
    auto request = makeDownload<QXVDBSample>(uuid1, 0, {}, fake.url("/files/kick.wav"));
    EXPECT_TRUE(performOffThread(*request).isSuccessful());
    // The hook refers to locals of this test, so it is removed before they go out of scope and
    // before further statements run.
    QXVDatabaseTestHooks::setStatementTextTrace(nullptr);
    settle();

    // Without this check the test would pass even if the hook had never fired and no two writes
    // had met.
    ASSERT_TRUE(written.load());
    QXVDBSample after;
    ASSERT_TRUE(records().getRecord(uuid1, after));
    EXPECT_TRUE(after.downloaded);
    EXPECT_EQ(after.display_name, "Renamed");
}

TEST_F(ContentDownload, APictureIsStoredAsReceivedAndTouchesNoRecord)
{
    // Asset kind 2 is a picture. Its bytes are compared unchanged below, unlike the primary file
    // and the preview, which are scrambled on disk.
    fake.route("GET", "/p.png", FakeAnswer::bytes("PNGDATA"));
    auto request = makeDownload<QXVDBSample>(uuid1, 2, {}, fake.url("/p.png"));
    EXPECT_TRUE(performOffThread(*request).isSuccessful());
    EXPECT_EQ(readAll(sampleFile(uuid1, 2)), "PNGDATA");
    QXVDBSample none;
    // No row was set up, and storing a picture must not create one.
    EXPECT_FALSE(records().getRecord(uuid1, none));
}

TEST_F(ContentDownload, AWavetableWithoutPreviewQueuesThePreviewBeforeItAnnouncesItself)
{
    fake.route("GET", "/t.wav", FakeAnswer::bytes(wavFixture(256)));
    // A detail query sent as GET would meet this 404, so the preview's address can only come from
    // the POST route below.
    fake.route("GET", "/api/v2/graphql", FakeAnswer::withStatus(404));
    // The detail is needed for the preview alone; the primary file gets its address from the test.
    fake.route("POST", "/api/v2/graphql",
               FakeAnswer::json(
                   {{"data",
                     {{"wavetable", detailObject<QXVDBWavetable>(
                                        uuid1, {{"demoDownload", fake.url("/d.mp3").toStdString()}})}}}}));
    fake.route("GET", "/d.mp3", FakeAnswer::bytes("ID3mp3bytes"));
    auto request = makeDownload<QXVDBWavetable>(uuid1, 0, {}, fake.url("/t.wav"));
    EXPECT_TRUE(performOffThread(*request).isSuccessful());
    // The preview is a second request that runs on its own after the first has returned, so the
    // test dispatches messages until its file appears.
    ASSERT_TRUE(dispatchUntil([&] { return wavetableFile(uuid1, 1).existsAsFile(); }, 5000));
    settle();
    // Keeps the name and the asset kind of each message, as the two downloads share one uuid and
    // could not be told apart otherwise.
    std::vector<std::pair<juce::String, int>> seen;
    for (const auto& entry : bus.entries)
        seen.emplace_back(entry.name, static_cast<int>(entry.values[2]));
    // The preview's start (kind 1) comes before the primary's success (kind 0). A listener that
    // reacts to the success therefore already knows that a preview is on its way.
    const std::vector<std::pair<juce::String, int>> expected = {{Names::CONTENT_DOWNLOAD_STARTING, 0},
                                                                {Names::CONTENT_DOWNLOAD_STARTING, 1},
                                                                {Names::CONTENT_DOWNLOAD_SUCCESS, 0},
                                                                {Names::CONTENT_DOWNLOAD_SUCCESS, 1}};
    EXPECT_EQ(seen, expected);
    // The preview is scrambled on disk like the primary file.
    EXPECT_EQ(unscrambled(wavetableFile(uuid1, 1)), "ID3mp3bytes");
    EXPECT_EQ(fake.countExchanges("/d.mp3"), 1u);
}

TEST_F(ContentDownload, FailedTransfersLeaveNoFileNoPartFileAndThePreviousFileUntouched)
{
    const auto good = std::string("previous good file");
    struct Case
    {
        const char* label;
        FakeAnswer answer;
        Status status;
        size_t exchanges;
        // 0 leaves the request's own limit in place; only the case about the cap sets another.
        juce::int64 cap = 0;
    };
    // Only the 404 is asked for a second time; a cut, refused or empty transfer ends after one
    // exchange. The capped case offers 4096 bytes against a limit of 1024. An empty body arrives
    // without a network error but still counts as a file failure.
    const std::vector<Case> cases = {
        {"404 twice", FakeAnswer::withStatus(404), Status::BadStatus, 2},
        {"cut after half", FakeAnswer::truncated(2000, 1000), Status::NetworkFailure, 1},
        {"declared longer", FakeAnswer::truncated(5000, 4000), Status::NetworkFailure, 1},
        {"over the cap", FakeAnswer::generated(4096), Status::Refused, 1, 1024},
        {"empty body", FakeAnswer::bytes(""), Status::FileFailure, 1},
    };
    int index = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Each case gets its own path, so its exchange count starts at zero and needs no
        // comparison with earlier cases.
        const juce::String path = "/f" + juce::String(index++);
        fake.route("GET", path.toStdString(), c.answer);
        auto record = sampleRecord(uuid1, "Kick", true);
        ASSERT_TRUE(records().upsertRecord(record).value_or(false));
        const auto target = sampleFile(uuid1);
        target.getParentDirectory().createDirectory();
        // A file from an earlier download is in place, so a transfer that wrote straight to the
        // target would destroy it.
        ASSERT_TRUE(target.replaceWithText(good));
        bus.entries.clear();

        auto request = makeDownload<QXVDBSample>(uuid1, 0, Names::BROWSER_DISPATCH_SAMPLE_TO_GRANULAR,
                                                 fake.url(path.toStdString()));
        // Has to be set before the request runs; the limit belongs to this one request object.
        if (c.cap > 0)
            request->maxFileBytes = c.cap;
        const auto response = performOffThread(*request);
        settle();
        EXPECT_EQ(response.status, c.status);
        EXPECT_EQ(fake.countExchanges(path.toStdString()), c.exchanges);
        EXPECT_EQ(readAll(target), good);
        EXPECT_EQ(partFilesIn(target.getParentDirectory()), 0);
        QXVDBSample after;
        ASSERT_TRUE(records().getRecord(uuid1, after));
        // The row ends as not downloaded although the earlier file is still there, so this column
        // alone does not tell whether a usable file exists.
        EXPECT_FALSE(after.downloaded);
        // The request was given a success message, and its absence here shows that a failure hands
        // nothing on.
        const std::vector<juce::String> expected = {Names::CONTENT_DOWNLOAD_STARTING,
                                                    Names::CONTENT_DOWNLOAD_FAILED};
        EXPECT_EQ(names(), expected);
    }
    // The log grows over the whole loop, so it is read once at the end and must hold one warning
    // for each case.
    const auto warnings =
        linesContaining(ScopedTestFolders::readLog(),
                        "Content download failed: uuid=" + juce::String(uuid1) + " asset=PRIMARY ASSET");
    EXPECT_EQ(warnings.size(), cases.size());
}

TEST_F(ContentDownload, AddressesOutsideTheRuleAreRefusedWithoutATransfer)
{
    // Two schemes that are not HTTP, one of them naming a local file, and one plain HTTP address
    // on a host other than the fake server.
    for (const auto& address : {juce::String("file:///etc/hostname"), juce::String("ftp://127.0.0.1/x"),
                                juce::String("http://192.0.2.1/x.wav")})
    {
        SCOPED_TRACE(address);
        bus.entries.clear();
        auto request = makeDownload<QXVDBSample>(uuid1, 0, {}, address);
        EXPECT_EQ(performOffThread(*request).status, Status::Refused);
        settle();
        // A refusal is still announced as a failure, so that a listener waiting for this content
        // is not left hanging.
        EXPECT_EQ(messagesNamed(Names::CONTENT_DOWNLOAD_FAILED).size(), 1u);
        // exists() is true for folders as well, so an empty folder left under the file's name
        // would be noticed too.
        EXPECT_FALSE(sampleFile(uuid1).exists());
    }
}

TEST_F(ContentDownload, TheLogShowsTheAddressWithoutItsQuery)
{
    // Raised first so that the detailed lines are in the log when it is read.
    processor->setLogLevel(QXVLogLevel::DEBUG);
    fake.route("GET", "/signed.wav", FakeAnswer::withStatus(403));
    // The address carries both a query and a fragment; the log line must end at the path.
    auto request = makeDownload<QXVDBSample>(uuid1, 0, {}, fake.url("/signed.wav?token=s3cret#part"));
    performOffThread(*request);
    const auto log = ScopedTestFolders::readLog();
    // This is a substring match and would also accept a line that goes on with the query. The
    // check after it closes that gap.
    EXPECT_EQ(linesContaining(log, "Downloading file: " + fake.url("/signed.wav")).size(), 1u);
    EXPECT_FALSE(log.contains("s3cret"));
}

TEST_F(ContentDownload, AnUnwritableDestinationRaisesThePermissionsIssue)
{
    fake.route("GET", "/k.wav", FakeAnswer::bytes(wavFixture()));
    const auto target = sampleFile(uuid1);
    // The folder does exist, so the failure comes from the access check and not from a missing
    // path.
    target.getParentDirectory().createDirectory();
    ScopedAccessProbe probe;
    // The probe reports the folder as unreadable without changing real permissions, so the result
    // does not depend on the user who runs the tests.
    probe.unreadable.insert(target.getParentDirectory().getFullPathName());
    auto request = makeDownload<QXVDBSample>(uuid1, 0, {}, fake.url("/k.wav"));
    EXPECT_EQ(performOffThread(*request).status, Status::PermissionsFailure);
    settle();
    EXPECT_EQ(processor->countIssues<QXVIssues::DiskPermissionsFailed>(), 1);
    EXPECT_EQ(messagesNamed(Names::CONTENT_DOWNLOAD_FAILED).size(), 1u);
    // No exchange at all: the destination is checked before the transfer starts, so nothing is
    // fetched that could not be stored.
    EXPECT_EQ(fake.countExchanges("/k.wav"), 0u);
}

TEST_F(ContentDownload, WhileTheBodyStallsTheDestinationDoesNotExistAndAVanishedFolderFailsTheDownload)
{
    auto record = sampleRecord(uuid1, "Kick", true);
    ASSERT_TRUE(records().upsertRecord(record).value_or(false));
    // The body arrives in slow pieces, which leaves time to look at the disk and to remove the
    // folder while the transfer is under way.
    fake.route("GET", "/slow.wav", FakeAnswer::drip(4000, 500, 100));
    auto request = makeDownload<QXVDBSample>(uuid1, 0, Names::BROWSER_DISPATCH_SAMPLE_TO_GRANULAR,
                                             fake.url("/slow.wav"));
    QXVRequestResponse response;
    // Run on a thread of its own so that the test can act during the transfer. The response is
    // written there and read only after join().
    std::thread worker([&] { response = request->performRequest(); });
    ASSERT_TRUE(fake.waitForExchanges(1, 5000, "/slow.wav"));
    juce::Thread::sleep(150);
    // The target must not appear before the transfer is complete, as a reader could otherwise open
    // half a file.
    EXPECT_FALSE(sampleFile(uuid1).exists());
    // Takes away the whole factory folder, including whatever the running transfer has written so
    // far.
    factory().deleteRecursively();
    worker.join();
    settle();
    EXPECT_EQ(response.status, Status::Unknown);
    // The transfer itself may well finish, but neither the success nor the hand-on may be posted
    // when the file could not be put in place.
    EXPECT_TRUE(messagesNamed(Names::CONTENT_DOWNLOAD_SUCCESS).empty());
    EXPECT_TRUE(messagesNamed(Names::BROWSER_DISPATCH_SAMPLE_TO_GRANULAR).empty());
    EXPECT_EQ(messagesNamed(Names::CONTENT_DOWNLOAD_FAILED).size(), 1u);
    QXVDBSample after;
    ASSERT_TRUE(records().getRecord(uuid1, after));
    EXPECT_FALSE(after.downloaded);
}

//==============================================================================
TEST_F(ContentDownload, WithoutAnAddressTheDetailNamesItByAssetKind)
{
    const auto wav = wavFixture();
    // Only the WAV address has a route. Choosing the MP3 address from the detail for a primary
    // file would fail the download.
    fake.route("GET", "/w.wav", FakeAnswer::bytes(wav));
    fake.route("POST", "/api/v2/graphql",
               FakeAnswer::json(
                   {{"data",
                     {{"sample", detailObject<QXVDBSample>(
                                     uuid1, {{"downloadUrlWav", fake.url("/w.wav").toStdString()},
                                             {"downloadUrlMp3", fake.url("/m.mp3").toStdString()}})}}}}));
    auto request = makeDownload<QXVDBSample>(uuid1, 0, Names::BROWSER_DISPATCH_SAMPLE_TO_GRANULAR);
    EXPECT_TRUE(performOffThread(*request).isSuccessful());
    EXPECT_EQ(unscrambled(sampleFile(uuid1)), wav);
    QXVDBSample stored;
    ASSERT_TRUE(records().getRecord(uuid1, stored)); // the detail's record, then marked downloaded
    EXPECT_TRUE(stored.downloaded);
    // This name comes from the detail answer, which shows that the row was created from it and not
    // by the download step.
    EXPECT_EQ(stored.display_name, "Kick One");

    // One object holds all four keys, so the result depends only on the content type and the asset
    // kind: a sample takes the first two for kinds 0 and 1, a wavetable the last two.
    const nlohmann::json sample = {
        {"downloadUrlWav", "a"}, {"downloadUrlMp3", "b"}, {"wavDownload", "c"}, {"demoDownload", "d"}};
    EXPECT_EQ(assetUrlFromJson<QXVDBSample>(sample, 0), "a");
    EXPECT_EQ(assetUrlFromJson<QXVDBSample>(sample, 1), "b");
    EXPECT_EQ(assetUrlFromJson<QXVDBWavetable>(sample, 0), "c");
    EXPECT_EQ(assetUrlFromJson<QXVDBWavetable>(sample, 1), "d");
    // An asset kind without a key gives an empty address, and so does a value that is not text,
    // here a number; neither may throw.
    EXPECT_EQ(assetUrlFromJson<QXVDBSample>(sample, 4), "");
    EXPECT_EQ(assetUrlFromJson<QXVDBSample>(nlohmann::json{{"downloadUrlWav", 3}}, 0), "");
}

TEST_F(ContentDownload, DetailAnswersOfTheWrongShapeFailTheDownload)
{
    struct Case
    {
        const char* label;
        FakeAnswer answer;
        Status status;
    };
    // A wrong type anywhere on the way to the sample is a parse failure. A null sample is a proper
    // answer meaning that the backend does not know the content, so it gets a status of its own.
    const std::vector<Case> cases = {
        {"not JSON", FakeAnswer::text("<html>", 200), Status::JSONParseFailure},
        {"data a text", FakeAnswer::json({{"data", "x"}}), Status::JSONParseFailure},
        {"sample a number", FakeAnswer::json({{"data", {{"sample", 3}}}}), Status::JSONParseFailure},
        {"500", FakeAnswer::withStatus(500), Status::BadStatus},
        {"sample null", FakeAnswer::json({{"data", {{"sample", nullptr}}}}), Status::Unknown},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        fake.route("POST", "/api/v2/graphql", c.answer);
        bus.entries.clear();
        // No address is given, so each download depends on the detail answer routed just above.
        auto request = makeDownload<QXVDBSample>(uuid1, 0, Names::BROWSER_DISPATCH_SAMPLE_TO_GRANULAR);
        EXPECT_EQ(performOffThread(*request).status, c.status);
        settle();
        EXPECT_EQ(messagesNamed(Names::CONTENT_DOWNLOAD_FAILED).size(), 1u);
        EXPECT_FALSE(sampleFile(uuid1).exists());
    }
    // Only the null detail raises the unknown-content issue.
    const auto issue = processor->findIssue<QXVIssues::UnknownContent<QXVDBSample>>();
    // Fatal, because the issue is dereferenced two lines later.
    ASSERT_NE(issue, nullptr);
    EXPECT_EQ(processor->countIssues<QXVIssues::UnknownContent<QXVDBSample>>(), 1);
    // The issue keeps the message of the failed request, so that a file located later can still be
    // handed to the place that asked for it.
    EXPECT_EQ(issue->dispatchMessage, Names::BROWSER_DISPATCH_SAMPLE_TO_GRANULAR);
}

//==============================================================================
TEST_F(ContentDownload, TheUnknownContentIssueNamesTheContentAndIsQueuedOnce)
{
    auto& queue = *processor->issues;
    // Two separate objects with the same name and uuid. The queue recognises the second by its
    // identifier and keeps one.
    for (int i = 0; i < 2; ++i)
        queue.addIssue(std::make_shared<QXVIssues::UnknownContent<QXVDBWavetable>>(pi(), "Pad", uuid1), true,
                       true);
    ASSERT_EQ(queue.getNumIssues(), 1);
    auto issue = queue.getIssues().front();
    EXPECT_EQ(issue->getTitle(), "Wavetable not found");
    EXPECT_EQ(issue->getDescription(), "Pad");
    EXPECT_EQ(issue->getQuestion(), "What would you like to do?");
    // Built from a fixed prefix, the name and the uuid, so content of the same name but another
    // uuid gets an issue of its own.
    EXPECT_EQ(issue->getUniqueIdentifier(), std::string("UNKNOWN_CONTENT_Pad_") + uuid1);
    EXPECT_EQ(QXVIssues::UnknownContent<QXVDBSample>(pi(), "Kick", uuid1).getTitle(), "Sample not found");
    const auto buttons = issue->getButtonDescriptions();
    // Fatal, since both buttons are read by index below.
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0].label, "Dismiss");
    EXPECT_EQ(buttons[1].label, "Locate file");
    // Dismissing settles the issue at once and returns true. Locating a file returns false,
    // because that work goes on after the button press.
    EXPECT_TRUE(pressIssueButton(queue, issue, "Dismiss"));
    settle();
    EXPECT_EQ(queue.getNumIssues(), 0);
    EXPECT_TRUE(bus.entries.empty());
}

TEST_F(ContentDownload, LocatingUnknownContentAddsTheFileAsUserContentAndHandsItOn)
{
    RecordingThreadProbe probe;
    // Stands for a loaded preset, which is the condition for the re-save counted further down; the
    // next test leaves it out.
    processor->presets->getPresetMeta().loaded = true;
    MessageRecorder added(pi(), {Names::USER_CONTENT_ADDED});
    const auto kick = folders.root().getChildFile("Kick.wav");
    const auto wav = wavFixture(4800);
    ASSERT_TRUE(kick.replaceWithData(wav.data(), wav.size()));
    auto& queue = *processor->issues;
    auto issue = std::make_shared<QXVIssues::UnknownContent<QXVDBSample>>(pi(), "Kick", uuid1);
    // Set by hand here; in the download path the failing request fills it in.
    issue->dispatchMessage = Names::BROWSER_DISPATCH_SAMPLE_TO_GRANULAR;
    queue.addIssue(issue, true, true);

    juce::File offered;
    // The chooser refers to the variable and does not copy it, so the test changes the user's
    // answer by assigning to it before each press.
    const auto previous = QXVIssues::setFileChooserForTesting([&](auto chosen) { chosen(offered); });
    offered = juce::File(); // cancelled
    EXPECT_FALSE(pressIssueButton(queue, issue, "Locate file"));
    offered = folders.root(); // a folder
    EXPECT_FALSE(pressIssueButton(queue, issue, "Locate file"));
    const auto text = folders.root().getChildFile("notes.txt");
    text.replaceWithText("text");
    offered = text;
    EXPECT_FALSE(pressIssueButton(queue, issue, "Locate file"));
    // Gives work that was started by mistake time to finish and show itself; right after the press
    // the queue would hold one issue in either case.
    runMessageLoopFor(200);
    EXPECT_EQ(queue.getNumIssues(), 1);

    offered = kick;
    // Even a usable file returns false, because hashing and storing happen later on a pool thread.
    // Success shows in the issue leaving the queue.
    EXPECT_FALSE(pressIssueButton(queue, issue, "Locate file"));
    ASSERT_TRUE(dispatchUntil([&] { return queue.getNumIssues() == 0; }, 5000));
    // Put back before the test ends, as the replacement refers to a local variable.
    QXVIssues::setFileChooserForTesting(previous);
    settle();

    // The new row is keyed by the hash of the file's bytes, not by the uuid of the content that
    // was missing.
    const auto uuid = uuidFromFileHash(kick);
    QXVDBSample stored;
    ASSERT_TRUE(records().getRecord(uuid, stored));
    EXPECT_EQ(stored.name, "Kick");
    EXPECT_EQ(stored.pack_id, "USER");
    EXPECT_FALSE(stored.factory);
    EXPECT_TRUE(stored.downloaded);
    EXPECT_EQ(stored.path, kick.getFullPathName().toStdString());
    // Located samples get their thumbnail at once; the wavetable test below expects none.
    EXPECT_EQ(stored.thumbnail_levels.size(), 800u);
    ASSERT_EQ(added.entries.size(), 1u);
    EXPECT_EQ(stored.display_name, "Kick");
    ASSERT_EQ(added.entries.size(), 1u);
    EXPECT_EQ(str(added.entries[0].values[0]), juce::String(uuid));
    EXPECT_EQ(static_cast<int>(added.entries[0].values[1]), 0);
    const auto dispatched = messagesNamed(Names::BROWSER_DISPATCH_SAMPLE_TO_GRANULAR);
    ASSERT_EQ(dispatched.size(), 1u);
    EXPECT_EQ(str(dispatched[0].values[0]), juce::String(uuid));
    EXPECT_EQ(static_cast<int>(dispatched[0].values[1]), 0);
    // After locating, the hand-on carries just the uuid and the content type, while the one that
    // follows a download has the asset kind as a third value.
    EXPECT_TRUE(dispatched[0].values[2].isVoid());
    EXPECT_EQ(processor->presets->actions->resaves, 1);

    // Hashing, reading and the write ran on a pool thread; the dialog and the
    // hand-on (messages, issue removal, re-save) on the message thread.
    std::set<std::string> seen;
    for (const auto& [step, onMessageThread] : probe.taken())
    {
        seen.insert(step);
        // Steps whose name begins with "user content" must be off the message thread and the
        // others on it. For "locate chooser" the search does not give 0, so true is expected; for
        // "user content hash" it gives 0, so false is expected.
        EXPECT_EQ(onMessageThread, step.rfind("user content", 0) != 0) << step;
    }
    const std::set<std::string> expectedSteps = {"locate chooser",          "locate hand on",
                                                 "user content hash",       "user content read",
                                                 "user content thumbnails", "user content write"};
    // Comparing the sets shows that each step really ran; the loop alone would also pass with
    // nothing recorded.
    EXPECT_EQ(seen, expectedSteps);

    // The same file again replaces the row and hands it on again.
    queue.addIssue(issue, true, true);
    const auto again = QXVIssues::setFileChooserForTesting([&](auto chosen) { chosen(kick); });
    EXPECT_FALSE(pressIssueButton(queue, issue, "Locate file"));
    ASSERT_TRUE(dispatchUntil([&] { return queue.getNumIssues() == 0; }, 5000));
    settle();
    // The recorders are not cleared in between, so the counts include the first round.
    EXPECT_EQ(added.entries.size(), 2u);
    EXPECT_EQ(messagesNamed(Names::BROWSER_DISPATCH_SAMPLE_TO_GRANULAR).size(), 2u);
    EXPECT_EQ(processor->presets->actions->resaves, 2);
    ASSERT_TRUE(records().getRecord(uuid, stored));

    // Off the message thread the button shows no dialog.
    int asked = 0;
    QXVIssues::setFileChooserForTesting([&](auto) { ++asked; });
    queue.addIssue(issue, true, true);
    // Starts as true so that the false checked below must come from the button's action.
    bool settled = true;
    // The action is called directly, since the point is the thread it runs on. Joining at once
    // makes the result ready to read.
    std::thread([&] { settled = issue->getButtonDescriptions()[1].action(); }).join();
    EXPECT_FALSE(settled);
    EXPECT_EQ(asked, 0);
    QXVIssues::setFileChooserForTesting(again);
}

TEST_F(ContentDownload, LocatingWithNoPresetLoadedSavesNoPreset)
{
    const auto kick = writeSource("Kick.wav", 900);
    auto& queue = *processor->issues;
    auto issue = std::make_shared<QXVIssues::UnknownContent<QXVDBSample>>(pi(), "Kick", uuid1);
    issue->dispatchMessage = Names::BROWSER_DISPATCH_SAMPLE_TO_GRANULAR;
    queue.addIssue(issue, true, true);
    const auto previous = QXVIssues::setFileChooserForTesting([&](auto chosen) { chosen(kick); });
    EXPECT_FALSE(pressIssueButton(queue, issue, "Locate file"));
    ASSERT_TRUE(dispatchUntil([&] { return queue.getNumIssues() == 0; }, 5000));
    QXVIssues::setFileChooserForTesting(previous);
    settle();
    // The content is handed on just the same; a missing preset only leaves out the re-save.
    EXPECT_EQ(messagesNamed(Names::BROWSER_DISPATCH_SAMPLE_TO_GRANULAR).size(), 1u);
    EXPECT_EQ(processor->presets->actions->resaves, 0);
}

//==============================================================================
TEST_F(ContentDownload, AnImportedWavetableOfTheNameAndHashIsAddedAndHandedOnOnce)
{
    const auto imported = getImportedWavetablesFolder().getChildFile("mine");
    ASSERT_TRUE(imported.createDirectory());
    const auto bytes = wavFixture(2048);
    // The same name one folder higher but with other bytes. A search that stopped at the first
    // matching name would pick this file and find the wrong hash.
    const auto decoy = getImportedWavetablesFolder().getChildFile("Pad.wav");
    const auto other = wavFixture(1024);
    ASSERT_TRUE(decoy.replaceWithData(other.data(), other.size()));
    const auto file = imported.getChildFile("Pad.wav");
    ASSERT_TRUE(file.replaceWithData(bytes.data(), bytes.size()));
    // The requested uuid is the hash of the file in the subfolder, which is what makes that file
    // count as the missing content.
    const auto uuid = juce::String(uuidFromFileHash(file));

    // The backend knows nothing of the content, so the download can succeed only through the
    // imported folder.
    fake.route("POST", "/api/v2/graphql", FakeAnswer::json({{"data", {{"wavetable", nullptr}}}}));
    auto request = std::make_shared<QXVContentDownloadRequest<QXVDBWavetable>>(pi());
    request->initialize(0, "Pad", uuid, Names::BROWSER_DISPATCH_WAVETABLE_TO_WAVETABLE_1);
    EXPECT_TRUE(performOffThread(*request).isSuccessful());
    settle();

    QXVDBWavetable stored;
    ASSERT_TRUE(records().getRecord(uuid.toStdString(), stored));
    EXPECT_EQ(stored.pack_id, "USER");
    EXPECT_FALSE(stored.factory);
    EXPECT_TRUE(stored.downloaded);
    // The row points to the file where it lies; it is not copied into the factory library.
    EXPECT_EQ(stored.path, file.getFullPathName().toStdString());
    const std::vector<juce::String> expected = {Names::CONTENT_DOWNLOAD_STARTING,
                                                Names::CONTENT_DOWNLOAD_SUCCESS,
                                                Names::BROWSER_DISPATCH_WAVETABLE_TO_WAVETABLE_1};
    EXPECT_EQ(names(), expected);
    // Finding the file locally also means that the user is not asked to locate it.
    EXPECT_EQ(processor->countIssues<QXVIssues::UnknownContent<QXVDBWavetable>>(), 0);

    // The right name with other bytes does not count.
    auto again = std::make_shared<QXVContentDownloadRequest<QXVDBWavetable>>(pi());
    // Both files are still there under the right name, but neither hash is this uuid, so the
    // request ends as unknown content.
    again->initialize(0, "Pad", uuid2, Names::BROWSER_DISPATCH_WAVETABLE_TO_WAVETABLE_1);
    EXPECT_EQ(performOffThread(*again).status, Status::Unknown);
    EXPECT_EQ(processor->countIssues<QXVIssues::UnknownContent<QXVDBWavetable>>(), 1);
}

TEST_F(ContentDownload, TheLoadedPresetsEmbeddedContentRecoversOnlyTheItemItHolds)
{
    const auto kick = writeSource("Kick.wav", 600);
    const auto snare = writeSource("Snare.wav", 700);
    const auto kickUuid = juce::String(uuidFromFileHash(kick));
    const auto snareUuid = juce::String(uuidFromFileHash(snare));
    // Only the kick is embedded; the snare serves as content the preset does not hold.
    loadPresetEmbedding({{"Sample", kick}});
    // With the source gone, the bytes inside the preset are what is left to recover from.
    ASSERT_TRUE(kick.deleteFile());
    fake.route("POST", "/api/v2/graphql", FakeAnswer::json({{"data", {{"sample", nullptr}}}}));

    auto request = makeDownload<QXVDBSample>(kickUuid, 0, Names::BROWSER_DISPATCH_SAMPLE_TO_GRANULAR);
    EXPECT_TRUE(performOffThread(*request).isSuccessful());
    settle();
    const std::vector<juce::String> recovered = {Names::CONTENT_DOWNLOAD_STARTING,
                                                 Names::CONTENT_DOWNLOAD_SUCCESS,
                                                 Names::BROWSER_DISPATCH_SAMPLE_TO_GRANULAR};
    EXPECT_EQ(names(), recovered);
    const auto handed = messagesNamed(Names::BROWSER_DISPATCH_SAMPLE_TO_GRANULAR);
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(str(handed[0].values[0]), kickUuid);
    EXPECT_EQ(static_cast<int>(handed[0].values[1]), 0);
    // Recovered content is announced as a download would be, with the asset kind as the third
    // value.
    EXPECT_EQ(static_cast<int>(handed[0].values[2]), 0);
    EXPECT_TRUE(handed[0].values[3].isVoid());
    QXVDBSample stored;
    ASSERT_TRUE(records().getRecord(kickUuid.toStdString(), stored));
    EXPECT_FALSE(stored.factory);
    // The stored path must lead to a real file again, since the original one was deleted.
    EXPECT_TRUE(juce::File(juce::String::fromUTF8(stored.path.c_str())).existsAsFile());
    EXPECT_EQ(processor->countIssues<QXVIssues::UnknownContent<QXVDBSample>>(), 0);

    // The same preset does not stand in for content it does not hold.
    bus.entries.clear();
    auto other = makeDownload<QXVDBSample>(snareUuid, 0, Names::BROWSER_DISPATCH_SAMPLE_TO_GRANULAR);
    EXPECT_EQ(performOffThread(*other).status, Status::Unknown);
    settle();
    const std::vector<juce::String> failed = {Names::CONTENT_DOWNLOAD_STARTING,
                                              Names::CONTENT_DOWNLOAD_FAILED};
    EXPECT_EQ(names(), failed);
    EXPECT_EQ(processor->countIssues<QXVIssues::UnknownContent<QXVDBSample>>(), 1);
    QXVDBSample none;
    // A failed recovery must not leave a row behind for content that has no file.
    EXPECT_FALSE(records().getRecord(snareUuid.toStdString(), none));
}

TEST_F(ContentDownload, LocatingAWavetableTakesAtMostTheLongestTableAndNoThumbnail)
{
    const auto writeTable = [&](int frames)
    {
        const auto file = folders.root().getChildFile("Table " + juce::String(frames) + ".wav");
        const auto block = wavBytes(sineAudio(1, frames, 513.0), 48000.0, 16);
        EXPECT_TRUE(file.replaceWithData(block.getData(), block.getSize()));
        return file;
    };
    // The two files lie on either side of the limit: 1050624 frames is one too many and 1050623 is
    // just accepted.
    const auto tooLong = writeTable(1050624);
    const auto longest = writeTable(1050623);
    auto& queue = *processor->issues;
    auto issue = std::make_shared<QXVIssues::UnknownContent<QXVDBWavetable>>(pi(), "Pad", uuid1);
    issue->dispatchMessage = Names::BROWSER_DISPATCH_WAVETABLE_TO_WAVETABLE_1;
    queue.addIssue(issue, true, true);

    juce::File offered = tooLong;
    const auto previous = QXVIssues::setFileChooserForTesting([&](auto chosen) { chosen(offered); });
    // Both presses return false, so the return value does not tell the files apart. The database
    // does: only the shorter table gets a row.
    EXPECT_FALSE(pressIssueButton(queue, issue, "Locate file"));
    offered = longest;
    EXPECT_FALSE(pressIssueButton(queue, issue, "Locate file"));
    // The wait is twice as long as in the sample tests, as over a million frames have to be hashed
    // and read.
    ASSERT_TRUE(dispatchUntil([&] { return queue.getNumIssues() == 0; }, 10000));
    QXVIssues::setFileChooserForTesting(previous);
    settle();

    QXVDBWavetable none, stored;
    EXPECT_FALSE(records().getRecord(uuidFromFileHash(tooLong), none));
    ASSERT_TRUE(records().getRecord(uuidFromFileHash(longest), stored));
    EXPECT_EQ(stored.pack_id, "USER");
    EXPECT_TRUE(stored.thumbnail_levels.empty());
    const auto handed = messagesNamed(Names::BROWSER_DISPATCH_WAVETABLE_TO_WAVETABLE_1);
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(str(handed[0].values[0]), juce::String(uuidFromFileHash(longest)));
    // The content type is 1 for wavetables, where the sample tests expect 0.
    EXPECT_EQ(static_cast<int>(handed[0].values[1]), 1);
}

//==============================================================================
class ContentDispatch : public ContentDownload
{
protected:
    // These two accessors return the interface rather than the concrete type, so the dispatch
    // tests use the same entry points as callers that know only the interface.
    QXVBackendContentInterface<QXVDBWavetable>& wavetables()
    {
        return *processor->content->getWavetableContent();
    }
    QXVBackendContentInterface<QXVDBSample>& samples() { return *processor->content->getSampleContent(); }

    // Returns void because the fatal assertion needs it. A failure there leaves this helper only;
    // the calling test goes on and is marked as failed. The parent is created first, as a uuid's
    // folder does not exist yet.
    void writeFile(const juce::File& file, const std::string& bytes)
    {
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE(file.replaceWithData(bytes.data(), bytes.size()));
    }
};

TEST_F(ContentDispatch, AUuidWithoutARowIsDownloaded)
{
    fake.route("POST", "/api/v2/graphql", FakeAnswer::json({{"data", {{"wavetable", nullptr}}}}));
    auto request =
        wavetables().dispatchContent("Pad", uuid1, 0, Names::BROWSER_DISPATCH_WAVETABLE_TO_WAVETABLE_1);
    // A non-null result means that a download was queued. The tests below expect null when the
    // content was handed on, is waiting or was refused.
    ASSERT_NE(request, nullptr);
    EXPECT_TRUE(fake.waitForExchanges(1, 5000, "/api/v2/graphql"));
    settle();
    const auto starting = messagesNamed(Names::CONTENT_DOWNLOAD_STARTING);
    ASSERT_EQ(starting.size(), 1u);
    EXPECT_EQ(str(starting[0].values[0]), uuid1);
    EXPECT_EQ(static_cast<int>(starting[0].values[1]), 1);
    EXPECT_EQ(static_cast<int>(starting[0].values[2]), 0);
    // The request is still at work after its first exchange, so the test waits for it to end
    // before the fixture is taken down.
    ASSERT_TRUE(waitUntilQueueEmpty(*processor->requests, 5000));
}

// A factory file on disk whose uuid has no row and no entry in the library's
// record file (the database cannot say more yet): the dispatch waits for the
// end of the indexing, then hands it on when the indexing stored its record,
// or reports it failed. It is never downloaded.
TEST_F(ContentDispatch, AFactoryFileWithoutARowWaitsForTheIndexingAndIsNeverDownloaded)
{
    struct Case
    {
        const char* what;
        juce::String uuid;
        bool indexingStoresTheRecord;
    };
    const Case cases[] = {{"the indexing stores its record", uuid1, true},
                          {"the indexing knows it not", uuid2, false}};
    // Both uuids post to the same recorder, so the messages have to be counted for each uuid
    // separately.
    const auto named = [this](const juce::String& name, const juce::String& uuid)
    {
        size_t count = 0;
        for (const auto& entry : messagesNamed(name))
            count += str(entry.values[0]) == uuid ? 1 : 0;
        return count;
    };
    auto& kind = processor->content->samples();
    for (const auto& c : cases)
    {
        writeFile(sampleFile(c.uuid), "sample");
        EXPECT_EQ(kind.dispatchContent("Kick", c.uuid, 0, Names::BROWSER_DISPATCH_SAMPLE_TO_GRANULAR),
                  nullptr);
    }
    settle();
    // The dispatches are held, not dropped: no message has been posted for either, and both are
    // still counted.
    EXPECT_EQ(kind.getNumWaitingDispatches(), 2u);
    EXPECT_TRUE(messagesNamed(Names::BROWSER_DISPATCH_SAMPLE_TO_GRANULAR).empty());

    // Takes the part of the indexing by storing one of the two records. It has to come before the
    // notice below, which decides the waiting dispatches by the rows that exist then.
    ASSERT_TRUE(records().upsertRecord(sampleRecord(uuid1, "Kick", true)).value_or(false));
    processor->content->onFactoryLibraryIndexed();
    settle();
    EXPECT_EQ(kind.getNumWaitingDispatches(), 0u);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(named(Names::BROWSER_DISPATCH_SAMPLE_TO_GRANULAR, c.uuid),
                  c.indexingStoresTheRecord ? 1u : 0u);
        EXPECT_EQ(named(Names::CONTENT_DOWNLOAD_FAILED, c.uuid), c.indexingStoresTheRecord ? 0u : 1u);
    }
    EXPECT_TRUE(messagesNamed(Names::CONTENT_DOWNLOAD_STARTING).empty());
    EXPECT_EQ(fake.countExchanges("/api/v2/graphql"), 0u);

    // Once the indexing has ended nothing waits any more.
    EXPECT_EQ(kind.dispatchContent("Kick", uuid2, 0, Names::BROWSER_DISPATCH_SAMPLE_TO_GRANULAR), nullptr);
    settle();
    EXPECT_EQ(kind.getNumWaitingDispatches(), 0u);
    // One failure from the end of the indexing and a second from this late dispatch, which is
    // answered at once.
    EXPECT_EQ(named(Names::CONTENT_DOWNLOAD_FAILED, uuid2), 2u);
    EXPECT_TRUE(messagesNamed(Names::CONTENT_DOWNLOAD_STARTING).empty());
}

TEST_F(ContentDispatch, AFileOnDiskIsHandedOnAndItsMissingFactoryIssueGoes)
{
    auto record = wavetableRecord(uuid1, "Pad", true);
    ASSERT_TRUE(records().upsertRecord(record).value_or(false));
    writeFile(wavetableFile(uuid1), "table");
    // Raised before the dispatch, as if the file had been missing earlier; finding it on disk has
    // to clear the issue again.
    processor->issues->addIssue(
        std::make_shared<QXVIssues::MissingFactoryContent<QXVDBWavetable>>(pi(), record), false, false);
    EXPECT_EQ(wavetables().dispatchContent("Pad", uuid1, 0, Names::BROWSER_DISPATCH_WAVETABLE_TO_WAVETABLE_2),
              nullptr);
    settle();
    const auto posted = messagesNamed(Names::BROWSER_DISPATCH_WAVETABLE_TO_WAVETABLE_2);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(str(posted[0].values[0]), uuid1);
    EXPECT_EQ(static_cast<int>(posted[0].values[1]), 1);
    // A hand-on from disk carries the uuid and the content type only.
    EXPECT_TRUE(posted[0].values[2].isVoid());
    EXPECT_EQ(processor->countIssues<QXVIssues::MissingFactoryContent<QXVDBWavetable>>(), 0);
    EXPECT_TRUE(messagesNamed(Names::CONTENT_DOWNLOAD_STARTING).empty());
}

TEST_F(ContentDispatch, AFactoryFileOnDiskIsHandedOnWhateverTheDownloadedColumnSays)
{
    auto record = sampleRecord(uuid1, "Kick", true);
    // The column contradicts the disk on purpose. If the column were believed, this dispatch would
    // start a needless download.
    record.downloaded = false;
    ASSERT_TRUE(records().upsertRecord(record).value_or(false));
    writeFile(sampleFile(uuid1), "sample");
    EXPECT_EQ(samples().dispatchContent("Kick", uuid1, 0, Names::BROWSER_DISPATCH_SAMPLE_TO_GRANULAR),
              nullptr);
    settle();
    EXPECT_EQ(messagesNamed(Names::BROWSER_DISPATCH_SAMPLE_TO_GRANULAR).size(), 1u);
    EXPECT_TRUE(messagesNamed(Names::CONTENT_DOWNLOAD_STARTING).empty());
    EXPECT_EQ(fake.countExchanges(), 0u);
}

TEST_F(ContentDispatch, AnEmptyFileIsDeletedAndAFolderKeptBothDownloaded)
{
    // The answer never completes, so the downloads stay pending while the test looks at what the
    // dispatch did to the disk.
    fake.route("POST", "/api/v2/graphql", FakeAnswer::stalled());
    auto record = wavetableRecord(uuid1, "Pad", true);
    record.downloaded = false; // the disk decides, not the column
    ASSERT_TRUE(records().upsertRecord(record).value_or(false));
    writeFile(wavetableFile(uuid1), "");
    EXPECT_NE(wavetables().dispatchContent("Pad", uuid1, 0, {}), nullptr);
    EXPECT_FALSE(wavetableFile(uuid1).exists());

    auto second = wavetableRecord(uuid2, "Pad 2", true);
    ASSERT_TRUE(records().upsertRecord(second).value_or(false));
    // A folder sits where the file should be. It does not count as content, so a download is
    // queued, but it is left alone because its contents could be the user's.
    ASSERT_TRUE(wavetableFile(uuid2).createDirectory());
    EXPECT_NE(wavetables().dispatchContent("Pad 2", uuid2, 0, {}), nullptr);
    EXPECT_TRUE(wavetableFile(uuid2).isDirectory());
}

TEST_F(ContentDispatch, PreviewsOfSamplesUseTheSampleAndOfWavetablesTheirOwnFile)
{
    fake.route("POST", "/api/v2/graphql", FakeAnswer::stalled());
    ASSERT_TRUE(records().upsertRecord(sampleRecord(uuid1, "Kick", true)).value_or(false));
    writeFile(sampleFile(uuid1), "sample");
    // The preview is asked for (kind 1) and only the primary file exists. For a sample that file
    // is good enough, so no request is made.
    EXPECT_EQ(samples().dispatchContent("Kick", uuid1, 1, Names::AUDIO_PREVIEW_NODE_PLAY_CONTENT), nullptr);

    ASSERT_TRUE(records().upsertRecord(wavetableRecord(uuid2, "Pad", true)).value_or(false));
    writeFile(wavetableFile(uuid2), "table");
    // The same situation for a wavetable leads to a download, as its table cannot stand in for the
    // preview.
    auto request = wavetables().dispatchContent("Pad", uuid2, 1, Names::AUDIO_PREVIEW_NODE_PLAY_CONTENT);
    ASSERT_NE(request, nullptr);
    // The interface returns the base request; the cast is valid because the wavetable interface
    // made it.
    EXPECT_EQ(std::static_pointer_cast<QXVContentDownloadRequest<QXVDBWavetable>>(request)->assetKind, 1);
    settle();
    const auto played = messagesNamed(Names::AUDIO_PREVIEW_NODE_PLAY_CONTENT);
    // Only the sample has been played, since the wavetable's preview is still held up by the
    // stalled answer.
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(str(played[0].values[0]), uuid1);
    EXPECT_EQ(static_cast<int>(played[0].values[1]), 0);
}

TEST_F(ContentDispatch, UserRecordsNeedOnlyTheirFileAndAMissingOneRaisesItsIssue)
{
    const auto present = folders.root().getChildFile("empty.wav");
    // An empty file is enough here: for user content the dispatch asks whether the file exists and
    // does not judge its size.
    present.create();
    ASSERT_TRUE(
        records()
            .upsertRecord(sampleRecord(uuid1, "empty", false, present.getFullPathName().toStdString()))
            .value_or(false));
    EXPECT_EQ(samples().dispatchContent("empty", uuid1, 0, Names::BROWSER_DISPATCH_SAMPLE_TO_GRANULAR),
              nullptr);

    // Never created, so the row points to nothing.
    const auto gone = folders.root().getChildFile("gone.wav");
    ASSERT_TRUE(records()
                    .upsertRecord(sampleRecord(uuid2, "gone", false, gone.getFullPathName().toStdString()))
                    .value_or(false));
    EXPECT_EQ(samples().dispatchContent("gone", uuid2, 0, Names::BROWSER_DISPATCH_SAMPLE_TO_GRANULAR),
              nullptr);
    settle();

    const auto posted = messagesNamed(Names::BROWSER_DISPATCH_SAMPLE_TO_GRANULAR);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(str(posted[0].values[0]), uuid1);
    const auto issue = processor->findIssue<QXVIssues::MissingUserContent<QXVDBSample>>();
    ASSERT_NE(issue, nullptr);
    EXPECT_EQ(issue->dispatchMessage, Names::BROWSER_DISPATCH_SAMPLE_TO_GRANULAR);
    // The failure is announced for the second uuid without any start message or transfer; the last
    // two values are the sample type and the primary kind.
    const auto failed = messagesNamed(Names::CONTENT_DOWNLOAD_FAILED);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(str(failed[0].values[0]), uuid2);
    EXPECT_EQ(static_cast<int>(failed[0].values[1]), 0);
    EXPECT_EQ(static_cast<int>(failed[0].values[2]), 0);
    // User content is not known to the backend, so a missing file must not lead to a request.
    EXPECT_EQ(fake.countExchanges(), 0u);
}

TEST_F(ContentDispatch, AMissingUserFileHeldByTheLoadedPresetIsRecoveredAndHandedOn)
{
    const auto snare = writeSource("Snare.wav", 700);
    const auto uuid = juce::String(uuidFromFileHash(snare));
    ASSERT_TRUE(records()
                    .upsertRecord(sampleRecord(uuid.toStdString(), "Snare", false,
                                               snare.getFullPathName().toStdString()))
                    .value_or(false));
    // Embedded while the source still exists, then the source is deleted. The row goes on naming
    // the old path until the dispatch repairs it.
    loadPresetEmbedding({{"Sample", snare}});
    ASSERT_TRUE(snare.deleteFile());

    EXPECT_EQ(samples().dispatchContent("Snare", uuid, 0, Names::BROWSER_DISPATCH_SAMPLE_TO_GRANULAR),
              nullptr);
    settle();
    const auto handed = messagesNamed(Names::BROWSER_DISPATCH_SAMPLE_TO_GRANULAR);
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(str(handed[0].values[0]), uuid);
    EXPECT_EQ(static_cast<int>(handed[0].values[1]), 0);
    EXPECT_TRUE(messagesNamed(Names::CONTENT_DOWNLOAD_FAILED).empty());
    EXPECT_EQ(processor->countIssues<QXVIssues::MissingUserContent<QXVDBSample>>(), 0);
    QXVDBSample stored;
    ASSERT_TRUE(records().getRecord(uuid.toStdString(), stored));
    // Whatever path the row holds afterwards, a file has to be there, or the next dispatch would
    // report it missing again.
    EXPECT_TRUE(juce::File(juce::String::fromUTF8(stored.path.c_str())).existsAsFile());
    EXPECT_EQ(fake.countExchanges(), 0u);
}

TEST_F(ContentDispatch, UuidsThatAreNoContentUuidBuildNoPathAndDeleteNothing)
{
    // The place that "../../x" leads to from the wavetables folder: one step up to the factory
    // folder, one more to its parent, then x. A path built from that uuid would reach this file.
    const auto sentinel = factory().getParentDirectory().getChildFile("x");
    sentinel.replaceWithText("");
    // Makes the first part of "a/b" a real folder, so that this uuid is not turned down merely
    // because its path leads nowhere.
    const auto outside = factory().getChildFile("Wavetables").getChildFile("a");
    outside.createDirectory();
    // Covers climbing out of the folder, an absolute path, a nested path, an empty text and a text
    // of 1 << 20, that is 1048576, characters.
    for (const auto& uuid : {juce::String("../../x"), juce::String("/abs"), juce::String("a/b"),
                             juce::String(), juce::String::repeatedString("u", 1 << 20)})
    {
        bus.entries.clear();
        EXPECT_EQ(
            wavetables().dispatchContent("x", uuid, 0, Names::BROWSER_DISPATCH_WAVETABLE_TO_WAVETABLE_1),
            nullptr);
        settle();
        // Each refusal is answered with a failure message, so the caller does not wait for content
        // that will not come.
        EXPECT_EQ(messagesNamed(Names::CONTENT_DOWNLOAD_FAILED).size(), 1u);
        EXPECT_TRUE(messagesNamed(Names::CONTENT_DOWNLOAD_STARTING).empty());
    }
    EXPECT_TRUE(sentinel.existsAsFile());
    // One line for each of the five uuids, the empty and the very long one included.
    EXPECT_EQ(linesContaining(ScopedTestFolders::readLog(), "Content dispatch refused").size(), 5u);
    EXPECT_TRUE(processor->requests->getQueuedRequests().empty());
}

TEST_F(ContentDispatch, TheSameDispatchWhileQueuedMakesOneRequest)
{
    // Keeps the first request unfinished, so that the second dispatch finds it still there.
    fake.route("POST", "/api/v2/graphql", FakeAnswer::stalled());
    auto first = samples().dispatchContent("Kick", uuid1, 0, Names::BROWSER_DISPATCH_SAMPLE_TO_GRANULAR);
    auto second = samples().dispatchContent("Kick", uuid1, 0, Names::BROWSER_DISPATCH_SAMPLE_TO_GRANULAR);
    ASSERT_NE(first, nullptr);
    // The same object comes back, not just an equal one, so both callers hold the one running
    // request.
    EXPECT_EQ(first, second);
    settle();
    // Each dispatch announces its start, although the backend is asked only once.
    EXPECT_EQ(messagesNamed(Names::CONTENT_DOWNLOAD_STARTING).size(), 2u);
    EXPECT_TRUE(fake.waitForExchanges(1, 5000, "/api/v2/graphql"));
    EXPECT_EQ(fake.countExchanges("/api/v2/graphql"), 1u);
}

TEST_F(ContentDispatch, AFactorySampleWithNoRowIsDescribedStoredDownloadedAndHandedOn)
{
    const auto wav = wavFixture();
    auto transfer = FakeAnswer::bytes(wav);
    // Holds back the transfer's answer so that the rows can be read while the file is still
    // missing.
    transfer.delayBeforeHeadersMs = 300;
    fake.route("GET", "/w.wav", transfer);
    fake.route("GET", "/demo.mp3", FakeAnswer::bytes("ID3"));
    fake.route(
        "POST", "/api/v2/graphql",
        FakeAnswer::json(
            {{"data", {{"sample", detailObject<QXVDBSample>(uuid1, {}, fake.baseUrl().toStdString())}}}}));
    QXVDBSample stored;
    // Confirms the starting point: a row left from elsewhere would hide whether the detail creates
    // it.
    ASSERT_FALSE(records().getRecord(uuid1, stored));

    ASSERT_NE(samples().dispatchContent("Kick", uuid1, 0, Names::BROWSER_DISPATCH_SAMPLE_TO_GRANULAR),
              nullptr);
    // The detail's rows are there while the file is still on its way.
    ASSERT_TRUE(fake.waitForExchanges(1, 5000, "/w.wav"));
    ASSERT_TRUE(records().getRecord(uuid1, stored));
    EXPECT_EQ(stored.display_name, "Kick One");
    EXPECT_FALSE(stored.downloaded);
    // The detail brings the sample's pack along, and its row has to exist as early as the
    // sample's.
    QXVDBSamplePack pack;
    EXPECT_TRUE(records().getRecord(packUuid1, pack));
    ASSERT_TRUE(waitUntilQueueEmpty(*processor->requests, 10000));
    settle();

    // The pack and author pictures the detail asks for go their own way.
    std::vector<std::string> road;
    for (const auto& exchange : fake.exchanges())
        if (exchange.path != "/pack.png" && exchange.path != "/author.png")
            road.push_back(exchange.method + " " + exchange.path);
    // Fatal, as the two entries are read by index next. Only these two are fixed; later entries,
    // such as the preview, are left open.
    ASSERT_GE(road.size(), 2u);
    EXPECT_EQ(road[0], "POST /api/v2/graphql");
    EXPECT_EQ(road[1], "GET /w.wav");
    EXPECT_GE(fake.countExchanges("/pack.png"), 1u);
    EXPECT_GE(fake.countExchanges("/author.png"), 1u);
    EXPECT_EQ(unscrambled(sampleFile(uuid1)), wav);
    ASSERT_TRUE(records().getRecord(uuid1, stored));
    EXPECT_TRUE(stored.downloaded);

    // The primary file's messages, in order (its preview follows on its own).
    std::vector<juce::String> primary;
    // Keeps the hand-on by its name and the others by asset kind 0. The preview's messages have
    // kind 1 and may fall anywhere in between, so they are filtered out before the order is
    // compared.
    for (const auto& entry : bus.entries)
        if (entry.name == Names::BROWSER_DISPATCH_SAMPLE_TO_GRANULAR ||
            static_cast<int>(entry.values[2]) == 0)
        {
            primary.push_back(entry.name);
            EXPECT_EQ(str(entry.values[0]), uuid1);
            EXPECT_EQ(static_cast<int>(entry.values[1]), 0);
        }
    EXPECT_EQ(primary,
              (std::vector<juce::String>{Names::CONTENT_DOWNLOAD_STARTING, Names::CONTENT_DOWNLOAD_SUCCESS,
                                         Names::BROWSER_DISPATCH_SAMPLE_TO_GRANULAR}));
}
