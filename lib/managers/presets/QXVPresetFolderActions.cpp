/*
 * Brings the database's user preset packs and presets into line with the preset folders on disk. A
 * full rescan first removes records whose folder or file no longer matches, then syncs each
 * folder: its pack record and texts, then its preset files. Removal comes first so that a moved
 * file's old record is gone before the file is added at its new place. One cache of parsed files
 * is shared by both passes. Steps check for a stop request in between, and a run that is stopped
 * or finds no database posts no completion message.
 */
#include "QXVPresetFolderActions.h"

#include "constants/QXVDefaultContent.h"
#include "constants/QXVMessageNames.h"
#include "core/QXVFileAccess.h"
#include "core/QXVSupportFolders.h"
#include "core/QXVUtf8.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/services/QXVDatabaseRecords.h"
#include "managers/database_manager/services/QXVDatabaseTags.h"
#include "managers/database_manager/services/QXVDatabaseUserContent.h"
#include "managers/files/QXVPresetFiles.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "managers/session/QXVMessageManager.h"
#include "services/QXVJsonCheck.h"
#include "services/QXVProcessorInterface.h"

#include <nlohmann/json.hpp>

#include <set>

namespace
{
// The largest "pack.json" that is read.
constexpr juce::int64 maxPackFileBytes = 1 << 20;

// True once the pool job running on this thread is asked to exit. On a thread that is not running
// a pool job it is false, so a direct call runs to its end.
bool stopRequested()
{
    auto* job = juce::ThreadPoolJob::getCurrentThreadPoolJob();
    return job != nullptr && job->shouldExit();
}

// A pack's uuid is its folder name in upper case: "Soft Pads" gives "SOFT PADS". Folders named
// "Bass" and "BASS" therefore share one pack record.
juce::String packUuidOf(const juce::File& folder)
{
    return folder.getFileName().toUpperCase();
}

// The description and tagline of a pack folder's "pack.json"; both empty
// unless the file is a JSON object holding both as strings.
void readPackTexts(const juce::File& file, std::string& description, std::string& tagline)
{
    // Cleared before the first check, so each early return leaves both texts empty.
    description.clear();
    tagline.clear();
    if (!file.existsAsFile() || file.getSize() > maxPackFileBytes)
        return;
    juce::MemoryBlock bytes;
    if (!file.loadFileAsData(bytes))
        return;
    // A user may have edited it in any editor: read as untrusted text.
    const auto text = stringFromUntrustedFile({static_cast<const char*>(bytes.getData()), bytes.getSize()});
    if (!isValidJson(text, nullptr))
        return;
    // With exceptions switched off, a parse failure yields a discarded value, which the
    // is_object() test then turns away.
    const auto json = nlohmann::json::parse(text.toStdString(), nullptr, false);
    if (!json.is_object())
        return;
    const auto d = json.find("description");
    const auto t = json.find("tagline");
    if (d == json.end() || t == json.end() || !d->is_string() || !t->is_string())
        return;
    // Assigned only after both members passed their checks, so one text is never taken without the
    // other.
    description = d->get<std::string>();
    tagline = t->get<std::string>();
}
} // namespace

// What one run keeps: every preset file parsed once.
struct QXVPresetFolderActions::RescanRun
{
    // Keyed by the path string as passed in. A file changed during the run keeps the data of its
    // first reading.
    std::map<juce::String, QXVPresetFileMeta> parsed;

    // The returned reference stays valid while further files are parsed, because inserting into a
    // std::map does not move its elements.
    const QXVPresetFileMeta& meta(const juce::String& path)
    {
        auto it = parsed.find(path);
        if (it == parsed.end())
            it = parsed.emplace(path, readPresetFileMeta(juce::File(path))).first;
        return it->second;
    }
};

