// Requests against the fake back-end on loopback: one web-stream round trip,
// twenty parallel downloads, the request manager's queue operations, and 500
// image-style requests from queuing to the end announcement. Each reports a
// plain reference of the same work in the same run and the ratio.

#include "core/QXVHttpClient.h"
#include "managers/requests/QXVDownloadRequest.h"
#include "support/BackendTestRig.h"

#include "BenchmarkMemory.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <chrono>
#include <mutex>
#include <sys/resource.h>
#include <thread>
#include <unordered_map>
#include <unordered_set>

using namespace tessaly::test;

namespace
{
using Clock = std::chrono::steady_clock;

// Gives fractional seconds; callers add these up and scale them only when they set a counter.
double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// RUSAGE_THREAD covers the calling thread alone, so both readings of a difference must be taken on
// the thread being measured. User and system time are added: 1 s plus 250,000 us gives 1.25.
double threadCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A libcurl write callback; user is the pointer given as CURLOPT_WRITEDATA and must be a
// std::string. Returning the full byte count tells libcurl that the block was taken; any smaller
// number ends the transfer with an error.
size_t appendToString(char* data, size_t size, size_t count, void* user)
{
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

size_t appendToFile(char* data, size_t size, size_t count, void* user)
{
    // fwrite returns whole items while libcurl expects bytes, hence the multiplication. A short
    // write yields a smaller number, which stops the transfer.
    return std::fwrite(data, size, count, static_cast<std::FILE*>(user)) * size;
}

// The plain reference: one libcurl easy transfer of the same address.
void bareTransfer(const std::string& url, curl_write_callback write, void* target)
{
    // Each call has a handle of its own, so threads can run this side by side. The handle's
    // connections go with it at cleanup, so every reference transfer also pays for a new
    // connection.
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    // Keeps libcurl from using signals for its timeouts, which are process-wide and unsuitable
    // with several transfers on different threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, write);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, target);
    curl_easy_perform(easy);
    curl_easy_cleanup(easy);
}

// A fresh support folder, the fake and a processor pointed at it for one benchmark.
struct Rig
{
    Rig() : folders(), processor(fake.baseUrl()) {}
    // The order of these members matters: the processor's constructor argument comes from fake, so
    // fake must be declared before it. Destruction runs in reverse, so the back-end and the
    // folders outlive the processor.
    ScopedTestFolders folders;
    FakeBackend fake;
    BackendTestProcessor processor;
};

// Requests never run on the message thread: the timed loop runs on a thread of its own.
template <typename Body> void onWorker(Body&& body)
{
    // The join before returning lets the body capture the caller's locals by reference, and lets
    // the caller read the totals afterwards without a lock.
    std::thread worker(std::forward<Body>(body));
    worker.join();
}

// Both totals per iteration in the given unit (1e6: microseconds) and their ratio.
void report(benchmark::State& state, const char* name, double measured, double reference, double unit)
{
    // Call this after the timed loop, with totals in seconds. 0.5 s over 1,000 iterations with
    // unit 1e6 is reported as 500.
    const auto n = double(state.iterations());
    state.counters[name] = unit * measured / n;
    // Any unit other than 1e6 is labelled as milliseconds, so pass either 1e6 or 1e3.
    state.counters[unit == 1e6 ? "reference_us" : "reference_ms"] = unit * reference / n;
    state.counters["ratio"] = measured / reference;
}

//==============================================================================
void BM_WebStreamRoundTrip(benchmark::State& state)
{
    Rig rig;
    const auto answer =
        nlohmann::json{{"data", {{"status", "ok"}, {"items", nlohmann::json::array({1, 2, 3})}}}};
    rig.fake.route("GET", "/api/v1/health", FakeAnswer::json(answer));
    const auto address = rig.fake.url("/api/v1/health").toStdString();
    qxv::http::initialiseOnce();

    double measured = 0.0, reference = 0.0;
    onWorker(
        [&]
        {
            for (auto _ : state)
            {
                // Built before the clock starts, so that the sample holds only performRequest().
                TestRequest request(&rig.processor, "/api/v1/health");
                auto start = Clock::now();
                benchmark::DoNotOptimize(request.performRequest());
                measured += seconds(Clock::now() - start);

                std::string body;
                start = Clock::now();
                bareTransfer(address, &appendToString, &body);
                reference += seconds(Clock::now() - start);
            }
        });
    report(state, "request_us", measured, reference, 1e6);
}
// The wall clock decides the iteration count here, because a round trip is partly waiting, which
// CPU time would leave out.
BENCHMARK(BM_WebStreamRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);

//==============================================================================
// Twenty downloads of 50 MB at once: throughput, CPU time per MB of the
// request threads (against bare libcurl writing files), and the peak resident size.
void BM_ParallelDownloads(benchmark::State& state)
{
    constexpr int count = 20;
    // Twenty of these make 1,000 MiB per pass, which has to fit in the support folder.
    constexpr size_t size = 50u * 1024u * 1024u;
    Rig rig;
    rig.fake.route("GET", "/big", FakeAnswer::generated(size));
    const auto folder = rig.folders.root().getChildFile("downloads");
    folder.createDirectory();
    qxv::http::initialiseOnce();

    double wall = 0.0, cpu = 0.0, referenceCpu = 0.0, referenceWall = 0.0, peak = 0.0;
    for (auto _ : state)
    {
        // Reset in each iteration and read again before the reference pass starts, so the bare
        // transfers do not count towards the peak.
        tessaly::bench::resetPeakResident();
        std::vector<std::thread> threads;
        // Sized before the threads start and never resized while they run: each thread writes only
        // its own element, so no lock is needed. The index i is captured by value because the loop
        // goes on changing it.
        std::vector<double> cpuOf(count, 0.0);
        auto start = Clock::now();
        for (int i = 0; i < count; ++i)
            threads.emplace_back(
                [&, i]
                {
                    const double before = threadCpuSeconds();
                    QXVDownloadRequest download(&rig.processor);
                    // Well above the 50 MiB body, so the limit does not cut the download short.
                    download.limits.maxDownloadBytes = 256 * 1024 * 1024;
                    download.initialize("Bench", rig.fake.url("/big"),
                                        folder.getChildFile("d" + juce::String(i)));
                    download.performRequest();
                    cpuOf[static_cast<size_t>(i)] = threadCpuSeconds() - before;
                });
        // All threads must be joined before the wall time is taken and cpuOf is summed.
        for (auto& t : threads)
            t.join();
        wall += seconds(Clock::now() - start);
        peak = std::max(peak, tessaly::bench::peakResidentSinceResetMiB());
        for (double c : cpuOf)
            cpu += c;
        // Emptied between the passes, outside both timings, so the files of the two passes do not
        // pile up on the disk.
        folder.deleteRecursively();
        folder.createDirectory();

        threads.clear();
        std::fill(cpuOf.begin(), cpuOf.end(), 0.0);
        const auto address = rig.fake.url("/big").toStdString();
        start = Clock::now();
        for (int i = 0; i < count; ++i)
            threads.emplace_back(
                [&, i]
                {
                    const double before = threadCpuSeconds();
                    const auto path =
                        folder.getChildFile("r" + juce::String(i)).getFullPathName().toStdString();
                    std::FILE* file = std::fopen(path.c_str(), "wb");
                    bareTransfer(address, &appendToFile, file);
                    // Closed before the second CPU reading, so flushing the stdio buffer counts as
                    // part of the reference's work.
                    std::fclose(file);
                    cpuOf[static_cast<size_t>(i)] = threadCpuSeconds() - before;
                });
        for (auto& t : threads)
            t.join();
        referenceWall += seconds(Clock::now() - start);
        for (double c : cpuOf)
            referenceCpu += c;
        folder.deleteRecursively();
        folder.createDirectory();
    }
    // Two iterations give 2 * 20 * 50 = 2,000. The CPU totals are sums over all threads, whereas
    // the throughput figures divide by the wall time of the whole group.
    const double megabytes = double(state.iterations()) * count * double(size) / (1024.0 * 1024.0);
    state.counters["MB_per_s"] = megabytes / wall;
    state.counters["reference_MB_per_s"] = megabytes / referenceWall;
    state.counters["cpu_ms_per_MB"] = 1000.0 * cpu / megabytes;
    state.counters["reference_cpu_ms_per_MB"] = 1000.0 * referenceCpu / megabytes;
    state.counters["cpu_ratio"] = cpu / referenceCpu;
    state.counters["peak_resident_MB"] = peak;
}
BENCHMARK(BM_ParallelDownloads)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);

//==============================================================================
// The queue with 1,000 requests whose exchanges stall: adding one more, and one
// tick over them (which asks the pools for every request). The references are
// the bare container operations under one lock.
struct QueueRig : Rig
{
    QueueRig()
    {
        // Set before the first request is added, since requests that got an answer could finish
        // and shrink the queue during the measurement.
        fake.setFallback(FakeAnswer::stalled());
        for (int i = 0; i < 1000; ++i)
            processor.requests->addRequest(
                std::make_shared<TestImageRequest>(&processor, "q-" + juce::String(i)));
    }
};

void BM_AddRequestWith1000Queued(benchmark::State& state)
{
    QueueRig rig;
    std::mutex lock;
    std::unordered_map<juce::String, std::shared_ptr<QXVRequestBase>> plain;
    double measured = 0.0, reference = 0.0;
    int n = 0;
    for (auto _ : state)
    {
        // Made outside the timing. The prefixes a-, r- and q- keep these names apart from each
        // other and from the requests queued by the rig; n advances once per iteration, on the
        // reference's request.
        auto request = std::make_shared<TestImageRequest>(&rig.processor, "a-" + juce::String(n));
        auto start = Clock::now();
        rig.processor.requests->addRequest(request);
        measured += seconds(Clock::now() - start);

        auto same = std::make_shared<TestImageRequest>(&rig.processor, "r-" + juce::String(n++));
        start = Clock::now();
        {
            const std::lock_guard<std::mutex> guard(lock);
            // Building the key is timed along with the insertion.
            plain[juce::String(same->getDataString())] = same;
        }
        reference += seconds(Clock::now() - start);
    }
    report(state, "add_us", measured, reference, 1e6);
}
// The count is fixed because the loop never takes out what it adds: a count chosen by the library
// would change the queue length from run to run.
BENCHMARK(BM_AddRequestWith1000Queued)->Iterations(2000)->Unit(benchmark::kMicrosecond);

void BM_TimerTickOver1000(benchmark::State& state)
{
    QueueRig rig;
    // The set of addresses and the list are both built before the loop, so the reference times
    // just one hash lookup per request.
    std::unordered_set<const void*> running;
    for (const auto& request : rig.processor.requests->getQueuedRequests())
        running.insert(request.get());
    const auto queued = rig.processor.requests->getQueuedRequests();
    double measured = 0.0, reference = 0.0;
    for (auto _ : state)
    {
        auto start = Clock::now();
        rig.processor.requests->tick();
        measured += seconds(Clock::now() - start);

        start = Clock::now();
        int kept = 0;
        for (const auto& request : queued)
            kept += running.count(request.get()) != 0 ? 1 : 0;
        // Keeps the compiler from dropping the lookup loop, whose result is not used otherwise.
        benchmark::DoNotOptimize(kept);
        reference += seconds(Clock::now() - start);
    }
    report(state, "tick_us", measured, reference, 1e6);
}
BENCHMARK(BM_TimerTickOver1000)->Iterations(200)->Unit(benchmark::kMicrosecond);

//==============================================================================
// 500 image-style requests without duplicates, from queuing to
// ALL_NETWORKING_REQUESTS_COMPLETED; the reference runs 500 bare transfers of
// the same answer on as many threads as pool 0 has.
void BM_FiveHundredImagesToCompletion(benchmark::State& state)
{
    Rig rig;
    rig.fake.route("GET", "/image", FakeAnswer::bytes(FakeBackend::pattern(8 * 1024)));
    // Listens before the first request is queued, so an early announcement is not missed.
    BusRecorder bus(&rig.processor, {"ALL_NETWORKING_REQUESTS_COMPLETED"});
    const auto address = rig.fake.url("/image").toStdString();
    const int threads = QXVThreadPoolManager::threadCountFor(0, juce::SystemStats::getNumCpus());
    double measured = 0.0, reference = 0.0;
    int round = 0;
    for (auto _ : state)
    {
        // Without this, the announcement of the previous round would satisfy the wait below at
        // once.
        bus.clear();
        auto start = Clock::now();
        // The round number in the name keeps requests distinct across rounds as well: 0-499 is
        // followed by 1-0.
        for (int i = 0; i < 500; ++i)
            rig.processor.requests->addRequest(std::make_shared<TestImageRequest>(
                &rig.processor, juce::String(round) + "-" + juce::String(i)));
        dispatchUntil([&] { return bus.count("ALL_NETWORKING_REQUESTS_COMPLETED") > 0; }, 60000);
        measured += seconds(Clock::now() - start);
        ++round;

        std::atomic<int> next{0};
        std::vector<std::thread> workers;
        start = Clock::now();
        for (int t = 0; t < threads; ++t)
            workers.emplace_back(
                [&]
                {
                    // fetch_add returns the old value, so each number from 0 to 499 goes to
                    // exactly one worker, which makes 500 transfers in all. Each worker stops at
                    // its first number of 500 or more; with 8 workers the counter ends at 508.
                    while (next.fetch_add(1) < 500)
                    {
                        std::string body;
                        bareTransfer(address, &appendToString, &body);
                    }
                });
        for (auto& w : workers)
            w.join();
        reference += seconds(Clock::now() - start);
    }
    // The figure is for a whole round, not for one image: 1.5 s over 3 rounds is reported as 500
    // ms.
    report(state, "to_completed_ms", measured, reference, 1e3);
}
BENCHMARK(BM_FiveHundredImagesToCompletion)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
} // namespace
