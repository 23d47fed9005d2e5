#include "AnalyticsTestSupport.h"

#include "constants/QXVSettingsKeys.h"
#include "managers/session/QXVMachineInfo.h"
#include "support/AllocationCounter.h"

#include <clocale>
#include <thread>

using namespace tessaly::test;

namespace
{
// The member names of an object in the order the text holds them.
std::vector<std::string> memberOrder(const nlohmann::ordered_json& object)
{
    std::vector<std::string> names;
    for (const auto& [key, value] : object.items())
        names.push_back(key);
    return names;
}
} // namespace

class AnalyticsEvents : public AnalyticsTest
{
protected:
    // Posts one event and returns what the fake received.
    FakeExchange postAndReceive(const char* name, nlohmann::json properties)
    {
        const auto before = fake.countExchanges(eventsPath);
        analytics().postEvent(name, std::move(properties));
        EXPECT_TRUE(fake.waitForExchanges(before + 1, 5000, eventsPath));
        EXPECT_TRUE(waitUntilQueueEmpty(processor->requests.operator*(), 5000));
        return fake.exchangesTo(eventsPath).back();
    }
};

TEST_F(AnalyticsEvents, AnEventIsOneCompactPostWithTheCommonPropertiesInByteOrder)
{
    const auto exchange = postAndReceive("v3_test", {{"a", 1}, {"region", "XX"}});
    EXPECT_EQ(exchange.method, "POST");
    EXPECT_EQ(exchange.header("Content-Type"), "application/json");
    EXPECT_FALSE(exchange.hasHeader("Authorization"));

    const auto& body = exchange.body;
    EXPECT_EQ(body.rfind("{\"event_json\":{", 0), 0u) << body;
    const std::string tail = ",\"event_name\":\"v3_test\"}";
    ASSERT_GE(body.size(), tail.size());
    EXPECT_EQ(body.substr(body.size() - tail.size()), tail);
    const auto ordered = nlohmann::ordered_json::parse(body);
    EXPECT_EQ(ordered.dump(), body) << "no whitespace outside the texts";
    EXPECT_EQ(memberOrder(ordered), (std::vector<std::string>{"event_json", "event_name"}));

    const auto& properties = ordered["event_json"];
    EXPECT_EQ(
        memberOrder(properties),
        (std::vector<std::string>{"a", "cpu_model", "host_app", "operating_system", "product_identifier",
                                  "product_version", "region", "user_identifier", "wrapper_type"}));
    EXPECT_EQ(properties["a"], 1);
    EXPECT_EQ(properties["product_identifier"], "tessaly");
    EXPECT_EQ(properties["product_version"], "2.2.1");
    EXPECT_EQ(properties["region"], QXVAnalyticsIdentity::region().toStdString());
    EXPECT_NE(properties["region"], "XX");
    EXPECT_EQ(properties["host_app"], getHostDescription().toStdString());
    EXPECT_EQ(properties["operating_system"], juce::SystemStats::getOperatingSystemName().toStdString());
    EXPECT_EQ(properties["cpu_model"], juce::SystemStats::getCpuModel().toStdString());
    EXPECT_EQ(properties["wrapper_type"], "Undefined") << "no wrapper around this processor interface";
    // The test account's token has no payload.
    EXPECT_EQ(properties["user_identifier"], "-1");
    EXPECT_EQ(body.find("tok-"), std::string::npos);
}

TEST_F(AnalyticsEvents, TheEventsGoToTheStagingHostWhileItIsChosen)
{
    FakeBackend staging;
    staging.route("POST", eventsPath, FakeAnswer::withStatus(200));
    processor->globalInfo->setProperty(globalSettingsKeys().STAGING_BACKEND_URL, staging.baseUrl());
    processor->globalInfo->setProperty(globalSettingsKeys().POINT_TO_STAGING, true);
    analytics().postEvent("v3_test", nlohmann::json::object());
    ASSERT_TRUE(staging.waitForExchanges(1, 5000, eventsPath));
    ASSERT_TRUE(waitUntilQueueEmpty(*processor->requests, 5000));
    EXPECT_EQ(fake.countExchanges(), 0u);
}

