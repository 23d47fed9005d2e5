// The morphing EQ: band positions along drawn curves, the frequency and gain
// laws, band combination, solo and the validation of outside curves.

#include "VelkorEQCurves.h"
#include "dsp/effects/tone/QXVVelkorEQ.h"
#include "dsp/filters/FilterReference.h"
#include "support/AllocationCounter.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using EQ = QXVVelkorEQ;
namespace ref = tessaly::test::reference;
using namespace tessaly::test::eq;

// The tests' own copy of the axis law, the inverse of xOf: v 0 gives 10 Hz, v 1 gives 22000 Hz,
// and v 0.5 gives 10 + 21990 * (31.62 - 1) / 999, about 684.1 Hz.
double textbookFrequency(double v)
{
    return 10.0 + 21990.0 * (std::pow(1000.0, v) - 1.0) / 999.0;
}

// An EQ together with the curves it plays. updateCurve is handed a bare pointer, so the fixture
// owns the compiled curves for as long as the EQ is in use.
struct Fixture
{
    EQ eq;
    std::unique_ptr<const EQ::CompiledCurves> curves;

    // The curves are compiled before the body runs, and prepare comes before the first update;
    // every test that drives the EQ keeps that order.
    Fixture(std::vector<EQ::PointGroup> groups, float rate = 96000.0f, int compiledScale = 1)
        : curves(EQ::compile(std::move(groups), compiledScale))
    {
        eq.prepare(rate, 512.0f);
    }
    // The last argument passed on is true, so the band jumps to its target and getBandSettings can
    // be read straight away, without running samples first. A test of the ramp has to call
    // updateCurve itself.
    void update(float morph = 0.0f, int yScale = 1, bool parallel = false, bool adaptiveQ = false,
                int solo = -1, float offset = 0.0f, float pinch = 0.0f, float scale = 1.0f)
    {
        eq.updateCurve(curves.get(), yScale, morph, offset, pinch, scale, 0.0f, parallel, adaptiveQ, solo,
                       true);
    }
    // Magnitude in dB at `frequency` from the left channel's impulse response.
    double responseDb(double frequency, double rate = 96000.0, int length = 16384)
    {
        // Sums the impulse response against one complex exponential, a single-bin Fourier
        // transform, so any frequency can be asked for. The filter is not reset first: a second
        // call relies on the tail of the previous one having died away within its `length`
        // samples.
        std::complex<double> sum{};
        for (int n = 0; n < length; ++n)
        {
            float l = n == 0 ? 1.0f : 0.0f;
            float r = l;
            eq.processSample(l, r);
            sum += static_cast<double>(l) * std::polar(1.0, -2.0 * ref::pi * frequency * n / rate);
        }
        return ref::decibels(std::abs(sum));
    }
};
} // namespace

