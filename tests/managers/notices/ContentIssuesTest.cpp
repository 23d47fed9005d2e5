/*
 * Exercises the issues raised when a sample or wavetable file is missing, and the ways they are
 * settled. Tests queue an issue directly or let a content dispatch raise it, press one of its
 * buttons by label, then check four places together: the issue queue, the stored record, the
 * record inside the issue and the dispatch messages posted. The file dialog, process starts and,
 * in one test, the sample downloads are replaced by recorders, so a press has run to its end when
 * the next check reads the state. GoogleTest builds a new fixture for each test, so queue and
 * database carry nothing over.
 */
#include "constants/QXVDefaultContent.h"
#include "constants/QXVMessageNames.h"
#include "managers/content/ContentTestSupport.h"
#include "managers/database_manager/services/QXVDatabaseUserContent.h"
#include "managers/notices/QXVIssues.h"
#include "support/BackendTest.h"
#include "support/RecordedStarts.h"

#include <gtest/gtest.h>

using namespace tessaly::test;

namespace
{
using IssuePtr = std::shared_ptr<QXVIssues::IssueBase>;
const std::string padUuid = "5c1d2e3f-4a5b-4c6d-8e7f-901a2b3c4d5e";

// Keeps the buttons' order, and StringArray compares element by element with case, so the
// expectations fix the order of the buttons as well as their wording.
juce::StringArray labels(const std::vector<QXVIssues::IssueBase::ButtonDescription>& buttons)
{
    juce::StringArray names;
    for (const auto& button : buttons)
        names.add(button.label);
    return names;
}

// The "Locate file" dialog answers with a given file while it lives.
struct ScopedLocateAnswer
{
    explicit ScopedLocateAnswer(juce::File answer)
    {
        // The hook captures this to count calls, so the object must stay where it was built while
        // installed. The hook it replaces is kept and put back by the destructor, so nested
        // answers must end in reverse order.
        previous = QXVIssues::setFileChooserForTesting(
            [this, answer](std::function<void(const juce::File&)> chosen)
            {
                ++asked;
                // Answers within the call itself, so all that the issue does with the file is
                // finished when the button press returns.
                chosen(answer);
            });
    }
    ~ScopedLocateAnswer() { QXVIssues::setFileChooserForTesting(std::move(previous)); }
    QXVIssues::FileChooserHook previous;
    int asked = 0;
};

class ContentIssuesTest : public ::testing::Test
{
protected:
    // Goes through the manager rather than calling the action directly. The result is the action's
    // verdict and not proof of what happened to the queue: a located file gives false although its
    // issue is gone.
    bool press(const IssuePtr& issue, const juce::String& label)
    {
        return pressIssueButton(*processor.issues, issue, label);
    }

    // Stores the record first and gives the issue the same one, so locating a file has a database
    // row to update. The recorded file is not created here; callers pass a path where nothing
    // exists.
    IssuePtr queueMissingUserWavetable(const juce::File& recorded)
    {
        auto record = wavetableRecord(padUuid, "Pad.wav", false, recorded.getFullPathName().toStdString());
        // An empty result and a false one both count as a failed write.
        EXPECT_TRUE(processor.database->getRecords()->upsertRecord(record).value_or(false));
        IssuePtr issue = std::make_shared<QXVIssues::MissingUserContent<QXVDBWavetable>>(&processor, record);
        // Set before queuing: this is the message the tests expect to see posted once the file has
        // been located.
        issue->dispatchMessage = QXVMessageNames::BROWSER_DISPATCH_WAVETABLE_TO_WAVETABLE_1;
        processor.issues->addIssue(issue, true, true);
        return issue;
    }

    // Reads the row afresh on each call, so it shows what was really written and not the copy held
    // by an issue. If the row is missing, the expectation fails and the path of a default record
    // is returned.
    std::string storedPath()
    {
        QXVDBWavetable stored;
        EXPECT_TRUE(processor.database->getRecords()->getRecord(padUuid, stored));
        return stored.path;
    }

