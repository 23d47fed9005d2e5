/*
 * Checks the envelope follower's editor with its scrolling trace and the LFO's waveform display
 * against real nodes in a plugin instance driven by a simulated host. A test typically sets
 * parameters or appends level values, runs audio blocks so that the node moves on, lets the
 * display pull the new state, and then compares its numbers or snapshot pixels with the node.
 * Pulling is explicit, through takeNewValues, takeSnapshot or a direct vBlankCallback, so the
 * tests do not wait for screen frames. A module has to be active and prepared before its display
 * is opened, and the displays have to go before the host and the instance they refer to. The last
 * test also records repaint requests to show which parts of the picture a frame touches.
 */
#include "ui/UiTestSupport.h"

#include "constants/QXVMessageNames.h"
#include "graph/QXVNodeHandler_Parameters.h"
#include "graph/QXVProcessorGroup.h"
#include "managers/modulation/QXVParameter.h"
#include "nodes/QXVSynthEnvelopeFollowerNode.h"
#include "nodes/QXVSynthMorphingLFONode.h"
#include "nodes/QXVTessalyNode.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "support/HostSimulator.h"
#include "support/TestProcessor.h"
#include "support/TestWavetables.h"
#include "ui/modulation/QXVSynthEnvelopeFollowerContainer.h"
#include "ui/modulation/QXVWaveformDisplay.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVDropdown.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

using namespace tessaly::test::ui;
using tessaly::test::HostSimulator;
using tessaly::test::runMessageLoopFor;

namespace
{
// Module numbers, used both to look nodes up in the graph and to find the matching member of a
// processor group.
constexpr int lfoModule = 9;
constexpr int followerModule = 11;

// Builds a three-byte MIDI message: status 0x90 is note-on for the first channel, followed by the
// note number and a velocity of 100.
tessaly::test::MidiEventAt noteOnAt(juce::int64 position, int note)
{
    tessaly::test::MidiEventAt e;
    e.position = position;
    e.data[0] = 0x90;
    e.data[1] = static_cast<juce::uint8>(note);
    e.data[2] = 100;
    e.numBytes = 3;
    return e;
}

// Owns one plugin instance, its host and at most one display of each kind. The instance is
// declared first, so it is destroyed after the members that hold pointers into it.
class ModulatorDisplaysTest : public ::testing::Test
{
protected:
    // Only the LFO is activated here. The follower is activated by openFollower() when a test
    // first needs it.
    void SetUp() override
    {
        host = std::make_unique<HostSimulator>(*instance.processor, 48000.0, 512);
        host->prepare();
        activate(lfoModule);
    }

    // Makes a module the live member of its modulation slot; the graph
    // prepares it and rebuilds its sequence on the message thread.
    static void activateIn(QXVProcessorInterface* p, int module)
    {
        // Looks through the groups for the member with this module number, skipping null groups.
        // setActiveSlot takes the member's position within its group, not the module number.
        auto* graph = p->getAudioGraphManager();
        for (int g = 0; g < 9; ++g)
            if (auto* group = graph->getProcessorGroup(g))
                for (int i = 0; i < group->members.size(); ++i)
                    if (group->members[i]->moduleNumber == module)
                        group->setActiveSlot(i);
        // The graph's work happens on the message thread, so the loop has to run before the node
        // can be expected to be prepared. ASSERT_TRUE needs a function returning void, which is
        // why this helper returns nothing.
        runMessageLoopFor(50);
        ASSERT_TRUE(graph->getNode(module)->isPreparedForPlayback()) << module;
    }
    void activate(int module) { activateIn(pi(), module); }
    // The displays are released before the host, while the instance whose interface they were
    // given is still alive.
    void TearDown() override
    {
        follower.reset();
        lfo.reset();
        host.reset();
    }

    QXVProcessorInterface* pi() { return instance.processor.get(); }
    QXVProcessorNodeBase& node(int module) { return *pi()->getAudioGraphManager()->getNode(module); }
    juce::ValueTree state(int module) { return node(module).nodeState; }
    QXVParameter& parameter(int module, int row)
    {
        return *node(module).parameterHandler->parameters[static_cast<size_t>(row)];
    }
    // The cast result is dereferenced unchecked, so lfoModule has to name a node of this type.
    QXVSynthMorphingLFONode& lfoNode() { return *dynamic_cast<QXVSynthMorphingLFONode*>(&node(lfoModule)); }

