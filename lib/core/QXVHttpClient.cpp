/*
 * Performs one blocking HTTP exchange, following redirects itself with a new libcurl handle for
 * each request. An address passes the checks before it is contacted, then the transfer runs in
 * short steps while body bytes flow through a callback into the caller's sink. The callback
 * records in a per-request state why it aborted, and the main loop turns that state into a result
 * or into the next address. The certificate file override is shared between threads under a mutex;
 * an exchange copies it once at its start.
 */
#include "QXVHttpClient.h"

#include "core/QXVNetAddress.h"

#include <curl/curl.h>

#include <cstdlib>
#include <mutex>
#include <string>

namespace qxv::http
{
namespace
{
std::mutex& caFileMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::string& caFilePath()
{
    static std::string path;
    return path;
}

std::string currentCaFile()
{
    const std::lock_guard<std::mutex> lock(caFileMutex());
    return caFilePath();
}

bool isRedirectCode(long code)
{
    // Other 3xx codes, such as 304, count as final answers and go to the sink.
    return code == 301 || code == 302 || code == 303 || code == 307 || code == 308;
}

// Scheme, host and port: a redirect that changes any of them leaves the origin.
juce::String originOf(const juce::String& url)
{
    const auto address = qxv::net::parseAddress(url);
    // Path and query are left out, and scheme and host are lower-cased, so two addresses that
    // differ only in path or letter case have the same origin.
    return address.scheme.toLowerCase() + "://" + address.host.toLowerCase() + ":" +
           juce::String(address.port);
}

// What one HTTP request and its answer came to.
struct Hop
{
    CURL* easy = nullptr;
    BodySink* sink = nullptr;
    juce::int64 maxBytes = 0;

    // Set once the status and length have been read, which happens at the first body byte or, for
    // an answer without a body, after the transfer.
    bool started = false;
    bool redirectCandidate = false;
    // Set just before the sink's begin is called, so that perform does not call it a second time.
    bool begun = false;
    long code = 0;
    std::optional<juce::int64> declared;
    juce::int64 bytes = 0;

