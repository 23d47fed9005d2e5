/*
 * Up to eight voices each run a stereo pair of tuned feedback delay lines, and their outputs are
 * summed with the dry signal. setSettings turns a settings record into ramp targets, filter
 * cutoffs and delay times once per block, and processSample advances those ramps and runs the
 * voices. In scale mode a period clock triggers the voices in turn and each trigger picks a new
 * note from a precomputed table; otherwise the LFOs sweep the delays block by block. prepare
 * allocates the lines and must come first.
 */
#include "QXVSarnetFlanger.h"

#include "dsp/effects/motion/QXVFlangerDelayLine.h"
#include "dsp/modulators/QXVHostPositionSync.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
constexpr float butterworthQ = 0.70710677f;

// Semitones of voice k's spread for N voices.
constexpr std::array<std::array<float, 8>, 8> spreadIntervals{{
    {0, 0, 0, 0, 0, 0, 0, 0},
    {0, 31, 0, 0, 0, 0, 0, 0},
    {0, 12, 31, 0, 0, 0, 0, 0},
    {0, 12, 24, 31, 0, 0, 0, 0},
    {0, 7, 12, 24, 31, 0, 0, 0},
    {0, 7, 12, 19, 24, 31, 0, 0},
    {0, 7, 12, 17, 19, 24, 31, 0},
    {0, 5, 7, 12, 17, 19, 24, 31},
}};

// Feedback skew, compensation constant, feedback sign and output sign per mode.
struct ModeConstants
{
    float skew, a, feedbackSign, outputSign;
};
// Indexed by flangerMode after its clamp to 0..2. Mode 1 is the one with negative feedback, which
// also halves its delay times through delayFactor.
constexpr std::array<ModeConstants, 3> modeConstants{{
    {1.0f, 2.0f, 1.0f, 1.0f},
    {1.0f, 2.0f, -1.0f, -1.0f},
    {2.0f, 1.5f, 1.0f, -1.0f},
}};

std::array<float, QXVSarnetFlanger::windowTableSize> buildWindow()
{
    std::array<float, QXVSarnetFlanger::windowTableSize> table{};
    for (int j = 0; j < QXVSarnetFlanger::windowTableSize; ++j)
    {
        // Dividing by 2047 brings the curve back to practically zero at the last entry, so a voice
        // opens and closes without a step.
        const double s = std::sin(juce::MathConstants<double>::pi * j / 2047.0);
        table[static_cast<size_t>(j)] = static_cast<float>(s * s);
    }
    return table;
}

// Built when the program loads; every instance reads it.
const std::array<float, QXVSarnetFlanger::windowTableSize> sineSquaredWindow = buildWindow();

// std::clamp lets NaN through, because every comparison with it is false, so values pass here
// first.
float finiteOr(float value, float fallback) noexcept
{
    return std::isfinite(value) ? value : fallback;
}

// The approximation holds between -pi and pi; the callers stay within 0 to pi / 2.
float fastSine(float x) noexcept
{
    return juce::dsp::FastMathApproximations::sin(x);
}

double noteFrequency(int note) noexcept
{
    return 440.0 * std::exp2((static_cast<double>(note) - 69.0) / 12.0);
}
} // namespace

//==============================================================================
void QXVSarnetFlanger::Ramp::setRamped(float x) noexcept
{
    // A target that is practically unchanged leaves the ramp alone. Without this the same setting
    // sent every block would restart the ramp each time and it would never arrive.
    const float difference = std::abs(x - target);
    if (difference <= std::numeric_limits<float>::min() ||
        difference <= std::max(std::abs(x), std::abs(target)) * 1.1920929e-7f)
        return;
    // With no length there is nothing to divide by, so the value jumps.
    if (length < 1)
    {
        setImmediate(x);
        return;
    }
    target = x;
    remaining = length;
    // Starts from the current value, not the old target, so a change in mid-ramp makes no jump: 0
    // to 1 over 4 samples steps by 0.25.
    increment = (x - value) / static_cast<float>(length);
}

void QXVSarnetFlanger::Voice::setPanGains(float left, float right, bool immediate) noexcept
{
    if (immediate)
    {
        pan[0].setImmediate(left);
        pan[1].setImmediate(right);
    }
    else
    {
        pan[0].setRamped(left);
        pan[1].setRamped(right);
    }
}

//==============================================================================
QXVSarnetFlanger::QXVSarnetFlanger()
{
    scale.snapMode = 1;
}

QXVSarnetFlanger::~QXVSarnetFlanger() = default;

const std::array<float, QXVSarnetFlanger::windowTableSize>& QXVSarnetFlanger::windowTable() noexcept
{
    return sineSquaredWindow;
}

int QXVSarnetFlanger::nearestNote(double f) noexcept
{
    // 455 Hz gives about 69.58 and so note 70. A frequency of 0 yields minus infinity and note 0,
    // an infinite one note 127, and NaN ends at 0 because it fails the comparison.
    const double n = 12.0 * std::log2(f / 440.0) + 69.0 + 0.000000015;
    if (!std::isfinite(n))
        return n > 0.0 ? 127 : 0;
    return static_cast<int>(std::clamp(std::round(n), 0.0, 127.0));
}

