/*
 * Checks the help texts that are put together at run time from a name, a number or an effect
 * index. Expected texts are built here from the same shared parts, such as glyphs, mode names and
 * compressor templates, while lengths and line counts are pinned as numbers to catch changes that
 * would alter both sides alike. Comparisons often go through utf8(), because characters and bytes
 * differ once a glyph is in the text. The delay test differs from the rest: it checks which
 * existing constants are chosen, by address.
 */
#include "HelpTextForm.h"

#include "constants/QXVEffectHelpTexts.h"
#include "constants/QXVGlyphs.h"
#include "constants/QXVNumberedHelpTexts.h"
#include "constants/QXVOptionLists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tessaly::test;
using namespace QXVNumberedHelpTexts;

namespace
{
const juce::String sourceIntro = "Modulator Source\n\nChoose the sound source that will modulate ";
// The two notes have the same words but break the line in different places, after "in" here and
// after "not" in the amount note, so one cannot stand in for the other.
const juce::String sourceNote = "\n\nNote that the sampler does not support AM/FM when in\nFlex mode.";
const juce::String amountNote = "\n\nNote that the sampler does not\nsupport AM/FM when in Flex mode.";

juce::String sourceText(const juce::String& name)
{
    // The name goes in twice, so a name one character longer makes the text two characters longer.
    return sourceIntro + name + ".\n\nIf you select the Feedback option, " + name + " will modulate itself.";
}

juce::String amountText(const juce::String& name)
{
    return "FM/AM Amount\n\nAdjust the depth of modulation\nbeing applied to " + name + ".";
}
} // namespace

