// The Explore page end to end in the whole editor, without a display: the
// cloud search failing over to the local library, a stalled back-end that
// never holds up the message thread, and the editor opened and closed while
// searches, page requests and previews are under way.

#include "ui/browser/ExploreTestSupport.h"

#include "support/HostSimulator.h"

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::FakeAnswer;
using tessaly::test::FakeBackend;
using tessaly::test::HostSimulator;
using tessaly::test::runMessageLoopFor;
namespace Names = QXVMessageNames;

namespace
{
constexpr const char* graphQL = "/api/v2/graphql";

// A message-thread timer that writes down when it fires.
struct TickRecorder : juce::Timer
{
    std::function<void()> onTick;
    std::vector<juce::uint32> ticks;
    void timerCallback() override
    {
        ticks.push_back(juce::Time::getMillisecondCounter());
        if (onTick)
            onTick();
    }
    juce::uint32 longestGap() const
    {
        juce::uint32 gap = 0;
        for (size_t i = 1; i < ticks.size(); ++i)
            gap = juce::jmax(gap, ticks[i] - ticks[i - 1]);
        return gap;
    }
};

// An answer whose body leaves the fake in 50 steps over about five seconds
// (headers at once: the client is connected and waiting for the rest).
FakeAnswer overFiveSeconds(FakeAnswer answer)
{
    answer.dripBytes = static_cast<int>(answer.body.size() / 50) + 1;
    answer.dripIntervalMs = 100;
    return answer;
}

} // namespace

// Cloud mode whose search answers 500: the browser goes local and the list
// shows the seeded library.
TEST(ExploreEndToEnd, ACloudSearchAnswering500FallsBackToLocalModeAndItsResults)
{
    ExploreRig rig;
    rig.fake.routeGraphQLField("harlunePresets", {FakeAnswer::withStatus(500)});
    RecordingBusListener modes(&rig.processor(),
                               {Names::BROWSER_ENTERED_CLOUD_MODE, Names::BROWSER_ENTERED_LOCAL_MODE});
    rig.open();
    rig.connect(FakeBackend::Health::ok);
    ASSERT_TRUE(dispatchUntil([&] { return rig.fake.countExchanges(graphQL) > 0; }, 5000))
        << "a cloud search went out";
    ASSERT_TRUE(dispatchUntil([&] { return rig.presetList().records.size() == SeededPresets::count; }, 8000))
        << "the local library is listed";
    EXPECT_TRUE(rig.settleSearches());
    EXPECT_FALSE(rig.content().isCloudMode());
    ASSERT_GE(modes.messages.size(), 2u);
    EXPECT_EQ(modes.messages.front().name, juce::String(Names::BROWSER_ENTERED_CLOUD_MODE));
    EXPECT_EQ(modes.messages.back().name, juce::String(Names::BROWSER_ENTERED_LOCAL_MODE));
    EXPECT_FALSE(rig.presetsView().getLoadingAnimation().isVisible());
    EXPECT_EQ(rig.rowText(0), juce::String(rig.presetList().records.front().record.name));
    EXPECT_FALSE(rig.presetSearch().getQuery().isCloudSearch) << "the shown results are the local search's";
}

