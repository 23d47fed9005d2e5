/*
 * Drives the changelog view the way a host would: a changelog is written to the file for a
 * version, a view is made for that version, and a snapshot paints it, which triggers the reading
 * and the layout. The tests then look at the finished layout, the scroll area and the count of
 * read attempts. The static helpers makeText and decodeUtf8 are also called directly, where
 * headings or byte handling matter more than pixels. A layout may only be inspected after a
 * snapshot, since nothing is built before the first paint.
 */
#include "ui/UiTestSupport.h"

#include "constants/QXVFonts.h"
#include "core/QXVSupportFolders.h"
#include "ui/instrument/QXVChangelogViewport.h"

#include <chrono>
#include <thread>

using namespace tessaly::test::ui;
using tessaly::test::ScopedTestFolders;

namespace
{
// One laid-out line: its text and the height of its first run's font.
struct LineInfo
{
    juce::String text;
    float fontHeight = 0.0f;
    float top = 0.0f;
};

// A layout stores character ranges, not strings, so text must be exactly what the layout was made
// from. Passing the raw file text would shift the ranges after the first blank line that makeText
// adds.
std::vector<LineInfo> linesOf(const juce::TextLayout& layout, const juce::String& text)
{
    std::vector<LineInfo> lines;
    for (int i = 0; i < layout.getNumLines(); ++i)
    {
        const auto& line = layout.getLine(i);
        LineInfo info;
        // The line origin lies on the baseline, so the ascent is taken off to get the upper edge.
        info.top = line.lineOrigin.y - line.ascent;
        // An empty line can have no runs; its height then stays 0, which is why the heights of
        // blank lines are not checked.
        if (!line.runs.isEmpty())
            info.fontHeight = line.runs.getFirst()->font.getHeight();
        // The range can include the line feed or the space at a wrap, so trailing white space is
        // dropped.
        info.text = text.substring(line.stringRange.getStart(), line.stringRange.getEnd()).trimEnd();
        lines.push_back(info);
    }
    return lines;
}

class ChangelogViewportTest : public ::testing::Test
{
protected:
    juce::File writeChangelog(const juce::String& version, const juce::MemoryBlock& bytes)
    {
        auto file = getChangelogFile(version);
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(file.getParentDirectory().createDirectory());
        EXPECT_TRUE(file.replaceWithData(bytes.getData(), bytes.getSize()));
        return file;
    }
    juce::File writeChangelog(const juce::String& version, const juce::String& text)
    {
        return writeChangelog(version, juce::MemoryBlock(text.toRawUTF8(), text.getNumBytesAsUTF8()));
    }
    std::unique_ptr<QXVChangelogViewport> makeView(const juce::String& version)
    {
        auto view = std::make_unique<QXVChangelogViewport>(instance.processor.get(), version);
        // The widths expected in the scrolling test, such as 400 and 365, follow from this width
        // of 404.
        view->setBounds(0, 0, 404, 165);
        return view;
    }
    // The text of the view's layout, as it was built.
    static juce::String builtText(QXVChangelogViewport& view, const juce::String& fileText)
    {
        juce::ignoreUnused(view);
        // Worked out again from fileText, so the caller has to pass the same string it wrote to
        // the file.
        return QXVChangelogViewport::makeText(fileText).getText();
    }

    // Declared before the instance, so the folders are set up before the processor starts and are
    // removed after it has gone.
    ScopedTestFolders folders;
    Instance instance;
};
} // namespace

TEST_F(ChangelogViewportTest, VersionLinesBecomeHeadingsWithABlankLineBeforeAllButTheFirst)
{
    const juce::String fileText = "2.2.1\n- a\n- b\n\n2.2.0\n- c";
    writeChangelog("2.2.1", fileText);
    auto view = makeView("2.2.1");
    EXPECT_FALSE(view->isBuilt()) << "nothing is read before the first paint";
    snapshotOf(*view);
    ASSERT_TRUE(view->isBuilt());

    const auto lines = linesOf(view->getContent().layout, builtText(*view, fileText));
    std::vector<juce::String> texts;
    std::vector<int> sizes;
    for (const auto& line : lines)
    {
        texts.push_back(line.text);
        sizes.push_back(juce::roundToInt(line.fontHeight));
    }
    // The blank line the file holds, then the one added before the second heading.
    const std::vector<juce::String> expectedTexts{"2.2.1", "- a", "- b", "", "", "2.2.0", "- c"};
    // At least, not exactly: makeText ends its text with a line feed, which may count as one more
    // empty line.
    ASSERT_GE(texts.size(), expectedTexts.size());
    for (size_t i = 0; i < expectedTexts.size(); ++i)
        EXPECT_EQ(texts[i], expectedTexts[i]) << "line " << i;
    const auto heading = juce::roundToInt(QXVFonts::inter14().getHeight());
    const auto body = juce::roundToInt(QXVFonts::inter10().getHeight());
    EXPECT_EQ(sizes[0], heading);
    EXPECT_EQ(sizes[1], body);
    EXPECT_EQ(sizes[2], body);
    EXPECT_EQ(sizes[5], heading);
    EXPECT_EQ(sizes[6], body);
    EXPECT_LT(lines[0].top, 1.0f) << "the first heading has no blank line above it";

    struct Case
    {
        const char* line;
        bool heading;
        const char* shown;
    };
    // A heading is a line that, once trimmed, holds just digits and dots with at least one dot. So
    // "221" is body text while "..." is a heading, and a body line keeps its leading spaces.
    const Case cases[] = {{"v2.2.1", false, "v2.2.1"}, {"2.2.1 beta", false, "2.2.1 beta"},
                          {" 2.2.1 ", true, "2.2.1"},  {"...", true, "..."},
                          {"221", false, "221"},       {"  - indented", false, "  - indented"}};
    for (const auto& c : cases)
    {
        const auto text = QXVChangelogViewport::makeText(juce::String("- x\n") + c.line);
        // The tested line is added last, so the last attribute carries its font.
        const auto& last = text.getAttribute(text.getNumAttributes() - 1);
        // A heading after the first line comes after one added blank line.
        const juce::String expected = juce::String("- x\n") + (c.heading ? "\n" : "") + c.shown + "\n";
        EXPECT_EQ(text.getText(), expected) << c.line;
        EXPECT_EQ(juce::roundToInt(last.font.getHeight()), c.heading ? heading : body) << c.line;
    }
}

