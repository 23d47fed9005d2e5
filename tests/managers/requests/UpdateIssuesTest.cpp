/*
 * Drives the update issues from the check's answer to the installer's hand-over: a button press on
 * a queued issue starts a download job, opens a page or folder, or swaps the issue for the next
 * one. The tests then read the effect from the issue queue, the stored versions, the bus messages
 * and the fake backend's record of requests. A job's outcome reaches the queue through the message
 * thread, so messages have to be dispatched between a job's end and the checks on what it queued.
 * Tests that go through several rounds replace the whole issue manager to start each from an empty
 * queue.
 */
#include "UpdateTestSupport.h"

#include "support/BareProcessor.h"
#include "support/RecordedStarts.h"

using namespace tessaly::test;

namespace
{
// Used both to set up the backend's route and to count requests to it, so a count of zero means
// that the installer was not fetched from there.
const char* const installerPath = "/files/installer";

// The issue of that class queued last.
template <typename Issue> std::shared_ptr<Issue> latestIssue(QXVActionableIssueManagerInterface& issues)
{
    // Stays null when no issue has the type, so callers assert on the result before they use it.
    std::shared_ptr<Issue> found;
    // There is no early exit: a later match overwrites an earlier one, so of two matching issues
    // the one further along in getIssues() is returned.
    for (const auto& issue : issues.getIssues())
        if (auto match = std::dynamic_pointer_cast<Issue>(issue))
            found = match;
    return found;
}
} // namespace

// Gives each test a stored known version of 2.3.0, the version its issues offer, and an empty
// issue queue. Tests may replace the queue again at any time; a shared pointer they still hold
// keeps its issue alive after the queue has gone.
class UpdateIssues : public UpdateTest
{
protected:
    UpdateIssues()
    {
        setVersion("LAST_KNOWN_VERSION", "2.3.0");
        processor->issues = std::make_unique<QXVActionableIssueManager>(pi());
    }

    // Just the path at which the download is expected to end up. Nothing is created here, so a
    // test that needs the file makes the folder and the file itself.
    juce::File installer() const { return versionFolder("2.3.0").getChildFile("Tessaly v2.3.0.exe"); }

    // The check's answer with the installer's address.
    void answerWithInstaller(const juce::String& address, bool forced)
    {
        // Without the forced key, a finished download is expected to offer an install issue with
        // isForced false. With it, the forced version equals the offered one, 2.3.0, and isForced
        // is expected to be true.
        nlohmann::json document = {{"version", "2.3.0"}, {"download_url_win", address.toStdString()}};
        if (forced)
            document["last_forced_update_version"] = "2.3.0";
        answer(document);
    }

    std::shared_ptr<QXVIssues::DownloadNewVersion> queueDownload(bool forced)
    {
        // The caller gets the very object that was queued, so it can press that issue and later
        // ask the queue whether it is still there.
        auto issue = std::make_shared<QXVIssues::DownloadNewVersion>(pi(), "2.3.0", forced);
        processor->issues->addIssue(issue, true, true);
        return issue;
    }

    template <typename Issue> int count() const { return processor->countIssues<Issue>(); }
};

