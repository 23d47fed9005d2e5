// The Explore page end to end as a user drives it on a screen: a search typed
// into the presets' field over 10,000 presets, five searches committed in a
// row, the wheel over the whole list, the editor closed mid-scroll, and
// Space stopping a playing preview.

#include "ui/browser/ExploreTestSupport.h"

#include "support/HostSimulator.h"
#include "support/UiDriver.h"

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::FakeBackend;
using tessaly::test::HostSimulator;
using tessaly::test::runMessageLoopFor;
using tessaly::test::UiDriver;
namespace Names = QXVMessageNames;

namespace
{
// The editor in a window of its own size on the desktop (the window, not the
// editor, belongs to the driver, so a test may close the editor at any point),
// local mode over the seeded library, the list filled.
class ExploreOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (actualScreen() == "none")
            GTEST_SKIP() << "needs a display";
        rig.connect(FakeBackend::Health::unavailable);
        rig.open();
        auto& editor = *rig.instance.editor;
        window.setSize(editor.getWidth(), editor.getHeight());
        window.addAndMakeVisible(editor);
        driver = std::make_unique<UiDriver>(window);
        ASSERT_TRUE(driver->isReady());
        // The window takes the keyboard only once the server has focused it.
        window.getPeer()->grabFocus();
        UiDriver::settleUntil([&] { return window.getPeer()->isFocused(); }, 3000);
        // The mode's own messages may still start a search of their own.
        ASSERT_TRUE(rig.settleSearches(8000));
        UiDriver::settle(100);
        ASSERT_TRUE(rig.settleSearches(8000));
        ASSERT_EQ(rig.presetList().records.size(), static_cast<size_t>(SeededPresets::count));
    }
    // Each case ends by closing the editor with the keyboard focus where the
    // case left it (the list or the search field): the views are taken apart
    // while the focus moves out of them.
    void TearDown() override
    {
        rig.instance.closeEditor();
        driver.reset();
    }

    QXVBrowserTextBar& field() { return rig.presetsView().getContentControls().getTextBar(); }

    // A click into the search field; true once it holds the keyboard focus.
    bool clickIntoField()
    {
        hideNotices();
        driver->click(field().getTextEditor(), UiDriver::centreOf(field().getTextEditor()));
        return UiDriver::settleUntil([&] { return field().getEditor().hasKeyboardFocus(true); }, 1000);
    }
    QXVListBox& listBox() { return rig.presetList().getListBox(); }

    // The connection notice the unavailable back-end raises covers the page's
    // top left; a user would dismiss it.
    void hideNotices() { rig.instance.editor->getMainView()->getActionableIssueView().setVisible(false); }
    int rowComponents() { return listBox().getViewport().getNumRowComponents(); }

    // One wheel turn over the list's middle (the pointer is put there once, by hover).
    void wheelOverList(float deltaY)
    {
        driver->wheelAt(window.getLocalPoint(&listBox(), UiDriver::centreOf(listBox())), deltaY);
    }

    // Commits the text as a user does: a click into the field (which selects
    // its text), the text typed over it, Return.
    void commit(const juce::String& text)
    {
        EXPECT_TRUE(clickIntoField());
        driver->type(text);
        driver->key(juce::KeyPress(juce::KeyPress::returnKey));
    }

    ExploreRig rig;
    juce::Component window;
    std::unique_ptr<UiDriver> driver;
};

} // namespace

TEST_F(ExploreOnScreen, TypingPadAndReturnShowsTheMatchingPresets)
{
    ASSERT_TRUE(clickIntoField());
    driver->type("pad");
    UiDriver::settle(30);
    EXPECT_EQ(rig.presetList().records.size(), static_cast<size_t>(SeededPresets::count))
        << "typing searches nothing";
    driver->key(juce::KeyPress(juce::KeyPress::returnKey));
    ASSERT_TRUE(dispatchUntil([&] { return rig.presetList().shownQuery.textSearch == "pad"; }, 5000));
    ASSERT_TRUE(rig.settleSearches());
    const auto names = rig.listedNames();
    EXPECT_EQ(names.size(), static_cast<size_t>(SeededPresets::perWord));
    EXPECT_TRUE(allNamed(names, "Pad")) << "only the matching presets";
    EXPECT_TRUE(rig.rowText(0).startsWith("Pad ")) << rig.rowText(0);
    EXPECT_EQ(listBox().getViewport().getViewPositionY(), 0) << "new results start at the top";
    EXPECT_FALSE(rig.presetsView().getLoadingAnimation().isVisible());
}