void QXVSarnetFlanger::prepare(float r, float b)
{
    QXVDSPBase<4>::prepare(r, b);

    const auto size = flangerDelayLineSize(static_cast<double>(r));
    // The lines are replaced only on first use or when the length changes, so another prepare at
    // the same rate keeps its memory.
    if (size.length != lineSize || voices[0].lines[0] == nullptr)
    {
        lineSize = size.length;
        bool allocated = true;
        for (auto& voice : voices)
            for (auto& line : voice.lines)
            {
                // calloc reports failure with a null pointer instead of throwing, and hands out
                // zeroed memory.
                line.reset(static_cast<float*>(std::calloc(static_cast<size_t>(lineSize), sizeof(float))));
                allocated = allocated && line != nullptr;
            }
        if (!allocated)
        {
            // Without the memory every voice works on lines of one sample.
            lineSize = 1;
            // Every line is replaced, also those that did get their memory, because all voices
            // share one size and one mask. With a mask of 0 every index becomes 0.
            for (auto& voice : voices)
                for (auto& line : voice.lines)
                    line.reset(static_cast<float*>(std::calloc(1, sizeof(float))));
        }
    }
    // Wrapping by mask works only if the length is a power of two: with 8 samples the mask is 7
    // and (7 + 1) & 7 is 0.
    lineMask = lineSize - 1;
    writeIndex = 0;
    // The counter restarts, so every voice must be cleared again below. An older, larger clearedAt
    // would make the unsigned difference wrap to a huge number and old samples would count as
    // valid.
    sampleCounter = 0;

    // Delay changes glide over one block or 25 ms, whichever is longer: at 48000 Hz with blocks of
    // 512 that is about 1200 samples.
    const int delayLength = static_cast<int>(std::floor(std::max(b / r, 0.025f) * r));
    const int blockLength = static_cast<int>(std::floor(b / r * r));
    for (auto& voice : voices)
    {
        for (auto& ramp : voice.delay)
        {
            ramp.length = delayLength;
            // The delay of the default 650 Hz.
            ramp.setImmediate(1.0f / 650.0f);
        }
        voice.feedbackGain.length = blockLength;
        voice.feedbackGain.setImmediate(0.0f);
        for (auto& ramp : voice.pan)
        {
            ramp.length = blockLength;
            ramp.setImmediate(1.0f);
        }
        voice.level.length = static_cast<int>(std::floor(0.05f * r));
        // Off until a block switches the voice on (a level of 1 would let it sound while off).
        voice.level.setImmediate(0.0f);
        // 5 ms, or 240 samples at 48000 Hz. As the smallest increment it also sets the longest
        // fade a new note can get.
        voice.fadeIncrement = voice.minFadeIncrement = 1.0f / (0.005f * r);
        for (auto& filter : voice.filters)
        {
            filter.prepare(r, b);
            filter.reset();
        }
        voice.active = false;
    }

    for (auto& lfo : lfos)
        lfo.prepare(r, b);
    lfos[2].copyStateFrom(lfos[0]);
    lfos[3].copyStateFrom(lfos[1]);

    ioStage.prepare(r, b);
    diffuser.prepare(r, b);

    // The default record; the first block switches its voices on.
    settings = Settings{};
    // The root is clamped to 0..11 later, so -1 never matches and the next setSettings has to
    // build the scale table.
    appliedScaleType = appliedRootNote = -1;
    // The immediate call skips the part that switches voices on, so they all stay inactive until
    // the first ordinary block.
    setSettings(Settings{}, true);

    periodPosition = 0.0;
    periodCount = 0;
    lastPhase = 0.0f;
    for (auto& voice : voices)
    {
        clearVoice(voice);
        if (clearLinesByMemset)
            for (auto& line : voice.lines)
                std::memset(line.get(), 0, sizeof(float) * static_cast<size_t>(lineSize));
    }
    writeIndex = 0;
    output = {};
    diffuser.reset();
}

//==============================================================================
void QXVSarnetFlanger::clearLine(Voice& voice, int c) noexcept
{
    // Without memset a clear costs the same for any line length: only the time is noted, and the
    // readers return 0 for anything older. Cleared at count 1000 and read at 1010, distances above
    // 10 are silent.
    if (clearLinesByMemset)
        std::memset(voice.lines[static_cast<size_t>(c)].get(), 0,
                    sizeof(float) * static_cast<size_t>(lineSize));
    else
        voice.clearedAt[static_cast<size_t>(c)] = sampleCounter;
}

void QXVSarnetFlanger::clearVoice(Voice& voice) noexcept
{
    for (auto& filter : voice.filters)
        filter.reset();
    clearLine(voice, 0);
    clearLine(voice, 1);
    // No note is held, so the next trigger treats its note as a new one. The level, pan, feedback
    // and delay ramps are left as they are.
    voice.note = {-1, -1};
    // 1 means that no fade-in is running.
    voice.fadeIn = {1.0f, 1.0f};
    voice.amplitude = 0.0f;
    voice.input = {};
    voice.taps = {};
}

// The voices stay switched on and the LFOs and the period clock run on; only the sound they hold
// is dropped.
void QXVSarnetFlanger::clearVoices() noexcept
{
    for (auto& voice : voices)
        clearVoice(voice);
    diffuser.reset();
    output = {};
}

void QXVSarnetFlanger::setActive(Voice& voice, bool on) noexcept
{
    if (on == voice.active)
        return;
    voice.active = on;
    if (!on)
    {
        // Switching off only starts the fade. processSample keeps running the voice until its
        // level has fallen to 0.000001, so the tail ends without a click.
        if (voice.level.target != 0.0f)
            voice.level.setRamped(0.0f);
        return;
    }
    // A voice may come back while its old tail is still fading. It is emptied and its level set to
    // 0 before the new ramp, so nothing of the old sound returns with it.
    clearVoice(voice);
    voice.level.setImmediate(0.0f);
    voice.level.setRamped(1.0f);
    // setSettings ramps the gain up to its target later in the same call.
    voice.feedbackGain.setImmediate(0.0f);
}

void QXVSarnetFlanger::setSmoothed(int index, float value, bool immediate) noexcept
{
    auto& parameter = parameters[static_cast<size_t>(index)];
    if (immediate)
        parameter.setValueAndTarget(value);
    else
        parameter.setTargetValue(value);
}

