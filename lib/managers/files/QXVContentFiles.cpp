/*
 * Turns content records and uuids into file paths, and turns those files into audio readers or
 * whole float buffers. Paths are built first and may come out empty; an empty file is the shared
 * sign for "no such item", which opening answers with NotFound. Reading a sample goes through the
 * same opening step, then caps the length, allocates, reads and cleans the data before the
 * caller's buffer is touched. Functions keep no state between calls; failures come back as a
 * status or an empty file, several of them with a log line.
 */
#include "QXVContentFiles.h"

#include "QXVBrenvikAudioFormats.h"
#include "constants/QXVContentFileNames.h"
#include "core/QXVFileAccess.h"
#include "core/QXVLog.h"
#include "managers/records/QXVBackendContentManagerInterface.h"
#include "services/QXVProcessorInterface.h"

#include <cmath>
#include <cstring>
#include <new>

namespace QXVContentFiles
{
namespace
{
// Outside text as a log line shows it: its first 64 characters without
// control characters, and its length.
juce::String forLog(const juce::String& text)
{
    juce::String shown;
    for (int i = 0; i < juce::jmin(64, text.length()); ++i)
    {
        const auto c = text[i];
        // A line feed in the text becomes '?', so outside text cannot break the log line in two. A
        // 70-character text shows its first 64 characters, then "..." and "(70 characters)".
        shown += c < 0x20 || c == 0x7f ? juce::juce_wchar('?') : c;
    }
    return "\"" + shown + (text.length() > 64 ? "...\"" : "\"") + " (" + juce::String(text.length()) +
           " characters)";
}

void warn(QXVProcessorInterface* processor, const juce::String& text)
{
    // Without a processor the line still reaches the log by the direct route, so callers may pass
    // null.
    if (processor != nullptr)
        processor->log() << QXVLogLevel::WARN << text;
    else
        writeLogLineDirect(text, QXVLogLevel::WARN);
}

bool isPlainFolderName(const juce::String& name)
{
    return isPlainPathComponent(name);
}

template <typename Record>
bool findFile(QXVProcessorInterface* processor, const Record& record, bool wavetable, juce::File& file)
{
    // Cleared before any test, so that every early return leaves the caller an empty file and not
    // its previous value.
    file = juce::File();
    if (!record.factory)
    {
        // A refused user path still returns true with an empty file. Callers must test the file as
        // well as the result; false is kept for a malformed factory uuid.
        file = userFileAt(record.path);
        return true;
    }
    const auto uuid = juce::String::fromUTF8(record.uuid.data(), static_cast<int>(record.uuid.size()));
    if (!isContentUuid(uuid))
    {
        warn(processor, juce::String(wavetable ? "Wavetable" : "Sample") +
                            " record refused: its uuid is no content uuid: " + forLog(uuid));
        return false;
    }
    // With no processor or no content manager the file stays empty and the result is still true,
    // because the record itself is not at fault.
    auto* content = processor != nullptr ? processor->getBackendContentManager() : nullptr;
    if (content != nullptr)
        file = wavetable ? content->getWavetableContentFile(uuid, QXVContentAssetType::content)
                         : content->getSampleContentFile(uuid, QXVContentAssetType::content);
    return true;
}

// Formats whose length can be checked against the file's size.
bool isUncompressedFormat(const juce::String& formatName)
{
    // The names must match what the JUCE formats report. Only for uncompressed audio does the byte
    // count bound the number of frames; a compressed file is rightly far smaller than its decoded
    // length.
    return formatName == "WAV file" || formatName == "AIFF file";
}
} // namespace

// The first pass only looks (all exponent bits set), which the compiler
// vectorises.
int replaceNonFinite(float* samples, int count) noexcept
{
    unsigned int any = 0;
    for (int i = 0; i < count; ++i)
    {
        // The copy reads the float's bits without breaking the aliasing rules that a pointer cast
        // would.
        juce::uint32 bits;
        std::memcpy(&bits, samples + i, sizeof(bits));
        // Infinity (0x7f800000) and NaN (such as 0x7fc00000) have every exponent bit set. 1.0f is
        // 0x3f800000, so the mask leaves 0x3f800000 and it passes. Gathering with "or" instead of
        // leaving early keeps the loop free of branches.
        any |= (bits & 0x7f800000u) == 0x7f800000u ? 1u : 0u;
    }
    if (any == 0)
        return 0;
    int replaced = 0;
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(samples[i]))
        {
            samples[i] = 0.0f;
            ++replaced;
        }
    return replaced;
}

