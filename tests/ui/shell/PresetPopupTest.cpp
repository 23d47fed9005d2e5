/*
 * Drives the preset popup of the header on a real processor and database: the closed strip, the
 * open panel with its pack list, rows and search, and the pack cards along the bottom. A test
 * usually stores its records first, builds the closed popup with make(), then calls open(), which
 * waits until the content refresh and the card search have ended. Both run on pool jobs that need
 * the database lock, so results are read only after a wait on the message loop. Pictures for the
 * cards come from files or from a fake back-end. The last test uses the whole editor instead of
 * the fixture.
 */
#include "ui/MenuHook.h"
#include "ui/browser/ContentPopupPickers.h"

#include "constants/QXVFonts.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVSettingsKeys.h"
#include "managers/backend/QXVBackendContentManager.h"
#include "managers/backend/QXVBrowserSearch.h"
#include "managers/database_manager/QXVDatabaseAccess.h"
#include "managers/presets/QXVPresetActions.h"
#include "managers/presets/QXVPresetManager.h"
#include "managers/requests/QXVRequestManager.h"
#include "managers/session/QXVGlobalInfo.h"
#include "support/FakeBackend.h"
#include "ui/browser/QXVTessalyPresetPopup.h"
#include "ui/shell/QXVTessalyMainView.h"
#include "ui/toolkit/button_styles/QXVBSTessaly_TagChoicePresetPopup.h"
#include "ui/toolkit/button_styles/QXVBS_FlatDualSVG.h"
#include "ui/toolkit/button_styles/QXVBS_PackBrowserRow.h"
#include "ui/toolkit/button_styles/QXVBS_PresetBrowserRow.h"

#include <QXVBinaryData.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::runMessageLoopFor;

namespace
{
namespace Names = QXVMessageNames;

// Builds a single left press without a drag, with the position in the target's own coordinates. It
// is handed straight to mouseDown(), so the component needs no window and no real mouse.
juce::MouseEvent pressOn(juce::Component& target, juce::Point<float> at)
{
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at,
                            juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f,
                            0.0f, 0.0f, &target, &target, juce::Time::getCurrentTime(), at,
                            juce::Time::getCurrentTime(), 1, false);
}

// Pads the number to twelve digits, so 1 gives "00000000-0000-4000-8000-000000000001". The tests
// keep their ranges apart: small numbers for presets, 7000 and up for packs, 10000 and up for the
// large list.
std::string uuidOf(int i)
{
    return juce::String::formatted("00000000-0000-4000-8000-%012d", i).toStdString();
}

// The popup in a plain 666 x 658 parent, on a real processor with its own database.
class PresetPopup : public ::testing::Test
{
protected:
    // The parent has the size of the open popup; the closed strip takes its top 36 pixels.
    void SetUp() override { rig.parent.setBounds(0, 0, 666, 658); }
    // The popup goes first, while the processor and the parent component it was added to still
    // exist.
    void TearDown() override { popup.reset(); }

    QXVProcessorInterface* pi() { return rig.pi(); }
    // Describes the loaded preset. Tests write it to pretend that a preset is loaded, and read its
    // uid to see which one really was.
    QXVPresetMeta& meta() { return rig.processor.getPresetManager()->getPresetMeta(); }
    // Records written as the product writes them: under the database lock, which
    // the popup's pool jobs take for their reads.
    template <typename R> void store(const R& record)
    {
        auto& access = rig.processor.getDatabaseManager()->getAccess();
        const juce::ScopedLock sl(access.getLock());
        access.storage().replace(record);
    }
    template <typename R> void storeRange(const std::vector<R>& records)
    {
        // Takes the lock once and writes the whole batch in one call, which suits the list of 5000
        // records better than a store() for each.
        auto& access = rig.processor.getDatabaseManager()->getAccess();
        const juce::ScopedLock sl(access.getLock());
        access.storage().replaceRange(records);
    }

    // Leaves the popup closed, with its bounds and state key set as its owner would set them. The
    // other helpers work on the member filled here, so make() has to come before them.
    QXVTessalyPresetPopup& make()
    {
        popup = std::make_unique<QXVTessalyPresetPopup>(pi());
        popup->setName("PRESETS_POPUP");
        popup->stateKeyPrefix = "PRESETS_POPUP";
        popup->openBounds = {0, 0, 666, 658};
        popup->closedBounds = {0, 0, 666, 36};
        popup->setBounds(popup->closedBounds);
        rig.parent.addAndMakeVisible(*popup);
        popup->updateSelectorText();
        return *popup;
    }
    // Waits for both kinds of background work, the rows' refresh and the cards' pack search, for
    // up to ten seconds. The loop then runs a little longer for messages posted as the work ended.
    // False means that the time ran out.
    bool settle()
    {
        const bool done = dispatchUntil(
            [&] { return !popup->isRefreshRunning() && !popup->getPackCards().isRefreshPending(); }, 10000);
        runMessageLoopFor(5);
        return done;
    }
    // Opens the popup directly, without the selector and its messages. A failed assertion here
    // leaves only this helper, and the calling test goes on.
    void open()
    {
        popup->setBrowserOpen(true);
        ASSERT_TRUE(settle());
    }
    // Gives the message 20 ms to be delivered. Work that it starts on the pool can take longer and
    // needs its own wait.
    void post(const char* name, juce::var v1 = {}, juce::var v2 = {})
    {
        pi()->getMessageManager()->postMessage(name, v1, v2, {}, {});
        runMessageLoopFor(20);
    }

