/*
 * Runs a stereo frequency shifter with a filtered feedback delay, oversampled, as the effect of
 * the common effect frame. For each chunk of a block, processEffect copies the pair into work,
 * upsamples it, lets updateEffect turn rows and stored settings into engine values, runs the
 * engine sample by sample and downsamples. It then delays the frame's dry copy by the
 * oversampler's latency, so that dry and wet line up in the mix. updateEffect also decides on
 * resets and publishes what the view draws. The message thread can build the same kind of record
 * from the settings through the shared helpers centreFrequency and shiftFrequencies. prepareEffect
 * has to come first, since it sets the rates and buffers that the rest relies on.
 */
#include "QXVGraddoShifterNode.h"

#include "graph/QXVNodeHandler_Parameters.h"
#include "managers/modulation/QXVParameter.h"
#include "parameters/QXVSyncRates.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float butterworthQ = 0.70710677f;
constexpr int frequencyTempoMapping = 3;
constexpr int frequencyNoteMapping = 1;
// The exponent k of the display's log scale of shift frequencies about B.
constexpr double shiftScaleConstant = 2.0;

// One period of sin(2 pi x + sin 2 pi x), the self-modulated source's table.
std::array<float, QXVSineTable::size + 1> makeSelfModulatedTable()
{
    std::array<float, QXVSineTable::size + 1> values{};
    for (int i = 0; i < QXVSineTable::size; ++i)
    {
        const double x = 2.0 * juce::MathConstants<double>::pi * i / QXVSineTable::size;
        values[static_cast<size_t>(i)] = static_cast<float>(std::sin(x + std::sin(x)));
    }
    // The extra entry closes the period with the value of entry 0, sin(0 + sin 0) = 0, so a lookup
    // between the last entry and the next has both neighbours.
    values[QXVSineTable::size] = 0.0f;
    return values;
}

// Built once at start-up; the audio thread only takes its address.
const std::array<float, QXVSineTable::size + 1> selfModulatedTable = makeSelfModulatedTable();

// Nearest integer, halves away from zero (0 for a value that is not finite).
int nearestAway(float value) noexcept
{
    // The clamp comes before the conversion, so a huge value cannot overflow the int. 2.5 gives 3
    // here, while nearestEven gives 2 under the default rounding mode.
    return std::isfinite(value) ? static_cast<int>(std::lround(std::clamp(value, -1.0e6f, 1.0e6f))) : 0;
}

// Nearest integer, halves to even.
int nearestEven(float value) noexcept
{
    return std::isfinite(value) ? static_cast<int>(std::nearbyint(std::clamp(value, -1.0e6f, 1.0e6f))) : 0;
}

// Turns a position from 0 to 1 on the audio scale into Hz and is the inverse of
// audioScalePosition. Since 19980 / 999 is 20, the law is 20 * 1000^q: 0.5 gives about 632 Hz. The
// negated test also sends NaN to the lower end.
float edgeFor(float q) noexcept
{
    if (!(q > 0.0f))
        return 20.0f;
    if (q >= 1.0f)
        return 20000.0f;
    return 20.0f + 19980.0f * (std::pow(1000.0f, q) - 1.0f) / 999.0f;
}

QXVEffectFrameOptions shifterFrame()
{
    QXVEffectFrameOptions options;
    options.mixLaw = QXVDryWet::linear;
    options.fadesOnStop = true;
    // Must cover the indices that writeLevelHistories appends to, 0 and 1.
    options.numLevelHistories = 2;
    options.midSideInFrame = true;
    return options;
}
} // namespace

QXVGraddoShifterNode::QXVGraddoShifterNode(int module, QXVProcessorInterface* processor)
    : QXVEffectNode(module, nodeTypeNumber, processor, shifterFrame())
{
    // The band-pass display's axis, 19 Hz to 22.05 kHz.
    setUpOutputAnalyser(analyser, 19.0f, 22050.0f, -72.0f, 6.0f);
    analyser.setSpectralSlope(1.5f, 0.0f);
    setVisualisers(nullptr, &analyser, nullptr);
    // The state row constants index cachedState directly, so they have to match the kind's key
    // table in number and order.
    jassert(cachedState.size() == numStateRows);
    shifter.feedbackFilterOn = true;
    shifter.secondFeedbackFilterOn = true;
    shifter.frequencyShifter.inputHighPassOn = true;
    oversampler.isAutomatic = true;
    oversampler.targetRate = targetRate;
    oversampler.isMaxQuality = true;
    oversampler.setChannels(2, 2);
}

