#include "ui/UiTestSupport.h"

#include "constants/QXVMessageNames.h"
#include "support/UiDriver.h"
#include "ui/shell/QXVTessalyMainView.h"

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::ScopedTestFolders;
using tessaly::test::UiDriver;

namespace
{
class PagesOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (actualScreen() == "none")
            GTEST_SKIP() << "needs a display";
        writeSettingsFile("TOOLTIP_STATE=\"0\"");
        editor = &instance.openEditor();
        driver = std::make_unique<UiDriver>(*editor);
        ASSERT_TRUE(driver->isReady());
        main = editor->getMainView();
        main->getActionableIssueView().setVisible(false);
    }
    void TearDown() override { driver.reset(); }

    void post(const char* name, juce::var value = {})
    {
        instance.processor->getMessageManager()->postMessage(name, value, {}, {}, {});
    }

    // Every paint of the Engine page's panels (any repaint over the page reaches one).
    int enginePagePaints()
    {
        auto& engine = main->getInstrumentView().getEngineArea();
        return engine.getWavetablePanel(1).getPaintCount() + engine.getWavetablePanel(2).getPaintCount() +
               main->getInstrumentView().getFilterModArea().getPaintCount();
    }

    ScopedTestFolders folders;
    Instance instance;
    TessalyAudioProcessorEditor* editor = nullptr;
    QXVTessalyMainView* main = nullptr;
    std::unique_ptr<UiDriver> driver;
};
} // namespace

// With nothing changing, the shown Engine page and the open mod matrix over it
// repaint nothing; the hidden Explore page's meters neither.
TEST_F(PagesOnScreen, AnIdlePageAndTheOpenMatrixRepaintNothing)
{
    post(QXVMessageNames::SHOW_VIEW, 0);
    ASSERT_TRUE(dispatchUntil([&] { return main->getInstrumentView().isVisible(); }, 2000));
    ASSERT_TRUE(dispatchUntil([&] { return enginePagePaints() > 0; }, 2000)) << "the page is drawn";
    UiDriver::settle(300);
    int paints = enginePagePaints();
    UiDriver::settle(600);
    EXPECT_EQ(enginePagePaints(), paints) << "idle page";

    post(QXVMessageNames::OPEN_MOD_MATRIX);
    auto& backplate = main->getModMatrixView().getPanel().getBackplate();
    ASSERT_TRUE(dispatchUntil([&] { return backplate.getPaintCount() > 0; }, 2000)) << "the matrix is drawn";
    UiDriver::settle(300);
    paints = enginePagePaints();
    const int plates = backplate.getPaintCount();
    UiDriver::settle(600);
    EXPECT_EQ(enginePagePaints(), paints) << "idle matrix";
    EXPECT_EQ(backplate.getPaintCount(), plates);

    // A press in the toolbar's free area reaches what lies below, not the overlay.
    RecordingBusListener bus(instance.processor.get(), {QXVMessageNames::CLOSE_MOD_MATRIX});
    driver->press(*main, {500.0f, 530.0f});
    driver->release(*main, {500.0f, 530.0f});
    UiDriver::settle(60);
    EXPECT_TRUE(bus.messages.empty());
    EXPECT_TRUE(main->getModMatrixView().isVisible());
    // Outside the panel and the free areas, a press closes it.
    driver->press(*main, {1000.0f, 650.0f});
    driver->release(*main, {1000.0f, 650.0f});
    ASSERT_TRUE(dispatchUntil([&] { return !main->getModMatrixView().isVisible(); }, 2000));
}