TEST_F(AnalyticsEvents, NobodySignedInIsNamedByTheHashedMachineIdentifierOnly)
{
    SignedOutAccount signedOut;
    processor->accountInUse = &signedOut;
    const auto exchange = postAndReceive("v3_test", nlohmann::json::object());
    const auto identifier = juce::String(
        nlohmann::json::parse(exchange.body)["event_json"]["user_identifier"].get<std::string>());
    EXPECT_EQ(identifier, "unauthenticated_user_" + getMachineIdentifier());
    EXPECT_EQ(identifier.length(), 33);
    EXPECT_TRUE(identifier.fromFirstOccurrenceOf("unauthenticated_user_", false, false)
                    .containsOnly("0123456789abcdef"));
    const auto deviceId = getDeviceIdText();
    if (deviceId.isNotEmpty())
    {
        EXPECT_EQ(exchange.body.find(deviceId.toStdString()), std::string::npos)
            << "the raw identity is never sent";
    }

    // A signed-in user's token is never sent either.
    TokenAccount account(tokenWithPayload(R"({"id":42})"));
    processor->accountInUse = &account;
    const auto signedIn = postAndReceive("v3_test", nlohmann::json::object());
    EXPECT_EQ(nlohmann::json::parse(signedIn.body)["event_json"]["user_identifier"], "42");
    EXPECT_EQ(signedIn.body.find(account.token.toStdString()), std::string::npos);
    EXPECT_EQ(signedIn.body.find(account.token.fromFirstOccurrenceOf(".", false, false)
                                     .upToFirstOccurrenceOf(".", false, false)
                                     .toStdString()),
              std::string::npos);
}

TEST(AnalyticsIdentity, TheUserIdentifierIsTheTokensId)
{
    struct Case
    {
        const char* name;
        juce::String token;
        const char* expected;
    };
    const std::string urlSafePayload = R"({"id":42,"n":"??>"})";
    const std::vector<Case> cases = {
        {"integer", tokenWithPayload(R"({"id":42})"), "42"},
        {"fraction", tokenWithPayload(R"({"id":42.9})"), "42"},
        {"negative", tokenWithPayload(R"({"id":-7})"), "-7"},
        {"negative fraction", tokenWithPayload(R"({"id":-7.9})"), "-7"},
        {"true", tokenWithPayload(R"({"id":true})"), "1"},
        {"false", tokenWithPayload(R"({"id":false})"), "0"},
        {"beyond 32 bits", tokenWithPayload(R"({"id":1e12})"), "2147483647"},
        {"no dot", "tok-1", "-1"},
        {"empty", "", "-1"},
        {"no id", tokenWithPayload(R"({"name":"x"})"), "-1"},
        {"an array", tokenWithPayload(R"([{"id":42}])"), "-1"},
        {"a text id", tokenWithPayload(R"({"id":"42"})"), "-1"},
        {"a null id", tokenWithPayload(R"({"id":null})"), "-1"},
        {"with errors", tokenWithPayload(R"({"id":42,"errors":[]})"), "-1"},
        {"not JSON", tokenWithPayload("id=42"), "-1"},
        {"no signature",
         "eyJhbGciOiJIUzI1NiJ9." + tokenWithPayload(R"({"id":5})")
                                       .fromFirstOccurrenceOf(".", false, false)
                                       .upToFirstOccurrenceOf(".", false, false),
         "5"},
        {"url-safe alphabet", tokenWithPayload(urlSafePayload), "42"},
        {"standard alphabet",
         "h." + juce::Base64::toBase64(urlSafePayload.data(), urlSafePayload.size()) + ".s", "42"},
    };
    const auto urlSafe = tokenWithPayload(urlSafePayload);
    ASSERT_TRUE(urlSafe.containsAnyOf("-_")) << "the case must hold a character of the url-safe alphabet";
    for (const auto& c : cases)
        EXPECT_EQ(QXVAnalyticsIdentity::userIdentifierFromToken(c.token), c.expected) << c.name;

    SignedOutAccount signedOut;
    EXPECT_EQ(QXVAnalyticsIdentity::userIdentifier(&signedOut, "0123456789ab"),
              "unauthenticated_user_0123456789ab");
    EXPECT_EQ(QXVAnalyticsIdentity::userIdentifier(nullptr, "0123456789ab"),
              "unauthenticated_user_0123456789ab");
}

