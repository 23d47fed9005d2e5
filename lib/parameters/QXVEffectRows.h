#pragma once

#include "parameters/QXVParameterTable.h"

// The rows of the ten effect kinds, written once for slot A. Each kind's block
// repeats in the nine effect slots: slot k (0 for A .. 8 for I) holds the same
// rows k strides further on (100 indexes for the first eight kinds, whose
// slots share one block of 100; 19 for the shifter and 17 for the flanger,
// whose slots follow one another), in the module 13 k further on, with the
// slot letter in place of "{slot}" in the display name. Where a row sits
// (module, place in its node, modulation wiring, mapping key, version) comes
// from its layout.
namespace QXVEffectRows
{
inline constexpr int numSlots = 9;
inline constexpr int slotStride = 100;
inline constexpr int shifterStride = 19;
inline constexpr int flangerStride = 17;

// Slot A's first table index of each kind.
inline constexpr int chorusFirstIndex = 307;
inline constexpr int delayFirstIndex = 318;
inline constexpr int filterFirstIndex = 332;
inline constexpr int eqFirstIndex = 343;
inline constexpr int distortionFirstIndex = 351;
inline constexpr int phaserFirstIndex = 363;
inline constexpr int reverbFirstIndex = 377;
inline constexpr int compressorFirstIndex = 394;
inline constexpr int shifterFirstIndex = 1209;
inline constexpr int flangerFirstIndex = 1380;

const QXVParameterRowBlock& chorus();     // 11 rows, modules 56 + 13 k
const QXVParameterRowBlock& delay();      // 14 rows, modules 57 + 13 k
const QXVParameterRowBlock& filter();     // 11 rows, modules 58 + 13 k
const QXVParameterRowBlock& eq();         // 8 rows, modules 59 + 13 k
const QXVParameterRowBlock& distortion(); // 12 rows, modules 60 + 13 k
const QXVParameterRowBlock& phaser();     // 14 rows, modules 61 + 13 k
const QXVParameterRowBlock& reverb();     // 17 rows, modules 62 + 13 k
const QXVParameterRowBlock& compressor(); // 13 rows, modules 63 + 13 k
const QXVParameterRowBlock& shifter();    // 19 rows, modules 64 + 13 k
const QXVParameterRowBlock& flanger();    // 17 rows, modules 65 + 13 k
} // namespace QXVEffectRows
