// With the editor open on each page, the pages that are hidden run nothing
// of their own: no component under them holds a frame callback or a running
// timer.
#include "ui/EditorAttachments.h"
#include "ui/UiTestSupport.h"

#include "constants/QXVMessageNames.h"
#include "support/HostSimulator.h"
#include "support/UiDriver.h"
#include "ui/shell/QXVTessalyMainView.h"

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::HostSimulator;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;
using tessaly::test::UiDriver;

namespace
{
const char* const pageNames[] = {"engine", "effects", "explore", "play"};

// Every page but the shown one, as "page: component (frame callback, n
// timers)" per component that runs something.
std::vector<std::string> activityOfHiddenPages(QXVTessalyMainView& main, int shown)
{
    std::vector<std::string> found;
    for (int page = 0; page < QXVTessalyMainView::numViews; ++page)
    {
        if (page == shown)
            continue;
        auto* root = main.getPages()[static_cast<size_t>(page)];
        if (root == nullptr)
            continue;
        for (const auto& a : activityBelow(*root))
            found.push_back(std::string(pageNames[page]) + ": " + describeComponent(*a.component) +
                            (a.frameCallback ? " (frame callback)" : "") +
                            (a.timersRunning > 0 ? " (" + std::to_string(a.timersRunning) + " timers)" : ""));
    }
    return found;
}

void expectHiddenPagesIdle(Instance& instance, bool onScreen)
{
    auto& editor = instance.openEditor();
    std::unique_ptr<UiDriver> driver;
    if (onScreen)
    {
        driver = std::make_unique<UiDriver>(editor);
        ASSERT_TRUE(driver->isReady());
    }
    auto& main = *editor.getMainView();
    main.getActionableIssueView().setVisible(false);
    int shownPages = 0;
    for (int page : {0, 1, 2, 3, 1, 0})
    {
        SCOPED_TRACE(pageNames[page]);
        instance.processor->getMessageManager()->postMessage(QXVMessageNames::SHOW_VIEW, page, {}, {}, {});
        ASSERT_TRUE(
            dispatchUntil([&] { return main.getPages()[static_cast<size_t>(page)]->isVisible(); }, 3000));
        runMessageLoopFor(60);
        // The shown page does run: the check sees what a page runs.
        shownPages += activityBelow(*main.getPages()[static_cast<size_t>(page)]).empty() ? 0 : 1;
        // A one-shot a hidden page started as it went (the list's 50 ms notice
        // after results arrived late on a loaded machine) ends by itself; what
        // a hidden page keeps running never does, and fails here.
        dispatchUntil([&] { return activityOfHiddenPages(main, page).empty(); }, 3000);
        std::string all;
        for (const auto& line : activityOfHiddenPages(main, page))
            all += "\n  " + line;
        EXPECT_TRUE(all.empty()) << "hidden pages run:" << all;
    }
    EXPECT_GT(shownPages, 0) << "no page runs a frame callback or a timer even while shown";
    driver.reset();
    instance.closeEditor();
}
} // namespace

TEST(HiddenPages, RunNoFrameCallbackAndNoTimerOfTheirOwn)
{
    ScopedTestFolders folders;
    writeSettingsFile("TOOLTIP_STATE=\"0\"");
    Instance instance;
    HostSimulator host(*instance.processor, 48000.0, 512);
    host.prepare();
    host.startThread(true);
    expectHiddenPagesIdle(instance, false);
    host.stopThread();
}

TEST(HiddenPagesOnScreen, RunNoFrameCallbackAndNoTimerOfTheirOwn)
{
    if (actualScreen() == "none")
        GTEST_SKIP() << "needs a display";
    ScopedTestFolders folders;
    writeSettingsFile("TOOLTIP_STATE=\"0\"");
    Instance instance;
    HostSimulator host(*instance.processor, 48000.0, 512);
    host.prepare();
    host.startThread(true);
    expectHiddenPagesIdle(instance, true);
    host.stopThread();
}
