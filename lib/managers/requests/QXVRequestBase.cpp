#include "QXVRequestBase.h"

#include "constants/QXVVersion.h"
#include "core/QXVRealtime.h"
#include "managers/requests/QXVRequestManager.h"
#include "managers/session/QXVGlobalInfo.h"
#include "managers/session/QXVSiteLinks.h"
#include "services/QXVAccountServiceInterface.h"
#include "services/QXVProcessorInterface.h"

#include <juce_events/juce_events.h>

namespace
{
const QXVGlobalInfoInterface* settingsOf(QXVProcessorInterface* processorInterface)
{
    return processorInterface != nullptr ? processorInterface->getGlobalInfo() : nullptr;
}
} // namespace

juce::String requestStatusName(QXVRequestStatus status)
{
    static const char* const names[] = {
        "Success",     "BadStatus",        "NetworkFailure",   "PermissionsFailure",
        "FileFailure", "EarlyTermination", "JSONParseFailure", "Unknown",
        "Refused"};
    const auto index = static_cast<int>(status);
    if (index >= 0 && index < static_cast<int>(std::size(names)))
        return names[index];
    return "Unknown";
}

QXVLogStream& operator<<(QXVLogStream& stream, QXVRequestStatus status)
{
    return stream << requestStatusName(status);
}

QXVRequestResponse::QXVRequestResponse(QXVRequestStatus statusValue, std::optional<int> code,
                                       std::optional<juce::String> text)
    : status(statusValue), httpCode(code), responseText(std::move(text))
{
    if (status == QXVRequestStatus::Success && httpCode != 200)
        httpCode = 200;
    else if (status != QXVRequestStatus::Success && httpCode == 200)
        httpCode.reset();
    else if (status != QXVRequestStatus::BadStatus && status != QXVRequestStatus::Success &&
             httpCode.has_value())
        status = QXVRequestStatus::BadStatus;
}

juce::String requestLogPrefix(const juce::String& requestId, const juce::String& name)
{
    return "[" + name.paddedRight('-', 22) + requestId.substring(0, 8) + "] ";
}

//==============================================================================
QXVRequestBase::QXVRequestBase(const juce::String& requestName, QXVProcessorInterface* processorInterface)
    : QXVThreadPoolJobBase(requestName, 0), QXVProcessorAccess(processorInterface), name(requestName),
      requestId(juce::Uuid().toDashedString().toLowerCase()),
      backendHost(QXVSiteLinks::backendBaseUrl(settingsOf(processorInterface))),
      serverSet(QXVSiteLinks::isServerSet(settingsOf(processorInterface)))
{
    extraHeaders.add(juce::String("User-Agent: Brenvik Audio Client/Tessaly/") + versionNumberText);
    extraHeaders.add("X-Request-ID: " + requestId);
}

QXVRequestBase::~QXVRequestBase() = default;

juce::ThreadPoolJob::JobStatus QXVRequestBase::runJob()
{
    juce::ignoreUnused(performRequest());
    return jobHasFinished;
}

bool QXVRequestBase::shouldRetry(const QXVRequestResponse&)
{
    return false;
}

std::string QXVRequestBase::getDataString()
{
    return _buildDataString(poolType, {{"RequestID", requestId.toStdString()}});
}

QXVRequestResponse QXVRequestBase::processCustom()
{
    return QXVRequestResponse(QXVRequestStatus::Unknown, std::nullopt, std::nullopt);
}

std::string QXVRequestBase::_buildDataString(QXVThreadPoolType type,
                                             std::map<std::string, std::string> entries)
{
    entries["ThreadPoolType"] = std::to_string(type);
    std::string joined;
    for (const auto& [key, value] : entries)
    {
        if (!joined.empty())
            joined += "_";
        joined += key + "=" + value;
    }
    return joined;
}

bool QXVRequestBase::_shouldStop() const
{
    if (auto* job = juce::ThreadPoolJob::getCurrentThreadPoolJob(); job != nullptr && job->shouldExit())
        return true;
    if (processorInterface != nullptr)
        if (auto* manager = processorInterface->getRequestManager())
            return manager->isShuttingDown();
    return false;
}

