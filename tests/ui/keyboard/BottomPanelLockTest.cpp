// The bottom panel's actions hand everything to the audio side without the
// nodes' locks: while they run, the render thread never skips a block.

#include "ui/UiTestSupport.h"

#include "nodes/QXVEngineNode.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/keyboard/QXVArpeggiatorPanel.h"
#include "ui/keyboard/QXVBottomPanel.h"
#include "ui/keyboard/QXVChordGenPanel.h"

#include <atomic>
#include <thread>

using namespace tessaly::test::ui;
using tessaly::test::runMessageLoopFor;

namespace
{
// Both tests run a second thread that calls processBlock without pause while the message thread
// works the panel, then compare the failed lock tries of nodes 51 and 52 with readings taken
// before that thread started. The order is the same in both: prepare the processor, find the
// nodes, lay out the panel, read the counts, start the thread, act, let the message loop run,
// stop, join, compare. An unchanged count means something only if blocks really ran, so the block
// counter is checked as well. The first test also holds a node's lock on purpose, which shows that
// the count can rise.
TEST(BottomPanelLocks, ItsActionsNeverMakeTheRenderThreadSkipABlock)
{
    tessaly::test::ScopedTestFolders folders;
    Instance instance;
    auto& processor = *instance.processor;
    auto* pi = dynamic_cast<QXVProcessorInterface*>(instance.processor.get());
    processor.setRateAndBufferSizeDetails(48000.0, 512);
    processor.prepareToPlay(48000.0, 512);
    const auto node = [&](int module)
    { return dynamic_cast<QXVEngineNode*>(pi->getAudioGraphManager()->getNode(module)); };
    ASSERT_NE(node(51), nullptr);
    ASSERT_NE(node(52), nullptr);

    juce::Component parent;
    parent.setBounds(0, 0, 1100, 200);
    QXVBottomPanel panel(pi);
    parent.addAndMakeVisible(panel);
    panel.setBounds(0, 0, 995, 144);

    // Read after the panel is built and before the thread starts, so failed tries during setup do
    // not enter the comparison.
    const auto manipulatorBefore = node(51)->getFailedLockTries();
    const auto synthBefore = node(52)->getFailedLockTries();
    std::atomic<bool> running{true};
    std::atomic<int> blocks{0};
    std::thread render(
        [&]
        {
            juce::AudioBuffer<float> buffer(2, 512);
            juce::MidiBuffer midi;
            while (running.load())
            {
                buffer.clear();
                midi.clear();
                // fetch_add returns the value before the add, so the first block has n = 0 and
                // carries a note. A new note comes every 40 blocks: n = 0 gives 60, n = 40 gives
                // 61, n = 440 gives 71, and n = 480 is back at 60.
                const int n = blocks.fetch_add(1);
                if (n % 40 == 0)
                    midi.addEvent(
                        juce::MidiMessage::noteOn(1, 60 + (n / 40) % 12, static_cast<juce::uint8>(100)), 0);
                processor.processBlock(buffer, midi);
            }
        });
    auto& chord = panel.getChordPanel();
    for (int round = 0; round < 15; ++round)
    {
        // Even rounds open panel 1 and odd rounds panel 2, so opening and closing happens under
        // the running thread too.
        panel.setSelectedKeyboardPanel(1 + round % 2);
        // triggerClick only posts a message; the button's handler runs inside runMessageLoopFor
        // below.
        chord.getRandomizeChordButton().triggerClick();
        chord.getChordToneButton(round % 15).triggerClick();
        runMessageLoopFor(10);
    }
    // Work still queued by the last round must run while the thread is rendering, or it would go
    // untested.
    runMessageLoopFor(50);
    // The flag has to fall before join, or join would never return. The thread's lambda refers to
    // locals of this test, so it must have ended before they go out of scope.
    running.store(false);
    render.join();
    EXPECT_GT(blocks.load(), 30);
    EXPECT_EQ(node(51)->getFailedLockTries(), manipulatorBefore);
    EXPECT_EQ(node(52)->getFailedLockTries(), synthBefore);

    // The count itself: a block that meets the lock held elsewhere is skipped and counted
    // (the graph may call the node more than once in a host block).
    {
        // A juce::CriticalSection can be entered again by the thread that owns it, so the block
        // has to come from another thread to be refused. The join stays inside this scope to keep
        // the lock held for the whole block.
        const juce::ScopedLock held(node(51)->getCallbackLock());
        std::thread one(
            [&]
            {
                juce::AudioBuffer<float> buffer(2, 512);
                juce::MidiBuffer midi;
                processor.processBlock(buffer, midi);
            });
        one.join();
    }
    EXPECT_GT(node(51)->getFailedLockTries(), manipulatorBefore);
    processor.releaseResources();
}
// Switching a parameter's range (the arpeggiator's Sync, a rate's mapping in
// the node state) reaches the audio side without the node's lock.
TEST(BottomPanelLocks, RangeSwitchesWhileARenderThreadPlaysSkipNoBlock)
{
    tessaly::test::ScopedTestFolders folders;
    Instance instance;
    auto& processor = *instance.processor;
    auto* pi = dynamic_cast<QXVProcessorInterface*>(instance.processor.get());
    processor.setRateAndBufferSizeDetails(48000.0, 512);
    processor.prepareToPlay(48000.0, 512);
    const auto node = [&](int module)
    { return dynamic_cast<QXVEngineNode*>(pi->getAudioGraphManager()->getNode(module)); };
    ASSERT_NE(node(51), nullptr);
    ASSERT_NE(node(52), nullptr);

    juce::Component parent;
    parent.setBounds(0, 0, 1100, 200);
    QXVBottomPanel panel(pi);
    parent.addAndMakeVisible(panel);
    panel.setBounds(0, 0, 995, 144);
    auto& arp = panel.getArpPanel();
    arp.setArpeggiatorActive(true);

    const auto manipulatorBefore = node(51)->getFailedLockTries();
    const auto synthBefore = node(52)->getFailedLockTries();
    std::atomic<bool> running{true};
    std::atomic<int> blocks{0};
    std::thread render(
        [&]
        {
            juce::AudioBuffer<float> buffer(2, 512);
            juce::MidiBuffer midi;
            while (running.load())
            {
                buffer.clear();
                midi.clear();
                // The first block alone carries the chord, and no note-off follows it.
                if (blocks.fetch_add(1) == 0)
                    for (const int note : {60, 64, 67})
                        midi.addEvent(juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(100)), 0);
                processor.processBlock(buffer, midi);
            }
        });
    // A copied juce::ValueTree refers to the same shared data, so writing to synthState changes
    // the node's own state.
    auto synthState = node(52)->nodeState;
    for (int i = 0; i < 400; ++i)
    {
        arp.getSyncButton().triggerClick();
        // The values run 0, 1, 2, 0 and so on, so from the second write on each one differs from
        // the last. A ValueTree tells its listeners nothing when a value stays the same.
        synthState.setProperty("GranularRateTessalyMapping", i % 3, nullptr);
        // The loop gets time at i = 0, 40 and so on up to 360. Clicks pile up in between and
        // arrive in bursts, while the property writes take effect at once. The 39 clicks after i =
        // 360 are left to the wait below.
        if (i % 40 == 0)
            runMessageLoopFor(5);
    }
    runMessageLoopFor(50);
    running.store(false);
    render.join();
    EXPECT_GT(blocks.load(), 10);
    EXPECT_EQ(node(51)->getFailedLockTries(), manipulatorBefore);
    EXPECT_EQ(node(52)->getFailedLockTries(), synthBefore);
    processor.releaseResources();
}
} // namespace