TEST(VelkorEQ, PositionsFollowTheCurveAndTheAxisLaws)
{
    // One point or line with the display controls applied to it, and the band position and gain
    // expected from them.
    struct Case
    {
        const char* name;
        EQ::PointGroup group;
        float morph, offset, pinch, scale;
        int yScale;
        double v, decibels;
    };
    // The distance from the middle, on a scale of 0 to 1, is raised to a power by the pinch: x
    // 0.75 lies at 0.5, which gives 0.5 + 0.5 * 0.5^2 = 0.625 for +1 and 0.5 + 0.5 * sqrt(0.5) =
    // 0.854 for -1. The y-scales 0, 1 and 2 span 6, 18 and 36 dB, so y 0.25 means +9 dB on scale 1
    // and, mirrored on scale 0, -3 dB.
    const std::vector<Case> cases{
        {"straight line at the centre, half way", line(0.0f, 1.0f, 0.5f), 0.5f, 0.0f, 0.0f, 1.0f, 1, 0.5,
         0.0},
        {"one point for every morph", single(0.3f, 0.25f), 0.9f, 0.0f, 0.0f, 1.0f, 1, 0.3, 9.0},
        {"morph past the end", line(0.2f, 0.6f, 0.5f), 1.5f, 0.0f, 0.0f, 1.0f, 1, 0.6, 0.0},
        {"pinch +1 pulls towards the middle", single(0.75f, 0.5f), 0.0f, 0.0f, 1.0f, 1.0f, 1, 0.625, 0.0},
        {"pinch -1 pushes outwards", single(0.75f, 0.5f), 0.0f, 0.0f, -1.0f, 1.0f, 1,
         0.5 + 0.5 * std::sqrt(0.5), 0.0},
        {"offset clamps at the top", single(0.75f, 0.5f), 0.0f, 0.5f, 0.0f, 1.0f, 1, 1.0, 0.0},
        {"scale -1 mirrors", single(0.5f, 0.25f), 0.0f, 0.0f, 0.0f, -1.0f, 0, 0.5, -3.0},
        {"scale 0 flattens", single(0.5f, 0.0f), 0.0f, 0.0f, 0.0f, 0.0f, 2, 0.5, 0.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Fixture f({c.group});
        f.update(c.morph, c.yScale, false, false, -1, c.offset, c.pinch, c.scale);
        const auto& band = f.eq.getBandSettings(0);
        EXPECT_NEAR(band.v, c.v, 2e-3);
        // Mostly the tighter check of the two: at v 0.5 the allowed 0.5 % is about 3.4 Hz, which
        // is a step of some 0.0007 in v.
        EXPECT_NEAR(band.frequency, textbookFrequency(c.v), textbookFrequency(c.v) * 5e-3);
        EXPECT_NEAR(band.gainDecibels, c.decibels, 0.05);
    }
    // The two ends of this check are plain numbers, so an error in textbookFrequency cannot hide
    // one in the EQ.
    Fixture centre({line(0.0f, 1.0f, 0.5f)});
    centre.update(0.5f);
    EXPECT_NEAR(centre.eq.getBandSettings(0).frequency, 684.1, 0.1);
    // 0.75 + 0.5 is clamped to 1, the top of the axis.
    Fixture top({single(0.75f, 0.5f)});
    top.update(0.0f, 1, false, false, -1, 0.5f);
    EXPECT_NEAR(top.eq.getBandSettings(0).frequency, 22000.0, 0.5);
}

TEST(VelkorEQ, MorphTravelsByLengthAlongACurvedPath)
{
    // An L-shaped path of two legs of lengths 0.5 and 0.25: 2/3 of the way is the corner.
    EQ::PointGroup group;
    // A point is x, y and then the control point of the segment that leads to it. A control point
    // in the middle of its chord makes the segment straight.
    group.points = {{0.0f, 0.5f, 0.0f, 0.5f}, {0.5f, 0.5f, 0.25f, 0.5f}, {0.5f, 0.25f, 0.5f, 0.375f}};
    Fixture f({group});
    f.update(2.0f / 3.0f);
    // Two thirds of the total length 0.75 is 0.5, the corner. Morphing by point index would stop a
    // third of the way up the second leg, where v is 0.5 as well but the gain is already 3 dB, so
    // it is the gain check that tells the two apart.
    EXPECT_NEAR(f.eq.getBandSettings(0).v, 0.5, 2e-3);
    EXPECT_NEAR(f.eq.getBandSettings(0).gainDecibels, 0.0, 0.05);
    f.update(1.0f);
    EXPECT_NEAR(f.eq.getBandSettings(0).gainDecibels, 9.0, 0.05);

    // One quadratic segment: its flattened length is the curve's arc length.
    EQ::PointGroup arc;
    arc.points = {{0.0f, 1.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 1.0f, 1.0f}};
    const auto curves = EQ::compile({arc}, 1);
    const auto& band = curves->bands[0];
    // Distances add up along a band's stretch of the shared polyline, so its last point holds the
    // whole length. The chords of a flattened curve run slightly shorter than the arc, which the
    // tolerance allows for.
    const float length = curves->polyline[static_cast<size_t>(band.firstPoint + band.numPoints - 1)].distance;
    // The quadratic from (0,1) via (1,1) to (1,0): the integral of 2 sqrt((1-t)^2 + t^2),
    // which is 1 + asinh(1) / sqrt 2 = 1.62323.
    EXPECT_NEAR(length, 1.62323, 2e-3);
}

TEST(VelkorEQ, GainAndResonanceLaws)
{
    // y-scale 2, point at the top: +36 dB; adaptive Q 6 x gainQ; a low-pass gets Q 10^(36/20).
    Fixture peak({single(0.5f, 0.0f, QXVIIRType::peak, 3, 0.9f)});
    // The adaptive factor at 36 dB is 36 / 6 = 6, which makes the Q 5.4.
    peak.update(0.0f, 2, false, true);
    EXPECT_NEAR(peak.eq.getBandSettings(0).gainDecibels, 36.0, 1e-4);
    EXPECT_NEAR(peak.eq.getBandSettings(0).q, 6.0 * 0.9, 1e-4);
    // For a low-pass the drawn height becomes resonance instead of gain: the Q is 63.1 although
    // adaptive Q is on, without the factor of 6, and the gain field reads -1 and not 36.
    Fixture lowPass({single(0.5f, 0.0f, QXVIIRType::lowPass)});
    lowPass.update(0.0f, 2, false, true);
    EXPECT_NEAR(lowPass.eq.getBandSettings(0).q, std::pow(10.0, 36.0 / 20.0), 0.01);
    EXPECT_NEAR(lowPass.eq.getBandSettings(0).q, 63.1, 0.05);
    EXPECT_FLOAT_EQ(lowPass.eq.getBandSettings(0).gainDecibels, -1.0f);
    // Adaptive Q below 6 dB: half the Q on a flat band, continuous at 6 dB.
    Fixture flat({single(0.5f, 0.5f, QXVIIRType::peak, 3, 2.0f)});
    flat.update(0.0f, 1, false, true);
    EXPECT_NEAR(flat.eq.getBandSettings(0).q, 1.0, 1e-5);
    Fixture six({single(0.5f, yOf(6.0, 18.0), QXVIIRType::peak, 3, 2.0f)});
    six.update(0.0f, 1, false, true);
    EXPECT_NEAR(six.eq.getBandSettings(0).q, 2.0, 1e-3);
}

TEST(VelkorEQ, PeakBandMatchesTheLibraryPeakFilter)
{
    const double rate = 96000.0;
    Fixture f({single(xOf(1000.0), yOf(6.0, 18.0), QXVIIRType::peak, 3, 1.0f)}, static_cast<float>(rate));
    f.update();
    // The comparison below means nothing if the band sits elsewhere, so a wrong position ends the
    // test here.
    ASSERT_NEAR(f.eq.getBandSettings(0).frequency, 1000.0, 0.5);
    // Designed from the frequency and gain the band really has, so rounding on the way through the
    // curve does not count as a filter error. JUCE takes the gain as a linear factor, hence the
    // conversion from dB.
    const auto design = juce::dsp::IIR::Coefficients<double>::makePeakFilter(
        rate, f.eq.getBandSettings(0).frequency, 1.0,
        std::pow(10.0, f.eq.getBandSettings(0).gainDecibels / 20.0));
    // The response is recorded once and then evaluated at each frequency, so the filter runs a
    // single time from its fresh state.
    std::vector<float> impulse(16384, 0.0f);
    for (size_t n = 0; n < impulse.size(); ++n)
    {
        float l = n == 0 ? 1.0f : 0.0f, r = l;
        f.eq.processSample(l, r);
        impulse[n] = l;
    }
    for (double frequency : {20.0, 100.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0, 20000.0})
    {
        std::complex<double> sum{};
        for (size_t n = 0; n < impulse.size(); ++n)
            sum += static_cast<double>(impulse[n]) *
                   std::polar(1.0, -2.0 * ref::pi * frequency * static_cast<double>(n) / rate);
        EXPECT_NEAR(ref::decibels(std::abs(sum)),
                    ref::decibels(design->getMagnitudeForFrequency(frequency, rate)), 0.05)
            << frequency << " Hz";
    }
}

TEST(VelkorEQ, ParallelAveragesAndSeriesMultiplies)
{
    const double rate = 96000.0;
    // Three identical bands make the two combinations easy to tell apart: the average of three
    // equal outputs is one band, +6 dB at 2 kHz, while a chain of them multiplies to +18 dB. A
    // plain sum would read about 9.5 dB too high in parallel.
    const auto band = single(xOf(2000.0), yOf(6.0, 18.0), QXVIIRType::peak, 3, 1.0f);
    for (bool parallel : {true, false})
    {
        SCOPED_TRACE(parallel ? "parallel" : "series");
        Fixture f({band, band, band}, static_cast<float>(rate));
        f.update(0.0f, 1, parallel);
        const auto& s = f.eq.getBandSettings(0);
        const auto one =
            ref::cookbook(QXVIIRType::peak, rate, s.frequency, 1.0, std::pow(10.0, s.gainDecibels / 20.0));
        for (double frequency : {200.0, 1000.0, 2000.0, 4000.0, 15000.0})
        {
            const double expected =
                ref::decibels(std::abs(one.response(frequency, rate))) * (parallel ? 1.0 : 3.0);
            // Each frequency sends another impulse through the same EQ; 16384 samples are ample
            // for bands of Q 1 at 2 kHz to fall silent in between.
            EXPECT_NEAR(f.responseDb(frequency, rate), expected, 0.05) << frequency << " Hz";
        }
    }
}

TEST(VelkorEQ, RoutingsAndSoloDifference)
{
    const double rate = 96000.0;
    const double centre = 1000.0;
    // +6 dB is a factor of 1.995, so a soloed band, heard as its output minus its input, reads
    // 0.995 at the centre.
    const double gain = std::pow(10.0, 6.0 / 20.0);
    // Gain of one output channel for a sine fed to left and right with the given scales; 1 and 1
    // is a pure mid signal, 1 and -1 a pure side signal. Each call builds a new EQ, so no state
    // passes between the checks. The 9600 samples are 0.1 s, a whole number of cycles at every
    // frequency used here, from 3 at 30 Hz to 500 at 5 kHz.
    auto measure =
        [&](int routing, int solo, int channel, float leftScale, float rightScale, double frequency)
    {
        Fixture f({single(xOf(centre), yOf(6.0, 18.0), QXVIIRType::peak, routing, 1.0f)},
                  static_cast<float>(rate));
        f.update(0.0f, 1, false, false, solo);
        return ref::measureSine(
                   [&](float x)
                   {
                       float l = x * leftScale, r = x * rightScale;
                       f.eq.processSample(l, r);
                       return channel == 0 ? l : r;
                   },
                   frequency, rate, 4800, 9600)
            .gain;
    };
    // At the centre a peak band's answer is exactly its gain, phase 0.
    EXPECT_NEAR(measure(3, 0, 0, 1.0f, 1.0f, centre), gain - 1.0, 2e-3);
    EXPECT_NEAR(measure(3, 0, 1, 1.0f, 1.0f, centre), gain - 1.0, 2e-3);
    {
        // Away from the centre the band also shifts the phase, so the solo level is the size of
        // the complex difference H - 1, not the difference of the sizes.
        Fixture f({single(xOf(centre), yOf(6.0, 18.0))}, static_cast<float>(rate));
        f.update();
        const auto& s = f.eq.getBandSettings(0);
        const auto design =
            ref::cookbook(QXVIIRType::peak, rate, s.frequency, 1.0, std::pow(10.0, s.gainDecibels / 20.0));
        for (double frequency : {30.0, 300.0, 5000.0})
            EXPECT_NEAR(measure(3, 0, 0, 1.0f, 1.0f, frequency),
                        std::abs(design.response(frequency, rate) - 1.0), 2e-3)
                << frequency << " Hz";
    }
    // Routing 1 filters the left channel and leaves the right at unity. Soloed, the untouched
    // channel has no difference to play and must be silent.
    EXPECT_NEAR(measure(1, -1, 0, 1.0f, 1.0f, centre), gain, 2e-3);
    EXPECT_NEAR(measure(1, -1, 1, 1.0f, 1.0f, centre), 1.0, 1e-4);
    EXPECT_NEAR(measure(1, 0, 1, 1.0f, 1.0f, centre), 0.0, 1e-6);
    EXPECT_NEAR(measure(2, -1, 1, 1.0f, 1.0f, centre), gain, 2e-3);
    // Mid: a mono input is filtered; a side-only input passes. Side: the reverse.
    EXPECT_NEAR(measure(4, -1, 0, 1.0f, 1.0f, centre), gain, 2e-3);
    EXPECT_NEAR(measure(4, -1, 0, 1.0f, -1.0f, centre), 1.0, 1e-4);
    EXPECT_NEAR(measure(5, -1, 0, 1.0f, -1.0f, centre), gain, 2e-3);
    EXPECT_NEAR(measure(5, -1, 0, 1.0f, 1.0f, centre), 1.0, 1e-4);
    // Soloing a side band leaves the difference on both channels, opposite in sign; the measured
    // gain carries no sign, so the right reads gain - 1 too.
    EXPECT_NEAR(measure(5, 0, 1, 1.0f, -1.0f, centre), gain - 1.0, 2e-3);
    // A routing or a type the EQ does not know leaves the samples alone.
    EXPECT_NEAR(measure(9, -1, 0, 1.0f, 1.0f, centre), 1.0, 1e-6);
    // The point sits at +18 dB, so treating the unknown type as some other filter would show. The
    // samples have to come back bit for bit.
    Fixture unknownType({single(0.5f, 0.0f, 99, 3)});
    unknownType.update();
    float l = 0.25f, r = -0.5f;
    unknownType.eq.processSample(l, r);
    EXPECT_EQ(l, 0.25f);
    EXPECT_EQ(r, -0.5f);
    // A solo index past the bands counts as none.
    Fixture past({single(0.5f, 0.5f)});
    past.update(0.0f, 1, false, false, 5);
    EXPECT_EQ(past.eq.getSoloIndex(), -1);
}

TEST(VelkorEQ, OutsideCurvesAreValidated)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each broken group has its own index. 32 of the 40 are kept and groups 1 and 2 drop out, one
    // for having no points and one for a single NaN in a control point, so from group 3 on the
    // result index is two lower.
    std::vector<EQ::PointGroup> groups(40, single(0.5f, 0.5f));
    groups[1].points.clear();
    groups[2].points[0].controlY = nan;
    // Too many points and coordinates out of range are cut and clamped rather than rejected.
    groups[3].points.assign(300, {2.0f, -1.0f, 0.5f, 0.5f});
    groups[4].gainQ = 0.0f;
    groups[5].gainQ = -1.0f;
    groups[6].gainQ = nan;
    groups[7].gainQ = 1.0e6f;
    const auto curves = EQ::compile(groups, 1);
    // 32 kept, two of them skipped.
    ASSERT_EQ(curves->groups.size(), 30u);
    ASSERT_EQ(curves->bands.size(), 30u);
    const auto& clamped = curves->groups[1];
    EXPECT_EQ(clamped.points.size(), 256u);
    EXPECT_EQ(clamped.points[0].x, 1.0f);
    EXPECT_EQ(clamped.points[0].y, -0.5f); // +36 dB on the 18 dB scale
    // Source groups 4, 5 and 6: a Q of zero, a negative one and NaN all become 1 / sqrt(2).
    for (size_t i : {2u, 3u, 4u})
        EXPECT_FLOAT_EQ(curves->groups[i].gainQ, 0.70710677f);
    // Source group 7: the upper limit equals 10^(36/20), the resonance of a low-pass at +36 dB.
    // Source group 8 after it was valid and keeps its Q of 1.
    EXPECT_FLOAT_EQ(curves->groups[5].gainQ, 63.095734f);
    EXPECT_FLOAT_EQ(curves->groups[6].gainQ, 1.0f);
    for (const auto& band : curves->bands)
        EXPECT_LE(band.numPoints, EQ::maxPolylinePoints);

    // A long wiggly curve is thinned to the polyline limit and keeps its ends.
    EQ::PointGroup wiggle;
    for (int j = 0; j < 256; ++j)
        wiggle.points.push_back({j / 255.0f, (j % 2) ? 0.0f : 1.0f, j / 255.0f, (j % 2) ? 1.0f : 0.0f});
    const auto thin = EQ::compile({wiggle}, 1);
    const auto& band = thin->bands[0];
    EXPECT_LE(band.numPoints, EQ::maxPolylinePoints);
    // This is the sole band, so its points begin at the start of the polyline and firstPoint can
    // be left out.
    EXPECT_FLOAT_EQ(thin->polyline[static_cast<size_t>(band.numPoints - 1)].x, 1.0f);
}

