// An open editor that nobody touches, on screen with the processor rendering
// silence: over a second of frames, what repaints reaches the window.
#include "ui/EditorAttachments.h"
#include "ui/UiTestSupport.h"

#include "constants/QXVMessageNames.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "support/BackendAddressSetting.h"
#include "support/HostSimulator.h"
#include "support/MessageLoop.h"
#include "support/UiDriver.h"
#include "ui/browser/QXVBrowserView.h"
#include "ui/browser/QXVContentView.h"
#include "ui/play/QXVTessalyPlayView.h"
#include "ui/shell/QXVTessalyMainView.h"
#include "ui/toolkit/QXVLoadingAnimation.h"

#include <map>

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::HostSimulator;
using tessaly::test::ScopedTestFolders;
using tessaly::test::UiDriver;

namespace
{
// Records every repaint request that reaches the window, with its area.
struct RepaintRecorder : juce::CachedComponentImage
{
    void paint(juce::Graphics&) override {}
    bool invalidateAll() override
    {
        areas.push_back({});
        return true;
    }
    bool invalidate(const juce::Rectangle<int>& area) override
    {
        areas.push_back(area);
        return true;
    }
    void releaseResources() override {}
    std::vector<juce::Rectangle<int>> areas;
};

// The deepest showing component at the centre of an area, as its class name.
std::string describeArea(juce::Component& window, juce::Rectangle<int> area)
{
    if (area.isEmpty())
        return "the whole window";
    auto* c = window.getComponentAt(area.getCentre());
    std::string chain;
    for (int depth = 0; c != nullptr && depth < 4; c = c->getParentComponent(), ++depth)
        chain += (depth > 0 ? " < " : "") + std::string(typeid(*c).name());
    return area.toString().toStdString() + " " + chain;
}

class EditorIdleOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (actualScreen() == "none")
            GTEST_SKIP() << "needs a display";
        // The editor reads the file again as it opens: the address stays in it.
        writeSettingsFile("TOOLTIP_STATE=\"0\" BACKEND_URL=\"" + fake.baseUrl() + "\"");
        host = std::make_unique<HostSimulator>(*instance.processor, 48000.0, 480);
        host->prepare();
        host->startThread(true);
        editor = &instance.openEditor();
        driver = std::make_unique<UiDriver>(*editor);
        ASSERT_TRUE(driver->isReady());
        // The pointer off the window (an earlier test may have left it where the
        // window opens): a hover that the window's opening starts is no idle repaint.
        driver->movePointerAway();
        main = editor->getMainView();
        // The start-up jobs (the library's indexing, the content it binds) end
        // first: what they bring changes the pages, and is not idle.
        ASSERT_TRUE(tessaly::test::waitUntilNoJobs(*instance.processor->getThreadPoolManager(), 30000));
        if (auto* issues = instance.processor->getActionableIssueManager())
            for (const auto& queued : issues->getIssues())
                issues->removeIssue(queued);
        UiDriver::settle(200);
    }
    void TearDown() override
    {
        driver.reset();
        instance.closeEditor();
        if (host != nullptr)
            host->stopThread();
    }

    void showPage(int page)
    {
        instance.processor->getMessageManager()->postMessage(QXVMessageNames::SHOW_VIEW, page, {}, {}, {});
        ASSERT_TRUE(
            dispatchUntil([&] { return main->getPages()[static_cast<size_t>(page)]->isVisible(); }, 3000));
        UiDriver::settle(500);
    }

    // The areas of the repaints that reach the window over a second of frames.
    std::vector<juce::Rectangle<int>> idleRepaints()
    {
        auto* recorder = new RepaintRecorder;
        editor->setCachedComponentImage(recorder);
        recorder->areas.clear(); // installing it repaints the window
        UiDriver::settle(1000);
        auto areas = recorder->areas;
        editor->setCachedComponentImage(nullptr);
        return areas;
    }

    // The areas not inside `allowed` (window coordinates), one line per area.
    std::map<std::string, int> outside(const std::vector<juce::Rectangle<int>>& areas,
                                       juce::Rectangle<int> allowed = {})
    {
        std::map<std::string, int> found;
        for (const auto& area : areas)
            if (area.isEmpty() || !allowed.contains(area))
                ++found[describeArea(*editor, area)];
        return found;
    }

    ScopedTestFolders folders;
    // Its answers say nothing of the connection, so it stays undecided and the
    // Explore page's spinner turns: what the idle test measures there.
    tessaly::test::FakeBackend fake;
    tessaly::test::BackendAddressSetting address{tessaly::test::redirectingInALoop(fake).baseUrl()};
    Instance instance;
    std::unique_ptr<HostSimulator> host;
    TessalyAudioProcessorEditor* editor = nullptr;
    QXVTessalyMainView* main = nullptr;
    std::unique_ptr<UiDriver> driver;
};

