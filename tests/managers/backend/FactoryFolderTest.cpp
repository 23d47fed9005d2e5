/*
 * Checks how the content manager treats the factory content folder and how a download request
 * reports its outcome. The folder tests put real folders, links and stored settings under
 * temporary folders, then ask whether the folder is missing or press a button of the raised issue.
 * They read the result back from four places: the stored path, the issue queue, the recorded bus
 * messages and the disk. Messages arrive through the message loop, so a test has to run it before
 * it counts them. The download tests at the end talk to a fake back-end and perform the request
 * off the message thread.
 */
#include "managers/requests/QXVDownloadRequest.h"
#include "support/BackendTest.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace tessaly::test;

namespace
{
using IssuePtr = std::shared_ptr<QXVIssues::IssueBase>;

// The result tells whether the press settled the issue. It is false after a cancelled or refused
// "Locate" and when "Recreate" first raises a confirmation, and true once "Recreate" has made the
// folder or the confirmation was answered.
bool press(BackendTestProcessor& processor, const IssuePtr& issue, const juce::String& label)
{
    return pressIssueButton(*processor.issues, issue, label);
}

// The chooser of "Locate" answers with a given folder while it lives.
struct ScopedChooserAnswer
{
    // Installing a chooser hands back the one it replaces, which is kept for the destructor. The
    // replacement calls back at once, inside the button press, so a test can check the effects on
    // the next line without running the message loop.
    explicit ScopedChooserAnswer(juce::File answer)
    {
        previous = QXVBackendContentManager::setFolderChooserForTesting(
            [answer](std::function<void(const juce::File&)> chosen) { chosen(answer); });
    }
    // The chooser is static and outlives the test, so it has to be put back. Two of these objects
    // must end in the reverse order of their making, as nested scopes do, or the wrong chooser
    // stays installed.
    ~ScopedChooserAnswer() { QXVBackendContentManager::setFolderChooserForTesting(std::move(previous)); }
    QXVBackendContentManager::FolderChooser previous;
};

// The fallback "(none)" shows that nothing was ever stored, which a test can tell apart from any
// real path.
juce::String storedPath(BackendTestProcessor& processor)
{
    return processor.globalInfo->getProperty(globalSettingsKeys().FACTORY_FOLDER_PATH, "(none)").toString();
}

// Picks the plain notifications out of the queue and keeps their order. Issues of other types,
// such as the missing-folder issue, fail the cast and are skipped, so a test can expect an empty
// list while that issue is still queued.
std::vector<std::shared_ptr<QXVIssues::Notification>> notifications(BackendTestProcessor& processor)
{
    std::vector<std::shared_ptr<QXVIssues::Notification>> found;
    for (const auto& issue : processor.issues->getIssues())
        if (auto notice = std::dynamic_pointer_cast<QXVIssues::Notification>(issue))
            found.push_back(notice);
    return found;
}

bool isIcon(QXVIssues::Icon icon, QXVIssues::Icon expected)
{
    return icon.svg == expected.svg && icon.size == expected.size;
}
} // namespace

// The recorder is built from the processor of the base class, which exists by the time members are
// initialised. It is also destroyed before that processor, so it can't outlive what it listens to.
class FactoryFolder : public BackendTest
{
protected:
    FactoryFolder() : bus(processor.get(), {"FACTORY_CONTENT_FOLDER_LOCATED", "SHOW_ACTIONABLE_ISSUE_POPUP"})
    {
    }

    QXVBackendContentManager& content() { return *processor->content; }
    juce::File defaultFolder() const { return QXVBackendContentManager::getDefaultFactoryFolder(); }
    // Looks the issue up anew on each call and gives null when none is queued, so a null result is
    // how the tests see that the issue was settled.
    IssuePtr folderIssue() const { return processor->findIssue<QXVIssues::FactoryFolderNotFound>(); }

    BusRecorder bus;
};