juce::File buildFactoryFile(const juce::File& factoryFolder, bool wavetable, const juce::String& uuid,
                            int assetType)
{
    // The range test also guards the table lookup below, which uses the asset type directly as an
    // index.
    if (assetType < QXVContentAssetType::content || assetType > QXVContentAssetType::authorImage ||
        !isPlainFolderName(uuid) || factoryFolder == juce::File())
        return {};

    using namespace QXVContentFolderNames;
    // The row is chosen by the wavetable flag and the column by the asset type, so the column
    // order must follow the type values. Content and preview share a folder: types 0 and 1 of a
    // wavetable both give the wavetables folder, type 2 the wavetable packs.
    static const char* const folders[2][4] = {{samples, samples, samplePacks, samplePackAuthors},
                                              {wavetables, wavetables, wavetablePacks, wavetablePackAuthors}};
    juce::String fileName;
    switch (assetType)
    {
    case QXVContentAssetType::content:
        fileName = wavetable ? wavetableContentFileName() : sampleContentFileName();
        break;
    case QXVContentAssetType::preview:
        fileName = previewFileName();
        break;
    // Pack and author images share one file name; only the folder tells them apart.
    default:
        fileName = packImageFileName();
        break;
    }
    return factoryFolder.getChildFile(folders[wavetable ? 1 : 0][assetType])
        .getChildFile(uuid)
        .getChildFile(fileName);
}

juce::File buildPresetFactoryFile(const juce::File& factoryFolder, const juce::String& uuid, int assetType)
{
    if (assetType < QXVContentAssetType::content || assetType > QXVContentAssetType::authorImage ||
        !isPlainFolderName(uuid) || factoryFolder == juce::File())
        return {};

    using namespace QXVContentFolderNames;
    // Indexed by asset type like the table in buildFactoryFile, with a single row since presets
    // have no second kind.
    static const char* const folders[4] = {presets, presets, presetPacks, presetPackAuthors};
    const juce::String fileName = assetType == QXVContentAssetType::content   ? juce::String(presetFileName())
                                  : assetType == QXVContentAssetType::preview ? previewFileName()
                                                                              : packImageFileName();
    return factoryFolder.getChildFile(folders[assetType]).getChildFile(uuid).getChildFile(fileName);
}

bool isFactoryFolderName(const juce::String& uuid)
{
    return isPlainFolderName(uuid);
}

juce::File userFileAt(const std::string& path)
{
    // The length is counted in bytes: 4096 pass, 4097 do not. The leading "/" matters because
    // juce::File resolves a relative path against the working directory.
    if (path.empty() || path.front() != '/' || path.size() > 4096)
        return {};
    const auto text = juce::String::fromUTF8(path.data(), static_cast<int>(path.size()));
    return text.startsWithChar('/') ? juce::File(text) : juce::File();
}

bool findItemFile(QXVProcessorInterface* processor, const QXVDBWavetable& record, juce::File& file)
{
    return findFile(processor, record, true, file);
}

bool findItemFile(QXVProcessorInterface* processor, const QXVDBSample& record, juce::File& file)
{
    return findFile(processor, record, false, file);
}

bool isWritable(const juce::File& file)
{
    const auto& probe = getFileAccessProbe();
    return file.exists() ? probe.canWrite(file) : probe.canWrite(file.getParentDirectory());
}

