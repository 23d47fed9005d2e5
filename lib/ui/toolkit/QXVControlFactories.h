#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class QXVButton;
class QXVDropdown;
class QXVProcessorInterface;

// Ready-styled controls for the effect views and panels, the centre-fading
// gradient and two help texts with a number or a name put in. Message thread
// for the controls; the texts and the gradient anywhere.

// A linear gradient from p1 to p2 in violet2: alpha 0xAB at both ends, 0x1C
// at 0.4 and 0.6, fully transparent at the middle.
juce::ColourGradient makeCentreFadeGradient(juce::Point<float> p1, juce::Point<float> p2);

// The power button: FlatSVG with the power icon turned a quarter (the bar
// across), violet2 / violet1 while off, grey5 / grey4 while on.
std::unique_ptr<QXVButton> createIconButton(QXVProcessorInterface* processorInterface);
// TextOne in inter10 whose text keeps its colour while on.
std::unique_ptr<QXVButton> createTextOneButton(QXVProcessorInterface* processorInterface);
// A dropdown in DarkPrimary (text centred-left) and in FlatText (centred, flat).
std::unique_ptr<QXVDropdown> createDarkPrimaryDropdown(QXVProcessorInterface* processorInterface);
std::unique_ptr<QXVDropdown> createFlatTextDropdown(QXVProcessorInterface* processorInterface);

// Gives the button's style the icon unless it already holds the same bytes
// (an unchanged icon is not parsed again). True when it was set.
bool setButtonIcon(QXVButton& button, const void* data, size_t size);

// "Filter Input\n\nChoose which sound sources will be sent through Filter <n>."
juce::String makeFilterInputHelpText(int filterNumber);
// The modulation-depth help with the name (trimmed) put in.
juce::String makeModulationDepthHelpText(const juce::String& name);
