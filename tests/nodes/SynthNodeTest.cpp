// The synth node as the engine construction builds it: buses, the voice pool
// and its display voice, the modulation sources sized for every voice, the
// zones, published levels, oscilloscope tap, bus registrations, the built-in
// wavetable, the control-rate rule at construction, state upgrade and
// prepare, the playback reset, checked node lookups and the MIDI that reaches
// the voice engine.

#include "engine/EngineTestSupport.h"

#include "constants/QXVSynthKeys.h"
#include "core/LogTestSupport.h"
#include "dsp/wavetables/QXVRawWavetableFrames.h"
#include "graph/GraphServices.h"
#include "managers/session/QXVMessageManager.h"
#include "nodes/QXVMidiManipulatorNode.h"
#include "nodes/QXVMidiModNodes.h"
#include "nodes/QXVStereoSendNode.h"
#include "nodes/QXVSynthEnvelopeFollowerNode.h"
#include "nodes/QXVTessalyNode.h"
#include "support/AllocationCounter.h"
#include "support/MessageLoop.h"
#include "support/ScopedTestFolders.h"

#include <QXVBinaryData.h>
#include <gtest/gtest.h>

#include <cmath>

using namespace tessaly::test;

namespace
{
// A whole processor for each test, so that voices, state and bus registrations start fresh. The
// accessors look the synth up again at each call and need module 52 to be a QXVTessalyNode.
struct Engine
{
    // Runs after the processor member is built and lets messages queued by its construction arrive
    // before the test looks at anything.
    Engine() { runMessageLoopFor(20); }

    QXVTessalyNode& synth() { return *dynamic_cast<QXVTessalyNode*>(processor.getGraph()->getNode(52)); }
    // This returns the handler; the pool itself is its voices member, hence the repeated name in
    // e.voices().voices.
    QXVTessalyNode_VoiceHandler& voices() { return synth().getVoiceHandler(); }
    // Cast to the concrete manager because the tests also ask it for its number of registrations.
    QXVMessageManager& bus() { return *dynamic_cast<QXVMessageManager*>(processor.getMessageManager()); }

    TessalyAudioProcessor processor;
};

// Compares addresses, so it finds this very object. The result is -1 for a voice that the
// synthesiser does not own, as with the display voice.
int poolVoiceIndexOf(QXVTessalyNode_VoiceHandler& handler, const QXVMPESynthesiserVoice* voice)
{
    for (int i = 0; i < handler.synthesiser->getNumVoices(); ++i)
        if (handler.synthesiser->getVoice(i) == voice)
            return i;
    return -1;
}
} // namespace

TEST(SynthNode, BusesCarryTheModulationInputsAndFourOutputs)
{
    Engine e;
    auto& synth = e.synth();
    EXPECT_EQ(synth.nodeType, 0);
    EXPECT_EQ(synth.moduleNumber, 52);
    // The bus counts are asserted because the lines below go on to use bus 0 in each direction.
    ASSERT_EQ(synth.getBusCount(true), 1);
    ASSERT_EQ(synth.getBusCount(false), 1);
    EXPECT_EQ(synth.getBus(true, 0)->getName(), "Inputs");
    EXPECT_EQ(synth.getBus(false, 0)->getName(), "Outputs");
    EXPECT_EQ(synth.getBus(true, 0)->getCurrentLayout(), juce::AudioChannelSet::discreteChannels(7332));
    EXPECT_EQ(synth.getBus(false, 0)->getCurrentLayout(), juce::AudioChannelSet::discreteChannels(4));
}

