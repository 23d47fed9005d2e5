/*
 * Checks an effect's LFO block mostly through a phaser view built as the rack builds it: layout,
 * bindings, look, bypass, rate sync and the clicks on the stereo offset. The fixture's tests share
 * one processor instance, so a setting left by one test reaches the next unless SetUp() puts it
 * back. Clicks, state changes and posted messages take effect on the message loop, which is why
 * the tests run it before they look. The last test uses an instance of its own and compares
 * listener and object counts before, during and after repeated view switches.
 */
#include "ui/UiTestSupport.h"

#include "constants/QXVGlyphs.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVModuleIds.h"
#include "constants/QXVPalette.h"
#include "graph/QXVProcessorGroup.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "managers/session/QXVMessageManager.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "support/MessageLoop.h"
#include "support/TestJobs.h"
#include "support/UiDriver.h"
#include "ui/effects/QXVCoreEffectLfoPanel.h"
#include "ui/effects/QXVPardunePhaserView.h"
#include "ui/modulation/QXVEffectMorphingLFODisplay.h"
#include "ui/rack/QXVEffectsView.h"
#include "ui/rack/QXVTessalyEffectPanel.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVControlFactories.h"
#include "ui/toolkit/QXVKnobContainer.h"

#include <cmath>

using namespace tessaly::test::ui;
using tessaly::test::runMessageLoopFor;
using tessaly::test::UiDriver;

namespace
{
constexpr int phaserA = 61;
constexpr int phaserType = 7;
// In the order of the block's knobs: depth, rate, shape, randomize, stereo offset. The binding
// test pairs names and knobs by index, so both lists must keep the same order.
const char* const lfoParameters[] = {"ModDepth", "ModRate", "ModShape", "ModRandomize", "ModPhaseOffset"};

class EffectLfoPanelTest : public ::testing::Test
{
protected:
    // Made once for all tests of this fixture. Each test builds its own view or block on top of it
    // and has to let that go before the suite ends.
    static void SetUpTestSuite() { instance = new Instance(); }
    static void TearDownTestSuite()
    {
        delete instance;
        instance = nullptr;
    }
    void SetUp() override
    {
        // Puts back the two properties that the tests below switch. Parameter values, such as the
        // rate moved by the sync test, are not restored.
        state().setProperty("ModBypass", false, nullptr);
        state().setProperty("ModRateTessalyMapping", 0, nullptr);
        // Lets whatever follows from the two writes be delivered now, before the test makes its
        // view.
        runMessageLoopFor(20);
    }

    static QXVProcessorInterface* pi() { return instance->processor.get(); }
    // A ValueTree is a counted handle to shared data, so writing through the returned copy changes
    // the same tree that later calls read.
    static juce::ValueTree state() { return pi()->getAudioGraphManager()->getNodeStateTree(phaserA); }
    // The full parameter id is the module's id, an underscore and the short name, so "ModRate" is
    // looked up as that id followed by "_ModRate".
    static QXVParameter* parameter(const char* name)
    {
        return pi()->getParameterManager()->getParameter(QXVModuleIds::moduleIdForNumber(phaserA) + "_" +
                                                         name);
    }

    // The phaser view of slot A's node as the rack builds it, and its LFO block.
    std::unique_ptr<QXVPardunePhaserView> makeView()
    {
        auto made = QXVTessalyEffectPanel::_createEffectPanelForType(pi(), phaserType);
        std::unique_ptr<QXVPardunePhaserView> view(dynamic_cast<QXVPardunePhaserView*>(made.get()));
        // Ownership passes over only when the cast succeeded. With another type of view, made
        // keeps the object and deletes it, so there is one owner in both cases.
        if (view != nullptr)
            made.release();
        EXPECT_NE(view, nullptr);
        // connectToNode() takes no argument, so the node's number has to be in place before the
        // call.
        view->nodeId = phaserA;
        view->connectToNode();
        // At this size the LFO block comes out at 177 x 356, the size on which the layout and
        // pixel positions in the tests rest.
        view->setSize(746, 431);
        runMessageLoopFor(20);
        return view;
    }