//==============================================================================
void QXVSarnetFlanger::setSettings(const Settings& incoming, bool immediate) noexcept
{
    // The record as it is used: every field within its range.
    Settings s = incoming;
    // The unclamped count is kept because 0 and 1 are both stored as 1 voice, and the tests below
    // compare what was asked for.
    const std::uint64_t requestedVoices = incoming.numVoices;
    s.numVoices = std::clamp<std::uint64_t>(incoming.numVoices, 1, maxVoices);
    s.numSamples = std::max(0, incoming.numSamples);
    // The lower bound keeps the later logarithms and divisions finite.
    s.frequency = std::clamp(finiteOr(incoming.frequency, 650.0f), 0.0001f, nyquist);
    s.rootNote = std::clamp(incoming.rootNote, 0, 11);
    s.scaleType = std::clamp(incoming.scaleType, static_cast<int>(QXVScale::chromaticType),
                             static_cast<int>(QXVScale::lastType));
    s.flangerMode = std::clamp(incoming.flangerMode, 0, 2);
    s.voicingMode = std::clamp(incoming.voicingMode, 1, numVoicingModes);
    s.feedback = std::clamp(finiteOr(incoming.feedback, 0.0f), 0.0f, 1.0f);
    s.damping = std::clamp(finiteOr(incoming.damping, 0.0f), 0.0f, 1.0f);
    s.modDepth = std::clamp(finiteOr(incoming.modDepth, 0.0f), -1.0f, 1.0f);
    s.modPhaseOffset = std::clamp(finiteOr(incoming.modPhaseOffset, 0.0f), -1.0f, 1.0f);
    s.width = std::clamp(finiteOr(incoming.width, 0.0f), -1.0f, 1.0f);
    s.voiceSpread = std::clamp(finiteOr(incoming.voiceSpread, 0.0f), -1.0f, 1.0f);
    s.modRate = std::max(0.0f, finiteOr(incoming.modRate, 0.0f));
    s.modShape = finiteOr(incoming.modShape, 0.0f);
    s.modRandomize = std::clamp(finiteOr(incoming.modRandomize, 0.0f), 0.0f, 1.0f);
    s.dryWet = std::clamp(finiteOr(incoming.dryWet, 0.0f), 0.0f, 1.0f);
    // The negated comparison also catches NaN. The stand-by period is about 34.8 samples at 48000
    // Hz; the incoming value itself is still tested for the window bypass below.
    if (!(incoming.notePeriod >= 1.0) || !std::isfinite(incoming.notePeriod))
        s.notePeriod = static_cast<double>(sampleRate) * 0.0007256235827664399;

    bool now = immediate;
    if (!immediate)
    {
        // The two modes time their voices differently, so a change restarts the period clock,
        // empties every voice and makes all values jump instead of gliding over from the other
        // mode.
        if (s.scaleMode != settings.scaleMode)
        {
            periodPosition = 0.0;
            periodCount = 0;
            lastPhase = 0.0f;
            for (auto& voice : voices)
                clearVoice(voice);
            now = true;
        }
        bool anyActive = false;
        for (const auto& voice : voices)
            anyActive = anyActive || voice.active;
        // Also runs when no voice is on, as in the first block after prepare, where the count may
        // equal the default.
        if (s.numVoices != settings.numVoices || !anyActive)
        {
            setActive(voices[0], true);
            // Voice 0 is always on. A request for 3 leaves voices 0 to 2 on and 3 to 7 off; voices
            // already in the right state return at once.
            for (std::uint64_t k = 1; k < maxVoices; ++k)
                setActive(voices[k], requestedVoices >= k + 1);
        }
        if (s.flangerMode != settings.flangerMode)
            diffuser.reset();
        // While the option was off, LFOs 1 and 3 were copies of 0 and 2. Rotating their random
        // values twice, at the moment it is switched on, moves the right side away from the left.
        if (s.stereoRandomize && !settings.stereoRandomize)
            for (auto* lfo : {&lfos[1], &lfos[1], &lfos[3], &lfos[3]})
                lfo->rotateRandomValues();
    }

    // 1 holds every window open. Overlapping windows need at least two voices and a period above
    // 0.
    const float bypassTarget = (incoming.notePeriod <= 0.0 || requestedVoices < 2) ? 1.0f : 0.0f;
    settings = s;
    const int n = static_cast<int>(s.numVoices);

    setSmoothed(smoothedWet, s.dryWet, now);
    QXVEffectIOSettings io;
    io.mix = s.dryWet;
    io.inputGainDecibels = s.inputGain;
    io.outputGainDecibels = s.outputGain;
    io.inputGainAfterDryCopy = s.inputSendMode;
    io.limiterMode = s.limiterMode;
    ioStage.setParameters(io, now);
    setSmoothed(smoothedPeriod, static_cast<float>(s.notePeriod), now);
    setSmoothed(smoothedWindowBypass, bypassTarget, now);

    spreadRatios[0] = 1.0f;
    // Voice 0 keeps the set frequency. With 3 voices and a spread of 1, voice 1 lies 12 semitones
    // up, a ratio of 2; a spread of -1 mirrors that to 0.5. Voices beyond the count get 0
    // semitones and a ratio of 1.
    for (int k = 1; k < maxVoices; ++k)
        spreadRatios[static_cast<size_t>(k)] =
            s.voiceSpread == 0.0f
                ? 1.0f
                : std::exp2(s.voiceSpread *
                            spreadIntervals[static_cast<size_t>(n - 1)][static_cast<size_t>(k)] / 12.0f);

    if (s.scaleMode)
        stereoRatios = {1.0f, 1.0f};
    else
    {
        // Detunes the channels by equal ratios in opposite directions. Width 1 and spread 0 give
        // an eighth of a semitone each way; a spread of 1 removes the detuning and -1 doubles it.
        stereoRatios[0] = std::exp2((1.0f - s.voiceSpread) * s.width * 0.125f / 12.0f);
        stereoRatios[1] = 1.0f / stereoRatios[0];
    }

    const auto& mode = modeConstants[static_cast<size_t>(s.flangerMode)];
    // A skew of 2 takes the square root, so a feedback of 0.25 acts as 0.5.
    const float v = mode.skew == 1.0f ? s.feedback : std::pow(s.feedback, 1.0f / mode.skew);
    // The factor 0.9995 holds the loop gain below 1, so the comb always decays. The min catches an
    // approximated sine slightly above 1.
    const float g = std::min(1.0f, fastSine(v * pi / 2.0f)) * 0.9995f;
    // Exponential curve from 0 to 1 that stays low for most of the range: g = 0.5 gives 99 / 9999,
    // about 0.0099. The loudness correction therefore acts mainly near full feedback.
    const float e = g <= 0.0f ? 0.0f : (g >= 1.0f ? 1.0f : (std::pow(10000.0f, g) - 1.0f) / 9999.0f);
    feedbackCoefficient = mode.feedbackSign * g;
    outputSign = mode.outputSign;
    // 1 without feedback, down to about 0.33 at full feedback with a constant of 2, where the
    // comb's resonance is loudest.
    feedbackCompensationTarget = 1.0f / (e * mode.a + 1.0f);
    setSmoothed(smoothedCompensation, feedbackCompensationTarget, now);
    // An inverting loop repeats only after two passes, so half the length gives the same pitch:
    // 100 Hz takes 5 ms instead of 10 ms. With no feedback in mode 1 the coefficient is -0.0,
    // which is not below 0, and the full length stays.
    delayFactor = feedbackCoefficient < 0.0f ? 0.5f : 1.0f;
    const float feedbackTarget = std::clamp(feedbackCoefficient, -1.0f, 1.0f);
    // Voices that are fading out keep the gain they had.
    for (auto& voice : voices)
        if (voice.active)
        {
            if (now)
                voice.feedbackGain.setImmediate(feedbackTarget);
            else
                voice.feedbackGain.setRamped(feedbackTarget);
        }

    // The table takes a search for every note and voicing, so it is rebuilt only when type or root
    // changes.
    if (s.scaleType != appliedScaleType || s.rootNote != appliedRootNote)
        updateScale(s.scaleType, s.rootNote);

    for (int k = 0; k < maxVoices; ++k)
    {
        auto& voice = voices[static_cast<size_t>(k)];
        voice.baseFrequency = s.frequency;
        // Otherwise the frequencies are left alone: in scale mode they change at triggers, and in
        // free mode updateVoiceDelays works them out below.
        if (now)
        {
            const float f = s.frequency * spreadRatios[static_cast<size_t>(k)];
            voice.frequency = {f, f};
            const int note = nearestNote(static_cast<double>(f));
            voice.note = {note, note};
        }
    }

    for (int k = 0; k < 4; ++k)
    {
        auto& lfo = lfos[static_cast<size_t>(k)];
        lfo.singleShapeMode = s.discreteShapes;
        if (s.discreteShapes)
            lfo.singleShapeType =
                std::clamp(static_cast<int>(std::lround(std::clamp(s.modShape, -8.0f, 8.0f))), 0, 3);
        lfo.shape = s.modShape;
        lfo.randomize = s.modRandomize;
        lfo.frequency = static_cast<double>(s.modRate);
        // Even LFOs move forward and odd ones back by half the setting, so 0.5 gives 0.25 and
        // -0.25 and the sides end up 0.5 apart.
        lfo.phaseOffset = static_cast<double>((k % 2 == 0 ? 0.5f : -0.5f) * s.modPhaseOffset);
        lfo.level = 1.0f;
        lfo.fadeActive = false;
        lfo.fadeGain = 1.0f;
    }
    if (!s.stereoRandomize)
    {
        lfos[1].copyStateFrom(lfos[0]);
        lfos[3].copyStateFrom(lfos[2]);
    }
    // In free mode each LFO gives one value per block and the delay ramps fill the gaps. In scale
    // mode it steps at each trigger in processSample instead.
    if (!s.scaleMode)
    {
        lfoOutputs[0] = lfos[0].advance(static_cast<double>(s.numSamples));
        lfoOutputs[1] = lfos[1].advance(static_cast<double>(s.numSamples));
    }

    effectiveDepth = s.modBypass ? 0.0f : std::abs(s.modDepth);
    // Needs the spread and stereo ratios, delayFactor and the LFO outputs, so it must stay below
    // all of them.
    for (int k = 0; k < maxVoices; ++k)
        if (voices[static_cast<size_t>(k)].active)
            updateVoiceDelays(k, effectiveDepth, now);

    // The cutoffs follow the delay targets that updateVoiceDelays has just set. That call in turn
    // measured the filters as they stood before this update.
    for (auto& voice : voices)
    {
        if (!voice.active)
            continue;
        for (int c = 0; c < 2; ++c)
        {
            const float t = voice.delay[static_cast<size_t>(c)].target;
            const float f = 1.0f / std::max(t / delayFactor, 0.0001f);
            // The cutoff starts two octaves above the comb's fundamental, counted in semitones.
            const float note = 12.0f * std::log2(f / 440.0f) + 69.0f + 24.0f;
            // Damping pulls the cutoff from note 136, about 21 kHz, down towards that point. For a
            // comb at 110 Hz the note is 69: damping 0 stays at 136, 0.5 gives 102.5 and 1 gives
            // 69, which is 440 Hz.
            const float cut = note >= 136.0f ? 136.0f : 136.0f + (note - 136.0f) * s.damping;
            const float cutoff =
                440.0f * std::exp2((std::min(cut, 136.0f - 24.0f * s.damping) - 69.0f) / 12.0f);
            voice.filters[static_cast<size_t>(c)].setParameters(QXVIIRType::firstOrderLowPass, cutoff,
                                                                butterworthQ, 0.0f, 0.0f, now);
            // A 32nd of the comb's fundamental (the half-length loop of negative feedback counts whole).
            const float dc = std::max(5.0f, 1.0f / (32.0f * std::max(t / delayFactor, 0.0001f)));
            voice.filters[static_cast<size_t>(2 + c)].setParameters(QXVIIRType::firstOrderHighPass, dc,
                                                                    butterworthQ, 0.0f, 0.0f, now);
        }
    }

    const float t = std::min(1.0f, fastSine((1.0f - std::abs(s.width)) * pi / 2.0f));
    // The two gains always add up to 2. Width 0 gives 1 and 1, width 1 gives 2 and 0, and a
    // negative width swaps the sides.
    const float a = 2.0f / std::max(1.0f + t, 0.01f);
    const float b = t * a;
    const float A = s.width >= 0.0f ? a : b;
    const float B = s.width >= 0.0f ? b : a;
    for (int i = 0; i < maxVoices; ++i)
    {
        auto& voice = voices[static_cast<size_t>(i)];
        if (!voice.active)
            continue;
        // Neighbouring voices go to opposite sides. With an odd count voice 0 stays in the centre
        // and the rest pair off: of 3 voices at width 1, voice 1 is left and voice 2 right.
        float left = (i + n) % 2 == 0 ? A : B;
        float right = (i + n) % 2 == 0 ? B : A;
        if (n % 2 == 1 && i == 0)
            left = right = 1.0f;
        voice.setPanGains(left, right, now);
    }

    diffuser.setParameters(0.2f, 0.0f, 0.0f, s.numSamples, now);
}