TEST(SynthNode, FortyPoolVoicesInTheSynthesiserAndTheDisplayVoiceBeside)
{
    Engine e;
    auto& handler = e.voices();
    ASSERT_EQ(handler.synthesiser->getNumVoices(), 40);
    for (int i = 0; i < 40; ++i)
    {
        // The handler's array and the synthesiser must hold the same 40 objects in the same order,
        // so that a voice's index serves as its position in both.
        auto* voice = handler.voices[static_cast<size_t>(i)];
        EXPECT_EQ(handler.synthesiser->getVoice(i), voice);
        EXPECT_EQ(voice->voiceIndex, i);
        EXPECT_FALSE(voice->isDisplayVoice);
        EXPECT_EQ(voice->siblingVoices, handler.voices) << i;
        // Control state at construction: rate index 3, rate still 0.
        EXPECT_EQ(voice->controlInterval, 64);
        EXPECT_EQ(voice->controlCounter, 0);
        EXPECT_EQ(voice->controlRateIndex, 3);
        for (const auto* module : {&voice->wavetable1Module, &voice->wavetable2Module})
        {
            EXPECT_EQ(module->oscillator.getFrameUpdateInterval(), 256);
            EXPECT_TRUE(module->oscillator.smoothingEnabled);
        }
    }

    auto& display = *handler.displayVoice;
    // The display voice takes the next index after the pool's 0 to 39. Storage kept per voice
    // therefore needs 41 entries, with the last one for the display.
    EXPECT_EQ(display.voiceIndex, 40);
    EXPECT_TRUE(display.isDisplayVoice);
    EXPECT_EQ(poolVoiceIndexOf(handler, &display), -1);
    EXPECT_EQ(display.controlRateIndex, 5) << "the control rate reaches the pool voices only";
    for (const auto* module : {&display.wavetable1Module, &display.wavetable2Module})
    {
        // An interval of 1 with smoothing off makes the display follow each change at once, where
        // the pool voices update every 256 samples and smooth.
        EXPECT_EQ(module->oscillator.getFrameUpdateInterval(), 1);
        EXPECT_FALSE(module->oscillator.smoothingEnabled);
        EXPECT_TRUE(module->oscillator.capturesMagnitudes);
    }
    EXPECT_TRUE(handler.synthesiser->isVoiceStealingEnabled());
    // Forty voices exist, but 8 is the limit applied at the start, which is why a later test finds
    // 8 active after 45 notes.
    EXPECT_EQ(handler.appliedVoiceCount, 8);
    EXPECT_EQ(handler.lastNoteNumber, 77.0f);
    EXPECT_EQ(handler.displayRefreshBaseInterval, 512);
    EXPECT_TRUE(handler.heldNotes.empty());
    EXPECT_FALSE(handler.anyNoteStarted);
}

TEST(SynthNode, EveryModulationSourceKeepsStateForFortyOneVoices)
{
    Engine e;
    auto& handler = e.voices();
    for (int k = 0; k < 47; ++k)
    {
        // The sources are modules 3 to 49, stored from index 0, so index k belongs to module k +
        // 3. The assertion on the node comes before its handler is dereferenced.
        auto* source = handler.modulationSources[static_cast<size_t>(k)];
        ASSERT_EQ(source, e.processor.getGraph()->getNode(k + 3)) << k;
        const auto& voices = *source->voicedModsHandler;
        EXPECT_EQ(voices.voiceCount, 41) << k + 3;
        // The four lists are indexed by the same voice number, so a short one would be read past
        // its end by the display voice at index 40.
        for (const auto* list : {&voices.voiceValues, &voices.voiceInputValues, &voices.lastVoiceValues,
                                 &voices.voiceStartValues})
            EXPECT_EQ(list->size(), 41u) << k + 3;
        EXPECT_EQ(voices.activeVoices.size(), 41u);
        // The display voice's entry holds the idle value.
        EXPECT_EQ(voices.voiceValues[40], voices.idleValue);
    }
    EXPECT_EQ(handler.midiManipulatorNode, e.processor.getGraph()->getNode(51));
    // The cast to the node base gives both sides the same pointer type. Modules 46 and 47 are also
    // among the sources above, at indexes 43 and 44.
    EXPECT_EQ(static_cast<QXVProcessorNodeBase*>(handler.glideNode), e.processor.getGraph()->getNode(46));
    EXPECT_EQ(static_cast<QXVProcessorNodeBase*>(handler.slideNode), e.processor.getGraph()->getNode(47));
}

