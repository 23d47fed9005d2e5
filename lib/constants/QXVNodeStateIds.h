#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// Node-state property identifiers that the graph and the node bases write.
namespace QXVNodeStateIds
{
// Bool: the node is bypassed.
const juce::Identifier& bypassed();
// Text: the sub-preset the node last took its settings from ("DEFAULT" when new).
const juce::Identifier& subPresetName();
// The two above, in that order: 0 "Bypassed", 1 "SubPresetName".
const std::vector<juce::Identifier>& nodeStatePropertyNames();

// Keys of older synth states that its upgrade reads: the voice mode before the
// voice count ("MonophonicModeActive") and the glide switch before the glide
// mode ("AlwaysGlide").
const juce::Identifier& legacyVoiceModeKey();
const juce::Identifier& legacyGlideKey();
} // namespace QXVNodeStateIds

// The display name of a module number (1 to 175), shown in the editor; "ERROR"
// outside that range. Some modules have an empty display name.
juce::String moduleDisplayNameForNumber(int moduleNumber);
