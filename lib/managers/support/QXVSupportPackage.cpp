/*
 * Gathers diagnostic files into a working folder and packs them into one zip archive.
 * collectSupportPackage reads the live objects once and fills a Request with paths, names and XML,
 * so the Job it queues need not touch the preset state. The Job waits for its turn, has build
 * copy, clean and archive the files, and on success posts the folder view and the notice to the
 * message thread. Files are written under a temporary name and renamed when complete, so an
 * interrupted step leaves no half-written target. A stop request is polled through shouldStop
 * between and inside the long steps, and a file that cannot be copied does not end the collection.
 */
#include "QXVSupportPackage.h"

#include "constants/QXVVersion.h"
#include "core/QXVLog.h"
#include "core/QXVSupportFolders.h"
#include "core/QXVUtf8.h"
#include "managers/content/QXVDiskPermissions.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/notices/QXVIssues.h"
#include "managers/presets/QXVPresetActions.h"
#include "managers/presets/QXVPresetManager.h"
#include "managers/presets/QXVSubPresetActions.h"
#include "managers/session/QXVGlobalInfo.h"
#include "managers/session/QXVLogger.h"
#include "managers/session/QXVSiteLinks.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"

#include <SQLiteCpp/Backup.h>
#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <cctype>
#include <chrono>
#include <mutex>
#include <thread>

