#pragma once

#include "managers/database_manager/QXVDatabaseAccess.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The uuid of a user pack folder: the MD5 digest of the text's UTF-8 bytes as
// 32 lower-case hexadecimal digits in groups of 8-4-4-4-12 (no version bits).
std::string uuidFromMD5(const juce::String& text);

// The content uuid of a user file: the MD5 digest of its bytes in the same
// form (16 zero bytes for a file that cannot be opened).
std::string uuidFromFileHash(const juce::File& file);

// The record uuid of a user preset file whose own uuid another record holds
// (a factory preset's, or another preset file's: a copy made outside the
// plug-in): uuidFromMD5 of a fixed prefix, the file's full path and the
// file's uuid. The same on every start and on every host of one database; a
// file whose uuid is edited, or that moves, gets another one. The file itself
// is never rewritten for it.
std::string userPresetCopyUuid(const juce::String& path, const juce::String& fileUuid);

// A sample's thumbnail: 200 peak levels as 32-bit floats. Segment i covers
// samples [i*L, (i+1)*L) with L = length / 200; its level is the larger of
// |min| and |max| of channel 0, for a two-channel file the mean of that for
// both channels. Read block by block, so a long file costs no memory of its
// size. A file under 200 samples gives 200 zeros; no reader leaves the
// levels as they were.
void computeThumbnailLevels(QXVDBSample& record, const juce::File& file);

// Copies a user wavetable's file into the instance's bundled content when the instance has one (a
// failed copy changes nothing). Defined with the bundled content manager in managers/content/,
// above the database.
void cacheInBundledContent(QXVProcessorInterface* processor, const QXVDBWavetable& record);

// The import of the user's own files into the content database.
class QXVDatabaseUserContent : public QXVDatabaseService
{
public:
    using QXVDatabaseService::QXVDatabaseService;

    // The pool of the import jobs.
    static constexpr int importPoolType = 5;
    // The longest wavetable file, in sample frames.
    static constexpr juce::int64 maxWavetableFrames = 1050623;

    // Samples and wavetables: writes the record of one audio file (uuid from
    // its bytes, names from the file name, path, pack) and posts
    // USER_CONTENT_ADDED. False, with the record unchanged and nothing
    // written, for a missing file, an extension no registered format claims, a
    // file no reader opens, or a wavetable over maxWavetableFrames. Hashes
    // and reads the whole file: any thread but the audio thread, and on the
    // message thread only for small files (use the queued form).
    template <typename T>
    bool addUserContentToDatabase(const juce::File& file, T& record, const juce::String& packUuid);
    // The same with the uuid already hashed from the file's bytes (empty:
    // hash them here), so that a caller that hashed the file reads it once.
    template <typename T>
    bool addUserContentToDatabase(const juce::File& file, const std::string& hashedUuid, T& record,
                                  const juce::String& packUuid);

    // The same on a job of the import pool; `done` is called on the message
    // thread with the outcome and the written record.
    template <typename T>
    void addUserContentToDatabaseInJob(const juce::File& file, const juce::String& packUuid,
                                       std::function<void(bool, const T&)> done);

    // Samples and wavetables: queues one job "AddUserContentBatchToDBJob" that
    // imports the files and folders in turn (nothing for an empty list). A file
    // joins its folder's pack when that folder was imported whole, else
    // "USER"; a folder becomes one pack (uuidFromMD5 of its full path, named
    // after it) holding its readable audio files (not those of subfolders).
    // The job checks between entries whether it was asked to stop.
    template <typename T> void addBatchOfUserContentToDatabase(juce::Array<juce::File> entries);
    // The same with each file's uuid already hashed from its bytes (empty:
    // hashed by the job; a folder's files are always hashed there).
    template <typename T>
    void addBatchOfHashedUserContentToDatabase(std::vector<std::pair<juce::File, std::string>> entries);

    // Writes the record of one preset file (uuid from its "Meta", names from
    // the file name, path, pack) and its taggings to the preset tags whose
    // names are given (ignoring case, one per name), in one transaction that
    // also removes any other record of the same path with its taggings, and
    // posts USER_CONTENT_ADDED. When the uuid is held by a factory record, or
    // by the record of another preset file that still holds it, the file is
    // a copy: its record takes userPresetCopyUuid instead (decided inside the
    // transaction, so whichever host or job writes first), and one INFO line
    // says so. False, the record unchanged, for a missing file or one without
    // a uuid (one WARN), or a failed write.
    bool addUserPresetToDatabase(const juce::File& file, QXVDBPreset& record, const juce::String& packUuid,
                                 const juce::StringArray& tagNames);
    // The same with the file's uuid already read. With onlyWhileFileHoldsUuid
    // the file is read again inside the transaction: when it holds another
    // uuid by then (a later save of another process replaced it and records
    // it itself), nothing is written and the answer is true.
    bool addUserPresetToDatabase(const juce::File& file, const juce::String& uuid, QXVDBPreset& record,
                                 const juce::String& packUuid, const juce::StringArray& tagNames,
                                 bool onlyWhileFileHoldsUuid = false);

    // Before the factory record is stored: a user preset recorded under its
    // uuid (a copy of that factory preset, recorded before the factory record
    // was) moves with its taggings to userPresetCopyUuid of its path, with one
    // INFO line and USER_CONTENT_ADDED. A favourite mark stays with the uuid.
    // Runs inside the caller's transaction when one is open. True when a
    // record moved.
    bool moveUserCopyAside(const QXVDBPreset& factoryRecord);

    // The taggings of a preset to the preset tags (type LIKE "%Preset%" and not
    // "%PresetPack%") whose names equal one of the given ones ignoring case;
    // of tags whose names differ only in case the first selected is kept.
    // Empty optional when the tags could not be read.
    std::optional<std::vector<QXVDBTagging>> makePresetTaggings(const std::string& presetUuid,
                                                                const juce::StringArray& tagNames);

private:
    template <typename T> void importBatch(const std::vector<std::pair<juce::File, std::string>>& entries);
};
