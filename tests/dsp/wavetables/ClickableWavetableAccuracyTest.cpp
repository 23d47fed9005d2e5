// The drawn curve's table against a dense reference: each quadratic segment
// sampled at many t in double, traced left to right the way the table is
// read (each entry from the first rising stretch that spans it), and the
// table's largest difference from it bounded. The cases: many points as a
// drag leaves them, steep and nearly vertical segments, controls that make a
// segment turn back in x, and curves that reach only part of the table.

#include "dsp/wavetables/QXVClickableWavetable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
using Curve = QXVClickableWavetable;

// The curve's value (1 - y) at each entry; entries no segment reaches stay NaN.
std::vector<double> denseReference(const Curve::Points& points)
{
    std::vector<double> xs, ys;
    constexpr int samplesPerSegment = 20000;
    for (int p = 1; p < points.size(); ++p)
    {
        const auto& a = points.getReference(p - 1);
        const auto& b = points.getReference(p);
        for (int s = (p == 1 ? 0 : 1); s <= samplesPerSegment; ++s)
        {
            const double t = static_cast<double>(s) / samplesPerSegment, u = 1.0 - t;
            xs.push_back(u * u * a.endX + 2.0 * u * t * b.controlX + t * t * b.endX);
            ys.push_back(u * u * a.endY + 2.0 * u * t * b.controlY + t * t * b.endY);
        }
    }
    std::vector<double> values(Curve::tableLength, std::nan(""));
    size_t i = 0;
    for (size_t k = 1; k < xs.size() && i < values.size(); ++k)
    {
        const double x1 = xs[k - 1], x2 = xs[k];
        double x = static_cast<double>(i) / Curve::tableLength;
        if (x < x1)
            continue;
        while (x <= x2 && i < values.size())
        {
            const double t = x1 == x2 ? 0.0 : (x - x1) / (x2 - x1);
            values[i] = std::clamp(1.0 - (ys[k - 1] + (ys[k] - ys[k - 1]) * t), 0.0, 1.0);
            x = static_cast<double>(++i) / Curve::tableLength;
        }
    }
    return values;
}

Curve::Points wave(int count, float controlShift)
{
    Curve::Points points;
    for (int i = 0; i < count; ++i)
    {
        const float x = static_cast<float>(i) / static_cast<float>(count - 1);
        const float y = 0.5f + 0.4f * std::sin(static_cast<float>(i) * 0.7f);
        points.add({x, y, x - controlShift / static_cast<float>(count), 1.0f - y, 0});
    }
    return points;
}

struct Case
{
    const char* name;
    Curve::Points points;
};

std::vector<Case> cases()
{
    std::vector<Case> result;
    result.push_back({"wave of 256 points", wave(256, 0.3f)});
    result.push_back({"wave of 32 points", wave(32, 0.3f)});
    result.push_back({"controls turning back in x", wave(24, 1.6f)});
    Curve::Points steep;
    steep.add({0.0f, 1.0f, 0.0f, 0.0f, 0});
    steep.add({0.3f, 0.9f, 0.1f, 0.0f, 0});
    steep.add({0.3001f, 0.0f, 0.3f, 0.5f, 0}); // nearly vertical
    steep.add({0.6f, 0.0f, 0.6f, 1.0f, 0});    // control straight above the start
    steep.add({0.6f, 1.0f, 0.6f, 0.5f, 0});    // vertical
    steep.add({1.0f, 0.2f, 1.0f, 1.0f, 0});    // control at the corner
    result.push_back({"steep and vertical segments", steep});
    Curve::Points partial;
    partial.add({0.0f, 0.5f, 0.0f, 0.0f, 0});
    partial.add({0.7f, 0.2f, 0.5f, 0.9f, 0});
    result.push_back({"curve over part of the table", partial});
    return result;
}
} // namespace

TEST(ClickableWavetableAccuracy, TableFollowsTheDenseCurveWithinATinyError)
{
    for (const auto& c : cases())
    {
        Curve curve;
        curve.prepare(48000.0f, 512);
        // A known fill first, so entries the curve does not reach can be told apart.
        Curve::Points flat;
        flat.add({0.0f, 0.25f, 0.0f, 0.0f, 0});
        flat.add({1.0f, 0.25f, 0.5f, 0.25f, 0});
        ASSERT_TRUE(curve.setPoints(flat));
        ASSERT_TRUE(curve.setPoints(c.points)) << c.name;
        const auto table = curve.getBuiltTable();
        const auto reference = denseReference(curve.getPoints());
        double worst = 0.0;
        int compared = 0;
        for (int i = 0; i < Curve::tableLength; ++i)
        {
            const auto entry = static_cast<double>(table[static_cast<size_t>(i)]);
            if (std::isnan(reference[static_cast<size_t>(i)]))
            {
                EXPECT_EQ(entry, 0.75) << c.name << ", untouched entry " << i;
                continue;
            }
            ++compared;
            const double error = std::abs(entry - reference[static_cast<size_t>(i)]);
            worst = std::max(worst, error);
        }
        EXPECT_GT(compared, 100) << c.name;
        EXPECT_LT(worst, 1.0e-6) << c.name;
        std::printf("%s: largest difference %.3g over %d entries\n", c.name, worst, compared);
    }
}
