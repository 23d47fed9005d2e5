/*
 * Constructs and destroys whole processors and checks what that does around them: the order in
 * which managers come and go, the files left on disk, the issues queued, the log lines written and
 * the requests sent. A test first puts its temporary folders in place, then prepares the disk
 * state it needs, and only then builds a processor, because most of the behaviour under test
 * happens inside the constructor. The folders are declared before the processor so that they also
 * outlast it. Manager creation and destruction reach the tests through an observer that appends to
 * one shared list, which each recorder clears when it starts. Tests that look at the log or at
 * permissions after shutdown keep the processor in an inner scope so that it is gone by then.
 */
#include "TessalyAudioProcessor.h"
#include "managers/content/QXVBundledContentManager.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/notices/QXVIssues.h"
#include "managers/presets/QXVPresetManager.h"
#include "managers/requests/QXVPingTestRequest.h"
#include "managers/requests/QXVRequestManager.h"
#include "managers/session/QXVGlobalInfo.h"
#include "managers/session/QXVSessionInfo.h"
#include "managers/session/QXVSiteLinks.h"
#include "support/BackendAddressSetting.h"
#include "support/BareProcessor.h"
#include "support/MessageLoop.h"
#include "support/ScopedAccessProbe.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <vector>

using tessaly::test::BareProcessor;
using tessaly::test::ScopedTestFolders;

namespace
{
// Events in the order they were reported: true with a name for a creation, false with a name for a
// destruction.
std::vector<std::pair<bool, std::string>>& lifecycleEvents()
{
    // A function-local static, because the observer lambda captures nothing and so needs storage
    // it can reach without an object. The list therefore outlives each recorder.
    static std::vector<std::pair<bool, std::string>> events;
    return events;
}

// Records the creation and destruction of the managers while it is alive.
class ScopedLifecycleRecorder
{
public:
    // Must be constructed before the processor it watches, or the first creations go unrecorded.
    ScopedLifecycleRecorder()
    {
        // Drops what an earlier recorder left. Without this the second half of the lifecycle test
        // would compare its lists against the events of both processors.
        lifecycleEvents().clear();
        QXVProcessorManagers::setLifecycleObserver([](bool created, const char* member)
                                                   { lifecycleEvents().emplace_back(created, member); });
    }
    // Only detaches the observer; the recorded events stay in the list until the next recorder
    // clears them.
    ~ScopedLifecycleRecorder() { QXVProcessorManagers::setLifecycleObserver(nullptr); }

    // True when every creation came before the first destruction.
    static bool createdBeforeAnyDestroyed()
    {
        // Latches on the first destruction; a creation met after that fails the check. Created A,
        // created B, destroyed B gives true, while created A, destroyed A, created B gives false
        // at the third event. An empty list gives true, so the name lists have to be compared as
        // well.
        bool destroyedSeen = false;
        for (const auto& event : lifecycleEvents())
        {
            if (event.first && destroyedSeen)
                return false;
            destroyedSeen = destroyedSeen || !event.first;
        }
        return true;
    }

    // Filters by kind but keeps the reported order, so the result can be compared element by
    // element with an expected sequence.
    static std::vector<std::string> members(bool created)
    {
        std::vector<std::string> names;
        for (const auto& [wasCreated, name] : lifecycleEvents())
            if (wasCreated == created)
                names.push_back(name);
        return names;
    }
};

// Uses lstat, so a symbolic link reports its own mode and not its target's. The mask keeps the
// set-user, set-group and sticky bits too, so comparing with 0700 also requires those to be clear.
// A failed call gives -1, which no real mode can equal.
int permissionBits(const juce::File& f)
{
    struct stat info
    {
    };
    if (::lstat(f.getFullPathName().toRawUTF8(), &info) != 0)
        return -1;
    return static_cast<int>(info.st_mode & 07777);
}

// Gives null when the file is missing or is not valid XML, so callers assert on the pointer before
// reading attributes.
std::unique_ptr<juce::XmlElement> readSettingsXml(const juce::File& productFolder)
{
    return juce::parseXML(productFolder.getChildFile("global.settings"));
}

// Counts instead of stopping at the first match, so that a duplicate shows up as 2 and a missing
// issue as 0.
int countIssuesWithIdentity(QXVActionableIssueManagerInterface& issues, const std::string& identity)
{
    int count = 0;
    for (const auto& issue : issues.getIssues())
        count += issue->getUniqueIdentifier() == identity ? 1 : 0;
    return count;
}
} // namespace

