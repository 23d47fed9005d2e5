/*
 * Checks which paths the folder functions return, which calls create folders on disk, and which
 * obstacles or version strings are refused. A test sets up a ScopedTestFolders, calls the
 * functions under test, then compares the returned paths with the disk and, where a refusal
 * matters, with the log text. Creating calls change the disk for the rest of their test, so a
 * check that something is absent has to come before the call that makes it. The cache tests also
 * compare permission bits, and the last test runs creation from several threads together.
 */
#include "core/QXVSupportFolders.h"
#include "support/ScopedTestFolders.h"
#include "support/StartedAtOnce.h"

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using tessaly::test::ScopedTestFolders;

namespace
{
// Uses lstat, so a symbolic link reports its own mode and not its target's. The mask keeps the
// setuid, setgid and sticky bits too, so comparing with 0700 also fails if one of those is set. A
// path that cannot be examined gives -1, which no real mode equals.
int permissionBits(const juce::File& f)
{
    // The struct keyword is required because a function named stat hides the type; the braces zero
    // the fields.
    struct stat info
    {
    };
    if (::lstat(f.getFullPathName().toRawUTF8(), &info) != 0)
        return -1;
    return static_cast<int>(info.st_mode & 07777);
}

// Shared by the tests that expect a refusal and those that expect none, so a changed log wording
// must be changed here, or the tests for its absence would pass without checking anything.
const juce::String refusedCacheLine = "Bundle cache folder is not usable";
} // namespace

TEST(SupportFolderPaths, FollowTheOverrideOrTheDataHome)
{
    ScopedTestFolders folders;
    const auto data = folders.root().getChildFile("data");
    // Two rows expect paths under the real home directory. This test therefore calls only
    // functions that compute a path; a creating one would leave folders there.
    const auto home = juce::File::getSpecialLocation(juce::File::userHomeDirectory);

    const struct
    {
        const char* name;
        // nullopt and an empty string are separate cases: the third row passes an empty override
        // and still expects the data home to decide.
        std::optional<juce::String> supportDir;
        std::optional<juce::String> dataHome;
        juce::File product;
    } cases[] = {
        {"override names the product folder",
         folders.root().getChildFile("x/Maker/Product").getFullPathName(), data.getFullPathName(),
         folders.root().getChildFile("x/Maker/Product")},
        {"data home without override", std::nullopt, data.getFullPathName(),
         data.getChildFile("Brenvik/Tessaly")},
        {"empty override counts as none", juce::String(), data.getFullPathName(),
         data.getChildFile("Brenvik/Tessaly")},
        {"relative data home is ignored", std::nullopt, juce::String("relative/data"),
         home.getChildFile(".local/share/Brenvik/Tessaly")},
        {"no data home", std::nullopt, std::nullopt, home.getChildFile(".local/share/Brenvik/Tessaly")},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Both variables are set on every pass, nullopt included, so no row inherits a value from
        // the one before.
        folders.setSupportDirVariable(c.supportDir);
        folders.setDataHomeVariable(c.dataHome);
        // Computing the paths creates nothing.
        EXPECT_EQ(getProductSupportFolderPath(), c.product);
        EXPECT_EQ(getLogFile(), c.product.getChildFile("Logs/Tessaly.log"));
    }
}

TEST(SupportFolderPaths, SharedFolderIsTheParentOfTheProductFolder)
{
    ScopedTestFolders folders;
    // Without this, the isDirectory check below could pass on a folder that was there already.
    ASSERT_FALSE(folders.makerFolder().exists());
    EXPECT_EQ(getSharedSupportFolder(), folders.makerFolder());
    EXPECT_TRUE(folders.makerFolder().isDirectory());
    // Has to stand before getPresetsFolder, which creates the product folder on the way to
    // Presets.
    EXPECT_FALSE(folders.productFolder().exists());

    EXPECT_EQ(getPresetsFolder(), folders.productFolder().getChildFile("Presets"));
    EXPECT_TRUE(folders.productFolder().getChildFile("Presets").isDirectory());
}

