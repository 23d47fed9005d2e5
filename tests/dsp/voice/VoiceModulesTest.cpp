// The voice modules' own side: stage ramps and fade lengths at each rate, the
// pitch glides against their closed forms, the smart sub's range folding,
// filter key tracking, the gain floors of a hand-over, captured settings and
// the play-head re-arm rules.

#include "dsp/samples/QXVSamplePlayheadRearm.h"
#include "dsp/voice/QXVVoiceModules.h"
#include "dsp/voice/QXVWavetableVoiceModule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

namespace
{
// Sets only the glide time; the other members keep their defaults. The pitches are not part of
// this record: a test sets `pitchStart` and `pitchTarget` on the module before it calls
// `startNote`.
QXVVoiceNoteOnState noteStartWithGlide(float seconds)
{
    QXVVoiceNoteOnState state;
    state.glideTime = seconds;
    return state;
}

// Every module of a voice but the wavetable ones, on the heap (they are large).
struct Modules
{
    QXVWavetableVoiceModule wavetable{false};
    QXVGranularVoiceModule granular;
    QXVSmartSubVoiceModule smartSub;
    QXVSamplerVoiceModule sampler;
    QXVDorrelFilterVoiceModule filter;
    QXVGainVoiceModule gain;

    // Hands every module the same rate and the same second argument, so one call makes ramp and
    // fade lengths comparable across the whole set.
    void prepare(float rate)
    {
        wavetable.prepare(rate, 512.0f);
        granular.prepare(rate, 512.0f);
        smartSub.prepare(rate, 512.0f);
        sampler.prepare(rate, 512.0f);
        filter.prepare(rate, 512.0f);
        gain.prepare(rate, 512.0f);
    }
};

// Whether Module::setParameters accepts a Record.
template <typename Module, typename Record, typename = void> struct Takes : std::false_type
{
};
// Chosen only when `setParameters(const Record&, bool)` is a valid call on the module; otherwise
// substitution fails silently and the primary template answers false. An implicit conversion from
// Record would also count as accepted.
template <typename Module, typename Record>
struct Takes<
    Module, Record,
    std::void_t<decltype(std::declval<Module&>().setParameters(std::declval<const Record&>(), true))>>
    : std::true_type
{
};

// Every record a module of a voice could be handed, the sampler's plain part among them.
using AllRecords = std::tuple<QXVWavetableModuleSettings, QXVGranularModuleSettings,
                              QXVSmartSubModuleSettings, QXVSamplerModuleSettings, QXVSamplerPlainSettings,
                              QXVDorrelFilterSettings, QXVGainModuleSettings>;

// Module takes its own record and no other; its captured record is of the same type.
template <typename Module, typename Own, typename Records> struct TakesOnly;
// Unpacks the tuple so that the fold below can ask about each record in turn. The primary template
// is only declared, so a third argument that is not a tuple fails to compile instead of passing.
template <typename Module, typename Own, typename... Records>
struct TakesOnly<Module, Own, std::tuple<Records...>>
{
    // Acceptance must equal type identity for every record, so the value turns false both when a
    // foreign record is accepted and when the module's own is refused. The getter has to return
    // exactly `const Own&`: a copy returned by value has another decltype and fails.
    static constexpr bool value =
        std::is_same_v<typename Module::Settings, Own> &&
        std::is_same_v<decltype(std::declval<const Module&>().getCapturedSettings()), const Own&> &&
        ((Takes<Module, Records>::value == std::is_same_v<Records, Own>)&&...);
};
} // namespace

TEST(VoiceModules, EachModuleTakesItsOwnRecordTypeAndNoOther)
{
    // Checked while compiling, so a violation stops the build and the test has nothing to do at
    // run time. A new record type takes part only once it is added to AllRecords.
    static_assert(TakesOnly<QXVWavetableVoiceModule, QXVWavetableModuleSettings, AllRecords>::value);
    static_assert(TakesOnly<QXVGranularVoiceModule, QXVGranularModuleSettings, AllRecords>::value);
    static_assert(TakesOnly<QXVSmartSubVoiceModule, QXVSmartSubModuleSettings, AllRecords>::value);
    static_assert(TakesOnly<QXVSamplerVoiceModule, QXVSamplerModuleSettings, AllRecords>::value);
    static_assert(TakesOnly<QXVDorrelFilterVoiceModule, QXVDorrelFilterSettings, AllRecords>::value);
    static_assert(TakesOnly<QXVGainVoiceModule, QXVGainModuleSettings, AllRecords>::value);
}

