/*
 * Converts between positions in the tempo-synced rate lists, lengths in beats or seconds, and
 * label texts. Three beat tables feed all ten lists: beatsOf reads them forwards, backwards,
 * scaled for triplet and dotted lengths, or mirrored around zero. toSeconds applies the tempo, and
 * searchLengths runs it over a list to find the position nearest to a time. Typed texts are
 * matched against label copies normalised once, on first use.
 */
#include "QXVSyncRates.h"

#include "constants/QXVConverterNames.h"
#include "constants/QXVOptionLists.h"

#include <array>
#include <cmath>

namespace
{
// Main list lengths in beats, shortest first.
constexpr std::array<double, 31> mainBeats{
    1.0 / 32, 1.0 / 24, 3.0 / 64, 1.0 / 16, 1.0 / 12, 3.0 / 32, 1.0 / 8, 1.0 / 6, 3.0 / 16, 1.0 / 4, 1.0 / 3,
    3.0 / 8,  1.0 / 2,  2.0 / 3,  3.0 / 4,  1.0,      4.0 / 3,  3.0 / 2, 2.0,     8.0 / 3,  3.0,     4.0,
    6.0,      8.0,      12.0,     16.0,     24.0,     32.0,     48.0,    64.0,    128.0};

// The plain lengths only, without the triplet and dotted ones that the main list mixes in.
constexpr std::array<double, 16> wholeBeats{1.0 / 32, 1.0 / 16, 1.0 / 8, 1.0 / 4, 1.0 / 2, 1.0,  2.0,  4.0,
                                            8.0,      12.0,     16.0,    24.0,    32.0,    48.0, 64.0, 128.0};

// The straight lengths from 1/128 to one bar, which the triplet and dotted lists scale.
constexpr std::array<double, 8> partialBase{1.0 / 32, 1.0 / 16, 1.0 / 8, 1.0 / 4, 1.0 / 2, 1.0, 2.0, 4.0};

constexpr int mainSize = 31;

// Does no bounds check: both callers, toSeconds and syncRateBeats, test the index against
// syncRateListSize first.
double beatsOf(QXVSyncRateList list, int index) noexcept
{
    switch (list)
    {
    case QXVSyncRateList::main:
        return mainBeats[static_cast<size_t>(index)];
    case QXVSyncRateList::inverted:
        // Reads the table from its end: index 0 gives 128 beats and index 30 gives 1/32.
        return mainBeats[static_cast<size_t>(30 - index)];
    case QXVSyncRateList::whole:
        return wholeBeats[static_cast<size_t>(index)];
    case QXVSyncRateList::wholeInverted:
        return wholeBeats[static_cast<size_t>(15 - index)];
    case QXVSyncRateList::triplet:
        // Index 5 is one beat, so its triplet lasts 2/3 of a beat.
        return partialBase[static_cast<size_t>(index)] * 2.0 / 3.0;
    case QXVSyncRateList::tripletInverted:
        return partialBase[static_cast<size_t>(7 - index)] * 2.0 / 3.0;
    case QXVSyncRateList::dotted:
        return partialBase[static_cast<size_t>(index)] * 3.0 / 2.0;
    case QXVSyncRateList::dottedInverted:
        return partialBase[static_cast<size_t>(7 - index)] * 3.0 / 2.0;
    case QXVSyncRateList::bipolar:
        // Negative lengths grow from -1/32 at index 0 to -32 at 27, 28 is zero, then positive ones
        // shrink from 32 at 29 to 1/32 at 56. The three longest main lengths are left out.
        if (index < 28)
            return -mainBeats[static_cast<size_t>(index)];
        return index == 28 ? 0.0 : mainBeats[static_cast<size_t>(56 - index)];
    case QXVSyncRateList::bipolarInverted:
        // Runs the other way and uses the full table: -128 at index 0, -1/32 at 30, zero at 31,
        // 1/32 at 32 and 128 at 62.
        if (index < 31)
            return -mainBeats[static_cast<size_t>(30 - index)];
        return index == 31 ? 0.0 : mainBeats[static_cast<size_t>(index - 32)];
    }
    return 0.0;
}

// At an effective 120 bpm a beat lasts 0.5 s, so main index 21, four beats, gives 2 s at scale 1.
// An index outside the list gives -1.
double toSeconds(QXVSyncRateList list, double scale, int index, double bpm) noexcept
{
    if (index < 0 || index >= syncRateListSize(list))
        return -1.0;
    return 60.0 / effectiveBpm(bpm) * scale * beatsOf(list, index);
}

// Walks a list from its shortest length: the first length equal to the time
// wins; at the first longer one the nearer of it and the one before wins, ties
// going to the longer. Returns -1 when the time lies nearer to 0 than to the
// first length, `size` when every length is shorter. Lengths compare as floats.
int searchLengths(QXVSyncRateList list, int size, float seconds, double bpm) noexcept
{
    // Starting from 0 makes zero the lower neighbour of the first length, which is how -1 can come
    // out. The list must ascend, so only the main, whole, triplet and dotted lists are searched.
    float previous = 0.0f;
    for (int j = 0; j < size; ++j)
    {
        // Narrowed so that a time which was itself stored as a float can meet the equality test.
        const auto length = static_cast<float>(toSeconds(list, 1.0, j, bpm));
        if (length == seconds)
            return j;
        // At 120 bpm, 1.75 s lies 0.25 s from both 1.5 s (index 20) and 2 s (index 21), so 21
        // wins; 1.6 s gives 20.
        if (length > seconds)
            return (length - seconds > seconds - previous) ? j - 1 : j;
        previous = length;
    }
    return size;
}

// Raises -1 to 0 but leaves the upper end alone: a time beyond the longest length comes back as
// the list size, which the inverted rules allow for.
int searchPartial(QXVSyncRateList list, float seconds, float bpm) noexcept
{
    const int size = syncRateListSize(list);
    return juce::jmax(0, searchLengths(list, size, seconds, static_cast<double>(bpm)));
}

// Labels and typed text both pass through here, so case, spaces and tabs do not affect a match.
// With the letter ignored, "1.5 X" and "1.5" both become "1.5".
juce::String normalisedLabel(const juce::String& text, bool ignoreLetterX)
{
    auto key = text.toLowerCase().removeCharacters(" \t");
    return ignoreLetterX ? key.removeCharacters("x") : key;
}

struct NormalisedLabels
{
    // Subscripted by the value of QXVSyncRateList, so the size must equal its number of lists and
    // the values must run from 0 without gaps.
    std::array<juce::StringArray, 10> rates;
    juce::StringArray speeds;

