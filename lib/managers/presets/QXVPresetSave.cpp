/*
 * Saves the sound an instance holds as a preset XML file, records it in the content database and
 * keeps a per-file tag cache. A save starts on the message thread, where names, pack and target
 * are checked and the state is captured, and then joins a queue that a single job at a time
 * drains. The job writes a temporary file, moves it into place and only then touches the database,
 * so a database failure never costs the file. Results travel back to the message thread, which
 * updates the loaded preset's record and shows notices. A name that is already taken leads back to
 * the overwrite question.
 */
#include "QXVPresetSave.h"

#include "constants/QXVDefaultContent.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVVersion.h"
#include "core/QXVDiskSpace.h"
#include "core/QXVLog.h"
#include "core/QXVSupportFolders.h"
#include "managers/analytics/QXVAnalyticsManager.h"
#include "managers/content/QXVDiskPermissions.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/services/QXVDatabaseFavorites.h"
#include "managers/database_manager/services/QXVDatabaseRecords.h"
#include "managers/database_manager/services/QXVDatabaseTags.h"
#include "managers/database_manager/services/QXVDatabaseUserContent.h"
#include "managers/files/QXVPresetFiles.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/notices/QXVIssues.h"
#include "managers/presets/QXVPresetActions.h"
#include "managers/presets/QXVPresetManager.h"
#include "managers/session/QXVMessageManager.h"
#include "services/QXVProcessorInterface.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Test settings shared by the whole process. Readers copy what they need under the lock and call
// the functions after releasing it, because the mutex is not recursive and a recorder that called
// a setter would otherwise deadlock.
struct Hooks
{
    std::mutex lock;
    std::function<void(const juce::String&, const juce::String&)> failure;
    std::function<void(const juce::String&, const juce::String&)> alert;
    std::function<void(const juce::File&)> probe;
    bool failWrite = false, failRename = false;
    int firstPlacementWay = 0;
};
// A function-local static is built on first use and its initialisation is thread-safe, so the
// setters work before any save has run.
Hooks& hooks()
{
    static Hooks h;
    return h;
}

// Pool of the save job. The order of saves does not rest on this pool's thread count:
// saveJobRunning keeps it to one draining job at a time.
constexpr int fileWorkPool = 5;
} // namespace

void QXVPresetSaveTestHooks::setFailureRecorder(
    std::function<void(const juce::String&, const juce::String&)> r)
{
    const std::lock_guard<std::mutex> guard(hooks().lock);
    hooks().failure = std::move(r);
}

void QXVPresetSaveTestHooks::setAlertRecorder(std::function<void(const juce::String&, const juce::String&)> r)
{
    const std::lock_guard<std::mutex> guard(hooks().lock);
    hooks().alert = std::move(r);
}

// Both failures are simulated after a real temporary file has been made, so they exercise its
// removal and leave the target untouched.
void QXVPresetSaveTestHooks::setWriteFailure(bool failWrite, bool failRename)
{
    const std::lock_guard<std::mutex> guard(hooks().lock);
    hooks().failWrite = failWrite;
    hooks().failRename = failRename;
}

void QXVPresetSaveTestHooks::setFirstPlacementWay(int way)
{
    const std::lock_guard<std::mutex> guard(hooks().lock);
    hooks().firstPlacementWay = way;
}

void QXVPresetSaveTestHooks::setWriteProbe(std::function<void(const juce::File&)> probe)
{
    const std::lock_guard<std::mutex> guard(hooks().lock);
    hooks().probe = std::move(probe);
}

//==============================================================================
QXVPresetTagCache::QXVPresetTagCache(QXVProcessorInterface* processorInterface)
    : QXVProcessorAccess(processorInterface)
{
}

// Fills the cache once; threads that arrive during the fill wait for it, later calls return at
// once. The fill replaces the whole map, so whoever appends must call this first or the appended
// tags are lost. It takes the lock itself and must not be called with it held.
void QXVPresetTagCache::ensureBuilt()
{
    std::call_once(fillOnce,
                   [this]
                   {
                       bool fromDatabase = false;
                       auto filled = _fillFromDatabase(fromDatabase);
                       // The flag decides, not the size of the result: a database that lists
                       // presets of which none exists on disk gives an empty cache, and the
                       // folders are not read.
                       if (!fromDatabase)
                           filled = _fillFromFiles();
                       {
                           const std::lock_guard<std::mutex> guard(lock);
                           entries = std::move(filled);
                       }
                       // Set after the entries are in place, so a true isBuilt() means the filled
                       // map can already be read.
                       built = true;
                   });
}

