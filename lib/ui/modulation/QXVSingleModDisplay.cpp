#include "ui/modulation/QXVSingleModDisplay.h"

#include "constants/QXVFonts.h"
#include "graph/QXVProcessorNodeBase.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"

namespace
{
QXVProcessorNodeBase* nodeOfSource(QXVProcessorInterface* processor, int sourceIndex)
{
    auto* graph = processor != nullptr && sourceIndex >= 0 ? processor->getAudioGraphManager() : nullptr;
    return graph != nullptr ? graph->getNode(sourceIndex + 3) : nullptr;
}
} // namespace

QXVSingleModDisplay::QXVSingleModDisplay(QXVProcessorInterface* processorInterface, int sizeNumber,
                                         bool withShadow, int dropdownPosition)
    : QXVComponent(processorInterface), size(sizeNumber == 1 ? large : small), dropdownX(dropdownPosition),
      dragSource(processorInterface), preview(processorInterface), dropdown(processorInterface)
{
    setRepaintsOnMouseActivity(false);
    getShadow().setDrawingEnabled(size == large && withShadow, false);
    if (size == large && withShadow)
        getShadow().setStyle(19);
    // A plain left-aligned name: no step arrows or drop arrow over so narrow a box.
    dropdown.setStyle(QXVDropdown::FlatText);
    auto& look = dropdown.getStyle();
    look.textColour = juce::Colour(mutedColour);
    look.font = QXVFonts::inter10();
    look.textJustification = juce::Justification::centredLeft;
    look.arrowButtonsVisible = false;
    look.drawDropArrow = false;
    dropdown._updateLookAndFeel();
    addAndMakeVisible(preview);
    addAndMakeVisible(dragSource);
    addChildComponent(dropdown);
    dropdown.setVisible(size == large);
}

QXVSingleModDisplay::~QXVSingleModDisplay() = default;

void QXVSingleModDisplay::setModulationSource(int index)
{
    sourceIndex = index >= 0 && index <= 46 ? index : -1;
    dragSource.setModulationSourceIndex(sourceIndex);
    auto* node = nodeOfSource(getProcessorInterface(), sourceIndex);
    preview.setSource(sourceIndex, node != nullptr ? node->nodeType : -1);
    refreshTitle();
    repaint();
}

void QXVSingleModDisplay::refreshTitle()
{
    auto* node = nodeOfSource(getProcessorInterface(), sourceIndex);
    title = node != nullptr ? node->getModuleDisplayName() : juce::String();
    auto& box = dropdown.getDropdownBase();
    box.clearItems();
    if (title.isNotEmpty())
    {
        // The slot's other modulators are offered by the modulation editors; this lists the shown one.
        box.addItem(title, sourceIndex + 1);
        box.setSelectedId(sourceIndex + 1, juce::dontSendNotification);
    }
}

void QXVSingleModDisplay::setSlotNumber(int number)
{
    if (number == slotNumber)
        return;
    slotNumber = number;
    repaint();
}

void QXVSingleModDisplay::setFixedTitle(bool fixed)
{
    fixedTitle = fixed;
    preview.fixedTitle = fixed;
    dropdown.setVisible(size == large && !fixed);
    repaint();
}

void QXVSingleModDisplay::resized()
{
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    shape.clear();
    if (w > 1.0f && h > 1.0f)
        shape.addRoundedRectangle(0.5f, 0.5f, w - 1.0f, h - 1.0f, cornerSize, cornerSize, corners[topLeft],
                                  corners[topRight], corners[bottomLeft], corners[bottomRight]);
    getShadow().setShadowPath(shape);

    const int handle = QXVModulationDragSource::handleSize;
    if (size == large)
    {
        dragSource.setBounds(1, 1, handle - 1, handle - 1);
        dropdown.setBounds(dropdownX, 1, dropdownWidth, dropdownHeight);
        preview.setBounds(1, 21, juce::jmax(0, getWidth() - 2), juce::jmax(0, getHeight() - 22));
    }
    else
    {
        dragSource.setBounds(1, (getHeight() - handle) / 2, handle, handle);
        preview.setBounds(handle, 0, juce::jmax(0, getWidth() - handle - 2), getHeight());
    }
}

void QXVSingleModDisplay::paint(juce::Graphics& g)
{
    if (useBackgroundGradient)
        g.setGradientFill(backgroundGradient);
    else
        g.setColour(useCustomBackground ? customBackground : juce::Colour(backgroundColour));
    g.fillPath(shape);
    if (drawsOutline)
    {
        g.setColour(juce::Colour(outlineColour));
        g.strokePath(shape, juce::PathStrokeType(1.0f));
    }
    if (size != large)
        return;
    g.setFont(QXVFonts::inter10());
    if (fixedTitle && title.isNotEmpty())
    {
        g.setColour(juce::Colour(titleColour));
        g.drawFittedText(title, juce::Rectangle<int>(dropdownX, 1, getWidth() - dropdownX - 2, dropdownHeight),
                         juce::Justification::centredLeft, 1, 0.8f);
    }
    if (slotNumber > 0)
    {
        g.setColour(juce::Colour(mutedColour));
        g.drawText(juce::String(slotNumber), juce::Rectangle<int>(4, getHeight() - 16, 16, 14),
                   juce::Justification::centredLeft, false);
    }
}
