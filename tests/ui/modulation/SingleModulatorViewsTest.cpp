/*
 * Builds single modulator views on a running processor instance and checks them against the node
 * behind them: control placement, menus and sliders in step with the stored state, the drag
 * preview, and how often the backplate image is made. The LFO tests begin with makeLfoView(),
 * which also sets lfoModule; only then do state(lfoModule) and rowParameter() reach the node that
 * the view edits. Changes go in through a control, the state tree, a parameter or the message bus.
 * Where a reaction may arrive later, the message loop is run before the result is read.
 */
#include "ui/UiTestSupport.h"

#include "constants/QXVMessageNames.h"
#include "graph/QXVNodeHandler_Parameters.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "support/MessageLoop.h"
#include "ui/modulation/QXVADSRContainer.h"
#include "ui/modulation/QXVClickableWavetableContainer.h"
#include "ui/modulation/QXVSingleModulatorViews.h"
#include "ui/modulation/QXVSynthEnvelopeFollowerContainer.h"
#include "ui/modulation/QXVWaveformDisplay.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVDropdown.h"
#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVValueReadoutSlider.h"

#include <cmath>

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;

namespace
{
using R = juce::Rectangle<int>;

// Each test keeps its view in a local variable, so the view is destroyed before the fixture's
// processor, which it was given as a plain pointer.
class SingleModulatorViewsTest : public ::testing::Test
{
protected:
    QXVProcessorInterface* pi() { return instance.processor.get(); }
    QXVAudioGraphManagerInterface& graph() { return *pi()->getAudioGraphManager(); }
    // The module of the first node of a type in a modulation slot.
    int moduleOfType(int type)
    {
        // Searches modules 8 to 49 in order and stops at the first match, so with several nodes of
        // one type the lowest module is the one tested.
        for (int module = 8; module < 50; ++module)
            if (graph().getNodeType(module) == type)
                return module;
        // No module in the range has the type. The tests use the result as a module number at
        // once, so a type asked for here has to be in the graph.
        return -1;
    }
    // A juce::ValueTree is a handle to shared data: setting a property on the returned copy
    // changes the node's own state, and with it what the view sees.
    juce::ValueTree state(int module) { return graph().getNode(module)->nodeState; }
    // The row is an index into the handler's list and is not range checked. The reference belongs
    // to the node, so it must not be kept beyond the instance.
    QXVParameter& rowParameter(int module, size_t row)
    {
        return *graph().getNode(module)->parameterHandler->parameters[row];
    }
    // Call this before using lfoModule. The size matters too: the bounds expected by the layout
    // test hold for 994 x 142.
    std::unique_ptr<QXVSingleMorphLFOView> makeLfoView()
    {
        lfoModule = moduleOfType(17);
        auto view = std::make_unique<QXVSingleMorphLFOView>(pi(), lfoModule);
        view->setBounds(0, 0, 994, 142);
        return view;
    }
    void post(const char* name)
    {
        // The witness listens before the message goes out, so it cannot miss it. Its arrival is
        // the sign that the bus has delivered, and the wait ends there instead of after a fixed
        // time.
        RecordingBusListener witness(pi(), {name});
        pi()->getMessageManager()->postMessage(name, {}, {}, {}, {});
        // A failed ASSERT leaves only this helper; the calling test carries on and reports its own
        // checks as well.
        ASSERT_TRUE(dispatchUntil([&] { return !witness.messages.empty(); }, 2000));
    }
    // Makes a single left click whose current and mouse-down positions are the same point,
    // relative to c. It is passed straight to the component's mouse methods, so no window or real
    // pointer is needed.
    static juce::MouseEvent pressOn(juce::Component& c, juce::Point<float> at, bool dragged = false)
    {
        const auto now = juce::Time::getCurrentTime();
        return {juce::Desktop::getInstance().getMainMouseSource(),
                at,
                juce::ModifierKeys::leftButtonModifier,
                0.0f,
                0.0f,
                0.0f,
                0.0f,
                0.0f,
                &c,
                &c,
                now,
                at,
                now,
                1,
                dragged};
    }