// Leaves `used` as it was when a database service is unavailable, the count fails or there are no
// presets; the caller then reads the files instead.
std::map<juce::File, juce::StringArray> QXVPresetTagCache::_fillFromDatabase(bool& used)
{
    std::map<juce::File, juce::StringArray> filled;
    auto* database = processorInterface != nullptr ? processorInterface->getDatabaseManager() : nullptr;
    auto* records = database != nullptr ? database->getRecords() : nullptr;
    auto* tags = database != nullptr ? database->getTags() : nullptr;
    if (records == nullptr || tags == nullptr || records->getAccess() == nullptr)
        return filled;
    auto& access = *records->getAccess();
    if (access.getCount<QXVDBPreset>().value_or(0) < 1)
        return filled;
    used = true;
    for (const auto& row : access.getAll<QXVDBPreset>(""_sql).value_or(std::vector<QXVDBPreset>()))
    {
        const auto path = juce::String::fromUTF8(row.path.c_str());
        // "content_folder" and other relative paths name no file of their own.
        if (!juce::File::isAbsolutePath(path))
            continue;
        const juce::File file(path);
        if (!file.existsAsFile())
            continue;
        // The entry is made even when the row has no tags, so hasEntry() is true for it. Two rows
        // with the same path add their tags to one entry.
        auto& entry = filled[file];
        for (const auto& tag : tags->getTagsForRecord(row).value_or(std::vector<QXVDBTag>()))
            entry.add(juce::String::fromUTF8(tag.name.c_str()).toUpperCase());
    }
    return filled;
}

std::map<juce::File, juce::StringArray> QXVPresetTagCache::_fillFromFiles()
{
    std::map<juce::File, juce::StringArray> filled;
    for (const auto& folder : listUserPresetPackFolders())
        for (const auto& path : listPresetFiles(folder))
        {
            const juce::File file(path);
            filled[file].addArray(readPresetFileTags(file));
        }
    return filled;
}

bool QXVPresetTagCache::isBuilt() const
{
    return built.load();
}

// Tags are stored upper-cased, as the database fill stores them: "Warm" becomes "WARM". The entry
// is created even for an empty tag list.
void QXVPresetTagCache::append(const juce::File& file, const juce::StringArray& tags)
{
    const std::lock_guard<std::mutex> guard(lock);
    auto& entry = entries[file];
    for (const auto& tag : tags)
        entry.add(tag.toUpperCase());
}

// Returns a copy taken under the lock, so the caller's list does not change when another thread
// appends. An unknown file and a file without tags both give an empty list; hasEntry() tells them
// apart.
juce::StringArray QXVPresetTagCache::getTags(const juce::File& file) const
{
    const std::lock_guard<std::mutex> guard(lock);
    const auto found = entries.find(file);
    return found != entries.end() ? found->second : juce::StringArray();
}

bool QXVPresetTagCache::hasEntry(const juce::File& file) const
{
    const std::lock_guard<std::mutex> guard(lock);
    return entries.count(file) != 0;
}

int QXVPresetTagCache::getNumEntries() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return static_cast<int>(entries.size());
}

