#include "QXVLogSpacedCurve.h"

#include <cmath>
#include <limits>

void makeLogSpacedCurve(std::vector<QXVCurvePoint>& points, int length, float lowValue, float highValue,
                        std::pair<float, float> densities)
{
    points.clear();
    const auto [lowDensity, highDensity] = densities;
    const auto usable = [](float d) { return std::isfinite(d) && d > 0.0f; };
    if (length < 1 || !usable(lowDensity) || !usable(highDensity))
        return;

    const auto n = static_cast<float>(length);
    const float span = highValue - lowValue;
    const float densityChange = highDensity - lowDensity;
    const bool constantDensity = std::abs(densityChange) < std::numeric_limits<float>::min();
    float p = 0.0f;
    do
    {
        // Each point carries the value of the position one step before its own.
        const float u = (std::pow(1000.0f, p / n) - 1.0f) / 999.0f;
        const float step = constantDensity ? 1.0f / lowDensity : 1.0f / (lowDensity + u * densityChange);
        const float next = p + step;
        if (!(next > p)) // a step lost in the position's precision would never end the list
            break;
        p = next;
        points.push_back({p, lowValue + u * span});
    } while (p <= n);
}
