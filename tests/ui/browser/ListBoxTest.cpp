// The variable-height list box: key stepping, selection and scrolling, row
// recycling, layout of rows of different heights and the scroll-bar look.

#include "ui/UiTestSupport.h"

#include "support/ScopedTestFolders.h"
#include "support/UiDriver.h"
#include "ui/browser/QXVListBox.h"

using tessaly::test::runMessageLoopFor;

namespace
{
// n rows of one height (or the heights given), counting what the list asks.
class TestModel : public QXVListBoxModel
{
public:
    explicit TestModel(int rows, int height = 61) : rows(rows) { setRowHeight(height); }

    int getNumRows() override { return rows; }
    // Ownership passes through this call: the list hands over the row's previous component, or
    // null, and takes back what is returned. A component that is not returned has to be deleted
    // here.
    juce::Component* refreshComponentForRow(int row, bool, juce::Component* existing) override
    {
        // Counted before the range check, so calls for rows past the end are included, while made
        // counts just real creations.
        ++refreshes;
        if (existing != nullptr)
            ++reused;
        if (row >= rows)
        {
            delete existing;
            return nullptr;
        }
        if (existing == nullptr)
        {
            existing = new juce::Component();
            ++made;
        }
        // The name carries the row number, so a test can tell which row a recycled component now
        // shows.
        existing->setName(juce::String(row));
        return existing;
    }
    // Once heights is filled it needs an entry for every row, as the index is not checked.
    int getRowHeight(int row) override { return heights.empty() ? rowHeight : heights[(size_t)row]; }
    // The top of a row is the sum of the heights above it: with 61, 183, 244 row 2 starts at 244.
    // A row equal to the count gives the full height, and a negative row gives 0.
    int getRowPosition(int row) override
    {
        if (heights.empty())
            return juce::jmax(0, row) * rowHeight;
        int y = 0;
        for (int i = 0; i < row; ++i)
            y += heights[(size_t)i];
        return y;
    }
    // Keeps the cause with the row. The tests expect 0 for arrow keys, 1 for a mouse press and 2
    // when Escape clears the selection.
    void selectedRowChanged(int row, int cause) override { changes.push_back({row, cause}); }
    void returnKeyPressed(int row) override { returned = row; }
    void escapeKeyPressed() override { ++escapes; }
    bool spaceKeyPressed() override { return spaceAnswer; }
    void listBoxItemDoubleClicked(int row) override { doubleClicked = row; }

    int rows;
    std::vector<int> heights;
    // The -1 in returned and doubleClicked means the call never came, since 0 is a valid row.
    int refreshes = 0, reused = 0, made = 0, escapes = 0, returned = -1, doubleClicked = -1;
    bool spaceAnswer = true;
    std::vector<std::pair<int, int>> changes;
};

struct ListFixture
{
    // The default sizes show ten whole rows and 9 pixels of an eleventh: 619 = 10 * 61 + 9.
    // Several expected numbers below rest on this.
    explicit ListFixture(int rows, int height = 61, int listHeight = 619) : model(rows, height), list(model)
    {
        list.setBounds(0, 0, 749, listHeight);
        list.updateContent();
    }
    // Goes straight to the handler, so no window or focus is needed; the result says whether the
    // key was used.
    bool press(int keyCode) { return list.getSelectionHandler().keyPressed(juce::KeyPress(keyCode), &list); }
    int viewY() { return list.getViewport().getViewPositionY(); }

    // Must stay above the list, which is built on it and has to be destroyed before it.
    TestModel model;
    QXVListBox list;
};
} // namespace

