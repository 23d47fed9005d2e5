/*
 * Tests the effects view as a whole: rack menu, chain panel and the effect panel, which shows
 * either the selector or the view of the slot's effect. Tests put the groups into a state, build
 * the view, post bus messages and run the message loop before looking at the result. The session
 * tree is the state shared between views: it holds the visible slot and node, so it outlives a
 * closed view and travels with the project. Audio tests also run the processor through a simulated
 * host, and drawing is judged by single pixels of snapshots.
 */
#include "ui/UiTestSupport.h"

#include "constants/QXVMessageNames.h"
#include "constants/QXVSettingsKeys.h"
#include "graph/QXVProcessorGroup.h"
#include "graph/QXVProcessorNodeBase.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "managers/session/QXVSessionInfo.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "support/AudioMeasure.h"
#include "support/HostSimulator.h"
#include "support/TestJobs.h"
#include "ui/effects/QXVEffectPanelBase.h"
#include "ui/effects/QXVEffectPanelPresetBar.h"
#include "ui/rack/QXVDraggableEffectChainPanel.h"
#include "ui/rack/QXVTessalyEffectPanel.h"
#include "ui/rack/QXVTessalyEffectSelector.h"

using namespace tessaly::test::ui;
using tessaly::test::HostSimulator;
using tessaly::test::MidiEventAt;
using tessaly::test::runMessageLoopFor;

namespace
{
constexpr int emptyType = 2;
constexpr int reverbType = 3;
constexpr int chorusType = 4;

class EffectsViewTest : public ::testing::Test
{
protected:
    // No view is built here, because several tests must fill or bypass slots, or register a
    // listener, before the view opens.
    void SetUp() override
    {
        instance = std::make_unique<Instance>(std::make_unique<CountingProcessor>());
        ASSERT_TRUE(tessaly::test::waitUntilNoJobs(*pi()->getThreadPoolManager(), 20000));
    }
    void TearDown() override
    {
        // The view holds a pointer to the processor, so it is destroyed first.
        view.reset();
        instance.reset();
    }

    QXVProcessorInterface* pi() { return instance->processor.get(); }
    QXVProcessorGroup& group(int id) { return *pi()->getAudioGraphManager()->getProcessorGroup(id); }
    // A ValueTree returned by value still refers to the same shared data, so setting a property on
    // the result changes the session itself.
    juce::ValueTree session() { return pi()->getSessionInfo()->tree; }
    // Gives the position in members, as setActiveSlot and _selectNode expect it, or -1 without
    // reporting a failure.
    int indexOfType(QXVProcessorGroup& g, int type)
    {
        for (int i = 0; i < g.members.size(); ++i)
            if (g.members[i]->nodeType == type)
                return i;
        return -1;
    }

    void makeView()
    {
        // The new view is constructed before the assignment destroys an old one. A test that
        // reopens the editor therefore calls view.reset() first, so that the two do not exist side
        // by side.
        view = std::make_unique<QXVEffectsView>(pi());
        view->setBounds(0, 0, 994, 452);
    }
    QXVTessalyEffectPanel& panel() { return view->getEffectPanel(); }
    void post(const char* name, int group)
    {
        // Showing a slot can lead to further messages, so the loop runs before the caller looks at
        // the panel.
        pi()->getMessageManager()->postMessage(name, group, {}, {}, {});
        runMessageLoopFor(30);
    }

