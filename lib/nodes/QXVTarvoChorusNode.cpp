/*
 * Runs one block of the chorus effect: the input is optionally band-limited by a low-pass and a
 * high-pass in series, sent through the chorus, and joined again by the bands the filters removed
 * when the crossover is on. The settings are read in one place, chorusSettings, which serves both
 * the running chorus and a view that lays out the voices with no block running. prepareEffect
 * creates the chorus and releaseResources drops it, so the methods that use it first test for
 * null. At the end of each block a ViewState copy is published, and atomic flags report changes to
 * the filter graphic.
 */
#include "QXVTarvoChorusNode.h"

#include "constants/QXVEffectKeys.h"

#include <cmath>
#include <complex>

namespace
{
// 1 / sqrt(2), the Q at which a second-order section is maximally flat and lies 3 dB down at its
// cutoff.
constexpr float butterworthQ = 0.70710677f;

// Evaluated while the base class is being constructed, when no member of the node exists yet, so
// it is a free function that reads nothing of the node.
QXVEffectFrameOptions chorusFrame()
{
    QXVEffectFrameOptions options;
    options.mixLaw = QXVDryWet::quadratic;
    options.fadesOnStop = true;
    // Has to cover the history indices that writeLevelHistories appends to, 0 for left and 1 for
    // right.
    options.numLevelHistories = 2;
    return options;
}
} // namespace

QXVTarvoChorusNode::QXVTarvoChorusNode(int module, QXVProcessorInterface* processor)
    : QXVEffectNode(module, nodeTypeNumber, processor, chorusFrame())
{
    // The QXVChorusKeys values are used directly as indices into cachedState, so the two must have
    // the same number of rows. Checked in debug builds only.
    jassert(cachedState.size() == QXVChorusKeys::numStateRows);
}

QXVTarvoChorusNode::~QXVTarvoChorusNode() = default;

void QXVTarvoChorusNode::prepareEffect(double sampleRate, int maximumBlockSize)
{
    const auto rate = static_cast<float>(sampleRate);
    const auto block = static_cast<float>(maximumBlockSize);
    // The old chorus goes only once the new one stands.
    auto fresh = std::make_unique<QXVTarvoChorus>();
    fresh->prepare(rate, block);
    chorus = std::move(fresh);

    lowpass.prepare(rate, block);
    highpass.prepare(rate, block);
    // Sized here for the largest announced block, because processEffect runs on the audio thread
    // and only clips its length to this buffer, never growing it. A negative block size counts as
    // 0.
    splitBuffer.setSize(2, juce::jmax(0, maximumBlockSize), false, false, false);
    splitBuffer.clear();
    lastFilterBypass = cachedState.getBool(QXVChorusKeys::FilterBypass);
    // Makes the next filtered block clear both filters and jump to its cutoffs instead of carrying
    // on from the state before the prepare.
    splitRunning = false;
    filterBypassChanged = true;
    lowpassChanged = true;
    highpassChanged = true;
    // Gives views a record before the first block runs; the raised flags above make them draw all
    // of the graphic once.
    publishViewState();
}

void QXVTarvoChorusNode::releaseResources()
{
    QXVEffectNode::releaseResources();
    chorus.reset();
    splitBuffer.setSize(0, 0);
}

//==============================================================================
QXVTarvoChorus::Settings QXVTarvoChorusNode::chorusSettings(const QXVEffectValues& rows) const noexcept
{
    // The caller chooses the rows: updateEffect passes the values of the running block,
    // buildViewFromSettings those of the present settings. A new setting added here therefore
    // reaches both the sound and the drawing.
    QXVTarvoChorus::Settings s;
    // The state holds an option index, not a number of voices, so it is translated before use.
    s.voiceCount = QXVTarvoChorus::voiceCountForOption(cachedState.getInt(QXVChorusKeys::VoiceCountOption));
    s.mode = cachedState.getBool(QXVChorusKeys::SmoothModeActive) ? QXVTarvoChorus::voiceFeedback
                                                                  : QXVTarvoChorus::sharedLine;
    s.rateHz = rows.lfoRateHz(modRate);
    s.timeNorm = rows.value(timeNorm);
    s.modDepth = rows.value(modDepth);
    s.randomize = rows.value(modRandomize);
    s.width = rows.value(width);
    s.feedback = rows.value(feedback);
    s.modBypass = cachedState.getBool(QXVChorusKeys::ModBypass);
    return s;
}

