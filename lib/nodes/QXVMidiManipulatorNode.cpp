#include "QXVMidiManipulatorNode.h"

namespace
{
constexpr size_t workingListRoom = 20;
}

QXVArpeggiatorState::QXVArpeggiatorState(const QXVManipulatorScale* scaleToUse) : scale(scaleToUse)
{
    sequence.reserve(workingListRoom);
    playingNotes.reserve(workingListRoom);
}

QXVMidiManipulatorNode::QXVMidiManipulatorNode(int module, QXVProcessorInterface* processor)
    : QXVEngineNode(module, 25, processor)
{
    bindCachedState();
    arpeggiator = std::make_unique<QXVArpeggiatorState>(&scale);
    chordGenerator = std::make_unique<QXVChordGeneratorState>(&scale);
    incomingNotes.reserve(workingListRoom);
    outgoingNotes.reserve(workingListRoom);
    publishScale();
    nodeState.addListener(this);
}

QXVMidiManipulatorNode::~QXVMidiManipulatorNode()
{
    nodeState.removeListener(this);
}

void QXVMidiManipulatorNode::publishScale()
{
    static const juce::Identifier rootKey("ScaleRoot"), typeKey("ScaleType");
    const auto stored = [this](const juce::Identifier& key)
    {
        const int row = cachedState.indexOf(key);
        return row < 0
                   ? 0
                   : static_cast<int>(readState(nodeState, cachedState.getKeys()[static_cast<size_t>(row)]));
    };
    const int root = stored(rootKey);
    const int type = stored(typeKey);
    publishedScale.publish(root, QXVScale::typeForStoredValue(type));
    publishedSevenStepScale.publish(root, QXVScale::sevenStepTypeForStoredValue(type));
}

void QXVMidiManipulatorNode::applyStateTree(bool)
{
    publishScale();
}

void QXVMidiManipulatorNode::valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& property)
{
    static const juce::Identifier rootKey("ScaleRoot"), typeKey("ScaleType");
    if (tree == nodeState && (property == rootKey || property == typeKey))
        publishScale();
}
