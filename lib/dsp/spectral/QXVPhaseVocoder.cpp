/*
 * Stretches sound in time by overlap-adding spectrally processed frames of a ring of input
 * samples. For a frame, processRingFrame reads the ring, processFrame runs analyse,
 * integratePhases and resynthesise on it in place, and an idle output slot takes the result, which
 * readOutput then sums sample by sample. The swapped pairs of present and previous magnitudes and
 * phases link one frame to the next, so frames must be processed in order. prepareFor builds the
 * configurations and their buffers and must succeed before processFrame does any work;
 * selectPreparedConfiguration then switches among them without allocating.
 */
#include "QXVPhaseVocoder.h"

#include "dsp/spectral/QXVFormantEnvelope.h"
#include "dsp/spectral/QXVSpectralMath.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace
{
constexpr double pi = 3.14159265358979323846;

// The caller's fixed seed makes the table repeatable; variation between frames comes from the
// random offset at which reading starts.
QXVPhaseVocoderDoneRight::PhaseTable makePhaseTable(std::uint32_t seed)
{
    std::mt19937 engine(seed);
    std::uniform_real_distribution<float> phase(-QXVSpectralMath::pi, QXVSpectralMath::pi);
    QXVPhaseVocoderDoneRight::PhaseTable table{};
    for (auto& p : table)
        p = phase(engine);
    return table;
}

// Built during static initialisation, never on the audio thread.
const QXVPhaseVocoderDoneRight::PhaseTable tableA = makePhaseTable(1);
// Seeded differently from the first, so that output phases and analysis phases filled above the
// cutoff do not follow the same sequence.
const QXVPhaseVocoderDoneRight::PhaseTable tableB = makePhaseTable(2);

// std::random_device may throw where no entropy source is available, so the clock's tick count
// serves as the fallback and construction still succeeds.
std::uint32_t systemSeed()
{
    try
    {
        std::random_device device;
        return device();
    }
    catch (...)
    {
        return static_cast<std::uint32_t>(juce::Time::getHighResolutionTicks());
    }
}

// The largest multiple of `step` not above `value`.
int roundDownTo(double value, int step) noexcept
{
    // The negated comparison also rejects NaN, and the upper bound keeps the cast to int defined.
    // Callers see 0, which they treat as too short.
    if (!(value >= 0.0) || value > static_cast<double>(INT_MAX))
        return 0;
    const auto v = static_cast<int>(std::floor(value));
    // For 2205.9 and a step of 4: the floor is 2205, the remainder 1, the result 2204.
    return v - v % step;
}

// With less-than as the order, the standard heap functions keep the largest magnitude at the
// front.
bool heapOrder(const QXVPhaseVocoderDoneRight::BinMagnitude& a,
               const QXVPhaseVocoderDoneRight::BinMagnitude& b) noexcept
{
    return a.magnitude < b.magnitude;
}

// Reserving for the largest configuration first lets later resizes up to that capacity run without
// allocating.
template <typename Vector> void reserveAndSize(Vector& v, size_t capacity, size_t size)
{
    v.reserve(capacity);
    v.resize(size);
}
} // namespace

//==============================================================================
void QXVPhaseVocoderBase::reset() noexcept
{
    inputRing.clear();
    ringFill = 0;
    ringWrite = 0;
    hopFraction = 0.0;
    // Makes the next processRingFrame lay down the pre-roll again, which assumes that the slots
    // are idle, as the loop below leaves them.
    firstFrame = true;
    for (auto& slot : outputFrames)
    {
        slot.readPosition = 0;
        slot.active = false;
        slot.frame.clear();
    }
    timeRatio = 1.0;
    draining = false;
}

// Counts the samples that can be read before some slot runs out; one idle slot makes it 0. With a
// window of 2048, a hop of 512 and slots at positions 1536, 1024, 512 and 0, the result is 512,
// one hop.
int QXVPhaseVocoderBase::availableOutput() const noexcept
{
    int available = windowLength;
    const int slots = std::min(slotCount(), static_cast<int>(outputFrames.size()));
    for (int i = 0; i < slots; ++i)
    {
        const auto& slot = outputFrames[static_cast<size_t>(i)];
        const int remaining = slot.active ? windowLength - slot.readPosition : 0;
        available = std::min(available, remaining);
    }
    return available;
}

