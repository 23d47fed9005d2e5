#include "ui/UiTestSupport.h"

#include "constants/QXVMessageNames.h"
#include "constants/QXVSettingsKeys.h"
#include "managers/modulation/QXVModulationManager.h"
#include "managers/modulation/QXVModulationStates.h"
#include "managers/session/QXVSessionInfo.h"
#include "ui/shell/QXVTessalyMainView.h"

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;

namespace
{
class MainViewComposition : public ::testing::Test
{
protected:
    void SetUp() override { writeSettingsFile("TOOLTIP_STATE=\"0\""); }

    QXVProcessorInterface* pi() { return instance.processor.get(); }
    juce::ValueTree session() { return pi()->getSessionInfo()->tree; }
    void post(const char* name, juce::var value = {})
    {
        pi()->getMessageManager()->postMessage(name, value, {}, {}, {});
    }

    // Opens the editor and waits for its start page.
    QXVTessalyMainView& openAndSettle()
    {
        auto& main = *instance.openEditor().getMainView();
        EXPECT_TRUE(dispatchUntil([&] { return shownPage(main) >= 0; }, 2000));
        return main;
    }

    // The one page shown, -1 for none, -2 for more than one.
    static int shownPage(QXVTessalyMainView& main)
    {
        int shown = -1;
        for (int v = 0; v < QXVTessalyMainView::numViews; ++v)
            if (main.getPages()[static_cast<size_t>(v)]->isVisible())
                shown = shown == -1 ? v : -2;
        return shown;
    }

    // Whether the main view's own paint (the background, no children) puts anything down.
    static bool drawsBackground(QXVTessalyMainView& main, float scale)
    {
        juce::Image image(juce::Image::ARGB, juce::roundToInt(1100 * scale), juce::roundToInt(720 * scale),
                          true);
        {
            juce::Graphics g(image);
            g.addTransform(juce::AffineTransform::scale(scale));
            main.paint(g);
        }
        return image.getPixelAt(image.getWidth() / 2, image.getHeight() / 2).getAlpha() == 255 &&
               image.getPixelAt(2, image.getHeight() - 3).getAlpha() == 255;
    }

    ScopedTestFolders folders;
    Instance instance;
};
} // namespace

