#pragma once

#include "dsp/base/QXVAlignedAllocator.h"
#include "dsp/base/QXVChannelBuffer.h"
#include "dsp/base/QXVFFT.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

class QXVFormantEnvelope;

// One output frame of the overlap-add: a windowed frame and where the read-out is in it.
struct QXVVocoderFrameSlot
{
    int numChannels = 0;
    int readPosition = 0;
    bool active = false;
    QXVChannelBuffer frame;
};

// How much input the owner must add to the ring before it has the output it
// wants, and how much of it to skip first.
struct QXVInputRequirement
{
    int samplesToAdd = 0;
    int samplesToSkip = 0;
};

// A frame-based time stretcher. The owner collects input in `inputRing`, cuts
// a frame of `windowLength` samples whenever more output is needed, hands it
// to processFrame, stores the result in one of `overlap` output slots and
// reads the output out by overlap-add with `outputGain`. The input advances by
// `analysisHop` (about hop x timeRatio) per frame, the output by `hop`.
//
// The owner's frame protocol:
// 1. Before a frame: analysisHop = round(hop x timeRatio + hopFraction), the
//    remainder kept in hopFraction (0 on the first frame); the ring's fill
//    drops by analysisHop (clamped to 0 .. windowLength), input beyond the fill
//    is skipped, and new input is written at ringWrite until the ring is full.
// 2. After a reset, a pre-roll: for i = 0 .. overlap - 2 a frame of the ring
//    delayed by (overlap - i - 1) x hop samples, windowed by both windows, goes
//    to slot i with that delay as its read position.
// 3. A processed frame: the ring from ringWrite (oldest first) into
//    frameScratch, processFrame, firstFrame cleared, the result into the first
//    inactive slot with read position 0.
// 4. Read-out: each output sample is outputGain x the sum of the active slots
//    at their read positions; a slot turns inactive at its end.
// Audio thread only, after QXVTimeStretcher::prepare.
class QXVPhaseVocoderBase
{
public:
    virtual ~QXVPhaseVocoderBase() = default;

    virtual void setMaxTimeRatio(double ratio) noexcept { maxTimeRatio = ratio; }
    // Ring and slots cleared, first frame next, time ratio 1, not draining.
    virtual void reset() noexcept;
    virtual void processFrame(QXVChannelBuffer& frame) noexcept = 0;
    virtual void applyAnalysisWindow(QXVChannelBuffer& frame, int channel) noexcept = 0;
    virtual void applySynthesisWindow(QXVChannelBuffer& frame, int channel) noexcept = 0;
    virtual void setWindowParameters(double seconds, int newOverlap, int zeroPadFlag) noexcept = 0;

    // The input to add (and to skip first) for `wantedOutput` more output
    // samples at `ratio`; (0, 0) while draining or when the slots hold enough.
    QXVInputRequirement getInputRequirement(int wantedOutput, double ratio) const noexcept;
    // The output samples that can be read before another frame is due: the
    // fewest unread samples of the slots (0 when a slot is free).
    int availableOutput() const noexcept;

    // The output slots in use: the first ones of outputFrames, one per frame of
    // the prepared overlap.
    int slotCount() const noexcept { return configuredOverlap; }

    // Steps 1 to 3 for an owner that pulls its input: the hop at timeRatio,
    // `skip(count)` for input the hop passes over, `read(values)` for each
    // input sample to add (one value per channel; values start at 0), then the
    // pre-roll when due, the processed frame and its slot.
    template <typename Skip, typename Read> void nextFrame(Skip&& skip, Read&& read) noexcept
    {
        const int n = windowLength;
        const double advance = static_cast<double>(hop) * timeRatio + hopFraction;
        analysisHop = static_cast<int>(std::llround(advance));
        hopFraction = firstFrame ? 0.0 : advance - static_cast<double>(analysisHop);
        if (!firstFrame)
        {
            const int before = ringFill;
            ringFill = std::clamp(ringFill - analysisHop, 0, n);
            const int passed = std::max(0, analysisHop - before);
            if (passed > 0)
                skip(passed);
        }
        while (ringFill < n)
        {
            float values[2] = {0.0f, 0.0f};
            read(values);
            for (int c = 0; c < numChannels && c < 2; ++c)
                inputRing.getWritePointer(c)[ringWrite] = values[c];
            inputRing.isClear = false;
            ringWrite = (ringWrite + 1) % n;
            ++ringFill;
        }
        processRingFrame();
    }
    // Steps 2 and 3 on the ring as it stands.
    void processRingFrame() noexcept;
    // Whether a slot is free for the next frame (the owner then makes one first).
    bool needsFrame() const noexcept;
    // Step 4: the next output sample of each channel (up to 2) into out.
    void readOutput(float* out) noexcept;