    // Members are built in this order and destroyed in reverse: the recorder is given the
    // processor's address and must go before it, and the folders outlast both.
    ScopedTestFolders folders;
    ContentTestProcessor processor;
    // Hears this one message only; a test that dispatches samples needs a recorder of its own.
    MessageRecorder dispatched{&processor, {QXVMessageNames::BROWSER_DISPATCH_WAVETABLE_TO_WAVETABLE_1}};
};
} // namespace

TEST_F(ContentIssuesTest, AMissingUserItemNamesItsPathAndAsksForTheFile)
{
    QXVIssues::MissingUserContent<QXVDBWavetable> issue(
        &processor, wavetableRecord(padUuid, "Pad.wav", false, "/home/me/Tables/Pad.wav"));
    EXPECT_EQ(issue.getTitle(), "Missing user wavetable");
    EXPECT_EQ(issue.getDescription(), "/home/me/Tables/Pad.wav");
    EXPECT_EQ(issue.getQuestion(), "Please locate Pad.wav.");
    EXPECT_EQ(labels(issue.getButtonDescriptions()), juce::StringArray({"Ignore", "Locate file"}));
    EXPECT_EQ(issue.getUniqueIdentifier(), "MISSING_USER_CONTENT_Pad.wav_" + padUuid);
    EXPECT_FALSE(issue.shouldShowAsPopup());
    EXPECT_TRUE(issue.shouldNotify());
    EXPECT_FALSE(issue.shouldShowChangelog());
    // Ignore needs no help from the manager, so its action can be called on an issue that was
    // never queued.
    EXPECT_TRUE(issue.getButtonDescriptions()[0].action());

    // The question quotes the path from the name on; a path without the name leaves it empty.
    QXVIssues::MissingUserContent<QXVDBSample> sample(
        &processor, sampleRecord(padUuid, "Kick.wav", false, "/x/Kick.wav.bak"));
    EXPECT_EQ(sample.getTitle(), "Missing user sample");
    // The name is found inside the path and everything from there on is quoted: "Kick.wav" in
    // "/x/Kick.wav.bak" gives "Kick.wav.bak".
    EXPECT_EQ(sample.getQuestion(), "Please locate Kick.wav.bak.");
    QXVIssues::MissingUserContent<QXVDBSample> moved(
        &processor, sampleRecord(padUuid, "Kick.wav", false, "/x/Snare.wav"));
    EXPECT_EQ(moved.getQuestion(), "Please locate .");
}

// "Download" only while a server is set: with none nothing could come.
TEST_F(ContentIssuesTest, AMissingFactoryItemOffersItsDownloadOnlyWithAServerSet)
{
    QXVIssues::MissingFactoryContent<QXVDBSample> issue(&processor, sampleRecord(padUuid, "Deep Kick", true));
    EXPECT_EQ(issue.getTitle(), "Unable to locate sample");
    EXPECT_EQ(issue.getDescription(), "Deep Kick");
    EXPECT_EQ(issue.getQuestion(), "What would you like to do?");
    EXPECT_EQ(labels(issue.getButtonDescriptions()), juce::StringArray({"Ignore"})) << "no server set";
    EXPECT_TRUE(issue.getButtonDescriptions()[0].action());
    // The same issue object is asked again after the setting changes, so the button list has to be
    // worked out on each call and not kept from construction.
    processor.globalInfo->setProperty(globalSettingsKeys().BACKEND_URL, "http://127.0.0.1:1");
    EXPECT_EQ(labels(issue.getButtonDescriptions()), juce::StringArray({"Ignore", "Download"}));
    EXPECT_EQ(issue.getUniqueIdentifier(), "MISSING_FACTORY_AUDIO_Deep Kick_" + padUuid);
    EXPECT_FALSE(issue.shouldShowAsPopup());
    EXPECT_TRUE(issue.shouldNotify());
    QXVIssues::MissingFactoryContent<QXVDBWavetable> table(&processor,
                                                           wavetableRecord(padUuid, "Glass", true));
    EXPECT_EQ(table.getTitle(), "Unable to locate wavetable");
    // The prefix is the same as for a sample, so only the name and uuid tell two missing factory
    // items apart.
    EXPECT_EQ(table.getUniqueIdentifier(), "MISSING_FACTORY_AUDIO_Glass_" + padUuid);
}

