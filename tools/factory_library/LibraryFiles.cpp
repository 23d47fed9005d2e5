/*
 * Turns generated audio, pictures and names into the bytes, ids and level lists that a factory
 * library folder is made of. Audio is encoded as WAV in memory and then scrambled as a whole,
 * pictures are drawn in memory and encoded as PNG, and the file writer takes either as a plain
 * block. Nothing is kept between calls, and ids and pictures follow from the arguments alone.
 */
#include "LibraryFiles.h"

#include "core/QXVFileAccess.h"
#include "managers/files/QXVCipherStream.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_cryptography/juce_cryptography.h>

#include <algorithm>
#include <cmath>

namespace tessaly::factory
{
// The 32 hex digits of an MD5 are cut into the uuid groups. The fixed prefix is part of the hashed
// text, so changing it changes every id in the library.
std::string uuidFor(const std::string& text)
{
    const auto hex = juce::MD5(juce::String("tessaly-factory-library/" + text).toUTF8()).toHexString();
    return (hex.substring(0, 8) + "-" + hex.substring(8, 12) + "-" + hex.substring(12, 16) + "-" +
            hex.substring(16, 20) + "-" + hex.substring(20, 32))
        .toStdString();
}

// Needs at least one channel, and the first one's length is used for all, so no other channel may
// be shorter. An empty block comes back when the WAV format refuses the settings.
juce::MemoryBlock scrambledWav(const std::vector<std::vector<float>>& channels, double sampleRate, int bits)
{
    juce::MemoryBlock bytes;
    {
        auto* stream = new juce::MemoryOutputStream(bytes, false);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer(
            wav.createWriterFor(stream, sampleRate, static_cast<unsigned int>(channels.size()), bits, {}, 0));
        if (writer == nullptr)
        {
            // The writer owns the stream only once it exists, so a refused format leaves the
            // stream to be deleted here.
            delete stream;
            return {};
        }
        std::vector<const float*> pointers;
        for (const auto& c : channels)
            pointers.push_back(c.data());
        writer->writeFromFloatArrays(pointers.data(), static_cast<int>(pointers.size()),
                                     static_cast<int>(channels.front().size()));
    }
    // The inner scope has ended by now: destroying the writer completes the WAV header and flushes
    // the stream into the block, so the cipher covers the finished file.
    QXVContentCipher::apply(bytes);
    return bytes;
}

std::string etagOf(const juce::MemoryBlock& bytes)
{
    return "\"" + juce::MD5(bytes).toHexString().toStdString() + "\"";
}

bool writeFile(const juce::File& file, const juce::MemoryBlock& bytes)
{
    if (!file.getParentDirectory().createDirectory().wasOk())
        return false;
    return replaceFileWithBytes(file, bytes.getData(), bytes.getSize());
}

juce::MemoryBlock packArt(juce::Colour a, juce::Colour b, int seed, int size)
{
    juce::Image image(juce::Image::RGB, size, size, true, juce::SoftwareImageType());
    {
        juce::Graphics g(image);
        const float s = static_cast<float>(size);
        g.setGradientFill(juce::ColourGradient(a, 0.0f, 0.0f, b, s, s, false));
        g.fillAll();
        // Every random value comes from this one generator in a fixed order. An extra draw in the
        // loop would change all later bands and the disc.
        juce::Random random(seed);
        // Rising bands, each a sum of two sines: a calm picture behind the Play page's title.
        for (int band = 0; band < 9; ++band)
        {
            juce::Path path;
            const float base = s * (0.25f + 0.07f * static_cast<float>(band));
            const float f1 = 1.0f + random.nextFloat() * 3.0f, f2 = 3.0f + random.nextFloat() * 5.0f;
            const float p1 = random.nextFloat() * 6.28f, p2 = random.nextFloat() * 6.28f;
            const float depth = s * (0.03f + 0.05f * random.nextFloat());
            path.startNewSubPath(0.0f, s);
            for (int x = 0; x <= size; x += 4)
            {
                const float u = static_cast<float>(x) / s;
                path.lineTo(static_cast<float>(x), base + depth * (std::sin(6.283f * f1 * u + p1) +
                                                                   0.4f * std::sin(6.283f * f2 * u + p2)));
            }
            path.lineTo(s, s);
            path.closeSubPath();
            const auto colour =
                a.interpolatedWith(b, static_cast<float>(band) / 8.0f).brighter(0.15f * (band % 3));
            g.setColour(colour.withAlpha(0.22f));
            g.fillPath(path);
            g.setColour(juce::Colours::white.withAlpha(0.10f));
            g.strokePath(path, juce::PathStrokeType(1.5f));
        }
        // A bright sun-like disc whose place follows the seed.
        const float cx = s * (0.2f + 0.6f * random.nextFloat()), cy = s * (0.15f + 0.2f * random.nextFloat());
        g.setGradientFill(juce::ColourGradient(juce::Colours::white.withAlpha(0.55f), cx, cy,
                                               juce::Colours::white.withAlpha(0.0f), cx + s * 0.22f, cy,
                                               true));
        g.fillEllipse(cx - s * 0.22f, cy - s * 0.22f, s * 0.44f, s * 0.44f);
    }
    juce::MemoryBlock bytes;
    juce::MemoryOutputStream stream(bytes, false);
    juce::PNGImageFormat png;
    png.writeImageToStream(image, stream);
    // The block is returned while the stream still exists, so the flush is what trims it to the
    // bytes really written.
    stream.flush();
    return bytes;
}

std::vector<float> peakLevels(const std::vector<std::vector<float>>& channels, int count)
{
    std::vector<float> levels(static_cast<size_t>(count), 0.0f);
    const size_t length = channels.empty() ? 0 : channels.front().size();
    for (int i = 0; i < count && length > 0; ++i)
    {
        const size_t from = length * static_cast<size_t>(i) / static_cast<size_t>(count);
        // Every level covers at least one sample even when the audio is shorter than the list:
        // with 100 samples and 200 levels, levels 2 and 3 both read sample 1.
        const size_t to =
            std::max(from + 1, length * static_cast<size_t>(i + 1) / static_cast<size_t>(count));
        float peak = 0.0f;
        for (const auto& c : channels)
            for (size_t s = from; s < to && s < length; ++s)
                peak = std::max(peak, std::abs(c[s]));
        levels[static_cast<size_t>(i)] = std::min(1.0f, peak);
    }
    return levels;
}

std::vector<float> wavetableLevels(const std::vector<std::vector<float>>& frames)
{
    std::vector<float> levels;
    const int outlines = 6, points = 80;
    for (int o = 0; o < outlines; ++o)
    {
        // With 16 frames the outlines take frames 0, 3, 6, 9, 12 and 15; a single frame is drawn
        // six times. The list of frames must not be empty.
        const size_t frame =
            frames.size() > 1 ? (frames.size() - 1) * static_cast<size_t>(o) / (outlines - 1) : 0;
        const auto& wave = frames[frame];
        // Points are picked, not averaged, and keep their sign: in a wave of 2048 samples point 1
        // is sample 25.
        for (int p = 0; p < points; ++p)
            levels.push_back(wave[wave.size() * static_cast<size_t>(p) / points]);
    }
    return levels;
}
} // namespace tessaly::factory
