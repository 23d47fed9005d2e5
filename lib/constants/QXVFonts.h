#pragma once

#include <juce_graphics/juce_graphics.h>

// The editor's shared typefaces and fonts, made from the embedded font files.
// Nothing is built when the library loads (a host that only scans plug-ins
// parses no font): a typeface is parsed on the first call of one of its fonts
// or of its accessor, a font built on its first call; both then live until the
// library unloads and are only copied. Call them once the framework's GUI
// support is initialised, as editor code runs.
namespace QXVFonts
{
enum class Face
{
    text,    // SemiBold text face: the inter fonts
    display, // wide display face: the display fonts
    mono,    // monospaced face: the mono font
    symbol   // wide-coverage face with the sharp and flat signs
};

// Point height 8, 10, 12, 14 and 40; extra kerning 0.2 / point height, to four decimals.
const juce::Font& inter8();
const juce::Font& inter10();
const juce::Font& inter12();
const juce::Font& inter14();
const juce::Font& inter40();
// Point height 16 and 20 of the display face, kerning as above.
const juce::Font& display16();
const juce::Font& display20();
// Point height 12 of the mono face, no extra kerning.
const juce::Font& mono12();

const juce::Typeface::Ptr& textTypeface();
const juce::Typeface::Ptr& displayTypeface();
const juce::Typeface::Ptr& monoTypeface();
// The face that texts with accidentals are drawn in (the others lack the signs).
const juce::Typeface::Ptr& roundedSymbolTypeface();
const juce::Typeface::Ptr& typeface(Face face);

// How often the face has been parsed (0 before its first use, then 1).
int constructionCount(Face face);
} // namespace QXVFonts
