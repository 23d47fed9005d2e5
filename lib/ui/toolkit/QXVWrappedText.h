#pragma once

#include <juce_graphics/juce_graphics.h>

// Lines of a text broken to fit a width in one font, for texts that must be
// read whole (notices): lines break at blanks and at line feeds; a word wider
// than the line is shortened in its middle, its ends kept, or, when it is a
// path and paths may break, broken before its separators. Only lines beyond
// the given count are left out, the last one kept then ending in an ellipsis.
namespace QXVWrappedText
{
struct Lines
{
    juce::StringArray lines;
    bool elided = false; // a word was shortened in its middle
    bool cut = false;    // lines were left out (the last kept one ends in an ellipsis)
};

// The ellipsis that marks a shortened word or text.
const juce::String& ellipsis();

// The word shortened in its middle (its first and last characters kept
// around an ellipsis) to fit the width; the word when it fits.
juce::String elideMiddle(const juce::String& word, const juce::Font& font, float width);

// The text in lines of at most the width; at most maxLines of them (0: no limit).
Lines wrap(const juce::String& text, const juce::Font& font, float width, int maxLines,
           bool breakPaths = false);

// The text on one line: when too wide, its widest words are shortened in
// their middle until it fits; if it still does not, it is cut at its end.
Lines fitOneLine(const juce::String& text, const juce::Font& font, float width);
} // namespace QXVWrappedText
