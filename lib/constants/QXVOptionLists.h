#pragma once

#include <juce_graphics/juce_graphics.h>

// Option lists of selectors, menus and readouts, the tempo-sync label lists of
// the rate converters, and the other display lists, built once at load in
// declaration order. A reader indexing past a list's end gets the empty text.
namespace QXVOptionLists
{
// x 80, y 496, width 1020, height 73.
const juce::Rectangle<int>& mainViewPanelBounds();
const juce::StringArray& chordVoicingNames(); // 10, "Root" .. "Low Power"
const juce::StringArray& scaleNames();        // 19, by scale number
// Twelve note names by pitch class from C, with the sharp and flat glyphs.
const juce::StringArray& noteNamesSharp();
const juce::StringArray& noteNamesFlat();
const juce::StringArray& noteNamesSharpFlat(); // "C♯/D♭" and so on
const juce::StringArray& nodeClassNames();     // 27, "QXVTessalyNode" .. "QXVAudioPreviewNode"

// Tempo-sync labels ("T" triplet, "D" dotted).
const juce::StringArray& syncRateLabels();                // 31, shortest first
const juce::StringArray& syncRateLabelsInverted();        // 31, longest first
const juce::StringArray& syncRateWholeLabels();           // 16
const juce::StringArray& syncRateWholeLabelsInverted();   // 16
const juce::StringArray& syncRateTripletLabels();         // 8
const juce::StringArray& syncRateTripletLabelsInverted(); // 8
const juce::StringArray& syncRateDottedLabels();          // 8
const juce::StringArray& syncRateDottedLabelsInverted();  // 8
const juce::StringArray& syncRateBipolarLabels();         // 57, "0 Bar" at 28
const juce::StringArray& syncRateBipolarLabelsInverted(); // 63, "0" at 31
const juce::StringArray& syncSpeedLabels();               // 13, "x1/16" last

// Option lists of the synth panels.
const juce::StringArray& tuningModeNames();
const juce::Array<juce::String>& samplePlayModeNames(); // "One-Shot", "Loop →", "Loop → ←"
const juce::StringArray& directionNames();              // "→", "←", "Random"
const juce::StringArray& granularTriggerModeNames();
const juce::StringArray& smartOscSpectrumNames();
const juce::StringArray& smartOscShapeNames();
const juce::StringArray& glideModeNames();
const juce::StringArray& modulationSourceNames();

// The "Default view" menu: item i shows viewNames[i] and selects viewNumbers[i].
const juce::Array<int>& viewNumbers();
const juce::StringArray& viewNames();
const juce::StringArray& flangerModeNames();

// Fills `list` with the twelve names from C: C, black key 1, D, black key 2,
// E, F, black key 3, G, black key 4, A, black key 5, B.
void makeNoteNameArray(juce::StringArray& list, const juce::String& c, const juce::String& black1,
                       const juce::String& black2, const juce::String& black3, const juce::String& black4,
                       const juce::String& black5);

// Fills `list` with the two texts and "Random".
void makeRandomOptionList(juce::StringArray& list, juce::String first, const juce::String& second);

int constructionCount();
} // namespace QXVOptionLists
