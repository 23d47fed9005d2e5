/*
 * Checks the wording, layout and lifetime of the effect help texts. Most tests walk the shared
 * index and cut the texts into lines, since the layout rules are about lines: options open with a
 * bullet, tips with a sun, and continuation lines are indented. One table fixes titles and
 * paragraph counts in order, others fix exact wording or character counts, and a general pass
 * applies the form rules to the whole index. The remaining tests look at hand-made line breaks, at
 * titles used more than once and at how often the texts are built. A new or changed text usually
 * needs an update in several of these tables.
 */
#include "EffectHelpTextIndex.h"
#include "HelpTextForm.h"

#include "TessalyAudioProcessor.h"
#include "constants/QXVDelayKeys.h"
#include "constants/QXVEffectHelpTexts.h"
#include "constants/QXVGlyphs.h"
#include "constants/QXVSharedConstants.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

using namespace tessaly::test;

namespace
{
// The bullet must be the very first character, so an indented continuation line does not count as
// an option even if it has a bullet further on.
bool isOptionLine(const std::string& line)
{
    return startsWith(line, bulletUtf8);
}

// Tips are told apart from options by their sign, because their continuation lines are indented by
// five blanks instead of three.
bool isTipLine(const std::string& line)
{
    return startsWith(line, sunUtf8);
}

// The explanation after "title\n\n".
std::string bodyOf(const EffectHelpTextEntry& entry)
{
    const auto text = utf8(*entry.text);
    // Skips the title and the two line feeds after it: for "Cutoff" the explanation begins at 6 +
    // 2 = 8.
    const auto start = std::string(entry.title).size() + 2;
    // A bare text ends before this position, and substr would throw for a start beyond the end, so
    // such a text yields an empty explanation.
    return text.size() > start ? text.substr(start) : std::string();
}

// Paragraphs of an explanation: the blocks between empty lines, where every
// option line opens a paragraph of its own (so an option list counts one per
// option, also when its options are separated by single line feeds).
int paragraphsOf(const std::string& body)
{
    // A bare title has no explanation and must count as 0, whatever splitting an empty string into
    // lines would give.
    if (body.empty())
        return 0;
    int paragraphs = 0;
    // True while the current line continues a paragraph that has already been counted. An empty
    // line ends the block, so several empty lines in a row add nothing.
    bool inBlock = false;
    for (const auto& line : linesOf(body))
    {
        if (line.empty())
            inBlock = false;
        else if (isOptionLine(line) || !inBlock)
        {
            // Reached by the first line after a gap and by every option line, even inside a block.
            // "Style" has an introduction and three options on consecutive lines, which gives 1 +
            // 3 = 4. Indented lines below an option find the block open and are not counted.
            ++paragraphs;
            inBlock = true;
        }
    }
    return paragraphs;
}

const EffectHelpTextEntry& entryTitled(int group, const std::string& title)
{
    // The qualified name selects the shared helper that takes the index as an argument; this
    // wrapper just supplies the effect index.
    return tessaly::test::entryTitled(effectHelpTextIndex(), group, title);
}

// One row of the table below. Rows are matched with the index by position and not by title,
// because titles repeat between groups.
struct ExpectedTitle
{
    int group;
    const char* title;
    int paragraphs;
};

// The titles of every group in construction order, with the explanation
// paragraphs each text has (0 for a bare title).
const ExpectedTitle expectedTitles[] = {
    // Delay view.
    {1, "Delay Time", 1},
    {1, "Delay Time Range", 2},
    {1, "Delay Feedback Amount", 2},
    {1, "Analog Mode", 2},
    {1, "Delay Time Spread", 2},
    {1, "Delay Spread Sync", 1},
    {1, "Delay Crossfeed Amount", 2},
    {1, "Tap Count", 3},
    {1, "Stereo Mode", 2},
    {1, "Tap Spacing", 2},
    {1, "Tap Spacing Snap", 2},
    {1, "Tap Ramp", 2},
    {1, "Tap Scatter", 1},
    {1, "Highpass Cutoff", 2},
    {1, "Lowpass Cutoff", 1},
    {1, "Clear Delay", 2},
    {1, "Effect Bypass", 1},
    {1, "Effect Type", 7},
    {1, "Effect Routing", 4},
    {1, "Effect Depth", 1},
    {1, "Effect Rate", 1},
    {1, "Diffusion Size", 1},
    {1, "Diffusion Modulation", 2},
    {1, "Frequency Shift", 2},
    {1, "Effect Mix", 1},
    {1, "Rate Sync", 1},
    {1, "Effect Width", 1},
    // Chorus view.
    {2, "Voices", 3},
    {2, "Chorus Mode", 2},
    {2, "Time", 2},
    {2, "Width", 1},
    {2, "Feedback", 3},
    {2, "Chorus Filter", 1},
    {2, "Filter Mode", 2},
    {2, "Highpass", 1},
    {2, "Lowpass", 1},
    // Compressor view.
    {3, "Compressor Bands", 2},
    {3, "Stereo Mode", 3},
    {3, "Channel Link", 2},
    {3, "Attack Time", 3},
    {3, "Release Time", 3},
    {3, "Adaptive Time", 2},
    {3, "Downward Threshold", 2},
    {3, "Downward Ratio", 2},
    {3, "Upward Threshold", 2},
    {3, "Upward Ratio", 2},
    {3, "Tilt", 2},
    {3, "Makeup Gain", 2},
    {3, "Soft Knee", 3},
    // Compressor band templates.
    {4, "Crossover Frequency", 1},
    {4, "Band Bypass", 2},
    {4, "Band Solo", 2},
    {4, "Band Output Gain", 2},
    {4, "Band Downward Threshold", 1},
    {4, "Band Upward Threshold", 1},
    {4, "Band Downward Ratio", 1},
    {4, "Band Upward Ratio", 1},
    {4, "Band Thresholds", 1},
    // Filter texts.
    {5, "Filter Type", 1},
    {5, "Cutoff", 1},
    {5, "Morph", 2},
    {5, "Resonance", 2},
    {5, "Spread", 2},
    {5, "Filter Mix", 1},
    {5, "Cutoff Tune", 1},
    {5, "Amp Mod", 2},
    {5, "Crossover Frequency", 2},
    {5, "Low Crossover", 2},
    {5, "Mono Lows", 1},
    {5, "Cutoff Follow", 1},
    {5, "Morph Follow", 1},
    {5, "Key Track Mode", 1},
    {5, "Series Routing", 2},
    {5, "Parallel Routing", 2},
    // EQ texts.
    {6, "Filter Point", 4},
    {6, "Morph Point", 4},
    {6, "Filter Selector", 1},
    {6, "Filter Type", 1},
    {6, "Filter Freq", 1},
    {6, "Filter Q", 1},
    {6, "Filter Gain", 1},
    {6, "Filter Routing", 1},
    {6, "EQ Undo", 1},
    {6, "EQ Redo", 1},
    {6, "Delete Filter", 1},
    {6, "Morph", 3},
    {6, "Shift", 2},
    {6, "Pinch", 2},
    {6, "Spread", 3},
    {6, "Scale", 2},
    {6, "Routing Mode", 3},
    {6, "Gain Scale", 4},
    {6, "Adaptive Q", 2},
    {6, "Filter Solo", 1},
    // Flanger view.
    {7, "Frequency", 2},
    {7, "Frequency Tune", 1},
    {7, "Pitch", 2},
    {7, "Voicing", 6},
    {7, "Feedback", 2},
    {7, "Style", 4},
    {7, "Damping", 2},
    {7, "Stereo", 2},
    {7, "Note Rate", 2},
    {7, "Scale Mode", 2},
    {7, "Root Note", 1},
    {7, "Scale Type", 2},
    {7, "Scale Lock", 2},
    {7, "Scale Link", 2},
    {7, "Voices", 2},
    {7, "Span", 2},
    // Phaser view.
    {8, "Notches", 1},
    {8, "Phaser Mode", 1},
    {8, "Center Frequency", 1},
    {8, "Bend", 2},
    {8, "Center Spread", 2},
    {8, "Mod Balance", 1},
    {8, "Stereo", 1},
    {8, "Feedback", 1},
    {8, "Cross-Feedback", 2},
    // LFO block, effect rack, footer, ducker.
    {9, "Modulation Bypass", 0},
    {9, "Stereo Randomize", 1},
    {9, "Stereo Offset", 2},
    {10, "Effect Rack Bypass", 0},
    {10, "Effect Bypass", 0},
    {10, "Open Effect Selector", 0},
    {11, "Dry Wet", 1},
    {11, "Input Gain", 1},
    {11, "Input Send Mode", 2},
    {11, "Output Gain", 1},
    {11, "Soft Clip Limiter", 4},
    {12, "Ducker Amount", 2},
    {12, "Ducker Time", 2},
    // Reverb view.
    {13, "Predelay Time", 2},
    {13, "Predelay Sync", 2},
    {13, "Predelay Feedback", 2},
    {13, "Width", 2},
    {13, "Diffusion Send", 2},
    {13, "Attack", 2},
    {13, "Size", 3},
    {13, "Balance", 2},
    {13, "Decay", 2},
    {13, "Damping", 2},
    {13, "Modulation Depth", 2},
    {13, "Modulation Rate", 2},
    {13, "Input Highpass", 2},
    {13, "Input Lowpass", 1},
    {13, "High Shelf Frequency", 1},
    {13, "High Shelf Gain", 1}};
} // namespace

