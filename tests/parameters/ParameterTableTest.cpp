/*
 * Tests the table that turns a parameter index into a full definition. An index supplies the
 * identity: ID, module, local index and modulation channel. The row record supplies the names and
 * the value mappings, and buildParameterDefinition joins the two. Most structural tests read one
 * shared list of all definitions, while the builder tests pass hand-made rows to see each part
 * alone. The last tests pin the totals of the whole table, so adding or changing a row means
 * updating their numbers.
 */
#include "constants/QXVEnvelopeKeys.h"
#include "constants/QXVModuleIds.h"
#include "parameters/QXVChannelLookup.h"
#include "parameters/QXVParameterLayout.h"
#include "parameters/QXVParameterTable.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

namespace
{
// The valid indexes are 0 to 1532, so numRows itself serves as the first index past the end.
constexpr int numRows = 1533;

std::string text(const juce::String& s)
{
    return s.toStdString();
}

// Every row, built once for the structural checks below.
const std::vector<QXVParameterDefinition>& allRows()
{
    // The list is filled on the first call and then shared by the tests, which get it as const so
    // that none can change it for another.
    static const std::vector<QXVParameterDefinition> rows = []
    {
        std::vector<QXVParameterDefinition> built;
        for (int i = 0; i < numRows; ++i)
            built.push_back(getParameterDefinition(i));
        return built;
    }();
    return rows;
}

bool sharesText(const juce::String& a, const juce::String& b)
{
    // Copies of a juce::String share one reference-counted buffer, so equal addresses show that
    // both come from the same string. Equal text that was built separately gives false.
    return a.getCharPointer().getAddress() == b.getCharPointer().getAddress();
}

void expectAllDefault(const QXVParameterDefinition& d)
{
    // The first three names are compared with a fresh record, whatever its defaults are. The
    // remaining fields are held to fixed values, so a changed default there is noticed as well.
    const QXVParameterDefinition blank;
    EXPECT_EQ(d.shortName, blank.shortName);
    EXPECT_EQ(d.displayName, blank.displayName);
    EXPECT_EQ(d.parameterID, blank.parameterID);
    EXPECT_EQ(d.moduleNumber, 0);
    EXPECT_EQ(d.localIndex, 0);
    EXPECT_TRUE(d.localName.isEmpty());
    EXPECT_EQ(d.versionHint, 0);
    EXPECT_FALSE(d.isModulatable);
    EXPECT_EQ(d.modInputChannel, -1);
    for (const auto* name :
         {&d.modAmountID, &d.modBypassID, &d.modBiPolarID, &d.modRemapSkewID, &d.depthModRangeID})
        EXPECT_TRUE(name->isEmpty());
    EXPECT_EQ(d.defaultMappingIndex, 0);
    EXPECT_FALSE(d.hasMappingChoice);
    EXPECT_TRUE(d.mappingStateID.isNull());
    EXPECT_TRUE(d.mappings.isEmpty());
}

// The amplitude envelope's attack: seconds, or a tempo-synced rate.
QXVParameterRow attackRow()
{
    QXVParameterRow row;
    row.shortName = "Attack";
    row.displayName = "Amp Env Attack";
    row.numMappings = 2;
    // The values are kind, start, end, interval, skew and default. Times are in seconds, so the
    // default 0.0005 reads as 0.50 ms.
    row.mappings[0] = {QXVConverterKind::Time, 0.0f, 32.0f, 0.0f, 0.25f, 0.0005f};
    row.mappings[1] = {QXVConverterKind::SyncRateZeroStart, 0.0f, 28.0f, 1.0f, 1.25f, 1.0f};
    return row;
}
} // namespace

TEST(ParameterTable, LayoutsAreBuiltOnceAtLoad)
{
    getParameterDefinition(0);
    // The count is read after a lookup, so layouts built again on demand would push it above 1.
    EXPECT_EQ(QXVParameterLayouts::constructionCount(), 1);
    EXPECT_EQ(QXVParameterLayouts::find(-1), nullptr);
    EXPECT_EQ(QXVParameterLayouts::find(numRows), nullptr);
    // The layout's key and the ID list must agree on the order, because both are addressed by the
    // same index.
    EXPECT_EQ(QXVParameterLayouts::find(0)->idKey.toString(), QXVModuleIds::parameterIds()[0]);
}

TEST(ParameterTable, IndexesOutsideTheTableGiveTheDefaultRecord)
{
    for (int index : {numRows, -1, 100000})
    {
        SCOPED_TRACE(index);
        expectAllDefault(getParameterDefinition(index));
        EXPECT_EQ(findParameterRow(index), nullptr);
    }
}

