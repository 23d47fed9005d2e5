/*
 * Runs an HTTP or HTTPS server on a loopback port and answers requests from prepared answers,
 * keeping a record of what was asked. The library accepts connections on one thread and runs the
 * handler on a pool; the handler records the request, picks an answer, sits out its stall, gate or
 * delay, then sends a redirect, a plain body or a stream. One mutex guards the state that handlers
 * and test share, and one condition variable wakes those who wait for a request, a gate, a
 * stream's progress or the stop. Stopping first releases the waiting handlers, then joins the
 * server thread. The certificates for HTTPS are made with the openssl command, once per process.
 */
#include "FakeBackend.h"

#include <httplib.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tessaly::test
{
namespace
{
// The step of a streamed body that does not drip: 150000 bytes go out as 65536, 65536 and 18928.
constexpr size_t streamStepBytes = 64 * 1024;
// A stalled or gated request keeps its pool thread for as long as it waits, so the pool must be
// larger than the number of requests a test holds at once.
constexpr int serverThreads = 64;

bool isRedirectStatus(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::string lowerCase(std::string text)
{
    // The lambda takes an unsigned char because std::tolower is undefined for negative values,
    // which a plain char can have.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}
} // namespace

//==============================================================================
FakeAnswer FakeAnswer::json(const nlohmann::json& document, int status)
{
    FakeAnswer answer;
    answer.status = status;
    answer.body = document.dump();
    return answer;
}

FakeAnswer FakeAnswer::text(std::string body, int status, std::string contentType)
{
    FakeAnswer answer;
    answer.status = status;
    answer.body = std::move(body);
    answer.contentType = std::move(contentType);
    return answer;
}

FakeAnswer FakeAnswer::bytes(std::string data, int status)
{
    return text(std::move(data), status, "application/octet-stream");
}

FakeAnswer FakeAnswer::withStatus(int status)
{
    return text({}, status);
}

// Only the size is stored. The bytes are computed from their offset while sending, so a large
// answer takes little memory, and pattern(size) gives the same bytes to compare with.
FakeAnswer FakeAnswer::generated(size_t size, bool chunked)
{
    FakeAnswer answer;
    answer.contentType = "application/octet-stream";
    answer.generatedBytes = size;
    answer.chunked = chunked;
    return answer;
}

FakeAnswer FakeAnswer::redirect(std::string location, int status)
{
    FakeAnswer answer;
    answer.status = status;
    answer.redirectTo = std::move(location);
    return answer;
}

FakeAnswer FakeAnswer::stalled()
{
    FakeAnswer answer;
    answer.stall = true;
    return answer;
}

// For example drip(1000, 300, 50) sends 300, 300, 300 and 100 bytes with three pauses of 50 ms,
// none after the last step. The step has to be above zero to count; otherwise the default step is
// used.
FakeAnswer FakeAnswer::drip(size_t totalBytes, int bytesPerStep, int intervalMs)
{
    auto answer = generated(totalBytes);
    answer.dripBytes = bytesPerStep;
    answer.dripIntervalMs = intervalMs;
    return answer;
}

// With truncated(1000, 400) the headers announce 1000 bytes, 400 are sent, and the connection then
// closes, which a client sees as a broken transfer.
FakeAnswer FakeAnswer::truncated(size_t declared, size_t sent)
{
    auto answer = generated(sent);
    answer.declaredLength = declared;
    return answer;
}

//==============================================================================
bool FakeExchange::hasHeader(const std::string& name) const
{
    // HTTP header names are case-insensitive, so both sides are lowered before comparing.
    const auto wanted = lowerCase(name);
    return std::any_of(headers.begin(), headers.end(),
                       [&wanted](const auto& header) { return lowerCase(header.first) == wanted; });
}

// Gives the first header of that name. An absent header and an empty one both give an empty
// string; hasHeader tells them apart.
std::string FakeExchange::header(const std::string& name) const
{
    const auto wanted = lowerCase(name);
    for (const auto& [key, value] : headers)
        if (lowerCase(key) == wanted)
            return value;
    return {};
}

std::string FakeExchange::queryValue(const std::string& name) const
{
    const auto found = query.find(name);
    return found != query.end() ? found->second : std::string();
}

//==============================================================================
FakeBackend::FakeBackend()
{
    fallback = FakeAnswer::withStatus(404);
    start(std::make_unique<httplib::Server>(), false);
}

FakeBackend::FakeBackend(const Https& https)
{
    fallback = FakeAnswer::withStatus(404);
    const auto certificate = https.certificate.getFullPathName().toStdString();
    const auto key = https.key.getFullPathName().toStdString();
    start(std::make_unique<httplib::SSLServer>(certificate.c_str(), key.c_str()), true);
}

FakeBackend::~FakeBackend()
{
    // The handlers and the server thread use this object, and destroying a std::thread that is
    // still joinable ends the process, so the join has to come before the members go.
    stop();
}

void FakeBackend::start(std::unique_ptr<httplib::Server> newServer, bool https)
{
    // A client that goes away mid-answer must not end the test process.
    static const bool pipeIgnored = [] { return std::signal(SIGPIPE, SIG_IGN) != SIG_ERR; }();
    juce::ignoreUnused(pipeIgnored);

    server = std::move(newServer);
    secure = https;
    // An SSL server whose certificate or key could not be loaded is not valid. Nothing is bound
    // and no thread is started then.
    if (!server->is_valid())
        return;
    // The library asks for its task queue when it begins to listen and owns the pool it gets, so
    // this must be set before the thread starts.
    server->new_task_queue = [] { return new httplib::ThreadPool(serverThreads); };
    server->set_tcp_nodelay(true);
    // An idle kept-alive connection occupies a pool thread, so a short timeout gives the thread
    // back soon and keeps the join in stop() brief.
    server->set_keep_alive_timeout(1);
    server->set_read_timeout(1, 0);
    server->set_write_timeout(5, 0);

    const auto handler = [this](const httplib::Request& request, httplib::Response& response)
    {
        FakeExchange exchange;
        exchange.method = request.method;
        exchange.path = request.path;
        exchange.query.insert(request.params.begin(), request.params.end());
        for (const auto& [name, value] : request.headers)
            exchange.headers.emplace_back(name, value);
        exchange.body = request.body;
        exchange.target = request.target;
        {
            // Recorded before an answer is chosen, so a test can wait for a request that is then
            // stalled, held or delayed.
            const std::lock_guard<std::mutex> guard(lock);
            recorded.push_back(exchange);
        }
        changed.notify_all();

        // The answer is a copy and no lock is held from here on, so the test can change routes
        // while this request waits or streams.
        const auto answer = answerFor(exchange);
        if (answer.stall)
        {
            // Returns only once stop() is called; until then the client gets no byte and has to
            // rely on its own timeout.
            waitForStop(-1);
            response.status = 503;
            return;
        }
        // The gate comes before the delay, so the delay counts from the opening of the gate. Both
        // waits return true only when the fake is stopping.
        if (!answer.heldByGate.empty() && waitForGate(answer.heldByGate))
        {
            response.status = 503;
            return;
        }
        if (answer.delayBeforeHeadersMs > 0 && waitForStop(answer.delayBeforeHeadersMs))
        {
            response.status = 503;
            return;
        }
        // Set ahead of the redirect branch so that a redirect carries the extra headers too.
        for (const auto& [name, value] : answer.headers)
            response.set_header(name.c_str(), value.c_str());
        if (!answer.redirectTo.empty())
        {
            // A status that is no redirect, such as 200 together with a redirectTo, is sent as
            // 302.
            response.set_redirect(answer.redirectTo.c_str(),
                                  isRedirectStatus(answer.status) ? answer.status : 302);
            return;
        }
        response.status = answer.status;

        // A declared length needs the stream only when it differs from the body: 10 declared for 4
        // bytes is streamed, 4 for 4 goes out as plain content, whose length the library sets
        // itself.
        const bool streamed =
            answer.generatedBytes.has_value() || answer.dripBytes > 0 ||
            (answer.declaredLength.has_value() && *answer.declaredLength != answer.body.size());
        if (!streamed)
        {
            response.set_content(answer.body, answer.contentType.c_str());
            return;
        }

        // The library calls the content provider after this handler has returned and its locals
        // are gone. The lambdas below therefore capture by value and share the body through this
        // pointer.
        const auto source = std::make_shared<std::string>(answer.body);
        const bool generatedBody = answer.generatedBytes.has_value();
        const size_t total = answer.generatedBytes.value_or(answer.body.size());
        const size_t step = answer.dripBytes > 0 ? static_cast<size_t>(answer.dripBytes) : streamStepBytes;
        const int interval = answer.dripIntervalMs;
        size_t index = 0;
        {
            // An index is kept rather than a reference, because a push_back from another request
            // can move the records.
            const std::lock_guard<std::mutex> guard(lock);
            streamRecords.push_back({request.path, 0, false, false});
            index = streamRecords.size() - 1;
        }
        // Updates the stream's record and wakes the waiters. The two flags only ever turn on: a
        // later call with false leaves an early close or an end as it was, while the byte count is
        // replaced.
        const auto note = [this, index](size_t sent, bool closedEarly, bool ended)
        {
            {
                const std::lock_guard<std::mutex> guard(lock);
                auto& record = streamRecords[index];
                record.bytesSent = sent;
                record.closedEarly = record.closedEarly || closedEarly;
                record.ended = record.ended || ended;
            }
            changed.notify_all();
        };
        // Writes one step; false when the client has gone or the fake stops.
        const auto writeStep = [this, source, generatedBody, total, step, interval,
                                note](size_t offset, size_t limit, httplib::DataSink& sink)
        {
            // Both callers have checked offset < total; otherwise the unsigned total - offset
            // would wrap around to a huge value.
            const size_t n = std::min({step, total - offset, limit});
            std::string data;
            if (generatedBody)
            {
                data.resize(n);
                for (size_t i = 0; i < n; ++i)
                    data[i] = patternByte(offset + i);
            }
            else
            {
                data = source->substr(offset, n);
            }
            // A failed write means the client has gone. The record keeps the offset before this
            // step, as the step did not go through.
            if (!sink.write(data.data(), data.size()))
            {
                note(offset, true, true);
                return false;
            }
            // The end is noted with the last byte, since the library does not call the provider
            // again once the declared length is reached.
            note(offset + n, false, offset + n >= total);
            // A stop during the pause counts as an early close. Sleeping through waitForStop
            // rather than sleep_for lets a slow drip end at once.
            if (interval > 0 && offset + n < total && waitForStop(interval))
            {
                note(offset + n, true, true);
                return false;
            }
            return true;
        };

        if (answer.chunked)
        {
            response.set_chunked_content_provider(
                answer.contentType,
                [total, writeStep, note](size_t offset, httplib::DataSink& sink)
                {
                    // A chunked answer has no length in its headers, so the library keeps calling
                    // until sink.done() sends the closing chunk.
                    if (offset >= total)
                    {
                        note(offset, false, true);
                        sink.done();
                        return true;
                    }
                    return writeStep(offset, total - offset, sink);
                });
            return;
        }
        // Without a declared length the true one is announced, and the provider's branch for an
        // offset past the body is not needed.
        const size_t declared = answer.declaredLength.value_or(total);
        response.set_content_provider(
            declared, answer.contentType,
            [total, writeStep, note](size_t offset, size_t length, httplib::DataSink& sink)
            {
                // A declared length past the body: the connection closes here.
                if (offset >= total)
                {
                    note(offset, false, true);
                    return false;
                }
                return writeStep(offset, length, sink);
            });
    };
    // The library has one registration function per method. The pattern takes any path, which
    // leaves the choice of answer to answerFor.
    for (auto* method : {"GET", "POST", "PUT", "DELETE", "PATCH"})
    {
        const std::string name(method);
        if (name == "GET")
            server->Get(".*", handler);
        else if (name == "POST")
            server->Post(".*", handler);
        else if (name == "PUT")
            server->Put(".*", handler);
        else if (name == "DELETE")
            server->Delete(".*", handler);
        else
            server->Patch(".*", handler);
    }

    // The library listens with a backlog of 5: many clients connecting at once
    // would wait for a retransmitted handshake. The listening socket is kept
    // here and given a deeper backlog once bound.
    int listening = -1;
    // This replaces the library's own option setter, so address reuse is set here. The callback
    // runs inside bind_to_any_port, while the local it captures by reference still lives.
    server->set_socket_options(
        [&listening](socket_t socket)
        {
            int yes = 1;
            ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
            listening = socket;
        });
    // The system picks a free port, so several fakes can run side by side.
    boundPort = server->bind_to_any_port("127.0.0.1");
    if (boundPort <= 0)
        return;
    // A further listen call on a socket that already listens replaces its backlog.
    if (listening >= 0)
        ::listen(listening, 1024);
    thread = std::thread([this] { server->listen_after_bind(); });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Waits until the accept loop runs, at most 5 seconds, so that a stop() straight after
    // construction finds a running server to stop.
    while (!server->is_running() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    running = server->is_running();
}

// The order matters: the flag wakes stalled, gated and dripping handlers, and only then can the
// library finish its pool and the join return. A second call, as from the destructor after an
// explicit stop, finds nothing left to join.
void FakeBackend::stop()
{
    {
        // Set under the lock, as a waiter between its check of the flag and its sleep would
        // otherwise miss the notification.
        const std::lock_guard<std::mutex> guard(lock);
        stopping = true;
    }
    changed.notify_all();
    if (server != nullptr)
        server->stop();
    if (thread.joinable())
        thread.join();
    running = false;
}

// The name stays in the set, so requests that reach this gate later pass without waiting.
void FakeBackend::openGate(const std::string& name)
{
    {
        const std::lock_guard<std::mutex> guard(lock);
        openGates.insert(name);
    }
    changed.notify_all();
}

int FakeBackend::countHeldAt(const std::string& gate) const
{
    const std::lock_guard<std::mutex> guard(lock);
    const auto found = heldAtGate.find(gate);
    return found != heldAtGate.end() ? found->second : 0;
}

// Looks at the requests held at this moment, not at all that ever came: waitForGate takes the
// count down on leaving. Call it before openGate.
bool FakeBackend::waitForHeldAt(const std::string& gate, int count, int timeoutMs) const
{
    std::unique_lock<std::mutex> guard(lock);
    return changed.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                            [&]
                            {
                                const auto found = heldAtGate.find(gate);
                                return found != heldAtGate.end() && found->second >= count;
                            });
}

// Returns true when the fake is stopping, even if the gate is open too. At a gate that is already
// open the wait never releases the lock, so no one sees the count go up.
bool FakeBackend::waitForGate(const std::string& gate)
{
    std::unique_lock<std::mutex> guard(lock);
    ++heldAtGate[gate];
    changed.notify_all();
    changed.wait(guard, [&] { return stopping || openGates.count(gate) > 0; });
    --heldAtGate[gate];
    changed.notify_all();
    return stopping;
}

// True means the fake is stopping, false that the full time has passed. A negative time waits
// without limit.
bool FakeBackend::waitForStop(int milliseconds) const
{
    std::unique_lock<std::mutex> guard(lock);
    if (milliseconds < 0)
    {
        changed.wait(guard, [this] { return stopping; });
        return true;
    }
    return changed.wait_for(guard, std::chrono::milliseconds(milliseconds), [this] { return stopping; });
}

juce::String FakeBackend::baseUrl() const
{
    return juce::String(secure ? "https" : "http") + "://127.0.0.1:" + juce::String(boundPort);
}

void FakeBackend::route(const std::string& method, const std::string& path, FakeAnswer answer)
{
    routeSequence(method, path, {std::move(answer)});
}

// Replaces an earlier route for the same method and path and starts again at the first answer. An
// empty list leads to the fallback.
void FakeBackend::routeSequence(const std::string& method, const std::string& path,
                                std::vector<FakeAnswer> answers)
{
    const std::lock_guard<std::mutex> guard(lock);
    routes[method + " " + path] = Route{std::move(answers), 0};
}

void FakeBackend::setFallback(FakeAnswer answer)
{
    const std::lock_guard<std::mutex> guard(lock);
    fallback = std::move(answer);
}

FakeAnswer FakeBackend::answerFor(const std::string& method, const std::string& path)
{
    const std::lock_guard<std::mutex> guard(lock);
    const auto found = routes.find(method + " " + path);
    // The check for an empty list also protects the size() - 1 below, which would wrap around at
    // zero.
    if (found == routes.end() || found->second.answers.empty())
        return fallback;
    auto& route = found->second;
    // The last answer repeats: with three answers, requests one to five get the indices 0, 1, 2,
    // 2, 2.
    const auto index = std::min(route.next, route.answers.size() - 1);
    ++route.next;
    return route.answers[index];
}

// ---- Answers computed from the exchange ----
void FakeBackend::addResponder(Responder responder)
{
    const std::lock_guard<std::mutex> guard(lock);
    responders.push_back(std::make_shared<Responder>(std::move(responder)));
}

// Asks the most general source last: responders, then detail answers, then GraphQL fields, then
// the plain routes with their fallback. The first one that gives an answer wins.
FakeAnswer FakeBackend::answerFor(const FakeExchange& exchange)
{
    // The list is copied so that the responders run without the lock and may call this object's
    // own methods, which take it. The shared pointers keep them alive meanwhile. Requests in
    // parallel can run the same responder at the same time.
    std::vector<std::shared_ptr<Responder>> asked;
    {
        const std::lock_guard<std::mutex> guard(lock);
        asked = responders;
    }
    // Goes from newest to oldest, so a responder added later overrides earlier ones, and returning
    // no answer passes the request on.
    for (auto it = asked.rbegin(); it != asked.rend(); ++it)
        if (auto answer = (**it)(exchange))
            return std::move(*answer);
    if (auto detail = detailAnswerFor(exchange))
        return std::move(*detail);
    if (auto search = graphQLAnswerFor(exchange))
        return std::move(*search);
    return answerFor(exchange.method, exchange.path);
}
// ---- end of computed answers ----

std::vector<FakeExchange> FakeBackend::exchanges() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return recorded;
}

// Compares the path alone, without the query string, and keeps the order of arrival.
std::vector<FakeExchange> FakeBackend::exchangesTo(const std::string& path) const
{
    std::vector<FakeExchange> selected;
    const std::lock_guard<std::mutex> guard(lock);
    for (const auto& exchange : recorded)
        if (exchange.path == path)
            selected.push_back(exchange);
    return selected;
}

size_t FakeBackend::countExchanges(const std::string& path) const
{
    const std::lock_guard<std::mutex> guard(lock);
    if (path.empty())
        return recorded.size();
    return static_cast<size_t>(std::count_if(recorded.begin(), recorded.end(),
                                             [&path](const FakeExchange& e) { return e.path == path; }));
}

// Counts everything recorded so far, not just what comes after the call: to wait for one more
// after three, ask for four. An empty path counts all requests.
bool FakeBackend::waitForExchanges(size_t count, int timeoutMs, const std::string& path) const
{
    std::unique_lock<std::mutex> guard(lock);
    return changed.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                            [&]
                            {
                                if (path.empty())
                                    return recorded.size() >= count;
                                return static_cast<size_t>(std::count_if(recorded.begin(), recorded.end(),
                                                                         [&path](const FakeExchange& e) {
                                                                             return e.path == path;
                                                                         })) >= count;
                            });
}

std::vector<FakeBackend::Stream> FakeBackend::streams() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return streamRecords;
}

