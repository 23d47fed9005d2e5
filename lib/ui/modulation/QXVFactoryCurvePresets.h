#pragma once

#include <juce_core/juce_core.h>

// The factory curve presets: embedded "CurvePreset" files, installed into
// SubPresets / "Curve Shapes" / "Factory" in the support folder when missing.
namespace QXVFactoryCurvePresets
{
// The factory folder's name (any folder but "User" is a factory one).
constexpr const char* folderName = "Factory";

// The presets' names, in the order they are embedded.
juce::StringArray names();

// Writes every preset that is missing from the factory folder (creating the
// folder), each through a temporary file renamed into place. A file or
// folder already there under a preset's name is never replaced or removed.
// Returns how many files were written. Any thread but the audio thread.
int installMissing();
} // namespace QXVFactoryCurvePresets