    // A preset that really loads: a file of the present state carrying the
    // record's uuid, listed as a user preset of the pack.
    QXVDBPreset addLoadable(int i, const std::string& name, const std::string& pack = "p1")
    {
        // The state is that of the running processor, so it is known to load. With the uuid
        // replaced in its "Meta" child, a finished load shows the record's uuid in meta().uid, and
        // the tests can tell which row was loaded.
        juce::ValueTree tree;
        rig.processor.getPresetManager()->getPresetActions().createPresetState(tree, false);
        tree.getChildWithName("Meta").setProperty("UUID", juce::String(uuidOf(i)), nullptr);
        const auto file =
            rig.folders.root().getChildFile("presets").getChildFile(juce::String(name) + ".xml");
        // The folder must exist before the text is written, as writing a file does not create its
        // parent.
        file.getParentDirectory().createDirectory();
        file.replaceWithText(tree.toXmlString());
        return rig.addRecord<QXVDBPreset>(uuidOf(i), pack, name, false, file.getFullPathName().toStdString());
    }
    void seedLoadable(int n)
    {
        rig.addPack<QXVDBPreset>("p1", "Pack One");
        // Numbers start at 1, so record 0 is "Preset 1" with uuidOf(1).
        for (int i = 0; i < n; ++i)
            records.push_back(addLoadable(i + 1, "Preset " + std::to_string(i + 1)));
    }
    // Back-end packs by number, under uuids that name folders.
    static std::string packId(int n) { return uuidOf(7000 + n); }
    // Packs count as factory packs unless told otherwise; with factory false the cards leave the
    // pack out.
    QXVDBPresetPack backendPack(int n, const std::string& name, bool factory = true)
    {
        QXVDBPresetPack pack;
        pack.uuid = packId(n);
        pack.name = name;
        pack.author_id = "a-1";
        pack.factory = factory;
        return pack;
    }
    // Asks the content manager for the path, so the tests write pictures exactly where the cards
    // look for them.
    juce::File packImage(const std::string& uuid)
    {
        return pi()->getBackendContentManager()->getPresetPackImageFile(juce::String(uuid));
    }
    void writeImage(const std::string& uuid, juce::Colour colour)
    {
        juce::Image image(juce::Image::ARGB, 16, 16, true);
        juce::Graphics(image).fillAll(colour);
        const auto file = packImage(uuid);
        file.getParentDirectory().createDirectory();
        juce::FileOutputStream out(file);
        // A FileOutputStream on an existing file starts at its end. Going back to 0 and truncating
        // replaces an old picture, where the new bytes would otherwise follow the old ones.
        out.setPosition(0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream(image, out);
    }
    QXVPresetPopupPackCards& cards() { return popup->getPackCards(); }
    bool cardsSettled()
    {
        return dispatchUntil([&] { return !cards().isRefreshPending(); }, 10000);
    }

    tessaly::test::FakeBackend fake; // outlives the processor's requests
    PickerRig rig;
    std::vector<QXVDBPreset> records;
    // Declared last, so it is destroyed before the rig and the fake server even if TearDown() has
    // not run.
    std::unique_ptr<QXVTessalyPresetPopup> popup;
};
} // namespace

//==============================================================================
// Closed, only the selector and its two arrows show, on a strip that takes no
// clicks, and the selector names the loaded preset.
TEST_F(PresetPopup, TheClosedStripNamesTheLoadedPreset)
{
    rig.addPack<QXVDBPreset>("p1", "Pack One");
    rig.addRecord<QXVDBPreset>(uuidOf(1), "p1", "  Warm Pad ");
    const auto fallback = rig.addRecord<QXVDBPreset>(uuidOf(2), "p1", "Default");
    auto& p = make();
    // The three buttons join without gaps: 173 + 20 = 193 and 193 + 280 = 473. Together they span
    // 173 to 493, whose middle, 333, is the middle of the 666 pixel strip.
    EXPECT_EQ(p.getSelectorButton().getBounds(), juce::Rectangle<int>(193, 0, 280, 36));
    EXPECT_EQ(p.getPreviousButton().getBounds(), juce::Rectangle<int>(173, 0, 20, 36));
    EXPECT_EQ(p.getNextButton().getBounds(), juce::Rectangle<int>(473, 0, 20, 36));
    EXPECT_EQ(p.getSelectorButton().style->font.getHeight(), QXVFonts::inter14().getHeight());
    int shown = 0;
    // Shadows are components of their own, so they are skipped to count controls only.
    for (auto* child : p.getChildren())
        if (child->isVisible() && dynamic_cast<QXVComponentShadow*>(child) == nullptr)
            ++shown;
    EXPECT_EQ(shown, 3);
    // Both start at the opposite of what is expected, so the checks pass only if the call really
    // sets them.
    bool self = true, children = false;
    p.getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self);
    EXPECT_TRUE(children);

    struct Case
    {
        std::string uid;
        const char* name;
        const char* text;
    };
    // A uid found in the database shows the record's name without its outer spaces, so "  Warm Pad
    // " gives "Warm Pad" whatever the meta name says. With "NA", or a uid without a record such as
    // uuidOf(99), the meta name is shown.
    const Case cases[] = {{"NA", "Default", "Default"},
                          {uuidOf(1), "whatever the file said", "Warm Pad"},
                          {uuidOf(99), "Lost One", "Lost One"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        meta().uid = juce::String(c.uid);
        meta().name = c.name;
        post(Names::PRESET_LOAD_FINISHED);
        EXPECT_TRUE(dispatchUntil([&] { return p.getSelectorButton().getButtonText() == c.text; }, 5000))
            << p.getSelectorButton().getButtonText();
    }
    // With no content preset loaded, the present record is the row named "Default".
    meta().uid = "NA";
    open();
    EXPECT_EQ(p.getLoadedContent().uuid, fallback.uuid);
    EXPECT_EQ(p.listModel.selectedUuid, fallback.uuid);
}