    // libcurl reports each abort by the callback as the same write error; these flags keep the
    // actual cause for perform.
    bool capExceeded = false;
    bool sinkFailed = false;
    bool sinkRefused = false;
    bool stopped = false;
    CURLcode result = CURLE_OK;
    // libcurl writes into this buffer through a plain pointer, so the Hop must stay in place for
    // as long as its handle is in use.
    char errorText[CURL_ERROR_SIZE] = {};
};

void readAnswerHead(Hop& hop)
{
    hop.started = true;
    curl_easy_getinfo(hop.easy, CURLINFO_RESPONSE_CODE, &hop.code);
    // libcurl gives -1 when the server declared no length; the optional then stays empty, which
    // differs from a declared length of 0.
    curl_off_t length = -1;
    if (curl_easy_getinfo(hop.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0)
        hop.declared = static_cast<juce::int64>(length);
    hop.redirectCandidate = isRedirectCode(hop.code);
}

// libcurl's write callback. Returning anything but the full byte count aborts the transfer, so
// each failure path sets its flag and returns 0.
size_t onBodyBytes(char* data, size_t size, size_t count, void* user)
{
    auto& hop = *static_cast<Hop*>(user);
    const size_t total = size * count;
    if (!hop.started)
    {
        readAnswerHead(hop);
        // An answer that declares too much is dropped before the sink hears of it. With a cap of
        // 100 and a declared length of 150, begin is not called and no byte is counted.
        if (hop.declared.has_value() && *hop.declared > hop.maxBytes)
        {
            hop.capExceeded = true;
            return 0;
        }
        if (!hop.redirectCandidate)
        {
            hop.begun = true;
            if (!hop.sink->begin(static_cast<int>(hop.code), hop.declared))
            {
                hop.sinkRefused = true;
                return 0;
            }
        }
    }
    // Counted before writing, so the sink never receives more than the cap. With a cap of 100 and
    // two blocks of 60, the first is written; the second brings the count to 120 and is refused
    // whole. Redirect bodies are held to the same cap.
    hop.bytes += static_cast<juce::int64>(total);
    if (hop.bytes > hop.maxBytes)
    {
        hop.capExceeded = true;
        return 0;
    }
    if (hop.redirectCandidate)
        return total; // a redirect's own body is not kept
    if (!hop.sink->write(data, total))
    {
        hop.sinkFailed = true;
        return 0;
    }
    return total;
}

// Owns the header lines. libcurl uses the list without copying it, so it must live until the
// transfer has ended.
struct HeaderList
{
    ~HeaderList() { curl_slist_free_all(list); }
    void add(const juce::String& line) { list = curl_slist_append(list, line.toRawUTF8()); }
    curl_slist* list = nullptr;
};

// Runs one configured handle, checking the stop request every 100 ms.
void run(Hop& hop, const std::function<bool()>& shouldStop)
{
    // The multi interface is used even for a single handle because it returns between steps, which
    // leaves room to look at the stop request.
    CURLM* multi = curl_multi_init();
    if (multi == nullptr)
    {
        hop.result = CURLE_OUT_OF_MEMORY;
        return;
    }
    curl_multi_add_handle(multi, hop.easy);
    bool done = false;
    while (!done)
    {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK)
        {
            hop.result = CURLE_FAILED_INIT;
            break;
        }
        int queued = 0;
        // The outcome of a finished transfer arrives only as a queued message, so the queue is
        // read before the loop decides to leave.
        while (CURLMsg* message = curl_multi_info_read(multi, &queued))
            if (message->msg == CURLMSG_DONE)
            {
                hop.result = message->data.result;
                done = true;
            }
        if (done || running == 0)
            break;
        if (shouldStop && shouldStop())
        {
            hop.stopped = true;
            break;
        }
        // Returns early on socket activity; the 100 ms only bounds the wait when nothing arrives.
        curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    }
    // The easy handle is detached but not freed: perform still reads the answer's details from it
    // and cleans it up afterwards.
    curl_multi_remove_handle(multi, hop.easy);
    curl_multi_cleanup(multi);
}

juce::String refusal(const juce::String& url, const char* why)
{
    // The address goes through addressForLog first because this text ends up in Result::reason.
    return "refused address " + qxv::net::addressForLog(url) + ": " + why;
}
} // namespace

void initialiseOnce()
{
    static std::once_flag once;
    // Concurrent first callers wait here until the initialisation has finished, so none creates a
    // handle too early.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool isLoopbackOnlyMode()
{
    static const bool loopbackOnly = []
    {
        const char* value = std::getenv("TESSALY_LOOPBACK_ONLY");
        // Only the exact value 1 turns the mode on. The answer is kept for the life of the
        // process, so later changes of the variable have no effect.
        return value != nullptr && std::string(value) == "1";
    }();
    return loopbackOnly;
}

void setCertificateAuthorityFileForTesting(const juce::File& caFile)
{
    const std::lock_guard<std::mutex> lock(caFileMutex());
    // An exchange already running keeps the path it copied at its start; the change reaches later
    // ones.
    caFilePath() = caFile == juce::File() ? std::string() : caFile.getFullPathName().toStdString();
}

juce::String checkAddress(const juce::String& url, const juce::String& redirectedFrom)
{
    bool hostRefused = false;
    return checkAddress(url, redirectedFrom, hostRefused);
}

// The checks run in a fixed order and the first failure gives the reason. hostRefused is cleared
// on entry and set only by the loopback-only mode, so a malformed address leaves it false.
juce::String checkAddress(const juce::String& url, const juce::String& redirectedFrom, bool& hostRefused)
{
    hostRefused = false;
    const auto address = qxv::net::parseAddress(url);
    bool wellFormed = address.scheme.isNotEmpty() && address.host.isNotEmpty();
    // Spaces, control characters and DEL are rejected anywhere in the address, including its path
    // and query.
    for (auto p = url.getCharPointer(); wellFormed && !p.isEmpty(); ++p)
        wellFormed = *p > 0x20 && *p != 0x7f;
    if (!wellFormed)
        return refusal(url, "not an absolute web address");
    if (address.hasUserPart)
        return refusal(url, "an address with a user part is not contacted");
    const bool https = address.scheme.equalsIgnoreCase("https");
    const bool http = address.scheme.equalsIgnoreCase("http");
    if (!https && !http)
        return refusal(url, "only https, or http to a loopback host, is contacted");
    // Tested before the plain http rule, so that in this mode an http address of a remote host
    // also sets hostRefused.
    if (isLoopbackOnlyMode() && !qxv::net::isLoopbackLiteral(address.host))
    {
        hostRefused = true;
        return refusal(url, "the loopback-only mode contacts loopback addresses only");
    }
    if (http && !qxv::net::isLoopbackHost(address.host))
        return refusal(url, "only https, or http to a loopback host, is contacted");
    // Only http to a loopback host gets this far. It is accepted as a first address but not as the
    // target of a redirect from https.
    if (http && redirectedFrom.isNotEmpty() &&
        qxv::net::parseAddress(redirectedFrom).scheme.equalsIgnoreCase("https"))
        return refusal(url, "a redirect from https to http is not followed");
    return {};
}

// Each pass of the loop sends one request and either returns or moves on to a redirect target. The
// method, the body and the authorization line are carried from pass to pass and can only be
// dropped, never regained.
Result perform(const Exchange& exchange, BodySink& sink)
{
    Result result;
    if (auto refused = checkAddress(exchange.url, {}, result.hostRefused); refused.isNotEmpty())
    {
        result.outcome = Outcome::Refused;
        result.reason = refused;
        return result;
    }
    initialiseOnce();

    // The clock starts once, outside the loop, so redirects share one deadline. With 30000 ms
    // allowed and 12000 used by the first request, the second gets 18000.
    const auto startMs = juce::Time::getMillisecondCounterHiRes();
    const auto caFile = currentCaFile();
    juce::String url = exchange.url;
    bool post = exchange.post;
    bool sendBody = exchange.post || exchange.body.getSize() > 0;
    bool keepAuthorization = exchange.authorization.isNotEmpty();
    const auto firstOrigin = originOf(url);

    for (int hopNumber = 0;; ++hopNumber)
    {
        if (exchange.shouldStop && exchange.shouldStop())
        {
            result.outcome = Outcome::Stopped;
            return result;
        }
        long remainingMs = 0;
        if (exchange.deadlineMs > 0)
        {
            remainingMs =
                static_cast<long>(exchange.deadlineMs - (juce::Time::getMillisecondCounterHiRes() - startMs));
            // A zero must not reach libcurl, where it would mean no timeout at all.
            if (remainingMs <= 0)
            {
                result.outcome = Outcome::NetworkFailure;
                result.reason = curl_easy_strerror(CURLE_OPERATION_TIMEDOUT);
                return result;
            }
        }

        // A new state for each request, so the flags and byte count of a redirect do not carry
        // over to the final answer.
        Hop hop;
        hop.sink = &sink;
        hop.maxBytes = exchange.maxBodyBytes;
        hop.easy = curl_easy_init();
        if (hop.easy == nullptr)
        {
            result.outcome = Outcome::NetworkFailure;
            result.reason = curl_easy_strerror(CURLE_FAILED_INIT);
            return result;
        }
        CURL* easy = hop.easy;

        HeaderList headers;
        for (const auto& line : exchange.headers)
            headers.add(line);
        if (keepAuthorization)
            headers.add(exchange.authorization);
        headers.add("Expect:"); // no 100-continue round trip before a body

        const auto urlText = url.toStdString();
        curl_easy_setopt(easy, CURLOPT_URL, urlText.c_str());
#if LIBCURL_VERSION_NUM >= 0x075500
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
#else
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
#endif
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        // Keeps libcurl from using signals for its timeouts, which would affect the whole
        // multithreaded process.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
#if LIBCURL_VERSION_NUM >= 0x075700
        // A stop during a name lookup must not wait for the lookup to end
        // (teardown runs on the host's thread); the lookup's thread is left to finish alone.
        curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
#endif
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, hop.errorText);
        // Raised to at least 1 because libcurl takes 0 as its own default.
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                         static_cast<long>(juce::jmax(1, exchange.connectTimeoutMs)));
        if (remainingMs > 0)
            curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, remainingMs);
        if (exchange.lowSpeedBytesPerSecond > 0 && exchange.lowSpeedSeconds > 0)
        {
            curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT,
                             static_cast<long>(exchange.lowSpeedBytesPerSecond));
            curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(exchange.lowSpeedSeconds));
        }
        if (exchange.receiveBufferBytes > 0)
            curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, static_cast<long>(exchange.receiveBufferBytes));
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        // The value 2 requires the certificate to match the host name.
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!caFile.empty())
            curl_easy_setopt(easy, CURLOPT_CAINFO, caFile.c_str());
        if (isLoopbackOnlyMode())
            curl_easy_setopt(easy, CURLOPT_PROXY, "");
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.list);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &onBodyBytes);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &hop);

        static const char emptyBody[] = "";
        // libcurl keeps this pointer instead of copying the body, so the exchange's memory must
        // stay unchanged during the transfer. A null pointer would make it ask a read callback for
        // the data.
        const void* bodyData = exchange.body.getSize() > 0 ? exchange.body.getData() : emptyBody;
        // Setting the post fields below turns the request into a POST, so a GET with a body needs
        // its method name forced.
        if (post)
            curl_easy_setopt(easy, CURLOPT_POST, 1L);
        else if (sendBody)
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "GET");
        else
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        if (sendBody)
        {
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(exchange.body.getSize()));
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, bodyData);
        }

        ++result.exchanges;
        run(hop, exchange.shouldStop);
        // Without a body the callback never ran, so status and length are read here, while the
        // handle still exists.
        if (!hop.started && hop.result == CURLE_OK && !hop.stopped)
            readAnswerHead(hop);

        char* redirectTarget = nullptr;
        juce::String next;
        if (hop.result == CURLE_OK && !hop.stopped && hop.redirectCandidate &&
            curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &redirectTarget) == CURLE_OK &&
            redirectTarget != nullptr)
            next = juce::String::fromUTF8(redirectTarget);
        const juce::String curlText = hop.errorText[0] != 0 ? juce::String::fromUTF8(hop.errorText)
                                                            : juce::String(curl_easy_strerror(hop.result));
        curl_easy_cleanup(easy);

        result.statusCode = static_cast<int>(hop.code);
        result.declaredLength = hop.declared;
        // The causes recorded in the state are tested before the general libcurl error; otherwise
        // an abort by the callback would be reported as a network failure.
        if (hop.stopped || hop.result == CURLE_ABORTED_BY_CALLBACK)
        {
            result.outcome = Outcome::Stopped;
            return result;
        }
        if (hop.capExceeded)
        {
            result.outcome = Outcome::Refused;
            result.reason = "answer exceeds " + juce::String(exchange.maxBodyBytes) + " bytes";
            return result;
        }
        if (hop.sinkRefused)
        {
            result.outcome = Outcome::Refused;
            result.reason = "answer refused by its receiver";
            return result;
        }
        if (hop.sinkFailed)
        {
            result.outcome = Outcome::SinkFailure;
            result.reason = "the answer could not be stored";
            return result;
        }
        if (hop.result != CURLE_OK)
        {
            result.outcome = Outcome::NetworkFailure;
            // A code may have arrived before the connection broke, but a partial answer is
            // reported as none.
            result.statusCode = 0;
            result.reason = curlText;
            return result;
        }

        if (next.isNotEmpty())
        {
            // With a limit of 3, requests 0 to 2 may be redirected and a redirect from request 3
            // is refused, so at most four requests are sent.
            if (hopNumber >= exchange.maxRedirects)
            {
                result.outcome = Outcome::Refused;
                result.reason = "more than " + juce::String(exchange.maxRedirects) +
                                " redirects (the redirect limit) at " + qxv::net::addressForLog(url);
                return result;
            }
            // Uses the overload without hostRefused, so the flag in the result speaks only of the
            // first address.
            if (auto refused = checkAddress(next, url); refused.isNotEmpty())
            {
                result.outcome = Outcome::Refused;
                result.reason = refused;
                return result;
            }
            // As browsers and libcurl do: 303, and 301 or 302 after a POST, continue with a GET.
            if (hop.code == 303 || ((hop.code == 301 || hop.code == 302) && post))
            {
                post = false;
                sendBody = false;
            }
            // Compared with the first origin, not the previous one. Once dropped, the line stays
            // dropped even if a later redirect returns to that origin.
            if (originOf(next) != firstOrigin)
                keepAuthorization = false;
            url = next;
            continue;
        }

        // Reached with begun unset when no body byte came; the sink still learns the status and
        // may refuse it.
        if (!hop.begun && !sink.begin(static_cast<int>(hop.code), hop.declared))
        {
            result.outcome = Outcome::Refused;
            result.reason = "answer refused by its receiver";
            return result;
        }
        result.outcome = Outcome::Completed;
        result.bodyBytes = hop.bytes;
        return result;
    }
}
} // namespace qxv::http
