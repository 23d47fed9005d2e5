#pragma once

#include "dsp/base/QXVDSPBase.h"
#include "dsp/blocks/QXVFMAMBase.h"
#include "dsp/blocks/QXVVoiceModuleSettings.h"
#include "dsp/modulators/QXVADSR.h"
#include "dsp/modulators/QXVVoiceNoteOnState.h"
#include "dsp/oscillators/QXVOptimizedSineOsc.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

// One partial of a smart sub layout: its multiple of the fundamental, its
// linear gain (0..1) and that gain in dB, its start-phase offset, its stereo
// balance (-1..1) and its place on a logarithmic harmonic scale (0..1).
struct QXVSmartSubPartialSpec
{
    int harmonic = 1;
    float gain = 1.0f;
    float gainDb = 0.0f;
    float offset = 0.0f;
    float balance = 0.0f;
    float position = 1.0f;
};

// One partial of the sound: a pair of table sines (left and right) at its
// multiple of the fundamental, each detuned by its own amount in semitones.
class QXVSmartSubPartial : public QXVDSPBase<0>
{
public:
    QXVSmartSubPartial();

    void prepare(float newSampleRate, float newBlockSize) override;

    // Both sine frequencies from the base frequency, the harmonic and the detunes.
    void updateFrequencies() noexcept;

    QXVSmartSubPartialSpec spec;
    float weightMinus = 1.0f;
    float weightPlus = 1.0f;
    float detuneLeft = 0.0f;
    float detuneRight = 0.0f;
    float baseFrequency = 0.0f;
    QXVOptimizedSineOsc sineLeft;
    QXVOptimizedSineOsc sineRight;
};

// The smart sub oscillator of a voice: an additive oscillator of up to eight
// partials from one of seven layouts, with stereo width by a quadrature detune,
// a spectrum rule over the partial gains, a punch pitch envelope and six drive
// shapes on the low part of the sum. Audio thread only; nothing allocates.
class QXVSmartSubOsc : public QXVDSPBase<8>, public QXVFMAMBase
{
public:
    static constexpr int numPartials = 8;
    static constexpr int numTables = 7;
    using PartialTable = std::array<QXVSmartSubPartialSpec, numPartials>;

    // Indexes of the smoothed settings.
    enum Setting
    {
        spectrumSetting = 0,
        driveSetting = 1,
        detuneAmountSetting = 2,
        widthSetting = 3,
        modAmountSetting = 4,
        subGainSetting = 5,
        partialsGainSetting = 6,
        startPhaseSetting = 7
    };

    QXVSmartSubOsc();

    // The base prepare, the partials, the detune source and the punch
    // envelope; the stored settings are reset so that the next update loads
    // the layout and recomputes everything.
    void prepare(float newSampleRate, float newBlockSize) override;

    // Takes a settings record: smoothed values jump (jump, or smoothing off)
    // or glide; layout, spectrum gains and the detune rate are recomputed
    // when what they depend on changed.
    void setParameters(const QXVSmartSubModuleSettings& record, bool jump) noexcept;

    // One stereo sample, set (not added). `timeStep` is the number of samples
    // the detune source moves on (1 in a voice; the display voice's refresh
    // gives the samples since its last step).
    void renderSample(float& left, float& right, int timeStep) noexcept;

    // The four modulation arrays, the partials' phase-modulation offsets and
    // the flag that they are in use, all cleared.
    void clearModulation() noexcept override;

    // Phases (a first note), the punch envelope (a retrigger) and the changed flag.
    void noteStart(const QXVVoiceNoteOnState& state) noexcept;

    // The running state of another oscillator (a voice continuing its sound):
    // phases, modulation arrays, punch envelope and depth.
    void copyRunningStateFrom(const QXVSmartSubOsc& other) noexcept;

    // The settings that reproduce the present sound, apart from the module's
    // level: the stored record with the present smoothed values (the two
    // gains in dB).
    void captureSettings(QXVSmartSubModuleSettings& record) const noexcept;

    // Writes gains[1 .. count - 1] by the spectrum rule `mode` at `amount`.
    static void computeSpectrumGains(int mode, float amount, float* gains, const QXVSmartSubPartial* partials,
                                     int count) noexcept;

    // The rational soft clip: (x^2 + 27) x / (9 x^2 + 27), held to +-1 beyond +-3.
    static float softClip(float x) noexcept;
    // A fast 2^x: 0 at or below -127, infinity at or above 127.
    static float exp2fast(float x) noexcept;
    // The linear gain of a level in dB: 0 at -60 dB and below, fading in linearly up to -54 dB.
    static float levelGain(float decibels) noexcept;

    // The seven layouts, built once: table k is partialTables[k].
    static std::array<PartialTable, numTables> makePartialTables();

    bool smoothingEnabled = true;
    QXVSmartSubModuleSettings settings;
    float noteFrequency = 0.0f;
    int noteNumber = 0;
    int rangeLow = 36;
    int rangeHigh = 48;
    bool changed = true;
    float fundamental = 0.0f;
    QXVADSR punchEnvelope;
    QXVADSRSettings punchTemplate;
    juce::NormalisableRange<float> punchDecayRange{0.025f, 2.0f, 0.0f, 0.28600636f};
    float punchDepth = 0.0f;
    float punchSemitones = 0.0f;
    float detuneLfoRate = 0.0f;
    float detuneLfoFrequency = 0.0f;
    QXVOptimizedSineOsc detuneLfo;
    std::array<float, 4> lfo{};
    std::array<QXVSmartSubPartial, numPartials> partials;
    int tableSize = numPartials;
    std::array<float, numPartials> spectrumGains{};
    std::array<float, numPartials> partialLeftGain{};
    std::array<float, numPartials> partialRightGain{};
    float cachedSpectrum = 0.0f;
    float driveAmountCached = 0.0f;
    float driveGain = 1.0f;
    bool modulationApplied = false;
    juce::Random noiseSource;
    float lastLeft = 0.0f;
    float lastRight = 0.0f;
    const std::array<PartialTable, numTables> partialTables;

private:
    void smoothTo(int index, float value, bool jump) noexcept;
    void advanceDetuneSource(int timeStep) noexcept;
    float nextNoise() noexcept;
};
