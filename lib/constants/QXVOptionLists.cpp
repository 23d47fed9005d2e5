/*
 * Keeps the option lists together in one constant Group, which the first call to a list accessor
 * builds whole. Simple lists are written out as member initialisers; those that need glyphs, or
 * that join other lists, are filled in the constructor body. The accessors then return references
 * to the members, so callers share the same lists and copy nothing. Some lists are matched by
 * position with another list or with texts elsewhere, so the order of entries matters as much as
 * their wording.
 */
#include "QXVOptionLists.h"

#include "constants/QXVGlyphs.h"
#include "constants/QXVNodeClassNames.h"
#include "constants/QXVNodeKindConstants.h"

namespace QXVOptionLists
{
namespace
{
QXVConstructionCounter builds;

// Copies the entries from first up to but not including end, each with the prefix in front. An
// index past the list's end would add the bare prefix, because StringArray returns an empty text
// there.
juce::StringArray withPrefix(const juce::StringArray& list, int first, int end, const char* prefix)
{
    juce::StringArray result;
    for (int i = first; i < end; ++i)
        result.add(prefix + list[i]);
    return result;
}

juce::StringArray classNamesByType()
{
    juce::StringArray names;
    // The length is passed along with the characters, so a name does not have to end in a zero.
    for (const auto name : QXVNodeClassNames::byType)
        names.add(juce::String(name.data(), name.size()));
    return names;
}

juce::StringArray reversed(const juce::StringArray& list)
{
    juce::StringArray result;
    // The decrement happens inside the test, so the loop starts at the last entry, still handles
    // entry 0 and does not run for an empty list.
    for (int i = list.size(); --i >= 0;)
        result.add(list[i]);
    return result;
}

// Takes just the five black-key names, in the order they follow C; the white keys are the same in
// all three note lists.
juce::StringArray noteNames(const juce::String& a, const juce::String& b, const juce::String& c,
                            const juce::String& d, const juce::String& e)
{
    juce::StringArray list;
    makeNoteNameArray(list, "C", a, b, c, d, e);
    return list;
}

// Members in declaration order; each is built from those before it.
struct Group
{
    juce::Rectangle<int> mainViewPanelBounds{80, 496, 1020, 73};
    juce::StringArray chordVoicingNames{"Root",     "1st Inv.", "2nd Inv.", "3rd Inv.",   "4th Inv.",
                                        "Spread 1", "Spread 2", "Stacked",  "Super Sus.", "Low Power"};
    juce::StringArray scaleNames{"Major",
                                 "Minor",
                                 "Harmonic Major",
                                 "Harmonic Minor",
                                 "Dorian",
                                 "Phrygian",
                                 "Lydian",
                                 "Mixolydian",
                                 "Locrian",
                                 "Pentatonic Major",
                                 "Pentatonic Minor",
                                 "Phrygian Dominant",
                                 "Lydian Dominant",
                                 "Hungarian Minor",
                                 "Minor Blues",
                                 "Major Blues",
                                 "Hirajoshi",
                                 "Melodic Minor",
                                 "Super Locrian"};
    juce::StringArray noteNamesSharp;
    juce::StringArray noteNamesFlat;
    juce::StringArray noteNamesSharpFlat;
    juce::StringArray nodeClassNames = classNamesByType();

