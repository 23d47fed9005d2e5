// The graph's sections of a preset state, built from the live engine, and
// their copies made from another thread.

#include "TessalyAudioProcessor.h"
#include "constants/QXVModuleIds.h"
#include "managers/presets/QXVPresetStateSections.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "support/FakeProcessorInterface.h"
#include "support/MessageLoop.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

using namespace tessaly::test;

namespace
{
struct Engine
{
    // The member initializer has already built the processor when this body runs, so messages
    // posted during its construction are handled before a test looks at the graph.
    Engine() { runMessageLoopFor(20); }
    QXVAudioGraphManagerInterface& graph() { return *processor->getAudioGraphManager(); }
    std::unique_ptr<TessalyAudioProcessor> processor = std::make_unique<TessalyAudioProcessor>();
};

// Keeps tree order and duplicates, so comparing the result with a list checks the order and number
// of children as well as their names.
juce::StringArray childNames(const juce::ValueTree& tree)
{
    juce::StringArray names;
    for (const auto& child : tree)
        names.add(child.getType().toString());
    return names;
}
} // namespace

// Tries both ends of the accepted range, 1 and 175, and the numbers just outside it, 0 and 176,
// plus a negative one.
TEST(PresetStateSections, NodeChildrenAreNamedByModuleIdAndAnyOtherNumberIsAnError)
{
    const struct
    {
        int module;
        juce::String expected;
    } cases[] = {
        {1, QXVModuleIds::moduleIdForNumber(1)},
        {52, "QXVTessalyNode_Main"},
        {175, QXVModuleIds::moduleIdForNumber(175)},
        {0, "ERROR"},
        {176, "ERROR"},
        {-1, "ERROR"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.module);
        // Two of the expected names come from moduleIdForNumber. If it returned an empty string,
        // an equally empty node name would otherwise pass as a match.
        EXPECT_FALSE(c.expected.isEmpty());
        EXPECT_EQ(presetStateNodeName(c.module), c.expected);
    }
}

TEST(PresetStateSections, TheNodeSectionIsADeepCopyOfEveryNodesStateInGraphOrder)
{
    ScopedTestFolders folders;
    Engine engine;
    auto& graph = engine.graph();
    const auto modules = graph.getNodeModuleNumbers();
    ASSERT_FALSE(modules.empty());

    // Sections 3 and -1 must give the same node section as 0: a number without a section of its
    // own falls back to the nodes.
    for (const int section : {0, 3, -1})
    {
        SCOPED_TRACE(section);
        // Starts with another type, so the type check below shows that the caller's tree was
        // really replaced.
        juce::ValueTree tree("Stale");
        ASSERT_TRUE(buildPresetStateSection(engine.processor.get(), tree, section));
        EXPECT_TRUE(tree.hasType("Node_Properties"));
        ASSERT_EQ(tree.getNumChildren(), static_cast<int>(modules.size()));
        for (size_t i = 0; i < modules.size(); ++i)
        {
            const auto child = tree.getChild(static_cast<int>(i));
            const auto live = graph.getNodeStateTree(modules[i]);
            EXPECT_EQ(child.getType().toString(), presetStateNodeName(modules[i]));
            // isEquivalentTo compares the type too, and the section names its children by module
            // id. The content is therefore moved under the live tree's type first, leaving only
            // properties and children to differ.
            juce::ValueTree renamed(live.getType());
            renamed.copyPropertiesAndChildrenFrom(child, nullptr);
            EXPECT_TRUE(renamed.isEquivalentTo(live)) << child.getType().toString();
        }
    }

    // The copies are the caller's: editing them leaves the live trees alone.
    juce::ValueTree tree;
    ASSERT_TRUE(buildPresetStateSection(engine.processor.get(), tree, 0));
    const auto synth = tree.getChildWithName("QXVTessalyNode_Main");
    ASSERT_TRUE(synth.isValid());
    // This is a second handle to the same data, not a clone, so the edits below land in the built
    // section itself.
    auto copy = synth;
    copy.setProperty("Wavetable1UUID", "edited", nullptr);
    // Edits one level further down as well, to catch a copy that is separate only at the top.
    if (copy.getNumChildren() > 0)
        copy.getChild(0).setProperty("edited", 1, nullptr);
    const auto live = graph.getNodeStateTree(52);
    EXPECT_NE(live.getProperty("Wavetable1UUID").toString(), "edited");
    if (live.getNumChildren() > 0)
    {
        EXPECT_FALSE(live.getChild(0).hasProperty("edited"));
    }
}

