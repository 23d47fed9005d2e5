/*
 * Drives, filters and distorts stereo audio, either whole or only in the middle of three bands.
 * Preparation comes first, since it sizes the buffers and fixes the oversampling factor and its
 * latency. Each processing call then refreshes the squash, distortion and display settings once
 * and works through the audio in pieces: drive, resonance, bass, optional split, squash and
 * shaping at the raised rate, auto gain, optional recombination, damping. The dry signal and the
 * outer bands bypass the oversampler, so delay lines hold them back by its latency. The static
 * helpers turn stored settings into filter and dynamics values, which keeps the display and the
 * sound on the same formulas.
 */
#include "QXVMultiJorvinDistortionNode.h"

#include "constants/QXVEffectKeys.h"
#include "graph/QXVNodeHandler_Parameters.h"
#include "managers/modulation/QXVParameter.h"

#include <algorithm>
#include <cmath>

using K = QXVDistortionKeys::StateRow;

namespace
{
constexpr float butterworthQ = 0.70710677f;
// Bends the ratio curve so that half squash lands on a ratio of 4: 0.5 to the power 1 / 0.818 is
// about 0.4286, times 7 is 3, plus 1.
constexpr float squashSkew = 0.8180679f;
constexpr float defaultCrossover1 = 160.0f;
constexpr float defaultCrossover2 = 2500.0f;

// A free function because its result goes to the base constructor, before this class's own members
// exist.
QXVEffectFrameOptions distortionFrame()
{
    QXVEffectFrameOptions options;
    options.mixLaw = QXVDryWet::linear;
    options.fadesOnStop = true;
    options.outputTrimInsteadOfLimiter = true;
    return options;
}

// Replaces NaN and both infinities. It has to run ahead of a clamp, because std::clamp lets NaN
// through; an infinite setting therefore becomes the fallback, not the nearest range end.
float finiteOr(float value, float fallback) noexcept
{
    return std::isfinite(value) ? value : fallback;
}

// The callers here place the fade start 12 dB above the low end, for example -36 and -24 for the
// drive; keep that distance when changing a range.
void setRange(QXVGain& gain, float low, float high, float floor) noexcept
{
    gain.minimumDecibels = low;
    gain.maximumDecibels = high;
    gain.fadeStartDecibels = floor;
}
} // namespace

QXVMultiJorvinDistortionNode::QXVMultiJorvinDistortionNode(int module, QXVProcessorInterface* processor)
    : QXVEffectNode(module, nodeTypeNumber, processor, distortionFrame())
{
    // The band widget's axis, 20 Hz to 20 kHz; the analyser's own level range.
    setUpOutputAnalyser(analyser, 20.0f, 20000.0f, -80.0f, 12.0f);
    setVisualisers(nullptr, &analyser, &oscilloscope);
    // Settings are read by row number through K, so the cached set must have exactly as many rows
    // as the enum.
    jassert(cachedState.size() == QXVDistortionKeys::numStateRows);
    setRange(drive, -36.0f, 12.0f, -24.0f);
    setRange(autoGain, -300.0f, 12.0f, -288.0f);
    bands.setMaxNumBands(3);
    for (auto& gain : bandGains)
        setRange(gain, -24.0f, 12.0f, -12.0f);
    oversampler.isAutomatic = true;
    oversampler.targetRate = targetRate;
    oversampler.isMaxQuality = true;
    oversampler.setChannels(2, 2);
    // Started last, when the rest of the node has been set up.
    shapeLinkPoll.start();
}

QXVMultiJorvinDistortionNode::~QXVMultiJorvinDistortionNode()
{
    // Stopped here, while the members still exist, because they are destroyed as soon as this body
    // ends.
    shapeLinkPoll.stop();
}

//==============================================================================
QXVMultiJorvinDistortionNode::SquashSettings QXVMultiJorvinDistortionNode::squashSettings(float s) noexcept
{
    // At 0 the threshold is -24 dB, the ratio 1, the knee 48 dB and the link 1. At 1 they are 0
    // dB, 8, 0 dB and 0. At 0.5 they are -12 dB, about 4, 24 dB and 0.5.
    s = std::clamp(finiteOr(s, 0.0f), 0.0f, 1.0f);
    SquashSettings out;
    out.threshold = 24.0f * s - 24.0f;
    out.ratio = 1.0f + 7.0f * std::pow(s, 1.0f / squashSkew);
    // The knee is twice the threshold's distance below 0 dB, so its upper half ends at 0 dB for
    // every amount.
    out.knee = std::max(0.0f, -2.0f * out.threshold);
    out.link = 1.0f - s;
    return out;
}

