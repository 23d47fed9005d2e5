// Stepping through rack presets while a host plays a held note: what the
// output does around each load, measured on the audio itself.

#include "ui/UiTestSupport.h"

#include "core/QXVSupportFolders.h"
#include "graph/QXVProcessorGroup.h"
#include "graph/QXVProcessorNodeBase.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "support/HostSimulator.h"
#include "support/TestJobs.h"
#include "ui/rack/QXVFullRackMenu.h"

#include <algorithm>
#include <atomic>

using namespace tessaly::test::ui;
using tessaly::test::HostSimulator;
using tessaly::test::runMessageLoopFor;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 480; // 10 ms; the fade's ramp is 40 ms
constexpr int maxBlocks = 3000;
constexpr int window = 240; // 5 ms
constexpr int reverbType = 3, chorusType = 4, shifterType = 9;
constexpr int lastSlot = 17;

// Counts the host's blocks during each fade-out call and notes the block and
// the last slot's effect at each fade-in. After a fade-in it lets the host run
// two blocks before going on, so that a second release finds the output
// already rising, as a busy message thread would.
struct TimedFadeProcessor : CountingProcessor
{
    std::function<int()> blocksRun;
    std::function<void(int)> waitForBlocks;
    std::vector<int> fadeOutBlocks;
    std::vector<std::pair<int, int>> fadeInAt; // block, last slot's active position

    void fadeOutOutput() override
    {
        const int before = blocksRun ? blocksRun() : 0;
        CountingProcessor::fadeOutOutput();
        fadeOutBlocks.push_back((blocksRun ? blocksRun() : 0) - before);
    }
    void fadeInOutput() override
    {
        auto* group = getAudioGraphManager()->getProcessorGroup(lastSlot);
        fadeInAt.emplace_back(blocksRun ? blocksRun() : -1, group != nullptr ? group->getActiveSlot() : -1);
        CountingProcessor::fadeInOutput();
        if (waitForBlocks)
            waitForBlocks(2);
    }
};

int indexOfType(QXVProcessorGroup& g, int type)
{
    for (int i = 0; i < g.members.size(); ++i)
        if (g.members[i]->nodeType == type)
            return i;
    return -1;
}