    // Sorted by real length, which is why triplets and dotted values interleave: 1/64 T lasts 1/96
    // of a whole note and 1/128 D lasts 1/85.3, so both fall between 1/128 and 1/64.
    juce::StringArray syncRateLabels{"1/128",  "1/64 T",  "1/128 D", "1/64",  "1/32 T", "1/64 D",  "1/32",
                                     "1/16 T", "1/32 D",  "1/16",    "1/8 T", "1/16 D", "1/8",     "1/4 T",
                                     "1/8 D",  "1/4",     "1/2 T",   "1/4 D", "1/2",    "1 Bar T", "1/2 D",
                                     "1 Bar",  "1 Bar D", "2 Bar",   "3 Bar", "4 Bar",  "6 Bar",   "8 Bar",
                                     "12 Bar", "16 Bar",  "32 Bar"};
    // Written out instead of using reversed(), because two labels differ from the list above: "1.5
    // Bar" stands where the mirror image would have "1 Bar D", and "1/1 T" where it would have "1
    // Bar T". A change to either list has to be carried over to the other by hand.
    juce::StringArray syncRateLabelsInverted{
        "32 Bar",  "16 Bar", "12 Bar", "8 Bar",  "6 Bar",   "4 Bar",  "3 Bar",  "2 Bar",
        "1.5 Bar", "1 Bar",  "1/2 D",  "1/1 T",  "1/2",     "1/4 D",  "1/2 T",  "1/4",
        "1/8 D",   "1/4 T",  "1/8",    "1/16 D", "1/8 T",   "1/16",   "1/32 D", "1/16 T",
        "1/32",    "1/64 D", "1/32 T", "1/64",   "1/128 D", "1/64 T", "1/128"};
    juce::StringArray syncRateWholeLabels{"1/128", "1/64",   "1/32",   "1/16",  "1/8",   "1/4",
                                          "1/2",   "1 Bar",  "2 Bar",  "3 Bar", "4 Bar", "6 Bar",
                                          "8 Bar", "12 Bar", "16 Bar", "32 Bar"};
    juce::StringArray syncRateWholeLabelsInverted = reversed(syncRateWholeLabels);
    juce::StringArray syncRateTripletLabels{"1/128 T", "1/64 T", "1/32 T", "1/16 T",
                                            "1/8 T",   "1/4 T",  "1/2 T",  "1 Bar T"};
    juce::StringArray syncRateTripletLabelsInverted = reversed(syncRateTripletLabels);
    juce::StringArray syncRateDottedLabels{"1/128 D", "1/64 D", "1/32 D", "1/16 D",
                                           "1/8 D",   "1/4 D",  "1/2 D",  "1 Bar D"};
    juce::StringArray syncRateDottedLabelsInverted = reversed(syncRateDottedLabels);
    // Both bipolar lists stay empty until the constructor body joins them from the two full lists.
    juce::StringArray syncRateBipolarLabels;
    juce::StringArray syncRateBipolarLabelsInverted;
    // Not sorted throughout: the speeds rise from "Freeze" to "x4" with "Off" at position 7, but
    // "x1/16" comes last at position 12. Moving it to its sorted place would shift the positions
    // of the entries after it.
    juce::StringArray syncSpeedLabels{"Freeze", "x1/8", "x1/4", "x1/3", "x1/2", "x2/3", "x3/4",
                                      "Off",    "x1.5", "x2",   "x3",   "x4",   "x1/16"};

    juce::StringArray tuningModeNames{"Key", "Fixed", "Ratio", "Scale"};
    // getSampleScrubModeHelpText() describes these modes by position, so a new order here needs
    // the same change there.
    juce::Array<juce::String> samplePlayModeNames;
    juce::StringArray directionNames;
    juce::StringArray granularTriggerModeNames{"Even", "Trigger", "Random", "Waves", "Strike"};
    juce::StringArray smartOscSpectrumNames{"Tilt", "Flat", "Even", "Odd", "Mix"};
    juce::StringArray smartOscShapeNames{"Smooth",      "Soft Saw",       "Soft Square",  "Soft Multi",
                                         "Stacked Saw", "Stacked Square", "Stacked Multi"};
    juce::StringArray glideModeNames{"Legato", "Release", "Always"};
    juce::StringArray modulationSourceNames{"NIL", "Feedback", "Osc A", "Osc B",    "Granular",
                                            "Sub", "Sampler",  "Noise", "Filter 1", "Filter 2"};
    // Paired by position with viewNames: "Play" selects 3, "Engine" 0 and "Explore" 2. The two
    // lists must keep the same length and order.
    juce::Array<int> viewNumbers{3, 0, 2};
    juce::StringArray viewNames{"Play", "Engine", "Explore"};
    juce::StringArray flangerModeNames{"Classic", "Hollow", "Vapor"};

