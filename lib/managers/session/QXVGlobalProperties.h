#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <functional>

class QXVProcessorInterface;

// The processor's per-project audio settings, the tree "Global_Properties"
// ("OversamplingFactor" 0, "InternalBlockSize" 5). The values are mirrored into
// atomics for the audio thread, and a change sets its flag and calls
// onSettingsChanged on the changing (message) thread.
class QXVGlobalProperties
{
public:
    explicit QXVGlobalProperties(QXVProcessorInterface* processorInterface);
    ~QXVGlobalProperties();

    QXVProcessorInterface* processorInterface = nullptr;
    juce::ValueTree tree{"Global_Properties"};
    std::atomic<bool> oversamplingChanged{false};
    std::atomic<bool> blockSizeChanged{false};
    // Last tempo scalar seen by the audio thread (audio thread only).
    float cachedBpmScalar = -1.0f;

    int getOversamplingFactor() const noexcept { return oversamplingFactor.load(std::memory_order_acquire); }
    int getInternalBlockSize() const noexcept { return internalBlockSize.load(std::memory_order_acquire); }

    std::function<void()> onSettingsChanged;

    // Block length at 44.1 kHz for an "InternalBlockSize" index (256 for unknown ones).
    static int internalBlockSizeForIndex(int index) noexcept;

private:
    struct Mirror : juce::ValueTree::Listener
    {
        explicit Mirror(QXVGlobalProperties& o) : owner(o) {}
        void valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier& id) override
        {
            owner.update(&id);
        }
        void valueTreeRedirected(juce::ValueTree&) override { owner.update(nullptr); }
        QXVGlobalProperties& owner;
    };

    void update(const juce::Identifier* changed);

    Mirror mirror{*this};
    std::atomic<int> oversamplingFactor{0};
    std::atomic<int> internalBlockSize{5};
};