QXVRequestResponse QXVRequestBase::performRequest()
{
    if (QXVRealtimeScope::isActive())
    {
        // No network, file or log work on the audio thread.
        QXVRealtimeScope::noteViolation("request");
        return {};
    }
    if (!serverSet)
        return _finishUnsent();
    // Requests block; the message thread must never wait for the network.
    jassert(!juce::MessageManager::existsAndIsCurrentThread());

    const auto prefix = getLogPrefix();
    const auto log = [this](QXVLogLevel level, const juce::String& text)
    {
        if (processorInterface != nullptr)
            processorInterface->log() << level << text;
    };

    log(QXVLogLevel::DEBUG, prefix + "starting");
    state = static_cast<int>(QXVRequestState::Running);
    QXVRequestResponse result(QXVRequestStatus::Unknown, std::nullopt, std::nullopt);

    const auto startTicks = juce::Time::getHighResolutionTicks();
    switch (static_cast<QXVRequestTransport>(transport.value_or(0)))
    {
    case QXVRequestTransport::Custom:
        result = processCustom();
        break;
    case QXVRequestTransport::DownloadToFile:
        result = _performDownloadToFile();
        break;
    case QXVRequestTransport::WebStream:
    default:
        result = _performWebStreamRequest();
        break;
    }
    const auto elapsedMs = static_cast<double>(juce::Time::getHighResolutionTicks() - startTicks) * 1000.0 /
                           static_cast<double>(juce::Time::getHighResolutionTicksPerSecond());
    log(QXVLogLevel::DEBUG, prefix + "processed in " + juce::String(elapsedMs, 1) + "ms");

    lastResponse = result;
    log(QXVLogLevel::TRACE,
        prefix + "completed with status " + requestStatusName(result.status) + "; dispatching callbacks");

    if (onSuccess && onFailure)
    {
        if (lastResponse->isSuccessful())
            onSuccess(*lastResponse);
        else
            onFailure(*lastResponse);
    }
    state = static_cast<int>(QXVRequestState::Finished);

    if (!result.isSuccessful())
        _writeFailureLog();

    auto* job = juce::ThreadPoolJob::getCurrentThreadPoolJob();
    if ((job == nullptr || !job->shouldExit()) && processorInterface != nullptr)
        if (auto* manager = processorInterface->getRequestManager())
            manager->onRequestFinished(*this, result);

    log(QXVLogLevel::DEBUG, prefix + "finished");
    return result;
}

QXVRequestResponse QXVRequestBase::_finishUnsent()
{
    // As a refusal of its host (the callbacks end what waits for it; one to
    // the back-end's host settles the connection offline), with nothing sent
    // and no line logged.
    state = static_cast<int>(QXVRequestState::Running);
    QXVRequestResponse result(QXVRequestStatus::Refused, std::nullopt, std::nullopt);
    result.failureReason = "no server is set";
    result.hostUnreachable = true;
    result.unsent = true;
    lastResponse = result;
    if (onSuccess && onFailure)
        onFailure(*lastResponse);
    state = static_cast<int>(QXVRequestState::Finished);

    auto* job = juce::ThreadPoolJob::getCurrentThreadPoolJob();
    if ((job == nullptr || !job->shouldExit()) && processorInterface != nullptr)
        if (auto* manager = processorInterface->getRequestManager())
            manager->onRequestFinished(*this, result);
    return result;
}

//==============================================================================
void QXVAuthenticatedRequestBase::updateAuthorizationHeader()
{
    juce::String token;
    if (processorInterface != nullptr)
        if (auto* account = processorInterface->getAccountService())
            token = account->getAccessToken();
    // The line is sent also without a token.
    authorizationHeader = "Authorization: Bearer " + token;
}

bool QXVAuthenticatedRequestBase::shouldRetry(const QXVRequestResponse& failedAttempt)
{
    if (failedAttempt.httpCode != 401)
        return false;
    if (processorInterface != nullptr)
        if (auto* account = processorInterface->getAccountService())
            account->renewAccessToken();
    return true;
}
