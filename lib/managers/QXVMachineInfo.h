#pragma once

#include <juce_core/juce_core.h>

// 12 lower-case hex digits: the start of the SHA-256 of the device ID.
juce::String getMachineIdentifier();
juce::String machineIdentifierFromDeviceId(const juce::String& deviceId);

// The machine's firmware identity text (empty when it cannot be read).
juce::String getDeviceIdText();

// The processor vendor text (for example "GenuineIntel"), empty when unknown.
juce::String getProcessorVendorText();

// The platform line of the log banner.
juce::String getPlatformDescription();

// Total physical memory in bytes (0 when unknown).
juce::uint64 getPhysicalMemoryBytes();