//==============================================================================
TEST(ProcessorManagersLifecycle, CreatesInFixedOrderAndDestroysInReverseDeclarationOrder)
{
    // Compared as a whole list, so a manager that is added, dropped or moved needs the matching
    // change here and in the destruction list. The two are not mirror images: audioFormatManager
    // is created next to last yet destroyed first.
    const std::vector<std::string> creation = {
        "globalProperties",       "globalInfo",      "accountService",    "sessionInfo",
        "actionableIssueManager", "logger",          "threadPoolManager", "messageManager",
        "backendContentManager",  "databaseManager", "requestManager",    "audioGraphManager",
        "parameterManager",       "presetManager",   "modulationManager", "audioFormatManager",
        "analyticsManager"};

    // Reverse declaration order; the bundled content manager only exists in the product.
    const auto destruction = [](bool withBundledContent)
    {
        // These five go before the optional entry, which keeps its place between sessionInfo and
        // databaseManager. The bare processor's list thus has 17 names and the product's has 18.
        std::vector<std::string> order = {"audioFormatManager", "threadPoolManager", "analyticsManager",
                                          "requestManager", "sessionInfo"};
        if (withBundledContent)
            order.push_back("bundledContentManager");
        // The part of the order that both kinds of processor share after the optional entry.
        for (const char* name :
             {"databaseManager", "backendContentManager", "modulationManager", "parameterManager",
              "actionableIssueManager", "audioGraphManager", "presetManager", "logger", "globalProperties",
              "messageManager", "accountService", "globalInfo"})
            order.push_back(name);
        return order;
    };

    // Shared by both halves: the second processor starts with the folders the first one has
    // already made.
    ScopedTestFolders folders;
    {
        SCOPED_TRACE("product processor");
        ScopedLifecycleRecorder recorder;
        // The processor lives and dies within this one statement, so both kinds of event are
        // recorded before the lists are compared.
        std::make_unique<TessalyAudioProcessor>().reset();
        // The same 17 names are expected for both processors: the bundled content manager appears
        // among the product's destructions but not among its reported creations.
        EXPECT_EQ(ScopedLifecycleRecorder::members(true), creation);
        EXPECT_EQ(ScopedLifecycleRecorder::members(false), destruction(true));
        EXPECT_TRUE(ScopedLifecycleRecorder::createdBeforeAnyDestroyed());
    }
    {
        SCOPED_TRACE("bare processor base");
        ScopedLifecycleRecorder recorder;
        std::make_unique<BareProcessor>().reset();
        EXPECT_EQ(ScopedLifecycleRecorder::members(true), creation);
        EXPECT_EQ(ScopedLifecycleRecorder::members(false), destruction(false));
        EXPECT_TRUE(ScopedLifecycleRecorder::createdBeforeAnyDestroyed());
    }
}

TEST(ProcessorManagersLifecycle, EveryGetterAnswersAfterConstruction)
{
    ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    // The getters are called through the interface, which is how the managers see their processor.
    QXVProcessorInterface& p = processor;

    // The cast makes both sides the same base pointer type; with several bases the addresses of
    // the subobjects may differ.
    EXPECT_EQ(p.getProcessor(), static_cast<juce::AudioProcessor*>(&processor));
    EXPECT_NE(p.getGlobalProperties(), nullptr);
    EXPECT_NE(p.getActionableIssueManager(), nullptr);
    EXPECT_NE(p.getAudioGraphManager(), nullptr);
    EXPECT_NE(p.getBackendContentManager(), nullptr);
    EXPECT_NE(p.getBundledContentManager(), nullptr);
    EXPECT_NE(p.getDatabaseManager(), nullptr);
    EXPECT_NE(p.getGlobalInfo(), nullptr);
    EXPECT_NE(p.getMessageManager(), nullptr);
    EXPECT_NE(p.getModulationManager(), nullptr);
    EXPECT_NE(p.getParameterManager(), nullptr);
    EXPECT_NE(p.getPresetManager(), nullptr);
    EXPECT_NE(p.getRequestManager(), nullptr);
    EXPECT_NE(p.getAnalyticsManager(), nullptr);
    EXPECT_NE(p.getSessionInfo(), nullptr);
    EXPECT_NE(p.getThreadPoolManager(), nullptr);
    EXPECT_NE(p.getAudioFormatManager(), nullptr);
    EXPECT_NE(p.getLogger(), nullptr);
    EXPECT_FALSE(p.editorCreated);
}

TEST(ProcessorManagersLifecycle, AudioFormatsEndWithTheTwoContentFormats)
{
    ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    auto* formats = processor.getAudioFormatManager();
    // Stops the test before n - 2 could become a negative index below.
    ASSERT_GE(formats->getNumKnownFormats(), 2);

    const int n = formats->getNumKnownFormats();
    // Positions are counted from the end, so the number of basic formats ahead of these two may
    // vary without breaking the test.
    EXPECT_EQ(formats->getKnownFormat(n - 2)->getFormatName(), "Brenvik Audio Wav");
    EXPECT_EQ(formats->getKnownFormat(n - 1)->getFormatName(), "Brenvik Audio Mp3");
    EXPECT_TRUE(formats->getKnownFormat(n - 1)->getFileExtensions().contains(".rz_mp3"));
    // The basic formats come first and the default stays the framework's WAV format.
    EXPECT_EQ(formats->getKnownFormat(0)->getFormatName(), formats->getDefaultFormat()->getFormatName());
}