TEST(NumberedHelpTexts, SourceRowTextsAndTheSamplerNote)
{
    // The note depends on the name: it appears when "sampler" occurs in any mix of case, unless
    // "granular" is there too. So "my sampler" gets it and "GRANULAR sampler" does not. An empty
    // name is allowed and gets no note.
    const struct
    {
        const char* name;
        bool note;
    } cases[] = {{"Osc A", false},
                 {"Osc B", false},
                 {"the Granular Sampler", false},
                 {"GRANULAR sampler", false},
                 {"the Sub", false},
                 {"the Sampler", true},
                 {"my sampler", true},
                 {"SAMPLER", true},
                 {"", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(utf8(getModulatorSourceHelpText(c.name)),
                  utf8(sourceText(c.name) + (c.note ? sourceNote : "")));
        EXPECT_EQ(utf8(getFmAmAmountHelpText(c.name)), utf8(amountText(c.name) + (c.note ? amountNote : "")));
    }

    const auto oscA = getModulatorSourceHelpText("Osc A");
    EXPECT_EQ(oscA.length(), 131);
    EXPECT_EQ(countOf(utf8(oscA), "\n"), 4);
    const auto sampler = getModulatorSourceHelpText("the Sampler");
    // Follows from the 131 above: "the Sampler" is 6 characters longer than "Osc A" and occurs
    // twice, which gives 143, and the note adds 65. Its three line breaks raise 4 to 7.
    EXPECT_EQ(sampler.length(), 208);
    EXPECT_EQ(countOf(utf8(sampler), "\n"), 7);
    EXPECT_TRUE(sampler.endsWith("does not support AM/FM when in\nFlex mode."));

    const auto amountA = getFmAmAmountHelpText("Osc A");
    EXPECT_EQ(amountA.length(), 68);
    EXPECT_EQ(countOf(utf8(amountA), "\n"), 3);
    const auto amountSampler = getFmAmAmountHelpText("the Sampler");
    // Here the name occurs once, so 68 + 6 + 65 = 139.
    EXPECT_EQ(amountSampler.length(), 139);
    EXPECT_EQ(countOf(utf8(amountSampler), "\n"), 6);
    EXPECT_TRUE(amountSampler.contains("does not\nsupport"));
}

TEST(NumberedHelpTexts, BypassCurveAndMacroTexts)
{
    // The suffix brings its own leading space, which stays even when there is no name before it.
    EXPECT_EQ(appendBypassSuffix(""), " Bypass");
    EXPECT_EQ(appendBypassSuffix("Filter 2"), "Filter 2 Bypass");
    EXPECT_EQ(appendBypassSuffix("FM/AM"), "FM/AM Bypass");

    // The name is used as given in the title and in lower case in the sentence: Decay, then "decay
    // stage".
    EXPECT_EQ(getCurveHelpText("Decay"),
              "Decay Curve\n\nAdjust the response of the decay stage from exponential "
              "(negative) to linear (0%) and logarithmic (positive).");
    // An empty name is not treated as a special case; the spaces around it remain, hence the
    // leading space and the double one before "stage".
    const auto unnamed = getCurveHelpText("");
    EXPECT_TRUE(unnamed.startsWith(" Curve"));
    EXPECT_TRUE(unnamed.contains("of the  stage"));

    // The number is passed as text, which lets a caller add an arrow behind it as in the next
    // checks.
    EXPECT_EQ(getMacroHelpText("3"),
              "Macro 3\n\nUse the macro knobs to control the\nkey parameters in the preset.");
    const auto arrowed = getMacroHelpText("1 " + QXVGlyphs::arrowLeftRight());
    EXPECT_EQ(utf8(arrowed.upToFirstOccurrenceOf("\n", false, false)), "Macro 1 \xE2\x86\x94");
    EXPECT_EQ(arrowed.length(), 75);
    // The arrow is one character but three bytes in UTF-8, so 75 characters take 77 bytes.
    EXPECT_EQ(utf8(arrowed).size(), 77u);
    EXPECT_EQ(
        utf8(getMacroHelpText("2 " + QXVGlyphs::arrowUpDown()).upToFirstOccurrenceOf("\n", false, false)),
        "Macro 2 \xE2\x86\x95");
}

TEST(NumberedHelpTexts, PlaybackModeListsTheSharedModeNames)
{
    const auto& bullet = QXVGlyphs::bullet();
    const auto& indent = QXVGlyphs::indent();
    // The mode names come from the shared option list, so renaming a mode there changes the help
    // text and this expectation together.
    const auto& modes = QXVOptionLists::samplePlayModeNames();
    const juce::String intro = "Playback Mode\n\nChoose how the sample will play back when triggered:\n\n";
    // Free is described only for the granular sampler and is written out here, as it is not taken
    // from the shared names.
    const juce::String free = bullet + " Free: This mode allows you to scrub freely through the\n" + indent +
                              "sample using the Position control, and the play heads\n" + indent +
                              "will loop.\n\n";
    const juce::String options =
        bullet + " " + modes[0] + ": Play through the sample once and then stop.\n\n" + bullet + " " +
        modes[1] + ": Play through the sample and loop.\n\n" + bullet + " " + modes[2] +
        ": Play through the sample and loop back\n" + indent + "and forth.";

    const auto sampler = getSampleScrubModeHelpText(false);
    EXPECT_EQ(utf8(sampler), utf8(intro + options));
    EXPECT_EQ(sampler.length(), 234);
    EXPECT_EQ(utf8(sampler).size(), 246u);
    // Four line breaks in the introduction and five in the three options.
    EXPECT_EQ(countOf(utf8(sampler), "\n"), 9);
    EXPECT_TRUE(sampler.endsWith("and forth."));
    EXPECT_EQ(countOf(utf8(sampler), bulletUtf8), 3);

    const auto granular = getSampleScrubModeHelpText(true);
    EXPECT_EQ(utf8(granular), utf8(intro + free + options));
    EXPECT_EQ(granular.length(), 363);
    EXPECT_EQ(utf8(granular).size(), 377u);
    // The Free entry adds four line breaks to the nine: two inside the sentence and two after it.
    EXPECT_EQ(countOf(utf8(granular), "\n"), 13);
    const auto firstOption = utf8(granular).find(bulletUtf8);
    // The 6 is the length of " Free:", so the piece holds the first bullet and the title behind
    // it.
    EXPECT_EQ(utf8(granular).substr(firstOption, bulletUtf8.size() + 6), bulletUtf8 + " Free:");
    EXPECT_LT(utf8(granular).find(" Free:"), utf8(granular).find(" One-Shot:"));
}

TEST(NumberedHelpTexts, BandAndCrossoverTextsNumberTheTemplates)
{
    // The replacement contains the word that is searched for. Searching has to go on behind the
    // inserted text; starting over would find "Band" in it again without end. Both spaces are
    // kept, the one in the replacement and the one that followed the word.
    EXPECT_EQ(replaceEveryOccurrence("Band and Band", "Band", "Band 2: "), "Band 2:  and Band 2: ");
    EXPECT_EQ(replaceEveryOccurrence("no match", "Band", "x"), "no match");
    // Upper and lower case count as different, which is what keeps "bands" in the body of a
    // template intact.
    EXPECT_EQ(replaceEveryOccurrence("band bands Band", "Band", "B"), "band bands B");

    const auto& templates = QXVEffectHelpTexts::compressorBands();
    for (int band = 0; band < 6; ++band)
    {
        SCOPED_TRACE(band);
        const auto texts = compressorBandTexts(band);
        // The argument counts from 0 and the title from 1, so band 0 reads "Band 1:".
        const juce::String prefix = "Band " + juce::String(band + 1) + ":";
        const struct
        {
            // References into texts and the shared templates, so texts has to outlive this table;
            // both are gone at the end of the pass.
            const juce::String& derived;
            const juce::String& source;
        } pairs[] = {{texts.bypass, templates.bandBypass},
                     {texts.solo, templates.bandSolo},
                     {texts.outputGain, templates.bandOutputGain},
                     {texts.downwardThreshold, templates.bandDownwardThreshold},
                     {texts.upwardThreshold, templates.bandUpwardThreshold},
                     {texts.downwardRatio, templates.bandDownwardRatio},
                     {texts.upwardRatio, templates.bandUpwardRatio},
                     {texts.thresholds, templates.bandThresholds}};
        for (const auto& pair : pairs)
        {
            // Only the title changes: the prefix stands for "Band", and the
            // "Band" inside the prefix is not replaced again.
            EXPECT_EQ(pair.derived, prefix + " " + pair.source.fromFirstOccurrenceOf("Band", false, false));
            // One capitalised "Band" shows that the template has the word once, in its title, and
            // that the prefix was put in once.
            EXPECT_EQ(countOf(utf8(pair.derived), "Band"), 1);
        }
        // Two spaces are expected: one ends the prefix and the other stood behind "Band" in the
        // template.
        EXPECT_EQ(texts.bypass.upToFirstOccurrenceOf("\n", false, false), prefix + "  Bypass");
    }
    const auto sixth = compressorBandTexts(5);
    EXPECT_EQ(sixth.solo.upToFirstOccurrenceOf("\n", false, false), "Band 6:  Solo");
    EXPECT_TRUE(sixth.solo.contains("bands"));

    // Only the title is new; the body is the template's text after its first blank line. The two
    // spaces before the number are part of the expected title, and crossover 0 is shown as 1.
    for (int crossover = 0; crossover < 5; ++crossover)
        EXPECT_EQ(compressorCrossoverText(crossover),
                  "Crossover  " + juce::String(crossover + 1) + " Frequency\n\n" +
                      templates.crossoverFrequency.fromFirstOccurrenceOf("\n\n", false, false));
    EXPECT_EQ(compressorCrossoverText(4).upToFirstOccurrenceOf("\n", false, false), "Crossover  5 Frequency");

    // Building the six sets again gives equal texts.
    for (int band = 0; band < 6; ++band)
    {
        const auto first = compressorBandTexts(band), second = compressorBandTexts(band);
        EXPECT_EQ(first.bypass, second.bypass);
        EXPECT_EQ(first.thresholds, second.thresholds);
    }
    EXPECT_EQ(compressorCrossoverText(2), compressorCrossoverText(2));
}

TEST(NumberedHelpTexts, DelayControlsFollowTheEffectType)
{
    const auto& delay = QXVEffectHelpTexts::delay();
    // Index 1 and index 5 have wording of their own and no rate sync. The other indexes, with -1
    // for no valid type, share the plain Depth, Rate and Width set, which does offer sync.
    const struct
    {
        int index;
        const char *depth, *rate, *width;
        const juce::String *depthText, *rateText, *widthText;
        bool sync;
    } cases[] = {
        {1, "Size", "Modulation", "Mix", &delay.diffusionSize, &delay.diffusionModulation, &delay.effectMix,
         false},
        {5, "Mix", "Shift", "Width", &delay.effectMix, &delay.frequencyShift, &delay.effectWidth, false},
        {0, "Depth", "Rate", "Width", &delay.effectDepth, &delay.effectRate, &delay.effectWidth, true},
        {2, "Depth", "Rate", "Width", &delay.effectDepth, &delay.effectRate, &delay.effectWidth, true},
        {3, "Depth", "Rate", "Width", &delay.effectDepth, &delay.effectRate, &delay.effectWidth, true},
        {4, "Depth", "Rate", "Width", &delay.effectDepth, &delay.effectRate, &delay.effectWidth, true},
        {-1, "Depth", "Rate", "Width", &delay.effectDepth, &delay.effectRate, &delay.effectWidth, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.index);
        const auto texts = delayEffectControlTexts(c.index);
        // The labels are C strings, so STREQ compares their characters; a plain EQ would compare
        // the addresses.
        EXPECT_STREQ(texts.depthLabel, c.depth);
        EXPECT_STREQ(texts.rateLabel, c.rate);
        EXPECT_STREQ(texts.widthLabel, c.width);
        // The delay group's own constants, not copies.
        EXPECT_EQ(texts.depthText, c.depthText);
        // A comparison of pointers: an equal text stored elsewhere would fail.
        EXPECT_EQ(texts.rateText, c.rateText);
        EXPECT_EQ(texts.widthText, c.widthText);
        EXPECT_EQ(texts.rateSyncAvailable, c.sync);
    }
    // One constant serves two controls: the effect mix text belongs to the depth control for index
    // 5 and to the width control for index 1.
    EXPECT_EQ(delayEffectControlTexts(5).depthText->upToFirstOccurrenceOf("\n", false, false), "Effect Mix");
    EXPECT_EQ(delayEffectControlTexts(1).widthText->upToFirstOccurrenceOf("\n", false, false), "Effect Mix");
}