    // The order counts: the folders are set up before the instance is constructed and, as members
    // are destroyed in reverse, remain until it is gone.
    ScopedTestFolders folders;
    Instance instance;
    int lfoModule = -1;
};
} // namespace

TEST_F(SingleModulatorViewsTest, TheLfoViewPlacesItsControlsAsItsLayoutSays)
{
    auto view = makeLfoView();
    struct Row
    {
        const char* what;
        juce::Component* control;
        R bounds; // a knob's size is its own: width and height -1
    };
    const int h = 142;
    // Expects the knob centred on the view's height: a knob 80 high gets y = 71 - 40 = 31. Width
    // and height are read from the knob itself, so for knobs the rows really test only position,
    // visibility and parent.
    auto knobAt = [&](QXVKnobContainer& knob, int x)
    { return R(x, h / 2 - knob.getHeight() / 2, knob.getWidth(), knob.getHeight()); };
    const Row rows[] = {
        {"rate mode", view->rateModeMenu.get(), R(26, 4, 90, 15)},
        {"snap", view->snapButton.get(), R(423, 4, 89, 15)},
        {"trigger", view->triggerMenu.get(), R(229, 9, 87, 17)},
        {"rate", view->rateKnob.get(), knobAt(*view->rateKnob, 16)},
        {"randomize", view->randomizeKnob.get(), knobAt(*view->randomizeKnob, 152)},
        {"level", view->levelKnob.get(), knobAt(*view->levelKnob, 282)},
        {"shape", view->shapeKnob.get(), knobAt(*view->shapeKnob, 413)},
        {"display", view->waveformDisplay.get(), R(544, 1, 448, 119)},
        {"phase", view->phaseSlider.get(), R(551, 126, 185, 12)},
        {"fade", view->fadeSlider.get(), R(757, 126, 236, 12)},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.control->getBounds(), row.bounds);
        EXPECT_TRUE(row.control->isVisible());
        EXPECT_EQ(row.control->getParentComponent(), view.get());
    }
    // The rows would also accept a knob without any size, since they compare its size with itself;
    // this check rules that out for the rate knob.
    EXPECT_GT(view->rateKnob->getWidth(), 0) << "knobs keep a size of their own";
    EXPECT_EQ(view->getComponentID(), "LFO");
    EXPECT_EQ(view->getModuleNumber(), lfoModule);

    // The help texts, by their titles.
    const std::pair<juce::String, juce::String> tips[] = {
        {view->rateModeMenu->getDropdownBase().getTooltip(), "Rate Mode"},
        {view->triggerMenu->getDropdownBase().getTooltip(), "Trigger Mode"},
        {view->rateKnob->getKnob().getTooltip(), "LFO Rate"},
        {view->shapeKnob->getKnob().getTooltip(), "LFO Shape"},
        {view->snapButton->getTooltip(), "Shape Snap"},
        {view->randomizeKnob->getKnob().getTooltip(), "LFO Randomize"},
        {view->levelKnob->getKnob().getTooltip(), "Level"},
        {view->phaseSlider->getSlider().getTooltip(), "Phase"},
        {view->fadeSlider->getSlider().getTooltip(), "Fade"}};
    // Only the title at the start is fixed, so the rest of a help text can be reworded without
    // touching this test.
    for (const auto& [tip, title] : tips)
        EXPECT_TRUE(tip.startsWith(title)) << tip;
}

