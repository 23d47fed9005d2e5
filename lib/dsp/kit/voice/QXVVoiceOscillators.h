#pragma once

#include <cstdint>

// The kit's voice building blocks: a band-limited wavetable oscillator with
// per-octave levels, a looping sample player with windowed-sinc
// interpolation, a segment envelope, an amplifier, a sine operator for phase
// modulation, a smoothed saw and pulse oscillator, a raw phase ramp and a
// modulation scaler that turns audio into phase offsets.
//
// Conventions (shared with QXVVoiceFilters.h):
// - Controls are floats clamped to [0, 1] at every render call (a NaN control
//   counts as 0). Frequency controls select low x e^(c ln(high / low)).
// - Every render call takes a ramp factor r (normally 1 / block length): each
//   smoothed quantity moves by (target - present) x r per sample, reaching its
//   target after 1 / r samples; r = 0 holds it.
// - Phases are 32-bit words that wrap; 2^32 is one cycle. Phase-modulation
//   inputs are arrays of 32-bit words added to the phase (null for none).
// - Phase resets and envelope triggers are requests that the next render
//   serves before it renders.
// - Blocks with a shared table call their release function once per init.
// Records belong to one voice on one thread. Init and free functions allocate
// or take a lock; render functions never do.

//==============================================================================
struct WavetableOscillator
{
    float* table; // V levels of F frames of N + 1 floats
    std::int32_t totalFloats;
    std::int32_t levelStride; // F (N + 1)
    std::int32_t frameStride; // N + 1
    std::int32_t frameCount;  // F
    std::int32_t levelCount;  // V
    float levelRatio;         // C, the harmonic ratio between levels
    float levelScale;         // 1 / (1 - G)
    float baseHarmonics;      // H0, the harmonics of level 0
    float levelThreshold;     // G
    std::uint32_t phase;
    std::int32_t phaseShift; // 32 - log2 N
    std::uint32_t phaseMask;
    float phaseFractionScale;
    float logRange; // L
    float baseIncrement;
    float increment;
    std::int32_t levelRange; // V x 65535
    double framePosition;
    std::int32_t frameShift;
    std::uint32_t frameMask;
    float frameFractionScale;
    double highestFramePosition;
    std::uint32_t startPhase;
    std::uint32_t resetRequests;
    std::uint32_t resetsServed;
};

// Frequencies in Hz (either order), limited to [2.3e-5, 0.4999] x rate. N is
// the power of two at or above max(tableLength, 4), F = clamp(frameCount, 2,
// 65536). Allocates the zeroed table; without memory the oscillator holds one
// silent level of two frames of 4 entries.
void wavetableOscillatorInit(WavetableOscillator& oscillator, int tableLength, int frameCount,
                             float frequencyA, float frequencyB, float sampleRate);
void wavetableOscillatorFree(WavetableOscillator& oscillator);
// Fills frame `frame` on every level from a half spectrum of N - 2 floats
// (real and imaginary parts of harmonics 1 .. N/2 - 1). Level 0 keeps the
// harmonics up to H0 and is scaled to an RMS of 0.5; each further level keeps
// C times as many, with level 0's scale. A frame outside 0 .. F - 1 is ignored.
void wavetableOscillatorSetFrame(WavetableOscillator& oscillator, const float* harmonics, int frame);
void wavetableOscillatorResetPhase(WavetableOscillator& oscillator, float start) noexcept;
// The level comes from the pitch control alone; the frequency from pitch +
// offset; framePosition (0..1) glides across the frames.
void wavetableOscillatorRender(WavetableOscillator& oscillator, float* output, int count, float ramp,
                               float pitch, float pitchOffset, float framePosition,
                               const std::int32_t* phaseModulation) noexcept;

//==============================================================================
// 32.32 fixed-point position and step of a sample player.
struct SamplePlayState
{
    std::int64_t position;
    std::int64_t step;
};

