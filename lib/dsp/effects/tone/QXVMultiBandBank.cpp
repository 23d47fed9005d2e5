/*
 * Splits a stereo buffer into bands through a chain of crossovers, sums the bands back, and works
 * out the magnitude of the whole at a given frequency. Each crossover takes the low part off what
 * the previous one left, and all-passes delay the lower bands' phase to match the higher splits.
 * splitIntoBands remembers the caller's buffer, the bands are then processed in place, and
 * sumBands writes them back to it. The magnitude rule is shared by the live filters and by copied
 * responses, which a view can read from published snapshots or design on a scratch bank.
 */
#include "QXVMultiBandBank.h"

#include <algorithm>
#include <cmath>

namespace
{
using Complex = std::complex<float>;

// The four filter responses of crossover k at one frequency, per channel.
struct CrossoverAnswer
{
    // Index 0 is the left channel and 1 the right.
    std::array<Complex, 2> lowPass, highPass, allPass, dryAllPass;
};

// The band-magnitude rule over any source of crossover responses, so that the
// bank's own filters and a view's published copies give the same numbers.
template <typename AnswerOf>
void bandMagnitudes(int numActive, AnswerOf&& answerOf, float& left, float& right,
                    const Complex* bandResponses, float wet, float frequency, const float* bandGains) noexcept
{
    // The arrays below have a fixed size, so the count is limited before anything is indexed with
    // it.
    numActive = std::clamp(numActive, 0, QXVBandSplitResponse::maxCrossovers);
    std::array<CrossoverAnswer, QXVBandSplitResponse::maxCrossovers> answers{};
    for (int k = 0; k < numActive; ++k)
        answers[static_cast<size_t>(k)] = answerOf(k, frequency);

    std::array<float, 2> result{};
    for (size_t side = 0; side < 2; ++side)
    {
        std::array<Complex, QXVBandSplitResponse::maxBands> bands;
        bands.fill(Complex(1.0f, 0.0f));
        Complex highProduct(1.0f, 0.0f);
        Complex dry(1.0f, 0.0f);
        // Multiplies the responses in the order the audio meets them. With two crossovers, band 0
        // is low 0 times all-pass 1, band 1 is high 0 times low 1, and band 2 is high 0 times high
        // 1. With none, band 0 keeps its initial 1.
        for (int k = 0; k < numActive; ++k)
        {
            const auto& a = answers[static_cast<size_t>(k)];
            auto& band = bands[static_cast<size_t>(k)];
            band *= a.lowPass[side];
            // Aligned through the all-pass of every higher crossover.
            for (int j = k + 1; j < numActive; ++j)
                band *= answers[static_cast<size_t>(j)].allPass[side];
            highProduct *= a.highPass[side];
            bands[static_cast<size_t>(k + 1)] = highProduct;
            dry *= a.dryAllPass[side];
        }
        Complex sum(0.0f, 0.0f);
        // Gains and responses hold all left bands first, then all right ones, at a fixed stride of
        // maxBands whatever the active count.
        const size_t offset = side * QXVBandSplitResponse::maxBands;
        for (int k = 0; k <= numActive; ++k)
        {
            const auto i = static_cast<size_t>(k);
            sum += bandGains[offset + i] * (bands[i] * bandResponses[offset + i]);
        }
        // Mixed as complex values, so phase differences between wet and dry show up as
        // cancellation; the magnitude is taken only at the end.
        const Complex mixed = wet * sum + (1.0f - wet) * dry;
        result[side] = std::hypot(mixed.real(), mixed.imag());
    }
    left = result[0];
    right = result[1];
}
} // namespace

//==============================================================================
QXVBandCrossover::QXVBandCrossover(int crossoverIndex) : index(crossoverIndex)
{
    // Crossover 3 gets two extra all-passes, for bands 0 and 1, and its own allPass serves band 2.
    // Crossovers 0 and 1 need none.
    for (int band = 0; band + 1 < crossoverIndex; ++band)
        lowerBandAllPasses.push_back(std::make_unique<QXVCrossoverAllPass>());
}