    // Opens a fresh editor in the fixture's slot. The new one is built before the old one is
    // destroyed, and a reference returned by an earlier call is invalid afterwards.
    QXVSynthEnvelopeFollowerContainer& openFollower()
    {
        // Skipped once the node is prepared, so repeated openings do not pay for the message loop
        // wait in activateIn().
        if (!node(followerModule).isPreparedForPlayback())
            activate(followerModule);
        follower = std::make_unique<QXVSynthEnvelopeFollowerContainer>(pi());
        follower->setBounds(0, 0, 998, 142);
        follower->setVisible(true);
        follower->bindToModule(followerModule);
        follower->getDisplay().takeNewValues(); // what the node held before
        return *follower;
    }
    // Like openFollower(), this replaces the display opened before it, which ends the life of any
    // reference to that one.
    QXVWaveformDisplay& openLfo(int width = 448, int height = 119)
    {
        lfo = std::make_unique<QXVWaveformDisplay>(pi());
        lfo->setBounds(0, 0, width, height);
        lfo->setVisible(true);
        lfo->setModuleNumber(lfoModule);
        return *lfo;
    }
    // Each mapping is selected before its plain value is set, so the value arrives with the wanted
    // mapping in place. The tests use snap with whole-number shapes (0 to 3) and no snap with
    // fractions such as 0.2.
    void setLfo(float hz, float shape, bool snap, float level, float randomize = 0.0f)
    {
        auto& rate = parameter(lfoModule, QXVSynthMorphingLFONode::rateRow);
        rate.setTessalyMappingSkipModel(0);
        rate.setPlainValueNotifyingHost(hz);
        auto& shapeParameter = parameter(lfoModule, QXVSynthMorphingLFONode::shapeRow);
        shapeParameter.setTessalyMappingSkipModel(snap ? 1 : 0);
        shapeParameter.setPlainValueNotifyingHost(shape);
        parameter(lfoModule, QXVSynthMorphingLFONode::randomizeRow).setPlainValueNotifyingHost(randomize);
        parameter(lfoModule, QXVSynthMorphingLFONode::levelRow).setPlainValueNotifyingHost(level);
    }

    Instance instance;
    std::unique_ptr<HostSimulator> host;
    std::unique_ptr<QXVSynthEnvelopeFollowerContainer> follower;
    std::unique_ptr<QXVWaveformDisplay> lfo;
};
} // namespace

TEST_F(ModulatorDisplaysTest, FollowerMenuSyncAndInvertWriteTheNodeState)
{
    auto& editor = openFollower();
    EXPECT_EQ(editor.getDisplay().getBounds(), juce::Rectangle<int>(427, 1, 566, 140));
    EXPECT_EQ(editor.getSourceMenu().getBounds(), juce::Rectangle<int>(170, 4, 87, 15));
    auto& knob = editor.getAttackKnob();
    EXPECT_EQ(knob.getX(), 13);
    // Centres the knob on y = 71, half of the editor's height of 142, whatever height the knob
    // itself has.
    EXPECT_EQ(knob.getY(), 71 - knob.getHeight() / 2);
    EXPECT_EQ(editor.getSyncButton().getBounds(),
              juce::Rectangle<int>(13 + knob.getWidth() / 2 - 40, 4, 80, 15));

    auto& box = editor.getSourceMenu().getDropdownBase();
    // Pairs of menu item id and stored source. Ids start at 1 because a JUCE combo box uses 0 for
    // no selection. Most pairs differ by one, but id 13 stores 11, so subtracting one would not be
    // enough.
    const std::pair<int, int> choices[] = {{13, 11}, {1, 0}, {11, 10}, {2, 1}, {7, 6}};
    for (const auto& [id, stored] : choices)
    {
        // The synchronous notification runs the menu's handler before this call returns, so the
        // property can be read on the next line.
        box.setSelectedId(id, juce::sendNotificationSync);
        EXPECT_EQ(static_cast<int>(state(followerModule).getProperty("FollowerSource")), stored) << id;
    }

    auto& sync = editor.getSyncButton();
    // The state is set silently and the handler called by hand, so it runs once and before the
    // checks.
    sync.setToggleState(true, juce::dontSendNotification);
    sync.onClick();
    EXPECT_EQ(static_cast<int>(state(followerModule).getProperty("AttackTessalyMapping")), 1);
    EXPECT_EQ(static_cast<int>(state(followerModule).getProperty("ReleaseTessalyMapping")), 1);
    // A range index, stored as an int like every other mapping property.
    EXPECT_TRUE(state(followerModule).getProperty("AttackTessalyMapping").isInt());
    EXPECT_TRUE(state(followerModule).getProperty("ReleaseTessalyMapping").isInt());
    sync.setToggleState(false, juce::dontSendNotification);
    sync.onClick();
    EXPECT_EQ(static_cast<int>(state(followerModule).getProperty("AttackTessalyMapping")), 0);

    // A loaded preset with the attack synced turns Sync on without writing anything.
    state(followerModule).setProperty("AttackTessalyMapping", 1, nullptr);
    // Copied after the mapping was changed by hand, so the later comparison isolates what the
    // editor's reaction to the message does to the node state.
    const auto before = state(followerModule).createCopy();
    pi()->getMessageManager()->postMessage(QXVMessageNames::PRESET_LOAD_FINISHED, {}, {}, {}, {});
    runMessageLoopFor(20);
    EXPECT_TRUE(sync.getToggleState());
    EXPECT_TRUE(before.isEquivalentTo(state(followerModule)));

    // triggerClick() delivers the click asynchronously, so the message loop has to run before the
    // property is read.
    editor.getInvertButton().triggerClick();
    runMessageLoopFor(20);
    EXPECT_TRUE(static_cast<bool>(state(followerModule).getProperty("InvertLevel")));
}

