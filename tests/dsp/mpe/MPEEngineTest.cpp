// The engine's MPE instrument and synthesiser: the same streams played into
// the framework's MPESynthesiser give the same voice traffic, sample by
// sample; bend ranges, sub-block splits, the note store's limit and the
// absence of heap traffic on the audio path.

#include "dsp/mpe/QXVMPESynthesiser.h"
#include "support/AllocationCounter.h"
#include "support/MpeStreams.h"

#include <gtest/gtest.h>

namespace
{
using namespace tessaly::test::mpe;

constexpr int numVoices = 40;

// The reference side, the framework's own instrument and synthesiser. It is set up exactly as
// Engine below; a setting changed in one only would show up as a difference between the logs.
struct FrameworkEngine
{
    explicit FrameworkEngine(std::vector<VoiceEvent>& log)
    {
        synth.setVoiceStealingEnabled(true);
        // A smallest piece of one sample lets every event split the block where it falls, so that
        // render calls can be compared to the sample.
        synth.setMinimumRenderingSubdivisionSize(1, false);
        instrument.setZoneLayout(engineLayout());
        for (int i = 0; i < numVoices; ++i)
            synth.addVoice(new RecordingVoice<juce::MPESynthesiserVoice>(i, log));
        synth.setCurrentPlaybackSampleRate(44100.0);
    }
    // Must stay declared before synth, which is built with a reference to it and has to be
    // destroyed first.
    juce::MPEInstrument instrument;
    juce::MPESynthesiser synth{instrument};
};

// The engine under test behind the same member names, so that the tests drive both sides with the
// same calls. The member order matters here too: the synthesiser refers to the instrument.
struct Engine
{
    explicit Engine(std::vector<VoiceEvent>& log)
    {
        synth.setVoiceStealingEnabled(true);
        synth.setMinimumRenderingSubdivisionSize(1, false);
        instrument.setZoneLayout(engineLayout());
        for (int i = 0; i < numVoices; ++i)
            synth.addVoice(std::make_unique<RecordingVoice<QXVMPESynthesiserVoice>>(i, log));
        synth.setCurrentPlaybackSampleRate(44100.0);
    }
    QXVMPEInstrument instrument;
    QXVMPESynthesiser synth{instrument};
};

// One stream to play; the name appears only in failure messages.
struct Played
{
    StreamOptions options;
    const char* name;
};
} // namespace

TEST(MPEEngine, PlaysEveryStreamAsTheFrameworkSynthesiserDoes)
{
    const Played streams[] = {
        {{11, 10000, true, 1024, true, 96}, "MPE"},
        {{12, 10000, true, 256, true, 24}, "dense MPE"},
        {{21, 10000, false, 1024, true, 96}, "channel 1"},
        {{22, 10000, false, 4096, false, 200}, "channel 1, long blocks"},
    };
    for (const auto& played : streams)
    {
        auto blocks = makeStream(played.options);
        std::vector<VoiceEvent> expected, actual;
        expected.reserve(400000);
        actual.reserve(400000);
        FrameworkEngine reference(expected);
        Engine engine(actual);
        juce::AudioBuffer<float> buffer(1, 4096);

        size_t compared = 0;
        int blockIndex = 0;
        for (auto& block : blocks)
        {
            // Both sides get the same action before the same block, so their logs must stay equal
            // call for call.
            applyAction(reference.synth, block);
            applyAction(engine.synth, block);
            reference.synth.renderNextBlock(buffer, block.midi, 0, block.length);
            engine.synth.renderNextBlock(buffer, block.midi, 0, block.length);

            // Equal lengths are required first, since the loop below uses one index for both logs.
            // Checking after every block names the first block where the two part.
            ASSERT_EQ(actual.size(), expected.size()) << played.name << ", block " << blockIndex;
            // compared keeps its value between blocks, so only the calls added by this block are
            // looked at.
            for (; compared < actual.size(); ++compared)
                ASSERT_TRUE(actual[compared] == expected[compared])
                    << played.name << ", block " << blockIndex << ", call " << compared << ": expected "
                    << describe(expected[compared]) << ", got " << describe(actual[compared]);
            ASSERT_EQ(engine.instrument.getNumPlayingNotes(), reference.instrument.getNumPlayingNotes())
                << played.name << ", block " << blockIndex;
            // The engine's store is limited and releases a held note when full. The comparison is
            // only fair while the streams stay below that limit.
            ASSERT_LT(reference.instrument.getNumPlayingNotes(), QXVMPEInstrument::maxNotes);
            ++blockIndex;
        }

        // The streams reach what they are meant to: starts, steals, stops with and without tail-off.
        int starts = 0, steals = 0, stopsWithTail = 0, stopsAtOnce = 0, bends = 0, pressures = 0, timbres = 0;
        std::vector<bool> sounding(numVoices, false);
        for (const auto& e : actual)
        {
            // A start on a voice that still sounds is a steal.
            steals += e.kind == VoiceEvent::started && sounding[static_cast<size_t>(e.voice)] ? 1 : 0;
            // Done after the steal test above, or every start would count as a steal. Only a
            // cleared note frees the voice: one stopped with tail-off still sounds, and a start on
            // it is a steal.
            if (e.kind == VoiceEvent::started || e.kind == VoiceEvent::cleared)
                sounding[static_cast<size_t>(e.voice)] = e.kind == VoiceEvent::started;
            starts += e.kind == VoiceEvent::started ? 1 : 0;
            stopsWithTail += e.kind == VoiceEvent::stopped && e.a == 1 ? 1 : 0;
            stopsAtOnce += e.kind == VoiceEvent::stopped && e.a == 0 ? 1 : 0;
            bends += e.kind == VoiceEvent::pitchbend ? 1 : 0;
            pressures += e.kind == VoiceEvent::pressure ? 1 : 0;
            timbres += e.kind == VoiceEvent::timbre ? 1 : 0;
        }
        // Two empty logs would compare equal as well; these minimums make sure the streams really
        // exercised the voices.
        EXPECT_GT(starts, 1000) << played.name;
        EXPECT_GT(steals, 10) << played.name;
        EXPECT_GT(stopsWithTail, 500) << played.name;
        EXPECT_GT(bends, 500) << played.name;
        EXPECT_GT(pressures, 300) << played.name;
        EXPECT_GT(timbres, 100) << played.name;
        if (played.options.actions)
        {
            EXPECT_GT(stopsAtOnce, 0) << played.name;
        }
    }
}