    // Runs after the member initialisers, so the label lists read below are already complete.
    Group()
    {
        builds.count();
        using namespace QXVGlyphs;
        const auto& s = sharp();
        const auto& f = flat();
        // The sharp names take the letter below each black key and the flat names the letter above
        // it, so position 1 is C sharp in one list and D flat in the other.
        noteNamesSharp = noteNames("C" + s, "D" + s, "F" + s, "G" + s, "A" + s);
        noteNamesFlat = noteNames("D" + f, "E" + f, "G" + f, "A" + f, "B" + f);
        const auto both = [&](const char* lower, const char* upper) { return lower + s + "/" + upper + f; };
        noteNamesSharpFlat =
            noteNames(both("C", "D"), both("D", "E"), both("F", "G"), both("G", "A"), both("A", "B"));

        // Entries 0 to 27 run from "-1/128" to "-8 Bar". The limit of 28 leaves out the 12, 16 and
        // 32 bar rates.
        syncRateBipolarLabels = withPrefix(syncRateLabels, 0, 28, "-");
        syncRateBipolarLabels.add("0 Bar");
        // Starts at entry 3, "8 Bar", and takes 28 entries down to "1/128". Positions 28 - k and
        // 28 + k therefore hold the same rate with opposite signs: 27 is "-8 Bar" and 29 is "8
        // Bar". Changing one limit without the other would break this symmetry.
        syncRateBipolarLabels.addArray(syncRateLabelsInverted, 3, 28);
        // This list keeps all 31 rates on each side: "-32 Bar" at 0 to "-1/128" at 30, then "0" at
        // 31, then "1/128" at 32 to "32 Bar" at 62. As the sides come from different lists, "-1.5
        // Bar" faces "1 Bar D".
        syncRateBipolarLabelsInverted = withPrefix(syncRateLabelsInverted, 0, 31, "-");
        syncRateBipolarLabelsInverted.add("0");
        syncRateBipolarLabelsInverted.addArray(syncRateLabels);

        samplePlayModeNames.add("One-Shot");
        samplePlayModeNames.add("Loop " + arrowRight());
        samplePlayModeNames.add("Loop " + arrowRight() + " " + arrowLeft());
        makeRandomOptionList(directionNames, arrowRight(), arrowLeft());
    }
};

const Group& group()
{
    // C++ makes the initialisation of a local static thread-safe, so even simultaneous first calls
    // build a single instance.
    static const Group instance;
    return instance;
}
} // namespace

// Replaces whatever the list held. The names are read after the list has been cleared, so none of
// them may be a reference to one of its own entries.
void makeNoteNameArray(juce::StringArray& list, const juce::String& c, const juce::String& black1,
                       const juce::String& black2, const juce::String& black3, const juce::String& black4,
                       const juce::String& black5)
{
    list.clearQuick();
    for (const auto& name : {c, black1, juce::String("D"), black2, juce::String("E"), juce::String("F"),
                             black3, juce::String("G"), black4, juce::String("A"), black5, juce::String("B")})
        list.add(name);
}

// The first text is passed by value and moved into the list. The second is a reference read after
// the clearing, so it must not refer to an entry of the same list.
void makeRandomOptionList(juce::StringArray& list, juce::String first, const juce::String& second)
{
    list.clearQuick();
    list.add(std::move(first));
    list.add(second);
    list.add("Random");
}

// clang-format off
const juce::Rectangle<int>& mainViewPanelBounds()         { return group().mainViewPanelBounds; }
const juce::StringArray& chordVoicingNames()              { return group().chordVoicingNames; }
const juce::StringArray& scaleNames()                     { return group().scaleNames; }
const juce::StringArray& noteNamesSharp()                 { return group().noteNamesSharp; }
const juce::StringArray& noteNamesFlat()                  { return group().noteNamesFlat; }
const juce::StringArray& noteNamesSharpFlat()             { return group().noteNamesSharpFlat; }
const juce::StringArray& nodeClassNames()                 { return group().nodeClassNames; }
const juce::StringArray& syncRateLabels()                 { return group().syncRateLabels; }
const juce::StringArray& syncRateLabelsInverted()         { return group().syncRateLabelsInverted; }
const juce::StringArray& syncRateWholeLabels()            { return group().syncRateWholeLabels; }
const juce::StringArray& syncRateWholeLabelsInverted()    { return group().syncRateWholeLabelsInverted; }
const juce::StringArray& syncRateTripletLabels()          { return group().syncRateTripletLabels; }
const juce::StringArray& syncRateTripletLabelsInverted()  { return group().syncRateTripletLabelsInverted; }
const juce::StringArray& syncRateDottedLabels()           { return group().syncRateDottedLabels; }
const juce::StringArray& syncRateDottedLabelsInverted()   { return group().syncRateDottedLabelsInverted; }
const juce::StringArray& syncRateBipolarLabels()          { return group().syncRateBipolarLabels; }
const juce::StringArray& syncRateBipolarLabelsInverted()  { return group().syncRateBipolarLabelsInverted; }
const juce::StringArray& syncSpeedLabels()                { return group().syncSpeedLabels; }
const juce::StringArray& tuningModeNames()                { return group().tuningModeNames; }
const juce::Array<juce::String>& samplePlayModeNames()    { return group().samplePlayModeNames; }
const juce::StringArray& directionNames()                 { return group().directionNames; }
const juce::StringArray& granularTriggerModeNames()       { return group().granularTriggerModeNames; }
const juce::StringArray& smartOscSpectrumNames()          { return group().smartOscSpectrumNames; }
const juce::StringArray& smartOscShapeNames()             { return group().smartOscShapeNames; }
const juce::StringArray& glideModeNames()                 { return group().glideModeNames; }
const juce::StringArray& modulationSourceNames()          { return group().modulationSourceNames; }
const juce::Array<int>& viewNumbers()                     { return group().viewNumbers; }
const juce::StringArray& viewNames()                      { return group().viewNames; }
const juce::StringArray& flangerModeNames()               { return group().flangerModeNames; }
// clang-format on

int constructionCount()
{
    // Reads the counter without going through group(), so asking for the count does not itself
    // build the lists.
    return builds.get();
}
} // namespace QXVOptionLists
