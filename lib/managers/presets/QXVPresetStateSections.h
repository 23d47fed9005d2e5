#pragma once

#include <juce_data_structures/juce_data_structures.h>

class QXVProcessorInterface;

// The graph's sections of a preset state: 0 "Node_Properties" (one child per
// processing node, named by its module ID, holding a deep copy of its state
// tree made after the node wrote its outside settings into it), 1
// "Processor_Group_States" (one child per processor group, Mod_Slot_1 to
// Mod_Slot_9 then SlotA to SlotI, properties only) and 2
// "Processor_Group_Bank_States" (the bank's "Bank1", properties only). Any
// other number builds the node section; without a graph a section is empty.
//
// The live trees belong to the message thread: off it the copies are made
// under the message manager lock, waited for at most presetStateLockTimeoutMs
// and given up sooner when the running pool job (or thread) is asked to stop.
// Then nothing is built and the answer is false.
bool buildPresetStateSection(QXVProcessorInterface* processor, juce::ValueTree& tree, int section);
inline constexpr int presetStateLockTimeoutMs = 2000;

// The name of a node's child in the node section: its module ID for module
// numbers 1 to 175, "ERROR" for any other.
juce::String presetStateNodeName(int moduleNumber);
