// The oscillator modules' tuning modes in Hz and in semitones: played key,
// fixed note, ratio and scale degree, each reaching the module's set-pitch
// operation with the key, and stored values of any size kept inside the tables.

#include "dsp/voice/QXVVoiceModuleBase.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
template <typename Base> struct PitchProbe final : Base
{
    void setRampLength(int) noexcept override {}
    void prepare(float, float) override {}
    void onNoteStart(const QXVVoiceNoteOnState&) noexcept override {}
    void setPitch(float pitch, int midiNote) noexcept override
    {
        lastPitch = pitch;
        lastKey = midiNote;
        ++calls;
    }
    void copyStateFrom(QXVVoiceModuleBase<typename Base::SmoothingKind>*) noexcept override {}
    void captureSettingsFrom(QXVVoiceModuleBase<typename Base::SmoothingKind>*) noexcept override {}

    // A note start at `played` without a glide.
    void play(float played)
    {
        this->pitchStart = this->pitchTarget = played;
        this->startNote(QXVVoiceNoteOnState{}, 48000.0f);
    }

    float lastPitch = -1.0f;
    int lastKey = -1;
    int calls = 0;
};

struct HzBase : QXVHzVoiceModule
{
    using SmoothingKind = juce::ValueSmoothingTypes::Multiplicative;
};
struct NoteBase : QXVNoteVoiceModule
{
    using SmoothingKind = juce::ValueSmoothingTypes::Linear;
};
using HzProbe = PitchProbe<HzBase>;
using NoteProbe = PitchProbe<NoteBase>;

double noteHz(double note)
{
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

QXVScale cMajor()
{
    QXVScale scale;
    scale.snapMode = 1;
    scale.setRootTypeAndDefaultMask(0, 0);
    return scale;
}

struct TuningCase
{
    int mode;
    int fixedNote;
    int ratio;
    int scaleOffset;
    double expected;
};
} // namespace

TEST(TuningMode, HertzModulesTuneByKeyFixedNoteRatioAndScale)
{
    const auto scale = cMajor();
    // Hz, with the played pitch 220 Hz and factor 1.5.
    const TuningCase cases[] = {
        {0, 0, 0, 0, 330.0},
        {1, 81, 0, 0, noteHz(81) * 1.5},
        {2, 0, 1, 0, 220.0 * 2 * 1.5},
        {2, 0, 3, 0, 220.0 * 4 * 1.5},
        {2, 0, -1, 0, 220.0 * 0.5 * 1.5},
        {2, 0, -3, 0, 220.0 * 0.25 * 1.5},
        {2, 0, 0, 0, 330.0},
        {3, 0, 0, 2, noteHz(64) * 1.5},
        {3, 0, 0, -1, noteHz(59) * 1.5},
        {9, 81, 3, 2, 330.0},
        // Stored values beyond the tables: the fixed note 0..135, the ratio +-127.
        {1, 500, 0, 0, noteHz(135) * 1.5},
        {1, -7, 0, 0, noteHz(0) * 1.5},
        {2, 0, 1000, 0, 220.0 * 128 * 1.5},
        {2, 0, -1000, 0, 220.0 / 128 * 1.5},
        {3, 0, 0, 1 << 30, noteHz(135) * 1.5},
    };
    for (const auto& c : cases)
    {
        HzProbe module;
        module.scale = &scale;
        module.play(220.0f);
        const float pitch =
            module.applyTuningMode(c.mode, 57, c.fixedNote, c.ratio, c.scaleOffset, 0.0f, 1.5f);
        EXPECT_NEAR(pitch, c.expected, c.expected * 1e-6) << "mode " << c.mode;
        EXPECT_EQ(module.lastPitch, pitch);
        EXPECT_EQ(module.lastKey, 57);
        EXPECT_EQ(module.calls, 1);
    }

    HzProbe withoutScale;
    withoutScale.play(220.0f);
    EXPECT_FLOAT_EQ(withoutScale.applyTuningMode(3, 57, 0, 0, 2, 0.0f, 1.0f), 220.0f) << "no scale: the key";
}

TEST(TuningMode, NoteModulesTuneInSemitones)
{
    const auto scale = cMajor();
    // Semitones, with the played note 57 and offset 0.25.
    const TuningCase cases[] = {
        {0, 0, 0, 0, 57.25},
        {1, 81, 0, 0, 81.25},
        {2, 0, 1, 0, 69.25},
        {2, 0, -1, 0, 45.25},
        {2, 0, 2, 0, 57.25 + 12.0 * std::log2(3.0)},
        {2, 0, -2, 0, 57.25 - 12.0 * std::log2(3.0)},
        {3, 0, 0, 2, 64.25},
        {3, 0, 0, 7, 72.25},
        {1, 200, 0, 0, 135.25},
        {2, 0, -400, 0, 57.25 - 84.0},
    };
    for (const auto& c : cases)
    {
        NoteProbe module;
        module.scale = &scale;
        module.play(57.0f);
        EXPECT_NEAR(module.applyTuningMode(c.mode, 57, c.fixedNote, c.ratio, c.scaleOffset, 0.25f, 1.0f),
                    c.expected, 1e-4)
            << "mode " << c.mode << " ratio " << c.ratio;
    }
}

TEST(TuningMode, EachCallAdvancesTheGlideOneSample)
{
    // A glide from 440 to 880 Hz over 100 samples: a factor of 2^(1/100) per
    // sample, landing exactly on 880 at the last step and staying there.
    HzProbe module;
    module.pitchStart = 440.0f;
    module.pitchTarget = 880.0f;
    QXVVoiceNoteOnState state;
    state.glideTime = 100.0f / 48000.0f + 1e-7f;
    module.startNote(state, 48000.0f);
    ASSERT_EQ(module.glide.getRemaining(), 100);
    for (int k = 1; k <= 100; ++k)
    {
        const float pitch = module.applyTuningMode(0, 69, 0, 0, 0, 0.0f, 1.0f);
        EXPECT_NEAR(pitch, 440.0 * std::pow(2.0, k / 100.0), 1e-3) << k;
    }
    EXPECT_EQ(module.lastPitch, 880.0f);
    EXPECT_EQ(module.applyTuningMode(0, 69, 0, 0, 0, 0.0f, 1.0f), 880.0f);
    // Fixed tuning ignores the glide, but the glide still runs underneath.
    module.startNote(state, 48000.0f);
    EXPECT_NEAR(module.applyTuningMode(1, 69, 60, 0, 0, 0.0f, 1.0f), noteHz(60), 1e-3);
    EXPECT_EQ(module.glide.getRemaining(), 99);
}
