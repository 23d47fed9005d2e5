// Removal of records and packs from the library: the protection test, the
// removal job (database, files, cached results, counts, messages) and the
// file deletions, which act only inside the content folders.

#include "QXVBackendContent.h"

#include "constants/QXVContentFileNames.h"
#include "constants/QXVMessageNames.h"
#include "core/QXVFileAccess.h"
#include "core/QXVSupportFolders.h"
#include "managers/backend/QXVBackendContentManager.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/services/QXVDatabaseRecords.h"
#include "managers/database_manager/services/QXVDatabaseTags.h"
#include "managers/files/QXVContentFiles.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/presets/QXVPresetManager.h"
#include "managers/requests/QXVContentDownloadRequest.h"
#include "managers/session/QXVMessageManager.h"
#include "services/QXVProcessorInterface.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

namespace
{
// Both jobs of a removal use this pool type: the library job and the file job it may start.
constexpr QXVThreadPoolType removalPoolType = 5;

// Null when the processor, its database manager or the records service is missing, so callers have
// one pointer to test.
QXVDatabaseRecords* recordsOf(QXVProcessorInterface* processor)
{
    auto* database = processor != nullptr ? processor->getDatabaseManager() : nullptr;
    return database != nullptr ? database->getRecords() : nullptr;
}

bool isListed(const std::vector<std::string>& list, const std::string& uuid)
{
    return std::find(list.begin(), list.end(), uuid) != list.end();
}

// Whether something (a link included, dangling or not) stands at the path.
bool isPresent(const juce::File& file)
{
    std::error_code error;
    // symlink_status looks at the link itself and not at what it points to, which is what makes a
    // dangling link count as present. An error while reading the status answers false.
    const auto status = std::filesystem::symlink_status(file.getFullPathName().toStdString(), error);
    return !error && status.type() != std::filesystem::file_type::not_found;
}

// Whether the target's real path is a strict child of the folder's real path.
bool resolvesInside(const juce::File& target, const juce::File& folder)
{
    // An empty File stands for no path, so there is nothing to compare.
    if (target == juce::File() || folder == juce::File())
        return false;
    std::error_code error;
    // canonical resolves links and dot segments and fails on a path that does not exist. A link
    // Samples/a that points to a folder elsewhere therefore resolves to that other place and
    // answers false, although its own path lies inside Samples. A missing folder or a dangling
    // link answers false too.
    const auto realFolder = std::filesystem::canonical(folder.getFullPathName().toStdString(), error);
    if (error)
        return false;
    const auto realTarget = std::filesystem::canonical(target.getFullPathName().toStdString(), error);
    if (error)
        return false;
    // The folder itself is not its own child, so a deletion bounded by a folder can never take
    // that folder.
    return juce::File(juce::String(realTarget.string()))
        .isAChildOf(juce::File(juce::String(realFolder.string())));
}

// Tells the user, through the issue queue, of the files a removal left in place.
void reportKeptFiles(QXVProcessorInterface* processor, const juce::StringArray& files)
{
    auto* issues = processor != nullptr ? processor->getActionableIssueManager() : nullptr;
    if (issues == nullptr || files.isEmpty())
        return;
    // At most five paths are written out. Seven files give five lines and "and 2 more"; five files
    // give five lines and no such line.
    constexpr int listed = 5;
    juce::StringArray lines;
    for (int i = 0; i < juce::jmin(listed, files.size()); ++i)
        lines.add(files[i]);
    if (files.size() > listed)
        lines.add("and " + juce::String(files.size() - listed) + " more");
    const bool one = files.size() == 1;
    issues->addIssue(
        std::make_shared<QXVIssues::Notification>(
            processor, one ? "File kept" : "Files kept",
            juce::String(one ? "This file could not be moved to the trash, so it stays where it is "
                               "and in your library:\n"
                             : "These files could not be moved to the trash, so they stay where "
                               "they are and in your library:\n") +
                lines.joinIntoString("\n"),
            one ? "Remove it yourself if you no longer need it."
                : "Remove them yourself if you no longer need them.",
            QXVIssues::warningTriangleIcon()),
        true, true);
}

// Name of the folder, below the factory folder, that bounds the deletions of this kind. Samples
// are the fallback when the kind is neither preset nor wavetable.
template <typename T> constexpr const char* kindFolderName()
{
    return QXVDownloadKind<T>::preset ? "Presets" : QXVDownloadKind<T>::wavetable ? "Wavetables" : "Samples";
}
} // namespace

