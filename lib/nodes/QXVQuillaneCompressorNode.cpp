/*
 * Compresses the signal in one to six frequency bands, each with an upward and a downward section,
 * and publishes what a view needs to draw them. A plan is computed from the rows and the cached
 * state, covering crossovers, thresholds, ratios, times, solo and bypass. Each block applies that
 * plan first, since the band count decides whether the splitter runs, then compresses, sums the
 * bands and publishes the gains reached. The view can have the same plan computed from the present
 * settings into its own storage. Forced updates on prepare and on a resync apply the settings
 * outside the block's normal path.
 */
#include "QXVQuillaneCompressorNode.h"

#include "constants/QXVEffectKeys.h"

#include <algorithm>
#include <cmath>

namespace Keys = QXVCompressorKeys;

namespace
{
QXVEffectFrameOptions compressorFrame()
{
    QXVEffectFrameOptions options;
    options.mixLaw = QXVDryWet::linear;
    options.fadesOnStop = false;
    options.outputTrimInsteadOfLimiter = true;
    return options;
}

// std::clamp returns a NaN unchanged, so the finite test comes first. Infinities also take the
// fallback and not the nearer limit.
float clampOr(float value, float low, float high, float fallback) noexcept
{
    return std::isfinite(value) ? std::clamp(value, low, high) : fallback;
}

// Upper edge given to the last band slot, which has no crossover above it. The view's axis ends
// lower, at axisHighHz.
constexpr float topEdgeHz = 22050.0f;
constexpr float axisLowHz = 20.0f;
constexpr float axisHighHz = 20000.0f;
} // namespace

QXVQuillaneCompressorNode::QXVQuillaneCompressorNode(int module, QXVProcessorInterface* processor)
    : QXVEffectNode(module, nodeTypeNumber, processor, compressorFrame())
{
    setVisualisers(&analyserPair, nullptr, nullptr);
    jassert(cachedState.size() == Keys::numStateRows);
    // The state rows are addressed as first row plus band index, so these counts must agree or one
    // band's setting would be read as another's.
    static_assert(Keys::numBands == maxBands && Keys::numCrossovers == maxCrossovers);
    for (auto& band : compressor.bands)
    {
        auto& gain = band.compressor.makeupGain;
        // The same floor that planBands writes for a band silenced by another band's solo, so the
        // gain's range reaches down to it.
        gain.minimumDecibels = bandGainFloorDecibels;
        gain.maximumDecibels = 12.0f;
        gain.fadeStartDecibels = -60.0f;
    }
}

QXVQuillaneCompressorNode::~QXVQuillaneCompressorNode() = default;

void QXVQuillaneCompressorNode::prepareEffect(double sampleRate, int maximumBlockSize)
{
    analyserPair.prepare(sampleRate);
    compressor.prepare(static_cast<float>(sampleRate), static_cast<float>(maximumBlockSize));
    numBands = -1;
    // Forced, so the bands start with the present settings in place; the record published next
    // then already describes them.
    updateBandSettings(true);
    publishViewState();
}

//==============================================================================
float QXVQuillaneCompressorNode::scaleRatio(float s, float r) noexcept
{
    if (!std::isfinite(s) || !std::isfinite(r))
        return 1.0f;
    // Below 1 the scalar shrinks the distance of the ratio from 1, and from 1 upwards it
    // multiplies the ratio by its square; both give r at s = 1. For r = 4, s = 0.5 gives 2.5 and s
    // = 2 gives 16 before the limit. A negative scalar ends at 1, which is no compression.
    const float scaled = s < 1.0f ? std::max(1.0f, s * (r - 1.0f) + 1.0f) : r * s * s;
    return std::clamp(scaled, 1.0f, maxRatio);
}

