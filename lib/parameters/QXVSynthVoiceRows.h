#pragma once

#include "parameters/QXVParameterTable.h"

// The synth node's remaining rows: the smart sub-oscillator (257..272), the
// sampler's tuning and region (273..283) and voice (284..294), global pitch and
// glide (295, 296) and the two voice filters (297..306); then the two output
// gains, 1207 (the output stage's only parameter) and 1208 (the engine gain,
// the synth node's last slot).
namespace QXVSynthVoiceRows
{
inline constexpr int firstIndex = 257;
inline constexpr int numRows = 50;
inline constexpr int firstGainIndex = 1207;
inline constexpr int numGainRows = 2;

const QXVParameterRowBlock& block();
const QXVParameterRowBlock& gainBlock();
} // namespace QXVSynthVoiceRows
