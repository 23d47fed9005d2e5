/*
 * Draws a label whose visible text is worked out at each paint from the stored text, so the text
 * of the label itself stays as it was set. paint() asks getDisplayedText() and
 * getDisplayedTextColour() for the result, adds the optional prefix and keeps the laid-out string.
 * While the label is edited, paint() draws nothing. The text editor takes over, with its pill
 * background and caret coming from the nested look-and-feel, and its colours, font and indents
 * from styleInPlaceEditor(), which resized() calls.
 */
#include "QXVLabel.h"

#include "constants/QXVFonts.h"
#include "constants/QXVPalette.h"
#include "ui/toolkit/QXVComponent.h"
#include "ui/toolkit/QXVDrawingHelpers.h"
#include "ui/toolkit/QXVLockStateQuery.h"

std::atomic<int> QXVLabel::numInstances{0};

QXVLabel::QXVLabelLookAndFeel::QXVLabelLookAndFeel(QXVProcessorInterface* processorInterface)
    : QXVProcessorAccess(processorInterface)
{
}

QXVLabel::QXVLabelLookAndFeel::~QXVLabelLookAndFeel() = default;

void QXVLabel::QXVLabelLookAndFeel::fillTextEditorBackground(juce::Graphics& g, int width, int height,
                                                             juce::TextEditor&)
{
    if (!drawEditorBackground)
        return;
    g.setColour(juce::Colour(editorBackgroundColour));
    shadowRenderer.setStyle(editorShadowStyle);
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    juce::Path pill;
    // Without a fixed radius the ends are half circles: a 20 high editor gets a radius of 10.
    pill.addRoundedRectangle(0.0f, 0.0f, w, h,
                             useFixedCornerRadius ? static_cast<float>(cornerRadius) : h / 2.0f);
    g.fillPath(pill);
    // The kept shadow belongs to the last outline; a resized editor needs a new one.
    if (!QXVShadowRenderer::outlinesEqual(pill, shadowRenderer.getLastOutline()))
        shadowRenderer.markStale();
    shadowRenderer.render(g, {0, 0, width, height}, pill);
}

void QXVLabel::QXVLabelLookAndFeel::drawTextEditorOutline(juce::Graphics&, int, int, juce::TextEditor&) {}

juce::CaretComponent* QXVLabel::QXVLabelLookAndFeel::createCaretComponent(juce::Component* keyFocusOwner)
{
    // Ownership passes to the text editor that asked for the caret.
    auto* caret = new juce::CaretComponent(keyFocusOwner);
    caret->setColour(juce::CaretComponent::caretColourId, juce::Colour(caretColour));
    return caret;
}

QXVLabel::QXVLabel(QXVProcessorInterface* processorInterface)
    : juce::Label({}, {}), QXVProcessorAccess(processorInterface), labelLookAndFeel(processorInterface)
{
    ++numInstances;
    labelLookAndFeel.setColour(juce::TextEditor::textColourId, juce::Colour(defaultTextColour));
    labelLookAndFeel.setColour(juce::TextEditor::highlightColourId, QXVPalette::transparent);
    labelLookAndFeel.setColour(juce::TextEditor::highlightedTextColourId, juce::Colour(defaultTextColour));
    QXVComponent::setCachedImageEnabled(*this, true);
    setFont(QXVFonts::inter10());
    setJustificationType(juce::Justification::centred);
    setLookAndFeel(&labelLookAndFeel);
}

QXVLabel::~QXVLabel()
{
    // Told while the nested look-and-feel still exists.
    setLookAndFeel(nullptr);
    --numInstances;
}

bool QXVLabel::showsLockBrackets() const
{
    // The parent is looked up at each call, so a label moved to another parent follows that one.
    // Without a parent, or with one that doesn't answer lock queries, the cast gives null and no
    // brackets are shown.
    const auto* query = dynamic_cast<const QXVLockStateQuery*>(getParentComponent());
    return query != nullptr && query->isBindingLocked() && query->isContextMenuEnabled();
}

juce::String QXVLabel::getDisplayedText() const
{
    // The order matters: removals match the stored case and can't touch the lock brackets, which
    // are added afterwards. "Osc Level" with "Osc " removed, locked and upper-cased, gives
    // "[LEVEL]".
    auto text = getText();
    for (const auto& removed : textsToRemove)
        if (removed.isNotEmpty())
            text = text.replace(removed, {});
    if (showsLockBrackets())
        text = "[" + text + "]";
    return upperCase ? text.toUpperCase() : text;
}

juce::Colour QXVLabel::getDisplayedTextColour() const
{
    // Hovering counts only while enabled; a disabled label dims only through dimWhileDisabled.
    const bool enabled = isEnabled();
    if (!(dimOnHover && enabled && isPointerOver()) && !(dimWhileDisabled && !enabled))
        return textColour;
    // The cast cuts off the fraction: at a factor of 0.5, 255 becomes 127. Alpha is left unscaled.
    const auto dim = [](juce::uint8 channel)
    { return static_cast<juce::uint8>(static_cast<float>(channel) * hoverDimming); };
    return juce::Colour::fromRGBA(dim(textColour.getRed()), dim(textColour.getGreen()),
                                  dim(textColour.getBlue()), textColour.getAlpha());
}

void QXVLabel::paint(juce::Graphics& g)
{
    const auto text = getDisplayedText();
    const auto colour = getDisplayedTextColour();
    if (upperCase)
        prefixText = prefixText.toUpperCase();
    if (isBeingEdited())
    {
        // Cleared so that the kept layout doesn't report text that this paint left out.
        lastAttributedText = {};
        return;
    }

    const auto& font = getFont();
    juce::AttributedString layout;
    if (prefixText.isNotEmpty())
    {
        layout.append(makeTextWithAccidentals(prefixText, font, prefixColour));
        layout.append("  ");
        layout.append(makeTextWithAccidentals(text, font, colour));
    }
    else
    {
        // Only a text without a prefix turns wrapping off; the prefixed layout keeps JUCE's
        // default of wrapping by word.
        layout = makeTextWithAccidentals(text, font, colour);
        layout.setWordWrap(juce::AttributedString::none);
    }
    layout.setJustification(getJustificationType());
    layout.draw(g, getLocalBounds().toFloat());
    lastAttributedText = std::move(layout);
}

void QXVLabel::styleInPlaceEditor(juce::TextEditor& editor, const juce::Font& font)
{
    // The text already in the editor takes the light colour too.
    editor.applyColourToAllText(juce::Colour(editorTextColour), true);
    // A transparent highlight with an unchanged text colour leaves a selection without visible
    // marking.
    editor.setColour(juce::TextEditor::highlightColourId, QXVPalette::transparent);
    editor.setColour(juce::TextEditor::highlightedTextColourId, juce::Colour(editorTextColour));
    editor.applyFontToAllText(font);
    if (editor.getLeftIndent() != 0 || editor.getTopIndent() != 0)
        editor.setIndents(0, 0);
    editor.setPopupMenuEnabled(false);
}

void QXVLabel::resized()
{
    // JUCE also calls resized() when a label opens its editor, so a new editor is styled here
    // before any change of size. Null means that no edit is in progress.
    auto* editor = getCurrentTextEditor();
    if (editor == nullptr)
        return;
    styleInPlaceEditor(*editor, getFont());
    editor->setBounds(getLocalBounds());
}
