#pragma once

// Curves for the EQ's tests: a band's display coordinates for a frequency
// and a gain, and straight or single-point groups.

#include "dsp/effects/tone/QXVVelkorEQ.h"

#include <cmath>

namespace tessaly::test::eq
{
// The display's x of a frequency (pinch and offset 0).
inline float xOf(double frequency)
{
    return static_cast<float>(std::log10((frequency - 10.0) * 999.0 / 21990.0 + 1.0) / 3.0);
}

// The top of y-scale g sits at y 0; y for a gain in dB.
inline float yOf(double decibels, double g)
{
    return static_cast<float>(0.5 - decibels / (2.0 * g));
}

// A straight curve from (x0, y) to (x1, y).
inline QXVVelkorEQ::PointGroup line(float x0, float x1, float y, int type = QXVIIRType::peak, int routing = 3,
                                    float q = 1.0f)
{
    QXVVelkorEQ::PointGroup group;
    group.filterType = type;
    group.filterRouting = routing;
    group.gainQ = q;
    group.points = {{x0, y, x0, y}, {x1, y, 0.5f * (x0 + x1), y}};
    return group;
}

inline QXVVelkorEQ::PointGroup single(float x, float y, int type = QXVIIRType::peak, int routing = 3,
                                      float q = 1.0f)
{
    QXVVelkorEQ::PointGroup group;
    group.filterType = type;
    group.filterRouting = routing;
    group.gainQ = q;
    group.points = {{x, y, x, y}};
    return group;
}
} // namespace tessaly::test::eq
