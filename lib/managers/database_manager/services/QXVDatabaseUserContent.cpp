/*
 * Turns a user's files into database records and announces each newly stored one on the message
 * bus. Samples and wavetables are checked, hashed and stored singly, in a pool job or as a batch
 * that also makes packs out of folders. Presets take their uuid from the file itself, so the code
 * must settle who owns a uuid when files are copied; that decision and the writes share one
 * transaction. Other uuids are derived by MD5 from file bytes or paths, which makes repeated
 * imports land on the same record. Messages are posted after the database write has succeeded.
 */
#include "QXVDatabaseUserContent.h"

#include "constants/QXVDefaultContent.h"
#include "constants/QXVMessageNames.h"
#include "core/QXVThreadProbe.h"
#include "managers/database_manager/services/QXVDatabaseTags.h"
#include "managers/files/QXVContentFiles.h"
#include "managers/files/QXVPresetFiles.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "managers/session/QXVMessageManager.h"
#include "services/QXVProcessorInterface.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_cryptography/juce_cryptography.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <unordered_set>

namespace
{
// Groups the 32 hex digits as 8-4-4-4-12 without changing any of them:
// 0123456789abcdef0123456789abcdef becomes 01234567-89ab-cdef-0123-456789abcdef.
std::string dashedUuid(const juce::MD5& digest)
{
    const auto hex = digest.toHexString().toStdString();
    if (hex.size() != 32)
        return std::string(36, '0');
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) +
           "-" + hex.substr(20);
}

// Without a processor or a message manager the notice is dropped; the record is stored by then, so
// the callers still report success.
void postContentAdded(QXVProcessorInterface* processor, const std::string& uuid, int kind)
{
    if (auto* bus = processor != nullptr ? processor->getMessageManager() : nullptr)
        bus->postMessage(QXVMessageNames::USER_CONTENT_ADDED, juce::String::fromUTF8(uuid.c_str()), kind,
                         juce::var(), juce::var());
}

// On a thread that runs no pool job there is no current job, so the answer is false and the import
// runs to its end.
bool stopRequested()
{
    auto* job = juce::ThreadPoolJob::getCurrentThreadPoolJob();
    return job != nullptr && job->shouldExit();
}

// Left undefined for other types, so using the audio import with any kind but the two below fails
// to compile.
template <typename T> struct UserKind;
template <> struct UserKind<QXVDBSample>
{
    static constexpr bool isWavetable = false;
};
template <> struct UserKind<QXVDBWavetable>
{
    static constexpr bool isWavetable = true;
};

// A copy of a user record with what the file gives it: uuid, names, path and
// pack; not factory, downloaded. Every other field as the caller had it.
template <typename T>
T filledUserRecord(const T& record, std::string uuid, const juce::File& file, const juce::String& packUuid)
{
    T filled = record;
    filled.uuid = std::move(uuid);
    filled.name = file.getFileNameWithoutExtension().toStdString();
    filled.display_name = filled.name;
    // otherHolderOf and moveUserCopyAside tell user records from factory ones by this flag.
    filled.factory = false;
    filled.downloaded = true;
    filled.path = file.getFullPathName().toStdString();
    filled.pack_id = packUuid.toStdString();
    return filled;
}

juce::String factoryPresetNamed(const std::string& name)
{
    return "the factory preset \"" + juce::String::fromUTF8(name.c_str()) + "\"";
}

// What the record held under a preset file's uuid stands for when it is not
// that file's own: a factory preset, or another preset file that still holds
// the uuid (a record whose file is gone, or holds another uuid by now, is
// stale: the file takes it over). Empty when the file may take the uuid.
juce::String otherHolderOf(const QXVDBPreset& held, const std::string& path, const juce::String& uuid)
{
    // Tested before the path, so a factory preset keeps its uuid whatever file asks for it.
    if (held.factory)
        return factoryPresetNamed(held.name);
    // The record is this file's own from an earlier save, which the new save may replace.
    if (held.path == path)
        return {};
    // Say the record names file A and file B asks for the same uuid. While A exists and holds it,
    // B counts as the copy; once A is deleted or holds another uuid, B takes the uuid over.
    const auto other = QXVContentFiles::userFileAt(held.path);
    if (other.existsAsFile() && readPresetFileUuid(other) == uuid)
        return "the preset file " + other.getFullPathName();
    return {};
}

