#pragma once

#include "constants/QXVNodeKindConstants.h"

// What every node of one type number (0 to 26) has in common: its constants
// group (state keys, channel maps), its channel counts by the node channel
// layout (audio inputs, then 94 modulation channels per modulatable
// parameter; outputs) and whether it takes and gives MIDI.
struct QXVNodeKind
{
    int nodeType = -1;
    const QXVNodeKindConstants& (*constants)() = nullptr;
    int audioInputs = 0;
    int modulatedParameters = 0;
    int outputs = 0;
    bool acceptsMidi = false;
    bool producesMidi = false;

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

// The engine's module plan: the node type of module 1 to 175, -1 for the
// graph's four ends (1, 2, 174, 175) and for any other number.
int engineNodeType(int moduleNumber) noexcept;
} // namespace QXVNodeKinds