// A uuid is protected when the reserved list holds it, or when it names a pack whose downloaded
// records are all reserved. With A and B reserved, a pack whose downloaded records are A and B is
// protected. One with A, B and C is not: its removal goes ahead, but step 1 of the job leaves A
// and B out of it.
template <typename T> bool QXVBackendContent<T>::isProtectedFromRemoval(const std::string& uuid)
{
    const auto& reserved = this->reservedUuids;
    if (isListed(reserved, uuid))
        return true;
    auto* records = recordsOf(this->processorInterface);
    // Without the records service the reserved list alone decides.
    if (records == nullptr)
        return false;
    const auto pack = records->template findRecord<Pack>(uuid);
    if (!pack.has_value() || *pack == nullptr)
        return false;
    const auto downloaded = records->template getRecordsInPack<T>(uuid, true);
    // all_of is true for an empty range, so without this test a pack with nothing downloaded would
    // count as protected. A failed read also leaves the pack unprotected here.
    if (!downloaded.has_value() || downloaded->empty() || reserved.empty())
        return false;
    return std::all_of(downloaded->begin(), downloaded->end(),
                       [&](const T& record) { return isListed(reserved, record.uuid); });
}

// Tests the protection before queueing, so a protected record costs no job. The job tests again,
// because the reserved list or the database may differ by the time it runs.
template <typename T> void QXVBackendContent<T>::removeFromLibrary(T record)
{
    if (isProtectedFromRemoval(record.uuid))
        return;
    // The job itself works through this. The weak reference is only handed on to the
    // message-thread call at the end of the removal, which may run much later.
    juce::WeakReference<QXVBackendContent> weakSelf(this);
    // The lambda is mutable because it moves the record out of its capture, so its body is good
    // for one run.
    _queueRemovalJob(
        [this, record = std::move(record), weakSelf]() mutable
        {
            // The shared removal routine works on lists; outside a pack removal it accepts a list
            // of exactly one.
            std::vector<T> list{std::move(record)};
            _removeRecordsFromLibrary(list, false, Pack(), weakSelf);
        });
}

// Only the uuid travels to the job. The pack and its records are read when the job runs, so the
// removal acts on the library as it is then.
template <typename T> void QXVBackendContent<T>::removePackFromLibrary(const std::string& packUuid)
{
    if (isProtectedFromRemoval(packUuid))
        return;
    juce::WeakReference<QXVBackendContent> weakSelf(this);
    _queueRemovalJob([this, packUuid, weakSelf] { _runPackRemoval(packUuid, weakSelf); });
}

// Takes the work off the calling thread. Without a thread pool manager the work is dropped and
// nothing is removed.
template <typename T> void QXVBackendContent<T>::_queueRemovalJob(std::function<void()> work)
{
    auto* pools =
        this->processorInterface != nullptr ? this->processorInterface->getThreadPoolManager() : nullptr;
    if (pools == nullptr)
        return;
    pools->addJob(
        std::make_shared<QXVThreadPoolJobLambda>("LibraryRemovalJob", std::move(work), removalPoolType), {},
        {});
}

// Body of a pack removal's job: reads the pack's row, then its records, and hands both to the
// shared routine. A pack that is not found ends it quietly, as when an earlier job has already
// removed the same user pack.
template <typename T>
void QXVBackendContent<T>::_runPackRemoval(const std::string& packUuid,
                                           juce::WeakReference<QXVBackendContent> weakSelf)
{
    auto* records = recordsOf(this->processorInterface);
    if (records == nullptr)
        return;
    const auto found = records->template findRecord<Pack>(packUuid);
    if (!found.has_value() || *found == nullptr)
        return;
    // A failed read of the pack's records ends the removal: going on as for
    // an empty pack would delete a user pack's row and folder while its
    // presets' rows stay.
    auto list = records->template getRecordsInPack<T>(packUuid, false);
    if (!list.has_value())
        return;
    // The pack is passed by value, so its uuid and factory flag can still be read after its row
    // has been deleted.
    _removeRecordsFromLibrary(*list, true, **found, std::move(weakSelf));
}