TEST(ListBox, ArrowKeysStepAndWrapAsTheModeSays)
{
    struct Case
    {
        const char* name;
        // In these cases mode 3 wraps and 0 stops, and -1 means no selection. Up from none steps
        // to -2, which wrapped round five rows is 3, not the last row; with one row it is 0.
        int rows, mode, start, key, expected;
    } cases[] = {
        {"down on last, wrapping", 5, 3, 4, juce::KeyPress::downKey, 0},
        {"up on first, wrapping", 5, 3, 0, juce::KeyPress::upKey, 4},
        {"down with none, wrapping", 5, 3, -1, juce::KeyPress::downKey, 0},
        {"up with none, wrapping", 5, 3, -1, juce::KeyPress::upKey, 3},
        {"up with none, one row", 1, 3, -1, juce::KeyPress::upKey, 0},
        {"down on last, stopping", 5, 0, 4, juce::KeyPress::downKey, 4},
        {"up on first, stopping", 5, 0, 0, juce::KeyPress::upKey, 0},
        {"down in the middle", 5, 0, 2, juce::KeyPress::downKey, 3},
        {"empty: up", 0, 3, -1, juce::KeyPress::upKey, -1},
        {"empty: down", 0, 0, -1, juce::KeyPress::downKey, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ListFixture f(c.rows);
        f.list.getSelectionHandler().wrapMode = c.mode;
        f.list.selectRow(c.start);
        EXPECT_TRUE(f.press(c.key)) << "arrow keys are always used";
        EXPECT_EQ(f.list.getSelectedRow(), c.expected);
        // Checked just where the key moved the selection, and on the last entry, because selectRow
        // may have added one of its own.
        if (c.expected != c.start)
        {
            ASSERT_FALSE(f.model.changes.empty());
            EXPECT_EQ(f.model.changes.back(), std::make_pair(c.expected, 0));
        }
    }
}

TEST(ListBox, ReturnEscapeAndSpaceGoToTheModel)
{
    ListFixture f(20);
    EXPECT_FALSE(f.press(juce::KeyPress::returnKey)) << "no selection";
    EXPECT_EQ(f.model.returned, -1);
    EXPECT_TRUE(f.press(juce::KeyPress::spaceKey));
    f.model.spaceAnswer = false;
    EXPECT_FALSE(f.press(juce::KeyPress::spaceKey));
    EXPECT_FALSE(f.list.getSelectionHandler().keyPressed(
        juce::KeyPress(juce::KeyPress::downKey, juce::ModifierKeys::shiftModifier, 0), &f.list))
        << "modified keys are not ours";

    // Escape with none: only the model's call.
    EXPECT_TRUE(f.press(juce::KeyPress::escapeKey));
    EXPECT_EQ(f.model.escapes, 1);
    // Nothing was selected, so clearing the selection is no change to report.
    EXPECT_TRUE(f.model.changes.empty());

    // Row 15 ends at 16 * 61 = 976, below the 619 pixels in view, so the list must scroll; without
    // that the return to the top could not be seen.
    f.list.selectRow(15);
    EXPECT_GT(f.viewY(), 0);
    EXPECT_TRUE(f.press(juce::KeyPress::returnKey));
    EXPECT_EQ(f.model.returned, 15);
    EXPECT_TRUE(f.press(juce::KeyPress::escapeKey));
    EXPECT_EQ(f.list.getSelectedRow(), -1);
    EXPECT_EQ(f.viewY(), 0) << "cleared and back at the top";
    EXPECT_EQ(f.model.escapes, 2);
    EXPECT_EQ(f.model.changes.back(), std::make_pair(-1, 2));
}

TEST(ListBox, SelectingARowOutOfViewAlignsItsNearEdge)
{
    ListFixture f(100); // 61-pixel rows in 619 pixels
    // Row 30 ends at 1891, so the view moves to 1891 - 619 = 1272. Row 5, at 305, then lies above
    // it.
    f.list.selectRow(30);
    EXPECT_EQ(f.viewY(), 31 * 61 - 619) << "below: its bottom at the view's bottom";
    f.list.selectRow(5);
    EXPECT_EQ(f.viewY(), 5 * 61) << "above: its top at the view's top";
    const int before = f.viewY();
    f.list.selectRow(15); // partly visible: 15 * 61 = 915 < 305 + 619 = 924
    EXPECT_EQ(f.viewY(), before) << "a partly visible row does not scroll";
    f.list.selectRow(200);
    EXPECT_EQ(f.list.getSelectedRow(), 15) << "rows past the end are ignored";
}

TEST(ListBox, APressSelectsTheRowUnderItAndBelowTheLastRowNothing)
{
    ListFixture f(4);
    auto& handler = f.list.getSelectionHandler();
    // Sends the press in list coordinates and returns the event, so that a double click can follow
    // with the same one. The list is not scrolled here, so y is also the content position.
    const auto pressAt = [&](int y)
    {
        const juce::MouseEvent event(juce::Desktop::getInstance().getMainMouseSource(), {10.0f, (float)y}, {},
                                     1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &f.list, &f.list,
                                     juce::Time::getCurrentTime(), {10.0f, (float)y},
                                     juce::Time::getCurrentTime(), 1, false);
        handler.mouseDown(event);
        return event;
    };
    // Four rows fill 244 pixels: 130 falls in row 2 (122 to 182), 400 is below them all, and 70
    // falls in row 1.
    pressAt(130);
    EXPECT_EQ(f.list.getSelectedRow(), 2);
    EXPECT_EQ(f.model.changes.back(), std::make_pair(2, 1));
    pressAt(400);
    EXPECT_EQ(f.list.getSelectedRow(), 2) << "the empty area below keeps the selection";
    const auto event = pressAt(70);
    handler.mouseDoubleClick(event);
    EXPECT_EQ(f.model.doubleClicked, 1);
}

TEST(ListBox, OnlyTheRowsInViewHaveComponentsWhichAreReused)
{
    ListFixture f(10000);
    auto& viewport = f.list.getViewport();
    EXPECT_EQ(viewport.getNumRowComponents(), 11) << "rows 0 to 10 at the top";
    EXPECT_EQ(viewport.getNumVisibleRowComponents(), 11);
    EXPECT_EQ(f.model.made, 11);
    int most = viewport.getNumRowComponents();
    // 997 is not a multiple of 61, so the view stops at ever different offsets within a row. When
    // 8 pixels or fewer of the top row show, 12 rows are touched instead of 11, hence the limit of
    // 12.
    for (int y = 0; y <= 10000 * 61; y += 997)
    {
        viewport.setViewPosition(0, y);
        most = juce::jmax(most, viewport.getNumRowComponents());
    }
    // Past the last valid position, so the viewport holds it at 610000 - 619 = 609381, which is
    // inside row 9989.
    viewport.setViewPosition(0, 10000 * 61);
    EXPECT_LE(most, 12);
    EXPECT_LE(viewport.getNumRowComponents(), 12);
    EXPECT_EQ(viewport.getNumVisibleRowComponents(), 11) << "rows 9989 to 9999";
    EXPECT_LE(f.model.made, 12) << "components are recycled, not made per row";
    // The loop makes 612 stops with about eleven rows each, so a list that reuses its components
    // passes 1000 easily.
    EXPECT_GT(f.model.reused, 1000) << "each refresh is handed the previous component";
    auto* last = f.list.getComponentForRowIfOnscreen(9999);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->getCustomComponent()->getName(), "9999");
    EXPECT_EQ(last->getBottom(), 10000 * 61);
    EXPECT_EQ(f.list.getComponentForRowIfOnscreen(0), nullptr);
}

