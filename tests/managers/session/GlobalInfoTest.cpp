/*
 * Drives a settings store against real files in temporary support folders and checks what it
 * loads, keeps in memory, saves and logs. Fixture helpers put a file in place before a store is
 * built and read it back with a separate XML parse, so memory and disk are judged independently.
 * Stores alive together in one process share one tree, so tests that need a fresh read end the
 * earlier store's scope first or call load(). Values set on another thread can be read back at
 * once, but reach the tree and the file on the message thread, so those tests must run its loop or
 * destroy the store.
 */
#include "constants/QXVSettingsKeys.h"
#include "core/QXVDiskSpace.h"
#include "core/QXVSupportFolders.h"
#include "managers/notices/QXVIssues.h"
#include "managers/session/QXVGlobalInfo.h"
#include "support/MessageLoop.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <limits>
#include <map>
#include <optional>
#include <thread>
#include <vector>

using tessaly::test::linesContaining;
using tessaly::test::ScopedTestFolders;

namespace
{
// The static helpers look the path up again on every call. A test that declares its own
// ScopedTestFolders therefore redirects them all, without passing a folder around.
class GlobalInfoTest : public ::testing::Test
{
protected:
    // In the support folder that is in force (a test may switch to its own).
    static juce::File settingsFile() { return getProductSupportFolderPath().getChildFile("global.settings"); }

    // Returns void because ASSERT_TRUE needs that. A failure leaves this helper but not the
    // calling test, which goes on with the file as it was.
    static void writeSettings(const juce::String& text)
    {
        // The folder may not exist yet, and replaceWithText needs it: it writes a temporary file
        // beside the target and then swaps it in.
        settingsFile().getParentDirectory().createDirectory();
        ASSERT_TRUE(settingsFile().replaceWithText(text));
    }

    // The text goes into the root element unescaped, so a caller supplies the quotes and values
    // that are valid in XML, such as FRAME_RATE_INDEX="0". An empty string gives a root element
    // without attributes.
    static void writeSettingsAttributes(const juce::String& attributes)
    {
        writeSettings("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<GLOBAL_INFO " + attributes + "/>\r\n");
    }

    using Attributes = std::map<juce::String, juce::String>;

    // The root attributes of the file in force, empty when it is unreadable.
    static Attributes readAttributes()
    {
        // A missing file and a root without attributes give the same empty map. On the result, []
        // yields an empty string for an absent key, while at() throws, which fails the test. Child
        // elements are not reported.
        Attributes attributes;
        if (const auto xml = juce::parseXML(settingsFile()))
            for (int i = 0; i < xml->getNumAttributes(); ++i)
                attributes[xml->getAttributeName(i)] = xml->getAttributeValue(i);
        return attributes;
    }

    // What the processor writes at construction, in its order.
    static void writeConstructionDefaults(QXVGlobalInfo& settings)
    {
        // The absent-only setter keeps whatever a readable file supplied. In the file the booleans
        // appear as 1 and 0, which is how the tests compare them.
        settings.setPropertyIfAbsent("TOOLTIP_STATE", true);
        settings.setPropertyIfAbsent("FRAME_RATE_INDEX", 2);
        settings.setPropertyIfAbsent("CRASH_LOG", false);
        settings.setPropertyIfAbsent("ENABLE_OPEN_GL", 0);
    }

    // Backdates the file so that a rewrite shows in its modification time.
    static juce::Time backdateSettingsFile()
    {
        // An hour is far more than the granularity of file times. The stamp is read back from the
        // file instead of returning the computed time, because the file system may store it more
        // coarsely, and an untouched file would then look rewritten.
        const auto past = juce::Time::getCurrentTime() - juce::RelativeTime::hours(1);
        settingsFile().setLastModificationTime(past);
        return settingsFile().getLastModificationTime();
    }

    // As a fixture member it outlives the stores declared in a test body, so a write that a store
    // makes while being destroyed still lands in the test's folder.
    ScopedTestFolders folders;
};
} // namespace

TEST_F(GlobalInfoTest, MissingFileGivesAnEmptyStoreAt60FramesPerSecond)
{
    // With no stored index the store behaves as for index 2: 60 frames per second, a period of
    // 1000 / 60, about 16.67 ms.
    QXVGlobalInfo settings(nullptr);
    EXPECT_EQ(settings.getValueTree().getNumProperties(), 0);
    EXPECT_TRUE(settings.getValueTree().hasType("GLOBAL_INFO"));
    EXPECT_DOUBLE_EQ(settings.getFrameRate(), 60.0);
    EXPECT_DOUBLE_EQ(settings.getFramePeriodMs(), 1000.0 / 60.0);
    EXPECT_EQ(settings.getSettingsFile(), settingsFile());
    EXPECT_FALSE(settingsFile().exists()) << "loading alone writes nothing";
    EXPECT_EQ(settings.getProperty("ANYTHING", 42), juce::var(42));
}