std::string listed(const std::map<std::string, int>& found)
{
    std::string all;
    for (const auto& [what, count] : found)
        all += "\n  " + std::to_string(count) + "x " + what;
    return all;
}
} // namespace

// Pages without a visualiser repaint nothing at all. The Explore page here
// spins its loading animation (the back-end's answers say nothing of the
// connection, so it stays undecided): only the spinner's own area repaints, the
// spinner paints opaque over its picture of the bar beneath, and the other
// browser tabs' spinners hold no frame callback. The Play page's pad animates
// within its own bounds.
TEST_F(EditorIdleOnScreen, AnUntouchedPageRepaintsNothingBeyondWhatAnimates)
{
    const char* const names[] = {"engine", "effects", "explore", "play"};
    for (int page : {0, 1, 2, 3})
    {
        SCOPED_TRACE(names[page]);
        showPage(page);
        auto& browser = main->getBrowserView();
        QXVLoadingAnimation* spinners[] = {&browser.getSoundsView().getLoadingAnimation(),
                                           &browser.getWavetablesView().getLoadingAnimation(),
                                           &browser.getPresetsView().getLoadingAnimation()};
        // The pictures taken before the idle second: the first paint takes one,
        // and the bar beneath may still settle once after the page shows.
        int takenBeforeIdle[3] = {};
        for (int i = 0; i < 3; ++i)
            takenBeforeIdle[i] = spinners[i]->getNumBackdropsTaken();
        const auto areas = idleRepaints();
        juce::Rectangle<int> allowed;
        if (page == 2)
        {
            QXVLoadingAnimation* shown = nullptr;
            int shownTakenBefore = 0;
            for (int i = 0; i < 3; ++i)
                if (spinners[i]->isShowing())
                {
                    shown = spinners[i];
                    shownTakenBefore = takenBeforeIdle[i];
                }
                else
                {
                    EXPECT_EQ(spinners[i]->getVBlankAttachment(), nullptr)
                        << "a hidden tab's spinner runs no frames";
                }
            ASSERT_NE(shown, nullptr) << "the shown tab spins: its search is never answered here";
            EXPECT_TRUE(shown->hasBackdrop());
            EXPECT_TRUE(shown->isOpaque());
            EXPECT_GE(shownTakenBefore, 1) << "the picture is taken as the spinner is first drawn";
            EXPECT_EQ(shown->getNumBackdropsTaken(), shownTakenBefore)
                << "the picture is not taken again while the spinner turns";
            allowed = editor->getLocalArea(shown, shown->getLocalBounds());
            EXPECT_GT(static_cast<int>(areas.size()), 20) << "the spinner spins";
        }
        if (page == 3)
        {
            auto& pads = main->getPlayView().getXYPads();
            allowed = editor->getLocalArea(&pads, pads.getLocalBounds());
        }
        const auto found = outside(areas, allowed);
        EXPECT_TRUE(found.empty()) << "repainted while idle:" << listed(found);
    }
}