TEST_F(FactoryFolder, AMissingFolderRaisesOneUrgentIssue)
{
    EXPECT_EQ(defaultFolder(), folders.productFolder().getChildFile("Factory"));
    ASSERT_FALSE(defaultFolder().exists());
    EXPECT_TRUE(content().isFactoryFolderMissing());
    // Asking a second time must add neither a second issue nor a second popup request; the two
    // counts below would show 2 if it did.
    EXPECT_TRUE(content().isFactoryFolderMissing());
    EXPECT_EQ(content().getFactoryFolder(), defaultFolder());
    EXPECT_EQ(processor->countIssues<QXVIssues::FactoryFolderNotFound>(), 1);
    // The popup request comes as a bus message, so the loop has to run before it is counted.
    runMessageLoopFor(20);
    EXPECT_EQ(bus.count("SHOW_ACTIONABLE_ISSUE_POPUP"), 1) << "only the first miss asks for the popup";
    EXPECT_EQ(storedPath(*processor), "(none)") << "looking stores nothing";

    const auto issue = folderIssue();
    EXPECT_EQ(issue->getTitle(), "Factory folder not found");
    // The text says what happened and what each answer does.
    for (const char* word : {"\"Factory\"", "missing", "Recreate", "Locate"})
        EXPECT_TRUE(issue->getDescription().contains(word)) << word;
    EXPECT_EQ(issue->getUniqueIdentifier(), "Factory folder not found");
    EXPECT_EQ(issue->getQuestion(), "What would you like to do?");
    EXPECT_TRUE(issue->shouldShowAsPopup());
    EXPECT_TRUE(issue->shouldNotify());
    EXPECT_FALSE(issue->shouldShowChangelog());
    EXPECT_TRUE(isIcon(issue->getIcon(), QXVIssues::warningTriangleIcon()));
    const auto buttons = issue->getButtonDescriptions();
    // This has to be an assertion that stops the test, because the next lines index into the list.
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0].label, "Recreate");
    EXPECT_EQ(buttons[1].label, "Locate");

    // Found again, then lost again: a new first miss asks for the popup once more.
    ASSERT_TRUE(defaultFolder().createDirectory());
    // This look finds the folder and ends the first miss. Without it the look after the deletion
    // would be one more look in the same miss, and no second popup would be asked for.
    EXPECT_FALSE(content().isFactoryFolderMissing());
    ASSERT_TRUE(defaultFolder().deleteRecursively());
    // The first issue is taken out of the queue by hand, so the second miss starts without it.
    processor->issues->removeIssue(issue);
    EXPECT_TRUE(content().isFactoryFolderMissing());
    runMessageLoopFor(20);
    // The recorder keeps adding up over the whole test: one request from the first miss and one
    // from the second make 2.
    EXPECT_EQ(bus.count("SHOW_ACTIONABLE_ISSUE_POPUP"), 2);
}

// The three candidates fail for different reasons: the first has the right kind but a lower-case
// name, the second has the right name but is a file, and the third is no path at all. A refusal
// must leave the stored path alone.
TEST_F(FactoryFolder, OnlyAnExistingFolderNamedFactoryIsAccepted)
{
    const auto lower = folders.root().getChildFile("lower/factory");
    ASSERT_TRUE(lower.createDirectory());
    const auto file = folders.root().getChildFile("file/Factory");
    ASSERT_TRUE(file.getParentDirectory().createDirectory());
    ASSERT_TRUE(file.replaceWithText("not a folder"));
    for (const auto& candidate : {lower, file, juce::File()})
    {
        SCOPED_TRACE(candidate.getFullPathName());
        EXPECT_FALSE(content().setFactoryFolder(candidate));
    }
    EXPECT_EQ(storedPath(*processor), "(none)");
    const auto notices = notifications(*processor);
    // Three refusals raise the same notice, and the queue holds it once.
    ASSERT_EQ(notices.size(), 1u) << "one notice per identity";
    EXPECT_EQ(notices[0]->getTitle(), "Factory folder invalid");
    EXPECT_EQ(notices[0]->getDescription(),
              "The folder must be named \"Factory\" and it should contain any Explore content that you have "
              "already downloaded.");
    EXPECT_EQ(notices[0]->getQuestion(), "Please try again or recreate the folder.");
    EXPECT_TRUE(isIcon(notices[0]->getIcon(), QXVIssues::warningTriangleIcon()));
}