TEST(AnalyticsIdentity, TheRegionIsTheLocalesTerritoryWithoutTouchingTheLocale)
{
    struct Case
    {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const char* expected;
    };
    for (const auto& c : {Case{nullptr, nullptr, "de_DE.UTF-8", "DE"}, Case{nullptr, nullptr, "pt_br", "BR"},
                          Case{"C", nullptr, "de_DE.UTF-8", "US"}, Case{nullptr, nullptr, nullptr, "US"},
                          Case{nullptr, nullptr, "xx", "US"}, Case{"", "", "fr_CA@euro", "CA"},
                          Case{nullptr, "sv_SE", "de_DE", "SE"}, Case{nullptr, nullptr, "en_USA.UTF-8", "US"},
                          Case{nullptr, nullptr, "de_D1", "US"}, Case{nullptr, nullptr, "C.UTF-8", "US"},
                          Case{nullptr, nullptr, "es_419", "US"}})
        EXPECT_EQ(QXVAnalyticsIdentity::regionFromLocale(c.lcAll, c.lcMessages, c.lang), c.expected)
            << (c.lcAll ? c.lcAll : "-") << " " << (c.lcMessages ? c.lcMessages : "-") << " "
            << (c.lang ? c.lang : "-");

    ScopedTestFolders folders;
    FakeBackend fake;
    AnalyticsTestProcessor processor(fake.baseUrl());
    const std::string before = std::setlocale(LC_ALL, nullptr);
    processor.analytics->postEvent("v3_test", nlohmann::json::object());
    EXPECT_EQ(std::string(std::setlocale(LC_ALL, nullptr)), before);
    EXPECT_EQ(QXVAnalyticsIdentity::region().length(), 2);
}

TEST_F(AnalyticsEvents, AFailedEventIsLoggedOnceAndNeverRetried)
{
    processor->setLogLevel(QXVLogLevel::DEBUG);
    BusRecorder bus(processor.get(),
                    {"NETWORKING_REQUESTS_STARTED", "NETWORK_CONNECTION_LOST", "NETWORK_CONNECTION_GAINED"});
    fake.route("POST", eventsPath, FakeAnswer::withStatus(500));
    const auto failed = postAndReceive("v3_test", {{"a", 1}});
    runMessageLoopFor(50);
    EXPECT_EQ(fake.countExchanges(eventsPath), 1u);
    EXPECT_FALSE(processor->requests->isConnectionStateKnown());
    EXPECT_EQ(bus.count("NETWORKING_REQUESTS_STARTED"), 0);
    EXPECT_EQ(bus.count("NETWORK_CONNECTION_LOST"), 0);
    EXPECT_EQ(processor->issues->getNumIssues(), 0);

    const auto id8 = juce::String(failed.header("X-Request-ID")).substring(0, 8);
    const auto prefix = "[Event Request---------" + id8 + "] ";
    const auto log = ScopedTestFolders::readLog();
    const auto failures = linesContaining(log, prefix + "event post failure: name=v3_test body=");
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_TRUE(failures[0].contains("[ERROR]"));
    // The body is written indented by four blanks.
    EXPECT_FALSE(linesContaining(log, "[ERROR]     \"a\": 1,").empty());

    fake.route("POST", eventsPath, FakeAnswer::withStatus(200));
    const auto accepted = postAndReceive("v3_ok", nlohmann::json::object());
    const auto acceptedPrefix =
        "[Event Request---------" + juce::String(accepted.header("X-Request-ID")).substring(0, 8) + "] ";
    const auto successes = linesContaining(ScopedTestFolders::readLog(),
                                           acceptedPrefix + "event post success: name=v3_ok body=");
    ASSERT_EQ(successes.size(), 1u);
    EXPECT_TRUE(successes[0].contains("[DEBUG]"));
}

TEST_F(AnalyticsEvents, PostsThatReachNoBackEndWarnOncePerRunAndAnsweredFailuresAreErrorsEachTime)
{
    const auto closed = "http://127.0.0.1:" + juce::String(FakeBackend::closedPort());
    const auto refusedHost = juce::String("https://api.brenvik.example");
    const auto live = fake.baseUrl();
    // What the log holds of the event outcomes at a level, all posts so far.
    const auto outcomes = [](const char* level)
    {
        int count = 0;
        for (const auto& line : linesContaining(ScopedTestFolders::readLog(), "event post failure"))
            count += line.contains(level) ? 1 : 0;
        return count;
    };
    const auto reports = [](const char* level)
    {
        int count = 0;
        for (const auto& line : linesContaining(ScopedTestFolders::readLog(), "[Event Request-"))
            count += line.contains("request failed.") && line.contains(level) ? 1 : 0;
        return count;
    };
    struct Step
    {
        const char* name;
        juce::String address;
        int status; // of the events route on the fake
        int posts;
        // The event failure lines and the failure reports after the step, from the start.
        int warnings, errors, reportWarnings;
    };
    const Step steps[] = {
        {"nothing listening", closed, 200, 5, 1, 0, 0},
        {"the host refused here, the same run", refusedHost, 200, 3, 1, 0, 0},
        {"answered: the run ends", live, 200, 1, 1, 0, 0},
        {"nothing listening again: a new run", closed, 200, 4, 2, 0, 0},
        {"a 500 is an error each time", live, 500, 3, 2, 3, 3},
        {"a 400 too", live, 400, 2, 2, 5, 5},
        {"after an answered failure, a new run", refusedHost, 200, 3, 3, 5, 5},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.name);
        fake.route("POST", eventsPath, FakeAnswer::withStatus(step.status));
        processor->globalInfo->setProperty(globalSettingsKeys().BACKEND_URL, step.address);
        for (int i = 0; i < step.posts; ++i)
            analytics().postEvent("v3_test", {{"i", i}});
        ASSERT_TRUE(waitUntilQueueEmpty(*processor->requests, 10000));
        EXPECT_EQ(outcomes("[WARN ]"), step.warnings);
        EXPECT_EQ(outcomes("[ERROR]"), step.errors);
        EXPECT_EQ(reports("[WARN ]"), step.reportWarnings);
    }
    EXPECT_EQ(fake.countExchanges(eventsPath), 1u + 3u + 2u) << "unreachable posts reached nothing";
}