TEST_F(ExploreOnScreen, FiveTextsCommittedInQuickSuccessionShowOnlyTheLastQuerysRows)
{
    // The query whose results the list shows, written down whenever it changes.
    std::vector<juce::String> shown;
    const auto note = [&]
    {
        const auto& text = rig.presetList().shownQuery.textSearch;
        if (shown.empty() || shown.back() != text)
            shown.push_back(text);
    };
    const char* texts[] = {"bass", "lead", "keys", "drone", "bell"};
    for (const char* text : texts)
    {
        commit(text); // the next click follows within the pointer's 25 ms
        note();
    }
    ASSERT_TRUE(dispatchUntil(
        [&]
        {
            note();
            return rig.presetList().shownQuery.textSearch == "bell" && !rig.content().isAnySearchBusy();
        },
        5000))
        << "field '" << field().getEditor().getText() << "' shown '" << rig.presetList().shownQuery.textSearch
        << "' asked '" << rig.presetSearch().getQuery().textSearch << "' busy "
        << rig.content().isAnySearchBusy();
    for (int i = 0; i < 20; ++i)
    {
        UiDriver::settle(10);
        note();
    }
    EXPECT_EQ(field().getEditor().getText(), "bell");
    const auto names = rig.listedNames();
    EXPECT_EQ(names.size(), static_cast<size_t>(SeededPresets::perWord));
    EXPECT_TRUE(allNamed(names, "Bell"));
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), "bell") << "nothing replaced the last query's rows";
    EXPECT_EQ(std::count(shown.begin(), shown.end(), juce::String("bell")), 1)
        << "once shown, the rows stayed";
    EXPECT_EQ(rig.presetSearch().getQuery().textSearch, "bell");
}

// Results of an earlier search that arrive while the user types, or between
// Return and the commit it leads to (the field hands Return on a message
// later), leave the typed text alone, and the typed text is what is searched.
TEST_F(ExploreOnScreen, ResultsArrivingWhileTheUserTypesLeaveTheTypedText)
{
    ASSERT_TRUE(clickIntoField());
    driver->type("dro");
    auto* bus = rig.processor().getMessageManager();
    bus->postMessage(Names::CONTENT_SEARCH_RESULTS_CHANGED, 2, 1, {}, {});
    UiDriver::settle(30);
    EXPECT_EQ(field().getEditor().getText(), "dro") << "while typing";

    driver->type("ne");
    driver->key(juce::KeyPress(juce::KeyPress::returnKey));
    bus->postMessage(Names::CONTENT_SEARCH_RESULTS_CHANGED, 2, 1, {}, {}); // handled before the Return
    ASSERT_TRUE(dispatchUntil([&] { return rig.presetList().shownQuery.textSearch == "drone"; }, 5000))
        << "searched: '" << rig.presetSearch().getQuery().textSearch << "'";
    ASSERT_TRUE(rig.settleSearches());
    EXPECT_EQ(field().getEditor().getText(), "drone");
    EXPECT_TRUE(allNamed(rig.listedNames(), "Drone"));

    // Once committed, a query changed elsewhere reaches the field again.
    auto query = rig.presetSearch().getQuery();
    query.textSearch = "arp";
    rig.presetSearch().setQuery(query, true);
    ASSERT_TRUE(dispatchUntil([&] { return rig.presetList().shownQuery.textSearch == "arp"; }, 5000));
    EXPECT_EQ(field().getEditor().getText(), "arp");
}

TEST_F(ExploreOnScreen, TheWheelOverTheWholeListKeepsAtMostTwelveRowComponents)
{
    ASSERT_LE(rowComponents(), 12) << "at the top";
    hideNotices();
    driver->hover(listBox(), UiDriver::centreOf(listBox()));
    auto& viewport = listBox().getViewport();
    const int bottom = viewport.getViewedComponent()->getHeight() - viewport.getViewHeight();
    ASSERT_GT(bottom, 600000) << "10,000 rows of 61 pixels";
    int most = rowComponents(), steps = 0;
    // The first turn that reaches the list (the server may still be placing the pointer).
    ASSERT_TRUE(UiDriver::settleUntil(
        [&]
        {
            wheelOverList(-10.0f);
            ++steps;
            return viewport.getViewPositionY() > 0;
        },
        3000))
        << "spinner " << rig.presetsView().getLoadingAnimation().isVisible() << " list showing "
        << listBox().isShowing();
    int lastY = viewport.getViewPositionY();
    while (viewport.getViewPositionY() < bottom && steps < 2000)
    {
        wheelOverList(-10.0f); // about 2,100 pixels a turn
        ++steps;
        if (steps % 8 == 0)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(1); // paints in between
        most = juce::jmax(most, rowComponents());
        ASSERT_GT(viewport.getViewPositionY(), lastY) << "every turn moves the list";
        lastY = viewport.getViewPositionY();
    }
    UiDriver::settle(30);
    EXPECT_EQ(viewport.getViewPositionY(), bottom) << "the wheel reached the end";
    EXPECT_LE(most, 12) << "during the scroll";
    EXPECT_LE(rowComponents(), 12) << "at the end";
    EXPECT_NE(listBox().getComponentForRowIfOnscreen(SeededPresets::count - 1), nullptr)
        << "the last row shows";
    EXPECT_EQ(rig.rowText(SeededPresets::count - 1),
              juce::String(rig.presetList().records.back().record.name));

    // And back to the top.
    while (viewport.getViewPositionY() > 0 && steps < 4000)
    {
        wheelOverList(10.0f);
        ++steps;
        most = juce::jmax(most, rowComponents());
    }
    UiDriver::settle(30);
    EXPECT_EQ(viewport.getViewPositionY(), 0);
    EXPECT_LE(most, 12);
    EXPECT_EQ(rig.rowText(0), juce::String(rig.presetList().records.front().record.name));
}

