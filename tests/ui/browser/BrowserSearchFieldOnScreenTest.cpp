// The browser's search field and volume slider as a user drives them on a
// screen: a click into the field, typed keys, Return, the clear button and
// the keyboard focus; the slider's double-click and Alt-click reset.

#include "ui/UiTestSupport.h"

#include "constants/QXVDspUnitConstants.h"
#include "managers/session/QXVSessionInfo.h"
#include "support/UiDriver.h"
#include "ui/browser/QXVBrowserTextBar.h"
#include "ui/browser/QXVBrowserVolumeSlider.h"

using namespace tessaly::test::ui;
using tessaly::test::ScopedTestFolders;
using tessaly::test::UiDriver;

namespace
{
// Each test acts on the two widgets through the driver, waits with settle so queued events are
// handled, then reads the outcome from the editor, the commit counter or level().
class BrowserFieldOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip leaves the three widget and driver pointers null. TearDown still runs after it,
        // and resetting a null unique_ptr does nothing.
        if (actualScreen() == "none")
            GTEST_SKIP() << "needs a display";
        window.setSize(400, 120);
        field = std::make_unique<QXVBrowserTextBar>(instance.processor.get(), "Search presets...");
        field->setBounds(20, 20, 210, 24);
        field->onTextCommitted = [this] { ++commits; };
        window.addAndMakeVisible(*field);
        slider = std::make_unique<QXVBrowserVolumeSlider>(instance.processor.get());
        slider->setBounds(20, 80, 138, 8);
        window.addAndMakeVisible(*slider);
        driver = std::make_unique<UiDriver>(window);
        ASSERT_TRUE(driver->isReady());
    }
    void TearDown() override
    {
        // The driver is built on the window that holds both widgets, so it goes before them. The
        // widgets go before the window and the processor they point to.
        driver.reset();
        field.reset();
        slider.reset();
    }

    // Reads the stored level, not the slider's own value, so a check passes only if the gesture
    // reached the session.
    double level() const
    {
        return static_cast<double>(instance.processor->getSessionInfo()
                                       ->tree[playbackSettingsKeys().BROWSER_PREVIEW_PLAYER_LEVEL_DB]);
    }

    ScopedTestFolders folders;
    Instance instance;
    juce::Component window;
    std::unique_ptr<QXVBrowserTextBar> field;
    std::unique_ptr<QXVBrowserVolumeSlider> slider;
    std::unique_ptr<UiDriver> driver;
    int commits = 0;
};

TEST_F(BrowserFieldOnScreen, TypingReturnAndTheClearButtonAsAUserDoes)
{
    auto& editor = field->getEditor();
    driver->click(field->getTextEditor(), UiDriver::centreOf(field->getTextEditor()));
    UiDriver::settle(30);
    // Typed keys go to the focused component, so without focus the rest of the test would mean
    // nothing.
    ASSERT_TRUE(editor.hasKeyboardFocus(true));
    driver->type("bass");
    UiDriver::settle(40);
    EXPECT_EQ(editor.getText(), "bass");
    EXPECT_TRUE(field->getClearButton().isVisible());
    EXPECT_EQ(commits, 0) << "typing searches nothing";

    driver->key(juce::KeyPress(juce::KeyPress::returnKey));
    UiDriver::settle(40);
    EXPECT_EQ(commits, 1);
    EXPECT_EQ(editor.getText(), "bass") << "the text stays";

    driver->click(field->getTextEditor(), UiDriver::centreOf(field->getTextEditor()));
    UiDriver::settle(30);
    // "pad" has to replace "bass". If the click left only a caret, both words would remain in the
    // editor.
    driver->type("pad"); // a click into the field selects its text
    UiDriver::settle(40);
    EXPECT_EQ(editor.getText(), "pad");
    driver->key(juce::KeyPress(juce::KeyPress::backspaceKey));
    UiDriver::settle(40);
    EXPECT_EQ(editor.getText(), "pa");
    EXPECT_EQ(commits, 1);
    driver->click(field->getClearButton(), UiDriver::centreOf(field->getClearButton()));
    UiDriver::settle(40);
    EXPECT_EQ(commits, 2);
    EXPECT_TRUE(editor.isEmpty());
    EXPECT_FALSE(field->getClearButton().isVisible());
    EXPECT_FALSE(editor.hasKeyboardFocus(true)) << "no caret left in the field";
}

TEST_F(BrowserFieldOnScreen, VolumeReturnsToMinusSixOnDoubleAndAltClicks)
{
    // On a plain linear scale from -30 to 0 dB, x 10 of 138 gives about -27.8 dB.
    driver->click(*slider, {10.0f, 4.0f});
    UiDriver::settle(30);
    EXPECT_LT(level(), -20.0) << "a click near the left end";
    // -6 dB lies near x 110 and x 120 gives about -3.9 dB, so the result must come from the reset,
    // not from the pointer's position.
    driver->doubleClick(*slider, {120.0f, 4.0f});
    UiDriver::settle(30);
    EXPECT_DOUBLE_EQ(level(), -6.0);

    driver->click(*slider, {130.0f, 4.0f});
    UiDriver::settle(30);
    EXPECT_GT(level(), -3.0);
    // Without Alt, x 30 would give about -23.5 dB, so a missed modifier shows up as a wrong level.
    driver->click(*slider, {30.0f, 4.0f}, juce::ModifierKeys::leftButtonModifier,
                  juce::ModifierKeys(juce::ModifierKeys::altModifier));
    UiDriver::settle(30);
    EXPECT_DOUBLE_EQ(level(), -6.0);

    // The press starts inside the slider and the drag leaves it, so the slider must go on
    // following the pointer and hold the level at the end of its range.
    driver->press(*slider, {60.0f, 4.0f});
    driver->drag(*slider, {-50.0f, 4.0f});
    driver->release(*slider, {-50.0f, 4.0f});
    UiDriver::settle(30);
    EXPECT_DOUBLE_EQ(level(), -30.0) << "dragged past the left end";
    driver->press(*slider, {60.0f, 4.0f});
    driver->drag(*slider, {300.0f, 4.0f});
    driver->release(*slider, {300.0f, 4.0f});
    UiDriver::settle(30);
    EXPECT_DOUBLE_EQ(level(), 0.0) << "past the right end";
}
} // namespace
