/*
 * Turns JSON values and raw text into log text with secrets hidden and length capped. Parsed
 * values are copied recursively with sensitive members replaced, then printed; raw text goes
 * through a character scanner that needs no valid JSON. Both use the same key test and the same
 * bearer matching, and both cap only after redacting, so a cut cannot split a secret before it is
 * recognised.
 */
#include "QXVJson.h"

#include <algorithm>
#include <cctype>

namespace qxv::json
{
namespace
{
const char* const redacted = "<redacted>";

std::string lowerCase(std::string text)
{
    // The character is taken as unsigned because std::tolower is undefined for negative values
    // other than EOF.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool isWordCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

bool endsBearerValue(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0 || c == '"' || c == '\'' || c == ',' ||
           c == '}' || c == ']' || c == ')';
}

// Length of "Bearer <value>" starting at `at` (case ignored, a word on its own), 0 when there is none.
size_t bearerLengthAt(const std::string& text, size_t at)
{
    static const char word[] = "bearer";
    constexpr size_t wordLength = sizeof(word) - 1;
    // At least one character must follow the word, which keeps the read of text[k] below in range.
    // A word character in front rules out a match inside a longer word such as "forbearer".
    if (at + wordLength >= text.size() || (at > 0 && isWordCharacter(text[at - 1])))
        return 0;
    for (size_t i = 0; i < wordLength; ++i)
        if (std::tolower(static_cast<unsigned char>(text[at + i])) != word[i])
            return 0;
    size_t k = at + wordLength;
    if (text[k] != ' ' && text[k] != '\t')
        return 0;
    while (k < text.size() && (text[k] == ' ' || text[k] == '\t'))
        ++k;
    const size_t valueStart = k;
    while (k < text.size() && !endsBearerValue(text[k]))
        ++k;
    // For "Bearer abc, x" the value starts at 7 and stops at the comma at 10, so the length is 10
    // and the comma is kept. With blanks but no value the result is 0.
    return k > valueStart ? k - at : 0;
}

// Every "Bearer <value>" of a text shown as "Bearer <redacted>".
std::string redactBearerValues(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size();)
    {
        if (const auto length = (text[i] == 'b' || text[i] == 'B') ? bearerLengthAt(text, i) : 0; length > 0)
        {
            out += std::string("Bearer ") + redacted;
            i += length;
        }
        else
        {
            out += text[i++];
        }
    }
    return out;
}

nlohmann::json sanitise(const nlohmann::json& value, int depth)
{
    // The top value has depth 0, so values at depth maxLoggedDepth are still shown; this also
    // bounds the recursion.
    if (depth > maxLoggedDepth)
        return "(nested too deeply to show)";
    if (value.is_object())
    {
        auto result = nlohmann::json::object();
        for (auto it = value.begin(); it != value.end(); ++it)
            result[it.key()] =
                isSensitiveKey(it.key()) ? nlohmann::json(redacted) : sanitise(it.value(), depth + 1);
        return result;
    }
    if (value.is_array())
    {
        auto result = nlohmann::json::array();
        for (const auto& element : value)
            result.push_back(sanitise(element, depth + 1));
        return result;
    }
    if (value.is_string())
        return redactBearerValues(value.get<std::string>());
    return value;
}

// Position just after a JSON string starting at `start` (a quote), or the end.
size_t skipString(const std::string& text, size_t start)
{
    size_t i = start + 1;
    while (i < text.size())
    {
        if (text[i] == '\\')
            i += 2;
        else if (text[i] == '"')
            return i + 1;
        else
            ++i;
    }
    return text.size();
}
} // namespace

// Matches the words anywhere in the key, ignoring case: "accessToken" becomes "accesstoken" and
// contains "token". Harmless keys such as "max_tokens" are hidden too. New words must be lower
// case.
bool isSensitiveKey(const std::string& key)
{
    static const char* const words[] = {"token",   "password", "secret", "authorization",
                                        "api_key", "cookie",   "email"};
    const auto lower = lowerCase(key);
    for (auto* word : words)
        if (lower.find(word) != std::string::npos)
            return true;
    return false;
}

juce::String capForLog(const juce::String& text)
{
    if (text.length() <= maxLoggedCharacters)
        return text;
    // The limit counts characters while the note gives the UTF-8 bytes of the whole text. The note
    // is added after the cut, so the result is somewhat longer than the limit.
    return text.substring(0, maxLoggedCharacters) + juce::String::fromUTF8(" \xe2\x80\xa6(") +
           juce::String(static_cast<juce::int64>(text.getNumBytesAsUTF8())) + " bytes)";
}

juce::String describeForLog(const nlohmann::json& value)
{
    // The replace handler substitutes invalid UTF-8; the default one would throw from a logging
    // call.
    const auto text = sanitise(value, 0).dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    return capForLog(juce::String::fromUTF8(text.c_str()));
}

juce::String redactTextForLog(const juce::String& input)
{
    const std::string text = input.toStdString();
    std::string out;
    out.reserve(std::min<size_t>(text.size(), static_cast<size_t>(maxLoggedCharacters) * 2));

    // Set by a sensitive key and kept across the colon and blanks until its value has been
    // replaced.
    bool redactNextValue = false;
    size_t i = 0;
    while (i < text.size())
    {
        const char c = text[i];
        if (c == '"')
        {
            // An unterminated string runs to the end of the text, so a truncated input is still
            // handled as one token.
            const size_t end = skipString(text, i);
            const std::string token = text.substr(i, end - i);
            // A string followed by ':' is a key.
            size_t j = end;
            while (j < text.size() && std::isspace(static_cast<unsigned char>(text[j])))
                ++j;
            const bool isKey = j < text.size() && text[j] == ':';
            if (isKey)
            {
                const auto inner = token.size() >= 2 ? token.substr(1, token.size() - 2) : token.substr(1);
                redactNextValue = isSensitiveKey(inner);
                out += token;
            }
            else if (redactNextValue)
            {
                out += std::string("\"") + redacted + "\"";
                redactNextValue = false;
            }
            else
            {
                out += redactBearerValues(token);
            }
            i = end;
            continue;
        }
        if (redactNextValue && !std::isspace(static_cast<unsigned char>(c)) && c != ':')
        {
            if (c == '{' || c == '[')
            {
                // A structured value under a sensitive key: hide it whole.
                int depth = 0;
                size_t k = i;
                for (; k < text.size(); ++k)
                {
                    if (text[k] == '"')
                    {
                        // Strings are skipped so that brackets inside them do not count. The 1 is
                        // taken off because the loop adds it again.
                        k = skipString(text, k) - 1;
                        continue;
                    }
                    if (text[k] == '{' || text[k] == '[')
                        ++depth;
                    else if ((text[k] == '}' || text[k] == ']') && --depth == 0)
                        break;
                }
                out += redacted;
                // Without a closing bracket k is already at the end, and the rest of the text is
                // hidden.
                i = std::min(text.size(), k + 1);
            }
            else
            {
                size_t k = i;
                // A bare value such as a number ends at a comma, a closing bracket or a blank,
                // which stays in the output.
                while (k < text.size() && text[k] != ',' && text[k] != '}' && text[k] != ']' &&
                       !std::isspace(static_cast<unsigned char>(text[k])))
                    ++k;
                out += redacted;
                i = k;
            }
            // Also guarantees progress: when the value is missing, as in "token":, the position
            // has not moved, and the next pass handles the comma as ordinary text.
            redactNextValue = false;
            continue;
        }
        // Catches bearer values outside quotes, such as those in a plain header line.
        if (const auto length = (c == 'B' || c == 'b') ? bearerLengthAt(text, i) : 0; length > 0)
        {
            out += std::string("Bearer ") + redacted;
            i += length;
            continue;
        }
        if (c == ',' || c == '{' || c == '[')
            redactNextValue = false;
        out += c;
        ++i;
    }
    return capForLog(juce::String::fromUTF8(out.c_str()));
}
} // namespace qxv::json
