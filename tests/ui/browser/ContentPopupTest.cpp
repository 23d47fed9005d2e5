// The content pickers of the three kinds on a real processor and database:
// rows and their texts, construction texts, layout and painting, the bus
// messages and the timer, stepping and the random pick, the menus, the clear
// question and analytics.

#include "ContentPopupPickers.h"
#include "ui/MenuHook.h"

#include "constants/QXVMessageNames.h"
#include "managers/database_manager/services/QXVDatabaseFavorites.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/notices/QXVIssues.h"
#include "managers/requests/QXVRequestManager.h"
#include "managers/session/QXVSiteLinks.h"

#include <atomic>
#include <functional>
#include <thread>

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::runMessageLoopFor;
namespace Names = QXVMessageNames;

namespace
{
constexpr char categoryType[] = "Brenvikaudio::Content::Tag::HarlunePresetInstrumentCategory";

// Each test of this fixture runs once per kind and gets its own rig, hence a new processor and
// database. The base class depends on T, which is why the tests reach its members through this->.
template <typename T> class ContentPopupTest : public ::testing::Test
{
protected:
    // 0 is samples, 1 wavetables and 2 presets, the same numbers the bus messages carry.
    static constexpr int kind = QXVContentKind<T>::family;

    // Three downloaded records in one factory pack, named "Alpha", "Beta", "Gamma".
    void seedThree()
    {
        // The names are in alphabetical order, so the row index follows the seeding order: Alpha
        // is row 0, Beta row 1 and Gamma row 2.
        rig.addPack<T>("p1", "Pack One");
        for (const auto* name : {"Alpha", "Beta", "Gamma"})
            records.push_back(rig.addRecord<T>(std::string("id-") + name, "p1", name));
    }
    std::unique_ptr<TestPicker<T>> openPicker()
    {
        auto picker = rig.makePicker<T>();
        picker->setBrowserOpen(true);
        // EXPECT and not ASSERT: a fatal assertion returns void and would not compile in a
        // function that returns the picker.
        EXPECT_TRUE(PickerRig::settle(*picker));
        return picker;
    }
    static juce::StringArray rowTexts(TestPicker<T>& picker)
    {
        // Read from the model and not from row components, so rows scrolled out of view are
        // included.
        juce::StringArray texts;
        for (int i = 0; i < picker.listModel.getNumRows(); ++i)
            texts.add(picker.listModel.getRowText(i));
        return texts;
    }
    void post(const char* name, juce::var v1 = {}, juce::var v2 = {})
    {
        // Delivery is asynchronous, so the loop is pumped before the caller checks anything. Where
        // the kind goes depends on the message: FAVORITES_UPDATED has it in the first value, the
        // library and download messages in the second.
        rig.processor.getMessageManager()->postMessage(name, v1, v2, {}, {});
        runMessageLoopFor(20);
    }

    PickerRig rig;
    std::vector<T> records;
};

using Kinds = ::testing::Types<QXVDBPreset, QXVDBWavetable, QXVDBSample>;
TYPED_TEST_SUITE(ContentPopupTest, Kinds);
} // namespace

TEST(ContentPopupRows, TextFollowsTheGroupingCategory)
{
    PickerRig rig;
    QXVContentListBoxModel<QXVDBPreset> model(rig.pi());
    std::vector<QXVDBPreset> rows(6);
    const std::vector<std::string> categories{"Atmosphere", "Instrument", "Percussion", "Bass", "", "Keys"};
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i].display_name = "Pad " + std::to_string(i);
    // The two vectors run in parallel: categories[i] is the category of rows[i].
    model.setRows(rows, categories);
    // The shortened form has no fixed length: "Atmosphere" becomes the five letters "Atmos",
    // "Instrument" the four letters "Inst", while "Bass" and "Keys" stay whole.
    const juce::StringArray expected{"Atmos - Pad 0", "Inst - Pad 1", "Percu - Pad 2",
                                     "Bass - Pad 3",  "Pad 4",        "Keys - Pad 5"};
    // The lambda collects the texts that differ from their display names, so one comparison with
    // an empty array covers all six rows.
    EXPECT_EQ(juce::StringArray(),
              [&]
              {
                  juce::StringArray plain;
                  for (int i = 0; i < 6; ++i)
                      if (model.getRowText(i) != juce::String(rows[static_cast<size_t>(i)].display_name))
                          plain.add(model.getRowText(i));
                  return plain;
              }())
        << "without a grouping type every row reads its display name";
    // The rows are not set again after this: the text has to follow the model's current settings
    // each time it is read.
    model.groupingTagType = categoryType;
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(model.getRowText(i), expected[i]);
    // Upper case applies to the finished text, the category prefix included.
    model.upperCaseText = true;
    EXPECT_EQ(model.getRowText(0), "ATMOS - PAD 0");
    // Only rows 0 to 5 exist. A JUCE list box may ask for rows past the end of the data, so the
    // model must check the index before it touches its vectors, and it offers no component for
    // such a row.
    EXPECT_EQ(model.getRowText(9), "");
    EXPECT_EQ(model.refreshComponentForRow(9, false, nullptr), nullptr);
}

TYPED_TEST(ContentPopupTest, TextsOfTheKind)
{
    auto picker = this->rig.template makePicker<TypeParam>();
    const auto word = picker->getKindWord();
    // Samples are called "sound" in tooltips and in the link to Explore, but the selector button
    // says "Load Sample"; the two texts do not come from one word.
    EXPECT_EQ(word, this->kind == 2 ? "preset" : this->kind == 1 ? "wavetable" : "sound");
    EXPECT_EQ(picker->previousButton->getTooltip(), "Previous " + word);
    EXPECT_EQ(picker->nextButton->getTooltip(), "Next " + word);
    EXPECT_EQ(picker->closeButton->getTooltip(), "Close " + word + " browser");
    // The arrow's bytes go through fromUTF8 because the plain char constructor of juce::String is
    // meant for ASCII.
    EXPECT_EQ(picker->getMoreButton->getButtonText(),
              "Get more " + word + "s in Explore " + juce::String::fromUTF8("\xe2\x86\x92"));
    // Buttons are indexed from 0 and named from 1, so index 1 reads "Tag 2".
    EXPECT_EQ(picker->tagButtons[1]->getTooltip(),
              "Tag 2\n\nClick to select a tag and filter the search results.");
    const auto load = this->kind == 2 ? "Load Preset" : this->kind == 1 ? "Load Wavetable" : "Load Sample";
    // Nothing has been opened or loaded yet, so the button's text is asked for explicitly.
    picker->updateSelectorButton();
    EXPECT_EQ(picker->selectorButton->getButtonText(), load);
    if (this->kind == 0)
    {
        EXPECT_EQ(picker->selectorButton->getTooltip(),
                  "Sound Selector\n\nClick to open or close the sound popup browser.");
    }
    // A JUCE component counts as disabled when a parent is, and the change is passed down to its
    // children. The text must follow both ways without another call to updateSelectorButton.
    this->rig.parent.setEnabled(false);
    EXPECT_EQ(picker->selectorButton->getButtonText(), "Inactive");
    this->rig.parent.setEnabled(true);
    EXPECT_EQ(picker->selectorButton->getButtonText(), load);
    // The same result when the picker itself is disabled under an enabled parent.
    picker->setEnabled(false);
    EXPECT_EQ(picker->selectorButton->getButtonText(), "Inactive");

    // The function is static and goes by its argument, not by the picker's own type: a wavetable
    // picker must answer "preset" for "preset_pack" too. A pack type gives the word of the content
    // it holds.
    EXPECT_EQ(QXVContentPopupBase<TypeParam>::getContentKindWord("wavetable_pack"), "wavetable");
    EXPECT_EQ(QXVContentPopupBase<TypeParam>::getContentKindWord("sample"), "sound");
    EXPECT_EQ(QXVContentPopupBase<TypeParam>::getContentKindWord("preset_pack"), "preset");
    EXPECT_EQ(QXVContentPopupBase<TypeParam>::getContentKindWord("tag"), "");
}

