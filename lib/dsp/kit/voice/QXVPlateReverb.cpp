/*
 * Runs a reverberation tank one sample at a time over ring buffers that are all built from one
 * table. A process step diffuses the input, feeds it to both halves of the tank and then advances
 * the shared counter; the two output functions only read taps relative to that counter. Tank reads
 * are checked against the steps since the last clear, so a clear can leave old samples in the
 * buffers. The single-line functions skip that check and take the counter from their caller.
 */
#include "QXVPlateReverb.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr double referenceRate = 29761.0;
constexpr double maximumRate = 768000.0;

std::atomic<int> failingLine{-1};

bool allocationAllowed() noexcept
{
    const int n = failingLine.load(std::memory_order_relaxed);
    if (n < 0)
        return true;
    // A value of 2 lets two allocations pass and fails the third; the countdown then rests at -1,
    // so later allocations succeed.
    failingLine.store(n - 1, std::memory_order_relaxed);
    return n != 0;
}

// Rounding up keeps a positive length at 1 or more for any positive rate: 142 at 48000 Hz is
// 229.02 and becomes 230.
int scaledLength(double rate, int referenceLength) noexcept
{
    const double factor = static_cast<double>(referenceLength) / referenceRate;
    return static_cast<int>(std::ceil(rate * factor));
}

std::uint32_t distanceOf(const PlateDelayLine& line, std::uint32_t position) noexcept
{
    return line.mask + 1u - (position & line.mask);
}

// The value `entry` reads, or 0 when it reaches behind the last clear.
double readEntry(const PlateReverb& plate, const PlateDelayLine& line, int entry) noexcept
{
    const auto i = static_cast<size_t>(entry);
    // After n steps only n slots hold samples of this run, so a length of 230 gives 0 up to step
    // 229 and the first sample at step 230. Without this, samples from before a clear would
    // return.
    if (line.lengths[i] > plate.stepsSinceClear)
        return 0.0;
    return line.buffer[(plate.counter + line.positions[i]) & line.mask];
}

void write(const PlateReverb& plate, PlateDelayLine& line, double value) noexcept
{
    line.buffer[plate.counter & line.mask] = value;
}

// With g = 0.75 an impulse of 1 into an empty line stores w = 1 and returns 0.75. When that 1
// comes back as d with no input, the result is 1 - 0.75 x 0.75 = 0.4375.
double allPass(const PlateReverb& plate, PlateDelayLine& line, double g, double x) noexcept
{
    const double d = readEntry(plate, line, 0);
    const double w = x - g * d;
    write(plate, line, w);
    return d + g * w;
}

// The lines in the order they are built, with their reference lengths and taps.
struct LineRecipe
{
    // Building and freeing both walk this table, so a line added to the record needs a row here.
    PlateDelayLine PlateReverb::*line;
    int length;
    int taps[3];
};

constexpr LineRecipe recipes[] = {
    {&PlateReverb::inputDiffuser1, 142, {0, 0, 0}},
    {&PlateReverb::inputDiffuser2, 107, {0, 0, 0}},
    {&PlateReverb::inputDiffuser3, 379, {0, 0, 0}},
    {&PlateReverb::inputDiffuser4, 277, {0, 0, 0}},
    {&PlateReverb::decayDiffuser1Left, 672, {0, 0, 0}},
    {&PlateReverb::delayLeft1, 4453, {353, 3627, 1990}},
    {&PlateReverb::decayDiffuser2Left, 1800, {187, 1228, 0}},
    {&PlateReverb::delayLeft2, 3720, {1066, 2673, 0}},
    {&PlateReverb::decayDiffuser1Right, 908, {0, 0, 0}},
    {&PlateReverb::delayRight1, 4217, {266, 2974, 2111}},
    {&PlateReverb::decayDiffuser2Right, 2656, {335, 1913, 0}},
    {&PlateReverb::delayRight2, 3163, {121, 1996, 0}},
};

void freeLines(PlateReverb& plate) noexcept
{
    for (const auto& recipe : recipes)
        plateDelayLineFree(&(plate.*recipe.line));
}
} // namespace

//==============================================================================
std::uint32_t plateDelayLineInit(PlateDelayLine* line, int length)
{
    std::memset(line, 0, sizeof *line);
    // The ring must exceed the length, or a step's write would land on the slot it reads. Length
    // 230 gives size 256, mask 255 and position 26; length 0 gives one slot and mask 0.
    std::uint32_t size = 1;
    while (size <= static_cast<std::uint32_t>(std::max(0, length)) && size < (1u << 30))
        size <<= 1;
    if (!allocationAllowed())
        return 0;
    line->buffer = static_cast<double*>(std::calloc(size, sizeof(double)));
    if (line->buffer == nullptr)
        return 0;
    line->mask = size - 1;
    plateDelayLineSetPosition(line, 0, length);
    return line->mask;
}

