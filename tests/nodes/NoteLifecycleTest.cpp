// The voices on the product's engine, driven through the MPE voice engine:
// construction and prepare, note starts in polyphonic and mono play (which
// sources carry their state over, which modules take over the sound, which
// voices end or fade), glide decisions, one voice per note, note stops and the
// voice limit with its steal fades.

#include "engine/EngineTestSupport.h"

#include "constants/QXVSynthKeys.h"
#include "managers/modulation/QXVParameter.h"
#include "nodes/QXVADSRNode.h"
#include "nodes/QXVSynthEnvelopeFollowerNode.h"
#include "nodes/QXVTessalyNode.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace tessaly::test;

namespace
{
// Drives a whole processor without audio or MIDI devices: notes go straight into the MPE
// instrument, time moves on only in render(), and settings are written to the synth node's state
// or its parameters. Each test builds its own rig, sets options, alternates notes with short
// renders and then reads the voices' own fields. The renders matter, because limits are applied
// while a block is processed and a voice whose note has not rendered yet is treated differently
// from one that has. Hand-overs between voices are recorded from the moment the constructor ends,
// and the record is not cleared, so it covers the rig's whole life.
struct Rig
{
    explicit Rig(double rate = 44100.0)
    {
        runMessageLoopFor(20);
        for (int module = 3; module <= 49; ++module)
            node(module)->prepareToPlay(rate, 512);
        synth().prepareToPlay(rate, 512);
        // Count every voice transfer each source hears of.
        for (int k = 0; k < QXVTessalySynthVoice::numModulationSources; ++k)
        {
            // Source k lives on module 3 + k, so the amp envelope on module 7 is source 4.
            auto& mods = *node(3 + k)->voicedModsHandler;
            auto original = mods.onCopyVoiceState;
            // The wrapper still calls the original, so state is really copied and not just
            // recorded. It captures this, so the rig must stay at the address where it was built.
            mods.onCopyVoiceState = [this, k, original](int from, int to)
            {
                transfers.insert({k, from, to});
                if (original)
                    original(from, to);
            };
        }
    }

    QXVProcessorNodeBase* node(int module) { return processor.getGraph()->getNode(module); }
    // Module 52 must be the synth node, since the result of the cast is dereferenced without a
    // check.
    QXVTessalyNode& synth() { return *dynamic_cast<QXVTessalyNode*>(node(52)); }
    QXVTessalyNode_VoiceHandler& handler() { return synth().getVoiceHandler(); }
    QXVADSRNode& amp() { return *dynamic_cast<QXVADSRNode*>(node(7)); }
    // The amp envelope's attack through its parameter, taken up at once.
    void setAmpAttack(float seconds)
    {
        amp().parameterHandler->parameters[QXVADSRNode::attackRow]->setPlainValue(seconds);
        amp().refreshParameterValues();
        amp().updateEnvelopeSettings(true);
    }

    void set(const char* key, const juce::var& value) { synth().nodeState.setProperty(key, value, nullptr); }
    void setGlideTime(float seconds)
    {
        synth()
            .parameterHandler->parameters[static_cast<size_t>(QXVTessalyNode::glideTimeRow)]
            ->setPlainValue(seconds);
        // The synth runs 128 samples with the new time before a test can start a note, so the
        // glide decision at that note does not depend on a value set in the same instant.
        render(64);
        render(64);
    }

