// A factory sample sent from the Explore page to a sample engine that is off,
// whether or not the editor has shown its tab (and so built its panel): the
// engine comes on once, inside the output fade, sounds at once, and its panel
// shows it on.

#include "ui/browser/ExploreTestSupport.h"

#include "LinkTree.h"
#include "managers/modulation/QXVParameterManager.h"
#include "nodes/QXVTessalyNode.h"
#include "support/AudioMeasure.h"
#include "support/HostSimulator.h"
#include "ui/browser/QXVBrowserLists.h"
#include "ui/instrument/QXVInstrumentView.h"
#include "ui/sources/QXVEngineArea.h"
#include "ui/toolkit/QXVBypassOverlay.h"

#include <unistd.h>

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::FakeBackend;
using tessaly::test::HostSimulator;
using tessaly::test::MidiEventAt;
using tessaly::test::runMessageLoopFor;
using namespace tessaly::test::measure;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

// The test turns all of these off before the dispatch, and the journal counts changes of these
// alone. A source left out here would neither be silenced nor noticed.
const char* const sourceSwitches[] = {"Wavetable1Active", "Wavetable2Active", "GranularActive",
                                      "SmartSubActive", "SamplerActive"};

// Writes the synth's source switches into the journal as "<property> on|off".
struct SwitchJournal : juce::ValueTree::Listener
{
    // The tree is taken by value, but a ValueTree is a handle to shared data, so changes made
    // through other handles are still heard. JUCE keeps the listener with this particular handle,
    // which is why it stays a member.
    SwitchJournal(juce::ValueTree tree, Journal& j) : state(std::move(tree)), journal(j)
    {
        state.addListener(this);
    }
    ~SwitchJournal() override { state.removeListener(this); }
    void valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& id) override
    {
        // Changes to the node's other properties are dropped here. Setting GranularActive to true
        // is written as "GranularActive on"; setting a property to the value it already has sends
        // no callback and leaves no entry.
        if (std::any_of(std::begin(sourceSwitches), std::end(sourceSwitches),
                        [&id](const char* key) { return id == juce::Identifier(key); }))
            journal.add(id.toString() + (static_cast<bool>(tree.getProperty(id)) ? " on" : " off"));
    }
    juce::ValueTree state;
    // Only a reference, so the journal must outlive this listener.
    Journal& journal;
};
} // namespace