// The issues are built directly and not queued, so the expected values depend on the constructor
// arguments and the processor's state, not on any earlier button press.
TEST_F(UpdateIssues, TextsButtonsAndIconsOfEveryIssue)
{
    using namespace QXVIssues;
    struct Row
    {
        std::shared_ptr<IssueBase> issue;
        const char* title;
        const char* description;
        const char* question;
        // Compared in order as well as content. An empty list means that the user has no button
        // with which to leave the issue.
        juce::StringArray buttons;
        Icon icon;
        // Expected result of shouldShowAsPopup(). It does not simply follow the forced flag: a
        // forced confirmation expects false, while an installer popup that is not forced expects
        // true.
        bool urgent;
        // Expected result of shouldShowChangelog(): true for the download and install issues,
        // false for the steps that follow them.
        bool changelog;
    };
    // The path is merely handed to the constructors; this test puts no file there.
    const auto file = installer();
    // Neighbouring rows of a type mostly differ in one flag. Forcing takes away the way out:
    // {"Ignore", "Download"} shrinks to {"Download"}, and the installer popup's {"Dismiss"} to an
    // empty list. The last flag of the confirmation and of the installer popup selects the texts
    // without "DAW". The forced download's title names 2.2.1, which is not the version passed in.
    const std::vector<Row> rows = {
        {std::make_shared<DownloadNewVersion>(pi(), "2.3.0", false),
         "New update available",
         "Tessaly v2.3.0 is ready to download.",
         "What would you like to do?",
         {"Ignore", "Download"},
         whiteBellIcon(),
         false,
         true},
        {std::make_shared<DownloadNewVersion>(pi(), "2.3.0", true),
         "Version 2.2.1 is unsupported.",
         "Please download and install the new version.",
         "What would you like to do?",
         {"Download"},
         whiteWarningTriangleIcon(),
         true,
         true},
        {std::make_shared<InstallNewVersion>(pi(), file, "2.3.0", false),
         "New update available",
         "Tessaly v2.3.0 is ready to install.",
         "What would you like to do?",
         {"Ignore", "Install"},
         whiteBellIcon(),
         false,
         true},
        {std::make_shared<InstallNewVersion>(pi(), file, "2.3.0", true),
         "Update required",
         "Please install the new version.",
         "What would you like to do?",
         {"Install"},
         whiteWarningTriangleIcon(),
         true,
         true},
        {std::make_shared<InstallNewVersionConfirm>(pi(), file, "2.3.0", false, false),
         "DAW restart required",
         "Please quit your DAW once installation begins.",
         "What would you like to do?",
         {"Cancel", "Continue"},
         warningTriangleIcon(),
         false,
         false},
        {std::make_shared<InstallNewVersionConfirm>(pi(), file, "2.3.0", true, false),
         "DAW restart required",
         "Please quit your DAW once installation begins.",
         "What would you like to do?",
         {"Continue"},
         warningTriangleIcon(),
         false,
         false},
        {std::make_shared<InstallNewVersionConfirm>(pi(), file, "2.3.0", false, true),
         "Restart required",
         "Please quit once installation begins.",
         "What would you like to do?",
         {"Cancel", "Continue"},
         warningTriangleIcon(),
         false,
         false},
        {std::make_shared<ForcedVersionInstallerPopup>(pi(), false, false),
         "Update in progress",
         "Continue with installation after quitting your DAW.",
         "Please quit your DAW now.",
         {"Dismiss"},
         bellIcon(),
         true,
         false},
        {std::make_shared<ForcedVersionInstallerPopup>(pi(), true, false),
         "Update in progress",
         "Continue with installation after quitting your DAW.",
         "Please quit your DAW now.",
         {},
         warningTriangleIcon(),
         true,
         false},
        {std::make_shared<ForcedVersionInstallerPopup>(pi(), false, true),
         "Update in progress",
         "Continue with installation after quitting.",
         "Please quit now.",
         {"Dismiss"},
         bellIcon(),
         true,
         false},
        {std::make_shared<ForcedVersionDownloadNotification>(pi()),
         "Download in progress",
         "Please wait",
         "",
         {},
         paperPlaneIcon(),
         true,
         false}};
    for (const auto& row : rows)
    {
        // Titles repeat between rows, so the buttons are added to tell them apart, as in "DAW
        // restart required / Cancel,Continue" and "DAW restart required / Continue".
        SCOPED_TRACE(row.title + juce::String(" / ") + row.buttons.joinIntoString(","));
        EXPECT_EQ(row.issue->getTitle(), row.title);
        EXPECT_EQ(row.issue->getDescription(), row.description);
        EXPECT_EQ(row.issue->getQuestion(), row.question);
        EXPECT_EQ(labelsOf(*row.issue), row.buttons);
        // Both sides are character pointers, so this compares addresses: the issue must hand out
        // the same icon data, not an equal copy.
        EXPECT_EQ(row.issue->getIcon().svg, row.icon.svg);
        EXPECT_EQ(row.issue->shouldShowAsPopup(), row.urgent);
        EXPECT_EQ(row.issue->shouldShowChangelog(), row.changelog);
        // The identifier is the title followed directly by the description. Flags and buttons do
        // not enter it, so the forced and the unforced confirmation for a DAW have the same one.
        EXPECT_EQ(row.issue->getUniqueIdentifier(),
                  (row.issue->getTitle() + row.issue->getDescription()).toStdString());
    }
    // The white icons' frames.
    for (const auto& [icon, frame] : {std::pair{whiteBellIcon(), "width=\"38\" height=\"45\""},
                                      std::pair{whiteWarningTriangleIcon(), "width=\"48\" height=\"45\""},
                                      std::pair{paperPlaneIcon(), "width=\"330\" height=\"70\""}})
    {
        EXPECT_TRUE(juce::String(icon.svg).contains(frame));
        // The size leaves out the terminating zero, and the text may hold no zero before its end.
        EXPECT_EQ(icon.size, std::strlen(icon.svg));
    }
}