    // Starts a note and returns the voice that took it.
    QXVTessalySynthVoice* noteOn(int note, int channel = 2)
    {
        // The note bypasses the MIDI buffer, so it starts between two blocks and its voice can be
        // inspected before a single sample is rendered. Channel 1 is the master channel of a lower
        // MPE zone, hence the default of 2.
        handler().instrument->noteOn(channel, note, juce::MPEValue::from7BitInt(100));
        return voiceOf(note, channel);
    }
    void noteOff(int note, int channel = 2)
    {
        handler().instrument->noteOff(channel, note, juce::MPEValue::from7BitInt(64));
    }
    QXVTessalySynthVoice* voiceOf(int note, int channel = 2)
    {
        // A releasing or fading voice is still active and still matches, and the first match wins.
        // A test that repeats a sounding note therefore needs another channel to tell the voices
        // apart. Without a match the result is null.
        for (auto* voice : handler().voices)
            if (voice->isActive() && voice->getCurrentlyPlayingNote().initialNote == note &&
                voice->getCurrentlyPlayingNote().midiChannel == channel)
                return voice;
        return nullptr;
    }
    void render(int samples)
    {
        juce::AudioBuffer<float> buffer(synth().getTotalNumOutputChannels(), samples);
        juce::MidiBuffer midi;
        synth().processBlock(buffer, midi);
    }
    int activeVoices()
    {
        int active = 0;
        for (auto* voice : handler().voices)
            active += voice->isActive() ? 1 : 0;
        return active;
    }
    bool inOrder(QXVTessalySynthVoice* voice) { return handler().noteOrder.contains(voice); }
    // Which sources (by k) heard of a transfer from one voice to another.
    std::set<int> transferredSources(int from, int to)
    {
        std::set<int> sources;
        // Filters by the exact pair and direction; a hand-over from a third voice does not show up
        // here.
        for (const auto& t : transfers)
            if (t[1] == from && t[2] == to)
                sources.insert(t[0]);
        return sources;
    }
    std::set<int> allSourcesBut(int excluded)
    {
        std::set<int> sources;
        // An index that no source has, such as -1, excludes nothing and gives the full set.
        for (int k = 0; k < QXVTessalySynthVoice::numModulationSources; ++k)
            if (k != excluded)
                sources.insert(k);
        return sources;
    }

    TessalyAudioProcessor processor;
    // Each entry is source, from, to. Being a set, it shows that a hand-over happened but not how
    // often.
    std::set<std::array<int, 3>> transfers;
};

// Which of a voice's modules wait to apply a captured hand-over.
struct TakenOver
{
    // The order matters: takenOver() and the expectations in the tests fill these flags by
    // position.
    bool wavetable1, wavetable2, granular, smartSub, sampler, filter1, filter2, gain;
};

TakenOver takenOver(const QXVTessalySynthVoice& v)
{
    return {v.wavetable1Module.useCapturedSettings, v.wavetable2Module.useCapturedSettings,
            v.granularModule.useCapturedSettings,   v.smartSubModule.useCapturedSettings,
            v.samplerModule.useCapturedSettings,    v.filter1Module.useCapturedSettings,
            v.filter2Module.useCapturedSettings,    v.outputGainModule.useCapturedSettings};
}

void expectTakenOver(const QXVTessalySynthVoice& v, const TakenOver& e)
{
    const auto t = takenOver(v);
    // Each flag is compared on its own, so a failure names the module that differs.
    EXPECT_EQ(t.wavetable1, e.wavetable1);
    EXPECT_EQ(t.wavetable2, e.wavetable2);
    EXPECT_EQ(t.granular, e.granular);
    EXPECT_EQ(t.smartSub, e.smartSub);
    EXPECT_EQ(t.sampler, e.sampler);
    EXPECT_EQ(t.filter1, e.filter1);
    EXPECT_EQ(t.filter2, e.filter2);
    EXPECT_EQ(t.gain, e.gain);
}

// Samples until a ramp of a SmoothedValue that starts now has run out.
int rampLengthOf(juce::SmoothedValue<float> smoother)
{
    // The smoother is passed by value, so the voice's own one is left undisturbed while the copy
    // keeps its ramp length. Setting current and target together ends a ramp in progress, so the
    // count begins at a full ramp. A smoother without a ramp jumps to its target and gives 0; the
    // cap keeps a very long ramp from stalling the test.
    smoother.setCurrentAndTargetValue(0.0f);
    smoother.setTargetValue(1.0f);
    int samples = 0;
    while (smoother.isSmoothing() && samples < 100000)
    {
        smoother.getNextValue();
        ++samples;
    }
    return samples;
}
} // namespace