void QXVSarnetFlanger::updateVoiceDelays(int i, float depth, bool immediate) noexcept
{
    auto& voice = voices[static_cast<size_t>(i)];
    // In scale mode the frequencies were set by the last trigger and are used as they are.
    if (!settings.scaleMode)
    {
        for (int c = 0; c < 2; ++c)
            voice.frequency[static_cast<size_t>(c)] =
                sweptFrequency(voice.baseFrequency, spreadRatios[static_cast<size_t>(i)],
                               stereoRatios[static_cast<size_t>(c)], lfoOutputs[static_cast<size_t>(c)],
                               settings.modDepth, depth, nyquist);
    }
    for (int c = 0; c < 2; ++c)
    {
        // The floor on the frequency limits the delay and rules out a division by 0.
        const float x = delayFactor / std::max(0.0001f, voice.frequency[static_cast<size_t>(c)]);
        // The comb's fundamental: 1 / x, or 1 / (2x) with the half-length loop of negative feedback.
        const float h = x < 0.000001f ? 1000000.0f : delayFactor / x;
        // The loop's filters shift its phase: the damping low-pass lags, the DC
        // block leads; the delay takes both out so that the comb stays in tune.
        const float d = std::max(0.0f, x + voice.filters[static_cast<size_t>(c)].getPhaseShiftTime(h) +
                                           voice.filters[static_cast<size_t>(2 + c)].getPhaseShiftTime(h));
        auto& ramp = voice.delay[static_cast<size_t>(c)];
        // Triggers ask for the jump, so a new note starts at its pitch; block updates glide there.
        if (immediate)
            ramp.setImmediate(d);
        else
            ramp.setRamped(d);
    }
}

