#pragma once

#include <juce_core/juce_core.h>

// The help texts of the effect views, of the effect rack and of the controls
// that every effect view shares, which a view hands unchanged to a control's
// tooltip setter. One struct per group, one member per text, in construction
// order; members are named after the texts' titles. The form is that of the
// catalogue (constants/QXVHelpTexts.h): title, empty line, paragraphs; option
// lines begin with QXVGlyphs::bullet() and a blank, their continuation lines
// with three blanks, tip lines with QXVGlyphs::sun() and a blank and their
// continuation lines with five blanks. Four rack and LFO-block texts are the
// bare title.
//
// Each group is built once, on first use of its accessor (initSharedConstants
// makes that happen at load, after the glyphs and the catalogue), and never
// changes; read it from any thread. A default-constructed struct is a fresh
// build of its group.
namespace QXVEffectHelpTexts
{
// 1. Delay view. The view swaps the texts of its effect-depth, effect-rate and
// width controls with the effect type (QXVNumberedHelpTexts::delayEffectControlTexts).
struct DelayTexts
{
    DelayTexts();
    juce::String delayTime, delayTimeRange, delayFeedbackAmount, analogMode, delayTimeSpread, delaySpreadSync,
        delayCrossfeedAmount, tapCount, stereoMode, tapSpacing, tapSpacingSnap, tapRamp, tapScatter,
        highpassCutoff, lowpassCutoff, clearDelay, effectBypass, effectType, effectRouting, effectDepth,
        effectRate, diffusionSize, diffusionModulation, frequencyShift, effectMix, rateSync, effectWidth;
};

// 2. Chorus view.
struct ChorusTexts
{
    ChorusTexts();
    juce::String voices, chorusMode, time, width, feedback, chorusFilter, filterMode, highpass, lowpass;
};

// 3. Compressor view, its own controls.
struct CompressorTexts
{
    CompressorTexts();
    juce::String compressorBands, stereoMode, channelLink, attackTime, releaseTime, adaptiveTime,
        downwardThreshold, downwardRatio, upwardThreshold, upwardRatio, tilt, makeupGain, softKnee;
};

// 4. Templates of the compressor's band widget; no control shows them as they
// are: QXVNumberedHelpTexts::compressorBandTexts and compressorCrossoverText
// number them per band and crossover.
struct CompressorBandTemplates
{
    CompressorBandTemplates();
    juce::String crossoverFrequency, bandBypass, bandSolo, bandOutputGain, bandDownwardThreshold,
        bandUpwardThreshold, bandDownwardRatio, bandUpwardRatio, bandThresholds;
};

// 5. Filter effect view, the synth's filter panels and the instrument view's
// filter area. filterType, cutoff, morph, resonance and spread are shown by
// both the filter effect view and the synth's filter panels.
struct FilterTexts
{
    FilterTexts();
    juce::String filterType, cutoff, morph, resonance, spread, filterMix, cutoffTune, ampMod,
        crossoverFrequency, lowCrossover, monoLows, cutoffFollow, morphFollow, keyTrackMode, seriesRouting,
        parallelRouting;
};

// 6. EQ view, its editor's control bar and the points of its graphic.
struct EqTexts
{
    EqTexts();
    juce::String filterPoint, morphPoint, filterSelector, filterType, filterFreq, filterQ, filterGain,
        filterRouting, eqUndo, eqRedo, deleteFilter, morph, shift, pinch, spread, scale, routingMode,
        gainScale, adaptiveQ, filterSolo;
};

// 7. Flanger view.
struct FlangerTexts
{
    FlangerTexts();
    juce::String frequency, frequencyTune, pitch, voicing, feedback, style, damping, stereo, noteRate,
        scaleMode, rootNote, scaleType, scaleLock, scaleLink, voices, span;
};

// 8. Phaser view.
struct PhaserTexts
{
    PhaserTexts();
    juce::String notches, phaserMode, centerFrequency, bend, centerSpread, modBalance, stereo, feedback,
        crossFeedback;
};

// 9. LFO block of the flanger, phaser and shifter views; the chorus view shows
// modulationBypass too.
struct LfoBlockTexts
{
    LfoBlockTexts();
    juce::String modulationBypass, stereoRandomize, stereoOffset;
};

// 10. Effect rack (bare titles).
struct EffectRackTexts
{
    EffectRackTexts();
    juce::String effectRackBypass, effectBypass, openEffectSelector;
};

// 11. Footer of every effect view; the top bar shows outputGain and softClipLimiter too.
struct EffectFooterTexts
{
    EffectFooterTexts();
    juce::String dryWet, inputGain, inputSendMode, outputGain, softClipLimiter;
};

// 12. Ducker of the delay and reverb views.
struct DuckerTexts
{
    DuckerTexts();
    juce::String duckerAmount, duckerTime;
};

// 13. Reverb view.
struct ReverbTexts
{
    ReverbTexts();
    juce::String predelayTime, predelaySync, predelayFeedback, width, diffusionSend, attack, size, balance,
        decay, damping, modulationDepth, modulationRate, inputHighpass, inputLowpass, highShelfFrequency,
        highShelfGain;
};

const DelayTexts& delay();
const ChorusTexts& chorus();
const CompressorTexts& compressor();
const CompressorBandTemplates& compressorBands();
const FilterTexts& filter();
const EqTexts& eq();
const FlangerTexts& flanger();
const PhaserTexts& phaser();
const LfoBlockTexts& lfoBlock();
const EffectRackTexts& effectRack();
const EffectFooterTexts& effectFooter();
const DuckerTexts& ducker();
const ReverbTexts& reverb();

inline constexpr int numGroups = 13;

// How often the accessor of group 1 .. 13 built its group (0 outside that range).
int constructionCount(int group);

// Builds every group in order (at load, from initSharedConstants).
void initEffectHelpTexts();
} // namespace QXVEffectHelpTexts
