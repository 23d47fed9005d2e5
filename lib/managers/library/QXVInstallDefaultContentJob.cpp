/*
 * Asks the back-end for the factory pack uuids and starts one download-all job for each, then
 * polls the pools until none of those jobs is left. The answer is a JSON object with one array of
 * uuid texts per content kind, and it is kept in the job object so that a later run can skip the
 * request. Without a usable answer no job is started and the run simply ends.
 */
#include "QXVInstallDefaultContentJob.h"

#include "QXVDownloadAllJob.h"
#include "constants/QXVMessageNames.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/notices/QXVIssues.h"
#include "managers/requests/QXVRequestManager.h"
#include "services/QXVJsonCheck.h"
#include "services/QXVProcessorInterface.h"

#include <algorithm>

QXVFactoryContentRequest::QXVFactoryContentRequest(QXVProcessorInterface* processorInterface)
    : QXVAuthenticatedRequestBase("Factory Content", processorInterface)
{
    url = backendHost + "/api/v2/products/tessaly/content/factory";
    usePost = false;
    transport = static_cast<int>(QXVRequestTransport::WebStream);
    affectsConnectionState = false;
    onSuccess = [](const QXVRequestResponse&) {};
    onFailure = [](const QXVRequestResponse&) {};
}

QXVInstallDefaultContentJob::QXVInstallDefaultContentJob(QXVProcessorInterface* processorInterface)
    : QXVProcessorAccess(processorInterface), QXVThreadPoolJobBase("Install Default Content", 0)
{
}

QXVInstallDefaultContentJob::~QXVInstallDefaultContentJob()
{
    factoryContent.reset();
    startedJobs.clear();
}

juce::ThreadPoolJob::JobStatus QXVInstallDefaultContentJob::runJob()
{
    if (processorInterface == nullptr)
        return jobHasFinished;
    auto* requests = processorInterface->getRequestManager();
    if (requests == nullptr)
        return jobHasFinished;
    // Read once, before the request, because the later branch needs to know whether the state was
    // unknown when the run began.
    const bool stateKnown = requests->isConnectionStateKnown();
    if (stateKnown && !requests->isConnected())
    {
        _notifyOffline();
        return jobHasFinished;
    }

    nlohmann::json answer;
    if (factoryContent.has_value())
    {
        answer = *factoryContent;
    }
    else
    {
        QXVFactoryContentRequest request(processorInterface);
        const auto response = request.performRequest();
        const auto text = response.responseText.value_or(juce::String());
        // Only a checked answer is parsed and kept, so a failed request leaves factoryContent
        // empty and the next run asks again.
        if (response.isSuccessful() && isValidJson(text, nullptr))
        {
            answer = nlohmann::json::parse(text.toStdString(), nullptr, false);
            factoryContent = answer;
        }
        else if (!stateKnown && response.status == QXVRequestStatus::NetworkFailure && !shouldExit())
        {
            // The first run, before anything told whether the back-end is reachable.
            _notifyOffline();
            return jobHasFinished;
        }
    }

    if (!shouldExit())
    {
        // If no answer was obtained, `answer` is still a JSON null; _startJobs returns for
        // anything but an object, so these calls then do nothing.
        _startJobs<QXVDBPreset>(answer, "HarlunePresetPack");
        _startJobs<QXVDBWavetable>(answer, "WavetablePack");
        _startJobs<QXVDBSample>(answer, "SamplePack");

        auto* pools = processorInterface->getThreadPoolManager();
        // All jobs have been handed over before the first check, so a job not yet added cannot be
        // mistaken for a finished one. With no jobs none_of is true and the loop ends at once. The
        // wait sits in pool 0 while the download jobs run in pool 3, so it does not take a thread
        // they need.
        while (waitForJobs && pools != nullptr && !shouldExit())
        {
            if (std::none_of(startedJobs.begin(), startedJobs.end(),
                             [pools](const auto& job) { return pools->containsJob(job); }))
                break;
            juce::Thread::sleep(100);
        }
    }
    // This drops only the references held here; jobs still in a pool after a stop are not told to
    // end by this line.
    startedJobs.clear();
    return jobHasFinished;
}

void QXVInstallDefaultContentJob::_notifyOffline()
{
    if (auto* issues = processorInterface->getActionableIssueManager())
        issues->addIssue(std::make_shared<QXVIssues::Notification>(
                             processorInterface, "No connection",
                             "You must be online to download factory packs.",
                             "Please try again by switching to Cloud Mode inside Explore.",
                             QXVIssues::warningTriangleIcon()),
                         true, true);
}

// A missing member or one that is not an array means no packs of that kind, and the other kinds
// are still handled.
template <typename T>
void QXVInstallDefaultContentJob::_startJobs(const nlohmann::json& answer, const char* member)
{
    if (!answer.is_object())
        return;
    const auto list = answer.find(member);
    if (list == answer.end() || !list->is_array())
        return;
    auto* pools = processorInterface->getThreadPoolManager();
    if (pools == nullptr)
        return;
    for (const auto& element : *list)
    {
        // One malformed entry is logged and skipped; the rest of the list is still started.
        if (!element.is_string())
        {
            processorInterface->log() << QXVLogLevel::WARN << "Factory pack entry is not a uuid text";
            continue;
        }
        auto job = std::make_shared<QXVDownloadAllJob<T>>(
            processorInterface, juce::String::fromUTF8(element.get_ref<const std::string&>().c_str()));
        startedJobs.push_back(job);
        pools->addJob(job, QXVMessageNames::STARTING_DOWNLOAD_ALL, QXVMessageNames::FINISHED_DOWNLOAD_ALL);
    }
}
