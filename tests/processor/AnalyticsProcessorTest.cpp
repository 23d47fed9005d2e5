// The analytics manager inside the product's processor: the wrapper it names,
// the host parameters it listens to, the audio thread's share of a session and
// the session's end when the processor goes.

#include "TessalyAudioProcessor.h"
#include "constants/QXVSettingsKeys.h"
#include "managers/analytics/QXVAnalyticsManager.h"
#include "managers/requests/QXVRequestManager.h"
#include "managers/session/QXVGlobalInfo.h"
#include "support/AllocationCounter.h"
#include "support/BareProcessor.h"
#include "support/EventRecorder.h"
#include "support/FakeBackend.h"
#include "support/MessageLoop.h"
#include "support/ProcessorRig.h"
#include "support/ScopedAnalyticsClock.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace tessaly::test;

namespace
{
// True once a session funnel exists, false if none appears within 5000 ms. The funnel comes into
// being while the message loop runs, so waiting has to mean dispatching. Callers that go on to use
// getSessionFunnel() assert this result first, because the pointer is null until then.
bool waitForFunnel(QXVAnalyticsManager& analytics)
{
    return dispatchUntil([&] { return analytics.getSessionFunnel() != nullptr; }, 5000);
}
} // namespace

// The wrapper scope closes before the event is posted, so the name checked is the one the
// processor took on while it was being constructed, not one looked up at posting time.
TEST(ProcessorAnalytics, EventsNameTheWrapperThatMadeTheProcessor)
{
    ScopedTestFolders folders;
    for (const auto& [type, name] : {std::pair{juce::AudioProcessor::wrapperType_VST3, "VST3"},
                                     std::pair{juce::AudioProcessor::wrapperType_VST, "VST"}})
    {
        SCOPED_TRACE(name);
        std::unique_ptr<TessalyAudioProcessor> processor;
        {
            ScopedWrapperType wrapper(type);
            processor = std::make_unique<TessalyAudioProcessor>();
        }
        EventRecorder events;
        processor->getAnalyticsManager()->postEvent("v3_test", nlohmann::json::object());
        const auto posted = events.named("v3_test");
        // An assertion rather than an expectation, since posted[0] below needs an element to
        // exist.
        ASSERT_EQ(posted.size(), 1u);
        const auto properties = posted[0].properties();
        EXPECT_EQ(properties["wrapper_type"], name);
        EXPECT_EQ(properties["host_app"], getHostDescription().toStdString());
        EXPECT_TRUE(juce::String(properties["user_identifier"].get<std::string>())
                        .startsWith("unauthenticated_user_"))
            << "nobody signs in to the plug-in yet";
    }
}

// One edit is counted per gesture start. The total is compared after the loop: 1533 parameters
// must give exactly 1533, whereas counting gesture ends as well would give 3066.
TEST(ProcessorAnalytics, AGestureStartOnAnyHostParameterCountsOneEdit)
{
    ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    auto& counters = processor.getAnalyticsManager()->getSessionCounters();
    const auto& parameters = processor.getParameters();
    ASSERT_EQ(parameters.size(), 1533);
    int expected = 0;
    for (auto* parameter : parameters)
    {
        parameter->beginChangeGesture();
        ++expected;
        parameter->endChangeGesture();
        // Sets the value the parameter already has, outside a gesture, so listeners hear a change
        // notification that must not count as an edit.
        parameter->setValueNotifyingHost(parameter->getValue());
    }
    EXPECT_EQ(counters.parameterEditCount.load(), expected);
}

TEST(ProcessorAnalytics, TheFirstAudibleBlockStartsASessionWithoutAllocatingOnTheAudioThread)
{
    struct Case
    {
        const char* name;
        bool editorOpen;
        bool previewing;
        // The v3_session_end property expected to receive the block's duration; the other two must
        // stay at zero. The second case has the editor open as well, which shows that previewing
        // takes precedence over it.
        const char* bucket;
    };
    for (const auto& c : {Case{"editor closed", false, false, "audio_generated_ui_closed"},
                          Case{"previewing", true, true, "audio_generated_previewing"},
                          Case{"editor open", true, false, "audio_generated_ui_open"}})
    {
        SCOPED_TRACE(c.name);
        ScopedTestFolders folders;
        EventRecorder events;
        ProcessorRig rig({48000.0, 480});
        auto& analytics = *rig.processor.getAnalyticsManager();
        rig.host.input = [](int, juce::int64 position)
        {
            return 0.5f * static_cast<float>(
                              std::sin(2.0 * juce::MathConstants<double>::pi * 440.0 * position / 48000.0));
        };
        // Both states are set before the block runs, because they decide which bucket its time
        // goes to.
        rig.processor.editorOpen = c.editorOpen;
        analytics.setAudioPreviewing(c.previewing);
        ASSERT_EQ(analytics.getSessionFunnel(), nullptr);

        // The count is copied out inside the counter's scope and checked outside it, so
        // allocations made by the test macros are not included.
        std::size_t allocations = 0;
        {
            const ScopedAllocationCount counter;
            rig.host.runBlock(480);
            allocations = counter.count();
        }
        EXPECT_EQ(allocations, 0u);
        // This and the null check below must come before waitForFunnel, which runs the message
        // loop and lets the session start be posted.
        EXPECT_TRUE(events.all().empty()) << "the audio thread posts nothing";
        EXPECT_EQ(analytics.getSessionFunnel(), nullptr);

        ASSERT_TRUE(waitForFunnel(analytics));
        EXPECT_EQ(events.count("v3_session_start"), 1);
        analytics.endSessionFunnel(QXVFunnelExitPoint::ProductExit);
        const auto ended = events.named("v3_session_end").back().properties();
        // One block of 480 samples at 48000 Hz lasts 0.01 s, the amount expected in the matching
        // bucket. The juce::String makes the comparison one of text; two plain char pointers would
        // compare addresses.
        for (const auto* bucket :
             {"audio_generated_ui_closed", "audio_generated_previewing", "audio_generated_ui_open"})
            EXPECT_NEAR(ended[bucket].get<double>(), juce::String(bucket) == c.bucket ? 0.01 : 0.0, 1.0e-6)
                << bucket;
        rig.processor.editorOpen = false;
    }
}

