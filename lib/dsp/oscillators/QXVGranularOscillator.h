#pragma once

#include "dsp/base/QXVDSPBase.h"
#include "dsp/base/QXVGain.h"
#include "dsp/blocks/QXVFMAMBase.h"
#include "dsp/blocks/QXVVoiceModuleSettings.h"
#include "dsp/filters/QXVIIRFilter.h"
#include "dsp/filters/QXVMultiFilter.h"
#include "dsp/modulators/QXVVoiceNoteOnState.h"
#include "dsp/samples/QXVSamplePlayhead.h"
#include "parameters/QXVSyncRates.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

// Where the per-grain randomisation of a setting comes from: the synth node's
// parameter handler spreads a value by an amount within its parameter's range.
// The voice supplies it; without one no setting is randomised. Audio thread.
class QXVRandomOffsetSource
{
public:
    virtual ~QXVRandomOffsetSource() = default;
    // The value spread by up to +-amount/2 of its parameter's normalised range.
    virtual float applyRandomOffset(int row, float value, float amount) noexcept = 0;
};

class QXVGranularOscillator;

// What a grain starts with: the oscillator's settings at that moment (its own
// reference to the sample) and the values drawn for it.
struct QXVGranularGrainRequest
{
    QXVGranularModuleSettings settings;
    double startPosition = 0.0, rate = 1.0, sizeSeconds = 0.0, stereoOffsetSeconds = 0.0;
    float windowShape = 0.0f, windowSkew = 0.5f, levelGain = 1.0f, pan = 0.0f;
    bool grainReverse = false;
    float sampleRate = 44100.0f;
    int playheadDirection = 0;
};

// One grain of the pool: a windowed read of the sample from its start.
struct QXVGranularGrain
{
    static constexpr int windowSize = 256;

    // Takes the request (its sample reference given up) and computes length,
    // pan gains and, when fresh, the read positions and the window.
    void start(QXVGranularGrainRequest& request, bool fresh) noexcept;
    void buildWindow() noexcept;

    bool inUse = false;
    bool started = false;
    int layer = -1;
    int lengthSamples = 0;
    int age = 0;
    float envelope = 0.0f;
    float pan = -2000.0f, panLeft = 0.0f, panRight = 0.0f;
    QXVGranularModuleSettings settings;
    double startPosition = 0.0, rate = 1.0, sizeSeconds = 0.0, stereoOffsetSeconds = 0.0;
    float windowShape = 0.0f, windowSkew = 0.5f, levelGain = 1.0f;
    bool grainReverse = false;
    float sampleRate = 44100.0f;
    int playheadDirection = 0;
    double positionLeft = 0.0, positionRight = 0.0, increment = 1.0;
    float readLeft = 0.0f, readRight = 0.0f;
    QXVGranularOscillator* owner = nullptr;
    std::array<float, windowSize> window{};
    bool windowValid = false;
    float builtShape = -1000.0f, builtSkew = -1000.0f;
    bool rectangularStart = false;
};

// The granular oscillator of a voice: a tick clock fires once per grain
// interval and schedules up to eight layers of windowed grains, each with its
// own randomised pitch, length, pan, level, window and stereo offset, read
// from a fixed, scanning or looping position of the sample. 256 grains are
// made once; the three grain lists are fixed-capacity index lists. Audio
// thread only (setSample too: it runs at the content hand-over at block start).
class QXVGranularOscillator : public QXVDSPBase<0>, public QXVFMAMBase
{
public:
    static constexpr int maxLayers = 8;
    static constexpr int numGrains = 256;

    // The parameter rows of the randomised settings.
    enum RandomRow
    {
        rateRow,
        sizeRow,
        spanRow,
        stereoOffsetRow,
        pitchRow,
        panRow,
        levelRow,
        fineTuneRow,
        windowShapeRow,
        windowSkewRow,
        numRandomRows
    };

    QXVGranularOscillator();
    QXVGranularOscillator(const QXVGranularOscillator&) = delete;
    QXVGranularOscillator& operator=(const QXVGranularOscillator&) = delete;

    // Stores the rate and block size (the grains stay as they are) and prepares the filter.
    void prepare(float newSampleRate, float newBlockSize) override;

