// Playing again after the host's transport stopped: the stop fades each node
// out, resets it and fades it back in, and the next play's first note must
// sound as it did the first time. A host exporting a project twice does
// exactly this (play, stop with everything silent, play again from the start):
// the synth and the effects lie skipped on silence when the stop comes.

#include "engine/EffectSlotRig.h"
#include "support/AudioMeasure.h"

#include <gtest/gtest.h>

#include <vector>

using tessaly::test::measure::rms;
using tessaly::test::measure::toDecibels;

namespace
{
using tessaly::test::engine::EffectSlotRig;
constexpr double rate = EffectSlotRig::rate;
constexpr int blockSize = EffectSlotRig::blockSize;
constexpr int noteBlocks = 38; // about 0.4 s

struct Rig : EffectSlotRig
{
    using EffectSlotRig::EffectSlotRig;

    // Plays from the start: a note, then `silence` blocks. Returns where the note began in `output`.
    size_t play(int silence)
    {
        playHead.setTimeInSamples(0);
        playHead.setPlaying(true);
        const size_t start = output[0].size();
        note(noteBlocks, silence);
        return start;
    }

    void stop(int blocks)
    {
        playHead.setPlaying(false);
        for (int b = 0; b < blocks; ++b)
            block();
    }
};

struct Case
{
    const char* name;
    int position;
};
// The default sound alone and with each effect that fades on a stop.
const Case cases[] = {{"no effect", 0},  {"chorus", 1}, {"delay", 2},  {"EQ", 4},
                      {"distortion", 5}, {"reverb", 7}, {"shifter", 9}};

// The note's level from `skip` samples after its start to its end, in dB.
double noteLevel(const std::vector<float>& output, size_t start, size_t skip)
{
    return toDecibels(rms(output, start + skip, start + static_cast<size_t>(noteBlocks * blockSize)));
}
} // namespace

TEST(PlayAgainAfterStop, TheFirstNoteOfThePlayAfterAStopOnSilenceSoundsAsBefore)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rig rig(c.position);
        // 3 s after the note: the synth and the effect are silent when the transport stops.
        const int silence = static_cast<int>(3.0 * rate / blockSize);
        const auto first = rig.play(silence);
        rig.stop(20);
        const auto second = rig.play(silence);
        const double before = noteLevel(rig.output[0], first, 0), after = noteLevel(rig.output[0], second, 0);
        EXPECT_GT(before, -40.0);
        EXPECT_NEAR(after, before, 0.5) << "the second play's note, against the first's";
    }
}

TEST(PlayAgainAfterStop, APlayThatStartsWhileTheStopsFadeRunsKeepsItsFirstNote)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rig rig(c.position);
        // The note still sounds when the transport stops, and plays again a block later.
        const auto first = rig.play(4);
        rig.stop(1);
        const auto second = rig.play(0);
        // Past the fade-in of 40 ms the note is as loud as the first time.
        const auto skip = static_cast<size_t>(0.05 * rate);
        const double before = noteLevel(rig.output[0], first, skip),
                     after = noteLevel(rig.output[0], second, skip);
        EXPECT_GT(before, -40.0);
        EXPECT_NEAR(after, before, 1.0) << "the note begun during the stop's fade, against the first";
    }
}
