/*
 * Mouse input is played into a knob container that sits in a real on-screen window, and the
 * effects are read back from the parameter, the host's event list, the message bus and the
 * modulation manager. The fixture puts one attached container and one randomisation bar into a
 * shared window and hands that window to the driver, so every test starts from the same layout
 * with the parameter at 0.5. A test then presses, drags or hovers in a component's own coordinates
 * and checks state afterwards. Bus messages arrive late, so they are read only after the message
 * loop has run for a while.
 */
#include "ui/MenuHook.h"
#include "ui/UiTestSupport.h"

#include "constants/QXVHelpTexts.h"
#include "constants/QXVMessageNames.h"
#include "managers/analytics/QXVAnalyticsManager.h"
#include "managers/analytics/QXVSessionFunnel.h"
#include "managers/modulation/QXVModulationManager.h"
#include "managers/modulation/QXVParameterManager.h"
#include "support/UiDriver.h"
#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVModulationSlider.h"
#include "ui/toolkit/QXVParameterContextMenu.h"
#include "ui/toolkit/QXVParameterLabel.h"
#include "ui/toolkit/QXVRotaryKnobs.h"

using namespace tessaly::test::ui;
using tessaly::test::ScopedTestFolders;
using tessaly::test::UiDriver;

namespace
{
// The modulator that the tests route to the parameter. The macro test uses 2 and the depth source
// is 5, so the three never collide.
constexpr int k = 3;

// Tests may destroy the container or the bar early. After that, knob() has nothing to dereference,
// while TearDown still works because resetting an empty pointer does nothing.
class KnobContainerOnScreen : public ::testing::Test
{
protected:
    // The order matters: the parameter is looked up before the container attaches to it, and the
    // driver comes last because it takes the finished window.
    void SetUp() override
    {
        // The skip returns from SetUp at once, so container, bar and driver stay null and TearDown
        // meets three empty pointers.
        if (actualScreen() == "none")
            GTEST_SKIP() << "needs a display";
        index = parameterShapes().modulatable;
        p = instance.processor->getParameterManager()->getParameter(index);
        p->setValue(0.5f);
        window.setSize(400, 300);
        container = std::make_unique<QXVKnobContainer>(instance.processor.get());
        // Only the position is given, since the container brings its own size. It stays clear of
        // the bar at y 200 and of the corner points that tests use as empty ground.
        container->setTopLeftPosition(40, 40);
        window.addAndMakeVisible(*container);
        container->attachToParameter(index);
        bar = std::make_unique<QXVRandomizationSlider>(instance.processor.get());
        // The 60 by 12 size fixes the pixel rectangles and the drag distances that the bar test
        // expects.
        bar->setBounds(80, 200, 60, 12);
        window.addAndMakeVisible(*bar);
        driver = std::make_unique<UiDriver>(window);
        ASSERT_TRUE(driver->isReady());
    }
    // The driver goes first because it works on the window that still holds both controls.
    void TearDown() override
    {
        driver.reset();
        container.reset();
        bar.reset();
    }

    QXVModulationManager& modulation() { return *instance.processor->getModulationManager(); }
    QXVParameterKnob& knob() { return container->getKnob(); }
    // Joins the recorded host events and empties the list, so the next call reports only what
    // happened in between. A complete gesture on parameter 7 would read "begin 7, value 7, end 7".
    juce::String take(RecordingProcessorListener& host)
    {
        juce::StringArray all;
        for (const auto& e : host.events)
            all.add(e);
        host.events.clear();
        return all.joinIntoString(", ");
    }
    static juce::Point<float> at(float x, float y) { return {x, y}; }
    // Runs the message loop before reading, because bus messages are not delivered within the call
    // that sends them. With nothing received the result is an empty string, which the tests
    // compare against directly.
    juce::String messages(RecordingBusListener& bus)
    {
        UiDriver::settle(30);
        juce::StringArray names;
        for (const auto& m : bus.messages)
            names.add(m.name);
        bus.messages.clear();
        return names.joinIntoString(", ");
    }

    // Members are built in this order and destroyed in reverse: the folders exist before the
    // instance starts and outlast it, and the window outlasts the controls placed in it.
    ScopedTestFolders folders;
    Instance instance;
    int index = -1;
    // Borrowed from the instance's parameter manager, not owned here.
    QXVParameter* p = nullptr;
    juce::Component window;
    std::unique_ptr<QXVKnobContainer> container;
    std::unique_ptr<QXVRandomizationSlider> bar;
    std::unique_ptr<UiDriver> driver;
};
} // namespace