float QXVSarnetFlanger::sweptFrequency(float base, float spreadRatio, float stereoRatio, float l,
                                       float modDepth, float depth, float nyquistHz) noexcept
{
    // Maps an LFO value of 0..1 to -1..1. A negative depth only mirrors the LFO here; its size
    // arrives in depth.
    const float u = (modDepth < 0.0f ? 1.0f - l : l) * 2.0f - 1.0f;
    // Full depth sweeps 48 semitones each way. A base of 650 Hz with l = 1 and depth 0.25 rises by
    // 12 semitones to 1300 Hz, and l = 0.5 leaves it unchanged.
    const float f = base * std::exp2(u * 48.0f * depth / 12.0f) * spreadRatio * stereoRatio;
    return std::min(nyquistHz, f);
}

double QXVSarnetFlanger::noteHz(int note) noexcept
{
    return noteFrequency(note);
}

//==============================================================================
QXVSarnetFlanger::DegreeSet QXVSarnetFlanger::voicingDegrees(int mode) noexcept
{
    // Degrees count from 0 within the scale, followed by how many of them are used. Mode 1 falls
    // to the default, which allows all seven.
    switch (mode)
    {
    case 2:
        return {{0, 1, 2, 4, 5}, 5};
    case 3:
        return {{0}, 1};
    case 4:
        return {{0, 2}, 2};
    case 5:
        return {{0, 3}, 2};
    case 6:
        return {{0, 4}, 2};
    case 7:
        return {{0, 2, 4}, 3};
    case 8:
        return {{0, 1, 4}, 3};
    case 9:
        return {{0, 3, 4}, 3};
    case 10:
        return {{0, 2, 4, 5}, 4};
    case 11:
        return {{0, 2, 4, 6}, 4};
    case 12:
        return {{0, 1, 2, 4}, 4};
    default:
        return {{0, 1, 2, 3, 4, 5, 6}, 7};
    }
}

void QXVSarnetFlanger::updateScale(int type, int root) noexcept
{
    // A type outside both tests leaves the mask empty. steps is then 0, which the code below
    // checks before it takes any remainder.
    QXVScale::Settings mask{};
    if (type >= 0 && type <= QXVScale::lastType)
        mask = QXVScale::defaultMask(type);
    else if (type == QXVScale::chromaticType)
        mask.fill(1);
    scale.root = ((root % 12) + 12) % 12;
    scale.type = type;
    scale.setSettings(mask);
    appliedScaleType = type;
    appliedRootNote = root;

    int steps = 0;
    for (const auto step : scale.mask)
        steps += step != 0 ? 1 : 0;
    // The % operator keeps the sign of its left side: -3 % 7 is -3, which this turns into 4.
    const auto positive = [](int x, int m) { return ((x % m) + m) % m; };

    for (int v = 1; v <= numVoicingModes; ++v)
    {
        const auto column = static_cast<size_t>(v - 1);
        if (type == QXVScale::chromaticType)
        {
            // Every note belongs to the chromatic scale, so the table is the identity for all
            // voicings.
            for (int note = 0; note < numNotes; ++note)
                voicingTable[static_cast<size_t>(note)][column] = note;
            continue;
        }
        const auto set = voicingDegrees(v);
        std::array<bool, 12> wanted{};
        if (steps > 0)
            for (int k = 0; k < set.count; ++k)
                wanted[static_cast<size_t>(positive(set.degrees[static_cast<size_t>(k)], steps))] = true;
        const auto fits = [&](int x)
        { return steps > 0 && wanted[static_cast<size_t>(positive(scale.degreeOfNote(x), steps))]; };

        for (int note = 0; note < numNotes; ++note)
        {
            int s = scale.snapNoteToScale(note);
            if (steps > 0 && !fits(s))
            {
                // Searches outwards one scale degree at a time, down before up, so a tie goes to
                // the lower note. In C major with only the root allowed, 62 goes to 60 and 69 goes
                // to 72. If nothing within 0..127 fits, the snapped note stays.
                for (int j = 1; j <= steps; ++j)
                {
                    const int down = scale.transposeByScaleDegrees(s, -j);
                    if (down >= 0 && down <= 127 && fits(down))
                    {
                        s = down;
                        break;
                    }
                    const int up = scale.transposeByScaleDegrees(s, j);
                    if (up >= 0 && up <= 127 && fits(up))
                    {
                        s = up;
                        break;
                    }
                }
            }
            voicingTable[static_cast<size_t>(note)][column] = s;
        }
    }
}