TEST(VoiceModules, EveryStageRampsOverTheBlockRampLengthOfTheRate)
{
    // All three lengths come to about 5.8 ms: 255 / 44100, 278 / 48000 and 557 / 96000. The time
    // stays put while the sample count grows with the rate.
    const struct
    {
        float rate;
        int ramp;
    } cases[] = {{44100.0f, 255}, {48000.0f, 278}, {96000.0f, 557}};
    for (const auto& c : cases)
    {
        auto m = std::make_unique<Modules>();
        m->prepare(c.rate);
        // The pointers reach into `*m`, so they are good only within this pass of the loop. No
        // parameters have been set yet, which is why the current values below are still the
        // initial 1.
        const QXVSmoothedParameter* stages[] = {
            &m->granular.level.parameters[0],  &m->granular.oscillator.granularGain.parameters[0],
            &m->smartSub.level.parameters[0],  &m->sampler.level.parameters[0],
            &m->sampler.pan.parameters[0],     &m->filter.dryWet.parameters[0],
            &m->gain.outputGain.parameters[0], &m->filter.filter.parameters[0],
            &m->wavetable.level.parameters[0], &m->wavetable.pan.parameters[0]};
        for (const auto* stage : stages)
        {
            EXPECT_EQ(stage->linearRamp.length, c.ramp) << c.rate;
            EXPECT_EQ(stage->getCurrentValue(), 1.0f) << "provisional value until the first jump";
        }
        // The oscillator has its own array of ramps, and here every entry is checked, though only
        // for its length and not for its starting value.
        for (const auto& setting : m->wavetable.oscillator.parameters)
            EXPECT_EQ(setting.linearRamp.length, c.ramp) << c.rate;
    }
}

TEST(VoiceModules, StealAndSmartSubFadesLastFiveMillisecondsAndAtLeastTwoSamples)
{
    // Five milliseconds are 220.5 samples at 44100 Hz, which becomes 221, and exactly 240 at 48000
    // Hz. At 200 Hz they would be a single sample, so the lower bound of 2 takes over.
    const struct
    {
        float rate;
        int length;
    } cases[] = {{44100.0f, 221}, {48000.0f, 240}, {200.0f, 2}};
    for (const auto& c : cases)
    {
        auto m = std::make_unique<Modules>();
        EXPECT_EQ(m->gain.fade.fadeLength, 2) << "until prepared";
        m->prepare(c.rate);
        EXPECT_EQ(m->gain.fade.fadeLength, c.length) << c.rate;
        EXPECT_EQ(m->smartSub.fade.fadeLength, c.length) << c.rate;
    }
}

TEST(VoiceModules, AFadeFallsLinearlyToSilenceAndReportsWhenDone)
{
    // `advance` returns the level for the current count and then steps on, so a length of 4 gives
    // 1 - i / 4 for i = 0 to 4. That takes five calls, and `fadeDone` appears together with the
    // silent value, not one call earlier. The counter therefore stands at 5 afterwards, one past
    // the length.
    QXVVoiceFadeGroup fade;
    fade.fadeLength = 4;
    fade.start();
    const float expected[] = {1.0f, 0.75f, 0.5f, 0.25f, 0.0f};
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_FLOAT_EQ(fade.advance(), expected[i]);
        EXPECT_EQ(fade.fadeDone, i == 4) << i;
    }
    fade.start(); // a running fade keeps its place
    EXPECT_EQ(fade.fadeCounter, 5);
}

