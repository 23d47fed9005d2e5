/*
 * Opens the plugin editor on a real processor and checks what the instrument and browser pages
 * show, how a stored tab is read back and corrected, and how the sort choice and the online switch
 * follow the modes. Tests that need stored state write it to the session tree before open(), as a
 * page takes its first tab from there while it is built. Clicks and posted messages act later, so
 * the tests run the message loop until a condition holds, then compare. The processor stays while
 * editors come and go, which lets one test run several cases with closeEditor() between them.
 */
#include "ui/UiTestSupport.h"

#include "constants/QXVEditorConstants.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVSettingsKeys.h"
#include "managers/backend/QXVBackendContentManager.h"
#include "managers/session/QXVSessionInfo.h"
#include "support/FakeBackend.h"
#include "ui/browser/QXVBrowserView.h"
#include "ui/browser/QXVContentView.h"
#include "ui/instrument/QXVInstrumentView.h"
#include "ui/shell/QXVTessalyMainView.h"

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::FakeAnswer;
using tessaly::test::FakeBackend;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;

namespace
{
class PagesTest : public ::testing::Test
{
protected:
    // Runs once the members are constructed and before a test calls open(), so the settings are on
    // disk by the time an editor is built.
    void SetUp() override { writeSettingsFile("TOOLTIP_STATE=\"0\""); }

    QXVProcessorInterface* pi() { return instance.processor.get(); }
    // A ValueTree is a shared handle, so a property set on the returned copy changes the
    // processor's own session, and a later read sees what the editor wrote there.
    juce::ValueTree session() { return pi()->getSessionInfo()->tree; }

    // The view belongs to the editor just opened, so the reference must not be used after
    // closeEditor(); the tests with several cases call open() again for each.
    QXVTessalyMainView& open()
    {
        auto& editor = instance.openEditor();
        return *editor.getMainView();
    }

    // Declared before the instance, so the folders are set up before the processor starts and are
    // removed only after it has gone.
    ScopedTestFolders folders;
    Instance instance;
};

// Joins the names in child order, so an expected text such as "Osc A, Osc B" fixes the order of
// the panels as well as which ones show. Visible children without a name are left out, as they
// would add empty entries.
juce::String visibleEnginePanels(QXVEngineArea& area)
{
    juce::StringArray shown;
    // isVisible() reads the child's own flag and not whether it is on a screen, so this works for
    // an editor without a window.
    for (int i = 0; i < area.getNumChildComponents(); ++i)
        if (auto* child = area.getChildComponent(i); child->isVisible() && child->getName().isNotEmpty())
            shown.add(child->getName());
    return shown.joinIntoString(", ");
}
} // namespace

TEST_F(PagesTest, TheInstrumentViewHasItsTabsInTwoGroupsAndTheWavetablePanelsAtFirst)
{
    auto& main = open();
    auto& view = main.getInstrumentView();
    EXPECT_TRUE(view.isVisible()) << "the start page, shown as the editor is built";
    EXPECT_EQ(view.getBounds(), juce::Rectangle<int>(93, 44, 994, 452));
    const char* texts[] = {"Wavetables", "Granular", "Sub | Sampler", "Filters", "FM | AM", "Mix"};
    const char* tips[] = {"View Wavetable Oscillators",
                          "View Granular Sampler",
                          "View Sub Oscillator and Sampler",
                          "View Filters",
                          "View FM/AM",
                          "View Mixer"};
    auto& bar = view.getTabBar();
    // Tabs 0 to 2 form the engine group and 3 to 5 the processing group, so the first tab of each,
    // 0 and 3, is on at the start.
    for (int k = 0; k < 6; ++k)
    {
        SCOPED_TRACE(k);
        auto& button = bar.getTab(k).getButton();
        EXPECT_EQ(button.getButtonText(), texts[k]);
        EXPECT_EQ(button.getTooltip(), tips[k]);
        EXPECT_EQ(button.styleNumber, 22);
        EXPECT_EQ(button.getToggleState(), k == 0 || k == 3) << "one tab on in each group";
    }
    // Before the posted tab arrives, the two wavetable oscillators.
    EXPECT_EQ(visibleEnginePanels(view.getEngineArea()), "Osc A, Osc B");
    EXPECT_TRUE(view.getShadow().isDrawingEnabled());
    EXPECT_EQ(view.getShadow().getStyle(), 20);
}