// The one line that says a preset file's copy of another preset's uuid was
// recorded under a uuid of its own.
void logCopyRecorded(QXVProcessorInterface* processor, const juce::String& path, const juce::String& uuid,
                     const juce::String& copyOf, const std::string& recordUuid)
{
    if (processor != nullptr)
        processor->log() << QXVLogLevel::INFO << "Preset file " << path << " holds the uuid " << uuid
                         << " of " << copyOf << ": recorded as a preset of its own, uuid="
                         << juce::String::fromUTF8(recordUuid.c_str()) << " (the file is left as it is)";
}

// Peak of |min| and |max| of one segment's running extremes.
float peakOf(float low, float high)
{
    return std::max(std::fabs(low), std::fabs(high));
}
} // namespace

// The same text gives the same uuid on every run. importBatch relies on this to find a folder's
// pack again from nothing but the folder's path.
std::string uuidFromMD5(const juce::String& text)
{
    return dashedUuid(juce::MD5(text.toUTF8()));
}

// Depends on the bytes alone, not on name or place: a renamed file keeps its uuid, and two
// identical files share one, so storing the second replaces the record of the first.
std::string uuidFromFileHash(const juce::File& file)
{
    markThreadStep("file hash", file);
    return dashedUuid(juce::MD5(file));
}

// Path and file uuid together give a copy the same uuid at every save, so saving it again replaces
// its record instead of adding another. The same copy under a different path gets a different
// uuid.
std::string userPresetCopyUuid(const juce::String& path, const juce::String& fileUuid)
{
    return uuidFromMD5("user preset copy\n" + path + "\n" + fileUuid);
}

// Cuts the file into 200 equal segments and stores one peak level for each. The file is read in
// blocks, with the running minimum and maximum carried from block to block. A file that cannot be
// opened leaves the record's levels as they were.
void computeThumbnailLevels(QXVDBSample& record, const juce::File& file)
{
    constexpr int segments = 200;
    constexpr int blockFrames = 16384;

    // The framework's own formats, through the checks for audio from outside
    // (a usable stream, no more frames than the file holds).
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader;
    if (QXVContentFiles::openAudioReader(formats, file, QXVContentFiles::ReadRules::sample, reader) !=
            QXVIOHelpers::Status::Success ||
        reader == nullptr)
        return;

    const juce::int64 length = std::max<juce::int64>(0, reader->lengthInSamples);
    // Whole division: 100050 frames give segments of 500, and the last 50 frames are not read. A
    // file of fewer than 200 frames gives 0, which skips the reading and also keeps the modulo
    // below from dividing by zero; its levels stay 0.
    const juce::int64 segmentLength = length / segments;
    // Only a two-channel file is measured on both channels; with any other count the first channel
    // stands for the file.
    const int channels = reader->numChannels == 2 ? 2 : 1;
    std::vector<float> levels(segments, 0.0f);

    if (segmentLength > 0 && reader->numChannels > 0)
    {
        juce::AudioBuffer<float> block(channels, blockFrames);
        float low[2] = {0.0f, 0.0f}, high[2] = {0.0f, 0.0f};
        juce::int64 position = 0;
        const juce::int64 end = segmentLength * segments;
        while (position < end)
        {
            const int count = static_cast<int>(std::min<juce::int64>(blockFrames, end - position));
            block.clear();
            reader->read(block.getArrayOfWritePointers(), channels, position, count);
            for (int i = 0; i < count; ++i)
            {
                // Position in the file, not in the block, because segments and blocks do not line
                // up: with segments of 20000 frames the first one ends in the second block.
                const juce::int64 index = position + i;
                // The first frame of a segment replaces the extremes, so nothing carries over from
                // the segment before.
                const bool first = index % segmentLength == 0;
                for (int c = 0; c < channels; ++c)
                {
                    const float v = block.getSample(c, i);
                    low[c] = first ? v : std::min(low[c], v);
                    high[c] = first ? v : std::max(high[c], v);
                }
                // Closes a segment at its last frame. With segments of 500, frame 999 satisfies
                // the test and 999 / 500 = 1 selects the second level.
                if ((index + 1) % segmentLength == 0)
                {
                    const auto segment = static_cast<size_t>(index / segmentLength);
                    // Stereo takes the mean of the two channel peaks, so 0.8 on the left and 0.4
                    // on the right give 0.6.
                    float level = peakOf(low[0], high[0]);
                    if (channels == 2)
                        level = (level + peakOf(low[1], high[1])) / 2.0f;
                    levels[segment] = level;
                }
            }
            position += count;
        }
    }

    // The levels are kept as the raw bytes of 200 floats in the machine's own byte order; a reader
    // must copy them back as floats.
    record.thumbnail_levels.resize(levels.size() * sizeof(float));
    std::memcpy(record.thumbnail_levels.data(), levels.data(), record.thumbnail_levels.size());
}