// With no stream recorded yet this is true at once, as all_of is for an empty list.
bool FakeBackend::waitForStreamsEnded(int timeoutMs) const
{
    std::unique_lock<std::mutex> guard(lock);
    return changed.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                            [this] {
                                return std::all_of(streamRecords.begin(), streamRecords.end(),
                                                   [](const Stream& s) { return s.ended; });
                            });
}

int FakeBackend::closedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 9; // the discard port: nothing listens there on a test machine
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free one; getsockname then reads which it was.
    address.sin_port = 0;
    socklen_t size = sizeof(address);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
    {
        ::close(fd);
        return 9;
    }
    // The socket stays bound, never listening, until the process ends: a connection
    // is refused, and no other test process running meanwhile can be given the port
    // for its own fake (whose recorded exchanges would then gain this one's requests).
    return ntohs(address.sin_port);
}

// A byte depends on its offset alone, so any part of a body can be checked by itself. Bytes 0 and
// 1 are 3 and 34, and byte 256 is 3 again; the shifted term changes the sequence every 2048 bytes,
// so byte 2048 is 10 and a lost or swapped block shows.
char FakeBackend::patternByte(size_t offset)
{
    return static_cast<char>((offset * 31u + (offset >> 11) * 7u + 3u) & 0xffu);
}

