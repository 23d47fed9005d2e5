#include "ui/UiTestSupport.h"

#include "support/UiDriver.h"
#include "ui/play/QXVTessalyPlayView.h"

using namespace tessaly::test::ui;
using tessaly::test::ScopedTestFolders;
using tessaly::test::UiDriver;

namespace
{
// The whole play view in a window of its own, driven through the window's peer.
class PlayViewOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (actualScreen() == "none")
            GTEST_SKIP() << "needs a display";
        window.setSize(1100, 720);
        view = std::make_unique<QXVTessalyPlayView>(instance.processor.get());
        view->setBounds(0, 0, 1100, 720);
        window.addAndMakeVisible(*view);
        driver = std::make_unique<UiDriver>(window);
        ASSERT_TRUE(driver->isReady());
    }
    void TearDown() override
    {
        driver.reset();
        view.reset();
    }

    ScopedTestFolders folders;
    Instance instance;
    juce::Component window;
    std::unique_ptr<QXVTessalyPlayView> view;
    std::unique_ptr<UiDriver> driver;
};
} // namespace

// The pointer on a group's child counts as on the group; between children and
// away from both groups it follows.
TEST_F(PlayViewOnScreen, EnteringAMacroGroupsChildMakesItsPadActive)
{
    auto& group1 = view->getMacroGroup(1);
    auto& group2 = view->getMacroGroup(2);
    driver->hover(group1.getReadout(0).getSlider());
    UiDriver::settle();
    EXPECT_TRUE(view->isActiveXYPad(1));
    driver->hover(group1.getLabel(1));
    UiDriver::settle();
    EXPECT_TRUE(view->isActiveXYPad(1)) << "from one child to another";
    driver->hover(group2.getReadout(1).getSlider());
    UiDriver::settle();
    EXPECT_TRUE(view->isActiveXYPad(2));
    driver->hover(*view, {700.0f, 650.0f});
    UiDriver::settle();
    EXPECT_TRUE(view->isActiveXYPad(0));
}
