#pragma once

#include "constants/QXVViewColours.h"
#include "ui/play/QXVPlayViewInterface.h"
#include "ui/toolkit/QXVComponent.h"
#include "ui/toolkit/QXVPropertyLabel.h"
#include "ui/toolkit/QXVValueReadoutSlider.h"

#include <array>
#include <memory>

// One of the play view's two macro groups: group 1 shows macros 1 and 2
// (moved by the first XY pad), group 2 macros 3 and 4 (the second pad). Each
// row has an axis icon, the macro's name (its macro node's "MacroName") and
// an editable value readout; a connector bends from the left edge towards
// the pad. While the group's pad is the active one, connector and readouts
// take the accent. Entering the group or any child makes its pad active,
// leaving it clears that. Message thread only.
class QXVTessalyPlayViewMacroGroup : public QXVComponent
{
public:
    static constexpr juce::uint32 labelColour = QXVPalette::playPage::macroLabel;
    static constexpr juce::uint32 readoutColour = QXVPalette::playPage::macroReadout;
    static constexpr juce::uint32 activeColour = QXVPalette::playPage::macroActive;
    static constexpr juce::uint32 connectorColour = QXVPalette::playPage::macroConnector;
    static constexpr juce::uint32 iconColour = QXVPalette::playPage::macroIcon;

    QXVTessalyPlayViewMacroGroup(QXVProcessorInterface* processorInterface, QXVPlayViewInterface* playView,
                                 int groupNumber);
    ~QXVTessalyPlayViewMacroGroup() override;

    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    // Whether the pointer is over the group or a child, or drags in it.
    virtual bool isPointerInGroup() const;

    int getGroupNumber() const noexcept { return groupNumber; }
    bool isActive() const noexcept { return active; }
    QXVValueReadoutSlider& getReadout(int row) noexcept { return *readouts[static_cast<size_t>(row)]; }
    QXVPropertyLabel& getLabel(int row) noexcept { return *labels[static_cast<size_t>(row)]; }
    const juce::Path& getConnector() const noexcept { return connector; }
    juce::Rectangle<float> getIconArea(int row) const noexcept { return icons[static_cast<size_t>(row)]; }

private:
    static juce::ColourGradient makeIconGradient(juce::Point<float> from, juce::Point<float> to);

    std::array<std::unique_ptr<QXVValueReadoutSlider>, 2> readouts;
    std::array<std::unique_ptr<QXVPropertyLabel>, 2> labels;
    juce::Path connector;
    QXVPlayViewInterface* playView = nullptr;
    const int groupNumber;
    bool active = false;
    juce::ColourGradient normalGradient, activeGradient, firstIconGradient, secondIconGradient;
    std::array<juce::Rectangle<float>, 2> icons{juce::Rectangle<float>(12.0f, 12.0f),
                                                juce::Rectangle<float>(12.0f, 12.0f)};

    JUCE_DECLARE_NON_COPYABLE(QXVTessalyPlayViewMacroGroup)
};