TEST(SynthVoice, BeforePrepareItKnowsItsIndexAndNoNode)
{
    const auto voice = std::make_unique<QXVTessalySynthVoice>(nullptr, 7, false);
    EXPECT_EQ(voice->voiceIndex, 7);
    EXPECT_EQ(voice->ampEnvelopeNode, nullptr);
    EXPECT_EQ(voice->synthNode, nullptr);
    EXPECT_EQ(voice->midiManipulatorNode, nullptr);
    for (auto* source : voice->modulationSources)
        EXPECT_EQ(source, nullptr);
    EXPECT_TRUE(voice->envelopeFollowerNodes.empty());
    EXPECT_TRUE(voice->noteStartState.startsFresh);
    EXPECT_TRUE(voice->noteStartState.retrigger);
    // The two -1 values mean "none yet", as a real previous voice has an index from 0 up.
    EXPECT_EQ(voice->noteStartState.glideTime, -1.0f);
    EXPECT_EQ(voice->noteStartState.previousVoiceIndex, -1);
    // The fade starts 12 dB above the floor: -36 over -48 here, and -288 against the -300 floor
    // checked on the granular gain.
    EXPECT_EQ(voice->wavetable1Module.level.minimumDecibels, -48.0f);
    EXPECT_EQ(voice->wavetable1Module.level.fadeStartDecibels, -36.0f);
    EXPECT_EQ(voice->wavetable1Module.soloGain.minimumDecibels, -60.0f);
    EXPECT_EQ(voice->granularModule.oscillator.granularGain.minimumDecibels, -300.0f);
    EXPECT_EQ(voice->samplerModule.oscillator.innerGain.fadeStartDecibels, -288.0f);

    // The last argument is what differs in kind here: built with true, both wavetable oscillators
    // capture magnitudes, while the output gain keeps the same floor as in an ordinary voice.
    const auto display = std::make_unique<QXVTessalySynthVoice>(nullptr, 40, true);
    EXPECT_TRUE(display->wavetable1Module.oscillator.capturesMagnitudes);
    EXPECT_TRUE(display->wavetable2Module.oscillator.capturesMagnitudes);
    EXPECT_FALSE(voice->wavetable1Module.oscillator.capturesMagnitudes);
    EXPECT_EQ(display->outputGainModule.outputGain.minimumDecibels,
              voice->outputGainModule.outputGain.minimumDecibels);
}

TEST(SynthVoice, ANeverPreparedVoiceOnlyResetsItsPitchesAtANote)
{
    const auto voice = std::make_unique<QXVTessalySynthVoice>(nullptr, 3, false);
    // Counter and level get values other than their reset state first, otherwise the checks below
    // would pass even if the note start reset nothing.
    voice->controlCounter = 17;
    voice->followerLeftLevels.write(0, 0.5f);
    voice->setPlayingNote(juce::MPENote(2, 69, juce::MPEValue::from7BitInt(100),
                                        juce::MPEValue::centreValue(), juce::MPEValue::centreValue(),
                                        juce::MPEValue::centreValue()));
    voice->noteStarted();
    EXPECT_EQ(voice->noteNumber, 69);
    EXPECT_EQ(voice->controlCounter, 0);
    EXPECT_TRUE(voice->followerLeftLevels.empty());
    // Note 69 is A4, 440 Hz. The wavetable's pitch is held as a frequency, the filter's as a note
    // number.
    EXPECT_FLOAT_EQ(voice->wavetable1Module.pitchTarget, 440.0f);
    EXPECT_EQ(voice->filter2Module.pitchStart, 69.0f);
    EXPECT_FALSE(voice->noteActive);
    EXPECT_FALSE(voice->noteStartPending);
}