TEST_F(UpdateIssues, TheUpdateIssuesOpenThePopupUntilTheLatestVersionIsIgnored)
{
    // Both issues are made once, before the versions change, so shouldNotify() has to read the
    // stored versions at each call and may not keep what it saw at construction.
    const auto download = queueDownload(false);
    const auto install = std::make_shared<QXVIssues::InstallNewVersion>(pi(), installer(), "2.3.0", false);
    // The popup stays shut once the ignored version has reached the known one. Ignoring 2.3.0
    // silences a known 2.3.0, but a known 2.4.0 notifies again, even though these issues still
    // offer 2.3.0. An ignored 2.4.0 also covers the older 2.3.0.
    for (const auto& [ignored, known, notify] :
         {std::tuple{"0.0.0", "2.3.0", true}, std::tuple{"2.3.0", "2.3.0", false},
          std::tuple{"2.3.0", "2.4.0", true}, std::tuple{"2.4.0", "2.3.0", false}})
    {
        setVersion("LAST_IGNORED_VERSION", ignored);
        setVersion("LAST_KNOWN_VERSION", known);
        EXPECT_EQ(download->shouldNotify(), notify) << ignored << " " << known;
        EXPECT_EQ(install->shouldNotify(), notify) << ignored << " " << known;
    }
}

TEST_F(UpdateIssues, IgnoreKeepsTheIssueQueuedButNoLongerShownOnOpen)
{
    const auto download = queueDownload(false);
    EXPECT_TRUE(processor->issues->hasIssueToShowOnOpen());
    // False goes with an issue that stays in the queue. Ignoring stores the version, and that
    // alone stops the issue from being shown on open.
    EXPECT_FALSE(press(download, "Ignore"));
    EXPECT_EQ(version("LAST_IGNORED_VERSION"), "2.3.0");
    EXPECT_TRUE(processor->issues->containsIssue(download));
    EXPECT_FALSE(processor->issues->hasIssueToShowOnOpen());
    // Lets posted messages run before the bus is counted.
    runMessageLoopFor(30);
    EXPECT_EQ(bus.count("HIDE_ACTIONABLE_ISSUE_POPUP"), 1);
}

