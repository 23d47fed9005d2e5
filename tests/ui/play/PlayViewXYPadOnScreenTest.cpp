/*
 * Sends real mouse input to the pad area through a window peer and checks which macros move. The
 * fixture puts the four macros at 0.5 so both markers share one spot, then shows the pads in a 514
 * by 514 window and marks the output node prepared. The test presses, steps one frame by hand,
 * drags and releases, then reads the macro values and the log of the host listener.
 */
#include "ui/UiTestSupport.h"

#include "graph/QXVProcessorNodeBase.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "support/UiDriver.h"
#include "ui/play/QXVPlayViewInterface.h"
#include "ui/play/QXVTessalyPlayViewXYPad.h"

#include <algorithm>

using namespace tessaly::test::ui;
using tessaly::test::ScopedTestFolders;
using tessaly::test::UiDriver;

namespace
{
// The pad area in a window of its own, driven through the window's peer.
class PlayViewXYPadOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip here still runs TearDown, with driver and pads null, so TearDown must cope with
        // both.
        if (actualScreen() == "none")
            GTEST_SKIP() << "needs a display";
        for (int i = 0; i < 4; ++i)
            macro(i).setValueNotifyingHost(0.5f);
        window.setSize(514, 514);
        pads = std::make_unique<QXVTessalyPlayViewXYPad>(instance.processor.get(), &view);
        pads->setBounds(0, 0, 514, 514);
        window.addAndMakeVisible(*pads);
        pads->resetBlobPositions();
        view.xyPadGroup = pads.get();
        instance.processor->getAudioGraphManager()->getNode(172)->prepared.store(true);
        driver = std::make_unique<UiDriver>(window);
        ASSERT_TRUE(driver->isReady());
    }
    void TearDown() override
    {
        // The driver was built on the window that shows the pads, so it goes first.
        driver.reset();
        pads.reset();
        instance.processor->getAudioGraphManager()->getNode(172)->prepared.store(false);
    }
    QXVParameter& macro(int index) { return *instance.processor->getParameterManager()->getParameter(index); }

    ScopedTestFolders folders;
    Instance instance;
    QXVPlayViewState view;
    juce::Component window;
    std::unique_ptr<QXVTessalyPlayViewXYPad> pads;
    std::unique_ptr<UiDriver> driver;
};
} // namespace

TEST_F(PlayViewXYPadOnScreen, OverlappingMarkersDragPadOneOnlyAndThePressMakesItActive)
{
    // Created after SetUp, so its log holds none of the 0.5 writes.
    RecordingProcessorListener host(*instance.processor);
    auto& front = pads->getPad(0);
    const auto centre = front.getHandleCentre();
    ASSERT_EQ(centre, pads->getPad(1).getHandleCentre()) << "both markers on one spot";
    driver->press(front, centre);
    pads->advanceFrame(true);
    EXPECT_TRUE(view.isActiveXYPad(1)) << "the press lights pad 1 at the next frame";

    // Screen y grows downwards: +40, -30 is right and up, which raises both macros.
    driver->drag(front, centre + juce::Point<float>(40.0f, -30.0f));
    driver->drag(front, centre + juce::Point<float>(60.0f, -50.0f));
    driver->release(front, centre + juce::Point<float>(60.0f, -50.0f));
    EXPECT_GT(macro(0).getPlainValue(), 0.55f);
    EXPECT_GT(macro(1).getPlainValue(), 0.55f);
    EXPECT_FLOAT_EQ(macro(2).getPlainValue(), 0.5f);
    EXPECT_FLOAT_EQ(macro(3).getPlainValue(), 0.5f);
    // The spaces make the number match as a whole word: "begin 2" counts, a value such as 0.52
    // does not.
    for (const char* other : {"2", "3"})
        EXPECT_EQ(std::count_if(host.events.begin(), host.events.end(),
                                [&](const juce::String& e) {
                                    return e.endsWith(" " + juce::String(other)) ||
                                           e.contains(" " + juce::String(other) + " ");
                                }),
                  0)
            << "pad 2's macro " << other;
    // Each drag step is one gesture per macro.
    const auto begins = std::count(host.events.begin(), host.events.end(), juce::String("begin 0"));
    const auto ends = std::count(host.events.begin(), host.events.end(), juce::String("end 0"));
    // Without this, zero begins and zero ends would pass as balanced.
    EXPECT_GE(begins, 1);
    EXPECT_EQ(begins, ends);
}
