/*
 * Runs stereo audio through two combs in series with biquads before them or inside their loops,
 * and computes the matching frequency response for display. A configuration method scales the comb
 * frequencies, picks the wiring in bankMode, sets both combs and designs the filters that wiring
 * uses; processSample then follows the same wiring sample by sample. A loop filter works by
 * rewriting the sample its comb has just stored, so it has to run after that comb's processSample
 * and before the next one. makeResponse takes a snapshot of the settings, from which the response
 * is worked out without touching the audio state. The responseChanged flags collect changes until
 * clearResponseChanged is called.
 */
#include "QXVCombFilter.h"

#include "dsp/base/QXVBlockStateCopy.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float butterworthQ = 0.70710677f;
constexpr double twoPi = 6.283185307179586476925;

// The factor that one octave-and-a-half of morph applies to the comb frequencies (6 at morph 1).
constexpr float morphOctaves = 2.5849626f;

std::complex<float> toFloat(std::complex<double> value) noexcept
{
    return {static_cast<float>(value.real()), static_cast<float>(value.imag())};
}

std::complex<float> response(const std::array<QXVIIRCoefficients, 2>& designs, size_t channel,
                             float frequency, float sampleRate) noexcept
{
    return toFloat(designs[channel].getResponse(frequency, sampleRate));
}

// Marks a frequency at which a feedback comb has no finite response, because its loop returns
// exactly 1.
std::complex<float> notANumber() noexcept
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    return {nan, nan};
}
} // namespace

//==============================================================================
QXVSimpleCombFilter::QXVSimpleCombFilter() noexcept
{
    // The two frequencies glide by ratio, which needs values other than zero; the lower limit in
    // setParameters keeps every target above it.
    parameters[0].isMultiplicative = true;
    parameters[1].isMultiplicative = true;
}

void QXVSimpleCombFilter::prepare(float newSampleRate, float newBlockSize)
{
    QXVDSPBase<4>::prepare(newSampleRate, newBlockSize);
    // At 44100 Hz and a lowest cutoff of 8.17 Hz one period is about 5398 samples; with the margin
    // it is 6072.5, so delayLength becomes 6073 and the line holds 12146 floats for the two
    // channels. A rate that is zero, negative or not finite gives length 0, and the comb then
    // passes its input through.
    const float samples = newSampleRate / lowestCutoff * 1.125f;
    delayLength = std::isfinite(samples) && samples > 0.0f ? static_cast<int>(samples) + 1 : 0;
    const auto size = static_cast<size_t>(2 * delayLength);
    // A line of the right size is kept and zeroed only if something was written to it, so
    // preparing again at the same rate neither allocates nor touches unused pages.
    if (delayLine.size() != size)
        delayLine = std::vector<float, QXVZeroPageAllocator<float>>(size);
    else if (!delayLineClear)
        std::fill(delayLine.begin(), delayLine.end(), 0.0f);
    delayLineClear = true;
    writePosition = 0;
    lastWritePosition = 0;
    parameters[0].setValueAndTarget(20000.0f);
    parameters[1].setValueAndTarget(20000.0f);
    parameters[2].setValueAndTarget(0.0f);
}

// Maps the size of the feedback, capped at 1, onto 0 to the size of the level in dB, restores the
// level's sign and converts to a linear factor. levelRange is only scratch space for this mapping
// and is rewritten on each call with a level other than 0, which is why the method is not const.
float QXVSimpleCombFilter::levelGainFor(float levelDecibels, float feedback) noexcept
{
    if (levelDecibels == 0.0f)
        return 1.0f;
    levelRange.start = 0.0f;
    levelRange.end = std::abs(levelDecibels);
    // With this skew a feedback of 0.5 reaches one hundredth of the level: at -15 dB that is -0.15
    // dB, a factor of about 0.983. A negative feedback is mapped linearly, so -0.5 at +6 dB gives
    // +3 dB, a factor of about 1.41.
    if (feedback >= 0.0f)
    {
        // The range's centre at a hundredth of the level: a positive feedback brings it in late.
        levelRange.skew = std::log(0.5f) / std::log(0.01f);
        levelRange.symmetricSkew = false;
    }
    else
    {
        levelRange.skew = 1.0f;
    }
    const float v = levelRange.convertFrom0to1(std::min(1.0f, std::abs(feedback)));
    const float amount = levelDecibels > 0.0f ? v : -v;
    return std::pow(10.0f, amount * 0.05f);
}

