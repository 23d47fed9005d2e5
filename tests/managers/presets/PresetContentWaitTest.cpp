/*
 * Runs a preset download request against a fake HTTP server and checks which content downloads it
 * queues, how long it waits for them and when it announces the preset. A test builds a preset file
 * in memory, has the fixture serve it, and runs the request off the test thread or through the
 * request queue. It then compares four records: the request's pending lists, the recorded messages
 * in order, the steps reported to the thread probe, and the log. Messages are dispatched with
 * dispatchUntil or settle before the trail is judged.
 */
#include "managers/content/DownloadTestSupport.h"
#include "managers/requests/QXVHarlunePresetDownloadRequest.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <thread>

using namespace tessaly::test;

namespace
{
namespace Names = QXVMessageNames;
using Status = QXVRequestStatus;

// Shared by the database record, the request and the file's Meta node, so the three describe one
// preset.
constexpr const char* presetUuid = "7e1d2c3b-4a59-4687-9a0b-1c2d3e4f5a6b";
// Missing until a test writes its file: AFileOnDiskIsNotFetchedAndAnEmptyOneIsReplaced puts one on
// disk under this uuid.
constexpr const char* missingWavetable = "0a1b2c3d-4e5f-6a7b-8c9d-0e1f2a3b4c5d";
constexpr const char* otherWavetable = "11111111-2222-3333-4444-555555555555";
constexpr const char* missingSample = "66666666-7777-4888-8999-aaaaaaaaaaaa";

// The synth slots of a preset file: (property prefix, uuid); each also gets a name.
using Slots = std::vector<std::pair<const char*, juce::String>>;

// A preset file whose synth node names the slots' content and whose
// "BinaryContent" holds the given items (none: no section at all).
std::string presetXml(const Slots& slots, const std::vector<juce::ValueTree>& embedded)
{
    juce::ValueTree root("Tessaly");
    juce::ValueTree meta("Meta");
    meta.setProperty("UUID", presetUuid, nullptr);
    root.appendChild(meta, nullptr);
    juce::ValueTree synth("QXVTessalyNode_Main");
    for (const auto& [slot, uuid] : slots)
    {
        // The slot "Wavetable1" becomes the properties Wavetable1UUID and Wavetable1Name, the
        // latter reading "Wavetable1 name". An empty uuid is still written, as an empty property.
        synth.setProperty(juce::String(slot) + "UUID", uuid, nullptr);
        synth.setProperty(juce::String(slot) + "Name", juce::String(slot) + " name", nullptr);
    }
    juce::ValueTree nodes("Node_Properties");
    nodes.appendChild(synth, nullptr);
    juce::ValueTree app("App_State");
    app.appendChild(nodes, nullptr);
    root.appendChild(app, nullptr);
    if (!embedded.empty())
    {
        juce::ValueTree bundle(QXVEmbeddedContent::binaryContentType);
        // A ValueTree is a handle to shared data and a node has one parent. Adding copies leaves
        // the caller's items unattached, so they can go into another preset.
        for (const auto& item : embedded)
            bundle.appendChild(item.createCopy(), nullptr);
        root.appendChild(bundle, nullptr);
    }
    return root.createXml()->toString().toStdString();
}
} // namespace

class PresetContentWait : public ContentDownloadFixture
{
protected:
    void SetUp() override
    {
        auto record = contentRecord<QXVDBPreset>(presetUuid, "Warm Pad", true, "content_folder");
        // value_or(false) makes a call without a result fail the same way as one that reports
        // false.
        ASSERT_TRUE(records().upsertRecord(record).value_or(false));
        // The preview is on disk, so the preset's only follow-up is its content.
        const auto preview = processor->content->getPresetAssetFile(presetUuid, 1);
        // Index 1 is the preview; index 0, which the tests delete between cases, is the preset
        // file itself.
        ASSERT_TRUE(preview.getParentDirectory().createDirectory() && preview.replaceWithText("kept"));
    }

    std::shared_ptr<QXVHarlunePresetDownloadRequest> makePresetRequest(const std::string& xml)
    {
        // Tests call this in a loop with different XML, so they rely on the newest answer for a
        // path replacing the earlier one.
        fake.route("GET", "/p.xml", FakeAnswer::bytes(xml));
        auto request = std::make_shared<QXVHarlunePresetDownloadRequest>(pi());
        // The last argument is the message the request sends to announce the preset; the tests
        // look for it at the end of the trail.
        request->initialize(0, "Warm Pad", presetUuid, Names::BROWSER_DISPATCH_GLOBAL_PRESET);
        request->downloadUrl = fake.url("/p.xml");
        return request;
    }