// Four adds leave two issues. Each add passes a new object, so duplicates are recognised by
// identifier and not by pointer. The factory and user issues share name and uuid but differ in
// prefix, so neither displaces the other.
TEST_F(ContentIssuesTest, TheSameMissingItemIsQueuedOnce)
{
    for (int i = 0; i < 2; ++i)
    {
        processor.issues->addIssue(std::make_shared<QXVIssues::MissingFactoryContent<QXVDBSample>>(
                                       &processor, sampleRecord(padUuid, "Deep Kick", true)),
                                   true, true);
        processor.issues->addIssue(std::make_shared<QXVIssues::MissingUserContent<QXVDBSample>>(
                                       &processor, sampleRecord(padUuid, "Deep Kick", false, "/a/Deep Kick")),
                                   true, true);
    }
    EXPECT_EQ(processor.issues->getNumIssues(), 2);
    const auto queued = processor.issues->getIssues();
    EXPECT_EQ(queued[0]->identityHash,
              QXVActionableIssueManager::hashIdentity(queued[0]->getUniqueIdentifier()));
}

TEST_F(ContentIssuesTest, LocatingAFileOfTheRecordsNameStoresItDispatchesAndSettles)
{
    const auto tables = folders.root().getChildFile("Tables");
    ASSERT_TRUE(tables.createDirectory());
    const auto found = tables.getChildFile("Pad.wav");
    ASSERT_TRUE(writeBytes(found, wavBytes(sineAudio(1, 2048, 1.0), 44100.0), false));
    // Differs from the right name only in case, so the test needs a file system that keeps Pad.wav
    // and pad.wav apart.
    const auto otherCase = tables.getChildFile("pad.wav");
    ASSERT_TRUE(otherCase.replaceWithText("x"));
    const auto recorded = folders.root().getChildFile("Old/Pad.wav");

    // Answers that must change nothing. An empty File stands for a cancelled dialog; a folder or a
    // vanished file is turned down silently, and just an existing file with the wrong name raises
    // the mismatch dialog.
    const struct
    {
        const char* label;
        juce::File answer;
        bool mismatch;
    } unsettled[] = {
        {"cancelled", juce::File(), false},
        {"a folder", tables, false},
        {"a vanished file", tables.getChildFile("Gone.wav"), false},
        {"another name", otherCase, true},
    };
    for (const auto& c : unsettled)
    {
        SCOPED_TRACE(c.label);
        ScopedLocateAnswer answer(c.answer);
        const auto issue = queueMissingUserWavetable(recorded);
        EXPECT_FALSE(press(issue, "Locate file"));
        EXPECT_EQ(answer.asked, 1);
        EXPECT_TRUE(processor.issues->containsIssue(issue));
        EXPECT_EQ(storedPath(), recorded.getFullPathName().toStdString());
        EXPECT_TRUE(dispatched.entries.empty());
        const auto mismatch = processor.findIssue<QXVIssues::CancelConfirm>();
        EXPECT_EQ(mismatch != nullptr, c.mismatch);
        if (mismatch != nullptr)
        {
            EXPECT_EQ(mismatch->getTitle(), "File names do not match");
            EXPECT_EQ(mismatch->getDescription(), "Please try again and rename the file if needed.");
            EXPECT_EQ(mismatch->getQuestion(), "Would you like to reveal the file?");
            ASSERT_EQ(labels(mismatch->getButtonDescriptions()), juce::StringArray({"Dismiss", "Reveal"}));
            // Must exist before Reveal is pressed, so that the process start is recorded.
            RecordedStarts starts;
            EXPECT_TRUE(press(mismatch, "Reveal"));
            ASSERT_EQ(starts.starts.size(), 1u);
            // Reveal opens the folder that holds the chosen file, not the file itself.
            EXPECT_EQ(starts.starts[0], juce::StringArray("xdg-open", tables.getFullPathName()));
        }
        // Each round queues an issue with the same name and uuid, so one left behind would make
        // the next a duplicate.
        for (const auto& queued : processor.issues->getIssues())
            processor.issues->removeIssue(queued);
    }

    ScopedLocateAnswer answer(found);
    const auto issue = queueMissingUserWavetable(recorded);
    EXPECT_FALSE(press(issue, "Locate file")) << "the issue removes itself once the file is in place";
    EXPECT_FALSE(processor.issues->containsIssue(issue));
    EXPECT_EQ(storedPath(), found.getFullPathName().toStdString());
    // The issue's own record follows the database, so both now hold the new path.
    EXPECT_EQ(dynamic_cast<QXVIssues::MissingUserContent<QXVDBWavetable>&>(*issue).record.path,
              found.getFullPathName().toStdString());
    ASSERT_EQ(dispatched.entries.size(), 1u);
    EXPECT_EQ(dispatched.entries[0].values[0].toString(), juce::String(padUuid));
    EXPECT_EQ(static_cast<int>(dispatched.entries[0].values[1]), 1);
}

