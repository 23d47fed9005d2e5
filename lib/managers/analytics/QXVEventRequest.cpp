/*
 * Builds the POST request that carries one analytics event, and works out the user and region that
 * events are labelled with. The constructor fixes the body at once and installs two callbacks that
 * log the outcome. Through a flag shared between requests, these callbacks report a stretch
 * without a reachable back-end as a warning only once. The user comes from the access token's
 * payload or, when signed out, from the machine identifier; the region comes from the locale
 * variables.
 */
#include "QXVEventRequest.h"

#include "core/QXVJson.h"
#include "core/QXVUtf8.h"
#include "services/QXVAccountServiceInterface.h"
#include "services/QXVJsonCheck.h"
#include "services/QXVProcessorInterface.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace
{
// By default dump throws on text that is not valid UTF-8; the replace handler puts U+FFFD in place
// of the bad bytes, so a damaged name cannot stop an event. An indent of -1 gives a single line.
std::string dumped(const nlohmann::json& value, int indent)
{
    return value.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
}

juce::String fromUtf8(const std::string& text)
{
    return juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
}
} // namespace

QXVEventRequest::QXVEventRequest(QXVProcessorInterface* processorInterface, std::string_view name,
                                 const nlohmann::json& properties,
                                 std::shared_ptr<std::atomic<bool>> offlineRun)
    : QXVRequestBase("Event Request", processorInterface), eventName(name)
{
    poolType = 2;
    url = backendHost + "/api/v2/events";

    // Holds its own copy of the properties, because the callbacks run long after the constructor's
    // reference has ended. The log shows these properties indented, not the posted body.
    const auto logOutcome = [this, properties](QXVLogLevel level, const char* outcome)
    {
        if (this->processorInterface == nullptr)
            return;
        this->processorInterface->log() << level << getLogPrefix() << outcome << fromUtf8(eventName)
                                        << " body=" << qxv::json::capForLog(fromUtf8(dumped(properties, 4)));
    };
    // Lets the callbacks use the flag without a null check; such a request then keeps a run of its
    // own.
    if (offlineRun == nullptr)
        offlineRun = std::make_shared<std::atomic<bool>>(false);
    onSuccess = [logOutcome, offlineRun](const QXVRequestResponse&)
    {
        // Ends the run, so the next unreachable back-end is a warning again.
        offlineRun->store(false);
        logOutcome(QXVLogLevel::DEBUG, "event post success: name=");
    };
    onFailure = [this, logOutcome, offlineRun](const QXVRequestResponse& response)
    {
        if (response.unsent)
            return; // no server is set: nothing was posted, nothing to tell
        const bool unreachable = response.status == QXVRequestStatus::NetworkFailure ||
                                 (response.status == QXVRequestStatus::Refused && response.hostUnreachable);
        if (!unreachable)
        {
            // The back-end answered, or the answer was refused here: a fault worth an error each time.
            offlineRun->store(false);
            logOutcome(QXVLogLevel::ERROR, "event post failure: name=");
            return;
        }
        // This line stands for the failure: the report itself goes to DEBUG.
        failureReportQuiet = true;
        // exchange returns the old value, so only the first failure of a run sees false. Three
        // failures in a row log WARN, DEBUG, DEBUG.
        const bool runStarts = !offlineRun->exchange(true);
        logOutcome(runStarts ? QXVLogLevel::WARN : QXVLogLevel::DEBUG,
                   "event post failure (no back-end reached): name=");
    };

    usePost = true;
    contentType = "application/json";
    postBody = fromUtf8(buildBody(eventName, properties));
    transport = static_cast<int>(QXVRequestTransport::WebStream);
    affectsConnectionState = false;
}

// The properties are nested as an object, not as quoted text: "view_opened" with {"name":
// "browser"} becomes {"event_json":{"name":"browser"},"event_name":"view_opened"}.
std::string QXVEventRequest::buildBody(std::string_view name, const nlohmann::json& properties)
{
    nlohmann::json body = nlohmann::json::object();
    body["event_json"] = properties;
    body["event_name"] = std::string(name);
    return dumped(body, -1);
}