TEST(EffectHelpTexts, TitlesAndParagraphsInConstructionOrder)
{
    const auto& index = effectHelpTextIndex();
    // This stops the test on a mismatch, since the loop uses one position for both lists and would
    // otherwise read past the shorter one.
    ASSERT_EQ(index.size(), std::size(expectedTitles));
    // Counts entries by group as the loop goes; a group starts at 0 when it is first touched. The
    // totals compared at the end add up to the 148 entries of the index.
    std::map<int, int> perGroup;
    for (size_t i = 0; i < index.size(); ++i)
    {
        const auto& entry = index[i];
        const auto& expected = expectedTitles[i];
        SCOPED_TRACE(entry.title);
        EXPECT_EQ(entry.group, expected.group);
        EXPECT_STREQ(entry.title, expected.title);
        // The title is the text up to its first line break.
        const auto text = utf8(*entry.text);
        // A bare title has no line feed, so find returns npos and substr gives the whole text,
        // which lets one check cover both kinds.
        EXPECT_EQ(text.substr(0, text.find('\n')), entry.title);
        EXPECT_EQ(paragraphsOf(bodyOf(entry)), expected.paragraphs);
        // Ties the two tables together: an entry is marked bare exactly when its row expects no
        // paragraphs.
        EXPECT_EQ(entry.kind == EffectHelpTextKind::bare, expected.paragraphs == 0);
        ++perGroup[entry.group];
    }
    // 27 delay, 9 chorus, 13 compressor, 9 templates, 16 filter, 20 EQ, 16
    // flanger, 9 phaser and the 29 of the LFO block, rack, footer, ducker and reverb.
    EXPECT_EQ(perGroup, (std::map<int, int>{{1, 27},
                                            {2, 9},
                                            {3, 13},
                                            {4, 9},
                                            {5, 16},
                                            {6, 20},
                                            {7, 16},
                                            {8, 9},
                                            {9, 3},
                                            {10, 3},
                                            {11, 5},
                                            {12, 2},
                                            {13, 16}}));
}

