#pragma once

#include "dsp/base/QXVGain.h"
#include "dsp/midi/QXVScale.h"
#include "dsp/modulators/QXVVoiceNoteOnState.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <type_traits>

// A pitch glide from a start to a target over a number of samples: a straight
// line (Linear) or a constant factor per sample (Multiplicative, a straight line
// in pitch). The value at sample k is computed from the start, in double, so a
// glide of many seconds ends where it should. Audio thread only.
template <typename SmoothingType> class QXVGlide
{
public:
    static constexpr bool multiplicative =
        std::is_same<SmoothingType, juce::ValueSmoothingTypes::Multiplicative>::value;

    // The ramp length of the next glide; the value stands at the target.
    void reset(int numSamples) noexcept
    {
        rampLength = std::max(0, numSamples);
        setCurrentAndTargetValue(target);
    }
    void setCurrentAndTargetValue(float value) noexcept
    {
        current = target = start = value;
        countdown = 0;
        step = 0;
    }
    // Glides from the present value to newTarget over the ramp length; a target
    // approximately equal to the present one changes nothing, and without a
    // ramp length (or for a factor that has no logarithm) the value jumps.
    void setTargetValue(float newTarget) noexcept
    {
        if (approximatelyEqual(current, newTarget))
            return;
        if (rampLength < 1 || (multiplicative && !(current > 0.0f && newTarget > 0.0f)))
        {
            setCurrentAndTargetValue(newTarget);
            return;
        }
        start = current;
        target = newTarget;
        countdown = rampLength;
        step = 0;
    }
    float getNextValue() noexcept
    {
        if (countdown <= 0)
            return target;
        ++step;
        --countdown;
        current = countdown == 0 ? target : valueAt(step);
        return current;
    }
    void skip(int numSamples) noexcept
    {
        if (numSamples <= 0 || countdown <= 0)
            return;
        if (numSamples >= countdown)
        {
            setCurrentAndTargetValue(target);
            return;
        }
        step += numSamples;
        countdown -= numSamples;
        current = valueAt(step);
    }
    bool isSmoothing() const noexcept { return countdown > 0; }
    float getCurrentValue() const noexcept { return current; }
    float getTargetValue() const noexcept { return target; }
    int getRampLength() const noexcept { return rampLength; }
    int getRemaining() const noexcept { return countdown; }

    // |a - b| within the smallest normal float, or within float precision of the larger; a
    // value that is not finite only equals itself.
    static bool approximatelyEqual(float a, float b) noexcept
    {
        if (!(std::isfinite(a) && std::isfinite(b)))
            return a == b;
        const float difference = std::abs(a - b);
        return difference <= std::numeric_limits<float>::min() ||
               difference <= std::max(std::abs(a), std::abs(b)) * std::numeric_limits<float>::epsilon();
    }

private:
    float valueAt(int k) const noexcept
    {
        const double fraction = static_cast<double>(k) / static_cast<double>(k + countdown);
        if constexpr (multiplicative)
            return static_cast<float>(static_cast<double>(start) *
                                      std::pow(static_cast<double>(target) / start, fraction));
        else
            return static_cast<float>(start + (static_cast<double>(target) - start) * fraction);
    }

    float start = multiplicative ? 1.0f : 0.0f;
    float current = multiplicative ? 1.0f : 0.0f;
    float target = multiplicative ? 1.0f : 0.0f;
    int rampLength = 0;
    int countdown = 0;
    int step = 0;
};

// Glide length in samples: floor(rate x seconds), the time limited to 60 s; a
// time that is not finite or not positive gives 0 (no glide).
inline int glideLengthInSamples(float sampleRate, float seconds) noexcept
{
    if (!(std::isfinite(seconds) && seconds > 0.0f) || !(std::isfinite(sampleRate) && sampleRate > 0.0f))
        return 0;
    return static_cast<int>(std::floor(static_cast<double>(sampleRate) * std::min(60.0, double(seconds))));
}

// A fade of one part of a voice to silence: the voice starts it, the render
// advances it per sample (fadeGain falls from 1 to 0 over the fade length).
struct QXVVoiceFadeGroup
{
    float fadeGain = 1.0f;
    bool fadeDone = false;
    bool fadeActive = false;
    int fadeLength = 2;
    int fadeCounter = 0;

