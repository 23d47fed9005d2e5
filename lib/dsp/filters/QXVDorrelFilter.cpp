/*
 * Runs one stereo filter out of four families, picked by a mode number, and reports its magnitude
 * response. updateSettings checks and clamps the values, resets on a mode change, then calls the
 * configure method of the active family, which sets up the biquad sections, morph filter, comb
 * bank or phaser. processSample and processBlock run that family in place and gather signs of
 * non-finite output in outputProbe, which resetIfOutputNotFinite checks and clears. Change flags
 * decide whether publishResponse puts a new response record into the snapshot. prepare comes
 * first, and the settings are set again after it.
 */
#include "QXVDorrelFilter.h"

#include "dsp/base/QXVBlockStateCopy.h"

#include <cmath>

namespace
{
constexpr float butterworthQ = 0.70710677f;
constexpr float largestQ = 36.0f;
// The span of resonanceToQ: 36 - 0.70710677.
constexpr float qSpan = 35.292892f;

// Left and right cutoff of a cutoff c spread by s: s > 0 lowers the left by
// s/2 and raises the right by 2s; s < 0 mirrors that.
void spreadCutoff(float c, float s, float& left, float& right) noexcept
{
    // Covers s = 0 and a NaN s, which fail both tests below. With c = 1000, s = 0.2 gives 900 and
    // 1400, and s = -0.2 gives 1400 and 900.
    left = right = c;
    if (s > 0.0f)
    {
        left = c - 0.5f * c * s;
        right = c + 2.0f * c * s;
    }
    else if (s < 0.0f)
    {
        left = c - 2.0f * c * s;
        right = c + 0.5f * c * s;
    }
}

// The Q of the bells in Notch 1, Notch 2 and Peak.
float bellQ(float x) noexcept
{
    // Grows faster than linearly, because x also scales its own factor: x = 0.70710677 gives about
    // 0.88 and x = 36 gives about 16.8.
    return (((x / butterworthQ - 1.0f) * 0.5f / 63.0f + 0.5f) * x + 1.414f) * 0.5f;
}

// Gain of the bell that lifts a one-pole or notch design by its resonance: 0 dB at Q 0.70710677.
float resonanceBellGain(float q) noexcept
{
    // Q 36 gives about 34.1 dB. The floor at 0 keeps the bell from cutting when q is at or just
    // under the Butterworth value.
    return std::max(0.0f, 20.0f * std::log10(q) + 3.0103002f);
}

// Feedback of the comb and phaser modes: sign(r) min(0.99999, 0.99999 sqrt|r|).
float feedbackOf(float resonance) noexcept
{
    // The size stays below 1, so a loop using it as its gain decays. The square root makes small
    // resonances act sooner: 0.25 gives about 0.5, and -0.25 about -0.5.
    const float size = std::min(0.99999f, 0.99999f * std::sqrt(std::abs(resonance)));
    return resonance < 0.0f ? -size : size;
}

float keepFinite(float value, float previous) noexcept
{
    // Works per value, so one bad input does not discard the good ones beside it.
    return std::isfinite(value) ? value : previous;
}

// Constants that turn one resonance Q into the Qs of an N-section cascade. The exponent is 1/N, so
// base^exponent is about 0.7071 in the three shapes, and the weights then give the Butterworth Qs,
// such as 0.5412 and 1.3066 for two sections.
struct CascadeShape
{
    float base;     // the product of the section Qs at resonance 0
    float range;    // how far it rises at resonance 1
    float midScale; // the intermediate scale of the two-stage evaluation
    float exponent;
    std::array<float, 4> weights; // Butterworth section Qs over base^exponent
};

// Cascades of 2, 3 and 4 sections (index N - 2).
constexpr std::array<CascadeShape, 3> cascadeShapes{{
    {0.49999997f, 24.955845f, 24.748737f, 0.5f, {0.7653669f, 1.8477591f, 0.0f, 0.0f}},
    {0.35355338f, 16.61701f, 16.263456f, 0.33333334f, {0.73205084f, 1.0f, 2.7320518f, 0.0f}},
    {0.24999999f, 12.477922f, 12.020816f, 0.25f, {0.7209599f, 0.85043013f, 1.2727587f, 3.6245112f}},
}};

// The product QN of an N-section cascade's Qs: a straight line from Q
// 0.70710677..36 onto base..base + range, evaluated in two stages.
float cascadeProduct(const CascadeShape& shape, float q) noexcept
{
    // The scale cancels out algebraically and affects just the float rounding. For two sections, q
    // = 0.70710677 gives 0.5 and q = 36 gives m = 25.456 and a result of about 25.456.
    const float m = (q - butterworthQ) * shape.midScale / qSpan + butterworthQ;
    return (m - butterworthQ) * shape.range / shape.midScale + shape.base;
}

// One row per filter mode, found by mode - 17, so the row order is part of the mode numbering.
// Mode 29 is row 12 and mode 30 is row 13: both use morph mode 26, at opposite ends of the morph.
struct MorphModeEntry
{
    int morphMode;
    char transform; // 'Q' none, 'B', 'F', 'O', 'E', 'V'
};

// Filter modes 17..37.
constexpr std::array<MorphModeEntry, 21> morphModes{
    {{0, 'Q'},  {2, 'Q'},  {4, 'Q'},  {6, 'Q'},  {8, 'Q'},  {10, 'Q'}, {12, 'Q'},
     {21, 'B'}, {22, 'B'}, {23, 'F'}, {24, 'F'}, {25, 'F'}, {26, 'O'}, {26, 'E'},
     {16, 'V'}, {17, 'V'}, {19, 'V'}, {18, 'V'}, {20, 'V'}, {14, 'Q'}, {15, 'Q'}}};

// B, F, O and E start at about 0.7071 for the lowest q and reach about 6 at q = 36. V runs from
// about 0.89 to about 10.4. The floors at 0 keep the square root from returning NaN for a q far
// below the Butterworth value.
float transformedQ(char transform, float q) noexcept
{
    const float excess = q - butterworthQ;
    switch (transform)
    {
    case 'B':
        return std::sqrt(std::max(0.0f, excess * 53.5f / 53.292892f + 0.49999997f));
    case 'F':
        return std::sqrt(std::max(0.0f, excess * 35.5f / 35.292892f + 0.49999997f));
    case 'O':
        return std::sqrt(std::max(0.0f, excess * 31.899998f / 31.69289f + 0.49999997f));
    case 'E':
        return std::sqrt(std::max(0.0f, excess * 33.7f / 33.492893f + 0.49999997f));
    case 'V':
        return std::sqrt(
            std::max(0.0f, (excess * 107.0f / qSpan + 1.0f - butterworthQ) * 35.5f / qSpan + 0.49999997f));
    default:
        return q;
    }
}

QXVIIRResponse responseOf(const QXVMultiFilter<0, QXVIIRFilter>& section) noexcept
{
    return section.makeResponse();
}
} // namespace