TEST(SynthNode, ZonesAreTheLowerZoneOfFifteenWithTheirBendRanges)
{
    Engine e;
    // The handler keeps a layout of its own beside the instrument's, and the two have to agree. A
    // lower zone of 15 members takes MIDI channels 2 to 16 and leaves no room for an upper zone,
    // so the tests below play their notes from channel 2 up.
    for (const auto& layout : {e.voices().zoneLayout, e.voices().instrument->getZoneLayout()})
    {
        const auto lower = layout.getLowerZone();
        const auto upper = layout.getUpperZone();
        EXPECT_EQ(lower.numMemberChannels, 15);
        EXPECT_EQ(lower.perNotePitchbendRange, 48);
        EXPECT_EQ(lower.masterPitchbendRange, 2);
        EXPECT_FALSE(upper.isActive());
    }
}

TEST(SynthNode, PublishesItsFourteenLevelsAndScalesTheOscilloscope)
{
    Engine e;
    auto& synth = e.synth();
    // Two names are written out and the node's meterNames supply the other 12, so index 2 is the
    // first meter name and index 13 the last.
    std::vector<juce::String> names{"OUTPUT_AMP_LEFT", "OUTPUT_AMP_RIGHT"};
    names.insert(names.end(), synth.meterNames.begin(), synth.meterNames.end());
    EXPECT_EQ(names.size(), 14u);
    EXPECT_EQ(names[2], "OSC_A_LEFT");
    EXPECT_EQ(names[13], "ENGINE_OUTPUT_RIGHT");
    for (const auto& name : names)
    {
        // The key is checked first, so the zero on the next line is known to be the level of a
        // published name.
        EXPECT_TRUE(synth.hasAmplitudeKey(name)) << name;
        EXPECT_EQ(synth.getAmplitude(name), 0.0f) << name;
    }
    EXPECT_EQ(synth.getOscilloscope().displayGain, 2.1213202f);
    // The rate is still 0 because nothing has prepared the node; the prepare test checks that it
    // then follows.
    EXPECT_EQ(synth.getOscilloscope().getSampleRate(), 0.0);
    EXPECT_EQ(synth.getOutputPeakMeter().windowSeconds, 0.025f);
}

TEST(SynthNode, TheFourteenMessagesReachTheMessageHandlerAndNotTheNode)
{
    Engine e;
    auto& handler = e.synth().getMessageHandler();
    const auto& names = QXVTessalyNode_MessageHandler::messageNames();
    ASSERT_EQ(names.size(), 14);
    EXPECT_EQ(names[0], "BROWSER_DISPATCH_SAMPLE_TO_GRANULAR");
    EXPECT_EQ(names[13], "FACTORY_CONTENT_FOLDER_LOCATED");
    EXPECT_EQ(handler.getListenedNames().size(), 14);
    // The node itself listens to nothing, so a message cannot be handled twice through it.
    EXPECT_TRUE(e.synth().getListenedNames().isEmpty());

    for (int i = 0; i < names.size(); ++i)
    {
        // At least one and not exactly one, since other parts of the processor may listen to the
        // same name.
        EXPECT_GE(e.bus().getNumRegistrations(names[i]), 1) << names[i];
        EXPECT_EQ(handler.getListenedNames()[i], names[i]);
        // The payload is a plain number and no id, so a content dispatch has nothing to install.
        // The counter rises all the same, right after the post and by one, which shows that each
        // message arrives once and without the message loop.
        e.bus().postMessage(names[i], 1, {}, {}, {});
        EXPECT_EQ(handler.getNumMessagesReceived(), i + 1) << names[i];
    }
}