QXVMultiJorvinDistortionNode::ShelfSettings QXVMultiJorvinDistortionNode::bassShelf(float b) noexcept
{
    b = std::clamp(finiteOr(b, 0.0f), 0.0f, 1.0f);
    // x falls exponentially from 31.62 to 1 as the boost rises, so the shelf moves down as it gets
    // louder: 640 Hz at no boost, about 165 Hz with 12 dB at 0.5, and 80 Hz with 24 dB at 1. The Q
    // falls from about 0.94 to 0.47 along the same curve.
    const float x = std::pow(31.622776f, 1.0f - b);
    ShelfSettings out;
    out.frequency = 80.0f + 560.0f * (x - 1.0f) / 30.622776f;
    out.q = 0.47140452f * (1.0f + (x - 1.0f) / 30.622776f);
    out.gain = 24.0f * b;
    return out;
}

float QXVMultiJorvinDistortionNode::resonanceQ(float gainDecibels) noexcept
{
    // The sign is dropped, so a cut is as wide as a boost of the same size.
    const float g = std::abs(finiteOr(gainDecibels, 0.0f));
    // The two branches meet at 12 dB, where both give 1. Below that the factor falls to 0.5 at 0
    // dB; above it grows with the gain, so 24 dB gives 2 and a Q of about 1.41.
    const float q = g >= 12.0f ? g / 12.0f : 0.5f + g * 0.5f / 12.0f;
    return butterworthQ * q;
}

float QXVMultiJorvinDistortionNode::dampingCutoff(float d) noexcept
{
    // Damping runs against the cutoff: 0 gives 22 kHz, 0.5 about 2.3 kHz and 1 gives 320 Hz.
    // Values outside 0..1 stop at these ends, and NaN counts as no damping.
    const float p = 1.0f - finiteOr(d, 0.0f);
    if (p <= 0.0f)
        return 320.0f;
    if (p >= 1.0f)
        return 22000.0f;
    return 320.0f + 21680.0f * (std::pow(100.0f, p) - 1.0f) / 99.0f;
}

float QXVMultiJorvinDistortionNode::autoGainDecibels(float d) noexcept
{
    // Takes back the square root of the drive in decibels, so 9 dB of drive gives -3 dB. Zero,
    // negative or non-finite drive gives 0 dB; a drive below 0 is not made up for.
    return d > 0.0f && std::isfinite(d) ? -std::sqrt(d) : 0.0f;
}

int QXVMultiJorvinDistortionNode::stageCount(int numberOfStages) noexcept
{
    // The setting is a choice counted from 0: 0 or less means one pass, 1 or more means two.
    return numberOfStages >= 1 ? 2 : 1;
}

int QXVMultiJorvinDistortionNode::algorithmOfType(int type) noexcept
{
    using Dsp = QXVMultiJorvinDistortion;
    namespace Types = QXVDistortionKeys;
    static_assert(static_cast<int>(Types::numTypeFamilies) == static_cast<int>(Dsp::numFamilies) &&
                      Types::typesPerFamily == Dsp::algorithmsPerFamily,
                  "both numberings have five families of six");
    // The DSP's family of each stored family, in QXVDistortionKeys::TypeFamily order.
    constexpr Dsp::Family families[Types::numTypeFamilies] = {Dsp::waveshape, Dsp::wavefold, Dsp::noise,
                                                              Dsp::bitReduction, Dsp::sampleReduction};
    type = std::clamp(type, 0, Dsp::numAlgorithms - 1);
    // Only the family is remapped; the place inside it stays. Type 13 is 13 / 6 = 2 and 13 % 6 =
    // 1, so it becomes algorithm 1 of the DSP's noise family.
    return families[type / Types::typesPerFamily] * Dsp::algorithmsPerFamily + type % Types::typesPerFamily;
}