TEST_F(GlobalInfoTest, FrameRateFollowsTheStoredIndexAndItsLaterChanges)
{
    // The indices 0, 1 and 2 stand for 15, 30 and 60 frames per second, so index 0 gives a period
    // of 1000 / 15 = 66.6667 ms.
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
    // Where a case names a frame rate index it is 0, which would mean 15 frames per second. A
    // store that took any part of the damaged content would therefore miss the 60 expected below.
    const struct
    {
        const char* name;
        const char* content;
    } cases[] = {
        {"not XML", "FRAME_RATE_INDEX=0\nTOOLTIP_STATE=1\n"},
        {"empty", ""},
        {"another root element", "<?xml version=\"1.0\"?>\n<SOMETHING_ELSE FRAME_RATE_INDEX=\"0\"/>"},
        {"JSON instead of XML", "{\"FRAME_RATE_INDEX\": 0}"},
        {"truncated",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<GLOBAL_INFO FRAME_RATE_INDEX=\"0\" TOOLTIP_ST"},
        // Cut off after a whole attribute: the parser alone would take it as whole.
        {"truncated after an attribute", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<GLOBAL_INFO "
                                         "FRAME_RATE_INDEX=\"0\" TOOLTIP_STATE=\"1\""},
        {"truncated inside a child",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<GLOBAL_INFO FRAME_RATE_INDEX=\"0\">\r\n"
         "  <DEV_FEATURES_VALUE_TREE A=\"1\"/>\r\n"},
        {"truncated after the declaration", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A folder of its own for each case keeps the backup and the log lines of one case out of
        // the next, which expects exactly one line of each kind.
        ScopedTestFolders own;
        writeSettings(c.content);
        // Read back rather than taken from the table, because replaceWithText writes line feeds as
        // CR LF by default, so the stored text can differ from the literal.
        const auto original = settingsFile().loadFileAsString();
        const auto backup = settingsFile().getSiblingFile("global.settings.bak");
        QXVGlobalInfo settings(nullptr);

        EXPECT_EQ(settings.getValueTree().getNumProperties(), 0);
        EXPECT_DOUBLE_EQ(settings.getFrameRate(), 60.0);
        const auto lines =
            linesContaining(ScopedTestFolders::readLog(),
                            "Failed to parse global.settings file. path=" + settingsFile().getFullPathName());
        // This has to be an ASSERT: the next line indexes the first element, which does not exist
        // when nothing was logged.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(lines[0].contains("[ERROR]"));
        const auto kept = linesContaining(ScopedTestFolders::readLog(),
                                          "Kept the unreadable settings file as " + backup.getFullPathName());
        ASSERT_EQ(kept.size(), 1u);
        // The tag is matched without its closing bracket, so WARN and WARNING both pass.
        EXPECT_TRUE(kept[0].contains("[WARN"));

        // The unreadable file is kept aside, and the defaults make a new one.
        EXPECT_EQ(backup.loadFileAsString(), original);
        // The damaged file is moved, not copied, so its place is free for the file that the first
        // change creates.
        EXPECT_FALSE(settingsFile().exists());
        // Nothing of the damaged content counts as present, so all four defaults are stored, and
        // the index becomes 2 rather than the 0 some cases contain.
        writeConstructionDefaults(settings);
        const auto written = readAttributes();
        EXPECT_EQ(written, (Attributes{{"TOOLTIP_STATE", "1"},
                                       {"FRAME_RATE_INDEX", "2"},
                                       {"CRASH_LOG", "0"},
                                       {"ENABLE_OPEN_GL", "0"}}));
    }
}

TEST_F(GlobalInfoTest, ReReadOfAnUnreadableFileKeepsTheSettingsInForce)
{
    QXVGlobalInfo settings(nullptr);
    // The second store is alive before the failed read, so the loop below can show that a reload
    // through one instance leaves the settings of the other alone too.
    QXVGlobalInfo other(nullptr);
    writeConstructionDefaults(settings);
    settings.setProperty("FRAME_RATE_INDEX", 0);
    settings.setProperty("EDITOR_SCALE_FACTOR", 1.25);

    // Replaces the file behind the stores' backs; they keep working from memory until load() reads
    // it.
    writeSettings("FRAME_RATE_INDEX=1 is no settings file");
    settings.load();

    // Every instance keeps what it had; the failure is logged and the file kept aside.
    for (auto* instance : {&settings, &other})
    {
        // The scale is an optional, and comparing it with 1.25 also fails when it holds no value.
        EXPECT_EQ(instance->getEditorScaleFactor(), 1.25);
        EXPECT_DOUBLE_EQ(instance->getFrameRate(), 15.0);
        EXPECT_TRUE(static_cast<bool>(instance->getProperty("TOOLTIP_STATE", false)));
    }
    // Two instances are alive but the file was read once, so the failure is logged once.
    EXPECT_EQ(
        linesContaining(ScopedTestFolders::readLog(), "Failed to parse global.settings file. path=").size(),
        1u);
    EXPECT_EQ(settingsFile().getSiblingFile("global.settings.bak").loadFileAsString(),
              "FRAME_RATE_INDEX=1 is no settings file");

    // The next write saves the settings in force, not an empty tree.
    settings.setProperty("CRASH_LOG", true);
    // The damaged file was moved aside, so this change created the file anew. Index 0 and scale
    // 1.25 were set before the failed read, and finding them here shows that the whole tree is
    // saved, not just the changed key.
    const auto written = readAttributes();
    EXPECT_EQ(written.at("FRAME_RATE_INDEX"), "0");
    EXPECT_EQ(written.at("EDITOR_SCALE_FACTOR"), "1.25");
    EXPECT_EQ(written.at("CRASH_LOG"), "1");

    // A readable file read again replaces them as before.
    writeSettingsAttributes("FRAME_RATE_INDEX=\"1\"");
    // A successful load replaces the tree instead of merging into it: the file names just index 1,
    // so the rate becomes 30 and the scale set earlier is gone.
    settings.load();
    EXPECT_DOUBLE_EQ(other.getFrameRate(), 30.0);
    EXPECT_FALSE(other.getEditorScaleFactor().has_value());
}

TEST_F(GlobalInfoTest, UnchangedValueDoesNotRewriteTheFileANewOneDoes)
{
    writeSettingsAttributes("TOOLTIP_STATE=\"1\" FRAME_RATE_INDEX=\"2\" EDITOR_SCALE_FACTOR=\"1.5\"");

    // The rows run in order on one store, so each builds on what the ones before it left. The
    // first three repeat stored values, the next two change them, and the last adds a key.
    const struct
    {
        const char* key;
        // Loaded attributes are strings while callers pass typed values. The comparison has to
        // treat true as equal to "1" and 2 as equal to "2", or every start would rewrite the file.
        juce::var value;
        bool rewrites;
    } cases[] = {
        {"TOOLTIP_STATE", true, false}, // the stored "1" is the same value
        {"FRAME_RATE_INDEX", 2, false}, {"EDITOR_SCALE_FACTOR", "1.5", false},
        {"TOOLTIP_STATE", false, true}, {"FRAME_RATE_INDEX", 1, true},
        {"NEW_KEY", 0, true}, // absent before
    };

    {
        QXVGlobalInfo settings(nullptr);
        for (const auto& c : cases)
        {
            SCOPED_TRACE(juce::String(c.key) + " = " + c.value.toString());
            // Content and stamp are both taken before the change. The stamp reveals a rewrite with
            // identical text, which comparing the content alone would miss.
            const auto before = settingsFile().loadFileAsString();
            const auto stamp = backdateSettingsFile();

            settings.setProperty(c.key, c.value);

            EXPECT_EQ(settingsFile().getLastModificationTime() != stamp, c.rewrites);
            EXPECT_EQ(settingsFile().loadFileAsString() != before, c.rewrites);
            // Compared as text because the store may still hold the loaded string: "1" and true
            // both print as 1.
            EXPECT_EQ(settings.getProperty(c.key, {}).toString(), c.value.toString());
        }
    }

    // The rewritten file holds the whole tree, readable by the next process.
    QXVGlobalInfo next(nullptr);
    // The fallbacks here differ from the expected values, so a key that never reached the file
    // makes the check fail instead of passing through its fallback.
    EXPECT_FALSE(static_cast<bool>(next.getProperty("TOOLTIP_STATE", true)));
    EXPECT_EQ(static_cast<int>(next.getProperty("FRAME_RATE_INDEX", -1)), 1);
    EXPECT_EQ(next.getProperty("EDITOR_SCALE_FACTOR", {}).toString(), "1.5");
    EXPECT_TRUE(next.getValueTree().hasProperty("NEW_KEY"));
}

TEST_F(GlobalInfoTest, SetIfAbsentLeavesAStoredValue)
{
    // The stored 1 is the opposite of the default offered below, so a setter that overwrote it
    // would be noticed.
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
        // This store ends before the file is written, so the second one starts from the file and
        // not from a tree already in memory.
        QXVGlobalInfo settings(nullptr);
        EXPECT_FALSE(settings.isPointingToStaging());
    }
    writeSettingsAttributes("POINT_TO_STAGING=\"1\"");
    QXVGlobalInfo settings(nullptr);
    EXPECT_TRUE(settings.isPointingToStaging());
}