QXVCrossoverAllPass& QXVBandCrossover::alignmentFor(int band) noexcept
{
    // A filter carries the history of one signal, so two bands must never share one. The band
    // directly below the crossover uses allPass, and lower bands have their own.
    if (band + 1 >= index)
        return allPass;
    return *lowerBandAllPasses[static_cast<size_t>(band)];
}

//==============================================================================
QXVMultiBandBank::QXVMultiBandBank()
{
    setMaxNumBands(2);
}

void QXVMultiBandBank::setMaxNumBands(int n)
{
    n = std::clamp(n, 2, maxBands);
    // An unchanged size keeps the existing filters along with their settings and state.
    if (n - 1 == crossovers.size())
        return;
    // Deletes the old crossovers. The new ones are unprepared and bandBuffer keeps its old size,
    // so prepare has to follow before audio runs.
    crossovers.clear(true);
    crossovers.ensureStorageAllocated(n - 1);
    for (int k = 0; k < n - 1; ++k)
        crossovers.add(new QXVBandCrossover(k));
    // The active count can only shrink here; setCrossoverFrequencies raises it again.
    numBands = std::min(numBands, n);
    numActiveCrossovers = numBands - 1;
    targetBuffer = nullptr;
}

void QXVMultiBandBank::prepare(float newSampleRate, float newBlockSize)
{
    QXVDSPBase<0>::prepare(newSampleRate, newBlockSize);
    for (auto* crossover : crossovers)
    {
        crossover->lowPass.prepare(newSampleRate, newBlockSize);
        crossover->highPass.prepare(newSampleRate, newBlockSize);
        crossover->allPass.prepare(newSampleRate, newBlockSize);
        crossover->dryAllPass.prepare(newSampleRate, newBlockSize);
        for (auto& filter : crossover->lowerBandAllPasses)
            filter->prepare(newSampleRate, newBlockSize);
    }
    const int samples = std::max(0, static_cast<int>(newBlockSize));
    // Two channels per band, left at 2 * k and right at 2 * k + 1, for the largest band count, so
    // changing the active count later needs no allocation.
    bandBuffer.setSize(2 * (crossovers.size() + 1), samples, false, false, false);
    bandBuffer.clear();
    targetBuffer = nullptr;
}

void QXVMultiBandBank::setCrossoverFrequencies(int count, const float* frequencies, bool immediate) noexcept
{
    // One band is allowed and means no active crossover: the signal then passes through
    // unfiltered.
    numBands = std::clamp(count, 1, crossovers.size() + 1);
    numActiveCrossovers = numBands - 1;
    // Without frequencies only the band count changes, and the filters keep their settings.
    if (frequencies == nullptr)
        return;
    for (int k = 0; k < numActiveCrossovers; ++k)
    {
        auto& crossover = *crossovers.getUnchecked(k);
        const float f = frequencies[k];
        crossover.lowPass.setParameters(QXVIIRType::lowPass, f, immediate);
        crossover.highPass.setParameters(QXVIIRType::highPass, f, immediate);
        // Every all-pass of a crossover gets the same frequency and Q; otherwise the bands and the
        // dry path would turn in phase by different amounts.
        crossover.allPass.setParameters(QXVIIRType::allPass, f, allPassQ, 0.0f, 0.0f, immediate);
        crossover.dryAllPass.setParameters(QXVIIRType::allPass, f, allPassQ, 0.0f, 0.0f, immediate);
        for (auto& filter : crossover.lowerBandAllPasses)
            filter->setParameters(QXVIIRType::allPass, f, allPassQ, 0.0f, 0.0f, immediate);
    }
}