TEST(MPEEngine, StealsAsTheFrameworkDoesWithEveryVoiceBusy)
{
    // 60 notes held on member channels, some released into long tails, then more.
    std::vector<VoiceEvent> expected, actual;
    FrameworkEngine reference(expected);
    Engine engine(actual);
    juce::AudioBuffer<float> buffer(1, 512);
    // The fixed seed gives the same notes on every run.
    juce::Random random(5);
    for (int block = 0; block < 40; ++block)
    {
        juce::MidiBuffer midi;
        // 40 blocks of six starts are 240 notes against 40 voices, so the pool fills within the
        // first blocks and later starts have to steal. About one note in three ends five samples
        // after it began, which puts voices in their tails among the candidates.
        for (int i = 0; i < 6; ++i)
        {
            // Channels 2 to 16; channel 1 is left out, as it is the zone's master.
            const int channel = 2 + random.nextInt(15);
            const int note = 30 + random.nextInt(60);
            midi.addEvent(juce::MidiMessage::noteOn(channel, note, static_cast<juce::uint8>(90)), i * 20);
            if (random.nextInt(3) == 0)
                midi.addEvent(juce::MidiMessage::noteOff(channel, note), i * 20 + 5);
        }
        reference.synth.renderNextBlock(buffer, midi, 0, 512);
        engine.synth.renderNextBlock(buffer, midi, 0, 512);
    }
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        ASSERT_TRUE(actual[i] == expected[i])
            << i << ": " << describe(expected[i]) << " / " << describe(actual[i]);
}