//==============================================================================
namespace QXVAnalyticsIdentity
{
juce::String userIdentifier(QXVAccountServiceInterface* account, const juce::String& machineIdentifier)
{
    if (account == nullptr || !account->isSignedIn())
        return "unauthenticated_user_" + machineIdentifier;
    // A signed-in user whose token cannot be read is reported as "-1", not by the machine
    // identifier.
    return userIdentifierFromToken(account->getAccessToken());
}

// Takes the part between the first two dots, or all after the first dot when there is no second. A
// payload of {"id":42} gives "42"; a token without a dot leaves the payload empty and ends as
// "-1".
juce::String userIdentifierFromToken(const juce::String& accessToken)
{
    const int firstDot = accessToken.indexOfChar('.');
    juce::String payload;
    if (firstDot >= 0)
    {
        const int secondDot = accessToken.indexOfChar(firstDot + 1, '.');
        payload = secondDot >= 0 ? accessToken.substring(firstDot + 1, secondDot)
                                 : accessToken.substring(firstDot + 1);
    }
    // A token's payload is base64url; the standard alphabet reads the same.
    payload = payload.replaceCharacter('-', '+').replaceCharacter('_', '/');
    // base64url may come without its padding: 10 characters get two "=", 11 get one.
    while (payload.length() % 4 != 0)
        payload << "=";

    juce::MemoryOutputStream decoded;
    // The bytes decoded before the decoder stops are kept.
    juce::ignoreUnused(juce::Base64::convertFromBase64(decoded, payload));
    const auto text = stringFromUntrustedUtf8(
        std::string_view(static_cast<const char*>(decoded.getData()), decoded.getDataSize()));
    if (!isValidJson(text, nullptr))
        return "-1";

    // With exceptions off, a failed parse yields a discarded value, which is not an object and so
    // also ends as "-1".
    const auto parsed = nlohmann::json::parse(text.toStdString(), nullptr, false);
    if (!parsed.is_object())
        return "-1";
    const auto id = parsed.find("id");
    if (id == parsed.end())
        return "-1";
    if (id->is_boolean())
        return id->get<bool>() ? "1" : "0";
    // A number written as a string, such as "42", is not converted.
    if (!id->is_number())
        return "-1";
    // Limited to the 32-bit range; a fraction is cut toward zero.
    if (id->is_number_unsigned())
        return juce::String(static_cast<int32_t>(std::min<uint64_t>(id->get<uint64_t>(), INT32_MAX)));
    // Also true for unsigned numbers, so those must be handled first: 2^63 read as int64_t would
    // turn negative and end at the lower limit instead of 2147483647.
    if (id->is_number_integer())
        return juce::String(
            static_cast<int32_t>(juce::jlimit<int64_t>(INT32_MIN, INT32_MAX, id->get<int64_t>())));
    // 42.9 gives 42 and -3.7 gives -3. The limit is applied before the cast, as casting a double
    // outside the int32_t range is undefined.
    const double value = std::trunc(id->get<double>());
    if (!std::isfinite(value))
        return "-1";
    return juce::String(static_cast<int32_t>(juce::jlimit<double>(INT32_MIN, INT32_MAX, value)));
}

juce::String regionFromLocale(const char* lcAll, const char* lcMessages, const char* lang)
{
    const char* chosen = nullptr;
    // The first variable that is set and not empty wins, even if it names no territory: "C" in
    // lcAll gives "US" whatever lang holds.
    for (const char* candidate : {lcAll, lcMessages, lang})
        if (candidate != nullptr && *candidate != 0)
        {
            chosen = candidate;
            break;
        }
    if (chosen == nullptr)
        return "US";

    // language[_territory][.codeset][@modifier]
    const std::string text(chosen);
    const auto underscore = text.find('_');
    if (underscore == std::string::npos)
        return "US";
    // The territory ends at the codeset or the modifier, whichever comes first: "de_AT.UTF-8"
    // gives "AT", "ca_ES@valencia" gives "ES".
    const auto end = text.find_first_of(".@", underscore + 1);
    const auto territory =
        text.substr(underscore + 1, end == std::string::npos ? std::string::npos : end - underscore - 1);
    const auto isAsciiLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    // Only two-letter codes pass, so the numeric area in "es_419" falls back to "US".
    if (territory.size() != 2 || !isAsciiLetter(territory[0]) || !isAsciiLetter(territory[1]))
        return "US";
    return juce::String(territory).toUpperCase();
}

juce::String region()
{
    // Read once per process and then shared by all plug-in instances in it; a later change of the
    // environment is not seen.
    static const juce::String value =
        regionFromLocale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
    return value;
}
} // namespace QXVAnalyticsIdentity