//==============================================================================
class AnalyticsSession : public AnalyticsTest
{
};

TEST_F(AnalyticsSession, InterfaceEventsKeepTheLastViewAndPanelAndSendNothing)
{
    auto& properties = analytics().getSessionProperties();
    EXPECT_EQ(properties["last_view_opened"], "");
    EXPECT_EQ(properties["last_panel_opened"], "");

    clock.advance(5);
    analytics().trackInterfaceEvent("view_opened", {{"name", "Arp"}});
    EXPECT_EQ(properties["last_view_opened"], "Arp");
    EXPECT_EQ(counters().lastActivityMs.load(), clock.now());

    analytics().trackInterfaceEvent("panel_opened", {{"name", "Arp"}});
    EXPECT_EQ(properties["last_panel_opened"], "Arp");
    analytics().trackInterfaceEvent("view_opened", nlohmann::json::object());
    EXPECT_TRUE(properties["last_view_opened"].is_null());

    clock.advance(5);
    const auto before = properties;
    analytics().trackInterfaceEvent("view_opened_x", {{"name", "Other"}});
    analytics().trackInterfaceEvent("view_opene", {{"name", "Other"}});
    EXPECT_EQ(properties, before);
    EXPECT_EQ(counters().lastActivityMs.load(), clock.now()) << "it still marks activity";
    EXPECT_TRUE(events.all().empty()) << "nothing is sent (the session's start comes from the timer)";

    // From another thread it is carried out on the message thread.
    std::thread([this] { analytics().trackInterfaceEvent("panel_opened", {{"name", "Filter"}}); }).join();
    ASSERT_TRUE(dispatchUntil([&] { return properties["last_panel_opened"] == "Filter"; }, 2000));
}

TEST_F(AnalyticsSession, OnlyTheCountedCodesCount)
{
    clock.advance(10);
    analytics().recordEdit(7);
    analytics().recordSessionActivity(6);
    analytics().recordSessionActivity(0);
    EXPECT_EQ(counters().lastActivityMs.load(), clock.now());
    const auto values = counters().snapshot();
    for (const int count : {values.parameterEditCount, values.macroEditCount, values.modulationCreatedCount,
                            values.depthModulationCreatedCount, values.searchCount, values.presetsSavedCount,
                            values.presetsLoadedCount})
        EXPECT_EQ(count, 0);

    for (int kind = 0; kind < 4; ++kind)
        for (int i = 0; i <= kind; ++i)
            analytics().recordEdit(kind);
    for (const int code : {2, 4, 4, 5, 5, 5})
        analytics().recordSessionActivity(code);
    const auto counted = counters().snapshot();
    EXPECT_EQ(counted.parameterEditCount, 1);
    EXPECT_EQ(counted.macroEditCount, 2);
    EXPECT_EQ(counted.modulationCreatedCount, 3);
    EXPECT_EQ(counted.depthModulationCreatedCount, 4);
    EXPECT_EQ(counted.searchCount, 1);
    EXPECT_EQ(counted.presetsSavedCount, 2);
    EXPECT_EQ(counted.presetsLoadedCount, 3);
}

TEST_F(AnalyticsSession, AnOlderPresetLoadedWithValidationsEndsTheNewSession)
{
    struct Case
    {
        juce::var validate;
        const char* version;
        bool stillNew;
    };
    for (const auto& c : {Case{true, "2.1.9", false}, Case{true, "2.2.1", true}, Case{true, "2.3.0", true},
                          Case{true, "2.1", true}, Case{true, "2.1.x", true}, Case{false, "2.1.9", true}})
    {
        SCOPED_TRACE(c.version + juce::String(" ") + c.validate.toString());
        processor->session->tree.setProperty(sessionKeys().IS_NEW_SESSION, true, nullptr);
        processor->presets->getPresetMeta().version = c.version;
        processor->bus->postMessage(QXVMessageNames::PERFORM_PRESET_LOAD_STATE_VALIDATIONS, c.validate, {},
                                    {}, {});
        runMessageLoopFor(20);
        EXPECT_EQ(processor->isNewSession(), c.stillNew);
    }
}

