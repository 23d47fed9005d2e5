#pragma once

#include "parameters/QXVParameterTable.h"

// The rows of the modulators and of the MIDI tools: the four macros (0..3),
// the amp envelope (4..12), the 18 rows of modulation slot 1 (13..30: the
// envelope, the morphing LFO, the drawn curve and the envelope follower),
// which slots 2 to 9 repeat 18 indexes apart with the slot number in place of
// "{slot}", and the keyboard's and the MIDI manipulator's rows (175..182).
// Where a row sits (module, place in its node, modulation wiring, mapping key,
// version) comes from its layout.
namespace QXVModulatorRows
{
inline constexpr int numMacros = 4;
inline constexpr int ampEnvelopeFirstIndex = 4;
inline constexpr int numEnvelopeRows = 9;
inline constexpr int slotFirstIndex = 13;
inline constexpr int numSlots = 9;
inline constexpr int slotStride = 18;
inline constexpr int slotModulatorsFirstIndex = 22; // LFO, curve and follower of slot 1
inline constexpr int numSlotModulatorRows = 9;
inline constexpr int keyboardFirstIndex = 175;
inline constexpr int numKeyboardRows = 8; // keyboard 175, 176; manipulator 177..182

const QXVParameterRowBlock& macros();
const QXVParameterRowBlock& ampEnvelope();
const QXVParameterRowBlock& slotEnvelopes();
const QXVParameterRowBlock& slotModulators();
const QXVParameterRowBlock& keyboardAndManipulator();
} // namespace QXVModulatorRows