TEST(ListBox, RowsOfDifferentHeightsSitAtTheModelsPositions)
{
    // Starts empty so that rows and heights can both be set before the list asks about any row.
    ListFixture f(0);
    f.model.rows = 6;
    f.model.heights = {61, 183, 244, 61, 61, 61};
    f.list.updateContent();
    auto* content = f.list.getViewport().getViewedComponent();
    EXPECT_EQ(content->getHeight(), 671);
    int y = 0;
    for (int row = 0; row < 6; ++row)
    {
        auto* component = f.list.getComponentForRowIfOnscreen(row);
        // The tops are 0, 61, 244, 488, 549 and 610, so all six rows are in view, the last by 9
        // pixels.
        if (y < 619)
        {
            ASSERT_NE(component, nullptr) << row;
            EXPECT_EQ(component->getBounds(),
                      juce::Rectangle<int>(0, y, content->getWidth(), f.model.heights[(size_t)row]));
        }
        y += f.model.heights[(size_t)row];
    }
    // Row 1 covers 61 to 243. Its last pixel still belongs to it, the next one to row 2, and 671
    // is one past the end of the content.
    EXPECT_EQ(f.list.rowAtContentY(61 + 182), 1);
    EXPECT_EQ(f.list.rowAtContentY(61 + 183), 2);
    EXPECT_EQ(f.list.rowAtContentY(671), -1);
}

