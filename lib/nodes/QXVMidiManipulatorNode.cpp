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
}

QXVMidiManipulatorNode::~QXVMidiManipulatorNode() = default;