void QXVPresetFolderActions::rescanUserPresetFolders(bool retag)
{
    auto* database = processorInterface != nullptr ? processorInterface->getDatabaseManager() : nullptr;
    if (database == nullptr || stopRequested())
        return;
    auto* records = database->getRecords();
    RescanRun run;

    const auto folders = listUserPresetPackFolders();
    // Stored pack uuids are compared with these exactly, so both sides have to be in the
    // upper-cased form.
    std::set<juce::String> folderUuids;
    for (const auto& path : folders)
        folderUuids.insert(packUuidOf(juce::File(path)));

    // Packs whose folder vanished, and presets whose file vanished or changed uuid.
    for (const auto& pack : records->getUserPresetPacks().value_or(std::vector<QXVDBPresetPack>()))
    {
        // A failed pack query counts as an empty list here, so it removes nothing.
        if (stopRequested())
            return;
        if (folderUuids.count(juce::String::fromUTF8(pack.uuid.c_str())) == 0)
            records->removeRecord<QXVDBPresetPack>(pack.uuid);
        for (const auto& preset : records->getPresetsInPack(pack.uuid).value_or(std::vector<QXVDBPreset>()))
        {
            if (stopRequested())
                return;
            const auto path = juce::String::fromUTF8(preset.path.c_str());
            // (A copy of another preset is recorded under the uuid its path and its file's uuid give.)
            const auto holds = [&run, &path](const std::string& uuid)
            {
                const auto& fileUuid = run.meta(path).uuid;
                return fileUuid.toStdString() == uuid ||
                       (fileUuid.isNotEmpty() && userPresetCopyUuid(path, fileUuid) == uuid);
            };
            // The order matters: the path is checked before a juce::File is made from it, and the
            // file is parsed only if it exists.
            const bool stays = isPlainAbsolutePath(path) && juce::File(path).exists() && holds(preset.uuid);
            if (!stays)
                records->removeRecord<QXVDBPreset>(preset.uuid);
        }
    }

    // Folders whose names differ only in case make one pack; its texts come
    // from the first of them.
    std::map<juce::String, juce::File> textsFolders;
    for (const auto& path : folders)
    {
        if (stopRequested())
            return;
        const juce::File folder(path);
        // emplace leaves an existing entry alone and returns it. With "Bass" listed before "BASS",
        // both folders get the texts of "Bass", so the second does not overwrite the shared record
        // with its own.
        const auto texts = textsFolders.emplace(packUuidOf(folder), folder).first->second;
        syncPackFolder(run, folder, texts, retag);
    }

    if (stopRequested())
        return;
    if (auto* bus = processorInterface->getMessageManager())
        bus->postMessage(QXVMessageNames::RESCAN_USER_PRESET_FOLDERS_COMPLETE, juce::var(), juce::var(),
                         juce::var(), juce::var());
}

// The job holds a plain pointer to this object, which must therefore outlive it.
void QXVPresetFolderActions::rescanUserPresetFoldersInJob(bool retag)
{
    auto* pools = processorInterface != nullptr ? processorInterface->getThreadPoolManager() : nullptr;
    if (pools == nullptr)
        return;
    pools->addJob(
        std::make_shared<QXVThreadPoolJobLambda>(
            "Rescan Preset Folders", [this, retag] { rescanUserPresetFolders(retag); }, rescanPoolType),
        juce::String(), juce::String());
}

// Syncs one folder without the removal pass and without the completion message; its texts come
// from the folder itself.
void QXVPresetFolderActions::syncUserPresetPackFolder(const juce::String& folderPath, bool retag)
{
    if (!isPlainAbsolutePath(folderPath))
        return;
    RescanRun run;
    const juce::File folder(folderPath);
    syncPackFolder(run, folder, folder, retag);
}