TEST(VoiceModules, GlideLengthFollowsTheRateAndTheTimeAndNeverRunsOnBadTimes)
{
    // This module glides in note numbers, here 57 to 69. Both ends are set first because
    // `startNote` builds the glide from them: 0.1 s at 48000 Hz gives 4800 steps.
    QXVGranularVoiceModule module;
    module.pitchStart = 57.0f;
    module.pitchTarget = 69.0f;
    module.startNote(noteStartWithGlide(0.1f), 48000.0f);
    EXPECT_EQ(module.glide.getRemaining(), 4800);
    EXPECT_TRUE(module.active);

    // Zero, negative, NaN and infinite times all mean no glide. A huge but finite time is held at
    // 60 seconds, 2880000 samples, so infinity does not end up at that cap but at 0.
    const struct
    {
        float seconds;
        int samples;
    } cases[] = {{0.0f, 0}, {-1.0f, 0}, {std::nanf(""), 0}, {INFINITY, 0}, {1e30f, 60 * 48000}};
    // One module serves all cases, so every `startNote` must also replace whatever the previous
    // case or the 4800-sample glide above left running.
    for (const auto& c : cases)
    {
        module.startNote(noteStartWithGlide(c.seconds), 48000.0f);
        EXPECT_EQ(module.glide.getRemaining(), c.samples) << c.seconds;
        if (c.samples == 0)
        {
            EXPECT_EQ(module.glide.getNextValue(), 69.0f) << "the target from the first sample";
        }
    }

    module.pitchStart = module.pitchTarget = 69.0f; // nothing to glide
    module.startNote(noteStartWithGlide(0.1f), 48000.0f);
    EXPECT_FALSE(module.glide.isSmoothing());
    EXPECT_EQ(module.glide.getNextValue(), 69.0f);
}

TEST(VoiceModules, AHertzGlideIsAStraightLineInPitch)
{
    // This module glides in Hz, so equal steps in pitch mean an equal factor per sample,
    // 2^(1/4800) here. A straight line in Hz would pass 330 at the midpoint; the expected value
    // there is 220 * sqrt(2) = 311.127.
    QXVSmartSubVoiceModule module;
    module.pitchStart = 220.0f;
    module.pitchTarget = 440.0f;
    const int n = 4800;
    module.startNote(noteStartWithGlide(0.1f), 48000.0f);
    ASSERT_EQ(module.glide.getRemaining(), n);
    double worst = 0.0;
    // Counting starts at 1 because the first `getNextValue` already returns the first step, not
    // the start pitch. The error is taken relative to the expected value, since rounding of a
    // repeated product grows with the pitch.
    for (int k = 1; k <= n; ++k)
    {
        const double expected = 220.0 * std::pow(2.0, static_cast<double>(k) / n);
        const double value = module.glide.getNextValue();
        worst = std::max(worst, std::abs(value - expected) / expected);
        if (k == n / 2)
        {
            EXPECT_NEAR(value, 311.1270, 1e-3);
        }
    }
    EXPECT_LT(worst, 1e-5);
    // One call past the end must give the target exactly, without the rounding allowed during the
    // glide.
    EXPECT_EQ(module.glide.getNextValue(), 440.0f);
}

TEST(VoiceModules, ANoteGlideIsAStraightLineInSemitones)
{
    // Note numbers glide by addition: 12 semitones over 441 samples, 12 / 441 per step. The low
    // rate keeps the loop short.
    QXVSamplerVoiceModule module;
    module.pitchStart = 57.0f;
    module.pitchTarget = 69.0f;
    module.startNote(noteStartWithGlide(0.1f), 4410.0f);
    const int n = 441;
    ASSERT_EQ(module.glide.getRemaining(), n);
    for (int k = 1; k <= n; ++k)
    {
        const float value = module.glide.getNextValue();
        EXPECT_NEAR(value, 57.0 + 12.0 * k / n, 1e-4) << k;
    }
    module.startNote(noteStartWithGlide(0.1f), 4400.0f); // n = 440, even
    // Half of 440 steps is 220, which lands on 57 + 6 = 63. With the 441 steps used above no
    // sample falls on the midpoint.
    module.glide.skip(220);
    EXPECT_FLOAT_EQ(module.glide.getCurrentValue(), 63.0f);
}

