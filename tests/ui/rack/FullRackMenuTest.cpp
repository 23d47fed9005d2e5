/*
 * Drives the rack preset strip as a user would, through button clicks and answered file choosers
 * and menus, then checks the bank, its slots and the files on disk. Each test has its own
 * processor instance and a strip for bank 0, while the preset folder is one place on disk that
 * they share. Clicks take effect through the message loop, so a test has to let the loop run
 * between an action and its check. The rack's nine slots are the processor groups 9 to 17, and a
 * routing is an ordering of those ids.
 */
#include "ui/FileChooserHook.h"
#include "ui/MenuHook.h"
#include "ui/UiTestSupport.h"

#include "constants/QXVEffectHelpTexts.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVNodeStateIds.h"
#include "core/QXVFileChoosers.h"
#include "core/QXVSupportFolders.h"
#include "core/QXVTextCase.h"
#include "graph/QXVNodeHandler_Parameters.h"
#include "graph/QXVProcessorGroup.h"
#include "graph/QXVProcessorNodeBase.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "managers/modulation/QXVParameter.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "support/TestJobs.h"
#include "ui/rack/QXVFullRackMenu.h"
#include "ui/rack/QXVTessalyEffectSelector.h"

using namespace tessaly::test::ui;
using tessaly::test::runMessageLoopFor;

namespace
{
// These are nodeType values, not positions in a group; indexOfType turns one into the position
// that setActiveSlot takes.
constexpr int reverbType = 3;
constexpr int chorusType = 4;

class FullRackMenuTest : public ::testing::Test
{
protected:
    // Presets left by an interrupted run go first, before a strip can list them. The jobs get up
    // to 20 s to finish, so that none changes the state a test starts from. If the wait fails,
    // gtest skips the test body but still runs TearDown.
    void SetUp() override
    {
        folder().deleteRecursively();
        instance = std::make_unique<Instance>(std::make_unique<CountingProcessor>());
        ASSERT_TRUE(tessaly::test::waitUntilNoJobs(*pi()->getThreadPoolManager(), 20000));
        menu = std::make_unique<QXVFullRackMenu>(pi(), 0);
        // The layout test's pixel positions hold for this size only.
        menu->setBounds(0, 0, 226, 36);
    }
    void TearDown() override
    {
        // The strip goes before the instance because it was given a pointer to the instance's
        // processor. The folder is emptied last, once nothing is left that could write to it.
        menu.reset();
        instance.reset();
        folder().deleteRecursively();
    }

    static juce::File folder() { return getUserSubPresetsFolder(QXVFullRackMenu::kindName); }
    QXVProcessorInterface* pi() { return instance->processor.get(); }
    // The cast holds because SetUp builds the instance around a CountingProcessor.
    CountingProcessor& counting() { return static_cast<CountingProcessor&>(*instance->processor); }
    QXVProcessorGroupBank& bank() { return *pi()->getAudioGraphManager()->getProcessorGroupBank(0); }
    QXVProcessorGroup& group(int id) { return *pi()->getAudioGraphManager()->getProcessorGroup(id); }

    // Gives the position within this group's members, the same number a preset stores as
    // ActiveSlot, or -1 if the group has no effect of that type.
    int indexOfType(QXVProcessorGroup& g, int type)
    {
        for (int i = 0; i < g.members.size(); ++i)
            if (g.members[i]->nodeType == type)
                return i;
        return -1;
    }

    // Saves the rack through the strip's save button and the chooser.
    void saveAs(const juce::String& name)
    {
        // The hook has to exist before the click so that the chooser lands in its pending list. A
        // failed ASSERT here leaves only this helper, not the calling test, so callers check the
        // file or the names afterwards.
        FileChooserHook hook;
        click(*menu->saveButton);
        ASSERT_EQ(hook.pending.size(), 1u);
        hook.answer(folder().getChildFile(name + ".xml"));
        runMessageLoopFor(20);
    }

