// The browser's filter-bar widgets on their own: the search field, the
// category buttons, the tag strip, the preview volume, the library filter
// with Reset and Shuffle, and the effect type artwork.

#include "support/DrilldownTags.h"
#include "ui/UiTestSupport.h"

#include "constants/QXVDspUnitConstants.h"
#include "constants/QXVEditorConstants.h"
#include "managers/session/QXVSessionInfo.h"
#include "ui/browser/QXVBrowserCategories.h"
#include "ui/browser/QXVBrowserLibraryFilter.h"
#include "ui/browser/QXVBrowserTags.h"
#include "ui/browser/QXVBrowserTextBar.h"
#include "ui/browser/QXVBrowserVolumeSlider.h"

#include <QXVBinaryData.h>

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;

namespace
{
// A click as the framework delivers it (posted), then its delivery.
void click(juce::Button& button)
{
    button.triggerClick();
    // The click's effects, such as the toggle and the owner's callback, happen while the loop
    // runs. Without it the checks after a call would see the state before the click.
    runMessageLoopFor(10);
}

// The folders are declared before the processor, so they are in place when it is constructed and
// outlive it. Widgets are locals of each test and are destroyed before both.
class BrowserWidgetTest : public ::testing::Test
{
protected:
    ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    juce::ValueTree session() { return processor.getSessionInfo()->tree; }
};

QXVDrilldownTag tag(const char* name, int count, bool selected)
{
    return tessaly::test::drilldownTag(name, count, selected);
}

//==============================================================================
TEST_F(BrowserWidgetTest, SearchFieldLaysOutItsPartsAndAnEmptyOutlineWhenTooNarrow)
{
    QXVBrowserTextBar field(&processor, "Search presets...");
    field.setBounds(0, 0, 300, 28);
    // The text area ends at 40 + 145 = 185, well short of the clear button. That button is a
    // square of the field's height at the right end: 300 - 28 = 272.
    EXPECT_EQ(field.getTextEditor().getBounds(), juce::Rectangle<int>(40, 0, 145, 28));
    EXPECT_EQ(field.getClearButton().getBounds(), juce::Rectangle<int>(272, 0, 28, 28));
    EXPECT_EQ(field.getIconCentre(), juce::Point<float>(16.5f, 14.0f));
    // The outline is inset by half a pixel on each side, so a stroke one pixel wide covers whole
    // pixels: 300 - 1 = 299 and 28 - 1 = 27.
    EXPECT_EQ(field.getOutline().getBounds(), juce::Rectangle<float>(0.5f, 0.5f, 299.0f, 27.0f));
    EXPECT_FALSE(field.getClearButton().isVisible());
    EXPECT_EQ(field.getEditor().getTextToShowWhenEmpty(), "Search presets...");

    // Corner radius 14: the fill keeps away from the corner pixel but reaches
    // the middle of the left edge.
    const auto image = snapshotOf(field);
    EXPECT_EQ(image.getPixelAt(1, 1).getAlpha(), 0) << "the corner is round";
    EXPECT_TRUE(colourIs(pixelAt(image, 3, 14), QXVBrowserTextBar::fillColour));
    EXPECT_TRUE(colourIs(pixelAt(image, 230, 0), QXVBrowserTextBar::outlineColour));
    // The magnifier is drawn about its centre, in the placeholder grey.
    const auto icon = paintedBounds(image.getClippedImage({2, 2, 36, 24}), 200,
                                    [](juce::Colour c) { return coloursMatch(c.getARGB(), 0xffa6aec0, 40); });
    ASSERT_FALSE(icon.isEmpty());
    EXPECT_NEAR(2.0f + icon.toFloat().getCentreX(), 16.5f, 1.5f);
    EXPECT_NEAR(2.0f + icon.toFloat().getCentreY(), 14.0f, 1.5f);

    QXVBrowserTextBar narrow(&processor, "x");
    // With no width, the half-pixel insets would give 0 - 1 = -1. The outline has to come out
    // empty instead, and painting must still work.
    narrow.setBounds(0, 0, 0, 28);
    EXPECT_TRUE(narrow.getOutline().getBounds().getWidth() == 0.0f);
    EXPECT_NO_THROW(snapshotOf(narrow));
}

TEST_F(BrowserWidgetTest, SearchFieldCommitsOnReturnAndClearButtonOnlyAndFollowsItsText)
{
    QXVBrowserTextBar field(&processor, "Search sounds...");
    field.setBounds(0, 0, 210, 24);
    int commits = 0;
    field.onTextCommitted = [&] { ++commits; };
    auto& editor = field.getEditor();

    // The editor reports its change through a posted message, so the clear button lags behind the
    // text until the loop runs.
    editor.insertTextAtCaret("a");
    EXPECT_FALSE(field.getClearButton().isVisible()) << "the change message is not delivered yet";
    runMessageLoopFor(10);
    EXPECT_TRUE(field.getClearButton().isVisible());
    editor.setText("", true);
    runMessageLoopFor(10);
    EXPECT_FALSE(field.getClearButton().isVisible());
    EXPECT_EQ(commits, 0) << "typing searches nothing";

    // The key goes straight to the editor's handler, so this test needs no screen or keyboard
    // focus. An empty field commits too, which lets a user search again without a text.
    editor.keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    runMessageLoopFor(10);
    EXPECT_EQ(commits, 1) << "Return in an empty field";

    editor.setText("bass", true);
    runMessageLoopFor(10);
    ASSERT_TRUE(field.getClearButton().isVisible());
    // One click both empties the text and commits once, taking the counter from 1 to 2.
    click(field.getClearButton());
    EXPECT_EQ(commits, 2);
    EXPECT_TRUE(editor.isEmpty());
    EXPECT_FALSE(field.getClearButton().isVisible());
    EXPECT_FALSE(editor.hasKeyboardFocus(true));

    editor.setText("pad", true);
    runMessageLoopFor(10);
    EXPECT_TRUE(field.getClearButton().isVisible()) << "the owner's text with notification";
    // Clearing from code updates the button like any other change but leaves the commit to the
    // caller, so an owner can reset the field without starting a search.
    field.clearText();
    runMessageLoopFor(10);
    EXPECT_FALSE(field.getClearButton().isVisible());
    EXPECT_EQ(commits, 2) << "clearText alone commits nothing";
    // Clearing must also drop the undo history, or this shortcut would bring "pad" back.
    editor.keyPressed(juce::KeyPress('z', juce::ModifierKeys::commandModifier, 0));
    EXPECT_TRUE(editor.isEmpty()) << "nothing to undo";

    editor.setText(juce::String::repeatedString("x", 1100), false);
    editor.clear();
    // The field is empty again at this point, so the limit applies to the inserted text alone: of
    // 1,100 characters 1,024 stay and 76 are dropped.
    editor.insertTextAtCaret(juce::String::repeatedString("y", 1100));
    EXPECT_EQ(editor.getTotalNumChars(), QXVBrowserTextBar::maxTextLength)
        << "typing stops at 1,024 characters";
}

//==============================================================================
TEST_F(BrowserWidgetTest, CategoriesKeepOneShotAndLoopApartAndPackFiltersSingle)
{
    // The last argument chooses the mode: false lets several categories be on together, apart from
    // the Loop and One-Shot pair, and true allows one at a time.
    QXVBrowserCategories samples(&processor, sampleCategoryNames(), false);
    samples.setBounds(0, 0, 227, 190);
    int changes = 0;
    samples.onSelectionChanged = [&] { ++changes; };
    auto& loop = *samples.buttons[0];
    auto& oneShot = *samples.buttons[1];
    ASSERT_EQ(loop.categoryName, "Loop");
    ASSERT_EQ(oneShot.categoryName, "One-Shot");

    // The four clicks give One-Shot; Loop; One-Shot; nothing. Each one calls back once, even when
    // it also turns the partner off, so an owner that searches in the callback runs one search per
    // click.
    click(oneShot);
    EXPECT_EQ(changes, 1);
    click(loop);
    EXPECT_EQ(samples.getSelectedCategories(), juce::StringArray("Loop"));
    EXPECT_EQ(changes, 2);
    click(oneShot); // on: Loop goes
    click(oneShot); // off: Loop stays off
    EXPECT_TRUE(samples.getSelectedCategories().isEmpty());
    EXPECT_EQ(changes, 4);

    QXVBrowserCategories presets(&processor, presetCategoryNames(), false);
    // Pad is clicked before Bass, but the result follows the buttons, so the same selection gives
    // the same list whatever the order of the clicks.
    click(*presets.buttons[1]);
    click(*presets.buttons[0]);
    EXPECT_EQ(presets.getSelectedCategories(), juce::StringArray({"Bass", "Pad"})) << "button order";

    QXVBrowserCategories packs(&processor, {"User", "Favorites"}, true);
    // In the single mode a click on another button replaces the selection, and a click on the
    // button that is on leaves none.
    click(*packs.buttons[0]);
    click(*packs.buttons[1]);
    EXPECT_EQ(packs.getSelectedCategories(), juce::StringArray("Favorites"));
    click(*packs.buttons[1]);
    EXPECT_TRUE(packs.getSelectedCategories().isEmpty()) << "a button that was on only turns off";
}

TEST_F(BrowserWidgetTest, CategoriesShowAQueryWithoutCallingBackAndNameTheirArtwork)
{
    QXVBrowserCategories samples(&processor, sampleCategoryNames(), false);
    int changes = 0;
    samples.onSelectionChanged = [&] { ++changes; };
    QXVBackendSearchQueryData query;
    // "Unknown" has no button here and must be passed over, while "Drum" turns its button on.
    query.selectedTags = {"Drum", "Unknown"};
    samples.setFromQuery(query);
    EXPECT_EQ(samples.getSelectedCategories(), juce::StringArray("Drum"));
    // The name used in queries and the label on the button are separate: "Drum" selects, "Drums"
    // is shown.
    EXPECT_EQ(samples.buttons[3]->displayText, "Drums");
    EXPECT_EQ(changes, 0);

    QXVBrowserCategories packs(&processor, {"User", "Favorites"}, true);
    QXVBackendSearchQueryData packQuery;
    // Favorites is a flag of the query, not one of its tags, so the pack buttons have to be set
    // from both kinds of field.
    packQuery.favoritesOnly = true;
    // Showing a query must not call back, or an owner that searches on every change would start a
    // new search from the one it is showing.
    packs.setFromQuery(packQuery);
    EXPECT_EQ(packs.getSelectedCategories(), juce::StringArray("Favorites"));

    // Each row gives a category name with the embedded artwork, its size and the label expected
    // for it. "Keys" and "Basic Osc" share one artwork but not one label, and "Vocal-Chop" is
    // shortened to "Vocal".
    struct Case
    {
        const char* name;
        const char* data;
        int size;
        const char* text;
    } cases[] = {
        {"Keys", QXVBinaryData::basic_category_icon_svg, QXVBinaryData::basic_category_icon_svgSize, "Keys"},
        {"Basic Osc", QXVBinaryData::basic_category_icon_svg, QXVBinaryData::basic_category_icon_svgSize,
         "Basic"},
        {"Vocal-Chop", QXVBinaryData::vocal_category_icon_svg, QXVBinaryData::vocal_category_icon_svgSize,
         "Vocal"},
        {"Favorites", QXVBinaryData::Favorite_On_Icon_32x32_svg,
         QXVBinaryData::Favorite_On_Icon_32x32_svgSize, "Favorites"},
        {"Synth", QXVBinaryData::synth_category_icon_svg, QXVBinaryData::synth_category_icon_svgSize,
         "Synth"}};
    for (const auto& c : cases)
    {
        // A new icon and text for each row, so a name that sets nothing cannot pass with the
        // values of the row before.
        QXVSvg icon;
        juce::String text;
        QXVBrowserCategories::describeCategory(c.name, icon, text);
        // This compares addresses, not contents: the icon must refer to the embedded data itself.
        EXPECT_EQ(icon.getRawData(), c.data) << c.name;
        EXPECT_EQ(icon.getRawSize(), static_cast<size_t>(c.size)) << c.name;
        EXPECT_EQ(text, c.text);
    }
}

TEST_F(BrowserWidgetTest, CategoriesWrapAtTheirMinimumWidthAndDrawTheirStates)
{
    // At a minimum of 103 pixels, three buttons need 309 and do not fit into 300, so the third
    // wraps. Alone in its row it grows to 300 - 7 - 7 = 286.
    QXVBrowserCategories three(&processor, {"Bass", "Pad", "Lead"}, false);
    three.setBounds(0, 0, 300, 190);
    const auto a = three.buttons[0]->getBounds(), b = three.buttons[1]->getBounds(),
               c = three.buttons[2]->getBounds();
    EXPECT_EQ(a.getY(), b.getY()) << "two on the first row";
    EXPECT_GT(c.getY(), a.getBottom()) << "the third on the second row";
    EXPECT_GE(a.getWidth(), 103);
    EXPECT_NEAR(c.getWidth(), 300 - 7 - 7, 1) << "the last fills its row";
    EXPECT_NEAR(a.getX(), 7, 1);

    QXVBrowserCategories packs(&processor, {"User", "Favorites"}, true);
    packs.setBounds(0, 0, 228, 224);
    EXPECT_EQ(packs.buttons[0]->getX(), packs.buttons[1]->getX()) << "a column";
    // Two rows share the height: (224 - 8) / 2 - 8 = 100 pixels each, give or take one for
    // rounding.
    EXPECT_NEAR(packs.buttons[0]->getHeight(), (224 - 8) / 2 - 8, 1);

    // Off: the gradient outline and grey artwork; on: the accent.
    auto& bass = *three.buttons[0];
    auto off = snapshotOf(bass);
    // The fill is sampled 20 pixels below the centre, and the outline in the top pixel row. The
    // outline gets a tolerance because its colour is a gradient.
    EXPECT_TRUE(colourIs(pixelAt(off, bass.getWidth() / 2, bass.getHeight() / 2 + 20), 0xff1c1f24));
    EXPECT_TRUE(colourIs(pixelAt(off, bass.getWidth() / 2, 0), 0xff434c5a, 8));
    // Changes the look without calling back, so the second snapshot differs from the first by the
    // toggle state alone.
    bass.setToggleState(true, juce::dontSendNotification);
    auto on = snapshotOf(bass);
    EXPECT_TRUE(colourIs(pixelAt(on, bass.getWidth() / 2, 0), 0xff8d7aff, 8));
    const auto accent =
        paintedBounds(on, 100, [](juce::Colour col) { return coloursMatch(col.getARGB(), 0xff8d7aff, 30); });
    EXPECT_FALSE(accent.isEmpty());
}

//==============================================================================
TEST_F(BrowserWidgetTest, TagStripShowsTheTagsThatNarrowTheResults)
{
    QXVBrowserTags strip(&processor, 2);
    strip.setBounds(0, 0, 202, 255);
    QXVBackendSearchQueryData query;
    query.totalCount = 120;
    int changes = 0;
    strip.onSelectionChanged = [&] { ++changes; };
    // A tag that all 120 results carry cannot narrow them, so "Warm" is left out. "Dark" with 40
    // stays. "Bright" also has 120 but is selected, and it must stay so the user can turn it off.
    strip.updateFromSearchState({tag("Warm", 120, false), tag("Dark", 40, false), tag("Bright", 120, true)},
                                query);
    ASSERT_EQ(strip.rows.size(), 2u);
    EXPECT_EQ(strip.rows[0]->tagName, "Dark");
    EXPECT_EQ(strip.rows[0]->getBounds(), juce::Rectangle<int>(0, 0, 202, 23));
    EXPECT_EQ(strip.rows[1]->tagName, "Bright");
    EXPECT_TRUE(strip.rows[1]->getToggleState());
    EXPECT_EQ(strip.rows[1]->getY(), 23);
    // The content is as tall as its rows: 2 x 23 = 46.
    EXPECT_EQ(strip.getContent().getHeight(), 46);
    EXPECT_EQ(strip.getSelectedTags(), juce::StringArray("Bright"));

    click(*strip.rows[0]);
    EXPECT_EQ(changes, 1);
    // Selected tags are listed in row order, so "Dark" comes first although it was selected last.
    EXPECT_EQ(strip.getSelectedTags(), juce::StringArray({"Dark", "Bright"}));

    // Pixels: an off row's separator and count, an on row's bar, a hovered row.
    auto& dark = *strip.rows[0];
    // Puts the row back to off without another callback, so the snapshot shows the plain state.
    dark.setToggleState(false, juce::dontSendNotification);
    dark.setState(juce::Button::buttonNormal); // the click's press shows no more
    const auto offRow = snapshotOf(dark);
    EXPECT_TRUE(colourIs(pixelAt(offRow, 143, 11), 0xffa6aec0)) << "separator";
    // The separator is one pixel wide: x 143 is painted and x 144 is clear.
    EXPECT_EQ(offRow.getPixelAt(144, 11).getAlpha(), 0);
    EXPECT_FALSE(paintedBounds(offRow.getClippedImage({151, 0, 40, 23}), 100).isEmpty()) << "the count";
    const auto onRow = snapshotOf(*strip.rows[1]);
    // An on row has a bar in place of the thin separator. Samples at x 131 and x 170 show that it
    // reaches across the count's area.
    EXPECT_TRUE(colourIs(pixelAt(onRow, 131, 10), 0xff434c5a));
    EXPECT_TRUE(colourIs(pixelAt(onRow, 170, 12), 0xff434c5a));
    EXPECT_TRUE(colourIs(pixelAt(onRow, 100, 5), 0xff353d47)) << "the selected fill";
    // Hovering changes the fill of an on row to the accent, but the bar keeps its colour.
    strip.rows[1]->setState(juce::Button::buttonOver);
    const auto hovered = snapshotOf(*strip.rows[1]);
    EXPECT_TRUE(colourIs(pixelAt(hovered, 100, 5), 0xff8d7aff));
    EXPECT_TRUE(colourIs(pixelAt(hovered, 131, 11), 0xff434c5a)) << "still the bar";
    const auto bright =
        paintedBounds(hovered.getClippedImage({22, 0, 100, 23}), 200,
                      [](juce::Colour c) { return coloursMatch(c.getARGB(), 0xffe4e4eb, 20); });
    EXPECT_FALSE(bright.isEmpty()) << "bright text";
}

TEST_F(BrowserWidgetTest, TagStripHidesFactoryPresetsForUserQueriesAndRebuildsFromTheTop)
{
    QXVBrowserTags strip(&processor, 2);
    strip.setBounds(0, 0, 202, 60);
    QXVBackendSearchQueryData user;
    user.userOnly = true;
    user.totalCount = 10;
    // With userOnly set, "Factory Presets" is dropped whether selected or not. "Keys" stays
    // because 5 of 10 results still narrows.
    strip.updateFromSearchState(
        {tag("Factory Presets", 3, true), tag("Factory Presets", 4, false), tag("Keys", 5, false)}, user);
    ASSERT_EQ(strip.rows.size(), 1u);
    EXPECT_EQ(strip.rows[0]->tagName, "Keys");
    // The same query without userOnly lets "Factory Presets" back in. The eight numbered tags have
    // counts from 0 to 7, all below the total of 10, so 8 + 1 = 9 rows appear.
    user.userOnly = false;
    std::vector<QXVDrilldownTag> many;
    for (int i = 0; i < 8; ++i)
        many.push_back(tag(("T" + std::to_string(i)).c_str(), i, false));
    many.push_back(tag("Factory Presets", 2, false));
    // A SafePointer turns null when its component is deleted. An update replaces the row objects,
    // so a plain pointer to a row must not be kept across one.
    juce::Component::SafePointer<QXVBrowserTag> old(strip.rows[0].get());
    strip.updateFromSearchState(many, user);
    EXPECT_EQ(old.getComponent(), nullptr) << "the old rows are deleted";
    EXPECT_EQ(strip.rows.size(), 9u);
    // Nine rows of 23 pixels make 207 in a strip 60 high, which leaves 147 to scroll, so position
    // 100 can be reached.
    strip.getViewport().setViewPosition(0, 100);
    EXPECT_GT(strip.getViewport().getViewPositionY(), 0);
    // Even an update with the same tags rebuilds the strip and scrolls it to the top.
    strip.updateFromSearchState(many, user);
    EXPECT_EQ(strip.getViewport().getViewPositionY(), 0) << "back to the first row";
    EXPECT_FALSE(strip.getViewport().isVerticalScrollBarShown());
}

//==============================================================================
// Counts the writes of one property of a tree.
struct PropertyWrites : juce::ValueTree::Listener
{
    // A listener belongs to the ValueTree object it was added to, not to the data that several
    // objects share. The tree is therefore kept as a member, and the destructor removes the
    // listener from that same object.
    PropertyWrites(juce::ValueTree t, juce::Identifier p) : tree(std::move(t)), property(std::move(p))
    {
        tree.addListener(this);
    }
    ~PropertyWrites() override { tree.removeListener(this); }
    void valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier& changed) override
    {
        // The comparison adds 1 for the watched property and 0 for others. Setting a property to
        // the value it already has sends no callback, so this counts changes, not calls.
        writes += changed == property;
    }
    juce::ValueTree tree;
    juce::Identifier property;
    int writes = 0;
};