TEST(SynthNode, EveryOscillatorHoldsTheBuiltInTable)
{
    Engine e;
    auto& handler = e.voices();
    const auto frames = handler.voices[0]->wavetable1Module.oscillator.getFrames();
    ASSERT_NE(frames, nullptr);
    EXPECT_EQ(frames->name, "Saw Square Sine");
    // The frames of the embedded default wavetable file, the file a restore
    // of the default wavetable reads: 256 frames, read here from the resource.
    juce::WavAudioFormat wav;
    // The stream reads the embedded data in place, without a copy. It passes to the reader, and
    // the last argument deletes it if no reader can be made.
    std::unique_ptr<juce::AudioFormatReader> reader(wav.createReaderFor(
        new juce::MemoryInputStream(QXVBinaryData::Saw_Square_Sine_wav,
                                    static_cast<size_t>(QXVBinaryData::Saw_Square_Sine_wavSize), false),
        true));
    ASSERT_NE(reader, nullptr);
    constexpr int n = 2048;
    // With 2048 samples to a frame this is 524288 samples, the length the comparison below walks
    // through.
    ASSERT_EQ(reader->lengthInSamples, 256 * n);
    ASSERT_EQ(frames->getNumFrames(), 256);
    juce::AudioBuffer<float> file(1, 256 * n);
    ASSERT_TRUE(reader->read(&file, 0, 256 * n, 0, true, false));
    // Frame f starts at file position f * 2048, so sample 5 of frame 2 is file sample 4101. The
    // values must be exactly equal, which rules out any rescaling on loading, and the assertion
    // stops at the first difference instead of reporting thousands.
    for (int f = 0; f < 256; ++f)
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(frames->frames[static_cast<size_t>(f)].getSample(0, i), file.getSample(0, f * n + i))
                << f << " " << i;
    // Measured shapes: frame 0 a falling saw, 128 a square, 255 a sine, each
    // negative half first (the saw near the middle and the square's plateaus at least 0.7 deep; the
    // peaks, Gibbs overshoot included, are scaled to 0.98).
    const auto meanOf = [&](int f, int from, int to)
    {
        // An average over a stretch shows the sign and depth of the shape without depending on
        // ripple at single samples.
        double sum = 0.0;
        for (int i = from; i < to; ++i)
            sum += frames->frames[static_cast<size_t>(f)].getSample(0, i);
        return sum / (to - from);
    };
    EXPECT_LT(meanOf(0, 0, n / 2), -0.4);
    EXPECT_GT(meanOf(0, n / 2, n), 0.4);
    // Sample 960, shortly before the middle, where the falling saw is near its lowest point before
    // it jumps up.
    EXPECT_LT(frames->frames[0].getSample(0, n / 2 - 64), -0.7f);
    // Samples 256 to 767, well away from the square's jumps at the start and the middle of the
    // frame.
    EXPECT_LT(meanOf(128, n / 8, 3 * n / 8), -0.7);
    EXPECT_GT(meanOf(128, 5 * n / 8, 7 * n / 8), 0.7);
    const double twoPi = juce::MathConstants<double>::twoPi;
    // The minus sign puts the negative half first. Every sixteenth sample is enough to check the
    // shape.
    for (int i = 0; i < n; i += 16)
        EXPECT_NEAR(frames->frames[255].getSample(0, i), -0.98 * std::sin(twoPi * i / n), 0.02) << i;
    // One decoded copy is shared.
    EXPECT_EQ(makeBuiltInWavetableFrames(), frames);
    // Comparing pointers shows that each oscillator refers to the one set of frames. The rebuild
    // flag is still set because no block has been processed yet.
    handler.forEachVoice(
        [&](QXVTessalySynthVoice& voice)
        {
            for (const auto* module : {&voice.wavetable1Module, &voice.wavetable2Module})
            {
                EXPECT_EQ(module->oscillator.getFrames(), frames) << voice.voiceIndex;
                EXPECT_TRUE(module->oscillator.wavetable.rebuildNeeded);
            }
        });
    // The state names the default wavetable, whose record every start writes.
    EXPECT_EQ(e.synth().nodeState.getProperty("Wavetable1Name").toString(), "Saw Square Sine");
    EXPECT_EQ(e.synth().getContentHandler().getRecords().wavetable1.uuid,
              "31731208-35fa-fce8-9d01-5be16dbc5df7");
    // The sample engines have no built-in content, so both start without a loaded sample.
    EXPECT_FALSE(e.synth().getContentHandler().granularSample->isLoaded());
    EXPECT_FALSE(e.synth().getContentHandler().samplerSample->isLoaded());
}

