/*
 * Plays blocks of MIDI through a chord generator and checks what comes out: voicings, strum
 * timing, notes shared between chords, settings changes, switching off, saved settings and memory
 * use. The fixture's run() lets the tracker update the held notes, has the generator rewrite the
 * buffer in place and returns the events left in it. Held keys carry over from one run() to the
 * next, so the order of the runs matters within a test. New settings wait until an enabled block
 * is processed, which is why apply() runs an empty one.
 */
#include "dsp/midi/QXVChordGenerator.h"

#include "MidiEngineTestSupport.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{
using Event = tessaly::test::MidiEvent;
using Notes = std::vector<int>;

// Walks the notes upward, so the expected lists compared with this result must be sorted by pitch,
// whatever order the voicing adds its notes in.
Notes notesOf(const QXVNoteBits& bits)
{
    Notes notes;
    for (int n = 0; n < 128; ++n)
        if (bits.test(static_cast<size_t>(n)))
            notes.push_back(n);
    return notes;
}

// A chord generator on C major (snap mode 1) with the held-note bookkeeping of its owner.
class ChordGeneratorTest : public ::testing::Test
{
protected:
    ChordGeneratorTest()
    {
        scale.snapMode = 1;
        scale.setRootTypeAndDefaultMask(0, 0);
        generator.enabled = true;
        setStrum(0.0f);
    }

    // Strum amount and step are separate fields and must be set together, or the direction and the
    // spacing disagree. The sign is dropped from the step: 0.5 and -0.5 both give 6001, and 0
    // gives 1, so even an unstrummed chord puts its notes on successive samples.
    void setStrum(float strum)
    {
        generator.strum = strum;
        generator.strumStepSamples =
            static_cast<std::int32_t>(std::round(std::abs(strum * 0.25f * 48000.0f))) + 1;
    }

    // The tracker lives as long as the fixture, so a key pressed in one call stays held in later
    // ones until an off event names it. run({}) is therefore a block in which the held keys simply
    // go on.
    std::vector<Event> run(const std::vector<Event>& input, int numSamples = 512)
    {
        return tracker.run(generator, input, numSamples);
    }

    // Keeps the output order and drops sample and channel. A note-on with velocity 0 is a release
    // in MIDI, so it is not counted as a start.
    static Notes noteOns(const std::vector<Event>& events)
    {
        Notes notes;
        for (const auto& e : events)
            if ((e.status & 0xf0) == 0x90 && e.velocity > 0)
                notes.push_back(e.note);
        return notes;
    }
    // Notes ended, once per note when all sixteen channels' note-offs are there.
    static Notes noteOffs(const std::vector<Event>& events)
    {
        int counts[128] = {};
        for (const auto& e : events)
            if ((e.status & 0xf0) == 0x80)
                ++counts[e.note];
        Notes notes;
        for (int n = 0; n < 128; ++n)
        {
            // The generator ends a note with one note-off per channel. A count between 1 and 15
            // means channels were left out, and more than 16 means the note was ended twice in one
            // block. Checking here covers each test that asks for the ended notes.
            EXPECT_TRUE(counts[n] == 0 || counts[n] == 16) << n;
            if (counts[n] > 0)
                notes.push_back(n);
        }
        return notes;
    }

    void apply(const QXVChordGenSettings& settings)
    {
        generator.setSettings(settings);
        run({}); // the next enabled block takes them
    }

    // Gives all the degrees the same chord, so the result does not depend on which of them root
    // selects. The settings have to be taken by a block before voiceChord() is asked.
    QXVNoteBits voice(int root, const QXVChordGenSettings::Chord& chord)
    {
        QXVChordGenSettings settings;
        settings.chords.fill(chord);
        apply(settings);
        return generator.voiceChord(root);
    }

    // The declaration order counts: generator is initialized with the address of scale, and held
    // refers into tracker, so each must follow what it uses. As held is a reference, clearing it
    // in a test clears the tracker's own bits.
    QXVScale scale;
    QXVChordGenerator generator{&scale};
    tessaly::test::HeldNoteTracker tracker;
    QXVNoteBits& held = tracker.held;
};

// Channels count from 1, so on(60, 10, 3, 80) is the event {10, 0x92, 60, 80}.
Event on(int note, int sample = 0, int channel = 1, int velocity = 100)
{
    return tessaly::test::noteOnEvent(note, sample, channel, velocity);
}
Event off(int note, int sample = 0, int channel = 1)
{
    return tessaly::test::noteOffEvent(note, sample, channel);
}
} // namespace

