/*
 * Checks how raw bytes become text: whole files are decoded by their byte-order mark, with U+FFFD
 * for what cannot be decoded, while single fields end at a zero and keep a leading mark.
 */
#include "core/QXVUtf8.h"

#include <gtest/gtest.h>

#include <string>

TEST(UntrustedText, FilesKeepTheirTextPastWhatCannotBeShown)
{
    struct Case
    {
        const char* name;
        // A std::string, so that literals with the s suffix keep their embedded zeros.
        std::string bytes;
        const wchar_t* expected;
    };
    using namespace std::string_literals;
    const Case cases[] = {
        {"plain", "abc", L"abc"},
        {"a UTF-8 byte-order mark",
         "\xEF\xBB\xBF"
         "a\xC3\xA9",
         L"a\u00e9"},
        {"UTF-16, little-endian",
         "\xFF\xFE"
         "a\0b\0"s,
         L"ab"},
        {"UTF-16, big-endian", "\xFE\xFF\0a\0b"s, L"ab"},
        {"zeros a crash left", "a\0\0b"s, L"a\ufffd\ufffdb"},
        {"a Latin-1 byte and a cut sequence", "t\xE9 \xE2\x82", L"t\ufffd \ufffd\ufffd"},
        {"empty", "", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stringFromUntrustedFile(c.bytes), juce::String(c.expected)) << c.name;

    // A field ends at its first zero, as the database's texts always have.
    EXPECT_EQ(stringFromUntrustedUtf8("a\0b"s), juce::String("a"));
    // The literal is split because a hex escape would otherwise take the "a" as another digit.
    EXPECT_EQ(stringFromUntrustedUtf8("\xEF\xBB\xBF"
                                      "a"),
              juce::String(L"\ufeffa"))
        << "a field keeps every character";
}