// A back-end that takes five seconds over its answer: a 50 ms timer on the
// message thread keeps firing, the view spins throughout, and the answer is
// shown once it is complete.
TEST(ExploreEndToEnd, AFiveSecondStallKeepsAFiftyMillisecondTimerFiringAndTheViewSpinning)
{
    ExploreRig rig;
    rig.fake.routeGraphQLField("harlunePresets", {overFiveSeconds(cloudPresetPage(20, 1, "Cloud"))});
    rig.open();
    rig.connect(FakeBackend::Health::ok);
    ASSERT_TRUE(dispatchUntil([&] { return rig.fake.countExchanges(graphQL) > 0; }, 5000));
    ASSERT_TRUE(rig.content().isCloudMode());

    auto& spinner = rig.presetsView().getLoadingAnimation();
    int busyTicks = 0, busyTicksWithoutSpinner = 0;
    TickRecorder timer;
    timer.onTick = [&]
    {
        if (!rig.content().isAnySearchBusy())
            return;
        ++busyTicks;
        if (!spinner.isVisible() || !spinner.isCallingVBlankCallback() || rig.presetList().isVisible())
            ++busyTicksWithoutSpinner;
    };
    const auto start = juce::Time::getMillisecondCounter();
    timer.startTimer(50);
    ASSERT_TRUE(dispatchUntil([&] { return !rig.presetList().records.empty(); }, 10000))
        << "the answer arrived";
    const auto stalled = juce::Time::getMillisecondCounter() - start;
    timer.stopTimer();

    EXPECT_GE(stalled, 4000u) << "the answer took its time";
    EXPECT_GE(busyTicks, static_cast<int>(stalled / 50 / 2)) << "the timer fired through the stall";
    EXPECT_LE(timer.longestGap(), 250u) << "the message thread was never held up";
    EXPECT_EQ(busyTicksWithoutSpinner, 0) << "the view spun while the search ran";

    EXPECT_TRUE(rig.settleSearches());
    EXPECT_EQ(rig.presetList().records.size(), 20u);
    EXPECT_EQ(rig.rowText(0), "Cloud 0");
    EXPECT_FALSE(spinner.isVisible());
    EXPECT_TRUE(rig.content().isCloudMode());
}

// A hundred openings and closings of the editor on the Explore page, some of
// them waiting for the list, leave nothing attached to the processor.
TEST(ExploreEndToEnd, AHundredOpeningsAndClosingsOnTheExplorePageLeaveNothingAttached)
{
    ExploreRig rig;
    rig.connect(FakeBackend::Health::unavailable);
    rig.open();
    ASSERT_TRUE(dispatchUntil([&] { return rig.presetList().records.size() == SeededPresets::count; }, 8000));
    rig.instance.closeEditor();
    runMessageLoopFor(30);
    const auto before = ProcessorAttachments::of(rig.processor());
    for (int round = 0; round < 100; ++round)
    {
        rig.open();
        if (round % 10 == 0)
        {
            ASSERT_TRUE(dispatchUntil([&] { return rig.rowText(0).isNotEmpty(); }, 3000)) << round;
        }
        rig.instance.closeEditor();
    }
    EXPECT_TRUE(rig.drainJobs()) << "no job left running";
    runMessageLoopFor(50); // whatever was posted for the editors finds none
    const auto after = ProcessorAttachments::of(rig.processor());
    EXPECT_TRUE(after == before) << ProcessorAttachments::differences(before, after);
}

