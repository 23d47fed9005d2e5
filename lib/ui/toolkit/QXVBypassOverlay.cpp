/*
 * Dims a panel under a translucent layer, and separately draws lines whose gradient follows a
 * parameter. For the layer, changes of visibility and of parent both end in updateParentBuffer,
 * which alone switches the parent's buffering. For the lines, the frame callback stores the
 * clamped value and asks for a repaint, and drawBlendLine turns a blend amount into the stroke.
 */
#include "QXVBypassOverlay.h"

#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "services/QXVProcessorInterface.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVLooks.h"

QXVBypassOverlay::QXVBypassOverlay(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface)
{
    button = std::make_unique<QXVButton>(processorInterface);
    button->setStyle(QXVButtonLook::TextOne);
    button->setButtonText({});
    button->setClickingTogglesState(false);
    addAndMakeVisible(*button);
    setInterceptsMouseClicks(false, true);
}

// A parent outliving the overlay keeps its buffer: only a cache.
QXVBypassOverlay::~QXVBypassOverlay() = default;

void QXVBypassOverlay::visibilityChanged()
{
    QXVComponent::visibilityChanged();
    updateParentBuffer();
}

void QXVBypassOverlay::parentHierarchyChanged()
{
    QXVComponent::parentHierarchyChanged();
    updateParentBuffer();
}

void QXVBypassOverlay::updateParentBuffer()
{
    // Hidden counts as having no parent, so hiding, removal and a move to another parent share one
    // path: release the old buffer, then take the new one.
    auto* parent = isVisible() ? getParentComponent() : nullptr;
    if (parent == bufferedParent.getComponent())
        return;
    if (bufferedParent != nullptr)
        setCachedImageEnabled(*bufferedParent, false);
    // Stays null beside a parent that has its own image, so a later release cannot switch off a
    // buffer this overlay did not create.
    bufferedParent = nullptr;
    // A parent buffered by its own choice keeps its buffer as it is.
    if (parent != nullptr && parent->getCachedComponentImage() == nullptr)
    {
        setCachedImageEnabled(*parent, true);
        bufferedParent = parent;
    }
}

void QXVBypassOverlay::paint(juce::Graphics& g)
{
    if (icon.hasData())
    {
        // Only the centre of iconArea matters; its width and height neither scale nor limit the
        // icon.
        const auto c = iconArea.getCentre();
        icon.drawAt(g, {c.x - 10000.0f, c.y - 10000.0f, 20000.0f, 20000.0f}, juce::Justification::centred);
    }
    // Filled after the icon, so the layer dims the icon too.
    g.setColour(juce::Colour(layerColour));
    if (!shape.isEmpty())
        g.fillPath(shape);
    else
        g.fillAll();
}

QXVBlendLines::QXVBlendLines(QXVProcessorInterface* processorInterface) : QXVComponent(processorInterface)
{
    setInterceptsMouseClicks(false, false);
    setCallVBlankCallback(true);
}

void QXVBlendLines::vBlankCallback(double)
{
    auto* processor = getProcessorInterface();
    auto* parameters = processor != nullptr ? processor->getParameterManager() : nullptr;
    if (parameter == nullptr || parameters == nullptr || !isVisible())
        return;
    const auto value =
        juce::jlimit(0.0f, 1.0f, parameters->getModulatedValue(parameter->getParameterIndex()));
    // shownValue starts at -1, outside the clamped range, so the first value read causes a
    // repaint. Frames while hidden leave it as it was, and the first visible frame catches up.
    if (value != shownValue)
    {
        shownValue = value;
        repaint();
    }
}

juce::ColourGradient QXVBlendLines::blendGradient(juce::Point<float> start, juce::Point<float> end,
                                                  juce::Colour colourA, juce::Colour colourB, float blend)
{
    // The added stop moves the turn. At blend 0.25, A is reached at 0.5 and holds to the end; at
    // 0.75, B holds up to 0.5 and then runs to A; at 0.5, B runs to A over the full length. At 0
    // the added stop replaces the one at the start, which leaves A throughout.
    juce::ColourGradient gradient(colourB, start, colourA, end, false);
    if (blend < 0.5f)
        gradient.addColour(2.0 * blend, colourA);
    else
        gradient.addColour(2.0 * blend - 1.0, colourB);
    return gradient;
}

void QXVBlendLines::drawBlendLine(juce::Graphics& g, const juce::Path& path, juce::Point<float> start,
                                  juce::Point<float> end, juce::Colour colourA, juce::Colour colourB,
                                  float blend)
{
    // At 1 the added B stop would land on the same position as A's end stop, so the gradient is
    // not used there.
    if (blend == 1.0f)
        g.setColour(colourB);
    else
        g.setGradientFill(blendGradient(start, end, colourA, colourB, blend));
    g.strokePath(path, juce::PathStrokeType(1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}
