/*
 * Runs whole analytics sessions against a replaced clock and checks the start and end events, the
 * scores and session type they carry, and the moment the idle end comes. A session begins when
 * poll() finds activity; edits, sound and clock steps then feed it until an idle tick or a closing
 * call ends it, and the result is read back from the recorded event. One plug-in processor yields
 * one session, so a test that needs several builds a new processor for each. The scoring function
 * is also called directly with prepared values, without a manager or clock.
 */
#include "AnalyticsTestSupport.h"

#include "core/QXVJuceCompat.h"

#include <cmath>

using namespace tessaly::test;

namespace
{
// A score as the event holds it (a float widened to double) against its expected single-precision value.
::testing::AssertionResult scoreIs(const nlohmann::json& value, float expected)
{
    // An integer 0 fails here, so a score or duration has to be written as a floating-point number
    // even when it is zero.
    if (!value.is_number_float())
        return ::testing::AssertionFailure() << value.dump() << " is no number with a fraction";
    const auto stored = value.get<double>();
    // The round trip through float shows whether the value was computed in single precision: 0.5
    // passes, while the double 0.1 fails because float can't hold it.
    if (static_cast<double>(static_cast<float>(stored)) != stored)
        return ::testing::AssertionFailure() << stored << " is no single-precision value";
    if (!qxv::compat::approximatelyEqual(static_cast<float>(stored), expected))
        return ::testing::AssertionFailure() << stored << " != " << expected;
    return ::testing::AssertionSuccess();
}

const char* const countMembers[] = {"parameter_edit_count",
                                    "macro_edit_count",
                                    "modulation_created_count",
                                    "depth_modulation_created_count",
                                    "searches_triggered",
                                    "presets_saved",
                                    "presets_loaded"};
const char* const secondsMembers[] = {"edits_intensity_score",   "macro_score",
                                      "browsing_score",          "ui_open_ratio",
                                      "elapsed_time_seconds",    "ui_open_duration_sec",
                                      "ui_closed_duration_sec",  "audio_generated_previewing",
                                      "audio_generated_ui_open", "audio_generated_ui_closed"};
} // namespace

// Googletest builds this fixture anew for each test. Replacing the processor inside a test keeps
// the clock and the recorded events, so event counts there run on across sessions.
class SessionFunnel : public AnalyticsTest
{
protected:
    // Starts the funnel with one activity that counts nothing.
    std::shared_ptr<QXVNewSessionFunnel> start()
    {
        // Kind 7 adds to no count but still is activity, which the poll needs before it creates a
        // funnel. Tests can therefore expect exact counts of what they record afterwards.
        analytics().recordEdit(7);
        auto funnel = poll();
        // EXPECT rather than ASSERT, because the ASSERT macros return without a value and so don't
        // compile in a function that returns one.
        EXPECT_NE(funnel, nullptr);
        return funnel;
    }

    // Lets idle time pass until the time-out has ended the session.
    nlohmann::json endByIdleTimeout(const std::shared_ptr<QXVNewSessionFunnel>& funnel,
                                    bool editorOpen = false)
    {
        // One millisecond past the limit, as a tick at exactly the limit doesn't end the session.
        // The flag only selects the wait; it doesn't open the editor on the processor.
        clock.advance(editorOpen ? 300'001 : 120'001);
        // The tick only posts the end, so the message loop has to run before the funnel is gone
        // and the end event can be read.
        funnel->tick();
        deliver();
        EXPECT_EQ(analytics().getSessionFunnel(), nullptr);
        return last("v3_session_end");
    }

    // Unlike the idle end, this one is complete when the call returns, so the event is read
    // without running the message loop.
    nlohmann::json endByClosing()
    {
        analytics().endSessionFunnel(QXVFunnelExitPoint::ProductExit);
        return last("v3_session_end");
    }

    // Seconds of sound with the editor closed, open, or open with a preview.
    void sound(float seconds, bool editorOpen, bool previewing)
    {
        // The editor and preview states are set before the sound is added, since they decide which
        // of the audio totals it goes to. Both are cleared afterwards so that later steps start
        // from a closed editor. The clock doesn't move, so sound adds no session time.
        processor->editorOpen = editorOpen;
        analytics().setAudioPreviewing(previewing);
        analytics().addAudibleTime(seconds);
        processor->editorOpen = false;
        analytics().setAudioPreviewing(false);
    }