// Plays the coming frames through on paper, changing no state, and returns the samples to add
// followed by those to skip. With a full ring of 2048, a hop of 512, a ratio of 0.5, nothing
// available and 1024 wanted, two frames advance 256 each, so 512 samples are needed.
QXVInputRequirement QXVPhaseVocoderBase::getInputRequirement(int wantedOutput, double ratio) const noexcept
{
    if (draining)
        return {};
    const int available = availableOutput();
    if (wantedOutput <= available)
        return {};
    const double advance = static_cast<double>(hop) * ratio;
    // The first frame to come yields one hop, which is taken off here; the loop below counts the
    // frames after it.
    long long missing = static_cast<long long>(wantedOutput) - available - hop;
    long long total = 0;
    long long skip = 0;
    double carry = 0.0;
    if (!firstFrame)
    {
        carry = hopFraction + advance;
        total = std::llround(carry);
        // An advance longer than the ring's content passes over samples that need not be stored.
        // With 2048 held and an advance of 4096, 2048 are skipped and a whole window of 2048 is
        // then added.
        skip = std::max(total - ringFill, 0LL);
        carry -= static_cast<double>(total);
    }
    // The test of hop keeps an unprepared object, whose hop may be 0, from looping forever.
    while (missing > 0 && hop > 0)
    {
        carry += advance;
        // Rounding with a carried remainder keeps the average advance exact: at 100.4 samples per
        // frame the steps run 100, 101, 100, with remainders 0.4, -0.2 and 0.2.
        const long long step = std::llround(carry);
        total += step;
        carry -= static_cast<double>(step);
        missing -= hop;
    }
    const long long add = std::max(static_cast<long long>(windowLength) - (ringFill + skip) + total, 0LL);
    return {static_cast<int>(std::min(add, static_cast<long long>(INT_MAX))),
            static_cast<int>(std::min(skip, static_cast<long long>(INT_MAX)))};
}

// Needs an idle slot, which needsFrame reports; with all slots busy the frame is computed but
// stored nowhere.
void QXVPhaseVocoderBase::processRingFrame() noexcept
{
    const int n = windowLength;
    const int channels = std::min(numChannels, 2);
    // The frame starts at ringWrite and wraps at the window length, so the ring's size must equal
    // the current window.
    const auto ringAt = [this, n](int channel, int j) noexcept
    { return inputRing.getReadPointer(channel)[(ringWrite + j) % n]; };
    const auto place = [this, n, channels](int slotIndex, int readPosition) noexcept
    {
        auto& slot = outputFrames[static_cast<size_t>(slotIndex)];
        for (int c = 0; c < channels; ++c)
            std::copy(frameScratch.getReadPointer(c), frameScratch.getReadPointer(c) + n,
                      slot.frame.getWritePointer(c));
        slot.frame.isClear = false;
        slot.active = true;
        slot.readPosition = readPosition;
    };
    const int slots = slotCount();
    // With 4 slots and a hop of 512 the delays are 1536, 1024 and 512. Each copy is read from its
    // own delay onwards, so all of them begin at the first input sample, already at the window
    // weight that a running overlap-add would have there.
    if (firstFrame)
        for (int i = 0; i < slots - 1; ++i)
        {
            // The pre-roll: the first frame again, delayed, so that the overlap-add starts full.
            const int delay = (slots - i - 1) * hop;
            for (int c = 0; c < channels; ++c)
            {
                float* frame = frameScratch.getWritePointer(c);
                for (int j = 0; j < n; ++j)
                    frame[j] = j >= delay ? ringAt(c, j - delay) : 0.0f;
                // Both windows are applied by hand, because these copies bypass processFrame and
                // must carry the same weighting as a frame that went through it.
                applyAnalysisWindow(frameScratch, c);
                applySynthesisWindow(frameScratch, c);
            }
            place(i, delay);
        }
    for (int c = 0; c < channels; ++c)
    {
        float* frame = frameScratch.getWritePointer(c);
        for (int j = 0; j < n; ++j)
            frame[j] = ringAt(c, j);
    }
    frameScratch.isClear = false;
    processFrame(frameScratch);
    // Cleared only after processFrame, which reads the flag to choose between copying phases and
    // integrating them.
    firstFrame = false;
    for (int i = 0; i < slots; ++i)
        if (!outputFrames[static_cast<size_t>(i)].active)
        {
            place(i, 0);
            break;
        }
}

// In steady running the slots are staggered by one hop, so one of them falls idle after each hop
// of output and asks for the next frame.
bool QXVPhaseVocoderBase::needsFrame() const noexcept
{
    for (int i = 0; i < slotCount(); ++i)
        if (!outputFrames[static_cast<size_t>(i)].active)
            return true;
    return false;
}

// Writes one sample per channel, at most two, and advances the active slots, so it must be called
// once per output sample. An idle slot adds nothing, so the level drops unless its frame is
// supplied first.
void QXVPhaseVocoderBase::readOutput(float* out) noexcept
{
    const int channels = std::min(numChannels, 2);
    for (int c = 0; c < channels; ++c)
        out[c] = 0.0f;
    for (int i = 0; i < slotCount(); ++i)
    {
        auto& slot = outputFrames[static_cast<size_t>(i)];
        if (!slot.active)
            continue;
        for (int c = 0; c < channels; ++c)
            out[c] += slot.frame.getReadPointer(c)[slot.readPosition];
        if (++slot.readPosition >= windowLength)
            slot.active = false;
    }
    // Undoes the summed weight of the overlapping squared windows, as worked out in
    // applyConfiguration.
    for (int c = 0; c < channels; ++c)
        out[c] *= outputGain;
}

//==============================================================================
const QXVPhaseVocoderDoneRight::PhaseTable& QXVPhaseVocoderDoneRight::phaseTableA() noexcept
{
    return tableA;
}

const QXVPhaseVocoderDoneRight::PhaseTable& QXVPhaseVocoderDoneRight::phaseTableB() noexcept
{
    return tableB;
}

