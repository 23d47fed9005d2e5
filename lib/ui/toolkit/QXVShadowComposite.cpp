/*
 * Paints a component's background and its children's drop shadows into one opaque image and copies
 * that image out for as long as nothing it depends on changes. A draw compares a signature of the
 * owner and its children with the one from the last build, rebuilds on a difference, then tells
 * each shadow which area the image holds. The handedBack flag records whether the shadows paint
 * themselves in full, so areas are passed out or withdrawn only when that state changes.
 */
#include "ui/toolkit/QXVShadowComposite.h"

#include "ui/toolkit/QXVComponentShadow.h"
#include "ui/toolkit/QXVDrawingHelpers.h"
#include "ui/toolkit/QXVShadowCover.h"
#include "ui/toolkit/QXVSignatureHash.h"

#include <cmath>

namespace
{
// A shadow that can be drawn into its parent's image: drawing through a
// renderer of its own, onto an untransformed target.
QXVComponentShadow* compositableShadow(juce::Component* child)
{
    // A null result makes build treat the child as an ordinary sibling, whose bounds block the
    // shadows above it.
    auto* shadow = dynamic_cast<QXVComponentShadow*>(child);
    if (shadow == nullptr || !shadow->isVisible() || shadow->isTransformed() || shadow->getAlpha() < 1.0f ||
        shadow->getSharedRenderer() != nullptr)
        return nullptr;
    auto* target = shadow->getTarget();
    if (target == nullptr || target->isTransformed())
        return nullptr;
    return shadow;
}

int wholeScaleOf(juce::Graphics& g)
{
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const int whole = juce::roundToInt(scale);
    // A scale of 1.5 rounds to 2, differs by 0.5 and gives 0; a scale of 2.00001 passes as 2.
    return whole >= 1 && std::abs(scale - static_cast<float>(whole)) < 1.0e-4f ? whole : 0;
}
} // namespace

QXVShadowComposite::QXVShadowComposite(juce::Component& o) : owner(o) {}

QXVShadowComposite::~QXVShadowComposite()
{
    // The shadows may outlive this object and would go on leaving out an area that nobody draws.
    handBack();
}

void QXVShadowComposite::handBack()
{
    if (handedBack)
        return;
    // A shadow deleted since the build reads as null and is passed over.
    for (auto& [shadow, area] : composited)
        if (shadow != nullptr)
            shadow->setCompositedArea({});
    handedBack = true;
}

juce::uint64 QXVShadowComposite::signature(float scale, juce::uint64 key) const
{
    // Children are hashed in stacking order, so a reorder changes the value as well. A hidden
    // child adds only its address and flag: moving it costs no rebuild.
    QXVSignatureHash h;
    h.add(scale);
    h.add(key);
    h.add(owner.getLocalBounds());
    for (auto* child : owner.getChildren())
    {
        h.add(static_cast<const void*>(child));
        h.add(child->isVisible());
        if (!child->isVisible())
            continue;
        h.add(child->isTransformed() ? child->getBoundsInParent() : child->getBounds());
        if (auto* shadow = compositableShadow(child))
        {
            const auto& renderer = shadow->getRenderer();
            const auto* target = shadow->getTarget();
            h.add(shadow->isDrawingEnabled());
            h.add(shadow->hidesWhenDisabled());
            h.add(shadow->getStyle());
            h.add(shadow->getMargin());
            h.add(renderer.isCacheValid());
            // The count gives away a new render even when the cache was valid at both draws.
            h.add(renderer.getRenderCount());
            h.add(target->isEnabled());
            h.add(target->getAlpha());
            h.add(QXVShadowCover::getCoveredArea(*target));
        }
    }
    return h.value;
}

void QXVShadowComposite::build(float scale, const std::function<void(juce::Graphics&)>& paintBackground)
{
    // This has to come before the list is cleared, or a shadow missing from the new list would
    // keep its old area.
    handBack();
    composited.clear();
    ++builds;
    const int width = juce::roundToInt(static_cast<float>(owner.getWidth()) * scale);
    const int height = juce::roundToInt(static_cast<float>(owner.getHeight()) * scale);
    if (!image.isValid() || image.getWidth() != width || image.getHeight() != height)
        image = juce::Image(juce::Image::RGB, width, height, false);

    // Each shadow goes in where no sibling below it lies (other than the
    // shadows drawn in already, which it goes over in their stacking order).
    juce::RectangleList<int> below;
    for (auto* child : owner.getChildren())
    {
        if (!child->isVisible())
            continue;
        auto* shadow = compositableShadow(child);
        if (shadow == nullptr)
        {
            below.add(child->isTransformed() ? child->getBoundsInParent() : child->getBounds());
            continue;
        }
        juce::RectangleList<int> area(shadow->getBounds());
        area.subtract(below);
        if (area.isEmpty())
            continue;
        // Areas are kept in the shadow's own coordinates: a shadow at (10, 10) sized 40 x 40 over
        // a sibling at (30, 10) sized 20 x 40 keeps (0, 0) sized 20 x 40.
        area.offsetAll(-shadow->getX(), -shadow->getY());
        composited.emplace_back(shadow, area);
    }
    // Their layers first: they need nothing of the background, which may
    // still be in the making on another thread.
    for (auto& [shadow, area] : composited)
        shadow->prepareRender();

    juce::Graphics ig(image);
    ig.addTransform(juce::AffineTransform::scale(scale));
    paintBackground(ig);
    for (auto& [shadow, area] : composited)
    {
        const juce::Graphics::ScopedSaveState saved(ig);
        ig.setOrigin(shadow->getPosition());
        ig.reduceClipRegion(area);
        shadow->paintIntoComposite(ig);
    }
}

bool QXVShadowComposite::draw(juce::Graphics& g, const std::function<void(juce::Graphics&)>& paintBackground,
                              juce::uint64 key)
{
    const int scale = wholeScaleOf(g);
    if (scale == 0 || owner.getWidth() <= 0 || owner.getHeight() <= 0)
    {
        handBack();
        return false;
    }
    const float s = static_cast<float>(scale);
    if (!image.isValid() || signature(s, key) != lastSignature)
    {
        build(s, paintBackground);
        // Hashed again because the build prepares the shadows, which can change their cache state
        // and render count; the earlier value would force another rebuild at the next draw.
        lastSignature = signature(s, key);
    }
    // A build leaves the flag set, so new areas are passed out here as well.
    if (handedBack)
    {
        for (auto& [shadow, area] : composited)
            if (shadow != nullptr)
                shadow->setCompositedArea(area);
        handedBack = false;
    }

    // The image's pixels that the clip can show, around what opaque children cover.
    const auto toImage = [scale](juce::Rectangle<int> r) { return r * scale; };
    const auto clip = g.getClipBounds();
    juce::RectangleList<int> parts(image.getBounds().getIntersection(toImage(clip)));
    for (const auto& hole : leftOutOfClip(g, opaqueDescendantCover(owner, clip)))
        parts.subtract(toImage(hole));
    drawImageParts(g, image, parts, juce::AffineTransform::scale(1.0f / s));
    return true;
}