//==============================================================================
TEST(SynthControlRate, TheRuleAtEveryRateFromTheStateAndThePrepare)
{
    struct Row
    {
        // The interval is 8 doubled index times, scaled by the rate over 44100 and cut to a whole
        // number. Index 3 gives 64, at 48 kHz 69.66 and so 69, and at 96 kHz 139.3 and so 139.
        // Before a prepare the unscaled value is used. The indexes 6, -1 and 1000 get the same
        // intervals as index 5.
        int index;
        int intervals[5]; // unprepared, 44.1, 48, 88.2, 96 kHz
    };
    const Row rows[] = {
        {0, {8, 8, 8, 16, 17}},         {3, {64, 64, 69, 128, 139}},     {5, {256, 256, 278, 512, 557}},
        {6, {256, 256, 278, 512, 557}}, {-1, {256, 256, 278, 512, 557}}, {1000, {256, 256, 278, 512, 557}},
        {1, {16, 16, 17, 32, 34}},
    };
    const double rates[] = {44100.0, 48000.0, 88200.0, 96000.0};
    Engine e;
    auto& synth = e.synth();
    const auto expectIntervals = [&e](int interval, const juce::String& where)
    {
        // Walks the whole pool, so a change that reaches just some of the voices fails. The
        // counter must be 0 too, because a new interval starts a new count.
        for (auto* voice : e.voices().voices)
        {
            EXPECT_EQ(voice->controlInterval, interval) << where;
            EXPECT_EQ(voice->controlCounter, 0) << where;
        }
    };

    // The state upgrade applies the index at the voices' rate, 0 before any prepare.
    for (const auto& row : rows)
    {
        synth.nodeState.setProperty("VoiceControlRate", row.index, nullptr);
        synth.applyStateTree(false);
        // A voice keeps the index as it was stored, even -1 or 1000; only the interval derived
        // from it is limited.
        for (auto* voice : e.voices().voices)
            EXPECT_EQ(voice->controlRateIndex, row.index);
        expectIntervals(row.intervals[0], "index " + juce::String(row.index) + " unprepared");
    }
    for (int r = 0; r < 4; ++r)
    {
        // Sets the rate first, so the state upgrades in the inner loop are applied at a known
        // rate.
        synth.prepareToPlay(rates[r], 512);
        for (const auto& row : rows)
        {
            // A changed index at the prepared rate, and the prepare again.
            synth.nodeState.setProperty("VoiceControlRate", row.index, nullptr);
            synth.applyStateTree(false);
            // The first column is the unprepared one, so rate r is found at r + 1.
            expectIntervals(row.intervals[r + 1],
                            "index " + juce::String(row.index) + " applied at " + juce::String(rates[r]));
            // A counter that is not 0 shows that a prepare restarts the count even when neither
            // the rate nor the index has changed.
            e.voices().voices[7]->controlCounter = 5;
            synth.prepareToPlay(rates[r], 512);
            expectIntervals(row.intervals[r + 1],
                            "index " + juce::String(row.index) + " prepared at " + juce::String(rates[r]));
        }
    }
}

TEST(SynthControlRate, AVoiceAtTheIndexKeepsItsCounterAndAChangedIndexRestartsIt)
{
    Engine e;
    auto& voice = *e.voices().voices[3];
    // Any value but 0 would do. The state upgrade skips a voice that already has the index, so
    // applying an unrelated change of state does not disturb its control timing; a prepare, by
    // contrast, restarts it.
    voice.controlCounter = 17;
    e.synth().applyStateTree(false); // index 3 again
    EXPECT_EQ(voice.controlCounter, 17);
    EXPECT_EQ(voice.controlInterval, 64);

    // Index 4 is 8 doubled four times, so 128 while the node is unprepared.
    e.synth().nodeState.setProperty("VoiceControlRate", 4, nullptr);
    e.synth().applyStateTree(false);
    EXPECT_EQ(voice.controlCounter, 0);
    EXPECT_EQ(voice.controlInterval, 128);

    // A stored value that is no number counts as the default.
    voice.controlCounter = 9;
    e.synth().nodeState.setProperty("VoiceControlRate", "fast", nullptr);
    e.synth().applyStateTree(false);
    // The voice was at index 4, so falling back to 3 is a change and restarts the count as well.
    EXPECT_EQ(voice.controlRateIndex, 3);
    EXPECT_EQ(voice.controlCounter, 0);
}

