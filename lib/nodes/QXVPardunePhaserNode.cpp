/*
 * Runs a stereo chain of all-pass stages with feedback and optional band filters, and computes the
 * magnitude curve that goes with it. Each block, updateSettings advances the LFOs, has
 * planSettings turn parameter rows and LFO outputs into a Plan, and hands that to the phaser;
 * processEffect then runs the samples and publishes a snapshot. The curve is evaluated from such a
 * snapshot, or from one that buildResponseFromSettings fills through the same planSettings, so
 * sound and curve share one set of formulas. A change to the sample loop needs the matching change
 * in getMagnitudeResponse.
 */
#include "QXVPardunePhaserNode.h"

#include "constants/QXVEffectKeys.h"
#include "graph/QXVNodeHandler_Parameters.h"
#include "managers/modulation/QXVParameter.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <tuple>

namespace Keys = QXVPhaserKeys;

namespace
{
constexpr float butterworthQ = 0.70710677f;
constexpr float resonanceStart = 0.0530330f;
constexpr float resonanceEnd = 5.3033013f;
constexpr float resonanceCentre = 0.5303301f;
// Selects the stages' all-pass output, which is case 8 in stageResponse; the block and the curve
// both design their stages with it.
constexpr int allPassOutput = 8;

QXVEffectFrameOptions phaserFrame()
{
    QXVEffectFrameOptions options;
    // getMagnitudeResponse mixes as d * wet + (1 - d), so the curve fits the sound as long as this
    // law stays linear.
    options.mixLaw = QXVDryWet::linear;
    options.fadesOnStop = false;
    // One history per channel; writeLevelHistories fills indices 0 and 1.
    options.numLevelHistories = 2;
    return options;
}

float finiteOr(float value, float fallback) noexcept
{
    // Callers apply this before std::clamp, because clamp hands a NaN straight back: its
    // comparisons are all false.
    return std::isfinite(value) ? value : fallback;
}

// The band filters' distance factor for a spread.
float bandDistance(float s) noexcept
{
    // Both branches meet at a factor of 2 for s = 0. A spread of 0.25 gives 2^2.5, about 5.7, and
    // -0.25 gives 2^0.5, about 1.4; the low-pass cutoff is the centre times this factor and the
    // high-pass cutoff the centre divided by it.
    return std::exp2(s > 0.0f ? 1.0f + 6.0f * s : 1.0f + 2.0f * s);
}

// One sample of one channel through a band filter's first section.
float processFirstSection(QXVMultiFilter<0, QXVIIRFilter>& filter, float x) noexcept
{
    // The coefficients must be current before the section runs, as this path calls the section
    // directly instead of going through the filter's processSample.
    if (filter.coefficientsDirty || filter.initState != 1)
    {
        filter.initState = 1;
        filter.updateCoefficients(true);
    }
    return filter.sections[0].process(x);
}

// One stage's response at a frequency whose half angle's cotangent is given:
// on the unit circle g (z + 1) / (z - 1) is -j g cot(w / 2), so the bilinear
// map costs no complex division per stage (the curve evaluates up to 48
// stages at every point of its grid).
std::complex<float> stageResponse(const QXVTPTCoefficients& d, double cotHalf) noexcept
{
    using D = std::complex<double>;
    const double v = -static_cast<double>(d.g) * cotHalf;
    // At 0 Hz the cotangent is infinite, and the NaN returned here carries through the product to
    // the final magnitude.
    if (!std::isfinite(v))
        return {std::nanf(""), std::nanf("")};
    const double damping = d.k;
    const D u(0.0, v);
    // With u = jv the denominator is 1 + k u + u^2, written out as real and imaginary parts.
    const D bp = u / D(1.0 - v * v, damping * v);
    D out;
    switch (d.type)
    {
    case 0:
        out = u * bp;
        break;
    case 1:
        out = bp;
        break;
    case 2:
        out = 1.0 - damping * bp - u * bp;
        break;
    case 3:
        out = 1.0 - damping * bp;
        break;
    case 8:
        // At the cutoff v is -1, so bp is 1 / k and the result is 1 - 2 = -1: full level, opposite
        // phase. Averaged with the dry signal this cancels, which is how one stage makes one notch
        // when there is no feedback.
        out = 1.0 - 2.0 * damping * bp;
        break;
    default:
        return {0.0f, 0.0f};
    }
    return {static_cast<float>(out.real()), static_cast<float>(out.imag())};
}
} // namespace

