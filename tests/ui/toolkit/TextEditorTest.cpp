/*
 * Tests a text field that takes keys only between a click into it and a click elsewhere, Return or
 * Escape. One test checks style and shadow with no window; the others share a fixture that puts
 * the field beside a second component and sends clicks and typing through a driver. While editing,
 * the field also listens to the whole desktop, so a click on the neighbour reaches it and ends the
 * edit. A shared journal of heard clicks shows when that listening starts and stops.
 */
#include "ui/UiTestSupport.h"

#include "constants/QXVFonts.h"
#include "support/UiDriver.h"
#include "ui/toolkit/QXVCachedComponent.h"
#include "ui/toolkit/QXVTextEditor.h"

using namespace tessaly::test::ui;
using tessaly::test::ScopedTestFolders;
using tessaly::test::UiDriver;

namespace
{
// A field that writes down each click it hears.
struct RecordingField : QXVTextEditor
{
    // Keeps a reference, so the journal must outlive the field.
    RecordingField(QXVProcessorInterface* p, Journal& j) : QXVTextEditor(p), journal(j) {}
    void mouseDown(const juce::MouseEvent& e) override
    {
        journal.add("click");
        QXVTextEditor::mouseDown(e);
    }
    Journal& journal;
};

// Something other than the field to click on.
struct Other : juce::Component
{
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colour(0xff353d47)); }
};

class TextFieldOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip here leaves field and driver null. TearDown still runs, and resetting a null
        // pointer does nothing.
        if (actualScreen() == "none")
            GTEST_SKIP() << "needs a display";
        window.setSize(300, 100);
        field = std::make_unique<RecordingField>(instance.processor.get(), journal);
        window.addAndMakeVisible(*field);
        field->setBounds(10, 10, 120, 24);
        window.addAndMakeVisible(other);
        other.setBounds(150, 10, 100, 60);
        field->editor.setText("preset", false);
        driver = std::make_unique<UiDriver>(window);
        ASSERT_TRUE(driver->isReady());
    }
    // The driver was built on the window with the field in it, so it goes first, and the field
    // follows while the journal and window still exist.
    void TearDown() override
    {
        driver.reset();
        field.reset();
    }

    bool editing() const { return field->editor.hasKeyboardFocus(true); }

    ScopedTestFolders folders;
    Instance instance;
    Journal journal;
    juce::Component window;
    Other other;
    std::unique_ptr<RecordingField> field;
    std::unique_ptr<UiDriver> driver;
};
} // namespace

TEST(TextField, IsStyledAndKeepsAPillShadow)
{
    ScopedTestFolders folders;
    Instance instance;
    QXVTextEditor field(instance.processor.get());
    field.setSize(120, 24);
    EXPECT_EQ(field.editor.getFont(), QXVFonts::inter10());
    EXPECT_EQ(field.editor.findColour(juce::TextEditor::textColourId), juce::Colour(0xff6f788a));
    EXPECT_EQ(field.editor.getJustificationType(), juce::Justification(juce::Justification::centred));
    EXPECT_FALSE(field.editor.isMultiLine());
    EXPECT_FALSE(field.editor.getWantsKeyboardFocus());
    EXPECT_FALSE(field.editor.isCaretVisible()) << "no caret, no caret timer, while idle";
    EXPECT_EQ(field.editor.getBounds(), juce::Rectangle<int>(0, 0, 120, 24));
    EXPECT_NE(dynamic_cast<QXVCachedComponent*>(field.getCachedComponentImage()), nullptr);
    EXPECT_TRUE(field.getShadow().isDrawingEnabled());
    EXPECT_FALSE(field.getShadow().hidesWhenDisabled());
    juce::Path pill;
    // The radius is half the height, 12 for 24 and later 15 for 30, so the shadow path has to be
    // rebuilt when the field is resized.
    pill.addRoundedRectangle(0.0f, 0.0f, 120.0f, 24.0f, 12.0f);
    EXPECT_TRUE(field.getShadow().usesShadowPath());
    EXPECT_TRUE(QXVShadowRenderer::outlinesEqual(field.getShadow().getShadowPath(), pill));
    field.setSize(200, 30);
    pill.clear();
    pill.addRoundedRectangle(0.0f, 0.0f, 200.0f, 30.0f, 15.0f);
    EXPECT_TRUE(QXVShadowRenderer::outlinesEqual(field.getShadow().getShadowPath(), pill));
}