// Construction order is the z-order; once built, the bars, the preset overlay
// and the start page (Engine, with its toolbar) show, nothing else; then the layout.
TEST_F(MainViewComposition, BuildsItsChildrenBackToFrontShowsTheBarsFirstAndLaysThemOut)
{
    auto& main = *instance.openEditor().getMainView();
    std::vector<juce::Component*> expected{&main.getPlayView(),         &main.getLeftBar(),
                                           &main.getInstrumentView(),   &main.getEffectPanel(),
                                           &main.getBrowserView(),      &main.getModulationToolbar(),
                                           &main.getBottomPanel(),      &main.getModulatorPopupView(),
                                           &main.getModMatrixView(),    &main.getFloatingPresetView(),
                                           &main.getTopBar(),           &main.getOnboardingView(),
                                           &main.getHighlightOverlay(), &main.getCreateUserPackView(),
                                           &main.getAccountView(),      &main.getActionableIssueView()};
    // In this order among the view's children (their drop shadows lie between them).
    for (size_t i = 0; i + 1 < expected.size(); ++i)
        EXPECT_LT(main.getIndexOfChildComponent(expected[i]), main.getIndexOfChildComponent(expected[i + 1]))
            << typeid(*expected[i]).name() << " below " << typeid(*expected[i + 1]).name();

    // With no event dispatched: the first frame already has its page (a notice
    // queued at start-up may show its pop-up).
    const std::vector<juce::Component*> shown{&main.getTopBar(),         &main.getLeftBar(),
                                              &main.getBottomPanel(),    &main.getFloatingPresetView(),
                                              &main.getInstrumentView(), &main.getModulationToolbar()};
    for (auto* child : expected)
    {
        if (child != &main.getActionableIssueView())
        {
            EXPECT_EQ(child->isVisible(), std::find(shown.begin(), shown.end(), child) != shown.end())
                << typeid(*child).name();
        }
    }
    EXPECT_EQ(shownPage(main), 0);

    using R = juce::Rectangle<int>;
    const std::vector<std::pair<juce::Component*, R>> layout{
        {&main.getTopBar(), R(0, 0, 1100, 36)},
        {&main.getFloatingPresetView(), R(217, 0, 666, main.getFloatingPresetView().getHeight())},
        {&main.getLeftBar(), R(0, 36, 90, 675)},
        {&main.getPlayView(), R(0, 0, 1100, 720)},
        {&main.getInstrumentView(), R(93, 44, 994, 452)},
        {&main.getEffectPanel(), R(93, 44, 994, 452)},
        {&main.getBrowserView(), R(93, 44, 994, 667)},
        {&main.getBottomPanel(), R(92, 568, 995, 144)},
        {&main.getModulatorPopupView(), R(93, 569, 994, 142)},
        {&main.getModulationToolbar(), R(80, 496, 1020, 73)},
        {&main.getCreateUserPackView(), R(0, 0, 1100, 720)},
        {&main.getOnboardingView(), R(0, 0, 1100, 720)},
        {&main.getHighlightOverlay(), R(0, 0, 1100, 720)},
        {&main.getModMatrixView(), R(0, 0, 1100, 720)},
        {&main.getAccountView(), R(0, 0, 1100, 720)},
        {&main.getActionableIssueView(), R(0, 0, 1100, 720)}};
    for (const auto& [child, bounds] : layout)
        EXPECT_EQ(child->getBounds(), bounds) << typeid(*child).name();
    EXPECT_EQ(main.getOnboardingView().getComponentID(), "OnboardingView");

    // A later layout keeps the play view behind its siblings.
    main.getPlayView().toFront(false);
    main.resized();
    EXPECT_LT(main.getIndexOfChildComponent(&main.getPlayView()),
              main.getIndexOfChildComponent(&main.getLeftBar()));

    ASSERT_TRUE(dispatchUntil([&] { return shownPage(main) == 0; }, 2000));
}

// Each page number shows its page alone with its toolbar, bottom panel and
// background, stores it in the session and posts the change; anything else
// is ignored.
TEST_F(MainViewComposition, EachPageComesWithItsToolbarBottomPanelAndBackground)
{
    auto& main = openAndSettle();
    RecordingBusListener bus(pi(), {QXVMessageNames::SELECTED_PANEL_ID_CHANGED});
    struct Row
    {
        int view;
        bool toolbar, bottomPanel, background;
    };
    for (const auto& row : {Row{3, false, true, false}, Row{0, true, true, true}, Row{2, false, false, true},
                            Row{1, true, true, true}, Row{3, false, true, false}})
    {
        SCOPED_TRACE(row.view);
        bus.messages.clear();
        post(QXVMessageNames::SHOW_VIEW, row.view);
        ASSERT_TRUE(dispatchUntil([&] { return !bus.messages.empty(); }, 2000));
        EXPECT_EQ(shownPage(main), row.view);
        EXPECT_EQ(main.getModulationToolbar().isVisible(), row.toolbar);
        EXPECT_EQ(main.getBottomPanel().isVisible(), row.bottomPanel);
        EXPECT_EQ(drawsBackground(main, 1.0f), row.background);
        EXPECT_EQ(drawsBackground(main, 2.0f), row.background);
        EXPECT_EQ(static_cast<int>(session()[viewKeys().SELECTED_PANEL_ID]), row.view);
        EXPECT_EQ(bus.messages.size(), 1u);
    }

    // Not a page: nothing moves, nothing is stored or posted.
    bus.messages.clear();
    for (const juce::var& wrong : {juce::var(-1), juce::var(4), juce::var(7), juce::var("x"), juce::var()})
        post(QXVMessageNames::SHOW_VIEW, wrong);
    runMessageLoopFor(30);
    EXPECT_TRUE(bus.messages.empty());
    EXPECT_EQ(shownPage(main), 3);
    EXPECT_EQ(static_cast<int>(session()[viewKeys().SELECTED_PANEL_ID]), 3);

    // The plate is drawn from a copy at the paint's pixel size, made once per scale.
    post(QXVMessageNames::SHOW_VIEW, 0);
    ASSERT_TRUE(dispatchUntil([&] { return shownPage(main) == 0; }, 2000));
    const int builds = main.getBackground().getBuildCount();
    drawsBackground(main, 2.0f);
    drawsBackground(main, 2.0f);
    EXPECT_EQ(main.getBackground().getBuildCount(),
              builds + (main.getBackground().getDrawnScale() == 2.0f ? 0 : 1));
    EXPECT_EQ(main.getBackground().getDrawnImage().getWidth(), 2200);
    EXPECT_EQ(main.getBackground().getSource().getWidth(), 2200);
    EXPECT_EQ(main.getBackground().getSource().getHeight(), 1440);
}

