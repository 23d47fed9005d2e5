// The synth node's bus messages on the product's engine: content dispatches
// from the browser and from presets, content that failed to download or left
// the library, database presets, the version-gated repairs after a preset
// load and the MIDI output routing.

#include "managers/content/ContentTestSupport.h"

#include "TessalyAudioProcessor.h"
#include "constants/QXVDefaultContent.h"
#include "constants/QXVMessageNames.h"
#include "graph/QXVAudioGraphManager.h"
#include "graph/QXVNodeHandler_Parameters.h"
#include "managers/content/QXVContentLoadFailures.h"
#include "managers/modulation/QXVModulationManager.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/presets/QXVPresetManager.h"
#include "managers/session/QXVSessionInfo.h"
#include "nodes/QXVMultiJorvinDistortionNode.h"
#include "nodes/QXVSynthEnvelopeFollowerNode.h"
#include "nodes/QXVTessalyNode.h"
#include "support/MessageLoop.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

#include <memory>

using namespace tessaly::test;

namespace
{
// Fixed ids let a test put one in a message and look for the same text in the state and in the
// content records. None of them leads anywhere until a test upserts a record under it, which the
// first test relies on.
const std::string tableUuid = "3d4e5f6a-7b8c-4d9e-8f0a-1b2c3d4e5f6a";
const std::string sampleUuid = "4e5f6a7b-8c9d-4e0f-9a1b-2c3d4e5f6a7b";
const std::string presetUuid = "5f6a7b8c-9d0e-4f1a-8b2c-3d4e5f6a7b8c";
const std::string packUuid = "6a7b8c9d-0e1f-4a2b-9c3d-4e5f6a7b8c9d";
// Passed as the channel at both ends of a connection, where the sidechain checks pass 0 and 1.
constexpr int midi = 4096;

struct Rig
{
    // The body runs once the processor member is built. The redownload memory is static and so
    // outlives a rig: it is cleared here and again in the destructor to keep one test's failures
    // out of the next. The short run of the message loop delivers what construction queued before
    // a test starts to record or count.
    Rig()
    {
        QXVContentLoadFailures::forgetRedownloadsForTesting();
        runMessageLoopFor(20);
    }
    ~Rig() { QXVContentLoadFailures::forgetRedownloadsForTesting(); }

    // Looks the node up by module number at each call. The cast result is dereferenced directly,
    // so a rig is usable only while module 52 is a QXVTessalyNode.
    QXVTessalyNode& synth() { return *dynamic_cast<QXVTessalyNode*>(graph().getNode(52)); }
    QXVTessalyNode_ContentHandler& content() { return synth().getContentHandler(); }
    QXVAudioGraphManager& graph() { return *processor->getGraph(); }
    QXVDatabaseRecords& records() { return *processor->getDatabaseManager()->getRecords(); }
    juce::var state(const char* key) { return synth().nodeState.getProperty(key); }
    // Most tests check results on the line after a post, with no message loop in between, so they
    // rely on listeners running inside postMessage. The global preset dispatches are the
    // exception: they are followed by a run of the loop.
    void post(const char* name, const juce::var& a = {}, const juce::var& b = {}, const juce::var& c = {})
    {
        processor->getMessageManager()->postMessage(name, a, b, c, {});
    }
    size_t numIssues() { return processor->getActionableIssueManager()->getIssues().size(); }

    // A user wavetable file with its record in the database.
    QXVDBWavetable userTable(const std::string& uuid, const juce::String& name, int frames = 2)
    {
        const auto file = folders.root().getChildFile("User").getChildFile(name);
        // A frame is 2048 samples, so the default of 2 frames writes 4096 mono samples and 3
        // frames write 6144.
        EXPECT_TRUE(writeBytes(file, wavBytes(sineAudio(1, frames * 2048, frames), 44100.0), true));
        auto record = wavetableRecord(uuid, name.toStdString(), false, file.getFullPathName().toStdString());
        // Set before the upsert so that the stored record carries it. What counts as downloaded
        // decides what survives a pack removal.
        record.downloaded = true;
        // The upsert returns an optional, and value_or(false) turns an empty result into the same
        // failure as a stored false.
        EXPECT_TRUE(records().upsertRecord(record).value_or(false));
        return record;
    }
    // With withFile false the record is stored as downloaded but its path has no file behind it.
    // That is how a test gets an item that is known to the database and still fails to load.
    QXVDBSample userSample(const std::string& uuid, const juce::String& name, bool withFile = true)
    {
        const auto file = folders.root().getChildFile("User").getChildFile(name);
        if (withFile)
        {
            EXPECT_TRUE(writeBytes(file, wavBytes(sineAudio(2, 3000, 10.0), 44100.0), true));
        }
        auto record = sampleRecord(uuid, name.toStdString(), false, file.getFullPathName().toStdString());
        record.downloaded = true;
        EXPECT_TRUE(records().upsertRecord(record).value_or(false));
        return record;
    }