//==============================================================================
TEST(ProcessorManagersGlobalSettings, FreshMachineGetsTheDefaultsWrittenToTheFile)
{
    ScopedTestFolders folders;
    // Guards the premise: with no folder there is no settings file, so whatever is read later was
    // produced by the constructor.
    ASSERT_FALSE(folders.productFolder().exists());
    TessalyAudioProcessor processor;

    auto* settings = processor.getGlobalInfo();
    // Each fallback differs from the expected value, so a key that was never set fails the check
    // instead of passing by way of its fallback. Here a missing key would read as false, and the
    // frame rate index as -1 instead of 2.
    EXPECT_TRUE(static_cast<bool>(settings->getProperty("TOOLTIP_STATE", false)));
    EXPECT_EQ(static_cast<int>(settings->getProperty("FRAME_RATE_INDEX", -1)), 2);
    EXPECT_FALSE(static_cast<bool>(settings->getProperty("CRASH_LOG", true)));
    EXPECT_EQ(static_cast<int>(settings->getProperty("ENABLE_OPEN_GL", -1)), 0);
    // The rate follows from the stored index: index 2 gives 60 here, and index 0 gives 15 in the
    // next test.
    EXPECT_DOUBLE_EQ(settings->getFrameRate(), 60.0);

    // Read while the processor is still alive, which shows that the defaults are written during
    // construction and not left to shutdown.
    const auto xml = readSettingsXml(folders.productFolder());
    ASSERT_NE(xml, nullptr);
    EXPECT_TRUE(xml->hasTagName("GLOBAL_INFO"));
    // Boolean settings are stored as the digits 1 and 0, not as words.
    EXPECT_EQ(xml->getStringAttribute("TOOLTIP_STATE"), "1");
    EXPECT_EQ(xml->getStringAttribute("FRAME_RATE_INDEX"), "2");
    EXPECT_EQ(xml->getStringAttribute("CRASH_LOG"), "0");
    EXPECT_EQ(xml->getStringAttribute("ENABLE_OPEN_GL"), "0");
}

TEST(ProcessorManagersGlobalSettings, StoredValuesSurviveAndOnlyMissingKeysAreAdded)
{
    ScopedTestFolders folders;
    folders.productFolder().createDirectory();
    // FRAME_RATE_INDEX 0 and TOOLTIP_STATE 0 both differ from the defaults 2 and 1, so a start
    // that overwrote them would show. CRASH_LOG and ENABLE_OPEN_GL are left out on purpose, to be
    // filled in.
    folders.productFolder()
        .getChildFile("global.settings")
        .replaceWithText("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                         "<GLOBAL_INFO FRAME_RATE_INDEX=\"0\" TOOLTIP_STATE=\"0\" LOG_LEVEL=\"3\"/>\r\n");
    TessalyAudioProcessor processor;

    auto* settings = processor.getGlobalInfo();
    EXPECT_EQ(static_cast<int>(settings->getProperty("FRAME_RATE_INDEX", -1)), 0);
    EXPECT_FALSE(static_cast<bool>(settings->getProperty("TOOLTIP_STATE", true)));
    EXPECT_DOUBLE_EQ(settings->getFrameRate(), 15.0);

    const auto xml = readSettingsXml(folders.productFolder());
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getStringAttribute("FRAME_RATE_INDEX"), "0");
    EXPECT_EQ(xml->getStringAttribute("TOOLTIP_STATE"), "0");
    // A key outside the four defaults has to come through the rewrite of the file as well.
    EXPECT_EQ(xml->getStringAttribute("LOG_LEVEL"), "3");
    EXPECT_EQ(xml->getStringAttribute("CRASH_LOG"), "0");
    EXPECT_EQ(xml->getStringAttribute("ENABLE_OPEN_GL"), "0");
}

//==============================================================================
// A regular file stands where the maker's folder should be, so neither the
// product's folder nor the log inside it can exist.
class ProcessorManagersUnreachableSupportFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        blocker = folders.root().getChildFile("file");
        ASSERT_TRUE(blocker.replaceWithText("not a folder"));
        // The product folder's parent is a regular file, so creating the folder fails for every
        // user, root included. Read-only mode bits would not stop root.
        folders.setProductFolder(blocker.getChildFile("Tessaly"));
    }

    ScopedTestFolders folders;
    juce::File blocker;
};