TEST(SynthNode, PrepareGivesTheVoicesTheRateAndTheDisplayRefreshItsInterval)
{
    Engine e;
    auto& synth = e.synth();
    // The base of 512 is scaled by the rate over 44100 and cut to a whole number: 48000 gives
    // 557.3 and so 557, and 88200 gives 1024. At 22050 the scaled value would be 256, but the
    // interval does not go below 512.
    for (const auto& [rate, interval] :
         {std::pair{44100.0, 512}, {48000.0, 557}, {88200.0, 1024}, {22050.0, 512}})
    {
        synth.prepareToPlay(rate, 256);
        EXPECT_EQ(e.voices().displayRefreshInterval, interval) << rate;
        // The counter starts at the full interval, so both have to be set by the same prepare.
        EXPECT_EQ(e.voices().displayRefreshCounter, interval);
        EXPECT_EQ(e.voices().synthesiser->getSampleRate(), rate);
        // The name comes from a structured binding, which a lambda cannot portably capture
        // directly in C++17, so it is copied into a capture of its own.
        e.voices().forEachVoice([rate = rate](QXVTessalySynthVoice& v)
                                { EXPECT_EQ(v.getSampleRate(), rate); });
        EXPECT_EQ(synth.getOscilloscope().getSampleRate(), rate);
        EXPECT_TRUE(synth.prepared.load());
    }
    // Back to 44.1 kHz, the rate at which the oscillator intervals at the end are 1 and 256
    // without scaling. It is also the fifth prepare, which puts the follower list to the test.
    synth.prepareToPlay(44100.0, 256);
    auto& voice = *e.voices().voices[0];
    EXPECT_EQ(voice.synthNode, &synth);
    // Source index 4 is module 7, by the same offset of 3 as in the handler.
    EXPECT_EQ(voice.modulationSources[4], e.processor.getGraph()->getNode(7));
    EXPECT_NE(voice.ampEnvelopeNode, nullptr);
    EXPECT_NE(voice.midiManipulatorNode, nullptr);
    // The nine slot followers, in module order, once however often it is prepared.
    ASSERT_EQ(voice.envelopeFollowerNodes.size(), 9u);
    // The followers are modules 11, 15 and so on up to 43. A prepare that appended to the list
    // without clearing it would have failed the size check above.
    for (int s = 0; s < 9; ++s)
        EXPECT_EQ(static_cast<QXVProcessorNodeBase*>(voice.envelopeFollowerNodes[static_cast<size_t>(s)]),
                  e.processor.getGraph()->getNode(11 + 4 * s));
    // The display voice's oscillators rebuild every sample; the others every 256 samples at 44.1 kHz.
    EXPECT_EQ(e.voices().displayVoice->wavetable1Module.oscillator.getUpdateIntervalSamples(), 1);
    EXPECT_EQ(voice.wavetable1Module.oscillator.getUpdateIntervalSamples(), 256);
}