//==============================================================================
template <typename T>
bool QXVDatabaseUserContent::addUserContentToDatabase(const juce::File& file, T& record,
                                                      const juce::String& packUuid)
{
    // The empty hash tells the other overload to hash the file itself.
    return addUserContentToDatabase(file, std::string(), record, packUuid);
}

template <typename T>
bool QXVDatabaseUserContent::addUserContentToDatabase(const juce::File& file, const std::string& hashedUuid,
                                                      T& record, const juce::String& packUuid)
{
    if (file.getFullPathName().isEmpty() || !file.existsAsFile())
        return false;
    // The processor's format manager decides what can be imported, so without a processor nothing
    // is added. The extension test comes first because it spares opening files of unknown kinds.
    auto* formats = processor != nullptr ? processor->getAudioFormatManager() : nullptr;
    if (formats == nullptr || formats->findFormatForFileExtension(file.getFileExtension()) == nullptr)
        return false;
    {
        // Opening the reader shows that the content is usable audio, beyond what the extension
        // says. The block closes the reader again before the file is read for its hash.
        markThreadStep("user content read");
        std::unique_ptr<juce::AudioFormatReader> reader;
        if (QXVContentFiles::openAudioReader(*formats, file, QXVContentFiles::ReadRules::sample, reader) !=
                QXVIOHelpers::Status::Success ||
            reader == nullptr)
            return false;
        // The length limit holds for wavetables only; samples may be of any length that
        // openAudioReader accepts.
        if constexpr (UserKind<T>::isWavetable)
            if (reader->lengthInSamples > maxWavetableFrames)
                return false;
    }

    markThreadStep("user content hash");
    // A hash handed in saves reading the whole file again. It is not compared with the file, so it
    // must come from uuidFromFileHash on the same bytes.
    auto filled =
        filledUserRecord(record, hashedUuid.empty() ? uuidFromFileHash(file) : hashedUuid, file, packUuid);
    // Only samples get levels. If the levels cannot be computed, the sample is still imported.
    if constexpr (!UserKind<T>::isWavetable)
    {
        markThreadStep("user content thumbnails");
        computeThumbnailLevels(filled, file);
    }

    if (access->refuseUnstorable(filled))
        return false;
    markThreadStep("user content write");
    if (!access->safeOperation([&] { access->storage().replace(filled); }).has_value())
        return false;
    // The caller's record changes only once the row is stored; on every false return it is
    // untouched.
    record = std::move(filled);
    if constexpr (UserKind<T>::isWavetable)
        cacheInBundledContent(processor, record);
    postContentAdded(processor, record.uuid, QXVContentKind<T>::family);
    return true;
}

// Gives the work to a pool thread and returns at once. The job holds copies of its arguments but a
// plain pointer to this service, which must therefore outlive the job. Without a thread pool
// manager, `done` is never called.
template <typename T>
void QXVDatabaseUserContent::addUserContentToDatabaseInJob(const juce::File& file,
                                                           const juce::String& packUuid,
                                                           std::function<void(bool, const T&)> done)
{
    auto* pools = processor != nullptr ? processor->getThreadPoolManager() : nullptr;
    if (pools == nullptr)
        return;
    auto work = [this, file, packUuid, done = std::move(done)]
    {
        T record;
        const bool added = addUserContentToDatabase(file, record, packUuid);
        // The callback belongs on the message thread, so flag and record travel there by copy. It
        // is called after a failure too, with false and a record that was never filled.
        if (done)
            juce::MessageManager::callAsync([done, added, record] { done(added, record); });
    };
    pools->addJob(
        std::make_shared<QXVThreadPoolJobLambda>("AddUserContentToDBJob", std::move(work), importPoolType),
        juce::String(), juce::String());
}