TEST_F(UpdateIssues, DownloadFetchesTheInstallerWithoutCustomHeadersAndOffersItsInstallation)
{
    ScopedInstallerDownloads downloads(true);
    // Set to something other than the expected 0.0.0, so that the reset made by pressing Download
    // can be seen.
    setVersion("LAST_IGNORED_VERSION", "2.3.0");
    fake.route("GET", installerPath, FakeAnswer::bytes("MZ installer bytes"));
    answerWithInstaller(fake.url(installerPath), false);
    const auto download = queueDownload(false);
    // Messages caused by queueing the download issue are run and cleared here, so the single show
    // message counted at the end belongs to the install issue.
    runMessageLoopFor(30);
    bus.clear();
    EXPECT_TRUE(press(download, "Download"));
    EXPECT_EQ(version("LAST_IGNORED_VERSION"), "0.0.0");
    EXPECT_EQ(count<QXVIssues::ForcedVersionDownloadNotification>(), 0);
    // Looked up straight after the press: the download is handed to a pool as a job and does not
    // finish inside the button's call.
    const auto jobs = processor->pools->getJobInfos();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].name, "Update Job");
    EXPECT_EQ(jobs[0].poolType, 0);

    // The job works on another thread, so messages are dispatched until the install issue turns up
    // or the limit is reached.
    ASSERT_TRUE(dispatchUntil([&] { return count<QXVIssues::InstallNewVersion>() == 1; }, 10000));
    EXPECT_EQ(installer().loadFileAsString(), "MZ installer bytes");
    const auto fetched = fake.exchangesTo(installerPath);
    ASSERT_EQ(fetched.size(), 1u);
    EXPECT_EQ(fetched[0].method, "GET");
    // The installer's address comes from the answer and may lie on another host, so the request
    // must not carry the headers listed here.
    for (const auto* header : {"Authorization", "X-Request-ID", "Content-Type"})
        EXPECT_FALSE(fetched[0].hasHeader(header)) << header;
    EXPECT_FALSE(juce::String(fetched[0].header("User-Agent")).startsWith("Brenvik"));
    // The installer has to be the sole entry, so a partial or temporary file left beside it would
    // fail the test.
    EXPECT_EQ(folderEntries(versionFolder("2.3.0")), juce::StringArray("Tessaly v2.3.0.exe"));

    auto install = find<QXVIssues::InstallNewVersion>();
    EXPECT_FALSE(install->isForced);
    EXPECT_EQ(install->installerFile, installer());
    runMessageLoopFor(30);
    EXPECT_EQ(bus.count("SHOW_ACTIONABLE_ISSUE_POPUP"), 1);
    EXPECT_TRUE(waitForJobs());
}

TEST_F(UpdateIssues, AForcedDownloadShowsItsNoticeUntilTheInstallerIsThere)
{
    ScopedInstallerDownloads downloads(true);
    FakeAnswer slow = FakeAnswer::bytes("MZ");
    // Holds back the response so that the transfer takes noticeable time and the notice has
    // something to cover.
    slow.delayBeforeHeadersMs = 200;
    fake.route("GET", installerPath, slow);
    answerWithInstaller(fake.url(installerPath), true);
    const auto download = queueDownload(true);
    EXPECT_TRUE(press(download, "Download"));
    EXPECT_EQ(count<QXVIssues::DownloadNewVersion>(), 0);
    ASSERT_EQ(count<QXVIssues::ForcedVersionDownloadNotification>(), 1);
    const auto notice = processor->findIssue<QXVIssues::ForcedVersionDownloadNotification>();
    EXPECT_TRUE(notice->getButtonDescriptions().empty());
    // The notice has no buttons and is the present issue, so the user cannot dismiss it while a
    // forced version downloads.
    EXPECT_EQ(processor->issues->getPresentIssue(), notice);

    ASSERT_TRUE(dispatchUntil([&] { return count<QXVIssues::InstallNewVersion>() == 1; }, 10000));
    // The notice has to be gone once the install issue is there. Having no button, it could not be
    // removed by the user if it stayed.
    EXPECT_EQ(count<QXVIssues::ForcedVersionDownloadNotification>(), 0);
    auto install = find<QXVIssues::InstallNewVersion>();
    EXPECT_TRUE(install->isForced);
    EXPECT_EQ(install->getTitle(), "Update required");
    EXPECT_EQ(labelsOf(*install), juce::StringArray("Install"));
    // Taken over from the last_forced_update_version field of the answer.
    EXPECT_EQ(version("LAST_FORCED_VERSION"), "2.3.0");
    EXPECT_TRUE(waitForJobs());
}