std::string FakeBackend::pattern(size_t size)
{
    std::string data(size, '\0');
    for (size_t i = 0; i < size; ++i)
        data[i] = patternByte(i);
    return data;
}

//==============================================================================
// The health check and the content detail answers.
void FakeBackend::setHealth(Health health)
{
    // Each case replaces the whole route, so the health can change during a test. Requests already
    // stalled stay held until stop().
    switch (health)
    {
    case Health::ok:
        route("GET", "/api/v1/health", FakeAnswer::json({{"status", "ok"}}));
        break;
    case Health::unavailable:
        route("GET", "/api/v1/health", FakeAnswer::withStatus(503));
        break;
    case Health::stalled:
        route("GET", "/api/v1/health", FakeAnswer::stalled());
        break;
    }
}

void FakeBackend::setDetail(const std::string& field, const std::string& id, FakeAnswer answer)
{
    const std::lock_guard<std::mutex> guard(lock);
    detailAnswers[field][id] = std::move(answer);
}

void FakeBackend::setDetailDefault(const std::string& field, FakeAnswer answer)
{
    // The default lives under the empty id, where detailAnswerFor looks when the asked id has no
    // entry.
    setDetail(field, {}, std::move(answer));
}

namespace
{
FakeAnswer delayed(FakeAnswer answer, int delayMs)
{
    answer.delayBeforeHeadersMs = delayMs;
    return answer;
}
} // namespace