TEST_F(AnalyticsSession, ConcurrentEditsAndSoundAreCountedExactly)
{
    constexpr int threads = 8;
    constexpr int editsPerThread = 10000;
    constexpr int blocks = 20000;
    constexpr float blockSeconds = 1.0f / 128.0f; // exact in binary: the sum is exact in any order
    std::atomic<bool> go{false};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back(
            [&]
            {
                while (!go.load())
                    std::this_thread::yield();
                for (int i = 0; i < editsPerThread; ++i)
                    analytics().recordEdit(0);
            });
    workers.emplace_back(
        [&]
        {
            while (!go.load())
                std::this_thread::yield();
            for (int i = 0; i < blocks; ++i)
                analytics().addAudibleTime(blockSeconds);
        });
    go = true;
    for (auto& worker : workers)
        worker.join();
    const auto values = counters().snapshot();
    EXPECT_EQ(values.parameterEditCount, threads * editsPerThread);
    EXPECT_EQ(values.audioUiClosedSec, static_cast<float>(blocks) * blockSeconds);
    EXPECT_EQ(values.audioUiOpenSec, 0.0f);
    EXPECT_EQ(values.audioPreviewingSec, 0.0f);
}

TEST_F(AnalyticsSession, SoundIsBookedByTheEditorAndThePreview)
{
    analytics().addAudibleTime(1.0f);
    processor->editorOpen = true;
    analytics().addAudibleTime(2.0f);
    analytics().setAudioPreviewing(true);
    EXPECT_EQ(analytics().getSessionProperties()["audio_previewing"], true);
    analytics().addAudibleTime(4.0f);
    processor->editorOpen = false;
    analytics().addAudibleTime(8.0f);
    analytics().setAudioPreviewing(false);
    EXPECT_EQ(analytics().getSessionProperties()["audio_previewing"], false);
    processor->editorOpen = true;
    analytics().addAudibleTime(16.0f);

    const auto values = counters().snapshot();
    EXPECT_EQ(values.audioUiClosedSec, 9.0f);
    EXPECT_EQ(values.audioUiOpenSec, 18.0f);
    EXPECT_EQ(values.audioPreviewingSec, 4.0f);
}

TEST_F(AnalyticsSession, APreviewChangeOffTheMessageThreadAllocatesNothingAndReachesThePropertyLater)
{
    // As the preview player does when it stops inside an audio block.
    std::size_t allocations = 1;
    std::thread(
        [&]
        {
            const ScopedAllocationCount counter;
            analytics().setAudioPreviewing(true);
            allocations = counter.count();
        })
        .join();
    EXPECT_EQ(allocations, 0u);
    EXPECT_TRUE(analytics().isAudioPreviewing());
    processor->editorOpen = true;
    analytics().addAudibleTime(2.0f);
    processor->editorOpen = false;
    EXPECT_EQ(counters().snapshot().audioPreviewingSec, 2.0f) << "the sound is booked at once";

    auto& properties = analytics().getSessionProperties();
    EXPECT_FALSE(properties.contains("audio_previewing")) << "written only on the message thread";
    ASSERT_TRUE(dispatchUntil([&] { return properties.value("audio_previewing", false); }, 2000));
    std::thread([&] { analytics().setAudioPreviewing(false); }).join();
    ASSERT_TRUE(dispatchUntil([&] { return !properties.value("audio_previewing", true); }, 2000));
}

TEST_F(AnalyticsSession, NothingIsCountedOnceTheSessionIsNoLongerNew)
{
    clearNewSessionFlag(*processor->session);
    EXPECT_EQ(poll(), nullptr);
    const auto before = counters().lastActivityMs.load();
    clock.advance(100);
    analytics().recordEdit(0);
    analytics().addAudibleTime(1.0f);
    analytics().recordSessionActivity(2);
    EXPECT_EQ(poll(), nullptr);
    const auto values = counters().snapshot();
    EXPECT_EQ(values.parameterEditCount, 0);
    EXPECT_EQ(values.audioUiClosedSec, 0.0f);
    EXPECT_EQ(values.searchCount, 0);
    EXPECT_EQ(counters().lastActivityMs.load(), before);
    EXPECT_TRUE(events.all().empty());
}
