/*
 * Checks the session state that a QXVSessionInfo keeps in its ValueTree: defaults, the tempo
 * scalar mirrored from the tree, parameter and node locks, and restoring a saved tree. The holders
 * are built on a null processor, so the tree is the only place to look for a result. Free
 * functions change the tree and the tests read it back, through the same functions or straight
 * from the properties. Property listeners and a second thread show when and where a change is
 * made. Where the log matters, the test opens ScopedTestFolders first and reads the log
 * afterwards.
 */
#include "managers/session/QXVSessionInfo.h"

#include "constants/QXVSettingsKeys.h"
#include "support/MessageLoop.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <set>
#include <thread>

using tessaly::test::linesContaining;
using tessaly::test::ScopedTestFolders;

TEST(SessionDefaults, FillOnlyWhatIsMissing)
{
    QXVSessionInfo session(nullptr);
    session.tree.setProperty("GLOBAL_BPM_SCALAR", 0.5, nullptr);
    session.tree.setProperty("IS_NEW_SESSION", false, nullptr);
    session.tree.setProperty("SESSION_ID", "0123456789abcdef0123456789abcdef", nullptr);

    // Three of the five defaults are already stored, so the call may add just the other two. The
    // sort type of 2 checked below shows that it did fill something.
    setSessionDefaults(session);

    EXPECT_DOUBLE_EQ(static_cast<double>(session.tree["GLOBAL_BPM_SCALAR"]), 0.5);
    EXPECT_FALSE(static_cast<bool>(session.tree["IS_NEW_SESSION"]));
    EXPECT_EQ(session.tree["SESSION_ID"].toString(), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(static_cast<int>(session.tree["BROWSER_SORT_TYPE"]), 2);
    EXPECT_DOUBLE_EQ(session.getBpmScalar(), 0.5);
}

TEST(SessionDefaults, SecondCallChangesNothing)
{
    QXVSessionInfo session(nullptr);
    setSessionDefaults(session);
    // A ValueTree is a handle to shared data, so plain assignment would compare the tree with
    // itself. The deep copy keeps the state as it was after the first call.
    const auto before = session.tree.createCopy();
    setSessionDefaults(session);
    // The comparison covers SESSION_ID too. A second call that made a new ID would fail here even
    // though every other default is a constant.
    EXPECT_TRUE(session.tree.isEquivalentTo(before));
}

TEST(SessionInfo, TempoScalarMirrorFollowsTheTreeAndItsReplacement)
{
    QXVSessionInfo session(nullptr);
    // No default has been written yet, so the scalar has to be 1.0 without any property in the
    // tree.
    EXPECT_DOUBLE_EQ(session.getBpmScalar(), 1.0);

    session.tree.setProperty("GLOBAL_BPM_SCALAR", 2.0, nullptr);
    EXPECT_DOUBLE_EQ(session.getBpmScalar(), 2.0);

    // A loaded state replaces the tree's content wholesale.
    juce::ValueTree loaded("SessionInfo");
    loaded.setProperty("GLOBAL_BPM_SCALAR", 0.25, nullptr);
    // Copies into the existing node instead of assigning the handle, so the node that the mirror
    // follows stays the same and reports the new value as a change.
    session.tree.copyPropertiesAndChildrenFrom(loaded, nullptr);
    EXPECT_DOUBLE_EQ(session.getBpmScalar(), 0.25);
}

TEST(SessionDefaults, AnEmptyTreeGetsEachDefaultWithItsType)
{
    QXVSessionInfo session(nullptr);
    EXPECT_TRUE(session.tree.hasType("SessionInfo"));
    setSessionDefaults(session);

    const auto& tree = session.tree;
    // The exact count ties this test to the set of defaults: a new default in setSessionDefaults
    // needs its own checks here and a higher number.
    EXPECT_EQ(tree.getNumProperties(), 5);
    // The type is asserted before the value because a var converts on a cast. An int -6 would pass
    // the next line as -6.0 and the difference would go unnoticed.
    ASSERT_TRUE(tree["BROWSER_PREVIEW_PLAYER_LEVEL_DB"].isDouble());
    EXPECT_EQ(static_cast<double>(tree["BROWSER_PREVIEW_PLAYER_LEVEL_DB"]), -6.0);
    ASSERT_TRUE(tree["GLOBAL_BPM_SCALAR"].isDouble());
    EXPECT_EQ(static_cast<double>(tree["GLOBAL_BPM_SCALAR"]), 1.0);
    ASSERT_TRUE(tree["BROWSER_SORT_TYPE"].isInt());
    EXPECT_EQ(static_cast<int>(tree["BROWSER_SORT_TYPE"]), 2);
    ASSERT_TRUE(tree["IS_NEW_SESSION"].isBool());
    EXPECT_TRUE(static_cast<bool>(tree["IS_NEW_SESSION"]));
    ASSERT_TRUE(tree["SESSION_ID"].isString());
}

TEST(SessionDefaults, SessionIdsAreFreshVersionFourUuids)
{
    // Duplicates collapse in a set, so 200 entries after 200 holders mean that no ID came twice.
    std::set<juce::String> ids;
    for (int i = 0; i < 200; ++i)
    {
        QXVSessionInfo session(nullptr);
        setSessionDefaults(session);
        const auto id = session.tree["SESSION_ID"].toString();
        // The length is asserted first because the checks below index into the text. 32 digits is
        // a UUID without its dashes.
        ASSERT_EQ(id.length(), 32) << id;
        ASSERT_TRUE(id.containsOnly("0123456789abcdef")) << id;
        // In the undashed form digit 12 holds the version and digit 16 the variant. The variant's
        // two top bits are 10, which leaves 8, 9, a or b.
        EXPECT_EQ(id[12], '4') << id;
        EXPECT_TRUE(juce::String("89ab").containsChar(id[16])) << id;
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 200u);
}

TEST(SessionDefaults, ATreeReadBackFromXmlKeepsItsValues)
{
    QXVSessionInfo first(nullptr);
    setSessionDefaults(first);
    first.tree.setProperty("GLOBAL_BPM_SCALAR", 2.0, nullptr);
    first.tree.setProperty("IS_NEW_SESSION", false, nullptr);
    const auto xml = first.tree.createXml();
    ASSERT_NE(xml, nullptr);

    QXVSessionInfo restored(nullptr);
    // Attributes read from XML are text, so the flag comes back as "0" and the scalar as "2.0".
    // The defaults must count such text as present, and the casts below convert it.
    restored.tree.copyPropertiesFrom(juce::ValueTree::fromXml(*xml), nullptr);
    setSessionDefaults(restored);

    EXPECT_EQ(restored.tree["SESSION_ID"].toString(), first.tree["SESSION_ID"].toString());
    EXPECT_FALSE(static_cast<bool>(restored.tree["IS_NEW_SESSION"]));
    EXPECT_DOUBLE_EQ(restored.getBpmScalar(), 2.0);
}

TEST(SessionDefaults, AMalformedSessionIdIsReplacedWithAWarning)
{
    // The cases break the form in different ways: characters that are no hex digits, no text,
    // upper case, 16 digits instead of 32, and a UUID with its dashes left in.
    for (const char* malformed : {"../x", "", "0123456789ABCDEF0123456789ABCDEF", "0123456789abcdef",
                                  "01234567-89ab-4def-8123-456789abcdef"})
    {
        SCOPED_TRACE(malformed);
        // Created inside the loop so that each case starts with its own log. With a shared one the
        // second case would already find two warnings instead of one.
        ScopedTestFolders folders;
        QXVSessionInfo session(nullptr);
        session.tree.setProperty("SESSION_ID", malformed, nullptr);
        setSessionDefaults(session);

        const auto id = session.tree["SESSION_ID"].toString();
        EXPECT_TRUE(QXVSettingRules::isWellFormedSessionId(id)) << id;
        const auto warnings =
            linesContaining(ScopedTestFolders::readLog(), "Replacing a malformed session ID");
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_TRUE(warnings[0].contains("[WARN"));
        // Every string contains the empty text, so the search below can only say something about a
        // text that is not empty.
        if (juce::String(malformed).isNotEmpty())
        {
            EXPECT_FALSE(ScopedTestFolders::readLog().contains(malformed)) << "the stored text is not logged";
        }
    }
}

TEST(SessionInfo, TheAudioThreadsTempoScalarIsSanitised)
{
    // NaN, infinity, zero, negative numbers and text that is no number give 1.0, and 100.0 is
    // capped at 16.0. Numeric text such as "0.5" is converted and used.
    const struct
    {
        juce::var stored;
        double used;
    } cases[] = {
        {std::numeric_limits<double>::quiet_NaN(), 1.0},
        {0.0, 1.0},
        {-2.0, 1.0},
        {100.0, 16.0},
        {"abc", 1.0},
        {"0.5", 0.5},
        {0.25, 0.25},
        {std::numeric_limits<double>::infinity(), 1.0},
    };
    QXVSessionInfo session(nullptr);
    for (const auto& c : cases)
    {
        // One holder serves all cases, so the mirror must also recover: after 0.25 the infinite
        // value brings it back to 1.0 instead of leaving 0.25 in use.
        session.tree.setProperty("GLOBAL_BPM_SCALAR", c.stored, nullptr);
        EXPECT_EQ(session.getBpmScalar(), c.used) << c.stored.toString();
        // The tree keeps what it was given.
        EXPECT_EQ(session.tree["GLOBAL_BPM_SCALAR"].toString(), c.stored.toString());
    }
    // Removing a property is a change as well, and the mirror then reads as it does on a new
    // holder.
    session.tree.removeProperty("GLOBAL_BPM_SCALAR", nullptr);
    EXPECT_EQ(session.getBpmScalar(), 1.0);
}

TEST(SessionInfo, NewSessionFlagAndValuesSetOnlyWhenAbsent)
{
    QXVSessionInfo session(nullptr);
    setSessionDefaults(session);
    clearNewSessionFlag(session);
    EXPECT_FALSE(static_cast<bool>(session.tree["IS_NEW_SESSION"]));
    // A stored false counts as present. If the defaults tested the value instead of the property's
    // existence, this call would mark the session as new again.
    setSessionDefaults(session);
    EXPECT_FALSE(static_cast<bool>(session.tree["IS_NEW_SESSION"]));

    setSessionValueIfAbsent(session, "CLOUD_SEARCH_MODE_ACTIVE", true);
    EXPECT_TRUE(static_cast<bool>(session.tree["CLOUD_SEARCH_MODE_ACTIVE"]));
    session.tree.setProperty("CLOUD_SEARCH_MODE_ACTIVE", false, nullptr);
    setSessionValueIfAbsent(session, "CLOUD_SEARCH_MODE_ACTIVE", true);
    EXPECT_FALSE(static_cast<bool>(session.tree["CLOUD_SEARCH_MODE_ACTIVE"]));
}

//==============================================================================
TEST(SessionLocks, ParameterLocksAreStoredAndUnlockingStoresFalse)
{
    QXVSessionInfo session(nullptr);
    const juce::String id("QXVTessalyNode_Main_GranularLevel");
    EXPECT_FALSE(isParameterLocked(session, id));

    setParameterLocked(session, id, true);
    EXPECT_TRUE(isParameterLocked(session, id));
    setParameterLocked(session, id, false);
    // isParameterLocked answers false both for a missing property and for a stored false, so the
    // property's presence is checked on its own.
    ASSERT_TRUE(session.tree.hasProperty("PARAM_LOCK_QXVTessalyNode_Main_GranularLevel"));
    EXPECT_FALSE(static_cast<bool>(session.tree["PARAM_LOCK_QXVTessalyNode_Main_GranularLevel"]));
    EXPECT_FALSE(isParameterLocked(session, id));

    // No processor, no parameter to tell: the lock is stored all the same.
    setParameterLocked(session, "NoSuchParameter", true);
    EXPECT_TRUE(isParameterLocked(session, "NoSuchParameter"));
}

TEST(SessionLocks, NodePropertyLocksLiveInOneChildPerNode)
{
    QXVSessionInfo session(nullptr);
    // Even this read-only question changes the tree: it adds an empty child for node 7, which
    // still counts in the last check of this test.
    EXPECT_FALSE(isNodePropertyLocked(session, 7, "X"));
    const auto seven = session.tree.getChildWithName("LOCKED_PROPS_7");
    ASSERT_TRUE(seven.isValid()) << "a query creates the node's child";
    EXPECT_EQ(seven.getNumProperties(), 0);

    setNodePropertyLocked(session, -3, "Y", true);
    // The node ID goes into the child's name with its sign, so -3 gives LOCKED_PROPS_-3.
    const auto minusThree = session.tree.getChildWithName("LOCKED_PROPS_-3");
    ASSERT_TRUE(minusThree.isValid());
    EXPECT_TRUE(static_cast<bool>(minusThree["Y"]));
    EXPECT_TRUE(isNodePropertyLocked(session, -3, "Y"));
    EXPECT_FALSE(isNodePropertyLocked(session, 7, "Y"));

    setNodePropertyLocked(session, -3, "Y", false);
    // minusThree shares its data with the session's tree and sees the removal. Node locks vanish
    // on unlock, whereas a parameter lock stays behind as false.
    EXPECT_EQ(minusThree.getNumProperties(), 0) << "an unlock removes the entry";
    EXPECT_FALSE(isNodePropertyLocked(session, -3, "Y"));
    EXPECT_EQ(session.tree.getNumChildren(), 2);
}

TEST(SessionLocks, DefaultPropertiesOnlyFillWhatIsMissing)
{
    // Counts property notifications, which tells a default that was skipped from one that was
    // written.
    struct Counter : juce::ValueTree::Listener
    {
        void valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier&) override { ++calls; }
        int calls = 0;
    } counter;
    juce::ValueTree tree("T");
    tree.setProperty("A", 1, nullptr);
    tree.addListener(&counter);
    setDefaultProperty(tree, "A", 2);
    EXPECT_EQ(static_cast<int>(tree["A"]), 1);
    EXPECT_EQ(counter.calls, 0);
    setDefaultProperty(tree, "B", 2);
    EXPECT_EQ(counter.calls, 1);
    tree.removeListener(&counter);

    // A default-constructed ValueTree has no data behind it. Setting a default on it must be
    // harmless and must not turn it into a valid tree.
    juce::ValueTree invalid;
    setDefaultProperty(invalid, "A", 1);
    EXPECT_FALSE(invalid.isValid());
}