    std::unique_ptr<Instance> instance;
    std::unique_ptr<QXVEffectsView> view;
};

TEST_F(EffectsViewTest, ANewProjectOpensOnSlotAWithItsSelectorInThePanel)
{
    // Registered before the view exists, so that the messages sent on opening are recorded too.
    RecordingBusListener bus(
        pi(), {QXVMessageNames::SHOW_PROCESSOR_GROUP, QXVMessageNames::SHOW_PROCESSOR_GROUP_SELECTOR});
    makeView();
    // The left column holds the menu, 36 high, and the chain from y 38 to 38 + 414 = 452. The
    // panel takes the rest: 228 + 766 = 994.
    EXPECT_EQ(view->getRackMenu().getBounds(), juce::Rectangle<int>(0, 0, 226, 36));
    EXPECT_EQ(view->getChainPanel().getBounds(), juce::Rectangle<int>(0, 38, 228, 414));
    EXPECT_EQ(panel().getBounds(), juce::Rectangle<int>(228, 0, 766, 452));
    runMessageLoopFor(40);

    // Opening shows the slot first. As slot A is empty, that in turn asks for its selector, hence
    // two messages in this order.
    ASSERT_EQ(bus.messages.size(), 2u);
    EXPECT_EQ(bus.messages[0].name, QXVMessageNames::SHOW_PROCESSOR_GROUP);
    EXPECT_EQ(static_cast<int>(bus.messages[0].value1), 9);
    EXPECT_EQ(bus.messages[1].name, QXVMessageNames::SHOW_PROCESSOR_GROUP_SELECTOR);
    EXPECT_EQ(static_cast<int>(bus.messages[1].value1), 9);

    auto* selector = panel().getSelector();
    ASSERT_NE(selector, nullptr);
    EXPECT_TRUE(selector->isVisible());
    EXPECT_EQ(selector->getParentComponent(), &panel());
    EXPECT_EQ(selector->groupID, 9);
    EXPECT_EQ(selector->getBounds(), panel().getLocalBounds());
    EXPECT_EQ(panel().shownGroup, &group(9));
    EXPECT_EQ(static_cast<int>(session()[sessionKeys().TESSALY_VISIBLE_SLOT]), 9);
    EXPECT_EQ(static_cast<int>(session()[sessionKeys().TESSALY_VISIBLE_EFFECT_NODE]),
              group(9).getSelectedNodeModuleNumber());

    // The panel behind the selector is dark.
    const auto image = snapshotOf(panel());
    // x 5 lies left of the first tile column, which starts at 13, so the probe meets background
    // and not a tile.
    EXPECT_TRUE(colourIs(pixelAt(image, 5, 200), 0xff1c1f24));
}

TEST_F(EffectsViewTest, TheSelectorMessageTogglesAndAnEmptySlotReopensIt)
{
    makeView();
    runMessageLoopFor(40);
    // Registered after the opening messages have been delivered, so the counts below start from
    // zero.
    RecordingBusListener bus(pi(), {QXVMessageNames::SHOW_PROCESSOR_GROUP_SELECTOR});

    // Slot B is empty: showing it posts exactly one selector message and opens the selector for it.
    post(QXVMessageNames::SHOW_PROCESSOR_GROUP, 10);
    runMessageLoopFor(30);
    ASSERT_EQ(bus.messages.size(), 1u);
    EXPECT_EQ(static_cast<int>(bus.messages[0].value1), 10);
    ASSERT_NE(panel().getSelector(), nullptr);
    EXPECT_EQ(panel().getSelector()->groupID, 10);
    EXPECT_EQ(static_cast<int>(session()[sessionKeys().TESSALY_VISIBLE_SLOT]), 10);

    // A second selector message for the visible slot goes back to the slot, which, empty, opens it again.
    auto* selector = panel().getSelector();
    post(QXVMessageNames::SHOW_PROCESSOR_GROUP_SELECTOR, 10);
    runMessageLoopFor(30);
    EXPECT_EQ(panel().getSelector(), selector) << "the selector is made once";
    EXPECT_TRUE(selector->isVisible());
    // One message came from showing slot B. The second is the one just posted, which leads back to
    // the slot, and the empty slot then asks for its selector again, which makes three.
    EXPECT_EQ(bus.messages.size(), 3u);

    // A group that does not exist changes nothing.
    post(QXVMessageNames::SHOW_PROCESSOR_GROUP, 42);
    EXPECT_TRUE(selector->isVisible());
    EXPECT_EQ(panel().shownGroup, &group(10));
}

TEST_F(EffectsViewTest, AReopenedEditorOrProjectShowsTheSlotShownLast)
{
    makeView();
    runMessageLoopFor(40);
    post(QXVMessageNames::SHOW_PROCESSOR_GROUP, 13);
    // Closing the view leaves the processor and its session in place, and slot 13 is remembered
    // there.
    view.reset();

    RecordingBusListener bus(pi(), {QXVMessageNames::SHOW_PROCESSOR_GROUP});
    makeView();
    runMessageLoopFor(40);
    ASSERT_FALSE(bus.messages.empty());
    EXPECT_EQ(static_cast<int>(bus.messages[0].value1), 13);
    EXPECT_EQ(panel().shownGroup, &group(13));

    // The project's state carries it.
    juce::MemoryBlock state;
    instance->processor->getStateInformation(state);
    view.reset();
    auto other = std::make_unique<CountingProcessor>();
    // The second processor gets no view, so the slot can come only from the restored state.
    other->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    runMessageLoopFor(40);
    EXPECT_EQ(static_cast<int>(other->getSessionInfo()->tree[sessionKeys().TESSALY_VISIBLE_SLOT]), 13);
}

TEST_F(EffectsViewTest, APanelLessThan21PixelsHighGivesItsChildrenNoNegativeSize)
{
    makeView();
    runMessageLoopFor(40);
    // An effect view is inset by 20 in width and 21 in height: 766 x 452 leaves 746 x 431. The
    // same subtraction here would come to -5 x -9. The selector has no inset and fills even this
    // small panel.
    panel().setSize(15, 12);
    ASSERT_NE(panel().getSelector(), nullptr);
    EXPECT_EQ(panel().getSelector()->getBounds(), juce::Rectangle<int>(0, 0, 15, 12));
    panel().setSize(766, 452);
    EXPECT_FALSE(panel().outline.isEmpty());
}

// What a note leaves behind at the output: the level 0.3 to 0.8 s after its release.
double tailAfterANote(HostSimulator& host)
{
    // Must equal the rate the host was built with, since it turns seconds into sample positions.
    // Each call moves the host on by one second.
    constexpr double rate = 48000.0;
    const auto note = [](juce::int64 position, juce::uint8 velocity)
    {
        MidiEventAt event;
        event.position = position;
        // A note-on for note 60 on the first channel. With velocity 0 the same message counts as a
        // release under the MIDI standard, so one helper makes both events.
        event.data[0] = 0x90;
        event.data[1] = 60;
        event.data[2] = velocity;
        event.numBytes = 3;
        return event;
    };
    // Event positions count from the host's current position, while the indices into the capture
    // below start at 0.
    const auto start = host.getPosition();
    const auto capture = host.run(static_cast<juce::int64>(1.0 * rate), {},
                                  {note(start, 100), note(start + static_cast<juce::int64>(0.2 * rate), 0)});
    // The release comes at 0.2 s, so samples 24000 to 48000 cover 0.3 to 0.8 s after it. The
    // levels of both channels are added.
    const auto begin = static_cast<size_t>(0.5 * rate);
    const auto end = static_cast<size_t>(1.0 * rate);
    return tessaly::test::measure::rms(capture[0], begin, end) +
           tessaly::test::measure::rms(capture[1], begin, end);
}

TEST_F(EffectsViewTest, ChoosingTheReverbForAnEmptySlotGivesTheOutputItsTail)
{
    HostSimulator host(*instance->processor, 48000.0, 512);
    host.prepare();
    makeView();
    runMessageLoopFor(40);
    host.run(4800);
    // Measured while the slot is still empty and bypassed, as the reference for the same note with
    // the reverb.
    const double dry = tailAfterANote(host);
    host.run(48000); // the note fully gone

    auto* selector = panel().getSelector();
    ASSERT_NE(selector, nullptr);
    ASSERT_EQ(selector->groupID, 9);
    ASSERT_TRUE(group(9).isBypassed());
    selector->_selectNode(indexOfType(group(9), reverbType));
    // The chain un-bypasses the slot, the panel builds the view; the output fades back in.
    runMessageLoopFor(300);
    host.run(9600);
    EXPECT_FALSE(group(9).isBypassed());
    EXPECT_EQ(group(9).getSelectedNodeType(), reverbType);
    const double wet = tailAfterANote(host);
    std::printf("tail level 0.3 to 0.8 s after the release: %.3g without, %.3g with the reverb\n", dry, wet);
    // The constant matters when the dry tail is silent: four times zero would let the faintest
    // residue pass.
    EXPECT_GT(wet, 4.0 * dry + 1.0e-4) << "dry " << dry << ", with the reverb " << wet;
}

TEST_F(EffectsViewTest, AFilledSlotShowsItsViewOnceWithBarAndMetersAndANewEffectGetsANewView)
{
    auto& a = group(9);
    // Filled and un-bypassed before the view opens, so the panel starts with the effect's view and
    // has no reason to make a selector.
    a.setActiveSlot(indexOfType(a, chorusType));
    a.setBypassed(false);
    makeView();
    runMessageLoopFor(40);
    // Hides the fixture's member of the same name until the end of the test; here it is the effect
    // view inside the panel.
    auto* view = panel().getEffectView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(panel().getSelector(), nullptr) << "the selector is made on first use only";
    // The height is left out at this point and checked after the explicit layout below.
    EXPECT_EQ(view->getBounds().withHeight(0), juce::Rectangle<int>(10, 10, 746, 0));
    EXPECT_EQ(view->nodeId, a.getSelectedNodeModuleNumber());
    EXPECT_EQ(view->getInputMeter().nodeId, view->nodeId);
    EXPECT_FALSE(view->getInputMeter().isOutput);
    EXPECT_EQ(view->getInputMeter().leftKey, "INPUT_AMP_LEFT");
    EXPECT_EQ(view->getOutputMeter().rightKey, "OUTPUT_AMP_RIGHT");
    EXPECT_TRUE(view->getOutputMeter().isOutput);
    auto* bar = dynamic_cast<QXVEffectPanelPresetBar*>(view->getSubPresetBar());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getParentComponent(), view);
    EXPECT_EQ(bar->getNameButton().getTooltip(), "Tessaly Preset");
    panel().setSize(766, 452);
    panel().resized();
    // 10 pixels are kept free at the left, right and top and 11 at the bottom: 766 - 20 = 746 and
    // 452 - 21 = 431.
    EXPECT_EQ(view->getBounds(), juce::Rectangle<int>(10, 10, 746, 431));
    const auto image = snapshotOf(panel());
    EXPECT_TRUE(colourIs(pixelAt(image, 5, 200), 0xff353d47));