TEST(MPEEngine, MasterBendMovesEveryNoteOfTheZoneAndMemberBendItsOwn)
{
    std::vector<VoiceEvent> log;
    QXVMPEInstrument instrument;
    QXVMPESynthesiser synth(instrument);
    for (int i = 0; i < numVoices; ++i)
        synth.addVoice(std::make_unique<RecordingVoice<QXVMPESynthesiserVoice>>(i, log));
    synth.setCurrentPlaybackSampleRate(44100.0);
    // Sets the master channel's bend range to 12 semitones; the member channels keep a range of
    // 48, as the expected values show.
    instrument.setZoneLayout(engineLayout(12));

    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(2, 60, static_cast<juce::uint8>(100)), 0);
    midi.addEvent(juce::MidiMessage::noteOn(3, 64, static_cast<juce::uint8>(100)), 0);
    midi.addEvent(juce::MidiMessage::noteOn(16, 67, static_cast<juce::uint8>(100)), 0);
    juce::AudioBuffer<float> buffer(1, 64);
    synth.renderNextBlock(buffer, midi, 0, 64);

    // Finds the sounding note on a channel by asking the voices. The value -1000 lies outside any
    // bend expected here, so a missing note fails the comparison.
    const auto bendOf = [&synth](int channel)
    {
        for (int i = 0; i < synth.getNumVoices(); ++i)
            if (synth.getVoice(i)->isActive() &&
                synth.getVoice(i)->getCurrentlyPlayingNote().midiChannel == channel)
                return static_cast<double>(
                    synth.getVoice(i)->getCurrentlyPlayingNote().totalPitchbendInSemitones);
        return -1000.0;
    };

    // Without clearing, the note-ons of the first block would be played again.
    midi.clear();
    midi.addEvent(juce::MidiMessage::pitchWheel(1, 16383), 0);
    synth.renderNextBlock(buffer, midi, 0, 64);
    // The top wheel value 16383 gives the full range exactly, although it is 8191 above the centre
    // at 8192 while the bottom is 8192 below it.
    for (int channel : {2, 3, 16})
        EXPECT_DOUBLE_EQ(bendOf(channel), 12.0) << channel;

    midi.clear();
    // Centres the master again, so that the member bend on channel 3 is seen on its own.
    midi.addEvent(juce::MidiMessage::pitchWheel(1, 8192), 0);
    midi.addEvent(juce::MidiMessage::pitchWheel(3, 16383), 0);
    synth.renderNextBlock(buffer, midi, 0, 64);
    EXPECT_DOUBLE_EQ(bendOf(2), 0.0);
    EXPECT_DOUBLE_EQ(bendOf(3), 48.0);
    EXPECT_DOUBLE_EQ(bendOf(16), 0.0);

    // Both at once add up; a full bend down is the full range down.
    midi.clear();
    // Channel 3 still holds its full bend from the block before, so its total is 48 - 12 = 36,
    // while channel 2 has only the master's -12.
    midi.addEvent(juce::MidiMessage::pitchWheel(1, 0), 0);
    synth.renderNextBlock(buffer, midi, 0, 64);
    EXPECT_DOUBLE_EQ(bendOf(3), 48.0 - 12.0);
    EXPECT_DOUBLE_EQ(bendOf(2), -12.0);
}

TEST(MPEEngine, EventsSplitTheVoicesRenderCallsWhereTheyFall)
{
    // At 101 samples the last position is the same as 100, and at 2 samples the same as 1, so the
    // set below leaves one event at each position.
    for (const int n : {512, 101, 2})
    {
        std::vector<VoiceEvent> log;
        QXVMPEInstrument instrument;
        QXVMPESynthesiser synth(instrument);
        synth.setMinimumRenderingSubdivisionSize(1, false);
        instrument.setZoneLayout(engineLayout());
        synth.addVoice(std::make_unique<RecordingVoice<QXVMPESynthesiserVoice>>(0, log));
        synth.setCurrentPlaybackSampleRate(44100.0);
        juce::AudioBuffer<float> buffer(1, n);

        juce::MidiBuffer start;
        start.addEvent(juce::MidiMessage::noteOn(2, 60, static_cast<juce::uint8>(100)), 0);
        synth.renderNextBlock(buffer, start, 0, n);

        juce::MidiBuffer midi;
        std::set<int> positions;
        for (int position : {0, 1, 100, n - 1})
            if (position < n)
                positions.insert(position);
        // The remainder keeps the pressure within 7 bits; position 511 becomes 127.
        for (int position : positions)
            midi.addEvent(juce::MidiMessage::channelPressureChange(2, position % 128), position);
        // Drops the calls of the block that started the note, leaving only those caused by the
        // pressure events.
        log.clear();
        synth.renderNextBlock(buffer, midi, 0, n);

        std::vector<std::pair<int, int>> renders;
        for (const auto& e : log)
            if (e.kind == VoiceEvent::rendered)
                renders.emplace_back(e.a, e.b);

        // Every event position but 0 begins a render call; the calls tile the block.
        std::vector<std::pair<int, int>> expected;
        // For 512 samples the pieces are (0, 1), (1, 99), (100, 411) and (511, 1), each as start
        // and length. For 2 samples they are (0, 1) and (1, 1).
        int previous = 0;
        for (int position : positions)
        {
            // The event at 0 would otherwise add an empty piece in front.
            if (position > previous)
            {
                expected.emplace_back(previous, position - previous);
                previous = position;
            }
        }
        expected.emplace_back(previous, n - previous);
        EXPECT_EQ(renders, expected) << "block of " << n;
    }
}

