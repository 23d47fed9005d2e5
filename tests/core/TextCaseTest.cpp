/*
 * Runs one table of texts, modes and expected results through applyTextCase, first under the
 * locale in force and then under a UTF-8 one. A separate test pins the special words and their
 * order, and checks that mode 4 restores each from lower and upper case.
 */
#include "core/QXVTextCase.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace
{
struct TextCaseCase
{
    const char* text;
    int mode;
    const char* expected;
};

// Modes outside 1 to 6 return the text as it came. Modes 4 and 6 apply the special spellings, so
// "lfo rate" gives "LFO Rate" in 4 but "Lfo Rate" in 3; an attached comma prevents the match.
const TextCaseCase textCaseCases[] = {
    {"Deep Bass", 2, "DEEP BASS"},
    {"Deep Bass", 1, "deep bass"},
    {"Deep Bass", 0, "Deep Bass"},
    {"Deep Bass", 7, "Deep Bass"},
    {"Deep Bass", -1, "Deep Bass"},
    {"  warm PAD  ", 3, "Warm Pad"},
    {"lfo rate", 3, "Lfo Rate"},
    {"lfo rate", 4, "LFO Rate"},
    {"eq (mid)", 4, "EQ (Mid)"},
    {"lfo,", 4, "Lfo,"},
    {"lo-fi 3d", 3, "Lo-Fi 3d"},
    {"FM BASS one", 5, "Fm bass one"},
    {"FM BASS one", 6, "FM bass one"},
    {"  ", 5, ""},
    {"", 4, ""},
    {"a  b", 4, "A  B"},
    {"\xc3\xa9mile zola", 3, "\xc3\xa9mile Zola"},
    {"\xc3\xa9mile zola", 5, "\xc3\xa9mile zola"},
    {"filter hz khz db", 4, "Filter Hz kHz dB"},
    {"  mp3 midi  ", 6, "MP3 MIDI"},
    {"\tTab\tstarts", 3, "Tab\tStarts"},
};

void expectCases()
{
    for (const auto& c : textCaseCases)
    {
        const auto text = juce::String::fromUTF8(c.text);
        EXPECT_EQ(applyTextCase(text, c.mode), juce::String::fromUTF8(c.expected))
            << "'" << c.text << "', mode " << c.mode;
    }
}
} // namespace

TEST(TextCase, ModesGiveTheirCase)
{
    expectCases();
}

TEST(TextCase, AHostsLocaleChangesNothing)
{
    // Copied because a later setlocale call may overwrite the string this pointer refers to.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    const char* set = nullptr;
    // An unavailable name returns null and leaves the locale as it was, so the skip below has
    // nothing to restore.
    for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"})
        if ((set = std::setlocale(LC_ALL, name)) != nullptr)
            break;
    if (set == nullptr)
        GTEST_SKIP() << "no UTF-8 locale on this machine";
    expectCases();
    // The locale belongs to the whole process, so later tests would inherit it.
    std::setlocale(LC_ALL, previous.c_str());
}

TEST(TextCase, SpecialWordsKeepTheirSpellingInTheirOrder)
{
    const char* expected[] = {"dB",  "Hz",  "kHz", "ADSR", "LFO", "SFX", "FX",  "FM", "EQ",  "AM",  "EFX",
                              "HP",  "BP",  "LP",  "HPF",  "BPF", "LPF", "APF", "WT", "MP3", "RMS", "MIDI",
                              "BPM", "KBD", "PB",  "MW",   "PWM", "LR",  "MS",  "UI", "DC",  "IDM"};
    const auto& words = getTextCaseSpecialWords();
    // Stops here on a different count, since the loop indexes expected by the size of words.
    ASSERT_EQ(words.size(), std::size(expected));
    for (size_t i = 0; i < words.size(); ++i)
    {
        EXPECT_EQ(words[i], expected[i]);
        EXPECT_EQ(applyTextCase(words[i].toLowerCase(), 4), words[i]);
        EXPECT_EQ(applyTextCase(words[i].toUpperCase(), 4), words[i]);
    }
}