void QXVTarvoChorusNode::updateEffect(bool immediate, int numSamples) noexcept
{
    if (chorus == nullptr)
        return;
    const auto s = chorusSettings(blockRows());
    lastRate = s.rateHz;
    chorus->update(s, numSamples, immediate);
}

// state.voiceLfos is an input: the caller fills it with the last published LFO outputs, and the
// layout places the voices at those positions. The other fields written here are results.
bool QXVTarvoChorusNode::buildViewFromSettings(ViewState& state) const noexcept
{
    const auto rows = settingsRows();
    QXVTarvoChorus::Layout layout;
    QXVTarvoChorus::layOut(chorusSettings(rows), state.voiceLfos.data(), layout);
    state.voiceCount = layout.voiceCount;
    state.mode = layout.mode;
    state.tapDelay = layout.tapDelay;
    state.feedback = layout.feedback;
    state.maximumDelay = layout.maximumDelay;
    state.depth = layout.depth;
    // Entry i belongs to voice i / 2. With 2 voices, entries 0 to 3 take their delays and those
    // from 4 on become 0, which also wipes what a reused state held there.
    for (size_t i = 0; i < state.voiceDelays.size(); ++i)
        state.voiceDelays[i] = static_cast<int>(i / 2) < layout.voiceCount ? layout.delays[i] : 0.0f;

    // The split's designs at once, at the rate the running filters have.
    state.filterBypass = cachedState.getBool(QXVChorusKeys::FilterBypass);
    // The design needs a positive rate; filters that have none yet are drawn as if at 48 kHz.
    const float rate = lowpass.sampleRate > 0.0f ? lowpass.sampleRate : 48000.0f;
    const auto designed = [rate](int type, float cutoff)
    { return designIIRResponse(rate, type, cutoff, butterworthQ); };
    state.lowpass = designed(QXVIIRType::lowPass, rows.value(lpFreq));
    state.highpass = designed(QXVIIRType::highPass, rows.value(hpFreq));
    return true;
}