std::pair<int, int> QXVSarnetFlanger::computeVoiceNotes(int i, float leftLfo, float rightLfo) const noexcept
{
    const auto& voice = voices[static_cast<size_t>(i)];
    std::array<int, 2> notes{};
    const std::array<float, 2> lfo{leftLfo, rightLfo};
    for (int c = 0; c < 2; ++c)
    {
        // The same sweep as sweptFrequency, but without the stereo detuning, since the result is
        // rounded to a note anyway.
        const float l =
            settings.modDepth < 0.0f ? 1.0f - lfo[static_cast<size_t>(c)] : lfo[static_cast<size_t>(c)];
        const float u = 2.0f * l - 1.0f;
        const double f = static_cast<double>(voice.baseFrequency) *
                         std::exp2(static_cast<double>(u * 48.0f * effectiveDepth) / 12.0) *
                         static_cast<double>(spreadRatios[static_cast<size_t>(i)]);
        // nearestNote returns 0..127, which keeps the table lookup below in range. The offset is
        // added afterwards and may leave that range.
        int n = nearestNote(f);
        // The pitch offset counts semitones in the chromatic scale and scale degrees in the
        // others.
        if (settings.scaleType == QXVScale::chromaticType)
            n += settings.pitchOffset;
        else
            n = scale.transposeByScaleDegrees(
                voicingTable[static_cast<size_t>(n)][static_cast<size_t>(settings.voicingMode - 1)],
                settings.pitchOffset);
        notes[static_cast<size_t>(c)] = n;
    }
    return {notes[0], notes[1]};
}

//==============================================================================
float QXVSarnetFlanger::lineSample(int v, int c, int distance) const noexcept
{
    const auto& voice = voices[static_cast<size_t>(v)];
    // The mask also wraps negative results: with writeIndex 2, distance 5 and mask 7, -3 & 7 is 5.
    const int index = (writeIndex - distance) & lineMask;
    const auto d = static_cast<std::uint64_t>(distance & lineMask);
    if (!clearLinesByMemset && d > sampleCounter - voice.clearedAt[static_cast<size_t>(c)])
        return 0.0f;
    return voice.lines[static_cast<size_t>(c)].get()[index];
}

double QXVSarnetFlanger::longestDelaySamples() const noexcept
{
    float longest = 0.0f;
    // Counts voices that are still fading out, and both the current and the target delay, so a
    // ramp in either direction is covered. The result is capped at the line's length.
    for (const auto& voice : voices)
        if (voice.active || voice.level.value > 0.000001f)
            longest = std::max({longest, voice.delay[0].target, voice.delay[1].target, voice.delay[0].value,
                                voice.delay[1].value});
    return std::min(static_cast<double>(longest) * sampleRate, static_cast<double>(lineSize));
}

float QXVSarnetFlanger::writeAndReadDelay(Voice& voice, int c, float t) noexcept
{
    const auto ch = static_cast<size_t>(c);
    float x = voice.input[ch];
    if (voice.fadeIn[ch] < 1.0f)
    {
        // With windowBypass at 1 the factor is 1 and the fade has no effect; at 0 it is the plain
        // fade-in after a note change.
        x *= (1.0f - voice.fadeIn[ch]) * windowBypass + voice.fadeIn[ch];
        voice.fadeIn[ch] = std::min(1.0f, voice.fadeIn[ch] + voice.fadeIncrement);
    }
    float* line = voice.lines[ch].get();
    // Overwrites the oldest sample. processVoice adds the feedback to this same slot afterwards.
    line[writeIndex] = x;

    // At least one sample back, so the interpolation never needs a sample that is not written yet:
    // between 1 and 2 samples its last point is the one just stored, and at exactly 1 the points
    // ahead have no weight.
    const double D = std::max(1.0, static_cast<double>(t) * static_cast<double>(sampleRate));
    // Adding a line length keeps the position from going negative for any delay that fits the
    // line.
    double p = static_cast<double>(writeIndex) - D + static_cast<double>(lineSize);
    // One line length too far, as a rule; fmod only for a delay beyond the line.
    if (p >= static_cast<double>(lineSize))
        p -= static_cast<double>(lineSize);
    if (p < 0.0 || p >= static_cast<double>(lineSize))
    {
        p = std::fmod(p, static_cast<double>(lineSize));
        if (p < 0.0)
            p += static_cast<double>(lineSize);
    }
    const double whole = std::floor(p);
    const int j = static_cast<int>(whole) & lineMask;
    const auto f = static_cast<float>(p - whole);

    // Samples older than the line's last clear read as zero.
    const std::uint64_t valid = clearLinesByMemset ? ~std::uint64_t{0} : sampleCounter - voice.clearedAt[ch];
    const auto at = [&](int index) noexcept
    {
        // The sample written right after a clear has a distance equal to valid and still counts.
        const int k = index & lineMask;
        const auto distance = static_cast<std::uint64_t>((writeIndex - k) & lineMask);
        return distance <= valid ? line[k] : 0.0f;
    };
    float ym1, y0, y1, y2;
    // Saves the four distance checks, which is the usual case once a line has run for its full
    // length.
    if (valid >= static_cast<std::uint64_t>(lineMask))
    {
        // Written all round since the clear: every sample counts.
        ym1 = line[(j - 1) & lineMask];
        y0 = line[j];
        y1 = line[(j + 1) & lineMask];
        y2 = line[(j + 2) & lineMask];
    }
    else
    {
        ym1 = at(j - 1);
        y0 = at(j);
        y1 = at(j + 1);
        y2 = at(j + 2);
    }
    // Cubic interpolation through the two middle points: f = 0 returns y0 and f = 1 would return
    // y1. For the values 0, 0, 1, 1 and f = 0.5 it gives 0.5.
    return (1.5f * y0 - 0.5f * ym1 - 1.5f * y1 + 0.5f * y2) * f * f * f +
           (ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2) * f * f + (0.5f * y1 - 0.5f * ym1) * f + y0;
}

