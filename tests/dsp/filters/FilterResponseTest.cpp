// The response curves: the log-spaced point list, the morph filter's
// combinations against cookbook sections in double, the published snapshot
// the views read, and for all 59 modes the curve against the measured sound.

#include "FilterModelMeasure.h"
#include "dsp/filters/QXVLogSpacedCurve.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

using namespace tessaly::test::filters;
using Complex = std::complex<double>;

TEST(LogSpacedCurve, PointsFollowTheThousandToOneScale)
{
    std::vector<QXVCurvePoint> points;
    makeLogSpacedCurve(points, 10, 20.0f, 20000.0f, {1.0f, 1.0f});
    ASSERT_EQ(points.size(), 11u);
    for (size_t i = 0; i < points.size(); ++i)
    {
        EXPECT_FLOAT_EQ(points[i].position, static_cast<float>(i + 1));
        EXPECT_NEAR(points[i].value, 20.0 * std::pow(1000.0, static_cast<double>(i) / 10.0),
                    2.0e-6 * points[i].value);
    }
    EXPECT_NEAR(points[1].value, 39.905, 1.0e-3);
    EXPECT_FLOAT_EQ(points.back().value, 20000.0f);

    makeLogSpacedCurve(points, 10, 6.0f, 22000.0f, {1.0f, 2.0f});
    ASSERT_EQ(points.size(), 12u);
    const double positions[] = {1.0, 1.999, 2.996, 3.989};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(points[i].position, positions[i], 1.0e-3);
    EXPECT_NEAR(points[10].position, 9.945, 1.0e-3);
    EXPECT_NEAR(points.back().position, 10.455, 1.0e-3);
    EXPECT_EQ(points[0].value, 6.0f);

    makeLogSpacedCurve(points, 4, 19.0f, 22050.0f, {2.0f, 4.0f});
    EXPECT_EQ(points[0].position, 0.5f);
    EXPECT_EQ(points[0].value, 19.0f);
    EXPECT_GT(points.back().position, 4.0f);

    for (const int length : {-1, -100, 0})
    {
        makeLogSpacedCurve(points, length, 20.0f, 20000.0f, {1.0f, 1.0f});
        EXPECT_TRUE(points.empty()) << length;
    }
    for (const float density : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()})
    {
        makeLogSpacedCurve(points, 100, 20.0f, 20000.0f, {density, 1.0f});
        EXPECT_TRUE(points.empty()) << density;
    }
}

TEST(LogSpacedCurve, ARebuildOfTheSameSizeAllocatesNothing)
{
    std::vector<QXVCurvePoint> points;
    makeLogSpacedCurve(points, 800, 6.0f, 22000.0f, {1.0f, 2.0f});
    const auto size = points.size();
    tessaly::test::ScopedAllocationCount count;
    for (int i = 0; i < 10; ++i)
        makeLogSpacedCurve(points, 800, 6.0f, 22000.0f, {1.0f, 2.0f});
    EXPECT_EQ(count.count(), 0u);
    EXPECT_EQ(points.size(), size);
}

//==============================================================================
namespace
{
Complex cookbookResponse(int type, double rate, double cutoff, double q, double f, double gainDecibels = 0.0)
{
    return ref::cookbook(type, rate, cutoff, q, std::pow(10.0, gainDecibels / 20.0)).response(f, rate);
}

// One sample of silence: the designs of the last settings are made.
void processSilence(QXVDorrelFilter& filter)
{
    float l = 0.0f, r = 0.0f;
    filter.processSample(l, r);
}

// Each channel's complex response of `filter`'s morph filter against `reference`.
void expectMorphResponse(const QXVDorrelFilter& filter, const std::function<Complex(double)>& reference,
                         const std::string& where)
{
    for (const double f : logSpaced(20.0, 21000.0, 60))
    {
        std::complex<float> l, r;
        filter.morphFilter.getComplexResponse(static_cast<float>(f), l, r);
        const Complex expected = reference(f);
        const double tolerance = 2.0e-4 * std::max(1.0, std::abs(expected));
        ASSERT_NEAR(l.real(), expected.real(), tolerance) << where << " at " << f;
        ASSERT_NEAR(l.imag(), expected.imag(), tolerance) << where << " at " << f;
        ASSERT_EQ(l, r) << "no spread, equal channels";
    }
}
} // namespace

