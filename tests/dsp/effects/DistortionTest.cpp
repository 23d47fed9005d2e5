// The distortion's shaping algorithms against their definitions written out
// again in double, the stateful noise and sample families' edge cases, and
// the two-stage, two-pass chain.

#include "DistortionReference.h"
#include "dsp/blocks/QXVShapingFunctions.h"
#include "dsp/effects/tone/QXVMultiJorvinDistortion.h"
#include "dsp/filters/FilterReference.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace ref = tessaly::test::reference;
namespace dist = tessaly::test::distortion;

namespace
{
// Both ends of the range, a point just inside each and two between, so a shape that branches at
// exactly 0 or 1 is checked at the end and right beside it.
constexpr float amounts[] = {0.0f, 0.01f, 0.2f, 0.5f, 0.99f, 1.0f};

// The eighteen stateless algorithms in the order of the reference table.
struct StatelessSet
{
    QXVBitDegredation bit;
    QXVWavefoldDegredation wavefold;
    QXVWaveshapeDegredation waveshape;

    // Index 0 to 5 goes to the bit family, 6 to 11 to wavefold and 12 to 17 to waveshape, so 14
    // runs waveshape.algorithms[2]. The algorithm rewrites x in place; x is this function's own
    // copy, so the caller's sample stays as it was.
    float run(int index, float x, float a)
    {
        if (index < 6)
            bit.algorithms[static_cast<size_t>(index)]->process(x, a);
        else if (index < 12)
            wavefold.algorithms[static_cast<size_t>(index - 6)]->process(x, a);
        else
            waveshape.algorithms[static_cast<size_t>(index - 12)]->process(x, a);
        return x;
    }
};

// Anything that is not a noise object is taken to be a sample object. The static_cast is
// unchecked, so passing a third type derived from the base would be undefined behaviour.
float run(QXVStatefulDegredationBase& object, float x)
{
    if (auto* noise = dynamic_cast<QXVNoiseDegredation*>(&object))
        noise->processSample(x);
    else
        static_cast<QXVSampleDegredation&>(object).processSample(x);
    return x;
}

// The amount is written after prepare because prepare itself leaves it at 1. setValueAndTarget
// sets both ends of the ramp, so the first sample already runs at the wanted amount.
template <typename Object> std::unique_ptr<Object> prepared(int variant, float amount, float rate = 44100.0f)
{
    auto object = std::make_unique<Object>();
    object->prepare(rate, 512.0f);
    object->variant = variant;
    object->parameters[0].setValueAndTarget(amount);
    return object;
}

// The first algorithm goes to stage 1 and the second to stage 0, the order in which setParameters
// takes them. Smoothing is off, so the settings hold from the first sample. Tests that need moving
// amounts switch smoothing on again and call setParameters a second time with false as its last
// argument.
std::unique_ptr<QXVMultiJorvinDistortion> distortion(int stage1Algorithm, int stage0Algorithm, int passes,
                                                     float blend = 0.0f)
{
    auto d = std::make_unique<QXVMultiJorvinDistortion>();
    d->prepare(48000.0f, 256.0f);
    d->setSmoothingEnabled(false);
    d->setParameters(0.6f, 0.35f, blend, stage1Algorithm, stage0Algorithm, passes, false, true);
    return d;
}
} // namespace