TEST(VoiceModules, TheSmartSubFoldsItsPitchIntoTheSubRange)
{
    auto module = std::make_unique<QXVSmartSubVoiceModule>();
    module->prepare(44100.0f, 512.0f);
    // The range has to be in place before `startNote`, which folds both glide ends with the
    // settings it finds. Note 69 drops two octaves to 45, so 440 Hz becomes 440 / 4 = 110 Hz.
    QXVSmartSubModuleSettings settings;
    settings.subRangeActive = true;
    settings.subRangeWrapNote = 36; // [36, 48)
    module->setParameters(settings, true);

    module->pitchStart = module->pitchTarget = 440.0f; // note 69
    module->startNote(noteStartWithGlide(0.0f), 44100.0f);
    EXPECT_FLOAT_EQ(module->pitchStart, 110.0f); // note 45
    EXPECT_FLOAT_EQ(module->pitchTarget, 110.0f);

    // The flag is cleared by hand before each call so that a check sees only that call. Key 30
    // goes up an octave to 42; key 54 comes down an octave to the same 42. The comparison thus
    // uses the folded note, not the played key.
    module->oscillator.changed = false;
    module->setPitch(110.0f, 30);
    EXPECT_EQ(module->oscillator.noteNumber, 42);
    EXPECT_TRUE(module->oscillator.changed);
    module->oscillator.changed = false;
    module->setPitch(110.0f, 54); // folds to 42 again: nothing changed
    EXPECT_FALSE(module->oscillator.changed);

    // The lower bound belongs to the range and the upper does not: 36 stays, 48 becomes 36.
    // Folding moves by as many octaves as needed in either direction: 100 - 60 = 40 and -30 + 72 =
    // 42, so negative notes work too.
    const struct
    {
        int note, folded;
    } notes[] = {{36, 36}, {47, 47}, {48, 36}, {35, 47}, {24, 36}, {100, 40}, {-30, 42}};
    for (const auto& c : notes)
        EXPECT_EQ(QXVSmartSubVoiceModule::foldNoteIntoRange(c.note, 36, 48), c.folded) << c.note;

    settings.subRangeActive = false;
    module->setParameters(settings, true);
    // The pitches are set again because the earlier `startNote` wrote the folded 110 Hz back into
    // both fields.
    module->pitchStart = module->pitchTarget = 440.0f;
    module->startNote(noteStartWithGlide(0.0f), 44100.0f);
    EXPECT_FLOAT_EQ(module->pitchStart, 440.0f) << "without the range nothing folds";
}

TEST(VoiceModules, TheSmartSubNoteStartCompletesARunningFadeAndResetsAnIdleOne)
{
    // A note start moves a running fade straight to its end: the counter jumps to 100 and
    // `fadeDone` is set while `fadeActive` stays true. On an idle fade it clears a leftover
    // `fadeDone`, which could otherwise pass for a finished fade.
    QXVSmartSubVoiceModule module;
    module.fade.fadeLength = 100;
    module.fade.start();
    module.startNote({}, 44100.0f);
    EXPECT_TRUE(module.fade.fadeActive);
    EXPECT_TRUE(module.fade.fadeDone);
    EXPECT_EQ(module.fade.fadeCounter, 100);

    QXVSmartSubVoiceModule idle;
    idle.fade.fadeDone = true;
    idle.startNote({}, 44100.0f);
    EXPECT_FALSE(idle.fade.fadeActive);
    EXPECT_FALSE(idle.fade.fadeDone);
}

TEST(VoiceModules, KeyTrackingTurnsTheCutoffOffsetIntoHertzFromTheKeyNote)
{
    // With tracking on, the cutoff is an offset in semitones from the key note: 60 + 12 = 72,
    // three semitones above 69, gives 523.25 Hz. After `setPitch` with 72 the sum is 84, or 1046.5
    // Hz, although the record still says 60.
    auto module = std::make_unique<QXVDorrelFilterVoiceModule>();
    module->prepare(44100.0f, 512.0f);
    QXVDorrelFilterSettings settings;
    settings.filterMode = 0;
    settings.keyTrack = true;
    settings.note = 60.0f;
    settings.cutoff = 12.0f;
    module->setParameters(settings, true);
    EXPECT_NEAR(module->filter.settings.cutoff, 440.0 * std::pow(2.0, 3.0 / 12.0), 1e-3); // 523.2511

    module->setPitch(72.0f, 72); // the glided note moves the tracking
    module->setParameters(settings, false);
    EXPECT_NEAR(module->filter.settings.cutoff, 440.0 * std::pow(2.0, 15.0 / 12.0), 1e-2);

    settings.keyTrack = false;
    settings.cutoff = 1000.0f;
    module->setParameters(settings, true);
    EXPECT_EQ(module->filter.settings.cutoff, 1000.0f) << "without tracking the Hz value stands";
}

