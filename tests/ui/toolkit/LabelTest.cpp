/*
 * Checks how a label composes the text it draws, how it reacts to the mouse, and how its in-place
 * editor looks. Most checks set plain fields on the label, force a paint, and read back the
 * attributed text that the paint left behind, so they compare strings, colours and fonts instead
 * of pixels. The two on-screen tests need a real display: one moves the mouse through a driver,
 * the other opens the editor and samples its picture at two scales.
 */
#include "ui/UiTestSupport.h"

#include "constants/QXVFonts.h"
#include "constants/QXVGlyphs.h"
#include "support/UiDriver.h"
#include "ui/toolkit/QXVCachedComponent.h"
#include "ui/toolkit/QXVDrawingHelpers.h"
#include "ui/toolkit/QXVLabel.h"
#include "ui/toolkit/QXVLockStateQuery.h"

using namespace tessaly::test::ui;
using tessaly::test::ScopedTestFolders;
using tessaly::test::UiDriver;

namespace
{
// A parent that answers the lock query the way a bound dropdown does.
struct LockingParent : juce::Component, QXVLockStateQuery
{
    // Both answers come from plain fields at the time of the call, so a test can change them after
    // the label has been added to this parent.
    bool isBindingLocked() const override { return locked; }
    bool isContextMenuEnabled() const override { return menuEnabled; }
    bool locked = false;
    bool menuEnabled = false;
};

// The runs of an attributed text as "text@AARRGGBB" pieces.
juce::String runsOf(const juce::AttributedString& text)
{
    juce::StringArray runs;
    for (int i = 0; i < text.getNumAttributes(); ++i)
    {
        const auto& a = text.getAttribute(i);
        // The range end is exclusive and the colour is written with its alpha. A prefix "LFO" with
        // text "Rate" has the ranges 0 to 5 and 5 to 9, giving "LFO  @FF8D7AFF|Rate@FFE4E4EB". A
        // text without attributes gives an empty string.
        runs.add(text.getText().substring(a.range.getStart(), a.range.getEnd()) + "@" +
                 a.colour.toDisplayString(true));
    }
    return runs.joinIntoString("|");
}

class LabelTest : public ::testing::Test
{
protected:
    // Paints the label (as its parent's repaint would) and returns what it drew.
    const juce::AttributedString& paintOf(QXVLabel& label)
    {
        // The label keeps a cached image, and fields such as prefixText are set without telling
        // it. Repainting marks the image as stale, so the snapshot runs the label's paint code
        // with the new fields.
        label.repaint();
        snapshotOf(label);
        // Refers to the label's latest drawing, so callers read it before they paint the same
        // label again.
        return label.getLastAttributedText();
    }

    ScopedTestFolders folders;
    Instance instance;
};
} // namespace

TEST_F(LabelTest, StartsWithTheEditorsLook)
{
    // Taken as a difference, since other labels may already exist. The inner block ends the
    // label's life before the count is compared again.
    const int before = QXVLabel::getNumInstances();
    {
        QXVLabel label(instance.processor.get());
        EXPECT_EQ(QXVLabel::getNumInstances(), before + 1);
        EXPECT_EQ(label.textColour, juce::Colour(0xff6f788a));
        EXPECT_EQ(label.getFont(), QXVFonts::inter10());
        EXPECT_EQ(label.getJustificationType(), juce::Justification(juce::Justification::centred));
        EXPECT_NE(dynamic_cast<QXVCachedComponent*>(label.getCachedComponentImage()), nullptr);
        // Compares addresses: the label uses the look object it carries itself, not a shared
        // default one.
        EXPECT_EQ(&label.getLookAndFeel(), &label.labelLookAndFeel);
        EXPECT_EQ(label.getProcessorInterface(), instance.processor.get());
        EXPECT_EQ(label.labelLookAndFeel.findColour(juce::TextEditor::textColourId),
                  juce::Colour(0xff6f788a));
        // A transparent highlight, together with a highlighted text colour equal to the normal
        // one, means selected text looks the same as unselected text.
        EXPECT_EQ(label.labelLookAndFeel.findColour(juce::TextEditor::highlightColourId),
                  juce::Colour(0x00000000));
        EXPECT_EQ(label.labelLookAndFeel.findColour(juce::TextEditor::highlightedTextColourId),
                  juce::Colour(0xff6f788a));
        EXPECT_FALSE(label.upperCase);
        EXPECT_FALSE(label.dimOnHover);
    }
    EXPECT_EQ(QXVLabel::getNumInstances(), before);
}