TEST_F(BrowserWidgetTest, VolumeSlidersShareThePreviewLevelOfTheSession)
{
    const auto& level = playbackSettingsKeys().BROWSER_PREVIEW_PLAYER_LEVEL_DB;
    EXPECT_DOUBLE_EQ(static_cast<double>(session()[level]), -6.0) << "a new session";
    // Two sliders on one processor: changes to the session or to a must show up in b, though
    // neither slider knows the other.
    QXVBrowserVolumeSlider a(&processor), b(&processor);
    EXPECT_DOUBLE_EQ(a.getValue(), -6.0);
    EXPECT_EQ(a.getMinimum(), -30.0);
    EXPECT_EQ(a.getMaximum(), 0.0);
    EXPECT_EQ(a.getTooltip(), "Preview Volume");
    EXPECT_TRUE(a.isDoubleClickReturnEnabled());
    EXPECT_DOUBLE_EQ(a.getDoubleClickReturnValue(), -6.0);
    EXPECT_EQ(a.getTextBoxPosition(), juce::Slider::NoTextBox);

    PropertyWrites writes(session(), level);
    session().setProperty(level, -12.5, nullptr);
    runMessageLoopFor(20);
    EXPECT_DOUBLE_EQ(a.getValue(), -12.5);
    EXPECT_DOUBLE_EQ(b.getValue(), -12.5);
    EXPECT_EQ(writes.writes, 1) << "no write-back";

    // -12.5 is exact in single precision, but -12.3 becomes about -12.3000002. A slider that
    // passed the value through a float and stored it again would cause a third write here.
    session().setProperty(level, -12.3, nullptr);
    runMessageLoopFor(20);
    EXPECT_EQ(writes.writes, 2) << "a value single precision cannot hold is not written back either";

    // Here a write-back is wanted: -40 lies below the minimum, and without it the session would
    // hold a level that the sliders cannot show.
    session().setProperty(level, -40.0, nullptr);
    runMessageLoopFor(20);
    EXPECT_DOUBLE_EQ(a.getValue(), -30.0);
    EXPECT_DOUBLE_EQ(static_cast<double>(session()[level]), -30.0) << "the limited value is written back";

    // Covers both ends of the range and the default.
    for (double end : {-30.0, 0.0, -6.0})
    {
        // With synchronous notification the session already holds the value on the next line. The
        // other slider follows once the loop has run.
        a.setValue(end, juce::sendNotificationSync);
        EXPECT_DOUBLE_EQ(static_cast<double>(session()[level]), end);
        runMessageLoopFor(10);
        EXPECT_DOUBLE_EQ(b.getValue(), end);
    }

    // A stored session without the property (an older project) comes back at -6 dB.
    a.setValue(-20.0, juce::sendNotificationSync);
    // createCopy makes a deep copy, so removing the property leaves the live session as it was.
    auto stored = session().createCopy();
    stored.removeProperty(level, nullptr);
    restoreSession(*processor.getSessionInfo(), stored);
    runMessageLoopFor(20);
    EXPECT_DOUBLE_EQ(static_cast<double>(session()[level]), -6.0);
    EXPECT_DOUBLE_EQ(a.getValue(), -6.0);
}