// Places a frequency on the view's 0 to 1 axis; the centres found with it also steer the adaptive
// times and the tilt.
float QXVQuillaneCompressorNode::bandPosition(float f) noexcept
{
    // Written as a negated comparison so that a NaN lands at 0 too.
    if (!(f > axisLowHz))
        return 0.0f;
    if (f >= axisHighHz)
        return 1.0f;
    // The span is stretched to 1..1000 before the logarithm, so the result runs from 0 to 1: 200
    // Hz gives log10(10) / 3 = 1/3 and 2000 Hz gives 2/3.
    return std::log10((f - axisLowHz) / (axisHighHz - axisLowHz) * 999.0f + 1.0f) / 3.0f;
}

float QXVQuillaneCompressorNode::adaptiveTimeMultiplier(float a, float c) noexcept
{
    if (!std::isfinite(a) || !std::isfinite(c))
        return 1.0f;
    float low = 0.0f, high = 0.0f;
    if (a > 0.0f)
    {
        low = 4.0f * a;
        high = -0.8f * a;
    }
    else if (a < 0.0f)
    {
        low = 0.8f * a;
        high = -4.0f * a;
    }
    return c <= 0.5f ? 1.0f + low * (1.0f - 2.0f * c) : 1.0f + high * (2.0f * c - 1.0f);
}

// Combines one band's own settings with the global ones. An offset of 1 moves a threshold by 24
// dB. The tilt is returned on its own and is not part of downwardThreshold, so a caller has to add
// it.
QXVQuillaneCompressorNode::EffectiveBand QXVQuillaneCompressorNode::effectiveBand(const BandSource& band,
                                                                                  const BandGlobals& globals,
                                                                                  float centre,
                                                                                  int bands) noexcept
{
    EffectiveBand e;
    const float upOffset = 24.0f * globals.upwardThresholdOffset;
    const float downOffset = 24.0f * globals.downwardThresholdOffset;
    e.upwardRatio = scaleRatio(globals.upwardRatioScalar, band.bottomRatio);
    e.downwardRatio = scaleRatio(globals.downwardRatioScalar, band.topRatio);
    e.downwardThreshold = clampOr(band.topThreshold + downOffset, -72.0f, 36.0f, -18.0f);
    // The upward threshold may not pass the downward one, or both sections would work on the same
    // levels. With a downward threshold of -30 dB and an upward one of -20 dB, both end at -30 dB.
    e.upwardThreshold =
        std::min(e.downwardThreshold, clampOr(band.bottomThreshold + upOffset, -72.0f, 36.0f, -40.0f));
    e.output = clampOr(band.outputGain + globals.makeupGain, -72.0f, 36.0f, 0.0f);
    e.tilt = bands >= 2 && globals.tilt != 0.0f ? thresholdTilt(globals.tilt, centre) : 0.0f;
    return e;
}

// Reads bands - 1 upper edges and writes `bands` centres and widths; entries beyond that keep
// their values.
void QXVQuillaneCompressorNode::bandPlacement(int bands, const float* upperEdges, float* centres,
                                              float* widths) noexcept
{
    bands = std::clamp(bands, 1, maxBands);
    if (bands == 1)
    {
        // A single band covers the whole axis, whatever the stored crossovers say.
        centres[0] = 0.5f;
        widths[0] = 1.0f;
        return;
    }
    for (int l = 0; l < bands; ++l)
    {
        const float lower = l == 0 ? axisLowHz : upperEdges[l - 1];
        const float upper = l == bands - 1 ? axisHighHz : upperEdges[l];
        // Crossovers that are close together or out of order would give a band next to no width,
        // or a negative one, so the lower edge moves down to leave a factor of 1.5. Edges at 1000
        // and 1200 Hz become 800 and 1200 Hz. Each band is treated alone, so neighbours may then
        // overlap.
        const float lowerEdge = lower < axisLowHz ? axisLowHz : std::min(lower, upper / 1.5f);
        const float upperEdge = upper < 1.5f * lowerEdge ? 1.5f * lowerEdge : std::min(upper, axisHighHz);
        centres[l] = 0.5f * (bandPosition(lowerEdge) + bandPosition(upperEdge));
        widths[l] = bandPosition(upperEdge) - bandPosition(lowerEdge);
    }
}