QXVPardunePhaserNode::QXVPardunePhaserNode(int module, QXVProcessorInterface* processor)
    : QXVEffectNode(module, nodeTypeNumber, processor, phaserFrame()),
      resonanceRange(resonanceStart, resonanceEnd)
{
    setVisualisers(&analyserPair, nullptr, nullptr);
    jassert(cachedState.size() == Keys::numStateRows);
    // Position 0.5 now maps to the centre value, so a spread of 0 gives a Q of about 0.53 in
    // resonanceForSpread.
    resonanceRange.setSkewForCentre(resonanceCentre);
}

QXVPardunePhaserNode::~QXVPardunePhaserNode() = default;

void QXVPardunePhaserNode::prepareEffect(double sampleRate, int maximumBlockSize)
{
    analyserPair.prepare(sampleRate);
    phaser.prepare(static_cast<float>(sampleRate), static_cast<float>(maximumBlockSize));
    feedbackMemory = {};
    lfoValues = {};
    // 0.5 is an LFO's rest value: planSettings subtracts it, so these outputs give no modulation.
    lfoOutputs = {0.5f, 0.5f};
    published = ResponseState{};
    published.sampleRate = static_cast<float>(sampleRate);
    published.dryWet = 0.0f; // a flat curve until the first block
    responseSnapshot.publish(published);
}

//==============================================================================
float QXVPardunePhaserNode::frequencyToPosition(float f) noexcept
{
    // Written as a negated comparison so that NaN also lands on position 0.
    if (!(f > 20.0f))
        return 0.0f;
    // Inverse of positionToFrequency over 20 to 22000 Hz. For 650 Hz the logarithm's argument is
    // about 29.6, which gives a position of about 0.49; 22000 Hz gives log10(1000) / 3 = 1.
    return std::min(1.0f, std::log10((f - 20.0f) / 21980.0f * 999.0f + 1.0f) / 3.0f);
}

float QXVPardunePhaserNode::positionToFrequency(float p) noexcept
{
    return 20.0f + 21980.0f * (std::pow(1000.0f, p) - 1.0f) / 999.0f;
}

float QXVPardunePhaserNode::resonanceForSpread(float s) const noexcept
{
    // More spread means a lower Q: -0.5 gives the range's end, about 5.3, and 0.5 its start, about
    // 0.053. Spreads beyond these stay at the ends.
    return resonanceRange.convertFrom0to1(std::clamp(1.0f - (s + 0.5f), 0.0f, 1.0f));
}

