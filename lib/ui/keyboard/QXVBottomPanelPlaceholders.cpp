#include "ui/keyboard/QXVBottomPanelPlaceholders.h"

#include "constants/QXVFonts.h"

#include <QXVBinaryData.h>

//==============================================================================
QXVPlaceholderKeyboardTab::QXVPlaceholderKeyboardTab(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface)
{
    getShadow().setDrawingEnabled(false, false);
    setRepaintsOnMouseActivity(true);
    powerButton = std::make_unique<QXVButton>(processorInterface);
    powerButton->setStyle(3);
    powerButton->style->icon = QXVSvg(QXVBinaryData::FX_Power_Button_svg, QXVBinaryData::FX_Power_Button_svgSize);
    powerButton->iconRotationOff = juce::MathConstants<float>::halfPi;
    auto& style = *powerButton->style;
    style.colourOff = juce::Colour(normalIconColours[0]);
    style.colourOffOver = juce::Colour(normalIconColours[1]);
    style.colourOn = juce::Colour(normalIconColours[2]);
    style.colourOnOver = juce::Colour(normalIconColours[3]);
    addAndMakeVisible(*powerButton);
}

QXVPlaceholderKeyboardTab::~QXVPlaceholderKeyboardTab() = default;

void QXVPlaceholderKeyboardTab::mouseUp(const juce::MouseEvent& e)
{
    if (!e.mouseWasDraggedSinceMouseDown() && onClick)
        onClick();
}

void QXVPlaceholderKeyboardTab::paint(juce::Graphics& g)
{
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    juce::Path body;
    body.addRoundedRectangle(0.5f, 0.5f, juce::jmax(w - 1.0f, 0.0f), juce::jmax(h - 1.0f, 0.0f), 9.0f, 9.0f,
                             curveTopLeft, curveTopRight, curveBottomLeft, curveBottomRight);
    g.setColour(juce::Colour(isSelected ? 0xff8d7affu : 0xff1c1f24u));
    g.fillPath(body);
    g.setGradientFill(outlineFill);
    g.strokePath(body, juce::PathStrokeType(1.0f));
    g.setColour(juce::Colour(0xffe4e4ebu));
    g.setFont(QXVFonts::inter10());
    g.addTransform(juce::AffineTransform::rotation(-juce::MathConstants<float>::halfPi, w / 2.0f, h / 2.0f));
    g.drawText(text, juce::Rectangle<float>(tabKind == 0 ? -15.0f : -17.0f, 25.0f, 52.0f, 23.0f),
               juce::Justification::centredLeft, true);
}

void QXVPlaceholderKeyboardTab::resized()
{
    powerButton->setBounds(0, 6, getWidth(), 13);
}

//==============================================================================
QXVPlaceholderWheelPanel::QXVPlaceholderWheelPanel(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface)
{
}

void QXVPlaceholderWheelPanel::paint(juce::Graphics& g)
{
    // The two wheels' tracks, right of the tabs' 25 pixels.
    g.setColour(juce::Colour(0xff353d47u));
    for (const int x : {41, 100})
        g.drawRoundedRectangle(juce::Rectangle<float>(static_cast<float>(x), 23.0f, 27.0f, 108.0f).reduced(0.25f),
                               8.0f, 0.5f);
}

//==============================================================================
QXVPlaceholderGeneratorPanel::QXVPlaceholderGeneratorPanel(QXVProcessorInterface* processorInterface,
                                                           juce::String panelTitle)
    : QXVComponent(processorInterface), title(std::move(panelTitle))
{
}

void QXVPlaceholderGeneratorPanel::setGeneratorActive(bool active)
{
    generatorActive = active;
    for (auto* child : getChildren())
        child->setEnabled(active);
    repaint();
}

void QXVPlaceholderGeneratorPanel::paint(juce::Graphics& g)
{
    g.setColour(juce::Colour(0xff1c1f24u));
    g.fillRoundedRectangle(getLocalBounds().toFloat(), 8.0f);
    g.setColour(juce::Colour(generatorActive ? 0xffe4e4ebu : 0xff6f788au));
    g.setFont(QXVFonts::inter14());
    g.drawText(title, getLocalBounds(), juce::Justification::centred, true);
}
