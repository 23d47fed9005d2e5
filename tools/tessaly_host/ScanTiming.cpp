/*
 * Measures how long a plug-in file takes to scan, using a new process for each run so that nothing
 * loaded by one run shortens the next. The timing command restarts this same executable with
 * "scan-once" and the plug-in path, and the child prints one result line to standard output. The
 * parent parses that line, so the printed format and the parser must change together. It then
 * reports a median per plug-in.
 */
#include "ScanTiming.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
// Resolves a relative argument against the working directory; an absolute path is kept as it is.
juce::File fileOf(const char* arg)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(arg));
}

// Milliseconds of one scan in a fresh process, or a negative number when it failed.
double scanInFreshProcess(const juce::File& plugin, juce::String& error)
{
    juce::ChildProcess child;
    const juce::StringArray command{
        juce::File::getSpecialLocation(juce::File::currentExecutableFile).getFullPathName(), "scan-once",
        plugin.getFullPathName()};
    if (!child.start(command, juce::ChildProcess::wantStdOut))
    {
        error = "could not start " + command.joinIntoString(" ");
        return -1.0;
    }
    const auto output = child.readAllProcessOutput();
    child.waitForProcessToFinish(60000);
    // Takes the last match, so text the plug-in printed earlier is skipped. For "scan_ms=12.34
    // types=1" the time is 12.34; "types=0" counts as a failure.
    const auto line = output.fromLastOccurrenceOf("scan_ms=", true, false);
    if (!line.startsWith("scan_ms=") || line.fromFirstOccurrenceOf("types=", false, false).getIntValue() < 1)
    {
        error = "no plug-in found: " + output.trim().getLastCharacters(300);
        return -1.0;
    }
    return line.fromFirstOccurrenceOf("scan_ms=", false, false).getDoubleValue();
}

// Needs at least one value. It sorts its own copy, so the caller's run order stays. For 4, 1, 3, 2
// the result is 0.5 * (2 + 3) = 2.5.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const auto n = values.size();
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}
} // namespace

int runScanOnce(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const auto plugin = fileOf(argv[2]);
    const juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<juce::AudioPluginFormat> format;
    if (plugin.hasFileExtension("vst3"))
        format = std::make_unique<juce::VST3PluginFormat>();
    else
        format = std::make_unique<juce::VSTPluginFormat>();
    juce::OwnedArray<juce::PluginDescription> types;
    // The clock starts after JUCE and the format object are set up, so only the scan call is
    // timed.
    const auto start = std::chrono::steady_clock::now();
    format->findAllTypesForFile(types, plugin.getFullPathName());
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("scan_ms=%.2f types=%d\n", ms, types.size());
    std::fflush(stdout);
    return types.isEmpty() ? 1 : 0;
}

int runScanTiming(int argc, char** argv)
{
    int runs = 5;
    juce::Array<juce::File> plugins;
    for (int i = 2; i < argc; ++i)
    {
        // A count that is not a number becomes 0 and is raised to 1, so each plug-in has a time
        // for the median.
        if (std::strncmp(argv[i], "--runs=", 7) == 0)
            runs = juce::jlimit(1, 100, std::atoi(argv[i] + 7));
        else
            plugins.add(fileOf(argv[i]));
    }
    if (plugins.isEmpty() || plugins.size() > 2)
    {
        std::fprintf(stderr, "usage: tessaly_host scan <plug-in> [<plug-in to compare>] [--runs=N]\n");
        return 2;
    }
    const juce::ScopedJuceInitialiser_GUI juce;
    std::vector<double> medians;
    // The runs of the plug-ins alternate, so that both meet the same machine.
    std::vector<std::vector<double>> times(static_cast<std::size_t>(plugins.size()));
    for (int r = 0; r < runs; ++r)
        for (int p = 0; p < plugins.size(); ++p)
        {
            juce::String error;
            const double ms = scanInFreshProcess(plugins[p], error);
            // One failed run ends the whole command, with no medians printed.
            if (ms < 0.0)
            {
                std::fprintf(stderr, "scan of %s failed: %s\n", plugins[p].getFullPathName().toRawUTF8(),
                             error.toRawUTF8());
                return 1;
            }
            times[static_cast<std::size_t>(p)].push_back(ms);
        }
    for (int p = 0; p < plugins.size(); ++p)
    {
        const auto& t = times[static_cast<std::size_t>(p)];
        juce::String list;
        for (const double ms : t)
            list << juce::String(ms, 1) << " ";
        medians.push_back(median(t));
        std::printf("scan %s: median %.1f ms of %d fresh processes (%s)\n",
                    plugins[p].getFileName().toRawUTF8(), medians.back(), runs, list.trim().toRawUTF8());
    }
    // First over second: 30 ms against 20 ms prints 1.50, so above 1 the first plug-in is slower.
    if (medians.size() == 2)
        std::printf("ratio of the medians: %.2f\n", medians[0] / medians[1]);
    return 0;
}