// The header's and the shuffle button's tips are the content picker's own,
// built from the kind word "preset".
TEST_F(PresetPopup, TheHeaderAndShuffleTipsAreTheContentPickersOwn)
{
    auto& p = make();
    const struct
    {
        QXVButton* button;
        const char* tip;
    } cases[] = {
        {p.selectorButton.get(), "Preset Selector\n\nClick to open or close the preset popup browser."},
        {p.previousButton.get(), "Previous preset"},
        {p.nextButton.get(), "Next preset"},
        {p.randomButton.get(),
         "Random preset\n\nRandomly select a preset from the results of the pack and tag "
         "filters selected at present."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.button->getTooltip(), juce::String(c.tip));
}

TEST_F(PresetPopup, TheSelectorTogglesThePopupAndThePageSwapsTheHeaderColours)
{
    auto& p = make();
    RecordingBusListener bus(pi(), {Names::CLOSE_MOD_MATRIX, Names::HIDE_PRESET_SAVE_VIEW});
    p.getSelectorButton().triggerClick();
    // Both messages must have arrived before they are read by index. Their order is checked too:
    // the matrix is closed first, then the save view.
    ASSERT_TRUE(dispatchUntil([&] { return bus.messages.size() >= 2; }, 1000));
    EXPECT_TRUE(p.isBrowserOpen());
    EXPECT_EQ(p.getBounds(), juce::Rectangle<int>(0, 0, 666, 658));
    EXPECT_EQ(bus.messages[0].name, Names::CLOSE_MOD_MATRIX);
    EXPECT_EQ(bus.messages[1].name, Names::HIDE_PRESET_SAVE_VIEW);
    p.getSelectorButton().triggerClick();
    runMessageLoopFor(10);
    EXPECT_FALSE(p.isBrowserOpen());
    EXPECT_EQ(p.getBounds().getHeight(), QXVTessalyPresetPopup::stripHeight);

    // Only view 3 gives the light colour at rest and the grey one under the mouse; the others swap
    // the two. The list goes back and forth so that each change must be undone, and a message
    // without a value counts as another view.
    const std::vector<std::pair<juce::var, bool>> views{
        {3, true}, {0, false}, {3, true}, {2, false}, {juce::var(), false}};
    for (const auto& [view, play] : views)
    {
        SCOPED_TRACE(view.toString());
        post(Names::SHOW_VIEW, view);
        for (auto* button : {&p.getSelectorButton(), &p.getPreviousButton(), &p.getNextButton()})
        {
            EXPECT_EQ(button->style->colourOff.getARGB(), play ? 0xffe4e4ebu : 0xffa6aec0u);
            EXPECT_EQ(button->style->colourOffOver.getARGB(), play ? 0xffa6aec0u : 0xffe4e4ebu);
        }
    }
}

//==============================================================================
// The play view's messages step and shuffle; each step hands the row's preset
// on at once and selects it, and the selection follows the loaded preset.
TEST_F(PresetPopup, StepAndShuffleMessagesLoadPresetsEndToEnd)
{
    seedLoadable(5);
    auto& p = make();
    open();
    ASSERT_EQ(p.listModel.getNumRows(), 5);
    RecordingBusListener bus(pi(), {Names::BROWSER_DISPATCH_GLOBAL_PRESET, Names::PRESET_LOAD_FINISHED});

    // A step forward: the next row is selected before the load, and is the loaded preset after it.
    p.stepSelection(+1); // no selection: row 0
    // Waits for the first load to end before the messages are cleared, so that the
    // PRESET_LOAD_FINISHED awaited below can only come from the second step.
    ASSERT_TRUE(dispatchUntil([&] { return meta().uid == juce::String(p.listModel.rows[0].uuid); }, 5000));
    bus.messages.clear();
    const QXVMessage step{Names::INCREMENT_TESSALY_PRESET_POPUP, 3, {}, {}, {}};
    // Handing the message over directly, not through the queue, lets the next line check the
    // selection before any loading can have run.
    p.handleMessage(&step);
    EXPECT_EQ(p.listModel.selectedIndex, 1) << "selected at once";
    ASSERT_TRUE(dispatchUntil(
        [&]
        {
            for (const auto& m : bus.messages)
                if (m.name == Names::PRESET_LOAD_FINISHED)
                    return true;
            return false;
        },
        5000));
    runMessageLoopFor(20);
    EXPECT_EQ(meta().uid, juce::String(p.listModel.rows[1].uuid));
    EXPECT_EQ(p.getSelectorButton().getButtonText(), juce::String(p.listModel.rows[1].display_name));
    EXPECT_EQ(p.listModel.selectedIndex, 1);

    struct Case
    {
        juce::var value;
        int expected;
    };
    // Only the sign counts, and the ends wrap. From row 1, -7 goes one back to 0, -1 goes on round
    // to 4, and 3 goes one forward to 0. Zero and a void value change nothing.
    const Case cases[] = {{-7, 0}, {-1, 4}, {3, 0}, {0, 0}, {juce::var(), 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value.toString());
        post(Names::INCREMENT_TESSALY_PRESET_POPUP, c.value);
        dispatchUntil(
            [&]
            { return meta().uid == juce::String(p.listModel.rows[static_cast<size_t>(c.expected)].uuid); },
            5000);
        EXPECT_EQ(p.listModel.selectedIndex, c.expected);
        EXPECT_EQ(meta().uid, juce::String(p.listModel.rows[static_cast<size_t>(c.expected)].uuid));
    }
    // The random source picks row 0, which is the selected one after the last case, so the shuffle
    // has to move on to row 1.
    p.setRandomSource([](int) { return 0; }); // the selected row: another is taken
    post(Names::SHUFFLE_TESSALY_PRESET_POPUP);
    EXPECT_EQ(p.listModel.selectedIndex, 1);
}

// A row whose preset is not on disk is neither handed on nor selected; a
// preset that fails to load gives the selection back to the loaded preset.
TEST_F(PresetPopup, ARowThatDoesNotLoadIsSelectedByAStepOnlyAndTheNextStepGoesOnFromIt)
{
    seedLoadable(4);
    auto& p = make();
    open();
    ASSERT_EQ(p.listModel.getNumRows(), 4);
    p.stepSelection(+1);
    ASSERT_TRUE(dispatchUntil([&] { return meta().uid == juce::String(p.listModel.rows[0].uuid); }, 5000));
    runMessageLoopFor(20);

    // A listed row whose file is no longer on disk: a click on it hands
    // nothing on and selects nothing; a step onto it hands nothing on but
    // selects it, so that the next step goes on past it.
    p.listModel.rows[1].downloaded = false;
    RecordingBusListener bus(pi(), {Names::BROWSER_DISPATCH_GLOBAL_PRESET});
    p.selectContent(p.listModel.rows[1], true);
    runMessageLoopFor(30);
    EXPECT_TRUE(bus.messages.empty());
    EXPECT_EQ(p.listModel.selectedIndex, 0);
    p.stepSelection(+1);
    runMessageLoopFor(30);
    EXPECT_TRUE(bus.messages.empty());
    EXPECT_EQ(p.listModel.selectedIndex, 1);
    EXPECT_EQ(p.listModel.selectedUuid, p.listModel.rows[1].uuid);
    // The selection is on row 1 now, but row 0 is still the loaded preset, and the header names
    // what is loaded.
    EXPECT_EQ(p.getSelectorButton().getButtonText(), juce::String(p.listModel.rows[0].display_name));
    p.stepSelection(+1);
    ASSERT_TRUE(dispatchUntil([&] { return meta().uid == juce::String(p.listModel.rows[2].uuid); }, 5000));
    runMessageLoopFor(20);

    // The next row's file is there but no longer loads: handed on and
    // selected; a refresh selects the loaded preset's row again.
    const auto loadedUuid = meta().uid;
    // The path still leads to a file, so the row passes as present and is handed on; the failure
    // comes only when its content is read.
    ASSERT_TRUE(juce::File(juce::String(p.listModel.rows[3].path)).replaceWithText("this is not a preset"));
    p.stepSelection(+1);
    EXPECT_EQ(p.listModel.selectedIndex, 3) << "handed on: selected";
    // Nothing announces a failed load here, so a fixed time is given in which a wrong one would
    // have changed meta().uid.
    runMessageLoopFor(100);
    EXPECT_EQ(meta().uid, loadedUuid) << "nothing else was loaded";
    // The refresh looks up the loaded preset again, which moves the selection from the failed row
    // 3 back to row 2.
    p.refreshContent(false);
    ASSERT_TRUE(settle());
    EXPECT_EQ(p.listModel.selectedIndex, 2) << "back on the loaded preset's row";
    EXPECT_EQ(p.getSelectorButton().getButtonText(), juce::String(p.listModel.rows[2].display_name));
}

//==============================================================================
TEST_F(PresetPopup, TheOpenPanelLaysOutItsControlsAndRows)
{
    rig.addPack<QXVDBPreset>("p1", "Pack One");
    // The tag belongs to the instrument category, which is why its name leads the row's text as
    // "Keys - Warm".
    rig.addTag("t-keys", "Keys", QXVTessalyPresetPopup::instrumentCategoryKey);
    const auto warm = rig.addRecord<QXVDBPreset>(uuidOf(1), "p1", "Warm");
    rig.link("t-keys", warm.uuid, "preset");
    auto& p = make();
    open();
    using R = juce::Rectangle<int>;
    EXPECT_EQ(p.getContentArea(), R(0, 44, 666, 614));
    EXPECT_EQ(p.getSearchBar().getBounds(), R(11, 52, 201, 30));
    for (int i = 0; i < 3; ++i)
    {
        // Each tag button is 124 wide with a gap of 10, so they start at 222, 356 and 490. The
        // last ends at 614, and after the same gap the random button starts at 624.
        EXPECT_EQ(p.tagButtons[static_cast<size_t>(i)]->getBounds(), R(222 + 134 * i, 52, 124, 30));
        EXPECT_EQ(p.tagButtons[static_cast<size_t>(i)]->getButtonText(), "Add tag");
        EXPECT_NE(dynamic_cast<QXVBSTessaly_TagChoicePresetPopup*>(
                      p.tagButtons[static_cast<size_t>(i)]->style.get()),
                  nullptr);
    }
    EXPECT_EQ(p.getRandomButton().getBounds(), R(624, 52, 30, 30));
    EXPECT_TRUE(p.getRandomButton().isVisible());
    EXPECT_EQ(p.packViewport.getBounds(), R(1, 102, 321, 465));
    EXPECT_EQ(p.listModel.listBox.getBounds(), R(334, 102, 321, 465));
    EXPECT_EQ(p.getPackCards().getBounds(), R(0, 577, 666, 81));
    EXPECT_TRUE(p.getSearchBar().isVisible());
    EXPECT_TRUE(p.getPackCards().isVisible());
    // These two controls exist but get no room in this layout.
    EXPECT_TRUE(p.getExploreButton().getBounds().isEmpty());
    EXPECT_TRUE(p.closeButton->getBounds().isEmpty());
    EXPECT_EQ(p.maxTagMenuItems, 14);
    // One pack was added, yet there are at least three buttons: the list holds entries beyond the
    // stored packs.
    ASSERT_GE(p.getPackButtons().size(), 3u);
    // A button of 42 and a gap of 6 make a step of 48, and the height of the scrolled content
    // counts the gap after the last button too.
    for (size_t i = 0; i < p.getPackButtons().size(); ++i)
        EXPECT_EQ(p.getPackButtons()[i]->getBounds(), R(11, 48 * static_cast<int>(i), 298, 42));
    EXPECT_EQ(p.packListContent.getHeight(), 48 * static_cast<int>(p.getPackButtons().size()));

    ASSERT_EQ(p.listModel.getNumRows(), 1);
    EXPECT_EQ(p.listModel.getRowText(0), "Keys - Warm");
    auto* row = p.listModel.listBox.getComponentForRowIfOnscreen(0);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->getHeight(), 27);
    auto* content = dynamic_cast<QXVPopupContentRow*>(row->getCustomComponent());
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->mainButton->getBounds(), R(10, 0, 300, 27));
    // The heart lies over the right end of the row's main button, 272 to 298 within 10 to 310.
    EXPECT_EQ(content->favouriteButton->getBounds(), R(272, 0, 26, 27));
    auto* heart = content->favouriteButton->style.get();
    EXPECT_NE(dynamic_cast<QXVBS_FlatDualSVG*>(heart), nullptr);
    // Compares addresses and not contents: the style must point at the embedded icon itself, not
    // at a copy.
    EXPECT_EQ(heart->icon.getRawData(), QXVBinaryData::Favorite_Off_Icon_24x24_svg);
    EXPECT_EQ(heart->secondIcon.getRawData(), QXVBinaryData::Favorite_On_Icon_24x24_svg);
    EXPECT_NE(dynamic_cast<QXVBS_PresetBrowserRow*>(content->mainButton->style.get()), nullptr);
}