    static Instance* instance;
};
Instance* EffectLfoPanelTest::instance = nullptr;

// True when every direct child except the bypass button has the given enabled state and the bypass
// button itself is enabled. A JUCE component reports itself disabled under a disabled parent, so
// this also demands that the children are switched one by one: disabling the block as a whole
// would take the bypass button with it.
bool allButBypassEnabled(QXVCoreEffectLfoPanel& block, bool enabled)
{
    for (auto* child : block.getChildren())
        if (child != block.lfoBypassButton.get() && child->isEnabled() != enabled)
            return false;
    return block.lfoBypassButton->isEnabled();
}
} // namespace

TEST_F(EffectLfoPanelTest, ChildrenSitWhereTheirOwnSizesPlaceThemAtAnyWidth)
{
    auto view = makeView();
    auto& block = *view->lfoPanel;
    // The positions below hold for this size alone, so the test stops here if the view places the
    // block differently.
    ASSERT_EQ(block.getBounds(), juce::Rectangle<int>(10, 35, 177, 356));

    const std::vector<juce::Component*> order{block.lfoDisplay.get(),      block.depthKnob.get(),
                                              block.rateKnob.get(),        block.shapeKnob.get(),
                                              block.randomizeKnob.get(),   block.stereoOffsetKnob.get(),
                                              block.lfoBypassButton.get(), block.rateSyncButton.get(),
                                              block.shapeSnapButton.get(), block.stereoRandomizeButton.get()};
    // In that order among the children (the controls' shadows sit beside them).
    int previous = -1;
    for (size_t i = 0; i < order.size(); ++i)
    {
        // The result is -1 for a component that is not a child. As previous starts at -1 and the
        // test is strictly greater, a missing first control fails as well.
        const int at = block.getIndexOfChildComponent(order[i]);
        EXPECT_GT(at, previous) << i;
        previous = at;
        EXPECT_TRUE(order[i]->isVisible()) << i;
    }

    // Style 3 at 110 x 89 and style 5 at 88 x 66 give these places at 177 x 356.
    ASSERT_EQ(block.depthKnob->getBounds().getWidth(), 110);
    ASSERT_EQ(block.depthKnob->getBounds().getHeight(), 89);
    ASSERT_EQ(block.rateKnob->getWidth(), 88);
    ASSERT_EQ(block.rateKnob->getHeight(), 66);
    // The x values follow from the width of 177. Depth knob: 177 / 2 - 110 / 2 = 88 - 55 = 33.
    // Shape knob: 177 - 4 - 88 = 85. Sync button: the rate knob's centre 4 + 44 = 48, less half
    // its own 60, gives 18. Snap button: 85 + 44 - 30 = 99. Stereo randomize button: 88 - 12 = 76.
    const std::pair<juce::Component*, juce::Rectangle<int>> placed[] = {
        {block.lfoBypassButton.get(), {1, 0, 24, 24}},
        {block.lfoDisplay.get(), {9, 32, 159, 57}},
        {block.depthKnob.get(), {33, 88, 110, 89}},
        {block.rateKnob.get(), {4, 198, 88, 66}},
        {block.shapeKnob.get(), {85, 198, 88, 66}},
        {block.randomizeKnob.get(), {4, 279, 88, 66}},
        {block.stereoOffsetKnob.get(), {85, 279, 88, 66}},
        {block.rateSyncButton.get(), {18, 181, 60, 18}},
        {block.shapeSnapButton.get(), {99, 181, 60, 18}},
        {block.stereoRandomizeButton.get(), {76, 263, 24, 24}}};
    for (const auto& [child, bounds] : placed)
        EXPECT_EQ(child->getBounds(), bounds) << child->getBounds().toString();

    // The same rules at other widths, computed from the children's own sizes.
    for (const int w : {150, 200, 241})
    {
        // Resizing lays the children out within the call, so their bounds can be read at once.
        block.setSize(w, 356);
        const auto centreX = [](juce::Component* c) { return c->getX() + c->getWidth() / 2; };
        // Each half is rounded down on its own. At 241 with a knob 110 wide this gives 120 - 55 =
        // 65.
        EXPECT_EQ(block.depthKnob->getX(), w / 2 - block.depthKnob->getWidth() / 2) << w;
        EXPECT_EQ(block.shapeKnob->getRight(), w - 4) << w;
        EXPECT_EQ(block.stereoOffsetKnob->getRight(), w - 4) << w;
        EXPECT_EQ(block.rateKnob->getX(), 4);
        // The 30 is half the button's width of 60, so the button is centred over its knob. At
        // width 150 the snap button would start at 150 - 4 - 44 - 30 = 72.
        EXPECT_EQ(block.rateSyncButton->getX() + 30, centreX(block.rateKnob.get())) << w;
        EXPECT_EQ(block.shapeSnapButton->getX() + 30, centreX(block.shapeKnob.get())) << w;
        EXPECT_EQ(block.stereoRandomizeButton->getBounds(), juce::Rectangle<int>(w / 2 - 12, 263, 24, 24))
            << w;
    }
}