QXVGraddoShifterNode::~QXVGraddoShifterNode() = default;

//==============================================================================
double QXVGraddoShifterNode::noteToHz(double n) noexcept
{
    if (!std::isfinite(n))
        return 0.0;
    const double a = std::abs(n);
    if (a >= 1.0)
        return (n < 0.0 ? -1.0 : 1.0) * 440.0 * std::pow(2.0, (a - 1.0 - 69.0) / 12.0);
    return n * 440.0 * std::pow(2.0, (a - 69.0) / 12.0);
}

// Gives the centre shift in Hz for the row's active range and, through mappingTop, the shift that
// the log scale places at its end. The top is set on every path, as shiftFrequencies divides by
// it.
double QXVGraddoShifterNode::centreFrequency(float value, int mapping, double bpm,
                                             double& mappingTop) noexcept
{
    switch (mapping)
    {
    case frequencyTempoMapping:
    {
        const double tempo = effectiveBpm(bpm);
        mappingTop = 1.0 / bipolarSyncRateToSeconds(1.0, 56, tempo);
        const double seconds = bipolarSyncRateToSeconds(1.0, std::clamp(nearestAway(value), 0, 56), tempo);
        // A step whose time is zero means no shift; the test avoids dividing by it.
        return seconds == 0.0 ? 0.0 : 1.0 / seconds;
    }
    case frequencyNoteMapping:
        mappingTop = noteToHz(109.0);
        return noteToHz(static_cast<double>(value));
    case 2:
        mappingTop = 50.0;
        return std::isfinite(value) ? value : 0.0;
    default:
        mappingTop = 5000.0;
        return std::isfinite(value) ? value : 0.0;
    }
}

float QXVGraddoShifterNode::feedbackGain(float fb, int mode) noexcept
{
    // No feedback is exactly none (the law gives about 1e-7 there).
    if (!std::isfinite(fb) || fb <= 0.0f)
        return 0.0f;
    // Below 1 the law is 2 - 2^(1 - fb), less a factor for modes 0 and 1. For fb = 0.5 that is 2 -
    // 1.414 = 0.586, which becomes 0.513 in mode 0 and 0.549 in mode 1. From 1 upwards it stays at
    // its top, and saturationAmount takes over the rest of the knob.
    const float x = fb > 1.0f ? 1.0f : std::abs(fb);
    float g = 1.0f - std::copysign(std::pow(10.0f, (1.0f - x) * 6.0206f / 20.0f) - 1.0f, std::min(1.0f, fb));
    if (mode == 0)
        g *= 0.875f;
    else if (mode == 1)
        g *= 0.9375f;
    // Mode 2 has no reducing factor and would reach 1 at full feedback; the upper limit keeps the
    // gain just below it.
    return std::clamp(g, 0.0f, 0.999999f);
}

float QXVGraddoShifterNode::saturationAmount(float fb) noexcept
{
    if (!std::isfinite(fb))
        return 0.0f;
    const float over = 2.0f * std::max(0.0f, fb - 1.0f);
    if (over <= 0.0f)
        return 0.0f;
    return std::clamp(
        1.0f - std::copysign(std::pow(10.0f, (1.0f - std::abs(over)) * 6.0206f / 20.0f) - 1.0f, over), 0.0f,
        1.0f);
}

// Position of a frequency on a log scale from 20 Hz (0) to 20 kHz (1), clamped outside; 632 Hz
// lies at about 0.5. NaN fails the first test and gives 0.
float QXVGraddoShifterNode::audioScalePosition(float fc) noexcept
{
    if (!(fc > 20.0f))
        return 0.0f;
    if (fc >= 20000.0f)
        return 1.0f;
    return std::log10((fc - 20.0f) / 19980.0f * 999.0f + 1.0f) / 3.0f;
}

