#pragma once

#include <juce_core/juce_core.h>

// 12 lower-case hex digits: the start of the HMAC-SHA256 of the device ID under
// the application's key. Specific to this product, so it cannot be linked with
// the raw machine ID or what other programs derive from it; the same value in
// every instance and start. Any thread.
juce::String getMachineIdentifier();
juce::String machineIdentifierFromDeviceId(const juce::String& deviceId);
juce::String machineIdentifierFromDeviceId(const juce::String& deviceId, const juce::MemoryBlock& key);

// The fixed application key of the machine identifier.
const juce::MemoryBlock& machineIdentifierKey();

// HMAC-SHA256 (RFC 2104) of the message under the key: 32 bytes.
juce::MemoryBlock hmacSha256(const juce::MemoryBlock& key, const void* message, size_t size);

// The machine's firmware identity text (empty when it cannot be read).
juce::String getDeviceIdText();

// The processor vendor text (for example "GenuineIntel"), empty when unknown.
juce::String getProcessorVendorText();

// The platform line of the log banner.
juce::String getPlatformDescription();

// Total physical memory in bytes (0 when unknown).
juce::uint64 getPhysicalMemoryBytes();