TEST_F(FactoryFolder, AValidFolderIsStoredAndLetsTheParkedRequestsGo)
{
    fake.route("GET", "/image", FakeAnswer::text("png"));
    requests().addRequest(std::make_shared<TestImageRequest>(pi(), "a", "/image", true));
    requests().addRequest(std::make_shared<TestImageRequest>(pi(), "b", "/image", true));
    // Both requests were added while the default folder did not exist, so they are parked and no
    // exchange happens yet. Without this check the later wait for two exchanges could pass without
    // any parking.
    ASSERT_EQ(requests().getNumDelayedRequests(), 2);

    const auto located = folders.root().getChildFile("elsewhere/Factory");
    ASSERT_TRUE(located.createDirectory());
    EXPECT_TRUE(content().setFactoryFolder(located));
    EXPECT_EQ(storedPath(*processor), located.getFullPathName());
    EXPECT_FALSE(content().isFactoryFolderMissing());
    EXPECT_EQ(content().getFactoryFolder(), located);
    // Accepting the folder is what releases the requests; both must reach the back-end without
    // being added again.
    ASSERT_TRUE(fake.waitForExchanges(2, 5000, "/image"));
    ASSERT_TRUE(dispatchUntil([&] { return bus.count("FACTORY_CONTENT_FOLDER_LOCATED") == 1; }, 2000));
    EXPECT_EQ(processor->countIssues<QXVIssues::FactoryFolderNotFound>(), 0);

    const auto notices = notifications(*processor);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0]->getTitle(), "Factory folder located");
    EXPECT_EQ(notices[0]->getDescription(), "Restart your DAW for changes to take effect.");
    EXPECT_EQ(notices[0]->getQuestion(), "Please save and reload your project.");
    EXPECT_TRUE(isIcon(notices[0]->getIcon(), QXVIssues::bellIcon()));
    // The wait above ends at the first message. Running the loop a little longer gives a second
    // one time to arrive, which the last count would then show.
    runMessageLoopFor(20);
    EXPECT_EQ(bus.count("FACTORY_CONTENT_FOLDER_LOCATED"), 1);
}

// Plays three answers against the same queued issue: cancel, a wrongly named folder, the right
// folder. The first two must leave the issue in place, since the next step presses its button
// again.
TEST_F(FactoryFolder, LocateTakesOnlyAFolderNamedFactory)
{
    const auto good = folders.root().getChildFile("drive/Factory");
    const auto other = folders.root().getChildFile("drive/Content");
    ASSERT_TRUE(good.createDirectory());
    ASSERT_TRUE(other.createDirectory());
    ASSERT_TRUE(content().isFactoryFolderMissing());

    {
        // An empty file is how a chooser reports that the user cancelled. That is no mistake of
        // the user, so no notice is raised, unlike for the wrong folder below.
        ScopedChooserAnswer cancel{juce::File()};
        EXPECT_FALSE(press(*processor, folderIssue(), "Locate"));
        EXPECT_NE(folderIssue(), nullptr);
        EXPECT_TRUE(notifications(*processor).empty());
        EXPECT_EQ(storedPath(*processor), "(none)");
    }
    {
        ScopedChooserAnswer wrong(other);
        EXPECT_FALSE(press(*processor, folderIssue(), "Locate"));
        EXPECT_NE(folderIssue(), nullptr);
        ASSERT_EQ(notifications(*processor).size(), 1u);
        EXPECT_EQ(notifications(*processor)[0]->getTitle(), "Factory folder invalid");
    }
    {
        ScopedChooserAnswer right(good);
        press(*processor, folderIssue(), "Locate");
        EXPECT_EQ(folderIssue(), nullptr);
        EXPECT_EQ(storedPath(*processor), good.getFullPathName());
    }
}