void QXVSarnetFlanger::processVoice(Voice& voice, float sL, float sR, float pL, float pR, float S) noexcept
{
    const float m = voice.level.advance();
    // The level is applied to the input here and to the output below, so a voice fading out stops
    // feeding its lines as well.
    voice.input = {pL * m, pR * m};
    const float dL = voice.delay[0].advance();
    const float dR = voice.delay[1].advance();
    const float tL = writeAndReadDelay(voice, 0, dL);
    const float tR = writeAndReadDelay(voice, 1, dR);

    // One channel of each stereo filter: its first section.
    const auto step = [](QXVMultiFilter<0, QXVIIRFilter>& filter, float x) noexcept
    {
        // The section is run directly, so pending coefficient changes have to be applied here
        // first.
        if (filter.coefficientsDirty || filter.initState != 1)
        {
            filter.initState = 1;
            filter.updateCoefficients(false);
        }
        return filter.sections[0].process(x);
    };
    // The damped tap is both what is heard and what feeds back, so each pass round the loop loses
    // more treble.
    voice.taps[0] = step(voice.filters[0], tL);
    voice.taps[1] = step(voice.filters[1], tR);

    const float fb = voice.feedbackGain.advance();
    // Trims the feedback on very short delays: 0.95 at 0.05 ms, rising to 1 from 0.1 ms on.
    const float gL = std::clamp(0.95f + (dL - 0.00005f) * 1000.0f, 0.0f, 1.0f);
    const float gR = std::clamp(0.95f + (dR - 0.00005f) * 1000.0f, 0.0f, 1.0f);
    // Added to the slot this voice has just written, so it has to happen before processSample
    // moves writeIndex. The high-pass keeps an offset from building up in the loop.
    voice.lines[0].get()[writeIndex] += step(voice.filters[2], voice.taps[0] * fb * gL);
    voice.lines[1].get()[writeIndex] += step(voice.filters[3], voice.taps[1] * fb * gR);

    const float panL = voice.pan[0].advance();
    const float panR = voice.pan[1].advance();
    // m * S * amplitude is this voice's share of the sum and the shares add up to about 1. Fully
    // dry, the voices together therefore return the dry input at its own level.
    const float q = m * S * voice.amplitude * (compensation * wet + dry);
    output[0] += q * (dry + wet * panL) * (dry * sL + wet * outputSign * voice.taps[0]);
    output[1] += q * (dry + wet * panR) * (dry * sR + wet * outputSign * voice.taps[1]);
}