// Builds or shares the 2048-phase, 10-tap interpolation kernel; the state
// starts at position 0 with step 1.0.
void samplePlayerAcquireKernel(SamplePlayState& state);
void samplePlayerReleaseKernel();
// Prepares a sample for looping playback: the 16 samples after loopEnd repeat
// the loop from its start (zeros for a loop shorter than 1), and the buffer up
// to loopEnd + 16 is pre-filtered in place against the kernel's droop; the
// filter delays by 8 samples, which the player's reading position undoes.
// The buffer holds loopEnd + 16 floats. Allocates.
void samplePlayerPadLoop(float* sample, int loopEnd, int loopLength, float sampleRate);
// Renders count samples of a pre-filtered source of `length` samples (readable
// up to length + 13). start >= 0 restarts there (at most at the length);
// start < 0 continues. The step glides to `speed` over the block. The
// position runs 4 samples past the end, then jumps back by the loop length;
// without a loop the rest is silence and the result is 1. Running before the
// start also gives silence and the result -1; otherwise 0.
int samplePlayerRender(SamplePlayState& state, float* output, const float* source, int count, float ramp,
                       float speed, int length, int start, int loopLength) noexcept;

//==============================================================================
struct SegmentEnvelope
{
    float sqrtShortest; // of the shortest segment length in samples
    float halfLogRange; // 0.5 ln(longest / shortest)
    std::int32_t releaseSegment;
    std::int32_t segmentCount; // S
    std::int32_t* shapes;      // S + 1 entries each: shape 0..5
    std::int32_t* nextSegments;
    float* levels;          // -1..1
    float* times;           // 0..1
    float* timeModulations; // -1..1
    float velocitySensitivity;
    std::int32_t triggerKind;
    std::uint32_t triggerRequests;
    std::uint32_t triggersServed;
    std::int32_t presentSegment;
    std::int32_t samplesLeft;
    float lastOutput;
    float curve[4];             // start, target - start, 1 / m (or the one-pole's target and 1 / m)
    std::int32_t curvePosition; // samples into the segment
    std::int32_t curveShape;    // the shape the running segment started with
};

// Shapes of a segment from a to t over m samples (x = j / m, j = 1..m):
// 0 a + (t - a) x^2; 1 a + (t - a)(2x - x^2); 2 a + (t - a)(5x/3 - 2x^2/3);
// 3 linear; 4 a + (t - a)(3x^2 - 2x^3); 5 a one-pole approach, endless
// (lasting 12 m samples when the target is within 1e-5 of 0).
// Lengths in samples, limited to [1, 500000]; at least 3 segments plus the
// final segment S. Allocates.
void envelopeInit(SegmentEnvelope& envelope, float longestLength, float shortestLength, int segmentCount);
void envelopeFree(SegmentEnvelope& envelope);
// Kinds: 0 time[k] (0..1), 1 time modulation[k] (-1..1), 2 level[k] (-1..1),
// 3 velocity sensitivity (0..1), 4 shape[k], 5 next[k] (0..S), 6 release
// segment (0..S). Kinds 5 and 6 also post an end trigger. k outside 0..S - 1
// is ignored where a kind needs it.
void envelopeSetParameter(SegmentEnvelope& envelope, int kind, float value, int segment) noexcept;
// Preset 0: attack, sustain and release; preset 1: attack, decay, sustain and release.
void envelopeLoadPreset(SegmentEnvelope& envelope, int preset) noexcept;
// 0 start (segment 0), 1 release (the release segment), 2 end (segment S).
void envelopeTrigger(SegmentEnvelope& envelope, int kind) noexcept;
void envelopeRender(SegmentEnvelope& envelope, float* output, int count, float timeModulation,
                    float velocity) noexcept;

//==============================================================================
struct Amplifier
{
    std::int32_t curve; // 0 linear, 1 square, 2 fourth power
    std::int32_t requestedCurve;
    std::int32_t offsetIndex;
    float gain; // s: the effective gain is s, s^2 or s^4
    float offsets[16];
};