TEST_F(ModulatorDisplaysTest, FollowerTraceScrollsOneColumnPerValueAndKeepsItsGrid)
{
    auto& display = openFollower().getDisplay();
    const int h = display.getHeight(), w = display.getWidth();
    // One more entry than the width: 567 for the 566-pixel display.
    ASSERT_EQ(display.getTrace().size(), static_cast<size_t>(w + 1));
    for (float y : display.getTrace())
        ASSERT_EQ(y, static_cast<float>(h - 1)) << "starts flat at the bottom";
    // Grid lines every quarter of the width.
    std::vector<int> marks;
    for (size_t i = 0; i < display.getGridMarks().size(); ++i)
        if (display.getGridMarks()[i])
            marks.push_back(static_cast<int>(i));
    // A quarter of 566 is 141.5, and the marks stand at whole steps of 142.
    EXPECT_EQ(marks, (std::vector<int>{0, 142, 284, 426}));

    auto& n = node(followerModule);
    for (float c : {0.0f, 0.25f, 1.0f, 0.5f})
        n.appendLevelValue(1, c);
    auto* counter = new RepaintCounter; // the display owns it
    display.setCachedComponentImage(counter);
    display.vBlankCallback(0.0);
    // Taken as a copy, because the counter goes on counting and the next frame is compared with
    // this number.
    const int repaints = counter->repaints;
    EXPECT_GT(repaints, 0);
    const auto& trace = display.getTrace();
    // Level 0 lies on row h - 1 and level 1 on row 1, with a straight line between. At h = 140,
    // 0.25 gives 139 - 34.5 = 104.5 and 0.5 gives 139 - 69 = 70.
    const float expected[] = {h - 1.0f, h - 1.0f - 0.25f * (h - 2), 1.0f, h - 1.0f - 0.5f * (h - 2)};
    for (int k = 0; k < 4; ++k)
        EXPECT_FLOAT_EQ(trace[trace.size() - 4 + static_cast<size_t>(k)], expected[k]) << k;
    // A lower bound, since the takeNewValues() call in openFollower() may already have scrolled
    // the trace.
    EXPECT_GE(display.getScrollCount(), 4u);

    display.vBlankCallback(1.0);
    EXPECT_EQ(counter->repaints, repaints) << "a frame with no new value repaints nothing";
    // Removing the image deletes the counter, so it must not be read past this point.
    display.setCachedComponentImage(nullptr);

    // A grown display keeps its trace and continues it at the bottom row.
    const std::vector<float> old(trace.begin(), trace.end());
    // The earlier trace was copied into old because getTrace() refers to the display's own data,
    // which resizing changes.
    display.setSize(w + 10, h);
    ASSERT_EQ(display.getTrace().size(), old.size() + 10);
    for (size_t i = 0; i < old.size(); ++i)
        ASSERT_EQ(display.getTrace()[i], old[i]);
    for (size_t i = old.size(); i < old.size() + 10; ++i)
        ASSERT_EQ(display.getTrace()[i], static_cast<float>(h - 1));
    display.setSize(w - 10, h);
    // A width of w - 10 leaves w - 9 entries, so the last one kept is old[w - 10]. The cut is made
    // at the right-hand end.
    ASSERT_EQ(display.getTrace().size(), static_cast<size_t>(w - 9));
    EXPECT_EQ(display.getTrace().back(), old[static_cast<size_t>(w - 10)]) << "the newest columns go";

    // The trace is drawn: the violet line at the newest full-scale column.
    display.setSize(w, h);
    // Twenty equal values make a flat stretch at the right edge, so the pixel probed five columns
    // in is on a level line and not on a slope.
    for (int k = 0; k < 20; ++k)
        n.appendLevelValue(1, 0.5f);
    display.takeNewValues();
    const auto image = snapshotOf(display);
    EXPECT_TRUE(colourIs(pixelAt(image, w - 5, juce::roundToInt(h - 1.0f - 0.5f * (h - 2))), 0xff8d7aff, 8));
}

