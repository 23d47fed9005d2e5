/*
 * Fills the database with the records the program expects at start-up, removes wrong preset
 * taggings once, and drives the rebuild of a damaged database. The start-up steps look a record up
 * by uuid and write it only when the lookup finds nothing, so they can be run repeatedly. The
 * rebuild itself is done by functions handed to the constructor; this class adds their order and
 * writes the start-up records once a new storage is open. After a begin that returns building,
 * either finish or abandon has to follow.
 */
#include "QXVDatabaseAdmin.h"

#include "QXVDatabaseAdminTexts.h"

#include "constants/QXVContentFileNames.h"
#include "constants/QXVDefaultContent.h"
#include "constants/QXVSettingsKeys.h"
#include "core/QXVFileAccess.h"
#include "managers/files/QXVCipherStream.h"
#include "managers/files/QXVPresetFiles.h"
#include "managers/records/QXVBackendContentManagerInterface.h"
#include "managers/session/QXVGlobalInfo.h"
#include "services/QXVProcessorInterface.h"

#include <QXVBinaryData.h>
#include <nlohmann/json.hpp>

// Both string pointers are kept and not copied, so the strings must outlive this object. The path
// must not be null, since getDatabasePath dereferences it; a null integrity text reads as empty.
QXVDatabaseAdmin::QXVDatabaseAdmin(QXVProcessorInterface* processorInterface,
                                   QXVDatabaseAccess* databaseAccess, const juce::String* integrityText,
                                   const juce::String* path, std::function<void()> reinitializeFunction,
                                   QXVDatabaseRebuildSteps steps)
    : QXVDatabaseService(processorInterface, databaseAccess), integrityCheckText(integrityText),
      databasePath(path), reinitialize(std::move(reinitializeFunction)), rebuildSteps(std::move(steps))
{
}

juce::String QXVDatabaseAdmin::getIntegrityCheckText() const
{
    // The result is a copy made under the database lock, so the caller can use it after the lock
    // is gone.
    const juce::ScopedLock sl(access->getLock());
    return integrityCheckText != nullptr ? *integrityCheckText : juce::String();
}

void QXVDatabaseAdmin::reinitializeDatabase()
{
    if (reinitialize)
        reinitialize();
    // Runs even when no reinitialize function was given, and then fills gaps in the current
    // storage.
    ensureStartupRecords();
}

QXVDatabaseReplaceResult QXVDatabaseAdmin::beginDatabaseRebuild()
{
    // A default result carries the outcome failed, so a missing step reads as a failed rebuild.
    if (!rebuildSteps.begin)
        return {};
    auto result = rebuildSteps.begin();
    using Outcome = QXVDatabaseReplaceResult::Outcome;
    // These two outcomes mean a freshly built storage that has no start-up records yet. With the
    // others an existing file stays in use and nothing is written.
    if (result.outcome == Outcome::building || result.outcome == Outcome::builtWithoutBackup)
        ensureStartupRecords();
    return result;
}

QXVDatabaseReplaceResult QXVDatabaseAdmin::finishDatabaseRebuild()
{
    if (!rebuildSteps.finish)
        return {};
    return rebuildSteps.finish();
}

void QXVDatabaseAdmin::abandonDatabaseRebuild()
{
    if (rebuildSteps.abandon)
        rebuildSteps.abandon();
}

QXVDatabaseReplaceResult QXVDatabaseAdmin::replaceDamagedDatabase()
{
    auto result = beginDatabaseRebuild();
    // Only building leaves a second step to run: diskFull is returned as it is, while building
    // gives way to what finish reports, such as rebuilt.
    if (result.outcome == QXVDatabaseReplaceResult::Outcome::building)
        result = finishDatabaseRebuild();
    return result;
}

