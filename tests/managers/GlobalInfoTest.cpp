/*
 * Checks the store behind global.settings: what it loads, which defaults it falls back to, and
 * when it writes the file again. A test usually writes the file first and then constructs
 * QXVGlobalInfo, because the stored values are read at construction. Results are checked on the
 * instance, in the file's text and time, in the log, or through a second instance that reads what
 * the first one left.
 */
#include "managers/QXVGlobalInfo.h"
#include "managers/QXVSupportFolders.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

using tessaly::test::linesContaining;
using tessaly::test::ScopedTestFolders;

namespace
{
class GlobalInfoTest : public ::testing::Test
{
protected:
    // In the support folder that is in force (a test may switch to its own).
    static juce::File settingsFile() { return getProductSupportFolderPath().getChildFile("global.settings"); }

    // Writes the text as given, so a test can also store something that is not valid settings. The
    // parent folder is created first, as a fresh support folder may not have it.
    static void writeSettings(const juce::String& text)
    {
        settingsFile().getParentDirectory().createDirectory();
        ASSERT_TRUE(settingsFile().replaceWithText(text));
    }

    // The attributes go into a single GLOBAL_INFO element; an empty string gives a valid file
    // without properties.
    static void writeSettingsAttributes(const juce::String& attributes)
    {
        writeSettings("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<GLOBAL_INFO " + attributes + "/>\r\n");
    }

    // Backdates the file so that a rewrite shows in its modification time.
    static juce::Time backdateSettingsFile()
    {
        const auto past = juce::Time::getCurrentTime() - juce::RelativeTime::hours(1);
        settingsFile().setLastModificationTime(past);
        // Read back instead of returning the computed time, because a file system may store it
        // with less precision and a later comparison would then see a change that was none.
        return settingsFile().getLastModificationTime();
    }

    ScopedTestFolders folders;
};
} // namespace

// With no file the period is 1000 / 60, about 16.67 ms, and a property that is not stored comes
// back as the default passed in.
TEST_F(GlobalInfoTest, MissingFileGivesAnEmptyStoreAt60FramesPerSecond)
{
    QXVGlobalInfo settings(nullptr);
    EXPECT_EQ(settings.getValueTree().getNumProperties(), 0);
    EXPECT_TRUE(settings.getValueTree().hasType("GLOBAL_INFO"));
    EXPECT_DOUBLE_EQ(settings.getFrameRate(), 60.0);
    EXPECT_DOUBLE_EQ(settings.getFramePeriodMs(), 1000.0 / 60.0);
    EXPECT_EQ(settings.getSettingsFile(), settingsFile());
    EXPECT_FALSE(settingsFile().exists()) << "loading alone writes nothing";
    EXPECT_EQ(settings.getProperty("ANYTHING", 42), juce::var(42));
}

// Index 0 gives 15 frames per second (1000 / 15 = 66.67 ms), 1 gives 30 (33.33 ms) and 2 gives 60.
// The rate changes with setProperty on the same instance, without a reload.
TEST_F(GlobalInfoTest, FrameRateFollowsTheStoredIndexAndItsLaterChanges)
{
    writeSettingsAttributes("FRAME_RATE_INDEX=\"0\"");
    QXVGlobalInfo settings(nullptr);
    EXPECT_DOUBLE_EQ(settings.getFrameRate(), 15.0);
    EXPECT_NEAR(settings.getFramePeriodMs(), 66.6667, 1e-3);

    settings.setProperty("FRAME_RATE_INDEX", 1);
    EXPECT_DOUBLE_EQ(settings.getFrameRate(), 30.0);
    EXPECT_NEAR(settings.getFrameIntervalMs(), 33.3333, 1e-3);

    settings.setProperty("FRAME_RATE_INDEX", 2);
    EXPECT_DOUBLE_EQ(settings.getFrameRate(), 60.0);

    // An index outside the table keeps the rate in force.
    settings.setProperty("FRAME_RATE_INDEX", 7);
    EXPECT_DOUBLE_EQ(settings.getFrameRate(), 60.0);
    settings.setProperty("FRAME_RATE_INDEX", -1);
    EXPECT_DOUBLE_EQ(settings.getFrameRate(), 60.0);
}

