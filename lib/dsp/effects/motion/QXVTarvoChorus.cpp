/*
 * Turns a high-passed stereo input into a sum of up to 24 delayed copies, each read at a
 * fractional position in its own line. Once per block update() works out delay, feedback and LFO
 * targets, and processSample() then glides towards them sample by sample. A change of voice count
 * or mode passes through configure(), which rebuilds the weights and scales and empties the lines.
 * All reads share one write index, which has to move in step with the lines' own write positions.
 * prepare() must run first, and layOut() repeats the block arithmetic without touching any state.
 */
#include "QXVTarvoChorus.h"

#include "dsp/modulators/QXVHostPositionSync.h"

#include <algorithm>
#include <cmath>

namespace
{
// Each count is even, so the voices split into pairs for the weighted sum.
constexpr int voiceCounts[] = {2, 4, 8, 12, 16, 24};
// A double just below 1 can round up to 1.0f when stored as a float; clamping to this keeps a
// start phase below a full cycle.
constexpr float maxStartPhase = 0.99999988f;
constexpr double pi = 3.14159265358979323846;

// Subtracting the floor wraps negative values upwards too: -0.25 gives 0.75.
float fraction(double x) noexcept
{
    return static_cast<float>(x - std::floor(x));
}

int rampSamples(float sampleRate, double seconds) noexcept
{
    // The result is 2400 at 48 kHz and 0.05 s. A rate that is zero, negative or not finite gives
    // 0, and the cap at 1e9 keeps the cast inside the int range.
    const double samples = std::floor(static_cast<double>(sampleRate) * seconds);
    return std::isfinite(samples) && samples > 0.0 ? static_cast<int>(std::min(samples, 1.0e9)) : 0;
}

void setSmoothed(QXVSmoothedParameter& parameter, float value, bool immediate) noexcept
{
    if (immediate)
        parameter.setValueAndTarget(value);
    else
        parameter.setTargetValue(value);
}

void prepareVoiceLFO(QXVMorphingLFO& lfo, float sampleRate, float blockSize)
{
    lfo.prepare(sampleRate, blockSize);
    lfo.singleShapeMode = true;
    lfo.singleShapeType = QXVMorphingLFO::sine;
    lfo.level = 1.0f;
}
} // namespace

QXVTarvoChorus::QXVTarvoChorus()
{
    voiceTable.reserve(maxVoices);
}

QXVTarvoChorus::~QXVTarvoChorus() = default;

int QXVTarvoChorus::voiceCountForOption(int option) noexcept
{
    return voiceCounts[std::clamp(option, 0, 5)];
}

void QXVTarvoChorus::buildVoiceTable(int n, std::vector<float>& table)
{
    // clear() keeps the reserved capacity, so the pushes below don't allocate when the table is
    // the member reserved at construction.
    table.clear();
    table.push_back(1.0f);
    table.push_back(0.0f);
    for (int i = 1; i < n / 2; ++i)
    {
        // Each pair's cosine and sine squares add up to 1, so every pair carries the same power
        // whatever its angle. The angles stay below a quarter turn, which keeps the weights
        // positive.
        const double angle = static_cast<double>(i) * pi / static_cast<double>(n);
        table.push_back(static_cast<float>(std::cos(angle)));
        table.push_back(static_cast<float>(std::sin(angle)));
    }
}

float QXVTarvoChorus::positionCurve(float position) noexcept
{
    // The position is moved to -1..1, squared with its sign kept, and moved back. 0, 0.5 and 1
    // stay put, while 0.25 becomes 0.375 and 0.75 becomes 0.625.
    float c = 2.0f * position - 1.0f;
    if (c != 0.0f)
        c = (c > 0.0f ? 1.0f : -1.0f) * c * c;
    return (c + 1.0f) * 0.5f;
}