    // Messages as "NAME|uuid|kind".
    std::vector<std::string> trail()
    {
        // Reads two values from each entry, so a message added to the recorder's list must carry
        // at least a uuid and a kind.
        std::vector<std::string> list;
        for (const auto& entry : recorder.entries)
            list.push_back((entry.name + "|" + entry.values[0].toString() + "|" + entry.values[1].toString())
                               .toStdString());
        return list;
    }
    // Kind 2 marks a preset here; the wavetable lines the tests look for end in 1.
    static std::string presetLine(const char* name) { return std::string(name) + "|" + presetUuid + "|2"; }
    // Where in the trail a line is; -1 when it is not there.
    int indexOf(const std::string& wanted)
    {
        // Finds the first match, so a test that repeats the same messages must clear the recorder
        // before comparing positions.
        const auto list = trail();
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i] == wanted)
                return static_cast<int>(i);
        return -1;
    }
    // Counts over the whole log read so far. A test with several cases takes the count beforehand
    // and compares the difference.
    int logLines(const juce::String& text)
    {
        return (int)linesContaining(ScopedTestFolders::readLog(), text).size();
    }

    // Initialised from processor while the fixture is being constructed, so the base class must
    // have created the processor by then; SetUp would be too late.
    MessageRecorder recorder{processor.get(),
                             {Names::CONTENT_DOWNLOAD_STARTING, Names::CONTENT_DOWNLOAD_SUCCESS,
                              Names::CONTENT_DOWNLOAD_FAILED, Names::BROWSER_DISPATCH_GLOBAL_PRESET}};
    // Keeps its steps from one case to the next. Tests note taken().size() first and count from
    // that index on.
    RecordingThreadProbe probe;
};

