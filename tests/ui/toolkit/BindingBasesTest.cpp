/*
 * Checks two base classes that tie a control to a parameter or to a property of a settings tree.
 * The test controls turn each hook call into a line of a journal, so a test compares text to see
 * which hooks ran, in what order and with what values. Attaching already calls hooks, which is why
 * most tests clear the journal before the step they look at. Some changes arrive before the
 * writing call returns and others through the message loop, so a test either compares at once or
 * dispatches messages first. A control holds a reference to its journal, which therefore has to
 * outlive it.
 */
#include "ui/UiTestSupport.h"

#include "constants/QXVMessageNames.h"
#include "constants/QXVModuleIds.h"
#include "managers/modulation/QXVParameterManager.h"
#include "managers/presets/QXVPresetManager.h"
#include "managers/session/QXVSessionInfo.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "ui/toolkit/QXVParameterControlBase.h"
#include "ui/toolkit/QXVValueTreeControlBase.h"

#include <thread>

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::ScopedTestFolders;

namespace
{
// Writes every hook call into a journal: "attached", "value <normalised> <plain>",
// "mapping", "modulators", "lock".
struct ParameterControl : QXVParameterControlBase
{
    ParameterControl(QXVProcessorInterface* p, Journal& j) : QXVParameterControlBase(p), journal(j) {}

    void onParameterValueChanged(float normalised, float plain) override
    {
        // Three decimals keep the text stable against float rounding, so tests can compare whole
        // strings.
        journal.add("value " + juce::String(normalised, 3) + " " + juce::String(plain, 3));
    }
    void onParameterAttached() override { journal.add("attached"); }
    void onParameterMappingChanged() override { journal.add("mapping"); }
    void onModulatorConnectionChanged() override { journal.add("modulators"); }
    void onLockStateChanged() override { journal.add("lock"); }

    Journal& journal;
};

// Writes "<property>=<value read>" for each hook call, and whether every call
// came on the message thread.
struct TreeControl : QXVValueTreeControlBase
{
    TreeControl(QXVProcessorInterface* p, Journal& j) : QXVValueTreeControlBase(p), journal(j) {}

    void onPropertyValueChanged(const juce::Identifier& property) override
    {
        // Once a call has come on another thread the flag stays false, so a single check at the
        // end covers the calls before it.
        onMessageThread = onMessageThread && juce::MessageManager::existsAndIsCurrentThread();
        // The value is read back through the binding, so the journal also shows that the new value
        // is already in place when the hook runs.
        journal.add(property.toString() + "=" + getPropertyValue().toString());
    }

    Journal& journal;
    bool onMessageThread = true;
};

class BindingTest : public ::testing::Test
{
protected:
    // Dereferences without a check, so the index must name an existing parameter.
    QXVParameter& parameter(int index)
    {
        return *instance.processor->getParameterManager()->getParameter(index);
    }
    QXVProcessorInterface* processor() { return instance.processor.get(); }

    // A change made elsewhere: the global settings only through their store.
    void write(int treeId, const juce::Identifier& name, const juce::var& value)
    {
        // The temporary control further down serves just to find the tree. It is never attached,
        // so it adds nothing to the journal itself.
        if (treeId == QXVValueTreeControlBase::globalSettingsTreeId)
            instance.settings().setProperty(name, value);
        else
            TreeControl(processor(), journal).resolveTree(treeId).setProperty(name, value, nullptr);
    }

    // Declared first and so destroyed last: the folders are in place before the instance is built
    // and remain until it is gone.
    ScopedTestFolders folders;
    Instance instance;
    Journal journal;
};

struct TreeCase
{
    const char* name;
    int treeId;
};

const TreeCase treeCases[] = {
    {"node 52", 52},
    {"session", QXVValueTreeControlBase::sessionTreeId},
    {"global settings", QXVValueTreeControlBase::globalSettingsTreeId},
};
} // namespace