TEST(ShapingFunctions, SharedFunctionsAgainstTheirTargets)
{
    EXPECT_EQ(QXVShaping::rationalSoftClip(3.0f), 1.0f);
    // The parabolic form's own largest deviation from the sine is 1.632e-3 (near 0.20 and 2.94).
    double worst = 0.0;
    for (double v = -3.1415927; v <= 3.1415927; v += 0.0005)
        worst = std::max(worst, std::abs(QXVShaping::parabolicSine(static_cast<float>(v)) - std::sin(v)));
    // The worst deviation is held from both sides. The lower bound matters as well: a more exact
    // sine in place of the parabola would change the sound and fail here.
    EXPECT_LT(worst, 1.64e-3);
    EXPECT_GT(worst, 1.62e-3);
    for (double v = -1.5707963; v <= 1.5707963; v += 0.0005)
        ASSERT_NEAR(QXVShaping::rationalSine(static_cast<float>(v)), std::sin(v), 1.0e-6) << v;
    const std::pair<float (*)(float), int> chebyshev[] = {
        {QXVShaping::chebyshev3, 3}, {QXVShaping::chebyshev4, 4}, {QXVShaping::chebyshev5, 5},
        {QXVShaping::chebyshev6, 6}, {QXVShaping::chebyshev7, 7}, {QXVShaping::chebyshev9, 9}};
    // On -1 to 1 the Chebyshev polynomial of degree n equals cos(n acos(s)), which gives a
    // reference that shares no coefficients with the code. The loop must not step past 1, where
    // acos returns NaN.
    for (const auto& [function, n] : chebyshev)
        for (double s = -1.0; s <= 1.0; s += 0.001)
            ASSERT_NEAR(function(static_cast<float>(s)), std::cos(n * std::acos(s)), 1.0e-5)
                << n << " at " << s;
    EXPECT_EQ(QXVShaping::bitMask(0.0f, 0x7FFF), 0.0f);
    EXPECT_EQ(QXVShaping::bitMask(-1.0f, 0x7FFF), -1.0f);
    // 0x7FFF is 32767, so the expected value is exactly 1: oversized input ends at full scale.
    EXPECT_EQ(QXVShaping::bitMask(1.0e9f, 0x7FFF), 0x7FFF / 32767.0f); // no overflow of the integer
    // The bare cubic x - x^3/3 would give 2 - 8/3 = -0.667 at 2. The positive 2/3 expected here is
    // its value at 1, so the input has to be limited to 1 before the cubic.
    EXPECT_FLOAT_EQ(QXVShaping::cubicClip(2.0f), 0.6666667f);
    EXPECT_FLOAT_EQ(QXVShaping::cubicClip(-1.0f), -0.6666667f);
    EXPECT_FLOAT_EQ(QXVShaping::cubicClip(0.5f), 0.5f - 0.125f / 3.0f);
}

TEST(DegradationAlgorithms, AllEighteenFollowTheirDefinitionsAwayFromSteps)
{
    StatelessSet set;
    for (int index = 0; index < 18; ++index)
        for (const float a : amounts)
        {
            int compared = 0, skipped = 0;
            for (int i = -2000; i <= 2000; ++i)
            {
                // The grid runs from about -4 to 4 in steps of 0.002. The small offset keeps it
                // off zero and off round values, where steps and folds tend to lie.
                const float x = static_cast<float>(i) * 0.002f + 0.0001234f;
                // The reference raises this flag when the sample lies close to a jump, where float
                // and double may land on different sides. It is cleared before each call so that
                // one sample's flag cannot cause the next to be skipped.
                dist::nearStep = false;
                const double want = dist::stateless[index](x, a);
                if (dist::nearStep)
                {
                    ++skipped;
                    continue;
                }
                ++compared;
                ASSERT_NEAR(set.run(index, x, a), want, 2.0e-5)
                    << "algorithm " << index << " a " << a << " x " << x;
            }
            // Guards against a test that passes by skipping: of the 4001 points at most 666 may be
            // left out for each algorithm and amount.
            EXPECT_GT(compared, 5 * skipped) << "algorithm " << index << " a " << a;
        }
}

TEST(DegradationAlgorithms, SilenceStaysSilentAndInfinitiesStayFinite)
{
    StatelessSet set;
    for (int index = 0; index < 18; ++index)
        for (const float a : amounts)
        {
            EXPECT_EQ(set.run(index, 0.0f, a), 0.0f) << index << " " << a;
            for (const float x :
                 {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()})
            {
                // Infinities go through the whole distortion rather than the bare algorithm, with
                // opposite signs in the two channels and two passes, so the second pass also has
                // to cope with what the first one made of them. A new object for each case keeps
                // state from carrying over.
                QXVMultiJorvinDistortion d;
                d.prepare(48000.0f, 64.0f);
                // In the distortion's numbering the waveshapes start at 18, not at 12 as in
                // StatelessSet, so index 14 becomes algorithm 20.
                const int algorithm = index < 12 ? index : index + 6;
                d.setParameters(a, a, 0.0f, algorithm, algorithm, 2, false, true);
                float l = x, r = -x;
                d.processSample(l, r);
                EXPECT_TRUE(std::isfinite(l) && std::isfinite(r)) << algorithm << " " << a;
            }
        }
}

