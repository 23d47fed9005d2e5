#pragma once

#include "constants/QXVNodeKindConstants.h"

// The macros (QXVMacroNode, modules 3 to 6, one group for all four).
QXV_DECLARE_NODE_KIND_GROUP(QXVMacroKeys)

// The MIDI manipulator (QXVMidiManipulatorNode, module 51).
QXV_DECLARE_NODE_KIND_GROUP(QXVMidiManipulatorKeys)

// The six MIDI modulators, one group each with equal texts; only the glide
// pitch group has "PitchBendRangeSemitone".
QXV_DECLARE_NODE_KIND_GROUP(QXVMidiModGlidePitchKeys)         // module 46
QXV_DECLARE_NODE_KIND_GROUP(QXVMidiModKeyTrackKeys)           // module 44
QXV_DECLARE_NODE_KIND_GROUP(QXVMidiModLiftNoteOffKeys)        // module 49
QXV_DECLARE_NODE_KIND_GROUP(QXVMidiModPressureAfterTouchKeys) // module 48
QXV_DECLARE_NODE_KIND_GROUP(QXVMidiModSlideModWheelKeys)      // module 47
QXV_DECLARE_NODE_KIND_GROUP(QXVMidiModStrikeVelocityKeys)     // module 45