void QXVMultiBandBank::splitIntoBands(juce::AudioBuffer<float>& buffer) noexcept
{
    const int n = buffer.getNumSamples();
    const bool usable = buffer.getNumChannels() >= 2 && n <= bandBuffer.getNumSamples() &&
                        bandBuffer.getNumChannels() >= 2 * numBands; // prepared for this many bands
    jassert(usable); // owners pass stereo buffers no longer than the prepared block
    if (!usable)
    {
        targetBuffer = nullptr;
        return;
    }

    // Only the address is kept, so the caller's buffer has to stay alive and unresized until
    // sumBands.
    targetBuffer = &buffer;
    bandBuffer.copyFrom(0, 0, buffer, 0, 0, n);
    bandBuffer.copyFrom(1, 0, buffer, 1, 0, n);

    for (int k = 0; k < numActiveCrossovers; ++k)
    {
        auto& crossover = *crossovers.getUnchecked(k);
        float* lowLeft = getBandChannel(k, 0);
        float* lowRight = getBandChannel(k, 1);
        float* highLeft = getBandChannel(k + 1, 0);
        float* highRight = getBandChannel(k + 1, 1);
        // Band k holds everything not yet split off. It is copied upwards before the low-pass
        // overwrites it, and the next round splits the copy.
        juce::FloatVectorOperations::copy(highLeft, lowLeft, n);
        juce::FloatVectorOperations::copy(highRight, lowRight, n);

        for (int i = 0; i < n; ++i)
            crossover.lowPass.processSample(lowLeft[i], lowRight[i]);
        // Band k never passes through the higher crossovers, so it gets their phase shift here.
        // Without it the bands would partly cancel around those frequencies when summed.
        for (int j = k + 1; j < numActiveCrossovers; ++j)
            crossovers.getUnchecked(j)->alignmentFor(k).processStereo(lowLeft, lowRight, n);
        for (int i = 0; i < n; ++i)
            crossover.highPass.processSample(highLeft[i], highRight[i]);
    }
}

void QXVMultiBandBank::sumBands() noexcept
{
    if (targetBuffer == nullptr)
        return;
    auto& target = *targetBuffer;
    const int n = std::min(target.getNumSamples(), bandBuffer.getNumSamples());
    // Asked before taking the write pointers below, because getWritePointer resets the buffer's
    // cleared flag.
    if (!target.hasBeenCleared())
    {
        juce::FloatVectorOperations::clear(target.getWritePointer(0), n);
        juce::FloatVectorOperations::clear(target.getWritePointer(1), n);
    }
    float* left = target.getWritePointer(0);
    float* right = target.getWritePointer(1);
    for (int k = 0; k < numBands; ++k)
    {
        juce::FloatVectorOperations::add(left, bandBuffer.getReadPointer(2 * k), n);
        juce::FloatVectorOperations::add(right, bandBuffer.getReadPointer(2 * k + 1), n);
    }
}

void QXVMultiBandBank::processDryPath(float* left, float* right, int numSamples) noexcept
{
    // Gives an unsplit signal the phase shift of all active crossovers, so it can be mixed with
    // the summed bands. These filters are separate from the bands' and keep their own history.
    for (int k = 0; k < numActiveCrossovers; ++k)
        crossovers.getUnchecked(k)->dryAllPass.processStereo(left, right, numSamples);
}

void QXVMultiBandBank::getBandMagnitudes(float& left, float& right, const std::complex<float>* bandResponses,
                                         float wet, float frequency, const float* bandGains) const noexcept
{
    const auto answerOf = [this](int k, float f)
    {
        const auto& crossover = *crossovers.getUnchecked(k);
        CrossoverAnswer a;
        crossover.lowPass.getComplexResponse(f, a.lowPass[0], a.lowPass[1]);
        crossover.highPass.getComplexResponse(f, a.highPass[0], a.highPass[1]);
        crossover.allPass.getComplexResponse(f, a.allPass[0], a.allPass[1]);
        crossover.dryAllPass.getComplexResponse(f, a.dryAllPass[0], a.dryAllPass[1]);
        return a;
    };
    bandMagnitudes(numActiveCrossovers, answerOf, left, right, bandResponses, wet, frequency, bandGains);
}

void QXVMultiBandBank::publishResponses() noexcept
{
    // Publishes inactive crossovers too, so each one has a response ready when the band count
    // grows.
    for (auto* crossover : crossovers)
    {
        crossover->lowPass.publishResponse();
        crossover->highPass.publishResponse();
        crossover->allPass.publishResponse();
        crossover->dryAllPass.publishResponse();
    }
    // Stored last with release order: a reader that acquires this count also sees the responses
    // published before it.
    publishedNumBands.store(numBands, std::memory_order_release);
}