TEST_F(BrowserWidgetTest, VolumeLookFillsUpToTheSliderPositionWithTheThumbOnIt)
{
    QXVBrowserVolumeSliderLnF look;
    juce::Slider slider;
    juce::Image image(juce::Image::ARGB, 80, 8, true);
    {
        // The block ends the Graphics object before any pixel is read, so the drawing is complete
        // by then.
        juce::Graphics g(image);
        // The track runs from 4 to 4 + 70 = 74 and the slider position is 50. The samples at 20
        // and 44 lie on the filled side, and the one at 60 lies beyond the thumb.
        look.drawLinearSlider(g, 4, 0, 70, 8, 50.0f, 0.0f, 0.0f, juce::Slider::LinearHorizontal, slider);
    }
    EXPECT_TRUE(colourIs(pixelAt(image, 20, 3), 0xffa6aec0)) << "filled";
    EXPECT_TRUE(colourIs(pixelAt(image, 44, 4), 0xffa6aec0));
    EXPECT_TRUE(colourIs(pixelAt(image, 60, 3), 0xff434c5a)) << "track beyond the position";
    EXPECT_TRUE(colourIs(pixelAt(image, 50, 1), 0xffe4e4eb)) << "thumb";
    const auto thumb =
        paintedBounds(image, 100, [](juce::Colour c) { return coloursMatch(c.getARGB(), 0xffe4e4eb, 60); });
    // The thumb has a radius of 4 about the position: 50 - 4 = 46 and 50 + 4 = 54.
    EXPECT_NEAR(thumb.getX(), 46, 1);
    EXPECT_NEAR(thumb.getRight(), 54, 1);
    EXPECT_EQ(look.getSliderThumbRadius(slider), 4);
}