//==============================================================================
// The fixture preset: the default wavetable, a wavetable not on disk, an
// embedded granular sample and an empty sampler. Only the missing wavetable
// is fetched, on pool 4, and the preset is announced after its download has
// ended, whether that download succeeded or not.
TEST_F(PresetContentWait, OnlyTheMissingWavetableIsFetchedAndThePresetWaitsForIt)
{
    const auto grain = writeSource("Grain.wav", 300);
    // The uuid comes from the file's hash, so the slot refers to the very item embedded below and
    // the import can be checked by looking up that uuid.
    const auto grainUuid = juce::String(uuidFromFileHash(grain));
    const Slots slots{{"Wavetable1", "default_wavetable_saw_square_sine"},
                      {"Wavetable2", missingWavetable},
                      {"GranularSample", grainUuid},
                      {"SamplerSample", ""}};
    const auto xml = presetXml(slots, {embeddedItem("Sample", grain)});

    const struct
    {
        const char* label;
        FakeAnswer detail;
        const char* wavetableEnd;
    } cases[] = {
        {"the back-end answers 404", FakeAnswer::withStatus(404), Names::CONTENT_DOWNLOAD_FAILED},
        {"the wavetable arrives",
         FakeAnswer::json({{"data",
                            {{"wavetable", detailObject<QXVDBWavetable>(missingWavetable, {},
                                                                        fake.baseUrl().toStdString())}}}}),
         Names::CONTENT_DOWNLOAD_SUCCESS},
    };
    fake.route("GET", "/w.wav", FakeAnswer::bytes(wavFixture()));
    fake.route("GET", "/demo.mp3", FakeAnswer::bytes("mp3"));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        // indexOf returns the first match, so lines left from the previous case would be found
        // instead of this one's.
        recorder.entries.clear();
        processor->content->getPresetAssetFile(presetUuid, 0).deleteFile();
        fake.route("POST", "/api/v2/graphql", c.detail);
        const auto exchangesBefore = fake.countExchanges("/api/v2/graphql");
        const auto unpacksBefore = probe.taken().size();

        auto request = makePresetRequest(xml);
        const auto response = performOffThread(*request);
        EXPECT_TRUE(response.isSuccessful());
        // Must stop the test on failure, because the next line takes element 0.
        ASSERT_EQ(request->pendingContentRequests.size(), 1);
        const auto& download = request->pendingContentRequests.getReference(0);
        EXPECT_EQ(download->poolType, 4);
        // Finished means ended, not succeeded: it holds for the 404 case as well. It is checked
        // right after the request returns, which shows that the request waited.
        EXPECT_EQ(download->state.load(), static_cast<int>(QXVRequestState::Finished));
        EXPECT_NE(download->getDataString().find(std::string("ContentUUID=") + missingWavetable),
                  std::string::npos);
        EXPECT_EQ(request->pendingContentUuids, juce::StringArray{missingWavetable});
        // A lower bound, so repeated posts would pass too. That nothing else was queued follows
        // from the single pending request and its uuid.
        EXPECT_GE(fake.countExchanges("/api/v2/graphql"), exchangesBefore + 1)
            << "only the wavetable's detail";

        int unpacks = 0;
        const auto steps = probe.taken();
        for (size_t i = unpacksBefore; i < steps.size(); ++i)
            unpacks += steps[i].first == "unpack downloaded preset" ? 1 : 0;
        EXPECT_EQ(unpacks, 1) << "the tree is unpacked once";
        QXVDBSample embedded;
        EXPECT_TRUE(records().getRecord(grainUuid.toStdString(), embedded)) << "the embedded sample is in";

        ASSERT_TRUE(dispatchUntil(
            [&] {
                return indexOf(std::string(Names::BROWSER_DISPATCH_GLOBAL_PRESET) + "|" + presetUuid +
                               "|2") >= 0;
            },
            5000));
        // Lets messages still under way arrive, so the check for the sample's uuid covers them
        // too.
        settle();
        const auto wavetableEnd = indexOf(std::string(c.wavetableEnd) + "|" + missingWavetable + "|1");
        const auto presetSuccess = indexOf(presetLine(Names::CONTENT_DOWNLOAD_SUCCESS));
        // Needed before the order check: a missing line gives -1, and a preset line at 0 would
        // then count as later.
        ASSERT_GE(wavetableEnd, 0);
        EXPECT_GT(presetSuccess, wavetableEnd);
        EXPECT_GT(indexOf(presetLine(Names::BROWSER_DISPATCH_GLOBAL_PRESET)), presetSuccess);
        for (const auto& line : trail())
            EXPECT_EQ(line.find(grainUuid.toStdString()), std::string::npos)
                << "the granular sample is not fetched";
        // The next case changes the back-end's answer and deletes files, so no request of this
        // case may still be running.
        ASSERT_TRUE(waitUntilQueueEmpty(*processor->requests, 5000));
        // Removes the wavetable that the successful case stored; a case run after it would
        // otherwise find the file on disk and queue nothing.
        wavetableFile(missingWavetable).getParentDirectory().deleteRecursively();
    }
}

