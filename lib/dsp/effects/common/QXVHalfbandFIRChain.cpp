/*
 * Raises the sample rate by two per stage and brings it back down, using half-band filters split
 * into their even taps and their single centre tap. Stages are added first, then initProcessing
 * sizes the buffers, and only then may blocks run. processSamplesUp leaves its result in the last
 * stage's samples, the caller works on it there, and processSamplesDown reads the same buffers
 * back through the stages in reverse. Each stage keeps its filter history between blocks, and a
 * final fractional delay makes the total latency a whole number of samples.
 */
#include "QXVHalfbandFIRChain.h"

#include <algorithm>
#include <cmath>
#include <cstring>

QXVHalfbandFIRChain::QXVHalfbandFIRChain(int channels) : numChannels(std::max(1, channels)) {}

QXVHalfbandFIRChain::Filter QXVHalfbandFIRChain::design(float transition, float stopband)
{
    const auto coefficients =
        juce::dsp::FilterDesign<float>::designFIRLowpassHalfBandEquirippleMethod(transition, stopband);
    const float* taps = coefficients->getRawCoefficients();
    const int count = static_cast<int>(coefficients->getFilterOrder()) + 1;
    // The framework's half-band designs have 4m + 3 taps: the centre on an odd
    // position, so the other odd positions hold the zeros.
    jassert(count % 4 == 3);
    Filter filter;
    // Only the distinct non-zero taps are kept. 7 taps give order 6, a length of 4 even-position
    // taps, the centre from index 3 and, by symmetry, two pairs from indices 0 and 2.
    filter.order = count - 1;
    filter.length = (count + 1) / 2;
    filter.centre = taps[count / 2];
    for (int k = 0; k < count / 2; k += 2)
        filter.pairs.push_back(taps[k]);
    return filter;
}

void QXVHalfbandFIRChain::addStage(float transitionUp, float stopbandUp, float transitionDown,
                                   float stopbandDown)
{
    Stage stage;
    stage.up = design(transitionUp, stopbandUp);
    stage.down = design(transitionDown, stopbandDown);
    // The centre tap reaches back order / 2 samples at the higher rate, which is this many sample
    // pairs for the odd samples. For order 6 that is 3 samples: from sample 2i back to 2i - 3, the
    // odd one of pair i - 2, and 7 / 4 + 1 = 2.
    stage.oddDelay = (stage.down.order + 1) / 4 + 1;
    stages.push_back(std::move(stage));
}

void QXVHalfbandFIRChain::initProcessing(int maximumBlock)
{
    maxBlock = std::max(1, maximumBlock);
    const auto channels = static_cast<size_t>(numChannels);
    for (size_t s = 0; s < stages.size(); ++s)
    {
        auto& stage = stages[s];
        // Frames entering stage s when upsampling: each earlier stage has doubled the block. The
        // histories hold the carried-over samples plus one such block, and the stage's output is
        // twice as long.
        const size_t in = static_cast<size_t>(maxBlock) << s;
        stage.upHistory.assign(channels, std::vector<float>(static_cast<size_t>(stage.up.length - 1) + in));
        stage.downHistory.assign(channels,
                                 std::vector<float>(static_cast<size_t>(stage.down.length - 1) + in));
        stage.oddHistory.assign(channels, std::vector<float>(static_cast<size_t>(stage.oddDelay) + in));
        stage.samples.assign(channels, std::vector<float>(2 * in));
        stage.pointers.assign(channels, nullptr);
        // The pointers stay valid because the sample vectors are not resized until the next
        // initProcessing.
        for (size_t ch = 0; ch < channels; ++ch)
            stage.pointers[ch] = stage.samples[ch].data();
    }
    // One scratch row serves all stages and channels, so it takes the size of the largest
    // convolution, that of the last stage.
    sums.assign(stages.empty() ? 0 : static_cast<size_t>(maxBlock) << (stages.size() - 1), 0.0f);

    // The fraction that makes the latency whole, as the framework adds it (at least 0.618 samples).
    const float latency = uncompensatedLatency();
    // A latency of 5.25 gives 0.75 and a total of 6. A latency of 5.5 gives 0.5, which is below
    // the minimum and becomes 1.5, for a total of 7. A whole latency gives 1 here and needs no
    // delay.
    fractionalDelay = 1.0f - (latency - std::floor(latency));
    if (fractionalDelay == 1.0f)
        fractionalDelay = 0.0f;
    else if (fractionalDelay < 0.618f)
        fractionalDelay += 1.0f;
    delay.prepare({0.0, static_cast<juce::uint32>(maxBlock), static_cast<juce::uint32>(numChannels)});
    delay.setDelay(fractionalDelay);
    reset();
}

void QXVHalfbandFIRChain::reset() noexcept
{
    // The buffers are filled with zeros rather than cleared, since their sizes and the stored
    // pointers must survive.
    for (auto& stage : stages)
        for (auto* group : {&stage.upHistory, &stage.downHistory, &stage.oddHistory, &stage.samples})
            for (auto& channel : *group)
                std::fill(channel.begin(), channel.end(), 0.0f);
    delay.reset();
}

float QXVHalfbandFIRChain::uncompensatedLatency() const noexcept
{
    // Each stage's half orders in its own samples, summed in single precision as the framework does.
    float latency = 0.0f;
    size_t order = 1;
    for (const auto& stage : stages)
    {
        order *= 2;
        // Each stage's delay is divided by its oversampling factor to count in base-rate samples:
        // orders of 6 up and 6 down in the first stage give 12 * 0.5 / 2 = 3.
        latency += static_cast<float>(stage.up.order + stage.down.order) * 0.5f / static_cast<float>(order);
    }
    return latency;
}