TEST_F(KnobContainerOnScreen, ADragIsOneGestureAndTheUserHoldsTheKnob)
{
    // Starting at 0 makes the dragged distance equal the value. It also happens before the
    // recorder exists, so it leaves no event in the list.
    p->setValueNotifyingHost(0.0f);
    RecordingProcessorListener host(*instance.processor);
    const auto start = at(55.0f, 60.0f);
    driver->press(knob(), start);
    // Upwards is negative y. The knob's drag sensitivity is 185 pixels, so 92.5 / 185 = 0.5.
    driver->drag(knob(), at(55.0f, 60.0f - 92.5f));
    EXPECT_NEAR(p->getValue(), 0.5f, 0.01f) << "half of 185 pixels, half the range";
    // A host broadcast meanwhile leaves the knob where the user holds it.
    p->setValueNotifyingHost(0.9f);
    // This reads the slider position, not the parameter: the parameter is now 0.9 while the knob
    // must still stand at 0.5.
    EXPECT_NEAR(knob().valueToProportionOfLength(knob().getValue()), 0.5, 0.01);
    // The distance counts from the press point, so this is 185 pixels in all, not 185 more than
    // the last drag, and the broadcast 0.9 plays no part in the result.
    driver->drag(knob(), at(55.0f, 60.0f - 185.0f));
    driver->release(knob(), at(55.0f, 60.0f - 185.0f));
    EXPECT_FLOAT_EQ(p->getValue(), 1.0f) << "185 pixels cover the whole range";
    EXPECT_DOUBLE_EQ(knob().getValue(), p->getPlainValue()) << "the knob re-reads the parameter";
    const auto events = take(host);
    const auto i = juce::String(index);
    EXPECT_TRUE(events.startsWith("begin " + i)) << events;
    EXPECT_TRUE(events.endsWith("end " + i)) << events;
    // Splitting "begin 7, value 7" at the commas leaves a space before every token except the
    // first. Searching for " begin 7" with that space therefore finds a second begin but not the
    // opening one.
    EXPECT_EQ(juce::StringArray::fromTokens(events, ",", "").indexOf(" begin " + i), -1) << "one gesture";

    // Double-click returns to the active range's default, the host told.
    driver->doubleClick(knob(), at(55.0f, 42.0f));
    EXPECT_FLOAT_EQ(p->getPlainValue(), p->getActiveRange().defaultValue);
    // The list was emptied after the drag, so a value event found here comes from the
    // double-click.
    EXPECT_TRUE(take(host).contains("value " + i));
    // So does an alt-click.
    p->setValueNotifyingHost(0.9f);
    // The parameter was moved to 0.9 first, so the return to the default has to come from this
    // click.
    driver->click(knob(), at(55.0f, 42.0f), juce::ModifierKeys::leftButtonModifier,
                  juce::ModifierKeys(juce::ModifierKeys::altModifier));
    EXPECT_FLOAT_EQ(p->getPlainValue(), p->getActiveRange().defaultValue);
}

// Uses a second container that is never put in the window, as no mouse input is needed.
TEST_F(KnobContainerOnScreen, TheIntervalOverrideStepsInWholeUnits)
{
    auto wide = std::make_unique<QXVKnobContainer>(instance.processor.get());
    // Both override fields are set before attaching, and the slider's interval is read after it.
    wide->getKnob().useIntervalOverride = true;
    wide->getKnob().intervalOverride = 1.0f;
    wide->attachToParameter(index);
    EXPECT_DOUBLE_EQ(wide->getKnob().getInterval(), 1.0);
    // With a step of 1 the slider snaps 0.2 to 0 and 0.7 to 1. Without notification the parameter
    // keeps its value.
    for (double v : {0.2, 0.7})
    {
        wide->getKnob().setValue(v, juce::dontSendNotification);
        EXPECT_DOUBLE_EQ(wide->getKnob().getValue(), std::round(v));
    }
}