QXVPhaseVocoderDoneRight::QXVPhaseVocoderDoneRight() : randomEngine(systemSeed()) {}

// Defined here, where QXVFormantEnvelope is a complete type, as deleting it through a unique_ptr
// requires.
QXVPhaseVocoderDoneRight::~QXVPhaseVocoderDoneRight() = default;

// Works out the sizes for one set of window parameters at a given rate. When they cannot be met,
// the sizes keep their defaults, and callers recognise a usable result by a window length above 0.
// For 0.05 s, overlap 4 and no padding at 44100 Hz: length 2204, hop 551, FFT size 4096, 2049
// bins.
QXVPhaseVocoderDoneRight::Configuration QXVPhaseVocoderDoneRight::describe(double seconds, int newOverlap,
                                                                           int zeroPad, double rate) noexcept
{
    Configuration c;
    c.windowSeconds = seconds;
    c.overlap = newOverlap;
    c.zeroPadShift = zeroPad;
    if (!(rate > 0.0) || !std::isfinite(rate) || newOverlap < 2 || newOverlap > 8)
        return c;
    // Makes the hop a whole number and the length even, so that analyse can split the window into
    // equal halves: an overlap of 3 rounds to multiples of 6.
    const int multiple = newOverlap % 2 == 0 ? newOverlap : 2 * newOverlap;
    const int length = roundDownTo(seconds * rate, multiple);
    if (length < 2 * newOverlap)
        return c;
    // The FFT order follows 48000 Hz or its next doubling that covers the rate, so 44100 and 48000
    // Hz share an order and 88200 Hz uses that of 96000. The 0.01 absorbs rounding in the rate.
    double base = 48000.0;
    while (base + 0.01 < rate)
        base *= 2.0;
    const int n = roundDownTo(seconds * base, multiple);
    int order = 0;
    while ((1 << order) < n && order < 30)
        ++order;
    // Each step of padding doubles the transform, giving more closely spaced bins for the same
    // window.
    order += zeroPad;
    if (order < QXVFFT::minOrder || order > QXVFFT::maxOrder)
        return c;
    c.windowLength = length;
    c.hop = length / newOverlap;
    c.fftOrder = order;
    c.fftSize = 1 << order;
    c.numBins = c.fftSize / 2 + 1;
    return c;
}

// Only records the request: the running sizes stay as they are until selectPreparedConfiguration
// or prepareFor applies it. Values out of range, NaN included, leave the earlier request in force.
void QXVPhaseVocoderDoneRight::setWindowParameters(double seconds, int newOverlap, int zeroPadFlag) noexcept
{
    if (!(seconds > 0.0) || !std::isfinite(seconds) || newOverlap < 2 || newOverlap > 8)
        return;
    windowSeconds = seconds;
    overlap = newOverlap;
    zeroPadShift = zeroPadFlag != 0 ? 1 : 0;
    parametersApplied = false;
}

bool QXVPhaseVocoderDoneRight::matches(const Configuration& c) const noexcept
{
    // The seconds are compared exactly, so a caller must pass the very value a configuration was
    // described with; one recomputed with a rounding difference does not match.
    return c.windowSeconds == windowSeconds && c.overlap == overlap && c.zeroPadShift == zeroPadShift;
}

// The new stage has no arrays for this configuration yet, so processing stops until prepareFor has
// run again.
void QXVPhaseVocoderDoneRight::attachFormantStage(std::unique_ptr<QXVFormantEnvelope> stage)
{
    formantStage = std::move(stage);
    prepared = false;
}