TEST_F(MainViewComposition, ExploreLogoutAndThePackDialogOnTheBus)
{
    auto& main = openAndSettle();
    post(QXVMessageNames::SHOW_EXPLORE_VIEW);
    ASSERT_TRUE(dispatchUntil([&] { return shownPage(main) == 2; }, 2000));
    EXPECT_FALSE(main.getModulationToolbar().isVisible());
    EXPECT_FALSE(main.getBottomPanel().isVisible());

    // After a log-out the editor goes back to the page the session holds.
    session().setProperty(viewKeys().SELECTED_PANEL_ID, 1, nullptr);
    post(QXVMessageNames::LOGOUT_FINISHED_WITH_SUCCESS);
    ASSERT_TRUE(dispatchUntil([&] { return shownPage(main) == 1; }, 2000));

    // The pack dialog: every floating panel is asked to hide first, then it shows.
    RecordingBusListener bus(pi(), {QXVMessageNames::HIDE_ALL_FLOATING_PANELS});
    post(QXVMessageNames::OPEN_ACCOUNT_VIEW);
    ASSERT_TRUE(dispatchUntil([&] { return main.getAccountView().isVisible(); }, 2000));
    post(QXVMessageNames::OPEN_CREATE_USER_PACK_POPUP);
    ASSERT_TRUE(dispatchUntil([&] { return main.getCreateUserPackView().isVisible(); }, 2000));
    ASSERT_EQ(bus.messages.size(), 1u);
    EXPECT_FALSE(main.getAccountView().isVisible());
    runMessageLoopFor(20);
    EXPECT_TRUE(main.getCreateUserPackView().isVisible()) << "its own hide request came before it showed";
}

// The start page: the project's, else the user's default, else Engine; values
// outside the pages read as 0 with a warning and are replaced on the next switch.
TEST(MainViewStartPage, OpensOnTheStoredPageOrTheDefault)
{
    struct Row
    {
        const char* name;
        const char* settings;   // attributes of the settings file
        juce::var projectValue; // SELECTED_PANEL_ID before the editor opens (void: none)
        int page;
        bool warns;
    };
    const std::vector<Row> rows{
        {"fresh install", "TOOLTIP_STATE=\"0\"", {}, 0, false},
        {"project stored 1, default 3", "TOOLTIP_STATE=\"0\" DEFAULT_VIEW=\"3\"", 1, 1, false},
        {"no project value, default 3", "TOOLTIP_STATE=\"0\" DEFAULT_VIEW=\"3\"", {}, 3, false},
        // The settings store reads the 9 back as 0 with its own warning (checked below).
        {"default 9", "TOOLTIP_STATE=\"0\" DEFAULT_VIEW=\"9\"", {}, 0, false},
        {"project value x", "TOOLTIP_STATE=\"0\" DEFAULT_VIEW=\"3\"", "x", 0, true},
        {"project value 5", "TOOLTIP_STATE=\"0\"", 5, 0, true},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        ScopedTestFolders folders;
        writeSettingsFile(row.settings);
        Instance instance;
        auto tree = instance.processor->getSessionInfo()->tree;
        if (!row.projectValue.isVoid())
            tree.setProperty(viewKeys().SELECTED_PANEL_ID, row.projectValue, nullptr);
        const auto logBefore = ScopedTestFolders::readLog().length();
        auto& main = *instance.openEditor().getMainView();
        ASSERT_TRUE(
            dispatchUntil([&] { return main.getPages()[static_cast<size_t>(row.page)]->isVisible(); }, 2000));
        for (int v = 0; v < 4; ++v)
            EXPECT_EQ(main.getPages()[static_cast<size_t>(v)]->isVisible(), v == row.page) << v;
        EXPECT_EQ(tree[viewKeys().SELECTED_PANEL_ID].toString(), juce::String(row.page))
            << "the stored value is replaced by the page shown";
        const auto added = ScopedTestFolders::readLog().substring(logBefore);
        EXPECT_EQ(added.contains("[WARN ]") && added.contains("is not one of the pages"), row.warns) << added;
        if (juce::String(row.name) == "default 9")
            EXPECT_TRUE(
                ScopedTestFolders::readLog().contains("Setting DEFAULT_VIEW=\"9\" is not valid; read as 0"));
        if (&row == &rows.front())
        {
            EXPECT_EQ(instance.settings().getProperty(viewKeys().DEFAULT_VIEW, {}).toString(), "0")
                << "a fresh install gets its default page written";
        }

        // Reopened after a switch to Explore, the editor comes back on Explore.
        instance.processor->getMessageManager()->postMessage(QXVMessageNames::SHOW_VIEW, 2, {}, {}, {});
        instance.closeEditor();
        auto& again = *instance.openEditor().getMainView();
        ASSERT_TRUE(dispatchUntil([&] { return again.getPages()[2]->isVisible(); }, 2000));
        instance.closeEditor();
    }
}

