/*
 * Runs the support-package collection against a real processor instance and checks the zip it
 * leaves, the notices it raises and the programs it starts. The two plain tests call the naming
 * and text-cleaning functions directly. The fixture tests start a collection on the thread pool,
 * wait for the jobs to end, run the message loop so that posted notices arrive, and read the
 * archive back through readArchive and findEntry. They share the test folders, the list of
 * recorded starts and one processor, and work out the archive's name afresh from version, date and
 * logger tag.
 */
#include "ui/UiTestSupport.h"

#include "constants/QXVVersion.h"
#include "core/QXVLog.h"
#include "core/QXVSupportFolders.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/notices/QXVIssues.h"
#include "managers/presets/QXVPresetManager.h"
#include "managers/session/QXVLogger.h"
#include "managers/session/QXVSiteLinks.h"
#include "managers/support/QXVSupportPackage.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "support/RecordedStarts.h"
#include "support/ScopedAccessProbe.h"

#include <QXVBinaryData.h>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <atomic>
#include <map>
#include <thread>

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::RecordedStarts;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedAccessProbe;
using tessaly::test::ScopedTestFolders;

namespace
{
// One entry of an archive as its central directory records it.
struct Entry
{
    juce::String name;
    // Stays -1 when the central directory holds no header under this name, so a check for 8 fails
    // instead of passing by chance.
    int method = -1; // 8: deflate
    // The unpacked contents; empty when the reader gives no stream for the entry.
    juce::MemoryBlock data;
};

// The entries of a zip file, read with the framework's reader, each with the
// method its central directory names (read from the bytes).
std::vector<Entry> readArchive(const juce::File& archive)
{
    std::vector<Entry> entries;
    juce::MemoryBlock bytes;
    // An unreadable file gives an empty list, which the tests then see as missing entries.
    if (!archive.loadFileAsData(bytes))
        return entries;
    // The central directory is found through its end record (the last one in
    // the file): a scan of the whole file would take random bytes of a stored
    // entry for a header now and then.
    std::map<juce::String, int> methods;
    const auto* b = static_cast<const juce::uint8*>(bytes.getData());
    const auto size = bytes.getSize();
    // Zip numbers are little-endian and may lie at odd offsets, so they are put together byte by
    // byte: 08 00 gives 8. The caller must make sure that the bytes lie inside the buffer.
    const auto u16 = [b](size_t at) { return static_cast<size_t>(b[at] | (b[at + 1] << 8)); };
    const auto u32 = [&u16](size_t at) { return u16(at) | (u16(at + 2) << 16); };
    // Zip records open with the same two bytes; the next two tell the kind, 05 06 for the end
    // record and 01 02 for a central directory header.
    const auto isSignature = [b](size_t at, juce::uint8 third, juce::uint8 fourth)
    { return b[at] == 0x50 && b[at + 1] == 0x4b && b[at + 2] == third && b[at + 3] == fourth; };
    // The end record takes at least 22 bytes, so the search starts there and walks back over a
    // possible archive comment. The value of size means "not found": a shorter file starts with
    // it, and a step back from 0 jumps to it because the index is unsigned.
    size_t end = size >= 22 ? size - 22 : size;
    while (end < size && !isSignature(end, 0x05, 0x06))
        end = end > 0 ? end - 1 : size;
    if (end < size)
    {
        // In the end record, offset 10 holds the number of entries and offset 16 the position of
        // the first central header.
        const auto count = u16(end + 10);
        size_t at = u32(end + 16);
        // The length test comes before the signature test, which would otherwise read past the
        // buffer. A damaged directory ends the loop early and leaves the remaining entries without
        // a method.
        for (size_t i = 0; i < count && at + 46 <= size && isSignature(at, 0x01, 0x02); ++i)
        {
            const auto nameLength = u16(at + 28);
            if (at + 46 + nameLength > size)
                break;
            // The name follows the 46 fixed bytes of the header, and offset 10 holds the
            // compression method.
            methods[juce::String::fromUTF8(reinterpret_cast<const char*>(b + at + 46),
                                           static_cast<int>(nameLength))] = static_cast<int>(u16(at + 10));
            // Name, extra field and comment follow the fixed part, each with its own length. A
            // 12-byte name with neither of the others moves on by 46 + 12 = 58 bytes.
            at += 46 + nameLength + u16(at + 30) + u16(at + 32);
        }
    }
    juce::ZipFile zip(archive);
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        Entry entry;
        entry.name = zip.getEntry(i)->filename;
        // The count is asked first because operator[] would insert a 0 for a missing name, and 0
        // is zip's number for a stored entry.
        entry.method = methods.count(entry.name) > 0 ? methods[entry.name] : -1;
        // The caller owns the stream. When it is null the entry is still listed, so name checks
        // see it, but with no data.
        std::unique_ptr<juce::InputStream> in(zip.createStreamForEntry(i));
        if (in != nullptr)
            in->readIntoMemoryBlock(entry.data);
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Returns the first entry with exactly this name, or null. The pointer leads into the vector
// passed in, so the caller has to keep that vector alive and unchanged while using it.
const Entry* findEntry(const std::vector<Entry>& entries, const juce::String& name)
{
    for (const auto& entry : entries)
        if (entry.name == name)
            return &entry;
    return nullptr;
}

// Sorts with case taken into account. A list of expected names must be sorted the same way, and
// the order inside the archive then does not matter.
juce::StringArray entryNames(const std::vector<Entry>& entries)
{
    juce::StringArray names;
    for (const auto& entry : entries)
        names.add(entry.name);
    names.sort(false);
    return names;
}

// Gives each test a fresh processor in its own folders, with no jobs running and no issues listed.
class SupportPackage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        instance = std::make_unique<Instance>();
        // Start-up jobs have to end first: they could otherwise raise issues after the clearing
        // below, or be mistaken for the collection.
        ASSERT_TRUE(tessaly::test::waitUntilNoJobs(*pi()->getThreadPoolManager(), 20000));
        pi()->getActionableIssueManager()->removeConfirmationIssues();
        for (const auto& issue : pi()->getActionableIssueManager()->getIssues())
            pi()->getActionableIssueManager()->removeIssue(issue);
    }
    // Does nothing when a test has already dropped the instance, as the closing test does.
    void TearDown() override { instance.reset(); }