// Allocates and must finish before frames are processed. Any failure leaves prepared false and
// active null, so processFrame then returns without touching its frame.
bool QXVPhaseVocoderDoneRight::prepareFor(double rate, int channels)
{
    prepared = false;
    active = nullptr;
    configurationCount = 0;
    if (!(rate > 0.0) || !std::isfinite(rate) || (channels != 1 && channels != 2))
        return false;

    // The three stretch types, and the parameters in force when they are none of them.
    std::array<Configuration, numStretchTypes + 1> made;
    int count = 0;
    bool inForce = false;
    for (const auto& type : stretchTypes)
    {
        auto c = describe(type.windowSeconds, type.overlap, type.zeroPadShift, rate);
        inForce = inForce || matches(c);
        if (c.windowLength > 0)
            made[static_cast<size_t>(count++)] = std::move(c);
    }
    if (!inForce)
    {
        auto c = describe(windowSeconds, overlap, zeroPadShift, rate);
        if (c.windowLength > 0)
            made[static_cast<size_t>(count++)] = std::move(c);
    }
    const auto current = std::find_if(made.begin(), made.begin() + count,
                                      [this](const Configuration& c) { return matches(c); });
    // The parameters in force could not be met at this rate, so there is nothing to run with.
    if (current == made.begin() + count)
        return false;

    // One FFT per order, kept from the previous prepare when its order is still needed.
    std::vector<std::unique_ptr<QXVFFT>> kept;
    int maxFftSize = 0, maxBins = 0;
    maxWindowLength = 0;
    maxOverlap = 0;
    for (int i = 0; i < count; ++i)
    {
        auto& c = made[static_cast<size_t>(i)];
        // The null test matters: an FFT moved into kept leaves an empty pointer behind in ffts,
        // and later passes search that list again.
        auto same = [&c](const std::unique_ptr<QXVFFT>& f)
        { return f != nullptr && f->getOrder() == c.fftOrder; };
        auto found = std::find_if(kept.begin(), kept.end(), same);
        if (found == kept.end())
        {
            auto previous = std::find_if(ffts.begin(), ffts.end(), same);
            kept.push_back(previous != ffts.end() ? std::move(*previous)
                                                  : std::make_unique<QXVFFT>(c.fftOrder));
            found = kept.end() - 1;
        }
        if (!(*found)->isValid())
            return false;
        // The raw pointer stays valid when the owning vector is moved below, since the move
        // transfers the pointers and not the FFT objects.
        c.fft = found->get();
        c.window.resize(static_cast<size_t>(c.windowLength));
        // A periodic Hann window: dividing by the length, not the length less one, lets copies
        // spaced by the hop add up evenly.
        for (int n = 0; n < c.windowLength; ++n)
            c.window[static_cast<size_t>(n)] =
                static_cast<float>((1.0 - std::cos(2.0 * pi * n / c.windowLength)) * 0.5);
        // Bin centres in radians per sample, from 0 to pi at the last bin.
        c.binFrequencies.resize(static_cast<size_t>(c.numBins));
        for (int k = 0; k < c.numBins; ++k)
            c.binFrequencies[static_cast<size_t>(k)] = static_cast<float>(k * 2.0 * pi / c.fftSize);
        maxFftSize = std::max(maxFftSize, c.fftSize);
        maxBins = std::max(maxBins, c.numBins);
        maxWindowLength = std::max(maxWindowLength, c.windowLength);
        maxOverlap = std::max(maxOverlap, c.overlap);
    }
    ffts = std::move(kept);
    // Taken as an index, because the iterator refers to the local array and not to the member that
    // receives its contents.
    const int currentIndex = static_cast<int>(current - made.begin());
    configurations = std::move(made);
    configurationCount = count;

    sampleRate = rate;
    numChannels = channels;
    const auto bins = static_cast<size_t>(maxBins);
    inputRing.setSize(channels, maxWindowLength);
    frameScratch.setSize(channels, maxWindowLength);
    inputRing.isClear = false;
    for (size_t i = 0; i < outputFrames.size(); ++i)
    {
        auto& slot = outputFrames[i];
        const bool used = i < static_cast<size_t>(maxOverlap);
        slot.numChannels = used ? channels : 0;
        slot.frame.setSize(used ? channels : 0, used ? maxWindowLength : 0);
        slot.frame.isClear = false;
    }
    // A real transform of N samples has N / 2 + 1 complex bins, which take N + 2 floats.
    fftWork.assign(static_cast<size_t>(maxFftSize) + 2, 0.0f);
    reserveAndSize(midSpectrum, 2 * bins, 2 * bins);
    for (auto* v : {&magnitudes, &previousMagnitudes, &analysisPhases, &previousAnalysisPhases, &outputPhases,
                    &previousOutputPhases, &instantaneousFrequencies, &phaseSteps})
        reserveAndSize(*v, bins, bins);
    reserveAndSize(done, bins, bins);
    heap.clear();
    heap.reserve(bins);
    candidates.clear();
    candidates.reserve(bins);
    for (auto* arrays : {&channelMagnitudes, &channelPhases, &phaseOffsets})
        for (auto& v : *arrays)
        {
            // Mono works on the mid arrays alone, so the per-channel arrays give their memory
            // back; swapping with an empty vector releases it, which clear would not.
            if (channels == 2)
                reserveAndSize(v, bins, bins);
            else
                std::vector<float>().swap(v);
        }
    if (formantStage != nullptr)
    {
        std::array<int, numStretchTypes + 1> orders{};
        for (int i = 0; i < count; ++i)
            orders[static_cast<size_t>(i)] = configurations[static_cast<size_t>(i)].fftOrder;
        formantStage->prepare(rate, maxWindowLength, orders.data(), count);
        reserveAndSize(formantFrame, static_cast<size_t>(maxWindowLength),
                       static_cast<size_t>(maxWindowLength));
    }
    // Must be given the member's element, not the local one, because its address is kept in
    // active. It also has to precede reset, which reads the bin count it sets.
    applyConfiguration(configurations[static_cast<size_t>(currentIndex)]);
    prepared = true;
    reset();
    parametersApplied = true;
    return true;
}

// False when nothing is prepared or no configuration matches the request; the old one then stays
// active. A switch does not call reset, so the ring fill, slot positions and phase history are not
// restarted here.
bool QXVPhaseVocoderDoneRight::selectPreparedConfiguration() noexcept
{
    if (!prepared)
        return false;
    for (int i = 0; i < configurationCount; ++i)
        if (matches(configurations[static_cast<size_t>(i)]))
        {
            applyConfiguration(configurations[static_cast<size_t>(i)]);
            parametersApplied = true;
            return true;
        }
    return false;
}