TEST(EffectHelpTexts, AssembledTextsHaveTheirCountsAndShapes)
{
    using namespace QXVEffectHelpTexts;
    // Characters and bytes are counted separately to catch a wrong or doubly encoded glyph. A
    // bullet is one character but three bytes, so "Effect Type" with six bullets has 711 + 6 * 2 =
    // 723 bytes. The degree and plus-minus signs take two bytes each, so the four in "Stereo
    // Offset" turn 267 into 271. "Voicing" and "Adaptive Q" are assembled too but are checked by
    // their shape further down.
    const struct
    {
        const char* title;
        const juce::String& text;
        int codePoints, bytes, lineFeeds;
    } cases[] = {
        {"Effect Type", delay().effectType, 711, 723, 23},
        {"Effect Routing", delay().effectRouting, 628, 634, 14},
        {"Chorus Mode", chorus().chorusMode, 275, 279, 8},
        {"Filter Mode", chorus().filterMode, 210, 214, 6},
        {"Stereo Mode", compressor().stereoMode, 378, 382, 11},
        {"Filter Point", eq().filterPoint, 372, 378, 11},
        {"Morph Point", eq().morphPoint, 400, 406, 11},
        {"Morph", eq().morph, 294, 296, 7},
        {"Routing Mode", eq().routingMode, 292, 296, 8},
        {"Gain Scale", eq().gainScale, 239, 245, 9},
        {"Style", flanger().style, 238, 244, 6},
        {"Stereo Offset", lfoBlock().stereoOffset, 267, 271, 4},
        {"Soft Clip Limiter", effectFooter().softClipLimiter, 339, 345, 10},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.title);
        const auto text = utf8(c.text);
        EXPECT_EQ(c.text.length(), c.codePoints);
        EXPECT_EQ(static_cast<int>(text.size()), c.bytes);
        EXPECT_EQ(countOf(text, "\n"), c.lineFeeds);
    }

    // "Effect Type": six options in the order of the delay's effect types, an
    // empty line after the introduction.
    const auto effectType = utf8(delay().effectType);
    // Collects the option names from the text. The name starts after the bullet's bytes and one
    // blank, and its length is the colon's position less those same bytes.
    std::vector<std::string> names;
    for (const auto& line : linesOf(effectType))
        if (isOptionLine(line))
            names.push_back(line.substr(bulletUtf8.size() + 1, line.find(':') - bulletUtf8.size() - 1));
    // The expected names come from the delay's own key list, so renaming or reordering an effect
    // type there without changing the help text fails here.
    std::vector<std::string> effectTypes;
    for (const auto& name : QXVDelayKeys::effectTypeNames())
        effectTypes.push_back(utf8(name));
    EXPECT_EQ(names, effectTypes);
    EXPECT_NE(effectType.find("to the delay.\n\n" + bulletUtf8), std::string::npos);
    // Comparing the last 20 bytes fixes the end of the text, including that no blank or line feed
    // follows it.
    EXPECT_EQ(effectType.substr(effectType.size() - 20), "barber-pole effects.");

    // "Effect Routing": one line feed ends its introduction.
    const auto routing = utf8(delay().effectRouting);
    EXPECT_NE(routing.find("is placed.\n" + bulletUtf8), std::string::npos);
    // The check above proves that a single line feed leads to the first bullet; this one rules out
    // an empty line after the same words anywhere in the text.
    EXPECT_EQ(routing.find("is placed.\n\n"), std::string::npos);
    EXPECT_EQ(routing.substr(routing.size() - 16), "routing options.");

    // "Chorus Mode": two options, each followed by two three-blank lines.
    const auto chorusLines = linesOf(utf8(chorus().chorusMode));
    // Nine lines are the title, an empty line, and two blocks of one option and two continuation
    // lines with an empty line between them. The size must hold before the fixed positions below
    // are read.
    ASSERT_EQ(chorusLines.size(), 9u);
    EXPECT_TRUE(startsWith(chorusLines[2], bulletUtf8 + " Smooth:"));
    EXPECT_TRUE(startsWith(chorusLines[6], bulletUtf8 + " Glass:"));
    // Testing that the fourth character is not a blank makes the indent exactly three blanks and
    // not merely at least three.
    for (int i : {3, 4, 7, 8})
        EXPECT_TRUE(startsWith(chorusLines[static_cast<size_t>(i)], "   ") &&
                    chorusLines[static_cast<size_t>(i)][3] != ' ')
            << chorusLines[static_cast<size_t>(i)];
    EXPECT_EQ(chorusLines.back(), "   resonator-like feedback.");

    // The compressor's "Stereo Mode": its options are sentences after ":\n\n".
    const auto stereo = utf8(compressor().stereoMode);
    EXPECT_NE(stereo.find("modes:\n\n" + bulletUtf8 + " Stereo Mode is great"), std::string::npos);
    EXPECT_NE(stereo.find(bulletUtf8 + " Mid-Side Mode is useful"), std::string::npos);

    // The two EQ point texts close with the same two option lines.
    const auto lastOptions = [](const juce::String& text)
    {
        const auto s = utf8(text);
        return s.substr(s.find(bulletUtf8 + " Control-click"));
    };
    EXPECT_EQ(lastOptions(eq().filterPoint), lastOptions(eq().morphPoint));
    // The whole texts must still differ, so the equal endings above do not come from the same text
    // being used twice.
    EXPECT_NE(utf8(eq().filterPoint), utf8(eq().morphPoint));

    // EQ "Morph" and "Adaptive Q" end with a tip line and a five-blank line.
    for (const auto* text : {&eq().morph, &eq().adaptiveQ})
    {
        const auto lines = linesOf(utf8(*text));
        // The check on the size keeps the subtraction of 2 below from wrapping around, as the size
        // is unsigned.
        ASSERT_GE(lines.size(), 2u);
        EXPECT_TRUE(isTipLine(lines[lines.size() - 2])) << lines[lines.size() - 2];
        EXPECT_TRUE(startsWith(lines.back(), "     ") && lines.back()[5] != ' ') << lines.back();
    }

    // "Gain Scale": three options for 6, 18 and 36 dB, the range first.
    std::vector<std::string> ranges;
    // Reads the number between the bullet and " dB". In the 6 dB option the bullet takes bytes 0
    // to 2, the blank is byte 3 and " dB" starts at 5, so the length is 5 - 3 - 1 = 1 and the
    // result is "6".
    for (const auto& line : linesOf(utf8(eq().gainScale)))
        if (isOptionLine(line))
            ranges.push_back(line.substr(bulletUtf8.size() + 1, line.find(" dB") - bulletUtf8.size() - 1));
    EXPECT_EQ(ranges, (std::vector<std::string>{"6", "18", "36"}));

    // "Style" and "Voicing": options separated by one line feed, none at the end.
    const auto style = utf8(flanger().style);
    EXPECT_EQ(countOf(style, bulletUtf8), 3);
    EXPECT_EQ(countOf(style, "\n" + bulletUtf8), 3);
    // All three bullets follow a line feed, but just one follows two. The introduction is thus set
    // off by an empty line while the options stand directly below each other.
    EXPECT_EQ(countOf(style, "\n\n" + bulletUtf8), 1);
    EXPECT_EQ(style.substr(style.size() - 11), "resonances.");
    const auto voicing = utf8(flanger().voicing);
    std::vector<std::string> voicings;
    // The name ends at the first colon followed by a blank, so the full stop in "Penta." stays
    // part of the name.
    for (const auto& line : linesOf(voicing))
        if (isOptionLine(line))
            voicings.push_back(line.substr(bulletUtf8.size() + 1, line.find(": ") - bulletUtf8.size() - 1));
    EXPECT_EQ(voicings, (std::vector<std::string>{"Off", "Intervals", "Triads", "Extended", "Penta."}));
    EXPECT_EQ(countOf(voicing, "\n\n" + bulletUtf8), 1);
    EXPECT_EQ(countOf(voicing, "\n" + bulletUtf8), 5);
    EXPECT_NE(voicing.back(), '\n');

    // "Stereo Offset": three degree signs, one plus-minus sign, a blank before 180.
    const auto offset = utf8(lfoBlock().stereoOffset);
    EXPECT_EQ(countOf(offset, "\xC2\xB0"), 3);
    EXPECT_EQ(countOf(offset, "\xC2\xB1"), 1);
    // The blank after the plus-minus sign also matters in this literal: a hex escape runs on over
    // digits, so a 1 directly after B1 would be taken into it.
    EXPECT_NE(offset.find("\xC2\xB1 180\xC2\xB0"), std::string::npos);
    EXPECT_NE(offset.find("\"quadrature\" phase."), std::string::npos);

    // "Soft Clip Limiter": three options, a blank before the break of two first lines.
    const auto limiter = utf8(effectFooter().softClipLimiter);
    EXPECT_EQ(countOf(limiter, bulletUtf8), 3);
    // The blank before the line feed is part of the expected text. The count of " \n" below makes
    // sure that these two places are the ones that have it.
    EXPECT_NE(limiter.find("This style is useful \n   for"), std::string::npos);
    EXPECT_NE(limiter.find("This style is great for more \n   aggressive"), std::string::npos);
    EXPECT_EQ(countOf(limiter, " \n"), 2);
}