// Works out everything a block or a curve needs without touching the phaser's state. It reads the
// rows and LFO outputs passed in, plus the cached state and the phaser's frequency limit, and
// writes to the plan alone, so the block and the curve can both call it.
void QXVPardunePhaserNode::planSettings(const QXVEffectValues& rows, const std::array<float, 2>& lfoOutputs,
                                        Plan& plan) const noexcept
{
    const auto value = [&rows](int row) { return rows.value(row); };
    const int stages = cachedState.getInt(Keys::NumberOfNotches);
    // Zero becomes one stage, while a negative or too large count becomes maxStages;
    // updateSettings repeats this rule to detect a change, so the two must stay alike.
    plan.stages = stages == 0 ? 1 : (stages < 0 || stages > maxStages ? maxStages : stages);
    plan.mode = std::clamp(cachedState.getInt(Keys::PhaserMode), 0, numModes - 1);
    plan.cross = cachedState.getBool(Keys::CrossFeedbackActive);
    plan.modBypass = cachedState.getBool(Keys::ModBypass);
    // Mode 1 inverts the chain's output. At low frequencies the stages pass the signal nearly
    // unchanged, so averaging with the dry signal keeps them in mode 0 and cancels them in mode 1.
    plan.outputSign = plan.mode == 1 ? -1.0f : 1.0f;
    // Mode 6 gives the bare chain output, without the average with the dry signal that cuts the
    // notches.
    plan.average = plan.mode != 6;
    // Indexed by mode: 2 has both filters before the stages, 5 has both after, 3 and 4 have one on
    // each side, and 0, 1 and 6 have none.
    static constexpr int lowPassPositions[numModes] = {none, none, before, after, before, after, none};
    static constexpr int highPassPositions[numModes] = {none, none, before, before, after, after, none};
    plan.lowPassPosition = lowPassPositions[plan.mode];
    plan.highPassPosition = highPassPositions[plan.mode];

    const float centre = std::clamp(finiteOr(value(centerFreq), 650.0f), 20.0f, 22000.0f);
    const float centreSpread = finiteOr(value(centerSpread), 0.0f);
    const float staticSpread = finiteOr(value(spread), 0.0f) * 0.25f;
    const float staticBend = finiteOr(value(bend), 0.0f) * 0.25f;
    plan.feedback = std::clamp(finiteOr(value(feedback), 0.0f), 0.0f, 0.999f);
    plan.dryWet = std::clamp(finiteOr(value(dryWet), 1.0f), 0.0f, 1.0f);
    const float centrePosition = frequencyToPosition(centre);

    std::array<float, 2> centres{centre, centre};
    std::array<float, 2> spreads{staticSpread, staticSpread};
    std::array<float, 2> bends{staticBend, staticBend};
    if (plan.modBypass)
    {
        // Zeroed so that the level histories written from these values stay at their middle while
        // modulation is bypassed.
        plan.lfoValues = {};
    }
    else
    {
        const float depth = finiteOr(value(modDepth), 0.0f);
        plan.lfoValues[0] = (lfoOutputs[0] - 0.5f) * depth;
        plan.lfoValues[1] = (lfoOutputs[1] - 0.5f) * depth;
        const float b = std::clamp(finiteOr(value(modBalance), 0.0f), -1.0f, 1.0f);
        // The swing narrows towards the ends of the frequency scale: w is 1 at position 0.5 and
        // 0.5 at positions 0 and 1.
        const float w = 0.5f + std::min(centrePosition, 1.0f - centrePosition);
        for (size_t c = 0; c < 2; ++c)
        {
            const float v = plan.lfoValues[c];
            // The balance shares out the LFO: 0 moves just the centre, 1 just the spread and -1
            // just the bend. With b = 0, v = 0.5 and a centre position of 0.5, the position
            // becomes 0.75, which is about 3911 Hz.
            const float position =
                std::clamp(centrePosition + (1.0f - std::abs(b)) * 0.5f * v * w, 0.0f, 1.0f);
            centres[c] = positionToFrequency(position);
            spreads[c] = staticSpread + std::max(b, 0.0f) * 0.5f * v;
            bends[c] = staticBend + std::max(-b, 0.0f) * 0.5f * v;
        }
    }

    // The stages: the centre spread moves the two centres apart.
    std::array<float, 2> stageCentre = centres;
    // The channels move by unequal factors, and the sign decides which goes up. At 1 a 650 Hz
    // centre becomes 325 Hz on the left and 1950 Hz on the right; at -1 the sides swap. The band
    // filters below keep using the centres from before this step.
    if (centreSpread > 0.0f)
    {
        stageCentre[0] *= 1.0f - centreSpread * 0.5f;
        stageCentre[1] *= 1.0f + 2.0f * centreSpread;
    }
    else if (centreSpread < 0.0f)
    {
        stageCentre[0] *= 1.0f - 2.0f * centreSpread;
        stageCentre[1] *= 1.0f + centreSpread * 0.5f;
    }
    plan.stageCentres = stageCentre;
    const float limit = phaser.maxFrequency;
    for (size_t c = 0; c < 2; ++c)
    {
        plan.q[c] = resonanceForSpread(spreads[c]);
        for (int i = 0; i < plan.stages; ++i)
        {
            float cutoff = std::min(stageCentre[c], limit);
            // A single stage has no range to spread over and sits at the centre; the division by
            // stages - 1 needs at least two.
            if (plan.stages > 1)
            {
                const float t = static_cast<float>(i) / static_cast<float>(plan.stages - 1);
                const float e = bends[c];
                // The bend fans the cutoffs out from the centre. With e = 0.1 and five stages the
                // exponents are 0, 0.5, 1, 1.5 and 2, so the last stage sits at four times the
                // centre. With e = -0.1 the order turns round: the first stage sits at a quarter
                // and the last at the centre.
                const float u = e >= 0.0f ? t : 1.0f - t;
                cutoff = std::clamp(stageCentre[c] * std::exp2(20.0f * e * u), 5.0f, limit);
            }
            plan.cutoffs[c][static_cast<size_t>(i)] = cutoff;
        }
    }

    // The band filters.
    for (auto& band : plan.bands)
        band.used = false;
    const auto setFilter = [&](int index, int type, float cutoff, int position)
    {
        auto& band = plan.bands[static_cast<size_t>(index)];
        band.used = true;
        band.type = type;
        band.cutoff = cutoff;
        // After the stages the resonance grows with the feedback: 0.5 doubles the Q from about
        // 0.71 to 1.41.
        band.q = position == after ? butterworthQ * (2.0f * plan.feedback + 1.0f) : butterworthQ;
    };
    if (plan.lowPassPosition != none || plan.highPassPosition != none)
    {
        // Without modulation both channels have the same cutoffs, so the left filter of each pair
        // serves both and the right one stays unused. processEffect, the curve and
        // advanceEffectAtRest all rely on this pairing.
        if (plan.modBypass)
        {
            const float k = bandDistance(staticSpread);
            if (plan.lowPassPosition != none)
                setFilter(lowPassLeft, QXVIIRType::lowPass, centre * k, plan.lowPassPosition);
            if (plan.highPassPosition != none)
                setFilter(highPassLeft, QXVIIRType::highPass, centre / k, plan.highPassPosition);
        }
        else
        {
            for (size_t c = 0; c < 2; ++c)
            {
                const float k = bandDistance(spreads[c]);
                if (plan.lowPassPosition != none)
                    setFilter(c == 0 ? lowPassLeft : lowPassRight, QXVIIRType::lowPass, centres[c] * k,
                              plan.lowPassPosition);
                if (plan.highPassPosition != none)
                    setFilter(c == 0 ? highPassLeft : highPassRight, QXVIIRType::highPass, centres[c] / k,
                              plan.highPassPosition);
            }
        }
    }
}