// The index of the range the row's value is meant in. A row without a parameter reads as range 0;
// the row itself is not checked against the table.
int QXVGraddoShifterNode::activeMapping(int row) const noexcept
{
    const auto* parameter = parameterHandler->parameters[static_cast<size_t>(row)];
    return parameter != nullptr ? parameter->getAudioRangeIndex() : 0;
}

//==============================================================================
void QXVGraddoShifterNode::prepareEffect(double sampleRate, int maximumBlockSize)
{
    analyser.setSampleRate(sampleRate);
    hostRate = sampleRate;
    blockCapacity = std::max(1, maximumBlockSize);
    oversampler.prepare(static_cast<float>(sampleRate), static_cast<float>(blockCapacity));
    const bool sideChain = cachedState.getInt(FMSource) == 6;
    oversampler.setChannels(sideChain ? 4 : 2, 2);
    // The factor is known only after the oversampler is prepared. The engine then works in
    // oversampled terms: at factor 2, a 48 kHz host with blocks of 512 gives it 96 kHz and 1024
    // samples.
    const int factor = oversampler.getOversamplingFactor();
    shifter.prepare(static_cast<float>(sampleRate * factor), static_cast<float>(blockCapacity * factor));
    // Four channels whatever the source, so that switching to the side-chain later needs no
    // allocation in the audio callback.
    work.setSize(4, blockCapacity, false, true, false);

    latency = factor > 1 ? std::max(0, oversampler.getLatencyInSamples()) : 0;
    // The dry copy is delayed in this node's own line, which delayDry runs, and not through the
    // frame's setEffectLatency. Using both would delay it twice.
    dryLine.setDelay(latency);
    if (latency != getLatencySamples())
        setLatencySamples(latency);

    // Taking the present ranges as remembered keeps a prepare from passing for a range change,
    // which would reset and re-phase the engine.
    rememberedFrequencyMapping = activeMapping(frequency);
    rememberedDelayMapping = activeMapping(delayTime);
    phaseSyncPending = false;
    last = LastSettings{};
    top = 5000.0f;
    shownState = ViewState{};
    viewSnapshot.publish(shownState);
}

// Restarts the shifting and modulation sources but leaves the feedback delay and its filters
// alone, so echoes already in the line ring on through a mode change.
void QXVGraddoShifterNode::partialReset() noexcept
{
    shifter.frequencyShifter.resetState();
    shifter.ampModulator.resetPhases();
    shifter.modulationFilter.reset();
    for (auto& oscillator : shifter.modulationOscillators)
    {
        oscillator.phase = 0.0;
        oscillator.phaseOffset = 0.0f;
    }
    shifter.modulation = {};
    shifter.modulationOffsets = {};
    shifter.lastLeft = 0.0f;
    shifter.lastRight = 0.0f;
}

