#pragma once

#include "core/QXVPublishedSnapshot.h"
#include "dsp/effects/motion/QXVTarvoChorus.h"
#include "dsp/filters/QXVMultiFilter.h"
#include "nodes/QXVEffectNode.h"

#include <array>
#include <atomic>
#include <memory>

// The chorus effect of an effect slot (type 4, module 56 + 13k): the frame
// around an optional band split (a low-pass and a high-pass whose output feeds
// the chorus; with "CrossoverModeActive" the bands they removed pass around it)
// and the 2 to 24 voice chorus. Two history channels show the left and right
// modulation positions.
//
// Views never read the running chorus: once per block the node publishes a
// ViewState, and three change flags tell them to redraw the filter graphic;
// while no block runs, a view builds the ViewState from the settings.
class QXVTarvoChorusNode final : public QXVEffectNode
{
public:
    static constexpr int nodeTypeNumber = 4;

    // Parameter rows.
    enum Row : int
    {
        inputGain,
        outputGain,
        dryWet,
        timeNorm,
        modDepth,
        modRate,
        modRandomize,
        width,
        feedback,
        hpFreq,
        lpFreq,
        numRows
    };

    // What the chorus view draws, published once per block. Delays of voices
    // at or above voiceCount are 0.
    struct ViewState
    {
        // Every voice's LFO outputs of the block (left 2v, right 2v + 1), from
        // which a view state built from the settings places the voices.
        std::array<float, 2 * QXVTarvoChorus::maxVoices> voiceLfos{};
        int voiceCount = 0;
        int mode = QXVTarvoChorus::voiceFeedback;
        float tapDelay = 0.0f;
        float feedback = 0.0f;
        float maximumDelay = 0.0f;
        float depth = 0.0f;
        std::array<float, 2 * QXVTarvoChorus::maxVoices> voiceDelays{}; // voice v: left 2v, right 2v + 1
        bool filterBypass = true;
        QXVIIRResponse lowpass;
        QXVIIRResponse highpass;
        // The settings stamp the block started from (QXVEffectDisplayFeed).
        QXVSettingsStamp madeFrom;
    };

    QXVTarvoChorusNode(int moduleNumber, QXVProcessorInterface* processorInterface);
    ~QXVTarvoChorusNode() override;

    // Clears the prepared flag and deletes the chorus.
    void releaseResources() override;

    //==============================================================================
    // The view's side (any thread).
    const QXVPublishedSnapshot<ViewState>& getViewSnapshot() const noexcept { return viewSnapshot; }
    // Message thread: the record of the present settings, the voices at the
    // last block's LFO outputs (for QXVEffectDisplayFeed).
    bool buildViewFromSettings(ViewState& state) const noexcept;
    // Each clears its flag and tells whether it was set.
    bool takeFilterBypassChanged() noexcept { return filterBypassChanged.exchange(false); }
    bool takeLowpassChanged() noexcept { return lowpassChanged.exchange(false); }
    bool takeHighpassChanged() noexcept { return highpassChanged.exchange(false); }

    // |H| of one designed section at each frequency (z = e^(-j 2 pi f / rate)):
    // mode 0 stores it, 1 adds it, 2 multiplies the output by it.
    static void accumulateMagnitudeResponse(const QXVIIRCoefficients& section, const float* frequencies,
                                            float* magnitudes, int count, double sampleRate,
                                            int mode) noexcept;
    // The filter graphic's curve: the low-pass, then times the high-pass; 1 everywhere while bypassed.
    static void filterMagnitudes(const ViewState& state, const float* frequencies, float* magnitudes,
                                 int count) noexcept;
    // A magnitude as the graphic draws it: 20 log10, and -100 dB for 0 or less.
    static float curveDecibels(float magnitude) noexcept;

    //==============================================================================
    // The running chorus (audio thread, or tests while nothing processes); null unprepared.
    const QXVTarvoChorus* getChorus() const noexcept { return chorus.get(); }
    // The rate that the last update used, Hz (before the division by the voice count).
    float getLastRate() const noexcept { return lastRate; }

protected:
    void prepareEffect(double sampleRate, int maximumBlockSize) override;
    void processEffect(float* left, float* right, int numSamples, bool inputClear) noexcept override;
    void updateEffect(bool immediate, int numSamples) noexcept override;
    void clearEffect() noexcept override;
    void alignToHostPosition(double positionInSamples) noexcept override;
    void writeLevelHistories() noexcept override;
    int getTailSamples() const noexcept override;

private:
    void publishViewState() noexcept;
    QXVTarvoChorus::Settings chorusSettings(const QXVEffectValues& rows) const noexcept;

    std::unique_ptr<QXVTarvoChorus> chorus;
    QXVMultiFilter<0, QXVIIRFilter> lowpass;
    QXVMultiFilter<0, QXVIIRFilter> highpass;
    juce::AudioBuffer<float> splitBuffer;
    bool lastFilterBypass = true;
    bool splitRunning = false;
    float lastRate = 0.0f;
    std::atomic<bool> filterBypassChanged{true};
    std::atomic<bool> lowpassChanged{true};
    std::atomic<bool> highpassChanged{true};
    QXVPublishedSnapshot<ViewState> viewSnapshot;
};
