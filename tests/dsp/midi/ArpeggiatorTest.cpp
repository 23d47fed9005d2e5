/*
 * Drives the arpeggiator with scripted MIDI blocks and checks the notes it plays, the samples they
 * land on and the steps of its pattern. There are two routes into the engine: the pattern helpers
 * push the settings, build a pattern straight from a set of held notes and read it back without
 * processing a block, while run pushes the settings and then lets the tracker feed a block through
 * the engine. Tests edit the shared settings in place, and an edit reaches the engine at the next
 * helper call. Engine and tracker live as long as the fixture, so held keys and the step position
 * carry over from one run to the next within a test.
 */
#include "dsp/midi/QXVArpeggiator.h"

#include "MidiEngineTestSupport.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

namespace
{
using tessaly::test::MidiEvent;
using tessaly::test::noteOffEvent;
using tessaly::test::noteOnEvent;
using Notes = std::vector<int>;
constexpr double sampleRate = 48000.0;

// The values are the numbers written to settings.noteOrder, so they must match the engine's own
// numbering. The enum is unscoped so that they convert to int without a cast; orders 1 and 3 have
// no name here and appear as bare numbers in the single-note loop.
enum Order
{
    up = 0,
    upDown = 2,
    converge = 4,
    diverge = 5,
    rooted = 6,
    pinky = 7,
    cascade = 8,
    rain = 9,
    weaveUp = 10,
    weaveDown = 11,
    skipUp = 12,
    skipDown = 13,
    shuffle = 14,
    randomOrder = 15,
    rndLow = 16,
    rndMid = 17,
    rndHigh = 18,
};

// An arpeggiator on C major (snap mode 1), settings as the owner pushes them.
class ArpeggiatorTest : public ::testing::Test
{
protected:
    ArpeggiatorTest()
    {
        scale.snapMode = 1;
        scale.setRootTypeAndDefaultMask(0, 0);
        settings.active = true;
        settings.noteOrder = up;
        settings.alternateShift = true;
        // Both factors are float on purpose: the product rounds to exactly 240. Multiplying 0.005f
        // in double gives slightly less than 240, which the cast would cut to 239, and the short
        // gate test expects 240.
        settings.shortestNote = static_cast<int>(static_cast<float>(sampleRate) * 0.005f);
        setRhythm(0.125f, 0.5f);
    }

    // With no swing and a start of 0, the default 0.125 s at 48 kHz gives steps of 6000 samples,
    // and a note length of 0.5 gives gates of 3000. The timing tests count on these numbers.
    void setRhythm(float stepSeconds, float noteLength, int pattern = 0)
    {
        settings.rhythm.build(stepSeconds, sampleRate, noteLength, pattern, 0.0f, 1.0f, 0);
    }

    std::vector<MidiEvent> run(const std::vector<MidiEvent>& input, int numSamples = 512)
    {
        arp.setSettings(settings);
        return tracker.run(arp, input, numSamples);
    }

    // The pattern for these held notes, as indexes of the held notes.
    Notes patternIndexes(const Notes& heldNotes)
    {
        arp.setSettings(settings);
        QXVNoteBits bits;
        for (int n : heldNotes)
            bits.set(static_cast<size_t>(n));
        arp.generatePattern(bits);
        Notes out;
        for (int i = 0; i < arp.patternSize(); ++i)
        {
            // A pattern note that is not among the held ones, such as one moved by a shifted
            // repeat, becomes -1. Tests that use shifted repeats therefore compare notes through
            // patternNotes instead.
            const auto found = std::find(heldNotes.begin(), heldNotes.end(), arp.patternStep(i).note);
            out.push_back(found == heldNotes.end() ? -1 : static_cast<int>(found - heldNotes.begin()));
        }
        return out;
    }
    Notes patternNotes(const Notes& heldNotes)
    {
        // Called for its side effect: it leaves the new pattern in arp, and the returned indexes
        // are dropped.
        patternIndexes(heldNotes);
        Notes out;
        for (int i = 0; i < arp.patternSize(); ++i)
            out.push_back(arp.patternStep(i).note);
        return out;
    }

