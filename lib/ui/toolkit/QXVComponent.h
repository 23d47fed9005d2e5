#pragma once

#include "managers/session/QXVMessageManager.h"
#include "services/QXVProcessorAccess.h"
#include "ui/toolkit/QXVComponentShadow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The base of every editor component: the processor interface, a receiver on
// the message bus, a drop-shadow companion, dimming while disabled and a frame
// callback limited to the user's frame rate.
class QXVComponent : public juce::Component, public QXVMessageListener, public QXVProcessorAccess
{
public:
    static constexpr float disabledAlpha = 0.75f;

    explicit QXVComponent(QXVProcessorInterface* processorInterface);
    ~QXVComponent() override;

    // Switches the frame callback on (an attachment to the display's frames)
    // or off; the value already set changes nothing.
    void setCallVBlankCallback(bool on);
    bool isCallingVBlankCallback() const noexcept { return callVBlankCallback; }
    const juce::VBlankAttachment* getVBlankAttachment() const noexcept { return vBlankAttachment.get(); }

    // A suspended component holds no attachment to the display's frames even
    // while it asks for its callback; lifting the suspension attaches it again
    // when it still asks. A page that is hidden suspends what lies on it.
    void setFrameCallbackSuspended(bool suspended);
    bool isFrameCallbackSuspended() const noexcept { return frameCallbackSuspended; }

    // Suspends, or lifts the suspension of, the frame callbacks of the root
    // (when it is an editor component) and of every editor component below
    // it. A page that hides calls it for itself, and for each of its panels
    // that it hides.
    static void setFrameCallbacksSuspendedBelow(juce::Component& root, bool suspended);
    // Whether the component or any of its parents is hidden.
    static bool isHiddenUpwards(const juce::Component& component) noexcept;

    // Called at most once per frame interval of the user's frame rate, with the
    // frame's time stamp in seconds. Animating components override it.
    virtual void vBlankCallback(double timestampSeconds);

    // One frame at the given time: calls vBlankCallback when the interval
    // since the last call has passed. The attachment calls it on every frame.
    void handleFrame(double timestampSeconds);
    double getLastVBlankTime() const noexcept { return lastVBlankTime; }

    // Whether a frame at `now` is due after one at `last`, for an interval in
    // milliseconds (2 ms of slack for frames that arrive a little early).
    static bool isFrameDue(double nowSeconds, double lastSeconds, double intervalMs) noexcept
    {
        return nowSeconds - lastSeconds > intervalMs * 0.001 - 0.002;
    }

    // Whether the component and all its parents are visible on a window: the
    // frame callbacks' test. Unlike juce::Component::isShowing it asks the
    // window system nothing (no round trip per component and frame).
    static bool isShownInWindow(const juce::Component& component) noexcept;

    // The part of the component that its paint covers with opaque pixels, in
    // its own coordinates, when it is not opaque as a whole (a rounded card's
    // inside); empty when none is known.
    virtual juce::Rectangle<int> getOpaqueCover() const { return {}; }
    // Whether the area (the component's coordinates) lies wholly beneath a
    // component drawn later at full opacity (an opaque one, or one whose
    // opaque cover holds the area): a repaint of it would change no pixel.
    static bool isHiddenBeneathOpaqueCover(const juce::Component& component, juce::Rectangle<int> area);

    // The frame interval of the user's setting (60 frames per second without settings).
    double getFrameIntervalMs() const;

    void enablementChanged() override;

    // The component's area as the parameter context menu hands it on: its
    // bounds in the editor's space with the size multiplied by the editor's
    // scale and the position negated; empty outside an editor.
    juce::Rectangle<float> getEditorArea() const;

    QXVComponentShadow& getShadow() noexcept { return *shadow; }

    // Buffers any component's rendering in a QXVCachedComponent (on), or drops
    // its cached image (off). A component that already has a cached image of
    // any kind keeps it when switched on; one without any changes nothing when
    // switched off. Installing or dropping repaints the whole component.
    static void setCachedImageEnabled(juce::Component& component, bool enabled);

private:
    void updateVBlankAttachment();

    std::unique_ptr<QXVComponentShadow> shadow;
    std::unique_ptr<juce::VBlankAttachment> vBlankAttachment;
    bool callVBlankCallback = false;
    bool frameCallbackSuspended = false;
    double lastVBlankTime = 0.0;

    JUCE_DECLARE_NON_COPYABLE(QXVComponent)
};
