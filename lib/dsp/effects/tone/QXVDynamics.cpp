/*
 * Turns signal levels into gains, in dB for the band compressors and in amplitude for the ducker.
 * On the dB path the ramped parameters become working values, the two channels' levels are linked,
 * the curve makes a gain term of each level, and the detectors smooth that term. A band compressor
 * adds the dB gains of an upward and a downward section, and the multiband one runs such a
 * compressor over each active band between splitting and summing. The ducker works the other way
 * round: its detectors follow the key first, and the gain comes straight from their levels.
 */
#include "QXVDynamics.h"

#include <algorithm>
#include <cmath>

void QXVDynamicsHQ::prepare(float newSampleRate, float newBlockSize)
{
    QXVDSPBase<5>::prepare(newSampleRate, newBlockSize);
    // setParameters turns seconds into samples with the detectors' rate, so it has to be called
    // again after a prepare that changes the rate.
    leftDetector.restart(newSampleRate);
    rightDetector.restart(newSampleRate);
}

void QXVDynamicsHQ::setParameters(int newMode, float attackSeconds, float releaseSeconds,
                                  float thresholdDecibels, float ratio, float link, float maximumUpwardGain,
                                  float kneeWidth, int detectorMode, bool immediate) noexcept
{
    mode = newMode;
    for (auto* detector : {&leftDetector, &rightDetector})
    {
        detector->mode = detectorMode;
        // Detector mode 1 gets the attack added to its release: 0.005 s and 0.05 s make 0.055 s,
        // or 2640 samples at 48000 Hz.
        const float releaseTime = detectorMode == 1 ? attackSeconds + releaseSeconds : releaseSeconds;
        detector->setSteps(attackSeconds * detector->sampleRate, releaseTime * detector->sampleRate);
    }
    // The knee is kept as half its width, the form the curve uses: 6 dB is stored as 3. The first
    // number of each pair is the parameter index, so the order of the pairs doesn't matter.
    const std::pair<int, float> values[] = {
        {0, thresholdDecibels}, {1, ratio}, {2, maximumUpwardGain}, {4, link}, {3, kneeWidth * 0.5f}};
    for (const auto& [index, value] : values)
    {
        auto& parameter = parameters[static_cast<size_t>(index)];
        if (!immediate && smoothingEnabled)
            parameter.setTargetValue(value);
        else
            parameter.setValueAndTarget(value);
    }
}

float QXVDynamicsHQ::decibels(float v) noexcept
{
    // The negated test sends NaN to the floor as well, so log10 sees only values above zero.
    if (!(v > 0.0f))
        return -360.0f;
    return std::max(20.0f * std::log10(v), -360.0f);
}

float QXVDynamicsHQ::gainTerm(float l) const noexcept
{
    const float t = workingThreshold, d = workingHalfKnee;
    const bool inKnee = kneeActive && kneeLower < l && l < kneeUpper;
    if (mode == downward)
    {
        // The parabola is 0 at t - d and slope * d at t + d, so it meets the flat part and the
        // line without a step. With a slope of -0.75 and d = 3, a level at the threshold gives
        // -0.75 * 9 / 12 = -0.5625 dB.
        if (inKnee)
            return workingSlope * (l - t + d) * (l - t + d) / (4.0f * d);
        // A ratio of 4 has a slope of -0.75: 12 dB over the threshold gives -9 dB, which leaves 3
        // dB over.
        return l > t ? workingSlope * (l - t) : 0.0f;
    }
    if (mode == upward)
    {
        // Mirror image of the downward knee: 0 at t + d, and -slope * d at t - d, where the
        // straight part takes over. A ratio of 2 gives +5 dB at 10 dB under the threshold.
        if (inKnee)
            return workingSlope * (l - t - d) * (l - t - d) / (-4.0f * d);
        return l < t ? workingSlope * (l - t) : 0.0f;
    }
    return 0.0f;
}

// Steps all five ramps once, so it must run once per sample and before needsLevels, gainTerm and
// applyLevels, which read the working values it leaves behind.
float QXVDynamicsHQ::advanceParameters() noexcept
{
    workingThreshold = parameters[0].getNextValue();
    workingRatio = parameters[1].getNextValue();
    workingMaximumGain = parameters[2].getNextValue();
    workingHalfKnee = parameters[3].getNextValue();
    const float g = parameters[4].getNextValue();
    // A ratio of exactly 1 gives a slope of exactly 0, the value needsLevels tests for.
    workingSlope = 1.0f / workingRatio - 1.0f;
    kneeLower = workingThreshold - workingHalfKnee;
    kneeUpper = workingThreshold + workingHalfKnee;
    // With no knee width this is false, which keeps gainTerm from dividing by 4 * d = 0.
    kneeActive = workingHalfKnee > 0.0f;
    return g;
}