TEST(ListBox, RowsKeepOneWidthWhetherOrNotTheBarShows)
{
    // Three rows take 183 pixels and need no bar; 300 take 18300 and do.
    for (const int rows : {3, 300})
    {
        SCOPED_TRACE(rows);
        ListFixture f(rows);
        auto& viewport = f.list.getViewport();
        viewport.setScrollBarsShown(true, false);
        viewport.setScrollBarThickness(7);
        viewport.rowWidthInset = 7;
        // The bar settings do not change the list's bounds, so the layout is run again by hand.
        f.list.resized();
        f.list.updateContent();
        EXPECT_EQ(viewport.getVerticalScrollBar().isVisible(), rows == 300);
        auto* row = f.list.getComponentForRowIfOnscreen(0);
        ASSERT_NE(row, nullptr);
        // The 7-pixel bar and the 7-pixel inset come off in both cases, giving 735, so rows do not
        // jump in width when the bar appears.
        EXPECT_EQ(row->getWidth(), 749 - 14);
    }
}

TEST(ListBox, AnEmptyModelHasNoRowComponents)
{
    ListFixture f(0);
    EXPECT_EQ(f.list.getViewport().getNumRowComponents(), 0);
    EXPECT_EQ(f.model.refreshes, 0);
}

TEST(ListBoxOnScreen, MovingThePointerOverTheListTakesTheFocusUnlessADescendantHasIt)
{
    if (tessaly::test::ui::actualScreen() == "none")
        GTEST_SKIP() << "needs a display";
    tessaly::test::ScopedTestFolders folders;
    ListFixture f(10);
    f.list.setBounds(0, 0, 300, 300);
    juce::Component window;
    window.setSize(400, 320);
    juce::TextEditor elsewhere;
    elsewhere.setBounds(310, 10, 80, 24);
    window.addAndMakeVisible(elsewhere);
    window.addAndMakeVisible(f.list);
    tessaly::test::UiDriver driver(window);
    ASSERT_TRUE(driver.isReady());

    // Puts the focus outside the list first; otherwise the check after the hover could pass
    // without the hover doing anything.
    driver.click(elsewhere, tessaly::test::UiDriver::centreOf(elsewhere));
    tessaly::test::UiDriver::settle(30);
    ASSERT_TRUE(elsewhere.hasKeyboardFocus(false));
    driver.hover(f.list, {150.0f, 100.0f});
    tessaly::test::UiDriver::settle(30);
    // True also counts a focused descendant, while the false used elsewhere asks about that very
    // component.
    EXPECT_TRUE(f.list.hasKeyboardFocus(true)) << "the pointer over the list takes the focus";

    auto* rowChild = f.list.getComponentForRowIfOnscreen(0)->getCustomComponent();
    rowChild->setWantsKeyboardFocus(true);
    rowChild->grabKeyboardFocus();
    ASSERT_TRUE(rowChild->hasKeyboardFocus(false));
    // Another spot than the last hover, so the pointer really moves; y = 20 is within row 0, over
    // the focused child.
    driver.hover(f.list, {150.0f, 20.0f});
    tessaly::test::UiDriver::settle(30);
    EXPECT_TRUE(rowChild->hasKeyboardFocus(false)) << "a descendant keeps it";
}

