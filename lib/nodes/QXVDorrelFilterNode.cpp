/*
 * Filters a stereo signal block by block, with an optional low band kept out of the filter, an
 * input envelope that can move cutoff and morph, and an amplitude modulator running at the cutoff
 * frequency. `prepareEffect` builds the filter, band splitter and follower, and `processEffect`
 * does no filtering without them. Each block turns parameters and envelope into one settings
 * record through `filterSettings`, processes the audio, then publishes that record for the
 * display. `buildViewFromSettings` makes the same record for a node at rest, and `ViewCurve` turns
 * it into a frequency response with a filter of its own. Requests for resonance and morph wait in
 * atomics until the next block.
 */
#include "QXVDorrelFilterNode.h"

#include "constants/QXVEffectKeys.h"
#include "dsp/oscillators/QXVOptimizedSineOsc.h"
#include "graph/QXVNodeHandler_Parameters.h"
#include "managers/modulation/QXVParameter.h"

#include <algorithm>
#include <cmath>

namespace Keys = QXVFilterKeys;

namespace
{
QXVEffectFrameOptions filterFrame()
{
    QXVEffectFrameOptions options;
    options.mixLaw = QXVDryWet::linear;
    options.fadesOnStop = false;
    return options;
}

const juce::Identifier resonanceMappingKey("NormResonanceTessalyMapping");
// The width in Hz of the follow curve, so that its upper end lands on 20000 Hz.
constexpr float followSpan = 20000.0f - QXVDorrelFilterNode::minimumFollowCutoff;
constexpr int firstBipolarResonanceMode = 38;

// The larger magnitude of the two extremes: a block between -0.8 and 0.5 gives 0.8.
float blockPeak(const float* data, int n) noexcept
{
    const auto range = juce::FloatVectorOperations::findMinAndMax(data, n);
    return std::max(std::abs(range.getStart()), std::abs(range.getEnd()));
}
} // namespace

QXVDorrelFilterNode::QXVDorrelFilterNode(int module, QXVProcessorInterface* processor)
    : QXVEffectNode(module, nodeTypeNumber, processor, filterFrame())
{
    setVisualisers(&analyserPair, nullptr, nullptr);
    // The row numbers in `Keys` index this set directly, so its table must have exactly that many
    // rows.
    jassert(cachedState.size() == Keys::numStateRows);
    // `processEffect` scales its level ramp by this minimum, so a change here also changes how
    // fast the modulator fades with rising cutoff.
    modulatorLevel.minimumDecibels = -90.0f;
    modulatorLevel.maximumDecibels = 12.0f;
    modulatorLevel.fadeStartDecibels = -78.0f;
}

QXVDorrelFilterNode::~QXVDorrelFilterNode() = default;

void QXVDorrelFilterNode::prepareEffect(double sampleRate, int maximumBlockSize)
{
    analyserPair.prepare(sampleRate);
    const auto rate = static_cast<float>(sampleRate);
    const auto block = static_cast<float>(maximumBlockSize);
    preparedRate = rate;
    // Each replaced only once its successor stands.
    auto freshFilter = std::make_unique<QXVDorrelFilter>();
    auto freshBank = std::make_unique<QXVMultiBandBank>();
    auto freshFollower = std::make_unique<QXVEnvelopeFollowerCore>();
    // Band 0 is the low band and band 1 the part that gets filtered; `processEffect` relies on
    // these two numbers.
    freshBank->setMaxNumBands(2);
    freshBank->prepare(rate, block);
    freshFilter->prepare(rate, block);
    // The node is prepared only when it plays: its comb lines become resident here, not on the audio thread.
    freshFilter->combBank.commitLines();
    freshFollower->prepare(rate);
    filter = std::move(freshFilter);
    bank = std::move(freshBank);
    follower = std::move(freshFollower);

    modulator.prepare(rate, block);
    modulatorLevel.prepare(rate, block);
    modulatorLevel.setGain(0.0f, true);
    // Ten milliseconds of samples, 480 at 48 kHz. The ramp starts from 0, so the modulation fades
    // in from none.
    ampModSmoother.prepare(static_cast<int>(std::floor(0.01 * sampleRate)));
    ampModSmoother.setValueAndTarget(0.0f);
    lastSettings = QXVDorrelFilterSettings{};
    splitActive = false;
    splitChanged = true;
    followerSteps = 0;
}

