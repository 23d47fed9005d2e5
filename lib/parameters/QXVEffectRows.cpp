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
    return {kind, start, end, interval, 1.0f, defaultValue, false};
}

// A frequency on the logarithmic curve of `decades` decades.
constexpr QXVMappingRow hertz(float start, float end, float decades, float defaultValue)
{
    return {K::Hz, start, end, 0.0f, decades, defaultValue, false};
}

constexpr QXVMappingRow decibels()
{
    return linear(K::Decibel, -60.0f, 12.0f, 0.0f, 0.0f);
}

constexpr QXVMappingRow percent(float start, float end, float defaultValue)
{
    return linear(K::Percent, start, end, 0.0f, defaultValue);
}

// A row with one to five mappings, in the order they are numbered.
constexpr QXVParameterRow row(const char* shortName, const char* displayName,
                              std::initializer_list<QXVMappingRow> mappings, int defaultMappingIndex = 0)
{
    QXVParameterRow r;
    r.shortName = shortName;
    r.displayName = displayName;
    r.defaultMappingIndex = defaultMappingIndex;
    r.numMappings = 0;
    for (const auto& m : mappings)
        if (r.numMappings < QXVParameterRow::maxMappings)
            r.mappings[r.numMappings++] = m;
    return r;
}

// The float constants are single-precision values, widened where a range is
// double: 0.01f is 0.009999999776482582, 0.99f 0.9900000095367432, 0.999f
// 0.9990000128746033, 0.001f 0.0010000000474974513, and 0.4995f is exactly
// half of 0.999f.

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

template <int N> constexpr QXVParameterRowBlock slotBlock(int firstIndex, const QXVParameterRow (&rows)[N])
{
    return {firstIndex, rows, N, numSlots, slotStride};
}

constexpr QXVParameterRowBlock blocks[] = {
    slotBlock(chorusFirstIndex, chorusRows),
    slotBlock(delayFirstIndex, delayRows),
    slotBlock(filterFirstIndex, filterRows),
    slotBlock(eqFirstIndex, eqRows),
};
} // namespace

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

const QXVParameterRowBlock& eq()
{
    return blocks[3];
}
} // namespace QXVEffectRows