// Compares the listener counts of the five parameters at four moments: before the view exists,
// once it is connected, after a second connection, and after the view is gone.
TEST_F(EffectLfoPanelTest, BindsTheNodesLfoParametersAndPropertiesOncePerControl)
{
    std::vector<int> before;
    for (auto* name : lfoParameters)
    {
        ASSERT_NE(parameter(name), nullptr) << name;
        // Other parts of the processor may listen too, so later counts are compared with this one
        // and not with zero.
        before.push_back(parameter(name)->getNumListeners());
    }
    auto view = makeView();
    auto& block = *view->lfoPanel;
    const std::vector<QXVKnobContainer*> knobs{block.depthKnob.get(), block.rateKnob.get(),
                                               block.shapeKnob.get(), block.randomizeKnob.get(),
                                               block.stereoOffsetKnob.get()};
    for (size_t i = 0; i < knobs.size(); ++i)
        EXPECT_EQ(knobs[i]->getOwnParameterId(), parameter(lfoParameters[i])->paramID) << i;
    EXPECT_TRUE(parameter("ModRate")->convertValueOnMappingChange.load());
    EXPECT_EQ(block.lfoBypassButton->getBoundProperty(), juce::Identifier("ModBypass"));
    EXPECT_EQ(block.rateSyncButton->getBoundProperty(), juce::Identifier("ModRateTessalyMapping"));
    EXPECT_EQ(block.shapeSnapButton->getBoundProperty(), juce::Identifier("ModShapeTessalyMapping"));
    EXPECT_EQ(block.stereoRandomizeButton->getBoundProperty(), juce::Identifier("StereoRandomizeActive"));
    // The display is bound by module number, not by a parameter or a property like the controls
    // above.
    EXPECT_EQ(block.lfoDisplay->getModuleNumber(), phaserA);

    std::vector<int> bound;
    for (auto* name : lfoParameters)
        bound.push_back(parameter(name)->getNumListeners());
    // Connected again: still one binding per control.
    block.connectToNode(phaserA, QXVCoreEffectLfoPanel::findModulationIndexes(pi(), phaserA), "ModBypass",
                        "ModRateTessalyMapping", "ModShapeTessalyMapping", "StereoRandomizeActive");
    // The second comparison gives the first its worth: equal counts would also come from a block
    // that never bound anything.
    for (size_t i = 0; i < std::size(lfoParameters); ++i)
    {
        EXPECT_EQ(parameter(lfoParameters[i])->getNumListeners(), bound[i]) << lfoParameters[i];
        EXPECT_GT(bound[i], before[i]) << lfoParameters[i];
    }
    // Destroys the block as well, so the reference to it must not be used from here on. The
    // parameters live on in the shared instance, and a listener left behind would point to a
    // deleted control.
    view.reset();
    for (size_t i = 0; i < std::size(lfoParameters); ++i)
        EXPECT_EQ(parameter(lfoParameters[i])->getNumListeners(), before[i]) << lfoParameters[i];
}

