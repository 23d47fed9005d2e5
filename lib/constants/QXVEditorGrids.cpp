/*
 * Keeps the grid lines, axis labels and a few other fixed values for the equaliser, shifter and
 * compressor displays in one Group. The accessors return references to its members through
 * group(), so callers share the lists and copy nothing. Several members belong together, either as
 * a grid with the subset of its lines that carry labels, or as values and texts matched by index.
 */
#include "QXVEditorGrids.h"

#include "constants/QXVNodeKindConstants.h"

namespace QXVEditorGrids
{
namespace
{
QXVConstructionCounter builds;

struct Group
{
    // The three level lists differ in length, 7 entries here and 9 in the other two, so code that
    // switches between them has to take the size from the list in use. The large list is the
    // medium one doubled.
    juce::Array<float> eqLevelsSmall{-6.0f, -3.0f, -1.5f, 0.0f, 1.5f, 3.0f, 6.0f};
    juce::Array<float> eqLevelsMedium{-18.0f, -12.0f, -6.0f, -3.0f, 0.0f, 3.0f, 6.0f, 12.0f, 18.0f};
    juce::Array<float> eqLevelsLarge{-36.0f, -24.0f, -12.0f, -6.0f, 0.0f, 6.0f, 12.0f, 24.0f, 36.0f};
    juce::Array<float> eqGridFrequencies{20.0f,   30.0f,   40.0f,   50.0f,   60.0f,   70.0f,    80.0f,
                                         90.0f,   100.0f,  200.0f,  300.0f,  400.0f,  500.0f,   600.0f,
                                         700.0f,  800.0f,  900.0f,  1000.0f, 2000.0f, 3000.0f,  4000.0f,
                                         5000.0f, 6000.0f, 7000.0f, 8000.0f, 9000.0f, 10000.0f, 20000.0f};
    // Each of these values is also a line in eqGridFrequencies, so a label falls on a drawn line.
    juce::Array<float> eqLabelledFrequencies{20.0f,   50.0f,   100.0f,  200.0f,   500.0f,
                                             1000.0f, 2000.0f, 5000.0f, 10000.0f, 20000.0f};
    // Matched by index with eqLabelledFrequencies: entry 5 is "1k" for 1000 Hz. The two lists must
    // keep the same length and order, or labels would appear at the wrong frequencies.
    juce::StringArray eqFrequencyLabels{"20", "50", "100", "200", "500", "1k", "2k", "5k", "10k", "20k"};

    juce::Array<float> shifterHzGrid{0.0f,   50.0f,   100.0f,  150.0f,  200.0f,  400.0f, 600.0f,
                                     800.0f, 1000.0f, 2000.0f, 3000.0f, 4000.0f, 5000.0f};
    // The shifter's label lists, here and below, pick values out of the grid list above them. A
    // value changed in a grid has to be changed in its labels too.
    juce::Array<float> shifterHzLabels{0.0f, 200.0f, 1000.0f, 5000.0f};
    // After the first step of 13 the lines are 12 apart, one octave if the values count semitones.
    juce::Array<int> shifterNoteGrid{0, 13, 25, 37, 49, 61, 73, 85, 97, 109};
    juce::Array<int> shifterNoteLabels{0, 37, 61, 85, 109};
    juce::Array<int> shifterSyncGrid{28, 32, 35, 38, 41, 44, 47, 50, 53, 56};
    juce::Array<int> shifterSyncLabels{28, 38, 44, 50, 56};

    juce::Array<float> compressorLevels{-72.0f, -60.0f, -48.0f, -36.0f, -24.0f,
                                        -12.0f, 0.0f,   12.0f,  24.0f,  36.0f};
    // Starts at 30, unlike the equaliser's grid, which has an extra line at 20; from 30 upwards
    // the two lists are equal.
    juce::Array<float> compressorFrequencies{30.0f,   40.0f,   50.0f,   60.0f,   70.0f,    80.0f,   90.0f,
                                             100.0f,  200.0f,  300.0f,  400.0f,  500.0f,   600.0f,  700.0f,
                                             800.0f,  900.0f,  1000.0f, 2000.0f, 3000.0f,  4000.0f, 5000.0f,
                                             6000.0f, 7000.0f, 8000.0f, 9000.0f, 10000.0f, 20000.0f};
    // The arguments are start, end, interval, skew and symmetric skew. An interval of 0 means no
    // snapping, and a skew below 1 gives the low ratios more of the travel: the midpoint 0.5 maps
    // to 1 + 63 * 0.5^(1 / 0.3), about 7.25, instead of 32.5.
    juce::NormalisableRange<float> compressorRatioRange{1.0f, 64.0f, 0.0f, 0.3f, false};

    juce::String modMatrixEmptyChoice{"---"};
    juce::String onboardingViewId{"OnboardingView"};
};

const Group& group()
{
    // Passes in the same counter that constructionCount() reads.
    return buildCountedOnce<Group>(builds);
}
} // namespace

// clang-format off
const juce::Array<float>& eqLevelsSmall()                  { return group().eqLevelsSmall; }
const juce::Array<float>& eqLevelsMedium()                 { return group().eqLevelsMedium; }
const juce::Array<float>& eqLevelsLarge()                  { return group().eqLevelsLarge; }
const juce::Array<float>& eqGridFrequencies()              { return group().eqGridFrequencies; }
const juce::Array<float>& eqLabelledFrequencies()          { return group().eqLabelledFrequencies; }
const juce::StringArray& eqFrequencyLabels()               { return group().eqFrequencyLabels; }
const juce::Array<float>& shifterHzGrid()                  { return group().shifterHzGrid; }
const juce::Array<float>& shifterHzLabels()                { return group().shifterHzLabels; }
const juce::Array<int>& shifterNoteGrid()                  { return group().shifterNoteGrid; }
const juce::Array<int>& shifterNoteLabels()                { return group().shifterNoteLabels; }
const juce::Array<int>& shifterSyncGrid()                  { return group().shifterSyncGrid; }
const juce::Array<int>& shifterSyncLabels()                { return group().shifterSyncLabels; }
const juce::Array<float>& compressorLevels()               { return group().compressorLevels; }
const juce::Array<float>& compressorFrequencies()          { return group().compressorFrequencies; }
const juce::NormalisableRange<float>& compressorRatioRange() { return group().compressorRatioRange; }
const juce::String& modMatrixEmptyChoice()                 { return group().modMatrixEmptyChoice; }
const juce::String& onboardingViewId()                     { return group().onboardingViewId; }
// clang-format on

int constructionCount()
{
    return builds.get();
}
} // namespace QXVEditorGrids