void QXVSarnetFlanger::processSample(float& left, float& right) noexcept
{
    wet = parameters[smoothedWet].getNextValue();
    dry = 1.0f - wet;
    compensation = parameters[smoothedCompensation].getNextValue();
    windowBypass = parameters[smoothedWindowBypass].getNextValue();
    // The minimum of 1 keeps the divisions below valid.
    periodSamples = std::max(1.0, static_cast<double>(parameters[smoothedPeriod].getNextValue()));

    const float F = static_cast<float>(periodPosition / periodSamples);
    // A period begins when the phase falls from the upper half to the lower, such as from 0.97 to
    // 0.01. After a restart lastPhase is 0, so the first period passes without a trigger.
    const bool G = settings.scaleMode && lastPhase > 0.5f && F < 0.5f;

    const auto n = settings.numVoices;
    triggers.fill(false);
    windows.fill(1.0f);
    if (settings.scaleMode)
    {
        // One voice per period, in turn: with 4 voices, period 5 belongs to voice 1.
        triggers[static_cast<size_t>(periodCount % n)] = G;
        if (n >= 2)
        {
            const auto& table = sineSquaredWindow;
            for (std::uint64_t i = 0; i < n; ++i)
            {
                // Periods since this voice's own trigger. n is added first so that the unsigned
                // difference cannot fall below 0.
                const float slot = static_cast<float>((n + periodCount - i) % n);
                // One window spans n periods and is closed at the voice's trigger, where its note
                // changes. With 2 voices at F = 0.5 the positions are 512 and 1536, both with a
                // gain near 0.5, so together they stay close to 1.
                const float x = std::clamp((slot + F) / static_cast<float>(n), 0.0f, 1.0f) * 2048.0f;
                const int j = static_cast<int>(x);
                const float q = x - static_cast<float>(j);
                // x can reach 2048, and the mask takes that back to entry 0.
                windows[i] = (1.0f - q) * table[static_cast<size_t>(j & 2047)] +
                             q * table[static_cast<size_t>((j + 1) & 2047)];
            }
        }
    }

    lastPhase = F;
    periodPosition += 1.0;
    if (periodPosition >= periodSamples)
    {
        // Keeps the remainder so that fractional periods do not drift: with 100.5 samples,
        // position 101 goes on at 0.5.
        periodPosition = std::fmod(periodPosition, periodSamples);
        ++periodCount;
    }
    // Must run before the voice loop, because the notes are computed from these outputs.
    if (G)
    {
        lfoOutputs[0] = lfos[0].advance(periodSamples);
        lfoOutputs[1] = lfos[1].advance(periodSamples);
    }

    for (int i = 0; i < maxVoices; ++i)
    {
        auto& voice = voices[static_cast<size_t>(i)];
        if (!voice.active)
            continue;
        voice.triggered = triggers[static_cast<size_t>(i)];
        const float w = windows[static_cast<size_t>(i)];
        voice.amplitude = (1.0f - w) * windowBypass + w;
        if (!settings.scaleMode || !voice.triggered)
            continue;
        const auto notes = computeVoiceNotes(i, lfoOutputs[0], lfoOutputs[1]);
        const std::array<int, 2> pair{notes.first, notes.second};
        for (int c = 0; c < 2; ++c)
        {
            const auto ch = static_cast<size_t>(c);
            // Only while the windows are in use: the old pitch is wiped so that it does not ring
            // on in the new one. With the bypass open the line keeps its sound and just the delay
            // changes.
            if (windowBypass < 0.001f && pair[ch] != voice.note[ch])
            {
                clearLine(voice, c);
                voice.filters[ch].reset();
                voice.filters[2 + ch].reset();
                // Fades over a quarter of the period, but for 5 ms at most. At 48000 Hz a period
                // of 480 samples gives 120 samples, and one of 4000 gives 240 instead of 1000.
                voice.fadeIncrement = std::max(1.0f / static_cast<float>(std::max(1.0, periodSamples * 0.25)),
                                               voice.minFadeIncrement);
                voice.fadeIn[ch] = 0.0f;
            }
        }
        // Stores the notes after the loop above, which needs the previous ones for its comparison.
        for (int c = 0; c < 2; ++c)
        {
            const auto ch = static_cast<size_t>(c);
            if (pair[ch] != voice.note[ch])
            {
                voice.note[ch] = pair[ch];
                voice.frequency[ch] = static_cast<float>(noteFrequency(pair[ch]));
            }
        }
        updateVoiceDelays(i, effectiveDepth, true);
    }

    const float sendL0 = left, sendR0 = right;
    ioStage.inputGain.processSample(left, right);
    // With inputSendMode on, the dry part is taken before the input gain; the voices are fed after
    // it in either case.
    const float sendL = settings.inputSendMode ? sendL0 : left;
    const float sendR = settings.inputSendMode ? sendR0 : right;
    float pL = left, pR = right;
    if (settings.flangerMode == 2)
    {
        diffuser.processSample(pL, pR);
    }
    else if (settings.flangerMode == 1)
    {
        const auto shape = [](float x) noexcept
        {
            if (x > 3.0f)
                return 1.0f;
            if (x < -3.0f)
                return -1.0f;
            const float x2 = x * x;
            // A rational curve close to tanh. At x = 3 it gives 3 * 36 / 108 = 1, so it meets the
            // limits without a step.
            return x * (x2 + 27.0f) / (9.0f * x2 + 27.0f);
        };
        pL = shape(pL);
        pR = shape(pR);
    }

    output = {};
    float sum = 0.0f;
    std::uint64_t sounding = 0;
    for (const auto& voice : voices)
        if (voice.active || voice.level.value > 0.000001f)
            sum += voice.level.value * voice.amplitude;
    // The floor of 0.25 limits the gain to 4 when nearly all windows are closed, and avoids a
    // division by 0.
    const float S = 1.0f / std::max(0.25f, sum);
    for (auto& voice : voices)
        if (voice.active || voice.level.value > 0.000001f)
        {
            processVoice(voice, sendL, sendR, pL, pR, S);
            ++sounding;
        }
    soundingVoices = sounding;
    left = output[0];
    right = output[1];
    // Moves on only after all voices have used the slot. Silent voices write nothing in the
    // meantime, which is why setActive clears their lines before they return.
    writeIndex = (writeIndex + 1) & lineMask;
    ++sampleCounter;
}

//==============================================================================
void QXVSarnetFlanger::syncToPosition(double x) noexcept
{
    // A negative or NaN position could not be converted to the unsigned period count.
    if (!std::isfinite(x) || x < 0.0)
        x = 0.0;
    // The target and not the ramped value, so the result does not depend on how far the smoothing
    // has got.
    const double P = std::max(1.0, static_cast<double>(parameters[smoothedPeriod].getTargetValue()));
    const double periods = std::floor(x / P);
    periodCount = static_cast<std::uint64_t>(periods);
    periodPosition = std::fmod(x, P);
    // Matches the new position; an old value above 0.5 could set off a trigger on the next sample.
    lastPhase = static_cast<float>(periodPosition / P);

    // In scale mode the LFOs stand at the end of the running period: x = 250 with a period of 100
    // gives 300. In free mode they stand at x itself.
    const double position = settings.scaleMode ? P * (periods + 1.0) : x;
    const double rate = static_cast<double>(sampleRate);
    for (int pair = 0; pair < 2; ++pair)
    {
        // Both LFOs of a pair share one period, since setSettings gives all four the same rate.
        const double Q = rate / lfos[static_cast<size_t>(pair)].frequency;
        for (const int k : {pair, pair + 2})
        {
            auto& lfo = lfos[static_cast<size_t>(k)];
            lfo.phase =
                QXVHostPositionSync::lfoPhase(position, Q, lfo.playbackMode == QXVMorphingLFO::oneShot);
        }
    }
    if (!settings.scaleMode)
        return;
    // Advancing by 0 fetches the outputs without moving the LFOs.
    lfoOutputs[0] = lfos[0].advance(0.0);
    lfoOutputs[1] = lfos[1].advance(0.0);
    lfos[2].advance(0.0);
    lfos[3].advance(0.0);
    for (int i = 0; i < maxVoices; ++i)
    {
        auto& voice = voices[static_cast<size_t>(i)];
        if (!voice.active)
            continue;
        const auto notes = computeVoiceNotes(i, lfoOutputs[0], lfoOutputs[1]);
        const std::array<int, 2> pair{notes.first, notes.second};
        for (int c = 0; c < 2; ++c)
            if (pair[static_cast<size_t>(c)] != voice.note[static_cast<size_t>(c)])
            {
                // Holding the note now means that a trigger with the same one will not wipe the
                // line. The delays follow at the next updateVoiceDelays.
                voice.note[static_cast<size_t>(c)] = pair[static_cast<size_t>(c)];
                voice.frequency[static_cast<size_t>(c)] =
                    static_cast<float>(noteFrequency(pair[static_cast<size_t>(c)]));
            }
    }
}