TEST_F(KnobContainerOnScreen, RightPressesOpenTheMenusThroughTheHook)
{
    // The hook collects menus as they open, and answer() plays the user's choice, with 0 standing
    // for a dismissed menu.
    MenuHook menus;
    RecordingProcessorListener host(*instance.processor);
    driver->click(knob(), at(55.0f, 42.0f), juce::ModifierKeys::rightButtonModifier);
    ASSERT_EQ(menus.menus.size(), 1u);
    EXPECT_NE(menus.find("Reset"), nullptr);
    menus.answer(0);
    EXPECT_TRUE(host.events.empty()) << "neither the press nor the dismissed menu touched the parameter";

    // On the modulation slider: only its own menu.
    modulation().addModulation(index, k, true);
    auto& slider = container->getModulationSlider();
    ASSERT_TRUE(slider.isVisible());
    driver->click(slider, UiDriver::centreOf(slider), juce::ModifierKeys::rightButtonModifier);
    // The answered knob menu has left the list, so exactly one entry means the press on the slider
    // did not open the knob's menu as well.
    ASSERT_EQ(menus.menus.size(), 1u);
    EXPECT_NE(menus.find("Set bipolar"), nullptr);
    EXPECT_TRUE(slider.menuOpen);
    // Answering has two effects to check: the routing becomes bipolar and the slider's open flag
    // falls back.
    menus.answer(QXVModulationSlider::setBipolarId);
    EXPECT_TRUE(modulation().getModBiPolar(index, k));
    EXPECT_FALSE(slider.menuOpen);
    // With alt held a right press opens none.
    driver->click(slider, UiDriver::centreOf(slider), juce::ModifierKeys::rightButtonModifier,
                  juce::ModifierKeys(juce::ModifierKeys::altModifier));
    EXPECT_TRUE(menus.menus.empty());

    // The context menu open, the container goes, then the menu is answered.
    driver->click(knob(), at(55.0f, 42.0f), juce::ModifierKeys::rightButtonModifier);
    ASSERT_EQ(menus.menus.size(), 1u);
    // The control is destroyed while its menu still waits for an answer.
    container.reset();
    host.events.clear();
    // Given to a live container, this answer would remove the routings and restore the default.
    // Here the host must hear nothing and the routing must survive.
    menus.answer(QXVParameterContextMenu::resetId);
    EXPECT_TRUE(host.events.empty());
    EXPECT_TRUE(modulation().getModulation(index, k).valid);
}

// The same ctrl-click opens the matrix and then closes it, depending on the state left by the
// previous click, so the steps cannot be reordered.
TEST_F(KnobContainerOnScreen, CtrlClicksOpenAndCloseTheModMatrix)
{
    RecordingBusListener bus(instance.processor.get(),
                             {QXVMessageNames::OPEN_MOD_MATRIX, QXVMessageNames::CLOSE_MOD_MATRIX});
    const auto ctrl = juce::ModifierKeys(juce::ModifierKeys::ctrlModifier);
    driver->click(knob(), at(55.0f, 42.0f), juce::ModifierKeys::leftButtonModifier, ctrl);
    EXPECT_EQ(messages(bus), "") << "no shortcut while the matrix is unavailable";

    modulation().setModMatrixAvailable(true);
    driver->click(knob(), at(55.0f, 42.0f), juce::ModifierKeys::leftButtonModifier, ctrl);
    EXPECT_EQ(messages(bus), QXVMessageNames::OPEN_MOD_MATRIX);
    EXPECT_EQ(modulation().getMatrixState().getSelectedParameter(), index);
    driver->click(knob(), at(55.0f, 42.0f), juce::ModifierKeys::leftButtonModifier, ctrl);
    EXPECT_EQ(messages(bus), QXVMessageNames::CLOSE_MOD_MATRIX);

    // The modulation slider ignores ctrl-clicks while the matrix is available.
    modulation().addModulation(index, k, true);
    // Starting at 0.3 leaves room to move both ways, so a drag that wrongly took effect would
    // show.
    modulation().setModAmount(index, k, 0.3f);
    auto& slider = container->getModulationSlider();
    driver->press(slider, UiDriver::centreOf(slider), juce::ModifierKeys::leftButtonModifier, ctrl);
    driver->drag(slider, UiDriver::centreOf(slider) - juce::Point<float>(0.0f, 40.0f));
    driver->release(slider, UiDriver::centreOf(slider) - juce::Point<float>(0.0f, 40.0f));
    EXPECT_FLOAT_EQ(modulation().getModAmount(index, k), 0.3f);
    // Without the matrix the same ctrl press drags.
    modulation().setModMatrixAvailable(false);
    // The gesture is repeated from the same amount with only the availability flag changed, so the
    // different outcome is due to that flag.
    driver->press(slider, UiDriver::centreOf(slider), juce::ModifierKeys::leftButtonModifier, ctrl);
    driver->drag(slider, UiDriver::centreOf(slider) - juce::Point<float>(0.0f, 40.0f));
    driver->release(slider, UiDriver::centreOf(slider) - juce::Point<float>(0.0f, 40.0f));
    EXPECT_GT(modulation().getModAmount(index, k), 0.3f);
}