void QXVPhaseVocoderDoneRight::applyConfiguration(const Configuration& c) noexcept
{
    // Every size below stays within what prepareFor reserved: nothing allocates.
    active = &c;
    windowLength = c.windowLength;
    hop = c.hop;
    fftOrder = c.fftOrder;
    fftSize = c.fftSize;
    numBins = c.numBins;
    fft = c.fft;
    // The squared Hann window averages 0.375, so overlapping frames sum to overlap x 0.375: with
    // an overlap of 4 that is 1.5, and the gain is 0.667.
    outputGain = static_cast<float>(1.0 / (c.overlap * 0.375));
    preparedWindowLength = windowLength;
    preparedChannels = numChannels;
    const auto bins = static_cast<size_t>(c.numBins);
    midSpectrum.resize(2 * bins);
    for (auto* v : {&magnitudes, &previousMagnitudes, &analysisPhases, &previousAnalysisPhases, &outputPhases,
                    &previousOutputPhases, &instantaneousFrequencies, &phaseSteps})
        v->resize(bins);
    done.resize(bins);
    if (numChannels == 2)
        for (auto* arrays : {&channelMagnitudes, &channelPhases, &phaseOffsets})
            for (auto& v : *arrays)
                v.resize(bins);
    // Keep the clear marks honest: resizing moves the channels within the data.
    inputRing.setSize(numChannels, windowLength);
    inputRing.isClear = false;
    frameScratch.setSize(numChannels, windowLength);
    for (int i = 0; i < maxOverlap; ++i)
    {
        auto& slot = outputFrames[static_cast<size_t>(i)];
        slot.frame.setSize(numChannels, windowLength);
        slot.frame.isClear = false;
    }
    if (formantStage != nullptr)
    {
        formantFrame.resize(static_cast<size_t>(windowLength));
        formantStage->selectConfiguration(windowLength, c.fftOrder);
    }
    configuredOverlap = c.overlap;
    // The bin count has changed, so the cutoff returns to the full band; setCutoffForPitchRatio
    // must be called again after a switch, as after reset.
    cutoffHz = static_cast<float>(sampleRate * 0.5);
    cutoffBins = numBins;
}

void QXVPhaseVocoderDoneRight::reset() noexcept
{
    QXVPhaseVocoderBase::reset();
    previousPeak = 0.0f;
    presentPeak = 0.0f;
    // A negative ratio marks that no frame has set one yet; integratePhases tests for it.
    stretchRatio = -1.0f;
    cutoffHz = static_cast<float>(sampleRate * 0.5);
    cutoffBins = numBins;
    heap.clear();
    candidates.clear();
}

// Limits processing to the bins that stay below 24 kHz and Nyquist once the output is resampled by
// the pitch ratio. At 48000 Hz with a ratio of 2 the cutoff is 12000 Hz, which is 1024 bins of a
// 4096-point FFT. An invalid ratio leaves the cutoff unchanged.
void QXVPhaseVocoderDoneRight::setCutoffForPitchRatio(double pitchRatio) noexcept
{
    if (!(pitchRatio > 0.0) || !std::isfinite(pitchRatio) || sampleRate <= 0.0)
        return;
    const double nyquist = sampleRate * 0.5;
    const double cutoff = std::min(nyquist, 24000.0) / pitchRatio;
    if (cutoff >= nyquist)
    {
        cutoffHz = static_cast<float>(nyquist);
        cutoffBins = numBins;
        return;
    }
    cutoffHz = static_cast<float>(cutoff);
    // Rounded up, so a bin that lies partly below the cutoff is kept; the count serves as an
    // exclusive end in the loops.
    const auto bins =
        static_cast<std::int64_t>(std::ceil(cutoff / sampleRate * static_cast<double>(fftSize)));
    cutoffBins = std::clamp<std::int64_t>(bins, 0, numBins);
}

// Draws one random number per call and walks the table from there, which is cheaper than drawing a
// number per bin. The mask wraps correctly only for a table size that is a power of two.
void QXVPhaseVocoderDoneRight::fillRandomPhases(std::vector<float>& target, const PhaseTable& table) noexcept
{
    int offset = randomOffset(randomEngine);
    for (auto k = static_cast<size_t>(cutoffBins); k < static_cast<size_t>(numBins); ++k)
    {
        target[k] = table[static_cast<size_t>(offset)];
        offset = (offset + 1) & (phaseTableSize - 1);
    }
}

// The analysis and synthesis windows are both this one, so a finished frame carries its square,
// the weight that outputGain is computed for.
void QXVPhaseVocoderDoneRight::applyWindow(QXVChannelBuffer& frame, int channel) noexcept
{
    if (active == nullptr || channel < 0 || channel >= frame.numChannels || frame.numSamples < windowLength)
        return;
    frame.isClear = false;
    float* x = frame.getWritePointer(channel);
    const float* w = active->window.data();
    for (int i = 0; i < windowLength; ++i)
        x[i] *= w[i];
}

void QXVPhaseVocoderDoneRight::applyAnalysisWindow(QXVChannelBuffer& frame, int channel) noexcept
{
    applyWindow(frame, channel);
}

