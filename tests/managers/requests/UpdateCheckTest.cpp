/*
 * Checks what an update check makes of the back-end's answer: which versions it stores, what it
 * writes into or removes from the version folder, and which issue it queues. Most tests preset the
 * stored versions, script the answer, call runCheck and then look at settings, files, issues and
 * bus events. The running version is 2.2.1 throughout, and an offer has to be newer than that to
 * lead to a folder and an issue. Stored versions, answers and file hooks must be in place before
 * the check runs.
 */
#include "UpdateTestSupport.h"

#include <unistd.h>

#include <functional>

using namespace tessaly::test;

namespace
{
// Fails the removal of every entry whose name holds "locked".
bool refuseLocked(const char* path)
{
    // The whole path is searched, not just the last part, so a test folder with "locked" in its
    // name would block everything below it.
    if (juce::String::fromUTF8(path).contains("locked"))
        return false;
    // unlink removes a symbolic link itself and never its target.
    return ::unlink(path) == 0;
}

struct ScopedEntryRemover
{
    // The hook is kept by QXVUpdateFiles and outlasts this object. Without the reset in the
    // destructor, later tests would still run with this remover.
    explicit ScopedEntryRemover(QXVUpdateFiles::EntryRemover remover)
    {
        QXVUpdateFiles::setEntryRemoverForTesting(remover);
    }
    ~ScopedEntryRemover() { QXVUpdateFiles::setEntryRemoverForTesting(nullptr); }
};

// Gives the raw bytes, because reading the file as text would hide a byte-order mark. A file that
// is missing gives an empty block.
juce::MemoryBlock bytesOf(const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData(block);
    return block;
}

// Every entry under a folder (recursively), links included, by relative path.
juce::StringArray treeOf(const juce::File& root)
{
    juce::StringArray names;
    for (const auto& entry :
         juce::RangedDirectoryIterator(root, true, "*", juce::File::findFilesAndDirectories))
        names.add(entry.getFile().getRelativePathFrom(root));
    // A directory is listed in no fixed order, so the names are sorted to make two listings
    // comparable.
    names.sort(false);
    return names;
}
} // namespace

class UpdateCheck : public UpdateTest
{
};

TEST_F(UpdateCheck, ANewVersionIsRecordedItsNotesWrittenAndItsDownloadOffered)
{
    processor->setLogLevel(QXVLogLevel::DEBUG);
    setVersion("LAST_KNOWN_VERSION", "2.2.1");
    answer({{"version", "2.3.0"}, {"changelog", "a\nb"}});
    runCheck();

    const auto exchanges = fake.exchangesTo(latestVersionPath);
    ASSERT_EQ(exchanges.size(), 1u);
    EXPECT_EQ(exchanges[0].method, "GET");
    EXPECT_EQ(exchanges[0].queryValue("product_version"), "2.2.1");
    // The running version is the only thing sent in the query.
    EXPECT_EQ(exchanges[0].query.size(), 1u);
    EXPECT_EQ(exchanges[0].header("Authorization"), "Bearer tok-1");
    EXPECT_FALSE(linesContaining(ScopedTestFolders::readLog(), "[Update Request").empty());
    // Performed by the job itself, never queued.
    EXPECT_EQ(bus.count("NETWORKING_REQUESTS_STARTED"), 0);
    EXPECT_TRUE(requests().getQueuedRequests().empty());

    EXPECT_EQ(version("LAST_KNOWN_VERSION"), "2.3.0");
    // The answer names no forced version, which is stored as 0.0.0.
    EXPECT_EQ(version("LAST_FORCED_VERSION"), "0.0.0");
    const auto changelog = versionFolder("2.3.0").getChildFile("Changelog.txt");
    // The line feed becomes CR LF, so "a\nb" turns into the four bytes a, CR, LF, b. A UTF-8
    // byte-order mark would add three more.
    EXPECT_EQ(bytesOf(changelog), juce::MemoryBlock("a\r\nb", 4)) << "UTF-8, CR LF, no byte-order mark";
    EXPECT_EQ(getChangelogFile("2.3.0"), changelog);

    const auto queued = issues();
    ASSERT_EQ(queued.size(), 1u);
    auto download = std::dynamic_pointer_cast<QXVIssues::DownloadNewVersion>(queued[0]);
    ASSERT_NE(download, nullptr);
    EXPECT_EQ(download->getTitle(), "New update available");
    EXPECT_EQ(download->getDescription(), "Tessaly v2.3.0 is ready to download.");
    EXPECT_FALSE(download->isForced);
    // The popup belongs to the change of the last known version from 2.2.1 to 2.3.0; the next test
    // shows the same offer without it.
    EXPECT_EQ(bus.count("SHOW_ACTIONABLE_ISSUE_POPUP"), 1);
}