// Works at the engine's oversampled rate: numSamples counts oversampled samples and moves the LFOs
// on by that many. force is handed on to the setters. The order matters: resets come before the
// new values are set, and the phase sync after them.
void QXVGraddoShifterNode::updateEffect(bool force, int numSamples) noexcept
{
    const double sr = shifter.sampleRate;
    if (!(sr > 0.0))
        return;
    const double nyq = sr * 0.5;
    const double bpm = static_cast<double>(getScaledBpm());

    // 1. A mapping change of the shift or the delay time re-phases everything.
    const int frequencyMapping = std::clamp(activeMapping(frequency), 0, 3);
    const int delayMapping = activeMapping(delayTime);
    if (frequencyMapping != rememberedFrequencyMapping || delayMapping != rememberedDelayMapping)
    {
        rememberedFrequencyMapping = frequencyMapping;
        rememberedDelayMapping = delayMapping;
        phaseSyncPending = true;
    }

    // 2. The centre shift A and the mapping's top B.
    double newTop = 5000.0;
    const double centre =
        centreFrequency(getParameterValueArrayEntry(frequency), frequencyMapping, bpm, newTop);

    // 3. The delay in seconds and the LFO rate in Hz.
    float delaySeconds = getParameterValueArrayEntry(delayTime);
    if (delayMapping == 1)
    {
        // Step 0 means no delay and step k reads sync rate k - 1, so a value of 3 uses rate 2. The
        // clamp below also holds long notes at slow tempos to two seconds.
        const int k = nearestEven(delaySeconds);
        delaySeconds = k <= 0 ? 0.0f : static_cast<float>(std::max(0.0, syncRateToSeconds(1.0, k - 1, bpm)));
    }
    if (!std::isfinite(delaySeconds))
        delaySeconds = 0.0f;
    delaySeconds = std::clamp(delaySeconds, 0.0f, 2.0f);
    const float rate = lfoRateHz(modRate);

    // 4. Stored values outside their menus behave as their clamped neighbours.
    const int rawSource = cachedState.getInt(FMSource);
    const int m = std::clamp(cachedState.getInt(ShiftMode), 0, 2);
    const int s = std::clamp(rawSource, 0, 6);
    const float ratioValue = getParameterValueArrayEntry(fmRatio);
    // Positive and negative values mirror each other as ratios: 3 gives 4, -3 gives 1/4, and 0
    // gives 1.
    const float r =
        ratioValue > 0.0f ? 1.0f + ratioValue : (ratioValue < 0.0f ? 1.0f / (1.0f - ratioValue) : 1.0f);
    const bool softSync = cachedState.getBool(SoftSyncActive);
    const bool leftInvert = cachedState.getBool(LeftInvertActive);
    const bool rightInvert = cachedState.getBool(RightInvertActive);
    const bool crossFeedback = cachedState.getBool(CrossFeedbackActive);
    const bool stereoRandomize = cachedState.getBool(StereoRandomizeActive);

    // 5. Resets: a cross-feedback change clears the echoes, a mode change only the phases.
    if (phaseSyncPending || crossFeedback != last.crossFeedback)
        shifter.reset();
    else if (m != last.shiftMode || s != last.fmSource || softSync != last.softSync ||
             leftInvert != last.leftInvert || rightInvert != last.rightInvert)
        partialReset();

    // 6 and 7. The LFOs.
    auto& first = shifter.lfos[0];
    auto& second = shifter.lfos[1];
    if (stereoRandomize && !last.stereoRandomize)
    {
        // The second LFO's levels move on twice, so left and right part at once.
        second.rotateRandomValues();
        second.rotateRandomValues();
    }
    if (cachedState.getBool(ModBypassActive))
    {
        // The LFOs are not advanced while bypassed, and lfoOutputs keeps its last values, which
        // still go into the view's record.
        lfoLeft = lfoRight = 0.0f;
    }
    else
    {
        const float shape = getParameterValueArrayEntry(modShape);
        const bool snapped = activeMapping(modShape) == 1;
        const float offset = getParameterValueArrayEntry(modPhaseOffset);
        for (int i = 0; i < 2; ++i)
        {
            auto& lfo = shifter.lfos[static_cast<size_t>(i)];
            lfo.frequency = std::isfinite(rate) ? std::max(0.0f, rate) : 0.0f;
            lfo.shape = shape;
            lfo.randomize = getParameterValueArrayEntry(modRandomize);
            lfo.level = 1.0f;
            lfo.fadeActive = false;
            lfo.fadeGain = 1.0f;
            // Each side takes half the offset with opposite sign, so 0.5 moves the two LFOs to
            // +0.25 and -0.25, half a unit apart.
            lfo.phaseOffset = (i == 0 ? 0.5 : -0.5) * static_cast<double>(offset);
            lfo.singleShapeMode = snapped;
            if (snapped)
                lfo.singleShapeType = std::clamp(nearestAway(shape), 0, 3);
        }
        // Copied before both advance, so the two sides start this stretch from the same state.
        // With stereo randomize on, the second LFO keeps a state of its own.
        if (!stereoRandomize)
            second.copyStateFrom(first);
        const float depthValue = getParameterValueArrayEntry(modDepth);
        lfoOutputs[0] = first.advance(numSamples);
        lfoOutputs[1] = second.advance(numSamples);
        // Centred on 0.5, so the depth swings the shift both ways. The result is a distance on the
        // log scale, not Hz: an output of 1 at depth 0.4 moves the position by 0.2.
        lfoLeft = (lfoOutputs[0] - 0.5f) * depthValue;
        lfoRight = (lfoOutputs[1] - 0.5f) * depthValue;
    }

    // 8. The modulation signal's low-pass.
    const float fc = rawSource >= 3 ? getParameterValueArrayEntry(fmFilter) : 5000.0f;
    const float p = audioScalePosition(fc);
    shifter.modulationFilter.setParameters(QXVIIRType::lowPass, std::clamp(fc, 20.0f, 20000.0f),
                                           0.70710677f - 0.45710677f * p, 0.0f, 0.0f, force);

    // 9. The oscillators' table.
    for (auto& oscillator : shifter.modulationOscillators)
        oscillator.table = rawSource == 1 ? &selfModulatedTable : &QXVSineTable::table;

    // 10 and 11. The two shift frequencies on the display's log scale about B.
    const double spread = static_cast<double>(getParameterValueArrayEntry(frequencySpread));
    const float sL = leftInvert ? -1.0f : 1.0f;
    const float sR = rightInvert ? -1.0f : 1.0f;
    shifter.modulationScale = {sL, sR};
    float fL = 0.0f, fR = 0.0f;
    shiftFrequencies(centre, static_cast<double>(top), lfoLeft, lfoRight, spread, sL, sR, nyq, fL, fR);
    top = static_cast<float>(newTop);

    // 12 to 14. The engine's shifting and modulation settings.
    const float stereo = getParameterValueArrayEntry(stereoPhaseOffset);
    // Each side takes a quarter of the value with opposite sign, so the channels end up half the
    // value apart.
    const float offL = -stereo / 4.0f;
    const float offR = stereo / 4.0f;
    shifter.frequencyShifter.setParameters(fL, fR, offL, offR, force);
    shifter.ampModulator.setParameters(fL, fR, offL, offR, m == 1, force);
    // The engine's shiftMode takes the clamped FMSource, while its amplitudeMode takes the node's
    // ShiftMode; do not match them by name.
    shifter.shiftMode = s;
    shifter.amplitudeMode = m;
    shifter.bipolarAmplitude = m == 1;
    shifter.followInputSign = softSync;
    shifter.driveScale = m == 0 ? 1.0f : (m == 1 ? juce::MathConstants<float>::halfPi : 2.0f);

    // 16. Feedback routing.
    shifter.feedbackRouting = crossFeedback ? std::array<int, 2>{1, 0} : std::array<int, 2>{0, 1};

    // 17. The feedback level detector.
    const float fb = getParameterValueArrayEntry(feedback);
    const float over = 2.0f * std::max(0.0f, std::isfinite(fb) ? fb - 1.0f : 0.0f);
    const auto srf = static_cast<float>(sr);
    // Both lengths are in oversampled samples. The second grows with the delay and with feedback
    // above 1: a delay of 0.5 s at fb = 1.5 gives 1 + 1.95 + 0.05 = 3 s.
    shifter.feedbackDetector.setSteps(0.05f * srf, (2.0f * delaySeconds + 1.95f * over + 0.05f) * srf);

    // 18. The feedback band-pass.
    const float centreP = audioScalePosition(getParameterValueArrayEntry(feedbackFilterFrequency));
    // The width is a distance on the audio scale, split evenly about the centre. Centre 0.5 and
    // width 0.2 put the low-pass at position 0.6, about 1262 Hz, and the high-pass at 0.4, about
    // 317 Hz.
    const float width = getParameterValueArrayEntry(feedbackFilterBandWidth);
    shifter.feedbackFilter.setParameters(QXVIIRType::lowPass, edgeFor(centreP + width / 2.0f), butterworthQ,
                                         0.0f, 0.0f, force);
    shifter.secondFeedbackFilter.setParameters(QXVIIRType::highPass, edgeFor(centreP - width / 2.0f),
                                               butterworthQ, 0.0f, 0.0f, force);

    // 19 and 20. The feedback delay and its saturation.
    const float t = std::max(1.0f / srf, delaySeconds);
    lastDelaySeconds = t;
    lastFeedbackGain = feedbackGain(fb, m);
    shifter.delay.setParameters(t, t, lastFeedbackGain, force);
    lastSaturation = saturationAmount(fb);
    shifter.setParameters(fL, fR, offL, offR, lastSaturation, getParameterValueArrayEntry(fmAmount), r,
                          force);

    // 15. What the view draws.
    ViewState state;
    state.centreHz = static_cast<float>(centre);
    state.leftHz = fL;
    state.rightHz = fR;
    state.frequencyMapping = frequencyMapping;
    state.axisHalfWidth = static_cast<float>(1.5 * newTop);
    state.scaleConstant = static_cast<float>(shiftScaleConstant);
    state.feedback = fb;
    state.stereoPhaseOffset = stereo;
    state.crossFeedback = crossFeedback;
    state.shiftMode = m;
    state.lfoOutputs = lfoOutputs;
    state.madeFrom = getBlockSettingsStamp();
    // Compares the whole record, stamp included, so a settings change that draws the same picture
    // still brings the view a new madeFrom. ViewState has to stay plain data for this.
    if (std::memcmp(&state, &shownState, sizeof(ViewState)) != 0)
    {
        shownState = state;
        viewSnapshot.publish(state);
    }
    // A quarter sine over the feedback range: 0.75 gives 0.707 and 1.5 gives 1.
    displayGain = std::sin(juce::MathConstants<float>::halfPi * (std::isfinite(fb) ? fb : 0.0f) / 1.5f);
    analyser.displayGain.store(getDisplayGain(), std::memory_order_relaxed);

    // 21. Remember.
    last.shiftMode = m;
    last.fmSource = s;
    last.softSync = softSync;
    last.leftInvert = leftInvert;
    last.rightInvert = rightInvert;
    last.crossFeedback = crossFeedback;
    last.stereoRandomize = stereoRandomize;

    // 22.
    if (phaseSyncPending)
    {
        // Runs last, so the host position is applied after the reset and to the new rates and
        // shift frequencies.
        syncPhases(static_cast<double>(getHostTimeInSamples()), true);
        phaseSyncPending = false;
    }
}