    // Members are built in this order and destroyed in reverse, so the folders are in place before
    // the processor is constructed and last until it is gone. Swapping the two declarations would
    // break both ends.
    ScopedTestFolders folders;
    // The factory folder has to exist before the processor's constructor runs. The lambda does
    // both in the initialiser, because the body of Rig's constructor would come too late.
    std::unique_ptr<TessalyAudioProcessor> processor = []
    {
        QXVBackendContentManager::getDefaultFactoryFolder().createDirectory();
        return std::make_unique<TessalyAudioProcessor>();
    }();
};

// Counts rebuilds from its construction to its destruction. It holds a reference to the graph and
// unregisters in the destructor, so it must be destroyed before the graph; the tests keep it in an
// inner block, which also gives each phase a count starting at zero.
struct RebuildCounter : QXVAudioGraphManagerInterface::GraphListener
{
    explicit RebuildCounter(QXVAudioGraphManager& g) : graph(g) { graph.addGraphListener(this); }
    virtual ~RebuildCounter() { graph.removeGraphListener(this); }
    void graphRebuilt() override { ++count; }
    QXVAudioGraphManager& graph;
    int count = 0;
};
} // namespace

// Neither id has a record here, so both dispatches end without a view change, a load message or an
// issue. The next test is the counterpart, where the record exists and the file does not.
TEST(SynthMessages, AnUnknownItemInstallsAndPostsNothing)
{
    Rig rig;
    // Declared after the rig, so it is destroyed first, while the processor it was given still
    // exists.
    MessageRecorder posted(rig.processor.get(), {"SHOW_VIEW", "INSTRUMENT_VIEW_TAB_CLICKED",
                                                 "SAMPLER_NEW_SAMPLE_LOADED", "NEW_WAVETABLE_LOADED_1"});
    rig.post(QXVMessageNames::BROWSER_DISPATCH_SAMPLE_TO_SAMPLER, juce::String(sampleUuid));
    rig.post(QXVMessageNames::BROWSER_DISPATCH_WAVETABLE_TO_WAVETABLE_1, juce::String(tableUuid));
    EXPECT_TRUE(posted.entries.empty());
    EXPECT_EQ(rig.numIssues(), 0u);
}

// Finding the record is enough to show the tab; the load fails afterwards or beside it and is
// reported as one issue, without holding back either message.
TEST(SynthMessages, ABrowserDispatchShowsItsTabEvenWhenTheFileFails)
{
    Rig rig;
    rig.userSample(sampleUuid, "Gone.rz_wav", false);
    MessageRecorder posted(rig.processor.get(), {"SHOW_VIEW", "INSTRUMENT_VIEW_TAB_CLICKED"});
    rig.post(QXVMessageNames::BROWSER_DISPATCH_SAMPLE_TO_SAMPLER, juce::String(sampleUuid));
    EXPECT_EQ(rig.numIssues(), 1u);
    // An assertion and not an expectation, because the entries are indexed below. Their order is
    // checked too: first the view, then the tab inside it.
    ASSERT_EQ(posted.entries.size(), 2u);
    EXPECT_EQ(posted.entries[0].name, "SHOW_VIEW");
    EXPECT_EQ(static_cast<int>(posted.entries[0].values[0]), 0);
    EXPECT_EQ(posted.entries[1].name, "INSTRUMENT_VIEW_TAB_CLICKED");
    EXPECT_EQ(static_cast<int>(posted.entries[1].values[0]), 2);
}