TEST_F(LabelTest, DrawsPrefixTextRemovalsAndAccidentals)
{
    QXVLabel label(instance.processor.get());
    label.setSize(120, 20);
    label.textColour = juce::Colour(0xffe4e4eb);
    label.prefixColour = juce::Colour(0xff8d7aff);
    const struct
    {
        const char* name;
        juce::String text;
        juce::String prefix;
        juce::StringArray removed;
        // The expected drawing in the form that runsOf gives. An empty prefix adds neither a run
        // nor the two spaces, and with no text either the whole result is empty.
        juce::String runs;
    } cases[] = {
        {"plain", "Cutoff", "", {}, "Cutoff@FFE4E4EB"},
        {"prefix, two spaces, text", "Rate", "LFO", {}, "LFO  @FF8D7AFF|Rate@FFE4E4EB"},
        {"every occurrence removed", "a-b-c--d", "", {"-", "c", ""}, "abd@FFE4E4EB"},
        {"empty", "", "", {}, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // One label serves all the cases, so each case sets text, prefix and removals anew and
        // nothing is left from the case before.
        label.setText(c.text, juce::dontSendNotification);
        label.prefixText = c.prefix;
        // The entries are taken out in turn: "a-b-c--d" loses "-" and becomes "abcd", then loses
        // "c" and becomes "abd". The empty entry must change nothing.
        label.textsToRemove = c.removed;
        EXPECT_EQ(runsOf(paintOf(label)), c.runs);
    }

    // Sharp signs in the symbol face, in the text and the prefix alike.
    label.textsToRemove.clear();
    label.prefixText = "Root";
    label.setText("F" + QXVGlyphs::sharp(), juce::dontSendNotification);
    const auto& drawn = paintOf(label);
    // The runs are the prefix with its spaces, "F", and the sharp sign. The assertion ends the
    // test on another count, before runs 1 and 2 are read.
    ASSERT_EQ(drawn.getNumAttributes(), 3);
    EXPECT_EQ(drawn.getAttribute(2).font.getTypefacePtr(), QXVFonts::roundedSymbolTypeface());
    // Only the sharp sign changes face; the letter before it keeps the label's own font.
    EXPECT_EQ(drawn.getAttribute(1).font, QXVFonts::inter10());
    EXPECT_EQ(drawn.getJustification(), juce::Justification(juce::Justification::centred));
}

TEST_F(LabelTest, UpperCaseChangesTheStoredPrefixForGood)
{
    QXVLabel label(instance.processor.get());
    label.setSize(100, 20);
    label.prefixText = "lfo";
    label.setText("rate", juce::dontSendNotification);
    label.upperCase = true;
    EXPECT_EQ(paintOf(label).getText(), "LFO  RATE");
    // Painting with upperCase writes the capitals back into prefixText. The text itself is
    // converted only for drawing, so after the flag is cleared "rate" returns while the prefix
    // stays "LFO".
    EXPECT_EQ(label.prefixText, "LFO");
    label.upperCase = false;
    EXPECT_EQ(paintOf(label).getText(), "LFO  rate");
    EXPECT_EQ(label.prefixText, "LFO");
}

TEST_F(LabelTest, LockBracketsComeOnlyFromALockedParentWithItsMenu)
{
    // All four combinations of the two flags. Brackets need both, so a lock alone leaves the text
    // as it is.
    const struct
    {
        bool locked, menuEnabled;
        const char* text;
    } cases[] = {
        {false, false, "Mode"}, {true, false, "Mode"}, {false, true, "Mode"}, {true, true, "[Mode]"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text + juce::String(c.locked ? " locked" : "") + (c.menuEnabled ? " menu" : ""));
        // Declared before the label, so the label is destroyed first and can leave its parent
        // while that still exists.
        LockingParent parent;
        QXVLabel label(instance.processor.get());
        parent.addAndMakeVisible(label);
        label.setBounds(0, 0, 80, 20);
        label.setText("Mode", juce::dontSendNotification);
        // Set after the label has its parent and text, so the brackets depend on the state at
        // painting and not on the state when the label was added.
        parent.locked = c.locked;
        parent.menuEnabled = c.menuEnabled;
        EXPECT_EQ(paintOf(label).getText(), c.text);
    }
    // A plain component does not implement the lock query, so the label must cope with a parent
    // that cannot answer.
    juce::Component elsewhere;
    QXVLabel label(instance.processor.get());
    elsewhere.addAndMakeVisible(label);
    label.setBounds(0, 0, 80, 20);
    label.setText("Mode", juce::dontSendNotification);
    EXPECT_EQ(paintOf(label).getText(), "Mode");
}

TEST(LabelOnScreen, DimsWhileHoveredUnlessDisabled)
{
    // Comes before the processor is created, so a run without a display skips the costly setup.
    // For that reason the test builds its own folders and instance instead of using the fixture.
    if (actualScreen() == "none")
        GTEST_SKIP() << "needs a display";
    ScopedTestFolders folders;
    Instance instance;
    // The parents are declared ahead of the labels and so outlive them.
    juce::Component window, disabledParent, elsewhere;
    window.setSize(300, 100);
    QXVLabel hovered(instance.processor.get()), disabled(instance.processor.get()),
        inDisabledParent(instance.processor.get());
    for (auto* label : {&hovered, &disabled, &inDisabledParent})
    {
        label->textColour = juce::Colour(0xffe4e4eb);
        label->dimOnHover = true;
        label->setText("Sub", juce::dontSendNotification);
    }
    window.addAndMakeVisible(hovered);
    hovered.setBounds(10, 10, 60, 20);
    window.addAndMakeVisible(disabled);
    disabled.setBounds(80, 10, 60, 20);
    disabled.setEnabled(false);
    window.addAndMakeVisible(disabledParent);
    disabledParent.setBounds(150, 10, 100, 40);
    disabledParent.addAndMakeVisible(inDisabledParent);
    inDisabledParent.setBounds(0, 0, 60, 20);
    // Disables the label only through its parent. Its own flag stays on, but a JUCE component
    // counts as enabled only if its parents are too.
    disabledParent.setEnabled(false);
    // Gives the mouse a place to rest inside the window but off the labels.
    window.addAndMakeVisible(elsewhere);
    elsewhere.setBounds(0, 60, 300, 40);

    UiDriver driver(window);
    ASSERT_TRUE(driver.isReady());
    // Only the first label dims: its red goes from 228 to 162 and its blue from 235 to 167, about
    // 71 percent each, with the alpha still full.
    const struct
    {
        const char* name;
        QXVLabel& label;
        juce::uint32 colour;
    } cases[] = {{"hovered", hovered, 0xffa2a2a7},
                 {"disabled", disabled, 0xffe4e4eb},
                 {"in a disabled parent", inDisabledParent, 0xffe4e4eb}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        driver.hover(c.label);
        // Checked twice, through the getter and in the painted run, so the reported colour and the
        // drawn one cannot drift apart.
        EXPECT_EQ(c.label.getDisplayedTextColour(), juce::Colour(c.colour));
        c.label.repaint();
        snapshotOf(c.label);
        ASSERT_EQ(c.label.getLastAttributedText().getNumAttributes(), 1);
        EXPECT_EQ(c.label.getLastAttributedText().getAttribute(0).colour, juce::Colour(c.colour));
    }
    driver.hover(elsewhere);
    EXPECT_EQ(hovered.getDisplayedTextColour(), juce::Colour(0xffe4e4eb))
        << "full colour once the mouse left";
}

TEST(LabelOnScreen, TheInPlaceEditorIsALightTextOnADarkPill)
{
    if (actualScreen() == "none")
        GTEST_SKIP() << "needs a display";
    ScopedTestFolders folders;
    Instance instance;
    juce::Component window;
    window.setSize(200, 60);
    QXVLabel label(instance.processor.get());
    window.addAndMakeVisible(label);
    label.setBounds(10, 10, 120, 20);
    UiDriver driver(window);
    ASSERT_TRUE(driver.isReady());
    label.setText("a", juce::dontSendNotification);
    label.setEditable(true);
    label.showEditor();
    auto* editor = label.getCurrentTextEditor();
    // The editor exists only while the label is being edited, so a null pointer here means that
    // showEditor did not open one.
    ASSERT_NE(editor, nullptr);

    label.repaint();
    snapshotOf(label);
    // If the label drew its text as well, it would show a second time behind the editor's own.
    EXPECT_EQ(label.getLastAttributedText().getNumAttributes(), 0) << "the label draws nothing while editing";
    EXPECT_EQ(editor->findColour(juce::TextEditor::textColourId), juce::Colour(0xfff2f2f5));
    EXPECT_EQ(editor->findColour(juce::TextEditor::highlightColourId), juce::Colour(0x00000000));
    EXPECT_EQ(editor->getBounds(), label.getLocalBounds());
    EXPECT_FALSE(editor->isPopupMenuEnabled());
    EXPECT_EQ(editor->getFont(), label.getFont());

    for (float scale : {1.0f, 2.0f})
    {
        SCOPED_TRACE(scale);
        const auto image = snapshotOf(label, scale);
        // Turns a position in the label into one in the image: (20, 10) is read at (40, 20) when
        // the scale is 2. The result is an ARGB number, so shifting it by 24 leaves the alpha.
        const auto at = [&](int x, int y)
        {
            return pixelAt(image, juce::roundToInt(static_cast<float>(x) * scale),
                           juce::roundToInt(static_cast<float>(y) * scale));
        };
        EXPECT_TRUE(colourIs(at(20, 10), 0xff282c33)) << "the pill";
        EXPECT_EQ(at(0, 0) >> 24, 0u) << "outside its round end";
        const auto shadowed = at(60, 1);
        // Compares the blue part, which is 0x33 in the plain pill colour. The alpha check after it
        // shows that the pixel is darker because of the shadow and not because it is see-through.
        EXPECT_LT(shadowed & 0xffu, 0x33u) << "the inner shadow darkens its top";
        EXPECT_GT(shadowed >> 24, 0xf0u);
    }
    EXPECT_EQ(label.labelLookAndFeel.shadowRenderer.getStyle(), 16);

    juce::CaretComponent* caret = nullptr;
    // The caret is nested deeper than the editor's direct children, so the whole tree below the
    // editor is searched.
    for (auto* c : collectDescendants(*editor))
        if (auto* found = dynamic_cast<juce::CaretComponent*>(c))
            caret = found;
    ASSERT_NE(caret, nullptr);
    EXPECT_EQ(caret->findColour(juce::CaretComponent::caretColourId), juce::Colour(0xffc9c9d2));
    // Closes the editor and drops its contents while the window still exists. JUCE deletes the
    // editor here, so the editor and caret pointers must not be used afterwards.
    label.hideEditor(true);
}
