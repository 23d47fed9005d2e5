#include "QXVDatabaseAdmin.h"

#include "constants/QXVSettingsKeys.h"
#include "managers/QXVGlobalInfo.h"
#include "services/QXVProcessorInterface.h"

QXVDatabaseAdmin::QXVDatabaseAdmin(QXVProcessorInterface* processorInterface,
                                   QXVDatabaseAccess* databaseAccess, const juce::String* integrityText,
                                   const juce::String* path, std::function<void()> reinitializeFunction)
    : QXVDatabaseService(processorInterface, databaseAccess), integrityCheckText(integrityText),
      databasePath(path), reinitialize(std::move(reinitializeFunction))
{
}

juce::String QXVDatabaseAdmin::getIntegrityCheckText() const
{
    const juce::ScopedLock sl(access->getLock());
    return integrityCheckText != nullptr ? *integrityCheckText : juce::String();
}

void QXVDatabaseAdmin::reinitializeDatabase()
{
    if (reinitialize)
        reinitialize();
}

void QXVDatabaseAdmin::sanitizePresetTaggings()
{
    auto* settings = processor != nullptr ? processor->getGlobalInfo() : nullptr;
    if (settings == nullptr)
        return;
    const auto& key = globalSettingsKeys().PRESET_TAGGINGS_SANITIZED;
    settings->setPropertyIfAbsent(key, false);
    if (QXVSettingRules::boolValue(settings->getProperty(key, juce::String()), false))
        return;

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
                access->storage().removeWhere<QXVDBTagging>("WHERE tag_uuid = ? AND taggable_uuid = ?"_sql,
                                                            {tagging.tag_uuid, tagging.taggable_uuid});
            });

    settings->setProperty(key, true);
}
