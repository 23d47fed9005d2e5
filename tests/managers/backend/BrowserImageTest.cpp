// Pack and pack-author pictures: the six members of the picture request, their
// "Pack Detail" and "Author Detail" queries, the creators' file checks, the
// merging of equal requests, and the pictures the detail roads ask for.

#include "managers/backend/QXVBrowserImageDownloadRequest.h"
#include "managers/content/DownloadTestSupport.h"

#include <set>
#include <type_traits>

using namespace tessaly::test;
namespace Names = QXVMessageNames;
using Status = QXVRequestStatus;

namespace
{
// Carries a type as an empty value, so that a generic lambda can get it back with decltype without
// building a record.
template <typename T> struct Member
{
    using type = T;
};

// What a member shows outside: its folder, its detail's root field and its
// content-kind number.
struct Look
{
    const char* folder;
    const char* root;
    int kind;
};
// The general case holds null pointers and kind 0. A record type without its own line below still
// compiles, but has no folder or root to compare with, so a new member needs its own entry.
template <typename T> constexpr Look expected = {};
template <> constexpr Look expected<QXVDBPresetPack> = {"Preset Packs", "harlunePresetPack", 2};
template <>
constexpr Look expected<QXVDBPresetPackAuthor> = {"Preset Pack Authors", "harlunePresetPackAuthor", 2};
template <> constexpr Look expected<QXVDBSamplePack> = {"Sample Packs", "samplePack", 0};
// A pack and its author share the same kind number, so a message tells them apart by its name and
// not by its kind.
template <> constexpr Look expected<QXVDBSamplePackAuthor> = {"Sample Pack Authors", "samplePackAuthor", 0};
template <> constexpr Look expected<QXVDBWavetablePack> = {"Wavetable Packs", "wavetablePack", 1};
template <>
constexpr Look expected<QXVDBWavetablePackAuthor> = {"Wavetable Pack Authors", "wavetablePackAuthor", 1};

// Decided by the base class, so a new author record is recognised without a change here. It picks
// the request name, the message name and the cases that apply to packs alone.
template <typename T> constexpr bool isAuthor = std::is_base_of_v<QXVDBPackAuthorRecord, T>;

// The visitor is compiled once for each type and called in this order on the calling thread.
// Checks inside it can therefore differ by type with if constexpr.
template <typename Visit> void forEachMember(Visit visit)
{
    visit(Member<QXVDBPresetPack>{});
    visit(Member<QXVDBPresetPackAuthor>{});
    visit(Member<QXVDBSamplePack>{});
    visit(Member<QXVDBSamplePackAuthor>{});
    visit(Member<QXVDBWavetablePack>{});
    visit(Member<QXVDBWavetablePackAuthor>{});
}

// The factory flag is set for packs only. For authors if constexpr drops the assignment, and the
// other branch keeps the compiler from warning about the unused parameter.
template <typename T> T recordOf(const std::string& uuid, bool factory = true)
{
    T record;
    record.uuid = uuid;
    if constexpr (!isAuthor<T>)
        record.factory = factory;
    else
        juce::ignoreUnused(factory);
    return record;
}

// Packs and authors use the same uuid on purpose: their pictures must still get separate folders,
// requests and messages.
const char* const pictureUuid = "66666666-7777-8888-9999-aaaaaaaaaaaa";
} // namespace

class BrowserImages : public ContentDownloadFixture
{
protected:
    // The path as the content manager gives it. The tests compare it with the one built by hand
    // below, so a mistake in one does not hide in the other.
    template <typename T> juce::File picture(const juce::String& uuid)
    {
        return processor->content->template getImageFile<T>(uuid);
    }
    // For a sample pack this is "Sample Packs", then the uuid, then primary_image.png, all under
    // the factory folder.
    template <typename T> juce::File expectedPicture(const juce::String& uuid)
    {
        return factory()
            .getChildFile(expected<T>.folder)
            .getChildFile(uuid)
            .getChildFile("primary_image.png");
    }
    // An ASSERT ends only the function it stands in. If one fails here, the helper returns early
    // and the test carries on, with the failure recorded.
    void writeFile(const juce::File& file, const std::string& bytes)
    {
        ASSERT_TRUE(file.getParentDirectory().createDirectory());
        if (bytes.empty()) // replaceWithData deletes instead of writing nothing
            ASSERT_TRUE(file.deleteFile() && file.create().wasOk() && file.getSize() == 0);
        else
            ASSERT_TRUE(file.replaceWithData(bytes.data(), bytes.size()));
    }
    // Requests run in the background, so files, messages and exchange counts are checked only
    // after this has returned.
    void drain()
    {
        ASSERT_TRUE(waitUntilQueueEmpty(*processor->requests, 5000));
        settle();
    }
    // Counts over the whole log, which keeps growing during a test. Where a line may already be
    // there, callers take the number first and compare the difference.
    int logged(const juce::String& text)
    {
        return (int)linesContaining(ScopedTestFolders::readLog(), text).size();
    }