TEST(EffectHelpTexts, QuotedTextsAreExact)
{
    using namespace QXVEffectHelpTexts;
    // The expected texts use the library's glyphs but also spell out the indent in some places:
    // "Filter Mode" joins it from the constant and "Routing Mode" writes three blanks. Together
    // they tie the constant to exactly that width.
    const auto& bullet = QXVGlyphs::bullet();
    const auto& indent = QXVGlyphs::indent();
    const auto& sun = QXVGlyphs::sun();
    // Pairs a library text with its full expected wording. Adjacent literals are joined by the
    // compiler before any + applies, so the places where a literal is split here have no effect on
    // the text.
    const ExactText cases[] = {
        {filter().cutoff,
         "Cutoff\n\nAdjust the filter's frequency in Hz or as\na semitone offset in key track mode."},
        {phaser().notches,
         "Notches\n\nSet the number of notches that the\nphaser will create in the frequency "
         "spectrum."},
        {phaser().phaserMode,
         "Phaser Mode\n\nChoose from a variety of phaser modes, including classic phasing, "
         "unique filtering, and all-pass dispersion."},
        {phaser().centerFrequency,
         "Center Frequency\n\nSet the center frequency of the\nphaser's notches and "
         "filters."},
        {phaser().modBalance,
         "Mod Balance\n\nAdjust the amount of internal modulation sent to Bend, Center, and Spread."},
        {phaser().stereo, "Stereo\n\nSet the amount of frequency offset between the two phaser channels."},
        {phaser().feedback,
         "Feedback\n\nAdjust the amount of feedback (resonance) that will be applied to the phaser."},
        {flanger().frequencyTune,
         "Frequency Tune\n\nToggle between Hz and MIDI note modes for the Frequency control."},
        {flanger().rootNote, "Root Note\n\nSet the scale's root note."},
        {flanger().voices,
         "Voices\n\nSet the number of flanger voices.\n\nMore voices add harmonic density and "
         "enable richer chord stacking."},
        {lfoBlock().stereoRandomize,
         "Stereo Randomize\n\nWhen active, separate randomization will be applied to "
         "each of the LFO's stereo channels, resulting in a wider effect."},
        {effectFooter().dryWet,
         "Dry Wet\n\nAdjust the balance between the processed wet\nsignal and the unprocessed dry signal."},
        {effectFooter().inputGain, "Input Gain\n\nAdjust the gain being sent into the effect."},
        {effectFooter().outputGain, "Output Gain\n\nAdjust the gain at the very end of the effect's "
                                    "processing chain. This can be useful "
                                    "for compensating for gain changes or creative effects."},
        {reverb().decay,
         "Decay\n\nAdjust the tail length of the late reflections.\n\nHigher values will create "
         "very long reverb effects,\nto the point where they sustain almost indefinitely."},
        {reverb().damping,
         "Damping\n\nSet the amount of low pass filtering in the late reflections.\n\nIncreasing "
         "the value will result in a darker reverberant space."},
        {reverb().inputHighpass,
         "Input Highpass\n\nAdjust the frequency of the input high-pass filter.\n\nThis "
         "is useful for preventing low-end build-up in bass-heavy sounds."},
        {reverb().inputLowpass, "Input Lowpass\n\nAdjust the frequency of the input low-pass filter."},
        {reverb().highShelfFrequency,
         "High Shelf Frequency\n\nSet the frequency of the high shelf filter that "
         "is\napplied to the early reflection diffusion network."},
        {reverb().highShelfGain,
         "High Shelf Gain\n\nAdjust the gain of the high shelf filter that is\napplied "
         "to the early reflection diffusion network."},
        {lfoBlock().modulationBypass, "Modulation Bypass"},
        {effectRack().effectRackBypass, "Effect Rack Bypass"},
        {effectRack().effectBypass, "Effect Bypass"},
        {effectRack().openEffectSelector, "Open Effect Selector"},
        // The assembled texts, as the plain concatenations of their pieces.
        {chorus().filterMode, "Filter Mode\n\n" + bullet +
                                  " Filter: This mode applies a simple highpass and "
                                  "lowpass\n" +
                                  indent + "filter to the chorus.\n\n" + bullet +
                                  " Multi-Band: This mode utilizes two crossover filters to\n" + indent +
                                  "preserve the low and high end of the original sound."},
        {eq().routingMode,
         "Routing Mode\n\nChoose between Series and Parallel routing.\n\n" + bullet +
             " Series: This mode is the more standard EQ behavior and is\n   generally best "
             "when working with Peak and Shelf filters.\n\n" +
             bullet +
             " Parallel: This mode is excellent for creative effects\n   involving Low Pass, "
             "Band Pass, and High Pass filters."},
        {eq().morph,
         "Morph\n\nAdjust the position of each filter along its respective Morph Path.\n\nMorphing "
         "provides an excellent way to build complex filter movements that would not be possible "
         "with standard EQs or filters.\n\n" +
             sun +
             " To start a Morph Path, select a filter point, then\n     click-and-drag on its "
             "outer ring."},
        {eq().filterPoint,
         "Filter Point\n\nThis point represents an individual EQ filter. Modifying it will affect its entire "
         "morph path.\n\n" +
             bullet + " Click and drag on the Filter Point's outer ring to start a\n   Morph Path.\n\n" +
             bullet +
             " Control-click anywhere on the EQ graphic when a filter is\n   selected to add additional "
             "Morph "
             "Points.\n\n" +
             bullet + " Right-click to show options for deleting and resetting the\n   selected filter."},
        {flanger().style, "Style\n\nChoose the character of the flanger effect.\n\n" + bullet +
                              " Classic: Traditional flanger with both even and odd harmonics.\n" + bullet +
                              " Hollow: Inverted flanger with odd harmonics and saturation.\n" + bullet +
                              " Vapor: A unique diffused flanger with smeared resonances."},
    };
    // Both sides are converted to UTF-8 before they are compared, so glyphs are compared by their
    // bytes.
    for (const auto& c : cases)
        EXPECT_EQ(utf8(c.actual), utf8(c.expected));

    // The bare titles hold no line feed.
    for (const auto& entry : effectHelpTextIndex())
        if (entry.kind == EffectHelpTextKind::bare)
        {
            EXPECT_FALSE(entry.text->containsChar('\n')) << entry.title;
            // Equality with the title is what makes an entry bare; the missing line feed alone
            // would also allow a title with more words after it.
            EXPECT_EQ(utf8(*entry.text), entry.title);
        }
}

