/*
 * Morphs a stereo signal through families of responses by wiring up to eight filter sections in
 * series and parallel and weighting their signals by a morph value. setParameters stores the mode,
 * has design give the sections their types, cutoffs, Qs and gains, and sets the targets of the
 * morph and resonance. processSample then takes the next morph value and runs the sections through
 * the mode's wiring. combineResponses repeats that wiring on complex responses, so a change to one
 * must be made in the other, and the section numbers in design must agree with both.
 */
#include "QXVMorphFilter.h"

#include "dsp/base/QXVBlockStateCopy.h"

#include <cmath>

namespace
{
// The Q of a second-order Butterworth section, then the two Qs whose sections in series make a
// fourth-order one; their product is again about 0.7071.
constexpr float butterworthQ = 0.70710677f;
constexpr float fourthOrderQa = 0.5411961f;
constexpr float fourthOrderQb = 1.306563f;

using Weights = std::array<float, 4>;
using VowelRow = std::array<float, 5>;

float clamp01(float z) noexcept
{
    return z < 0.0f ? 0.0f : (z > 1.0f ? 1.0f : z);
}

// The weight of the second signal in a linear fade at position t.
float linearWeight(float t) noexcept
{
    return t <= 0.0f ? 0.0f : (t >= 1.0f ? 1.0f : t);
}

// A fade whose two weights sum to more than 1 inside (1.5 half-way).
void curveWeights(float t, float& first, float& second) noexcept
{
    if (!(t > 0.0f))
        first = 1.0f, second = 0.0f;
    else if (t >= 1.0f)
        first = 0.0f, second = 1.0f;
    else
        first = 1.0f - t * t, second = t * (2.0f - t);
}

// Four signals at the morph positions 0, 1/3, 2/3 and 1: curved fades between
// the first three, a linear (or curved) fade in the last third.
Weights blendWeights(float g, bool curvedLastThird) noexcept
{
    Weights w{};
    // Stretches the morph over three segments of width 1: g = 0.5 gives m = 1.5, half-way from
    // signal 1 to signal 2, and both get a weight of 0.75.
    const float m = 3.0f * clamp01(g);
    // Written as a negation so that a NaN morph, which clamp01 lets through, selects the first
    // signal alone.
    if (!(m > 0.0f))
        w[0] = 1.0f;
    else if (m < 1.0f)
        curveWeights(m, w[0], w[1]);
    else if (m < 2.0f)
        curveWeights(m - 1.0f, w[1], w[2]);
    else if (curvedLastThird)
        curveWeights(m - 2.0f, w[2], w[3]);
    else
    {
        w[3] = linearWeight(m - 2.0f);
        w[2] = 1.0f - w[3];
    }
    return w;
}

// Four signals at 0, 1/3, 2/3 and 1 with linear fades between neighbours.
Weights thirdsWeights(float g) noexcept
{
    // NaN also ends here. In the fades below the two weights sum to 1: g = 0.5 gives 0.5 each to
    // signals 1 and 2.
    if (!(g > 0.0f))
        return {1.0f, 0.0f, 0.0f, 0.0f};
    if (g < 1.0f / 3.0f)
        return {1.0f - 3.0f * g, 3.0f * g, 0.0f, 0.0f};
    if (g < 2.0f / 3.0f)
        return {0.0f, 2.0f - 3.0f * g, 3.0f * g - 1.0f, 0.0f};
    if (g >= 1.0f)
        return {0.0f, 0.0f, 0.0f, 1.0f};
    return {0.0f, 0.0f, 3.0f - 3.0f * g, 3.0f * g - 2.0f};
}

// Weight of chain B in the barber modes: the chains alternate twice as g runs
// from 0 to 1 (A alone at 0, 0.5 and 1; B alone at 0.25 and 0.75).
float barberWeightB(float g) noexcept
{
    // Wraps 2g into one cycle: g = 0.6 gives p = 1.2, then 0.2, and a weight of 0.4. A p of
    // exactly 1 is left as it is, which does no harm because both ends of the cycle give weight 0.
    float p = 2.0f * g;
    for (int i = 0; i < 2 && p > 1.0f; ++i)
        p -= 1.0f;
    return p < 0.5f ? linearWeight(2.0f * p) : 1.0f - linearWeight(2.0f * p - 1.0f);
}

// Weight of chain B in Flutter: A at 0 and 1, B at 0.5.
float flutterWeightB(float g) noexcept
{
    return g < 0.5f ? linearWeight(2.0f * g) : 1.0f - linearWeight(2.0f * g - 1.0f);
}

// A value between the five vowels at 0, 0.25, 0.5, 0.75 and 1.
float vowelValue(const VowelRow& row, float g) noexcept
{
    // The segment stops at 3, so segment + 1 stays inside the row and g = 1 reaches the last vowel
    // with t = 1. For example, g = 0.6 falls in segment 2 with t = 0.4 and gives 0.6 of row[2]
    // plus 0.4 of row[3].
    const int segment = g < 0.25f ? 0 : (g < 0.5f ? 1 : (g < 0.75f ? 2 : 3));
    const float t = 4.0f * (g - 0.25f * static_cast<float>(segment));
    return row[static_cast<size_t>(segment)] * (1.0f - t) + row[static_cast<size_t>(segment) + 1] * t;
}

//==============================================================================
// Formant tables of the vowel modes 16 to 20 (index mode - 16).
constexpr std::array<float, 5> formantQLow{0.70710677f, 0.7427141f, 1.0225742f, 1.0206803f, 1.0575373f};
// Both Q rows are indexed by formant, not by mode. design moves from the low row to the high one
// as q rises, so formant 0 goes from 0.707 to 14.42.
constexpr std::array<float, 5> formantQHigh{14.424063f, 21.432383f, 29.508259f, 29.45361f, 30.517183f};

// Cutoffs as multiples of the cutoff, per formant and vowel.
constexpr std::array<std::array<VowelRow, 5>, 5> formantRatios{{
    {{{1.0f, 0.7777778f, 2.2857144f, 0.7714286f, 0.9285714f},
      {5.714286f, 2.2857144f, 3.2857144f, 6.114286f, 2.0f},
      {8.0f, 8.085714f, 8.285714f, 8.428572f, 7.714286f},
      {10.285714f, 10.857142f, 11.142858f, 11.142858f, 10.857142f},
      {14.142858f, 14.285714f, 14.0f, 14.142858f, 14.285714f}}},
    {{{1.5f, 1.0f, 0.625f, 1.0f, 0.875f},
      {2.6f, 4.05f, 4.375f, 1.875f, 1.5f},
      {5.625f, 6.0f, 6.5f, 6.0f, 6.0f},
      {6.125f, 7.0f, 7.625f, 6.5f, 6.6875f},
      {6.875f, 7.75f, 8.35f, 7.25f, 7.375f}}},
    {{{1.5f, 1.0f, 1.0f, 0.875f, 0.625f},
      {2.6f, 4.05f, 1.875f, 1.5f, 4.375f},
      {6.125f, 7.75f, 6.0f, 6.6875f, 8.35f}}},
    {{{1.0f, 1.0f, 1.625f, 0.725f, 0.875f},
      {4.25f, 2.0f, 2.7f, 4.675f, 1.5f},
      {8.95f, 6.5f, 7.25f, 8.125f, 7.25f}}},
    {{{1.0f, 1.125f, 2.0f, 0.875f, 0.8125f},
      {4.0f, 2.0f, 2.875f, 4.25f, 1.75f},
      {6.75f, 12.375f, 8.75f, 9.25f, 8.75f}}},
}};

// Linear input weights of formants 1 to 4 (formant 0 always has weight 1).
constexpr std::array<std::array<VowelRow, 4>, 5> formantAmplitudes{{
    {{{0.5f, 0.099999994f, 0.25118864f, 0.2818383f, 0.15848932f},
      {0.025118863f, 0.17782794f, 0.050118722f, 0.07943282f, 0.017782792f},
      {0.099999994f, 0.0099999988f, 0.050118722f, 0.07943282f, 0.0099999988f},
      {0.0031622774f, 0.001584893f, 0.006309573f, 0.0031622774f, 0.00099999993f}}},
    {{{0.4466836f, 0.3548134f, 0.31622776f, 0.4466836f, 0.31622776f},
      {0.3548134f, 0.31622776f, 0.3548134f, 0.25118864f, 0.25118864f},
      {0.3548134f, 0.25118864f, 0.25118864f, 0.31622776f, 0.17782794f},
      {0.099999994f, 0.12589253f, 0.17782794f, 0.099999994f, 0.12589253f}}},
    {{{0.4466836f, 0.3548134f, 0.4466836f, 0.31622776f, 0.31622776f},
      {0.3548134f, 0.25118864f, 0.17782794f, 0.25118864f, 0.20118864f}}},
    {{{0.5f, 0.239526f, 0.217828f, 0.316228f, 0.21828f},
      {0.398107f, 0.17828f, 0.17828f, 0.251189f, 0.199526f}}},
    {{{0.400957f, 0.063096f, 0.1f, 0.354813f, 0.251189f},
      {0.1f, 0.031623f, 0.015849f, 0.158489f, 0.031623f}}},
}};

// The mode must be 16 to 20, because a smaller one would turn into a huge unsigned index. Modes 18
// to 20 fill formants 0 to 2 only, and their other rows are zero.
const VowelRow& ratios(int mode, int formant) noexcept
{
    return formantRatios[static_cast<size_t>(mode - 16)][static_cast<size_t>(formant)];
}

// The formant must be at least 1, as formant 0 has no row here. Modes 18 to 20 fill formants 1 and
// 2 only.
float amplitude(int mode, int formant, float g) noexcept
{
    return vowelValue(formantAmplitudes[static_cast<size_t>(mode - 16)][static_cast<size_t>(formant - 1)], g);
}

// The weights of formants 1 and 2 in the two-section vowel modes 18 to 20.
void pairedFormantWeights(int mode, float g, float& first, float& second) noexcept
{
    // The added constants keep the formants audible where the table weights are small: the results
    // never fall below 0.125 and 0.25. Mode 18 at g = 0 gives first = 0.875 * 0.4466836 + 0.125,
    // about 0.516.
    const float scale1 = mode == 20 ? 2.0f : 1.0f;
    const float scale2 = mode == 20 ? 3.0f : 1.0f;
    first = 0.875f * (scale1 * amplitude(mode, 1, g)) + 0.125f;
    second = 0.75f * (scale2 * amplitude(mode, 2, g)) + 0.25f;
}

// The lift of every formant weight toward 1 by the resonance value (mode 16).
float resonanceLift(float resonance) noexcept
{
    // Runs from 0 at a resonance of 0.707 to 0.125 at 6. At 6, a formant weight of 0.5 becomes 0.5
    // * 0.875 + 0.125 = 0.5625.
    return (resonance - 0.707f) * 0.125f / 5.293f;
}

float decibelsOf(float linear) noexcept
{
    return 20.0f * std::log10(linear);
}

// One stereo sample pair as the wiring passes it between sections.
struct Pair
{
    float l, r;
};

Pair operator+(Pair a, Pair b) noexcept
{
    return {a.l + b.l, a.r + b.r};
}

Pair operator*(Pair a, float w) noexcept
{
    return {a.l * w, a.r * w};
}

Pair mix(const std::array<Pair, 4>& p, const Weights& w) noexcept
{
    return p[0] * w[0] + p[1] * w[1] + p[2] * w[2] + p[3] * w[3];
}

using Complex = std::complex<float>;

Complex mix(const std::array<Complex, 4>& h, const Weights& w) noexcept
{
    return h[0] * w[0] + h[1] * w[1] + h[2] * w[2] + h[3] * w[3];
}

// One channel's response of a mode from its sections' responses h.
Complex combineResponses(int mode, const std::array<Complex, 8>& h, float g, float resonance) noexcept
{
    // Sections in series multiply and parallel branches add; the weights are those that
    // processSample computes for the same g.
    switch (mode)
    {
    case 0:
        return mix({h[0], h[1], h[2], h[3]}, blendWeights(g, false));
    case 2:
        return mix({h[0], h[1], h[2], h[3]}, blendWeights(g, false)) *
               mix({h[4], h[5], h[6], h[7]}, blendWeights(g, false));
    case 4:
        return mix({h[0] * h[1], h[2] * h[3], h[4] * h[5], h[6] * h[7]}, thirdsWeights(g));
    case 6:
    {
        const Complex a = h[0] * h[1];
        return mix({a, a + h[2] * h[3], a + h[4] * h[5], h[6]}, thirdsWeights(g));
    }
    case 8:
    {
        const float w = linearWeight(2.0f * g);
        return (h[0] * h[1] * (1.0f - w) + h[2] * h[3] * h[4] * w) * h[5] * h[6];
    }
    case 10:
    {
        const Complex a = h[0] * h[1];
        return mix({a, h[2] * h[3], h[4] * h[5], a}, thirdsWeights(g));
    }
    case 12:
        return mix({h[0] * h[1], h[2] * h[3], h[4] * h[5], h[6] * h[7]}, blendWeights(g, true));
    case 14:
    case 15:
        return h[0] * h[1] + h[2] * h[3];
    case 16:
    case 17:
    {
        const float lift = mode == 16 ? resonanceLift(resonance) : 0.0f;
        // The formant weights scale each section's output here but its input in processSample. For
        // a linear section with a steady weight the two are the same.
        Complex sum = h[0];
        for (int k = 1; k < 5; ++k)
        {
            float w = amplitude(mode, k, g);
            if (mode == 16)
                w = w * (1.0f - lift) + lift;
            sum += h[static_cast<size_t>(k)] * w;
        }
        return sum;
    }
    case 18:
    case 19:
    case 20:
    {
        float w1 = 0.0f, w2 = 0.0f;
        pairedFormantWeights(mode, g, w1, w2);
        return h[0] * h[1] + h[2] * h[3] * w1 + h[4] * h[5] * w2;
    }
    case 21:
    {
        const float b = barberWeightB(g);
        return h[1] * h[3] * h[5] * h[7] * (1.0f - b) + h[0] * h[2] * h[4] * h[6] * b;
    }
    case 22:
    case 23:
    {
        const float b = mode == 22 ? barberWeightB(g) : flutterWeightB(g);
        return h[4] * h[5] * h[6] * h[7] * (1.0f - b) + h[0] * h[1] * h[2] * h[3] * b;
    }
    case 24:
    case 25:
    case 26:
        return h[0] * h[1] * h[2] * h[3] * h[4] * h[5] * h[6];
    // Modes without wiring have a response of 1, matching processSample, which hands their input
    // through.
    default:
        return {1.0f, 0.0f};
    }
}

Complex toFloat(std::complex<double> value) noexcept
{
    return {static_cast<float>(value.real()), static_cast<float>(value.imag())};
}
} // namespace