QXVIOHelpers::Status openAudioReader(juce::AudioFormatManager& formats, const juce::File& file,
                                     ReadRules rules, std::unique_ptr<juce::AudioFormatReader>& reader)
{
    using QXVIOHelpers::Status;
    // Dropped first, so a failed open never leaves the caller holding a reader for an earlier
    // file.
    reader.reset();
    if (file == juce::File() || !file.existsAsFile())
        return Status::NotFound;
    // Tested before opening, so an unknown extension gives UnsupportedFormat whatever the file
    // holds or its access rights.
    if (rules == ReadRules::sample && formats.findFormatForFileExtension(file.getFileExtension()) == nullptr)
        return Status::UnsupportedFormat;

    std::unique_ptr<juce::AudioFormatReader> made(formats.createReaderFor(file));
    if (made != nullptr)
    {
        const auto problem = QXVAudioReaderCheck::findProblem(*made);
        if (problem.isNotEmpty())
        {
            writeLogLineDirect("Audio file not usable (" + problem + "): " + file.getFullPathName(),
                               QXVLogLevel::WARN);
            // From here a rejected reader is treated like a missing one, so the status below
            // depends on the rules and on write access.
            made.reset();
        }
        else if (isUncompressedFormat(made->getFormatName()) &&
                 QXVAudioReaderCheck::limitLengthToStream(*made, file.getSize()))
            writeLogLineDirect("Audio file shorter than its header claims; " +
                                   juce::String(made->lengthInSamples) +
                                   " frames are read: " + file.getFullPathName(),
                               QXVLogLevel::WARN);
    }
    if (made == nullptr)
    {
        if (!isWritable(file))
            return Status::NoWriteAccess;
        return rules == ReadRules::sample ? Status::Unreadable : Status::UnsupportedFormat;
    }
    reader = std::move(made);
    return Status::Success;
}

QXVIOHelpers::Status readSampleFile(juce::AudioFormatManager& formats, const juce::File& file,
                                    juce::AudioBuffer<float>& audio, double& sampleRate)
{
    using QXVIOHelpers::Status;
    std::unique_ptr<juce::AudioFormatReader> reader;
    const auto status = openAudioReader(formats, file, ReadRules::sample, reader);
    if (status != Status::Success)
        return status;

    auto frames = reader->lengthInSamples;
    if (frames > maxSampleFrames)
    {
        writeLogLineDirect("Sample longer than " + juce::String(maxSampleFrames) +
                               " frames; the rest is left out: " + file.getFullPathName(),
                           QXVLogLevel::WARN);
        frames = maxSampleFrames;
    }
    // The cap above keeps the frame count at 67,108,864 or less, so narrowing from 64 bits cannot
    // overflow.
    const int length = static_cast<int>(frames);
    // A file with six channels is read as mono from its first channel; nothing is mixed down.
    const int channels = reader->numChannels == 2 ? 2 : 1;

    juce::AudioBuffer<float> read;
    // At the cap a stereo buffer needs 2 x 67,108,864 x 4 bytes, 512 MiB, so a failed allocation
    // is a real case and becomes a status instead of an exception.
    try
    {
        read.setSize(channels, length);
    }
    catch (const std::bad_alloc&)
    {
        writeLogLineDirect("No memory for a sample of " + juce::String(length) +
                               " frames: " + file.getFullPathName(),
                           QXVLogLevel::WARN);
        return Status::Unreadable;
    }
    // A file of no frames skips the read and succeeds with an empty buffer.
    if (length > 0 && !reader->read(read.getArrayOfWritePointers(), channels, 0, length))
    {
        writeLogLineDirect("Sample file could not be read: " + file.getFullPathName(), QXVLogLevel::WARN);
        return Status::Unreadable;
    }

    int replaced = 0;
    // The count adds up over the channels: one stereo frame with both values bad counts as 2.
    for (int channel = 0; channel < channels; ++channel)
        replaced += replaceNonFinite(read.getWritePointer(channel), length);
    if (replaced > 0)
        writeLogLineDirect(juce::String(replaced) +
                               " samples that were not finite were set to 0: " + file.getFullPathName(),
                           QXVLogLevel::WARN);

    // The outputs are set only after the last step that can fail, which keeps the caller's old
    // audio and rate intact on every other return.
    audio = std::move(read);
    sampleRate = reader->sampleRate;
    return Status::Success;
}
} // namespace QXVContentFiles
