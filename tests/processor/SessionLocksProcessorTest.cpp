/*
 * Checks that session locks on parameters reach their listeners, hold off preset loads and come
 * back after a save and restore. The tests share a fixture that owns one processor, and they set
 * and read locks through free functions working on its session, where a parameter's lock is a
 * "PARAM_LOCK_" property of the tree. One test follows notifications from the locking thread to
 * the message thread, one loads the same preset before and after unlocking, and one reads the
 * locks back in another instance.
 */
#include "TessalyAudioProcessor.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "managers/session/QXVSessionInfo.h"
#include "support/MessageLoop.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using tessaly::test::ScopedTestFolders;

namespace
{
const juce::String lockedId("QXVTessalyNode_Main_GranularLevel");
const juce::String freeId("QXVTessalyNode_Main_Wavetable2UnisonDetune");

// Counts a parameter's lock notifications and where they arrived.
struct LockListener : QXVParameter::Listener
{
    void parameterValueChanged(const juce::String&) override {}
    void parameterLockStateChanged(const juce::String& id) override
    {
        // Only the one ID is counted, while the thread check below applies to a notification for
        // any ID.
        if (id == lockedId)
            ++told;
        if (!juce::MessageManager::existsAndIsCurrentThread())
            ++offMessageThread;
    }
    std::atomic<int> told{0};
    std::atomic<int> offMessageThread{0};
};

class SessionLocksProcessorTest : public ::testing::Test
{
protected:
    QXVParameter& parameter(const juce::String& id)
    {
        auto* found = processor.getParameterManager()->getParameter(id);
        EXPECT_NE(found, nullptr) << id;
        return *found;
    }
    QXVSessionInfo& session() { return *processor.getSessionInfo(); }

    // Declared before the processor, so the folders are set up first and outlive it.
    ScopedTestFolders folders;
    TessalyAudioProcessor processor;
};
} // namespace

TEST_F(SessionLocksProcessorTest, LockingTellsTheParameterOnTheMessageThreadFromAnyThread)
{
    for (const bool fromPoolThread : {false, true})
    {
        SCOPED_TRACE(fromPoolThread);
        LockListener listener;
        auto& p = parameter(lockedId);
        p.addListener(&listener);

        const auto lockAndUnlock = [this]
        {
            setParameterLocked(session(), lockedId, true);
            setParameterLocked(session(), lockedId, false);
        };
        // The join blocks this thread before any dispatching, so a lock call that waited for the
        // message thread would hang here.
        if (fromPoolThread)
            std::thread(lockAndUnlock).join();
        else
            lockAndUnlock();

        EXPECT_TRUE(tessaly::test::dispatchUntil([&] { return listener.told.load() == 2; }, 2000));
        // Runs the loop a little longer, so that a surplus third notification would break the
        // exact count below.
        tessaly::test::runMessageLoopFor(10);
        EXPECT_EQ(listener.told.load(), 2);
        EXPECT_EQ(listener.offMessageThread.load(), 0);
        // Unlocking keeps the property and sets it to false. Its presence is checked first because
        // a missing property would read as false too.
        ASSERT_TRUE(session().tree.hasProperty("PARAM_LOCK_" + lockedId));
        EXPECT_FALSE(static_cast<bool>(session().tree["PARAM_LOCK_" + lockedId]));
        EXPECT_FALSE(isParameterLocked(session(), lockedId));
        // The listener lives for one pass of the loop and the parameter for the whole test.
        p.removeListener(&listener);
    }

    // An ID that names no parameter is stored without a notification.
    setParameterLocked(session(), "QXVNoSuchNode_Main_Nothing", true);
    EXPECT_TRUE(isParameterLocked(session(), "QXVNoSuchNode_Main_Nothing"));
}

TEST_F(SessionLocksProcessorTest, APresetLoadLeavesALockedParameterAlone)
{
    auto& locked = parameter(lockedId);
    auto& free = parameter(freeId);
    locked.setValueNotifyingHost(0.25f);
    free.setValueNotifyingHost(0.25f);
    setParameterLocked(session(), lockedId, true);

    // A preset state that holds other values for both.
    auto* manager = processor.getParameterManager();
    auto preset = manager->getState();
    for (const auto& id : {lockedId, freeId})
    {
        auto child = preset.getChildWithName(id);
        ASSERT_TRUE(child.isValid()) << id;
        const auto& p = parameter(id);
        // The state holds values in the parameter's own range, so the normalised 0.75 is converted
        // first.
        child.setProperty("mapped_value", QXVParameter::toPlain(p.getActiveRange(), 0.75f), nullptr);
    }
    manager->setState(preset, false);

    // The locked value must be untouched, while the free one went through its range and back,
    // hence the tolerance.
    EXPECT_FLOAT_EQ(locked.getValue(), 0.25f);
    EXPECT_NEAR(free.getValue(), 0.75f, 1e-4f);

    // Unlocked, the next load applies.
    setParameterLocked(session(), lockedId, false);
    manager->setState(preset, false);
    EXPECT_NEAR(locked.getValue(), 0.75f, 1e-4f);
}

TEST_F(SessionLocksProcessorTest, LocksAndTheSessionIdSurviveAStateRoundTrip)
{
    setParameterLocked(session(), lockedId, true);
    setNodePropertyLocked(session(), 52, "WavetableName", true);
    const auto id = session().tree["SESSION_ID"].toString();

    juce::MemoryBlock state;
    processor.getStateInformation(state);

    TessalyAudioProcessor restored;
    auto& restoredSession = *restored.getSessionInfo();
    // A new instance starts with a different ID, so the match after the restore can only come from
    // the state.
    ASSERT_NE(restoredSession.tree["SESSION_ID"].toString(), id);
    restored.setStateInformation(state.getData(), static_cast<int>(state.getSize()));

    EXPECT_EQ(restoredSession.tree["SESSION_ID"].toString(), id);
    EXPECT_TRUE(isParameterLocked(restoredSession, lockedId));
    EXPECT_TRUE(isNodePropertyLocked(restoredSession, 52, "WavetableName"));
    // Node locks are kept per property: locking one name leaves another on the same node unlocked.
    EXPECT_FALSE(isNodePropertyLocked(restoredSession, 52, "SampleName"));
}
