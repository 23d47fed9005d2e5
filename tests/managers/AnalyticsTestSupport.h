#pragma once

// The analytics manager against the fake back-end: a processor interface with
// the request services, a session tree, a preset manager and the manager
// itself; the wall clock is replaced and the editor-open flag is set by hand.

#include "constants/QXVMessageNames.h"
#include "managers/QXVAnalyticsManager.h"
#include "managers/QXVEventRequest.h"
#include "managers/QXVPresetManager.h"
#include "managers/QXVSessionInfo.h"
#include "support/BackendTest.h"
#include "support/EventRecorder.h"

#include <gtest/gtest.h>

namespace tessaly::test
{
inline constexpr const char* eventsPath = "/api/v2/events";

// The analytics clock reads this while a ScopedAnalyticsClock lives.
class ScopedAnalyticsClock
{
public:
    explicit ScopedAnalyticsClock(int64_t startMs = 1'700'000'000'000)
    {
        value() = startMs;
        QXVAnalyticsClock::setSourceForTesting([]() noexcept -> int64_t { return value().load(); });
    }
    ~ScopedAnalyticsClock() { QXVAnalyticsClock::setSourceForTesting(nullptr); }
    ScopedAnalyticsClock(const ScopedAnalyticsClock&) = delete;
    ScopedAnalyticsClock& operator=(const ScopedAnalyticsClock&) = delete;

    void advance(int64_t ms) { value() += ms; }
    int64_t now() const { return value().load(); }

private:
    static std::atomic<int64_t>& value()
    {
        static std::atomic<int64_t> ms{0};
        return ms;
    }
};

class AnalyticsTestProcessor : public BackendTestProcessor
{
public:
    explicit AnalyticsTestProcessor(const juce::String& backendUrl,
                                    juce::AudioProcessor* hostProcessor = nullptr)
        : BackendTestProcessor(backendUrl), host(hostProcessor)
    {
        session = std::make_unique<QXVSessionInfo>(this);
        setSessionDefaults(*session);
        presets = std::make_unique<QXVPresetManager>(this);
        analytics = std::make_unique<QXVAnalyticsManager>(this);
    }

    ~AnalyticsTestProcessor() override
    {
        analytics.reset();
        presets.reset();
        session.reset();
    }

    juce::AudioProcessor* getProcessor() override { return host; }
    QXVSessionInfo* getSessionInfo() override { return session.get(); }
    QXVPresetManager* getPresetManager() override { return presets.get(); }
    QXVAnalyticsManager* getAnalyticsManager() override { return analytics.get(); }

    bool isNewSession() const
    {
        return static_cast<bool>(session->tree.getProperty(sessionKeys().IS_NEW_SESSION));
    }

    juce::AudioProcessor* host = nullptr;
    std::unique_ptr<QXVSessionInfo> session;
    std::unique_ptr<QXVPresetManager> presets;
    std::unique_ptr<QXVAnalyticsManager> analytics;
};

// Nobody signed in, as the plug-in's own account service says.
class SignedOutAccount : public QXVAccountServiceInterface
{
public:
    bool isSignedIn() override { return false; }
    juce::String getAccessToken() override { return {}; }
    bool renewAccessToken() override { return false; }
};

// Signed in with a given token.
class TokenAccount : public QXVAccountServiceInterface
{
public:
    explicit TokenAccount(juce::String t) : token(std::move(t)) {}
    bool isSignedIn() override { return true; }
    juce::String getAccessToken() override { return token; }
    bool renewAccessToken() override { return false; }
    juce::String token;
};

// A token whose payload is the given text in base64url without padding.
inline juce::String tokenWithPayload(const std::string& payload)
{
    auto encoded = juce::Base64::toBase64(payload.data(), payload.size());
    encoded = encoded.replaceCharacter('+', '-').replaceCharacter('/', '_').trimCharactersAtEnd("=");
    return "eyJhbGciOiJIUzI1NiJ9." + encoded + ".c2lnbmF0dXJl";
}

class AnalyticsTest : public ::testing::Test
{
protected:
    AnalyticsTest() { fake.route("POST", eventsPath, FakeAnswer::withStatus(200)); }

    void TearDown() override
    {
        const auto log = ScopedTestFolders::readLog();
        EXPECT_FALSE(log.contains("tok-")) << "a token reached the log";
        EXPECT_FALSE(log.containsIgnoreCase("Authorization")) << "an authorization line reached the log";
    }

    QXVAnalyticsManager& analytics() { return *processor->analytics; }
    QXVSessionCounters& counters() { return analytics().getSessionCounters(); }

    // Runs the 100 ms check, as the manager's timer does.
    std::shared_ptr<QXVNewSessionFunnel> poll()
    {
        analytics().pollSession();
        return analytics().getSessionFunnel();
    }

    // The properties of the last event of that name.
    nlohmann::json last(const char* name) const
    {
        const auto found = events.named(name);
        return found.empty() ? nlohmann::json() : found.back().properties();
    }

    // Lets asynchronous calls (the idle end) run.
    static void deliver() { runMessageLoopFor(20); }

    ScopedTestFolders folders;
    ScopedAnalyticsClock clock;
    EventRecorder events;
    FakeBackend fake;
    std::unique_ptr<AnalyticsTestProcessor> processor =
        std::make_unique<AnalyticsTestProcessor>(fake.baseUrl());
};
} // namespace tessaly::test
