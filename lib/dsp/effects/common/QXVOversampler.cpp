/*
 * Wraps a chain of half-band stages so that an owner can process a block at 2^k times the host
 * rate. prepare settles k, builds the chain and records the block size it was built for.
 * processSamplesUp then exposes the chain's internal data through outputBuffer, the owner works on
 * that data in place, and processSamplesDown reads it back from the chain. With no chain, the up
 * call returns the caller's buffer and the down call does nothing.
 */
#include "QXVOversampler.h"

#include <algorithm>
#include <cmath>

QXVOversamplingStageDesign QXVOversamplingStageDesign::forStage(int stage, bool maxQuality) noexcept
{
    const int n = std::clamp(stage, 0, 3);
    // The first stage gets half the transition width of the later ones, at maximum quality 0.05 up
    // and 0.06 down against 0.10 and 0.12.
    const float first = n == 0 ? 0.5f : 1.0f;
    const float step = maxQuality ? 10.0f : 8.0f;
    QXVOversamplingStageDesign design;
    design.transitionUp = (maxQuality ? 0.10f : 0.12f) * first;
    design.transitionDown = (maxQuality ? 0.12f : 0.15f) * first;
    // The stop band relaxes with each stage up to stage 3: at maximum quality stage 2 gives -90 +
    // 2 x 10 = -70 dB.
    design.stopbandUp = (maxQuality ? -90.0f : -70.0f) + step * static_cast<float>(n);
    design.stopbandDown = (maxQuality ? -75.0f : -60.0f) + step * static_cast<float>(n);
    return design;
}

//==============================================================================
QXVOversampler::QXVOversampler(int maxChannelCount) : maxChannels(std::max(1, maxChannelCount))
{
    // The member defaults of 2 may exceed a mono object's limit, so they are cut to it here.
    upChannels = std::min(upChannels, maxChannels);
    downChannels = std::min(downChannels, maxChannels);
}

int QXVOversampler::automaticExponent(double sampleRate, int target) noexcept
{
    const double r = std::nearbyint(sampleRate); // the default rounding mode: ties to even
    // For a target of 88200, a rate of 44100 gives k = 1, since 44100 x 2 just reaches it; 96000
    // gives k = 0.
    for (int k = 0; k < maxExponent; ++k)
        if (r * static_cast<double>(1 << k) >= static_cast<double>(target))
            return k;
    return maxExponent;
}

void QXVOversampler::prepare(float newSampleRate, float newBlockSize)
{
    QXVDSPBase<0>::prepare(newSampleRate, newBlockSize);
    const bool usableRate = std::isfinite(newSampleRate) && newSampleRate > 0.0f;
    const double r = usableRate ? std::nearbyint(static_cast<double>(newSampleRate)) : 0.0;
    if (isAutomatic)
        factorExponent = usableRate ? automaticExponent(newSampleRate, targetRate) : 0;
    factorExponent = std::clamp(factorExponent, 0, maxExponent);
    // An unusable rate turns oversampling off through k alone; in fixed mode factorExponent keeps
    // its setting for a later prepare with a good rate.
    const int k = usableRate ? factorExponent : 0;

    oversampling.reset();
    // The chain is prepared for at least one sample even when the block size is 0, whereas
    // oversampledBlockSize below may be 0.
    const int block = std::max(1, static_cast<int>(std::nearbyint(std::max(0.0f, newBlockSize))));
    if (k > 0)
    {
        auto chain = std::make_unique<QXVHalfbandFIRChain>(maxChannels);
        for (int stage = 0; stage < k; ++stage)
        {
            const auto d = QXVOversamplingStageDesign::forStage(stage, isMaxQuality);
            chain->addStage(d.transitionUp, d.stopbandUp, d.transitionDown, d.stopbandDown);
        }
        chain->initProcessing(block);
        oversampling = std::move(chain);
    }

    const int factor = oversampling != nullptr ? 1 << k : 1;
    oversampledRate = static_cast<int>(r) * factor;
    oversampledBlockSize =
        factor * std::max(0, static_cast<int>(std::nearbyint(std::max(0.0f, newBlockSize))));
    channelPointers.assign(static_cast<size_t>(maxChannels), nullptr);
    preparedBlock = oversampling != nullptr ? block : 0;
    // The old buffer referred to samples owned by the chain released above, so it is emptied
    // rather than left pointing at them.
    outputBuffer = juce::AudioBuffer<float>();
}

void QXVOversampler::setAutomaticTarget(int newTargetRate)
{
    if (isAutomatic && newTargetRate == targetRate)
        return;
    isAutomatic = true;
    targetRate = newTargetRate;
    if (isPrepared)
        prepare(sampleRate, blockSize);
}

void QXVOversampler::setChannels(int newUpChannels, int newDownChannels) noexcept
{
    newUpChannels = std::clamp(newUpChannels, 1, maxChannels);
    newDownChannels = std::clamp(newDownChannels, 1, maxChannels);
    if (newUpChannels == upChannels && newDownChannels == downChannels)
        return;
    upChannels = newUpChannels;
    downChannels = newDownChannels;
    // One reset clears the up and down filters of all stages, so a channel that joins does not
    // start from stale history.
    if (oversampling != nullptr)
        oversampling->reset();
}

juce::AudioBuffer<float>& QXVOversampler::processSamplesUp(juce::AudioBuffer<float>& buffer) noexcept
{
    if (oversampling == nullptr || factorExponent < 1)
        return buffer;
    const int c = std::min(upChannels, buffer.getNumChannels());
    // Samples beyond the prepared block are left out, because the chain's buffers hold no more
    // than that.
    const int n = std::min(buffer.getNumSamples(), preparedBlock);
    buffer.setNotClear();
    float* const* up = oversampling->processSamplesUp(buffer.getArrayOfReadPointers(), c, n);
    for (int ch = 0; ch < c; ++ch)
        channelPointers[static_cast<size_t>(ch)] = up[ch];
    // No samples are copied: the buffer views the chain's data. With n = 512 and an exponent of 2
    // it is 2048 samples long.
    outputBuffer.setDataToReferTo(channelPointers.data(), c, n << factorExponent);
    return outputBuffer;
}

void QXVOversampler::processSamplesDown(juce::AudioBuffer<float>& buffer) noexcept
{
    if (oversampling == nullptr || factorExponent < 1)
        return;
    // Only the channels the owner takes: the others' filters would run for nothing.
    const int c = std::min(downChannels, buffer.getNumChannels());
    const int n = std::min(buffer.getNumSamples(), preparedBlock);
    oversampling->processSamplesDown(buffer.getArrayOfWritePointers(), c, n);
}

int QXVOversampler::getLatencyInSamples() const noexcept
{
    if (oversampling == nullptr)
        return 0;
    // The chain's latency is whole but for float error, so this rounds to the nearest integer:
    // 55.9999 gives 56, where plain truncation would give 55.
    return static_cast<int>(
        std::floor(static_cast<double>(oversampling->getLatencyInSamples()) + 1.5e-8 + 0.5));
}