TYPED_TEST(ContentPopupTest, LayoutOpenAndClosed)
{
    this->seedThree();
    auto picker = this->rig.template makePicker<TypeParam>();
    // Names the visible children in child order. Any child besides the three known buttons appears
    // as "other", so a control left visible on a closed picker fails the comparison.
    const auto visibleChildren = [&]
    {
        juce::StringArray shown;
        for (auto* c : picker->getChildren())
            if (c->isVisible())
                shown.add(c == picker->selectorButton.get()   ? "selector"
                          : c == picker->previousButton.get() ? "previous"
                          : c == picker->nextButton.get()     ? "next"
                                                              : "other");
        return shown.joinIntoString(",");
    };
    EXPECT_EQ(visibleChildren(), "selector,previous,next");
    bool self = true, children = false;
    // Closed, the picker lets clicks between its buttons through to whatever lies below, while the
    // buttons still take theirs. Both flags are written by the call, so their starting values do
    // not matter.
    picker->getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self);
    EXPECT_TRUE(children);
    // Closed, nothing of the picker's own is painted.
    const auto closedImage = picker->createComponentSnapshot(picker->getLocalBounds(), false, 1.0f);
    // Column 2 lies well left of the buttons, the first of which starts at x 79 in the layout
    // checked below, so any opaque pixel here would be the picker's own painting.
    bool anyPainted = false;
    for (int y = 0; y < closedImage.getHeight(); ++y)
        anyPainted = anyPainted || closedImage.getPixelAt(2, y).getAlpha() != 0;
    EXPECT_FALSE(anyPainted);

    picker->setBrowserOpen(true);
    ASSERT_TRUE(PickerRig::settle(*picker));
    EXPECT_EQ(picker->getBounds(), juce::Rectangle<int>(0, 0, 340, 407));
    // The selector is centred: (340 - 140) / 2 = 100. The previous button ends where it begins, 79
    // + 21 = 100, and the next button starts where it ends, 100 + 140 = 240.
    EXPECT_EQ(picker->selectorButton->getBounds(), juce::Rectangle<int>(100, 1, 140, 21));
    EXPECT_EQ(picker->previousButton->getBounds(), juce::Rectangle<int>(79, 1, 21, 21));
    EXPECT_EQ(picker->nextButton->getBounds(), juce::Rectangle<int>(240, 1, 21, 21));
    EXPECT_EQ(picker->closeButton->getBounds(), juce::Rectangle<int>(316, 1, 21, 21));
    EXPECT_EQ(picker->clearButton->getBounds().getCentre(), juce::Point<int>(294, 11));
    EXPECT_EQ(picker->clearButton->getBounds().getWidth(), 21);
    // The panes sit side by side inside a one-pixel border: packs cover x 1 to 170, one pixel is
    // left between, and the list covers 171 to 339 of 340. Their height of 320 holds 16 rows of
    // 20, and 57 + 320 = 377 is where the Explore button begins.
    EXPECT_EQ(picker->packViewport.getBounds(), juce::Rectangle<int>(1, 57, 169, 320));
    EXPECT_EQ(picker->listModel.listBox.getBounds(), juce::Rectangle<int>(171, 57, 168, 320));
    EXPECT_EQ(picker->listModel.getRowHeight(0), 20);
    // One pack was seeded; the other two entries are "Favorites" and "All", which have a button
    // without being stored packs.
    ASSERT_EQ(picker->getPackButtons().size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(picker->getPackButtons()[static_cast<size_t>(i)]->getBounds(),
                  juce::Rectangle<int>(0, 20 * i, 171, 20));
    // Three buttons of 104 with gaps of 7 fill the width: 7 + 104 + 7 = 118, 118 + 104 + 7 = 229,
    // and 229 + 104 + 7 = 340.
    EXPECT_EQ(picker->tagButtons[0]->getBounds(), juce::Rectangle<int>(7, 29, 104, 22));
    EXPECT_EQ(picker->tagButtons[1]->getBounds(), juce::Rectangle<int>(118, 29, 104, 22));
    EXPECT_EQ(picker->tagButtons[2]->getBounds(), juce::Rectangle<int>(229, 29, 104, 22));
    EXPECT_EQ(picker->getMoreButton->getBounds(), juce::Rectangle<int>(0, 377, 340, 28));
    // Open, the picker takes clicks on its own area as well, so they no longer reach what lies
    // beneath the panel.
    picker->getInterceptsMouseClicks(self, children);
    EXPECT_TRUE(self);
    EXPECT_TRUE(picker->closeButton->isVisible());
    EXPECT_TRUE(picker->tagButtons[0]->isVisible());
    EXPECT_FALSE(picker->tagButtons[1]->isVisible()) << "level 1 shows only under a level-0 tag";
    EXPECT_EQ(picker->randomButton->isVisible(), this->kind == 2);
    EXPECT_EQ(picker->clearButton->isVisible(), this->kind == 0);
    EXPECT_FALSE(picker->clearButton->isEnabled()) << "nothing is loaded";
    EXPECT_EQ(this->rowTexts(*picker).joinIntoString(","), "Alpha,Beta,Gamma");

    picker->setBrowserOpen(false);
    EXPECT_EQ(picker->getBounds(), juce::Rectangle<int>(0, 0, 340, 23));
    EXPECT_EQ(visibleChildren(), "selector,previous,next");
    // The timer only serves an open picker. A closed one keeps a mark and refreshes at its next
    // opening.
    EXPECT_FALSE(picker->isTimerRunning());
}