// Every opening resets the highlight default to the amp envelope and the
// popup's memory to sources 4 to 46.
TEST_F(MainViewComposition, TheHighlightDefaultsAreSetAtEveryOpening)
{
    auto* modulation = pi()->getModulationManager();
    std::vector<int> expected;
    for (int k = 4; k <= 46; ++k)
        expected.push_back(k);
    for (int round = 0; round < 2; ++round)
    {
        instance.openEditor();
        EXPECT_EQ(modulation->getHighlightState().getDefaultModulator(), 4);
        EXPECT_EQ(modulation->getQuickViewState().quickViewModulators, expected);
        modulation->getHighlightState().setDefaultModToHighlight(9);
        modulation->getQuickViewState().quickViewModulators = {1, 2};
        instance.closeEditor();
    }
}

// The floating panels of the base lie above every page, the toolbar and the mod matrix.
TEST_F(MainViewComposition, TheFloatingPanelsStayOnTop)
{
    auto& main = openAndSettle();
    post(QXVMessageNames::OPEN_MOD_MATRIX);
    ASSERT_TRUE(dispatchUntil([&] { return main.getModMatrixView().isVisible(); }, 2000));
    const int lowestPanel = main.getIndexOfChildComponent(main.getFloatingPanels().front());
    EXPECT_LT(lowestPanel, main.getIndexOfChildComponent(main.getFloatingPanels().back()));
    for (auto* other :
         {static_cast<juce::Component*>(&main.getTopBar()), static_cast<juce::Component*>(&main.getLeftBar()),
          static_cast<juce::Component*>(&main.getBottomPanel()),
          static_cast<juce::Component*>(&main.getCreateUserPackView()),
          static_cast<juce::Component*>(&main.getOnboardingView())})
        EXPECT_LT(main.getIndexOfChildComponent(other), lowestPanel);
    for (auto* page : main.getPages())
        EXPECT_LT(main.getIndexOfChildComponent(page), lowestPanel);
    EXPECT_LT(main.getIndexOfChildComponent(&main.getModulationToolbar()), lowestPanel);
    EXPECT_LT(main.getIndexOfChildComponent(&main.getModMatrixView()), lowestPanel);
    post(QXVMessageNames::OPEN_ACCOUNT_VIEW);
    ASSERT_TRUE(dispatchUntil([&] { return main.getAccountView().isVisible(); }, 2000));
    EXPECT_EQ(main.getComponentAt(juce::Point<int>(550, 360)) != nullptr &&
                  (main.getComponentAt(juce::Point<int>(550, 360)) == &main.getAccountView() ||
                   main.getAccountView().isParentOf(main.getComponentAt(juce::Point<int>(550, 360)))),
              true);
}