// The framework's own folder choosers on this desktop, zenity and (in a KDE
// session) kdialog, stood in for by scripts on PATH that write out their
// arguments and answer as the desktop's do: under a file pattern no folder
// can be picked, and OK gives the folder the chooser shows, the one above.
TEST_F(FactoryFolder, TheDesktopsFolderChooserCanChooseTheFactoryFolder)
{
    const auto bin = folders.root().getChildFile("bin");
    ASSERT_TRUE(bin.createDirectory());
    // The script folder goes in front of the old PATH, so the scripts are found before installed
    // choosers, while the shell tools they rely on can still be found.
    ScopedEnvironmentVariable path("PATH", bin.getFullPathName() + ":" +
                                               juce::SystemStats::getEnvironmentVariable("PATH", ""));
    const struct
    {
        const char* chooser;
        const char* kdeSession;
    } cases[] = {{"zenity", nullptr}, {"kdialog", "true"}};
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.chooser);
        // For the zenity case the variable is given no value instead of a false one, so a KDE
        // session in which the tests happen to run does not change the chooser.
        ScopedEnvironmentVariable kde("KDE_FULL_SESSION", c.kdeSession != nullptr
                                                              ? std::optional<juce::String>(c.kdeSession)
                                                              : std::nullopt);
        // The name differs between the two cases and holds spaces, as in "drive of
        // zenity/Factory". A path left over from the first case can't pass for the second, and a
        // path cut at a space would not match.
        const auto target = folders.root().getChildFile(juce::String("drive of ") + c.chooser + "/Factory");
        ASSERT_TRUE(target.createDirectory());
        const auto arguments = folders.root().getChildFile(juce::String(c.chooser) + ".arguments");
        // Both scripts are written in both cases and log to the same file. Whichever program the
        // framework starts, its arguments are caught, and the option checked below tells which one
        // it was.
        for (const char* name : {"zenity", "kdialog"})
        {
            const auto script = bin.getChildFile(name);
            // The script writes one argument per line, then looks for "*." in them. With such a
            // pattern it answers "drive of zenity", which is not named "Factory" and would be
            // refused; without one it answers "drive of zenity/Factory". The line ending is given
            // explicitly because the shell needs plain newlines.
            ASSERT_TRUE(script.replaceWithText(
                "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + arguments.getFullPathName() +
                    "'\nfor a in \"$@\"; do case \"$a\" in *'*.'*) echo '" +
                    target.getParentDirectory().getFullPathName() + "'; exit 0;; esac; done\necho '" +
                    target.getFullPathName() + "'\n",
                false, false, "\n"));
            ASSERT_TRUE(script.setExecutePermission(true));
        }

        content().locateFactoryFolder();
        // Any notice also ends the wait, so a refused folder fails the checks below at once
        // instead of after the full ten seconds.
        const auto answered = [&]
        { return storedPath(*processor) == target.getFullPathName() || !notifications(*processor).empty(); };
        ASSERT_TRUE(dispatchUntil(answered, 10000));
        // Returns to the directory saved before the loop, so both cases and later tests start from
        // the same one.
        cwd.setAsCurrentWorkingDirectory();

        EXPECT_EQ(storedPath(*processor), target.getFullPathName());
        EXPECT_TRUE(notifications(*processor).empty() ||
                    notifications(*processor)[0]->getTitle() != "Factory folder invalid");
        juce::StringArray lines;
        lines.addLines(arguments.loadFileAsString());
        EXPECT_TRUE(
            lines.contains(juce::String(c.chooser) == "zenity" ? "--directory" : "--getexistingdirectory"))
            << lines.joinIntoString(" ");
        for (const auto& line : lines)
            EXPECT_FALSE(line.startsWith("--file-filter") || line.contains("*.")) << line;
        // Empties the queue for the next case, whose wait would otherwise end at once on a notice
        // left from this one.
        for (const auto& queued : processor->issues->getIssues())
            processor->issues->removeIssue(queued);
    }
}