//==============================================================================
void QXVMorphFilterResponse::getComplexResponse(float frequency, std::complex<float>& left,
                                                std::complex<float>& right) const noexcept
{
    // This is also the answer for a mode outside the valid range, where processSample leaves the
    // signal alone.
    left = right = {1.0f, 0.0f};
    if (morphMode < 0 || morphMode >= noMode)
        return;
    for (size_t channel = 0; channel < 2; ++channel)
    {
        // All eight sections are evaluated for each channel, although some modes use fewer;
        // combineResponses picks the ones it needs.
        std::array<Complex, 8> h{};
        for (size_t k = 0; k < h.size(); ++k)
            h[k] = toFloat(designs[k][channel].getResponse(frequency, sampleRate));
        (channel == 0 ? left : right) = combineResponses(morphMode, h, morph, resonance);
    }
}

//==============================================================================
QXVMorphFilter::QXVMorphFilter() noexcept
{
    // design replaces entries only in the modes built from Q pairs; the other modes leave this
    // array untouched.
    sectionQs.fill(butterworthQ);
    for (size_t i = 0; i < sections.size(); ++i)
        sectionList[i] = &sections[i];
}

void QXVMorphFilter::prepare(float newSampleRate, float newBlockSize)
{
    QXVDSPBase<2>::prepare(newSampleRate, newBlockSize);
    for (auto& section : sections)
        section.prepare(newSampleRate, newBlockSize);
}

