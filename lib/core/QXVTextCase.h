#pragma once

#include <juce_core/juce_core.h>

#include <array>

// Display texts in the case a label asks for. Modes: 0 unchanged, 1 lower case,
// 2 upper case, 3 title case (trimmed), 4 title case with the special words,
// 5 sentence case, 6 sentence case with the special words; any other mode
// leaves the text unchanged.
//
// Word starts, blanks and single-letter upper-casing are plain ASCII rules, so
// a locale that a host sets changes nothing; other characters count as word
// characters and keep their case. Whole-text lower and upper case are
// juce::String's. No state; any thread.
juce::String applyTextCase(const juce::String& text, int mode);

// Lower case, then every letter that starts a word (after a blank or a
// punctuation mark) in upper case; a digit at a word start stays as it is.
// With the special words, every blank-separated piece that equals one of them
// (ignoring case) takes its spelling.
juce::String toTitleCase(const juce::String& text, bool useSpecialWords, bool trim);

// Lower case with the first letter in upper case, trimmed.
juce::String toSentenceCase(const juce::String& text, bool useSpecialWords);

// The 32 words that keep their own spelling, in their order.
const std::array<juce::String, 32>& getTextCaseSpecialWords();
