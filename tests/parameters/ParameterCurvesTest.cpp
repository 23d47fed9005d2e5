/*
 * Tests the two custom curves that map a proportion from 0 to 1 to a frequency or an inverted
 * time, and back. The results are held against worked values and against separate double-precision
 * formulas. Further cases cover ranges that touch or cross zero, values outside the range, and
 * mappings that outlive their source.
 */
#include "ParameterTestSupport.h"

#include "parameters/QXVParameterCurves.h"

#include <gtest/gtest.h>

#include <cmath>

using tessaly::test::mappingOf;

namespace
{
juce::NormalisableRange<double> hzRange(float start, float end, float decades)
{
    return makeCurveRange(start, end, QXVParameterCustomCurve_Hz{decades});
}

juce::NormalisableRange<double> invertedRange(float start, float end, float decades)
{
    return makeCurveRange(start, end, QXVParameterCustomCurve_TimeInverted{decades});
}

// Independent forms of the curves in double precision.
double hzFrom(double s, double e, double d, double p)
{
    // The fraction runs from 0 at p = 0 to 1 at p = 1. For 20 to 20000 over 3 decades at p = 0.5,
    // b is 1000 and the fraction 30.62 / 999 = 0.03065, which gives 632.46.
    const double b = std::pow(10.0, d);
    return s + (e - s) * (std::pow(b, p) - 1.0) / (b - 1.0);
}

double invertedFrom(double s, double e, double d, double p)
{
    const double b = std::pow(10.0, d);
    // Interpolates between the reciprocals, so p = 0 gives e and p = 1 gives s. For 0.01 to 1 over
    // 3 decades, p = 0.5 gives 1 / (1 + 99 * 0.03065) = 0.2479.
    return 1.0 / (1.0 / e + (1.0 / s - 1.0 / e) * (std::pow(b, p) - 1.0) / (b - 1.0));
}
} // namespace

TEST(FrequencyCurve, AudioRangeOverThreeDecades)
{
    const auto range = hzRange(20.0f, 20000.0f, 3.0f);
    EXPECT_NEAR(range.convertFrom0to1(0.25), 112.47, 0.01);
    EXPECT_NEAR(range.convertFrom0to1(0.5), 632.46, 0.01);
    EXPECT_NEAR(range.convertFrom0to1(0.75), 3556.6, 0.1);
    EXPECT_NEAR(range.convertTo0to1(1000.0), 0.5663, 1e-4);
    EXPECT_EQ(range.convertTo0to1(20.0), 0.0);
    EXPECT_EQ(range.convertTo0to1(20000.0), 1.0);
    // The step 0.125 is exact in binary, so the loop really reaches 1.0 and tests the upper end.
    for (double p = 0.0; p <= 1.0; p += 0.125)
    {
        EXPECT_NEAR(range.convertFrom0to1(p), hzFrom(20, 20000, 3, p), 1e-3 * hzFrom(20, 20000, 3, p)) << p;
        EXPECT_NEAR(range.convertTo0to1(range.convertFrom0to1(p)), p, 1e-5) << p;
    }
}

TEST(FrequencyCurve, LfoRange)
{
    EXPECT_NEAR(hzRange(0.01f, 20.0f, 3.0f).convertFrom0to1(0.5), 0.6228, 1e-4);
}

TEST(FrequencyCurve, AcrossZeroEachHalfSpansItsDecades)
{
    const auto range = hzRange(-5000.0f, 5000.0f, 2.0f);
    EXPECT_NEAR(range.convertFrom0to1(0.25), -454.5, 0.1);
    EXPECT_EQ(range.convertFrom0to1(0.5), 0.0);
    // Proportion 0.75 is the middle of the upper half. With 2 decades from 0 to 5000 that is 5000
    // * (10 - 1) / 99 = 454.5.
    EXPECT_NEAR(range.convertFrom0to1(0.75), 454.5, 0.1);
    EXPECT_NEAR(range.convertTo0to1(0.0), 0.5, 1e-7);
    EXPECT_NEAR(range.convertTo0to1(-454.5), 0.25, 1e-4);
}

