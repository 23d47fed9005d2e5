/*
 * Each test hands QXVContentLoadFailures::report a sample or wavetable record, a file and a
 * status, then checks what came of it in the issue queue, in the recorded dispatches and on disk.
 * The fixture plugs two recorders into the content manager, so a download that is asked for is
 * noted and not started. Tests that report several times in a row depend on what earlier reports
 * left behind: queued issues are removed between rounds, and the memory of past redownloads is
 * cleared around each test.
 */
#include "constants/QXVMessageNames.h"
#include "managers/content/ContentTestSupport.h"
#include "managers/content/QXVContentLoadFailures.h"
#include "managers/files/QXVContentFiles.h"
#include "support/RecordedStarts.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace tessaly::test;
using QXVIOHelpers::Status;

namespace
{
using IssuePtr = std::shared_ptr<QXVIssues::IssueBase>;
// The tests share this one id, so a redownload remembered from one test would count against the
// next unless it is forgotten.
const std::string uuid = "a1b2c3d4-e5f6-4a7b-8c9d-0e1f2a3b4c5d";
const char* const samplerMessage = QXVMessageNames::BROWSER_DISPATCH_SAMPLE_TO_SAMPLER;
const char* const wavetableMessage = QXVMessageNames::BROWSER_DISPATCH_WAVETABLE_TO_WAVETABLE_2;

class ContentLoadFailuresTest : public ::testing::Test
{
protected:
    // The redownload memory belongs to no processor, so a new fixture does not start empty by
    // itself. With a leftover entry, the first report of a broken factory file would raise an
    // issue where a dispatch is expected.
    ContentLoadFailuresTest()
    {
        QXVContentLoadFailures::forgetRedownloadsForTesting();
        processor.contentManager->samples = &samples;
        processor.contentManager->wavetables = &wavetables;
    }
    ~ContentLoadFailuresTest() override { QXVContentLoadFailures::forgetRedownloadsForTesting(); }

    // Uses EXPECT because the ASSERT macros cannot return from a function with a result. An empty
    // queue therefore fails the test and gives null, which callers must check before use; with two
    // issues it fails and gives the first.
    IssuePtr onlyIssue()
    {
        const auto queued = processor.issues->getIssues();
        EXPECT_EQ(queued.size(), 1u);
        return queued.empty() ? nullptr : queued.front();
    }

    // Puts the file where the content manager itself looks for this id, so it lies inside the
    // factory folder. Nothing decodes it here: the status each test passes says what is wrong with
    // it. Calling it again recreates a deleted file.
    juce::File factoryFile(bool wavetable)
    {
        auto& content = *processor.getBackendContentManager();
        const auto file =
            wavetable ? content.getWavetableContentFile(uuid, 0) : content.getSampleContentFile(uuid, 0);
        EXPECT_TRUE(writeBytes(file, juce::MemoryBlock("broken", 6), true));
        return file;
    }

    // Members are built in this order: the test folders must exist before the processor, and the
    // processor before the factory folder is asked of it.
    ScopedTestFolders folders;
    ContentTestProcessor processor;
    juce::File factory = processor.factoryFolder();
    RecordingBackendContent<QXVDBSample> samples;
    RecordingBackendContent<QXVDBWavetable> wavetables;
};
} // namespace