TEST_F(FactoryFolder, RecreateMakesAnEmptyDefaultFolder)
{
    ASSERT_TRUE(content().isFactoryFolderMissing());
    EXPECT_TRUE(press(*processor, folderIssue(), "Recreate"));
    EXPECT_TRUE(defaultFolder().isDirectory());
    EXPECT_TRUE(folderEntries(defaultFolder()).isEmpty());
    // The default path is written to the settings too, although it is what the manager falls back
    // on when nothing is stored.
    EXPECT_EQ(storedPath(*processor), defaultFolder().getFullPathName());
    EXPECT_EQ(folderIssue(), nullptr);
}

TEST_F(FactoryFolder, RecreateAsksBeforeDeletingDownloadedContent)
{
    // The stored folder is gone (an unplugged drive); the default one still holds content.
    processor->globalInfo->setProperty(globalSettingsKeys().FACTORY_FOLDER_PATH,
                                       folders.root().getChildFile("unplugged/Factory").getFullPathName());
    // Creating the file also creates the folders above it, so the default folder now exists and
    // holds content while the stored path still points to a folder that does not.
    ASSERT_TRUE(defaultFolder().getChildFile("Presets/p.rz_preset").create().wasOk());
    ASSERT_TRUE(defaultFolder().getChildFile(".hidden").create().wasOk());
    ASSERT_TRUE(content().isFactoryFolderMissing());

    // The press reports false because the question is still open: it only queues the confirmation,
    // and the missing-folder issue stays.
    EXPECT_FALSE(press(*processor, folderIssue(), "Recreate"));
    EXPECT_TRUE(defaultFolder().getChildFile("Presets/p.rz_preset").existsAsFile()) << "nothing deleted yet";
    const auto confirm = processor->findIssue<QXVIssues::CancelConfirm>();
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->getTitle(), "Delete factory folder contents?");
    EXPECT_EQ(confirm->getDescription(), defaultFolder().getFullPathName() +
                                             " holds downloaded content. Recreating the folder deletes it.");
    EXPECT_EQ(confirm->getQuestion(), "Would you like to recreate it?");
    const auto buttons = confirm->getButtonDescriptions();
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0].label, "Cancel");
    EXPECT_EQ(buttons[1].label, "Recreate");

    // Cancelling keeps everything; confirming empties the folder and settles both issues.
    EXPECT_TRUE(press(*processor, confirm, "Cancel"));
    EXPECT_TRUE(defaultFolder().getChildFile("Presets/p.rz_preset").existsAsFile());
    EXPECT_NE(folderIssue(), nullptr);

    // Cancelling gave no lasting answer, so a second "Recreate" has to raise a new confirmation
    // before anything is deleted.
    EXPECT_FALSE(press(*processor, folderIssue(), "Recreate"));
    const auto again = processor->findIssue<QXVIssues::CancelConfirm>();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(press(*processor, again, "Recreate"));
    EXPECT_TRUE(defaultFolder().isDirectory());
    EXPECT_TRUE(folderEntries(defaultFolder()).isEmpty());
    EXPECT_EQ(storedPath(*processor), defaultFolder().getFullPathName());
    EXPECT_EQ(folderIssue(), nullptr);
    EXPECT_EQ(processor->findIssue<QXVIssues::CancelConfirm>(), nullptr);
}