void QXVPresetFolderActions::syncPackFolder(RescanRun& run, const juce::File& folder,
                                            const juce::File& textsFolder, bool retag)
{
    auto* database = processorInterface != nullptr ? processorInterface->getDatabaseManager() : nullptr;
    if (database == nullptr || stopRequested())
        return;
    auto* records = database->getRecords();

    QXVDBPresetPack pack;
    pack.uuid = packUuidOf(folder).toStdString();
    pack.name = folder.getFileName().toStdString();

    if (stopRequested())
        return;
    // The pack folder is addressed by its real path: on a case-sensitive file
    // system its upper-cased name may name nothing, or another folder.
    const auto packFile = textsFolder.getChildFile(QXVDefaultContent::packDescriptionFile());
    // An existing but unreadable file is not overwritten; the pack then gets empty texts.
    if (!packFile.existsAsFile())
        writeUserPackFile(textsFolder, {}, {});
    readPackTexts(packFile, pack.description, pack.tagline);

    if (stopRequested())
        return;
    QXVDBPresetPack stored;
    // Written only for a new pack or changed texts; a name that differs only in case causes no
    // write.
    if (!records->getRecord(pack.uuid, stored) || stored.tagline != pack.tagline ||
        stored.description != pack.description)
        records->upsertRecord(pack);

    if (stopRequested())
        return;
    const auto packUuid = juce::String::fromUTF8(pack.uuid.c_str());
    for (const auto& path : listPresetFiles(folder.getFullPathName()))
    {
        if (stopRequested())
            return;
        // A file without a uuid matches no record below and goes on to be added with a blank one.
        const auto& meta = run.meta(path);
        if (stopRequested())
            return;
        // Known: the file's record (under its uuid, or as a copy of another preset under
        // the uuid of its own) names this file in this pack.
        const auto fullPath = juce::File(path).getFullPathName().toStdString();
        QXVDBPreset record, copyRecord;
        const bool known = meta.uuid.isNotEmpty() && records->getRecord(meta.uuid.toStdString(), record);
        const auto knownHere = [&](const QXVDBPreset& found)
        { return found.pack_id == pack.uuid && found.path == fullPath; };
        // The record under the file's own uuid is tried first; the derived copy uuid is looked up
        // only when that one does not name this file in this pack.
        const QXVDBPreset* here = known && knownHere(record) ? &record : nullptr;
        if (here == nullptr && meta.uuid.isNotEmpty() &&
            records->getRecord(userPresetCopyUuid(juce::String::fromUTF8(fullPath.c_str()), meta.uuid),
                               copyRecord) &&
            knownHere(copyRecord))
            here = &copyRecord;
        if (here != nullptr)
        {
            if (retag)
                retagPreset(juce::String::fromUTF8(here->uuid.c_str()), meta.tags);
            continue;
        }
        // Another preset's record (a factory preset's, another file's) is not this file's.
        if (!known || record.factory || record.path != fullPath)
            record = QXVDBPreset();
        if (stopRequested())
            return;
        // The record passed on is either blank or a user record that already names this file but
        // under a different pack.
        database->getUserContent()->addUserPresetToDatabase(juce::File(path), meta.uuid, record, packUuid,
                                                            meta.tags);
    }
}

// Expects a database to be present, which syncPackFolder has checked before calling.
void QXVPresetFolderActions::retagPreset(const juce::String& uuid, const juce::StringArray& fileTags)
{
    auto* database = processorInterface->getDatabaseManager();
    juce::StringArray names;
    for (const auto& tag : fileTags)
        if (!tag.equalsIgnoreCase("Factory Presets"))
            names.add(tag);
    const auto taggings = database->getUserContent()->makePresetTaggings(uuid.toStdString(), names);
    // Without the tag list there is nothing to match against: the stored
    // taggings stay until a later re-tagging.
    if (!taggings.has_value())
        return;
    database->getTags()->replaceRecordTaggings(uuid.toStdString(), *taggings);
}

bool QXVPresetFolderActions::writeUserPackFile(const juce::File& folder, const juce::String& tagline,
                                               const juce::String& description)
{
    if (!folder.isDirectory() && !folder.createDirectory().wasOk())
        return false;
    nlohmann::json object;
    object["description"] = description.toStdString();
    object["tagline"] = tagline.toStdString();
    // Invalid UTF-8 is replaced instead of making dump throw. Line breaks inside the texts are
    // already escaped by dump, so only those of the layout become CRLF.
    const auto text =
        juce::String::fromUTF8(object.dump(4, ' ', false, nlohmann::json::error_handler_t::replace).c_str())
            .replace("\n", "\r\n");
    const auto bytes = text.toStdString();
    return replaceFileWithBytes(folder.getChildFile(QXVDefaultContent::packDescriptionFile()), bytes.data(),
                                bytes.size());
}
