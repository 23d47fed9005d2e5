// The host-thread mode: the checks of a host that calls the plug-in from its
// own thread, as a Linux host does while no plug-in editor is open. The
// process's main thread only runs the host's message loop (plug-in creation
// and deletion go there, as the hosting layer asks); everything else, state,
// parameters and audio, comes from a separate host thread, and the audio of the
// fuzzing case from a separate audio thread.

#include "HostThreadChecks.h"

#include "EditorWalk.h"
#include "HostReport.h"
#include "RawVst2Module.h"
#include "StandardErrorCapture.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <thread>
#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#endif
#include <tuple>
#include <unistd.h>
#include <vector>

namespace tessaly::host
{
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double deleteLimitMs = 1000.0;

bool underMemoryChecker()
{
#if __has_include(<valgrind/valgrind.h>)
    return RUNNING_ON_VALGRIND != 0;
#else
    return false;
#endif
}

using Instance = std::unique_ptr<juce::AudioPluginInstance>;
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct TimedEvent
{
    int sample;
    juce::MidiMessage message;
};

// The left output of `blocks` blocks with the events at their whole-render
// sample positions. Paced renders deliver blocks at the audio rate, as a host's
// audio callback does, so that work the plug-in defers in wall time lands
// inside the render. `finite` turns false on a non-finite or huge sample.
std::vector<float> render(juce::AudioPluginInstance& plugin, int blocks,
                          const std::vector<TimedEvent>& events, bool paced, bool* finite = nullptr,
                          int samplesPerBlock = blockSize)
{
    const int channels = juce::jmax(2, plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer(channels, samplesPerBlock);
    juce::MidiBuffer midi;
    std::vector<float> left;
    left.reserve(static_cast<size_t>(blocks * samplesPerBlock));
    const auto start = Clock::now();
    const double blockMs = 1000.0 * samplesPerBlock / sampleRate;
    for (int b = 0; b < blocks; ++b)
    {
        if (paced)
        {
            const auto due = start + std::chrono::microseconds(static_cast<long long>(b * blockMs * 1000.0));
            std::this_thread::sleep_until(due);
        }
        buffer.clear();
        midi.clear();
        const int first = b * samplesPerBlock;
        for (const auto& e : events)
            if (e.sample >= first && e.sample < first + samplesPerBlock)
                midi.addEvent(e.message, e.sample - first);
        plugin.processBlock(buffer, midi);
        const auto* data = buffer.getReadPointer(0);
        for (int i = 0; i < samplesPerBlock; ++i)
        {
            if (finite != nullptr && (!std::isfinite(data[i]) || std::abs(data[i]) > 16.0f))
                *finite = false;
            left.push_back(data[i]);
        }
    }
    return left;
}

double rmsOf(const std::vector<float>& x, size_t begin, size_t end)
{
    end = std::min(end, x.size());
    if (end <= begin)
        return 0.0;
    double sum = 0.0;
    for (size_t i = begin; i < end; ++i)
        sum += static_cast<double>(x[i]) * x[i];
    return std::sqrt(sum / static_cast<double>(end - begin));
}

double decibels(double ratio)
{
    return 20.0 * std::log10(std::max(ratio, 1.0e-12));
}

// The fundamental of [begin, end): the mean period between upward crossings of
// the mean, with the crossing points interpolated between samples. The default
// patch's saw crosses its mean upwards once per period.
double pitchOf(const std::vector<float>& x, size_t begin, size_t end)
{
    end = std::min(end, x.size());
    if (end <= begin + 2)
        return 0.0;
    double mean = 0.0;
    for (size_t i = begin; i < end; ++i)
        mean += x[i];
    mean /= static_cast<double>(end - begin);
    double firstCrossing = -1.0, lastCrossing = -1.0;
    int crossings = 0;
    for (size_t i = begin + 1; i < end; ++i)
    {
        const double a = x[i - 1] - mean, b = x[i] - mean;
        if (a < 0.0 && b >= 0.0)
        {
            const double t = static_cast<double>(i - 1) + a / (a - b);
            if (firstCrossing < 0.0)
                firstCrossing = t;
            lastCrossing = t;
            ++crossings;
        }
    }
    if (crossings < 2)
        return 0.0;
    return sampleRate * (crossings - 1) / (lastCrossing - firstCrossing);
}

juce::String hz(double f)
{
    return juce::String(f, 2) + " Hz";
}

// A stream over a memory block, for a component state read past the hosting
// layer (which would wait for the host's own message thread).
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wnon-virtual-dtor")
class BlockStream : public Steinberg::IBStream
{
public:
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override
    {
        if (Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::IBStream::iid) ||
            Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::FUnknown::iid))
        {
            *obj = this;
            addRef();
            return Steinberg::kResultTrue;
        }
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    // Lives on the stack of its user.
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    Steinberg::tresult PLUGIN_API read(void* buffer, Steinberg::int32 numBytes,
                                       Steinberg::int32* numBytesRead) override
    {
        const auto available = static_cast<Steinberg::int64>(data.getSize()) - position;
        const auto n = static_cast<Steinberg::int32>(juce::jlimit<Steinberg::int64>(0, available, numBytes));
        if (n > 0)
            std::memcpy(buffer, static_cast<const char*>(data.getData()) + position, static_cast<size_t>(n));
        position += n;
        if (numBytesRead != nullptr)
            *numBytesRead = n;
        return Steinberg::kResultTrue;
    }
    Steinberg::tresult PLUGIN_API write(void* buffer, Steinberg::int32 numBytes,
                                        Steinberg::int32* numBytesWritten) override
    {
        if (numBytes < 0)
            return Steinberg::kInvalidArgument;
        const auto end = static_cast<size_t>(position) + static_cast<size_t>(numBytes);
        if (end > data.getSize())
            data.setSize(end, true);
        std::memcpy(static_cast<char*>(data.getData()) + position, buffer, static_cast<size_t>(numBytes));
        position += numBytes;
        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;
        return Steinberg::kResultTrue;
    }
    Steinberg::tresult PLUGIN_API seek(Steinberg::int64 pos, Steinberg::int32 mode,
                                       Steinberg::int64* result) override
    {
        const auto size = static_cast<Steinberg::int64>(data.getSize());
        const Steinberg::int64 base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? position : size;
        position = juce::jlimit<Steinberg::int64>(0, size, base + pos);
        if (result != nullptr)
            *result = position;
        return Steinberg::kResultTrue;
    }
    Steinberg::tresult PLUGIN_API tell(Steinberg::int64* pos) override
    {
        if (pos != nullptr)
            *pos = position;
        return Steinberg::kResultTrue;
    }

    juce::MemoryBlock data;
    Steinberg::int64 position = 0;
};
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

// The VST2 effect behind a hosted instance.
struct EffectOf : juce::ExtensionsVisitor
{
    void visitVSTClient(const VSTClient& client) override { effect = client.getAEffectPtr(); }
    void* effect = nullptr;
};

// The VST3 component behind a hosted instance.
struct ComponentOf : juce::ExtensionsVisitor
{
    void visitVST3Client(const VST3Client& client) override
    {
        component = static_cast<Steinberg::Vst::IComponent*>(client.getIComponentPtr());
    }
    Steinberg::Vst::IComponent* component = nullptr;
};

class HostThreadChecks
{
public:
    HostThreadChecks(const juce::File& file, bool vst3, int stageTimeoutSeconds, bool editorCases,
                     int edgeRounds = 0)
        : pluginFile(file), isVst3(vst3), withEditorCases(editorCases), lockEdgeRounds(edgeRounds),
          watchdog(stageTimeoutSeconds)
    {
        if (isVst3)
            formats.addFormat(new juce::VST3PluginFormat());
        else
            formats.addFormat(new juce::VSTPluginFormat());
    }