void QXVDynamicsHQ::linkedLevels(float left, float right, float g, float& levelLeft,
                                 float& levelRight) noexcept
{
    const float a = std::abs(left), b = std::abs(right), m = std::max(a, b);
    if (g >= 1.0f)
    {
        levelLeft = levelRight = decibels(m);
        return;
    }
    // Each channel's own level, moved towards the louder one by g (NaN: no level).
    const float ownLeft = g <= 0.0f ? a : a + g * (m - a);
    // With inputs of 1.0 and 0.5 and a link of 0.5, the quieter side is judged at 0.5 + 0.5 * 0.5
    // = 0.75, while the louder side keeps its own level. Mixing is done on amplitudes, before the
    // logarithm.
    const float ownRight = g <= 0.0f ? b : b + g * (m - b);
    levelLeft = decibels(ownLeft);
    levelRight = ownRight == ownLeft ? levelLeft : decibels(ownRight);
}

void QXVDynamicsHQ::applyLevels(float levelLeft, float levelRight, float& leftGain, float& rightGain) noexcept
{
    const float termLeft = gainTerm(levelLeft), termRight = gainTerm(levelRight);
    const float e = workingMaximumGain;
    if (mode == downward)
    {
        // The sign is flipped after smoothing, so a positive detector result counts as a reduction
        // in dB.
        gainLeft = -leftDetector.processSample(termLeft);
        gainRight = -rightDetector.processSample(termRight);
    }
    else if (mode == upward)
    {
        // Smooths the distance below the largest gain, so the detector sees a rise when the gain
        // has to fall. With e = 36 and a term of 10 it gets 26, and once settled the gain is 36 -
        // 26 = 10 dB. The inner min caps the term at e; the outer max stops this mode from ever
        // attenuating.
        gainLeft = std::max(0.0f, e - leftDetector.processSample(e - std::min(e, termLeft)));
        gainRight = std::max(0.0f, e - rightDetector.processSample(e - std::min(e, termRight)));
    }
    else
    {
        gainLeft = gainRight = 0.0f;
    }
    leftGain = gainLeft;
    rightGain = gainRight;
}

void QXVDynamicsHQ::process(float left, float right, float& leftGain, float& rightGain) noexcept
{
    const float g = advanceParameters();
    // Without a slope the curve gives 0 at any level: the threshold stands in.
    float levelLeft = workingThreshold, levelRight = workingThreshold;
    if (needsLevels())
        linkedLevels(left, right, g, levelLeft, levelRight);
    // Called even when the levels were skipped, so the detectors keep running and an earlier gain
    // can still die away.
    applyLevels(levelLeft, levelRight, leftGain, rightGain);
}

//==============================================================================
void QXVDualCompressor::prepare(float newSampleRate, float newBlockSize)
{
    QXVDSPBase<0>::prepare(newSampleRate, newBlockSize);
    upwardSection.prepare(newSampleRate, newBlockSize);
    downwardSection.prepare(newSampleRate, newBlockSize);
    makeupGain.prepare(newSampleRate, newBlockSize);
}

void QXVDualCompressor::applySettings(bool immediate) noexcept
{
    const auto& s = settings;
    // The upward section runs with an attack of 0 and leaves attackTime to the downward one. The
    // downward section gets 0 as its largest upward gain, which its mode doesn't use.
    upwardSection.setParameters(QXVDynamicsHQ::upward, 0.0f, s.releaseTime, s.upwardThreshold, s.upwardRatio,
                                s.channelLink, s.maximumUpwardGain, s.kneeWidth, 3, immediate);
    downwardSection.setParameters(QXVDynamicsHQ::downward, s.attackTime, s.releaseTime, s.downwardThreshold,
                                  s.downwardRatio, s.channelLink, 0.0f, s.kneeWidth, 3, immediate);
    makeupGain.setGain(s.makeupDecibels, immediate);
}

