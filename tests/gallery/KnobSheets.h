#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class QXVKnobContainer;
class QXVModulationAssignmentDropdown;
class QXVModulationSlider;
class QXVProcessorInterface;
class QXVRandomizationSlider;

namespace tessaly::gallery
{
// Modulatable parameters of the processor, in table order, for the sheets'
// routings (each modulated cell needs a parameter of its own).
std::vector<int> modulatableParameters(QXVProcessorInterface* processor);

// Every knob and slider style the factory builds (rows) at the minimum, the
// middle and the maximum, and at the middle with a unipolar routing of the
// displayed modulator, one of another modulator, a bipolar, a
// depth-modulated and a bypassed routing (columns).
class KnobSheet : public juce::Component
{
public:
    static constexpr int numColumns = 8;
    explicit KnobSheet(QXVProcessorInterface* processor);
    ~KnobSheet() override;
    void paint(juce::Graphics& g) override;

    int getNumContainers() const noexcept { return static_cast<int>(containers.size()); }
    QXVKnobContainer& containerAt(int index) const { return *containers[static_cast<size_t>(index)]; }

private:
    std::vector<int> styles;
    std::vector<std::unique_ptr<QXVKnobContainer>> containers;
    int rowHeight = 0, columnWidth = 0;
};

// The modulation-amount slider (unipolar, bipolar, negative, depth-modulated,
// bypassed, of another modulator), the assignment dropdown (idle, disabled)
// and the randomisation bar (idle, with a positive and a negative modulation
// amount, disabled), each captioned.
class ModulationControlsSheet : public juce::Component
{
public:
    explicit ModulationControlsSheet(QXVProcessorInterface* processor);
    ~ModulationControlsSheet() override;
    void paint(juce::Graphics& g) override;

private:
    struct Cell
    {
        juce::String caption;
        juce::Rectangle<int> area;
    };
    std::vector<std::unique_ptr<QXVModulationSlider>> sliders;
    std::vector<std::unique_ptr<QXVModulationAssignmentDropdown>> dropdowns;
    std::vector<std::unique_ptr<QXVRandomizationSlider>> bars;
    std::vector<Cell> cells;
};
// The meter sliders (HorizontalMeterLarge and VerticalMeterLarge) silent, at -12 dB and clipping, each
// stepped through a second of frames at that level.
class MeterSheet : public juce::Component
{
public:
    explicit MeterSheet(QXVProcessorInterface* processor);
    ~MeterSheet() override;
    void paint(juce::Graphics& g) override;

    // A parameter whose node publishes the output peaks, ranging up to 0 dB (-1 when none).
    static int meteredParameter(QXVProcessorInterface* processor);

private:
    std::vector<std::unique_ptr<QXVKnobContainer>> containers;
};
// The knob's menus as the menu hook records them (the parameter context menu
// with routings, the modulation slider's and the dropdown's), drawn item by
// item with the editor's look-and-feel, sub-menus beside their parents.
class MenuSheet : public juce::Component
{
public:
    explicit MenuSheet(QXVProcessorInterface* processor);
    ~MenuSheet() override;
    void paint(juce::Graphics& g) override;

    int getNumMenus() const noexcept { return static_cast<int>(menus.size()); }

private:
    struct Menu;
    std::vector<std::unique_ptr<Menu>> menus;
};
} // namespace tessaly::gallery