void QXVSimpleCombFilter::setParameters(float leftFrequency, float rightFrequency, float feedback,
                                        float levelDecibels, bool isFlange, bool immediate) noexcept
{
    // The lower limit keeps the delay within the line prepare sized. The argument order of
    // std::min matters: a NaN fails both comparisons and comes out as Nyquist instead of spreading
    // into the delay.
    const auto limit = [this](float f) { return f < lowestCutoff ? lowestCutoff : std::min(nyquist, f); };
    flange = isFlange;
    const std::array<float, 4> targets{limit(leftFrequency), limit(rightFrequency), feedback,
                                       levelGainFor(levelDecibels, feedback)};
    for (size_t i = 0; i < targets.size(); ++i)
    {
        if (!immediate && smoothingEnabled)
            parameters[i].setTargetValue(targets[i]);
        else
            parameters[i].setValueAndTarget(targets[i]);
    }
    responseChanged = true;
}

// Interpolates between the two stored samples around a delay counted back from writePosition,
// which must still be the slot of the current sample; processSample therefore advances it only
// after both reads.
float QXVSimpleCombFilter::read(const float* line, float delay) const noexcept
{
    // A delay of at least 2 and at most length - 2 keeps the read inside the line
    // and behind the sample just written (a copied comb may hold a shorter line).
    const auto longest = static_cast<float>(delayLength - 2);
    // Written as a negated comparison so that a NaN delay also becomes 2.
    if (!(delay >= 2.0f))
        delay = 2.0f;
    if (delay > longest)
        delay = longest;
    // Adding the length first keeps the position positive, and since it stays below twice the
    // length one subtraction is enough to wrap it. With length 100, writePosition 3 and delay 4.5
    // the position is 98.5: the result is the mean of slots 98 and 99, which lie 5 and 4 samples
    // back.
    const float position = static_cast<float>(delayLength) + (static_cast<float>(writePosition) - delay);
    int i = static_cast<int>(position);
    const float fraction = position - static_cast<float>(i);
    if (i >= delayLength)
        i -= delayLength;
    int next = i + 1;
    if (next >= delayLength)
        next -= delayLength;
    return (1.0f - fraction) * line[i] + fraction * line[next];
}

// Advances the smoothed values even when there is no usable line, so glides keep their timing. The
// feedback is applied when a sample is stored, not when it is read, so a change of feedback
// affects only samples written from then on.
void QXVSimpleCombFilter::processSample(float& left, float& right) noexcept
{
    const float leftFrequency = parameters[0].getNextValue();
    const float rightFrequency = parameters[1].getNextValue();
    const float feedback = parameters[2].getNextValue();
    const float gain = parameters[3].getNextValue();
    presentFeedback = feedback;
    presentGain = gain;
    presentDelayLeft = sampleRate / leftFrequency;
    presentDelayRight = sampleRate / rightFrequency;
    // From 5 samples up, the limits 2 and length - 2 in read leave a valid range; a shorter line
    // leaves the signal unchanged.
    if (delayLength < 5)
        return;

    delayLineClear = false;
    float* lineLeft = delayLine.data();
    float* lineRight = lineLeft + delayLength;
    const float inLeft = gain * left;
    const float inRight = gain * right;
    // The line first gets the scaled input, which is what a flange keeps. The reads that follow do
    // not depend on this slot, because their delay is at least 2.
    lineLeft[writePosition] = feedback * inLeft;
    lineRight[writePosition] = feedback * inRight;
    const float outLeft = read(lineLeft, presentDelayLeft) + inLeft;
    const float outRight = read(lineRight, presentDelayRight) + inRight;
    // A feedback comb replaces the stored input with its output, so the signal recirculates. This
    // has to wait until the output is known.
    if (!flange)
    {
        lineLeft[writePosition] = feedback * outLeft;
        lineRight[writePosition] = feedback * outRight;
    }
    // Kept for filterLastWritten, which runs after writePosition has moved on.
    lastWritePosition = writePosition;
    writePosition = writePosition + 1 == delayLength ? 0 : writePosition + 1;
    // While a value glides, the response differs from sample to sample, so the flag is raised
    // again on each of them.
    for (const auto& parameter : parameters)
        if (parameter.isSmoothing())
            responseChanged = true;
    left = outLeft;
    right = outRight;
}