TEST_F(UpdateIssues, ADownloadJobThatFindsTheInstallerOffersItAtOnce)
{
    ScopedInstallerDownloads downloads(true);
    // The folder must exist first, because replaceWithText writes through a temporary file beside
    // its target.
    ASSERT_TRUE(versionFolder("2.3.0").createDirectory());
    ASSERT_TRUE(installer().replaceWithText("already here"));
    answerWithInstaller(fake.url(installerPath), false);
    QXVDownloadUpdateJob job(pi());
    EXPECT_EQ(job.getJobName(), "Update Job");
    // The job is run directly, without a button press or a pool, but still away from the message
    // thread.
    runOffMessageThread(job);
    ASSERT_TRUE(dispatchUntil([&] { return count<QXVIssues::InstallNewVersion>() == 1; }, 10000));
    // No request and an unchanged text together show that the file on disk was offered as it was,
    // neither fetched again nor overwritten.
    EXPECT_EQ(fake.countExchanges(installerPath), 0u);
    EXPECT_EQ(installer().loadFileAsString(), "already here");
}

TEST_F(UpdateIssues, InstallThenCancelGivesBackTheInstallIssueNotForced)
{
    ScopedInstallerDownloads downloads(true);
    setVersion("LAST_IGNORED_VERSION", "2.3.0");
    // Forced, to show that the flag is carried over to the confirmation, which then has no Cancel
    // button. The way back is therefore tried below with a second confirmation that is not forced.
    auto install = std::make_shared<QXVIssues::InstallNewVersion>(pi(), installer(), "2.3.0", true);
    processor->issues->addIssue(install, true, true);
    EXPECT_TRUE(press(install, "Install"));
    EXPECT_EQ(version("LAST_IGNORED_VERSION"), "0.0.0");
    auto confirm = find<QXVIssues::InstallNewVersionConfirm>();
    ASSERT_NE(confirm, nullptr);
    // One issue in total means that the confirmation took the place of the install issue instead
    // of joining it.
    EXPECT_EQ(processor->issues->getNumIssues(), 1);
    EXPECT_TRUE(confirm->isForced);
    EXPECT_FALSE(confirm->isStandalone);
    EXPECT_EQ(labelsOf(*confirm), juce::StringArray("Continue")) << "forced: no way back";

    auto notForced =
        std::make_shared<QXVIssues::InstallNewVersionConfirm>(pi(), installer(), "2.3.0", false, false);
    // Drops the forced confirmation from the first half, so the count after Cancel covers just the
    // issue that Cancel brings back.
    processor->issues = std::make_unique<QXVActionableIssueManager>(pi());
    processor->issues->addIssue(notForced, true, true);
    runMessageLoopFor(30);
    bus.clear();
    EXPECT_TRUE(press(notForced, "Cancel"));
    const auto back = find<QXVIssues::InstallNewVersion>();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(processor->issues->getNumIssues(), 1);
    EXPECT_FALSE(back->isForced);
    EXPECT_EQ(back->getTitle(), "New update available");
    EXPECT_EQ(back->getDescription(), "Tessaly v2.3.0 is ready to install.");
    runMessageLoopFor(30);
    EXPECT_EQ(bus.count("HIDE_ACTIONABLE_ISSUE_POPUP"), 1);
}