//==============================================================================
namespace
{
// How the finished temporary file gets the target's name: over whatever is there, or only if the
// name is free.
enum class Placement
{
    replace,
    newName
};

// A file system without a rename that refuses to replace answers one of these.
bool renameCannotRefuse(int error)
{
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP;
}

// A file system without hard links answers one of these.
bool cannotLink(int error)
{
    return error == EPERM || error == EOPNOTSUPP || error == ENOTSUP || error == ENOSYS;
}

// Gives the complete temporary file the target's name without replacing
// anything: 0, or the errno (EEXIST when a file holds the name). The first
// way the file system offers: a rename that refuses to replace; a hard link
// (link() refuses a name that exists); else the name claimed by an exclusive
// create (an empty file meanwhile, which readers skip) and renamed over.
int placeUnderFreeName(const juce::File& temporary, const juce::File& target, int firstWay)
{
    // getFullPathName() returns a reference to the File's own string, so these pointers stay valid
    // as long as the two File arguments do.
    const auto* from = temporary.getFullPathName().toRawUTF8();
    const auto* to = target.getFullPathName().toRawUTF8();
    // firstWay picks the entry point: 0 starts with the rename, 1 with the hard link, 2 or more
    // goes straight to the claim. Control falls to the next way only when the file system lacks
    // the current one; any other error, EEXIST included, ends the attempt.
    if (firstWay <= 0)
    {
        // Test and rename are one atomic step in the kernel. An exists() check followed by a plain
        // rename would leave a gap in which another process's file could be overwritten.
        if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
            return 0;
        if (const int error = errno; !renameCannotRefuse(error))
            return error;
    }
    if (firstWay <= 1)
    {
        // The temporary name is dropped by the caller.
        if (::link(from, to) == 0)
            return 0;
        if (const int error = errno; !cannotLink(error))
            return error;
    }
    // O_EXCL lets only one of several competing savers create the name; the others get EEXIST. The
    // rename that follows therefore replaces the empty file made here.
    const int claim = ::open(to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (claim < 0)
        return errno;
    ::close(claim);
    if (::rename(from, to) == 0)
        return 0;
    // Kept before unlink(), which may set errno itself.
    const int error = errno;
    ::unlink(to); // only the empty file of this claim
    return error;
}

// Why a write failed: a full disk above all (its failures read as any other).
juce::String failureReason(const juce::File& target, const juce::String& what)
{
    // The text doubles as a marker: raisePresetSaveFailedNotice() compares the reason with
    // fullReason to choose between the notice and the alert.
    if (QXVDiskSpace::isFull(target.getParentDirectory()))
        return QXVDiskSpace::fullReason;
    return what;
}

// Common path of both writers: make the folder, write a hidden temporary file completely, then
// move it to the target. The target's name is touched only in the last step, so a failure before
// that leaves an existing preset as it was.
QXVNewPresetFileResult writeXmlFile(const juce::XmlElement& xml, const juce::File& target,
                                    Placement placement, juce::String* reason)
{
    // Sets `reason` only for a failure; on success and for a taken name the caller's text stays as
    // it was passed in.
    const auto fail = [&](const juce::String& what)
    {
        if (reason != nullptr)
            *reason = failureReason(target, what);
        return QXVNewPresetFileResult::failed;
    };
    bool failWrite = false, failRename = false;
    int firstWay = 0;
    std::function<void(const juce::File&)> probe;
    {
        const std::lock_guard<std::mutex> guard(hooks().lock);
        failWrite = hooks().failWrite;
        failRename = hooks().failRename;
        firstWay = hooks().firstPlacementWay;
        probe = hooks().probe;
    }
    // Runs outside the lock and before anything is created, so a file that the probe puts at the
    // target is met by the placement step, as one from a competing save would be.
    if (probe)
        probe(target);
    if (!target.getParentDirectory().createDirectory())
        return fail("its folder could not be made");
    // Created beside the target, which keeps the final rename within one file system. Its
    // destructor deletes whatever is left under the temporary name, and that covers every early
    // return below.
    juce::TemporaryFile temporary(target, juce::TemporaryFile::useHiddenFile);
    {
        // The scope closes the stream before the file is moved. Output is buffered, so an error
        // such as a full disk may appear only at flush(); the status is checked after it for that
        // reason.
        juce::FileOutputStream out(temporary.getFile());
        if (!out.openedOk())
            return fail("the file could not be made: " + out.getStatus().getErrorMessage());
        xml.writeTo(out, juce::XmlElement::TextFormat());
        out.flush();
        if (out.getStatus().failed())
            return fail("the write failed: " + out.getStatus().getErrorMessage());
        if (failWrite)
            return fail("the write failed");
    }
    if (failRename)
        return fail("the file could not be renamed into place");
    if (placement == Placement::replace)
        return temporary.overwriteTargetFileWithTemporary()
                   ? QXVNewPresetFileResult::written
                   : fail("the file could not be renamed into place");
    // (The temporary file's name, when it is still there, goes with `temporary`.)
    const int error = placeUnderFreeName(temporary.getFile(), target, firstWay);
    if (error == 0)
        return QXVNewPresetFileResult::written;
    // Not a failure: no reason is set, and the save job turns this answer into the overwrite
    // question.
    if (error == EEXIST)
        return QXVNewPresetFileResult::nameTaken;
    return fail("the file could not take its name: " + juce::String(std::strerror(error)));
}
} // namespace

// A replacing write never answers nameTaken, so true or false tells the whole result.
bool writePresetXmlFile(const juce::XmlElement& xml, const juce::File& target, juce::String* reason)
{
    return writeXmlFile(xml, target, Placement::replace, reason) == QXVNewPresetFileResult::written;
}

QXVNewPresetFileResult writeNewPresetXmlFile(const juce::XmlElement& xml, const juce::File& target,
                                             juce::String* reason)
{
    return writeXmlFile(xml, target, Placement::newName, reason);
}

void raisePresetSaveFailedNotice(QXVProcessorInterface* processorInterface, const juce::File& target,
                                 const juce::String& reason)
{
    // The recorder is copied and called outside the lock. It runs in addition to the message to
    // the user, not in its place.
    std::function<void(const juce::String&, const juce::String&)> recorder;
    {
        const std::lock_guard<std::mutex> guard(hooks().lock);
        recorder = hooks().failure;
    }
    if (recorder)
        recorder(target.getFullPathName(), reason);
    // Any reason other than a full disk gets the alert that points to folder permissions. The full
    // disk goes through the issue manager, and without an interface or an issue manager nothing is
    // shown for it.
    if (reason != QXVDiskSpace::fullReason)
    {
        showPresetSaveFailedAlert(target.getFullPathName());
        return;
    }
    if (processorInterface != nullptr)
        if (auto* issues = processorInterface->getActionableIssueManager())
            issues->addIssue(QXVIssues::presetNotSavedNotice(processorInterface, target), true, true);
}

void showPresetSaveFailedAlert(const juce::String& path)
{
    const juce::String title = "Unable To Save Preset File";
    const auto text = "Please Check Folder Permissions or Contact Support \n\n File Path: " + path;
    // Callers may be on the save job's thread, and a message box belongs on the message thread.
    // Title and text are captured by value because this function has returned by the time the
    // lambda runs.
    juce::MessageManager::callAsync(
        [title, text]
        {
            std::function<void(const juce::String&, const juce::String&)> recorder;
            {
                const std::lock_guard<std::mutex> guard(hooks().lock);
                recorder = hooks().alert;
            }
            // With a recorder set no box is opened, so a test need not dismiss one.
            if (recorder)
            {
                recorder(title, text);
                return;
            }
            juce::NativeMessageBox::showAsync(
                juce::MessageBoxOptions().withTitle(title).withMessage(text).withButton("OK").withIconType(
                    juce::MessageBoxIconType::NoIcon),
                nullptr);
        });
}

//==============================================================================
namespace
{
// A written preset whose tags could not be the loaded preset's: the log and the notices say so.
void raiseUnreadTagsNotice(QXVProcessorInterface* processor, const QXVUnreadPresetTags& unread,
                           const juce::File& target, bool tagged)
{
    // Runs on the message thread, from the save job's closing callback. The log line is written
    // even when there is no issue manager to show the notice.
    if (processor == nullptr)
        return;
    const auto saved = target.getFileNameWithoutExtension();
    const auto loaded = "the loaded preset \"" + unread.presetName + "\"";
    processor->log() << QXVLogLevel::WARN << "Preset saved "
                     << (unread.fromFile ? "with the tags that the file of " + loaded + " holds"
                                         : "without the tags of " + loaded)
                     << " (" << unread.reason << "): " << target.getFullPathName();
    auto* issues = processor->getActionableIssueManager();
    if (issues == nullptr)
        return;
    // Example: "Pad" is loaded, its tags could not be read from either source, and "Pad 2" was
    // saved with one chosen tag. The text then says that "Pad 2" was saved with only the tags you
    // chose; with no chosen tag it ends in "without them".
    const auto text =
        unread.fromFile
            ? "The library could not be read, so \"" + saved +
                  "\" was saved with the tags that the file of \"" + unread.presetName + "\" holds."
            : "The tags of \"" + unread.presetName + "\" could not be read (" + unread.reason + "), so \"" +
                  saved + "\" was saved " + (tagged ? "with only the tags you chose." : "without them.");
    const juce::String question =
        unread.fromFile ? "If its tags are not right, choose them in the save view and save it again."
                        : "Choose its tags in the save view and save it again.";
    issues->addIssue(std::make_shared<QXVIssues::Notification>(processor, "Preset tags not read", text,
                                                               question, QXVIssues::warningTriangleIcon()),
                     true, true);
}

// Returns the characters that bar the name from being a folder name, or an empty string when it
// can be used. "." and ".." are returned whole, since they would lead to the presets folder itself
// or its parent.
juce::String packFolderProblem(const juce::String& packName)
{
    if (packName == "." || packName == "..")
        return packName;
    juce::String held = findIllegalNameCharacters(packName);
    // A separator would turn one pack name into a nested path: "a/b" would name folder "b" inside
    // "a". It is added only if the general check has not reported it already.
    for (const auto* c : {"/", "\\"})
        if (packName.contains(c) && !held.contains(c))
            held << c;
    return held;
}

// The folder of a user pack: the subfolder of "Presets" whose upper-cased
// name is the pack id, the first in natural order; else `fallback`.
juce::File packFolderFor(const juce::String& packId, const juce::String& fallback)
{
    // `packId` must already be upper-cased, or no folder matches: "PADS" finds the folder "Pads",
    // "Pads" finds nothing. The fallback folder may not exist yet; the caller creates it.
    for (const auto& path : listUserPresetPackFolders())
    {
        const juce::File folder(path);
        if (folder.getFileName().toUpperCase() == packId)
            return folder;
    }
    return getPresetsFolder().getChildFile(fallback);
}
} // namespace

// Checks the request, settles the target file and captures the state, then either asks about
// overwriting or queues the save. Each rejected input ends the call with a queued notice, before
// any state is captured. The writing happens later, so returning from here does not mean that the
// preset is saved.
void QXVPresetActions::saveTessalyPreset(juce::String name, juce::StringArray tags, bool embedContent,
                                         bool updateDatabase, const juce::String& packName,
                                         const QXVUnreadPresetTags& unreadTags,
                                         const QXVPresetSaveSound& sound)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    auto* processor = processorInterface;
    auto* issues = processor->getActionableIssueManager();
    // Without an issue manager the notice is dropped, but the save still stops where it would have
    // been shown.
    const auto queue = [issues](std::shared_ptr<QXVIssues::IssueBase> issue)
    {
        if (issues != nullptr)
            issues->addIssue(std::move(issue), true, true);
    };

