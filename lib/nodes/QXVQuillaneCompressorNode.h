#pragma once

#include "core/QXVPublishedSnapshot.h"
#include "dsp/effects/tone/QXVDynamics.h"
#include "nodes/QXVEffectNode.h"

#include <array>

// The multiband compressor of an effect slot (type 10, module 63 + 13k): one
// to six bands from a band split, each with an upward element (raises what is
// below its bottom threshold), a downward element (lowers what is above its top
// threshold) and a band gain. The host parameters scale and offset the band
// settings that the compressor view keeps in the node state.
//
// The band update runs on the audio thread at every block start and reads the
// state only through the cached values; a view writes band properties and
// draws from the ViewState published once per block (or, while no block runs,
// one built from the settings), so a change is heard within one block and no
// view ever touches the running bands.
class QXVQuillaneCompressorNode final : public QXVEffectNode
{
public:
    static constexpr int nodeTypeNumber = 10;
    static constexpr int maxBands = QXVQuillaneCompressor::numBands;
    static constexpr int maxCrossovers = maxBands - 1;
    static constexpr float maxRatio = 64.0f;
    static constexpr float bandGainFloorDecibels = -72.0f;

    enum Row : int
    {
        inputGain,
        outputGain,
        dryWet,
        upwardRatioScalar,
        downwardRatioScalar,
        upwardThresholdOffset,
        downwardThresholdOffset,
        makeupGainDB,
        thresholdTiltDB,
        attackSec,
        releaseSec,
        softKneeDB,
        channelLinkAmount,
        numRows
    };

    // A band's working values after the last update.
    struct BandInfo
    {
        QXVDualCompressorSettings settings; // after solo, bypass, tilt and time spread
        float upperEdge = 650.0f;
        float centre = 0.5f;
        float width = 0.0f;
        float tilt = 0.0f;
        float timeMultiplier = 1.0f;
        bool solo = false;
        bool bypass = false;
    };

    // What the compressor view draws, published once per block.
    struct ViewState
    {
        int numBands = 0;
        std::array<float, maxCrossovers> crossovers{};
        std::array<float, maxBands> bandGainDecibels{};
        std::array<float, maxBands> upwardGainLeft{}, upwardGainRight{};
        std::array<float, maxBands> downwardGainLeft{}, downwardGainRight{};
        std::array<bool, maxBands> bypass{};
        std::array<bool, maxBands> solo{};
        std::array<float, maxBands> centre{};
        std::array<float, maxBands> width{};
        float wet = 1.0f; // the block's DryWet value
        // The settings stamp the block started from (QXVEffectDisplayFeed).
        QXVSettingsStamp madeFrom;
    };

    // One band's stored settings and the slot's global controls, as the band
    // update reads them (any value may be non-finite or out of range).
    struct BandSource
    {
        float topThreshold = -18.0f, bottomThreshold = -40.0f;
        float topRatio = 4.0f, bottomRatio = 4.0f;
        float outputGain = 0.0f;
    };
    struct BandGlobals
    {
        float upwardRatioScalar = 1.0f, downwardRatioScalar = 1.0f;
        float upwardThresholdOffset = 0.0f, downwardThresholdOffset = 0.0f; // -1 .. 1 (x 24 dB)
        float makeupGain = 0.0f;
        float tilt = 0.0f;
    };
    // What the band runs with: thresholds within -72..36 dB (-18, -40 and
    // 0 dB for a value that is not finite), the upward at most the downward
    // one, the ratios through scaleRatio, the band output within -72..36 dB,
    // and what the tilt adds to the downward threshold of a band centred at
    // `centre` (only with two bands or more).
    struct EffectiveBand
    {
        float downwardThreshold = -18.0f, upwardThreshold = -40.0f;
        float downwardRatio = 4.0f, upwardRatio = 4.0f;
        float output = 0.0f;
        float tilt = 0.0f;
    };
    static EffectiveBand effectiveBand(const BandSource& band, const BandGlobals& globals, float centre,
                                       int numBands) noexcept;
    // The centre and width on the view's axis of each of numBands bands whose
    // upper edges are given (the last band's edge is not read).
    static void bandPlacement(int numBands, const float* upperEdges, float* centres, float* widths) noexcept;

    QXVQuillaneCompressorNode(int moduleNumber, QXVProcessorInterface* processorInterface);
    ~QXVQuillaneCompressorNode() override;

    // A start or reset request: every band at its settings at once (the detectors keep their state).
    void resyncToHost() override;
    // Jumps and reactivation leave the compressor alone.
    void onReset(bool positionJumped) override;

    // Ratio r scaled by s: below 1 towards 1, from 1 by s squared; within 1..64.
    static float scaleRatio(float scalar, float ratio) noexcept;
    // A frequency on the 0..1 logarithmic axis of the view (20 Hz .. 20 kHz).
    static float bandPosition(float frequency) noexcept;
    // The attack and release factor of a band centred at c (0..1) for an adaptive amount a.
    static float adaptiveTimeMultiplier(float amount, float centre) noexcept;
    // What a tilt of T dB adds to the top threshold of a band centred at c: T (10c - 5) dB.
    static float thresholdTilt(float tiltDecibels, float centre) noexcept
    {
        return tiltDecibels * (10.0f * centre - 5.0f);
    }

    // The view's side (any thread).
    const QXVPublishedSnapshot<ViewState>& getViewSnapshot() const noexcept { return viewSnapshot; }
    // Message thread: the record of the present settings, the meters' gains
    // left as they are (for QXVEffectDisplayFeed).
    bool buildViewFromSettings(ViewState& state) const noexcept;

    // Audio thread, or tests while nothing processes.
    int getNumBands() const noexcept { return numBands; }
    const BandInfo& getBandInfo(int band) const noexcept { return bandInfo[static_cast<size_t>(band)]; }
    const QXVQuillaneCompressor& getCompressor() const noexcept { return compressor; }

    // The spectra of the input before the effect and of the output after the
    // output stage, for the effect's view.
    QXVAnalyzerPair& getAnalyserPair() noexcept { return analyserPair; }

protected:
    void prepareEffect(double sampleRate, int maximumBlockSize) override;
    void processEffect(float* left, float* right, int numSamples, bool inputClear) noexcept override;

private:
    // What the band update works out from the rows and the cached state.
    struct BandPlan
    {
        std::array<BandInfo, maxBands> bands{};
        std::array<float, maxCrossovers> crossovers{};
        int numBands = 1;
        bool anySolo = false;
    };
    // Fills every part of plan.bands the update writes (the centre and width
    // of bands past the count are left as they were). Any thread.
    void planBands(const QXVEffectValues& rows, BandPlan& plan) const noexcept;
    void updateBandSettings(bool force) noexcept;
    void publishViewState() noexcept;

    QXVQuillaneCompressor compressor;
    std::array<BandInfo, maxBands> bandInfo{};
    std::array<float, maxCrossovers> crossoverList{};
    int numBands = -1;
    bool anySolo = false;
    BandPlan plan; // the audio thread's

    QXVPublishedSnapshot<ViewState> viewSnapshot;
    QXVAnalyzerPair analyserPair{20.0f, 22000.0f};
};