// The comb reads at least 2 samples back, so the filtered value is in place before it is first
// heard, and the filter adds no extra slot of delay to the loop. Calling this twice for one sample
// puts two filters in series in the loop, as bankMode 2 does.
void QXVSimpleCombFilter::filterLastWritten(QXVMultiFilter<0, QXVIIRFilter>& filter) noexcept
{
    if (delayLength < 5)
        return;
    // A filter that is still ringing can write a non-zero value into a silent line, so the line no
    // longer counts as clear.
    delayLineClear = false;
    float& l = delayLine[static_cast<size_t>(lastWritePosition)];
    float& r = delayLine[static_cast<size_t>(delayLength + lastWritePosition)];
    filter.processSample(l, r);
}

void QXVSimpleCombFilter::reset() noexcept
{
    if (delayLineClear)
        return;
    std::fill(delayLine.begin(), delayLine.end(), 0.0f);
    delayLineClear = true;
}

void QXVSimpleCombFilter::commitLine() noexcept
{
    qxv::zeropages::commitZeroPages(delayLine.data(), delayLine.size() * sizeof(float));
}

// The copy starts at the values the source had reached, not at its targets, so a glide under way
// in the source ends here until new parameters are set.
void QXVSimpleCombFilter::copyStateFrom(const QXVSimpleCombFilter& other) noexcept
{
    lowestCutoff = other.lowestCutoff;
    copyBlockState(*this, other);
    // The lower limit and the rate are taken over first because this clamp relies on them. The
    // inner std::max keeps the bounds in order should Nyquist lie below lowestCutoff.
    for (size_t i = 0; i < 2; ++i)
        parameters[i].setValueAndTarget(juce::jlimit(lowestCutoff, std::max(lowestCutoff, nyquist),
                                                     other.parameters[i].getCurrentValue()));
    parameters[2].setValueAndTarget(other.presentFeedback);
    parameters[3].setValueAndTarget(other.presentGain);
    presentFeedback = other.presentFeedback;
    presentGain = other.presentGain;
    presentDelayLeft = other.presentDelayLeft;
    presentDelayRight = other.presentDelayRight;
    flange = other.flange;

    const auto length = static_cast<size_t>(delayLength);
    const auto otherLength = static_cast<size_t>(other.delayLength);
    // Equal lengths allow the positions to be copied along with the samples. If only this comb's
    // line was written to, the copy also serves to silence it.
    if (length == otherLength)
    {
        // Two clear lines stay as they are (an untouched line keeps taking no memory).
        if (!(delayLineClear && other.delayLineClear))
            std::copy(other.delayLine.begin(), other.delayLine.end(), delayLine.begin());
        writePosition = other.writePosition;
        lastWritePosition = other.lastWritePosition;
    }
    else if (length > 0)
    {
        // The most recent samples that fit, oldest first, the rest silent.
        const size_t count = std::min(length, otherLength);
        for (size_t channel = 0; channel < 2; ++channel)
        {
            float* destination = delayLine.data() + channel * length;
            const float* source = other.delayLine.data() + channel * otherLength;
            // k counts back from the newest sample, which sits just before the source's write
            // position. An empty source gives a count of 0, so the modulo by otherLength is never
            // evaluated.
            for (size_t k = 1; k <= count; ++k)
                destination[count - k] =
                    source[(static_cast<size_t>(other.writePosition) + otherLength - k) % otherLength];
            std::fill(destination + count, destination + length, 0.0f);
        }
        writePosition = static_cast<int>(count % length);
        lastWritePosition = static_cast<int>((count + length - 1) % length);
    }
    delayLineClear = other.delayLineClear;
    responseChanged = true;
}