    // Keeps the editor open for the given seconds in ticks of 200 s with activity between them.
    void editorOpenFor(const std::shared_ptr<QXVNewSessionFunnel>& funnel, int seconds)
    {
        processor->editorOpen = true;
        // Steps of 200 s stay below the 300 s idle limit of an open editor. The last step takes
        // the remainder: 450 s gives 200, 200 and 50, and 0 s gives no step at all.
        for (int done = 0; done < seconds; done += 200)
        {
            clock.advance(juce::jmin(200, seconds - done) * 1000);
            // Activity comes before the tick, so the tick doesn't find the whole step idle and the
            // session goes on.
            analytics().recordEdit(7);
            funnel->tick();
        }
        processor->editorOpen = false;
    }
};

TEST_F(SessionFunnel, TheStartEventReportsAnEmptySessionAndWhatCameBeforeItIsKept)
{
    for (int i = 0; i < 3; ++i)
        analytics().recordEdit(QXVEditKind::ParameterEdit);
    analytics().addAudibleTime(5.0f);
    EXPECT_TRUE(processor->isNewSession());
    const auto funnel = poll();
    ASSERT_NE(funnel, nullptr);
    EXPECT_FALSE(processor->isNewSession());
    EXPECT_TRUE(funnel->isTicking());
    EXPECT_EQ(funnel->startTimeMs, clock.now());

    ASSERT_EQ(events.count("v3_session_start"), 1);
    const auto started = last("v3_session_start");
    for (const auto* member : countMembers)
    {
        // The type is checked apart from the value because nlohmann::json treats 0 and 0.0 as
        // equal.
        EXPECT_TRUE(started[member].is_number_integer()) << member;
        EXPECT_EQ(started[member], 0) << member;
    }
    for (const auto* member : secondsMembers)
        EXPECT_TRUE(scoreIs(started[member], 0.0f)) << member;
    EXPECT_TRUE(scoreIs(started["creation_success_score"], 0.0f));
    EXPECT_EQ(started["exit_point"], "Uninitialized");
    EXPECT_EQ(started["entry_point"], "ProductOpened");
    EXPECT_EQ(started["plugin_destroyed"], false);
    EXPECT_EQ(started["successful_session"], false);
    EXPECT_EQ(started["session_type"], "abandoned");
    EXPECT_EQ(started["last_view_opened"], "");
    EXPECT_EQ(started["last_panel_opened"], "");
    const auto id = juce::String(started["funnel_id"].get<std::string>());
    EXPECT_EQ(id.length(), 32);
    EXPECT_TRUE(id.containsOnly("0123456789abcdef"));
    // In a version 4 UUID written as 32 hex digits without hyphens, index 12 holds the version and
    // index 16 the variant, which is 8, 9, a or b.
    EXPECT_EQ(id[12], '4');
    EXPECT_TRUE(juce::String("89ab").containsChar(id[16]));
    // The 26 are the 7 counts, the 10 seconds and score members and the 9 checked singly above,
    // funnel_id included. A member added to the event has to be added here too.
    EXPECT_EQ(started.size(), 26u + 8u) << "the funnel's members and the common ones";

    // The counts before the start belong to the session.
    analytics().trackInterfaceEvent("view_opened", {{"name", "Arp"}});
    const auto ended = endByClosing();
    EXPECT_EQ(ended["parameter_edit_count"], 3);
    EXPECT_TRUE(scoreIs(ended["audio_generated_ui_closed"], 5.0f));
    EXPECT_EQ(ended["funnel_id"], started["funnel_id"]);
    EXPECT_EQ(ended["last_view_opened"], "Arp");
}

TEST_F(SessionFunnel, TheIdleEndComesAtTheFirstTickPastTheTimeOut)
{
    for (const bool editorOpen : {false, true})
    {
        SCOPED_TRACE(editorOpen);
        // A session that has ended doesn't start again on the same processor, so each pass needs
        // its own.
        processor = std::make_unique<AnalyticsTestProcessor>(fake.baseUrl());
        const auto funnel = start();
        processor->editorOpen = editorOpen;
        const int limit = editorOpen ? 300'000 : 120'000;
        clock.advance(limit);
        funnel->tick();
        deliver();
        EXPECT_FALSE(funnel->isEnding()) << "not more than the limit yet";
        EXPECT_EQ(analytics().getSessionFunnel(), funnel);
        // The recorder still holds the end event of the first pass, so the second pass compares
        // with this count instead of zero.
        const int endsBefore = events.count("v3_session_end");
        clock.advance(1);
        funnel->tick();
        EXPECT_TRUE(funnel->isEnding());
        EXPECT_FALSE(funnel->isTicking());
        EXPECT_EQ(events.count("v3_session_end"), endsBefore) << "the end is posted, not run at once";
        deliver();
        EXPECT_EQ(analytics().getSessionFunnel(), nullptr);
        const auto ended = last("v3_session_end");
        EXPECT_EQ(ended["exit_point"], "EngagementTimeout");
        EXPECT_EQ(ended["plugin_destroyed"], false);
        // The duration covers both clock steps: 120 000 + 1 ms is reported as 120.001 s, and
        // 300.001 s with the editor open.
        EXPECT_TRUE(scoreIs(ended[editorOpen ? "ui_open_duration_sec" : "ui_closed_duration_sec"],
                            static_cast<float>(limit + 1) / 1000.0f));
        processor->editorOpen = false;
    }
}