TEST(MPEEngine, ANoteBeyondTheStoreReleasesTheOldestHeldNote)
{
    std::vector<VoiceEvent> log;
    QXVMPEInstrument instrument;
    QXVMPESynthesiser synth(instrument);
    instrument.setZoneLayout(engineLayout());
    // One voice is enough: the store counts held notes whether or not a voice plays them.
    synth.addVoice(std::make_unique<RecordingVoice<QXVMPESynthesiserVoice>>(0, log));
    synth.setCurrentPlaybackSampleRate(44100.0);

    // Channels 2..16 hold 128 notes each: the store fills at note 256.
    int held = 0;
    // Both loops stop at the limit, so the 256 notes fill channels 2 and 3 and none is on channel
    // 5. The note added later is therefore a new one and not a repeat of a held one.
    for (int channel = 2; channel <= 16 && held < QXVMPEInstrument::maxNotes; ++channel)
        for (int note = 0; note < 128 && held < QXVMPEInstrument::maxNotes; ++note, ++held)
            instrument.noteOn(channel, note, juce::MPEValue::from7BitInt(100));
    ASSERT_EQ(instrument.getNumPlayingNotes(), QXVMPEInstrument::maxNotes);
    EXPECT_EQ(instrument.getNumOverflowReleases(), 0u);
    // Taken as copies, because the overflow moves the notes within the store. Notes are kept in
    // order of arrival, so index 0 is the oldest.
    const auto oldest = instrument.getNote(0);
    const auto second = instrument.getNote(1);

    instrument.noteOn(5, 3, juce::MPEValue::from7BitInt(100));
    EXPECT_EQ(instrument.getNumPlayingNotes(), QXVMPEInstrument::maxNotes);
    EXPECT_EQ(instrument.getNumOverflowReleases(), 1u);
    // The second note has moved to the front, which shows that exactly the oldest was removed and
    // the order of the rest was kept.
    EXPECT_EQ(instrument.getNote(0).noteID, second.noteID);
    EXPECT_FALSE(instrument.getNote(oldest.midiChannel, oldest.initialNote).isValid());
    // A note's ID comes from its channel and initial note alone, so one built here with empty
    // values has the ID of the note just added at the end.
    EXPECT_EQ(instrument.getNote(QXVMPEInstrument::maxNotes - 1).noteID,
              juce::MPENote(5, 3, {}, {}, {}, {}, juce::MPENote::keyDown).noteID);

    // The released note ended as a note-off would end it: its voice stopped with tail-off.
    bool stoppedOldest = false;
    for (const auto& e : log)
        stoppedOldest |= e.kind == VoiceEvent::stopped && e.noteID == oldest.noteID && e.a == 1;
    EXPECT_TRUE(stoppedOldest);
}

TEST(MPEEngine, TheAudioPathNeitherAllocatesNorFrees)
{
    QXVMPEInstrument instrument;
    QXVMPESynthesiser synth(instrument);
    synth.setVoiceStealingEnabled(true);
    synth.setMinimumRenderingSubdivisionSize(1, false);
    instrument.setZoneLayout(engineLayout());
    // These voices are given no log, whose growth would otherwise count as allocation.
    for (int i = 0; i < numVoices; ++i)
        synth.addVoice(std::make_unique<TrivialVoice<QXVMPESynthesiserVoice>>());
    synth.setCurrentPlaybackSampleRate(44100.0);

    // Fixed blocks, random blocks up to 4096, with the zone, rate and turn-off calls between them.
    auto fixed = makeStream({31, 10000, true, 512, true, 96, 512});
    auto random = makeStream({32, 10000, true, 4096, true, 96});
    juce::AudioBuffer<float> buffer(1, 4096);
    renderStream(synth, fixed, buffer); // warm-up

    // 40 voices busy, then a steal.
    juce::MidiBuffer busy;
    // 41 different notes at samples 0 to 40, one more than there are voices, all inside the
    // 64-sample block rendered below.
    for (int i = 0; i < 41; ++i)
        busy.addEvent(juce::MidiMessage::noteOn(2 + i % 15, 30 + i, static_cast<juce::uint8>(100)), i);

    // The streams, the busy block and the buffer are built before this point, so only playing and
    // the control calls are counted.
    tessaly::test::ScopedAllocationCount count;
    renderStream(synth, fixed, buffer);
    renderStream(synth, random, buffer);
    // Ends all voices without tails, so the busy block starts with a free pool: 40 notes fill it
    // and the 41st has to steal.
    synth.turnOffAllVoices(false);
    synth.renderNextBlock(buffer, busy, 0, 64);
    int active = 0;
    // Counted before the next turn-off, which would end the notes; the result is checked after the
    // counters have been read.
    for (int i = 0; i < numVoices; ++i)
        active += synth.getVoice(i)->isActive() ? 1 : 0;
    synth.turnOffAllVoices(true);
    // Zone and rate changes come inside the counted part too, since they also happen between
    // blocks.
    synth.setZoneLayout(engineLayout(12));
    synth.setCurrentPlaybackSampleRate(48000.0);
    EXPECT_EQ(count.count(), 0u);
    EXPECT_EQ(count.frees(), 0u);
    EXPECT_EQ(active, numVoices);
}
