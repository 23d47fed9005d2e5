#pragma once

// A stand-in for the content back-end, for tests and benchmarks: an HTTP (or
// https) server on 127.0.0.1 with an ephemeral port and its own thread pool,
// answering from fixtures the test builds, with the faults a real network
// shows, and recording every exchange. Built on Debian's cpp-httplib.

#include <juce_core/juce_core.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib
{
class Server;
}

namespace tessaly::test
{
// One answer of the fake, and the fault it shows.
struct FakeAnswer
{
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;

    // Takes the request and never answers (until the fake stops).
    bool stall = false;
    // Waits this long before the status line and headers.
    int delayBeforeHeadersMs = 0;
    // Waits before the status line and headers until the test opens the gate
    // of this name (FakeBackend::openGate) or the fake stops (503 then).
    std::string heldByGate;
    // The body goes out in steps of dripBytes every dripIntervalMs (headers at once).
    int dripBytes = 0;
    int dripIntervalMs = 0;
    // Content-Length when it differs from the body: longer ones close the
    // connection after the body.
    std::optional<size_t> declaredLength;
    // A generated body of this size (patternByte), streamed, never held whole.
    std::optional<size_t> generatedBytes;
    // A streamed body without Content-Length (chunked).
    bool chunked = false;
    // Location of a redirect (status 302 unless another 3xx is set).
    std::string redirectTo;

    static FakeAnswer json(const nlohmann::json& document, int status = 200);
    static FakeAnswer text(std::string body, int status = 200, std::string contentType = "text/plain");
    static FakeAnswer bytes(std::string data, int status = 200);
    static FakeAnswer withStatus(int status);
    static FakeAnswer generated(size_t size, bool chunked = false);
    static FakeAnswer redirect(std::string location, int status = 302);
    static FakeAnswer stalled();
    static FakeAnswer drip(size_t totalBytes, int bytesPerStep, int intervalMs);
    static FakeAnswer truncated(size_t declared, size_t sent);
};

// One request as the fake received it.
struct FakeExchange
{
    std::string method;
    std::string path;
    std::multimap<std::string, std::string> query; // decoded
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string target; // the request line's target as sent (path and encoded query)

    bool hasHeader(const std::string& name) const; // names compared ignoring case
    std::string header(const std::string& name) const;
    std::string queryValue(const std::string& name) const;
};

class FakeBackend
{
public:
    struct Https
    {
        juce::File certificate;
        juce::File key;
    };

    FakeBackend();
    explicit FakeBackend(const Https& https);
    ~FakeBackend();

    FakeBackend(const FakeBackend&) = delete;
    FakeBackend& operator=(const FakeBackend&) = delete;

    bool isRunning() const { return running; }
    int port() const { return boundPort; }
    // "http://127.0.0.1:<port>" (https in https mode).
    juce::String baseUrl() const;
    juce::String url(const std::string& path) const { return baseUrl() + juce::String(path); }

    // The same answer for every exchange of a route.
    void route(const std::string& method, const std::string& path, FakeAnswer answer);
    // One answer per exchange, in order; the last one repeats.
    void routeSequence(const std::string& method, const std::string& path, std::vector<FakeAnswer> answers);
    // Every unrouted request (default: 404 with an empty body).
    void setFallback(FakeAnswer answer);

    std::vector<FakeExchange> exchanges() const;
    std::vector<FakeExchange> exchangesTo(const std::string& path) const;
    size_t countExchanges(const std::string& path = {}) const;
    // Waits (without the message loop) until at least count exchanges arrived.
    bool waitForExchanges(size_t count, int timeoutMs, const std::string& path = {}) const;

    // What a streamed body came to: the bytes written to the connection, and
    // whether the client went away before its end.
    struct Stream
    {
        std::string path;
        size_t bytesSent = 0;
        bool closedEarly = false;
        bool ended = false;
    };
    std::vector<Stream> streams() const;
    bool waitForStreamsEnded(int timeoutMs) const;

    // ---- The health check and the content detail answers -------------------
    // GET "/api/v1/health": 200 with {"status":"ok"}, 503, or taken and never
    // answered. (A back-end that is not there at all: closedPort().)
    enum class Health
    {
        ok,
        unavailable,
        stalled
    };
    void setHealth(Health health);