    // A click as the framework delivers it (triggerClick posts it).
    static void click(juce::Button& button)
    {
        button.triggerClick();
        runMessageLoopFor(20);
    }

    // Reads the routing in its serialised form, so two states can be compared as text.
    juce::String routingText() { return bank().toValueTree().getProperty(bank().routingKey).toString(); }

    // Declared before the strip: members are destroyed in reverse order, so the strip would go
    // first even without TearDown.
    std::unique_ptr<Instance> instance;
    std::unique_ptr<QXVFullRackMenu> menu;
};

TEST_F(FullRackMenuTest, ANewRackShowsDefaultAndTheStripLaysOutItsFiveButtons)
{
    EXPECT_EQ(menu->nameButton->getButtonText(), "Default");
    // The middle three buttons adjoin without gaps: 37 + 20 = 57 starts the name, 57 + 112 = 169
    // starts next, and 169 + 20 = 189 starts save.
    EXPECT_EQ(menu->powerButton->getBounds(), juce::Rectangle<int>(1, 1, 34, 34));
    EXPECT_EQ(menu->previousButton->getBounds(), juce::Rectangle<int>(37, 0, 20, 35));
    EXPECT_EQ(menu->nameButton->getBounds(), juce::Rectangle<int>(57, 0, 112, 36));
    EXPECT_EQ(menu->nextButton->getBounds(), juce::Rectangle<int>(169, 0, 20, 35));
    EXPECT_EQ(menu->saveButton->getBounds(), juce::Rectangle<int>(189, 1, 38, 34));
    EXPECT_EQ(menu->powerButton->getTooltip(), "Effect Rack Bypass");
    // The rack's help-text constant itself (a copy shares its text), not a text of its own.
    EXPECT_EQ(menu->powerButton->getTooltip().getCharPointer(),
              QXVEffectHelpTexts::effectRack().effectRackBypass.getCharPointer());
    EXPECT_EQ(menu->saveButton->getTooltip(), "Save Rack Preset");
    EXPECT_EQ(menu->nameButton->getTooltip(), "Tessaly Preset");
    EXPECT_EQ(menu->previousButton->getTooltip(), "Previous Preset");
    EXPECT_EQ(menu->nextButton->getTooltip(), "Next Preset");
    const auto image = snapshotOf(*menu);
    // The sampled point lies inside the next button, which covers x 169 to 188 and y 0 to 34.
    EXPECT_TRUE(colourIs(pixelAt(image, 180, 30), 0xff1c1f24));
}

TEST_F(FullRackMenuTest, ThePowerButtonFlipsTheRackBypassWithoutAFadeAndFollowsRebuilds)
{
    // Taken as a baseline, since building the instance may already have counted fades.
    const int fades = counting().fadeOuts;
    click(*menu->powerButton);
    EXPECT_TRUE(bank().globallyBypassed);
    EXPECT_TRUE(menu->powerButton->getToggleState());
    EXPECT_EQ(counting().fadeOuts, fades);
    click(*menu->powerButton);
    EXPECT_FALSE(bank().globallyBypassed);
    EXPECT_FALSE(menu->powerButton->getToggleState());

    // Changed elsewhere: the button follows after the rebuild (a prepared graph rebuilds).
    instance->processor->prepareToPlay(48000.0, 256);
    // The flag is written straight to the bank, past the button, so only the rebuild can tell the
    // strip about it.
    bank().globallyBypassed = true;
    bank().rebuildConnections();
    runMessageLoopFor(50);
    EXPECT_TRUE(menu->powerButton->getToggleState());
}

TEST_F(FullRackMenuTest, ASavedRackPresetHoldsEverySlotInFixedOrderAndLoadsBackEqual)
{
    RecordingBusListener bus(pi(), {QXVMessageNames::SUB_PRESET_SAVED});
    auto& a = group(9);
    a.setActiveSlot(indexOfType(a, reverbType));
    a.setBypassed(false);
    auto& b = group(10);
    b.setActiveSlot(indexOfType(b, chorusType));
    b.setBypassed(true);
    // Group 10 is put ahead of group 9 so that routing order and file order differ: the file must
    // still store group 9 as Processor_Group_0 and group 10 as Processor_Group_1.
    bank().routing = {10, 9, 11, 12, 13, 14, 15, 16, 17};
    bank().rebuildConnections();
    runMessageLoopFor(30);

    saveAs("my rack");
    const auto file = folder().getChildFile("my rack.xml");
    ASSERT_TRUE(file.existsAsFile());
    ASSERT_EQ(bus.messages.size(), 1u);
    EXPECT_EQ(bus.messages[0].value1.toString(), QXVMessageNames::FULL_RACK_SUB_PRESET_SAVED);
    // The label shows the name in title case, while the bank keeps it as typed.
    EXPECT_EQ(menu->nameButton->getButtonText(), "My Rack");
    EXPECT_EQ(bank().name, "my rack");

    const auto text = file.loadFileAsString();
    // The declaration and the line endings are checked on the raw text, because the parsed tree no
    // longer shows them.
    EXPECT_TRUE(text.startsWith("<?xml"));
    EXPECT_TRUE(text.contains("\r\n"));
    const auto xml = juce::parseXML(text);
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getTagName(), "Full_Bank_SubPreset");
    const auto* settings = xml->getChildByName("Bank_Settings");
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->getStringAttribute("FullRackSubPresetName"), "my rack");
    // Spaces are dropped so that the check covers the ids and their order, not the spacing of the
    // list.
    EXPECT_EQ(settings->getStringAttribute("Routing").removeCharacters(" "), "[10,9,11,12,13,14,15,16,17]");
    EXPECT_TRUE(settings->hasAttribute("GloballyBypassed"));

    // Collected by walking the children in document order; looking each slot up by name would not
    // show the order.
    juce::StringArray slots;
    for (const auto* child : xml->getChildIterator())
        if (child->getTagName().startsWith("Processor_Group_"))
            slots.add(child->getTagName());
    EXPECT_EQ(slots.joinIntoString(","),
              "Processor_Group_0,Processor_Group_1,Processor_Group_2,Processor_Group_3,"
              "Processor_Group_4,Processor_Group_5,Processor_Group_6,Processor_Group_7,"
              "Processor_Group_8");
    const auto* slotA = xml->getChildByName("Processor_Group_0");
    const auto* groupSettings = slotA->getChildByName("Processor_Group_Settings");
    ASSERT_NE(groupSettings, nullptr);
    EXPECT_EQ(groupSettings->getIntAttribute("ActiveSlot"), indexOfType(a, reverbType));
    EXPECT_EQ(xml->getChildByName("Processor_Group_1")
                  ->getChildByName("Processor_Group_Settings")
                  ->getBoolAttribute("Bypassed"),
              true);
    const auto* node = slotA->getChildByName("Node_Settings");
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->getChildByName("Meta"), nullptr);
    const auto* properties = node->getChildByName("Node_Properties");
    ASSERT_NE(properties, nullptr);
    // The slot's bypass is stored in its group settings, so the node's properties must not carry a
    // second one.
    EXPECT_FALSE(properties->hasAttribute("Bypassed"));
    // Saving a rack also gives the effect in the slot the rack's name.
    EXPECT_EQ(properties->getStringAttribute("SubPresetName"), "my rack");
    for (int i = 0; i < properties->getNumAttributes(); ++i)
        EXPECT_FALSE(properties->getAttributeName(i).contains("ModAmount"))
            << properties->getAttributeName(i);
    const auto* parameters = node->getChildByName("Parameters");
    ASSERT_NE(parameters, nullptr);
    // Must hold before the first child is used below, as getChildElement returns null for an index
    // out of range.
    ASSERT_GT(parameters->getNumChildElements(), 0);
    EXPECT_TRUE(parameters->getChildElement(0)->hasAttribute("unmapped_value"));
    EXPECT_TRUE(parameters->getChildElement(0)->hasAttribute("mapped_value"));
    const auto* meta = xml->getChildByName("Meta");
    ASSERT_NE(meta, nullptr);
    EXPECT_EQ(meta->getStringAttribute("PRODUCT_ID"), "tessaly");
    EXPECT_EQ(meta->getStringAttribute("VERSION"), "2.2.1");

    // Another rack, then the saved one back: the same slots, order and effects.
    const auto saved = bank().toValueTree().createCopy();
    // Effect, bypass and routing are each moved away from the saved state, so the checks after
    // loading cannot pass on leftovers.
    a.setActiveSlot(indexOfType(a, chorusType));
    b.setBypassed(false);
    bank().routing = {9, 10, 11, 12, 13, 14, 15, 16, 17};
    bank().rebuildConnections();
    // The folder holds one preset, so stepping past the last one wraps round to the same file.
    click(*menu->nextButton);
    runMessageLoopFor(50);
    EXPECT_EQ(routingText(), saved.getProperty(bank().routingKey).toString());
    EXPECT_EQ(a.getSelectedNodeType(), reverbType);
    EXPECT_TRUE(b.isBypassed());
    EXPECT_EQ(b.getSelectedNodeType(), chorusType);
}

