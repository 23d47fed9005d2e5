/*
 * Translates channel names to indexes and back through one static table that holds two map
 * pointers for each module number. Registration fills the table, and the four public lookups hand
 * a direction flag to a shared helper, which answers the graph ends from the number text alone and
 * otherwise searches the table. The shared registration runs its body once, so entries replaced or
 * removed later stay that way. Nothing here locks, so registration and lookup must not overlap on
 * different threads.
 */
#include "QXVChannelLookup.h"

#include "constants/QXVDelayKeys.h"
#include "constants/QXVEffectKeys.h"
#include "constants/QXVEngineNodeKeys.h"
#include "constants/QXVEnvelopeKeys.h"
#include "constants/QXVModulatorKeys.h"
#include "constants/QXVModuleIds.h"
#include "constants/QXVSharedConstants.h"
#include "constants/QXVSynthKeys.h"
#include "parameters/QXVParameterConstants.h"

#include <array>
#include <limits>

namespace
{
// The two pointers are set together and cleared together, so an entry is either complete or empty.
struct ModuleMaps
{
    const QXVChannelMaps* inputs = nullptr;
    const QXVChannelMaps* outputs = nullptr;
};

using Registry = std::array<ModuleMaps, QXVModuleIds::numModules + 1>;

// Function-local, so the table exists at its first use even when a registration runs during the
// static initialisation of another source file. Entry 0 stays unused, which lets a module number
// index the array directly.
Registry& registry()
{
    static Registry modules{};
    return modules;
}

bool isGraphEnd(int moduleNumber)
{
    return moduleNumber == 1 || moduleNumber == 2 || moduleNumber == 174 || moduleNumber == 175;
}

bool isModuleNumber(int moduleNumber)
{
    return moduleNumber >= 1 && moduleNumber <= QXVModuleIds::numModules;
}

// The static's initialiser calls initParameterConstants once, at the first lookup. Nothing in that
// call may look up a name, as re-entering the initialiser is undefined behaviour; registration
// avoids this by using registry() directly.
const QXVChannelMaps* mapsOf(int moduleNumber, bool inputs)
{
    // The shared kinds register while the library loads; this also links that
    // step into any program that uses the lookups without the processor.
    static const bool sharedKindsRegistered = (initParameterConstants(), true);
    juce::ignoreUnused(sharedKindsRegistered);

    if (!isModuleNumber(moduleNumber))
        return nullptr;
    const auto& entry = registry()[static_cast<size_t>(moduleNumber)];
    return inputs ? entry.inputs : entry.outputs;
}

// The index that juce::String(int) writes as this text, -1 for any other text:
// an optional minus sign and digits without leading zeros ("-0" is no index).
int parseCanonicalIndex(const juce::String& text)
{
    const bool negative = text.startsWithChar('-');
    const int first = negative ? 1 : 0;
    const int length = text.length();
    // The first test refuses empty text and a lone "-", the second "07" and "-07", the third "-0".
    // A plain "0" passes, because its length is not above first + 1.
    if (length == first || (length > first + 1 && text[first] == '0') || (negative && text[first] == '0'))
        return -1;
    long long value = 0;
    for (int i = first; i < length; ++i)
    {
        const auto c = text[i];
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
        // Tested after each digit, so value cannot overflow however long the text is. The limit is
        // 2147483647, or 2147483648 after a minus sign, which lets the lowest int through.
        if (value > static_cast<long long>(std::numeric_limits<int>::max()) + (negative ? 1 : 0))
            return -1;
    }
    // Negated while still long long, since 2147483648 does not fit an int before its sign is
    // applied.
    return static_cast<int>(negative ? -value : value);
}

juce::String nameFromMaps(int moduleNumber, int index, bool inputs)
{
    if (isGraphEnd(moduleNumber))
        return juce::String(index);
    if (const auto* maps = mapsOf(moduleNumber, inputs))
    {
        const auto found = maps->names.find(index);
        if (found != maps->names.end())
            return found->second;
    }
    return channelLookupErrorText();
}

int indexFromMaps(int moduleNumber, const juce::String& name, bool inputs)
{
    if (isGraphEnd(moduleNumber))
        return parseCanonicalIndex(name);
    if (const auto* maps = mapsOf(moduleNumber, inputs))
    {
        const auto found = maps->indexes.find(name);
        if (found != maps->indexes.end())
            return found->second;
    }
    return -1;
}

void registerForModules(std::initializer_list<int> moduleNumbers, const QXVNodeKindConstants& group)
{
    for (const int moduleNumber : moduleNumbers)
        registerModuleChannelMaps(moduleNumber, group.inputChannels, group.outputChannels);
}

// One group serves a kind in each slot, so its channel names are the same in all of them.
void registerForEffectSlots(int position, const QXVNodeKindConstants& group)
{
    for (int slot = 0; slot < QXVModuleIds::numEffectSlots; ++slot)
        registerModuleChannelMaps(QXVModuleIds::effectModuleNumber(position, slot), group.inputChannels,
                                  group.outputChannels);
}
} // namespace

const juce::String& channelLookupErrorText()
{
    static const juce::String error("ERROR");
    return error;
}