void QXVDatabaseAdmin::sanitizePresetTaggings()
{
    auto* settings = processor != nullptr ? processor->getGlobalInfo() : nullptr;
    // Without the settings there is no place to remember that the repair ran, so it does not
    // start.
    if (settings == nullptr)
        return;
    const auto& key = globalSettingsKeys().PRESET_TAGGINGS_SANITIZED;
    // On the first run the key is created as false and the repair goes on; once it is true, later
    // calls return at the next check.
    settings->setPropertyIfAbsent(key, false);
    if (QXVSettingRules::boolValue(settings->getProperty(key, juce::String()), false))
        return;

    // Both joins must match, so a tagging whose target is not a preset is left out, even if its
    // tag is meant for packs. The pattern accepts any tag type that contains PresetPack.
    const auto invalid = access
                             ->getAll<QXVDBTagging>("INNER JOIN tag ON {T}.tag_uuid = tag.uuid "
                                                    "INNER JOIN preset ON preset.uuid = {T}.taggable_uuid "
                                                    "WHERE tag.type LIKE ?"_sql,
                                                    {"%PresetPack%"})
                             .value_or(std::vector<QXVDBTagging>());

    if (!invalid.empty())
        processor->log() << QXVLogLevel::WARN << "Found " << static_cast<int>(invalid.size())
                         << " invalid preset taggings.";

    for (const auto& tagging : invalid)
        access->safeOperation(
            [&]
            {
                // Matching on the pair leaves the preset's other taggings and the tag's other uses
                // in place.
                access->storage().removeWhere<QXVDBTagging>("WHERE tag_uuid = ? AND taggable_uuid = ?"_sql,
                                                            {tagging.tag_uuid, tagging.taggable_uuid});
            });

    settings->setProperty(key, true);
}

//==============================================================================
namespace
{
nlohmann::json parseEmbedded(const char* text)
{
    // With exceptions off, unreadable text gives a discarded value instead of throwing;
    // ensureFactoryTags catches that with its array check.
    return nlohmann::json::parse(text, nullptr, false);
}

template <typename Pack> Pack reservedPack(const char* uuid, const char* name)
{
    Pack pack;
    pack.uuid = uuid;
    pack.name = name;
    return pack; // every other field keeps the record's default
}
} // namespace

template <typename T> bool QXVDatabaseAdmin::isStored(const std::string& uuid)
{
    const auto found = access->safeOperation([&] { return access->storage().get<T>(uuid); });
    // Two levels can be empty: the optional when the operation failed, and the pointer inside it
    // when no record has this uuid.
    return found.has_value() && *found != nullptr;
}

template <typename T> void QXVDatabaseAdmin::writeIfMissing(const T& record)
{
    // A stored record with the same uuid keeps its fields, even where they differ from the ones
    // passed in.
    if (!isStored<T>(record.uuid))
        access->safeOperation([&] { access->storage().replace(record); });
}

void QXVDatabaseAdmin::ensureReservedPacks()
{
    using namespace QXVDefaultContent;
    // One user uuid serves three record types. The lookup is made per type, so a stored preset
    // pack does not stand in for the wavetable or sample pack.
    writeIfMissing(reservedPack<QXVDBPresetPack>(USER_PACK_UUID, "User"));
    writeIfMissing(reservedPack<QXVDBWavetablePack>(USER_PACK_UUID, "User"));
    writeIfMissing(reservedPack<QXVDBSamplePack>(USER_PACK_UUID, "User"));
    writeIfMissing(reservedPack<QXVDBWavetablePack>(EMBEDDED_WAVETABLE_PACK_UUID, "Embedded"));
    writeIfMissing(reservedPack<QXVDBSamplePack>(EMBEDDED_SAMPLE_PACK_UUID, "Embedded"));
}

void QXVDatabaseAdmin::ensureDefaultPreset()
{
    const auto file = findDefaultPresetFile();
    if (file.getFullPathName().isEmpty() || !file.existsAsFile())
        return;
    const auto uuid = readPresetFileUuid(file).toStdString();
    // The uuid in the file decides, not the name. If the file says B and the database holds a
    // "Default" with uuid A, A is removed and B written; if B is already stored, nothing is
    // touched.
    if (uuid.empty() || isStored<QXVDBPreset>(uuid))
        return;

    const auto older = access
                           ->getAll<QXVDBPreset>("WHERE {T}.pack_id = ? AND {T}.name = ?"_sql,
                                                 {QXVDefaultContent::USER_PACK_UUID, "Default"})
                           .value_or(std::vector<QXVDBPreset>());
    for (const auto& record : older)
        access->safeOperation([&] { access->storage().remove<QXVDBPreset>(record.uuid); });

    QXVDBPreset preset;
    preset.uuid = uuid;
    preset.pack_id = QXVDefaultContent::USER_PACK_UUID;
    preset.name = "Default";
    preset.display_name = "Default";
    preset.factory = false;
    // The file was found on disk above, so the record counts as downloaded from the start.
    preset.downloaded = true;
    preset.path = file.getFullPathName().toStdString();
    if (!access->refuseUnstorable(preset))
        access->safeOperation([&] { access->storage().replace(preset); });
}