    // The picture messages as "name|uuid|kind|void|void".
    std::vector<std::string> announced() { return pictures.lines(); }
    // For a sample pack author the result is the author message name, the uuid, kind 0 and two
    // empty values, in the same form as the recorded lines.
    template <typename T> static std::string announcement(const std::string& uuid)
    {
        return std::string(isAuthor<T> ? Names::AUTHOR_IMAGE_DOWNLOADED : Names::PACK_IMAGE_DOWNLOADED) +
               "|" + uuid + "|" + std::to_string(expected<T>.kind) + "|void|void";
    }

    // Built after the base part of the fixture, whose processor it takes, and destroyed before it.
    // It collects for the whole test, so loops over several types clear it between turns.
    MessageRecorder pictures{processor.get(), {Names::PACK_IMAGE_DOWNLOADED, Names::AUTHOR_IMAGE_DOWNLOADED}};
};

//==============================================================================
TEST_F(BrowserImages, PackAndAuthorDetailsAskForTheirRootFieldWithTheIdAndTheToken)
{
    // The whole text is pinned for one author query. Its length of 138 then serves as the
    // yardstick for the other author queries further down.
    EXPECT_EQ(QXVContentDetailQueries::presetPackAuthorQuery(),
              "\nquery($id: ID!) {\n    harlunePresetPackAuthor(id: $id) {\n        id\n        name\n"
              "        primaryImageUrl\n        primaryImageEtag\n    }\n}");
    EXPECT_EQ(QXVContentDetailQueries::presetPackAuthorQuery().length(), 138);
    // A sample pack's detail asks for the credited flag and the site address.
    const auto& samplePack = QXVContentDetailQueries::samplePackQuery();
    EXPECT_EQ(samplePack.length(), 509);
    EXPECT_TRUE(samplePack.contains("\n        credited\n        favorited\n"));
    EXPECT_TRUE(
        samplePack.contains("\n        recentlyUpdated\n        websiteUrl\n        defaultContent\n"));

    // Only the outgoing request matters here. An answer whose data is null still counts as
    // successful, so the loop needs no real records.
    fake.setFallback(FakeAnswer::json({{"data", nullptr}}));
    forEachMember(
        [&](auto member)
        {
            using T = typename decltype(member)::type;
            SCOPED_TRACE(expected<T>.root);
            // The quote in the id shows that the variables are written as proper JSON: it must
            // arrive escaped, or it would end the string early.
            QXVBrowserDetailRequest<T> request(pi(), "a\"b");
            EXPECT_EQ(request.name, isAuthor<T> ? "Author Detail" : "Pack Detail");
            EXPECT_TRUE(performOffThread(request).isSuccessful());
            // The server keeps every exchange of the loop, so the last one belongs to this turn.
            const auto sent = fake.exchangesTo("/api/v2/graphql").back();
            EXPECT_EQ(sent.method, "POST");
            // Searching backwards from position 0 can match only at the very start, so this is a
            // "starts with" check.
            EXPECT_EQ(sent.header("Authorization").rfind("Bearer tok-", 0), 0u);
            EXPECT_EQ(FakeBackend::detailAskedBy(sent).first, expected<T>.root);
            EXPECT_EQ(sent.queryValue("variables"), R"({"id":"a\"b"})");
            const auto query = sent.queryValue("query");
            EXPECT_EQ(
                query.rfind(std::string("\nquery($id: ID!) {\n    ") + expected<T>.root + "(id: $id) {\n", 0),
                0u);
            // The eight spaces fix the depth: the address must be asked for directly under the
            // root field. For a pack, the one in the nested author block would be indented further
            // and not match.
            EXPECT_NE(query.find("\n        primaryImageUrl\n"), std::string::npos);
            // Author queries differ only in the root name. For samplePackAuthor that is 138 - 23 +
            // 16 = 131 characters.
            if constexpr (isAuthor<T>)
                EXPECT_EQ(query.size(),
                          138 - std::strlen("harlunePresetPackAuthor") + std::strlen(expected<T>.root));
            else
                EXPECT_NE(query.find(std::string("        ") + expected<T>.root + "Author {\n"),
                          std::string::npos);
        });

    FakeBackend staging;
    staging.setFallback(FakeAnswer::json({{"data", nullptr}}));
    // Both the address and the switch are set before the request is built. The request must then
    // reach the second server, and the count on the first must not move.
    processor->globalInfo->setProperty(globalSettingsKeys().STAGING_BACKEND_URL, staging.baseUrl());
    processor->globalInfo->setProperty(globalSettingsKeys().POINT_TO_STAGING, true);
    const auto before = fake.countExchanges();
    QXVBrowserDetailRequest<QXVDBSamplePackAuthor> request(pi(), "a");
    EXPECT_TRUE(performOffThread(request).isSuccessful());
    EXPECT_EQ(staging.countExchanges("/api/v2/graphql"), 1u);
    EXPECT_EQ(fake.countExchanges(), before);
}

