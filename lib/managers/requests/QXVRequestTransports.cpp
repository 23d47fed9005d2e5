/*
 * Performs a request's HTTP exchange in one of two ways: with the answer kept in memory as text,
 * or streamed into a file. In both, an attempt function fills a qxv::http::Exchange from the
 * request's fields and limits, runs it, and turns the outcome into a QXVRequestResponse. The
 * perform function around it decides which failures may be repeated and asks _takeRetry. A retry
 * calls the perform function again from its start, and the shared flag "retried" keeps that
 * recursion to one extra round. Both exchanges poll _shouldStop, so a stop request can end a
 * transfer under way.
 */
#include "QXVRequestBase.h"

#include "core/QXVFileAccess.h"
#include "core/QXVHttpClient.h"
#include "core/QXVUtf8.h"
#include "services/QXVProcessorInterface.h"

#include <string_view>

namespace
{
// Writes the body of a 200 answer into the download's temporary file; the
// bodies of other answers are not kept.
class TemporaryFileSink : public qxv::http::BodySink
{
public:
    // Holds a reference only, so the stream must outlive the exchange; _downloadAttempt closes its
    // stream after perform has returned.
    explicit TemporaryFileSink(juce::OutputStream& stream) : out(stream) {}

    // Returns true for other codes too, so that the exchange runs on and _downloadAttempt can
    // report, say, a 404 as BadStatus.
    bool begin(int statusCode, std::optional<juce::int64>) override
    {
        keeping = statusCode == 200;
        return true;
    }

    // A dropped body counts as written; false comes back only when a 200 body could not be written
    // to the stream.
    bool write(const void* data, size_t numBytes) override { return !keeping || out.write(data, numBytes); }

private:
    juce::OutputStream& out;
    bool keeping = false;
};

QXVRequestResponse failureOf(QXVRequestStatus status, const juce::String& reason = {})
{
    QXVRequestResponse response;
    response.status = status;
    response.failureReason = reason;
    return response;
}

// Downloads stream through a fixed buffer; the file is never held whole.
constexpr int downloadBufferBytes = 32768;
} // namespace

juce::URL QXVRequestBase::_buildUrl() const
{
    // Each with... call returns a changed copy, so the result has to be assigned back. The
    // parameters show up in the address through toString(true): product_version set to 2.2.1 ends
    // as "?product_version=2.2.1".
    juce::URL built(url);
    if (postBody.isNotEmpty())
        built = built.withPOSTData(juce::MemoryBlock(postBody.toRawUTF8(), postBody.getNumBytesAsUTF8()));
    const auto& keys = queryParameters.getAllKeys();
    const auto& values = queryParameters.getAllValues();
    for (int i = 0; i < keys.size(); ++i)
        built = built.withParameter(keys[i], values[i]);
    return built;
}

// Decides whether a failed attempt may be repeated, and uses up the one retry when it says yes. A
// request that is stopping leaves at the first test, so shouldRetry is not asked for it.
bool QXVRequestBase::_takeRetry(const QXVRequestResponse& failed)
{
    // The retry rule is asked before the one retry is counted (it may renew a token).
    if (_shouldStop() || !shouldRetry(failed) || retried)
        return false;
    if (processorInterface != nullptr)
    {
        auto stream = processorInterface->log();
        stream << QXVLogLevel::WARN << getLogPrefix() << "retrying after response status " << failed.status;
        if (failed.httpCode.has_value())
            stream << " code=" << *failed.httpCode;
        stream.flush();
    }
    // Has to be set before the caller repeats the attempt: without it the recursion would go on
    // for as long as shouldRetry agrees.
    retried = true;
    return true;
}

//==============================================================================
QXVRequestResponse QXVRequestBase::_webStreamAttempt()
{
    // Runs on each attempt and before the header is copied into the exchange, so a token renewed
    // by shouldRetry is picked up by the second attempt.
    updateAuthorizationHeader();
    const auto built = _buildUrl();

    qxv::http::Exchange exchange;
    exchange.url = built.toString(true);
    exchange.post = usePost;
    exchange.body = built.getPostDataAsMemoryBlock();
    exchange.headers = extraHeaders;
    if (contentType.isNotEmpty())
        exchange.headers.add("Content-Type: " + contentType);
    exchange.authorization = authorizationHeader;
    exchange.connectTimeoutMs = limits.connectTimeoutMs;
    exchange.deadlineMs = limits.webStreamDeadlineMs;
    exchange.maxRedirects = limits.webStreamMaxRedirects;
    exchange.maxBodyBytes = limits.maxResponseBytes;
    exchange.shouldStop = [this] { return _shouldStop(); };

    qxv::http::MemorySink sink;
    const auto result = qxv::http::perform(exchange, sink);

    QXVRequestResponse response;
    response.failureReason = result.reason;
    switch (result.outcome)
    {
    case qxv::http::Outcome::Completed:
        // Completed means that an answer came, whatever its code. Only 200 is a success: a 204 or
        // a 500 ends as BadStatus, with its code and text kept for the retry rule and the caller.
        response.status = result.statusCode == 200 ? QXVRequestStatus::Success : QXVRequestStatus::BadStatus;
        response.httpCode = result.statusCode;
        response.responseText = stringFromUntrustedUtf8(
            std::string_view(static_cast<const char*>(sink.body.getData()), sink.body.getSize()));
        break;
    case qxv::http::Outcome::Refused:
        response.status = QXVRequestStatus::Refused;
        response.hostUnreachable = result.hostRefused;
        break;
    case qxv::http::Outcome::Stopped:
        response.status = QXVRequestStatus::EarlyTermination;
        break;
    case qxv::http::Outcome::NetworkFailure:
    // The sink is memory here, so there is no file to blame: its failure is reported like a lost
    // connection and may be retried.
    case qxv::http::Outcome::SinkFailure:
    default:
        response.status = QXVRequestStatus::NetworkFailure;
        break;
    }
    return response;
}