TYPED_TEST(ContentPopupTest, BackdropOnlyInAWideArea)
{
    auto picker = this->rig.template makePicker<TypeParam>();
    picker->setBrowserOpen(true);
    ASSERT_TRUE(PickerRig::settle(*picker));
    struct Case
    {
        int width;
        bool backdrop;
    };
    for (const auto c : {Case{400, true}, Case{340, false}})
    {
        // Resized while open, so the same picker is painted once with room beside its panel and
        // once without.
        picker->setSize(c.width, 407);
        const auto image = picker->createComponentSnapshot(picker->getLocalBounds(), false, 1.0f);
        // Left edge of the 338 pixel wide centre panel: 200 - 169 = 31 at width 400 and 170 - 169
        // = 1 at width 340. The point sampled beside it is then x 31 - 1 - 10 = 20 in the wide
        // case and x 0 in the narrow one.
        const int left = static_cast<int>(std::ceil(c.width * 0.5 - 169.0));
        // Beside the centre panel: the translucent backdrop, or nothing.
        const auto beside = image.getPixelAt(left - 1 - (c.backdrop ? 10 : 0), 200);
        EXPECT_EQ(beside.getAlpha() != 0, c.backdrop) << c.width;
        if (c.backdrop)
        {
            // Half transparent is 0x80, or 128; the tolerance of 3 absorbs rounding in the
            // blending.
            EXPECT_NEAR(beside.getAlpha(), 0x80, 3);
        }
        // The panel's lower corner: square over the backdrop, round without it.
        EXPECT_EQ(image.getPixelAt(left, 405).getAlpha() == 0xff, c.backdrop) << c.width;
        EXPECT_TRUE(colourIs(image.getPixelAt(left + 20, 390).getARGB(), 0xff1c1f24)) << c.width;
        // Nothing is drawn over the selector row but its buttons.
        EXPECT_EQ(image.getPixelAt(left + 30, 10).getAlpha(), 0) << c.width;
    }
}

TYPED_TEST(ContentPopupTest, RandomNeverRepeatsTheSelectedRow)
{
    this->seedThree();
    auto picker = this->openPicker();
    std::vector<int> draws;
    // The source receives the number of rows and returns an index. This one deliberately answers
    // the row that is already selected, so every pick after the first collides.
    picker->setRandomSource(
        [&](int n)
        {
            draws.push_back(n);
            return picker->listModel.selectedIndex < 0 ? 1 : picker->listModel.selectedIndex;
        });
    EXPECT_EQ(picker->randomButton->isVisible(), this->kind == 2);
    // Nothing is selected yet, so the source answers 1 and the pick takes it as it is.
    picker->selectRandomContent();
    EXPECT_EQ(picker->listModel.selectedIndex, 1);
    // From row 1 the colliding draw moves on to 2, from 2 it wraps to 0, and from 0 it goes to 1.
    for (const int expected : {2, 0, 1})
    {
        picker->selectRandomContent(); // the draw hits the selected row: the next one, wrapping
        EXPECT_EQ(picker->listModel.selectedIndex, expected);
    }
    // Four picks made four draws, each out of 3 rows: a collision is settled by moving on, not by
    // drawing again, so a source that repeats itself cannot hold up the pick.
    EXPECT_EQ(draws, std::vector<int>(4, 3));
    EXPECT_EQ(picker->loaded.uuid, "id-Beta");

    // One row: the pick is that row.
    picker->listModel.setRows({this->records[0]});
    // Set by hand because only the model's rows were replaced. The row after the only row is that
    // row again, so the pick has to accept the selected row here.
    picker->listModel.selectedIndex = 0;
    picker->selectRandomContent();
    EXPECT_EQ(picker->listModel.selectedIndex, 0);
}

TYPED_TEST(ContentPopupTest, StepsWrapAndRunNoStatementOnTheMessageThread)
{
    this->seedThree();
    InterfaceEvents events;
    auto picker = this->rig.template makePicker<TypeParam>();
    // A step before the first opening runs the query first, then steps.
    picker->stepSelection(+1);
    // The rows are not there yet when the step is asked for. It has to be remembered and carried
    // out when the query answers, so the result can only be checked after settling.
    ASSERT_TRUE(PickerRig::settle(*picker));
    EXPECT_EQ(picker->listModel.selectedIndex, 0) << "no selection: row 0";
    EXPECT_EQ(picker->loaded.uuid, "id-Alpha");
    StatementLog statements;
    // No settle from here on: with the rows in memory, a step selects and loads before it returns.
    picker->stepSelection(-1);
    EXPECT_EQ(picker->listModel.selectedIndex, 2) << "previous on the first row: the last";
    picker->stepSelection(+1);
    EXPECT_EQ(picker->listModel.selectedIndex, 0) << "next on the last row: the first";
    picker->stepSelection(+1);
    EXPECT_EQ(picker->selectorButton->getButtonText(), "Beta");
    EXPECT_EQ(picker->listModel.selectedUuid, "id-Beta");
    picker->setBrowserOpen(true);
    ASSERT_TRUE(PickerRig::settle(*picker));
    // Drops what has been recorded so far, the opening's work included, so the zero below covers
    // only the steps and the scrolling that follow.
    statements.clear();
    // Rounds 0, 3, 6 and 9 step back and the others forward. From Beta at row 1 the path is 0, 1,
    // 2, 1, 2, 0, 2, 0, 1, 0, which wraps over the end in both directions.
    for (int i = 0; i < 10; ++i)
        picker->stepSelection(i % 3 == 0 ? -1 : 1);
    auto& viewport = picker->listModel.listBox.getViewport();
    viewport.setViewPosition(0, 20);
    viewport.setViewPosition(0, 0);
    EXPECT_EQ(statements.onMessageThread(), 0u);
    EXPECT_EQ(events.count("load_content"), 0) << "steps record no analytics";

    // One row: both directions reselect it.
    picker->listModel.setRows({this->records[1]});
    // With one row, wrapping either way must land on row 0 again.
    picker->listModel.selectedIndex = 0;
    picker->stepSelection(-1);
    EXPECT_EQ(picker->listModel.selectedIndex, 0);
    picker->stepSelection(+1);
    EXPECT_EQ(picker->listModel.selectedIndex, 0);
}

