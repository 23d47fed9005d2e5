/*
 * Checks that help texts and glyphs are complete even when read during static initialisation.
 * earlyReader copies two strings before the test body runs, and the test later compares them with
 * the full expected text.
 */
#include "constants/QXVGlyphs.h"
#include "constants/QXVHelpTexts.h"

#include <gtest/gtest.h>

namespace
{
// Reads a composite text while this unit is initialised, in an order against
// the library's units that no one fixes.
struct EarlyReader
{
    juce::String shiftStyle = QXVHelpTexts::frequencyShifter().shiftStyle;
    juce::String bullet = QXVGlyphs::bullet();
};

const EarlyReader earlyReader;
} // namespace

TEST(HelpTextLifetime, StaticReaderInAnotherUnitGetsTheFullText)
{
    const auto& bullet = QXVGlyphs::bullet();
    const auto& indent = QXVGlyphs::indent();
    const juce::String expected =
        "Shift Style\n\n" + bullet + " Freq Shift: Adds or subtracts frequencies equally across\n" + indent +
        "the spectrum.\n\n" + bullet + " Ring Mod: Multiplies the input signal with an internal\n" + indent +
        "oscillator, generating sidebands above and below the input\n" + indent +
        "frequency, while removing the original signal.\n\n" + bullet +
        " Amp Mod: Similar to Ring Mod, but retains the\n" + indent + "original signal.";
    EXPECT_EQ(earlyReader.bullet.toStdString(), "\xE2\x80\xA2");
    EXPECT_EQ(earlyReader.shiftStyle.toStdString(), expected.toStdString());
    // Copies of a juce::String share one reference-counted buffer. Equal addresses therefore show
    // that the early copy came from the text still in use, not from one built again later.
    EXPECT_EQ(earlyReader.shiftStyle.getCharPointer().getAddress(),
              QXVHelpTexts::frequencyShifter().shiftStyle.getCharPointer().getAddress());
}
