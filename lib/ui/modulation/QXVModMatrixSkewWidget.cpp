/*
 * Draws and edits one skew value between -1 and 1 as a filled curve. A gesture turns pointer
 * movement into a skew, which goes to the bound property or, when unbound, straight into the curve
 * path. While bound, the redraw follows from onPropertyValueChanged, so a drag and an outside
 * change of the property take the same way. The path is cached: resizing just empties it, and
 * paint builds it again from getPresentSkew().
 */
#include "QXVModMatrixSkewWidget.h"

#include "parameters/QXVValueConversions.h"

#include <cmath>

QXVModMatrixSkewWidget::QXVModMatrixSkewWidget(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface), QXVValueTreeControlBase(processorInterface)
{
    curve.setUsingNonZeroWinding(true);
    clipOutline.setUsingNonZeroWinding(true);
}

QXVModMatrixSkewWidget::~QXVModMatrixSkewWidget() = default;

float QXVModMatrixSkewWidget::transfer(float u, float s, bool isBipolar) noexcept
{
    // The engine's own functions, so that what is drawn is what is heard.
    if (isBipolar)
        return applyModRemapSkew(u, s);
    // This branch limits its input itself; the bipolar one passes u on as it comes, which
    // buildCurve has already held to 0..1.
    return QXVCurveShape(s).bend(juce::jlimit(0.0f, 1.0f, u));
}

float QXVModMatrixSkewWidget::getPresentSkew() const
{
    if (!isBound())
        return skew;
    const float stored = static_cast<float>(static_cast<double>(getPropertyValue()));
    // The finite test has to come first: NaN fails each comparison and would slip through jlimit.
    // A stored 1.7 reads as 1, a stored NaN or infinity as 0.
    return std::isfinite(stored) ? juce::jlimit(-1.0f, 1.0f, stored) : 0.0f;
}

void QXVModMatrixSkewWidget::setSkew(float newSkew)
{
    skew = juce::jlimit(-1.0f, 1.0f, std::isfinite(newSkew) ? newSkew : 0.0f);
    // Bound, nothing is redrawn here; the new curve comes with the property's change callback.
    if (isBound())
        setPropertyValue(static_cast<double>(skew));
    else
        _rebuildCurve(skew);
}

void QXVModMatrixSkewWidget::setBipolar(bool shouldBeBipolar)
{
    if (bipolar == shouldBeBipolar)
        return;
    bipolar = shouldBeBipolar;
    _rebuildCurve(getPresentSkew());
}

void QXVModMatrixSkewWidget::_rebuildCurve(float skewToDraw)
{
    if (buildCurve(skewToDraw))
        repaint();
}

bool QXVModMatrixSkewWidget::buildCurve(float skewToDraw)
{
    const int width = getWidth();
    const int height = getHeight();
    // The path stays as it is without an area, and paint tries again once it finds the path empty.
    if (width <= 0 || height <= 0)
        return false;
    // Two pixels stay free above and below. At height 24, h is 20 and bottom is 22, so output 0
    // lies at y 22 and output 1 at y 2.
    const float h = static_cast<float>(juce::jmax(height - 4, 0));
    const int wPixels = juce::jmax(width - 2, 0);
    const float w = static_cast<float>(wPixels);
    const float bottom = 2.0f + h;
    curve.clear();
    curve.startNewSubPath(1.0f, bottom);

    const float e = juce::jlimit(-1.0f, 1.0f, std::isfinite(skewToDraw) ? skewToDraw : 0.0f);
    // Below four pixels the sampling step degenerates: the straight line then.
    if (e == 0.0f || width < minimumCurveWidth)
    {
        curve.lineTo(w + 1.0f, 2.0f);
    }
    else
    {
        // At width 42 the step is 39: i = 1 gives input 0 and i = 40 gives input 1, while i = 0
        // and i = 41 fall outside and are limited. A width of 3 would make the step 0, hence
        // minimumCurveWidth.
        const float step = static_cast<float>(wPixels - 1);
        for (int i = 0; i < width; ++i)
        {
            const float u = juce::jlimit(0.0f, 1.0f, static_cast<float>(i - 1) / step);
            const float y = transfer(u, e, bipolar);
            curve.lineTo(static_cast<float>(i + 1), bottom - y * h);
        }
    }
    curve.lineTo(w + 3.0f, 2.0f);
    // Around the outside of the clip, so that only the curve shows an edge.
    curve.lineTo(w + 3.0f, bottom + 2.0f);
    curve.lineTo(-1.0f, bottom + 2.0f);
    curve.lineTo(-1.0f, bottom);
    curve.closeSubPath();
    return true;
}

