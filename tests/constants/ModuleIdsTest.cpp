/*
 * Pins the numbering of the 175 modules and the table of 1533 parameter IDs that is built on it.
 * The module tests check the map in both directions, from ID to number and back, and its order.
 * The parameter tests find the owner of an entry through moduleOfParameter, which reads the same
 * map, so a wrong module ID shows up there as well. Positions and counts are written out as
 * numbers: moving, adding or removing an entry breaks them on purpose.
 */
#include "constants/QXVModuleIds.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>

namespace
{
// Gives the regex functions and the failure messages a std::string.
std::string text(const juce::String& s)
{
    return s.toStdString();
}

// Rule 1: node class, "_" and instance name; the graph's four ends have no class.
bool followsModuleIdRule(const juce::String& id)
{
    // Static, so the pattern is compiled once and not for each of the 175 IDs. Instance names are
    // a closed list: QXVStereoSendNode_SlotA_Input fits, while a slot J or a tenth modulation slot
    // does not.
    static const std::regex rule("^(AudioInputNode|MidiInputNode|AudioOutputNode|MidiOutputNode|"
                                 "QXV[A-Za-z]+Node_(Macro_[1-4]|Amp_Adsr|Mod_Slot_[1-9]|Main|Slot[A-I]|"
                                 "Slot[A-I]_Input|Slot[A-I]_Output|Bank1_Input|Bank1_Output))$");
    return std::regex_match(text(id), rule);
}

// The module a parameter ID belongs to: the longest module ID followed by "_".
int moduleOfParameter(const juce::String& parameterId)
{
    // The longest match wins because one module ID can begin another: a text starting with
    // QXVStereoSendNode_SlotA_Input_ also starts with QXVStereoSendNode_SlotA_. Two different IDs
    // of equal length cannot both begin the same text, so ties do not arise. The result stays -1
    // when no module fits.
    int best = -1;
    int bestLength = 0;
    for (const auto& [moduleId, number] : moduleNumberById())
        if (moduleId.length() > bestLength && parameterId.startsWith(moduleId + "_"))
        {
            best = number;
            bestLength = moduleId.length();
        }
    return best;
}
} // namespace

TEST(ModuleIds, MapIsABijectionOntoTheModuleNumbers)
{
    const auto& map = moduleNumberById();
    // An assertion that ends the test, since begin() and rbegin() of the set further down must not
    // be read when it is empty.
    ASSERT_EQ(map.size(), 175u);

    std::set<int> numbers;
    for (const auto& [id, number] : map)
    {
        EXPECT_TRUE(followsModuleIdRule(id)) << text(id);
        // The way back from number to ID has to give the key that led to the number.
        EXPECT_EQ(QXVModuleIds::moduleIdForNumber(number), id);
        numbers.insert(number);
    }
    // 175 distinct whole numbers with 1 as the smallest and 175 as the largest can only be 1 to
    // 175 without a gap.
    EXPECT_EQ(numbers.size(), 175u);
    EXPECT_EQ(*numbers.begin(), 1);
    EXPECT_EQ(*numbers.rbegin(), 175);
}

TEST(ModuleIds, MapIsOrderedByTheFrameworkStringComparison)
{
    // Points at the key inside the map, which stays in place while the loop moves on. The
    // comparison is strict, so equal neighbours would fail too.
    const juce::String* previous = nullptr;
    for (const auto& entry : moduleNumberById())
    {
        if (previous != nullptr)
        {
            EXPECT_TRUE(*previous < entry.first) << text(*previous) << " / " << text(entry.first);
        }
        previous = &entry.first;
    }
}

