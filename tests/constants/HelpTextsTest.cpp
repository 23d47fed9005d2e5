/*
 * Checks the help texts in QXVHelpTexts against tables written out here: their number, order,
 * titles, layout, wording, and how often they are built and copied. The catalogue tests walk
 * helpTextIndex(), whose entries point at the constants themselves, convert a text to UTF-8 and
 * compare bytes or lines. textEntries() first leaves out the list entry, which has no text to
 * dereference, and optionEntries() reduces the bulleted part of a text to names and line counts. A
 * change to a title, an option or a hand-placed line break therefore has to be matched in the
 * tables that mention it. The last two tests leave the wording aside and look at construction
 * counts and at concurrent reading.
 */
#include "HelpTextForm.h"
#include "HelpTextIndex.h"

#include "TessalyAudioProcessor.h"
#include "constants/QXVGlyphs.h"
#include "constants/QXVHelpTexts.h"
#include "constants/QXVOptionLists.h"
#include "constants/QXVSharedConstants.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

using tessaly::test::HelpTextEntry;
using tessaly::test::helpTextIndex;
using tessaly::test::HelpTextKind;

namespace
{
using tessaly::test::bulletUtf8;
using tessaly::test::decodeUtf8;
using tessaly::test::linesOf;
using tessaly::test::startsWith;
using tessaly::test::sunUtf8;
using tessaly::test::utf8;

// UTF-8 form of the single code point U+E131: the bytes EE 84 B1 carry the bits 1110, 000100 and
// 110001, which join to 0xE131. It opens the caution lines.
const std::string privateE131Utf8 = "\xEE\x84\xB1";

// Looks only at the start of the line, so a bullet line without a name or colon still counts as an
// option; FormOfEveryText checks the rest of its shape.
bool isOptionLine(const std::string& line)
{
    return startsWith(line, bulletUtf8);
}

// Tests for three literal blanks, the same characters that HelpTextGlyphs expects from
// QXVGlyphs::indent(). A line that is indented further also matches here and has to be ruled out
// by the caller.
bool isContinuationLine(const std::string& line)
{
    return startsWith(line, "   ");
}

// The option entries of a text: each entry's name (the words between the
// bullet and the first colon) and its number of continuation lines.
struct OptionEntry
{
    // Empty when the option line has no colon.
    std::string name;
    // Counts only the indented lines that follow the option line without a gap, so an option that
    // fits on one line has 0.
    int continuationLines;
};

// Walks the lines with one flag that tells whether an option is still open. A bullet line starts a
// new entry, an indented line right after it adds to that entry's count, and any other line, a
// blank one included, closes it. "Ring Mod" in the Shift Style text is followed by two indented
// lines and a blank one, so it becomes {"Ring Mod", 2}.
std::vector<OptionEntry> optionEntries(const std::string& text)
{
    std::vector<OptionEntry> entries;
    // Stays false until the first bullet, which keeps entries.back() below from being called on an
    // empty vector.
    bool inEntry = false;
    for (const auto& line : linesOf(text))
    {
        if (isOptionLine(line))
        {
            const auto colon = line.find(':');
            // Skips the bullet's bytes and the blank behind it. The size is in bytes, as are the
            // offsets that find() returns, so the two can be subtracted.
            const auto nameStart = bulletUtf8.size() + 1;
            // A missing colon still adds an entry, with an empty name, so the option shows up as a
            // mismatch in the name tables instead of disappearing.
            entries.push_back(
                {colon == std::string::npos ? std::string() : line.substr(nameStart, colon - nameStart), 0});
            inEntry = true;
        }
        else if (inEntry && isContinuationLine(line))
            ++entries.back().continuationLines;
        else
            inEntry = false;
    }
    return entries;
}

// Callers dereference entry->text without a check, which holds because only list entries have a
// null text, as SizeKindsAndGroupTable verifies. The pointers refer to the elements of the index
// itself, in catalogue order, and are valid only as long as those elements stay in place.
std::vector<const HelpTextEntry*> textEntries()
{
    std::vector<const HelpTextEntry*> entries;
    for (const auto& entry : helpTextIndex())
        if (entry.kind != HelpTextKind::list)
            entries.push_back(&entry);
    return entries;
}

// Takes the group as well as the title because a title alone is not unique: "Position", for
// instance, occurs in groups 3 and 9.
const HelpTextEntry& entryTitled(int group, const std::string& title)
{
    return tessaly::test::entryTitled(helpTextIndex(), group, title);
}

// The titles of the catalogue as the listings give them, in catalogue order.
const char* const catalogueTitles[] = {
    // Frequency shifter, sound sources and oscillators (rows 1 to 107).
    "FM Source", "FM Ratio", "FM Filter", "FM Amount", "Shift Style", "Stereo Mode", "Frequency Range",
    "Frequency", "Frequency Spread", "Stereo Width", "Soft Sync", "Invert Left Frequency",
    "Invert Right Frequency", "Feedback Amount", "Cross Feedback", "Feedback Time", "Time Sync",
    "Filter Bandwidth", "Filter Frequency", "Modulation Type", "Position", "Speed", "Speed Sync",
    "STEREO Offset", "Offset Sync", "Rate", "Rate Mode", "Layer Span", "Bipolar Span", "Spray", "Grain Size",
    "Grain Shape", "Grain Shape Skew", "Grain Layers", "Layer Pattern", "Punch", "Grain Direction",
    "Sample Import", "Warp Mode", "Fade In", "Fade Out", "Crossfade", "Start", "End", "Loop Start",
    "Start Link", "Flex Speed", "Speed Mode", "Source Material", "Source BPM", "Random Start", "(list)",
    "Solo", "Direct Out", "Engine Output Level", "Octave", "Semitone", "Fixed Note", "Tuning Ratio",
    "Scale Tuning Offset", "Tuning Mode", "Pitch", "Fine Tune", "Pan", "Level", "Oscillator Phase",
    "Random Phase", "Root Note", "Sample Reverse", "Sample Gain", "Filter Mode", "Filter Cutoff",
    "Unison Voices", "Unison Detune", "Unison Width", "Sub Waveform", "Width", "Spectra Mode", "Spectra",
    "Drive Type", "Drive Amount", "Knock Amount", "Knock Decay", "Detune", "Detune Modulation", "Direct Out",
    "Sub Lock", "Sub Lock Range", "Partials", "Monophonic Mode", "Position", "Wave Effect Type",
    "Wave Effect Amount", "Warp Effect Type", "Warp Effect Amount", "Wavetable Blend", "Waveform Fade",
    "Fundamental", "Slicing Options", "Wavetable Import", "Slice Instrument", "Slice Synth",
    "Import Existing Wavetable", "Slice With Pitch", "Enter MIDI Note", "Arpeggiator", "Rhythmic Pattern",
    // Arpeggiator to the first envelope texts (58 entries).
    "One-Shot Mode", "Steps", "Shift", "Alternate Steps", "Step Offset", "Note Pattern", "Step Length",
    "Rate", "Rate Sync", "Skip", "Swing", "Rhythm Start", "Exponential Curve", "Chord Generator",
    "Chord Set Preset", "Scale Degree", "Chord Type", "Chord Voicing", "Strum", "Randomize Chord",
    "Drop Root", "Drop Third", "Drop Fifth", "Add Seventh", "Add Ninth", "Add Root Above", "Add Third Above",
    "Add Fifth Above", "Add Seventh Above", "Add Ninth Above", "Add Root Below", "Add Third Below",
    "Add Fifth Below", "Add Seventh Below", "Add Ninth Below", "Scale Root", "Scale", "Scale Lock",
    "Global Pitch", "Glide", "Voices", "Legato Mode", "Cloud Mode", "Cloud Status", "User Content",
    "Favorites", "Downloads", "Tooltip Mode", "Save Preset", "Save Subpreset", "Random Preset",
    "Random Subpreset", "Envelope Mode", "Envelope Sync", "Attack Time", "Hold Time", "Decay Time",
    "Sustain Level",
    // The rest of the envelope to the modulation controls (43 entries).
    "Release Time", "Time Scale", "Automatic Time Scale", "Curve Editor", "Curve Rate", "Rate Sync",
    "Randomize Curve", "Save Curve Preset", "Shape Tool Slope", "Invert Shape Tools",
    "Horizontal Grid Division", "Vertical Grid Division", "Clear Curve", "Snap To Grid", "Undo", "Redo",
    "Invert Level", "Attack Time", "Release Time", "Follower Sync", "Envelope Gain", "Follower Source",
    "Input Min", "Input Max", "Output Min", "Output Max", "Key Mod Mode", "LFO Rate", "Rate Sync",
    "LFO Shape", "Shape Snap", "LFO Randomize", "Rate Mode", "Phase", "Fade", "Modulation Slider",
    "Depth Modulation Slider", "View Modulation Connections", "Modulator Type", "Drag and drop modulation",
    "Level", "Level", "Trigger Mode",
    // Distortion effect and its multi-band controls (20 entries).
    "Input Drive", "Auto Gain", "Squash", "Tone", "Bass Boost", "Resonance", "Resonance Frequency",
    "Resonance Tune", "Damping Filter", "Blend", "Two-Stage", "Positive Distortion Shape",
    "Negative Distortion Shape", "Shape Link", "Negative Distortion Type", "Positive Distortion Type",
    "Blend Mode", "Multi-Band Active", "Refilter Mode", "Solo Band"};
} // namespace

