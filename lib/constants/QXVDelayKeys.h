#pragma once

#include "constants/QXVNodeKindConstants.h"

// The delay effect node (QXVNimbrelDelayNode, modules 57 + 13s).
QXV_DECLARE_NODE_KIND_GROUP(QXVDelayKeys)

namespace QXVDelayKeys
{
// Names of the delay's built-in effect types, by "EffectType" value.
const juce::StringArray& effectTypeNames();

// The rows of the delay's state keys, in table order: the index of each
// setting's cached value (QXVCachedStateSet of the node).
enum StateRow : int
{
    NumberOfTaps,
    EffectType,
    EffectWidth,
    EffectsRouting,
    EffectsBypassed,
    AnalogFeedbackActive,
    TapSpacingSnapActive,
    DuckAmount,
    DuckTime,
    MidSideMode,
    InputSendMode,
    OutputLimiterMode,
    numStateRows
};
static_assert(numStateRows == 12, "the delay node keeps 12 settings");
} // namespace QXVDelayKeys

// The delay's effect type names under the name the delay view reads.
inline const juce::StringArray& delayEffectTypeNames()
{
    return QXVDelayKeys::effectTypeNames();
}
