#include "ui/play/QXVTessalyPlayViewPackArt.h"

QXVTessalyPlayViewPackArt::QXVTessalyPlayViewPackArt(QXVProcessorInterface* processorInterface,
                                                     QXVPlayViewInterface* view)
    : QXVComponent(processorInterface), playView(view)
{
    setInterceptsMouseClicks(false, false);
    setCachedImageEnabled(*this, true);
}

juce::Rectangle<float> QXVTessalyPlayViewPackArt::getCircleArea() const
{
    auto* group = playView != nullptr ? playView->getXYPadGroup() : nullptr;
    if (group == nullptr)
        return {};
    const auto b = group->getBounds();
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
    juce::Path clip;
    clip.addEllipse(circle);
    g.reduceClipRegion(clip);
    g.drawImage(image, getImageArea(), juce::RectanglePlacement::stretchToFit);
}