    NormalisedLabels()
    {
        for (size_t i = 0; i < rates.size(); ++i)
            for (const auto& label : syncRateListLabels(static_cast<QXVSyncRateList>(i)))
                rates[i].add(normalisedLabel(label, false));
        for (const auto& label : QXVOptionLists::syncSpeedLabels())
            speeds.add(normalisedLabel(label, true));
    }
};

const NormalisedLabels& normalisedLabels()
{
    static const NormalisedLabels labels;
    return labels;
}

// Both ends are inclusive and are pulled inside the array. The first of equal keys wins; no match,
// an empty array or an empty range gives -1.
int findIn(const juce::StringArray& keys, const juce::String& key, int first, int last)
{
    last = juce::jmin(last, keys.size() - 1);
    for (int i = juce::jmax(0, first); i <= last; ++i)
        if (keys[i] == key)
            return i;
    return -1;
}

enum class NearestRule
{
    none,
    main,
    zeroStart,
    inverted,
    whole,
    wholeInverted,
    triplet,
    tripletInverted,
    dotted,
    dottedInverted,
};

// The main-list search: -1 (nearer to 0 than to 1/128) to 30 ("32 Bar", also
// for any longer time).
int searchMain(float seconds, float bpm) noexcept
{
    return juce::jmin(mainSize - 1, searchLengths(QXVSyncRateList::main, mainSize, seconds, bpm));
}

int nearestByRule(NearestRule rule, float seconds, float bpm) noexcept
{
    switch (rule)
    {
    case NearestRule::none:
        return 0;
    case NearestRule::main:
        return juce::jmax(0, searchMain(seconds, bpm));
    case NearestRule::zeroStart:
        // Shifts the main positions up by one to make room for a leading zero entry: -1 becomes 0,
        // and the longest length becomes 31.
        return searchMain(seconds, bpm) + 1;
    case NearestRule::inverted:
        // Raises -1 to 0 before mirroring; otherwise a very short time would give 31, one past the
        // end.
        return 30 - juce::jmax(0, searchMain(seconds, bpm));
    case NearestRule::whole:
        return nearestWholeSyncRateIndex(seconds, bpm);
    case NearestRule::wholeInverted:
        // The search can return 16 for a very long time, and 15 - 16 would be -1; the limit turns
        // that into 0, the longest length.
        return juce::jlimit(0, 15, 15 - nearestWholeSyncRateIndex(seconds, bpm));
    case NearestRule::triplet:
        return nearestTripletSyncRateIndex(seconds, bpm);
    case NearestRule::tripletInverted:
    {
        const int e = nearestTripletSyncRateIndex(seconds, bpm);
        // A result of 8 means longer than every triplet length, so it maps to 0, where the
        // inverted list keeps its longest.
        return e <= 7 ? 7 - e : 0;
    }
    case NearestRule::dotted:
        return nearestDottedSyncRateIndex(seconds, bpm);
    case NearestRule::dottedInverted:
    {
        const int e = nearestDottedSyncRateIndex(seconds, bpm);
        return e <= 7 ? 7 - e : 0;
    }
    }
    return 0;
}

// Ties a converter kind to its search rule. Both nearestSyncRateIndex overloads walk the same
// table, so a new entry serves both, and a kind without one gives 0.
struct NamedRule
{
    QXVConverterKind kind;
    NearestRule rule;
};

// In the order the names are compared.
constexpr NamedRule nearestRules[] = {
    {QXVConverterKind::SyncRate, NearestRule::main},
    {QXVConverterKind::SyncRateZeroStart, NearestRule::zeroStart},
    {QXVConverterKind::SyncRateInverted, NearestRule::inverted},
    {QXVConverterKind::SyncRateWhole, NearestRule::whole},
    {QXVConverterKind::SyncRateWholeInverted, NearestRule::wholeInverted},
    {QXVConverterKind::SyncRateTriplet, NearestRule::triplet},
    {QXVConverterKind::SyncRateTripletInverted, NearestRule::tripletInverted},
    {QXVConverterKind::SyncRateDotted, NearestRule::dotted},
    {QXVConverterKind::SyncRateDottedInverted, NearestRule::dottedInverted},
};
} // namespace