// Leaves the three pointers null, which `processEffect` and `getTailSamples` both test for.
// `prepareEffect` has to run again before audio is filtered.
void QXVDorrelFilterNode::releaseResources()
{
    QXVEffectNode::releaseResources();
    filter.reset();
    bank.reset();
    follower.reset();
}

//==============================================================================
float QXVDorrelFilterNode::cutoffHz(float value, int rangeIndex) noexcept
{
    // In range 1 the value is a note number: 69 gives 440 Hz and 81 gives 880 Hz. In other ranges
    // it is already in Hz.
    if (rangeIndex == 1)
        return 440.0f * std::exp2((value - 69.0f) / 12.0f);
    return value;
}

float QXVDorrelFilterNode::followedCutoff(float f, float amount, float envelope) noexcept
{
    // Turns the cutoff into a position from 0 to 1 on a logarithmic curve: the minimum gives
    // log10(1) / 3 = 0, and 20000 Hz gives log10(1000) / 3 = 1. A cutoff below the minimum counts
    // as the minimum.
    const float position =
        std::log10(std::max(0.0f, f - minimumFollowCutoff) / followSpan * 999.0f + 1.0f) / 3.0f;
    const float x = std::clamp(position + amount * envelope, 0.0f, 1.0f);
    // The inverse of the curve above, so a zero envelope returns a cutoff within the span
    // unchanged but for rounding. From the top, amount -0.5 at envelope 1 gives x = 0.5, which
    // lies about 3 percent of the span above the minimum.
    return (std::pow(1000.0f, x) - 1.0f) / 999.0f * followSpan + minimumFollowCutoff;
}

void QXVDorrelFilterNode::requestResonance(float value) noexcept
{
    // The value must be stored before the flag is released; the acquiring exchange in
    // `applyRequests` then sees it. Of several requests between two blocks, the last value counts.
    requestedResonance.store(value, std::memory_order_relaxed);
    resonanceRequest.store(true, std::memory_order_release);
}

void QXVDorrelFilterNode::applyRequests() noexcept
{
    // Through the parameters' any-thread setter (atomics, no lock); listeners run on the message thread.
    if (resonanceRequest.exchange(false, std::memory_order_acquire))
        if (auto* parameter = parameterHandler->parameters[static_cast<size_t>(normResonance)])
            parameter->setPlainValue(std::abs(requestedResonance.load(std::memory_order_relaxed)));
    // This request carries no value; it puts morph back to 0. The exchange clears the flag, so one
    // request acts once.
    if (morphRequest.exchange(false, std::memory_order_acquire))
        if (auto* parameter = parameterHandler->parameters[static_cast<size_t>(morph)])
            parameter->setPlainValue(0.0f);
}