TEST(DirectoryAccess, MissingParentFailsAnAccessiblePathPasses)
{
    ScopedTestFolders folders;
    // Two levels below the root, so that the direct parent, absent, is itself missing.
    const auto missingParent = folders.root().getChildFile("absent/child");
    EXPECT_FALSE(checkDirectoryAccess(missingParent));
    EXPECT_TRUE(
        ScopedTestFolders::readLog().contains("[ERROR] Parent does not exist or is not a directory: " +
                                              missingParent.getParentDirectory().getFullPathName()));

    const auto fileParent = folders.root().getChildFile("plain");
    fileParent.replaceWithText("x");
    EXPECT_FALSE(checkDirectoryAccess(fileParent.getChildFile("child")));

    // The path itself need not exist as long as its parent is a directory; the next line shows
    // that an existing plain file passes as well.
    EXPECT_TRUE(checkDirectoryAccess(folders.root().getChildFile("not yet there")));
    EXPECT_TRUE(checkDirectoryAccess(fileParent));
}

//==============================================================================
TEST(BundleCacheFolder, IsCreatedOwnerOnlyInTheCacheHome)
{
    ScopedTestFolders folders;
    const auto folder = getBundleCacheFolder();

    EXPECT_EQ(folder, folders.bundleCacheFolder());
    EXPECT_TRUE(folder.isDirectory());
    EXPECT_EQ(permissionBits(folder), 0700);
    // The level above is checked too, since it is also created by this call and must be
    // owner-only.
    EXPECT_EQ(permissionBits(folder.getParentDirectory()), 0700);
    EXPECT_FALSE(ScopedTestFolders::readLog().contains(refusedCacheLine));
}

TEST(BundleCacheFolder, ExistingFolderKeepsItsContentAndLosesForeignAccess)
{
    ScopedTestFolders folders;
    const auto folder = folders.bundleCacheFolder();
    ASSERT_TRUE(folder.createDirectory());
    ASSERT_TRUE(folder.getChildFile("content.bin").replaceWithText("kept"));
    ::chmod(folder.getFullPathName().toRawUTF8(), 0755);

    EXPECT_EQ(getBundleCacheFolder(), folder);
    EXPECT_EQ(folder.getChildFile("content.bin").loadFileAsString(), "kept");
    // From 0755 the read and execute bits of group and others (055) are gone, while the owner's
    // 0700 stays.
    EXPECT_EQ(permissionBits(folder), 0700);
    EXPECT_FALSE(ScopedTestFolders::readLog().contains(refusedCacheLine));
}