TEST(FrequencyCurve, RangeBelowZeroIsAlwaysZero)
{
    const auto range = hzRange(-100.0f, -10.0f, 3.0f);
    for (double p : {0.0, 0.3, 1.0})
        EXPECT_EQ(range.convertFrom0to1(p), 0.0) << p;
    for (double v : {-100.0, -50.0, -10.0})
        EXPECT_EQ(range.convertTo0to1(v), 0.0) << v;
}

TEST(InvertedTimeCurve, HigherProportionsAreShorterTimes)
{
    const auto range = invertedRange(0.01f, 1.0f, 3.0f);
    EXPECT_NEAR(range.convertFrom0to1(0.0), 1.0, 1e-6);
    EXPECT_NEAR(range.convertFrom0to1(1.0), 0.01, 1e-6);
    EXPECT_NEAR(range.convertFrom0to1(0.5), 0.2479, 1e-4);
    EXPECT_NEAR(range.convertTo0to1(0.25), 0.4984, 1e-4);
    for (double p = 0.0; p <= 1.0; p += 0.125)
        EXPECT_NEAR(range.convertFrom0to1(p), invertedFrom(0.01, 1, 3, p), 1e-5) << p;

    EXPECT_NEAR(invertedRange(0.025f, 1.0f, 2.16f).convertFrom0to1(0.5), 0.2503, 1e-4);
}

TEST(InvertedTimeCurve, StartAtZeroIsLogarithmic)
{
    // A start of 0 has no finite reciprocal, so invertedFrom cannot serve as the reference here
    // and only the two ends are checked.
    const auto range = invertedRange(0.0f, 2.0f, 3.0f);
    EXPECT_NEAR(range.convertTo0to1(2.0), 0.0, 1e-6);
    EXPECT_EQ(range.convertTo0to1(0.0), 1.0);
    EXPECT_NEAR(range.convertFrom0to1(0.0), 2.0, 1e-6);
    EXPECT_NEAR(range.convertFrom0to1(1.0), 0.0, 1e-6);
}

TEST(CustomCurves, ProportionsStayWithinZeroToOne)
{
    const QXVRemapFunction toProportion[] = {QXVParameterCustomCurve_Hz{3.0f}.to0to1(),
                                             QXVParameterCustomCurve_TimeInverted{3.0f}.to0to1()};
    // Values outside the range, or no number, still give a proportion.
    for (const auto& function : toProportion)
        for (double v : {-1.0e9, 0.0, 1.0e9, std::nan("")})
        {
            const double p = function(0.01, 20.0, v);
            // A NaN result would fail both comparisons, so the pair also proves that a NaN input
            // gives a real number.
            EXPECT_GE(p, 0.0) << v;
            EXPECT_LE(p, 1.0) << v;
        }
}

TEST(CustomCurves, CopiedMappingsKeepTheirCurvesAfterTheSourceDies)
{
    // The copies are used after the inner scope ends, so their curves must not refer back to the
    // source mappings.
    QXVParameterRange hzCopy, invertedCopy;
    {
        const auto hz = mappingOf(QXVConverterKind::Hz, 20.0f, 20000.0f);
        const auto inverted = mappingOf(QXVConverterKind::TimeInverted, 0.01f, 1.0f);
        hzCopy = hz;
        invertedCopy = inverted;
    }
    EXPECT_NEAR(hzCopy.range.convertFrom0to1(0.5), 632.46, 0.01);
    EXPECT_NEAR(invertedCopy.range.convertFrom0to1(0.5), 0.2479, 1e-4);
    EXPECT_EQ(hzCopy.valueToText(632.46f, true), "632 Hz");
    EXPECT_EQ(hzCopy.range.interval, 0.0);
    // The 3 decades are kept in the mapping's own skew, while the range's skew stays at the
    // neutral 1.
    EXPECT_EQ(hzCopy.range.skew, 1.0);
    EXPECT_EQ(hzCopy.skew, 3.0f);
}