// Must run before a block's samples, since it sets the stage count, filter positions and feedback
// routing that the loop reads. The members still hold the last block's values until the plan is
// copied over them, which is what the change tests compare with.
void QXVPardunePhaserNode::updateSettings(int numSamples) noexcept
{
    const auto value = [this](int row) { return getParameterValueArrayEntry(row); };
    const float rate = lfoRateHz(modRate);

    int stages = cachedState.getInt(Keys::NumberOfNotches);
    stages = stages == 0 ? 1 : (stages < 0 || stages > maxStages ? maxStages : stages);
    const int newMode = std::clamp(cachedState.getInt(Keys::PhaserMode), 0, numModes - 1);
    const bool newCross = cachedState.getBool(Keys::CrossFeedbackActive);
    const bool newBypass = cachedState.getBool(Keys::ModBypass);
    const bool newStereoRandom = cachedState.getBool(Keys::StereoRandomizeActive);
    const auto* shapeParameter = parameterHandler->parameters[static_cast<size_t>(modShape)];
    const int shapeMapping = shapeParameter != nullptr ? shapeParameter->getAudioRangeIndex() : 0;

    // What changed since the last block clears the memory that no longer fits.
    const int oldStages = static_cast<int>(phaser.stageCount);
    if (stages != oldStages)
    {
        feedbackMemory = {};
        // Clears the stages of the old count, so one that drops out now does not come back later
        // with stale state.
        for (int i = 0; i < std::clamp(oldStages, 0, maxStages); ++i)
        {
            for (auto* stage :
                 {&phaser.leftStages[static_cast<size_t>(i)], &phaser.rightStages[static_cast<size_t>(i)]})
            {
                stage->reset();
                stage->coefficientsDirty = true;
            }
        }
    }
    else if (newMode != mode)
    {
        feedbackMemory = {};
        for (auto& filter : phaser.filters)
            filter.reset();
    }
    else if (newCross != cross)
    {
        feedbackMemory = {};
    }

    auto& leftLfo = phaser.lfos[0];
    auto& rightLfo = phaser.lfos[1];
    // While bypassed the right band filters do not run, so they are emptied here rather than
    // resuming with old state when modulation returns.
    if (newBypass && !modBypass)
    {
        for (auto& stage : phaser.rightStages)
            stage.reset();
        phaser.filters[lowPassRight].reset();
        phaser.filters[highPassRight].reset();
    }
    // With the setting off the right LFO has been taking over the left one's state, so it is moved
    // on by itself here to part the two.
    if (newStereoRandom && !stereoRandom)
    {
        rightLfo.rotateRandomValues();
        rightLfo.rotateRandomValues();
    }
    stereoRandom = newStereoRandom;
    if (!newBypass)
    {
        const float phaseOffset = finiteOr(value(modPhaseOffset), 0.0f) * 0.5f;
        const float shape = finiteOr(value(modShape), 0.0f);
        int lfoIndex = 0;
        for (auto* lfo : {&leftLfo, &rightLfo})
        {
            lfo->frequency = std::max(0.0, static_cast<double>(finiteOr(rate, 0.0f)));
            // The offsets are opposite halves, so the distance between the channels equals the
            // parameter: 0.5 gives 0.25 and -0.25.
            lfo->phaseOffset = static_cast<double>(lfoIndex == 0 ? phaseOffset : -phaseOffset);
            lfo->shape = shape;
            lfo->randomize = finiteOr(value(modRandomize), 0.0f);
            lfo->level = 1.0f;
            lfo->fadeActive = false;
            // In this mode the shape value picks one of four shapes by rounding, so 1.6 selects
            // shape 2.
            lfo->singleShapeMode = shapeMapping > 0;
            if (lfo->singleShapeMode)
                lfo->singleShapeType = std::clamp(static_cast<int>(std::lround(shape)), 0, 3);
            ++lfoIndex;
        }
        // Each LFO advances once for the whole block, so modulation moves in block steps. Under
        // bypass this is skipped and the last outputs are kept.
        lfoOutputs[0] = leftLfo.advance(static_cast<double>(numSamples));
        lfoOutputs[1] = rightLfo.advance(static_cast<double>(numSamples));
        // Comes after both outputs are read, so the right output still reflects its own phase
        // offset, which is set again before the next advance.
        if (!stereoRandom)
            rightLfo.copyStateFrom(leftLfo);
    }

    Plan& p = blockPlan;
    planSettings(blockRows(), lfoOutputs, p);
    phaser.stageCount = static_cast<std::int64_t>(p.stages);
    cross = p.cross;
    // Entry c names the memory that channel c reads; crossed, the left stages are fed from the
    // right memory and the other way round.
    feedbackSources = cross ? std::array<int, 2>{1, 0} : std::array<int, 2>{0, 1};
    outputSign = p.outputSign;
    average = p.average;
    mode = p.mode;
    lowPassPosition = p.lowPassPosition;
    highPassPosition = p.highPassPosition;
    modBypass = p.modBypass;
    lfoValues = p.lfoValues;

    // Sets a target only; the sample loop takes the glide's next value for each sample.
    phaser.parameters[0].setTargetValue(p.feedback);
    stageCentres = p.stageCentres;
    for (size_t c = 0; c < 2; ++c)
    {
        auto& chain = c == 0 ? phaser.leftStages : phaser.rightStages;
        for (int i = 0; i < p.stages; ++i)
        {
            stageCutoffs[c][static_cast<size_t>(i)] = p.cutoffs[c][static_cast<size_t>(i)];
            chain[static_cast<size_t>(i)].setParameters(allPassOutput, p.cutoffs[c][static_cast<size_t>(i)],
                                                        p.q[c], false);
        }
    }
    for (size_t k = 0; k < p.bands.size(); ++k)
        if (p.bands[k].used)
            phaser.filters[k].setParameters(p.bands[k].type, p.bands[k].cutoff, p.bands[k].q, 0.0f, 0.0f,
                                            false);

    // These two reach readers with the next publishResponse, which does not set them itself.
    published.feedback = p.feedback;
    published.dryWet = p.dryWet;
}