namespace QXVSupportPackage
{
namespace
{
// A null processor drops the text, so callers need no check of their own when build runs on files
// alone.
void warn(QXVProcessorInterface* processor, const juce::String& text)
{
    if (processor == nullptr)
        return;
    auto stream = processor->log();
    stream << QXVLogLevel::WARN << text;
    stream.flush();
}

// Writes the target through a hidden temporary file beside it, renamed into
// place only when everything was written.
bool writeThroughTemporary(const juce::File& target, const std::function<bool(juce::OutputStream&)>& write)
{
    juce::TemporaryFile temporary(target, juce::TemporaryFile::useHiddenFile);
    {
        // The inner scope closes the stream before the rename below. On an early return the
        // TemporaryFile destructor deletes the partial file, and an existing target stays as it
        // was.
        juce::FileOutputStream out(temporary.getFile());
        if (!out.openedOk() || !write(out))
            return false;
        // The stream buffers its writes, so a full disk may show only once the buffer is flushed;
        // the status is therefore read after the flush.
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
}

// Copies a plain file into the folder under the name (through a temporary
// file); a missing source or a folder is left out without a word.
void copyInto(QXVProcessorInterface* processor, const juce::File& source, const juce::File& folder,
              const juce::String& storedName)
{
    if (source == juce::File() || !source.existsAsFile())
        return;
    juce::TemporaryFile temporary(folder.getChildFile(storedName), juce::TemporaryFile::useHiddenFile);
    if (!source.copyFileTo(temporary.getFile()) || !temporary.overwriteTargetFileWithTemporary())
        warn(processor, "Failed to copy support file: " + source.getFileName());
}

// Copies a text file into the folder under the name with the cleaning
// applied (read under the lock when one is given); a missing source is left
// out without a word.
void copyCleaned(QXVProcessorInterface* processor, const juce::File& source, const juce::File& folder,
                 const juce::String& storedName, juce::CriticalSection* readLock,
                 juce::String (*clean)(const juce::String&))
{
    if (source == juce::File() || !source.existsAsFile())
        return;
    // The whole file is loaded first, and only the load happens under the lock. Cleaning and
    // writing come after its release, so whoever shares the lock waits for one read and not for
    // the whole copy.
    juce::MemoryBlock bytes;
    bool read = false;
    {
        // ScopedLock needs some lock to hold; with none given, this local one stands in and
        // excludes nobody.
        juce::CriticalSection unshared;
        const juce::ScopedLock sl(readLock != nullptr ? *readLock : unshared);
        read = source.loadFileAsData(bytes);
    }
    const bool copied =
        read && writeThroughTemporary(folder.getChildFile(storedName),
                                      [&bytes, clean](juce::OutputStream& out)
                                      {
                                          // A log or settings file may hold ill-formed text (a line cut
                                          // short or zeros left by a crash, a hand edit in another
                                          // encoding): what follows is kept.
                                          const auto cleaned = clean(stringFromUntrustedFile(
                                              {static_cast<const char*>(bytes.getData()), bytes.getSize()}));
                                          return out.write(cleaned.toRawUTF8(), cleaned.getNumBytesAsUTF8());
                                      });
    if (!copied)
        warn(processor, "Failed to copy support file: " + source.getFileName());
}

// SQLite can leave a journal, a write-ahead log and a shared-memory file beside a database, named
// by adding a suffix to its full path. Deleting a file that does not exist does no harm, so this
// can run after success and failure alike.
void removeDatabaseFiles(const juce::File& file)
{
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        juce::File(file.getFullPathName() + suffix).deleteFile();
}

// An online backup of the live database into the target: one read
// transaction holds the source's snapshot across every step, so the copy is
// whole and consistent while other connections write. False on failure or
// when stopped (nothing is left behind then).
bool backUpDatabase(const juce::String& sourcePath, const juce::File& target,
                    const std::function<bool()>& shouldStop)
{
    // The copy is built under a temporary name and takes the target's name only when every page
    // has arrived, so a stop or an error leaves no partial database in the package.
    juce::TemporaryFile temporary(target, juce::TemporaryFile::useHiddenFile);
    const auto copy = temporary.getFile();
    bool done = false;
    try
    {
        // Opened read-only, so collecting support data cannot change the user's database. SQLite
        // waits up to 5000 ms for a lock held by another connection before it reports busy.
        SQLite::Database source(sourcePath.toStdString(), SQLite::OPEN_READONLY, 5000);
        // A plain BEGIN is deferred and takes no snapshot yet. The first read does that, which is
        // the only purpose of the SELECT below; its result is not used. Without the open
        // transaction, a write from another connection between two steps could make the backup
        // start over.
        source.exec("BEGIN");
        source.exec("SELECT count(*) FROM sqlite_master");
        {
            SQLite::Database destination(copy.getFullPathName().toStdString(),
                                         SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            {
                // The scopes nest on purpose: the backup handle must be finished before the
                // journal mode of the destination is changed, and the destination must be closed
                // before its file is renamed.
                SQLite::Backup backup(destination, source);
                int busyRounds = 0;
                for (;;)
                {
                    if (shouldStop())
                        break;
                    // Copies at most 1024 pages per step, so shouldStop is asked again after each
                    // portion, however large the database is.
                    const int result = backup.executeStep(1024);
                    if (result == SQLITE_DONE)
                    {
                        done = true;
                        break;
                    }
                    // Busy and locked are passing states and are tried again; other errors arrive
                    // as exceptions and end in the catch below. After an ordinary successful step
                    // the loop goes straight on without sleeping.
                    if (result == SQLITE_BUSY || result == SQLITE_LOCKED)
                    {
                        // The count runs over the whole backup and is not reset by a good step.
                        // With 500 pauses of 10 ms, the backup spends about 5 seconds sleeping at
                        // most before it gives up with done still false.
                        if (++busyRounds > 500)
                            break;
                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    }
                }
            }
            // The copy stands alone: no journal beside it.
            if (done)
                destination.exec("PRAGMA journal_mode=DELETE");
        }
        source.exec("COMMIT");
    }
    catch (const std::exception&)
    {
        // An exception may come after done was set, for example from the journal change or the
        // COMMIT, so the flag is taken back and the copy is not renamed into place.
        done = false;
    }
    if (done)
        done = temporary.overwriteTargetFileWithTemporary();
    // Runs on every path. After a successful rename the temporary name is already gone, and only
    // side files could remain under it.
    removeDatabaseFiles(copy);
    return done;
}

// A file's bytes for the archive, ending in a read error once the job is
// asked to stop (the archive is then abandoned).
class StoppableFileStream : public juce::InputStream
{
public:
    StoppableFileStream(std::unique_ptr<juce::FileInputStream> input, const std::function<bool()>& stop)
        : in(std::move(input)), shouldStop(stop)
    {
    }
    juce::int64 getTotalLength() override { return in->getTotalLength(); }
    bool isExhausted() override { return in->isExhausted(); }
    int read(void* destination, int maxBytes) override
    {
        // A negative count is a read error to the zip builder, which then gives up. This lets a
        // stop take effect in the middle of a large file instead of after it.
        if (shouldStop())
            return -1;
        return in->read(destination, maxBytes);
    }
    juce::int64 getPosition() override { return in->getPosition(); }
    bool setPosition(juce::int64 position) override { return in->setPosition(position); }

private:
    std::unique_ptr<juce::FileInputStream> in;
    // Held by reference: the caller's function must outlive the stream. It does in writeArchive,
    // where the builder that owns the streams is a local variable.
    const std::function<bool()>& shouldStop;
};

// The archive of the folder's plain files, through a temporary file. Sizes
// the format cannot hold (4 GiB and more) fail it.
bool writeArchive(const juce::File& folder, const juce::File& archive,
                  const std::function<bool()>& shouldStop)
{
    // A directory standing under the archive's name is refused before any work is done.
    if (archive.isDirectory())
        return false;
    auto files = folder.findChildFiles(juce::File::findFiles, false, "*");
    juce::ZipFile::Builder builder;
    juce::int64 total = 0;
    for (const auto& file : files)
    {
        // Each file is opened here and stays open until the builder is destroyed, since the data
        // is read only when writeToStream runs. A single file that cannot be opened fails the
        // whole archive.
        auto input = file.createInputStream();
        if (input == nullptr)
            return false;
        total += file.getSize();
        // The zip format's plain size and offset fields are 32 bits wide. Both the single file and
        // the running sum are checked: two files of 3 GiB each pass the first test, but their sum
        // of 6 GiB fails the second.
        if (file.getSize() >= 0xffffffffLL || total >= 0xffffffffLL)
            return false;
        // The builder takes ownership of the raw stream pointer. Only the file name is stored, so
        // the entries lie at the top level of the archive.
        builder.addEntry(new StoppableFileStream(std::move(input), shouldStop), 9, file.getFileName(),
                         file.getLastModificationTime());
    }
    juce::TemporaryFile temporary(archive, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out(temporary.getFile(), 16384);
        if (!out.openedOk() || !builder.writeToStream(out, nullptr))
            return false;
        out.flush();
        // The finished size is checked as well, since headers are added to the data and deflate
        // can slightly enlarge data that does not compress.
        if (out.getStatus().failed() || out.getPosition() >= 0xffffffffLL)
            return false;
    }
    // One last question before the rename: a stop that arrives after the writing still leaves an
    // earlier archive of the same name in place.
    return !shouldStop() && temporary.overwriteTargetFileWithTemporary();
}

// Upper-casing and dropping separators makes one word cover many spellings: "api_key", "Api-Key"
// and "api.key" all become "APIKEY". The match is on any part of the name, so "tokenCount" counts
// as secret too; a doubtful name is removed rather than kept.
bool isSecretName(const juce::String& name)
{
    const auto upper = name.toUpperCase().removeCharacters("_-.:");
    for (const char* word :
         {"TOKEN", "PASSWORD", "PASSWD", "SECRET", "APIKEY", "ACCESSKEY", "PRIVATEKEY", "SESSIONKEY",
          "LICENSEKEY", "LICENCEKEY", "CREDENTIAL", "COOKIE", "EMAIL", "AUTHORIZATION", "BEARER"})
        if (upper.contains(word))
            return true;
    return false;
}

bool holdsEmailAddress(const juce::String& value)
{
    const int at = value.indexOfChar('@');
    return at > 0 && value.indexOfChar(at, '.') > at + 1;
}

// One collection at a time in the process: two would share a package folder.
std::mutex& collectionLock()
{
    // A function-local static is created on first use, and the language makes that creation
    // thread-safe, so two jobs starting together still get the same mutex.
    static std::mutex lock;
    return lock;
}
} // namespace

// The date has no time of day: two collections on one day with the same version and tag get the
// same name. The later one then clears the earlier working folder and replaces the earlier
// archive.
juce::String packageName(const juce::String& versionText, juce::Time localNow, const juce::String& tag)
{
    return "Tessaly_" + versionText + "_" + localNow.formatted("%Y-%m-%d") + "_" + tag;
}

// Characters a file name cannot hold are dropped: "Lead/Pad" gives "LeadPad.xml", while "Bass.XML"
// keeps its ending. An empty name gives ".xml".
juce::String stateFileName(const juce::String& stateName)
{
    auto name = juce::File::createLegalFileName(stateName);
    if (!name.endsWithIgnoreCase(".xml"))
        name << ".xml";
    return name;
}

// Scans for '=' instead of parsing XML, so damaged settings text can still be processed and
// everything not replaced stays byte for byte. From each '=' it looks back for the name and ahead
// for the quoted value. For a_token="xy" b="c" the quotes are at 8 and 11: the text up to and
// including 8 is copied, then "[removed]", and copying resumes at 11, which gives
// a_token="[removed]" b="c".
juce::String removeSecrets(const juce::String& settingsText)
{
    // Byte-wise over UTF-8: names, '=' and quotes are ASCII.
    const auto text = settingsText.toStdString();
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    const auto isNameByte = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-' || c == '.' ||
               c == ':';
    };
    std::string result;
    result.reserve(text.size());
    size_t copiedUpTo = 0;
    for (size_t equals = text.find('='); equals != std::string::npos; equals = text.find('=', equals + 1))
    {
        size_t nameEnd = equals;
        while (nameEnd > 0 && isSpace(text[nameEnd - 1]))
            --nameEnd;
        size_t nameStart = nameEnd;
        while (nameStart > 0 && isNameByte(text[nameStart - 1]))
            --nameStart;
        size_t open = equals + 1;
        while (open < text.size() && isSpace(text[open]))
            ++open;
        // Passes over an '=' that has no name before it or no quoted value after it, such as one
        // in running text. The scan then goes on from the next '='.
        if (nameStart == nameEnd || nameStart < copiedUpTo || open >= text.size() ||
            (text[open] != '"' && text[open] != '\''))
            continue;
        const size_t close = text.find(text[open], open + 1);
        // A quote that is never closed leaves no value to judge; the scan ends and the rest is
        // copied unchanged by the final append.
        if (close == std::string::npos)
            break;
        const auto name = juce::String(text.substr(nameStart, nameEnd - nameStart));
        const auto value = juce::String::fromUTF8(text.data() + open + 1, static_cast<int>(close - open - 1));
        if (isSecretName(name) || holdsEmailAddress(value))
        {
            result.append(text, copiedUpTo, open + 1 - copiedUpTo);
            result.append("[removed]");
            // Points at the closing quote itself, so the quote is copied with the next piece and
            // the attribute stays well formed.
            copiedUpTo = close;
        }
        // Continues behind the value, so an '=' inside it, as in url="a?b=c", is not taken for
        // another attribute.
        equals = close;
    }
    result.append(text, copiedUpTo, std::string::npos);
    return juce::String::fromUTF8(result.data(), static_cast<int>(result.size()));
}

juce::String removeAddresses(const juce::String& logText)
{
    const auto text = logText.toStdString();
    const auto isLocal = [](char c)
    {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '_' || c == '%' ||
               c == '+' || c == '-';
    };
    const auto isDomain = [](char c)
    { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '-'; };
    std::string result;
    result.reserve(text.size());
    size_t copiedUpTo = 0;
    for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + 1))
    {
        size_t start = at;
        // Stops at copiedUpTo so that an address never reaches back into text already replaced;
        // otherwise the length start - copiedUpTo below would wrap around.
        while (start > copiedUpTo && isLocal(text[start - 1]))
            --start;
        size_t end = at + 1;
        while (end < text.size() && isDomain(text[end]))
            ++end;
        // A full stop or hyphen at the end belongs to the sentence and not to the domain, so it is
        // given back to the text.
        while (end > at + 1 && (text[end - 1] == '.' || text[end - 1] == '-'))
            --end;
        const auto domain = text.substr(at + 1, end - at - 1);
        const auto dot = domain.find('.');
        // Without a local part or a dot inside the domain it is no address: "user@localhost" and a
        // lone '@' stay in the log.
        if (start == at || dot == std::string::npos || dot == 0 || dot + 1 >= domain.size())
            continue;
        result.append(text, copiedUpTo, start - copiedUpTo);
        result.append("[removed]");
        copiedUpTo = end;
        // The loop header adds one, so the next search begins exactly at end.
        at = end - 1;
    }
    result.append(text, copiedUpTo, std::string::npos);