    int numChannels = 0;
    double sampleRate = 0.0;
    double windowSeconds = 0.04;
    int overlap = 3;
    int windowLength = 0;
    int hop = 0;
    int analysisHop = 0;
    bool prepared = false;
    bool firstFrame = true;
    bool draining = false;
    double timeRatio = 1.0;
    double maxTimeRatio = -1.0;
    double hopFraction = 0.0;
    // The span of vocoder output the resampler reads per output sample.
    int resamplingSpan = 0;
    int resamplingSpanCopy = 0;
    float outputGain = 1.0f;
    int preparedWindowLength = 0;
    int preparedChannels = 0;
    int configuredOverlap = 3;
    int ringFill = 0;
    int ringWrite = 0;
    QXVChannelBuffer inputRing;
    // Room for the largest overlap; the first slotCount() are in use.
    static constexpr int maxSlots = 8;
    std::array<QXVVocoderFrameSlot, maxSlots> outputFrames;
    QXVChannelBuffer frameScratch;
};

// Phase-gradient heap integration: each frame is analysed with a zero-phase
// windowed FFT; its magnitudes are kept and new phases are built by carrying
// the strongest bins forward in time from the previous output frame and
// spreading across frequency from there, always continuing from the strongest
// bin not yet handled. Two channels are analysed as one mid signal whose
// integrated phase they share, each keeping its own magnitudes and its phase
// offset to the mid. The frame is then resynthesised in place, windowed again.
//
// prepareFor builds the configurations of all three stretch types for the
// rate (and of the window parameters in force, when they are none of those)
// and sizes every array for the largest, so that a change of type on the audio
// thread is setWindowParameters, selectPreparedConfiguration and reset, with
// no allocation and no lock.
class QXVPhaseVocoderDoneRight : public QXVPhaseVocoderBase
{
public:
    static constexpr int phaseTableSize = 4096;
    using PhaseTable = std::array<float, phaseTableSize>;
    // Two tables of uniform phases in [-pi, pi), built once at program start
    // (std::mt19937 seeded 1 and 2): A for output phases, B for analysis phases.
    static const PhaseTable& phaseTableA() noexcept;
    static const PhaseTable& phaseTableB() noexcept;

    struct StretchType
    {
        double windowSeconds;
        int overlap;
        int zeroPadShift;
    };
    static constexpr int numStretchTypes = 3;
    static constexpr StretchType stretchTypes[numStretchTypes] = {{0.04, 3, 0}, {0.02, 3, 1}, {0.08, 4, 0}};

    // Everything one set of window parameters fixes at a rate.
    struct Configuration
    {
        double windowSeconds = 0.0;
        int overlap = 0;
        int zeroPadShift = 0;
        int windowLength = 0;
        int hop = 0;
        int fftOrder = 0;
        int fftSize = 0;
        int numBins = 0;
        QXVFFT* fft = nullptr;
        std::vector<float> window;         // periodic Hann of windowLength
        std::vector<float> binFrequencies; // 2 pi k / fftSize, radians per sample
    };

    // What one window length, rate and overlap give (windowLength 0 when the
    // parameters are not usable at this rate).
    static Configuration describe(double seconds, int overlap, int zeroPadShift, double rate) noexcept;

    struct BinMagnitude
    {
        int bin;
        float magnitude;
    };

    QXVPhaseVocoderDoneRight();
    ~QXVPhaseVocoderDoneRight() override;