// Does the work of both kinds of removal. The list shrinks on the way: a record dropped in step 1
// or 3 is left alone by all later steps. someKept remembers that this happened, and a pack with a
// kept record keeps its own row, its folder and its place in the pack results.
template <typename T>
void QXVBackendContent<T>::_removeRecordsFromLibrary(std::vector<T>& records, bool isPackRemoval, Pack pack,
                                                     juce::WeakReference<QXVBackendContent> weakSelf)
{
    auto* processor = this->processorInterface;
    // A single removal needs exactly one record, because later steps read records.front(). A pack
    // removal may come with an empty list, since the pack itself still has to go.
    if (processor == nullptr || (!isPackRemoval && records.size() != 1))
        return;

    // 1. Protected records stay: reserved ones, and (rarely) one whose uuid
    // also names a protected pack, found with one read for the whole list.
    const auto before = records.size();
    std::set<std::string> packUuids;
    if (auto* service = recordsOf(processor))
    {
        std::vector<std::string> uuids;
        uuids.reserve(records.size());
        for (const auto& record : records)
            uuids.push_back(record.uuid);
        // A failed read gives an empty set, and then the reserved list alone protects the records.
        packUuids = service->template findExistingUuids<Pack>(uuids).value_or(std::set<std::string>());
    }
    // The full protection test does database reads of its own, so it runs only for a record whose
    // uuid was also found among the packs.
    records.erase(std::remove_if(records.begin(), records.end(),
                                 [&](const T& record)
                                 {
                                     return isListed(this->reservedUuids, record.uuid) ||
                                            (packUuids.count(record.uuid) > 0 &&
                                             isProtectedFromRemoval(record.uuid));
                                 }),
                  records.end());
    bool someKept = records.size() != before;
    // Ends the removal only when every record was kept. A pack that was empty from the start has
    // someKept false and goes on.
    if (someKept && records.empty())
        return;

    // 2. Factory or user content.
    const bool factory = isPackRemoval ? pack.factory : records.front().factory;

    // 3. A user's files go to the desktop trash before anything else changes.
    // One that cannot go stays where it is, and so does its record; the user
    // is told which.
    juce::StringArray keptFiles;
    if (!factory)
    {
        // The whole folder may go only when no record was kept, since it would take the kept
        // preset's file along. If one of three presets is reserved, the other two files go one by
        // one and the folder stays. Wavetables and samples always go file by file.
        if (QXVDownloadKind<T>::preset && isPackRemoval && !someKept)
        {
            // An emptied user preset pack goes as its folder.
            const auto name = juce::String::fromUTF8(pack.name.c_str());
            const auto folder = getUserPresetPackFolder(name);
            // No folder can be named here, so no file is touched, but the removal goes on and the
            // rows are deleted. Only the length of the name is logged.
            if (folder == juce::File())
                processor->log()
                    << QXVLogLevel::WARN
                    << "Library removal: the user pack's name is no folder name; its folder stays ("
                    << name.length() << " characters)";
            else if (!performFileDeletion(processor,
                                          {folder, FileDeletionType::MoveToTrash, getPresetsFolder()}))
                keptFiles.add(folder.getFullPathName());
            // The folder stayed, so the removal ends before the database step and the pack keeps
            // its rows along with its files.
            if (!keptFiles.isEmpty())
            {
                reportKeptFiles(processor, keptFiles);
                return;
            }
        }
        else
        {
            // The predicate does the moving as well as the choosing: true means the file could not
            // be moved and the record leaves the list. remove_if calls it exactly once for each
            // record, so no file is tried twice.
            records.erase(std::remove_if(records.begin(), records.end(),
                                         [&](const T& record)
                                         {
                                             const auto deletion = _userFileDeletion(record);
                                             // A record without a file to delete stays in the list
                                             // and loses only its row. So does one whose file was
                                             // moved or was already gone.
                                             if (!deletion.has_value() ||
                                                 performFileDeletion(processor, *deletion))
                                                 return false;
                                             keptFiles.add(deletion->file.getFullPathName());
                                             return true;
                                         }),
                          records.end());
            // If two of ten files cannot be moved, the other eight records go on through the steps
            // below, and the pack stays for the remaining two.
            if (!keptFiles.isEmpty())
            {
                reportKeptFiles(processor, keptFiles);
                someKept = true;
                if (records.empty())
                    return;
            }
        }
    }

    // The tags of user records that the results list: the database step
    // below deletes their taggings, and the drill-down counts still need them.
    std::map<std::string, std::vector<QXVDBTag>> listedTags;
    if (!factory)
    {
        // Only records the cached results list need their tags, and when there are none the
        // database is not read.
        std::vector<T> listed;
        for (const auto& record : records)
            if (this->contentSearch->hasResultEntry(record.uuid))
                listed.push_back(record);
        auto* database = processor->getDatabaseManager();
        if (auto* tags = database != nullptr && !listed.empty() ? database->getTags() : nullptr)
            listedTags = tags->getTagsForRecords(listed);
    }

    // 4. Database: factory records stay known, user records go.
    if (auto* service = recordsOf(processor))
    {
        if (factory)
        {
            // The row is written back with the flag cleared instead of being deleted, so the
            // record can still be found by its uuid.
            for (auto& record : records)
                record.downloaded = false;
            juce::ignoreUnused(service->upsertRecords(records));
        }
        else
        {
            juce::ignoreUnused(service->removeRecords(records));
            // The pack's row goes after its records and only if none was kept; otherwise the kept
            // records would belong to a pack without a row.
            if (isPackRemoval && !someKept)
                juce::ignoreUnused(service->template removeRecord<Pack>(pack.uuid));
        }
    }

    // 5. A factory record's downloaded files go as their folder, on a job of their own.
    if (factory)
    {
        // The files are gathered only after the rows were written as not downloaded, and the slow
        // deletion is left to the second job.
        std::vector<FileDeletion> deletions;
        _collectFactoryFileDeletions(records, deletions);
        _deleteFileAsync(std::move(deletions));
    }

    // 6. Cached content results, record by record.
    static const std::vector<QXVDBTag> noTags;
    for (const auto& record : records)
    {
        const auto found = listedTags.find(record.uuid);
        // The last argument tells the cases apart: null for a factory record, the tags read before
        // the database step for a user record, and an empty list for a user record that has none.
        // noTags is static, so its address stays valid.
        this->contentSearch->removeRecordFromResults(record.uuid, factory,
                                                     factory                     ? nullptr
                                                     : found != listedTags.end() ? &found->second
                                                                                 : &noTags);
    }

    // 7. Cached pack results.
    if (isPackRemoval && !someKept)
        this->packSearch->removeRecordFromResults(pack.uuid, pack.factory);

    // 8. The loaded preset's description, on the message thread where it lives.
    if constexpr (QXVDownloadKind<T>::preset)
    {
        // The uuids are copied because the lambda runs later on another thread, when the job's
        // list may be gone.
        std::set<juce::String> removed;
        for (const auto& record : records)
            removed.insert(juce::String::fromUTF8(record.uuid.c_str()));
        juce::MessageManager::callAsync(
            [weakSelf, removed = std::move(removed)]
            {
                // The reference is resolved on the message thread and is null if this object has
                // been destroyed in the meantime; then nothing is reset.
                auto* self = weakSelf.get();
                auto* presets = self != nullptr && self->processorInterface != nullptr
                                    ? self->processorInterface->getPresetManager()
                                    : nullptr;
                // The description is reset only if the loaded preset was really removed; records
                // that were kept are no longer in the list.
                if (presets != nullptr && removed.count(presets->getPresetMeta().uid) > 0)
                    presets->getPresetMeta().resetToDefaults();
            });
    }

    // front() is read only for a single removal. Its one record is still there, because the steps
    // that could drop it return when the list becomes empty.
    const auto uuid = isPackRemoval ? pack.uuid : records.front().uuid;
    processor->log() << QXVLogLevel::INFO << "Removed from library: kind=" << QXVDownloadKind<T>::number
                     << " uuid=" << juce::String::fromUTF8(uuid.c_str())
                     << " records=" << static_cast<int>(records.size()) << " factory=" << (factory ? 1 : 0)
                     << " pack=" << (isPackRemoval ? 1 : 0);

    // 9. Counts, then the removal's message.
    auto* bus = processor->getMessageManager();
    constexpr int kind = QXVDownloadKind<T>::number;
    if (isPackRemoval)
    {
        // A count is refreshed only for a pack that still has a row. A whole user pack gets just
        // the message, a whole factory pack gets both, and a pack with kept records gets just the
        // count.
        if (someKept || pack.factory)
            this->refreshPackDownloadedCounts({pack.uuid});
        if (!someKept && bus != nullptr)
            bus->postMessage(QXVMessageNames::PACK_REMOVED_FROM_LIBRARY,
                             juce::String::fromUTF8(pack.uuid.c_str()), kind, 0, pack.factory);
        // A pack removal sends no message for its single records, and its list may be empty.
        return;
    }
    const auto& record = records.front();
    this->refreshPackDownloadedCounts({record.pack_id});
    if (bus != nullptr)
        bus->postMessage(QXVMessageNames::CONTENT_REMOVED_FROM_LIBRARY,
                         juce::String::fromUTF8(record.uuid.c_str()), kind, 0, record.factory);
}

