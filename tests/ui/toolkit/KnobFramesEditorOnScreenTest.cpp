// The open editor, untouched, with the processor rendering silence: on every
// page, the knobs and meters that hold a frame callback are those whose
// picture can move from frame to frame (a routed knob, a meter on show).
#include "ui/UiTestSupport.h"

#include "constants/QXVMessageNames.h"
#include "support/HostSimulator.h"
#include "support/UiDriver.h"
#include "ui/play/QXVInstrumentTabMeter.h"
#include "ui/shell/QXVTessalyMainView.h"
#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVSliderLooks.h"

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::HostSimulator;
using tessaly::test::ScopedTestFolders;
using tessaly::test::UiDriver;

namespace
{
// Visits the root first, then its children depth first. The visitor is passed on by reference, so
// counts it captures add up over the whole tree.
template <typename Visit> void forEachBelow(juce::Component& root, Visit&& visit)
{
    visit(root);
    for (auto* child : root.getChildren())
        forEachBelow(*child, visit);
}

class KnobFramesEditorOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip here leaves host, editor and main null, and TearDown still runs. That is why
        // TearDown tests host before stopping its thread.
        if (actualScreen() == "none")
            GTEST_SKIP() << "needs a display";
        writeSettingsFile("TOOLTIP_STATE=\"0\"");
        host = std::make_unique<HostSimulator>(*instance.processor, 48000.0, 480);
        host->prepare();
        host->startThread(true);
        editor = &instance.openEditor();
        driver = std::make_unique<UiDriver>(*editor);
        ASSERT_TRUE(driver->isReady());
        main = editor->getMainView();
        UiDriver::settle(200);
    }
    void TearDown() override
    {
        // The driver was built on the editor, so it goes before closeEditor() takes that editor
        // away. The host thread keeps running until the editor is closed.
        driver.reset();
        instance.closeEditor();
        if (host != nullptr)
            host->stopThread();
    }

    // The page number serves both as the message's argument and as the index into getPages(), so
    // the two orders must agree. A failed ASSERT in here leaves this helper alone; the calling
    // test carries on with its counts.
    void showPage(int page)
    {
        // The message is posted, not handled on the spot, so the page turns visible only once the
        // loop below has dispatched it.
        instance.processor->getMessageManager()->postMessage(QXVMessageNames::SHOW_VIEW, page, {}, {}, {});
        ASSERT_TRUE(
            dispatchUntil([&] { return main->getPages()[static_cast<size_t>(page)]->isVisible(); }, 3000));
        // Long enough for every change of the page's showing to settle.
        UiDriver::settle(1000);
    }

    // Members are destroyed in reverse order, so the folders outlive the instance that works in
    // them.
    ScopedTestFolders folders;
    Instance instance;
    std::unique_ptr<HostSimulator> host;
    // Borrowed pointers: the editor belongs to the instance, and both are stale once closeEditor()
    // has run.
    TessalyAudioProcessorEditor* editor = nullptr;
    QXVTessalyMainView* main = nullptr;
    std::unique_ptr<UiDriver> driver;
};
} // namespace

TEST_F(KnobFramesEditorOnScreen, OnEveryPageOnlyRoutedKnobsAndShownMetersHoldFrames)
{
    // The order follows the page numbers: names[2] labels page 2 in the failure trace and in the
    // recorded properties.
    const char* const names[] = {"engine", "effects", "explore", "play"};
    for (int page : {0, 1, 2, 3})
    {
        SCOPED_TRACE(names[page]);
        showPage(page);
        int knobs = 0, knobFrames = 0, meters = 0, hiddenMeterFrames = 0, shownMeterFrames = 0;
        // The walk starts at the editor, not at the page just shown, so components of hidden pages
        // that are still in the tree are checked too.
        forEachBelow(*editor,
                     [&](juce::Component& c)
                     {
                         if (auto* knob = dynamic_cast<QXVKnobContainer*>(&c))
                         {
                             ++knobs;
                             const bool attached = knob->getVBlankAttachment() != nullptr;
                             knobFrames += attached ? 1 : 0;
                             // The check goes one way. A knob with connectedCount 0 that is not
                             // animating must have no attachment, while a routed one is merely
                             // counted, whether attached or not.
                             if (knob->connectedCount <= 0 && !knob->animating)
                             {
                                 EXPECT_FALSE(attached)
                                     << "an unrouted knob at rest runs no frames: " << knob->getName();
                             }
                         }
                         const bool meter = dynamic_cast<QXVInstrumentTabMeter*>(&c) != nullptr ||
                                            dynamic_cast<QXVSliderMeter*>(&c) != nullptr;
                         if (!meter)
                             return;
                         ++meters;
                         // Both meter types are read through their common base. The result is used
                         // without a null test, so a type added to the condition above must derive
                         // from QXVComponent.
                         const auto* component = dynamic_cast<QXVComponent*>(&c);
                         const bool attached = component->getVBlankAttachment() != nullptr;
                         if (!QXVComponent::isShownInWindow(c))
                             hiddenMeterFrames += attached ? 1 : 0;
                         else
                             shownMeterFrames += attached ? 1 : 0;
                     });
        // Without this, a walk that found no knobs would pass, since the expectation inside the
        // visitor would never run.
        EXPECT_GT(knobs, 0);
        EXPECT_EQ(hiddenMeterFrames, 0) << "of " << meters << " meters";
        // These counts are recorded for the test report and not asserted.
        RecordProperty(std::string(names[page]) + "_knob_frames", knobFrames);
        RecordProperty(std::string(names[page]) + "_shown_meter_frames", shownMeterFrames);
    }
}
