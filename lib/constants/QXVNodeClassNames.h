#pragma once

#include <string_view>

// The class name of each node type number (0 to 26), as module IDs, sub-preset
// trees and analytics spell it. The nodes layer's kind records hold the same
// names and check them against this list when they compile.
namespace QXVNodeClassNames
{
inline constexpr int numNodeTypes = 27;

inline constexpr std::string_view byType[numNodeTypes] = {
    "QXVTessalyNode",
    "QXVTessalyOutputNode",
    "QXVStereoSendNode",
    "QXVPlenthReverbNode",
    "QXVTarvoChorusNode",
    "QXVSarnetFlangerNode",
    "QXVMultiJorvinDistortionNode",
    "QXVPardunePhaserNode",
    "QXVNimbrelDelayNode",
    "QXVGraddoShifterNode",
    "QXVQuillaneCompressorNode",
    "QXVVelkorEQNode",
    "QXVDorrelFilterNode",
    "QXVSynthClickableEnvelopeNode",
    "QXVSynthEnvelopeFollowerNode",
    "QXVADSRNode",
    "QXVMacroNode",
    "QXVSynthMorphingLFONode",
    "QXVMidiModKeyTrackNode",
    "QXVMidiModStrikeVelocityNode",
    "QXVMidiModSlideModWheelNode",
    "QXVMidiModGlidePitchNode",
    "QXVMidiModPressureAfterTouchNode",
    "QXVMidiModLiftNoteOffNode",
    "QXVRootKeyboardStateNode",
    "QXVMidiManipulatorNode",
    "QXVAudioPreviewNode",
};
} // namespace QXVNodeClassNames