TEST(ParameterTable, IdsNameTheModuleAndTheLocalName)
{
    const auto& ids = QXVModuleIds::parameterIds();
    ASSERT_EQ(ids.size(), numRows);
    for (int i = 0; i < numRows; ++i)
    {
        const auto& d = allRows()[static_cast<size_t>(i)];
        EXPECT_EQ(d.parameterID, ids[i]) << i;
        EXPECT_EQ(d.parameterID, QXVModuleIds::moduleIdForNumber(d.moduleNumber) + "_" + d.localName) << i;
        // Equal text is not enough here: the definition has to reuse the string of the ID list
        // instead of building its own.
        EXPECT_TRUE(sharesText(d.parameterID, ids[i])) << i;
    }
}

TEST(ParameterTable, LocalIndexesRunWithoutGapsPerModule)
{
    std::map<int, std::vector<int>> localIndexes;
    for (const auto& d : allRows())
        localIndexes[d.moduleNumber].push_back(d.localIndex);
    for (auto& [module, indexes] : localIndexes)
    {
        // A module's parameters need not be neighbours in the table, as module 52 shows with its
        // extra one at 1208. After sorting, a gap or a duplicate local index shifts a value away
        // from its position.
        std::sort(indexes.begin(), indexes.end());
        for (size_t i = 0; i < indexes.size(); ++i)
            EXPECT_EQ(indexes[i], static_cast<int>(i)) << "module " << module;
    }
    EXPECT_EQ(localIndexes.at(52).size(), 125u);
    EXPECT_EQ(localIndexes.count(1), 0u);
    EXPECT_EQ(localIndexes.count(53), 0u);
}

TEST(ParameterTable, MappingChoiceAndModulationWiringAgree)
{
    for (int i = 0; i < numRows; ++i)
    {
        const auto& d = allRows()[static_cast<size_t>(i)];
        SCOPED_TRACE(text(d.parameterID));
        ASSERT_FALSE(d.mappings.isEmpty());
        EXPECT_EQ(d.hasMappingChoice, d.mappings.size() >= 2);
        EXPECT_EQ(d.hasMappingChoice, !d.mappingStateID.isNull());
        if (d.hasMappingChoice)
        {
            // The key is made from the local name alone, so parameters with the same local name in
            // different modules have the same key.
            EXPECT_EQ(d.mappingStateID.toString(), d.localName + "TessalyMapping");
        }
        // The default has to point at an existing mapping, also when there is only one and the
        // index can only be 0.
        EXPECT_TRUE(d.defaultMappingIndex >= 0 && d.defaultMappingIndex < d.mappings.size());

        const juce::String* names[] = {&d.modAmountID, &d.modBypassID, &d.modBiPolarID, &d.modRemapSkewID,
                                       &d.depthModRangeID};
        const char* suffixes[] = {"ModAmount", "ModBypass", "ModBiPolar", "ModRemapSkew", "DepthModRange"};
        for (size_t k = 0; k < 5; ++k)
            EXPECT_EQ(*names[k], d.isModulatable ? d.localName + suffixes[k] : juce::String()) << suffixes[k];
        EXPECT_EQ(d.modInputChannel == -1, !d.isModulatable);
    }
}

TEST(ParameterTable, ModulationChannelsAreTheChannelMapsFirstInputs)
{
    // The channel maps are laid out from the same per-kind tables; a parameter's
    // first modulation input carries its name and source 0.
    for (const auto& d : allRows())
    {
        if (!d.isModulatable)
            continue;
        EXPECT_EQ(getInputChannelIndex(d.moduleNumber, d.localName + "ModIn0"), d.modInputChannel)
            << text(d.parameterID);
        // The 47 modulation inputs come first and the 47 depth inputs follow, so depth input 46
        // lies 47 + 46 = 93 after the first one.
        EXPECT_EQ(getInputChannelIndex(d.moduleNumber, d.localName + "ModDepthIn46"), d.modInputChannel + 93)
            << text(d.parameterID);
    }
    const auto& output = allRows()[1207];
    EXPECT_EQ(output.moduleNumber, 172);
    EXPECT_EQ(output.localIndex, 0);
    EXPECT_EQ(output.modInputChannel, 4);
    const auto& engineGain = allRows()[1208];
    EXPECT_EQ(engineGain.moduleNumber, 52);
    EXPECT_EQ(engineGain.localIndex, 124);
    // This is 7238, the start of the block that follows 77 blocks of 94 inputs.
    EXPECT_EQ(engineGain.modInputChannel, 94 * 77);
    EXPECT_EQ(allRows()[4].modInputChannel, 2); // the amp envelope's attack, behind two audio inputs
}