//==============================================================================
void QXVDorrelFilterResponse::getMagnitude(float frequency, float& left, float& right) const noexcept
{
    // Unity is the answer for a cascade without active sections, which passes the signal through,
    // and for an unknown family.
    left = right = 1.0f;
    std::complex<float> l{1.0f, 0.0f}, r{1.0f, 0.0f};
    switch (modelFamily)
    {
    case 0:
        // The count is capped at the array size because the record is plain data that others can
        // fill.
        for (size_t k = 0; k < std::min<std::uint64_t>(numActiveSections, sections.size()); ++k)
        {
            // The sections run in series, so their magnitudes multiply: 0.5 and 2 give 1.
            sections[k].getComplexResponse(frequency, l, r);
            left *= std::abs(l);
            right *= std::abs(r);
        }
        return;
    case 1:
        morphFilter.getComplexResponse(frequency, l, r);
        break;
    case 2:
        combBank.getComplexResponse(frequency, l, r);
        break;
    case 3:
    {
        // The output filter follows the phaser in series, so the two responses are multiplied
        // before the magnitude is taken.
        phaser.getMagnitudeResponse(frequency, l, r);
        std::complex<float> outLeft, outRight;
        phaserOutput.getComplexResponse(frequency, outLeft, outRight);
        l *= outLeft;
        r *= outRight;
        break;
    }
    default:
        return;
    }
    left = std::abs(l);
    right = std::abs(r);
}

