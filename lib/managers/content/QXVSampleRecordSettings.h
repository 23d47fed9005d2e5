#pragma once

#include <juce_core/juce_core.h>

#include <optional>

class QXVProcessorInterface;

// What a factory sample's database record says about playing it: the synth
// writes these into its state when a sample is installed from the browser.
// Each reads the record by uuid; a user sample, an unknown uuid or a database
// failure gives nothing (the synth's values stay). Message thread.
namespace QXVSampleRecordSettings
{
// The root note (semitones above middle C, 0 to 11) of the record's key, a
// pitch class 1 (C) to 12 (B): key_root - 1, and 0 for no key (0 or less) or
// a key above 12 (logged).
std::optional<int> rootNoteOf(QXVProcessorInterface* processor, const juce::String& uuid);

struct Flex
{
    // The record's bpm when it is 1 or more, else the host tempo rounded;
    // either limited to 1..999 (a tempo that is not finite counts as 120).
    int sourceBpm = 120;
    // 1 when the sample carries the tag "Drum", else 2 for "Bass", else 0.
    int processingMode = 0;
};
std::optional<Flex> flexSettingsOf(QXVProcessorInterface* processor, const juce::String& uuid);
} // namespace QXVSampleRecordSettings