//==============================================================================
void QXVCombBankResponse::getComplexResponse(float frequency, std::complex<float>& left,
                                             std::complex<float>& right) const noexcept
{
    left = right = {1.0f, 0.0f};
    const double omega = twoPi * static_cast<double>(frequency) / static_cast<double>(sampleRate);
    for (size_t channel = 0; channel < 2; ++channel)
    {
        const double delay = channel == 0 ? delayLeft : delayRight;
        // The phase is reduced to one turn in double before it becomes a float. At 20 kHz, 44.1
        // kHz and a delay of 5398 samples it is about 15400 radians, where neighbouring floats are
        // already some 0.001 apart.
        const auto phase = static_cast<float>(std::fmod(omega * delay, twoPi));
        const std::complex<float> e = std::polar(1.0f, -phase);
        std::complex<float> result{1.0f, 0.0f};
        for (size_t c = 0; c < 2; ++c)
        {
            std::complex<float> input{1.0f, 0.0f};
            if (bankMode == 4)
                input = response(bankFilters[4 + c], channel, frequency, sampleRate);
            else if (bankMode == 3 && c == 0)
                input = response(bankFilters[4], channel, frequency, sampleRate);
            std::complex<float> loop{1.0f, 0.0f};
            if (bankMode == 1 || bankMode == 3 || bankMode == 4)
                loop = response(bankFilters[c], channel, frequency, sampleRate);
            else if (bankMode == 2)
                loop = response(bankFilters[c], channel, frequency, sampleRate) *
                       response(bankFilters[2 + c], channel, frequency, sampleRate);
            const auto& comb = combs[c];
            // g is one trip round the loop. With feedback 0.5 and no loop filter, a whole number
            // of periods in the delay gives g = 0.5, so a feedback comb answers 1 / (1 - 0.5) = 2
            // and a flange 1.5; half a period more gives 0.67 and 0.5.
            const std::complex<float> g = comb.feedback * loop * e;
            std::complex<float> combResponse = 1.0f + g;
            if (!comb.flange)
            {
                const std::complex<float> denominator = 1.0f - g;
                combResponse =
                    denominator == std::complex<float>{0.0f, 0.0f} ? notANumber() : 1.0f / denominator;
            }
            result *= input * comb.gain * combResponse;
        }
        if (dcBlockerOn)
            result *= response(bankFilters[6], channel, frequency, sampleRate);
        (channel == 0 ? left : right) = result * outputGain;
    }
}

//==============================================================================
void QXVCombFilterBank::prepare(float newSampleRate, float newBlockSize)
{
    QXVDSPBase<0>::prepare(newSampleRate, newBlockSize);
    combA.prepare(newSampleRate, newBlockSize);
    combB.prepare(newSampleRate, newBlockSize);
    for (auto& filter : bankFilters)
        filter.prepare(newSampleRate, newBlockSize);
    // The configurations design only filters 0 to 5, so filter 6 gets its design here, once the
    // new rate has reached it.
    setDcBlockerDesign();
}

void QXVCombFilterBank::setDcBlockerDesign() noexcept
{
    bankFilters[6].setParameters(QXVIIRType::firstOrderHighPass, 5.0f, butterworthQ, 0.0f, 0.0f, true);
}

void QXVCombFilterBank::reset() noexcept
{
    combA.reset();
    combB.reset();
    for (auto& filter : bankFilters)
        filter.reset();
}

// Each loop filter directly follows its own comb, so that it rewrites the sample just stored. The
// high-pass comes after the output gain, and while it is off its state does not advance.
void QXVCombFilterBank::processSample(float& left, float& right) noexcept
{
    switch (bankMode)
    {
    case 1:
        combA.processSample(left, right);
        combA.filterLastWritten(bankFilters[0]);
        combB.processSample(left, right);
        combB.filterLastWritten(bankFilters[1]);
        break;
    case 2:
        combA.processSample(left, right);
        combA.filterLastWritten(bankFilters[0]);
        combA.filterLastWritten(bankFilters[2]);
        combB.processSample(left, right);
        combB.filterLastWritten(bankFilters[1]);
        combB.filterLastWritten(bankFilters[3]);
        break;
    // Filter 4 stands only before A, yet B receives the filtered signal too because the combs are
    // in series.
    case 3:
        bankFilters[4].processSample(left, right);
        combA.processSample(left, right);
        combA.filterLastWritten(bankFilters[0]);
        combB.processSample(left, right);
        combB.filterLastWritten(bankFilters[1]);
        break;
    case 4:
        bankFilters[4].processSample(left, right);
        combA.processSample(left, right);
        combA.filterLastWritten(bankFilters[0]);
        bankFilters[5].processSample(left, right);
        combB.processSample(left, right);
        combB.filterLastWritten(bankFilters[1]);
        break;
    default:
        combA.processSample(left, right);
        combB.processSample(left, right);
        break;
    }
    left *= outputGain;
    right *= outputGain;
    if (dcBlockerOn)
        bankFilters[6].processSample(left, right);
}

