// The browser search state: one query change with its session mirror and
// daily-shuffle refresh on the message thread, and one search start in local
// mode from call to return (the job itself runs on a pool thread and is not
// timed). Each runs beside a plain reference in the same benchmark and
// reports the ratio; the search start also against its 1 ms goal.

#include "BenchmarkFolders.h"
#include "BenchmarkSearchProcessor.h"
#include "BenchmarkTiming.h"
#include "managers/backend/QXVBrowserSearch.h"
#include "managers/session/QXVSessionInfo.h"

#include <benchmark/benchmark.h>

#include <mutex>

namespace
{
using tessaly::bench::Clock;
using tessaly::bench::reportRatio;

// The search processor with the session tree the mirror writes into.
class SessionSearchProcessor : public tessaly::bench::SearchBenchProcessor
{
public:
    SessionSearchProcessor() : session(std::make_unique<QXVSessionInfo>(this))
    {
        setSessionDefaults(*session);
    }
    ~SessionSearchProcessor() override { session.reset(); }
    QXVSessionInfo* getSessionInfo() override { return session.get(); }

    std::unique_ptr<QXVSessionInfo> session;
};

QXVBackendSearchQueryData typicalQuery(QXVBrowserSearch<QXVDBPreset>& search, int iteration)
{
    auto query = search.getQuery();
    query.textSearch = "warm pad " + juce::String(iteration % 8);
    query.selectedTags = juce::StringArray::fromTokens("Bass,Pad,Warm", ",", "");
    query.favoritesOnly = iteration % 2 == 0;
    return query;
}

// setQuery on the message thread; reference: the same query copied under a
// lock and its eleven saved values written into a plain tree.
void BM_SetQueryWithSessionMirror(benchmark::State& state)
{
    tessaly::bench::ScopedBenchmarkFolders folders;
    SessionSearchProcessor processor;
    auto& search = *processor.backend->getBrowserSearch<QXVDBPreset>();
    std::mutex lock;
    QXVBackendSearchQueryData plain;
    juce::ValueTree tree("Reference");
    Clock::duration measured{}, reference{};
    int iteration = 0;
    for (auto _ : state)
    {
        const auto query = typicalQuery(search, ++iteration);
        const auto start = Clock::now();
        search.setQuery(query, false);
        const auto middle = Clock::now();
        {
            const std::lock_guard<std::mutex> guard(lock);
            plain = query;
        }
        tree.setProperty("is_pack_search", plain.isPackSearch, nullptr);
        tree.setProperty("sort", plain.sort, nullptr);
        tree.setProperty("text_search", plain.textSearch, nullptr);
        tree.setProperty("selected_tags", plain.selectedTags.joinIntoString(","), nullptr);
        tree.setProperty("pack", plain.pack, nullptr);
        tree.setProperty("page", plain.page, nullptr);
        tree.setProperty("user_shuffle_seed", static_cast<double>(plain.userShuffleSeed), nullptr);
        tree.setProperty("favorites_only", plain.favoritesOnly, nullptr);
        tree.setProperty("downloaded_only", plain.downloadedOnly, nullptr);
        tree.setProperty("is_cloud_search", plain.isCloudSearch, nullptr);
        tree.setProperty("user_only", plain.userOnly, nullptr);
        const auto end = Clock::now();
        measured += middle - start;
        reference += end - middle;
        benchmark::DoNotOptimize(tree);
    }
    reportRatio(state, measured, reference);
}
BENCHMARK(BM_SetQueryWithSessionMirror)->Iterations(2000);

// performSearch in local mode from call to return (goal: under 1 ms);
// reference: copying the query and making a shared object of its size.
void BM_PerformSearchLocal(benchmark::State& state)
{
    tessaly::bench::ScopedBenchmarkFolders folders;
    SessionSearchProcessor processor;
    auto& search = *processor.backend->getBrowserSearch<QXVDBPreset>();
    Clock::duration measured{}, reference{};
    int iteration = 0;
    for (auto _ : state)
    {
        search.setQuery(typicalQuery(search, ++iteration), false);
        const auto start = Clock::now();
        {
            const std::lock_guard<std::recursive_mutex> guard(search.queryLock);
            search.performSearch();
        }
        const auto middle = Clock::now();
        auto copy = std::make_shared<QXVBackendSearchQueryData>(search.getQuery());
        const auto end = Clock::now();
        benchmark::DoNotOptimize(copy);
        measured += middle - start;
        reference += end - middle;
        // The job runs outside the timing. Waiting only for its answer keeps
        // the pool alive: the thread-pool manager releases an idle pool, and
        // the next start would then time the pool's threads being started.
        state.PauseTiming();
        for (int wait = 0; wait < 5000 && search.isSearching; ++wait)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
        state.ResumeTiming();
    }
    reportRatio(state, measured, reference);
    state.counters["goal_us"] = 1000.0;
}
BENCHMARK(BM_PerformSearchLocal)->Iterations(300);
} // namespace
