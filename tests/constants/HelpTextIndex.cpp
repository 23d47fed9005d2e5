/*
 * Builds one flat table over the help texts, so that tests can walk them in catalogue order or
 * look one up by group and title. Three small helpers turn a text into an entry of the right kind,
 * makeIndex lists the entries group by group, and helpTextIndex builds the table on its first call
 * and then hands out that same table. Entries hold addresses of the texts and not copies, so the
 * table relies on the text objects staying alive and in place.
 */
#include "HelpTextIndex.h"

#include "constants/QXVHelpTexts.h"

namespace tessaly::test
{
namespace
{
// Makes an entry for a text that is checked as titled and not composite. The entry keeps the
// address of the text argument, so pass a juce::String that outlives the index. A string literal
// would also compile here, through a temporary juce::String, and leave the entry with a dangling
// pointer. The title pointer is kept as it is too, which suits the literals used below.
HelpTextEntry titled(int group, const char* title, const juce::String& text)
{
    // The values fill HelpTextEntry by position, so this order must follow its fields: group,
    // title, text, list, kind, composite. A new field in the middle of the struct means changing
    // all three helpers and the hand-written list entry.
    return {group, title, &text, nullptr, HelpTextKind::titled, false};
}

// Differs from titled() only in the last flag. The kind stays titled, so a test that selects
// entries by kind gets these as well and has to read the composite flag to tell them apart. Shift
// Style is such an entry: its title, an empty line, then bulleted paragraphs.
HelpTextEntry composite(int group, const char* title, const juce::String& text)
{
    return {group, title, &text, nullptr, HelpTextKind::titled, true};
}

// Marks the text with its own kind, so that a test can treat it apart from the titled ones. The
// title is still needed here, because it is the name by which entryTitled() finds the entry.
HelpTextEntry oneLine(int group, const char* title, const juce::String& text)
{
    return {group, title, &text, nullptr, HelpTextKind::oneLine, false};
}

// Collects the text groups first and then lists their entries. The accessors have to return
// references to lasting objects: the entries keep addresses of members of those objects after this
// function has returned, when the local names are gone. Groups 2 and 7 have no local name, and
// their entries call sourceModulation() and unison() directly under the same condition.
std::vector<HelpTextEntry> makeIndex()
{
    using namespace QXVHelpTexts;
    const auto& shifter = frequencyShifter();
    // Titles are compared exactly, including case, so group 3 is searched with "STEREO Offset" and
    // not "Stereo Offset".
    const auto& granular = granularSource();
    // Group 4, not to be confused with sample below, which is group 6. Besides its texts it
    // supplies loopModeNames, an array of strings. That entry is written out by hand because the
    // helpers take a single text. Its text pointer is null, so code walking the index must look at
    // the kind, or test the pointer, before it reads the text.
    const auto& sampler = samplerSource();
    const auto& source = soundSourceControls();
    const auto& sample = sampleSettings();
    // Its Direct Out entry shares a title with one in group 5, so a title is not enough to find an
    // entry. entryTitled() with group 8 gives sub.directOut, and with group 5 source.directOut.
    const auto& sub = subOscillator();
    const auto& wavetable = wavetableOscillator();
    const auto& import = wavetableImport();
    const auto& arp = arpeggiator();
    // Its drop and add texts, from Drop Root to Add Ninth Below, are one-line entries, while the
    // other texts of group 12 are titled or composite.
    const auto& chord = chordGenerator();
    const auto& scale = scaleAndVoice();
    const auto& browser = browserFilters();
    const auto& top = topBar();
    const auto& env = envelope();
    const auto& curve = curveModulator();
    // Attack Time and Release Time occur here in group 18 and also in the envelope's group 16, as
    // separate texts.
    const auto& follower = envelopeFollower();
    const auto& key = keyModulator();
    // The local name has to differ from the accessor's: a variable called lfo would already hide
    // the function lfo() in its own initialiser, and the call would not compile.
    const auto& lfoTexts = lfo();
    // Group 21 holds two entries titled Level, first level and then followerLevel. entryTitled()
    // returns the first match, so a search for group 21 and "Level" gives modulation.level. The
    // second can be reached only by walking the index, and swapping the two would change what the
    // search returns.
    const auto& modulation = modulationControls();
    const auto& dist = distortion();
    const auto& bands = distortionMultiBand();

    // The order here is the order in which tests see the entries, with group numbers rising from 1
    // to 23. Each line repeats its group number by hand and nothing ties it to the object the text
    // comes from, so check both when adding or moving a line. The vector copies the entries, which
    // is cheap, since they hold numbers and pointers and the strings stay where they are.
    return {
        titled(1, "FM Source", shifter.fmSource),
        titled(1, "FM Ratio", shifter.fmRatio),
        titled(1, "FM Filter", shifter.fmFilter),
        titled(1, "FM Amount", shifter.fmAmount),
        composite(1, "Shift Style", shifter.shiftStyle),
        titled(1, "Stereo Mode", shifter.stereoMode),
        composite(1, "Frequency Range", shifter.frequencyRange),
        titled(1, "Frequency", shifter.frequency),
        titled(1, "Frequency Spread", shifter.frequencySpread),
        titled(1, "Stereo Width", shifter.stereoWidth),
        titled(1, "Soft Sync", shifter.softSync),
        oneLine(1, "Invert Left Frequency", shifter.invertLeftFrequency),
        oneLine(1, "Invert Right Frequency", shifter.invertRightFrequency),
        titled(1, "Feedback Amount", shifter.feedbackAmount),
        titled(1, "Cross Feedback", shifter.crossFeedback),
        titled(1, "Feedback Time", shifter.feedbackTime),
        titled(1, "Time Sync", shifter.timeSync),
        titled(1, "Filter Bandwidth", shifter.filterBandwidth),
        titled(1, "Filter Frequency", shifter.filterFrequency),

        titled(2, "Modulation Type", sourceModulation().modulationType),

        titled(3, "Position", granular.position),
        titled(3, "Speed", granular.speed),
        titled(3, "Speed Sync", granular.speedSync),
        titled(3, "STEREO Offset", granular.stereoOffset),
        titled(3, "Offset Sync", granular.offsetSync),
        titled(3, "Rate", granular.rate),
        composite(3, "Rate Mode", granular.rateMode),
        titled(3, "Layer Span", granular.layerSpan),
        titled(3, "Bipolar Span", granular.bipolarSpan),
        titled(3, "Spray", granular.spray),
        titled(3, "Grain Size", granular.grainSize),
        titled(3, "Grain Shape", granular.grainShape),
        titled(3, "Grain Shape Skew", granular.grainShapeSkew),
        titled(3, "Grain Layers", granular.grainLayers),
        titled(3, "Layer Pattern", granular.layerPattern),
        titled(3, "Punch", granular.punch),
        titled(3, "Grain Direction", granular.grainDirection),

        composite(4, "Sample Import", sampler.sampleImport),
        composite(4, "Warp Mode", sampler.warpMode),
        titled(4, "Fade In", sampler.fadeIn),
        titled(4, "Fade Out", sampler.fadeOut),
        titled(4, "Crossfade", sampler.crossfade),
        titled(4, "Start", sampler.start),
        titled(4, "End", sampler.end),
        titled(4, "Loop Start", sampler.loopStart),
        titled(4, "Start Link", sampler.startLink),
        titled(4, "Flex Speed", sampler.flexSpeed),
        composite(4, "Speed Mode", sampler.speedMode),
        titled(4, "Source Material", sampler.sourceMaterial),
        titled(4, "Source BPM", sampler.sourceBpm),
        titled(4, "Random Start", sampler.randomStart),
        {4, "(list)", nullptr, &sampler.loopModeNames, HelpTextKind::list, true},

        titled(5, "Solo", source.solo),
        titled(5, "Direct Out", source.directOut),
        titled(5, "Engine Output Level", source.engineOutputLevel),
        titled(5, "Octave", source.octave),
        titled(5, "Semitone", source.semitone),
        titled(5, "Fixed Note", source.fixedNote),
        titled(5, "Tuning Ratio", source.tuningRatio),
        titled(5, "Scale Tuning Offset", source.scaleTuningOffset),
        composite(5, "Tuning Mode", source.tuningMode),
        titled(5, "Pitch", source.pitch),
        titled(5, "Fine Tune", source.fineTune),
        titled(5, "Pan", source.pan),
        titled(5, "Level", source.level),
        titled(5, "Oscillator Phase", source.oscillatorPhase),
        titled(5, "Random Phase", source.randomPhase),

        titled(6, "Root Note", sample.rootNote),
        titled(6, "Sample Reverse", sample.sampleReverse),
        titled(6, "Sample Gain", sample.sampleGain),
        titled(6, "Filter Mode", sample.filterMode),
        titled(6, "Filter Cutoff", sample.filterCutoff),

        titled(7, "Unison Voices", unison().unisonVoices),
        titled(7, "Unison Detune", unison().unisonDetune),
        titled(7, "Unison Width", unison().unisonWidth),

        titled(8, "Sub Waveform", sub.subWaveform),
        titled(8, "Width", sub.width),
        titled(8, "Spectra Mode", sub.spectraMode),
        titled(8, "Spectra", sub.spectra),
        titled(8, "Drive Type", sub.driveType),
        titled(8, "Drive Amount", sub.driveAmount),
        titled(8, "Knock Amount", sub.knockAmount),
        titled(8, "Knock Decay", sub.knockDecay),
        titled(8, "Detune", sub.detune),
        titled(8, "Detune Modulation", sub.detuneModulation),
        titled(8, "Direct Out", sub.directOut),
        titled(8, "Sub Lock", sub.subLock),
        titled(8, "Sub Lock Range", sub.subLockRange),
        titled(8, "Partials", sub.partials),
        titled(8, "Monophonic Mode", sub.monophonicMode),

        titled(9, "Position", wavetable.position),
        titled(9, "Wave Effect Type", wavetable.waveEffectType),
        titled(9, "Wave Effect Amount", wavetable.waveEffectAmount),
        titled(9, "Warp Effect Type", wavetable.warpEffectType),
        titled(9, "Warp Effect Amount", wavetable.warpEffectAmount),
        titled(9, "Wavetable Blend", wavetable.wavetableBlend),
        titled(9, "Waveform Fade", wavetable.waveformFade),
        titled(9, "Fundamental", wavetable.fundamental),

        titled(10, "Slicing Options", import.slicingOptions),
        composite(10, "Wavetable Import", import.wavetableImport),
        titled(10, "Slice Instrument", import.sliceInstrument),
        titled(10, "Slice Synth", import.sliceSynth),
        titled(10, "Import Existing Wavetable", import.importExistingWavetable),
        titled(10, "Slice With Pitch", import.sliceWithPitch),
        titled(10, "Enter MIDI Note", import.enterMidiNote),

        titled(11, "Arpeggiator", arp.arpeggiator),
        titled(11, "Rhythmic Pattern", arp.rhythmicPattern),
        titled(11, "One-Shot Mode", arp.oneShotMode),
        titled(11, "Steps", arp.steps),
        titled(11, "Shift", arp.shift),
        titled(11, "Alternate Steps", arp.alternateSteps),
        titled(11, "Step Offset", arp.stepOffset),
        titled(11, "Note Pattern", arp.notePattern),
        titled(11, "Step Length", arp.stepLength),
        titled(11, "Rate", arp.rate),
        titled(11, "Rate Sync", arp.rateSync),
        titled(11, "Skip", arp.skip),
        titled(11, "Swing", arp.swing),
        titled(11, "Rhythm Start", arp.rhythmStart),
        titled(11, "Exponential Curve", arp.exponentialCurve),

        titled(12, "Chord Generator", chord.chordGenerator),
        titled(12, "Chord Set Preset", chord.chordSetPreset),
        titled(12, "Scale Degree", chord.scaleDegree),
        composite(12, "Chord Type", chord.chordType),
        composite(12, "Chord Voicing", chord.chordVoicing),
        titled(12, "Strum", chord.strum),
        titled(12, "Randomize Chord", chord.randomizeChord),
        oneLine(12, "Drop Root", chord.dropRoot),
        oneLine(12, "Drop Third", chord.dropThird),
        oneLine(12, "Drop Fifth", chord.dropFifth),
        oneLine(12, "Add Seventh", chord.addSeventh),
        oneLine(12, "Add Ninth", chord.addNinth),
        oneLine(12, "Add Root Above", chord.addRootAbove),
        oneLine(12, "Add Third Above", chord.addThirdAbove),
        oneLine(12, "Add Fifth Above", chord.addFifthAbove),
        oneLine(12, "Add Seventh Above", chord.addSeventhAbove),
        oneLine(12, "Add Ninth Above", chord.addNinthAbove),
        oneLine(12, "Add Root Below", chord.addRootBelow),
        oneLine(12, "Add Third Below", chord.addThirdBelow),
        oneLine(12, "Add Fifth Below", chord.addFifthBelow),
        oneLine(12, "Add Seventh Below", chord.addSeventhBelow),
        oneLine(12, "Add Ninth Below", chord.addNinthBelow),

        titled(13, "Scale Root", scale.scaleRoot),
        titled(13, "Scale", scale.scale),
        titled(13, "Scale Lock", scale.scaleLock),
        titled(13, "Global Pitch", scale.globalPitch),
        titled(13, "Glide", scale.glide),
        titled(13, "Voices", scale.voices),
        titled(13, "Legato Mode", scale.legatoMode),

        titled(14, "Cloud Mode", browser.cloudMode),
        oneLine(14, "Cloud Status", browser.cloudStatus),
        titled(14, "User Content", browser.userContent),
        titled(14, "Favorites", browser.favorites),
        titled(14, "Downloads", browser.downloads),

        titled(15, "Tooltip Mode", top.tooltipMode),
        titled(15, "Save Preset", top.savePreset),
        titled(15, "Save Subpreset", top.saveSubpreset),
        composite(15, "Random Preset", top.randomPreset),
        composite(15, "Random Subpreset", top.randomSubpreset),

        composite(16, "Envelope Mode", env.envelopeMode),
        titled(16, "Envelope Sync", env.envelopeSync),
        titled(16, "Attack Time", env.attackTime),
        titled(16, "Hold Time", env.holdTime),
        titled(16, "Decay Time", env.decayTime),
        titled(16, "Sustain Level", env.sustainLevel),
        titled(16, "Release Time", env.releaseTime),
        titled(16, "Time Scale", env.timeScale),
        titled(16, "Automatic Time Scale", env.automaticTimeScale),

        composite(17, "Curve Editor", curve.curveEditor),
        titled(17, "Curve Rate", curve.curveRate),
        titled(17, "Rate Sync", curve.rateSync),
        composite(17, "Randomize Curve", curve.randomizeCurve),
        titled(17, "Save Curve Preset", curve.saveCurvePreset),
        titled(17, "Shape Tool Slope", curve.shapeToolSlope),
        titled(17, "Invert Shape Tools", curve.invertShapeTools),
        composite(17, "Horizontal Grid Division", curve.horizontalGridDivision),
        titled(17, "Vertical Grid Division", curve.verticalGridDivision),
        titled(17, "Clear Curve", curve.clearCurve),
        titled(17, "Snap To Grid", curve.snapToGrid),
        titled(17, "Undo", curve.undo),
        titled(17, "Redo", curve.redo),

        titled(18, "Invert Level", follower.invertLevel),
        titled(18, "Attack Time", follower.attackTime),
        titled(18, "Release Time", follower.releaseTime),
        titled(18, "Follower Sync", follower.followerSync),
        titled(18, "Envelope Gain", follower.envelopeGain),
        titled(18, "Follower Source", follower.followerSource),

        titled(19, "Input Min", key.inputMin),
        titled(19, "Input Max", key.inputMax),
        titled(19, "Output Min", key.outputMin),
        titled(19, "Output Max", key.outputMax),
        composite(19, "Key Mod Mode", key.keyModMode),

        titled(20, "LFO Rate", lfoTexts.lfoRate),
        titled(20, "Rate Sync", lfoTexts.rateSync),
        titled(20, "LFO Shape", lfoTexts.lfoShape),
        titled(20, "Shape Snap", lfoTexts.shapeSnap),
        titled(20, "LFO Randomize", lfoTexts.lfoRandomize),
        titled(20, "Rate Mode", lfoTexts.rateMode),
        titled(20, "Phase", lfoTexts.phase),
        titled(20, "Fade", lfoTexts.fade),

        titled(21, "Modulation Slider", modulation.modulationSlider),
        titled(21, "Depth Modulation Slider", modulation.depthModulationSlider),
        oneLine(21, "View Modulation Connections", modulation.viewModulationConnections),
        titled(21, "Modulator Type", modulation.modulatorType),
        composite(21, "Drag and drop modulation", modulation.dragAndDropModulation),
        titled(21, "Level", modulation.level),
        titled(21, "Level", modulation.followerLevel),
        composite(21, "Trigger Mode", modulation.triggerMode),

        titled(22, "Input Drive", dist.inputDrive),
        titled(22, "Auto Gain", dist.autoGain),
        titled(22, "Squash", dist.squash),
        titled(22, "Tone", dist.tone),
        titled(22, "Bass Boost", dist.bassBoost),
        titled(22, "Resonance", dist.resonance),
        titled(22, "Resonance Frequency", dist.resonanceFrequency),
        titled(22, "Resonance Tune", dist.resonanceTune),
        titled(22, "Damping Filter", dist.dampingFilter),
        titled(22, "Blend", dist.blend),
        titled(22, "Two-Stage", dist.twoStage),
        titled(22, "Positive Distortion Shape", dist.positiveDistortionShape),
        titled(22, "Negative Distortion Shape", dist.negativeDistortionShape),
        titled(22, "Shape Link", dist.shapeLink),
        composite(22, "Negative Distortion Type", dist.negativeDistortionType),
        composite(22, "Positive Distortion Type", dist.positiveDistortionType),
        composite(22, "Blend Mode", dist.blendMode),

        titled(23, "Multi-Band Active", bands.multiBandActive),
        titled(23, "Refilter Mode", bands.refilterMode),
        titled(23, "Solo Band", bands.soloBand),
    };
}
} // namespace

// Returns the same vector on each call, so references to its entries, such as those from
// entryTitled(), stay valid after the call that produced them.
const std::vector<HelpTextEntry>& helpTextIndex()
{
    // Built when first asked for and not at program start, so the help texts are fetched only
    // then. The language makes this initialisation run once even if several threads arrive
    // together. Being const, the vector never grows, so its entries do not move.
    static const std::vector<HelpTextEntry> index = makeIndex();
    return index;
}
} // namespace tessaly::test
