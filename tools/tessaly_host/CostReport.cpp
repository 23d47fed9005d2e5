/*
 * Measures what hosting an audio plug-in costs, in two reports that share Loader and
 * readStateFile. runCostReport renders as fast as it can on the calling thread and prints the
 * median CPU time per second of audio for each note count, plus the resident memory of one and of
 * four instances. runLiveCost renders in real time on a second thread while the calling thread
 * pumps messages, then splits the cost by thread from two /proc snapshots. Options are parsed
 * before anything loads, because measuring reads the globals they fill, and plug-ins live only
 * inside a JUCE initialiser scope.
 */
#include "CostReport.h"

#include "IsolatedFolders.h"
#include "core/QXVStateBlob.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;
constexpr int allHeldNoteCounts[] = {0, 1, 8, 16};
// The counts in use, which --notes replaces. measure fills cpuMsPerSecond in this order and print
// reads both lists by the same index, so the list must not change once measuring has begun.
std::vector<int> heldNoteCounts(std::begin(allHeldNoteCounts), std::end(allHeldNoteCounts));
// An odd number, so that the median taken in measure is a run that really happened and not a mean
// of two.
constexpr int runs = 5;
// The state each instance of the first plug-in is given after its prepare (none: its default patch).
juce::MemoryBlock firstPluginState;

// Counts only the calling thread, so time a plug-in spends on worker threads of its own is not in
// renderCost's figure. Two readings can be subtracted only when both come from the same thread.
double threadCpuSeconds()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1.0e-9 * static_cast<double>(t.tv_nsec);
}