//==============================================================================
QXVDorrelFilter::QXVDorrelFilter() noexcept : stageQRange(0.07071068f, 1.767767f)
{
    // Gives sectionQ a usable value before a cascade mode writes it; single-section modes do not
    // write it at all.
    sectionQ.fill(butterworthQ);
    // The proportion 0.5 maps to 0.35355338.
    stageQRange.skew = std::log(0.5f) / std::log((0.35355338f - 0.07071068f) / (1.767767f - 0.07071068f));
    // The skew then bends the whole range from its start, instead of mirroring around the middle.
    // Proportions 0, 0.5 and 1 give about 0.0707, 0.3536 and 1.7678.
    stageQRange.symmetricSkew = false;
}

// An exponential curve over the size of the resonance, so the sign is dropped and fine control
// sits at the low end: 0.25 gives about 1.48 and 0.5 or -0.5 about 3.92. NaN falls back to the
// lowest Q.
float QXVDorrelFilter::resonanceToQ(float resonance) noexcept
{
    if (std::isnan(resonance) || resonance == 0.0f)
        return butterworthQ;
    const float size = std::abs(resonance);
    if (size >= 1.0f)
        return largestQ;
    return (std::pow(100.0f, size) - 1.0f) / 99.0f * qSpan + butterworthQ;
}

int QXVDorrelFilter::familyOf(int mode) noexcept
{
    // Family 0 serves as the neutral case: with numActiveSections at 0, its loops do nothing and
    // the signal passes unchanged.
    if (mode < 0 || mode >= numModes)
        return 0;
    if (mode < 17)
        return 0;
    if (mode < 38)
        return 1;
    return mode < 51 ? 2 : 3;
}

void QXVDorrelFilter::prepare(float newSampleRate, float newBlockSize)
{
    QXVDSPBase<4>::prepare(newSampleRate, newBlockSize);
    for (auto& section : sections)
        section.prepare(newSampleRate, newBlockSize);
    morphFilter.prepare(newSampleRate, newBlockSize);
    combBank.prepare(newSampleRate, newBlockSize);
    phaser.prepare(newSampleRate, newBlockSize);
    // Drops evidence from before the prepare, so the next check judges new output.
    outputProbe = 0.0f;
    // Forces the next publishResponse to publish, even if no change flag is set.
    responsePublished = false;
}

void QXVDorrelFilter::reset() noexcept
{
    for (auto& section : sections)
        section.reset();
    morphFilter.reset();
    combBank.reset();
    // The phaser's stages are reset one by one here and marked dirty, so that their coefficients
    // are worked out again before use.
    for (auto* stages : {&phaser.leftStages, &phaser.rightStages})
        for (auto& stage : *stages)
        {
            stage.reset();
            stage.coefficientsDirty = true;
        }
    phaser.outputFilter.reset();
}