void QXVDualCompressor::processSample(float& left, float& right) noexcept
{
    // While bypassed, neither section steps its ramps or detectors, so both carry on from their
    // old state afterwards.
    if (settings.bypassed != 0)
    {
        makeupGain.processSample(left, right);
        return;
    }
    float upLeft = 0.0f, upRight = 0.0f, downLeft = 0.0f, downRight = 0.0f;
    const bool up = !settings.upwardDisabled, down = !settings.downwardDisabled;
    // A disabled section isn't advanced either: its ramps and detectors stand still until it is
    // enabled again.
    const float upLink = up ? upwardSection.advanceParameters() : 0.0f;
    const float downLink = down ? downwardSection.advanceParameters() : 0.0f;
    // Both sections read the same sample: with the same link they share its levels.
    const bool upLevels = up && upwardSection.needsLevels();
    const bool downLevels = down && downwardSection.needsLevels();
    // Ordered up left, up right, down left, down right. Read after advanceParameters, so a section
    // that needs no levels gets this sample's threshold, where its zero slope gives a term of 0.
    float levels[4] = {upwardSection.workingThreshold, upwardSection.workingThreshold,
                       downwardSection.workingThreshold, downwardSection.workingThreshold};
    if (upLevels)
        QXVDynamicsHQ::linkedLevels(left, right, upLink, levels[0], levels[1]);
    if (downLevels)
    {
        // applySettings gives both sections the same link, so the logarithms are normally taken
        // once. While their ramps differ, for instance after one section was disabled during a
        // change, each gets its own levels.
        if (upLevels && downLink == upLink)
        {
            levels[2] = levels[0];
            levels[3] = levels[1];
        }
        else
        {
            QXVDynamicsHQ::linkedLevels(left, right, downLink, levels[2], levels[3]);
        }
    }
    if (up)
        upwardSection.applyLevels(levels[0], levels[1], upLeft, upRight);
    if (down)
        downwardSection.applyLevels(levels[2], levels[3], downLeft, downRight);
    // Fetched once for both channels; a second call would move the makeup ramp two steps per
    // sample.
    const float makeup = makeupGain.getNextGainValue();
    // 0 dB is a gain of exactly 1: no power of ten.
    const auto gainOf = [makeup](float decibels) noexcept
    { return decibels == 0.0f ? makeup : std::pow(10.0f, decibels * 0.05f) * makeup; };
    // Adding in dB multiplies the gains: +6 dB upward and -2 dB downward make 4 dB, a factor of
    // about 1.585 before the makeup.
    const float gainLeft = gainOf(upLeft + downLeft);
    // Linked channels share their gains: one power of ten.
    const bool sameGains = upLeft == upRight && downLeft == downRight;
    left *= gainLeft;
    right *= sameGains ? gainLeft : gainOf(upRight + downRight);
}

//==============================================================================
QXVQuillaneCompressor::QXVQuillaneCompressor()
{
    // Has to come before prepare, which readies only the crossovers that already exist.
    splitter.setMaxNumBands(numBands);
}

void QXVQuillaneCompressor::prepare(float newSampleRate, float newBlockSize)
{
    QXVDSPBase<0>::prepare(newSampleRate, newBlockSize);
    splitter.prepare(newSampleRate, newBlockSize);
    for (auto& band : bands)
        band.compressor.prepare(newSampleRate, newBlockSize);
}

void QXVQuillaneCompressor::applySettings(bool immediate) noexcept
{
    for (auto& band : bands)
    {
        // Changes to a band's source take effect only through this copy; the audio path reads the
        // compressor's own settings.
        band.compressor.settings = band.source;
        band.compressor.applySettings(immediate);
    }
}

void QXVQuillaneCompressor::process(juce::AudioBuffer<float>& buffer, int bandCount,
                                    const float* crossovers) noexcept
{
    splitter.setCrossoverFrequencies(bandCount, crossovers, false);
    splitter.splitIntoBands(buffer);
    // The splitter refused the buffer, so it is left as it came in, uncompressed.
    if (splitter.targetBuffer == nullptr)
        return;
    const int n = buffer.getNumSamples();
    // The bank limits its band count to its crossovers plus one, six here, so k stays inside
    // bands. Compressors above the current count don't run and keep their state.
    for (int k = 0; k < splitter.numBands; ++k)
    {
        float* left = splitter.getBandChannel(k, 0);
        float* right = splitter.getBandChannel(k, 1);
        auto& compressor = bands[static_cast<size_t>(k)].compressor;
        for (int i = 0; i < n; ++i)
            compressor.processSample(left[i], right[i]);
    }
    splitter.sumBands();
}

//==============================================================================
float QXVDynamicsAmp::Range::convertFrom0to1(float x) const noexcept
{
    const float proportion = x > 0.0f ? std::min(x, 1.0f) : 0.0f; // NaN as 0
    // A skew of 0.5 squares the control: attackRange at 0.5 gives 0.005 + 0.02 * 0.25 = 0.01 s. A
    // range may also run downwards, as the threshold's does.
    return start + (end - start) * std::pow(proportion, 1.0f / skew);
}