template <typename T>
void QXVDatabaseUserContent::addBatchOfUserContentToDatabase(juce::Array<juce::File> entries)
{
    std::vector<std::pair<juce::File, std::string>> unhashed;
    unhashed.reserve(static_cast<size_t>(entries.size()));
    // An empty hash beside each file makes the import compute it on the pool thread, not here on
    // the caller's.
    for (const auto& entry : entries)
        unhashed.emplace_back(entry, std::string());
    addBatchOfHashedUserContentToDatabase<T>(std::move(unhashed));
}

// The whole list becomes one job, so its entries are imported one after another. An empty list
// adds no job.
template <typename T>
void QXVDatabaseUserContent::addBatchOfHashedUserContentToDatabase(
    std::vector<std::pair<juce::File, std::string>> entries)
{
    if (entries.empty())
        return;
    auto* pools = processor != nullptr ? processor->getThreadPoolManager() : nullptr;
    if (pools == nullptr)
        return;
    auto work = [this, list = std::move(entries)] { importBatch<T>(list); };
    pools->addJob(std::make_shared<QXVThreadPoolJobLambda>("AddUserContentBatchToDBJob", std::move(work),
                                                           importPoolType),
                  juce::String(), juce::String());
}

template <typename T>
void QXVDatabaseUserContent::importBatch(const std::vector<std::pair<juce::File, std::string>>& entries)
{
    using Pack = typename QXVContentKind<T>::Pack;
    auto* formats = processor != nullptr ? processor->getAudioFormatManager() : nullptr;

    for (const auto& [entry, hashedUuid] : entries)
    {
        // Asked between entries, and between the files of a folder below, so a stop never cuts a
        // file's import in half. What was stored before it stays.
        if (stopRequested())
            return;
        if (entry.getFullPathName().isEmpty())
            continue;

        if (entry.existsAsFile())
        {
            // A loose file joins its folder's pack if that folder was imported earlier: the uuid
            // is derived just as for a folder entry below. With no such pack, or after a failed
            // lookup, it goes to the general user pack.
            const auto candidate = uuidFromMD5(entry.getParentDirectory().getFullPathName());
            const auto found = access->safeOperation([&] { return access->storage().get<Pack>(candidate); });
            const auto packUuid = found.has_value() && *found != nullptr
                                      ? candidate
                                      : std::string(QXVDefaultContent::USER_PACK_UUID);
            T record;
            addUserContentToDatabase(entry, hashedUuid, record, juce::String::fromUTF8(packUuid.c_str()));
        }
        else if (entry.isDirectory() && formats != nullptr)
        {
            // Takes the folder's own files only, without descending into subfolders or following
            // links.
            auto files =
                entry.findChildFiles(juce::File::findFiles, false, formats->getWildcardForAllFormats(),
                                     juce::File::FollowSymlinks::no);
            // A folder without a file of a known format creates no pack.
            if (files.isEmpty())
                continue;
            // Natural order ignoring case, so "Kick 2" is imported before "Kick 10".
            std::sort(files.begin(), files.end(),
                      [](const juce::File& a, const juce::File& b)
                      { return a.getFileName().compareNatural(b.getFileName(), false) < 0; });

            Pack pack;
            // Derived from the full path, so importing the folder again replaces its pack instead
            // of adding a second. The pack is written before the files that refer to it.
            pack.uuid = uuidFromMD5(entry.getFullPathName());
            pack.name = entry.getFileName().toStdString();
            if (!access->refuseUnstorable(pack))
                access->safeOperation([&] { access->storage().replace(pack); });

            const auto packUuid = juce::String::fromUTF8(pack.uuid.c_str());
            // A hash given with a folder entry is not used; each file in it is hashed on its own.
            for (const auto& file : files)
            {
                if (stopRequested())
                    return;
                T record;
                addUserContentToDatabase(file, record, packUuid);
            }
        }
    }
}

//==============================================================================
std::optional<std::vector<QXVDBTagging>>
QXVDatabaseUserContent::makePresetTaggings(const std::string& presetUuid, const juce::StringArray& tagNames)
{
    // No names asked for gives an empty list without touching the database; an empty optional
    // means the tags could not be read. A name that no preset tag carries adds nothing.
    std::vector<QXVDBTagging> taggings;
    if (tagNames.isEmpty())
        return taggings;
    const auto tags = selectPresetTags(*access);
    if (!tags.has_value())
        return std::nullopt;
    std::unordered_set<std::string> keptNames;
    for (const auto& tag : *tags)
    {
        const auto name = juce::String::fromUTF8(tag.name.c_str());
        bool named = false;
        for (const auto& wanted : tagNames)
            if (name.equalsIgnoreCase(wanted))
            {
                named = true;
                break;
            }
        // The left test comes first on purpose: only wanted tags enter the set of names seen. With
        // "bass" wanted and both "Bass" and "BASS" stored, the first one read is linked and the
        // second is skipped.
        if (!named || isDuplicateTagName(keptNames, tag))
            continue;
        taggings.push_back({tag.uuid, presetUuid, QXVTaggableTypes::preset});
    }
    return taggings;
}