// The default folder is a link to a real folder with a file in it. Recreating must replace the
// link with a real, separate folder; deleting through the link would destroy the file behind it.
TEST_F(FactoryFolder, RecreateRemovesALinkButNotWhatItPointsAt)
{
    const auto target = folders.root().getChildFile("real/Factory");
    ASSERT_TRUE(target.getChildFile("kept.rz_wav").create().wasOk());
    // Making a link needs its parent folder to exist, but the link's own path must still be free.
    ASSERT_TRUE(defaultFolder().getParentDirectory().createDirectory());
    ASSERT_EQ(::symlink(target.getFullPathName().toRawUTF8(), defaultFolder().getFullPathName().toRawUTF8()),
              0);
    processor->globalInfo->setProperty(globalSettingsKeys().FACTORY_FOLDER_PATH, "");
    ASSERT_TRUE(content().isFactoryFolderMissing());

    EXPECT_TRUE(press(*processor, folderIssue(), "Recreate"));
    EXPECT_FALSE(defaultFolder().isSymbolicLink());
    EXPECT_TRUE(defaultFolder().isDirectory());
    EXPECT_TRUE(target.getChildFile("kept.rz_wav").existsAsFile());
    EXPECT_EQ(storedPath(*processor), defaultFolder().getFullPathName());
}

//==============================================================================
using DownloadRequest = BackendTest;

TEST_F(DownloadRequest, IsNamedAndAlwaysHasBothCallbacks)
{
    QXVDownloadRequest request(pi());
    EXPECT_EQ(request.name, "Download Request");
    EXPECT_EQ(request.getJobName(), "Download Request");
    EXPECT_FALSE(request.needsContentFolder());
    EXPECT_FALSE(request.isBackgroundRequest());
    // The caller sets no callback here, yet both are filled in afterwards, so code that runs the
    // request can call them without a null check.
    request.initialize("Installer", fake.url("/file"), folders.root().getChildFile("x"));
    EXPECT_TRUE(request.onSuccess != nullptr);
    EXPECT_TRUE(request.onFailure != nullptr);
    EXPECT_EQ(request.label, "Installer");
    EXPECT_EQ(request.transport, static_cast<int>(QXVRequestTransport::DownloadToFile));
}

TEST_F(DownloadRequest, ReplacingOnlyTheSuccessCallbackGetsItCalled)
{
    fake.route("GET", "/file", FakeAnswer::bytes("data"));
    QXVDownloadRequest request(pi());
    request.initialize("Image", fake.url("/file"), folders.root().getChildFile("image.png"));
    int called = 0;
    // Set after initialize, which fills in callbacks of its own; the replacement must be the one
    // that runs, and exactly once.
    request.onSuccess = [&called](const QXVRequestResponse&) { ++called; };
    EXPECT_TRUE(performOffMessageThread(request).isSuccessful());
    EXPECT_EQ(called, 1);
}

TEST_F(DownloadRequest, A500IsRetriedOnceAndAFailureWhileOnlineRaisesTheIssue)
{
    fake.route("GET", "/500", FakeAnswer::withStatus(500));
    fake.route("GET", "/ok", FakeAnswer::bytes("data"));
    const auto destination = folders.root().getChildFile("file.bin");

    QXVDownloadRequest failing(pi());
    failing.initialize("Test", fake.url("/500"), destination);
    const auto response = performOffMessageThread(failing);
    EXPECT_EQ(response.status, QXVRequestStatus::BadStatus);
    EXPECT_EQ(response.httpCode, 500);
    // Two exchanges are the first try and one retry. The failed download must leave no file at the
    // destination either.
    EXPECT_EQ(fake.countExchanges("/500"), 2u);
    EXPECT_FALSE(destination.exists());
    EXPECT_TRUE(requests().isConnected()) << "the back-end answered";

    // Nothing listens on a closed port, so there is no HTTP status at all. This ends as a network
    // failure, whereas the 500 above was an answer and left the connection state as connected.
    QXVDownloadRequest offline(pi());
    offline.initialize("Test", "http://127.0.0.1:" + juce::String(FakeBackend::closedPort()) + "/x",
                       destination);
    EXPECT_EQ(performOffMessageThread(offline).status, QXVRequestStatus::NetworkFailure);
    EXPECT_EQ(processor->countIssues<QXVIssues::ConnectionFailed>(), 1);
}