    // A running fade keeps its place.
    void start() noexcept
    {
        if (!fadeActive)
            fadeCounter = 0;
        fadeActive = true;
    }
    // One sample of a running fade over length samples (1 when fadeLength is below 2).
    float advance() noexcept
    {
        const int length = fadeLength < 2 ? 1 : fadeLength;
        fadeGain =
            juce::jlimit(0.0f, 1.0f, 1.0f - static_cast<float>(fadeCounter) / static_cast<float>(length));
        if (fadeCounter >= length)
            fadeDone = true;
        ++fadeCounter;
        return fadeGain;
    }
    // 5 ms at the rate, at least 2 samples.
    static int lengthFor(float sampleRate) noexcept
    {
        return std::max(2, juce::roundToIntAccurate(static_cast<double>(sampleRate * 0.005f)));
    }
};

// A gain stage continuing another's sound: its present value at once, a floor
// no higher than -24 dB with the fade over the 12 dB above it, and its last
// level and factor.
inline void takeOverGainState(QXVGain& to, const QXVGain& from) noexcept
{
    to.parameters[0].setValueAndTarget(from.parameters[0].getCurrentValue());
    to.minimumDecibels = std::min(-24.0f, from.minimumDecibels);
    to.fadeStartDecibels = to.minimumDecibels + 12.0f;
    to.lastDecibels = from.lastDecibels;
    to.linearGain = from.linearGain;
}

// Both ramps of a smoothed parameter take the length and jump to their targets.
inline void setRampLengthOf(QXVSmoothedParameter& parameter, int numSamples) noexcept
{
    for (auto* ramp : {&parameter.linearRamp, &parameter.multiplicativeRamp})
    {
        ramp->length = std::max(0, numSamples);
        ramp->present = ramp->target;
        ramp->countdown = 0;
    }
}

template <int N> void setRampLengthOf(QXVDSPBase<N>& block, int numSamples) noexcept
{
    for (auto& parameter : block.parameters)
        setRampLengthOf(parameter, numSamples);
}

// Sets a gain stage's floor and the 12 dB fade above it.
inline void setGainFloor(QXVGain& gain, float floorDecibels) noexcept
{
    gain.minimumDecibels = floorDecibels;
    gain.fadeStartDecibels = floorDecibels + 12.0f;
}