    QXVProcessorInterface* pi() { return instance->processor.get(); }
    juce::File supportFolder() const { return folders.productFolder().getChildFile("Support"); }
    // Reads the clock and the logger's tag at each call. The result matches the job's name while
    // both fall on the same day, and it needs a live instance.
    juce::String packageName()
    {
        return QXVSupportPackage::packageName(getVersionText(), juce::Time::getCurrentTime(),
                                              pi()->getLogger()->getTag());
    }
    juce::File archive() { return supportFolder().getChildFile(packageName() + ".zip"); }

    // Gives an empty list while a notice is still on its way, so tests poll it with dispatchUntil
    // before they take element 0.
    std::vector<std::shared_ptr<QXVIssues::IssueBase>> issuesTitled(const juce::String& title)
    {
        std::vector<std::shared_ptr<QXVIssues::IssueBase>> found;
        for (const auto& issue : pi()->getActionableIssueManager()->getIssues())
            if (issue->getTitle() == title)
                found.push_back(issue);
        return found;
    }
    // Says only that the pool ran empty within 30 seconds. Notices posted to the message thread
    // may still be waiting.
    bool jobsDone() { return tessaly::test::waitUntilNoJobs(*pi()->getThreadPoolManager(), 30000); }
    // Collects and waits until the job and what it posts are done.
    void collect(const juce::String& kind = {}, int module = -1)
    {
        collectSupportPackage(pi(), kind, module);
        EXPECT_TRUE(jobsDone());
        // A short turn of the message loop for what the job posted; tests that need the notice
        // itself still poll for it.
        runMessageLoopFor(20);
    }
    // Called between runs so that a notice from an earlier collection cannot satisfy the wait for
    // the next one.
    void clearIssues()
    {
        for (const auto& issue : pi()->getActionableIssueManager()->getIssues())
            pi()->getActionableIssueManager()->removeIssue(issue);
    }
    // The offset counts characters, as returned by readLog().length() before the step under test.
    juce::String logSince(int offset) { return ScopedTestFolders::readLog().substring(offset); }