// The browser's sample dispatch switches its engine on with no editor (and so
// no panel) to do it; a preset's dispatch leaves the switches as the preset set them.
TEST(SynthMessages, ABrowserSampleDispatchSwitchesItsEngineOn)
{
    Rig rig;
    rig.userSample(sampleUuid, "S.rz_wav");
    // Each row names the switch that belongs to its message and whether the dispatch should turn
    // it on. The two preset rows send the same sample to the same engines and expect no switch to
    // move.
    const struct
    {
        const char* message;
        const char* active;
        bool on;
    } rows[] = {{QXVMessageNames::BROWSER_DISPATCH_SAMPLE_TO_GRANULAR, "GranularActive", true},
                {QXVMessageNames::BROWSER_DISPATCH_SAMPLE_TO_SAMPLER, "SamplerActive", true},
                {QXVMessageNames::PRESET_DISPATCH_SAMPLE_TO_GRANULAR, "GranularActive", false},
                {QXVMessageNames::PRESET_DISPATCH_SAMPLE_TO_SAMPLER, "SamplerActive", false}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.message);
        // The rows share one rig, so both switches are cleared each time; otherwise the first
        // row's GranularActive would still be on in the second.
        for (const char* key : {"GranularActive", "SamplerActive"})
            rig.synth().nodeState.setProperty(key, false, nullptr);
        rig.post(row.message, juce::String(sampleUuid));
        // Both switches are checked in every row, so turning on the wrong engine fails as well.
        // For the first row this expects GranularActive true and SamplerActive false; for the
        // preset rows row.on is false, so both must be false.
        for (const char* key : {"GranularActive", "SamplerActive"})
            EXPECT_EQ(static_cast<bool>(rig.state(key)), row.on && juce::String(key) == row.active) << key;
    }
}

TEST(SynthMessages, APresetDispatchInstallsWithoutWritingOrShowing)
{
    Rig rig;
    // Three frames tell this table from the built-in one, which has 256, so the frame count below
    // proves that the file was really installed.
    const auto record = rig.userTable(tableUuid, "Preset.rz_table", 3);
    // Taken before the dispatch, to show that the state still names the old table while the
    // content handler already holds the new one. A preset dispatch changes the installed content
    // and leaves the identity in the state alone.
    const auto uuid = rig.state("Wavetable2UUID");
    const auto name = rig.state("Wavetable2Name");
    MessageRecorder posted(rig.processor.get(), {"SHOW_VIEW", "INSTRUMENT_VIEW_TAB_CLICKED"});
    rig.post(QXVMessageNames::PRESET_DISPATCH_WAVETABLE_TO_WAVETABLE_2, juce::String(tableUuid));
    EXPECT_EQ(rig.content().getRecords().wavetable2.uuid, tableUuid);
    EXPECT_EQ(rig.content().getInstalledFrames(2)->getNumFrames(), 3);
    EXPECT_EQ(rig.state("Wavetable2UUID"), uuid);
    EXPECT_EQ(rig.state("Wavetable2Name"), name);
    EXPECT_TRUE(posted.entries.empty());

    // The browser's dispatch writes the identity.
    rig.post(QXVMessageNames::BROWSER_DISPATCH_WAVETABLE_TO_WAVETABLE_1, juce::String(tableUuid));
    EXPECT_EQ(rig.state("Wavetable1UUID").toString(), juce::String(tableUuid));
    // The same recorder was still empty above, so both messages come from the browser dispatch.
    EXPECT_EQ(posted.entries.size(), 2u);
}