void QXVDorrelFilter::updateSettings(const QXVDorrelFilterSettings& newSettings, bool immediate) noexcept
{
    // Folds invalid numbers into noMode, so going from -7 to 59 does not count as a mode change
    // and causes no reset.
    const int mode =
        newSettings.filterMode >= 0 && newSettings.filterMode < numModes ? newSettings.filterMode : noMode;
    if (mode != settings.filterMode)
    {
        // The mode is stored before the family is worked out, and the reset runs before the new
        // family is configured, so old signal state does not sound through the new design.
        settings.filterMode = mode;
        reset();
        modelFamily = familyOf(mode);
        modelChanged = true;
        // Without this the section count of the previous cascade would stay, and family 0 would go
        // on filtering.
        if (mode == noMode)
            numActiveSections = 0;
    }

    settings.dryWet = keepFinite(newSettings.dryWet, settings.dryWet);
    settings.cutoff = keepFinite(newSettings.cutoff, settings.cutoff);
    settings.resonance = keepFinite(newSettings.resonance, settings.resonance);
    settings.spread = keepFinite(newSettings.spread, settings.spread);
    settings.morph = keepFinite(newSettings.morph, settings.morph);
    settings.keyTrack = newSettings.keyTrack;
    settings.note = keepFinite(newSettings.note, settings.note);
    // Negative resonance, meaning inverted feedback, is kept for the comb and phaser modes (38 and
    // up), and negative morph for the phaser (51 and up). A resonance of -0.5 becomes 0 in mode 10
    // but stays in mode 40.
    settings.resonance = juce::jlimit(mode >= 38 ? -1.0f : 0.0f, 1.0f, settings.resonance);
    settings.morph = juce::jlimit(mode >= 51 ? -1.0f : 0.0f, 1.0f, settings.morph);

    // Used by the cascade and morph families; the comb bank and phaser derive their feedback from
    // settings.resonance instead.
    const float q = resonanceToQ(settings.resonance);
    if (mode != noMode)
    {
        switch (modelFamily)
        {
        case 0:
            configureCascades(mode, q, immediate);
            break;
        case 1:
            configureMorphFilter(mode, q, immediate);
            break;
        case 2:
            configureCombBank(mode, immediate);
            break;
        default:
            configurePhaser(mode, immediate);
            break;
        }
    }

    // These four smoothers run beside the filter: the configure methods above read settings
    // directly, not the smoothed values. The order here fixes which index holds which value.
    const std::array<float, 4> targets{settings.cutoff, settings.resonance, settings.spread, settings.morph};
    for (size_t i = 0; i < targets.size(); ++i)
    {
        if (immediate || !smoothingEnabled)
            parameters[i].setValueAndTarget(targets[i]);
        else
            parameters[i].setTargetValue(targets[i]);
    }
}

// Maps modes 0..16 to sections. The order of the tests matters: modes 0 and 5 are taken first, so
// mode and mode - 5 below give counts of 1 to 4. Mode 2 is two low-pass sections, mode 8 three
// high-pass, mode 13 four band-pass.
void QXVDorrelFilter::configureCascades(int mode, float q, bool immediate) noexcept
{
    const float cutoff = settings.cutoff;
    const auto set = [&](size_t k, int type, float sectionCutoff, float sectionQuality,
                         float gainDecibels = 0.0f) {
        sections[k].setParameters(type, sectionCutoff, sectionQuality, settings.spread, gainDecibels,
                                  immediate);
    };
    const auto cascade = [&](int type, int count)
    {
        numActiveSections = static_cast<std::uint64_t>(count);
        // The shape table starts at two sections, so a single one takes q as it is; count - 2
        // would be a negative index here.
        if (count == 1)
        {
            set(0, type, cutoff, q);
            return;
        }
        const auto& shape = cascadeShapes[static_cast<size_t>(count - 2)];
        // For two sections the root goes from about 0.707 to 5.045, so the section Qs go from
        // 0.541 and 1.307 to about 3.86 and 9.32.
        const float root = std::pow(cascadeProduct(shape, q), shape.exponent);
        for (size_t k = 0; k < static_cast<size_t>(count); ++k)
        {
            sectionQ[k] = root * shape.weights[k];
            set(k, type, cutoff, sectionQ[k]);
        }
    };

    if (mode == 0 || mode == 5)
    {
        // A first-order filter has no resonance of its own, so a bell at the cutoff supplies it.
        // At resonance 0 the bell has 0 dB and is flat; at 1 it has a Q of about 2.56 and 34.1 dB.
        numActiveSections = 2;
        set(0, mode == 0 ? QXVIIRType::firstOrderLowPass : QXVIIRType::firstOrderHighPass, cutoff,
            butterworthQ);
        set(1, QXVIIRType::peak, cutoff, butterworthQ + (q - butterworthQ) * butterworthQ / 13.435029f,
            resonanceBellGain(q));
    }
    else if (mode <= 4)
        cascade(QXVIIRType::lowPass, mode);
    else if (mode <= 9)
        cascade(QXVIIRType::highPass, mode - 5);
    else if (mode <= 13)
        cascade(QXVIIRType::bandPass, mode - 9);
    else if (mode == 14)
    {
        // Two notches share the cutoff, and their Qs double over the resonance range: 0.541 to
        // 1.082 and 1.307 to 2.613. The bells sit an octave above and below, so resonance lifts
        // the sides of the notch.
        numActiveSections = 4;
        set(0, QXVIIRType::notch, cutoff, 0.5411961f + (q - butterworthQ) * 0.5411961f / qSpan);
        set(1, QXVIIRType::notch, cutoff, 1.306563f + (q - butterworthQ) * 1.306563f / qSpan);
        const float gain = resonanceBellGain(q);
        set(2, QXVIIRType::peak, 2.0f * cutoff, bellQ(0.5f * q), gain);
        set(3, QXVIIRType::peak, 0.5f * cutoff, bellQ(0.5f * q), gain);
    }
    else if (mode == 15)
    {
        // The reverse layout of mode 14: fixed-Q notches an octave either side and one bell at the
        // cutoff. The extra 3 dB keeps the bell raised even at resonance 0.
        numActiveSections = 3;
        set(0, QXVIIRType::notch, 2.0f * cutoff, butterworthQ);
        set(1, QXVIIRType::notch, 0.5f * cutoff, butterworthQ);
        set(2, QXVIIRType::peak, cutoff, bellQ(0.25f * q), resonanceBellGain(q) + 3.0f);
    }
    else if (mode == 16)
    {
        numActiveSections = 2;
        // Has no 3 dB offset, so the bells stay flat until q passes 1, at a resonance of about
        // 0.13. The total is split evenly: q = 36 gives 31.1 dB, or about 15.6 dB per section.
        const float gain = std::max(0.0f, 20.0f * std::log10(q));
        const auto& shape = cascadeShapes[0];
        const float root = std::pow(cascadeProduct(shape, q), shape.exponent);
        for (size_t k = 0; k < 2; ++k)
        {
            sectionQ[k] = root * shape.weights[k];
            set(k, QXVIIRType::peak, cutoff, bellQ(1.5f * sectionQ[k]), gain * 0.5f);
        }
    }
}