TEST_F(GlobalInfoTest, DeveloperFeaturesAreInertUnlessTheModeIsOn)
{
    // An absent mode and a mode of 0 must behave alike.
    for (const char* attributes : {"", "DEV_FEATURES_MODE=\"0\""})
    {
        SCOPED_TRACE(attributes);
        ScopedTestFolders own;
        writeSettingsAttributes(attributes);
        const auto before = settingsFile().loadFileAsString();

        QXVGlobalInfo settings(nullptr);
        // With the mode off this has to be a complete no-op: no child tree is created, and the
        // file stays the same byte for byte.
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
    // The mode has to be in the file before the store is built, because setting a feature has no
    // effect while the mode is off.
    writeSettingsAttributes("DEV_FEATURES_MODE=\"1\"");
    {
        QXVGlobalInfo settings(nullptr);
        ASSERT_TRUE(settings.isDevFeaturesMode());
        EXPECT_FALSE(settings.hasDevFeature("FAST_BROWSER"));

        settings.setDevFeature("FAST_BROWSER", true);
        EXPECT_TRUE(settings.hasDevFeature("FAST_BROWSER"));
        EXPECT_TRUE(settings.getDevFeature("FAST_BROWSER"));
    }
    // The first store is gone, so the feature can only come from the file, where it has to survive
    // as part of a child tree rather than as a root attribute.
    QXVGlobalInfo reloaded(nullptr);
    EXPECT_TRUE(reloaded.getDevFeature("FAST_BROWSER"));
}

TEST_F(GlobalInfoTest, WriteFailuresAreLoggedAndSurvived)
{
    // A folder, with a file of the user's in it, where the file should be.
    const auto inside = settingsFile().getChildFile("inside");
    // The parent of "inside" is the settings path itself, so this creates a folder named
    // global.settings. A file cannot be renamed over a folder, and the file within shows whether
    // the store removed anything to make room.
    ASSERT_TRUE(inside.getParentDirectory().createDirectory());
    ASSERT_TRUE(inside.replaceWithText("the user's"));
    {
        QXVGlobalInfo settings(nullptr);
        // Every change is tried; the cause is logged once, not once per change.
        for (int i = 0; i < 40; ++i)
            settings.setProperty("COUNT", i);
        // Together with the loop this makes 41 failed changes, yet a single warning is expected
        // further down. The last COUNT is 39.
        settings.setProperty("TOOLTIP_STATE", true);
        EXPECT_TRUE(static_cast<bool>(settings.getProperty("TOOLTIP_STATE", false)));
        EXPECT_EQ(static_cast<int>(settings.getProperty("COUNT", -1)), 39) << "kept in memory";
        EXPECT_EQ(settings.getWriteProblem(), "a folder stands where the file belongs");

        // Once the folder is gone, the next change writes the file again.
        ASSERT_TRUE(settingsFile().moveFileTo(settingsFile().getSiblingFile("moved away")));
        // The value must differ from the true set above, since an unchanged value triggers no
        // write. COUNT then appears in the file as well, because a write saves everything that was
        // kept in memory during the failure.
        settings.setProperty("TOOLTIP_STATE", false);
        // An empty problem text means that the last write succeeded, so a success has to clear the
        // earlier reason.
        EXPECT_EQ(settings.getWriteProblem(), "");
        EXPECT_EQ(readAttributes()["COUNT"], "39");
        EXPECT_EQ(linesContaining(ScopedTestFolders::readLog(), "Global settings file is written again: " +
                                                                    settingsFile().getFullPathName())
                      .size(),
                  1u);
    }
    EXPECT_EQ(settingsFile().getSiblingFile("moved away").getChildFile("inside").loadFileAsString(),
              "the user's");
    const auto failed =
        linesContaining(ScopedTestFolders::readLog(),
                        "Failed to write global settings file: " + settingsFile().getFullPathName());
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_TRUE(failed[0].contains("[WARN"));
    EXPECT_TRUE(failed[0].contains("a folder stands where the file belongs")) << failed[0];
    EXPECT_TRUE(failed[0].contains("kept in memory")) << failed[0];

    // A support folder that cannot exist: a file stands where its parent should be.
    ScopedTestFolders own;
    // No folder can be created below a plain file, not even by root, so the failure does not
    // depend on the rights the test runs with.
    const auto blocker = own.root().getChildFile("blocker");
    ASSERT_TRUE(blocker.replaceWithText("not a folder"));
    own.setProductFolder(blocker.getChildFile("Tessaly"));
    ::testing::internal::CaptureStderr();
    {
        // The store lives entirely between the start and the end of the capture, so messages from
        // loading, from the change and from destruction are all caught.
        QXVGlobalInfo settings(nullptr);
        settings.setProperty("TOOLTIP_STATE", true);
    }
    // No log file can exist there either: the lines go to the standard error stream.
    const juce::String errors = ::testing::internal::GetCapturedStderr();
    const auto path = blocker.getChildFile("Tessaly/global.settings").getFullPathName();
    EXPECT_EQ(linesContaining(errors, "Global settings file is not accessible: " + path).size(), 1u)
        << errors;
    EXPECT_EQ(linesContaining(errors, "Failed to write global settings file: " + path).size(), 1u) << errors;
}

TEST_F(GlobalInfoTest, OutsideValuesFallBackOrAreClamped)
{
    // That is 5,242,880 characters in one attribute, to show that a large but well-formed file is
    // loaded like any other.
    const auto big = juce::String::repeatedString("x", 5 * 1024 * 1024);
    // Each row gives the results for one odd attribute, with the others at their defaults: 60
    // frames per second, log level 2, no scale, developer mode off. A number past a limit may be
    // clamped, as log level 9 becomes 4 and scale 1e300 becomes 4.0, while text that is no number
    // falls back. A negative scale counts as no scale at all.
    const struct
    {
        const char* name;
        juce::String attributes;
        double frameRate;
        int logLevel;
        std::optional<double> scale;
        bool devFeatures;
    } cases[] = {
        {"5 MB attribute", "BIG=\"" + big + "\" FRAME_RATE_INDEX=\"1\"", 30.0, 2, {}, false},
        {"log level no number", "LOG_LEVEL=\"x\"", 60.0, 2, {}, false},
        {"log level too high", "LOG_LEVEL=\"9\"", 60.0, 4, {}, false},
        {"frame rate index out of range", "FRAME_RATE_INDEX=\"99\"", 60.0, 2, {}, false},
        {"frame rate index no number", "FRAME_RATE_INDEX=\"fast\"", 60.0, 2, {}, false},
        {"scale nan", "EDITOR_SCALE_FACTOR=\"nan\"", 60.0, 2, {}, false},
        {"scale negative", "EDITOR_SCALE_FACTOR=\"-1\"", 60.0, 2, {}, false},
        {"scale huge", "EDITOR_SCALE_FACTOR=\"1e300\"", 60.0, 2, 4.0, false},
        {"scale in range", "EDITOR_SCALE_FACTOR=\"1.25\"", 60.0, 2, 1.25, false},
        {"developer mode as a word", "DEV_FEATURES_MODE=\"yes\"", 60.0, 2, {}, false},
        {"developer mode on", "DEV_FEATURES_MODE=\"1\"", 60.0, 2, {}, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScopedTestFolders own;
        writeSettingsAttributes(c.attributes);
        QXVGlobalInfo settings(nullptr);
        EXPECT_EQ(settings.getFrameRate(), c.frameRate);
        EXPECT_EQ(settings.getLogLevel(), c.logLevel);
        EXPECT_EQ(settings.getEditorScaleFactor(), c.scale);
        EXPECT_EQ(settings.isDevFeaturesMode(), c.devFeatures);
        // The child tree exists exactly when the mode is on, even though none of these files
        // contains one.
        EXPECT_EQ(settings.getValueTree().getChildWithName("DEV_FEATURES_VALUE_TREE").isValid(),
                  c.devFeatures);
        // An invalid value is not a damaged file: the rest of the document stays in use and
        // nothing is put aside.
        EXPECT_FALSE(settingsFile().getSiblingFile("global.settings.bak").exists());
    }

    ScopedTestFolders own;
    writeSettingsAttributes("BIG=\"" + big + "\"");
    {
        QXVGlobalInfo settings(nullptr);
        // The change forces the whole tree out again, so the large attribute passes through a
        // write as well as a read.
        settings.setProperty("TOOLTIP_STATE", false);
    }
    QXVGlobalInfo reloaded(nullptr);
    // Equal lengths show that the value was not cut short on its way to the file and back.
    EXPECT_EQ(reloaded.getProperty("BIG", {}).toString().length(), big.length());
}

TEST_F(GlobalInfoTest, FileIsWrittenWithCrLfInShortLinesThroughATemporaryFile)
{
    {
        QXVGlobalInfo settings(nullptr);
        // The five attributes come to 94 characters without the spaces between them (17 + 20 + 13
        // + 18 + 26), so the 60-character limit forces at least one wrap.
        settings.setProperty("TOOLTIP_STATE", true);
        settings.setProperty("FRAME_RATE_INDEX", 2);
        settings.setProperty("CRASH_LOG", false);
        settings.setProperty("ENABLE_OPEN_GL", 0);
        settings.setProperty("EDITOR_SCALE_FACTOR", 1.25);
    }
    juce::MemoryBlock bytes;
    ASSERT_TRUE(settingsFile().loadFileAsData(bytes));
    const auto text = bytes.toString();
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << text;
    // With every CR LF pair removed, a line feed that remains had no carriage return before it.
    EXPECT_EQ(text.replace("\r\n", "").indexOfChar('\n'), -1) << "a bare line feed";
    // Attributes wrap once a line's attributes pass 60 characters, indented under the first.
    auto lines = juce::StringArray::fromLines(text);
    lines.removeEmptyStrings();
    // The declaration, the line that opens the root and at least one wrapped line; the loop below
    // would otherwise check nothing.
    ASSERT_GE(lines.size(), 3) << text;
    EXPECT_TRUE(lines[1].startsWith("<GLOBAL_INFO "));
    // "<GLOBAL_INFO " is 1 + 11 + 1 = 13 characters long, so a wrapped attribute starts at index
    // 13, directly under the first one.
    const auto indent = juce::String::repeatedString(" ", 13);
    for (int i = 2; i < lines.size(); ++i)
        EXPECT_TRUE(lines[i].startsWith(indent) && lines[i][13] != ' ') << lines[i];
    // Wrapping must not harm the document: all five attributes are still parsed.
    EXPECT_EQ(readAttributes().size(), 5u);

    // No temporary file is left beside it (the log may be there).
    juce::StringArray names;
    for (const auto& entry :
         settingsFile().getParentDirectory().findChildFiles(juce::File::findFilesAndDirectories, false, "*"))
        if (entry.getFileName() != "Logs")
            names.add(entry.getFileName());
    EXPECT_EQ(names, juce::StringArray("global.settings"));
}

TEST_F(GlobalInfoTest, InstancesOfAProcessShareOneTreeTheLastWriterOfTheFileWins)
{
    {
        QXVGlobalInfo first(nullptr);
        QXVGlobalInfo second(nullptr);
        // Comparing addresses shows that both stores hand out the same tree object, not equal
        // copies of it.
        EXPECT_EQ(&first.getValueTree(), &second.getValueTree());

        first.setProperty("FRAME_RATE_INDEX", 0);
        EXPECT_EQ(second.getFrameRate(), 15.0);
        second.setProperty("TOOLTIP_STATE", false);
        EXPECT_FALSE(static_cast<bool>(first.getProperty("TOOLTIP_STATE", true)));
    }

    // Another process writes later; the next instance of this one reads that.
    writeSettingsAttributes("FRAME_RATE_INDEX=\"1\"");
    // No earlier store is alive here, so this one loads the other process's file. TOOLTIP_STATE
    // from the old tree is gone because a load does not merge.
    QXVGlobalInfo next(nullptr);
    EXPECT_EQ(next.getFrameRate(), 30.0);
    EXPECT_FALSE(next.getValueTree().hasProperty("TOOLTIP_STATE"));
}

TEST_F(GlobalInfoTest, EditorScaleIsWrittenAtMostTwiceASecond)
{
    QXVGlobalInfo settings(nullptr);
    // Looks at the disk, not at the store, so it tells what was really written; an absent scale
    // reads as an empty string.
    const auto storedScale = [] { return readAttributes()["EDITOR_SCALE_FACTOR"]; };

    // Taken before the first write, so the time measured below cannot come out shorter than the
    // real gap between the two writes.
    const auto start = juce::Time::getMillisecondCounter();
    settings.storeEditorScaleFactor(1.1);
    EXPECT_EQ(storedScale(), "1.1") << "the first write goes out at once";
    EXPECT_FALSE(settings.hasDeferredWrite());

    // Both changes fall within the interval after the first write. They collapse into one deferred
    // write that carries the latest value, so 1.2 is never saved, while readers in the process
    // already see 1.25.
    settings.storeEditorScaleFactor(1.2);
    settings.storeEditorScaleFactor(1.25);
    EXPECT_EQ(settings.getEditorScaleFactor(), 1.25);
    EXPECT_EQ(storedScale(), "1.1");
    EXPECT_TRUE(settings.hasDeferredWrite());

    // The deferred write happens on the message loop, so the test has to run it; the 3000 ms
    // merely bound a failure.
    ASSERT_TRUE(tessaly::test::dispatchUntil([&] { return !settings.hasDeferredWrite(); }, 3000));
    // The subtraction is unsigned, so it stays right even if the millisecond counter wraps in
    // between.
    EXPECT_GE(juce::Time::getMillisecondCounter() - start,
              static_cast<juce::uint32>(QXVGlobalInfo::minScaleWriteIntervalMs));
    EXPECT_EQ(storedScale(), "1.25");

    // Unusable scales are ignored, others clamped.
    for (const double unusable : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()})
    {
        // An ignored value leaves the scale as it was. It neither clears it nor clamps it to some
        // minimum.
        settings.storeEditorScaleFactor(unusable);
        EXPECT_EQ(settings.getEditorScaleFactor(), 1.25);
    }
    // A host's 3x window is kept; past the window's 4x limit the scale is 4.
    settings.storeEditorScaleFactor(3.0);
    EXPECT_EQ(settings.getEditorScaleFactor(), 3.0);
    settings.storeEditorScaleFactor(9.0);
    EXPECT_EQ(settings.getEditorScaleFactor(), 4.0);
}

//==============================================================================
namespace
{
// Records every property change of the settings tree and whether it came on
// the message thread.
struct TreeWatch : juce::ValueTree::Listener
{
    // Keeps a reference to the tree, so a watch must be destroyed before the store it observes.
    // Declaring it after the store gives that order.
    explicit TreeWatch(juce::ValueTree& watched) : tree(watched) { tree.addListener(this); }
    ~TreeWatch() override { tree.removeListener(this); }
    void valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier& property) override
    {
        changed.add(property.toString());
        // Also counts as off the message thread when no message manager exists.
        if (!juce::MessageManager::existsAndIsCurrentThread())
            ++offMessageThread;
    }
    juce::ValueTree& tree;
    juce::StringArray changed;
    std::atomic<int> offMessageThread{0};
};
} // namespace