void plateDelayLineFree(PlateDelayLine* line)
{
    std::free(line->buffer);
    line->buffer = nullptr;
}

// Stores the delay as a forward offset, so a read is one addition and one mask. A length beyond
// the ring wraps: 300 in a ring of 256 reads 44 steps back.
void plateDelayLineSetPosition(PlateDelayLine* line, int index, int length) noexcept
{
    const auto i = static_cast<size_t>(index);
    line->positions[i] = line->mask + 1u - static_cast<std::uint32_t>(std::max(0, length));
    line->lengths[i] = distanceOf(*line, line->positions[i]);
}

void plateDelayLineWrite(PlateDelayLine* line, std::uint32_t counter, double value) noexcept
{
    line->buffer[counter & line->mask] = value;
}

// For a length from 1 to the mask this returns the value written that many steps ago; for length
// 0, the value just written.
double plateDelayLineWriteRead(PlateDelayLine* line, std::uint32_t counter, double value) noexcept
{
    plateDelayLineWrite(line, counter, value);
    return plateDelayLineReadPosition(line, 0, counter);
}

double plateDelayLineReadPosition(const PlateDelayLine* line, int index, std::uint32_t counter) noexcept
{
    return line->buffer[(counter + line->positions[static_cast<size_t>(index)]) & line->mask];
}

double plateDelayLineAllPass(PlateDelayLine* line, std::uint32_t counter, double coefficient,
                             double input) noexcept
{
    const double d = plateDelayLineReadPosition(line, 0, counter);
    const double w = input - coefficient * d;
    plateDelayLineWrite(line, counter, w);
    return d + coefficient * w;
}

// From state 0, with coefficient 0.95 and a steady input of 1, this returns 0.95 and then 0.9975.
double plateOnePoleLowpass(double& state, double coefficient, double input) noexcept
{
    state = state + (input - state) * coefficient;
    return state;
}

// NaN fails both comparisons and comes back unchanged.
double plateReverbClamp(double x, double low, double high) noexcept
{
    if (x < low)
        return low;
    if (high < x)
        return high;
    return x;
}

//==============================================================================
bool plateReverbInit(PlateReverb* plate, double sampleRate)
{
    // The record must not own lines on entry, since their pointers are lost here. The nulls let a
    // partial build be freed.
    std::memset(plate, 0, sizeof *plate);
    const double rate =
        std::isfinite(sampleRate) && sampleRate > 0.0 ? std::min(sampleRate, maximumRate) : 0.0;
    plate->sampleRate = rate;
    for (const auto& recipe : recipes)
    {
        auto& line = plate->*recipe.line;
        // Mask 0 is also the valid result for a one-slot ring at rate 0, so the null buffer
        // decides.
        if (plateDelayLineInit(&line, scaledLength(rate, recipe.length)) == 0 && line.buffer == nullptr)
        {
            freeLines(*plate);
            return false;
        }
        for (int tap = 0; tap < 3; ++tap)
            if (recipe.taps[tap] > 0)
                plateDelayLineSetPosition(&line, tap + 1, scaledLength(rate, recipe.taps[tap]));
    }
    plate->inputDiffusion1 = 0.75;
    plate->inputDiffusion2 = 0.625;
    plate->decayDiffusion1 = 0.7;
    plate->damping = 0.95;
    plate->decay = 0.75;
    plate->decayDiffusion2 = 0.5;
    return true;
}

PlateReverb* plateReverbCreate(double sampleRate)
{
    auto* plate = static_cast<PlateReverb*>(std::calloc(1, sizeof(PlateReverb)));
    if (plate == nullptr)
        return nullptr;
    // A failed init has already freed its lines, so only the record remains.
    if (!plateReverbInit(plate, sampleRate))
    {
        std::free(plate);
        return nullptr;
    }
    return plate;
}

void plateReverbDestroy(PlateReverb* plate)
{
    if (plate == nullptr)
        return;
    freeLines(*plate);
    std::free(plate);
}

// Old samples stay in the buffers, hidden by the zero step count. The coefficients keep their
// settings.
void plateReverbClear(PlateReverb* plate) noexcept
{
    plate->dampingStateLeft = 0.0;
    plate->dampingStateRight = 0.0;
    plate->counter = 0;
    plate->stepsSinceClear = 0;
}