TEST_F(ModulatorDisplaysTest, FollowerTraceSettlesAtWhatTheNodeRenders)
{
    auto& editor = openFollower();
    state(followerModule).setProperty("FollowerSource", 0, nullptr);
    // A sine: its block peaks, and so the follower, hold still (a saw's ripple
    // from block to block would part the trace's 10 ms peak from the last block's value).
    dynamic_cast<QXVTessalyNode&>(node(52)).getVoiceHandler().installWavetableFrames(
        1, tessaly::test::sineFrames());
    // One second of audio at 48 kHz, with the note at the start, gives the follower time to settle
    // before the trace is read.
    host->run(48000, {}, {noteOnAt(0, 69)});
    editor.getDisplay().takeNewValues();
    auto* history = node(followerModule).getLevelHistory(1);
    ASSERT_NE(history, nullptr);
    // writeIndex is the slot after the newest entry. Adding the capacity before the modulo keeps
    // the result in range when writeIndex is 0, where the newest entry sits at capacity - 1.
    const int newest = (history->writeIndex - 1 + history->capacity) % history->capacity;
    const float c = history->getEntry(newest);
    // Guards the comparisons below: in silence, the trace and the node could agree at zero and the
    // test would prove nothing.
    EXPECT_GT(c, 0.01f) << "the engine plays";
    EXPECT_NEAR(editor.getDisplay().getTrace().back(), editor.getDisplay().valueToY(c), 1.0f);
    // A second, independent reference: the trace has to agree within a pixel with the node's
    // current output too, not only with the history entry it was fed from.
    const float level =
        dynamic_cast<QXVSynthEnvelopeFollowerNode&>(node(followerModule)).getGlobalOutputValue();
    EXPECT_NEAR(editor.getDisplay().getTrace().back(), editor.getDisplay().valueToY(level), 1.0f);
}

// Runs a writer thread at full speed against the display's reads. The written values only rise, so
// a repeated or reordered value shows as a step that does not increase. Gaps are accepted, since a
// fast writer may overtake the reader.
TEST_F(ModulatorDisplaysTest, FollowerDisplayTakesAConcurrentWritersValuesInOrderOnce)
{
    auto& display = openFollower().getDisplay();
    std::vector<float> seen;
    display.onValueTaken = [&seen](float v) { seen.push_back(v); };
    std::atomic<bool> done{false};
    auto& n = node(followerModule);
    std::thread producer(
        [&]
        {
            // All whole numbers up to 1000000 are exact in a float, which holds integers exactly
            // up to 16777216, so neighbouring values stay distinct.
            for (int i = 1; i <= 1000000; ++i)
                n.appendLevelValue(1, static_cast<float>(i));
            done.store(true);
        });
    while (!done.load())
        display.takeNewValues();
    // Joined before the assertions, because a failed ASSERT returns from the test and destroying a
    // thread that is still joinable terminates the program.
    producer.join();
    // Picks up what was appended after the loop's last read. Without it the final value could be
    // missing from seen.
    display.takeNewValues();
    ASSERT_FALSE(seen.empty());
    for (size_t i = 1; i < seen.size(); ++i)
        ASSERT_LT(seen[i - 1], seen[i]) << i;
    EXPECT_EQ(seen.back(), 1000000.0f);
}

