/*
 * Gives one plugin instance its own voice in the shared log file. Construction takes the log level
 * and crash-report choice from the global settings, makes sure the log file exists and writes a
 * begin banner; destruction writes the end banner and gives up the crash handler. Entries pass a
 * level filter, are formatted with the instance's tag and appended under the process-wide file
 * lock. The threshold is atomic and read without locking, while the crash-report state is guarded
 * by the instance's own lock.
 */
#include "QXVLogger.h"

#include "constants/QXVSettingsKeys.h"

#include "constants/QXVVersion.h"
#include "core/QXVCrashHandler.h"
#include "core/QXVJuceCompat.h"
#include "managers/QXVGlobalInfo.h"
#include "managers/QXVMachineInfo.h"
#include "managers/QXVSupportFolders.h"
#include "processor/QXVProcessorInterface.h"

#include <cmath>

namespace
{
// 61 characters, the same width as the BEGIN LOG and END LOG lines.
const juce::String equalsLine = juce::String::repeatedString("=", 61);

int clampLevel(int level)
{
    return juce::jlimit(0, 4, level);
}
} // namespace

QXVLogger::QXVLogger(QXVProcessorInterface* processorInterface) : processor(processorInterface)
{
    // The last group of a dashed UUID has 12 digits, so these 8 characters never contain a dash.
    tag = juce::Uuid().toDashedString().getLastCharacters(8);

    if (processor != nullptr)
    {
        if (auto* settings = processor->getGlobalInfo())
        {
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

    // Creates a missing file or shortens an oversized one before the access check and the banner
    // use it. The settings are already read, so the banner reports the real level and crash state.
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
    // The banner is filtered like other entries: with a threshold of WARN or ERROR it is not
    // written.
    writeEntry(getThreshold(), tag, banner, QXVLogLevel::INFO);
    if (holdsCrashHandler)
        releaseCrashHandler();
}

// Whole numbers are clamped to 0..4: "7" gives 4, "-3" gives 0, and " 3 " is trimmed to 3. A bool
// counts as 0 or 1.
int QXVLogger::levelFromSetting(const juce::var& value)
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
        // Any 18-digit number fits in 64 bits. Longer text is not converted, its sign alone picks
        // the end of the range.
        if (digits.length() > 18)
            return text.startsWithChar('-') ? 0 : 4;
        return clampWide(text.getLargeIntValue());
    }
    if (value.isInt() || value.isInt64() || value.isBool())
        return clampWide(static_cast<juce::int64>(value));
    if (value.isDouble())
    {
        const double level = value;
        // NaN passes through a clamp unchanged and has no valid int value, so it is caught first.
        // Other fractions are cut: 2.9 gives 2.
        if (std::isnan(level))
            return static_cast<int>(QXVLogLevel::INFO);
        return static_cast<int>(juce::jlimit(0.0, 4.0, level));
    }
    return static_cast<int>(QXVLogLevel::INFO);
}

juce::String QXVLogger::pluginFormatName(int wrapperType)
{
    // Indexed by the framework's wrapperType number, so the order must follow that enum: 2 gives
    // "VST3". Numbers outside the table give an empty text.
    static const char* const names[] = {"Undefined", "VST",        "VST3",  "AU", "AUv3",
                                        "AAX",       "Standalone", "Unity", "LV2"};
    if (wrapperType >= 0 && wrapperType < static_cast<int>(std::size(names)))
        return names[wrapperType];
    return {};
}

int QXVLogger::memoryGigabytes(juce::uint64 totalBytes)
{
    // The added MiB makes up for a total slightly below a whole GiB: 16383 MiB gives 16, while
    // 16000 MiB gives 15.
    return static_cast<int>((totalBytes / 1048576u + 1u) / 1024u);
}

void QXVLogger::writeEntry(QXVLogLevel entryThreshold, const juce::String& entryTag, const juce::String& text,
                           QXVLogLevel level)
{
    if (static_cast<int>(level) < static_cast<int>(entryThreshold))
        return;
    appendLogLine(formatLogLine(text, level, entryTag));
}

QXVLogLevel QXVLogger::getThreshold() const
{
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
    // The clamped value is also what gets stored, so 9 is saved as 4. Without settings the level
    // still applies to this instance.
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
        // Switching reports off leaves the handler held, so switching them on again must not
        // install it twice. One install is matched by the one release in the destructor.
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

// Each line of this text gets its own time, tag and level header from formatLogLine, so the lines
// can still be told apart when several instances log at once.
juce::String QXVLogger::buildBeginBanner() const
{
    // Without a processor the type is 0, printed as "Undefined".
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
        const juce::ScopedLock sl(lock);
        b << "Log Level: " << logLevelName(getThreshold())
          << " | Crash Reports: " << (crashReportsEnabled ? "true" : "false") << "\n";
    }
    b << equalsLine << "\n";
    return b;
}