TEST_F(UpdateCheck, AVersionAlreadyKnownQueuesItsIssueWithoutThePopup)
{
    setVersion("LAST_KNOWN_VERSION", "2.3.0");
    const auto changelog = versionFolder("2.3.0").getChildFile("Changelog.txt");
    ASSERT_TRUE(changelog.getParentDirectory().createDirectory());
    ASSERT_TRUE(changelog.replaceWithText("old notes"));
    // Mixes both kinds of line end that are easy to get wrong: the CR LF must not be doubled, and
    // the lone CR must become CR LF. The older notes are replaced, not added to.
    answer({{"version", "2.3.0"}, {"changelog", "new\r\nnotes\rend"}});
    runCheck();

    EXPECT_EQ(version("LAST_KNOWN_VERSION"), "2.3.0");
    EXPECT_EQ(changelog.loadFileAsString(), "new\r\nnotes\r\nend");
    ASSERT_NE(find<QXVIssues::DownloadNewVersion>(), nullptr);
    EXPECT_EQ(bus.count("SHOW_ACTIONABLE_ISSUE_POPUP"), 0);
}

TEST_F(UpdateCheck, VersionsCompareByTheirNumbers)
{
    struct Case
    {
        const char* offered;
        bool issue;
    };
    // 2.10.0 is the telling case: compared as text it would come before 2.2.1, compared by numbers
    // 10 is greater than 2. The equal and the older version must give no issue.
    for (const auto& c : {Case{"2.2.1", false}, Case{"2.2.0", false}, Case{"2.10.0", true},
                          Case{"3.0.0", true}, Case{"2.2.10", true}})
    {
        SCOPED_TRACE(c.offered);
        // A new manager for each case, so that the count at the end of the loop starts from zero.
        processor->issues = std::make_unique<QXVActionableIssueManager>(pi());
        answer({{"version", c.offered}, {"changelog", "x"}});
        runCheck();
        // The offered version is stored even when it is older than the running one; only the
        // folder and the issue depend on its being newer.
        EXPECT_EQ(version("LAST_KNOWN_VERSION"), c.offered);
        EXPECT_EQ(versionFolder(c.offered).isDirectory(), c.issue);
        EXPECT_EQ(processor->issues->getNumIssues(), c.issue ? 1 : 0);
    }
}

TEST_F(UpdateCheck, AForcedVersionMakesTheDownloadUrgentEvenWhenKnown)
{
    setVersion("LAST_KNOWN_VERSION", "2.3.0");
    // The running 2.2.1 is older than the forced 2.3.0, so the download is forced. That brings the
    // popup back although 2.3.0 was already known.
    answer({{"version", "2.3.0"}, {"changelog", "x"}, {"last_forced_update_version", "2.3.0"}});
    runCheck();
    EXPECT_EQ(version("LAST_FORCED_VERSION"), "2.3.0");
    auto download = find<QXVIssues::DownloadNewVersion>();
    ASSERT_NE(download, nullptr);
    EXPECT_TRUE(download->isForced);
    EXPECT_EQ(download->getTitle(), "Version 2.2.1 is unsupported.");
    EXPECT_EQ(download->getDescription(), "Please download and install the new version.");
    EXPECT_TRUE(download->shouldShowAsPopup());
    // Download is the only choice offered for a forced version.
    EXPECT_EQ(labelsOf(*download), juce::StringArray("Download"));
    EXPECT_EQ(bus.count("SHOW_ACTIONABLE_ISSUE_POPUP"), 1);

    // A forced version that is not older than the running one forces nothing;
    // one that is no string counts as absent.
    for (const auto& forced : {nlohmann::json("2.2.1"), nlohmann::json(230), nlohmann::json(nullptr)})
    {
        SCOPED_TRACE(forced.dump());
        processor->issues = std::make_unique<QXVActionableIssueManager>(pi());
        answer({{"version", "2.3.0"}, {"changelog", "x"}, {"last_forced_update_version", forced}});
        runCheck();
        // The string "2.2.1" is stored although it forces nothing, while 230 and null are stored
        // as 0.0.0. The setting held 2.3.0 before this loop, so each usable answer overwrites it,
        // even one without a forced version.
        EXPECT_EQ(version("LAST_FORCED_VERSION"), forced.is_string() ? "2.2.1" : "0.0.0");
        ASSERT_NE(find<QXVIssues::DownloadNewVersion>(), nullptr);
        EXPECT_FALSE(find<QXVIssues::DownloadNewVersion>()->isForced);
    }
}

