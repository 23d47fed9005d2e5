#pragma once

#include <cstdint>
#include <type_traits>

// A plate reverberation tank in double precision: four input all-pass
// diffusers feed a figure-eight tank of two cross-coupled halves (all-pass,
// delay, one-pole damping, decay, all-pass, delay); each output is a signed
// sum of seven taps inside the tank. The lengths are those of the classic
// plate design at 29761 Hz, scaled to the running rate (at most 768 kHz).
// Every line is a power-of-two ring addressed by a mask and one shared 32-bit
// counter. Plain functions over a record that the creator owns; one owner,
// one thread. Creation allocates; processing and clearing never do.

// One ring: entry 0 reads the value written `length` steps earlier, entries
// 1..6 the output taps (0 where there is none).
struct PlateDelayLine
{
    double* buffer;
    std::uint32_t mask;         // S - 1, S the smallest power of two above the length
    std::uint32_t positions[7]; // S - length of the line (entry 0) or of a tap
    std::uint32_t lengths[7];   // how many steps back each entry reads
};

struct PlateReverb
{
    PlateDelayLine inputDiffuser1, inputDiffuser2, inputDiffuser3, inputDiffuser4;
    PlateDelayLine decayDiffuser1Left, decayDiffuser1Right;
    PlateDelayLine delayLeft1, delayRight1;
    double dampingStateLeft, dampingStateRight;
    PlateDelayLine decayDiffuser2Left, decayDiffuser2Right;
    PlateDelayLine delayLeft2, delayRight2;
    double inputDiffusion1; // input diffusers 1 and 2
    double inputDiffusion2; // input diffusers 3 and 4
    double decayDiffusion1; // the first all-pass of each half (used negated)
    double damping;         // share of the new sample taken per step (1 = no damping)
    double decay;           // tank gain, applied twice per half
    double decayDiffusion2; // the second all-pass of each half
    double sampleRate;      // the creation rate, capped at 768000
    std::uint32_t counter;
    // Steps since the last clear (written-since-clear rule): a read reaching
    // further back gives 0, so a clear costs O(1) and equals zeroed lines.
    std::uint32_t stepsSinceClear;
};
static_assert(std::is_trivially_copyable_v<PlateReverb>, "the record is plain data");

// A new record at the rate, or null when the record or any line cannot be allocated.
PlateReverb* plateReverbCreate(double sampleRate);
// Builds every line and sets the defaults; false (lines freed) when a line cannot be allocated.
bool plateReverbInit(PlateReverb* plate, double sampleRate);
// Frees the lines and the record; a null record is ignored.
void plateReverbDestroy(PlateReverb* plate);
// Empties the lines, zeroes the damping states and the counter: from here the
// plate runs bit for bit as a fresh one at the same rate. O(1), no allocation.
void plateReverbClear(PlateReverb* plate) noexcept;

// decay, and decay diffusion 2 = clamp(decay + 0.15, 0.25, 0.5).
void plateReverbSetDecay(PlateReverb* plate, double decay) noexcept;
// The damping coefficient.
void plateReverbSetParameter(PlateReverb* plate, double damping) noexcept;
void plateReverbSetInputDiffusion1(PlateReverb* plate, double value) noexcept;
void plateReverbSetInputDiffusion2(PlateReverb* plate, double value) noexcept;
void plateReverbSetDecayDiffusion1(PlateReverb* plate, double value) noexcept;

// One step of the tank.
void plateReverbProcess(PlateReverb* plate, double input) noexcept;
double plateReverbLeftOutput(const PlateReverb* plate) noexcept;
double plateReverbRightOutput(const PlateReverb* plate) noexcept;

// The delay-line steps on their own (raw: no written-since-clear rule).
// Returns the mask, or 0 when the buffer cannot be allocated.
std::uint32_t plateDelayLineInit(PlateDelayLine* line, int length);
void plateDelayLineFree(PlateDelayLine* line);
void plateDelayLineSetPosition(PlateDelayLine* line, int index, int length) noexcept;
void plateDelayLineWrite(PlateDelayLine* line, std::uint32_t counter, double value) noexcept;
double plateDelayLineWriteRead(PlateDelayLine* line, std::uint32_t counter, double value) noexcept;
double plateDelayLineReadPosition(const PlateDelayLine* line, int index, std::uint32_t counter) noexcept;
double plateDelayLineAllPass(PlateDelayLine* line, std::uint32_t counter, double coefficient,
                             double input) noexcept;
double plateOnePoleLowpass(double& state, double coefficient, double input) noexcept;
double plateReverbClamp(double x, double low, double high) noexcept;

// Test hook: the allocation of line number n (counted from 0 over the next
// creations) fails; -1 turns it off.
void plateReverbFailLineAllocationForTesting(int lineNumber) noexcept;
