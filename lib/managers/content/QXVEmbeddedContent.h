#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <optional>
#include <vector>

// Content files embedded in a preset or plug-in state: the "BinaryContent"
// child of the preset root, whose "Wavetable" and "Sample" items carry the
// text properties "uuid", "name", "filename" and "data" (the file's bytes in
// RFC 4648 Base64 with "=" padding). Embedded items come from outside when a
// preset is opened, so whatever reads them goes through checkItem.
namespace QXVEmbeddedContent
{
inline constexpr const char* binaryContentType = "BinaryContent";
inline constexpr const char* wavetableType = "Wavetable";
inline constexpr const char* sampleType = "Sample";

// No file larger than this is embedded or taken from an embedded item.
inline constexpr size_t maxFileBytes = size_t{128} * 1024 * 1024;
// The Base64 texts of one bundle stay within this, so that a state or preset
// holding it stays within the 256 MiB its readers take (the rest of a state
// is far below the 32 MiB left over).
inline constexpr size_t maxBundleTextBytes = size_t{224} * 1024 * 1024;
// The length of the Base64 text of that many bytes, padding included.
constexpr size_t encodedSize(size_t numBytes)
{
    return (numBytes + 2) / 3 * 4;
}
// The length of the "data" texts a bundle holds.
size_t bundleTextSize(const juce::ValueTree& bundle);
// An import takes at most this many items of one "BinaryContent" child.
inline constexpr int maxImportItems = 8;

// The first "BinaryContent" child of a preset root, appended (empty, without
// undo) when there is none. Invalid for an invalid root.
juce::ValueTree getOrCreateBundle(juce::ValueTree presetRoot);
// Whether a bundle holds an item with this uuid.
bool containsUuid(const juce::ValueTree& bundle, const juce::String& uuid);

// RFC 4648 Base64 with padding, and back (false for text that is not Base64).
juce::String encode(const void* data, size_t numBytes);
bool decode(const juce::String& text, juce::MemoryBlock& result);

// The extensions a content file may carry: the content formats' own
// (".rz_wav", ".rz_table", ".rz_mp3") and the audio files the system imports.
const juce::StringArray& importableExtensions();

// The file name of an embedded item when it is a plain base name of an
// importable kind: no separator, no "..", not absolute, not empty, not
// starting with a dot. Nothing otherwise.
std::optional<juce::String> checkFileName(const juce::String& filename);

// One embedded item that passed every check, with its decoded bytes and the
// file it is to be written to, directly inside the intended folder.
struct Item
{
    juce::String type; // "Wavetable" or "Sample"
    juce::String uuid;
    juce::String name;
    juce::String filename;
    juce::MemoryBlock data;
    juce::File target;
};

// Checks one item: its type, a uuid, the file name above, the size before
// and after decoding (at most maxBytes) and the Base64. Rejected items log a
// WARN with the reason and give nothing.
std::optional<Item> checkItem(const juce::ValueTree& item, const juce::File& intendedFolder,
                              size_t maxBytes = maxFileBytes);

// The checked items of a bundle in order; items past the eighth are skipped
// with a WARN.
std::vector<Item> readItems(const juce::ValueTree& bundle, const juce::File& intendedFolder,
                            size_t maxBytes = maxFileBytes);
} // namespace QXVEmbeddedContent