TEST_F(ProcessorManagersUnreachableSupportFolder, ConstructionCompletesAndTheErrorStillReachesALog)
{
    ::testing::internal::CaptureStderr();
    // Held by pointer so that it can be destroyed before the blocking file is looked at again.
    auto processor = std::make_unique<TessalyAudioProcessor>();
    const auto output = juce::String(::testing::internal::GetCapturedStderr());

    // The log file cannot exist below a file, so the line goes to the standard
    // error stream, ahead of the session's begin banner.
    const auto expected =
        "[ERROR] App support folder is not accessible: " + blocker.getChildFile("Tessaly").getFullPathName();
    // Checked before the order below: a missing line would give index -1 there and pass as being
    // first.
    EXPECT_TRUE(output.contains(expected)) << output;
    // A missing banner also fails here, since its index would be -1 and no position is smaller.
    EXPECT_LT(output.indexOf(expected), output.indexOf("BEGIN LOG")) << output;

    EXPECT_NE(processor->getGlobalInfo(), nullptr);
    EXPECT_NE(processor->getLogger(), nullptr);
    EXPECT_TRUE(processor->hasBundledContentManager());
    processor.reset();

    // Neither the start nor the shutdown may delete or replace the file in order to make room for
    // the folder.
    EXPECT_TRUE(blocker.existsAsFile());
    EXPECT_EQ(blocker.loadFileAsString(), "not a folder");
}

TEST_F(ProcessorManagersUnreachableSupportFolder, MissingSupportDirectoryIsQueuedOncePerInstance)
{
    ::testing::internal::CaptureStderr();
    // Two instances live at the same time, so a notice raised just once per process would leave
    // the second one without its issue.
    TessalyAudioProcessor first;
    TessalyAudioProcessor second;
    ::testing::internal::GetCapturedStderr();

    for (auto* processor : {&first, &second})
    {
        // Each processor has its own issue queue, so the count of 1 is expected in both and not
        // shared between them.
        auto& issues = *processor->getActionableIssueManager();
        ASSERT_EQ(countIssuesWithIdentity(issues, "NO_DISK_ACCESS"), 1);
        for (const auto& issue : issues.getIssues())
            if (issue->getUniqueIdentifier() == "NO_DISK_ACCESS")
            {
                // The folder is named, with why it cannot be made and a remedy true on Linux.
                const auto folder = blocker.getChildFile("Tessaly").getFullPathName();
                EXPECT_EQ(issue->getTitle(), "Cannot create " + folder);
                // The title names the folder that is wanted, the description the item in its way:
                // for <root>/file/Tessaly that is <root>/file.
                EXPECT_EQ(issue->getDescription(), "The support folder cannot be created. " +
                                                       blocker.getFullPathName() +
                                                       " is a file, not a folder.");
                EXPECT_TRUE(issue->getQuestion().contains("mkdir -p \"" + folder + "\""))
                    << issue->getQuestion();
                // The remedy must not suggest installing or reinstalling; the match ignores case
                // and finds the word inside longer ones.
                EXPECT_FALSE(issue->getQuestion().containsIgnoreCase("install"));
                const auto buttons = issue->getButtonDescriptions();
                // An assertion and not an expectation, because the next lines index into the list.
                ASSERT_EQ(buttons.size(), 2u);
                EXPECT_EQ(buttons[0].label, "Dismiss");
                EXPECT_EQ(buttons[1].label, "Reveal folder");
                EXPECT_TRUE(issue->shouldShowAsPopup());
            }

        // The queue keeps one issue per identity.
        issues.addIssue(std::make_shared<QXVIssues::NoDiskAccess>(processor), true, true);
        EXPECT_EQ(countIssuesWithIdentity(issues, "NO_DISK_ACCESS"), 1);
    }
}

TEST(ProcessorManagersSupportFolder, CreatableMakerFolderRaisesNoIssue)
{
    ScopedTestFolders folders;
    // The maker's folder is missing too, so construction has to create two levels, not just the
    // product's folder.
    ASSERT_FALSE(folders.makerFolder().exists());
    TessalyAudioProcessor processor;

    EXPECT_TRUE(folders.makerFolder().isDirectory());
    EXPECT_TRUE(folders.productFolder().isDirectory());
    EXPECT_EQ(countIssuesWithIdentity(*processor.getActionableIssueManager(), "NO_DISK_ACCESS"), 0);
    EXPECT_FALSE(ScopedTestFolders::readLog().contains("App support folder is not accessible"));
}

