#pragma once

#include <utility>
#include <vector>

// One point of a response curve: its position along the drawing axis and the
// value (a frequency, say) evaluated there.
struct QXVCurvePoint
{
    float position = 0.0f;
    float value = 0.0f;
};

// Fills `points` along an axis of `length` drawing units with values on a
// 1000:1 logarithmic scale from lowValue to highValue, `densities` points per
// unit at the low and the high end. The list is emptied first and keeps its
// storage, so a rebuild of the same size allocates nothing. A length below 1
// or a density that is not positive and finite gives an empty list.
void makeLogSpacedCurve(std::vector<QXVCurvePoint>& points, int length, float lowValue, float highValue,
                        std::pair<float, float> densities);
