#pragma once

// The analytics manager against the fake back-end (support/AnalyticsTestRig.h),
// accounts to sign in with, and a test with the clock replaced and every event
// recorded.

#include "constants/QXVMessageNames.h"
#include "managers/analytics/QXVEventRequest.h"
#include "support/AnalyticsTestRig.h"
#include "support/BackendTest.h"
#include "support/EventRecorder.h"

#include <gtest/gtest.h>

namespace tessaly::test
{
inline constexpr const char* eventsPath = "/api/v2/events";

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