namespace
{
// A user's own sound imported as the library imports it, then moved away:
// its dispatch raises the missing-user issue, answered with the given file.
template <typename T> struct MovedImport
{
    static constexpr bool wavetable = std::is_same_v<T, QXVDBWavetable>;
    static const char* message()
    {
        return wavetable ? QXVMessageNames::BROWSER_DISPATCH_WAVETABLE_TO_WAVETABLE_1
                         : QXVMessageNames::BROWSER_DISPATCH_SAMPLE_TO_SAMPLER;
    }

    // Returns void because the ASSERT macros leave by a plain return. A fatal failure therefore
    // ends this check but not the calling test, which still goes on to the other type.
    static void check(ContentTestProcessor& processor, const ScopedTestFolders& folders)
    {
        const auto original = folders.root().getChildFile("Own/Bass.wav");
        ASSERT_TRUE(writeBytes(original, wavBytes(sineAudio(1, 4 * 2048, 4.0), 44100.0), false));
        T record;
        ASSERT_TRUE(processor.database->getUserContent()->addUserContentToDatabase(
            original, record, QXVDefaultContent::USER_PACK_UUID));
        ASSERT_EQ(record.name, "Bass") << "the importer names a record without the extension";
        const auto moved = folders.root().getChildFile("Moved/Bass.wav");
        ASSERT_TRUE(moved.getParentDirectory().createDirectory());
        // The move happens behind the database's back: the record still points to Own/Bass.wav,
        // which makes the file missing.
        ASSERT_TRUE(original.moveFileTo(moved));
        const auto otherCase = moved.getSiblingFile("bass.wav");
        ASSERT_TRUE(otherCase.replaceWithText("x"));

        MessageRecorder dispatched(&processor, {message()});
        auto* content = processor.getBackendContentManager()->getBackendContent<T>();
        const auto uuid = juce::String(record.uuid);
        const auto stored = [&]
        {
            T now;
            EXPECT_TRUE(processor.database->getRecords()->getRecord(record.uuid, now));
            return juce::String(now.path);
        };
        // The order matters. Once the moved file is accepted the record points to an existing
        // file, and a further dispatch would have no issue to raise.
        const struct
        {
            juce::File answer;
            bool settles;
        } answers[] = {{otherCase, false}, {moved, true}};
        for (const auto& a : answers)
        {
            SCOPED_TRACE(a.answer.getFileName());
            // Null means that no download was started; the missing file shows up as a queued issue
            // instead.
            EXPECT_EQ(content->dispatchContent("Bass", uuid, 0, message()), nullptr);
            const auto issue = processor.findIssue<QXVIssues::MissingUserContent<T>>();
            ASSERT_NE(issue, nullptr);
            EXPECT_EQ(issue->getQuestion(), "Please locate Bass.wav.");
            ScopedLocateAnswer answer(a.answer);
            EXPECT_FALSE(pressIssueButton(*processor.issues, issue, "Locate file"));
            EXPECT_EQ(processor.issues->containsIssue(issue), !a.settles);
            EXPECT_EQ(processor.findIssue<QXVIssues::CancelConfirm>() != nullptr, !a.settles)
                << "\"File names do not match\"";
            EXPECT_EQ(stored(), (a.settles ? moved : original).getFullPathName());
            // The recorder is shared by both rounds, so the count is a running total: 0 after the
            // refused name, 1 after the accepted one.
            EXPECT_EQ(dispatched.named(message()).size(), a.settles ? 1u : 0u);
            // The refused round leaves its issue and the mismatch dialog queued, and the next
            // round expects to find no such dialog.
            for (const auto& queued : processor.issues->getIssues())
                processor.issues->removeIssue(queued);
        }
    }
};
} // namespace