TEST(VoiceModules, ALegatoCaptureOfAKeyTrackedCutoffKeepsItsHertz)
{
    // Note 64 plus 7 is 71, about 493.9 Hz, and the capture has to carry that frequency. If the
    // new record won, 50 + 7 = 57 would give 220 Hz; if the captured Hz went through tracking
    // again, it would be read as a semitone offset.
    auto from = std::make_unique<QXVDorrelFilterVoiceModule>();
    auto to = std::make_unique<QXVDorrelFilterVoiceModule>();
    from->prepare(44100.0f, 512.0f);
    to->prepare(44100.0f, 512.0f);
    QXVDorrelFilterSettings settings;
    settings.filterMode = 0;
    settings.keyTrack = true;
    settings.note = 64.0f;
    settings.cutoff = 7.0f;
    from->setParameters(settings, true);
    const float hz = from->filter.parameters[0].getCurrentValue();
    ASSERT_NEAR(hz, 440.0 * std::pow(2.0, 2.0 / 12.0), 1e-2);

    to->captureSettingsFrom(from.get());
    to->useCapturedSettings = true;
    to->active = true;
    settings.note = 50.0f; // the new note's own record would move the cutoff
    to->updateParameters(settings, true);
    EXPECT_NEAR(to->filter.settings.cutoff, hz, hz * 1e-4);
    EXPECT_FALSE(to->useCapturedSettings);
}

TEST(VoiceModules, AHandOverKeepsGainFloorsAtOrBelowMinus24Decibels)
{
    // The floor handed over is the lower of the source's floor and -24, and the fade start lies 12
    // dB above it: -60 gives -48, while -12 is lowered to -24 and gives -12.
    const struct
    {
        float floor, expectedFloor, expectedFadeStart;
    } cases[] = {{-60.0f, -60.0f, -48.0f}, {-12.0f, -24.0f, -12.0f}, {-48.0f, -48.0f, -36.0f}};
    for (const auto& c : cases)
    {
        QXVGainVoiceModule from, to;
        from.prepare(44100.0f, 512.0f);
        to.prepare(44100.0f, 512.0f);
        setGainFloor(from.soloGain, c.floor);
        setGainFloor(from.outputGain, c.floor);
        from.outputGain.setGain(-6.0f, true);
        // One value is drawn before the hand-over, so `copyStateFrom` takes over a stage that has
        // already run.
        from.outputGain.getNextGainValue();
        from.ampLevel = 0.4f;

        to.takeOverSoloGain(from);
        EXPECT_EQ(to.soloGain.minimumDecibels, c.expectedFloor) << c.floor;
        EXPECT_EQ(to.soloGain.fadeStartDecibels, c.expectedFadeStart) << c.floor;

        to.copyStateFrom(&from);
        EXPECT_EQ(to.outputGain.minimumDecibels, c.expectedFloor);
        EXPECT_EQ(to.outputGain.fadeStartDecibels, c.expectedFadeStart);
        EXPECT_EQ(to.outputGain.parameters[0].getCurrentValue(), -6.0f);
        EXPECT_FALSE(to.outputGain.parameters[0].isSmoothing());
        EXPECT_EQ(to.outputGain.linearGain, from.outputGain.linearGain);
        EXPECT_EQ(to.ampLevel, 0.4f);
    }
}

