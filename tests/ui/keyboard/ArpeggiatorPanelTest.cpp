// The arpeggiator panel: its places and bindings, the note-pattern and rhythm
// menus with the numbers they store, the rhythm modifier that shows, the
// controls enabled by power and steps, the rate's sync, the tooltips; in the
// rendered sound, the chosen note pattern and the rhythm restarted by a new
// choice, without the manipulator node's lock.

#include "ui/UiTestSupport.h"

#include "constants/QXVHelpTexts.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "nodes/QXVMidiManipulatorNode.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "support/AudioMeasure.h"
#include "support/MessageLoop.h"
#include "ui/MenuHook.h"
#include "ui/keyboard/QXVArpeggiatorPanel.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVDropdown.h"
#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVValueReadoutSlider.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;

namespace
{
constexpr double sampleRate = 48000.0;
// One block is about 10.7 ms at this rate; the block counts in the sound tests build on that.
constexpr int blockSize = 512;

// Builds the string from code points, so the arrows do not depend on the encoding of the source
// file.
juce::String text(std::initializer_list<juce::juce_wchar> characters)
{
    juce::String s;
    for (auto c : characters)
        s += juce::String::charToString(c);
    return s;
}

class ArpeggiatorPanelTest : public ::testing::Test
{
protected:
    ArpeggiatorPanelTest()
    {
        panel.setSize(718, 82);
        panel.setVisible(true); // repaints reach a shown component only
    }

    // A ValueTree is a handle to shared data, so setting a property on the returned object changes
    // the node's own state and reaches the panel's listeners.
    juce::ValueTree state() { return instance.processor->getAudioGraphManager()->getNodeStateTree(51); }
    // Node 51 must exist and be a manipulator node, because the result of the cast is dereferenced
    // at once.
    QXVMidiManipulatorNode& manipulator()
    {
        return *dynamic_cast<QXVMidiManipulatorNode*>(
            instance.processor->getAudioGraphManager()->getNode(51));
    }
    QXVParameter& parameter(int index)
    {
        return *instance.processor->getParameterManager()->getParameter(index);
    }
    // Opens the dropdown's menu as a click does and answers it with the id;
    // the choice lands once the combo box's notice is delivered.
    void choose(QXVDropdown& dropdown, int id)
    {
        auto& combo = dropdown.getDropdownBase();
        // Counted before the popup opens, so that a menu left in the record by an earlier choice
        // is not taken for the new one.
        const int before = static_cast<int>(menus.menus.size());
        combo.showPopup();
        // A failed assertion leaves only this helper; the calling test carries on with its next
        // line.
        ASSERT_TRUE(dispatchUntil([&] { return static_cast<int>(menus.menus.size()) > before; }, 1000));
        menus.answer(id);
        ASSERT_TRUE(dispatchUntil([&] { return combo.getSelectedId() == id; }, 1000));
        // The combo box changes its id first and tells its listeners later through the message
        // loop. This extra time delivers the notice that stores the choice.
        runMessageLoopFor(5);
    }
    // The text of the menu item with that id in the dropdown's last shown menu.
    juce::String itemText(int id)
    {
        // An unknown id yields a text that no entry has, so the comparison fails with a readable
        // message instead of reading through a null pointer.
        const auto* item = menus.find(id);
        return item != nullptr ? item->text : juce::String("<none>");
    }

