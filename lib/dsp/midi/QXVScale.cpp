/*
 * Answers scale questions about MIDI notes, packs a scale's root and type into one word for other
 * threads, fills two tuning tables and spells a scale's note names. The queries read absoluteMask,
 * degrees and the on flag, which setSettings derives from root, type and mask, so writing root or
 * type alone leaves them stale until it runs again. Transposing and scale tuning both look a
 * degree up through noteForDegree and snap the result at the end. That last snap matters because
 * degrees follow the type while membership follows the mask, and with a custom mask the two can
 * disagree.
 */
#include "QXVScale.h"

#include "constants/QXVGlyphs.h"
#include "constants/QXVOptionLists.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>

namespace
{
using Settings = QXVScale::Settings;
using DegreeRow = QXVScale::DegreeRow;

// Default masks of types 0..18, then the chromatic mask.
constexpr std::array<Settings, 20> masks{{
    {1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1}, // Major
    {1, 0, 1, 1, 0, 1, 0, 1, 1, 0, 1, 0}, // Minor
    {1, 0, 1, 0, 1, 1, 0, 1, 1, 0, 0, 1}, // Harmonic Major
    {1, 0, 1, 1, 0, 1, 0, 1, 1, 0, 0, 1}, // Harmonic Minor
    {1, 0, 1, 1, 0, 1, 0, 1, 0, 1, 1, 0}, // Dorian
    {1, 1, 0, 1, 0, 1, 0, 1, 1, 0, 1, 0}, // Phrygian
    {1, 0, 1, 0, 1, 0, 1, 1, 0, 1, 0, 1}, // Lydian
    {1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 1, 0}, // Mixolydian
    {1, 1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0}, // Locrian
    {1, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 0}, // Pentatonic Major
    {1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 0}, // Pentatonic Minor
    {1, 1, 0, 0, 1, 1, 0, 1, 1, 0, 1, 0}, // Phrygian Dominant
    {1, 0, 1, 0, 1, 0, 1, 1, 0, 1, 1, 0}, // Lydian Dominant
    {1, 0, 1, 1, 0, 0, 1, 1, 1, 0, 0, 1}, // Hungarian Minor
    {1, 0, 0, 1, 0, 1, 1, 1, 0, 0, 1, 0}, // Minor Blues
    {1, 0, 1, 1, 1, 0, 0, 1, 0, 1, 0, 0}, // Major Blues
    {1, 0, 1, 1, 0, 0, 0, 1, 1, 0, 0, 0}, // Hirajoshi
    {1, 0, 1, 1, 0, 1, 0, 1, 0, 1, 0, 1}, // Melodic Minor
    {1, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1, 0}, // Super Locrian
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, // chromatic
}};

// Row 0 chromatic, row t + 1 type t. A note outside the scale takes the degree
// of its nearest scale note (the lower on a tie); the five-, six- and
// eight-note scales number their notes within a seven-degree frame.
constexpr std::array<DegreeRow, 20> degreeTable{{
    {0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 6}, // chromatic
    {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6}, // Major
    {0, 0, 1, 2, 2, 3, 3, 4, 5, 5, 6, 6}, // Minor
    {0, 0, 1, 1, 2, 3, 3, 4, 5, 5, 6, 6}, // Harmonic Major
    {0, 0, 1, 2, 2, 3, 3, 4, 5, 5, 6, 6}, // Harmonic Minor
    {0, 0, 1, 2, 2, 3, 3, 4, 4, 5, 6, 6}, // Dorian
    {0, 1, 1, 2, 2, 3, 3, 4, 5, 5, 6, 6}, // Phrygian
    {0, 0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6}, // Lydian
    {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 6, 6}, // Mixolydian
    {0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 6}, // Locrian
    {0, 0, 1, 1, 2, 2, 4, 4, 4, 5, 5, 0}, // Pentatonic Major
    {0, 0, 2, 2, 2, 3, 3, 4, 4, 6, 6, 6}, // Pentatonic Minor
    {0, 1, 1, 2, 2, 3, 3, 4, 5, 5, 6, 6}, // Phrygian Dominant
    {0, 0, 1, 1, 2, 2, 3, 4, 4, 5, 6, 6}, // Lydian Dominant
    {0, 0, 1, 2, 2, 3, 3, 4, 5, 5, 6, 6}, // Hungarian Minor
    {0, 0, 2, 2, 2, 3, 4, 5, 5, 6, 6, 6}, // Minor Blues
    {0, 0, 1, 2, 3, 3, 4, 4, 4, 5, 5, 0}, // Major Blues
    {0, 0, 1, 2, 2, 2, 4, 4, 5, 5, 5, 0}, // Hirajoshi
    {0, 0, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6}, // Melodic Minor
    {0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6, 6}, // Super Locrian
}};

constexpr std::array<std::uint8_t, 12> blackKeys{0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0};

// Stored type -> seven-step type, for stored values 0..18.
constexpr std::array<int, 19> sevenStepTypes{0, 1, 2, 3, 4, 5, 6, 7, 8, 0, 1, 11, 12, 13, 1, 0, 1, 17, 18};

// A C++ remainder takes the sign of the dividend, so the second step lifts negative ones: -1 stays
// -1, then becomes 11. The 64-bit parameter lets callers add to or subtract from an int root
// without overflow.
constexpr int pitchClass(std::int64_t note) noexcept
{
    return static_cast<int>(((note % 12) + 12) % 12);
}

// Rounds towards minus infinity where C++ division truncates towards zero: -1 / 7 truncates to 0
// with a remainder, the signs differ, and the result is -1. Value minus 7 times the result
// therefore stays in 0..6, which the degree arithmetic below relies on.
constexpr std::int64_t floorDivide(std::int64_t value, std::int64_t divisor) noexcept
{
    const auto quotient = value / divisor;
    return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}

// Limits instead of wrapping, so a huge transposition stops at the edge of int and does not change
// sign.
int toInt(std::int64_t value) noexcept
{
    return static_cast<int>(
        juce::jlimit<std::int64_t>(std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), value));
}