    void reset() noexcept override;
    // The frame holds numChannels channels of windowLength samples, oldest
    // first; on return the windowed output frame. Does nothing unless prepared.
    // A frame whose spectrum is not finite comes out silent.
    void processFrame(QXVChannelBuffer& frame) noexcept override;
    void applyAnalysisWindow(QXVChannelBuffer& frame, int channel) noexcept override;
    void applySynthesisWindow(QXVChannelBuffer& frame, int channel) noexcept override;
    // Seconds <= 0 or not finite, or an overlap outside 2..8, keep the previous
    // values; a zero-pad flag other than 0 counts as 1. Clears the
    // parameters-applied mark: the parameters take effect at the next prepare,
    // or at once through selectPreparedConfiguration when prepare built them.
    void setWindowParameters(double seconds, int newOverlap, int zeroPadFlag) noexcept override;
    // After phase integration, before resynthesis: the two channels'
    // magnitudes (stereo), or the mid magnitudes and an empty array (mono).
    virtual void magnitudesHook(std::vector<float>& first, std::vector<float>& second) noexcept;

    // Off the audio thread (QXVTimeStretcher::prepare): the configurations,
    // FFTs, arrays, ring and slots for the rate and channel count (1 or 2).
    // Returns false, leaving the vocoder unprepared, for a rate that is not
    // positive, another channel count, or parameters that give no usable window.
    bool prepareFor(double rate, int channels);
    // Audio thread: switches to the prepared configuration of the window
    // parameters in force; false (and nothing changes) when prepare built none.
    bool selectPreparedConfiguration() noexcept;
    const Configuration* activeConfiguration() const noexcept { return active; }
    int preparedConfigurationCount() const noexcept { return configurationCount; }

    // The owner's cutoff for a resampling by `pitchRatio`: min(rate / 2, 24000)
    // / pitchRatio, and the bins below it (all bins when it reaches rate / 2).
    void setCutoffForPitchRatio(double pitchRatio) noexcept;
    // Entries cutoffBins .. numBins - 1 of the target from the table, from a
    // random offset on, cyclically.
    void fillRandomPhases(std::vector<float>& target, const PhaseTable& table) noexcept;
    // Test hook: reseeds the random engine.
    void setRandomSeed(std::uint32_t seed) noexcept { randomEngine.seed(seed); }
    // Off the audio thread, before prepare: an optional formant stage, which
    // corrects the mid and the channels' magnitudes of every analysed frame.
    void attachFormantStage(std::unique_ptr<QXVFormantEnvelope> stage);

    // The parts of processFrame, in order (public for measurements).
    void analyse(QXVChannelBuffer& frame) noexcept;
    void integratePhases() noexcept;
    void resynthesise(QXVChannelBuffer& frame) noexcept;

    bool parametersApplied = false;
    std::unique_ptr<QXVFormantEnvelope> formantStage;
    int zeroPadShift = 0;
    std::int64_t fftOrder = 10;
    std::int64_t fftSize = 1024;
    std::int64_t numBins = 513;
    QXVFFT* fft = nullptr;
    QXVAlignedFloatVector fftWork;
    std::vector<float> midSpectrum;
    std::vector<float> magnitudes, previousMagnitudes;
    std::vector<float> analysisPhases, previousAnalysisPhases;
    std::vector<float> outputPhases, previousOutputPhases;
    std::vector<float> formantFrame;
    float cutoffHz = 24000.0f;
    std::int64_t cutoffBins = 513;
    std::vector<std::uint8_t> done;
    std::vector<float> instantaneousFrequencies;
    std::vector<float> phaseSteps;
    float relativeTolerance = 2.5118855e-4f; // 10^(-72 / 20)
    float absoluteFloor = 1.0e-6f;
    float previousPeak = 0.0f;
    float presentPeak = 0.0f;
    float stretchRatio = -1.0f;
    std::vector<BinMagnitude> heap;
    bool heapFlag = true;
    std::vector<BinMagnitude> candidates;
    // Stereo only: per channel magnitudes, phases and princarg(mid - channel phase).
    std::array<std::vector<float>, 2> channelMagnitudes, channelPhases, phaseOffsets;
    std::vector<float> noMagnitudes;
    std::mt19937 randomEngine;
    std::uniform_int_distribution<int> randomOffset{0, phaseTableSize - 1};

private:
    bool matches(const Configuration& c) const noexcept;
    void applyConfiguration(const Configuration& c) noexcept;
    void applyWindow(QXVChannelBuffer& frame, int channel) noexcept;

    std::array<Configuration, numStretchTypes + 1> configurations;
    int configurationCount = 0;
    const Configuration* active = nullptr;
    std::vector<std::unique_ptr<QXVFFT>> ffts; // one per order the configurations need
    int maxWindowLength = 0;
    int maxOverlap = 0;
};
