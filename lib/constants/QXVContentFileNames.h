#pragma once

#include <juce_core/juce_core.h>

#include <string>

// Where the files of factory content items lie below the factory content
// folder: a kind folder, in it a folder named by the item's (or its pack's or
// author's) uuid, in that the file. Case matters.
namespace QXVContentAssetType
{
inline constexpr int content = 0;     // the item's audio
inline constexpr int preview = 1;     // its preview
inline constexpr int packImage = 2;   // its pack's image
inline constexpr int authorImage = 3; // the pack author's image
} // namespace QXVContentAssetType

std::string wavetableContentFileName();  // "wavetable.rz_table"
std::string sampleContentFileName();     // "sample.rz_wav"
std::string presetFileName();            // "preset.xml"
const juce::String& previewFileName();   // "preview.rz_mp3"
const juce::String& packImageFileName(); // "primary_image.png"

// The kind folders, by asset type 0 to 3 (content and preview share the first).
namespace QXVContentFolderNames
{
inline constexpr char wavetables[] = "Wavetables";
inline constexpr char wavetablePacks[] = "Wavetable Packs";
inline constexpr char wavetablePackAuthors[] = "Wavetable Pack Authors";
inline constexpr char samples[] = "Samples";
inline constexpr char samplePacks[] = "Sample Packs";
inline constexpr char samplePackAuthors[] = "Sample Pack Authors";
inline constexpr char presets[] = "Presets";
inline constexpr char presetPacks[] = "Preset Packs";
inline constexpr char presetPackAuthors[] = "Preset Pack Authors";
} // namespace QXVContentFolderNames

// Whether the text is a content uuid: 8-4-4-4-12 hexadecimal digits.
bool isContentUuid(const juce::String& text);
bool isContentUuid(const std::string& text);