TEST(ModuleIds, LooksUpExactIds)
{
    const std::pair<const char*, int> cases[] = {
        {"AudioInputNode", 1},
        {"MidiInputNode", 2},
        {"QXVMacroNode_Macro_1", 3},
        {"QXVMacroNode_Macro_4", 6},
        {"QXVADSRNode_Amp_Adsr", 7},
        {"QXVADSRNode_Mod_Slot_1", 8},
        {"QXVSynthMorphingLFONode_Mod_Slot_1", 9},
        {"QXVSynthEnvelopeFollowerNode_Mod_Slot_9", 43},
        {"QXVMidiModKeyTrackNode_Main", 44},
        {"QXVMidiModLiftNoteOffNode_Main", 49},
        {"QXVRootKeyboardStateNode_Main", 50},
        {"QXVMidiManipulatorNode_Main", 51},
        {"QXVTessalyNode_Main", 52},
        {"QXVStereoSendNode_Bank1_Input", 53},
        {"QXVStereoSendNode_SlotA_Input", 54},
        {"QXVStereoSendNode_SlotA", 55},
        {"QXVTarvoChorusNode_SlotA", 56},
        {"QXVSarnetFlangerNode_SlotA", 65},
        {"QXVStereoSendNode_SlotA_Output", 66},
        {"QXVNimbrelDelayNode_SlotC", 83},
        {"QXVStereoSendNode_SlotI_Input", 158},
        {"QXVStereoSendNode_SlotI_Output", 170},
        {"QXVStereoSendNode_Bank1_Output", 171},
        {"QXVTessalyOutputNode_Main", 172},
        {"QXVAudioPreviewNode_Main", 173},
        {"AudioOutputNode", 174},
        {"MidiOutputNode", 175},
        {"QXVNimbrelDelayNode_SlotJ", -1},
        {"qxvtessalynode_main", -1},
        {"QXVTessalyNode_Main ", -1},
        {"QXVTessalyNode", -1},
        {"", -1},
    };
    for (const auto& [id, number] : cases)
        EXPECT_EQ(moduleIndexForName(id), number) << id;
}

TEST(ModuleIds, NamedModuleNumbersAreTheirModules)
{
    // These constants are used as bare numbers, so each is tied here to the ID it must stand for.
    const std::pair<int, const char*> cases[] = {
        {QXVModuleIds::midiInputModule, "MidiInputNode"},
        {QXVModuleIds::midiManipulatorModule, "QXVMidiManipulatorNode_Main"},
        {QXVModuleIds::synthModule, "QXVTessalyNode_Main"},
        {QXVModuleIds::midiOutputModule, "MidiOutputNode"},
    };
    for (const auto& [number, id] : cases)
        EXPECT_EQ(QXVModuleIds::moduleIdForNumber(number), juce::String(id)) << number;
}

TEST(ParameterIds, HasTheTableSizeAndDistinctEntries)
{
    const auto& ids = QXVModuleIds::parameterIds();
    ASSERT_EQ(ids.size(), 1533);
    std::set<juce::String> distinct(ids.begin(), ids.end());
    EXPECT_EQ(distinct.size(), 1533u);
}

TEST(ParameterIds, PinnedEntries)
{
    const std::pair<int, const char*> cases[] = {
        {0, "QXVMacroNode_Macro_1_Macro"},
        {3, "QXVMacroNode_Macro_4_Macro"},
        {4, "QXVADSRNode_Amp_Adsr_Attack"},
        {12, "QXVADSRNode_Amp_Adsr_EnvLevel"},
        {13, "QXVADSRNode_Mod_Slot_1_Attack"},
        {22, "QXVSynthMorphingLFONode_Mod_Slot_1_Rate"},
        {174, "QXVSynthEnvelopeFollowerNode_Mod_Slot_9_Level"},
        {175, "QXVRootKeyboardStateNode_Main_Pitchbend"},
        {177, "QXVMidiManipulatorNode_Main_ARP_Rate"},
        {182, "QXVMidiManipulatorNode_Main_CHORD_Strum"},
        {183, "QXVTessalyNode_Main_GranularOctaveTune"},
        {253, "QXVTessalyNode_Main_Wavetable2UnisonDetune"},
        {306, "QXVTessalyNode_Main_Filter2Morph"},
        {307, "QXVTarvoChorusNode_SlotA_InputGain"},
        {318, "QXVNimbrelDelayNode_SlotA_InputGain"},
        {345, "QXVVelkorEQNode_SlotA_WetDry"},
        {406, "QXVQuillaneCompressorNode_SlotA_ChannelLinkAmount"},
        {1206, "QXVQuillaneCompressorNode_SlotI_ChannelLinkAmount"},
        {1207, "QXVTessalyOutputNode_Main_OutputGain"},
        {1208, "QXVTessalyNode_Main_EngineOutputGain"},
        {1209, "QXVGraddoShifterNode_SlotA_InputGain"},
        {1379, "QXVGraddoShifterNode_SlotI_FeedbackFilterBandWidth"},
        {1380, "QXVSarnetFlangerNode_SlotA_InputGain"},
        {1532, "QXVSarnetFlangerNode_SlotI_RootNote"},
    };
    const auto& ids = QXVModuleIds::parameterIds();
    for (const auto& [index, id] : cases)
        EXPECT_EQ(ids[index], id) << index;
}

