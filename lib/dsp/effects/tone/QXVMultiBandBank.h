#pragma once

#include "dsp/base/QXVDSPBase.h"
#include "dsp/filters/QXVMultiFilter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <complex>
#include <memory>
#include <vector>

using QXVCrossoverHalf = QXVMultiFilter<1, QXVIIRFilter>;
using QXVCrossoverAllPass = QXVMultiFilter<0, QXVIIRFilter>;

// One crossover of a band split: a Linkwitz-Riley pair (two Butterworth
// sections per side) and second-order all-passes at the same frequency.
// Filter indexes as owners know them: 0 lowPass, 1 highPass, 2 allPass (aligns
// the band just below the previous crossover), 3 dryAllPass (for an owner's dry path).
// Crossover j aligns every one of the j bands below it, each band through its
// own all-pass: band j - 1 through allPass, the lower ones through lowerBandAllPasses.
struct QXVBandCrossover
{
    explicit QXVBandCrossover(int index);

    // The all-pass that aligns `band` (0 .. index - 1) with this crossover.
    QXVCrossoverAllPass& alignmentFor(int band) noexcept;

    QXVCrossoverHalf lowPass;
    QXVCrossoverHalf highPass;
    QXVCrossoverAllPass allPass;
    QXVCrossoverAllPass dryAllPass;
    std::vector<std::unique_ptr<QXVCrossoverAllPass>> lowerBandAllPasses;
    int index = 0;
};

class QXVMultiBandBank;

// What a response view needs of a band split: the designs of every active
// crossover, filled on the message thread from the running bank's published
// snapshots (never from its filters).
struct QXVBandSplitResponse
{
    static constexpr int maxBands = 8;
    static constexpr int maxCrossovers = maxBands - 1;

    int numActiveCrossovers = 0;
    std::array<QXVIIRResponse, maxCrossovers> lowPass{};
    std::array<QXVIIRResponse, maxCrossovers> highPass{};
    std::array<QXVIIRResponse, maxCrossovers> allPass{};
    std::array<QXVIIRResponse, maxCrossovers> dryAllPass{};

    // Copies what the bank published last. False (and this record unchanged)
    // while some crossover has published nothing yet.
    bool readPublished(const QXVMultiBandBank& bank) noexcept;
    // The designs of a split given `count` bands at these crossovers at once,
    // worked out on `scratch`: a prepared bank of the caller's that processes
    // nothing (for a view while the running bank publishes no block).
    void design(QXVMultiBandBank& scratch, int count, const float* frequencies) noexcept;

    // As QXVMultiBandBank::getBandMagnitudes.
    void getBandMagnitudes(float& left, float& right, const std::complex<float>* bandResponses, float wet,
                           float frequency, const float* bandGains) const noexcept;
};

// Splits a stereo signal into up to eight bands that add back to the input
// through the all-passes of every crossover, lets the owner process each band
// in place, and sums them. Band k is HP0 .. HP(k-1) x LPk x AP(k+1) .. AP(m-1)
// for m active crossovers, so the sum is AP0 .. AP(m-1) for any band count:
// the owner's dry path, run through filter 3 of every active crossover, is in
// phase with it. Band k lives in band channels 2k (left) and 2k + 1 (right).
// Audio thread: split, the owner's band processing, sum, publishResponses.
// setMaxNumBands and prepare run off the audio thread.
class QXVMultiBandBank : public QXVDSPBase<0>
{
public:
    static constexpr int maxBands = QXVBandSplitResponse::maxBands;
    static constexpr float allPassQ = 0.70710677f;

    QXVMultiBandBank();

    // Makes room for n bands (2 .. 8; n - 1 crossovers, each with its own all-passes).
    // Does nothing when the bank already has that many; the filters must be prepared before use.
    void setMaxNumBands(int n);
    int getMaxNumBands() const noexcept { return crossovers.size() + 1; }

    // Base steps, every filter prepared (each a 22 kHz low-pass until the next
    // setCrossoverFrequencies), the band buffer sized for the block and zeroed.
    void prepare(float newSampleRate, float newBlockSize) override;

    // count bands (clamped to 1 .. the largest count); frequency k separates
    // band k from band k + 1. Frequencies that cannot be used are clamped by
    // the filters (NaN keeps the previous one, 0 gives 1 Hz, above Nyquist gives Nyquist).
    void setCrossoverFrequencies(int count, const float* frequencies, bool immediate) noexcept;

    // Fills the bands from the buffer's first two channels and remembers it. A
    // mono buffer, or one longer than the prepared block, is left alone (and
    // the next sum does nothing).
    void splitIntoBands(juce::AudioBuffer<float>& buffer) noexcept;
    // Writes the sum of the bands into the remembered buffer's first two channels.
    void sumBands() noexcept;

    // An owner's dry path: the pair through filter 3 of every active crossover.
    void processDryPath(float* left, float* right, int numSamples) noexcept;

    float* getBandChannel(int band, int side) noexcept { return bandBuffer.getWritePointer(2 * band + side); }

    // The magnitude of the recombined split at `frequency` when band k is
    // weighted by its gain and complex response (8 left values, then 8 right
    // ones; only the active bands are read), mixed with the aligned dry path:
    // |wet S + (1 - wet) D|. Uses this thread's view of the filters.
    void getBandMagnitudes(float& left, float& right, const std::complex<float>* bandResponses, float wet,
                           float frequency, const float* bandGains) const noexcept;

    // Once per block on the audio thread: publishes the designs of every
    // crossover that changed and the present band count, for response views.
    void publishResponses() noexcept;
    int getPublishedNumBands() const noexcept { return publishedNumBands.load(std::memory_order_acquire); }

    int numBands = 2;
    int numActiveCrossovers = 1;
    juce::AudioBuffer<float>* targetBuffer = nullptr;
    juce::AudioBuffer<float> bandBuffer;
    juce::OwnedArray<QXVBandCrossover> crossovers;

private:
    std::atomic<int> publishedNumBands{2};
};

// The distortion's companion of a three-band split: a filter pair per band
// (the middle pair of fourth order), each distorted band run through its pair.
class QXVMBRefilterFilter : public QXVDSPBase<0>
{
public:
    void prepare(float newSampleRate, float newBlockSize) override;

    // One sample of band 0, 1 or 2 through its pair, first filter then second.
    void processSample(int band, float& left, float& right) noexcept;

    QXVMultiFilter<0, QXVIIRFilter> lowFirst;
    QXVMultiFilter<0, QXVIIRFilter> lowSecond;
    QXVMultiFilter<1, QXVIIRFilter> middleFirst;
    QXVMultiFilter<1, QXVIIRFilter> middleSecond;
    QXVMultiFilter<0, QXVIIRFilter> highFirst;
    QXVMultiFilter<0, QXVIIRFilter> highSecond;
};