// The base of the eight modules of a voice: one sound source, filter or gain
// stage with the pitch glide, the solo gain and the operations through which
// the voice drives it; QXVVoiceModule below adds the module's settings record.
// Multiplicative modules take their pitch in Hz, Linear ones as a note number.
// prepare runs off the audio thread; everything else on it, allocation-free.
template <typename SmoothingType> class QXVVoiceModuleBase
{
public:
    static constexpr bool multiplicative = QXVGlide<SmoothingType>::multiplicative;

    QXVVoiceModuleBase() = default;
    virtual ~QXVVoiceModuleBase() = default;

    // Every smoothed parameter of the module takes the ramp length and jumps to its target.
    virtual void setRampLength(int numSamples) noexcept = 0;
    virtual void prepare(float sampleRate, float blockSize) = 0;
    virtual void onNoteStart(const QXVVoiceNoteOnState& state) noexcept = 0;
    virtual void setPitch(float pitch, int midiNote) noexcept = 0;
    // Running state of a module of the same class (nothing for another class).
    virtual void copyStateFrom(QXVVoiceModuleBase* other) noexcept = 0;
    // Fills the captured record with the other module's present sound (same class only).
    virtual void captureSettingsFrom(QXVVoiceModuleBase* other) noexcept = 0;

    // Starts the note: active, the module's own note start, then the glide from
    // pitchStart to pitchTarget over the note-start state's glide time.
    void startNote(const QXVVoiceNoteOnState& state, float sampleRate) noexcept
    {
        active = true;
        onNoteStart(state);
        glide.reset(glideLengthInSamples(sampleRate, state.glideTime));
        glide.setCurrentAndTargetValue(pitchStart);
        glide.setTargetValue(pitchTarget);
    }

    // The tuning modes of an oscillator module: 0 the played pitch (the glide's
    // value), 1 a fixed note, 2 a whole-number ratio of the played pitch (k + 1
    // above, 1 / (1 - k) below for negative k), 3 the note of a scale degree
    // of `scale`; any other mode, and mode 3 without a scale, as 0. Hz modules
    // multiply by pitchFactor, note modules add pitchOffset. Advances the glide
    // one step, hands the pitch with the key to setPitch and returns it. The
    // fixed note is limited to 0..135, the ratio to -127..127 and the scale
    // offset to -1024..1024, so stored values of any size are safe.
    float applyTuningMode(int mode, int key, int fixedNote, int ratio, int scaleOffset, float pitchOffset,
                          float pitchFactor) noexcept
    {
        const float played = glide.getNextValue();
        fixedNote = juce::jlimit(0, QXVTuningTables::highestNote, fixedNote);
        ratio = juce::jlimit(-QXVTuningTables::highestRatio, QXVTuningTables::highestRatio, ratio);
        scaleOffset = juce::jlimit(-1024, 1024, scaleOffset);
        if (mode == 3 && scale == nullptr)
            mode = 0;

        float pitch = 0.0f;
        if constexpr (multiplicative)
        {
            switch (mode)
            {
            case 1:
                pitch = QXVTuningTables::noteFrequency(fixedNote) * pitchFactor;
                break;
            case 2:
                if (ratio > 0)
                    pitch = played * static_cast<float>(ratio + 1) * pitchFactor;
                else if (ratio < 0)
                    pitch = played * (1.0f / static_cast<float>(1 - ratio)) * pitchFactor;
                else
                    pitch = played * pitchFactor;
                break;
            case 3:
                pitch = QXVTuningTables::noteFrequency(scale->getScaleTuningNote(scaleOffset)) * pitchFactor;
                break;
            default:
                pitch = played * pitchFactor;
                break;
            }
        }
        else
        {
            switch (mode)
            {
            case 1:
                pitch = static_cast<float>(fixedNote) + pitchOffset;
                break;
            case 2:
                pitch = ratio >= 0 ? played + QXVTuningTables::ratioSemitones(ratio) + pitchOffset
                                   : played - QXVTuningTables::ratioSemitones(-ratio) + pitchOffset;
                break;
            case 3:
                pitch = static_cast<float>(scale->getScaleTuningNote(scaleOffset)) + pitchOffset;
                break;
            default:
                pitch = played + pitchOffset;
                break;
            }
        }
        setPitch(pitch, key);
        return pitch;
    }

    // The solo gain of a module of the same kind continuing its sound.
    void takeOverSoloGain(const QXVVoiceModuleBase& other) noexcept
    {
        takeOverGainState(soloGain, other.soloGain);
    }

    float pitchStart = 0.0f;
    float pitchTarget = 0.0f;
    bool active = false;
    QXVGlide<SmoothingType> glide;
    const bool pitchIsMultiplicative = multiplicative;
    bool useCapturedSettings = false;
    QXVGain soloGain;
    // The scale of tuning mode 3, owned by the synth's audio side; may be null.
    const QXVScale* scale = nullptr;

protected:
    // The other module as this module's class, or null.
    template <typename Module> static Module* sameClass(QXVVoiceModuleBase* other) noexcept
    {
        return dynamic_cast<Module*>(other);
    }
};

using QXVHzVoiceModule = QXVVoiceModuleBase<juce::ValueSmoothingTypes::Multiplicative>;
using QXVNoteVoiceModule = QXVVoiceModuleBase<juce::ValueSmoothingTypes::Linear>;

// A voice module with its settings record: it takes a fresh Record at each
// control tick and hands back the Record captured from the module it
// continues (a member of the module itself).
template <typename SmoothingType, typename Record>
class QXVVoiceModule : public QXVVoiceModuleBase<SmoothingType>
{
public:
    using Settings = Record;

    virtual void setParameters(const Record& record, bool jump) noexcept = 0;
    virtual const Record& getCapturedSettings() const noexcept = 0;

    // The parameter update of one control tick: the captured settings once
    // after a hand-over while the module sounds, else the fresh record.
    void updateParameters(const Record& freshRecord, bool jump) noexcept
    {
        const bool useCapture = this->useCapturedSettings && this->active;
        setParameters(useCapture ? getCapturedSettings() : freshRecord, jump);
        this->useCapturedSettings = false;
    }
};

template <typename Record>
using QXVHzVoiceModuleOf = QXVVoiceModule<juce::ValueSmoothingTypes::Multiplicative, Record>;
template <typename Record>
using QXVNoteVoiceModuleOf = QXVVoiceModule<juce::ValueSmoothingTypes::Linear, Record>;