// The importer names a record after its file without the extension: the
// moved file of that name settles the issue, for samples as for wavetables.
TEST_F(ContentIssuesTest, LocatingAMovedImportUnderItsOwnFileNameSettlesTheIssue)
{
    {
        SCOPED_TRACE("sample");
        MovedImport<QXVDBSample>::check(processor, folders);
    }
    {
        // Runs on the same folders as the sample round, so Moved/Bass.wav is already there;
        // moveFileTo replaces an existing target.
        SCOPED_TRACE("wavetable");
        MovedImport<QXVDBWavetable>::check(processor, folders);
    }
}

TEST_F(ContentIssuesTest, ALocatedFileThatCannotBeStoredLeavesTheIssueQueued)
{
    const auto found = folders.root().getChildFile("Pad.wav");
    ASSERT_TRUE(found.replaceWithText("x"));
    const auto issue = queueMissingUserWavetable(folders.root().getChildFile("Old/Pad.wav"));
    // Only now, since queuing the issue had to write the record first.
    processor.database.reset();
    ScopedLocateAnswer answer(found);
    EXPECT_FALSE(press(issue, "Locate file"));
    EXPECT_TRUE(processor.issues->containsIssue(issue));
    // The issue's record takes the located path before the store is attempted, so it differs from
    // the recorded one even though the issue stays queued.
    EXPECT_EQ(dynamic_cast<QXVIssues::MissingUserContent<QXVDBWavetable>&>(*issue).record.path,
              found.getFullPathName().toStdString());
    EXPECT_TRUE(dispatched.entries.empty());
}

TEST_F(ContentIssuesTest, DownloadSettlesTheIssueOnlyWhenADownloadWasQueued)
{
    // Without a server the issue has no Download button to press.
    processor.globalInfo->setProperty(globalSettingsKeys().BACKEND_URL, "http://127.0.0.1:1");
    RecordingBackendContent<QXVDBSample> samples;
    processor.contentManager->samples = &samples;
    IssuePtr issue = std::make_shared<QXVIssues::MissingFactoryContent<QXVDBSample>>(
        &processor, sampleRecord(padUuid, "Deep Kick", true));
    issue->dispatchMessage = QXVMessageNames::BROWSER_DISPATCH_SAMPLE_TO_SAMPLER;
    processor.issues->addIssue(issue, true, true);

    EXPECT_FALSE(press(issue, "Download"));
    EXPECT_TRUE(processor.issues->containsIssue(issue));
    samples.answer = std::make_shared<QXVRequestBase>("Download", &processor);
    EXPECT_TRUE(press(issue, "Download"));
    EXPECT_FALSE(processor.issues->containsIssue(issue));

    // Both presses reached the content, the refused one included, and each passed on the message
    // set on the issue.
    ASSERT_EQ(samples.calls.size(), 2u);
    for (const auto& call : samples.calls)
    {
        EXPECT_EQ(call.name, "Deep Kick");
        EXPECT_EQ(call.uuid, juce::String(padUuid));
        EXPECT_EQ(call.assetType, 0);
        EXPECT_EQ(call.message, QXVMessageNames::BROWSER_DISPATCH_SAMPLE_TO_SAMPLER);
    }
}