void QXVDorrelFilter::configureMorphFilter(int mode, float q, bool immediate) noexcept
{
    // Needs a mode in 17..37, which familyOf ensures. O and E pin the morph to 0 and 1, so the
    // morph setting has no effect in modes 29 and 30.
    const auto& entry = morphModes[static_cast<size_t>(mode - 17)];
    float morph = settings.morph;
    if (entry.transform == 'O')
        morph = 0.0f;
    else if (entry.transform == 'E')
        morph = 1.0f;
    morphFilter.setParameters(entry.morphMode, settings.cutoff, transformedQ(entry.transform, q),
                              settings.spread, morph, immediate);
}

void QXVDorrelFilter::configureCombBank(int mode, bool immediate) noexcept
{
    auto& bank = combBank;
    const int combMode = mode - 38;
    // The bank remembers its own mode, so it starts from a cleared state whenever that differs
    // from the one asked for.
    if (bank.combMode != combMode)
    {
        bank.combMode = combMode;
        bank.reset();
    }
    // Defaults come before the switch, so a case that does not touch them cannot inherit the bank
    // mode or DC blocker of the mode used before.
    bank.bankMode = 0;
    spreadCutoff(settings.cutoff, settings.spread, bank.cutoffLeft, bank.cutoffRight);
    bank.dcBlockerOn = false;
    const float fb = feedbackOf(settings.resonance);
    const float cutoff = settings.cutoff;
    const float morph = settings.morph;
    const float spread = settings.spread;
    // The level takes the opposite sign of the feedback: -6 for zero or positive feedback, 6 for
    // negative.
    const float flangeLevel = fb < 0.0f ? 6.0f : -6.0f;

    switch (combMode)
    {
    case 0:
        bank.dcBlockerOn = true;
        bank.outputGain = 1.0f;
        bank.setCombPair(0.98f * fb, -15.0f, false, 1.0f, immediate);
        break;
    case 1:
        bank.dcBlockerOn = true;
        bank.outputGain = 1.0f;
        // Doubling after the spread keeps the ratio of the sides: 900 and 1400 become 1800 and
        // 2800. This case also inverts the feedback sign of case 0.
        bank.cutoffLeft *= 2.0f;
        bank.cutoffRight *= 2.0f;
        bank.setCombPair(-0.98f * fb, -15.0f, false, 1.0f, immediate);
        break;
    case 2:
        bank.dcBlockerOn = true;
        bank.outputGain = 0.5f;
        bank.setCombPair(fb, flangeLevel, true, 1.0f, immediate);
        break;
    case 3:
        bank.outputGain = 0.5f;
        bank.cutoffLeft *= 2.0f;
        bank.cutoffRight *= 2.0f;
        bank.setCombPair(-fb, flangeLevel, true, -1.0f, immediate);
        break;
    case 4:
    case 5:
        // Modes 4 and 5 differ just in the flag. The call gets the plain cutoff and the spread as
        // separate values, not the spread cutoffs stored above; the low-pass, high-pass and
        // band-pass calls do the same.
        bank.setShiftCombs(cutoff, fb, morph, spread, combMode == 5, immediate);
        break;
    case 6:
    case 7:
        bank.setLowpassCombs(cutoff, fb, morph, spread, combMode == 7, immediate);
        break;
    case 8:
    {
        if (morph > 0.0f)
        {
            // 2^2.5849626 is 6, so morph lowers the comb cutoffs by a factor of up to 6: at morph
            // 1, 1200 becomes 200; at 0.5 it becomes about 490.
            const float factor = std::pow(2.0f, morph * 2.5849626f);
            bank.cutoffLeft /= factor;
            bank.cutoffRight /= factor;
        }
        bank.outputGain = 0.5f;
        bank.setCombPair(fb, 0.0f, true, 1.0f, immediate);
        bank.bankMode = 4;
        auto& filters = bank.bankFilters;
        // The filters take the undivided cutoff, so morph moves the combs away from the filters
        // rather than moving both.
        filters[0].setParameters(QXVIIRType::firstOrderLowPass, cutoff, butterworthQ, spread, 0.0f,
                                 immediate);
        filters[1].setParameters(QXVIIRType::firstOrderHighPass, cutoff, butterworthQ, spread, 0.0f,
                                 immediate);
        // Halving the feedback limits this Q to about 3.92, and resonanceToQ drops its sign. The
        // bell below then peaks at a Q of about 0.88 and about 14.9 dB.
        const float q2 = resonanceToQ(0.5f * fb);
        filters[4].setParameters(QXVIIRType::firstOrderLowPass, cutoff, butterworthQ, spread, 0.0f,
                                 immediate);
        filters[5].setParameters(QXVIIRType::peak, cutoff,
                                 butterworthQ + (q2 - butterworthQ) * butterworthQ / 13.435029f, spread,
                                 resonanceBellGain(q2), immediate);
        break;
    }
    case 9:
    case 10:
        bank.setHighpassCombs(cutoff, fb, morph, spread, combMode == 10, immediate);
        break;
    default:
        bank.setBandpassCombs(cutoff, fb, morph, spread, combMode == 12, immediate);
        break;
    }
}

