// The issue queue, the folder access check, the global settings store under its
// lock and the text case of labels. Each benchmark runs a plain reference the
// same number of times in the same run and reports the ratio.

#include "core/QXVFileAccess.h"
#include "core/QXVTextCase.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/session/QXVGlobalInfo.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <unistd.h>

namespace
{
using Clock = std::chrono::steady_clock;

double nanoseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::nano>(d).count();
}

// Times the reference as often as the state loop ran and reports both per
// operation with their ratio.
void reportAgainstReference(benchmark::State& state, Clock::duration measured, double operationsPerIteration,
                            const std::function<void()>& reference)
{
    const auto iterations = state.iterations();
    const auto start = Clock::now();
    for (benchmark::IterationCount i = 0; i < iterations; ++i)
        reference();
    const auto referenceTime = Clock::now() - start;
    const double count = double(iterations) * operationsPerIteration;
    const double measuredNs = nanoseconds(measured) / count;
    const double referenceNs = nanoseconds(referenceTime) / count;
    state.counters["ns"] = measuredNs;
    state.counters["reference_ns"] = referenceNs;
    state.counters["ratio"] = measuredNs / referenceNs;
}

class BenchIssue : public QXVIssues::IssueBase
{
public:
    explicit BenchIssue(juce::String t) : IssueBase(nullptr), title(std::move(t)) {}
    std::vector<ButtonDescription> getButtonDescriptions() override { return {}; }
    juce::String getTitle() override { return title; }
    juce::String getDescription() override { return "Please check the folder and try again."; }
    juce::String title;
};

std::shared_ptr<QXVIssues::IssueBase> issueNamed(int i)
{
    return std::make_shared<BenchIssue>("Unable to locate sample " + juce::String(i));
}

// A missing-content issue (factory or user, by turns): its identity is built
// from the record it carries.
std::shared_ptr<QXVIssues::IssueBase> contentIssue(int i)
{
    QXVDBSample record;
    record.uuid = "5c1d2e3f-4a5b-4c6d-8e7f-" + juce::String::toHexString(0x100000000000LL + i).toStdString();
    record.name = "Sample " + std::to_string(i) + ".wav";
    record.path = "/home/user/Samples/" + record.name;
    record.factory = i % 2 == 0;
    if (record.factory)
        return std::make_shared<QXVIssues::MissingFactoryContent<QXVDBSample>>(nullptr, record);
    return std::make_shared<QXVIssues::MissingUserContent<QXVDBSample>>(nullptr, record);
}

//==============================================================================
// The issue queue: 100 queued issues (plain ones, or missing-content issues
// whose identity comes from their records); the reference is the bare container
// operation (insert after the present place, or erase it) on a deque of 100.

void BM_IssueQueueAdd(benchmark::State& state)
{
    const bool duplicate = state.range(0) != 0;
    const auto make = state.range(1) != 0 ? contentIssue : issueNamed;
    QXVActionableIssueManager queue(nullptr);
    for (int i = 0; i < 100; ++i)
        queue.addIssue(make(i), false, false);
    queue.stepIssue(false);

    auto copyOfQueued = make(50);
    auto fresh = make(1000);
    Clock::duration measured{};
    for (auto _ : state)
    {
        const auto start = Clock::now();
        queue.addIssue(duplicate ? copyOfQueued : fresh, true, true);
        measured += Clock::now() - start;
        if (!duplicate)
            queue.removeIssue(fresh);
    }

    std::deque<std::shared_ptr<QXVIssues::IssueBase>> plain;
    for (int i = 0; i < 100; ++i)
        plain.push_back(make(i));
    reportAgainstReference(state, measured, 1.0,
                           [&]
                           {
                               plain.insert(plain.begin() + 2, fresh);
                               benchmark::DoNotOptimize(plain.size());
                               plain.erase(plain.begin() + 2);
                           });
    state.SetLabel(juce::String(duplicate ? "duplicate refused" : "new issue queued").toStdString() +
                   (state.range(1) != 0 ? ", content issues" : ""));
}
BENCHMARK(BM_IssueQueueAdd)->ArgsProduct({{1, 0}, {0, 1}})->ArgNames({"duplicate", "content"});

