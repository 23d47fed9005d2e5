/*
 * Checks what a parameter label and a property label show, and what they store after an edit. The
 * parameter label tests set a value and a modulation routing, ask for a display mode and compare
 * the result with text formatted by the parameter itself; later changes must refresh the label in
 * the mode it recorded. The property label tests do the same with a property of a node's state
 * tree and a text case. Tests that open an editor need a display and are skipped without one.
 */
#include "ui/UiTestSupport.h"

#include "constants/QXVGlyphs.h"
#include "core/QXVTextCase.h"
#include "managers/modulation/QXVModulationManager.h"
#include "managers/modulation/QXVParameterManager.h"
#include "managers/session/QXVSessionInfo.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "support/UiDriver.h"
#include "ui/toolkit/QXVParameterLabel.h"
#include "ui/toolkit/QXVPropertyLabel.h"

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::ScopedTestFolders;
using tessaly::test::UiDriver;

namespace
{
constexpr int k = 3; // the routing's modulator

class ParameterLabelTest : public ::testing::Test
{
protected:
    // The value 0.5 and the routing amount 0.25 are chosen so that each mode gives its own text:
    // 0.5 plain, 0.75 with the full amount and 0.625 with half of it. The routing has to exist
    // before its amount is set, and the label is attached last.
    void SetUp() override
    {
        index = parameterShapes().modulatable;
        p = instance.processor->getParameterManager()->getParameter(index);
        p->setValue(0.5f);
        modulation().addModulation(index, k, true);
        modulation().setModAmount(index, k, 0.25f);
        label.setSize(100, 20);
        label.attachToParameter(index);
    }

    QXVModulationManager& modulation() { return *instance.processor->getModulationManager(); }
    // Expected texts come from the parameter's own formatting, so the tests do not depend on its
    // unit or number of decimals. It reads p, so it works only after SetUp() has run.
    juce::String text(float value) const { return p->getText(value, 1).trim(); }

    ScopedTestFolders folders;
    Instance instance;
    int index = -1;
    QXVParameter* p = nullptr;
    // Built from the instance's processor, so it has to be declared after the instance. It is then
    // also destroyed before it.
    QXVParameterLabel label{instance.processor.get()};
};
} // namespace

TEST_F(ParameterLabelTest, ShowsEachDisplayMode)
{
    // Follows a second parameter, so the percentage of mode 4 can be set without touching the
    // value that the label shows.
    QXVRandomizationSlider randomisation(instance.processor.get());
    randomisation.attachToParameter(parameterShapes().another);
    auto* amount = instance.processor->getParameterManager()->getParameter(parameterShapes().another);
    const struct
    {
        const char* name;
        float value;
        // A modulator of -1 stands for none. Mode 2 then has no routing to add and falls back to
        // the name.
        int mode, modulator;
        // Mode 2 adds the whole amount, so 0.5 + 0.25 gives 0.75, and 0.9 + 0.25 = 1.15 is held at
        // 1. Mode 3 scales the amount first: 0.5 + 0.5 * 0.25 = 0.625.
        float factor, randomisation;
        bool withRandomisation;
        juce::String expected;
        // The mode that was asked for is recorded even where the text falls back to the name, as
        // for mode 2 without a modulator and for mode 7.
        int recordedMode;
    } cases[] = {
        {"0: the short name", 0.5f, 0, -1, 1.0f, 0.0f, false, p->getShortName(), 0},
        {"1: the value text", 0.5f, 1, -1, 1.0f, 0.0f, false, text(0.5f), 1},
        {"2: under the routing", 0.5f, 2, k, 1.0f, 0.0f, false, text(0.75f), 2},
        {"2: clamped at 1", 0.9f, 2, k, 1.0f, 0.0f, false, text(1.0f), 2},
        {"3: scaled by the factor", 0.5f, 3, k, 0.5f, 0.0f, false, text(0.625f), 3},
        {"2 without a modulator: the name", 0.5f, 2, -1, 1.0f, 0.0f, false, p->getShortName(), 2},
        {"7: the name", 0.5f, 7, -1, 1.0f, 0.0f, false, p->getShortName(), 7},
        {"4: 12.5 rounds up", 0.5f, 4, -1, 1.0f, 0.125f, true, "13% Random", 4},
        {"4: a half", 0.5f, 4, -1, 1.0f, 0.5f, true, "50% Random", 4},
        {"4: none", 0.5f, 4, -1, 1.0f, 0.0f, true, "0% Random", 4},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The values and the source are in place before updateText(), which builds the text from
        // the state it finds at that moment.
        p->setValue(c.value);
        amount->setValue(c.randomisation);
        label.randomisationSource = c.withRandomisation ? &randomisation : nullptr;
        label.updateText(c.mode, c.modulator, c.factor);
        EXPECT_EQ(label.getText(), c.expected);
        EXPECT_EQ(label.displayMode, c.recordedMode);
    }

    // Mode 4 without a randomisation control leaves the text as it was.
    label.randomisationSource = nullptr;
    // A marker text that no mode would produce, so an unwanted update shows up.
    label.setText("as it was", juce::dontSendNotification);
    label.updateText(4);
    EXPECT_EQ(label.getText(), "as it was");
    // A control that went away counts as none.
    {
        // This slider is destroyed at the end of the block while the label still refers to it. The
        // label's reference has to notice that, or the next update in mode 4 would use a dead
        // object.
        QXVRandomizationSlider gone(instance.processor.get());
        label.randomisationSource = &gone;
    }
    label.updateText(4);
    EXPECT_EQ(label.getText(), "as it was");

    // A custom text takes the place of the parameter's short name in mode 0.
    label.customText = "  Cutoff  ";
    label.updateText(0);
    EXPECT_EQ(label.getText(), "Cutoff") << "trimmed";
}