TEST_F(UpdateCheck, AnInstallerAlreadyThereIsOfferedForInstallationAndKeptWhileStaleFilesGo)
{
    ScopedInstallerDownloads downloads(true);
    const auto folder = versionFolder("2.3.0");
    ASSERT_TRUE(folder.createDirectory());
    const auto installer = folder.getChildFile("Tessaly v2.3.0.exe");
    ASSERT_TRUE(installer.replaceWithText("installer"));
    // Stands for the rest of a broken-off download. It has to go, although its name contains that
    // of the installer.
    ASSERT_TRUE(folder.getChildFile(".Tessaly v2.3.0_temp1234.exe").replaceWithText("partial"));
    ASSERT_TRUE(folder.getChildFile("Changelog.txt").replaceWithText("old"));
    ASSERT_TRUE(folder.getChildFile("kept folder").createDirectory());
    EXPECT_EQ(installerFileFor("2.3.0"), installer);

    answer({{"version", "2.3.0"}, {"changelog", "new"}});
    runCheck();
    // The partial file is gone and the notes are rewritten, while the installer and the subfolder
    // stay. The cleaning therefore spares the exact installer name and folders.
    EXPECT_EQ(folderEntries(folder),
              juce::StringArray({"Changelog.txt", "Tessaly v2.3.0.exe", "kept folder"}));
    EXPECT_EQ(installer.loadFileAsString(), "installer");
    EXPECT_EQ(folder.getChildFile("Changelog.txt").loadFileAsString(), "new");
    auto install = find<QXVIssues::InstallNewVersion>();
    ASSERT_NE(install, nullptr);
    EXPECT_EQ(install->installerFile, installer);
    EXPECT_EQ(find<QXVIssues::DownloadNewVersion>(), nullptr);
}

TEST_F(UpdateCheck, WithoutInstallerDownloadsAnInstallerFileIsNotOffered)
{
    // Same folder and same answer as in the test before, only the switch differs, so the file on
    // disk alone must not lead to an offer to install.
    ScopedInstallerDownloads downloads(false);
    ASSERT_TRUE(versionFolder("2.3.0").createDirectory());
    ASSERT_TRUE(versionFolder("2.3.0").getChildFile("Tessaly v2.3.0.exe").replaceWithText("installer"));
    answer({{"version", "2.3.0"}, {"changelog", "new"}});
    runCheck();
    EXPECT_EQ(find<QXVIssues::InstallNewVersion>(), nullptr);
    EXPECT_NE(find<QXVIssues::DownloadNewVersion>(), nullptr);
}

TEST_F(UpdateCheck, LinksInTheVersionFolderAreRemovedAsLinks)
{
    const auto folder = versionFolder("2.3.0");
    ASSERT_TRUE(folder.createDirectory());
    const auto targetFile = folders.root().getChildFile("target.txt");
    const auto targetFolder = folders.root().getChildFile("target folder");
    ASSERT_TRUE(targetFile.replaceWithText("keep me"));
    ASSERT_TRUE(targetFolder.getChildFile("inside.txt").create());
    ASSERT_TRUE(targetFile.createSymbolicLink(folder.getChildFile("to file"), true));
    ASSERT_TRUE(targetFolder.createSymbolicLink(folder.getChildFile("to folder"), true));
    // A link that bears the installer's name is no installer: it is removed like the other two,
    // and the download is offered instead.
    ASSERT_TRUE(targetFile.createSymbolicLink(folder.getChildFile("Tessaly v2.3.0.exe"), true));

    answer({{"version", "2.3.0"}, {"changelog", "x"}});
    runCheck();
    EXPECT_EQ(folderEntries(folder), juce::StringArray("Changelog.txt"));
    EXPECT_EQ(targetFile.loadFileAsString(), "keep me");
    // If the cleaning had followed the link to the folder, this file would be gone.
    EXPECT_TRUE(targetFolder.getChildFile("inside.txt").existsAsFile());
    EXPECT_NE(find<QXVIssues::DownloadNewVersion>(), nullptr);
}

