#pragma once

#include "managers/QXVModulationStates.h"
#include "ui/toolkit/QXVComponent.h"

// The handle that drags one modulation source (0 to 46) onto a control: a
// drag from it carries the description ["modulation source", index]. With
// highlight painting on it draws itself in the accent while its source is
// the highlighted modulator, and repaints only when that changes. Message
// thread.
class QXVModulationDragSource : public QXVComponent, private QXVModulationHighlightState::Listener
{
public:
    static constexpr int handleSize = 20;
    static constexpr juce::uint32 handleColour = 0xff6f788au;
    static constexpr juce::uint32 highlightColour = 0xff8d7affu;

    explicit QXVModulationDragSource(QXVProcessorInterface* processorInterface);
    ~QXVModulationDragSource() override;

    void setModulationSourceIndex(int index);
    int getModulationSourceIndex() const noexcept { return sourceIndex; }

    void setHighlightPainting(bool on);
    bool paintsHighlight() const noexcept { return highlightPainting; }
    // Whether it draws itself highlighted now.
    bool isShownHighlighted() const noexcept { return shownHighlighted; }

    // The description a drag from the handle carries.
    juce::var getDragDescription() const;

    void paint(juce::Graphics& g) override;
    void mouseDrag(const juce::MouseEvent& e) override;

private:
    void modulationHighlightChanged() override;
    bool highlightedNow() const;

    int sourceIndex = -1;
    bool highlightPainting = false;
    bool shownHighlighted = false;

    JUCE_DECLARE_NON_COPYABLE(QXVModulationDragSource)
};
