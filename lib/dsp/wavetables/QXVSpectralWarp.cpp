/*
 * Reshapes the spectrum of a wavetable frame: it transforms the samples to complex bins, changes
 * the bins, limits the band and transforms back. process chooses the route: modes 14 to 23 go to
 * methods of their own, the rest run forward, applyMode and closeAndInverse in that order. prepare
 * has to come first, since it selects the transform and the rate from which harmonicLimit derives
 * the highest bin. The modes read shared tables that are built once and then left unchanged, and
 * bin k is stored as the floats 2k (real) and 2k + 1 (imaginary).
 */
#include "QXVSpectralWarp.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
constexpr float pi = 3.1415927f;
constexpr float halfPi = 1.5707964f;
constexpr float quarterPi = 0.78539819f;
constexpr float twoPi = 6.2831855f;
constexpr int maxBin = QXVSpectralWarp::maxBin;

// Rounds to six significant digits, the precision the fixed tables are kept at.
double toSixDigits(double x) noexcept
{
    // The logarithm of 0 is not finite, and 0 does occur: it is the logarithmic position of bin 1
    // and the frequency of bin 0.
    if (x == 0.0)
        return 0.0;
    // Puts six digits before the decimal point. For 21.533203 the scale is 10^4, which gives
    // 21.5332.
    const double scale = std::pow(10.0, 5.0 - std::floor(std::log10(std::abs(x))));
    return std::round(x * scale) / scale;
}

// The lookup tables of all modes, filled by the constructor. Positions must come before the
// vowels, because makeVowels reads logPosition for its floor.
struct Tables
{
    QXVSpectralWarp::BinTable logPosition{};
    QXVSpectralWarp::BinTable frequency{};
    std::array<QXVSpectralWarp::BinTable, 5> vowels{};
    std::array<float, QXVSpectralWarp::frameSize> shuffleA{};
    std::array<float, QXVSpectralWarp::frameSize> shuffleB{};

    Tables()
    {
        const double logThousand = std::log(1000.0);
        // Maps bin 1 to 0 and bin 1024 to 1 with low bins spread wide: bin 2 already lies at about
        // 0.0986. Entry 0 keeps its initial 0.
        for (int k = 1; k <= maxBin; ++k)
            logPosition[static_cast<size_t>(k)] = static_cast<float>(
                toSixDigits(std::log(1.0 + 999.0 * static_cast<double>(k - 1) / 1023.0) / logThousand));
        for (int k = 0; k <= maxBin; ++k)
            frequency[static_cast<size_t>(k)] = static_cast<float>(toSixDigits(k * 22050.0 / 1024.0));
        makeVowels();
        makeShuffles();
    }

    // Five vowel-like spectral envelopes: a floor falling on the logarithmic
    // axis from the value at bin 1 to the value at bin 1024, with narrow
    // formant peaks of the given heights on top.
    void makeVowels()
    {
        struct Peak
        {
            int bin;
            double height;
        };
        struct Envelope
        {
            double first, last;
            std::array<Peak, 5> peaks;
            // Peaks in use; the fourth envelope has four, and its fifth entry only fills the
            // array.
            int peakCount;
        };
        const std::array<Envelope, 5> envelopes{{
            {0.3624, 0.0681, {{{4, 2.787}, {30, 4.916}, {45, 8.674}, {53, 6.669}, {59, 5.784}}}, 5},
            {0.3514, 0.0055, {{{7, 6.159}, {13, 5.359}, {42, 6.401}, {45, 7.684}, {51, 4.042}}}, 5},
            {0.3511, 0.0058, {{{7, 5.41}, {28, 5.594}, {42, 7.413}, {49, 6.515}, {54, 4.301}}}, 5},
            {0.3535, 0.0048, {{{6, 4.551}, {42, 5.921}, {47, 4.56}, {52, 4.0}, {0, 0.0}}}, 4},
            {0.3473, 0.0002, {{{10, 5.711}, {18, 5.814}, {39, 9.133}, {43, 9.152}, {48, 4.155}}}, 5},
        }};
        for (size_t e = 0; e < envelopes.size(); ++e)
        {
            const auto& shape = envelopes[e];
            auto floorAt = [&](int k)
            {
                return shape.first * std::pow(shape.last / shape.first,
                                              static_cast<double>(logPosition[static_cast<size_t>(k)]));
            };
            // A bell one bin wide: 1 at the peak, about 0.61 one bin away and 0.011 three bins
            // away.
            auto bump = [](int distance) { return std::exp(-0.5 * distance * distance); };
            // Heights of the bumps such that the envelope meets each peak value.
            std::array<double, 5> heights{};
            // Neighbouring bumps overlap, so a height depends on the others. Each pass recomputes
            // every height as the peak value minus the floor and the other bumps at that bin,
            // using the newest heights, until they settle.
            for (int pass = 0; pass < 20; ++pass)
                for (int i = 0; i < shape.peakCount; ++i)
                {
                    double others = 0.0;
                    for (int j = 0; j < shape.peakCount; ++j)
                        if (j != i)
                            others += heights[static_cast<size_t>(j)] *
                                      bump(shape.peaks[static_cast<size_t>(i)].bin -
                                           shape.peaks[static_cast<size_t>(j)].bin);
                    const auto& peak = shape.peaks[static_cast<size_t>(i)];
                    heights[static_cast<size_t>(i)] = peak.height - floorAt(peak.bin) - others;
                }
            auto& table = vowels[e];
            table[0] = 0.0f;
            for (int k = 1; k <= maxBin; ++k)
            {
                double value = floorAt(k);
                for (int i = 0; i < shape.peakCount; ++i)
                    value +=
                        heights[static_cast<size_t>(i)] * bump(k - shape.peaks[static_cast<size_t>(i)].bin);
                table[static_cast<size_t>(k)] = static_cast<float>(std::clamp(value, 0.0002, 9.2));
            }
        }
    }

