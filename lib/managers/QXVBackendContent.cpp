#include "QXVBackendContent.h"

#include "constants/QXVContentFileNames.h"
#include "managers/QXVActionableIssueManager.h"
#include "managers/QXVBackendContentManager.h"
#include "managers/QXVIssues.h"
#include "managers/QXVMessageManager.h"
#include "managers/QXVRequestBase.h"
#include "managers/content/QXVContentFiles.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/services/QXVDatabaseRecords.h"
#include "services/QXVProcessorInterface.h"

#include <type_traits>

template <typename T>
std::shared_ptr<QXVRequestBase> QXVBackendContent<T>::dispatchContent(const juce::String& name,
                                                                      const juce::String& uuid, int assetType,
                                                                      const juce::String& dispatchMessage)
{
    auto* processor = this->processorInterface;
    if (processor == nullptr)
        return nullptr;
    constexpr bool wavetable = std::is_same_v<T, QXVDBWavetable>;
    const char* kind = wavetable ? "wavetable" : "sample";
    if (!isContentUuid(uuid))
    {
        processor->log() << QXVLogLevel::WARN << "Content dispatch refused: no content uuid (" << kind << ")";
        return nullptr;
    }

    T record;
    auto* database = processor->getDatabaseManager();
    auto* records = database != nullptr ? database->getRecords() : nullptr;
    if (records == nullptr || !records->getRecord<T>(uuid.toStdString(), record))
    {
        processor->log() << QXVLogLevel::WARN << "Content dispatch: no " << kind << " record " << uuid;
        return nullptr;
    }

    juce::File file;
    if (record.factory)
    {
        if (auto* content = processor->getBackendContentManager())
            file = wavetable ? content->getWavetableContentFile(uuid, assetType)
                             : content->getSampleContentFile(uuid, assetType);
    }
    else
        file = QXVContentFiles::userFileAt(record.path);

    const bool present = file.existsAsFile() && (!record.factory || file.getSize() > 0);
    if (present)
    {
        if (auto* bus = processor->getMessageManager())
            bus->postMessage(dispatchMessage, uuid, 1, {}, {});
        return nullptr;
    }

    if (record.factory)
    {
        processor->log() << QXVLogLevel::WARN << "Content download not available: " << kind << " " << uuid
                         << " (" << name << ")";
        return nullptr;
    }

    if (auto* issues = processor->getActionableIssueManager())
    {
        std::shared_ptr<QXVIssues::IssueBase> issue =
            std::make_shared<QXVIssues::MissingUserContent<T>>(processor, record);
        issue->dispatchMessage = dispatchMessage;
        issues->addIssue(std::move(issue), true, true);
    }
    return nullptr;
}

template class QXVBackendContent<QXVDBWavetable>;
template class QXVBackendContent<QXVDBSample>;