    // Built from top to bottom and destroyed in reverse: the panel goes first, while the menu hook
    // and the processor it uses still exist.
    ScopedTestFolders folders;
    Instance instance;
    MenuHook menus;
    QXVArpeggiatorPanel panel{instance.processor.get()};
};

TEST_F(ArpeggiatorPanelTest, ControlsSitInTheirPlacesBoundToTheManipulator)
{
    struct Placed
    {
        juce::Component* control;
        juce::Rectangle<int> bounds; // width 0: only the top-left position is fixed
    };
    // Swing, start and curve share one place on purpose, since only one of them is visible at a
    // time. Moving one means moving all three.
    const Placed places[] = {
        {&panel.getNotePatternDropdown(), {0, 8, 104, 25}},
        {&panel.getOneShotButton(), {0, 49, 104, 25}},
        {&panel.getStepsKnob(), {107, 7, 0, 0}},
        {&panel.getShiftKnob(), {184, 7, 0, 0}},
        {&panel.getAlternateButton(), {259, 8, 102, 25}},
        {&panel.getOffsetReadout(), {259, 49, 102, 25}},
        {&panel.getRhythmDropdown(), {361, 8, 102, 25}},
        {&panel.getSwingReadout(), {361, 49, 102, 25}},
        {&panel.getStartReadout(), {361, 49, 102, 25}},
        {&panel.getCurveReadout(), {361, 49, 102, 25}},
        {&panel.getStepLengthKnob(), {467, 12, 0, 0}},
        {&panel.getRateKnob(), {546, 12, 0, 0}},
        {&panel.getSyncButton(), {559, 1, 63, 13}},
        {&panel.getSkipKnob(), {625, 12, 0, 0}},
    };
    for (const auto& p : places)
    {
        SCOPED_TRACE(p.control->getBounds().toString());
        if (p.bounds.getWidth() == 0)
        {
            EXPECT_EQ(p.control->getPosition(), p.bounds.getPosition());
            EXPECT_GT(p.control->getWidth(), 0) << "a knob keeps its style's size";
        }
        else
            EXPECT_EQ(p.control->getBounds(), p.bounds);
        // Holds for the knobs too, whose size is not fixed above: whatever their style makes them,
        // they must fit into 718 by 82.
        EXPECT_TRUE(panel.getLocalBounds().contains(p.control->getBounds()));
    }

    const std::pair<QXVKnobContainer*, int> knobs[] = {{&panel.getRateKnob(), 177},
                                                       {&panel.getStepLengthKnob(), 178},
                                                       {&panel.getStepsKnob(), 179},
                                                       {&panel.getShiftKnob(), 180},
                                                       {&panel.getSkipKnob(), 181}};
    for (const auto& [knob, index] : knobs)
    {
        // The container and the knob inside it each keep an index, and the two must agree.
        EXPECT_EQ(knob->getParameterIndex(), index);
        EXPECT_EQ(knob->getKnob().getParameterIndex(), index);
    }
    EXPECT_EQ(panel.getStepsKnob().getStyle(), 4);
    EXPECT_EQ(panel.getShiftKnob().getStyle(), 4);
    for (auto* knob : {&panel.getStepLengthKnob(), &panel.getRateKnob(), &panel.getSkipKnob()})
        EXPECT_EQ(knob->getStyle(), 5);

    // The property names are easy to swap: the note pattern is stored in ArpStepPattern and the
    // rhythm in ArpPatternMode.
    const std::pair<const QXVValueTreeControlBase*, const char*> properties[] = {
        {&panel.getNotePatternDropdown().getDropdownBase(), "ArpStepPattern"},
        {&panel.getOneShotButton(), "ArpOneshotActive"},
        {&panel.getAlternateButton(), "ArpAlternateShift"},
        {&panel.getOffsetReadout(), "ArpStepOffset"},
        {&panel.getRhythmDropdown().getDropdownBase(), "ArpPatternMode"},
        {&panel.getSwingReadout(), "ArpSwingAmount"},
        {&panel.getStartReadout(), "ArpRhythmicStart"},
        {&panel.getCurveReadout(), "ArpExponentialAmount"},
        {&panel.getSyncButton(), "ARP_RateTessalyMapping"},
    };
    for (const auto& [control, property] : properties)
    {
        EXPECT_EQ(control->firstTreeId(), 51) << property;
        EXPECT_EQ(control->getBoundProperty().toString(), property);
    }

    EXPECT_EQ(panel.getOneShotButton().getButtonText(), "One-Shot " + text({0x27f6}));
    EXPECT_EQ(panel.getAlternateButton().getButtonText(), "Alternate");
    EXPECT_EQ(panel.getSyncButton().getButtonText(), "Sync");

    const auto& help = QXVHelpTexts::arpeggiator();
    const juce::String expected[] = {help.rhythmicPattern,
                                     help.oneShotMode,
                                     help.steps,
                                     help.shift,
                                     help.alternateSteps,
                                     help.stepOffset,
                                     help.notePattern,
                                     help.stepLength,
                                     help.rate,
                                     help.rateSync,
                                     help.skip,
                                     help.swing,
                                     help.rhythmStart,
                                     help.exponentialCurve};
    // The carriers, their owners and the expected texts are parallel lists. A new tooltip needs an
    // entry at the same position in each of them, or the texts after it are compared with the
    // wrong control.
    const auto carriers = panel.getTooltipCarriers();
    const juce::Component* owners[] = {
        &panel.getRhythmDropdown(),      &panel.getOneShotButton(),   &panel.getStepsKnob(),
        &panel.getShiftKnob(),           &panel.getAlternateButton(), &panel.getOffsetReadout(),
        &panel.getNotePatternDropdown(), &panel.getStepLengthKnob(),  &panel.getRateKnob(),
        &panel.getSyncButton(),          &panel.getSkipKnob(),        &panel.getSwingReadout(),
        &panel.getStartReadout(),        &panel.getCurveReadout()};
    for (size_t i = 0; i < carriers.size(); ++i)
    {
        SCOPED_TRACE(static_cast<int>(i));
        auto* client = dynamic_cast<juce::TooltipClient*>(carriers[i]);
        ASSERT_NE(client, nullptr);
        EXPECT_EQ(client->getTooltip(), expected[i]);
        // A carrier is either the control itself or a component inside it, as long as it is the
        // one that holds the tooltip.
        EXPECT_TRUE(carriers[i] == owners[i] || owners[i]->isParentOf(carriers[i]));
        // The carrier is what the pointer finds over the control's middle.
        const auto centre = owners[i]->getBounds().getCentre();
        // Hidden readouts are skipped, because getComponentAt finds visible components only and
        // would return whichever readout shows in the shared place.
        if (owners[i]->isVisible())
        {
            auto* hit = panel.getComponentAt(centre);
            EXPECT_TRUE(hit == carriers[i] || carriers[i]->isParentOf(hit)) << centre.toString();
        }
    }
}

TEST_F(ArpeggiatorPanelTest, MenusListTheirEntriesAndStoreTheirPositions)
{
    const auto up = text({0x2191}), down = text({0x2193});
    panel.getNotePatternDropdown().getDropdownBase().showPopup();
    ASSERT_TRUE(dispatchUntil([&] { return menus.hasMenu(); }, 1000));
    // In this listing a name followed by > opens a submenu and a lone - is a separator.
    EXPECT_EQ(menus.topLevel(), "Simple >, Melodic >, Random >");
    // The ids run on through the submenus, so an entry is found by its number no matter which
    // submenu holds it.
    EXPECT_EQ(itemText(11), "Weave " + up);
    EXPECT_EQ(itemText(12), "Weave " + down);
    EXPECT_EQ(itemText(14), "Skip " + down);
    EXPECT_EQ(itemText(19), "Rnd High");
    EXPECT_EQ(menus.lastItems()[1].subMenu.size(), 11u) << "eight entries and three separators";
    // 0 is the answer of a menu that was dismissed, so nothing is chosen and the stored pattern
    // stays.
    menus.answer(0);

    panel.getRhythmDropdown().getDropdownBase().showPopup();
    ASSERT_TRUE(dispatchUntil([&] { return menus.hasMenu(); }, 1000));
    EXPECT_EQ(menus.topLevel(),
              "Classic, -, Standard >, Syncopated >, Triplet >, Sequenced >, -, Exponential >");
    EXPECT_EQ(itemText(11), "Rumba");
    EXPECT_EQ(itemText(25), "Rapid Fire");
    EXPECT_EQ(itemText(27), "Exp " + down);
    EXPECT_EQ(itemText(29), "Exp " + down + up);
    menus.answer(0);
    // The range is half open: 26 to 29 are the exponential entries and 30 is the first id past
    // them.
    EXPECT_EQ(panel.getFirstExponentialId(), 26);
    EXPECT_EQ(panel.getEndExponentialId(), 30);

    // Menu ids start at 1 because 0 means no selection, while the stored numbers start at 0. So id
    // 12 is stored as 11 and the last rhythm, 29, as 28.
    const struct
    {
        bool rhythm;
        int id;
        const char* property;
        int stored;
    } cases[] = {{false, 1, "ArpStepPattern", 0},   {false, 12, "ArpStepPattern", 11},
                 {false, 19, "ArpStepPattern", 18}, {true, 1, "ArpPatternMode", 0},
                 {true, 29, "ArpPatternMode", 28},  {true, 11, "ArpPatternMode", 10}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        auto& dropdown = c.rhythm ? panel.getRhythmDropdown() : panel.getNotePatternDropdown();
        choose(dropdown, c.id);
        EXPECT_EQ(static_cast<int>(state()[c.property]), c.stored);
    }

    state().setProperty("ArpStepPattern", 18, nullptr);
    EXPECT_EQ(panel.getNotePatternDropdown().getDropdownBase().getText(), "Rnd High");
    // The other direction: 26 is stored and entry 27 shows. The last case above left 10 here, and
    // no message loop runs in between, so the text has to follow the state at once.
    state().setProperty("ArpPatternMode", 26, nullptr);
    EXPECT_EQ(panel.getRhythmDropdown().getDropdownBase().getText(), "Exp " + down);
}

TEST_F(ArpeggiatorPanelTest, TheChosenRhythmShowsItsModifier)
{
    panel.setArpeggiatorActive(true);
    // Id 1 shows the swing, the exponential ids show the curve and the others the start. 25 and 26
    // stand on either side of that border. The closing 1 shows that the swing comes back, and it
    // sets the scene for the check after the loop.
    const struct
    {
        int id;
        QXVValueReadoutSlider* shown;
    } cases[] = {{1, &panel.getSwingReadout()},  {11, &panel.getStartReadout()},
                 {27, &panel.getCurveReadout()}, {26, &panel.getCurveReadout()},
                 {25, &panel.getStartReadout()}, {1, &panel.getSwingReadout()}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        choose(panel.getRhythmDropdown(), c.id);
        for (auto* readout : {&panel.getSwingReadout(), &panel.getStartReadout(), &panel.getCurveReadout()})
            EXPECT_EQ(readout->isVisible(), readout == c.shown);
    }

    // With no entry selected, the start.
    panel.getRhythmDropdown().getDropdownBase().setSelectedId(0, juce::dontSendNotification);
    // The silent deselection tells the panel nothing. Calling this again with the same power makes
    // it choose the modifier anew, and the swing from the last case gives way to the start.
    panel.setArpeggiatorActive(true);
    EXPECT_FALSE(panel.getSwingReadout().isVisible());
    EXPECT_TRUE(panel.getStartReadout().isVisible());
    EXPECT_FALSE(panel.getCurveReadout().isVisible());

    // A rhythm stored from outside (a preset) shows its modifier too.
    state().setProperty("ArpPatternMode", 10, nullptr);
    EXPECT_TRUE(panel.getStartReadout().isVisible());
    // Stored 0 is id 1, so the swing replaces the start without a menu or the message loop being
    // involved.
    state().setProperty("ArpPatternMode", 0, nullptr);
    EXPECT_TRUE(panel.getSwingReadout().isVisible());
    EXPECT_FALSE(panel.getStartReadout().isVisible());
    state().setProperty("ArpPatternMode", 27, nullptr);
    EXPECT_TRUE(panel.getCurveReadout().isVisible());
    EXPECT_FALSE(panel.getSwingReadout().isVisible());

    // A new panel shows the stored rhythm's modifier alone.
    QXVArpeggiatorPanel fresh(instance.processor.get());
    // This panel never had a menu choice or a power call. The stored 27, which is id 28, must have
    // been read while it was being built.
    EXPECT_FALSE(fresh.getSwingReadout().isVisible());
    EXPECT_FALSE(fresh.getStartReadout().isVisible());
    EXPECT_TRUE(fresh.getCurveReadout().isVisible());
}

TEST_F(ArpeggiatorPanelTest, PowerAndStepsEnableTheControls)
{
    auto& steps = parameter(179);
    // The host call takes a value from 0 to 1, so the plain step count is first converted through
    // the range that is active at that moment.
    const auto setSteps = [&](float plain)
    { steps.setValueNotifyingHost(QXVParameter::toNormalised(steps.getActiveRange(), plain)); };

    for (auto* child : panel.getChildren())
        EXPECT_TRUE(child->isEnabled()) << "enabled until the owner's first call";

    panel.setArpeggiatorActive(true);
    // With a single step the shift and alternate controls are off, while the steps and rate stay
    // usable. The steps knob has to, or there would be no way back to more steps.
    setSteps(1.0f);
    EXPECT_FALSE(panel.getShiftKnob().isEnabled());
    EXPECT_FALSE(panel.getAlternateButton().isEnabled());
    EXPECT_TRUE(panel.getStepsKnob().isEnabled());
    EXPECT_TRUE(panel.getRateKnob().isEnabled());

    setSteps(2.0f); // no other action
    // Checked straight after the parameter change, so the panel has to follow the parameter itself
    // rather than wait for the owner's next call.
    EXPECT_TRUE(panel.getShiftKnob().isEnabled());
    EXPECT_TRUE(panel.getAlternateButton().isEnabled());

    setSteps(1.0f);
    EXPECT_FALSE(panel.getShiftKnob().isEnabled());

    panel.setArpeggiatorActive(false);
    for (int value : {1, 4})
    {
        // Power comes before the step count: a change to 4 while the arpeggiator is off must not
        // switch the shift knob back on.
        setSteps(static_cast<float>(value));
        for (auto* child : panel.getChildren())
            EXPECT_FALSE(child->isEnabled()) << value;
    }
    panel.setArpeggiatorActive(true);
    // The 4 was set while the power was off, so the panel has to look at the current step count
    // when the power returns.
    EXPECT_TRUE(panel.getShiftKnob().isEnabled()) << "four steps";
}

TEST_F(ArpeggiatorPanelTest, SyncSwitchesTheRateBetweenItsTwoRanges)
{
    panel.setArpeggiatorActive(true);
    auto& rate = parameter(177);
    // The rate has two ranges: 1 holds the synced note lengths and 0 the milliseconds. The
    // property bound to the Sync button selects between them.
    ASSERT_EQ(rate.getActiveRangeIndex(), 1) << "synced by default";
    EXPECT_TRUE(panel.getSyncButton().getToggleState());

    // triggerClick only posts the click, so the range changes once the message loop has run.
    panel.getSyncButton().triggerClick();
    ASSERT_TRUE(dispatchUntil([&] { return rate.getActiveRangeIndex() == 0; }, 1000));
    EXPECT_FALSE(static_cast<bool>(state()["ARP_RateTessalyMapping"]));
    EXPECT_TRUE(rate.getText(rate.getValue(), 32).containsIgnoreCase("ms"))
        << rate.getText(rate.getValue(), 32);

    panel.getSyncButton().triggerClick();
    ASSERT_TRUE(dispatchUntil([&] { return rate.getActiveRangeIndex() == 1; }, 1000));
    // Synced rates read as fractions, so a slash is enough to tell them from the millisecond
    // texts.
    EXPECT_TRUE(rate.getText(rate.getValue(), 32).contains("/")) << rate.getText(rate.getValue(), 32);

    // A preset that stores the milliseconds range shows Sync off.
    state().setProperty("ARP_RateTessalyMapping", 0, nullptr);
    // Read without running the loop: the button follows the stored number directly.
    EXPECT_FALSE(panel.getSyncButton().getToggleState());
}

TEST_F(ArpeggiatorPanelTest, ReadoutsShowAndTakeSignedAndPercentTexts)
{
    // Typed values are held to the readout's range: -12 becomes -8, and 250 % becomes 2.0, shown
    // as 200%. Percent readouts store a factor, so 50 is kept as 0.5. The order of the rows
    // counts, because the nan row expects the 2.0 of the row before it to stay.
    const struct
    {
        QXVValueReadoutSlider* readout;
        const char* typed;
        double stored;
        const char* shown;
    } cases[] = {
        {&panel.getOffsetReadout(), "+3", 3.0, "+3"},     {&panel.getOffsetReadout(), "-12", -8.0, "-8"},
        {&panel.getStartReadout(), "-2", -2.0, "-2"},     {&panel.getSwingReadout(), "50", 0.5, "50%"},
        {&panel.getCurveReadout(), "250 %", 2.0, "200%"}, {&panel.getCurveReadout(), "nan", 2.0, "200%"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        auto& label = c.readout->getLabel();
        // The synchronous notification calls the label's listeners as a finished edit does, which
        // hands the typed text to the slider.
        label.setText(c.typed, juce::sendNotificationSync);
        ASSERT_TRUE(dispatchUntil(
            [&] {
                // Compared with a small tolerance, because the value passes through a text and a
                // slider range on its way to the state.
                return std::abs(static_cast<double>(state()[c.readout->getBoundProperty()]) - c.stored) <
                       1e-6;
            },
            1000));
        const auto shown = c.readout->getLookAndFeelOfSlider().makeText(
            static_cast<float>(c.readout->getSlider().getValue()));
        // Only the end is compared, since the readout's name can stand before the value, as the
        // Offset check below shows.
        EXPECT_TRUE(shown.getText().endsWith(c.shown)) << shown.getText();
    }
    const auto offset = panel.getOffsetReadout().getLookAndFeelOfSlider().makeText(
        static_cast<float>(panel.getOffsetReadout().getSlider().getValue()));
    EXPECT_TRUE(offset.getText().startsWith("Offset")) << offset.getText();
}

// Idle: with nothing changing, the panel and its children repaint nothing.
TEST_F(ArpeggiatorPanelTest, AnIdlePanelRepaintsNothing)
{
    panel.setArpeggiatorActive(true);
    // Lets the repaints caused by construction and the power call run out before counting starts.
    runMessageLoopFor(50);
    std::vector<std::pair<juce::Component*, RepaintCounter*>> counters;
    for (auto* child : panel.getChildren())
    {
        auto* c = new RepaintCounter;
        // The component takes ownership of the image, so the counters are never deleted here and
        // the list keeps plain pointers.
        child->setCachedComponentImage(c);
        counters.emplace_back(child, c);
    }
    auto* counter = new RepaintCounter;
    panel.setCachedComponentImage(counter);
    // Installing a counter repaints its component once.
    counter->repaints = 0;
    // The children's counters are cleared only after all of them are installed, so no count left
    // from the setup is mistaken for an idle repaint.
    for (auto& [child, c] : counters)
        c->repaints = 0;
    // Long enough for a running timer to fire many times; one that repaints without a change would
    // show up here.
    runMessageLoopFor(300);
    EXPECT_EQ(counter->repaints, 0);
    for (auto& [child, c] : counters)
        EXPECT_EQ(c->repaints, 0) << panel.getIndexOfChildComponent(child);
    // Removing the image deletes the counter, so it must not be read after this line.
    panel.setCachedComponentImage(nullptr);
}

TEST_F(ArpeggiatorPanelTest, APanelDeletedWithItsMenuOpenIgnoresTheLateAnswer)
{
    auto doomed = std::make_unique<QXVArpeggiatorPanel>(instance.processor.get());
    doomed->getRhythmDropdown().getDropdownBase().showPopup();
    ASSERT_TRUE(dispatchUntil([&] { return menus.hasMenu(); }, 1000));
    // 4 belongs to none of the answers used here. The late answer 11 would store 10, so a callback
    // that still got through would be seen.
    state().setProperty("ArpPatternMode", 4, nullptr);
    doomed.reset();
    // The answer comes after the panel and its combo box are gone, so the menu's callback must
    // notice this and do nothing.
    menus.answer(11);
    runMessageLoopFor(20);
    EXPECT_EQ(static_cast<int>(state()["ArpPatternMode"]), 4);
}

//==============================================================================
// The sound: the manipulator's arpeggiator on, a chord held through the
// processor, the rendered output followed as a pitch track.
class ArpeggiatorSound : public ArpeggiatorPanelTest
{
protected:
    // Equal temperament with note 69 at 440 Hz. The chord's notes 60, 64 and 67 come to about
    // 261.6, 329.6 and 392.0 Hz.
    static double frequencyOf(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

    // To be called before anything is rendered. The property switches the node on, and the panel
    // is told separately, since its owner passes the power on to it.
    void prepare()
    {
        auto& processor = *instance.processor;
        processor.setRateAndBufferSizeDetails(sampleRate, blockSize);
        processor.prepareToPlay(sampleRate, blockSize);
        state().setProperty("ArpActive", true, nullptr);
        panel.setArpeggiatorActive(true);
    }
    // Renders one block (with the events given) and appends its left channel.
    void render(const juce::MidiBuffer& events = {})
    {
        // Cleared first, because processBlock also reads the buffer as its input.
        juce::AudioBuffer<float> buffer(2, blockSize);
        buffer.clear();
        // A copy, since the processor may change the events it is given.
        juce::MidiBuffer midi(events);
        instance.processor->processBlock(buffer, midi);
        const float* left = buffer.getReadPointer(0);
        // Blocks are appended without gaps, so an index in output is a time in samples since it
        // was last cleared.
        output.insert(output.end(), left, left + blockSize);
    }
    void holdChord()
    {
        juce::MidiBuffer midi;
        // All the notes start at sample 0 of the same block, so the arpeggiator has the full chord
        // from its first step. No note-off follows; whoever needs silence must release the chord.
        for (int note : chord)
            midi.addEvent(juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(100)), 0);
        render(midi);
    }
    // The held note that sounds in each hop (-1: none clearly), by the
    // strongest fundamental of the chord's notes over a 2048-sample window.
    int noteAt(size_t end) const
    {
        // Keeps the unsigned end - window from wrapping round when there is less than a full
        // window of sound.
        if (end < window)
            return -1;
        int best = -1;
        double bestAmplitude = 0.0, second = 0.0;
        for (int note : chord)
        {
            const double a = tessaly::test::measure::toneAmplitude(output, end - window, end,
                                                                   frequencyOf(note), sampleRate);
            if (a > bestAmplitude)
            {
                // The former best becomes the runner-up, so second is right whatever order the
                // notes come in.
                second = bestAmplitude;
                bestAmplitude = a;
                best = note;
            }
            else
                second = std::max(second, a);
        }
        // The strongest note counts only if it is audible and more than three times as strong as
        // the runner-up. With 0.30 against 0.05 it is named; with 0.30 against 0.12 the limit is
        // 0.36 and the answer is -1. This keeps the moments out where one note fades into the
        // next.
        return bestAmplitude > 1.0e-3 && bestAmplitude > 3.0 * second ? best : -1;
    }
    // Where each new note starts sounding (its sample, as the track first
    // shows it) and which note it is, from the pitch track over the output.
    std::vector<std::pair<size_t, int>> notesSounded() const
    {
        std::vector<std::pair<size_t, int>> notes;
        for (size_t end = window; end <= output.size(); end += hop)
        {
            const int note = noteAt(end);
            // Hops without a clear note are passed over, and a note is added only when it differs
            // from the last one. The same note twice in a row therefore counts once, so the
            // patterns tested must not repeat a note directly.
            if (note >= 0 && (notes.empty() || notes.back().second != note))
                notes.emplace_back(end, note);
        }
        return notes;
    }

    // About 43 ms. That resolves some 23 Hz, well below the 62 Hz between the closest two notes of
    // the chord, and is still short against a step of 250 ms.
    static constexpr size_t window = 2048;
    // The track moves on by about 2.7 ms at a time, which is the finest difference in start times
    // it can show.
    static constexpr size_t hop = 128;
    // Given from low to high, three different notes, so that each position in a pattern can be
    // told by its pitch alone.
    std::vector<int> chord{60, 64, 67};
    std::vector<float> output;
};

TEST_F(ArpeggiatorSound, TheArpeggiatorPlaysTheChosenPatternsNotesInOrder)
{
    prepare();
    // The orders use only the three held notes. Up Down does not play its turning notes twice, so
    // 67 is followed by 64, and Converge goes from the lowest to the highest and then to the
    // middle.
    const struct
    {
        int id;
        std::vector<int> order;                  // the first six notes
    } cases[] = {{1, {60, 64, 67, 60, 64, 67}},  // Up
                 {2, {67, 64, 60, 67, 64, 60}},  // Down
                 {3, {60, 64, 67, 64, 60, 64}},  // Up Down
                 {5, {60, 67, 64, 60, 67, 64}}}; // Converge
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        choose(panel.getNotePatternDropdown(), c.id);
        // Drops the sound of the case before, so the first note found belongs to this chord.
        output.clear();
        holdChord();
        for (int i = 0; i < 160; ++i) // about 1.7 s: six and more steps of an eighth at 120 bpm
            render();
        auto sounded = notesSounded();
        // Stops here if there are too few notes, since the loop below reads the first six without
        // a check of its own.
        ASSERT_GE(sounded.size(), 6u);
        std::vector<int> order;
        for (size_t i = 0; i < 6; ++i)
            order.push_back(sounded[i].second);
        EXPECT_EQ(order, c.order);

        // The chord must be let go before the next case, or the arpeggiator would go on from the
        // middle of the old pattern.
        juce::MidiBuffer release;
        for (int note : chord)
            release.addEvent(juce::MidiMessage::noteOff(1, note), 0);
        render(release);
        // About 0.64 s, more than two steps, for the last note to die away.
        for (int i = 0; i < 60; ++i)
            render();
    }
    instance.processor->releaseResources();
}

TEST_F(ArpeggiatorSound, ANewRhythmStartsFromItsFirstStepAtTheNextStep)
{
    prepare();
    choose(panel.getRhythmDropdown(), 1); // Classic: every step the same length
    holdChord();
    // Into the third step: the classic rhythm's next entry is its second.
    while (notesSounded().size() < 3)
    {
        // Rendering stops with the block in which the third note is first seen, so the choice
        // below falls inside the third step. No sound is rendered while the menu is being
        // answered.
        render();
        ASSERT_LT(output.size(), static_cast<size_t>(sampleRate * 3));
    }

    // "Heads Up": steps of 1, 2/3 and 4/3 of the base length. Chosen while a
    // helper thread holds the node's lock: the choice must not wait for it.
    std::atomic<bool> held{false}, release{false};
    std::thread holder(
        [&]
        {
            // This is the lock the choice must do without. It is held on another thread because a
            // JUCE lock can be taken again by the thread that already has it.
            const juce::ScopedLock lock(manipulator().getCallbackLock());
            held = true;
            // At most 800 ms, so that a choice that waits for the lock ends late rather than never.
            for (int ms = 0; ms < 800 && !release; ++ms)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
    // The choice may start only once the lock is really held; otherwise it could be over before
    // the helper thread gets going.
    while (!held)
        std::this_thread::yield();
    const auto start = std::chrono::steady_clock::now();
    choose(panel.getRhythmDropdown(), 20);
    const double waitedMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    release = true;
    holder.join();
    EXPECT_EQ(static_cast<int>(state()["ArpPatternMode"]), 19);
    // A choice that needed the lock would last until the holder gives up after at least 800 ms.
    // The limit of 500 lies well below that and still leaves room for the message loop that the
    // menu needs.
    EXPECT_LT(waitedMs, 500.0) << "the choice took the node's lock";

    // Seven notes give the six intervals read below. The six seconds end the loop if the notes
    // fail to come.
    while (notesSounded().size() < 7 && output.size() < static_cast<size_t>(sampleRate * 6))
        render();
    const auto sounded = notesSounded();
    ASSERT_GE(sounded.size(), 7u);
    const auto interval = [&](size_t i)
    { return static_cast<double>(sounded[i + 1].first - sounded[i].first); };
    // The first note starts from silence and shows earlier than the others,
    // which rise over the tail of the one before.
    // The track shows a new note within a few hops of its start: 6 % of a
    // step tells the rhythm's entries (a third apart) clearly.
    const double base = interval(1), tolerance = 0.06 * base;
    // An eighth is 12000 samples, so the tolerance is 720, between five and six hops. The rhythm's
    // entries are 4000 samples apart, far more than that.
    EXPECT_NEAR(base, sampleRate * 0.25, tolerance) << "an eighth at 120 bpm";
    // The length of the third note, during which the rhythm was chosen. The change waits for the
    // next step instead of cutting this one short.
    EXPECT_NEAR(interval(2), base, tolerance) << "the step in progress keeps its length";
    EXPECT_NEAR(interval(3), base, tolerance) << "the new rhythm's first step";
    // 8000 samples, against 12000 if the classic rhythm were still playing. This is the first
    // interval that tells the two rhythms apart.
    EXPECT_NEAR(interval(4), base * 2.0 / 3.0, tolerance) << "its second";
    // 16000 samples. Had the new rhythm gone on from the old position instead of its first entry,
    // the three lengths would come in another order.
    EXPECT_NEAR(interval(5), base * 4.0 / 3.0, tolerance) << "its third";
    instance.processor->releaseResources();
}

// The choices and the steps' follow-up run while a render thread plays held
// notes in blocks of 1 to 4096 samples: the node's block is never skipped by
// a lock the panel holds, and nothing fails.
TEST_F(ArpeggiatorSound, ChoicesWhileARenderThreadPlaysTakeNoLockOfTheNode)
{
    auto& processor = *instance.processor;
    // Prepared for the largest block the render thread will use, so every smaller one fits.
    processor.setRateAndBufferSizeDetails(sampleRate, 4096);
    processor.prepareToPlay(sampleRate, 4096);
    state().setProperty("ArpActive", true, nullptr);
    panel.setArpeggiatorActive(true);
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::thread renderer(
        [&]
        {
            // The fixed seed gives the same row of block sizes in each run; only the timing
            // between the threads varies.
            juce::Random random(73);
            juce::AudioBuffer<float> buffer(2, 4096);
            bool first = true;
            while (!stop)
            {
                // nextInt leaves its limit out, so this gives 1 to 4096 and never an empty block.
                const int n = 1 + random.nextInt(4096);
                // The last argument keeps the memory already allocated, so changing the size does
                // not allocate on the render thread.
                buffer.setSize(2, n, false, false, true);
                buffer.clear();
                juce::MidiBuffer midi;
                // The chord is sent with the first block only and never released, so it stays held
                // through all the choices.
                if (first)
                    for (int note : chord)
                        midi.addEvent(juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(100)), 0);
                first = false;
                processor.processBlock(buffer, midi);
                ++blocks;
            }
        });
    auto& steps = parameter(179);
    for (int round = 0; round < 6; ++round)
    {
        // The rounds pick rhythms 1, 8, 15, 22, 29 and 7, which brings up the swing, start and
        // curve readouts in turn. The remainder keeps the id within 1 to 29.
        choose(panel.getRhythmDropdown(), 1 + (round * 7) % 29);
        // Picks the note patterns 1, 6, 11, 16, 2 and 7 out of 19.
        choose(panel.getNotePatternDropdown(), 1 + (round * 5) % 19);
        // The step count goes 1, 2, 3 and round again, so the shift knob is switched off and on
        // while the node is playing.
        steps.setValueNotifyingHost(QXVParameter::toNormalised(steps.getActiveRange(), 1.0f + round % 3));
        EXPECT_EQ(panel.getShiftKnob().isEnabled(), round % 3 > 0);
    }
    // Shows that the render thread really got through its blocks alongside the choices, rather
    // than standing still until the end.
    ASSERT_TRUE(dispatchUntil([&] { return blocks.load() > 20; }, 3000));
    stop = true;
    // The thread must have ended before the resources are released, because processBlock must not
    // run during or after that.
    renderer.join();
    processor.releaseResources();
}
} // namespace