TEST_F(BindingTest, BroadcastsReachOnlyABoundControlOfThatParameter)
{
    const int own = parameterShapes().modulatable, other = parameterShapes().decibels;
    const auto& ids = QXVModuleIds::parameterIds();
    // An unbound control has an empty ID of its own, so comparing IDs alone would let the
    // broadcast with the empty ID through. The first row guards against that. A boundTo of -1
    // means that the control is not attached.
    const struct
    {
        const char* name;
        int boundTo;
        juce::String id;
        std::vector<juce::String> heard;
    } cases[] = {
        {"unbound, empty ID", -1, "", {}},
        {"unbound, a real ID", -1, ids[own], {}},
        {"bound, another parameter's ID", own, ids[other], {}},
        {"bound, its own ID", own, ids[own], {"value", "mapping", "modulators", "lock"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Journal heard;
        ParameterControl control(processor(), heard);
        if (c.boundTo >= 0)
            control.attachToParameter(c.boundTo);
        heard.entries.clear();
        // The listener methods are called directly, without the bus, so this tests the filter by
        // ID alone and needs no message loop.
        control.parameterValueChanged(c.id);
        control.parameterMappingChanged(c.id);
        control.modulatorConnectionChanged(c.id, 5);
        control.parameterLockStateChanged(c.id);
        std::vector<juce::String> kinds;
        // Keeps the word before the first space: "value 0.250 0.250" becomes "value", and an entry
        // without a space stays whole.
        for (const auto& e : heard.entries)
            kinds.push_back(e.upToFirstOccurrenceOf(" ", false, false));
        EXPECT_EQ(kinds, c.heard);
    }
}

TEST_F(BindingTest, TheParametersOwnBroadcastsReachTheHooks)
{
    const int index = parameterShapes().modulatable;
    ParameterControl control(processor(), journal);
    control.attachToParameter(index);
    journal.entries.clear();

    parameter(index).setValue(0.25f);
    // The modulator number is not passed on: the hook re-reads all routings.
    parameter(index).sendModulatorConnectionChangedMessage(7);
    setParameterLocked(*instance.processor->getSessionInfo(), parameter(index).getParameterID(), true);
    // The result of the wait is not checked, because the comparison below fails with the journal's
    // text if an entry is missing.
    dispatchUntil([&] { return journal.entries.size() >= 3; }, 1000);
    EXPECT_EQ(journal.joined(), "value 0.250 0.250, modulators, lock");
}

TEST_F(BindingTest, AttachingTellsTheHooksThePresentValues)
{
    const int index = parameterShapes().decibels;
    // Set before the control exists, so the -6.000 in the journal can only come from attaching.
    parameter(index).setPlainValue(-6.0f);
    ParameterControl control(processor(), journal);
    control.attachToParameter(index);
    EXPECT_EQ(journal.joined(),
              "attached, value " + juce::String(parameter(index).getValue(), 3) + " -6.000");
    EXPECT_EQ(control.getParameterIndex(), index);
    EXPECT_TRUE(control.isListening());
    EXPECT_EQ(control.getBoundParameter(), &parameter(index));
    EXPECT_EQ(control.getOwnParameterId(), QXVModuleIds::parameterIds()[index]);
}

TEST_F(BindingTest, RebindingAndDestructionStopTheBroadcasts)
{
    const int first = parameterShapes().modulatable, second = parameterShapes().another;
    {
        ParameterControl control(processor(), journal);
        control.attachToParameter(first);
        control.attachToParameter(second);
        journal.entries.clear();
        parameter(first).setValue(0.75f);
        // Compared without running the message loop, as is the value of the second parameter
        // below, which must already have arrived when setValue returns.
        EXPECT_TRUE(journal.entries.empty()) << journal.joined();
        parameter(second).setValue(0.5f);
        EXPECT_EQ(journal.joined(), "value 0.500 0.500");
        journal.entries.clear();
    }
    // The control is gone: nothing may reach it (the sanitizer build sees any use).
    parameter(second).setValue(0.125f);
    parameter(second).sendModulatorConnectionChangedMessage(1);
    parameter(second).sendLockStateChangedMessage();
    // Gives anything still queued for the destroyed control time to be delivered. The fixture's
    // journal is still there to record it.
    tessaly::test::runMessageLoopFor(30);
    EXPECT_TRUE(journal.entries.empty()) << journal.joined();
}

TEST_F(BindingTest, AnIndexThatNamesNoParameterLeavesTheControlUnboundWithAWarning)
{
    const int index = parameterShapes().modulatable;
    for (int bad : {1533, -1, -7, 100000})
    {
        SCOPED_TRACE(bad);
        ParameterControl control(processor(), journal);
        // Bound to a real parameter first, so the failed attachment has to drop the old binding
        // and not merely refuse the new one.
        control.attachToParameter(index);
        journal.entries.clear();
        // The log keeps growing over the loop, so only the text added from here on is searched for
        // the warning.
        const auto logBefore = ScopedTestFolders::readLog().length();
        control.attachToParameter(bad);
        EXPECT_EQ(control.getParameterIndex(), -1);
        EXPECT_FALSE(control.isListening());
        EXPECT_EQ(control.getBoundParameter(), nullptr);
        EXPECT_TRUE(control.getOwnParameterId().isEmpty());
        parameter(index).setValue(bad > 0 ? 0.3f : 0.6f);
        EXPECT_TRUE(journal.entries.empty()) << journal.joined();
        const auto added = ScopedTestFolders::readLog().substring(logBefore);
        EXPECT_TRUE(added.contains("[WARN ]") && added.contains("parameter index " + juce::String(bad)))
            << added;
    }
}

TEST_F(BindingTest, APropertyControlHearsItsPropertyOnEachKindOfTree)
{
    for (const auto& c : treeCases)
    {
        SCOPED_TRACE(c.name);
        // A journal for each kind of tree keeps the entries of one case out of the next.
        Journal heard;
        TreeControl control(processor(), heard);
        ASSERT_TRUE(control.resolveTree(c.treeId).isValid());

        // A property the tree does not hold yet: the hook runs and reads int 0.
        control.attachToProperty(c.treeId, "UI_TEST_VALUE");
        // Attaching runs the hook even though the tree lacks the property. The type is checked as
        // well, since an empty var would not be an int.
        EXPECT_EQ(heard.joined(), "UI_TEST_VALUE=0");
        EXPECT_TRUE(control.getPropertyValue().isInt());
        EXPECT_TRUE(control.isListeningToTree());

        // A new value reaches the writer's own hook before the write returns.
        heard.entries.clear();
        control.setPropertyValue(5);
        // No messages are dispatched here: on the message thread the hook runs inside the write.
        EXPECT_EQ(heard.joined(), "UI_TEST_VALUE=5");
        EXPECT_EQ(control.resolveTree(c.treeId).getProperty("UI_TEST_VALUE"), juce::var(5));

        // The stored value again notifies nobody; another property is ignored.
        heard.entries.clear();
        // A ValueTree tells its listeners only about a real change, so writing 5 over 5 stays
        // silent.
        control.setPropertyValue(5);
        write(c.treeId, "UI_TEST_OTHER", 1);
        EXPECT_TRUE(heard.entries.empty()) << heard.joined();
        EXPECT_TRUE(control.onMessageThread);

        // Unbound again: nothing more is heard.
        control.detachFromProperty();
        EXPECT_TRUE(control.getTreeIds().isEmpty());
        EXPECT_FALSE(control.isListeningToTree());
        // The value 6 differs from the stored 5, so the tree does notify its listeners. Writing 5
        // again would be silent even if the control were still attached.
        write(c.treeId, "UI_TEST_VALUE", 6);
        EXPECT_TRUE(heard.entries.empty()) << heard.joined();
    }
}

TEST_F(BindingTest, AnEmptyBoundPropertyLetsEveryPropertyThrough)
{
    TreeControl control(processor(), journal);
    // An empty identifier acts as a wildcard here, not as the name of a property.
    control.attachToProperty(52, {});
    auto tree = control.resolveTree(52);
    tree.setProperty("UI_TEST_A", 1, nullptr);
    tree.setProperty("UI_TEST_B", 2, nullptr);
    std::vector<juce::String> names;
    for (const auto& e : journal.entries)
        names.push_back(e.upToFirstOccurrenceOf("=", false, false));
    // The first, empty name is the entry made by attaching, "=" followed by the value; the other
    // two come from the writes.
    EXPECT_EQ(names, (std::vector<juce::String>{"", "UI_TEST_A", "UI_TEST_B"}));
}

TEST_F(BindingTest, ChangesOnAnotherThreadArriveLaterOnTheMessageThreadWhileTheControlLives)
{
    for (const int treeId : {52, QXVValueTreeControlBase::sessionTreeId})
    {
        SCOPED_TRACE(treeId);
        Journal heard;
        // Held by pointer so that it can be destroyed in the middle of the test, while a change is
        // still on its way.
        auto control = std::make_unique<TreeControl>(processor(), heard);
        control->attachToProperty(treeId, "UI_TEST_VALUE");
        // A ValueTree is a handle to shared data, so this copy and the one captured by the thread
        // write to the tree the control listens to. It also stays usable after the control is
        // gone.
        auto tree = control->resolveTree(treeId);
        heard.entries.clear();

        // The join ends the write before the next line looks. Tree listeners run on the writing
        // thread, so the control has to post the change to the message thread and not call its
        // hook there.
        std::thread([tree]() mutable { tree.setProperty("UI_TEST_VALUE", 11, nullptr); }).join();
        EXPECT_TRUE(heard.entries.empty()) << "not on the writing thread";
        EXPECT_TRUE(dispatchUntil([&] { return !heard.entries.empty(); }, 1000));
        EXPECT_EQ(heard.joined(), "UI_TEST_VALUE=11");
        EXPECT_TRUE(control->onMessageThread);

        // Posted, then the control goes before the post is delivered.
        heard.entries.clear();
        // No messages are dispatched between this write and the reset, so the post is still
        // pending when the control dies. Delivering it must then neither touch the control nor
        // call a hook.
        std::thread([tree]() mutable { tree.setProperty("UI_TEST_VALUE", 12, nullptr); }).join();
        control.reset();
        tessaly::test::runMessageLoopFor(30);
        EXPECT_TRUE(heard.entries.empty()) << heard.joined();
    }
}

TEST_F(BindingTest, AGlobalSettingIsWrittenThroughTheStoreIntoTheFile)
{
    TreeControl control(processor(), journal);
    control.attachToProperty(QXVValueTreeControlBase::globalSettingsTreeId, "UI_TEST_SETTING");
    journal.entries.clear();
    control.setPropertyValue("on");
    EXPECT_EQ(journal.joined(), "UI_TEST_SETTING=on");
    // The same value is looked up in three places: the store's tree, its getter and the stored
    // file. A write straight into the tree could miss the last.
    EXPECT_EQ(instance.settings().getValueTree().getProperty("UI_TEST_SETTING"), juce::var("on"));
    EXPECT_EQ(instance.settings().getProperty("UI_TEST_SETTING", {}), juce::var("on"));
    EXPECT_EQ(storedAttribute("UI_TEST_SETTING").value_or("(absent)"), "on");
}

TEST(Binding, FadesBracketEachWriteInOrderAndAControlWithoutATreeWritesNothing)
{
    ScopedTestFolders folders;
    auto owned = std::make_unique<CountingProcessor>();
    // Taken before the pointer is moved into the instance. The move changes the owner and not the
    // address, so the reference stays valid.
    auto& counting = *owned;
    Instance instance(std::move(owned));
    Journal journal;
    // The processor and the controls write into one journal, which is what makes the order of
    // fades and hook calls visible.
    counting.journal = &journal;

    for (const auto& c : treeCases)
    {
        SCOPED_TRACE(c.name);
        journal.entries.clear();
        TreeControl control(&counting, journal);
        control.attachToProperty(c.treeId, "UI_TEST_FADED");
        control.fadeAroundWrites = true;
        journal.entries.clear();
        control.setPropertyValue(3);
        // The hook's entry lies between the two fades, so the value changes while the sound is
        // faded out.
        EXPECT_EQ(journal.joined(), "fade-out, UI_TEST_FADED=3, fade-in");
    }

    journal.entries.clear();
    TreeControl unattached(&counting, journal);
    unattached.fadeAroundWrites = true;
    EXPECT_EQ(unattached.getPropertyValue(), juce::var(0));
    EXPECT_TRUE(unattached.getPropertyValue().isInt());
    // Without a tree the write has to stop before the first fade. A fade-out here would show both
    // in the journal and in the counts below.
    unattached.setPropertyValue(9);
    EXPECT_TRUE(journal.entries.empty()) << journal.joined();
    // One pair for each of the three trees above, and none from the unattached control.
    EXPECT_EQ(counting.fadeOuts, 3);
    EXPECT_EQ(counting.fadeIns, 3);
}

TEST_F(BindingTest, ANodePropertyControlFollowsThePresetLoad)
{
    TreeControl control(processor(), journal);
    control.attachToProperty(52, "Filter1Mode");
    // Listening starts before the preset is applied, so the message that ends the load cannot be
    // missed.
    RecordingBusListener bus(processor(), {QXVMessageNames::PRESET_LOAD_FINISHED});

    juce::ValueTree preset;
    auto& actions = instance.processor->getPresetManager()->getPresetActions();
    actions.createPresetState(preset, false);
    auto node = preset.getChildWithName("App_State")
                    .getChildWithName("Node_Properties")
                    .getChildWithName(QXVModuleIds::moduleIdForNumber(52));
    ASSERT_TRUE(node.isValid());
    // Picks a value that differs from the one in the preset: 7 becomes 8, and anything else
    // becomes 7. With an equal value the load would change nothing and the hook would stay silent.
    const int loaded = static_cast<int>(node.getProperty("Filter1Mode")) == 7 ? 8 : 7;
    node.setProperty("Filter1Mode", loaded, nullptr);
    journal.entries.clear();

    actions.applyPresetState(preset, false, "", "Test", "uid", "");
    ASSERT_TRUE(dispatchUntil([&] { return !bus.messages.empty(); }, 2000));
    // An assertion that stops the test, because back() on an empty journal would be undefined.
    ASSERT_FALSE(journal.entries.empty());
    // Looks at the last entry alone, so the load may write the property more than once as long as
    // it ends on the loaded value.
    EXPECT_EQ(journal.entries.back(), "Filter1Mode=" + juce::String(loaded));
    EXPECT_EQ(control.getPropertyValue(), juce::var(loaded));

    // Still bound to the node's own tree afterwards.
    journal.entries.clear();
    // Writes to the tree that the graph manager hands out after the load. Had the load left the
    // control on another tree, this change would not reach the journal. The value 2 differs from
    // both 7 and 8, so it is a real change.
    instance.processor->getAudioGraphManager()->getNodeStateTree(52).setProperty("Filter1Mode", 2, nullptr);
    EXPECT_EQ(journal.joined(), "Filter1Mode=2");
}