TEST_F(GlobalInfoTest, AValueSetOnAPoolThreadReadsBackAtOnceAndReachesTheTreeOnTheMessageThread)
{
    QXVGlobalInfo settings(nullptr);
    // Set before the watch is attached, so it is not recorded. It puts 60 frames per second in
    // force, which the later 0 is to change to 15.
    settings.setProperty("FRAME_RATE_INDEX", 2);
    TreeWatch watch(settings.getValueTree());

    juce::String readOnPoolThread;
    std::thread pool(
        [&]
        {
            settings.setProperty("POOL_KEY", "set on a pool thread");
            settings.setProperty("FRAME_RATE_INDEX", 0);
            readOnPoolThread = settings.getProperty("POOL_KEY", {}).toString();
        });
    // The thread has finished, but the message loop has not run since, so everything checked up to
    // the dispatch below is the state with both values still waiting.
    pool.join();

    EXPECT_EQ(readOnPoolThread, "set on a pool thread");
    EXPECT_EQ(settings.getProperty("POOL_KEY", {}).toString(), "set on a pool thread");
    // A read prefers the waiting value, 0, while the tree still holds 2; that is why the frame
    // rate, which follows the tree, remains 60 a few lines below.
    EXPECT_EQ(static_cast<int>(settings.getProperty("FRAME_RATE_INDEX", -1)), 0);
    EXPECT_TRUE(settings.getValueTree().hasProperty("FRAME_RATE_INDEX"));
    EXPECT_FALSE(settings.getValueTree().hasProperty("POOL_KEY")) << "the tree waits for the message thread";
    EXPECT_TRUE(watch.changed.isEmpty());
    EXPECT_DOUBLE_EQ(settings.getFrameRate(), 60.0);
    EXPECT_FALSE(readAttributes().count("POOL_KEY"));

    ASSERT_TRUE(tessaly::test::dispatchUntil([] { return readAttributes().count("POOL_KEY") == 1; }, 2000));
    EXPECT_EQ(readAttributes()["POOL_KEY"], "set on a pool thread");
    // The wait ended when POOL_KEY appeared, so the index must have reached the file by that same
    // time.
    EXPECT_EQ(readAttributes()["FRAME_RATE_INDEX"], "0");
    EXPECT_DOUBLE_EQ(settings.getFrameRate(), 15.0);
    // The order in which waiting values are delivered is left open, so the names are sorted. The
    // exact match still demands one notification per key.
    watch.changed.sort(false);
    EXPECT_EQ(watch.changed, juce::StringArray({"FRAME_RATE_INDEX", "POOL_KEY"}));
    EXPECT_EQ(watch.offMessageThread.load(), 0);

    // The absent-only form counts a value still waiting as present.
    std::thread([&] { settings.setProperty("WAITING", 1); }).join();
    // Looking at the tree alone would find the key absent and replace the waiting 1 with 2.
    settings.setPropertyIfAbsent("WAITING", 2);
    EXPECT_EQ(static_cast<int>(settings.getProperty("WAITING", 0)), 1);
    // A value set on the message thread later wins over one still waiting.
    std::thread([&] { settings.setProperty("ORDER", "pool"); }).join();
    // The later value has to cancel the waiting one; otherwise the message loop run next would
    // deliver "pool" over it.
    settings.setProperty("ORDER", "message thread");
    tessaly::test::runMessageLoopFor(20);
    EXPECT_EQ(settings.getProperty("ORDER", {}).toString(), "message thread");
    EXPECT_EQ(readAttributes()["ORDER"], "message thread");
}