// Resets the sections alone: the mode, lastMorph and the two smoothed parameters keep their
// values.
void QXVMorphFilter::reset() noexcept
{
    for (auto& section : sections)
        section.reset();
}

void QXVMorphFilter::setParameters(int mode, float cutoff, float q, float spread, float morph,
                                   bool immediate) noexcept
{
    // A section has another job in another mode, so the state left from the old wiring must not
    // ring on into the new one. Matching activeOrder to the current design marks the cleared state
    // as belonging to it, so followOrder clears again only when a design of another order arrives.
    // This runs before design, while the old coefficients are still in force.
    if (mode != morphMode)
    {
        morphMode = mode;
        for (auto& section : sections)
            for (auto& state : section.sections)
            {
                state.activeOrder = state.coefficients->order;
                state.clear();
            }
    }
    // The design uses the morph value as given, while the weights in processSample follow the
    // smoothed one, so the two can differ during a ramp.
    design(mode, cutoff, q, spread, morph, immediate);

    // Modes 24 to 26 store the rescaled Q that design computes as qs or qr: q = 6 becomes 9 in
    // modes 24 and 25 and 3 in mode 26.
    float resonance = q;
    if (mode == 24 || mode == 25)
        resonance = (q - 0.707f) * 8.293f / 5.293f + 0.707f;
    else if (mode == 26)
        resonance = (q - 0.707f) * 2.293f / 5.293f + 0.707f;
    // The order fixes the slots: parameters[0] is the morph and parameters[1] the resonance
    // wherever they are read.
    const std::array<float, 2> targets{morph, resonance};
    for (size_t i = 0; i < targets.size(); ++i)
    {
        if (!immediate && smoothingEnabled)
            parameters[i].setTargetValue(targets[i]);
        else
            parameters[i].setValueAndTarget(targets[i]);
    }
}

