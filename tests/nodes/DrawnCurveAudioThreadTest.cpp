// Drawn curves edited while the voices play them: every LFO and curve wired
// into the synth node, 40 voices at the fastest control setting, random notes
// and block lengths, while an editor thread redraws three curves every 10 ms.
// The audio side allocates nothing, never waits for a curve's lock, and every
// voice value stays in 0..1; the curves end on the last drawing.

#include "ModulatorFrameDriver.h"

#include "nodes/QXVSynthClickableEnvelopeNode.h"
#include "support/AllocationCounter.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace tessaly::test;

TEST(DrawnCurveAudioThread, CurvesRedrawnDuringPlaybackCostTheAudioThreadNoAllocation)
{
    runMessageLoopFor(20);
    TessalyAudioProcessor processor;
    constexpr int largest = 4096;
    ModulatorFrameDriver frame(processor, 48000.0, largest, 0);
    frame.synth.nodeState.setProperty("MaxNumVoices", 40, nullptr);
    const int input = frame.synthModInput();
    ASSERT_GE(input, 0);
    std::vector<QXVSynthClickableEnvelopeNode*> curves;
    for (int slot = 1; slot <= 9; ++slot)
    {
        frame.graph.addConnection(4 * slot + 5, 0, 52, input, false);
        frame.graph.addConnection(4 * slot + 6, 0, 52, input, false);
        curves.push_back(dynamic_cast<QXVSynthClickableEnvelopeNode*>(frame.graph.getNode(4 * slot + 6)));
        ASSERT_NE(curves.back(), nullptr);
        curves.back()->nodeState.setProperty("TriggerMode", slot % 3, nullptr);
    }

    std::atomic<bool> stop{false};
    std::atomic<int> drawings{0};
    QXVClickableWavetable::Points last;
    std::thread editor(
        [&]
        {
            juce::Random random(7);
            while (!stop.load())
            {
                for (int c = 0; c < 3; ++c)
                {
                    QXVClickableWavetable::Points points;
                    const int n = 2 + random.nextInt(30);
                    for (int i = 0; i < n; ++i)
                        points.add({static_cast<float>(i) / static_cast<float>(n - 1), random.nextFloat(),
                                    random.nextFloat(), random.nextFloat(), 0});
                    curves[static_cast<size_t>(c)]->getCurve().setPoints(points);
                    if (c == 0)
                        last = points;
                }
                ++drawings;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });

    juce::Random random(11);
    std::size_t allocations = 0;
    bool valuesInRange = true;
    // At least 100 blocks, and on until the editor has redrawn 20 times.
    for (int block = 0; block < 20000 && (block < 100 || drawings.load() < 20); ++block)
    {
        const int length = 1 + random.nextInt(largest);
        frame.randomNotes(random, length);
        const ScopedAllocationCount count;
        frame.render(length);
        allocations += count.count();
        for (auto* curve : curves)
            for (const float value : curve->voicedModsHandler->lastVoiceValues)
                valuesInRange = valuesInRange && value >= 0.0f && value <= 1.0f;
    }
    stop.store(true);
    editor.join();
    runMessageLoopFor(20);

    // An editor holding a curve's lock does not hold up the audio side.
    std::atomic<bool> held{false}, rendered{false}, gaveUp{false};
    std::thread holder(
        [&]
        {
            const juce::ScopedLock hold(curves[0]->getCurve().getLock());
            held.store(true);
            const auto end = juce::Time::getMillisecondCounter() + 5000;
            while (!rendered.load() && juce::Time::getMillisecondCounter() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            gaveUp.store(!rendered.load());
        });
    while (!held.load())
        std::this_thread::yield();
    frame.randomNotes(random, 512);
    frame.render(512);
    rendered.store(true);
    holder.join();
    EXPECT_FALSE(gaveUp.load());

    EXPECT_EQ(allocations, 0u);
    EXPECT_TRUE(valuesInRange);
    EXPECT_GE(drawings.load(), 20);
    // The next block plays the last drawing.
    curves[0]->processBlock(frame.buffers[static_cast<size_t>(curves[0]->moduleNumber - 3)], frame.none);
    EXPECT_EQ(curves[0]->getCurve().getLiveTable(), curves[0]->getCurve().getBuiltTable());
    EXPECT_EQ(curves[0]->getCurve().getPoints().size(), last.size());
}