TEST(ParameterTable, CountsOfModulation)
{
    int modulatable = 0;
    std::set<std::string> amountIds;
    for (const auto& d : allRows())
    {
        if (!d.isModulatable)
            continue;
        ++modulatable;
        amountIds.insert(text(d.modAmountID));
    }
    EXPECT_EQ(modulatable, 1405);
    // The amount IDs come from the local name without the module, so 1405 parameters share 172 of
    // them. An amount ID alone does not identify a parameter.
    EXPECT_EQ(amountIds.size(), 172u);
}

TEST(ParameterTable, VersionHints)
{
    const std::map<int, int> later{{187, 2}, {222, 2}, {241, 2}, {260, 2}, {277, 2}, {1208, 3}};
    for (int i = 0; i < numRows; ++i)
    {
        int expected = 1;
        // The single exceptions are looked up first, then the higher limit before the lower one.
        // Index 1400 passes both limits, so testing 1209 first would give it 4 instead of 5. Index
        // 1208 gets its 3 from the map.
        if (const auto found = later.find(i); found != later.end())
            expected = found->second;
        else if (i >= 1380)
            expected = 5;
        else if (i >= 1209)
            expected = 4;
        EXPECT_EQ(allRows()[static_cast<size_t>(i)].versionHint, expected) << i;
    }
}

TEST(ParameterTable, ModulationNamesAreSharedAcrossSlots)
{
    // The attack of the envelopes in modulation slots 1 and 2 (indexes 13 and 31).
    const auto& first = allRows()[13];
    const auto& second = allRows()[31];
    ASSERT_EQ(first.localName, "Attack");
    ASSERT_EQ(second.localName, "Attack");
    EXPECT_NE(first.parameterID, second.parameterID);
    // The parameter IDs differ through their module part, but the modulation names depend only on
    // "Attack", so both slots point at one stored string.
    EXPECT_TRUE(sharesText(first.modAmountID, second.modAmountID));
    EXPECT_TRUE(sharesText(first.depthModRangeID, second.depthModRangeID));
}

// Without a row record nothing is made up: the record stays the default one.
TEST(ParameterTable, AnIndexWithoutARowRecordGetsNoInventedNamesOrMappings)
{
    for (int index : {4, 13, 500})
    {
        SCOPED_TRACE(index);
        QXVParameterDefinition d;
        // These indexes are valid, so the null row alone is what keeps the record at its defaults.
        // Not even the ID or the module number is filled in.
        buildParameterDefinition(index, nullptr, d);
        expectAllDefault(d);
        EXPECT_TRUE(d.mappings.isEmpty());
    }
}

TEST(ParameterTable, EveryCallBuildsAFreshRecord)
{
    auto first = getParameterDefinition(5);
    const auto second = getParameterDefinition(5);
    // Both records are fetched before the first is changed, so storage shared between them would
    // show up in the second.
    first.displayName = "changed";
    first.mappings.clear();
    EXPECT_NE(second.displayName, "changed");
    EXPECT_EQ(second.mappings.size(), 1);
}

TEST(ParameterTable, CopiedRecordsOwnTheirMappings)
{
    QXVParameterDefinition copy;
    {
        const auto source = getParameterDefinition(0);
        copy = source;
    }
    // The source is gone by now, so the text conversions must work from what the copy holds. Input
    // without a percent sign is still read as a percentage: "75" becomes 0.75.
    ASSERT_EQ(copy.mappings.size(), 1);
    EXPECT_EQ(copy.mappings.getReference(0).valueToText(0.25f, true), "25%");
    EXPECT_FLOAT_EQ(copy.mappings.getReference(0).textToValue("75"), 0.75f);
}

TEST(ParameterRowBuilder, WritesARowWithAMappingChoice)
{
    const auto row = attackRow();
    QXVParameterDefinition d;
    // Index 4 decides the ID, module 7, local index 0 and channel 2, while the names and both
    // mappings come from the row.
    buildParameterDefinition(4, &row, d);
    EXPECT_EQ(d.shortName, "Attack");
    EXPECT_EQ(d.displayName, "Amp Env Attack");
    EXPECT_EQ(d.parameterID, "QXVADSRNode_Amp_Adsr_Attack");
    EXPECT_EQ(d.moduleNumber, 7);
    EXPECT_EQ(d.localIndex, 0);
    EXPECT_EQ(d.modInputChannel, 2);
    EXPECT_TRUE(d.hasMappingChoice);
    EXPECT_EQ(d.defaultMappingIndex, 0);
    EXPECT_EQ(d.mappingStateID.toString(), "AttackTessalyMapping");
    const auto* sharedKey = QXVEnvelopeKeys::get().findMappingKey("Attack");
    ASSERT_NE(sharedKey, nullptr);
    // The key built from the local name must equal the one the envelope keys hold for "Attack",
    // since both name the same stored mapping choice.
    EXPECT_EQ(d.mappingStateID, *sharedKey);

    ASSERT_EQ(d.mappings.size(), 2);
    const auto& time = d.mappings.getReference(0);
    EXPECT_EQ(time.converterName.toString(), "Time");
    EXPECT_EQ(time.range.start, 0.0);
    EXPECT_EQ(time.range.end, 32.0);
    EXPECT_EQ(time.range.skew, 0.25);
    EXPECT_EQ(time.valueToText(time.defaultValue, true), "0.50 ms");
    const auto& rate = d.mappings.getReference(1);
    EXPECT_EQ(rate.converterName.toString(), "SyncRateZeroStart");
    EXPECT_EQ(rate.range.interval, 1.0);
    EXPECT_EQ(rate.range.skew, static_cast<double>(1.25f));
    // The default is a step number on the synced scale, not a time: step 1 reads as "1/128".
    EXPECT_EQ(rate.valueToText(rate.defaultValue, true), "1/128");
}

