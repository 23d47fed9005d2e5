/*
 * Keeps the audio settings in a ValueTree and mirrors them into atomics, so that the audio thread
 * never has to touch the tree. Property changes and redirects of the tree reach update() through
 * the listener, which refreshes the atomics before it raises the flags and calls
 * onSettingsChanged.
 */
#include "QXVGlobalProperties.h"

#include "constants/QXVGraphStateKeys.h"

namespace
{
const juce::Identifier& oversamplingKey()
{
    return graphStateKeys().OversamplingFactor;
}
const juce::Identifier& blockSizeKey()
{
    return graphStateKeys().InternalBlockSize;
}
} // namespace

QXVGlobalProperties::QXVGlobalProperties(QXVProcessorInterface* processor) : processorInterface(processor)
{
    tree.setProperty(oversamplingKey(), 0, nullptr);
    tree.setProperty(blockSizeKey(), 5, nullptr);
    // Attached after the defaults are set, so these raise no flag.
    tree.addListener(&mirror);
}

QXVGlobalProperties::~QXVGlobalProperties()
{
    tree.removeListener(&mirror);
}

int QXVGlobalProperties::internalBlockSizeForIndex(int index) noexcept
{
    static constexpr int sizes[] = {8, 16, 32, 64, 128, 256};
    // The setting is an index, not a length: 2 gives 32, while -1 or 6 gives 256.
    return index >= 0 && index < 6 ? sizes[index] : 256;
}

void QXVGlobalProperties::update(const juce::Identifier* changed)
{
    const int newFactor = static_cast<int>(tree.getProperty(oversamplingKey(), 0));
    const int newBlock = static_cast<int>(tree.getProperty(blockSizeKey(), 5));
    // exchange() returns the old value, so a redirect to a tree with equal values raises nothing.
    const bool factorChanged = oversamplingFactor.exchange(newFactor) != newFactor;
    const bool blockChanged = internalBlockSize.exchange(newBlock) != newBlock;

    if (changed != nullptr && *changed != oversamplingKey() && *changed != blockSizeKey())
        return;
    if (factorChanged)
        oversamplingChanged = true;
    if (blockChanged)
        blockSizeChanged = true;
    if ((factorChanged || blockChanged) && onSettingsChanged)
        onSettingsChanged();
}
