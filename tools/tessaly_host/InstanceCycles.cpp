/*
 * Creates, plays, saves and deletes instances of one plug-in one after another in a single
 * process, then judges their sound, the memory growth and the plug-in's log. The main loop runs on
 * the message thread, and the cycle number alone picks each variant, so every run takes the same
 * sequence. A state saved by one cycle is restored into a later instance. Work that belongs to a
 * host thread goes through one long-lived worker, while the message thread keeps dispatching until
 * it is done. Optionally a further instance stays open with its editor, played by a paced audio
 * thread of its own.
 */
#include "InstanceCycles.h"

#include "ChordPeak.h"
#include "EditorWalk.h"
#include "HostReport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <malloc.h>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tessaly::host
{
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

using Instance = std::unique_ptr<juce::AudioPluginInstance>;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Has to be called on the message thread, because it runs that thread's dispatch loop for the
// given time.
void pump(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

// The process's resident memory in megabytes after the allocator gave back what it can.
double trimmedResidentMb()
{
    ::malloc_trim(0);
    // Both counts are in pages, total size first and resident size second, hence the page size in
    // the result: 25600 resident pages of 4096 bytes give 100 MB. An unreadable file gives 0.
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r"))
    {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The process's threads now (0 when unknown).
int threadCount()
{
    int threads = 0;
    if (FILE* status = std::fopen("/proc/self/status", "r"))
    {
        char line[256];
        while (std::fgets(line, sizeof(line), status) != nullptr)
            if (std::sscanf(line, "Threads: %d", &threads) == 1)
                break;
        std::fclose(status);
    }
    return threads;
}

// The host's audio thread for the instance that stays open: held notes, paced
// at the audio rate.
class AudioThread
{
public:
    explicit AudioThread(juce::AudioPluginInstance& p) : plugin(p), thread([this] { run(); }) {}
    ~AudioThread()
    {
        // The flag is set before the join. The loop tests it once per block, so the join lasts at
        // most about one block's processing and sleep.
        stopping = true;
        thread.join();
    }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer(juce::jmax(2, plugin.getTotalNumOutputChannels()), blockSize);
        juce::MidiBuffer midi;
        // 512 frames at 48000 Hz last 10666.67 microseconds, cut to 10666 by the cast.
        const auto period = std::chrono::microseconds(static_cast<long>(blockSize * 1.0e6 / sampleRate));
        auto next = Clock::now();
        bool first = true;
        while (!stopping.load())
        {
            buffer.clear();
            midi.clear();
            // The note-ons go into the first block and no note-off ever follows, so both notes
            // stay held until the thread ends.
            if (first)
                for (const int note : {57, 64})
                    midi.addEvent(juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(90)), 0);
            first = false;
            plugin.processBlock(buffer, midi);
            // Deadlines advance by whole periods and not from the time of waking, so sleep jitter
            // does not add up. Once more than 50 ms late (nearly five blocks), the schedule
            // restarts from now instead of running the missed blocks in a burst.
            next += period;
            if (Clock::now() > next + std::chrono::milliseconds(50))
                next = Clock::now();
            std::this_thread::sleep_until(next);
        }
    }

    juce::AudioPluginInstance& plugin;
    std::atomic<bool> stopping{false};
    // Declared last because members are initialised in declaration order: the thread starts
    // running at once and reads `plugin` and `stopping`.
    std::thread thread;
};

// One thread of the host's for the whole run (as a host's audio and worker
// threads live): runs each call given to it while the caller's message thread
// dispatches.
class HostThread
{
public:
    HostThread() : thread([this] { run(); }) {}
    ~HostThread()
    {
        {
            const std::lock_guard<std::mutex> guard(mutex);
            stopping = true;
        }
        wake.notify_all();
        thread.join();
    }

    // Keeps a pointer to the caller's function, not a copy; that is enough because the call
    // returns after the job has finished. There is one slot, so calls must come one at a time,
    // from the message thread and never from inside a job.
    void call(const std::function<void()>& job)
    {
        {
            const std::lock_guard<std::mutex> guard(mutex);
            pending = &job;
            done = false;
        }
        wake.notify_all();
        for (;;)
        {
            {
                // Polls with short dispatches in between instead of waiting on the condition
                // variable. A job that waits for something on the message thread would otherwise
                // never finish. The lock is dropped before each dispatch, and the return may lag
                // the job's end by about 2 ms.
                const std::lock_guard<std::mutex> guard(mutex);
                if (done)
                    return;
            }
            pump(2);
        }
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> guard(mutex);
        for (;;)
        {
            // The predicate is tested before sleeping, so a job posted before this thread first
            // got here is not missed.
            wake.wait(guard, [this] { return stopping || pending != nullptr; });
            if (stopping)
                return;
            // The mutex is free while the job runs. If it were held, the poll in call() would
            // block on it and the message thread would stop dispatching.
            const auto* job = pending;
            guard.unlock();
            (*job)();
            guard.lock();
            // Both change under the lock: a cleared `pending` keeps the same job from running
            // twice, and `done` lets the caller return.
            pending = nullptr;
            done = true;
        }
    }

    std::mutex mutex;
    std::condition_variable wake;
    const std::function<void()>* pending = nullptr;
    bool done = false;
    bool stopping = false;
    // Last for the same reason as in AudioThread: run() uses the mutex, the condition variable and
    // the flags as soon as it starts.
    std::thread thread;
};

// Construct it and call run() on the message thread: instances are created and deleted on the
// calling thread, which also dispatches the messages.
class InstanceCycles
{
public:
    InstanceCycles(const juce::File& file, const InstanceCycleOptions& o)
        : pluginFile(file), options(o), watchdog(o.stageTimeoutSeconds)
    {
        // Exactly one format is registered, which is what lets run() use getFormat(0). Any
        // extension other than vst3 is loaded as VST2. The manager takes ownership of the format.
        if (pluginFile.hasFileExtension("vst3"))
            formats.addFormat(new juce::VST3PluginFormat());
        else
            formats.addFormat(new juce::VSTPluginFormat());
    }

    int run()
    {
        const auto started = Clock::now();
        std::printf("tessaly_host: %d instance cycles of %s%s\n", options.cycles,
                    pluginFile.getFullPathName().toRawUTF8(),
                    options.editorOpen ? " while another instance's editor is open" : "");
        const char* display = std::getenv("DISPLAY");
        // An empty DISPLAY counts as unset. The test comes before the plug-in file is touched.
        if (options.editorOpen && (display == nullptr || *display == 0))
        {
            report.skip("cycles.editor", "no X display");
            return 77;
        }
        watchdog.enter("description");
        juce::OwnedArray<juce::PluginDescription> types;
        formats.getFormat(0)->findAllTypesForFile(types, pluginFile.getFullPathName());
        if (!report.expect(types.size() == 1, "cycles.description", juce::String(types.size()) + " type(s)"))
            return finish(started);
        description = *types[0];

        // The declaration order matters for the early returns: locals are destroyed in reverse, so
        // the audio thread is joined first, then the editor goes, and last the instance that both
        // refer to.
        Instance resident;
        std::unique_ptr<EditorWindow> window;
        std::unique_ptr<AudioThread> audio;
        if (options.editorOpen)
        {
            watchdog.enter("cycles.resident");
            resident = create();
            if (resident == nullptr)
                return finish(started);
            resident->prepareToPlay(sampleRate, blockSize);
            audio = std::make_unique<AudioThread>(*resident);
            window = std::make_unique<EditorWindow>(*resident);
            if (!report.expect(window->isOpen(), "cycles.editor", "the other instance's editor is open"))
                return finish(started);
            pump(500);
        }

        // With 50 cycles this is 5, and the baseline is taken at the start of cycle 5, after
        // instances 0 to 4 are gone. Fewer than 20 cycles give 1.
        const int warmUp = juce::jmax(1, options.cycles / 10);
        double warmRss = 0.0;
        int warmThreads = 0;
        int silent = 0, firstSilent = -1;
        // Empty until the first full cycle has saved, so cycle 0 restores nothing. With VST2,
        // cycles 2 and 6 restore on this thread, cycles 1 and 3 on the host's.
        juce::MemoryBlock carried;
        for (int cycle = 0; cycle < options.cycles; ++cycle)
        {
            watchdog.enter("cycles.cycle-" + juce::String(cycle));
            if (cycle == warmUp)
            {
                // Read while no instance of the loop is alive, as the reading at the end is, so
                // the two can be compared.
                warmRss = trimmedResidentMb();
                warmThreads = threadCount();
            }
            auto plugin = create();
            if (plugin == nullptr)
                return finish(started);
            plugin->prepareToPlay(sampleRate, blockSize);
            // Every fifth instance is made, played, saved and deleted within one
            // message callback, as a host's scan or undo does: its message loop
            // runs again only after the deletion.
            if (cycle % 5 == 4)
            {
                const float loudest = loudestOfChord(*plugin, 8, blockSize, ChordEnd::released);
                if (loudest < 1.0e-3f || loudest > 16.0f)
                    ++silent;
                // A local block, so `carried` keeps the state of the last full cycle: cycle 5
                // restores what cycle 3 saved, since cycle 4 takes this short path.
                juce::MemoryBlock state;
                plugin->getStateInformation(state);
                plugin->releaseResources();
                plugin.reset();
                // Messages that the instance left in the queue are delivered here, when it no
                // longer exists.
                pump(20);
                continue;
            }
            // Every other VST2 restore comes from a thread of the host's (as a
            // Linux host without an open editor calls; the framework's VST3
            // hosting wants its message thread), the others on this thread.
            if (carried.getSize() > 0 && (cycle % 2 == 0 || pluginFile.hasFileExtension("vst3")))
                plugin->setStateInformation(carried.getData(), static_cast<int>(carried.getSize()));
            else if (carried.getSize() > 0)
                onHostThread(
                    [&]
                    { plugin->setStateInformation(carried.getData(), static_cast<int>(carried.getSize())); });
            // Every fourth instance shows its editor for a while first (its
            // controls listen to the instance meanwhile).
            if (options.editorOpen && cycle % 4 == 3)
            {
                // Cycles 3, 7, 11 and 15 get here, while cycle 19 takes the short path above. The
                // window has to go before the instance whose editor it shows.
                auto own = std::make_unique<EditorWindow>(*plugin, juce::Point<int>(400, 200));
                pump(200);
                own.reset();
            }
            // Played on the host's thread while the message loop runs, as a
            // host's audio thread does.
            std::atomic<float> peak{0.0f};
            // The macros get 0.125 in cycle 0, rising by 0.125 to 0.875 in cycle 6, then 0.125
            // again in cycle 7, which stays inside the normalised range of 0 to 1. Capturing by
            // reference works because the call blocks until the job is done.
            onHostThread(
                [&]
                {
                    // The host's automation of the macros arrives on its audio thread.
                    for (auto* parameter : macros(*plugin))
                        parameter->setValue(static_cast<float>((cycle % 7) + 1) / 8.0f);
                    peak = loudestOfChord(*plugin, 24, blockSize, ChordEnd::released);
                });
            // A peak below 0.001 (60 dB under full scale) counts as silence and one above 16
            // (about 24 dB over it) as runaway output; both go into the same counter.
            if (peak.load() < 1.0e-3f || peak.load() > 16.0f)
            {
                if (silent == 0)
                    firstSilent = cycle;
                ++silent;
            }
            // Taken after the macros have moved and the chord has played; the next full cycle
            // restores it.
            plugin->getStateInformation(carried);
            // A third deleted before the message loop ran again, a third after a
            // short while, a third after it settled.
            if (cycle % 3 == 1)
                pump(15);
            else if (cycle % 3 == 2)
                pump(150);
            plugin->releaseResources();
            plugin.reset();
            // Even cycles dispatch for 1 ms before the next instance is made, odd ones for 30 ms.
            // Combined with the three waits before the deletion this gives six pairings, repeating
            // every six cycles.
            pump(cycle % 2 == 0 ? 1 : 30);
        }
        report.expect(silent == 0, "cycles.play",
                      juce::String(options.cycles - silent) + " of " + juce::String(options.cycles) +
                          " instances played the chord" +
                          (silent > 0 ? ", the first silent one: cycle " + juce::String(firstSilent) : ""));

        watchdog.enter("cycles.settle");
        // The wait for threads that follows is skipped when the warm-up count is 0, as there is
        // nothing to compare with.
        pump(300);
        // The last instances' threads end in their own time (later on a loaded
        // machine); their stacks and caches are counted once they have, within 30 s.
        for (int step = 0; step < 300 && warmThreads > 0 && threadCount() > warmThreads; ++step)
            pump(100);
        if (options.rssGrowthLimitMb > 0.0)
        {
            // Measured before the resident instance is closed, because the baseline includes it
            // too. The thread counts are printed for diagnosis and do not decide the check.
            const double endRss = trimmedResidentMb();
            const double growth = endRss - warmRss;
            report.expect(growth <= options.rssGrowthLimitMb, "cycles.rss",
                          juce::String(warmRss, 1) + " MB after " + juce::String(warmUp) + " cycles, " +
                              juce::String(endRss, 1) + " MB after " + juce::String(options.cycles) +
                              " (growth " + juce::String(growth, 2) + " MB, limit " +
                              juce::String(options.rssGrowthLimitMb, 1) + "; threads " +
                              juce::String(warmThreads) + " then " + juce::String(threadCount()) + ")");
        }

        watchdog.enter("cycles.close");
        // The audio thread has to be joined before releaseResources(), so that no processBlock()
        // call is running or still to come. The instance itself goes last.
        window.reset();
        audio.reset();
        if (resident != nullptr)
            resident->releaseResources();
        resident.reset();
        pump(300);
        checkLog();
        return finish(started);
    }

private:
    // Runs `call` on the host's thread while this (message) thread dispatches.
    void onHostThread(const std::function<void()>& call) { hostThread.call(call); }

    // The instance's macro parameters, which a host automation may move freely.
    static std::vector<juce::AudioProcessorParameter*> macros(juce::AudioPluginInstance& plugin)
    {
        // Selected by name prefix, ignoring case. A plug-in without such parameters gives an empty
        // list, and the cycle then plays without automation.
        std::vector<juce::AudioProcessorParameter*> found;
        for (auto* parameter : plugin.getParameters())
            if (parameter->getName(64).startsWithIgnoreCase("Macro"))
                found.push_back(parameter);
        return found;
    }

    // Records the failure itself, so callers just test for null and end the run.
    Instance create()
    {
        juce::String error;
        auto plugin = formats.createPluginInstance(description, sampleRate, blockSize, error);
        if (plugin == nullptr)
            report.fail("cycles.create", error.isNotEmpty() ? error : juce::String("(no message)"));
        return plugin;
    }

    void checkLog()
    {
        const char* supportDir = std::getenv("TESSALY_SUPPORT_DIR");
        const auto logFile = juce::File(juce::String::fromUTF8(supportDir != nullptr ? supportDir : ""))
                                 .getChildFile("Logs/Tessaly.log");
        // A missing or empty log gives no lines, and the check then fails instead of passing for
        // want of errors.
        juce::StringArray lines;
        lines.addLines(logFile.loadFileAsString());
        int unreachable = 0;
        const auto bad = errorLinesOf(lines, unreachable);
        report.expect(lines.size() > 0 && bad.isEmpty(), "cycles.log",
                      lines.isEmpty() ? "no log at " + logFile.getFullPathName()
                      : bad.isEmpty() ? juce::String(lines.size()) + " lines, no ERROR"
                                      : juce::String(bad.size()) + " ERROR lines, the first: " + bad[0]);
    }

    // Every exit of run() after the display test passes through here, so the summary is printed
    // after early failures too.
    int finish(Clock::time_point started)
    {
        report.summary(secondsSince(started));
        return report.failures() == 0 ? 0 : 1;
    }

    juce::File pluginFile;
    InstanceCycleOptions options;
    HostThread hostThread;
    Watchdog watchdog;
    Report report;
    juce::AudioPluginFormatManager formats;
    juce::PluginDescription description;
};
} // namespace

int runInstanceCycles(const juce::File& plugin, const InstanceCycleOptions& options)
{
    InstanceCycles cycles(plugin, options);
    return cycles.run();
}
} // namespace tessaly::host
