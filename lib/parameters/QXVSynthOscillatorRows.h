#pragma once

#include "parameters/QXVParameterTable.h"

// The synth node's oscillator rows, indexes 183 to 256 (local 0 to 73): the
// granular oscillator (183..216), wavetable oscillators A (217..235) and B
// (236..254), and the smart oscillator's partials and octave (255, 256).
namespace QXVSynthOscillatorRows
{
inline constexpr int firstIndex = 183;
inline constexpr int numRows = 74;

const QXVParameterRowBlock& block();
} // namespace QXVSynthOscillatorRows