TEST_F(UpdateIssues, ContinueShowsTheInstallersFolderAndNeverStartsIt)
{
    ASSERT_TRUE(versionFolder("2.3.0").createDirectory());
    ASSERT_TRUE(installer().replaceWithText("MZ"));
    for (const bool forced : {false, true})
    {
        SCOPED_TRACE(forced);
        processor->issues = std::make_unique<QXVActionableIssueManager>(pi());
        // Made anew in each round, so exactly one recorded start is expected every time.
        RecordedStarts starts;
        auto confirm =
            std::make_shared<QXVIssues::InstallNewVersionConfirm>(pi(), installer(), "2.3.0", forced, false);
        processor->issues->addIssue(confirm, true, true);
        EXPECT_TRUE(press(confirm, "Continue"));
        ASSERT_EQ(starts.starts.size(), 1u);
        // A start is recorded as the program followed by its arguments. The argument is the
        // version's folder, not the installer in it, and the size check above rules out a second
        // start.
        EXPECT_EQ(starts.starts[0],
                  juce::StringArray(juce::String("xdg-open"), versionFolder("2.3.0").getFullPathName()));
        auto progress = find<QXVIssues::ForcedVersionInstallerPopup>();
        ASSERT_NE(progress, nullptr);
        EXPECT_EQ(processor->issues->getNumIssues(), 1);
        EXPECT_EQ(progress->isForced, forced);
        EXPECT_EQ(processor->issues->getPresentIssue(), progress);
        // A forced popup has no Dismiss button to press.
        if (!forced)
        {
            EXPECT_TRUE(press(progress, "Dismiss"));
        }
    }
}

TEST_F(UpdateIssues, AFailedForcedDownloadLetsTheUserTryAgain)
{
    ScopedInstallerDownloads downloads(true);
    fake.route("GET", installerPath, FakeAnswer::withStatus(500));
    // Four ways to fail: a server error, a file address, plain http to a host that is not
    // loopback, and a loopback port on which nothing listens. Each must end with the same retry
    // issue.
    for (const auto& address :
         {fake.url(installerPath), juce::String("file:///etc/hostname"), juce::String("http://192.0.2.1/x"),
          "http://127.0.0.1:" + juce::String(FakeBackend::closedPort()) + "/x"})
    {
        SCOPED_TRACE(address);
        processor->issues = std::make_unique<QXVActionableIssueManager>(pi());
        answerWithInstaller(address, true);
        const auto download = queueDownload(true);
        EXPECT_TRUE(press(download, "Download"));
        // However fast the job fails, its outcome waits for the message thread.
        EXPECT_EQ(count<QXVIssues::ForcedVersionDownloadNotification>(), 1);
        EXPECT_EQ(count<QXVIssues::DownloadNewVersion>(), 0);
        // The count was just seen to be zero, so the issue awaited here is a new one and not the
        // one that was pressed.
        ASSERT_TRUE(dispatchUntil([&] { return count<QXVIssues::DownloadNewVersion>() == 1; }, 10000));
        // Waits until the job itself has ended, so that the counts below are final.
        ASSERT_TRUE(waitForJobs());
        EXPECT_EQ(count<QXVIssues::ForcedVersionDownloadNotification>(), 0);
        ASSERT_EQ(count<QXVIssues::DownloadNewVersion>(), 1);
        const auto again = find<QXVIssues::DownloadNewVersion>();
        EXPECT_TRUE(again->isForced);
        EXPECT_EQ(labelsOf(*again), juce::StringArray("Download"));
        EXPECT_EQ(count<QXVIssues::InstallNewVersion>(), 0);
        // A failed attempt may not leave a file at the installer's path, since a later job that
        // finds one there offers it without fetching.
        EXPECT_FALSE(installer().exists());
    }
    // Of the four addresses just the first leads to this path. Its two requests are the first try
    // and one repeat after the 500.
    EXPECT_EQ(fake.countExchanges(installerPath), 2u) << "the one address that was contacted, retried once";

    // An answer that is not usable does the same.
    processor->issues = std::make_unique<QXVActionableIssueManager>(pi());
    // Valid JSON with status 200, but with neither a version nor an address in it.
    fake.route("GET", latestVersionPath, FakeAnswer::text("{}", 200, "application/json"));
    EXPECT_TRUE(press(queueDownload(true), "Download"));
    ASSERT_TRUE(dispatchUntil([&] { return count<QXVIssues::DownloadNewVersion>() == 1; }, 10000));
    ASSERT_TRUE(waitForJobs());
    EXPECT_EQ(count<QXVIssues::ForcedVersionDownloadNotification>(), 0);
    EXPECT_EQ(count<QXVIssues::DownloadNewVersion>(), 1);
}