TEST_F(EffectLfoPanelTest, StylesIconsAndTooltipsAreTheBlocksOwn)
{
    // Built from the processor interface alone and never connected to a node, so what is checked
    // here comes from the block's own construction.
    QXVCoreEffectLfoPanel block(pi());
    EXPECT_EQ(block.depthKnob->getStyle(), 3);
    for (auto* knob : {block.rateKnob.get(), block.shapeKnob.get(), block.randomizeKnob.get(),
                       block.stereoOffsetKnob.get()})
        EXPECT_EQ(knob->getStyle(), 5);
    EXPECT_EQ(block.lfoBypassButton->styleNumber, 3);
    EXPECT_EQ(block.rateSyncButton->styleNumber, 0);
    EXPECT_EQ(block.rateSyncButton->getButtonText(), "Sync");
    EXPECT_EQ(block.shapeSnapButton->getButtonText(), "Snap");
    EXPECT_EQ(block.stereoRandomizeButton->styleNumber, 10);
    for (auto* toggle : {block.lfoBypassButton.get(), block.rateSyncButton.get(), block.shapeSnapButton.get(),
                         block.stereoRandomizeButton.get()})
        EXPECT_TRUE(toggle->getClickingTogglesState());

    auto& bypassStyle = *block.lfoBypassButton->style;
    EXPECT_EQ(bypassStyle.colourOff.getARGB(), 0xff8d7affu);
    EXPECT_EQ(bypassStyle.colourOffOver.getARGB(), 0xffa68bfau);
    EXPECT_EQ(bypassStyle.colourOn.getARGB(), 0xff6f788au);
    // The other three colours are fixed values; this one is derived from the "on" colour, so the
    // two have to change together.
    EXPECT_EQ(bypassStyle.colourOnOver, getPaletteCompanionColour(juce::Colour(0xff6f788au)));
    // A quarter turn when the button is on and none when it is off. The bypass test below reads
    // the rotation that is then applied to the icon.
    EXPECT_FLOAT_EQ(block.lfoBypassButton->iconRotationOn, juce::MathConstants<float>::halfPi);
    EXPECT_FLOAT_EQ(block.lfoBypassButton->iconRotationOff, 0.0f);
    EXPECT_TRUE(block.lfoBypassButton->style->icon.hasData());
    EXPECT_TRUE(block.stereoRandomizeButton->style->icon.hasData());

    const juce::String deg = QXVGlyphs::degree(), pm = QXVGlyphs::plusMinus();
    const juce::String stereoOffset = juce::String("Stereo Offset\n\nSet the phase offset between the stereo "
                                                   "outputs of the LFO.\n\nA phase shift of 0") +
                                      deg + " will result in a mono signal, while a phase shift of " + pm +
                                      " 180" + deg + " will produce perfectly out-of-phase waveforms. A 90" +
                                      deg + " offset is often desired resulting in a \"quadrature\" phase.";
    const std::pair<juce::String, juce::String> tips[] = {
        {block.depthKnob->getKnob().getTooltip(), makeModulationDepthHelpText("the effect")},
        {block.rateKnob->getKnob().getTooltip(), "LFO Rate\n\nAdjust the LFO Rate."},
        {block.shapeKnob->getKnob().getTooltip(), "LFO Shape\n\nChoose from sine, triangle, downward ramp, "
                                                  "or square LFO shapes.\n\nWith Snap off, these "
                                                  "shapes can be continuously morphed."},
        {block.randomizeKnob->getKnob().getTooltip(),
         "LFO Randomize\n\nAdjust the amount of LFO randomization.\n\nNote that each waveform randomizes in "
         "a "
         "unique way."},
        {block.stereoOffsetKnob->getKnob().getTooltip(), stereoOffset},
        {block.lfoBypassButton->getTooltip(), "Modulation Bypass"},
        {block.rateSyncButton->getTooltip(), "Rate Sync\n\nEnable BPM sync for the LFO Rate."},
        {block.shapeSnapButton->getTooltip(), "Shape Snap\n\nEnable snapping between LFO shapes.\n\nWhen "
                                              "disabled, the LFO shapes are continuously "
                                              "morphed."},
        {block.stereoRandomizeButton->getTooltip(), "Stereo Randomize\n\nWhen active, separate randomization "
                                                    "will be applied to each of the LFO's stereo "
                                                    "channels, resulting in a wider effect."}};
    // The texts are compared in full, blank lines included. A mismatch does not stop the loop, so
    // one run reports every tooltip that differs.
    for (const auto& [shown, expected] : tips)
        EXPECT_EQ(shown.toStdString(), expected.toStdString());

    // The phaser names what its depth moves.
    auto view = makeView();
    // The block on its own speaks of "the effect"; inside the phaser view the knob must carry the
    // view's text instead.
    EXPECT_EQ(view->lfoPanel->depthKnob->getKnob().getTooltip(), QXVPardunePhaserView::lfoDepthTooltip());
}