void QXVPhaseVocoderDoneRight::applySynthesisWindow(QXVChannelBuffer& frame, int channel) noexcept
{
    applyWindow(frame, channel);
}

// Does nothing here. resynthesise calls it just before the spectra are rebuilt, with the two
// channels' magnitudes in stereo, or with the mid magnitudes and a placeholder in mono.
void QXVPhaseVocoderDoneRight::magnitudesHook(std::vector<float>&, std::vector<float>&) noexcept {}

void QXVPhaseVocoderDoneRight::processFrame(QXVChannelBuffer& frame) noexcept
{
    if (!prepared || active == nullptr || frame.numChannels < numChannels || frame.numSamples < windowLength)
        return;
    analyse(frame);
    // Without a predecessor there is nothing to integrate, so the output starts with the input's
    // own phases. The bin centres stand in as frequencies in case the next frame has no analysis
    // hop to measure them from.
    if (firstFrame)
    {
        std::copy(analysisPhases.begin(), analysisPhases.begin() + cutoffBins, outputPhases.begin());
        std::copy(active->binFrequencies.begin(), active->binFrequencies.end(),
                  instantaneousFrequencies.begin());
    }
    else
        integratePhases();
    resynthesise(frame);
}

void QXVPhaseVocoderDoneRight::analyse(QXVChannelBuffer& frame) noexcept
{
    using namespace QXVSpectralMath;
    // Swapping makes the last frame's values the previous ones without copying. The present arrays
    // then hold stale data until they are refilled, so this must happen exactly once per frame.
    std::swap(magnitudes, previousMagnitudes);
    std::swap(analysisPhases, previousAnalysisPhases);
    std::swap(outputPhases, previousOutputPhases);
    const int n = windowLength;
    const int h = n / 2;
    const auto size = static_cast<int>(fftSize);
    const auto cutoff = static_cast<int>(cutoffBins);
    const float* w = active->window.data();
    float* work = fftWork.data();
    const bool stereo = numChannels == 2;
    const bool formant = formantStage != nullptr;
    for (int c = 0; c < numChannels; ++c)
    {
        // Zero-phase windowing: the frame's second half first, its first half at the end.
        const float* x = frame.getReadPointer(c);
        // Puts the window's centre at index 0, so phases refer to the middle of the frame. For
        // 2204 samples in a 4096-point FFT, the second half fills 0 to 1101, zeros follow up to
        // 2993, and the first half starts at 2994.
        for (int i = 0; i < n - h; ++i)
            work[i] = x[h + i] * w[h + i];
        std::fill(work + (n - h), work + (size - h), 0.0f);
        for (int i = 0; i < h; ++i)
            work[size - h + i] = x[i] * w[i];
        fft->performForward(work);
        std::fill(work + 2 * cutoff, work + size + 2, 0.0f);
        if (c == 0)
        {
            std::copy(work, work + size + 2, midSpectrum.begin());
            if (formant)
                std::copy(x, x + n, formantFrame.begin());
        }
        else
        {
            for (int i = 0; i < size + 2; ++i)
                midSpectrum[static_cast<size_t>(i)] += work[i];
            // The formant stage gets the unwindowed average of the channels, which keeps a single
            // channel's level, while the mid spectrum is their sum.
            if (formant)
                for (int i = 0; i < n; ++i)
                    formantFrame[static_cast<size_t>(i)] =
                        (formantFrame[static_cast<size_t>(i)] + x[i]) * 0.5f;
        }
        if (stereo)
            polarFromBins(work, channelMagnitudes[static_cast<size_t>(c)].data(),
                          channelPhases[static_cast<size_t>(c)].data(), cutoff);
    }
    polarFromBins(midSpectrum.data(), magnitudes.data(), analysisPhases.data(), cutoff);
    std::fill(magnitudes.begin() + cutoff, magnitudes.end(), 0.0f);

    // Sorting and comparing NaN keys is undefined: a frame whose magnitudes are
    // not all finite is processed as silence.
    bool finite = true;
    for (int k = 0; k < cutoff; ++k)
        finite = finite && std::isfinite(magnitudes[static_cast<size_t>(k)]);
    if (stereo)
        for (const auto& m : channelMagnitudes)
            for (int k = 0; k < cutoff; ++k)
                finite = finite && std::isfinite(m[static_cast<size_t>(k)]);
    // One bad bin silences the whole frame, in the mid and in both channels, which also keeps bad
    // values out of the history that the next frame reads.
    if (!finite)
    {
        std::fill(magnitudes.begin(), magnitudes.begin() + cutoff, 0.0f);
        std::fill(analysisPhases.begin(), analysisPhases.begin() + cutoff, 0.0f);
        if (stereo)
            for (int c = 0; c < 2; ++c)
            {
                std::fill(channelMagnitudes[static_cast<size_t>(c)].begin(),
                          channelMagnitudes[static_cast<size_t>(c)].begin() + cutoff, 0.0f);
                std::fill(channelPhases[static_cast<size_t>(c)].begin(),
                          channelPhases[static_cast<size_t>(c)].begin() + cutoff, 0.0f);
            }
    }
    // Records how far each channel's phase lies from the mid's, so one phase integration serves
    // both channels and their relation survives it. With the mid at 0.5 and a channel at 0.2 the
    // offset is 0.3, and an output phase of 2.0 gives that channel 1.7.
    if (stereo)
        for (int c = 0; c < 2; ++c)
        {
            const auto& phase = channelPhases[static_cast<size_t>(c)];
            auto& offset = phaseOffsets[static_cast<size_t>(c)];
            for (int k = 0; k < cutoff; ++k)
                offset[static_cast<size_t>(k)] =
                    princarg(analysisPhases[static_cast<size_t>(k)] - phase[static_cast<size_t>(k)]);
        }
    // Runs before integratePhases, so the corrected magnitudes decide the order of integration and
    // also become the next frame's previous magnitudes.
    if (formant && finite)
        formantStage->processFrame(formantFrame.data(), windowLength, magnitudes.data(),
                                   stereo ? channelMagnitudes[0].data() : nullptr,
                                   stereo ? channelMagnitudes[1].data() : nullptr);
}