TEST_F(UpdateIssues, ADownloadThatFailsBeforeThePressedIssueIsRemovedStillLeavesTheRetry)
{
    // The order a fast failure can take: the job has ended while the popup has
    // not yet removed the pressed issue.
    ScopedInstallerDownloads downloads(true);
    answerWithInstaller("file:///etc/hostname", true);
    const auto download = queueDownload(true);
    // Queued by hand, because the job is run directly here and no button press puts the notice up.
    processor->issues->addIssue(std::make_shared<QXVIssues::ForcedVersionDownloadNotification>(pi()), false,
                                false);
    QXVDownloadUpdateJob job(pi());
    std::thread worker([&] { job.runJob(); });
    // Joining without dispatching any message leaves the job's outcome pending while the pressed
    // issue is still queued.
    worker.join();
    processor->issues->removeIssue(download);

    // The retry has the same title and description as the pressed issue, hence the same
    // identifier. Removing the pressed one must not take the retry with it.
    ASSERT_TRUE(dispatchUntil([&] { return count<QXVIssues::DownloadNewVersion>() == 1; }, 10000));
    EXPECT_EQ(count<QXVIssues::ForcedVersionDownloadNotification>(), 0);
    const auto again = find<QXVIssues::DownloadNewVersion>();
    EXPECT_TRUE(again->isForced);
    EXPECT_EQ(processor->issues->getPresentIssue(), again);
}

TEST_F(UpdateIssues, AnOutcomeArrivingAfterItsQueueIsGoneIsDropped)
{
    ScopedInstallerDownloads downloads(true);
    answerWithInstaller("file:///etc/hostname", true);
    queueDownload(true);
    QXVDownloadUpdateJob job(pi());
    std::thread worker([&] { job.runJob(); });
    worker.join();
    // The queue is replaced after the job has ended but before its outcome is dispatched. The
    // outcome was meant for the old queue and may not show up in the new one.
    processor->issues = std::make_unique<QXVActionableIssueManager>(pi());
    // Nothing is expected to arrive, so there is no condition to wait for and the loop runs for a
    // fixed time.
    runMessageLoopFor(50);
    EXPECT_EQ(processor->issues->getNumIssues(), 0);
}

TEST_F(UpdateIssues, AFailedDownloadThatIsNotForcedRaisesNothing)
{
    ScopedInstallerDownloads downloads(true);
    fake.route("GET", installerPath, FakeAnswer::withStatus(500));
    answerWithInstaller(fake.url(installerPath), false);
    EXPECT_TRUE(press(queueDownload(false), "Download"));
    ASSERT_TRUE(waitForJobs());
    // The press took the download issue out, and unlike a forced failure this one puts no retry in
    // its place.
    EXPECT_EQ(processor->issues->getNumIssues(), 0);
}