void QXVTarvoChorusNode::processEffect(float* left, float* right, int n, bool inputClear) noexcept
{
    if (chorus == nullptr)
        return;
    // Read once for the whole block, so the filter, crossover and recombining steps agree even if
    // the setting changes meanwhile.
    const bool filterBypass = cachedState.getBool(QXVChorusKeys::FilterBypass);
    if (filterBypass != lastFilterBypass)
    {
        lastFilterBypass = filterBypass;
        filterBypassChanged = true;
    }

    // Bounds each access to splitBuffer, should a block be longer than the prepared size.
    const int splitLength = juce::jmin(n, splitBuffer.getNumSamples());
    const bool crossover = !filterBypass && cachedState.getBool(QXVChorusKeys::CrossoverModeActive);
    if (!filterBypass)
    {
        // The input has to be kept before the filters run, since they overwrite left and right in
        // place.
        float* keepLeft = splitBuffer.getWritePointer(0);
        float* keepRight = splitBuffer.getWritePointer(1);
        if (inputClear)
        {
            juce::FloatVectorOperations::clear(keepLeft, splitLength);
            juce::FloatVectorOperations::clear(keepRight, splitLength);
        }
        else
        {
            juce::FloatVectorOperations::copy(keepLeft, left, splitLength);
            juce::FloatVectorOperations::copy(keepRight, right, splitLength);
        }
        // A split that has just come on starts at its cutoffs from a clear state.
        const bool atOnce = !splitRunning;
        if (atOnce)
        {
            lowpass.reset();
            highpass.reset();
            splitRunning = true;
        }
        lowpass.setParameters(QXVIIRType::lowPass, getParameterValueArrayEntry(lpFreq), butterworthQ, 0.0f,
                              0.0f, atOnce);
        lowpass.processStereo(left, right, n);
        highpass.setParameters(QXVIIRType::highPass, getParameterValueArrayEntry(hpFreq), butterworthQ, 0.0f,
                               0.0f, atOnce);
        highpass.processStereo(left, right, n);
        // Kept input minus filtered signal leaves the removed bands. A sample of 0.8 that the
        // filters turn into 0.5 leaves 0.3 here; the chorus then works on the 0.5, and the 0.3 is
        // added back after it.
        if (crossover)
        {
            // What the filters took away.
            juce::FloatVectorOperations::subtract(keepLeft, left, splitLength);
            juce::FloatVectorOperations::subtract(keepRight, right, splitLength);
        }
        // The filter's own flag is plain audio-thread data. It is cleared here and passed on
        // through the atomic one, which a view takes with an exchange.
        if (lowpass.responseChanged)
        {
            lowpass.responseChanged = false;
            lowpassChanged = true;
        }
        if (highpass.responseChanged)
        {
            highpass.responseChanged = false;
            highpassChanged = true;
        }
    }
    else
    {
        // The filters stand still while bypassed, so their memory goes stale; this makes the next
        // switch-on start them from a reset.
        splitRunning = false;
    }

    // The chorus takes its settings for these n samples before it processes them.
    updateEffect(false, n);
    chorus->process(left, right, n);

    // Tests the same value as the subtraction above, so the kept bands are added only when they
    // were computed in this block.
    if (crossover)
    {
        juce::FloatVectorOperations::add(left, splitBuffer.getReadPointer(0), splitLength);
        juce::FloatVectorOperations::add(right, splitBuffer.getReadPointer(1), splitLength);
    }
    // Comes after the processing, so the record holds the delays and LFO outputs that this block
    // ended with.
    publishViewState();
}

void QXVTarvoChorusNode::clearEffect() noexcept
{
    if (chorus != nullptr)
        chorus->reset();
    lowpass.reset();
    highpass.reset();
}

void QXVTarvoChorusNode::alignToHostPosition(double positionInSamples) noexcept
{
    if (chorus == nullptr)
        return;
    // A chorus prepared since the last block has no rates yet to measure the position by.
    if (chorus->getVoiceCount() == 0)
        updateEffect(true, 0);
    chorus->alignPhases(positionInSamples);
}

void QXVTarvoChorusNode::writeLevelHistories() noexcept
{
    if (chorus == nullptr)
        return;
    const float vL = chorus->getDisplayLeft();
    const float vR = chorus->getDisplayRight();
    // Width scales the distance of each side from their middle, then depth scales the result about
    // 0.5. With vL = 1, vR = 0.5, w = 0.5 and d = 0.5: m is 0.75, the sides become 0.875 and
    // 0.625, and 0.6875 and 0.5625 are stored. At depth 0 both lines rest at 0.5.
    const float m = (vL + vR) * 0.5f;
    const float w = chorus->getWidth();
    const float d = chorus->getDepth();
    appendLevelValue(0, ((vL - m) * w + m - 0.5f) * d + 0.5f);
    appendLevelValue(1, ((vR - m) * w + m - 0.5f) * d + 0.5f);
}

int QXVTarvoChorusNode::getTailSamples() const noexcept
{
    return chorus != nullptr ? chorus->getLineLength() : 0;
}