//==============================================================================
namespace
{
// Draws a vertical bar off screen with its thumb starting at 20 and 40 long, so it ends at 60. The
// image starts transparent, and the mouse is never shown as pressed.
juce::Image drawBar(QXVScrollBar_LookAndFeel& look, juce::ScrollBar& bar, int w, int h, bool hovered)
{
    juce::Image image(juce::Image::ARGB, w, h, true);
    juce::Graphics g(image);
    look.drawScrollbar(g, bar, 0, 0, w, h, true, 20, 40, hovered, false);
    return image;
}
} // namespace

TEST(ScrollBarLook, ThumbSitsInsideTheTrackAndBrightensOnHover)
{
    QXVScrollBar_LookAndFeel look;
    juce::ScrollBar bar(true);
    const juce::Colour thumb(0xff8040c0);
    bar.setColour(juce::ScrollBar::thumbColourId, thumb);
    bar.setColour(juce::ScrollBar::backgroundColourId, juce::Colour(0xff202020));
    const auto plain = drawBar(look, bar, 8, 100, false);
    EXPECT_EQ(plain.getPixelAt(4, 40).getARGB(), thumb.getARGB()) << "inside the thumb";
    EXPECT_NE(plain.getPixelAt(4, 62).getARGB(), thumb.getARGB()) << "below thumbStart + size - 1";
    EXPECT_NE(plain.getPixelAt(4, 19).getARGB(), thumb.getARGB()) << "above thumbStart + 1";
    EXPECT_NE(plain.getPixelAt(0, 40).getARGB(), thumb.getARGB()) << "x + 1 leaves the edge to the track";

    const auto hovered = drawBar(look, bar, 8, 100, true);
    const auto lit = hovered.getPixelAt(4, 40);
    // Moves a channel a fifth of the way to 255: 0x80 is 128, and 255 - 0.8 * 127 gives 153. The
    // checks allow 1 for rounding.
    const auto brighter = [](juce::uint8 c) { return (int)(255 - 0.8f * (255 - c)); };
    EXPECT_NEAR(lit.getRed(), brighter(thumb.getRed()), 1);
    EXPECT_NEAR(lit.getGreen(), brighter(thumb.getGreen()), 1);
    EXPECT_NEAR(lit.getBlue(), brighter(thumb.getBlue()), 1);
}

TEST(ScrollBarLook, TheTrackIsRenderedOncePerSizeAndColour)
{
    QXVScrollBar_LookAndFeel look;
    juce::ScrollBar bar(true);
    bar.setColour(juce::ScrollBar::backgroundColourId, juce::Colour(0xff202020));
    drawBar(look, bar, 6, 100, false);
    drawBar(look, bar, 6, 100, true);
    // The second draw differs just in hover, which changes the thumb and not the track.
    EXPECT_EQ(look.getTrackImagesBuilt(), 1) << "reused";

    // A resized bar draws a track of its new size, not the old one stretched.
    drawBar(look, bar, 6, 300, false);
    EXPECT_EQ(look.getTrackImagesBuilt(), 2);
    // Asks for the size and colour just drawn. The count of 3 below holds only if this call built
    // nothing new.
    const auto& track = look.trackImage(6, 300, juce::Colour(0xff202020));
    EXPECT_EQ(track.getHeight(), 300);
    EXPECT_EQ(track.getWidth(), 6);
    bar.setColour(juce::ScrollBar::backgroundColourId, juce::Colour(0xff404040));
    drawBar(look, bar, 6, 300, false);
    EXPECT_EQ(look.getTrackImagesBuilt(), 3) << "a new colour, a new track";
}