    // A settings record: layer offsets rebuilt when the count or mode change,
    // the record stored with its clamps, the filter set, the playhead re-armed.
    void setParameters(const QXVGranularModuleSettings& record, bool jump) noexcept;
    // The running state of another oscillator (a voice continuing its sound):
    // clock, layers, playhead, filter, modulation arrays and the grains, which
    // continue sample for sample.
    void copyRunningStateFrom(const QXVGranularOscillator& other) noexcept;
    // The settings that reproduce the present sound, apart from the module's level.
    void captureSettings(QXVGranularModuleSettings& record) const noexcept { record = settings; }
    void noteStart(bool reset) noexcept;
    // Ends every grain.
    void resetGrains() noexcept;
    // A new sample for the oscillator; grains that play keep theirs.
    void setSample(std::shared_ptr<QXVSampleBase> sample) noexcept;
    void updateGrainInterval(double pitchRatio) noexcept;

    // One sample added into the voice's accumulators (which the voice clears before).
    void processSample(float& left, float& right) noexcept;

    static void sineLayerOffsets(int n, float* offsets) noexcept;
    static void powerLayerOffsets(int n, float* offsets) noexcept;

    int activeGrainCount() const noexcept { return activeCount; }
    int scheduledGrainCount() const noexcept { return scheduledCount; }
    // A grain of the pool (an unused grain while there is no pool yet).
    const QXVGranularGrain& grain(int index) const noexcept;
    // Grain a of the active list, a below activeGrainCount(), in list order.
    const QXVGranularGrain& activeGrain(int a) const noexcept
    {
        return grain(active[static_cast<size_t>(a)]);
    }

    using GrainPool = std::array<QXVGranularGrain, numGrains>;
    // Off the audio thread: makes the grain pool when there is none yet (the
    // granular source was switched on, or is on at a prepare). The render
    // thread takes it up lock-free at its next sample; until then the
    // oscillator starts no grain and stays silent. The pool lives as long as
    // the oscillator.
    void provideGrainPool();
    bool hasGrainPool() const noexcept { return pool() != nullptr; }

    QXVGranularModuleSettings settings;
    QXVMultiFilter<0, QXVIIRFilter> filter;
    QXVGain granularGain;
    QXVSamplePlayhead playhead;
    juce::Random random;
    QXVRandomOffsetSource* randomiser = nullptr;
    std::array<int, numRandomRows> rows{11, 13, 25, 21, 15, 19, 9, 17, 28, 30};
    // The level parameter's range minimum in dB.
    float levelMinimum = -48.0f;
    int layers = 1;
    int layerMode = 0;
    std::array<float, maxLayers> layerOffset{};
    float layerCompensation = 1.0f;
    float intervalSamples = 1.0f;
    float intervalSeconds = 0.0f;
    int interval = 1;
    int samplesSinceTick = 0;
    int tickCounter = 0;
    double scanOffset = 0.0;
    bool firstGrain = true;
    bool running = false;
    bool filterBypassed = true;
    float pitchNote = 60.0f;
    float outputLeft = 0.0f, outputRight = 0.0f;

private:
    friend struct QXVGranularGrain;
    struct Scheduled
    {
        std::int16_t grain;
        float delay;
    };

    float randomised(int row, float value, float amount) noexcept;
    float nextUniform() noexcept;
    bool nextDirectionBit() noexcept;
    double pitchRatioForGrain() noexcept;
    void armPlayhead() noexcept;
    void startGrain(int index) noexcept;
    void rebuildLayerOffsets(int newLayers, int newMode, int requestedLayers) noexcept;
    double syncedSeconds(QXVSyncRateList list, float value) const noexcept;

    GrainPool* pool() const noexcept { return publishedPool.load(std::memory_order_acquire); }
    std::unique_ptr<GrainPool> ownedPool;
    std::atomic<GrainPool*> publishedPool{nullptr};
    std::array<std::int16_t, numGrains> active{};
    int activeCount = 0;
    std::array<std::int16_t, numGrains> finished{};
    int finishedCount = 0;
    std::array<Scheduled, numGrains> scheduled{};
    int scheduledCount = 0;
    int storedLayers = -1, storedMode = -1;
};