// The rule is evaluated in double, and only the stored result is rounded to float.
template <int Size, typename Rule> std::array<float, Size> buildTable(Rule rule)
{
    std::array<float, Size> table{};
    for (int i = 0; i < Size; ++i)
        table[static_cast<size_t>(i)] = static_cast<float>(rule(static_cast<double>(i)));
    return table;
}

// Built when the program loads.
const std::array<float, QXVTuningTables::highestNote + 1> noteFrequencies =
    buildTable<QXVTuningTables::highestNote + 1>([](double n)
                                                 { return 440.0 * std::exp2((n - 69.0) / 12.0); });
// Entry k is the interval of the frequency ratio k + 1: k = 1 gives 12 semitones, k = 2 about
// 19.02. Both tables are filled by dynamic initialisation, so the initialiser of a global in
// another source file can't count on finding them filled.
const std::array<float, QXVTuningTables::highestRatio + 1> ratioSemitoneTable =
    buildTable<QXVTuningTables::highestRatio + 1>([](double k) { return 12.0 * std::log2(k + 1.0); });
} // namespace

//==============================================================================
const QXVScale::Settings& QXVScale::defaultMask(int t) noexcept
{
    return (t >= 0 && t <= lastType) ? masks[static_cast<size_t>(t)] : masks.back();
}

const QXVScale::DegreeRow& QXVScale::degreeRow(int row) noexcept
{
    return degreeTable[static_cast<size_t>(juce::jlimit(0, static_cast<int>(degreeTable.size()) - 1, row))];
}

bool QXVScale::isBlackKey(int note) noexcept
{
    return blackKeys[static_cast<size_t>(pitchClass(note))] != 0;
}

int QXVScale::typeForStoredValue(int storedType) noexcept
{
    if (storedType < chromaticType)
        return 0;
    return std::min(storedType, lastType);
}

int QXVScale::sevenStepTypeForStoredValue(int storedType) noexcept
{
    // Here, unlike in typeForStoredValue, -1 doesn't survive: the chromatic type becomes 0.
    if (storedType < 0)
        return 0;
    return sevenStepTypes[static_cast<size_t>(std::min(storedType, lastType))];
}

// root and type must already hold their new values, since absoluteMask and degrees are computed
// from them here.
void QXVScale::setSettings(const Settings& newMask) noexcept
{
    mask = newMask;
    on = false;
    for (int k = 0; k < 12; ++k)
    {
        const bool step = mask[static_cast<size_t>(k)] != 0;
        // Turns a step counted from the root into a pitch class counted from C: with root 9, step
        // 3 lands on 12 mod 12 = 0. Twelve steps reach twelve different classes, so nothing of an
        // earlier mask remains.
        absoluteMask[static_cast<size_t>(pitchClass(std::int64_t{root} + k))] = step ? 1 : 0;
        on = on || step;
    }
    // An empty mask also selects row 0, so degrees holds a valid row while the scale is off. The
    // limit covers a type field that was written directly with a value out of range.
    const bool chromatic = !on || type == chromaticType;
    degrees = degreeRow(chromatic ? 0 : juce::jlimit(0, lastType, static_cast<int>(type)) + 1);
}