void QXVTarvoChorus::prepare(float newSampleRate, float newBlockSize)
{
    QXVDSPBase<2>::prepare(newSampleRate, newBlockSize);
    parameters[0].prepare(rampSamples(newSampleRate, 0.05));
    parameters[0].setValueAndTarget(0.015f);
    parameters[1].setValueAndTarget(0.0f);

    // This is 0.876 s of line. The longest voice delay, with 24 voices at full time and position,
    // is sqrt(12) x 0.073 + 0.002, about 0.255 s, so reads stay well inside.
    const double length = std::floor(0.073 * static_cast<double>(newSampleRate) * 24.0 * 0.5) + 1.0;
    const int wanted = std::isfinite(length) ? static_cast<int>(std::clamp(length, 1.0, 1.0e8)) : 1;
    tapLine.allocate(wanted);
    const int delayRamp = rampSamples(newSampleRate, 0.01);
    for (auto& voice : voices)
    {
        voice.line.allocate(wanted);
        prepareVoiceLFO(voice.leftLFO, newSampleRate, newBlockSize);
        prepareVoiceLFO(voice.rightLFO, newSampleRate, newBlockSize);
        for (auto* delay : {&voice.leftDelay, &voice.rightDelay})
        {
            delay->prepare(delayRamp);
            delay->setValueAndTarget(shortestDelay);
        }
        voice.delayLeft = voice.delayRight = shortestDelay;
    }
    // A line that could not be had leaves all of them at their shortest.
    lineLength = tapLine.getLength();
    // One length and one write index serve every read, so the shortest line sets the limit for
    // all.
    for (const auto& voice : voices)
        lineLength = std::min(lineLength, voice.line.getLength());

    inputHighPass.prepare(newSampleRate, newBlockSize);
    prepareVoiceLFO(displayLeft, newSampleRate, newBlockSize);
    prepareVoiceLFO(displayRight, newSampleRate, newBlockSize);
    // No valid setting has 0 voices, so the next update() sees a change, runs configure() and sets
    // its values at once. Until then processSample() puts out silence.
    voiceCount = 0;
    reset();
}

void QXVTarvoChorus::configure(int n, int newMode) noexcept
{
    n = std::clamp(n, 1, maxVoices);
    voiceCount = n;
    mode = newMode == sharedLine ? sharedLine : voiceFeedback;
    // The table holds at most 24 entries: reserved at construction.
    buildVoiceTable(n, voiceTable);

    // The shared line counts as sqrt(2) times as many voices, so its output is turned down
    // further. With 8 voices the scale is 1 / sqrt(4.5) = 0.471 for voice feedback and about 0.403
    // for the shared line.
    const float x = mode == voiceFeedback ? static_cast<float>(n) : static_cast<float>(n) / inverseSqrt2;
    outputScale = x > 1.0f ? 1.0f / std::sqrt((x + 1.0f) * 0.5f) : 1.0f;
    // More voices get longer delays: the scale is 1 for 2 voices, 2 for 8 and about 3.46 for 24.
    timeScale = std::sqrt(0.5f * static_cast<float>(n));
    maximumDelay = timeScale * delaySpan + shortestDelay;

    for (int v = 0; v < n; ++v)
    {
        auto& voice = voices[static_cast<size_t>(v)];
        voiceStart(v, n, voice.phaseLeft, voice.phaseRight, voice.restLeft, voice.restRight);
    }
    // Voices past the old count were not advanced, so their write positions lag behind writeIndex.
    // Rewinding everything brings them back into step.
    reset();
}

void QXVTarvoChorus::voiceStart(int v, int n, float& phaseLeft, float& phaseRight, float& restLeft,
                                float& restRight) noexcept
{
    const double count = static_cast<double>(std::max(1, n));
    // Left starts 1/(8n) and right 3/(8n) after v/n. With n = 4, voice 0 starts at 0.03125 and
    // 0.09375, voice 1 at 0.28125 and 0.34375.
    const double eighth = 1.0 / (8.0 * count);
    phaseLeft = std::clamp(fraction(v / count + eighth), 0.0f, maxStartPhase);
    phaseRight = std::clamp(fraction((2.0 * v + 1.0) / (2.0 * count) - eighth), 0.0f, maxStartPhase);
    const double offset = v / count;
    // The scaling keeps both rest positions in 0..0.5. Voice 0 of 4 rests at about 0.274 on the
    // left and 0.489 on the right.
    restLeft = static_cast<float>((std::sin((phaseLeft + offset) * pi) * 0.5 + 0.5) * 0.5);
    restRight = static_cast<float>((std::cos((phaseRight + offset) * pi) * 0.5 + 0.5) * 0.5);
}