TEST_F(ChangelogViewportTest, CarriageReturnLineEndsLayOutAsLineFeeds)
{
    const juce::String lf = "2.2.1\n- first change\n- second change\n\n2.2.0\n- older";
    // The same text three times, differing in line ends alone. Were "\r\n" taken as two breaks,
    // the second file would give more lines than the first.
    writeChangelog("2.2.1", lf);
    writeChangelog("2.2.2", lf.replace("\n", "\r\n"));
    writeChangelog("2.2.3", lf.replace("\n", "\r"));
    auto reference = makeView("2.2.1");
    snapshotOf(*reference);
    ASSERT_TRUE(reference->isBuilt());
    for (const char* version : {"2.2.2", "2.2.3"})
    {
        auto view = makeView(version);
        snapshotOf(*view);
        ASSERT_TRUE(view->isBuilt()) << version;
        const auto& a = reference->getContent().layout;
        const auto& b = view->getContent().layout;
        // Fatal, because the loop below uses the count of one layout to index both.
        ASSERT_EQ(a.getNumLines(), b.getNumLines()) << version;
        EXPECT_FLOAT_EQ(a.getHeight(), b.getHeight()) << version;
        for (int i = 0; i < a.getNumLines(); ++i)
            EXPECT_FLOAT_EQ(a.getLine(i).lineOrigin.y, b.getLine(i).lineOrigin.y) << version << " line " << i;
        EXPECT_EQ(view->getContent().getHeight(), reference->getContent().getHeight()) << version;
    }
}

TEST_F(ChangelogViewportTest, AMissingFileIsLookedForAtMostOnceASecondAndShownOnceItAppears)
{
    auto view = makeView("2.3.0");
    snapshotOf(*view);
    EXPECT_FALSE(view->isBuilt());
    EXPECT_EQ(view->getNumReadAttempts(), 1);
    // These paints must all fall within a second of the first one, or a second read would be
    // allowed.
    for (int i = 0; i < 5; ++i)
        snapshotOf(*view);
    EXPECT_EQ(view->getNumReadAttempts(), 1) << "not on every paint";
    EXPECT_TRUE(paintedBounds(snapshotOf(*view)).isEmpty()) << "the area stays empty";

    // A folder in the file's place reads as missing too.
    getChangelogFile("2.3.1").createDirectory();
    auto folderView = makeView("2.3.1");
    snapshotOf(*folderView);
    EXPECT_FALSE(folderView->isBuilt());

    writeChangelog("2.3.0", "2.3.0\n- new");
    // Just over the one-second limit, so the next paint may look for the file again.
    std::this_thread::sleep_for(std::chrono::milliseconds(1050));
    snapshotOf(*view);
    EXPECT_TRUE(view->isBuilt());
    EXPECT_EQ(view->getNumReadAttempts(), 2);
    EXPECT_FALSE(paintedBounds(snapshotOf(*view)).isEmpty());
}