void QXVScale::setRootTypeAndDefaultMask(int newRoot, int newType) noexcept
{
    root = newRoot;
    // The type is limited before its mask is looked up: 25 becomes 18 and gets that scale's mask,
    // whereas defaultMask(25) would return the chromatic one.
    type = juce::jlimit(chromaticType, lastType, newType);
    setSettings(defaultMask(type));
}

bool QXVScale::contains(int note) const noexcept
{
    // The range test comes first, which also keeps the index from being negative. Notes outside
    // 0..127 are refused even if their pitch class is in the scale; this bounds the searches in
    // snapNoteToScale.
    return note >= 0 && note <= 127 && absoluteMask[static_cast<size_t>(note % 12)] != 0;
}

int QXVScale::degreeOfNote(int note) const noexcept
{
    if (!on)
        return 0;
    // Notes outside the scale get a degree too. In Minor with root 9, note 60 lies 51 above the
    // root, which is step 3 and so degree 2.
    return degrees[static_cast<size_t>(pitchClass(std::int64_t{note} - root))];
}

// Folds the note into the MIDI range, searches there in the order snapMode gives, then adds the
// removed octaves back. The result can therefore lie outside 0..127, as the input may.
int QXVScale::snapNoteToScale(int note) const noexcept
{
    if (!on)
        return note;

    // Fold into 0..127 by whole octaves (a note above 127 into 116..127).
    std::int64_t n = note;
    // The added 11 rounds the octave count up: -1 gives 12 / 12 = 1 and lands on 11, -13 gives 2
    // and lands on 11 as well.
    if (n < 0)
        n += 12 * floorDivide(-n + 11, 12);
    // 128 gives 12 / 12 = 1 octave and lands on 116; 139 also gives 1 and lands on 127.
    if (n > 127)
        n -= 12 * floorDivide(n - 116, 12);
    const std::int64_t back = std::int64_t{note} - n;
    const int folded = static_cast<int>(n);

    int snapped = folded;
    bool found = false;
    // The first hit wins: once found is set, later candidates are refused and true is returned,
    // which ends the loops and the || pairs below.
    const auto tryNote = [&](int candidate)
    {
        if (!found && contains(candidate))
        {
            snapped = candidate;
            found = true;
        }
        return found;
    };

    switch (snapMode)
    {
    case 0:
        // Down first; up only when the walk down leaves the note range.
        for (int j = 0; j <= 11 && folded - j >= 0; ++j)
            if (tryNote(folded - j))
                break;
        // From 11 upwards the walk down has met all twelve pitch classes and must have succeeded.
        // Below that it can run out at 0: if only pitch class 11 is in the scale, note 3 finds
        // nothing beneath it and goes up to 11.
        if (!found && folded - 11 < 0)
            for (int j = 0; j <= 11 && folded + j <= 127; ++j)
                if (tryNote(folded + j))
                    break;
        break;
    case 1:
    case 2:
    {
        bool upFirst = false;
        if (snapMode == 2)
        {
            const int step = pitchClass(std::int64_t{folded} - root);
            // In C major note 61 is step 1, so mode 2 takes 62 where mode 1 takes 60.
            upFirst = step == 1 || step == 3 || step == 6 || step == 7 || step == 8 || step == 10;
        }
        // Distance 0 comes first, so a scale note stays put. Near the ends of the range contains
        // refuses one direction, and the other still meets all twelve classes: from 0, the notes
        // 0..11.
        for (int j = 0; j <= 11 && !found; ++j)
        {
            if (upFirst)
                tryNote(folded + j) || tryNote(folded - j);
            else
                tryNote(folded - j) || tryNote(folded + j);
        }
        break;
    }
    default:
        break;
    }
    return toInt(snapped + back);
}

// A row may lack some degrees. In Pentatonic Minor degree 1 doesn't occur, so its lower neighbour
// 0 gives the root itself; degree 5 falls back to 4, first found at step 7, giving root + 7.
int QXVScale::noteForDegree(int degree) const noexcept
{
    const auto occurs = [this](int d)
    { return std::find(degrees.begin(), degrees.end(), d) != degrees.end(); };
    int wanted = degree;
    if (!(degree >= 0 && degree <= 6 && occurs(degree)))
    {
        for (int i = 1; i <= 6; ++i)
        {
            const int below = static_cast<int>(((std::int64_t{degree} - i) % 7 + 7) % 7);
            const int above = static_cast<int>(((std::int64_t{degree} + i) % 7 + 7) % 7);
            if (occurs(below))
            {
                wanted = below;
                break;
            }
            if (occurs(above))
            {
                wanted = above;
                break;
            }
        }
    }
    const auto found = std::find(degrees.begin(), degrees.end(), wanted);
    return found == degrees.end() ? root : root + static_cast<int>(found - degrees.begin());
}