// Item ids count from 1 and stored positions from 0, so item 5 of the rate menu stores 4. The same
// table is run in both directions.
TEST_F(SingleModulatorViewsTest, TheLfoMenusStoreTheChosenItemsPosition)
{
    auto view = makeLfoView();
    auto tree = state(lfoModule);
    struct Case
    {
        QXVDropdown* menu;
        const char* property;
        int itemId;
        int stored;
    };
    const Case cases[] = {{view->rateModeMenu.get(), "RateTessalyMapping", 1, 0},
                          {view->rateModeMenu.get(), "RateTessalyMapping", 2, 1},
                          {view->rateModeMenu.get(), "RateTessalyMapping", 3, 2},
                          {view->rateModeMenu.get(), "RateTessalyMapping", 4, 3},
                          {view->rateModeMenu.get(), "RateTessalyMapping", 5, 4},
                          {view->triggerMenu.get(), "TriggerMode", 1, 0},
                          {view->triggerMenu.get(), "TriggerMode", 2, 1},
                          {view->triggerMenu.get(), "TriggerMode", 3, 2}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.property) + " item " + juce::String(c.itemId));
        c.menu->getDropdownBase().setSelectedId(c.itemId, juce::sendNotificationSync);
        runMessageLoopFor(5);
        EXPECT_EQ(static_cast<int>(tree.getProperty(c.property)), c.stored);
    }
    // And the other way: a stored position selects its item.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.property) + " position " + juce::String(c.stored));
        // The first loop left the properties at 4 and 2, so each row here is a real change. That
        // matters because a ValueTree does not notify its listeners when a property is set to the
        // value it already has.
        tree.setProperty(c.property, c.stored, nullptr);
        runMessageLoopFor(5);
        EXPECT_EQ(c.menu->getDropdownBase().getSelectedId(), c.itemId);
    }
    // The rate knob follows the mapping: Hz, then a tempo-synced kind.
    tree.setProperty("RateTessalyMapping", 0, nullptr);
    runMessageLoopFor(5);
    // The text is taken from the parameter that the knob is bound to, so this tests that the
    // mapping changes the parameter's own reading and not just a label.
    auto* rate = pi()->getParameterManager()->getParameter(view->rateKnob->getParameterIndex());
    ASSERT_NE(rate, nullptr);
    const auto hzText = rate->getCurrentValueAsText();
    EXPECT_TRUE(hzText.containsIgnoreCase("hz")) << hzText;
    tree.setProperty("RateTessalyMapping", 2, nullptr);
    runMessageLoopFor(5);
    EXPECT_FALSE(rate->getCurrentValueAsText().containsIgnoreCase("hz"));
}