TEST_F(BrowserImages, CreatorsRequestOnlyWhatIsMissingAndNothingForAUserPack)
{
    fake.setFallback(FakeAnswer::bytes("PNG"));
    const auto address = fake.url("/p.png");
    forEachMember(
        [&](auto member)
        {
            using T = typename decltype(member)::type;
            SCOPED_TRACE(expected<T>.folder);
            const auto file = picture<T>(pictureUuid);
            EXPECT_EQ(file, expectedPicture<T>(pictureUuid));
            // Asking for the path must not create the folder; it is still absent after the call
            // above.
            ASSERT_FALSE(file.getParentDirectory().exists());

            // A picture of one byte: nothing.
            writeFile(file, "x");
            requestBrowserImage(pi(), recordOf<T>(pictureUuid), address);
            EXPECT_TRUE(processor->requests->getQueuedRequests().empty());
            // The queue is already empty here. Draining as well shows that nothing is fetched late
            // and the single byte stays untouched.
            drain();
            EXPECT_EQ(readAll(file), "x");

            if constexpr (!isAuthor<T>)
            {
                // A user pack: nothing looked at, even an empty picture stays.
                writeFile(file, "");
                // The false marks the pack as not factory. The call has to stop before it looks at
                // the file, or the empty picture would be deleted as in the next case.
                requestBrowserImage(pi(), recordOf<T>(pictureUuid, false), address);
                drain();
                EXPECT_TRUE(file.existsAsFile());
                EXPECT_TRUE(announced().empty());
            }

            // An empty picture: deleted, then requested and fetched.
            writeFile(file, "");
            requestBrowserImage(pi(), recordOf<T>(pictureUuid), address);
            // The download may already be done when this line runs, so the check accepts either no
            // file or a filled one. Only the old empty file is wrong.
            EXPECT_FALSE(file.existsAsFile() && file.getSize() == 0);
            drain();
            EXPECT_EQ(readAll(file), "PNG");
            EXPECT_EQ(announced(), std::vector<std::string>{announcement<T>(pictureUuid)});

            // A folder in the picture's place: requested, and the folder stays.
            const auto fetched = fake.countExchanges("/p.png");
            // Taken after the fetch count was noted, so the checks below can show that a folder in
            // this place leads to no download and no second message.
            ASSERT_TRUE(file.deleteFile() && file.createDirectory());
            requestBrowserImage(pi(), recordOf<T>(pictureUuid), address);
            drain();
            EXPECT_TRUE(file.isDirectory());
            EXPECT_EQ(announced().size(), 1u);
            EXPECT_EQ(fake.countExchanges("/p.png"), fetched);
            ASSERT_TRUE(file.getParentDirectory().deleteRecursively());
            // The next type expects exactly one message of its own, so the ones of this turn have
            // to go.
            pictures.entries.clear();
        });
    EXPECT_EQ(fake.countExchanges("/api/v2/graphql"), 0u) << "a given address needs no detail";

    // A uuid that is no folder name names no file and requests nothing.
    const auto before = logged("refused: the uuid is no folder name");
    // The first uuid would climb out of its folder and the second is an absolute path. Each is
    // refused with one log line, hence the difference of two, and neither reaches the queue.
    requestSamplePackAuthorImage(pi(), recordOf<QXVDBSamplePackAuthor>("../x"), address);
    requestWavetablePackImage(pi(), recordOf<QXVDBWavetablePack>("/abs"), address);
    EXPECT_EQ(logged("refused: the uuid is no folder name"), before + 2);
    EXPECT_TRUE(processor->requests->getQueuedRequests().empty());
}

