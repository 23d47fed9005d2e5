#pragma once

#include "managers/database_manager/QXVDatabaseAccess.h"

#include <functional>

// What the replacement of a damaged database file came to.
struct QXVDatabaseReplaceResult
{
    enum class Outcome
    {
        // The files were moved to backups and a new database was built.
        rebuilt,
        // Nothing to move (a database in memory, or no file): built anew.
        builtWithoutBackup,
        // Another instance had replaced the file; the new one passed its check.
        alreadyRepaired,
        // A file could not be moved: what had moved is back, the old file reopened.
        moveFailed
    };
    Outcome outcome = Outcome::moveFailed;
    // The backup files, database first.
    juce::StringArray backups;
};

// Start-up records, the one-time repairs and the rebuild of the storage.
class QXVDatabaseAdmin : public QXVDatabaseService
{
public:
    QXVDatabaseAdmin(QXVProcessorInterface* processorInterface, QXVDatabaseAccess* access,
                     const juce::String* integrityCheckText, const juce::String* databasePath,
                     std::function<void()> reinitialize,
                     std::function<QXVDatabaseReplaceResult()> replaceDamagedFile = {});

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

    // The rebuild's replacement of a damaged file, under the database lock:
    // when another instance already replaced it, reopens and stops there;
    // else closes the storage, moves the database file with its journals to
    // "brenvik_corrupt_backup-<UTC yyyymmddThhmmssZ>.db" (and "-wal",
    // "-shm"; "-2", "-3" ... when taken) in the same folder, and builds,
    // checks and fills the new database. Backups are never deleted.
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
    std::function<QXVDatabaseReplaceResult()> replaceDamagedFile;
};
