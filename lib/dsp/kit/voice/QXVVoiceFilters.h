#pragma once

#include <cstdint>

// The processing half of the kit's voice building blocks: two state-variable
// filters with five responses, a four-stage ladder, zero-delay one-pole
// lowpass and highpass filters, a ring modulator, a white or pink noise
// source, a delay whose length changes through a crossfade, a modulated
// fractional delay, and thin wrappers over the kit's complex FFT. They follow
// the conventions of QXVVoiceOscillators.h: controls in [0, 1], per-block
// ramps, anti-denormal offsets; the filters read a shared noise table instead
// of running a generator. Init and free functions allocate or take a lock;
// processing never does.

//==============================================================================
struct StateVariableFilter
{
    std::int32_t noiseIndex;
    float band;
    float low;
    float nonlinearity;
    float damping;           // q
    float coefficient;       // g
    float lowestCoefficient; // g0
    float logRange;          // -ln g0
    std::int32_t mode;       // 0 lowpass, 1 bandpass, 2 highpass, 3 notch, 4 peak
};

// Shares the state-variable filters' noise table.
void stateVariableFilterInit(StateVariableFilter& filter, float sampleRate, float lowestCutoff);
void stateVariableFilterRelease();
// Modes other than 0..4 make processing leave the samples as they are.
void stateVariableFilterSetMode(StateVariableFilter& filter, int mode) noexcept;
void stateVariableFilterProcess(StateVariableFilter& filter, float* samples, int count, float ramp,
                                float cutoff, float resonance) noexcept;
// Halves the input and raises the damping with the band level.
void stateVariableFilterProcessSaturating(StateVariableFilter& filter, float* samples, int count, float ramp,
                                          float cutoff, float resonance) noexcept;

//==============================================================================
struct LadderFilter
{
    std::int32_t noiseIndex;
    float stages[4];
    float lastPassOutput;
    float saturation;
    float output;
    float previousPass2;
    float previousPass1;
    float lowestCoefficient; // g0
    float logRange;
    float coefficient;
    float coefficientStep;
    float resonance;
    float resonanceStep;
    float previousInput;
};

// Shares the ladder's own noise table.
void ladderFilterInit(LadderFilter& filter, float sampleRate, float lowestCutoff);
void ladderFilterRelease();
void ladderFilterProcess(LadderFilter& filter, float* samples, int count, float ramp, float cutoff,
                         float resonance) noexcept;

//==============================================================================
struct OnePoleFilter
{
    float state;
    float coefficient;
    float lowestFrequency; // c, the warped frequency at cutoff 0
    float logRange;        // up to the warped frequency sqrt(0.99)
    std::int32_t offsetIndex;
    float offsets[16];
};

// Draws the offsets from the shared noise source (takes its lock).
void onePoleFilterInit(OnePoleFilter& filter, float sampleRate, float lowestCutoff) noexcept;
void onePoleLowpass(OnePoleFilter& filter, float* samples, int count, float ramp, float cutoff) noexcept;
void onePoleHighpass(OnePoleFilter& filter, float* samples, int count, float ramp, float cutoff) noexcept;

//==============================================================================
struct RingModulator
{
    float previousFirst;
    float previousSecond;
    float smoothing;
    float dcState;
    float dcCoefficient;
    std::int32_t offsetIndex;
    float offsets[16];
};

// Draws the offsets from the shared noise source (takes its lock).
void ringModulatorInit(RingModulator& modulator, float sampleRate) noexcept;
// The smoothed product of the two inputs with its DC removed (5 Hz highpass at 31.4 kHz and below).
void ringModulatorProcess(RingModulator& modulator, const float* first, const float* second, float* output,
                          int count) noexcept;

//==============================================================================
struct NoiseSource
{
    std::int32_t pink;
    float states[3];
    std::uint32_t generator; // the source's own word of the kit's uniform generator
};

// Seeds the source's generator from the kit's shared source (takes its lock).
void noiseSourceInit(NoiseSource& source) noexcept;
void noiseSourceSetPink(NoiseSource& source, float on) noexcept;
// Uniform values in [-1, 1), through the pinking filter when pink; no lock.
void noiseSourceRender(NoiseSource& source, float* output, int count) noexcept;

//==============================================================================
struct CrossfadeDelay
{
    float* buffer;
    float gain;
    float gainStep;
    float bridgeGain;
    std::int32_t position;
    std::int32_t length;
    std::int32_t capacity;
    std::int32_t targetLength;
    std::int32_t nextLength;
    std::int32_t state; // 0 steady, 1 fade out, 2 bridge, 3 fade in
    std::int32_t counter;
    std::int32_t rampLength; // 20 ms
};

// Allocates capacity samples (capacity 0 when that fails).
void crossfadeDelayInit(CrossfadeDelay& delay, int capacity, float sampleRate, float bridgeGain);
void crossfadeDelayFree(CrossfadeDelay& delay);
void crossfadeDelaySetLength(CrossfadeDelay& delay, int length) noexcept;
// Delays by the present length. A new length fades the delayed signal out over
// 20 ms into the input times the bridge gain, holds that bridge for the rest of
// the block plus the new length, and fades the new delay back in over 20 ms.
// Input and output are different arrays.
void crossfadeDelayProcess(CrossfadeDelay& delay, const float* input, float* output, int count) noexcept;

//==============================================================================
struct ModulatedDelay
{
    float* buffer; // a power of two of floats
    float previousOutput;
    float positionScale; // fixed-point units per sample
    float positionScaleReciprocal;
    float maximumDelay;
    std::uint32_t indexMask;
    std::uint32_t writeIndex;
    std::uint32_t position;
    std::int32_t positionShift;
    std::uint32_t fractionMask;
    std::int32_t offsetIndex;
    float offsets[16];
};

// Allocates the buffer and draws the offsets (takes the shared noise lock).
void modulatedDelayInit(ModulatedDelay& delay, float maximumDelay);
void modulatedDelayFree(ModulatedDelay& delay);
// A delay of `delaySamples` (0 .. maximum), gliding over the block, read
// through a first-order all-pass interpolator (whose own 0.3 samples are part
// of the delay). Input and output may be the same array.
void modulatedDelayProcess(ModulatedDelay& delay, const float* input, float* output, int count, float ramp,
                           float delaySamples) noexcept;

//==============================================================================
// The complex DFT of n interleaved values, exp(-2 pi i jk / n).
void fftComplexForwardFloat(float* data, int n) noexcept;
void fftComplexForwardDouble(double* data, int n) noexcept;
// exp(+2 pi i jk / n), then every value times 1 / n; returns 1 / n (no scaling when n < 1).
float fftComplexInverseScaled(float* data, int n) noexcept;