TEST_F(BrowserImages, AMissingPictureIsFetchedThroughItsDetailStoredAndAnnounced)
{
    fake.route("GET", "/picture.png", FakeAnswer::bytes("PNGDATA"));
    forEachMember(
        [&](auto member)
        {
            using T = typename decltype(member)::type;
            SCOPED_TRACE(expected<T>.folder);
            // The detail answer carries the picture's address, since the request below is given
            // none and has to look it up first.
            fake.setDetailDefault(
                expected<T>.root,
                FakeBackend::detailFound(
                    expected<T>.root,
                    {{"id", pictureUuid}, {"primaryImageUrl", fake.url("/picture.png").toStdString()}}));
            const auto before = fake.exchanges().size();
            requestBrowserImage(pi(), recordOf<T>(pictureUuid), {});
            drain();
            const auto sent = fake.exchanges();
            // Exactly two exchanges are allowed, in this order: the detail at index before, then
            // the picture at before + 1.
            ASSERT_EQ(sent.size(), before + 2);
            EXPECT_EQ(FakeBackend::detailAskedBy(sent[before]).first, expected<T>.root);
            EXPECT_EQ(sent[before].queryValue("query"), QXVDetailKind<T>::query().toStdString());
            EXPECT_EQ(sent[before + 1].path, "/picture.png");
            // The token goes with the detail query only and must not be sent along to the
            // picture's address.
            EXPECT_FALSE(sent[before + 1].hasHeader("Authorization"));
            EXPECT_EQ(readAll(expectedPicture<T>(pictureUuid)), "PNGDATA");
            EXPECT_EQ(announced(), std::vector<std::string>{announcement<T>(pictureUuid)});
            pictures.entries.clear();
        });
}

