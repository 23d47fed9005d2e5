// The morphing LFO: its basic shapes against their textbook forms, the morph,
// level and fade, loop and one-shot phases and the joining random levels.

#include "dsp/modulators/QXVMorphingLFO.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
constexpr float rate = 48000.0f;

std::unique_ptr<QXVMorphingLFO> preparedLFO(juce::int64 seed = 11)
{
    auto lfo = std::make_unique<QXVMorphingLFO>();
    // The seed goes in before prepare, so that levels drawn from then on follow it and two LFOs
    // with one seed run alike.
    lfo->setRandomSeed(seed);
    lfo->prepare(rate, 512.0f);
    return lfo;
}

// The output at a phase, without moving it.
float valueAt(QXVMorphingLFO& lfo, double phase)
{
    // advance moves the phase first and then evaluates, so a step of zero samples reads the shape
    // exactly at the phase set here.
    lfo.phase = phase;
    return lfo.advance(0.0);
}

double triangleReference(double f)
{
    // The triangle runs in step with the sine: 0.5 at phase 0, 1 at a quarter, 0 at three
    // quarters. At 0.9 it is 1.8 - 1.5 = 0.3.
    if (f < 0.25)
        return 0.5 + 2.0 * f;
    if (f < 0.75)
        return 1.5 - 2.0 * f;
    return 2.0 * f - 1.5;
}

double squareReference(double f)
{
    return f <= 0.5 ? 1.0 : 0.0;
}
} // namespace

TEST(MorphingLFO, SineStartsAtHalfPeaksAtAQuarterAndBottomsAtThreeQuarters)
{
    auto lfo = preparedLFO();
    EXPECT_NEAR(valueAt(*lfo, 0.0), 0.5f, 1.0e-6f);
    EXPECT_NEAR(valueAt(*lfo, 0.25), 1.0f, 1.0e-6f);
    EXPECT_NEAR(valueAt(*lfo, 0.75), 0.0f, 1.0e-6f);
    for (double f = 0.0; f < 1.0; f += 0.01)
        ASSERT_NEAR(valueAt(*lfo, f), 0.5 + 0.5 * std::sin(2.0 * 3.14159265358979 * f), 2.0e-6) << f;
}

TEST(MorphingLFO, AThirdOfTheMorphIsTheTriangleAndTheEndIsPracticallyTheSquare)
{
    auto lfo = preparedLFO();
    lfo->shape = 0.33333334f;
    for (double f = 0.0; f < 1.0; f += 0.01)
        ASSERT_NEAR(valueAt(*lfo, f), triangleReference(f), 1.0e-6) << f;

    lfo->shape = 1.0f;
    // Starting at 0.005 keeps the test points clear of the square's jumps at 0 and 0.5. The
    // expected value still holds a trace of the falling ramp, since its weight is 6e-8 and not
    // zero at the end of the morph.
    for (double f = 0.005; f < 1.0; f += 0.01)
        ASSERT_NEAR(valueAt(*lfo, f), 0.99999994 * squareReference(f) + 6.0e-8 * (1.0 - f), 1.0e-7) << f;

    lfo->shape = 0.5f; // halfway between triangle and ramp
    // At a quarter the triangle is 1 and the falling ramp 0.75, so the mix is 0.875.
    for (double f = 0.0; f < 1.0; f += 0.05)
        ASSERT_NEAR(valueAt(*lfo, f), 0.5 * triangleReference(f) + 0.5 * (1.0 - f), 1.0e-5) << f;
}

TEST(MorphingLFO, LevelScalesOrInverts)
{
    auto lfo = preparedLFO();
    lfo->shape = 0.33333334f;
    // A negative level inverts within 0 to 1 before it scales, so the output never drops below
    // zero: at -0.5 the triangle's peak becomes 0 and its lowest point 0.5.
    const std::pair<float, std::function<double(double)>> cases[] = {
        {-1.0f, [](double v) { return 1.0 - v; }},
        {0.5f, [](double v) { return 0.5 * v; }},
        {-0.5f, [](double v) { return 0.5 * (1.0 - v); }}};
    for (const auto& [level, expected] : cases)
    {
        lfo->level = level;
        for (double f = 0.0; f < 1.0; f += 0.1)
            ASSERT_NEAR(valueAt(*lfo, f), expected(triangleReference(f)), 1.0e-6) << level << " at " << f;
    }
}

TEST(MorphingLFO, AFadeAfterARetriggerScalesByItsProgress)
{
    for (const bool fadeOut : {false, true})
    {
        auto lfo = preparedLFO();
        lfo->singleShapeMode = true;
        lfo->singleShapeType = QXVMorphingLFO::square;
        // A frequency of zero holds the phase at 0, where the square is 1, so the output is the
        // fade factor alone.
        lfo->frequency = 0.0;
        lfo->fadeLength = 1000;
        lfo->fadeOut = fadeOut;
        lfo->retrigger();
        EXPECT_EQ(lfo->phase, 0.0);
        // 500 of 1000 samples is half the fade, which is 0.5 in either direction; only the second
        // step tells fading in from fading out.
        EXPECT_NEAR(lfo->advance(500.0), 0.5f, 1.0e-6f);
        EXPECT_TRUE(lfo->fadeActive);
        EXPECT_NEAR(lfo->advance(500.0), fadeOut ? 0.0f : 1.0f, 1.0e-6f);
        EXPECT_FALSE(lfo->fadeActive) << "the fade ends once its length is reached";
    }
}