    // Bearer tokens, should one ever reach a line.
    std::string out;
    out.reserve(result.size());
    copiedUpTo = 0;
    static const std::string bearer = "Bearer ";
    for (size_t at = result.find(bearer); at != std::string::npos; at = result.find(bearer, at + 1))
    {
        // The token runs to the next white space or quote, which keeps the closing quote of a
        // quoted header in the log: "Bearer abc" becomes "Bearer [removed]".
        size_t end = at + bearer.size();
        while (end < result.size() && !std::isspace(static_cast<unsigned char>(result[end])) &&
               result[end] != '"' && result[end] != '\'')
            ++end;
        if (end == at + bearer.size())
            continue;
        out.append(result, copiedUpTo, at + bearer.size() - copiedUpTo);
        out.append("[removed]");
        copiedUpTo = end;
        at = end - 1;
    }
    out.append(result, copiedUpTo, std::string::npos);
    return juce::String::fromUTF8(out.data(), static_cast<int>(out.size()));
}

// Runs in a fixed order: folders, log, settings, database, corrupt backups, state, archive. The
// stop question is asked after the slower steps. Only missing disk access, a missing package
// folder, a failed archive or a stop ends it early.
Outcome build(QXVProcessorInterface* processor, const Request& request,
              const std::function<bool()>& shouldStop, juce::File& archive)
{
    if (shouldStop())
        return Outcome::stopped;
    // The product folder comes first, since the support folder lies inside it.
    getOrCreateFolder(request.productFolder, true);
    const auto support = getOrCreateFolder(request.supportFolder, true);
    if (processor != nullptr ? !dispatchDiskPermissionsIssue(processor, support) : !support.isDirectory())
        return Outcome::noDiskAccess;

    // The package folder is made anew; an old one (or whatever stands under
    // its name) goes first, links removed without following them.
    const auto folder = support.getChildFile(request.packageName);
    if (folder.isSymbolicLink() || folder.existsAsFile())
        folder.deleteFile();
    else if (folder.isDirectory())
        folder.deleteRecursively(false);
    if (request.packageName.isEmpty() || folder.createDirectory().failed() || !folder.isDirectory())
    {
        warn(processor, "Failed to create support package directory");
        return Outcome::noPackageFolder;
    }
    // Used wherever a stop is noticed once the package folder exists; it deletes the partly filled
    // folder so that nothing of the stopped collection stays on disk.
    const auto abandon = [&folder]
    {
        folder.deleteRecursively(false);
        return Outcome::stopped;
    };

    // The logger appends under its lock: the log's copy is never torn.
    copyCleaned(processor, request.logFile, folder, request.logFile.getFileName(), &getLogFileLock(),
                removeAddresses);
    // Stored under a fixed name, whatever the source file is called.
    copyCleaned(processor, request.settingsFile, folder, "global.settings", nullptr, removeSecrets);
    if (shouldStop())
        return abandon();

    const juce::File database(request.databasePath);
    if (request.databasePath.isNotEmpty() && request.databasePath != ":memory:" && database.existsAsFile())
    {
        if (!backUpDatabase(request.databasePath, folder.getChildFile("brenvik.db"), shouldStop))
        {
            // backUpDatabase returns false both for a stop and for a failure, so the question is
            // asked again to tell them apart. A real failure is only logged, and the package goes
            // on without the database.
            if (shouldStop())
                return abandon();
            warn(processor, "Failed to copy support file: " + database.getFileName());
        }
    }

    auto backups =
        request.productFolder.findChildFiles(juce::File::findFiles, false, "brenvik_corrupt_backup*");
    backups.sort();
    for (const auto& backup : backups)
        copyInto(processor, backup, folder, backup.getFileName());

    if (request.state != nullptr)
        writeThroughTemporary(folder.getChildFile(stateFileName(request.stateName)),
                              [&request](juce::OutputStream& out)
                              {
                                  // writeTo reports no result here, so the lambda returns true and
                                  // a failed write is found by writeThroughTemporary through the
                                  // stream's status.
                                  request.state->writeTo(out, juce::XmlElement::TextFormat());
                                  return true;
                              });
    if (shouldStop())
        return abandon();

    // The output parameter is set before the archive exists, so it names a finished file only when
    // the outcome is created.
    archive = support.getChildFile(request.packageName + ".zip");
    if (!writeArchive(folder, archive, shouldStop))
    {
        if (shouldStop())
            return abandon();
        warn(processor, "Failed to create support zip file");
        return Outcome::noArchive;
    }
    // The loose files are deleted only now, when the archive that holds them is in place.
    folder.deleteRecursively(false);
    return Outcome::created;
}