// Counts the entries twice, once per group and once overall, so that an entry moved to another
// group fails even though the totals still agree. The totals fit together as 208 titled + 19
// one-line + 1 list = 228.
TEST(HelpTextCatalogue, SizeKindsAndGroupTable)
{
    const auto& index = helpTextIndex();
    ASSERT_EQ(index.size(), 228u);

    // The zero defaults matter: the array of actual counts below is declared without an
    // initializer and is then only added to.
    struct Counts
    {
        int titled = 0, oneLine = 0, composite = 0;
        bool operator==(const Counts& other) const
        {
            return titled == other.titled && oneLine == other.oneLine && composite == other.composite;
        }
    };
    // Titled, one-line and composite texts per group; group 4's composite
    // count includes the loop-mode list.
    const Counts expected[QXVHelpTexts::numGroups] = {
        {17, 2, 2}, {1, 0, 0}, {17, 0, 1}, {14, 0, 4}, {15, 0, 1}, {5, 0, 0},  {3, 0, 0}, {15, 0, 0},
        {8, 0, 0},  {7, 0, 1}, {15, 0, 0}, {7, 15, 2}, {7, 0, 0},  {4, 1, 0},  {5, 0, 2}, {9, 0, 1},
        {13, 0, 3}, {6, 0, 0}, {5, 0, 1},  {8, 0, 0},  {7, 1, 2},  {17, 0, 3}, {3, 0, 0}};
    // Group n is counted at position n - 1, since group numbers start at 1.
    Counts actual[QXVHelpTexts::numGroups];
    int previousGroup = 1, titled = 0, oneLine = 0, lists = 0, composites = 0;
    for (const auto& entry : index)
    {
        // From one entry to the next the group may stay the same or rise by one. Together with the
        // start at 1 and the check after the loop that the last group is numGroups, this proves
        // that the groups are in order and that none is empty.
        ASSERT_GE(entry.group, previousGroup) << entry.title;
        ASSERT_LE(entry.group, previousGroup + 1) << entry.title;
        previousGroup = entry.group;
        auto& counts = actual[entry.group - 1];
        // Each comparison yields a bool that adds 0 or 1, so an entry raises only the counters it
        // belongs to.
        counts.titled += entry.kind == HelpTextKind::titled;
        counts.oneLine += entry.kind == HelpTextKind::oneLine;
        counts.composite += entry.composite;
        titled += entry.kind == HelpTextKind::titled;
        oneLine += entry.kind == HelpTextKind::oneLine;
        lists += entry.kind == HelpTextKind::list;
        // Leaves the list out, unlike the per-group count above. The composite column of the table
        // therefore adds up to 23, while this total is 22.
        composites += entry.composite && entry.kind != HelpTextKind::list;
        // Compares two conditions, so it fails both for a list that has a text and for a titled or
        // one-line entry that lacks one.
        EXPECT_EQ(entry.text == nullptr, entry.kind == HelpTextKind::list) << entry.title;
        EXPECT_FALSE(entry.kind == HelpTextKind::oneLine && entry.composite) << entry.title;
    }
    EXPECT_EQ(previousGroup, QXVHelpTexts::numGroups);
    EXPECT_EQ(titled, 208);
    EXPECT_EQ(oneLine, 19);
    EXPECT_EQ(lists, 1);
    EXPECT_EQ(composites, 22);
    // Counts has no stream operator, so the comparison is made with EXPECT_TRUE and the message
    // prints the three actual numbers by hand.
    for (int group = 0; group < QXVHelpTexts::numGroups; ++group)
        EXPECT_TRUE(actual[group] == expected[group])
            << "group " << group + 1 << ": " << actual[group].titled << " titled, " << actual[group].oneLine
            << " one-line, " << actual[group].composite << " composite";
}

