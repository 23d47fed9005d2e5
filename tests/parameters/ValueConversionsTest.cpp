/*
 * Checks the numeric helpers behind parameters and modulation: curve bends, grain windows,
 * conversion to seconds, peak normalising and unpacking of MIDI bytes. Most groups first compare
 * results with closed formulas or worked values, then feed NaN, infinity, empty or out-of-range
 * input and expect a finite, limited answer. The last two tests concern the audio thread:
 * unpacking MIDI there must be counted as a violation, while the other conversions must run
 * without a single allocation.
 */
#include "constants/QXVConverterNames.h"
#include "constants/QXVDspUnitConstants.h"
#include "core/QXVRealtime.h"
#include "parameters/QXVSyncRates.h"
#include "parameters/QXVValueConversions.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
using K = QXVConverterKind;
constexpr float nanF = std::numeric_limits<float>::quiet_NaN();
constexpr float infF = std::numeric_limits<float>::infinity();
constexpr double nanD = std::numeric_limits<double>::quiet_NaN();

// Passes on the reference instead of a copy, because the case table for mappedValueToSeconds
// stores the address.
const juce::Identifier& id(K kind)
{
    return QXVConverterNames::identifierOf(kind);
}

// Computes one sample of a window, where grainTable fills a whole one. The edge cases go through
// here, since a position outside the window can be asked for only this way.
float grain(int length, int position, float shape, float skew)
{
    return computeGrainWindow(length, position, shape, skew);
}

// length must not be negative, as it is cast to size_t for the table's size.
std::vector<float> grainTable(int length, float shape, float skew)
{
    std::vector<float> table(static_cast<size_t>(length));
    fillGrainWindow(table.data(), length, shape, skew);
    return table;
}
} // namespace