// The editor closed while work for its Explore page is under way: the work
// ends on its own, its results reach the search and nothing of the editor,
// and what the editor had attached is gone.
TEST(ExploreEndToEnd, ClosingWithASearchRunningAPageRequestOutstandingOrAPreviewPlaying)
{
    enum class Work
    {
        localSearch,
        cloudSearch,
        pageRequest,
        preview
    };
    struct Case
    {
        const char* name;
        Work work;
    } cases[] = {{"a local search running", Work::localSearch},
                 {"a cloud search waiting for its answer", Work::cloudSearch},
                 {"a page request outstanding", Work::pageRequest},
                 {"a preview playing", Work::preview}};
    // The cloud answer waits behind this gate until the editor has closed.
    const std::string held = "answer";
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ExploreRig rig;
        HostSimulator host(rig.processor(), 48000.0, 512);
        host.prepare();
        if (c.work == Work::cloudSearch)
        {
            auto answer = cloudPresetPage(20, 1, "Cloud");
            answer.heldByGate = held;
            rig.fake.routeGraphQLField("harlunePresets", {answer});
        }
        if (c.work == Work::pageRequest)
        {
            auto second = cloudPresetPage(20, 3, "Second", 2);
            second.heldByGate = held;
            rig.fake.routeGraphQLField("harlunePresets", {cloudPresetPage(20, 3, "First"), second});
        }
        const bool cloud = c.work == Work::cloudSearch || c.work == Work::pageRequest;
        rig.connect(cloud ? FakeBackend::Health::ok : FakeBackend::Health::unavailable);

        // Attached once and let go: the baseline of a closed editor.
        rig.open();
        if (!cloud)
        {
            ASSERT_TRUE(rig.settleSearches(8000));
        }
        rig.instance.closeEditor();
        runMessageLoopFor(20);
        RecordingBusListener finished(&rig.processor(), {Names::AUDIO_PREVIEW_NODE_FINISHED});
        const auto before = ProcessorAttachments::of(rig.processor());

        auto& main = rig.open();
        juce::ignoreUnused(main);
        auto& search = rig.presetSearch();
        switch (c.work)
        {
        case Work::localSearch:
        {
            auto& bar = rig.presetsView().getContentControls().getTextBar();
            bar.getEditor().setText("pad", false);
            ASSERT_TRUE(bar.onTextCommitted != nullptr);
            bar.onTextCommitted();
            // The search job may queue behind the start-up jobs on a busy machine,
            // and a quick one may start and end between two looks.
            const auto startedOrDone = [&]
            {
                if (search.isSearching.load())
                    return true;
                const std::lock_guard<std::recursive_mutex> guard(search.results.resultsLock);
                return !search.isDirty.load() &&
                       search.results.entries.size() == static_cast<size_t>(SeededPresets::perWord);
            };
            ASSERT_TRUE(dispatchUntil(startedOrDone, 8000));
            break;
        }
        case Work::cloudSearch:
            ASSERT_TRUE(dispatchUntil([&] { return rig.fake.countExchanges(graphQL) == 1; }, 5000));
            ASSERT_TRUE(search.isSearching.load());
            break;
        case Work::pageRequest:
            ASSERT_TRUE(dispatchUntil([&] { return rig.fake.countExchanges(graphQL) == 2; }, 5000))
                << "page 2 asked for (row 5 of 20 is in view)";
            ASSERT_EQ(search.getQuery().page, 2);
            break;
        case Work::preview:
            previewNodeOf(rig.processor())
                .play(previewTone(0.4), "0f200000-0000-4000-8000-000000000001",
                      QXVAudioPreviewNode::ContentKind::preset);
            for (int i = 0; i < 4; ++i)
                host.runBlock(512);
            ASSERT_TRUE(isAudioPreviewPlaying(&rig.processor()));
            break;
        }
        if (cloud)
        {
            ASSERT_TRUE(rig.fake.waitForHeldAt(held, 1, 5000)) << "the answer is still outstanding";
        }
        rig.instance.closeEditor();
        rig.fake.openGate(held);

        // The work goes on to its end without the editor.
        const bool ended = dispatchUntil(
            [&]
            {
                host.runBlock(512);
                return !rig.content().isAnySearchBusy() && !isAudioPreviewPlaying(&rig.processor()) &&
                       (c.work != Work::preview || !finished.messages.empty());
            },
            5000);
        ASSERT_TRUE(ended);
        {
            const std::lock_guard<std::recursive_mutex> guard(search.results.resultsLock);
            const auto& entries = search.results.entries;
            if (c.work == Work::localSearch)
            {
                EXPECT_EQ(entries.size(), static_cast<size_t>(SeededPresets::perWord));
            }
            if (c.work == Work::cloudSearch)
            {
                EXPECT_EQ(entries.size(), 20u);
            }
            if (c.work == Work::pageRequest)
            {
                EXPECT_EQ(entries.size(), 40u) << "the second page was appended to the search's results";
            }
        }
        EXPECT_TRUE(rig.drainJobs()) << "no job left running";
        runMessageLoopFor(50);
        const auto after = ProcessorAttachments::of(rig.processor());
        EXPECT_TRUE(after == before) << ProcessorAttachments::differences(before, after);

        // A new editor shows what the closed one's work brought.
        rig.open();
        if (c.work != Work::preview)
        {
            size_t held = 0;
            {
                const std::lock_guard<std::recursive_mutex> guard(search.results.resultsLock);
                held = search.results.entries.size();
            }
            EXPECT_TRUE(dispatchUntil([&] { return rig.presetList().records.size() == held; }, 3000));
        }
        rig.instance.closeEditor();
    }
}