double residentMiB()
{
    // statm counts in pages, total size first and resident size second, hence the multiplication
    // by the page size below. With 4096-byte pages, 25600 resident pages are 100 MiB. If the file
    // can't be opened or parsed, the result is 0.
    long pages = 0, resident = 0;
    if (auto* statm = std::fopen("/proc/self/statm", "r"))
    {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The results for one plug-in. measure fills them and print reads them; both memory figures are
// growth over the level before the first instance, not the size of the whole process.
struct Figures
{
    juce::String name;
    std::vector<double> cpuMsPerSecond; // by heldNoteCounts
    double oneInstanceMiB = 0.0;
    double fourInstancesMiB = 0.0;
};

// Finds the plug-in in one file and makes prepared instances of it. Only the format that matches
// the file's extension is registered: VST3 for .vst3, else VST2.
class Loader
{
public:
    explicit Loader(const juce::File& file)
        : path(file.getFullPathName()), vst3(file.hasFileExtension("vst3"))
    {
        if (vst3)
            formats.addFormat(new juce::VST3PluginFormat());
        else
            formats.addFormat(new juce::VSTPluginFormat());
        juce::OwnedArray<juce::PluginDescription> types;
        formats.getFormat(0)->findAllTypesForFile(types, path);
        // A file may hold several plug-ins; the first one listed is used. When there is none, the
        // description stays blank, and that is what found() tests, so callers ask found() before
        // create().
        if (!types.isEmpty())
            description = *types[0];
    }

    bool found() const { return description.fileOrIdentifier.isNotEmpty(); }

    std::unique_ptr<juce::AudioPluginInstance> create(const juce::MemoryBlock& state)
    {
        juce::String error;
        auto plugin = formats.createPluginInstance(description, rate, block, error);
        if (plugin == nullptr)
        {
            std::fprintf(stderr, "tessaly_host cost: %s does not load: %s\n", path.toRawUTF8(),
                         error.toRawUTF8());
            return nullptr;
        }
        // The buses are switched on before prepareToPlay, since a layout is meant to change only
        // while a plug-in is not prepared. The renderers size their buffers from the channel
        // totals that result.
        plugin->enableAllBuses();
        plugin->setRateAndBufferSizeDetails(rate, block);
        plugin->prepareToPlay(rate, block);
        // An empty block means that no state was given, and the instance keeps its default patch.
        // A state that is not taken is only reported on stderr: the instance is still returned and
        // measured with what it holds.
        if (state.getSize() > 0)
        {
            // The plug-in's own blob goes in as its chunk (the hosting classes' state wraps it).
            if (vst3 || !juce::VSTPluginFormat::setChunkData(plugin.get(), state.getData(),
                                                             static_cast<int>(state.getSize()), false))
                std::fprintf(stderr,
                             "tessaly_host cost: the state was not taken (VST2-compatible plug-ins only)\n");
            // A graph rebuild the state asked for finishes on the plug-in's message thread.
            juce::Thread::sleep(500);
        }
        return plugin;
    }

    juce::PluginDescription description;

private:
    juce::String path;
    bool vst3 = false;
    juce::AudioPluginFormatManager formats;
};

// Renders `seconds` of audio with the notes held from the first block; the render thread's CPU ms per second.
double renderCost(juce::AudioPluginInstance& plugin, int notes, double seconds)
{
    // processBlock uses one buffer for input and output, so it needs as many channels as the
    // larger side: 2 inputs and 6 outputs need 6. It never has fewer than two.
    const int channels = std::max(plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer(std::max(2, channels), block);
    juce::MidiBuffer midi;
    const auto run = [&](int blocks)
    {
        for (int b = 0; b < blocks; ++b)
        {
            buffer.clear();
            plugin.processBlock(buffer, midi);
            // The note-ons must reach the plug-in once. Without this clear each block would start
            // the same notes again.
            midi.clear();
        }
    };
    // Up to 16 different keys, 48 to 63, so that no note strikes one already held. No note-off
    // follows: they stay held until the instance goes.
    for (int n = 0; n < notes; ++n)
        midi.addEvent(juce::MidiMessage::noteOn(1, 48 + n, 0.8f), 0);
    // These 40 blocks, 40 * 512 / 48000 = 0.43 s of audio, are not timed. The first of them
    // carries the note-ons, so the cost of starting the notes stays out of the figure.
    run(40);
    // Truncated to whole blocks: 10 s gives 937 of 937.5. The cost is therefore divided by the
    // audio really rendered, 937 * 512 / 48000 = 9.995 s, and not by the seconds asked for.
    const int blocks = static_cast<int>(seconds * rate / block);
    const double start = threadCpuSeconds();
    run(blocks);
    const double audioSeconds = static_cast<double>(blocks) * block / rate;
    return 1000.0 * (threadCpuSeconds() - start) / audioSeconds;
}

// A state file: a state blob as given (either form), else XML, wrapped as one. Empty when neither.
juce::MemoryBlock readStateFile(const juce::File& file)
{
    juce::MemoryBlock blob;
    if (!file.loadFileAsData(blob) || blob.getSize() == 0)
        return {};
    // The magic is tested first because such a blob is usable as it stands. Any other file has to
    // parse as XML; if it does not, the result stays empty, which both callers treat as a usage
    // error.
    if (QXVStateBlob::hasStateMagic(blob.getData(), blob.getSize()))
        return blob;
    juce::MemoryBlock wrapped;
    if (auto xml = juce::parseXML(file))
        juce::AudioProcessor::copyXmlToBinary(*xml, wrapped);
    return wrapped;
}

// Fills the figures for one plug-in, memory first and then CPU. Returns false as soon as the file
// holds no plug-in or an instance fails to load; the figures are then incomplete and must not be
// printed.
bool measure(const juce::File& file, double seconds, Figures& figures, const juce::MemoryBlock& state)
{
    Loader loader(file);
    if (!loader.found())
    {
        std::fprintf(stderr, "tessaly_host cost: no plug-in in %s\n", file.getFullPathName().toRawUTF8());
        return false;
    }
    figures.name = loader.description.name + " (" + loader.description.pluginFormatName + ")";

    // Memory first, before earlier instances' freed memory could be reused.
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
    // Read after the Loader has scanned the file, so what the scan left resident belongs to the
    // baseline and not to the first instance.
    const double before = residentMiB();
    for (int i = 0; i < 4; ++i)
    {
        auto plugin = loader.create(state);
        if (plugin == nullptr)
            return false;
        // A second of rendering without notes makes the instance touch the memory it uses while it
        // runs. Pages that are allocated but not yet touched would not count as resident.
        renderCost(*plugin, 0, 1.0);
        instances.push_back(std::move(plugin));
        // The first instance also bears what is loaded once per process and then shared. print
        // therefore works out the price of a further instance from the other three alone.
        if (i == 0)
            figures.oneInstanceMiB = residentMiB() - before;
    }
    figures.fourInstancesMiB = residentMiB() - before;
    for (auto& plugin : instances)
        plugin->releaseResources();
    // The four instances go before the CPU runs, so that no thread of theirs runs beside the
    // instance being timed.
    instances.clear();
    for (const int notes : heldNoteCounts)
    {
        std::vector<double> results;
        for (int r = 0; r < runs; ++r)
        {
            // Each run gets a fresh instance, so that notes still held from the run before can't
            // add to its cost.
            auto plugin = loader.create(state);
            if (plugin == nullptr)
                return false;
            results.push_back(renderCost(*plugin, notes, seconds));
            plugin->releaseResources();
        }
        std::sort(results.begin(), results.end());
        // The middle of the sorted runs, index 2 of 5. One run slowed by other load moves the mean
        // but not this value.
        figures.cpuMsPerSecond.push_back(results[results.size() / 2]);
    }

    return true;
}

// With a reference, each line also gives the ratio to it: 6 ms against 2 ms prints as 3.00 x. Both
// figures must come from the same heldNoteCounts, as they are matched by index. A reference of
// zero prints no ratio, which avoids dividing by it.
void print(const Figures& f, const Figures* reference)
{
    std::printf("%s\n", f.name.toRawUTF8());
    for (size_t i = 0; i < f.cpuMsPerSecond.size(); ++i)
    {
        std::printf("  %2d held notes: %8.2f ms of render-thread CPU per second of audio", heldNoteCounts[i],
                    f.cpuMsPerSecond[i]);
        if (reference != nullptr && reference->cpuMsPerSecond[i] > 0.0)
            std::printf("  (%.2f x %s%s)", f.cpuMsPerSecond[i] / reference->cpuMsPerSecond[i],
                        reference->name.toRawUTF8(), heldNoteCounts[i] == 0 ? "; goal at most 3 x" : "");
        std::printf("\n");
    }
    // The difference between 16 and 8 notes leaves out the plug-in's fixed cost: 36 ms/s against
    // 20 ms/s gives 2 ms/s for each voice. The size is tested first because a list from --notes
    // may be shorter than the indices used here.
    if (f.cpuMsPerSecond.size() == 4 && heldNoteCounts[2] == 8 && heldNoteCounts[3] == 16)
        std::printf("  each voice from 8 to 16 notes: %.2f ms/s\n",
                    (f.cpuMsPerSecond[3] - f.cpuMsPerSecond[2]) / 8.0);
    // Three instances were added after the first, hence the division by 3: 100 MiB for one and 160
    // MiB for four make 20 MiB for each further one.
    std::printf("  resident memory: 1 instance %.1f MiB, 4 instances %.1f MiB (each further %.1f MiB)\n",
                f.oneInstanceMiB, f.fourInstancesMiB, (f.fourInstancesMiB - f.oneInstanceMiB) / 3.0);
}

int usage()
{
    std::fprintf(stderr,
                 "usage: tessaly_host cost <plug-in> [<plug-in to compare>] [--seconds=N] [--notes=A,B,..]\n"
                 "                         [--state=FILE]\n"
                 "  the render-thread CPU per second of audio of 0, 1, 8 and 16 held notes\n"
                 "  (or the counts given, at most 16; 0 alone profiles the idle block)\n"
                 "  (median of 5 runs of N seconds, default 10) and the resident memory of\n"
                 "  1 and 4 instances, at 48 kHz in 512-sample blocks; --state gives each instance\n"
                 "  of the first plug-in a saved state (a host blob or its XML)\n");
    return 2;
}
} // namespace

// Returns 0 when the figures were printed, 1 when a plug-in could not be measured and 2 for bad
// arguments. argv[1] is the subcommand, so options and files start at index 2 and may come in any
// order.
int runCostReport(int argc, char** argv)
{
    std::vector<juce::File> files;
    double seconds = 10.0;
    for (int i = 2; i < argc; ++i)
    {
        const auto arg = juce::String::fromUTF8(argv[i]);
        if (arg.startsWith("--seconds="))
            seconds = juce::jlimit(0.1, 600.0, arg.fromFirstOccurrenceOf("=", false, false).getDoubleValue());
        else if (arg.startsWith("--notes="))
        {
            // The given counts replace the default list. Empty entries are skipped and the others
            // limited to 0..16, so "1,,99" gives 1 and 16; a list with nothing left is a usage
            // error.
            heldNoteCounts.clear();
            juce::StringArray counts;
            counts.addTokens(arg.fromFirstOccurrenceOf("=", false, false), ",", "");
            for (const auto& count : counts)
                if (count.trim().isNotEmpty())
                    heldNoteCounts.push_back(juce::jlimit(0, 16, count.trim().getIntValue()));
            if (heldNoteCounts.empty())
                return usage();
        }
        else if (arg.startsWith("--state="))
        {
            const auto file = juce::File::getCurrentWorkingDirectory().getChildFile(
                arg.fromFirstOccurrenceOf("=", false, false));
            firstPluginState = readStateFile(file);
            if (firstPluginState.getSize() == 0)
            {
                std::fprintf(stderr, "tessaly_host cost: %s holds no state\n",
                             file.getFullPathName().toRawUTF8());
                return 2;
            }
        }
        else if (arg.startsWith("--"))
            return usage();
        else
            files.push_back(juce::File::getCurrentWorkingDirectory().getChildFile(arg));
    }
    if (files.empty() || files.size() > 2)
        return usage();

    int result = 0;
    {
        // This scope makes sure that every plug-in object is gone before JUCE shuts down. The
        // variable shares its name with the namespace, but juce:: still finds the namespace, since
        // lookup before :: ignores variables.
        const juce::ScopedJuceInitialiser_GUI juce;
        std::vector<Figures> figures(files.size());
        // The state goes to the first plug-in only; the one compared with it runs its default
        // patch. The first failure ends the loop, and nothing is printed then, not even figures
        // already complete.
        for (size_t i = 0; i < files.size() && result == 0; ++i)
            if (!measure(files[i], seconds, figures[i], i == 0 ? firstPluginState : juce::MemoryBlock()))
                result = 1;
        if (result == 0)
        {
            std::printf("tessaly_host cost: 48 kHz, %d-sample blocks, median of %d runs of %.1f s\n", block,
                        runs, seconds);
            print(figures[0], figures.size() > 1 ? &figures[1] : nullptr);
            if (figures.size() > 1)
                print(figures[1], nullptr);
        }
    }
    return result;
}

//==============================================================================
// The live cost: real-time rendering beside a running message loop.
namespace
{
// What one thread of this process has used: CPU seconds (user + system) and
// the times it went to sleep and was woken (its voluntary switches; the
// preemptions, which other load makes, are left out).
struct ThreadUse
{
    // Totals since the thread began when threadUses fills them; runLiveCost also uses the type for
    // rates, with cpu in ms per second and wakeups per second.
    double cpu = 0.0;
    double wakeups = 0.0;
};

// The ThreadUse of each thread of this process, by thread id: the CPU from the
// scheduler's nanosecond count where the kernel gives it, else from the
// clock ticks of stat.
std::map<int, ThreadUse> threadUses()
{
    std::map<int, ThreadUse> uses;
    const double tick = static_cast<double>(::sysconf(_SC_CLK_TCK));
    for (const auto& entry : juce::File("/proc/self/task").findChildFiles(juce::File::findDirectories, false))
    {
        ThreadUse use;
        juce::StringArray schedstat;
        schedstat.addTokens(entry.getChildFile("schedstat").loadFileAsString(), " ", "");
        // The first number of schedstat is the time spent on the CPU. A missing file leaves the
        // list empty, and a zero count also leads to the clock ticks below.
        const double nanoseconds = schedstat.isEmpty() ? 0.0 : schedstat[0].getDoubleValue();
        if (nanoseconds > 0.0)
            use.cpu = 1.0e-9 * nanoseconds;
        else
        {
            const auto stat = entry.getChildFile("stat").loadFileAsString();
            // The fields after the command name (which may hold blanks) in parentheses.
            const auto rest = stat.fromLastOccurrenceOf(")", false, false).trim();
            juce::StringArray fields;
            fields.addTokens(rest, " ", "");
            // state is field 3; utime and stime are fields 14 and 15 of the line.
            if (fields.size() > 12)
                use.cpu = (fields[11].getDoubleValue() + fields[12].getDoubleValue()) / tick;
        }
        juce::StringArray status;
        status.addLines(entry.getChildFile("status").loadFileAsString());
        for (const auto& line : status)
            if (line.startsWith("voluntary_ctxt_switches:"))
                use.wakeups = line.fromFirstOccurrenceOf(":", false, false).trim().getDoubleValue();
        uses[entry.getFileName().getIntValue()] = use;
    }
    return uses;
}

// The ids alone, without the counts of threadUses. runLiveCost takes them before the plug-in
// loads, to tell the host's threads from later ones.
std::vector<int> threadIds()
{
    std::vector<int> ids;
    for (const auto& entry : juce::File("/proc/self/task").findChildFiles(juce::File::findDirectories, false))
        ids.push_back(entry.getFileName().getIntValue());
    return ids;
}

// CPU seconds of another process (user + system), or -1: the scheduler's
// nanosecond counts of its threads where the kernel gives them, else the clock
// ticks of its stat.
double processCpuSeconds(int pid)
{
    // Only threads alive at the moment of reading are summed from schedstat, whereas stat covers
    // the whole process. The -1 comes when stat can't be read either, for example because the
    // process has ended.
    const auto folder = juce::File("/proc/" + juce::String(pid));
    double nanoseconds = 0.0;
    for (const auto& task : folder.getChildFile("task").findChildFiles(juce::File::findDirectories, false))
    {
        juce::StringArray schedstat;
        schedstat.addTokens(task.getChildFile("schedstat").loadFileAsString(), " ", "");
        if (!schedstat.isEmpty())
            nanoseconds += schedstat[0].getDoubleValue();
    }
    if (nanoseconds > 0.0)
        return 1.0e-9 * nanoseconds;
    const auto stat = folder.getChildFile("stat").loadFileAsString();
    const auto rest = stat.fromLastOccurrenceOf(")", false, false).trim();
    juce::StringArray fields;
    fields.addTokens(rest, " ", "");
    if (fields.size() <= 12)
        return -1.0;
    return (fields[11].getDoubleValue() + fields[12].getDoubleValue()) /
           static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// The Xvfb (or other X server) process serving $DISPLAY on this machine, or 0.
int findXServer()
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == 0)
        return 0;
    // The display number without host and screen: ":99.0" gives "99".
    const auto number = juce::String(display)
                            .fromFirstOccurrenceOf(":", false, false)
                            .upToFirstOccurrenceOf(".", false, false);
    for (const auto& entry : juce::File("/proc").findChildFiles(juce::File::findDirectories, false))
    {
        const int pid = entry.getFileName().getIntValue();
        if (pid <= 0)
            continue;
        // /proc files tell no size: read to the end.
        juce::MemoryBlock bytes;
        juce::FileInputStream in(entry.getChildFile("cmdline"));
        if (!in.openedOk() || in.readIntoMemoryBlock(bytes) == 0)
            continue;
        juce::StringArray args;
        const char* data = static_cast<const char*>(bytes.getData());
        // The arguments in cmdline are separated by zero bytes, so each step goes one past the end
        // of the current string.
        for (size_t i = 0; i < bytes.getSize(); i += std::strlen(data + i) + 1)
            args.add(juce::String::fromUTF8(data + i));
        // The program's name without its folder must start with X and one argument must be the
        // display: "/usr/bin/Xvfb :99" matches for display 99. A server started without the
        // display among its arguments is not found, and the report then has no X server line.
        if (args.size() > 1 && args[0].fromLastOccurrenceOf("/", false, false).startsWith("X") &&
            args.contains(":" + number))
            return pid;
    }
    return 0;
}

} // namespace

namespace juce
{
// The framework's own wait for the next event of the message loop (its plug-in
// client's message thread declares it so too).
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
int liveUsage()
{
    std::fprintf(stderr,
                 "usage: tessaly_host live-cost <plug-in> [--seconds=N] [--notes=N] "
                 "[--editor=none|shown|hidden|window]\n"
                 "                              [--page=engine|effects|browser|play] [--state=FILE]\n"
                 "                              [--factory=DIR] [--polling-pump]\n"
                 "  renders in real time (48 kHz, 512-sample blocks) on a thread of its own with N notes\n"
                 "  held while the message loop runs, the editor closed, shown in a window or shown and\n"
                 "  then hidden (unmapped), or (window) the host's window of that size without the editor,\n"
                 "  shown and then hidden, what a hidden editor's cost is set against; after 3 s of\n"
                 "  warm-up, the CPU per second and the wakeups per second of each thread\n"
                 "  (the host's and the plug-in's told apart) over N seconds (default 20), and the CPU\n"
                 "  of the X server of $DISPLAY. The message loop sleeps until its next event, as a\n"
                 "  host's does; --polling-pump runs it as the framework's timed loop does (a poll\n"
                 "  each millisecond), as this report did before. --factory names DIR (it must exist)\n"
                 "  as the factory folder in the settings, so that no card asks for it\n");
    return 2;
}
} // namespace

// Measures one plug-in under a host's conditions. Returns 0 after a report, 1 when the plug-in
// does not load and 2 for bad arguments. It has to run on the process's main thread, because the
// message thread is later recognised by the process id.
int runLiveCost(int argc, char** argv)
{
    if (argc < 3)
        return liveUsage();
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(argv[2]));
    double seconds = 20.0;
    int notes = 0;
    juce::String editorMode = "none";
    int page = -1;
    bool pollingPump = false;
    juce::File factory;
    for (int i = 3; i < argc; ++i)
    {
        const auto arg = juce::String::fromUTF8(argv[i]);
        const auto value = arg.fromFirstOccurrenceOf("=", false, false);
        if (arg.startsWith("--seconds="))
            seconds = juce::jlimit(1.0, 600.0, value.getDoubleValue());
        else if (arg.startsWith("--notes="))
            notes = juce::jlimit(0, 16, value.getIntValue());
        else if (arg.startsWith("--editor=") &&
                 (value == "none" || value == "shown" || value == "hidden" || value == "window"))
            editorMode = value;
        else if (arg.startsWith("--page="))
        {
            const juce::StringArray pages{"engine", "effects", "browser", "play"};
            // The page is stored as its position in this list, so the order matters: "browser" is
            // 2. A name not in the list gives -1, which is refused here because later -1 stands
            // for no page chosen.
            page = pages.indexOf(value);
            if (page < 0)
                return liveUsage();
        }
        else if (arg == "--polling-pump")
            pollingPump = true;
        else if (arg.startsWith("--factory="))
        {
            factory = juce::File::getCurrentWorkingDirectory().getChildFile(value);
            if (!factory.isDirectory())
                return liveUsage();
        }
        else if (arg.startsWith("--state="))
        {
            firstPluginState = readStateFile(juce::File::getCurrentWorkingDirectory().getChildFile(value));
            if (firstPluginState.getSize() == 0)
                return liveUsage();
        }
        else
            return liveUsage();
    }

    // Done before the plug-in is created, so that the file is in place when it starts. The text
    // replaces the whole settings file, so only the attributes set here remain in it.
    if (page >= 0 || factory != juce::File())
    {
        // The page the editor opens on is the stored default page.
        juce::XmlElement xml("GLOBAL_INFO");
        if (page >= 0)
            xml.setAttribute("DEFAULT_VIEW", page);
        if (factory != juce::File())
            xml.setAttribute("FACTORY_FOLDER_PATH", factory.getFullPathName());
        const auto settings = tessaly::isolation::supportFolder().getChildFile("global.settings");
        settings.getParentDirectory().createDirectory();
        settings.replaceWithText(xml.toString());
    }
    int result = 0;
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        // The host's threads, its timer thread among them, are those there before the plug-in loads.
        {
            // Starting a timer makes JUCE create its shared timer thread now. Without this the
            // thread would first appear after the snapshot of hostThreads and be listed as the
            // plug-in's.
            struct Nothing : juce::Timer
            {
                void timerCallback() override {}
            } once;
            once.startTimer(1);
            juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
            once.stopTimer();
        }
        const auto hostThreads = threadIds();
        Loader loader(file);
        auto plugin = loader.found() ? loader.create(firstPluginState) : nullptr;
        if (plugin == nullptr)
            result = 1;
        else
        {
            // Runs the message loop for the given time. Every wait in this function goes through
            // it, since a plain sleep would leave the plug-in's timers and its editor without
            // their messages.
            const auto pump = [pollingPump](double forSeconds)
            {
                const auto end = juce::Time::getMillisecondCounterHiRes() + 1000.0 * forSeconds;
                if (pollingPump)
                {
                    while (juce::Time::getMillisecondCounterHiRes() < end)
                        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
                    return;
                }
                // As a host's main loop does: sleep until an event comes, and a
                // timer of ours comes at the end.
                struct Wake : juce::Timer
                {
                    // Fires once only. A timer that went on would add wakeups of its own to the
                    // count.
                    void timerCallback() override { stopTimer(); }
                } wake;
                wake.startTimer(juce::jmax(1, juce::roundToInt(1000.0 * forSeconds)));
                // With false the call blocks until an event arrives, so the end time is checked
                // only after one was handled. Without the timer above, a quiet plug-in could keep
                // this loop asleep past the end.
                while (juce::Time::getMillisecondCounterHiRes() < end)
                    juce::dispatchNextMessageOnSystemQueue(false);
            };
            std::atomic<bool> rendering{true};
            // Zero until the renderer has started, and no thread has that id. It is read only
            // after several seconds of pumping.
            std::atomic<int> renderTid{0};
            std::thread renderer(
                [&]
                {
                    renderTid = static_cast<int>(::gettid());
                    const int channels =
                        std::max(plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels());
                    juce::AudioBuffer<float> buffer(std::max(2, channels), block);
                    juce::MidiBuffer midi;
                    for (int n = 0; n < notes; ++n)
                        midi.addEvent(juce::MidiMessage::noteOn(1, 48 + n, 0.8f), 0);
                    auto next = std::chrono::steady_clock::now();
                    // One block lasts 512 / 48000 s = 10.67 ms, so the render thread alone should
                    // show about 94 wakeups per second.
                    const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                        std::chrono::duration<double>(block / rate));
                    while (rendering)
                    {
                        buffer.clear();
                        plugin->processBlock(buffer, midi);
                        midi.clear();
                        // The deadline moves on from the last deadline and not from the present
                        // time, so the time spent rendering adds no drift. After a late block the
                        // sleep returns at once until the thread has caught up.
                        next += period;
                        std::this_thread::sleep_until(next);
                    }
                });

            std::unique_ptr<juce::AudioProcessorEditor> editor;
            std::unique_ptr<juce::DocumentWindow> window;
            juce::Component emptyContent;
            if (editorMode == "window")
            {
                // The host's own share of a hidden editor: its window, shown and hidden, with nothing in it.
                emptyContent.setSize(1000, 700);
                window = std::make_unique<juce::DocumentWindow>("Tessaly", juce::Colours::black,
                                                                juce::DocumentWindow::closeButton);
                window->setUsingNativeTitleBar(true);
                window->setContentNonOwned(&emptyContent, true);
                window->setVisible(true);
                // The window stays up for a second before it is hidden, so the hidden state
                // measured is that of a window which was really shown.
                pump(1.0);
                window->setVisible(false);
            }
            else if (editorMode != "none")
            {
                editor.reset(plugin->createEditorIfNeeded());
                if (editor != nullptr)
                {
                    window = std::make_unique<juce::DocumentWindow>("Tessaly", juce::Colours::black,
                                                                    juce::DocumentWindow::closeButton);
                    window->setUsingNativeTitleBar(true);
                    // The window only borrows the editor. The unique_ptr keeps it, which lets the
                    // end of this function destroy the two in a chosen order.
                    window->setContentNonOwned(editor.get(), true);
                    window->setVisible(true);
                    pump(1.0);
                    if (editorMode == "hidden")
                        window->setVisible(false);
                }
            }
            pump(3.0);
            // Found before the first snapshot, because the walk through /proc runs on the message
            // thread and would otherwise be counted as its cost.
            const int xServer = findXServer();
            const auto before = threadUses();
            const double xBefore = xServer > 0 ? processCpuSeconds(xServer) : -1.0;
            pump(seconds);
            const auto after = threadUses();
            const double xAfter = xServer > 0 ? processCpuSeconds(xServer) : -1.0;

            // On Linux the main thread's id equals the process id, which picks out the message
            // thread among the ids from /proc.
            const int messageTid = static_cast<int>(::getpid());
            ThreadUse render, message, other;
            int others = 0;
            juce::String otherLines;
            // Goes by the second snapshot: a thread that ended in between is not counted, and one
            // that began in between counts from zero.
            for (const auto& [tid, use] : after)
            {
                const auto found = before.find(tid);
                const auto earlier = found != before.end() ? found->second : ThreadUse{};
                // Seconds of CPU become milliseconds per second of real time: from 1.5 s to 2.5 s
                // over a 20 s measurement is 50 ms per second.
                const ThreadUse perSecond{1000.0 * (use.cpu - earlier.cpu) / seconds,
                                          (use.wakeups - earlier.wakeups) / seconds};
                if (tid == renderTid.load())
                    render = perSecond;
                else if (tid == messageTid)
                    message = perSecond;
                else
                {
                    other.cpu += perSecond.cpu;
                    other.wakeups += perSecond.wakeups;
                    // Threads that neither ran nor woke get no line in the list. Their zeros are
                    // already in the sums, where they change nothing.
                    if (perSecond.cpu <= 0.0 && perSecond.wakeups <= 0.0)
                        continue;
                    ++others;
                    // Any thread that was not in the early snapshot is labelled as the plug-in's,
                    // whoever started it; the render thread has been taken out above.
                    const bool hosts =
                        std::find(hostThreads.begin(), hostThreads.end(), tid) != hostThreads.end();
                    const auto name = juce::File("/proc/self/task/" + juce::String(tid) + "/comm")
                                          .loadFileAsString()
                                          .trim() +
                                      (hosts ? " (host)" : " (plug-in)");
                    otherLines << juce::String::formatted("      %-22s %7.2f %7.0f\n", name.toRawUTF8(),
                                                          perSecond.cpu, perSecond.wakeups);
                }
            }
            std::printf("tessaly_host live-cost: %s, 48 kHz, %d-sample blocks in real time, %d held notes, "
                        "editor %s%s, %.0f s (CPU ms per second, wakeups per second)\n",
                        loader.description.pluginFormatName.toRawUTF8(), block, notes, editorMode.toRawUTF8(),
                        page >= 0 ? (" on page " + juce::String(page)).toRawUTF8() : "", seconds);
            std::printf("  render thread   %7.2f %7.0f\n  message thread  %7.2f %7.0f\n"
                        "  other threads   %7.2f %7.0f (%d used CPU)\n",
                        render.cpu, render.wakeups, message.cpu, message.wakeups, other.cpu, other.wakeups,
                        others);
            std::printf("    by thread (the host's: there before the plug-in loaded):\n%s",
                        otherLines.toRawUTF8());
            std::printf("  off the render thread %7.2f\n", message.cpu + other.cpu);
            if (xServer > 0 && xBefore >= 0.0 && xAfter >= 0.0)
                std::printf("  X server (pid %d) %7.2f\n", xServer, 1000.0 * (xAfter - xBefore) / seconds);
            // The renderer uses the plug-in and must be joined before anything of it is released.
            // It notices the flag after its current sleep, so the join waits about one block.
            rendering = false;
            renderer.join();
            // The content is detached first, so that the window holds no pointer to the editor or
            // the empty component when they go. The editor in turn must be destroyed before its
            // plug-in.
            if (window != nullptr)
                window->clearContentComponent();
            window.reset();
            editor.reset();
            // Messages posted while the window and the editor closed are handled here, while the
            // plug-in still exists.
            pump(0.3);
            plugin->releaseResources();
            plugin.reset();
        }
    }
    return result;
}