TYPED_TEST(ContentPopupTest, AStepOrPickOntoARowThatFailsToLoadKeepsItSelectedAndGoesOnFromIt)
{
    this->seedThree();
    auto picker = this->openPicker();
    // Only Beta fails, so each of its neighbours still loads and shows that stepping gets past it.
    picker->refused = {"id-Beta"};
    picker->stepSelection(+1);
    ASSERT_EQ(picker->loaded.uuid, "id-Alpha");

    // Next onto the failing row: it is the selected row, the loaded one stays loaded.
    picker->stepSelection(+1);
    EXPECT_EQ(picker->loads.back().uuid, "id-Beta");
    // Selection and loaded content part here: the selection is the position that the next step
    // starts from, while the selector button goes on naming what is really loaded.
    EXPECT_EQ(picker->listModel.selectedIndex, 1);
    EXPECT_EQ(picker->listModel.selectedUuid, "id-Beta");
    EXPECT_EQ(picker->loaded.uuid, "id-Alpha");
    EXPECT_EQ(picker->selectorButton->getButtonText(), "Alpha");
    // The next press goes on from it.
    picker->stepSelection(+1);
    // Had the selection stayed on Alpha, this press would have tried Beta again and never reached
    // Gamma.
    EXPECT_EQ(picker->loaded.uuid, "id-Gamma");
    EXPECT_EQ(picker->listModel.selectedIndex, 2);
    // Back the other way: previous tries it once, then goes on past it.
    picker->stepSelection(-1);
    EXPECT_EQ(picker->listModel.selectedIndex, 1);
    picker->stepSelection(-1);
    EXPECT_EQ(picker->loaded.uuid, "id-Alpha");
    // The attempts in order are Alpha, Beta, Gamma, Beta and Alpha; the two for Beta were refused.
    EXPECT_EQ(picker->loads.size(), 5u) << "every press tried one row, the failing one twice in all";

    // A random pick onto it keeps it selected too; the next pick never draws it again.
    picker->setRandomSource([](int) { return 1; });
    // The selection is on row 0, so the draw of 1 is no collision: Beta is tried, fails and
    // becomes the selected row.
    picker->selectRandomContent();
    EXPECT_EQ(picker->listModel.selectedIndex, 1);
    EXPECT_EQ(picker->loaded.uuid, "id-Alpha");
    // The draw is 1 again and now meets the selected row, so the pick moves on to 2. The collision
    // is judged by the selected row, not the loaded one, otherwise this source would return to
    // Beta each time.
    picker->selectRandomContent();
    EXPECT_EQ(picker->listModel.selectedIndex, 2);
    EXPECT_EQ(picker->loaded.uuid, "id-Gamma");
}

TYPED_TEST(ContentPopupTest, RowClickLoadsAndRecordsAlsoWhenTheLoadFails)
{
    this->seedThree();
    InterfaceEvents events;
    auto picker = this->openPicker();
    // The list box has components only for rows in view, so the lookup can give null; the picker's
    // own row is the custom component inside the one returned.
    auto* row = picker->listModel.listBox.getComponentForRowIfOnscreen(1);
    ASSERT_NE(row, nullptr);
    auto* content = dynamic_cast<QXVPopupContentRow*>(row->getCustomComponent());
    ASSERT_NE(content, nullptr);
    // The handler is called directly, so the load is finished when it returns and no mouse or
    // message loop is involved.
    content->mainButton->onClick();
    EXPECT_EQ(picker->loaded.uuid, "id-Beta");
    EXPECT_EQ(picker->listModel.selectedIndex, 1);
    EXPECT_TRUE(content->mainButton->getToggleState());
    EXPECT_EQ(picker->selectorButton->getButtonText(), "Beta");
    // Return on the loaded row does nothing; on another row it loads that row.
    picker->listModel.returnKeyPressed(1);
    // Still the one load from the click: the key compares the row with the loaded content before
    // it asks for anything.
    EXPECT_EQ(picker->loads.size(), 1u);
    picker->listModel.returnKeyPressed(2);
    EXPECT_EQ(picker->loaded.uuid, "id-Gamma");

    picker->acceptLoads = false;
    // A click differs from a step here: when its load fails, the selection stays on the loaded row
    // and does not move onto the failing one.
    content->mainButton->onClick();
    EXPECT_EQ(picker->listModel.selectedIndex, 2) << "a failed load changes no selection";
    EXPECT_EQ(picker->selectorButton->getButtonText(), "Gamma");
    // Three events: the click on Beta, Return on Gamma and the failed click on Beta. Return on the
    // row already loaded recorded none, and the event does not depend on the load succeeding.
    ASSERT_EQ(events.count("load_content"), 3);
    const auto last = events.named("load_content").back();
    EXPECT_EQ(last["id"], "id-Beta");
    EXPECT_EQ(last["name"], "Beta");
    EXPECT_EQ(last["content_type"], this->records[0].taggable_type);
    EXPECT_EQ(last["source"], "content_popup");
}

TYPED_TEST(ContentPopupTest, FavouriteButtons)
{
    this->seedThree();
    // Not factory content, so its favourite can be switched without a connection, unlike the three
    // seeded rows.
    auto user = this->rig.template addRecord<TypeParam>("id-User", "p1", "Mine", false, "/tmp/mine");
    InterfaceEvents events;
    auto picker = this->openPicker();
    ASSERT_EQ(picker->listModel.getNumRows(), 4);
    // Looked up again for each use, because a refresh may rebuild or reassign the row components
    // and leave an earlier pointer to another row.
    const auto favouriteOf = [&](int row)
    {
        auto* component = picker->listModel.listBox.getComponentForRowIfOnscreen(row);
        auto* content = component != nullptr
                            ? dynamic_cast<QXVPopupContentRow*>(component->getCustomComponent())
                            : nullptr;
        return content != nullptr ? content->favouriteButton.get() : nullptr;
    };
    // The next check depends on there being no connection, so that is established first.
    ASSERT_FALSE(this->rig.processor.getRequestManager()->isConnected());
    EXPECT_FALSE(favouriteOf(0)->isEnabled()) << "factory content needs the back-end";
    const int userRow = 3; // "Mine" sorts after "Gamma"
    ASSERT_EQ(picker->listModel.rows[userRow].uuid, "id-User");
    auto* favourite = favouriteOf(userRow);
    ASSERT_TRUE(favourite->isEnabled());
    favourite->onClick();
    ASSERT_TRUE(PickerRig::settle(*picker));
    // Settling alone is not enough: it also returns when the refresh has not begun. Waiting for
    // the row's own state covers the write, its message and the refresh together.
    ASSERT_TRUE(dispatchUntil([&] { return picker->listModel.isRowFavourite(userRow); }, 3000));
    EXPECT_TRUE(this->rig.processor.getDatabaseManager()->getFavorites()->isFavorite(user));
    EXPECT_TRUE(favouriteOf(userRow)->getToggleState());
    ASSERT_EQ(events.count("favorite_content"), 1);
    const auto properties = events.named("favorite_content")[0];
    // The name of user content is kept out of the event: the record is called "Mine", but a fixed
    // text is sent. The id is sent as it is.
    EXPECT_EQ(properties["name"], "User Content");
    EXPECT_EQ(properties["id"], "id-User");
    EXPECT_EQ(properties["source"], "content_popup");
    favouriteOf(userRow)->onClick();
    // Pumped first so that the refresh can begin before settle asks whether one is running.
    runMessageLoopFor(30);
    PickerRig::settle(*picker);
    EXPECT_FALSE(this->rig.processor.getDatabaseManager()->getFavorites()->isFavorite(user));
    EXPECT_EQ(events.count("favorite_content"), 1) << "turning it off records nothing";
}