void plateReverbSetDecay(PlateReverb* plate, double decay) noexcept
{
    plate->decay = decay;
    // Decay 0.2 gives 0.35, 0.05 gives 0.25 and 0.75 gives 0.5; decay itself is stored unclamped.
    plate->decayDiffusion2 = plateReverbClamp(decay + 0.15, 0.25, 0.5);
}

void plateReverbSetParameter(PlateReverb* plate, double damping) noexcept
{
    plate->damping = damping;
}

void plateReverbSetInputDiffusion1(PlateReverb* plate, double value) noexcept
{
    plate->inputDiffusion1 = value;
}

void plateReverbSetInputDiffusion2(PlateReverb* plate, double value) noexcept
{
    plate->inputDiffusion2 = value;
}

void plateReverbSetDecayDiffusion1(PlateReverb* plate, double value) noexcept
{
    plate->decayDiffusion1 = value;
}

void plateReverbProcess(PlateReverb* plate, double input) noexcept
{
    auto& p = *plate;
    double u = allPass(p, p.inputDiffuser1, p.inputDiffusion1, input);
    u = allPass(p, p.inputDiffuser2, p.inputDiffusion1, u);
    u = allPass(p, p.inputDiffuser3, p.inputDiffusion2, u);
    u = allPass(p, p.inputDiffuser4, p.inputDiffusion2, u);

    const double g1 = p.decayDiffusion1;
    // One half of the tank: the first all-pass with its coefficient negated,
    // delay, damping, decay, the second all-pass, delay.
    const auto half = [&](PlateDelayLine& diffuser1, PlateDelayLine& delay1, double& dampingState,
                          PlateDelayLine& diffuser2, PlateDelayLine& delay2, double a)
    {
        const double d = readEntry(p, diffuser1, 0);
        const double w = a + g1 * d;
        write(p, diffuser1, w);
        write(p, delay1, d - g1 * w);
        dampingState = dampingState + (readEntry(p, delay1, 0) - dampingState) * p.damping;
        const double b = dampingState * p.decay;
        write(p, delay2, allPass(p, diffuser2, p.decayDiffusion2, b));
    };
    // The left half runs first, so the right half reads delayLeft2 after this step's write to it.
    // At a positive rate the ring is longer than its delay, so that read still gets the value from
    // a full delay earlier.
    half(p.decayDiffuser1Left, p.delayLeft1, p.dampingStateLeft, p.decayDiffuser2Left, p.delayLeft2,
         p.decay * readEntry(p, p.delayRight2, 0) + u);
    half(p.decayDiffuser1Right, p.delayRight1, p.dampingStateRight, p.decayDiffuser2Right, p.delayRight2,
         p.decay * readEntry(p, p.delayLeft2, 0) + u);

    // The counter may wrap, because every ring size is a power of two and divides 2^32. The step
    // count must saturate instead: wrapped to 0, it would mute the lines as a clear does.
    ++p.counter;
    if (p.stepsSinceClear != 0xFFFFFFFFu)
        ++p.stepsSinceClear;
}

// Four taps come from the right half and three from the left. After a step the counter has moved
// on, so length 1 means the latest write.
double plateReverbLeftOutput(const PlateReverb* plate) noexcept
{
    const auto& p = *plate;
    double sum = readEntry(p, p.delayRight1, 1);
    sum += readEntry(p, p.delayRight1, 2);
    sum -= readEntry(p, p.decayDiffuser2Right, 2);
    sum += readEntry(p, p.delayRight2, 2);
    sum -= readEntry(p, p.delayLeft1, 3);
    sum -= readEntry(p, p.decayDiffuser2Left, 1);
    sum += readEntry(p, p.delayLeft2, 1);
    return sum;
}

// The same entries and signs with left and right exchanged; a change to one output belongs in
// both.
double plateReverbRightOutput(const PlateReverb* plate) noexcept
{
    const auto& p = *plate;
    double sum = readEntry(p, p.delayLeft1, 1);
    sum += readEntry(p, p.delayLeft1, 2);
    sum -= readEntry(p, p.decayDiffuser2Left, 2);
    sum += readEntry(p, p.delayLeft2, 2);
    sum -= readEntry(p, p.delayRight1, 3);
    sum -= readEntry(p, p.decayDiffuser2Right, 1);
    sum += readEntry(p, p.delayRight2, 1);
    return sum;
}

void plateReverbFailLineAllocationForTesting(int lineNumber) noexcept
{
    failingLine.store(lineNumber, std::memory_order_relaxed);
}