TEST_F(GlobalInfoTest, EightPoolThreadsAndTheMessageThreadWriteWithoutARace)
{
    QXVGlobalInfo settings(nullptr);
    TreeWatch watch(settings.getValueTree());
    // Eight threads doing 1000 rounds of three changes make 24,000 changes, besides those of the
    // message thread.
    constexpr int numThreads = 8;
    constexpr int rounds = 1000;

    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < numThreads; ++t)
        threads.emplace_back(
            [&, t]
            {
                const juce::Identifier own("POOL_" + juce::String(t));
                for (int i = 0; i < rounds; ++i)
                {
                    // The value names its thread and round, for example 3.999, so the last round
                    // can be recognised whichever thread wins.
                    const auto value = juce::String(t) + "." + juce::String(i);
                    // All the threads compete for these two keys, while the key after them belongs
                    // to one thread, so its final value is known exactly.
                    settings.setProperty("LAST_KNOWN_VERSION", value);
                    settings.setProperty("LAST_FORCED_VERSION", value);
                    settings.setProperty(own, i);
                }
                // Counted after the last change, so when all eight are counted no further value
                // will be set by a worker.
                ++finished;
            });

    int messageWrites = 0;
    const auto deadline = juce::Time::getMillisecondCounter() + 20000;
    while (finished.load() < numThreads && juce::Time::getMillisecondCounter() < deadline)
    {
        // The value is unpredictable while the workers run; the call is there to make a read
        // overlap with their writes.
        juce::ignoreUnused(settings.getProperty("LAST_KNOWN_VERSION", {}));
        // The rising number makes each of these a real change, since a repeated value would not be
        // written. At most 200 are made.
        if (messageWrites < 200)
            settings.setProperty("MESSAGE_THREAD", ++messageWrites);
        // Delivers what is waiting and returns at once, so the tree is updated while the workers
        // are still adding values.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(0);
    }
    for (auto& thread : threads)
        thread.join();
    ASSERT_EQ(finished.load(), numThreads);

    // After the join, changes may still be waiting for the message thread. The file has settled
    // when each thread's own key holds 999 and both shared keys match what the store returns.
    const auto settled = [&]
    {
        const auto stored = readAttributes();
        for (int t = 0; t < numThreads; ++t)
            if (stored.count("POOL_" + juce::String(t)) == 0 ||
                stored.at("POOL_" + juce::String(t)) != juce::String(rounds - 1))
                return false;
        return stored.count("LAST_KNOWN_VERSION") == 1 &&
               stored.at("LAST_KNOWN_VERSION") == settings.getProperty("LAST_KNOWN_VERSION", {}).toString() &&
               stored.at("LAST_FORCED_VERSION") == settings.getProperty("LAST_FORCED_VERSION", {}).toString();
    };
    ASSERT_TRUE(tessaly::test::dispatchUntil(settled, 5000));

    // The file parses and holds the last value of every key.
    const auto stored = readAttributes();
    EXPECT_EQ(stored.at("MESSAGE_THREAD"), juce::String(messageWrites));
    for (const char* key : {"LAST_KNOWN_VERSION", "LAST_FORCED_VERSION"})
    {
        // Whichever thread wrote last, it wrote its last round.
        EXPECT_TRUE(stored.at(key).endsWith("." + juce::String(rounds - 1))) << stored.at(key);
        // The tree has caught up too, so memory, tree and file agree.
        EXPECT_EQ(settings.getValueTree()[key].toString(), stored.at(key));
    }
    EXPECT_EQ(watch.offMessageThread.load(), 0);
    // Without a single notification the zero on the line above would prove nothing.
    EXPECT_GT(watch.changed.size(), 0);
}