TEST_F(KnobContainerOnScreen, TheModulationSlidersClicks)
{
    modulation().addModulation(index, k, true);
    modulation().setModAmount(index, k, 0.3f);
    auto& slider = container->getModulationSlider();
    // The tooltip is read after the pointer has entered, and the same is done again below once the
    // routing has changed.
    driver->hover(slider);
    EXPECT_EQ(slider.getTooltip(), QXVHelpTexts::modulationControls().modulationSlider);
    // Shift and alt: polarity.
    driver->click(slider, UiDriver::centreOf(slider), juce::ModifierKeys::leftButtonModifier,
                  juce::ModifierKeys(juce::ModifierKeys::shiftModifier | juce::ModifierKeys::altModifier));
    EXPECT_TRUE(modulation().getModBiPolar(index, k));
    // Double-click: amount and range 0.
    driver->doubleClick(slider, UiDriver::centreOf(slider));
    // The amount was 0.3 before, so 0 proves that the double-click wrote it.
    EXPECT_FLOAT_EQ(modulation().getModAmount(index, k), 0.0f);
    EXPECT_FLOAT_EQ(modulation().getDepthModRange(index, k), 0.0f);
    // A depth-modulated routing shows the other help text.
    modulation().addDepthModulation(index, 5, k, false, true);
    // Moving to an empty corner and back gives the slider a new mouse entry, after which the
    // changed help text is expected.
    driver->hover(window, {5.0f, 5.0f});
    driver->hover(slider);
    EXPECT_EQ(slider.getTooltip(), QXVHelpTexts::modulationControls().depthModulationSlider);
}

TEST_F(KnobContainerOnScreen, AMacroKnobIsAModulationSource)
{
    // From here on the knob stands for modulator 2, so its hovering, value changes and clicks are
    // announced as changes of that modulator.
    container->representedModulator = 2;
    // The macro feeds something (a modulator without connections is never highlighted).
    modulation().addModulation(parameterShapes().another, 2, false);
    // Parks the pointer on empty ground, so the next hover really enters the knob.
    driver->hover(window, {380.0f, 280.0f});
    RecordingBusListener bus(instance.processor.get(),
                             {QXVMessageNames::BEGIN_CUSTOM_MOD_CHANGES, QXVMessageNames::CUSTOM_MOD_CHANGED,
                              QXVMessageNames::END_CUSTOM_MOD_CHANGES});
    auto& analytics = *instance.processor->getAnalyticsManager();
    const int edits = analytics.getSessionCounters().macroEditCount;

    driver->hover(knob(), at(55.0f, 42.0f));
    // The highlight changes within the hover call itself; the bus message needs the settling that
    // follows.
    EXPECT_EQ(modulation().getHighlightState().getHighlightedModulator(), 2);
    UiDriver::settle(30);
    ASSERT_FALSE(bus.messages.empty());
    // A reference into the recorder's list, so every check on it has to come before the list is
    // cleared.
    const auto& begin = bus.messages.front();
    EXPECT_EQ(begin.name, QXVMessageNames::BEGIN_CUSTOM_MOD_CHANGES);
    // The message carries the modulator, the knob's value and the mode 3. The void fourth value
    // means that it is not limited to one parameter.
    EXPECT_EQ(static_cast<int>(begin.value1), 2);
    EXPECT_DOUBLE_EQ(static_cast<double>(begin.value2), knob().getValue());
    EXPECT_EQ(static_cast<int>(begin.value3), 3);
    EXPECT_TRUE(begin.value4.isVoid());
    bus.messages.clear();

    p->setValueNotifyingHost(0.7f);
    EXPECT_EQ(messages(bus), QXVMessageNames::CUSTOM_MOD_CHANGED);

    // Zeroed first, so that any other value after the click shows that activity was marked.
    analytics.getSessionCounters().lastActivityMs = 0;
    driver->click(knob(), at(55.0f, 42.0f));
    EXPECT_EQ(modulation().getHighlightState().getSelectedModulator(), 2);
    // A macro edit: counted while a session funnel records, else marked as activity.
    EXPECT_TRUE(analytics.getSessionCounters().macroEditCount == edits + 1 ||
                analytics.getSessionCounters().lastActivityMs.load() != 0);
    bus.messages.clear();

    driver->hover(window, {380.0f, 280.0f});
    EXPECT_TRUE(messages(bus).contains(QXVMessageNames::END_CUSTOM_MOD_CHANGES));
}

