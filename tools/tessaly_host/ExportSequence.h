#pragma once

#include <juce_core/juce_core.h>

namespace tessaly::host
{
// What the checks of runExportSequence play: the default sound with each
// effect in slot A in turn, every factory preset, or both.
enum class ExportCases
{
    effects,
    presets,
    all
};

// A host's export done again and again in one process, as Ardour 7.3 does it
// (read from what the plug-in receives there): per pass the offline flag
// (VST3) or none (VST2), a preroll of stopped blocks at the start, the
// transport playing from the start with a phrase of four notes (its first
// block given twice, split, as the host's latency preroll does), then a
// release and prepare (VST3) and stopped blocks. Each case is a new
// instance: the default sound with each effect in slot A, and each factory
// preset of `factoryLibrary` (installed into `support`). Passes when every
// pass after the first is within 0.5 dB of the first, in the whole phrase
// and in each note, and sounds as long. `only`, when given, keeps the cases
// whose name holds it. Exit 0 when all passed.
int runExportSequence(const juce::File& plugin, const juce::File& factoryLibrary, const juce::File& support,
                      ExportCases cases, int passes, const juce::String& only = {});
} // namespace tessaly::host
