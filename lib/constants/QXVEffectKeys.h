#pragma once

#include "constants/QXVNodeKindConstants.h"

// Effect node kinds with two audio inputs and outputs; one group serves the
// nodes of all nine effect slots.
QXV_DECLARE_NODE_KIND_GROUP(QXVChorusKeys)     // QXVTarvoChorusNode, modules 56 + 13s
QXV_DECLARE_NODE_KIND_GROUP(QXVCompressorKeys) // QXVQuillaneCompressorNode, modules 63 + 13s
QXV_DECLARE_NODE_KIND_GROUP(QXVFilterKeys)     // QXVDorrelFilterNode, modules 58 + 13s
QXV_DECLARE_NODE_KIND_GROUP(QXVEQKeys)         // QXVVelkorEQNode, modules 59 + 13s
QXV_DECLARE_NODE_KIND_GROUP(QXVDistortionKeys) // QXVMultiJorvinDistortionNode, modules 60 + 13s
QXV_DECLARE_NODE_KIND_GROUP(QXVFlangerKeys)    // QXVSarnetFlangerNode, modules 65 + 13s
QXV_DECLARE_NODE_KIND_GROUP(QXVPhaserKeys)     // QXVPardunePhaserNode, modules 61 + 13s

// Each kind's settings by their row in its key table (the order the node binds them).
namespace QXVChorusKeys
{
enum Setting : int
{
    voiceCountOption,
    smoothModeActive,
    filterBypass,
    crossoverModeActive,
    modBypass,
    inputSendMode,
    outputLimiterMode,
    numSettings
};
} // namespace QXVChorusKeys

namespace QXVCompressorKeys
{
inline constexpr int numCrossovers = 5;
inline constexpr int numBands = 6;

// The numbered families start at their member 0: crossoverFreq + k is "CrossoverFreq_k".
enum Setting : int
{
    numberOfCrossovers,
    outputLimiterMode,
    inputSendMode,
    midSideActive,
    adaptiveTimeAmount,
    crossoverFreq,
    outputGain = crossoverFreq + numCrossovers,
    topThreshold = outputGain + numBands,
    bottomThreshold = topThreshold + numBands,
    topRatio = bottomThreshold + numBands,
    bottomRatio = topRatio + numBands,
    bandBypass = bottomRatio + numBands,
    bandSolo = bandBypass + numBands,
    numSettings = bandSolo + numBands
};
} // namespace QXVCompressorKeys

namespace QXVFilterKeys
{
enum Setting : int
{
    filterMode,
    followAttack,
    followRelease,
    lowBandBypass,
    monoLowBandActive,
    inputSendMode,
    outputLimiterMode,
    numSettings
};
} // namespace QXVFilterKeys

namespace QXVEQKeys
{
enum Setting : int
{
    parallelMode,
    soloFilterDifference,
    adaptiveQMode,
    inputSendMode,
    limitingOption,
    numSettings
};
} // namespace QXVEQKeys

namespace QXVDistortionKeys
{
enum Setting : int
{
    positiveDistType,
    negativeDistType,
    linkDistShapes,
    numberOfStages,
    smoothBlendModeActive,
    autoGainCompActive,
    filtersBypass,
    inputSendMode,
    outputLimiterMode,
    multiBandActive,
    refilterActive,
    bandSoloActive,
    multibandCrossover1,
    multibandCrossover2,
    multibandGain1,
    multibandGain2,
    multibandGain3,
    numSettings
};
} // namespace QXVDistortionKeys

namespace QXVFlangerKeys
{
enum Setting : int
{
    flangerMode,
    scaleModeBypassed,
    scaleType,
    voicingMode,
    modBypass,
    stereoRandomizeActive,
    inputSendMode,
    outputLimiterMode,
    numSettings
};
} // namespace QXVFlangerKeys

namespace QXVPhaserKeys
{
enum Setting : int
{
    stereoRandomizeActive,
    numberOfNotches,
    phaserMode,
    crossFeedbackActive,
    modBypass,
    inputSendMode,
    outputLimiterMode,
    numSettings
};
} // namespace QXVPhaserKeys