    // Message thread: finds the plug-in, then runs the checks on the host thread
    // while this thread dispatches the host's messages.
    int run()
    {
        // The plug-in's framework reports failed assertions on the standard
        // error stream; it is kept in a file and read at the end. The host's own
        // framework copy writes the same words, so its lines are marked.
        errorCapture.start();
        const HostLogMarker hostLog;
        const auto started = Clock::now();
        std::printf("tessaly_host: host-thread checks of %s\n", pluginFile.getFullPathName().toRawUTF8());
        watchdog.enter("description");
        juce::OwnedArray<juce::PluginDescription> types;
        formats.getFormat(0)->findAllTypesForFile(types, pluginFile.getFullPathName());
        if (!report.expect(types.size() == 1, "host-thread.description",
                           juce::String(types.size()) + " plug-in type(s)"))
        {
            report.summary(msSince(started) / 1000.0);
            return 1;
        }
        description = *types[0];

        std::atomic<bool> done{false};
        std::thread host(
            [&]
            {
                if (lockEdgeRounds > 0)
                    checkStateAtTheEdgeOfTheLockBound();
                else
                    runOnHostThread();
                done = true;
            });
        while (!done.load())
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
            runCallBetweenRounds();
        }
        host.join();
        // What the instances left to the message loop (deferred work of theirs) runs out.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(100);

        watchdog.enter("log");
        checkLog();
        checkAssertions();
        watchdog.enter("shutdown");
        report.summary(msSince(started) / 1000.0);
        return report.failures() == 0 ? 0 : 1;
    }

private:
    void runOnHostThread()
    {
        const auto defaults = defaultState();
        if (defaults.getSize() == 0)
            return;
        checkRestoredRows();
        checkSetRightAfterRestore(defaults);
        checkSaveRightAfterRestore(defaults);
        checkChordRightAfterRestore(defaults);
        checkRandomisedRoundTrip();
        checkDeleteAfterStateLoads(defaults);
        checkDeleteAfterFuzzing();
        checkDeleteAfterLargeBlock();
        for (const bool editor : {false, true})
        {
            if (editor && !withEditorCases)
                continue;
            checkStateWhileTheMessageThreadWaits(defaults, editor);
            checkMessageThreadAsksWhileAHostThreadSets(editor);
        }
    }

    //==========================================================================
    // Runs `call` on the host's message thread between two rounds of its event
    // loop, as a host runs its own work, and waits for it. Not as a message: a
    // round calls each descriptor's callback that was ready when it began, and
    // the VST3 hosting layer's run loop, deleted with the last instance inside
    // one callback, is still named by the plug-in's callback later in that round.
    void onMessageThread(const std::function<void()>& call)
    {
        std::unique_lock<std::mutex> lock(betweenRoundsMutex);
        betweenRoundsDone.wait(lock, [this] { return betweenRoundsCall == nullptr; });
        betweenRoundsCall = call;
        const auto ticket = ++betweenRoundsAsked;
        betweenRoundsDone.wait(lock, [this, ticket] { return betweenRoundsRun >= ticket; });
    }

    // Message thread, outside any round: runs the call a host thread waits for.
    void runCallBetweenRounds()
    {
        std::function<void()> call;
        {
            const std::lock_guard<std::mutex> lock(betweenRoundsMutex);
            call = betweenRoundsCall;
        }
        if (call == nullptr)
            return;
        call();
        {
            const std::lock_guard<std::mutex> lock(betweenRoundsMutex);
            betweenRoundsCall = nullptr;
            ++betweenRoundsRun;
        }
        betweenRoundsDone.notify_all();
    }