TEST(VoiceModules, HandOversBetweenDifferentModuleClassesChangeNothing)
{
    auto m = std::make_unique<Modules>();
    auto other = std::make_unique<Modules>();
    m->prepare(44100.0f);
    other->prepare(44100.0f);
    // The source gets values unlike the receiver's, so any stray copy would show up in the checks
    // below.
    other->gain.ampLevel = 0.7f;
    other->gain.outputGain.setGain(-12.0f, true);
    other->filter.lastLeft = 0.5f;

    m->gain.ampLevel = 0.1f;
    // Source and receiver are of different classes, yet the call compiles because it takes a
    // pointer to a shared base. The method has to tell the classes apart at run time and leave its
    // state alone on a mismatch.
    m->gain.copyStateFrom(&other->filter);
    m->gain.captureSettingsFrom(&other->sampler);
    EXPECT_EQ(m->gain.ampLevel, 0.1f);
    EXPECT_EQ(m->gain.capturedSettings.gain, 0.0f);
    EXPECT_EQ(m->gain.outputGain.parameters[0].getCurrentValue(), 1.0f);

    m->filter.copyStateFrom(&other->gain);
    m->filter.captureSettingsFrom(&other->granular);
    EXPECT_EQ(m->filter.lastLeft, 0.0f);
    EXPECT_EQ(m->filter.capturedSettings.cutoff, 650.0f);

    other->wavetable.level.setGain(-20.0f, true);
    m->wavetable.captureSettingsFrom(&other->smartSub);
    EXPECT_EQ(m->wavetable.capturedSettings.level, 0.0f);
    m->smartSub.captureSettingsFrom(&other->wavetable);
    EXPECT_EQ(m->smartSub.capturedSettings.level, 0.0f);
    m->wavetable.captureSettingsFrom(&other->wavetable);
    EXPECT_EQ(m->wavetable.capturedSettings.level, -20.0f) << "the same class captures";

    m->sampler.captureSettingsFrom(&other->granular);
    EXPECT_EQ(m->sampler.capturedSettings.level, 0.0f);
    m->granular.captureSettingsFrom(&other->sampler);
    EXPECT_EQ(m->granular.capturedSettings.level, 0.0f);
}

TEST(VoiceModules, CapturedSettingsApplyOnceAtTheNextUpdateWhileTheModuleSounds)
{
    // `updateParameters` picks the captured record only when `useCapturedSettings` and `active`
    // are both true, and clears the flag either way. The first update gives -9 and the second the
    // fresh -3. Clearing it for a silent module too keeps an old capture from surfacing at a later
    // update.
    QXVGainVoiceModule from, to;
    from.prepare(44100.0f, 512.0f);
    to.prepare(44100.0f, 512.0f);
    from.outputGain.setGain(-9.0f, true);
    to.captureSettingsFrom(&from);
    EXPECT_EQ(to.capturedSettings.gain, -9.0f);
    EXPECT_EQ(to.capturedSettings.constant, 1.0f);

    QXVGainModuleSettings fresh;
    fresh.gain = -3.0f;
    to.useCapturedSettings = true;
    to.active = true;
    to.updateParameters(fresh, true);
    EXPECT_EQ(to.outputGain.parameters[0].getTargetValue(), -9.0f);
    EXPECT_FALSE(to.useCapturedSettings);
    to.updateParameters(fresh, true);
    EXPECT_EQ(to.outputGain.parameters[0].getTargetValue(), -3.0f) << "once only";

    to.useCapturedSettings = true;
    to.active = false;
    to.updateParameters(fresh, true);
    EXPECT_EQ(to.outputGain.parameters[0].getTargetValue(), -3.0f)
        << "a silent module takes the fresh record";
    EXPECT_FALSE(to.useCapturedSettings);
}