    // Declared before the instance, so the folders are made before the processor and outlive it.
    ScopedTestFolders folders;
    // Holds each started program as an argument list with the program first, such as xdg-open and
    // then a folder.
    RecordedStarts starts;
    std::unique_ptr<Instance> instance;
};
} // namespace

TEST(SupportPackageNames, FollowTheDateTagAndLegalFileNames)
{
    // Months count from 0 in juce::Time, so 2 is March. The time is local and one minute before
    // midnight: in a zone behind UTC, a name built from the UTC date would say the 8th.
    const juce::Time march7(2025, 2, 7, 23, 59, 0, 0, true);
    EXPECT_EQ(QXVSupportPackage::packageName("2.2.1r10", march7, "ab12CD34"),
              "Tessaly_2.2.1r10_2025-03-07_ab12CD34");

    struct Case
    {
        const char* name;
        const char* expected;
    };
    // Characters not allowed in file names are dropped, not replaced, so "a/b?c" becomes "abc".
    // The ending is added only when it is missing, in either case of letters, and an empty name
    // leaves just ".xml".
    const Case cases[] = {
        {"Default", "Default.xml"}, {"a/b?c", "abc.xml"}, {"x.XML", "x.XML"},
        {"y.xml", "y.xml"},         {"", ".xml"},         {"Pad: \"warm\"", "Pad warm.xml"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QXVSupportPackage::stateFileName(c.name), juce::String(c.expected)) << c.name;
}

TEST(SupportPackageNames, SettingsLoseSecretsAndAddressesButNothingElse)
{
    // Mixes both kinds of quotes, spaces around the equals sign, a hyphenated name and a nested
    // element. CONTACT has to go because of its value, the others because of their names, while
    // NOTE shows that an equals sign inside a value does not start a new attribute.
    const juce::String settings =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "<GLOBAL_INFO LOG_LEVEL=\"2\" SITE_URL=\"http://127.0.0.1:1/\" ACCESS_TOKEN=\"eyJabc\" "
        "userPassword = 'hunter2' CONTACT=\"someone@example.org\" NOTE=\"a = b\" API_KEY=\"k\">\r\n"
        "  <DEV_FEATURES_VALUE_TREE refresh-token=\"r\" PROCESSOR_PROFILING=\"0\"/>\r\n</GLOBAL_INFO>\r\n";
    const auto cleaned = QXVSupportPackage::removeSecrets(settings);
    EXPECT_EQ(cleaned,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
              "<GLOBAL_INFO LOG_LEVEL=\"2\" SITE_URL=\"http://127.0.0.1:1/\" ACCESS_TOKEN=\"[removed]\" "
              "userPassword = '[removed]' CONTACT=\"[removed]\" NOTE=\"a = b\" API_KEY=\"[removed]\">\r\n"
              "  <DEV_FEATURES_VALUE_TREE refresh-token=\"[removed]\" PROCESSOR_PROFILING=\"0\"/>\r\n"
              "</GLOBAL_INFO>\r\n");
    // A value without a closing quote is left as it stands, and nothing after it is cut off.
    EXPECT_EQ(QXVSupportPackage::removeSecrets("<A B=\"1\" C=\"unterminated"), "<A B=\"1\" C=\"unterminated");

    // The log keeps its lines but loses addresses and bearer tokens.
    EXPECT_EQ(QXVSupportPackage::removeAddresses("[INFO] signed in as first.last+x@mail.example.org.\r\n"
                                                 "[INFO] GET /a Authorization: Bearer eyJ.abc-123 done\r\n"
                                                 "[INFO] not one: a@b, @home, x@.y, name@host\r\n"),
              "[INFO] signed in as [removed].\r\n"
              "[INFO] GET /a Authorization: Bearer [removed] done\r\n"
              "[INFO] not one: a@b, @home, x@.y, name@host\r\n");
}

TEST_F(SupportPackage, CollectsTheFilesIntoOneArchiveInAJobAndTellsTheUser)
{
    // Two time-stamped database backups, one with its journal, and settings
    // holding an address.
    const auto product = folders.productFolder();
    const std::map<juce::String, juce::String> backups = {
        {"brenvik_corrupt_backup-20261201T101010Z.db", "first backup"},
        {"brenvik_corrupt_backup-20261201T101010Z.db-wal", "its journal"},
        {"brenvik_corrupt_backup-20261215T080000Z.db", "second backup"},
    };
    for (const auto& [name, text] : backups)
        ASSERT_TRUE(product.getChildFile(name).replaceWithText(text));
    instance->settings().setProperty("SUPPORT_CONTACT", "someone@example.org");
    instance->settings().setProperty("SITE_URL", "http://127.0.0.1:9/");
    // Waits until the address is in the settings file on disk; otherwise the later check for its
    // removal could meet a file that never held it.
    ASSERT_TRUE(dispatchUntil(
        [&]
        { return instance->settings().getSettingsFile().loadFileAsString().contains("someone@example.org"); },
        3000));
    // The quotes are not allowed in a file name, so the state is expected as "My Lead.xml".
    pi()->getPresetManager()->getPresetMeta().name = "My \"Lead\"";
    {
        // The block ends the line object before the collection starts, since the packed log must
        // hold this line.
        auto line = pi()->log();
        line << QXVLogLevel::WARN << "mailed someone@example.org";
    }

    collectSupportPackage(pi(), {}, -1);
    // It returned at once: the job is queued or running, nothing shown yet.
    EXPECT_TRUE(issuesTitled("Support info collected").empty());
    // The job may have finished before the list is read, so an archive already in place counts as
    // well.
    bool queued = false;
    for (const auto& job : pi()->getThreadPoolManager()->getJobInfos())
        queued = queued || (job.name == "Collect Support Info" && job.poolType == 5);
    EXPECT_TRUE(queued || archive().existsAsFile());
    ASSERT_TRUE(jobsDone());
    ASSERT_TRUE(dispatchUntil([&] { return !issuesTitled("Support info collected").empty(); }, 5000));

    ASSERT_TRUE(archive().existsAsFile()) << archive().getFullPathName();
    // The backslashes split runs of question marks that could be read as trigraphs; the pattern
    // asks for a date shaped like 2025-03-07.
    EXPECT_TRUE(archive().getFileName().matchesWildcard(
        "Tessaly_" + getVersionText() + "_?\??\?-?\?-?\?_*.zip", false));
    EXPECT_FALSE(supportFolder().getChildFile(packageName()).exists()) << "the package folder is removed";
    EXPECT_EQ(supportFolder().findChildFiles(juce::File::findFilesAndDirectories, false, "*").size(), 1)
        << "nothing but the archive is left";

    const auto entries = readArchive(archive());
    juce::StringArray expected{"Tessaly.log", "global.settings", "brenvik.db", "My Lead.xml"};
    for (const auto& [name, text] : backups)
        expected.add(name);
    expected.sort(false);
    EXPECT_EQ(entryNames(entries).joinIntoString(","), expected.joinIntoString(","));
    for (const auto& entry : entries)
    {
        EXPECT_EQ(entry.method, 8) << entry.name << " is deflated";
        // The archive is flat: no entry name has a folder part.
        EXPECT_FALSE(entry.name.containsAnyOf("/\\")) << entry.name;
    }

    // The contents: the log as it was, the settings without the address, the
    // backups byte for byte, the database whole, the preset state.
    const auto* log = findEntry(entries, "Tessaly.log");
    ASSERT_NE(log, nullptr);
    EXPECT_GT(log->data.getSize(), 0u);
    // The log may grow after it was copied, so the packed text has to be the beginning of today's
    // log, cleaned the same way, and not equal to it.
    EXPECT_TRUE(
        QXVSupportPackage::removeAddresses(ScopedTestFolders::readLog()).startsWith(log->data.toString()));
    EXPECT_TRUE(log->data.toString().contains("mailed [removed]"));
    const auto* settings = findEntry(entries, "global.settings");
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->data.toString().contains("SUPPORT_CONTACT=\"[removed]\""));
    EXPECT_FALSE(settings->data.toString().contains("example.org"));
    EXPECT_TRUE(settings->data.toString().contains("http://127.0.0.1:9/"));
    for (const auto& [name, text] : backups)
    {
        const auto* entry = findEntry(entries, name);
        ASSERT_NE(entry, nullptr) << name;
        EXPECT_EQ(entry->data.toString(), text);
    }
    const auto* state = findEntry(entries, "My Lead.xml");
    ASSERT_NE(state, nullptr);
    const auto stateXml = juce::parseXML(state->data.toString());
    ASSERT_NE(stateXml, nullptr);
    juce::ValueTree live;
    // A state built now from the live preset supplies the root tag that the packed one must have.
    pi()->getPresetManager()->getPresetActions().createPresetState(live, true);
    EXPECT_EQ(stateXml->getTagName(), live.getType().toString());
    EXPECT_TRUE(state->data.toString().startsWith("<?xml"));
    EXPECT_TRUE(state->data.toString().contains("\r\n"));

    const auto* database = findEntry(entries, "brenvik.db");
    ASSERT_NE(database, nullptr);
    // SQLite opens files, so the packed bytes are first written out, away from the Support folder.
    const auto copy = folders.root().getChildFile("extracted.db");
    ASSERT_TRUE(copy.replaceWithData(database->data.getData(), database->data.getSize()));
    {
        SQLite::Database opened(copy.getFullPathName().toStdString(), SQLite::OPEN_READONLY);
        EXPECT_EQ(opened.execAndGet("PRAGMA integrity_check").getString(), "ok");
        EXPECT_GT(opened.execAndGet("SELECT count(*) FROM sqlite_master").getInt(), 0);
        // The journal mode is stored in the database file. "delete" shows that the copy stands
        // alone and needs no write-ahead log beside it.
        EXPECT_EQ(opened.execAndGet("PRAGMA journal_mode").getString(), "delete");
    }

    // The archive's folder was opened; the notice offers support and "Done".
    bool revealed = false;
    for (const auto& start : starts.starts)
        revealed = revealed || start == juce::StringArray{"xdg-open", supportFolder().getFullPathName()};
    EXPECT_TRUE(revealed);
    // Element 0 exists because the wait above saw the notice. The cast gives null for another kind
    // of issue, which the next check catches.
    auto notice =
        std::dynamic_pointer_cast<QXVIssues::CancelConfirm>(issuesTitled("Support info collected")[0]);
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->getDescription(), "A .zip file has been saved and opened for you.");
    EXPECT_EQ(notice->getQuestion(), "Please share it with support.");
    EXPECT_EQ(juce::String(notice->getIcon().svg, notice->getIcon().size),
              juce::String(QXVBinaryData::actionable_issue_panel_bell_icon_svg,
                           static_cast<size_t>(QXVBinaryData::actionable_issue_panel_bell_icon_svgSize)));
    const auto buttons = notice->getButtonDescriptions();
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0].label, "Done");
    EXPECT_EQ(buttons[1].label, "Contact support");
    // Drops the recorded opening of the folder, so that what follows comes from the buttons alone.
    starts.starts.clear();
    EXPECT_TRUE(buttons[0].action());
    EXPECT_TRUE(starts.starts.empty()) << "Done does nothing else";
    EXPECT_TRUE(buttons[1].action());
    ASSERT_EQ(starts.starts.size(), 1u);
    // Element 0 is the program, element 1 the address it is given.
    EXPECT_EQ(starts.starts[0][1], QXVSiteLinks::supportPage(pi()->getGlobalInfo()).toString(false));
    EXPECT_TRUE(starts.starts[0][1].startsWith("http://127.0.0.1:9/"));
}