TYPED_TEST(ContentPopupTest, MessagesRefreshMarkOrClose)
{
    this->seedThree();
    auto picker = this->rig.template makePicker<TypeParam>();
    const int k = this->kind;
    // The next kind in the circle, always a different one: 0 gives 1, 1 gives 2 and 2 gives 0.
    const int other = (k + 1) % 3;
    StatementLog statements;
    // Closed: every message only marks, and no statement runs.
    picker->needsRefresh = false;
    // Only a message for the picker's own kind may mark it; the flag is reset before each post so
    // that an earlier mark cannot pass for a new one.
    this->post(Names::FAVORITES_UPDATED, k);
    EXPECT_TRUE(picker->needsRefresh);
    picker->needsRefresh = false;
    this->post(Names::FAVORITES_UPDATED, other);
    EXPECT_FALSE(picker->needsRefresh);
    for (const auto* name : {Names::CONTENT_REMOVED_FROM_LIBRARY, Names::PACK_REMOVED_FROM_LIBRARY,
                             Names::CONTENT_DOWNLOAD_SUCCESS, Names::CONTENT_UNBUNDLE_SUCCESS})
    {
        picker->needsRefresh = false;
        this->post(name, "x", k);
        EXPECT_TRUE(picker->needsRefresh) << name;
        picker->needsRefresh = false;
        this->post(name, "x", other);
        EXPECT_FALSE(picker->needsRefresh) << name;
    }
    picker->needsRefresh = false;
    picker->resetScrollOnRefresh = false;
    // The first value asks for the list to go back to the top, the second names the kind: 0, so
    // only the sample picker takes either.
    this->post(Names::REFRESH_CONTENT_POPUP, true, 0);
    EXPECT_EQ(picker->needsRefresh, k == 0);
    EXPECT_EQ(picker->resetScrollOnRefresh, k == 0);
    picker->needsRefresh = false;
    // Neither message carries a kind; both concern presets, so the other pickers have to ignore
    // them.
    this->post(Names::PRESET_SAVED);
    this->post(Names::RESCAN_USER_PRESET_FOLDERS_COMPLETE);
    EXPECT_EQ(picker->needsRefresh, k == 2);
    // (The processor's own start-up jobs may read meanwhile, on pool threads.)
    EXPECT_EQ(statements.onMessageThread(), 0u);
    // A mark is only a flag. The query waits for the opening, so any number of messages to a
    // closed picker costs at most one refresh.
    EXPECT_EQ(picker->getRefreshesStarted(), 0) << "no refresh job was queued";

    // Open: refreshed at once, except downloads, which wait for the timer.
    picker->setBrowserOpen(true);
    ASSERT_TRUE(PickerRig::settle(*picker));
    EXPECT_TRUE(picker->isTimerRunning());
    EXPECT_EQ(picker->getTimerPeriod(), 2000);
    // Counts refreshes begun, not answered, so it can be compared right after a post. Each
    // ++started below moves the expected value on by one.
    int started = picker->getRefreshesStarted();
    this->post(Names::FAVORITES_UPDATED, k);
    EXPECT_EQ(picker->getRefreshesStarted(), ++started);
    this->post(Names::CONTENT_DOWNLOAD_SUCCESS, "x", k);
    // The download only left a mark. Downloads that finish close together are thus gathered into
    // one refresh at the next tick.
    EXPECT_EQ(picker->getRefreshesStarted(), started);
    EXPECT_TRUE(picker->needsRefresh);
    // Runs the tick at once instead of waiting for the 2000 ms period.
    picker->runTimerTickForTesting();
    EXPECT_EQ(picker->getRefreshesStarted(), ++started);
    // The mark has to be taken back when the refresh starts, otherwise each later tick would start
    // another.
    EXPECT_FALSE(picker->needsRefresh);
    picker->runTimerTickForTesting(); // nothing pending: no refresh
    EXPECT_EQ(picker->getRefreshesStarted(), started);
    ASSERT_TRUE(PickerRig::settle(*picker));

    // Opening an open picker changes nothing; a preset load closes all but the preset picker.
    picker->setBrowserOpen(true);
    // The count is unchanged: setting the state the picker already has must not query again.
    EXPECT_EQ(picker->getRefreshesStarted(), started);
    // The preset picker stays open, as a preset load is the outcome of using it; a sample or
    // wavetable picker closes.
    this->post(Names::PRESET_LOAD_FINISHED);
    EXPECT_EQ(picker->isBrowserOpen(), k == 2);
    picker->setBrowserOpen(false);
    // Closed a second time in a row, which must leave the timer stopped as well.
    picker->setBrowserOpen(false);
    EXPECT_FALSE(picker->isTimerRunning());
}

