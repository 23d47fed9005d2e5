#pragma once

#include <juce_core/juce_core.h>

class QXVAudioGraphManagerInterface;
class QXVModMatrixDestinationMenu;

// One entry of the mod matrix's destination menu: a sub-menu of the
// parameters of some modules, or a separator line.
struct QXVModMatrixDestinationGroup
{
    juce::String title;
    // A parameter is listed only when its display name begins with this; empty matches all.
    juce::String matchPrefix;
    // A parameter whose display name begins with any of these is left out.
    juce::StringArray excludedPrefixes;
    juce::Array<int> modules;
    bool isSeparator = false;
};

// Fills the destination menu once per editor, in the order of the engine: the
// synth's own sections, one group per effect module that has parameters (in
// graph order), a separator, then the modulators by kind. Also excludes the
// amp envelope's release curve and level and the keyboard pitch bend, which
// are never destinations. Message thread.
void buildModMatrixDestinationGroups(QXVModMatrixDestinationMenu& menu, QXVAudioGraphManagerInterface& graph);
