/*
 * Recases display text on UTF-8 bytes instead of juce::String characters. Whole-text lowering by
 * juce::String comes first, then single ASCII letters are raised in place, and last the special
 * words overwrite their matches. That order matters, since the recasing would spoil spellings such
 * as "dB". The word table is constant after its first use, so calls share no changing state.
 */
#include "QXVTextCase.h"

#include <string>

namespace
{
// ASCII rules on UTF-8 bytes: a byte of a multi-byte character is never below
// 0x80, so it is never a blank, a punctuation mark or a letter here.
bool isBlank(unsigned char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool isPunctuation(unsigned char c)
{
    // The four ASCII ranges around the digits and letters; the underscore falls in the third, so
    // it also starts a new word.
    return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') ||
           (c >= '{' && c <= '~');
}

bool isLower(unsigned char c)
{
    return c >= 'a' && c <= 'z';
}

bool isLetter(unsigned char c)
{
    return isLower(c) || (c >= 'A' && c <= 'Z');
}

char upper(char c)
{
    return isLower(static_cast<unsigned char>(c)) ? static_cast<char>(c - ('a' - 'A')) : c;
}

void trimBlanks(std::string& text)
{
    // Blank-only text leaves begin equal to end and so becomes empty.
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && isBlank(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && isBlank(static_cast<unsigned char>(text[end - 1])))
        --end;
    text = text.substr(begin, end - begin);
}

bool equalsIgnoringAsciiCase(const char* piece, size_t length, const std::string& word)
{
    if (length != word.size())
        return false;
    for (size_t i = 0; i < length; ++i)
    {
        const auto a = static_cast<unsigned char>(piece[i]);
        const auto b = static_cast<unsigned char>(word[i]);
        // Setting bit 0x20 folds case: 'K' (0x4B) and 'k' (0x6B) both give 0x6B. The letter test
        // is needed because the same bit would also make '@' (0x40) equal '`' (0x60).
        if (a != b && !(isLetter(a) && (a | 0x20) == (b | 0x20)))
            return false;
    }
    return true;
}

const std::array<std::string, 32>& specialWordsUtf8()
{
    static const std::array<std::string, 32> words{
        "dB",  "Hz",  "kHz", "ADSR", "LFO", "SFX", "FX",  "FM", "EQ",  "AM",  "EFX",
        "HP",  "BP",  "LP",  "HPF",  "BPF", "LPF", "APF", "WT", "MP3", "RMS", "MIDI",
        "BPM", "KBD", "PB",  "MW",   "PWM", "LR",  "MS",  "UI", "DC",  "IDM",
    };
    return words;
}

// Every piece between single blanks (so runs of blanks survive) that is a
// special word, ignoring case, takes the word's spelling.
void applySpecialWords(std::string& text)
{
    const auto& words = specialWordsUtf8();
    size_t start = 0;
    // Start may equal the size, which gives one last empty piece that matches no word; the step
    // past it ends the loop. Only the space separates pieces, so "Lfo-Rate" is one piece and stays
    // as it is.
    while (start <= text.size())
    {
        auto end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        const auto length = end - start;
        for (const auto& word : words)
            if (equalsIgnoringAsciiCase(text.data() + start, length, word))
            {
                // A match has the word's own length, so the replacement moves no bytes and `end`
                // stays valid.
                text.replace(start, length, word);
                break;
            }
        start = end + 1;
    }
}

std::string lowerUtf8(const juce::String& text)
{
    return text.toLowerCase().toStdString();
}
} // namespace

const std::array<juce::String, 32>& getTextCaseSpecialWords()
{
    static const std::array<juce::String, 32> words = []
    {
        std::array<juce::String, 32> result;
        // Both tables have 32 entries in the same order, so the index carries over.
        for (size_t i = 0; i < result.size(); ++i)
            result[i] = juce::String(specialWordsUtf8()[i]);
        return result;
    }();
    return words;
}

juce::String toTitleCase(const juce::String& text, bool useSpecialWords, bool trim)
{
    auto result = lowerUtf8(text);
    if (trim)
        trimBlanks(result);

    // The start of the text counts as a word start, so "low-pass 2nd" becomes "Low-Pass 2nd": the
    // '2' uses up the word start and the 'n' stays lower.
    bool atWordStart = true;
    for (auto& c : result)
    {
        const auto byte = static_cast<unsigned char>(c);
        if (isBlank(byte) || isPunctuation(byte))
        {
            atWordStart = true;
        }
        else if (atWordStart)
        {
            c = upper(c);
            atWordStart = false;
        }
    }

    // Runs after the capitals are set: "db" is "Db" by now and becomes "dB".
    if (useSpecialWords)
    {
        if (trim)
            trimBlanks(result);
        applySpecialWords(result);
    }
    if (trim)
        trimBlanks(result);
    return juce::String::fromUTF8(result.data(), static_cast<int>(result.size()));
}

juce::String toSentenceCase(const juce::String& text, bool useSpecialWords)
{
    auto result = lowerUtf8(text);
    trimBlanks(result);
    // Blank-only input ends here with an empty string.
    if (result.empty())
        return {};

    // The first letter; a word that begins with a letter outside ASCII keeps its case.
    for (auto& c : result)
    {
        // Digits, blanks and punctuation are passed over, so "2 OSC mix" gives "2 Osc mix".
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80)
            break;
        if (isLetter(byte))
        {
            c = upper(c);
            break;
        }
    }

    // A special word wins over the sentence capital: "khz range" is first "Khz range", then "kHz
    // range".
    if (useSpecialWords)
        applySpecialWords(result);
    trimBlanks(result);
    return juce::String::fromUTF8(result.data(), static_cast<int>(result.size()));
}

juce::String applyTextCase(const juce::String& text, int mode)
{
    switch (mode)
    {
    case 1:
        return text.toLowerCase();
    case 2:
        return text.toUpperCase();
    case 3:
        return toTitleCase(text, false, true);
    case 4:
        return toTitleCase(text, true, true);
    case 5:
        return toSentenceCase(text, false);
    case 6:
        return toSentenceCase(text, true);
    default:
        return text;
    }
}