void QXVDatabaseAdmin::ensureFactoryTags()
{
    const auto list = parseEmbedded(QXVDatabaseAdminTexts::FACTORY_TAGS_JSON);
    if (!list.is_array())
        return;
    std::vector<QXVDBTag> missing;
    for (const auto& entry : list)
    {
        QXVDBTag tag;
        // An entry that lacks one of these keys gets an empty string for it.
        tag.uuid = entry.value("id", std::string());
        tag.name = entry.value("name", std::string());
        tag.type = entry.value("type", std::string());
        if (!isStored<QXVDBTag>(tag.uuid))
            missing.push_back(std::move(tag));
    }
    // Missing tags are written in one call: of three listed tags with one stored, two are passed
    // on, and with all three stored the database is not written to.
    if (!missing.empty())
        access->safeOperation([&] { access->storage().replaceRange(missing); });
}

void QXVDatabaseAdmin::ensureDefaultWavetable()
{
    const auto packJson = parseEmbedded(QXVDatabaseAdminTexts::DEFAULT_WAVETABLE_PACK_JSON);
    QXVDBWavetablePack pack;
    QXVDBPresetPack::fromJson(pack, packJson, packJson.value("wavetablePackAuthorId", std::string()));
    writeIfMissing(pack);

    const auto wavetableJson = parseEmbedded(QXVDatabaseAdminTexts::DEFAULT_WAVETABLE_JSON);
    QXVDBWavetable wavetable;
    QXVDBWavetable::fromJson(wavetable, wavetableJson, wavetableJson.value("wavetablePackId", std::string()));

    auto* backend = processor != nullptr ? processor->getBackendContentManager() : nullptr;
    // writeDefaultWavetableFile creates missing parent directories, so without this check it could
    // bring a missing factory folder into being.
    if (backend != nullptr && !backend->isFactoryFolderMissing())
    {
        const auto file = backend->getWavetableContentFile(juce::String::fromUTF8(wavetable.uuid.c_str()),
                                                           QXVContentAssetType::content);
        // An existing file leaves downloaded as fromJson set it. The check does not depend on the
        // record, so a deleted content file is written again even when the wavetable is already
        // stored.
        if (file.getFullPathName().isNotEmpty() && !file.existsAsFile())
            wavetable.downloaded = writeDefaultWavetableFile(file);
    }

    writeIfMissing(wavetable);
}

bool QXVDatabaseAdmin::writeDefaultWavetableFile(const juce::File& file)
{
    // Scrambled in memory and written once through a temporary file: no
    // plain or partial content file is ever left where readers look.
    juce::MemoryBlock bytes(QXVBinaryData::Saw_Square_Sine_wav,
                            static_cast<size_t>(QXVBinaryData::Saw_Square_Sine_wavSize));
    // The block holds a copy of the embedded data, so scrambling it leaves the program's own bytes
    // unchanged.
    QXVContentCipher::apply(bytes);
    // A false result from here or from the write below becomes the downloaded flag of a new
    // record.
    if (!file.getParentDirectory().isDirectory() && !file.getParentDirectory().createDirectory().wasOk())
        return false;
    return replaceFileWithBytes(file, bytes.getData(), bytes.getSize());
}

void QXVDatabaseAdmin::ensureStartupRecords()
{
    // The user pack comes before the default preset, which names it in pack_id.
    ensureReservedPacks();
    ensureDefaultPreset();
    ensureFactoryTags();
    ensureDefaultWavetable();
}
