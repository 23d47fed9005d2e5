#include "QXVMachineInfo.h"

#include <juce_cryptography/juce_cryptography.h>

#if JUCE_LINUX
#include <sys/sysinfo.h>
#endif

namespace
{
juce::String readTrimmed(const char* path)
{
    juce::File file(path);
    if (!file.existsAsFile())
        return {};
    return file.loadFileAsString().trim();
}
} // namespace

juce::String getDeviceIdText()
{
    // The system's machine identity; the firmware's identity (what the platform
    // exposes from its SMBIOS table) only where there is none. Read from files,
    // never by starting helper processes.
    auto data = readTrimmed("/etc/machine-id");
    if (data.isEmpty())
        data = readTrimmed("/sys/class/dmi/id/board_serial");
    if (data.isEmpty())
        data = readTrimmed("/sys/class/dmi/id/bios_date") + readTrimmed("/sys/class/dmi/id/bios_release") +
               readTrimmed("/sys/class/dmi/id/bios_vendor") + readTrimmed("/sys/class/dmi/id/bios_version");
    return data;
}

juce::String machineIdentifierFromDeviceId(const juce::String& deviceId)
{
    return juce::SHA256(deviceId.toUTF8()).toHexString().substring(0, 12);
}

juce::String getMachineIdentifier()
{
    return machineIdentifierFromDeviceId(getDeviceIdText());
}

juce::String getProcessorVendorText()
{
    static const juce::String vendor = []
    {
        const auto text = juce::File("/proc/cpuinfo").loadFileAsString();
        for (const auto& line : juce::StringArray::fromLines(text))
            if (line.startsWith("vendor_id"))
                return line.fromFirstOccurrenceOf(":", false, false).trim();
        return juce::String();
    }();
    return vendor;
}

juce::String getPlatformDescription()
{
#if JUCE_LINUX
    return "Linux (Desktop)";
#elif JUCE_WINDOWS
    return "Windows (Desktop)";
#elif JUCE_MAC
    return "macOS (Desktop)";
#else
    return "Unknown";
#endif
}

juce::uint64 getPhysicalMemoryBytes()
{
#if JUCE_LINUX
    struct sysinfo info
    {
    };
    if (::sysinfo(&info) == 0)
        return static_cast<juce::uint64>(info.totalram) * static_cast<juce::uint64>(info.mem_unit);
    return 0;
#else
    return static_cast<juce::uint64>(juce::SystemStats::getMemorySizeInMegabytes()) * 1048576u;
#endif
}
