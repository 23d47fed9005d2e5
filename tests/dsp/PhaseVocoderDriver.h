/*
 * Plays the part of the code around a vocoder, one output sample at a time: render sums the active
 * output slots, and when one is free it first has nextFrame advance the input ring, process a
 * window and place the result. Most of the state lives in the vocoder itself (ring, hop fraction,
 * slots, first-frame flag); the driver adds the source position and two counters. Vocoder and
 * source are held by reference and must outlive the driver.
 */
#pragma once

#include "dsp/QXVPhaseVocoder.h"

#include <algorithm>
#include <cmath>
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
        const int slots = v.slotCount();
        for (int t = 0; t < count; ++t)
        {
            // A free slot asks for a frame before this sample is summed, so the new frame already
            // counts in it. Before the first frame the slots are expected to be free, and
            // nextFrame then fills them together.
            bool needFrame = false;
            for (int i = 0; i < slots; ++i)
                needFrame = needFrame || !v.outputFrames[static_cast<size_t>(i)].active;
            if (needFrame)
                nextFrame();
            for (int c = 0; c < v.numChannels; ++c)
            {
                float sum = 0.0f;
                for (int i = 0; i < slots; ++i)
                {
                    const auto& slot = v.outputFrames[static_cast<size_t>(i)];
                    if (slot.active)
                        sum += slot.frame.getReadPointer(c)[slot.readPosition];
                }
                out[static_cast<size_t>(c)][offset + static_cast<size_t>(t)] = v.outputGain * sum;
            }
            for (int i = 0; i < slots; ++i)
            {
                auto& slot = v.outputFrames[static_cast<size_t>(i)];
                // The increment comes first, so a slot ends right after its sample windowLength -
                // 1 and a read stays inside the frame.
                if (slot.active && ++slot.readPosition >= v.windowLength)
                    slot.active = false;
            }
        }
    }

    // Source samples per output sample, taken up at each new frame: 2.0 runs through the source
    // twice as fast.
    double timeRatio = 1.0;
    long long consumed = 0; // source samples written to the ring or skipped
    int framesProcessed = 0;

private:
    float sourceAt(int channel, long long index) const noexcept
    {
        // A channel beyond the source's last one reads that last one, so a mono source feeds every
        // channel. The source needs at least one vector.
        const auto& s =
            source[static_cast<size_t>(std::min<size_t>(static_cast<size_t>(channel), source.size() - 1))];
        return index >= 0 && index < static_cast<long long>(s.size()) ? s[static_cast<size_t>(index)] : 0.0f;
    }

    // Ring sample j, oldest first.
    float ringAt(int channel, int j) const noexcept
    {
        // Once the ring is full, the next place to write is also the oldest sample, so j counts
        // from there. This holds only after the refill in nextFrame.
        const int n = vocoder.windowLength;
        return vocoder.inputRing.getReadPointer(channel)[(vocoder.ringWrite + j) % n];
    }

    void nextFrame() noexcept
    {
        auto& v = vocoder;
        const int n = v.windowLength;
        v.timeRatio = timeRatio;
        // The rounding error is carried to the next frame so that the ratio holds over time. Hop
        // 256 at ratio 1.1 gives 281.6, so 282 with -0.4 carried, then 281.2, so 281 with 0.2
        // carried.
        const double advance = static_cast<double>(v.hop) * v.timeRatio + v.hopFraction;
        v.analysisHop = static_cast<int>(std::llround(advance));
        v.hopFraction = v.firstFrame ? 0.0 : advance - static_cast<double>(v.analysisHop);
        if (!v.firstFrame)
        {
            // Lowering the fill drops the oldest samples without moving data. A hop longer than
            // the ring also skips source samples: with 1024 in the ring and a hop of 3000, 1976
            // are skipped and 1024 read below.
            const int before = v.ringFill;
            v.ringFill = std::clamp(v.ringFill - v.analysisHop, 0, n);
            const long long skip = std::max(0LL, static_cast<long long>(v.analysisHop) - before);
            position += skip;
            consumed += skip;
        }
        while (v.ringFill < n)
        {
            for (int c = 0; c < v.numChannels; ++c)
                v.inputRing.getWritePointer(c)[v.ringWrite] = sourceAt(c, position);
            v.inputRing.isClear = false;
            v.ringWrite = (v.ringWrite + 1) % n;
            ++v.ringFill;
            ++position;
            ++consumed;
        }
        const int slots = v.slotCount();
        if (v.firstFrame)
            for (int i = 0; i < slots - 1; ++i)
            {
                // Pre-roll stands in for frames that would have begun earlier. With four slots and
                // a hop of 256, slots 0 to 2 start reading at 768, 512 and 256, each at source
                // sample 0, so the output begins with full overlap. These frames are windowed but
                // do not pass through processFrame.
                const int delay = (slots - i - 1) * v.hop;
                for (int c = 0; c < v.numChannels; ++c)
                {
                    float* frame = v.frameScratch.getWritePointer(c);
                    for (int j = 0; j < n; ++j)
                        frame[j] = j >= delay ? ringAt(c, j - delay) : 0.0f;
                    v.applyAnalysisWindow(v.frameScratch, c);
                    v.applySynthesisWindow(v.frameScratch, c);
                }
                place(i, delay);
            }
        for (int c = 0; c < v.numChannels; ++c)
        {
            float* frame = v.frameScratch.getWritePointer(c);
            for (int j = 0; j < n; ++j)
                frame[j] = ringAt(c, j);
        }
        v.processFrame(v.frameScratch);
        v.firstFrame = false;
        ++framesProcessed;
        // On the first frame the pre-roll has taken all slots but the last, which gets this one.
        for (int i = 0; i < slots; ++i)
            if (!v.outputFrames[static_cast<size_t>(i)].active)
            {
                place(i, 0);
                break;
            }
    }

    void place(int slotIndex, int readPosition) noexcept
    {
        auto& slot = vocoder.outputFrames[static_cast<size_t>(slotIndex)];
        for (int c = 0; c < vocoder.numChannels; ++c)
            std::copy(vocoder.frameScratch.getReadPointer(c),
                      vocoder.frameScratch.getReadPointer(c) + vocoder.windowLength,
                      slot.frame.getWritePointer(c));
        slot.frame.isClear = false;
        slot.active = true;
        slot.readPosition = readPosition;
    }

    QXVPhaseVocoderDoneRight& vocoder;
    const std::vector<std::vector<float>>& source;
    long long position = 0;
};
} // namespace tessaly::test