TEST(EffectHelpTexts, FormOfEveryText)
{
    // The bullet, the sun, the degree sign and the plus-minus sign. Another character, such as a
    // curly quote or a long dash pasted in with new wording, fails the test.
    const std::set<char32_t> allowedNonAscii = {0x2022, 0x2600, 0x00B0, 0x00B1};
    // The option lists whose lines are sentences rather than names: the
    // compressor's modes, the EQ's gain ranges and the gestures of its points.
    const std::set<std::string> sentenceOptions = {"Stereo Mode", "Gain Scale", "Filter Point",
                                                   "Morph Point"};
    for (const auto& entry : effectHelpTextIndex())
    {
        SCOPED_TRACE(std::to_string(entry.group) + " " + entry.title);
        const auto text = utf8(*entry.text);
        const std::string title = entry.title;
        ASSERT_FALSE(text.empty());
        EXPECT_NE(text.front(), ' ');
        EXPECT_NE(text.front(), '\n');
        EXPECT_NE(text.back(), ' ');
        EXPECT_NE(text.back(), '\n');
        EXPECT_EQ(text.find('\r'), std::string::npos);
        EXPECT_EQ(text.find('\t'), std::string::npos);
        if (entry.kind == EffectHelpTextKind::titled)
        {
            // The exact prefix and a longer text have to hold before the next checks read the
            // character after the two line feeds.
            ASSERT_TRUE(startsWith(text, title + "\n\n"));
            ASSERT_GT(text.size(), title.size() + 2);
            // Another line feed or a blank here would mean a second empty line or an indented
            // first line of the explanation.
            EXPECT_NE(text[title.size() + 2], '\n');
            EXPECT_NE(text[title.size() + 2], ' ');
        }

        std::vector<char32_t> codePoints;
        // Bytes that are not valid UTF-8 end the test here, because the code points collected from
        // them could not be judged.
        ASSERT_TRUE(decodeUtf8(text, codePoints));
        bool nonAscii = false;
        for (auto c : codePoints)
            if (c >= 0x80)
            {
                nonAscii = true;
                // The cast makes the message show the code point as a hexadecimal number.
                EXPECT_EQ(allowedNonAscii.count(c), 1u) << std::hex << static_cast<uint32_t>(c);
            }
            else
                EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << static_cast<int>(c);
        // Glyphs come only from the pieces of an assembled text.
        EXPECT_EQ(nonAscii, entry.assembled);

        const auto lines = linesOf(text);
        for (size_t i = 0; i < lines.size(); ++i)
        {
            const auto& line = lines[i];
            if (isOptionLine(line))
            {
                // bullet, blank, name, ":", blank, explanation.
                const auto rest = line.substr(bulletUtf8.size());
                ASSERT_GE(rest.size(), 2u) << line;
                EXPECT_EQ(rest[0], ' ') << line;
                EXPECT_NE(rest[1], ' ') << line;
                if (sentenceOptions.count(title) == 0)
                {
                    // With the bullet removed, an option such as " Off: text" has its colon at 4,
                    // so the name is the 3 characters from 1 on and the explanation starts at 4 +
                    // 2 = 6.
                    const auto colon = rest.find(": ");
                    ASSERT_NE(colon, std::string::npos) << line;
                    const auto name = rest.substr(1, colon - 1);
                    EXPECT_FALSE(name.empty()) << line;
                    EXPECT_NE(name.back(), ' ') << line;
                    ASSERT_GT(rest.size(), colon + 2) << line;
                    EXPECT_NE(rest[colon + 2], ' ') << line;
                }
            }
            if (isTipLine(line))
            {
                EXPECT_EQ(line.substr(sunUtf8.size(), 1), " ") << line;
                // A tip cannot be the title or the empty line below it. Passing this also makes
                // the access to the line before it valid.
                ASSERT_GT(i, 1u);
                EXPECT_TRUE(lines[i - 1].empty()) << line;
            }
            // Continuation lines: three blanks after an option line, five after a tip.
            if (startsWith(line, " "))
            {
                // The title may not be indented, and the search below starts at the line before
                // this one.
                ASSERT_GT(i, 0u) << line;
                size_t blanks = 0;
                while (blanks < line.size() && line[blanks] == ' ')
                    ++blanks;
                size_t opener = i - 1;
                while (opener > 0 && startsWith(lines[opener], " "))
                    --opener;
                if (isTipLine(lines[opener]))
                {
                    EXPECT_EQ(blanks, 5u) << line;
                }
                else
                {
                    // Indentation is allowed under options and tips alone, so an indented line in
                    // ordinary prose is reported here.
                    EXPECT_TRUE(isOptionLine(lines[opener])) << line;
                    EXPECT_EQ(blanks, 3u) << line;
                }
            }
        }
    }
}

