// The rules by which stored settings and session values are read: what a
// value from a file or a restored project stands for, and the menu items
// that show it.

#include "constants/QXVSettingsKeys.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

using namespace QXVSettingRules;

namespace
{
// Used only as a stored input: NaN is unequal to itself, so it could not serve as an expected
// value.
const double notANumber = std::numeric_limits<double>::quiet_NaN();
const double infinity = std::numeric_limits<double>::infinity();
} // namespace

// The whole text has to be one finite decimal number, with spaces around it allowed. "1e300" fits
// a double, while "1e999" overflows and so counts as no number. Real booleans count as 1 and 0,
// but the word "true" does not.
TEST(SettingRules, OnlyWholeDecimalNumbersAreNumbers)
{
    const struct
    {
        juce::var value;
        // Empty means that the value is no number, which differs from the number 0.
        std::optional<double> number;
    } cases[] = {
        {"1", 1.0},       {" 2 ", 2.0},     {"-3.5", -3.5}, {"1e3", 1000.0},   {".5", 0.5},
        {"1e300", 1e300}, {true, 1.0},      {false, 0.0},   {7, 7.0},          {0.25, 0.25},
        {"yes", {}},      {"true", {}},     {"abc", {}},    {"", {}},          {"1.5.2", {}},
        {"0x10", {}},     {"nan", {}},      {"inf", {}},    {"1e", {}},        {"2 3", {}},
        {"1e999", {}},    {notANumber, {}}, {infinity, {}}, {juce::var(), {}}, {"-", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(numericValue(c.value), c.number) << "\"" << c.value.toString() << "\"";

    // Fractions are cut towards zero: -2.9 gives -2, where rounding down would give -3.
    EXPECT_EQ(intValue("2.9", -1), 2);
    EXPECT_EQ(intValue("-2.9", -1), -2);
    // A number beyond the int range is limited to the nearest int, since a plain cast of 1e300
    // would be undefined.
    EXPECT_EQ(intValue("1e300", -1), std::numeric_limits<int>::max());
    EXPECT_EQ(intValue("x", -1), -1);
    // The default passed in is the opposite of the expected result, so only reading the text can
    // pass.
    EXPECT_TRUE(boolValue("1", false));
    EXPECT_FALSE(boolValue("0", true));
    // A switch written by hand as a word is no number: the default holds.
    EXPECT_FALSE(boolValue("yes", false));
    // The result is true because the default is true; the word "no" is not interpreted.
    EXPECT_TRUE(boolValue("no", true));
}

// Indices 0 to 2 stand for 15, 30 and 60. Another number, such as 5 or -1, gives no rate, but a
// text that is no number falls back to 60.
TEST(SettingRules, FrameRateIndex)
{
    const struct
    {
        juce::var stored;
        std::optional<double> rate;
    } cases[] = {{0, 15.0}, {1, 30.0}, {2, 60.0}, {"1", 30.0}, {5, {}}, {-1, {}}, {99, {}}, {"abc", 60.0}};
    for (const auto& c : cases)
        EXPECT_EQ(frameRateForIndex(c.stored), c.rate) << c.stored.toString();
    EXPECT_EQ(frameRateLabels(), juce::StringArray({"Low", "Medium", "High"}));
}

// Numbers are limited to 0 to 4, the positions in the label list: 9 reads as 4 and -3 as 0. An
// absent value or one that is no number reads as 2, the position of "Info".
TEST(SettingRules, LogLevel)
{
    const struct
    {
        juce::var stored;
        int level;
    } cases[] = {{9, 4}, {-3, 0}, {juce::var(), 2}, {"abc", 2}, {"x", 2}, {"3", 3}, {0, 0}, {4, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(logLevel(c.stored), c.level) << c.stored.toString();
    EXPECT_EQ(logLevelLabels(), juce::StringArray({"Trace", "Debug", "Info", "Warning", "Error"}));
}

// The value is compared with 1 and not treated as a truth value, so 2 does not attach. Toggling
// therefore turns 2 into 1, not 0.
TEST(SettingRules, OpenGLIsAttachedOnlyForOne)
{
    const struct
    {
        juce::var stored;
        bool attaches;
        int toggled;
    } cases[] = {{1, true, 0},   {0, false, 1},     {2, false, 1},
                 {"1", true, 0}, {"abc", false, 1}, {juce::var(), false, 1}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(attachesOpenGL(c.stored), c.attaches) << c.stored.toString();
        EXPECT_EQ(toggledOpenGLValue(c.stored), c.toggled) << c.stored.toString();
    }
}

// The factor 1.0 leaves the tempo unscaled and is labelled "Off". It is also the item ticked when
// the stored value is absent or no number, whereas a number without an item, such as 3.0, ticks
// nothing.
TEST(SettingRules, InternalBpmItems)
{
    juce::StringArray labels;
    for (const double item : bpmScalarItems)
        labels.add(bpmScalarLabel(item));
    EXPECT_EQ(labels, juce::StringArray({"0.25x", "0.5x", "Off", "2x", "4x"}));

    const struct
    {
        juce::var stored;
        std::optional<double> ticked;
    } cases[] = {{3.0, {}},          {1.0, 1.0},   {0.5, 0.5}, {"0.25", 0.25},
                 {juce::var(), 1.0}, {"abc", 1.0}, {4, 4.0}};
    for (const auto& c : cases)
    {
        // The scan goes on after a match so that a second ticked item is noticed.
        std::optional<double> ticked;
        for (const double item : bpmScalarItems)
            if (isBpmScalarItemTicked(item, c.stored))
            {
                EXPECT_FALSE(ticked.has_value()) << "two ticks";
                ticked = item;
            }
        EXPECT_EQ(ticked, c.ticked) << c.stored.toString();
    }
}

// Positive finite factors are limited to 0.0625 to 16, so 0.01 becomes 0.0625 and 100 becomes 16.
// Zero, negative, infinite and NaN values are not limited but replaced by 1.0.
TEST(SettingRules, TempoScalarForTheAudioThread)
{
    const struct
    {
        juce::var stored;
        double used;
    } cases[] = {{notANumber, 1.0}, {0, 1.0},           {-2, 1.0},    {100, 16.0},
                 {0.01, 0.0625},    {infinity, 1.0},    {"abc", 1.0}, {"2", 2.0},
                 {0.25, 0.25},      {juce::var(), 1.0}, {16.0, 16.0}};
    for (const auto& c : cases)
        EXPECT_EQ(sanitisedBpmScalar(c.stored), c.used) << c.stored.toString();
}

TEST(SettingRules, WindowSizeItems)
{
    // A fatal check, because front() and back() below need a list that is not empty.
    ASSERT_EQ(editorScaleItems.size(), 11u);
    EXPECT_EQ(editorScaleLabel(editorScaleItems.front()), "50%");
    EXPECT_EQ(editorScaleLabel(1.25), "125%");
    EXPECT_EQ(editorScaleLabel(editorScaleItems.back()), "200%");

    // Ticking allows a small difference: 0.995, 1.004 and 1.01 all tick 1.0, while 1.3 ticks
    // nothing. Unlike the tempo items, an absent value has no default tick.
    const struct
    {
        juce::var stored;
        std::optional<double> ticked;
    } cases[] = {{1.004, 1.0}, {1.3, {}},   {0.995, 1.0},     {1.01, 1.0},
                 {1.75, 1.75}, {"abc", {}}, {juce::var(), {}}};
    for (const auto& c : cases)
    {
        std::optional<double> ticked;
        for (const double item : editorScaleItems)
            if (isEditorScaleItemTicked(item, c.stored))
                ticked = item;
        EXPECT_EQ(ticked, c.ticked) << c.stored.toString();
    }
}

// Usable scales are limited to 0.5 to 4.0, which reaches beyond the menu's last item of 200%, so a
// stored 3.0 is kept. Zero, negative, non-finite and non-numeric values give no scale at all.
TEST(SettingRules, StoredEditorScale)
{
    const struct
    {
        juce::var stored;
        std::optional<double> scale;
    } cases[] = {{"nan", {}},       {notANumber, {}}, {-1, {}},     {0, {}},      {1e300, 4.0},
                 {"1e300", 4.0},    {0.1, 0.5},       {1.25, 1.25}, {"1.3", 1.3}, {"abc", {}},
                 {juce::var(), {}}, {infinity, {}},   {3.0, 3.0},   {4.0, 4.0},   {9.0, 4.0}};
    for (const auto& c : cases)
        EXPECT_EQ(sanitisedEditorScale(c.stored), c.scale) << c.stored.toString();
}

TEST(SettingRules, FirstEditorScaleIsTheFittingItemNearestToOne)
{
    constexpr int designWidth = 1100, designHeight = 700;
    const struct
    {
        const char* name;
        std::optional<std::pair<int, int>> display;
        double scale;
    } cases[] = {
        {"large display", std::pair<int, int>{3840, 2160}, 1.0},
        {"laptop", std::pair<int, int>{1366, 768}, 1.0},
        {"small", std::pair<int, int>{1024, 600}, 0.8},
        {"too small for any", std::pair<int, int>{400, 300}, 0.5},
        {"no display", std::nullopt, 1.0},
    };
    for (const auto& c : cases)
    {
        // The choice sees the display only through this predicate, which answers for one scale at
        // a time.
        const auto fits = [&c](double s) { return editorScaleFits(s, c.display, designWidth, designHeight); };
        EXPECT_EQ(defaultEditorScale(fits), c.scale) << c.name;
    }
}

// The refused texts include upper-case digits, 31 and 33 characters, and dashes. The last has the
// right length and a wrong final character, so the check must look at all 32.
TEST(SettingRules, SessionIdsAre32LowerCaseHexDigits)
{
    const struct
    {
        const char* text;
        bool wellFormed;
    } cases[] = {
        {"0123456789abcdef0123456789abcdef", true},
        {"0123456789ABCDEF0123456789ABCDEF", false},
        {"0123456789abcdef0123456789abcde", false},
        {"0123456789abcdef0123456789abcdef0", false},
        {"01234567-89ab-cdef-0123-456789abcdef", false},
        {"../x", false},
        {"", false},
        {"0123456789abcdef0123456789abcdeg", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isWellFormedSessionId(c.text), c.wellFormed) << c.text;
}