TEST_F(EffectLfoPanelTest, ABypassedLfoDimsTheBlockUntilItsButtonOrALoadClearsIt)
{
    auto open = makeView();
    // The reference picture without a bypass, taken from a view that is closed before the second
    // one opens.
    const auto clear = snapshotOf(*open->lfoPanel);
    open.reset();

    // Set before the view is made, so the block has to read the bypass while it connects and
    // cannot rely on seeing it change.
    state().setProperty("ModBypass", true, nullptr);
    auto view = makeView();
    auto& block = *view->lfoPanel;
    int bypassChanges = 0;
    bool enabledWhenTold = true;
    // Installed after makeView(), so anything reported during the connection is not counted. The
    // rate knob stands for the children: its state inside the call shows whether they had been
    // switched by then.
    block.onBypassChanged = [&]
    {
        ++bypassChanges;
        enabledWhenTold = block.rateKnob->isEnabled();
    };

    EXPECT_TRUE(allButBypassEnabled(block, false));
    EXPECT_FLOAT_EQ(block.lfoBypassButton->style->icon.rotation, juce::MathConstants<float>::halfPi);
    const auto dimmed = snapshotOf(block);
    // Inside the cover, where no child draws: the cover's colour over nothing, against nothing without it.
    for (const auto& probe : {juce::Point<int>(3, 30), juce::Point<int>(1, 24), juce::Point<int>(170, 352)})
    {
        // The colour is ARGB: the top byte 0x40 is 64 of 255, about a quarter opaque. Over an
        // empty background the cover's own colour comes through unmixed.
        EXPECT_TRUE(colourIs(pixelAt(dimmed, probe.x, probe.y), 0x401c1f24)) << probe.toString();
        EXPECT_EQ(pixelAt(clear, probe.x, probe.y) >> 24, 0u) << probe.toString();
    }
    // Row 355 is the last of the 356. The probe at (1, 24) has the same x in the cover's first row
    // and is painted, so the corner is cut at the bottom but not at the top.
    EXPECT_EQ(pixelAt(dimmed, 1, 355) >> 24, 0u) << "the bottom corners are rounded";
    EXPECT_EQ(pixelAt(dimmed, 3, 20) >> 24, 0u) << "the cover starts at y 24";

    // A click clears the bypass and the cover at once.
    block.lfoBypassButton->triggerClick();
    // triggerClick() only posts the click, so nothing has changed until the message loop has run.
    runMessageLoopFor(30);
    EXPECT_FALSE(static_cast<bool>(state().getProperty("ModBypass")));
    EXPECT_TRUE(allButBypassEnabled(block, true));
    EXPECT_FLOAT_EQ(block.lfoBypassButton->style->icon.rotation, 0.0f);
    EXPECT_EQ(pixelAt(snapshotOf(block), 3, 30) >> 24, 0u);
    // At least one call is asked for; how often the owner is told is left open.
    EXPECT_GE(bypassChanges, 1);
    EXPECT_TRUE(enabledWhenTold) << "the owner hears of it after the children follow";

    // A sub-preset load that sets "ModBypass" dims it again without a click.
    bypassChanges = 0;
    state().setProperty("ModBypass", true, nullptr);
    // Posted after the property is written, so whoever handles the message finds the new value in
    // the state.
    pi()->getMessageManager()->postMessage(QXVMessageNames::SUB_PRESET_LOAD_FINISHED, {}, {}, {}, {});
    runMessageLoopFor(40);
    EXPECT_TRUE(allButBypassEnabled(block, false));
    EXPECT_TRUE(colourIs(pixelAt(snapshotOf(block), 3, 30), 0x401c1f24));
    EXPECT_GE(bypassChanges, 1);
    // False is what is wanted here: the rate knob was already disabled when the callback ran.
    EXPECT_FALSE(enabledWhenTold);
}

