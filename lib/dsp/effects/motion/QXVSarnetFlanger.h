#pragma once

#include "dsp/base/QXVDSPBase.h"
#include "dsp/effects/common/QXVEffectIOStage.h"
#include "dsp/effects/space/QXVFixedDiffuser.h"
#include "dsp/filters/QXVIIRFilter.h"
#include "dsp/filters/QXVMultiFilter.h"
#include "dsp/midi/QXVScale.h"
#include "dsp/modulators/QXVMorphingLFO.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>

// A flanger of up to eight stereo comb voices. Each voice delays its input by
// one period of its tuned frequency (half a period with negative feedback),
// damps, DC-blocks and feeds the delayed signal back, and mixes its own dry
// and wet signal; the voices are summed under a level normaliser.
// Classic mode: every voice follows one base frequency, spread apart by fixed
// interval tables, detuned left against right and swept by two LFOs. Scale
// mode: each voice plays a note of a scale, limited to a chord shape of its
// degrees (the voicing), and the voices are triggered one after another, one
// per note period; with a tempo period and several voices each sounds under a
// sin^2 window spanning as many periods as there are voices.
// The input gain, output gain and limiter are the object's own IO stage.
//
// Lines: two per voice of 64 periods of MIDI note 0 (2^19 samples at 44.1
// and 48 kHz), zero pages from calloc, allocated by prepare only when their
// size changes. A clear costs O(1): each line remembers the shared sample
// count at its clear, and a read further back than that gives 0, exactly what
// a line zeroed by memset would give.
//
// Threads: prepare off the audio thread; everything else on it, without
// allocating or locking.
class QXVSarnetFlanger : public QXVDSPBase<4>
{
public:
    static constexpr int maxVoices = 8;
    static constexpr int windowTableSize = 2048;
    static constexpr int numNotes = 128;
    static constexpr int numVoicingModes = 12;

    enum SmoothedValue : int
    {
        smoothedPeriod = 0,
        smoothedWet = 1,
        smoothedCompensation = 2,
        smoothedWindowBypass = 3
    };

    // A linear ramp over a fixed number of samples.
    struct Ramp
    {
        float value = 0.0f;
        float target = 0.0f;
        int remaining = 0;
        float increment = 0.0f;
        int length = 0;

        float advance() noexcept
        {
            if (remaining < 1)
                value = target;
            else if (--remaining == 0)
                value = target;
            else
                value += increment;
            return value;
        }
        void setImmediate(float x) noexcept
        {
            value = target = x;
            remaining = 0;
        }
        void setRamped(float x) noexcept;
    };

    struct Voice
    {
        struct FreeDeleter
        {
            void operator()(float* p) const noexcept { std::free(p); }
        };

        std::array<std::unique_ptr<float, FreeDeleter>, 2> lines;
        // The shared sample count at each line's last clear.
        std::array<std::uint64_t, 2> clearedAt{};
        std::array<float, 2> input{};
        std::array<float, 2> taps{};
        std::array<Ramp, 2> delay;
        float amplitude = 0.0f;
        Ramp feedbackGain;
        std::array<Ramp, 2> pan;
        Ramp level;
        float baseFrequency = 650.0f;
        // Damping left, damping right, DC block left, DC block right (each on its channel only).
        std::array<QXVMultiFilter<0, QXVIIRFilter>, 4> filters;
        std::array<float, 2> frequency{650.0f, 650.0f};
        bool triggered = false;
        std::array<int, 2> note{-1, -1};
        std::array<float, 2> fadeIn{1.0f, 1.0f};
        float fadeIncrement = 0.0f;
        float minFadeIncrement = 0.0f;
        bool active = false;

        void setPanGains(float left, float right, bool immediate) noexcept;
    };

    // The node's values for one block.
    struct Settings
    {
        std::uint64_t numVoices = 1;
        float frequency = 650.0f; // Hz
        int pitchOffset = 0;      // scale degrees, semitones with the chromatic scale
        float modRate = 0.25f;    // Hz
        float modShape = 0.0f;
        float modRandomize = 0.0f;
        float modDepth = 0.5f;       // -1..1, negative inverts the LFO
        float modPhaseOffset = 0.0f; // cycles between left and right
        bool discreteShapes = false;
        float feedback = 0.0f;
        int flangerMode = 0;
        float width = 0.0f;
        float damping = 0.0f;
        int voicingMode = 1;
        int numSamples = 0;
        bool modBypass = false;
        bool stereoRandomize = false;
        double notePeriod = 0.0; // samples; 0 free
        bool scaleMode = false;
        float voiceSpread = 0.0f;
        int rootNote = 0;
        int scaleType = QXVScale::chromaticType;
        float dryWet = 0.0f;
        float inputGain = 0.0f;
        float outputGain = 0.0f;
        bool inputSendMode = false;
        int limiterMode = 0;
    };

