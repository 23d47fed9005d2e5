#pragma once

#include "constants/QXVNodeKindConstants.h"

// The delay effect node (QXVNimbrelDelayNode, modules 57 + 13s).
QXV_DECLARE_NODE_KIND_GROUP(QXVDelayKeys)

namespace QXVDelayKeys
{
// Names of the delay's built-in effect types, by "EffectType" value.
const juce::StringArray& effectTypeNames();

// The delay's settings by their row in its key table (the order the node binds them).
enum Setting : int
{
    numberOfTaps,
    effectType,
    effectWidth,
    effectsRouting,
    effectsBypassed,
    analogFeedbackActive,
    tapSpacingSnapActive,
    duckAmount,
    duckTime,
    midSideMode,
    inputSendMode,
    outputLimiterMode,
    numSettings
};
} // namespace QXVDelayKeys

// The delay's effect type names under the name the delay view reads.
inline const juce::StringArray& delayEffectTypeNames()
{
    return QXVDelayKeys::effectTypeNames();
}