    for (auto& tag : tags)
    {
        const auto upper = tag.toUpperCase();
        if (upper != tag)
        {
            processor->log() << QXVLogLevel::WARN
                             << "Got tag with invalid casing; coercing to uppercase. tag=" << tag;
            tag = upper;
        }
    }
    // "Pad" becomes "Pad.xml", while "Pad.XML" is left alone. An empty name turns into ".xml",
    // which is what the next test looks for.
    if (!name.endsWithIgnoreCase(".xml"))
        name << ".xml";
    if (name == ".xml")
    {
        queue(std::make_shared<QXVIssues::Notification>(processor, "Empty preset name",
                                                        "Enter a name for your preset, and try again.", "",
                                                        QXVIssues::bellIcon()));
        return;
    }
    if (const auto illegal = findIllegalNameCharacters(name); illegal.isNotEmpty())
    {
        queue(makeInvalidPresetNameIssue(processor, "Preset names cannot contain \"" + illegal + "\"", true));
        return;
    }

    auto* presets = processor->getPresetManager();
    auto& meta = presets->getPresetMeta();
    juce::String folderName = "User", packId = "USER";
    if (packName.isNotEmpty())
    {
        folderName = packName;
        packId = packName.toUpperCase();
    }
    else
    {
        // Only a save that names no pack asks the library (on this thread) for the active record's.
        QXVDBPreset active;
        auto* database = processor->getDatabaseManager();
        const bool found = database != nullptr && database->getRecords() != nullptr &&
                           database->getRecords()->getRecord<QXVDBPreset>(meta.uid.toStdString(), active);
        // A loaded preset from a user pack is saved back to that pack. Factory presets, and a
        // loaded preset with no record, go to "User".
        if (found && !active.factory && active.pack_id != "USER")
        {
            // The pack id stands in for the folder name here. packFolderFor() still finds "Pads"
            // for the id "PADS"; only if no such folder exists is a new one named "PADS".
            folderName = juce::String::fromUTF8(active.pack_id.c_str());
            packId = folderName;
        }
    }
    // An empty name has no offending character to report, hence its own test; as a child path it
    // would resolve to the presets folder itself.
    if (const auto problem = packFolderProblem(folderName); folderName.isEmpty() || problem.isNotEmpty())
    {
        queue(std::make_shared<QXVIssues::Notification>(processor, "Invalid pack name",
                                                        "Pack names cannot contain \"" + problem + "\"", "",
                                                        QXVIssues::warningTriangleIcon()));
        return;
    }

