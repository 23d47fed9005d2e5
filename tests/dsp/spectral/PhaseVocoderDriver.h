#pragma once

#include "dsp/spectral/QXVPhaseVocoder.h"

#include <algorithm>
#include <vector>

namespace tessaly::test
{
// Drives a phase vocoder by its frame protocol (ring, pre-roll, slots,
// read-out), without resampling: input comes from a source of one vector per
// channel (zeros beyond its end), output goes into caller-sized vectors.
// Rendering allocates nothing.
class PhaseVocoderDriver
{
public:
    PhaseVocoderDriver(QXVPhaseVocoderDoneRight& vocoderToDrive, const std::vector<std::vector<float>>& input)
        : vocoder(vocoderToDrive), source(input)
    {
    }

    // Renders `count` samples into out[c][offset ..].
    void render(std::vector<std::vector<float>>& out, size_t offset, int count) noexcept
    {
        auto& v = vocoder;
        for (int t = 0; t < count; ++t)
        {
            if (v.needsFrame())
                nextFrame();
            float values[2] = {0.0f, 0.0f};
            v.readOutput(values);
            for (int c = 0; c < v.numChannels; ++c)
                out[static_cast<size_t>(c)][offset + static_cast<size_t>(t)] = values[c];
        }
    }

    double timeRatio = 1.0;
    long long consumed = 0; // source samples written to the ring or skipped
    int framesProcessed = 0;

private:
    float sourceAt(int channel, long long index) const noexcept
    {
        const auto& s =
            source[static_cast<size_t>(std::min<size_t>(static_cast<size_t>(channel), source.size() - 1))];
        return index >= 0 && index < static_cast<long long>(s.size()) ? s[static_cast<size_t>(index)] : 0.0f;
    }

    void nextFrame() noexcept
    {
        vocoder.timeRatio = timeRatio;
        vocoder.nextFrame(
            [this](int count) noexcept
            {
                position += count;
                consumed += count;
            },
            [this](float* values) noexcept
            {
                for (int c = 0; c < vocoder.numChannels; ++c)
                    values[c] = sourceAt(c, position);
                ++position;
                ++consumed;
            });
        ++framesProcessed;
    }

    QXVPhaseVocoderDoneRight& vocoder;
    const std::vector<std::vector<float>>& source;
    long long position = 0;
};
} // namespace tessaly::test