TEST(VelkorEQ, ImmediateJumpsAndBlocksRamp)
{
    const double rate = 96000.0;
    EQ eq;
    eq.prepare(static_cast<float>(rate), 512.0f);
    // Both curves have the same frequency, so a change between them moves nothing but the gain,
    // from 0 to 12 dB.
    const auto flatCurves = EQ::compile({single(xOf(1000.0), 0.5f)}, 1);
    const auto loudCurves = EQ::compile({single(xOf(1000.0), yOf(12.0, 18.0))}, 1);
    // Runs on the one shared EQ, so every call continues from the state the last one left. The 96
    // measured samples are exactly one cycle of 1 kHz.
    auto sineGain = [&](int settle)
    {
        return ref::measureSine(
                   [&](float x)
                   {
                       float l = x, r = x;
                       eq.processSample(l, r);
                       return l;
                   },
                   1000.0, rate, settle, 96)
            .gain;
    };
    eq.updateCurve(flatCurves.get(), 1, 0, 0, 0, 1, 0, false, false, -1, true);
    // Called for its effect alone: the flat band is run until it is steady, and the gain is
    // discarded.
    sineGain(4800);
    // 300 samples (3 ms) after the change: a ramp of 5.8 ms is about half way,
    // while a jump has settled (the band's poles decay within 1 ms).
    eq.updateCurve(loudCurves.get(), 1, 0, 0, 0, 1, 0, false, false, -1, false);
    // 5.8 ms is about 557 samples, so the measured cycle covers roughly 54 to 71 % of the ramp.
    EXPECT_LT(ref::decibels(sineGain(300)), 10.5);
    // Back to flat, so the immediate change starts from the same place as the ramped one.
    eq.updateCurve(flatCurves.get(), 1, 0, 0, 0, 1, 0, false, false, -1, true);
    sineGain(4800);
    // Immediate: the band is at its target in that block.
    eq.updateCurve(loudCurves.get(), 1, 0, 0, 0, 1, 0, false, false, -1, true);
    EXPECT_NEAR(ref::decibels(sineGain(300)), 12.0, 0.3);
}

