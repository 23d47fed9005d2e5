#pragma once

#include "managers/requests/QXVRequestBase.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

class QXVAccountServiceInterface;

// One analytics event: a POST of {"event_json": properties, "event_name": name}
// (compact, members in byte order) to "/api/v2/events" on the back-end in
// force, without authorization. Sent once: no retry, no effect on the
// connection state, no NETWORKING_REQUESTS_STARTED. The outcome is only logged:
// a post that reaches no back-end (no connection, its host refused by this
// process) is expected offline, so the first of a run of them is one WARN line
// and the rest are DEBUG lines until a post is answered again; any other
// failure (an answer other than 200, a refused answer) is an ERROR line each time.
// With no server set, nothing is posted and nothing logged.
class QXVEventRequest : public QXVRequestBase
{
public:
    // offlineRun, shared by the events of one sender: set while a run of posts
    // that reached no back-end lasts (none: the request keeps its own).
    QXVEventRequest(QXVProcessorInterface* processorInterface, std::string_view eventName,
                    const nlohmann::json& properties,
                    std::shared_ptr<std::atomic<bool>> offlineRun = nullptr);

    bool isBackgroundRequest() override { return true; }

    // The body as sent.
    static std::string buildBody(std::string_view eventName, const nlohmann::json& properties);

    const std::string eventName;
};

namespace QXVAnalyticsIdentity
{
// "unauthenticated_user_" + the machine identifier while nobody is signed in;
// else the "id" of the access token's payload.
juce::String userIdentifier(QXVAccountServiceInterface* account, const juce::String& machineIdentifier);

// The "id" of a token's payload (its second "."-separated part, base64url or
// standard Base64, padding optional) when that is a JSON object whose "id" is a
// number (truncated toward zero, limited to 32 bits) or a boolean (0 or 1);
// "-1" otherwise.
juce::String userIdentifierFromToken(const juce::String& accessToken);

// The two-letter territory of the first of LC_ALL, LC_MESSAGES and LANG that
// is set ("de_DE.UTF-8" gives "DE"), upper-cased; "US" when it has none.
juce::String regionFromLocale(const char* lcAll, const char* lcMessages, const char* lang);
// The process's region, read from the environment once. The process's locale
// is never touched.
juce::String region();
} // namespace QXVAnalyticsIdentity
