/*
 * Runs the throttled frame callback of the editor components and answers questions about what is
 * visible or covered on screen. The request for a callback and its suspension are separate flags
 * that meet in updateVBlankAttachment, which creates or drops the display attachment. Each display
 * frame then enters handleFrame, which passes on those that are due to the virtual vBlankCallback.
 * The static helpers walk the component tree up or down and also accept plain JUCE components.
 */
#include "QXVComponent.h"

#include "constants/QXVSettingsKeys.h"
#include "managers/session/QXVGlobalInfo.h"
#include "services/QXVProcessorInterface.h"
#include "ui/toolkit/QXVCachedComponent.h"
#include "ui/toolkit/QXVEditorFrame.h"
#include "ui/toolkit/QXVFrameSuspensionListener.h"
#include "ui/toolkit/QXVTimer.h"

QXVComponent::QXVComponent(QXVProcessorInterface* processorInterface)
    : QXVMessageListener(processorInterface), QXVProcessorAccess(processorInterface),
      shadow(std::make_unique<QXVComponentShadow>(processorInterface))
{
    shadow->attachTo(*this);
}

QXVComponent::~QXVComponent()
{
    // Balances the attached() call made when the attachment was created, since
    // updateVBlankAttachment does not run here.
    if (vBlankAttachment != nullptr)
        QXVFrameCallbacks::detached();
    vBlankAttachment.reset();
    shadow.reset();
}

void QXVComponent::setCallVBlankCallback(bool on)
{
    if (on == callVBlankCallback)
        return;
    callVBlankCallback = on;
    updateVBlankAttachment();
}

void QXVComponent::setFrameCallbackSuspended(bool suspended)
{
    if (suspended == frameCallbackSuspended)
        return;
    frameCallbackSuspended = suspended;
    updateVBlankAttachment();
    // Told after the attachment has been updated, and even when this component never asked for a
    // callback.
    if (auto* listener = dynamic_cast<QXVFrameSuspensionListener*>(this))
        listener->frameCallbackSuspensionChanged(suspended);
}

void QXVComponent::updateVBlankAttachment()
{
    const bool attach = callVBlankCallback && !frameCallbackSuspended;
    // Acting only on a real change keeps the attached() and detached() calls paired.
    if (attach == (vBlankAttachment != nullptr))
        return;
    if (attach)
    {
        vBlankAttachment = std::make_unique<juce::VBlankAttachment>(
            this, [this] { handleFrame(juce::Time::getMillisecondCounterHiRes() / 1000.0); });
        QXVFrameCallbacks::attached();
    }
    else
    {
        vBlankAttachment.reset();
        QXVFrameCallbacks::detached();
    }
}

void QXVComponent::setFrameCallbacksSuspendedBelow(juce::Component& root, bool suspended)
{
    if (auto* component = dynamic_cast<QXVComponent*>(&root))
        component->setFrameCallbackSuspended(suspended);
    // Plain components are descended into as well, so editor components nested inside them are
    // reached.
    for (auto* child : root.getChildren())
        setFrameCallbacksSuspendedBelow(*child, suspended);
}

bool QXVComponent::isHiddenUpwards(const juce::Component& component) noexcept
{
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (!c->isVisible())
            return true;
    return false;
}

void QXVComponent::vBlankCallback(double) {}

void QXVComponent::handleFrame(double timestampSeconds)
{
    // At 60 frames per second the threshold is 16.67 - 2 = 14.67 ms: on a 144 Hz display, frames
    // 6.9 and 13.9 ms after the last call are skipped and the one at 20.8 ms is passed on.
    if (!isFrameDue(timestampSeconds, lastVBlankTime, getFrameIntervalMs()))
        return;
    vBlankCallback(timestampSeconds);
    lastVBlankTime = timestampSeconds;
}

namespace
{
// Whether the component (drawn unturned at full opacity) covers the area, in its
// parent's coordinates, with opaque pixels: itself, its opaque cover or a child.
bool coversOpaquely(const juce::Component& c, juce::Rectangle<int> area)
{
    if (!c.isVisible() || c.isTransformed() || c.getAlpha() < 1.0f || !c.getBounds().contains(area))
        return false;
    if (c.isOpaque())
        return true;
    const auto local = area - c.getPosition();
    if (const auto* q = dynamic_cast<const QXVComponent*>(&c);
        q != nullptr && q->getOpaqueCover().contains(local))
        return true;
    // One child must hold the whole area: two children covering half each do not count, so the
    // answer errs towards not covered.
    for (auto* child : c.getChildren())
        if (coversOpaquely(*child, local))
            return true;
    return false;
}
} // namespace

// Climbs from the component to the root, testing at each level the siblings drawn after the
// current ancestor.
bool QXVComponent::isHiddenBeneathOpaqueCover(const juce::Component& component, juce::Rectangle<int> area)
{
    if (area.isEmpty())
        return false;
    for (const juce::Component* c = &component; auto* parent = c->getParentComponent(); c = parent)
    {
        // A turned or faded component draws its area elsewhere or shows what is beneath.
        if (c->isTransformed() || c->getAlpha() < 1.0f)
            return false;
        // Siblings' bounds are in the parent's space, so the area moves there first: (0, 0, 50,
        // 30) in a component at (10, 20) becomes (10, 20, 50, 30).
        area += c->getPosition();
        const int index = parent->getIndexOfChildComponent(c);
        for (int j = index + 1; j < parent->getNumChildComponents(); ++j)
            if (coversOpaquely(*parent->getChildComponent(j), area))
                return true;
    }
    return false;
}

bool QXVComponent::isShownInWindow(const juce::Component& component) noexcept
{
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
    {
        if (!c->isVisible())
            return false;
        // The topmost component decides: a visible tree that is not on the desktop counts as not
        // shown.
        if (c->getParentComponent() == nullptr)
            return c->isOnDesktop();
    }
    return false;
}

double QXVComponent::getFrameIntervalMs() const
{
    if (processorInterface != nullptr)
        if (auto* settings = processorInterface->getGlobalInfo())
            return settings->getFrameIntervalMs();
    return 1000.0 / QXVSettingRules::frameRates[QXVSettingRules::defaultFrameRateIndex];
}

void QXVComponent::enablementChanged()
{
    // isEnabled is false when this component or any of its parents is disabled.
    setAlpha(isEnabled() ? 1.0f : disabledAlpha);
}

juce::Rectangle<float> QXVComponent::getEditorArea() const
{
    auto* editor = findParentComponentOfClass<QXVEditorFrame>();
    if (editor == nullptr)
        return {};
    const auto area = editor->getLocalArea(this, getLocalBounds().toFloat());
    const auto scale = static_cast<float>(editor->getScaleFactor());
    // At (30, 40) with size 100 x 20 and scale 1.5 this gives (-30, -40, 150, 30); the position
    // stays unscaled.
    return {-area.getX(), -area.getY(), area.getWidth() * scale, area.getHeight() * scale};
}

void QXVComponent::setCachedImageEnabled(juce::Component& component, bool enabled)
{
    if (enabled == (component.getCachedComponentImage() != nullptr))
        return;
    // The component owns the image it is given, and passing null deletes the one it held.
    component.setCachedComponentImage(enabled ? new QXVCachedComponent(component) : nullptr);
}