    // The same slot and node again: the same view and bar.
    post(QXVMessageNames::SHOW_PROCESSOR_GROUP, 9);
    EXPECT_EQ(panel().getEffectView(), view);
    EXPECT_EQ(view->getSubPresetBar(), bar);

    // Another effect in the slot: a new view for it.
    a.setActiveSlot(indexOfType(a, reverbType));
    post(QXVMessageNames::SHOW_PROCESSOR_GROUP, 9);
    ASSERT_NE(panel().getEffectView(), nullptr);
    EXPECT_EQ(panel().getEffectView()->nodeId, a.getSelectedNodeModuleNumber());
    EXPECT_EQ(static_cast<int>(session()[sessionKeys().TESSALY_VISIBLE_EFFECT_NODE]),
              a.getSelectedNodeModuleNumber());

    // The selector message shows the selector; again, the view comes back.
    post(QXVMessageNames::SHOW_PROCESSOR_GROUP_SELECTOR, 9);
    ASSERT_NE(panel().getSelector(), nullptr);
    EXPECT_TRUE(panel().getSelector()->isVisible());
    EXPECT_FALSE(panel().getEffectView()->isShowing());
    post(QXVMessageNames::SHOW_PROCESSOR_GROUP_SELECTOR, 9);
    EXPECT_FALSE(panel().getSelector()->isVisible());
    ASSERT_NE(panel().getEffectView(), nullptr);
    EXPECT_TRUE(panel().getEffectView()->isVisible());
    EXPECT_EQ(panel().getEffectView()->getParentComponent(), &panel());
}