// Offsets the centre on a signed log scale and converts both sides back to Hz. Position 0.5 is no
// shift, 1 is +top and 0 is -top. With a top of 5000, position 0.75 gives 5000 * (10 - 1) / 99,
// about 455 Hz. An LFO or spread may push a position past the ends, where the result grows until
// the Nyquist limit stops it.
void QXVGraddoShifterNode::shiftFrequencies(double centre, double top, double lfoL, double lfoR,
                                            double spread, float sL, float sR, double nyq, float& left,
                                            float& right) noexcept
{
    constexpr double k = shiftScaleConstant;
    const double G = std::pow(10.0, k) - 1.0;
    const double H = std::pow(10.0, k);
    const double B = top;
    const double c = 0.5 + 0.5 * (centre < 0.0 ? -1.0 : 1.0) * std::log10(std::abs(centre) / B * G + 1.0) / k;
    const auto hz = [&](double position)
    {
        return position > 0.5 ? B * (std::pow(H, 2.0 * position - 1.0) - 1.0) / (H - 1.0)
                              : -B * (std::pow(H, 1.0 - 2.0 * position) - 1.0) / (H - 1.0);
    };
    // The spread pulls the sides apart by a sixteenth of its value each, left down and right up.
    // The invert sign is applied only after the conversion, so it mirrors the finished shift.
    const double posL = c + lfoL - spread / 16.0;
    const double posR = c + lfoR + spread / 16.0;
    left = static_cast<float>(std::clamp(sL * hz(posL), -nyq, nyq));
    right = static_cast<float>(std::clamp(sR * hz(posR), -nyq, nyq));
    // std::clamp lets NaN through, so it is caught here, after the limit.
    if (!std::isfinite(left))
        left = 0.0f;
    if (!std::isfinite(right))
        right = 0.0f;
}