TEST_F(FullRackMenuTest, ARefusedOrCancelledSaveLeavesTheNamesAsTheyWere)
{
    auto* graph = pi()->getAudioGraphManager();
    // Looks the selected node up afresh on each call, so it reports the name slot 9's effect has
    // at that moment.
    const auto nodeName = [&]
    {
        return graph->getNodeStateTree(group(9).getSelectedNodeModuleNumber())
            .getProperty(QXVNodeStateIds::subPresetName());
    };
    const auto before = nodeName();

    {
        // The inner scope removes this hook before saveAs installs its own. An empty File stands
        // for a cancelled chooser; had the cancel changed a name, the first pass of the loop below
        // would show it.
        FileChooserHook hook;
        click(*menu->saveButton);
        hook.answer(juce::File());
    }
    // The empty name makes saveAs answer with a file called just ".xml".
    for (const auto* refused : {"bad:name", ""})
    {
        SCOPED_TRACE(refused);
        saveAs(refused);
        EXPECT_EQ(bank().name, "Default");
        EXPECT_EQ(menu->nameButton->getButtonText(), "Default");
        EXPECT_EQ(nodeName(), before);
    }
    EXPECT_EQ(folder().findChildFiles(juce::File::findFiles, false, "*.xml").size(), 0);
}