// The only bound for beatsOf, so each size must agree with the tables and branch points there.
int syncRateListSize(QXVSyncRateList list) noexcept
{
    switch (list)
    {
    case QXVSyncRateList::main:
    case QXVSyncRateList::inverted:
        return mainSize;
    case QXVSyncRateList::whole:
    case QXVSyncRateList::wholeInverted:
        return 16;
    case QXVSyncRateList::triplet:
    case QXVSyncRateList::tripletInverted:
    case QXVSyncRateList::dotted:
    case QXVSyncRateList::dottedInverted:
        return 8;
    case QXVSyncRateList::bipolar:
        // 28 negative lengths, zero and 28 positive ones.
        return 57;
    case QXVSyncRateList::bipolarInverted:
        // 31 negative lengths, zero and 31 positive ones.
        return 63;
    }
    return 0;
}

// Returns 0 outside the list, unlike the seconds functions, which return -1.
double syncRateBeats(QXVSyncRateList list, int index) noexcept
{
    return index >= 0 && index < syncRateListSize(list) ? beatsOf(list, index) : 0.0;
}

// Positions returned by findSyncRateLabel count along these arrays, so a label's order here is
// what gives a typed text its index.
const juce::StringArray& syncRateListLabels(QXVSyncRateList list)
{
    using namespace QXVOptionLists;
    switch (list)
    {
    case QXVSyncRateList::main:
        return syncRateLabels();
    case QXVSyncRateList::inverted:
        return syncRateLabelsInverted();
    case QXVSyncRateList::whole:
        return syncRateWholeLabels();
    case QXVSyncRateList::wholeInverted:
        return syncRateWholeLabelsInverted();
    case QXVSyncRateList::triplet:
        return syncRateTripletLabels();
    case QXVSyncRateList::tripletInverted:
        return syncRateTripletLabelsInverted();
    case QXVSyncRateList::dotted:
        return syncRateDottedLabels();
    case QXVSyncRateList::dottedInverted:
        return syncRateDottedLabelsInverted();
    case QXVSyncRateList::bipolar:
        return syncRateBipolarLabels();
    case QXVSyncRateList::bipolarInverted:
        return syncRateBipolarLabelsInverted();
    }
    return syncRateLabels();
}

// clang-format off
const juce::StringArray& syncRateNames()                { return QXVOptionLists::syncRateLabels(); }
const juce::StringArray& syncRateNamesInverted()        { return QXVOptionLists::syncRateLabelsInverted(); }
const juce::StringArray& syncRateWholeNames()           { return QXVOptionLists::syncRateWholeLabels(); }
const juce::StringArray& syncRateTripletNames()         { return QXVOptionLists::syncRateTripletLabels(); }
const juce::StringArray& syncRateDottedNames()          { return QXVOptionLists::syncRateDottedLabels(); }
const juce::StringArray& syncRateWholeNamesInverted()   { return QXVOptionLists::syncRateWholeLabelsInverted(); }
const juce::StringArray& syncRateTripletNamesInverted() { return QXVOptionLists::syncRateTripletLabelsInverted(); }
const juce::StringArray& syncRateDottedNamesInverted()  { return QXVOptionLists::syncRateDottedLabelsInverted(); }
const juce::StringArray& syncRateBipolarNames()         { return QXVOptionLists::syncRateBipolarLabels(); }
const juce::StringArray& syncRateBipolarInvertedNames() { return QXVOptionLists::syncRateBipolarLabelsInverted(); }
const juce::StringArray& syncSpeedNames()               { return QXVOptionLists::syncSpeedLabels(); }
// clang-format on