bool QXVPardunePhaserNode::buildResponseFromSettings(ResponseState& state) const noexcept
{
    // The stages at the LFOs' outputs of the last block.
    Plan p;
    // Uses a local plan because blockPlan belongs to updateSettings. The caller supplies the LFO
    // outputs in the state.
    planSettings(settingsRows(), state.lfoOutputs, p);
    const float rate = phaser.sampleRate > 0.0f ? phaser.sampleRate : 48000.0f;
    state.numStages = p.stages;
    state.sampleRate = rate;
    for (size_t c = 0; c < 2; ++c)
        for (int i = 0; i < p.stages; ++i)
        {
            // As the stage holds and designs it.
            const float cutoff = std::clamp(p.cutoffs[c][static_cast<size_t>(i)], 1.0f, 0.5f * rate);
            // Left stages fill the first maxStages entries and right stages the rest, the layout
            // getMagnitudeResponse expects.
            auto& design = state.stages[c * maxStages + static_cast<size_t>(i)];
            design = QXVTPTCoefficients{};
            design.design(cutoff, p.q[c], rate, allPassOutput);
        }
    for (size_t k = 0; k < p.bands.size(); ++k)
    {
        // The skipped entries are not read: the curve asks for a filter only where its position is
        // set, and for a right one only with modulation on.
        if (!p.bands[k].used)
            continue;
        state.filters[k] = designIIRResponse(rate, p.bands[k].type, p.bands[k].cutoff, p.bands[k].q);
    }
    state.feedback = p.feedback;
    state.dryWet = p.dryWet;
    state.outputSign = p.outputSign;
    state.lowPassPosition = p.lowPassPosition;
    state.highPassPosition = p.highPassPosition;
    state.average = p.average;
    state.cross = p.cross;
    state.modBypass = p.modBypass;
    return true;
}