// The support folder's parent is not ours to write but the folder is: all
// works, so no error is logged; an unwritable folder itself still is one.
TEST(ProcessorManagersSupportFolder, OnlyTheFolderItselfDecidesTheAccessError)
{
    struct Case
    {
        const char* name;
        // The first two choose which paths the probe reports as unwritable; the last says whether
        // the access error must then be in the log.
        bool parentUnwritable, folderUnwritable, expectError;
    };
    const Case cases[] = {
        {"read-only parent, writable folder", true, false, false},
        {"read-only folder", false, true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Fresh folders for each case, so that the log read at the end holds nothing from the case
        // before.
        ScopedTestFolders folders;
        // The folder must exist beforehand. Otherwise the read-only parent would matter, since the
        // folder would still have to be created in it.
        ASSERT_TRUE(folders.productFolder().createDirectory());
        // Denies write access by path without touching mode bits, and stops doing so at the end of
        // the iteration.
        tessaly::test::ScopedAccessProbe probe;
        if (c.parentUnwritable)
            probe.unwritable.insert(folders.makerFolder().getFullPathName());
        if (c.folderUnwritable)
            probe.unwritable.insert(folders.productFolder().getFullPathName());
        {
            // Destroyed at the end of this block, so the log is read after start and shutdown are
            // both complete.
            TessalyAudioProcessor processor;
        }
        EXPECT_EQ(ScopedTestFolders::readLog().contains("App support folder is not accessible"),
                  c.expectError);
    }
}

// A folder stands where the log file should be: the lines go to the standard
// error stream, after one warning that names the path.
TEST(ProcessorManagersSupportFolder, AnUnwritableLogPathIsWarnedOfOnce)
{
    ScopedTestFolders folders;
    const auto logFile = getLogFile();
    // A directory cannot be opened as a file for writing, whatever the user's rights, so this
    // works for root as well.
    ASSERT_TRUE(logFile.createDirectory());
    ::testing::internal::CaptureStderr();
    {
        // Lives entirely within the capture, so lines written during its destruction are caught
        // too.
        TessalyAudioProcessor processor;
        processor.log() << QXVLogLevel::WARN << "a line after the start";
    }
    const auto output = juce::String(::testing::internal::GetCapturedStderr());
    const auto warning = "The log file cannot be written: " + logFile.getFullPathName();
    // Several lines go to the error stream in this run, the banner and the one above among them,
    // yet the warning must not be repeated for each.
    EXPECT_EQ(tessaly::test::countOccurrences(output, warning), 1) << output;
    EXPECT_LT(output.indexOf(warning), output.indexOf("BEGIN LOG")) << output;
    EXPECT_TRUE(output.contains("a line after the start")) << output;
    EXPECT_TRUE(logFile.isDirectory());
}

//==============================================================================
TEST(ProcessorManagersBundledContent, OnlyTheProductInstallsItsManager)
{
    ScopedTestFolders folders;
    BareProcessor bare;
    EXPECT_FALSE(bare.hasBundledContentManager());
    // The getter answers null for the bare processor, so code that runs on the base class has to
    // check before using the manager.
    EXPECT_EQ(bare.getBundledContentManager(), nullptr);

    TessalyAudioProcessor product;
    ASSERT_TRUE(product.hasBundledContentManager());
    auto* manager = product.getBundledContentManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->getProcessorInterface(), static_cast<QXVProcessorInterface*>(&product));
    EXPECT_EQ(manager->getCacheRoot(), folders.bundleCacheFolder());
    // Construction makes the cache root but copies nothing and makes no folder for the instance;
    // an empty File stands for that state.
    EXPECT_EQ(manager->getNumCachedCopies(), 0);
    EXPECT_EQ(manager->getInstanceFolder(), juce::File()) << "made on the first copy";
    EXPECT_TRUE(folders.bundleCacheFolder().isDirectory());
    // Only the owner may enter the cache; the exact comparison also rejects any group or world
    // bit.
    EXPECT_EQ(permissionBits(folders.bundleCacheFolder()), 0700);
}

TEST(ProcessorManagersBundledContent, ExistingCacheFolderKeepsItsContent)
{
    ScopedTestFolders folders;
    const auto cache = folders.bundleCacheFolder();
    ASSERT_TRUE(cache.createDirectory());
    // A file the manager did not write itself. Starting up must not empty or recreate a cache
    // folder that is already there.
    ASSERT_TRUE(cache.getChildFile("kept.wav").replaceWithText("sample"));

    TessalyAudioProcessor product;
    EXPECT_EQ(cache.getChildFile("kept.wav").loadFileAsString(), "sample");
    EXPECT_EQ(product.getBundledContentManager()->getCacheRoot(), cache);
}

TEST(ProcessorManagersBundledContent, FileAtTheCachePathIsLeftAloneAndConstructionGoesOn)
{
    ScopedTestFolders folders;
    const auto cache = folders.bundleCacheFolder();
    // Only the parent is created; the cache path itself is then taken by a file, so the folder
    // cannot be made.
    ASSERT_TRUE(cache.getParentDirectory().createDirectory());
    ASSERT_TRUE(cache.replaceWithText("in the way"));

    TessalyAudioProcessor product;
    EXPECT_TRUE(product.hasBundledContentManager());
    EXPECT_TRUE(cache.existsAsFile());
    EXPECT_EQ(cache.loadFileAsString(), "in the way");
    // The failure is reported in the log and not by leaving the manager out, as the check on its
    // presence above shows.
    EXPECT_TRUE(ScopedTestFolders::readLog().contains("Bundle cache folder is not usable"));
}

