#pragma once

#include "core/QXVPublishedSnapshot.h"
#include "dsp/effects/motion/QXVPardunePhaser.h"
#include "nodes/QXVEffectNode.h"

#include <array>

// The phaser of an effect slot (type 7, module 61 + 13k): 1 to 24 all-pass
// stages per channel spread around a centre frequency and swept by a stereo
// pair of LFOs, feedback around the chain (or across the channels), optional
// band filters before or after the chain, and the chain's output averaged with
// its input, which turns the phase shifts into notches. Nothing is cleared on
// start or stop; the LFOs follow the host position.
//
// The view never reads the running stages: once per block the node publishes
// a ResponseState (every stage's design per channel, the band filters'
// designs, the flags, Feedback, DryWet and the LFO outputs), or a view builds
// one from the settings while no block runs, and getMagnitudeResponse
// evaluates the drawn curve from it.
class QXVPardunePhaserNode final : public QXVEffectNode
{
public:
    static constexpr int nodeTypeNumber = 7;
    static constexpr int maxStages = QXVPardunePhaser::maxStages;
    static constexpr int numModes = 7;

    enum Row : int
    {
        inputGain,
        outputGain,
        dryWet,
        modDepth,
        modRate,
        modRandomize,
        modShape,
        modPhaseOffset,
        modBalance,
        feedback,
        bend,
        centerFreq,
        spread,
        centerSpread,
        numRows
    };

    // Where a band filter sits.
    enum Position : int
    {
        none = 0,
        before = 1,
        after = 2
    };

    // Index of the four band filters.
    enum Filter : int
    {
        lowPassLeft,
        lowPassRight,
        highPassLeft,
        highPassRight
    };

    // What the response curve needs, published once per block.
    struct ResponseState
    {
        std::array<QXVTPTCoefficients, 2 * maxStages> stages{}; // left stages, then right stages
        std::array<QXVIIRResponse, 4> filters{};
        int numStages = 1;
        float sampleRate = 48000.0f;
        float feedback = 0.0f;
        float dryWet = 1.0f;
        float outputSign = 1.0f;
        int lowPassPosition = none;
        int highPassPosition = none;
        bool average = true;
        bool cross = false;
        bool modBypass = false;
        // The two LFOs' outputs (0..1) the stages were placed by.
        std::array<float, 2> lfoOutputs{0.5f, 0.5f};
        // The settings stamp the block started from (QXVEffectDisplayFeed).
        QXVSettingsStamp madeFrom;
    };

    QXVPardunePhaserNode(int moduleNumber, QXVProcessorInterface* processorInterface);
    ~QXVPardunePhaserNode() override;

    // A start or reset request, a jump or a reactivation: the LFOs on the host
    // position; nothing is cleared.
    void resyncToHost() override;
    void onReset(bool positionJumped) override;

    // The drawn curve at `frequency` from the last published block (message
    // thread): left into `left`, right returned. 1 before the first block.
    float getMagnitudeResponse(float frequency, float& left) const noexcept;
    static float getMagnitudeResponse(const ResponseState& state, float frequency, float& left) noexcept;
    const QXVPublishedSnapshot<ResponseState>& getResponseSnapshot() const noexcept
    {
        return responseSnapshot;
    }
    // Message thread: the record of the present settings, the stages placed
    // at the LFO outputs of the record given (for QXVEffectDisplayFeed).
    bool buildResponseFromSettings(ResponseState& state) const noexcept;

    // The resonance of the stages for a spread s (Spread / 4): 0.5303301 at 0.
    float resonanceForSpread(float s) const noexcept;
    // A frequency on the phaser's 0..1 scale (20 Hz .. 22 kHz) and back.
    static float frequencyToPosition(float frequency) noexcept;
    static float positionToFrequency(float position) noexcept;

    // Audio thread, or tests while nothing processes.
    const QXVPardunePhaser& getPhaser() const noexcept { return phaser; }
    float getStageCutoff(int channel, int stage) const noexcept
    {
        return stageCutoffs[static_cast<size_t>(channel)][static_cast<size_t>(stage)];
    }
    // This block's centres after the LFO and the centre spread.
    float getChannelCentre(int channel) const noexcept { return stageCentres[static_cast<size_t>(channel)]; }
    float getLfoValue(int channel) const noexcept { return lfoValues[static_cast<size_t>(channel)]; }
    float getFeedbackMemory(int channel) const noexcept
    {
        return feedbackMemory[static_cast<size_t>(channel)];
    }

    // The spectra of the input before the effect and of the output after the
    // output stage, for the effect's view.
    QXVAnalyzerPair& getAnalyserPair() noexcept { return analyserPair; }

protected:
    void prepareEffect(double sampleRate, int maximumBlockSize) override;
    void processEffect(float* left, float* right, int numSamples, bool inputClear) noexcept override;
    void alignToHostPosition(double positionInSamples) noexcept override;
    void writeLevelHistories() noexcept override;
    int getTailSamples() const noexcept override;
    // At rest the LFOs move on and the stages' and band filters' glides run
    // as silent blocks would run them; the signal state stays where it rested.
    void advanceEffectAtRest(int numSamples) noexcept override;

private:
    // What a block's settings give the stages and band filters, from the rows
    // and the two LFO outputs.
    struct BandSetting
    {
        bool used = false;
        int type = 0;
        float cutoff = 1000.0f;
        float q = 0.70710677f;
    };
    struct Plan
    {
        int stages = 1;
        int mode = 0;
        bool cross = false;
        bool modBypass = false;
        bool average = true;
        float outputSign = 1.0f;
        int lowPassPosition = none;
        int highPassPosition = none;
        float feedback = 0.0f;
        float dryWet = 1.0f;
        std::array<float, 2> lfoValues{};
        std::array<float, 2> stageCentres{};
        std::array<float, 2> q{};
        std::array<std::array<float, maxStages>, 2> cutoffs{};
        std::array<BandSetting, 4> bands{};
    };
    void planSettings(const QXVEffectValues& rows, const std::array<float, 2>& lfoOutputs,
                      Plan& plan) const noexcept;
    void updateSettings(int numSamples) noexcept;
    void publishResponse() noexcept;

    QXVPardunePhaser phaser;
    juce::NormalisableRange<float> resonanceRange;
    int mode = 0;
    bool cross = false;
    bool modBypass = false;
    bool stereoRandom = false;
    float outputSign = 1.0f;
    bool average = true;
    int lowPassPosition = none;
    int highPassPosition = none;
    std::array<int, 2> feedbackSources{0, 1};
    std::array<float, 2> feedbackMemory{};
    std::array<float, 2> lfoValues{};
    std::array<float, 2> lfoOutputs{0.5f, 0.5f};
    Plan blockPlan;
    std::array<float, 2> stageCentres{650.0f, 650.0f};
    std::array<std::array<float, maxStages>, 2> stageCutoffs{};
    ResponseState published;
    QXVPublishedSnapshot<ResponseState> responseSnapshot;
    QXVAnalyzerPair analyserPair{20.0f, 20000.0f};
};
