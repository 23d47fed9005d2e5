/*
 * Checks how a session's property tree is filled, repaired and read. setSessionDefaults adds
 * absent values and replaces a malformed session id, while getBpmScalar returns a sanitised tempo
 * scalar and leaves the stored value alone. The tests write to the tree directly, as a restored
 * state would, and then look at the tree or the getter. The session needs no processor for this,
 * so a null pointer is passed.
 */
#include "managers/QXVSessionInfo.h"

#include "constants/QXVSettingsKeys.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>

using tessaly::test::linesContaining;
using tessaly::test::ScopedTestFolders;

TEST(SessionDefaults, FillOnlyWhatIsMissing)
{
    QXVSessionInfo session(nullptr);
    session.tree.setProperty("GLOBAL_BPM_SCALAR", 0.5, nullptr);
    session.tree.setProperty("IS_NEW_SESSION", false, nullptr);
    // Counts as well formed although its digit at index 12 is 'c', not the '4' of a generated id:
    // the version digit is not required of stored ids.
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
    // A plain ValueTree copy shares its data with the original, so the comparison would be of the
    // tree with itself. The deep copy reveals a second call that draws a new id.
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

TEST(SessionDefaults, AnEmptyTreeGetsEachDefaultWithItsType)
{
    QXVSessionInfo session(nullptr);
    EXPECT_TRUE(session.tree.hasType("SessionInfo"));
    setSessionDefaults(session);

    const auto& tree = session.tree;
    // Fails when a default is added without a check of its type and value below. The type checks
    // matter because the casts convert: an int 1 would also read as 1.0.
    EXPECT_EQ(tree.getNumProperties(), 4);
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
    std::set<juce::String> ids;
    for (int i = 0; i < 200; ++i)
    {
        QXVSessionInfo session(nullptr);
        setSessionDefaults(session);
        const auto id = session.tree["SESSION_ID"].toString();
        ASSERT_EQ(id.length(), 32) << id;
        ASSERT_TRUE(id.containsOnly("0123456789abcdef")) << id;
        // Without dashes the version digit of a UUID is at index 12 and the variant digit at index
        // 16, where the two fixed top bits leave 8, 9, a or b.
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
    // Values read from XML come back as text, so the flag and the tempo scalar must survive
    // conversion, and setSessionDefaults must treat the text values as present.
    restored.tree.copyPropertiesFrom(juce::ValueTree::fromXml(*xml), nullptr);
    setSessionDefaults(restored);

    EXPECT_EQ(restored.tree["SESSION_ID"].toString(), first.tree["SESSION_ID"].toString());
    EXPECT_FALSE(static_cast<bool>(restored.tree["IS_NEW_SESSION"]));
    EXPECT_DOUBLE_EQ(restored.getBpmScalar(), 2.0);
}

TEST(SessionDefaults, AMalformedSessionIdIsReplacedWithAWarning)
{
    // The accepted form is 32 lower-case hex digits. These break it by foreign characters, by
    // being empty, by upper case, by having only 16 digits, and by the dashes of the usual UUID
    // notation.
    for (const char* malformed : {"../x", "", "0123456789ABCDEF0123456789ABCDEF", "0123456789abcdef",
                                  "01234567-89ab-4def-8123-456789abcdef"})
    {
        SCOPED_TRACE(malformed);
        // New folders for each pass start a new log, so the count of one warning holds for every
        // malformed id.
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
        // An empty text is found in any string, so the check below would fail for it without
        // anything having been logged.
        if (juce::String(malformed).isNotEmpty())
        {
            EXPECT_FALSE(ScopedTestFolders::readLog().contains(malformed)) << "the stored text is not logged";
        }
    }
}

TEST(SessionInfo, TheAudioThreadsTempoScalarIsSanitised)
{
    // Values that are not finite or not above zero fall back to 1.0, while a finite one that is
    // too large is capped: 100 gives 16, but infinity gives 1. Numeric text is converted, and
    // other text counts as unusable.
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
    // One session serves all cases, so a bad value must reset the scalar rather than keep the last
    // good one: "abc" follows 100 and has to give 1, not 16.
    QXVSessionInfo session(nullptr);
    for (const auto& c : cases)
    {
        session.tree.setProperty("GLOBAL_BPM_SCALAR", c.stored, nullptr);
        EXPECT_EQ(session.getBpmScalar(), c.used) << c.stored.toString();
        // The tree keeps what it was given.
        EXPECT_EQ(session.tree["GLOBAL_BPM_SCALAR"].toString(), c.stored.toString());
    }
    session.tree.removeProperty("GLOBAL_BPM_SCALAR", nullptr);
    EXPECT_EQ(session.getBpmScalar(), 1.0);
}

TEST(SessionInfo, NewSessionFlagAndValuesSetOnlyWhenAbsent)
{
    QXVSessionInfo session(nullptr);
    setSessionDefaults(session);
    clearNewSession(session);
    EXPECT_FALSE(static_cast<bool>(session.tree["IS_NEW_SESSION"]));
    // The cleared flag has to be stored as false. If it were removed instead, this call would find
    // it absent and set it to true again.
    setSessionDefaults(session);
    EXPECT_FALSE(static_cast<bool>(session.tree["IS_NEW_SESSION"]));

    setSessionValueIfAbsent(session, "CLOUD_SEARCH_MODE_ACTIVE", true);
    EXPECT_TRUE(static_cast<bool>(session.tree["CLOUD_SEARCH_MODE_ACTIVE"]));
    session.tree.setProperty("CLOUD_SEARCH_MODE_ACTIVE", false, nullptr);
    // Absence is judged by whether the property exists, not by its value, so a stored false is
    // kept.
    setSessionValueIfAbsent(session, "CLOUD_SEARCH_MODE_ACTIVE", true);
    EXPECT_FALSE(static_cast<bool>(session.tree["CLOUD_SEARCH_MODE_ACTIVE"]));
}