TEST_F(ChangelogViewportTest, TheTextWrapsLeftOfTheBarAndScrollsWithAThinBar)
{
    juce::String text = "2.2.1\n";
    for (int i = 0; i < 40; ++i)
        text << "- change number " << i
             << " with a line long enough to wrap in the narrow area of the card\n";
    writeChangelog("2.2.1", text);
    auto view = makeView("2.2.1");
    snapshotOf(*view);
    ASSERT_TRUE(view->isBuilt());
    const auto& layout = view->getContent().layout;
    // The text may be 404 - 39 = 365 px wide. Starting 14 px in, it ends by 379, short of the bar
    // at 400. The lower bound of 325 shows that the width is really used.
    EXPECT_LE(layout.getWidth(), 404.0f - 39.0f);
    EXPECT_GT(layout.getWidth(), 404.0f - 39.0f - 40.0f);
    // One heading plus 40 changes of two lines or more gives 1 + 40 x 2 = 81.
    EXPECT_GE(layout.getNumLines(), 81) << "each long line wraps";
    EXPECT_EQ(view->getContent().getWidth(), 400);
    EXPECT_EQ(view->getContent().getHeight(), juce::roundToInt(layout.getHeight()) + 16);

    auto& viewport = view->getViewport();
    EXPECT_EQ(viewport.getBounds(), view->getLocalBounds());
    EXPECT_EQ(viewport.getScrollBarThickness(), 4);
    EXPECT_TRUE(viewport.isVerticalScrollBarShown());
    EXPECT_FALSE(viewport.isHorizontalScrollBarShown());
    EXPECT_FALSE(viewport.getWantsKeyboardFocus());
    EXPECT_EQ(viewport.getVerticalScrollBar().findColour(juce::ScrollBar::thumbColourId).getARGB(),
              0xff6f788au);
    // A viewport limits its position to the content, so 100 is reached only if the content is at
    // least 265 px high.
    viewport.setViewPosition(0, 100);
    EXPECT_EQ(viewport.getViewPositionY(), 100);
    // The text's ink starts 14 px in from the left.
    const auto ink = paintedBounds(snapshotOf(view->getContent()));
    EXPECT_GE(ink.getX(), 14);
    EXPECT_LE(ink.getX(), 16);
}

TEST_F(ChangelogViewportTest, MarkupIsShownAsTextAndTheFileIsCutAtItsCap)
{
    const juce::String markup = "2.2.1\n- <b>bold</b> &amp; more";
    writeChangelog("2.2.1", markup);
    auto view = makeView("2.2.1");
    snapshotOf(*view);
    ASSERT_TRUE(view->isBuilt());
    EXPECT_TRUE(QXVChangelogViewport::makeText(markup).getText().contains("<b>bold</b> &amp; more"));

    // A 100,000-character line and a file past the cap.
    juce::String longLine = "2.2.2\n";
    longLine << juce::String::repeatedString("word ", 20000);
    writeChangelog("2.2.2", longLine);
    auto longView = makeView("2.2.2");
    const auto started = juce::Time::getMillisecondCounterHiRes();
    snapshotOf(*longView);
    ASSERT_TRUE(longView->isBuilt());
    EXPECT_LT(juce::Time::getMillisecondCounterHiRes() - started, 5000.0) << "no stall";

    juce::MemoryBlock big;
    // Each round adds 8 bytes, and 300 x 1024 / 8 = 38,400 rounds make 307,200 bytes. The byte
    // 0xff never occurs in valid UTF-8.
    for (int i = 0; i < 300 * 1024 / 8; ++i)
        big.append("- line\n", 7), big.append("\xff", 1);
    writeChangelog("2.2.3", big);
    auto bigView = makeView("2.2.3");
    snapshotOf(*bigView);
    ASSERT_TRUE(bigView->isBuilt());
    const auto& text = QXVChangelogViewport::makeText(QXVChangelogViewport::decodeUtf8(
        static_cast<const char*>(big.getData()), QXVChangelogViewport::maxFileBytes));
    // A bad byte becomes a single character, so decoding does not make the text longer than its
    // bytes; the 2048 leaves room for line feeds added by makeText.
    EXPECT_LE(text.getText().length(), static_cast<int>(QXVChangelogViewport::maxFileBytes) + 2048);
    EXPECT_TRUE(text.getText().containsChar(0xfffd)) << "invalid bytes are replaced";
}

TEST(ChangelogText, InvalidUtf8IsReplacedAndValidTextKept)
{
    struct Case
    {
        const char* bytes;
        // Passed along because the last case has a zero byte in the middle, where a search for the
        // terminator would stop after one character.
        size_t size;
        const wchar_t* expected;
    };
    // Each byte that cannot be decoded gets its own replacement character: a three-byte sequence
    // cut to two bytes gives two, an encoded surrogate three. A zero byte is replaced as well.
    const Case cases[] = {{"abc", 3, L"abc"},
                          {"a\xc3\xa9z", 4, L"a\u00e9z"},
                          {"a\xffz", 3, L"a\ufffdz"},
                          {"a\xc3", 2, L"a\ufffd"},                   // cut sequence at the end
                          {"\xe2\x82", 2, L"\ufffd\ufffd"},           // cut three-byte sequence
                          {"\xc0\xaf", 2, L"\ufffd\ufffd"},           // overlong
                          {"\xed\xa0\x80", 3, L"\ufffd\ufffd\ufffd"}, // surrogate
                          {"\xf0\x9f\x8e\xb9", 4, L"\U0001F3B9"},
                          {"a\0b", 3, L"a\ufffdb"}};
    for (const auto& c : cases)
        EXPECT_EQ(QXVChangelogViewport::decodeUtf8(c.bytes, c.size), juce::String(c.expected))
            << juce::String::toHexString(c.bytes, static_cast<int>(c.size));
}