TEST(HelpTextCatalogue, TitlesInCatalogueOrder)
{
    const auto& index = helpTextIndex();
    // Has to stop the test on a mismatch, because the loop uses one index for both sequences and
    // would read past the end of the shorter title array.
    ASSERT_EQ(std::size(catalogueTitles), index.size());
    for (size_t i = 0; i < index.size(); ++i)
    {
        const auto& entry = index[i];
        // Compares the characters; a plain equality check on two C strings would compare their
        // addresses. The list entry is covered too, under the title "(list)".
        EXPECT_STREQ(entry.title, catalogueTitles[i]) << "entry " << i + 1;
        if (entry.text == nullptr)
            continue;
        // The title is the text up to its first line break (the whole of a one-line text).
        const auto text = utf8(*entry.text);
        EXPECT_EQ(text.substr(0, text.find('\n')), entry.title) << "entry " << i + 1;
    }
}

// Both sides are vectors of pairs, not maps, so the order of the texts, the order of the options
// within a text and repeated titles all count. "Rate Mode" is listed once although two texts bear
// that title, because only one of them has options.
TEST(HelpTextCatalogue, OptionNamesOfEveryListingText)
{
    const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
        {"Shift Style", {"Freq Shift", "Ring Mod", "Amp Mod"}},
        {"Frequency Range", {"Fast", "Tuned", "Slow", "BPM"}},
        {"Rate Mode", {"Free", "Sync", "Key"}},
        {"Sample Import", {"Import Sample", "Import Pack"}},
        {"Warp Mode", {"Repitch", "Flex"}},
        {"Speed Mode", {"Free", "Ratio"}},
        {"Tuning Mode", {"Key", "Fixed", "Ratio", "Scale"}},
        {"Wavetable Import", {"Import Wavetable", "Import Pack"}},
        {"Chord Type", {"Natural", "Sus Low", "Sus High"}},
        {"Chord Voicing", {"Inversions", "Creative"}},
        {"Envelope Mode", {"Standard", "One-Shot", "Loop"}},
        {"Curve Editor",
         {"Move Off Grid", "Straighten Curve", "Move Segment", "Delete Selection", "Delete Point"}},
        {"Randomize Curve",
         {"Smooth", "Linear", "Chaos", "Steps", "Segments", "Gates", "Ramp Down", "Ramp Up"}},
        {"Horizontal Grid Division", {"Standard", "Triplet", "Odd"}},
        {"Key Mod Mode", {"Standard", "MPE"}},
        {"Trigger Mode", {"Free", "Trigger", "One-Shot"}},
        {"Negative Distortion Type", {"Waveshape", "Wavefold", "Noise", "Bit Depth", "Sample Rate"}},
        {"Positive Distortion Type", {"Waveshape", "Wavefold", "Noise", "Bit Depth", "Sample Rate"}},
        {"Blend Mode", {"Hard", "Smooth"}},
    };
    std::vector<std::pair<std::string, std::vector<std::string>>> actual;
    size_t entries = 0;
    for (const auto* entry : textEntries())
    {
        // A text without options is skipped, not recorded as empty. If it later gains a bullet
        // line, it appears in the actual list and the comparison fails.
        const auto options = optionEntries(utf8(*entry->text));
        if (options.empty())
            continue;
        std::vector<std::string> names;
        for (const auto& option : options)
            names.push_back(option.name);
        entries += names.size();
        actual.emplace_back(entry->title, names);
    }
    EXPECT_EQ(actual, expected);
    // Sum of the options over the 19 texts in the table, kept as a cross-check on the table
    // itself.
    EXPECT_EQ(entries, 63u);
}