void QXVMorphFilter::design(int mode, float w, float q, float spread, float v, bool immediate) noexcept
{
    // Spread and the immediate flag go to every section unchanged; types that take no gain are
    // given 0 dB.
    const auto set = [&](int k, int type, float cutoff, float sectionQ, float gainDecibels = 0.0f) {
        sections[static_cast<size_t>(k)].setParameters(type, cutoff, sectionQ, spread, gainDecibels,
                                                       immediate);
    };
    const auto setPair = [&](int k, int type, float cutoff, float qa, float qb)
    {
        set(k, type, cutoff, qa);
        set(k + 1, type, cutoff, qb);
    };

    // The scalings in this method treat 0.707 to 6 as the span of q, so u runs from 0 to 1 over
    // it.
    const float u = (q - 0.707f) / 5.293f;
    const float p2 = std::sqrt(
        std::max(0.0f, ((q - 0.707f) * 3.535641f / 5.293f + 0.707f - 0.70710677f) * 3.742641f / 3.5355341f +
                           0.49999997f));
    // Splits q over two sections in series so that qa * qb stays close to q. At q = 0.707 the pair
    // is about 0.541 and 1.306, a fourth-order Butterworth response; at q = 6 it is about 1.58 and
    // 3.81, whose product is 6. A low-pass or high-pass section has a gain of about its Q at the
    // cutoff, so the pair peaks there much as one section of Q q would. The lower limit of 0 above
    // keeps the square root real for a negative q.
    const float qa = 0.7653669f * p2;
    const float qb = 1.8477591f * p2;
    const auto storePair = [&]()
    {
        sectionQs[0] = qa;
        sectionQs[1] = qb;
    };
    // Any q up to 1 gives 0 dB and q = 6 about 15.6 dB. With 0 as the first argument, std::max
    // also returns 0 when a negative q makes the logarithm NaN.
    const float positiveGain = std::max(0.0f, decibelsOf(q));

    switch (mode)
    {
    case 0:
        // k is both the section and its response type, so the morph runs from low-pass through
        // band-pass and high-pass to notch.
        for (int k = 0; k < 4; ++k)
            set(k, k, w, q);
        break;
    case 2:
        // Two stages of the same four types: sections 0 to 3 take qa and 4 to 7 take qb, and
        // processSample feeds the blended first stage into the second.
        for (int k = 0; k < 4; ++k)
        {
            set(k, k, w, qa);
            set(k + 4, k, w, qb);
        }
        storePair();
        break;
    case 4:
        // The pairs sit at the morph positions in order: low-pass, peak, high-pass, band-pass. The
        // two peaks are in series at one cutoff, so each takes half of the decibels.
        setPair(0, QXVIIRType::lowPass, w, qa, qb);
        set(2, QXVIIRType::peak, w, qa / 0.70710677f * 0.25f, positiveGain * 0.5f);
        set(3, QXVIIRType::peak, w, qb / 0.70710677f * 0.25f, positiveGain * 0.5f);
        setPair(4, QXVIIRType::highPass, w, qa, qb);
        setPair(6, QXVIIRType::bandPass, w, qa, qb);
        storePair();
        break;
    case 6:
    {
        // The low-pass dips from w to w / 8 at the middle of the morph and returns, while its Qs
        // relax to the Butterworth pair and come back. With w = 1000, v = 0.25 gives d = 0.5 and a
        // cutoff of 562.5. Both halves meet at v = 0.5, so nothing jumps. The notch follows the
        // same cutoff and is centred on w at v = 1, where it is heard alone.
        float lowCutoff = 0.0f, lowQa = 0.0f, lowQb = 0.0f;
        if (v < 0.5f)
        {
            const float d = 2.0f * v;
            lowCutoff = w + d * (0.125f * w - w);
            lowQa = qa + d * (fourthOrderQa - qa);
            lowQb = qb + d * (fourthOrderQb - qb);
        }
        else
        {
            const float d = 2.0f * v - 1.0f;
            lowCutoff = 0.125f * w + d * (w - 0.125f * w);
            lowQa = fourthOrderQa + d * (qa - fourthOrderQa);
            lowQb = fourthOrderQb + d * (qb - fourthOrderQb);
        }
        setPair(0, QXVIIRType::lowPass, lowCutoff, lowQa, lowQb);
        setPair(2, QXVIIRType::bandPass, w, qa, qb);
        setPair(4, QXVIIRType::highPass, w, qa, qb);
        set(6, QXVIIRType::notch, lowCutoff, (q - 0.70710677f) * 5.2928934f / 35.292892f + 0.70710677f);
        storePair();
        break;
    }
    case 8:
    {
        // The final low-pass pair closes from fx to 2w as v rises: w = 1000 goes from 8000 to
        // 2000. The limit on fx bounds the starting point, so w = 4000 starts at 22000 rather than
        // 32000.
        const float fx = std::min(22000.0f, 8.0f * w);
        const float fy = fx + v * (2.0f * w - fx);
        setPair(0, QXVIIRType::lowPass, w, qa, qb);
        set(2, QXVIIRType::notch, 1.5f * w, 0.707f);
        set(3, QXVIIRType::notch, 1.5f * w, 0.707f);
        set(4, QXVIIRType::peak, w, (q - 0.70710677f) * 2.1213202f / 35.292892f + 0.70710677f,
            positiveGain * 1.25f);
        set(5, QXVIIRType::lowPass, fy, 0.875f * qa);
        set(6, QXVIIRType::lowPass, fy, 0.875f * qb);
        storePair();
        break;
    }
    case 10:
    {
        // e stays at 0 for the first half of the morph and runs from 0 to 1 over the second, which
        // holds the high-pass at w until half-way.
        const float e = std::max(0.0f, 2.0f * v - 1.0f);
        // fA jumps from near 0.625w to 0.25w at v = 0.5. With the morph settled this is not heard,
        // because thirdsWeights gives the low-pass pair no weight between 1/3 and 2/3. It serves
        // at both ends of the morph, so it must be back at w by v = 1.
        const float fA = v < 0.5f ? w + v * (0.25f * w - w) : 0.25f * w + e * (w - 0.25f * w);
        const float fN = w + v * (4.0f * w - w);
        const float fH = w + e * (0.25f * w - w);
        setPair(0, QXVIIRType::lowPass, fA, qa, qb);
        setPair(2, QXVIIRType::notch, fN, fourthOrderQa, fourthOrderQb);
        setPair(4, QXVIIRType::highPass, fH, qa, qb);
        storePair();
        break;
    }
    case 12:
    {
        // The first two pairs move over the whole morph and the last two only from half-way on.
        // With w = 1000 and v = 0.75, e is 0.5 and the cutoffs are 437.5, 3250, 562.5 and 4500.
        const float e = std::max(0.0f, 2.0f * v - 1.0f);
        setPair(0, QXVIIRType::lowPass, w + v * (0.25f * w - w), qa, qb);
        setPair(2, QXVIIRType::highPass, w + v * (4.0f * w - w), qa, qb);
        setPair(4, QXVIIRType::lowPass, w + e * (0.125f * w - w), qa, qb);
        setPair(6, QXVIIRType::highPass, w + e * (8.0f * w - w), qa, qb);
        storePair();
        break;
    }
    case 14:
    case 15:
    {
        // The cutoff's place from 0 to 1 on a 1000:1 logarithmic scale from 10 to 40000;
        // frequencyAt is the inverse. Cutoffs under 10 are held at 0, as the formula would turn
        // negative there.
        const float pos =
            w < 10.0f ? 0.0f
                      : std::log10(((std::min(w, 40000.0f) - 10.0f) / 39990.0f) * 999.0f + 1.0f) / 3.0f;
        // The pairs move apart by 0.1 to 0.3 of that scale on either side. A cutoff of about 1236
        // has pos = 0.5, so v = 0 puts them at 0.4 and 0.6, about 604 and 2496. Clamping the
        // positions keeps both cutoffs between 10 and 40000.
        const float dV = 0.2f * v + 0.1f;
        const auto frequencyAt = [](float p)
        { return (std::pow(1000.0f, p) - 1.0f) / 999.0f * 39990.0f + 10.0f; };
        const int type = mode == 14 ? QXVIIRType::lowPass : QXVIIRType::bandPass;
        setPair(0, type, frequencyAt(clamp01(pos - dV)), qa, qb);
        setPair(2, mode == 14 ? QXVIIRType::highPass : QXVIIRType::bandPass, frequencyAt(clamp01(pos + dV)),
                qa, qb);
        storePair();
        break;
    }
    case 16:
    case 17:
        // One section per formant, its cutoff a multiple of w that glides between vowels. In mode
        // 16, formant 1 at v = 0.125 lies half-way between 5.714 and 2.286, which gives 4w.
        for (int k = 0; k < 5; ++k)
        {
            const auto kk = static_cast<size_t>(k);
            const int type = (mode == 17 && k == 0) ? QXVIIRType::lowPass : QXVIIRType::bandPass;
            set(k, type, w * vowelValue(ratios(mode, k), v),
                formantQLow[kk] * (1.0f - u) + formantQHigh[kk] * u);
        }
        break;
    case 18:
    case 19:
    case 20:
        for (int k = 0; k < 3; ++k)
        {
            const auto kk = static_cast<size_t>(k);
            // The formant's Q is split over its two sections as q is above: the two Qs multiply to
            // about qf.
            const float qf = formantQLow[kk] * (1.0f - u) + formantQHigh[kk] * u;
            const float pk = std::sqrt(
                std::max(0.0f, ((qf - 0.70710677f) * 3.5355341f / 5.2928934f + 0.70710677f - 0.70710677f) *
                                       3.742641f / 3.5355341f +
                                   0.49999997f));
            int type = QXVIIRType::bandPass;
            if (k == 0 && mode != 19)
                type = QXVIIRType::lowPass;
            else if (k == 2 && mode == 20)
                type = QXVIIRType::highPass;
            setPair(2 * k, type, w * vowelValue(ratios(mode, k), v), 0.7653669f * pk, 1.8477591f * pk);
            // Here each formant has its own pair, so six entries are stored, in section order.
            sectionQs[2 * kk] = 0.7653669f * pk;
            sectionQs[2 * kk + 1] = 1.8477591f * pk;
        }
        break;
    case 21:
    case 22:
    {
        // The same wrap as in barberWeightB, so the cutoffs and the crossfade stay in step.
        float p = 2.0f * v;
        for (int i = 0; i < 2 && p > 1.0f; ++i)
            p -= 1.0f;
        // Over one cycle a climbs from 0.25 to 4, while b runs half a cycle ahead and drops from 4
        // back to 0.25 at p = 0.5. Sections tuned by a form chain B and those tuned by b form
        // chain A. Each chain restarts where its weight is 0, b at p = 0.5 and a at the wrap, so
        // the rise seems endless. Changing these ranges without barberWeightB would make the
        // restart audible.
        float a = 0.0f, b = 0.0f;
        if (p < 0.5f)
            a = 1.5f * p + 0.25f, b = 6.0f * p + 1.0f;
        else
            a = 6.0f * (p - 0.5f) + 1.0f, b = 1.5f * (p - 0.5f) + 0.25f;
        if (mode == 21)
        {
            // The notches widen as q rises, with qn falling from 0.707 to about 0.354, while the
            // peak gain gb grows from 2.5 to 32 dB.
            const float qn = (q - 0.707f) * -0.3535f / 5.293f + 0.707f;
            const float gb = 29.5f * (q - 0.707f) / 5.293f + 2.5f;
            set(0, QXVIIRType::notch, 0.5f * a * w, qn);
            set(1, QXVIIRType::notch, 0.5f * b * w, qn);
            set(2, QXVIIRType::notch, 2.0f * a * w, qn);
            set(3, QXVIIRType::notch, 2.0f * b * w, qn);
            set(4, QXVIIRType::peak, a * w, 0.5f * q, gb);
            set(5, QXVIIRType::peak, b * w, 0.5f * q, gb);
            set(6, QXVIIRType::peak, 0.25f * a * w, 0.5f * q, gb);
            set(7, QXVIIRType::peak, 0.25f * b * w, 0.5f * q, gb);
        }
        else
        {
            // Falls from 1.414 at q = 0.707 to about 0.354 at q = 6, so the notch pairs widen as
            // the low-passes sharpen.
            const float qm = (q - 0.707f) * -1.0605f / 5.293f + 1.414f;
            setPair(0, QXVIIRType::notch, 0.5f * a * w, qm, qm);
            setPair(2, QXVIIRType::lowPass, a * w, q, q);
            setPair(4, QXVIIRType::notch, 0.5f * b * w, qm, qm);
            setPair(6, QXVIIRType::lowPass, b * w, q, q);
        }
        break;
    }
    case 23:
    {
        // The same two climbs as in modes 21 and 22, but only once over the morph. b restarts at v
        // = 0.5, where flutterWeightB leaves chain A silent.
        float a = 0.0f, b = 0.0f;
        if (v < 0.5f)
            a = 1.5f * v + 0.25f, b = 6.0f * v + 1.0f;
        else
            a = 6.0f * (v - 0.5f) + 1.0f, b = 1.5f * (v - 0.5f) + 0.25f;
        // The sine makes two full turns over the morph, so the peaks are flat at v = 0, 0.25, 0.5,
        // 0.75 and 1 and swing between boost and cut in between. The two chains get opposite
        // signs.
        const float gf = (12.5f * (q - 0.707f) / 5.293f + 2.5f) * std::sin(6.2831855f * 2.0f * v);
        // The low-pass Q goes from q / 2 at both ends of the morph to 0.707 in the middle: q = 6
        // gives 3 at v = 0, 1.8535 at v = 0.25 and 0.707 at v = 0.5.
        float lowQ = 0.5f * q;
        if (v < 0.5f)
        {
            const float o = 2.0f * v;
            if (o >= 1.0f)
                lowQ = 0.707f;
            else if (o > 0.0f)
                lowQ = lowQ * (1.0f - o) + 0.707f * o;
        }
        else
        {
            const float o = 2.0f * v - 1.0f;
            if (o <= 0.0f)
                lowQ = 0.707f;
            else if (o < 1.0f)
                lowQ = lowQ * o + 0.707f * (1.0f - o);
        }
        set(0, QXVIIRType::peak, 0.25f * a * w, 0.125f * q, gf);
        set(1, QXVIIRType::peak, 0.25f * a * w, 0.125f * q, gf);
        setPair(2, QXVIIRType::lowPass, 0.5f * a * w, lowQ, lowQ);
        set(4, QXVIIRType::peak, 0.25f * b * w, 0.125f * q, -gf);
        set(5, QXVIIRType::peak, 0.25f * b * w, 0.125f * q, -gf);
        setPair(6, QXVIIRType::lowPass, b * w, lowQ, lowQ);
        break;
    }
    case 24:
    case 25:
    {
        const float qs = (q - 0.707f) * 8.293f / 5.293f + 0.707f;
        // The gain is proportional to v, so at v = 0 the peaks are flat and only the two
        // low-passes shape the sound. At v = 1 and q = 6, g is 16 dB and the strongest peak gets
        // 2g = 32 dB.
        const float g = (13.5f * (q - 0.707f) / 5.293f + 2.5f) * v;
        const auto glide = [&](float from, float to) { return from + v * (to - from); };
        if (mode == 24)
        {
            set(0, QXVIIRType::peak, glide(w / 5.0f, w), 0.25f * qs, 2.0f * g);
            set(1, QXVIIRType::peak, glide(0.25f * w, 2.0f * w), qs / 3.0f, -1.5f * g);
            set(2, QXVIIRType::peak, glide(w / 3.0f, 3.0f * w), 0.5f * qs, 1.5f * g);
            set(3, QXVIIRType::peak, glide(0.5f * w, 4.0f * w), qs, -1.125f * g);
            set(4, QXVIIRType::lowPass, glide(w, 5.0f * w), qs);
            set(5, QXVIIRType::peak, glide(2.0f * w, 6.0f * w), qs, -g);
            set(6, QXVIIRType::lowPass, glide(3.0f * w, 7.0f * w), qs);
        }
        else
        {
            set(0, QXVIIRType::peak, glide(0.25f * w, w), 0.5f * qs, -2.0f * g);
            set(1, QXVIIRType::peak, glide(w / 3.0f, 2.0f * w), qs / 3.0f, 2.0f * g);
            set(2, QXVIIRType::peak, glide(0.5f * w, 3.0f * w), 0.5f * qs, -2.0f * g);
            set(3, QXVIIRType::lowPass, glide(w, 4.0f * w), qs);
            set(4, QXVIIRType::peak, glide(2.0f * w, 5.0f * w), qs, -g);
            set(5, QXVIIRType::lowPass, glide(3.0f * w, 6.0f * w), qs);
            set(6, QXVIIRType::peak, glide(4.0f * w, 7.0f * w), qs, -g);
        }
        break;
    }
    case 26:
    {
        const float qr = (q - 0.707f) * 2.293f / 5.293f + 0.707f;
        const float h = 30.5f * (q - 0.707f) / 5.293f + 2.5f;
        // Changes sign at v = 0.5, where all seven gains are 0 and the chain is flat; past it,
        // boosts turn into cuts and cuts into boosts.
        const float b = (1.0f - 2.0f * v) * h;
        // Both factors grow from 1 to 2 towards the middle, then fe falls back to 1 and fo only to
        // 1.225. They are continuous at v = 0.5.
        float fe = 2.0f * v + 1.0f, fo = fe;
        if (v >= 0.5f)
        {
            fe = 2.0f - 2.0f * (v - 0.5f);
            fo = 2.0f - 1.55f * (v - 0.5f);
        }
        // Peaks at 1 to 7 times w with alternating signs. With q = 6 and v = 0, b is 33 dB and the
        // gains begin 33, -33, 37.125.
        const std::array<float, 7> gains{b * fe,         -b * fo, 1.125f * b * fe, -b * fo,
                                         1.25f * b * fe, -b * fo, 0.5f * b * fe};
        for (int k = 0; k < 7; ++k)
            set(k, QXVIIRType::peak, static_cast<float>(k + 1) * w, qr, gains[static_cast<size_t>(k)]);
        break;
    }
    // Other modes leave the sections with their last settings; processSample does not run them.
    default:
        break;
    }
}