TEST(DegradationAlgorithms, NamedCasesOfThePart)
{
    StatelessSet set;
    // Clean round quantises to 2^(8 (0.75 a - 1)): 0.25 at a = 1 (halves away from zero).
    const double afterStep = dist::R(dist::C(3.0 * 0.25) / 2.0);
    // With a step of 0.25 the borders lie at 0.125 and 0.375: 0.1249 rounds to 0, while 0.1251 and
    // 0.3749 both round to 0.25 and share one expected value. -0.125 is exact in float, sits right
    // on a border and goes to -0.25.
    EXPECT_EQ(set.run(0, 0.1249f, 1.0f), 0.0f);
    EXPECT_NEAR(set.run(0, 0.1251f, 1.0f), afterStep, 1.0e-6);
    EXPECT_NEAR(set.run(0, 0.3749f, 1.0f), afterStep, 1.0e-6);
    EXPECT_NEAR(set.run(0, -0.125f, 1.0f), -afterStep, 1.0e-6);
    // At a = 0.04 the step of 2^-7.76 fades in; at a = 0 the input passes unquantised (steps 1/256 at weight
    // 0).
    EXPECT_NEAR(set.run(0, 0.3f, 0.0f), dist::R(dist::C(0.3)), 1.0e-6);

    // Insig at a = 0 is C(C(x)).
    for (const float x : {-5.0f, -0.7f, 0.01f, 0.4f, 2.9f})
        EXPECT_NEAR(set.run(2, x, 0.0f), dist::C(dist::C(x)), 1.0e-6) << x;

    // Edge fold: (2a + 1)|x| = 3 folds once, to 1; 9 folds to 7, then 3.
    EXPECT_NEAR(set.run(7, 1.0f, 1.0f), dist::C(1.0) / 2.0, 1.0e-6);
    EXPECT_NEAR(set.run(7, 3.0f, 1.0f), dist::C(3.0) / 2.0, 1.0e-6);
    // At a = 0 the gain 2a + 1 is 1, so 3 again folds once to 1, and the input's negative sign
    // comes back on the result.
    EXPECT_NEAR(set.run(7, -3.0f, 0.0f), -dist::C(dist::C(1.0)), 1.0e-6);

    // Bounce clip at a = 0: C(C(|x|)) with the input's sign.
    for (const float x : {-4.0f, -0.3f, 0.2f, 1.7f})
        EXPECT_NEAR(set.run(14, x, 0.0f), dist::sign(x) * dist::C(dist::C(std::abs(x))), 1.0e-6) << x;

    // The algorithms that begin with C(x) see +-1 beyond |x| = 3.
    for (const int index : {1, 3, 4, 5, 16, 17})
        for (const float a : amounts)
            for (const float x : {3.5f, 10.0f, 1.0e30f})
            {
                // Equality is exact because every input beyond 3 enters the rest of the algorithm
                // as the same value. Without that limit 1e30 would leave the float range as soon
                // as it was squared.
                EXPECT_EQ(set.run(index, x, a), set.run(index, 3.0f, a)) << index << " " << a << " " << x;
                EXPECT_EQ(set.run(index, -x, a), set.run(index, -3.0f, a)) << index << " " << a << " " << x;
            }
}

