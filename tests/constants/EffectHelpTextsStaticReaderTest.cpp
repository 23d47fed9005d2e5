#include "HelpTextForm.h"

#include "constants/QXVEffectHelpTexts.h"

#include <gtest/gtest.h>

namespace
{
// Reads an assembled text while this unit is initialised, in an order against
// the library's units that no one fixes.
struct EarlyReader
{
    juce::String effectType = QXVEffectHelpTexts::delay().effectType;
};

const EarlyReader earlyReader;
} // namespace

TEST(EffectHelpTextsLifetime, StaticReaderInAnotherUnitGetsTheFullText)
{
    const auto text = earlyReader.effectType.toStdString();
    EXPECT_EQ(tessaly::test::countOf(text, tessaly::test::bulletUtf8), 6);
    EXPECT_EQ(text.size(), 723u);
    EXPECT_EQ(earlyReader.effectType, QXVEffectHelpTexts::delay().effectType);
    EXPECT_EQ(earlyReader.effectType.getCharPointer().getAddress(),
              QXVEffectHelpTexts::delay().effectType.getCharPointer().getAddress());
}
