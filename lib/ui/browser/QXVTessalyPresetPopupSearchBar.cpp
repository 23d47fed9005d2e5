/*
 * Couples a one-line text field with a callback, so that its owner runs a search whenever the text
 * changes, Return is pressed or the text is cleared. These paths meet in search(), which records
 * the text in reportedText before calling onSearch. The change handler compares the field with
 * that record, so a late change notice for text already searched ends there. The layout takes its
 * proportions from the height: a square at each end and the field between them.
 */
#include "ui/browser/QXVTessalyPresetPopupSearchBar.h"

#include "constants/QXVFonts.h"
#include "ui/toolkit/QXVLooks.h"

#include <QXVBinaryData.h>

QXVTessalyPresetPopupSearchBar::QXVTessalyPresetPopupSearchBar(QXVProcessorInterface* processorInterface,
                                                               const juce::String& placeholder)
    : QXVComponent(processorInterface)
{
    getShadow().setDrawingEnabled(false, false);

    textField = std::make_unique<QXVTextEditor>(processorInterface);
    auto& editor = textField->editor;
    editor.setTextToShowWhenEmpty(placeholder, juce::Colour(iconColour));
    editor.setLookAndFeel(&feel);
    editor.setFont(QXVFonts::inter10());
    editor.applyFontToAllText(QXVFonts::inter10());
    editor.setColour(juce::TextEditor::textColourId, juce::Colour(textColour));
    editor.setJustification(juce::Justification::centredLeft);
    editor.setInputRestrictions(maxTextLength);
    addAndMakeVisible(*textField);
    // The field reports its changes a moment later: one that clear() has
    // reported already is not reported again.
    editor.onTextChange = [this]
    {
        clearButton->setVisible(textField->editor.getTotalNumChars() > 0);
        // After clear() the record is already empty, so a late notice finds the two texts equal
        // and starts no second search. Return skips this test and repeats the search for unchanged
        // text.
        if (textField->editor.getText() != reportedText)
            search();
    };
    editor.onReturnKey = [this] { search(); };

    clearButton = std::make_unique<QXVButton>(processorInterface);
    clearButton->setClickingTogglesState(false);
    clearButton->setStyle(QXVButtonLook::FlatSVG);
    if (auto* style = clearButton->style.get())
    {
        style->icon =
            QXVSvg(QXVBinaryData::Search_Exit_svg, static_cast<size_t>(QXVBinaryData::Search_Exit_svgSize));
        style->icon.recolourMode = QXVSvg::strokeOnly;
        style->icon.setColour(juce::Colour(iconColour));
    }
    clearButton->setTooltip("Clear search");
    clearButton->onClick = [this] { clear(); };
    addChildComponent(*clearButton);

    magnifier.setData(QXVBinaryData::Search_Magnify_svg,
                      static_cast<size_t>(QXVBinaryData::Search_Magnify_svgSize));
    magnifier.setColour(juce::Colour(iconColour));
}

QXVTessalyPresetPopupSearchBar::~QXVTessalyPresetPopupSearchBar()
{
    clearButton.reset();
    // The editor holds a plain pointer to feel, so it is detached before either of them goes.
    if (textField != nullptr)
        textField->editor.setLookAndFeel(nullptr);
    textField.reset();
}

void QXVTessalyPresetPopupSearchBar::search()
{
    reportedText = textField->editor.getText();
    if (onSearch)
        onSearch();
}

void QXVTessalyPresetPopupSearchBar::clear()
{
    auto& editor = textField->editor;
    editor.clear();
    editor.repaint();
    clearButton->setVisible(false);
    // Runs at once rather than waiting for the field's own notice, so the owner sees the empty
    // text before the focus moves.
    search();
    if (editor.hasKeyboardFocus(true))
        editor.giveAwayKeyboardFocus();
    giveAwayKeyboardFocus();
}

void QXVTessalyPresetPopupSearchBar::resized()
{
    const int w = getWidth(), h = getHeight();
    // At 300 by 30 the field gets x 30 and width 240; jmax keeps the width from going negative
    // when the bar is narrower than two squares.
    textField->setBounds(h, 0, juce::jmax(0, w - 2 * h), h);
    if (textField->getShadow().isDrawingEnabled())
    {
        textField->getShadow().setDrawingEnabled(false, false);
        textField->repaint();
    }
    clearButton->setBounds(w - h, 0, h, h);
    background.clear();
    const float fh = static_cast<float>(h);
    background.addRoundedRectangle(0.0f, 0.0f, static_cast<float>(w), fh, fh / 2.0f);
    getShadow().setShadowPath(background);
}

void QXVTessalyPresetPopupSearchBar::paint(juce::Graphics& g)
{
    if (!g.getClipBounds().isEmpty() && !background.isEmpty())
    {
        g.setColour(juce::Colour(fillColour));
        g.fillPath(background);
    }
    const float cy = static_cast<float>(getHeight()) / 2.0f;
    // The huge box only serves to fix a centre: 16.5 - 10000 + 20000 / 2 = 16.5 across, and cy
    // down.
    magnifier.drawAt(g, {16.5f - 10000.0f, cy - 10000.0f, 20000.0f, 20000.0f}, juce::Justification::centred);
}