TEST(BundleCacheFolder, SomethingElseInThePlaceIsRefusedAndLeftAlone)
{
    const struct
    {
        const char* name;
        // Puts something in the way; returns the folder that must stay untouched.
        std::function<juce::File(const ScopedTestFolders&)> arrange;
    } cases[] = {
        {"link at the cache folder",
         [](const ScopedTestFolders& f)
         {
             // The target gets mode 0755, so a permission change that followed the link would show
             // as 0700.
             const auto target = f.root().getChildFile("elsewhere");
             target.createDirectory();
             ::chmod(target.getFullPathName().toRawUTF8(), 0755);
             f.bundleCacheFolder().getParentDirectory().createDirectory();
             target.createSymbolicLink(f.bundleCacheFolder(), true);
             return target;
         }},
        {"link at the maker's cache folder",
         [](const ScopedTestFolders& f)
         {
             const auto target = f.root().getChildFile("elsewhere");
             target.createDirectory();
             ::chmod(target.getFullPathName().toRawUTF8(), 0755);
             f.cacheFolder().createDirectory();
             // Here the link sits one level higher, so the cache path leads into the target. A
             // folder made through it would raise the target's entry count from 0 to 1.
             target.createSymbolicLink(f.bundleCacheFolder().getParentDirectory(), true);
             return target;
         }},
        {"file at the cache folder",
         [](const ScopedTestFolders& f)
         {
             f.bundleCacheFolder().getParentDirectory().createDirectory();
             f.bundleCacheFolder().replaceWithText("a file");
             // The obstacle is itself the thing to preserve, so this case is checked by file
             // content instead of entry count.
             return f.bundleCacheFolder();
         }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScopedTestFolders folders;
        const auto untouched = c.arrange(folders);
        const auto modeBefore = permissionBits(untouched);
        const int entriesBefore = untouched.isDirectory()
                                      ? untouched.getNumberOfChildFiles(juce::File::findFilesAndDirectories)
                                      : 0;

        const auto folder = getBundleCacheFolder();

        // A refusal still returns the usual path; the warning in the log is what tells it apart
        // from success.
        EXPECT_EQ(folder, folders.bundleCacheFolder());
        EXPECT_EQ(permissionBits(untouched), modeBefore);
        if (untouched.isDirectory())
        {
            EXPECT_EQ(untouched.getNumberOfChildFiles(juce::File::findFilesAndDirectories), entriesBefore);
        }
        else
            EXPECT_EQ(untouched.loadFileAsString(), "a file");
        const auto log = ScopedTestFolders::readLog();
        EXPECT_TRUE(log.contains("[WARN ] " + refusedCacheLine)) << log;
        EXPECT_TRUE(log.contains(folders.bundleCacheFolder().getFullPathName()));
    }
}

//==============================================================================
TEST(SupportFolderPaths, ChangelogFileLeavesTheVersionFolderToItsWriter)
{
    ScopedTestFolders folders;
    const auto file = getChangelogFile("2.2.1");
    EXPECT_EQ(file, folders.productFolder().getChildFile("Updates/2.2.1/Changelog.txt"));
    EXPECT_TRUE(folders.productFolder().getChildFile("Updates").isDirectory());
    // Only Updates is made by the call; the folder named after the version stays absent until
    // something writes there.
    EXPECT_FALSE(folders.productFolder().getChildFile("Updates/2.2.1").exists());
}

TEST(SupportFolderPaths, AVersionThatIsNotDigitsAndDotsGivesNoPathAndCreatesNothing)
{
    for (const juce::String version : {"../../x", "/abs/x", "2.2.1/../..", "", "1.2.3.4.5", "1..2", "2.2.1 "})
    {
        // Fresh folders for each version, so the count of exactly one warning below belongs to
        // this version alone.
        ScopedTestFolders folders;
        SCOPED_TRACE(version);
        EXPECT_EQ(getChangelogFile(version), juce::File());
        const auto log = ScopedTestFolders::readLog();
        EXPECT_EQ(tessaly::test::linesContaining(log, "[WARN ]").size(), 1u);
        // Only the log itself exists.
        EXPECT_FALSE(folders.productFolder().getChildFile("Updates").exists());
        EXPECT_FALSE(folders.root().getChildFile("x").exists());
    }
    for (const juce::String version : {"2", "2.2", "2.2.1", "10.0.0.1"})
        EXPECT_TRUE(isPlainVersionText(version)) << version;
}

TEST(SupportFolderPaths, SubfoldersAreMadeLevelByLevelAndOnlyWhenAsked)
{
    ScopedTestFolders folders;
    const auto product = folders.productFolder();

    EXPECT_EQ(getProductSupportSubfolder("global.settings", false), product.getChildFile("global.settings"));
    EXPECT_FALSE(product.getChildFile("global.settings").exists());
    EXPECT_TRUE(getProductSupportSubfolder("Wavetables", true).isDirectory());

    EXPECT_EQ(getUserSubPresetsFolder("Effect Rack"), product.getChildFile("SubPresets/Effect Rack/User"));
    EXPECT_TRUE(product.getChildFile("SubPresets/Effect Rack/User").isDirectory());
    EXPECT_EQ(getUserPresetsFolder(), product.getChildFile("Presets/User"));
    EXPECT_TRUE(product.getChildFile("Presets/User").isDirectory());

    // A file standing where a folder belongs counts as existing.
    product.getChildFile("Updates").replaceWithText("not a folder");
    // The path comes back as usual and the file is neither replaced nor removed.
    EXPECT_EQ(getUpdatesFolder(), product.getChildFile("Updates"));
    EXPECT_TRUE(product.getChildFile("Updates").existsAsFile());
}

// Processes and threads starting at one moment make the support folder and a
// subfolder together: each caller finds its folder there when its call
// returns, whichever of them made the levels above it.
TEST(SupportFolderPaths, CallersMakingTheFoldersAtOnceEachFindThemMade)
{
    ScopedTestFolders folders;
    constexpr int threads = 8;
    for (int round = 0; round < 60; ++round)
    {
        // Each round needs a path not used before, such as r7/a/b/Tessaly. With a repeated one,
        // later rounds would find the folders made and nothing would compete.
        folders.setProductFolder(folders.root().getChildFile("r" + juce::String(round) + "/a/b/Tessaly"));
        // Each thread tests the folder right after its own call returns, so a caller that returned
        // before the folder existed lowers the count, even if another thread made it a moment
        // later.
        const int found = tessaly::test::countTrueCallsStartedAtOnce(
            threads, [] { return getProductSupportSubfolder("Presets", true).isDirectory(); });
        ASSERT_EQ(found, threads) << "round " << round;
    }
}