TEST_F(GlobalInfoTest, AWritePostedForAStoreThatIsGoneIsDropped)
{
    // Held by pointer so that the store can be destroyed while its posted write is still in the
    // message queue.
    auto settings = std::make_unique<QXVGlobalInfo>(nullptr);
    std::thread([&] { settings->setProperty("LATE", "value"); }).join();
    // The message loop has not run since the value was set, so destruction itself has to save what
    // is waiting.
    settings.reset();
    // The posted write finds no store; what was waiting went to the file with it.
    tessaly::test::runMessageLoopFor(20);
    EXPECT_EQ(readAttributes()["LATE"], "value");
}

// Every numeric key, stored at the extremes of the types a hand or another
// program may write and as a wrong type, reads back as a valid value and is
// written back valid; a valid value stays as it is.
TEST_F(GlobalInfoTest, EveryNumericKeyReadsAndIsWrittenBackWithinItsRange)
{
    // Holds the limits of 32-bit and 64-bit integers, values near the largest double, a fraction,
    // words and a tiny subnormal number. 4294967296 is 2 to the power of 32: cut to 32 bits it
    // would become 0 and could pass for a valid index.
    const juce::StringArray absurd{"-2147483648",
                                   "2147483647",
                                   "-9223372036854775808",
                                   "9223372036854775807",
                                   "1e308",
                                   "-1e308",
                                   "4294967296",
                                   "0.5",
                                   "abc",
                                   "nan",
                                   "",
                                   "1e-320"};
    // Judges a value by the rule's own data instead of the store's correction code: it must be a
    // number, whole where the rule says so, and then either one of the listed choices or within
    // the inclusive range.
    const auto isValid = [](const QXVSettingRules::NumericSettingRule& rule, const juce::var& value)
    {
        const auto number = QXVSettingRules::numericValue(value);
        if (!number)
            return false;
        // A fraction differs from its floor: 0.5 against 0.
        if (rule.integer && *number != std::floor(*number))
            return false;
        if (rule.kind == QXVSettingRules::NumericSettingRule::Kind::choice)
            return std::find(rule.choices.begin(), rule.choices.end(), static_cast<int>(*number)) !=
                   rule.choices.end();
        // A NaN would fail both comparisons and so count as invalid.
        return *number >= rule.min && *number <= rule.max;
    };
    // Goes through the rule table itself, so a key added there is covered without a change here.
    for (const auto& rule : QXVSettingRules::numericSettingRules())
    {
        for (const auto& stored : absurd)
        {
            SCOPED_TRACE(juce::String(rule.key) + "=\"" + stored + "\"");
            ScopedTestFolders own;
            writeSettingsAttributes(juce::String(rule.key) + "=\"" + stored + "\"");
            {
                QXVGlobalInfo settings(nullptr);
                // The fallback passed is void, so a void result means that the store treats the
                // key as absent rather than supplying a value.
                const auto read = settings.getProperty(rule.key, {});
                if (read.isVoid())
                    EXPECT_FALSE(rule.fallback.has_value()) << "only a key without fallback reads as absent";
                else
                    EXPECT_TRUE(isValid(rule, read)) << read.toString();
            }
            // Read after the store is gone and without any change made by the test, so a
            // correction has to reach the file by itself.
            const auto written = readAttributes();
            if (const auto it = written.find(rule.key); it != written.end())
                EXPECT_TRUE(isValid(rule, it->second)) << it->second;
            else
                EXPECT_FALSE(rule.fallback.has_value());
        }
        // The edges of the valid values themselves are kept.
        const double edges[] = {rule.min, rule.max};
        for (const double edge : edges)
        {
            // An integer rule gets its edge as an int, because the text is compared below and a
            // double would print with a decimal point.
            const juce::var value = rule.integer ? juce::var(static_cast<int>(edge)) : juce::var(edge);
            // A smallest or largest value need not itself be valid, for instance when the rule
            // lists choices that leave it out.
            if (!isValid(rule, value))
                continue;
            SCOPED_TRACE(juce::String(rule.key) + " at " + value.toString());
            ScopedTestFolders own;
            writeSettingsAttributes(juce::String(rule.key) + "=\"" + value.toString() + "\"");
            QXVGlobalInfo settings(nullptr);
            EXPECT_EQ(settings.getProperty(rule.key, {}).toString(), value.toString());
            // A valid value must not only survive but also pass without a warning.
            EXPECT_TRUE(linesContaining(ScopedTestFolders::readLog(), "is not valid").empty());
        }
    }

    // The case seen in the field: the frame rate index at the int minimum.
    writeSettingsAttributes("FRAME_RATE_INDEX=\"-2147483648\"");
    {
        QXVGlobalInfo settings(nullptr);
        // The fallback of -1 would show if the key were merely dropped; the index is replaced by
        // 2, which gives 60 frames per second.
        EXPECT_EQ(static_cast<int>(settings.getProperty("FRAME_RATE_INDEX", -1)), 2);
        EXPECT_DOUBLE_EQ(settings.getFrameRate(), 60.0);
    }
    EXPECT_EQ(readAttributes()["FRAME_RATE_INDEX"], "2");
    // The warning names the key, the rejected text and the value used instead, and appears once
    // although the setting is read several times.
    const auto warned = linesContaining(ScopedTestFolders::readLog(),
                                        "Setting FRAME_RATE_INDEX=\"-2147483648\" is not valid; read as 2");
    ASSERT_EQ(warned.size(), 1u);
    EXPECT_TRUE(warned[0].contains("[WARN"));
}