bool QXVDatabaseUserContent::addUserPresetToDatabase(const juce::File& file, QXVDBPreset& record,
                                                     const juce::String& packUuid,
                                                     const juce::StringArray& tagNames)
{
    if (file.getFullPathName().isEmpty() || !file.existsAsFile())
        return false;
    return addUserPresetToDatabase(file, readPresetFileUuid(file), record, packUuid, tagNames);
}

// Stores a preset with its taggings in one step. It settles under the write lock whether the file
// still counts, whether its uuid belongs to another preset, and which older records of the same
// path must go.
bool QXVDatabaseUserContent::addUserPresetToDatabase(const juce::File& file, const juce::String& uuid,
                                                     QXVDBPreset& record, const juce::String& packUuid,
                                                     const juce::StringArray& tagNames,
                                                     bool onlyWhileFileHoldsUuid)
{
    if (file.getFullPathName().isEmpty() || !file.existsAsFile())
        return false;
    // A preset's identity comes from its file, so without a uuid there is nothing to record it
    // under.
    if (uuid.isEmpty())
    {
        if (processor != nullptr)
            processor->log() << QXVLogLevel::WARN
                             << "Skipped preset file without a UUID: " << file.getFullPathName();
        return false;
    }

    auto filled = filledUserRecord(record, uuid.toStdString(), file, packUuid);

    // If the tags cannot be read, the preset goes on without taggings instead of failing.
    auto taggings = makePresetTaggings(filled.uuid, tagNames).value_or(std::vector<QXVDBTagging>());
    if (access->refuseUnstorable(filled))
        return false;
    for (const auto& tagging : taggings)
        if (access->refuseUnstorable(tagging))
            return false;

    bool superseded = false;
    juce::String copyOf;
    const auto written = access->safeOperation(
        [&]
        {
            auto& storage = access->storage();
            // Immediate takes the write lock at once, so no other writer can change the holder of
            // the uuid between the lookup and the replace below.
            QXVDbTransaction transaction(storage, QXVTransactionMode::immediate);
            // Under the write lock, so that of two saves of one file the record
            // names the one whose file stands, whichever order they reach here.
            superseded = onlyWhileFileHoldsUuid && readPresetFileUuid(file) != uuid;
            // Leaves before anything has been written, so the stored record stays as the other
            // save left it.
            if (superseded)
                return;
            // A copy of another preset (a file manager's copy of a factory preset or of
            // another user preset) is recorded beside it, never in its place.
            filled.uuid = uuid.toStdString();
            const auto held = storage.get<QXVDBPreset>(filled.uuid);
            copyOf = held != nullptr ? otherHolderOf(*held, filled.path, uuid) : juce::String();
            if (copyOf.isNotEmpty())
                filled.uuid = userPresetCopyUuid(file.getFullPathName(), uuid);
            // The taggings were built for the file's uuid and must follow the record if it has
            // just been given a uuid of its own.
            for (auto& tagging : taggings)
                tagging.taggable_uuid = filled.uuid;
            // One record per file: any other record of this path goes in the same step,
            // so two processes saving one file leave one record, whichever writes last.
            std::vector<std::string> others;
            // Such records appear when a file is saved again under a new uuid: the path is the
            // same, but the old uuid would otherwise stay listed beside the new one.
            for (const auto& old : storage.selectAll<QXVDBPreset>("WHERE path = ? AND uuid <> ?"_sql,
                                                                  {filled.path, filled.uuid}))
                others.push_back(old.uuid);
            // The taggings of the outdated records are deleted with them, or they would remain as
            // links to presets that no longer exist.
            if (!others.empty())
            {
                storage.removeWhere<QXVDBTagging>("WHERE taggable_type = ? AND taggable_uuid IN (?)"_sql,
                                                  {filled.taggable_type, others});
                storage.removeWhere<QXVDBPreset>("WHERE uuid IN (?)"_sql, {others});
            }
            storage.replace(filled);
            storage.replaceRange(taggings);
            transaction.commit();
        });
    if (!written.has_value())
        return false;
    // Being overtaken by a newer save counts as success, but the caller's record stays unfilled
    // and no message is posted.
    if (superseded)
        return true;
    if (copyOf.isNotEmpty())
        logCopyRecorded(processor, file.getFullPathName(), uuid, copyOf, filled.uuid);
    record = std::move(filled);
    postContentAdded(processor, record.uuid, QXVContentKind<QXVDBPreset>::family);
    return true;
}