TEST_F(BrowserImages, FailedPicturesStoreAndAnnounceNothing)
{
    fake.route("GET", "/p.png", FakeAnswer::bytes("PNG"));
    // 16 << 20 is 16777216 bytes, so this picture is a single byte over the limit.
    fake.route("GET", "/big.png", FakeAnswer::generated((size_t(16) << 20) + 1));
    // When object is set, a detail answer is built around it and answer is ignored. When address
    // is set, the request gets it directly and needs no detail.
    struct Case
    {
        const char* label;
        std::optional<nlohmann::json> object; // the detail's object; none: `answer` whole
        FakeAnswer answer;
        Status status;
        bool emptyWarning = false;
        const char* address = nullptr;
    };
    // In the first four cases the detail arrives but holds no usable address, which gives the
    // warning and status Unknown. The next three fail in the detail itself. The last two are
    // refused because of the address they were given.
    const std::vector<Case> cases = {
        {"no address", nlohmann::json{{"name", "A"}}, {}, Status::Unknown, true},
        {"address null", nlohmann::json{{"primaryImageUrl", nullptr}}, {}, Status::Unknown, true},
        {"address a number", nlohmann::json{{"primaryImageUrl", 5}}, {}, Status::Unknown, true},
        {"object null", nlohmann::json(nullptr), {}, Status::Unknown, true},
        {"detail 404", std::nullopt, FakeBackend::detailNotFound(), Status::BadStatus},
        {"an errors member", std::nullopt, FakeBackend::detailErrors(), Status::JSONParseFailure},
        {"not JSON", std::nullopt, FakeBackend::detailNotJson(), Status::JSONParseFailure},
        {"over 16 MiB", std::nullopt, FakeAnswer::withStatus(500), Status::Refused, false, "/big.png"},
        {"a file address", std::nullopt, FakeAnswer::withStatus(500), Status::Refused, false,
         "file:///etc/hostname"},
    };
    const auto run = [&](auto member)
    {
        using T = typename decltype(member)::type;
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(expected<T>.folder) + ": " + c.label);
            // Set anew for each case, because the default answer of the case before would
            // otherwise still be served.
            fake.setDetailDefault(expected<T>.root,
                                  c.object ? FakeBackend::detailFound(expected<T>.root, *c.object)
                                           : c.answer);
            const auto fetched = fake.countExchanges("/p.png") + fake.countExchanges("/big.png");
            const auto warning = juce::String("Download Url is Empty for UUID: ") + pictureUuid;
            const auto warned = logged(warning);
            QXVBrowserImageDownloadRequest<T> request(pi(), pictureUuid);
            // A leading slash means a path on the fake server and is completed with its address.
            // Anything else, such as the file address, is passed on unchanged.
            if (c.address != nullptr)
                request.imageUrl = juce::String(c.address).startsWith("/") ? fake.url(c.address) : c.address;
            // Run directly instead of through the queue, because the status is needed here and the
            // queue would not hand it back.
            const auto response = performOffThread(request);
            settle();
            EXPECT_EQ(response.status, c.status);
            if (c.status == Status::BadStatus)
            {
                // If the response had no code, the 0 would make this check fail instead of letting
                // it through.
                EXPECT_EQ(response.httpCode.value_or(0), 404);
            }
            EXPECT_EQ(logged(warning), warned + (c.emptyWarning ? 1 : 0));
            // Only the case with "/big.png" may add a fetch. The file address starts with "f", so
            // its expected number stays the same, as it does for cases without an address.
            EXPECT_EQ(fake.countExchanges("/p.png") + fake.countExchanges("/big.png"),
                      fetched + (c.address != nullptr && c.address[0] == '/' ? 1 : 0));
            EXPECT_FALSE(picture<T>(pictureUuid).exists());
            EXPECT_TRUE(announced().empty());
        }
    };
    // One pack and one author of different kinds are enough to cover both branches, since the
    // cases do not depend on the kind.
    run(Member<QXVDBSamplePack>{});
    run(Member<QXVDBWavetablePackAuthor>{});
}

TEST_F(BrowserImages, EqualRequestsMergeWhileAPackAnAuthorAndAStaleRequestStaySeparate)
{
    processor->setLogLevel(QXVLogLevel::DEBUG);
    fake.route("GET", "/p.png", FakeAnswer::bytes("PNG"));
    const auto address = fake.url("/p.png");
    const auto folder = factory();
    // Requests wait in the queue while the factory folder is gone. That lets equal ones meet there
    // and be counted before any of them runs.
    ASSERT_TRUE(folder.deleteRecursively());

    requestSamplePackAuthorImage(pi(), recordOf<QXVDBSamplePackAuthor>(pictureUuid), address);
    requestSamplePackAuthorImage(pi(), recordOf<QXVDBSamplePackAuthor>(pictureUuid), address);
    // The data string is made of the uuid, the request name and the pool type. The second call
    // matches the first in all three and is dropped.
    EXPECT_EQ(logged(juce::String("Request ignored due to matching data string: ContentUUID=") + pictureUuid +
                     "_RequestName=Author Image_ThreadPoolType=0"),
              1);
    requestSamplePackImage(pi(), recordOf<QXVDBSamplePack>(pictureUuid), address);
    auto stale = std::make_shared<QXVBrowserImageDownloadRequest<QXVDBSamplePackAuthor>>(pi(), pictureUuid);
    stale->imageUrl = address;
    // The same author picture, but on pool 2. This alone changes the data string, so the request
    // is not merged with the one on pool 0.
    stale->poolType = 2;
    processor->requests->addRequest(stale);
    // Four requests were made and one was merged, which leaves the author, the pack and the stale
    // author.
    EXPECT_EQ(processor->requests->getQueuedRequests().size(), 3u);
    runMessageLoopFor(200);
    EXPECT_EQ(fake.countExchanges(), 0u) << "held back while the factory folder is missing";

    ASSERT_TRUE(folder.createDirectory());
    // With the folder created and set again, the held requests are free to run.
    ASSERT_TRUE(processor->content->setFactoryFolder(folder));
    drain();
    EXPECT_EQ(fake.countExchanges("/p.png"), 3u);
    EXPECT_EQ(readAll(expectedPicture<QXVDBSamplePack>(pictureUuid)), "PNG");
    EXPECT_EQ(readAll(expectedPicture<QXVDBSamplePackAuthor>(pictureUuid)), "PNG");
    auto seen = announced();
    // The order in which the requests finish is not fixed, so both sides are compared sorted. The
    // author appears twice, once for the normal and once for the stale request.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{announcement<QXVDBSamplePackAuthor>(pictureUuid),
                                              announcement<QXVDBSamplePackAuthor>(pictureUuid),
                                              announcement<QXVDBSamplePack>(pictureUuid)}));
}

