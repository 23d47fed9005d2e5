/*
 * Four delay lines, swept by two oscillators and fed back on themselves, thicken a stereo signal;
 * the output is their sum, with no dry signal mixed in. Once per block setParameters turns the
 * oscillator values into a left and a right delay time for each voice, and processSample then
 * steps towards those times, writes, reads and sums one frame in place. prepare must come first,
 * since it sizes the lines, and setParameters next, since it chooses the output gain.
 */
#include "QXVSimpleChorus.h"

#include <cmath>

namespace
{
constexpr float rotation = 0.70710677f; // cos and sin of pi / 4
} // namespace

QXVSimpleChorus::QXVSimpleChorus()
{
    oscillators[0].phaseOffset = 0.0625f;
    oscillators[1].phaseOffset = 0.9375f;
}

void QXVSimpleChorus::prepare(float newSampleRate, float newBlockSize)
{
    QXVDSPBase<1>::prepare(newSampleRate, newBlockSize);
    parameters[0].setValueAndTarget(0.0f);
    bufferLength = std::max(1, static_cast<int>(0.075f * newSampleRate) + 1);
    const int rampLength = std::max(0, static_cast<int>(std::floor(newSampleRate * 0.01f)));
    for (auto& voice : voices)
    {
        voice.line.allocate(bufferLength);
        voice.leftTime.prepare(rampLength);
        voice.rightTime.prepare(rampLength);
        voice.leftTime.setValueAndTarget(shortestDelay);
        voice.rightTime.setValueAndTarget(shortestDelay);
    }
    // The length is read back from the line because readVoice must wrap at the size the ring
    // really has.
    bufferLength = voices[0].line.getLength();
    for (auto& oscillator : oscillators)
        oscillator.prepare(newSampleRate, newBlockSize);
    reset();
}

void QXVSimpleChorus::reset() noexcept
{
    // Only the audio history goes; oscillator phases and delay ramps carry on from where they are.
    for (auto& voice : voices)
    {
        voice.line.clearAndRewind();
        voice.lastLeft = 0.0f;
        voice.lastRight = 0.0f;
    }
}

void QXVSimpleChorus::setParameters(float depth, float rateHz, float newSpread, float feedback, bool rotated,
                                    int blockLength) noexcept
{
    // Once the counts match this is skipped, so quietSum is read only on that pass. With 0.25,
    // four voices at full scale sum to 1.
    if (voiceCount != numVoices)
    {
        voiceCount = numVoices;
        outputGain = quietSum ? 0.25f : 0.6324555f;
        reset();
    }
    spread = newSpread;
    rate = rateHz;
    if (smoothingEnabled)
        parameters[0].setTargetValue(feedback);
    else
        parameters[0].setValueAndTarget(feedback);
    if (rotatedSum && !rotated)
    {
        // The second voice sat out the rotated sum: it starts again from silence.
        voices[1].line.clear();
        // These samples are the feedback source; left as they were, they would be written into the
        // line just cleared.
        voices[1].lastLeft = 0.0f;
        voices[1].lastRight = 0.0f;
    }
    rotatedSum = rotated;

    for (size_t k = 0; k < oscillators.size(); ++k)
    {
        auto& oscillator = oscillators[k];
        oscillator.frequency = rateHz;
        const float v = oscillator.unipolarAt();
        const float c = oscillator.unipolarAt(0.25);
        // The second pair mirrors the first, so the four values average 0.5: v = 0.8 and c = 0.3
        // give 0.8, 0.3, 0.2, 0.7.
        const float values[numVoices] = {v, c, 1.0f - v, 1.0f - c};
        for (size_t i = 0; i < voices.size(); ++i)
            (k == 0 ? voices[i].modulationLeft : voices[i].modulationRight) = values[i];
        oscillator.advance(static_cast<double>(blockLength));
    }

    const float range = depth * depthRange;
    for (auto& voice : voices)
    {
        const float mL = voice.modulationLeft;
        const float mR = voice.modulationRight;
        const float a = (mL + mR) * 0.5f * (1.0f - spread);
        // Spread blends from the mean of both oscillators (0) to each channel's own (1). With mL
        // 0.8, mR 0.4 and spread 0.5, a is 0.3, giving 0.7 left and 0.5 right before scaling.
        const float left = (a + mL * spread) * range + shortestDelay;
        const float right = (a + mR * spread) * range + shortestDelay;
        if (smoothingEnabled)
        {
            voice.leftTime.setTargetValue(left);
            voice.rightTime.setTargetValue(right);
        }
        else
        {
            voice.leftTime.setValueAndTarget(left);
            voice.rightTime.setValueAndTarget(right);
        }
    }
}

float QXVSimpleChorus::readVoice(const Voice& voice, int channel, float seconds) const noexcept
{
    const int length = bufferLength;
    // Adding one length keeps the position positive when the delay reaches back past the ring's
    // start: index 100, 480 samples and length 3601 give 3221.
    float position =
        static_cast<float>(voice.line.getWriteIndex()) - seconds * sampleRate + static_cast<float>(length);
    if (!(position >= 0.0f)) // NaN included
        position = 0.0f;
    const int whole = static_cast<int>(position);
    const float t = position - static_cast<float>(whole);
    // The position lies within two lengths of the ring but for a delay out
    // of range: a subtraction wraps it, the remainder only that case.
    const auto wrap = [length](int index) noexcept
    { return index < length ? index : (index < 2 * length ? index - length : index % length); };
    const float a = voice.line.sample(channel, wrap(whole));
    const float b = voice.line.sample(channel, wrap(whole + 1));
    return a + (b - a) * t;
}

void QXVSimpleChorus::processSample(float& left, float& right) noexcept
{
    const float fb = parameters[0].getNextValue();
    std::array<float, numVoices> outLeft{}, outRight{};
    for (size_t i = 0; i < voices.size(); ++i)
    {
        auto& voice = voices[i];
        if (rotatedSum && i == 1)
        {
            // The rotated sum leaves the second voice out: its line only keeps time.
            voice.leftTime.getNextValue();
            voice.rightTime.getNextValue();
            voice.line.advance();
            continue;
        }
        // Feedback is the voice's own previous output. Input goes to outLeft and outRight later,
        // so left and right stay dry for every voice.
        voice.line.writeFrame(left + fb * voice.lastLeft, right + fb * voice.lastRight);
        const float tL = voice.leftTime.getNextValue();
        const float tR = voice.rightTime.getNextValue();
        voice.lastLeft = readVoice(voice, 0, tL);
        voice.lastRight = readVoice(voice, 1, tR);
        voice.line.advance();
        outLeft[i] = voice.lastLeft;
        outRight[i] = voice.lastRight;
    }

    if (rotatedSum)
    {
        left = outLeft[0] + rotation * outLeft[3] - rotation * outLeft[2];
        right = outRight[0] + rotation * outRight[3] - rotation * outRight[2];
    }
    else
    {
        left = outLeft[0] + outLeft[1] + outLeft[2] + outLeft[3];
        right = outRight[0] + outRight[1] + outRight[2] + outRight[3];
    }
    left *= outputGain;
    right *= outputGain;
}