// Computes everything a block or the view needs from the settings and changes only the plan. The
// passes build on each other: the placement needs the edges, the times and the tilt need the
// centres, and the solo pass needs to know whether any band in use is soloed.
void QXVQuillaneCompressorNode::planBands(const QXVEffectValues& rows, BandPlan& plan) const noexcept
{
    const auto value = [&rows](int row) { return rows.value(row); };
    const float upScalar = value(upwardRatioScalar);
    const float downScalar = value(downwardRatioScalar);
    const float makeup = value(makeupGainDB);
    const float tiltAmount = value(thresholdTiltDB);
    const float adaptive = cachedState.getFloat(Keys::AdaptiveTimeAmount);

    for (int k = 0; k < maxCrossovers; ++k)
        plan.crossovers[static_cast<size_t>(k)] = cachedState.getFloat(Keys::CrossoverFreq_0 + k);

    // A stored count outside 0..5 would reach past the six bands.
    const int crossoversInUse = std::clamp(cachedState.getInt(Keys::NumberOfCrossovers), 0, maxCrossovers);
    plan.numBands = crossoversInUse + 1;
    const int count = plan.numBands;
    auto& bands = plan.bands;

    for (int k = 0; k < maxBands; ++k)
    {
        auto& info = bands[static_cast<size_t>(k)];
        info.bypass = cachedState.getBool(Keys::BandBypass_0 + k);
        info.solo = cachedState.getBool(Keys::BandSolo_0 + k);
        info.upperEdge = k < maxCrossovers ? plan.crossovers[static_cast<size_t>(k)] : topEdgeHz;
    }

    // Where each band sits on the view's axis (the adaptive times and the tilt depend on it).
    std::array<float, maxBands> edges{}, centres{}, widths{};
    for (int k = 0; k < maxBands; ++k)
        edges[static_cast<size_t>(k)] = bands[static_cast<size_t>(k)].upperEdge;
    bandPlacement(count, edges.data(), centres.data(), widths.data());

    BandGlobals globals;
    globals.upwardRatioScalar = upScalar;
    globals.downwardRatioScalar = downScalar;
    globals.upwardThresholdOffset = value(upwardThresholdOffset);
    globals.downwardThresholdOffset = value(downwardThresholdOffset);
    globals.makeupGain = makeup;
    globals.tilt = tiltAmount;
    for (int k = 0; k < maxBands; ++k)
    {
        auto& info = bands[static_cast<size_t>(k)];
        // Bands out of use keep the centre and width the plan came with.
        if (k < count)
        {
            info.centre = centres[static_cast<size_t>(k)];
            info.width = widths[static_cast<size_t>(k)];
        }
        BandSource source;
        source.topThreshold = cachedState.getFloat(Keys::TopThreshold_0 + k);
        source.bottomThreshold = cachedState.getFloat(Keys::BottomThreshold_0 + k);
        source.topRatio = cachedState.getFloat(Keys::TopRatio_0 + k);
        source.bottomRatio = cachedState.getFloat(Keys::BottomRatio_0 + k);
        source.outputGain = cachedState.getFloat(Keys::OutputGain_0 + k);
        const auto e = effectiveBand(source, globals, info.centre, count);
        auto& band = info.settings;
        // Starting from defaults and writing the times and thresholds afresh keeps the scaling and
        // the tilt further down from piling up from block to block.
        band = QXVDualCompressorSettings{};
        band.upwardRatio = e.upwardRatio;
        band.downwardRatio = e.downwardRatio;
        band.downwardThreshold = e.downwardThreshold;
        band.upwardThreshold = e.upwardThreshold;
        band.makeupDecibels = e.output;
        band.attackTime = value(attackSec);
        band.releaseTime = value(releaseSec);
        band.kneeWidth = value(softKneeDB);
        band.channelLink = value(channelLinkAmount);
        band.maximumUpwardGain = 36.0f;
        band.bypassed = info.bypass ? 1 : 0;
    }

    plan.anySolo = false;
    for (int k = 0; k < count; ++k)
    {
        auto& info = bands[static_cast<size_t>(k)];
        // A bypassed band passes at unity, without its output gain.
        if (info.bypass)
            info.settings.makeupDecibels = 0.0f;
        plan.anySolo = plan.anySolo || info.solo;
    }
    // Runs after the bypass step so that solo wins: a band that is not soloed falls to the floor
    // even if bypassed, while a band both soloed and bypassed is heard uncompressed at 0 dB. Solos
    // on bands out of use do not count.
    for (int k = 0; k < count && plan.anySolo; ++k)
    {
        auto& info = bands[static_cast<size_t>(k)];
        if (!info.solo)
        {
            info.settings.bypassed = 1;
            info.settings.makeupDecibels = bandGainFloorDecibels;
        }
    }

    for (int k = 0; k < count; ++k)
    {
        auto& info = bands[static_cast<size_t>(k)];
        info.tilt = 0.0f;
        info.timeMultiplier = 1.0f;
        // With one band there is no low or high to tell apart, so its times and threshold stay as
        // set.
        if (count >= 2)
        {
            info.timeMultiplier = adaptiveTimeMultiplier(adaptive, info.centre);
            // With an adaptive amount of 1 and a centre of 0.25 the factor is 1 + 4 x 0.5 = 3, so
            // an attack of 10 ms becomes 30 ms.
            info.settings.attackTime *= info.timeMultiplier;
            info.settings.releaseTime *= info.timeMultiplier;
            if (tiltAmount != 0.0f)
            {
                info.tilt = thresholdTilt(tiltAmount, info.centre);
                info.settings.downwardThreshold += info.tilt;
            }
        }
    }
}