TEST_F(ModulatorDisplaysTest, LfoBandLevelsAndColours)
{
    setLfo(1.0f, 0.0f, true, 1.0f);
    host->run(512 * 4);
    auto& display = openLfo();
    ASSERT_TRUE(display.takeSnapshot());
    // The plot is what remains below the 24-pixel header and above 3 pixels at the bottom: 119 -
    // 24 - 3 = 92.
    EXPECT_EQ(display.getPlotHeight(), 119 - 24 - 3);
    EXPECT_FLOAT_EQ(display.valueToY(1.0f, 1.0f), 24.0f);
    EXPECT_FLOAT_EQ(display.valueToY(0.0f, 1.0f), 24.0f + 92.0f);
    // Value and level multiply: 0.5 * 0.5 = 0.25 of the band, so the point lies 0.75 * 92 = 69
    // pixels below the top, at y = 93.
    EXPECT_FLOAT_EQ(display.valueToY(0.5f, 0.5f), 0.75f * 92.0f + 24.0f);

    // Level 1: no ghost; the curve (a sine) in violet where the cycle peaks.
    auto image = snapshotOf(display);
    const auto& samples = display.getSamples();
    // There is one sample per column, so the index of the largest sample is also the x position at
    // which to look for the peak.
    const int peak = static_cast<int>(std::max_element(samples.begin(), samples.end()) - samples.begin());
    ASSERT_GT(samples[static_cast<size_t>(peak)], 0.99f);
    EXPECT_TRUE(colourIs(pixelAt(image, peak, 24), 0xff8d7aff, 24)) << "curve at the top";
    int ghostPixels = 0;
    for (int y = 0; y < 119; ++y)
        for (int x = 0; x < 448; ++x)
            ghostPixels += coloursMatch(pixelAt(image, x, y), 0xff434c5a, 6);
    EXPECT_EQ(ghostPixels, 0);

    // Level 0: the curve flat at the bottom of the band, the ghost at full level.
    parameter(lfoModule, QXVSynthMorphingLFONode::levelRow).setPlainValueNotifyingHost(0.0f);
    // The node has to render with the new level before the display's snapshot can show it.
    host->run(512 * 2);
    display.takeSnapshot();
    image = snapshotOf(display);
    EXPECT_TRUE(colourIs(pixelAt(image, 100, 116), 0xff8d7aff, 24)) << "flat at the band's bottom";
    EXPECT_TRUE(colourIs(pixelAt(image, peak, 24), 0xff434c5a, 24)) << "ghost at the top";

    // A display no taller than the header puts every curve on y = 24.
    auto& flat = openLfo(448, 20);
    // 20 - 24 - 3 would be -7, so the height is held at 0 and valueToY() falls back to the
    // header's lower edge.
    EXPECT_EQ(flat.getPlotHeight(), 0);
    for (float v : {0.0f, 0.5f, 1.0f})
        EXPECT_FLOAT_EQ(flat.valueToY(v, 1.0f), 24.0f);
}