TEST_F(PresetPopup, PackButtonsTakeTheirKindsIconAndShareOneShadowRenderer)
{
    const auto pack = [](bool factory, bool defaultContent, const char* author)
    {
        QXVDBPresetPack p;
        p.factory = factory;
        p.default_content = defaultContent;
        p.author_id = author;
        return p;
    };
    const char* maker = QXVTessalyPresetPopup::expansionAuthorId;
    struct Case
    {
        const char* id;
        QXVDBPresetPack pack;
        const char* icon;
    };
    // The cases show the order of the rules. The ids "Favorites" and "All" win over every flag,
    // then default content gives the factory icon even with factory false. Of the remaining
    // factory packs the maker's are expansions and other authors' are artist packs; what is
    // neither is a user pack, even under the maker's id.
    const Case cases[] = {
        {"Favorites", pack(true, true, maker), QXVBinaryData::Favorite_On_Icon_24x24_svg},
        {"All", pack(false, true, "x"), QXVBinaryData::pack_browser_all_icon_svg},
        {"p", pack(true, true, maker), QXVBinaryData::pack_browser_factory_icon_svg},
        {"p", pack(false, true, "x"), QXVBinaryData::pack_browser_factory_icon_svg},
        {"p", pack(true, false, maker), QXVBinaryData::pack_browser_expansion_icon_svg},
        {"p", pack(true, false, "72726a5a-ed38-0000-0000-00000000000"),
         QXVBinaryData::pack_browser_artist_icon_svg},
        {"p", pack(false, false, maker), QXVBinaryData::pack_browser_user_icon_svg},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QXVTessalyPresetPopup::packIcon(c.id, c.pack).first, c.icon) << c.id;

    for (int i = 0; i < 12; ++i)
        rig.addPack<QXVDBPreset>("pack-" + std::to_string(i), "Pack " + std::to_string(i));
    rig.addRecord<QXVDBPreset>(uuidOf(1), "pack-0", "One");
    auto& p = make();
    open();
    ASSERT_GE(p.getPackButtons().size(), 3u);
    for (const auto& button : p.getPackButtons())
    {
        auto* style = dynamic_cast<QXVBS_PackBrowserRow*>(button->style.get());
        ASSERT_NE(style, nullptr);
        // All buttons must hold the same renderer object, since the render count below is read
        // from that one.
        EXPECT_EQ(style->shadow->getSharedRenderer(), &p.getPackShadowRenderer());
    }
    // Painting every pack button renders the shared shadow once.
    const auto before = p.getPackShadowRenderer().getRenderCount();
    snapshotOf(p);
    snapshotOf(p);
    EXPECT_LE(p.getPackShadowRenderer().getRenderCount() - before, 1);
}