// A feedback of 0 counts as positive in modes 2, 3 and 5 and gives -6 dB. Modes not listed,
// noCombMode among them, run at 0 dB, which levelGainFor turns into a factor of exactly 1.
float QXVCombFilterBank::combLevel(int mode, float feedback) noexcept
{
    switch (mode)
    {
    case 0:
    case 1:
    case 4:
        return -15.0f;
    case 2:
    case 3:
    case 5:
        return feedback < 0.0f ? 6.0f : -6.0f;
    case 6:
    case 9:
    case 11:
        return -6.0f;
    default:
        return 0.0f;
    }
}

void QXVCombFilterBank::setCombPair(float feedback, float levelDecibels, bool isFlange, float flangeSign,
                                    bool immediate) noexcept
{
    combFeedback = feedback;
    // The feed-forward comb takes the sign alone as its feedback and 0 dB as its level; the level
    // and the actual feedback go to B only.
    if (isFlange)
    {
        combA.setParameters(cutoffLeft, cutoffRight, flangeSign, 0.0f, true, immediate);
        combB.setParameters(cutoffLeft, cutoffRight, feedback, levelDecibels, false, immediate);
    }
    else
    {
        combA.setParameters(cutoffLeft, cutoffRight, feedback, levelDecibels, false, immediate);
        combB.setParameters(cutoffLeft, cutoffRight, feedback, levelDecibels, false, immediate);
    }
}

// The factor is 6 to the power of the size of morph: at 650 Hz a morph of 0.5 divides by about
// 2.45 and gives 265 Hz, while -1 multiplies by 6 and gives 3900 Hz.
void QXVCombFilterBank::applyMorphFactor(float morph) noexcept
{
    if (morph == 0.0f)
        return;
    const float factor = std::pow(2.0f, std::abs(morph) * morphOctaves);
    const float scale = morph > 0.0f ? 1.0f / factor : factor;
    cutoffLeft *= scale;
    cutoffRight *= scale;
}

// Changes cutoffLeft and cutoffRight in place, so both must be set afresh before each call that
// morphs or inverts. Two calls in a row with morph 1 would take 650 Hz to 108 Hz and then to 18
// Hz.
void QXVCombFilterBank::configureCombs(float feedback, float morph, bool invert, bool isFlange,
                                       bool immediate) noexcept
{
    outputGain = 1.0f;
    // The level is looked up with the feedback as given, before its sign is flipped, whereas
    // levelGainFor later sees the flipped one. In mode 9 without flange, a feedback of 0.5 becomes
    // -0.49, takes the linear mapping and gives -2.94 dB.
    const float level = combLevel(combMode, feedback);
    applyMorphFactor(morph);
    // With inverted feedback a comb peaks at odd multiples of half its frequency. Doubling 500 Hz
    // to 1000 Hz therefore puts the first peak back at 500 Hz and the next at 1500 Hz.
    if (invert)
    {
        cutoffLeft *= 2.0f;
        cutoffRight *= 2.0f;
    }
    const float sign = invert ? -1.0f : 1.0f;
    // Without flange the 0.98 keeps a full feedback of 1 off the point where the loop returns
    // everything: a comb's peak is then at most 1 / (1 - 0.98) = 50 before its level and loop
    // filter. A flange passes the feedback on unscaled.
    setCombPair(sign * (isFlange ? feedback : 0.98f * feedback), level, isFlange, sign, immediate);
}