// Fills the view's record without a block having run. The caller passes a state that already holds
// the last lfoOutputs, since those are read here and not computed; they and madeFrom stay as
// passed. Returns false, with the state untouched, until the engine has a sample rate.
bool QXVGraddoShifterNode::buildViewFromSettings(ViewState& state) const noexcept
{
    const double sr = shifter.sampleRate;
    if (!(sr > 0.0))
        return false;
    const auto rows = settingsRows();
    const int mapping = std::clamp(rows.rangeIndex(frequency), 0, 3);
    double newTop = 5000.0;
    const double centre =
        centreFrequency(rows.value(frequency), mapping, static_cast<double>(rows.tempo()), newTop);
    float lfoL = 0.0f, lfoR = 0.0f;
    if (!cachedState.getBool(ModBypassActive))
    {
        const float depthValue = rows.value(modDepth);
        lfoL = (state.lfoOutputs[0] - 0.5f) * depthValue;
        lfoR = (state.lfoOutputs[1] - 0.5f) * depthValue;
    }
    const float sL = cachedState.getBool(LeftInvertActive) ? -1.0f : 1.0f;
    const float sR = cachedState.getBool(RightInvertActive) ? -1.0f : 1.0f;
    float fL = 0.0f, fR = 0.0f;
    shiftFrequencies(centre, newTop, lfoL, lfoR, static_cast<double>(rows.value(frequencySpread)), sL, sR,
                     sr * 0.5, fL, fR);
    state.centreHz = static_cast<float>(centre);
    state.leftHz = fL;
    state.rightHz = fR;
    state.frequencyMapping = mapping;
    state.axisHalfWidth = static_cast<float>(1.5 * newTop);
    state.scaleConstant = static_cast<float>(shiftScaleConstant);
    state.feedback = rows.value(feedback);
    state.stereoPhaseOffset = rows.value(stereoPhaseOffset);
    state.crossFeedback = cachedState.getBool(CrossFeedbackActive);
    state.shiftMode = std::clamp(cachedState.getInt(ShiftMode), 0, 2);
    return true;
}