TEST_F(ModulatorDisplaysTest, LfoPlayheadPreviewAndFadeRamp)
{
    setLfo(1.0f, 0.0f, true, 1.0f);
    // Ten blocks are 5120 samples, which moves a 1 Hz cycle on by about 0.107.
    host->run(512 * 10);
    auto& display = openLfo();
    ASSERT_TRUE(display.takeSnapshot());
    const double phase = display.playheadPhase();
    const auto& lfoState = lfoNode().globalLfo;
    // The playhead adds the phase offset and wraps at 1: a phase of 0.9 with an offset of 0.3
    // gives 0.2.
    EXPECT_NEAR(phase, std::fmod(lfoState.phase + lfoState.phaseOffset, 1.0), 1e-9);
    auto image = snapshotOf(display);
    const int x = static_cast<int>(std::floor(phase * 448));
    EXPECT_TRUE(colourIs(pixelAt(image, x, 2), 0xffe69eff)) << "playhead line";
    const int y = juce::roundToInt(display.valueToY(display.presentValue(), 1.0f));
    EXPECT_TRUE(colourIs(pixelAt(image, x, y), 0xffe69eff)) << "playhead dot";

    // Preview: the phase line, and the ramp only while the trigger is not free.
    state(lfoModule).setProperty("TriggerMode", 0, nullptr);
    // Phase 0.25 of 448 columns puts the line at x = 112, and a fade of 0.25 makes the ramp end at
    // x = 224.
    display.setPreview(true, 0.25f, 0.25f);
    image = snapshotOf(display);
    EXPECT_TRUE(colourIs(pixelAt(image, 112, 2), 0xff0dcbe0)) << "preview line";
    // Column 130 lies inside the ramp's range from 112 to 224, so this pixel is the reference for
    // the same spot once the ramp is drawn.
    const auto free = pixelAt(image, 130, 3);
    state(lfoModule).setProperty("TriggerMode", 1, nullptr);
    image = snapshotOf(display);
    EXPECT_NE(pixelAt(image, 130, 3), free) << "fade-in ramp from the top";
    // The ramp's translucent cyan over what the display shows there without it
    // (its own see-through pixels, or the plate it copies beneath itself).
    EXPECT_TRUE(colourIs(pixelAt(image, 130, 3),
                         juce::Colour(free).overlaidWith(juce::Colour(0x290dcbe0u)).getARGB(), 3));
    // A fade-out rises from the top at the phase line to the bottom at its end.
    display.setPreview(true, 0.25f, -0.25f);
    // The probes lie about 16% (x = 130), 61% (x = 180) and 91% (x = 214) along the ramp. At y =
    // 30 the first is covered and the second is not, which pins down the direction of the slope.
    const auto out = snapshotOf(display);
    // The same picture without the preview serves as background, so the comparisons below see only
    // what the ramp adds.
    display.setPreview(false, 0.0f, 0.0f);
    const auto none = snapshotOf(display);
    EXPECT_NE(pixelAt(out, 214, 115), pixelAt(none, 214, 115)) << "the ramp reaches the bottom at its end";
    EXPECT_EQ(pixelAt(out, 214, 3), pixelAt(none, 214, 3)) << "and not the top there";
    EXPECT_NE(pixelAt(out, 130, 30), pixelAt(none, 130, 30)) << "it starts at the top at the phase line";
    EXPECT_EQ(pixelAt(out, 180, 30), pixelAt(none, 180, 30));
}

TEST_F(ModulatorDisplaysTest, TheSampledCycleIsTheShapeTheNodeRenders)
{
    const struct
    {
        float shape;
        bool snap;
        const char* name;
    } cases[] = {{0.0f, true, "sine"},   {1.0f, true, "triangle"},  {2.0f, true, "ramp"},
                 {3.0f, true, "square"}, {0.2f, false, "sine-tri"}, {0.8f, false, "ramp-square"}};
    auto& display = openLfo();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // At 1.37 Hz the 60 blocks below cover 30720 samples, or 0.64 seconds. That is about 0.88
        // of a cycle, so the shape is compared at phases spread over most of it.
        setLfo(1.37f, c.shape, c.snap, 1.0f);
        host->run(512 * 2);
        int checked = 0;
        for (int b = 0; b < 60; ++b)
        {
            host->runBlock(512);
            // A snapshot after each block keeps the display and the node at the same phase. An
            // older one would be compared with an output that has moved on.
            ASSERT_TRUE(display.takeSnapshot());
            // The node's output after its block, and the display's shape at that phase.
            const auto& global = lfoNode().globalLfo;
            const double p = display.playheadPhase();
            // The level is 1 and nothing is randomised, so the node's output can be compared with
            // the bare shape.
            ASSERT_NEAR(display.sampleAt(p), lfoNode().globalValue(), 1e-4) << b;
            ASSERT_NEAR(display.presentValue(), global.lastShapeValue, 1e-6);
            ++checked;
        }
        EXPECT_EQ(checked, 60);
        // The painted samples are that shape at every column.
        snapshotOf(display);
        const auto& samples = display.getSamples();
        ASSERT_EQ(samples.size(), 448u);
        // Steps of 7 give 64 probes, from column 0 to column 441.
        for (int i = 0; i < 448; i += 7)
            ASSERT_NEAR(samples[static_cast<size_t>(i)], display.sampleAt(i / 448.0), 1e-6) << i;
    }
}