TEST_F(ChordGeneratorTest, VoicingsAndOptionsGiveTheirNotes)
{
    // Indexed by voicingType, with the triad 60 64 67 moved by octaves. Type 1 lowers the third
    // and fifth to 52 and 55; type 6 lowers the root to 48 and raises the fifth to 79. Types 0, 3
    // and 4 agree on a plain triad. Type 8 also brings in 53 and 74, which are not triad notes.
    const Notes voicings[] = {
        {60, 64, 67},
        {52, 55, 60},
        {55, 60, 64},
        {60, 64, 67},
        {60, 64, 67},
        {55, 64, 72},
        {48, 64, 79},
        {55, 60, 64, 67, 72, 76},
        {43, 53, 60, 64, 67, 74},
        {24, 40, 55, 60, 64, 67},
    };
    for (int v = 0; v < 10; ++v)
    {
        QXVChordGenSettings::Chord chord;
        chord.voicingType = v;
        EXPECT_EQ(notesOf(voice(60, chord)), voicings[v]) << "voicing " << v;
    }

    const auto with = [](int type, int voicing, bool seventh, bool ninth, bool dropRoot)
    {
        QXVChordGenSettings::Chord chord;
        chord.chordType = type;
        chord.voicingType = voicing;
        chord.addSeventh = seventh;
        chord.addNinth = ninth;
        chord.dropRoot = dropRoot;
        return chord;
    };
    // Type 0 builds on the scale, so 62 gets the minor third 65. For type 5 the added notes depend
    // on each other: the seventh is 71 beside a ninth but 69 alone, and the ninth is 74 beside a
    // seventh but 73 alone. Dropping the root removes it in each octave, here both 60 and 72.
    // Notes above 127 are discarded after the voicing has moved them: on 125 the third 129 is lost
    // in voicing 0 but survives as 117 in voicing 1.
    const struct
    {
        int root;
        QXVChordGenSettings::Chord chord;
        Notes expected;
    } cases[] = {
        {62, with(0, 0, true, true, false), {62, 65, 69, 72, 76}},
        {60, with(5, 0, true, true, false), {60, 63, 66, 71, 74}},
        {60, with(5, 0, true, false, false), {60, 63, 66, 69}},
        {60, with(5, 0, false, true, false), {60, 63, 66, 73}},
        {60, with(3, 7, false, false, true), {55, 64, 67, 76}},
        {125, with(3, 0, false, false, false), {125}},
        {125, with(3, 1, false, false, false), {117, 120, 125}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(notesOf(voice(c.root, c.chord)), c.expected)
            << "type " << c.chord.chordType << " voicing " << c.chord.voicingType << " on " << c.root;

    // The octave adds need neither addSeventh nor addNinth.
    QXVChordGenSettings::Chord adds;
    adds.addRootAbove = adds.addSeventhAbove = adds.addFifthBelow = true;
    // 83 is the seventh 71 raised an octave; 71 itself stays out because addSeventh is off.
    EXPECT_EQ(notesOf(voice(60, adds)), (Notes{55, 60, 64, 67, 72, 83}));
}

TEST_F(ChordGeneratorTest, HeldKeysStrumTheirChordsOnChannelOneWithTheKeyVelocity)
{
    // The key arrives on sample 100, yet the chord starts on sample 0 of the block, and the key's
    // own note-on is not passed through. An exact comparison is needed to show both.
    EXPECT_EQ(run({on(64, 100, 1, 90)}),
              (std::vector<Event>{{0, 0x90, 64, 90}, {1, 0x90, 67, 90}, {2, 0x90, 71, 90}}));
    EXPECT_TRUE(run({}).empty());
    // 64 is still held here, so only the new chord may start. The key comes in on channel 5 and
    // its chord still leaves on channel 1, status 0x90.
    const auto second = run({on(62, 7, 5, 100)});
    EXPECT_EQ(noteOns(second), (Notes{62, 65, 69}));
    for (const auto& e : second)
        EXPECT_EQ(e.status, 0x90);

    // A two-sample block carries two chord notes; the third leaves on sample 0 of the next.
    QXVChordGenerator small(&scale);
    small.enabled = true;
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(127)), 0);
    QXVNoteBits keys;
    keys.set(60);
    // The three notes fall on samples 0, 1 and 2 counted from the start of the chord. The block
    // ends after sample 1, so the last one has to be kept for the next call.
    small.process(midi, 2, keys, nullptr, 0);
    ASSERT_EQ(midi.getNumEvents(), 2);
    // process() leaves its output in this buffer, so without clearing it the first two notes would
    // be fed back as input.
    midi.clear();
    small.process(midi, 2, keys, nullptr, 0);
    ASSERT_EQ(midi.getNumEvents(), 1);
    EXPECT_EQ((*midi.begin()).samplePosition, 0);
    EXPECT_EQ((*midi.begin()).getMessage().getNoteNumber(), 67);
}