void QXVMorphFilter::processSample(float& left, float& right) noexcept
{
    // Taken before the mode test, so the morph ramp goes on even when the filter is passed over.
    const float g = parameters[0].getNextValue();
    // The weights depend on the morph, so a new value changes the response even if no section was
    // redesigned. lastMorph is also the value that makeResponse reports.
    if (!(g == lastMorph))
    {
        lastMorph = g;
        responseChanged = true;
    }
    if (morphMode < 0 || morphMode >= noMode)
        return;

    // Each call advances the section's state by one sample, so a section may run only once per
    // sample. A result needed twice must be kept, like a in modes 6 and 10.
    const auto run = [this](int k, Pair x) noexcept
    {
        sections[static_cast<size_t>(k)].processSample(x.l, x.r);
        return x;
    };
    const auto chain = [&](std::initializer_list<int> order, Pair x) noexcept
    {
        for (const int k : order)
            x = run(k, x);
        return x;
    };
    const Pair in{left, right};
    Pair y = in;

    switch (morphMode)
    {
    case 0:
        // All sections of a mode run even at weight 0, which keeps their states current for the
        // moment they fade in.
        y = mix({run(0, in), run(1, in), run(2, in), run(3, in)}, blendWeights(g, false));
        break;
    case 2:
    {
        const Pair y1 = mix({run(0, in), run(1, in), run(2, in), run(3, in)}, blendWeights(g, false));
        y = mix({run(4, y1), run(5, y1), run(6, y1), run(7, y1)}, blendWeights(g, false));
        break;
    }
    case 4:
        y = mix({chain({0, 1}, in), chain({2, 3}, in), chain({4, 5}, in), chain({6, 7}, in)},
                thirdsWeights(g));
        break;
    case 6:
    {
        const Pair a = chain({0, 1}, in);
        const Pair b = chain({2, 3}, in);
        const Pair c = chain({4, 5}, in);
        y = mix({a, a + b, a + c, run(6, in)}, thirdsWeights(g));
        break;
    }
    case 8:
    {
        const float w = linearWeight(2.0f * g);
        // Both branches take the dry input; only their blend passes through the closing low-pass
        // pair.
        const Pair a = chain({0, 1}, in);
        const Pair b = chain({2, 3, 4}, in);
        y = chain({5, 6}, a * (1.0f - w) + b * w);
        break;
    }
    case 10:
    {
        const Pair a = chain({0, 1}, in);
        y = mix({a, chain({2, 3}, in), chain({4, 5}, in), a}, thirdsWeights(g));
        break;
    }
    case 12:
        y = mix({chain({0, 1}, in), chain({2, 3}, in), chain({4, 5}, in), chain({6, 7}, in)},
                blendWeights(g, true));
        break;
    case 14:
    case 15:
        y = chain({0, 1}, in) + chain({2, 3}, in);
        break;
    case 16:
    case 17:
    {
        float lift = 0.0f;
        // This is the only place where the resonance ramp advances, and mode 16 is also the only
        // one whose response reads the value.
        if (morphMode == 16)
            lift = resonanceLift(parameters[1].getNextValue());
        y = run(0, in);
        for (int k = 1; k < 5; ++k)
        {
            float w = amplitude(morphMode, k, g);
            if (morphMode == 16)
                w = w * (1.0f - lift) + lift;
            y = y + run(k, in * w);
        }
        break;
    }
    case 18:
    case 19:
    case 20:
    {
        float w1 = 0.0f, w2 = 0.0f;
        pairedFormantWeights(morphMode, g, w1, w2);
        y = chain({0, 1}, in) + chain({2, 3}, in * w1) + chain({4, 5}, in * w2);
        break;
    }
    case 21:
    {
        const float b = barberWeightB(g);
        // The odd sections make up chain A and the even ones chain B here, whereas modes 22 and 23
        // use 4 to 7 and 0 to 3. design tunes them to match.
        y = chain({1, 3, 5, 7}, in) * (1.0f - b) + chain({0, 2, 4, 6}, in) * b;
        break;
    }
    case 22:
    case 23:
    {
        const float b = morphMode == 22 ? barberWeightB(g) : flutterWeightB(g);
        y = chain({4, 5, 6, 7}, in) * (1.0f - b) + chain({0, 1, 2, 3}, in) * b;
        break;
    }
    case 24:
    case 25:
    case 26:
        y = chain({0, 1, 2, 3, 4, 5, 6}, in);
        break;
    default:
        break;
    }
    left = y.l;
    right = y.r;
}

