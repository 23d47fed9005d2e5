#pragma once

// The modulation sources every modulatable parameter listens to, by number:
// the macros (0..3), the amp envelope (4), then the slots' modulators, the
// keyboard's and the MIDI tools' sources. A source's number is its k in the
// "ModIn" k / "ModDepthIn" k channels.
namespace QXVModulationSources
{
inline constexpr int count = 47;
inline constexpr int ampEnvelope = 4;
} // namespace QXVModulationSources