// Carries the plan into the splitter and the compressors. `force` is passed on to both and is set
// on prepare and resync, not by a normal block.
void QXVQuillaneCompressorNode::updateBandSettings(bool force) noexcept
{
    // Seeds the plan with the last bands, because planBands leaves the placement of unused ones
    // alone.
    plan.bands = bandInfo;
    planBands(blockRows(), plan);
    bandInfo = plan.bands;
    crossoverList = plan.crossovers;
    numBands = plan.numBands;
    anySolo = plan.anySolo;

    std::array<float, maxCrossovers> bankCrossovers{};
    // One crossover fewer than there are bands; the last band's upper edge is not a crossover.
    for (int k = 0; k + 1 < numBands; ++k)
        bankCrossovers[static_cast<size_t>(k)] = bandInfo[static_cast<size_t>(k)].upperEdge;
    compressor.splitter.setCrossoverFrequencies(numBands, bankCrossovers.data(), force);

    for (int k = 0; k < numBands; ++k)
    {
        const auto& info = bandInfo[static_cast<size_t>(k)];
        auto& band = compressor.bands[static_cast<size_t>(k)];
        band.source = info.settings;
        band.compressor.settings = info.settings;
        band.compressor.applySettings(force);
        if (force)
            band.compressor.makeupGain.isRamping = true;
    }
}