// Gathers what the response needs into one object, which can then be queried without the filter.
// It takes the morph last used in processSample, not the target, so it shows the blend being
// heard.
QXVMorphFilterResponse QXVMorphFilter::makeResponse() const noexcept
{
    QXVMorphFilterResponse response;
    for (size_t k = 0; k < sections.size(); ++k)
        response.designs[k] = sections[k].designs;
    response.sampleRate = sampleRate;
    response.morphMode = morphMode;
    response.morph = lastMorph;
    response.resonance = parameters[1].getCurrentValue();
    return response;
}

void QXVMorphFilter::getComplexResponse(float frequency, std::complex<float>& left,
                                        std::complex<float>& right) const noexcept
{
    // Builds a new snapshot on every call; for many frequencies it is cheaper to call makeResponse
    // once and query the result.
    makeResponse().getComplexResponse(frequency, left, right);
}

void QXVMorphFilter::copyStateFrom(const QXVMorphFilter& other) noexcept
{
    copyBlockState(*this, other);
    morphMode = other.morphMode;
    lastMorph = other.lastMorph;
    for (size_t k = 0; k < sections.size(); ++k)
        sections[k].copyStateFrom(other.sections[k]);
    // Set whatever the other filter's flag says, since the response of this one may now differ
    // from what was last read.
    responseChanged = true;
}

bool QXVMorphFilter::hasResponseChanged() const noexcept
{
    if (responseChanged)
        return true;
    // A section can be redesigned while the morph stands still, so its own flag has to be checked
    // too.
    for (const auto& section : sections)
        if (section.responseChanged)
            return true;
    return false;
}

void QXVMorphFilter::clearResponseChanged() noexcept
{
    responseChanged = false;
    // The sections' flags must go as well, or hasResponseChanged would keep returning true.
    for (auto& section : sections)
        section.responseChanged = false;
}
