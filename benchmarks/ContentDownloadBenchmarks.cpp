// The content download road against the fake back-end on loopback: a 50 MB
// content download end to end against the plain download of the same bytes
// (with the peak resident memory), a dispatch of a file on disk against the
// record read alone, a count refresh of 50 packs over 1,000 cached rows in
// both searches against the count query alone (with the time the results
// lock is held), and the locate job's hash and thumbnail of a 100 MB WAV
// against the MD5 of the same bytes.

#include "managers/content/ContentTestSupport.h"
#include "managers/database_manager/services/QXVDatabaseUserContent.h"
#include "managers/requests/QXVContentDownloadRequest.h"
#include "managers/requests/QXVDownloadRequest.h"
#include "support/MessageLoop.h"

#include "BenchmarkMemory.h"
#include "BenchmarkTiming.h"

#include <benchmark/benchmark.h>
#include <juce_cryptography/juce_cryptography.h>

#include <thread>

using namespace tessaly::test;
using tessaly::bench::Clock;

namespace
{
// The download and dispatch benchmarks use this same id, each with a Rig of its own.
constexpr const char* uuid = "0a1b2c3d-4e5f-6a7b-8c9d-0e1f2a3b4c5d";

// Member order matters. The folders come first so that they exist before the processor is built,
// and the back-end comes before the processor, which takes its base URL. Destruction runs the
// other way, so the processor goes while both are still there.
struct Rig
{
    ScopedTestFolders folders;
    FakeBackend fake;
    ContentBackendProcessor processor{fake.baseUrl()};
};

// Joins before it returns, so a body may capture the caller's locals by reference and the caller
// may read the results without a lock. An exception that leaves the body would end the program.
template <typename Body> void onWorker(Body&& body)
{
    std::thread worker(std::forward<Body>(body));
    worker.join();
}

// The whole iteration loop runs on the worker. Each turn does one content download and then one
// plain download of the same URL, and the two sums are compared after the join.
void BM_ContentDownload50MB(benchmark::State& state)
{
    Rig rig;
    constexpr size_t size = 50u * 1000u * 1000u;
    rig.fake.route("GET", "/big.wav", FakeAnswer::generated(size));
    const auto plainTarget = rig.folders.root().getChildFile("plain.bin");
    Clock::duration measured{}, reference{};
    double peak = 0.0;
    onWorker(
        [&]
        {
            for (auto _ : state)
            {
                // The reset has to come before the baseline is read, so that the peak belongs to
                // this iteration alone and not to an earlier one.
                tessaly::bench::resetPeakResident();
                const auto before = tessaly::bench::residentMiB();
                auto request = std::make_shared<QXVContentDownloadRequest<QXVDBSample>>(&rig.processor);
                request->initialize(0, "Big", uuid, {});
                request->downloadUrl = rig.fake.url("/big.wav");
                auto start = Clock::now();
                benchmark::DoNotOptimize(request->performRequest());
                measured += Clock::now() - start;
                // Read before the plain download starts, so that its memory is not counted. The
                // maximum keeps the worst iteration, and starting from 0.0 means the growth is
                // never reported as negative.
                peak = std::max(peak, tessaly::bench::peakResidentSinceResetMiB() - before);

                QXVDownloadRequest plain(&rig.processor);
                plain.initialize("plain", rig.fake.url("/big.wav"), plainTarget);
                start = Clock::now();
                benchmark::DoNotOptimize(plain.performRequest());
                reference += Clock::now() - start;
            }
        });
    tessaly::bench::reportRatio(state, measured, reference);
    state.counters["peak_rss_growth_MiB"] = peak;
}
// The count is fixed because each iteration is heavy: 3 iterations of 2 downloads of 50 MB move
// 300 MB over loopback.
BENCHMARK(BM_ContentDownload50MB)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DispatchFileOnDisk(benchmark::State& state)
{
    Rig rig;
    auto& records = *rig.processor.database->getRecords();
    juce::ignoreUnused(records.upsertRecord(sampleRecord(uuid, "Kick", true)));
    const auto file = rig.processor.content->getSampleContentFile(uuid, 0);
    // Writing a file does not create its folder, so this must come first. Without the file, the
    // dispatch would not meet content on disk and would take another road than the one measured.
    file.getParentDirectory().createDirectory();
    file.replaceWithText("sample bytes");
    auto& samples = *rig.processor.content->getSampleContent();

    Clock::duration measured{}, reference{};
    int calls = 0;
    for (auto _ : state)
    {
        auto start = Clock::now();
        benchmark::DoNotOptimize(samples.dispatchContent("Kick", uuid, 0, "BENCH_DISPATCH"));
        measured += Clock::now() - start;

        // Built before the clock starts, so the reference holds the read into an empty record and
        // not its construction.
        QXVDBSample record;
        start = Clock::now();
        benchmark::DoNotOptimize(records.getRecord(uuid, record));
        reference += Clock::now() - start;
        // The library picks the iteration count here, so messages are drained at calls 512, 1024
        // and so on to keep the queue from growing for the whole run. This happens outside both
        // timed spans.
        if (++calls % 512 == 0)
            runMessageLoopFor(0); // the posted messages are delivered
    }
    tessaly::bench::reportRatio(state, measured, reference);
}
BENCHMARK(BM_DispatchFileOnDisk)->Unit(benchmark::kMicrosecond);

// Stores 50 packs of 20 samples, then gives each search 1,000 rows that point at those packs. The
// timed calls are the full refresh, the refresh of one search's rows and the bare query, in that
// order.
void BM_PackCountRefresh(benchmark::State& state)
{
    Rig rig;
    auto& records = *rig.processor.database->getRecords();
    std::vector<std::string> packs;
    for (int p = 0; p < 50; ++p)
    {
        QXVDBSamplePack pack;
        pack.uuid = "pack-" + std::to_string(p);
        pack.name = pack.uuid;
        juce::ignoreUnused(records.upsertRecord(pack));
        packs.push_back(pack.uuid);
        std::vector<QXVDBSample> content;
        for (int i = 0; i < 20; ++i)
        {
            auto sample = sampleRecord(pack.uuid + "-" + std::to_string(i), "s", true);
            sample.pack_id = pack.uuid;
            // Even numbers are marked downloaded, which makes 10 of the 20 samples in each pack.
            sample.downloaded = (i % 2) == 0;
            content.push_back(sample);
        }
        juce::ignoreUnused(records.upsertRecords(content));
    }
    auto& samples = rig.processor.content->samples();
    Clock::duration measured{}, reference{}, locked{};
    for (auto _ : state)
    {
        // Both row lists are rebuilt in each iteration, before the clock starts, so that no count
        // from the previous iteration is left. Row i gets pack i % 50: rows 0, 50, 100 and so on
        // share pack-0, which is 20 rows per pack.
        samples.contentSearch->results.entries.assign(1000, {});
        samples.packSearch->results.entries.assign(1000, {});
        for (size_t i = 0; i < 1000; ++i)
        {
            samples.contentSearch->results.entries[i].pack.uuid = packs[i % 50];
            samples.packSearch->results.entries[i].pack.uuid = packs[i % 50];
        }
        auto start = Clock::now();
        samples.refreshPackDownloadedCounts(packs);
        measured += Clock::now() - start;

        // Clears what the full refresh may have left, so the next call has counts to fill in
        // again. Only this search is reset because only this one is timed next.
        for (auto& row : samples.contentSearch->results.entries)
            row.packDownloadedCount = -1;
        start = Clock::now();
        benchmark::DoNotOptimize(samples.contentSearch->_refreshDownloadedCounts(packs));
        locked += Clock::now() - start;

        start = Clock::now();
        benchmark::DoNotOptimize(records.getPackDownloadedCounts<QXVDBSample>(packs));
        reference += Clock::now() - start;
        runMessageLoopFor(0);
    }
    tessaly::bench::reportRatio(state, measured, reference);
    // This is the average time of the whole _refreshDownloadedCounts call for one search of 1,000
    // rows, turned from nanoseconds into microseconds.
    state.counters["lock_held_us"] = tessaly::bench::nanosecondsPer(locked, state.iterations()) / 1000.0;
}
BENCHMARK(BM_PackCountRefresh)->Unit(benchmark::kMicrosecond);

void BM_LocateHashAndThumbnail100MB(benchmark::State& state)
{
    Rig rig;
    const auto file = rig.folders.root().getChildFile("Big.wav");
    {
        // 100 MB of 16-bit stereo at 48 kHz, written in blocks.
        juce::WavAudioFormat wav;
        // The writer owns the stream. Leaving this block destroys both, which completes the WAV
        // header and closes the file before anything hashes it.
        std::unique_ptr<juce::AudioFormatWriter> writer(
            wav.createWriterFor(new juce::FileOutputStream(file), 48000.0, 2, 16, {}, 0));
        juce::AudioBuffer<float> block(2, 1 << 16);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < block.getNumSamples(); ++i)
                block.setSample(c, i, std::sin(0.01f * static_cast<float>(i)) * 0.5f);
        // 25,000,000 frames of 4 bytes are 100 MB. The loop writes whole blocks of 65,536 frames,
        // so it ends after 382 blocks with 25,034,752 frames, slightly over 100 MB.
        for (juce::int64 written = 0; written < 25'000'000; written += block.getNumSamples())
            writer->writeFromAudioSampleBuffer(block, 0, block.getNumSamples());
    }
    auto& userContent = *rig.processor.database->getUserContent();
    Clock::duration measured{}, reference{};
    for (auto _ : state)
    {
        QXVDBSample record;
        auto start = Clock::now();
        benchmark::DoNotOptimize(userContent.addUserContentToDatabase(file, record, "USER"));
        measured += Clock::now() - start;

        start = Clock::now();
        // MD5 reads the whole file itself, so the reference includes the disk read as well as the
        // hashing.
        benchmark::DoNotOptimize(juce::MD5(file).toHexString());
        reference += Clock::now() - start;
    }
    tessaly::bench::reportRatio(state, measured, reference);
}
BENCHMARK(BM_LocateHashAndThumbnail100MB)->Unit(benchmark::kMillisecond)->Iterations(2);
} // namespace
