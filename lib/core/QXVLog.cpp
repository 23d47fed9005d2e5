#include "QXVLog.h"

#include "QXVCrashHandler.h"
#include "core/QXVSupportFolders.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#endif

namespace
{
constexpr juce::int64 defaultMaxLogFileBytes = 10 * 1024 * 1024;
constexpr int defaultKeptLogFileBytes = 1024 * 1024;
std::atomic<juce::int64> maxLogFileBytes{defaultMaxLogFileBytes};
std::atomic<int> keptLogFileBytes{defaultKeptLogFileBytes};

std::function<juce::int64()>& logClock()
{
    static std::function<juce::int64()> clock;
    return clock;
}

void restrictPermissions(const juce::File& file, bool isFolder)
{
#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
    ::chmod(file.getFullPathName().toRawUTF8(), isFolder ? 0700 : 0600);
#else
    juce::ignoreUnused(file, isFolder);
#endif
}

// Creates the log file (and the Logs folder) with owner-only access.
bool createLogFile(const juce::File& file)
{
    auto folder = file.getParentDirectory();
    if (!folder.isDirectory())
    {
        if (!folder.createDirectory())
            return false;
        restrictPermissions(folder, true);
    }
#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
    const int fd = ::open(file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    crashHandlerLogFileChanged();
    return true;
#else
    const bool ok = file.create().wasOk();
    crashHandlerLogFileChanged();
    return ok;
#endif
}
} // namespace

juce::CriticalSection& getLogFileLock()
{
    static juce::CriticalSection lock;
    return lock;
}

juce::int64 logClockNowMs()
{
    if (auto& clock = logClock())
        return clock();
    return juce::Time::currentTimeMillis();
}

void setLogClockForTesting(std::function<juce::int64()> clock)
{
    logClock() = std::move(clock);
}

juce::String logLevelName(QXVLogLevel level)
{
    switch (level)
    {
    case QXVLogLevel::TRACE:
        return "TRACE";
    case QXVLogLevel::DEBUG:
        return "DEBUG";
    case QXVLogLevel::INFO:
        return "INFO";
    case QXVLogLevel::WARN:
        return "WARN";
    case QXVLogLevel::ERROR:
        return "ERROR";
    default:
        return "INVLD";
    }
}

juce::String formatLogLine(const juce::String& text, QXVLogLevel level,
                           const std::optional<juce::String>& tag)
{
    // UTC fields straight from the epoch time; no local-time conversion involved.
    const auto nowMs = logClockNowMs();
    const std::time_t seconds = static_cast<std::time_t>(nowMs >= 0 ? nowMs / 1000 : (nowMs - 999) / 1000);
    const int millis = static_cast<int>(nowMs - static_cast<juce::int64>(seconds) * 1000);
    std::tm utc{};
#if JUCE_WINDOWS
    gmtime_s(&utc, &seconds);
#else
    gmtime_r(&seconds, &utc);
#endif
    // "[YYYY-MM-DDThh:mm:ss.mmmZ]", digits written as integers.
    char stamp[32];
    char* out = stamp;
    const auto put = [&out](int value, int digits)
    {
        for (int i = digits - 1; i >= 0; --i)
        {
            out[i] = static_cast<char>('0' + value % 10);
            value /= 10;
        }
        out += digits;
    };
    *out++ = '[';
    put(utc.tm_year + 1900, 4);
    *out++ = '-';
    put(utc.tm_mon + 1, 2);
    *out++ = '-';
    put(utc.tm_mday, 2);
    *out++ = 'T';
    put(utc.tm_hour, 2);
    *out++ = ':';
    put(utc.tm_min, 2);
    *out++ = ':';
    put(utc.tm_sec, 2);
    *out++ = '.';
    put(millis, 3);
    *out++ = 'Z';
    *out++ = ']';
    *out = 0;

    juce::String header(stamp);
    if (tag.has_value())
        header << "[" << *tag << "]";
    header << "[" << logLevelName(level).paddedRight(' ', 5) << "]";

    if (text.isEmpty())
        return header;

    // Split at line feeds; a text ending in a line break gives no extra bare line.
    const auto normalised = text.containsChar('\r') ? text.replace("\r\n", "\n") : text;
    juce::String result;
    int start = 0;
    const int length = normalised.length();
    bool first = true;
    while (start <= length)
    {
        int end = normalised.indexOfChar(start, '\n');
        if (end < 0)
            end = length;
        if (end == length && start == length && !first)
            break;
        if (!first)
            result << "\n";
        result << header << " " << normalised.substring(start, end);
        first = false;
        start = end + 1;
    }
    return result.trimEnd();
}

juce::File getLogFile()
{
    return getProductSupportFolderPath().getChildFile("Logs").getChildFile("Tessaly.log");
}

void trimLogFile()
{
    const juce::ScopedLock sl(getLogFileLock());
    const auto file = getLogFile();
    if (!file.existsAsFile())
    {
        createLogFile(file);
        return;
    }

    const auto size = file.getSize();
    if (size <= maxLogFileBytes.load())
        return;

    try
    {
        const int keep = keptLogFileBytes.load();
        juce::MemoryBlock kept(static_cast<size_t>(keep));
        {
            juce::FileInputStream in(file);
            if (!in.openedOk() || !in.setPosition(size - keep))
                return;
            if (in.read(kept.getData(), keep) != keep)
                return;
        }
        if (file.replaceWithData(kept.getData(), kept.getSize()))
        {
            restrictPermissions(file, false);
            crashHandlerLogFileChanged();
        }
    }
    catch (const std::bad_alloc&)
    {
        // Without memory for the kept part the file stays whole.
    }
}

void setLogTrimLimitsForTesting(juce::int64 maxBytes, int keptBytes)
{
    maxLogFileBytes = maxBytes > 0 ? maxBytes : defaultMaxLogFileBytes;
    keptLogFileBytes = keptBytes > 0 ? keptBytes : defaultKeptLogFileBytes;
}

void appendLogLine(const juce::String& line)
{
    // The path needs no lock; only the file operations do.
    const auto file = getLogFile();
    const juce::ScopedLock sl(getLogFileLock());

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
    // One appending write of the line and its line feed; no fsync (the framework's
    // stream flush syncs to disk, which costs milliseconds per entry). A missing
    // file (or Logs folder) is made by trimLogFile, owner-only.
    const auto path = file.getFullPathName();
    int fd = ::open(path.toRawUTF8(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT)
    {
        trimLogFile();
        fd = ::open(path.toRawUTF8(), O_WRONLY | O_APPEND | O_CLOEXEC);
    }
    if (fd >= 0)
    {
        const char* text = line.toRawUTF8();
        const auto size = line.getNumBytesAsUTF8();
        char lineFeed = '\n';
        iovec parts[2] = {{const_cast<char*>(text), size}, {&lineFeed, 1}};
        // Normally one call. A short one (a full disk, a file-size limit) goes
        // on with plain writes; a line that still cannot be written whole is
        // taken back, so the file never ends in part of a line.
        size_t done = 0;
        off_t lineStart = -1;
        while (done < size + 1)
        {
            const auto n = done == 0     ? ::writev(fd, parts, 2)
                           : done < size ? ::write(fd, text + done, size - done)
                                         : ::write(fd, &lineFeed, 1);
            if (n > 0)
            {
                if (done == 0 && static_cast<size_t>(n) < size + 1)
                {
                    const auto end = ::lseek(fd, 0, SEEK_CUR);
                    lineStart = end >= n ? end - n : -1;
                }
                done += static_cast<size_t>(n);
            }
            else if (n < 0 && errno == EINTR)
                continue;
            else
                break;
        }
        if (done > 0 && done < size + 1 && lineStart >= 0)
        {
            const int truncated = ::ftruncate(fd, lineStart);
            juce::ignoreUnused(truncated);
        }
        ::close(fd);
        return;
    }
#else
    if (!file.existsAsFile())
        trimLogFile();
    {
        juce::FileOutputStream out(file, 1024);
        if (out.openedOk())
        {
            out.write(line.toRawUTF8(), line.getNumBytesAsUTF8());
            out.writeByte('\n');
            return;
        }
    }
#endif
    // No log file can exist (for example when a file stands where the support
    // folder should be, or a folder where the log file should be): the line
    // goes to the standard error stream instead, after one warning per path.
    // Under the log file's lock; never destroyed, as a thread may still log
    // while the process's static objects go.
    static auto& warnedPath = *new std::string();
    if (warnedPath != file.getFullPathName().toStdString())
    {
        warnedPath = file.getFullPathName().toStdString();
        const auto warning = formatLogLine("The log file cannot be written: " + file.getFullPathName() +
                                               "; log lines go to the standard error stream",
                                           QXVLogLevel::WARN, std::nullopt);
        std::fprintf(stderr, "%s\n", warning.toRawUTF8());
    }
    std::fprintf(stderr, "%s\n", line.toRawUTF8());
    std::fflush(stderr);
}

void writeLogEntry(QXVLogLevel threshold, const juce::String& tag, const juce::String& text,
                   QXVLogLevel level)
{
    if (static_cast<int>(level) < static_cast<int>(threshold))
        return;
    appendLogLine(formatLogLine(text, level, tag));
}

int logLevelFromSetting(const juce::var& value)
{
    // Clamped in the setting's own width, so a huge number is ERROR rather than wrapped.
    const auto clampWide = [](juce::int64 level)
    { return static_cast<int>(juce::jlimit<juce::int64>(0, 4, level)); };

    // Anything that is not a number (a text like "abc") reads as the default.
    if (value.isString())
    {
        const auto text = value.toString().trim();
        const auto digits = text.startsWithChar('-') || text.startsWithChar('+') ? text.substring(1) : text;
        if (digits.isEmpty() || !digits.containsOnly("0123456789"))
            return static_cast<int>(QXVLogLevel::INFO);
        if (digits.length() > 18)
            return text.startsWithChar('-') ? 0 : 4;
        return clampWide(text.getLargeIntValue());
    }
    if (value.isInt() || value.isInt64() || value.isBool())
        return clampWide(static_cast<juce::int64>(value));
    if (value.isDouble())
    {
        const double level = value;
        if (std::isnan(level))
            return static_cast<int>(QXVLogLevel::INFO);
        return static_cast<int>(juce::jlimit(0.0, 4.0, level));
    }
    return static_cast<int>(QXVLogLevel::INFO);
}

void writeLogLineDirect(const juce::String& text, QXVLogLevel level)
{
    appendLogLine(formatLogLine(text, level, std::nullopt));
}

QXVLogStream::QXVLogStream(QXVLogStream&& other) noexcept
    : fallbackTag(std::move(other.fallbackTag)), fallbackThreshold(other.fallbackThreshold),
      entries(std::move(other.entries)), level(other.level)
{
    other.entries.clear();
}

QXVLogStream QXVLogStream::detached(const juce::String& tag, QXVLogLevel threshold)
{
    QXVLogStream stream;
    stream.fallbackTag = tag;
    stream.fallbackThreshold = threshold;
    return stream;
}

QXVLogStream::~QXVLogStream()
{
    flush();
}

QXVLogStream& QXVLogStream::operator<<(QXVLogLevel newLevel)
{
    if (entries.empty() || entries.back().first != newLevel)
        entries.emplace_back(newLevel, juce::String());
    return *this;
}

void QXVLogStream::appendText(const juce::String& text)
{
    if (entries.empty())
        entries.emplace_back(level.value_or(QXVLogLevel::ERROR), juce::String());
    entries.back().second << text;
}

QXVLogStream& QXVLogStream::operator<<(const char* text)
{
    appendText(juce::String::fromUTF8(text != nullptr ? text : ""));
    return *this;
}

QXVLogStream& QXVLogStream::operator<<(const std::string& text)
{
    appendText(juce::String::fromUTF8(text.c_str()));
    return *this;
}

QXVLogStream& QXVLogStream::operator<<(const juce::String& text)
{
    appendText(text);
    return *this;
}

QXVLogStream& QXVLogStream::operator<<(int number)
{
    appendText(juce::String(number));
    return *this;
}

QXVLogStream& QXVLogStream::operator<<(juce::int64 number)
{
    appendText(juce::String(number));
    return *this;
}

QXVLogStream& QXVLogStream::operator<<(double number)
{
    appendText(juce::String(number));
    return *this;
}

void QXVLogStream::flush()
{
    if (entries.empty())
        return;
    level = entries.back().first;
    for (const auto& [entryLevel, text] : entries)
    {
        if (fallbackTag.has_value())
            writeLogEntry(fallbackThreshold, *fallbackTag, text, entryLevel);
        else
            writeLogLineDirect(text, entryLevel);
    }
    entries.clear();
}
