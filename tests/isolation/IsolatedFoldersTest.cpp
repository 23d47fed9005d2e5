/*
 * Points the product's and the framework's folders at paths of a pretended caller, then lets the
 * isolation helpers redirect them and checks where everything ends up. The fixture sets up the
 * caller's environment, foldersInUse() asks for the resulting paths, and each test compares these
 * with a private root. Both tests end with the same negative check: the caller's folder must still
 * not exist.
 */
#include "IsolatedFolders.h"
#include "core/QXVLog.h"
#include "core/QXVSupportFolders.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

#include <optional>

using tessaly::test::ScopedEnvironmentVariable;
using tessaly::test::ScopedTestFolders;

namespace
{
// A caller's environment naming a user's own folders below caller, restored
// (with the variables the isolation sets) when the fixture ends.
class IsolatedFolders : public ::testing::Test
{
protected:
    // getChildFile only builds a path and creates nothing, so the tests can take a caller folder
    // that exists later as a sign that something was written through an old path.
    IsolatedFolders()
    {
        caller = scratch.root().getChildFile("caller");
        scratch.setProductFolder(caller.getChildFile("library/Brenvik/Tessaly"));
        scratch.setDataHomeVariable(caller.getChildFile("data").getFullPathName());
        cache.set(caller.getChildFile("cache").getFullPathName());
        home.set(caller.getChildFile("home").getFullPathName());
    }

    // The folders the product and the framework would write to now.
    static std::vector<std::pair<const char*, juce::File>> foldersInUse()
    {
        // Built anew on each call, so it has to be called after the isolation has run; a list
        // taken earlier would hold the caller's paths.
        return {
            {"product support folder", getProductSupportFolderPath()},
            {"log file", getLogFile()},
            {"data home (the trash)", juce::File(juce::String::fromUTF8(std::getenv("XDG_DATA_HOME")))},
            {"bundle cache", getBundleCacheFolder()},
            {"home folder", juce::File::getSpecialLocation(juce::File::userHomeDirectory)},
        };
    }

    // Declared before the variables, so it is destroyed after them: they are put back while the
    // scratch folders still exist.
    ScopedTestFolders scratch;
    ScopedEnvironmentVariable cache{"XDG_CACHE_HOME", std::nullopt};
    ScopedEnvironmentVariable home{"HOME", std::nullopt};
    ScopedEnvironmentVariable authority{"XAUTHORITY", std::nullopt};
    ScopedEnvironmentVariable loopback{"TESSALY_LOOPBACK_ONLY", std::nullopt};
    ScopedEnvironmentVariable keep{"TESSALY_KEEP_TEST_FILES", std::nullopt};
    juce::File caller;
};
} // namespace

TEST_F(IsolatedFolders, EveryFolderTheCallerNamedGivesWayToOneBelowThePrivateRoot)
{
    const auto root = scratch.root().getChildFile("private");
    root.createDirectory();
    tessaly::isolation::useFoldersBelow(root);

    for (const auto& [name, folder] : foldersInUse())
    {
        SCOPED_TRACE(name);
        EXPECT_TRUE(folder.isAChildOf(root)) << folder.getFullPathName().toStdString();
    }
    EXPECT_FALSE(caller.exists());
    EXPECT_STREQ(std::getenv("TESSALY_LOOPBACK_ONLY"), "1");

    // A display still opens: with the authority file of the caller's home, or the one it named.
    EXPECT_STREQ(std::getenv("XAUTHORITY"),
                 caller.getChildFile("home/.Xauthority").getFullPathName().toRawUTF8());
    // HOME already points below root at this second call, so a named authority file has to come
    // through unchanged and not be worked out from the home folder again.
    const auto named = caller.getChildFile("elsewhere/auth").getFullPathName();
    authority.set(named);
    tessaly::isolation::useFoldersBelow(root);
    EXPECT_STREQ(std::getenv("XAUTHORITY"), named.toRawUTF8());
}

TEST_F(IsolatedFolders, AProcessFolderHoldsWhatThePluginWroteAndGoesWithItsScope)
{
    // Kept outside the inner scope because the path is needed after folders has been destroyed, to
    // check that the folder went with it.
    juce::File root;
    {
        const tessaly::isolation::ScopedPrivateFolders folders("tessaly-isolation-test");
        root = folders.root();
        getProductSupportSubfolder("global.settings", false).replaceWithText("<GLOBAL_INFO/>");
        writeLogLineDirect("a line of this process", QXVLogLevel::INFO);
        for (const auto& [name, folder] : foldersInUse())
        {
            SCOPED_TRACE(name);
            EXPECT_TRUE(folder.isAChildOf(root)) << folder.getFullPathName().toStdString();
        }
        EXPECT_TRUE(getLogFile().existsAsFile());
    }
    EXPECT_FALSE(root.exists());
    EXPECT_FALSE(caller.exists());
}