void QXVPardunePhaserNode::processEffect(float* left, float* right, int n, bool inputClear) noexcept
{
    // The loop still runs on silence so that the feedback and the stages can ring out.
    if (inputClear)
    {
        juce::FloatVectorOperations::clear(left, n);
        juce::FloatVectorOperations::clear(right, n);
    }
    updateSettings(n);

    const int stages = static_cast<int>(phaser.stageCount);
    auto& filters = phaser.filters;
    const auto bandFilter = [&](int leftIndex, int rightIndex, float& l, float& r)
    {
        if (modBypass)
        {
            filters[static_cast<size_t>(leftIndex)].processSample(l, r);
            return;
        }
        l = processFirstSection(filters[static_cast<size_t>(leftIndex)], l);
        r = processFirstSection(filters[static_cast<size_t>(rightIndex)], r);
    };
    const bool anyBefore = lowPassPosition == before || highPassPosition == before;
    for (int i = 0; i < n; ++i)
    {
        const float fb = phaser.parameters[0].getNextValue();
        float l = left[i], r = right[i];
        if (lowPassPosition == before)
            bandFilter(lowPassLeft, lowPassRight, l, r);
        if (highPassPosition == before)
            bandFilter(highPassLeft, highPassRight, l, r);
        // The signal after the band filters is kept, as it is both the stages' input and the dry
        // half of the average.
        const float xpL = l, xpR = r;
        // The memory was written on the previous sample, so the feedback path has a delay of one
        // sample; the curve models it as the factor t.
        float uL = xpL + fb * feedbackMemory[static_cast<size_t>(feedbackSources[0])];
        float uR = xpR + fb * feedbackMemory[static_cast<size_t>(feedbackSources[1])];
        for (int s = 0; s < stages; ++s)
        {
            uL = phaser.leftStages[static_cast<size_t>(s)].processSample(uL);
            uR = phaser.rightStages[static_cast<size_t>(s)].processSample(uR);
        }
        const float wL = outputSign * uL, wR = outputSign * uR;
        float yL = average ? 0.5f * (wL + xpL) : wL;
        float yR = average ? 0.5f * (wR + xpR) : wR;
        feedbackMemory[0] = 0.875f * wL + 0.125f * yL;
        feedbackMemory[1] = 0.875f * wR + 0.125f * yR;
        if (anyBefore)
        {
            // Adds back what the filters before the stages took out, so the input outside the band
            // passes without phasing instead of being lost.
            yL += left[i] - xpL;
            yR += right[i] - xpR;
        }
        if (lowPassPosition == after)
            bandFilter(lowPassLeft, lowPassRight, yL, yR);
        if (highPassPosition == after)
            bandFilter(highPassLeft, highPassRight, yL, yR);
        left[i] = yL;
        right[i] = yR;
    }
    // Out-of-range input must not leave the loop stuck at inf or NaN.
    for (auto& memory : feedbackMemory)
        if (!std::isfinite(memory))
            memory = 0.0f;
    publishResponse();
}