    // Fixed pseudo-random values spread evenly over (0, 1).
    void makeShuffles()
    {
        // A fixed, nonzero start value makes the tables the same in every run; a shift-and-xor
        // generator started at 0 would give 0 forever.
        std::uint32_t state = 0x2545f491u;
        auto next = [&state]
        {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            return static_cast<float>((static_cast<double>(state >> 8) + 0.5) / 16777216.0);
        };
        // Both tables draw from one generator, so table B depends on A being filled completely
        // first.
        for (auto& v : shuffleA)
            v = next();
        for (auto& v : shuffleB)
            v = next();
        const float firstA[] = {0.5048f, 0.9334f, 0.2913f, 0.8946f, 0.2292f};
        const float firstB[] = {0.4658f, 0.8761f, 0.7899f, 0.534f, 0.7504f};
        // The first five drawn values of each table are overwritten by these constants; the
        // generator has already moved past them, so later entries are not affected.
        std::copy(std::begin(firstA), std::end(firstA), shuffleA.begin());
        std::copy(std::begin(firstB), std::end(firstB), shuffleB.begin());
    }
};

const Tables& tables() noexcept
{
    // A function-local static is initialised once even if several threads arrive together.
    static const Tables instance;
    return instance;
}

// Built while the program loads, so that no audio thread builds them.
[[maybe_unused]] const Tables& tablesAtLoad = tables();

// The exponential curve that undoes the logarithmic axis: 0 gives 0, 0.5 about 0.031 and 1 gives
// 1. The modes use it to spread cutoff frequencies evenly by ear.
float sweep(float x) noexcept
{
    return (std::pow(1000.0f, x) - 1.0f) / 999.0f;
}

// An S-curve over 0..1 that is flat at both ends, with 0.5 staying 0.5, so filter edges join their
// pass and stop ranges without a corner.
float smooth(float w) noexcept
{
    return 3.0f * w * w - 2.0f * w * w * w;
}

// Keeps the sign and leaves small values almost alone while lifting large ones: 0.5 becomes about
// 0.546 and 1 about 1.521. Modes blend towards it to strengthen their peaks.
float expand(float x) noexcept
{
    const float x2 = x * x;
    return x * (1.0f + 0.31755f * x2 + 0.2033f * x2 * x2);
}

// The approximation holds for -pi..pi; the one caller passes values from 0 to below pi / 2.
float fastSin(float x) noexcept
{
    return juce::dsp::FastMathApproximations::sin(x);
}

// Bin index as the tables see it: the bin of a frequency at 44.1 kHz, 2048 points.
int binBelow(float frequency) noexcept
{
    // 100 Hz gives 4.64 and so bin 4. The rate is fixed, so a setting picks the same harmonics
    // whatever rate prepare was given.
    return static_cast<int>(std::floor(frequency / 44100.0f * 2048.0f));
}

void scaleBin(float* bins, int k, float gain) noexcept
{
    bins[2 * k] *= gain;
    bins[2 * k + 1] *= gain;
}

