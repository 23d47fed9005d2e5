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

namespace QXVCompressorKeys
{
inline constexpr int numCrossovers = 5;
inline constexpr int numBands = 6;
} // namespace QXVCompressorKeys