TEST_F(UpdateCheck, AFileThatCannotBeRemovedAsksForFolderAccessInsteadOfOfferingTheUpdate)
{
    // Has to be in place before the check, because the cleaning of the version folder happens
    // during it.
    ScopedEntryRemover remover(refuseLocked);
    const auto folder = versionFolder("2.3.0");
    ASSERT_TRUE(folder.createDirectory());
    ASSERT_TRUE(folder.getChildFile("locked.tmp").replaceWithText("stuck"));
    setVersion("LAST_KNOWN_VERSION", "2.2.1");
    answer({{"version", "2.3.0"}, {"changelog", "x"}, {"last_forced_update_version", "2.2.5"}});
    runCheck();

    // Both versions are stored even though the cleaning fails, but no notes are written. The
    // forced 2.2.5 is newer than the running version, and still the request for folder access is
    // the only issue.
    EXPECT_EQ(version("LAST_KNOWN_VERSION"), "2.3.0");
    EXPECT_EQ(version("LAST_FORCED_VERSION"), "2.2.5");
    EXPECT_FALSE(folder.getChildFile("Changelog.txt").exists());
    const auto queued = issues();
    ASSERT_EQ(queued.size(), 1u);
    auto access = std::dynamic_pointer_cast<QXVIssues::DiskPermissionsFailed>(queued[0]);
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->path, folder.getFullPathName());
}

TEST_F(UpdateCheck, AFailedCheckChangesNothingAndRaisesNoConnectionIssue)
{
    setVersion("LAST_KNOWN_VERSION", "2.2.1");
    struct Case
    {
        const char* name;
        bool reachable;
    };
    for (const auto& c : {Case{"500", true}, Case{"port closed", false}, Case{"stalled", false}})
    {
        SCOPED_TRACE(c.name);
        bus.clear();
        const juce::String name(c.name);
        if (name == "500")
            fake.route("GET", latestVersionPath, FakeAnswer::withStatus(500));
        else if (name == "stalled")
            fake.route("GET", latestVersionPath, FakeAnswer::stalled());
        // Set anew for each case, because the closed port of one case would otherwise stay in
        // force for the next.
        processor->globalInfo->setProperty(globalSettingsKeys().BACKEND_URL,
                                           name == "port closed"
                                               ? "http://127.0.0.1:" + juce::String(FakeBackend::closedPort())
                                               : fake.baseUrl());
        runCheck(300);
        // Lets events that are still waiting be delivered, so that the counts below do not miss
        // one.
        runMessageLoopFor(30);
        EXPECT_EQ(version("LAST_KNOWN_VERSION"), "2.2.1");
        EXPECT_EQ(version("LAST_FORCED_VERSION"), "0.0.0");
        // The updates folder itself may exist; it only has to be empty.
        EXPECT_FALSE(updatesFolder().exists() &&
                     updatesFolder().getNumberOfChildFiles(juce::File::findFilesAndDirectories) > 0);
        EXPECT_EQ(processor->issues->getNumIssues(), 0) << "no update and no connection issue";
        // The back-end that answered 500 was reached; the others were not.
        EXPECT_EQ(bus.count("NETWORK_CONNECTION_LOST"), c.reachable ? 0 : 1);
        // The loss of a connection is announced once and not again while it lasts. With the old
        // manager the stalled case would therefore find no event where one is expected.
        processor->requests = std::make_unique<QXVRequestManager>(pi()); // a fresh connection state
    }
}