FakeAnswer FakeBackend::detailFound(const std::string& field, const nlohmann::json& object, int delayMs)
{
    return delayed(FakeAnswer::json({{"data", {{field, object}}}}), delayMs);
}

FakeAnswer FakeBackend::detailNull(const std::string& field, int delayMs)
{
    // The nullptr becomes a JSON null, so the field is present in the data without an object,
    // unlike a 404 or an error answer.
    return detailFound(field, nullptr, delayMs);
}

FakeAnswer FakeBackend::detailNotJson(int delayMs)
{
    return delayed(FakeAnswer::text("<html>upstream error</html>", 200, "text/html"), delayMs);
}

FakeAnswer FakeBackend::detailErrors(int delayMs)
{
    // Status 200 with an empty "errors" list and no "data" at all.
    return delayed(FakeAnswer::json({{"errors", nlohmann::json::array()}}), delayMs);
}

FakeAnswer FakeBackend::detailNotFound(int delayMs)
{
    return delayed(FakeAnswer::withStatus(404), delayMs);
}

// Gives the detail field and id a request asks for. An empty field means it is no detail query; a
// field with an empty id means the variables hold no string id, which leads to the default answer.
std::pair<std::string, std::string> FakeBackend::detailAskedBy(const FakeExchange& exchange)
{
    if (exchange.method != "POST" || exchange.path != "/api/v2/graphql")
        return {};
    const auto query = exchange.queryValue("query");
    std::string field;
    // The detail queries ask for "<field>(id: $id)"; pack and author members
    // of the same names have no arguments.
    for (const char* candidate :
         {"harlunePreset", "wavetable", "sample", "harlunePresetPack", "samplePack", "wavetablePack",
          "harlunePresetPackAuthor", "samplePackAuthor", "wavetablePackAuthor"})
    {
        const std::string name(candidate);
        // Goes on past a name without an argument list, as the same name may come again with one.
        // In "harlunePresetPack(id: $id)" the candidate "harlunePreset" is followed by "P" and not
        // by a bracket, so it is passed over and the longer name matches in its turn.
        for (size_t at = query.find(name); at != std::string::npos; at = query.find(name, at + 1))
        {
            auto next = at + name.size();
            while (next < query.size() && (query[next] == ' ' || query[next] == '\t'))
                ++next;
            // Keeps a name from matching the tail of a longer word, such as "sample" in
            // "resample(".
            const bool wordStart = at == 0 || !std::isalnum(static_cast<unsigned char>(query[at - 1]));
            if (wordStart && next < query.size() && query[next] == '(')
            {
                field = name;
                break;
            }
        }
        if (!field.empty())
            break;
    }
    if (field.empty())
        return {};
    // Parsed without exceptions: missing or malformed variables give a discarded value, which is
    // no object.
    const auto variables = nlohmann::json::parse(exchange.queryValue("variables"), nullptr, false);
    if (!variables.is_object() || !variables.contains("id") || !variables["id"].is_string())
        return {field, {}};
    return {field, variables["id"].get<std::string>()};
}