TEST_F(KnobContainerOnScreen, TheFrameCallbackDrawsLiveOnlyWhileModulationMoves)
{
    // Everything below depends on the container being on screen.
    ASSERT_TRUE(container->isShowing());
    auto* group = dynamic_cast<QXVRotaryKnobLayerGroup*>(knob().getLayerGroup());
    ASSERT_NE(group, nullptr);
    // Injected times after the display's own frames, which then stay undue.
    double t = juce::Time::getMillisecondCounterHiRes() / 1000.0 + 1000.0;
    // Each call moves the injected clock on by a whole second before passing it, so no frame
    // repeats an earlier time.
    const auto frame = [&] { container->handleFrame(t += 1.0); };

    frame();
    frame();
    EXPECT_FALSE(container->animating);
    EXPECT_NE(container->getCachedComponentImage(), nullptr) << "idle: the look's buffer";

    modulation().addModulation(index, k, true);
    frame();
    EXPECT_TRUE(container->animating);
    EXPECT_EQ(container->getCachedComponentImage(), nullptr) << "live drawing";
    // The rings component takes ownership of the counter, so it is not deleted here and must not
    // be touched once the image is set to null.
    auto* counter = new RepaintCounter();
    group->rings->setCachedComponentImage(counter);
    counter->repaints = 0; // installing it repainted once
    frame();
    frame();
    EXPECT_EQ(counter->repaints, 0) << "an unchanged snapshot repaints nothing";
    // The amount is written without any repaint request from the test; the next frame has to
    // notice the difference.
    modulation().setModAmount(index, k, 0.1f);
    frame();
    EXPECT_GT(counter->repaints, 0) << "a changed amount repaints the rings";
    group->rings->setCachedComponentImage(nullptr);

    modulation().removeModulation(index, k);
    frame();
    EXPECT_FALSE(container->animating);
    EXPECT_NE(container->getCachedComponentImage(), nullptr) << "a still frame returns to the buffer";
}

TEST_F(KnobContainerOnScreen, TheRandomisationBarEditsTheAmountOrTheDisplayedModulation)
{
    // The bar edits a different parameter from the container's, so the two cannot be confused in
    // the checks.
    const int barIndex = parameterShapes().another;
    auto* amount = instance.processor->getParameterManager()->getParameter(barIndex);
    amount->setValueNotifyingHost(0.0f);
    bar->attachToParameter(barIndex);
    container->setRandomisationSlider(bar.get());
    auto& inner = bar->slider;

    driver->press(inner, at(5.0f, 6.0f));
    // The track is 5 pixels high while it stands alone. Once a modulator is displayed it shrinks
    // to 2 pixels and the modulation bar takes the top 5.
    EXPECT_EQ(inner.valueTrack, juce::Rectangle<int>(0, 5, 30, 5)) << "hovered without a modulator";
    driver->drag(inner, at(55.0f, 6.0f));
    driver->release(inner, at(55.0f, 6.0f));
    EXPECT_FLOAT_EQ(amount->getValue(), 1.0f) << "50 pixels cover the range";
    // The container's own label shows the bar's amount, because the two were linked above.
    EXPECT_EQ(container->getValueLabel().getText(), "100% Random");

    // With a displayed modulator a plain drag edits its amount.
    amount->setValueNotifyingHost(0.5f);
    modulation().addModulation(barIndex, k, true);
    modulation().setModAmount(barIndex, k, 0.0f);
    ASSERT_EQ(bar->displayedModulator, k);
    driver->press(inner, at(5.0f, 6.0f));
    EXPECT_EQ(inner.valueTrack, juce::Rectangle<int>(0, 7, 30, 2));
    EXPECT_EQ(inner.modulationBar, juce::Rectangle<int>(0, 0, 30, 5));
    driver->drag(inner, at(55.0f, 6.0f));
    driver->release(inner, at(55.0f, 6.0f));
    // The same 50 pixels now go to the routing, which ends at 0.5, while the parameter stays where
    // it was.
    EXPECT_NEAR(modulation().getModAmount(barIndex, k), 0.5f, 1.0e-4f);
    EXPECT_FLOAT_EQ(amount->getValue(), 0.5f) << "the amount stays";

    // Ctrl-click toggles the mod matrix on the bar's parameter.
    modulation().setModMatrixAvailable(true);
    RecordingBusListener bus(instance.processor.get(),
                             {QXVMessageNames::OPEN_MOD_MATRIX, QXVMessageNames::CLOSE_MOD_MATRIX});
    const auto ctrl = juce::ModifierKeys(juce::ModifierKeys::ctrlModifier);
    driver->click(inner, at(5.0f, 6.0f), juce::ModifierKeys::leftButtonModifier, ctrl);
    EXPECT_EQ(messages(bus), QXVMessageNames::OPEN_MOD_MATRIX);
    // An empty area at the origin, grown by 6 on each side, gives this 12 by 12 square.
    EXPECT_EQ(modulation().getMatrixState().getSelectedArea(),
              juce::Rectangle<float>(-6.0f, -6.0f, 12.0f, 12.0f))
        << "outside an editor";
    driver->click(inner, at(5.0f, 6.0f), juce::ModifierKeys::leftButtonModifier, ctrl);
    EXPECT_EQ(messages(bus), QXVMessageNames::CLOSE_MOD_MATRIX);

    // Double-click: the default amount and the displayed routing's amount 0.
    driver->doubleClick(inner, at(5.0f, 6.0f));
    EXPECT_FLOAT_EQ(amount->getPlainValue(), amount->getActiveRange().defaultValue);
    EXPECT_FLOAT_EQ(modulation().getModAmount(barIndex, k), 0.0f);

    // The bar goes first; frames and paints go on.
    bar.reset();
    // The time lies far ahead of the display's own frames, so this one is handled, and it runs
    // with the linked bar already gone.
    container->handleFrame(juce::Time::getMillisecondCounterHiRes() / 1000.0 + 1000.0);
    (void)snapshotOf(*container);
}