TEST_F(GlobalInfoTest, UnreadableFileKeepsTheDefaultsAndLogsItsPath)
{
    const struct
    {
        const char* name;
        const char* content;
    } cases[] = {
        {"not XML", "FRAME_RATE_INDEX=0\nTOOLTIP_STATE=1\n"},
        {"empty", ""},
        {"another root element", "<?xml version=\"1.0\"?>\n<SOMETHING_ELSE FRAME_RATE_INDEX=\"0\"/>"},
        {"JSON instead of XML", "{\"FRAME_RATE_INDEX\": 0}"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Gives the case a support folder of its own, so settingsFile() has another path in each
        // pass. The expected log line holds that path and must therefore be built inside the loop.
        ScopedTestFolders own;
        writeSettings(c.content);
        QXVGlobalInfo settings(nullptr);

        EXPECT_EQ(settings.getValueTree().getNumProperties(), 0);
        EXPECT_DOUBLE_EQ(settings.getFrameRate(), 60.0);
        const auto lines =
            linesContaining(ScopedTestFolders::readLog(),
                            "Failed to parse global.settings file. path=" + settingsFile().getFullPathName());
        // An ASSERT, because the next line reads the first element.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(lines[0].contains("[ERROR]"));
    }
}

// The cases share one instance and run in order, so a case starts from what the earlier ones
// stored: TOOLTIP_STATE is first set to its stored value and later changed to false.
TEST_F(GlobalInfoTest, UnchangedValueDoesNotRewriteTheFileANewOneDoes)
{
    writeSettingsAttributes("TOOLTIP_STATE=\"1\" FRAME_RATE_INDEX=\"2\" EDITOR_SCALE_FACTOR=\"1.5\"");

    const struct
    {
        const char* key;
        juce::var value;
        bool rewrites;
    } cases[] = {
        {"TOOLTIP_STATE", true, false}, // the stored "1" is the same value
        {"FRAME_RATE_INDEX", 2, false}, {"EDITOR_SCALE_FACTOR", "1.5", false},
        {"TOOLTIP_STATE", false, true}, {"FRAME_RATE_INDEX", 1, true},
        {"NEW_KEY", 0, true}, // absent before
    };

    QXVGlobalInfo settings(nullptr);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.key) + " = " + c.value.toString());
        const auto before = settingsFile().loadFileAsString();
        // Done again for each case, since a rewrite by the case before has brought the time up to
        // date. The hour's distance makes a rewrite visible even where file times are coarse.
        const auto stamp = backdateSettingsFile();

        settings.setProperty(c.key, c.value);

        EXPECT_EQ(settingsFile().getLastModificationTime() != stamp, c.rewrites);
        EXPECT_EQ(settingsFile().loadFileAsString() != before, c.rewrites);
        // Compared as text, since a value loaded from the file is a string while the case may hold
        // a bool or a number; true and "1" both read as "1".
        EXPECT_EQ(settings.getProperty(c.key, {}).toString(), c.value.toString());
    }

    // The rewritten file holds the whole tree, readable by the next instance.
    QXVGlobalInfo next(nullptr);
    // The defaults passed here differ from the expected values, true against false and -1 against
    // 1, so a property lost from the file would fail the check.
    EXPECT_FALSE(static_cast<bool>(next.getProperty("TOOLTIP_STATE", true)));
    EXPECT_EQ(static_cast<int>(next.getProperty("FRAME_RATE_INDEX", -1)), 1);
    EXPECT_EQ(next.getProperty("EDITOR_SCALE_FACTOR", {}).toString(), "1.5");
    EXPECT_TRUE(next.getValueTree().hasProperty("NEW_KEY"));
}

// CRASH_LOG is stored as 1 and keeps it although false is offered; ENABLE_OPEN_GL is absent and
// takes the 0. The fallbacks in the checks, false and -1, would show a missing value.
TEST_F(GlobalInfoTest, SetIfAbsentLeavesAStoredValue)
{
    writeSettingsAttributes("CRASH_LOG=\"1\"");
    QXVGlobalInfo settings(nullptr);
    settings.setPropertyIfAbsent("CRASH_LOG", false);
    settings.setPropertyIfAbsent("ENABLE_OPEN_GL", 0);

    EXPECT_TRUE(static_cast<bool>(settings.getProperty("CRASH_LOG", false)));
    EXPECT_EQ(static_cast<int>(settings.getProperty("ENABLE_OPEN_GL", -1)), 0);
}

TEST_F(GlobalInfoTest, StagingSwitchReadsTheStoredFlag)
{
    {
        QXVGlobalInfo settings(nullptr);
        EXPECT_FALSE(settings.isPointingToStaging());
    }
    // Written after the first instance is gone; the flag is seen by the second one, which loads
    // the file anew.
    writeSettingsAttributes("POINT_TO_STAGING=\"1\"");
    QXVGlobalInfo settings(nullptr);
    EXPECT_TRUE(settings.isPointingToStaging());
}

// The mode counts as off both when its attribute is absent and when it is 0. Setting a feature
// must then leave no trace: no value to read, no child tree and no change to the file.
TEST_F(GlobalInfoTest, DeveloperFeaturesAreInertUnlessTheModeIsOn)
{
    for (const char* attributes : {"", "DEV_FEATURES_MODE=\"0\""})
    {
        SCOPED_TRACE(attributes);
        ScopedTestFolders own;
        writeSettingsAttributes(attributes);
        const auto before = settingsFile().loadFileAsString();

        QXVGlobalInfo settings(nullptr);
        settings.setDevFeature("FAST_BROWSER", true);

        EXPECT_FALSE(settings.isDevFeaturesMode());
        EXPECT_FALSE(settings.hasDevFeature("FAST_BROWSER"));
        EXPECT_FALSE(settings.getDevFeature("FAST_BROWSER"));
        EXPECT_FALSE(settings.getValueTree().getChildWithName("DEV_FEATURES_VALUE_TREE").isValid());
        EXPECT_EQ(settingsFile().loadFileAsString(), before);
    }
}

TEST_F(GlobalInfoTest, DeveloperFeaturesAreStoredWhenTheModeIsOn)
{
    writeSettingsAttributes("DEV_FEATURES_MODE=\"1\"");
    {
        QXVGlobalInfo settings(nullptr);
        // An ASSERT, because with the mode off the setter below would do nothing and the later
        // checks would fail for another reason.
        ASSERT_TRUE(settings.isDevFeaturesMode());
        EXPECT_FALSE(settings.hasDevFeature("FAST_BROWSER"));

        settings.setDevFeature("FAST_BROWSER", true);
        EXPECT_TRUE(settings.hasDevFeature("FAST_BROWSER"));
        EXPECT_TRUE(settings.getDevFeature("FAST_BROWSER"));
    }
    // A new instance knows the feature just from the file, so this shows that the value was saved
    // and not merely held in memory.
    QXVGlobalInfo reloaded(nullptr);
    EXPECT_TRUE(reloaded.getDevFeature("FAST_BROWSER"));
}