void QXVTarvoChorus::layOut(const Settings& s, const float* lfos, Layout& out) noexcept
{
    // The formulas here mirror configure() and update(), so a change to one has to be made in the
    // other. Only voiceStart() and voiceDelays() are shared. The caller's lfos must hold two
    // values for each voice of the clamped count.
    const int n = std::clamp(s.voiceCount, 1, maxVoices);
    out.voiceCount = n;
    out.mode = s.mode == sharedLine ? sharedLine : voiceFeedback;
    const float scale = std::sqrt(0.5f * static_cast<float>(n));
    out.maximumDelay = scale * delaySpan + shortestDelay;
    const float modDepth = std::clamp(s.modDepth, 0.0f, 1.0f);
    out.depth = s.modBypass ? 0.0f : modDepth;
    const float baseDelay = (s.timeNorm * timeNormSpan + shortestDelay) * scale;
    out.feedback = out.mode == voiceFeedback ? s.feedback * 0.95f : s.feedback;
    float tap = baseDelay * 0.25f;
    if (modDepth > 0.5f)
        tap += baseDelay * 0.25f * (2.0f * modDepth - 1.0f);
    out.tapDelay = tap + shortestDelay;
    for (int v = 0; v < n; ++v)
    {
        float phaseLeft = 0.0f, phaseRight = 0.0f, restLeft = 0.0f, restRight = 0.0f;
        voiceStart(v, n, phaseLeft, phaseRight, restLeft, restRight);
        voiceDelays(s, out.mode, baseDelay, restLeft, restRight, lfos[2 * v], lfos[2 * v + 1],
                    out.delays[static_cast<size_t>(2 * v)], out.delays[static_cast<size_t>(2 * v + 1)]);
    }
}

void QXVTarvoChorus::voiceDelays(const Settings& s, int voiceMode, float baseDelay, float restLeft,
                                 float restRight, float l, float r, float& left, float& right) noexcept
{
    const float modDepth = std::clamp(s.modDepth, 0.0f, 1.0f);
    const float width = s.width * s.width;
    // The rest position fades out as the LFO fades in, and is gone from depth 0.5 up. At depth
    // 0.25 a position is half the rest value plus a quarter of the LFO. With LFO values in 0..1 it
    // never exceeds the larger of 0.5 and the depth.
    const float restShare = modDepth < 0.5f ? 1.0f - 2.0f * modDepth : 0.0f;
    float pL = restLeft;
    float pR = restRight;
    if (!s.modBypass)
    {
        pL = restLeft * restShare + l * modDepth;
        pR = restRight * restShare + r * modDepth;
    }
    // Both sides are pulled towards their mean. Positions 0.2 and 0.6 at width 0.5, squared to
    // 0.25, become 0.35 and 0.45; at width 0 they meet at 0.4, and at width 1 they stay as they
    // are.
    const float centre = (pL + pR) * 0.5f * (1.0f - width);
    pL = centre + pL * width;
    pR = centre + pR * width;
    if (voiceMode == voiceFeedback)
    {
        pL = positionCurve(pL);
        pR = positionCurve(pR);
    }
    left = pL * baseDelay + shortestDelay;
    right = pR * baseDelay + shortestDelay;
}

void QXVTarvoChorus::reset() noexcept
{
    // The lines are rewound below, so this index must return to 0 with them, or reads would be
    // offset from the writes.
    writeIndex = 0;
    for (auto& voice : voices)
    {
        voice.line.clearAndRewind();
        voice.lastLeft = voice.lastRight = 0.0f;
    }
    tapLine.clearAndRewind();
    tapMemory = {};
    inputHighPass.reset();
}