    // Note-ons (absolute sample, note) and note-offs (absolute sample, note, once per note) over `blocks`.
    struct Timeline
    {
        std::vector<std::pair<long, int>> ons, offs;
    };
    // Turns block-relative events into absolute samples, so that runs with different block sizes
    // can be compared. A note-off is recorded when the sixteenth one for the same note and sample
    // arrives, which makes a burst of sixteen count once; smaller groups are left out.
    void collect(Timeline& timeline, const std::vector<MidiEvent>& events, long blockStart)
    {
        std::map<std::pair<long, int>, int> offCounts;
        for (const auto& e : events)
        {
            // Masking the low four bits ignores the channel. A note-on with velocity 0 means a
            // note-off in MIDI, so it must not count as a played step.
            if ((e.status & 0xf0) == 0x90 && e.velocity > 0)
                timeline.ons.emplace_back(blockStart + e.sample, e.note);
            else if ((e.status & 0xf0) == 0x80 && ++offCounts[{blockStart + e.sample, e.note}] == 16)
                timeline.offs.emplace_back(blockStart + e.sample, e.note);
        }
    }

    QXVScale scale;
    // Members are constructed in declaration order, so scale has to stay above arp, which is given
    // its address.
    QXVArpeggiator arp{&scale};
    QXVArpeggiator::Settings settings;
    tessaly::test::HeldNoteTracker tracker;
};
} // namespace

TEST_F(ArpeggiatorTest, OrdersGiveTheirIndexSequences)
{
    // With one held note these orders collapse to a single step, except cascade, which plays its
    // notes in pairs and still gives two.
    for (const int order : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13})
    {
        settings.noteOrder = order;
        EXPECT_EQ(patternIndexes({60}).size(), order == cascade ? 2u : 1u) << order;
    }
    const Notes four{60, 64, 67, 71}, five{60, 62, 64, 65, 67};
    // The expected values are indexes into held: skipUp on five notes, {0, 2, 1, 3, 2, 4}, plays
    // 60, 64, 62, 65, 64, 67. The diverge rows cover both parities: each starts at index 2, then
    // five notes go up first (3, 1, 4, 0) and four go down first (1, 3, 0).
    const struct
    {
        int order;
        Notes held;
        Notes expected;
    } cases[] = {
        {weaveUp, four, {0, 1, 3, 2, 3, 2, 0, 1}}, {weaveDown, four, {0, 3, 1, 2, 1, 2, 0, 3}},
        {skipUp, five, {0, 2, 1, 3, 2, 4}},        {skipDown, five, {4, 2, 3, 1, 2, 0}},
        {diverge, five, {2, 3, 1, 4, 0}},          {diverge, four, {2, 1, 3, 0}},
        {converge, five, {0, 4, 1, 3, 2}},         {upDown, four, {0, 1, 2, 3, 2, 1}},
        {rooted, four, {0, 1, 0, 2, 0, 3}},        {pinky, four, {0, 3, 1, 3, 2, 3}},
        {cascade, four, {1, 0, 2, 1, 3, 2}},       {rain, four, {2, 3, 1, 2, 0, 1}},
    };
    for (const auto& c : cases)
    {
        settings.noteOrder = c.order;
        EXPECT_EQ(patternIndexes(c.held), c.expected) << "order " << c.order;
    }

    // Shuffle permutes; the random orders draw held indexes.
    const Notes sixteen{36, 38, 40, 41, 43, 45, 47, 48, 50, 52, 53, 55, 57, 59, 60, 62};
    settings.noteOrder = shuffle;
    // Sorting the shuffled indexes must give 0 to 15 again, which shows that each held note occurs
    // exactly once; a draw that could repeat a note would fail here.
    auto shuffled = patternIndexes(sixteen);
    std::sort(shuffled.begin(), shuffled.end());
    Notes all(16);
    for (int i = 0; i < 16; ++i)
        all[static_cast<size_t>(i)] = i;
    EXPECT_EQ(shuffled, all);
    for (const int order : {randomOrder, rndLow, rndMid, rndHigh})
    {
        settings.noteOrder = order;
        // Averages 200 x 16 = 3200 drawn indexes. An even spread over 0 to 15 has a mean of 7.5,
        // so the low and high orders must lean at least one index away from it, while the other
        // two must stay within 0.8.
        double mean = 0.0;
        for (int round = 0; round < 200; ++round)
        {
            const auto drawn = patternIndexes(sixteen);
            ASSERT_EQ(drawn.size(), 16u);
            for (int index : drawn)
            {
                ASSERT_GE(index, 0);
                ASSERT_LE(index, 15);
                mean += index / (200.0 * 16.0);
            }
        }
        if (order == rndLow)
        {
            EXPECT_LT(mean, 6.5);
        }
        if (order == rndHigh)
        {
            EXPECT_GT(mean, 8.5);
        }
        if (order == rndMid || order == randomOrder)
        {
            EXPECT_NEAR(mean, 7.5, 0.8);
        }
    }
}