//==============================================================================
TEST_F(ContentIssuesTest, DispatchPostsContentOnDiskAndRaisesTheIssueOfAMissingUserFile)
{
    processor.factoryFolder();
    auto& wavetables = *processor.getBackendContentManager()->getWavetableContent();
    const char* message = QXVMessageNames::BROWSER_DISPATCH_WAVETABLE_TO_WAVETABLE_1;
    auto* records = processor.database->getRecords();
    const std::string factoryUuid = "11111111-2222-4333-8444-555555555555";
    const std::string emptyUuid = "11111111-2222-4333-8444-666666666666";
    const std::string userUuid = "11111111-2222-4333-8444-777777777777";
    const auto userFile = folders.root().getChildFile("Pad.wav");
    ASSERT_TRUE(records->upsertRecord(wavetableRecord(factoryUuid, "Glass", true)).value_or(false));
    ASSERT_TRUE(records->upsertRecord(wavetableRecord(emptyUuid, "Empty", true)).value_or(false));
    ASSERT_TRUE(records
                    ->upsertRecord(
                        wavetableRecord(userUuid, "Pad.wav", false, userFile.getFullPathName().toStdString()))
                    .value_or(false));
    auto& content = *processor.getBackendContentManager();
    // A single byte is enough to count as content on disk; the file below it has none.
    ASSERT_TRUE(writeBytes(content.getWavetableContentFile(factoryUuid, 0), juce::MemoryBlock("x", 1), true));
    ASSERT_TRUE(writeBytes(content.getWavetableContentFile(emptyUuid, 0), juce::MemoryBlock(), true));

    EXPECT_EQ(wavetables.dispatchContent("Glass", factoryUuid, 0, message), nullptr);
    ASSERT_EQ(dispatched.entries.size(), 1u);
    EXPECT_EQ(dispatched.entries[0].values[0].toString(), juce::String(factoryUuid));
    EXPECT_EQ(static_cast<int>(dispatched.entries[0].values[1]), 1);

    // An empty factory file is no content: it is deleted and downloaded (the
    // request manager is closing, so the download is handed back unstarted).
    processor.requests->beginShutdown();
    EXPECT_NE(wavetables.dispatchContent("Empty", emptyUuid, 0, message), nullptr);
    EXPECT_FALSE(content.getWavetableContentFile(emptyUuid, 0).exists());
    EXPECT_EQ(dispatched.entries.size(), 1u);

    // The user file has not been written yet, so this raises the issue. Once it exists, the same
    // call posts the message.
    EXPECT_EQ(wavetables.dispatchContent("Pad.wav", userUuid, 0, message), nullptr);
    const auto missing = processor.findIssue<QXVIssues::MissingUserContent<QXVDBWavetable>>();
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->dispatchMessage, juce::String(message));
    ASSERT_TRUE(userFile.replaceWithText("x"));
    EXPECT_EQ(wavetables.dispatchContent("Pad.wav", userUuid, 0, message), nullptr);
    EXPECT_EQ(dispatched.entries.size(), 2u);

    // An unknown uuid is downloaded; malformed ones dispatch nothing.
    EXPECT_NE(wavetables.dispatchContent("x", "11111111-2222-4333-8444-000000000000", 0, message), nullptr);
    for (const char* uuid : {"../../etc", ""})
        EXPECT_EQ(wavetables.dispatchContent("x", uuid, 0, message), nullptr);
    // Null alone does not tell a posted message from a rejected uuid, so the count is checked too:
    // one for Glass, one for Pad.wav.
    EXPECT_EQ(dispatched.entries.size(), 2u);
    // The one issue is that of Pad.wav. Downloads and malformed uuids added none, and the later
    // successful dispatch did not take it away.
    EXPECT_EQ(processor.issues->getNumIssues(), 1);
}