QXVRequestResponse QXVRequestBase::_performWebStreamRequest()
{
    auto response = _webStreamAttempt();
    if (response.isSuccessful())
        return response;
    // Only an answer or a lost connection may be tried again.
    if (response.status != QXVRequestStatus::BadStatus && response.status != QXVRequestStatus::NetworkFailure)
        return response;
    // With a 401 and a willing shouldRetry, the second round sends the request again; if that
    // gives 401 too, "retried" is set and the second response is returned.
    return _takeRetry(response) ? _performWebStreamRequest() : response;
}

//==============================================================================
QXVRequestResponse QXVRequestBase::_downloadAttempt()
{
    // The body goes into a hidden sibling of the destination; the destination
    // is replaced (one rename) only by a complete 200 answer within the cap.
    juce::TemporaryFile temporary(destination, juce::TemporaryFile::useHiddenFile);
    // Held by pointer so that it can be closed before the rename. Declared after the temporary
    // file, it is also destroyed first on an early return, which closes the file before
    // TemporaryFile deletes it.
    auto out = std::make_unique<juce::FileOutputStream>(temporary.getFile(), downloadBufferBytes);
    if (!out->openedOk())
        return failureOf(QXVRequestStatus::FileFailure, "the temporary file could not be created");

    const auto built = _buildUrl();
    // authorizationHeader, extraHeaders and contentType are not copied here, so a download goes
    // out without them.
    qxv::http::Exchange exchange;
    exchange.url = built.toString(true);
    exchange.post = usePost;
    exchange.body = built.getPostDataAsMemoryBlock();
    exchange.connectTimeoutMs = limits.connectTimeoutMs;
    exchange.deadlineMs = 0;
    exchange.maxRedirects = limits.downloadMaxRedirects;
    exchange.maxBodyBytes = limits.maxDownloadBytes;
    // The download is bounded by its speed and its size, not by a time from the limits as the web
    // stream is, since a large file may take long on a slow line.
    exchange.lowSpeedBytesPerSecond = limits.downloadLowSpeedBytesPerSecond;
    exchange.lowSpeedSeconds = limits.downloadLowSpeedSeconds;
    exchange.receiveBufferBytes = downloadBufferBytes;
    exchange.shouldStop = [this] { return _shouldStop(); };

    TemporaryFileSink sink(*out);
    const auto result = qxv::http::perform(exchange, sink);

    switch (result.outcome)
    {
    case qxv::http::Outcome::Stopped:
        return failureOf(QXVRequestStatus::EarlyTermination);
    case qxv::http::Outcome::Refused:
    {
        auto refused = failureOf(QXVRequestStatus::Refused, result.reason);
        refused.hostUnreachable = result.hostRefused;
        return refused;
    }
    case qxv::http::Outcome::SinkFailure:
        // The sink writes to the temporary file, so this is a disk problem, which
        // _performDownloadToFile does not retry.
        return failureOf(QXVRequestStatus::FileFailure, result.reason);
    case qxv::http::Outcome::NetworkFailure:
        return failureOf(QXVRequestStatus::NetworkFailure, result.reason);
    case qxv::http::Outcome::Completed:
    default:
        break;
    }

    if (result.statusCode != 200)
    {
        QXVRequestResponse response;
        response.status = QXVRequestStatus::BadStatus;
        response.httpCode = result.statusCode;
        return response;
    }
    // With 1000 bytes declared and 600 received, the attempt fails here and the old destination
    // file stays. An answer without a declared length skips this test.
    if (result.declaredLength.has_value() && *result.declaredLength != result.bodyBytes)
        return failureOf(QXVRequestStatus::NetworkFailure, "the answer ended before its declared length");

    // The order matters: the flush pushes out buffered bytes, the status then shows a write that
    // failed late (a full disk), and the reset closes the file before it is moved.
    out->flush();
    const bool written = out->getStatus().wasOk();
    out.reset();
    if (!written)
        return failureOf(QXVRequestStatus::FileFailure, "the download could not be written");
    if (!temporary.overwriteTargetFileWithTemporary())
        return failureOf(QXVRequestStatus::FileFailure, "the download could not be moved into place");
    return QXVRequestResponse(QXVRequestStatus::Success, 200, std::nullopt);
}

QXVRequestResponse QXVRequestBase::_performDownloadToFile()
{
    if (_shouldStop())
        return failureOf(QXVRequestStatus::EarlyTermination);
    if (destination == juce::File())
        return failureOf(QXVRequestStatus::FileFailure, "no destination");

    const auto folder = destination.getParentDirectory();
    // The folder must exist before the attempt, because the temporary file is created beside the
    // destination.
    createFolderPath(folder); // a failure shows in the access check
    if (!checkDirectoryAccess(destination))
        return failureOf(QXVRequestStatus::PermissionsFailure);

    auto response = _downloadAttempt();
    // Success leaves here as well. Unlike the web stream, a download is repeated only after an
    // answer with another code, not after a lost connection or a short body.
    if (response.status != QXVRequestStatus::BadStatus)
        return response;
    return _takeRetry(response) ? _performDownloadToFile() : response;
}