// Frees a factory preset's uuid that a user record occupies, by moving that record and its
// taggings to a copy uuid. It gives false both when there is nothing to move and when the database
// fails.
bool QXVDatabaseUserContent::moveUserCopyAside(const QXVDBPreset& factoryRecord)
{
    const auto& uuid = factoryRecord.uuid;
    QXVDBPreset moved;
    const auto done = access->safeOperation(
        [&]
        {
            // Each run of the operation starts from a blank record, so nothing of an earlier run
            // can remain in it.
            moved = QXVDBPreset();
            auto& storage = access->storage();
            const auto held = storage.get<QXVDBPreset>(uuid);
            // The uuid is free, or the factory preset already holds it.
            if (held == nullptr || held->factory)
                return false;
            const auto file = QXVContentFiles::userFileAt(held->path);
            if (file == juce::File())
                return false;
            moved = *held;
            // Built from path and uuid exactly as addUserPresetToDatabase does for a copy, so a
            // later save of this file finds the moved record and replaces it.
            moved.uuid = userPresetCopyUuid(file.getFullPathName(), juce::String::fromUTF8(uuid.c_str()));
            storage.runInTransaction(
                [&]
                {
                    // Read before the delete below, since these rows are written back under the
                    // new uuid.
                    auto taggings = storage.selectAll<QXVDBTagging>(
                        "WHERE taggable_type = ? AND taggable_uuid = ?"_sql, {moved.taggable_type, uuid});
                    for (auto& tagging : taggings)
                        tagging.taggable_uuid = moved.uuid;
                    // Clears the new uuid as well, so leftovers of an earlier move do not mix with
                    // the taggings written back.
                    storage.removeWhere<QXVDBTagging>(
                        "WHERE taggable_type = ? AND taggable_uuid IN (?)"_sql,
                        {moved.taggable_type, std::vector<std::string>{uuid, moved.uuid}});
                    // The old row goes in the same transaction that adds the new one, so other
                    // connections never see the preset twice or not at all.
                    storage.remove<QXVDBPreset>(uuid);
                    storage.replace(moved);
                    storage.replaceRange(taggings);
                },
                QXVTransactionMode::immediate);
            return true;
        });
    if (!done.value_or(false))
        return false;
    logCopyRecorded(processor, juce::String::fromUTF8(moved.path.c_str()),
                    juce::String::fromUTF8(uuid.c_str()), factoryPresetNamed(factoryRecord.name), moved.uuid);
    // Announces the new uuid, under which the preset is found from now on.
    postContentAdded(processor, moved.uuid, QXVContentKind<QXVDBPreset>::family);
    return true;
}

//==============================================================================
#define QXV_USER_CONTENT(T)                                                                                  \
    template bool QXVDatabaseUserContent::addUserContentToDatabase<T>(const juce::File&, T&,                 \
                                                                      const juce::String&);                  \
    template bool QXVDatabaseUserContent::addUserContentToDatabase<T>(const juce::File&, const std::string&, \
                                                                      T&, const juce::String&);              \
    template void QXVDatabaseUserContent::addUserContentToDatabaseInJob<T>(                                  \
        const juce::File&, const juce::String&, std::function<void(bool, const T&)>);                        \
    template void QXVDatabaseUserContent::addBatchOfUserContentToDatabase<T>(juce::Array<juce::File>);       \
    template void QXVDatabaseUserContent::addBatchOfHashedUserContentToDatabase<T>(                          \
        std::vector<std::pair<juce::File, std::string>>);
// These two lines create the templates for samples and wavetables, and through the batch methods
// importBatch too. Presets need none, as their methods are not templates.
QXV_USER_CONTENT(QXVDBSample)
QXV_USER_CONTENT(QXVDBWavetable)