// A settings file the user marked read-only keeps its mark and its content: no
// rename goes around it (root passes the access test, the mode bit counts).
TEST_F(GlobalInfoTest, AReadOnlySettingsFileIsNeitherReplacedNorMadeWritable)
{
    writeSettingsAttributes("TOOLTIP_STATE=\"1\"");
    const auto original = settingsFile().loadFileAsString();
    // Mode 0444 forbids writing to the file but not to its folder, so a rename over it would still
    // succeed. The store has to look at the file's own mode to respect the mark.
    ASSERT_EQ(::chmod(settingsFile().getFullPathName().toRawUTF8(), 0444), 0);
    {
        QXVGlobalInfo settings(nullptr);
        settings.setProperty("TOOLTIP_STATE", false);
        settings.setProperty("CRASH_LOG", true);
        EXPECT_FALSE(static_cast<bool>(settings.getProperty("TOOLTIP_STATE", true))) << "kept in memory";
        EXPECT_EQ(settings.getWriteProblem(), "no write access");
    }
    EXPECT_EQ(settingsFile().loadFileAsString(), original);
    // The keyword is needed because stat is the name of a function as well as of the type.
    struct stat info
    {
    };
    ASSERT_EQ(::stat(settingsFile().getFullPathName().toRawUTF8(), &info), 0);
    // The mask drops the file type bits and keeps the permission bits, so the mode can be compared
    // with 0444.
    EXPECT_EQ(info.st_mode & 07777, 0444u);
    // Two changes failed for the same reason, and one line is logged.
    EXPECT_EQ(linesContaining(ScopedTestFolders::readLog(), "Failed to write global settings file").size(),
              1u);
    ::chmod(settingsFile().getFullPathName().toRawUTF8(), 0644);
}