TEST_F(ModulatorDisplaysTest, PaintingWhileRenderingChangesNothingTheNodeOutputs)
{
    // A second instance runs with the same settings but without a display, so a difference between
    // the two outputs would come from taking snapshots and painting.
    Instance reference;
    HostSimulator referenceHost(*reference.processor, 48000.0, 512);
    referenceHost.prepare();
    activateIn(reference.processor.get(), lfoModule);
    auto* referenceLfo = dynamic_cast<QXVSynthMorphingLFONode*>(
        reference.processor->getAudioGraphManager()->getNode(lfoModule));
    ASSERT_NE(referenceLfo, nullptr);
    for (auto* p : {pi(), static_cast<QXVProcessorInterface*>(reference.processor.get())})
    {
        auto* n = p->getAudioGraphManager()->getNode(lfoModule);
        auto& rate = *n->parameterHandler->parameters[QXVSynthMorphingLFONode::rateRow];
        rate.setTessalyMappingSkipModel(0);
        rate.setPlainValueNotifyingHost(2.3f);
        // Without randomising, two instances run alike (each draws its own random levels).
        n->parameterHandler->parameters[QXVSynthMorphingLFONode::randomizeRow]->setPlainValueNotifyingHost(
            0.0f);
        n->parameterHandler->parameters[QXVSynthMorphingLFONode::shapeRow]->setPlainValueNotifyingHost(0.5f);
    }
    auto& display = openLfo();
    // 1000 blocks of 256 samples are about 5.3 seconds, a little over 12 cycles at 2.3 Hz.
    for (int b = 0; b < 1000; ++b)
    {
        host->runBlock(256);
        referenceHost.runBlock(256);
        display.takeSnapshot();
        snapshotOf(display);
        // Exact equality is intended: both nodes carry out the same arithmetic, so even a tiny
        // deviation counts as interference.
        ASSERT_EQ(lfoNode().globalValue(), referenceLfo->globalValue()) << b;
        ASSERT_EQ(lfoNode().globalLfo.phase, referenceLfo->globalLfo.phase) << b;
    }
}

TEST_F(ModulatorDisplaysTest, EditorsComeAndGoWithoutListenersAndStopTheirFramesWhenHidden)
{
    auto& attack = parameter(followerModule, 0);
    // Counted before an editor exists. After a hundred openings and closings the number has to be
    // the same, so even one listener left behind per round would show.
    const int listeners = attack.getNumListeners();
    for (int i = 0; i < 100; ++i)
    {
        openFollower();
        openLfo();
        follower.reset();
        lfo.reset();
    }
    EXPECT_EQ(attack.getNumListeners(), listeners);

    auto& editor = openFollower();
    auto& display = openLfo();
    EXPECT_TRUE(editor.getDisplay().isCallingVBlankCallback());
    EXPECT_TRUE(display.isCallingVBlankCallback());
    // Only the editor is hidden, not the display inside it, so this also covers a display that has
    // to react to its parent's visibility.
    editor.setVisible(false);
    display.setVisible(false);
    EXPECT_FALSE(editor.getDisplay().isCallingVBlankCallback());
    EXPECT_FALSE(display.isCallingVBlankCallback());
    editor.setVisible(true);
    EXPECT_TRUE(editor.getDisplay().isCallingVBlankCallback());
}

namespace
{
// Records the areas a component asks to repaint.
struct RepaintAreas : juce::CachedComponentImage
{
    void paint(juce::Graphics&) override {}
    // A repaint of the entire component arrives here, one limited to an area in invalidate().
    // Returning true from either lets JUCE pass the request on as usual.
    bool invalidateAll() override
    {
        whole = true;
        return true;
    }
    bool invalidate(const juce::Rectangle<int>& area) override
    {
        areas.add(area);
        return true;
    }
    void releaseResources() override {}
    void reset()
    {
        whole = false;
        areas.clear();
    }
    bool whole = false;
    // RectangleList keeps its rectangles free of overlap, so widths can be added up without
    // counting a column twice when the strips have the full height.
    juce::RectangleList<int> areas;
};
} // namespace

