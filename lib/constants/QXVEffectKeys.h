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

// The rows of each kind's state keys, in table order: the index of each
// setting's cached value (QXVCachedStateSet of the node).
namespace QXVChorusKeys
{
enum StateRow : int
{
    VoiceCountOption,
    SmoothModeActive,
    FilterBypass,
    CrossoverModeActive,
    ModBypass,
    InputSendMode,
    OutputLimiterMode,
    numStateRows
};
static_assert(numStateRows == 7, "the chorus node keeps 7 settings");
} // namespace QXVChorusKeys

namespace QXVCompressorKeys
{
inline constexpr int numCrossovers = 5;
inline constexpr int numBands = 6;

enum StateRow : int
{
    NumberOfCrossovers,
    OutputLimiterMode,
    InputSendMode,
    MidSideActive,
    AdaptiveTimeAmount,
    CrossoverFreq_0,
    CrossoverFreq_1,
    CrossoverFreq_2,
    CrossoverFreq_3,
    CrossoverFreq_4,
    OutputGain_0,
    OutputGain_1,
    OutputGain_2,
    OutputGain_3,
    OutputGain_4,
    OutputGain_5,
    TopThreshold_0,
    TopThreshold_1,
    TopThreshold_2,
    TopThreshold_3,
    TopThreshold_4,
    TopThreshold_5,
    BottomThreshold_0,
    BottomThreshold_1,
    BottomThreshold_2,
    BottomThreshold_3,
    BottomThreshold_4,
    BottomThreshold_5,
    TopRatio_0,
    TopRatio_1,
    TopRatio_2,
    TopRatio_3,
    TopRatio_4,
    TopRatio_5,
    BottomRatio_0,
    BottomRatio_1,
    BottomRatio_2,
    BottomRatio_3,
    BottomRatio_4,
    BottomRatio_5,
    BandBypass_0,
    BandBypass_1,
    BandBypass_2,
    BandBypass_3,
    BandBypass_4,
    BandBypass_5,
    BandSolo_0,
    BandSolo_1,
    BandSolo_2,
    BandSolo_3,
    BandSolo_4,
    BandSolo_5,
    numStateRows
};
static_assert(numStateRows == 52, "the compressor node keeps 52 settings");
} // namespace QXVCompressorKeys

namespace QXVFilterKeys
{
enum StateRow : int
{
    FilterMode,
    FollowAttack,
    FollowRelease,
    LowBandBypass,
    MonoLowBandActive,
    InputSendMode,
    OutputLimiterMode,
    numStateRows
};
static_assert(numStateRows == 7, "the filter node keeps 7 settings");
} // namespace QXVFilterKeys

namespace QXVEQKeys
{
enum StateRow : int
{
    ParallelMode,
    SoloFilterDifference,
    AdaptiveQMode,
    InputSendMode,
    LimitingOption,
    numStateRows
};
static_assert(numStateRows == 5, "the EQ node keeps 5 settings");
} // namespace QXVEQKeys

namespace QXVDistortionKeys
{
enum StateRow : int
{
    PositiveDistType,
    NegativeDistType,
    LinkDistShapes,
    NumberOfStages,
    SmoothBlendModeActive,
    AutoGainCompActive,
    FiltersBypass,
    InputSendMode,
    OutputLimiterMode,
    MultiBandActive,
    RefilterActive,
    BandSoloActive,
    MultibandCrossover1,
    MultibandCrossover2,
    MultibandGain1,
    MultibandGain2,
    MultibandGain3,
    numStateRows
};
static_assert(numStateRows == 17, "the distortion node keeps 17 settings");

// The families of "PositiveDistType" and "NegativeDistType" in the order of
// their numbers: type = family * typesPerFamily + index. Presets and projects
// store the type, so this order is fixed.
enum TypeFamily : int
{
    waveshape,
    wavefold,
    noise,
    bitDepth,
    sampleRate,
    numTypeFamilies
};
constexpr int typesPerFamily = 6;
} // namespace QXVDistortionKeys

namespace QXVFlangerKeys
{
enum StateRow : int
{
    FlangerMode,
    ScaleModeBypassed,
    ScaleType,
    VoicingMode,
    ModBypass,
    StereoRandomizeActive,
    InputSendMode,
    OutputLimiterMode,
    numStateRows
};
static_assert(numStateRows == 8, "the flanger node keeps 8 settings");
} // namespace QXVFlangerKeys

namespace QXVPhaserKeys
{
enum StateRow : int
{
    StereoRandomizeActive,
    NumberOfNotches,
    PhaserMode,
    CrossFeedbackActive,
    ModBypass,
    InputSendMode,
    OutputLimiterMode,
    numStateRows
};
static_assert(numStateRows == 7, "the phaser node keeps 7 settings");
} // namespace QXVPhaserKeys
