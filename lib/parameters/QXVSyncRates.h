#pragma once

#include <juce_core/juce_core.h>

// Tempo-synced note lengths. A rate is an index into one of the lists below;
// each entry is a length in beats (quarter notes). At a tempo of B beats per
// minute one beat lasts 60 / B seconds; a tempo below 1 BPM, or no number,
// counts as 1 BPM. The functions here allocate nothing and lock nothing, so
// the audio thread may call them.

// The lists, each with its display labels (the same objects as the option lists).
enum class QXVSyncRateList
{
    main,            // 31, 1/128 .. 32 bars, straight, triplet and dotted interleaved
    inverted,        // 31, the main list reversed
    whole,           // 16, straight lengths only
    wholeInverted,   // 16
    triplet,         // 8, 2/3 of 1/128 .. 1 bar
    tripletInverted, // 8
    dotted,          // 8, 3/2 of 1/128 .. 1 bar
    dottedInverted,  // 8
    bipolar,         // 57: -1/128 .. -8 bars, zero at 28, 8 bars .. 1/128
    bipolarInverted, // 63: -32 bars .. -1/128, zero at 31, 1/128 .. 32 bars
};

int syncRateListSize(QXVSyncRateList list) noexcept;
// The length of an entry in beats (negative in the negative halves); 0 outside the list.
double syncRateBeats(QXVSyncRateList list, int index) noexcept;
const juce::StringArray& syncRateListLabels(QXVSyncRateList list);

// The rate converters' names for the label lists (the same objects).
const juce::StringArray& syncRateNames();
const juce::StringArray& syncRateNamesInverted();
const juce::StringArray& syncRateWholeNames();
const juce::StringArray& syncRateTripletNames();
const juce::StringArray& syncRateDottedNames();
const juce::StringArray& syncRateWholeNamesInverted();
const juce::StringArray& syncRateTripletNamesInverted();
const juce::StringArray& syncRateDottedNamesInverted();
const juce::StringArray& syncRateBipolarNames();
const juce::StringArray& syncRateBipolarInvertedNames();
const juce::StringArray& syncSpeedNames();

// The tempo a rate is measured at: below 1 or not a number counts as 1.
inline double effectiveBpm(double bpm) noexcept
{
    return !(bpm >= 1.0) ? 1.0 : bpm;
}

// scale x the entry's length at the tempo, in seconds when scale is 1 (the
// signal processing passes a sample rate to get samples); -1 for an index
// outside the list.
double syncRateToSeconds(double scale, int index, double bpm) noexcept;
double syncRateInvertedToSeconds(double scale, int index, double bpm) noexcept;
double bipolarSyncRateToSeconds(double scale, int index, double bpm) noexcept;
double bipolarInvertedSyncRateToSeconds(double scale, int index, double bpm) noexcept;
double syncRateWholeToSeconds(int index, double bpm) noexcept;
double syncRateTripletToSeconds(int index, double bpm) noexcept;
double syncRateDottedToSeconds(int index, double bpm) noexcept;
double syncRateWholeInvertedToSeconds(int index, double bpm) noexcept;
double syncRateTripletInvertedToSeconds(int index, double bpm) noexcept;
double syncRateDottedInvertedToSeconds(int index, double bpm) noexcept;

// The index, in the named converter's list, of the rate nearest to a time
// (ties go to the longer rate). "SyncRate" gives 0..30, "SyncRateZeroStart"
// 0 (the zero entry) ..31, "SyncRateInverted" 0..30 counted from the longest;
// the whole, triplet and dotted names and their inverted forms search their
// own lists; any other name gives 0.
int nearestSyncRateIndex(float seconds, const juce::String& converterName, float bpm);
int nearestSyncRateIndex(float seconds, const juce::Identifier& converterName, float bpm) noexcept;

// Searches of the partial lists: 0 for a time shorter than the first length,
// the list's size (one past its end) for a time longer than the last.
int nearestWholeSyncRateIndex(float seconds, float bpm) noexcept;
int nearestTripletSyncRateIndex(float seconds, float bpm) noexcept;
int nearestDottedSyncRateIndex(float seconds, float bpm) noexcept;

// The playback-speed factor of a "SyncSpeed" index ("x1/2" is 0.5, "Off" 1);
// 1 outside 0..12.
double syncSpeedFactor(int index) noexcept;

// The first entry of a list, from index `first` to `last`, that equals the
// text once both are lower-cased and stripped of blanks; -1 when none does.
// Message thread (the text is copied).
int findSyncRateLabel(QXVSyncRateList list, const juce::String& text, int first, int last);
// The same over the 13 speed labels, both sides also stripped of every "x".
int findSyncSpeedLabel(const juce::String& text);