//==============================================================================
Job::Job(QXVProcessorInterface* processorInterface, Request requestToRun)
    : QXVProcessorAccess(processorInterface), QXVThreadPoolJobBase("Collect Support Info", 5),
      request(std::move(requestToRun))
{
}

// Waits for its turn, builds, and posts the follow-up. The lock is held until the function
// returns, so a second job starts building only after this one is done.
juce::ThreadPoolJob::JobStatus Job::runJob()
{
    std::unique_lock<std::mutex> turn(collectionLock(), std::defer_lock);
    // Polls every 20 ms instead of blocking on the mutex, so a job still waiting can be told to
    // exit. It then ends with the outcome at its initial value, stopped.
    while (!turn.try_lock())
    {
        if (shouldExit())
        {
            finished = true;
            return jobHasFinished;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    juce::File archive;
    const auto result = build(
        processorInterface, request, [this] { return shouldExit(); }, archive);
    outcome = result;
    auto* issues = processorInterface != nullptr ? processorInterface->getActionableIssueManager() : nullptr;
    if (result == Outcome::created && issues != nullptr && !shouldExit())
    {
        // The processor lives while its issue queue does: nothing is shown
        // for one that went in the meantime.
        juce::MessageManager::callAsync(
            [queue = juce::WeakReference<QXVActionableIssueManagerInterface>(issues),
             processor = processorInterface, archive]
            {
                if (queue.get() == nullptr)
                    return;
                QXVSiteLinks::revealInFileBrowser(archive);
                queueCollectedNotice(processor);
            });
    }
    // Set after the outcome, so whoever sees hasRun return true also reads the final outcome.
    finished = true;
    return jobHasFinished;
}

// Does nothing without a processor or an issue queue. One action opens the support page; the other
// is an empty function.
void queueCollectedNotice(QXVProcessorInterface* processor)
{
    auto* issues = processor != nullptr ? processor->getActionableIssueManager() : nullptr;
    if (issues == nullptr)
        return;
    auto notice = std::make_shared<QXVIssues::CancelConfirm>(
        processor, "Support info collected", "A .zip file has been saved and opened for you.",
        "Please share it with support.",
        [processor] { QXVSiteLinks::openWebPage(QXVSiteLinks::supportPage(processor->getGlobalInfo())); },
        std::function<void()>(), "Contact support", "Done");
    notice->icon = QXVIssues::bellIcon();
    issues->addIssue(notice, true, true);
}
} // namespace QXVSupportPackage

//==============================================================================
void collectSupportPackage(QXVProcessorInterface* processorInterface, const juce::String& subPresetKind,
                           int moduleNumber)
{
    // Without a processor or a job pool the call simply returns, and nothing is collected.
    if (processorInterface == nullptr)
        return;
    auto* pool = processorInterface->getThreadPoolManager();
    if (pool == nullptr)
        return;
    QXVSupportPackage::Request request;
    auto* logger = processorInterface->getLogger();
    request.packageName =
        QXVSupportPackage::packageName(getVersionText(), juce::Time::getCurrentTime(),
                                       logger != nullptr ? logger->getTag() : juce::String());
    request.productFolder = getProductSupportFolderPath();
    request.supportFolder = request.productFolder.getChildFile("Support");
    request.logFile = getLogFile();
    auto* settings = processorInterface->getGlobalInfo();
    // Without a settings object the usual file in the product folder is taken, so the settings can
    // still be included.
    request.settingsFile = settings != nullptr ? settings->getSettingsFile()
                                               : request.productFolder.getChildFile("global.settings");
    if (auto* database = processorInterface->getDatabaseManager())
        request.databasePath = database->getDatabasePath();

    // The state reads the live graph: built here, handed over as XML.
    if (auto* presets = processorInterface->getPresetManager())
    {
        juce::ValueTree state;
        // Module 0 is valid, and both arguments are needed to choose a single module; otherwise
        // the whole preset is taken. The kind serves only for this choice. If the module has no
        // valid node, state stays invalid and the package is collected without a state file.
        if (moduleNumber >= 0 && subPresetKind.isNotEmpty())
        {
            auto* graph = processorInterface->getAudioGraphManager();
            const auto node = graph != nullptr ? graph->getNodeStateTree(moduleNumber) : juce::ValueTree();
            if (node.isValid())
            {
                request.stateName = node.getProperty("SubPresetName").toString();
                state = presets->getSubPresetActions().createSubPresetTree(moduleNumber, request.stateName);
            }
        }
        else
        {
            presets->getPresetActions().createPresetState(state, true);
            request.stateName = presets->getPresetMeta().name;
        }
        if (state.isValid())
            request.state = state.createXml();
    }
    pool->addJob(std::make_shared<QXVSupportPackage::Job>(processorInterface, std::move(request)), {}, {});
}
