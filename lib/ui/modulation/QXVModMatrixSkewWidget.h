#pragma once

#include "constants/QXVViewColours.h"
#include "ui/toolkit/QXVComponent.h"
#include "ui/toolkit/QXVValueTreeControlBase.h"

// The skew curve of a mod-matrix row: the transfer function the engine
// applies to a routing's modulation (input left to right, output bottom to
// top), an exponential bend for unipolar routings and its point-symmetric S
// for bipolar ones. A vertical drag bends it, a double click straightens it.
// Bound to the routing's skew property it writes the property; unbound it
// keeps the skew itself. Message thread.
class QXVModMatrixSkewWidget : public QXVComponent, public QXVValueTreeControlBase
{
public:
    static constexpr juce::uint32 curveColour = QXVPalette::modMatrix::skewCurve;
    static constexpr juce::uint32 hoverColour = QXVPalette::modMatrix::skewHover;
    static constexpr juce::uint32 disabledColour = QXVPalette::modMatrix::skewDisabled;
    // Dragging by the widget's full height changes the skew by this much.
    static constexpr float skewPerHeight = 0.25f;
    // Narrower than this the widget shows the straight line.
    static constexpr int minimumCurveWidth = 4;

    explicit QXVModMatrixSkewWidget(QXVProcessorInterface* processorInterface);
    ~QXVModMatrixSkewWidget() override;

    // The output (0..1) of the transfer function at input u (0..1) for a skew.
    static float transfer(float u, float skew, bool bipolar) noexcept;

    // Rebuilds the curve for the skew (not stored) and repaints.
    void _rebuildCurve(float skewToDraw);
    // The property's value while bound, else the local skew.
    float getPresentSkew() const;
    // The local skew; an unbound widget redraws, a bound one writes the property.
    void setSkew(float newSkew);
    void setBipolar(bool shouldBeBipolar);
    bool isBipolar() const noexcept { return bipolar; }
    bool isBound() const noexcept { return !getBoundProperty().isNull(); }
    const juce::Path& getCurve() const noexcept { return curve; }
    // The colour the curve takes now (disabled, hovered or dragged, normal).
    juce::Colour currentColour() const;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;

    juce::Path curve;
    juce::Path clipOutline;
    float skewAtMouseDown = 0.0f;
    float mouseDownY = 0.0f;
    float skew = 0.0f;
    bool bipolar = false;

protected:
    void onPropertyValueChanged(const juce::Identifier& property) override;

private:
    // The curve without a repaint; false while the widget has no area.
    bool buildCurve(float skewToDraw);

    JUCE_DECLARE_NON_COPYABLE(QXVModMatrixSkewWidget)
};