TEST_F(ArpeggiatorTest, RepeatsShiftByScaleDegreesFoldAndRotate)
{
    settings.extraRepeats = 2;
    settings.shift = 2;
    settings.alternateShift = false;
    EXPECT_EQ(patternNotes({60, 64}), (Notes{60, 64, 64, 67, 67, 71}));
    // Each copy moves two degrees up in C major: 60, 64 becomes 64, 67 and then 67, 71.
    // Alternating plays the second copy backwards, so 64, 67 turns into 67, 64 and the third copy
    // runs forwards again.
    settings.alternateShift = true;
    EXPECT_EQ(patternNotes({60, 64}), (Notes{60, 64, 67, 64, 67, 71}));

    // Folding moves by whole octaves until the note fits 0 to 127, which keeps its pitch class:
    // 140 - 24 = 116 and -13 + 24 = 11.
    EXPECT_EQ(QXVArpeggiator::foldIntoRange(128), 116);
    EXPECT_EQ(QXVArpeggiator::foldIntoRange(140), 116);
    EXPECT_EQ(QXVArpeggiator::foldIntoRange(-1), 11);
    EXPECT_EQ(QXVArpeggiator::foldIntoRange(-13), 11);
    EXPECT_EQ(QXVArpeggiator::foldIntoRange(127), 127);
    settings.shift = 14; // two octaves up per copy
    // The copies would be 144 and 168; taking off two and four octaves brings both back to 120.
    EXPECT_EQ(patternNotes({120}), (Notes{120, 120, 120}));

    settings.extraRepeats = 0;
    settings.stepOffset = -1;
    EXPECT_EQ(patternNotes({60, 64, 67, 71}), (Notes{71, 60, 64, 67}));
    for (const std::int64_t offset :
         {std::int64_t{std::numeric_limits<int>::min()}, std::int64_t{std::numeric_limits<int>::max()}})
    {
        settings.stepOffset = offset;
        const auto rotated = patternNotes({60, 64, 67, 71});
        ASSERT_EQ(rotated.size(), 4u);
        // Adding 4 before the second modulo keeps a negative remainder in range. The smallest int
        // is a multiple of 4 and starts at 60; the largest leaves 3 and starts at 71.
        EXPECT_EQ(rotated[0], (Notes{60, 64, 67, 71})[static_cast<size_t>((offset % 4 + 4) % 4)]);
    }
    // Many held notes and the most repeats stay inside the pattern's room.
    settings.stepOffset = 0;
    // Four notes give 6 steps in this order, so 128 notes give 254 and 41 copies would need 10414.
    // The pattern has to stop at maxPatternSteps instead.
    settings.noteOrder = upDown;
    settings.extraRepeats = 40;
    Notes many;
    for (int n = 0; n < 128; ++n)
        many.push_back(n);
    EXPECT_EQ(patternNotes(many).size(), static_cast<size_t>(QXVArpeggiator::maxPatternSteps));
}

