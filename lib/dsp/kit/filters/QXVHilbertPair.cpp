/*
 * Turns one input into two signals of equal magnitude response by running it through two parallel
 * all-pass chains and delaying the first chain's result by one sample. The state carries the
 * filter memory, the delayed sample and the place in the offset table from one call to the next,
 * so a signal may be split over calls. A state needs initialising before its first use, since a
 * reset alone leaves the offsets unset.
 */
#include "QXVHilbertPair.h"

#include "dsp/kit/vectors/QXVComplexVectorOps.h"
#include "dsp/kit/vectors/QXVVectorOps.h"

#include <cstring>

namespace
{
// Each value stays below 1, which keeps the section's poles (at plus and minus the square root of
// a) inside the unit circle. The two sets work as a pair: changing one value shifts the phase
// difference between the outputs.
constexpr float firstChain[8] = {0.9995336f,  0.9970231f,  0.99118406f, 0.9755971f,
                                 0.93388945f, 0.82755935f, 0.59095794f, 0.21985206f};
constexpr float secondChain[8] = {0.9984784f, 0.9947861f,  0.9852872f,  0.9597163f,
                                  0.8924666f, 0.72967243f, 0.41320083f, 0.06199008f};

// Eight sections (z^-2 - a) / (1 - a z^-2) in series; states p (newer), q (older) per section.
float runChain(const float (&coefficients)[8], float* states, float v) noexcept
{
    float y = v;
    for (int s = 0; s < 8; ++s)
    {
        const float a = coefficients[s];
        float& p = states[2 * s];
        float& q = states[2 * s + 1];
        // q still holds p from two samples ago here, which gives the z^-2. The shift into q must
        // come before p is overwritten, or the delay is lost. For a = 0.5, an impulse of 1 gives
        // -0.5, 0, 0.75.
        y = v * (-a) + q;
        q = p;
        p = y * a + v;
        v = y;
    }
    return y;
}
} // namespace

DenormalGuardState& resetDenormalGuardState(DenormalGuardState& state) noexcept
{
    std::memset(state.sectionStates, 0, sizeof state.sectionStates);
    state.delayedOutput = 0.0f;
    state.offsetIndex = 0;
    return state;
}

void initDenormalOffsets(float* offsets) noexcept
{
    noiseUniform(offsets, 16);
    vectorAbs(offsets, 16);
    vectorAddScalar(offsets, 0.9f, 16);
    // Conjugation negates the odd entries, so the next shift separates the two kinds. A magnitude
    // of 0.5 becomes 1.4, then 2.5 at an even place and -0.3 at an odd one, before scaling.
    complexVectorConjugate(offsets, 8);
    vectorAddScalar(offsets, 1.1f, 16);
    vectorScale(offsets, 5.0e-16f, 16);
}

DenormalGuardState& initDenormalGuardState(DenormalGuardState& state) noexcept
{
    resetDenormalGuardState(state);
    initDenormalOffsets(state.offsets);
    return state;
}

void hilbertTransformProcess(DenormalGuardState& state, const float* input, float* firstOutput,
                             float* secondOutput, int count) noexcept
{
    // The mask keeps the index even and at most 14, so index + 1 stays within the table; after 14
    // it wraps to 0.
    const int index = state.offsetIndex & 14;
    const float pair[2] = {state.offsets[index], state.offsets[index + 1]};
    state.offsetIndex = (index + 2) & 14;
    for (int i = 0; i < count; ++i)
    {
        const float x = input[i] + pair[i & 1];
        const float first = runChain(firstChain, state.sectionStates, x);
        const float second = runChain(secondChain, state.sectionStates + 16, x);
        firstOutput[i] = state.delayedOutput;
        state.delayedOutput = first;
        secondOutput[i] = second;
    }
}

void hilbertTransformProcessPair(DenormalGuardState& left, DenormalGuardState& right, float leftInput,
                                 float rightInput, float* leftOutputs, float* rightOutputs) noexcept
{
    DenormalGuardState* const states[2] = {&left, &right};
    float v[4]; // left first, left second, right first, right second: each chain's running value
    for (int c = 0; c < 2; ++c)
    {
        auto& state = *states[c];
        const int index = state.offsetIndex & 14;
        state.offsetIndex = (index + 2) & 14;
        // A call of one sample adds the pair's first offset.
        const float x = (c == 0 ? leftInput : rightInput) + state.offsets[index];
        v[2 * c] = v[2 * c + 1] = x;
    }
    float* const chainStates[4] = {left.sectionStates, left.sectionStates + 16, right.sectionStates,
                                   right.sectionStates + 16};
    float y[4] = {v[0], v[1], v[2], v[3]};
    // A section needs the result of the section before it in its own chain, so sections form the
    // outer loop and the four independent chains the inner one. This requires left and right to be
    // distinct records.
    for (int s = 0; s < 8; ++s)
        for (int k = 0; k < 4; ++k)
        {
            const float a = (k & 1) == 0 ? firstChain[s] : secondChain[s];
            float& p = chainStates[k][2 * s];
            float& q = chainStates[k][2 * s + 1];
            y[k] = v[k] * (-a) + q;
            q = p;
            p = y[k] * a + v[k];
            v[k] = y[k];
        }
    leftOutputs[0] = left.delayedOutput;
    left.delayedOutput = y[0];
    leftOutputs[1] = y[1];
    rightOutputs[0] = right.delayedOutput;
    right.delayedOutput = y[2];
    rightOutputs[1] = y[3];
}