// Computes the two responses with the same edges and Q as the feedback filters in updateEffect,
// low-pass first. A change to the band there has to be made here as well, or the drawing and the
// sound part ways.
bool QXVGraddoShifterNode::buildFeedbackDesigns(std::array<QXVIIRResponse, 2>& designs) const noexcept
{
    const float rate = shifter.sampleRate;
    if (!(rate > 0.0f))
        return false;
    const auto rows = settingsRows();
    const float centreP = audioScalePosition(rows.value(feedbackFilterFrequency));
    const float width = rows.value(feedbackFilterBandWidth);
    const auto designed = [rate](int type, float cutoff)
    { return designIIRResponse(rate, type, cutoff, butterworthQ); };
    designs[0] = designed(QXVIIRType::lowPass, edgeFor(centreP + width / 2.0f));
    designs[1] = designed(QXVIIRType::highPass, edgeFor(centreP - width / 2.0f));
    return true;
}

void QXVGraddoShifterNode::syncPhases(double hostPosition, bool includeOscillators) noexcept
{
    // Host positions count host samples while the engine counts oversampled ones: 48000 at factor
    // 2 becomes 96000. Positions before the start count as 0.
    const double position = std::max(0.0, hostPosition) * oversampler.getOversamplingFactor();
    shifter.syncLFOPhasesToPosition(position, includeOscillators);
}