// The inner scope destroys the processor while the recorder and the folders live on, so the end
// event and the log can be read afterwards.
TEST(ProcessorAnalytics, ClosingThePluginEndsARunningSessionBeforeThePoolsStop)
{
    ScopedTestFolders folders;
    EventRecorder events;
    {
        BareProcessor processor;
        auto& analytics = *processor.getAnalyticsManager();
        analytics.recordEdit(QXVEditKind::ParameterEdit);
        ASSERT_TRUE(waitForFunnel(analytics));
        EXPECT_TRUE(analytics.hasRunningSessionFunnel());
    }
    const auto ended = events.named("v3_session_end");
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].properties()["exit_point"], "ProductExit");
    EXPECT_EQ(ended[0].properties()["plugin_destroyed"], true);
    EXPECT_EQ(ended[0].properties()["parameter_edit_count"], 1);
    // Handed to the request manager while it still took requests.
    EXPECT_TRUE(linesContaining(ScopedTestFolders::readLog(), "not started: the plug-in is closing").empty());
}

// Unlike a running session, one that tick() has already marked as ending gets no end event from
// the destructor. The clock is moved by hand, so the idle end comes without a real wait.
TEST(ProcessorAnalytics, ClosingThePluginAfterAnIdleEndWasPostedSendsNothingMore)
{
    ScopedTestFolders folders;
    ScopedAnalyticsClock clock;
    EventRecorder events;
    {
        BareProcessor processor;
        auto& analytics = *processor.getAnalyticsManager();
        analytics.recordEdit(QXVEditKind::ParameterEdit);
        ASSERT_TRUE(waitForFunnel(analytics));
        clock.advance(120'001);
        analytics.getSessionFunnel()->tick();
        ASSERT_TRUE(analytics.getSessionFunnel()->isEnding());
    }
    // Gives messages still queued from the destroyed processor a chance to run, so a late session
    // end would be recorded here.
    runMessageLoopFor(50);
    EXPECT_EQ(events.count("v3_session_start"), 1);
    EXPECT_EQ(events.count("v3_session_end"), 0);
}

// No message loop runs between construction and the first dispatchUntil, which keeps isWhole false
// for all the checks before it.
TEST(ProcessorStartUp, TheUpdateCheckAndEarlyEventsWaitUntilTheProcessorIsWhole)
{
    ScopedTestFolders folders;
    FakeBackend fake;
    fake.route("GET", "/api/v2/products/tessaly/versions/latest",
               FakeAnswer::json({{"version", "2.2.1"}, {"changelog", "x"}}));
    fake.route("POST", "/api/v2/events", FakeAnswer::withStatus(200));
    TessalyAudioProcessor processor;
    EXPECT_FALSE(processor.isWhole.load());
    // Redirecting to the fake back-end after construction works because the update check is still
    // waiting and has sent nothing.
    processor.getGlobalInfo()->setProperty(globalSettingsKeys().BACKEND_URL, fake.baseUrl());
    processor.getAnalyticsManager()->postEvent("v3_test", nlohmann::json::object());
    for (const auto& request : processor.getRequestManager()->getQueuedRequests())
        EXPECT_NE(request->name, "Event Request") << "handed over only from the message loop";
    // The check's job is running and waiting: nothing has reached the back-end.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    // A plain sleep gives background threads time to send without dispatching messages, which
    // would let the start-up finish.
    EXPECT_EQ(fake.countExchanges(), 0u);

    ASSERT_TRUE(dispatchUntil(
        [&]
        {
            return fake.countExchanges("/api/v2/products/tessaly/versions/latest") == 1 &&
                   fake.countExchanges("/api/v2/events") == 1;
        },
        5000));
    EXPECT_TRUE(processor.isWhole.load());
    // The back-end counting the request does not mean its answer has been handled, so the version
    // needs a wait of its own.
    EXPECT_TRUE(dispatchUntil(
        [&] { return QXVProcessorInterface::getLastKnownVersion(&processor) == "2.2.1"; }, 5000));
}