TEST(SynthVoice, PrepareSetsTheRampsOfTheRateAndFindsTheFollowersOnce)
{
    const struct
    {
        double rate;
        int solo, bend, stage, interval;
    } cases[] = {{44100.0, 2205, 551, 255, 64},
                 {48000.0, 2400, 600, 278, 69}}; // the default control rate: 64 steps
    for (const auto& c : cases)
    {
        Rig rig(c.rate);
        auto& voice = *rig.handler().voices[5];
        EXPECT_EQ(voice.wavetable1Module.soloGain.parameters[0].linearRamp.length, c.solo);
        EXPECT_EQ(voice.outputGainModule.soloGain.parameters[0].linearRamp.length, c.solo);
        EXPECT_EQ(rampLengthOf(voice.pitchBendSmoother), c.bend);
        EXPECT_EQ(voice.samplerModule.level.parameters[0].linearRamp.length, c.stage);
        EXPECT_EQ(voice.controlInterval, c.interval);
        EXPECT_TRUE(rig.amp().isAmpEnvelope);
        EXPECT_EQ(voice.synthNode, &rig.synth());

        // Preparing again with another block size must replace the list of followers; appending
        // would leave 18 entries.
        rig.synth().prepareToPlay(c.rate, 256);
        ASSERT_EQ(voice.envelopeFollowerNodes.size(), 9u) << "a second prepare finds them again";
        // The followers sit on every fourth module from 11 to 43. The cast to the base class makes
        // both sides the same pointer type.
        for (int s = 0; s < 9; ++s)
            EXPECT_EQ(static_cast<QXVProcessorNodeBase*>(voice.envelopeFollowerNodes[static_cast<size_t>(s)]),
                      rig.node(11 + 4 * s));
    }
}

TEST(NoteLifecycle, ANinthNoteOverTheLimitStealFadesTheOldestOver221Samples)
{
    Rig rig;
    std::vector<QXVTessalySynthVoice*> voices;
    for (int n = 0; n < 8; ++n)
    {
        voices.push_back(rig.noteOn(60 + n));
        // Gives each note a start position of its own and lets it sound, so the oldest voice is
        // well defined and has something to fade.
        rig.render(32);
    }
    rig.noteOn(70);
    EXPECT_TRUE(voices[0]->isStealFading());
    for (size_t n = 1; n < voices.size(); ++n)
        EXPECT_FALSE(voices[n]->isStealFading()) << n;
    // The fade's last sample falls in this block, but the voice is only cleared in the next one,
    // for which a single sample is enough. Seven held notes and note 70 then make up the eight.
    rig.render(221);
    EXPECT_TRUE(voices[0]->isActive()) << "the fade takes 221 samples";
    rig.render(1);
    EXPECT_FALSE(voices[0]->isActive());
    EXPECT_FALSE(rig.inOrder(voices[0]));
    EXPECT_EQ(rig.activeVoices(), 8);
}

TEST(NoteLifecycle, NotesAtOneSamplePositionClearTheOldestAtOnce)
{
    Rig rig;
    auto* first = rig.noteOn(60);
    // Without a render in between, all nine notes share one position and there is no sound to
    // fade. The ninth note must also land on a voice other than the one just cleared, or first
    // would be active again.
    for (int n = 1; n < 9; ++n)
        rig.noteOn(60 + n);
    EXPECT_FALSE(first->isActive()) << "its note had not rendered yet";
    EXPECT_EQ(rig.activeVoices(), 8);
}

TEST(NoteLifecycle, LoweringTheLimitFadesTheOldestVoicesInNoteStartOrder)
{
    Rig rig;
    std::vector<QXVTessalySynthVoice*> voices;
    for (int n = 0; n < 8; ++n)
    {
        voices.push_back(rig.noteOn(60 + n));
        rig.render(16);
    }
    rig.set("MaxNumVoices", 2);
    // The new limit takes effect in this block. Its 16 samples are far fewer than the 221 of a
    // fade, so the voices to go, 8 - 2 = 6 of them, can all still be seen fading.
    rig.render(16);
    for (size_t n = 0; n < voices.size(); ++n)
        EXPECT_EQ(voices[n]->isStealFading(), n < 6) << n;
    EXPECT_EQ(rig.handler().appliedVoiceCount, 2);
}