TEST(PresetStateSections, GroupAndBankSectionsHoldPropertiesOnly)
{
    ScopedTestFolders folders;
    Engine engine;
    juce::ValueTree groups, bank;
    ASSERT_TRUE(buildPresetStateSection(engine.processor.get(), groups, 1));
    ASSERT_TRUE(buildPresetStateSection(engine.processor.get(), bank, 2));
    EXPECT_TRUE(groups.hasType("Processor_Group_States"));
    // The comparison is ordered: the nine Mod_Slot groups come first, then SlotA to SlotI.
    EXPECT_EQ(childNames(groups),
              (juce::StringArray{"Mod_Slot_1", "Mod_Slot_2", "Mod_Slot_3", "Mod_Slot_4", "Mod_Slot_5",
                                 "Mod_Slot_6", "Mod_Slot_7", "Mod_Slot_8", "Mod_Slot_9", "SlotA", "SlotB",
                                 "SlotC", "SlotD", "SlotE", "SlotF", "SlotG", "SlotH", "SlotI"}));
    for (const auto& child : groups)
        EXPECT_EQ(child.getNumChildren(), 0) << child.getType().toString();
    EXPECT_TRUE(bank.hasType("Processor_Group_Bank_States"));
    EXPECT_EQ(childNames(bank), juce::StringArray{"Bank1"});
    EXPECT_EQ(bank.getChild(0).getNumChildren(), 0);
}

TEST(PresetStateSections, WithoutAGraphEverySectionIsEmpty)
{
    FakeProcessorInterface processor;
    const struct
    {
        int section;
        const char* type;
    } cases[] = {{0, "Node_Properties"}, {1, "Processor_Group_States"}, {2, "Processor_Group_Bank_States"}};
    for (const auto& c : cases)
    {
        juce::ValueTree tree;
        // A processor without a graph is not a failure: the call still returns true and hands back
        // a typed root without children.
        ASSERT_TRUE(buildPresetStateSection(&processor, tree, c.section));
        EXPECT_TRUE(tree.hasType(c.type));
        EXPECT_EQ(tree.getNumChildren(), 0);
    }
}

// Off the message thread the copies wait for the message thread, which keeps
// editing the node state meanwhile: every build is whole.
TEST(PresetStateSections, BuiltFromAnotherThreadTheyAreCopiedUnderTheMessageLock)
{
    ScopedTestFolders folders;
    Engine engine;
    // Taken before the builder starts, as the measure of a whole build.
    const auto expected = static_cast<int>(engine.graph().getNodeModuleNumbers().size());
    std::atomic<int> whole{0};
    std::atomic<bool> done{false};
    std::thread builder(
        [&]
        {
            for (int i = 0; i < 10; ++i)
            {
                juce::ValueTree tree;
                if (buildPresetStateSection(engine.processor.get(), tree, 0) &&
                    tree.getNumChildren() == expected)
                    ++whole;
            }
            // Set after the last build whatever the results were, so a failed build shows up in
            // the count and does not keep the loop below waiting.
            done = true;
        });
    auto live = engine.graph().getNodeStateTree(52);
    int edits = 0;
    // The message loop has to keep running here, since the builder gets the lock only through it.
    // Joining first would leave both threads waiting for each other. The growing number makes
    // every edit a real change.
    EXPECT_TRUE(dispatchUntil(
        [&]
        {
            live.setProperty("SectionTestEdit", ++edits, nullptr);
            return done.load();
        },
        20000));
    builder.join();
    EXPECT_EQ(whole.load(), 10);
    live.removeProperty("SectionTestEdit", nullptr);
}

// A pool job that is asked to stop while the message thread is busy gives
// up waiting for the lock and builds nothing.
TEST(PresetStateSections, AStoppedJobGivesUpWaitingForTheMessageThread)
{
    ScopedTestFolders folders;
    Engine engine;
    // -1 means that the job never got an answer, 0 that the build refused and 1 that it succeeded,
    // so a job that never ran cannot pass as one that gave up.
    std::atomic<int> answer{-1};
    std::atomic<bool> started{false};
    juce::ThreadPool pool(1);
    struct Build : juce::ThreadPoolJob
    {
        Build(QXVProcessorInterface* p, std::atomic<int>& a, std::atomic<bool>& s)
            : juce::ThreadPoolJob("Build"), processor(p), answer(a), started(s)
        {
        }
        JobStatus runJob() override
        {
            // Set before the build begins. The test waits for it, because a job still in the queue
            // would be removed without ever running.
            started = true;
            // A successful build would change this type to Node_Properties, so finding it
            // unchanged afterwards shows that nothing was written.
            juce::ValueTree tree("Untouched");
            answer = buildPresetStateSection(processor, tree, 0) ? 1 : 0;
            untouched = tree.hasType("Untouched");
            return jobHasFinished;
        }
        QXVProcessorInterface* processor;
        std::atomic<int>& answer;
        std::atomic<bool>& started;
        std::atomic<bool> untouched{false};
    } build(engine.processor.get(), answer, started);
    // The job lives on the stack, so the pool is told not to delete it. It must have left the pool
    // before this scope ends.
    pool.addJob(&build, false);
    while (!started)
        juce::Thread::sleep(5);
    juce::Thread::sleep(100); // the message thread dispatches nothing meanwhile
    // Asks the running job to stop and waits up to 5 seconds for it. This thread dispatches
    // nothing while it waits, so the job can end only by giving up the lock. Once this returns
    // true, the results below are final.
    EXPECT_TRUE(pool.removeJob(&build, true, 5000));
    EXPECT_EQ(answer.load(), 0);
    EXPECT_TRUE(build.untouched.load());
}