TEST(LoadToEngine, AFactorySampleSentToAnEngineSwitchesItOnOnceAndItSoundsAtOnce)
{
    // Each engine is tried with its panel not yet built and with it already built, since a panel
    // that exists hears the dispatch itself and could switch the engine a second time.
    const struct
    {
        const char* engine;
        int target; // the load button's target
        const char* active;
        int tab; // the engine tab that shows it
        int source;
        bool tabShownBefore; // its panel built (and hearing the dispatch) before the dispatch
    } cases[] = {{"granular", 2, "GranularActive", 1, 2, false},
                 {"sampler", 4, "SamplerActive", 2, 4, false},
                 {"granular, its tab shown before", 2, "GranularActive", 1, 2, true},
                 {"sampler, its tab shown before", 4, "SamplerActive", 2, 4, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.engine);
        tessaly::test::ScopedTestFolders folders;
        // The library is in place before the processor exists, so the indexing awaited below finds
        // it.
        ASSERT_TRUE(tessaly::linkTree(juce::File(TESSALY_FACTORY_LIBRARY_DIR),
                                      folders.productFolder().getChildFile("Factory")));
        // Offline at once (nothing listens at the address): the browser lists the local library.
        writeSettingsFile("TOOLTIP_STATE=\"0\" BACKEND_URL=\"http://127.0.0.1:" +
                          juce::String(FakeBackend::closedPort()) + "\"");
        // The reference is taken before the pointer moves into the Instance, since the test needs
        // the processor under its own type afterwards.
        auto counting = std::make_unique<CountingProcessor>();
        auto& processor = *counting;
        // Declared before the Instance, so it is destroyed after it: the processor keeps a pointer
        // to this journal.
        Journal journal;
        processor.journal = &journal;
        Instance instance(std::move(counting));
        ASSERT_TRUE(dispatchUntil(
            [&]
            {
                return processor.getBackendContentManager()->isFactoryLibraryIndexed() &&
                       processor.getThreadPoolManager()->getNumJobs() == 0;
            },
            20000));

        // Every source off, so that what sounds is the dispatched engine. The
        // project opens on Explore's sample list; the Engine page's tab is the
        // wavetables' (the engine's panel is not built) or the engine's own.
        auto state = processor.getParameterManager()->getNodeState(52);
        for (const char* key : sourceSwitches)
            state.setProperty(key, false, nullptr);
        auto session = processor.getSessionInfo()->tree;
        // These are set before the editor opens, so it comes up on them rather than switching
        // pages during the measured part.
        session.setProperty(viewKeys().SELECTED_PANEL_ID, 2, nullptr);
        session.setProperty(BROWSER_VIEW_TAB_CLICKED(), 0, nullptr);
        session.setProperty(viewKeys().INSTRUMENT_VIEW_SELECTED_TAB_ENGINE, c.tabShownBefore ? c.tab : 0,
                            nullptr);
        session.setProperty(QXVMessageNames::browserInPackView(QXVContentKind<QXVDBSample>::family), false,
                            nullptr);
        HostSimulator host(processor, rate, block);
        host.prepare();

        auto& main = *instance.openEditor().getMainView();
        main.getActionableIssueView().setVisible(false);
        auto& area = main.getInstrumentView().getEngineArea();
        // Checks the premise of the case. If the panel's existence did not match, both variants of
        // an engine would test the same path.
        ASSERT_EQ(area.isPanelBuilt(c.source), c.tabShownBefore);
        auto& list = main.getBrowserView().getSoundsView().getContentList();
        // The last condition matters for the next step: records may be listed before row 0 has a
        // component, and that row is dereferenced below.
        ASSERT_TRUE(dispatchUntil(
            [&]
            {
                return list.isVisible() && !processor.getBackendContentManager()->isAnySearchBusy() &&
                       !list.records.empty() && list.shownRecordRow(0) != nullptr;
            },
            8000))
            << "the factory samples are listed";
        auto* row = list.shownRecordRow(0);
        ASSERT_TRUE(row->getEntry().record.factory);
        // Either load button may carry the engine, so the match is by target; with no match the
        // pointer stays null and the assertion ends the test.
        auto* button = row->getLoadButton1().getTarget() == c.target   ? &row->getLoadButton1()
                       : row->getLoadButton2().getTarget() == c.target ? &row->getLoadButton2()
                                                                       : nullptr;
        ASSERT_NE(button, nullptr) << "the row loads to the " << c.engine;
        const auto uuid = row->getEntry().record.uuid;

        // Four blocks, 2048 samples, run with the sources off before the listener is attached.
        host.run(4 * block);
        SwitchJournal switches(state, journal);
        // What opening the editor wrote is dropped, so the counts below cover the click alone.
        journal.entries.clear();
        // triggerClick only posts the click; it is handled while the next wait runs the message
        // loop.
        button->triggerClick();
        ASSERT_TRUE(dispatchUntil([&] { return main.getInstrumentView().isVisible(); }, 3000))
            << "the dispatch shows the Engine page";
        // Gives a belated second switch time to reach the journal before the entries are judged.
        runMessageLoopFor(20);

        EXPECT_TRUE(static_cast<bool>(state.getProperty(c.active))) << c.active;
        const auto& entries = journal.entries;
        // The neighbours prove the order: "fade-out", "GranularActive on", "fade-in" passes. The
        // comparisons with begin and end come first, so no entry outside the list is read.
        const auto on = std::find(entries.begin(), entries.end(), juce::String(c.active) + " on");
        EXPECT_TRUE(on != entries.end() && on != entries.begin() && *(on - 1) == "fade-out" &&
                    on + 1 != entries.end() && *(on + 1) == "fade-in")
            << "switched on inside the output fade: " << journal.joined();
        // Counts changes of all five sources, so another engine coming on, or this one going off
        // and on again, fails too. The fade entries match neither ending because of the space.
        EXPECT_EQ(std::count_if(entries.begin(), entries.end(),
                                [](const juce::String& e)
                                { return e.endsWith(" on") || e.endsWith(" off"); }),
                  1)
            << "one switch: " << journal.joined();

        // The panel the tab switch built shows the engine on.
        EXPECT_EQ(area.getSelectedTab(), c.tab);
        ASSERT_TRUE(area.isPanelBuilt(c.source));
        QXVSampleSourcePanel& panel = c.source == 2
                                          ? static_cast<QXVSampleSourcePanel&>(area.getGranulatorPanel())
                                          : static_cast<QXVSampleSourcePanel&>(area.getSamplerPanel());
        EXPECT_TRUE(panel.isVisible());
        EXPECT_TRUE(panel.isPoweredOn());
        EXPECT_FALSE(panel.getBypassOverlay().isVisible());

        // A note right away sounds the sample.
        auto* synth = dynamic_cast<QXVTessalyNode*>(processor.getAudioGraphManager()->getNode(52));
        ASSERT_NE(synth, nullptr);
        // A copy of the records, which the reference on the next line points into.
        const auto records = synth->getContentHandler().getRecords();
        const auto& record = c.source == 2 ? records.granularSample : records.samplerSample;
        EXPECT_EQ(record.uuid, uuid);
        MidiEventAt note;
        // The note starts at the host's current position, so it falls at the beginning of the run.
        // The bytes are a note-on for channel 1, note 60, velocity 100; no note-off follows, so it
        // is held throughout.
        note.position = host.getPosition();
        note.data[0] = 0x90;
        note.data[1] = 60;
        note.data[2] = 100;
        note.numBytes = 3;
        // Half a second is 24000 samples.
        const auto played = host.run(static_cast<juce::int64>(0.5 * rate), {}, {note});
        std::vector<float> mono(played[0].size());
        for (size_t i = 0; i < mono.size(); ++i)
            mono[i] = 0.5f * (played[0][i] + played[1][i]);
        // -40 dB is an RMS of 0.01, so silence or a faint residue fails.
        const double level = toDecibels(rms(mono, 0, mono.size()));
        EXPECT_GT(level, -40.0) << "dB RMS over the first half second of the note";
    }
}
