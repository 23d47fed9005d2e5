#pragma once

#include "managers/modulation/QXVModulationStates.h"
#include "ui/toolkit/QXVComponent.h"
#include "ui/toolkit/QXVValueTreeControlBase.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class QXVParameter;

// The small ring beside a knob that edits one modulation routing of the
// knob's parameter: its amount (a drag), polarity, bypass and depth
// modulation (its menu, dropped sources). Bound to the routing's ModAmount
// property; its own slider value is only a drag offset. Message thread.
class QXVModulationSlider : public juce::Slider,
                            public QXVValueTreeControlBase,
                            public juce::DragAndDropTarget,
                            private QXVModulationHighlightState::Listener
{
public:
    // The menu's item ids.
    enum MenuId
    {
        setBipolarId = 1,
        setUnipolarId = 2,
        setBypassedId = 3,
        setActiveId = 4,
        viewInModMatrixId = 5,
        removeId = 6,
        removeDepthId = 7,
        showModulatorPanelId = 8,
        showDepthPanelId = 9,
        firstAddDepthId = 10
    };

    QXVModulationSlider(QXVProcessorInterface* processorInterface, juce::Component* owner);
    ~QXVModulationSlider() override;

    float dragStartValue = 0.0f;
    float depthAtDragStart = 0.0f;
    float amountAtDragStart = 0.0f;
    int modulator = -1;
    int parameterIndex = -1;
    bool dragging = false;
    bool menuOpen = false;
    bool shiftHeld = false;
    bool highlighted = false;
    juce::Component* const owner;

    bool hasDepthModulation() const;
    int depthModulator() const;
    int displayedModulator() const;
    int modulatorToHighlight() const;
    bool canAddDepthModulation(int candidate) const;

    // The context menu as it would open now (tests read it through the menu hook).
    juce::PopupMenu buildMenu();
    // Acts on a chosen id of the menu (0 does nothing).
    void applyMenuResult(int id);
    // A menu still open leaves no highlight behind once its slider goes:
    // owners call this before they take their parts down.
    void forgetOpenMenu();
    // Opens the menu against an anchor at the position (a right press does).
    void showMenu(juce::Point<int> position);

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void modifierKeysChanged(const juce::ModifierKeys& modifiers) override;
    void startedDragging() override;
    void stoppedDragging() override;
    void valueChanged() override;

    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;

    // Draws a routing ring: the 300-degree track, the arc from 12 o'clock
    // (or symmetric about it when bipolar) to the position, and a tick.
    static void drawModulationRing(juce::Graphics& g, juce::Rectangle<float> area, float position,
                                   float thickness, bool bipolar, juce::Colour trackColour,
                                   juce::Colour arcColour, juce::Colour tickColour);

protected:
    void onPropertyValueChanged(const juce::Identifier&) override {}

private:
    void modulationHighlightChanged() override;
    QXVParameter* parameter() const;
    juce::String moduleName(int k) const;

    QXVProcessorInterface* const processor;
    int openMenuHighlight = -1;
};

// A small downward triangle beside a knob listing the modulators connected
// to its parameter; choosing one shows its routing. Message thread.
class QXVModulationAssignmentDropdown : public QXVComponent, public juce::SettableTooltipClient
{
public:
    explicit QXVModulationAssignmentDropdown(QXVProcessorInterface* processorInterface);
    ~QXVModulationAssignmentDropdown() override;

    static constexpr int viewInModMatrixId = -1;

    std::function<void()> onViewInModMatrix;
    juce::Path arrowPath;
    int parameterIndex = -1;

    juce::PopupMenu buildMenu();
    void applyMenuResult(int id);

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseEnter(const juce::MouseEvent&) override { repaint(); }
    void mouseExit(const juce::MouseEvent&) override { repaint(); }
    void paint(juce::Graphics& g) override;
    void resized() override;
};
