#pragma once

#include "parameters/QXVParameterTable.h"

// The rows of the effect kinds, written once for slot A. Each kind's block
// repeats in the nine effect slots: slot k (0 for A .. 8 for I) holds the same
// rows 100 k indexes further on, in the module 13 k further on, with the slot
// letter in place of "{slot}" in the display name. Where a row sits (module,
// place in its node, modulation wiring, mapping key) comes from its layout.
namespace QXVEffectRows
{
inline constexpr int numSlots = 9;
inline constexpr int slotStride = 100;

// Slot A's first table index of each kind written so far.
inline constexpr int chorusFirstIndex = 307;
inline constexpr int delayFirstIndex = 318;
inline constexpr int filterFirstIndex = 332;
inline constexpr int eqFirstIndex = 343;

const QXVParameterRowBlock& chorus(); // 11 rows, modules 56 + 13 k
const QXVParameterRowBlock& delay();  // 14 rows, modules 57 + 13 k
const QXVParameterRowBlock& filter(); // 11 rows, modules 58 + 13 k
const QXVParameterRowBlock& eq();     // 8 rows, modules 59 + 13 k
} // namespace QXVEffectRows
