// The synth node's published responses of the two voice filters: they follow
// the newest sounding voice, move on only when that voice or its filter's
// design changes, agree with the sound the voice's filter makes, and are
// published without an allocation.

#include "nodes/VoiceRenderRig.h"

#include "support/AllocationCounter.h"

#include <cmath>

using namespace tessaly::test;
using namespace tessaly::test::voice;

namespace
{
struct SnapshotRig : Rig
{
    explicit SnapshotRig(int block = 512) : Rig(48000.0, block)
    {
        set("Wavetable1Active", true);
        set("Filter1Active", true);
        set("Filter1Mode", 1);
        set("Filter2Active", true);
        set("Filter2Mode", 3);
        set("Filter1_ProcessTable1", true);
        setParameter("Filter1Cutoff", 800.0f);
    }
    std::uint64_t number(int filter) { return synth().getVoiceFilterSnapshot(filter).getPublicationNumber(); }
};

// The measured gain in dB of a sine at f through a fresh filter with the given settings.
double measuredGainDb(const QXVDorrelFilterSettings& settings, double f, double rate)
{
    QXVDorrelFilter filter;
    filter.prepare(static_cast<float>(rate), 512.0f);
    filter.updateSettings(settings, true);
    const int settle = static_cast<int>(rate * 0.5), measure = static_cast<int>(rate * 0.5);
    double inSum = 0.0, outSum = 0.0;
    for (int i = 0; i < settle + measure; ++i)
    {
        const float x = static_cast<float>(std::sin(2.0 * juce::MathConstants<double>::pi * f * i / rate));
        float l = x, r = x;
        filter.processSample(l, r);
        if (i >= settle)
        {
            inSum += static_cast<double>(x) * x;
            outSum += static_cast<double>(l) * l;
        }
    }
    return 10.0 * std::log10(outSum / inSum);
}
} // namespace

TEST(VoiceFilterSnapshot, FollowsTheNewestVoiceAndMovesOnlyOnAChange)
{
    SnapshotRig rig;
    rig.render(2048);
    EXPECT_EQ(rig.synth().getFollowedFilterVoice(), -1) << "no voice sounds";
    EXPECT_EQ(rig.number(1), 0u);

    rig.noteOn(60);
    rig.render(512);
    const int first = rig.synth().getFollowedFilterVoice();
    ASSERT_GE(first, 0);
    const auto n1 = rig.number(1), n2 = rig.number(2);
    EXPECT_GT(n1, 0u);
    EXPECT_GT(n2, 0u);

    // Nothing changes: nothing is published.
    rig.render(4096);
    EXPECT_EQ(rig.number(1), n1);
    EXPECT_EQ(rig.number(2), n2);

    // A new cutoff changes filter 1's design, not filter 2's.
    rig.setParameter("Filter1Cutoff", 2000.0f);
    rig.render(4096);
    const auto moved = rig.number(1);
    EXPECT_GT(moved, n1);
    EXPECT_EQ(rig.number(2), n2);
    rig.render(4096);
    EXPECT_EQ(rig.number(1), moved) << "the ramp has ended";

    // A second note is the newest voice: both filters publish it at once.
    rig.noteOn(67);
    rig.render(512);
    const int second = rig.synth().getFollowedFilterVoice();
    EXPECT_NE(second, first);
    EXPECT_GT(rig.number(1), moved);
    EXPECT_GT(rig.number(2), n2);
    QXVDorrelFilterResponse record;
    ASSERT_GT(rig.synth().getVoiceFilterSnapshot(1).read(record), 0u);
    EXPECT_EQ(record.filterMode, 1);
    EXPECT_NEAR(rig.synth().getVoiceFilterMix(1), 1.0f, 1.0e-6f);
}

TEST(VoiceFilterSnapshot, ThePublishedResponseIsTheGainOfTheVoicesFilter)
{
    SnapshotRig rig;
    rig.setParameter("Filter1NormResonance", 0.4f);
    rig.noteOn(57);
    rig.render(8192);
    const int voice = rig.synth().getFollowedFilterVoice();
    ASSERT_GE(voice, 0);
    QXVDorrelFilterResponse record;
    ASSERT_GT(rig.synth().getVoiceFilterSnapshot(1).read(record), 0u);
    const auto settings = rig.handler().voices[static_cast<size_t>(voice)]->filter1Module.filter.settings;
    for (const double f : {50.0, 100.0, 200.0, 400.0, 700.0, 1000.0, 2000.0, 4000.0, 8000.0, 15000.0})
    {
        float left = 0.0f, right = 0.0f;
        record.getMagnitude(static_cast<float>(f), left, right);
        const double published = 20.0 * std::log10(std::max(1.0e-6f, left));
        const double measured = measuredGainDb(settings, f, rig.sampleRate);
        if (measured < -80.0)
            continue; // below what a float sine can show
        EXPECT_NEAR(published, measured, 0.5) << f << " Hz";
    }
}

TEST(VoiceFilterSnapshot, PublishingAllocatesNothingInBlocksOfAnySize)
{
    SnapshotRig rig(4096);
    rig.noteOn(60);
    rig.render(8192);
    int note = 61;
    juce::AudioBuffer<float> buffer(rig.synth().getTotalNumOutputChannels(), 4096);
    for (const int block : {1, 7, 64, 512, 4096})
    {
        rig.noteOn(note++);
        rig.setParameter("Filter1Cutoff", 300.0f + static_cast<float>(block));
        buffer.setSize(buffer.getNumChannels(), block, false, false, true);
        const auto before = rig.number(1);
        {
            ScopedAllocationCount allocations;
            for (int i = 0; i < 4; ++i)
            {
                buffer.clear();
                rig.synth().processBlock(buffer, rig.midi);
                rig.midi.clear();
            }
            EXPECT_EQ(allocations.count(), 0u) << "blocks of " << block;
        }
        EXPECT_GT(rig.number(1), before) << "the new voice was published";
    }
}