TEST(EffectHelpTexts, SingleLineBreaksStandOnlyInTheHandWrappedTexts)
{
    // The texts whose prose (outside option lists and tips) breaks a line by hand.
    const std::set<std::string> expected = {"3 Adaptive Time",    "5 Filter Type",
                                            "5 Cutoff",           "5 Morph",
                                            "5 Resonance",        "5 Filter Mix",
                                            "5 Cutoff Tune",      "5 Cutoff Follow",
                                            "5 Morph Follow",     "8 Notches",
                                            "8 Center Frequency", "11 Dry Wet",
                                            "13 Decay",           "13 High Shelf Frequency",
                                            "13 High Shelf Gain"};
    // The line-length limit below applies to these eight titles in group 5; other filter texts,
    // such as "Spread", are not held to it.
    const std::set<std::string> hardWrappedFilterTexts = {"Filter Type",   "Cutoff",      "Morph",
                                                          "Resonance",     "Filter Mix",  "Cutoff Tune",
                                                          "Cutoff Follow", "Morph Follow"};
    std::set<std::string> actual;
    for (const auto& entry : effectHelpTextIndex())
    {
        const auto lines = linesOf(bodyOf(entry));
        // Looks at pairs of neighbouring lines. Writing the bound as i + 1 avoids subtracting from
        // an unsigned size that might be 0.
        for (size_t i = 0; i + 1 < lines.size(); ++i)
        {
            const auto& line = lines[i];
            const auto& next = lines[i + 1];
            // A break beside an empty line separates paragraphs, so just two lines with text on
            // both sides of the break are of interest.
            if (line.empty() || next.empty())
                continue;
            // Breaks into, out of or within an option or tip belong to the list layout. The next
            // line is not tested for a tip, because a tip must follow an empty line and such a
            // pair has already been skipped.
            const bool inList = isOptionLine(line) || isTipLine(line) || startsWith(line, " ") ||
                                isOptionLine(next) || startsWith(next, " ");
            if (!inList)
                actual.insert(std::to_string(entry.group) + " " + entry.title);
        }
        // The hard-wrapped filter texts keep every explanation line to 52 characters.
        if (entry.group == 5 && hardWrappedFilterTexts.count(entry.title) != 0)
        {
            // The length is taken from a juce::String, which counts characters; the size of the
            // std::string would count bytes.
            for (const auto& line : lines)
                EXPECT_LE(juce::String::fromUTF8(line.c_str()).length(), 52) << entry.title << ": " << line;
        }
    }
    // Comparing whole sets reports a new hand-made break as well as one that has disappeared.
    EXPECT_EQ(actual, expected);
}