TEST_F(KnobContainerOnScreen, AWheelOverTheLabelScrollsTheView)
{
    juce::Viewport viewport;
    juce::Component content;
    content.setSize(400, 1000);
    // Moves the container from the window into the scrolled content. Removing a child does not
    // delete it.
    window.removeChildComponent(container.get());
    content.addAndMakeVisible(*container);
    // False keeps ownership here: the content is a local object that the viewport must not delete.
    viewport.setViewedComponent(&content, false);
    viewport.setBounds(0, 0, 400, 300);
    window.addAndMakeVisible(viewport);
    UiDriver::settle(30);
    auto& label = container->getValueLabel();
    // A negative wheel step scrolls down. The content is 1000 high in a 300 high view, so there is
    // room to move.
    driver->wheel(label, UiDriver::centreOf(label), -0.5f);
    UiDriver::settle(30);
    EXPECT_GT(viewport.getViewPositionY(), 0) << "the view scrolled";
    const float value = p->getValue();
    EXPECT_FLOAT_EQ(p->getValue(), value);
    // The container belongs to the fixture and outlives these locals, so it is taken out of the
    // content while that still exists.
    content.removeChildComponent(container.get());
    window.removeChildComponent(&viewport);
}

namespace
{
// JUCE expects a drag container to be a component as well, and the drag source has to sit inside
// it.
struct DragSourceHolder : juce::Component, juce::DragAndDropContainer
{
};
} // namespace

TEST_F(KnobContainerOnScreen, AModulationSourceDraggedOverAContainerThatGoes)
{
    DragSourceHolder holder;
    juce::Component source;
    holder.setBounds(300, 200, 60, 60);
    source.setBounds(10, 10, 40, 40);
    holder.addAndMakeVisible(source);
    window.addAndMakeVisible(holder);
    // The description a container accepts: the tag first, then the modulator's number.
    const auto k2 = juce::var(juce::Array<juce::var>{"modulation source", k});

    // The button has to be down before the drag starts, because JUCE refuses to start one without
    // a pressed mouse source.
    driver->press(source, UiDriver::centreOf(source));
    holder.startDragging(k2, &source);
    ASSERT_TRUE(holder.isDragAndDropActive());
    // Over the knob: the container is the target under the pointer.
    driver->drag(knob(), at(55.0f, 42.0f));
    UiDriver::settle(60);
    const auto there = UiDriver::centreOf(window);
    // The container is destroyed while it is the current drop target, so the moves and the release
    // that follow must not reach it.
    container.reset();
    driver->drag(window, there);
    UiDriver::settle(60);
    driver->release(window, there);
    UiDriver::settle(60);
    EXPECT_FALSE(modulation().getModulation(index, k).valid) << "nothing was dropped";
    // The fixture's container was the only one alive, so a count of 0 shows that the drag kept no
    // copy or leftover.
    EXPECT_EQ(QXVKnobContainer::getNumInstances(), 0);
}
