/*
 * Ties a component to a frequency analyser it does not own. Each vertical blank runs step(), which
 * reports this view's area and visibility and asks for a repaint; paint() leaves the drawing to
 * the analyser.
 */
#include "QXVSpectrumView.h"

QXVSpectrumView::QXVSpectrumView(QXVProcessorInterface* processorInterface, QXVFrequencyAnalyzer* a)
    : QXVComponent(processorInterface), analyser(a)
{
    setInterceptsMouseClicks(false, false);
    setCallVBlankCallback(true);
}

QXVSpectrumView::~QXVSpectrumView()
{
    setAnalyser(nullptr);
}

void QXVSpectrumView::setAnalyser(QXVFrequencyAnalyzer* newAnalyser)
{
    if (newAnalyser == analyser)
        return;
    // The old analyser must drop this view before the pointer is replaced; the destructor relies
    // on this by passing null.
    if (analyser != nullptr)
        analyser->removeViewer(this);
    analyser = newAnalyser;
    repaint();
}

void QXVSpectrumView::paint(juce::Graphics& g)
{
    if (analyser == nullptr)
        return;
    if (strokeOutline)
        analyser->drawSpectrum(g, colour);
    else
        analyser->fillSpectrum(g, colour);
}

void QXVSpectrumView::vBlankCallback(double)
{
    step(isShownInWindow(*this));
}

void QXVSpectrumView::step(bool showing)
{
    if (analyser == nullptr)
        return;
    // A view without any area counts as hidden, even while its window is showing.
    analyser->setDisplayArea(this, getLocalBounds(), showing && !getLocalBounds().isEmpty());
    if (showing)
        repaint();
}