void QXVCombFilterBank::setLowpassCombs(float cutoff, float feedback, float morph, float spread,
                                        bool isFlange, bool immediate) noexcept
{
    configureCombs(feedback, morph, false, isFlange, immediate);
    bankMode = 3;
    bankFilters[0].setParameters(QXVIIRType::bandPassUnity, cutoff, butterworthQ, spread, 0.0f, immediate);
    bankFilters[1].setParameters(QXVIIRType::bandPassUnity, cutoff, butterworthQ, spread, 0.0f, immediate);
    bankFilters[4].setParameters(QXVIIRType::lowPass, cutoff, butterworthQ, spread, 0.0f, immediate);
}

void QXVCombFilterBank::setHighpassCombs(float cutoff, float feedback, float morph, float spread,
                                         bool isFlange, bool immediate) noexcept
{
    configureCombs(feedback, morph, true, isFlange, immediate);
    bankMode = 3;
    bankFilters[0].setParameters(QXVIIRType::bandPassUnity, cutoff, 0.27059805f, spread, 0.0f, immediate);
    bankFilters[1].setParameters(QXVIIRType::bandPassUnity, cutoff, 0.6532815f, spread, 0.0f, immediate);
    bankFilters[4].setParameters(QXVIIRType::highPass, cutoff, butterworthQ, spread, 0.0f, immediate);
}

// The band-pass is split into one section before each comb, hence bankMode 4. Each loop filter has
// half the Q of the input section in front of its comb, so it is wider than that section.
void QXVCombFilterBank::setBandpassCombs(float cutoff, float feedback, float morph, float spread,
                                         bool isFlange, bool immediate) noexcept
{
    configureCombs(feedback, morph, true, isFlange, immediate);
    bankMode = 4;
    bankFilters[4].setParameters(QXVIIRType::bandPassUnity, cutoff, 0.5411961f, spread, 0.0f, immediate);
    bankFilters[5].setParameters(QXVIIRType::bandPassUnity, cutoff, 1.306563f, spread, 0.0f, immediate);
    bankFilters[0].setParameters(QXVIIRType::bandPassUnity, cutoff, 0.27059805f, spread, 0.0f, immediate);
    bankFilters[1].setParameters(QXVIIRType::bandPassUnity, cutoff, 0.6532815f, spread, 0.0f, immediate);
}

// Each comb's loop holds a low-pass followed by a high-pass, and morph moves these two edges
// instead of the comb frequencies. Passing a morph of 0 and no inversion leaves cutoffLeft and
// cutoffRight unchanged.
void QXVCombFilterBank::setShiftCombs(float cutoff, float feedback, float morph, float spread, bool isFlange,
                                      bool immediate) noexcept
{
    // The comb frequencies stay where they are.
    configureCombs(feedback, 0.0f, false, isFlange, immediate);
    // Both filter pairs set below sit in the loops, and this wiring is the one that runs all four.
    bankMode = 2;

    // Positions on a 1000:1 logarithmic scale from 20 Hz to 20 kHz.
    const float w =
        cutoff < 20.0f ? 0.0f
                       : std::log10(((std::min(cutoff, 20000.0f) - 20.0f) / 19980.0f) * 999.0f + 1.0f) / 3.0f;
    // Morph 0, 0.5 and 1 become -1, 0 and 1. A cutoff of 632 Hz has w = 0.5: at morph 0 the
    // low-pass is at position 0.625 (1500 Hz) and the high-pass at 0.25 (112 Hz), at 0.5 they are
    // at 8434 Hz and 267 Hz, and at 1 at 20 kHz and 8434 Hz.
    const float v = 2.0f * morph - 1.0f;
    // The inverse of the mapping that gives w; it amounts to 20 Hz times 1000 to the power of p,
    // so 0 gives 20 Hz and 1 gives 20 kHz.
    const auto frequencyAt = [](float p)
    { return (std::pow(1000.0f, p) - 1.0f) / 999.0f * 19980.0f + 20.0f; };
    const float lowPosition =
        juce::jlimit(0.0f, 1.0f, v >= 0.0f ? 0.125f * v + 0.875f : 0.875f - (w + 0.125f - 0.875f) * v);
    const float b = w - 0.125f;
    // The clamp matters at the ends of the scale: a cutoff of 20 Hz has w = 0, which would put the
    // high-pass at a negative position, below 20 Hz.
    const float highPosition =
        juce::jlimit(0.0f, 1.0f, v >= 0.0f ? b + (std::max(0.875f, w) - b) * v : b - 0.125f * std::abs(v));
    for (const size_t k : {size_t{0}, size_t{1}})
        bankFilters[k].setParameters(QXVIIRType::lowPass, frequencyAt(lowPosition), butterworthQ, spread,
                                     0.0f, immediate);
    for (const size_t k : {size_t{2}, size_t{3}})
        bankFilters[k].setParameters(QXVIIRType::highPass, frequencyAt(highPosition), butterworthQ, spread,
                                     0.0f, immediate);
}