TEST_F(ExploreOnScreen, ClosingTheEditorWhileTheWheelScrollsLeavesNothingBehind)
{
    // The baseline of a closed editor, then a new one scrolled and closed mid-turn.
    rig.instance.closeEditor();
    runMessageLoopFor(20);
    const auto before = ProcessorAttachments::of(rig.processor());
    auto& editor = rig.instance.openEditor();
    editor.getMainView()->getActionableIssueView().setVisible(false);
    window.addAndMakeVisible(editor);
    ASSERT_TRUE(dispatchUntil([&] { return listBox().isShowing() && rig.rowText(0).isNotEmpty(); }, 3000));
    hideNotices();
    driver->hover(listBox(), UiDriver::centreOf(listBox()));
    for (int i = 0; i < 30; ++i)
        wheelOverList(-2.0f);
    EXPECT_GT(listBox().getViewport().getViewPositionY(), 0);
    const auto where = window.getLocalPoint(&listBox(), UiDriver::centreOf(listBox()));
    rig.instance.closeEditor(); // no message handled since the last turn
    for (int i = 0; i < 5; ++i)
        driver->wheelAt(where, -2.0f); // turns that reach an empty window
    UiDriver::settle(100);
    EXPECT_TRUE(ProcessorAttachments::of(rig.processor()) == before)
        << ProcessorAttachments::differences(before, ProcessorAttachments::of(rig.processor()));
    EXPECT_GT(static_cast<double>(
                  rig.session()[juce::Identifier("TESSALY_PRESET_CONTENT_LIST_BOX_SCROLL_POSITION")]),
              0.0)
        << "the position scrolled to is kept in the project";
    EXPECT_TRUE(rig.drainJobs());
}

// Space on the list while the preview node plays (queued through its
// command queue and taken by the audio thread): one stop message, the node
// fades out and tells it has finished; Space with nothing playing posts nothing.
TEST_F(ExploreOnScreen, SpaceOnTheListStopsAPlayingPreview)
{
    HostSimulator host(rig.processor(), 48000.0, 512);
    host.prepare();
    auto& node = previewNodeOf(rig.processor());
    RecordingBusListener bus(&rig.processor(),
                             {Names::AUDIO_PREVIEW_NODE_STOP, Names::AUDIO_PREVIEW_NODE_STARTED_PLAYBACK,
                              Names::AUDIO_PREVIEW_NODE_FINISHED});
    const auto count = [&](const char* name)
    {
        return std::count_if(bus.messages.begin(), bus.messages.end(),
                             [&](const QXVMessage& m) { return m.name == name; });
    };

    ASSERT_TRUE(dispatchUntil([&] { return listBox().hasKeyboardFocus(true); }, 2000))
        << "the shown list holds the keyboard focus";
    node.play(previewTone(2.0), "0f300000-0000-4000-8000-000000000001",
              QXVAudioPreviewNode::ContentKind::preset);
    ASSERT_TRUE(dispatchUntil(
        [&]
        {
            host.runBlock(512);
            return node.isPlaying() && count(Names::AUDIO_PREVIEW_NODE_STARTED_PLAYBACK) == 1;
        },
        3000));

    EXPECT_TRUE(driver->key(juce::KeyPress(juce::KeyPress::spaceKey)))
        << "Space is used while a preview plays";
    ASSERT_TRUE(dispatchUntil(
        [&]
        {
            host.runBlock(512);
            return !node.isPlaying() && count(Names::AUDIO_PREVIEW_NODE_FINISHED) == 1;
        },
        3000))
        << "the preview stopped";
    EXPECT_EQ(count(Names::AUDIO_PREVIEW_NODE_STOP), 1);
    EXPECT_LT(node.getPlayPosition(), 48000) << "well before its end";

    EXPECT_FALSE(driver->key(juce::KeyPress(juce::KeyPress::spaceKey))) << "nothing plays: Space is not used";
    UiDriver::settle(50);
    EXPECT_EQ(count(Names::AUDIO_PREVIEW_NODE_STOP), 1);
}