// Every entry is its module's ID, "_" and a parameter name; each module's
// parameters stand together (the synth's last one apart, behind the output node's).
TEST(ParameterIds, EachModuleOwnsOneRunOfTheTable)
{
    const auto& ids = QXVModuleIds::parameterIds();
    // Each list is filled in rising order because i only goes up; the checks on front() and back()
    // depend on that.
    std::map<int, std::vector<int>> indexesByModule;
    for (int i = 0; i < ids.size(); ++i)
    {
        const int module = moduleOfParameter(ids[i]);
        // Stops before -1 can be used as a module number in the next line.
        ASSERT_NE(module, -1) << text(ids[i]);
        // The 1 skips the underscore: QXVMacroNode_Macro_1_Macro leaves Macro.
        const auto name = ids[i].substring(QXVModuleIds::moduleIdForNumber(module).length() + 1);
        EXPECT_TRUE(name.isNotEmpty() &&
                    name.containsOnly("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_"))
            << text(ids[i]);
        indexesByModule[module].push_back(i);
    }

    for (const auto& [module, indexes] : indexesByModule)
    {
        // In a rising list without repeats, last minus first plus one equals the size only if no
        // index is skipped; 4 to 12 gives 9 for nine entries.
        const bool contiguous = indexes.back() - indexes.front() + 1 == static_cast<int>(indexes.size());
        // The synth has two parts. Positions 0 and 123 hold 183 and 306, exactly 123 apart, so the
        // entries between them have no gap; its last one stands alone at 1208.
        if (module == 52)
        {
            EXPECT_EQ(indexes.front(), 183);
            EXPECT_EQ(indexes[123], 306);
            EXPECT_EQ(indexes.back(), 1208);
        }
        else
            EXPECT_TRUE(contiguous) << module;
    }
}

TEST(ParameterIds, CountsPerModuleKind)
{
    using namespace QXVModuleIds;
    std::map<int, int> counts;
    for (const auto& id : parameterIds())
        ++counts[moduleOfParameter(id)];

    // Asks count() first, so a module without parameters gives 0 and no empty entry is added to
    // the map.
    const auto countOf = [&counts](int module) { return counts.count(module) != 0 ? counts[module] : 0; };
    for (int module = 3; module <= 6; ++module)
        EXPECT_EQ(countOf(module), 1);
    EXPECT_EQ(countOf(7), 9);
    // The four modules of a modulation slot have 9 + 4 + 2 + 3 = 18 parameters, so nine slots make
    // 162.
    for (int n = 1; n <= 9; ++n)
    {
        EXPECT_EQ(countOf(modulationSlotModuleNumber(n, 0)), 9);
        EXPECT_EQ(countOf(modulationSlotModuleNumber(n, 1)), 4);
        EXPECT_EQ(countOf(modulationSlotModuleNumber(n, 2)), 2);
        EXPECT_EQ(countOf(modulationSlotModuleNumber(n, 3)), 3);
    }
    for (int module = 44; module <= 49; ++module)
        EXPECT_EQ(countOf(module), 0);
    EXPECT_EQ(countOf(50), 2);
    EXPECT_EQ(countOf(51), 6);
    EXPECT_EQ(countOf(52), 125);
    // Indexed by the effect's position within a slot. The sum is 136, and nine slots give 1224;
    // with 4 + 9 + 162 + 2 + 6 + 125 + 1 for the other modules that makes the table's 1533.
    const int perEffect[numEffectPositions] = {11, 14, 11, 8, 12, 14, 17, 13, 19, 17};
    for (int slot = 0; slot < numEffectSlots; ++slot)
    {
        for (int position = 0; position < numEffectPositions; ++position)
            EXPECT_EQ(countOf(effectModuleNumber(position, slot)), perEffect[position])
                << slot << "/" << position;
        // The slot's own three send modules, 54, 55 and 66 in slot A, carry no parameters.
        EXPECT_EQ(countOf(54 + effectSlotStride * slot), 0);
        EXPECT_EQ(countOf(55 + effectSlotStride * slot), 0);
        EXPECT_EQ(countOf(66 + effectSlotStride * slot), 0);
    }
    EXPECT_EQ(countOf(172), 1);
    for (const int module : {1, 2, 53, 171, 173, 174, 175})
        EXPECT_EQ(countOf(module), 0);
}