// Draws the anti-denormal offsets from the shared noise source (takes its lock).
void amplifierInit(Amplifier& amplifier) noexcept;
void amplifierSetCurve(Amplifier& amplifier, int curve) noexcept;
// s glides to the gain control (at most 1, at least 1e-8, 1e-4 or 0.01 by
// curve); a curve change first converts s so that the effective gain stays.
void amplifierRender(Amplifier& amplifier, float* samples, int count, float ramp, float gain) noexcept;

//==============================================================================
struct SineOperator
{
    std::uint32_t phase;
    float baseIncrement;
    float logRange;
    float increment;
    float feedback;
    float level;
    std::int32_t previousValue; // the last table value, for feedback
    std::uint32_t startPhase;
    std::uint32_t resetRequests;
    std::uint32_t resetsServed;
};

// Shares the 16385-entry cosine table.
void sineOperatorInit(SineOperator& op, float frequencyA, float frequencyB, float sampleRate);
void sineOperatorRelease();
void sineOperatorResetPhase(SineOperator& op, float start) noexcept;
// cos of (phase + modulation + feedback x previous output); `add` adds to the output.
void sineOperatorRender(SineOperator& op, float* output, int count, float ramp, float pitch, float level,
                        float feedback, const std::int32_t* phaseModulation, bool add) noexcept;
// The same as phase words for a further operator: full level spans about 8 cycles.
void sineOperatorRenderModulator(SineOperator& op, std::int32_t* output, int count, float ramp, float pitch,
                                 float level, float feedback, const std::int32_t* phaseModulation,
                                 bool add) noexcept;

//==============================================================================
struct SawOscillator
{
    std::uint32_t phase;
    float baseIncrement;
    float logRange;
    float increment;
    float reciprocal; // 2^49 / increment
    float pulseOffset;
    std::int32_t pulseMode;
    float previousOutput;
    std::uint32_t startPhase;
    std::uint32_t resetRequests;
    std::uint32_t resetsServed;
};

// Frequencies limited to [6.11e-5, 0.333] x rate; shares the residual table.
void sawOscillatorInit(SawOscillator& oscillator, float frequencyA, float frequencyB, float sampleRate);
void sawOscillatorRelease();
void sawOscillatorSetPulse(SawOscillator& oscillator, bool on) noexcept;
void sawOscillatorResetPhase(SawOscillator& oscillator, float start) noexcept;
// A saw, or a pulse of the given width (0..1), with a polynomial residual
// smoothing each jump; amplitude about 1.
void sawOscillatorRender(SawOscillator& oscillator, float* output, int count, float ramp, float pitch,
                         float pulseWidth, const std::int32_t* phaseModulation) noexcept;

//==============================================================================
struct PhaseRamp
{
    std::uint32_t phase;
    float baseIncrement;
    float logRange;
    float increment;
    std::int32_t fine; // increments 256 times finer for slow ramps
    std::uint32_t startPhase;
    std::uint32_t resetRequests;
    std::uint32_t resetsServed;
};

void phaseRampInit(PhaseRamp& ramp, float frequencyA, float frequencyB, float sampleRate) noexcept;
void phaseRampResetPhase(PhaseRamp& ramp, float start) noexcept;
// (phase + modulation) x 2^-31: a rising ramp in [-1, 1).
void phaseRampRender(PhaseRamp& ramp, float* output, int count, float rampFactor, float pitch,
                     const std::int32_t* phaseModulation) noexcept;

//==============================================================================
struct ModulationScaler
{
    float scale;
    float feedback;
    float gain;
    float state;
};

// A first-order lowpass at `cutoff` Hz (at least 5) whose output, times the
// depth, becomes phase words: full depth and a unit input span 4 cycles.
void modulationScalerInit(ModulationScaler& scaler, float sampleRate, float cutoff) noexcept;
void modulationScalerRender(ModulationScaler& scaler, const float* input, std::int32_t* output, int count,
                            float ramp, float depth) noexcept;