TEST(FilterResponse, MorphCombinationsAreTheWeightedSectionResponses)
{
    const double rate = 48000.0, w = 1000.0;
    // Morph 12 at 0.75: the linear mix of the high-pass and the notch.
    const float resonance = 0.35f;
    const double q = QXVDorrelFilter::resonanceToQ(resonance);
    auto morph12 = configuredFilter(48000.0f, settingsFor(17, 1000.0f, resonance, 0.75f));
    processSilence(*morph12);
    expectMorphResponse(
        *morph12,
        [&](double f)
        { return 0.75 * cookbookResponse(2, rate, w, q, f) + 0.25 * cookbookResponse(3, rate, w, q, f); },
        "Morph 12 at 0.75");

    // Scatter at 0.75: 0.9375 H4H5 + 0.4375 H6H7, the low-pass pair at W (1 + 0.5 (1/8 - 1)) and
    // the high-pass pair at W (1 + 0.5 (8 - 1)) with the fourth-order Butterworth Qs scaled by p2.
    auto scatter = configuredFilter(48000.0f, settingsFor(23, 1000.0f, resonance, 0.75f));
    processSilence(*scatter);
    const double p2 =
        std::sqrt(((q - 0.707) * 3.535641 / 5.293 + 0.707 - 0.70710677) * 3.742641 / 3.5355341 + 0.49999997);
    const double qa = 0.7653669 * p2, qb = 1.8477591 * p2;
    expectMorphResponse(
        *scatter,
        [&](double f)
        {
            const double low = w + 0.5 * (0.125 * w - w), high = w + 0.5 * (8.0 * w - w);
            return 0.9375 * cookbookResponse(0, rate, low, qa, f) * cookbookResponse(0, rate, low, qb, f) +
                   0.4375 * cookbookResponse(2, rate, high, qa, f) * cookbookResponse(2, rate, high, qb, f);
        },
        "Scatter at 0.75");

    // Vowel LP 12 at 0.25: the second vowel with gains 0.3548134, 0.3162278, 0.2511886, 0.1258925.
    auto vowel = configuredFilter(48000.0f, settingsFor(32, 400.0f, 0.0f, 0.25f));
    processSilence(*vowel);
    const double qv = std::sqrt(
        ((0.70710677 - 0.70710677) * 107.0 / 35.292892 + 1.0 - 0.70710677) * 35.5 / 35.292892 + 0.49999997);
    const double u = (qv - 0.707) / 5.293;
    const double qLow[] = {0.70710677, 0.7427141, 1.0225742, 1.0206803, 1.0575373};
    const double qHigh[] = {14.424063, 21.432383, 29.508259, 29.45361, 30.517183};
    const double ratios[] = {1.0, 4.05, 6.0, 7.0, 7.75};
    const double gains[] = {1.0, 0.3548134, 0.3162278, 0.2511886, 0.1258925};
    expectMorphResponse(
        *vowel,
        [&](double f)
        {
            Complex sum = 0.0;
            for (int k = 0; k < 5; ++k)
                sum += gains[k] * cookbookResponse(k == 0 ? 0 : 1, rate, 400.0 * ratios[k],
                                                   qLow[k] * (1.0 - u) + qHigh[k] * u, f);
            return sum;
        },
        "Vowel LP 12 at 0.25");
}