//==============================================================================
TEST_F(PresetPopup, TheOpenPanelPaintsItsBackdropAndNothingWhileClosed)
{
    rig.addPack<QXVDBPreset>("p1", "Pack One");
    auto& p = make();
    const auto closed = p.createComponentSnapshot(p.getLocalBounds(), false, 1.0f);
    // Both points lie outside the 173 to 493 span of the header buttons, where the closed strip
    // must stay fully transparent.
    EXPECT_EQ(closed.getPixelAt(10, 10).getAlpha(), 0);
    EXPECT_EQ(closed.getPixelAt(600, 20).getAlpha(), 0);
    open();
    for (const float scale : {1.0f, 2.0f})
    {
        SCOPED_TRACE(scale);
        const auto image = p.createComponentSnapshot(p.getLocalBounds(), false, scale);
        // Takes positions in layout units and scales them to the image, so (100, 47) reads pixel
        // (200, 94) at scale 2 and one list of points serves both scales.
        const auto at = [&](int x, int y)
        { return pixelAt(image, static_cast<int>(x * scale), static_cast<int>(y * scale)); };
        EXPECT_TRUE(colourIs(at(100, 47), 0xff4e5765, 3)) << "top of the gradient";
        EXPECT_TRUE(colourIs(at(20, 654), 0xff353d47, 3)) << "bottom of the gradient";
        EXPECT_TRUE(colourIs(at(660, 95), 0xff1c1f24)) << "the list field";
        EXPECT_TRUE(colourIs(at(500, 400), 0xff1c1f24)) << "the list field under empty rows";
        EXPECT_TRUE(colourIs(at(100, 91), 0xff6f788a)) << "the upper line";
        EXPECT_TRUE(colourIs(at(20, 577), 0xff6f788a)) << "the lower line";
        EXPECT_TRUE(colourIs(at(333, 300), 0xff6f788a)) << "the middle line";
        EXPECT_TRUE(colourIs(at(628, 67), 0xff1c1f24)) << "the random button's disc";
        EXPECT_TRUE(colourIs(at(624, 67), 0xff6f788a, 24)) << "its rim";
        EXPECT_TRUE(colourIs(at(470, 67), 0xff1c1f24)) << "a hidden tag button's box";
        bool dash = false;
        // The exact shape of the mark depends on its drawing, so one pixel clearly lighter than
        // the box, whose red is 0x1c, is enough.
        for (int x = 368; x < 380; ++x)
            for (int y = 60; y < 75; ++y)
                dash = dash || juce::Colour(at(x, y)).getRed() > 0x60;
        EXPECT_TRUE(dash) << "its dash";
    }
}

//==============================================================================
TEST_F(PresetPopup, SearchTakesTheTextAsTypedAndTheSearchBarBehaves)
{
    rig.addPack<QXVDBPreset>("p1", "Pack One");
    rig.addRecord<QXVDBPreset>(uuidOf(1), "p1", "Warm Pad");
    rig.addRecord<QXVDBPreset>(uuidOf(2), "p1", "Bass");
    auto& p = make();
    open();
    auto& bar = p.getSearchBar();
    auto& editor = bar.getEditor();
    EXPECT_EQ(bar.getTextField().getBounds(), juce::Rectangle<int>(30, 0, 141, 30));
    EXPECT_EQ(bar.getClearButton().getBounds(), juce::Rectangle<int>(171, 0, 30, 30));
    EXPECT_FALSE(bar.getClearButton().isVisible());
    EXPECT_EQ(editor.getTextToShowWhenEmpty(), "Search presets");
    EXPECT_EQ(editor.findColour(juce::TextEditor::textColourId).getARGB(), 0xffe4e4ebu);
    EXPECT_EQ(bar.getClearButton().style->icon.recolourMode, QXVSvg::strokeOnly);

    editor.setText(" pad", true);
    // The text editor reports a change through a posted message. Without this, settle() could find
    // no refresh running yet and return with the old rows.
    runMessageLoopFor(20);
    ASSERT_TRUE(settle());
    EXPECT_EQ(p.searchText, " pad");
    EXPECT_TRUE(bar.getClearButton().isVisible());
    // The leading space is part of the search: " pad" is found in "Warm Pad", ignoring case, and
    // not in "Bass".
    ASSERT_EQ(p.listModel.getNumRows(), 1);
    EXPECT_EQ(p.listModel.rows[0].name, "Warm Pad");

    int calls = 0;
    juce::String seen = "unset";
    // Takes the place of the popup's own handler, so from here on typing is only counted and no
    // longer filters the rows.
    bar.onSearch = [&]
    {
        ++calls;
        seen = editor.getText();
    };
    editor.setText("a", true);
    runMessageLoopFor(20);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(bar.getClearButton().isVisible());
    bar.getClearButton().triggerClick();
    runMessageLoopFor(20);
    EXPECT_EQ(calls, 2) << "cleared: one call";
    EXPECT_EQ(seen, "");
    EXPECT_FALSE(bar.getClearButton().isVisible());
    EXPECT_FALSE(editor.hasKeyboardFocus(true));
    editor.setText("b", true);
    runMessageLoopFor(20);
    editor.onReturnKey();
    // Typing "b" made the third call and the return key the fourth; return searches again even
    // though the text is the same.
    EXPECT_EQ(calls, 4);
    EXPECT_EQ(editor.getText(), "b");

    // The pill and its magnifier.
    editor.setText("", true);
    runMessageLoopFor(20);
    const auto image = snapshotOf(bar);
    // The point lies where the clear button was. With the text empty the button is hidden and the
    // pill's fill shows there.
    EXPECT_TRUE(colourIs(pixelAt(image, 190, 15), 0xff1c1f24));
    bool icon = false;
    for (int x = 9; x <= 24; ++x)
        for (int y = 7; y <= 23; ++y)
            icon = icon || colourIs(pixelAt(image, x, y), 0xffa6aec0, 40);
    EXPECT_TRUE(icon) << "the magnifier's ring about (16.5, 15)";
}

