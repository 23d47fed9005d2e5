#pragma once

#include "constants/QXVOptionLists.h"

#include <juce_core/juce_core.h>

// The fixed help texts of the editor's controls, which a panel hands to a
// control's tooltip setter. One struct per subject group, one member per text,
// in catalogue order; a member is named after the text's title.
//
// Form of a titled text: the title, an empty line, then the body (paragraphs
// separated by empty lines). Option entries begin with QXVGlyphs::bullet(),
// one blank, the option's name, ": " and the explanation; their continuation
// lines begin with three blanks. A tip paragraph begins with QXVGlyphs::sun()
// and a blank, the save-before-randomizing caution with
// QXVGlyphs::privateE131() and a blank. A one-line text is the title alone.
//
// Each group is built once, on first use of its accessor (initSharedConstants
// makes that happen at load, after the glyphs), and never changes; read it from
// any thread. A default-constructed struct is a fresh build of its group.
namespace QXVHelpTexts
{
// 1. Frequency-shifter effect.
struct FrequencyShifterTexts
{
    FrequencyShifterTexts();
    juce::String fmSource, fmRatio, fmFilter, fmAmount, shiftStyle, stereoMode, frequencyRange, frequency,
        frequencySpread, stereoWidth, softSync, invertLeftFrequency, invertRightFrequency, feedbackAmount,
        crossFeedback, feedbackTime, timeSync, filterBandwidth, filterFrequency;
};

// 2. Sound-source modulation type.
struct SourceModulationTexts
{
    SourceModulationTexts();
    juce::String modulationType;
};

// 3. Granular sound source.
struct GranularSourceTexts
{
    GranularSourceTexts();
    juce::String position, speed, speedSync, stereoOffset, offsetSync, rate, rateMode, layerSpan, bipolarSpan,
        spray, grainSize, grainShape, grainShapeSkew, grainLayers, layerPattern, punch, grainDirection;
};

// 4. Sampler sound source. loopModeNames is the shared option list itself.
struct SamplerSourceTexts
{
    SamplerSourceTexts();
    juce::String sampleImport, warpMode, fadeIn, fadeOut, crossfade, start, end, loopStart, startLink,
        flexSpeed, speedMode, sourceMaterial, sourceBpm, randomStart;
    const juce::Array<juce::String>& loopModeNames = QXVOptionLists::samplePlayModeNames();
};

// 5. Controls that the sound sources share.
struct SoundSourceControlsTexts
{
    SoundSourceControlsTexts();
    juce::String solo, directOut, engineOutputLevel, octave, semitone, fixedNote, tuningRatio,
        scaleTuningOffset, tuningMode, pitch, fineTune, pan, level, oscillatorPhase, randomPhase;
};

// 6. Sample settings.
struct SampleSettingsTexts
{
    SampleSettingsTexts();
    juce::String rootNote, sampleReverse, sampleGain, filterMode, filterCutoff;
};

// 7. Unison.
struct UnisonTexts
{
    UnisonTexts();
    juce::String unisonVoices, unisonDetune, unisonWidth;
};

// 8. Sub oscillator.
struct SubOscillatorTexts
{
    SubOscillatorTexts();
    juce::String subWaveform, width, spectraMode, spectra, driveType, driveAmount, knockAmount, knockDecay,
        detune, detuneModulation, directOut, subLock, subLockRange, partials, monophonicMode;
};

// 9. Wavetable oscillator.
struct WavetableOscillatorTexts
{
    WavetableOscillatorTexts();
    juce::String position, waveEffectType, waveEffectAmount, warpEffectType, warpEffectAmount, wavetableBlend,
        waveformFade, fundamental;
};

// 10. Wavetable import and slicing.
struct WavetableImportTexts
{
    WavetableImportTexts();
    juce::String slicingOptions, wavetableImport, sliceInstrument, sliceSynth, importExistingWavetable,
        sliceWithPitch, enterMidiNote;
};

// 11. Arpeggiator.
struct ArpeggiatorTexts
{
    ArpeggiatorTexts();
    juce::String arpeggiator, rhythmicPattern, oneShotMode, steps, shift, alternateSteps, stepOffset,
        notePattern, stepLength, rate, rateSync, skip, swing, rhythmStart, exponentialCurve;
};

// 12. Chord generator; the fifteen note-button texts are one-line.
struct ChordGeneratorTexts
{
    ChordGeneratorTexts();
    juce::String chordGenerator, chordSetPreset, scaleDegree, chordType, chordVoicing, strum, randomizeChord;
    juce::String dropRoot, dropThird, dropFifth, addSeventh, addNinth, addRootAbove, addThirdAbove,
        addFifthAbove, addSeventhAbove, addNinthAbove, addRootBelow, addThirdBelow, addFifthBelow,
        addSeventhBelow, addNinthBelow;
};

// 13. Scale, pitch and voice settings.
struct ScaleAndVoiceTexts
{
    ScaleAndVoiceTexts();
    juce::String scaleRoot, scale, scaleLock, globalPitch, glide, voices, legatoMode;
};

// 14. Browser mode and library filters.
struct BrowserFilterTexts
{
    BrowserFilterTexts();
    juce::String cloudMode, cloudStatus, userContent, favorites, downloads;
};

// 15. Top bar and preset buttons.
struct TopBarTexts
{
    TopBarTexts();
    juce::String tooltipMode, savePreset, saveSubpreset, randomPreset, randomSubpreset;
    // The account button's tooltip (not among the catalogue's controls).
    juce::String accountView;
};

// 16. Envelope.
struct EnvelopeTexts
{
    EnvelopeTexts();
    juce::String envelopeMode, envelopeSync, attackTime, holdTime, decayTime, sustainLevel, releaseTime,
        timeScale, automaticTimeScale;
};

// 17. Curve modulator and curve editor.
struct CurveModulatorTexts
{
    CurveModulatorTexts();
    juce::String curveEditor, curveRate, rateSync, randomizeCurve, saveCurvePreset, shapeToolSlope,
        invertShapeTools, horizontalGridDivision, verticalGridDivision, clearCurve, snapToGrid, undo, redo;
};

// 18. Envelope follower.
struct EnvelopeFollowerTexts
{
    EnvelopeFollowerTexts();
    juce::String invertLevel, attackTime, releaseTime, followerSync, envelopeGain, followerSource;
};

// 19. Key modulator.
struct KeyModulatorTexts
{
    KeyModulatorTexts();
    juce::String inputMin, inputMax, outputMin, outputMax, keyModMode;
};

// 20. LFO.
struct LfoTexts
{
    LfoTexts();
    juce::String lfoRate, rateSync, lfoShape, shapeSnap, lfoRandomize, rateMode, phase, fade;
};

// 21. Modulation controls. Both level texts are titled "Level": `level` for
// the modulators that can invert (curve, LFO, envelope), `followerLevel` for
// the envelope follower's.
struct ModulationControlsTexts
{
    ModulationControlsTexts();
    juce::String modulationSlider, depthModulationSlider, viewModulationConnections, modulatorType,
        dragAndDropModulation, level, followerLevel, triggerMode;
};

// 22. Distortion effect.
struct DistortionTexts
{
    DistortionTexts();
    juce::String inputDrive, autoGain, squash, tone, bassBoost, resonance, resonanceFrequency, resonanceTune,
        dampingFilter, blend, twoStage, positiveDistortionShape, negativeDistortionShape, shapeLink,
        negativeDistortionType, positiveDistortionType, blendMode;
};

// 23. Multi-band controls of the distortion effect.
struct DistortionMultiBandTexts
{
    DistortionMultiBandTexts();
    juce::String multiBandActive, refilterMode, soloBand;
};

const FrequencyShifterTexts& frequencyShifter();
const SourceModulationTexts& sourceModulation();
const GranularSourceTexts& granularSource();
const SamplerSourceTexts& samplerSource();
const SoundSourceControlsTexts& soundSourceControls();
const SampleSettingsTexts& sampleSettings();
const UnisonTexts& unison();
const SubOscillatorTexts& subOscillator();
const WavetableOscillatorTexts& wavetableOscillator();
const WavetableImportTexts& wavetableImport();
const ArpeggiatorTexts& arpeggiator();
const ChordGeneratorTexts& chordGenerator();
const ScaleAndVoiceTexts& scaleAndVoice();
const BrowserFilterTexts& browserFilters();
const TopBarTexts& topBar();
const EnvelopeTexts& envelope();
const CurveModulatorTexts& curveModulator();
const EnvelopeFollowerTexts& envelopeFollower();
const KeyModulatorTexts& keyModulator();
const LfoTexts& lfo();
const ModulationControlsTexts& modulationControls();
const DistortionTexts& distortion();
const DistortionMultiBandTexts& distortionMultiBand();

inline constexpr int numGroups = 23;

// How often the accessor of group 1 .. 23 built its group (0 outside that range).
int constructionCount(int group);

// Builds every group in catalogue order (at load, from initSharedConstants).
void initHelpTexts();
} // namespace QXVHelpTexts