TEST(ParameterRowBuilder, SlotRowsNameTheirSlot)
{
    QXVParameterRow row;
    row.shortName = "Attack";
    row.displayName = "Mod {slot} Env Attack";
    QXVParameterDefinition slot3;
    // A modulation envelope slot spans 18 parameters, so 13 + 2 * 18 = 49 is the attack of slot 3,
    // and {slot} becomes a number.
    buildParameterDefinition(13 + 2 * 18, &row, slot3);
    EXPECT_EQ(slot3.displayName, "Mod 3 Env Attack");

    row.displayName = "FX {slot} Chorus Input";
    QXVParameterDefinition slotB;
    // Effect slots are lettered instead: 307 + 100 = 407 falls in the second slot, so {slot}
    // becomes B.
    buildParameterDefinition(307 + 100, &row, slotB);
    EXPECT_EQ(slotB.displayName, "FX B Chorus Input");
    // The row never sets numMappings, and the result is one mapping and therefore no choice.
    EXPECT_EQ(slotB.mappings.size(), 1);
    EXPECT_FALSE(slotB.hasMappingChoice);
}

// Every index has its written row.
TEST(ParameterTable, EveryIndexHasItsRow)
{
    std::vector<int> missing;
    for (int i = 0; i < numRows; ++i)
        if (findParameterRow(i) == nullptr)
            missing.push_back(i);
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(missing.empty()) << missing.size() << " indexes without a row, the first " << missing.front();
}

TEST(ParameterTable, MappingCountsOfTheFullTable)
{
    std::map<int, int> parametersByMappingCount;
    std::map<std::string, int> mappingsByKind;
    int symmetric = 0;
    for (const auto& d : allRows())
    {
        ++parametersByMappingCount[d.mappings.size()];
        for (const auto& m : d.mappings)
        {
            ++mappingsByKind[text(m.converterName.toString())];
            symmetric += m.range.symmetricSkew ? 1 : 0;
        }
    }
    // The parameter counts add up to 1533. Weighted by their mappings they give 1275 + 442 + 3 +
    // 72 + 90 = 1882, which is also the sum of the counts per kind below.
    EXPECT_EQ(parametersByMappingCount, (std::map<int, int>{{1, 1275}, {2, 221}, {3, 1}, {4, 18}, {5, 18}}));
    const std::map<std::string, int> expected{
        {"Percent", 745},
        {"Hz", 229},
        {"Decibel", 196},
        {"PercentScaled", 128},
        {"Time", 96},
        {"SyncRateZeroStart", 67},
        {"SyncRateInverted", 65},
        {"DecibelNoSilence", 45},
        {"NoteNameToMidiNote", 41},
        {"LFOShapes", 36},
        {"Generic", 33},
        {"GenericSigned", 33},
        {"Degrees", 30},
        {"ScaleDegrees", 15},
        {"FreqRatio", 14},
        {"SyncRate", 9},
        {"SyncRateWhole", 9},
        {"SyncRateTriplet", 9},
        {"SyncRateDotted", 9},
        {"SyncRateWholeInverted", 9},
        {"SyncRateTripletInverted", 9},
        {"SyncRateDottedInverted", 9},
        {"StereoPercentPlusOne", 9},
        {"NoteNameToMidiNoteBipolar", 9},
        {"SyncRateBipolar", 9},
        {"SyncRateZeroStartFree", 9},
        {"Pan", 4},
        {"TimeInverted", 2},
        {"SyncSpeed", 2},
        {"PercentScaledBipolar", 1},
        {"SyncRateBipolarInverted", 1},
    };
    EXPECT_EQ(mappingsByKind, expected);
    // This counts mappings, not parameters, so a parameter with several symmetric mappings adds
    // more than one.
    EXPECT_EQ(symmetric, 51);
}