void QXVDorrelFilterNode::processEffect(float* left, float* right, int n, bool inputClear) noexcept
{
    // The buffers are zeroed, but processing goes on, so that what the filter still holds can ring
    // out.
    if (inputClear)
    {
        juce::FloatVectorOperations::clear(left, n);
        juce::FloatVectorOperations::clear(right, n);
    }
    if (filter == nullptr || bank == nullptr || follower == nullptr)
        return;
    applyRequests();

    const auto rows = blockRows();
    const auto value = [this](int row) { return getParameterValueArrayEntry(row); };
    ampModSmoother.setTargetValue(std::clamp(value(ampMod), 0.0f, 1.0f));

    // The stored flag is a bypass, so the split is on when it is false.
    const bool split = !cachedState.getBool(Keys::LowBandBypass);
    if (split != splitActive)
    {
        splitActive = split;
        splitChanged = true;
    }

    float* inLeft = left;
    float* inRight = right;
    float* channels[2] = {left, right};
    // Refers to `left` and `right` without copying them and ends with this call, so splitting and
    // summing both have to happen within it.
    juce::AudioBuffer<float> view(channels, 2, n);
    const float crossover = value(lowCrossoverFreq);
    if (splitActive)
    {
        // Two bands meet at a single crossover, so a pointer to one float is enough.
        bank->setCrossoverFrequencies(2, &crossover, false);
        bank->splitIntoBands(view);
        // Without a target buffer the band pointers are not used, and the whole signal is filtered
        // in place.
        if (bank->targetBuffer != nullptr)
        {
            auto& dry = io.dryWet.dryBuffer;
            // The wet signal passes the crossover, so the dry signal is taken through the bank
            // too. The size test keeps the bank from running past a dry buffer shorter than the
            // block.
            if (dry.getNumChannels() >= 2 && dry.getNumSamples() >= n)
                bank->processDryPath(dry.getWritePointer(0), dry.getWritePointer(1), n);
            if (cachedState.getBool(Keys::MonoLowBandActive))
            {
                float* lowLeft = bank->getBandChannel(0, 0);
                float* lowRight = bank->getBandChannel(0, 1);
                // Both channels get their average: 0.8 and 0.2 become 0.5 and 0.5.
                for (int i = 0; i < n; ++i)
                    lowLeft[i] = lowRight[i] = 0.5f * (lowLeft[i] + lowRight[i]);
            }
            // From here on the modulator and the filter touch only the upper band; the low band
            // waits in the bank for `sumBands`.
            inLeft = bank->getBandChannel(1, 0);
            inRight = bank->getBandChannel(1, 1);
        }
    }
    const bool banded = splitActive && bank->targetBuffer != nullptr;

    float envelope = 0.0f;
    // With both follow amounts at zero the follower is not advanced and the envelope stays 0.
    if (value(cutoffFollow) != 0.0f || value(morphFollow) != 0.0f)
    {
        follower->setTimes(cachedState.getFloat(Keys::FollowAttack),
                           cachedState.getFloat(Keys::FollowRelease), 1.0f);
        // One step per block, from the peaks of both channels, so a single envelope value holds
        // for all n samples.
        envelope = follower->setRateDivisor(blockPeak(left, n), blockPeak(right, n), n);
        ++followerSteps;
    }
    const auto settings = filterSettings(rows, envelope);
    const float cutoffValue = settings.cutoff;

    // The modulator takes the cutoff after the follower has moved it, so its pitch moves with the
    // envelope.
    modulator.setParameters(cutoffValue, cutoffValue, 0.0f, 0.0f, false, false);
    // Full level below 625 Hz, then a straight line in dB that would reach the minimum at 10000
    // Hz. A capped cutoff of 5312.5 Hz is halfway: 4687.5 / 9375 x -90 = -45 dB.
    const float levelDecibels = cutoffValue < 625.0f ? 0.0f
                                                     : (std::min(cutoffValue, modulatorSilentFrom) - 625.0f) /
                                                           9375.0f * modulatorLevel.minimumDecibels;
    modulatorLevel.setGain(levelDecibels, !modulatorLevel.smoothingEnabled);
    for (int i = 0; i < n; ++i)
    {
        modulator.advance();
        float sL = modulator.outputs[0], sR = modulator.outputs[1];
        modulatorLevel.processSample(sL, sR);
        // Shifts the modulator from -1 .. 1 to a gain of 0 .. 1. With the mix below, the result is
        // x (1 + e s): at e = 1 a sample of 0.5 becomes 1.0 for s = 1 and 0 for s = -1.
        const float mL = (0.5f + 0.5f * sL) * inLeft[i];
        const float mR = (0.5f + 0.5f * sR) * inRight[i];
        // Taken once per sample and shared by both channels; a second call would halve the ramp's
        // length and set the channels apart.
        const float e = ampModSmoother.getNextValue();
        // x (1 - e) + 2 e m, written so that a silent modulator (m = x / 2) returns x exactly.
        inLeft[i] += e * (2.0f * mL - inLeft[i]);
        inRight[i] += e * (2.0f * mR - inRight[i]);
    }

    filter->updateSettings(settings, false);
    filter->processBlock(inLeft, inRight, n);
    filter->resetIfOutputNotFinite();
    lastSettings = settings;

    // Only a split block needs this; otherwise the filter has already worked on `left` and `right`
    // themselves.
    if (banded)
        bank->sumBands();

    ViewState state;
    // These are the settings the block was filtered with, envelope included, so the display shows
    // the moved cutoff and morph.
    state.settings = settings;
    state.modelFamily = filter->modelFamily;
    state.splitActive = splitActive;
    state.crossover = crossover;
    state.sampleRate = preparedRate;
    state.dryWet = std::clamp(value(dryWet), 0.0f, 1.0f);
    state.madeFrom = getBlockSettingsStamp();
    viewSnapshot.publish(state);
}