void QXVPardunePhaserNode::publishResponse() noexcept
{
    auto& state = published;
    const int stages = static_cast<int>(phaser.stageCount);
    state.numStages = stages;
    state.sampleRate = phaser.sampleRate;
    for (int i = 0; i < maxStages; ++i)
    {
        // All slots are copied, but the curve reads just the first numStages of each channel.
        state.stages[static_cast<size_t>(i)] = phaser.leftStages[static_cast<size_t>(i)].design;
        state.stages[static_cast<size_t>(maxStages + i)] = phaser.rightStages[static_cast<size_t>(i)].design;
    }
    for (size_t k = 0; k < phaser.filters.size(); ++k)
        state.filters[k] = phaser.filters[k].makeResponse();
    state.outputSign = outputSign;
    state.lowPassPosition = lowPassPosition;
    state.highPassPosition = highPassPosition;
    state.average = average;
    state.cross = cross;
    state.modBypass = modBypass;
    state.lfoOutputs = lfoOutputs;
    // Records which settings this snapshot was made from.
    state.madeFrom = getBlockSettingsStamp();
    responseSnapshot.publish(state);
}

float QXVPardunePhaserNode::getMagnitudeResponse(float frequency, float& left) const noexcept
{
    ResponseState state;
    // Nothing has been published yet, so both channels report a flat gain of 1.
    if (responseSnapshot.read(state) == 0)
    {
        left = 1.0f;
        return 1.0f;
    }
    return getMagnitudeResponse(state, frequency, left);
}

// Returns the right channel's magnitude and gives the left one through the reference.
float QXVPardunePhaserNode::getMagnitudeResponse(const ResponseState& s, float frequency,
                                                 float& left) noexcept
{
    using C = std::complex<float>;
    const float omega = 2.0f * juce::MathConstants<float>::pi * frequency / s.sampleRate;
    // The feedback gain together with the loop's one-sample delay.
    const C t = s.feedback * std::polar(1.0f, -omega);
    C chain[2] = {C(s.outputSign), C(s.outputSign)};
    const double halfAngle =
        juce::MathConstants<double>::pi * static_cast<double>(frequency) / static_cast<double>(s.sampleRate);
    const double cotHalf = std::cos(halfAngle) / std::sin(halfAngle);
    for (int i = 0; i < std::clamp(s.numStages, 0, maxStages); ++i)
        for (int c = 0; c < 2; ++c)
            chain[c] *= stageResponse(s.stages[static_cast<size_t>(c * maxStages + i)], cotHalf);
    // The loop as processEffect runs it: u = x + t m, w = chain u, and the
    // memory m = 0.875 w + 0.125 y, where y = (w + x) / 2 when averaging and
    // y = w otherwise; so m = a w + b x. Crossed, each channel's memory feeds
    // the other one (the response of a mono input, x the same on both sides).
    const float a = s.average ? 0.9375f : 1.0f;
    const float b = s.average ? 0.0625f : 0.0f;
    const C k = C(1.0f) + b * t;
    C h[2];
    if (!s.cross)
    {
        h[0] = chain[0] * k / (C(1.0f) - a * chain[0] * t);
        h[1] = chain[1] * k / (C(1.0f) - a * chain[1] * t);
    }
    else
    {
        // Solves the two channels' equations together: a signal passes both chains and both delays
        // before it returns to its own side, hence the squared terms.
        const C loop = C(1.0f) - a * a * t * t * chain[0] * chain[1];
        h[0] = chain[0] * k * (C(1.0f) + a * t * chain[1]) / loop;
        h[1] = chain[1] * k * (C(1.0f) + a * t * chain[0]) / loop;
    }
    float out[2];
    for (int c = 0; c < 2; ++c)
    {
        C total = s.average ? 0.5f * (C(1.0f) + h[c]) : h[c];
        const auto response = [&](int leftIndex, int rightIndex)
        {
            C l, r;
            if (c == 0 || s.modBypass)
            {
                s.filters[static_cast<size_t>(leftIndex)].getComplexResponse(frequency, l, r);
                return c == 0 ? l : r;
            }
            s.filters[static_cast<size_t>(rightIndex)].getComplexResponse(frequency, l, r);
            return r;
        };
        if (s.lowPassPosition == before)
        {
            const C f = response(lowPassLeft, lowPassRight);
            // With x the input and f x the filtered signal, the output is f times the phased
            // result plus the untouched rest, 1 - f. Applied for two filters in turn, this gives
            // the same form with the product of both responses, as in the sample loop.
            total = f * total + (C(1.0f) - f);
        }
        if (s.highPassPosition == before)
        {
            const C f = response(highPassLeft, highPassRight);
            total = f * total + (C(1.0f) - f);
        }
        if (s.lowPassPosition == after)
            total *= response(lowPassLeft, lowPassRight);
        if (s.highPassPosition == after)
            total *= response(highPassLeft, highPassRight);
        out[c] = std::abs(s.dryWet * total + (1.0f - s.dryWet));
    }
    left = out[0];
    return out[1];
}