//==============================================================================
class DetailRoadImages : public BrowserImages
{
protected:
    // The item objects get this as the base of their picture addresses, so that the pictures are
    // fetched from the fake server.
    std::string base() { return fake.baseUrl().toStdString(); }

    template <typename T> void expectRoadPictures()
    {
        using Pack = typename QXVContentKind<T>::Pack;
        using Author = typename QXVContentKind<T>::Author;
        fake.route("GET", "/pack.png", FakeAnswer::bytes("PACK"));
        fake.route("GET", "/author.png", FakeAnswer::bytes("AUTHOR"));
        // The object already carries the addresses of both pictures, so they are fetched directly
        // and no detail query is sent.
        ASSERT_TRUE(
            processContentDetailJson<T>(pi(), detailObject<T>(uuid1, {}, base()), {true, false}).has_value());
        drain();
        EXPECT_EQ(readAll(expectedPicture<Pack>(packUuid1)), "PACK");
        EXPECT_EQ(readAll(expectedPicture<Author>(authorUuid1)), "AUTHOR");
        auto seen = announced();
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(seen, (std::vector<std::string>{announcement<Author>(authorUuid1),
                                                  announcement<Pack>(packUuid1)}));
        EXPECT_EQ(fake.countExchanges("/api/v2/graphql"), 0u) << "the object gave both addresses";

        // On disk now: the same answer asks for nothing.
        const auto before = fake.countExchanges();
        // Processes the same object a second time. The count was taken after the first pass was
        // drained, so any new exchange would show.
        ASSERT_TRUE(
            processContentDetailJson<T>(pi(), detailObject<T>(uuid1, {}, base()), {true, false}).has_value());
        drain();
        EXPECT_EQ(fake.countExchanges(), before);
    }