TEST(FilterResponse, CascadeSectionsMultiplyAndAFilterWithoutSectionsIsFlat)
{
    auto filter = preparedFilter(48000.0f);
    filter->modelFamily = 0;
    filter->numActiveSections = 2;
    for (auto& section : filter->sections)
        section.setParameters(QXVIIRType::bandPass, 2000.0f, 3.0f, 0.0f, 0.0f, true);
    float l = 0.0f, r = 0.0f;
    filter->processSample(l, r);
    for (const double f : logSpaced(20.0, 20000.0, 30))
    {
        filter->getMagnitude(static_cast<float>(f), l, r);
        const double one = std::abs(cookbookResponse(1, 48000.0, 2000.0, 3.0, f));
        EXPECT_NEAR(l, one * one, 1.0e-5 * std::max(1.0, one * one)) << f;
    }
    filter->numActiveSections = 0;
    filter->getMagnitude(1000.0f, l, r);
    EXPECT_EQ(l, 1.0f);
    EXPECT_EQ(r, 1.0f);
}

TEST(FilterResponse, CombBankCurvesFollowTheClosedForms)
{
    // At a frequency where the delay is a whole number of periods, a flange comb
    // is level (1 + f), a feedback comb level / (1 - f); no feedback leaves the level.
    const double rate = 48000.0;
    auto flange = configuredFilter(48000.0f, settingsFor(41, 200.0f, 0.49f)); // Flange -: combs at 400 Hz
    processSilence(*flange);
    float l = 0.0f, r = 0.0f;
    flange->getMagnitude(400.0f, l, r);
    const double fb = 0.99999 * 0.7;
    // Comb A: feed-forward -1, a notch at the period; comb B: feedback -fb at
    // the level -6 dB, which a negative feedback applies in proportion (-4.2 dB).
    const double levelB = std::pow(10.0, -6.0 * fb / 20.0);
    EXPECT_NEAR(l, 0.0, 1.0e-4);
    flange->getMagnitude(200.0f, l, r);
    EXPECT_NEAR(l, 0.5 * 2.0 * levelB / (1.0 - fb), 1.0e-4) << "half a period: A doubles, B peaks";
    // Comb + without feedback: the level alone (0 dB at no feedback) through the 5 Hz high-pass.
    auto plain = configuredFilter(48000.0f, settingsFor(38, 200.0f, 0.0f));
    processSilence(*plain);
    for (const double f : {20.0, 333.0, 5000.0})
    {
        plain->getMagnitude(static_cast<float>(f), l, r);
        EXPECT_NEAR(l, std::abs(ref::cookbook(10, rate, 5.0, 0.70710677).response(f, rate)), 1.0e-5) << f;
    }
}

//==============================================================================
TEST(FilterResponseSnapshot, TheOwnerPublishesChangesAndViewsReadThem)
{
    QXVDorrelFilterSnapshot snapshot;
    auto filter = configuredFilter(48000.0f, settingsFor(18, 700.0f, 0.3f, 0.2f));
    EXPECT_EQ(snapshot.getPublicationNumber(), 0u);
    filter->publishResponse(snapshot);
    EXPECT_EQ(snapshot.getPublicationNumber(), 1u) << "a filter's first block always publishes";
    const auto runBlock = [&](QXVDorrelFilter& f)
    {
        for (int i = 0; i < 512; ++i)
        {
            float l = 0.1f, r = 0.1f;
            f.processSample(l, r);
        }
        f.publishResponse(snapshot);
    };
    runBlock(*filter);
    const auto settled = snapshot.getPublicationNumber();
    runBlock(*filter);
    runBlock(*filter);
    EXPECT_EQ(snapshot.getPublicationNumber(), settled) << "idle blocks publish nothing";

    filter->updateSettings(settingsFor(18, 2000.0f, 0.3f, 0.2f), false);
    runBlock(*filter);
    EXPECT_GT(snapshot.getPublicationNumber(), settled);

    // The view's copy answers like the live filter.
    QXVDorrelFilterResponse view;
    ASSERT_EQ(snapshot.read(view), snapshot.getPublicationNumber());
    for (const double f : logSpaced(20.0, 20000.0, 40))
    {
        float vl = 0.0f, vr = 0.0f, ll = 0.0f, lr = 0.0f;
        view.getMagnitude(static_cast<float>(f), vl, vr);
        filter->getMagnitude(static_cast<float>(f), ll, lr);
        ASSERT_EQ(vl, ll);
        ASSERT_EQ(vr, lr);
    }

    // A new filter (an effect's new prepare) publishes into the same holder at once.
    const auto before = snapshot.getPublicationNumber();
    auto replacement = preparedFilter(44100.0f);
    replacement->publishResponse(snapshot);
    EXPECT_EQ(snapshot.getPublicationNumber(), before + 1);
    snapshot.read(view);
    EXPECT_EQ(view.filterMode, -1);
    // A mode change publishes and clears the mode flag.
    replacement->updateSettings(settingsFor(40, 500.0f), false);
    EXPECT_TRUE(replacement->modelChanged);
    replacement->publishResponse(snapshot);
    EXPECT_FALSE(replacement->modelChanged);
    snapshot.read(view);
    EXPECT_EQ(view.filterMode, 40);
}

