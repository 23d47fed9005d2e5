/*
 * Checks how failed analytics posts are logged, by posting events under distinct names and
 * counting the WARN and ERROR lines that carry each name. The back-end is switched between posts,
 * through the stored address and through the fake's route, to begin and end runs of failures. The
 * runs depend on the order of the posts, so post waits for the queue to empty before the next one.
 */
#include "AnalyticsTestSupport.h"

#include "constants/QXVSettingsKeys.h"
#include "managers/QXVGlobalInfo.h"

using namespace tessaly::test;

namespace
{
struct FailureLines
{
    size_t warn = 0, error = 0;
};

// The text searched for goes on to " body=" right after the name, so that v3_offline_1 would not
// also count lines of v3_offline_10.
FailureLines failureLines(const juce::String& eventName)
{
    FailureLines counted;
    for (const auto& line : linesContaining(ScopedTestFolders::readLog(),
                                            "event post failure: name=" + eventName + " body="))
    {
        counted.warn += line.contains("[WARN ]") ? 1u : 0u;
        counted.error += line.contains("[ERROR]") ? 1u : 0u;
    }
    return counted;
}
} // namespace

// Without a connection the posts fail as expected: one WARN line for the run,
// none for the rest, until a post is answered again.
class AnalyticsOffline : public AnalyticsTest
{
protected:
    // Waiting after each post, up to 8 seconds, settles one outcome before the next begins. A
    // failed ASSERT leaves this helper but not the calling test.
    void post(const char* name, int times)
    {
        for (int i = 0; i < times; ++i)
        {
            processor->analytics->postEvent(name, {{"i", i}});
            ASSERT_TRUE(waitUntilQueueEmpty(*processor->requests, 8000));
        }
    }

    void pointAt(const juce::String& backendUrl)
    {
        processor->globalInfo->setProperty(globalSettingsKeys().BACKEND_URL, backendUrl);
    }
};

TEST_F(AnalyticsOffline, ARunOfUnreachablePostsLogsOneWarningAndNoError)
{
    struct Case
    {
        const char* name;
        juce::String backendUrl; // empty: the fake, answering 503
    };
    const Case cases[] = {
        {"nothing listening", "http://127.0.0.1:" + juce::String(FakeBackend::closedPort())},
        {"address refused", "https://backend.invalid"},
        {"maintenance", {}},
    };
    // Numbers the event names, since the log is shared by the cases: the first case uses
    // v3_offline_0, v3_online_0 and v3_again_0, and the increment comes with the last of them.
    int run = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const juce::String offline = "v3_offline_" + juce::String(run);
        const juce::String online = "v3_online_" + juce::String(run);
        const juce::String again = "v3_again_" + juce::String(run++);

        // Matters for the maintenance case, whose empty address selects the fake; the other two
        // cases do not reach this route.
        fake.route("POST", eventsPath, FakeAnswer::withStatus(503));
        pointAt(c.backendUrl.isNotEmpty() ? c.backendUrl : fake.baseUrl());
        post(offline.toRawUTF8(), 4);
        EXPECT_EQ(failureLines(offline).warn, 1u);
        EXPECT_EQ(failureLines(offline).error, 0u);

        // An answered post ends the run; the next failure is reported again.
        fake.route("POST", eventsPath, FakeAnswer::withStatus(200));
        pointAt(fake.baseUrl());
        post(online.toRawUTF8(), 1);
        fake.route("POST", eventsPath, FakeAnswer::withStatus(503));
        pointAt(c.backendUrl.isNotEmpty() ? c.backendUrl : fake.baseUrl());
        post(again.toRawUTF8(), 2);
        EXPECT_EQ(failureLines(again).warn, 1u);
        EXPECT_EQ(failureLines(again).error, 0u);

        // Back online for the next case.
        fake.route("POST", eventsPath, FakeAnswer::withStatus(200));
        pointAt(fake.baseUrl());
        // Without this answered post the next case would start inside the run left by the two
        // failures above, and its expected warning would be missing.
        post("v3_reset", 1);
    }
}

TEST_F(AnalyticsOffline, ABadAnswerStaysAnErrorEachTimeAmongOfflineFailures)
{
    pointAt("http://127.0.0.1:" + juce::String(FakeBackend::closedPort()));
    post("v3_before", 2);
    pointAt(fake.baseUrl());
    fake.route("POST", eventsPath, FakeAnswer::withStatus(400));
    post("v3_rejected", 2);
    EXPECT_EQ(failureLines("v3_rejected").error, 2u);
    EXPECT_EQ(failureLines("v3_rejected").warn, 0u);
    // The back-end answered: a later offline run is reported again.
    pointAt("http://127.0.0.1:" + juce::String(FakeBackend::closedPort()));
    post("v3_after", 2);
    // One warning from each name: the two posts before share the first, and the 400 answers ended
    // that run, so the two posts after share a second.
    EXPECT_EQ(failureLines("v3_before").warn + failureLines("v3_after").warn, 2u);
}
