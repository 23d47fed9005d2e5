/*
 * Builds the symbol texts of the editor as one shared set. The accessors all go through group(),
 * whose local static makes the whole Group on the first call from any of them and keeps it, so the
 * references they return stay valid until the library unloads. The builds counter goes up in
 * Group's constructor and is what constructionCount reads.
 */
#include "QXVGlyphs.h"

#include "constants/QXVNodeKindConstants.h"

namespace QXVGlyphs
{
namespace
{
QXVConstructionCounter builds;

juce::String glyph(juce::juce_wchar codePoint)
{
    return juce::String::charToString(codePoint);
}

// In declaration order.
struct Group
{
    juce::String bullet = glyph(0x2022);
    // Three plain blanks rather than a code point; the help texts put it before the continuation
    // lines of an option.
    juce::String indent = "   ";
    juce::String sun = glyph(0x2600);
    juce::String privateE131 = glyph(0xe131);
    juce::String degree = glyph(0x00b0);
    juce::String infinity = glyph(0x221e);
    juce::String plusMinus = glyph(0x00b1);
    juce::String arrowLeft = glyph(0x2190);
    juce::String arrowUp = glyph(0x2191);
    juce::String arrowRight = glyph(0x2192);
    juce::String arrowDown = glyph(0x2193);
    juce::String longArrowRight = glyph(0x27f6);
    juce::String arrowLeftRight = glyph(0x2194);
    juce::String longArrowLeftRight = glyph(0x27f7);
    juce::String arrowUpDown = glyph(0x2195);
    juce::String sharp = glyph(0x266f);
    // The two double signs lie above U+FFFF: one character to juce::String, but a pair of UTF-16
    // units, 0xD834 0xDD2A for this one, where text is passed on in that form.
    juce::String doubleSharp = glyph(0x1d12a);
    juce::String flat = glyph(0x266d);
    juce::String doubleFlat = glyph(0x1d12b);

    // The texts above are initialised before this body runs, so a build is counted once they all
    // exist.
    Group() { builds.count(); }
};

const Group& group()
{
    static const Group instance;
    return instance;
}
} // namespace

// clang-format off
const juce::String& bullet()             { return group().bullet; }
const juce::String& indent()             { return group().indent; }
const juce::String& sun()                { return group().sun; }
const juce::String& privateE131()        { return group().privateE131; }
const juce::String& degree()             { return group().degree; }
const juce::String& infinity()           { return group().infinity; }
const juce::String& plusMinus()          { return group().plusMinus; }
const juce::String& arrowLeft()          { return group().arrowLeft; }
const juce::String& arrowUp()            { return group().arrowUp; }
const juce::String& arrowRight()         { return group().arrowRight; }
const juce::String& arrowDown()          { return group().arrowDown; }
const juce::String& longArrowRight()     { return group().longArrowRight; }
const juce::String& arrowLeftRight()     { return group().arrowLeftRight; }
const juce::String& longArrowLeftRight() { return group().longArrowLeftRight; }
const juce::String& arrowUpDown()        { return group().arrowUpDown; }
const juce::String& sharp()              { return group().sharp; }
const juce::String& doubleSharp()        { return group().doubleSharp; }
const juce::String& flat()               { return group().flat; }
const juce::String& doubleFlat()         { return group().doubleFlat; }
// clang-format on

int constructionCount()
{
    return builds.get();
}
} // namespace QXVGlyphs
