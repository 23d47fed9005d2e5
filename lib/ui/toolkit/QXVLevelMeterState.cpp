/*
 * Turns the peak readings of a node into smoothed levels and a clip light for two bars, and rests
 * a meter that is off screen. Choosing a node or channel names looks the readings up once, and the
 * per-frame step then loads them through the kept pointers and raises needsRepaint when something
 * to draw has changed. The watch compares what is showing with the suspension of the frame
 * callback and brings the two into line.
 */
#include "QXVLevelMeterState.h"

#include "graph/QXVProcessorNodeBase.h"
#include "ui/toolkit/QXVComponent.h"

#include <cmath>

QXVLevelMeterState::QXVLevelMeterState(QXVComponent* meterOwner) : owner(meterOwner) {}

void QXVLevelMeterState::setMeterSources(QXVProcessorNodeBase* newNode, const juce::String& firstChannel,
                                         const juce::String& secondChannel)
{
    node = newNode;
    names[0] = juce::StringArray(firstChannel);
    names[1] = juce::StringArray(secondChannel);
    resolve();
}

void QXVLevelMeterState::setChannels(const juce::StringArray& first, const juce::StringArray& second)
{
    names = {first, second};
    resolve();
}

void QXVLevelMeterState::resolve()
{
    resolvedNode = node;
    for (size_t b = 0; b < 2; ++b)
    {
        readings[b].clear();
        if (node == nullptr)
            continue;
        // A key the node has is returned as it is (nothing is added); its
        // entry lives as long as the node.
        for (const auto& name : names[b])
            if (node->hasAmplitudeKey(name))
                readings[b].push_back(&node->addAmplitudeKey(name));
    }
}

void QXVLevelMeterState::reset()
{
    // A clip age of 1 means that no fade is running, so the next update leaves the clip light
    // dark.
    levelDb = {minDb, minDb};
    slowLevelDb = {minDb, minDb};
    clipAge = {1.0f, 1.0f};
    averagedPeak = {0.0f, 0.0f};
    clipAlpha = {0.0f, 0.0f};
    needsRepaint = true;
}

void QXVLevelMeterState::update()
{
    if (node == nullptr)
        return;
    // The node is a public field, so a change made without the setters is caught here, before
    // pointers into the previous node are read.
    if (node != resolvedNode)
        resolve();
    const float dt =
        static_cast<float>((owner != nullptr ? owner->getFrameIntervalMs() : 1000.0 / 60.0) / 1000.0);
    for (size_t b = 0; b < 2; ++b)
    {
        float peak = 0.0f;
        bool broken = false;
        for (const auto* entry : readings[b])
        {
            const float reading = entry->load(std::memory_order_relaxed);
            if (!std::isfinite(reading))
                broken = true;
            else
                peak = juce::jmax(peak, reading);
        }
        // Both levels jump to the top without smoothing. The continue skips the averaging, so the
        // old average is where the bar resumes after the clip.
        if (broken || peak >= clipThreshold)
        {
            clipAlpha[b] = 1.0f;
            clipAge[b] = dt;
            levelDb[b] = slowLevelDb[b] = maxDb;
            needsRepaint = true;
            continue;
        }
        if (clipAge[b] < 1.0f)
        {
            clipAlpha[b] = juce::jlimit(0.0f, 1.0f, 1.0f - clipAge[b]);
            clipAge[b] += dt;
            needsRepaint = true;
        }
        averagedPeak[b] = (peak + averagedPeak[b]) * 0.5f;
        float target = minDb;
        // The logarithm of 0 is minus infinity, so a silent average keeps the floor as its target.
        if (averagedPeak[b] > 0.0f)
            target = juce::jmax(20.0f * std::log10(averagedPeak[b]), minDb);
        // A rise covers half the distance at once, and a fall is also limited by time. From 0 dB
        // toward -60 at 60 frames per second, half way would be -30, but 90 dB per second allows
        // 1.5 dB, giving -1.5; the slow level gives -0.75.
        float n = (target + levelDb[b]) * 0.5f;
        if (n < levelDb[b])
            n = juce::jmax(levelDb[b] - 90.0f * dt, n);
        // The inner maximum keeps the range valid when maxDb is set below minDb.
        n = juce::jlimit(minDb, juce::jmax(minDb, maxDb), n);
        float m = (target + slowLevelDb[b]) * 0.5f;
        if (m < slowLevelDb[b])
            m = juce::jmax(slowLevelDb[b] - 45.0f * dt, m);
        m = juce::jlimit(minDb, juce::jmax(minDb, maxDb), m);
        if (n != levelDb[b] || m != slowLevelDb[b])
        {
            levelDb[b] = n;
            slowLevelDb[b] = m;
            needsRepaint = true;
        }
    }
}

//==============================================================================
QXVMeterShowingWatch::QXVMeterShowingWatch(QXVComponent& m, std::function<void()> onHidden)
    : juce::ComponentMovementWatcher(&m), meter(m), hidden(std::move(onHidden))
{
    update();
}

void QXVMeterShowingWatch::update()
{
    const bool now = QXVComponent::isShownInWindow(meter);
    // The suspension is compared too, because shown starts as true whatever state the callback is
    // in.
    if (now == shown && meter.isFrameCallbackSuspended() == !now)
        return;
    shown = now;
    if (!now && hidden)
        hidden();
    meter.setFrameCallbackSuspended(!now);
}
