#pragma once

#include <juce_core/juce_core.h>

// The display grids of the EQ, compressor and shifter views, the compressor's
// ratio mapping, and two editor texts. Built once, on first use
// (initSharedConstants makes that happen at load), and never changed; a reader
// loops over exactly a table's elements.
namespace QXVEditorGrids
{
// EQ levels in dB for the gain-scale options 0, 1 and 2 (half ranges 6, 18 and 36 dB).
const juce::Array<float>& eqLevelsSmall();  // -6 .. 6, 7 values
const juce::Array<float>& eqLevelsMedium(); // -18 .. 18, 9 values
const juce::Array<float>& eqLevelsLarge();  // -36 .. 36, 9 values
// The EQ's vertical grid lines in Hz (28 values, 20 .. 20000).
const juce::Array<float>& eqGridFrequencies();
// The labelled EQ frequencies and their labels, index-parallel ("1k" at 1000).
const juce::Array<float>& eqLabelledFrequencies();
const juce::StringArray& eqFrequencyLabels();

// The shifter display's grids and labelled values by frequency-range mode:
// Hz (mode 0, and mode 2 scaled by 0.01), notes (mode 1: k > 0 is MIDI note
// k - 1, 0 no shift) and tempo-sync steps (mode 3: indexes into the bipolar
// tempo-sync rates).
const juce::Array<float>& shifterHzGrid();
const juce::Array<float>& shifterHzLabels();
const juce::Array<int>& shifterNoteGrid();
const juce::Array<int>& shifterNoteLabels();
const juce::Array<int>& shifterSyncGrid();
const juce::Array<int>& shifterSyncLabels();

// The compressor display's grid: levels in dB (-72 .. 36) and frequencies in Hz (30 .. 20000).
const juce::Array<float>& compressorLevels();
const juce::Array<float>& compressorFrequencies();
// Maps a band's ratio (1 .. 64) to the 0 .. 1 position of its ratio handle and back.
const juce::NormalisableRange<float>& compressorRatioRange();

// The mod matrix's text for no choice (no source, destination or depth modulator).
const juce::String& modMatrixEmptyChoice(); // "---"
// The component ID of the onboarding view.
const juce::String& onboardingViewId(); // "OnboardingView"

// How often the group was built (1 after load).
int constructionCount();
} // namespace QXVEditorGrids
