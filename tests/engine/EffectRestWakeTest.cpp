// An effect at rest and awake again: each kind, switched on in slot A of the
// default patch, rests once a note's tail has rung out below the silence
// floor, and a note after the long silence comes out of the resting effect as
// it comes out of the same effect kept awake (within -100 dB of the note's
// peak), its onset and tail included: what runs free in it (the reverb's
// modulation, its lines' write positions and ramps) moved on while it rested.

#include "engine/EffectSlotRig.h"
#include "engine/EngineTestSupport.h"

#include "graph/QXVGraphRenderSequence.h"
#include "graph/QXVProcessorGroup.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "nodes/QXVEffectNode.h"
#include "support/AudioMeasure.h"
#include "support/HostSimulator.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace tessaly::test;

namespace
{
using tessaly::test::engine::EffectSlotRig;
constexpr double rate = EffectSlotRig::rate;
constexpr int blockSize = EffectSlotRig::blockSize;

// The slot's effect kept awake when it does not rest.
struct Rig : EffectSlotRig
{
    Rig(int position, bool rests) : EffectSlotRig(position)
    {
        if (effect != nullptr)
            effect->neverRestsForTesting = !rests;
    }
};

struct Kind
{
    const char* name;
    int position;
};
} // namespace

TEST(EffectRestWake, AfterItsTailEachEffectRestsAndWakesAsIfItHadNeverRested)
{
    // The kinds whose free-running parts move on at rest (the chorus, flanger
    // and compressor do not yet: they wake with their LFOs or their detector
    // where they stopped; the delay's default echoes take about 110 s to fall
    // below the floor).
    const Kind kinds[] = {{"filter", 3}, {"EQ", 4},     {"distortion", 5},
                          {"phaser", 6}, {"reverb", 7}, {"shifter", 9}};
    for (const auto& kind : kinds)
    {
        SCOPED_TRACE(kind.name);
        Rig resting(kind.position, true), awake(kind.position, false);
        ASSERT_NE(resting.effect, nullptr);
        // A note, then 30 s of silence: long past every tail.
        const int silence = static_cast<int>(30.0 * rate / blockSize);
        for (auto* r : {&resting, &awake})
            r->note(40, silence);
        EXPECT_TRUE(resting.effect->isSilentForSilentInput()) << "rests after its tail";
        EXPECT_FALSE(awake.effect->isSilentForSilentInput());
        const size_t start = resting.output[0].size();
        for (auto* r : {&resting, &awake})
            r->note(60, 100);
        for (size_t ch = 0; ch < 2; ++ch)
        {
            const auto& a = resting.output[ch];
            const auto& b = awake.output[ch];
            ASSERT_EQ(a.size(), b.size());
            const float loudest = measure::peak(b, start);
            ASSERT_GT(loudest, 1.0e-3f) << "the second note sounds";
            float worst = 0.0f;
            size_t at = start;
            for (size_t i = start; i < a.size(); ++i)
                if (std::abs(a[i] - b[i]) > worst)
                {
                    worst = std::abs(a[i] - b[i]);
                    at = i;
                }
            EXPECT_LE(20.0 * std::log10(std::max(1.0e-30, static_cast<double>(worst / loudest))), -100.0)
                << "channel " << ch << ", sample " << (at - start) << " after the onset";
        }
    }
}

// Soon after a note: each kind rests once the output has stayed below the
// floor for as long as it can hold a sound (the filter's biquads a quarter of
// a second, not the four seconds of a resonant comb; the phaser's stages half
// a second, its LFOs moving on at rest), and the note after the
// gap, the first note's tail and the gap itself come out of the resting
// effect as out of the same effect kept awake (within -100 dB of the peak).
TEST(EffectRestWake, AnEffectThatRestsSoonAfterANoteSoundsAsIfItHadNeverRested)
{
    const Kind kinds[] = {{"filter", 3}, {"EQ", 4}, {"distortion", 5}, {"phaser", 6}, {"shifter", 9}};
    for (const auto& kind : kinds)
    {
        SCOPED_TRACE(kind.name);
        Rig resting(kind.position, true), awake(kind.position, false);
        ASSERT_NE(resting.effect, nullptr);
        const int gap = static_cast<int>(2.0 * rate / blockSize);
        for (auto* r : {&resting, &awake})
            r->note(40, gap);
        EXPECT_TRUE(resting.effect->isSilentForSilentInput()) << "rests within two seconds";
        for (auto* r : {&resting, &awake})
            r->note(60, 100);
        for (size_t ch = 0; ch < 2; ++ch)
        {
            const auto& a = resting.output[ch];
            const auto& b = awake.output[ch];
            ASSERT_EQ(a.size(), b.size());
            const float loudest = measure::peak(b, 0);
            ASSERT_GT(loudest, 1.0e-3f);
            float worst = 0.0f;
            size_t at = 0;
            for (size_t i = 0; i < a.size(); ++i)
                if (std::abs(a[i] - b[i]) > worst)
                {
                    worst = std::abs(a[i] - b[i]);
                    at = i;
                }
            EXPECT_LE(20.0 * std::log10(std::max(1.0e-30, static_cast<double>(worst / loudest))), -100.0)
                << "channel " << ch << ", sample " << at;
        }
    }
}
