/*
 * Draws the pack image clipped to a circle derived from the XY pad group's bounds, through a
 * buffer that skips work nobody would see. paint() takes the image and pack record from the play
 * view at draw time, so nothing about the pack is kept here. The buffer stands in front of
 * paint(): it first checks whether the pad group's opaque parts cover the clip and, if not, hands
 * on to the cached drawing.
 */
#include "ui/play/QXVTessalyPlayViewPackArt.h"

#include "ui/toolkit/QXVBackdrop.h"
#include "ui/toolkit/QXVCachedComponent.h"
#include "ui/toolkit/QXVDrawingHelpers.h"

namespace
{
// The art's buffer, drawing nothing where the XY pads' opaque layer above
// hides all that is repainted (the framework leaves out only opaque siblings),
// except into the copy of what lies beneath that layer. Message thread.
class ArtBuffer : public QXVCachedComponent
{
public:
    ArtBuffer(juce::Component& art, QXVPlayViewInterface* view)
        : QXVCachedComponent(art), owner(art), playView(view)
    {
    }
    void paint(juce::Graphics& g) override
    {
        // A copy of what lies beneath the opaque layer must contain the art, so the cover test is
        // skipped while one is rendered.
        if (!QXVBackdrop::isRenderingCopy() && isHidden(g.getClipBounds()))
            return;
        QXVCachedComponent::paint(g);
    }

private:
    bool isHidden(juce::Rectangle<int> clip) const
    {
        auto* group = playView != nullptr ? playView->getXYPadGroup() : nullptr;
        auto* parent = owner.getParentComponent();
        // The cover test holds for an untransformed, visible sibling in front of the art; in other
        // cases the art counts as visible and is drawn.
        if (group == nullptr || parent == nullptr || group->getParentComponent() != parent ||
            !group->isVisible() || group->isTransformed() ||
            parent->getIndexOfChildComponent(group) < parent->getIndexOfChildComponent(&owner))
            return false;
        // From the art's coordinates to the group's by way of the shared parent: with the art at
        // (0, 0) and the group at (100, 50), a clip at (110, 60) becomes (10, 10).
        const auto inGroup = clip + owner.getPosition() - group->getPosition();
        return opaqueDescendantCover(*group, inGroup, false).containsRectangle(inGroup);
    }

    juce::Component& owner;
    QXVPlayViewInterface* playView;
};
} // namespace

QXVTessalyPlayViewPackArt::QXVTessalyPlayViewPackArt(QXVProcessorInterface* processorInterface,
                                                     QXVPlayViewInterface* view)
    : QXVComponent(processorInterface), playView(view)
{
    setInterceptsMouseClicks(false, false);
    // The component takes ownership of the buffer, hence the plain new.
    setCachedComponentImage(new ArtBuffer(*this, playView));
}

juce::Rectangle<float> QXVTessalyPlayViewPackArt::getCircleArea() const
{
    auto* group = playView != nullptr ? playView->getXYPadGroup() : nullptr;
    if (group == nullptr)
        return {};
    const auto b = group->getBounds();
    // A group 600 pixels wide gives a circle 520 wide; a group smaller than both insets gives an
    // empty one, which paint() skips.
    return juce::Rectangle<int>(b.getX() + circleInset, b.getY() + circleInset,
                                juce::jmax(0, b.getWidth() - 2 * circleInset),
                                juce::jmax(0, b.getHeight() - 2 * circleInset))
        .toFloat();
}

juce::Rectangle<float> QXVTessalyPlayViewPackArt::getImageArea() const
{
    const auto circle = getCircleArea();
    if (playView == nullptr || !playView->getPackRecord().factory)
        return circle;
    // A 520 pixel circle becomes an 806 pixel image area here, still centred on the circle.
    const float bleed = static_cast<float>(factoryBleed);
    return {circle.getX() - bleed, circle.getY() - bleed, juce::jmax(0.0f, circle.getWidth() + 2 * bleed),
            juce::jmax(0.0f, circle.getHeight() + 2 * bleed)};
}

void QXVTessalyPlayViewPackArt::paint(juce::Graphics& g)
{
    if (playView == nullptr)
        return;
    // A handle of its own: the view may install a new image meanwhile.
    const juce::Image image = playView->getPackImage();
    const auto circle = getCircleArea();
    if (!image.isValid() || circle.isEmpty())
        return;
    juce::Graphics::ScopedSaveState saved(g);
    // The clip has to be in place before the image is drawn, as a factory image reaches beyond the
    // circle.
    juce::Path clip;
    clip.addEllipse(circle);
    g.reduceClipRegion(clip);
    g.drawImage(image, getImageArea(), juce::RectanglePlacement::stretchToFit);
}
