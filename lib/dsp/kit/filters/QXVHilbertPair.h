#pragma once

#include <cstdint>
#include <type_traits>

// The state of one channel's Hilbert pair: two chains of eight first-order
// all-passes in z^-2 whose outputs differ by 90 degrees over nearly the whole
// band (the second output leads), and sixteen tiny alternating offsets added
// to the input so the long recursions never decay into denormal numbers.
// Plain data: owners copy a freshly initialised record bytewise into each channel's slot.
struct DenormalGuardState
{
    float sectionStates[32];  // the first chain's sections 1..8, then the second's; per section p, then q
    float delayedOutput;      // the first chain's output of the previous sample
    std::int32_t offsetIndex; // even index of the offset pair the next call uses
    float offsets[16];
};
static_assert(std::is_trivially_copyable_v<DenormalGuardState>, "records are copied bytewise");

// Fills sixteen tiny offsets (even entries in [1e-15, 1.5e-15], odd ones in
// (-4e-16, 1e-16]) from the kit's shared noise source, which takes its lock:
// prepare paths only. The kit's recursive voice blocks carry
// such offsets too.
void initDenormalOffsets(float* offsets) noexcept;

// Clears the filter memory and draws new offsets from the kit's shared noise
// source (which takes its lock: prepare paths only).
DenormalGuardState& initDenormalGuardState(DenormalGuardState& state) noexcept;

// Clears the 33 state floats and the offset index and keeps the offsets:
// no lock, no allocation, for resets on the audio thread.
DenormalGuardState& resetDenormalGuardState(DenormalGuardState& state) noexcept;

// count samples through the pair; an output may be the input array (each input
// is read before its outputs are written). The offset pair moves on once per
// call, also for a count of 0.
void hilbertTransformProcess(DenormalGuardState& state, const float* input, float* firstOutput,
                             float* secondOutput, int count) noexcept;

// One sample of each of two channels through its own pair, as two calls of
// hilbertTransformProcess with a count of 1 would run them (each state's
// offset pair moves on once); the four chains run interleaved, so their
// latencies overlap.
void hilbertTransformProcessPair(DenormalGuardState& left, DenormalGuardState& right, float leftInput,
                                 float rightInput, float* leftOutputs, float* rightOutputs) noexcept;