    // A changed picture etag with the picture on disk asks for it again on
    // pool 2, through the detail (the stale request is given no address).
    template <typename T> void expectStalePictures(const char* packKey, const char* authorKey)
    {
        using Pack = typename QXVContentKind<T>::Pack;
        using Author = typename QXVContentKind<T>::Author;
        processor->setLogLevel(QXVLogLevel::DEBUG);
        fake.route("GET", "/pack2.png", FakeAnswer::bytes("PACK2"));
        fake.route("GET", "/author2.png", FakeAnswer::bytes("AUTHOR2"));
        const auto slowDetail = [&](const char* root, const char* path)
        {
            // The wait keeps the requests queued for a look.
            fake.setDetailDefault(root, FakeBackend::detailFound(
                                            root, {{"primaryImageUrl", fake.url(path).toStdString()}}, 300));
        };
        // The pictures behind the details have other paths and bytes than the ones named in the
        // object, so the stored bytes show which road was taken.
        slowDetail(expected<Pack>.root, "/pack2.png");
        slowDetail(expected<Author>.root, "/author2.png");
        auto object = detailObject<T>(uuid1, {}, base());
        // The first pass stores the records with their first etags, so that the changed ones have
        // something to differ from. The old files are put on disk by hand afterwards.
        ASSERT_TRUE(processContentDetailJson<T>(pi(), object, {false, false}).has_value());
        writeFile(expectedPicture<Pack>(packUuid1), "old pack");
        writeFile(expectedPicture<Author>(authorUuid1), "old author");

        // The quotes belong to the etag itself and have to be stored with it, as the check on the
        // stored author record shows.
        object[packKey]["primaryImageEtag"] = "\"pack-2\"";
        object[packKey][authorKey]["primaryImageEtag"] = "\"author-2\"";
        ASSERT_TRUE(processContentDetailJson<T>(pi(), object, {true, false}).has_value());
        // Collected into a set, because the order of the two requests in the queue is not part of
        // the rule. Pool type 2 marks both as repeated downloads.
        std::set<std::string> queued;
        for (const auto& request : processor->requests->getQueuedRequests())
            queued.insert(request->getDataString());
        EXPECT_EQ(queued, (std::set<std::string>{std::string("ContentUUID=") + authorUuid1 +
                                                     "_RequestName=Author Image_ThreadPoolType=2",
                                                 std::string("ContentUUID=") + packUuid1 +
                                                     "_RequestName=Pack Image_ThreadPoolType=2"}));
        drain();
        const auto log = ScopedTestFolders::readLog();
        EXPECT_EQ(linesContaining(log, juce::String("Stale etag redownload issued. record_type=PACK "
                                                    "asset_type=PACK IMAGE uuid=") +
                                           packUuid1)
                      .size(),
                  1u);
        EXPECT_EQ(linesContaining(log, juce::String("Stale etag redownload issued. record_type=AUTHOR "
                                                    "asset_type=AUTHOR IMAGE uuid=") +
                                           authorUuid1)
                      .size(),
                  1u);
        // One detail query for each picture: the stale requests look their address up instead of
        // taking the one in the object.
        EXPECT_EQ(fake.detailIdsAsked(expected<Pack>.root).size(), 1u);
        EXPECT_EQ(fake.detailIdsAsked(expected<Author>.root).size(), 1u);
        EXPECT_EQ(readAll(expectedPicture<Pack>(packUuid1)), "PACK2");
        EXPECT_EQ(readAll(expectedPicture<Author>(authorUuid1)), "AUTHOR2");
        Author stored;
        ASSERT_TRUE(records().getRecord(authorUuid1, stored));
        // The record now holds the new etag, which is why the pass below finds no difference.
        EXPECT_EQ(stored.primary_image_etag, "\"author-2\"");

        // The same answer again queues nothing.
        const auto before = fake.countExchanges();
        ASSERT_TRUE(processContentDetailJson<T>(pi(), object, {true, false}).has_value());
        drain();
        EXPECT_EQ(fake.countExchanges(), before);
        // Counts the whole log: one line for the pack and one for the author. A second kind in the
        // same test would raise it to four, so each kind has its own test.
        EXPECT_EQ(linesContaining(ScopedTestFolders::readLog(), "Stale etag redownload issued.").size(), 2u);
    }
};

TEST_F(DetailRoadImages, EachRoadFetchesItsMissingPackAndAuthorPictures)
{
    {
        SCOPED_TRACE("sample");
        expectRoadPictures<QXVDBSample>();
    }
    // The helper expects exactly two messages, so those of the previous kind are removed first.
    // The uuids repeat, but the folders differ by kind, so the pictures are missing again.
    pictures.entries.clear();
    {
        SCOPED_TRACE("wavetable");
        expectRoadPictures<QXVDBWavetable>();
    }
    pictures.entries.clear();
    {
        SCOPED_TRACE("preset");
        expectRoadPictures<QXVDBPreset>();
    }
}

TEST_F(DetailRoadImages, AChangedSamplePictureEtagRefetchesThePictureOnce)
{
    // The keys name the pack object inside the item and the author object inside the pack. They
    // have to belong to the record type, or the changed etags would land in fields that are not
    // read.
    expectStalePictures<QXVDBSample>("samplePack", "samplePackAuthor");
}

TEST_F(DetailRoadImages, AChangedWavetablePictureEtagRefetchesThePictureOnce)
{
    expectStalePictures<QXVDBWavetable>("wavetablePack", "wavetablePackAuthor");
}

TEST_F(DetailRoadImages, AChangedPresetAuthorPictureEtagRefetchesThePictureOnce)
{
    expectStalePictures<QXVDBPreset>("harlunePresetPack", "harlunePresetPackAuthor");
}