TEST(DegradationFamilies, StartWithAlgorithmZeroAndSelectByIndex)
{
    QXVBitDegredation bit;
    EXPECT_EQ(bit.selectedIndex, 0);
    EXPECT_EQ(bit.activeAlgorithm, bit.algorithms[0].get());
    bit.select(4);
    EXPECT_EQ(bit.activeAlgorithm, bit.algorithms[4].get());
    // Six algorithms exist, so 9 is limited to the last index, 5, instead of reading past the end.
    bit.select(9);
    EXPECT_EQ(bit.selectedIndex, 5);
}

TEST(NoiseAndSampleDegradations, SilenceInGivesSilenceOut)
{
    for (const float b : amounts)
    {
        for (const int variant : {0, 2, 3, 4})
        {
            // One object runs all 2000 samples, so noise or a held value that builds up over time
            // would show, not just a wrong first sample.
            auto noise = prepared<QXVNoiseDegredation>(variant, b);
            for (int i = 0; i < 2000; ++i)
                ASSERT_EQ(run(*noise, 0.0f), 0.0f) << "noise " << variant << " b " << b;
        }
        auto sample = prepared<QXVSampleDegredation>(1, b);
        for (int i = 0; i < 2000; ++i)
            ASSERT_EQ(run(*sample, 0.0f), 0.0f) << "sample 1 b " << b;
    }
}

TEST(NoiseAndSampleDegradations, AtAmountZeroNothingIsAddedOrHeld)
{
    const auto input = ref::whiteNoise(3000, 61, 2.0f);
    for (const juce::int64 seed : {1, 2, 12345})
    {
        auto noise0 = prepared<QXVNoiseDegredation>(0, 0.0f);
        auto noise1 = prepared<QXVNoiseDegredation>(1, 0.0f);
        auto noise5 = prepared<QXVNoiseDegredation>(5, 0.0f);
        // Each seed has to meet the same closed forms below, which shows that no random value
        // reaches the output at amount 0.
        for (auto* n : {noise0.get(), noise1.get(), noise5.get()})
            n->random.setSeed(seed);
        auto sample0 = prepared<QXVSampleDegredation>(0, 0.0f);
        for (const float x : input)
        {
            ASSERT_NEAR(run(*noise0, x), dist::C(dist::C(x)), 1.0e-6);
            ASSERT_NEAR(run(*noise1, x), dist::C(dist::S(x)), 1.0e-6);
            // The fold works on the magnitude and the sign is put back afterwards, so the expected
            // curve is built the same way.
            const double folded = dist::H(std::abs(x));
            ASSERT_NEAR(run(*noise5, x), dist::C(x > 0.0f ? folded : -folded), 1.0e-6);
            ASSERT_NEAR(run(*sample0, x), dist::C(std::tanh(x)), 1.0e-6);
        }
    }
}

TEST(NoiseAndSampleDegradations, DropoutTestsRunAsOftenAsTheRateSays)
{
    // At 44.1 kHz and 88.2 kHz the dropout test draws on every sample, at 22.05 kHz on every second.
    for (const auto& [rate, draws] :
         std::vector<std::pair<float, int>>{{88200.0f, 100}, {44100.0f, 100}, {22050.0f, 50}})
        for (const int variant : {1, 5})
        {
            auto noise = prepared<QXVNoiseDegredation>(variant, 0.5f, rate);
            noise->random.setSeed(77);
            for (int i = 0; i < 100; ++i)
                run(*noise, 0.3f);
            // A second generator with the same seed counts the draws. After the expected number of
            // steps both must return the same next value; one draw more or less in the noise
            // object puts the two sequences out of step.
            juce::Random twin(77);
            for (int i = 0; i < draws; ++i)
                twin.nextFloat();
            EXPECT_EQ(noise->random.nextFloat(), twin.nextFloat()) << rate << " variant " << variant;
        }

    // Right after prepare the held value is 0: a dropout on the first sample gives C(0) = 0.
    juce::int64 seed = 1;
    // Searches for a seed whose very first draw is above 0.25, which at amount 1 means a dropout,
    // so the case does not depend on luck.
    while (juce::Random(seed).nextFloat() <= 0.25f) // the amount stands at 1 after prepare
        ++seed;
    auto noise = std::make_unique<QXVNoiseDegredation>();
    noise->prepare(44100.0f, 64.0f);
    noise->variant = 1;
    // Seeding comes last, after prepare, so the first sample takes exactly the draw that the
    // search above looked at.
    noise->random.setSeed(seed);
    EXPECT_EQ(run(*noise, 0.5f), 0.0f);
}

