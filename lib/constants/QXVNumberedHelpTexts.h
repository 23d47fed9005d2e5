#pragma once

#include <juce_core/juce_core.h>

// Help texts that differ from control to control only by a name, a number or
// one option. Plain functions without state: each returns a new text that the
// caller hands to a control's tooltip; the argument is inserted as passed.
namespace QXVNumberedHelpTexts
{
// "Modulator Source" for an AM/FM source row that modulates the named sound
// source; a name holding "sampler" but not "granular" (any case) adds the
// note that the sampler's Flex mode has no AM/FM.
juce::String getModulatorSourceHelpText(const juce::String& sourceName);
// "FM/AM Amount" for the same row's amount knob, with the same note.
juce::String getFmAmAmountHelpText(const juce::String& sourceName);
// The name followed by " Bypass" (a bypass button's one-line text).
juce::String appendBypassSuffix(const juce::String& name);
// "Playback Mode" of the sampler's (false) and the granulator's (true, with
// the free scrub mode listed first) playback-mode menus.
juce::String getSampleScrubModeHelpText(bool listFreeScrubModeFirst);
// "<stage> Curve" of the envelope editor's curve knobs; the stage name with a capital initial.
juce::String getCurveHelpText(const juce::String& stageName);
// "Macro <label>" of a macro knob or readout ("3", or "1 " and an arrow).
juce::String getMacroHelpText(const juce::String& label);

// The text with every occurrence of the word (case-sensitive) replaced by the
// prefix; the search goes on after each inserted prefix.
juce::String replaceEveryOccurrence(const juce::String& text, const juce::String& word,
                                    const juce::String& prefix);

// The tooltips of one band container of the compressor's band widget (band
// index 0 .. 5 is "Band 1: " .. "Band 6: "), derived from the band templates.
struct CompressorBandTexts
{
    juce::String bypass, solo, outputGain, downwardThreshold, upwardThreshold, downwardRatio, upwardRatio,
        thresholds;
};
CompressorBandTexts compressorBandTexts(int bandIndex);
// The tooltip of crossover handle 0 .. 4 ("Crossover  1 Frequency" ..).
juce::String compressorCrossoverText(int crossoverIndex);

// What the delay view shows on its effect-depth knob, effect-rate knob and
// width readout for the selected effect type (zero-based; -1 for none), and
// whether the effect rate's Sync button may be enabled (the view still
// disables it while the effect section is bypassed). The texts are the delay
// group's constants.
struct DelayEffectControlTexts
{
    const char* depthLabel;
    const juce::String* depthText;
    const char* rateLabel;
    const juce::String* rateText;
    const char* widthLabel;
    const juce::String* widthText;
    bool rateSyncAvailable;
};
DelayEffectControlTexts delayEffectControlTexts(int selectedEffectType);
} // namespace QXVNumberedHelpTexts