TEST_F(TextFieldOnScreen, TakesKeysOnlyAfterAClickIntoIt)
{
    driver->type("abc");
    EXPECT_EQ(field->editor.getText(), "preset") << "typing before a click enters nothing";
    EXPECT_FALSE(editing());

    driver->click(field->editor);
    EXPECT_TRUE(editing());
    EXPECT_TRUE(field->editor.isCaretVisible());
    EXPECT_TRUE(field->isListeningToDesktop());
    // The range covers the six characters of "preset".
    EXPECT_EQ(field->editor.getHighlightedRegion(), juce::Range<int>(0, 6)) << "all its text selected";
    // Typing replaces the selection, so "lead" stands alone instead of being added to "preset".
    driver->type("lead");
    EXPECT_EQ(field->editor.getText(), "lead");
}

TEST_F(TextFieldOnScreen, AClickElsewhereTakesTheFocusAndTheDesktopListenerAway)
{
    driver->click(field->editor);
    ASSERT_TRUE(editing());
    // Drops the entry from the click that gave the focus, leaving only what the click on the
    // neighbour causes.
    journal.entries.clear();
    driver->click(other);
    EXPECT_FALSE(editing());
    EXPECT_FALSE(field->isListeningToDesktop());
    EXPECT_FALSE(field->editor.getWantsKeyboardFocus());
    EXPECT_FALSE(field->editor.isCaretVisible());
    EXPECT_EQ(journal.joined(), "click") << "heard through the desktop";
    journal.entries.clear();
    driver->type("zzz");
    EXPECT_EQ(field->editor.getText(), "preset");
    // Editing has ended and the desktop listener is gone, so the same click now leaves no entry.
    driver->click(other);
    EXPECT_TRUE(journal.entries.empty()) << "no longer listening";
}

TEST_F(TextFieldOnScreen, ReturnAndEscapeEndEditing)
{
    for (const auto& key :
         {juce::KeyPress(juce::KeyPress::returnKey), juce::KeyPress(juce::KeyPress::escapeKey)})
    {
        SCOPED_TRACE(key.getTextDescription());
        // The second pass starts from a field that has just given up the focus, so this also
        // checks that a click can start editing again.
        driver->click(field->editor);
        ASSERT_TRUE(editing());
        driver->key(key);
        // Waits for the focus to go instead of testing it straight after the key, with a limit so
        // that a stuck field fails the test.
        ASSERT_TRUE(UiDriver::settleUntil([&] { return !editing(); }, 1000));
        EXPECT_FALSE(field->editor.getWantsKeyboardFocus());
        const auto before = field->editor.getText();
        driver->type("q");
        EXPECT_EQ(field->editor.getText(), before);
    }
}

TEST_F(TextFieldOnScreen, AFieldDestroyedWhileFocusedLeavesNoListenerBehind)
{
    driver->click(field->editor);
    ASSERT_TRUE(field->isListeningToDesktop());
    // Destroys the field in the middle of an edit, when no click elsewhere or key has yet removed
    // its desktop listener, so its destruction has to do that.
    field.reset();
    journal.entries.clear();
    // With a listener left behind, this click would reach freed memory.
    driver->click(other);
    driver->click(window, {5.0f, 90.0f});
    UiDriver::settle(30);
    EXPECT_TRUE(journal.entries.empty()) << journal.joined();
}