//==============================================================================
// The cards show the back-end packs, newest first, two at a time.
TEST_F(PresetPopup, PackCardsShowTheBackendPacksInOrderAndPage)
{
    auto& p = make();
    // No refresh is asked for here: the cards start their first search themselves when the popup
    // is built.
    ASSERT_TRUE(cardsSettled());
    auto& c = cards();
    EXPECT_FALSE(c.getLeftCard().hasPack());
    EXPECT_FALSE(c.getRightCard().hasPack());
    EXPECT_FALSE(c.getPreviousPageButton().isVisible());
    EXPECT_FALSE(c.getNextPageButton().isVisible());
    // Without any pack both cards sit at their slots, each with the logo and "Browse Packs".
    const std::pair<QXVPresetPopupPackCard*, juce::Rectangle<int>> empties[] = {
        {&c.getLeftCard(), {32, 9, 294, 63}}, {&c.getRightCard(), {340, 9, 294, 63}}};
    for (const auto& [card, slot] : empties)
    {
        SCOPED_TRACE(slot.toString());
        EXPECT_TRUE(card->isVisible());
        EXPECT_EQ(card->getBounds(), slot);
        EXPECT_FALSE(QXVPresetPopupPackCard::isImageUsable(card->getImageFile())) << "the logo, no picture";
        EXPECT_EQ(card->getActionText(), juce::String::fromUTF8("Browse Packs \xe2\x86\x92"));
    }

    const auto names = [&]
    {
        // An empty card gives an empty name, so "One," means a pack on the left and none on the
        // right.
        return juce::String(c.getLeftCard().getPack().name) + "," +
               juce::String(c.getRightCard().getPack().name);
    };
    const auto refresh = [&]
    {
        c.refreshPacks();
        ASSERT_TRUE(cardsSettled());
    };
    store(backendPack(1, "One"));
    store(backendPack(9, "A User Pack", false));
    refresh();
    EXPECT_EQ(names(), "One,");
    EXPECT_FALSE(c.getNextPageButton().isVisible());
    EXPECT_TRUE(c.getRightCard().isVisible()) << "beside a pack, the other card offers the packs";

    auto b = backendPack(2, "B");
    b.recently_updated = true;
    auto cc = backendPack(3, "C");
    cc.recently_published = true;
    store(b);
    store(cc);
    store(backendPack(4, "A"));
    store(backendPack(5, "AB"));
    // Storing alone changes nothing on the cards; they keep their last result until the next
    // refresh.
    EXPECT_EQ(c.getPacks().size(), 1u);
    refresh();
    ASSERT_EQ(c.getPacks().size(), 5u) << "the user pack is never shown";
    // The recently published pack comes first, then the recently updated one, then the rest by
    // name, which gives C, B, A, AB, One.
    EXPECT_EQ(names(), "C,B");
    EXPECT_FALSE(c.getPreviousPageButton().isVisible());
    EXPECT_TRUE(c.getNextPageButton().isVisible());
    // A page step moves the row of packs along by one, not by two, so a pack goes from the right
    // card to the left. Five packs allow three steps; the fourth press finds the last pair showing
    // and changes nothing.
    const char* pages[] = {"B,A", "A,AB", "AB,One", "AB,One"};
    for (const auto* page : pages)
    {
        c.getNextPageButton().onClick();
        EXPECT_EQ(names(), page);
        EXPECT_TRUE(c.getPreviousPageButton().isVisible());
    }
    EXPECT_FALSE(c.getNextPageButton().isVisible());
    for (int i = 0; i < 3; ++i)
        c.getPreviousPageButton().onClick();
    EXPECT_EQ(names(), "C,B");
    EXPECT_FALSE(c.getPreviousPageButton().isVisible());
    EXPECT_TRUE(c.getNextPageButton().isVisible());

    using R = juce::Rectangle<int>;
    EXPECT_EQ(c.getLeftCard().getBounds(), R(32, 9, 294, 63));
    EXPECT_EQ(c.getRightCard().getBounds(), R(340, 9, 294, 63));
    EXPECT_EQ(c.getPreviousPageButton().getBounds().getCentreX(), 16);
    EXPECT_EQ(c.getNextPageButton().getBounds().getCentreX(), 650);
    // The cards' strip is 81 high, so its middle is 40.5. Whole-number bounds cannot always meet
    // that, hence the half pixel of tolerance.
    EXPECT_NEAR(c.getNextPageButton().getBounds().toFloat().getCentreY(), 40.5f, 0.5f);
    EXPECT_EQ(c.getNextPageButton().getBounds().getWidth(), 18);
    EXPECT_EQ(c.getNextPageButton().getBounds().getHeight(), 40);

    // Messages: preset packs' results refresh; other kinds do not.
    const int before = c.getRefreshesStarted();
    // The first value is the kind of content: 0 and 1 are passed over, and 2, the presets, starts
    // exactly one refresh.
    post(Names::PACK_SEARCH_RESULTS_CHANGED, 0);
    post(Names::PACK_SEARCH_RESULTS_CHANGED, 1);
    EXPECT_EQ(c.getRefreshesStarted(), before);
    post(Names::PACK_SEARCH_RESULTS_CHANGED, 2);
    EXPECT_EQ(c.getRefreshesStarted(), before + 1);
    ASSERT_TRUE(cardsSettled());
    juce::ignoreUnused(p);
}

TEST_F(PresetPopup, OpeningRefreshesTheCardsOnlyWhilePicturesAreMissing)
{
    store(backendPack(1, "One"));
    auto& p = make();
    ASSERT_TRUE(cardsSettled());
    const auto openCount = [&]
    {
        // Counts the refreshes started within setBrowserOpen() itself, before the loop runs. The
        // popup is closed again afterwards, so that the next call is a real opening.
        const int before = cards().getRefreshesStarted();
        p.setBrowserOpen(true);
        const int refreshed = cards().getRefreshesStarted() - before;
        EXPECT_TRUE(cardsSettled());
        p.setBrowserOpen(false);
        return refreshed;
    };
    EXPECT_EQ(openCount(), 1) << "fewer than two packs";
    store(backendPack(2, "Two"));
    // Makes the second pack known to the cards first, so that the refresh counted next can only
    // come from the missing pictures and not from the number of packs.
    cards().refreshPacks();
    ASSERT_TRUE(cardsSettled());
    EXPECT_EQ(openCount(), 1) << "pictures missing";
    // The files are written without telling the cards, so the opening has to look on disk to find
    // both pictures there.
    writeImage(packId(1), juce::Colours::red);
    writeImage(packId(2), juce::Colours::blue);
    EXPECT_EQ(openCount(), 0) << "both pictures there";
    // Leaves a file of length zero, as a broken download might. It exists, so a test for existence
    // alone would wrongly take it as a picture.
    packImage(packId(2)).replaceWithText("");
    EXPECT_EQ(openCount(), 1) << "an empty picture counts as missing";
}

TEST_F(PresetPopup, PackCardsPaintTheirPictureOrTheMarkAndTheBadge)
{
    auto pack = backendPack(1, "Night");
    pack.recently_published = true;
    store(pack);
    store(backendPack(2, "A very long pack name that runs on and on"));
    make();
    ASSERT_TRUE(cardsSettled());
    auto& left = cards().getLeftCard();
    auto& right = cards().getRightCard();
    ASSERT_EQ(left.getPack().uuid, packId(1));

    // Without a picture: the mark, "Browse Packs"; with one: the picture, "View In Explore".
    auto image = snapshotOf(left);
    EXPECT_EQ(left.getActionText(), juce::String::fromUTF8("Browse Packs \xe2\x86\x92"));
    EXPECT_FALSE(colourIs(pixelAt(image, 55, 31), 0xffff0000, 40));
    writeImage(packId(1), juce::Colours::red);
    // The message names the pack and, with 2, the presets. It makes the card look for the file
    // again, with no new pack search.
    post(Names::PACK_IMAGE_DOWNLOADED, juce::String(packId(1)), 2);
    image = snapshotOf(left);
    EXPECT_EQ(left.getActionText(), juce::String::fromUTF8("View In Explore \xe2\x86\x92"));
    EXPECT_TRUE(colourIs(pixelAt(image, 50, 31), 0xffff0000, 3)) << "the picture inside the outline";
    // The top byte of the pixel is its alpha, so nothing at all is painted in the very corner.
    EXPECT_EQ(pixelAt(image, 0, 0) >> 24, 0u) << "cut to the rounded corner";
    EXPECT_TRUE(colourIs(pixelAt(image, 200, 62), 0xff434c5a, 40)) << "the outline";

    left.setHoverOverride(true);
    image = snapshotOf(left);
    EXPECT_EQ(left.getActionText(), juce::String::fromUTF8("View In Explore \xe2\x9f\xb6"));
    EXPECT_TRUE(colourIs(pixelAt(image, 200, 62), 0xfff2f2f5, 40)) << "the hovered outline";
    // Gives the hover state back to the real mouse; the override would otherwise stay on for the
    // rest of the test.
    left.setHoverOverride(std::nullopt);

    // The badge follows the name and hides past the card's edge.
    const int width = static_cast<int>(std::ceil(QXVFonts::inter12().getStringWidthFloat("Night")));
    EXPECT_TRUE(left.getBadge().isVisible());
    EXPECT_EQ(left.getBadge().getX(), width + 124);
    EXPECT_EQ(left.getBadge().getText(), "NEW");
    snapshotOf(right);
    EXPECT_FALSE(right.getBadge().isVisible());
}