TEST_F(ChordGeneratorTest, StrumSpacesNotesAndItsSignSetsTheDirection)
{
    for (const float strum : {0.5f, -0.5f})
    {
        QXVChordGenerator strummed(&scale);
        strummed.enabled = true;
        strummed.strum = strum;
        strummed.strumStepSamples =
            static_cast<std::int32_t>(std::round(std::abs(strum * 0.25f * 48000.0f))) + 1;
        EXPECT_EQ(strummed.strumStepSamples, 6001);
        QXVNoteBits keys;
        keys.set(60);
        std::vector<std::pair<long, int>> starts;
        for (int block = 0; block < 40; ++block)
        {
            juce::MidiBuffer midi;
            // The buffer is empty and the key exists only in the held bits, so a chord starts from
            // what is held, not from a note-on event.
            strummed.process(midi, 512, keys, nullptr, 0);
            for (const auto m : midi)
                starts.emplace_back(block * 512L + m.samplePosition, m.getMessage().getNoteNumber());
        }
        // Times count from the first block. 6001 lies in block 11 at sample 369 and 12002 in block
        // 23 at sample 226, so the wait must carry across block borders; 40 blocks cover 20480
        // samples.
        const std::vector<std::pair<long, int>> up{{0, 60}, {6001, 64}, {12002, 67}};
        const std::vector<std::pair<long, int>> down{{0, 67}, {6001, 64}, {12002, 60}};
        EXPECT_EQ(starts, strum > 0 ? up : down) << strum;
    }
}

TEST_F(ChordGeneratorTest, KeysOutsideTheScaleShareTheChordOfTheirSnappedNote)
{
    // 61 plays the chord of 60; the raw 61 is ended in every block while it is held.
    const auto first = run({on(61)});
    EXPECT_EQ(noteOns(first), (Notes{60, 64, 67}));
    EXPECT_EQ(noteOffs(first), (Notes{61}));
    EXPECT_EQ(noteOffs(run({})), (Notes{61}));

    // 60 held as well, then 61 released: the shared chord ends, and since 60
    // is still held and has no chord, it is struck again in the next block.
    EXPECT_EQ(noteOns(run({on(60)})), Notes{});
    const auto release = run({off(61)});
    EXPECT_TRUE(noteOns(release).empty());
    EXPECT_EQ(noteOffs(release), (Notes{60, 64, 67}));
    const auto again = run({});
    EXPECT_EQ(noteOns(again), (Notes{60, 64, 67}));
    EXPECT_TRUE(noteOffs(again).empty());
    EXPECT_EQ(noteOffs(run({off(60)})), (Notes{60, 64, 67}));
}

TEST_F(ChordGeneratorTest, SharedChordNotesSoundUntilTheLastChordHoldingThemEnds)
{
    run({on(60), on(64)});
    // 60 gives 60 64 67 and 64 gives 64 67 71, so 64 and 67 are counted twice. Releasing the first
    // key takes both down to one and only 60 reaches zero, which is when a note is ended.
    EXPECT_EQ(generator.soundingCount(64), 2);
    EXPECT_EQ(noteOffs(run({off(60)})), (Notes{60}));
    EXPECT_EQ(noteOffs(run({off(64)})), (Notes{64, 67, 71}));
    EXPECT_EQ(generator.soundingCount(67), 0);
}

TEST_F(ChordGeneratorTest, AReleasedNoteStillWaitingToBeStrummedNeverSounds)
{
    setStrum(0.5f);
    EXPECT_EQ(noteOns(run({on(60)})), (Notes{60}));
    const auto release = run({off(60)});
    // 64 and 67 have not started yet but are ended along with 60. The loop afterwards runs past
    // sample 12002, where the last of them would have been due.
    EXPECT_EQ(noteOffs(release), (Notes{60, 64, 67}));
    EXPECT_TRUE(noteOns(release).empty());
    for (int block = 0; block < 40; ++block)
        EXPECT_TRUE(noteOns(run({})).empty());
}