TEST(VoiceModules, ThePlayheadRearmFollowsEachMode)
{
    // Each mode works on its own copy of this state, whose values are picked so that a reset is
    // visible. The crossfade of 300 exceeds the loop start of 100, so mode 1 must shorten it,
    // while mode 2 leaves it and mode 0 drops it to 0.
    QXVSamplePlayhead head;
    head.loopStartSample = 100;
    head.crossfadeLength = 300;
    head.isReversed = 1;
    head.isFirstPass = 0;
    head.hasLooped = 1;
    head.hasBouncedAtEnd = 1;
    head.position = 1234.5;

    auto pingPong = head;
    rearmPlayhead(pingPong, 2);
    EXPECT_EQ(pingPong.mode, 2);
    EXPECT_EQ(pingPong.isReversed, 1);
    EXPECT_EQ(pingPong.crossfadeLength, 300);
    EXPECT_EQ(pingPong.hasLooped, 1);

    auto loop = head;
    rearmPlayhead(loop, 1);
    EXPECT_EQ(loop.isReversed, 0);
    EXPECT_EQ(loop.crossfadeLength, 100) << "held within the loop start";
    EXPECT_EQ(loop.hasLooped, 1);
    EXPECT_EQ(loop.isFirstPass, 0);

    auto oneShot = head;
    rearmPlayhead(oneShot, 0);
    EXPECT_EQ(oneShot.isReversed, 0);
    EXPECT_EQ(oneShot.crossfadeLength, 0);
    EXPECT_EQ(oneShot.hasLooped, 0);
    EXPECT_EQ(oneShot.hasBouncedAtEnd, 0);
    EXPECT_EQ(oneShot.isFirstPass, 1);
    EXPECT_EQ(oneShot.position, 1234.5) << "the position stays";
}

TEST(VoiceModules, NoteStartsClearWhatAFirstNoteMustNotInherit)
{
    auto m = std::make_unique<Modules>();
    m->prepare(44100.0f);
    m->filter.lastLeft = m->filter.lastRight = 0.3f;
    m->gain.ampLevel = 0.5f;
    m->gain.fade.start();
    // A continuing start keeps the filter's last samples and the amplifier level, so the same
    // leftovers are still there for the default record below, which clears them.
    QXVVoiceNoteOnState continuing;
    continuing.startsFresh = false;
    m->filter.startNote(continuing, 44100.0f);
    m->gain.startNote(continuing, 44100.0f);
    EXPECT_EQ(m->filter.lastLeft, 0.3f);
    EXPECT_EQ(m->gain.ampLevel, 0.5f);
    EXPECT_FALSE(m->gain.fade.fadeActive) << "the steal fade ends at every note start";

    m->filter.startNote({}, 44100.0f);
    m->gain.startNote({}, 44100.0f);
    EXPECT_EQ(m->filter.lastLeft, 0.0f);
    EXPECT_EQ(m->gain.ampLevel, 0.0f);
}

TEST(VoiceModules, AWavetableModulePassesItsRecordToTheOscillatorWithinTheUnisonRange)
{
    auto module = std::make_unique<QXVWavetableVoiceModule>(false);
    module->prepare(44100.0f, 512.0f);
    // The count is limited to 16 but not raised from 0. The largest 64-bit value has to be
    // compared at full width: narrowed to a signed 32-bit integer first, it would typically become
    // -1 and slip under the limit.
    const struct
    {
        std::uint64_t count, voices;
    } cases[] = {{0, 0}, {1, 1}, {16, 16}, {17, 16}, {~std::uint64_t{0}, 16}};
    for (const auto& c : cases)
    {
        QXVWavetableModuleSettings settings;
        settings.unisonCount = c.count;
        settings.level = -6.0f;
        settings.pan = 0.5f;
        module->setParameters(settings, true);
        EXPECT_EQ(module->oscillator.unison.count, c.voices) << c.count;
        EXPECT_EQ(module->level.parameters[0].getCurrentValue(), -6.0f);
        EXPECT_EQ(module->pan.parameters[0].getCurrentValue(), 0.5f);
    }

    // The oscillator is marked dirty only when the frequency differs from the stored one. NaN
    // compares unequal to every number, so it always takes the changed path.
    module->oscillator.pitchDirty = false;
    module->setPitch(220.0f, 57);
    EXPECT_EQ(module->oscillator.getBaseFrequency(), 220.0f);
    EXPECT_TRUE(module->oscillator.pitchDirty);
    module->oscillator.pitchDirty = false;
    module->setPitch(220.0f, 57);
    EXPECT_FALSE(module->oscillator.pitchDirty) << "the same frequency changes nothing";
    module->setPitch(std::nanf(""), 57);
    EXPECT_TRUE(module->oscillator.pitchDirty) << "NaN counts as a new frequency";
}
