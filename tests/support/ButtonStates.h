#pragma once

#include "ui/toolkit/QXVButton.h"

namespace tessaly::test
{
// The six states in which the button styles are drawn and checked.
enum ButtonState
{
    off,
    offHighlighted,
    on,
    onHighlighted,
    pressed, // off, with the mouse down on it
    disabled,
    numButtonStates
};

inline const char* buttonStateName(int state)
{
    static const char* const names[numButtonStates] = {"off",     "off, highlighted", "on", "on, highlighted",
                                                       "pressed", "disabled"};
    return state >= 0 && state < numButtonStates ? names[state] : "";
}

// Puts the button in the state (the framework passes highlighted for over or
// down, and down for down).
inline void applyButtonState(QXVButton& button, int state)
{
    button.setEnabled(state != disabled);
    button.setToggleState(state == on || state == onHighlighted, juce::dontSendNotification);
    button.setState(state == offHighlighted || state == onHighlighted ? juce::Button::buttonOver
                    : state == pressed                                ? juce::Button::buttonDown
                                                                      : juce::Button::buttonNormal);
}
} // namespace tessaly::test
