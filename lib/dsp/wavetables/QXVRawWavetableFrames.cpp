/*
 * Turns audio files into 2048-sample wavetable frames and supplies the built-in table.
 * loadFromFile checks the path, makes a reader and passes it to readFrames, which reads one
 * channel into a single buffer, replaces unusable samples and cuts the buffer into frames.
 * makeBuiltInWavetableFrames sends the embedded file through the same readFrames, so both sources
 * obey the same limits, and falls back to computed cycles. Only the built-in table is shared
 * state: a weak pointer guarded by a mutex.
 */
#include "QXVRawWavetableFrames.h"

#include "constants/QXVDefaultContent.h"
#include "core/QXVFileAccess.h"
#include "core/QXVLog.h"

#include <QXVBinaryData.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace
{
// Non-finite samples become 0, magnitudes above the limit the limit. Returns how many changed.
int sanitise(float* samples, int count) noexcept
{
    const float limit = QXVRawWavetableFrames::maxMagnitude;
    int changed = 0;
    for (int i = 0; i < count; ++i)
    {
        const float x = samples[i];
        if (!std::isfinite(x))
        {
            samples[i] = 0.0f;
            ++changed;
        }
        else if (std::abs(x) > limit)
        {
            samples[i] = x > 0.0f ? limit : -limit;
            ++changed;
        }
    }
    return changed;
}

bool allZero(const float* samples, int count) noexcept
{
    // Negative zero compares equal to 0 as well, so a frame of mixed zeros still counts as silent.
    return std::all_of(samples, samples + count, [](float x) { return x == 0.0f; });
}
} // namespace

QXVIOHelpers::Status QXVRawWavetableFrames::loadFromFile(juce::AudioFormatManager& formats,
                                                         const juce::File& file,
                                                         std::shared_ptr<QXVRawWavetableFrames>& result)
{
    using QXVIOHelpers::Status;
    if (file.getFullPathName().isEmpty() || !file.exists() || file.isDirectory())
        return Status::NotFound;

    const std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
    if (reader == nullptr)
        return getFileAccessProbe().canWrite(file) ? Status::UnsupportedFormat : Status::NoWriteAccess;
    // The caller's pointer is assigned only once a reader exists, so the earlier returns leave its
    // old table in place.
    result = readFrames(*reader, file.getFileNameWithoutExtension());
    return Status::Success;
}

std::shared_ptr<QXVRawWavetableFrames> QXVRawWavetableFrames::readFrames(juce::AudioFormatReader& reader,
                                                                         const juce::String& name)
{
    auto made = std::make_shared<QXVRawWavetableFrames>();
    made->name = name;

    const juce::int64 fileLength = std::max<juce::int64>(0, reader.lengthInSamples);
    // Computed in 64 bits and capped at 1024 * 2048 = 2097152 samples, which is why the later cast
    // to int cannot overflow.
    const juce::int64 kept = std::min<juce::int64>(fileLength, juce::int64{maxFrames} * frameSize);
    if (fileLength / frameSize > maxFrames)
        writeLogLineDirect("Wavetable \"" + made->name + "\" has " + juce::String(fileLength / frameSize) +
                               " frames; only the first " + juce::String(maxFrames) + " are loaded",
                           QXVLogLevel::WARN);

    const auto length = static_cast<int>(kept);
    // Holds at least one whole frame, so that the loop below can read 2048 samples even from a
    // shorter file.
    juce::AudioBuffer<float> samples(1, std::max(length, frameSize));
    // A new buffer's memory is not initialised; without this the part behind a short file's last
    // sample would be noise.
    samples.clear();
    if (length > 0 && reader.numChannels > 0)
        reader.read(&samples, 0, length, 0, true, false);
    const int replaced = sanitise(samples.getWritePointer(0), length);
    if (replaced > 0)
        writeLogLineDirect("Wavetable \"" + made->name + "\": " + juce::String(replaced) +
                               " samples that were not finite or beyond +-64 were replaced",
                           QXVLogLevel::WARN);

    // A file shorter than one frame still gives one frame, padded with zeros.
    const int count = std::max(1, length / frameSize);
    // For example, 5000 samples give 5000 / 2048 = 2 frames, and the last 904 samples are left
    // out.
    made->frames.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        const float* source = samples.getReadPointer(0, i * frameSize);
        auto& frame = made->frames.emplace_back(1, frameSize);
        // clear() also sets the buffer's cleared flag, which hasBeenCleared() reports; copying
        // zeros in would not set it.
        if (allZero(source, frameSize))
            frame.clear();
        else
            frame.copyFrom(0, 0, source, frameSize);
    }
    return made;
}

namespace
{
// Three single cycles shaped like the default file's (negative half first),
// used only if the embedded file cannot be read.
std::shared_ptr<const QXVRawWavetableFrames> makeThreeShapeFrames()
{
    auto table = std::make_shared<QXVRawWavetableFrames>();
    table->name = QXVDefaultContent::defaultWavetableName();
    constexpr int n = QXVRawWavetableFrames::frameSize;
    for (int shape = 0; shape < 3; ++shape)
    {
        juce::AudioBuffer<float> frame(1, n);
        auto* samples = frame.getWritePointer(0);
        for (int i = 0; i < n; ++i)
        {
            const double x = static_cast<double>(i) / n;
            // Both jump points, i = 0 and i = 1024, are set to 0, the middle of the step.
            const double square = i == 0 || 2 * i == n ? 0.0 : (2 * i < n ? -1.0 : 1.0);
            // Falls from 0 towards -1 over the first half, jumps to 1 at i = 1024 and falls back
            // towards 0.
            const double saw = 2 * i < n ? -2.0 * x : 2.0 - 2.0 * x;
            const double value =
                shape == 0 ? saw : (shape == 1 ? square : -std::sin(juce::MathConstants<double>::twoPi * x));
            samples[i] = static_cast<float>(value);
        }
        table->frames.push_back(std::move(frame));
    }
    return table;
}
} // namespace

std::shared_ptr<const QXVRawWavetableFrames> makeBuiltInWavetableFrames()
{
    // One decoded copy is shared while anything holds it (2 MB of frames).
    static std::mutex lock;
    // Weak, so this function does not keep the frames alive: when the last holder lets go they are
    // freed, and the next call decodes them again.
    static std::weak_ptr<const QXVRawWavetableFrames> shared;
    // Held during decoding too, so a second caller waits and then gets the same copy instead of
    // making another.
    const std::lock_guard<std::mutex> guard(lock);
    if (auto existing = shared.lock())
        return existing;
    std::shared_ptr<const QXVRawWavetableFrames> made;
    juce::WavAudioFormat wav;
    // The stream refers to the embedded bytes without copying them. The reader takes ownership of
    // it, and the final true deletes it if no reader can be made.
    const std::unique_ptr<juce::AudioFormatReader> reader(wav.createReaderFor(
        new juce::MemoryInputStream(QXVBinaryData::Saw_Square_Sine_wav,
                                    static_cast<size_t>(QXVBinaryData::Saw_Square_Sine_wavSize), false),
        true));
    // Stricter than readFrames, which would pad a short file with zeros: less than one whole frame
    // counts as unreadable here.
    if (reader != nullptr && reader->lengthInSamples >= QXVRawWavetableFrames::frameSize)
        made = QXVRawWavetableFrames::readFrames(*reader, QXVDefaultContent::defaultWavetableName());
    else
    {
        writeLogLineDirect("The embedded default wavetable could not be read; three single cycles stand in",
                           QXVLogLevel::WARN);
        made = makeThreeShapeFrames();
    }
    shared = made;
    return made;
}