// Turns factory records into deletions of the folder around each content file, bounded by the
// folder of their kind. A record that yields no path is skipped without stopping the others.
template <typename T>
void QXVBackendContent<T>::_collectFactoryFileDeletions(const std::vector<T>& records,
                                                        std::vector<FileDeletion>& deletions)
{
    auto* processor = this->processorInterface;
    auto* content = processor->getBackendContentManager();
    if (content == nullptr || records.empty())
        return;
    if (content->isFactoryFolderMissing())
    {
        // Without it every path would lead somewhere else.
        processor->log() << QXVLogLevel::WARN
                         << "Library removal: the factory folder is missing; no factory file is removed";
        return;
    }
    const auto factoryFolder = content->getFactoryFolder();
    const auto kindFolder = factoryFolder.getChildFile(kindFolderName<T>());
    for (const auto& record : records)
    {
        const auto uuid = juce::String::fromUTF8(record.uuid.c_str());
        // The uuid becomes part of a path, so it is checked before any path is built. Only its
        // length goes to the log.
        if (!isContentUuid(record.uuid))
        {
            processor->log()
                << QXVLogLevel::WARN
                << "Library removal: a factory record's uuid is no content uuid; no file is removed ("
                << uuid.length() << " characters)";
            continue;
        }
        // The folder is looked up once for the whole list.
        juce::File file;
        if constexpr (QXVDownloadKind<T>::preset)
            file = QXVContentFiles::buildPresetFactoryFile(factoryFolder, uuid, QXVContentAssetType::content);
        else
            file = QXVContentFiles::buildFactoryFile(factoryFolder, QXVDownloadKind<T>::wavetable, uuid,
                                                     QXVContentAssetType::content);
        if (file != juce::File())
            deletions.push_back({file, FileDeletionType::ContainingFolder, kindFolder});
    }
}