QXVDorrelFilterSettings QXVDorrelFilterNode::filterSettings(const QXVEffectValues& rows,
                                                            float envelope) const noexcept
{
    QXVDorrelFilterSettings settings;
    settings.filterMode = cachedState.getInt(Keys::FilterMode);
    settings.cutoff = cutoffHz(rows.value(cutoff), rows.rangeIndex(cutoff));
    settings.morph = rows.value(morph);
    const float followCutoff = rows.value(cutoffFollow);
    const float followMorph = rows.value(morphFollow);
    // With no follow at all the cutoff skips the curve and stays exact, even outside the curve's
    // span. Once either amount is set, it is held between the minimum and 20000 Hz.
    if (followCutoff != 0.0f || followMorph != 0.0f)
    {
        settings.cutoff = followedCutoff(settings.cutoff, followCutoff, envelope);
        const bool bipolar = rows.rangeIndex(morph) == 1;
        // The bipolar range is twice as wide, hence the factor 2: full follow at envelope 1 takes
        // morph from -1 to 1, or from 0 to 1 in the other range.
        settings.morph = std::clamp(settings.morph + (bipolar ? 2.0f : 1.0f) * followMorph * envelope,
                                    bipolar ? -1.0f : 0.0f, 1.0f);
    }
    settings.resonance = rows.value(normResonance);
    settings.spread = rows.value(spread);
    settings.keyTrack = false;
    settings.note = 60.0f;
    // The filter itself runs fully wet; the node's own mix travels separately in the view state's
    // `dryWet`.
    settings.dryWet = 1.0f;
    return settings;
}

bool QXVDorrelFilterNode::buildViewFromSettings(ViewState& state) const noexcept
{
    // A resting filter's input is silent: its follower's envelope has fallen to nothing.
    const auto rows = settingsRows();
    const auto settings = filterSettings(rows, 0.0f);
    // Field by field: the record is compared byte by byte, and a whole copy
    // would bring the local's padding bytes along.
    state.settings.filterMode = settings.filterMode;
    state.settings.cutoff = settings.cutoff;
    state.settings.resonance = settings.resonance;
    state.settings.spread = settings.spread;
    state.settings.morph = settings.morph;
    state.settings.keyTrack = settings.keyTrack;
    state.settings.note = settings.note;
    state.settings.dryWet = settings.dryWet;
    // Derived from the mode alone, because the live filter may not exist while the node rests.
    state.modelFamily = QXVDorrelFilter::familyOf(settings.filterMode);
    state.splitActive = !cachedState.getBool(Keys::LowBandBypass);
    state.crossover = rows.value(lowCrossoverFreq);
    state.sampleRate = preparedRate;
    state.dryWet = std::clamp(rows.value(dryWet), 0.0f, 1.0f);
    return true;
}

//==============================================================================
void QXVDorrelFilterNode::alignToHostPosition(double position) noexcept
{
    for (auto& oscillator : modulator.oscillators)
    {
        const double f = static_cast<double>(oscillator.frequency);
        const double r = static_cast<double>(preparedRate);
        // Written as negated comparisons so that NaN is skipped too. Such an oscillator keeps its
        // phase.
        if (!(std::abs(f) > 0.0) || !(r > 0.0))
            continue;
        const double period = r / f;
        // The fraction of a cycle reached at the host position: at 48 kHz and 1000 Hz the period
        // is 48 samples, so position 100 gives 4 / 48. Subtracting the floor also wraps negative
        // positions, -0.25 becoming 0.75.
        const double c = std::fmod(position, period) / period + modulator.referencePhase;
        oscillator.phase = QXVOptimizedSineOsc::wrapPhase(c - std::floor(c));
    }
}

void QXVDorrelFilterNode::resyncToHost()
{
    alignToHostPosition(static_cast<double>(getHostTimeInSamples()));
}

void QXVDorrelFilterNode::onReset(bool positionJumped)
{
    // After a jump the phases are left alone here; `resyncToHost` does the same alignment
    // unconditionally.
    if (!positionJumped)
        alignToHostPosition(static_cast<double>(getHostTimeInSamples()));
}

