#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Some platform headers define ERROR as a macro; the level name wins here.
#ifdef ERROR
#undef ERROR
#endif

// Log levels, TRACE (0) to ERROR (4). Other values print as "INVLD".
enum class QXVLogLevel : int
{
    TRACE = 0,
    DEBUG = 1,
    INFO = 2,
    WARN = 3,
    ERROR = 4
};

// Name printed for a level: "TRACE" .. "ERROR", "INVLD" for anything else.
juce::String logLevelName(QXVLogLevel level);

// A stream of (level, text) entries collected by one thread and written to the
// log file when flushed or destroyed. A stream made by an instance's logger
// carries its tag and threshold; a plain stream writes directly, untagged and
// unfiltered.
class QXVLogStream
{
public:
    QXVLogStream() = default;
    QXVLogStream(QXVLogStream&& other) noexcept;
    QXVLogStream(const QXVLogStream&) = delete;
    QXVLogStream& operator=(const QXVLogStream&) = delete;
    QXVLogStream& operator=(QXVLogStream&&) = delete;
    ~QXVLogStream();

    QXVLogStream& operator<<(QXVLogLevel newLevel);
    QXVLogStream& operator<<(const char* text);
    QXVLogStream& operator<<(const std::string& text);
    QXVLogStream& operator<<(const juce::String& text);
    QXVLogStream& operator<<(int number);
    QXVLogStream& operator<<(juce::int64 number);
    QXVLogStream& operator<<(double number);
    QXVLogStream& operator<<(bool) = delete;

    void flush();

    // A stream that writes with a tag and a threshold: what an instance's
    // logger hands out, and what stays once that logger is gone.
    static QXVLogStream detached(const juce::String& tag, QXVLogLevel threshold);

private:
    void appendText(const juce::String& text);

    std::optional<juce::String> fallbackTag;
    QXVLogLevel fallbackThreshold = QXVLogLevel::TRACE;
    std::vector<std::pair<QXVLogLevel, juce::String>> entries;
    std::optional<QXVLogLevel> level;
};

// Formats one entry: "[time][tag][LEVEL] text", the header repeated per line.
juce::String formatLogLine(const juce::String& text, QXVLogLevel level,
                           const std::optional<juce::String>& tag);

// Writes one entry with an instance's tag when its level reaches the threshold.
void writeLogEntry(QXVLogLevel threshold, const juce::String& tag, const juce::String& text,
                   QXVLogLevel level);

// A LOG_LEVEL setting as stored (a number, or text from the settings file),
// clamped to 0..4; anything unreadable gives INFO.
int logLevelFromSetting(const juce::var& value);

// Appends one formatted line to the shared log file, under the process-wide lock.
void appendLogLine(const juce::String& line);

// One line without a logger: no tag, no level filter.
void writeLogLineDirect(const juce::String& text, QXVLogLevel level);

// <product support folder>/Logs/Tessaly.log (computing the path creates nothing).
juce::File getLogFile();

// Creates the log file when missing; cuts a file over 10 MiB to its last 1 MiB.
void trimLogFile();

// Tests lower the trim limits (file size that triggers a trim, bytes kept); 0 restores them.
void setLogTrimLimitsForTesting(juce::int64 maxBytes, int keptBytes);

// The process-wide re-entrant lock around every log-file operation.
juce::CriticalSection& getLogFileLock();

// Milliseconds since 1970 used for time stamps; tests replace the clock.
juce::int64 logClockNowMs();
void setLogClockForTesting(std::function<juce::int64()> clock);
