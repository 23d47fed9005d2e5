// Analytics and the update check: the audio thread's addAudibleTime against a
// plain relaxed atomic add, postEvent up to the hand-over to the request
// manager (common properties and body, no network), the session properties of
// a funnel, and one update check end to end against the fake back-end.

#include "managers/requests/QXVUpdateCheck.h"
#include "support/AnalyticsTestRig.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

using namespace tessaly::test;

namespace
{
using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d)
{
    // A floating-point count of seconds keeps the fraction: 250 ms gives 0.25, not 0.
    return std::chrono::duration<double>(d).count();
}

// The member order matters: the folders exist before the processor, and the back-end before its
// address is passed on. Destruction runs in reverse, so the processor goes while both still stand.
struct Rig
{
    explicit Rig(bool handOver = false) : processor(fake.baseUrl(), handOver) {}
    ScopedTestFolders folders;
    FakeBackend fake;
    AnalyticsTestProcessor processor;
};

//==============================================================================
void BM_AddAudibleTime(benchmark::State& state)
{
    Rig rig;
    auto& analytics = *rig.processor.analytics;
    std::atomic<int64_t> plain{0};
    // The clock is read around 1000 calls at a time, since reading it for each call would swamp
    // the cost of a single add.
    constexpr int perBatch = 1000;
    double measured = 0.0, reference = 0.0;
    for (auto _ : state)
    {
        auto start = Clock::now();
        for (int i = 0; i < perBatch; ++i)
            analytics.addAudibleTime(0.01f);
        measured += seconds(Clock::now() - start);

        start = Clock::now();
        for (int i = 0; i < perBatch; ++i)
            plain.fetch_add(1, std::memory_order_relaxed);
        // Using the counter's value keeps the reference adds from being discarded as unused work.
        benchmark::DoNotOptimize(plain.load());
        reference += seconds(Clock::now() - start);
    }
    // Both sums cover the same number of calls. Ten iterations make 10,000 calls, so 0.00005 s
    // measured gives 5 ns per call.
    const auto calls = double(state.iterations()) * perBatch;
    state.counters["add_ns"] = 1e9 * measured / calls;
    state.counters["reference_ns"] = 1e9 * reference / calls;
    state.counters["ratio"] = measured / reference;
}
BENCHMARK(BM_AddAudibleTime);

// The three properties are built before the loop, so only posting them is timed.
void BM_PostEventUpToHandOver(benchmark::State& state)
{
    Rig rig(false);
    auto& analytics = *rig.processor.analytics;
    const nlohmann::json properties = {{"name", "Arp"}, {"count", 3}, {"flag", true}};
    analytics.postEvent("v3_warm", properties); // the common properties are read once
    for (auto _ : state)
        analytics.postEvent("v3_bench", properties);
}
BENCHMARK(BM_PostEventUpToHandOver)->Unit(benchmark::kMicrosecond);

void BM_BuildSessionProperties(benchmark::State& state)
{
    Rig rig;
    QXVNewSessionFunnel funnel(&rig.processor, *rig.processor.analytics);
    // The start lies 600,000 ms, or ten minutes, back, so the 420 s of open editor set below fit
    // within the session.
    funnel.startTimeMs = QXVAnalyticsClock::now() - 600'000;
    QXVSessionValues values;
    values.parameterEditCount = 120;
    values.macroEditCount = 8;
    values.searchCount = 5;
    values.presetsLoadedCount = 3;
    values.audioUiClosedSec = 240.0f;
    values.audioUiOpenSec = 180.0f;
    values.audioPreviewingSec = 12.0f;
    values.uiOpenSec = 420.0f;
    for (auto _ : state)
        benchmark::DoNotOptimize(funnel._buildProperties(values));
}
BENCHMARK(BM_BuildSessionProperties)->Unit(benchmark::kMicrosecond);

// Request, JSON, version records, change-log write and the issue.
void BM_UpdateCheckEndToEnd(benchmark::State& state)
{
    Rig rig;
    std::string notes;
    for (int i = 0; i < 40; ++i)
        notes += "- change " + std::to_string(i) + ": something better\n";
    rig.fake.route("GET", "/api/v2/products/tessaly/versions/latest",
                   FakeAnswer::json({{"version", "2.3.0"}, {"changelog", notes}}));
    double measured = 0.0;
    // The loop runs on a thread of its own and shares the locals by reference, so they must
    // outlive it.
    std::thread worker(
        [&]
        {
            for (auto _ : state)
            {
                // A new manager for each pass makes the issue count below speak for that pass
                // alone. It is made before the clock starts, so check_ms leaves it out.
                rig.processor.issues = std::make_unique<QXVActionableIssueManager>(&rig.processor);
                QXVCheckForUpdateJob job(&rig.processor);
                const auto start = Clock::now();
                job.runJob();
                measured += seconds(Clock::now() - start);
                if (rig.processor.issues->getNumIssues() != 1)
                    state.SkipWithError("no update issue");
            }
        });
    // Joining first makes the worker's sum complete before it is read.
    worker.join();
    state.counters["check_ms"] = 1e3 * measured / double(state.iterations());
}
// Wall time is reported because a request spends part of its time waiting for the answer, which
// CPU time would not show.
BENCHMARK(BM_UpdateCheckEndToEnd)->Iterations(50)->UseRealTime()->Unit(benchmark::kMillisecond);
} // namespace