// Decides whether a user record's file may be deleted and which folder bounds the deletion. No
// value means that no file is touched while the record still leaves the library, unlike a move
// that fails, which keeps the record.
template <typename T>
std::optional<typename QXVBackendContent<T>::FileDeletion>
QXVBackendContent<T>::_userFileDeletion(const T& record)
{
    const auto file = QXVContentFiles::userFileAt(record.path);
    if (file == juce::File())
        return std::nullopt;
    juce::File inside;
    // Samples have no branch here, so only the bundled content folder counts for them. An imported
    // wavetable must also have the .rz_table extension: another file in the imported folder does
    // not match here and goes on to the bundled test.
    if constexpr (QXVDownloadKind<T>::wavetable)
    {
        const auto imported = getImportedWavetablesFolder();
        if (file.isAChildOf(imported) && file.getFileExtension() == ".rz_table")
            inside = imported;
    }
    else if constexpr (QXVDownloadKind<T>::preset)
    {
        const auto presetsFolder = getPresetsFolder();
        if (file.isAChildOf(presetsFolder) && file.getFileExtension() == ".xml")
            inside = presetsFolder;
    }
    if (inside == juce::File() && file.isAChildOf(getBundledContentFolder()))
        inside = getBundledContentFolder();
    // Anywhere else the file is the user's own: only the record leaves the library.
    if (inside == juce::File())
        return std::nullopt;
    return FileDeletion{file, FileDeletionType::MoveToTrash, inside};
}

// Queues the deletions as a single job. It captures the processor and not this object, so the
// processor must outlive the job.
template <typename T> void QXVBackendContent<T>::_deleteFileAsync(std::vector<FileDeletion> deletions)
{
    auto* processor = this->processorInterface;
    auto* pools = processor != nullptr ? processor->getThreadPoolManager() : nullptr;
    if (pools == nullptr || deletions.empty())
        return;
    // One job for all of a removal's files: thousands of jobs would crowd the pool's bookkeeping.
    pools->addJob(std::make_shared<QXVThreadPoolJobLambda>(
                      "FileRemovalJob",
                      [processor, deletions = std::move(deletions)]
                      {
                          // The answers are ignored, so a deletion that does not work does not
                          // hold up the rest.
                          for (const auto& deletion : deletions)
                              performFileDeletion(processor, deletion);
                      },
                      removalPoolType),
                  {}, {});
}

