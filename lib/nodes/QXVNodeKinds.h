#pragma once

#include "constants/QXVModuleIds.h"
#include "constants/QXVNodeKindConstants.h"
#include "graph/QXVNodeKindCatalogue.h"

#include <memory>

class QXVProcessorInterface;
class QXVProcessorNodeBase;

// The record of one node type number (0 to 26), one per kind, all defined in
// QXVNodeKinds.cpp: the class and how a module of it is made, the parameter
// rows and the engine's instances (the graph's part, read through the
// installed catalogue), its module numbers (effect position), its constants
// group (state keys, channel maps), its channel counts by the node channel
// layout (audio inputs, then 94 modulation channels per modulatable parameter;
// outputs), whether it takes and gives MIDI, and the key the editor makes its
// view by.
struct QXVNodeKind : QXVGraphNodeKind
{
    const char* className = "";
    std::unique_ptr<QXVProcessorNodeBase> (*create)(int moduleNumber, QXVProcessorInterface*) = nullptr;
    const QXVNodeKindConstants& (*constants)() = nullptr;
    // An effect's position inside an effect slot (QXVModuleIds::EffectPosition);
    // its modules are QXVModuleIds::effectModuleNumber(effectPosition, slot). -1 for other kinds.
    int effectPosition = -1;
    // The editor's effect view factory key; null for a kind without a view of its own.
    const char* viewKey = nullptr;
    int audioInputs = 0;
    int modulatedParameters = 0;
    int outputs = 0;
    bool acceptsMidi = false;
    bool producesMidi = false;

    bool isEffect() const noexcept { return effectPosition >= 0; }
    int inputs() const noexcept
    {
        return audioInputs + QXVChannelNames::channelsPerModulatedParameter * modulatedParameters;
    }
    const QXVStateKeyTable& stateKeys() const { return constants().stateKeys; }
};

namespace QXVNodeKinds
{
inline constexpr int numNodeTypes = 27;

// The kind of a node type number; null outside 0 to 26.
const QXVNodeKind* find(int nodeType) noexcept;
// The same for a type number known to be valid (asserts otherwise and gives the stereo send's).
const QXVNodeKind& get(int nodeType) noexcept;
// The records as the graph reads them (installed at load).
const QXVNodeKindCatalogue& catalogue() noexcept;

// The engine's module plan: the node type of module 1 to 175, -1 for the
// graph's four ends (1, 2, 174, 175) and for any other number.
constexpr int engineNodeType(int module) noexcept
{
    if (module >= 3 && module <= 6)
        return 16; // macros
    if (module == 7)
        return 15; // amp envelope
    if (module >= 8 && module <= 43)
        return QXVModuleIds::modulationSlotNodeTypes[(module - 8) % 4];
    if (module >= 44 && module <= 49)
        return QXVModuleIds::midiModulatorNodeTypes[module - 44];
    if (module == 50)
        return 24;
    if (module == 51)
        return 25;
    if (module == 52)
        return 0;
    if (module == 53 || module == 171)
        return 2; // the rack's input and output sends
    if (module >= 54 && module <= 170)
    {
        // Slot: input send, empty send, the ten effects, output send.
        const int position = (module - 54) % QXVModuleIds::effectSlotStride - 2;
        return position >= 0 && position < QXVModuleIds::numEffectPositions
                   ? QXVModuleIds::effectNodeTypes[position]
                   : 2;
    }
    if (module == 172)
        return 1;
    if (module == 173)
        return 26;
    return -1;
}
} // namespace QXVNodeKinds