TEST_F(SupportPackage, TheStateFileFollowsTheModuleAndRunsOnOneDayShareAnArchive)
{
    const auto logStart = ScopedTestFolders::readLog().length();
    struct Case
    {
        const char* name;
        const char* kind;
        int module;
        const char* subPresetName; // nullptr: the property is removed
        const char* expected;
    };
    // A module's own state is packed only when the kind is not empty and the module is 0 or more;
    // if either is missing, the whole preset is taken. An unnamed module gives ".xml", as
    // stateFileName does for an empty name.
    const Case cases[] = {
        {"top bar: the whole preset", "", -1, nullptr, "Default.xml"},
        {"module -1 with a kind: the whole preset", "Effects", -1, nullptr, "Default.xml"},
        {"a module without a kind: the whole preset", "", 52, nullptr, "Default.xml"},
        {"a module with a name", "Effects", 52, "Warm Pad", "Warm Pad.xml"},
        {"a module without a name", "Effects", 52, nullptr, ".xml"},
    };
    auto* graph = pi()->getAudioGraphManager();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Cases without a module use node 52 too, so the name is set or removed on the same node
        // in each round.
        auto node = graph->getNodeStateTree(c.module >= 0 ? c.module : 52);
        ASSERT_TRUE(node.isValid());
        if (c.subPresetName != nullptr)
            node.setProperty("SubPresetName", c.subPresetName, nullptr);
        else
            node.removeProperty("SubPresetName", nullptr);
        // Has to come before the collection: the notice of the previous round would end the wait
        // below at once.
        clearIssues();
        collect(c.kind, c.module);
        ASSERT_TRUE(dispatchUntil([&] { return !issuesTitled("Support info collected").empty(); }, 5000));
        const auto entries = readArchive(archive());
        const auto* state = findEntry(entries, c.expected);
        ASSERT_NE(state, nullptr) << entryNames(entries).joinIntoString(",");
        const auto xml = juce::parseXML(state->data.toString());
        ASSERT_NE(xml, nullptr);
        if (juce::String(c.kind).isNotEmpty() && c.module >= 0)
        {
            EXPECT_TRUE(xml->getChildByName("Node_Properties") != nullptr) << xml->getTagName();
        }
        EXPECT_EQ(entries.size(), 4u) << "log, settings, database, state: no backups here";
    }
    // Every run of this day and processor replaced the one archive.
    EXPECT_EQ(supportFolder().findChildFiles(juce::File::findFilesAndDirectories, false, "*").size(), 1);
    // No backup: not a word about it.
    EXPECT_FALSE(logSince(logStart).contains("brenvik_corrupt_backup"));
    EXPECT_FALSE(logSince(logStart).contains("Failed to copy support file"));
}