//==============================================================================
bool QXVBandSplitResponse::readPublished(const QXVMultiBandBank& bank) noexcept
{
    // Filled apart from this object, so a failed read returns false and leaves the earlier
    // responses whole.
    QXVBandSplitResponse copy;
    copy.numActiveCrossovers =
        std::clamp(bank.getPublishedNumBands() - 1, 0, std::min(maxCrossovers, bank.crossovers.size()));
    for (int k = 0; k < copy.numActiveCrossovers; ++k)
    {
        const auto& crossover = *bank.crossovers.getUnchecked(k);
        const auto i = static_cast<size_t>(k);
        if (crossover.lowPass.getResponseSnapshot().read(copy.lowPass[i]) == 0 ||
            crossover.highPass.getResponseSnapshot().read(copy.highPass[i]) == 0 ||
            crossover.allPass.getResponseSnapshot().read(copy.allPass[i]) == 0 ||
            crossover.dryAllPass.getResponseSnapshot().read(copy.dryAllPass[i]) == 0)
            return false;
    }
    *this = copy;
    return true;
}

void QXVBandSplitResponse::design(QXVMultiBandBank& scratch, int count, const float* frequencies) noexcept
{
    // Retunes the scratch bank's filters at once, so scratch must not be a bank that is playing
    // audio.
    scratch.setCrossoverFrequencies(count, frequencies, true);
    numActiveCrossovers =
        std::clamp(scratch.numActiveCrossovers, 0, std::min(maxCrossovers, scratch.crossovers.size()));
    for (int k = 0; k < numActiveCrossovers; ++k)
    {
        auto& crossover = *scratch.crossovers.getUnchecked(k);
        const auto i = static_cast<size_t>(k);
        const auto designed = [](auto& filter)
        {
            // The coefficients have to be updated before makeResponse, so that the response
            // belongs to the frequencies just set.
            filter.updateCoefficients(true);
            return filter.makeResponse();
        };
        lowPass[i] = designed(crossover.lowPass);
        highPass[i] = designed(crossover.highPass);
        allPass[i] = designed(crossover.allPass);
        dryAllPass[i] = designed(crossover.dryAllPass);
    }
}

void QXVBandSplitResponse::getBandMagnitudes(float& left, float& right,
                                             const std::complex<float>* bandResponses, float wet,
                                             float frequency, const float* bandGains) const noexcept
{
    const auto answerOf = [this](int k, float f)
    {
        const auto i = static_cast<size_t>(k);
        CrossoverAnswer a;
        lowPass[i].getComplexResponse(f, a.lowPass[0], a.lowPass[1]);
        highPass[i].getComplexResponse(f, a.highPass[0], a.highPass[1]);
        allPass[i].getComplexResponse(f, a.allPass[0], a.allPass[1]);
        dryAllPass[i].getComplexResponse(f, a.dryAllPass[0], a.dryAllPass[1]);
        return a;
    };
    bandMagnitudes(numActiveCrossovers, answerOf, left, right, bandResponses, wet, frequency, bandGains);
}

//==============================================================================
void QXVMBRefilterFilter::prepare(float newSampleRate, float newBlockSize)
{
    QXVDSPBase<0>::prepare(newSampleRate, newBlockSize);
    lowFirst.prepare(newSampleRate, newBlockSize);
    lowSecond.prepare(newSampleRate, newBlockSize);
    middleFirst.prepare(newSampleRate, newBlockSize);
    middleSecond.prepare(newSampleRate, newBlockSize);
    highFirst.prepare(newSampleRate, newBlockSize);
    highSecond.prepare(newSampleRate, newBlockSize);
}

// Runs the band's two filters in series and in place, the second fed by the first. The filters are
// stateful, so each band needs its samples in order, one call per sample. An index outside 0 to 2
// leaves the pair unchanged.
void QXVMBRefilterFilter::processSample(int band, float& left, float& right) noexcept
{
    switch (band)
    {
    case 0:
        lowFirst.processSample(left, right);
        lowSecond.processSample(left, right);
        break;
    case 1:
        middleFirst.processSample(left, right);
        middleSecond.processSample(left, right);
        break;
    case 2:
        highFirst.processSample(left, right);
        highSecond.processSample(left, right);
        break;
    default:
        break;
    }
}
