#pragma once

#include <regex>

// The two note-name patterns (ECMAScript grammar, default options), compiled
// once. Both match a whole text, case-sensitively; the accidental is "#" or
// an upper-case "B" (flat). Message thread only: a match never runs on the
// audio thread.
namespace QXVNotePatterns
{
// "^([A-G])([#B])?([-+]?[0-9])$": letter, accidental, one signed octave digit.
const std::regex& noteNameWithOctavePattern();
// "^([A-G])([#B])?$": letter and accidental, no octave.
const std::regex& noteNamePattern();

int constructionCount();
} // namespace QXVNotePatterns