TEST_F(SessionFunnel, AfterTheEndNothingMoreIsReportedInThatPluginSession)
{
    const auto ended = endByIdleTimeout(start());
    ASSERT_EQ(events.count("v3_session_end"), 1);
    for (int i = 0; i < 5; ++i)
    {
        analytics().recordEdit(0);
        analytics().addAudibleTime(1.0f);
        analytics().trackInterfaceEvent("view_opened", {{"name", "Arp"}});
        // Longer than the idle limit of a closed editor, so a funnel wrongly started by this
        // activity would also have time to end.
        clock.advance(200'000);
        EXPECT_EQ(poll(), nullptr);
    }
    analytics().endSessionFunnel(QXVFunnelExitPoint::ProductExit);
    runMessageLoopFor(50);
    EXPECT_EQ(events.count("v3_session_start"), 1);
    EXPECT_EQ(events.count("v3_session_end"), 1);
}

TEST_F(SessionFunnel, ParameterEditsMakeASoundDesignSession)
{
    const auto funnel = start();
    for (int i = 0; i < 10; ++i)
        analytics().recordEdit(QXVEditKind::ParameterEdit);
    const auto ended = endByIdleTimeout(funnel);
    EXPECT_EQ(ended["parameter_edit_count"], 10);
    EXPECT_TRUE(scoreIs(ended["edits_intensity_score"], 10.0f));
    EXPECT_TRUE(scoreIs(ended["macro_score"], 0.0f));
    EXPECT_TRUE(scoreIs(ended["browsing_score"], 0.0f));
    EXPECT_EQ(ended["session_type"], "sound_design");
    // Ten edits give 10 and silence gives 0. The idle end takes nothing off, whereas closing the
    // same session below brings it to 10 - 10 = 0.
    EXPECT_TRUE(scoreIs(ended["creation_success_score"], 10.0f));
    EXPECT_EQ(ended["exit_point"], "EngagementTimeout");

    // The same session closed by the plug-in: under 30 s of sound costs 10.
    processor = std::make_unique<AnalyticsTestProcessor>(fake.baseUrl());
    start();
    for (int i = 0; i < 10; ++i)
        analytics().recordEdit(QXVEditKind::ParameterEdit);
    const auto closed = endByClosing();
    EXPECT_TRUE(scoreIs(closed["creation_success_score"], 0.0f));
    EXPECT_EQ(closed["exit_point"], "ProductExit");
    EXPECT_EQ(closed["plugin_destroyed"], true);
}

TEST_F(SessionFunnel, AnEvenSessionIsBalanced)
{
    const auto funnel = start();
    for (int i = 0; i < 3; ++i)
        analytics().recordEdit(QXVEditKind::ParameterEdit);
    analytics().recordEdit(QXVEditKind::MacroEdit);
    analytics().recordSessionActivity(QXVSessionActivity::PresetLoaded);
    analytics().recordSessionActivity(QXVSessionActivity::SearchStarted);
    // Preview sound worth 0.5 of the browsing score.
    const float preview = std::expm1(0.5f * std::log1p(20.0f) / 6.0f);
    // The length inverts 6 * log1p(s) / log1p(20) = 0.5, which gives about 0.289 s. With 2 for the
    // search the browsing score comes to 2.5, compared with a tolerance because of rounding in the
    // exponential and logarithm.
    sound(preview, true, true);
    const auto ended = endByIdleTimeout(funnel);
    EXPECT_TRUE(scoreIs(ended["edits_intensity_score"], 3.0f));
    EXPECT_TRUE(scoreIs(ended["macro_score"], 3.0f));
    EXPECT_NEAR(ended["browsing_score"].get<double>(), 2.5, 1.0e-5);
    EXPECT_EQ(ended["session_type"], "balanced");
}

TEST_F(SessionFunnel, SearchesAloneAreBrowsing)
{
    const auto funnel = start();
    for (int i = 0; i < 4; ++i)
        analytics().recordSessionActivity(QXVSessionActivity::SearchStarted);
    const auto ended = endByIdleTimeout(funnel);
    EXPECT_EQ(ended["searches_triggered"], 4);
    EXPECT_TRUE(scoreIs(ended["browsing_score"], 8.0f));
    EXPECT_EQ(ended["session_type"], "browsing_only");
}

TEST_F(SessionFunnel, PreviewSoundAddsToBrowsingUpToItsCap)
{
    struct Case
    {
        float previewSeconds;
        int editorSeconds;
    };
    for (const auto& c : {Case{20.0f, 0}, Case{60.0f, 0}, Case{2.0f, 0}, Case{20.0f, 450}, Case{2.0f, 450}})
    {
        SCOPED_TRACE(juce::String(c.previewSeconds) + " s of preview, " + juce::String(c.editorSeconds) +
                     " s of editor");
        processor = std::make_unique<AnalyticsTestProcessor>(fake.baseUrl());
        const auto funnel = start();
        editorOpenFor(funnel, c.editorSeconds);
        sound(c.previewSeconds, true, true);
        const auto ended = endByClosing();
        // E falls linearly with editor time: 0 s gives 1 and 450 s gives 0.625. The formula fits
        // only up to 900 s, where it reaches 0.25; the 1800 s test expects it to stay there.
        const float E = 1.0f - 0.75f * static_cast<float>(c.editorSeconds) / 900.0f;
        // The curve reaches its cap of 6 at 20 s, so 60 s scores the same. With 450 s of editor
        // time, 20 s of preview gives 0.625 * 6 = 3.75.
        const float preview = std::min(6.0f * std::log1p(c.previewSeconds) / std::log1p(20.0f), 6.0f);
        EXPECT_TRUE(scoreIs(ended["audio_generated_previewing"], c.previewSeconds));
        EXPECT_TRUE(scoreIs(ended["browsing_score"], E * preview));
        // A fixed number, about 2.165 by the formula, ties the expectation to something other than
        // the formula repeated above.
        if (c.previewSeconds == 2.0f && c.editorSeconds == 0)
        {
            EXPECT_NEAR(ended["browsing_score"].get<double>(), 2.17, 0.005);
        }
    }
}

TEST_F(SessionFunnel, LongEditorTimeLowersEveryScore)
{
    const auto funnel = start();
    for (int i = 0; i < 4; ++i)
        analytics().recordEdit(QXVEditKind::ParameterEdit);
    analytics().recordEdit(QXVEditKind::MacroEdit);
    analytics().recordEdit(QXVEditKind::MacroEdit);
    analytics().recordSessionActivity(QXVSessionActivity::SearchStarted);
    editorOpenFor(funnel, 1800);
    const auto ended = endByClosing();
    EXPECT_TRUE(scoreIs(ended["ui_open_duration_sec"], 1800.0f));
    EXPECT_TRUE(scoreIs(ended["ui_open_ratio"], 1.0f));
    EXPECT_TRUE(scoreIs(ended["elapsed_time_seconds"], 1800.0f));
    // E = 0.25, with the multipliers 1.1, 0.9 and 0.8.
    EXPECT_TRUE(scoreIs(ended["edits_intensity_score"], 0.25f * 4.0f * 1.1f));
    EXPECT_TRUE(scoreIs(ended["macro_score"], 0.25f * 4.0f * 0.9f));
    EXPECT_TRUE(scoreIs(ended["browsing_score"], 0.25f * 2.0f * 0.8f));
}

TEST_F(SessionFunnel, EnoughSoundAndWorkMakeASuccessfulSession)
{
    struct Case
    {
        float closedSound;
        float openSound;
        int edits;
        bool successful;
        float a;
    };
    // The second, third and fourth cases each lower one value of the first: closed-editor sound,
    // open-editor sound, then edits. Each alone is enough to make the session unsuccessful. All
    // have over 30 s of sound in total, the least being 31.5 s, so closing costs nothing.
    for (const auto& c : {Case{25.0f, 12.0f, 5, true, 2.0f}, Case{19.5f, 12.0f, 5, false, 0.0f},
                          Case{25.0f, 9.5f, 5, false, 2.0f}, Case{25.0f, 12.0f, 3, false, 2.0f},
                          Case{60.0f, 12.0f, 12, true, 5.0f}})
    {
        SCOPED_TRACE(juce::String(c.closedSound) + " " + juce::String(c.openSound) + " " +
                     juce::String(c.edits));
        processor = std::make_unique<AnalyticsTestProcessor>(fake.baseUrl());
        start();
        sound(c.closedSound, false, false);
        sound(c.openSound, true, false);
        for (int i = 0; i < c.edits; ++i)
            analytics().recordEdit(QXVEditKind::ParameterEdit);
        const auto ended = endByClosing();
        EXPECT_EQ(ended["successful_session"], c.successful);
        const float A = c.closedSound + c.openSound;
        // For the first case A is 37 s and b about 5.69, so the score is 2 + 5.69 + 5, about
        // 12.69. In the last case the 12 edits count as 10.
        const float b = std::min(10.0f * std::log1p(A) / std::log1p(600.0f), 10.0f);
        const float cScore = std::min(static_cast<float>(c.edits), 10.0f);
        EXPECT_TRUE(scoreIs(ended["creation_success_score"], juce::jlimit(-10.0f, 30.0f, c.a + b + cScore)));
        EXPECT_TRUE(scoreIs(ended["audio_generated_ui_closed"], c.closedSound));
        EXPECT_TRUE(scoreIs(ended["audio_generated_ui_open"], c.openSound));
    }
}

TEST_F(SessionFunnel, ASilentSessionClosedByThePluginScoresTheFloor)
{
    start();
    const auto ended = endByClosing();
    // No sound and no counted edits leave 0, and closing with under 30 s of sound takes off 10.
    EXPECT_TRUE(scoreIs(ended["creation_success_score"], -10.0f));
    EXPECT_EQ(ended["session_type"], "abandoned");
}

TEST(SessionScores, TheSessionTypeFollowsTheFirstRuleThatApplies)
{
    struct Case
    {
        const char* name;
        QXVSessionValues values;
        const char* type;
    };
    const auto with = [](auto change)
    {
        QXVSessionValues v;
        change(v);
        return v;
    };
    // Sound alone stays abandoned, so it doesn't count as work for the type. Three searches are
    // still unknown, while the four in the browsing test above are browsing_only.
    for (const auto& c :
         {Case{"nothing", {}, "abandoned"},
          Case{"presets loaded", with([](auto& v) { v.presetsLoadedCount = 3; }), "preset_focused"},
          Case{"one edit and one load",
               with(
                   [](auto& v)
                   {
                       v.parameterEditCount = 1;
                       v.presetsLoadedCount = 1;
                   }),
               "unknown"},
          Case{"a saved preset", with([](auto& v) { v.presetsSavedCount = 1; }), "sound_design"},
          Case{"modulations",
               with(
                   [](auto& v)
                   {
                       v.modulationCreatedCount = 1;
                       v.depthModulationCreatedCount = 1;
                   }),
               "sound_design"},
          Case{"a little browsing", with([](auto& v) { v.searchCount = 3; }), "unknown"},
          Case{"sound only", with([](auto& v) { v.audioUiClosedSec = 100.0f; }), "abandoned"}})
        EXPECT_STREQ(scoreSession(c.values, QXVFunnelExitPoint::EngagementTimeout).sessionType, c.type)
            << c.name;

    QXVSessionValues loud;
    // Far beyond the caps: 5000 s of sound and 100 edits reach 10 each, and the closed-editor part
    // gives 5 as it does at 60 s. The capped sum can be compared exactly.
    loud.audioUiClosedSec = 5000.0f;
    loud.parameterEditCount = 100;
    EXPECT_EQ(scoreSession(loud, QXVFunnelExitPoint::ProductExit).creationSuccess, 25.0f) << "5 + 10 + 10";
}

TEST_F(SessionFunnel, TheManagersTimerStartsTheFunnel)
{
    analytics().addAudibleTime(0.01f);
    // No poll() here: the message loop runs until the manager's own timer has found the sound, for
    // at most 5 s.
    ASSERT_TRUE(dispatchUntil([&] { return analytics().getSessionFunnel() != nullptr; }, 5000));
    EXPECT_EQ(events.count("v3_session_start"), 1);
    EXPECT_TRUE(analytics().getSessionFunnel()->isTicking());
}

TEST_F(SessionFunnel, AnIdleEndThatFindsTheManagerGoneDoesNothing)
{
    const auto funnel = start();
    clock.advance(120'001);
    funnel->tick();
    ASSERT_TRUE(funnel->isEnding());
    // A funnel whose end is posted no longer counts as running, even though the end hasn't been
    // carried out.
    EXPECT_FALSE(analytics().hasRunningSessionFunnel());
    // The manager goes away between the posting and the delivery, while the local pointer keeps
    // the funnel alive. The posted call must then do nothing, and destroying the manager must not
    // report an end either.
    processor->analytics.reset();
    deliver();
    EXPECT_EQ(events.count("v3_session_end"), 0);
}
