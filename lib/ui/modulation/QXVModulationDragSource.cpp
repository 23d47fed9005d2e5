#include "ui/modulation/QXVModulationDragSource.h"

#include "managers/QXVModulationManager.h"
#include "services/QXVProcessorInterface.h"
#include "ui/toolkit/QXVDrawingHelpers.h"

QXVModulationDragSource::QXVModulationDragSource(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface), QXVModulationHighlightState::Listener(processorInterface)
{
    setSize(handleSize, handleSize);
    setRepaintsOnMouseActivity(false);
    setMouseCursor(juce::MouseCursor::DraggingHandCursor);
}

QXVModulationDragSource::~QXVModulationDragSource() = default;

void QXVModulationDragSource::setModulationSourceIndex(int index)
{
    if (index == sourceIndex)
        return;
    sourceIndex = index;
    modulationHighlightChanged();
    repaint();
}

void QXVModulationDragSource::setHighlightPainting(bool on)
{
    if (on == highlightPainting)
        return;
    highlightPainting = on;
    modulationHighlightChanged();
    repaint();
}

bool QXVModulationDragSource::highlightedNow() const
{
    auto* processor = getProcessorInterface();
    auto* modulation = processor != nullptr ? processor->getModulationManager() : nullptr;
    return highlightPainting && sourceIndex >= 0 && modulation != nullptr &&
           modulation->getHighlightState().getHighlightedModulator() == sourceIndex;
}

void QXVModulationDragSource::modulationHighlightChanged()
{
    const bool now = highlightedNow();
    if (now == shownHighlighted)
        return;
    shownHighlighted = now;
    repaint();
}

juce::var QXVModulationDragSource::getDragDescription() const
{
    juce::Array<juce::var> description{juce::var("modulation source"), juce::var(sourceIndex)};
    return juce::var(description);
}

void QXVModulationDragSource::paint(juce::Graphics& g)
{
    // A grip of two columns of three dots.
    g.setColour(juce::Colour(shownHighlighted ? highlightColour : handleColour));
    const float cx = static_cast<float>(getWidth()) / 2.0f, cy = static_cast<float>(getHeight()) / 2.0f;
    for (int column = 0; column < 2; ++column)
        for (int row = 0; row < 3; ++row)
            g.fillEllipse(cx - 3.5f + 5.0f * static_cast<float>(column) - 1.0f,
                          cy - 5.0f + 5.0f * static_cast<float>(row) - 1.0f, 2.0f, 2.0f);
}

void QXVModulationDragSource::mouseDrag(const juce::MouseEvent& e)
{
    if (sourceIndex < 0 || e.mouseWasClicked())
        return;
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor(this);
    if (container == nullptr || container->isDragAndDropActive())
        return;
    startSnapshotDrag(*this, getDragDescription(), e);
}