void QXVQuillaneCompressorNode::processEffect(float* left, float* right, int n, bool inputClear) noexcept
{
    updateBandSettings(false);
    if (inputClear)
    {
        juce::FloatVectorOperations::clear(left, n);
        juce::FloatVectorOperations::clear(right, n);
    }
    // Read once per block, so the decoding at the end matches the encoding here even if the
    // setting changes in between. In this mode the bands see mid as left and side as right.
    const bool midSide = cachedState.getBool(Keys::MidSideActive);
    if (midSide)
        encodeMidSide(left, right, n);

    // One band needs no splitter, so the samples are compressed in place. Both channels go in
    // together, which lets the channel link weigh one against the other.
    if (numBands < 2)
    {
        auto& band = compressor.bands[0].compressor;
        for (int i = 0; i < n; ++i)
            band.processSample(left[i], right[i]);
    }
    else
    {
        auto& bank = compressor.splitter;
        float* channels[2] = {left, right};
        // Wraps the two channel pointers without copying, so the view must not be used after this
        // block.
        juce::AudioBuffer<float> view(channels, 2, n);
        bank.splitIntoBands(view);
        if (bank.targetBuffer != nullptr)
        {
            for (int k = 0; k < numBands; ++k)
            {
                float* bandLeft = bank.getBandChannel(k, 0);
                float* bandRight = bank.getBandChannel(k, 1);
                auto& band = compressor.bands[static_cast<size_t>(k)].compressor;
                for (int i = 0; i < n; ++i)
                    band.processSample(bandLeft[i], bandRight[i]);
            }
            bank.sumBands();
            // The dry path carries the all-pass phase of the summed bands.
            auto& dry = io.dryWet.dryBuffer;
            // The dry path is only filtered when it has both channels and the whole block;
            // otherwise the pointers would not cover n samples.
            if (dry.getNumChannels() >= 2 && dry.getNumSamples() >= n)
                bank.processDryPath(dry.getWritePointer(0), dry.getWritePointer(1), n);
        }
        bank.publishResponses();
    }

    if (midSide)
        decodeMidSide(left, right, n);
    // Comes after the processing, so the record holds the gains this block ended with.
    publishViewState();
}

void QXVQuillaneCompressorNode::publishViewState() noexcept
{
    ViewState state;
    // A negative count means that no bands have been set up yet, and the view gets 0.
    state.numBands = std::max(numBands, 0);
    state.crossovers = crossoverList;
    state.wet = getParameterValueArrayEntry(dryWet);
    for (int k = 0; k < maxBands; ++k)
    {
        const auto& band = compressor.bands[static_cast<size_t>(k)].compressor;
        const auto& info = bandInfo[static_cast<size_t>(k)];
        const auto index = static_cast<size_t>(k);
        state.bandGainDecibels[index] = band.makeupGain.lastDecibels;
        state.upwardGainLeft[index] = band.upwardSection.gainLeft;
        state.upwardGainRight[index] = band.upwardSection.gainRight;
        state.downwardGainLeft[index] = band.downwardSection.gainLeft;
        state.downwardGainRight[index] = band.downwardSection.gainRight;
        // This is the flag in effect, so a band silenced by another's solo shows as bypassed as
        // well.
        state.bypass[index] = info.settings.bypassed != 0;
        state.solo[index] = info.solo;
        state.centre[index] = info.centre;
        state.width[index] = info.width;
    }
    state.madeFrom = getBlockSettingsStamp();
    viewSnapshot.publish(state);
}

// Works on a plan of its own, so the one the running block uses is not touched. The stamp is left
// to the caller.
bool QXVQuillaneCompressorNode::buildViewFromSettings(ViewState& state) const noexcept
{
    BandPlan settings;
    planBands(settingsRows(), settings);
    // The meters' gains stay as the last block left them: they move only with sound.
    state.numBands = settings.numBands;
    state.crossovers = settings.crossovers;
    state.wet = settingsRows().value(dryWet);
    for (int k = 0; k < maxBands; ++k)
    {
        const auto index = static_cast<size_t>(k);
        const auto& info = settings.bands[index];
        // Shows the gain the band is heading for, where a published record holds the one last
        // reached. Unused bands keep the value passed in.
        if (k < settings.numBands)
            state.bandGainDecibels[index] = info.settings.makeupDecibels;
        state.bypass[index] = info.settings.bypassed != 0;
        state.solo[index] = info.solo;
        state.centre[index] = info.centre;
        state.width[index] = info.width;
    }
    return true;
}

//==============================================================================
void QXVQuillaneCompressorNode::resyncToHost()
{
    // A start applies the settings with force; the envelopes are not cleared here.
    updateBandSettings(true);
}

// Nothing here depends on the host position, and the next block applies the settings anyway, so
// the compressors carry on from where they were.
void QXVQuillaneCompressorNode::onReset(bool) {}