void QXVDorrelFilter::configurePhaser(int mode, bool immediate) noexcept
{
    // Modes 51..58 give m = 0..7: m % 4 picks the stage count and the upper half flips the output
    // sign.
    const int m = mode - 51;
    const float fb = feedbackOf(settings.resonance);
    if (phaserMode != m)
    {
        phaserMode = m;
        phaser.settingsChanged = true;
        for (auto* stages : {&phaser.leftStages, &phaser.rightStages})
            for (auto& stage : *stages)
            {
                stage.reset();
                stage.coefficientsDirty = true;
            }
        phaser.outputFilter.reset();
    }
    // Written as a negated equality so that a NaN in the old target also counts as a change.
    if (!(phaser.feedbackTarget == fb))
        phaser.settingsChanged = true;
    phaser.feedbackTarget = fb;
    // The feedback ramps whenever the phaser smooths, also on an immediate update.
    if (phaser.smoothingEnabled)
        phaser.parameters[0].setTargetValue(fb);
    else
        phaser.parameters[0].setValueAndTarget(fb);

    // Gives 2, 4, 6 or 8 stages: m = 0 gives 2, m = 3 gives 8, and m = 5 gives 4 with a negative
    // output gain.
    const auto stages = static_cast<std::uint64_t>(2 * (m % 4 + 1));
    if (stages != phaser.numStages)
        phaser.settingsChanged = true;
    phaser.numStages = stages;
    phaser.outputGain = m >= 4 ? -1.0f : 1.0f;
    phaser.wetOnly = m >= 8;

    const float c = std::min(phaser.maxStageCutoff, settings.cutoff);
    // Moves morph from -1..1 to 0..1 first. Morph 0 gives a Q of about 0.354, -1 about 0.071 and 1
    // about 1.768.
    const float q = stageQRange.convertFrom0to1(0.5f * settings.morph + 0.5f);
    float left = c, right = c;
    spreadCutoff(c, settings.spread, left, right);
    for (size_t k = 0; k < stages; ++k)
    {
        // The two channels have their own stages, so the spread is worked out here and the stages
        // get finished cutoffs. Stages beyond the count keep their old settings.
        phaser.leftStages[k].setParameters(QXVIIRType::allPass, left, q, immediate);
        phaser.rightStages[k].setParameters(QXVIIRType::allPass, right, q, immediate);
    }
}