// A refresh of an open picker puts the list back where it was (a heart, a
// finished download) or at the top (a search); only an opening and a chosen
// pack scroll the loaded row into view.
TYPED_TEST(ContentPopupTest, ARefreshKeepsTheListWhereItWasAndOnlyOpeningOrAPackShowsTheLoadedRow)
{
    this->rig.template addPack<TypeParam>("p1", "Pack One");
    std::vector<TypeParam> rows;
    // Counting from 100 keeps every name at three digits, so text order equals number order and
    // rows[50], "Row 150", is also row 50 of the list.
    for (int i = 0; i < 60; ++i)
        rows.push_back(this->rig.template addRecord<TypeParam>("id-" + std::to_string(100 + i), "p1",
                                                               "Row " + std::to_string(100 + i)));
    auto picker = this->rig.template makePicker<TypeParam>();
    // Put in the field directly: the picker finds its content already loaded when it opens,
    // without any load having been asked for.
    picker->loaded = rows[50];
    auto& list = picker->listModel.listBox;
    auto& viewport = list.getViewport();
    // True when the whole row is in view. Row 50 spans 1000 to 1020, so with a view 320 high the
    // scroll position has to be between 700 and 1000.
    const auto loadedRowShown = [&]
    {
        const int top = picker->listModel.getRowPosition(50);
        return viewport.getViewPositionY() <= top &&
               top + picker->listModel.getRowHeight(50) <=
                   viewport.getViewPositionY() + viewport.getViewHeight();
    };
    picker->setBrowserOpen(true);
    ASSERT_TRUE(PickerRig::settle(*picker));
    ASSERT_EQ(picker->listModel.getNumRows(), 60);
    ASSERT_EQ(picker->listModel.selectedIndex, 50);
    // 60 rows of 20 make 1200 pixels against a view of 320, so a list left at the top cannot show
    // row 50.
    ASSERT_FALSE(loadedRowShown() && viewport.getViewPositionY() == 0) << "the list must scroll";
    EXPECT_TRUE(loadedRowShown()) << "the opening shows the loaded row";

    const int k = this->kind;
    // Each case starts at scroll position 40 and names where the list must be afterwards: still at
    // 40, at the top, or wherever the loaded row is in view.
    const struct
    {
        const char* name;
        std::function<void()> action;
        int expectedY; // -1: the loaded row is shown
    } cases[] = {
        {"a heart", [&] { this->post(Names::FAVORITES_UPDATED, k); }, 40},
        {"a finished download",
         [&]
         {
             // The message only marks the picker, so the tick is run by hand to start the refresh.
             this->post(Names::CONTENT_DOWNLOAD_SUCCESS, "x", k);
             picker->runTimerTickForTesting();
         },
         40},
        {"a search",
         [&]
         {
             // "Row" matches all 60 names, so the rows stay the same and only the scroll position
             // can tell a search from the other refreshes.
             picker->searchText = "Row";
             picker->refreshContent(true);
         },
         0},
        {"a pack chosen", [&] { picker->getPackButton("p1")->triggerClick(); }, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // At 40 the view ends at 360, far above the loaded row at 1000, so an unwanted scroll to
        // that row would be noticed.
        viewport.setViewPosition(0, 40);
        ASSERT_EQ(viewport.getViewPositionY(), 40);
        // Some actions start their refresh only later through the message loop, and settle would
        // return before it began. Waiting for the applied count to rise makes sure this action's
        // refresh is the one measured.
        const int applied = picker->getRefreshesApplied();
        c.action();
        ASSERT_TRUE(
            tessaly::test::dispatchUntil([&] { return picker->getRefreshesApplied() > applied; }, 5000));
        ASSERT_TRUE(PickerRig::settle(*picker));
        // The selection stays on the loaded row in every case, whether or not that row is in view.
        EXPECT_EQ(picker->listModel.selectedIndex, 50);
        if (c.expectedY >= 0)
            EXPECT_EQ(viewport.getViewPositionY(), c.expectedY);
        else
            EXPECT_TRUE(loadedRowShown());
    }
}

TYPED_TEST(ContentPopupTest, TagMenusOfferTheCountsAndClearInCascade)
{
    this->seedThree();
    const auto type = std::string("Brenvikaudio::Content::Tag::Any");
    this->rig.addTag("t-warm", "Warm", type);
    this->rig.addTag("t-dark", "Dark", type);
    this->rig.addTag("t-all", "Everywhere", type);
    const auto kindWord = this->records[0].taggable_type;
    this->rig.link("t-warm", "id-Alpha", kindWord);
    this->rig.link("t-warm", "id-Beta", kindWord);
    this->rig.link("t-dark", "id-Alpha", kindWord);
    // Linked to all three records, so choosing this tag would filter nothing out; that is the
    // reason it must be missing from the menu.
    for (const auto& r : this->records)
        this->rig.link("t-all", r.uuid, kindWord);
    auto picker = this->openPicker();
    MenuHook menus;
    picker->tagButtons[0]->onClick();
    ASSERT_TRUE(dispatchUntil([&] { return menus.hasMenu(); }, 3000));
    // The number is how many of the current rows carry the tag, and the larger count comes first:
    // Warm is on Alpha and Beta, Dark on Alpha alone.
    EXPECT_EQ(menus.topLevel(), juce::String::fromUTF8("No tag, -, Warm  \xc2\xb7  2, Dark  \xc2\xb7  1"))
        << "a tag on every row is not offered";
    EXPECT_TRUE(menus.find("No tag")->ticked);
    // The id is looked up by the item's text, so the test does not depend on how the tags are
    // numbered.
    const int warm = menus.find(juce::String::fromUTF8("Warm  \xc2\xb7  2"))->id;
    menus.answer(warm);
    ASSERT_TRUE(PickerRig::settle(*picker));
    EXPECT_EQ(picker->tagButtons[0]->getButtonText(), "Warm");
    EXPECT_TRUE(picker->tagButtons[1]->isVisible());
    // The session holds the tag's uuid, not its name, under the kind's prefix and the level, for a
    // preset "PRESETS_POPUP_TAG_0".
    EXPECT_EQ(this->rig.session().getProperty(juce::String(prefixOf(this->kind)) + "_TAG_0").toString(),
              "t-warm");
    EXPECT_EQ(this->rowTexts(*picker).joinIntoString(","), "Alpha,Beta");

    // Level 1 counts among the rows of level 0's tag; "Warm" is held there, not offered.
    picker->tagButtons[1]->onClick();
    ASSERT_TRUE(dispatchUntil([&] { return menus.hasMenu(); }, 3000));
    // The rows are now Alpha and Beta. Dark is on one of them; "Everywhere" is on both and so is
    // left out again.
    EXPECT_EQ(menus.topLevel(), juce::String::fromUTF8("No tag, -, Dark  \xc2\xb7  1"));
    menus.answer(menus.find(juce::String::fromUTF8("Dark  \xc2\xb7  1"))->id);
    ASSERT_TRUE(PickerRig::settle(*picker));
    EXPECT_EQ(picker->tagButtons[1]->getButtonText(), "Dark");
    // The levels narrow one another: only Alpha has both Warm and Dark.
    EXPECT_EQ(this->rowTexts(*picker).joinIntoString(","), "Alpha");

    // A dismissal changes no tag but applies the pack again.
    const int started = picker->getRefreshesStarted();
    picker->tagButtons[1]->onClick();
    ASSERT_TRUE(dispatchUntil([&] { return menus.hasMenu(); }, 3000));
    // 0 is what a JUCE menu returns when it is dismissed without a choice, so real item ids start
    // at 1.
    menus.answer(0);
    // Checked without pumping the loop: the refresh starts inside the answer itself.
    EXPECT_EQ(picker->getRefreshesStarted(), started + 1);
    ASSERT_TRUE(PickerRig::settle(*picker));
    EXPECT_EQ(picker->tagButtons[1]->getButtonText(), "Dark");

    // "No tag" on level 0 clears levels 0 to 2.
    picker->tagButtons[0]->onClick();
    ASSERT_TRUE(dispatchUntil([&] { return menus.hasMenu(); }, 3000));
    // Id 1 is "No tag". The deeper levels go with it, since their tags were chosen among the rows
    // that level 0 had left.
    menus.answer(1);
    ASSERT_TRUE(PickerRig::settle(*picker));
    for (int level = 0; level < 3; ++level)
    {
        EXPECT_EQ(picker->tagButtons[static_cast<size_t>(level)]->getButtonText(), "Add tag");
        EXPECT_EQ(this->rig.session()
                      .getProperty(juce::String(prefixOf(this->kind)) + "_TAG_" + juce::String(level))
                      .toString(),
                  "");
    }
    // With no tag left on any level, all the seeded records are listed again.
    EXPECT_EQ(picker->listModel.getNumRows(), 3);
}

TYPED_TEST(ContentPopupTest, RowMenuDeletesOrRevealsUserFiles)
{
    this->seedThree();
    const auto folder = this->rig.folders.root().getChildFile("user files");
    ASSERT_TRUE(folder.createDirectory());
    const auto file = folder.getChildFile("mine.wav");
    ASSERT_TRUE(file.replaceWithText("x"));
    // The path names a real file in the test's own folder, and the record is not factory content;
    // "Reveal file" needs both.
    this->rig.template addRecord<TypeParam>("id-User", "p1", "Mine", false,
                                            file.getFullPathName().toStdString());
    auto picker = this->openPicker();
    MenuHook menus;
    juce::StringArray started;
    // Replaces the launcher, so that revealing a file only records the arguments and starts no
    // program. The hook is static, so the previous one is kept and put back at the end.
    auto previous = QXVSiteLinks::setProgramStarterForTesting(
        [&](const juce::StringArray& arguments)
        {
            started = arguments;
            return true;
        });
    const auto mainButtonOf = [&](int row)
    {
        auto* component = picker->listModel.listBox.getComponentForRowIfOnscreen(row);
        return dynamic_cast<QXVPopupContentRow*>(component->getCustomComponent())->mainButton.get();
    };
    // Factory content: "Delete content" alone.
    picker->listModel.onRowRightClicked(picker->listModel.rows[0], mainButtonOf(0));
    ASSERT_TRUE(dispatchUntil([&] { return menus.hasMenu(); }, 3000));
    EXPECT_EQ(menus.topLevel(), "Delete content");
    EXPECT_TRUE(menus.find(1)->enabled);
    // Dismissed, so nothing is deleted and the row numbers used below stay valid.
    menus.answer(0);
    // User content with a path: also "Reveal file", which opens its folder.
    picker->listModel.onRowRightClicked(picker->listModel.rows[3], mainButtonOf(3));
    ASSERT_TRUE(dispatchUntil([&] { return menus.hasMenu(); }, 3000));
    EXPECT_EQ(menus.topLevel(), "Delete content, -, Reveal file");
    // Id 2 is "Reveal file"; the program's arguments are there as soon as the answer returns.
    menus.answer(2);
    ASSERT_EQ(started.size(), 2);
    EXPECT_EQ(started[0], "xdg-open");
    // The folder is handed over and not the file, so a file manager opens and not a player for the
    // file.
    EXPECT_EQ(started[1], folder.getFullPathName());
    // Delete: the record goes and the picker refreshes on the removal's message.
    const int before = picker->getRefreshesStarted();
    picker->listModel.onRowRightClicked(picker->listModel.rows[1], mainButtonOf(1));
    ASSERT_TRUE(dispatchUntil([&] { return menus.hasMenu(); }, 3000));
    menus.answer(1);
    ASSERT_TRUE(dispatchUntil([&] { return picker->getRefreshesStarted() > before; }, 5000));
    ASSERT_TRUE(PickerRig::settle(*picker));
    // Row 1 was Beta, so only that record is gone.
    EXPECT_EQ(this->rowTexts(*picker).joinIntoString(","), "Alpha,Gamma,Mine");
    QXVSiteLinks::setProgramStarterForTesting(std::move(previous));
}

TYPED_TEST(ContentPopupTest, ClearAsksFirst)
{
    this->seedThree();
    auto picker = this->openPicker();
    // Loads Alpha, so that there is something to clear and the button becomes enabled.
    picker->stepSelection(+1);
    EXPECT_EQ(picker->clearButton->isEnabled(), true);
    auto* issues = this->rig.processor.getActionableIssueManager();
    const int before = issues->getNumIssues();
    // The handler is called directly, which also works for presets and wavetables, whose pickers
    // do not show this button.
    picker->clearButton->onClick();
    // The click only raises the question; the content changes when one of the issue's actions is
    // run.
    ASSERT_EQ(issues->getNumIssues(), before + 1);
    auto issue = issues->getPresentIssue();
    ASSERT_NE(issue, nullptr);
    EXPECT_EQ(issue->getTitle(), "Clear sample");
    EXPECT_EQ(issue->getQuestion(), "Are you sure you wish to continue?");
    auto buttons = issue->getButtonDescriptions();
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0].label, "Keep");
    EXPECT_EQ(buttons[1].label, "Clear");
    // "Keep" must leave both the content and the open picker alone. The same issue's other action
    // is run afterwards, so one question covers both answers.
    buttons[0].action();
    EXPECT_EQ(picker->clears, 0);
    EXPECT_TRUE(picker->isBrowserOpen());
    buttons[1].action();
    EXPECT_EQ(picker->clears, 1);
    // Clearing also closes the picker and brings the button and the selector text back to the
    // state with nothing loaded.
    EXPECT_FALSE(picker->isBrowserOpen());
    EXPECT_FALSE(picker->clearButton->isEnabled());
    EXPECT_EQ(picker->selectorButton->getButtonText().startsWith("Load "), true);
}