std::optional<FakeAnswer> FakeBackend::detailAnswerFor(const FakeExchange& exchange)
{
    const auto [field, id] = detailAskedBy(exchange);
    if (field.empty())
        return std::nullopt;
    const std::lock_guard<std::mutex> guard(lock);
    const auto kind = detailAnswers.find(field);
    if (kind == detailAnswers.end())
        return std::nullopt;
    // An exact id goes before the default. With neither, no answer is given and the request passes
    // on to the GraphQL fields and routes.
    auto found = kind->second.find(id);
    if (found == kind->second.end())
        found = kind->second.find({});
    if (found == kind->second.end())
        return std::nullopt;
    return found->second;
}

// Lists ids in the order asked, repeats included, so a test can see whether a detail was fetched
// twice. A query without a string id adds an empty entry.
std::vector<std::string> FakeBackend::detailIdsAsked(const std::string& field) const
{
    std::vector<std::string> ids;
    for (const auto& exchange : exchanges())
    {
        const auto [asked, id] = detailAskedBy(exchange);
        if (asked == field)
            ids.push_back(id);
    }
    return ids;
}

//==============================================================================
namespace
{
bool runOpenssl(const juce::StringArray& arguments, juce::String& problem)
{
    juce::StringArray command("openssl");
    command.addArray(arguments);
    juce::ChildProcess process;
    if (!process.start(command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
    {
        problem = "the openssl command could not be started";
        return false;
    }
    // The output is read to its end before waiting for the exit: a child that fills the pipe would
    // block and never finish.
    const auto output = process.readAllProcessOutput();
    if (!process.waitForProcessToFinish(30000) || process.getExitCode() != 0)
    {
        problem = command.joinIntoString(" ") + ": " + output;
        return false;
    }
    return true;
}

// A key and a certificate for the subject alternative name, signed by the CA.
bool makeSigned(const juce::File& folder, const juce::String& name, const juce::String& altName,
                FakeBackend::Https& out, juce::String& problem)
{
    const auto key = folder.getChildFile(name + ".key");
    const auto request = folder.getChildFile(name + ".csr");
    const auto certificate = folder.getChildFile(name + ".crt");
    const auto extensions = folder.getChildFile(name + ".ext");
    // The extensions are handed over at signing, since "x509 -req" does not by default take them
    // from the request.
    extensions.replaceWithText("subjectAltName=" + altName +
                               "\nbasicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n"
                               "extendedKeyUsage=serverAuth\n");
    // "-nodes" leaves the key unencrypted, so the server can load it without a password.
    if (!runOpenssl({"req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                     "-keyout", key.getFullPathName(), "-out", request.getFullPathName(), "-subj",
                     "/CN=" + name},
                    problem))
        return false;
    if (!runOpenssl({"x509", "-req", "-in", request.getFullPathName(), "-CA",
                     folder.getChildFile("ca.crt").getFullPathName(), "-CAkey",
                     folder.getChildFile("ca.key").getFullPathName(), "-CAcreateserial", "-days", "2", "-out",
                     certificate.getFullPathName(), "-extfile", extensions.getFullPathName()},
                    problem))
        return false;
    // Filled only after both commands succeeded, so a failure leaves the caller's value as it was.
    out = {certificate, key};
    return true;
}

TestCertificates makeCertificates()
{
    TestCertificates made;
    const char* root = std::getenv("TESSALY_TEST_ROOT");
    const auto base = root != nullptr ? juce::File(juce::String::fromUTF8(root))
                                      : juce::File::getSpecialLocation(juce::File::tempDirectory);
    // Takes a name not yet in use, so that files of an earlier run are not overwritten.
    const auto folder = base.getNonexistentChildFile("certificates", "", false);
    if (!folder.createDirectory())
    {
        made.problem = "no folder for the certificates";
        return made;
    }
    const auto caKey = folder.getChildFile("ca.key");
    made.caCertificate = folder.getChildFile("ca.crt");
    if (!runOpenssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                     "-keyout", caKey.getFullPathName(), "-out", made.caCertificate.getFullPathName(),
                     "-days", "2", "-subj", "/CN=Tessaly Test CA", "-addext",
                     "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"},
                    made.problem))
        return made;
    // Both are signed by the test CA and differ in the name they cover. The first fits the host in
    // baseUrl(); the second fits only "localhost", so a client that checks names must refuse it at
    // that URL.
    if (!makeSigned(folder, "server", "IP:127.0.0.1", made.server, made.problem) ||
        !makeSigned(folder, "localhost", "DNS:localhost", made.localhostOnly, made.problem))
        return made;
    // Names the right host but has no link to the test CA, so a client that trusts just that CA
    // refuses it for its issuer and not for its name.
    made.selfSigned = {folder.getChildFile("self.crt"), folder.getChildFile("self.key")};
    if (!runOpenssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                     "-keyout", made.selfSigned.key.getFullPathName(), "-out",
                     made.selfSigned.certificate.getFullPathName(), "-days", "2", "-subj", "/CN=127.0.0.1",
                     "-addext", "subjectAltName=IP:127.0.0.1"},
                    made.problem))
        return made;
    // Set last, so true means every certificate exists; on an earlier return the problem text says
    // which step failed.
    made.made = true;
    return made;
}
} // namespace