// Fills the output phases from the strongest bins outwards. A bin continues its own phase from the
// previous output frame or takes it from a finished neighbour, whichever source is louder, so the
// bins around a peak stay locked to it.
void QXVPhaseVocoderDoneRight::integratePhases() noexcept
{
    using namespace QXVSpectralMath;
    const auto bins = static_cast<int>(numBins);
    const auto cutoff = static_cast<int>(cutoffBins);
    const float* omega = active->binFrequencies.data();
    float* out = outputPhases.data();
    const float* previousOut = previousOutputPhases.data();
    const float* phase = analysisPhases.data();
    const float* magnitude = magnitudes.data();

    previousPeak = presentPeak;
    presentPeak = 0.0f;
    for (int k = 0; k < cutoff; ++k)
        presentPeak = std::max(presentPeak, magnitude[k]);
    // Subtracts the phase advance expected at the bin's centre, wraps the rest and spreads it over
    // the hop. At a centre of 0.1, a hop of 256 and a remainder of 0.256, the frequency is 0.101
    // radians per sample. With no input advance the last frequencies are kept, which also avoids
    // dividing by zero.
    if (analysisHop >= 1)
    {
        const auto advance = static_cast<float>(analysisHop);
        const float inverse = 1.0f / advance;
        for (int k = 0; k < cutoff; ++k)
            instantaneousFrequencies[static_cast<size_t>(k)] =
                princarg(phase[k] - previousAnalysisPhases[static_cast<size_t>(k)] - omega[k] * advance) *
                    inverse +
                omega[k];
    }
    if (cutoff > 0)
        phaseSteps[0] = princarg(phase[0]);
    // Each entry is the wrapped phase difference from the bin below, the step that spreading
    // scales by the stretch ratio.
    for (int k = 1; k < cutoff; ++k)
        phaseSteps[static_cast<size_t>(k)] = princarg(phase[k] - phase[k - 1]);
    // With no input advance the last ratio is kept; if there has been none, the hop itself is
    // used, as if the input had advanced one sample.
    if (analysisHop >= 1)
        stretchRatio = static_cast<float>(hop) / static_cast<float>(analysisHop);
    else if (stretchRatio < 0.0f)
        stretchRatio = static_cast<float>(hop);

    int handled = 0;
    if (cutoff < bins)
    {
        // Marking these bins done stops the spreading at the cutoff, and counting them as handled
        // lets the main loop end.
        std::fill(done.begin() + cutoff, done.end(), std::uint8_t{1});
        std::fill(magnitudes.begin() + cutoff, magnitudes.end(), 0.0f);
        fillRandomPhases(outputPhases, phaseTableA());
        // These become the previous analysis phases of the next frame, so a bin that a raised
        // cutoff brings back does not meet stale values there.
        fillRandomPhases(analysisPhases, phaseTableB());
        handled = bins - cutoff;
    }
    heap.clear();
    candidates.clear();
    int offset = randomOffset(randomEngine);
    if (cutoff == 0)
        return;

    // The floor scales with the FFT size, as spectral magnitudes do; the relative part follows the
    // louder of this frame and the last, so a sudden drop in level does not turn fading remains
    // into candidates.
    const float tolerance = std::max(0.5f * static_cast<float>(fftSize) * absoluteFloor,
                                     relativeTolerance * std::max(previousPeak, presentPeak));
    const auto& tableA = phaseTableA();
    for (int k = 0; k < cutoff; ++k)
    {
        if (magnitude[k] > tolerance)
        {
            done[static_cast<size_t>(k)] = 0;
            // Keyed by the previous frame's magnitude, because continuing in time relies on how
            // strong the bin was there.
            candidates.push_back({k, previousMagnitudes[static_cast<size_t>(k)]});
        }
        else
        {
            // Bins this quiet have no dependable phase, so they get a random one and take no part
            // in the integration.
            out[k] = tableA[static_cast<size_t>(offset)];
            offset = (offset + 1) & (phaseTableSize - 1);
            done[static_cast<size_t>(k)] = 1;
            ++handled;
        }
    }
    std::sort(candidates.begin(), candidates.end(),
              [](const BinMagnitude& a, const BinMagnitude& b) { return a.magnitude > b.magnitude; });

    const auto timeStep = static_cast<float>(hop);
    const float ratio = stretchRatio;
    auto isDone = [this](int k) { return done[static_cast<size_t>(k)] != 0; };
    auto push = [this](int k, float m)
    {
        // Each bin is pushed at most once per frame, so the reserve always holds.
        jassert(heap.size() < heap.capacity());
        heap.push_back({k, m});
        std::push_heap(heap.begin(), heap.end(), heapOrder);
    };
    size_t next = 0;
    // Each pass takes the louder of the best candidate and the heap's front. If bin 10 was 5.0 and
    // bin 11 was 1.0, bin 10 is continued in time and pushed with its present 4.0; that beats 1.0,
    // so bin 11 takes its phase from bin 10 and its candidate is later skipped.
    while (handled < bins)
    {
        const bool haveCandidate = next < candidates.size();
        // A backstop: every unfinished bin has a candidate, so the count normally ends the loop
        // first.
        if (heap.empty() && !haveCandidate)
            break;
        if (haveCandidate && (heap.empty() || candidates[next].magnitude > heap.front().magnitude))
        {
            // Carried forward in time from the previous output frame.
            const int k = candidates[next++].bin;
            if (isDone(k))
                continue;
            // Advances by the output hop, not the analysis hop, which is what stretches the time
            // scale while keeping the frequency.
            out[k] = princarg(previousOut[k] + timeStep * instantaneousFrequencies[static_cast<size_t>(k)]);
            done[static_cast<size_t>(k)] = 1;
            ++handled;
            // A bin whose neighbours are both finished has nothing to pass on, so it stays out of
            // the heap.
            const bool lowerDone = k == 0 || isDone(k - 1);
            const bool upperDone = k == bins - 1 || isDone(k + 1);
            if (!(lowerDone && upperDone))
                push(k, magnitude[k]);
            continue;
        }
        // Spread across frequency from the strongest bin done so far.
        std::pop_heap(heap.begin(), heap.end(), heapOrder);
        const int j = heap.back().bin;
        heap.pop_back();
        if (j < bins - 1 && !isDone(j + 1))
        {
            // The step between neighbours grows with the stretch: at a ratio of 2, an analysed
            // step of 0.3 becomes 0.6.
            out[j + 1] = princarg(out[j] + ratio * phaseSteps[static_cast<size_t>(j + 1)]);
            done[static_cast<size_t>(j + 1)] = 1;
            ++handled;
            // The bin below is the one just spread from, so only the bin above can still need this
            // one.
            if (j + 1 < bins - 1 && !isDone(j + 2))
                push(j + 1, magnitude[j + 1]);
        }
        if (j >= 1 && !isDone(j - 1))
        {
            // Going down, the step stored at j itself is subtracted, since it leads from j - 1 to
            // j.
            out[j - 1] = princarg(out[j] - ratio * phaseSteps[static_cast<size_t>(j)]);
            done[static_cast<size_t>(j - 1)] = 1;
            ++handled;
            if (j - 1 >= 1 && !isDone(j - 2))
                push(j - 1, magnitude[j - 1]);
        }
    }
}