// Multiplies bin k by the complex value of magnitude m and phase phi.
void turnBin(float* bins, int k, float m, float phi) noexcept
{
    const float c = m * std::cos(phi);
    const float s = m * std::sin(phi);
    const float re = bins[2 * k];
    const float im = bins[2 * k + 1];
    bins[2 * k] = re * c - im * s;
    bins[2 * k + 1] = re * s + im * c;
}

// Zeroes bins first..last (both included).
void zeroBins(float* bins, int first, int last) noexcept
{
    // An empty range is allowed, and callers rely on it when a cutoff falls at bin 0 and they pass
    // last = -1.
    if (last >= first)
        std::fill(bins + 2 * first, bins + 2 * last + 2, 0.0f);
}

// The bin position of a logarithmic position u in 0..1 (the inverse of kLogBinPosition).
float sourceBin(float u) noexcept
{
    return 1.0f + 1023.0f * sweep(u);
}

// The bin a logarithmic position maps to: 1 at or below 0, 1024 at or above 1.
int mappedBin(float u) noexcept
{
    return u <= 0.0f ? 1 : u >= 1.0f ? maxBin : static_cast<int>(sourceBin(u));
}

// Bin k = the scratch spectrum read at bin position v (linear between
// neighbours; at 1024 and beyond, bin 1024), scaled by v / k.
void writeInterpolatedBin(float* bins, int k, const float* scratch, float v) noexcept
{
    int i = static_cast<int>(v);
    float r = v - static_cast<float>(i);
    // Bin 1024 has no upper neighbour, so it is read alone; interpolating would read past the end
    // of the scratch array.
    if (i >= maxBin)
    {
        i = maxBin;
        r = 0.0f;
    }
    const auto at = static_cast<size_t>(2 * i);
    float re = scratch[at];
    float im = scratch[at + 1];
    if (i < maxBin)
    {
        re = (1.0f - r) * re + r * scratch[at + 2];
        im = (1.0f - r) * im + r * scratch[at + 3];
    }
    // Equals v / k. Reading bin 12.5 into bin 10 multiplies by 1.25, so a spectrum falling as 1 /
    // k still falls as 1 / k after the move.
    const float ratio =
        ((1.0f - r) * static_cast<float>(i) + r * static_cast<float>(i + 1)) / static_cast<float>(k);
    bins[2 * k] = re * ratio;
    bins[2 * k + 1] = im * ratio;
}

// The weight of the first harmonics in the comb and vowel modes.
float lowBinWeight(int k, bool comb) noexcept
{
    // These are 1 - 1 / k for the first bins. Bin 1 has weight 0, which exempts the fundamental
    // from the boost in the comb mode and from the whole envelope in the vowel mode.
    if (comb)
        return k == 1 ? 0.0f : k == 2 ? 0.5f : k == 3 ? 2.0f / 3.0f : k == 4 ? 0.75f : 1.0f;
    return k == 1 ? 0.0f : k == 2 ? 0.5f : k == 3 ? 2.0f / 3.0f : 1.0f;
}
} // namespace

const QXVSpectralWarp::BinTable& QXVSpectralWarp::logBinPositions() noexcept
{
    return tables().logPosition;
}

const QXVSpectralWarp::BinTable& QXVSpectralWarp::binFrequencies() noexcept
{
    return tables().frequency;
}

const std::array<QXVSpectralWarp::BinTable, 5>& QXVSpectralWarp::vowelEnvelopes() noexcept
{
    return tables().vowels;
}

const std::array<float, QXVSpectralWarp::frameSize>& QXVSpectralWarp::shuffleTableA() noexcept
{
    return tables().shuffleA;
}

const std::array<float, QXVSpectralWarp::frameSize>& QXVSpectralWarp::shuffleTableB() noexcept
{
    return tables().shuffleB;
}

QXVSpectralWarp::QXVSpectralWarp(bool capture) : captureMagnitudes(capture)
{
    slope.setNumBins(numBins);
    // Reserved here so that the resize in closeAndInverse does not allocate while frames are
    // processed.
    if (captureMagnitudes)
        magnitudes.reserve(numBins);
}

QXVSpectralWarp::~QXVSpectralWarp() = default;