TEST(SynthNode, PlaybackResetStopsTheVoicesOnlyOncePrepared)
{
    Engine e;
    auto& synth = e.synth();
    auto& handler = e.voices();
    // The note goes straight to the instrument and not through a block, so the held note and the
    // flag are set by hand. Channel 2 is a member channel of the zone, and 0x91 is the note-on
    // status for that channel.
    const auto startNote = [&handler]
    {
        handler.instrument->noteOn(2, 60, juce::MPEValue::from7BitInt(100));
        handler.heldNotes.push({0x91, 60, 102});
        handler.anyNoteStarted = true;
    };
    const auto activeVoices = [&handler]
    {
        int active = 0;
        for (auto* voice : handler.voices)
            active += voice->isActive() ? 1 : 0;
        return active;
    };

    startNote();
    ASSERT_EQ(activeVoices(), 1);
    synth.resetVoicesForPlayback();
    // The bookkeeping is cleared in either case, but the voices are stopped only when the node has
    // been prepared.
    EXPECT_EQ(activeVoices(), 1) << "unprepared: the voices are left alone";
    EXPECT_TRUE(handler.heldNotes.empty());
    EXPECT_FALSE(handler.anyNoteStarted);

    synth.prepareToPlay(48000.0, 512);
    // The same note again; the assertion makes sure that one voice is sounding, so the zero after
    // the reset is a real change.
    startNote();
    ASSERT_EQ(activeVoices(), 1);
    synth.resetVoicesForPlayback();
    EXPECT_EQ(activeVoices(), 0);
    EXPECT_EQ(handler.instrument->getNumPlayingNotes(), 0);
    EXPECT_TRUE(handler.heldNotes.empty());
    EXPECT_FALSE(handler.anyNoteStarted);
}

TEST(SynthNode, TheBlocksMidiDrivesTheVoiceEngineWithoutAllocating)
{
    Engine e;
    auto& synth = e.synth();
    synth.prepareToPlay(48000.0, 512);
    // Allocated here, before the counted section, and sized by the node's own outputs.
    juce::AudioBuffer<float> buffer(synth.getTotalNumOutputChannels(), 512);
    juce::MidiBuffer midi;
    const auto activeVoices = [&e]
    {
        int active = 0;
        for (auto* voice : e.voices().voices)
            active += voice->isActive() ? 1 : 0;
        return active;
    };

    // The amp envelope (module 7) keeps the voices sounding through attack and release.
    e.processor.getGraph()->getNode(7)->prepareToPlay(48000.0, 512);

    // The channels run from 2 to 16 and start over, and the 45 keys differ, so each event is a
    // note of its own. They start one sample apart.
    for (int note = 0; note < 45; ++note)
        midi.addEvent(juce::MidiMessage::noteOn(2 + note % 15, 40 + note, 0.7f), note);
    synth.processBlock(buffer, midi); // warm-up; 45 notes on 40 voices
    // The default limit of 8: each older voice steal-faded over 5 ms within the block.
    EXPECT_EQ(activeVoices(), 8);
    // The instrument goes on tracking all 45 held keys although just 8 voices sound. The last note
    // starts at sample 44 and a 5 ms fade is 240 samples, so the steals are over well before the
    // block's 512 samples end.
    EXPECT_EQ(e.voices().instrument->getNumPlayingNotes(), 45);

    midi.clear();
    for (int note = 0; note < 45; ++note)
        midi.addEvent(juce::MidiMessage::noteOff(2 + note % 15, 40 + note), 100 + note);
    {
        // Counting starts after the warm-up, so what the first block sets up is not included.
        // Everything up to the end of this scope must run without touching the heap.
        const ScopedAllocationCount count;
        synth.processBlock(buffer, midi);
        // Without this the same note-offs would be sent again in each of the following blocks.
        // Clearing a MidiBuffer keeps its storage, so it does not disturb the count.
        midi.clear();
        // The envelope's 0.1 s release (4800 samples) runs out within ten more blocks.
        for (int block = 0; block < 10; ++block)
            synth.processBlock(buffer, midi);
        EXPECT_EQ(count.count(), 0u);
        EXPECT_EQ(count.frees(), 0u);
    }
    EXPECT_EQ(activeVoices(), 0) << "released notes end once their release has run out";
    EXPECT_EQ(e.voices().instrument->getNumPlayingNotes(), 0);
}

