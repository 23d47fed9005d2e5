#pragma once

#include <juce_core/juce_core.h>

#include <stdexcept>
#include <string>
#include <vector>

// Helpers of the help-text tests: a text's UTF-8 bytes, lines and code points.
namespace tessaly::test
{
inline const std::string bulletUtf8 = "\xE2\x80\xA2";
inline const std::string sunUtf8 = "\xE2\x98\x80";

// A constant and the text a test expects it to hold.
struct ExactText
{
    const juce::String& actual;
    juce::String expected;
};

inline std::string utf8(const juce::String& s)
{
    return s.toStdString();
}

inline bool startsWith(const std::string& s, const std::string& prefix)
{
    return s.compare(0, prefix.size(), prefix) == 0;
}

// The lines between line feeds (an empty text is one empty line).
inline std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    for (;;)
    {
        const auto end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return lines;
        start = end + 1;
    }
}

// Decodes UTF-8 strictly (shortest forms, no surrogates); false on any fault.
inline bool decodeUtf8(const std::string& bytes, std::vector<char32_t>& codePoints)
{
    codePoints.clear();
    for (size_t i = 0; i < bytes.size();)
    {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        int extra = 0;
        char32_t value = 0;
        if (lead < 0x80)
            value = lead;
        else if ((lead & 0xE0) == 0xC0)
            extra = 1, value = lead & 0x1F;
        else if ((lead & 0xF0) == 0xE0)
            extra = 2, value = lead & 0x0F;
        else if ((lead & 0xF8) == 0xF0)
            extra = 3, value = lead & 0x07;
        else
            return false;
        if (i + static_cast<size_t>(extra) >= bytes.size())
            return false;
        for (int k = 1; k <= extra; ++k)
        {
            const auto next = static_cast<unsigned char>(bytes[i + static_cast<size_t>(k)]);
            if ((next & 0xC0) != 0x80)
                return false;
            value = (value << 6) | (next & 0x3F);
        }
        static constexpr char32_t smallest[] = {0, 0x80, 0x800, 0x10000};
        if (value < smallest[extra] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return false;
        codePoints.push_back(value);
        i += static_cast<size_t>(extra) + 1;
    }
    return true;
}

// The entry of a help-text index with this group and title.
template <typename Entry>
const Entry& entryTitled(const std::vector<Entry>& index, int group, const std::string& title)
{
    for (const auto& entry : index)
        if (entry.group == group && title == entry.title)
            return entry;
    throw std::out_of_range(title);
}

inline int countOf(const std::string& text, const std::string& piece)
{
    int count = 0;
    for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size()))
        ++count;
    return count;
}
} // namespace tessaly::test