TEST(VelkorEQ, AudioThreadAllocatesNothing)
{
    std::vector<EQ::PointGroup> groups;
    for (int i = 0; i < 16; ++i)
    {
        // Sixteen bands, so that types 0 to 6 and routings 1 to 5 all occur.
        EQ::PointGroup group = line(i / 16.0f, (i + 1) / 16.0f, 0.3f, i % 7, 1 + i % 5, 1.0f);
        groups.push_back(group);
    }
    const auto many = EQ::compile(groups, 1);
    const auto few = EQ::compile({groups[0], groups[1]}, 1);
    EQ eq;
    eq.prepare(96000.0f, 512.0f);
    // Counting starts here. Compiling and preparing stay above this line, and whatever is added
    // below must not allocate for reasons of its own.
    tessaly::test::ScopedAllocationCount allocations;
    for (int block = 0; block < 20; ++block)
    {
        // Every third block swaps 16 bands for 2 and back, while the y-scale, the morph, the
        // combination and the solo change as well. Solo index 1 is valid for both sets of curves.
        eq.updateCurve(block % 3 == 0 ? few.get() : many.get(), block % 3, block / 20.0f, 0.1f, 0.3f, 1.0f,
                       0.2f, block % 2 == 0, true, block % 5 == 0 ? 1 : -1, false);
        for (int n = 0; n < 64; ++n)
        {
            float l = std::sin(n * 0.1f), r = std::cos(n * 0.1f);
            eq.processSample(l, r);
        }
    }
    // Taking the curves away is something the audio thread may meet too, so it falls inside the
    // count.
    eq.updateCurve(nullptr, 1, 0, 0, 0, 1, 0, false, false, -1, false);
    EXPECT_EQ(allocations.count(), 0u);
}
