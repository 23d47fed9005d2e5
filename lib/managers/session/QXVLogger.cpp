/*
 * Brackets the life of one plug-in instance in the log with a BEGIN and an END banner, both
 * written under a random tag that tells its lines from those of other instances. The constructor
 * takes the crash-report switch and the threshold from the global settings first, because the
 * banner prints both and is written against that threshold. Later changes go through the two
 * setters, which also store them in the global settings. The lock guards the crash-report state,
 * while the threshold is atomic and can be read without it.
 */
#include "QXVLogger.h"

#include "constants/QXVSettingsKeys.h"
#include "constants/QXVVersion.h"
#include "core/QXVCrashHandler.h"
#include "core/QXVJuceCompat.h"
#include "core/QXVSupportFolders.h"
#include "managers/session/QXVGlobalInfo.h"
#include "managers/session/QXVMachineInfo.h"
#include "services/QXVProcessorInterface.h"

#include <cmath>

namespace
{
const juce::String equalsLine = juce::String::repeatedString("=", 61);

int clampLevel(int level)
{
    return juce::jlimit(0, 4, level);
}
} // namespace

QXVLogger::QXVLogger(QXVProcessorInterface* processorInterface) : processor(processorInterface)
{
    tag = juce::Uuid().toDashedString().getLastCharacters(8);

    if (processor != nullptr)
    {
        if (auto* settings = processor->getGlobalInfo())
        {
            // Without a processor or its settings this block is skipped: crash reports stay off
            // and the threshold stays at INFO.
            const bool crashLog = settings->getBool(globalSettingsKeys().CRASH_LOG, false);
            if (crashLog)
            {
                const juce::ScopedLock sl(lock);
                crashReportsEnabled = true;
                holdsCrashHandler = true;
                installCrashHandler();
            }
            threshold = settings->getLogLevel();
        }
    }

    // Trimming comes before this instance has written a line, so its own BEGIN banner is not part
    // of what gets trimmed.
    trimLogFile();
    checkDirectoryAccess(getLogFile());
    writeEntry(getThreshold(), tag, buildBeginBanner(), QXVLogLevel::INFO);
}

QXVLogger::~QXVLogger()
{
    juce::String banner;
    banner << equalsLine << "\n"
           << "====================       END LOG       ====================\n"
           << equalsLine << "\n";
    writeEntry(getThreshold(), tag, banner, QXVLogLevel::INFO);
    // Released once at most, and only by an instance that installed the handler, even if reports
    // were switched off in the meantime.
    if (holdsCrashHandler)
        releaseCrashHandler();
}

int QXVLogger::levelFromSetting(const juce::var& value)
{
    return logLevelFromSetting(value);
}

juce::String QXVLogger::pluginFormatName(int wrapperType)
{
    static const char* const names[] = {"Undefined", "VST",        "VST3",  "AU", "AUv3",
                                        "AAX",       "Standalone", "Unity", "LV2"};
    // The position in the table is the wrapper type, so the order of the names must not change: 2
    // gives "VST3", and 9 is past the end and gives an empty text.
    if (wrapperType >= 0 && wrapperType < static_cast<int>(std::size(names)))
        return names[wrapperType];
    return {};
}

int QXVLogger::memoryGigabytes(juce::uint64 totalBytes)
{
    // Adding one megabyte before the division makes up for a total that falls just short of a
    // whole gigabyte: 16383 MB gives 16384 / 1024 = 16, where plain division would give 15. Larger
    // gaps still round down, so 16000 MB gives 15.
    return static_cast<int>((totalBytes / 1048576u + 1u) / 1024u);
}

void QXVLogger::writeEntry(QXVLogLevel entryThreshold, const juce::String& entryTag, const juce::String& text,
                           QXVLogLevel level)
{
    writeLogEntry(entryThreshold, entryTag, text, level);
}

QXVLogStream QXVLogger::stream() const
{
    return QXVLogStream::detached(tag, getThreshold());
}

QXVLogLevel QXVLogger::getThreshold() const
{
    // Relaxed order is enough, as no other data is published through this value.
    return static_cast<QXVLogLevel>(threshold.load(std::memory_order_relaxed));
}

bool QXVLogger::areCrashReportsEnabled() const
{
    const juce::ScopedLock sl(lock);
    return crashReportsEnabled;
}

void QXVLogger::setThreshold(int newLevel)
{
    const juce::ScopedLock sl(lock);
    // The clamped value is the one stored in the settings: 7 becomes 4 in both places.
    threshold = clampLevel(newLevel);
    if (processor != nullptr && processor->getGlobalInfo() != nullptr)
        processor->getGlobalInfo()->setProperty(globalSettingsKeys().LOG_LEVEL, threshold.load());
}

void QXVLogger::setCrashReportsEnabled(bool enabled)
{
    const juce::ScopedLock sl(lock);
    if (processor != nullptr && processor->getGlobalInfo() != nullptr)
        processor->getGlobalInfo()->setProperty(globalSettingsKeys().CRASH_LOG, enabled);
    if (enabled && !crashReportsEnabled)
    {
        crashReportsEnabled = true;
        // The handler is installed once per instance. Switching on, off and on again finds
        // holdsCrashHandler set and only turns the flag back on, which keeps the single release in
        // the destructor balanced.
        if (!holdsCrashHandler)
        {
            holdsCrashHandler = true;
            installCrashHandler();
        }
    }
    else if (!enabled)
    {
        crashReportsEnabled = false;
    }
}

juce::String QXVLogger::buildBeginBanner() const
{
    // Falls back to 0, printed as "Undefined", when there is no processor to ask.
    const int wrapper = processor != nullptr && processor->getProcessor() != nullptr
                            ? static_cast<int>(processor->getProcessor()->wrapperType)
                            : 0;
    const auto memoryGb = memoryGigabytes(getPhysicalMemoryBytes());

    juce::String b;
    b << equalsLine << "\n";
    b << "====================      BEGIN LOG      ====================\n";
    b << equalsLine << "\n";
    b << "Tessaly " << getVersionText() << " " << pluginFormatName(wrapper) << "\n";
    b << "Instance ID: " << tag << "\n";
    b << "Machine ID: " << getMachineIdentifier() << "\n";
    b << juce::SystemStats::getOperatingSystemName().trimEnd() << "\n";
    const auto vendor = getProcessorVendorText();
    b << (vendor.isNotEmpty() ? vendor : juce::String("Unknown")) << " "
      << juce::SystemStats::getCpuModel().trimEnd() << " (" << juce::SystemStats::getNumCpus() << " cores)\n";
    b << "Memory: " << memoryGb << " GB\n";
    b << getPlatformDescription() << "\n";
    b << qxv::compat::frameworkVersionText() << "\n";
    b << "Host App: " << juce::File::getSpecialLocation(juce::File::hostApplicationPath).getFullPathName()
      << "\n";
    b << "Executable: " << juce::File::getSpecialLocation(juce::File::currentExecutableFile).getFullPathName()
      << "\n";
    {
        // Held only for this line, since crashReportsEnabled may be changed by the setter at any
        // time.
        const juce::ScopedLock sl(lock);
        b << "Log Level: " << logLevelName(getThreshold())
          << " | Crash Reports: " << (crashReportsEnabled ? "true" : "false") << "\n";
    }
    b << equalsLine << "\n";
    return b;
}