TEST_F(ArpeggiatorTest, StepsAndGatesLandOnTheSameSamplesForEveryBlockSize)
{
    // Keys at absolute sample 612; steps of 6000 samples, gates of 3000.
    std::vector<int> sizes{1, 64, 512, 4096, 0};
    for (const int size : sizes)
    {
        QXVArpeggiator engine(&scale);
        tessaly::test::HeldNoteTracker keys;
        std::mt19937 random(11);
        Timeline timeline;
        long start = 0;
        bool pressed = false;
        const long keyAt = 612;
        const long end = 48000 * 4;
        // An empty first call: the keys do not come with the very first block.
        keys.run(engine, {}, 0);
        while (start < end)
        {
            // Size 0 selects random lengths from 1 to 4096; the fixed seed makes them the same on
            // every run.
            const int n = size > 0 ? size : 1 + static_cast<int>(random() % 4096);
            std::vector<MidiEvent> input;
            if (!pressed && keyAt < start + n)
            {
                // Never negative: had the key sample been in an earlier block, pressed would
                // already be set. Blocks of 512 put the keys at 612 - 512 = 100 in the second
                // block.
                const int at = static_cast<int>(keyAt - start);
                for (int note : {60, 64, 67})
                    input.push_back(noteOnEvent(note, at));
                pressed = true;
            }
            engine.setSettings(settings);
            collect(timeline, keys.run(engine, input, n), start);
            start += n;
        }
        const long firstStep = timeline.ons.empty() ? -1 : timeline.ons.front().first;
        // The key lands on a block's first sample only for some sizes: then the first step is there.
        const long expectedFirst = (keyAt % (size > 0 ? size : 1) == 0 && size > 0) ? keyAt : keyAt - 1;
        // 612 is a multiple of 1, so one-sample blocks expect 612; sizes 64, 512 and 4096 leave a
        // remainder and expect 611. Random blocks have no fixed first sample, so for them only the
        // spacing from the first step is checked.
        if (size != 0)
        {
            EXPECT_EQ(firstStep, expectedFirst) << size;
        }
        ASSERT_FALSE(timeline.ons.empty());
        for (size_t k = 0; k < timeline.ons.size(); ++k)
        {
            EXPECT_EQ(timeline.ons[k].first, firstStep + 6000L * static_cast<long>(k)) << size;
            EXPECT_EQ(timeline.ons[k].second, (Notes{60, 64, 67})[k % 3]) << size;
        }
        // The input keys' own note-offs at their block's start are not the steps'.
        timeline.offs.erase(std::remove_if(timeline.offs.begin(), timeline.offs.end(),
                                           [&](const auto& off) { return off.first <= firstStep; }),
                            timeline.offs.end());
        // The last note may still be sounding when the run stops, so one note-off may be missing.
        // The loop below pairs offs with ons by position, which is why the input keys' own offs
        // had to be removed first.
        ASSERT_GE(timeline.offs.size(), timeline.ons.size() - 1);
        for (size_t k = 0; k < timeline.offs.size(); ++k)
            EXPECT_EQ(timeline.offs[k].first, timeline.ons[k].first + 3000) << size;
    }
}

TEST_F(ArpeggiatorTest, SkipShortGatesReleasesAndAddedNotes)
{
    // Skip probability 1: nothing plays, yet the pattern advances.
    settings.skipProbability = 1.0f;
    std::vector<MidiEvent> all;
    for (int block = 0; block < 20; ++block) // steps at 0 and 6000 skipped
    {
        const auto events =
            run(block == 0 ? std::vector<MidiEvent>{noteOnEvent(60), noteOnEvent(64), noteOnEvent(67)}
                           : std::vector<MidiEvent>{},
                512);
        for (const auto& e : events)
            EXPECT_NE(e.status, 0x90);
    }
    settings.skipProbability = 0.0f;
    std::vector<MidiEvent> played;
    // The 20 silent blocks covered 10240 samples, so the third step, at 12000, falls in the fourth
    // block here. Stopping at the first note keeps later steps out of the list.
    for (int block = 0; block < 12 && played.empty(); ++block)
        for (const auto& e : run({}))
            if (e.status == 0x90)
                played.push_back(e);
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].note, 67); // third step

    // A gate below 5 ms sounds 240 samples.
    QXVArpeggiator shortGates(&scale);
    // A note length of 0.001 asks for about 6 of the step's 6000 samples, far below shortestNote,
    // so the engine has to stretch the gate to 240.
    settings.rhythm.build(0.125f, sampleRate, 0.001f, 0, 0.0f, 1.0f, 0);
    shortGates.setSettings(settings);
    tessaly::test::HeldNoteTracker keys;
    const auto events = keys.run(shortGates, {noteOnEvent(60, 0)}, 512);
    int onAt = -1, offAt = -1;
    for (const auto& e : events)
    {
        if (e.status == 0x90)
            onAt = e.sample;
        // Takes the first note-off after the step has begun; one that comes before it, for the
        // input key itself, is passed over.
        if (e.status == 0x80 && e.note == 60 && offAt < 0 && onAt >= 0)
            offAt = e.sample;
    }
    EXPECT_EQ(onAt, 0);
    EXPECT_EQ(offAt, 240);
}

TEST_F(ArpeggiatorTest, ReleasingRestartsAddingKeepsThePosition)
{
    const auto stepsPlayed = [&](int steps)
    {
        Notes notes;
        // Blocks of 500 samples hold at most one step, as steps are 6000 apart, so the list ends
        // with exactly the number asked for and the next call goes on from there.
        while (static_cast<int>(notes.size()) < steps)
            for (const auto& e : run({}, 500))
                if (e.status == 0x90)
                    notes.push_back(e.note);
        return notes;
    };
    Notes first;
    for (const auto& e : run({noteOnEvent(60), noteOnEvent(64), noteOnEvent(67)}, 500))
        if (e.status == 0x90)
            first.push_back(e.note);
    EXPECT_EQ(first, Notes{60});
    EXPECT_EQ(stepsPlayed(1), Notes{64});
    run({noteOnEvent(71)}, 1); // adding keeps the position: 67 next
    EXPECT_EQ(stepsPlayed(2), (Notes{67, 71}));
    run({noteOffEvent(64)}, 1); // releasing restarts at the first step
    EXPECT_EQ(stepsPlayed(3), (Notes{60, 67, 71}));
}

