/*
 * Feeds sample texts to the wrapping, one-line fitting and middle-eliding functions and measures
 * what comes back with the same font that was passed in. The wrap cases run from a table: each
 * result is checked for width, for its two flags and for its line count. The helpers reduce source
 * text and wrapped lines to the same form, so that the words can be compared whatever the line
 * breaks. The one-line test then covers a text that is shortened in its middle, one that fits and
 * one that is cut at its end.
 */
#include "ui/UiTestSupport.h"

#include "constants/QXVFonts.h"
#include "ui/toolkit/QXVWrappedText.h"

namespace
{
// Splits each line at blanks, tabs and line feeds and joins the words with single blanks, so where
// a line was broken no longer shows.
juce::String joinedWords(const juce::StringArray& lines)
{
    juce::StringArray words;
    for (const auto& line : lines)
        words.addTokens(line, " \t\n", "");
    // Two separators in a row leave an empty token between them: "a  b" gives "a", "" and "b".
    // Without this step it would be joined with two blanks.
    words.removeEmptyStrings();
    return words.joinIntoString(" ");
}

// The source text goes through the same steps as a list of one line, which makes it comparable
// with the joined result.
juce::String normalised(const juce::String& text)
{
    return joinedWords(juce::StringArray(text));
}

// An empty list gives 0, so the width check also holds for a text that wraps to nothing.
float widestLine(const juce::StringArray& lines, const juce::Font& font)
{
    float widest = 0.0f;
    for (const auto& line : lines)
        widest = juce::jmax(widest, font.getStringWidthFloat(line));
    return widest;
}
} // namespace

// Wrapped texts keep every word, each line within the width; only a word
// wider than a line gives up its middle, and only lines beyond the count go.
TEST(WrappedText, LinesKeepEveryWordAndShortenOnlyAWordWiderThanALine)
{
    const auto& font = QXVFonts::inter12();
    // The blank in "Some Pack" makes this two words to joinedWords. The second has twelve
    // "deeper/" pieces, 84 characters, with no blank in them.
    const juce::String longPath =
        "/home/a-rather-long-user-name/.local/share/Tessaly/Presets/User/Some Pack/" +
        juce::String::repeatedString("deeper/", 12) + "end-of-the-path.xml";
    struct Case
    {
        const char* name;
        juce::String text;
        float width;
        // The cases that pass 0 expect no cut, however many lines they need; the one that passes 3
        // loses the rest.
        int maxLines;
        // A negative count stands for no lines at all, as for the text of blanks.
        int lines; // expected count (0: more than one, not counted)
        // elided: a word lost its middle. cut: text was dropped at the end.
        bool elided, cut;
    };
    const Case cases[] = {
        {"one short line", "Please try again later.", 300.0f, 0, 1, false, false},
        {"wrapped at blanks", juce::String::repeatedString("word after word ", 20), 200.0f, 0, 0, false,
         false},
        {"line feeds break", "Please grant write access to:\n/home/user/folder", 300.0f, 0, 2, false, false},
        {"a path wider than the line", "Cannot create " + longPath + " now.", 300.0f, 0, 0, true, false},
        {"lines beyond the count", juce::String::repeatedString("word after word ", 40), 200.0f, 3, 3, false,
         true},
        {"empty", "   ", 300.0f, 0, -1, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto result = QXVWrappedText::wrap(c.text, font, c.width, c.maxLines);
        EXPECT_LE(widestLine(result.lines, font), c.width);
        EXPECT_EQ(result.elided, c.elided);
        EXPECT_EQ(result.cut, c.cut);
        if (c.lines > 0)
        {
            EXPECT_EQ(result.lines.size(), c.lines);
        }
        else if (c.lines == 0)
        {
            EXPECT_GT(result.lines.size(), 1);
        }
        else
        {
            EXPECT_TRUE(result.lines.isEmpty());
        }
        // An ellipsis changes the words, so the word for word comparison is left to results
        // without one. The case of blanks takes part too: both sides are then empty strings.
        if (!c.elided && !c.cut)
        {
            EXPECT_EQ(joinedWords(result.lines), normalised(c.text)) << "every word, in order";
        }
        if (c.cut)
        {
            // An index out of range gives an empty string from a StringArray, so a result without
            // lines fails here and does not read past the end.
            EXPECT_TRUE(result.lines[result.lines.size() - 1].endsWith(QXVWrappedText::ellipsis()));
        }
        if (c.elided)
        {
            // The path's ends stay, its middle gives way; the other words stay whole.
            const auto shown = joinedWords(result.lines);
            // The lines are joined first, so these checks hold wherever the breaks fall.
            EXPECT_TRUE(shown.startsWith("Cannot create /home/a-"));
            EXPECT_TRUE(shown.contains(QXVWrappedText::ellipsis()));
            EXPECT_TRUE(shown.contains("path.xml now."));
        }
    }
}

// One line: the widest word (a path) gives up its middle first; a line of
// words none of which can give enough is cut at its end.
TEST(WrappedText, OneLineShortensThePathAndKeepsTheWords)
{
    const auto& font = QXVFonts::inter14();
    // 6 + 80 + 21 = 107 characters without a blank, so this is one word, by far the widest of the
    // title.
    const juce::String path =
        "/home/" + juce::String::repeatedString("long-name-", 8) + "/.local/share/Tessaly";
    const auto title = QXVWrappedText::fitOneLine("No write access to " + path, font, 308.0f);
    // The checks below read the first line, so the test stops here if there is none.
    ASSERT_EQ(title.lines.size(), 1);
    EXPECT_TRUE(title.elided);
    EXPECT_FALSE(title.cut);
    EXPECT_LE(font.getStringWidthFloat(title.lines[0]), 308.0f);
    EXPECT_TRUE(title.lines[0].startsWith("No write access to /home/"));
    EXPECT_TRUE(title.lines[0].endsWith("/Tessaly"));

    const auto fitting = QXVWrappedText::fitOneLine("Library needs repair", font, 308.0f);
    EXPECT_EQ(fitting.lines[0], "Library needs repair");
    EXPECT_FALSE(fitting.elided || fitting.cut);

    // 180 words of one letter: no word has a middle to give up, which leaves the cut at the end.
    const auto many = QXVWrappedText::fitOneLine(juce::String::repeatedString("a b c ", 60), font, 308.0f);
    EXPECT_TRUE(many.cut);
    EXPECT_TRUE(many.lines[0].endsWith(QXVWrappedText::ellipsis()));
    EXPECT_LE(font.getStringWidthFloat(many.lines[0]), 308.0f);

    // The same path on its own in about half the width; the function returns the string itself,
    // without flags.
    const auto word = QXVWrappedText::elideMiddle(path, font, 150.0f);
    EXPECT_LE(font.getStringWidthFloat(word), 150.0f);
    EXPECT_TRUE(word.startsWith("/home/"));
    EXPECT_TRUE(word.endsWith("Tessaly"));
}
