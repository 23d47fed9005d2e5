/*
 * Builds the effects' help texts in 13 groups, one struct of strings per group, and hands each out
 * by const reference. An accessor such as delay() passes its struct type and group number to
 * buildOnce(), which has the struct's constructor run on first use and the build recorded in the
 * group's counter. constructionCount() reads that counter, and initEffectHelpTexts() goes through
 * all the groups in one call. The constructors join plain literals with glyphs where a text needs
 * them; a text without glyphs is a single literal.
 */
#include "QXVEffectHelpTexts.h"

#include "constants/QXVGlyphs.h"
#include "constants/QXVNodeKindConstants.h"

// Every literal is plain ASCII (the framework's text constructor from char*
// takes ASCII only); bullets, indents, tip marks and signs come from the
// glyphs. An assembled text is the concatenation of its pieces in reading order.

namespace QXVEffectHelpTexts
{
namespace
{
using QXVGlyphs::bullet;
using QXVGlyphs::degree;
using QXVGlyphs::indent;
using QXVGlyphs::plusMinus;
using QXVGlyphs::sun;

// One counter per group. Groups are numbered from 1 and the array from 0, so group 1 (delay)
// counts in builds[0] and group 13 (reverb) in builds[12]. numGroups has to cover the highest
// group number that an accessor passes. A new group therefore needs room here, an accessor with
// its own number and a call in initEffectHelpTexts().
QXVConstructionCounter builds[numGroups];

// Builds a group on its first use and counts the build.
template <typename Texts> const Texts& buildOnce(int group)
{
    // The type picks the texts and the number picks the counter. The compiler does not tie the two
    // together: an accessor with a wrong number would still return the right texts but count the
    // build under another group. The subtraction turns the 1-based number into an index, so group
    // must lie in 1 .. numGroups. For eq(), group 6 counts in builds[5].
    return buildCountedOnce<Texts>(builds[group - 1]);
}

// The two gestures that close both texts of the EQ graphic's points.
juce::String eqPointGestures()
{
    // Each + needs a string object on at least one side, because two char literals cannot be
    // added; neighbouring literals without a + are joined by the compiler. The three spaces after
    // a line break indent the continued line below the bullet's text, so a rewording has to place
    // the break and the spaces anew. The result starts with a bullet and ends without a line
    // break: the caller supplies the empty line before it and puts it last.
    return bullet() +
           " Control-click anywhere on the EQ graphic when a filter is\n   selected to add additional Morph "
           "Points.\n\n" +
           bullet() + " Right-click to show options for deleting and resetting the\n   selected filter.";
}
} // namespace

// No initialiser reads another member, so their order does not affect the texts. Each text has a
// title, an empty line and a body. effectType and effectRouting are assembled from pieces, and
// their bullets are wrapped by hand with three spaces after each break, so new wording needs new
// breaks. Some texts name a choice that another one explains: frequencyShift mentions Feedback
// routing from effectRouting, and diffusionSize mentions the Diffusion effect from effectType.
// Those names are plain text and have to be renamed together.
DelayTexts::DelayTexts()
    : delayTime("Delay Time\n\nSet the delay time in seconds or as a tempo-synced value."),
      delayTimeRange(
          "Delay Time Range\n\nChoose how the delay time is set.\n\nIn Free mode the time is set in "
          "seconds; every other choice syncs the time to the host tempo in BPM."),
      delayFeedbackAmount(
          "Delay Feedback Amount\n\nSet how much of the delay line is fed back into "
          "itself.\n\nMore feedback gives longer delays, and at 100% the delay sustains almost "
          "indefinitely."),
      analogMode(
          "Analog Mode\n\nWhen active, the delay line uses analog-modeled processing inspired by vintage "
          "delays.\n\nTry high feedback with lowpass filtering for a rich, tape-like delay."),
      delayTimeSpread(
          "Delay Time Spread\n\nAdjust the offset between the delay times of the two channels for "
          "stereo effects.\n\nSmall settings add subtle width; large settings create wide "
          "alternating patterns."),
      delaySpreadSync(
          "Delay Spread Sync\n\nWhen active, the spread is synced to divisions of the delay time."),
      delayCrossfeedAmount(
          "Delay Crossfeed Amount\n\nSet how much of each channel's feedback is sent into the "
          "other channel's delay line.\n\nTogether with the spread, this creates ping-pong "
          "delays."),
      tapCount(
          "Tap Count\n\nSet the number of delay taps.\n\nA tap is one beat of a rhythmic sequence whose beat "
          "length is the delay time, so more taps make a longer effect.\n\nFor example, a time of 1/4 note "
          "with four taps gives a sequence of four quarter notes: one bar."),
      stereoMode(
          "Stereo Mode\n\nChoose between stereo and mid-side modes.\n\nMid-side mode helps to build complex "
          "spaces that keep the stereo image."),
      tapSpacing(
          "Tap Spacing\n\nAdjust the timing of the taps, moving them earlier or later to make rhythmic "
          "patterns.\n\nThe overall length of the sequence, set by the delay time and the tap count, is "
          "always kept."),
      tapSpacingSnap(
          "Tap Spacing Snap\n\nWhen active, each tap time snaps to the nearest division of the delay "
          "time.\n\nThis gives perfectly synced sequences."),
      tapRamp(
          "Tap Ramp\n\nAdjust the gain changes that sweep along the taps.\n\nPositive settings make each tap "
          "quieter than the one before; negative settings start quiet and grow louder."),
      tapScatter(
          "Tap Scatter\n\nAdjust the panning of each tap to create stereo movement within the sequence."),
      highpassCutoff(
          "Highpass Cutoff\n\nSet the frequency of the highpass filter in the delay line.\n\nUse it to "
          "remove low-end build-up or for creative effects."),
      lowpassCutoff(
          "Lowpass Cutoff\n\nSet the frequency of the lowpass filter in the delay line. Lower settings "
          "give warm, naturally decaying repeats."),
      clearDelay(
          "Clear Delay\n\nChoose this button to empty the delay line and its feedback.\n\nUse it to stop a "
          "delay line that runs out of control, or while adjusting a very long tap pattern."),
      effectBypass("Effect Bypass\n\nTurn the delay's effect module on or off."),
      effectType(
          "Effect Type\n\nChoose from a variety of delay effects to add character and tone to the "
          "delay.\n\n" +
          bullet() +
          " Wobble: Add time modulation similar to tape wow and\n   flutter to the delay line. This is "
          "great for vintage-style\n   delays.\n\n" +
          bullet() +
          " Diffusion: Add reverb-like diffusion that blurs the\n   delay line in time. Try using this for "
          "ambient delay\n   effects.\n\n" +
          bullet() + " Chorus: Add rich detuning to the delay line for lush,\n   unison-like effects.\n\n" +
          bullet() + " Phaser: Add sweeping phasing effects to\n   the delay line.\n\n" + bullet() +
          " Flanger: Add subtle to extreme flanging\n   to the delay line.\n\n" + bullet() +
          " Frequency Shift: Shift the delay line up or down using\n   inharmonic frequency shifting. This "
          "is great for sound\n   effects and swirling barber-pole effects."),
      effectRouting(
          "Effect Routing\n\nChoose where in the delay line the effect is placed.\n" + bullet() +
          " Input: The effect will be applied to the input signal.\n   This results in a layered effect "
          "that matches how the\n   delay layers your input material.\n\n" +
          bullet() +
          " Feedback: The effect will be applied within the delay's\n   feedback loop. This option makes "
          "the delay effect more\n   intense each time the tap sequence repeats, but it can also\n   "
          "cause the delay to get out of control.\n\n" +
          bullet() +
          " Output: The effect will be applied to the delay's output.\n   This results in the cleanest "
          "effect and will not interact\n   with the other delay settings like the other routing "
          "options."),
      effectDepth("Effect Depth\n\nSet the depth of the selected delay effect."),
      effectRate("Effect Rate\n\nSet the rate of the selected delay effect."),
      diffusionSize("Diffusion Size\n\nSet how large a space the Diffusion effect creates."),
      diffusionModulation(
          "Diffusion Modulation\n\nSet how much modulation is applied to the diffusion.\n\nHigher "
          "settings can give chorus-like detuning."),
      frequencyShift(
          "Frequency Shift\n\nSet how far the delay is frequency-shifted up or down.\n\nCombined with "
          "Feedback routing, this gives cascading pitch effects."),
      effectMix("Effect Mix\n\nAdjust the balance between the dry delay signal and the effect's output."),
      rateSync("Rate Sync\n\nWhen active, the effect's rate is synced to the host tempo in BPM."),
      effectWidth("Effect Width\n\nSet the stereo width of the selected effect.")
{
}

// chorusMode and filterMode are wrapped by hand too, but start each continued line with indent()
// where the delay texts write three spaces. When a break moves, its indent() has to move with it,
// or the line starts to the left of the bullet's text. feedback repeats the mode names Smooth and
// Glass, and highpass and lowpass repeat Multi-Band, so renaming a mode touches several texts. A
// member must not be called bullet or indent: inside the constructor that name would then mean the
// member and hide the glyph function.
ChorusTexts::ChorusTexts()
    : voices(
          "Voices\n\nChoose the number of chorus voices.\n\nFewer voices sound more defined but more "
          "obviously "
          "detuned; more voices give a denser, more diffuse effect.\n\nMore voices also use more processor "
          "time."),
      chorusMode("Chorus Mode\n\n" + bullet() +
                 " Smooth: This mode is inspired by classic chorus effects,\n" + indent() +
                 "with a focus on creating a smooth and evenly detuned\n" + indent() + "sound.\n\n" +
                 bullet() + " Glass: This mode utilizes a clever multi-tap approach to\n" + indent() +
                 "produce a clean and modern chorus effect, with\n" + indent() + "resonator-like feedback."),
      time("Time\n\nSet the base delay time of the chorus.\n\nHigher values give larger, more diffuse "
           "effects; "
           "lower values give a smaller, more metallic sound."),
      width("Width\n\nAdjust the stereo width of the chorus effect."),
      feedback(
          "Feedback\n\nSet how much feedback the chorus applies.\n\nFeedback creates reverb-like tails and "
          "metallic resonator effects.\n\nThe Smooth and Glass modes implement feedback noticeably "
          "differently."),
      chorusFilter(
          "Chorus Filter\n\nWhen active, filters limit the chorus effect to one part of the frequency "
          "spectrum."),
      filterMode("Filter Mode\n\n" + bullet() + " Filter: This mode applies a simple highpass and lowpass\n" +
                 indent() + "filter to the chorus.\n\n" + bullet() +
                 " Multi-Band: This mode utilizes two crossover filters to\n" + indent() +
                 "preserve the low and high end of the original sound."),
      highpass(
          "Highpass\n\nSet the frequency of the highpass filter, or of the low crossover when the filter "
          "mode is Multi-Band."),
      lowpass(
          "Lowpass\n\nSet the frequency of the lowpass filter, or of the high crossover when the filter mode "
          "is Multi-Band.")
{
}

// The threshold, ratio, tilt and makeup texts speak of all bands at once; CompressorBandTemplates
// holds the wording for a single band. Several texts name other controls by title: attackTime and
// releaseTime mention Adaptive Time, stereoMode mentions Channel Link, each threshold text
// mentions its ratio, and upwardRatio mentions Upward Threshold. Renaming a control means changing
// each of these places. Only stereoMode has bullets and is assembled from pieces. The quotes
// around 1:1 and INF:1 are escaped because they belong to the text that is shown.
CompressorTexts::CompressorTexts()
    : compressorBands(
          "Compressor Bands\n\nChoose how many bands are compressed separately.\n\nOne band gives "
          "ordinary wide-band compression; six bands give very detailed control of the dynamics."),
      stereoMode(
          "Stereo Mode\n\nChoose between Stereo and Mid-Side compression modes:\n\n" + bullet() +
          " Stereo Mode is great for standard compression effects,\n   as well as controlling the balance "
          "between the left and\n   right channels when combined with low Channel Link\n   amounts.\n\n" +
          bullet() +
          " Mid-Side Mode is useful for controlling and adding stereo\n   width, but extreme settings may "
          "result in an unnatural\n   sound."),
      channelLink(
          "Channel Link\n\nSet how closely the two compressor channels are linked; lower amounts let them "
          "work more separately.\n\nIn Stereo Mode it balances the left and right channels; in Mid-Side "
          "Mode it controls the stereo image or adds width."),
      attackTime(
          "Attack Time\n\nSet how fast the compressor reaches its full gain reduction (downwards) or boost "
          "(upwards) once the input crosses the threshold.\n\nFast times catch peaks but can distort, "
          "above all on low frequencies; slow times sound more natural because they let micro-dynamics "
          "through. A medium time set by ear is often best.\n\nThe time is program-dependent, above all "
          "with Adaptive Time."),
      releaseTime(
          "Release Time\n\nSet how fast the compressor stops changing the gain after the input falls "
          "back past the threshold.\n\nSlower times suit less dynamic material; faster times recover "
          "sooner but pump more and finally distort.\n\nThe time is program-dependent, above all with "
          "Adaptive Time."),
      adaptiveTime(
          "Adaptive Time\n\nAdjust the attack and release times of each band automatically.\n\nPositive "
          "settings make the higher bands faster and the lower bands slower, for more transparent "
          "compression with fewer distortion artifacts.\nNegative settings do the inverse, for "
          "exaggerated character compression."),
      downwardThreshold("Downward Threshold\n\nAdjust the downward compression thresholds of all bands at "
                        "once.\n\nA band that exceeds its threshold is compressed according to its Downward "
                        "Ratio."),
      downwardRatio(
          "Downward Ratio\n\nAdjust the downward compression ratio of all bands at once. Higher ratios "
          "reduce the gain more drastically.\n\nA ratio of \"1:1\" changes nothing, and \"INF:1\" acts "
          "as a limiter."),
      upwardThreshold(
          "Upward Threshold\n\nAdjust the upward compression thresholds of all bands at once.\n\nA "
          "band that falls below its threshold is boosted according to its Upward Ratio."),
      upwardRatio(
          "Upward Ratio\n\nAdjust the upward compression ratio of all bands at once. Higher ratios boost "
          "more drastically.\n\nA ratio of \"1:1\" changes nothing, and \"INF:1\" raises any signal "
          "below the Upward Threshold up to that threshold."),
      tilt("Tilt\n\nAdjust the intensity of compression of all bands, tilting it towards the lower or the "
           "higher "
           "frequencies.\n\nUse it to reach a spectral balance without adjusting the bands one by one."),
      makeupGain(
          "Makeup Gain\n\nAdjust the makeup gain of all bands at once.\n\nIt acts on the wet signal only "
          "and makes up for changes in loudness that the compression causes."),
      softKnee(
          "Soft Knee\n\nSet how smoothly compression sets in as the input approaches the threshold.\n\nLow "
          "settings give a sharp knee that catches transients; high settings give a gradual, more "
          "transparent compression over a wider range.\n\nVery high settings make the compression so "
          "smooth that it works somewhat like saturation.")
{
}

// Only the titles hold "Band" and "Crossover": the numbering replaces every
// occurrence (QXVNumberedHelpTexts).
CompressorBandTemplates::CompressorBandTemplates()
    : crossoverFrequency("Crossover Frequency\n\nSet the transition point between two compression bands."),
      bandBypass(
          "Band Bypass\n\nWhen active, this band is bypassed.\n\nUse it to keep a part of the spectrum from "
          "being processed."),
      bandSolo("Band Solo\n\nWhen active, this band is soloed; solo one or more bands to hear them in "
               "isolation.\n\nThis shows what the per-band settings do and where the crossovers lie."),
      bandOutputGain(
          "Band Output Gain\n\nSet the output gain of this band.\n\nUse it for makeup gain on some bands "
          "or for EQ-like tone shaping."),
      bandDownwardThreshold(
          "Band Downward Threshold\n\nSet the downward compression threshold of this band."),
      bandUpwardThreshold("Band Upward Threshold\n\nSet the upward compression threshold of this band."),
      bandDownwardRatio("Band Downward Ratio\n\nSet the downward compression ratio of this band."),
      bandUpwardRatio("Band Upward Ratio\n\nSet the upward compression ratio of this band."),
      bandThresholds("Band Thresholds\n\nAdjust the downward and the upward threshold of this band at once.")
{
}

// Eight of these texts are wrapped by hand at 40 to 50 characters a line.
FilterTexts::FilterTexts()
    : filterType(
          "Filter Type\n\nChoose from a variety of filter types, including\nmorphing, comb and formant "
          "filters."),
      cutoff("Cutoff\n\nAdjust the filter's frequency in Hz or as\na semitone offset in key track mode."),
      morph("Morph\n\nAdjust the filter's internal configuration for\nmore nuanced and complex "
            "effects.\n\nThe way "
            "it changes depends on the filter type\nthat is selected."),
      resonance(
          "Resonance\n\nSet the filter's resonance.\n\nHigher values create sharper peaks in the\nfrequency "
          "spectrum."),
      spread(
          "Spread\n\nAdjust the offset between the cutoff of the left and right channels for wide stereo "
          "filtering.\n\nPositive values gradually raise the right filter and lower the left one; negative "
          "values do the opposite."),
      filterMix("Filter Mix\n\nAdjust the balance between the incoming signal\nand the filtered output."),
      cutoffTune("Cutoff Tune\n\nWhen active, the cutoff frequency is set\nin exact note values."),
      ampMod(
          "Amp Mod\n\nAdjust the amount of audio-rate amplitude modulation that follows the filter's cutoff "
          "frequency. It adds extra harmonics and tonal filter effects.\n\nThis works especially well "
          "together "
          "with Cutoff Tune."),
      crossoverFrequency(
          "Crossover Frequency\n\nSet the crossover frequency. It can keep the lower harmonics of "
          "the sound.\n\nModulate it for unusual filter movements."),
      lowCrossover(
          "Low Crossover\n\nWhen active, a multi-band crossover keeps the lower frequencies of the sound "
          "out of the filter.\n\nThis is meant above all for bass patches, but is useful with other "
          "sounds too."),
      monoLows("Mono Lows\n\nWhen active, the low band is summed to mono, which removes any out-of-phase "
               "difference between the two channels."),
      cutoffFollow("Cutoff Follow\n\nSet how deeply the internal envelope follower\nmodulates the cutoff."),
      morphFollow("Morph Follow\n\nSet how deeply the internal envelope follower\nmodulates Morph."),
      keyTrackMode(
          "Key Track Mode\n\nWhen active, the filter follows the pitch of each note as the oscillators "
          "do, and CUTOFF offsets that frequency in semitones."),
      seriesRouting(
          "Series Routing\n\nWhen active, filter 2 processes the output of filter 1.\n\nAn input source "
          "can also be sent to filter 2 apart from filter 1."),
      parallelRouting(
          "Parallel Routing\n\nWhen active, the two filters work independently of each other.\n\nAny "
          "combination of the filters can process each input.")
{
}

// filterPoint and morphPoint each consist of an introduction, one bullet of their own and
// eqPointGestures(), which adds two more, so both show three bullets. The piece before that call
// ends with an empty line because the shared part begins directly with its bullet. The tips in
// morph and adaptiveQ start with sun() and indent their continued line by five spaces, where the
// bullets use three. The 6, 18 and 36 dB in gainScale are the half ranges of eqLevelsSmall(),
// eqLevelsMedium() and eqLevelsLarge() in QXVEditorGrids, so a changed range has to be changed
// here as well.
EqTexts::EqTexts()
    : filterPoint(
          "Filter Point\n\nThis point represents an individual EQ filter. Modifying it will affect its "
          "entire morph path.\n\n" +
          bullet() + " Click and drag on the Filter Point's outer ring to start a\n   Morph Path.\n\n" +
          eqPointGestures()),
      morphPoint(
          "Morph Point\n\nMorph points are used to build segments within a morph path. The morph path can "
          "be navigated using the Morph knob.\n\n" +
          bullet() +
          " Click and drag on the last Morph Point's outer ring to add\n   another Morph Point.\n\n" +
          eqPointGestures()),
      filterSelector("Filter Selector\n\nChoose which filter the control bar edits."),
      filterType("Filter Type\n\nChoose the type of the selected filter."),
      filterFreq("Filter Freq\n\nAdjust the filter's frequency in Hz."),
      filterQ("Filter Q\n\nAdjust the filter's Q. A higher Q gives a sharper peak."),
      filterGain("Filter Gain\n\nSet the gain of a Peak or Shelf filter in decibels."),
      filterRouting("Filter Routing\n\nChoose the stereo routing of the selected filter."),
      eqUndo("EQ Undo\n\nChoose Undo to reverse the latest edit of the EQ graphic and its morph points. "
             "Edits of "
             "the knobs and other global settings are not included."),
      eqRedo(
          "EQ Redo\n\nChoose Redo to restore the latest edit that you undid in the EQ graphic and its morph "
          "points. Edits of the knobs and other global settings are not included."),
      deleteFilter("Delete Filter\n\nChoose this button to delete the selected filter or morph point."),
      morph("Morph\n\nAdjust the position of each filter along its respective Morph Path.\n\nMorphing "
            "provides an "
            "excellent way to build complex filter movements that would not be possible with standard EQs or "
            "filters.\n\n" +
            sun() +
            " To start a Morph Path, select a filter point, then\n     click-and-drag on its outer ring."),
      shift(
          "Shift\n\nAdjust the frequency of the whole EQ at once, like the cutoff of a filter.\n\nUse it for "
          "large filter sweeps."),
      pinch("Pinch\n\nAdjust how closely the filter frequencies are drawn together. Positive settings draw "
            "every "
            "filter frequency towards the middle of its range; negative settings push all filters towards "
            "their "
            "lower and upper limits.\n\nThis is great for vowel and formant sounds."),
      spread(
          "Spread\n\nAdjust the offset between the frequencies of the left and right channels for wide "
          "stereo "
          "effects.\n\nPositive values raise the right filter and lower the left one; negative values do the "
          "inverse.\n\nFilters whose routing is not Stereo are not affected."),
      scale("Scale\n\nAdjust the overall gain of the filters. Negative values invert the response.\n\nUse it "
            "for "
            "creative effects as well as subtle corrections."),
      routingMode(
          "Routing Mode\n\nChoose between Series and Parallel routing.\n\n" + bullet() +
          " Series: This mode is the more standard EQ behavior and is\n   generally best when working with "
          "Peak and Shelf filters.\n\n" +
          bullet() +
          " Parallel: This mode is excellent for creative effects\n   involving Low Pass, Band Pass, and "
          "High Pass filters."),
      gainScale("Gain Scale\n\nChange the range of the EQ graphic.\n\n" + bullet() +
                " 6 dB can be great for more precise adjustments.\n\n" + bullet() +
                " 18 dB is an all-around good choice for creative effects.\n\n" + bullet() +
                " 36 dB is useful for extreme effects. Don't forget to\n   activate the limiter!"),
      adaptiveQ(
          "Adaptive Q\n\nWhen Adaptive Q is enabled, the Q of each Peak or Shelf filter adjusts "
          "automatically to the gain of that filter.\n\n" +
          sun() +
          " This is useful for maintaining a more consistent output\n     level and mimics the behavior of "
          "many analog EQs."),
      filterSolo("Filter Solo\n\nWhen active, click and hold a filter point to hear that filter alone.")
{
}

// voicing and style list their choices as bullets with a single line break between them, and no
// bullet is wrapped by hand. The bullet() for a choice often stands at the end of the source line
// before its text, so a new choice needs both parts inserted. Each choice except the last ends in
// a line break; one added at the end has to give the former last choice a break too. scaleLock and
// scaleLink treat root note and scale type as one pair, the two settings that rootNote and
// scaleType describe.
FlangerTexts::FlangerTexts()
    : frequency(
          "Frequency\n\nSet the base pitch of the flanger's resonance.\n\nLower values produce a deeper tone "
          "with wider harmonic spacing. Higher values produce a brighter, more tightly spaced resonance."),
      frequencyTune("Frequency Tune\n\nToggle between Hz and MIDI note modes for the Frequency control."),
      pitch("Pitch\n\nAdjust the flanger's pitch up or down by the selected scale.\n\nWith the Chromatic "
            "scale it "
            "moves in semitones; with any other scale it moves in steps of scale degrees."),
      voicing("Voicing\n\nLimit which notes the flanger voices can play.\n\n" + bullet() +
              " Off: All notes of the scale in use are available.\n" + bullet() +
              " Intervals: Single notes or two-note intervals.\n" + bullet() +
              " Triads: Three-note chords.\n" + bullet() +
              " Extended: Four-note chords (7ths, 6ths, add9).\n" + bullet() +
              " Penta.: Pentatonic scale notes only."),
      feedback("Feedback\n\nSet how strongly the flanger resonates, creating harmonic peaks.\n\nHigher "
               "values give "
               "pronounced, ringing tones that stress the harmonic character of the selected style, reaching "
               "resonator territory at extreme settings."),
      style("Style\n\nChoose the character of the flanger effect.\n\n" + bullet() +
            " Classic: Traditional flanger with both even and odd harmonics.\n" + bullet() +
            " Hollow: Inverted flanger with odd harmonics and saturation.\n" + bullet() +
            " Vapor: A unique diffused flanger with smeared resonances."),
      damping(
          "Damping\n\nRoll off high frequencies in the flanger's resonance.\n\nHigher values filter out "
          "harmonics for a warmer, darker tone. The filter partially tracks each voice's pitch, keeping the "
          "tonal character more consistent across the frequency range."),
      stereo("Stereo\n\nControl the stereo width of the flanger voices.\n\nAt 0%, voices are centered. "
             "Increasing "
             "the value pans voices across the stereo field and adds subtle detuning between left and right "
             "for a "
             "wider image. Positive and negative values swap the left and right placement."),
      noteRate("Note Rate\n\nSet the speed at which voices will change pitch in Scale mode, synced to your "
               "project's tempo.\n\nFaster rates create rapid arpeggios, while slower rates produce evolving "
               "harmonic progressions. At zero, voices snap instantly to new pitches. At other rates, voices "
               "crossfade smoothly between notes."),
      scaleMode("Scale Mode\n\nWhen active, the flanger's pitch is quantized to the notes of the scale in "
                "use.\n\nThe voices then lock to musical pitches for arpeggiated movement and chord-like "
                "effects."),
      rootNote("Root Note\n\nSet the scale's root note."),
      scaleType(
          "Scale Type\n\nChoose the musical scale used for pitch quantization.\n\nAll quantized pitches and "
          "voicing intervals are derived from the selected scale."),
      scaleLock(
          "Scale Lock\n\nLock the scale settings between presets.\n\nWhen enabled, the root note and scale "
          "type will persist when loading new presets."),
      scaleLink(
          "Scale Link\n\nLink to the global scale settings shared across the synthesizer.\n\nWhen enabled, "
          "the flanger shares the root note and scale type with the global scale controls. When disabled, "
          "the "
          "flanger uses its own independent scale settings."),
      voices(
          "Voices\n\nSet the number of flanger voices.\n\nMore voices add harmonic density and enable richer "
          "chord stacking."),
      span("Span\n\nSpread each voice's pitch across musical intervals to create more complex resonances and "
           "chords.\n\nAt 0%, all voices share the same pitch. Increasing the value gradually stacks voices "
           "into "
           "fourths, fifths, and octaves. Negative values invert the interval order.")
{
}

// No text here uses a glyph, so each is one literal that the compiler joins from its source lines.
// Where a literal is split between two words, the space has to stay inside one of the halves, or
// the words run together. notches and centerFrequency contain a line break set by hand, which has
// to be placed anew when the wording changes. bend, centerFrequency and centerSpread describe the
// controls that modBalance calls Bend, Center and Spread, so these names have to stay in step.
PhaserTexts::PhaserTexts()
    : notches("Notches\n\nSet the number of notches that the\nphaser will create in the frequency spectrum."),
      phaserMode("Phaser Mode\n\nChoose from a variety of phaser modes, including classic phasing, unique "
                 "filtering, and all-pass dispersion."),
      centerFrequency("Center Frequency\n\nSet the center frequency of the\nphaser's notches and filters."),
      bend("Bend\n\nAdjust how closely the notches are drawn together at the low or the high end of the "
           "spectrum.\n\nThis is most useful with the filter modes."),
      centerSpread(
          "Center Spread\n\nAdjust the spacing between the notches.\n\nHigher values move them apart; "
          "lower values move them together."),
      modBalance("Mod Balance\n\nAdjust the amount of internal modulation sent to Bend, Center, and Spread."),
      stereo("Stereo\n\nSet the amount of frequency offset between the two phaser channels."),
      feedback("Feedback\n\nAdjust the amount of feedback (resonance) that will be applied to the phaser."),
      crossFeedback(
          "Cross-Feedback\n\nWhen active, the feedback is cross-wired in stereo: the left channel feeds "
          "the right one and the right channel the left one.\n\nCombine it with STEREO and OFFSET for "
          "wild feedback sounds.")
{
}

// stereoOffset takes its degree and plus-minus signs from the glyphs because neither is ASCII. The
// numbers stay in the literals: "of 0" followed by degree() puts the sign directly after the 0,
// while plusMinus() followed by " 180" leaves a space between sign and number. A literal that
// follows degree() has to begin with its own space. modulationBypass is a title alone, so code
// that divides a text at the first empty line must also accept a text that has none.
LfoBlockTexts::LfoBlockTexts()
    : modulationBypass("Modulation Bypass"),
      stereoRandomize(
          "Stereo Randomize\n\nWhen active, separate randomization will be applied to each of the "
          "LFO's stereo channels, resulting in a wider effect."),
      stereoOffset(
          "Stereo Offset\n\nSet the phase offset between the stereo outputs of the LFO.\n\nA phase shift "
          "of 0" +
          degree() + " will result in a mono signal, while a phase shift of " + plusMinus() + " 180" +
          degree() + " will produce perfectly out-of-phase waveforms. A 90" + degree() +
          " offset is often desired resulting in a \"quadrature\" phase.")
{
}

// All three are titles without an empty line or a body. effectBypass has the same title as
// DelayTexts::effectBypass, which goes on with a sentence about the delay's effect module. They
// are separate strings in separate structs, so editing one leaves the other unchanged.
EffectRackTexts::EffectRackTexts()
    : effectRackBypass("Effect Rack Bypass"), effectBypass("Effect Bypass"),
      openEffectSelector("Open Effect Selector")
{
}

// inputGain and inputSendMode describe one signal path: with the send mode active, the input gain
// acts only on what enters the effect and the dry signal keeps its level. A change to that
// behaviour concerns both texts. softClipLimiter is the only text here assembled from pieces; it
// lists Off, Purple and Orange as bullets with an empty line between them, and the continued lines
// are indented by three spaces. dryWet has one line break set by hand, after the word wet.
EffectFooterTexts::EffectFooterTexts()
    : dryWet(
          "Dry Wet\n\nAdjust the balance between the processed wet\nsignal and the unprocessed dry signal."),
      inputGain("Input Gain\n\nAdjust the gain being sent into the effect."),
      inputSendMode("Input Send Mode\n\nWhen active, the Input gain will only affect the signal that is "
                    "being sent into the "
                    "effect, leaving the dry signal unaffected.\n\nTry combining this with automation or "
                    "modulation to send only certain parts of your input through the effect."),
      outputGain(
          "Output Gain\n\nAdjust the gain at the very end of the effect's processing chain. This can be "
          "useful for compensating for gain changes or creative effects."),
      softClipLimiter(
          "Soft Clip Limiter\n\nEnable a soft clipping \"glue\" limiter that prevents output levels "
          "above 0 dB:\n\n" +
          bullet() + " Off: The limiter is disabled.\n\n" + bullet() +
          " Purple: Gentle limiting and saturation. This style is useful \n   for preventing overs "
          "while maintaining a smoother sound.\n\n" +
          bullet() + " Orange: Punchy soft clipping. This style is great for more \n   aggressive sounds.")
{
}

// The ducking runs from the dry input to the wet delay signal, and duckerAmount says so in words.
// The group has its own struct and number, but its wording fits a delay only; showing it beside
// another effect would need a different text. Both texts are single literals: a title, a paragraph
// on what the control sets and one on what is heard.
DuckerTexts::DuckerTexts()
    : duckerAmount(
          "Ducker Amount\n\nSet how much the dry input signal ducks the wet delay signal.\n\nThis keeps "
          "long delays from mixing with the dry signal."),
      duckerTime(
          "Ducker Time\n\nSet the release time of the auto-ducker.\n\nLess time gives abrupt gain changes; "
          "more time gives intense pumping.")
{
}

// The wording divides the reverb into two stages. attack, size and the two high shelf texts
// concern the early reflections, decay and damping the late ones, and width, diffusionSend and
// balance involve both. The terms should stay the same throughout, since balance explains the two
// stages that the other texts only name. size also refers to Attack by its title. No glyph is
// used, so each text is one literal. decay, highShelfFrequency and highShelfGain contain a single
// line break set by hand inside a sentence.
ReverbTexts::ReverbTexts()
    : predelayTime(
          "Predelay Time\n\nSet the delay before the early reflections begin.\n\nRealistic settings lie "
          "between 1 and 25 ms; larger settings serve creative effects."),
      predelaySync(
          "Predelay Sync\n\nWhen active, the predelay time follows the host tempo in BPM.\n\nUse it for "
          "rhythmic spaces and echo effects."),
      predelayFeedback(
          "Predelay Feedback\n\nSet how much of the predelay signal is fed back into itself.\n\nThis "
          "creates echoing, evolving reverbs, above all with longer predelay times."),
      width("Width\n\nAdjust the stereo width of the early and late reflections, from mono at 0% to a wide "
            "image "
            "at 100%.\n\nUse it to place the reverb around the source."),
      diffusionSend("Diffusion Send\n\nSet the level of early-reflection diffusion that is fed into the late "
                    "tail.\n\nIt changes the character of the tail: higher values sound smoother and more "
                    "spacious."),
      attack(
          "Attack\n\nAdjust the onset of the early reflections in time and amplitude.\n\nModerate settings "
          "sound natural; extreme settings sound very tight or reverse-like."),
      size("Size\n\nSet the size of the virtual space that the early reflections create.\n\nA diffusion "
           "network "
           "simulates the first echoes of the space.\n\nSettings range from very small to massive, and "
           "together "
           "with Attack they cover a wide range of spaces."),
      balance(
          "Balance\n\nAdjust the balance between the early reflections, short echoes from the diffusion, and "
          "the late reflections, a longer, evenly decaying tail.\n\nBlending the two changes the space "
          "markedly."),
      decay("Decay\n\nAdjust the tail length of the late reflections.\n\nHigher values will create very long "
            "reverb "
            "effects,\nto the point where they sustain almost indefinitely."),
      damping("Damping\n\nSet the amount of low pass filtering in the late reflections.\n\nIncreasing the "
              "value will "
              "result in a darker reverberant space."),
      modulationDepth(
          "Modulation Depth\n\nSet the amount of internal modulation in the reverb.\n\nLow settings "
          "sound cleaner, middle settings give a smooth chorus-like effect, and high settings give a "
          "detuned, teeming space."),
      modulationRate(
          "Modulation Rate\n\nSet the rate of the reverb's internal modulation.\n\nLow settings add "
          "natural, evolving movement; high settings give ensemble effects and detuned, teeming "
          "spaces."),
      inputHighpass(
          "Input Highpass\n\nAdjust the frequency of the input high-pass filter.\n\nThis is useful for "
          "preventing low-end build-up in bass-heavy sounds."),
      inputLowpass("Input Lowpass\n\nAdjust the frequency of the input low-pass filter."),
      highShelfFrequency(
          "High Shelf Frequency\n\nSet the frequency of the high shelf filter that is\napplied to "
          "the early reflection diffusion network."),
      highShelfGain(
          "High Shelf Gain\n\nAdjust the gain of the high shelf filter that is\napplied to the early "
          "reflection diffusion network.")
{
}

// clang-format off
const DelayTexts& delay()                          { return buildOnce<DelayTexts>(1); }
// These accessors differ only in type and number. Each struct type belongs to one accessor and
// each number is used once, so no two groups share a counter. The number has to be the position
// used by constructionCount(): chorus() passes 2, so constructionCount(2) reports its builds.
const ChorusTexts& chorus()                        { return buildOnce<ChorusTexts>(2); }
// These are the texts for the controls of the whole compressor. The text for a control of one band
// or one crossover comes from compressorBands() instead.
const CompressorTexts& compressor()                { return buildOnce<CompressorTexts>(3); }
// These are templates rather than finished texts: a title says Band or Crossover without a number
// until QXVNumberedHelpTexts has put one in. The reference is const and shared by all callers, so
// the numbering has to produce new strings and leave these as they are.
const CompressorBandTemplates& compressorBands()   { return buildOnce<CompressorBandTemplates>(4); }
// There is one set of texts, not one per filter. Only the routing texts tell filters apart, and
// seriesRouting names filter 1 and filter 2 in its own wording, so nothing is numbered afterwards
// as it is for the compressor bands.
const FilterTexts& filter()                        { return buildOnce<FilterTexts>(5); }
// The first call runs eqPointGestures() twice, once for filterPoint and once for morphPoint. Each
// member then holds its own full copy of the shared wording, and later calls do not assemble it
// again.
const EqTexts& eq()                                { return buildOnce<EqTexts>(6); }
// Some member names occur in several groups with different wording: feedback also exists in the
// chorus and phaser texts, and voices in the chorus texts. Taking one from the wrong accessor
// still compiles and shows the help of another effect.
const FlangerTexts& flanger()                      { return buildOnce<FlangerTexts>(7); }
const PhaserTexts& phaser()                        { return buildOnce<PhaserTexts>(8); }
// The texts speak of "the LFO" without a number, so the same strings can stand beside each LFO and
// need no numbering step.
const LfoBlockTexts& lfoBlock()                    { return buildOnce<LfoBlockTexts>(9); }
const EffectRackTexts& effectRack()                { return buildOnce<EffectRackTexts>(10); }
// The wording says "the effect" without naming one, so no variant per effect kind is needed. A
// sentence that is true of a single effect belongs in that effect's own group.
const EffectFooterTexts& effectFooter()            { return buildOnce<EffectFooterTexts>(11); }
const DuckerTexts& ducker()                        { return buildOnce<DuckerTexts>(12); }
// 13 is the highest group number in use. constructionCount(13) reports on it only while numGroups
// is at least 13.
const ReverbTexts& reverb()                        { return buildOnce<ReverbTexts>(13); }
// clang-format on

int constructionCount(int group)
{
    // The range test guards the array access: && binds more tightly than ?:, so builds is read
    // only for 1 .. numGroups. constructionCount(3) reads builds[2], the compressor's counter,
    // while 0, a negative number or numGroups + 1 gives 0. A caller therefore cannot tell an
    // unknown group from a count of 0. Nothing is built here, so asking does not change the
    // answer.
    return group >= 1 && group <= numGroups ? builds[group - 1].get() : 0;
}

// Calls each accessor for its side effect, the build on first use, and drops the returned
// references. Afterwards the texts exist and later calls only hand them out, so the cost of
// assembling them falls here rather than on the first reader. A second run finds the groups built
// and raises no counter. A new group has to be added to the list; if left out it would still work,
// but would be built when first used.
void initEffectHelpTexts()
{
    // The calls follow the group numbers, but the order is not needed: no constructor reads the
    // texts of another group.
    delay();
    chorus();
    compressor();
    // Builds the unnumbered templates only. If the numbering had asked for them earlier, that
    // request would have built them and this call would find them ready.
    compressorBands();
    filter();
    eq();
    flanger();
    phaser();
    lfoBlock();
    effectRack();
    effectFooter();
    ducker();
    // With this call the groups 1 .. 13 are complete, and constructionCount() gives 1 for each of
    // them, however many were already in use before.
    reverb();
}
} // namespace QXVEffectHelpTexts