TEST_F(FullRackMenuTest, PreviousAndNextStepThroughTheRackPresetsAndWrapAround)
{
    // An empty folder: nothing happens.
    click(*menu->nextButton);
    runMessageLoopFor(20);
    EXPECT_EQ(menu->nameButton->getButtonText(), "Default");

    // Three racks, told apart by their first slot.
    const auto makeRack = [&](const juce::String& name, int firstSlot)
    {
        juce::Array<int> order{9, 10, 11, 12, 13, 14, 15, 16, 17};
        // Moving the id instead of overwriting an entry keeps all nine slots present once: 11
        // gives 11, 9, 10, 12 and so on.
        order.removeFirstMatchingValue(firstSlot);
        order.insert(0, firstSlot);
        bank().routing = order;
        bank().rebuildConnections();
        saveAs(name);
    };
    makeRack("alpha", 11);
    makeRack("beta", 12);
    makeRack("gamma", 13);
    ASSERT_EQ(menu->nameButton->getButtonText(), "Gamma");
    bank().name = "Default";
    menu->handleMessage(nullptr);
    // The three racks were saved with the bypass off, so a load that took the flag from the file
    // would be caught by the last check.
    bank().globallyBypassed = true;
    bank().rebuildConnections();

    const auto step = [&](QXVButton& button)
    {
        click(button);
        runMessageLoopFor(40);
        // The label alone could change without a load; the first routing entry shows which rack
        // really arrived.
        return std::pair<juce::String, int>(menu->nameButton->getButtonText(), bank().routing[0]);
    };
    // The held name is read from the label; force it to "Default".
    menu->nameButton->setButtonText("Default");
    EXPECT_EQ(step(*menu->nextButton), std::make_pair(juce::String("Alpha"), 11))
        << "no match loads the first";
    EXPECT_EQ(step(*menu->nextButton), std::make_pair(juce::String("Beta"), 12))
        << "title case finds lower case";
    EXPECT_EQ(step(*menu->nextButton), std::make_pair(juce::String("Gamma"), 13));
    EXPECT_EQ(step(*menu->nextButton), std::make_pair(juce::String("Alpha"), 11))
        << "past the last: the first";
    // The strip stands on Alpha again here, so one step back has to wrap to Gamma.
    EXPECT_EQ(step(*menu->previousButton), std::make_pair(juce::String("Gamma"), 13))
        << "before the first: the last";
    EXPECT_TRUE(bank().globallyBypassed) << "a rack preset keeps the rack bypass";
}
// A rack preset as earlier builds wrote it: slot A holds the reverb with Size
// 0.123 and a duck time of 0.25 s; the other slots stored nothing.
constexpr const char* earlierRackPreset = R"(<?xml version="1.0" encoding="UTF-8"?>