// Applies the layout rules to each text in three passes: title and ending, then single code
// points, then lines. Exceptions are collected in sets and maps and compared after the loop, so a
// text that stops being an exception fails as well as one that becomes one. A failed ASSERT ends
// the whole test, leaving later texts unchecked, and is used where the following code would read
// out of bounds or work on undecoded data.
TEST(HelpTextCatalogue, FormOfEveryText)
{
    const std::set<char32_t> allowedNonAscii = {0x2022, 0x2600, 0xE131, 0x2190, 0x2192};
    // The plain texts whose paragraphs carry line breaks placed by hand.
    const std::set<std::string> handBroken = {
        "Modulation Type", "Crossfade",       "Random Start", "Filter Mode", "Unison Detune",
        "Enter MIDI Note", "Chord Generator", "Global Pitch", "Glide",       "Envelope Sync"};
    // Filled by the line length check near the end of the loop and compared with handBroken
    // afterwards.
    std::set<std::string> actualHandBroken;
    // Number of marked lines per title, one map for each kind of mark.
    std::map<std::string, int> sunTexts, cautionTexts;

    for (const auto* entry : textEntries())
    {
        // Adds the title to each failure message raised in this pass of the loop; most checks
        // below would otherwise not tell which text failed.
        SCOPED_TRACE(entry->title);
        const auto text = utf8(*entry->text);
        const std::string title = entry->title;

        if (entry->kind == HelpTextKind::oneLine)
        {
            EXPECT_EQ(text, title);
        }
        else
        {
            // The title must be followed by one blank line. This check and the next make sure that
            // the character at title.size() + 2, the first of the body, exists.
            ASSERT_TRUE(startsWith(text, title + "\n\n"));
            ASSERT_GT(text.size(), title.size() + 2);
            // A line break here would mean a second blank line under the title.
            EXPECT_NE(text[title.size() + 2], '\n');
        }
        EXPECT_EQ(title.find('\n'), std::string::npos);
        EXPECT_EQ(text.find('\t'), std::string::npos);
        EXPECT_EQ(text.find('\r'), std::string::npos);

        // Only "Modulation Slider" ends with a line break: with exactly two.
        if (title == "Modulation Slider")
        {
            // Guarantees that the index size() - 3 used below does not wrap around.
            ASSERT_GE(text.size(), 3u);
            EXPECT_EQ(text.substr(text.size() - 2), "\n\n");
            // With the last two characters known to be line breaks, a third one here would make
            // the ending longer than allowed.
            EXPECT_NE(text[text.size() - 3], '\n');
        }
        else
            EXPECT_NE(text.back(), '\n');

        std::vector<char32_t> codePoints;
        // The bytes are tested by two decoders: the test helper, which also delivers the code
        // points for the loop below, and JUCE's own validity check.
        ASSERT_TRUE(decodeUtf8(text, codePoints));
        EXPECT_TRUE(juce::CharPointer_UTF8::isValidString(text.c_str(), static_cast<int>(text.size())));
        bool nonAscii = false;
        for (auto c : codePoints)
        {
            if (c >= 0x80)
            {
                nonAscii = true;
                // Printed in hexadecimal so that a stray character can be compared directly with
                // the code points in the set.
                EXPECT_EQ(allowedNonAscii.count(c), 1u) << std::hex << static_cast<uint32_t>(c);
            }
            else
                EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << static_cast<int>(c);
        }
        // Every glyph comes from a composite's pieces; plain texts are ASCII.
        EXPECT_EQ(nonAscii, entry->composite);

        const auto lines = linesOf(text);
        for (size_t i = 0; i < lines.size(); ++i)
        {
            const auto& line = lines[i];
            // Three blanks stand only at a line's start, continuing an option entry.
            const auto blanks = line.find("   ");
            if (blanks != std::string::npos)
            {
                EXPECT_EQ(blanks, 0u) << line;
                // Fails for a fourth blank and also for a line that consists of the three blanks
                // alone, since the fallback value is itself a blank.
                EXPECT_NE(line.size() > 3 ? line[3] : ' ', ' ') << line;
                // Starting the search at 1 finds a second run of three blanks further along the
                // line, which find() above would not report.
                EXPECT_EQ(line.find("   ", 1), std::string::npos) << line;
                // Protects the access to lines[i - 1] in the next check.
                ASSERT_GT(i, 0u);
                // Looking back one line is enough: an indented line is accepted only after another
                // accepted one or after a bullet line, so the chain leads back to an option.
                EXPECT_TRUE(isOptionLine(lines[i - 1]) || isContinuationLine(lines[i - 1])) << line;
            }
            // "<bullet> Name: explanation"; the bullet opens a line and nothing else.
            const auto bulletAt = line.find(bulletUtf8);
            if (bulletAt != std::string::npos)
            {
                EXPECT_EQ(bulletAt, 0u) << line;
                EXPECT_EQ(line.find(bulletUtf8, 1), std::string::npos) << line;
                // From here on offsets count from the end of the bullet. For " Fast: Audio rate"
                // the colon is at 5, the name is the four characters from 1, the blank is at 6 and
                // the explanation starts at 7.
                const auto rest = line.substr(bulletUtf8.size());
                const auto colon = rest.find(':');
                ASSERT_NE(colon, std::string::npos) << line;
                const auto name = rest.substr(1, colon - 1);
                EXPECT_EQ(rest[0], ' ') << line;
                EXPECT_FALSE(name.empty()) << line;
                EXPECT_NE(name.front(), ' ') << line;
                EXPECT_NE(name.back(), ' ') << line;
                // Ensures that both positions behind the colon exist before they are read, and
                // thereby that the explanation is not empty.
                ASSERT_GT(rest.size(), colon + 2) << line;
                EXPECT_EQ(rest[colon + 1], ' ') << line;
                EXPECT_NE(rest[colon + 2], ' ') << line;
            }
            // Tip and caution marks open a line, followed by one blank.
            for (auto [mark, texts] :
                 {std::pair{&sunUtf8, &sunTexts}, std::pair{&privateE131Utf8, &cautionTexts}})
            {
                // mark and texts are copied pointers, so the increment below still reaches the
                // maps declared at the top of the test.
                const auto at = line.find(*mark);
                if (at == std::string::npos)
                    continue;
                // Counts marked lines, so a second tip in the same text would raise its number to
                // 2 and fail the comparison at the end.
                ++(*texts)[title];
                EXPECT_EQ(at, 0u) << line;
                EXPECT_EQ(line.substr(mark->size(), 2).front(), ' ') << line;
                // Looks at the last of up to two characters after the mark. If nothing follows the
                // blank, that last character is the blank itself and the check fails, so a mark
                // without text is caught too.
                EXPECT_NE(line.substr(mark->size(), 2).back(), ' ') << line;
                // The mark has to open a paragraph. An index of at least 2 leaves room for the
                // title and the blank line above it.
                EXPECT_TRUE(i >= 2 && lines[i - 1].empty()) << line;
            }
            // A line that the next line continues was broken by hand at 30 to 65 characters.
            if (!line.empty() && i + 1 < lines.size() && !lines[i + 1].empty() && !isOptionLine(lines[i + 1]))
            {
                // Measured in characters, not bytes: a bullet takes three bytes in UTF-8 but
                // counts as one here. The condition above exempts the last line of a paragraph and
                // lines directly before a bullet, such as the short heading "LFO" in the Randomize
                // Curve text. Titles are exempt as well, since a blank line follows them.
                const auto length = juce::String::fromUTF8(line.c_str()).length();
                // The Global Pitch text is given word for word, broken after 29.
                EXPECT_GE(length, title == "Global Pitch" ? 29 : 30) << line;
                EXPECT_LE(length, 65) << line;
                // Composite texts break their option explanations by hand as a matter of course,
                // so only plain texts are collected. "Modulation Type" gets in because its first
                // body line is continued by "modulation and a unique flavor of".
                if (!entry->composite)
                    actualHandBroken.insert(title);
            }
        }
    }
    EXPECT_EQ(actualHandBroken, handBroken);
    EXPECT_EQ(sunTexts,
              (std::map<std::string, int>{{"Drag and drop modulation", 1}, {"Randomize Curve", 1}}));
    EXPECT_EQ(cautionTexts, (std::map<std::string, int>{{"Random Preset", 1}, {"Random Subpreset", 1}}));
}

