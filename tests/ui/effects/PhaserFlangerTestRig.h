#pragma once

// A real processor prepared at 48 kHz with the effect under test selected in
// slot A, its view built by the rack's factory and placed as the rack places
// it, blocks rendered straight through the slot's node, and a render thread
// that counts the blocks the node skipped.

#include "ui/UiTestSupport.h"
#include "ui/effects/EffectViewTestSupport.h"

#include "constants/QXVMessageNames.h"
#include "constants/QXVModuleIds.h"
#include "graph/QXVProcessorGroup.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "nodes/QXVEngineNode.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "support/MessageLoop.h"
#include "ui/effects/QXVEffectPanelBase.h"
#include "ui/effects/QXVEffectPanelPresetBar.h"
#include "ui/rack/QXVTessalyEffectPanel.h"

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace tessaly::test::ui
{
class EffectSlotRig : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { instance = new Instance(std::make_unique<CountingProcessor>()); }
    static void TearDownTestSuite()
    {
        delete instance;
        instance = nullptr;
    }

    // Selects the effect of that type in slot A and prepares the processor.
    void useEffect(int type, int blockSize = 512)
    {
        auto& processor = *instance->processor;
        processor.setRateAndBufferSizeDetails(48000.0, blockSize);
        processor.prepareToPlay(48000.0, blockSize);
        auto& group = *graph().getProcessorGroup(slotAEffectGroup);
        for (int i = 0; i < group.members.size(); ++i)
            if (group.members[i]->nodeType == type)
            {
                group.setActiveSlot(i);
                module = group.members[i]->moduleNumber;
            }
        ASSERT_GT(module, 0);
        // A member made active after the processor's prepare is prepared on its first host block.
        if (auto* node = graph().getNode(module); node != nullptr && !node->prepared.load())
            node->prepareToPlay(48000.0, blockSize);
        runMessageLoopFor(10);
    }
    void TearDown() override { instance->processor->releaseResources(); }

    static QXVProcessorInterface* pi() { return instance->processor.get(); }
    static CountingProcessor& counting()
    {
        return *dynamic_cast<CountingProcessor*>(instance->processor.get());
    }
    static QXVAudioGraphManagerInterface& graph() { return *pi()->getAudioGraphManager(); }
    juce::ValueTree state() const { return graph().getNodeStateTree(module); }
    QXVParameter* parameter(const char* name) const
    {
        return pi()->getParameterManager()->getParameter(QXVModuleIds::moduleIdForNumber(module) + "_" +
                                                         name);
    }
    void setNormalised(const char* name, float value) const
    {
        auto* p = parameter(name);
        ASSERT_NE(p, nullptr) << name;
        p->setValueNotifyingHost(value);
    }
    void setPlain(const char* name, float value) const
    {
        auto* p = parameter(name);
        ASSERT_NE(p, nullptr) << name;
        p->setValueNotifyingHost(QXVParameter::toNormalised(p->getActiveRange(), value));
    }

    // The view of the factory for `type`, placed as the rack places it.
    template <typename View> std::unique_ptr<View> makeView(int type, bool connect = true)
    {
        return makeEffectView<View>(pi(), type, module, {true, connect, 10});
    }

    // Blocks of the given input straight through the slot's node (nothing else processes).
    std::vector<std::vector<float>> render(const std::vector<float>& input, int block = 512) const
    {
        auto* node = graph().getNode(module);
        std::vector<std::vector<float>> out(2, input);
        juce::AudioBuffer<float> buffer(2, block);
        juce::MidiBuffer midi;
        for (size_t start = 0; start < input.size(); start += static_cast<size_t>(block))
        {
            const int n =
                static_cast<int>(std::min<size_t>(static_cast<size_t>(block), input.size() - start));
            juce::AudioBuffer<float> view(buffer.getArrayOfWritePointers(), 2, n);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    view.setSample(c, i, input[start + static_cast<size_t>(i)]);
            node->processBlock(view, midi);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    out[static_cast<size_t>(c)][start + static_cast<size_t>(i)] = view.getSample(c, i);
        }
        return out;
    }

    // Runs `drive` on the message thread while a host thread renders the whole
    // processor in 64-sample blocks; returns the blocks the node skipped
    // because the message thread held its lock.
    std::uint64_t skippedBlocksWhile(const std::function<void(int)>& drive, int rounds)
    {
        auto& processor = *instance->processor;
        processor.releaseResources();
        processor.setRateAndBufferSizeDetails(48000.0, 64);
        processor.prepareToPlay(48000.0, 64);
        auto* node = dynamic_cast<QXVEngineNode*>(graph().getNode(module));
        EXPECT_NE(node, nullptr);
        if (node == nullptr)
            return 1;
        const auto before = node->getFailedLockTries();
        std::atomic<bool> running{true};
        std::atomic<int> blocks{0};
        std::thread host(
            [&]
            {
                juce::AudioBuffer<float> buffer(2, 64);
                juce::MidiBuffer midi;
                juce::Random random(7);
                while (running.load())
                {
                    for (int c = 0; c < 2; ++c)
                        for (int i = 0; i < 64; ++i)
                            buffer.setSample(c, i, random.nextFloat() * 0.2f - 0.1f);
                    midi.clear();
                    processor.processBlock(buffer, midi);
                    blocks.fetch_add(1);
                }
            });
        for (int round = 0; round < rounds; ++round)
        {
            drive(round);
            runMessageLoopFor(16);
        }
        running.store(false);
        host.join();
        EXPECT_GT(blocks.load(), 20);
        return node->getFailedLockTries() - before;
    }

    static Instance* instance;
    int module = -1;
};
inline Instance* EffectSlotRig::instance = nullptr;

// A button clicked as the framework delivers it (asynchronously), then delivered.
inline void click(juce::Button& button)
{
    button.triggerClick();
    runMessageLoopFor(20);
}

// A pixel of a snapshot as a colour.
inline juce::Colour colourAt(const juce::Image& image, int x, int y)
{
    return image.getPixelAt(x, y);
}
} // namespace tessaly::test::ui