TEST_F(SupportPackage, FailuresReachTheLogOrTheDiskIssueAndNeverTheSuccessNotice)
{
    // A support folder that cannot be written: the disk-permissions issue only.
    ASSERT_TRUE(supportFolder().createDirectory());
    {
        // The real permission is changed as well as the probe, because a read-only folder does not
        // hold back a process running as root.
        ScopedAccessProbe probe;
        probe.unwritable.insert(supportFolder().getFullPathName());
        probe.unchangeable.insert(supportFolder().getFullPathName());
        ASSERT_TRUE(supportFolder().setReadOnly(true));
        collect();
        // Made writable again because the steps below create files in this folder.
        supportFolder().setReadOnly(false);
    }
    EXPECT_TRUE(issuesTitled("Support info collected").empty());
    EXPECT_EQ(issuesTitled("Incorrect folder permissions").size(), 1u);
    // The failed run must not leave a half-made package behind.
    EXPECT_EQ(supportFolder().getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);
    clearIssues();

    // The archive cannot be put in place (a folder stands there): logged, no
    // notice, the package folder stays for the user to send by hand.
    const auto logStart = ScopedTestFolders::readLog().length();
    ASSERT_TRUE(archive().createDirectory());
    starts.starts.clear();
    collect();
    EXPECT_TRUE(logSince(logStart).contains("Failed to create support zip file"));
    EXPECT_TRUE(issuesTitled("Support info collected").empty());
    EXPECT_TRUE(starts.starts.empty()) << "nothing is revealed";
    EXPECT_TRUE(supportFolder().getChildFile(packageName()).getChildFile("brenvik.db").existsAsFile());
    // Frees the archive's name, which the last run needs.
    ASSERT_TRUE(archive().deleteRecursively());

    // The package folder cannot be made (a link to elsewhere stands there: it
    // goes, what it points at stays).
    const auto elsewhere = folders.root().getChildFile("elsewhere");
    ASSERT_TRUE(elsewhere.createDirectory());
    ASSERT_TRUE(elsewhere.getChildFile("keep.txt").replaceWithText("keep"));
    // The previous run left its package folder here, and it must go before a link can take its
    // name.
    supportFolder().getChildFile(packageName()).deleteRecursively(false);
    // Called on the target; the argument is the place where the link is made.
    ASSERT_TRUE(elsewhere.createSymbolicLink(supportFolder().getChildFile(packageName()), true));
    collect();
    // Unlike the two runs above, this one is expected to succeed, with notice and archive.
    ASSERT_TRUE(dispatchUntil([&] { return !issuesTitled("Support info collected").empty(); }, 5000));
    // Clearing the package folder through the link would have deleted this file.
    EXPECT_TRUE(elsewhere.getChildFile("keep.txt").existsAsFile());
    EXPECT_TRUE(archive().existsAsFile());
}