void QXVSpectralWarp::prepare(float processingRate, float bandLimitRate)
{
    presentRate = processingRate;
    // A shared transform takes precedence. Otherwise an own one of 2^11 = 2048 points is created
    // on the first call and kept for later ones.
    if (sharedFft != nullptr)
        fft = sharedFft;
    else
    {
        if (ownFft == nullptr)
            ownFft = std::make_unique<QXVFFT>(11);
        fft = ownFft.get();
    }
    referenceRate = bandLimitRate > 0.0f ? bandLimitRate : processingRate;
    slope.setSlope(slope.slope, slope.referenceFrequency, processingRate);
}

int QXVSpectralWarp::harmonicLimit(float frequency) const noexcept
{
    const float rate = referenceRate > 0.0f ? referenceRate : 44100.0f;
    // Rescales the note as if the rate were 44.1 kHz. At 48 kHz, 100 Hz becomes 91.875 and the
    // limit is 239: harmonic 240 would lie exactly on half the rate, and the constant just under
    // 22050 excludes it.
    const float x = 44100.0f / rate * frequency;
    // At or below this value all 1024 bins fit. The test also keeps a frequency of 0 away from the
    // division.
    if (x > 21.5332f)
        return static_cast<int>(22049.996f / x);
    return maxBin;
}

void QXVSpectralWarp::_limitBand(QXVAlignedChannelBuffer& frame, float frequency) noexcept
{
    auto& buffer = frame.buffer;
    // Silence needs no work, and taking a write pointer would reset the cleared flag.
    if (buffer.hasBeenCleared())
        return;
    const int b = harmonicLimit(frequency);
    // The number of floats zeroed at the start, not kept: bin 0 is removed in every case, and bin
    // 1 too when the fundamental is off.
    const int kept = 2 * (fundamentalOn ? 1 : 2);
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        float* data = buffer.getWritePointer(channel);
        const int floats = std::min(buffer.getNumSamples(), frameFloats);
        if (b < maxBin)
            std::fill(data + std::min(2 * (b + 1), floats), data + floats, 0.0f);
        std::fill(data, data + std::min(kept, floats), 0.0f);
    }
}

void QXVSpectralWarp::forward(QXVAlignedChannelBuffer& frame) noexcept
{
    fft->performForward(frame.buffer.getWritePointer(0));
}

void QXVSpectralWarp::closeAndInverse(QXVAlignedChannelBuffer& frame, float frequency) noexcept
{
    // Runs before the magnitudes are stored, so that they show the limited spectrum that goes into
    // the inverse transform.
    _limitBand(frame, frequency);
    float* bins = frame.buffer.getWritePointer(0);
    if (captureMagnitudes)
    {
        magnitudes.resize(numBins, 0.0f);
        for (int k = 0; k < maxBin; ++k)
            magnitudes[static_cast<size_t>(k)] =
                std::sqrt(bins[2 * k] * bins[2 * k] + bins[2 * k + 1] * bins[2 * k + 1]);
        magnitudes[maxBin] = std::hypot(bins[2 * maxBin], bins[2 * maxBin + 1]);
    }
    fft->performInverse(bins);
}

// Band limit without a mode. Whether bin 1 survives depends on fundamentalOn as the last call of
// process left it.
void QXVSpectralWarp::bandLimitFrame(QXVAlignedChannelBuffer& frame, float frequency) noexcept
{
    if (!isPrepared() || frame.buffer.getNumChannels() < 1 || frame.buffer.getNumSamples() < frameFloats)
        return;
    forward(frame);
    closeAndInverse(frame, frequency);
}

void QXVSpectralWarp::process(QXVAlignedChannelBuffer& frame, int mode, float amount, float secondAmount,
                              float frequency, bool fundamental) noexcept
{
    juce::ignoreUnused(secondAmount);
    // Stored before the checks, so even a call that returns early changes the setting for later
    // band limits.
    fundamentalOn = fundamental;
    // As unsigned, a negative mode becomes a huge number and fails the same test. These modes and
    // 24 leave the frame untouched, without even a band limit.
    if (static_cast<unsigned>(mode) > static_cast<unsigned>(lastMode) || mode == 24)
        return;
    if (!isPrepared() || frame.buffer.getNumChannels() < 1 || frame.buffer.getNumSamples() < frameFloats)
        return;
    // clamp would pass a NaN through, so an amount that is not finite becomes 0 first.
    const float a = std::isfinite(amount) ? std::clamp(amount, -1.0f, 1.0f) : 0.0f;

    switch (mode)
    {
    case 14:
    case 15:
        processFormant(frame, mode, a, frequency);
        return;
    case 16:
        processContrast(frame, a, frequency);
        return;
    case 17:
    case 18:
    case 19:
        processHarmonic(frame, mode, a, frequency);
        return;
    case 20:
    case 21:
    case 22:
    case 23:
        processClip(frame, mode, a, frequency);
        return;
    default:
        break;
    }
    forward(frame);
    applyMode(frame.buffer.getWritePointer(0), mode, a, harmonicLimit(frequency));
    closeAndInverse(frame, frequency);
}