void QXVPhaseVocoderDoneRight::resynthesise(QXVChannelBuffer& frame) noexcept
{
    using namespace QXVSpectralMath;
    const bool stereo = numChannels == 2;
    if (stereo)
        magnitudesHook(channelMagnitudes[0], channelMagnitudes[1]);
    else
        magnitudesHook(magnitudes, noMagnitudes);
    const int n = windowLength;
    const int h = n / 2;
    const auto size = static_cast<int>(fftSize);
    const auto cutoff = static_cast<int>(cutoffBins);
    const float* w = active->window.data();
    float* work = fftWork.data();
    for (int c = 0; c < numChannels; ++c)
    {
        // The work buffer still holds the last transform's data, and binsFromPolar is asked to
        // fill only the bins below the cutoff.
        std::fill(work + 2 * cutoff, work + size + 2, 0.0f);
        // Each channel keeps its phase offset to the mid: its phase is the
        // output phase less princarg(mid - channel).
        if (stereo)
            binsFromPolar(work, channelMagnitudes[static_cast<size_t>(c)].data(), outputPhases.data(),
                          phaseOffsets[static_cast<size_t>(c)].data(), -1.0f, cutoff);
        else
            binsFromPolar(work, magnitudes.data(), outputPhases.data(), nullptr, 0.0f, cutoff);
        fft->performInverse(work);
        float* y = frame.getWritePointer(c);
        // Undoes the rotation made in analyse and windows a second time, which fades out the jumps
        // that changed phases leave at the frame's edges. Samples in the zero-padded middle are
        // dropped.
        for (int i = 0; i < h; ++i)
            y[i] = work[size - h + i] * w[i];
        for (int i = 0; i < n - h; ++i)
            y[h + i] = work[i] * w[h + i];
    }
    frame.isClear = false;
}
