/*
 * Holds the editor's help texts, grouped into structs by topic. A group's constructor puts its
 * texts together from literals and the glyphs of QXVGlyphs; its accessor hands the struct type and
 * a group number to buildOnce, which builds it on first use and counts that in builds. Later calls
 * return the same const object, so a text does not change once built. initHelpTexts calls the
 * accessors to build the groups ahead of use, and constructionCount reads a counter by group
 * number. A text is a title, then usually a blank line and a body; some are a title alone.
 */
#include "QXVHelpTexts.h"

#include "constants/QXVGlyphs.h"
#include "constants/QXVNodeKindConstants.h"

// Every literal is plain ASCII (the framework's text constructor from char*
// takes ASCII only); the bullets, indents and marks come from the glyphs. A
// composite text is the concatenation of its pieces in reading order.

namespace QXVHelpTexts
{
namespace
{
using QXVGlyphs::bullet;
using QXVGlyphs::indent;
using QXVGlyphs::privateE131;
using QXVGlyphs::sun;

// One counter per group. Groups are numbered from 1, so group n counts in slot n - 1; the last
// accessor below uses 23, which means numGroups must be at least 23.
QXVConstructionCounter builds[numGroups];

// Builds a group on its first use and counts the build.
template <typename Texts> const Texts& buildOnce(int group)
{
    // The type selects what is built and the number only which counter goes up, so a type and its
    // number must stay paired: two types under one number would add up in one counter. The index
    // is not checked here, so group has to lie in 1 .. numGroups; FrequencyShifterTexts with 1
    // uses builds[0].
    return buildCountedOnce<Texts>(builds[group - 1]);
}

// The five options that both distortion-type texts list, after their heads.
juce::String distortionTypeOptions()
{
    // Starts with a bullet and ends without a line break, so a caller's head has to end in a blank
    // line and the list can close the text. Lines after an option's first start with the indent,
    // so that they stand under the words and not under the bullet. The breaks are set by hand:
    // rewording a line means placing its break and indent() again. The sum makes a new string and
    // leaves the shared bullet unchanged.
    return bullet() + " Waveshape: Bends the waveform through a shaping curve for\n" + indent() +
           "classic saturation.\n\n" + bullet() +
           " Wavefold: Folds the waveform back on itself, which adds\n" + indent() + "bright harmonics.\n\n" +
           bullet() + " Noise: Mixes noise into this part of the\n" + indent() +
           "waveform for a gritty texture.\n\n" + bullet() +
           " Bit Depth: Reduces the bit depth of this part of the\n" + indent() +
           "waveform, giving stepped, quantized shapes and\n" + indent() + "digital grit.\n\n" + bullet() +
           " Sample Rate: Reduces the sample rate of this part of the\n" + indent() +
           "waveform for lo-fi tones.";
}

// The caution line at the end of both random-preset texts.
juce::String saveBeforeRandomizing()
{
    // Has no line break of its own: both callers end their text with a blank line first, which
    // makes the caution a paragraph. The mark before it is a private-use code point, to which
    // Unicode gives no meaning, so it shows as intended only in a font that has a glyph there.
    return privateE131() + " Save your current preset before randomizing.";
}
} // namespace

// Neighbouring literals without a plus are joined before any addition runs; a plus stands only
// where a juce::String is involved, since two bare literals cannot be added. In shiftStyle the
// title plus bullet() already gives a juce::String, and the rest is appended from left to right.
// No text reads another member, so the order of initialisation does not matter. Two wordings fix a
// sign that the effect has to share: a positive Frequency Spread raises the right channel and
// lowers the left, and a negative Frequency runs the oscillator backward in Ring Mod and Amp Mod.
// The two invert texts are titles without a body.
FrequencyShifterTexts::FrequencyShifterTexts()
    : fmSource("FM Source\n\nChoose the signal that frequency-modulates the internal oscillator: one of the "
               "oscillator types, noise, or the effect's input or output signal."),
      fmRatio("FM Ratio\n\nSet the frequency of the FM source as a ratio of the Frequency setting."),
      fmFilter("FM Filter\n\nAdjust the amount of low-pass filtering applied to the FM source."),
      fmAmount("FM Amount\n\nSet the amount of frequency modulation applied to the internal oscillators."),
      shiftStyle("Shift Style\n\n" + bullet() +
                 " Freq Shift: Adds or subtracts frequencies equally across\n" + indent() +
                 "the spectrum.\n\n" + bullet() +
                 " Ring Mod: Multiplies the input signal with an internal\n" + indent() +
                 "oscillator, generating sidebands above and below the input\n" + indent() +
                 "frequency, while removing the original signal.\n\n" + bullet() +
                 " Amp Mod: Similar to Ring Mod, but retains the\n" + indent() + "original signal."),
      stereoMode("Stereo Mode\n\nChoose between stereo and mid-side modes."),
      frequencyRange("Frequency Range\n\nSelect the range of the Frequency knob.\n\n" + bullet() +
                     " Fast: Audio rate frequency settings in Hz.\n\n" + bullet() +
                     " Tuned: Set the frequency using MIDI notes.\n\n" + bullet() +
                     " Slow: Low frequency settings in Hz.\n\n" + bullet() +
                     " BPM: Set the frequency using BPM synced values."),
      frequency("Frequency\n\nSet the frequency of the internal oscillator in the selected range. The sign "
                "of the value sets the direction of the shift.\n\nWith Ring Mod and Amp Mod, a negative "
                "value runs the oscillator backward."),
      frequencySpread("Frequency Spread\n\nAdjust the opposite offsets of the left and right oscillator "
                      "frequencies for stereo shifting. Positive values raise the right channel's frequency "
                      "and lower the left channel's."),
      stereoWidth("Stereo Width\n\nAdjust the stereo phase offset of the internal oscillators. It is most "
                  "audible at slow frequencies."),
      softSync("Soft Sync\n\nWhen active, the internal oscillator follows the polarity of the input signal, "
               "which adds harmonic distortion at higher frequencies."),
      invertLeftFrequency("Invert Left Frequency"), invertRightFrequency("Invert Right Frequency"),
      feedbackAmount(
          "Feedback Amount\n\nSet how much of the shifted output is fed back into the input.\n\nValues over "
          "100% can run away, depending on the filter settings and the input signal."),
      crossFeedback(
          "Cross Feedback\n\nSet how much of each channel's feedback is sent into the other channel."),
      feedbackTime(
          "Feedback Time\n\nSet the delay time of the feedback in seconds or in tempo-synced values.\n\nA "
          "time of zero produces resonances; longer times move from comb filtering to delay."),
      timeSync("Time Sync\n\nWhen active, the feedback time is synced to the tempo."),
      filterBandwidth("Filter Bandwidth\n\nAdjust the width of the band-pass filter in the feedback path."),
      filterFrequency(
          "Filter Frequency\n\nSet the center frequency of the band-pass filter in the feedback path.")
{
}

// The breaks inside the sentence are set by hand, so a change of wording means placing them anew.
// It uses no glyph, so building this group does not by itself build the glyph set.
SourceModulationTexts::SourceModulationTexts()
    : modulationType("Modulation Type\n\nChoose between through-zero frequency\nmodulation and a unique "
                     "flavor of\namplitude modulation.")
{
}

// The unit of Rate depends on Rate Mode: seconds in Free, a division of the tempo in Sync, a
// semitone offset in Key. The rate text itself names no unit. Grain Size is relative to that
// period: with a Rate of 0.2 seconds, 50% means a window of 0.1 seconds. Grain Layers and Layer
// Pattern also speak of one Rate period, so a new meaning of Rate touches all of these texts.
GranularSourceTexts::GranularSourceTexts()
    : position("Position\n\nSet the main playback position in the sample, where the grains are generated."),
      speed("Speed\n\nSet the playback speed of the sample. At 100% the sample keeps its original timing; "
            "lower values slow it down, and at 0% playback freezes."),
      speedSync("Speed Sync\n\nWhen active, Speed snaps to even ratios.\n\nPlayback follows the host's "
                "timeline only when the sample's BPM matches the project's tempo."),
      stereoOffset("STEREO Offset\n\nSet the offset between the left and right playheads."),
      offsetSync("Offset Sync\n\nWhen active, the offset time follows the tempo."),
      rate("Rate\n\nSet the time between the triggering of successive groups of grain layers."),
      rateMode("Rate Mode\n\nChoose how the Rate is set:\n\n" + bullet() +
               " Free: The Rate is a time in seconds.\n\n" + bullet() +
               " Sync: The Rate is a division of the tempo.\n\n" + bullet() +
               " Key: The Rate tracks the played notes, with an offset\n" + indent() +
               "in semitones given by the Rate knob."),
      layerSpan("Layer Span\n\nAdjust the spacing between the playheads of the grain layers."),
      bipolarSpan("Bipolar Span\n\nWhen active, the span playheads spread evenly around the main playhead."),
      spray("Spray\n\nAdjust the random offset of each grain's playhead when the grain starts."),
      grainSize("Grain Size\n\nSet the length of the grain window as a percentage of the Rate."),
      grainShape("Grain Shape\n\nChoose the shape of the grain window."),
      grainShapeSkew("Grain Shape Skew\n\nAdjust how the grain shape is distributed between the start and "
                     "the end of the grain."),
      grainLayers("Grain Layers\n\nSet the number of grains generated within one Rate period, for dense "
                  "textures and grain sequences.\n\nHigher settings need more CPU."),
      layerPattern("Layer Pattern\n\nChoose how the grain layers play within one Rate period, with results "
                   "ranging from random clouds to dense stabs and waves."),
      punch("Punch\n\nWhen active, the first grain of each new note starts at full level, skipping the "
            "rising slope of the grain shape to keep transients intact."),
      grainDirection("Grain Direction\n\nChoose the playback direction of each grain's playhead.")
{
}

// warpMode splits the sampler into Repitch, where speed follows pitch and unison is available, and
// Flex, which stretches time; flexSpeed and speedMode speak of the speed of the latter. fadeOut
// and crossfade are separate texts for the same kind of setting, a percentage faded out at the end
// of a one-shot, so a change to that rule belongs in both. The bulleted lines of sampleImport have
// no continuation and so need no indent. That text is built like wavetableImport in
// WavetableImportTexts; keep the two parallel.
SamplerSourceTexts::SamplerSourceTexts()
    : sampleImport("Sample Import\n\nChoose samples on your computer to import them into Tessaly.\n\n" +
                   bullet() + " Import Sample: Import a single sample file.\n\n" + bullet() +
                   " Import Pack: Import a whole pack of samples at once.\n\nYou can also drop files or "
                   "folders onto the waveform display to import them."),
      warpMode("Warp Mode\n\nChoose between two sampling modes:\n\n" + bullet() +
               " Repitch: The playback speed follows the pitch, and\n" + indent() +
               "unison is available.\n\n" + bullet() +
               " Flex: Time-stretching holds the sample's timing at\n" + indent() + "any pitch."),
      fadeIn("Fade In\n\nSet the percentage of the sample that fades in when a note starts."),
      fadeOut("Fade Out\n\nSet the percentage of the sample that fades out before it ends.\n\nThis setting "
              "applies in one-shot mode only."),
      crossfade("Crossfade\n\nSet the percentage of the sample that fades out\nbefore it ends.\n\nThis "
                "setting applies to one-shot samples only."),
      start("Start\n\nSet the start point of the sample."), end("End\n\nSet the end point of the sample."),
      loopStart("Loop Start\n\nSet the loop start point. It is set apart from the main start point unless "
                "Start Link is active."),
      startLink("Start Link\n\nWhen active, the loop start is linked to the main start point."),
      flexSpeed("Flex Speed\n\nSet the playback speed independently of the pitch."),
      speedMode("Speed Mode\n\nChoose how Flex Speed is set:\n\n" + bullet() +
                " Free: Set the speed freely.\n\n" + bullet() +
                " Ratio: Lock the speed to whole-number ratios."),
      sourceMaterial("Source Material\n\nChoose one of three time-stretching modes, each tuned for a "
                     "different kind of sample."),
      sourceBpm("Source BPM\n\nSet the tempo of the source sample so that time-stretching matches the "
                "project's tempo.\n\nFactory samples set this value automatically."),
      randomStart(
          "Random Start\n\nSet the amount of randomization applied to\nthe start position of the sample.")
{
}

// The four options of tuningMode each have a text of their own beside them: Key goes with
// semitone, Fixed with fixedNote, Ratio with tuningRatio and Scale with scaleTuningOffset. Adding
// or renaming a mode therefore means changing a pair. The Ratio option is the only one broken over
// two lines, so it alone uses indent(). directOut here speaks of a sound source;
// SubOscillatorTexts has its own for the sub oscillator, and both name the same bypass of filters
// and effects rack.
SoundSourceControlsTexts::SoundSourceControlsTexts()
    : solo("Solo\n\nWhen active, this sound source is soloed: the sound sources that are not soloed are "
           "muted."),
      directOut("Direct Out\n\nWhen active, the sound source bypasses the filters and the effects rack."),
      engineOutputLevel("Engine Output Level\n\nSet the output gain of the polyphonic synth engine before "
                        "the effects rack."),
      octave("Octave\n\nSet the transposition of the sound source in octaves."),
      semitone("Semitone\n\nSet the tuning of the sound source in semitones."),
      fixedNote("Fixed Note\n\nSet a fixed note for the sound source, independent of the keys played."),
      tuningRatio("Tuning Ratio\n\nSet the tuning by multiplying or dividing the sound source's frequency by "
                  "a whole-number ratio."),
      scaleTuningOffset("Scale Tuning Offset\n\nSet a fixed interval relative to the scale selected to the "
                        "right of the keyboard."),
      tuningMode("Tuning Mode\n\nChoose how the sound source is tuned:\n\n" + bullet() +
                 " Key: Track the keys played, with an offset in semitones.\n\n" + bullet() +
                 " Fixed: Play a fixed note, whichever key is played.\n\n" + bullet() +
                 " Ratio: Multiply or divide the frequency by a\n" + indent() + "whole-number ratio.\n\n" +
                 bullet() + " Scale: Tune to the root note of the selected scale."),
      pitch("Pitch\n\nAdjust the pitch of the sound source in semitones."),
      fineTune("Fine Tune\n\nAdjust the pitch of the sound source in cents."),
      pan("Pan\n\nAdjust the panning of the sound source."),
      level("Level\n\nSet the gain of the sound source."),
      oscillatorPhase("Oscillator Phase\n\nSet the start phase of the oscillator in degrees."),
      randomPhase("Random Phase\n\nSet the random phase offset applied at each new voice. At 0% every voice "
                  "starts at the same point.\n\nHigher values spread unison voices apart.")
{
}

// Root Note and Sample Gain describe corrections to the loaded sample itself: Sample Gain leaves
// the Level control, which SoundSourceControlsTexts describes, as it is. A sample recorded at A4
// needs a root of A4, so that the key A4 plays it at its own pitch.
SampleSettingsTexts::SampleSettingsTexts()
    : rootNote("Root Note\n\nSet the root note of the loaded sample so that it tracks the "
               "keyboard.\n\nDownloaded samples set this value automatically."),
      sampleReverse("Sample Reverse\n\nWhen active, the loaded sample plays in reverse."),
      sampleGain("Sample Gain\n\nAdjust the extra gain on the sample, to match its level without changing "
                 "the Level control."),
      filterMode("Filter Mode\n\nChoose the basic filter type that the sampler\nruns through."),
      filterCutoff("Filter Cutoff\n\nSet the cutoff frequency of the sampler's filter.")
{
}

// The CPU remark is a paragraph of its own and has the same wording as the one in grainLayers of
// GranularSourceTexts. unisonWidth promises an effect even with no detune, because the width comes
// from panning and phase; that statement must be revisited if the width is ever derived from
// detune.
UnisonTexts::UnisonTexts()
    : unisonVoices("Unison Voices\n\nSet the number of unison voices. More voices sound denser.\n\nHigher "
                   "settings need more CPU."),
      unisonDetune("Unison Detune\n\nAdjust the amount of detuning between\nthe unison voices."),
      unisonWidth("Unison Width\n\nAdjust the stereo width of the unison through panning and phase. It takes "
                  "effect even without detune.")
{
}

// Sub Lock and Sub Lock Range belong together: the switch confines the notes to one octave, and
// the range names the lowest note of that octave, so a lowest note of C1 means the octave that
// begins at C1. Partials ties in with the texts on harmonics: with one partial a sine remains,
// which has no upper harmonics for Width or Detune to act on.
SubOscillatorTexts::SubOscillatorTexts()
    : subWaveform("Sub Waveform\n\nChoose the waveform type of the additive sub oscillator."),
      width("Width\n\nAdjust the stereo width of the upper harmonics."),
      spectraMode("Spectra Mode\n\nChoose one of the additive spectrum effects."),
      spectra("Spectra\n\nAdjust the amount of the selected spectrum effect, which changes the balance "
              "between the harmonics."),
      driveType("Drive Type\n\nChoose one of the distortion types tuned for sub-bass."),
      driveAmount("Drive Amount\n\nSet the gain into the selected distortion. It is applied differently to "
                  "each partial."),
      knockAmount(
          "Knock Amount\n\nSet the depth of the sub oscillator's pitch envelope, for kicks, 808s and stabs."),
      knockDecay("Knock Decay\n\nSet the decay time of the sub oscillator's pitch envelope."),
      detune("Detune\n\nAdjust the detuning of the upper harmonics. Each harmonic is detuned by a different "
             "amount."),
      detuneModulation("Detune Modulation\n\nAdjust the modulation of the detuning by internal LFOs that "
                       "track the oscillator's frequency."),
      directOut("Direct Out\n\nWhen active, the sub oscillator bypasses the filters and the effects rack."),
      subLock("Sub Lock\n\nWhen active, the sub oscillator plays within a range of one octave."),
      subLockRange(
          "Sub Lock Range\n\nSet the lowest note of the octave that Sub Lock keeps the sub oscillator in."),
      partials("Partials\n\nSet the number of partials. With one partial the sub oscillator plays a sine."),
      monophonicMode("Monophonic Mode\n\nWhen active, the sub oscillator plays monophonically, even in a "
                     "polyphonic patch.")
{
}

// waveformFade states a processing order: Wave effect, then the fade, then the Warp effect. The
// texts for the two effects do not repeat it, so this one has to change with the signal path.
// position and wavetableBlend also belong together: with blending on, a position between two
// frames gives a mix of both, and with it off a single frame is easy to pick.
WavetableOscillatorTexts::WavetableOscillatorTexts()
    : position("Position\n\nSet the frame position within the loaded wavetable."),
      waveEffectType("Wave Effect Type\n\nChoose a waveform manipulation effect, from hard sync and "
                     "wave-shaping to detuned flanging and bit reduction."),
      waveEffectAmount("Wave Effect Amount\n\nAdjust the amount of waveform manipulation."),
      warpEffectType("Warp Effect Type\n\nChoose a spectral warping effect, such as filtering, formant "
                     "shifting or harmonic shifting."),
      warpEffectAmount("Warp Effect Amount\n\nAdjust the amount of spectral warping."),
      wavetableBlend("Wavetable Blend\n\nWhen active, adjacent frames are interpolated.\n\nTurn it off to "
                     "make a single frame easy to select."),
      waveformFade("Waveform Fade\n\nAdjust the fade windowing at both ends of the frame. It is applied "
                   "after the Wave effect and before the Warp effect."),
      fundamental("Fundamental\n\nWhen active, the waveform's first harmonic plays; turn it off to remove "
                  "the fundamental.")
{
}

// Four ways to get a wavetable from a file are described by sliceInstrument, sliceSynth,
// importExistingWavetable and sliceWithPitch. The last uses the Instrument method with a pitch
// typed in by the user, so a change to that method concerns two texts. enterMidiNote shows the
// form of a typed note: a letter, an optional b or #, then the octave, which may be negative. In
// F#-1 the # raises F and -1 is the octave. The signs are the plain ASCII ones a keyboard types,
// not flat() and sharp() from QXVGlyphs.
WavetableImportTexts::WavetableImportTexts()
    : slicingOptions("Slicing Options\n\nChoose one of the ways to make a new wavetable from a sample."),
      wavetableImport(
          "Wavetable Import\n\nChoose wavetables on your computer to import them into Tessaly.\n\n" +
          bullet() + " Import Wavetable: Import a single wavetable file.\n\n" + bullet() +
          " Import Pack: Import a whole pack of wavetables at once.\n\nYou can also drop files or folders "
          "onto the oscillator's import area to import them."),
      sliceInstrument(
          "Slice Instrument\n\nAuto-detects source material's pitch and slices it into a wavetable.\n\n"
          "This option is most effective for organic sounds. It aims to keep the recorded waveform "
          "with very little distortion."),
      sliceSynth("Slice Synth\n\nAuto-detects source material's pitch and slices it into a wavetable.\n\n"
                 "This option is most effective for synthesized sounds. It normalizes each frame to ensure a "
                 "consistent volume level in the waveform."),
      importExistingWavetable(
          "Import Existing Wavetable\n\nImport an existing wavetable file without applying "
          "any processing. Recommended for wavetables made with other synthesizers or taken "
          "from packs by other makers."),
      sliceWithPitch(
          "Slice With Pitch\n\nThis uses the Instrument import algorithm but provides a text editor "
          "where you can enter the pitch of the source material. \n\nIf you know the original pitch "
          "of the sound, this is often the best option."),
      enterMidiNote("Enter MIDI Note\n\nEnter the note played in the audio file (note + octave). \nSuch as: "
                    "A4, Gb2 or F#-1.")
{
}

// Steps, Shift and Alternate Steps are to be read together. With C4 and E4 held, one added step
// and a shift of an octave, the inactive switch gives C4, E4, C5, E5, and the active one C4, C5,
// E4, E5. Rate Sync decides the unit of Rate, a tempo value or milliseconds, which the rate text
// leaves open. The member arpeggiator has the name of this group's accessor and hides it inside
// the struct, so a caller writes arpeggiator().arpeggiator for the text of the tab.
ArpeggiatorTexts::ArpeggiatorTexts()
    : arpeggiator("Arpeggiator\n\nChoose this tab to show the arpeggiator.\n\nThe Arp and Chord tabs can be "
                  "reordered by dragging."),
      rhythmicPattern("Rhythmic Pattern\n\nChoose a rhythmic pattern for the arpeggiation, from backbeats to "
                      "exponential rhythms."),
      oneShotMode(
          "One-Shot Mode\n\nWhen activated, the arpeggiator pattern will play through once and then stop."),
      steps("Steps\n\nSet how many times each held note is transposed by the Shift setting."),
      shift("Shift\n\nSet the interval by which each additional step is transposed. The shift follows the "
            "selected scale automatically."),
      alternateSteps("Alternate Steps\n\nWhen active, the added steps are inserted between the held notes. "
                     "When inactive, the held notes play in sequence, then shifted, then repeated."),
      stepOffset("Step Offset\n\nSet how many whole steps the arp pattern is moved forward or backward."),
      notePattern("Note Pattern\n\nChoose the melodic pattern applied to the held notes."),
      stepLength("Step Length\n\nSet the length of each step, relative to the Rate and the selected rhythmic "
                 "pattern."),
      rate("Rate\n\nSet the speed at which the arpeggiator generates new notes."),
      rateSync("Rate Sync\n\nWhen active, the Rate is a BPM-synced value. When inactive, it is a time in "
               "milliseconds."),
      skip("Skip\n\nSet the percentage chance that an arpeggiator note is skipped at random."),
      swing("Swing\n\nAdjust the amount of swing applied to the arpeggiation."),
      rhythmStart(
          "Rhythm Start\n\nSet how many whole steps the arpeggiator rhythm is moved forward or backward."),
      exponentialCurve("Exponential Curve\n\nAdjust the intensity of the selected exponential rhythm.")
{
}

// The texts describe a chord as made in steps: base type, notes added or dropped, then the
// voicing. The digits in chordType are scale steps: from C in C major, Natural gives C, E, G, Sus
// Low gives C, D, G and Sus High gives C, F, G. A positive Strum runs from the lowest note up and
// a negative one from the highest down, a sign the generator has to share. The fifteen drop and
// add texts are titles only, without a body, so code that shows them must not expect one.
ChordGeneratorTexts::ChordGeneratorTexts()
    : chordGenerator("Chord Generator\n\nChoose this tab to show the chord generator.\n\nThe Arp and Chord "
                     "tabs can be reordered by dragging\neither of their tabs."),
      chordSetPreset("Chord Set Preset\n\nChoose a chord-set preset: seven chords, one for each note of the "
                     "selected scale.\n\nThe chords snap to the key shown to the right of the keyboard."),
      scaleDegree(
          "Scale Degree\n\nChoose a scale degree to select its chord and show its settings on the right, "
          "where each degree is edited separately.\n\nDrag a button onto another to copy its chord."),
      chordType("Chord Type\n\nChoose one of three base chord types on\nwhich the rest of the chord will be "
                "built.\n\n" +
                bullet() + " Natural: A basic triad chord consisting\n" + indent() +
                "of intervals 1, 3, and 5.\n\n" + bullet() + " Sus Low: A suspended chord consisting\n" +
                indent() + "of intervals 1, 2, and 5.\n\n" + bullet() +
                " Sus High: A suspended chord consisting\n" + indent() + "of intervals 1, 4, and 5."),
      chordVoicing("Chord Voicing\n\nChoose the voicing that is applied after notes are added to or removed "
                   "from the chord.\n\n" +
                   bullet() + " Inversions: Standard inversions for smoother chord\n" + indent() +
                   "progressions.\n\n" + bullet() + " Creative: Voicings that stack chords or spread the\n" +
                   indent() + "notes over several octaves."),
      strum(
          "Strum\n\nAdjust the spacing between the notes of the chord, like a strummed guitar. Positive "
          "values strum from the lowest note up to the highest, negative values from the highest note down."),
      randomizeChord(
          "Randomize Chord\n\nChoose this button to smartly randomize the settings of the selected chord."),
      dropRoot("Drop Root"), dropThird("Drop Third"), dropFifth("Drop Fifth"), addSeventh("Add Seventh"),
      addNinth("Add Ninth"), addRootAbove("Add Root Above"), addThirdAbove("Add Third Above"),
      addFifthAbove("Add Fifth Above"), addSeventhAbove("Add Seventh Above"),
      addNinthAbove("Add Ninth Above"), addRootBelow("Add Root Below"), addThirdBelow("Add Third Below"),
      addFifthBelow("Add Fifth Below"), addSeventhBelow("Add Seventh Below"), addNinthBelow("Add Ninth Below")
{
}

// Scale and root note serve two other groups: Shift in ArpeggiatorTexts follows the selected
// scale, and the chord presets of ChordGeneratorTexts snap to the key. The voices text promises
// two rules: beyond the limit the oldest voice gives way, so with a limit of 4 a fifth note ends
// the first, and a limit of one means monophonic play. Glide and Legato Mode both depend on
// overlap: Glide acts on notes that overlap, while Legato Mode re-triggers modulation only when
// none do.
ScaleAndVoiceTexts::ScaleAndVoiceTexts()
    : scaleRoot("Scale Root\n\nSet the root note of the selected scale. The arpeggiator and chord generator "
                "use the scale and its root note to produce notes in key.\n\nMatch the root note to your "
                "project's key."),
      scale("Scale\n\nChoose the scale that the arpeggiator and chord generator use to stay in key.\n\nMatch "
            "the scale and root note to your project."),
      scaleLock(
          "Scale Lock\n\nWhen active, the scale and root note will remain the same while changing presets."),
      globalPitch("Global Pitch\n\nAdjust the pitch of all sound\nsources simultaneously."),
      glide(
          "Glide\n\nSet the amount of time it takes for overlapping\nnotes to glide from the previous note."),
      voices("Voices\n\nSet the maximum number of voices that can be played at the same time.\n\nIf the "
             "maximum number of voices is exceeded, the oldest voices will be deactivated. Tessaly will "
             "operate in monophonic mode when the voice count is set to one."),
      legatoMode("Legato Mode\n\nWhen active, modulation will only re-trigger if there are no overlapping "
                 "notes.\n\nThis allows you to play multiple notes with modulation being triggered only at "
                 "the beginning of that sequence.")
{
}

// cloudStatus is a title without a body, so a reader that splits a text at the first blank line
// finds one piece there. The two modes in cloudMode correspond to the two values of the
// CLOUD_SEARCH_MODE_ACTIVE flag, whose default in QXVGraphStateDefaults is true, online mode. The
// last three texts describe filters that narrow what the library shows.
BrowserFilterTexts::BrowserFilterTexts()
    : cloudMode("Cloud Mode\n\nChoose between online (cloud) mode, which browses and downloads the online "
                "library, and offline (local) mode, which searches and loads the content stored on your "
                "computer.\n\nWhen your computer is back online, click this button to retry the connection."),
      cloudStatus("Cloud Status"),
      userContent("User Content\n\nWhen active, the library shows only the content that you brought in: your "
                  "own and that of other makers."),
      favorites(
          "Favorites\n\nWhen active, the library shows only the content that you marked as a favorite."),
      downloads("Downloads\n\nWhen active, the library shows only the content that is already downloaded.")
{
}

// The two random texts differ in their range, the whole preset library or that of one effect, and
// share the caution from saveBeforeRandomizing, so its wording is changed in one place. The
// literal before the call ends in a blank line because the caution brings none.
TopBarTexts::TopBarTexts()
    : tooltipMode("Tooltip Mode\n\nWhen active, hovering over a control shows the control's tooltip."),
      savePreset(
          "Save Preset\n\nChoose this button to save your current settings as a preset in the User folder."),
      saveSubpreset("Save Subpreset\n\nChoose this button to save the current settings as a sub-preset in "
                    "the User folder."),
      randomPreset("Random Preset\n\nChoose this button to load a preset picked at random from the whole "
                   "preset library.\n\n" +
                   saveBeforeRandomizing()),
      randomSubpreset("Random Subpreset\n\nChoose this button to load a preset picked at random from this "
                      "effect's preset library.\n\n" +
                      saveBeforeRandomizing()),
      accountView("Account View\n\nChoose this button to open your account: sign in or out and see the "
                  "content that belongs to it.")
{
}

EnvelopeTexts::EnvelopeTexts()
    : envelopeMode("Envelope Mode\n\nChoose how the envelope runs:\n\n" + bullet() +
                   " Standard: The classic behavior, which follows note-on,\n" + indent() +
                   "note-off and sustain.\n\n" + bullet() +
                   " One-Shot: Every stage plays straight through. Use it\n" + indent() +
                   "for percussive sounds, or to sweep the position of a\n" + indent() +
                   "one-shot sample or wavetable.\n\n" + bullet() +
                   " Loop: Attack, hold and decay loop, like a function\n" + indent() +
                   "generator of a modular synthesizer."),
      envelopeSync("Envelope Sync\n\nWhen active, all envelope stages are\nsynced to the BPM."),
      attackTime("Attack Time\n\nSet the duration of the attack stage, the envelope's rise from zero."),
      holdTime("Hold Time\n\nSet the duration of the hold stage, which stays at the maximum level after the "
               "attack."),
      decayTime(
          "Decay Time\n\nSet the time from the end of the attack and hold stages to the sustain stage."),
      sustainLevel("Sustain Level\n\nSet the level that is held for as long as the note is held, after the "
                   "attack, hold and decay stages."),
      releaseTime("Release Time\n\nSet the duration of the release stage: the time it takes to reach zero "
                  "after the note is released."),
      timeScale("Time Scale\n\nSet the span of time that the envelope graphic displays."),
      automaticTimeScale("Automatic Time Scale\n\nWhen active, the graphic's time scale snaps to the "
                         "smallest value that displays the whole envelope.")
{
}

// randomizeCurve lists eight shapes under three headings. A heading has no bullet, its entries
// follow with a single line break, and a blank line comes before the next heading; sun() marks the
// hint about the right click. In horizontalGridDivision the last option writes its continuation
// with three literal blanks, the same text as indent(), so a change to the indent has to be made
// there too. The key commands in curveEditor, such as Shift for moving off the grid and Ctrl for a
// segment, have to match the editor's mouse and key handling.
CurveModulatorTexts::CurveModulatorTexts()
    : curveEditor(
          "Curve Editor\n\nSet the shape of a custom modulation signal by drawing it. Drag with the mouse "
          "tool to select several points at once.\n\nUse these key commands to edit the curve:\n\n" +
          bullet() + " Move Off Grid: Hold Shift while dragging a point.\n\n" + bullet() +
          " Straighten Curve: Alt-click a curve segment.\n\n" + bullet() +
          " Move Segment: Hold Ctrl while dragging a segment.\n\n" + bullet() +
          " Delete Selection: Press \"Backspace\".\n\n" + bullet() + " Delete Point: Double-click a point."),
      curveRate("Curve Rate\n\nAdjust the modulator's rate."),
      rateSync("Rate Sync\n\nWhen active, the RATE knob is synced to the BPM."),
      randomizeCurve("Randomize Curve\n\nGenerate different types of modulation shapes.\n\n" + sun() +
                     " Right-click to select a specific randomization type.\n\nTry changing the Curve's grid "
                     "sizes to adjust how the shapes are generated.\n\nLFO\n" +
                     bullet() + " Smooth: Shapes that are similar to sine waves.\n" + bullet() +
                     " Linear: Shapes that are similar to triangle waves.\n" + bullet() +
                     " Chaos: Complex shapes that are not always on the grid.\n\nSequenced\n" + bullet() +
                     " Steps: Step sequencer patterns.\n" + bullet() +
                     " Segments: A combination of steps and linear ramps.\n" + bullet() +
                     " Gates: Sequences for turning signals on and off.\n\nRamps\n" + bullet() +
                     " Ramp Down: Stab and downward sweeping shapes.\n" + bullet() +
                     " Ramp Up: Pumping and upward sweeping shapes."),
      saveCurvePreset(
          "Save Curve Preset\n\nChoose this button to save the curve shape shown as a User preset."),
      shapeToolSlope("Shape Tool Slope\n\nAdjust the shape of the selected shape tool."),
      invertShapeTools(
          "Invert Shape Tools\n\nWhen active, the shape tools are inverted, which gives you further shapes."),
      horizontalGridDivision(
          "Horizontal Grid Division\n\nChoose how the Curve Editor is rhythmically divided:\n\n" + bullet() +
          " Standard: Grid divisions that are divisible by two.\n\n" + bullet() +
          " Triplet: Grid divisions that fit onto a triplet grid.\n\n" + bullet() +
          " Odd: Grid divisions that do not fit on a standard or \n   triplet grid."),
      verticalGridDivision(
          "Vertical Grid Division\n\nChoose how the Curve Editor's modulation level is divided, so that you "
          "can snap the curve to precise values, as pitch modulation needs."),
      clearCurve("Clear Curve\n\nChoose this button to reset the curve shape."),
      snapToGrid("Snap To Grid\n\nWhen active, all edits snap to the horizontal and vertical grid."),
      undo("Undo\n\nChoose Undo to reverse earlier changes in the curve editor."),
      redo("Redo\n\nChoose Redo to restore changes that you undid in the curve editor.")
{
}

// followerSource names the sources in the order of the stored values in QXVFollowerKeys: Engine
// Out is 0, Post Level covers 1 .. 5, Pre Level 6 .. 10 and Sidechain is 11. Value 8, for example,
// is the third source taken before its Level control. A change to the source menu concerns both
// places. Inversion has its own switch, described by invertLevel; followerLevel in
// ModulationControlsTexts says accordingly that the level does not invert.
EnvelopeFollowerTexts::EnvelopeFollowerTexts()
    : invertLevel("Invert Level\n\nWhen active, the follower's output is inverted, for ducking effects."),
      attackTime(
          "Attack Time\n\nSet the time the follower takes to reach the maximum level of the input signal."),
      releaseTime("Release Time\n\nSet the time the follower takes to fall back when the input signal "
                  "becomes quieter."),
      followerSync(
          "Follower Sync\n\nWhen active, the follower's attack and release are synced to the BPM together."),
      envelopeGain("Envelope Gain\n\nAdjust the gain of the follower's envelope. Boost it when the input "
                   "signal is low, or modulate it with another modulator to attenuate the envelope."),
      followerSource(
          "Follower Source\n\nChoose which sound source or sources the follower follows.\n\nEngine Out "
          "follows the output of the synth engine: all sound sources summed polyphonically, before the "
          "effects rack.\n\nPost Level follows the selected sound source after its Level control, and Pre "
          "Level follows it before its Level control.\n\nSidechain follows the plug-in's sidechain input.")
{
}

// The first four texts describe one mapping: the range Input Min .. Input Max is carried to Output
// Min .. Output Max. With an input range of 20 .. 80 and an output range of 0 .. 50, an input of
// 20 gives 0 and one of 80 gives 50. The closing sentence of each pair is repeated word for word,
// so edit both members of a pair. In keyModMode the last paragraph follows the list without an
// indent, since it speaks of both modes.
KeyModulatorTexts::KeyModulatorTexts()
    : inputMin("Input Min\n\nSet the input value that gives the minimum output.\n\nUse Input Min and Input "
               "Max to focus the key modulator on a range of input values."),
      inputMax("Input Max\n\nSet the input value that gives the maximum output.\n\nUse Input Min and Input "
               "Max to focus the key modulator on a range of input values."),
      outputMin("Output Min\n\nSet the minimum value used for modulation.\n\nUse Output Min and Output Max "
                "to attenuate and offset the key modulator's value."),
      outputMax("Output Max\n\nSet the maximum value used for modulation.\n\nUse Output Min and Output Max "
                "to attenuate and offset the key modulator's value."),
      keyModMode("Key Mod Mode\n\nChoose between Standard and MPE keyboard modes:\n\n" + bullet() +
                 " Standard: Classic MIDI keyboard controls, such as\n" + indent() +
                 "velocity and mod wheel.\n\n" + bullet() +
                 " MPE: All the available polyphonic expression values, such as\n" + indent() +
                 "glide and pressure\n\nAlthough it is possible to use an MPE controller in Standard mode "
                 "and vice versa, it is recommended that you adjust this setting to match your controller to "
                 "make the most of the available controls.")
{
}

// lfoShape and shapeSnap both say that the shapes morph continuously while Snap is off, so a
// change there touches two texts. Phase means two things: the starting point when the LFO is
// triggered, and the offset against the host's timeline in Free mode, which triggerMode in
// ModulationControlsTexts explains. Other groups have a rateSync or a rateMode as well; they are
// separate texts, so take care to use the right accessor.
LfoTexts::LfoTexts()
    : lfoRate("LFO Rate\n\nAdjust the LFO's rate."),
      rateSync("Rate Sync\n\nWhen active, the LFO's rate is synced to the BPM."),
      lfoShape("LFO Shape\n\nChoose between sine, triangle, downward ramp and square shapes. With Snap off, "
               "the shapes morph continuously."),
      shapeSnap("Shape Snap\n\nWhen active, the LFO snaps between its shapes. When inactive, the shapes "
                "morph continuously."),
      lfoRandomize("LFO Randomize\n\nAdjust the amount of LFO randomization. Each waveform randomizes in its "
                   "own way."),
      rateMode("Rate Mode\n\nChoose which kind of BPM synchronization the LFO rate uses."),
      phase("Phase\n\nSet the LFO's phase offset: its starting point when triggered. In Free mode, it is the "
            "offset against the host's timeline position."),
      fade("Fade\n\nSet how quickly the LFO fades in or out. At zero there is no fade.")
{
}

// level and followerLevel carry the same title but differ in the rule: the general level can
// invert the signal, the follower's can only weaken it. The sentence on a Macro scaling an LFO
// stands in both slider texts, so change the two together. viewModulationConnections is a title
// alone. Of the three options in triggerMode, Free is the one that ignores notes; the LFO's phase
// text relies on that name, so renaming it means editing LfoTexts too.
ModulationControlsTexts::ModulationControlsTexts()
    : modulationSlider(
          "Modulation Slider\n\nSet the amount of modulation on this parameter by dragging the circular "
          "slider. Right-click it for bipolar options and the modulation assignment, and drop another "
          "modulator on it to modulate its depth.\n\nWith depth modulation, a second modulator scales the "
          "first: for example, a Macro can set how strongly an LFO modulates this parameter.\n\n"),
      depthModulationSlider(
          "Depth Modulation Slider\n\nSet how strongly a second modulator scales the first "
          "modulation.\n\nWith depth modulation, a second modulator scales the first: for example, a Macro "
          "can set how strongly an LFO modulates this parameter.\n\nHold Shift while dragging to set the "
          "underlying modulation as if no depth modulation were assigned. Right-click for bipolar options."),
      viewModulationConnections("View Modulation Connections"),
      modulatorType(
          "Modulator Type\n\nChoose from a variety of modulator types for this slot.\n\nChanging the "
          "type will preserve all existing modulation assignments."),
      dragAndDropModulation(
          "Drag and drop modulation\n\nTo assign modulation, simply drag the modulator's circular icon and "
          "drop it onto the desired knob or slider.\n\n" +
          sun() +
          " Hold down the Shift and Alt keys while dragging to create a bipolar modulation assignment."),
      level("Level\n\nAdjust the level of the modulator to attenuate or invert its output signal."),
      followerLevel(
          "Level\n\nAdjust the level of the modulator to attenuate its output signal, without inverting it."),
      triggerMode("Trigger Mode\n\nChoose how the modulator responds to incoming MIDI notes:\n\n" + bullet() +
                  " Free: The modulator ignores MIDI and runs in sync with\n" + indent() +
                  "the host's timeline position.\n\n" + bullet() +
                  " Trigger: Each note triggers the modulator, which then\n" + indent() + "loops.\n\n" +
                  bullet() + " One-Shot: Each note triggers the modulator, which plays\n" + indent() +
                  "through once and then stops. Use it for modulation\n" + indent() +
                  "that happens once per note.")
{
}

// Several texts give a place in the signal path, and they have to agree: Squash, Bass Boost and
// the resonance peak act ahead of the distortion, Tone ahead of the band crossovers, Damping
// Filter and Auto Gain after the distortion. Positive stands for the top part of the waveform and
// Negative for the bottom, and Blend moves the point between them. The two type texts differ only
// in title and in that one word; their list comes from distortionTypeOptions, called once for
// each, so the options stay alike.
DistortionTexts::DistortionTexts()
    : inputDrive("Input Drive\n\nSet the gain of the input signal that drives the distortion. More level "
                 "gives a more intense distortion."),
      autoGain("Auto Gain\n\nWhen active, gain compensation is applied after the distortion stages, so that "
               "driving them changes the volume less."),
      squash("Squash\n\nSet the level of upward compression before the distortion. It is another way to "
             "intensify the distortion, besides Drive."),
      tone("Tone\n\nWhen active, the tone channel strip processes the signal.\n\nIt acts before the "
           "multi-band crossovers, so it always processes the whole signal."),
      bassBoost("Bass Boost\n\nAdjust the low-end gain before the distortion, applied through a custom "
                "low-shelf filter."),
      resonance("Resonance\n\nAdjust the gain of a peaking filter that emulates filter resonance and drives "
                "the distortion.\n\nNegative settings give notch-like effects."),
      resonanceFrequency("Resonance Frequency\n\nSet the frequency of the resonant peaking filter."),
      resonanceTune("Resonance Tune\n\nWhen active, the frequency of the resonant peaking filter is set by "
                    "note values."),
      dampingFilter("Damping Filter\n\nAdjust the depth of a smooth low-pass filter after the distortion."),
      blend("Blend\n\nSet the point in the waveform where one distortion type ends and the other begins. "
            "Turn it left to mix in more of the Positive type, or right for more of the Negative "
            "type.\n\nThe point is drawn as a horizontal line on the oscilloscope."),
      twoStage("Two-Stage\n\nWhen active, the distortion is applied twice."),
      positiveDistortionShape("Positive Distortion Shape\n\nAdjust the depth and style of the positive "
                              "distortion algorithm.\n\nIncrease Drive for more intensity."),
      negativeDistortionShape("Negative Distortion Shape\n\nAdjust the depth and style of the negative "
                              "distortion algorithm.\n\nIncrease Drive for more intensity."),
      shapeLink("Shape Link\n\nWhen active, the Positive and Negative Shape controls are linked. Their "
                "modulation stays separate."),
      negativeDistortionType(
          "Negative Distortion Type\n\nChoose the effect applied to the bottom part of the waveform:\n\n" +
          distortionTypeOptions()),
      positiveDistortionType(
          "Positive Distortion Type\n\nChoose the effect applied to the top part of the waveform:\n\n" +
          distortionTypeOptions()),
      blendMode("Blend Mode\n\nChoose between two methods for combining the positive and negative "
                "distortions:\n\n" +
                bullet() + " Hard: Sum the positive and negative waveforms together,\n" + indent() +
                "with an immediate cut between the two waveforms. This\n" + indent() +
                "usually sounds brighter with more definition between\n" + indent() +
                "the two distortion types.\n\n" + bullet() +
                " Smooth: Smoothly interpolate between the positive and\n" + indent() +
                "negative waveforms. This typically results in a warmer\n" + indent() +
                "sound with less definition between the two distortion types.")
{
}

// These texts speak of one distorted band: Refilter Mode filters it after the distortion, and Solo
// Band plays it by itself. The tone text in DistortionTexts counts on the same crossovers and
// places its strip ahead of them.
DistortionMultiBandTexts::DistortionMultiBandTexts()
    : multiBandActive("Multi-Band Active\n\nTurn the multi-band processing on or off."),
      refilterMode(
          "Refilter Mode\n\nWhen activated, the distorted band will be filtered to produce a warmer sound."),
      soloBand("Solo Band\n\nWhen active, the distorted band is soloed, to isolate the part of the signal "
               "that the distortion affects.")
{
}

// clang-format off
const FrequencyShifterTexts& frequencyShifter()          { return buildOnce<FrequencyShifterTexts>(1); }
// Numbers run on from frequencyShifter's 1 without a gap, one for each struct. A new group needs
// the next free number, an accessor here, a call in initHelpTexts and a numGroups that covers it;
// without the last, its counter would lie outside builds. An accessor may be called before
// initHelpTexts: the group is then built at that moment.
const SourceModulationTexts& sourceModulation()          { return buildOnce<SourceModulationTexts>(2); }
const GranularSourceTexts& granularSource()              { return buildOnce<GranularSourceTexts>(3); }
const SamplerSourceTexts& samplerSource()                { return buildOnce<SamplerSourceTexts>(4); }
const SoundSourceControlsTexts& soundSourceControls()    { return buildOnce<SoundSourceControlsTexts>(5); }
const SampleSettingsTexts& sampleSettings()              { return buildOnce<SampleSettingsTexts>(6); }
const UnisonTexts& unison()                              { return buildOnce<UnisonTexts>(7); }
const SubOscillatorTexts& subOscillator()                { return buildOnce<SubOscillatorTexts>(8); }
const WavetableOscillatorTexts& wavetableOscillator()    { return buildOnce<WavetableOscillatorTexts>(9); }
const WavetableImportTexts& wavetableImport()            { return buildOnce<WavetableImportTexts>(10); }
const ArpeggiatorTexts& arpeggiator()                    { return buildOnce<ArpeggiatorTexts>(11); }
const ChordGeneratorTexts& chordGenerator()              { return buildOnce<ChordGeneratorTexts>(12); }
const ScaleAndVoiceTexts& scaleAndVoice()                { return buildOnce<ScaleAndVoiceTexts>(13); }
const BrowserFilterTexts& browserFilters()               { return buildOnce<BrowserFilterTexts>(14); }
const TopBarTexts& topBar()                              { return buildOnce<TopBarTexts>(15); }
const EnvelopeTexts& envelope()                          { return buildOnce<EnvelopeTexts>(16); }
const CurveModulatorTexts& curveModulator()              { return buildOnce<CurveModulatorTexts>(17); }
const EnvelopeFollowerTexts& envelopeFollower()          { return buildOnce<EnvelopeFollowerTexts>(18); }
const KeyModulatorTexts& keyModulator()                  { return buildOnce<KeyModulatorTexts>(19); }
const LfoTexts& lfo()                                    { return buildOnce<LfoTexts>(20); }
const ModulationControlsTexts& modulationControls()      { return buildOnce<ModulationControlsTexts>(21); }
const DistortionTexts& distortion()                      { return buildOnce<DistortionTexts>(22); }
const DistortionMultiBandTexts& distortionMultiBand()    { return buildOnce<DistortionMultiBandTexts>(23); }
// clang-format on

int constructionCount(int group)
{
    // The number is checked before it becomes an index: 0 or numGroups + 1 gives a count of 0, the
    // same answer as for a group not built yet.
    return group >= 1 && group <= numGroups ? builds[group - 1].get() : 0;
}

// Calls the accessors for their side effect and drops the references. The order does not matter,
// since no group reads another, and a second run builds nothing more. Without this call each group
// would be built when it is first asked for. The first group also brings the glyph set into being
// if nothing has used it yet, as its texts contain bullets.
void initHelpTexts()
{
    frequencyShifter();
    sourceModulation();
    granularSource();
    samplerSource();
    soundSourceControls();
    sampleSettings();
    unison();
    subOscillator();
    wavetableOscillator();
    wavetableImport();
    arpeggiator();
    chordGenerator();
    scaleAndVoice();
    browserFilters();
    topBar();
    envelope();
    curveModulator();
    envelopeFollower();
    keyModulator();
    lfo();
    modulationControls();
    distortion();
    distortionMultiBand();
}
} // namespace QXVHelpTexts