TEST_F(ParameterLabelTest, ADepthModulatedRoutingShowsItsDepthRange)
{
    modulation().addDepthModulation(index, 5, k, true, true);
    modulation().setDepthModRange(index, k, 0.4f);
    // The plain amount differs from the depth range to show which one is used. The range wins: 0.5
    // + 0.4 = 0.9 in mode 2, where the amount would give 0.6, and 0.5 + 0.5 * 0.4 = 0.7 in mode 3.
    modulation().setModAmount(index, k, 0.1f);
    EXPECT_FLOAT_EQ(label.modulationAmountFor(k), 0.4f);
    label.updateText(2, k);
    EXPECT_EQ(label.getText(), text(0.9f));
    label.updateText(3, k, 0.5f);
    EXPECT_EQ(label.getText(), text(0.7f));
}

TEST_F(ParameterLabelTest, LockedParametersShowBracketsInModesZeroAndOne)
{
    // The second parameter is not set in this test, so the expected "0% Random" rests on its
    // starting value.
    QXVRandomizationSlider randomisation(instance.processor.get());
    randomisation.attachToParameter(parameterShapes().another);
    label.randomisationSource = &randomisation;
    setParameterLocked(*instance.processor->getSessionInfo(), p->getParameterID(), true);
    const struct
    {
        int mode, modulator;
        juce::String expected;
    } cases[] = {{0, -1, "[" + p->getShortName() + "]"},
                 {1, -1, "[" + text(0.5f) + "]"},
                 {2, k, text(0.75f)},
                 {3, k, text(0.625f)},
                 {4, -1, "0% Random"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mode);
        // The factor 0.5 goes to every mode. Mode 2 ignores it and still shows 0.75, while mode 3
        // applies it and shows 0.625.
        label.updateText(c.mode, c.modulator, 0.5f);
        EXPECT_EQ(label.getText(), c.expected);
    }
    // The lock's own broadcast refreshes the text in the recorded mode.
    label.updateText(1);
    setParameterLocked(*instance.processor->getSessionInfo(), p->getParameterID(), false);
    // The refresh comes through the message queue, so the text is awaited for a limited time and
    // not compared at once.
    EXPECT_TRUE(dispatchUntil([&] { return label.getText() == text(0.5f); }, 1000)) << label.getText();
}