TEST_F(ChordGeneratorTest, NewSettingsRebuildChordsWithoutRestartingCommonNotes)
{
    run({on(60)});
    QXVChordGenSettings settings;
    // 60 is degree 0 of C major, so its chord is read from chords[0].
    settings.chords[0].chordType = 12; // 0 4 7 9
    generator.setSettings(settings);
    // The two counters differ while settings wait for a block and agree once process() has taken
    // them.
    EXPECT_NE(generator.settingsSequence(), generator.settingsTaken());
    const auto changed = run({});
    EXPECT_EQ(generator.settingsSequence(), generator.settingsTaken());
    EXPECT_EQ(noteOns(changed), (Notes{69}));
    EXPECT_TRUE(noteOffs(changed).empty());

    settings.chords[0].chordType = 4; // 0 3 7: 64 ends, 63 comes, 60 and 67 stay
    generator.setSettings(settings);
    const auto minor = run({});
    EXPECT_EQ(noteOns(minor), (Notes{63}));
    EXPECT_EQ(noteOffs(minor), (Notes{64, 69}));
}

TEST_F(ChordGeneratorTest, AGainedNoteAnotherChordSoundsIsCountedForBoth)
{
    // Chords of 60 and 67 (67 71 74); the chord of 60 gains 71 as its seventh.
    run({on(60), on(67)});
    QXVChordGenSettings settings;
    // The seventh of 60 is 71, which the chord of 67 already sounds. No note-on may come out, but
    // the count has to rise, or the first release would cut 71 off for the other chord.
    settings.chords[0].addSeventh = true;
    generator.setSettings(settings);
    EXPECT_TRUE(noteOns(run({})).empty());
    EXPECT_EQ(generator.soundingCount(71), 2);
    // Releasing 60 leaves 71 to the chord of 67.
    EXPECT_EQ(noteOffs(run({off(60)})), (Notes{60, 64}));
    EXPECT_EQ(noteOffs(run({off(67)})), (Notes{67, 71, 74}));
}

TEST_F(ChordGeneratorTest, SwitchingOffEndsChordsAndResoundsHeldKeysOnTheirChannels)
{
    run({on(60, 10, 3, 80)});
    generator.retriggerOnDisable = true;
    // reset() has no buffer to write to, so the note-offs and the struck key come out of the next
    // process() call, although the generator is disabled by then.
    generator.reset();
    generator.enabled = false;
    const auto events = run({});
    EXPECT_EQ(noteOffs(events), (Notes{60, 64, 67}));
    EXPECT_EQ(noteOns(events), (Notes{60}));
    // The raw key returns with the channel and velocity it was played with, 0x92 being channel 3.
    // It comes on sample 1, behind the note-offs on sample 0, which would otherwise silence it.
    EXPECT_TRUE(std::find(events.begin(), events.end(), Event{1, 0x92, 60, 80}) != events.end());
    EXPECT_TRUE(run({}).empty());

    // Disabled: everything passes unchanged and nothing is added.
    const std::vector<Event> input{on(62, 3), {5, 0xb0, 1, 64}, off(62, 9)};
    EXPECT_EQ(run(input), input);

    // Enabled with no held notes: note events go, the others stay.
    generator.enabled = true;
    generator.forgetInput();
    // 60 was never released in this test, so its bit is still set and would start a chord once the
    // generator is enabled.
    held.reset();
    // 62 is pressed and released within the block, so it is no longer held when process() runs and
    // gets no chord.
    EXPECT_EQ(run({on(62, 3), {5, 0xb0, 1, 64}, off(62, 9)}), (std::vector<Event>{{5, 0xb0, 1, 64}}));
}