// Two outcomes are told apart. A failed download empties the installed sample but leaves its id in
// the state, while a removal from the library writes the default wavetable's id and name to the
// state and installs that table.
TEST(SynthMessages, FailedAndRemovedContentGivesWayToTheDefaults)
{
    Rig rig;
    // The argument is evaluated before the call, so the file and its record exist by the time the
    // message is handled.
    rig.post(QXVMessageNames::BROWSER_DISPATCH_SAMPLE_TO_SAMPLER,
             juce::String(rig.userSample(sampleUuid, "S.rz_wav").uuid));
    rig.post(QXVMessageNames::BROWSER_DISPATCH_WAVETABLE_TO_WAVETABLE_2,
             juce::String(rig.userTable(tableUuid, "T.rz_table").uuid));
    // The rest of the test shows content being kept or replaced, which means nothing unless both
    // items were installed first.
    ASSERT_EQ(rig.content().getRecords().samplerSample.uuid, sampleUuid);
    ASSERT_EQ(rig.state("Wavetable2UUID").toString(), juce::String(tableUuid));

    // Ignored: another kind, an asset that is not the item's file, values of the wrong kind.
    rig.post(QXVMessageNames::CONTENT_REMOVED_FROM_LIBRARY, juce::String(tableUuid), 2, 0);
    // The values are the item's id, its kind and the asset. Each removal in this group differs in
    // one value from the accepted one further down, which is the table's id with 1 and 0. Even "1"
    // as text is refused, so the types are checked and not converted.
    rig.post(QXVMessageNames::CONTENT_REMOVED_FROM_LIBRARY, juce::String(tableUuid), 1, 1);
    rig.post(QXVMessageNames::CONTENT_REMOVED_FROM_LIBRARY, juce::String(tableUuid), -1, 0);
    rig.post(QXVMessageNames::CONTENT_REMOVED_FROM_LIBRARY, juce::String(tableUuid), "1", 0);
    rig.post(QXVMessageNames::CONTENT_REMOVED_FROM_LIBRARY, 12345, 1, 0);
    rig.post(QXVMessageNames::BROWSER_DISPATCH_WAVETABLE_TO_WAVETABLE_1, 7);
    EXPECT_EQ(rig.state("Wavetable2UUID").toString(), juce::String(tableUuid));
    EXPECT_EQ(rig.content().getRecords().wavetable2.uuid, tableUuid);

    // Kind 0 goes with the sample here, as kind 1 goes with the wavetable in the removal below.
    rig.post(QXVMessageNames::CONTENT_DOWNLOAD_FAILED, juce::String(sampleUuid), 0, 0);
    EXPECT_TRUE(rig.content().getRecords().samplerSample.uuid.empty()) << "cleared";
    EXPECT_FALSE(
        rig.content().getOriginalSample(QXVTessalyNode_ContentHandler::SampleTarget::sampler)->isLoaded());
    EXPECT_EQ(rig.state("SamplerSampleUUID").toString(), juce::String(sampleUuid)) << "asked for again later";

    // The same id that was ignored above now takes effect, since the kind and the asset both
    // match. State and content records have to change together, or the node would name one table
    // and play another.
    rig.post(QXVMessageNames::CONTENT_REMOVED_FROM_LIBRARY, juce::String(tableUuid), 1, 0);
    EXPECT_EQ(rig.state("Wavetable2UUID").toString(), QXVDefaultContent::defaultWavetableUuid());
    EXPECT_EQ(rig.state("Wavetable2Name").toString(), QXVDefaultContent::defaultWavetableName());
    EXPECT_EQ(juce::String(rig.content().getRecords().wavetable2.uuid),
              QXVDefaultContent::defaultWavetableUuid());
}

// The message carries the id of a pack and of no item, so the decision rests on each held item's
// own record. The sampler's record is gone and its slot is reset; the granular record is still
// there and marked as downloaded, so that slot stays as it was.
TEST(SynthMessages, ARemovedPackResetsOnlyWhatIsNoLongerDownloaded)
{
    Rig rig;
    auto granular = rig.userSample(sampleUuid, "G.rz_wav");
    rig.post(QXVMessageNames::BROWSER_DISPATCH_SAMPLE_TO_GRANULAR, juce::String(sampleUuid));
    const std::string samplerUuid = "7b8c9d0e-1f2a-4b3c-8d4e-5f6a7b8c9d0e";
    rig.post(QXVMessageNames::BROWSER_DISPATCH_SAMPLE_TO_SAMPLER,
             juce::String(rig.userSample(samplerUuid, "S.rz_wav").uuid));
    // Removed after the dispatch, because a dispatch for an id without a record installs nothing
    // and there would be nothing to reset.
    ASSERT_TRUE(rig.records().removeRecord<QXVDBSample>(samplerUuid).value_or(false));

    rig.post(QXVMessageNames::PACK_REMOVED_FROM_LIBRARY, juce::String(packUuid), 0, 0);
    // The sampler's id becomes empty, unlike a removed wavetable, whose slot gets the id of the
    // default table.
    EXPECT_EQ(rig.state("SamplerSampleUUID").toString(), "");
    EXPECT_EQ(rig.state("GranularSampleUUID").toString(), juce::String(sampleUuid));
    EXPECT_EQ(rig.content().getRecords().granularSample.uuid, sampleUuid);
}