//==============================================================================
void QXVGraddoShifterNode::processEffect(float* left, float* right, int n, bool inputClear) noexcept
{
    // Until prepareEffect has run, the pair passes through unchanged.
    if (!(shifter.sampleRate > 0.0f) || work.getNumChannels() < 4)
        return;
    const bool sideChain = cachedState.getInt(FMSource) == 6;
    const int upChannels = sideChain ? 4 : 2;
    if (oversampler.upChannels != upChannels)
        oversampler.setChannels(upChannels, 2); // clears the stages in place, never rebuilds them

    const auto* block = getBlockBuffer();
    const int factor = oversampler.getOversamplingFactor();
    // A block longer than the prepared size goes through in pieces: 1200 samples with a capacity
    // of 512 run as 512, 512 and 176. The settings are updated for each piece.
    for (int start = 0; start < n; start += blockCapacity)
    {
        const int len = std::min(blockCapacity, n - start);
        float* l = left + start;
        float* r = right + start;
        // Refers to the memory of work without owning or allocating any; it only gives the four
        // channels this piece's length.
        juce::AudioBuffer<float> chunk(work.getArrayOfWritePointers(), 4, len);
        if (inputClear)
        {
            chunk.clear(0, 0, len);
            chunk.clear(1, 0, len);
        }
        else
        {
            chunk.copyFrom(0, 0, l, len);
            chunk.copyFrom(1, 0, r, len);
        }
        for (int ch = 2; ch < 4; ++ch)
        {
            // A side-chain channel that the block does not carry, or that is known to be empty, is
            // filled with silence, so no samples of an earlier piece remain in work.
            if (sideChain && block != nullptr && block->getNumChannels() > ch && !block->hasBeenCleared())
                chunk.copyFrom(ch, 0, block->getReadPointer(ch, start), len);
            else
                chunk.clear(ch, 0, len);
        }

        auto& up = oversampler.processSamplesUp(chunk);
        const int upLength = factor > 1 ? len * factor : len;
        updateEffect(false, upLength);
        float* upL = up.getWritePointer(0);
        float* upR = up.getWritePointer(1);
        const float* sideL = sideChain && up.getNumChannels() >= 4 ? up.getReadPointer(2) : nullptr;
        const float* sideR = sideChain && up.getNumChannels() >= 4 ? up.getReadPointer(3) : nullptr;
        for (int i = 0; i < upLength; ++i)
            shifter.processSample(upL[i], upR[i], sideL != nullptr ? sideL[i] : 0.0f,
                                  sideR != nullptr ? sideR[i] : 0.0f);
        // At factor 1 the engine's output is taken straight from chunk, so there is nothing to
        // bring down.
        if (factor > 1)
            oversampler.processSamplesDown(chunk);

        juce::FloatVectorOperations::copy(l, chunk.getReadPointer(0), len);
        juce::FloatVectorOperations::copy(r, chunk.getReadPointer(1), len);
    }
    delayDry(n);
    // The view's band-pass display copies what the two feedback stages publish.
    shifter.feedbackFilter.publishResponse();
    shifter.secondFeedbackFilter.publishResponse();
}

void QXVGraddoShifterNode::delayDry(int n) noexcept
{
    // The frame fills this buffer before processEffect and mixes it afterwards, so it must be
    // delayed exactly once per block, in between.
    auto& dry = io.dryWet.dryBuffer;
    if (dry.getNumChannels() >= 2)
        dryLine.process(dry.getWritePointer(0), dry.getWritePointer(1), std::min(n, dry.getNumSamples()));
}

void QXVGraddoShifterNode::clearEffect() noexcept
{
    shifter.reset();
    // The dry line and the oversampler stages hold samples too; left as they are, they would let a
    // piece of the old signal out after the clear.
    dryLine.clear();
    oversampler.setChannels(oversampler.upChannels, oversampler.downChannels);
    if (auto* stages = oversampler.getOversampling())
        stages->reset();
}

void QXVGraddoShifterNode::alignToHostPosition(double positionInSamples) noexcept
{
    syncPhases(positionInSamples, true);
}

void QXVGraddoShifterNode::onReset(bool positionJumped)
{
    // The LFOs follow the host position on every reset. The shift oscillators join in after a
    // position jump only when the shift is set in note lengths; with the other ranges they run on
    // through the jump.
    const bool apply = !positionJumped || activeMapping(frequency) == frequencyTempoMapping;
    syncPhases(static_cast<double>(getHostTimeInSamples()), apply);
}

void QXVGraddoShifterNode::writeLevelHistories() noexcept
{
    // Adding 0.5 puts the depth-scaled LFO back about the middle of the display, so a bypassed LFO
    // draws a flat line at 0.5.
    appendLevelValue(0, lfoLeft + 0.5f);
    appendLevelValue(1, lfoRight + 0.5f);
}

int QXVGraddoShifterNode::getTailSamples() const noexcept
{
    // Echoes fade below the floor within a few delay lengths; the dry path lags by the latency.
    const double seconds = lastFeedbackGain > 0.0f ? 8.0 * lastDelaySeconds + 0.5 : 0.05;
    // The frame counts quiet samples at the host rate, hence hostRate and not the engine's rate.
    // With feedback, a delay of 0.5 s gives 4.5 s, which is 216000 samples at 48 kHz, plus the
    // latency.
    return static_cast<int>(std::ceil(seconds * hostRate)) + latency;
}
