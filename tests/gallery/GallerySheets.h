#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class QXVSvg;

namespace tessaly::gallery
{
// The sheets' background (grey10) and the colour icons are recoloured to (grey2).
inline constexpr juce::uint32 sheetBackground = 0xff1c1f24;
inline constexpr juce::uint32 recolouredIcons = 0xffe4e4eb;

// Every embedded SVG icon at its natural size, in its own colours and
// recoloured, with its identifier, in cells of a grid.
class IconSheet : public juce::Component
{
public:
    IconSheet();
    ~IconSheet() override;
    void paint(juce::Graphics& g) override;

private:
    struct Cell;
    std::vector<std::unique_ptr<Cell>> cells;
};

// The eight shared fonts with a sample line each, and the sharp and flat signs
// in the symbol face.
class FontSheet : public juce::Component
{
public:
    FontSheet();
    void paint(juce::Graphics& g) override;
};
} // namespace tessaly::gallery