//==============================================================================
TEST(ProcessorManagersSession, NewSessionGetsItsDefaultsAndAUniqueVersion4Id)
{
    ScopedTestFolders folders;
    TessalyAudioProcessor first;
    TessalyAudioProcessor second;

    // A reference into the first processor's session, valid as long as that processor lives.
    const auto& tree = first.getSessionInfo()->tree;
    EXPECT_TRUE(tree.hasType("SessionInfo"));
    EXPECT_DOUBLE_EQ(static_cast<double>(tree.getProperty("GLOBAL_BPM_SCALAR")), 1.0);
    EXPECT_EQ(static_cast<int>(tree.getProperty("BROWSER_SORT_TYPE")), 2);
    EXPECT_TRUE(static_cast<bool>(tree.getProperty("IS_NEW_SESSION")));
    EXPECT_TRUE(static_cast<bool>(tree.getProperty("CLOUD_SEARCH_MODE_ACTIVE")));

    // The pattern adds up to 12 + 1 + 3 + 1 + 15 = 32 digits, which puts the version digit at
    // position 13 and the variant digit at position 17. There are no dashes, and regex_match has
    // to cover the whole string, so extra characters fail.
    const auto id = tree.getProperty("SESSION_ID").toString().toStdString();
    // 32 lower-case hex digits; the version digit is 4 and the variant digit 8, 9, a or b.
    EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{12}4[0-9a-f]{3}[89ab][0-9a-f]{15}"))) << id;
    EXPECT_NE(second.getSessionInfo()->tree.getProperty("SESSION_ID").toString().toStdString(), id);
}

TEST(ProcessorManagersPresets, FavouritesAreReadFromTheSupportFolder)
{
    ScopedTestFolders folders;
    folders.productFolder().createDirectory();
    // Entries are separated by semicolons only, so the space in the first name must not split it.
    // Neither preset exists on disk; the list is still expected to come back whole and in file
    // order.
    folders.productFolder()
        .getChildFile("Favorites")
        .replaceWithText("/presets/Bass One.tsp;/presets/Lead.tsp");

    TessalyAudioProcessor processor;
    const auto& favourites = processor.getPresetManager()->getFavoritePresetFiles();
    ASSERT_EQ(favourites.size(), 2);
    EXPECT_EQ(favourites[0], "/presets/Bass One.tsp");
    EXPECT_EQ(favourites[1], "/presets/Lead.tsp");
}

TEST(ProcessorManagersSupportFolder, WritesOnlyIntoTheSupportAndCacheFolders)
{
    ScopedTestFolders folders;
    // Built and destroyed before looking, so files written at shutdown are covered as well.
    std::make_unique<TessalyAudioProcessor>().reset();

    juce::StringArray entries;
    // Top level only: anything the processor put beside the two expected folders would appear here
    // as an extra name.
    for (const auto& entry : folders.root().findChildFiles(juce::File::findFilesAndDirectories, false))
        entries.add(entry.getFileName());
    // Directory listings come in no guaranteed order, so both lists are sorted before they are
    // compared.
    entries.sort(false);
    EXPECT_EQ(entries, juce::StringArray({"cache", "support"}));

    juce::StringArray cacheEntries;
    // Searched recursively, so a folder or copy left behind by the instance would be listed too.
    for (const auto& entry : folders.cacheFolder().findChildFiles(juce::File::findFilesAndDirectories, true))
        cacheEntries.add(entry.getRelativePathFrom(folders.cacheFolder()));
    cacheEntries.sort(false);
    EXPECT_EQ(cacheEntries, juce::StringArray({"Brenvik", "Brenvik/Tessaly_BUNDLE_CACHE"}));

    // The maker's folder holds nothing but the product's folder.
    const auto makerEntries =
        folders.makerFolder().findChildFiles(juce::File::findFilesAndDirectories, false);
    ASSERT_EQ(makerEntries.size(), 1);
    EXPECT_EQ(makerEntries[0], folders.productFolder());
}

