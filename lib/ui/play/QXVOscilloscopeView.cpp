/*
 * Ties a component to an oscilloscope it does not own. Each vertical blank runs step(), which
 * hands the scope its settings and this view's visibility and asks for a repaint; paint() then has
 * the scope read its samples and fills the scope's path. The scope may be null at any time, and
 * then nothing is drawn.
 */
#include "QXVOscilloscopeView.h"

QXVOscilloscopeView::QXVOscilloscopeView(QXVProcessorInterface* processorInterface, QXVOscilloscope* s,
                                         int segments)
    : QXVComponent(processorInterface), segmentsPerPixel(segments), scope(s)
{
    setInterceptsMouseClicks(false, false);
    setCallVBlankCallback(true);
}

QXVOscilloscopeView::~QXVOscilloscopeView()
{
    setOscilloscope(nullptr);
}

void QXVOscilloscopeView::setOscilloscope(QXVOscilloscope* newScope)
{
    if (newScope == scope)
        return;
    // The old scope must drop this view before the pointer is replaced; the new one first hears of
    // it in the next step(). The destructor passes null to get the same detachment.
    if (scope != nullptr)
        scope->removeViewer(this);
    scope = newScope;
    repaint();
}

void QXVOscilloscopeView::paint(juce::Graphics& g)
{
    if (scope == nullptr)
        return;
    scope->readSamples({0, 0, getWidth(), getHeight()});
    g.setColour(colour);
    g.fillPath(scope->path);
}

void QXVOscilloscopeView::vBlankCallback(double)
{
    step(isShownInWindow(*this));
}

void QXVOscilloscopeView::step(bool showing)
{
    if (scope == nullptr)
        return;
    scope->segmentsPerPixel = segmentsPerPixel;
    scope->setViewerActive(this, showing);
    if (showing)
        repaint();
}
