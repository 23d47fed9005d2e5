#include "ui/UiTestSupport.h"

#include "constants/QXVMessageNames.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "support/MessageLoop.h"
#include "support/UiDriver.h"
#include "ui/shell/QXVTessalyMainView.h"

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::ScopedTestFolders;
using tessaly::test::UiDriver;

namespace
{
// The whole editor in a window of its own with the walkthrough on a step,
// driven through its peer as a user's presses arrive.
class OnboardingOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (actualScreen() == "none")
            GTEST_SKIP() << "needs a display";
        writeSettingsFile("TOOLTIP_STATE=\"0\"");
        instance = std::make_unique<Instance>();
        editor = &instance->openEditor();
        // The start-up jobs (the reachability check, the first searches) end
        // first: a lost connection they report ends a walkthrough under way.
        ASSERT_TRUE(tessaly::test::waitUntilNoJobs(*instance->processor->getThreadPoolManager(), 30000));
        UiDriver::settle();
        editor->getMainView()->getActionableIssueView().setVisible(
            false); // a queued notice covers the window
        driver = std::make_unique<UiDriver>(*editor);
        ASSERT_TRUE(driver->isReady());
    }
    void TearDown() override
    {
        driver.reset();
        instance.reset();
    }
    QXVTessalyMainView& mainView() { return *editor->getMainView(); }
    QXVWalkthroughFlow& flow() { return mainView().getOnboardingView().getWalkthroughFlow(); }
    void begin(int step)
    {
        instance->processor->getMessageManager()->postMessage(QXVMessageNames::BEGIN_ONBOARDING, step, {}, {},
                                                              {});
        UiDriver::settle();
    }

    ScopedTestFolders folders;
    std::unique_ptr<Instance> instance;
    TessalyAudioProcessorEditor* editor = nullptr;
    std::unique_ptr<UiDriver> driver;
};
} // namespace

TEST_F(OnboardingOnScreen, APressOnTheRingedButtonOpensItsPageAndMovesTheWalkthroughOn)
{
    begin(2);
    ASSERT_EQ(flow().getShownStep(), 2);
    // Outside the highlight the walkthrough takes the press: nothing moves.
    driver->click(mainView(), {40.0f, 270.0f}); // the Explore button, not pointed at
    UiDriver::settle();
    EXPECT_EQ(flow().getShownStep(), 2);
    EXPECT_TRUE(mainView().getPlayView().isVisible());

    driver->click(mainView(), {40.0f, 140.0f}); // the Engine button, ringed
    ASSERT_TRUE(dispatchUntil([&] { return flow().getShownStep() == 3; }, 2000));
    EXPECT_TRUE(mainView().getInstrumentView().isVisible());

    // The callout's own button moves it on too.
    driver->click(flow().getNextButton());
    ASSERT_TRUE(dispatchUntil([&] { return flow().getShownStep() == 4; }, 2000));
}

TEST_F(OnboardingOnScreen, TheBlockedStripOfThePackStepTakesThePress)
{
    begin(9);
    ASSERT_EQ(flow().getShownStep(), 9);
    EXPECT_EQ(mainView().getComponentAt(juce::Point<int>(1000, 400)), &flow());
    auto* inside = mainView().getComponentAt(juce::Point<int>(600, 400));
    EXPECT_TRUE(mainView().getBrowserView().isParentOf(inside)) << "the pack area reaches the browser";
}
