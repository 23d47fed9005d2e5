/*
 * Builds a map from effect node type number to tooltip text on the first call of
 * effectDescriptions() and hands out that same read-only map from then on. makeTable() records its
 * run in the counter that constructionCount() reads, which shows whether the table was built more
 * than once.
 */
#include "QXVEffectDescriptions.h"

#include "constants/QXVNodeKindConstants.h"

namespace QXVEffectDescriptions
{
namespace
{
QXVConstructionCounter builds;

// emplace keeps the first entry of a key, so a second text under 8, say, would be dropped without
// an error. The entries may stand in any order, since the map sorts them: iteration starts at 3
// and ends at 12.
std::map<int, juce::String> makeTable()
{
    builds.count();
    std::map<int, juce::String> table;
    table.emplace(
        8, "Nimbrel Delay\n\nMulti-Tap Delay\n\nBuild rhythmic patterns and spatial echoes from several "
           "delay taps with built-in effects.");
    table.emplace(
        4, "Tarvo Chorus\n\nMulti-Voice Chorus\n\nWiden leads, pads and vocals with a chorus of up to 24 "
           "detuned voices.");
    // The limit of six bands is also named in CompressorTexts::compressorBands, so change both
    // together.
    table.emplace(10, "Quillane Compressor\n\nMultiband Compressor\n\nShape the dynamics of your sound from "
                      "transparent mix glue to punchy enhancement across up to six bands.");
    table.emplace(
        12, "Dorrel Filter\n\nMulti-Mode Filter\n\nShape your sound with over 50 morphing, formant and comb "
            "filter modes while keeping the low end.");
    table.emplace(11,
                  "Velkor EQ\n\nDrawable EQ\n\nDraw moving filter curves for evolving tone, sweeps and sound "
                  "design.");
    table.emplace(
        6, "Jorvin Distortion\n\nSplit-Polarity Distortion\n\nDistort the positive and negative halves of "
           "the wave apart, from warm saturation to heavy destruction.");
    table.emplace(7,
                  "Pardune Phaser\n\nMulti-Mode Phaser\n\nCarve the spectrum with up to 24 notches, all-pass "
                  "dispersion and wide stereo phase rotation.");
    table.emplace(
        3, "Plenth Reverb\n\nTwo-Stage Reverb\n\nShape spaces from small rooms to long rhythmic tails with "
           "separate early and late reflections.");
    table.emplace(
        9, "Graddo Shifter\n\nFrequency Shifter\n\nAdd new harmonic and inharmonic partials by frequency "
           "shifting, ring modulation and internal FM.");
    table.emplace(
        5, "Sarnet Flanger\n\nScale-Aware Flanger\n\nTune up to 8 flanger voices to your track's scale for "
           "moving, harmonic textures.");
    return table;
}
} // namespace

const std::map<int, juce::String>& effectDescriptions()
{
    // A local static is initialised once even if several threads make the first call together: one
    // runs makeTable() and the others wait for it.
    static const std::map<int, juce::String> table = makeTable();
    return table;
}

int constructionCount()
{
    // Only reads the counter, so asking does not build the table.
    return builds.get();
}
} // namespace QXVEffectDescriptions