double syncRateToSeconds(double scale, int index, double bpm) noexcept
{
    return toSeconds(QXVSyncRateList::main, scale, index, bpm);
}

double syncRateInvertedToSeconds(double scale, int index, double bpm) noexcept
{
    return toSeconds(QXVSyncRateList::inverted, scale, index, bpm);
}

// The first 28 positions give negative seconds and index 28 gives 0, so a negative result is
// ordinary here.
double bipolarSyncRateToSeconds(double scale, int index, double bpm) noexcept
{
    return toSeconds(QXVSyncRateList::bipolar, scale, index, bpm);
}

// Index 31 gives 0; positions below it are negative and those above it positive.
double bipolarInvertedSyncRateToSeconds(double scale, int index, double bpm) noexcept
{
    return toSeconds(QXVSyncRateList::bipolarInverted, scale, index, bpm);
}

double syncRateWholeToSeconds(int index, double bpm) noexcept
{
    return toSeconds(QXVSyncRateList::whole, 1.0, index, bpm);
}

// Index 5 at 120 bpm is 2/3 of a beat, about 0.333 s.
double syncRateTripletToSeconds(int index, double bpm) noexcept
{
    return toSeconds(QXVSyncRateList::triplet, 1.0, index, bpm);
}

// Index 5 at 120 bpm is 1.5 beats, 0.75 s.
double syncRateDottedToSeconds(int index, double bpm) noexcept
{
    return toSeconds(QXVSyncRateList::dotted, 1.0, index, bpm);
}

double syncRateWholeInvertedToSeconds(int index, double bpm) noexcept
{
    return toSeconds(QXVSyncRateList::wholeInverted, 1.0, index, bpm);
}

double syncRateTripletInvertedToSeconds(int index, double bpm) noexcept
{
    return toSeconds(QXVSyncRateList::tripletInverted, 1.0, index, bpm);
}

double syncRateDottedInvertedToSeconds(int index, double bpm) noexcept
{
    return toSeconds(QXVSyncRateList::dottedInverted, 1.0, index, bpm);
}

// At 120 bpm, 0.3 s lies between 0.25 s (index 4) and 0.5 s (index 5) and gives 4.
int nearestWholeSyncRateIndex(float seconds, float bpm) noexcept
{
    return searchPartial(QXVSyncRateList::whole, seconds, bpm);
}

int nearestTripletSyncRateIndex(float seconds, float bpm) noexcept
{
    return searchPartial(QXVSyncRateList::triplet, seconds, bpm);
}

int nearestDottedSyncRateIndex(float seconds, float bpm) noexcept
{
    return searchPartial(QXVSyncRateList::dotted, seconds, bpm);
}

// Compares pooled identifiers, which JUCE does by address, so no text is read; the overload below
// compares characters.
int nearestSyncRateIndex(float seconds, const juce::Identifier& converterName, float bpm) noexcept
{
    for (const auto& named : nearestRules)
        if (QXVConverterNames::identifierOf(named.kind) == converterName)
            return nearestByRule(named.rule, seconds, bpm);
    return 0;
}

int nearestSyncRateIndex(float seconds, const juce::String& converterName, float bpm)
{
    for (const auto& named : nearestRules)
        if (converterName == QXVConverterNames::kindText(named.kind))
            return nearestByRule(named.rule, seconds, bpm);
    return 0;
}

// The factors must keep this order: 0.0625 stands last, at index 12, so the list is not ascending.
// An index outside it gives 1, which leaves a speed unchanged.
double syncSpeedFactor(int index) noexcept
{
    constexpr std::array<double, 13> factors{0.0, 0.125, 0.25, 1.0 / 3, 0.5, 2.0 / 3, 0.75,
                                             1.0, 1.5,   2.0,  3.0,     4.0, 0.0625};
    return index >= 0 && index < static_cast<int>(factors.size()) ? factors[static_cast<size_t>(index)] : 1.0;
}

// Only positions from `first` to `last` are tried, so a caller can limit the match to part of a
// list; the result is still a position in the whole list.
int findSyncRateLabel(QXVSyncRateList list, const juce::String& text, int first, int last)
{
    const auto& keys = normalisedLabels().rates[static_cast<size_t>(list)];
    return findIn(keys, normalisedLabel(text, false), first, last);
}

// Drops the letter x from the typed text as well, because the stored speed labels were normalised
// without it.
int findSyncSpeedLabel(const juce::String& text)
{
    const auto& keys = normalisedLabels().speeds;
    return findIn(keys, normalisedLabel(text, true), 0, keys.size() - 1);
}