TEST(ProcessorManagersStartUp, QueuesOneQuietReachabilityCheck)
{
    ScopedTestFolders folders;
    tessaly::test::FakeBackend fake;
    // Set before the processor exists, so that it starts with the fake server's address.
    // Destruction runs the other way: the processor goes first, then the address setting, then the
    // server.
    tessaly::test::BackendAddressSetting address(fake.baseUrl());
    TessalyAudioProcessor processor;
    // Queued once construction has finished, from the message loop.
    EXPECT_TRUE(processor.getRequestManager()->getQueuedRequests().empty());
    // Holds shared pointers, so the request can still be inspected below even if the manager drops
    // it from its queue meanwhile.
    std::vector<std::shared_ptr<QXVRequestBase>> queued;
    ASSERT_TRUE(tessaly::test::dispatchUntil(
        [&]
        {
            // Takes a copy on each pass and stops at the first that is not empty, or gives up
            // after 2000 ms.
            queued = processor.getRequestManager()->getQueuedRequests();
            return !queued.empty();
        },
        2000));
    ASSERT_EQ(queued.size(), 1u);
    const auto* ping = dynamic_cast<const QXVPingTestRequest*>(queued.front().get());
    // The cast gives null for any other kind of request, so this is also the check on its type.
    ASSERT_NE(ping, nullptr);
    // This is what makes the check quiet: a failed ping at start-up should not raise a connection
    // notice.
    EXPECT_TRUE(ping->suppressConnectionIssues);
    EXPECT_EQ(ping->url, fake.baseUrl() + "/api/v1/health");
    EXPECT_FALSE(ping->usePost);
}

// With no server set, an instance starts as it does with one (its
// reachability check and update check end, offline) but sends nothing:
// no request is queued, none reaches an address, the log names none.
TEST(ProcessorManagersStartUp, WithNoServerSetNothingIsQueuedSentOrLogged)
{
    ScopedTestFolders folders;
    {
        // The most detailed log, from the first line on.
        const auto file = getProductSupportFolderPath().getChildFile("global.settings");
        ASSERT_TRUE(file.getParentDirectory().createDirectory());
        ASSERT_TRUE(file.replaceWithText(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<GLOBAL_INFO LOG_LEVEL=\"0\"/>\r\n"));
    }
    // Declared outside the processor's scope because it is examined after shutdown.
    std::vector<juce::String> seen;
    {
        TessalyAudioProcessor processor;
        auto* requests = processor.getRequestManager();
        // Guards the premise: with an address configured the checks below would be testing
        // something else.
        ASSERT_FALSE(QXVSiteLinks::isServerSet(processor.getGlobalInfo()));
        ASSERT_TRUE(tessaly::test::dispatchUntil(
            [&]
            {
                // Collected on every pass, since a request that was queued and finished in between
                // would be gone from a single look at the end.
                for (const auto& request : requests->getQueuedRequests())
                    seen.push_back(request->name);
                // Both checks have to reach an end state. Waiting for only one could end the loop
                // while the other was still about to queue something.
                return requests->isConnectionStateKnown() &&
                       requests->getUpdateCheckState() == QXVUpdateCheckState::noServer;
            },
            10000));
        // Jobs still running could queue a request or write a log line later, so they are waited
        // for before the final look.
        ASSERT_TRUE(tessaly::test::waitUntilNoJobs(*processor.getThreadPoolManager(), 20000));
        tessaly::test::runMessageLoopFor(150); // two ticks of the request manager
        EXPECT_FALSE(requests->isConnected());
        for (const auto& issue : processor.getActionableIssueManager()->getIssues())
            EXPECT_EQ(dynamic_cast<QXVIssues::ConnectionFailed*>(issue.get()), nullptr);
        // Covers requests queued after the wait above had ended.
        for (const auto& request : requests->getQueuedRequests())
            seen.push_back(request->name);
    }
    // The streamed message is evaluated only when the expectation fails, so front() is never
    // called on an empty list.
    EXPECT_TRUE(seen.empty()) << seen.front();
    const auto log = ScopedTestFolders::readLog();
    // Gives the absence checks below their meaning: at a coarser level such lines could be missing
    // simply because they were filtered out.
    ASSERT_TRUE(log.contains("Log Level: TRACE")) << "the log is at its most detailed";
    // Covers the stages of a request from queueing to failure, the names of three request kinds
    // and a host name, so a request missed in the queue would still show here.
    for (const char* line : {"added to request manager queue", "] starting", "request failed", "[Ping Test",
                             "[Update Request", "[Event Request", "brenvik.example"})
        EXPECT_FALSE(log.contains(line)) << line;
}

namespace
{
// Mode and owner of every item below a folder, by path.
std::map<juce::String, std::pair<int, int>> permissionsBelow(const juce::File& folder)
{
    std::map<juce::String, std::pair<int, int>> result;
    auto items = folder.findChildFiles(juce::File::findFilesAndDirectories, true);
    // The search returns only what lies below the folder, so the folder itself is added by hand;
    // its own mode and owner matter most in these cases.
    items.add(folder);
    for (const auto& item : items)
    {
        struct stat info
        {
        };
        // Links are reported as themselves. An item that cannot be examined is left out of the
        // map, and the caller then notices it as a missing path.
        if (::lstat(item.getFullPathName().toRawUTF8(), &info) == 0)
            result[item.getFullPathName()] = {static_cast<int>(info.st_mode & 07777),
                                              static_cast<int>(info.st_uid)};
    }
    return result;
}

// Keeps duplicates, so that callers can require exactly one notice with a given title.
std::vector<juce::String> issueTitles(QXVActionableIssueManagerInterface& issues)
{
    std::vector<juce::String> titles;
    for (const auto& issue : issues.getIssues())
        titles.push_back(issue->getTitle());
    return titles;
}
} // namespace