// No preset file exists in this test, so how far each dispatch got is read from the log.
TEST(SynthMessages, DatabasePresetsGoToThePresetActions)
{
    Rig rig;
    // The argument is the whole log as it was before the dispatch. Cutting the new log at that
    // length leaves just the lines added since, so a warning from an earlier step cannot satisfy a
    // later check.
    const auto logged = [&](const juce::String& since, const juce::String& needle)
    { return ScopedTestFolders::readLog().substring(since.length()).contains(needle); };

    // A user preset: its file at its path, with its pack id.
    QXVDBPreset user;
    user.uuid = presetUuid;
    user.name = user.display_name = "Mine";
    user.factory = false;
    user.pack_id = "USER";
    // The folder does not exist, so the load is certain to stop at the file, and the full path can
    // be looked for in the warning.
    user.path = rig.folders.root().getChildFile("nowhere/Mine.xml").getFullPathName().toStdString();
    ASSERT_TRUE(rig.records().upsertRecord(user).value_or(false));
    auto before = ScopedTestFolders::readLog();
    rig.post(QXVMessageNames::BROWSER_DISPATCH_GLOBAL_PRESET, juce::String(presetUuid));
    // The dispatch reaches the log by way of the message loop, so the log is read after the loop
    // has run.
    runMessageLoopFor(50);
    EXPECT_TRUE(logged(before, "Preset file not found: " + juce::String(user.path)));

    // A factory preset without its pack: nothing at all.
    QXVDBPreset factory = user;
    // A copy of the user record with its own id, so the two stay separate records; the factory
    // flag and the pack id are what change its handling.
    factory.uuid = "8c9d0e1f-2a3b-4c4d-9e5f-6a7b8c9d0e1f";
    factory.factory = true;
    factory.pack_id = packUuid;
    ASSERT_TRUE(rig.records().upsertRecord(factory).value_or(false));
    before = ScopedTestFolders::readLog();
    rig.post(QXVMessageNames::BROWSER_DISPATCH_GLOBAL_PRESET, juce::String(factory.uuid));
    runMessageLoopFor(50);
    // Kept in a variable so that a failing check prints the unexpected lines.
    const auto added = ScopedTestFolders::readLog().substring(before.length());
    EXPECT_FALSE(added.containsIgnoreCase("preset")) << added;
    EXPECT_FALSE(added.contains(juce::String(factory.uuid))) << added;

    // With its pack but without its file: one warning.
    QXVDBPresetPack pack;
    // The factory preset's record is not touched between the two dispatches. The pack record is
    // the one thing added, so the warning that now appears is due to it.
    pack.uuid = packUuid;
    pack.name = "Pack";
    ASSERT_TRUE(rig.records().upsertRecord(pack).value_or(false));
    before = ScopedTestFolders::readLog();
    rig.post(QXVMessageNames::BROWSER_DISPATCH_GLOBAL_PRESET, juce::String(factory.uuid));
    runMessageLoopFor(50);
    // The search text stops at the first slash of the path, which leaves the rest of the path
    // open.
    EXPECT_TRUE(logged(before, "Database preset file not found: " + juce::String(factory.uuid) + " path=/"));
}

