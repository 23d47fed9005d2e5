#pragma once

#include "dsp/base/QXVDSPBase.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

// A short linear gain ramp that silences a signal without a click and reports
// when silence is reached. Four states from two flags:
//   open        (isClosed false, isFadingOut false): samples pass unchanged
//   fading out  (false, true):  gain 1 - n / L
//   closed      (true,  true):  silence
//   fading in   (true,  false): silence for delaySamples, then gain rising over L
// with n = sampleCounter and L = fadeSeconds x sampleRate samples (1764 at 44.1 kHz).
//
// Threads: the flags and the start operations belong to the thread that
// processes (or to whoever holds the lock that covers processing). Other
// threads ask through requestFadeOut / requestFadeIn, which are taken up at the
// start of the next process call. isDone may be read and cleared from any thread.
class QXVFunctionalFadeOut : public QXVDSPBase<0>
{
public:
    // Channel 0, and channel 1 when the buffer has two or more; further channels are untouched.
    void process(juce::AudioBuffer<float>& buffer) noexcept;

    // Unless closed: fade out from full level (a running fade restarts).
    void startFadeOut() noexcept;
    // When closed or fading out: fade in (after the delay); a running fade-in goes on.
    void startFadeIn() noexcept;

    // Any thread: the start operation to run at the next process call (the later request wins).
    void requestFadeOut() noexcept { pendingRequest.store(fadeOutRequest, std::memory_order_release); }
    void requestFadeIn() noexcept { pendingRequest.store(fadeInRequest, std::memory_order_release); }

    bool isMuted() const noexcept { return isClosed && isFadingOut; }
    bool isOpen() const noexcept { return !isClosed && !isFadingOut; }
    // L, at least one sample.
    int getRampSamples() const noexcept;
    // Clears isDone and tells whether it was set.
    bool takeDone() noexcept { return isDone.exchange(false, std::memory_order_acq_rel); }

    bool isClosed = false;
    bool isFadingOut = false;
    std::atomic<bool> isDone{false};
    int sampleCounter = 0;
    float fadeSeconds = 0.04f;
    int delaySamples = 0;

private:
    static constexpr int noRequest = 0;
    static constexpr int fadeOutRequest = 1;
    static constexpr int fadeInRequest = 2;
    std::atomic<int> pendingRequest{noRequest};

    void takeRequest() noexcept;
};
