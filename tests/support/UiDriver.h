#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <functional>

namespace tessaly::test
{
// A connection of its own to the X server that moves the pointer
// (tests/ui/UiDriverPointer.cpp; the X headers stay out of this one).
class XPointer
{
public:
    XPointer();
    ~XPointer();
    XPointer(const XPointer&) = delete;
    XPointer& operator=(const XPointer&) = delete;
    bool isOpen() const noexcept { return display != nullptr; }
    // Moves the pointer to the screen point and waits until the server has done so.
    void moveTo(juce::Point<int> screen);

private:
    void* display = nullptr;
};

// Puts a component on the desktop as a window of its own and acts on it as a
// user does: presses, drags, releases, double clicks (click counts come from
// the events' times), wheel turns, hovering, modifier keys and key presses go
// through the window's peer, so hit-testing, nested mouse listeners and click
// counts work as they do for real input. The X pointer is moved to each
// pressed or hovered point first (the framework reads it for "mouse over").
// Needs a display; message thread.
class UiDriver
{
public:
    static constexpr int eventStepMs = 10;        // between the events of one gesture
    static constexpr int separateClicksMs = 1000; // between gestures: never a double click

    explicit UiDriver(juce::Component& window, juce::Point<int> topLeft = {60, 60}) : window(window)
    {
        window.setTopLeftPosition(topLeft);
        window.addToDesktop(0);
        window.setVisible(true);
        settleUntil([&] { return window.isShowing(); }, 3000);
        settle(60);
    }

    ~UiDriver()
    {
        juce::ModifierKeys::currentModifiers = {};
        if (window.isOnDesktop())
            window.removeFromDesktop();
        settle(20);
    }

    UiDriver(const UiDriver&) = delete;
    UiDriver& operator=(const UiDriver&) = delete;

    bool isReady() const { return pointer.isOpen() && window.getPeer() != nullptr && window.isShowing(); }
    juce::ComponentPeer& peer() const { return *window.getPeer(); }

    // A point of a component in the window's coordinates (the peer's).
    juce::Point<float> inWindow(juce::Component& component, juce::Point<float> local) const
    {
        return window.getLocalPoint(&component, local);
    }
    static juce::Point<float> centreOf(juce::Component& component)
    {
        return component.getLocalBounds().toFloat().getCentre();
    }

    void hover(juce::Component& component, juce::Point<float> local)
    {
        movePointerTo(component, local);
        send(inWindow(component, local), {});
    }
    void hover(juce::Component& component) { hover(component, centreOf(component)); }

    // Presses a button there; `keys` are the keyboard modifiers held meanwhile.
    void press(juce::Component& component, juce::Point<float> local,
               juce::ModifierKeys::Flags button = juce::ModifierKeys::leftButtonModifier,
               juce::ModifierKeys keys = {})
    {
        clock += separateClicksMs;
        movePointerTo(component, local);
        heldKeys = keys;
        send(inWindow(component, local), {}); // arrive first, then press
        heldButton = juce::ModifierKeys(button);
        send(inWindow(component, local), heldButton);
    }
    void press(juce::Component& component,
               juce::ModifierKeys::Flags button = juce::ModifierKeys::leftButtonModifier,
               juce::ModifierKeys keys = {})
    {
        press(component, centreOf(component), button, keys);
    }

    // Moves with the pressed button held (a drag).
    void drag(juce::Component& component, juce::Point<float> local)
    {
        send(inWindow(component, local), heldButton);
    }

    void release(juce::Component& component, juce::Point<float> local)
    {
        heldButton = {};
        send(inWindow(component, local), {});
        heldKeys = {};
        juce::ModifierKeys::currentModifiers = {};
    }

    void click(juce::Component& component, juce::Point<float> local,
               juce::ModifierKeys::Flags button = juce::ModifierKeys::leftButtonModifier,
               juce::ModifierKeys keys = {})
    {
        // The component may be gone after the press (a button that closes its panel).
        const auto where = inWindow(component, local);
        press(component, local, button, keys);
        heldButton = {};
        send(where, {});
        heldKeys = {};
        juce::ModifierKeys::currentModifiers = {};
    }
    void click(juce::Component& component,
               juce::ModifierKeys::Flags button = juce::ModifierKeys::leftButtonModifier,
               juce::ModifierKeys keys = {})
    {
        click(component, centreOf(component), button, keys);
    }

    // Two clicks 60 ms apart at one point: the second press counts two clicks.
    void doubleClick(juce::Component& component, juce::Point<float> local)
    {
        const auto where = inWindow(component, local);
        click(component, local);
        clock += 40;
        movePointerTo(window, where);
        heldButton = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier);
        send(where, heldButton);
        heldButton = {};
        send(where, {});
    }
    void doubleClick(juce::Component& component) { doubleClick(component, centreOf(component)); }

    void wheel(juce::Component& component, juce::Point<float> local, float deltaY)
    {
        movePointerTo(component, local);
        wheelAt(inWindow(component, local), deltaY);
    }
    // A wheel turn at a point of the window, the pointer left where it is
    // (fast series of turns; the point's component may be gone meanwhile).
    void wheelAt(juce::Point<float> positionInWindow, float deltaY)
    {
        juce::MouseWheelDetails details;
        details.deltaX = 0.0f;
        details.deltaY = deltaY;
        details.isReversed = false;
        details.isSmooth = false;
        details.isInertial = false;
        clock += eventStepMs;
        peer().handleMouseWheel(juce::MouseInputSource::InputSourceType::mouse, positionInWindow, clock,
                                details);
    }

    // A key press to the component that holds the keyboard focus.
    bool key(const juce::KeyPress& keyPress) { return peer().handleKeyPress(keyPress); }
    // Each character as a key press.
    void type(const juce::String& text)
    {
        for (auto p = text.getCharPointer(); !p.isEmpty();)
        {
            const auto c = p.getAndAdvance();
            key(juce::KeyPress(static_cast<int>(c), juce::ModifierKeys(), c));
        }
    }

    // Runs the message loop for a while (posted calls, repaints, X events).
    // The X pointer just outside the window's top-left corner, its motion handled.
    void movePointerAway()
    {
        if (!pointer.isOpen())
            return;
        const auto bounds = window.getScreenBounds();
        pointer.moveTo({std::max(0, bounds.getX() - 20), std::max(0, bounds.getY() - 20)});
        settle(25);
    }

    static void settle(int milliseconds = 30)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
    }
    static bool settleUntil(const std::function<bool()>& condition, int timeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMs);
        while (!condition())
        {
            if (juce::Time::getMillisecondCounter() >= end)
                return false;
            juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
        }
        return true;
    }

private:
    void send(juce::Point<float> positionInWindow, juce::ModifierKeys buttons)
    {
        clock += eventStepMs;
        juce::ModifierKeys::currentModifiers = heldKeys.withFlags(buttons.getRawFlags());
        peer().handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, positionInWindow,
                                heldKeys.withFlags(buttons.getRawFlags()),
                                juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, clock);
    }

    // The X pointer goes there first, and the motion it causes is handled
    // before the synthetic events follow.
    void movePointerTo(juce::Component& component, juce::Point<float> local)
    {
        if (!pointer.isOpen())
            return;
        pointer.moveTo(component.localPointToGlobal(local).roundToInt());
        settle(25);
    }

    juce::Component& window;
    XPointer pointer;
    juce::int64 clock = juce::Time::currentTimeMillis();
    juce::ModifierKeys heldButton, heldKeys;
};
} // namespace tessaly::test
