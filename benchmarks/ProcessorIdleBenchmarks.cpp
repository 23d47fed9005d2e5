// The processor's own idle cost, no editor and no window: a processor
// prepared at 48 kHz renders silence on an audio thread of its own at the
// pace of real time while the message loop runs and sleeps until its next
// event, as a host's does. Measured over five seconds: the CPU per second of
// wall time of every thread but the render thread, of the message thread
// alone, and the message thread's wake-ups per second, beside the render
// thread's own CPU as the reference. The threads' own figures come from the
// kernel's per-thread accounts (/proc/self/task).
#include "BenchmarkIdleWindow.h"
#include "BenchmarkRenderingProcessor.h"
#include "BenchmarkTiming.h"
#include "TessalyAudioProcessor.h"
#include "core/QXVServiceTicker.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "managers/modulation/QXVModulationManager.h"
#include "managers/modulation/QXVParameterManager.h"
#include "support/MessageLoop.h"
#include "support/ScopedTestFolders.h"

#include <benchmark/benchmark.h>

#include <pthread.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <string>
#include <thread>

namespace
{
using tessaly::bench::Clock;
using tessaly::bench::ownThreadId;
using tessaly::bench::RenderingProcessor;

// One thread's account: CPU nanoseconds and voluntary context switches (each
// a sleep the thread woke from).
struct ThreadAccount
{
    double cpuNs = 0.0;
    double wakes = 0.0;
    std::string name;
};

std::map<long, ThreadAccount> readThreadAccounts()
{
    std::map<long, ThreadAccount> accounts;
    const juce::File tasks("/proc/self/task");
    for (const auto& task : tasks.findChildFiles(juce::File::findDirectories, false))
    {
        const long tid = task.getFileName().getLargeIntValue();
        ThreadAccount account;
        std::ifstream schedstat(task.getChildFile("schedstat").getFullPathName().toStdString());
        schedstat >> account.cpuNs;
        std::ifstream status(task.getChildFile("status").getFullPathName().toStdString());
        for (std::string line; std::getline(status, line);)
        {
            if (line.rfind("Name:", 0) == 0)
                account.name = juce::String(line.substr(5)).trim().toStdString();
            else if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                account.wakes = std::stod(line.substr(24));
        }
        accounts[tid] = account;
    }
    return accounts;
}

// Routes nine modulators each to a parameter of its own: modulators running
// with no note, so that the graph never rests.
int routeNineModulators(TessalyAudioProcessor& processor)
{
    auto* modulation = processor.getModulationManager();
    auto* parameters = processor.getParameterManager();
    int routed = 0, next = 0;
    for (int k = 0; k < 9; ++k)
        for (; next < QXVParameterManager::numParameters; ++next)
            if (parameters->getParameter(next)->isModulatable() && modulation->canAddModulation(next, k))
            {
                modulation->addModulation(next, k, true);
                modulation->setModAmount(next, k, 0.25f);
                ++routed;
                ++next;
                break;
            }
    return routed;
}

// The processor idle with its editor closed: CPU ms per second of the threads
// other than the render thread (together and the message thread alone), the
// message thread's wake-ups per second and the shared service ticker's ticks
// per second, beside the render thread's own CPU ms per second. Patch 0: the
// default one (the graph rests); 1: nine modulators routed, no note.
void BM_ProcessorIdle(benchmark::State& state)
{
    RenderingProcessor rig;
    if (state.range(0) == 1)
        state.counters["routed"] = routeNineModulators(rig.processor);
    tessaly::test::runMessageLoopFor(1000); // start-up work, the first blocks
    const long messageThread = ownThreadId();
    double others = 0.0, message = 0.0, messageWakes = 0.0, render = 0.0, ticks = 0.0, otherWakes = 0.0;
    std::map<std::string, double> byName, wakesByName;
    for (auto _ : state)
    {
        const auto before = readThreadAccounts();
        const auto ticksBefore = QXVServiceTicker::getTickCount();
        const auto start = Clock::now();
        tessaly::bench::runEventLoopFor(5000);
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        const auto after = readThreadAccounts();
        ticks = static_cast<double>(QXVServiceTicker::getTickCount() - ticksBefore) / wall;
        others = message = messageWakes = render = otherWakes = 0.0;
        byName.clear();
        wakesByName.clear();
        for (const auto& [tid, now] : after)
        {
            const auto was = before.find(tid);
            const double cpu = now.cpuNs - (was != before.end() ? was->second.cpuNs : 0.0);
            const double wakes = now.wakes - (was != before.end() ? was->second.wakes : 0.0);
            if (tid == rig.getRenderThreadId())
            {
                render += cpu;
                continue;
            }
            others += cpu;
            if (tid == messageThread)
            {
                message += cpu;
                messageWakes += wakes;
            }
            else
            {
                otherWakes += wakes;
                byName[now.name] += cpu;
                wakesByName[now.name] += wakes;
            }
        }
        others /= wall * 1e6;
        message /= wall * 1e6;
        render /= wall * 1e6;
        messageWakes /= wall;
        otherWakes /= wall;
        for (auto& entry : byName)
            entry.second /= wall * 1e6;
        for (auto& entry : wakesByName)
            entry.second /= wall;
    }
    state.counters["others_cpu_ms_per_s"] = others;
    state.counters["message_thread_cpu_ms_per_s"] = message;
    state.counters["message_thread_wakes_per_s"] = messageWakes;
    state.counters["other_threads_wakes_per_s"] = otherWakes;
    state.counters["service_ticks_per_s"] = ticks;
    state.counters["render_thread_cpu_ms_per_s"] = render;
    state.counters["ratio_to_render"] = render > 0.0 ? others / render : 0.0;
    state.counters["goal_ms_per_s"] = 4.0;
    // The other threads that took CPU or woke: ms/s and wake-ups/s.
    std::string busiest;
    for (const auto& [name, ms] : byName)
        if (ms >= 0.05 || wakesByName[name] >= 0.5)
            busiest += name + " " + juce::String(ms, 2).toStdString() + " ms " +
                       juce::String(wakesByName[name], 1).toStdString() + "/s; ";
    state.SetLabel(busiest);
}
BENCHMARK(BM_ProcessorIdle)->Arg(0)->Arg(1)->ArgName("patch")->Iterations(1)->Unit(benchmark::kSecond);
} // namespace