//==============================================================================
TEST_F(BrowserWidgetTest, LibraryFilterAndResetShuffleCallTheirOwnerOncePerClick)
{
    QXVBrowserLibraryFilter filter(&processor);
    filter.setBounds(0, 0, 228, 18);
    int filterCalls = 0;
    filter.onFilterChanged = [&] { ++filterCalls; };
    QXVButton* buttons[] = {&filter.getUserButton(), &filter.getFavoritesButton(),
                            &filter.getDownloadedButton()};
    for (auto* button : buttons)
    {
        // Taking the count before each click shows that every button calls back exactly once,
        // which makes three calls in all.
        const int before = filterCalls;
        click(*button);
        EXPECT_TRUE(button->getToggleState());
        EXPECT_EQ(filterCalls, before + 1);
    }
    EXPECT_TRUE(filter.isUserOnly() && filter.isFavoritesOnly() && filter.isDownloadedOnly());
    // The order is user, favorites, downloaded. The count stays at 3, so an owner can show its
    // stored states here without setting off its own handler.
    filter.setStates(false, true, false);
    EXPECT_EQ(filterCalls, 3) << "the owner's states tell nobody";
    EXPECT_FALSE(filter.isUserOnly());
    EXPECT_TRUE(filter.isFavoritesOnly());
    EXPECT_EQ(filter.getUserButton().getX(), 57);

    QXVBrowserClearShuffle controls(&processor);
    controls.setBounds(0, 0, 228, 32);
    int resets = 0, shuffles = 0;
    controls.onReset = [&] { ++resets; };
    controls.onShuffle = [&] { ++shuffles; };
    EXPECT_EQ(controls.getResetButton().getButtonText(), "Reset");
    EXPECT_EQ(controls.getResetButton().getTooltip(), "Reset Search");
    EXPECT_EQ(controls.getShuffleButton().getButtonText(), "Shuffle");
    EXPECT_EQ(controls.getShuffleButton().getTooltip(), "Shuffle Search");
    click(controls.getResetButton());
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(shuffles, 0);
    click(controls.getShuffleButton());
    EXPECT_EQ(shuffles, 1);
    // Shuffle is a plain push button: it must not stay on after a click, so each click means one
    // more shuffle.
    EXPECT_FALSE(controls.getShuffleButton().getToggleState());
}

