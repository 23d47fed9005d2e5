#pragma once

#include "ui/toolkit/QXVDropdown.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

// Pixels of a dropdown, drawn with its children, that its text box alone does
// not give: a flat dropdown whose style draws no arrow shows its text and
// nothing else, so every lit pixel between or beside the letters is the text's.
namespace tessaly::test::dropdown
{
inline juce::Label* textBoxOf(QXVDropdown& dropdown)
{
    auto& combo = dropdown.getDropdownBase();
    for (auto* child : combo.getChildren())
        if (auto* label = dynamic_cast<juce::Label*>(child))
            return label;
    return nullptr;
}

inline int pixelsBesideTheText(QXVDropdown& dropdown, float scale)
{
    auto* label = textBoxOf(dropdown);
    if (label == nullptr)
        return -1;
    const auto whole = dropdown.createComponentSnapshot(dropdown.getLocalBounds(), true, scale);
    const auto text = label->createComponentSnapshot(label->getLocalBounds(), true, scale);
    const auto origin = dropdown.getLocalArea(label, label->getLocalBounds()).getPosition().toFloat() * scale;
    const int ox = juce::roundToInt(origin.x), oy = juce::roundToInt(origin.y);
    int differing = 0;
    for (int y = 0; y < whole.getHeight(); ++y)
        for (int x = 0; x < whole.getWidth(); ++x)
        {
            const auto a = whole.getPixelAt(x, y);
            const bool inText =
                x - ox >= 0 && y - oy >= 0 && x - ox < text.getWidth() && y - oy < text.getHeight();
            const auto b = inText ? text.getPixelAt(x - ox, y - oy) : juce::Colour(0x00000000);
            const auto near = [](juce::uint8 p, juce::uint8 q) { return std::abs(int(p) - int(q)) <= 2; };
            if (!near(a.getAlpha(), b.getAlpha()) || !near(a.getRed(), b.getRed()) ||
                !near(a.getGreen(), b.getGreen()) || !near(a.getBlue(), b.getBlue()))
                ++differing;
        }
    return differing;
}
} // namespace tessaly::test::dropdown