TYPED_TEST(ContentPopupTest, NothingRunsOnAPickerDestroyedWhileItsWorkIsOutstanding)
{
    this->seedThree();
    MenuHook menus;
    // Each round destroys the picker at another moment: during a refresh, just after a tag menu
    // was asked for, and with that menu already open.
    for (int step = 0; step < 3; ++step)
    {
        auto picker = this->openPicker();
        if (step == 0)
            picker->refreshContent(true);
        else if (step == 1)
            picker->tagButtons[0]->onClick();
        else
        {
            picker->tagButtons[0]->onClick();
            ASSERT_TRUE(dispatchUntil([&] { return menus.hasMenu(); }, 3000));
        }
        picker.reset();
        // Long enough for late answers to arrive. Each has to notice that its picker is gone and
        // not call into it.
        runMessageLoopFor(100);
        // Answers a menu that has outlived its picker: choosing an item must have no effect. It
        // also empties the hook for the next round.
        while (menus.hasMenu())
            menus.answer(1);
        runMessageLoopFor(20);
    }
    // There is no state left to compare; getting here without a crash is the result.
    SUCCEED();
}

// Another thread holds the database: the picker's opening
// and refresh return at once, the message thread keeps running, the old rows
// stay, and the new rows come once the lock is gone.
TEST(ContentPopupThreads, AWriteLockElsewhereStallsNothing)
{
    PickerRig rig;
    rig.addPack<QXVDBPreset>("p1", "Pack One");
    rig.addRecord<QXVDBPreset>("id-A", "p1", "Alpha");
    auto picker = rig.makePicker<QXVDBPreset>();
    picker->setBrowserOpen(true);
    ASSERT_TRUE(PickerRig::settle(*picker));
    ASSERT_EQ(picker->listModel.getNumRows(), 1);
    // Stored before the lock is taken and without a refresh, so the open picker still shows one
    // row and the delayed refresh has something new to find.
    rig.addRecord<QXVDBPreset>("id-B", "p1", "Beta");

    // Another thread holds the database for 600 ms.
    auto& databaseLock = rig.processor.getDatabaseManager()->getAccess().getLock();
    std::atomic<bool> held{false}, release{false};
    // The lock has to be held by another thread: a juce::CriticalSection can be entered again by
    // its owner, so the test's own thread would not be held up by its own lock.
    std::thread holder(
        [&]
        {
            const juce::ScopedLock hold(databaseLock);
            held = true;
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        });
    // The refresh must not be asked for before the lock is really held, or it could finish first
    // and prove nothing.
    while (!held)
        std::this_thread::yield();
    // JUCE calls timers on the message thread, so the count rises only while that thread is free
    // to run its loop.
    struct Ticks : juce::Timer
    {
        void timerCallback() override { ++count; }
        int count = 0;
    } ticks;
    ticks.startTimer(50);
    const auto start = juce::Time::getMillisecondCounterHiRes();
    picker->refreshContent(false);
    EXPECT_LT(juce::Time::getMillisecondCounterHiRes() - start, 50.0) << "the refresh returns at once";
    runMessageLoopFor(600);
    // A 50 ms timer could fire about 12 times in 600 ms; half of that is asked for, to leave room
    // for a slow machine.
    EXPECT_GE(ticks.count, 6) << "the message thread kept running";
    // The query is still waiting for the lock on its own thread, which shows that the lock was
    // really in its way.
    EXPECT_TRUE(picker->isRefreshRunning());
    EXPECT_EQ(picker->listModel.getNumRows(), 1) << "the old rows stay meanwhile";
    release = true;
    // Joined before the flags and the lock it refers to go out of scope; destroying a std::thread
    // that is still joinable would end the program.
    holder.join();
    ASSERT_TRUE(PickerRig::settle(*picker));
    EXPECT_EQ(picker->listModel.getNumRows(), 2);
}