TEST(FilterResponseSnapshot, AViewNeverSeesAHalfWrittenResponse)
{
    // The audio thread alternates between two settings; every record a reader
    // copies is one of the two, whole.
    QXVDorrelFilterSnapshot snapshot;
    const auto a = settingsFor(4, 300.0f, 0.2f);
    const auto b = settingsFor(4, 6000.0f, 0.9f);
    float magnitudeA = 0.0f, magnitudeB = 0.0f, unused = 0.0f;
    for (const auto* settings : {&a, &b})
    {
        auto f = configuredFilter(48000.0f, *settings);
        float l = 0.0f, r = 0.0f;
        f->processSample(l, r);
        f->getMagnitude(1500.0f, settings == &a ? magnitudeA : magnitudeB, unused);
    }
    auto filter = configuredFilter(48000.0f, a);
    std::atomic<bool> done{false};
    std::atomic<int> reads{0}, torn{0};
    std::thread reader(
        [&]
        {
            QXVDorrelFilterResponse view;
            while (!done.load())
            {
                if (snapshot.read(view) == 0)
                    continue;
                float l = 0.0f, r = 0.0f;
                view.getMagnitude(1500.0f, l, r);
                ++reads;
                if (!(l == magnitudeA || l == magnitudeB) || l != r)
                    ++torn;
            }
        });
    for (int block = 0; block < 3000; ++block)
    {
        filter->updateSettings(block % 2 == 0 ? b : a, true);
        float l = 0.0f, r = 0.0f;
        filter->processSample(l, r);
        filter->publishResponse(snapshot);
    }
    while (reads.load() < 50)
        std::this_thread::yield();
    done = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
}

//==============================================================================
// The curve of every mode against the filter's measured sound: the impulse
// response, folded onto 16384 samples and transformed, is the exact frequency
// response at the bins once the response has died away.
namespace
{
struct ConsistencyCase
{
    int mode;
    float resonance;
    float morph;
    float cutoff;
};

std::vector<ConsistencyCase> casesOfFamily(int family)
{
    std::vector<ConsistencyCase> cases;
    for (int mode = 0; mode < QXVDorrelFilter::numModes; ++mode)
    {
        if (QXVDorrelFilter::familyOf(mode) != family)
            continue;
        std::vector<float> resonances{0.0f, 0.5f, 1.0f};
        if (mode >= 38)
            resonances.push_back(-0.5f);
        for (const float resonance : resonances)
            for (const float morph : {0.0f, 0.3f, 1.0f})
                for (const float cutoff : {200.0f, 2000.0f})
                    cases.push_back({mode, resonance, morph, cutoff});
    }
    return cases;
}

// Comb modes: a cutoff near the wanted one at which the combs' delays are whole
// samples (the curve's exact delay equals the line's interpolated one there).
float wholeDelayCutoff(QXVDorrelFilter& filter, QXVDorrelFilterSettings settings, float rate)
{
    filter.updateSettings(settings, true);
    const auto delay = [&] { return rate / filter.combBank.combA.parameters[0].getTargetValue(); };
    const double whole = std::round(delay());
    settings.cutoff = static_cast<float>(settings.cutoff * delay() / whole);
    for (int attempt = 0; attempt < 64; ++attempt)
    {
        filter.updateSettings(settings, true);
        const float d = delay();
        if (d == static_cast<float>(whole))
            break;
        settings.cutoff = std::nextafter(settings.cutoff, d > whole ? 1.0e9f : 0.0f);
    }
    return settings.cutoff;
}

class CurveAgainstSound : public ::testing::TestWithParam<int>
{
};
} // namespace