TEST(RackPresetsWhilePlaying, EachStepFadesOutOnceStaysSilentThroughTheLoadAndFadesBackInOnce)
{
    const auto folder = getUserSubPresetsFolder(QXVFullRackMenu::kindName);
    folder.deleteRecursively();
    auto owned = std::make_unique<TimedFadeProcessor>();
    auto& processor = *owned;
    Instance instance(std::move(owned));
    ASSERT_TRUE(tessaly::test::waitUntilNoJobs(*processor.getThreadPoolManager(), 20000));
    auto& graph = *processor.getAudioGraphManager();
    auto& bank = *graph.getProcessorGroupBank(0);
    auto& last = *graph.getProcessorGroup(lastSlot);

    // Three racks that sound alike (every slot empty or bypassed) and differ
    // in the effect held by the last slot in the file's order, and in the order.
    QXVFullRackMenu menu(&processor, 0);
    menu.setBounds(0, 0, 226, 36);
    const std::pair<const char*, int> racks[] = {
        {"alpha", chorusType}, {"beta", reverbType}, {"gamma", shifterType}};
    for (const auto& [name, type] : racks)
    {
        last.setActiveSlot(indexOfType(last, type));
        last.setBypassed(true);
        std::rotate(bank.routing.begin(), bank.routing.begin() + 1, bank.routing.end());
        bank.rebuildConnections();
        ASSERT_TRUE(menu.saveToFile(folder.getChildFile(juce::String(name) + ".xml")));
    }
    ASSERT_EQ(menu.nameButton->getButtonText(), "Gamma");

    // A held note; the left output recorded on the audio thread.
    HostSimulator host(processor, rate, block);
    host.prepare();
    std::vector<float> heard(static_cast<size_t>(maxBlocks * block), 0.0f);
    std::atomic<int> recorded{0};
    host.onBlock = [&](bool, const juce::AudioBuffer<float>& buffer)
    {
        const int index = recorded.load();
        if (index >= maxBlocks || buffer.getNumChannels() < 2)
            return;
        const int left = buffer.getNumChannels() - 2;
        std::copy_n(buffer.getReadPointer(left), block, heard.begin() + index * block);
        recorded.store(index + 1);
    };
    host.midi().addEvent(juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(100)), 0);
    host.runBlock(block);
    processor.blocksRun = [&] { return recorded.load(); };
    processor.waitForBlocks = [&](int n) { host.waitForBlocks(n); };
    host.startThread(true);
    host.waitForBlocks(60); // past the note's attack

    struct Step
    {
        int from, to;
        size_t firstFadeIn, fadeOutCalls, fadeInCalls;
    };
    std::vector<Step> steps;
    const int expectedActive[] = {indexOfType(last, chorusType), indexOfType(last, reverbType),
                                  indexOfType(last, shifterType)};
    const char* titles[] = {"Alpha", "Beta", "Gamma"};
    for (int k = 0; k < 3; ++k)
    {
        const size_t outsBefore = processor.fadeOutBlocks.size(), insBefore = processor.fadeInAt.size();
        const int from = recorded.load();
        menu.nextButton->triggerClick();
        runMessageLoopFor(30);
        host.waitForBlocks(30);
        steps.push_back({from, recorded.load(), insBefore, processor.fadeOutBlocks.size() - outsBefore,
                         processor.fadeInAt.size() - insBefore});
        SCOPED_TRACE("step " + juce::String(k));
        EXPECT_EQ(menu.nameButton->getButtonText(), titles[k]);
        EXPECT_EQ(last.getActiveSlot(), expectedActive[k]);

        // The message thread waited on the fade once: the nested fade-out of
        // the rack load found the output silent and returned at once. A wait
        // lasts while the 40 ms ramp is rendered (at least three of the host's
        // 10 ms blocks); counted in blocks, not in time, since a host that
        // runs late renders its next blocks sooner.
        int waits = 0;
        for (size_t i = outsBefore; i < processor.fadeOutBlocks.size(); ++i)
            waits += processor.fadeOutBlocks[i] >= 3 ? 1 : 0;
        EXPECT_EQ(waits, 1);
        // The first release came after the last slot of the file was applied.
        ASSERT_GT(processor.fadeInAt.size(), insBefore);
        EXPECT_EQ(processor.fadeInAt[insBefore].second, expectedActive[k]);
    }
    host.stopThread();
    processor.blocksRun = nullptr;
    processor.waitForBlocks = nullptr;

    // The gain heard, window by window: each window's peak against the note's
    // (a window holds more than one period of the note).
    const auto windowPeakOf = [&](int start, int length)
    {
        const auto from = heard.begin() + start;
        return std::abs(*std::max_element(from, from + length,
                                          [](float a, float b) { return std::abs(a) < std::abs(b); }));
    };
    const auto windowPeak = [&](int w) { return windowPeakOf(w * window, window); };
    float steady = 0.0f;
    for (int w = 40 * block / window; w < steps[0].from * block / window; ++w)
        steady = juce::jmax(steady, windowPeak(w));
    ASSERT_GT(steady, 0.01f) << "the held note plays";
    for (size_t k = 0; k < steps.size(); ++k)
    {
        SCOPED_TRACE("step " + juce::String(static_cast<int>(k)));
        const auto& s = steps[k];
        const int released =
            processor.fadeInAt[s.firstFadeIn].first * block; // first sample after the release
        const int first = s.from * block / window, end = s.to * block / window;
        std::vector<float> gain;
        for (int w = first; w < end; ++w)
            gain.push_back(windowPeak(w) / steady);

        // One dip: a single stretch of windows below a fifth of the level.
        int dips = 0;
        for (size_t i = 0; i < gain.size(); ++i)
            dips += gain[i] < 0.2f && (i == 0 || gain[i - 1] >= 0.2f) ? 1 : 0;
        EXPECT_EQ(dips, 1) << "one fade out, one fade in";

        // Down to silence, never louder on the way; then one rise, never
        // falling back, to the note's level, heard no earlier than the release
        // (which came after the last slot was applied).
        const auto quietest = static_cast<int>(std::min_element(gain.begin(), gain.end()) - gain.begin());
        float quietestMs = 1.0f; // the quietest millisecond around the dip
        for (int i = (first + juce::jmax(0, quietest - 2)) * window; i < (first + quietest + 3) * window - 48;
             i += 48)
            quietestMs = juce::jmin(quietestMs, windowPeakOf(i, 48) / steady);
        EXPECT_LT(quietestMs, 0.05f) << "silent between the fades";
        int fallStart = quietest;
        while (fallStart > 0 && gain[static_cast<size_t>(fallStart - 1)] < 0.9f)
            --fallStart;
        for (int w = fallStart + 1; w <= quietest; ++w)
            EXPECT_LE(gain[static_cast<size_t>(w)], gain[static_cast<size_t>(w - 1)] * 1.1f + 0.01f)
                << "window " << w;
        int heardAgain = quietest;
        while (heardAgain + 1 < static_cast<int>(gain.size()) &&
               gain[static_cast<size_t>(heardAgain)] < 0.05f)
            ++heardAgain;
        // The release's block count is read on the message thread, at most the block being finished behind.
        EXPECT_GE((first + heardAgain + 1) * window, released) << "nothing heard before the release";
        for (int w = heardAgain + 1;
             w < static_cast<int>(gain.size()) && gain[static_cast<size_t>(w - 1)] < 0.95f; ++w)
            EXPECT_GE(gain[static_cast<size_t>(w)], gain[static_cast<size_t>(w - 1)] * 0.9f - 0.01f)
                << "window " << w;
        float after = 0.0f;
        for (int w = end - 20; w < end; ++w)
            after = juce::jmax(after, windowPeak(w));
        EXPECT_NEAR(juce::Decibels::gainToDecibels(after / steady), 0.0f, 0.5f) << "back at the note's level";
    }
    std::printf(
        "held note peak %.3f; fade-out calls per step %zu, fade-in calls %zu (the rack load's own pair "
        "nested in the step's)\n",
        steady, steps[0].fadeOutCalls, steps[0].fadeInCalls);
    folder.deleteRecursively();
}
} // namespace
