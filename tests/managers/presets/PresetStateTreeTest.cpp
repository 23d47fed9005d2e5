/*
 * Builds preset state trees from a newly constructed engine and checks their layout: root name,
 * section order, property names and selected values. The fixture's state() passes an already
 * filled tree to createPresetState and returns what comes back, so the checks also cover what
 * happens to old content. Some cases first change the engine, by applying a preset or editing the
 * live global properties, and then look for that change in the next tree built.
 */
#include "TessalyAudioProcessor.h"
#include "managers/presets/QXVPresetManager.h"
#include "managers/session/QXVGlobalProperties.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

using namespace tessaly::test;

namespace
{
juce::StringArray childNames(const juce::ValueTree& tree)
{
    juce::StringArray names;
    for (const auto& child : tree)
        names.add(child.getType().toString());
    return names;
}

// Properties come back in the order they were added, so comparing this list checks their order as
// well as their names.
juce::StringArray propertyNames(const juce::ValueTree& tree)
{
    juce::StringArray names;
    for (int i = 0; i < tree.getNumProperties(); ++i)
        names.add(tree.getPropertyName(i).toString());
    return names;
}

class PresetStateTree : public ::testing::Test
{
protected:
    QXVPresetActions& actions() { return processor.getPresetManager()->getPresetActions(); }
    juce::ValueTree state(bool bundle = false)
    {
        // A ValueTree's type is fixed when it is made. A result named "Tessaly" therefore means
        // the callee put a new tree into this handle instead of filling the "Stale" one.
        juce::ValueTree tree("Stale");
        tree.setProperty("old", 1, nullptr);
        actions().createPresetState(tree, bundle);
        return tree;
    }

    // Declared before the processor, so the folders are set up before the engine starts and
    // outlive it.
    ScopedTestFolders folders;
    TessalyAudioProcessor processor;
};
} // namespace

TEST_F(PresetStateTree, AFreshEngineGivesMetaAndTheSixSectionsInTheFileOrder)
{
    const auto tree = state();
    EXPECT_EQ(tree.getType().toString(), "Tessaly");
    EXPECT_EQ(tree.getNumProperties(), 0) << "the tree passed in is replaced";
    EXPECT_EQ(childNames(tree), juce::StringArray({"Meta", "App_State"}));

    const auto meta = tree.getChildWithName("Meta");
    EXPECT_EQ(propertyNames(meta), juce::StringArray({"UUID", "PRODUCT_ID", "VERSION"}));
    EXPECT_EQ(meta["UUID"].toString(), "NA");
    EXPECT_EQ(meta["PRODUCT_ID"].toString(), "tessaly");
    EXPECT_EQ(meta["VERSION"].toString(), "2.2.1");

    const auto app = tree.getChildWithName("App_State");
    EXPECT_EQ(app.getNumProperties(), 0);
    EXPECT_EQ(childNames(app),
              juce::StringArray({"Parameters", "Node_Properties", "Connections", "Processor_Group_States",
                                 "Processor_Group_Bank_States", "Global_Properties"}));

    const auto parameters = app.getChildWithName("Parameters");
    // An exact count, like the one for the nodes below: adding or removing a parameter means
    // changing it.
    EXPECT_EQ(parameters.getNumChildren(), 1533);
    for (const auto& p : parameters)
    {
        // ASSERT ends the test at the first bad parameter, which avoids up to 1533 repeated
        // failures.
        ASSERT_TRUE(p.hasProperty("unmapped_value") && p.hasProperty("mapped_value"))
            << p.getType().toString();
        const double normalised = p["unmapped_value"];
        ASSERT_TRUE(normalised >= 0.0 && normalised <= 1.0) << p.getType().toString();
    }

    const auto nodes = app.getChildWithName("Node_Properties");
    EXPECT_EQ(nodes.getNumChildren(), 171);
    EXPECT_EQ(nodes.getChild(0).getType().toString(), "QXVMacroNode_Macro_1");

    const auto groups = app.getChildWithName("Processor_Group_States");
    // Gives Mod_Slot_1 to Mod_Slot_9 and then SlotA to SlotI, 9 + 9 = 18 names; the lettered ones
    // have no underscore.
    juce::StringArray expectedGroups;
    for (int i = 1; i <= 9; ++i)
        expectedGroups.add("Mod_Slot_" + juce::String(i));
    for (char c = 'A'; c <= 'I'; ++c)
        expectedGroups.add(juce::String("Slot") + c);
    EXPECT_EQ(childNames(groups), expectedGroups);
    for (const auto& group : groups)
        EXPECT_EQ(group.getNumChildren(), 0) << "properties only";
    EXPECT_EQ(childNames(app.getChildWithName("Processor_Group_Bank_States")), juce::StringArray({"Bank1"}));

    const auto global = app.getChildWithName("Global_Properties");
    EXPECT_TRUE(global.hasProperty("OversamplingFactor"));
    EXPECT_TRUE(global.hasProperty("InternalBlockSize"));
}

TEST_F(PresetStateTree, TheMetaCarriesTheUuidOfTheLoadedPreset)
{
    auto preset = state();
    actions().applyPresetState(preset, false, "/p/x.xml", "x", "6f1c2a5e-0b7d-4c3e-9a21-5d0e8f4b7c10",
                               "User");
    EXPECT_EQ(state().getChildWithName("Meta")["UUID"].toString(), "6f1c2a5e-0b7d-4c3e-9a21-5d0e8f4b7c10");
}

TEST_F(PresetStateTree, EmbeddingAddsTheBinaryContentSectionOnlyWhenAsked)
{
    ASSERT_TRUE(processor.hasBundledContentManager());
    const auto bundled = state(true);
    EXPECT_EQ(childNames(bundled), juce::StringArray({"Meta", "App_State", "BinaryContent"}));
    EXPECT_EQ(bundled.getChildWithName("BinaryContent").getNumChildren(), 0) << "no user content in use";
    // Asking again without the flag on the same processor shows that the earlier request is not
    // remembered.
    EXPECT_EQ(state(false).getNumChildren(), 2);
}

TEST_F(PresetStateTree, EveryStateHoldsItsOwnCopyOfTheGlobalProperties)
{
    auto& live = processor.getGlobalProperties()->tree;
    live.setProperty("OversamplingFactor", 2, nullptr);
    live.setProperty("InternalBlockSize", 3, nullptr);

    const auto first = state();
    const auto second = state();
    for (const auto* tree : {&first, &second})
    {
        const auto global = tree->getChildWithName("App_State").getChildWithName("Global_Properties");
        ASSERT_TRUE(global.isValid());
        EXPECT_EQ(static_cast<int>(global["OversamplingFactor"]), 2);
        EXPECT_EQ(static_cast<int>(global["InternalBlockSize"]), 3);
    }
    // A ValueTree node has at most one parent. Had the live tree itself been added to a state, it
    // would have a parent here.
    EXPECT_FALSE(live.getParent().isValid());

    // Both states already exist when the live value changes from 2 to 1, so a state sharing the
    // live node would now read 1.
    live.setProperty("OversamplingFactor", 1, nullptr);
    for (const auto* tree : {&first, &second})
        EXPECT_EQ(static_cast<int>(tree->getChildWithName("App_State")
                                       .getChildWithName("Global_Properties")["OversamplingFactor"]),
                  2);
}
