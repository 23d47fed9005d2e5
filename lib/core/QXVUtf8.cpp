/*
 * Checks and decodes outside bytes with one shared test of a single UTF-8 sequence. The storable
 * check stops at the first bad sequence, while the decoder replaces it and goes on, so what
 * reaches juce::String is well-formed.
 */
#include "QXVUtf8.h"

#include <limits>

namespace
{
// Length of the well-formed sequence starting at `i`, or 0 when it is ill-formed.
size_t sequenceLength(std::string_view s, size_t i) noexcept
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    // The bounds test comes first, so a sequence cut off by the end of the text is ill-formed and
    // never read past.
    const auto isContinuation = [&](size_t k) { return k < s.size() && (byte(k) & 0xC0) == 0x80; };
    const unsigned char lead = byte(i);
    if (lead < 0x80)
        return 1;
    // 0xC0 and 0xC1 could only start overlong forms of ASCII, so two-byte leads begin at 0xC2.
    if (lead >= 0xC2 && lead <= 0xDF)
        return isContinuation(i + 1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF)
    {
        if (!isContinuation(i + 1) || !isContinuation(i + 2))
            return 0;
        const unsigned char second = byte(i + 1);
        if (lead == 0xE0 && second < 0xA0)
            return 0; // overlong
        if (lead == 0xED && second >= 0xA0)
            return 0; // surrogate
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4)
    {
        if (!isContinuation(i + 1) || !isContinuation(i + 2) || !isContinuation(i + 3))
            return 0;
        const unsigned char second = byte(i + 1);
        if (lead == 0xF0 && second < 0x90)
            return 0; // overlong
        if (lead == 0xF4 && second >= 0x90)
            return 0; // above U+10FFFF
        return 4;
    }
    // A stray continuation byte, 0xC0, 0xC1 or anything above 0xF4.
    return 0;
}
} // namespace

bool isStorableText(std::string_view bytes) noexcept
{
    for (size_t i = 0; i < bytes.size();)
    {
        if (bytes[i] == '\0')
            return false;
        const size_t length = sequenceLength(bytes, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

namespace
{
juce::String decodeUntrusted(std::string_view bytes, bool nulEndsText)
{
    static constexpr char replacement[] = "\xEF\xBF\xBD";
    std::string clean;
    clean.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();)
    {
        if (bytes[i] == '\0' && nulEndsText)
            break;
        // Length 0 sends a NUL that does not end the text down the replacement path.
        const size_t length = bytes[i] == '\0' ? 0 : sequenceLength(bytes, i);
        if (length == 0)
        {
            clean.append(replacement);
            // Only one byte is skipped, so decoding resumes at the next: E2 82 41 gives two U+FFFD
            // and then "A".
            ++i;
            continue;
        }
        clean.append(bytes.substr(i, length));
        i += length;
    }
    return juce::String::fromUTF8(clean.data(), static_cast<int>(clean.size()));
}
} // namespace

juce::String stringFromUntrustedUtf8(std::string_view bytes)
{
    return decodeUntrusted(bytes, true);
}

juce::String stringFromUntrustedFile(std::string_view bytes)
{
    const auto startsWith = [bytes](std::string_view prefix)
    { return bytes.substr(0, prefix.size()) == prefix; };
    // Neither mark can begin well-formed UTF-8. The framework takes an int length, so larger input
    // goes to the byte decoder instead.
    if ((startsWith("\xFF\xFE") || startsWith("\xFE\xFF")) &&
        bytes.size() <= static_cast<size_t>(std::numeric_limits<int>::max()))
        return juce::String::createStringFromData(bytes.data(), static_cast<int>(bytes.size()));
    if (startsWith("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    return decodeUntrusted(bytes, false);
}
