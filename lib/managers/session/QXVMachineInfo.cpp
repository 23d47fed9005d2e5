/*
 * Gathers facts about the machine for the log banner and derives a short identifier from its
 * device text. That text comes from the first system file that yields any, goes through a keyed
 * SHA-256 hash and is cut to twelve hex digits, so the raw machine identity does not appear in the
 * result. The same text and key give the same identifier each time.
 */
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
    // A missing file gives an empty text, which is what sends getDeviceIdText() on to its next
    // source.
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

// Standard HMAC: the hash of the outer pad followed by the hash of the inner pad and the message.
juce::MemoryBlock hmacSha256(const juce::MemoryBlock& key, const void* message, size_t size)
{
    constexpr size_t blockSize = 64;
    // Zero-filled, because a key shorter than the block must be padded with zeros; a longer one is
    // replaced by its 32-byte hash.
    juce::MemoryBlock block(blockSize, true);
    if (key.getSize() > blockSize)
        block.copyFrom(juce::SHA256(key).getRawData().getData(), 0, 32);
    else if (key.getSize() > 0)
        block.copyFrom(key.getData(), 0, key.getSize());

    juce::MemoryBlock inner(blockSize, false), outer(blockSize, false);
    for (size_t i = 0; i < blockSize; ++i)
    {
        inner[i] = static_cast<char>(block[i] ^ 0x36);
        outer[i] = static_cast<char>(block[i] ^ 0x5c);
    }
    inner.append(message, size);
    outer.append(juce::SHA256(inner).getRawData().getData(), 32);
    return juce::SHA256(outer).getRawData();
}

const juce::MemoryBlock& machineIdentifierKey()
{
    // A fixed random application ID (not a secret): keeps the identifier
    // specific to this product.
    static const juce::MemoryBlock key = []
    {
        juce::MemoryBlock bytes;
        // Changing these bytes changes the identifier of every machine.
        bytes.loadFromHexString("6b1f3c9a0e5d47b28c14f7a9d2036e51");
        return bytes;
    }();
    return key;
}

juce::String machineIdentifierFromDeviceId(const juce::String& deviceId, const juce::MemoryBlock& key)
{
    const auto utf8 = deviceId.toUTF8();
    // sizeInBytes() counts the terminating zero, which must stay out of the hash: "abc" reports 4
    // and 3 bytes are hashed.
    const auto digest = hmacSha256(key, utf8.getAddress(), utf8.sizeInBytes() - 1);
    // Group size 0 leaves out the spaces, so the 32 bytes give 64 digits, of which the first 12
    // (48 bits) are kept.
    return juce::String::toHexString(digest.getData(), static_cast<int>(digest.getSize()), 0)
        .substring(0, 12);
}

juce::String machineIdentifierFromDeviceId(const juce::String& deviceId)
{
    return machineIdentifierFromDeviceId(deviceId, machineIdentifierKey());
}

juce::String getMachineIdentifier()
{
    return machineIdentifierFromDeviceId(getDeviceIdText());
}

juce::String getProcessorVendorText()
{
    // Read once per process; the text stays empty when the file or a "vendor_id" line is absent,
    // and the banner then prints "Unknown".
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
    // totalram counts units of mem_unit bytes; both are widened first so that the product is
    // formed in 64 bits. On failure the 0 returned shows up as "0 GB" in the banner.
    if (::sysinfo(&info) == 0)
        return static_cast<juce::uint64>(info.totalram) * static_cast<juce::uint64>(info.mem_unit);
    return 0;
#else
    return static_cast<juce::uint64>(juce::SystemStats::getMemorySizeInMegabytes()) * 1048576u;
#endif
}