TEST_F(PresetPopup, ACardPressOpensTheBrowserOnItsPackOrOnThePacks)
{
    store(backendPack(1, "One"));
    auto& p = make();
    ASSERT_TRUE(cardsSettled());
    auto* search = pi()->getBackendContentManager()->getBrowserSearch<QXVDBPreset>();
    ASSERT_NE(search, nullptr);
    const std::initializer_list<const char*> watched{Names::CONTENT_QUERY_CHANGED, Names::SHOW_VIEW,
                                                     Names::BROWSER_VIEW_TAB_CLICKED,
                                                     Names::HIDE_PRESET_VIEW};
    const auto check = [](const RecordingBusListener& bus, bool withQuery, bool allPacks)
    {
        std::vector<juce::String> names;
        for (const auto& m : bus.messages)
            names.push_back(m.name);
        std::vector<juce::String> expected{Names::SHOW_VIEW, Names::BROWSER_VIEW_TAB_CLICKED,
                                           Names::HIDE_PRESET_VIEW};
        if (withQuery)
            expected.insert(expected.begin(), Names::CONTENT_QUERY_CHANGED);
        ASSERT_EQ(names, expected);
        // The query message, when expected, comes first and moves the other two along by one.
        const auto& show = bus.messages[withQuery ? 1 : 0];
        EXPECT_EQ(static_cast<int>(show.value1), 2);
        const auto& tab = bus.messages[withQuery ? 2 : 1];
        EXPECT_EQ(static_cast<int>(tab.value1), 2);
        // The second value tells the browser whether to show all packs: false after a press on a
        // card with a pack, true after one on an empty card.
        EXPECT_EQ(static_cast<bool>(tab.value2), allPacks);
        if (withQuery)
        {
            EXPECT_EQ(static_cast<int>(bus.messages[0].value1), 2);
        }
    };
    for (const bool cloud : {true, false})
    {
        SCOPED_TRACE(cloud);
        auto query = search->getQuery();
        // Sets the favourites filter first, so that the press has something to clear; left on, it
        // could hide the pack's presets.
        query.favoritesOnly = true;
        query.isCloudSearch = cloud;
        search->setQuery(query, false);
        // Lets messages from this preparation pass before the listener is made, since check()
        // compares the complete list of names.
        runMessageLoopFor(10);
        RecordingBusListener bus(pi(), watched);
        auto& card = cards().getLeftCard();
        card.mouseDown(pressOn(card, {20.0f, 20.0f}));
        // Read before the loop runs: the press changes the query at once, and only the messages
        // come later. The cloud or local choice must survive it.
        const auto after = search->getQuery();
        EXPECT_EQ(after.pack, juce::String(packId(1)));
        EXPECT_FALSE(after.favoritesOnly);
        EXPECT_EQ(after.isCloudSearch, cloud);
        runMessageLoopFor(30);
        check(bus, true, false);
    }
    RecordingBusListener bus(pi(), watched);
    // Only one pack is stored, so the right card is empty and its press leads to the packs in
    // general, without touching the query.
    auto& empty = cards().getRightCard();
    ASSERT_FALSE(empty.hasPack());
    empty.mouseDown(pressOn(empty, {20.0f, 20.0f}));
    runMessageLoopFor(30);
    check(bus, false, true);
    juce::ignoreUnused(p);
}

// Each refresh asks the back-end once for each missing picture; an arrived
// picture repaints the card, and a refresh then asks for nothing.
TEST_F(PresetPopup, MissingPicturesAreAskedForOncePerPackAndShowOnArrival)
{
    using tessaly::test::FakeAnswer;
    // Must be set before make(), because building the popup already starts the search that asks
    // for the missing pictures.
    pi()->getGlobalInfo()->setProperty(globalSettingsKeys().BACKEND_URL, fake.baseUrl());
    juce::Image red(juce::Image::ARGB, 8, 8, true);
    juce::Graphics(red).fillAll(juce::Colours::red);
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream(red, png);
    // A picture takes two requests: the query answers with an address on the same fake server, and
    // the download then fetches it from there.
    fake.route(
        "POST", "/api/v2/graphql",
        FakeAnswer::json(
            {{"data", {{"harlunePresetPack", {{"primaryImageUrl", fake.url("/p.png").toStdString()}}}}}}));
    fake.route("GET", "/p.png",
               FakeAnswer::bytes(std::string(static_cast<const char*>(png.getData()), png.getDataSize())));
    store(backendPack(1, "A"));
    store(backendPack(2, "B"));
    store(backendPack(3, "C"));
    // This pack already has its picture, so three packs lead to two queries and two downloads.
    writeImage(packId(3), juce::Colours::blue);
    auto* requests = rig.processor.getRequestManager();
    // An empty queue can come just before the last answer is handled, so another 50 ms follow. The
    // comma makes the whole expression true once that time is over.
    const auto quiet = [&]
    {
        return dispatchUntil([&]
                             { return !cards().isRefreshPending() && requests->getQueuedRequests().empty(); },
                             10000) &&
               (runMessageLoopFor(50), true);
    };
    auto& p = make();
    ASSERT_TRUE(quiet());
    EXPECT_EQ(fake.countExchanges("/api/v2/graphql"), 2u) << "one per missing picture";
    EXPECT_EQ(fake.countExchanges("/p.png"), 2u);
    EXPECT_TRUE(QXVPresetPopupPackCard::isImageUsable(packImage(packId(1))));
    auto& left = cards().getLeftCard();
    ASSERT_EQ(left.getPack().uuid, packId(1));
    EXPECT_TRUE(colourIs(pixelAt(snapshotOf(left), 50, 31), 0xffff0000, 3)) << "the arrived picture";
    cards().refreshPacks();
    ASSERT_TRUE(quiet());
    EXPECT_EQ(fake.countExchanges("/api/v2/graphql"), 2u) << "nothing missing: nothing asked";
    juce::ignoreUnused(p);
}