// A settings write that fails on a full disk gives that reason, and the
// notice for it is the folder's one disk-full notice; freed, the next change
// writes the file again.
TEST_F(GlobalInfoTest, AWriteThatFailsOnAFullDiskSaysTheDiskIsFull)
{
    writeSettingsAttributes("TOOLTIP_STATE=\"1\"");
    const auto original = settingsFile().loadFileAsString();
    std::atomic<juce::int64> freeBytes{1024};
    // The probe is global and refers to the local freeBytes, so it has to be removed before this
    // test returns, as the last line does.
    QXVDiskSpace::setProbeForTesting([&](const juce::File&) { return freeBytes.load(); });
    {
        QXVGlobalInfo settings(nullptr);
        {
            // Every write of this process past a file's first byte fails meanwhile.
            const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
            // Writing past this limit raises SIGXFSZ, which by default ends the process. With the
            // signal ignored, the write simply fails with an error.
            rlimit previous{};
            ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
            rlimit limited = previous;
            // Lowers just the soft limit. The hard limit stays, so the previous value can be
            // restored without special rights.
            limited.rlim_cur = 1;
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
            // The system reports a file that is too large, not a full disk, so the disk-full
            // reason has to come from the probe, which says that 1024 bytes are free.
            settings.setProperty("TOOLTIP_STATE", false);
            ::setrlimit(RLIMIT_FSIZE, &previous);
            // The handler is restored after the limit, so the signal stays ignored for as long as
            // the low limit applies.
            std::signal(SIGXFSZ, previousHandler);
        }
        EXPECT_EQ(settings.getWriteProblem(), juce::String(QXVDiskSpace::fullReason));
        EXPECT_EQ(settingsFile().loadFileAsString(), original) << "the file is untouched";

        // Built from the problem text alone, so the notice must recognise the disk-full reason and
        // describe the folder instead of the settings file.
        const auto notice =
            QXVIssues::settingsNotSavedNotice(nullptr, settingsFile(), settings.getWriteProblem());
        EXPECT_EQ(notice->getTitle(), "Disk full");
        EXPECT_EQ(notice->getDescription(), settingsFile().getParentDirectory().getFullPathName());
        EXPECT_EQ(
            notice->getUniqueIdentifier(),
            QXVIssues::diskFullNotice(nullptr, settingsFile().getParentDirectory())->getUniqueIdentifier())
            << "one notice with the database's";

        // 2 to the power of 40 bytes, one tebibyte, so space is no longer short.
        freeBytes = juce::int64{1} << 40;
        settings.setProperty("CRASH_LOG", true);
        EXPECT_EQ(settings.getWriteProblem(), "");
        // This value comes from the change that failed; it was kept in memory and saved along with
        // CRASH_LOG.
        EXPECT_EQ(readAttributes()["TOOLTIP_STATE"], "0");
    }
    QXVDiskSpace::setProbeForTesting(nullptr);
}