// Switches the rate from its free range (index 0) to the note table (index 1) and back. The rate
// may move to a nearby note, but must not jump to whatever note lies at the same knob position.
TEST_F(EffectLfoPanelTest, SyncOnAndOffKeepsTheRateWithinAStepOfTheTable)
{
    auto view = makeView();
    auto& block = *view->lfoPanel;
    auto* rate = parameter("ModRate");
    // Relies on SetUp() having put the rate mapping back to 0.
    ASSERT_EQ(rate->getActiveRangeIndex(), 0);
    ASSERT_GE(rate->getRanges().size(), 2);
    rate->setPlainValueNotifyingHost(2.0f);
    runMessageLoopFor(20);
    ASSERT_NEAR(rate->getPlainValue(), 2.0f, 1e-3f);
    // The knob's position in the free range, kept for the last check, which asks what the table
    // would show at that same position.
    const float normalisedAt2Hz = rate->getValue();

    block.rateSyncButton->triggerClick();
    runMessageLoopFor(40);
    ASSERT_TRUE(static_cast<bool>(state().getProperty("ModRateTessalyMapping")));
    EXPECT_EQ(rate->getActiveRangeIndex(), 1);
    // Read while the table is the active range, before the second click returns the parameter to
    // the free one.
    const auto synced = rate->getText(rate->getValue(), 20);

    block.rateSyncButton->triggerClick();
    runMessageLoopFor(40);
    EXPECT_EQ(rate->getActiveRangeIndex(), 0);
    const float back = rate->getPlainValue();
    std::printf("2 Hz -> %s -> %.3f Hz\n", synced.toRawUTF8(), back);
    // A step of the note table is at most half as long again (dotted) as its neighbour.
    EXPECT_LT(std::abs(std::log(back / 2.0f)), std::log(1.5f)) << back;
    // Keeping the knob's position instead would have chosen another note length.
    const auto& table = rate->getRanges()[1];
    const auto kept = table.valueToText(QXVParameter::toPlain(table, normalisedAt2Hz), false);
    std::printf("the position kept would show %s\n", kept.toRawUTF8());
    // Shows that the two ways of switching can be told apart at 2 Hz. If both led to the same
    // note, the checks above would prove nothing about which one was used.
    EXPECT_NE(kept, synced);
}

TEST_F(EffectLfoPanelTest, ADoubleClickOrAltClickOnTheStereoOffsetReturnsItToZero)
{
    auto view = makeView();
    auto& slider = view->lfoPanel->stereoOffsetKnob->getKnob();
    // The slider's settings can be checked without a screen, so they come before the skip.
    EXPECT_TRUE(slider.isDoubleClickReturnEnabled());
    EXPECT_DOUBLE_EQ(slider.getDoubleClickReturnValue(), 0.0);
    if (actualScreen() == "none")
        GTEST_SKIP() << "the clicks need a display";

    // Declared after the view, so it is destroyed before it; the window shows the view but does
    // not own it.
    juce::Component window;
    window.setSize(760, 440);
    window.addAndMakeVisible(*view);
    view->setTopLeftPosition(0, 0);
    UiDriver driver(window);
    ASSERT_TRUE(driver.isReady());
    const auto centre = UiDriver::centreOf(slider);

    // Moves the knob to 80 % of its range; a range of -180 to 180 would give -180 + 360 * 0.8 =
    // 108. The synchronous notification tells the listeners before the call returns.
    slider.setValue(slider.getMinimum() + (slider.getMaximum() - slider.getMinimum()) * 0.8,
                    juce::sendNotificationSync);
    // Without a value away from zero, finding zero after the click would prove nothing.
    ASSERT_NE(slider.getValue(), 0.0);
    driver.doubleClick(slider, centre);
    UiDriver::settle(30);
    EXPECT_DOUBLE_EQ(slider.getValue(), 0.0) << "double-click";

    // Moved away again, because the double-click has just left the knob at zero.
    slider.setValue(slider.getMinimum() + (slider.getMaximum() - slider.getMinimum()) * 0.8,
                    juce::sendNotificationSync);
    driver.click(slider, centre, juce::ModifierKeys::leftButtonModifier,
                 juce::ModifierKeys(juce::ModifierKeys::altModifier));
    UiDriver::settle(30);
    EXPECT_DOUBLE_EQ(slider.getValue(), 0.0) << "alt-click";
    // Takes the view out while both are still alive, so the window ends without a child that
    // belongs to someone else.
    window.removeChildComponent(view.get());
}