// Of two refreshes asked for one after the other, only the newest is applied.
TEST(ContentPopupThreads, ANewerRefreshSupersedesTheOlder)
{
    PickerRig rig;
    rig.addPack<QXVDBPreset>("p1", "Pack One");
    rig.addRecord<QXVDBPreset>("id-A", "p1", "Alpha");
    auto picker = rig.makePicker<QXVDBPreset>();
    picker->setBrowserOpen(true);
    ASSERT_TRUE(PickerRig::settle(*picker));
    const int applied = picker->getRefreshesApplied();
    // The loop is not pumped between the calls, so no answer can be applied before the fifth
    // refresh has replaced the other four.
    for (int i = 0; i < 5; ++i)
        picker->refreshContent(false);
    ASSERT_TRUE(PickerRig::settle(*picker));
    // settle returns when the newest refresh has answered; the extra time lets any older answer
    // turn up and be counted if it were applied.
    runMessageLoopFor(100);
    EXPECT_EQ(picker->getRefreshesApplied(), applied + 1);
}

// A new picker takes its filters back from the session: both stored levels,
// a level-1 tag under an empty level 0 dropped (and its property cleared), a
// pack that is gone replaced by "All", which is stored.
TEST(ContentPopupRestore, StoredFiltersComeBackOnANewPicker)
{
    PickerRig rig;
    rig.addPack<QXVDBPreset>("p1", "Pack One");
    for (const auto* name : {"Alpha", "Beta"})
        rig.addRecord<QXVDBPreset>(std::string("id-") + name, "p1", name);
    rig.addTag("t-warm", "Warm", "Brenvikaudio::Content::Tag::Any");
    rig.addTag("t-dark", "Dark", "Brenvikaudio::Content::Tag::Any");
    // "preset" is the kind of the linked record; both tags are put on Alpha alone.
    rig.link("t-warm", "id-Alpha", "preset");
    rig.link("t-dark", "id-Alpha", "preset");
    auto session = rig.session();
    // Written before the picker is made, because that is when it has to find them. Packs and tags
    // are stored by uuid, not by name.
    session.setProperty("PRESETS_POPUP_SELECTED_PACK", "p1", nullptr);
    session.setProperty("PRESETS_POPUP_TAG_0", "t-warm", nullptr);
    session.setProperty("PRESETS_POPUP_TAG_1", "t-dark", nullptr);
    {
        // This picker lives in its own block, so it is gone before the session is changed for the
        // second one.
        auto picker = rig.makePicker<QXVDBPreset>();
        picker->setBrowserOpen(true);
        ASSERT_TRUE(PickerRig::settle(*picker));
        EXPECT_EQ(picker->selectedPackId, "p1");
        EXPECT_TRUE(picker->getPackButton("p1")->getToggleState());
        EXPECT_EQ(picker->tagButtons[0]->getButtonText(), "Warm");
        EXPECT_EQ(picker->tagButtons[1]->getButtonText(), "Dark");
        EXPECT_TRUE(picker->tagButtons[2]->isVisible()) << "level 1 holds a tag";
        // The pack holds two records, but Beta has neither tag.
        EXPECT_EQ(picker->listModel.getNumRows(), 1);

        // A click on a pack clears the three levels.
        auto* all = picker->getPackButton("All");
        // A real click would switch the toggle before calling onClick. As the handler is called
        // directly here, the state is set by hand, without a notification that could run it twice.
        all->setToggleState(true, juce::dontSendNotification);
        all->onClick();
        ASSERT_TRUE(PickerRig::settle(*picker));
        for (int level = 0; level < 3; ++level)
            EXPECT_EQ(session.getProperty("PRESETS_POPUP_TAG_" + juce::String(level)).toString(), "");
        EXPECT_EQ(session.getProperty("PRESETS_POPUP_SELECTED_PACK").toString(), "All");
        // With the tags gone and "All" chosen, Beta is back beside Alpha.
        EXPECT_EQ(picker->listModel.getNumRows(), 2);
    }
    // No pack has this id, as if the stored one had been deleted since the last session.
    session.setProperty("PRESETS_POPUP_SELECTED_PACK", "gone", nullptr);
    session.setProperty("PRESETS_POPUP_TAG_0", "", nullptr);
    session.setProperty("PRESETS_POPUP_TAG_1", "t-dark", nullptr);
    auto picker = rig.makePicker<QXVDBPreset>();
    picker->setBrowserOpen(true);
    ASSERT_TRUE(PickerRig::settle(*picker));
    // The fallback is written back too, so the next picker reads "All" and does not meet the lost
    // id again.
    EXPECT_EQ(picker->selectedPackId, "All");
    EXPECT_EQ(session.getProperty("PRESETS_POPUP_SELECTED_PACK").toString(), "All");
    // A level-1 tag is chosen among the rows of level 0's tag, so without that tag it has no basis
    // and is dropped, although "t-dark" itself still exists.
    EXPECT_EQ(picker->tagButtons[1]->getButtonText(), "Add tag");
    EXPECT_EQ(session.getProperty("PRESETS_POPUP_TAG_1").toString(), "");

    // "Delete pack": disabled on the special entries, enabled on a factory pack.
    MenuHook menus;
    // "Favorites" and "All" stand for no stored pack, so there is nothing to delete; "p1" is a
    // pack in the database.
    for (const auto* id : {"Favorites", "All", "p1"})
    {
        auto* button = picker->getPackButton(id);
        ASSERT_NE(button, nullptr) << id;
        // The event is put together by hand with the button as both its component and its origin,
        // as the handler is called without a real mouse press.
        button->onRightClick(juce::MouseEvent(
            juce::Desktop::getInstance().getMainMouseSource(), {}, {},
            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
            juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
            juce::MouseInputSource::defaultTiltY, button, button, juce::Time(), {}, juce::Time(), 1, false));
        // Checked without pumping: this menu needs no query first and opens within the call,
        // unlike the tag menus.
        ASSERT_TRUE(menus.hasMenu());
        EXPECT_EQ(menus.topLevel(), "Delete pack");
        EXPECT_EQ(menus.find(1)->enabled, juce::String(id) == "p1") << id;
        // Dismissed, so no pack is deleted and the next round starts without an open menu.
        menus.answer(0);
    }
}