TEST(NoiseAndSampleDegradations, SampleVariantThreeSilencesASignFlip)
{
    auto sample = prepared<QXVSampleDegredation>(3, 1.0f);
    // The order of the two samples matters: the first leaves a positive held value, and only
    // against that does the small negative sample count as a sign flip.
    EXPECT_GT(run(*sample, 0.1f), 0.0f); // holds about 0.114
    EXPECT_EQ(run(*sample, -0.001f), 0.0f);
}

TEST(NoiseAndSampleDegradations, VariantsOutsideTheTableLeaveTheSampleAndTheAmount)
{
    // Valid variants end at 5, so 6 is the first one outside the table.
    auto noise = prepared<QXVNoiseDegredation>(6, 1.0f);
    // With a ramp length of 10, setAmount(0) starts a ramp instead of jumping. The amount still
    // being 1 after a sample then proves that the unknown variant did not advance the ramp.
    noise->parameters[0].linearRamp.length = 10;
    noise->setAmount(0.0f);
    EXPECT_EQ(run(*noise, 0.37f), 0.37f);
    EXPECT_TRUE(noise->parameters[0].isSmoothing());
    EXPECT_EQ(noise->parameters[0].getCurrentValue(), 1.0f);
}

TEST(JorvinDistortion, PassCountsAndAlgorithmsAreClamped)
{
    QXVMultiJorvinDistortion d;
    d.prepare(48000.0f, 64.0f);
    for (const auto& [count, expected] :
         std::vector<std::pair<int, std::uint64_t>>{{0, 1}, {-3, 1}, {1, 1}, {2, 2}, {3, 2}, {100, 2}})
    {
        d.setParameters(0.5f, 0.5f, 0.0f, 0, 0, count, false, true);
        EXPECT_EQ(d.passCount, expected) << count;
    }
    d.setParameters(0.5f, 0.5f, 0.0f, -1, 40, 1, false, true);
    EXPECT_EQ(d.stages[1].algorithm, 0);
    EXPECT_EQ(d.stages[0].algorithm, 29);
    // Algorithms come in families of six: 29 = 4 x 6 + 5, so the clamped number selects kind 4 and
    // variant 5 of the sample family.
    EXPECT_EQ(d.stages[0].kind, 4);
    EXPECT_EQ(d.passes[0].leftSample[0].variant, 5);
}

TEST(JorvinDistortion, BeforeAnySettingsTheStagesRunAlgorithmZeroAtFullAmount)
{
    // setParameters is left out on purpose: prepare alone has to leave both passes ready to run.
    QXVMultiJorvinDistortion d;
    d.prepare(48000.0f, 64.0f);
    EXPECT_EQ(d.passes[1].bitStages[0].parameters[0].getCurrentValue(), 1.0f);
    EXPECT_EQ(d.passes[0].leftSummer.parameters[0].getCurrentValue(), 1.0f);
    float l = 0.4f, r = -0.2f;
    d.processSample(l, r);
    EXPECT_TRUE(std::isfinite(l) && std::isfinite(r));
}

TEST(JorvinDistortion, TwoPassesAreTheSecondPassOnTheInvertedFirst)
{
    const auto input = ref::whiteNoise(2000, 67, 1.5f);
    auto two = distortion(8, 21, 2, 0.1f);
    // Each single-pass object stands for one pass of the double one, so any state stays as
    // separate as it is there.
    auto first = distortion(8, 21, 1, 0.1f);
    auto second = distortion(8, 21, 1, 0.1f);
    for (const float x : input)
    {
        float l = x, r = 0.5f * x;
        two->processSample(l, r);
        float y0l = x, y0r = 0.5f * x;
        first->processSample(y0l, y0r);
        // The second pass gets the first one's output with its sign turned, and the final result
        // is turned back, so overall polarity is kept. The two stages differ and the blend is off
        // zero, so the curve treats the polarities differently and a missing sign change would
        // show.
        float y1l = -y0l, y1r = -y0r;
        second->processSample(y1l, y1r);
        ASSERT_EQ(l, -y1l);
        ASSERT_EQ(r, -y1r);
    }
}