// Changes bins up to b in place; those above may keep old values because closeAndInverse clears
// them afterwards. T is the logarithmic position of a bin and F its frequency at 44.1 kHz. Amount
// 0 is not neutral in every mode: 3, 4, 6 and 25 shape the spectrum there as well.
void QXVSpectralWarp::applyMode(float* bins, int mode, float a, int b) const noexcept
{
    const auto& t = tables().logPosition;
    const auto& f = tables().frequency;
    auto T = [&t](int k) { return t[static_cast<size_t>(k)]; };
    auto F = [&f](int k) { return f[static_cast<size_t>(k)]; };
    const float absA = std::abs(a);

    switch (mode)
    {
    case 1: // Smooth: tilt
        // At a = 0.5 the gain is exactly T(k), from 0 at bin 1 to 1 at bin 1024. At a = -0.5 it is
        // 1 - 2 T(k), so the upper half of the axis is silent.
        if (a > 0.0f)
            for (int k = 1; k <= b; ++k)
                scaleBin(bins, k, 1.0f - std::min(1.0f, 4.0f * a * a * (1.0f - T(k))));
        else if (a < 0.0f)
            for (int k = 2; k <= b; ++k)
                scaleBin(bins, k, 1.0f - std::min(1.0f, 8.0f * a * a * T(k)));
        break;

    case 2: // Steep: high-pass (a > 0) or low-pass (a < 0)
        if (a > 0.0f)
        {
            const float cut = 10.7666f + 5501.7324f * sweep(a);
            const int k0 = std::min(binBelow(cut), b);
            zeroBins(bins, 0, k0 - 1);
            for (int k = std::max(k0, 0); k <= b; ++k)
            {
                // y is held between cut and 4 cut, so z runs from 1 to 0 and the gain from 0 to 1.
                // With cut = 1000 and a bin at 2000, z = 0.667 and the gain is about 0.58.
                const float y = F(k) < cut ? cut : std::min(4.0f * cut, F(k));
                const float z = (4.0f * cut - y) / (3.0f * cut);
                scaleBin(bins, k, smooth(1.0f - z * z));
            }
        }
        else if (a < 0.0f)
        {
            const float cut = 43.0664f + 10981.932f * sweep(a + 1.0f);
            const int kF = binBelow(cut);
            const int kq = binBelow(0.25f * cut);
            const int end = std::min(kF + 1, b + 1);
            const int c = std::min(kq, end);
            // Bins below a quarter of the cutoff would get gain 1 and are skipped. Starting no
            // lower than 2 keeps the fundamental out of the fade.
            const int start = c >= 3 ? c : 2;
            const float quarter = cut / 4.0f;
            for (int k = start; k < end; ++k)
            {
                const float y = F(k) < quarter ? quarter : std::min(cut, F(k));
                const float z = (y - quarter) / (0.75f * cut);
                scaleBin(bins, k, smooth(1.0f - z));
            }
            if (kF < b)
                zeroBins(bins, kF + 1, b);
        }
        break;

    case 3: // BPF: band-pass about Fc, acting at every amount
    {
        const float centre = 21.5332f + 2734.7163f * sweep(absA);
        const int lo = binBelow(0.5f * centre);
        const int hi = binBelow(2.0f * centre);
        const int end = hi >= b ? b : hi + 1;
        const int start = std::max(1, lo);
        if (lo >= 2)
            zeroBins(bins, 1, std::min(lo - 1, b));
        if (start > b)
            break;
        for (int k = start; k <= end; ++k)
        {
            const float x = F(k) / centre;
            const float y = x < 0.5f ? -0.5f : std::min(2.0f, x) - 1.0f;
            // Doubling the negative side makes z reach 1 at half the centre as well as at twice
            // the centre. Ratios 0.75 and 1.5 both give z = 0.5 and a gain of 0.5 before the tilt.
            const float z = std::abs(y + std::min(y, 0.0f));
            float g = smooth(1.0f - z);
            // Negative amounts narrow the band by raising the gain to a power of up to 14; the
            // centre, at gain 1, is not affected.
            if (a < 0.0f)
                g = std::pow(g, 1.0f + 13.0f * absA);
            scaleBin(bins, k, (1.0f + 3.0f * T(k)) * g);
        }
        if (end < b)
            zeroBins(bins, end + 1, b);
        break;
    }

    case 4: // Notch at Fn
    {
        const float notch = 21.5332f + 5490.9668f * sweep(0.5f * a + 0.5f);
        const float lo = notch / 12.0f;
        const float hi = 6.0f * notch;
        const int klo = binBelow(lo);
        // An exclusive end that stops at bin 1023, so the notch does not scale bin 1024.
        const int cap = std::min(b, maxBin - 1) + 1;
        const int khi = std::min(binBelow(hi) + 1, cap);
        for (int k = std::max(klo, 0); k < khi; ++k)
        {
            const float x = F(k);
            if (x >= notch && x < hi)
            {
                // The upper side recovers from 0 at the notch to 1 at six times its frequency. For
                // a notch at 600, a bin at 2100 has z = 0.5 and a gain of about 0.84.
                const float z = (x - hi) / (notch - hi);
                scaleBin(bins, k, smooth(1.0f - z * z));
            }
            else if (x > lo && x < notch)
            {
                const float z = (x - lo) / (notch - lo);
                scaleBin(bins, k, smooth(1.0f - z));
            }
        }
        break;
    }

    case 5: // Comb with teeth 4 / |a| bins apart
        if (a != 0.0f)
            for (int k = 1; k <= b; ++k)
            {
                const float s = 0.5f + 0.5f * std::sin(static_cast<float>(k) * absA * pi / 2.0f);
                const float w = lowBinWeight(k, true);
                // g0 is the gain at s = 0 and g1 at s = 1, with 1 halfway between. At a = 1, bins
                // 1 to 5 get about 1, 1, 0, 1 and 2; a negative amount swaps boosted and silent
                // teeth.
                const float g0 = a > 0.0f ? 0.0f : 1.0f + absA * w;
                const float g1 = a > 0.0f ? 1.0f + a * w : 0.0f;
                scaleBin(bins, k,
                         s < 0.5f ? g0 + (1.0f - g0) * 2.0f * s : 1.0f + (g1 - 1.0f) * (2.0f * s - 1.0f));
            }
        break;

    case 6: // Vowel: a blend of the five envelopes along the logarithmic axis
    {
        const auto& e = tables().vowels;
        const float theta = (a + 1.0f) * pi / 4.0f;
        for (int k = 1; k <= b; ++k)
        {
            const auto i = static_cast<size_t>(k);
            const float m = 0.5f - 0.5f * std::cos((7.0f * T(k) + 1.0f) * theta);
            // As m goes from 0 to 1 the blend travels from envelope 0 to 2 to 4, with 1 and 3
            // mixed in on the way. Both branches give envelope 2 at m = 0.5, so there is no step.
            // At a = -1, m is 0 for every bin.
            const float y =
                m < 0.5f
                    ? (1.0f - 2.0f * m) * ((1.0f - m) * e[0][i] + m * e[1][i]) + 2.0f * m * e[2][i]
                    : (2.0f - 2.0f * m) * e[2][i] + (2.0f * m - 1.0f) * ((1.0f - m) * e[3][i] + m * e[4][i]);
            // Caps the input of the polynomial, which grows with the fifth power; envelope values
            // of 8 and above share the same r.
            const float q = std::min(2.0f, y / 4.0f);
            const float r = 4.0f * q * (1.0f + 0.31755f * q * q + 0.2033f * q * q * q * q);
            const float y2 = (r + y) / 2.0f;
            scaleBin(bins, k, 1.0f + lowBinWeight(k, false) * (0.41f * y2 - 1.0f));
        }
        break;
    }

    case 7: // Parse: odd and even harmonics apart
        if (a != 0.0f)
            for (int k = 2; k <= b; ++k)
            {
                const float x = (7.0f * T(k) + 1.0f) * a * a * pi / 2.0f;
                // Sine up to pi / 2 and squared sine beyond it; both are 1 there, so the curve
                // stays continuous.
                const float v = x < halfPi ? fastSin(x) : (1.0f - std::cos(2.0f * x)) / 2.0f;
                const bool odd = (k & 1) != 0;
                // For a > 0 the odd bins fade to 0 while the even ones pass through 0 to -1, which
                // inverts them. A negative amount swaps the two groups.
                const float d = (odd == (a > 0.0f)) ? 1.0f - v : 1.0f - 2.0f * v;
                scaleBin(bins, k, d + (expand(d) - d) * T(k) * absA);
            }
        break;

    case 8: // Phaser
        if (a != 0.0f)
        {
            const float phase = a * pi / 2.0f;
            for (int k = 1; k <= b; ++k)
            {
                const float x = a < 0.0f ? (15.0f * T(k) + 1.0f) * phase : (2.0f - 15.0f * T(k)) * phase;
                const float s = std::sin(x);
                const float d = 1.0f - s * s;
                scaleBin(bins, k, a < 0.0f ? d + (expand(d) - d) * absA : d + (expand(d) - d) * T(k) * a);
            }
        }
        break;

    case 9: // Ripple: magnitude and phase
    {
        const float phase = a * pi / 4.0f;
        for (int k = 2; k <= b; ++k)
        {
            const float u = 5.0f * T(k) + 1.0f;
            const float s = std::sin(phase * u * u);
            // One ripple value drives both effects: it lowers the gain through the cube below and
            // turns the phase by up to a full circle. It is 0 for all bins at a = 0, so no check
            // for zero is needed.
            const float v = s * s * T(k);
            const float d = (1.0f - v) * (1.0f - v) * (1.0f - v);
            const float m = d * (1.0f - absA) + expand(d) * absA;
            turnBin(bins, k, m, a < 0.0f ? twoPi * v : -twoPi * v);
        }
        break;
    }

    case 10: // Data
        if (a != 0.0f)
        {
            const float phase = a * pi / 4.0f;
            const float q = a > 0.0f ? 1.0f - (1.0f - a) * (1.0f - a) : 1.0f - (1.0f + a) * (1.0f + a);
            for (int k = 2; k <= b; ++k)
            {
                const float c = a > 0.0f ? std::cos((63.0f * T(k) + 1.0f) * phase)
                                         : std::cos((2.0f - 63.0f * T(k)) * phase);
                // Only the positive half of the cosine passes, which cuts the spectrum into
                // separate groups of bins.
                if (c <= 0.0f)
                    zeroBins(bins, k, k);
                else
                    scaleBin(bins, k, c + (expand(c) - c) * q);
            }
        }
        break;

    case 11: // Nerve
        if (a != 0.0f)
        {
            // The cosine is far from neutral near a = 0, so the effect is faded in with 1 - e,
            // which is already 0.9375 at a = 0.5.
            const float e = (1.0f - absA) * (1.0f - absA) * (1.0f - absA) * (1.0f - absA);
            const float omega = 64.0f * pi - pi * a;
            for (int k = 1; k <= b; ++k)
            {
                const float c = std::cos((1.0f + T(k)) * omega);
                const float c2 = c * c;
                const float q = c2 * (1.0f + 0.31755f * c2 * c2 + 0.2033f * c2 * c2 * c2 * c2);
                const float y = c + T(k) * ((c > 0.0f ? q : -q) - c);
                const float rest = 1.0f - T(k);
                // The factor with rest is 0 at bin 1, so the fundamental keeps gain 1 and the
                // effect grows quickly with k.
                scaleBin(bins, k, 1.0f + (y - 1.0f) * (1.0f - rest * rest * rest * rest) * (1.0f - e));
            }
        }
        break;

    case 12: // Shuffle
        if (a != 0.0f)
        {
            const auto& tableA = tables().shuffleA;
            const auto& tableB = tables().shuffleB;
            const float g = 1.0f + 0.5707964f * absA;
            for (int k = 1; k <= b; ++k)
            {
                const float tk = T(k);
                const float A = tableA[static_cast<size_t>(k)];
                const float B = tableB[static_cast<size_t>(k)];
                // Progress of the shuffle: a * a at bin 1 and |a| at the top, so high bins change
                // first. Up to 0.5 the bins move from unchanged to one table, beyond that from
                // this table to the other.
                const float u = ((1.0f - tk) * absA + tk) * absA;
                const float v = 2.0f * u - 1.0f;
                float m = 0.0f;
                float p = 0.0f;
                if (a > 0.0f)
                {
                    m = u < 0.5f ? g * (1.0f - 2.0f * u + 2.0f * u * A) : g * ((1.0f - v) * A + v * B);
                    p = u < 0.5f ? 2.0f * u * B : (1.0f - v) * B + v * A;
                }
                else
                {
                    m = u < 0.5f ? (1.0f - 2.0f * u) + 2.0f * u * g * B : g * ((1.0f - v) * B + v * A);
                    p = u < 0.5f ? 2.0f * u * A : (1.0f - v) * A + v * B;
                }
                // The squared position keeps the turn small for low harmonics and at 0 for bin 1.
                const float phi = 8.0f * pi * tk * tk * p;
                turnBin(bins, k, m, a > 0.0f ? -phi : phi);
            }
        }
        break;

    case 13: // Disperse: a phase turn growing with the logarithmic bin position
        if (a != 0.0f)
            for (int k = 2; k <= b; ++k)
                turnBin(bins, k, 1.0f, -64.0f * pi * a * T(k));
        break;

    case 25:
    {
        // At a = 0 this is pi / 2 rather than 0, so the ripple across the bins is present at the
        // middle setting too.
        const float omega = a * quarterPi + halfPi;
        const float q = 1.0f - (1.0f - a) * (1.0f - a);
        for (int k = 1; k <= b; ++k)
        {
            const float v = (std::sin((63.0f * T(k) + 1.0f) * omega) + 1.0f) / 2.0f;
            if (v == 0.0f)
                zeroBins(bins, k, k);
            else
                scaleBin(bins, k, v + (expand(v) - v) * q);
        }
        break;
    }

    case 27: // Even bins fall (a > 0) or odd bins fall (a < 0)
        if (a > 0.0f)
            for (int k = 2; k <= b; k += 2)
                scaleBin(bins, k, 1.0f - a);
        else if (a < 0.0f)
            for (int k = 1; k <= b; k += 2)
                scaleBin(bins, k, 1.0f + a);
        break;

    default: // 0 and 26: the band limit alone
        break;
    }
}