void registerModuleChannelMaps(int moduleNumber, const QXVChannelMaps& inputs, const QXVChannelMaps& outputs)
{
    // The graph's own ends name their channels by number.
    jassert(isModuleNumber(moduleNumber) && !isGraphEnd(moduleNumber));
    // jassert is compiled out of release builds, so the same condition guards the write: module 0
    // or 2 is simply ignored there.
    if (!isModuleNumber(moduleNumber) || isGraphEnd(moduleNumber))
        return;
    registry()[static_cast<size_t>(moduleNumber)] = {&inputs, &outputs};
}

void unregisterModuleChannelMaps(int moduleNumber)
{
    // Graph ends need no test of their own: their entries are never filled, so clearing one
    // changes nothing.
    if (isModuleNumber(moduleNumber))
        registry()[static_cast<size_t>(moduleNumber)] = {};
}

namespace
{
// The engine unit's own kinds: the keyboard state, sends, reverb, shifter and the modulators of the slots.
void registerEngineChannelMaps()
{
    using namespace QXVModuleIds;

    const auto registerGroup = [](int moduleNumber, const QXVNodeKindConstants& group)
    { registerModuleChannelMaps(moduleNumber, group.inputChannels, group.outputChannels); };

    registerGroup(50, QXVKeyboardStateKeys::get());

    const auto& send = QXVStereoSendKeys::get();
    registerGroup(53, send);
    for (int slot = 0; slot < numEffectSlots; ++slot)
    {
        // Each slot's input stage, empty stage and output stage.
        const int slotBase = 54 + effectSlotStride * slot;
        // In slot 0 these three are modules 54, 55 and 66.
        registerGroup(slotBase, send);
        registerGroup(slotBase + 1, send);
        registerGroup(slotBase + 12, send);
        registerGroup(effectModuleNumber(reverbPosition, slot), QXVReverbKeys::get());
        registerGroup(effectModuleNumber(shifterPosition, slot), QXVShifterKeys::get());
    }
    registerGroup(171, send);

    // Kinds 1 to 3 of the nine modulation slots; kind 0, the envelope, is registered by
    // registerSharedChannelMaps.
    for (int n = 1; n <= 9; ++n)
    {
        registerGroup(modulationSlotModuleNumber(n, 1), QXVMorphingLfoKeys::get());
        registerGroup(modulationSlotModuleNumber(n, 2), QXVDrawnEnvelopeKeys::get());
        registerGroup(modulationSlotModuleNumber(n, 3), QXVFollowerKeys::get());
    }
}
} // namespace

void registerSharedChannelMaps()
{
    // Once per process: a later call (every processor construction) must not
    // undo registrations made since.
    static bool registered = false;
    if (registered)
        return;
    registered = true;

    using namespace QXVModuleIds;

    // Called only to build the static text now instead of at the first failed lookup.
    channelLookupErrorText();
    registerForModules({3, 4, 5, 6}, QXVMacroKeys::get());
    registerForModules({7}, QXVEnvelopeKeys::get());
    for (int n = 1; n <= 9; ++n)
        registerForModules({modulationSlotModuleNumber(n, 0)}, QXVEnvelopeKeys::get());
    registerForModules({44}, QXVMidiModKeyTrackKeys::get());
    registerForModules({45}, QXVMidiModStrikeVelocityKeys::get());
    registerForModules({46}, QXVMidiModGlidePitchKeys::get());
    registerForModules({47}, QXVMidiModSlideModWheelKeys::get());
    registerForModules({48}, QXVMidiModPressureAfterTouchKeys::get());
    registerForModules({49}, QXVMidiModLiftNoteOffKeys::get());
    registerForModules({51}, QXVMidiManipulatorKeys::get());
    registerForModules({52}, QXVSynthKeys::get());
    registerForEffectSlots(chorusPosition, QXVChorusKeys::get());
    registerForEffectSlots(delayPosition, QXVDelayKeys::get());
    registerForEffectSlots(filterPosition, QXVFilterKeys::get());
    registerForEffectSlots(eqPosition, QXVEQKeys::get());
    registerForEffectSlots(distortionPosition, QXVDistortionKeys::get());
    registerForEffectSlots(phaserPosition, QXVPhaserKeys::get());
    registerForEffectSlots(compressorPosition, QXVCompressorKeys::get());
    registerForEffectSlots(flangerPosition, QXVFlangerKeys::get());
    registerForModules({172}, QXVSynthOutputKeys::get());
    registerForModules({173}, QXVPreviewNodeKeys::get());
    registerEngineChannelMaps();
}

bool hasModuleChannelMaps(int moduleNumber)
{
    // Looking at the inputs is enough, as both pointers change together.
    return mapsOf(moduleNumber, true) != nullptr;
}

// For a graph end the direction makes no difference: nameFromMaps answers before it reads the
// flag.
juce::String getInputChannelName(int moduleNumber, int channelIndex)
{
    return nameFromMaps(moduleNumber, channelIndex, true);
}

juce::String getOutputChannelName(int moduleNumber, int channelIndex)
{
    return nameFromMaps(moduleNumber, channelIndex, false);
}

int getInputChannelIndex(int moduleNumber, const juce::String& channelName)
{
    return indexFromMaps(moduleNumber, channelName, true);
}

int getOutputChannelIndex(int moduleNumber, const juce::String& channelName)
{
    return indexFromMaps(moduleNumber, channelName, false);
}
