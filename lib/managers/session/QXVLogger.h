#pragma once

#include "core/QXVLog.h"

class QXVProcessorInterface;

// The session logger of one plug-in instance: its tag, its level threshold and
// the BEGIN/END banners around the instance's lines in the shared log file.
class QXVLogger
{
public:
    explicit QXVLogger(QXVProcessorInterface* processorInterface);
    ~QXVLogger();

    static void writeEntry(QXVLogLevel threshold, const juce::String& tag, const juce::String& text,
                           QXVLogLevel level);

    // A stream that writes with this instance's tag and present threshold.
    QXVLogStream stream() const;

    QXVLogLevel getThreshold() const;
    const juce::String& getTag() const noexcept { return tag; }
    bool areCrashReportsEnabled() const;

    // Settings-menu operations; both write the matching global setting.
    void setThreshold(int newLevel);
    void setCrashReportsEnabled(bool enabled);

    juce::String buildBeginBanner() const;

    // LOG_LEVEL as stored (a number, or text from the settings file), clamped to 0..4;
    // anything unreadable gives INFO.
    static int levelFromSetting(const juce::var& value);
    // Whole gigabytes of the banner's memory line.
    static int memoryGigabytes(juce::uint64 totalBytes);
    // The plug-in format named in the banner for a wrapper type ("" for unknown values).
    static juce::String pluginFormatName(int wrapperType);

private:
    QXVProcessorInterface* processor = nullptr;
    juce::CriticalSection lock;
    bool crashReportsEnabled = false;
    bool holdsCrashHandler = false;
    std::atomic<int> threshold{static_cast<int>(QXVLogLevel::INFO)};
    juce::String tag;

    JUCE_DECLARE_NON_COPYABLE(QXVLogger)
};