//==============================================================================
void QXVPardunePhaserNode::alignToHostPosition(double position) noexcept
{
    // The position is in samples, as both callers below pass it.
    phaser.syncLFOPhasesToPosition(position);
}

void QXVPardunePhaserNode::resyncToHost()
{
    alignToHostPosition(static_cast<double>(getHostTimeInSamples()));
}

void QXVPardunePhaserNode::onReset(bool)
{
    alignToHostPosition(static_cast<double>(getHostTimeInSamples()));
}

void QXVPardunePhaserNode::writeLevelHistories() noexcept
{
    // Moves the swing back around 0.5: an LFO output of 0.8 at depth 0.5 is stored as 0.15 and
    // shown as 0.65.
    appendLevelValue(0, lfoValues[0] + 0.5f);
    appendLevelValue(1, lfoValues[1] + 0.5f);
}

int QXVPardunePhaserNode::getTailSamples() const noexcept
{
    // How long the output must stay below the floor before what the chain
    // holds is inaudible: each all-pass stage shows its state at the output
    // within a period of its cutoff (5 Hz at the lowest), and the loop itself
    // decays within milliseconds.
    return static_cast<int>(0.5f * phaser.sampleRate);
}

void QXVPardunePhaserNode::advanceEffectAtRest(int numSamples) noexcept
{
    // As the block would: the settings (the LFOs move), then each glide that
    // the block's samples run, to the bit.
    updateSettings(numSamples);
    phaser.parameters[0].skipAsSteps(numSamples);
    const int stages = static_cast<int>(phaser.stageCount);
    for (auto* chain : {&phaser.leftStages, &phaser.rightStages})
        for (int i = 0; i < stages; ++i)
        {
            auto& stage = (*chain)[static_cast<size_t>(i)];
            for (auto& parameter : stage.parameters)
                parameter.skipAsSteps(numSamples);
            // The parameters moved without the coefficients following, so the next processed
            // sample must work them out again.
            stage.coefficientsDirty = true;
        }
    // The band filters that a block runs: the left one of a pair, and the right one with the modulation on.
    const auto skipFilter = [this, numSamples](int index)
    {
        auto& filter = phaser.filters[static_cast<size_t>(index)];
        for (auto& parameter : filter.parameters)
            parameter.skipAsSteps(numSamples);
        filter.coefficientsDirty = true;
    };
    for (const auto& [position, leftIndex, rightIndex] :
         {std::tuple{lowPassPosition, lowPassLeft, lowPassRight},
          std::tuple{highPassPosition, highPassLeft, highPassRight}})
    {
        if (position == none)
            continue;
        skipFilter(leftIndex);
        if (!modBypass)
            skipFilter(rightIndex);
    }
}
