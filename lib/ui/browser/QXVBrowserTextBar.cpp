/*
 * Lays out and paints a pill-shaped search field with a magnifier, a text editor and a clear
 * button. Typing only shows or hides the clear button; Return and the clear button call
 * onTextCommitted, so the owner hears of finished input rather than each keystroke. The outline
 * built in resized serves the fill, the stroke and the shadow alike.
 */
#include "QXVBrowserTextBar.h"

#include "constants/QXVFonts.h"
#include "ui/toolkit/QXVLooks.h"

#include <QXVBinaryData.h>

QXVBrowserTextBar::QXVBrowserTextBar(QXVProcessorInterface* processorInterface,
                                     const juce::String& placeholder)
    : QXVComponent(processorInterface)
{
    getShadow().setDrawingEnabled(false, false);
    outline.setUsingNonZeroWinding(true);

    textEditor = std::make_unique<QXVTextEditor>(processorInterface);
    // The field draws the pill; the editor's own pill shadow would darken its text area.
    textEditor->getShadow().setDrawingEnabled(false, false);
    auto& editor = textEditor->editor;
    editor.setTextToShowWhenEmpty(placeholder, juce::Colour(placeholderColour));
    // The editor keeps only a pointer to feel, which the destructor therefore detaches.
    editor.setLookAndFeel(&feel);
    editor.setFont(QXVFonts::inter10());
    // setFont affects text added later; this call restyles what the editor already holds.
    editor.applyFontToAllText(QXVFonts::inter10());
    editor.setColour(juce::TextEditor::textColourId, juce::Colour(textColour));
    editor.setJustification(juce::Justification::centredLeft);
    editor.setInputRestrictions(maxTextLength);
    addAndMakeVisible(*textEditor);

    editor.onReturnKey = [this] { commit(); };
    editor.onTextChange = [this] { updateClearButton(); };

    clearButton = std::make_unique<QXVButton>(processorInterface);
    clearButton->setStyle(QXVButtonLook::FlatSVG);
    clearButton->setClickingTogglesState(false);
    clearButton->style->icon =
        QXVSvg(QXVBinaryData::Search_Exit_svg, static_cast<size_t>(QXVBinaryData::Search_Exit_svgSize));
    clearButton->style->icon.recolourMode = QXVSvg::strokeOnly;
    // Added without being made visible, because the field starts empty.
    addChildComponent(*clearButton);
    clearButton->onClick = [this]
    {
        // The text is cleared before the commit so that the receiver reads an empty field. Focus
        // is given up last, with a second request if the editor or a child of it still holds it.
        clearText();
        commit();
        giveAwayKeyboardFocus();
        if (textEditor != nullptr && textEditor->editor.hasKeyboardFocus(true))
            textEditor->editor.giveAwayKeyboardFocus();
    };

    searchIcon.setData(QXVBinaryData::Search_Magnify_svg,
                       static_cast<size_t>(QXVBinaryData::Search_Magnify_svgSize));
    searchIcon.setColour(juce::Colour(placeholderColour));
}

QXVBrowserTextBar::~QXVBrowserTextBar()
{
    // The button goes first because its click handler uses the editor.
    clearButton.reset();
    if (textEditor != nullptr)
        textEditor->editor.setLookAndFeel(nullptr);
    textEditor.reset();
}

void QXVBrowserTextBar::commit()
{
    if (onTextCommitted)
        onTextCommitted();
}

void QXVBrowserTextBar::updateClearButton()
{
    clearButton->setVisible(!textEditor->editor.isEmpty());
}

// Does not commit, so a caller that wants the owner told must call commit itself.
void QXVBrowserTextBar::clearText()
{
    auto& editor = textEditor->editor;
    editor.clear(); // also forgets the undo history
    editor.resized();
    editor.repaint();
    // Hidden directly, since clearing the editor this way does not report a text change.
    clearButton->setVisible(false);
}

void QXVBrowserTextBar::resized()
{
    const int w = getWidth(), h = getHeight();
    textEditor->setBounds(40, 0, 145, h);
    // A square at the right end: in a field 220 by 30 it starts at x 190, clear of the editor,
    // which ends at 185.
    clearButton->setBounds(w - h, 0, h, h);
    // The path must be emptied first, or each resize would add another pill to it.
    outline.clear();
    // The size is reduced by 1 to match the half-pixel inset, and held at zero for an empty
    // component.
    const float fw = juce::jmax(static_cast<float>(w) - 1.0f, 0.0f);
    const float fh = juce::jmax(static_cast<float>(h) - 1.0f, 0.0f);
    outline.addRoundedRectangle(0.5f, 0.5f, fw, fh, static_cast<float>(h) / 2.0f,
                                static_cast<float>(h) / 2.0f, true, true, true, true);
    // The shadow path is handed over again here so that it follows the new size.
    getShadow().setShadowPath(outline);
}

void QXVBrowserTextBar::paint(juce::Graphics& g)
{
    if (!outline.isEmpty() && !g.getClipBounds().isEmpty())
    {
        g.setColour(juce::Colour(fillColour));
        g.fillPath(outline);
    }
    g.setColour(juce::Colour(outlineColour));
    g.strokePath(outline,
                 juce::PathStrokeType(1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    const auto centre = getIconCentre();
    searchIcon.drawAt(g, {centre.x - 10000.0f, centre.y - 10000.0f, 20000.0f, 20000.0f},
                      juce::Justification::centred);
}
