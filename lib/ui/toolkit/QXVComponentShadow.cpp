#include "QXVComponentShadow.h"

#include "ui/toolkit/QXVBackdrop.h"
#include "ui/toolkit/QXVDrawingHelpers.h"
#include "ui/toolkit/QXVShadowCover.h"

QXVComponentShadow::QXVComponentShadow(QXVProcessorInterface* processorInterface)
    : QXVProcessorAccess(processorInterface), renderer(std::make_unique<QXVShadowRenderer>())
{
    setInterceptsMouseClicks(false, false);
}

QXVComponentShadow::~QXVComponentShadow()
{
    if (target != nullptr)
        target->removeComponentListener(this);
    if (auto* parent = getParentComponent())
        parent->removeChildComponent(this);
}

void QXVComponentShadow::attachTo(juce::Component& newTarget)
{
    if (target != nullptr)
        target->removeComponentListener(this);
    target = &newTarget;
    target->addComponentListener(this);
    followBounds();
    followParent();
    setVisible(target->isVisible());
}

void QXVComponentShadow::setShadowPath(juce::Path outline)
{
    useCustomOutline = true;
    if (QXVShadowRenderer::outlinesEqual(outline, customOutline))
        return;
    customOutline = std::move(outline);
    renderer->markStale();
    repaint();
}

void QXVComponentShadow::useSharedRenderer(QXVShadowRenderer* sharedRenderer)
{
    if (sharedRenderer == shared)
        return;
    shared = sharedRenderer;
    repaint();
}

void QXVComponentShadow::setDrawingEnabled(bool enabled, bool hide)
{
    if (enabled == drawingEnabled && hide == hideWhenDisabled)
        return;
    drawingEnabled = enabled;
    hideWhenDisabled = hide;
    repaint();
}

void QXVComponentShadow::setStyle(QXVShadowLook::Look newStyle)
{
    if (newStyle == style)
        return;
    style = newStyle;
    repaint();
}

void QXVComponentShadow::paint(juce::Graphics& g)
{
    if (target == nullptr)
        return;
    if (hideWhenDisabled && !target->isEnabled())
        return;
    if (!drawingEnabled)
        return;

    const juce::Graphics::ScopedSaveState saved(g);
    if (!compositedArea.isEmpty() && !paintingComposite)
    {
        // The parent's image holds this part: only what lies over a sibling below is drawn here.
        juce::RectangleList<int> own(getLocalBounds());
        own.subtract(compositedArea);
        if (!own.intersectsRectangle(g.getClipBounds()) || !g.reduceClipRegion(own))
            return;
    }
    if (!target->getTransform().isIdentity())
        g.addTransform(target->getTransform());

    auto outline = currentOutline();
    auto& active = readyRenderer(outline);
    // What the clip leaves out, for the renderer to draw around: the opaque
    // siblings in front (the framework leaves them out), and what is left out here.
    juce::RectangleList<int> excluded;
    if (!paintingComposite)
        for (const auto& held : compositedArea)
            excluded.addWithoutMerging(held);
    if (auto* parent = getParentComponent())
        for (int i = parent->getIndexOfChildComponent(this) + 1; i < parent->getNumChildComponents(); ++i)
        {
            const auto& sibling = *parent->getChildComponent(i);
            if (!sibling.isOpaque() || !sibling.isVisible() || sibling.isTransformed())
                continue;
            const auto inFront = (sibling.getBounds() - getPosition()).getIntersection(getLocalBounds());
            if (!inFront.isEmpty())
                excluded.addWithoutMerging(inFront);
        }
    // Where the opaque target in front covers the outline's inside, only the rim is drawn.
    if (active.isCacheValid() && target->getAlpha() >= 1.0f)
    {
        const auto covered = QXVShadowCover::getCoveredArea(*target).translated(margin, margin);
        const auto hidden = active.getInterior().getIntersection(covered);
        if (!hidden.isEmpty())
        {
            g.excludeClipRegion(hidden);
            excluded.addWithoutMerging(hidden);
        }
    }
    // An animated opaque part inside the target (a preview, a meter) repaints
    // only itself: the shadow under it draws nothing then. The copy of what
    // lies beneath such a part (its backdrop) holds the shadow there.
    if (target->getAlpha() >= 1.0f && target->getTransform().isIdentity() &&
        target->getParentComponent() == getParentComponent() && !QXVBackdrop::isRenderingCopy() &&
        !paintingComposite)
    {
        // What the target's opaque descendants paint over whole: a see-through
        // or faded one blends over the shadow, so neither it nor what it holds counts.
        const auto origin = target->getPosition() - getPosition();
        for (const auto& covered : opaqueDescendantCover(*target, g.getClipBounds() - origin, false))
        {
            g.excludeClipRegion(covered + origin);
            excluded.addWithoutMerging(covered + origin);
        }
    }
    if (!g.isClipEmpty())
        ++drawCount;
    active.render(g, getLocalBounds(), std::move(outline), excluded);
}