// Each case stores a value while no editor is open, builds the editor, and expects the same tab in
// the posted message, the tab bar, the panels and the session. A stored 4 lies in the processing
// group, so the engine group falls back to 0.
TEST_F(PagesTest, TheEnginePageReturnsToTheProjectsEngineTab)
{
    struct Case
    {
        const char* name;
        juce::var stored;
        int tab;
        const char* panels;
    } cases[] = {
        {"absent", {}, 0, "Osc A, Osc B"},
        {"granular", 1, 1, "Granular"},
        {"sub and sampler", 2, 2, "Sub Oscillator, Sampler"},
        // Outside values (a processing tab, a text) read as the first engine tab.
        {"a processing tab", 4, 0, "Osc A, Osc B"},
        {"a text", "x", 0, "Osc A, Osc B"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto& key = viewKeys().INSTRUMENT_VIEW_SELECTED_TAB_ENGINE;
        // A void value stands for a missing property, so it is removed; storing a void would test
        // a property that exists but holds nothing.
        if (c.stored.isVoid())
            session().removeProperty(key, nullptr);
        else
            session().setProperty(key, c.stored, nullptr);
        // Listens before the editor is built, because the view posts its start tab during
        // construction and that message would otherwise be missed.
        RecordingBusListener bus(pi(), {QXVMessageNames::INSTRUMENT_VIEW_TAB_CLICKED});
        auto& view = open().getInstrumentView();
        ASSERT_TRUE(dispatchUntil([&] { return !bus.messages.empty(); }, 2000));
        // The listener may hear the message before the view does; a little more loop time lets the
        // view act on it before its tabs and panels are read.
        runMessageLoopFor(20);
        EXPECT_EQ(static_cast<int>(bus.messages.front().value1), c.tab);
        EXPECT_EQ(view.getTabBar().getSelectedTab(true), c.tab);
        EXPECT_EQ(view.getTabBar().getSelectedTab(false), 3) << "the processing group stays";
        EXPECT_EQ(visibleEnginePanels(view.getEngineArea()), c.panels);
        EXPECT_EQ(static_cast<int>(session()[key]), c.tab) << "the session holds a valid tab again";
        // The stored tab is read when a view is built, so the next case needs a new editor.
        instance.closeEditor();
    }
}

TEST_F(PagesTest, EngineAndProcessingTabsNeverChangeEachOther)
{
    auto& view = open().getInstrumentView();
    // Lets the start tab posted by the construction arrive first. Still queued, it could be
    // handled after the clicks below and put the engine group back on tab 0.
    runMessageLoopFor(30);
    auto& bar = view.getTabBar();
    bar.getTab(4).getButton().triggerClick();
    ASSERT_TRUE(dispatchUntil([&] { return bar.getSelectedTab(false) == 4; }, 2000));
    EXPECT_EQ(bar.getSelectedTab(true), 0);
    EXPECT_EQ(view.getFilterModArea().getTitle(), "FM | AM");
    EXPECT_EQ(visibleEnginePanels(view.getEngineArea()), "Osc A, Osc B");

    bar.getTab(2).getButton().triggerClick();
    ASSERT_TRUE(dispatchUntil([&] { return bar.getSelectedTab(true) == 2; }, 2000));
    EXPECT_EQ(bar.getSelectedTab(false), 4);
    EXPECT_EQ(visibleEnginePanels(view.getEngineArea()), "Sub Oscillator, Sampler");
    EXPECT_EQ(static_cast<int>(session()[viewKeys().INSTRUMENT_VIEW_SELECTED_TAB_ENGINE]), 2);
    // With toggling on click switched on, a press would flip the button by itself, and pressing
    // the selected tab would turn it off and leave its group with none.
    for (int k = 0; k < 6; ++k)
        EXPECT_FALSE(bar.getTab(k).getButton().getClickingTogglesState()) << "the bar toggles, not the press";
}

// Unlike the engine page, the browser has its stored tab in place as soon as open() returns, so
// the checks follow without running the message loop. Values outside 0 to 2 and texts give tab 0,
// which is also written back to the session.
TEST_F(PagesTest, TheBrowserShowsTheProjectsTabAlone)
{
    struct Case
    {
        const char* name;
        juce::var stored;
        int tab;
    } cases[] = {
        {"absent", {}, 0}, {"wavetables", 1, 1}, {"presets", 2, 2}, {"outside", 5, 0}, {"text", "x", 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.stored.isVoid())
            session().removeProperty(BROWSER_VIEW_TAB_CLICKED(), nullptr);
        else
            session().setProperty(BROWSER_VIEW_TAB_CLICKED(), c.stored, nullptr);
        auto& view = open().getBrowserView();
        EXPECT_EQ(view.getBounds(), juce::Rectangle<int>(93, 44, 994, 667));
        EXPECT_EQ(view.getSelectedTab(), c.tab);
        EXPECT_EQ(view.getTabBar().getSelectedIndex(), c.tab);
        EXPECT_EQ(view.getSoundsView().isVisible(), c.tab == 0);
        EXPECT_EQ(view.getWavetablesView().isVisible(), c.tab == 1);
        EXPECT_EQ(view.getPresetsView().isVisible(), c.tab == 2);
        EXPECT_EQ(static_cast<int>(session()[BROWSER_VIEW_TAB_CLICKED()]), c.tab);
        EXPECT_EQ(view.getShadow().getStyle(), 20);
        instance.closeEditor();
    }

    // The last case left 0 in the session, so this editor starts on the sounds and the message
    // below brings a real change to tab 2.
    auto& view = open().getBrowserView();
    const char* tips[] = {"View Sounds", "View Wavetables", "View Presets"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(view.getTabBar().getTab(i).getButton().getTooltip(), tips[i]);
    RecordingBusListener bus(pi(), {QXVMessageNames::AUDIO_PREVIEW_NODE_STOP});
    // Counted before the post, so that the check proves one refresh for one tab change, whatever
    // the construction did.
    const int refreshed = view.getPresetsView().getRefreshCount();
    pi()->getMessageManager()->postMessage(QXVMessageNames::BROWSER_VIEW_TAB_CLICKED, 2, true, {}, {});
    ASSERT_TRUE(dispatchUntil([&] { return view.getPresetsView().isVisible(); }, 2000));
    EXPECT_FALSE(view.getSoundsView().isVisible());
    EXPECT_EQ(view.getPresetsView().getRefreshCount(), refreshed + 1);
    ASSERT_TRUE(dispatchUntil([&] { return !bus.messages.empty(); }, 2000)) << "the previews stop";
}

TEST_F(PagesTest, TheSortChoiceFollowsTheSessionAndReachesTheSearches)
{
    auto& view = open().getBrowserView();
    auto& box = view.getSortDropdown().getDropdownBase();
    ASSERT_EQ(box.getNumItems(), 3);
    EXPECT_EQ(box.getItemText(0), "Shuffle");
    EXPECT_EQ(box.getItemText(1), "Sort A-Z");
    EXPECT_EQ(box.getItemText(2), "Recent");
    EXPECT_EQ(box.getItemId(2), 3);
    EXPECT_EQ(box.getText(), "Recent") << "a new session sorts by recency";
    EXPECT_EQ(view.getSortDropdown().getStyle().textJustification, juce::Justification::centredLeft);

    // Item ids start at 1 and the stored sort at 0: id 2, "Sort A-Z", is stored as 1. The
    // synchronous notification runs the box's handler at once, but the session and the searches
    // are given loop time to follow.
    box.setSelectedId(2, juce::sendNotificationSync);
    ASSERT_TRUE(dispatchUntil([&] { return static_cast<int>(session()[browserSortTypeKey()]) == 1; }, 2000));
    auto* presets = pi()->getBackendContentManager()->getBrowserSearch<QXVDBPreset>();
    ASSERT_NE(presets, nullptr);
    EXPECT_TRUE(dispatchUntil([&] { return presets->getQuery().sort == 1; }, 2000))
        << "the sort reached the searches";

    // "Recent" follows the mode from the next mode message on.
    pi()->getBackendContentManager()->enterLocalMode();
    ASSERT_TRUE(dispatchUntil([&] { return !box.isItemEnabled(3); }, 2000));
    EXPECT_TRUE(box.isItemEnabled(1));
}

TEST_F(PagesTest, TheOnlineSwitchChangesOnlyWhenTheManagerReportsTheMode)
{
    FakeBackend fake;
    auto answer = FakeAnswer::withStatus(200);
    // The delay opens a gap of 200 ms between the request and its answer. The checks that the
    // press alone switches nothing run inside that gap.
    answer.delayBeforeHeadersMs = 200;
    fake.setFallback(answer);
    // Set before the editor opens, so that requests made while it is built already go to the fake
    // server.
    instance.settings().setProperty(globalSettingsKeys().BACKEND_URL, fake.baseUrl());
    auto& browser = open().getBrowserView();
    auto& indicator = browser.getOnlineIndicator();
    EXPECT_EQ(indicator.getBounds().getWidth(), 300);
    EXPECT_EQ(indicator.getBounds().getHeight(), 27);
    auto& button = indicator.getButton();
    EXPECT_EQ(button.styleNumber, 30);
    EXPECT_FALSE(button.getClickingTogglesState());
    auto* content = pi()->getBackendContentManager();

    content->enterLocalMode();
    // The button is enabled only while no search is busy. The first wait checks that link, the
    // second waits for the idle state, since a disabled button would not take the click below.
    ASSERT_TRUE(dispatchUntil([&] { return button.isEnabled() == !content->isAnySearchBusy(); }, 3000));
    ASSERT_TRUE(dispatchUntil([&] { return button.isEnabled(); }, 5000))
        << "no search runs, the mode is chosen";
    EXPECT_FALSE(button.getToggleState());

    RecordingBusListener bus(pi(), {QXVMessageNames::BROWSER_ENTERED_CLOUD_MODE});
    button.triggerClick();
    ASSERT_TRUE(dispatchUntil([&] { return fake.exchanges().size() > 0; }, 2000))
        << "the health check went out";
    EXPECT_FALSE(button.getToggleState()) << "not switched by the press";
    EXPECT_TRUE(bus.messages.empty());
    // The report on the bus comes first and the button follows it, so each has its own wait.
    ASSERT_TRUE(dispatchUntil([&] { return !bus.messages.empty(); }, 5000)) << "the health check answered";
    ASSERT_TRUE(dispatchUntil([&] { return button.getToggleState(); }, 2000));
    EXPECT_TRUE(content->isCloudMode());
    EXPECT_TRUE(
        dispatchUntil([&] { return browser.getSortDropdown().getDropdownBase().isItemEnabled(3); }, 2000))
        << "Recent in cloud mode";
}

// The main view hides the editor's fill while its plate is drawn (pages but
// Play), which changes no pixel: the editor painted with the view taken as
// translucent shows the same.
TEST_F(PagesTest, TheMainViewIsOpaqueWhileItsPlateIsDrawnAndLooksTheSame)
{
    auto& main = open();
    // The snapshots are taken of the parent, because the fill that an opaque main view hides is
    // painted there and would not appear in a picture of the view alone.
    auto& editor = *main.getParentComponent();
    // The pages go through 3 twice, with an opaque page before and after, so the flag must be both
    // cleared and set again on a change of page.
    const struct
    {
        int page;
        bool opaque;
    } cases[] = {{0, true}, {1, true}, {3, false}, {2, true}, {3, false}, {0, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.page);
        main.showView(static_cast<QXVMainPage::Page>(c.page));
        EXPECT_EQ(main.isOpaque(), c.opaque);
        for (const float scale : {1.0f, 2.0f})
        {
            // Walks the size of the first image, so both must have the same size; here they do,
            // being pictures of one editor at one scale.
            const auto differingPixels = [](const juce::Image& a, const juce::Image& b)
            {
                int n = 0;
                for (int y = 0; y < a.getHeight(); ++y)
                    for (int x = 0; x < a.getWidth(); ++x)
                        n += pixelAt(a, x, y) != pixelAt(b, x, y) ? 1 : 0;
                return n;
            };
            // The first paint at a new scale draws the buffered controls straight
            // (a zoom in progress); the second is the settled look.
            snapshotOf(editor, scale);
            const auto asIs = snapshotOf(editor, scale);
            // JUCE skips painting a parent where an opaque child covers it. Clearing the flag
            // brings the editor's fill back beneath the view, so any pixel the plate leaves
            // uncovered shows up as a difference.
            main.setOpaque(false);
            const auto translucent = snapshotOf(editor, scale);
            // Puts the page's own value back, so that the second scale starts from the same state
            // as the first.
            main.setOpaque(c.opaque);
            const int differing = differingPixels(asIs, translucent);
            EXPECT_EQ(differing, 0) << "at scale " << scale;
        }
    }
}