TEST(SynthMessages, RepairsRunByTheAppliedVersion)
{
    // Step 1 (0.2.0), step 6 (1.2.3) and the routing (always), seen through
    // a pitch modulation, the engine output gain and the MIDI output.
    const struct
    {
        // The flags say which repair should act on a state of that version. Each step runs for
        // versions older than its own: 0.1.9 gets both, 0.2.0 is no longer older than 0.2.0 and
        // gets the gain alone, and 1.2.3 gets neither. Text that is not three plain numbers gets
        // neither as well: 1.2 would be older than 1.2.3 if it were read as 1.2.0, yet the gain
        // stays.
        const char* version;
        bool pitch, gain;
    } cases[] = {{"0.1.9", true, true},        {"0.2.0", false, true},   {"1.2.3", false, false},
                 {"2.2.0", false, false},      {"10.0.0", false, false}, {"1.2", false, false},
                 {"2.0.1-beta", false, false}, {"", false, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.version);
        // A new rig per case, because a repair changes the amounts, the gain and the connections
        // that the next case starts from.
        Rig rig;
        auto& modulations = *rig.processor->getModulationManager();
        modulations.setModAmount(228, 3, 0.5f);
        // A second amount of zero shows that the repair leaves an unused modulation at exactly
        // zero.
        modulations.setModAmount(228, 4, 0.0f);
        auto* gain = rig.processor->getParameterManager()->getParameter(1208);
        ASSERT_NE(gain, nullptr);
        gain->setPlainValue(-6.0f);
        rig.synth().nodeState.setProperty("OutputProcessedMidi", true, nullptr);
        // The handler takes the version from the preset's meta data, so it has to be in place
        // before the post.
        rig.processor->getPresetManager()->getPresetMeta().version = c.version;

        rig.post(QXVMessageNames::PERFORM_PRESET_LOAD_STATE_VALIDATIONS);
        // The repair multiplies the amount by 0.75, so 0.5 becomes 0.375.
        EXPECT_FLOAT_EQ(modulations.getModAmount(228, 3), c.pitch ? 0.375f : 0.5f);
        EXPECT_EQ(modulations.getModAmount(228, 4), 0.0f);
        // A repaired gain goes back to 0 whatever it was; otherwise the -6 set above remains.
        EXPECT_NEAR(gain->getPlainValue(), c.gain ? 0.0f : -6.0f, 1.0e-5f);
        // Expected in every case, the empty version included, since the routing does not depend on
        // the version.
        EXPECT_TRUE(rig.graph().isConnected(51, midi, 175, midi));
    }

    // A locked engine output gain keeps its value.
    Rig rig;
    auto* gain = rig.processor->getParameterManager()->getParameter(1208);
    gain->setPlainValue(-6.0f);
    // The lock is kept in the session info under the parameter's id. Version 0.1.9 would otherwise
    // reset this gain to 0, as the first row of the table shows.
    setParameterLocked(*rig.processor->getSessionInfo(), gain->paramID, true);
    rig.processor->getPresetManager()->getPresetMeta().version = "0.1.9";
    rig.post(QXVMessageNames::PERFORM_PRESET_LOAD_STATE_VALIDATIONS);
    EXPECT_FLOAT_EQ(gain->getPlainValue(), -6.0f);
}

TEST(SynthMessages, TheFilterResonanceRepairSwitchesOnlyFamiliesTwoAndThree)
{
    // Modes 37 and 38 lie on either side of the border: the first keeps its range and the second
    // is switched. Mode 58 shows that the switch also holds further up.
    for (const int mode : {37, 38, 58})
    {
        SCOPED_TRACE(mode);
        Rig rig;
        auto* resonance = rig.processor->getParameterManager()->getParameter(299);
        ASSERT_NE(resonance, nullptr);
        resonance->setPlainValue(0.4f);
        // Read back, so that the later comparison is with the value the parameter really holds and
        // not with the literal.
        const float kept = resonance->getPlainValue();
        rig.processor->getModulationManager()->setModAmount(299, 5, 1.0f);
        rig.synth().nodeState.setProperty("Filter1Mode", mode, nullptr);
        rig.processor->getPresetManager()->getPresetMeta().version = "0.1.9";
        rig.post(QXVMessageNames::PERFORM_PRESET_LOAD_STATE_VALIDATIONS);
        const bool switched = mode != 37;
        EXPECT_EQ(resonance->getActiveRangeIndex(), switched ? 1 : 0);
        // The plain value must survive the change of range, so that the resonance itself stays
        // where it was. The modulation amount is adapted instead: 1.0 becomes 0.5 for a switched
        // mode.
        EXPECT_NEAR(resonance->getPlainValue(), kept, 1.0e-6f);
        EXPECT_FLOAT_EQ(rig.processor->getModulationManager()->getModAmount(299, 5), switched ? 0.5f : 1.0f);
        EXPECT_EQ(static_cast<int>(rig.state("Filter1NormResonanceTessalyMapping")), switched ? 1 : 0);
    }
}

