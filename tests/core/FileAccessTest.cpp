#include "core/QXVFileAccess.h"
#include "core/QXVLog.h"
#include "support/ScopedAccessProbe.h"
#include "support/ScopedTestFolders.h"
#include "support/StartedAtOnce.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sys/stat.h>

using tessaly::test::ScopedAccessProbe;
using tessaly::test::ScopedTestFolders;

namespace
{
int modeOf(const juce::File& f)
{
    struct stat info
    {
    };
    if (::stat(f.getFullPathName().toRawUTF8(), &info) != 0)
        return -1;
    return static_cast<int>(info.st_mode & 07777);
}

void setMode(const juce::File& f, int mode)
{
    ASSERT_EQ(::chmod(f.getFullPathName().toRawUTF8(), static_cast<mode_t>(mode)), 0);
}

// The log's lines without their time stamps: "[LEVEL] text".
juce::StringArray logLines()
{
    juce::StringArray lines;
    for (const auto& line : juce::StringArray::fromLines(ScopedTestFolders::readLog()))
        if (line.isNotEmpty())
            lines.add(line.fromFirstOccurrenceOf("]", false, false));
    return lines;
}

juce::String error(const juce::String& text, const juce::File& f)
{
    return "[ERROR] " + text + ": " + f.getFullPathName();
}

juce::String warn(const juce::String& text, const juce::File& f)
{
    return "[WARN ] " + text + ": " + f.getFullPathName();
}
} // namespace