//==============================================================================
void QXVMultiJorvinDistortionNode::prepareEffect(double sampleRate, int maximumBlockSize)
{
    analyser.setSampleRate(sampleRate);
    oscilloscope.prepare(sampleRate);
    const auto r = static_cast<float>(sampleRate);
    // At least 1, because the loop in processEffect advances by this amount and would not end with
    // 0.
    blockCapacity = std::max(1, maximumBlockSize);
    const auto b = static_cast<float>(blockCapacity);
    drive.prepare(r, b);
    autoGain.prepare(r, b);
    resonance.prepare(r, b);
    dampingFilter.prepare(r, b);
    bass.prepare(r, b);
    bands.prepare(r, b);
    refilter.prepare(r, b);
    for (auto& gain : bandGains)
        gain.prepare(r, b);
    wet.setSize(2, blockCapacity, false, true, false);

    // The factor and latency are read only after this call, and everything that runs at the raised
    // rate is prepared after them. With a factor of 4, 48 kHz and 512 samples become 192 kHz and
    // 2048 samples.
    oversampler.prepare(r, b);
    oversampler.setChannels(2, 2);
    const int factor = oversampler.getOversamplingFactor();
    latency = factor > 1 ? std::max(0, oversampler.getLatencyInSamples()) : 0;
    // The latency is reported only when it has changed.
    if (latency != getLatencySamples())
        setLatencySamples(latency);
    processingRate = r * static_cast<float>(factor);
    squasher.prepare(r * static_cast<float>(factor), b * static_cast<float>(factor));
    distortion.prepare(r * static_cast<float>(factor), b * static_cast<float>(factor));
    // All three lines must match the oversampler's delay, or the dry signal and outer bands would
    // comb against the distorted path.
    for (auto* line : {&dryLine, &lowLine, &highLine})
        line->setDelay(latency);
    updateEffect(true, 0);
}

QXVMultiJorvinDistortionNode::DisplayRecord QXVMultiJorvinDistortionNode::makeDisplayRecord() const noexcept
{
    DisplayRecord d;
    // The distortion keeps the negative half's shaper in stage 0 and the positive half's in stage
    // 1.
    d.positiveAlgorithm = distortion.stages[1].algorithm;
    d.negativeAlgorithm = distortion.stages[0].algorithm;
    d.positiveAmount = distortion.stages[1].amount;
    d.negativeAmount = distortion.stages[0].amount;
    d.blendPosition = getParameterValueArrayEntry(blendPosition);
    d.smoothBlend = cachedState.getBool(K::SmoothBlendModeActive);
    d.stageCount = static_cast<int>(distortion.passCount);
    d.squash = squashSettings(getParameterValueArrayEntry(squash));
    d.driveGain = drive.linearGain;
    d.autoGain = autoGain.linearGain;
    d.autoGainActive = cachedState.getBool(K::AutoGainCompActive);
    d.processingRate = processingRate;
    return d;
}

// Fills the record from the stored settings, where makeDisplayRecord reads the running DSP. A
// non-finite drive leaves the caller's drive gain in place, and so does an inactive auto gain with
// its own value.
bool QXVMultiJorvinDistortionNode::buildDisplayFromSettings(DisplayRecord& d) const noexcept
{
    const auto rows = settingsRows();
    const auto stages = stageCount(cachedState.getInt(K::NumberOfStages));
    d.positiveAlgorithm = std::clamp(algorithmOfType(cachedState.getInt(K::PositiveDistType)), 0,
                                     QXVMultiJorvinDistortion::numAlgorithms - 1);
    d.negativeAlgorithm = std::clamp(algorithmOfType(cachedState.getInt(K::NegativeDistType)), 0,
                                     QXVMultiJorvinDistortion::numAlgorithms - 1);
    d.positiveAmount = rows.value(positiveShape);
    d.negativeAmount = rows.value(negativeShape);
    d.blendPosition = rows.value(blendPosition);
    d.smoothBlend = cachedState.getBool(K::SmoothBlendModeActive);
    d.stageCount = stages >= 2 ? 2 : 1;
    const auto sq = squashSettings(rows.value(squash));
    d.squash.threshold = sq.threshold;
    d.squash.ratio = sq.ratio;
    d.squash.knee = sq.knee;
    d.squash.link = sq.link;
    const float driveDb = rows.value(driveGain);
    if (std::isfinite(driveDb))
        d.driveGain = drive.linearFor(driveDb);
    d.autoGainActive = cachedState.getBool(K::AutoGainCompActive);
    if (d.autoGainActive)
        d.autoGain = autoGain.linearFor(autoGainDecibels(driveDb));
    d.processingRate = processingRate;
    return true;
}