<Full_Bank_SubPreset>
  <Meta PRODUCT_ID="tessaly" VERSION="2.2.1"/>
  <Bank_Settings GloballyBypassed="0" FullRackSubPresetName="older" Routing="[9, 10, 11, 12, 13, 14, 15, 16, 17]"/>
  <Processor_Group_0>
    <Processor_Group_Settings Bypassed="0" ActiveSlot="7"/>
    <Node_Settings>
      <Meta/>
      <Node_Properties SubPresetName="older" DuckAmount="0.0" DuckTime="0.25" PredelaySync="0"
                       PredelayTimeSeconds="0.009999999776482582" PredelayTimeSyncRate="1"
                       InputSendMode="1" OutputLimiterMode="0"/>
      <Parameters>
        <DryWet unmapped_value="0.5" mapped_value="0.5"/>
        <Size unmapped_value="0.123" mapped_value="0.123"/>
        <Decay unmapped_value="0.5" mapped_value="0.5"/>
      </Parameters>
    </Node_Settings>
  </Processor_Group_0>
</Full_Bank_SubPreset>
)";

// Slot A's reverb saved in a rack preset (or found in one an earlier build
// wrote), then changed and swapped for the chorus through the selector, which
// resets the reverb; loading the rack preset brings the reverb back with the
// settings it was saved with, its parameters and its node properties.
TEST_F(FullRackMenuTest, ARackPresetBringsBackTheSettingsOfEachSlotsEffect)
{
    enum class Way
    {
        next,
        previous,
        menu
    };
    struct Case
    {
        const char* label;
        bool earlierFile; // the file above, or one saved through the strip
        Way way;
    };
    // Between them the cases cover the three ways to load and both sources of the file.
    const Case cases[] = {{"saved here, loaded with Next", false, Way::next},
                          {"saved here, picked from the menu", false, Way::menu},
                          {"written by an earlier build, loaded with Previous", true, Way::previous}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        // The instance is reused from case to case, so the folder is emptied to leave one preset,
        // which Next and Previous then both reach.
        folder().deleteRecursively();
        auto& a = group(9);
        a.setActiveSlot(indexOfType(a, reverbType));
        a.setBypassed(false);
        // The earlier file stores ActiveSlot 7 as a literal, so it only means the reverb while the
        // reverb sits at that position in the group.
        ASSERT_EQ(a.getActiveSlot(), 7) << "the position the earlier file names";
        // This node and its size parameter are looked up once and read again after the load, so
        // the final checks look at the same objects that were changed.
        auto* reverb = pi()->getAudioGraphManager()->getNode(a.getSelectedNodeModuleNumber());
        ASSERT_NE(reverb, nullptr);
        QXVParameter* size = nullptr;
        // The list can hold null entries, hence the test before the name is read.
        for (auto* parameter : reverb->parameterHandler->parameters)
            if (parameter != nullptr && parameter->getLocalNameKey().toString() == "Size")
                size = parameter;
        ASSERT_NE(size, nullptr);

        const juce::String name = c.earlierFile ? "older" : "hall";
        if (c.earlierFile)
        {
            // The folder was deleted at the top of the loop, so it is made again before the file
            // is written.
            folder().createDirectory();
            // The literal has bare line feeds; they become CRLF, the line ending that saved
            // presets have.
            ASSERT_TRUE(folder()
                            .getChildFile("older.xml")
                            .replaceWithText(juce::String(earlierRackPreset).replace("\n", "\r\n")));
        }
        else
        {
            // The same two values as in the earlier file, so one set of checks serves both
            // sources.
            size->setValue(0.123f);
            reverb->nodeState.setProperty("DuckTime", 0.25, nullptr);
            saveAs(name);
            ASSERT_TRUE(folder().getChildFile(name + ".xml").existsAsFile());
        }

        // Changed, then the chorus put into slot A.
        size->setValue(0.9f);
        reverb->nodeState.setProperty("DuckTime", 0.75, nullptr);
        {
            QXVTessalyEffectSelector selector(pi());
            // Picks slot A, and is set before the rows are built and a position is chosen from
            // them.
            selector.groupID = 9;
            selector._updateRows();
            selector._selectNode(indexOfType(a, chorusType));
        }
        ASSERT_EQ(a.getSelectedNodeType(), chorusType);
        // Size has now gone from 0.123 to 0.9 to its default, so reading 0.123 at the end can only
        // come from the preset.
        ASSERT_NEAR(size->getValue(), size->getDefaultValue(), 1.0e-4f) << "the selector reset the reverb";

        // Created anew in each case and before the click, so a message from an earlier load cannot
        // end the wait below.
        RecordingBusListener loaded(pi(), {QXVMessageNames::EFFECT_RACK_PRESET_LOAD_FINISHED});
        MenuHook menus;
        // No preset matches this label, so the step does not depend on the name that the save or
        // the previous case left there.
        menu->nameButton->setButtonText("Default");
        switch (c.way)
        {
        case Way::next:
            // Triggered without the click helper, because the wait after the switch ends on the
            // load's own message and not after a fixed time.
            menu->nextButton->triggerClick();
            break;
        case Way::previous:
            menu->previousButton->triggerClick();
            break;
        case Way::menu:
        {
            menu->nameButton->triggerClick();
            ASSERT_TRUE(tessaly::test::dispatchUntil([&] { return menus.hasMenu(); }, 5000));
            // Menu entries show names in title case, so "hall" is looked up as "Hall".
            const auto* entry = menus.find(toTitleCase(name, true, true));
            ASSERT_NE(entry, nullptr) << menus.topLevel();
            menus.answer(entry->id);
            break;
        }
        }
        ASSERT_TRUE(tessaly::test::dispatchUntil([&] { return !loaded.messages.empty(); }, 5000));

        EXPECT_EQ(bank().name, name);
        EXPECT_EQ(a.getSelectedNodeType(), reverbType);
        EXPECT_NEAR(size->getValue(), 0.123f, 1.0e-4f);
        EXPECT_NEAR(static_cast<double>(reverb->nodeState.getProperty("DuckTime")), 0.25, 1.0e-6);
        // The slot's effect carries the rack's name after loading too, whichever source the file
        // came from.
        EXPECT_EQ(reverb->nodeState.getProperty(QXVNodeStateIds::subPresetName()).toString(), name);
    }
}
} // namespace