TEST(EffectHelpTexts, SharedTextsAreOneConstantAndEqualTitlesDiffer)
{
    // Texts shown in several places exist once: each title once in its group.
    const struct
    {
        int group;
        const char* title;
    } sharedTexts[] = {{5, "Cutoff"},           {5, "Morph"},
                       {5, "Resonance"},        {5, "Spread"},
                       {5, "Filter Type"},      {11, "Dry Wet"},
                       {11, "Input Gain"},      {11, "Input Send Mode"},
                       {11, "Output Gain"},     {11, "Soft Clip Limiter"},
                       {12, "Ducker Amount"},   {12, "Ducker Time"},
                       {9, "Modulation Bypass"}};
    // Counts matches within the group, as the same title may exist in another group: "Morph" is
    // found once in 5 although 6 has one too.
    for (const auto& shared : sharedTexts)
    {
        int found = 0;
        for (const auto& entry : effectHelpTextIndex())
            found += entry.group == shared.group && std::string(entry.title) == shared.title;
        EXPECT_EQ(found, 1) << shared.title;
    }

    // Equal titles in different views are different constants with different bodies.
    std::map<std::string, std::vector<const EffectHelpTextEntry*>> byTitle;
    // The stored pointers stay valid because the index is a static vector that does not change
    // after it is built.
    for (const auto& entry : effectHelpTextIndex())
        byTitle[entry.title].push_back(&entry);
    std::map<std::string, std::vector<int>> repeated;
    for (const auto& [title, entries] : byTitle)
    {
        if (entries.size() < 2)
            continue;
        // Groups are added in index order, which is ascending, so the expected lists below can be
        // written in that order.
        for (const auto* entry : entries)
            repeated[title].push_back(entry->group);
        for (size_t i = 0; i < entries.size(); ++i)
            for (size_t j = i + 1; j < entries.size(); ++j)
            {
                // Different addresses show that the views have separate constants, and different
                // contents show that neither was copied from the other by mistake.
                EXPECT_NE(entries[i]->text, entries[j]->text) << title;
                EXPECT_NE(*entries[i]->text, *entries[j]->text) << title;
            }
    }
    const std::map<std::string, std::vector<int>> expected = {{"Crossover Frequency", {4, 5}},
                                                              {"Damping", {7, 13}},
                                                              {"Effect Bypass", {1, 10}},
                                                              {"Feedback", {2, 7, 8}},
                                                              {"Filter Type", {5, 6}},
                                                              {"Morph", {5, 6}},
                                                              {"Spread", {5, 6}},
                                                              {"Stereo", {7, 8}},
                                                              {"Stereo Mode", {1, 3}},
                                                              {"Voices", {2, 7}},
                                                              {"Width", {2, 13}}};
    // A title that comes to be shared by two groups has to be added to this list, and one that is
    // no longer shared has to leave it.
    EXPECT_EQ(repeated, expected);
    // A pointer comparison shows that the index refers to the library's own string and does not
    // hold a copy of it.
    EXPECT_EQ(entryTitled(5, "Cutoff").text, &QXVEffectHelpTexts::filter().cutoff);
}

