#include "QXVRequestBase.h"

#include "core/QXVJson.h"
#include "core/QXVNetAddress.h"
#include "managers/requests/QXVRequestManager.h"
#include "managers/session/QXVLogger.h"
#include "services/QXVProcessorInterface.h"

#include <nlohmann/json.hpp>

#include <map>

namespace QXVRequestFailureReport
{
bool isFilteredParameter(const juce::String& key)
{
    // Words of secrets, of the log's own redaction, and of presigned links.
    static const char* const words[] = {"password",      "passw",  "secret",      "token",     "_key",
                                        "crypt",         "salt",   "certificate", "otp",       "ssn",
                                        "authorization", "cookie", "email",       "signature", "credential"};
    for (auto* word : words)
        if (key.containsIgnoreCase(word))
            return true;
    return false;
}

QXVLogLevel levelFor(QXVRequestBase& request, const QXVRequestResponse& response)
{
    auto* processor = request.getProcessorInterface();
    auto* manager = processor != nullptr ? processor->getRequestManager() : nullptr;
    if (request.failureReportQuiet)
        return QXVLogLevel::DEBUG;
    const bool offlineKind = response.status == QXVRequestStatus::NetworkFailure ||
                             response.hostUnreachable || response.httpCode == 503;
    if (manager != nullptr && offlineKind && manager->isConnectionStateKnown() && !manager->isConnected())
        return QXVLogLevel::DEBUG;
    return QXVLogLevel::WARN;
}

juce::String line(QXVRequestBase& request, const QXVRequestResponse& response)
{
    auto text = request.getLogPrefix() + "request failed. status=" + requestStatusName(response.status);
    if (response.httpCode.has_value())
        text << " code=" << *response.httpCode;
    if (response.failureReason.isNotEmpty())
        text << " reason=" << response.failureReason;
    return text;
}

juce::String block(QXVRequestBase& request, const QXVRequestResponse& response)
{
    const auto equals = juce::String::repeatedString("=", 61);
    juce::String text;
    text << equals << "\n"
         << "==================  BEGIN REQUEST FAILURE  ==================\n"
         << "RID: " << request.requestId << "\nName: " << request.name << "\n"
         << "Status: \"" << requestStatusName(response.status) << "\"";
    if (response.httpCode.has_value())
        text << " Code: " << *response.httpCode;
    text << "\n";
    if (response.failureReason.isNotEmpty())
        text << "Reason: " << response.failureReason << "\n";
    // A presigned link carries its signature in the query: only the address is shown.
    text << "Endpoint: " << qxv::net::withoutQuery(request.url) << "\n";

    if (!request.extraHeaders.isEmpty())
    {
        auto headers = nlohmann::json::array();
        for (const auto& header : request.extraHeaders)
            headers.push_back(header.toStdString());
        text << "Extra Headers: " << juce::String::fromUTF8(headers.dump(2).c_str()) << "\n";
    }

    std::map<std::string, std::string> parameters;
    const auto& keys = request.queryParameters.getAllKeys();
    const auto& values = request.queryParameters.getAllValues();
    for (int i = 0; i < keys.size(); ++i)
        parameters[keys[i].toStdString()] =
            isFilteredParameter(keys[i]) ? "[FILTERED]" : values[i].toStdString();
    const auto parameterText =
        juce::String::fromUTF8(
            nlohmann::json(parameters).dump(2, ' ', false, nlohmann::json::error_handler_t::replace).c_str())
            .replace("\\n", "\n");
    if (parameterText.isNotEmpty())
        text << "Query Parameters:\n" << parameterText << "\n";

    if (request.postBody.isNotEmpty())
        text << "Post Body Data:\n" << qxv::json::redactTextForLog(request.postBody) << "\n";

    if (response.responseText.has_value())
        text << "Response Text: " << qxv::json::redactTextForLog(*response.responseText);
    else
        text << "No response text.";
    text << "\n"
         << "==================   END REQUEST FAILURE   ==================\n"
         << equals << "\n";
    return text;
}
} // namespace QXVRequestFailureReport

void QXVRequestBase::_writeFailureLog()
{
    if (processorInterface == nullptr || !lastResponse.has_value())
        return;
    const auto level = QXVRequestFailureReport::levelFor(*this, *lastResponse);
    auto* logger = processorInterface->getLogger();
    const bool framed =
        logger != nullptr && static_cast<int>(logger->getThreshold()) <= static_cast<int>(QXVLogLevel::DEBUG);
    processorInterface->log() << level
                              << (framed ? QXVRequestFailureReport::block(*this, *lastResponse)
                                         : QXVRequestFailureReport::line(*this, *lastResponse));
}