    const auto folder = packFolderFor(packId, folderName);
    // Sets the mode explicitly because the process's umask may have narrowed it. Only a folder
    // made just now is changed; an existing one keeps its mode.
    if (!folder.isDirectory() && folder.createDirectory())
        ::chmod(folder.getFullPathName().toRawUTF8(), 0755);
    auto target = folder.getChildFile(name);
    // A false answer ends the save before the state is captured or anything is queued.
    if (!dispatchDiskPermissionsIssue(processor, target))
        return;

    // Stops two presets that differ only in case. Saving "pad" beside "Pad.xml" redirects the
    // target to "Pad.xml", so the existence check further down finds it and the user is asked to
    // overwrite. Where the file system ignores case, exists() is already true and the search is
    // skipped.
    if (!target.exists())
    {
        for (const auto& path : listPresetFiles(folder.getFullPathName()))
        {
            const juce::File candidate(path);
            if (candidate.getFileName().equalsIgnoreCase(target.getFileName()) &&
                candidate.getFullPathName() != target.getFullPathName())
            {
                processor->log()
                    << QXVLogLevel::WARN
                    << "Case-sensitive filesystem detected. The following presets are not equal:\n"
                    << "inPresetCandidate=" << target.getFullPathName() << "\n"
                    << "sibling_preset=" << candidate.getFullPathName() << "\n";
                processor->log() << QXVLogLevel::TRACE << "Coercing inPresetCandidate=sibling_preset";
                target = candidate;
                break;
            }
        }
    }

