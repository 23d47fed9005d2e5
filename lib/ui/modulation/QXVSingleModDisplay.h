#pragma once

#include "ui/modulation/QXVModResponse.h"
#include "ui/modulation/QXVModulationDragSource.h"
#include "ui/toolkit/QXVComponent.h"
#include "ui/toolkit/QXVDropdown.h"

#include <array>
#include <functional>
#include <memory>

// The display of one modulation source: its drag handle, its response
// preview with the caption, its modulator dropdown (large size only) and a
// rounded background with an outline. The large size puts the handle at
// (1, 1), the 58 x 19 dropdown right of it at the given x and the preview
// below; the small size puts the handle at the left and the preview beside
// it. Message thread.
class QXVSingleModDisplay : public QXVComponent
{
public:
    enum Size
    {
        small = 0,
        large = 1
    };
    enum Corner
    {
        topLeft = 0,
        bottomLeft = 1,
        topRight = 2,
        bottomRight = 3
    };
    static constexpr float cornerSize = 8.0f;
    static constexpr int dropdownWidth = 58, dropdownHeight = 19;
    static constexpr juce::uint32 backgroundColour = 0xff353d47u;
    static constexpr juce::uint32 outlineColour = 0xff4e5765u;
    static constexpr juce::uint32 titleColour = 0xffe4e4ebu;
    static constexpr juce::uint32 mutedColour = 0xffa6aec0u;

    QXVSingleModDisplay(QXVProcessorInterface* processorInterface, int size, bool withShadow, int dropdownX);
    ~QXVSingleModDisplay() override;

    // The source (0 to 46) it shows; handle and preview follow. -1 shows none.
    void setModulationSource(int sourceIndex);
    int getModulationSource() const noexcept { return sourceIndex; }

    // The slot number it shows (1 to 9), or 0 for none.
    void setSlotNumber(int number);
    int getSlotNumber() const noexcept { return slotNumber; }

    // It draws its module's name as its title and offers no modulator choice.
    void setFixedTitle(bool fixed);
    bool hasFixedTitle() const noexcept { return fixedTitle; }

    Size getSize() const noexcept { return size; }
    int getDropdownX() const noexcept { return dropdownX; }
    // The module display name it draws as its title (fixed title) or lists.
    const juce::String& getTitle() const noexcept { return title; }

    QXVModulationDragSource& getDragSource() noexcept { return dragSource; }
    QXVModResponse& getPreview() noexcept { return preview; }
    QXVDropdown& getDropdown() noexcept { return dropdown; }
    // The rounded shape it fills and outlines, in its own coordinates.
    const juce::Path& getShape() const noexcept { return shape; }

    // Rounded corners in the order of Corner; set them before the layout.
    std::array<bool, 4> corners{true, true, true, true};
    bool drawsOutline = true;
    bool selected = false;
    std::function<void()> onSelected;
    // A fill of the display's own owner: the gradient wins over the colour.
    bool useBackgroundGradient = false;
    juce::ColourGradient backgroundGradient;
    bool useCustomBackground = false;
    juce::Colour customBackground{backgroundColour};

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    void refreshTitle();

    const Size size;
    const int dropdownX;
    QXVModulationDragSource dragSource;
    QXVModResponse preview;
    QXVDropdown dropdown;
    juce::Path shape;
    juce::String title;
    int sourceIndex = -1;
    int slotNumber = 0;
    bool fixedTitle = false;

    JUCE_DECLARE_NON_COPYABLE(QXVSingleModDisplay)
};