TEST_F(ArpeggiatorTest, OneShotPlaysOnceAndANewKeyRestartsIt)
{
    settings.oneShot = true;
    Notes notes;
    const auto play = [&](const std::vector<MidiEvent>& input, int blocks)
    {
        // The input goes in with the first block only, and the keys stay held after it. Sixty
        // blocks of 1000 samples have room for ten steps, so a pattern that looped would give more
        // notes than expected.
        for (int block = 0; block < blocks; ++block)
            for (const auto& e : run(block == 0 ? input : std::vector<MidiEvent>{}, 1000))
                if (e.status == 0x90)
                    notes.push_back(e.note);
    };
    play({noteOnEvent(60), noteOnEvent(64)}, 60);
    EXPECT_EQ(notes, (Notes{60, 64}));
    notes.clear();
    play({noteOnEvent(67)}, 60);
    EXPECT_EQ(notes, (Notes{60, 64, 67}));
}

TEST_F(ArpeggiatorTest, SwitchingOffResoundsTheHeldKeysOnTheirChannels)
{
    run({noteOnEvent(60, 5, 3, 90), noteOnEvent(64, 5, 7, 50)}, 4000);
    settings.active = false;
    const auto events = run({}, 512);
    // Status 0x92 is a note-on for channel 3 and 0x96 one for channel 7: the low four bits hold
    // the channel minus one. The velocities are those of the original key presses.
    EXPECT_NE(std::find(events.begin(), events.end(), MidiEvent{1, 0x92, 60, 90}), events.end());
    EXPECT_NE(std::find(events.begin(), events.end(), MidiEvent{1, 0x96, 64, 50}), events.end());
    // Inactive afterwards: the input passes unchanged.
    const std::vector<MidiEvent> input{noteOnEvent(62, 3), {5, 0xb0, 1, 64}, noteOffEvent(62, 9)};
    EXPECT_EQ(run(input), input);
}

TEST_F(ArpeggiatorTest, WorstCaseBlocksAllocateNothing)
{
    settings.extraRepeats = 7;
    settings.shift = 1;
    // The average step is 0.015625 s, or 750 samples. The steep curve makes the first steps long
    // and pushes the last ones down to the one-sample minimum, so a single block can hold many
    // steps.
    settings.rhythm.build(60.0f / 120.0f / 32.0f, sampleRate, 0.9f, 25, 0.0f, 10.0f, 0);
    juce::MidiBuffer midi;
    // Buffers get their room before the loop, so that their growth is not mistaken for an
    // allocation by the engine.
    midi.ensureSize(65536);
    std::mt19937 random(5);
    std::vector<MidiEvent> input;
    input.reserve(64);
    tracker.released.reserve(64);
    for (int block = 0; block < 600; ++block)
    {
        // Moves to the next order after 30 blocks. Switching off for one block in 97, first at
        // block 50, also takes the engine through stopping and resuming while keys are held.
        settings.noteOrder = static_cast<int>(block / 30) % QXVArpeggiator::numOrders;
        settings.active = block % 97 != 50;
        input.clear();
        for (int k = 0; k < 8; ++k)
        {
            const int note = 40 + static_cast<int>(random() % 40);
            input.push_back(random() % 3 == 0 ? noteOffEvent(note, k)
                                              : noteOnEvent(note, k, 1 + static_cast<int>(random() % 16)));
        }
        midi.clear();
        tracker.fill(midi, input);
        const int numSamples = 1 + static_cast<int>(random() % 4096);
        // Counting starts after the input is prepared, so it covers just setSettings, the
        // occasional reset and process. The reset comes between the other two, which tests a
        // restart with keys already down.
        const tessaly::test::ScopedAllocationCount count;
        arp.setSettings(settings);
        if (block % 150 == 149)
            arp.reset();
        arp.process(midi, numSamples, tracker.held, tracker.released.data(),
                    static_cast<int>(tracker.released.size()));
        EXPECT_EQ(count.count(), 0u) << "block " << block;
    }
}
