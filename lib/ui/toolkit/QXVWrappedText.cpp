/*
 * Breaks or shortens text to a pixel width by measuring candidate strings in the given font. wrap
 * first turns each paragraph into pieces that fit a line by themselves and then fills lines
 * greedily, while fitOneLine shortens the widest words of a single line. Both fall back on
 * cutAtEnd when text has to be dropped, and report through `elided` and `cut` what was lost.
 */
#include "QXVWrappedText.h"

#include <vector>

namespace QXVWrappedText
{
namespace
{
bool fits(const juce::String& text, const juce::Font& font, float width)
{
    return font.getStringWidthFloat(text) <= width;
}

// The text cut at its end, with an ellipsis, to fit the width.
juce::String cutAtEnd(const juce::String& text, const juce::Font& font, float width)
{
    int low = 0, high = text.length();
    while (low < high)
    {
        // Searches for the largest count of characters that fits. Rounding up makes `low = mid`
        // advance when the bounds are neighbours; rounding down would loop forever. With 6
        // characters of which 3 fit, mid is 3, 5, 4 and the search ends at 3.
        const int mid = (low + high + 1) / 2;
        if (fits(text.substring(0, mid).trimEnd() + ellipsis(), font, width))
            low = mid;
        else
            high = mid - 1;
    }
    // When nothing fits, low is 0 and the ellipsis alone is returned, even if it is wider than the
    // width.
    return text.substring(0, low).trimEnd() + ellipsis();
}

juce::StringArray wordsOf(const juce::String& paragraph)
{
    juce::StringArray words;
    words.addTokens(paragraph, " \t", "");
    // Runs of blanks leave empty tokens, which would otherwise become words.
    words.removeEmptyStrings();
    return words;
}
} // namespace

const juce::String& ellipsis()
{
    static const juce::String mark = juce::String::charToString(static_cast<juce::juce_wchar>(0x2026));
    return mark;
}

juce::String elideMiddle(const juce::String& word, const juce::Font& font, float width)
{
    if (fits(word, font, width))
        return word;
    const auto shortened = [&word](int kept)
    {
        // The odd character goes to the tail: "abcdefgh" with 5 kept becomes "ab", the ellipsis
        // and "fgh".
        const int head = kept / 2;
        return word.substring(0, head) + ellipsis() + word.substring(word.length() - (kept - head));
    };
    // The whole word is known not to fit, so at least one character is dropped.
    int low = 0, high = word.length() - 1;
    while (low < high)
    {
        const int mid = (low + high + 1) / 2;
        if (fits(shortened(mid), font, width))
            low = mid;
        else
            high = mid - 1;
    }
    return shortened(low);
}

Lines wrap(const juce::String& text, const juce::Font& font, float width, int maxLines, bool breakPaths)
{
    Lines result;
    if (text.trim().isEmpty())
        return result;
    // A piece of a line and whether it joins the one before without a blank.
    struct Piece
    {
        juce::String text;
        bool joined;
    };
    const auto shortened = [&](const juce::String& word)
    {
        result.elided = true;
        return elideMiddle(word, font, width);
    };
    juce::StringArray paragraphs;
    paragraphs.addLines(text);
    for (const auto& paragraph : paragraphs)
    {
        std::vector<Piece> pieces;
        for (const auto& word : wordsOf(paragraph))
        {
            if (fits(word, font, width))
                pieces.push_back({word, false});
            else if (breakPaths && word.containsChar('/'))
            {
                // A path breaks before its separators.
                bool joined = false;
                for (auto rest = word; rest.isNotEmpty();)
                {
                    // The search starts at 1 to pass over the separator that begins the rest, so
                    // "/usr/lib/x" yields "/usr", "/lib" and "/x".
                    const int slash = rest.indexOfChar(1, '/');
                    const auto part = slash < 0 ? rest : rest.substring(0, slash);
                    rest = slash < 0 ? juce::String() : rest.substring(slash);
                    pieces.push_back({fits(part, font, width) ? part : shortened(part), joined});
                    joined = true;
                }
            }
            else
                pieces.push_back({shortened(word), false});
        }
        juce::String line;
        for (const auto& piece : pieces)
        {
            const auto longer = line + (piece.joined ? "" : " ") + piece.text;
            // The first piece needs no measuring, as the pieces were shortened to the width above.
            if (line.isEmpty())
                line = piece.text;
            else if (fits(longer, font, width))
                line = longer;
            else
            {
                result.lines.add(line);
                line = piece.text;
            }
        }
        // A blank paragraph adds an empty line here, which keeps the gap between paragraphs.
        result.lines.add(line);
    }
    // Done before the limit is applied, so that trailing blank lines alone do not count as text
    // cut off.
    while (result.lines.size() > 1 && result.lines[result.lines.size() - 1].isEmpty())
        result.lines.remove(result.lines.size() - 1);
    if (maxLines >= 1 && result.lines.size() > maxLines)
    {
        result.cut = true;
        result.lines.removeRange(maxLines, result.lines.size() - maxLines);
        // cutAtEnd adds the ellipsis even to a line that fits, which marks the lines left out
        // after it.
        result.lines.set(maxLines - 1, cutAtEnd(result.lines[maxLines - 1], font, width));
    }
    return result;
}

Lines fitOneLine(const juce::String& text, const juce::Font& font, float width)
{
    Lines result;
    auto words = wordsOf(text.replaceCharacters("\r\n", "  "));
    auto line = words.joinIntoString(" ");
    // A word shortened below this width would keep too little of its ends, so shortening stops
    // there.
    const float shortest = font.getStringWidthFloat("ww" + ellipsis() + "ww");
    // Each round shortens the widest word; a bound on the rounds keeps a
    // text of many wide words from taking long.
    for (int round = 0; round < 16 && !fits(line, font, width); ++round)
    {
        int widest = -1;
        float widestWidth = 0.0f;
        for (int i = 0; i < words.size(); ++i)
            if (const float w = font.getStringWidthFloat(words[i]); w > widestWidth)
            {
                widest = i;
                widestWidth = w;
            }
        // The widest word has to absorb the whole excess: with a line of 130, a width of 100 and a
        // widest word of 60, it gets 30. If that is below `shortest`, the word stays whole and the
        // line is cut at its end instead.
        const float target = widestWidth - (font.getStringWidthFloat(line) - width);
        if (widest < 0 || target < shortest)
            break;
        words.set(widest, elideMiddle(words[widest], font, target));
        result.elided = true;
        line = words.joinIntoString(" ");
    }
    if (!fits(line, font, width))
    {
        line = cutAtEnd(line, font, width);
        result.cut = true;
    }
    // Unlike wrap, blank text gives one empty line here.
    result.lines.add(line);
    return result;
}
} // namespace QXVWrappedText