// A support folder the user cannot write (read-only, another owner) or a
// read-only database: one notice naming the path, no "needs repair", and no
// permission of any existing item changed. The tests run as root, so the
// probe denies what root would be granted; the mode bits are the real ones.
TEST(ProcessorManagersSupportFolder, WithoutWriteAccessTheNoticeNamesThePathAndNoPermissionChanges)
{
    struct Case
    {
        const char* name;
        // Prepares the healthy folder; returns the item without write access.
        std::function<juce::File(ScopedTestFolders&, tessaly::test::ScopedAccessProbe&)> prepare;
    };
    const Case cases[] = {
        {"read-only support folder",
         [](ScopedTestFolders& f, tessaly::test::ScopedAccessProbe& probe)
         {
             // The contents are made read-only before the folder that holds them; directories keep
             // their execute bits so that they can still be entered and listed.
             for (const auto& item :
                  f.productFolder().findChildFiles(juce::File::findFilesAndDirectories, true))
                 ::chmod(item.getFullPathName().toRawUTF8(), item.isDirectory() ? 0555 : 0444);
             ::chmod(f.productFolder().getFullPathName().toRawUTF8(), 0555);
             // The mode bits alone would not stop root from writing, so the path is denied through
             // the probe as well.
             probe.unwritable.insert(f.productFolder().getFullPathName());
             return f.productFolder();
         }},
        {"support folder owned by another user",
         [](ScopedTestFolders& f, tessaly::test::ScopedAccessProbe& probe)
         {
             // Changes only the owner of the top folder and needs root to succeed. It is an
             // expectation because an assertion returns without a value, which a lambda returning
             // a file does not allow.
             EXPECT_EQ(::chown(f.productFolder().getFullPathName().toRawUTF8(), 65534, 65534), 0);
             probe.unwritable.insert(f.productFolder().getFullPathName());
             return f.productFolder();
         }},
        {"read-only brenvik.db",
         [](ScopedTestFolders& f, tessaly::test::ScopedAccessProbe&)
         {
             // Nothing is added to the probe here: the mode 0444 is the only sign that the
             // database is read-only, and the notice must name the file, not its folder.
             const auto db = f.productFolder().getChildFile("brenvik.db");
             EXPECT_TRUE(db.existsAsFile());
             ::chmod(db.getFullPathName().toRawUTF8(), 0444);
             return db;
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScopedTestFolders folders;
        {
            TessalyAudioProcessor healthy; // makes the folder, its database and settings
        }
        // Installed after the healthy run, which needs full access to create the folder, database
        // and settings.
        tessaly::test::ScopedAccessProbe probe;
        const auto item = c.prepare(folders, probe);
        // Taken after the case has changed modes or owner, so the restricted state is the
        // baseline: a start that quietly restored write access would count as a change.
        const auto before = permissionsBelow(folders.productFolder());
        {
            TessalyAudioProcessor processor;
            const auto titles = issueTitles(*processor.getActionableIssueManager());
            EXPECT_EQ(
                std::count(titles.begin(), titles.end(), "No write access to " + item.getFullPathName()), 1);
            // The missing access must not be mistaken for a damaged database.
            EXPECT_EQ(std::count(titles.begin(), titles.end(), "Library needs repair"), 0);
            EXPECT_EQ(std::count(titles.begin(), titles.end(), "Settings cannot be saved"), 0)
                << "one cause, one notice";
            for (const auto& issue : processor.getActionableIssueManager()->getIssues())
                if (issue->getTitle().startsWith("No write access"))
                    EXPECT_EQ(issue->getDescription(), item.getFullPathName());
        }
        // Taken after the processor is gone, so changes made at shutdown are seen too.
        const auto after = permissionsBelow(folders.productFolder());
        // Walks only the items that existed before. New files are allowed, but none of the old
        // ones may vanish or change mode or owner.
        for (const auto& [path, permissions] : before)
        {
            // Asserted first because at() throws on a missing key.
            ASSERT_EQ(after.count(path), 1u) << path;
            EXPECT_EQ(after.at(path), permissions) << path;
        }
        // Gives the directories their write bits back so that the temporary tree can be removed.
        // Files can stay read-only, since deleting one needs write access to its folder and not to
        // the file.
        for (const auto& entry : folders.productFolder().findChildFiles(juce::File::findDirectories, true))
            ::chmod(entry.getFullPathName().toRawUTF8(), 0755);
        ::chmod(folders.productFolder().getFullPathName().toRawUTF8(), 0755);
    }
}