TEST_F(ModulatorDisplaysTest, LfoFramesThatOnlyMoveThePlayheadRepaintItsColumnsToTheSamePixels)
{
    setLfo(1.0f, 0.0f, true, 0.6f);
    host->run(512 * 4);
    auto& display = openLfo();
    auto* recorder = new RepaintAreas; // the display owns it
    display.setCachedComponentImage(recorder);
    display.vBlankCallback(0.0);
    EXPECT_TRUE(recorder->whole) << "the first frame paints the whole display";
    // This picture is carried from frame to frame and patched only in the reported areas. A
    // playhead left behind outside them would stay visible and fail the comparison.
    auto shown = snapshotOf(display);
    const int layerRenders = display.getShapeLayerRenders();
    EXPECT_GE(layerRenders, 1);

    for (int frame = 0; frame < 6; ++frame)
    {
        recorder->reset();
        // 1024 samples at 1 Hz move the playhead by about 9.6 of the 448 columns, enough to make
        // each frame need a repaint.
        host->run(512 * 2);
        display.vBlankCallback(1.0 + frame);
        ASSERT_FALSE(recorder->whole) << frame;
        // Copied because the recorder is deleted before the areas are painted.
        const auto areas = recorder->areas;
        const auto area = areas.getBounds();
        ASSERT_FALSE(areas.isEmpty()) << "the playhead moved: " << frame;
        int covered = 0;
        for (const auto& r : areas)
            covered += r.getWidth();
        EXPECT_LE(covered, 2 * 11) << "only the old and the new playhead columns: " << frame;
        EXPECT_EQ(area.getHeight(), display.getHeight());

        // Painting just those areas over the last picture gives the whole new one
        // (the rasteriser rounds edges at a clip's border by a step or two).
        const auto premultipliedMatch = [](juce::Colour a, juce::Colour b)
        {
            // Compares premultiplied channels: in a nearly transparent pixel, a rounding step in
            // alpha could change the plain colour a lot without a visible difference.
            const auto pa = a.getPixelARGB(), pb = b.getPixelARGB();
            const int d[] = {pa.getAlpha() - pb.getAlpha(), pa.getRed() - pb.getRed(),
                             pa.getGreen() - pb.getGreen(), pa.getBlue() - pb.getBlue()};
            return std::all_of(std::begin(d), std::end(d), [](int v) { return std::abs(v) <= 3; });
        };
        display.setCachedComponentImage(nullptr); // deletes the recorder
        const auto whole = snapshotOf(display);
        {
            // The inner scope ends the Graphics object before the pixels are read back.
            juce::Graphics g(shown);
            for (const auto& r : areas)
                shown.clear(r);
            // Clips to the cleared strips. They were emptied first because translucent drawing
            // over the old content would blend with it instead of replacing it.
            g.reduceClipRegion(areas);
            display.paintEntireComponent(g, true);
        }
        int differing = 0;
        for (int y = 0; y < whole.getHeight(); ++y)
            for (int x = 0; x < whole.getWidth(); ++x)
                differing += !premultipliedMatch(whole.getPixelAt(x, y), shown.getPixelAt(x, y));
        EXPECT_EQ(differing, 0) << frame;
        recorder = new RepaintAreas;
        display.setCachedComponentImage(recorder);
    }
    EXPECT_EQ(display.getShapeLayerRenders(), layerRenders)
        << "the playhead's columns come from the one picture of the plate and the shape";

    // A new shape repaints everything; a frame with nothing new repaints nothing.
    recorder->reset();
    parameter(lfoModule, QXVSynthMorphingLFONode::levelRow).setPlainValueNotifyingHost(0.3f);
    host->run(512 * 2);
    display.vBlankCallback(10.0);
    EXPECT_TRUE(recorder->whole);
    snapshotOf(display);
    // Read after a snapshot, since the count is expected to rise when the display paints with the
    // changed shape.
    EXPECT_EQ(display.getShapeLayerRenders(), layerRenders + 1) << "a new shape, a new picture";
    recorder->reset();
    // No audio ran since the previous frame, so the playhead and the shape are unchanged and
    // neither kind of repaint may be requested.
    display.vBlankCallback(11.0);
    EXPECT_FALSE(recorder->whole);
    EXPECT_TRUE(recorder->areas.isEmpty());
    display.setCachedComponentImage(nullptr);
}