TEST(EffectHelpTexts, BuiltOncePerLoadAfterTheGlyphs)
{
    // Creates and destroys several processors, as the counters must not rise with the number of
    // instances.
    for (int i = 0; i < 3; ++i)
    {
        TessalyAudioProcessor processor;
        juce::ignoreUnused(processor);
    }
    initSharedConstants();
    // Reading the length of every text brings any construction on access to light before the
    // counters are checked.
    size_t characters = 0;
    for (const auto& entry : effectHelpTextIndex())
        characters += static_cast<size_t>(entry.text->length());
    EXPECT_GT(characters, 0u);
    // Each group has a counter of its own, so the message can name the group that was built twice
    // or not at all.
    for (int group = 1; group <= QXVEffectHelpTexts::numGroups; ++group)
        EXPECT_EQ(QXVEffectHelpTexts::constructionCount(group), 1) << "group " << group;
    // Numbers just outside 1 to numGroups are valid arguments and report 0, which also confirms
    // that the groups are counted from 1.
    EXPECT_EQ(QXVEffectHelpTexts::constructionCount(0), 0);
    EXPECT_EQ(QXVEffectHelpTexts::constructionCount(QXVEffectHelpTexts::numGroups + 1), 0);
    // The assembled texts are joined from the glyphs, so the glyphs have to exist first, and
    // building thirteen groups of texts must still leave them built once.
    EXPECT_EQ(QXVGlyphs::constructionCount(), 1);
}