// The first tag filter lists the instrument categories, at most 14 of them;
// a menu answered after its popup went away changes nothing.
TEST_F(PresetPopup, TheTagMenuListsAtMostFourteenTags)
{
    rig.addPack<QXVDBPreset>("p1", "Pack One");
    for (int t = 0; t < 20; ++t)
        rig.addTag("tag-" + std::to_string(t), "Category " + std::to_string(t),
                   QXVTessalyPresetPopup::instrumentCategoryKey);
    // Forty presets over twenty tags give each tag two presets, so no tag is missing from the menu
    // for lack of content and only the limit can cut the list.
    for (int i = 0; i < 40; ++i)
    {
        const auto record = rig.addRecord<QXVDBPreset>(uuidOf(i + 1), "p1", "Preset " + std::to_string(i));
        rig.link("tag-" + std::to_string(i % 20), record.uuid, "preset");
    }
    auto& p = make();
    open();
    // Has to exist before the click, as it catches the menu in place of a real one and lets the
    // test answer it later.
    MenuHook menus;
    p.tagButtons[0]->onClick();
    ASSERT_TRUE(dispatchUntil([&] { return menus.hasMenu(); }, 5000));
    int tags = 0;
    // Separators and ids up to 1 are not counted, which leaves the entries for the tags
    // themselves.
    for (const auto& item : menus.lastItems())
        tags += !item.separator && item.id > 1 ? 1 : 0;
    EXPECT_EQ(tags, 14);
    EXPECT_EQ(menus.lastItems().front().text, "No tag");
    // The menu is still open when its popup is destroyed, so the answer below must find that its
    // receiver has gone.
    popup.reset();
    menus.answer(2);
    runMessageLoopFor(20);
}

//==============================================================================
// The pack search waits for a held database off the message thread.
TEST_F(PresetPopup, OpeningWithTheDatabaseHeldReturnsAtOnceAndTheCardsFillAfter)
{
    store(backendPack(1, "One"));
    store(backendPack(2, "Two"));
    auto& p = make();
    ASSERT_TRUE(cardsSettled());
    store(backendPack(3, "Three"));
    auto& lock = rig.processor.getDatabaseManager()->getAccess().getLock();
    std::atomic<bool> held{false}, released{false};
    // The lock is held by another thread because a thread can enter a juce::CriticalSection again
    // while holding it; taken here, it would not keep out this thread's own database calls.
    std::thread holder(
        [&]
        {
            lock.enter();
            held = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(800));
            lock.exit();
            released = true;
        });
    // Waits until the lock is really taken. Opening earlier could pass simply because the database
    // was still free.
    while (!held)
        std::this_thread::yield();
    const auto before = juce::Time::getMillisecondCounterHiRes();
    p.setBrowserOpen(true);
    EXPECT_LT(juce::Time::getMillisecondCounterHiRes() - before, 200.0) << "the lock is held for 800 ms";
    // The search cannot have finished while the lock is held, so it must still be reported as
    // pending.
    EXPECT_TRUE(cards().isRefreshPending());
    ASSERT_TRUE(dispatchUntil([&] { return released.load() && !cards().isRefreshPending(); }, 10000));
    holder.join();
    EXPECT_EQ(cards().getPacks().size(), 3u);
    ASSERT_TRUE(settle());
}

// Late answers find the popup gone and touch nothing; many rows make few row components.
TEST_F(PresetPopup, LateAnswersAfterTheEndAndManyRowsWithFewComponents)
{
    rig.addPack<QXVDBPreset>("big", "Big Pack");
    std::vector<QXVDBPreset> many(5000);
    for (int i = 0; i < 5000; ++i)
    {
        auto& record = many[static_cast<size_t>(i)];
        record.uuid = uuidOf(10000 + i);
        record.pack_id = "big";
        // Five digits with leading zeros make the order by name the same as the order by number.
        record.name = record.display_name = juce::String::formatted("Preset %05d", i).toStdString();
        record.downloaded = true;
    }
    storeRange(many);
    store(backendPack(1, "One"));
    // Repeats the short life of a popup, as whether a job ends before or after the popup does
    // depends on timing.
    for (int round = 0; round < 3; ++round)
    {
        make();
        popup->setBrowserOpen(true);
        popup->getPackCards().refreshPacks();
        popup.reset(); // the refresh and the pack search still run
    }
    // The first run delivers answers whose popup has gone, then the pool is waited for, and the
    // last run delivers what the final jobs posted. Only then is a new popup made, so no old job
    // is mixed with its work.
    runMessageLoopFor(200);
    tessaly::test::waitUntilNoJobs(*rig.processor.getThreadPoolManager(), 20000);
    runMessageLoopFor(50);

    auto& p = make();
    open();
    ASSERT_EQ(p.listModel.getNumRows(), 5000);
    auto& viewport = p.listModel.listBox.getViewport();
    // Rows are 27 high, so a view of 465 shows 465 / 27 + 1 = 18 of them, counting one that is
    // partly visible. Two more are allowed as spares, far fewer than the 5000 rows.
    const int visibleRows = viewport.getHeight() / 27 + 1;
    // Jumps by 1000 rows at a time, which gives five positions and makes the few components be
    // used again for quite different rows.
    for (int y = 0; y < 5000 * 27; y += 27 * 1000)
    {
        viewport.setViewPosition(0, y);
        runMessageLoopFor(2);
        EXPECT_LE(p.listModel.listBox.getViewport().getNumRowComponents(), visibleRows + 2);
    }
}

// In the editor: the overlay hears of every opening, and the editor may close
// with the popup open and its pack search under way.
TEST(PresetPopupInEditor, TheOverlayFollowsTheOpeningsAndTheEditorClosesWithWorkUnderWay)
{
    tessaly::test::ScopedTestFolders folders;
    // Written before the instance is created, so the processor finds the settings from its start.
    writeSettingsFile("TOOLTIP_STATE=\"0\"");
    Instance instance;
    for (int round = 0; round < 3; ++round)
    {
        auto* main = instance.openEditor().getMainView();
        ASSERT_NE(main, nullptr);
        auto& floating = main->getFloatingPresetView();
        auto& popup = floating.getPopup();
        EXPECT_EQ(popup.stateKeyPrefix, "PRESETS_POPUP");
        EXPECT_EQ(floating.getExemptParameters(), (std::vector<int>{0, 1, 2, 3}));
        // Taken anew in each round, so the check shows one update for this opening, whatever the
        // view counted while it was built.
        const int before = floating.getPopupStateUpdates();
        popup.getSelectorButton().triggerClick();
        ASSERT_TRUE(dispatchUntil([&] { return popup.isBrowserOpen(); }, 2000));
        EXPECT_EQ(floating.getPopupStateUpdates(), before + 1);
        EXPECT_TRUE(popup.getShadow().isDrawingEnabled());
        // Starts a pack search and a content refresh right before the editor closes, so that both
        // are likely to end after the popup has been destroyed.
        popup.getPackCards().refreshPacks();
        popup.refreshContent(true);
        instance.closeEditor();
        // The short wait lets late answers of one round run into the next editor. The last round
        // waits longer, so that they arrive while the processor still exists.
        runMessageLoopFor(round == 2 ? 200 : 5);
    }
}