float QXVHalfbandFIRChain::getLatencyInSamples() const noexcept
{
    return uncompensatedLatency() + fractionalDelay;
}

// out[i] = sum over the tap pairs j, in order, of (h[i + j] + h[i + length - 1 - j]) x pairs[j]:
// the history from h[i] (oldest) to h[i + length - 1] (newest) for each output.
void QXVHalfbandFIRChain::convolve(const Filter& filter, const float* history, float* out, int n) noexcept
{
    // The filter needs at least one pair, the history must hold n + length - 1 samples, and out
    // must not overlap it, as the restrict qualifiers promise.
    const int last = filter.length - 1;
    const int pairs = static_cast<int>(filter.pairs.size());
    {
        const float* __restrict older = history;
        const float* __restrict newer = history + last;
        float* __restrict sum = out;
        // The first pair assigns and the later ones add, so the output needs no clearing
        // beforehand.
        const float c = filter.pairs[0];
        for (int i = 0; i < n; ++i)
            sum[i] = (older[i] + newer[i]) * c;
    }
    for (int j = 1; j < pairs; ++j)
    {
        const float* __restrict older = history + j;
        const float* __restrict newer = history + last - j;
        float* __restrict sum = out;
        const float c = filter.pairs[static_cast<size_t>(j)];
        for (int i = 0; i < n; ++i)
            sum[i] += (older[i] + newer[i]) * c;
    }
}

float* const* QXVHalfbandFIRChain::processSamplesUp(const float* const* input, int channels, int n) noexcept
{
    if (stages.empty())
        return nullptr;
    // Channels and frames beyond the prepared sizes are left out. The returned rows belong to the
    // chain and hold n frames doubled once per stage; without stages the result is null.
    channels = std::clamp(channels, 0, numChannels);
    n = std::clamp(n, 0, maxBlock);
    const float* const* in = input;
    int count = n;
    for (auto& stage : stages)
    {
        const int last = stage.up.length - 1;
        const int middle = stage.up.length / 2;
        for (int ch = 0; ch < channels; ++ch)
        {
            float* history = stage.upHistory[static_cast<size_t>(ch)].data();
            const float* source = in[ch];
            // The new block goes behind the carried-over samples. The factor 2 makes up for the
            // level lost to the zeros that upsampling places between samples.
            for (int i = 0; i < count; ++i)
                history[last + i] = 2 * source[i];
            convolve(stage.up, history, sums.data(), count);
            float* out = stage.samples[static_cast<size_t>(ch)].data();
            for (int i = 0; i < count; ++i)
            {
                out[2 * i] = sums[static_cast<size_t>(i)];
                // At odd outputs only the centre tap meets a real sample, so a delayed copy is
                // enough. With length 4 the newest sample for output i is at i + 3 and this reads
                // i + 2, one input sample earlier.
                out[2 * i + 1] = history[i + middle] * stage.up.centre;
            }
            // The newest samples become the start of the next block's history. This comes after
            // the loop that still reads the old layout, and it is a memmove because the ranges
            // overlap when the block is shorter than the history.
            std::memmove(history, history + count, static_cast<size_t>(last) * sizeof(float));
        }
        in = stage.pointers.data();
        count *= 2;
    }
    return stages.back().pointers.data();
}

void QXVHalfbandFIRChain::processSamplesDown(float* const* output, int channels, int n) noexcept
{
    if (stages.empty())
        return;
    channels = std::clamp(channels, 0, numChannels);
    n = std::clamp(n, 0, maxBlock);
    // Runs from the highest rate down; the test before the decrement lets the unsigned index stop
    // after stage 0.
    for (size_t s = stages.size(); s-- > 0;)
    {
        auto& stage = stages[s];
        const int count = n << s;
        const int last = stage.down.length - 1;
        const int odd = stage.oddDelay;
        for (int ch = 0; ch < channels; ++ch)
        {
            const auto c = static_cast<size_t>(ch);
            const float* source = stage.samples[c].data();
            // The result replaces the previous stage's upsampled samples, which that stage then
            // reads as its source; stage 0 writes to the caller's buffer.
            float* target = s > 0 ? stages[s - 1].samples[c].data() : output[ch];
            float* history = stage.downHistory[c].data();
            float* odds = stage.oddHistory[c].data();
            for (int i = 0; i < count; ++i)
            {
                // Even samples meet the paired taps and odd samples only the centre tap, so the
                // two are kept in separate histories.
                history[last + i] = source[2 * i];
                odds[odd + i] = source[2 * i + 1];
            }
            convolve(stage.down, history, sums.data(), count);
            // odds[i] lies oddDelay pairs before the newest odd sample, which lines it up with the
            // centre of the even-tap sum.
            for (int i = 0; i < count; ++i)
                target[i] = sums[static_cast<size_t>(i)] + odds[i] * stage.down.centre;
            std::memmove(history, history + count, static_cast<size_t>(last) * sizeof(float));
            std::memmove(odds, odds + count, static_cast<size_t>(odd) * sizeof(float));
        }
    }
    // Applied once at the base rate. Each sample is pushed before one is popped, so the delay line
    // advances one step per frame and channel.
    if (fractionalDelay > 0.0f)
        for (int ch = 0; ch < channels; ++ch)
        {
            float* samples = output[ch];
            for (int i = 0; i < n; ++i)
            {
                delay.pushSample(ch, samples[i]);
                samples[i] = delay.popSample(ch);
            }
        }
}