TEST(SynthMessages, TheMidiOutputFollowsTheProperty)
{
    Rig rig;
    auto& graph = rig.graph();
    graph.prepareToPlay(48000.0, 256);
    rig.synth().nodeState.setProperty("OutputProcessedMidi", true, nullptr);
    // The start is made the opposite of what the property asks: module 2 feeds the output and
    // module 51 does not. Each call is guarded because the construction may already have left a
    // connection either way.
    if (graph.isConnected(51, midi, 175, midi))
        graph.removeConnection(51, midi, 175, midi, false);
    if (!graph.isConnected(2, midi, 175, midi))
        graph.addConnection(2, midi, 175, midi, false);
    // Lets rebuilds caused by the setup finish before a counter is registered, or they would be
    // counted as the routing's own.
    runMessageLoopFor(50);

    {
        RebuildCounter rebuilds(graph);
        rig.processor->updateMidiOutputRouting();
        // The rebuild arrives through the message loop, so the test waits for the first one and
        // then runs on for a moment to catch a second. Adding one connection and removing another
        // must end in a single rebuild.
        dispatchUntil([&] { return rebuilds.count > 0; }, 2000);
        runMessageLoopFor(50);
        EXPECT_TRUE(graph.isConnected(51, midi, 175, midi));
        EXPECT_FALSE(graph.isConnected(2, midi, 175, midi));
        EXPECT_EQ(rebuilds.count, 1);
    }
    {
        // The connections already match the property, so the same call must leave the graph alone
        // and cause no rebuild.
        RebuildCounter rebuilds(graph);
        rig.processor->updateMidiOutputRouting();
        runMessageLoopFor(50);
        EXPECT_EQ(rebuilds.count, 0) << "already as asked";
    }

    // With the processed source taken away by hand and the property off, the update has to bring
    // module 2 back by itself. The checks follow without running the loop, so connections change
    // within the call even though the rebuild comes later.
    graph.removeConnection(51, midi, 175, midi, false);
    rig.synth().nodeState.setProperty("OutputProcessedMidi", false, nullptr);
    rig.processor->updateMidiOutputRouting();
    EXPECT_TRUE(graph.isConnected(2, midi, 175, midi));
    EXPECT_FALSE(graph.isConnected(51, midi, 175, midi));
}

TEST(SynthMessages, OlderStatesGetTheirDistortionRangeAndSidechainRepairs)
{
    Rig rig;
    auto& graph = rig.graph();
    auto& modulations = *rig.processor->getModulationManager();
    QXVParameter* frequency = nullptr;
    std::vector<int> followers;
    // The nodes are found by class, so the test does not depend on their module numbers. The first
    // distortion node supplies the frequency parameter, and the followers are collected in the
    // graph's order.
    for (auto* node : graph.getAllNodes())
    {
        if (frequency == nullptr && dynamic_cast<QXVMultiJorvinDistortionNode*>(node) != nullptr)
            frequency = node->parameterHandler->parameters[8];
        if (dynamic_cast<QXVSynthEnvelopeFollowerNode*>(node) != nullptr)
            followers.push_back(node->moduleNumber);
    }
    ASSERT_NE(frequency, nullptr);
    // Two followers are needed, one for each sidechain case below.
    ASSERT_GE(followers.size(), 2u);
    ASSERT_TRUE(frequency->setTessalyMappingSkipModel(1));
    modulations.setModAmount(frequency->getGlobalIndex(), 2, 1.0f);

    // The first follower has no sidechain; the second only its left channel.
    for (int channel : {0, 1})
        for (int n : followers)
            if (graph.isConnected(1, channel, n, channel))
                graph.removeConnection(1, channel, n, channel, false);
    // Restores the left channel alone, after both channels of each follower were disconnected.
    graph.addConnection(1, 0, followers[1], 0, false);

    // The first run uses a version that is past the range repair, which shows that the sidechain
    // repair still acts on it. The amount therefore remains 1.0 and serves as the start of the
    // second run, where version 0.2.0 brings it down to about 0.756.
    rig.processor->getPresetManager()->getPresetMeta().version = "2.0.0";
    rig.post(QXVMessageNames::PERFORM_PRESET_LOAD_STATE_VALIDATIONS);
    EXPECT_EQ(modulations.getModAmount(frequency->getGlobalIndex(), 2), 1.0f) << "2.0.0 is past that repair";
    EXPECT_TRUE(graph.isConnected(1, 0, followers[0], 0));
    EXPECT_TRUE(graph.isConnected(1, 1, followers[0], 1));
    EXPECT_FALSE(graph.isConnected(1, 1, followers[1], 1)) << "a connected left channel counts as connected";

    rig.processor->getPresetManager()->getPresetMeta().version = "0.2.0";
    rig.post(QXVMessageNames::PERFORM_PRESET_LOAD_STATE_VALIDATIONS);
    EXPECT_NEAR(modulations.getModAmount(frequency->getGlobalIndex(), 2), 0.7559055f, 1.0e-6f);
}