void QXVDorrelFilter::processSample(float& left, float& right) noexcept
{
    switch (modelFamily)
    {
    case 0:
        for (size_t k = 0; k < numActiveSections; ++k)
            sections[k].processSample(left, right);
        break;
    case 1:
        morphFilter.processSample(left, right);
        break;
    case 2:
        combBank.processSample(left, right);
        break;
    case 3:
        phaser.processSample(left, right);
        break;
    default:
        break;
    }
    // Moves the smoothers one step per stereo pair. processBlock leaves them alone, so their
    // progress depends on which path the owner uses.
    for (auto& parameter : parameters)
        parameter.getNextValue();
    // x - x is 0 for a finite x and NaN otherwise; the sum keeps a NaN until the check.
    outputProbe += (left - left) + (right - right);
}

void QXVDorrelFilter::processBlock(float* left, float* right, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;
    switch (modelFamily)
    {
    case 0:
        // Each section finishes the block before the next one starts, which suits a series chain
        // because a section needs nothing from those after it.
        for (size_t k = 0; k < numActiveSections; ++k)
            sections[k].processStereo(left, right, numSamples);
        break;
    case 1:
        for (int i = 0; i < numSamples; ++i)
            morphFilter.processSample(left[i], right[i]);
        break;
    case 2:
        for (int i = 0; i < numSamples; ++i)
            combBank.processSample(left[i], right[i]);
        break;
    case 3:
        for (int i = 0; i < numSamples; ++i)
            phaser.processSample(left[i], right[i]);
        break;
    default:
        break;
    }
    // Continues from the stored value, so a NaN found in an earlier block survives until the
    // check. A build option that lets the compiler assume finite math could fold these differences
    // to 0 and disable the test.
    float probe = outputProbe;
    for (int i = 0; i < numSamples; ++i)
        probe += (left[i] - left[i]) + (right[i] - right[i]);
    outputProbe = probe;
}

bool QXVDorrelFilter::resetIfOutputNotFinite() noexcept
{
    // NaN compares unequal to everything, so one bad sample since the last check makes this false.
    const bool finite = outputProbe == 0.0f;
    outputProbe = 0.0f;
    if (finite)
        return false;
    reset();
    // reset does not touch the feedback memory; a NaN left there would feed back into the stages
    // on the next sample.
    phaser.feedbackMemory = {};
    return true;
}

QXVDorrelFilterResponse QXVDorrelFilter::makeResponse() const noexcept
{
    // Copies the families that are not running as well; modelFamily tells the record which one to
    // evaluate.
    QXVDorrelFilterResponse response;
    response.filterMode = settings.filterMode;
    response.modelFamily = modelFamily;
    response.numActiveSections = numActiveSections;
    for (size_t k = 0; k < sections.size(); ++k)
        response.sections[k] = responseOf(sections[k]);
    response.morphFilter = morphFilter.makeResponse();
    response.combBank = combBank.makeResponse();
    response.phaser = phaser.makeResponse();
    response.phaserOutput = responseOf(phaser.outputFilter);
    return response;
}