TEST_F(EffectsViewTest, ABypassedSlotOrRackVeilsTheViewBelowTheTopStrip)
{
    // The graph has to be prepared for its rebuilds to reach listeners, and the panel learns of a
    // bypass through a rebuild.
    instance->processor->prepareToPlay(48000.0, 256);
    auto& a = group(9);
    a.setActiveSlot(indexOfType(a, chorusType));
    a.setBypassed(false);
    makeView();
    runMessageLoopFor(60);
    ASSERT_NE(panel().getEffectView(), nullptr);
    const auto clear = snapshotOf(panel());
    EXPECT_FALSE(panel().showsBypassed);

    a.setBypassed(true);
    // The flag alone is not enough: the rebuild announces it, and the loop then lets the panel
    // react.
    a.rebuildConnections();
    runMessageLoopFor(60);
    EXPECT_TRUE(panel().showsBypassed);
    EXPECT_TRUE(panel().getEffectView()->bypassed);
    const auto veiled = snapshotOf(panel());
    // Below y 37 the view is darkened by the half-transparent veil; above, untouched.
    const auto darker = [](juce::uint32 before, juce::uint32 after)
    { return juce::Colour(after).getBrightness() < juce::Colour(before).getBrightness() - 0.02f; };
    // (A probe on the dry/wet track: the backplate itself is too dark to tell.)
    EXPECT_TRUE(darker(pixelAt(clear, 310, 426), pixelAt(veiled, 310, 426)))
        << std::hex << pixelAt(clear, 310, 426) << " " << pixelAt(veiled, 310, 426);
    EXPECT_EQ(pixelAt(clear, 383, 20), pixelAt(veiled, 383, 20));

    // A rebuild that changes nothing repaints nothing.
    auto* counter = new RepaintCounter; // the panel owns it
    panel().setCachedComponentImage(counter);
    // Zeroed after the counter is installed, so repaints caused by installing it are not counted.
    counter->repaints = 0;
    panel().graphRebuilt();
    EXPECT_EQ(counter->repaints, 0);
    // The panel deletes the counter here, so the pointer must not be used after this line.
    panel().setCachedComponentImage(nullptr);

    // A new view of a bypassed slot comes disabled and veiled at once.
    a.setActiveSlot(indexOfType(a, reverbType));
    post(QXVMessageNames::SHOW_PROCESSOR_GROUP, 9);
    ASSERT_NE(panel().getEffectView(), nullptr);
    EXPECT_TRUE(panel().getEffectView()->bypassed);
    EXPECT_TRUE(panel().showsBypassed);

    // The whole rack bypassed veils as well.
    a.setBypassed(false);
    auto& rack = *pi()->getAudioGraphManager()->getProcessorGroupBank(0);
    rack.globallyBypassed = true;
    rack.rebuildConnections();
    runMessageLoopFor(60);
    EXPECT_TRUE(panel().showsBypassed);
    rack.globallyBypassed = false;
    rack.rebuildConnections();
    runMessageLoopFor(60);
    EXPECT_FALSE(panel().showsBypassed);
    EXPECT_FALSE(panel().getEffectView()->bypassed);
}
// The session names slot B as shown (a project restored with the editor open)
// while the panel shows slot A: showing B builds B's view all the same.
TEST_F(EffectsViewTest, ASlotTheSessionAlreadyNamesIsStillShownWhenThePanelShowsAnother)
{
    auto& a = group(9);
    a.setActiveSlot(indexOfType(a, chorusType));
    a.setBypassed(false);
    auto& b = group(10);
    b.setActiveSlot(indexOfType(b, reverbType));
    b.setBypassed(false);
    makeView();
    runMessageLoopFor(40);
    ASSERT_NE(panel().getEffectView(), nullptr);
    // Confirms the starting point: the panel really shows slot A before the session is made to
    // name slot B.
    ASSERT_EQ(panel().getEffectView()->nodeId, a.getSelectedNodeModuleNumber());

    session().setProperty(sessionKeys().TESSALY_VISIBLE_SLOT, 10, nullptr);
    session().setProperty(sessionKeys().TESSALY_VISIBLE_EFFECT_NODE, b.getSelectedNodeModuleNumber(),
                          nullptr);
    // If the panel compared the request with the session alone, slot and node would already match
    // and A's view would stay. It has to go by the group it is showing itself.
    post(QXVMessageNames::SHOW_PROCESSOR_GROUP, 10);
    ASSERT_NE(panel().getEffectView(), nullptr);
    EXPECT_EQ(panel().getEffectView()->nodeId, b.getSelectedNodeModuleNumber());
    EXPECT_EQ(panel().shownGroup, &b);
}
} // namespace