// An owner whose rules follow the LFO bypass hears of every change.
TEST_F(EffectLfoPanelTest, AnOwnerHearsOfTheBypassAfterTheBlockAppliedIt)
{
    struct Owner : juce::Component
    {
        explicit Owner(QXVProcessorInterface* p) : block(p)
        {
            addAndMakeVisible(block);
            block.setBounds(0, 0, 177, 356);
            // Records the shape knob's state at the moment of each call. A later look at the knob
            // could not tell whether the owner was told before or after the children were
            // switched.
            block.onBypassChanged = [this] { followed.push_back(block.shapeKnob->isEnabled()); };
        }
        QXVCoreEffectLfoPanel block;
        std::vector<bool> followed;
    } owner(pi());
    // No effect view is involved here, so the block is connected by hand with the phaser's own
    // property names.
    owner.block.connectToNode(phaserA, QXVCoreEffectLfoPanel::findModulationIndexes(pi(), phaserA),
                              "ModBypass", "ModRateTessalyMapping", "ModShapeTessalyMapping",
                              "StereoRandomizeActive");
    // Drops anything reported during construction or connection, so the entries that follow belong
    // to the clicks.
    owner.followed.clear();
    owner.block.lfoBypassButton->triggerClick();
    runMessageLoopFor(30);
    // Needed before back(), which is undefined on an empty vector.
    ASSERT_FALSE(owner.followed.empty());
    EXPECT_FALSE(owner.followed.back()) << "bypassed: the owner sees the children already disabled";
    owner.block.lfoBypassButton->triggerClick();
    runMessageLoopFor(30);
    // If the second click reported nothing, the last entry would still be the false from the first
    // one, and this would fail.
    EXPECT_TRUE(owner.followed.back());
}