TEST_F(SupportPackage, IllFormedTextInTheLogIsCopiedWithReplacementCharacters)
{
    // A line cut short inside a character, a byte of another encoding and
    // zeros a crash left, then a line of the logger's own.
    const char bytes[] = "cut short \xE2\x82 and latin \xE9 here\n\0\0\0\n";
    // sizeof counts the zeros inside the text, where strlen would stop; the 1 taken off is the
    // closing terminator.
    ASSERT_TRUE(getLogFile().appendData(bytes, sizeof(bytes) - 1));
    {
        // Comes after the zeros on purpose: a copy that took them for the end of the text would
        // lose this line.
        auto line = pi()->log();
        line << QXVLogLevel::WARN << "after the bad line";
    }
    collect();
    ASSERT_TRUE(dispatchUntil([&] { return !issuesTitled("Support info collected").empty(); }, 5000));
    const auto entries = readArchive(archive());
    const auto* log = findEntry(entries, "Tessaly.log");
    ASSERT_NE(log, nullptr);
    // Built from pointer and length, so that a zero in the data does not cut the text short.
    const std::string text(static_cast<const char*>(log->data.getData()), log->data.getSize());
    // EF BF BD is the replacement character in UTF-8. The two checks meet around the cut
    // character, so its two bytes may turn into one replacement or two.
    EXPECT_NE(text.find("cut short \xEF\xBF\xBD"), std::string::npos);
    EXPECT_NE(text.find("\xBD and latin \xEF\xBF\xBD here"), std::string::npos);
    EXPECT_NE(text.find("after the bad line"), std::string::npos);
}