// How far the check got is kept for the notices: running from the job's
// making, then an answer (newer or not) or why there was none.
TEST_F(UpdateCheck, TheCheckRecordsWhetherItWasAnsweredAndWhatItFound)
{
    setVersion("LAST_KNOWN_VERSION", "2.2.1");
    const auto& keys = globalSettingsKeys();
    // Each arrange function runs after the loop has set the fake server's address, so it changes
    // only what its case needs. A job that gets an answer it cannot use counts as failed, just
    // like one that gets none.
    const struct
    {
        const char* name;
        std::function<void()> arrange;
        QXVUpdateCheckState expected;
    } cases[] = {
        {"no server set", [&] { processor->globalInfo->setProperty(keys.BACKEND_URL, ""); },
         QXVUpdateCheckState::noServer},
        {"offline",
         [&]
         {
             processor->globalInfo->setProperty(
                 keys.BACKEND_URL, "http://127.0.0.1:" + juce::String(FakeBackend::closedPort()));
         },
         QXVUpdateCheckState::failed},
        {"a server error", [&] { fake.route("GET", latestVersionPath, FakeAnswer::withStatus(500)); },
         QXVUpdateCheckState::failed},
        {"an unusable answer",
         [&] {
             fake.route("GET", latestVersionPath, FakeAnswer::text("version 2.3.0", 200, "application/json"));
         },
         QXVUpdateCheckState::failed},
        {"the running version",
         [&] {
             answer({{"version", "2.2.1"}, {"changelog", "x"}});
         },
         QXVUpdateCheckState::upToDate},
        {"a newer version",
         [&] {
             answer({{"version", "2.3.0"}, {"changelog", "x"}});
         },
         QXVUpdateCheckState::newerVersion},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new manager also resets the recorded state, which is why notRun is expected just
        // below.
        processor->requests = std::make_unique<QXVRequestManager>(pi()); // a fresh connection state
        processor->globalInfo->setProperty(keys.BACKEND_URL, fake.baseUrl());
        c.arrange();
        EXPECT_EQ(processor->requests->getUpdateCheckState(), QXVUpdateCheckState::notRun);
        QXVCheckForUpdateJob job(pi());
        job.limits.webStreamDeadlineMs = 300;
        // The state changes as soon as the job has been constructed, before anything runs it.
        EXPECT_EQ(processor->requests->getUpdateCheckState(), QXVUpdateCheckState::running);
        runOffMessageThread(job);
        EXPECT_EQ(processor->requests->getUpdateCheckState(), c.expected);
        for (const auto& issue : issues())
            processor->issues->removeIssue(issue);
    }
}

TEST_F(UpdateCheck, AnAnswerThatIsNotUsableWritesNothing)
{
    setVersion("LAST_KNOWN_VERSION", "2.2.1");
    // A usable answer without a forced version would set this to 0.0.0. Finding 2.0.0 at the end
    // shows that the answer is judged as a whole before any setting is written.
    setVersion("LAST_FORCED_VERSION", "2.0.0");
    const std::vector<std::pair<const char*, std::string>> answers = {
        {"not JSON", "version 2.3.0"},
        {"no version", R"({"changelog":"x"})"},
        {"a number", R"({"version":2.3,"changelog":"x"})"},
        {"an array", R"([{"version":"2.3.0","changelog":"x"}])"},
        {"no changelog", R"({"version":"2.3.0"})"},
        {"changelog no text", R"({"version":"2.3.0","changelog":["x"]})"},
        {"empty", ""}};
    for (const auto& [name, body] : answers)
    {
        SCOPED_TRACE(name);
        // The body is sent word for word but labelled as JSON, so the label alone must not make it
        // acceptable.
        fake.route("GET", latestVersionPath, FakeAnswer::text(body, 200, "application/json"));
        runCheck();
    }
    EXPECT_EQ(version("LAST_KNOWN_VERSION"), "2.2.1");
    EXPECT_EQ(version("LAST_FORCED_VERSION"), "2.0.0");
    EXPECT_EQ(processor->issues->getNumIssues(), 0);
    EXPECT_EQ(treeOf(updatesFolder()).size(), 0);
    // One warning for each of the seven answers, so none of them is dropped silently.
    EXPECT_EQ(
        linesContaining(ScopedTestFolders::readLog(), "[WARN ] Update check answer is not usable").size(),
        answers.size());
}

