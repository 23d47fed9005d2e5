#include "QXVFactoryLibrary.h"

#include "constants/QXVContentFileNames.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/services/QXVDatabaseRecords.h"
#include "managers/records/QXVBackendContentManagerInterface.h"
#include "managers/requests/QXVContentDownloadRequest.h"
#include "services/QXVProcessorInterface.h"

#include <nlohmann/json.hpp>

namespace QXVFactoryLibrary
{
namespace
{
template <typename T> struct Kind;
template <> struct Kind<QXVDBPreset>
{
    static constexpr const char* member = "presets";
    static constexpr const char* etag = "fileEtag";
};
template <> struct Kind<QXVDBWavetable>
{
    static constexpr const char* member = "wavetables";
    static constexpr const char* etag = "wavEtag";
};
template <> struct Kind<QXVDBSample>
{
    static constexpr const char* member = "samples";
    static constexpr const char* etag = "wavEtag";
};

template <typename T>
juce::File contentFileOf(QXVBackendContentManagerInterface& content, const juce::String& uuid)
{
    if constexpr (std::is_same_v<T, QXVDBPreset>)
        return content.getPresetAssetFile(uuid, QXVContentAssetType::content);
    else if constexpr (std::is_same_v<T, QXVDBWavetable>)
        return content.getWavetableContentFile(uuid, QXVContentAssetType::content);
    else
        return content.getSampleContentFile(uuid, QXVContentAssetType::content);
}

// Whether the stored record already says what the object and the disk say.
template <typename T>
bool isInLine(QXVDatabaseRecords& records, QXVBackendContentManagerInterface& content,
              const nlohmann::json& object)
{
    const auto id = object.find("id");
    const auto etag = object.find(Kind<T>::etag);
    if (id == object.end() || !id->is_string() || etag == object.end() || !etag->is_string())
        return false;
    const auto& uuid = id->template get_ref<const std::string&>();
    if (!isContentUuid(uuid))
        return false;
    T stored;
    if (!records.getRecord(uuid, stored) || !stored.factory)
        return false;
    const auto file = contentFileOf<T>(content, juce::String::fromUTF8(uuid.c_str()));
    const bool present = file != juce::File() && file.existsAsFile() && file.getSize() > 0;
    return stored.primary_asset_etag == etag->template get_ref<const std::string&>() &&
           stored.downloaded == present;
}

template <typename T>
void indexKind(QXVProcessorInterface* processor, const nlohmann::json& document, QXVDatabaseRecords& records,
               QXVBackendContentManagerInterface& content, IndexResult& result)
{
    const auto list = document.find(Kind<T>::member);
    if (list == document.end() || !list->is_array())
        return;
    QXVDetailOptions options;
    // Installed files only: nothing is asked of the back-end.
    options.queueRequests = false;
    options.queueMissingPreview = false;
    for (const auto& object : *list)
    {
        if (object.is_object() && isInLine<T>(records, content, object))
        {
            ++result.unchanged;
            continue;
        }
        if (processContentDetailJson<T>(processor, object, options).has_value())
            ++result.stored;
        else
            ++result.refused;
    }
}

// The record file of the processor's factory folder, parsed; a discarded
// value when there is none or it cannot be read (a WARN for the latter two).
nlohmann::json readRecordFile(QXVProcessorInterface* processor, QXVBackendContentManagerInterface& content,
                              const char* mustHold = nullptr)
{
    const auto file = content.getFactoryFolder().getChildFile(recordFileName);
    if (!file.existsAsFile())
        return nlohmann::json(nlohmann::json::value_t::discarded);
    if (file.getSize() > maxRecordFileBytes)
    {
        processor->log() << QXVLogLevel::WARN
                         << "Factory library records too large, not read: " << file.getFullPathName();
        return nlohmann::json(nlohmann::json::value_t::discarded);
    }
    const auto text = file.loadFileAsString();
    // A text that does not hold the wanted uuid needs no parse.
    if (mustHold != nullptr && !text.contains(mustHold))
        return nlohmann::json(nlohmann::json::value_t::discarded);
    auto document = nlohmann::json::parse(text.toStdString(), nullptr, false);
    if (!document.is_object())
    {
        processor->log() << QXVLogLevel::WARN
                         << "Factory library records unreadable: " << file.getFullPathName();
        return nlohmann::json(nlohmann::json::value_t::discarded);
    }
    return document;
}
} // namespace

template <typename T> bool indexFactoryItem(QXVProcessorInterface* processor, const juce::String& uuid)
{
    auto* content = processor != nullptr ? processor->getBackendContentManager() : nullptr;
    auto* database = processor != nullptr ? processor->getDatabaseManager() : nullptr;
    auto* records = database != nullptr ? database->getRecords() : nullptr;
    if (content == nullptr || records == nullptr || !isContentUuid(uuid) || content->isFactoryFolderMissing())
        return false;
    const auto wanted = uuid.toStdString();
    const auto document = readRecordFile(processor, *content, wanted.c_str());
    if (!document.is_object())
        return false;
    const auto list = document.find(Kind<T>::member);
    if (list == document.end() || !list->is_array())
        return false;
    for (const auto& object : *list)
    {
        const auto id = object.is_object() ? object.find("id") : object.end();
        if (!object.is_object() || id == object.end() || !id->is_string() ||
            id->template get_ref<const std::string&>() != wanted)
            continue;
        QXVDetailOptions options;
        options.queueRequests = false;
        options.queueMissingPreview = false;
        T stored;
        return processContentDetailJson<T>(processor, object, options).has_value() &&
               records->getRecord(wanted, stored);
    }
    return false;
}

template bool indexFactoryItem<QXVDBWavetable>(QXVProcessorInterface*, const juce::String&);
template bool indexFactoryItem<QXVDBSample>(QXVProcessorInterface*, const juce::String&);
template bool indexFactoryItem<QXVDBPreset>(QXVProcessorInterface*, const juce::String&);

IndexResult indexFactoryLibrary(QXVProcessorInterface* processor)
{
    IndexResult result;
    auto* content = processor != nullptr ? processor->getBackendContentManager() : nullptr;
    auto* database = processor != nullptr ? processor->getDatabaseManager() : nullptr;
    auto* records = database != nullptr ? database->getRecords() : nullptr;
    if (content == nullptr || records == nullptr || content->isFactoryFolderMissing())
        return result;
    const auto document = readRecordFile(processor, *content);
    if (!document.is_object())
        return result;
    result.found = true;
    indexKind<QXVDBWavetable>(processor, document, *records, *content, result);
    indexKind<QXVDBSample>(processor, document, *records, *content, result);
    indexKind<QXVDBPreset>(processor, document, *records, *content, result);
    processor->log() << QXVLogLevel::INFO << "Factory library indexed: " << result.stored << " stored, "
                     << result.unchanged << " unchanged, " << result.refused << " refused.";
    return result;
}
} // namespace QXVFactoryLibrary