TEST(CurveShape, BendsAroundTheStraightLine)
{
    struct Case
    {
        float x, curve, expected, tolerance;
    };
    // At the middle, opposite curves add up to 1 (0.7408 + 0.2592). At full curve the formula
    // gives about 0.9999997, so the bend is nearly at the top by halfway. Rows with tolerance 0
    // demand exact results: x is limited to 0..1, the ends stay put, and a zero curve returns x
    // unchanged.
    const Case cases[] = {
        {0.5f, 0.1f, 0.7408f, 1.0e-4f},
        {0.5f, -0.1f, 0.2592f, 1.0e-4f},
        {0.5f, 1.0f, static_cast<float>((1.0 - std::exp(-15.0)) / (1.0 - std::exp(-30.0))), 3.0e-7f},
        {0.5f, 1.0f, 1.0f, 3.0e-7f},
        {1.5f, 0.3f, 1.0f, 0.0f},
        {1.5f, -1.0f, 1.0f, 0.0f},
        {-0.5f, 0.7f, 0.0f, 0.0f},
        {0.3f, 0.0f, 0.3f, 0.0f},
        {0.8f, 0.0f, 0.8f, 0.0f},
        {0.0f, 0.9f, 0.0f, 0.0f},
        {1.0f, -0.9f, 1.0f, 0.0f},
        {1.0f, 0.35f, 1.0f, 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(applyCurveShape(c.x, c.curve), c.expected, c.tolerance) << c.x << ", " << c.curve;
}

TEST(CurveShape, IsPointSymmetricAndLimitsItsCurve)
{
    for (float curve : {0.1f, 0.4f, 1.0f})
        for (float x = 0.0f; x <= 1.0f; x += 0.125f)
        {
            EXPECT_NEAR(applyCurveShape(x, curve), 1.0f - applyCurveShape(1.0f - x, -curve), 1.0e-6f);
            // The curve passed is 1.3, 2.2 or 4, beyond the limit, and must act exactly like 1.
            EXPECT_EQ(applyCurveShape(x, 3.0f * curve + 1.0f), applyCurveShape(x, 1.0f));
        }
    // A positive curve moves fast at the start.
    EXPECT_GT(applyCurveShape(0.1f, 0.5f), 0.1f);
    EXPECT_LT(applyCurveShape(0.1f, -0.5f), 0.1f);
}

TEST(CurveShape, CachedSegmentGivesTheSameBend)
{
    for (float curve : {-1.0f, -0.3f, 0.0f, 0.2f, 1.0f})
    {
        // The segment takes its curve once and is then applied to many positions. Results are
        // compared for exact equality, so a change to the arithmetic has to be made on both paths.
        const QXVCurveShape segment(curve);
        EXPECT_EQ(segment.isStraight(), curve == 0.0f);
        for (float x = 0.0f; x <= 1.0f; x += 0.1f)
            EXPECT_EQ(segment.apply(x), applyCurveShape(x, curve)) << curve << " " << x;
    }
}

TEST(CurveShape, DegenerateInputStaysFinite)
{
    // A NaN position gives 0, whatever the curve; a NaN curve counts as straight; infinities are
    // limited like other large values.
    EXPECT_EQ(applyCurveShape(nanF, 0.5f), 0.0f);
    EXPECT_EQ(applyCurveShape(nanF, nanF), 0.0f);
    EXPECT_EQ(applyCurveShape(0.25f, nanF), 0.25f);
    EXPECT_EQ(applyCurveShape(infF, 0.5f), 1.0f);
    EXPECT_EQ(applyCurveShape(-infF, 0.5f), 0.0f);
    EXPECT_EQ(applyCurveShape(0.5f, infF), applyCurveShape(0.5f, 1.0f));
}

TEST(ModRemapSkew, BendsBothHalvesAboutTheCentre)
{
    // Start, centre and end are fixed points for any skew, NaN included, and a NaN position falls
    // to the centre, not to 0 as with the plain curve.
    for (float skew : {-1.0f, -0.4f, 0.0f, 0.3f, 1.0f, nanF})
    {
        EXPECT_EQ(applyModRemapSkew(0.5f, skew), 0.5f) << skew;
        EXPECT_EQ(applyModRemapSkew(0.0f, skew), 0.0f) << skew;
        EXPECT_EQ(applyModRemapSkew(1.0f, skew), 1.0f) << skew;
        EXPECT_EQ(applyModRemapSkew(nanF, skew), 0.5f) << skew;
    }
    for (float x = 0.0f; x <= 1.0f; x += 0.0625f)
    {
        EXPECT_EQ(applyModRemapSkew(x, 0.0f), x);
        EXPECT_EQ(applyModRemapSkew(x, nanF), x);
        // The upper half follows the curve; the lower half mirrors it.
        const float d = std::abs(x - 0.5f);
        EXPECT_NEAR(applyModRemapSkew(0.5f + d, 0.6f) - 0.5f, 0.5f - applyModRemapSkew(0.5f - d, 0.6f),
                    1.0e-6f);
    }
    // Position 0.75 is halfway through the upper half, so the curve is read at 0.5: 0.5 + 0.5 x
    // 0.7408 is about 0.870.
    EXPECT_NEAR(applyModRemapSkew(0.75f, 0.1f), 0.5f + 0.5f * applyCurveShape(0.5f, 0.1f), 1.0e-7f);
    EXPECT_EQ(applyModRemapSkew(2.0f, 0.5f), applyModRemapSkew(1.0f, 0.5f));
}

TEST(GrainWindow, ShapeZeroWithCentredSkewIsTheHannWindow)
{
    constexpr int n = 256;
    const auto table = grainTable(n, 0.0f, 0.5f);
    for (int i = 0; i < n; ++i)
    {
        // Divides by n, not n - 1, so the window is 0 at sample 0 and peaks at exactly 1 on sample
        // 128, with no closing zero.
        const double hann = (1.0 - std::cos(2.0 * juce::MathConstants<double>::pi * i / n)) / 2.0;
        EXPECT_NEAR(table[static_cast<size_t>(i)], hann, 2.0e-6) << i;
    }
}

TEST(GrainWindow, ShapeMinusHalfIsTheTriangleAndMinusOneItsSixthPower)
{
    constexpr int n = 256;
    const auto triangle = grainTable(n, -0.5f, 0.5f);
    const auto narrow = grainTable(n, -1.0f, 0.5f);
    for (int i = 0; i < n; ++i)
    {
        // Unlike the Hann case, this triangle is symmetric about 127.5: sample 0 gives 0.5 / 128,
        // about 0.004, and samples 127 and 128 both give about 0.996, so neither 0 nor 1 occurs.
        const double t = (n / 2.0 - std::abs(i - (n - 1) / 2.0)) * 2.0 / n;
        EXPECT_NEAR(triangle[static_cast<size_t>(i)], t, 1.0e-6) << i;
        EXPECT_NEAR(narrow[static_cast<size_t>(i)], std::pow(t, 6.0), 1.0e-6) << i;
    }
}

TEST(GrainWindow, SkewMovesThePeak)
{
    constexpr int n = 200;
    for (float shape : {-1.0f, -0.5f, 0.0f, 0.5f, 1.0f})
    {
        SCOPED_TRACE(shape);
        const auto falling = grainTable(n, shape, 0.0f);
        const auto rising = grainTable(n, shape, 1.0f);
        for (int i = 1; i < n; ++i)
        {
            // Equal neighbours are allowed, because a saturated window can have a flat top.
            EXPECT_LE(falling[static_cast<size_t>(i)], falling[static_cast<size_t>(i - 1)]) << i;
            EXPECT_GE(rising[static_cast<size_t>(i)], rising[static_cast<size_t>(i - 1)]) << i;
        }
        EXPECT_GT(falling.front(), 0.98f);
        EXPECT_LT(rising.front(), 0.05f);
        EXPECT_GT(rising.back(), 0.98f);
        if (shape <= 0.0f) // saturated windows keep their edges up
        {
            EXPECT_LT(falling.back(), 0.05f);
        }
    }
    // A quarter skew peaks a quarter of the way in.
    const auto early = grainTable(n, 0.0f, 0.25f);
    // max_element gives the first maximum, expected within one sample of 200 x 0.25 = 50.
    const auto peak = std::max_element(early.begin(), early.end()) - early.begin();
    EXPECT_NEAR(static_cast<double>(peak), n * 0.25, 1.0);
}

TEST(GrainWindow, PositiveShapesSaturateAndWidenTheTop)
{
    constexpr int n = 256;
    const auto hann = grainTable(n, 0.0f, 0.5f);
    const auto saturated = grainTable(n, 0.5f, 0.5f);
    const auto flat = grainTable(n, 1.0f, 0.5f);
    int flatCount = 0;
    for (int i = 0; i < n; ++i)
    {
        const auto k = static_cast<size_t>(i);
        // The small slack absorbs rounding where both windows nearly coincide.
        EXPECT_GE(saturated[k], hann[k] - 1.0e-6f) << i;
        flatCount += flat[k] >= 0.999f ? 1 : 0;
    }
    // 256 x 9 / 10 is 230 in integers, so at least 231 samples must be at the top, while the first
    // must still start near 0.
    EXPECT_GT(flatCount, n * 9 / 10);
    EXPECT_LT(flat.front(), 0.01f);
}

TEST(GrainWindow, StaysWithinZeroAndOne)
{
    // Lengths 1 to 3 leave hardly any room on either side of the peak. The shape bound is slightly
    // above 1 so that rounding in the repeated 0.05 steps doesn't drop the last shape.
    for (int n : {1, 2, 3, 17, 256})
        for (float shape = -1.0f; shape <= 1.0001f; shape += 0.05f)
            for (float skew : {0.0f, 0.1f, 0.37f, 0.5f, 0.8f, 1.0f})
                for (int i = 0; i < n; ++i)
                {
                    const float g = grain(n, i, shape, skew);
                    // Written as a positive condition, which NaN fails too. ASSERT ends the test
                    // at the first bad sample instead of reporting thousands.
                    ASSERT_TRUE(g >= 0.0f && g <= 1.0f) << n << " " << i << " " << shape << " " << skew;
                }
}

TEST(GrainWindow, DegenerateInputGivesFiniteGains)
{
    // A window without length, or a position outside it, is silent.
    EXPECT_EQ(grain(0, 0, 0.0f, 0.5f), 0.0f);
    EXPECT_EQ(grain(-5, 0, 0.0f, 0.5f), 0.0f);
    EXPECT_EQ(grain(16, -1, 0.0f, 0.5f), 0.0f);
    EXPECT_EQ(grain(16, 16, 0.0f, 0.5f), 0.0f);
    for (int i = 0; i < 16; ++i)
    {
        // Shape is limited to -1..1 and skew to 0..1; a NaN shape acts as 0 and a NaN skew as 0.5.
        EXPECT_EQ(grain(16, i, 3.0f, 0.5f), grain(16, i, 1.0f, 0.5f));
        EXPECT_EQ(grain(16, i, -3.0f, 0.5f), grain(16, i, -1.0f, 0.5f));
        EXPECT_EQ(grain(16, i, nanF, 0.5f), grain(16, i, 0.0f, 0.5f));
        EXPECT_EQ(grain(16, i, 0.2f, nanF), grain(16, i, 0.2f, 0.5f));
        EXPECT_EQ(grain(16, i, 0.2f, 7.0f), grain(16, i, 0.2f, 1.0f));
        const float g = grain(16, i, 3.0f, nanF);
        EXPECT_TRUE(g >= 0.0f && g <= 1.0f);
    }
}

TEST(MappedValueToSeconds, ConvertsEveryKindOfValue)
{
    struct Case
    {
        const juce::Identifier* name;
        double value, bpm, seconds;
    };
    // With a zero start, index 0 means no time and the others sit one higher than in the plain
    // list, so 3 stands for rate 2. The value 2.5 is rounded up to 3 and must land there as well.
    const double zeroStartHalf = syncRateToSeconds(1.0, 2, 120.0);
    // Note 69 is 440 Hz and gives its period. Sync rate 15 lasts 0.5 seconds at 120 bpm; at 0 bpm
    // it lasts 60, the same as at 1 bpm, so the tempo has a lower limit. A kind that isn't a time,
    // such as Percent, passes through unchanged.
    const Case cases[] = {
        {&id(K::Hz), 2.0, 120.0, 0.5},
        {&QXVConverterNames::noteToMs(), 69.0, 120.0, 1.0 / 440.0},
        {&id(K::NoteNameToMidiNote), 69.0, 120.0, 1.0 / 440.0},
        {&id(K::SyncRate), 15.0, 120.0, 0.5},
        {&id(K::SyncRate), 40.0, 120.0, -1.0},
        {&id(K::SyncRateZeroStart), 0.0, 120.0, 0.0},
        {&id(K::SyncRateZeroStart), 2.5, 120.0, zeroStartHalf},
        {&id(K::SyncRateZeroStart), 3.0, 120.0, zeroStartHalf},
        {&id(K::Percent), 7.0, 120.0, 7.0},
        {&id(K::SyncRate), 15.0, 0.0, 60.0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(mappedValueToSeconds(c.value, *c.name, c.bpm), c.seconds, 1.0e-9)
            << c.name->toString() << " " << c.value;
    // Keeps the cases above meaningful: if rates 1 and 2 were equally long, rounding 2.5 the wrong
    // way would go unseen.
    EXPECT_NE(zeroStartHalf, syncRateToSeconds(1.0, 1, 120.0));
}

TEST(MappedValueToSeconds, DegenerateValuesGiveFiniteSeconds)
{
    // Zero would divide by zero and a note of a million would overflow the power. Just finiteness
    // is required here; the value returned is left open.
    EXPECT_TRUE(std::isfinite(mappedValueToSeconds(0.0, id(K::Hz), 120.0)));
    EXPECT_TRUE(std::isfinite(mappedValueToSeconds(nanD, id(K::Hz), 120.0)));
    EXPECT_TRUE(std::isfinite(mappedValueToSeconds(-1.0e6, QXVConverterNames::noteToMs(), 120.0)));
    EXPECT_TRUE(std::isfinite(mappedValueToSeconds(1.0e6, QXVConverterNames::noteToMs(), 120.0)));
    EXPECT_TRUE(std::isfinite(mappedValueToSeconds(2.5, id(K::SyncRateZeroStart), nanD)));
}

TEST(NormaliseToPeak, ScalesOnlyAboveTheThreshold)
{
    struct Case
    {
        std::vector<float> samples;
        float threshold;
        std::vector<float> expected;
    };
    // Peak 0.5 scales by 2. A peak of 0.0005 under the threshold 0.001 leaves the samples alone,
    // while 0.002 is raised to 1. In the last case the reciprocal of 1e-40 exceeds the float
    // range, so a single-precision gain would be infinite.
    const Case cases[] = {
        {{0.0f, 0.0f, 0.0f}, 0.0f, {0.0f, 0.0f, 0.0f}}, {{0.5f, -0.25f, 0.1f}, 0.0f, {1.0f, -0.5f, 0.2f}},
        {{-0.5f, 0.25f}, 0.0f, {-1.0f, 0.5f}},          {{0.0005f, -0.0002f}, 0.001f, {0.0005f, -0.0002f}},
        {{0.002f, -0.001f}, 0.001f, {1.0f, -0.5f}},     {{1.0e-40f, -0.5e-40f}, 0.0f, {1.0f, -0.5f}},
    };
    for (const auto& c : cases)
    {
        // Normalising works in place, so it gets a copy of the const case.
        auto samples = c.samples;
        normaliseToPeak(samples.data(), static_cast<int>(samples.size()), c.threshold);
        for (size_t i = 0; i < samples.size(); ++i)
            EXPECT_NEAR(samples[i], c.expected[i], 1.0e-6f)
                << "threshold " << c.threshold << ", sample " << i;
    }
}

TEST(NormaliseToPeak, NonFiniteSamplesBecomeSilence)
{
    // Non-finite samples become 0 and don't count towards the peak, which is 0.25 here: the gain
    // of 4 turns -0.125 into -0.5.
    std::vector<float> samples{0.25f, nanF, infF, -infF, -0.125f};
    normaliseToPeak(samples.data(), static_cast<int>(samples.size()), 0.0f);
    const std::vector<float> expected{1.0f, 0.0f, 0.0f, 0.0f, -0.5f};
    EXPECT_EQ(samples, expected);

    // Cleaning happens even when the peak is too low for scaling: the NaN goes, and 0.0001 stays
    // as it was.
    std::vector<float> quiet{nanF, 0.0001f};
    normaliseToPeak(quiet.data(), 2, 0.001f);
    EXPECT_EQ(quiet, (std::vector<float>{0.0f, 0.0001f}));
    // A null pointer must be ignored even with a non-zero count.
    normaliseToPeak(nullptr, 4, 0.0f);
}

TEST(MidiBufferToMessages, CopiesEveryEventWithItsTime)
{
    juce::MidiBuffer empty;
    EXPECT_TRUE(midiBufferToMessageArray(empty.data.begin(), empty.data.size()).isEmpty());
    EXPECT_TRUE(midiBufferToMessageArray(nullptr, 0).isEmpty());

    // A longer record between two short ones shows that the reader steps by the stored size of
    // each event.
    const juce::uint8 sysex[12] = {0xf0, 0x7d, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0xf7};
    juce::MidiBuffer buffer;
    buffer.addEvent(juce::MidiMessage::noteOn(1, 60, 0.5f), 0);
    buffer.addEvent(sysex, 12, 37);
    buffer.addEvent(juce::MidiMessage::noteOff(1, 60), 511);
    const auto messages = midiBufferToMessageArray(buffer.data.begin(), buffer.data.size());
    ASSERT_EQ(messages.size(), 3);
    EXPECT_TRUE(messages[0].isNoteOn());
    EXPECT_EQ(messages[0].getTimeStamp(), 0.0);
    EXPECT_EQ(messages[1].getRawDataSize(), 12);
    EXPECT_EQ(std::memcmp(messages[1].getRawData(), sysex, 12), 0);
    EXPECT_EQ(messages[1].getTimeStamp(), 37.0);
    EXPECT_TRUE(messages[2].isNoteOff());
    EXPECT_EQ(messages[2].getTimeStamp(), 511.0);
}

TEST(MidiBufferToMessages, StopsAtARecordRunningPastTheEnd)
{
    juce::MidiBuffer buffer;
    buffer.addEvent(juce::MidiMessage::noteOn(1, 60, 0.5f), 4);
    buffer.addEvent(juce::MidiMessage::noteOn(1, 64, 0.5f), 8);
    // Cut into the second record's bytes, then into its header.
    for (const int cut : {1, 4})
    {
        // A record is a 4-byte time, a 2-byte size and the data, so a note takes 9 bytes. Cutting
        // 4 leaves 5, less than a full header; the complete first event must still be returned.
        const auto messages = midiBufferToMessageArray(buffer.data.begin(), buffer.data.size() - cut);
        ASSERT_EQ(messages.size(), 1) << cut;
        EXPECT_EQ(messages[0].getNoteNumber(), 60);
    }
}

TEST(MidiBufferToMessages, CountsAsAViolationOnTheAudioThread)
{
    juce::MidiBuffer buffer;
    buffer.addEvent(juce::MidiMessage::noteOn(1, 60, 0.5f), 0);
    // The count is shared and other tests may have raised it, so the difference is compared.
    const int before = QXVRealtimeScope::getViolationCount();
    {
        // The inner block limits the scope to the call, so the checks afterwards run outside it.
        QXVRealtimeScope audio;
        midiBufferToMessageArray(buffer.data.begin(), buffer.data.size());
    }
    EXPECT_EQ(QXVRealtimeScope::getViolationCount(), before + 1);
}

TEST(ValueConversionsOnTheAudioThread, AllocateNothing)
{
    // Identifiers are fetched before counting starts, so that any work in looking them up isn't
    // charged to the conversions.
    const auto& hz = id(K::Hz);
    const auto& syncRate = id(K::SyncRateZeroStart);
    const auto& noteToMs = QXVConverterNames::noteToMs();
    // A std::array on the stack, as a vector would allocate.
    std::array<float, 256> table{};
    // Collects the results so that the compiler can't drop the calls as unused.
    double sink = 0.0;

    // Counting starts here, so building the curve segment below is included.
    tessaly::test::ScopedAllocationCount allocations;
    const QXVCurveShape segment(0.4f);
    for (int i = 0; i <= 100; ++i)
    {
        const float x = static_cast<float>(i) / 100.0f;
        sink += applyCurveShape(x, -0.7f) + segment.apply(x) + applyModRemapSkew(x, 0.3f);
        // Reads entries 0 to 100, so the sine table must have at least 101.
        sink += QXVRaisedSine::lookup(x) + QXVRaisedSine::raisedSineTable[static_cast<size_t>(i)];
    }
    // Negative and positive shapes are both filled, as they bend the window in different ways.
    fillGrainWindow(table.data(), static_cast<int>(table.size()), -0.3f, 0.4f);
    fillGrainWindow(table.data(), static_cast<int>(table.size()), 0.8f, 0.6f);
    sink += mappedValueToSeconds(2.0, hz, 120.0) + mappedValueToSeconds(3.0, syncRate, 120.0) +
            mappedValueToSeconds(60.0, noteToMs, 120.0);
    sink += syncRateToSeconds(1.0, 4, 120.0) + syncRateInvertedToSeconds(48000.0, 4, 90.0) +
            bipolarSyncRateToSeconds(1.0, 30, 120.0) + bipolarInvertedSyncRateToSeconds(1.0, 40, 120.0) +
            syncRateWholeToSeconds(3, 120.0) + syncRateTripletToSeconds(3, 120.0) +
            syncRateDottedToSeconds(3, 120.0) + syncRateWholeInvertedToSeconds(3, 120.0) +
            syncRateTripletInvertedToSeconds(3, 120.0) + syncRateDottedInvertedToSeconds(3, 120.0);
    EXPECT_EQ(allocations.count(), 0u);
    EXPECT_TRUE(std::isfinite(sink + table[100]));
}