void QXVMultiJorvinDistortionNode::updateEffect(bool immediate, int) noexcept
{
    const auto sq = squashSettings(getParameterValueArrayEntry(squash));
    squasher.setParameters(QXVDynamicsHQ::upward, 0.0f, 0.005f, sq.threshold, sq.ratio, sq.link, 48.0f,
                           sq.knee, 2, false);

    float frequency = getParameterValueArrayEntry(resonanceFreq);
    const auto* parameter = parameterHandler->parameters[static_cast<size_t>(resonanceFreq)];
    // With a range index above 0 the value is a note number, not Hz: 69 gives 440 Hz and 81 gives
    // 880 Hz.
    if (parameter != nullptr && parameter->getAudioRangeIndex() > 0)
        frequency = 440.0f * std::pow(2.0f, (frequency - 69.0f) / 12.0f);
    resonanceHz = finiteOr(frequency, 600.0f);

    distortion.setParameters(
        getParameterValueArrayEntry(positiveShape), getParameterValueArrayEntry(negativeShape),
        getParameterValueArrayEntry(blendPosition), algorithmOfType(cachedState.getInt(K::PositiveDistType)),
        algorithmOfType(cachedState.getInt(K::NegativeDistType)),
        stageCount(cachedState.getInt(K::NumberOfStages)), cachedState.getBool(K::SmoothBlendModeActive),
        immediate);
    // Built after distortion.setParameters, whose stages it reads. Drive and auto gain are set
    // later, in the block loop, so the record carries their gains from earlier processing.
    auto record = makeDisplayRecord();
    record.madeFrom = getBlockSettingsStamp();
    displaySnapshot.publish(record);
}

void QXVMultiJorvinDistortionNode::applyShapeLink()
{
    if (!cachedState.getBool(K::LinkDistShapes))
    {
        // -1 lies outside a parameter's normalised 0..1 range, so the first call after linking
        // sees the positive shape as moved and the negative one follows: 0.3 and 0.7 both become
        // 0.3.
        lastPositive = lastNegative = -1.0f;
        return;
    }
    auto* positive = parameterHandler->parameters[static_cast<size_t>(positiveShape)];
    auto* negative = parameterHandler->parameters[static_cast<size_t>(negativeShape)];
    if (positive == nullptr || negative == nullptr)
        return;
    float p = positive->getValue();
    float n = negative->getValue();
    // The positive shape is tested first and wins when both have moved. Remembering the shared
    // value afterwards keeps the write to the other parameter from counting as a new move.
    if (p != lastPositive)
    {
        if (n != p)
            negative->setValueNotifyingHost(p);
        n = p;
    }
    else if (n != lastNegative)
    {
        positive->setValueNotifyingHost(n);
        p = n;
    }
    lastPositive = p;
    lastNegative = n;
}

//==============================================================================
void QXVMultiJorvinDistortionNode::processStages(float* l, float* r, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        float x = l[i], y = r[i];
        float gL = 0.0f, gR = 0.0f;
        squasher.process(x, y, gL, gR);
        // 0 dB (no squash, or a loud sample) is a gain of exactly 1: no power of ten.
        const float left = gL == 0.0f ? 1.0f : std::pow(10.0f, gL / 20.0f);
        x *= left;
        // Fully linked channels get equal gains, so the left channel's power of ten is reused.
        y *= gL == gR ? left : (gR == 0.0f ? 1.0f : std::pow(10.0f, gR / 20.0f));
        distortion.processSample(x, y);
        l[i] = x;
        r[i] = y;
    }
}