TEST(JorvinDistortion, OneStageShapesAboveTheBlendTheOtherBelow)
{
    // Blend at 0 without crossfade: a positive sample takes the positive shape (stage 1) folded by the
    // negative one.
    auto d = distortion(18, 18, 1); // soft clip on both stages
    // Replaces the amounts set by distortion() with 0. Both stages are then the same curve, so
    // joining the two halves has to give plain soft clip for either sign.
    d->setParameters(0.0f, 0.0f, 0.0f, 18, 18, 1, false, true);
    for (const float x : {0.3f, -0.3f, 2.0f, -2.0f})
    {
        float l = x, r = x;
        d->processSample(l, r);
        EXPECT_NEAR(l, dist::softClip(x, 0.0), 1.0e-6) << x;
    }
}

TEST(JorvinDistortion, SilentSamplesMoveNothingAndHalfSilentOnesAreProcessed)
{
    auto withGaps = distortion(13, 27, 2);
    auto without = distortion(13, 27, 2);
    for (auto* d : {withGaps.get(), without.get()})
    {
        // Smoothing is on before setParameters, so the amounts ramp from the values distortion()
        // set towards the new ones. A silent sample that moved a ramp would make the two objects
        // differ.
        d->setSmoothingEnabled(true);
        for (auto& pass : d->passes)
            for (size_t s = 0; s < 2; ++s)
            {
                // Both objects get the same seeds, 1 and 2 on the left and 3 and 4 on the right,
                // so their noise can differ only if a silent sample takes a draw.
                pass.leftNoise[s].random.setSeed(static_cast<juce::int64>(s + 1));
                pass.rightNoise[s].random.setSeed(static_cast<juce::int64>(s + 3));
            }
        d->setParameters(0.9f, 0.1f, 0.2f, 13, 27, 2, false, false);
    }
    const auto input = ref::whiteNoise(1000, 71);
    for (size_t i = 0; i < input.size(); ++i)
    {
        // At i = 3, 10, 17 and so on, one object gets an extra silent stereo sample that the other
        // never sees.
        if (i % 7 == 3)
        {
            float l = 0.0f, r = 0.0f;
            withGaps->processSample(l, r);
            ASSERT_EQ(l, 0.0f);
            ASSERT_EQ(r, 0.0f);
            // ASSERT_EQ takes -0 for 0, so the sign bit is checked separately.
            ASSERT_FALSE(std::signbit(l));
        }
        float a = input[i], b = -input[i], c = input[i], e = -input[i];
        withGaps->processSample(a, b);
        without->processSample(c, e);
        // The bytes are compared, not the values: after any number of silent samples the next
        // output has to match to the last bit.
        ASSERT_EQ(std::memcmp(&a, &c, sizeof a), 0) << i;
        ASSERT_EQ(std::memcmp(&b, &e, sizeof b), 0) << i;
    }

    // One silent channel: both channels are processed, so both ramps move on.
    auto half = distortion(13, 13, 1);
    half->setSmoothingEnabled(true);
    half->setParameters(0.2f, 0.2f, 0.0f, 13, 13, 1, false, false);
    // Read after setParameters, so this is the ramp's starting value, and a single processed
    // sample has to move it. Algorithm 13 is a noise one, and index 1 is stage 1.
    const float before = half->passes[0].leftNoise[1].parameters[0].getCurrentValue();
    float l = 0.0f, r = 0.5f;
    half->processSample(l, r);
    EXPECT_NE(half->passes[0].leftNoise[1].parameters[0].getCurrentValue(), before);
    EXPECT_NE(half->passes[0].rightNoise[1].parameters[0].getCurrentValue(), before);
}