TEST(NoteLifecycle, TheVoiceLimitHoldsMaxNumVoicesToOneTo32)
{
    Rig rig;
    const struct
    {
        // A case that clamps to 1 follows one that gave 32, so the result for -5 cannot be left
        // over from the case before it.
        int setting, limit;
    } cases[] = {{0, 1}, {1, 1}, {40, 32}, {-5, 1}, {12, 12}};
    for (const auto& c : cases)
    {
        rig.set("MaxNumVoices", c.setting);
        rig.render(8);
        EXPECT_EQ(rig.handler().appliedVoiceCount, c.limit) << c.setting;
    }
}

TEST(NoteLifecycle, MonoWithoutLegatoTransfersEverySourceAndFadesTheFirstVoice)
{
    Rig rig;
    // A limit of one voice is what selects mono play; there is no separate switch for it here.
    rig.set("MaxNumVoices", 1);
    auto* first = rig.noteOn(60);
    rig.render(64);
    auto* second = rig.noteOn(64);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(first, second);
    EXPECT_FALSE(second->noteStartState.startsFresh);
    EXPECT_TRUE(second->noteStartState.retrigger);
    EXPECT_TRUE(second->noteStartState.monoMode);
    EXPECT_EQ(second->noteStartState.previousVoiceIndex, first->voiceIndex);
    EXPECT_EQ(rig.transferredSources(first->voiceIndex, second->voiceIndex), rig.allSourcesBut(-1));
    // Granular and sampler start anew with the retriggered note, while the other six modules
    // continue from the first voice. In legato play all eight do.
    expectTakenOver(*second, {true, true, false, true, false, true, true, true});
    EXPECT_TRUE(first->isStealFading());
    EXPECT_TRUE(first->isActive());
}

TEST(NoteLifecycle, MonoWithoutLegatoClearsAFirstVoiceWithoutAttack)
{
    Rig rig;
    rig.set("MaxNumVoices", 1);
    rig.setAmpAttack(0.0f);
    auto* first = rig.noteOn(60);
    rig.render(64);
    // Confirms that the parameter reached the envelope, since an attack of any length would lead
    // to the fade of the test above instead of the immediate clear.
    ASSERT_EQ(rig.amp().envelopeOf(first->voiceIndex)->attackSamples, 0);
    rig.noteOn(64);
    EXPECT_FALSE(first->isActive());
}

TEST(NoteLifecycle, MonoLegatoContinuesTheHeldNote)
{
    Rig rig;
    rig.set("MaxNumVoices", 1);
    rig.set("LegatoModeActive", true);
    auto* first = rig.noteOn(60);
    rig.render(64);
    // The two sides get different values, so a swap of left and right would show, and both are
    // exact in binary, so they can be compared for equality.
    first->followerLeftLevels.write(2, 0.25f);
    first->followerRightLevels.write(2, 0.5f);
    auto* second = rig.noteOn(64);
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(second->noteStartState.retrigger);
    EXPECT_TRUE(second->noteStartState.previousVoiceSounding);
    expectTakenOver(*second, {true, true, true, true, true, true, true, true});
    EXPECT_FALSE(first->isActive()) << "cleared at once";
    EXPECT_EQ(second->followerLeftLevels.read(2), 0.25f);
    EXPECT_EQ(second->followerRightLevels.read(2), 0.5f);
    // The amp envelope runs on where the first voice left it (no new attack).
    EXPECT_NE(rig.amp().envelopeOf(second->voiceIndex)->sampleInSegment, 0);
}