TEST(SynthNode, CachedReadsNeitherAllocateNorLock)
{
    Engine e;
    const auto& state = e.synth().getCachedState();
    const auto& keys = state.getKeys();
    // The reads are added up and the sum is checked at the end, so they cannot be dropped as
    // unused.
    double sink = 0.0;
    // Created after the state and its keys have been fetched, so that the loop alone is counted.
    // Text rows are left out, as the loop uses the numeric and boolean reads.
    const ScopedAllocationCount count;
    for (int round = 0; round < 100; ++round)
        for (int row = 0; row < QXVSynthKeys::numStateRows; ++row)
            if (keys[static_cast<size_t>(row)].readType != QXVValueType::Text)
                sink += state.getInt(row) + state.getBool(row) + state.getFloat(row);
    EXPECT_EQ(count.count(), 0u);
    EXPECT_GT(sink, 0.0);
}

//==============================================================================
TEST(SynthNodeLookups, MissingAndMisplacedNodesAreSkippedAndLoggedOnce)
{
    ScopedTestFolders folders;
    // A graph with no nodes of its own, unlike the full engine above, so the test decides what
    // each lookup finds.
    GraphServices services;
    // Module 46 holds a node of another class; 7 an envelope stand-in; the others are missing.
    services.graph->addNode(std::make_unique<QXVStereoSendNode>(46, &services), 46);
    // The node is built directly and not added to the graph, so even its own number, 52, cannot be
    // looked up.
    auto node = std::make_unique<QXVTessalyNode>(&services);
    auto& handler = node->getVoiceHandler();
    EXPECT_EQ(handler.glideNode, nullptr);
    EXPECT_EQ(handler.slideNode, nullptr);
    EXPECT_EQ(handler.midiManipulatorNode, nullptr);
    // The node at 46 is refused as the glide node because of its class, yet it is accepted as a
    // modulation source, which needs no more than the node base. All other sources stay null.
    for (int k = 0; k < 47; ++k)
        EXPECT_EQ(handler.modulationSources[static_cast<size_t>(k)] != nullptr, k + 3 == 46) << k + 3;
    // The accepted source is sized for the 41 voices like any other.
    EXPECT_EQ(services.graph->getNode(46)->voicedModsHandler->voiceCount, 41);

    // Two prepares repeat the lookups, so the counts of 1 below show that a warning is not logged
    // again.
    node->prepareToPlay(48000.0, 512);
    node->prepareToPlay(44100.0, 512);
    EXPECT_EQ(handler.voices[0]->synthNode, nullptr) << "the node under test is not in the graph";
    EXPECT_TRUE(handler.voices[0]->envelopeFollowerNodes.empty());

    EXPECT_EQ(warningsContaining("module 46 is not a QXVMidiModGlidePitchNode"), 1);
    EXPECT_EQ(warningsContaining("module 51 has no node"), 1);
    EXPECT_EQ(warningsContaining("module 7 has no node"), 1);
    EXPECT_EQ(warningsContaining("module 52 has no node"), 1);
}

TEST(SynthNodeLookups, NotesReleasedToMakeRoomAreLoggedFromTheMessageThread)
{
    ScopedTestFolders folders;
    GraphServices services;
    auto node = std::make_unique<QXVTessalyNode>(&services);
    auto& instrument = *node->getVoiceHandler().instrument;
    // Each i gives a new pair of channel and key: 127 is key 127 on channel 2, and 130 is key 2 on
    // channel 3. No note replaces an earlier one, so exactly 3 have to be released to make room.
    for (int i = 0; i < QXVMPEInstrument::maxNotes + 3; ++i)
        instrument.noteOn(2 + i / 128, i % 128, juce::MPEValue::from7BitInt(90));
    EXPECT_EQ(instrument.getNumOverflowReleases(), 3u);
    EXPECT_EQ(warningsContaining("held notes released"), 0) << "not from the thread that played them";
    // The report is made while the message loop runs, so the test runs it until the line appears,
    // for at most 3 seconds.
    ASSERT_TRUE(dispatchUntil([] { return warningsContaining("held notes released") > 0; }, 3000));
    EXPECT_EQ(warningsContaining("3 held notes released to make room"), 1);
    // Runs the loop for longer, so that a report repeated at intervals would have time to show up.
    runMessageLoopFor(1200);
    EXPECT_EQ(warningsContaining("held notes released"), 1) << "each release is reported once";
}