void QXVMultiJorvinDistortionNode::processEffect(float* left, float* right, int total, bool) noexcept
{
    // Leaves the audio untouched until prepareEffect has run; the negated test also catches a NaN
    // rate.
    if (!(distortion.sampleRate > 0.0f) || wet.getNumChannels() < 2)
        return;
    updateEffect(false, total);
    const bool filters = !cachedState.getBool(K::FiltersBypass);
    const bool multiBand = cachedState.getBool(K::MultiBandActive);
    const float driveDb = getParameterValueArrayEntry(driveGain);
    auto& dry = io.dryWet.dryBuffer;
    const int factor = oversampler.getOversamplingFactor();

    // The wet buffer and the oversampler are sized for blockCapacity, so longer calls are cut up:
    // 1200 samples at a capacity of 512 run as 512, 512 and 176.
    for (int start = 0; start < total; start += blockCapacity)
    {
        const int n = std::min(blockCapacity, total - start);
        float* l = left + start;
        float* r = right + start;
        if (dry.getNumChannels() >= 2 && dry.getNumSamples() >= start + n)
            dryLine.process(dry.getWritePointer(0, start), dry.getWritePointer(1, start), n);

        drive.setGain(driveDb, false);
        drive.processStereo(l, r, n);
        if (filters)
        {
            const float rg = getParameterValueArrayEntry(resonanceGain);
            resonance.setParameters(QXVIIRType::peak, resonanceHz, resonanceQ(rg), 0.0f, rg, false);
            resonance.processStereo(l, r, n);
            const auto shelf = bassShelf(getParameterValueArrayEntry(bassBoost));
            bass.setParameters(QXVIIRType::lowShelf, shelf.frequency, shelf.q, 0.0f, shelf.gain, false);
            bass.processStereo(l, r, n);
        }

        // Both buffers only refer to memory held elsewhere. The constructor copies the channel
        // pointers, so the temporary array need not outlive this line.
        juce::AudioBuffer<float> whole(std::array<float*, 2>{l, r}.data(), 2, n);
        juce::AudioBuffer<float> middle(wet.getArrayOfWritePointers(), 2, n);
        float crossovers[2] = {};
        if (multiBand)
        {
            // Drive is applied before the split, so the outer bands take its positive part back
            // through their gains. With 6 dB of drive, a stored low gain of -20 becomes -26, which
            // is why the range's low end moves from -24 to -30 as well.
            const float d = std::max(driveDb, 0.0f);
            setRange(bandGains[0], -24.0f - d, 12.0f, -12.0f - d);
            setRange(bandGains[2], -24.0f - d, 12.0f, -12.0f - d);
            bandGains[0].setGain(cachedState.getFloat(K::MultibandGain1) - d, false);
            bandGains[1].setGain(cachedState.getFloat(K::MultibandGain2), false);
            bandGains[2].setGain(cachedState.getFloat(K::MultibandGain3) - d, false);
            // Stored crossovers in either order are used ascending; NaN reads the default.
            const float a = finiteOr(cachedState.getFloat(K::MultibandCrossover1), defaultCrossover1);
            const float b = finiteOr(cachedState.getFloat(K::MultibandCrossover2), defaultCrossover2);
            crossovers[0] = std::min(a, b);
            crossovers[1] = std::max(a, b);
            bands.setCrossoverFrequencies(3, crossovers, false);
            bands.splitIntoBands(whole);
            if (dry.getNumChannels() >= 2 && dry.getNumSamples() >= start + n)
                bands.processDryPath(dry.getWritePointer(0, start), dry.getWritePointer(1, start), n);
            // The middle band is filtered again to remove what the distortion added outside the
            // crossovers. The outer bands get all-passes at the same frequencies, which leave
            // their level alone and turn only the phase. The settings are kept current even while
            // refiltering is off.
            refilter.lowFirst.setParameters(QXVIIRType::allPass, crossovers[0], butterworthQ, 0.0f, 0.0f,
                                            false);
            refilter.lowSecond.setParameters(QXVIIRType::allPass, crossovers[1], butterworthQ, 0.0f, 0.0f,
                                             false);
            refilter.middleFirst.setParameters(QXVIIRType::highPass, crossovers[0], false);
            refilter.middleSecond.setParameters(QXVIIRType::lowPass, crossovers[1], false);
            refilter.highFirst.setParameters(QXVIIRType::allPass, crossovers[0], butterworthQ, 0.0f, 0.0f,
                                             false);
            refilter.highSecond.setParameters(QXVIIRType::allPass, crossovers[1], butterworthQ, 0.0f, 0.0f,
                                              false);
            // The middle band is delayed by the oversampler, so the outer bands wait as long
            // before the three are summed.
            lowLine.process(bands.getBandChannel(0, 0), bands.getBandChannel(0, 1), n);
            highLine.process(bands.getBandChannel(2, 0), bands.getBandChannel(2, 1), n);
            middle.copyFrom(0, 0, bands.getBandChannel(1, 0), n);
            middle.copyFrom(1, 0, bands.getBandChannel(1, 1), n);
        }
        auto& path = multiBand ? middle : whole;

        auto& up = oversampler.processSamplesUp(path);
        // At a factor of 1 nothing is brought back down afterwards, so the stages must then be
        // working on the path's own samples.
        processStages(up.getWritePointer(0), up.getWritePointer(1), factor > 1 ? n * factor : n);
        if (factor > 1)
            oversampler.processSamplesDown(path);

        // Acts on the distorted path only; in multi-band mode the outer bands have their drive
        // undone by their band gains instead.
        if (cachedState.getBool(K::AutoGainCompActive))
        {
            autoGain.setGain(autoGainDecibels(driveDb), false);
            autoGain.processStereo(path.getWritePointer(0), path.getWritePointer(1), n);
        }

        if (multiBand)
        {
            float* bandL[3] = {bands.getBandChannel(0, 0), middle.getWritePointer(0),
                               bands.getBandChannel(2, 0)};
            float* bandR[3] = {bands.getBandChannel(0, 1), middle.getWritePointer(1),
                               bands.getBandChannel(2, 1)};
            for (int band = 0; band < 3; ++band)
                bandGains[static_cast<size_t>(band)].processStereo(bandL[band], bandR[band], n);
            if (cachedState.getBool(K::RefilterActive))
                for (int band = 0; band < 3; ++band)
                    for (int i = 0; i < n; ++i)
                        refilter.processSample(band, bandL[band][i], bandR[band][i]);
            // Solo leaves only the middle band audible. The outer bands are still filtered and
            // delayed, so their states are up to date when solo ends.
            if (cachedState.getBool(K::BandSoloActive))
            {
                juce::FloatVectorOperations::copy(l, bandL[1], n);
                juce::FloatVectorOperations::copy(r, bandR[1], n);
            }
            else
            {
                // Overwrites the driven full-band signal that l and r still hold from before the
                // split.
                for (int i = 0; i < n; ++i)
                {
                    l[i] = bandL[0][i] + bandL[1][i] + bandL[2][i];
                    r[i] = bandR[0][i] + bandR[1][i] + bandR[2][i];
                }
            }
        }

        if (filters)
        {
            // Comes after the bands are summed, so it darkens the harmonics of the distortion too,
            // and in multi-band mode also the clean outer bands.
            dampingFilter.setParameters(QXVIIRType::firstOrderLowPass,
                                        dampingCutoff(getParameterValueArrayEntry(damping)), butterworthQ,
                                        0.0f, 0.0f, false);
            dampingFilter.processStereo(l, r, n);
        }
    }
}

void QXVMultiJorvinDistortionNode::clearEffect() noexcept
{
    // Only the oversampler's filters: the other states carry on.
    if (auto* stages = oversampler.getOversampling())
        stages->reset();
}

// A position jump keeps the held samples. Any other reset clears the hold state of the noise and
// sample-reduction stages in all passes, including one that is not in use at present, so no old
// value sounds when it is switched in.
void QXVMultiJorvinDistortionNode::onReset(bool positionJumped)
{
    if (positionJumped)
        return;
    const auto clearHold = [](QXVStatefulDegredationBase& stage)
    {
        stage.heldValue = 0.0f;
        stage.counter = 0;
        stage.phase = 0.0f;
    };
    for (auto& pass : distortion.passes)
    {
        for (auto* group : {&pass.leftNoise, &pass.rightNoise})
            for (auto& noise : *group)
                clearHold(noise);
        for (auto* group : {&pass.leftSample, &pass.rightSample})
            for (auto& sample : *group)
                clearHold(sample);
    }
}
