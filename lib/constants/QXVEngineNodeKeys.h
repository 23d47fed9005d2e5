#pragma once

#include "constants/QXVNodeKindConstants.h"

// Node kinds of the engine: the keyboard state, the stereo send stages, the
// reverb and shifter effects and the three modulation-slot modulators beside
// the envelope. One group per kind serves every module of that kind.
QXV_DECLARE_NODE_KIND_GROUP(QXVKeyboardStateKeys) // QXVRootKeyboardStateNode, module 50
QXV_DECLARE_NODE_KIND_GROUP(QXVStereoSendKeys)    // QXVStereoSendNode, modules 53, 54/55/66 + 13s, 171
QXV_DECLARE_NODE_KIND_GROUP(QXVReverbKeys)        // QXVPlenthReverbNode, modules 62 + 13s
QXV_DECLARE_NODE_KIND_GROUP(QXVDrawnEnvelopeKeys) // QXVSynthClickableEnvelopeNode, modules 10 + 4(n - 1)
QXV_DECLARE_NODE_KIND_GROUP(QXVFollowerKeys)      // QXVSynthEnvelopeFollowerNode, modules 11 + 4(n - 1)
QXV_DECLARE_NODE_KIND_GROUP(QXVMorphingLfoKeys)   // QXVSynthMorphingLFONode, modules 9 + 4(n - 1)
QXV_DECLARE_NODE_KIND_GROUP(QXVShifterKeys)       // QXVGraddoShifterNode, modules 64 + 13s

// The active-mapping properties that a state reset writes, with the range
// index written (an int). A mapping key of the group without a row here is
// reset to its parameter definition's default mapping, as in every other node
// kind. Reads go through readActiveMappingIndex: a state without the property
// selects range 0, whatever a reset would write.
namespace QXVKeyboardStateKeys
{
const QXVStateKeyTable& mappingResets();
}
namespace QXVStereoSendKeys
{
const QXVStateKeyTable& mappingResets();
}
namespace QXVReverbKeys
{
const QXVStateKeyTable& mappingResets();

// The rows of the reverb's state keys, in table order.
enum StateRow : int
{
    DuckAmount,
    DuckTime,
    PredelaySync,
    PredelayTimeSeconds,
    PredelayTimeSyncRate,
    InputSendMode,
    OutputLimiterMode,
    numStateRows
};
} // namespace QXVReverbKeys
namespace QXVDrawnEnvelopeKeys
{
const QXVStateKeyTable& mappingResets();
}
namespace QXVFollowerKeys
{
const QXVStateKeyTable& mappingResets();
}
namespace QXVMorphingLfoKeys
{
const QXVStateKeyTable& mappingResets();
}
namespace QXVShifterKeys
{
const QXVStateKeyTable& mappingResets();
}

// The stored index of an active-mapping property as an int, 0 when absent, not
// a number or not finite (huge numbers are limited). Clamping to the parameter's ranges is the parameter's
// job.
int readActiveMappingIndex(const juce::ValueTree& state, const juce::Identifier& mappingKey);

// The follower's "FollowerSource": the position of the chosen entry of the
// editor's source menu (submenu entries counted, separators not).
namespace QXVFollowerKeys
{
// Values 0 .. 10 follow a voice signal; 11 is the sidechain input.
inline constexpr int sidechainSource = 11;
inline constexpr int numSources = 12;
// What the synth uses for any stored value of 12 or more: no signal, not per voice.
inline constexpr int unfollowedSource = 12;

// The menu texts by value: "Engine out", the five "  ... Post" (two leading
// blanks), the five "... Pre", "Sidechain".
const juce::StringArray& sourceMenuTexts();
// The two submenus, "Post Level" (values 1 .. 5) and "Pre Level" (6 .. 10).
const juce::StringArray& sourceSubmenuNames();

// Menu item ID of a value: v + 1 for 0 .. 10, 13 for the sidechain; 0 (no
// item) for anything else. No item has ID 12.
int sourceMenuItemId(int source) noexcept;
// The value of a menu item ID, -1 for an ID no item has.
int sourceForMenuItemId(int itemId) noexcept;

// The stored value: 0 when absent, not a number or negative; larger values are
// kept (the editor then shows no item).
int readSource(const juce::ValueTree& state);
// The value the synth node follows: readSource limited to 0 .. 12.
int sourceForSynth(const juce::ValueTree& state);
// Whether the synth feeds this source per voice (below the sidechain).
constexpr bool isFollowedPerVoice(int synthSource) noexcept
{
    return synthSource >= 0 && synthSource < sidechainSource;
}

// "InvertLevel" as a switch; it is written as the int 0 and read as a bool.
bool readInvertLevel(const juce::ValueTree& state);
} // namespace QXVFollowerKeys

// Builds the seven groups and their reset rows (at load, from initSharedConstants).
void initEngineNodeKeys();