void QXVDorrelFilter::getMagnitude(float frequency, float& left, float& right) const noexcept
{
    // Builds the whole record for one frequency. To draw a curve, call makeResponse once and ask
    // the record for the points.
    makeResponse().getMagnitude(frequency, left, right);
}

bool QXVDorrelFilter::hasResponseChanged() const noexcept
{
    if (modelChanged || morphFilter.hasResponseChanged() || combBank.hasResponseChanged() ||
        phaser.hasResponseChanged() || phaser.outputFilter.responseChanged)
        return true;
    for (const auto& section : sections)
        if (section.responseChanged)
            return true;
    return false;
}

void QXVDorrelFilter::clearResponseChanged() noexcept
{
    // Has to cover the flags that hasResponseChanged looks at: one left set would make
    // publishResponse publish again on the next call.
    modelChanged = false;
    for (auto& section : sections)
        section.responseChanged = false;
    morphFilter.clearResponseChanged();
    combBank.clearResponseChanged();
    phaser.settingsChanged = false;
    for (auto* stages : {&phaser.leftStages, &phaser.rightStages})
        for (auto& stage : *stages)
            stage.responseChanged = false;
    phaser.outputFilter.responseChanged = false;
}

void QXVDorrelFilter::publishResponse(QXVDorrelFilterSnapshot& snapshot) noexcept
{
    // Skips when this filter has published since its prepare, the snapshot holds something and
    // nothing changed. A new snapshot has number 0 and so is filled even by an unchanged filter.
    if (responsePublished && snapshot.getPublicationNumber() != 0 && !hasResponseChanged())
        return;
    snapshot.publish(makeResponse());
    responsePublished = true;
    clearResponseChanged();
}

void QXVDorrelFilter::copyStateFrom(const QXVDorrelFilter& other) noexcept
{
    for (size_t i = 0; i < parameters.size(); ++i)
        parameters[i].setValueAndTarget(other.parameters[i].getCurrentValue());
    for (size_t k = 0; k < sections.size(); ++k)
        sections[k].copyStateFrom(other.sections[k]);
    morphFilter.copyStateFrom(other.morphFilter);
    combBank.copyStateFrom(other.combBank);

    copyBlockState(phaser, other.phaser);
    const auto copyStages = [](auto& destination, const auto& source)
    {
        for (size_t k = 0; k < destination.size(); ++k)
        {
            auto& stage = destination[k];
            const auto& from = source[k];
            copyBlockState(stage, from);
            stage.design = from.design;
            stage.filterType = from.filterType;
            stage.s1 = from.s1;
            stage.s2 = from.s2;
            // Has the coefficients worked out again from the copied design.
            stage.coefficientsDirty = true;
        }
    };
    copyStages(phaser.leftStages, other.phaser.leftStages);
    copyStages(phaser.rightStages, other.phaser.rightStages);
    phaser.outputFilter.copyStateFrom(other.phaser.outputFilter);
    // The output high-pass is set only by the phaser's prepare: its fixed design
    // comes back here, or the first sample would redesign it from neutral values.
    phaser.outputFilter.setParameters(QXVIIRType::firstOrderHighPass, 5.0f, butterworthQ, 0.0f, 0.0f, true);
    phaserMode = other.phaserMode;
    phaser.settingsChanged = true;
    phaser.numStages = other.phaser.numStages;
    phaser.feedbackTarget = other.phaser.feedbackTarget;
    phaser.outputGain = other.phaser.outputGain;
    phaser.wetOnly = other.phaser.wetOnly;
    phaser.feedbackMemory = other.phaser.feedbackMemory;

    // Must run before settings is overwritten below: afterwards the modes would compare equal, and
    // this filter would keep running its old family.
    if (other.settings.filterMode != settings.filterMode)
    {
        modelFamily = familyOf(other.settings.filterMode);
        modelChanged = true;
    }
    settings = other.settings;
    numActiveSections = other.numActiveSections;
}