TEST(MorphingLFO, OneShotStopsAtTheEndAndNeverMovesTheLevelsOn)
{
    auto lfo = preparedLFO();
    lfo->playbackMode = QXVMorphingLFO::oneShot;
    lfo->singleShapeMode = true;
    lfo->singleShapeType = QXVMorphingLFO::ramp;
    lfo->frequency = 10.0;
    lfo->randomValuesChanged = 0;
    const float first = lfo->nextLevelsA[1];
    float last = 1.0f;
    // At 10 Hz a cycle is 4800 samples, so the tenth step reaches the end and the other 90 must
    // leave the phase there. A loop would have gone round more than ten times.
    for (int i = 0; i < 100; ++i)
        last = lfo->advance(512.0);
    EXPECT_EQ(lfo->phase, 1.0);
    EXPECT_EQ(lfo->randomValuesChanged, 0);
    EXPECT_EQ(lfo->nextLevelsA[1], first);
    EXPECT_EQ(last, 0.0f) << "the ramp's end value is held";
}

TEST(MorphingLFO, ALoopStepAcrossSeveralCyclesWrapsOnceAndMovesTheLevelsOnOnce)
{
    auto lfo = preparedLFO();
    lfo->phase = 0.2;
    // From 0.2 the step reaches 3.7, passing three cycle ends at once, and the phase keeps the
    // fraction 0.7.
    lfo->frequency = rate; // one cycle per sample
    lfo->randomValuesChanged = 0;
    const float comingA = lfo->nextLevelsA[2];
    const float comingB = lfo->nextLevelsB[2];
    lfo->advance(3.5);
    EXPECT_NEAR(lfo->phase, 0.7, 1.0e-12);
    EXPECT_EQ(lfo->randomValuesChanged, 1);
    // Moving on shifts the level at index 2 to index 1 and also records it as previous level 2.
    // Moving once for each cycle passed would have pushed it further.
    EXPECT_EQ(lfo->nextLevelsA[1], comingA) << "moved on by exactly one";
    EXPECT_EQ(lfo->previousLevelsA[2], comingA);
    EXPECT_EQ(lfo->previousLevelsB[2], comingB);
}

TEST(MorphingLFO, FullyRandomCyclesStartWhereThePreviousOneEnded)
{
    // Sine and triangle join without a jump at the cycle's end.
    for (const float shape : {0.0f, 0.33333334f})
    {
        auto lfo = preparedLFO(5);
        lfo->shape = shape;
        lfo->randomize = 1.0f;
        lfo->frequency = 1000.0;
        lfo->retrigger();
        lfo->retrigger();
        for (int cycle = 0; cycle < 20; ++cycle)
        {
            // Positions are evaluated in float: 1 - 1e-6 is the last one before 1.
            const float end = valueAt(*lfo, 1.0 - 1.0e-6);
            // At 1000 Hz the step of 1e-5 samples adds about 2e-7 to the phase, enough to pass 1
            // and land near 1e-7. The two positions compared are about 1.1e-6 apart, which at
            // these slopes accounts for only part of the tolerance.
            lfo->phase = 1.0 - 1.0e-7;
            const float start = lfo->advance(1.0e-5); // wraps just past 1
            ASSERT_LT(lfo->phase, 1.0e-6);
            EXPECT_NEAR(start, end, 1.0e-5) << "shape " << shape << " cycle " << cycle;
        }
    }
}

TEST(MorphingLFO, RandomLevelsStayBelowOneAndSeedsRepeat)
{
    auto a = preparedLFO(42), b = preparedLFO(42);
    for (int i = 0; i < 10000; ++i)
    {
        a->retrigger();
        b->retrigger();
        for (const auto* ring : {&a->nextLevelsA, &a->nextLevelsB, &a->previousLevelsA, &a->previousLevelsB})
            for (int k = 0; k < 3; ++k)
            {
                ASSERT_GE((*ring)[k], 0.0f);
                ASSERT_LE((*ring)[k], 0.9999999f);
            }
    }
    // One equal level after 10000 retriggers shows that both random sequences are still in step.
    EXPECT_EQ(a->nextLevelsB[0], b->nextLevelsB[0]);

    QXVMorphingLFO copy;
    // The flag is set beforehand so that its clearing by the copy can be seen.
    copy.randomValuesChanged = 1;
    copy.copyStateFrom(*a);
    EXPECT_EQ(copy.randomValuesChanged, 0);
    EXPECT_EQ(copy.previousLevelsB[2], a->previousLevelsB[2]);
    EXPECT_EQ(copy.segment, a->segment);
    // The copy was neither prepared nor seeded by this test, so equal values must come from the
    // state it took over.
    EXPECT_EQ(copy.sineShape(0.3f, 1.0f), a->sineShape(0.3f, 1.0f));
}

TEST(MorphingLFO, AMillionAdvancesWithWrapsAllocateNothing)
{
    auto lfo = preparedLFO();
    // 4000 Hz is a cycle of 12 samples, so the run includes more than 80000 wraps, each moving the
    // random levels on.
    lfo->frequency = 4000.0;
    lfo->randomize = 0.7f;
    lfo->shape = 0.8f;
    float sum = 0.0f;
    tessaly::test::ScopedAllocationCount allocations;
    for (int i = 0; i < 1000000; ++i)
        sum += lfo->advance(1.0);
    EXPECT_EQ(allocations.count(), 0u);
    // Infinity or NaN from a single step would stay in the sum, so one check at the end covers
    // them all.
    EXPECT_TRUE(std::isfinite(sum));
}
