#include "QXVModuleIds.h"

#include "constants/QXVNodeClassNames.h"
#include "constants/QXVNodeKindConstants.h"
#include "constants/QXVParameterNames.h"

namespace QXVModuleIds
{
namespace
{
QXVConstructionCounter builds;

juce::String classNameOf(int nodeType)
{
    const auto name = QXVNodeClassNames::byType[nodeType];
    return juce::String(name.data(), name.size());
}

juce::String slotLetter(int slot)
{
    return juce::String::charToString(static_cast<juce::juce_wchar>('A' + slot));
}

// The 175 IDs in number order, by the naming rule of module IDs.
juce::StringArray makeModuleIds()
{
    juce::StringArray ids;
    ids.ensureStorageAllocated(numModules + 1);
    ids.add({}); // module numbers count from 1
    ids.add("AudioInputNode");
    ids.add("MidiInputNode");
    for (int n = 1; n <= 4; ++n)
        ids.add("QXVMacroNode_Macro_" + juce::String(n));
    ids.add("QXVADSRNode_Amp_Adsr");
    for (int n = 1; n <= 9; ++n)
        for (const int type : modulationSlotNodeTypes)
            ids.add(classNameOf(type) + "_Mod_Slot_" + juce::String(n));
    for (const int type : midiModulatorNodeTypes)
        ids.add(classNameOf(type) + "_Main");
    ids.add("QXVRootKeyboardStateNode_Main");
    ids.add("QXVMidiManipulatorNode_Main");
    ids.add("QXVTessalyNode_Main");
    ids.add("QXVStereoSendNode_Bank1_Input");
    for (int slot = 0; slot < numEffectSlots; ++slot)
    {
        const auto slotName = "_Slot" + slotLetter(slot);
        ids.add("QXVStereoSendNode" + slotName + "_Input");
        ids.add("QXVStereoSendNode" + slotName);
        for (const int type : effectNodeTypes)
            ids.add(classNameOf(type) + slotName);
        ids.add("QXVStereoSendNode" + slotName + "_Output");
    }
    ids.add("QXVStereoSendNode_Bank1_Output");
    ids.add("QXVTessalyOutputNode_Main");
    ids.add("QXVAudioPreviewNode_Main");
    ids.add("AudioOutputNode");
    ids.add("MidiOutputNode");
    jassert(ids.size() == numModules + 1);
    return ids;
}

const char* nameOf(const QXVParameterName& entry)
{
    return entry.name;
}

struct ParameterIdList
{
    const juce::StringArray& modules;
    juce::StringArray ids;

    template <typename Name> void add(int moduleNumber, const Name* names, std::size_t count)
    {
        const auto prefix = modules[moduleNumber] + "_";
        for (std::size_t i = 0; i < count; ++i)
            ids.add(prefix + nameOf(names[i]));
    }

    template <typename Name, std::size_t N> void add(int moduleNumber, const Name (&names)[N])
    {
        add(moduleNumber, &names[0], N);
    }
};

// The parameter table's order: modulators, keyboard, manipulator, synth, the
// first eight effects slot by slot, the two gains, then shifters and flangers.
juce::StringArray makeParameterIds(const juce::StringArray& modules)
{
    namespace names = QXVParameterNames;
    ParameterIdList list{modules, {}};
    list.ids.ensureStorageAllocated(numParameters);

    for (int n = 1; n <= 4; ++n)
        list.add(2 + n, names::macro);
    list.add(7, names::envelope);
    for (int n = 1; n <= 9; ++n)
    {
        list.add(modulationSlotModuleNumber(n, 0), names::envelope);
        list.add(modulationSlotModuleNumber(n, 1), names::morphingLfo);
        list.add(modulationSlotModuleNumber(n, 2), names::drawnCurve);
        list.add(modulationSlotModuleNumber(n, 3), names::envelopeFollower);
    }
    list.add(50, names::keyboard);
    list.add(51, names::midiManipulator);
    list.add(52, &names::synth[0], names::synthMainBlockSize);
    for (int slot = 0; slot < numEffectSlots; ++slot)
    {
        list.add(effectModuleNumber(chorusPosition, slot), names::chorus);
        list.add(effectModuleNumber(delayPosition, slot), names::delay);
        list.add(effectModuleNumber(filterPosition, slot), names::filter);
        list.add(effectModuleNumber(eqPosition, slot), names::eq);
        list.add(effectModuleNumber(distortionPosition, slot), names::distortion);
        list.add(effectModuleNumber(phaserPosition, slot), names::phaser);
        list.add(effectModuleNumber(reverbPosition, slot), names::reverb);
        list.add(effectModuleNumber(compressorPosition, slot), names::compressor);
    }
    list.add(172, names::synthOutput);
    list.add(52, &names::synth[names::synthMainBlockSize],
             std::size(names::synth) - names::synthMainBlockSize);
    for (int slot = 0; slot < numEffectSlots; ++slot)
        list.add(effectModuleNumber(shifterPosition, slot), names::shifter);
    for (int slot = 0; slot < numEffectSlots; ++slot)
        list.add(effectModuleNumber(flangerPosition, slot), names::flanger);

    jassert(list.ids.size() == numParameters);
    return std::move(list.ids);
}

struct Group
{
    juce::StringArray ids;
    std::map<juce::String, int> numberById;
    juce::StringArray parameters;

    Group()
    {
        builds.count();
        ids = makeModuleIds();
        for (int number = 1; number <= numModules; ++number)
            numberById.emplace(ids[number], number);
        parameters = makeParameterIds(ids);
    }
};

const Group& group()
{
    static const Group instance;
    return instance;
}
} // namespace

const juce::StringArray& moduleIds()
{
    return group().ids;
}

juce::String moduleIdForNumber(int moduleNumber)
{
    return group().ids[moduleNumber];
}

const juce::StringArray& parameterIds()
{
    return group().parameters;
}

int constructionCount()
{
    return builds.get();
}
} // namespace QXVModuleIds

const std::map<juce::String, int>& moduleNumberById()
{
    return QXVModuleIds::group().numberById;
}

int moduleIndexForName(juce::String moduleId)
{
    const auto& map = moduleNumberById();
    const auto found = map.find(moduleId);
    return found != map.end() ? found->second : -1;
}
