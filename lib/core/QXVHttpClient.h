#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>

// The one HTTP client of the system: bounded exchanges over libcurl. Only https,
// and plain http to a loopback host, are contacted, for the first address and
// for every redirect; an address with a user part, a redirect from https to
// http and (in the loopback-only mode of tests and tools) any host that is no
// loopback literal are refused before any connection or name lookup.
// Certificates and host names are checked against the system's CA store.
// Redirects are followed here, not by libcurl, so that each address is checked
// and the authorization line is dropped when a redirect leaves the origin.
namespace qxv::http
{
// One exchange with its limits. Blocking; any thread but the audio thread.
struct Exchange
{
    juce::String url; // absolute, with its query
    bool post = false;
    // Sent when post is set or when not empty (a GET then carries it too).
    juce::MemoryBlock body;
    juce::StringArray headers; // complete header lines
    // One complete header line kept apart from the others: never logged, and
    // dropped when a redirect changes scheme, host or port.
    juce::String authorization;

    int connectTimeoutMs = 5000;
    int deadlineMs = 30000; // the whole exchange with its redirects; 0: none
    int maxRedirects = 3;
    juce::int64 maxBodyBytes = 16 * 1024 * 1024;
    // Aborted when slower than this many bytes per second for this long (0: never).
    int lowSpeedBytesPerSecond = 0;
    int lowSpeedSeconds = 0;
    int receiveBufferBytes = 0; // 0: libcurl's default

    // Polled at least every 100 ms; true ends the exchange.
    std::function<bool()> shouldStop;
};

// Receives the body of the final answer.
class BodySink
{
public:
    virtual ~BodySink() = default;
    // Called once per final answer before its first byte (or after the
    // exchange when it had no body). False refuses the answer.
    virtual bool begin(int statusCode, std::optional<juce::int64> declaredLength)
    {
        juce::ignoreUnused(statusCode, declaredLength);
        return true;
    }
    // False ends the exchange as a sink failure.
    virtual bool write(const void* data, size_t numBytes) = 0;
};

// A sink that keeps the body in memory.
class MemorySink : public BodySink
{
public:
    bool write(const void* data, size_t numBytes) override
    {
        body.append(data, numBytes);
        return true;
    }
    juce::MemoryBlock body;
};

enum class Outcome
{
    Completed,      // an answer arrived whole (any status code)
    NetworkFailure, // no connection, a broken or late answer, a certificate problem
    Refused,        // an address not contacted, too many redirects, an answer over its cap
    Stopped,        // shouldStop answered true
    SinkFailure     // the sink refused a write
};

struct Result
{
    Outcome outcome = Outcome::NetworkFailure;
    int statusCode = 0;  // of the final answer; 0 when none arrived
    juce::String reason; // libcurl's error text or the refusal; never holds a user part or query
    // Refused before any connection because this process contacts no such host
    // (the loopback-only mode): nothing at the first address can be reached from here.
    bool hostRefused = false;
    juce::int64 bodyBytes = 0;
    std::optional<juce::int64> declaredLength;
    int exchanges = 0; // HTTP requests sent, redirects included
};

Result perform(const Exchange& exchange, BodySink& sink);

// The refusal reason for an address, or "" when it may be contacted. A
// redirect also names the address it came from.
juce::String checkAddress(const juce::String& url, const juce::String& redirectedFrom = {});
// The same, telling also whether the refusal is of the host itself (see Result::hostRefused).
juce::String checkAddress(const juce::String& url, const juce::String& redirectedFrom, bool& hostRefused);

// TESSALY_LOOPBACK_ONLY=1 (read once): only loopback literals are contacted and
// proxy variables are ignored.
bool isLoopbackOnlyMode();

// Tests only: a CA bundle to check certificates against instead of the
// system's store (an empty file name restores the store).
void setCertificateAuthorityFileForTesting(const juce::File& caFile);

// Runs libcurl's process-wide initialisation once (done by perform itself).
void initialiseOnce();
} // namespace qxv::http
