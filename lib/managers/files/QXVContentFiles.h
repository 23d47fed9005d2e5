#pragma once

#include "core/QXVIOHelpers.h"
#include "managers/records/QXVContentRecords.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

class QXVProcessorInterface;
class QXVBackendContentManagerInterface;

// Finding and reading the files of content items. Any thread but the audio
// thread: everything here may touch the disk.
namespace QXVContentFiles
{
// The factory file of an item (asset type 0 to 3) below `factoryFolder`, for
// a sample (wavetable false) or a wavetable. The empty file for another
// asset type, or when `uuid` is no plain folder name (empty, ".", "..", or
// holding a separator or a control character). Nothing is tested or created.
juce::File buildFactoryFile(const juce::File& factoryFolder, bool wavetable, const juce::String& uuid,
                            int assetType);

// The same for a preset: "Presets" / uuid / "preset.xml" or
// "preview.rz_mp3", "Preset Packs" / uuid / "primary_image.png" and "Preset
// Pack Authors" / uuid / "primary_image.png".
juce::File buildPresetFactoryFile(const juce::File& factoryFolder, const juce::String& uuid, int assetType);

// Whether `uuid` may become a folder name below the factory folder (not
// empty, ".", "..", nor holding a separator or a control character).
bool isFactoryFolderName(const juce::String& uuid);

// The file a user record names: its `path` when that is an absolute path of
// this system (beginning with "/"), else the empty file.
juce::File userFileAt(const std::string& path);

// The file of a record's audio: for a factory record its content file in the
// factory folder, for a user record the file at its path. False, with one
// WARN line and `file` left empty, when a factory record's uuid is not
// 8-4-4-4-12 hexadecimal: no path is built from it.
bool findItemFile(QXVProcessorInterface* processor, const QXVDBWavetable& record, juce::File& file);
bool findItemFile(QXVProcessorInterface* processor, const QXVDBSample& record, juce::File& file);

// Whether the process may write the file, or its folder when the file is
// missing (the access probe in force, so tests can deny it).
bool isWritable(const juce::File& file);

// The rules by which a failed open is told apart.
enum class ReadRules
{
    // Empty path, missing file or folder: NotFound. No reader: UnsupportedFormat
    // when writable, else NoWriteAccess.
    wavetable,
    // Empty path, missing file or folder: NotFound. No format for the
    // extension: UnsupportedFormat. No reader: Unreadable when writable, else
    // NoWriteAccess.
    sample
};

// Opens a reader on the file through the formats. A reader that describes
// an unusable stream (see QXVAudioReaderCheck) counts as none and is logged;
// an uncompressed one is limited to the frames the file holds.
QXVIOHelpers::Status openAudioReader(juce::AudioFormatManager& formats, const juce::File& file,
                                     ReadRules rules, std::unique_ptr<juce::AudioFormatReader>& reader);

// Sets samples that are not finite to 0 and returns their count.
int replaceNonFinite(float* samples, int count) noexcept;

// The longest sample read whole; the rest of a longer file is left out (WARN).
inline constexpr int maxSampleFrames = 1 << 26;

// Reads a whole sample file at its own rate under the sample rules: two
// channels for a stereo file, else its first channel alone. Samples that are
// not finite become 0 (one WARN with their count). A buffer that cannot be
// allocated gives Unreadable (WARN). `audio` and `sampleRate` change only on
// Success.
QXVIOHelpers::Status readSampleFile(juce::AudioFormatManager& formats, const juce::File& file,
                                    juce::AudioBuffer<float>& audio, double& sampleRate);
} // namespace QXVContentFiles
