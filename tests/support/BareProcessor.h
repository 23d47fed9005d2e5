#pragma once

#include "processor/QXVProcessorBase.h"

namespace tessaly::test
{
// The processor base without the product's additions (no bundled content
// manager, no editor).
class BareProcessor : public QXVProcessorBase
{
public:
    BareProcessor() { finishConstruction(); }

    // As the product does: the background work stops before any part goes.
    ~BareProcessor() override { stopBackgroundWork(); }

    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
};

// Creates processors with the given wrapper type while it is alive.
class ScopedWrapperType
{
public:
    explicit ScopedWrapperType(juce::AudioProcessor::WrapperType type)
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin(type);
    }
    ~ScopedWrapperType()
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
    }
};
} // namespace tessaly::test
