/*
 * Builds tooltip texts by putting a name or number into fixed wording, or by replacing a word in
 * the templates of QXVEffectHelpTexts. The compressor functions both go through
 * replaceEveryOccurrence(), so the wording of a band or crossover tooltip is changed in its
 * template, not here. The delay function builds no text: it picks labels and pointers to existing
 * texts for the selected effect type.
 */
#include "QXVNumberedHelpTexts.h"

#include "constants/QXVEffectHelpTexts.h"
#include "constants/QXVGlyphs.h"
#include "constants/QXVOptionLists.h"

namespace QXVNumberedHelpTexts
{
namespace
{
using QXVGlyphs::bullet;
using QXVGlyphs::indent;

// The sampler has no AM/FM in Flex mode; the granular sampler is not meant.
bool namesTheSampler(const juce::String& sourceName)
{
    // Only the name's wording decides: "Sampler 2" gets the note, "Granular Sampler" does not.
    return sourceName.containsIgnoreCase("Sampler") && !sourceName.containsIgnoreCase("Granular");
}
} // namespace

juce::String getModulatorSourceHelpText(const juce::String& sourceName)
{
    juce::String text = "Modulator Source\n\nChoose the sound source that will modulate " + sourceName +
                        ".\n\nIf you select the Feedback option, " + sourceName + " will modulate itself.";
    if (namesTheSampler(sourceName))
        text << "\n\nNote that the sampler does not support AM/FM when in\nFlex mode.";
    return text;
}

juce::String getFmAmAmountHelpText(const juce::String& sourceName)
{
    juce::String text =
        "FM/AM Amount\n\nAdjust the depth of modulation\nbeing applied to " + sourceName + ".";
    if (namesTheSampler(sourceName))
        text << "\n\nNote that the sampler does not\nsupport AM/FM when in Flex mode.";
    return text;
}

juce::String appendBypassSuffix(const juce::String& name)
{
    return name + " Bypass";
}

juce::String getSampleScrubModeHelpText(bool listFreeScrubModeFirst)
{
    // The descriptions below are tied to positions 0, 1 and 2 of this list, so reordering the list
    // would put a mode's name in front of another mode's description. The free mode is not taken
    // from the list; its name is written out here.
    const auto& modes = QXVOptionLists::samplePlayModeNames();
    juce::String text = "Playback Mode\n\nChoose how the sample will play back when triggered:\n\n";
    if (listFreeScrubModeFirst)
        text << bullet() << " Free: This mode allows you to scrub freely through the\n"
             << indent() << "sample using the Position control, and the play heads\n"
             << indent() << "will loop.\n\n";
    text << bullet() << " " << modes[0] << ": Play through the sample once and then stop.\n\n"
         << bullet() << " " << modes[1] << ": Play through the sample and loop.\n\n"
         << bullet() << " " << modes[2] << ": Play through the sample and loop back\n"
         << indent() << "and forth.";
    return text;
}

juce::String getCurveHelpText(const juce::String& stageName)
{
    // With "Attack" the title reads "Attack Curve" and the sentence speaks of the "attack stage",
    // hence the lower-casing.
    return stageName + " Curve\n\nAdjust the response of the " + stageName.toLowerCase() +
           " stage from exponential (negative) to linear (0%) and logarithmic (positive).";
}

juce::String getMacroHelpText(const juce::String& label)
{
    return "Macro " + label + "\n\nUse the macro knobs to control the\nkey parameters in the preset.";
}

// Searches the original text and collects the output separately, so a prefix that itself contains
// the word is not found again. With "Band A, Band B", "Band" and "X", the matches at 0 and 8 give
// "X A, X B". A match inside a longer word counts too: "Bands" becomes "Xs".
juce::String replaceEveryOccurrence(const juce::String& text, const juce::String& word,
                                    const juce::String& prefix)
{
    if (word.isEmpty())
        return text;
    juce::String result;
    int from = 0;
    for (int at = text.indexOf(word); at >= 0; at = text.indexOf(from, word))
    {
        result << text.substring(from, at) << prefix;
        from = at + word.length();
    }
    // Adds what follows the last match, or the whole text when the word does not occur.
    return result + text.substring(from);
}

CompressorBandTexts compressorBandTexts(int bandIndex)
{
    const auto& templates = QXVEffectHelpTexts::compressorBands();
    const juce::String prefix = "Band " + juce::String(bandIndex + 1) + ": ";
    const auto numbered = [&prefix](const juce::String& text)
    { return replaceEveryOccurrence(text, "Band", prefix); };
    // The values fill CompressorBandTexts by position. All of them are strings, so the compiler
    // would not notice two swapped entries; keep this order equal to the member order of the
    // struct.
    return {numbered(templates.bandBypass),          numbered(templates.bandSolo),
            numbered(templates.bandOutputGain),      numbered(templates.bandDownwardThreshold),
            numbered(templates.bandUpwardThreshold), numbered(templates.bandDownwardRatio),
            numbered(templates.bandUpwardRatio),     numbered(templates.bandThresholds)};
}

juce::String compressorCrossoverText(int crossoverIndex)
{
    // Unlike the band prefix, this one ends without a space, so whatever follows "Crossover" in
    // the template comes directly after the number.
    return replaceEveryOccurrence(QXVEffectHelpTexts::compressorBands().crossoverFrequency, "Crossover",
                                  "Crossover  " + juce::String(crossoverIndex + 1));
}

DelayEffectControlTexts delayEffectControlTexts(int selectedEffectType)
{
    // The result keeps pointers into this object rather than copies, so it relies on the texts
    // outliving the controls that show them.
    const auto& texts = QXVEffectHelpTexts::delay();
    // Effect types by position: 1 Diffusion, 5 Frequency Shift; the others
    // (and none selected) keep the default controls.
    switch (selectedEffectType)
    {
    // The same three controls change meaning with the type: here the mix sits on the width
    // readout, while type 5 puts it on the depth knob. Only the default case lets the rate be
    // synced.
    case 1:
        return {"Size", &texts.diffusionSize, "Modulation", &texts.diffusionModulation,
                "Mix",  &texts.effectMix,     false};
    case 5:
        return {"Mix", &texts.effectMix, "Shift", &texts.frequencyShift, "Width", &texts.effectWidth, false};
    default:
        return {"Depth", &texts.effectDepth, "Rate", &texts.effectRate, "Width", &texts.effectWidth, true};
    }
}
} // namespace QXVNumberedHelpTexts