    std::unique_ptr<EditorWindow> openEditor(juce::AudioPluginInstance& plugin, const juce::String& stage)
    {
        std::unique_ptr<EditorWindow> window;
        onMessageThread([&] { window = std::make_unique<EditorWindow>(plugin); });
        // The host's message loop runs while the view attaches and paints.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        report.expect(window->isOpen(), stage + ".editor",
                      window->isOpen() ? "the plug-in's editor is open" : "createEditor returned null");
        return window;
    }

    void closeEditor(std::unique_ptr<EditorWindow>& window)
    {
        if (window != nullptr)
            onMessageThread([&] { window.reset(); });
    }

    // The state as a host's worker thread reads it while the host's message
    // thread waits. JUCE's VST3 hosting would take the host's own message lock
    // (never to come here), so the component's state is read directly and
    // wrapped as that hosting layer wraps it.
    juce::MemoryBlock stateOfWithoutTheHostsMessageThread(juce::AudioPluginInstance& plugin)
    {
        if (!isVst3)
            return stateOf(plugin);
        ComponentOf found;
        plugin.getExtensions(found);
        auto* component = found.component;
        BlockStream stream;
        if (component == nullptr || component->getState(&stream) != Steinberg::kResultTrue)
            return {};
        juce::XmlElement state("VST3PluginState");
        state.createNewChildElement("IComponent")->addTextElement(stream.data.toBase64Encoding());
        juce::MemoryBlock blob;
        juce::AudioProcessor::copyXmlToBinary(state, blob);
        return blob;
    }

    // How many own parameters a state gives otherwise than `expected`, read
    // back through a second instance (made while no editor is open).
    int mismatchesOfState(const juce::MemoryBlock& blob, const std::vector<float>& expected,
                          const juce::String& stage, juce::String& detail)
    {
        auto reader = make(stage + ".reader");
        if (reader == nullptr)
            return -1;
        restore(*reader, blob);
        settleHost();
        int count = 0;
        detail = describeMismatches(*reader, expected, count);
        timedDelete(reader, stage + ".delete-reader");
        return count;
    }

    // The host's message thread waits on the host's own lock (a dispatch
    // mutex) while this host thread, holding it, asks for the state: the
    // instance's first request, then one after the message thread restored a
    // state and the host set values. The call returns in time with the
    // present state: its values and what the restore put in.
    void checkStateWhileTheMessageThreadWaits(const juce::MemoryBlock& defaults, bool withEditor)
    {
        const juce::String name =
            juce::String("blocked-host.") + (withEditor ? "editor-open" : "editor-closed");
        auto plugin = make(name);
        if (plugin == nullptr)
            return;
        std::unique_ptr<EditorWindow> window;
        if (withEditor)
            window = openEditor(*plugin, name);

        // What each request got, checked once the editor is closed again.
        std::vector<std::tuple<juce::String, juce::MemoryBlock, std::vector<float>>> answers;
        const auto askWhileBlocked = [&](const juce::String& check, const std::vector<float>& expected)
        {
            enterStage(check);
            std::atomic<bool> waiting{false};
            {
                std::unique_lock<std::mutex> held(hostMutex);
                juce::MessageManager::callAsync(
                    [this, &waiting]
                    {
                        waiting = true;
                        const std::lock_guard<std::mutex> wait(hostMutex);
                    });
                while (!waiting.load())
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                // The message thread cannot pass the host's lock until this scope
                // ends: a state given here is given without it (a call that waited
                // for it would hang until the stage's watchdog ends the run). The
                // time is shown, not judged: a loaded machine stretches it.
                const auto start = Clock::now();
                const auto blob = stateOfWithoutTheHostsMessageThread(*plugin);
                const auto ms = msSince(start);
                report.expect(blob.getSize() > 0, check + ".time",
                              juce::String(blob.getSize()) + " bytes in " + juce::String(ms, 1) +
                                  " ms while the host's message thread waits");
                answers.emplace_back(check, blob, expected);
            }
        };

        // The first request of the instance's life.
        askWhileBlocked(name + ".first", readValues(*plugin));

        // The message thread restores a state, then the host moves values.
        juce::Random rng(112);
        onMessageThread([&] { restore(*plugin, defaults); });
        for (auto* p : ownParameters(*plugin))
            if (rng.nextInt(9) == 0)
                p->setValue(rng.nextFloat());
        // JUCE's VST3 hosting hands values set on other threads to the plug-in
        // from its message thread only (its state call does it first).
        onMessageThread([&] { stateOf(*plugin); });
        askWhileBlocked(name + ".later", readValues(*plugin));

        closeEditor(window);
        for (const auto& [check, blob, expected] : answers)
        {
            juce::String detail;
            const int mismatches = mismatchesOfState(blob, expected, check, detail);
            report.expect(mismatches == 0, check + ".values",
                          juce::String(mismatches) + " of " + juce::String(expected.size()) +
                              " parameters read otherwise than set" +
                              (detail.isEmpty() ? juce::String() : ": " + detail));
        }
        timedDelete(plugin, name + ".delete");
    }

    // The reverse: a host thread holds the host's lock and sets every value
    // while the host's message thread waits for that lock to ask for the state.
    // The values are set without the message thread, and the state it then
    // gets holds them.
    void checkMessageThreadAsksWhileAHostThreadSets(bool withEditor)
    {
        const juce::String name =
            juce::String("blocked-host.reverse.") + (withEditor ? "editor-open" : "editor-closed");
        auto plugin = make(name);
        if (plugin == nullptr)
            return;
        std::unique_ptr<EditorWindow> window;
        if (withEditor)
            window = openEditor(*plugin, name);
        enterStage(name);
        std::atomic<bool> asked{false};
        std::atomic<double> askMs{0.0};
        juce::MemoryBlock blob;
        std::vector<float> set;
        double setMs = 0.0;
        {
            const std::lock_guard<std::mutex> held(hostMutex);
            juce::MessageManager::callAsync(
                [&]
                {
                    const std::lock_guard<std::mutex> wait(hostMutex);
                    const auto start = Clock::now();
                    blob = stateOf(*plugin);
                    askMs = msSince(start);
                    asked = true;
                });
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            juce::Random rng(1120);
            const auto start = Clock::now();
            for (auto* p : ownParameters(*plugin))
                p->setValue(rng.nextFloat());
            setMs = msSince(start);
            set = readValues(*plugin);
        }
        while (!asked.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        closeEditor(window);
        report.expect(setMs < 2000.0 && askMs.load() < 300.0, name + ".time",
                      juce::String(set.size()) + " values set in " + juce::String(setMs, 1) +
                          " ms while the message thread waits; its state call took " +
                          juce::String(askMs.load(), 1) + " ms (limit 300 ms)");
        juce::String detail;
        const int mismatches = mismatchesOfState(blob, set, name, detail);
        report.expect(mismatches == 0, name + ".values",
                      juce::String(mismatches) + " of " + juce::String(set.size()) +
                          " parameters read otherwise than set" +
                          (detail.isEmpty() ? juce::String() : ": " + detail));
        timedDelete(plugin, name + ".delete");
    }

    //==========================================================================
    // The plug-in's state calls wait for its message thread for a bounded time
    // (stateLockBoundMs). With the editor open the plug-in's messages are
    // delivered on the host's message thread, which here is busy for about that
    // time while a host thread reads the state (VST2: reads and restores in
    // turn, through the effect's dispatcher, since the hosting layer's own
    // lock around each call would hold the plug-in's idle calls, which deliver
    // its messages, until the call ended; the VST3 wrapper takes restores on
    // the host's message thread only, once that thread delivers its messages),
    // so that the wait's time runs out
    // about as the plug-in's message is delivered. The busy spell follows the
    // edge: longer after a call that got the message thread, shorter after one
    // that ended by its time (the plug-in logs that), by a step that halves at
    // each turn down to 20 us. Every round survives, and both outcomes come up.
    void checkStateAtTheEdgeOfTheLockBound()
    {
        const juce::String name = "lock-edge";
        auto plugin = make(name + ".instance");
        if (plugin == nullptr)
            return;
        auto window = openEditor(*plugin, name);
        if (window == nullptr || !window->isOpen())
        {
            closeEditor(window);
            timedDelete(plugin, name + ".delete");
            return;
        }
        const auto chunk = isVst3 ? juce::MemoryBlock() : chunkOf(*plugin);

        double busyMs = stateLockBoundMs, stepMs = 2.0;
        double shortest = busyMs, longest = busyMs;
        int gained = 0, timedOut = 0;
        bool lastEndedByItsTime = false;
        for (int round = 0; round < lockEdgeRounds; ++round)
        {
            const bool reading = isVst3 || round % 2 == 0;
            enterStage(name + "." + juce::String(round) + (reading ? ".read" : ".set"));
            const int endedBefore = callsEndedByTheirTime();
            std::atomic<bool> busy{false}, spellOver{false};
            juce::MessageManager::callAsync(
                [&busy, &spellOver, busyMs]
                {
                    busy = true;
                    std::this_thread::sleep_for(
                        std::chrono::microseconds(static_cast<long>(busyMs * 1000.0)));
                    spellOver = true;
                });
            while (!busy.load())
                std::this_thread::yield();
            if (isVst3)
                stateOfWithoutTheHostsMessageThread(*plugin);
            else if (reading)
                chunkOf(*plugin);
            else
                setChunk(*plugin, chunk);
            while (!spellOver.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // The message thread catches up (a restore that ended by its time is applied there).
            settleHost();
            settleHost();
            const bool endedByItsTime = callsEndedByTheirTime() > endedBefore;
            (endedByItsTime ? timedOut : gained) += 1;
            if (round > 0 && endedByItsTime != lastEndedByItsTime)
                stepMs = std::max(0.02, stepMs / 2.0);
            lastEndedByItsTime = endedByItsTime;
            busyMs = std::max(1.0, busyMs + (endedByItsTime ? -stepMs : stepMs));
            shortest = std::min(shortest, busyMs);
            longest = std::max(longest, busyMs);
        }
        report.expect(gained > lockEdgeRounds / 10 && timedOut > lockEdgeRounds / 10, name + ".rounds",
                      juce::String(lockEdgeRounds) +
                          " state calls while the host's message thread was busy for " +
                          juce::String(shortest, 2) + " to " + juce::String(longest, 2) + " ms (the bound " +
                          juce::String(stateLockBoundMs) + " ms): " + juce::String(gained) +
                          " got the message thread, " + juce::String(timedOut) + " ended by their time");
        closeEditor(window);
        timedDelete(plugin, name + ".delete");
    }

    // The VST2 effect's own state, read and set through its dispatcher.
    static juce::MemoryBlock chunkOf(juce::AudioPluginInstance& plugin)
    {
        EffectOf found;
        plugin.getExtensions(found);
        const auto chunk = readRawVst2Chunk(found.effect);
        return juce::MemoryBlock(chunk.data(), chunk.size());
    }

    static void setChunk(juce::AudioPluginInstance& plugin, const juce::MemoryBlock& chunk)
    {
        EffectOf found;
        plugin.getExtensions(found);
        writeRawVst2Chunk(found.effect, chunk.getData(), chunk.getSize());
    }

    // The plug-in's log lines of state calls that ended by their time.
    static int callsEndedByTheirTime()
    {
        return countOccurrences(logFile().loadFileAsString(),
                                "while the message thread does not answer within");
    }

    static int countOccurrences(const juce::String& text, const juce::String& words)
    {
        int count = 0;
        for (int at = text.indexOf(words); at >= 0; at = text.indexOf(at + words.length(), words))
            ++count;
        return count;
    }

    static juce::File logFile()
    {
        const char* supportDir = std::getenv("TESSALY_SUPPORT_DIR");
        return juce::File(juce::String::fromUTF8(supportDir != nullptr ? supportDir : ""))
            .getChildFile("Logs/Tessaly.log");
    }

    //==========================================================================
    // The watchdog's stage, also written to the captured error stream so that an
    // assertion there names the stage it came in.
    void enterStage(const juce::String& stage)
    {
        watchdog.enter(stage);
        std::fprintf(stderr, "stage: %s\n", stage.toRawUTF8());
        std::fflush(stderr);
    }

    Instance make(const juce::String& stage)
    {
        enterStage(stage);
        juce::String error;
        // Off the message thread the hosting layer creates the instance there and waits.
        auto plugin = formats.createPluginInstance(description, sampleRate, blockSize, error);
        if (plugin == nullptr)
        {
            report.fail(stage, "createPluginInstance failed: " + error);
            return nullptr;
        }
        plugin->enableAllBuses();
        plugin->prepareToPlay(sampleRate, blockSize);
        return plugin;
    }

    // Deletes the instance and reports how long the host waited for it.
    void timedDelete(Instance& plugin, const juce::String& check)
    {
        enterStage(check);
        plugin->releaseResources();
        // The hosting layers run the plug-in's teardown on the host's message
        // thread in any case; what they leave to the deleting thread is their own.
        // The VST2 one's instance is itself an AsyncUpdater that it never cancels:
        // a display update the plug-in asked for just before is still pending on
        // the host's message thread, and deleting it here would trip the host's own
        // framework assertion, so the host holds that thread's lock for it. The
        // VST3 one's instance owns a timer that hands values to the plug-in on the
        // host's message thread: destroyed on another thread, a tick already under
        // way runs on freed memory, so the host deletes it on its message thread
        // (between two rounds of its loop, see onMessageThread).
        std::unique_ptr<juce::MessageManagerLock> hostLock;
        if (!isVst3)
            hostLock = std::make_unique<juce::MessageManagerLock>();
        const auto start = Clock::now();
        if (isVst3)
            onMessageThread([&] { plugin.reset(); });
        else
            plugin.reset();
        const auto ms = msSince(start);
        hostLock.reset();
        // Under the memory checker every call runs many times slower: the time is shown, not judged.
        if (underMemoryChecker())
            report.pass(check, juce::String(ms, 1) + " ms (not judged under the memory checker)");
        else
            report.expect(ms < deleteLimitMs, check, juce::String(ms, 1) + " ms (limit 1000 ms)");
    }

    static juce::MemoryBlock stateOf(juce::AudioPluginInstance& plugin)
    {
        juce::MemoryBlock blob;
        plugin.getStateInformation(blob);
        return blob;
    }

    static void restore(juce::AudioPluginInstance& plugin, const juce::MemoryBlock& blob)
    {
        plugin.setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
    }

    // The host's own message thread catches up with what the restore asked of
    // it: the VST3 plug-in's controller asks the host to read every value again
    // (a restart with "values changed"), which the hosting layer does later on
    // its message thread, writing over a value the host thread set meanwhile
    // without a notice. A host that makes both calls on one thread never sees
    // that interleaving.
    static void settleHost()
    {
        std::atomic<bool> done{false};
        juce::MessageManager::callAsync([&done] { done = true; });
        while (!done.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    // The plug-in's own parameters, as the host lists them first.
    static juce::Array<juce::AudioProcessorParameter*> ownParameters(juce::AudioPluginInstance& plugin)
    {
        juce::Array<juce::AudioProcessorParameter*> result;
        for (auto* p : plugin.getParameters())
            if (result.size() < numOwnParameters)
                result.add(p);
        return result;
    }

    static std::vector<float> readValues(juce::AudioPluginInstance& plugin)
    {
        std::vector<float> values;
        for (auto* p : ownParameters(plugin))
            values.push_back(p->getValue());
        return values;
    }

    static juce::AudioProcessorParameter* parameterNamed(juce::AudioPluginInstance& plugin,
                                                         const juce::String& name)
    {
        for (auto* p : ownParameters(plugin))
            if (p->getName(100) == name)
                return p;
        return nullptr;
    }

    // Half a normalised step of a stepped parameter, else a small tolerance.
    static float toleranceOf(const juce::AudioProcessorParameter& p)
    {
        const int steps = p.getNumSteps();
        if (steps > 1 && steps < 0x7fffffff)
            return 0.5f / static_cast<float>(steps - 1) + 1.0e-5f;
        return 1.0e-4f;
    }

    // How many of `expected` the host reads differently, and the first few by name.
    juce::String describeMismatches(juce::AudioPluginInstance& plugin, const std::vector<float>& expected,
                                    int& count)
    {
        count = 0;
        juce::String names;
        const auto parameters = ownParameters(plugin);
        for (int i = 0; i < parameters.size() && i < static_cast<int>(expected.size()); ++i)
        {
            const float value = parameters[i]->getValue();
            if (std::abs(value - expected[static_cast<size_t>(i)]) > toleranceOf(*parameters[i]))
            {
                if (++count <= 4)
                    names << parameters[i]->getName(60) << " reads " << juce::String(value, 4) << ", saved "
                          << juce::String(expected[static_cast<size_t>(i)], 4) << "; ";
            }
        }
        return names;
    }

    juce::MemoryBlock defaultState()
    {
        auto plugin = make("host-thread.default-state");
        if (plugin == nullptr)
            return {};
        report.expect(plugin->getParameters().size() >= numOwnParameters, "host-thread.parameters",
                      juce::String(plugin->getParameters().size()) + " host parameters, the first " +
                          juce::String(numOwnParameters) + " the plug-in's own");
        auto blob = stateOf(*plugin);
        report.expect(blob.getSize() > 0, "host-thread.default-state",
                      juce::String(blob.getSize()) + " bytes");
        timedDelete(plugin, "host-thread.delete-fresh");
        return blob;
    }

    //==========================================================================
    // 57 rows of the amp envelope, Osc A, glide, both filters and two effect
    // slots, saved and restored into a second instance.
    void checkRestoredRows()
    {
        auto first = make("restore.rows.first");
        if (first == nullptr)
            return;
        // Groups in turn, each up to its share, the last one filling up to 57 rows;
        // levels and gains stay, so that both instances are heard.
        const std::vector<std::pair<juce::String, int>> groups = {
            {"Amp Env ", 10},        {"Global Glide", 1},      {"Filter 1 ", 6}, {"Filter 2 ", 6},
            {"Tarvo Chorus A ", 10}, {"Nimbrel Delay B ", 10}, {"Osc A ", 57},   {"Osc B ", 57}};
        const auto audible = [](const juce::String& name)
        {
            for (const char* word :
                 {"Level", "Sustain", "Gain", "Volume", "Input", "Output", "Mix", "Cutoff"})
                if (name.contains(word))
                    return false;
            return true;
        };
        int changed = 0;
        for (const auto& [prefix, wanted] : groups)
        {
            int taken = 0;
            for (auto* p : ownParameters(*first))
            {
                const auto name = p->getName(100);
                if (taken >= wanted || changed >= 57 || !name.startsWith(prefix) || !audible(name))
                    continue;
                // A moderate step away from the default, towards the middle.
                const float golden = std::fmod(0.618034f * static_cast<float>(changed + 1), 1.0f);
                const float step = 0.08f + 0.1f * golden;
                const float base = p->getDefaultValue();
                p->setValue(base < 0.5f ? base + step : base - step);
                ++taken;
                ++changed;
            }
        }
        // Every note at the same start phase, so that the two instances' audio can be compared.
        for (const char* name : {"Osc A Random Phase", "Osc B Random Phase"})
            if (auto* random = parameterNamed(*first, name))
                random->setValue(0.0f);
        render(*first, 2, {}, false);
        const auto saved = readValues(*first);
        const auto blob = stateOf(*first);

        auto second = make("restore.rows.second");
        if (second == nullptr)
            return;
        enterStage("restore.rows");
        restore(*second, blob);
        int mismatches = 0;
        auto detail = describeMismatches(*second, saved, mismatches);
        report.expect(changed == 57 && mismatches == 0, "restore.rows.at-once",
                      juce::String(changed) + " rows changed; " + juce::String(mismatches) + " of " +
                          juce::String(saved.size()) + " parameters read otherwise right after the restore" +
                          (detail.isEmpty() ? juce::String() : ": " + detail));

        // Two seconds later (the host's message loop and the plug-in's running)
        // the values still hold.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        detail = describeMismatches(*second, saved, mismatches);
        report.expect(mismatches == 0, "restore.rows.after-2s",
                      juce::String(mismatches) + " parameters read otherwise" +
                          (detail.isEmpty() ? juce::String() : ": " + detail));

        // Both instances play the same note alike.
        const std::vector<TimedEvent> note = {
            {0, juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(100))}};
        const auto a = render(*first, 48, note, false);
        const auto b = render(*second, 48, note, false);
        const double levelA = rmsOf(a, 2048, a.size()), levelB = rmsOf(b, 2048, b.size());
        const double difference = std::abs(decibels(levelA) - decibels(levelB));
        report.expect(levelA > 1.0e-3 && difference < 1.0, "restore.rows.audio",
                      "level " + juce::String(decibels(levelA), 2) + " dBFS against " +
                          juce::String(decibels(levelB), 2) + " dBFS in the restored instance");
        timedDelete(second, "restore.rows.delete-second");
        timedDelete(first, "restore.rows.delete-first");
    }

    // A value the host sets right after a restore stands: Osc A an octave up
    // plays note 69 at 880 Hz.
    void checkSetRightAfterRestore(const juce::MemoryBlock& defaults)
    {
        auto plugin = make("restore.then-octave");
        if (plugin == nullptr)
            return;
        auto* octave = parameterNamed(*plugin, "Osc A Octave");
        if (!report.expect(octave != nullptr, "restore.then-octave.parameter", "\"Osc A Octave\""))
            return;
        restore(*plugin, defaults);
        settleHost();
        octave->setValue(5.0f / 8.0f); // -4 ... 4 in steps of 1: +1
        const juce::String text = octave->getCurrentValueAsText();
        // Half a second paced as a host's audio callback, the note held throughout.
        const auto out =
            render(*plugin, 48, {{0, juce::MidiMessage::noteOn(1, 69, static_cast<juce::uint8>(100))}}, true);
        const double pitch = pitchOf(out, out.size() - 9600, out.size());
        report.expect(std::abs(pitch - 880.0) < 880.0 * 0.01, "restore.then-octave",
                      "Osc A Octave reads \"" + text + "\"; note 69 plays " + hz(pitch) +
                          " over the last 200 ms (880 Hz expected)");
        timedDelete(plugin, "restore.then-octave.delete");
    }

    // A value the host sets right after a restore is what the next save holds.
    void checkSaveRightAfterRestore(const juce::MemoryBlock& defaults)
    {
        auto plugin = make("restore.then-attack");
        if (plugin == nullptr)
            return;
        auto* attack = parameterNamed(*plugin, "Amp Env Attack");
        if (!report.expect(attack != nullptr, "restore.then-attack.parameter", "\"Amp Env Attack\""))
            return;
        restore(*plugin, defaults);
        settleHost();
        // The value that shows "5.00 ms", found as a host's user finds it: by moving the control.
        const auto shownMs = [&](float v)
        {
            attack->setValue(v);
            const auto text = attack->getCurrentValueAsText() + " " + attack->getLabel();
            return text.getDoubleValue() * (text.contains("ms") ? 1.0 : 1000.0);
        };
        float low = 0.0f, high = 1.0f;
        for (int i = 0; i < 40; ++i)
        {
            const float middle = 0.5f * (low + high);
            (shownMs(middle) < 5.0 ? low : high) = middle;
        }
        if (std::abs(shownMs(high) - 5.0) > 1.0e-3)
            shownMs(low);
        const auto shown = attack->getCurrentValueAsText();
        render(*plugin, 8, {}, true);
        const auto saved = stateOf(*plugin);

        auto reader = make("restore.then-attack.reader");
        if (reader == nullptr)
            return;
        restore(*reader, saved);
        auto* readBack = parameterNamed(*reader, "Amp Env Attack");
        const auto text = readBack != nullptr ? readBack->getCurrentValueAsText() : juce::String();
        report.expect(shown.startsWith("5.00") && text == shown, "restore.then-attack",
                      "the host shows \"" + shown + "\"; the saved state restores \"" + text + "\"");
        timedDelete(reader, "restore.then-attack.delete-reader");
        timedDelete(plugin, "restore.then-attack.delete");
    }

    // A chord started right after a restore plays at full level from its first block.
    void checkChordRightAfterRestore(const juce::MemoryBlock& defaults)
    {
        std::vector<TimedEvent> chord;
        for (const int note : {48, 52, 55, 59, 60, 64, 67, 71})
            chord.push_back({0, juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(100))});

        // Osc A starts every note at the same phase, so that two renders of the
        // chord can be compared block by block.
        const auto withFixedPhase = [this](juce::AudioPluginInstance& p)
        {
            if (auto* random = parameterNamed(p, "Osc A Random Phase"))
                random->setValue(0.0f);
        };
        auto reference = make("restore.then-chord.reference");
        if (reference == nullptr)
            return;
        restore(*reference, defaults);
        // The hosting layer's late re-read of every value would otherwise
        // write the restored random phase over the fixed one now and then.
        settleHost();
        withFixedPhase(*reference);
        render(*reference, 2, {}, false);
        const auto fixedPhase = stateOf(*reference);
        const auto expected = render(*reference, 48, chord, false);
        timedDelete(reference, "restore.then-chord.delete-reference");

        auto plugin = make("restore.then-chord");
        if (plugin == nullptr)
            return;
        // The host has been running: the restore comes between audio blocks.
        render(*plugin, 8, {}, true);
        restore(*plugin, fixedPhase);
        const auto out = render(*plugin, 48, chord, true);

        // Block by block (the first one alone), then in 50 ms windows.
        juce::String detail;
        double worst = 0.0;
        const auto compare = [&](size_t begin, size_t end, const juce::String& what)
        {
            const double ref = rmsOf(expected, begin, end), got = rmsOf(out, begin, end);
            const double db = decibels(got) - decibels(ref);
            if (std::abs(db) > std::abs(worst))
                worst = db;
            // A fade-in over the first block would take some 17 dB.
            if (std::abs(db) > 1.0 && detail.length() < 200)
                detail << what << " " << juce::String(db, 2) << " dB; ";
        };
        compare(0, static_cast<size_t>(blockSize), "first block");
        for (size_t begin = 0; begin + 2400 <= out.size(); begin += 2400)
            compare(begin, begin + 2400, "at " + juce::String(static_cast<int>(begin / 48)) + " ms");
        report.expect(rmsOf(expected, 0, static_cast<size_t>(blockSize)) > 1.0e-3 && detail.isEmpty(),
                      "restore.then-chord",
                      detail.isEmpty()
                          ? "8 notes at the level of a fresh instance from the first block (worst " +
                                juce::String(worst, 2) + " dB)"
                          : detail);
        timedDelete(plugin, "restore.then-chord.delete");
    }

    // Every parameter randomised, saved, randomised again and restored.
    void checkRandomisedRoundTrip()
    {
        auto plugin = make("state.randomised");
        if (plugin == nullptr)
            return;
        juce::Random rng(62);
        const auto randomise = [&]
        {
            for (auto* p : ownParameters(*plugin))
                p->setValue(rng.nextFloat());
        };
        randomise();
        const auto saved = readValues(*plugin);
        const auto blob = stateOf(*plugin);
        randomise();
        restore(*plugin, blob);
        settleHost();
        int mismatches = 0;
        const auto detail = describeMismatches(*plugin, saved, mismatches);
        report.expect(mismatches == 0, "state.randomised",
                      juce::String(mismatches) + " of " + juce::String(saved.size()) +
                          " parameters read otherwise than saved" +
                          (detail.isEmpty() ? juce::String() : ": " + detail));
        timedDelete(plugin, "state.randomised.delete");
    }

    // 200 state loads while the host does not process (it had before), then delete.
    void checkDeleteAfterStateLoads(const juce::MemoryBlock& defaults)
    {
        auto plugin = make("teardown.state-loads");
        if (plugin == nullptr)
            return;
        render(*plugin, 8, {{0, juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(100))}}, true);
        const auto start = Clock::now();
        for (int i = 0; i < 200; ++i)
            restore(*plugin, defaults);
        report.info("teardown.state-loads.time",
                    "200 loads without processing took " + juce::String(msSince(start), 0) + " ms");
        timedDelete(plugin, "teardown.state-loads");
    }

    // Every parameter set ten times while audio runs on its own thread, then delete.
    void checkDeleteAfterFuzzing()
    {
        auto plugin = make("teardown.fuzz");
        if (plugin == nullptr)
            return;
        std::atomic<bool> stop{false};
        std::atomic<bool> finite{true};
        std::thread audio(
            [&]
            {
                bool ok = true;
                std::vector<TimedEvent> notes = {
                    {0, juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(100))},
                    {100, juce::MidiMessage::noteOn(1, 67, static_cast<juce::uint8>(90))}};
                while (!stop.load())
                    render(*plugin, 1, notes, false, &ok);
                finite = ok;
            });
        juce::Random rng(6210);
        const auto parameters = ownParameters(*plugin);
        for (int round = 0; round < 10; ++round)
            for (auto* p : parameters)
                p->setValue(rng.nextFloat());
        stop = true;
        audio.join();
        report.expect(finite.load(), "teardown.fuzz.audio", finite.load() ? "finite output" : "bad samples");
        timedDelete(plugin, "teardown.fuzz");
    }

    // One block of twice the prepared size, then delete.
    void checkDeleteAfterLargeBlock()
    {
        auto plugin = make("teardown.large-block");
        if (plugin == nullptr)
            return;
        bool finite = true;
        const auto out =
            render(*plugin, 1, {{0, juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(100))}}, false,
                   &finite, blockSize * 2);
        report.expect(finite && rmsOf(out, 0, out.size()) > 1.0e-4, "teardown.large-block.audio",
                      "a block of " + juce::String(blockSize * 2) + " samples rendered, level " +
                          juce::String(decibels(rmsOf(out, 0, out.size())), 1) + " dBFS");
        timedDelete(plugin, "teardown.large-block");
    }

    //==========================================================================
    // The plug-in's log holds no ERROR line.
    void checkLog()
    {
        const auto log = logFile();
        juce::StringArray lines;
        lines.addLines(log.loadFileAsString());
        int unreachable = 0;
        const auto bad = errorLinesOf(lines, unreachable);
        report.expect(lines.size() > 0 && bad.isEmpty(), "host-thread.log",
                      lines.isEmpty() ? "no log at " + log.getFullPathName()
                      : bad.isEmpty()
                          ? juce::String(lines.size()) + " lines, no ERROR (" + juce::String(unreachable) +
                                " lines of unreachable back-end requests)"
                          : juce::String(bad.size()) + " lines, the first: " + bad[0]);
    }

    // No framework assertion of the plug-in's. The host's own hosting layer
    // asserts that it is called on its message thread, which this mode does
    // not do on purpose; those lines are counted apart.
    void checkAssertions()
    {
        const auto found = AssertionLines::sort(errorCapture.finish(), "start-up");
        const auto& plugin = found.plugin;
        const auto& hostOther = found.hostOther;
        const int hostSide = found.hostSide;
        report.expect(plugin.isEmpty(), "host-thread.assertions",
                      plugin.isEmpty()
                          ? "none of the plug-in's (" + juce::String(hostSide) +
                                " of the host's hosting layer, called off its message thread" +
                                (hostOther.isEmpty() ? juce::String()
                                                     : ", among them " + hostOther.joinIntoString(", ")) +
                                ")"
                          : "the plug-in's framework asserted at " + plugin.joinIntoString(", "));
    }

    static constexpr int numOwnParameters = 1533;
    // How long the plug-in's state calls wait for its message thread.
    static constexpr int stateLockBoundMs = 250;
    StandardErrorCapture errorCapture;

    juce::File pluginFile;
    bool isVst3;
    bool withEditorCases;
    int lockEdgeRounds;
    // The host's own lock, as a host's dispatch mutex.
    std::mutex hostMutex;
    // The call a host thread waits for the message thread to run between rounds.
    std::mutex betweenRoundsMutex;
    std::condition_variable betweenRoundsDone;
    std::function<void()> betweenRoundsCall;
    std::uint64_t betweenRoundsAsked = 0, betweenRoundsRun = 0;
    Watchdog watchdog;
    Report report;
    juce::AudioPluginFormatManager formats;
    juce::PluginDescription description;
};
} // namespace

