#pragma once

#include "constants/QXVViewColours.h"
#include "managers/modulation/QXVModulationStates.h"
#include "ui/toolkit/QXVComponent.h"

// The round handle that stands for one modulation source (0 to 46): a press
// drags ["modulation source", index] onto knobs and sliders, which add the
// routing. Idle it shows two arrows pointing left and right; hovered or while
// its drag runs they point up and down. It is drawn in the normal modulation
// colour, or the highlighted one while its source is the modulator the editor
// displays. Plain style (a filled disc) or macro style (a ringed disc). Only
// one drag runs from a handle until the editor reports the end of any drag.
// Message thread.
class QXVModulationDragSource : public QXVComponent,
                                public QXVModulationHighlightState::Listener,
                                public juce::SettableTooltipClient
{
public:
    // The side of the square the owners give a handle.
    static constexpr int handleSize = 20;
    static constexpr juce::uint32 normalColour = QXVPalette::modulationDrag::normal;
    static constexpr juce::uint32 displayedColour = QXVPalette::modulationDrag::displayed;
    static constexpr juce::uint32 defaultArrowColour = QXVPalette::modulationDrag::arrow;

    enum DrawStyle
    {
        plainStyle = 0,
        macroStyle = 1
    };

    explicit QXVModulationDragSource(QXVProcessorInterface* processorInterface);
    ~QXVModulationDragSource() override;

    // The source it drags; the description becomes ["modulation source", index].
    void setModulationSource(int index);
    int getModulationSourceIndex() const noexcept { return sourceIndex; }
    void setDrawStyle(int style);
    int getDrawStyle() const noexcept { return drawStyle; }
    // The handle's diameter, taken at the next layout; 0 or less fills the component.
    void setKnobDiameter(float diameter) { knobDiameter = diameter; }
    float getKnobDiameter() const noexcept { return knobDiameter; }

    const juce::var& getDragDescription() const noexcept { return dragDescription; }
    const juce::Path& getOutline() const noexcept { return outline; }
    bool isDraggingNow() const noexcept { return isDragging; }
    bool isShownHighlighted() const noexcept { return isDisplayed; }
    // The colour of the disc: highlighted while the source is displayed.
    juce::Colour getModulationColour() const;
    // Whether the arrows point up and down now (hovered, pressed or dragging).
    bool arrowsPointUp() const;

    juce::Colour arrowColour{defaultArrowColour};

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void handleMessage(const QXVMessage* message) override;
    void modulationHighlightChanged() override;

    static const juce::String& tooltipText();

protected:
    // Sets dragging, repaints and starts the drag of the description.
    void startModulationDrag(const juce::MouseEvent& e);
    void setDragging(bool on);

private:
    bool computeDisplayed() const;
    juce::Rectangle<float> handleBox() const;

    int sourceIndex = -1;
    float knobDiameter = -1.0f;
    juce::Path outline;
    juce::var dragDescription;
    int drawStyle = plainStyle;
    bool isDragging = false;
    bool isDisplayed = false;

    JUCE_DECLARE_NON_COPYABLE(QXVModulationDragSource)
};