TEST(SessionLocks, ClearingTheNewSessionFlag)
{
    QXVSessionInfo session(nullptr);
    setSessionDefaults(session);
    clearNewSessionFlag(session.tree);
    EXPECT_FALSE(static_cast<bool>(session.tree["IS_NEW_SESSION"]));
    clearNewSessionFlag(juce::ValueTree());
}

TEST(SessionLocks, LockChangesFromAnotherThreadAreMadeOnTheMessageThread)
{
    QXVSessionInfo session(nullptr);
    // ValueTree listeners run on the thread that makes the change, so offThread counts the changes
    // made anywhere but on the message thread.
    struct Watch : juce::ValueTree::Listener
    {
        void valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier&) override
        {
            ++calls;
            offThread += juce::MessageManager::existsAndIsCurrentThread() ? 0 : 1;
        }
        void valueTreeChildAdded(juce::ValueTree&, juce::ValueTree&) override
        {
            offThread += juce::MessageManager::existsAndIsCurrentThread() ? 0 : 1;
        }
        int calls = 0, offThread = 0;
    } watch;
    session.tree.addListener(&watch);

    std::thread pool(
        [&session]
        {
            setParameterLocked(session, "P", true);
            setNodePropertyLocked(session, 4, "Z", true);
        });
    pool.join();
    // The other thread has finished, but no message has been dispatched since, so the posted
    // change cannot have been carried out yet.
    EXPECT_FALSE(session.tree.hasProperty("PARAM_LOCK_P")) << "carried out on the message thread";
    ASSERT_TRUE(tessaly::test::dispatchUntil([&] { return isParameterLocked(session, "P"); }, 2000));
    ASSERT_TRUE(tessaly::test::dispatchUntil([&] { return isNodePropertyLocked(session, 4, "Z"); }, 2000));
    EXPECT_EQ(watch.offThread, 0);
    session.tree.removeListener(&watch);

    // A change posted for a holder that is gone is dropped.
    auto gone = std::make_unique<QXVSessionInfo>(nullptr);
    // The order matters: the join keeps the holder alive while the thread uses it, the reset
    // destroys it with the change still queued, and the loop then delivers that change.
    std::thread late([&gone] { setParameterLocked(*gone, "P", true); });
    late.join();
    gone.reset();
    tessaly::test::runMessageLoopFor(20);
}