TEST_P(CurveAgainstSound, EveryModeAgreesWithinATenthOfADecibel)
{
    const float rate = 48000.0f;
    const int length = 16384;
    std::vector<int> bins;
    for (const double f : logSpaced(20.0, 0.45 * rate, 60))
        bins.push_back(static_cast<int>(std::lround(f * length / rate)));
    for (int bin = 11; bin < 0.45 * length; bin += 41)
        bins.push_back(bin);

    std::set<std::pair<int, float>> unsettled;
    int compared = 0;
    for (const auto& c : casesOfFamily(GetParam()))
    {
        auto settings = settingsFor(c.mode, c.cutoff, c.resonance, c.morph);
        auto filter = preparedFilter(rate);
        if (QXVDorrelFilter::familyOf(c.mode) == 2)
            settings.cutoff = wholeDelayCutoff(*filter, settings, rate);
        filter->updateSettings(settings, true);
        for (int i = 0; i < 2048; ++i) // the phaser's feedback ramps even on an immediate update
        {
            float l = 0.0f, r = 0.0f;
            filter->processSample(l, r);
        }
        const auto measured =
            foldedImpulseResponse([&](float& l, float& r) { filter->processSample(l, r); }, length, 256);
        const std::string where = "mode " + std::to_string(c.mode) + " resonance " +
                                  std::to_string(c.resonance) + " morph " + std::to_string(c.morph) +
                                  " cutoff " + std::to_string(settings.cutoff);
        if (!measured.settled)
        {
            unsettled.insert({c.mode, c.resonance});
            continue;
        }
        for (const int bin : bins)
        {
            const double f = measured.frequencyOf(bin, rate);
            float curveLeft = 0.0f, curveRight = 0.0f;
            filter->getMagnitude(static_cast<float>(f), curveLeft, curveRight);
            const std::pair<double, double> channels[] = {
                {curveLeft, std::abs(measured.left[static_cast<size_t>(bin)])},
                {curveRight, std::abs(measured.right[static_cast<size_t>(bin)])}};
            for (const auto& [curve, sound] : channels)
            {
                if (decibels(curve) < -60.0)
                    continue;
                ++compared;
                ASSERT_NEAR(decibels(curve), decibels(sound), 0.1) << where << " at " << f << " Hz";
            }
        }
    }
    EXPECT_GT(compared, 1000);
    RecordProperty("compared", compared);
    RecordProperty("unsettled", static_cast<int>(unsettled.size()));
    // Only the flange combs at full resonance ring too long to measure: their
    // second comb feeds back 0.99999 of its output.
    const std::set<int> ringing{40, 41, 43, 45, 46, 48, 50};
    for (const auto& [mode, resonance] : unsettled)
    {
        EXPECT_TRUE(ringing.count(mode) == 1 && resonance == 1.0f)
            << "mode " << mode << " at resonance " << resonance << " did not die away";
    }
}

INSTANTIATE_TEST_SUITE_P(Families, CurveAgainstSound, ::testing::Values(0, 1, 2, 3));