const TestCertificates& TestCertificates::get()
{
    // A local static is initialised once, even with several threads calling. A failure is kept as
    // well and not tried again in this process.
    static const TestCertificates certificates = makeCertificates();
    return certificates;
}
} // namespace tessaly::test

//==============================================================================
// Searches and analytics events.
namespace tessaly::test
{
// Works as routeSequence does, but keyed by the query's root field, since all GraphQL requests
// share one path.
void FakeBackend::routeGraphQLField(const std::string& rootField, std::vector<FakeAnswer> answers)
{
    const std::lock_guard<std::mutex> guard(lock);
    graphQLFields[rootField] = Route{std::move(answers), 0};
}

std::optional<FakeAnswer> FakeBackend::graphQLAnswerFor(const FakeExchange& exchange)
{
    if (exchange.method != "POST" || exchange.path != "/api/v2/graphql")
        return std::nullopt;
    const auto document = exchange.queryValue("query");
    const std::lock_guard<std::mutex> guard(lock);
    for (auto& [field, route] : graphQLFields)
    {
        // The bracket must follow the field name directly, without the blanks that detailAskedBy
        // allows.
        if (route.answers.empty() || document.find(field + "(") == std::string::npos)
            continue;
        const auto index = std::min(route.next, route.answers.size() - 1);
        ++route.next;
        return route.answers[index];
    }
    return std::nullopt;
}

// The page number and limit are fixed. The other values are taken as json rather than as numbers,
// so a test can also pass null or a wrong type.
nlohmann::json FakeBackend::searchAnswer(const nlohmann::json& collection, const nlohmann::json& totalPages,
                                         const nlohmann::json& totalCount,
                                         const nlohmann::json& drillDownTags, const std::string& rootField)
{
    return {{"data",
             {{rootField,
               {{"collection", collection},
                {"metadata",
                 {{"currentPage", 1},
                  {"drillDownTags", drillDownTags},
                  {"limitValue", 30},
                  {"totalCount", totalCount},
                  {"totalPages", totalPages}}}}}}}};
}

// Without this route the events would get the fallback, 404 by default, though they are recorded
// either way.
void FakeBackend::acceptEvents()
{
    route("POST", "/api/v2/events", FakeAnswer::json(nlohmann::json::object()));
}

std::vector<nlohmann::json> FakeBackend::events() const
{
    std::vector<nlohmann::json> bodies;
    // A body that is not JSON stays in the list as a discarded value, so the entries match the
    // requests one to one.
    for (const auto& exchange : exchangesTo("/api/v2/events"))
        bodies.push_back(nlohmann::json::parse(exchange.body, nullptr, false));
    return bodies;
}
} // namespace tessaly::test