int runHostThreadChecks(const juce::File& plugin, bool isVst3, int stageTimeoutSeconds, bool editorCases)
{
    HostThreadChecks checks(plugin, isVst3, stageTimeoutSeconds, editorCases);
    return checks.run();
}

int runLockEdgeRounds(const juce::File& plugin, bool isVst3, int stageTimeoutSeconds, int rounds)
{
    HostThreadChecks checks(plugin, isVst3, stageTimeoutSeconds, true, rounds);
    return checks.run();
}

int runExitWithLiveInstances(const juce::StringArray& plugins)
{
    juce::AudioPluginFormatManager formats;
    formats.addFormat(new juce::VST3PluginFormat());
    formats.addFormat(new juce::VSTPluginFormat());
    // Deliberately never deleted: the process ends with them loaded.
    auto* live = new std::vector<Instance>();
    for (const auto& path : plugins)
    {
        const bool vst3 = path.endsWithIgnoreCase(".vst3");
        auto* format = formats.getFormat(vst3 ? 0 : 1);
        juce::OwnedArray<juce::PluginDescription> types;
        format->findAllTypesForFile(types, path);
        if (types.size() != 1)
        {
            std::printf("[FAIL] exit-live: no plug-in in %s\n", path.toRawUTF8());
            return 1;
        }
        juce::String error;
        auto plugin = formats.createPluginInstance(*types[0], sampleRate, blockSize, error);
        if (plugin == nullptr)
        {
            std::printf("[FAIL] exit-live: %s\n", error.toRawUTF8());
            return 1;
        }
        plugin->prepareToPlay(sampleRate, blockSize);
        std::vector<TimedEvent> chord;
        for (const int note : {48, 55, 60, 64})
            chord.push_back({0, juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(100))});
        bool finite = true;
        const auto out = render(*plugin, 20, chord, false, &finite);
        if (!finite || rmsOf(out, 0, out.size()) < 1.0e-4)
        {
            std::printf("[FAIL] exit-live: %s played no sound\n", path.toRawUTF8());
            return 1;
        }
        live->push_back(std::move(plugin));
    }
    // The host's audio thread goes on rendering (as a host's engine does when
    // its process is told to end), and background work of the instances
    // (content jobs, timers, their message thread) still runs.
    std::thread(
        [live]
        {
            for (;;)
                for (auto& plugin : *live)
                    render(*plugin, 1, {}, true);
        })
        .detach();
    // The host's own thread moves a control and saves the project, then the
    // host exits (its audio thread still running).
    std::atomic<bool> saved{false};
    std::thread saver(
        [live, &saved]
        {
            for (int round = 0; round < 3; ++round)
                for (auto& plugin : *live)
                {
                    if (auto* p = plugin->getParameters()[round])
                        p->setValue(static_cast<float>(round + 2) / 7.0f);
                    juce::MemoryBlock blob;
                    plugin->getStateInformation(blob);
                }
            saved = true;
        });
    while (!saved.load())
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    saver.join();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
    std::printf("[PASS] exit-live: %d instance(s) playing; exiting without unloading\n",
                static_cast<int>(live->size()));
    std::fflush(stdout);
    std::exit(0);
}
} // namespace tessaly::host