TEST(NoteLifecycle, MonoLegatoAfterAReleaseRetriggersWithoutFollowerLevels)
{
    Rig rig;
    rig.set("MaxNumVoices", 1);
    rig.set("LegatoModeActive", true);
    auto* first = rig.noteOn(60);
    rig.render(64);
    rig.noteOff(60);
    rig.render(64);
    // The release must still be running here: the case under test is a previous voice that is
    // active yet no longer held, which does not count as sounding.
    ASSERT_TRUE(first->isActive());
    ASSERT_EQ(rig.amp().envelopeOf(first->voiceIndex)->segment, QXVADSR::release);
    first->followerLeftLevels.write(0, 0.25f);
    auto* second = rig.noteOn(64);
    EXPECT_FALSE(second->noteStartState.previousVoiceSounding);
    EXPECT_TRUE(second->noteStartState.retrigger);
    EXPECT_TRUE(second->followerLeftLevels.empty());
}

TEST(NoteLifecycle, PolyLegatoTakesOverOnlyTheSmartSubAndKeepsTheAmpEnvelope)
{
    Rig rig;
    rig.set("LegatoModeActive", true);
    auto* first = rig.noteOn(60);
    rig.render(64);
    auto* second = rig.noteOn(64);
    // In polyphonic play a note starts fresh even with legato on, and legato only suppresses the
    // retrigger. In mono play startsFresh is false.
    EXPECT_TRUE(second->noteStartState.startsFresh);
    EXPECT_FALSE(second->noteStartState.retrigger);
    expectTakenOver(*second, {false, false, false, true, false, false, false, false});
    EXPECT_EQ(rig.transferredSources(first->voiceIndex, second->voiceIndex),
              rig.allSourcesBut(QXVTessalySynthVoice::ampEnvelopeSource));
    EXPECT_TRUE(first->isActive()) << "polyphonic play leaves the other voices";
    EXPECT_FALSE(first->isStealFading());
}

TEST(NoteLifecycle, GlideModeAlwaysGlidesFromTheSecondNoteOn)
{
    Rig rig;
    rig.set("GlideMode", 2);
    rig.setGlideTime(0.2f);
    auto* first = rig.noteOn(60);
    EXPECT_FALSE(first->noteStartState.glide) << "the first note after construction";
    rig.render(64);
    rig.noteOff(60);
    // 20 blocks of 512 are 10240 samples, about 232 ms, for the release to run out. The assertion
    // after the loop makes sure that it did.
    for (int block = 0; block < 20; ++block)
        rig.render(512);
    ASSERT_EQ(rig.activeVoices(), 0);

    auto* second = rig.noteOn(67);
    EXPECT_TRUE(second->noteStartState.glide) << "even from a long-silent voice";
    // An ended voice keeps its last glide value, and the next note starts its pitch from there.
    EXPECT_FLOAT_EQ(second->wavetable1Module.pitchStart, first->wavetable1Module.glide.getCurrentValue());
    rig.render(64);
    // A glide of 0.2 s lasts 8820 samples, so it has to be still under way after 64.
    EXPECT_GT(second->wavetable1Module.glide.getRemaining(), 0);
    rig.noteOff(67);
    for (int block = 0; block < 20; ++block)
        rig.render(512);
    auto* third = rig.noteOn(67);
    EXPECT_TRUE(third->noteStartState.glide);
    // Which voice takes the third note is left open. If it is the one that just ended, the note
    // glides from its own voice's last pitch.
    if (third == second)
    {
        EXPECT_EQ(third->noteStartState.previousVoiceIndex, third->voiceIndex) << "from the same voice";
    }
}