TEST_F(SingleModulatorViewsTest, TheFadeReadoutIsNamedAndMeasuredByItsEntry)
{
    auto view = makeLfoView();
    auto tree = state(lfoModule);
    tree.setProperty("TriggerMode", 1, nullptr);        // "Trigger"
    tree.setProperty("RateTessalyMapping", 0, nullptr); // Hz: the period is 1 / value
    runMessageLoopFor(5);
    view->updateFadeControl();
    ASSERT_TRUE(view->fadeSlider->isEnabled());

    // Row 0 is the rate. Changing it while the entry stays put alters the cycle length under an
    // unchanged fade time.
    auto& rate = rowParameter(lfoModule, 0);
    struct Case
    {
        double entry;
        const char* name;
        int sign;
    };
    // Entry 31 is the middle and means no fade, yet it carries the name "Fade In". Below it the
    // ratio is negative (30 and 0 fade out), above it positive (32 and 62 fade in), with 31
    // entries on either side.
    const Case cases[] = {{31.0, "Fade In", 0},
                          {30.0, "Fade Out", -1},
                          {0.0, "Fade Out", -1},
                          {32.0, "Fade In", 1},
                          {62.0, "Fade In", 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.entry);
        view->fadeSlider->getSlider().setValue(c.entry, juce::sendNotificationSync);
        EXPECT_EQ(view->fadeSlider->getName(), c.name);
        EXPECT_EQ(view->fadeSlider->getLookAndFeelOfSlider().caption, c.name);
        EXPECT_EQ(static_cast<int>(tree.getProperty("TriggerFade")), static_cast<int>(c.entry));
        rate.setValueNotifyingHost(0.3f);
        const float slow = view->fadeRatio();
        const float slowHz = rate.getPlainValue();
        rate.setValueNotifyingHost(0.6f);
        const float fast = view->fadeRatio();
        const float fastHz = rate.getPlainValue();
        // Without a fade both ratios are exactly 0, and the quotient below would be 0 / 0, so this
        // case ends here.
        if (c.sign == 0)
        {
            EXPECT_EQ(slow, 0.0f);
            EXPECT_EQ(fast, 0.0f);
            continue;
        }
        EXPECT_EQ(slow > 0.0f ? 1 : -1, c.sign);
        EXPECT_TRUE(std::isfinite(fast));
        // The same fade time over a shorter cycle: a larger share, by the rates' ratio.
        ASSERT_GT(fastHz, slowHz);
        // The ratio is fade time over period, that is fade time times Hz: half a second gives 1 at
        // 2 Hz and 2 at 4 Hz, so the ratios divide as the rates do. The tolerance is scaled to
        // stay at a thousandth of the expected quotient.
        EXPECT_NEAR(fast / slow, fastHz / slowHz, 1e-3 * fastHz / slowHz);
    }

    // "Free" disables the readout and keeps its label.
    view->fadeSlider->getSlider().setValue(20.0, juce::sendNotificationSync);
    // Item 1 stores mode 0. No message loop runs before the checks, so the readout has to switch
    // within the synchronous notification. Entry 20 is below 31, hence the kept name "Fade Out".
    view->triggerMenu->getDropdownBase().setSelectedId(1, juce::sendNotificationSync);
    EXPECT_FALSE(view->fadeSlider->isEnabled());
    EXPECT_EQ(view->fadeSlider->getName(), "Fade Out");
    view->triggerMenu->getDropdownBase().setSelectedId(3, juce::sendNotificationSync);
    EXPECT_TRUE(view->fadeSlider->isEnabled());

    // A preset that changes the mode is followed once it has loaded.
    tree.setProperty("TriggerMode", 0, nullptr);
    // The mode was 2 and the readout enabled, so the check after this can only pass if the new
    // mode 0 was really taken over.
    post(QXVMessageNames::PRESET_LOAD_FINISHED);
    EXPECT_FALSE(view->fadeSlider->isEnabled());
    // Double click resets to no fade.
    view->fadeSlider->resetToDefault(true);
    // The readout is still disabled at this point, and the reset from entry 20 is nevertheless
    // stored.
    EXPECT_EQ(static_cast<int>(tree.getProperty("TriggerFade")), 31);
    EXPECT_EQ(view->fadeSlider->getName(), "Fade In");
}

