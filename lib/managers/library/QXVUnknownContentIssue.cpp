#include "managers/notices/QXVContentIssues.h"

#include "constants/QXVDefaultContent.h"
#include "core/QXVThreadProbe.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/services/QXVDatabaseUserContent.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/presets/QXVPresetManager.h"
#include "managers/session/QXVMessageManager.h"
#include "services/QXVProcessorInterface.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace QXVIssues
{
template <typename Record> UnknownContent<Record>::~UnknownContent() = default;

template <typename Record>
std::vector<IssueBase::ButtonDescription> UnknownContent<Record>::getButtonDescriptions()
{
    // The dialog is asynchronous: the issue stays until the located file has
    // been added, and then removes itself.
    return {{"Dismiss", [] { return true; }},
            {"Locate file", [this]
             {
                 locate();
                 return false;
             }}};
}

template <typename Record> void UnknownContent<Record>::locate()
{
    // The dialog belongs to the message thread; from anywhere else nothing is shown.
    if (!juce::MessageManager::existsAndIsCurrentThread())
        return;
    markThreadStep("locate chooser");
    launchLocateFileChooser(chooser, [this](const juce::File& chosen) { fileChosen(chosen); });
}

template <typename Record> void UnknownContent<Record>::fileChosen(const juce::File& chosen)
{
    auto* processor = processorInterface;
    if (processor == nullptr || chosen == juce::File() || !chosen.existsAsFile())
        return;
    if constexpr (std::is_same_v<Record, QXVDBPreset>)
        _addLocatedPreset(chosen);
    else
    {
        auto* formats = processor->getAudioFormatManager();
        if (formats == nullptr || formats->findFormatForFileExtension(chosen.getFileExtension()) == nullptr)
        {
            processor->log() << QXVLogLevel::INFO
                             << "Located file is no audio file: " << chosen.getFileName();
            return;
        }
        auto* database = processor->getDatabaseManager();
        auto* userContent = database != nullptr ? database->getUserContent() : nullptr;
        if (userContent == nullptr)
            return;

        // Hashing, reading and the database write run on the import pool; the
        // completion runs on the message thread and finds the issue by identity
        // (it may have left the queue meanwhile).
        const IssueBase* self = this;
        const auto message = dispatchMessage;
        constexpr int kindNumber = std::is_same_v<Record, QXVDBWavetable> ? 1 : 0;
        userContent->template addUserContentToDatabaseInJob<Record>(
            chosen, QXVDefaultContent::USER_PACK_UUID,
            [processor, self, message](bool added, const Record& record)
            {
                if (!added)
                    return;
                markThreadStep("locate hand on");
                if (auto* bus = processor->getMessageManager())
                    bus->postMessage(message, juce::String::fromUTF8(record.uuid.c_str()), kindNumber, {},
                                     {});
                // The loaded preset is saved again so that it refers to the located
                // file; with no preset loaded there is nothing to save.
                if (auto* presets = processor->getPresetManager())
                    if (presets->getPresetMeta().loaded)
                        presets->getPresetActions().resaveActivePreset();
                if (auto* queue = processor->getActionableIssueManager())
                    for (const auto& queued : queue->getIssues())
                        if (queued.get() == self)
                        {
                            queue->removeIssue(queued);
                            break;
                        }
            });
    }
}

template <typename Record> void UnknownContent<Record>::_addLocatedPreset(const juce::File& chosen)
{
    auto* processor = processorInterface;
    auto* pools = processor->getThreadPoolManager();
    auto* database = processor->getDatabaseManager();
    auto* userContent = database != nullptr ? database->getUserContent() : nullptr;
    if (pools == nullptr || userContent == nullptr)
        return;

    // The file is parsed and written on the import pool; the completion runs
    // on the message thread and finds the issue by identity (it may have left
    // the queue meanwhile). The loaded preset is not saved again: locating a
    // preset changes nothing in it.
    const IssueBase* self = this;
    const auto message = dispatchMessage;
    auto work = [processor, userContent, chosen, self, message]
    {
        markThreadStep("locate preset addition");
        QXVDBPreset record;
        const bool added =
            userContent->addUserPresetToDatabase(chosen, record, QXVDefaultContent::USER_PACK_UUID, {});
        juce::MessageManager::callAsync(
            [processor, added, record, self, message]
            {
                if (!added)
                    return;
                markThreadStep("locate hand on");
                if (auto* bus = processor->getMessageManager())
                    bus->postMessage(message, juce::String::fromUTF8(record.uuid.c_str()), 2, {}, {});
                if (auto* queue = processor->getActionableIssueManager())
                    for (const auto& queued : queue->getIssues())
                        if (queued.get() == self)
                        {
                            queue->removeIssue(queued);
                            break;
                        }
            });
    };
    pools->addJob(std::make_shared<QXVThreadPoolJobLambda>("AddUserPresetToDBJob", std::move(work),
                                                           QXVDatabaseUserContent::importPoolType),
                  juce::String(), juce::String());
}

template class UnknownContent<QXVDBWavetable>;
template class UnknownContent<QXVDBSample>;
template class UnknownContent<QXVDBPreset>;
} // namespace QXVIssues