TEST_F(ParameterLabelTest, FixedModeAndRefreshesAfterChanges)
{
    label.updateText(0);
    p->setValue(0.2f);
    EXPECT_EQ(label.getText(), p->getShortName()) << "refreshed in the mode last used";
    // From here on the requested mode no longer counts: asking for 0 records mode 1 and shows the
    // value.
    label.useFixedMode = true;
    label.updateText(0);
    EXPECT_EQ(label.displayMode, 1);
    EXPECT_EQ(label.getText(), text(0.2f));
    // No updateText() follows, so the label has to refresh by itself, and before setValue()
    // returns.
    p->setValue(0.3f);
    EXPECT_EQ(label.getText(), text(0.3f));
    // Mode 2 would show 0.3 + 0.25 = 0.55. The fixed mode keeps the plain value.
    label.updateText(2, k);
    EXPECT_EQ(label.getText(), text(0.3f));
}

TEST_F(ParameterLabelTest, TheEditorTakesPlainAccidentalsOnScreen)
{
    if (actualScreen() == "none")
        GTEST_SKIP() << "needs a display";
    // The label belongs to the fixture and outlives this window, which releases its children when
    // it is destroyed.
    juce::Component window;
    window.setSize(200, 60);
    window.addAndMakeVisible(label);
    UiDriver driver(window);
    ASSERT_TRUE(driver.isReady());
    label.setText("C" + QXVGlyphs::sharp() + "4", juce::dontSendNotification);
    label.showEditor();
    auto* editor = label.getCurrentTextEditor();
    ASSERT_NE(editor, nullptr);
    // The label shows the sharp glyph, but the editor offers a "#" that can be typed on a
    // keyboard.
    EXPECT_EQ(editor->getText(), "C#4");
    EXPECT_EQ(editor->getFont(), label.getFont());
    // Passing true discards the editor's content, so "C#4" is not committed to the parameter.
    label.hideEditor(true);
}