// Answers false only when a file meant for the trash could not be moved there, which tells the
// caller to keep its record. True is no proof that the target is gone: it also stands for a path
// that holds nothing and for a target outside its folder.
template <typename T>
bool QXVBackendContent<T>::performFileDeletion(QXVProcessorInterface* processor, const FileDeletion& deletion)
{
    juce::File target;
    switch (deletion.type)
    {
    case FileDeletionType::MoveToTrash:
    case FileDeletionType::Recursive:
        target = deletion.file;
        break;
    case FileDeletionType::ContainingFolder:
        // For Samples/a/b.wav the target is Samples/a. For a file directly in Samples it would be
        // Samples itself, which the inside test below refuses.
        target = deletion.file.getParentDirectory();
        break;
    default:
        return true;
    }
    // This comes before the inside test because that test fails on a missing path, and a file that
    // is merely absent would be logged as lying outside.
    if (target == juce::File() || !isPresent(target))
        return true; // nothing there: counts as deleted
    // The test uses real paths, so a link that leads out of the folder is left alone. The answer
    // is still true, and the record may leave the library.
    if (!resolvesInside(target, deletion.insideFolder))
    {
        if (processor != nullptr)
            processor->log() << QXVLogLevel::WARN << "Library removal: " << target.getFullPathName()
                             << " does not lie inside " << deletion.insideFolder.getFullPathName()
                             << "; it stays";
        return true;
    }
    if (deletion.type == FileDeletionType::MoveToTrash)
    {
        // A user's file is never deleted: one that will not go to the trash stays.
        auto* content = processor != nullptr ? processor->getBackendContentManager() : nullptr;
        // The content manager does the move when there is one; otherwise the file goes straight to
        // the desktop trash.
        const bool moved =
            content != nullptr ? content->moveUserFileToTrash(target) : moveToDesktopTrash(target);
        if (!moved && processor != nullptr)
            processor->log() << QXVLogLevel::WARN << "Library removal: " << target.getFullPathName()
                             << " could not be moved to the trash; it stays, and so does its record";
        return moved;
    }
    // Only the types that do not use the trash get here. The false keeps the deletion from
    // following symbolic links, so what a link inside the folder points to survives.
    target.deleteRecursively(false);
    return true;
}

// The template bodies live in this source file, so other files can link to them only through these
// explicit instantiations. A new member defined here and called from elsewhere needs its line in
// the macro, and a new kind of record needs its own use of it.
#define QXV_REMOVAL_INSTANCE(T)                                                                              \
    template bool QXVBackendContent<T>::isProtectedFromRemoval(const std::string&);                          \
    template void QXVBackendContent<T>::removeFromLibrary(T);                                                \
    template void QXVBackendContent<T>::removePackFromLibrary(const std::string&);                           \
    template bool QXVBackendContent<T>::performFileDeletion(QXVProcessorInterface*, const FileDeletion&);    \
    template void QXVBackendContent<T>::_removeRecordsFromLibrary(                                           \
        std::vector<T>&, bool, Pack, juce::WeakReference<QXVBackendContent<T>>);                             \
    template void QXVBackendContent<T>::_runPackRemoval(const std::string&,                                  \
                                                        juce::WeakReference<QXVBackendContent<T>>);          \
    template void QXVBackendContent<T>::_queueRemovalJob(std::function<void()>);                             \
    template void QXVBackendContent<T>::_deleteFileAsync(std::vector<FileDeletion>);                         \
    template void QXVBackendContent<T>::_collectFactoryFileDeletions(const std::vector<T>&,                  \
                                                                     std::vector<FileDeletion>&);            \
    template std::optional<QXVBackendContent<T>::FileDeletion> QXVBackendContent<T>::_userFileDeletion(      \
        const T&);
QXV_REMOVAL_INSTANCE(QXVDBWavetable)
QXV_REMOVAL_INSTANCE(QXVDBSample)
QXV_REMOVAL_INSTANCE(QXVDBPreset)