TEST_F(ChordGeneratorTest, SettingsTreeRoundTripsAndToleratesBadInput)
{
    // A fixed seed gives the same settings on each run, since the standard defines the sequence of
    // mt19937.
    std::mt19937 random(7);
    QXVChordGenSettings settings;
    for (auto& chord : settings.chords)
    {
        chord.chordType = static_cast<int>(random() % 18);
        chord.voicingType = static_cast<int>(random() % 10);
        for (bool* flag :
             {&chord.dropRoot, &chord.dropThird, &chord.dropFifth, &chord.addSeventh, &chord.addNinth,
              &chord.addRootAbove, &chord.addThirdAbove, &chord.addFifthAbove, &chord.addSeventhAbove,
              &chord.addNinthAbove, &chord.addRootBelow, &chord.addThirdBelow, &chord.addFifthBelow,
              &chord.addSeventhBelow, &chord.addNinthBelow})
            *flag = random() % 2 == 1;
    }
    generator.setSettings(settings);
    // No block has run since setSettings(), so the tree must hold the settings last set, not those
    // last taken by process().
    const auto tree = QXVChordGenSettings::writeToValueTree(generator);
    EXPECT_EQ(tree.getType().toString(), "CHORD_GEN_SETTINGS");
    ASSERT_EQ(tree.getNumChildren(), 7);
    EXPECT_EQ(tree.getChild(6).getType().toString(), "CHORD_6");
    QXVChordGenerator other(&scale);
    QXVChordGenSettings::fromValueTree(other, tree);
    EXPECT_EQ(other.getSettings(), settings);
    // Loading a whole tree counts as one change, not one for each chord or property.
    EXPECT_EQ(other.settingsSequence(), 1u);

    // Only CHORD_3, with out-of-range and odd values; extra children are ignored.
    juce::ValueTree partial("CHORD_GEN_SETTINGS");
    // These push CHORD_3 to index 1000, so it can only be found by its type name, not by its
    // position.
    for (int i = 0; i < 1000; ++i)
        partial.appendChild(juce::ValueTree("JUNK"), nullptr);
    juce::ValueTree three("CHORD_3");
    // 99 is limited to 17, the highest chord type. The -3 and the NaN must leave their fields
    // equal to the defaults.
    three.setProperty("CHORD_TYPE", 99, nullptr);
    three.setProperty("VOICING_TYPE", -3, nullptr);
    three.setProperty("ADD_NINTH", true, nullptr);
    three.setProperty("DROP_ROOT", std::numeric_limits<double>::quiet_NaN(), nullptr);
    partial.appendChild(three, nullptr);
    juce::ValueTree seven("CHORD_7");
    seven.setProperty("CHORD_TYPE", 5, nullptr);
    partial.appendChild(seven, nullptr);
    juce::ValueTree late("CHORD_3"); // a second CHORD_3: the first one counts
    late.setProperty("CHORD_TYPE", 2, nullptr);
    partial.appendChild(late, nullptr);
    // other still has the random settings from above. The expected value is default in the six
    // chords the tree does not name, so loading replaces everything instead of merging.
    QXVChordGenSettings::fromValueTree(other, partial);
    QXVChordGenSettings expected;
    expected.chords[3].chordType = 17;
    expected.chords[3].addNinth = true;
    EXPECT_EQ(other.getSettings(), expected);
}

TEST_F(ChordGeneratorTest, WorstCaseBlocksAllocateNothing)
{
    QXVChordGenSettings settings;
    for (auto& chord : settings.chords)
    {
        chord.voicingType = 7;
        chord.addSeventh = chord.addNinth = chord.addRootAbove = chord.addNinthBelow = true;
    }
    generator.setSettings(settings);
    std::mt19937 random(3);
    std::vector<Event> input;
    input.reserve(64);
    // A persistent buffer as the graph keeps one; it and the generator's
    // scratch trade storage block by block.
    juce::MidiBuffer midi;
    // Room is reserved before counting starts, so that growing output does not show up as an
    // allocation.
    midi.ensureSize(65536);
    for (int block = 0; block < 400; ++block)
    {
        input.clear();
        midi.clear();
        for (int k = 0; k < 16; ++k)
        {
            const int note = 36 + static_cast<int>(random() % 48);
            input.push_back(random() % 3 == 0 ? off(note, k)
                                              : on(note, k, 1 + static_cast<int>(random() % 16)));
        }
        // Makes some blocks rebuild the sounding chords. It stands before the counter, so only the
        // taking of the settings is measured, not the setting of them.
        if (block % 50 == 25)
            generator.setSettings(settings);
        tracker.fill(midi, input);
        auto& released = tracker.released;
        const int numSamples = 1 + static_cast<int>(random() % 4096);
        // Counting starts once the test's own work on input, midi and released is done. reset()
        // and process() are the calls it measures.
        const tessaly::test::ScopedAllocationCount count;
        if (block % 100 == 99)
            generator.reset();
        generator.process(midi, numSamples, held, released.data(), static_cast<int>(released.size()));
        EXPECT_EQ(count.count(), 0u) << "block " << block;
    }
}