void QXVTarvoChorus::update(const Settings& s, int numSamples, bool immediate) noexcept
{
    const int n = std::clamp(s.voiceCount, 1, maxVoices);
    const int newMode = s.mode == sharedLine ? sharedLine : voiceFeedback;
    if (n != voiceCount || newMode != mode)
    {
        configure(n, newMode);
        // The lines have just been emptied and the old delays belong to another layout, so there
        // is nothing to glide from.
        immediate = true;
    }

    const float modDepth = std::clamp(s.modDepth, 0.0f, 1.0f);
    depth = s.modBypass ? 0.0f : modDepth;
    const float baseDelay = (s.timeNorm * timeNormSpan + shortestDelay) * timeScale;

    const float feedback = mode == voiceFeedback ? s.feedback * 0.95f : s.feedback;
    setSmoothed(parameters[1], feedback, immediate);
    // The tap sits at a quarter of the base delay up to depth 0.5, then rises to half of it at
    // depth 1. With 8 voices and timeNorm 0.5 the base is 0.075 s, so the tap goes from 0.02075 s
    // to 0.0395 s, shortest delay included.
    float tap = baseDelay * 0.25f;
    if (modDepth > 0.5f)
        tap += baseDelay * 0.25f * (2.0f * modDepth - 1.0f);
    setSmoothed(parameters[0], tap + shortestDelay, immediate);

    width = s.width * s.width;
    // At 0.25 Hz with 8 voices each LFO runs at 0.0625 Hz, one cycle in 16 s.
    const double voiceRate = 2.0 * static_cast<double>(s.rateHz) / static_cast<double>(voiceCount);
    const double advance = static_cast<double>(std::max(0, numSamples));
    // Voices past the count are moved on as well, at the same frequency and by the same length;
    // the start phases are what set the voices apart.
    for (auto& voice : voices)
    {
        voice.leftLFO.frequency = voiceRate;
        voice.rightLFO.frequency = voiceRate;
        voice.leftLFO.phaseOffset = voice.phaseLeft;
        voice.rightLFO.phaseOffset = voice.phaseRight;
        voice.leftLFO.randomize = voice.rightLFO.randomize = s.randomize;
        const float l = voice.leftLFO.advance(advance);
        const float r = voice.rightLFO.advance(advance);
        voice.lfoLeft = l;
        voice.lfoRight = r;

        float left = 0.0f, right = 0.0f;
        voiceDelays(s, mode, baseDelay, voice.restLeft, voice.restRight, l, r, left, right);
        setSmoothed(voice.leftDelay, left, immediate);
        setSmoothed(voice.rightDelay, right, immediate);
    }

    // The unsquared width is used here. At width 1 the two display LFOs lie a quarter cycle apart,
    // at +0.125 and -0.125, and they run at the full rate, not the slower voice rate.
    const float displayPhase = s.width * 0.125f;
    for (int side = 0; side < 2; ++side)
    {
        auto& lfo = side == 0 ? displayLeft : displayRight;
        lfo.frequency = static_cast<double>(s.rateHz);
        lfo.randomize = s.randomize;
        lfo.phaseOffset = side == 0 ? displayPhase : -displayPhase;
        displayValues[static_cast<size_t>(side)] = lfo.advance(advance);
    }

    // 1 / (TimeNorm x 0.071 + 0.002) Hz: one cycle per base delay.
    const float cutoff = timeScale / baseDelay;
    // The voice count cancels out of the cutoff, which runs from 500 Hz at timeNorm 0 down to
    // about 13.7 Hz at 1.
    inputHighPass.setParameters(QXVIIRType::firstOrderHighPass, cutoff, inverseSqrt2, 0.0f, 0.0f, immediate);
}

float QXVTarvoChorus::readVoice(const QXVStereoDelayLine& line, int channel, float seconds) const noexcept
{
    const int length = lineLength;
    // Adding the length keeps the position positive when the read reaches back past the start of
    // the line. With index 10, a delay of 96 samples and length 42049 it is 41963.
    float position = static_cast<float>(writeIndex) - seconds * sampleRate + static_cast<float>(length);
    if (!(position >= 0.0f)) // NaN included
        position = 0.0f;
    // The position is not negative here, so the cast rounds down and f lies in 0..1, weighting the
    // newer of the two frames.
    int whole = static_cast<int>(position);
    const float f = position - static_cast<float>(whole);
    // A delay inside the line puts the position below 2L: one wrap at most.
    if (whole >= length)
        whole = whole >= 2 * length ? whole % length : whole - length;
    const int next = whole + 1 < length ? whole + 1 : 0;
    const float a = line.sample(channel, whole);
    const float b = line.sample(channel, next);
    return (1.0f - f) * a + f * b;
}

