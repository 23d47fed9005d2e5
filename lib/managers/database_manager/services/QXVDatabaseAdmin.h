#pragma once

#include "managers/database_manager/QXVDatabaseAccess.h"

#include <functional>

// What the replacement of a damaged database file came to.
struct QXVDatabaseReplaceResult
{
    enum class Outcome
    {
        // The damaged file was copied to a backup and the new library written into it.
        rebuilt,
        // Nothing to keep (a database in memory, or no file): built anew.
        builtWithoutBackup,
        // Another instance had repaired or replaced the file; it passed its check.
        alreadyRepaired,
        // The new library could not be completed or put in place; the old file serves on.
        failed,
        // The disk cannot hold the new library; the old file serves on.
        diskFull,
        // The first step only: the storage builds the new library under the rebuild name.
        building
    };
    Outcome outcome = Outcome::failed;
    // The backup files, database first.
    juce::StringArray backups;
};

// The two steps of a repair, given by the manager.
struct QXVDatabaseRebuildSteps
{
    std::function<QXVDatabaseReplaceResult()> begin, finish;
    std::function<void()> abandon;
};

// Start-up records, the one-time repairs and the rebuild of the storage.
class QXVDatabaseAdmin : public QXVDatabaseService
{
public:
    QXVDatabaseAdmin(QXVProcessorInterface* processorInterface, QXVDatabaseAccess* access,
                     const juce::String* integrityCheckText, const juce::String* databasePath,
                     std::function<void()> reinitialize, QXVDatabaseRebuildSteps rebuildSteps = {});

    // The start-up records, in this order. Each looks up before it writes and
    // writes only what is missing (the default preset step also replaces older
    // "Default" records of the user pack), so an intact database is left as it
    // is. Database failures are handled by the access wrapper; a failed lookup
    // counts as a missing record.
    //
    // The "USER" pack of each kind and the two "Embedded" packs.
    void ensureReservedPacks();
    // The record of Presets/User/Default.xml (found ignoring case).
    void ensureDefaultPreset();
    // The factory preset tags; stored tags are never changed.
    void ensureFactoryTags();
    // The pack "Core Shapes" and the wavetable "Saw Square Sine" with its
    // scrambled content file in the factory folder (written only when
    // missing, through a temporary file; the record counts as downloaded only
    // when that succeeded).
    void ensureDefaultWavetable();
    // The four steps above.
    void ensureStartupRecords();

    // Removes taggings that attach a preset to a tag meant for preset packs;
    // runs once per installation (the global setting PRESET_TAGGINGS_SANITIZED).
    void sanitizePresetTaggings();

    // Closes the storage, builds it anew over the same path and writes the
    // start-up records again (the rebuild job).
    void reinitializeDatabase();

    // The rebuild's replacement of a damaged file in two steps. The first,
    // under the database lock: when another instance already repaired or
    // replaced it, reopens and stops there (alreadyRepaired); when the
    // folder's disk lacks the room, stops (diskFull); else the storage moves
    // to a new file under the rebuild name ("brenvik.db.rebuild") with the
    // schema and the start-up records (building). Everything written through
    // the services until the second step goes there. The second step, when
    // every write of the build succeeded and the disk has the room: copies
    // the damaged file whole to "brenvik_corrupt_backup-<UTC
    // yyyymmddThhmmssZ>.db" ("-2", "-3" ... when taken; its journal beside
    // it) and writes the new library into the database file in place, under
    // SQLite's own lock of that file (rebuilt); on any failure the new file
    // goes and the old one, never changed, is opened again (failed or
    // diskFull). Backups are never deleted.
    QXVDatabaseReplaceResult beginDatabaseRebuild();
    QXVDatabaseReplaceResult finishDatabaseRebuild();
    // Ends a rebuild between its steps: the new file goes, the old one is opened again.
    void abandonDatabaseRebuild();
    // Both steps at once, with nothing between them but the start-up records.
    QXVDatabaseReplaceResult replaceDamagedDatabase();

    bool isDatabaseHealthy() const noexcept { return access->isHealthy(); }
    juce::String getIntegrityCheckText() const;
    const juce::String& getDatabasePath() const noexcept { return *databasePath; }

private:
    template <typename T> bool isStored(const std::string& uuid);
    template <typename T> void writeIfMissing(const T& record);
    bool writeDefaultWavetableFile(const juce::File& file);

    const juce::String* integrityCheckText = nullptr;
    const juce::String* databasePath = nullptr;
    std::function<void()> reinitialize;
    QXVDatabaseRebuildSteps rebuildSteps;
};