// Moves by the difference between the two degrees' notes, in which the root cancels out. In C
// major, 64 moved by -3 has degree 2, so t = -1, octaves = -1 and r = 6: 64 - 4 - 12 + 11 = 59.
// Zero steps still snap the note.
int QXVScale::transposeByScaleDegrees(int note, int steps) const noexcept
{
    if (!on)
        return note;
    const int n = snapNoteToScale(note);
    if (steps == 0)
        return n;
    const int d = degreeOfNote(n);
    const std::int64_t t = std::int64_t{d} + steps;
    const std::int64_t octaves = floorDivide(t, 7);
    const int r = static_cast<int>(t - 7 * octaves);
    return snapNoteToScale(toInt(std::int64_t{n} - noteForDegree(d) + 12 * octaves + noteForDegree(r)));
}

int QXVScale::getScaleTuningNote(int offset) const noexcept
{
    if (!on)
        return root + 60;
    const std::int64_t octaves = floorDivide(offset, 7);
    const int r = static_cast<int>(std::int64_t{offset} - 7 * octaves);
    // Roots from 6 up start an octave lower. Root 9 gives 48 + 9 = 57 for offset 0; root 0 gives
    // 60, and in Major its offset -1 gives octave -1 and degree 6, so 48 + 11 = 59.
    const int lowRoot = root < 6 ? 1 : 0;
    return snapNoteToScale(toInt(12 * (octaves + 4 + lowRoot) + noteForDegree(r)));
}

//==============================================================================
std::uint32_t QXVPublishedScale::pack(int root, int type) noexcept
{
    const auto rootByte = static_cast<std::uint32_t>(pitchClass(root));
    // Adding 1 stores type -1 as 0, so the byte is not negative. Root 14 with type 1 packs to 2 |
    // (2 << 8) = 514.
    const auto typeByte =
        static_cast<std::uint32_t>(juce::jlimit(QXVScale::chromaticType, QXVScale::lastType, type) + 1);
    return rootByte | (typeByte << 8);
}

int QXVPublishedScale::rootOf(std::uint32_t word) noexcept
{
    return static_cast<int>(word & 0xffu) % 12;
}

int QXVPublishedScale::typeOf(std::uint32_t word) noexcept
{
    return juce::jlimit(QXVScale::chromaticType, QXVScale::lastType,
                        static_cast<int>((word >> 8) & 0xffu) - 1);
}

// A lastSeen that starts equal to the published word leaves the scale untouched at the first call.
// Packed words don't exceed 0x130B, so any larger start value forces that first update.
bool QXVPublishedScale::updateScale(QXVScale& scale, std::uint32_t& lastSeen) const noexcept
{
    const auto current = load();
    if (current == lastSeen)
        return false;
    lastSeen = current;
    scale.setRootTypeAndDefaultMask(rootOf(current), typeOf(current));
    return true;
}

//==============================================================================
float QXVTuningTables::noteFrequency(int note) noexcept
{
    return noteFrequencies[static_cast<size_t>(juce::jlimit(0, highestNote, note))];
}

float QXVTuningTables::ratioSemitones(int k) noexcept
{
    return ratioSemitoneTable[static_cast<size_t>(juce::jlimit(0, highestRatio, k))];
}

