#include "ui/instrument/QXVCreateUserPackView.h"

#include "constants/QXVFonts.h"
#include "ui/toolkit/button_styles/QXVBS_ActionableIssuePanelButton.h"

#include <QXVBinaryData.h>

namespace
{
constexpr int margin = 24;
constexpr int titleTop = 16;
constexpr int fieldTop = 52;
constexpr int fieldHeight = 30;
constexpr int closeSize = 24;
} // namespace

QXVCreateUserPackView::Panel::Panel(QXVProcessorInterface* processorInterface, QXVCreateUserPackView& view)
    : QXVComponent(processorInterface), owner(view)
{
    closeButton = std::make_unique<QXVButton>(processorInterface);
    closeButton->setClickingTogglesState(false);
    closeButton->setStyle(3);
    closeButton->style->icon =
        QXVSvg(QXVBinaryData::Floating_Panel_Exit_Icon_svg, QXVBinaryData::Floating_Panel_Exit_Icon_svgSize);
    closeButton->onClick = [this] { owner.setVisible(false); };
    addAndMakeVisible(*closeButton);

    nameField = std::make_unique<QXVTextEditor>(processorInterface);
    auto& field = nameField->editor;
    field.setLookAndFeel(&feel);
    field.setTextToShowWhenEmpty("Enter pack name", juce::Colour(placeholderColour));
    nameField->getShadow().setDrawingEnabled(false, false);
    field.setFont(QXVFonts::inter12());
    field.setColour(juce::TextEditor::textColourId, juce::Colour(nameColour));
    field.setJustification(juce::Justification::centred);
    field.onReturnKey = [this] { returnPressed(); };
    addAndMakeVisible(*nameField);

    createButton = std::make_unique<QXVButton>(processorInterface);
    createButton->setClickingTogglesState(false);
    createButton->setStyle(15);
    if (auto* style = dynamic_cast<QXVBS_ActionableIssuePanelButton*>(createButton->style.get()))
        style->roundBottomLeft = style->roundBottomRight = true;
    createButton->setButtonText("Create pack");
    createButton->onClick = [this] { _createPack(); };
    // Until packs can be created from here: disabled, and seen to be.
    createButton->setEnabled(false);
    createButton->setAlpha(0.5f);
    addAndMakeVisible(*createButton);

    field.applyFontToAllText(QXVFonts::inter12());
}

QXVCreateUserPackView::Panel::~Panel()
{
    nameField->editor.setLookAndFeel(nullptr);
}

void QXVCreateUserPackView::Panel::returnPressed()
{
    if (nameField->editor.getText().isEmpty() || !createButton->isEnabled())
        return;
    if (createButton->onClick)
        createButton->onClick();
}

void QXVCreateUserPackView::Panel::_createPack() {}

void QXVCreateUserPackView::Panel::resized()
{
    closeButton->setBounds(getWidth() - closeSize - 10, 10, closeSize, closeSize);
    nameField->setBounds(margin, fieldTop, getWidth() - 2 * margin, fieldHeight);
    createButton->setBounds(0, getHeight() - createButtonHeight, getWidth(), createButtonHeight);
}

void QXVCreateUserPackView::Panel::paint(juce::Graphics& g)
{
    g.setColour(juce::Colour(titleColour));
    g.setFont(QXVFonts::inter14());
    g.drawText("Create user pack", juce::Rectangle<int>(margin, titleTop, getWidth() - 2 * margin - closeSize, 20),
               juce::Justification::centredLeft, true);
}

QXVCreateUserPackView::QXVCreateUserPackView(QXVProcessorInterface* processorInterface)
    : QXVFloatingPanelBase(processorInterface), panel(processorInterface, *this)
{
    addAndMakeVisible(panel);
}

QXVCreateUserPackView::~QXVCreateUserPackView() = default;

juce::Rectangle<int> QXVCreateUserPackView::getPanelBounds() const
{
    return {getWidth() / 2 - cardWidth / 2, getHeight() / 2 - cardHeight / 2, cardWidth, cardHeight};
}

void QXVCreateUserPackView::resized()
{
    QXVFloatingPanelBase::resized();
    panel.setBounds(getPanelBounds());
}

void QXVCreateUserPackView::paint(juce::Graphics& g)
{
    paintPanel(g);
}
