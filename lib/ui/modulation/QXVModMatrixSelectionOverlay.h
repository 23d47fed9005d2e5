#pragma once

#include "managers/modulation/QXVModulationStates.h"
#include "ui/toolkit/QXVComponent.h"

#include <memory>
#include <vector>

class QXVModMatrixPanel;
class QXVModMatrixSelectionOverlay;

// Strokes the overlay's connector: after each change of selection the line
// starts twice as thick and eases to one pixel within 1.5 s, one step per
// display frame while its owner keeps the frame callback on. Takes no clicks.
class QXVModMatrixAnimatedHighlight : public QXVComponent
{
public:
    static constexpr double animationMs = 1500.0;

    QXVModMatrixAnimatedHighlight(QXVProcessorInterface* processorInterface,
                                  QXVModMatrixSelectionOverlay& owner);

    // Restarts the thickening from now.
    void startAnimation();
    // One animation step at the given time (high-resolution milliseconds).
    void advanceTo(double nowMs);

    // 1 + (1 - progress)^2 while animating, else 1.
    float getStrokeScale() const noexcept;
    const juce::PathStrokeType& getStroke() const noexcept { return stroke; }
    void setStrokeThickness(float thickness) { stroke.setStrokeThickness(thickness); }
    bool isAnimating() const noexcept { return animating; }
    float getProgress() const noexcept { return progress; }
    double getAnimationStart() const noexcept { return animationStart; }

    void paint(juce::Graphics& g) override;
    void vBlankCallback(double timestampSeconds) override;

private:
    QXVModMatrixSelectionOverlay& overlay;
    QXVModulationMatrixState* matrixState = nullptr;
    juce::PathStrokeType stroke{1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded};
    double animationStart = 0.0;
    float progress = 1.0f;
    bool animating = false;
};

// Covers the whole editor while the matrix is open: it places the panel and
// chooses its rows relative to the control the matrix was opened for,
// outlines the panel's body and connects it to that control. Presses on the
// panel, on the selected control, in the free rectangles and with Ctrl held
// go through; any other press closes the matrix. Message thread.
class QXVModMatrixSelectionOverlay : public QXVComponent,
                                     public QXVModulationHighlightState::Listener,
                                     public QXVModulationMatrixState::Listener
{
public:
    static constexpr juce::uint32 normalColour = 0xff8d7aff;
    static constexpr juce::uint32 highlightedColour = 0xfffbcb15;

    struct Layout
    {
        juce::Rectangle<int> bounds; // the panel's body
        int rows = 0;
        juce::Path connector;
        juce::Colour colour;
    };

    QXVModMatrixSelectionOverlay(QXVProcessorInterface* processorInterface, QXVModMatrixPanel* panel);
    ~QXVModMatrixSelectionOverlay() override;

    // Areas (in overlay coordinates) whose presses reach what lies below.
    void addFreeRectangle(juce::Rectangle<int> area) { freeRectangles.push_back(area); }
    const std::vector<juce::Rectangle<int>>& getFreeRectangles() const noexcept { return freeRectangles; }

    // The panel's place, rows, connector and colour for a stroke scale.
    Layout _computeLayout(float strokeScale) const;
    // Applies the layout of the present stroke scale to the panel and the highlight.
    void _updateLayout();

    juce::Rectangle<int> getPanelBounds() const noexcept { return panelBounds; }
    int getRows() const noexcept { return rows; }
    const juce::Path& getConnector() const noexcept { return connector; }
    juce::Colour getConnectorColour() const noexcept { return connectorColour; }
    QXVModMatrixAnimatedHighlight& getAnimatedHighlight() noexcept { return *highlight; }
    QXVModulationMatrixState* getMatrixState() const noexcept { return matrixState; }
    // Whether the selection area has a positive width and height.
    bool hasSelectionArea() const;

    bool hitTest(int x, int y) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    // QXVModulationMatrixState::Listener
    void selectedModulatorChanged() override { selectionChanged(); }
    void selectedParameterChanged() override { selectionChanged(); }
    // QXVModulationHighlightState::Listener
    void modulationHighlightChanged() override;

private:
    void selectionChanged();

    QXVModulationMatrixState* matrixState = nullptr;
    QXVModMatrixPanel* const panel;
    std::vector<juce::Rectangle<int>> freeRectangles;
    juce::Rectangle<int> panelBounds;
    int rows = 0;
    juce::Path connector;
    juce::Colour connectorColour{0};
    std::unique_ptr<QXVModMatrixAnimatedHighlight> highlight;

    JUCE_DECLARE_NON_COPYABLE(QXVModMatrixSelectionOverlay)
};