TEST_F(SupportPackage, ALargeDatabaseIsCopiedWholeWhileWrittenAndTheMessageThreadRuns)
{
    // About 50 MB of rows in the live database, then a writer that goes on
    // committing numbered rows on a connection of its own.
    const auto path = pi()->getDatabaseManager()->getDatabasePath().toStdString();
    {
        // Waits up to 5 seconds for a lock held by the processor's own connection instead of
        // failing at once.
        SQLite::Database db(path, SQLite::OPEN_READWRITE, 5000);
        db.exec("CREATE TABLE probe_rows (id INTEGER PRIMARY KEY, payload BLOB)");
        db.exec("CREATE TABLE probe_bulk (payload BLOB)");
        // One transaction for all 50 rows of 1,000,000 random bytes, which makes the 50,000,000
        // bytes that the size check below counts on.
        db.exec("BEGIN");
        for (int i = 0; i < 50; ++i)
            db.exec("INSERT INTO probe_bulk VALUES (randomblob(1000000))");
        db.exec("COMMIT");
    }
    std::atomic<bool> stop{false};
    std::atomic<int> committed{0};
    std::thread writer(
        [&]
        {
            SQLite::Database db(path, SQLite::OPEN_READWRITE, 5000);
            SQLite::Statement insert(db, "INSERT INTO probe_rows (id, payload) VALUES (?, randomblob(2000))");
            // Ids run from 1 without gaps and each insert commits by itself, so at any commit the
            // row count equals the highest id.
            for (int id = 1; !stop; ++id)
            {
                insert.bind(1, id);
                insert.exec();
                insert.reset();
                // Set after the insert has finished, so the number never runs ahead of what the
                // database holds.
                committed = id;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    ASSERT_TRUE(dispatchUntil([&] { return committed > 20; }, 5000));

    // A 50 ms timer on the message thread, its gaps measured.
    struct Ticker : juce::Timer
    {
        double last = juce::Time::getMillisecondCounterHiRes(), longestGap = 0;
        int ticks = 0;
        void timerCallback() override
        {
            const auto now = juce::Time::getMillisecondCounterHiRes();
            // A blocked message thread delays the callback: a stall of 500 ms shows as a gap of at
            // least that length and breaks the 400 ms limit.
            longestGap = std::max(longestGap, now - last);
            last = now;
            ++ticks;
        }
    } ticker;
    ticker.startTimer(50);
    // Read before the collection starts, so these rows must all be in the copy.
    const int committedBefore = committed;
    collectSupportPackage(pi(), {}, -1);
    // The timer can tick only while this wait runs the message loop, so the count below depends on
    // it.
    ASSERT_TRUE(jobsDone());
    ticker.stopTimer();
    // The writer leaves its loop only on this flag; joining first would wait forever.
    stop = true;
    writer.join();
    EXPECT_GE(ticker.ticks, 2);
    EXPECT_LT(ticker.longestGap, 400.0) << "the message thread kept running";

    const auto entries = readArchive(archive());
    const auto* database = findEntry(entries, "brenvik.db");
    ASSERT_NE(database, nullptr);
    EXPECT_GT(database->data.getSize(), 50u * 1000u * 1000u);
    const auto copy = folders.root().getChildFile("extracted.db");
    ASSERT_TRUE(copy.replaceWithData(database->data.getData(), database->data.getSize()));
    SQLite::Database opened(copy.getFullPathName().toStdString(), SQLite::OPEN_READONLY);
    EXPECT_EQ(opened.execAndGet("PRAGMA integrity_check").getString(), "ok");
    EXPECT_EQ(opened.execAndGet("SELECT count(*) FROM probe_bulk").getInt(), 50);
    // Every row committed before the collection, and no gap: one snapshot.
    const int rows = opened.execAndGet("SELECT count(*) FROM probe_rows").getInt();
    EXPECT_GE(rows, committedBefore);
    // A copy that mixed older and newer pages could hold a highest id of 40 with only 38 rows.
    EXPECT_EQ(opened.execAndGet("SELECT max(id) FROM probe_rows").getInt(), rows);
}

TEST_F(SupportPackage, ClosingThePluginWhileTheJobRunsShowsNothingAndLeavesNothingRunning)
{
    // With the editor open, as a user closes the host's window and the plug-in.
    instance->openEditor();
    // Worked out now because the name needs the logger, which is gone once the instance is reset.
    const auto folder = supportFolder().getChildFile(packageName());
    collectSupportPackage(pi(), {}, -1);
    // The editor goes before the processor it belongs to, while the job may still be running.
    instance->closeEditor();
    instance.reset();
    // What was posted finds no processor and does nothing.
    runMessageLoopFor(50);
    // Stopped or done, the job left no package folder behind.
    EXPECT_FALSE(folder.exists());
}