TEST(NoteLifecycle, GlideModesDecideFromThePreviousVoicesEnvelope)
{
    const struct
    {
        int mode;
        float time;
        bool releasePrevious;
        bool glides;
    } cases[] = {
        {0, 0.2f, false, true},  {0, 0.2f, true, false},  {1, 0.2f, false, true},  {1, 0.2f, true, true},
        {0, 0.0f, false, false}, {1, 0.0f, false, false}, {2, 0.0f, false, false},
    };
    for (const auto& c : cases)
    {
        // A new rig for each case, because the decision depends on the voice played before and
        // would otherwise see the last case's notes.
        Rig rig;
        rig.set("GlideMode", c.mode);
        rig.setGlideTime(c.time);
        rig.noteOn(60);
        rig.render(64);
        if (c.releasePrevious)
        {
            rig.noteOff(60);
            rig.render(64);
        }
        auto* second = rig.noteOn(64);
        EXPECT_EQ(second->noteStartState.glide, c.glides)
            << "mode " << c.mode << " time " << c.time << " released " << c.releasePrevious;
    }
}

TEST(NoteLifecycle, OneVoicePerNoteFadesTheVoiceThatHeldTheNote)
{
    Rig rig;
    rig.set("LimitToOneVoicePerNote", true);
    auto* first = rig.noteOn(60, 2);
    auto* other = rig.noteOn(62, 2);
    rig.render(64);
    // The same note number on another channel: the limit goes by the note alone, and the channel
    // lets voiceOf() tell the new voice from the old.
    auto* repeat = rig.noteOn(60, 3);
    ASSERT_NE(repeat, first);
    EXPECT_TRUE(first->isStealFading());
    EXPECT_FALSE(other->isStealFading());
    EXPECT_FALSE(repeat->isStealFading());

    // Moves the fade away from its start; otherwise a fade begun again would show the same counter
    // and go unnoticed.
    rig.render(10);
    const int counter = first->outputGainModule.fade.fadeCounter;
    rig.noteOn(60, 4);
    EXPECT_EQ(first->outputGainModule.fade.fadeCounter, counter) << "a fading voice is left alone";
    EXPECT_TRUE(repeat->isStealFading());
}

TEST(NoteLifecycle, NoteStopsReleaseOrClear)
{
    Rig rig;
    auto* released = rig.noteOn(60);
    auto* stopped = rig.noteOn(64);
    rig.render(64);
    rig.noteOff(60);
    EXPECT_TRUE(released->isActive());
    EXPECT_TRUE(rig.inOrder(released));
    EXPECT_EQ(rig.amp().envelopeOf(released->voiceIndex)->segment, QXVADSR::release);

    // Called on the voice directly with no tail allowed, so it is cleared at once, its envelope
    // goes idle and it leaves the note order. The note-off above leaves its voice in that order
    // while it releases.
    stopped->noteStopped(false);
    EXPECT_FALSE(stopped->isActive());
    EXPECT_FALSE(rig.inOrder(stopped));
    EXPECT_EQ(rig.amp().envelopeOf(stopped->voiceIndex)->segment, QXVADSR::idle);
}

TEST(NoteLifecycle, AStealFadingVoiceKeepsItsAmpEnvelopeThroughANoteOff)
{
    Rig rig;
    auto* voice = rig.noteOn(60);
    rig.render(64);
    // The fade starts before the note-off, because that order is the one under test: the note-off
    // must not move the envelope of a fading voice into its release.
    voice->startStealFade();
    rig.noteOff(60);
    EXPECT_NE(rig.amp().envelopeOf(voice->voiceIndex)->segment, QXVADSR::release);
}

TEST(NoteLifecycle, VoicesOverALoweredLimitEndInMonoLegatoPlayToo)
{
    Rig rig;
    std::vector<QXVTessalySynthVoice*> voices;
    for (int n = 0; n < 4; ++n)
    {
        voices.push_back(rig.noteOn(60 + n));
        rig.render(16);
    }
    rig.set("MaxNumVoices", 1);
    rig.set("LegatoModeActive", true);
    // No further note is started, so the lowered limit alone has to end the voices while
    // rendering, and 512 samples leave room for the 221 of a fade.
    rig.render(512);
    for (size_t n = 0; n < 3; ++n)
        EXPECT_FALSE(voices[n]->isActive()) << n;
    EXPECT_TRUE(voices[3]->isActive());
}