void BM_IssueQueueRemovePresent(benchmark::State& state)
{
    QXVActionableIssueManager queue(nullptr);
    for (int i = 0; i < 100; ++i)
        queue.addIssue(issueNamed(i), false, false);
    for (int i = 0; i < 50; ++i)
        queue.stepIssue(false);

    Clock::duration measured{};
    for (auto _ : state)
    {
        auto present = queue.getPresentIssue();
        const auto start = Clock::now();
        queue.removeIssue(present);
        measured += Clock::now() - start;
        queue.addIssue(present, true, false);
    }

    std::deque<std::shared_ptr<QXVIssues::IssueBase>> plain;
    for (int i = 0; i < 100; ++i)
        plain.push_back(issueNamed(i));
    reportAgainstReference(state, measured, 1.0,
                           [&]
                           {
                               auto present = plain[50];
                               plain.erase(plain.begin() + 50);
                               plain.insert(plain.begin() + 50, std::move(present));
                               benchmark::DoNotOptimize(plain.size());
                           });
}
BENCHMARK(BM_IssueQueueRemovePresent);

//==============================================================================
// The access check before a download or a save: an existing file in an
// existing folder, against the bare access() pair on the folder and the file.

void BM_CheckDirectoryAccess(benchmark::State& state)
{
    const auto folder = juce::File::createTempFile("access-folder");
    folder.createDirectory();
    const auto file = folder.getChildFile("preset.tessaly");
    file.replaceWithText("x");

    const auto start = Clock::now();
    for (auto _ : state)
        benchmark::DoNotOptimize(checkDirectoryAccess(file));
    const auto measured = Clock::now() - start;

    const auto folderPath = folder.getFullPathName().toStdString();
    const auto filePath = file.getFullPathName().toStdString();
    reportAgainstReference(state, measured, 1.0,
                           [&]
                           {
                               benchmark::DoNotOptimize(::access(folderPath.c_str(), R_OK | W_OK) == 0 &&
                                                        ::access(filePath.c_str(), R_OK | W_OK) == 0);
                           });
    folder.deleteRecursively();
}
BENCHMARK(BM_CheckDirectoryAccess);

//==============================================================================
// Reading a setting from 8 threads at once under the store's lock, against
// the same reads of a plain tree without a lock (what the store did before).

void readFromThreads(int threads, int readsPerThread, const std::function<void()>& read)
{
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back(
            [&]
            {
                for (int i = 0; i < readsPerThread; ++i)
                    read();
            });
    for (auto& worker : workers)
        worker.join();
}

void BM_GlobalSettingsReadFrom8Threads(benchmark::State& state)
{
    constexpr int threads = 8;
    constexpr int reads = 20000;
    QXVGlobalInfo settings(nullptr);
    settings.setProperty("POINT_TO_STAGING", false);
    settings.setProperty("LAST_KNOWN_VERSION", "2.3.0");
    const juce::Identifier key("LAST_KNOWN_VERSION");

    const auto start = Clock::now();
    for (auto _ : state)
        readFromThreads(threads, reads,
                        [&] { benchmark::DoNotOptimize(settings.getProperty(key, "0.0.0").toString()); });
    const auto measured = Clock::now() - start;

    juce::ValueTree plain("GLOBAL_INFO");
    plain.setProperty("POINT_TO_STAGING", false, nullptr);
    plain.setProperty(key, "2.3.0", nullptr);
    reportAgainstReference(
        state, measured, double(threads * reads),
        [&]
        {
            readFromThreads(threads, reads,
                            [&] { benchmark::DoNotOptimize(plain.getProperty(key, "0.0.0").toString()); });
        });
}
BENCHMARK(BM_GlobalSettingsReadFrom8Threads)->Unit(benchmark::kMillisecond);

//==============================================================================
// Title case with the special words over 1,000 typical labels, against the
// whole-text lower case of the same labels.

std::vector<juce::String> typicalLabels()
{
    const char* first[] = {"lfo", "env", "filter", "osc a", "osc b", "granular", "eq", "sub", "fm", "mod"};
    const char* second[] = {"rate",          "attack",      "cutoff hz",    "level db", "(mid) gain",
                            "unison detune", "lo-fi drive", "midi channel", "bpm sync", "3d spread"};
    std::vector<juce::String> labels;
    for (int i = 0; i < 1000; ++i)
        labels.push_back(juce::String(first[i % 10]) + " " + second[(i / 10) % 10] +
                         (i % 3 == 0 ? juce::String(" ") + juce::String(i % 9 + 1) : juce::String()));
    return labels;
}

void BM_TextCaseTitleWithSpecialWords(benchmark::State& state)
{
    const auto labels = typicalLabels();
    const auto start = Clock::now();
    for (auto _ : state)
        for (const auto& label : labels)
            benchmark::DoNotOptimize(applyTextCase(label, 4));
    const auto measured = Clock::now() - start;
    reportAgainstReference(state, measured, double(labels.size()),
                           [&]
                           {
                               for (const auto& label : labels)
                                   benchmark::DoNotOptimize(label.toLowerCase());
                           });
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(labels.size()));
}
BENCHMARK(BM_TextCaseTitleWithSpecialWords)->Unit(benchmark::kMicrosecond);
} // namespace