// Compares selected texts character by character, with plain, one-line and composite ones among
// them. It catches changes in wording that leave title, options and layout intact.
TEST(HelpTextCatalogue, ExactTexts)
{
    using namespace QXVHelpTexts;
    // The expected strings are put together from the same glyph functions that are under test
    // elsewhere. A wrong glyph can therefore pass here; it is HelpTextGlyphs that compares the
    // glyphs with literal bytes.
    const auto& bullet = QXVGlyphs::bullet();
    const auto& indent = QXVGlyphs::indent();
    const auto& sun = QXVGlyphs::sun();
    // Blanks before a line break, as in Enter MIDI Note and in the Odd option of Horizontal Grid
    // Division, belong to the text and have to match too.
    const tessaly::test::ExactText cases[] = {
        {frequencyShifter().fmAmount,
         "FM Amount\n\nSet the amount of frequency modulation applied to the internal oscillators."},
        {frequencyShifter().stereoMode, "Stereo Mode\n\nChoose between stereo and mid-side modes."},
        {sourceModulation().modulationType, "Modulation Type\n\nChoose between through-zero frequency\n"
                                            "modulation and a unique flavor of\namplitude modulation."},
        {wavetableImport().enterMidiNote, "Enter MIDI Note\n\nEnter the note played in the audio file (note "
                                          "+ octave). \nSuch as: A4, Gb2 or F#-1."},
        {frequencyShifter().shiftStyle,
         "Shift Style\n\n" + bullet + " Freq Shift: Adds or subtracts frequencies equally across\n" + indent +
             "the spectrum.\n\n" + bullet + " Ring Mod: Multiplies the input signal with an internal\n" +
             indent + "oscillator, generating sidebands above and below the input\n" + indent +
             "frequency, while removing the original signal.\n\n" + bullet +
             " Amp Mod: Similar to Ring Mod, but retains the\n" + indent + "original signal."},
        {frequencyShifter().frequencyRange, "Frequency Range\n\nSelect the range of the Frequency knob.\n\n" +
                                                bullet + " Fast: Audio rate frequency settings in Hz.\n\n" +
                                                bullet + " Tuned: Set the frequency using MIDI notes.\n\n" +
                                                bullet + " Slow: Low frequency settings in Hz.\n\n" + bullet +
                                                " BPM: Set the frequency using BPM synced values."},
        {arpeggiator().oneShotMode,
         "One-Shot Mode\n\nWhen activated, the arpeggiator pattern will play through once and then stop."},
        {scaleAndVoice().glide,
         "Glide\n\nSet the amount of time it takes for overlapping\nnotes to glide from the previous note."},
        {scaleAndVoice().globalPitch,
         "Global Pitch\n\nAdjust the pitch of all sound\nsources simultaneously."},
        {scaleAndVoice().scaleLock,
         "Scale Lock\n\nWhen active, the scale and root note will remain the same while changing presets."},
        {chordGenerator().chordType,
         "Chord Type\n\nChoose one of three base chord types on\nwhich the rest of the chord will be "
         "built.\n\n" +
             bullet + " Natural: A basic triad chord consisting\n" + indent +
             "of intervals 1, 3, and 5.\n\n" + bullet + " Sus Low: A suspended chord consisting\n" + indent +
             "of intervals 1, 2, and 5.\n\n" + bullet + " Sus High: A suspended chord consisting\n" + indent +
             "of intervals 1, 4, and 5."},
        {chordGenerator().dropRoot, "Drop Root"},
        {curveModulator().curveRate, "Curve Rate\n\nAdjust the modulator's rate."},
        {modulationControls().viewModulationConnections, "View Modulation Connections"},
        {curveModulator().horizontalGridDivision,
         "Horizontal Grid Division\n\nChoose how the Curve Editor is rhythmically divided:\n\n" + bullet +
             " Standard: Grid divisions that are divisible by two.\n\n" + bullet +
             " Triplet: Grid divisions that fit onto a triplet grid.\n\n" + bullet +
             " Odd: Grid divisions that do not fit on a standard or \n   triplet grid."},
        {keyModulator().keyModMode,
         "Key Mod Mode\n\nChoose between Standard and MPE keyboard modes:\n\n" + bullet +
             " Standard: Classic MIDI keyboard controls, such as\n" + indent + "velocity and mod wheel.\n\n" +
             bullet + " MPE: All the available polyphonic expression values, such as\n" + indent +
             "glide and pressure\n\nAlthough it is possible to use an MPE controller in Standard mode and "
             "vice "
             "versa, it is recommended that you adjust this setting to match your controller to make the "
             "most "
             "of the available controls."},
        {modulationControls().dragAndDropModulation,
         "Drag and drop modulation\n\nTo assign modulation, simply drag the modulator's circular icon and "
         "drop "
         "it onto the desired knob or slider.\n\n" +
             sun +
             " Hold down the Shift and Alt keys while dragging to create a bipolar modulation assignment."},
        {curveModulator().randomizeCurve,
         "Randomize Curve\n\nGenerate different types of modulation shapes.\n\n" + sun +
             " Right-click to select a specific randomization type.\n\nTry changing the Curve's grid sizes "
             "to "
             "adjust how the shapes are generated.\n\nLFO\n" +
             bullet + " Smooth: Shapes that are similar to sine waves.\n" + bullet +
             " Linear: Shapes that are similar to triangle waves.\n" + bullet +
             " Chaos: Complex shapes that are not always on the grid.\n\nSequenced\n" + bullet +
             " Steps: Step sequencer patterns.\n" + bullet +
             " Segments: A combination of steps and linear ramps.\n" + bullet +
             " Gates: Sequences for turning signals on and off.\n\nRamps\n" + bullet +
             " Ramp Down: Stab and downward sweeping shapes.\n" + bullet +
             " Ramp Up: Pumping and upward sweeping shapes."},
        {distortionMultiBand().multiBandActive,
         "Multi-Band Active\n\nTurn the multi-band processing on or off."},
        {distortionMultiBand().refilterMode,
         "Refilter Mode\n\nWhen activated, the distorted band will be filtered to produce a warmer sound."},
        {distortion().blendMode,
         "Blend Mode\n\nChoose between two methods for combining the positive and negative distortions:\n\n" +
             bullet + " Hard: Sum the positive and negative waveforms together,\n" + indent +
             "with an immediate cut between the two waveforms. This\n" + indent +
             "usually sounds brighter with more definition between\n" + indent +
             "the two distortion types.\n\n" + bullet +
             " Smooth: Smoothly interpolate between the positive and\n" + indent +
             "negative waveforms. This typically results in a warmer\n" + indent +
             "sound with less definition between the two distortion types."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(utf8(c.actual), utf8(c.expected));
    // The length of the title alone, 4 + 1 + 10 + 1 + 11, which confirms that this one-line text
    // has nothing after it.
    EXPECT_EQ(modulationControls().viewModulationConnections.length(), 27);
}

// Guards against one constant being used for two controls that merely share a title. Entries are
// grouped by title, and within a group each pair must differ both in address and in content.
TEST(HelpTextCatalogue, RepeatedTitlesAreDistinctConstants)
{
    std::map<std::string, std::vector<const HelpTextEntry*>> byTitle;
    for (const auto* entry : textEntries())
        byTitle[entry->title].push_back(entry);

    std::map<std::string, size_t> repeated;
    for (const auto& [title, entries] : byTitle)
    {
        if (entries.size() < 2)
            continue;
        repeated[title] = entries.size();
        // Starting j at i + 1 visits each pair once; the three "Level" texts give three pairs.
        for (size_t i = 0; i < entries.size(); ++i)
            for (size_t j = i + 1; j < entries.size(); ++j)
            {
                // Compares the addresses of the constants, while the next check compares their
                // characters. Two separate constants with the same wording would pass this one and
                // fail the next.
                EXPECT_NE(entries[i]->text, entries[j]->text) << title;
                EXPECT_NE(*entries[i]->text, *entries[j]->text) << title;
            }
    }
    // Compared as a whole, so a newly repeated title fails just as a lost repetition does. The
    // list entry plays no part, because textEntries() leaves it out.
    const std::map<std::string, size_t> expected = {{"Attack Time", 2}, {"Direct Out", 2},  {"Level", 3},
                                                    {"Position", 2},    {"Rate", 2},        {"Rate Mode", 2},
                                                    {"Rate Sync", 3},   {"Release Time", 2}};
    EXPECT_EQ(repeated, expected);
}

TEST(HelpTextCatalogue, ParticularTexts)
{
    using namespace QXVHelpTexts;
    const auto positive = utf8(distortion().positiveDistortionType);
    const auto negative = utf8(distortion().negativeDistortionType);
    // Splits each of the two texts at its first bullet. The options from there on must be
    // identical, while the parts before it, titles included, must differ.
    const auto positiveOptions = positive.find(bulletUtf8);
    const auto negativeOptions = negative.find(bulletUtf8);
    ASSERT_NE(positiveOptions, std::string::npos);
    ASSERT_NE(negativeOptions, std::string::npos);
    EXPECT_EQ(positive.substr(positiveOptions), negative.substr(negativeOptions));
    EXPECT_NE(positive.substr(0, positiveOptions), negative.substr(0, negativeOptions));

    // Returns one number per option, so the comparisons below check the number of options along
    // with their line counts.
    const auto continuations = [](const juce::String& text)
    {
        std::vector<int> counts;
        for (const auto& option : optionEntries(utf8(text)))
            counts.push_back(option.continuationLines);
        return counts;
    };
    // The 2 belongs to the fourth option, "Bit Depth", whose explanation runs over two indented
    // lines.
    EXPECT_EQ(continuations(distortion().positiveDistortionType), (std::vector<int>{1, 1, 1, 2, 1}));
    EXPECT_EQ(continuations(modulationControls().triggerMode), (std::vector<int>{1, 1, 2}));
    // Five zeros stand for five options that each fit on one line; an empty result would not be
    // equal.
    EXPECT_EQ(continuations(curveModulator().curveEditor), (std::vector<int>{0, 0, 0, 0, 0}));
    EXPECT_NE(utf8(curveModulator().curveEditor).find("\"Backspace\""), std::string::npos);

    // Both random-preset texts close with the same caution line.
    const auto lastLine = [](const juce::String& text) { return linesOf(utf8(text)).back(); };
    // Compares only the last line, so the two texts are free to differ above it.
    EXPECT_EQ(lastLine(topBar().randomPreset), lastLine(topBar().randomSubpreset));
    EXPECT_TRUE(startsWith(lastLine(topBar().randomPreset), privateE131Utf8 + " "));

    // Texts that name the product.
    for (const auto* text :
         {&samplerSource().sampleImport, &wavetableImport().wavetableImport, &scaleAndVoice().voices})
        EXPECT_TRUE(text->contains("Tessaly")) << utf8(*text);

    // One-line texts, in catalogue order.
    std::vector<std::string> oneLine;
    for (const auto* entry : textEntries())
        if (entry->kind == HelpTextKind::oneLine)
            oneLine.push_back(entry->title);
    // OptionNamesOfEveryListingText skips these texts, as they have no options; here their titles
    // and order are fixed. Their number agrees with the 19 in SizeKindsAndGroupTable.
    const std::vector<std::string> expectedOneLine = {"Invert Left Frequency",
                                                      "Invert Right Frequency",
                                                      "Drop Root",
                                                      "Drop Third",
                                                      "Drop Fifth",
                                                      "Add Seventh",
                                                      "Add Ninth",
                                                      "Add Root Above",
                                                      "Add Third Above",
                                                      "Add Fifth Above",
                                                      "Add Seventh Above",
                                                      "Add Ninth Above",
                                                      "Add Root Below",
                                                      "Add Third Below",
                                                      "Add Fifth Below",
                                                      "Add Seventh Below",
                                                      "Add Ninth Below",
                                                      "Cloud Status",
                                                      "View Modulation Connections"};
    EXPECT_EQ(oneLine, expectedOneLine);

    // Same titles in other groups are told apart by the group.
    EXPECT_EQ(entryTitled(3, "Position").text, &granularSource().position);
    // Address comparison: the index must point at the member itself, so a copy with the same
    // wording would not do.
    EXPECT_EQ(entryTitled(9, "Position").text, &wavetableOscillator().position);
}

TEST(HelpTextCatalogue, LoopModeListIsTheSharedOptionList)
{
    // The fifty-second entry, which stands as "(list)" in catalogueTitles. Inserting or removing
    // an entry before it shifts this index.
    const auto& entry = helpTextIndex()[51];
    // Checked first because entry.list is dereferenced below.
    ASSERT_EQ(entry.kind, HelpTextKind::list);
    EXPECT_EQ(entry.list, &QXVOptionLists::samplePlayModeNames());
    // Together with the check above, this shows that the shared option list and the sampler's
    // loopModeNames are one object, not two lists that happen to be equal.
    EXPECT_EQ(entry.list, &QXVHelpTexts::samplerSource().loopModeNames);
    // Has to hold before the three elements are read by index.
    ASSERT_EQ(entry.list->size(), 3);
    EXPECT_EQ(utf8((*entry.list)[0]), "One-Shot");
    EXPECT_EQ(utf8((*entry.list)[1]), "Loop \xE2\x86\x92");
    EXPECT_EQ(utf8((*entry.list)[2]), "Loop \xE2\x86\x92 \xE2\x86\x90");
}

// Compares the glyphs with literal bytes, independent of the help texts. ExactTexts builds its
// expected strings from some of these glyphs and relies on this test to confirm them.
TEST(HelpTextGlyphs, CodePointsAndBytes)
{
    const struct
    {
        const char* name;
        const juce::String& glyph;
        const char* bytes;
    } cases[] = {
        {"bullet", QXVGlyphs::bullet(), "\xE2\x80\xA2"},
        {"indent", QXVGlyphs::indent(), "   "},
        {"sun", QXVGlyphs::sun(), "\xE2\x98\x80"},
        {"private E131", QXVGlyphs::privateE131(), "\xEE\x84\xB1"},
        {"arrow right", QXVGlyphs::arrowRight(), "\xE2\x86\x92"},
        {"arrow left", QXVGlyphs::arrowLeft(), "\xE2\x86\x90"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(utf8(c.glyph), c.bytes) << c.name;
    // One character although the UTF-8 form has three bytes, so the bytes were decoded as a single
    // code point and not taken one by one.
    EXPECT_EQ(QXVGlyphs::privateE131().length(), 1);
    EXPECT_EQ(QXVGlyphs::privateE131()[0], static_cast<juce::juce_wchar>(0xE131));
}

// Tries what could build the texts again, namely several processors and a repeated
// initSharedConstants(), then reads the texts and expects a construction count of 1 for each
// group. The counts are not reset here, so use of the texts by tests that ran earlier in the same
// process is included.
TEST(HelpTextLifetime, BuiltOncePerLoad)
{
    for (int i = 0; i < 3; ++i)
    {
        // Destroyed at the end of each pass, so the second and third processors are created after
        // an earlier one has gone.
        TessalyAudioProcessor processor;
        juce::ignoreUnused(processor);
    }
    initSharedConstants();
    // Adding up the lengths makes the test really read each text after the processors are gone,
    // before the counts are checked.
    size_t characters = 0;
    for (const auto* entry : textEntries())
        characters += static_cast<size_t>(entry->text->length());
    EXPECT_GT(characters, 0u);
    for (int group = 1; group <= QXVHelpTexts::numGroups; ++group)
        EXPECT_EQ(QXVHelpTexts::constructionCount(group), 1) << "group " << group;
    // Group numbers run from 1 to numGroups, and the numbers just outside that range must report
    // 0.
    EXPECT_EQ(QXVHelpTexts::constructionCount(0), 0);
    EXPECT_EQ(QXVHelpTexts::constructionCount(QXVHelpTexts::numGroups + 1), 0);
}

namespace
{
// Gives the abstract tooltip interface a concrete type, so that setTooltip() and getTooltip() can
// be exercised without creating a component or a window.
struct TooltipControl : juce::SettableTooltipClient
{
};
} // namespace

// Eight threads pass each text through a tooltip 20 times. With 227 texts that makes 8 * 20 * 227
// = 36320 comparisons, each of the content and of the buffer address.
TEST(HelpTextConcurrency, EightThreadsReadEqualTextsAndCopiesShareTheBuffer)
{
    const auto entries = textEntries();
    // Taken on the main thread before the others start, and only read afterwards, so the threads
    // can share it without a lock.
    std::vector<std::string> expected;
    for (const auto* entry : entries)
        expected.push_back(utf8(*entry->text));

    // Atomic because several threads may add at the same time. The threads only count; the
    // assertions run on the main thread once they have finished.
    std::atomic<int> mismatches{0}, unshared{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back(
            [&]
            {
                // Each thread has its own control, so the constants are what the threads share,
                // not the control's tooltip string.
                TooltipControl control;
                for (int round = 0; round < 20; ++round)
                    for (size_t i = 0; i < entries.size(); ++i)
                    {
                        const auto& constant = *entries[i]->text;
                        control.setTooltip(constant);
                        const auto shown = control.getTooltip();
                        // Compares pointers, not characters. juce::String is reference counted, so
                        // copying it into the control and back out should leave the same buffer in
                        // use; a different address means the text was duplicated on the way.
                        if (shown.toRawUTF8() != constant.toRawUTF8())
                            ++unshared;
                        // Here the left side is a std::string, so the characters are compared, up
                        // to the terminating zero.
                        if (expected[i] != shown.toRawUTF8())
                            ++mismatches;
                    }
            });
    // The threads use local variables of this test by reference, so they must have ended before
    // the counters are read and before the function returns. Destroying a thread that is still
    // joinable would also terminate the program.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(unshared.load(), 0);
}