void QXVTarvoChorusNode::publishViewState() noexcept
{
    ViewState state;
    if (chorus != nullptr)
    {
        state.voiceCount = chorus->getVoiceCount();
        state.mode = chorus->getMode();
        state.tapDelay = chorus->getTapDelay();
        state.feedback = chorus->getFeedback();
        state.maximumDelay = chorus->getMaximumDelay();
        state.depth = chorus->getDepth();
        // Delays are copied for the running voices only; the others stay at the 0 of the fresh
        // state. Voice 3 fills entries 6 and 7.
        for (int v = 0; v < state.voiceCount; ++v)
        {
            const auto& voice = chorus->voices[static_cast<size_t>(v)];
            state.voiceDelays[static_cast<size_t>(2 * v)] = voice.delayLeft;
            state.voiceDelays[static_cast<size_t>(2 * v + 1)] = voice.delayRight;
        }
        // LFO outputs are copied for all voices, also those not running, so that a view built from
        // settings with a higher voice count has a position for each one.
        for (int v = 0; v < QXVTarvoChorus::maxVoices; ++v)
        {
            const auto& voice = chorus->voices[static_cast<size_t>(v)];
            state.voiceLfos[static_cast<size_t>(2 * v)] = voice.lfoLeft;
            state.voiceLfos[static_cast<size_t>(2 * v + 1)] = voice.lfoRight;
        }
    }
    // The value the last block worked with, not the present setting, which may already differ.
    state.filterBypass = lastFilterBypass;
    state.lowpass = lowpass.makeResponse();
    state.highpass = highpass.makeResponse();
    state.madeFrom = getBlockSettingsStamp();
    viewSnapshot.publish(state);
}

//==============================================================================
void QXVTarvoChorusNode::accumulateMagnitudeResponse(const QXVIIRCoefficients& section,
                                                     const float* frequencies, float* magnitudes, int count,
                                                     double sampleRate, int mode) noexcept
{
    // Orders above 2 are evaluated as 2, and anything below 1 as the plain gain b0.
    const int terms = section.order >= 2 ? 2 : (section.order == 1 ? 1 : 0);
    for (int i = 0; i < count; ++i)
    {
        // z stands for one sample of delay at this frequency. At a quarter of the sample rate w is
        // -pi/2, so z is -j and z * z is -1. The sample rate must not be 0.
        const double w = -2.0 * juce::MathConstants<double>::pi * frequencies[i] / sampleRate;
        const std::complex<double> z(std::cos(w), std::sin(w));
        std::complex<double> numerator(section.b0, 0.0);
        std::complex<double> denominator(1.0, 0.0);
        if (terms >= 1)
        {
            numerator += section.b1 * z;
            denominator += section.a1 * z;
        }
        if (terms >= 2)
        {
            const auto z2 = z * z;
            numerator += section.b2 * z2;
            denominator += section.a2 * z2;
        }
        // std::norm gives the squared magnitude, so a single root of the quotient is enough: 4
        // over 16 gives 0.5.
        const double magnitude = std::sqrt(std::norm(numerator) / std::norm(denominator));
        const auto value = static_cast<float>(magnitude);
        // A mode other than 0, 1 or 2 leaves the output as it was.
        if (mode == 0)
            magnitudes[i] = value;
        else if (mode == 1)
            magnitudes[i] += value;
        else if (mode == 2)
            magnitudes[i] *= value;
    }
}

void QXVTarvoChorusNode::filterMagnitudes(const ViewState& state, const float* frequencies, float* magnitudes,
                                          int count) noexcept
{
    if (state.filterBypass)
    {
        for (int i = 0; i < count; ++i)
            magnitudes[i] = 1.0f;
        return;
    }
    // The first call stores and the second multiplies, so the caller need not initialise the array
    // and the order of the two calls matters.
    accumulateMagnitudeResponse(state.lowpass.designs[0], frequencies, magnitudes, count,
                                state.lowpass.sampleRate, 0);
    accumulateMagnitudeResponse(state.highpass.designs[0], frequencies, magnitudes, count,
                                state.highpass.sampleRate, 2);
}

float QXVTarvoChorusNode::curveDecibels(float magnitude) noexcept
{
    // 0.1 gives -20 dB. The -100 is no lower limit: a positive 0.000001 gives -120 dB. A NaN fails
    // the comparison and also gives -100.
    return magnitude > 0.0f ? 20.0f * std::log10(magnitude) : -100.0f;
}