// Rewrites every stride-th bin of first..last from the position s further along the logarithmic
// axis, so a positive shift moves content down. With shift = 1, bin 1 reads position 5.73 and is
// scaled by 5.73. Bins between the strides keep their values.
void QXVSpectralWarp::_shiftBinsLog(float* bins, float shift, int first, int stride, int last) const noexcept
{
    const auto& t = tables().logPosition;
    first = std::max(1, first);
    last = std::min(maxBin, last);
    stride = std::max(1, stride);
    if (first > last)
        return;
    const float s = 0.25f * shift;
    const int lo = mappedBin(t[static_cast<size_t>(first)] + s);
    const int hi0 = mappedBin(t[static_cast<size_t>(last)] + s);
    // Exclusive end of the copy. It reaches one bin past the highest one read, since interpolation
    // also needs the upper neighbour, and does not exceed 1025.
    const int hi = hi0 < 513 ? 515 : std::min(hi0, maxBin - 1) + 2;

    // Sources are read from a copy because the loop overwrites bins that later steps may still
    // need.
    std::array<float, 2 * numBins> scratch{};
    if (hi > lo)
        std::copy(bins + 2 * lo, bins + 2 * hi, scratch.begin() + 2 * lo);

    for (int k = first; k <= last; k += stride)
    {
        const float u = t[static_cast<size_t>(k)] + s;
        // Past the top of the axis, odd bins read 1023 and even bins 1022, so each takes from a
        // bin of its own parity.
        const float v = u > 1.0f ? ((k & 1) != 0 ? 1023.0f : 1022.0f) : u > 0.0f ? sourceBin(u) : 1.0f;
        writeInterpolatedBin(bins, k, scratch.data(), v);
    }
}

// The opposite direction: bins read from s lower on the axis, so content moves up. Here s is used
// undivided and the range is not clamped, so callers must pass first and stride of at least 1 (k
// is a divisor, and a stride of 0 would not end) and b within 0..1024.
void QXVSpectralWarp::_shiftBinsLogUp(float* bins, float s, int first, int stride, int b) const noexcept
{
    const auto& t = tables().logPosition;
    const int top = std::min(mappedBin(t[static_cast<size_t>(b)] - s), maxBin - 1);
    std::array<float, 2 * numBins> scratch{};
    std::copy(bins, bins + 2 * top + 2, scratch.begin());
    for (int k = first; k <= b; k += stride)
    {
        const float u = t[static_cast<size_t>(k)] - s;
        // Bins whose source would lie below the axis all read bin 1, scaled by 1 / k.
        const float v = u <= 0.0f ? 1.0f : u >= 1.0f ? 1024.0f : sourceBin(u);
        writeInterpolatedBin(bins, k, scratch.data(), v);
    }
}