    QXVPresetSaveRequest request{this, embedContent,         target,         &meta,
                                 tags, folder.getFileName(), updateDatabase, packId};
    request.unreadTags = unreadTags;
    // A sound passed in brings its own uid, so both describe the same moment. Otherwise both are
    // taken now, ahead of the overwrite question: what is saved is the sound at the time of the
    // save, even if the user answers much later.
    if (sound.state.isValid())
    {
        request.activeUid = sound.activeUid;
        request.state = sound.state;
    }
    else
    {
        request.activeUid = meta.uid;
        createPresetState(request.state, false);
    }
    // (A file that appears after this check is found by the write, which then asks.)
    if (target.exists())
    {
        askToOverwritePreset(request);
        return;
    }
    _performPresetSave(request);
}

// Reached from a save onto an existing file and from a job that found its name taken. The request
// is taken by value because this copy is changed and then kept by the dialog. Without an issue
// manager there is no one to ask, and nothing is saved.
void QXVPresetActions::askToOverwritePreset(QXVPresetSaveRequest request)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    auto* issues = processorInterface->getActionableIssueManager();
    if (issues == nullptr)
        return;
    // Sends the write down the replacing path, so a confirmed save cannot come back as a taken
    // name and ask again.
    request.replaceExisting = true;
    const auto target = request.target;
    // The dialog can outlive this object; the weak reference then turns the confirmation into a
    // no-op.
    juce::WeakReference<QXVPresetActions> weak(this);
    issues->addIssue(std::make_shared<QXVIssues::CancelConfirm>(
                         processorInterface, "Overwrite existing preset",
                         "\"" + target.getFileNameWithoutExtension() + "\"", "Would you like to continue?",
                         [weak, request]
                         {
                             if (auto* self = weak.get())
                                 self->_performPresetSave(request);
                         },
                         [] {}, "Overwrite", "Keep"),
                     true, true);
}

void QXVPresetActions::resaveActivePreset()
{
    auto* processor = processorInterface;
    auto* presets = processor->getPresetManager();
    const auto meta = presets->getPresetMeta();
    // Content is embedded again only if the preset's file already holds some: a "BinaryContent"
    // node without children counts as none.
    bool embed = false;
    if (processor->hasBundledContentManager() && meta.uid != "NA")
    {
        const auto tree = loadPresetFileTree(meta.path);
        const auto bundle = tree.getChildWithName("BinaryContent");
        embed = bundle.isValid() && bundle.getNumChildren() > 0;
    }
    juce::StringArray tags;
    // With an empty or relative path, or one that names a folder, the preset is saved without
    // tags.
    if (meta.path.isNotEmpty() && juce::File::isAbsolutePath(meta.path) &&
        !juce::File(meta.path).isDirectory())
        tags = readPresetFileTags(juce::File(meta.path));
    // The empty pack name lets the save look up the loaded preset's own pack. The file normally
    // exists, so the user still sees the overwrite question.
    presets->getPresetActions().saveTessalyPreset(meta.name, tags, embed, true, {});
}

// Stamps a private copy of the state and puts it in the queue; the file is written by
// drainSaveQueue(). Message thread only, as createPresetState() may be called here.
void QXVPresetActions::_performPresetSave(const QXVPresetSaveRequest& request)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    PendingSave pending;
    pending.request = request;
    if (request.state.isValid())
    {
        // A copy: a later try of this request (a name taken meanwhile) stamps its own.
        pending.tree = request.state.createCopy();
        pending.activeUid = request.activeUid;
    }
    else
    {
        pending.activeUid = request.meta != nullptr ? request.meta->uid : juce::String("NA");
        createPresetState(pending.tree, false);
    }
    // The state needs a "Meta" child: without one this is an invalid tree that keeps none of the
    // stamps. Tags are joined into one text, so BASS and WARM become "BASS;WARM". Every attempt
    // gets a new UUID, also when it overwrites a preset.
    auto meta = pending.tree.getChildWithName(juce::Identifier("Meta"));
    meta.setProperty("TAGS", request.tags.joinIntoString(";"), nullptr);
    meta.setProperty("PRODUCT_ID", "tessaly", nullptr);
    meta.setProperty("VERSION", versionNumberText, nullptr);
    meta.setProperty("UUID", juce::Uuid().toDashedString(), nullptr);

    bool startJob = false;
    {
        // The push and the test of saveJobRunning share one lock with the empty check in
        // drainSaveQueue(). A new entry is therefore either seen by the running job or starts
        // another; with separate locks it could be left in the queue with no job to take it.
        const std::lock_guard<std::mutex> guard(saveQueueLock);
        saveQueue.push_back(std::move(pending));
        startJob = !saveJobRunning;
        saveJobRunning = true;
    }
    if (!startJob)
        return;
    auto* pools = processorInterface->getThreadPoolManager();
    // Without thread pools the queue is drained right here, and the message thread waits for the
    // write.
    if (pools == nullptr)
    {
        drainSaveQueue();
        return;
    }
    pools->addJob(std::make_shared<QXVThreadPoolJobLambda>(
                      "PresetSaveJob", [this] { drainSaveQueue(); }, fileWorkPool),
                  {}, {});
}