TEST(SessionRestore, BringsBackPropertiesAndLocksAndSkipsOtherChildren)
{
    ScopedTestFolders folders;
    QXVSessionInfo stored(nullptr);
    setSessionDefaults(stored);
    setParameterLocked(stored, "P", true);
    setNodePropertyLocked(stored, 12, "Wavetable", true);
    auto saved = stored.tree.createCopy();
    saved.appendChild(juce::ValueTree("SOMETHING_ELSE"), nullptr);
    // Has the prefix of a lock child but no node number after it, so the restore has to skip it
    // like the unrelated child above.
    saved.appendChild(juce::ValueTree("LOCKED_PROPS_x"), nullptr);

    QXVSessionInfo restored(nullptr);
    setSessionDefaults(restored);
    setNodePropertyLocked(restored, 99, "Old", true);
    restoreSession(restored, saved);

    EXPECT_EQ(restored.tree["SESSION_ID"], stored.tree["SESSION_ID"]);
    EXPECT_TRUE(isParameterLocked(restored, "P"));
    EXPECT_TRUE(isNodePropertyLocked(restored, 12, "Wavetable"));
    // A restore replaces the locks instead of merging them, so node 99 must not survive from the
    // session that was open before.
    EXPECT_FALSE(restored.tree.getChildWithName("LOCKED_PROPS_99").isValid()) << "the old session's locks go";
    EXPECT_FALSE(restored.tree.getChildWithName("SOMETHING_ELSE").isValid());
    EXPECT_FALSE(restored.tree.getChildWithName("LOCKED_PROPS_x").isValid());
    EXPECT_EQ(linesContaining(ScopedTestFolders::readLog(), "skipped 2 children that hold no locks").size(),
              1u);

    // No stored element: a new session without the old locks.
    restoreSession(restored, juce::ValueTree());
    EXPECT_NE(restored.tree["SESSION_ID"], stored.tree["SESSION_ID"]);
    // Counted before any further question about a node lock, since such a question would itself
    // add a child.
    EXPECT_EQ(restored.tree.getNumChildren(), 0);
    EXPECT_TRUE(static_cast<bool>(restored.tree["IS_NEW_SESSION"]));
}