void QXVDorrelFilterNode::applyStateTree(bool)
{
    // Only a state without the mapping flag gets one derived from its mode: modes from 38 up to
    // the last give 1, while 37 or the default 18 gives 0. Storing it means later calls keep the
    // flag as it is.
    if (!nodeState.hasProperty(resonanceMappingKey))
    {
        const int mode = static_cast<int>(nodeState.getProperty(juce::Identifier("FilterMode"), 18));
        const int flag = mode >= firstBipolarResonanceMode && mode < QXVDorrelFilter::numModes ? 1 : 0;
        nodeState.setProperty(resonanceMappingKey, flag, nullptr);
        if (auto* parameter = parameterHandler->parameters[static_cast<size_t>(normResonance)])
            parameter->setTessalyMappingSkipModel(flag);
    }
    _syncParameterRangesFromState();
}

int QXVDorrelFilterNode::getTailSamples() const noexcept
{
    // How long the output must stay below the floor before what the filter
    // holds is inaudible. A biquad cascade or the morph filter shows its state
    // at its output within a period of its lowest pole (the cutoff stays above
    // 8.17 Hz; the crossover's filters are quicker): a quarter of a second. A
    // comb's lines and the phaser's chain may hold a sound longer below the
    // floor, and with the follower or the modulator on, the next sound meets
    // their state: four seconds then, as a resonant comb rings.
    const bool quick =
        filter != nullptr && QXVDorrelFilter::familyOf(cachedState.getInt(Keys::FilterMode)) <= 1 &&
        getParameterValueArrayEntry(cutoffFollow) == 0.0f &&
        getParameterValueArrayEntry(morphFollow) == 0.0f && getParameterValueArrayEntry(ampMod) == 0.0f;
    // At 48 kHz this is 12000 or 192000 samples. Without a filter the longer tail applies.
    return static_cast<int>((quick ? 0.25f : 4.0f) * preparedRate);
}

//==============================================================================
QXVDorrelFilterNode::ViewCurve::ViewCurve() = default;
QXVDorrelFilterNode::ViewCurve::~ViewCurve() = default;

void QXVDorrelFilterNode::ViewCurve::prepare(float sampleRate)
{
    auto fresh = std::make_unique<QXVDorrelFilter>();
    // The curve runs single samples only, so this block size need not match the node's.
    fresh->prepare(sampleRate, 512.0f);
    filter = std::move(fresh);
}

void QXVDorrelFilterNode::ViewCurve::update(const ViewState& state) noexcept
{
    if (filter == nullptr)
        return;
    filter->updateSettings(state.settings, true);
    // The designs are computed at the next sample; one silent sample computes them.
    float left = 0.0f, right = 0.0f;
    filter->processSample(left, right);
    filter->reset();
    // Must come after the silent sample, or the response would still describe the former designs.
    response = filter->makeResponse();
}

void QXVDorrelFilterNode::ViewCurve::getMagnitude(float frequency, float& left, float& right) const noexcept
{
    // Unity gain stands until `prepare` has made a filter, so the curve is flat rather than
    // undefined.
    left = right = 1.0f;
    if (filter != nullptr)
        response.getMagnitude(frequency, left, right);
}

void QXVDorrelFilterNode::ViewCurve::getComplexResponse(float frequency, std::complex<float>& left,
                                                        std::complex<float>& right) const noexcept
{
    left = right = {1.0f, 0.0f};
    if (filter == nullptr)
        return;
    switch (response.modelFamily)
    {
    // Sections in series multiply, so two gains of 0.5 give 0.25, and no active section leaves
    // unity. The bound keeps the count within the array.
    case 0:
        for (size_t k = 0; k < std::min<std::uint64_t>(response.numActiveSections, response.sections.size());
             ++k)
        {
            std::complex<float> l, r;
            response.sections[k].getComplexResponse(frequency, l, r);
            left *= l;
            right *= r;
        }
        break;
    case 1:
        response.morphFilter.getComplexResponse(frequency, left, right);
        break;
    case 2:
        response.combBank.getComplexResponse(frequency, left, right);
        break;
    case 3:
    {
        // The phaser's response replaces the unity start, and the output filter behind it is
        // multiplied on.
        response.phaser.getMagnitudeResponse(frequency, left, right);
        std::complex<float> outLeft, outRight;
        response.phaserOutput.getComplexResponse(frequency, outLeft, outRight);
        left *= outLeft;
        right *= outRight;
        break;
    }
    // An unknown family keeps the unity response set at the top.
    default:
        break;
    }
}