// Runs every row against the same queue, so a row must leave it empty for the next one.
TEST_F(ContentLoadFailuresTest, EachStatusRaisesItsIssue)
{
    const auto userFile = folders.root().getChildFile("User/Kick.wav");
    ASSERT_TRUE(writeBytes(userFile, juce::MemoryBlock("x", 1), false));
    const struct
    {
        const char* label;
        bool wavetable;
        bool factory;
        Status status;
        const char* title; // null: no issue
        // Null here only means that the text is not compared; the issue is still expected.
        const char* description;
    } cases[] = {
        {"read-only user sample", false, false, Status::NoWriteAccess, "Incorrect file permissions", nullptr},
        {"missing factory sample", false, true, Status::NotFound, "Unable to locate sample", "Kick.wav"},
        {"missing user sample", false, false, Status::NotFound, "Missing user sample", nullptr},
        {"missing factory wavetable", true, true, Status::NotFound, "Unable to locate wavetable", "Kick.wav"},
        {"missing user wavetable", true, false, Status::NotFound, "Missing user wavetable", nullptr},
        {"unsupported user sample", false, false, Status::UnsupportedFormat, "Unable to load sample",
         "\" Kick.wav\" may be corrupted or an unsupported format. Try deleting and re-importing the file."},
        {"unreadable user sample", false, false, Status::Unreadable, "Unable to load sample", nullptr},
        {"unsupported user wavetable", true, false, Status::UnsupportedFormat, "Unable to load wavetable",
         nullptr},
        {"success", false, false, Status::Success, nullptr, nullptr},
        {"no status", true, false, static_cast<Status>(9), nullptr, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        const auto path = userFile.getFullPathName().toStdString();
        const auto message = c.wavetable ? wavetableMessage : samplerMessage;
        // The factory rows name a file that is never created, which suits them because they all
        // report NotFound.
        const auto file = c.factory ? factory.getChildFile("x") : userFile;
        if (c.wavetable)
            QXVContentLoadFailures::report(&processor, wavetableRecord(uuid, "Kick.wav", c.factory, path),
                                           file, c.status, message);
        else
            QXVContentLoadFailures::report(&processor, sampleRecord(uuid, "Kick.wav", c.factory, path), file,
                                           c.status, message);
        // The success row and the row with the cast value must queue nothing, so there is no issue
        // to inspect or remove.
        if (c.title == nullptr)
        {
            EXPECT_EQ(processor.issues->getNumIssues(), 0);
            continue;
        }
        const auto issue = onlyIssue();
        ASSERT_NE(issue, nullptr);
        EXPECT_EQ(issue->getTitle(), c.title);
        if (c.description != nullptr)
        {
            EXPECT_EQ(issue->getDescription(), c.description);
        }
        // Both factory and user issues for missing content must carry the message given to report,
        // so that a later dispatch can use it.
        if (c.status == Status::NotFound)
        {
            EXPECT_EQ(issue->dispatchMessage, juce::String(message));
        }
        // This text holds the path of the test folder, known only at run time, so it is compared
        // here and not in the table.
        if (c.status == Status::NoWriteAccess)
        {
            EXPECT_EQ(issue->getDescription(),
                      "Please grant write access to:\n" + userFile.getFullPathName());
        }
        // Matches the sample and the wavetable title alike, but not the "Unable to locate" ones.
        if (juce::String(c.title).startsWith("Unable to load"))
        {
            EXPECT_EQ(issue->getQuestion(), "Would you like to reveal the file?");
        }
        processor.issues->removeIssue(issue);
    }
    // No row combines a factory record with a file that fails to decode, so nothing may be
    // dispatched. Missing factory content only raises its issue.
    EXPECT_TRUE(samples.calls.empty() && wavetables.calls.empty());
}

// Both rounds use the same id with no forgetting in between. The wavetable round still expects its
// own first download after the sample round has used up one, so the memory must tell the two kinds
// apart.
TEST_F(ContentLoadFailuresTest, AFactoryFileThatWillNotDecodeIsDownloadedAgainOnce)
{
    for (const bool wavetable : {false, true})
    {
        SCOPED_TRACE(wavetable ? "wavetable" : "sample");
        const auto message = wavetable ? wavetableMessage : samplerMessage;
        // The two kinds get different statuses, which shows that Unreadable and UnsupportedFormat
        // both lead to a new download.
        const auto report = [&](const juce::File& file)
        {
            if (wavetable)
                QXVContentLoadFailures::report(&processor, wavetableRecord(uuid, "Glass", true), file,
                                               Status::UnsupportedFormat, message);
            else
                QXVContentLoadFailures::report(&processor, sampleRecord(uuid, "Glass", true), file,
                                               Status::Unreadable, message);
        };
        const auto calls = [&] { return wavetable ? wavetables.calls.size() : samples.calls.size(); };

        auto file = factoryFile(wavetable);
        report(file);
        EXPECT_FALSE(file.exists()) << "deleted";
        ASSERT_EQ(calls(), 1u);
        // The count asserted just above makes index 0 valid.
        const auto& call = wavetable ? wavetables.calls[0] : samples.calls[0];
        EXPECT_EQ(call.uuid, juce::String(uuid));
        EXPECT_EQ(call.name, "Glass");
        EXPECT_EQ(call.assetType, 0);
        EXPECT_EQ(call.message, juce::String(message));
        EXPECT_EQ(processor.issues->getNumIssues(), 0);

        // The download brings the same bad file: now the user decides.
        file = factoryFile(wavetable);
        report(file);
        // The second failure keeps the file and adds no dispatch: the count stays at 1 and an
        // issue appears instead.
        EXPECT_TRUE(file.exists());
        EXPECT_EQ(calls(), 1u);
        const auto issue = onlyIssue();
        ASSERT_NE(issue, nullptr);
        // The title is the one used for missing factory content, although the file is on disk this
        // time.
        EXPECT_EQ(issue->getTitle(), wavetable ? "Unable to locate wavetable" : "Unable to locate sample");
        EXPECT_EQ(issue->dispatchMessage, juce::String(message));
        // Without this the wavetable round would find the sample's issue and fail its check for an
        // empty queue.
        processor.issues->removeIssue(issue);
    }
}

// Three paths lead to the user's file: a plain one outside, a link whose own path is inside, and
// one that starts in the factory folder and climbs out. None may be deleted or downloaded again,
// even though the record says factory.
TEST_F(ContentLoadFailuresTest, OnlyARegularFileInsideTheFactoryFolderIsEverDeleted)
{
    const auto outside = folders.root().getChildFile("Mine/sample.rz_wav");
    ASSERT_TRUE(writeBytes(outside, juce::MemoryBlock("mine", 4), true));
    // A link in the factory folder to the user's own file.
    const auto link = processor.getBackendContentManager()->getSampleContentFile(uuid, 0);
    ASSERT_TRUE(link.getParentDirectory().createDirectory());
    ASSERT_EQ(::symlink(outside.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    // "Samples/.." is the factory folder itself, so the second ".." leaves it.
    const auto dotted = factory.getChildFile("Samples/../../Mine/sample.rz_wav");

    for (const auto& file : {outside, link, dotted})
    {
        SCOPED_TRACE(file.getFullPathName());
        EXPECT_FALSE(QXVContentLoadFailures::liesInside(file, factory));
        QXVContentLoadFailures::report(&processor, sampleRecord(uuid, "Glass", true), file,
                                       Status::UnsupportedFormat, samplerMessage);
        EXPECT_TRUE(outside.existsAsFile());
        EXPECT_TRUE(samples.calls.empty());
        // The issue is not removed between rounds, yet the count stays 1 after three reports: an
        // equal issue is not queued twice.
        EXPECT_EQ(processor.countIssues<QXVIssues::MissingFactoryContent<QXVDBSample>>(), 1);
    }
    EXPECT_TRUE(link.isSymbolicLink());
    // The counterpart to the refusals: a check that always said no would pass the loop but fail
    // here.
    EXPECT_TRUE(QXVContentLoadFailures::liesInside(factoryFile(true), factory));
}

// The file is a proper one inside the factory folder, so only the record's id can be the reason
// that nothing happens. Even statuses that normally raise an issue stay silent.
TEST_F(ContentLoadFailuresTest, AFactoryRecordWithoutAContentUuidIsLeftAlone)
{
    const auto file = factoryFile(false);
    for (const char* bad : {"../../etc", "/abs", "a/b", ""})
        for (const auto status : {Status::NotFound, Status::UnsupportedFormat, Status::NoWriteAccess})
            QXVContentLoadFailures::report(&processor, sampleRecord(bad, "Glass", true), file, status,
                                           samplerMessage);
    EXPECT_TRUE(file.exists());
    EXPECT_TRUE(samples.calls.empty());
    EXPECT_EQ(processor.issues->getNumIssues(), 0);
}

// The folder name holds a command, both kinds of quotes and spaces, and the file name a line
// break. Were the path put through a shell, the command would create "pwned".
TEST_F(ContentLoadFailuresTest, RevealHandsAnOddPathToTheFileBrowserAsOneArgument)
{
    const auto folder = folders.root().getChildFile("$(touch pwned) \"quoted\" 'single' and spaces");
    const auto file = folder.getChildFile("odd\nname.wav");
    ASSERT_TRUE(writeBytes(file, juce::MemoryBlock("x", 1), false));
    QXVContentLoadFailures::report(
        &processor, sampleRecord(uuid, "odd\nname.wav", false, file.getFullPathName().toStdString()), file,
        Status::Unreadable, samplerMessage);
    const auto issue = onlyIssue();
    ASSERT_NE(issue, nullptr);
    // Must be in place before the button's action runs, so that the start is recorded.
    RecordedStarts starts;
    for (const auto& button : issue->getButtonDescriptions())
    {
        if (button.label == "Reveal")
        {
            EXPECT_TRUE(button.action());
        }
    }
    // Also catches an issue with no "Reveal" button, which the loop would pass over without a
    // word.
    ASSERT_EQ(starts.starts.size(), 1u);
    // Two entries, the program and the containing folder: the folder stays one argument despite
    // its spaces, and the file name is not passed.
    EXPECT_EQ(starts.starts[0], juce::StringArray("xdg-open", folder.getFullPathName()));
    EXPECT_FALSE(folders.root().getChildFile("pwned").exists());
    EXPECT_FALSE(juce::File::getCurrentWorkingDirectory().getChildFile("pwned").exists());
}