// Every case holds under root (CI) and under another user: the mode bits are the
// file system's own, the access rights come from the probe where root would pass.
TEST(DirectoryAccess, ChecksAndLogsEachObstacleWithoutChangingAMode)
{
    struct Case
    {
        const char* name;
        // Prepares the case in its folder; returns the target.
        std::function<juce::File(const juce::File& root, ScopedAccessProbe& probe)> prepare;
        bool result;
        std::function<juce::StringArray(const juce::File& target)> log;
        std::function<void(const juce::File& target)> after;
    };
    const Case cases[] = {
        {"inside a folder that does not exist",
         [](const juce::File& root, ScopedAccessProbe&) { return root.getChildFile("absent/settings"); },
         false,
         [](const juce::File& t) {
             return juce::StringArray(
                 error("Parent does not exist or is not a directory", t.getParentDirectory()));
         },
         [](const juce::File& t) { EXPECT_FALSE(t.getParentDirectory().exists()) << "nothing is created"; }},
        {"inside a regular file",
         [](const juce::File& root, ScopedAccessProbe&)
         {
             root.getChildFile("plain").replaceWithText("x");
             return root.getChildFile("plain/settings");
         },
         false,
         [](const juce::File& t) {
             return juce::StringArray(
                 error("Parent does not exist or is not a directory", t.getParentDirectory()));
         },
         nullptr},
        {"missing file in a writable folder",
         [](const juce::File& root, ScopedAccessProbe&) { return root.getChildFile("new file"); }, true,
         [](const juce::File&) { return juce::StringArray(); }, nullptr},
        {"file of mode 0444",
         [](const juce::File& root, ScopedAccessProbe&)
         {
             const auto f = root.getChildFile("read only");
             f.replaceWithText("x");
             setMode(f, 0444);
             return f;
         },
         false, [](const juce::File& t) { return juce::StringArray(warn("Missing write access", t)); },
         [](const juce::File& t) { EXPECT_EQ(modeOf(t), 0444) << "the user's read-only mark stays"; }},
        {"parent folder of mode 0555 without write access",
         [](const juce::File& root, ScopedAccessProbe& probe)
         {
             const auto folder = root.getChildFile("locked");
             folder.createDirectory();
             setMode(folder, 0555);
             probe.unwritable.insert(folder.getFullPathName());
             return folder.getChildFile("settings");
         },
         false,
         [](const juce::File& t)
         { return juce::StringArray(warn("Parent missing write access", t.getParentDirectory())); },
         [](const juce::File& t)
         { EXPECT_EQ(modeOf(t.getParentDirectory()), 0555) << "no mode is changed"; }},
        {"unwritable folder whose mode cannot change",
         [](const juce::File& root, ScopedAccessProbe& probe)
         {
             const auto folder = root.getChildFile("stuck");
             folder.createDirectory();
             setMode(folder, 0555);
             probe.unwritable.insert(folder.getFullPathName());
             probe.unchangeable.insert(folder.getFullPathName());
             return folder.getChildFile("settings");
         },
         false,
         [](const juce::File& t)
         { return juce::StringArray(warn("Parent missing write access", t.getParentDirectory())); },
         [](const juce::File& t) { EXPECT_EQ(modeOf(t.getParentDirectory()), 0555); }},
        {"file denied by access rights alone",
         [](const juce::File& root, ScopedAccessProbe& probe)
         {
             const auto f = root.getChildFile("denied");
             f.replaceWithText("x");
             setMode(f, 0644);
             probe.unwritable.insert(f.getFullPathName());
             return f;
         },
         false, [](const juce::File& t) { return juce::StringArray(warn("Missing write access", t)); },
         [](const juce::File& t) { EXPECT_EQ(modeOf(t), 0644); }},
        {"unreadable file",
         [](const juce::File& root, ScopedAccessProbe& probe)
         {
             const auto f = root.getChildFile("secret");
             f.replaceWithText("x");
             probe.unreadable.insert(f.getFullPathName());
             return f;
         },
         false, [](const juce::File& t) { return juce::StringArray(error("Missing read access", t)); },
         nullptr},
        {"unreadable parent",
         [](const juce::File& root, ScopedAccessProbe& probe)
         {
             const auto folder = root.getChildFile("closed");
             folder.createDirectory();
             probe.unreadable.insert(folder.getFullPathName());
             return folder.getChildFile("settings");
         },
         false,
         [](const juce::File& t)
         { return juce::StringArray(error("Parent missing read access", t.getParentDirectory())); },
         nullptr},
        {"folder of mode 0555 that access rights let write",
         [](const juce::File& root, ScopedAccessProbe& probe)
         {
             const auto folder = root.getChildFile("marked");
             folder.createDirectory();
             setMode(folder, 0555);
             probe.writableAlways.insert(folder.getFullPathName());
             return folder.getChildFile("settings");
         },
         true, [](const juce::File&) { return juce::StringArray(); },
         [](const juce::File& t)
         { EXPECT_EQ(modeOf(t.getParentDirectory()), 0555) << "a folder's mode is no mark"; }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScopedTestFolders folders;
        // The log lives apart from the checked items.
        const auto root = folders.root().getChildFile("items");
        ASSERT_TRUE(root.createDirectory());
        juce::File target;
        {
            ScopedAccessProbe probe;
            target = c.prepare(root, probe);
            EXPECT_EQ(checkDirectoryAccess(target), c.result);
        }
        EXPECT_EQ(logLines(), c.log(target));
        if (c.after)
            c.after(target);
        // Leave every folder removable.
        for (const auto& entry : root.findChildFiles(juce::File::findDirectories, true))
            ::chmod(entry.getFullPathName().toRawUTF8(), 0755);
    }
}

TEST(FolderPaths, ParallelCallersMakingTheSameFoldersAllSucceed)
{
    ScopedTestFolders folders;
    constexpr int threads = 8;
    for (int round = 0; round < 100; ++round)
    {
        const auto leaf = folders.root().getChildFile("r" + juce::String(round)).getChildFile("a/b/c");
        const int made =
            tessaly::test::countTrueCallsStartedAtOnce(threads, [&] { return createFolderPath(leaf); });
        ASSERT_EQ(made, threads) << "round " << round;
        ASSERT_TRUE(leaf.isDirectory());
    }

    const auto file = folders.root().getChildFile("plain");
    ASSERT_TRUE(file.replaceWithText("x"));
    EXPECT_FALSE(createFolderPath(file));
    EXPECT_FALSE(createFolderPath(file.getChildFile("below")));
    EXPECT_TRUE(file.existsAsFile());
    EXPECT_FALSE(createFolderPath(juce::File()));
}

TEST(OutsideNames, PlainBaseNamesAndAbsolutePaths)
{
    for (const char* name : {"Lead.xml", "Saw.rz_table", "a b", "DEFAULT"})
        EXPECT_TRUE(isPlainBaseName(name)) << name;
    for (const char* name : {"", ".", "..", "../x", "a/b", "a\\b", "/tmp/x", "~/x", ".hidden", "a\tb"})
        EXPECT_FALSE(isPlainBaseName(name)) << name;

    EXPECT_TRUE(isPlainAbsolutePath("/p/Warm Pad.xml"));
    for (const char* path : {"", "relative/x", "~/x", "/a\nb"})
        EXPECT_FALSE(isPlainAbsolutePath(path)) << path;
    EXPECT_FALSE(isPlainAbsolutePath("/x" + juce::String::charToString(0xfffd)));
    EXPECT_TRUE(isPlainAbsolutePath("/" + juce::String::repeatedString("a", 4095)));
    EXPECT_FALSE(isPlainAbsolutePath("/" + juce::String::repeatedString("a", 4096)));
}

// A version of a file judged (read, then found damaged) is moved aside only
// while the path still names it: a version renamed over it meanwhile, as
// another process's write is, stays in force, and so does the file when the
// version is gone.
TEST(FileVersions, OnlyTheVersionReadIsMovedAside)
{
    struct Case
    {
        const char* what;
        std::function<void(const juce::File&)> meanwhile;
        bool moved;
        const char* leftInPlace; // nullptr: no file
    };
    const auto replace = [](const juce::File& file, const char* text)
    { ASSERT_TRUE(replaceFileWithBytes(file, text, std::strlen(text))); };
    const Case cases[] = {
        {"nothing happened meanwhile", [](const juce::File&) {}, true, nullptr},
        {"another version renamed over it", [&](const juce::File& f) { replace(f, "whole and newer"); },
         false, "whole and newer"},
        {"moved away and another version written",
         [&](const juce::File& f)
         {
             ASSERT_TRUE(f.moveFileTo(f.getSiblingFile("elsewhere")));
             replace(f, "written after");
         },
         false, "written after"},
        {"gone", [](const juce::File& f) { ASSERT_TRUE(f.deleteFile()); }, false, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ScopedTestFolders folders;
        const auto file = folders.root().getChildFile("settings");
        const auto backup = folders.root().getChildFile("settings.bak");
        replace(file, "damaged <");
        const auto version = readFileVersion(file);
        ASSERT_EQ(version.state, QXVFileVersion::State::read);
        EXPECT_EQ(version.bytes.toString(), "damaged <");
        EXPECT_TRUE(isVersionInPlace(file, version));

        c.meanwhile(file);
        EXPECT_EQ(moveVersionTo(file, version, backup), c.moved);
        if (c.moved)
            EXPECT_EQ(backup.loadFileAsString(), "damaged <");
        else
            EXPECT_FALSE(backup.exists());
        if (c.leftInPlace == nullptr)
            EXPECT_FALSE(file.exists());
        else
            EXPECT_EQ(file.loadFileAsString(), c.leftInPlace);
        // No name used on the way is left behind.
        EXPECT_TRUE(folders.root().findChildFiles(juce::File::findFiles, false, ".*").isEmpty());
    }
}

TEST(FileVersions, AbsentFoldersAndFilesReadAsTheyAre)
{
    ScopedTestFolders folders;
    const auto folder = folders.root().getChildFile("a folder");
    ASSERT_TRUE(folder.createDirectory());
    const auto empty = folders.root().getChildFile("empty");
    ASSERT_TRUE(empty.create());
    const struct
    {
        const char* what;
        juce::File file;
        QXVFileVersion::State state;
    } cases[] = {
        {"no file", folders.root().getChildFile("none"), QXVFileVersion::State::absent},
        {"below a missing folder", folders.root().getChildFile("none/below"), QXVFileVersion::State::absent},
        {"a folder in its place", folder, QXVFileVersion::State::absent},
        {"an empty file", empty, QXVFileVersion::State::read},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto version = readFileVersion(c.file);
        EXPECT_EQ(version.state, c.state);
        EXPECT_EQ(version.bytes.getSize(), 0u);
        EXPECT_EQ(isVersionInPlace(c.file, version), c.state == QXVFileVersion::State::read);
    }
}