QXVDynamicsAmp::QXVDynamicsAmp()
{
    for (auto* detector : {&leftDetector, &rightDetector})
        detector->coefficientNumerator = -2.0f;
}

void QXVDynamicsAmp::prepare(float newSampleRate, float newBlockSize)
{
    QXVDSPBase<3>::prepare(newSampleRate, newBlockSize);
    leftDetector.restart(newSampleRate);
    rightDetector.restart(newSampleRate);
    // Far outside the threshold range, so the next setTimes finds a difference and sends the
    // threshold again; the nonzero pending value does the same for parameter 2.
    lastThresholdDecibels = -1000000.0f;
    parameter2Pending = -1000000.0f;
}

void QXVDynamicsAmp::resetEnvelopes() noexcept
{
    leftDetector.restart(leftDetector.sampleRate);
    rightDetector.restart(rightDetector.sampleRate);
    levelLeft = 0.0f;
    levelRight = 0.0f;
    gainLeft = 1.0f;
    gainRight = 1.0f;
}

void QXVDynamicsAmp::prepareAt(float newSampleRate, float newBlockSize, float amount, float time)
{
    prepare(newSampleRate, newBlockSize);
    const bool smoothing = smoothingEnabled;
    // With smoothing off, give sets values at once. The flag is put back afterwards so that later
    // setTimes calls ramp as usual.
    smoothingEnabled = false;
    setTimes(amount, time);
    smoothingEnabled = smoothing;
    resetEnvelopes();
}

void QXVDynamicsAmp::give(int index, float value) noexcept
{
    auto& parameter = parameters[static_cast<size_t>(index)];
    if (smoothingEnabled)
        parameter.setTargetValue(value);
    else
        parameter.setValueAndTarget(value);
}

void QXVDynamicsAmp::setTimes(float amount, float time) noexcept
{
    attackSeconds = attackRange.convertFrom0to1(time);
    releaseSeconds = releaseRange.convertFrom0to1(time);
    const float thresholdDecibels = thresholdRange.convertFrom0to1(amount);
    const float ratio = ratioRange.convertFrom0to1(amount);

    rule = 0;
    for (auto* detector : {&leftDetector, &rightDetector})
    {
        detector->mode = 0;
        detector->setSteps(attackSeconds * detector->sampleRate, releaseSeconds * detector->sampleRate);
    }
    if (thresholdDecibels != lastThresholdDecibels)
    {
        lastThresholdDecibels = thresholdDecibels;
        // The power is taken only when the threshold has changed. An amount of 0.5 gives -36 dB,
        // an amplitude of about 0.0158.
        give(0, std::pow(10.0f, 0.05f * thresholdDecibels));
    }
    if (parameter2Pending != 0.0f)
    {
        parameter2Pending = 0.0f;
        give(2, 1.0f);
    }
    // Ratios from 64 up count as infinite, a slope of -1 that holds the level at the threshold. An
    // amount of 0.5 gives a ratio of 2.5 and a slope of -0.6.
    give(1, ratio >= 64.0f ? -1.0f : 1.0f / ratio - 1.0f);
    channelLink = 0.5f;
}

void QXVDynamicsAmp::process(float* signalLeft, float* signalRight, const float* keyLeft,
                             const float* keyRight, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        workingThreshold = parameters[0].getNextValue();
        workingSlope = parameters[1].getNextValue();
        workingParameter2 = parameters[2].getNextValue();
        // Both keys of a sample are read before either signal is written, so the key and signal
        // arrays may be the same.
        const float eL = leftDetector.processSample(keyLeft[i]);
        const float eR = rightDetector.processSample(keyRight[i]);
        const float m = channelLink;
        if (m > 0.0f)
        {
            const float w = std::max(eL, eR);
            // With envelopes of 0.8 and 0.2 and a link of 0.5, the left level stays 0.8 and the
            // right one becomes 0.5.
            levelLeft = m >= 1.0f ? w : m * w + (1.0f - m) * eL;
            levelRight = m >= 1.0f ? w : m * w + (1.0f - m) * eR;
        }
        else
        {
            levelLeft = eL;
            levelRight = eR;
        }
        const float t = workingThreshold, s = workingSlope;
        // The amplitude form of slope times dB over the threshold: a level at twice t with a slope
        // of -0.75 gives 2^-0.75, about 0.59.
        gainLeft = levelLeft > t ? std::pow(levelLeft / t, s) : 1.0f;
        gainRight = levelRight > t ? std::pow(levelRight / t, s) : 1.0f;
        signalLeft[i] *= gainLeft;
        signalRight[i] *= gainRight;
    }
}
