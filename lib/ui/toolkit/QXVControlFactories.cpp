/*
 * Builds buttons and dropdowns that already wear their look, plus a gradient and two help texts.
 * Each control is made on the heap, given its look through setStyle, adjusted where that look
 * needs it, and handed to the caller, who owns it. The order matters for the buttons: their
 * colours, font and icon are written into the style object, so setStyle has to run first.
 */
#include "QXVControlFactories.h"

#include "constants/QXVFonts.h"
#include "constants/QXVPalette.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVDropdown.h"
#include "ui/toolkit/QXVLooks.h"

#include <QXVBinaryData.h>

juce::ColourGradient makeCentreFadeGradient(juce::Point<float> p1, juce::Point<float> p2)
{
    const auto alpha = [](int a) { return QXVPalette::violet2.withAlpha(static_cast<juce::uint8>(a)); };
    // Between the stops the alpha blends evenly: at 0.2, half way from 0xab (171) to 0x1c (28), it
    // is about 100.
    juce::ColourGradient gradient(alpha(0xab), p1, alpha(0xab), p2, false);
    gradient.addColour(0.4, alpha(0x1c));
    gradient.addColour(0.5, alpha(0x00));
    gradient.addColour(0.6, alpha(0x1c));
    return gradient;
}

bool setButtonIcon(QXVButton& button, const void* data, size_t size)
{
    // A button without a style has nowhere to keep an icon, so false can mean that nothing was set
    // as well as that nothing changed.
    if (button.style == nullptr)
        return false;
    auto& icon = button.style->icon;
    // This compares the address and the size, not the contents, so equal bytes at another address
    // count as a new icon and are parsed again.
    if (icon.getRawData() == data && icon.getRawSize() == size)
        return false;
    icon = QXVSvg(data, size);
    button.repaint();
    return true;
}

std::unique_ptr<QXVButton> createIconButton(QXVProcessorInterface* processorInterface)
{
    auto button = std::make_unique<QXVButton>(processorInterface);
    button->setStyle(QXVButtonLook::FlatSVG);
    setButtonIcon(*button, QXVBinaryData::FX_Power_Button_svg,
                  static_cast<size_t>(QXVBinaryData::FX_Power_Button_svgSize));

    const float quarterTurn = juce::MathConstants<float>::halfPi;
    if (button->iconRotationOff != quarterTurn || button->iconRotationOn != quarterTurn)
    {
        button->iconRotationOff = quarterTurn;
        button->iconRotationOn = quarterTurn;
        // The style's icon carries a rotation of its own, so it is set along with the button's two
        // values.
        button->style->icon.rotation = quarterTurn;
        button->repaint();
    }

    auto& style = *button->style;
    style.colourOff = QXVPalette::violet2;
    style.colourOffOver = QXVPalette::violet1;
    style.colourOn = QXVPalette::grey5;
    style.colourOnOver = getPaletteCompanionColour(QXVPalette::grey5);
    return button;
}

std::unique_ptr<QXVButton> createTextOneButton(QXVProcessorInterface* processorInterface)
{
    auto button = std::make_unique<QXVButton>(processorInterface);
    button->setStyle(QXVButtonLook::TextOne);
    auto& style = *button->style;
    style.font = QXVFonts::inter10();
    // The colours are copied once, here, so a later change to the off colours has to be repeated
    // for the on colours.
    style.colourOn = style.colourOff;
    style.colourOnOver = style.colourOffOver;
    return button;
}

namespace
{
std::unique_ptr<QXVDropdown> makeDropdown(QXVProcessorInterface* processorInterface,
                                          QXVDropdownLook::Look style)
{
    auto dropdown = std::make_unique<QXVDropdown>(processorInterface);
    // Replaces (and deletes) the default style and rebuilds the look from the new one.
    dropdown->setStyle(style);
    return dropdown;
}
} // namespace

std::unique_ptr<QXVDropdown> createDarkPrimaryDropdown(QXVProcessorInterface* processorInterface)
{
    return makeDropdown(processorInterface, QXVDropdownLook::DarkPrimary);
}

std::unique_ptr<QXVDropdown> createFlatTextDropdown(QXVProcessorInterface* processorInterface)
{
    return makeDropdown(processorInterface, QXVDropdownLook::FlatText);
}

juce::String makeFilterInputHelpText(int filterNumber)
{
    return "Filter Input\n\nChoose which sound sources will be sent through Filter " +
           juce::String(filterNumber) + ".";
}

juce::String makeModulationDepthHelpText(const juce::String& name)
{
    // Trimming keeps the sentence tidy: " Cutoff " gives "applied to Cutoff." with the full stop
    // right after the name.
    return "Modulation Depth\n\nAdjust the depth of the internal modulation applied to " + name.trim() +
           ". Setting this to 0% will enable manual control with no modulation.";
}