    // The degree sets of the voicing modes: up to seven degrees counted from the root.
    struct DegreeSet
    {
        std::array<int, 7> degrees{};
        int count = 0;
    };

    QXVSarnetFlanger();
    ~QXVSarnetFlanger() override;

    // Lines (new ones only when their size changes), LFOs, IO stage, diffuser,
    // the default record at once, every voice cleared.
    void prepare(float newSampleRate, float newBlockSize) override;

    // Once per block: voices switched on or off, targets ramped (or set at once).
    void setSettings(const Settings& newSettings, bool immediate) noexcept;
    // One stereo sample in place, input gain included (not the output gain).
    void processSample(float& left, float& right) noexcept;
    // The note period and the LFO phases placed on a host position in samples.
    void syncToPosition(double hostSamples) noexcept;
    // Every voice's lines, filters, notes and fades cleared; periods restarted
    // at the next sync (the rest of the node's clear).
    void clearVoices() noexcept;

    static DegreeSet voicingDegrees(int voicingMode) noexcept;
    // The left and right notes of a voice for the two LFO outputs.
    std::pair<int, int> computeVoiceNotes(int voice, float leftLfo, float rightLfo) const noexcept;
    // A free voice's frequency on one channel for an LFO output (0..1): its
    // base swept by up to four octaves either way at `depth` (inverted for a
    // negative ModDepth), times its spread and stereo ratios, held to `nyquist`.
    static float sweptFrequency(float base, float spreadRatio, float stereoRatio, float lfo, float modDepth,
                                float depth, float nyquist) noexcept;
    // A MIDI note's frequency in Hz (how a scale voice is tuned).
    static double noteHz(int note) noexcept;
    // The scale and the voicing table for a type and a root: the type's own
    // pattern (all steps for -1, none for a type outside the table).
    void updateScale(int scaleType, int rootNote) noexcept;
    static const std::array<float, windowTableSize>& windowTable() noexcept;

    // What a line holds at a distance behind the write position (0 the sample
    // just written), as a read sees it.
    float lineSample(int voice, int channel, int distance) const noexcept;
    // The largest delay of the sounding voices' targets, in samples.
    double longestDelaySamples() const noexcept;
    double getPeriodSamples() const noexcept { return periodSamples; }
    const Settings& getSettings() const noexcept { return settings; }
    int getLineSize() const noexcept { return lineSize; }

    std::array<Voice, maxVoices> voices;
    // 0 left, 1 right (sound); 2 left, 3 right (display).
    std::array<QXVMorphingLFO, 4> lfos;
    std::array<float, 2> lfoOutputs{0.5f, 0.5f};
    QXVScale scale;
    int appliedScaleType = -1;
    int appliedRootNote = -1;
    std::array<std::array<int, numVoicingModes>, numNotes> voicingTable{};

    double periodPosition = 0.0;
    std::uint64_t periodCount = 0;
    float lastPhase = 0.0f;
    float wet = 0.0f, dry = 1.0f, compensation = 1.0f, windowBypass = 1.0f;
    double periodSamples = 1.0;
    float feedbackCoefficient = 0.0f;
    float outputSign = 1.0f;
    float feedbackCompensationTarget = 1.0f;
    QXVEffectIOStage ioStage;
    QXVPlainDiffuser diffuser;
    int lineSize = 1;
    int lineMask = 0;
    int writeIndex = 0;
    // Samples processed since prepare (the lines' shared count).
    std::uint64_t sampleCounter = 0;
    std::array<float, 2> output{};
    float effectiveDepth = 0.0f;
    std::uint64_t soundingVoices = 0;
    float delayFactor = 1.0f;
    std::array<float, maxVoices> spreadRatios{1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    std::array<float, 2> stereoRatios{1.0f, 1.0f};
    // Tests: clears zero the lines with memset instead of the O(1) rule.
    bool clearLinesByMemset = false;

private:
    void setActive(Voice& voice, bool on) noexcept;
    void clearVoice(Voice& voice) noexcept;
    void clearLine(Voice& voice, int channel) noexcept;
    void setSmoothed(int index, float value, bool immediate) noexcept;
    void updateVoiceDelays(int voice, float depth, bool immediate) noexcept;
    void processVoice(Voice& voice, float sendLeft, float sendRight, float inLeft, float inRight,
                      float normaliser) noexcept;
    float writeAndReadDelay(Voice& voice, int channel, float delaySeconds) noexcept;
    static int nearestNote(double frequency) noexcept;

    Settings settings;
    std::array<float, maxVoices> windows{};
    std::array<bool, maxVoices> triggers{};
};