TEST(ParameterLabelOnScreen, ACommitIsOneGestureThenTheValueOrTheName)
{
    if (actualScreen() == "none")
        GTEST_SKIP() << "needs a display";
    ScopedTestFolders folders;
    Instance instance;
    const int index = parameterShapes().modulatable;
    auto* p = instance.processor->getParameterManager()->getParameter(index);
    juce::Component window, elsewhere;
    window.setSize(240, 80);
    QXVParameterLabel label(instance.processor.get());
    window.addAndMakeVisible(label);
    label.setBounds(20, 20, 100, 20);
    window.addAndMakeVisible(elsewhere);
    // Lies at x 140 to 219, clear of the label, which ends at 119, so hovering here takes the
    // pointer off the label.
    elsewhere.setBounds(140, 20, 80, 40);
    label.attachToParameter(index);
    label.updateText(0);
    UiDriver driver(window);
    ASSERT_TRUE(driver.isReady());
    RecordingProcessorListener host(*instance.processor);

    const struct
    {
        const char* name;
        float value;
        bool pointerStaysOver;
    } cases[] = {{"the pointer over the label", 0.3f, true}, {"the pointer elsewhere", 0.6f, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case must leave exactly one gesture, so events from the case before are dropped.
        host.events.clear();
        driver.click(label);
        ASSERT_TRUE(UiDriver::settleUntil([&] { return label.getCurrentTextEditor() != nullptr; }, 1000));
        auto* editor = label.getCurrentTextEditor();
        EXPECT_TRUE(editor->hasKeyboardFocus(true));
        // The focus has to be in the editor and not on the label itself, or the typed keys would
        // miss the editor.
        EXPECT_FALSE(label.hasKeyboardFocus(false));
        // Selects the old text so that typing replaces it and does not add to it.
        editor->selectAll();
        driver.type(p->getText(c.value, 1));
        // The pointer moves away after typing but before Return, because its place at the commit
        // decides whether the value or the name is shown.
        if (!c.pointerStaysOver)
            driver.hover(elsewhere);
        driver.key(juce::KeyPress(juce::KeyPress::returnKey));
        ASSERT_TRUE(UiDriver::settleUntil([&] { return label.getCurrentTextEditor() == nullptr; }, 1000));
        // The typed text carries only the digits that the parameter displays, so the value read
        // back may differ slightly.
        EXPECT_NEAR(p->getValue(), c.value, 0.001f);
        // Stops the test on any other count, as the three entries are read by index next.
        ASSERT_EQ(host.events.size(), 3u);
        EXPECT_EQ(host.events[0], "begin " + juce::String(index));
        EXPECT_TRUE(host.events[1].startsWith("value " + juce::String(index) + " ")) << host.events[1];
        EXPECT_EQ(host.events[2], "end " + juce::String(index));
        // Formats the stored value and not c.value, so the rounding of the typed text cannot make
        // the comparison fail.
        EXPECT_EQ(label.getText(),
                  c.pointerStaysOver ? p->getText(p->getValue(), 1).trim() : p->getShortName());
        EXPECT_EQ(label.displayMode, c.pointerStaysOver ? 1 : 0);
    }
}

namespace
{
class PropertyLabelTest : public ::testing::Test
{
protected:
    // A ValueTree is a handle to shared data, so a property set on the returned temporary can be
    // read through a later call.
    juce::ValueTree node() { return instance.processor->getAudioGraphManager()->getNodeStateTree(52); }

    ScopedTestFolders folders;
    Instance instance;
    QXVPropertyLabel label{instance.processor.get()};
};
} // namespace

TEST_F(PropertyLabelTest, ShowsThePropertyInItsTextCase)
{
    // The property is set before the label is attached. Attaching shows it unchanged, and a text
    // case applies only once setTextCase() has been called.
    node().setProperty("UI_TEST_NAME", "mp - deep BASS", nullptr);
    label.attachToProperty(52, "UI_TEST_NAME");
    EXPECT_EQ(label.getText(), "mp - deep BASS");
    label.setTextCase();
    EXPECT_EQ(label.textCase, 4);
    // The expected text comes from the same conversion function, so this checks that the label
    // applies the case and not what the case does.
    EXPECT_EQ(label.getText(), applyTextCase("mp - deep BASS", 4));

    // Once in case 4, a second call changes nothing (no refresh).
    label.setText("left alone", juce::dontSendNotification);
    label.setTextCase();
    EXPECT_EQ(label.getText(), "left alone");

    // The label follows the tree without another attach and converts the new text as well.
    node().setProperty("UI_TEST_NAME", "new name", nullptr);
    EXPECT_EQ(label.getText(), applyTextCase("new name", 4));

    QXVPropertyLabel missing(instance.processor.get());
    // Stale text in the label shows that attaching to an absent property clears it.
    missing.setText("stale", juce::dontSendNotification);
    missing.attachToProperty(52, "UI_TEST_ABSENT");
    EXPECT_EQ(missing.getText(), "");
}

TEST_F(PropertyLabelTest, ACommitStoresTheCaseConvertedTextAsAStringOnScreen)
{
    if (actualScreen() == "none")
        GTEST_SKIP() << "needs a display";
    juce::Component window;
    window.setSize(200, 60);
    window.addAndMakeVisible(label);
    UiDriver driver(window);
    ASSERT_TRUE(driver.isReady());
    // Stored as a number on purpose: the label shows it as "12", and the commit below has to turn
    // the property into a string.
    node().setProperty("UI_TEST_NAME", 12, nullptr);
    label.attachToProperty(52, "UI_TEST_NAME");
    EXPECT_EQ(label.getText(), "12");
    label.setTextCase();
    label.setSize(120, 20);
    label.showEditor();
    auto* editor = label.getCurrentTextEditor();
    ASSERT_NE(editor, nullptr);
    editor->setText("my " + QXVGlyphs::flat() + " preset");
    // The key goes straight to the editor and must be reported as handled. The editor closes later
    // through the message queue, hence the wait.
    EXPECT_TRUE(editor->keyPressed(juce::KeyPress(juce::KeyPress::returnKey)));
    ASSERT_TRUE(dispatchUntil([&] { return label.getCurrentTextEditor() == nullptr; }, 1000));
    const auto stored = node().getProperty("UI_TEST_NAME");
    EXPECT_TRUE(stored.isString());
    // The flat glyph survives the commit. Only the text case changes what was entered.
    EXPECT_EQ(stored.toString(), applyTextCase("my " + QXVGlyphs::flat() + " preset", 4));
    EXPECT_EQ(label.getText(), stored.toString());

    // The editor opens on plain accidentals.
    node().setProperty("UI_TEST_NAME", "B" + QXVGlyphs::flat(), nullptr);
    label.showEditor();
    ASSERT_NE(label.getCurrentTextEditor(), nullptr);
    EXPECT_EQ(label.getCurrentTextEditor()->getText(), "Bb");
    label.hideEditor(true);
}