// Copies everything the response needs by value, so the result stays valid while the bank goes on
// changing. Feedback and gain are the values reached so far, while the delays come from the bank's
// cutoffs and so already show where a glide will end.
QXVCombBankResponse QXVCombFilterBank::makeResponse() const noexcept
{
    QXVCombBankResponse response;
    for (size_t k = 0; k < bankFilters.size(); ++k)
        response.bankFilters[k] = bankFilters[k].designs;
    const QXVSimpleCombFilter* combs[] = {&combA, &combB};
    for (size_t c = 0; c < 2; ++c)
    {
        response.combs[c].feedback = combs[c]->parameters[2].getCurrentValue();
        response.combs[c].gain = combs[c]->parameters[3].getCurrentValue();
        response.combs[c].flange = combs[c]->flange;
    }
    // The delays the combs settle at: the comb frequencies within the combs' range.
    const auto delayFor = [this](float cutoff)
    {
        // The same limits as in setParameters, so that the drawn delay matches the one the combs
        // run at. Comb A can stand for both because setCombPair gives the two combs the same
        // frequencies.
        const float lowest = combA.lowestCutoff;
        const float limited = cutoff < lowest ? lowest : std::min(combA.nyquist, cutoff);
        return combA.sampleRate / limited;
    };
    response.sampleRate = sampleRate;
    response.delayLeft = delayFor(cutoffLeft);
    response.delayRight = delayFor(cutoffRight);
    response.outputGain = outputGain;
    response.bankMode = bankMode;
    response.dcBlockerOn = dcBlockerOn;
    return response;
}

void QXVCombFilterBank::getComplexResponse(float frequency, std::complex<float>& left,
                                           std::complex<float>& right) const noexcept
{
    makeResponse().getComplexResponse(frequency, left, right);
}

void QXVCombFilterBank::copyStateFrom(const QXVCombFilterBank& other) noexcept
{
    copyBlockState(*this, other);
    cutoffLeft = other.cutoffLeft;
    cutoffRight = other.cutoffRight;
    combFeedback = other.combFeedback;
    outputGain = other.outputGain;
    bankMode = other.bankMode;
    combMode = other.combMode;
    combA.copyStateFrom(other.combA);
    for (const size_t k : {size_t{0}, size_t{2}, size_t{4}})
        bankFilters[k].copyStateFrom(other.bankFilters[k]);
    combB.copyStateFrom(other.combB);
    for (const size_t k : {size_t{1}, size_t{3}, size_t{5}})
        bankFilters[k].copyStateFrom(other.bankFilters[k]);
    bankFilters[6].copyStateFrom(other.bankFilters[6]);
    // No setting reaches the high-pass again: its fixed design comes back here,
    // or the first sample would redesign it from the copy's neutral values.
    setDcBlockerDesign();
}

// Also looks at filters the present wiring does not use, so a change to one of those reports true
// as well.
bool QXVCombFilterBank::hasResponseChanged() const noexcept
{
    if (combA.responseChanged || combB.responseChanged)
        return true;
    for (const auto& filter : bankFilters)
        if (filter.responseChanged)
            return true;
    return false;
}

void QXVCombFilterBank::clearResponseChanged() noexcept
{
    combA.responseChanged = false;
    combB.responseChanged = false;
    for (auto& filter : bankFilters)
        filter.responseChanged = false;
}