//==============================================================================
namespace
{
using SpellingMap = std::map<juce::String, juce::String>;

juce::String withSign(const char* letter, const juce::String& sign)
{
    return juce::String(letter) + sign;
}

// Sharp names to the names one letter down or up that keep the letters apart.
const SpellingMap& sharpRespellings()
{
    static const SpellingMap map = []
    {
        using namespace QXVGlyphs;
        // The last three entries move up a letter, since one letter down would take three sharps:
        // G to A sharp is three semitones.
        return SpellingMap{
            {"C", withSign("B", sharp())},
            {withSign("C", sharp()), withSign("B", doubleSharp())},
            {"D", withSign("C", doubleSharp())},
            {"E", withSign("D", doubleSharp())},
            {"F", withSign("E", sharp())},
            {withSign("F", sharp()), withSign("E", doubleSharp())},
            {"G", withSign("F", doubleSharp())},
            {"A", withSign("G", doubleSharp())},
            {"B", withSign("A", doubleSharp())},
            {withSign("A", sharp()), withSign("B", flat())},
            {withSign("D", sharp()), withSign("E", flat())},
            {withSign("G", sharp()), withSign("A", flat())},
        };
    }();
    return map;
}

const SpellingMap& flatRespellings()
{
    static const SpellingMap map = []
    {
        using namespace QXVGlyphs;
        // The last three entries go down a letter here, because the letter above would need three
        // flats.
        return SpellingMap{
            {"C", withSign("D", doubleFlat())},
            {"D", withSign("E", doubleFlat())},
            {withSign("E", flat()), withSign("F", doubleFlat())},
            {"E", withSign("F", flat())},
            {"F", withSign("G", doubleFlat())},
            {"G", withSign("A", doubleFlat())},
            {"A", withSign("B", doubleFlat())},
            {withSign("B", flat()), withSign("C", doubleFlat())},
            {"B", withSign("C", flat())},
            {withSign("G", flat()), withSign("F", sharp())},
            {withSign("D", flat()), withSign("C", sharp())},
            {withSign("A", flat()), withSign("G", sharp())},
        };
    }();
    return map;
}

// Only the first character counts, so a letter matches itself with any sign. An empty name matches
// nothing.
bool sameLetter(const juce::String& a, const juce::String& b)
{
    return a.isNotEmpty() && b.isNotEmpty() && a[0] == b[0];
}
} // namespace

void getScaleNoteNames(juce::String (&names)[7], int root, const QXVScale::Settings& mask)
{
    Settings absolute{};
    for (int k = 0; k < 12; ++k)
        absolute[static_cast<size_t>(pitchClass(std::int64_t{root} + k))] = mask[static_cast<size_t>(k)] != 0;
    const auto both = [&](int a, int b)
    { return absolute[static_cast<size_t>(a)] && absolute[static_cast<size_t>(b)]; };

    int sharpConflicts = 0;
    // Each pair would share a letter when spelled with sharps: 0 and 1 would be C and C sharp.
    for (const auto& [a, b] : {std::pair{0, 1}, {2, 3}, {5, 6}, {7, 8}, {9, 10}})
        sharpConflicts += both(a, b) ? 1 : 0;
    int flatConflicts = 0;
    // With flats the clashing pairs shift by one: 1 and 2 would be D flat and D.
    for (const auto& [a, b] : {std::pair{1, 2}, {3, 4}, {6, 7}, {8, 9}, {10, 11}})
        flatConflicts += both(a, b) ? 1 : 0;

    bool useSharps = sharpConflicts == 0;
    bool respell = false;
    if (sharpConflicts > 0 && flatConflicts > 0)
    {
        // The spelling with fewer clashes wins, flats on a tie. G harmonic minor has two sharp
        // clashes (2 with 3, 9 with 10) and one flat clash (6 with 7), so it takes flats, and the
        // final G flat is respelled as F sharp.
        useSharps = flatConflicts > sharpConflicts;
        respell = true;
    }
    const auto& chosen = useSharps ? QXVOptionLists::noteNamesSharp() : QXVOptionLists::noteNamesFlat();
    const auto& respellings = useSharps ? sharpRespellings() : flatRespellings();

    for (auto& name : names)
        name = {};
    int count = 0;
    // Starts at the root, not at C, and stops after seven names, so a fuller mask loses its upper
    // notes.
    for (int k = 0; k < 12 && count < 7; ++k)
    {
        const int pc = pitchClass(std::int64_t{root} + k);
        if (absolute[static_cast<size_t>(pc)])
            names[count++] = chosen[pc];
    }

    // With at least two names the last one is not the first, so the root keeps its plain name
    // below.
    if (!respell || count < 2)
        return;
    const auto respellIfKnown = [&](juce::String& name)
    {
        const auto found = respellings.find(name);
        if (found != respellings.end())
            name = found->second;
    };
    // Runs upwards, so each name is compared with a neighbour that may already have been
    // respelled.
    for (int i = 1; i < count; ++i)
        if (sameLetter(names[i], names[i - 1]))
            respellIfKnown(names[i]);
    // The scale repeats at the octave, which makes the last name a neighbour of the root.
    if (sameLetter(names[count - 1], names[0]))
        respellIfKnown(names[count - 1]);
}