void QXVTarvoChorus::processSample(float& left, float& right) noexcept
{
    // This step keeps the tap ramp moving in voice-feedback mode, where nothing reads it. The
    // shared-line branch steps it again, so a ramp of 2400 steps ends after 1200 samples there.
    parameters[0].getNextValue();
    const float g = parameters[1].getNextValue();
    inputHighPass.processSample(left, right);
    const float x = left;
    const float y = right;
    const int n = voiceCount;

    float outLeft = 0.0f;
    float outRight = 0.0f;
    if (mode == voiceFeedback)
    {
        for (int v = 0; v < n; ++v)
        {
            auto& voice = voices[static_cast<size_t>(v)];
            // lastLeft and lastRight still hold the previous sample's output here, so the write
            // must come before the reads below replace them. The feedback is subtracted, and its
            // loop is one sample longer than the voice's delay.
            voice.line.writeFrame(x - voice.lastLeft * g, y - voice.lastRight * g);
            voice.delayLeft = voice.leftDelay.getNextValue();
            voice.delayRight = voice.rightDelay.getNextValue();
            voice.lastLeft = readVoice(voice.line, 0, voice.delayLeft);
            voice.lastRight = readVoice(voice.line, 1, voice.delayRight);
        }
        if (n > 0)
        {
            outLeft = voices[0].lastLeft;
            outRight = voices[0].lastRight;
        }
        // Voice 1 weighs 0 and is left out; pair p weighs cos(p pi / N) and sin(p pi / N).
        for (int p = 1; p < n / 2; ++p)
        {
            // Table and voices share the index 2p. With 8 voices, voices 2 and 3 weigh about 0.924
            // and 0.383, 4 and 5 both 0.707, and 6 and 7 0.383 and 0.924.
            const float c = voiceTable[static_cast<size_t>(2 * p)];
            const float s = voiceTable[static_cast<size_t>(2 * p + 1)];
            const auto& even = voices[static_cast<size_t>(2 * p)];
            const auto& odd = voices[static_cast<size_t>(2 * p + 1)];
            outLeft += even.lastLeft * c + odd.lastLeft * s;
            outRight += even.lastRight * c + odd.lastRight * s;
        }
    }
    else
    {
        float sumLeft = 0.0f;
        float sumRight = 0.0f;
        for (int v = 0; v < n; ++v)
        {
            auto& voice = voices[static_cast<size_t>(v)];
            voice.line.writeFrame(x, y);
            voice.delayLeft = voice.leftDelay.getNextValue();
            voice.delayRight = voice.rightDelay.getNextValue();
            voice.lastLeft = readVoice(voice.line, 0, voice.delayLeft);
            voice.lastRight = readVoice(voice.line, 1, voice.delayRight);
            sumLeft += voice.lastLeft;
            sumRight += voice.lastRight;
        }
        // The plain sum goes in first, and overwriteFrame() then replaces the same frame with the
        // sum plus recirculation. advance() has to wait until after that.
        tapLine.writeFrame(sumLeft, sumRight);
        const float t = parameters[0].getNextValue();
        const float aL = readVoice(tapLine, 0, t);
        const float aR = readVoice(tapLine, 1, t);
        const float fL = -g * aL;
        const float fR = -g * aR;
        tapMemory = {fL, fR};
        tapLine.overwriteFrame(sumLeft + fL, sumRight + fR);
        const float h = g / 1.4142135f;
        // The tap is subtracted even without feedback, at a gain of 0.707. Since fL is -g x aL,
        // the gain is (1 - g x g x 0.707) x 0.707, about 0.582 at g = 0.5.
        outLeft = sumLeft - (fL * h + aL) * inverseSqrt2;
        outRight = sumRight - (fR * h + aR) * inverseSqrt2;
        tapLine.advance();
    }

    // The lines and writeIndex move only after all reads, because readVoice() measures each delay
    // back from the frame just written.
    for (int v = 0; v < n; ++v)
        voices[static_cast<size_t>(v)].line.advance();
    if (++writeIndex >= lineLength)
        writeIndex = 0;

    // The input is replaced, with no dry signal mixed in.
    left = outLeft * outputScale;
    right = outRight * outputScale;
}

void QXVTarvoChorus::process(float* left, float* right, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        processSample(left[i], right[i]);
}

void QXVTarvoChorus::alignPhases(double position) noexcept
{
    const auto phaseFor = [position, this](const QXVMorphingLFO& lfo) {
        // The period comes from the frequency update() last set, so that must have run with a rate
        // above zero. At 48 kHz and 0.0625 Hz it is 768000 samples.
        return QXVHostPositionSync::lfoPhase(position, static_cast<double>(sampleRate) / lfo.frequency,
                                             false);
    };
    const double left = phaseFor(voices[0].leftLFO);
    const double right = phaseFor(voices[0].rightLFO);
    for (auto& voice : voices)
    {
        voice.leftLFO.phase = left;
        voice.rightLFO.phase = right;
    }
    displayLeft.phase = left;
    displayRight.phase = left;
}
