/*
 * Drives the real editor window with a mouse, so that hit testing, covering components and drag
 * and drop take part, which direct calls to a component would bypass. Each test presses at a place
 * in the window, lets the message loop settle and reads the result from the bus, the editor's drag
 * state or a processor listener. Without a display the tests are skipped.
 */
#include "ui/UiTestSupport.h"

#include "constants/QXVMessageNames.h"
#include "support/MessageLoop.h"
#include "support/UiDriver.h"
#include "ui/shell/QXVTessalyMainView.h"

#include <algorithm>

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::ScopedTestFolders;
using tessaly::test::UiDriver;

namespace
{
// The whole editor in a window of its own, driven through its peer.
class MainViewStripsOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The skip leaves SetUp early, but TearDown still runs, so it has to cope with pointers
        // that were not set.
        if (actualScreen() == "none")
            GTEST_SKIP() << "needs a display";
        // Written before the instance is created, so that the setting is in place when it starts.
        writeSettingsFile("TOOLTIP_STATE=\"0\"");
        instance = std::make_unique<Instance>();
        editor = &instance->openEditor();
        editor->getMainView()->getActionableIssueView().setVisible(
            false); // a queued notice covers the window
        driver = std::make_unique<UiDriver>(*editor);
        ASSERT_TRUE(driver->isReady());
    }
    void TearDown() override
    {
        // The driver works on the editor and has to go before the instance it came from.
        driver.reset();
        instance.reset();
    }
    QXVTessalyMainView& mainView() { return *editor->getMainView(); }

    ScopedTestFolders folders;
    std::unique_ptr<Instance> instance;
    // Not owned, and dangling once the instance has been reset.
    TessalyAudioProcessorEditor* editor = nullptr;
    std::unique_ptr<UiDriver> driver;
};
} // namespace

TEST_F(MainViewStripsOnScreen, APressOnAPageButtonAsksForItsPageAndTheButtonFollows)
{
    RecordingBusListener bus(instance->processor.get(),
                             {QXVMessageNames::CLOSE_MOD_MATRIX, QXVMessageNames::SHOW_VIEW});
    // Asks first which component lies at the point. The bar starts at y 36 and the Engine button
    // at 73 within it, so the button covers y 109 to 173 here and 110 is just inside. Anything
    // lying over it would show up as a different hit.
    auto* hit = mainView().getComponentAt(juce::Point<int>(40, 110));
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit, &mainView().getLeftBar().getViewButton(0)) << typeid(*hit).name();
    driver->click(mainView(), {40.0f, 110.0f}); // the Engine button
    ASSERT_TRUE(dispatchUntil([&] { return bus.messages.size() >= 2; }, 2000));
    UiDriver::settle();
    EXPECT_EQ(bus.messages[0].name, QXVMessageNames::CLOSE_MOD_MATRIX);
    EXPECT_EQ(bus.messages[1].name, QXVMessageNames::SHOW_VIEW);
    EXPECT_EQ(static_cast<int>(bus.messages[1].value1), 0);
    EXPECT_TRUE(mainView().getLeftBar().getViewButton(0).getToggleState());
}

// Two drags on neighbouring controls: one on a handle must start a modulation drag, one on a knob
// must change the value.
TEST_F(MainViewStripsOnScreen, DraggingTheHandleAboveTheThirdKnobDragsSourceTwoAndAKnobDragIsOneGesture)
{
    auto& bar = mainView().getLeftBar();
    driver->click(bar.getViewButton(0)); // the macros show beside the engine page
    ASSERT_TRUE(dispatchUntil([&] { return bar.getMacroKnob(2).isShowing(); }, 2000));

    auto& handle = bar.getMacroDragSource(2);
    driver->press(handle);
    // Moves in steps of (8, 6) up to (42, 34), well outside the 20 by 20 handle, so that the press
    // counts as a drag.
    for (int i = 1; i <= 4; ++i)
        driver->drag(handle, {10.0f + 8.0f * static_cast<float>(i), 10.0f + 6.0f * static_cast<float>(i)});
    UiDriver::settle();
    ASSERT_TRUE(editor->isDragAndDropActive());
    const auto description = editor->getCurrentDragDescription();
    EXPECT_EQ(description[0].toString(), "modulation source");
    EXPECT_EQ(static_cast<int>(description[1]), 2);
    // Ends the drag at its last point before the next press begins.
    driver->release(handle, {42.0f, 34.0f});
    UiDriver::settle();

    // Attached only now, so it records nothing of the handle drag.
    RecordingProcessorListener host(*instance->processor);
    auto& knob = bar.getMacroKnob(0).getKnob();
    const auto centre = UiDriver::centreOf(knob);
    driver->press(knob, centre);
    // Five upward steps of 6, ending at the point where the button is released, 30 above the
    // centre.
    for (int i = 1; i <= 5; ++i)
        driver->drag(knob, centre - juce::Point<float>(0.0f, 6.0f * static_cast<float>(i)));
    driver->release(knob, centre - juce::Point<float>(0.0f, 30.0f));
    UiDriver::settle();
    const auto count = [&host](const juce::String& e)
    { return std::count(host.events.begin(), host.events.end(), e); };
    // Five moves must still give the host one begin and one end, or it would record a single drag
    // as several gestures.
    EXPECT_EQ(count("begin 0"), 1);
    EXPECT_EQ(count("end 0"), 1);
    EXPECT_TRUE(std::any_of(host.events.begin(), host.events.end(),
                            [](const juce::String& e) { return e.startsWith("value 0 "); }))
        << "the drag moved the macro";
}
