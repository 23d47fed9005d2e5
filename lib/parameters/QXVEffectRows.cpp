/*
 * Builds the parameter tables of the effect slots at compile time: one array of rows per effect
 * kind, each row with its names and its mappings (range, curve and default). Small constexpr
 * helpers fill the structs, slotBlock ties an array to its first parameter index, slot count and
 * stride, and the accessors return entries of the blocks array by number. Position carries meaning
 * throughout, for mappings in a row, rows in an array and blocks in the table, so reordering any
 * of them changes what an index refers to.
 */
#include "QXVEffectRows.h"

#include <initializer_list>

namespace QXVEffectRows
{
namespace
{
using K = QXVConverterKind;

// A mapping without skew: start, end, interval, default.
constexpr QXVMappingRow linear(K kind, float start, float end, float interval, float defaultValue)
{
    // The 1.0f fills the skew field, so the value runs straight from start to end. Rows that count
    // whole steps or index a list pass an interval of 1; Delay's second Spread mapping passes
    // 0.125f for its eighths.
    return {kind, start, end, interval, 1.0f, defaultValue, false};
}

// A frequency on the logarithmic curve of `decades` decades.
constexpr QXVMappingRow hertz(float start, float end, float decades, float defaultValue)
{
    // decades goes into the field where other kinds keep their skew, so that number must be read
    // together with the kind. It is given by hand: a range such as -1000 to 1000 crosses zero and
    // has no ratio of ends to derive it from.
    return {K::Hz, start, end, 0.0f, decades, defaultValue, false};
}

// The common gain range, at 0 dB by default. The lowest value of a Decibel mapping is shown as
// silence, while DecibelNoSilence shows its floor as a number.
constexpr QXVMappingRow decibels()
{
    return linear(K::Decibel, -60.0f, 12.0f, 0.0f, 0.0f);
}

constexpr QXVMappingRow percent(float start, float end, float defaultValue)
{
    return linear(K::Percent, start, end, 0.0f, defaultValue);
}

// Seconds, bent towards the short end by the skew.
constexpr QXVMappingRow seconds(float start, float end, float skew, float defaultValue)
{
    return {K::Time, start, end, 0.0f, skew, defaultValue, false};
}

// A row with one to five mappings, in the order they are numbered.
constexpr QXVParameterRow row(const char* shortName, const char* displayName,
                              std::initializer_list<QXVMappingRow> mappings, int defaultMappingIndex = 0)
{
    // Mappings the loop does not fill keep the struct's own defaults, so readers must stop at
    // numMappings. defaultMappingIndex is stored as given and must lie below the number of
    // mappings passed.
    QXVParameterRow r;
    r.shortName = shortName;
    r.displayName = displayName;
    r.defaultMappingIndex = defaultMappingIndex;
    r.numMappings = 0;
    // A mapping beyond maxMappings is dropped without a compile error, so the limit has to grow
    // before a row gets more than that.
    for (const auto& m : mappings)
        if (r.numMappings < QXVParameterRow::maxMappings)
            r.mappings[r.numMappings++] = m;
    return r;
}

// The float constants are single-precision values, widened where a range is
// double: 0.01f is 0.009999999776482582, 0.99f 0.9900000095367432, 0.999f
// 0.9990000128746033, 0.001f 0.0010000000474974513, and 0.4995f is exactly
// half of 0.999f; 0.0001f is 9.999999747378752e-05, 0.2f 0.20000000298023224.

constexpr QXVParameterRow chorusRows[] = {
    row("Input", "Tarvo Chorus {slot} Input", {decibels()}),
    row("Output", "Tarvo Chorus {slot} Output", {decibels()}),
    row("Dry Wet", "Tarvo Chorus {slot} Dry Wet", {percent(0, 1, 0.5f)}),
    row("Time", "Tarvo Chorus {slot} Time", {percent(0, 1, 0.5f)}),
    row("Mod Depth", "Tarvo Chorus {slot} Mod Depth", {percent(0, 1, 0.5f)}),
    // Free in hertz, or an index into the inverted sync rates ("32 Bar" .. "1/64").
    row("Rate", "Tarvo Chorus {slot} Rate",
        {hertz(0.01f, 20, 3, 0.25f), linear(K::SyncRateInverted, 0, 27, 1, 7)}),
    row("Randomize", "Tarvo Chorus {slot} Randomize", {percent(0, 1, 0)}),
    row("Width", "Tarvo Chorus {slot} Width", {percent(0, 1, 1)}),
    row("Feedback", "Tarvo Chorus {slot} Feedback", {linear(K::PercentScaled, 0, 0.99f, 0, 0)}),
    row("Highpass", "Tarvo Chorus {slot} Highpass", {hertz(20, 2500, 2, 160)}),
    row("Lowpass", "Tarvo Chorus {slot} Lowpass", {hertz(160, 20000, 2, 5000)}),
};

// Each mapping has its own default, and the row's last argument picks the mapping that applies
// first. Time therefore starts at step 12 of the interleaved note values, and its 0.125 s counts
// only under mapping 0. Rate passes no such argument and starts at mapping 0, 0.5 Hz; its four
// mappings hold different quantities, so its value means nothing without the mapping index.
constexpr QXVParameterRow delayRows[] = {
    row("Input", "Nimbrel Delay {slot} Input", {decibels()}),
    row("Output", "Nimbrel Delay {slot} Output", {decibels()}),
    row("Dry Wet", "Nimbrel Delay {slot} Dry Wet", {linear(K::PercentScaled, 0, 1, 0, 0.5f)}),
    // Seconds, then the note values: all interleaved (the default), straight, triplets, dotted.
    row("Time", "Nimbrel Delay {slot} Time",
        {QXVMappingRow{K::Time, 0.001f, 2, 0, 0.5f, 0.125f, false}, linear(K::SyncRate, 0, 22, 1, 12),
         linear(K::SyncRateWhole, 0, 7, 1, 4), linear(K::SyncRateTriplet, 0, 7, 1, 4),
         linear(K::SyncRateDotted, 0, 7, 1, 4)},
        1),
    row("Feedback", "Nimbrel Delay {slot} Feedback", {percent(0, 0.999f, 0.4995f)}),
    row("Crossfeed", "Nimbrel Delay {slot} Crossfeed", {percent(0, 1, 0)}),
    // Free, or in eighths of the delay time.
    row("Spread", "Nimbrel Delay {slot} Spread",
        {percent(-1, 1, 0), linear(K::StereoPercentPlusOne, -1, 1, 0.125f, 0)}),
    row("Lowpass", "Nimbrel Delay {slot} Lowpass", {hertz(20, 20000, 3, 5000)}),
    row("Highpass", "Nimbrel Delay {slot} Highpass", {hertz(5, 10000, 3, 40)}),
    row("Scatter", "Nimbrel Delay {slot} Scatter", {percent(-1, 1, 0)}),
    row("Spacing", "Nimbrel Delay {slot} Spacing", {percent(-1, 1, 0)}),
    row("Ramp", "Nimbrel Delay {slot} Ramp", {percent(-1, 1, 0)}),
    row("Depth", "Nimbrel Delay {slot} Depth", {percent(0, 1, 0.5f)}),
    // Free rate, synced rate, the diffusion's amount, the frequency shift up or down.
    row("Rate", "Nimbrel Delay {slot} Rate",
        {hertz(0.01f, 20, 3, 0.5f), linear(K::SyncRateInverted, 0, 27, 1, 7), percent(0, 1, 0),
         hertz(-1000, 1000, 3, 0)}),
};

// Resonance and Morph keep the one-sided range at mapping 0 and the two-sided one at 1, the same
// numbering QXVVoiceFilterMappings returns for the voice filters. Cutoff's two defaults are close
// but not equal: note 96 is 440 * 2^((96 - 69) / 12), about 2093 Hz, against 2500 Hz in the first
// mapping.
constexpr QXVParameterRow filterRows[] = {
    row("Input", "Dorrel Filter {slot} Input", {decibels()}),
    row("Output", "Dorrel Filter {slot} Output", {decibels()}),
    row("Dry Wet", "Dorrel Filter {slot} Dry Wet", {percent(0, 1, 1)}),
    // In hertz, or in whole MIDI notes.
    row("Cutoff", "Dorrel Filter {slot} Cutoff",
        {hertz(20, 20000, 3, 2500), linear(K::NoteNameToMidiNote, 0, 127, 1, 96)}),
    // The bipolar mappings serve the filter types that take negative values.
    row("Resonance", "Dorrel Filter {slot} Resonance", {percent(0, 1, 0.25f), percent(-1, 1, 0.25f)}),
    row("Spread", "Dorrel Filter {slot} Spread", {percent(-1, 1, 0)}),
    row("Morph", "Dorrel Filter {slot} Morph", {percent(0, 1, 0), percent(-1, 1, 0)}),
    row("Amp Mod", "Dorrel Filter {slot} Amp Mod", {percent(0, 1, 0)}),
    row("Low Band", "Dorrel Filter {slot} Low Band", {hertz(20, 20000, 3, 160)}),
    row("Cutoff Mod", "Dorrel Filter {slot} Cutoff Mod", {percent(-2, 2, 0)}),
    row("Morph Mod", "Dorrel Filter {slot} Morph Mod", {percent(-2, 2, 0)}),
};

// The EQ's mix is "WetDry" in its IDs and stems, "Dry Wet" on screen.
constexpr QXVParameterRow eqRows[] = {
    row("Input", "Velkor EQ {slot} Input", {decibels()}),
    row("Output", "Velkor EQ {slot} Output", {decibels()}),
    row("Dry Wet", "Velkor EQ {slot} Dry Wet", {percent(0, 1, 1)}),
    row("Morph", "Velkor EQ {slot} Morph", {percent(0, 1, 0)}),
    row("Shift", "Velkor EQ {slot} Shift", {percent(-0.5f, 0.5f, 0)}),
    row("Pinch", "Velkor EQ {slot} Pinch", {percent(-1, 1, 0)}),
    row("Spread", "Velkor EQ {slot} Spread", {percent(-1, 1, 0)}),
    row("Scale", "Velkor EQ {slot} Scale", {percent(-2, 2, 1)}),
};

// Frequency's note mapping reaches further than its hertz mapping at both ends: with A at 440 Hz,
// note 0 is about 8.2 Hz, below 40, and note 127 about 12544 Hz, above 8000. The defaults differ
// too, since note 72 is about 523 Hz and the first mapping starts at 600.
constexpr QXVParameterRow distortionRows[] = {
    row("Input", "Jorvin Distortion {slot} Input", {decibels()}),
    row("Output", "Jorvin Distortion {slot} Output", {decibels()}),
    row("Dry Wet", "Jorvin Distortion {slot} Dry Wet", {percent(0, 1, 1)}),
    // Its own silence floor: -36 dB shows as silence.
    row("Drive", "Jorvin Distortion {slot} Drive", {linear(K::Decibel, -36, 36, 0, 0)}),
    row("Positive Shape", "Jorvin Distortion {slot} Positive Shape", {percent(0, 1, 0)}),
    row("Negative Shape", "Jorvin Distortion {slot} Negative Shape", {percent(0, 1, 0)}),
    row("Blend", "Jorvin Distortion {slot} Blend", {linear(K::Generic, -1, 1, 0, 0)}),
    row("Resonance", "Jorvin Distortion {slot} Resonance", {linear(K::DecibelNoSilence, -24, 24, 0, 0)}),
    // In hertz, or in whole MIDI notes (not held to the hertz range).
    row("Frequency", "Jorvin Distortion {slot} Frequency",
        {hertz(40, 8000, 3, 600), linear(K::NoteNameToMidiNote, 0, 127, 1, 72)}),
    row("Damping", "Jorvin Distortion {slot} Damping", {linear(K::PercentScaled, 0, 1, 0, 0)}),
    row("Bass Boost", "Jorvin Distortion {slot} Bass Boost", {linear(K::PercentScaled, 0, 1, 0, 0)}),
    row("Squash", "Jorvin Distortion {slot} Squash", {linear(K::PercentScaled, 0, 1, 0, 0)}),
};

// The LFO rate in hertz or synced (the default), the LFO shape morphed or
// snapped to whole shapes (the default).
constexpr QXVMappingRow lfoRateHz = hertz(0.01f, 20, 3, 0.25f);
// 28 steps, from "32 Bar" at 0 to "1/64" at 27, so a higher index is a faster rate. Phaser,
// Shifter and Flanger share this constant; Chorus and Delay write the same numbers out and do not
// follow a change made here.
constexpr QXVMappingRow lfoRateSynced = linear(K::SyncRateInverted, 0, 27, 1, 7);
// The value 1 is the end of this range but only the second of the four shapes in the snapped one,
// so a stored number has to be read with its mapping index.
constexpr QXVMappingRow lfoShapeMorphed = linear(K::PercentScaled, 0, 1, 0, 0);
constexpr QXVMappingRow lfoShapeSnapped = linear(K::LFOShapes, 0, 3, 1, 0);

// Rate and Shape pass 1 as their last argument, so the defaults in force are the synced step 7 and
// the snapped shape 0, not the 0.25 Hz of lfoRateHz. Feedback stops at 0.999f, just short of
// unity, and its default is the middle of that range.
constexpr QXVParameterRow phaserRows[] = {
    row("Input", "Pardune Phaser {slot} Input", {decibels()}),
    row("Output", "Pardune Phaser {slot} Output", {decibels()}),
    row("Dry Wet", "Pardune Phaser {slot} Dry Wet", {linear(K::PercentScaled, 0, 1, 0, 1)}),
    row("Mod Depth", "Pardune Phaser {slot} Mod Depth", {percent(-1, 1, 0.5f)}),
    row("Rate", "Pardune Phaser {slot} Rate", {lfoRateHz, lfoRateSynced}, 1),
    row("Randomize", "Pardune Phaser {slot} Randomize", {percent(0, 1, 0)}),
    row("Shape", "Pardune Phaser {slot} Shape", {lfoShapeMorphed, lfoShapeSnapped}, 1),
    // In turns, a quarter turn by default.
    row("Offset", "Pardune Phaser {slot} Offset", {linear(K::Degrees, -0.5f, 0.5f, 0, 0.25f)}),
    row("Mod Balance", "Pardune Phaser {slot} Mod Balance", {percent(-1, 1, 0)}),
    row("Feedback", "Pardune Phaser {slot} Feedback", {linear(K::PercentScaled, 0, 0.999f, 0, 0.4995f)}),
    row("Bend", "Pardune Phaser {slot} Bend", {percent(-1, 1, 0)}),
    row("Center", "Pardune Phaser {slot} Center", {hertz(40, 10000, 3, 650)}),
    row("Spread", "Pardune Phaser {slot} Spread", {percent(-1, 1, 0)}),
    row("Stereo", "Pardune Phaser {slot} Stereo", {percent(-1, 1, 0)}),
};

// Input spells its mapping out because decibels() fixes the default at 0 dB; -12 dB is a gain of
// about 0.25. Highpass and Lowpass show that the curve is set apart from the bounds: both ranges
// span three decades, yet Highpass passes 3 and Lowpass 2.
constexpr QXVParameterRow reverbRows[] = {
    // The reverb's input starts 12 dB down.
    row("Input", "Plenth Reverb {slot} Input", {linear(K::Decibel, -60, 12, 0, -12)}),
    row("Output", "Plenth Reverb {slot} Output", {decibels()}),
    row("Dry Wet", "Plenth Reverb {slot} Dry Wet", {percent(0, 1, 0.5f)}),
    row("Size", "Plenth Reverb {slot} Size", {percent(0, 1, 0.5f)}),
    row("Decay", "Plenth Reverb {slot} Decay", {percent(0, 1, 0.5f)}),
    row("Balance", "Plenth Reverb {slot} Balance", {percent(0, 1, 0.5f)}),
    row("Diffusion", "Plenth Reverb {slot} Diffusion", {percent(0, 1, 1)}),
    row("Damping", "Plenth Reverb {slot} Damping", {percent(0, 1, 0.25f)}),
    row("Attack", "Plenth Reverb {slot} Attack", {linear(K::PercentScaled, -1, 1, 0, 0)}),
    row("Depth", "Plenth Reverb {slot} Depth", {percent(0, 1, 0.25f)}),
    row("Rate", "Plenth Reverb {slot} Rate", {hertz(0.01f, 20, 3, 0.25f)}),
    row("Highpass", "Plenth Reverb {slot} Highpass", {hertz(10, 10000, 3, 120)}),
    row("Lowpass", "Plenth Reverb {slot} Lowpass", {hertz(20, 20000, 2, 18000)}),
    row("High Shelf Freq", "Plenth Reverb {slot} High Shelf Freq", {hertz(100, 15000, 2, 5000)}),
    // Cut only, and its floor is a number, not silence.
    row("High Shelf Gain", "Plenth Reverb {slot} High Shelf Gain",
        {linear(K::DecibelNoSilence, -36, 0, 0, -6)}),
    row("Feedback", "Plenth Reverb {slot} Feedback", {linear(K::PercentScaled, 0, 0.99f, 0, 0)}),
    row("Width", "Plenth Reverb {slot} Width", {percent(0, 1, 1)}),
};

// Soft Knee is written as a bare QXVMappingRow because linear() would fix its skew at 1 and this
// row uses 0.5f. Attack and Release begin at 0.1 ms and 1 ms, so a time within their ranges is
// never zero.
constexpr QXVParameterRow compressorRows[] = {
    row("Input", "Quillane Compressor {slot} Input", {decibels()}),
    row("Output", "Quillane Compressor {slot} Output", {decibels()}),
    row("Dry Wet", "Quillane Compressor {slot} Dry Wet", {percent(0, 1, 1)}),
    row("Up Ratio", "Quillane Compressor {slot} Up Ratio", {percent(0, 2, 1)}),
    row("Down Ratio", "Quillane Compressor {slot} Down Ratio", {percent(0, 2, 1)}),
    // -1 .. 1 spans -24 .. +24 dB on every band's threshold.
    row("Up Threshold", "Quillane Compressor {slot} Up Threshold", {percent(-1, 1, 0)}),
    row("Down Threshold", "Quillane Compressor {slot} Down Threshold", {percent(-1, 1, 0)}),
    row("Makeup", "Quillane Compressor {slot} Makeup", {linear(K::DecibelNoSilence, -24, 24, 0, 0)}),
    row("Tilt", "Quillane Compressor {slot} Tilt", {linear(K::DecibelNoSilence, -24, 24, 0, 0)}),
    row("Attack", "Quillane Compressor {slot} Attack", {seconds(0.0001f, 0.5f, 0.25f, 0.001f)}),
    row("Release", "Quillane Compressor {slot} Release", {seconds(0.001f, 2, 0.25f, 0.05f)}),
    row("Soft Knee", "Quillane Compressor {slot} Soft Knee",
        {QXVMappingRow{K::DecibelNoSilence, 0, 60, 0, 0.5f, 6, false}}),
    row("Channel Link", "Quillane Compressor {slot} Channel Link", {percent(0, 1, 1)}),
};

// Six of the shifter's names put "FM " or "Feedback " before the label.
constexpr QXVParameterRow shifterRows[] = {
    row("Input", "Graddo Shifter {slot} Input", {decibels()}),
    row("Output", "Graddo Shifter {slot} Output", {decibels()}),
    row("Dry Wet", "Graddo Shifter {slot} Dry Wet", {percent(0, 1, 0.5f)}),
    row("Mod Depth", "Graddo Shifter {slot} Mod Depth", {percent(-1, 1, 0)}),
    row("Rate", "Graddo Shifter {slot} Rate", {lfoRateHz, lfoRateSynced}, 1),
    row("Shape", "Graddo Shifter {slot} Shape", {lfoShapeMorphed, lfoShapeSnapped}, 1),
    row("Randomize", "Graddo Shifter {slot} Randomize", {percent(0, 1, 0)}),
    row("Offset", "Graddo Shifter {slot} Offset", {linear(K::Degrees, -0.5f, 0.5f, 0, 0)}),
    // Fast (+-5 kHz), tuned (a signed note + 1), slow (+-50 Hz) or synced (a
    // signed rate about "0 Bar" at 28); each is 0 at its middle.
    row("Frequency", "Graddo Shifter {slot} Frequency",
        {hertz(-5000, 5000, 2, 0), QXVMappingRow{K::NoteNameToMidiNoteBipolar, -109, 109, 1, 1, 0, true},
         hertz(-50, 50, 2, 0), QXVMappingRow{K::SyncRateBipolar, 0, 56, 1, 0.75f, 28, true}}),
    row("Spread", "Graddo Shifter {slot} Spread", {percent(-1, 1, 0)}),
    row("Stereo", "Graddo Shifter {slot} Stereo", {percent(-1, 1, 0)}),
    row("Amount", "Graddo Shifter {slot} FM Amount", {linear(K::PercentScaled, 0, 2, 0, 0)}),
    // Whole steps: 1/8 .. 1 .. 8.
    row("Ratio", "Graddo Shifter {slot} FM Ratio", {linear(K::FreqRatio, -7, 7, 1, 0)}),
    row("Lowpass", "Graddo Shifter {slot} FM Lowpass", {hertz(20, 20000, 3, 10000)}),
    // Stored, read by nothing.
    row("Depth", "Graddo Shifter {slot} Depth", {linear(K::PercentScaled, 0, 1, 0, 0.5f)}),
    row("Feedback", "Graddo Shifter {slot} Feedback", {percent(0, 1.5f, 0)}),
    // Seconds, or none and then the note values.
    row("Time", "Graddo Shifter {slot} Feedback Time",
        {seconds(0, 2, 0.2f, 0), linear(K::SyncRateZeroStart, 0, 24, 1, 0)}),
    row("Frequency", "Graddo Shifter {slot} Feedback Frequency", {hertz(25, 17500, 3, 1000)}),
    row("Band Width", "Graddo Shifter {slot} Feedback Band Width", {percent(0, 1, 1)}),
};

// Pitch starts at mapping 1, semitones over four octaves each way; mapping 0 counts scale degrees,
// so a 7 there is seven steps of the scale and not seven semitones. Note Rate gives step 0 to
// "Free", so its note values begin at 1. Voices begins at 1, which keeps 0 outside its range.
constexpr QXVParameterRow flangerRows[] = {
    row("Input", "Sarnet Flanger {slot} Input", {decibels()}),
    row("Output", "Sarnet Flanger {slot} Output", {decibels()}),
    row("Dry Wet", "Sarnet Flanger {slot} Dry Wet", {percent(0, 1, 0.5f)}),
    row("Voices", "Sarnet Flanger {slot} Voices", {linear(K::Generic, 1, 8, 1, 2)}),
    row("Span", "Sarnet Flanger {slot} Span", {percent(-1, 1, 0)}),
    row("Frequency", "Sarnet Flanger {slot} Frequency",
        {hertz(20, 20000, 3, 650), linear(K::NoteNameToMidiNote, 0, 127, 1, 72)}),
    // Scale degrees, or semitones (the default) with the chromatic scale.
    row("Pitch", "Sarnet Flanger {slot} Pitch",
        {linear(K::ScaleDegrees, -28, 28, 1, 0), linear(K::GenericSigned, -48, 48, 1, 0)}, 1),
    row("Mod Depth", "Sarnet Flanger {slot} Mod Depth", {percent(-1, 1, 0.5f)}),
    row("Rate", "Sarnet Flanger {slot} Rate", {lfoRateHz, lfoRateSynced}, 1),
    row("Shape", "Sarnet Flanger {slot} Shape", {lfoShapeMorphed, lfoShapeSnapped}, 1),
    row("Randomize", "Sarnet Flanger {slot} Randomize", {percent(0, 1, 0)}),
    row("Offset", "Sarnet Flanger {slot} Offset", {linear(K::Degrees, -0.5f, 0.5f, 0, 0)}),
    row("Stereo", "Sarnet Flanger {slot} Stereo", {percent(-1, 1, 0)}),
    row("Feedback", "Sarnet Flanger {slot} Feedback", {percent(0, 1, 0.5f)}),
    row("Damping", "Sarnet Flanger {slot} Damping", {percent(0, 1, 0)}),
    // "Free", then the note values "1/128" .. "2 Bar".
    row("Note Rate", "Sarnet Flanger {slot} Note Rate", {linear(K::SyncRateZeroStartFree, 0, 24, 1, 0)}),
    // A pitch class, C (0) to B (11), written as a note of octave -2.
    row("Scale Root", "Sarnet Flanger {slot} Scale Root", {linear(K::NoteNameToMidiNote, 0, 11, 1, 0)}),
};

// N comes from the array's own length, so a new row is counted without another edit. A row is
// known by its place after firstIndex, so inserting one in the middle moves the parameter indexes
// of those behind it. stride is the index step from one slot to the next and must leave room for N
// rows, or neighbouring slots would overlap.
template <int N>
constexpr QXVParameterRowBlock slotBlock(int firstIndex, const QXVParameterRow (&rows)[N],
                                         int stride = slotStride)
{
    return {firstIndex, rows, N, numSlots, stride};
}

// The accessors below pick entries by number, from 0 for chorus to 9 for flanger, so this order
// must match theirs and a new kind belongs at the end. Being constexpr, the table is complete
// before any code runs, which lets code read it even during static initialisation.
constexpr QXVParameterRowBlock blocks[] = {
    slotBlock(chorusFirstIndex, chorusRows),
    slotBlock(delayFirstIndex, delayRows),
    slotBlock(filterFirstIndex, filterRows),
    slotBlock(eqFirstIndex, eqRows),
    slotBlock(distortionFirstIndex, distortionRows),
    slotBlock(phaserFirstIndex, phaserRows),
    slotBlock(reverbFirstIndex, reverbRows),
    slotBlock(compressorFirstIndex, compressorRows),
    // After the output gains at 1207 and 1208, each slot's rows side by side.
    slotBlock(shifterFirstIndex, shifterRows, shifterStride),
    slotBlock(flangerFirstIndex, flangerRows, flangerStride),
};
} // namespace

// The reference points into the constant table and stays valid for the whole run, so callers may
// keep it; the same holds for the other accessors.
const QXVParameterRowBlock& chorus()
{
    return blocks[0];
}

const QXVParameterRowBlock& delay()
{
    return blocks[1];
}

const QXVParameterRowBlock& filter()
{
    return blocks[2];
}

// The eight rows follow the order of QXVVelkorEQNode::Row, from inputGain at 0 to scale at 7, so a
// change to one list needs the same change in the other.
const QXVParameterRowBlock& eq()
{
    return blocks[3];
}

const QXVParameterRowBlock& distortion()
{
    return blocks[4];
}

const QXVParameterRowBlock& phaser()
{
    return blocks[5];
}

const QXVParameterRowBlock& reverb()
{
    return blocks[6];
}

const QXVParameterRowBlock& compressor()
{
    return blocks[7];
}

// Short names are not unique here: "Frequency" stands at positions 8 and 17, for the shift and for
// the feedback, so a row has to be told apart by its position or display name.
const QXVParameterRowBlock& shifter()
{
    return blocks[8];
}

// This is the last entry; taking out a block before it would leave the 9 pointing past the end of
// the table.
const QXVParameterRowBlock& flanger()
{
    return blocks[9];
}
} // namespace QXVEffectRows