    // GraphQL detail answers by item: a POST to "/api/v2/graphql" whose
    // "query" asks for `field` ("harlunePreset", "wavetable", "sample", a
    // pack field such as "samplePack" or an author field such as
    // "wavetablePackAuthor") by
    // id and whose "variables" are {"id":"<id>"} gets the answer set for that
    // id, else the field's default when one is set, else what the routes give.
    // The answers' own delay and stall apply.
    void setDetail(const std::string& field, const std::string& id, FakeAnswer answer);
    void setDetailDefault(const std::string& field, FakeAnswer answer);
    // {"data":{"<field>":<object>}} (null for a missing item).
    static FakeAnswer detailFound(const std::string& field, const nlohmann::json& object, int delayMs = 0);
    static FakeAnswer detailNull(const std::string& field, int delayMs = 0);
    // 200 with a body that is no JSON; 200 with {"errors":[]}; 404.
    static FakeAnswer detailNotJson(int delayMs = 0);
    static FakeAnswer detailErrors(int delayMs = 0);
    static FakeAnswer detailNotFound(int delayMs = 0);
    // The field and id a GraphQL exchange asks the detail of; empty texts for
    // any other exchange.
    static std::pair<std::string, std::string> detailAskedBy(const FakeExchange& exchange);
    // The ids asked for under a field, in order of arrival (repeats kept).
    std::vector<std::string> detailIdsAsked(const std::string& field) const;
    // ---- end of the health check and the content detail answers ------------

    // Gates that answers wait behind (FakeAnswer::heldByGate): an answer held
    // by a gate goes out once the gate is open; an open gate stays open.
    void openGate(const std::string& name);
    // How many answers wait behind the gate now.
    int countHeldAt(const std::string& gate) const;
    // Waits (without the message loop) until at least count answers wait behind the gate.
    bool waitForHeldAt(const std::string& gate, int count, int timeoutMs) const;

    // Ends every stalled answer and stops; within 1 s. The destructor calls it.
    void stop();

    // ---- Answers computed from the exchange (generated packs, content files) ----
    // A responder sees every exchange before the routes, newest responder
    // first; the first answer given is sent, an empty one passes the
    // exchange on. Responders run on the fake's threads, outside its lock.
    using Responder = std::function<std::optional<FakeAnswer>(const FakeExchange&)>;
    void addResponder(Responder responder);
    // ---- end of computed answers ----
    //--------------------------------------------------------------------------
    // Searches and analytics events.
    //
    // POST /api/v2/graphql whose "query" asks for `rootField(` gets these
    // answers (one per exchange, the last repeats) before the route table.
    void routeGraphQLField(const std::string& rootField, std::vector<FakeAnswer> answers);
    // A search answer: {"data": {rootField: {"collection": ..., "metadata":
    // {"currentPage", "drillDownTags", "limitValue", "totalCount", "totalPages"}}}}.
    static nlohmann::json searchAnswer(const nlohmann::json& collection, const nlohmann::json& totalPages,
                                       const nlohmann::json& totalCount,
                                       const nlohmann::json& drillDownTags = nlohmann::json::array(),
                                       const std::string& rootField = "harlunePresetPacks");
    // POST /api/v2/events answers 200; events() gives the bodies received, parsed.
    void acceptEvents();
    std::vector<nlohmann::json> events() const;
    //--------------------------------------------------------------------------

    // A loopback port with nothing listening on it, held for the process lifetime.
    static int closedPort();
    // The generated body's byte at an offset, and a generated body whole.
    static char patternByte(size_t offset);
    static std::string pattern(size_t size);

private:
    struct Route
    {
        std::vector<FakeAnswer> answers;
        size_t next = 0;
    };

    void start(std::unique_ptr<httplib::Server> newServer, bool https);
    FakeAnswer answerFor(const std::string& method, const std::string& path);
    // The detail answer for a GraphQL exchange, when one is set for it.
    std::optional<FakeAnswer> detailAnswerFor(const FakeExchange& exchange);
    FakeAnswer answerFor(const FakeExchange& exchange);
    // Waits until the fake stops or the time is up; true when it stops.
    bool waitForStop(int milliseconds) const;
    // Waits until the gate opens or the fake stops; true when it stops.
    bool waitForGate(const std::string& gate);

    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int boundPort = 0;
    bool secure = false;
    std::atomic<bool> running{false};

    mutable std::mutex lock;
    mutable std::condition_variable changed;
    bool stopping = false;
    std::set<std::string> openGates;
    std::map<std::string, int> heldAtGate;
    std::map<std::string, Route> routes;
    FakeAnswer fallback;
    std::vector<FakeExchange> recorded;
    std::vector<Stream> streamRecords;
    // Detail answers: by field, then id ("" holds the field's default).
    std::map<std::string, std::map<std::string, FakeAnswer>> detailAnswers;
    std::vector<std::shared_ptr<Responder>> responders;
    std::map<std::string, Route> graphQLFields; // by root field
    std::optional<FakeAnswer> graphQLAnswerFor(const FakeExchange& exchange);
};

// Certificates for the https fake, made once per test process by the openssl
// command in the test run's folder: a test CA; a server certificate for IP
// 127.0.0.1 signed by it; a self-signed one for 127.0.0.1; and a CA-signed one
// for the name "localhost" only.
struct TestCertificates
{
    juce::File caCertificate;
    FakeBackend::Https server, selfSigned, localhostOnly;
    bool made = false;
    juce::String problem;

    static const TestCertificates& get();
};
} // namespace tessaly::test
