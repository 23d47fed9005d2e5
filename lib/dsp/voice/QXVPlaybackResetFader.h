#pragma once

#include "dsp/voice/QXVFunctionalFadeOut.h"

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <functional>

class QXVGlobalInfo;
class QXVProcessorAccess;
class QXVProcessorInterface;

// A node's transport resets: when the host's transport stops, the node's input
// and output fade out, its state is cleared through the reset callback once the
// input is silent, and both fade in again; when the transport starts, the state
// can be cleared at once. The global settings "NODE_STOP_RESET" (default true)
// and "NODE_START_RESET" (default false) choose whether either happens.
//
// Threads: construction and destruction on the message thread, where one
// listener on the settings tree keeps atomic copies of the two settings; the
// audio thread reads only those copies. transportStarted, transportStopped and
// the two process calls run on the audio thread inside the node's lock, and the
// reset callback must neither allocate nor lock (it clears state in place).
// requestReset may be called from any thread. The fader must not outlive the
// settings store (the processor's first manager, destroyed last).
class QXVPlaybackResetFader : private juce::ValueTree::Listener
{
public:
    // Writes the two settings' defaults when they are absent.
    QXVPlaybackResetFader(QXVProcessorAccess& node, std::function<void()> resetCallback);
    ~QXVPlaybackResetFader() override;

    QXVPlaybackResetFader(const QXVPlaybackResetFader&) = delete;
    QXVPlaybackResetFader& operator=(const QXVPlaybackResetFader&) = delete;

    // Prepares both fades (off the audio thread).
    void prepare(float sampleRate, float blockSize);

    // Transport started (or the tempo scale changed): reset at once when
    // "NODE_START_RESET" is on or a reset was requested. A stop's fade still
    // running ends here: its reset comes now, before the new play's first
    // block, and both fades rise from silence (at the fade's end the reset
    // would cut off what the new play began).
    void transportStarted() noexcept;
    // Transport stopped: both fades start to fade out when "NODE_STOP_RESET" is on.
    void transportStopped() noexcept;
    // Any thread: the node wants a reset at the next transport start.
    void requestReset() noexcept { resetRequested.store(true, std::memory_order_release); }

    // After the node's input meters: the input fade; once it is silent the state
    // is reset and the fade turns round.
    void processInput(juce::AudioBuffer<float>& buffer) noexcept;
    // At the end of the node's block, after its limiter: the output fade.
    void processOutput(juce::AudioBuffer<float>& buffer) noexcept;

    // Both fades open: no stop's fade or reset is under way (audio thread).
    bool isSettled() const noexcept { return inputFade.isOpen() && outputFade.isOpen(); }

    // The audio thread's copies of the two settings.
    bool isStartResetEnabled() const noexcept { return startReset.load(std::memory_order_relaxed); }
    bool isStopResetEnabled() const noexcept { return stopReset.load(std::memory_order_relaxed); }

    // The settings as stored (message thread); the defaults without a settings store.
    static bool getNodeStartReset(QXVProcessorInterface* processorInterface);
    static bool getNodeStopReset(QXVProcessorInterface* processorInterface);

    QXVProcessorInterface* const processorInterface;
    QXVProcessorAccess& node;
    const std::function<void()> resetCallback;
    QXVFunctionalFadeOut inputFade;
    QXVFunctionalFadeOut outputFade;

private:
    void readSettings();
    void listenToSettings();
    void valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeRedirected(juce::ValueTree& tree) override;

    QXVGlobalInfo* settings = nullptr;
    std::atomic<bool> startReset;
    std::atomic<bool> stopReset;
    std::atomic<bool> resetRequested{false};
    juce::ValueTree settingsTree; // the global settings, once listened to (message thread)

    JUCE_DECLARE_WEAK_REFERENCEABLE(QXVPlaybackResetFader)
};
