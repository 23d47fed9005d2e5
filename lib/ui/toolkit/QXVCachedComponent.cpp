#include "QXVCachedComponent.h"

#include "core/QXVJuceCompat.h"

#include <cmath>

QXVCachedComponent::QXVCachedComponent(juce::Component& o) : owner(o) {}

QXVCachedComponent::~QXVCachedComponent() = default;

juce::Point<float> QXVCachedComponent::computeSubPixelOffset(float scale) const
{
    const auto* top = owner.getTopLevelComponent();
    const auto p0 = top->getLocalPoint(&owner, juce::Point<float>(0.0f, 0.0f));
    const auto p1 = top->getLocalPoint(&owner, juce::Point<float>(1.0f, 0.0f));
    const float k = p0.getDistanceFrom(p1);
    if (!(k > 0.001f))
        return {};
    const auto v = p0 * (scale / k);
    return {v.x - std::floor(v.x), v.y - std::floor(v.y)};
}

void QXVCachedComponent::paint(juce::Graphics& g)
{
    const float s = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (lastScale.has_value() && !qxv::compat::approximatelyEqual(*lastScale, s))
    {
        // A zoom in progress: no buffer until the scale settles.
        lastScale = s;
        ++directPaints;
        owner.paintEntireComponent(g, true);
        return;
    }
    lastScale = s;

    const auto offset = computeSubPixelOffset(s);
    if (std::abs(offset.x - lastOffset.x) > offsetTolerance || std::abs(offset.y - lastOffset.y) > offsetTolerance)
    {
        validArea.clear();
        lastOffset = offset;
    }

    const int width = owner.getWidth(), height = owner.getHeight();
    const int neededWidth = static_cast<int>(std::ceil(static_cast<float>(width) * s + lastOffset.x));
    const int neededHeight = static_cast<int>(std::ceil(static_cast<float>(height) * s + lastOffset.y));
    const int imageWidth = juce::jmax(1, neededWidth), imageHeight = juce::jmax(1, neededHeight);
    if (image.isNull() || image.getWidth() != imageWidth || image.getHeight() != imageHeight)
    {
        image = juce::Image(owner.isOpaque() ? juce::Image::RGB : juce::Image::ARGB, imageWidth, imageHeight, true);
        validArea.clear();
    }

    const juce::Rectangle<int> local(0, 0, width, height);
    if (!validArea.containsRectangle(local))
    {
        ++bufferRedraws;
        juce::Graphics imageGraphics(image);
        auto& context = imageGraphics.getInternalContext();
        context.addTransform(juce::AffineTransform::translation(lastOffset.x, lastOffset.y));
        context.addTransform(juce::AffineTransform::scale(s));
        for (const auto& valid : validArea)
            context.excludeClipRectangle(valid);
        if (!owner.isOpaque())
        {
            context.setFill(juce::Colours::transparentBlack);
            context.fillRect(local, true);
            context.setFill(juce::Colours::black);
        }
        owner.paintEntireComponent(imageGraphics, true);
    }

    validArea.clear();
    if (width > 0 && height > 0)
        validArea.add(local);

    g.setColour(juce::Colours::black.withAlpha(owner.getAlpha()));
    if (image.isValid() && !g.isClipEmpty())
        g.drawImageTransformed(image,
                               juce::AffineTransform::translation(-lastOffset.x, -lastOffset.y).scaled(1.0f / s),
                               false);
}

bool QXVCachedComponent::invalidateAll()
{
    validArea.clear();
    return true;
}

bool QXVCachedComponent::invalidate(const juce::Rectangle<int>& area)
{
    validArea.subtract(area);
    return true;
}

void QXVCachedComponent::releaseResources()
{
    image = {};
    validArea.clear();
    lastOffset = {-1.0f, -1.0f};
    lastScale.reset();
}