TEST_F(DetailRoadImages, AFailedStalePictureKeepsTheOldOneForgetsItsEtagAndIsNotAskedForAgain)
{
    processor->setLogLevel(QXVLogLevel::DEBUG);
    // With the detail not found, the stale request never learns an address and fails before any
    // picture is fetched.
    fake.setDetailDefault("samplePackAuthor", FakeBackend::detailNotFound());
    auto object = detailObject<QXVDBSample>(uuid1, {}, base());
    ASSERT_TRUE(processContentDetailJson<QXVDBSample>(pi(), object, {false, false}).has_value());
    const auto file = expectedPicture<QXVDBSamplePackAuthor>(authorUuid1);
    writeFile(file, "old author");
    // The pack's picture is on disk and its etag does not change, so the author's picture is the
    // only one that can be asked for.
    writeFile(expectedPicture<QXVDBSamplePack>(packUuid1), "pack");

    object["samplePack"]["samplePackAuthor"]["primaryImageEtag"] = "\"author-2\"";
    // The first pass asks and fails. The second sees the same object again and must not ask, so
    // the number of detail queries stays at 1 in both.
    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE(pass);
        ASSERT_TRUE(processContentDetailJson<QXVDBSample>(pi(), object, {true, false}).has_value());
        drain();
        EXPECT_EQ(fake.detailIdsAsked("samplePackAuthor").size(), 1u) << "once in this session";
        // The old picture may be replaced only by a complete new one, so a failed attempt leaves
        // its bytes as they were.
        EXPECT_EQ(readAll(file), "old author");
        QXVDBSamplePackAuthor stored;
        ASSERT_TRUE(records().getRecord(authorUuid1, stored));
        EXPECT_EQ(stored.primary_image_etag, "") << "stale again in the next session";
    }
    EXPECT_EQ(linesContaining(ScopedTestFolders::readLog(), "Stale etag redownload issued.").size(), 1u);
    EXPECT_TRUE(announced().empty());
}

TEST_F(DetailRoadImages, APictureEtagChangeWithoutThePictureOnDiskOnlyFetchesTheMissingPicture)
{
    processor->setLogLevel(QXVLogLevel::DEBUG);
    fake.route("GET", "/pack.png", FakeAnswer::bytes("PACK"));
    fake.route("GET", "/author.png", FakeAnswer::bytes("AUTHOR"));
    auto object = detailObject<QXVDBWavetable>(uuid1, {}, base());
    ASSERT_TRUE(processContentDetailJson<QXVDBWavetable>(pi(), object, {false, false}).has_value());
    // The etag changes but no picture was ever written to disk. There is nothing to replace, so
    // this has to count as a missing picture and not as a stale one.
    object["wavetablePack"]["primaryImageEtag"] = "\"pack-2\"";
    ASSERT_TRUE(processContentDetailJson<QXVDBWavetable>(pi(), object, {true, false}).has_value());
    drain();
    EXPECT_TRUE(linesContaining(ScopedTestFolders::readLog(), "Stale etag redownload issued.").empty());
    // One fetch over both passes, from the address in the object and without a detail query.
    EXPECT_EQ(fake.countExchanges("/pack.png"), 1u);
    EXPECT_EQ(fake.countExchanges("/api/v2/graphql"), 0u);
}

TEST(BrowserImageAddresses, SampleAndWavetableObjectsGiveTheirPictureAddresses)
{
    // Each address is a different letter, so the result tells which field was read.
    const nlohmann::json object = {{"primaryImageUrl", "i"}, {"downloadUrlWav", "w"}, {"wavDownload", "t"}};
    // Both asset numbers lead to the same picture field, and the file addresses next to it must
    // not be picked up.
    for (const int asset : {2, 3})
    {
        EXPECT_EQ(assetUrlFromJson<QXVDBSample>(object, asset), "i");
        EXPECT_EQ(assetUrlFromJson<QXVDBWavetable>(object, asset), "i");
    }
    // An asset number without an address field gives an empty text, and so does a null address in
    // the next check. Neither one throws.
    EXPECT_EQ(assetUrlFromJson<QXVDBSample>(object, 4), "");
    EXPECT_EQ(assetUrlFromJson<QXVDBWavetable>(nlohmann::json{{"primaryImageUrl", nullptr}}, 2), "");
}
