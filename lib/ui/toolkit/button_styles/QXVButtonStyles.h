#pragma once

#include "ui/toolkit/button_styles/QXVButtonStyleBase.h"

#include <memory>

// The button styles by number: 0 to 35, as QXVButton::setStyle takes them.
inline constexpr int numButtonStyles = 36;

// A new style of that number for the owner; null for any other number.
std::unique_ptr<QXVButtonStyleBase> makeButtonStyle(int number, QXVButton& owner);

// The class name of a style number ("" for any other number).
const char* buttonStyleName(int number);