// Takes saves in the order they were asked for, so of two saves to one file the later one is
// written last. The lock is held only while an entry is taken, which lets the message thread add
// more during a slow write.
void QXVPresetActions::drainSaveQueue()
{
    for (;;)
    {
        PendingSave pending;
        {
            const std::lock_guard<std::mutex> guard(saveQueueLock);
            if (saveQueue.empty())
            {
                saveJobRunning = false;
                return;
            }
            pending = std::move(saveQueue.front());
            saveQueue.pop_front();
        }
        runSaveJob(pending);
    }
}

// Carries out one save on the job's thread: bundle, write, record, report. Message boxes, notices
// and the loaded preset's record are left to callbacks on the message thread.
void QXVPresetActions::runSaveJob(PendingSave& pending)
{
    auto* processor = processorInterface;
    const auto& request = pending.request;
    const auto& target = request.target;
    auto* database = processor->getDatabaseManager();
    auto* records = database != nullptr ? database->getRecords() : nullptr;
    auto* favorites = database != nullptr ? database->getFavorites() : nullptr;

    // Has to be read before the write, after which the target exists in any case. It decides
    // whether the favourite mark is moved.
    const bool existed = target.exists();

    if (request.embedContent && processor->hasBundledContentManager())
        if (auto* presets = processor->getPresetManager())
            presets->bundleWrittenState(pending.tree, true);

    // createXml() returns null for a tree it cannot convert; `written` and `reason` then keep
    // their starting values and the save is reported as failed.
    const auto xml = pending.tree.createXml();
    auto written = QXVNewPresetFileResult::failed;
    juce::String reason = "the preset could not be written as XML";
    if (xml != nullptr)
        written = request.replaceExisting
                      ? (writePresetXmlFile(*xml, target, &reason) ? QXVNewPresetFileResult::written
                                                                   : QXVNewPresetFileResult::failed)
                      : writeNewPresetXmlFile(*xml, target, &reason);
    if (written == QXVNewPresetFileResult::nameTaken)
    {
        // Another save took the name since it was checked: the user decides, as for any existing file.
        processor->log() << QXVLogLevel::INFO
                         << "Preset save: the name was taken meanwhile: " << target.getFullPathName();
        // The request, not the pending entry, goes back to the user. Its state carries no stamps
        // from this attempt, so a confirmed retry gets its own UUID.
        juce::WeakReference<QXVPresetActions> weak(this);
        juce::MessageManager::callAsync(
            [weak, request]
            {
                if (auto* self = weak.get())
                    self->askToOverwritePreset(request);
            });
        return;
    }
    if (written != QXVNewPresetFileResult::written)
    {
        processor->log() << QXVLogLevel::ERROR << "Preset save failed: " << target.getFullPathName() << " ("
                         << reason << "); the files on disk are as they were";
        raisePresetSaveFailedNotice(processor, target, reason);
        return;
    }
    // The library is asked only once the file stands: a library held by
    // another program delays the record, not the file. One that stays held
    // past the first read's retries is asked nothing more.
    const auto busyFailures = [database]
    { return database != nullptr ? database->getAccess().getBusyFailures() : 0; };
    // Database calls report failure without a cause, so the counter is compared before and after.
    // If it goes from 3 to 4 and no record came back, the library was held; if it stays at 3,
    // there is simply no record.
    const int busyBefore = busyFailures();
    QXVDBPreset active;
    const bool haveActive =
        records != nullptr && records->getRecord<QXVDBPreset>(pending.activeUid.toStdString(), active);
    const bool heldAtFirst = !haveActive && busyFailures() != busyBefore;
    // Read before the mark is cleared: the new record takes it over, and a failed addition gives
    // it back to the old row.
    const bool wasFavorite = haveActive && favorites != nullptr && favorites->isFavorite(active);
    const bool clearedFavorite = existed && haveActive && favorites != nullptr;
    if (clearedFavorite)
        favorites->setFavorite(active, false, false);

    if (auto* presets = processor->getPresetManager())
    {
        auto& cache = presets->getPresetTagCache();
        // The order matters, because a first fill after the append would replace the entry just
        // added.
        cache.ensureBuilt();
        cache.append(target, readPresetFileTags(target));
    }

    const auto uuid = pending.tree.getChildWithName(juce::Identifier("Meta"))["UUID"].toString();
    // Starts as true so that a save which does not ask for the database, or has no database
    // services, still counts as complete and is announced below.
    bool databaseDone = true;
    if (heldAtFirst && request.updateDatabase)
        databaseDone = false;
    else if (request.updateDatabase && records != nullptr && database->getUserContent() != nullptr)
    {
        // The addition replaces the path's other records in its own transaction; a case
        // variant of the path (on a file system that ignores case) is removed here.
        const auto path = target.getFullPathName().toStdString();
        if (!juce::File::areFileNamesCaseSensitive())
            if (const auto old = records->getPresetsAtPath(path, true))
                if (!old->empty())
                    records->removeRecords(*old);
        QXVDBPreset added;
        databaseDone = database->getUserContent()->addUserPresetToDatabase(
            target, uuid, added, request.packId, request.tags, true);
        // (A record of a later save of the file, made by another process, keeps its own mark.)
        if (existed && favorites != nullptr && databaseDone && !added.uuid.empty())
            favorites->setFavorite(added, wasFavorite, false);
    }
    // A failed addition hands the mark to no new row: the active row keeps it
    // when it is still recorded.
    QXVDBPreset stillActive;
    // `records` cannot be null here: clearedFavorite implies that the active record was read
    // through it. The row is looked up again because the addition may have removed it.
    if (!databaseDone && clearedFavorite && wasFavorite &&
        records->getRecord<QXVDBPreset>(active.uuid, stillActive))
        favorites->setFavorite(stillActive, true, false);

    // The file stands, but a damaged library could not list it: the user is
    // told where it is and when it is listed (a repair lists the folders).
    const bool unlisted = request.updateDatabase && !databaseDone && database != nullptr;
    const bool damaged = unlisted && !database->isHealthy();
    // Otherwise the next start's rescan lists it.
    const bool held = busyFailures() != busyBefore;
    if (damaged)
        processor->log() << QXVLogLevel::WARN
                         << "Preset saved, not listed: the library is damaged and could not record it until "
                            "it is repaired: "
                         << target.getFullPathName();
    else if (unlisted)
        processor->log() << QXVLogLevel::WARN << "Preset saved, not listed until the next start: "
                         << (held ? "another program held the library" : "the library refused its record")
                         << ": " << target.getFullPathName();

    // Everything the callback needs is copied, since the pending save and the references into it
    // are gone when this function returns.
    juce::WeakReference<QXVPresetActions> weak(this);
    const auto folderName = request.folderName;
    const auto unread = request.unreadTags;
    const bool tagged = !request.tags.isEmpty();
    juce::MessageManager::callAsync(
        [weak, target, uuid, folderName, databaseDone, unread, tagged, unlisted, damaged, held]
        {
            auto* self = weak.get();
            if (self == nullptr)
                return;
            auto* p = self->processorInterface;
            // An empty reason means that the tags were read and there is nothing to tell.
            if (unread.reason.isNotEmpty())
                raiseUnreadTagsNotice(p, unread, target, tagged);
            if (unlisted)
                if (auto* issues = p->getActionableIssueManager())
                    issues->addIssue(damaged ? QXVIssues::presetNotListedNotice(p, target)
                                             : QXVIssues::presetNotListedUntilRestartNotice(p, target, held),
                                     true, true);
            auto* presets = p->getPresetManager();
            if (presets == nullptr)
                return;
            auto& meta = presets->getPresetMeta();
            // Done even if the database refused the record: the file stands, so it is now the
            // loaded preset. The uid is the one stamped into the file, by which the next save
            // looks up the active record.
            meta.path = target.getFullPathName();
            meta.name = target.getFileNameWithoutExtension();
            meta.uid = uuid;
            meta.pack = folderName;
            meta.version = versionNumberText;
            meta.loaded = true;
            // PRESET_SAVED is held back when the record failed, so listeners are not told of a
            // preset that the database does not list.
            if (!databaseDone)
                return;
            if (auto* bus = p->getMessageManager())
                bus->postMessage(QXVMessageNames::PRESET_SAVED, {}, {}, {}, {});
            if (auto* analytics = p->getAnalyticsManager())
                analytics->recordSessionActivity(4);
        });
}