// What the synth state and the embedded section decide: which downloads are
// listed (a duplicate is the queued request, listed again) and whether the
// tree is unpacked.
TEST_F(PresetContentWait, TheSynthStateDecidesWhatIsFetchedAndWhatIsUnpacked)
{
    // With a 404 no content is stored, so a uuid used in one case is still missing in the next.
    fake.route("POST", "/api/v2/graphql", FakeAnswer::withStatus(404));
    juce::ValueTree foreign("Bogus");
    // The item carries the sample's uuid under a type the import does not accept. The case expects
    // the import to fail and the sample still not to be fetched.
    foreign.setProperty("uuid", missingSample, nullptr);
    const struct
    {
        const char* label;
        Slots slots;
        std::vector<juce::ValueTree> embedded;
        // Compared in slot order with duplicates kept. Both oscillators naming one wavetable give
        // two entries here but one distinct request.
        juce::StringArray listed;
        int distinctRequests;
        int unpacks;
        bool unpackFails;
    } cases[] = {
        {"one wavetable in both oscillators",
         {{"Wavetable1", missingWavetable}, {"Wavetable2", missingWavetable}},
         {},
         {missingWavetable, missingWavetable},
         1,
         0,
         false},
        {"no embedded section: every uuid",
         {{"Wavetable1", missingWavetable},
          {"Wavetable2", otherWavetable},
          {"GranularSample", missingSample},
          {"SamplerSample", uuid2}},
         {},
         {missingWavetable, otherWavetable, missingSample, uuid2},
         4,
         0,
         false},
        {"an embedded item the import refuses",
         {{"Wavetable1", otherWavetable}, {"GranularSample", missingSample}},
         {foreign},
         {otherWavetable},
         1,
         1,
         true},
        {"nothing named", {}, {}, {}, 0, 0, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        processor->content->getPresetAssetFile(presetUuid, 0).deleteFile();
        const auto before = probe.taken().size();
        const auto failuresBefore = logLines("Failed to unbundle embedded content for preset: Warm Pad");
        auto request = makePresetRequest(presetXml(c.slots, c.embedded));
        EXPECT_TRUE(performOffThread(*request).isSuccessful());
        EXPECT_EQ(request->pendingContentUuids, c.listed);
        // Compares requests by address. The pending list keeps them alive meanwhile, so two
        // different requests cannot share one.
        std::set<QXVRequestBase*> distinct;
        for (const auto& pending : request->pendingContentRequests)
        {
            distinct.insert(pending.get());
            EXPECT_EQ(pending->state.load(), static_cast<int>(QXVRequestState::Finished));
        }
        EXPECT_EQ(static_cast<int>(distinct.size()), c.distinctRequests);
        int unpacks = 0;
        const auto steps = probe.taken();
        for (size_t i = before; i < steps.size(); ++i)
            unpacks += steps[i].first == "unpack downloaded preset" ? 1 : 0;
        EXPECT_EQ(unpacks, c.unpacks);
        EXPECT_EQ(logLines("Failed to unbundle embedded content for preset: Warm Pad"),
                  failuresBefore + (c.unpackFails ? 1 : 0));
        // A download still queued from this case could be handed to the next one as its duplicate.
        ASSERT_TRUE(waitUntilQueueEmpty(*processor->requests, 5000));
    }
    settle();
    // Every preset was announced all the same.
    int announced = 0;
    for (const auto& line : trail())
        announced += line == presetLine(Names::BROWSER_DISPATCH_GLOBAL_PRESET) ? 1 : 0;
    // The recorder is not cleared between cases here, so four cases give four announcements,
    // including the one whose import failed.
    EXPECT_EQ(announced, 4);
}

TEST_F(PresetContentWait, AFileOnDiskIsNotFetchedAndAnEmptyOneIsReplaced)
{
    fake.route("POST", "/api/v2/graphql", FakeAnswer::withStatus(404));
    const auto present = wavetableFile(missingWavetable);
    // Any non-empty content will do: these five bytes are no wavetable, yet the file counts as
    // present.
    ASSERT_TRUE(present.getParentDirectory().createDirectory() && present.replaceWithText("table"));
    const auto empty = sampleFile(missingSample);
    ASSERT_TRUE(empty.getParentDirectory().createDirectory() && empty.create());
    auto request = makePresetRequest(
        presetXml({{"Wavetable1", missingWavetable}, {"SamplerSample", missingSample}}, {}));
    EXPECT_TRUE(performOffThread(*request).isSuccessful());
    EXPECT_EQ(request->pendingContentUuids, juce::StringArray{missingSample});
    // The back-end answers 404, so no download writes the file back and its absence shows the
    // removal.
    EXPECT_FALSE(empty.exists()) << "the empty file was removed before the download";
    EXPECT_TRUE(present.existsAsFile());
}

// A transfer that never ends: the wait gives up at its limit with a WARN
// naming the wavetable and announces the preset.
TEST_F(PresetContentWait, AStalledDownloadHoldsThePresetOnlyUntilTheWaitLimit)
{
    fake.route("POST", "/api/v2/graphql", FakeAnswer::stalled());
    // The limit is in seconds: 1 here matches the 1000 ms checked below. It must be set before the
    // request runs.
    processor->getGlobalInfo()->setProperty(
        juce::Identifier(QXVHarlunePresetDownloadRequest::waitLimitSettingKey), 1);
    auto request = makePresetRequest(presetXml({{"Wavetable2", missingWavetable}}, {}));
    const auto started = juce::Time::getMillisecondCounterHiRes();
    EXPECT_TRUE(performOffThread(*request).isSuccessful());
    EXPECT_GE(juce::Time::getMillisecondCounterHiRes() - started, 1000.0);
    // Giving up ends the wait, not the download, which is still unfinished at this point.
    EXPECT_NE(request->pendingContentRequests.getReference(0)->state.load(),
              static_cast<int>(QXVRequestState::Finished));
    const auto warned =
        linesContaining(ScopedTestFolders::readLog(), "Preset announced before its content arrived");
    ASSERT_EQ(warned.size(), 1u);
    EXPECT_TRUE(warned[0].contains(missingWavetable));
    EXPECT_TRUE(warned[0].contains("WARN"));
    ASSERT_TRUE(
        dispatchUntil([&] { return indexOf(presetLine(Names::BROWSER_DISPATCH_GLOBAL_PRESET)) >= 0; }, 5000));
}

// The same stall with the default limit: stopping the pools ends the waiting
// request as EarlyTermination within their stop bound, announcing nothing.
TEST_F(PresetContentWait, StoppingThePoolsEndsTheWaitAndAnnouncesNothing)
{
    fake.route("POST", "/api/v2/graphql", FakeAnswer::stalled());
    auto request = makePresetRequest(presetXml({{"Wavetable2", missingWavetable}}, {}));
    // Getting the same pointer back shows that this request was queued itself, not replaced by a
    // duplicate already there.
    ASSERT_EQ(processor->requests->addRequest(request), request);
    // A post to this path means that the preset file has been read and its wavetable download has
    // begun.
    ASSERT_TRUE(fake.waitForExchanges(1, 5000, "/api/v2/graphql"));
    juce::Thread::sleep(250); // the preset request is in its wait
    EXPECT_TRUE(processor->pools->stopAllJobs());
    EXPECT_EQ(request->state.load(), static_cast<int>(QXVRequestState::Finished));
    // Guards the dereference below: lastResponse is empty until a response is stored.
    ASSERT_TRUE(request->lastResponse.has_value());
    EXPECT_EQ(request->lastResponse->status, Status::EarlyTermination);
    // Gives a late announcement time to arrive; without it the loop below could pass too early.
    settle();
    for (const auto& line : trail())
    {
        EXPECT_NE(line, presetLine(Names::CONTENT_DOWNLOAD_SUCCESS));
        EXPECT_NE(line, presetLine(Names::BROWSER_DISPATCH_GLOBAL_PRESET));
    }
}

namespace
{
// Removes the factory folder when the preset request starts queueing its
// content, as a user moving it away at that moment would.
class FolderRemovingProbe : public QXVThreadProbe
{
public:
    // Registers a raw pointer to itself, so it must outlive the work it observes. Steps are not
    // passed on to the previous probe, which the destructor puts back.
    explicit FolderRemovingProbe(juce::File folder) : factory(std::move(folder))
    {
        previous = setThreadProbeForTesting(this);
    }
    ~FolderRemovingProbe() override { setThreadProbeForTesting(previous); }
    void stepRan(const char* step) override
    {
        // Compares the text, since two equal literals need not share an address. The deletion runs
        // inside the callback, so the folder is gone before the reporting thread continues.
        if (std::string(step) == "queue preset content")
            factory.deleteRecursively();
    }

private:
    juce::File factory;
    QXVThreadProbe* previous = nullptr;
};
} // namespace

// A download parked for the missing factory folder counts as handed over:
// the preset is announced without waiting for the user to locate the folder.
TEST_F(PresetContentWait, ADownloadParkedForTheMissingFactoryFolderDoesNotHoldThePreset)
{
    fake.route("POST", "/api/v2/graphql", FakeAnswer::withStatus(404));
    auto request = makePresetRequest(presetXml({{"Wavetable2", missingWavetable}}, {}));
    QXVRequestResponse response;
    {
        // The scope ends once the request has returned, which restores the fixture's probe;
        // response is declared outside so that it survives.
        FolderRemovingProbe removing(factory());
        response = performOffThread(*request);
    }
    EXPECT_TRUE(response.isSuccessful());
    ASSERT_EQ(request->pendingContentRequests.size(), 1);
    // NotStarted together with one delayed request shows that the download was parked, not run and
    // failed.
    EXPECT_EQ(request->pendingContentRequests.getReference(0)->state.load(),
              static_cast<int>(QXVRequestState::NotStarted));
    EXPECT_EQ(processor->requests->getNumDelayedRequests(), 1);
    // Without this warning the wait did not end by reaching its limit, which is left at its
    // default here.
    EXPECT_TRUE(
        linesContaining(ScopedTestFolders::readLog(), "Preset announced before its content arrived").empty());
    ASSERT_TRUE(
        dispatchUntil([&] { return indexOf(presetLine(Names::BROWSER_DISPATCH_GLOBAL_PRESET)) >= 0; }, 5000));
}