TEST(JorvinDistortion, SwitchingFamiliesKeepsTheOldFamilysAmount)
{
    auto d = distortion(7, 7, 1);
    d->setSmoothingEnabled(true);
    d->setParameters(0.3f, 0.3f, 0.0f, 7, 7, 1, false, false);
    for (int i = 0; i < 10; ++i)
    {
        float l = 0.5f, r = 0.5f;
        d->processSample(l, r);
    }
    // Algorithm 7 is a wavefold and 14 a noise algorithm. The wavefold ramp is read after ten
    // samples and must stand still from the switch on, with its old target of 0.3 rather than the
    // 0.9 meant for the new family.
    const float wavefoldAmount = d->passes[0].wavefoldStages[1].parameters[0].getCurrentValue();
    d->setParameters(0.9f, 0.9f, 0.0f, 14, 14, 1, false, false);
    for (int i = 0; i < 10; ++i)
    {
        float l = 0.5f, r = 0.5f;
        d->processSample(l, r);
    }
    EXPECT_EQ(d->passes[0].wavefoldStages[1].parameters[0].getCurrentValue(), wavefoldAmount);
    EXPECT_EQ(d->passes[0].wavefoldStages[1].parameters[0].getTargetValue(), 0.3f);
}

TEST(JorvinDistortion, ProcessingAndSwitchingAllocateNothing)
{
    // Built before the counter starts, so the memory taken while setting up does not count.
    auto d = distortion(0, 29, 2);
    tessaly::test::ScopedAllocationCount count;
    for (int algorithm = 0; algorithm < 30; ++algorithm)
    {
        // Over the loop every algorithm runs once on each stage. Even numbers use one pass and odd
        // ones two, and since 29 - algorithm has the other parity, each algorithm meets both pass
        // counts.
        d->setParameters(0.7f, 0.4f, 0.1f, algorithm, 29 - algorithm, 1 + algorithm % 2, algorithm % 3 == 0,
                         false);
        for (int i = 0; i < 64; ++i)
        {
            float l = std::sin(0.05f * static_cast<float>(i)), r = -l;
            d->processSample(l, r);
        }
    }
    EXPECT_EQ(count.count(), 0u);
}

TEST(DegradationAlgorithms, AtAmountZeroTheRoundingOnesAreTheirCurvesAloneAlsoAtTheSteps)
{
    // At amount 0 the fade-in keeps the unrounded sample whole: the output is
    // the curve of the sample itself, right at the rounding steps too (the
    // table test above steps around them) and for signed zeros.
    StatelessSet set;
    const auto clean = [](float x) { return QXVShaping::rationalSoftClip(QXVShaping::clampedSoftClip(x)); };
    const auto classic = [](float x) { return QXVShaping::saturatedSine(QXVShaping::clampedSoftClip(x)); };
    // The unary plus turns the captureless lambdas into plain function pointers, so two different
    // lambda types fit one array.
    const std::pair<int, float (*)(float)> cases[] = {{0, +clean}, {1, +classic}};
    constexpr float step = 1.0f / 256.0f; // the rounding step at amount 0
    for (const auto& [index, curve] : cases)
    {
        std::vector<float> xs{0.0f, -0.0f, 1.0e-30f, -1.0e-30f, 4.0f, -4.0f};
        // Covers -4 to 4 in whole steps of 1/256. The offsets of half a step land exactly where
        // rounding changes its result, such as 1.5/256, and the others lie just beside or between
        // those places.
        for (int k = -1024; k <= 1024; ++k)
            for (const float offset : {0.0f, 0.5f * step, -0.5f * step, 1.0e-7f, 0.25f * step})
                xs.push_back(static_cast<float>(k) * step + offset);
        for (const float x : xs)
        {
            const float want = curve(x);
            const float got = set.run(index, x, 0.0f);
            ASSERT_EQ(got, want) << "algorithm " << index << " x " << x;
            ASSERT_EQ(std::signbit(got), std::signbit(want)) << "algorithm " << index << " x " << x;
        }
    }
}