// Both sliders go through press, value change and release. Mode 1 is set first because the fade
// readout is disabled in mode 0.
TEST_F(SingleModulatorViewsTest, DraggingPhaseOrFadePreviewsThemOnTheDisplay)
{
    auto view = makeLfoView();
    auto tree = state(lfoModule);
    tree.setProperty("TriggerMode", 1, nullptr);
    tree.setProperty("TriggerFade", 20, nullptr);
    runMessageLoopFor(5);
    auto& display = *view->waveformDisplay;

    auto& phase = view->phaseSlider->getSlider();
    phase.mouseDown(pressOn(phase, {5.0f, 6.0f}));
    EXPECT_TRUE(display.previewActive) << "a drag start shows the preview";
    // The value is set directly between press and release instead of by a mouse move, so the
    // expected number does not depend on the slider's width or drag behaviour.
    phase.setValue(0.25, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(display.previewPhase, 0.25f);
    EXPECT_FLOAT_EQ(static_cast<float>(tree.getProperty("PhaseOffset")), 0.25f);
    phase.mouseUp(pressOn(phase, {5.0f, 6.0f}));
    EXPECT_FALSE(display.previewActive) << "the drag end hides it";

    auto& fade = view->fadeSlider->getSlider();
    fade.mouseDown(pressOn(fade, {5.0f, 6.0f}));
    EXPECT_TRUE(display.previewActive);
    fade.setValue(40.0, juce::sendNotificationSync);
    // The display gets the ratio limited to -1..1: a fade lasting 1.6 cycles would arrive as 1.
    // Entry 40 also crosses the middle from the stored 20, turning a fade out into a fade in.
    EXPECT_FLOAT_EQ(display.fadeRatio, juce::jlimit(-1.0f, 1.0f, view->fadeRatio()));
    EXPECT_GT(display.fadeRatio, 0.0f) << "a fade in";
    EXPECT_FLOAT_EQ(display.previewPhase, 0.25f) << "the phase stays where it was";
    fade.mouseUp(pressOn(fade, {5.0f, 6.0f}));
    EXPECT_FALSE(display.previewActive);
}

TEST_F(SingleModulatorViewsTest, BackplatesAreMadeOncePerScaleOrSizeNeverPerPaint)
{
    struct Kind
    {
        const char* id;
        std::function<std::unique_ptr<QXVSingleModulatorView>()> make;
    };
    // A fresh view is made per kind, so the build counts below start from 0 each time. The curve
    // view takes two numbers, the first being 3 less than its module.
    const Kind kinds[] = {
        {"Envelope", [&] { return std::make_unique<QXVSingleADSRView>(pi(), moduleOfType(15)); }},
        {"Curve",
         [&] { return std::make_unique<QXVSingleCurveView>(pi(), moduleOfType(13) - 3, moduleOfType(13)); }},
        {"Follower", [&] { return std::make_unique<QXVSingleEnvFollowView>(pi(), moduleOfType(14)); }},
        {"LFO", [&] { return std::make_unique<QXVSingleMorphLFOView>(pi(), moduleOfType(17)); }}};
    for (const auto& kind : kinds)
    {
        SCOPED_TRACE(kind.id);
        auto view = kind.make();
        EXPECT_EQ(view->getComponentID(), kind.id);
        EXPECT_EQ(view->getName(), kind.id);
        ASSERT_TRUE(view->getBackplate().getSource().isValid());
        // The source is twice the 994 x 142 view in each direction, so at scale 2 and full size it
        // matches the drawn pixels one to one.
        EXPECT_EQ(view->getBackplate().getSource().getWidth(), 1988);
        EXPECT_EQ(view->getBackplate().getSource().getHeight(), 284);

        // A view without area draws no plate.
        view->setBounds(0, 0, 0, 142);
        {
            // The image starts cleared, so a pixel still 0 after paint() shows that nothing was
            // drawn there.
            juce::Image image(juce::Image::ARGB, 20, 20, true);
            juce::Graphics g(image);
            view->paint(g);
            EXPECT_EQ(pixelAt(image, 10, 10), 0u);
        }
        // The paint without area must not count as a build, or each expected number in the steps
        // would be off by one.
        EXPECT_EQ(view->getBackplateBuildCount(), 0);

        view->setBounds(0, 0, 994, 142);
        struct Step
        {
            float scale;
            juce::Rectangle<int> size;
            int builds;
        };
        // The steps visit four different pairs of scale and size, each twice in a row. The count
        // rises when the pair changes, as from 994 to 900 wide at scale 2, and stays when it is
        // repeated.
        const Step steps[] = {{1.0f, {994, 142}, 1}, {1.0f, {994, 142}, 1}, {2.0f, {994, 142}, 2},
                              {2.0f, {994, 142}, 2}, {2.0f, {900, 142}, 3}, {2.0f, {900, 142}, 3},
                              {1.0f, {900, 142}, 4}, {1.0f, {900, 142}, 4}};
        for (const auto& step : steps)
        {
            view->setSize(step.size.getWidth(), step.size.getHeight());
            // Painting twice per step exposes a plate made per paint: the first step would then
            // count 2 builds instead of 1.
            for (int paint = 0; paint < 2; ++paint)
            {
                const auto image = view->createComponentSnapshot(view->getLocalBounds(), false, step.scale);
                // The plate reaches the corner: the rim is drawn, not the clear background.
                EXPECT_GT(juce::Colour(pixelAt(image, image.getWidth() / 2, 1)).getAlpha(), 0);
            }
            EXPECT_EQ(view->getBackplateBuildCount(), step.builds)
                << step.scale << " " << step.size.toString();
            // The kept image is in device pixels, not view units: 900 wide at scale 2 gives 1800.
            EXPECT_EQ(view->getBackplate().getDrawnImage().getWidth(),
                      juce::roundToInt(static_cast<float>(step.size.getWidth()) * step.scale));
        }
    }
}