juce::Colour QXVModMatrixSkewWidget::currentColour() const
{
    if (!isEnabled())
        return juce::Colour(disabledColour);
    bool hovered = false;
    // A touch has no hover, so it counts just while it drags.
    for (auto& source : juce::Desktop::getInstance().getMouseSources())
        if (source.getComponentUnderMouse() == this && (source.isDragging() || !source.isTouch()))
            hovered = true;
    return juce::Colour(hovered ? hoverColour : curveColour);
}

void QXVModMatrixSkewWidget::paint(juce::Graphics& g)
{
    juce::Graphics::ScopedSaveState saved(g);
    g.reduceClipRegion(clipOutline);
    // buildCurve and not _rebuildCurve, which would ask for another repaint from within paint.
    if (curve.isEmpty())
        buildCurve(getPresentSkew());
    const auto c = currentColour();
    g.setGradientFill(juce::ColourGradient(c.withAlpha(static_cast<juce::uint8>(0x80)), 0.0f, 0.0f,
                                           c.withAlpha(static_cast<juce::uint8>(0)), 0.0f,
                                           static_cast<float>(getHeight()), false));
    g.fillPath(curve);
    g.setColour(c);
    g.strokePath(curve, juce::PathStrokeType(1.0f));
}

void QXVModMatrixSkewWidget::resized()
{
    curve.clear();
    clipOutline.clear();
    clipOutline.addRoundedRectangle(1.0f, 1.0f, static_cast<float>(juce::jmax(getWidth() - 2, 0)),
                                    static_cast<float>(juce::jmax(getHeight() - 2, 0)), 4.0f);
}

void QXVModMatrixSkewWidget::mouseEnter(const juce::MouseEvent&)
{
    if (isEnabled())
        repaint();
}

void QXVModMatrixSkewWidget::mouseExit(const juce::MouseEvent&)
{
    if (!isEnabled())
        return;
    setMouseCursor(juce::MouseCursor::NormalCursor);
    repaint();
}

void QXVModMatrixSkewWidget::mouseDown(const juce::MouseEvent& e)
{
    if (!isEnabled())
        return;
    setMouseCursor(juce::MouseCursor::UpDownResizeCursor);
    // The drag is measured from this start and not from the previous event, so moving back to the
    // starting point restores the old skew.
    skewAtMouseDown = getPresentSkew();
    mouseDownY = e.position.y;
}

void QXVModMatrixSkewWidget::mouseDrag(const juce::MouseEvent& e)
{
    if (!isEnabled() || getHeight() <= 0)
        return;
    // Upwards is positive. At height 40, a drag of 20 pixels up adds 20 / 40 * 0.25 = 0.125 to the
    // skew at the press.
    const float dragged = (mouseDownY - e.position.y) / static_cast<float>(getHeight()) * skewPerHeight;
    skew = juce::jlimit(-1.0f, 1.0f, dragged + skewAtMouseDown);
    if (isBound())
        setPropertyValue(static_cast<double>(skew));
    else
        _rebuildCurve(skew);
}

void QXVModMatrixSkewWidget::mouseUp(const juce::MouseEvent&)
{
    if (isEnabled())
        setMouseCursor(juce::MouseCursor::NormalCursor);
}

void QXVModMatrixSkewWidget::mouseDoubleClick(const juce::MouseEvent&)
{
    if (!isEnabled())
        return;
    skew = 0.0f;
    if (isBound())
    {
        setPropertyValue(0.0);
        // The binding is asked for again after the write, so the curve shows the stored value if
        // it still stands and the local zero if not.
        _rebuildCurve(isBound() ? getPresentSkew() : skew);
    }
    else
    {
        _rebuildCurve(0.0f);
    }
}

void QXVModMatrixSkewWidget::onPropertyValueChanged(const juce::Identifier&)
{
    // The local copy follows the property, so an unbound widget goes on from the last value it was
    // told of.
    skew = getPresentSkew();
    _rebuildCurve(skew);
}