TEST_F(UpdateCheck, AVersionThatIsNoPlainVersionIsRefusedBeforeAnyPathIsBuilt)
{
    setVersion("LAST_KNOWN_VERSION", "2.2.1");
    // Taken after the version has been stored and before the first check, as the base for finding
    // out what the checks create.
    const auto before = treeOf(folders.root());
    for (const auto* bad : {"2.3", "2.3.0-beta", "..", "../../x", "2.3.0/../../x", "2.3.0\n", "/x", "2.3.0.1",
                            "02.3.0x", "1234567890.0.0", "", " 2.3.0"})
    {
        SCOPED_TRACE(bad);
        answer({{"version", bad}, {"changelog", "x"}});
        runCheck();
        EXPECT_EQ(version("LAST_KNOWN_VERSION"), "2.2.1");
        EXPECT_EQ(processor->issues->getNumIssues(), 0);
    }
    const auto warnings = linesContaining(ScopedTestFolders::readLog(), "[WARN ] Refused update version ");
    // One line for each of the 12 strings, in the order of the list. The indexes below depend on
    // that order: 1 is "2.3.0-beta" and 5 is the one with the line break.
    ASSERT_EQ(warnings.size(), 12u);
    EXPECT_TRUE(warnings[1].endsWith("\"2.3.0-beta\""));
    // The log shows a backslash and an n instead of the line break, so a version from the answer
    // cannot begin a log line of its own.
    EXPECT_TRUE(warnings[5].endsWith("\"2.3.0\\n\"")) << "control characters are escaped";

    // A forced version that is no plain version counts as absent.
    answer({{"version", "2.3.0"}, {"changelog", "x"}, {"last_forced_update_version", "../x"}});
    // The bad forced version spoils only itself: the offer of 2.3.0 in the same answer still
    // stands, as an ordinary download.
    runCheck();
    EXPECT_EQ(version("LAST_FORCED_VERSION"), "0.0.0");
    EXPECT_EQ(linesContaining(ScopedTestFolders::readLog(), "[WARN ] Refused forced update version \"../x\"")
                  .size(),
              1u);
    ASSERT_NE(find<QXVIssues::DownloadNewVersion>(), nullptr);
    EXPECT_FALSE(find<QXVIssues::DownloadNewVersion>()->isForced);

    // Nothing was made but the version folder of the usable answer.
    auto after = treeOf(folders.root());
    // Logs and settings change during any check and are left out, so what remains is what the
    // update code has created.
    juce::StringArray made;
    for (const auto& entry : after)
        if (!before.contains(entry) && !entry.contains("Logs") && !entry.contains("global.settings"))
            made.add(entry);
    EXPECT_EQ(made,
              juce::StringArray({"support/Brenvik/Tessaly/Updates", "support/Brenvik/Tessaly/Updates/2.3.0",
                                 "support/Brenvik/Tessaly/Updates/2.3.0/Changelog.txt"}));
}

TEST_F(UpdateCheck, TheStartUpJobRunsOnItsPool)
{
    answer({{"version", "2.3.0"}, {"changelog", "x"}});
    auto job = std::make_shared<QXVCheckForUpdateJob>(pi());
    EXPECT_EQ(job->getJobName(), "Update Job");
    EXPECT_EQ(job->poolType, 0);
    processor->pools->addJob(job, {}, {});
    // The job runs on another thread, so the message loop is kept going until its issue shows up,
    // for 10 s at most.
    ASSERT_TRUE(dispatchUntil([&] { return processor->issues->getNumIssues() == 1; }, 10000));
    EXPECT_NE(find<QXVIssues::DownloadNewVersion>(), nullptr);
    // The job may still be finishing after it has queued its issue, so the test waits for it
    // before the fixture is taken down.
    EXPECT_TRUE(waitForJobs());
}

TEST(UpdateVersionText, OnlyThreeGroupsOfOneToNineDigits)
{
    // Leading zeros are allowed. With nine digits a group is at most 999999999, which fits a
    // 32-bit int; ten digits might not.
    for (const auto* good : {"0.0.0", "2.3.0", "2.10.0", "123456789.1.1", "02.03.00"})
        EXPECT_TRUE(QXVUpdateFiles::isBackendVersionText(good)) << good;
    // The last string begins with a two-byte UTF-8 character, which is why each one goes through
    // fromUTF8. Only plain digits count, and nothing may stand before or after the three groups,
    // not even a space or a line break.
    for (const auto* bad : {"", "2.3", "2.3.0.", ".2.3", "2..3", "2.3.0.1", "1234567890.1.1", "2.3.x",
                            "2.3.0 ", "-1.2.3", "2.3.0\n", "\xd9\xa1.2.3"})
        EXPECT_FALSE(QXVUpdateFiles::isBackendVersionText(juce::String::fromUTF8(bad))) << bad;

    ScopedTestFolders folders;
    for (const auto* bad : {"../x", "2.3.0/../../x", ""})
    {
        // Both functions check the version themselves and return an empty File for a bad one, so
        // no path is ever made of it. Callers have to expect that empty File.
        EXPECT_EQ(installerFileFor(bad), juce::File()) << bad;
        EXPECT_EQ(QXVUpdateFiles::versionFolderFor(bad), juce::File()) << bad;
    }
}
