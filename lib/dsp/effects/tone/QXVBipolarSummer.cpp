/*
 * Joins two shaped versions of a sample into one, either by a crossfade around the blend position
 * or by limiting and folding both shapes there.
 */
#include "QXVBipolarSummer.h"

void QXVBipolarSummer::processSample(float& x, float& positive, float& negative) noexcept
{
    const float b = parameters[0].getNextValue();
    if (crossfadeMode)
    {
        float w = 1.0f;
        if (b - 0.5f < x && x < b + 0.5f)
        {
            // Both branches give 0.5 at x = b and approach 1 at the band's edges. With b = 0, x =
            // 0.25 gives 0.25 * 0.5 / 0.5 + 0.5 = 0.75 of the positive shape.
            if (x > b)
                w = (x - b) * 0.5f / ((b + 0.5f) - b) + 0.5f;
            else
                w = (x - (b - 0.5f)) * -0.5f / (b - (b - 0.5f)) + 1.0f;
        }
        x = x > b ? w * positive + (1.0f - w) * negative : w * negative + (1.0f - w) * positive;
        return;
    }

    positive = std::max(b, positive);
    negative = std::min(b, negative);
    // The first fold changes positive, but the second needs its earlier excess: with b = 0, shapes
    // of 0.8 and -0.3 both end at 0.5.
    const float positiveBefore = positive;
    if (negative - b < 0.0f && positive > negative)
        positive += negative - b;
    if (positiveBefore - b > 0.0f && positive > negative)
        negative += positiveBefore - b;
    x = (x > b || b == -1.0f) ? positive : negative;
}
