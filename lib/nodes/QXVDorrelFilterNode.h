#pragma once

#include "core/QXVPublishedSnapshot.h"
#include "dsp/base/QXVGain.h"
#include "dsp/base/QXVLevelDetector.h"
#include "dsp/effects/motion/QXVFrequencyShifter.h"
#include "dsp/effects/tone/QXVMultiBandBank.h"
#include "dsp/filters/QXVDorrelFilter.h"
#include "nodes/QXVEffectNode.h"

#include <atomic>
#include <complex>
#include <memory>

// The filter effect of an effect slot (type 12, module 58 + 13k): the
// 59-type multi-model filter with an envelope follower on cutoff and morph, an
// amplitude modulator at the cutoff blended in before the filter (silent from
// 10 kHz up), and an optional low-band split whose low band passes unfiltered
// (optionally mono). The modulator's phases follow the host position at a
// start and a reactivation; nothing is cleared.
//
// The view never touches the node's filter or bank: once per block the node
// publishes a ViewState (the filter's settings, its family, the split and the
// crossover), or the view builds one from the settings, and a ViewCurve
// computes the response from it on its own filter.
class QXVDorrelFilterNode final : public QXVEffectNode
{
public:
    static constexpr int nodeTypeNumber = 12;
    static constexpr float minimumFollowCutoff = 8.17f;
    static constexpr float maximumCutoff = 20000.0f;
    // From this cutoff up the modulator is silent.
    static constexpr float modulatorSilentFrom = 10000.0f;

    enum Row : int
    {
        inputGain,
        outputGain,
        dryWet,
        cutoff,
        normResonance,
        spread,
        morph,
        ampMod,
        lowCrossoverFreq,
        cutoffFollow,
        morphFollow,
        numRows
    };

    struct ViewState
    {
        QXVDorrelFilterSettings settings;
        int modelFamily = 0;
        bool splitActive = false;
        float crossover = 160.0f;
        float sampleRate = 48000.0f;
        float dryWet = 1.0f; // the block's mix (the frame mixes linearly)
        // The settings stamp the block started from (QXVEffectDisplayFeed).
        QXVSettingsStamp madeFrom;
    };

    // The view's response curve on its own filter and crossover (message thread;
    // allocates in prepare only).
    class ViewCurve
    {
    public:
        ViewCurve();
        ~ViewCurve();
        void prepare(float sampleRate);
        // Takes the settings of a published block.
        void update(const ViewState& state) noexcept;
        // The filter's magnitude (the view draws the split from the state's crossover).
        void getMagnitude(float frequency, float& left, float& right) const noexcept;
        // The filter's complex response: for the biquad family the product of
        // its sections; the other families give their own complex response.
        void getComplexResponse(float frequency, std::complex<float>& left,
                                std::complex<float>& right) const noexcept;
        // The response record of the last update.
        const QXVDorrelFilterResponse& getResponse() const noexcept { return response; }

    private:
        std::unique_ptr<QXVDorrelFilter> filter;
        QXVDorrelFilterResponse response;
    };

    QXVDorrelFilterNode(int moduleNumber, QXVProcessorInterface* processorInterface);
    ~QXVDorrelFilterNode() override;

    void releaseResources() override;

    // A start or reset request places the modulator's phases on the host position.
    void resyncToHost() override;
    // A reactivation does the same; a jump changes nothing.
    void onReset(bool positionJumped) override;
    // A state without "NormResonanceTessalyMapping" takes the resonance range
    // from its filter type (1 for the types 38..58); then every multi-range
    // parameter re-selects its range from the state.
    void applyStateTree(bool isSessionLoad) override;

    // The view's side (message thread). Applied at the next block start.
    void requestMorphReset() noexcept { morphRequest.store(true, std::memory_order_release); }
    void requestResonance(float value) noexcept;
    const QXVPublishedSnapshot<ViewState>& getViewSnapshot() const noexcept { return viewSnapshot; }
    // The record of the present settings, as a block of silent input would
    // publish it (for QXVEffectDisplayFeed).
    bool buildViewFromSettings(ViewState& state) const noexcept;
    // Clears the flag and tells whether the split state flipped since.
    bool takeSplitChanged() noexcept { return splitChanged.exchange(false); }

    // Audio thread, or tests while nothing processes.
    const QXVDorrelFilter* getFilter() const noexcept { return filter.get(); }
    const QXVAmpModulator& getModulator() const noexcept { return modulator; }
    bool wasFollowerAdvanced() const noexcept { return followerSteps > 0; }
    const QXVDorrelFilterSettings& getLastSettings() const noexcept { return lastSettings; }

    // The cutoff in Hz that a Cutoff value stands for in its range (1: a MIDI note).
    static float cutoffHz(float value, int rangeIndex) noexcept;
    // The followed cutoff: the position on the follower's log axis moved by amount x envelope.
    static float followedCutoff(float cutoffHz, float amount, float envelope) noexcept;

    // The spectra of the input before the effect and of the output after the
    // output stage, for the effect's view.
    QXVAnalyzerPair& getAnalyserPair() noexcept { return analyserPair; }

protected:
    void prepareEffect(double sampleRate, int maximumBlockSize) override;
    void processEffect(float* left, float* right, int numSamples, bool inputClear) noexcept override;
    void alignToHostPosition(double positionInSamples) noexcept override;
    int getTailSamples() const noexcept override;

private:
    void applyRequests() noexcept;
    // The filter's settings from the rows, cutoff and morph moved by the follower's envelope.
    QXVDorrelFilterSettings filterSettings(const QXVEffectValues& rows, float envelope) const noexcept;

    std::unique_ptr<QXVDorrelFilter> filter;
    std::unique_ptr<QXVMultiBandBank> bank;
    std::unique_ptr<QXVEnvelopeFollowerCore> follower;
    QXVAmpModulator modulator;
    QXVGain modulatorLevel;
    QXVSmoothedParameter ampModSmoother;
    QXVDorrelFilterSettings lastSettings;
    bool splitActive = false;
    std::atomic<bool> splitChanged{true};
    std::atomic<bool> morphRequest{false};
    std::atomic<bool> resonanceRequest{false};
    std::atomic<float> requestedResonance{0.0f};
    int followerSteps = 0;
    float preparedRate = 48000.0f;
    QXVPublishedSnapshot<ViewState> viewSnapshot;
    QXVAnalyzerPair analyserPair{6.0f, 22000.0f}; // the response view's axis
};