TEST_F(UpdateIssues, WithoutInstallerDownloadsDownloadOpensTheDownloadPage)
{
    ScopedInstallerDownloads downloads(false);
    const auto page = fake.url("/account/download");
    // Overrides the page to open for the length of this test.
    ScopedEnvironmentVariable installerUrl("TESSALY_INSTALLER_URL", page);
    answerWithInstaller(fake.url(installerPath), false);
    for (const bool forced : {false, true})
    {
        SCOPED_TRACE(forced);
        processor->issues = std::make_unique<QXVActionableIssueManager>(pi());
        // Set again in every round, because pressing Download resets it to 0.0.0.
        setVersion("LAST_IGNORED_VERSION", "2.3.0");
        RecordedStarts starts;
        const auto download = queueDownload(forced);
        // An ordinary issue leaves the queue once the page is open. A forced one stays, since
        // opening a page does not yet replace the unsupported version.
        EXPECT_EQ(press(download, "Download"), !forced);
        EXPECT_EQ(version("LAST_IGNORED_VERSION"), "0.0.0");
        ASSERT_EQ(starts.starts.size(), 1u);
        EXPECT_EQ(starts.starts[0], juce::StringArray(juce::String("xdg-open"), page));
        EXPECT_EQ(processor->issues->containsIssue(download), forced) << "a forced version stays unsupported";
        EXPECT_EQ(count<QXVIssues::ForcedVersionDownloadNotification>(), 0);
        EXPECT_EQ(processor->pools->getNumJobs(), 0);
    }
    runMessageLoopFor(50);
    // Not even the version check's address was requested: the page is handed to xdg-open and the
    // application itself contacts nothing.
    EXPECT_EQ(fake.countExchanges(), 0u);

    // Only https, or http to a loopback host, is opened.
    for (const auto* refused : {"file:///etc/passwd", "http://192.0.2.1/download", "javascript:alert(1)"})
    {
        SCOPED_TRACE(refused);
        installerUrl.set(juce::String(refused));
        RecordedStarts starts;
        // The press still succeeds and takes the issue out of the queue, although no program is
        // started for the address.
        EXPECT_TRUE(press(queueDownload(false), "Download"));
        EXPECT_TRUE(starts.starts.empty());
    }
}

// Uses a whole processor instead of the fixture, because what is tested is how the wrapper type
// reaches the issues by way of the processor.
TEST(UpdateIssuesInAProcessor, TheStandaloneApplicationIsAskedToQuitItselfNotTheHost)
{
    ScopedTestFolders folders;
    for (const auto& [type, standalone] : {std::pair{juce::AudioProcessor::wrapperType_VST3, false},
                                           std::pair{juce::AudioProcessor::wrapperType_Standalone, true}})
    {
        SCOPED_TRACE(standalone);
        std::unique_ptr<BareProcessor> processor;
        {
            // JUCE's AudioProcessor takes its wrapper type at construction, so the override has to
            // surround just that. It has ended by the time the buttons are pressed, and the
            // processor must still know its type.
            ScopedWrapperType wrapper(type);
            processor = std::make_unique<BareProcessor>();
        }
        // A plain pointer obtained from the processor, which is declared outside the inner block
        // so that it lives until the round ends.
        auto* issues = processor->getActionableIssueManager();
        const auto install = std::make_shared<QXVIssues::InstallNewVersion>(
            processor.get(), installerFileFor("2.3.0"), "2.3.0", false);
        issues->addIssue(install, false, false);
        EXPECT_TRUE(pressButton(*issues, install, "Install"));
        const auto confirm = latestIssue<QXVIssues::InstallNewVersionConfirm>(*issues);
        ASSERT_NE(confirm, nullptr);
        // The install issue is not told about the wrapper type. Its Install button has to work it
        // out from the processor and pass it to the confirmation.
        EXPECT_EQ(confirm->isStandalone, standalone);
        EXPECT_EQ(confirm->getTitle(), standalone ? "Restart required" : "DAW restart required");
        EXPECT_EQ(confirm->getDescription(), standalone ? "Please quit once installation begins."
                                                        : "Please quit your DAW once installation begins.");

        // In place before Continue, the button that starts a program to show the installer's
        // folder.
        RecordedStarts starts;
        EXPECT_TRUE(pressButton(*issues, confirm, "Continue"));
        const auto progress = latestIssue<QXVIssues::ForcedVersionInstallerPopup>(*issues);
        ASSERT_NE(progress, nullptr);
        // The flag has to survive a second step, from the confirmation to the popup, or a
        // standalone user would be told to quit a DAW.
        EXPECT_EQ(progress->getDescription(), standalone
                                                  ? "Continue with installation after quitting."
                                                  : "Continue with installation after quitting your DAW.");
        EXPECT_EQ(progress->getQuestion(), standalone ? "Please quit now." : "Please quit your DAW now.");
    }
}
