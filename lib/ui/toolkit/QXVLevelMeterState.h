#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <functional>
#include <vector>

class QXVComponent;
class QXVProcessorNodeBase;

// The model of a two-bar level meter: it turns a node's block peaks into
// smoothed dB levels (half the distance to the target each frame, falling at
// most 90 dB per second), a slower second level (45 dB per second) and a
// clip light per bar that fades over one second. The owner calls update once
// per frame and repaints while needsRepaint is set. A peak that is no finite
// number (a node whose filter blew up) counts as a clip and leaves the
// average alone. Message thread; the peaks are relaxed atomics that the
// audio thread writes.
struct QXVLevelMeterState
{
    explicit QXVLevelMeterState(QXVComponent* owner);
    QXVLevelMeterState(const QXVLevelMeterState&) = delete;
    QXVLevelMeterState& operator=(const QXVLevelMeterState&) = delete;

    // Shows the node's peaks of the two channel names (one per bar).
    void setMeterSources(QXVProcessorNodeBase* node, const juce::String& firstChannel,
                         const juce::String& secondChannel);
    // Each bar shows the loudest of its channel names.
    void setChannels(const juce::StringArray& first, const juce::StringArray& second);
    // One frame step; nothing without a node.
    void update();
    // Back to silence (a meter that stopped showing), repaint requested.
    void reset();

    float minDb = -60.0f;
    float maxDb = 0.0f;
    float clipThreshold = 1.0f;
    std::array<float, 2> levelDb{-60.0f, -60.0f};
    std::array<float, 2> slowLevelDb{-60.0f, -60.0f};
    std::array<float, 2> averagedPeak{0.0f, 0.0f};
    std::array<float, 2> clipAlpha{0.0f, 0.0f};
    std::array<float, 2> clipAge{1.0f, 1.0f};
    QXVProcessorNodeBase* node = nullptr;
    QXVComponent* owner = nullptr;
    bool needsRepaint = true;

    // The channel names of each bar (set through setMeterSources or setChannels).
    const std::array<juce::StringArray, 2>& getChannelNames() const noexcept { return names; }

private:
    // The node's readings of the names, found once per change of node or
    // names rather than by name on every frame (a name the node lacks reads
    // as silence, as before).
    void resolve();

    std::array<juce::StringArray, 2> names;
    std::array<std::vector<const std::atomic<float>*>, 2> readings;
    QXVProcessorNodeBase* resolvedNode = nullptr;
};

// Holds a meter's frame callback suspended while the meter is not shown on a
// window (it or a parent hidden, or no window): a meter on a page or tab
// that is not showing polls nothing. It hears the visibility and the window
// of the meter and of every parent; the meter is told when it hides, so that
// it can rest at silence. Message thread.
class QXVMeterShowingWatch : private juce::ComponentMovementWatcher
{
public:
    QXVMeterShowingWatch(QXVComponent& meter, std::function<void()> onHidden);

    // Looks again (the meter's parents changed).
    void update();
    bool isMeterShown() const noexcept { return shown; }

private:
    void componentMovedOrResized(bool, bool) override {}
    void componentPeerChanged() override { update(); }
    void componentVisibilityChanged() override { update(); }
    using juce::ComponentMovementWatcher::componentMovedOrResized;
    using juce::ComponentMovementWatcher::componentVisibilityChanged;

    QXVComponent& meter;
    std::function<void()> hidden;
    bool shown = true;
};