//==============================================================================
TEST(EffectTypeIcons, PickTheArtworkOfTheSizeAndParseOnlyOnChange)
{
    using namespace QXVBinaryData;
    QXVSvg icon;
    // The flag chooses between two sets of artwork for the same type: true the 66-pixel selector
    // icon, false the 24-pixel rack icon.
    icon.setEffectIcon(8, true);
    EXPECT_EQ(icon.getRawData(), Effect_Selector_Nimbrel_Delay_Icon_66x66_svg);
    icon.setEffectIcon(8, false);
    EXPECT_EQ(icon.getRawData(), Rack_Slot_Nimbrel_Delay_Icon_24x24_svg);
    EXPECT_EQ(icon.getRawSize(), static_cast<size_t>(Rack_Slot_Nimbrel_Delay_Icon_24x24_svgSize));
    // Type 2 has no large artwork, and 13 and -1 lie outside the types that have any. Such a
    // request keeps the icon already set, so a caller must not expect it to be cleared.
    icon.setEffectIcon(2, true);
    icon.setEffectIcon(13, false);
    icon.setEffectIcon(-1, true);
    EXPECT_EQ(icon.getRawData(), Rack_Slot_Nimbrel_Delay_Icon_24x24_svg) << "no such artwork: unchanged";
    // Type 2 does have small artwork, which shows that the size decided the first refusal, not the
    // type.
    icon.setEffectIcon(2, false);
    EXPECT_EQ(icon.getRawData(), Rack_Slot_No_Effect_Icon_24x24_svg);

    icon.setColour(juce::Colour(0xff8d7affu));
    juce::Image image(juce::Image::ARGB, 24, 24, true);
    juce::Graphics g(image);
    // Drawing is what parses the artwork here: setting an icon only notes it, and the first draw
    // does the work.
    icon.drawAt(g, {0, 0, 24, 24}, juce::Justification::centred);
    EXPECT_FALSE(icon.isParsePending());
    // Asking for the artwork already set must not mark it for parsing again, so a caller may set
    // the icon repeatedly at little cost. The colour survives as well.
    icon.setEffectIcon(2, false);
    EXPECT_FALSE(icon.isParsePending()) << "the same artwork again parses nothing";
    EXPECT_EQ(icon.getColour(), juce::Colour(0xff8d7affu));

    // Every type of both tables has artwork of its size.
    for (int type = 2; type <= 12; ++type)
        for (bool large : {false, true})
        {
            if (type == 2 && large)
                continue;
            QXVSvg art;
            art.setEffectIcon(type, large);
            // Nothing is drawn in this loop, so the parse has to be asked for before the drawable
            // exists.
            art.parseIfPending();
            ASSERT_NE(art.getDrawable(), nullptr) << type << " " << large;
            const auto bounds = art.getDrawable()->getDrawableBounds();
            // The right edge must stay inside the nominal size, and the minimum width catches
            // artwork that parses to nothing or almost nothing.
            EXPECT_LE(bounds.getRight(), large ? 66.0f : 24.0f);
            EXPECT_GT(bounds.getWidth(), large ? 20.0f : 6.0f) << type;
        }
}
} // namespace
