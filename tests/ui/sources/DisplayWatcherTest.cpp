// The wavetable display's watcher on the synth node lives only while the
// display shows: the Engine page on a window takes it, another page, a hidden
// window or a closed editor releases it. Watching costs the audio thread
// nothing: with the Engine page showing and no notes the synth node rests,
// and the display still follows a knob.

#include "ui/EditorOnDesktop.h"

#include "graph/QXVAudioGraphManager.h"
#include "graph/QXVGraphRenderSequence.h"
#include "graph/QXVNodeHandler_Parameters.h"
#include "managers/modulation/QXVParameter.h"
#include "nodes/QXVTessalyNode.h"
#include "processor/QXVProcessorManagers.h"
#include "support/MessageLoop.h"
#include "ui/instrument/QXVInstrumentView.h"
#include "ui/shell/QXVTessalyMainView.h"
#include "ui/sources/QXVEngineArea.h"
#include "ui/sources/QXVOscillatorPanel.h"
#include "ui/sources/QXVSampleDropTarget.h"
#include "ui/sources/QXVWavetableDisplay.h"
#include "ui/sources/QXVWavetableDisplayControls.h"

#include <optional>

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::runMessageLoopFor;

namespace
{
class DisplayWatcherTest : public EditorOnDesktop
{
protected:
    QXVTessalyNode& node() { return *QXVSampleImport::findSynthNode(instance.processor.get()); }
    QXVWavetableDisplay& display(int n)
    {
        return editor->getMainView()
            ->getInstrumentView()
            .getEngineArea()
            .getOscillatorPanel(n)
            .getDisplayControls()
            .getDisplay();
    }
    void render(int blocks)
    {
        juce::AudioBuffer<float> buffer(2, 512);
        juce::MidiBuffer midi;
        for (int i = 0; i < blocks; ++i)
        {
            buffer.clear();
            instance.processor->processBlock(buffer, midi);
        }
    }
    // Frames pass while the processor renders.
    bool settleUntil(const std::function<bool()>& done, int ms = 3000)
    {
        return dispatchUntil(
            [&]
            {
                render(1);
                return done();
            },
            ms);
    }
};
} // namespace

TEST_F(DisplayWatcherTest, TheEnginePageTakesTheWatcherAndLeavingItHidingTheWindowOrClosingReleaseIt)
{
    auto& main = *editor->getMainView();
    const auto watchers = [&] { return node().getNumDisplayWatchers(); };
    main.showView(QXVMainPage::Play);
    runMessageLoopFor(100);
    ASSERT_EQ(watchers(), 0);

    // The Engine page on a window: Osc A's display shows, watches and draws
    // the frame (both oscillators are on by default).
    main.showView(QXVMainPage::Engine);
    ASSERT_TRUE(settleUntil([&] { return display(1).isWatching() && display(1).hasDrawn; }))
        << "shown in window " << QXVComponent::isShownInWindow(display(1));
    EXPECT_GE(watchers(), 1);
    EXPECT_TRUE(node().isSilentForSilentInput()) << "a watching display keeps no node awake";

    // Another page: released at once.
    main.showView(QXVMainPage::Play);
    EXPECT_EQ(watchers(), 0);
    EXPECT_FALSE(display(1).isWatching());
    EXPECT_TRUE(node().isSilentForSilentInput());
    settleUntil([] { return false; }, 300);
    EXPECT_EQ(watchers(), 0) << "nothing takes it again while the page is hidden";

    // Back on the Engine page, then the host hides the window: released; shown again: taken again.
    main.showView(QXVMainPage::Engine);
    ASSERT_TRUE(settleUntil([&] { return display(1).isWatching(); }));
    std::optional<bool> viewable = false;
    QXVEditorBase::setViewableProbeForTesting([&](const QXVEditorBase&) { return viewable; });
    ASSERT_TRUE(settleUntil([&] { return watchers() == 0; }, 2000)) << "the hidden window released it";
    display(1).updateFrameNow();
    EXPECT_EQ(watchers(), 0) << "a new table while hidden does not take it";
    viewable = true;
    ASSERT_TRUE(settleUntil([&] { return display(1).isWatching(); }, 2000));

    // The editor closes: released.
    if (editor->isOnDesktop())
        editor->removeFromDesktop();
    instance.closeEditor();
    editor = nullptr;
    EXPECT_EQ(watchers(), 0);
    EXPECT_TRUE(node().isSilentForSilentInput());
}

TEST_F(DisplayWatcherTest, WithTheEnginePageShowingAndNoNotesTheSynthNodeRestsAndTheDisplayFollowsAKnob)
{
    auto& main = *editor->getMainView();
    auto& graph = *instance.processor->getGraph();
    main.showView(QXVMainPage::Engine);
    ASSERT_TRUE(settleUntil([&] { return display(1).isWatching() && display(1).hasDrawn; }));

    // The graph rests while the display watches and frames go on.
    const auto restedAtShow = graph.restedBlocks.load();
    ASSERT_TRUE(settleUntil([&] { return graph.restedBlocks.load() > restedAtShow + 4; }))
        << "the idle graph never rested with the Engine page showing";
    const auto blocks = node().getNumBlocks();
    const auto rested = graph.restedBlocks.load();
    const int frames = display(1).getFrameUpdates();
    ASSERT_TRUE(settleUntil([&] { return display(1).getFrameUpdates() >= frames + 5; }));
    EXPECT_TRUE(display(1).isWatching());
    EXPECT_EQ(node().getNumBlocks(), blocks) << "the synth node's block ran for the display";
    EXPECT_GT(graph.restedBlocks.load(), rested);
    EXPECT_EQ(graph.getRenderSequence()->findAwakeNodes(), std::vector<juce::uint32>{});

    // A knob turned with no note: the synth node is not called for the
    // silent blocks that follow, and the display's frame position follows.
    const int row = QXVTessalyNode::rowNamed("Wavetable1Pos");
    ASSERT_GE(row, 0);
    auto* position = node().parameterHandler->parameters[static_cast<size_t>(row)];
    const float target = position->getPlainValue() > 0.5f ? 0.2f : 0.8f;
    position->setPlainValueNotifyingHost(target);
    ASSERT_TRUE(settleUntil([&] { return std::abs(display(1).framePosition - target) < 1.0e-3f; }))
        << "frame position " << display(1).framePosition << ", wanted " << target;
    EXPECT_EQ(node().getNumBlocks(), blocks);
}
