#include "QXVCachedComponent.h"

#include "core/QXVJuceCompat.h"
#include "ui/toolkit/QXVDrawingHelpers.h"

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
        // A zoom in progress: no buffer until the scale settles. The owner's
        // alpha applies here as it does to a buffer (a dimmed panel stays dim).
        lastScale = s;
        ++directPaints;
        owner.paintEntireComponent(g, false);
        return;
    }
    lastScale = s;

    const auto offset = computeSubPixelOffset(s);
    if (std::abs(offset.x - lastOffset.x) > offsetTolerance ||
        std::abs(offset.y - lastOffset.y) > offsetTolerance)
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
        image = juce::Image(owner.isOpaque() ? juce::Image::RGB : juce::Image::ARGB, imageWidth, imageHeight,
                            true);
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

    const bool redrawn = !validArea.containsRectangle(local);
    validArea.clear();
    if (width > 0 && height > 0)
        validArea.add(local);

    g.setColour(juce::Colours::black.withAlpha(owner.getAlpha()));
    if (!image.isValid() || g.isClipEmpty())
        return;
    const auto placed = juce::AffineTransform::translation(-lastOffset.x, -lastOffset.y).scaled(1.0f / s);
    // A buffer just redrawn may change again at once (an animation): only one
    // a paint finds unchanged is worth taking apart.
    if (redrawn || !canDrawInParts(s))
    {
        g.drawImageTransformed(image, placed, false);
        return;
    }
    if (partsOfRedraw != bufferRedraws)
        findParts();
    drawImageParts(g, image, visiblePart, placed);
    if (opaqueCopy.isValid())
    {
        auto inCopy = opaqueParts;
        inCopy.offsetAll(-opaquePart.getX(), -opaquePart.getY());
        drawImageParts(g, opaqueCopy, inCopy,
                       juce::AffineTransform::translation(static_cast<float>(opaquePart.getX()),
                                                          static_cast<float>(opaquePart.getY()))
                           .followedBy(placed));
    }
}

bool QXVCachedComponent::canDrawInParts(float scale) const
{
    if (image.getFormat() != juce::Image::ARGB || owner.getAlpha() < 1.0f)
        return false;
    // (1 / s) * s lands within the renderer's tolerance for a plain copy.
    if (!(scale > 0.0f) || std::abs((1.0f / scale) * scale - 1.0f) > 1.0e-4f)
        return false;
    for (const auto* c = &owner; c != nullptr; c = c->getParentComponent())
        if (c->isTransformed())
        {
            const auto t = c->getTransform();
            if (t.mat01 != 0.0f || t.mat10 != 0.0f || !(t.mat00 > 0.0f) || !(t.mat11 > 0.0f))
                return false;
        }
    return true;
}

void QXVCachedComponent::findParts()
{
    dropParts();
    partsOfRedraw = bufferRedraws;
    ++partsFound;
    const int w = image.getWidth(), h = image.getHeight();
    {
        // Each row's span from its first to its last pixel that is not fully
        // transparent (all four bytes zero leave what lies beneath as it is).
        const juce::Image::BitmapData data(image, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < h; ++y)
        {
            const auto* row = reinterpret_cast<const juce::uint32*>(data.getLinePointer(y));
            int first = 0, last = w - 1;
            while (first < w && row[first] == 0)
                ++first;
            while (last > first && row[last] == 0)
                --last;
            if (first < w)
                visiblePart.addWithoutMerging({first, y, last - first + 1, 1});
        }
    }
    visiblePart.consolidate();
    // A round or ragged outline gives a clip of many row spans, which costs
    // more than blending its clear corners: past a few, the bounds are used.
    if (visiblePart.getNumRectangles() > maximumVisibleRectangles)
        visiblePart = juce::RectangleList<int>(visiblePart.getBounds());
    // The opaque rectangles are copied from an RGB copy of their bounds.
    opaqueParts = opaqueRectangles(image, minimumOpaquePixels, maximumOpaqueRectangles);
    if (!opaqueParts.isEmpty())
    {
        opaquePart = opaqueParts.getBounds();
        opaqueCopy = copyToRgb(image, opaquePart);
        visiblePart.subtract(opaqueParts);
    }
}

void QXVCachedComponent::dropParts()
{
    visiblePart.clear();
    opaqueParts.clear();
    opaquePart = {};
    opaqueCopy = {};
    partsOfRedraw = -1;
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
    dropParts();
    image = {};
    validArea.clear();
    lastOffset = {-1.0f, -1.0f};
    lastScale.reset();
}
