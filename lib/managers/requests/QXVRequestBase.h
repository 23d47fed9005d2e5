#pragma once

#include "core/QXVLog.h"
#include "managers/jobs/QXVThreadPoolManager.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <string>

// The outcome of a request; the names are what the logs print.
enum class QXVRequestStatus : int
{
    Success = 0,            // HTTP 200 (for a download: the file is in place)
    BadStatus = 1,          // any other HTTP code
    NetworkFailure = 2,     // no connection, a broken or late answer, a certificate problem
    PermissionsFailure = 3, // the download's folder failed the access check
    FileFailure = 4,        // the download could not be written or moved into place
    EarlyTermination = 5,   // the request was asked to stop
    JSONParseFailure = 6,   // set by requests whose answer did not parse
    Unknown = 7,            // the initial value; the base processCustom
    Refused = 8             // an address not contacted, too many redirects, an answer over its cap
};

juce::String requestStatusName(QXVRequestStatus status);
QXVLogStream& operator<<(QXVLogStream& stream, QXVRequestStatus status);

// What a request came to. A response is successful exactly when its code is 200.
struct QXVRequestResponse
{
    // Stores the values and makes them agree: Success always carries 200; a
    // code of 200 goes with Success only; any other code turns a status
    // other than Success into BadStatus.
    QXVRequestResponse(QXVRequestStatus status, std::optional<int> httpCode,
                       std::optional<juce::String> responseText);
    QXVRequestResponse() = default;

    bool isSuccessful() const noexcept { return httpCode.has_value() && *httpCode == 200; }

    QXVRequestStatus status = QXVRequestStatus::Unknown;
    std::optional<int> httpCode;
    std::optional<juce::String> responseText;
    // The transport's own account of a failure (libcurl's text, a refusal).
    juce::String failureReason;
    // A refusal of the host itself, before anything was sent: this process
    // contacts no such host, so the address cannot be reached from here.
    bool hostUnreachable = false;
    // Not sent at all: the request was made while no server was set (a
    // refusal of an unreachable host, which nothing logs).
    bool unsent = false;
};

// How performRequest does its work.
enum class QXVRequestTransport : int
{
    WebStream = 0,
    DownloadToFile = 1,
    Custom = 2
};

enum class QXVRequestState : int
{
    NotStarted = 0,
    Running = 1,
    Finished = 2
};

// The bounds of an exchange. Tests lower them.
struct QXVRequestLimits
{
    int connectTimeoutMs = 5000;
    int webStreamDeadlineMs = 30000;
    juce::int64 maxResponseBytes = 16 * 1024 * 1024;
    int webStreamMaxRedirects = 3;
    // Downloads have no deadline but end when slower than this for this long.
    int downloadLowSpeedBytesPerSecond = 1024;
    int downloadLowSpeedSeconds = 30;
    juce::int64 maxDownloadBytes = 64 * 1024 * 1024;
    int downloadMaxRedirects = 5;
};

// "[" + the name padded with '-' to 22 characters + the first 8 characters of
// the id + "] ".
juce::String requestLogPrefix(const juce::String& requestId, const juce::String& name);

// One exchange with the back-end: a thread-pool job that performs one HTTP
// exchange, one download or a subclass's own sequence, synchronously on the
// thread that runs it. It hands its response to its callbacks, leaves a
// redacted failure report in the log and reports to the request manager.
// A request made while no server is set is never sent, to any address: it
// ends at once, unlogged, as an unsent refusal (callbacks and report as for
// any refusal of an unreachable back-end).
//
// The owner fills the fields before the request is queued or performed;
// afterwards only the running thread writes them (state is atomic: other
// threads poll it).
class QXVRequestBase : public QXVThreadPoolJobBase, public QXVProcessorAccess
{
public:
    using Callback = std::function<void(const QXVRequestResponse&)>;

    QXVRequestBase(const juce::String& name, QXVProcessorInterface* processorInterface);
    ~QXVRequestBase() override;

    JobStatus runJob() override;

    virtual void updateAuthorizationHeader() {}
    virtual bool shouldRetry(const QXVRequestResponse& failedAttempt);
    // Whether the request waits while the factory content folder is missing.
    virtual bool needsContentFolder() { return false; }
    virtual bool isBackgroundRequest() { return false; }
    // The identity by which the request manager drops duplicates.
    virtual std::string getDataString();
    virtual QXVRequestResponse processCustom();

    // Runs the request on the calling thread (never the message or audio thread).
    QXVRequestResponse performRequest();

    juce::String getLogPrefix() const { return requestLogPrefix(requestId, name); }

    // "key=value" joined by "_" in key order, with "ThreadPoolType" added.
    static std::string _buildDataString(QXVThreadPoolType poolType,
                                        std::map<std::string, std::string> entries);

    juce::URL _buildUrl() const;
    QXVRequestResponse _performWebStreamRequest();
    QXVRequestResponse _performDownloadToFile();

    // Whether the present pool job was asked to stop or the request manager is
    // shutting down.
    bool _shouldStop() const;

    juce::String name;
    Callback onSuccess;
    Callback onFailure;
    std::optional<QXVRequestResponse> lastResponse;
    bool usePost = false;
    juce::String url;
    juce::StringPairArray queryParameters{true};
    juce::String postBody;
    juce::String contentType;
    juce::String authorizationHeader;
    juce::StringArray extraHeaders;
    juce::String label;
    juce::File destination;
    juce::String requestId;
    std::optional<int> transport;
    std::atomic<int> state{static_cast<int>(QXVRequestState::NotStarted)};
    bool retried = false;
    bool affectsConnectionState = true;
    bool suppressConnectionIssues = false;
    // The request manager applies the connection effects even when the state
    // this request reports equals the one it has.
    bool forceConnectionStateUpdate = false;
    // Set by a failure callback for a failure it expects (and has accounted
    // for in its own log line): the failure report is then written at DEBUG.
    bool failureReportQuiet = false;
    QXVRequestLimits limits;

    // The back-end host of the API, GraphQL and events paths: the staging one
    // while "POINT_TO_STAGING" was on when the request was made.
    const juce::String backendHost;
    // Whether a server was set when the request was made (QXVSiteLinks::isServerSet).
    const bool serverSet;

protected:
    void _writeFailureLog();

private:
    // Ends a request made while no server was set, without sending or logging it.
    QXVRequestResponse _finishUnsent();
    QXVRequestResponse _webStreamAttempt();
    QXVRequestResponse _downloadAttempt();
    // Whether a failed attempt is tried once more; logs and counts the retry.
    bool _takeRetry(const QXVRequestResponse& failed);
};

// A request that carries the signed-in account's bearer token, renewed once
// after a 401.
class QXVAuthenticatedRequestBase : public QXVRequestBase
{
public:
    using QXVRequestBase::QXVRequestBase;

    void updateAuthorizationHeader() override;
    bool shouldRetry(const QXVRequestResponse& failedAttempt) override;
};

// The failure report of a request, as performRequest writes it: the level
// (DEBUG while the connection is known lost and the failure is a network
// failure, an unreachable host or a 503, or when the request's failure callback
// made it quiet; else WARN) and the text (one line, or the framed block
// when the logger's threshold is DEBUG or TRACE).
namespace QXVRequestFailureReport
{
QXVLogLevel levelFor(QXVRequestBase& request, const QXVRequestResponse& response);
juce::String line(QXVRequestBase& request, const QXVRequestResponse& response);
juce::String block(QXVRequestBase& request, const QXVRequestResponse& response);
// Whether a query parameter's value is written as "[FILTERED]".
bool isFilteredParameter(const juce::String& key);
} // namespace QXVRequestFailureReport
