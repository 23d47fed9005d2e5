#pragma once

// The console host's standard error (where the plug-in's framework reports its
// failed assertions) kept in a file while a check runs, then passed on; and the
// sorting of the assertion lines found there into the plug-in's and the host's.

#include <juce_core/juce_core.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace tessaly::host
{
// Standard error goes to a temporary file from start() until finish(), which
// copies what was written back to the real standard error and returns its lines.
// The host's message thread (the stream is the process's: one capture at a time).
class StandardErrorCapture
{
public:
    StandardErrorCapture() = default;
    explicit StandardErrorCapture(juce::File f) { start(std::move(f)); }
    ~StandardErrorCapture() { finish(); }

    StandardErrorCapture(const StandardErrorCapture&) = delete;
    StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

    bool isCapturing() const { return saved >= 0; }

    void start(juce::File f = juce::File::createTempFile("stderr"))
    {
        if (isCapturing())
            return;
        file = std::move(f);
        std::fflush(stderr);
        saved = ::dup(STDERR_FILENO);
        const int fd = ::open(file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (saved >= 0 && fd >= 0)
            ::dup2(fd, STDERR_FILENO);
        if (fd >= 0)
            ::close(fd);
    }

    juce::StringArray finish()
    {
        juce::StringArray lines;
        if (!isCapturing())
            return lines;
        std::fflush(stderr);
        ::dup2(saved, STDERR_FILENO);
        ::close(saved);
        saved = -1;
        const auto text = file.loadFileAsString();
        file.deleteFile();
        std::fputs(text.toRawUTF8(), stderr);
        std::fflush(stderr);
        lines.addLines(text);
        return lines;
    }

private:
    juce::File file;
    int saved = -1;
};

// While it lives, the host's own framework log (its failed assertions among it)
// goes to the standard error stream with a mark, so that a check can tell the
// host's lines from the plug-in's: the two framework copies write the same words.
// Made and dropped on the host's message thread; logs from any thread.
class HostLogMarker : public juce::Logger
{
public:
    static constexpr const char* prefix = "host log: ";

    HostLogMarker() { juce::Logger::setCurrentLogger(this); }
    ~HostLogMarker() override { juce::Logger::setCurrentLogger(nullptr); }

    HostLogMarker(const HostLogMarker&) = delete;
    HostLogMarker& operator=(const HostLogMarker&) = delete;

    void logMessage(const juce::String& message) override
    {
        std::fprintf(stderr, "%s%s\n", prefix, message.toRawUTF8());
        std::fflush(stderr);
    }
};

// The framework assertion lines of a captured stream, sorted: the host's own
// (its hosting layer's files, or marked by HostLogMarker) and the plug-in's.
// A line "stage: NAME" names the stage of the plug-in's lines after it (before
// the first, firstStage). Any thread.
struct AssertionLines
{
    juce::StringArray plugin;    // "file.cpp:line", with " (in STAGE)" where a stage was named
    juce::StringArray hostOther; // the host's outside its hosting layer
    int hostSide = 0;

    static AssertionLines sort(const juce::StringArray& lines, const juce::String& firstStage = {})
    {
        AssertionLines found;
        juce::String stage = firstStage;
        for (const auto& line : lines)
        {
            if (line.startsWith("stage: "))
                stage = line.fromFirstOccurrenceOf("stage: ", false, false).trim();
            if (!line.contains("JUCE Assertion failure in "))
                continue;
            const auto where = line.fromFirstOccurrenceOf("failure in ", false, false).trim();
            const bool hostingLayer =
                line.contains("juce_VST3PluginFormat.cpp") || line.contains("juce_VSTPluginFormat.cpp");
            if (hostingLayer || line.startsWith(HostLogMarker::prefix))
            {
                ++found.hostSide;
                if (!hostingLayer)
                    found.hostOther.addIfNotAlreadyThere(where);
            }
            else
                found.plugin.addIfNotAlreadyThere(stage.isEmpty() ? where : where + " (in " + stage + ")");
        }
        return found;
    }
};
} // namespace tessaly::host
