#pragma once

#include <juce_core/juce_core.h>

// The text forms that converters and readouts share. Numbers are written with
// the framework's text constructor from a double and a number of places: one
// or more places give fixed notation; 0 gives the stream's default form (six
// significant digits, no trailing zeros, "1.23457e+06" for 1234567, "-0" for
// negative zero). Values shown whole are rounded first in single precision,
// halves away from zero.

juce::String formatNumber(double value, int decimalPlaces);

// "-∞" (with the unit "-∞ dB") at or below the silence floor, else the value
// with 1 place, "-0.0" written "0.0", and " dB" with the unit.
juce::String formatDecibelText(float silenceFloor, float value, bool withUnit);

// By magnitude: below 10 Hz 2 places, below 100 1 place, below 1000 whole,
// below 10 kHz kilohertz with 2 places, else kilohertz with 1 place; " Hz" or
// " kHz" with the unit. A magnitude not above the smallest normal float is 0.
juce::String formatFrequencyText(float hertz, bool withUnit);

// By magnitude: milliseconds with 2 places below 10 ms, 1 place below 100 ms,
// whole below 1 s (" ms"); seconds with 2 places below 10 s, 1 place below
// 100 s, whole from there (" sec"). Without the unit every time from 1 s up
// is seconds with 2 places.
juce::String formatTimeText(float seconds, bool withUnit);

// As formatTimeText below 1 s; from 1 s up always seconds with 2 places.
juce::String formatInvertedTimeText(float seconds, bool withUnit);

// Whole value 0 gives "0"; any other is limited to 1..31 and names main rate
// entry value - 1. Without the unit a label holding "Bar" is cut before it.
juce::String formatSyncRateText(float value, bool withUnit);

// The bipolar rate label of the whole value limited to 0..56 ("0 Bar" at 28),
// cut before "Bar" without the unit.
juce::String formatBipolarSyncRateText(float value, bool withUnit);

// A signed note: whole value 0 gives "0", n + 1 the name of note n, -(n + 1)
// "-" and the name of note n (sharps shown as the sharp glyph).
juce::String formatBipolarNoteText(float value);

// The text before the first "Bar" (any case), or the whole text when it has none.
juce::String cutBeforeBar(const juce::String& label);

// A label of a list by the whole value (halves away from zero) limited to
// 0..size-1; with withUnit false, cut before "Bar".
juce::String rateLabelText(const juce::StringArray& labels, float value, bool withUnit);

// A float rounded half away from zero and limited to lowest..highest, as an int
// (no number gives lowest).
int wholeValueInRange(float value, int lowest, int highest) noexcept;
