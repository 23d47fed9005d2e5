#pragma once

#include <juce_core/juce_core.h>

#include <map>

// The graph's 175 modules: module number (1..175, the node ID) and module ID
// (node class name, "_" and instance name), and the 1,533 parameter IDs.
namespace QXVModuleIds
{
inline constexpr int numModules = 175;
inline constexpr int numParameters = 1533;
inline constexpr int numEffectSlots = 9;
// Module numbers of the fixed modules that code reaches by number.
inline constexpr int midiInputModule = 2;
inline constexpr int midiManipulatorModule = 51;
inline constexpr int synthModule = 52;
inline constexpr int midiOutputModule = 175;
// Module numbers of the effect slots: slot s (A = 0) adds s times this.
inline constexpr int effectSlotStride = 13;

// Positions of the ten effect kinds inside an effect slot, in module order.
enum EffectPosition
{
    chorusPosition,
    delayPosition,
    filterPosition,
    eqPosition,
    distortionPosition,
    phaserPosition,
    reverbPosition,
    compressorPosition,
    shifterPosition,
    flangerPosition,
    numEffectPositions
};

// The node type number at each effect position, at each position of a
// modulation slot (envelope, morphing LFO, drawn curve, envelope follower) and
// of the six MIDI modulators in module order (key track, strike, glide, slide,
// pressure, lift).
inline constexpr int effectNodeTypes[numEffectPositions] = {4, 8, 12, 11, 6, 7, 3, 10, 9, 5};
inline constexpr int modulationSlotNodeTypes[4] = {15, 17, 13, 14};
inline constexpr int midiModulatorNodeTypes[6] = {18, 19, 21, 20, 22, 23};

// Module number of an effect node: position in the slot, slot 0 (A) to 8 (I).
constexpr int effectModuleNumber(int position, int slot)
{
    return 56 + position + effectSlotStride * slot;
}

// Module numbers of modulation slot n (1..9): envelope, morphing LFO, drawn curve, envelope follower.
constexpr int modulationSlotModuleNumber(int slotNumber, int position)
{
    return 4 * slotNumber + 4 + position;
}

// Module ID by number; index 0 is unused (empty text).
const juce::StringArray& moduleIds();
// The ID of a module number, empty outside 1..175.
juce::String moduleIdForNumber(int moduleNumber);

// Entry i is the parameter ID of host parameter i (table order).
const juce::StringArray& parameterIds();

int constructionCount();
} // namespace QXVModuleIds

// Module ID to module number, ordered by the framework's string comparison.
const std::map<juce::String, int>& moduleNumberById();

// The number stored for exactly this module ID, -1 when there is none.
int moduleIndexForName(juce::String moduleId);
