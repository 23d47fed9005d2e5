#include "managers/QXVSessionInfo.h"

#include <gtest/gtest.h>

TEST(SessionDefaults, FillOnlyWhatIsMissing)
{
    QXVSessionInfo session(nullptr);
    session.tree.setProperty("GLOBAL_BPM_SCALAR", 0.5, nullptr);
    session.tree.setProperty("IS_NEW_SESSION", false, nullptr);
    session.tree.setProperty("SESSION_ID", "0123456789abcdef0123456789abcdef", nullptr);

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
    const auto before = session.tree.createCopy();
    setSessionDefaults(session);
    EXPECT_TRUE(session.tree.isEquivalentTo(before));
}

TEST(SessionInfo, TempoScalarMirrorFollowsTheTreeAndItsReplacement)
{
    QXVSessionInfo session(nullptr);
    EXPECT_DOUBLE_EQ(session.getBpmScalar(), 1.0);

    session.tree.setProperty("GLOBAL_BPM_SCALAR", 2.0, nullptr);
    EXPECT_DOUBLE_EQ(session.getBpmScalar(), 2.0);

    // A loaded state replaces the tree's content wholesale.
    juce::ValueTree loaded("SessionInfo");
    loaded.setProperty("GLOBAL_BPM_SCALAR", 0.25, nullptr);
    session.tree.copyPropertiesAndChildrenFrom(loaded, nullptr);
    EXPECT_DOUBLE_EQ(session.getBpmScalar(), 0.25);
}