juce::Path QXVComponentShadow::currentOutline() const
{
    juce::Path outline;
    if (useCustomOutline)
        outline = customOutline;
    else if (target != nullptr)
        outline.addRectangle(0.0f, 0.0f, static_cast<float>(target->getWidth()),
                             static_cast<float>(target->getHeight()));
    return outline;
}

QXVShadowRenderer& QXVComponentShadow::readyRenderer(const juce::Path& outline)
{
    auto& active = shared != nullptr ? *shared : *renderer;
    active.setStyle(style);
    active.setMargin(margin, margin);
    // A shared cache holds the last shape drawn through it: another shape or size renders anew.
    if (shared != nullptr)
    {
        const auto& cached = shared->getCachedImage();
        if (!QXVShadowRenderer::outlinesEqual(outline, shared->getLastOutline()) || !cached.isValid() ||
            cached.getWidth() != getWidth() || cached.getHeight() != getHeight())
            shared->markStale();
    }
    return active;
}

void QXVComponentShadow::prepareRender()
{
    if (target == nullptr || (hideWhenDisabled && !target->isEnabled()) || !drawingEnabled)
        return;
    const auto outline = currentOutline();
    readyRenderer(outline).prepare(getLocalBounds(), outline);
}

void QXVComponentShadow::setCompositedArea(juce::RectangleList<int> area)
{
    compositedArea = std::move(area);
}

void QXVComponentShadow::paintIntoComposite(juce::Graphics& g)
{
    const juce::ScopedValueSetter<bool> painting(paintingComposite, true);
    paint(g);
}

void QXVComponentShadow::componentMovedOrResized(juce::Component&, bool, bool)
{
    followBounds();
}

void QXVComponentShadow::componentVisibilityChanged(juce::Component&)
{
    if (target != nullptr)
        setVisible(target->isVisible());
}

void QXVComponentShadow::componentParentHierarchyChanged(juce::Component&)
{
    followParent();
}

void QXVComponentShadow::componentEnablementChanged(juce::Component&)
{
    repaint();
}

void QXVComponentShadow::followBounds()
{
    if (target == nullptr)
        return;
    const auto b = target->getBounds();
    setBounds(b.getX() - margin, b.getY() - margin, juce::jmax(0, b.getWidth() + 2 * margin),
              juce::jmax(0, b.getHeight() + 2 * margin));
}

void QXVComponentShadow::followParent()
{
    if (target == nullptr)
        return;
    if (auto* parent = target->getParentComponent())
    {
        if (getParentComponent() != parent)
            parent->addChildComponent(this);
        toBehind(target);
    }
    else if (auto* oldParent = getParentComponent())
    {
        // A target taken out of its parent leaves no shadow behind there.
        oldParent->removeChildComponent(this);
    }
}