// Slot A switched between the chorus and the phaser ten times while every
// animated part of the shown view runs its frames: what the views bound and
// made is gone with them.
TEST(EffectLfoSlotSwitch, SwitchingSlotATenTimesLeavesNoListenerOrDisplayBehind)
{
    // An instance of its own, so neither the slot switching nor the listener counts mix with the
    // fixture's shared one.
    Instance instance;
    auto* pi = instance.processor.get();
    // Waits for the background jobs to finish, so that none of them alters the counts while they
    // are being compared.
    ASSERT_TRUE(tessaly::test::waitUntilNoJobs(*pi->getThreadPoolManager(), 20000));
    auto& slotA = *pi->getAudioGraphManager()->getProcessorGroup(9);
    // Positions within the group, found by node type. They stay at -1 if the type is not there,
    // which the assertions after the loop catch before an index is used.
    int chorusIndex = -1, phaserIndex = -1;
    for (int i = 0; i < slotA.members.size(); ++i)
    {
        if (slotA.members[i]->nodeType == 4)
            chorusIndex = i;
        if (slotA.members[i]->nodeType == phaserType)
            phaserIndex = i;
    }
    ASSERT_GE(chorusIndex, 0);
    ASSERT_GE(phaserIndex, 0);
    auto lfoParameter = [&](const char* name) {
        return pi->getParameterManager()->getParameter(QXVModuleIds::moduleIdForNumber(phaserA) + "_" + name);
    };
    auto listenerCounts = [&]
    {
        std::vector<int> counts;
        for (auto* name : lfoParameters)
            counts.push_back(lfoParameter(name)->getNumListeners());
        return counts;
    };
    // Makes the member active, clears the group's bypass and posts the message that shows the
    // group. The view is exchanged while the message loop runs, so a pointer to the earlier view
    // must not be used after this.
    auto show = [&](int index)
    {
        slotA.setActiveSlot(index);
        slotA.setBypassed(false);
        pi->getMessageManager()->postMessage(QXVMessageNames::SHOW_PROCESSOR_GROUP, 9, {}, {}, {});
        runMessageLoopFor(30);
    };

    // All starting counts are taken before the effects view exists. The object counts may include
    // objects from elsewhere, so only differences from here matter.
    const auto before = listenerCounts();
    const int displaysBefore = QXVEffectMorphingLFODisplay::getNumInstances();
    const int buttonsBefore = QXVButton::getNumInstances();
    const int knobsBefore = QXVKnobContainer::getNumInstances();
    {
        // Lives in a scope of its own, so it and the view it shows are destroyed before the final
        // counts.
        QXVEffectsView effects(pi);
        effects.setBounds(0, 0, 994, 452);
        show(phaserIndex);
        auto& panel = effects.getEffectPanel();
        ASSERT_NE(dynamic_cast<QXVPardunePhaserView*>(panel.getEffectView()), nullptr);
        // The counts with one phaser view shown, to which the state after ten switches is
        // compared.
        const auto shown = listenerCounts();
        EXPECT_EQ(QXVEffectMorphingLFODisplay::getNumInstances(), displaysBefore + 1);

        // Runs on through all rounds without starting again: 10 rounds of 5 frames at 1/60 s end
        // at about 100.83.
        double t = 100.0;
        for (int round = 0; round < 10; ++round)
        {
            // Even rounds show the chorus and odd ones the phaser. Round 9, the last, therefore
            // ends on the phaser, the effect the reference counts were taken with.
            show(round % 2 == 0 ? chorusIndex : phaserIndex);
            auto* view = panel.getEffectView();
            ASSERT_NE(view, nullptr);
            for (int frame = 0; frame < 5; ++frame)
            {
                t += 1.0 / 60.0;
                std::vector<QXVComponent*> animated;
                // A std::function because the lambda calls itself by name, which a plain auto
                // lambda cannot do. The tree is walked to its end before any frame runs, so a
                // frame that adds children does not disturb the walk.
                std::function<void(juce::Component&)> collect = [&](juce::Component& c)
                {
                    // Only components that currently ask for frames are taken, and they are
                    // gathered anew for every frame because a frame can change who asks.
                    if (auto* q = dynamic_cast<QXVComponent*>(&c);
                        q != nullptr && q->isCallingVBlankCallback())
                        animated.push_back(q);
                    for (auto* child : c.getChildren())
                        collect(*child);
                };
                collect(*view);
                for (auto* q : animated)
                    q->handleFrame(t);
            }
        }
        ASSERT_NE(dynamic_cast<QXVPardunePhaserView*>(panel.getEffectView()), nullptr)
            << "the tenth shows the phaser";
        EXPECT_EQ(listenerCounts(), shown) << "one set of bindings, whatever was shown before";
        EXPECT_EQ(QXVEffectMorphingLFODisplay::getNumInstances(), displaysBefore + 1);
    }
    // Gives clean-up that was put off to the message loop the chance to run before the final
    // counts.
    runMessageLoopFor(20);
    // Back to the counts from before the effects view: a higher number would mean a control that
    // went away without removing its listener.
    EXPECT_EQ(listenerCounts(), before);
    EXPECT_EQ(QXVEffectMorphingLFODisplay::getNumInstances(), displaysBefore);
    EXPECT_EQ(QXVButton::getNumInstances(), buttonsBefore);
    EXPECT_EQ(QXVKnobContainer::getNumInstances(), knobsBefore);
}
