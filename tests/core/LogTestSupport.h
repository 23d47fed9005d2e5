#pragma once

// Helpers shared by the session-log tests: a fixed clock, a processor interface
// with a global settings store and an optional logger, and log-file parsing.

#include "core/QXVLog.h"
#include "managers/session/QXVGlobalInfo.h"
#include "managers/session/QXVLogger.h"
#include "support/FakeProcessorInterface.h"
#include "support/ScopedTestFolders.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tessaly::test
{
// 2026-03-05 14:07:09.042 UTC
inline constexpr juce::int64 march5At140709042 = 1772719629042;
inline constexpr const char* march5Stamp = "[2026-03-05T14:07:09.042Z]";

// Time stamps come from a fixed instant while the object lives.
class ScopedLogClock
{
public:
    explicit ScopedLogClock(juce::int64 millisSince1970)
    {
        setLogClockForTesting([millisSince1970] { return millisSince1970; });
    }
    ~ScopedLogClock() { setLogClockForTesting(nullptr); }
    ScopedLogClock(const ScopedLogClock&) = delete;
    ScopedLogClock& operator=(const ScopedLogClock&) = delete;
};

// A processor interface with a global settings store (nothing saved to disk by
// `setSetting`) and, once `makeLogger` ran, a logger behind log().
class SettingsProcessorInterface : public FakeProcessorInterface
{
public:
    SettingsProcessorInterface() : settings(std::make_unique<QXVGlobalInfo>(this)) {}
    ~SettingsProcessorInterface() override { logger.reset(); }

    void setSetting(const char* key, const std::optional<juce::var>& value)
    {
        if (value.has_value())
            settings->getValueTree().setProperty(key, *value, nullptr);
        else
            settings->getValueTree().removeProperty(key, nullptr);
    }

    QXVLogger& makeLogger()
    {
        logger = std::make_unique<QXVLogger>(this);
        return *logger;
    }

    QXVGlobalInfo* getGlobalInfo() override { return settings.get(); }
    QXVLogger* getLogger() override { return logger.get(); }
    QXVLogStream log() override { return logger ? logger->stream() : QXVLogStream(); }

    std::unique_ptr<QXVGlobalInfo> settings;
    std::unique_ptr<QXVLogger> logger;
};

// One parsed log line: "[stamp]" "[tag]"? "[LEVEL]" " text".
struct LogLine
{
    juce::String stamp;
    juce::String tag; // empty for direct lines
    juce::String level;
    juce::String text;
    juce::String raw;
};

namespace detail
{
inline bool isStamp(const std::string& s)
{
    // 2026-03-05T14:07:09.042Z
    static const char shape[] = "dddd-dd-ddTdd:dd:dd.dddZ";
    if (s.size() != sizeof(shape) - 1)
        return false;
    for (size_t i = 0; i < s.size(); ++i)
        if (shape[i] == 'd' ? (s[i] < '0' || s[i] > '9') : s[i] != shape[i])
            return false;
    return true;
}

inline bool isTag(const std::string& s)
{
    if (s.size() != 8)
        return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// Splits "[stamp][tag]?[LEVEL] text" into its parts; false when the shape differs.
inline bool parseLine(const std::string& s, LogLine& line)
{
    size_t pos = 0;
    auto bracketed = [&](std::string& out)
    {
        if (pos >= s.size() || s[pos] != '[')
            return false;
        const auto close = s.find(']', pos);
        if (close == std::string::npos)
            return false;
        out = s.substr(pos + 1, close - pos - 1);
        pos = close + 1;
        return true;
    };
    std::string stamp, second, third;
    if (!bracketed(stamp) || !isStamp(stamp) || !bracketed(second))
        return false;
    static const std::string levels[] = {"TRACE", "DEBUG", "INFO ", "WARN ", "ERROR", "INVLD"};
    auto isLevel = [](const std::string& l)
    { return std::find(std::begin(levels), std::end(levels), l) != std::end(levels); };
    std::string tag, level;
    if (isLevel(second))
        level = second;
    else if (isTag(second) && bracketed(third) && isLevel(third))
        tag = second, level = third;
    else
        return false;
    if (pos < s.size() && s[pos] != ' ')
        return false;
    line.stamp = stamp;
    line.tag = tag;
    line.level = juce::String(level).trimEnd();
    line.text = pos < s.size() ? juce::String::fromUTF8(s.c_str() + pos + 1) : juce::String();
    return true;
}
} // namespace detail

// The lines of the present log file. A line that does not have the header
// shape is kept with an empty stamp (so interleaving shows up).
inline std::vector<LogLine> readLogLines()
{
    std::vector<LogLine> lines;
    const auto content = ScopedTestFolders::readLog().toStdString();
    size_t start = 0;
    while (start < content.size())
    {
        auto end = content.find('\n', start);
        if (end == std::string::npos)
            end = content.size();
        const auto text = content.substr(start, end - start);
        LogLine line;
        line.raw = juce::String::fromUTF8(text.c_str());
        detail::parseLine(text, line);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// The texts of the lines carrying a tag, in file order.
inline std::vector<juce::String> textsOfTag(const std::vector<LogLine>& lines, const juce::String& tag)
{
    std::vector<juce::String> texts;
    for (const auto& line : lines)
        if (line.tag == tag)
            texts.push_back(line.text);
    return texts;
}

// How many WARN lines of the present log file contain a text.
inline int warningsContaining(const juce::String& text)
{
    int count = 0;
    for (const auto& line : readLogLines())
        if (line.level.trim() == "WARN" && line.text.contains(text))
            ++count;
    return count;
}

inline const juce::String& equalsRule()
{
    static const juce::String rule = juce::String::repeatedString("=", 61);
    return rule;
}
} // namespace tessaly::test
