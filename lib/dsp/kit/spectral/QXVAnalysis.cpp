/*
 * Analyses and resynthesises audio frames: windowed spectra with refined peaks, cepstra, linear
 * prediction with its lattice and line-spectrum forms, adaptive and phase-locked tracking, pitch,
 * and partial tracks. Frequencies are mostly in cycles per sample, and real spectra are packed
 * with the last bin's real value in element 1. spectrumPeakWindows prepares the windows and
 * correction terms that spectrumPeakPick needs. levinsonDurbin yields coefficients for
 * allPoleFilter and lpcToLineSpectrum and reflections for the lattice routines. Block routines
 * keep their memory in caller-owned state, which has to be passed on unchanged from one block to
 * the next.
 */
#include "QXVAnalysis.h"

#include "dsp/kit/filters/QXVBlockFilters.h"
#include "dsp/kit/math/QXVNumerics.h"
#include "dsp/kit/math/QXVPolynomialTools.h"
#include "dsp/kit/math/QXVStatistics.h"
#include "dsp/kit/spectral/QXVTransforms.h"
#include "dsp/kit/vectors/QXVComplexVectorOps.h"
#include "dsp/kit/vectors/QXVReductions.h"
#include "dsp/kit/vectors/QXVVectorOps.h"
#include "dsp/kit/voice/QXVGenerators.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
constexpr float smallestNormal = 1.1754944e-38f;
constexpr double pi = 3.141592653589793;
constexpr int onStackOrder = 64;

// Negative counts become 0 here; cast directly, they would wrap to huge sizes.
size_t size(int n) noexcept
{
    return static_cast<size_t>(std::max(n, 0));
}

// The bin offset of a peak from the log powers of its neighbours.
float logParabolaOffset(float below, float at, float above) noexcept
{
    // The small addend keeps the logarithm finite for empty bins. Log values 0, 2 and 1 give bend
    // = 6 and an offset of 1/6 bin towards the larger neighbour.
    const float lm = std::log(below + smallestNormal), l0 = std::log(at + smallestNormal),
                lp = std::log(above + smallestNormal);
    const float bend = 2.0f * (2.0f * l0 - lm - lp);
    return bend != 0.0f ? (lp - lm) / bend : 0.0f;
}

// Limits values to [1e-10 max, max].
void clampToLargest(float* values, int count) noexcept
{
    // For a positive maximum this keeps later logarithms within ln(1e10), about 23, of the peak,
    // so zero bins do not become minus infinity.
    const float largest = values[vectorArgMax(values, count)];
    vectorClamp(values, count, largest, 1.0e-10f * largest);
}

double lineCoefficient(double frequency) noexcept
{
    return -2.0 * std::cos(2.0 * pi * frequency);
}

// One sample of the line-spectrum synthesis; coefficient(i) = -2 cos(2 pi f_i).
template <typename Coefficient>
float lineSpectrumStep(float input, Coefficient coefficient, double* state, int order) noexcept
{
    const double s0 = state[0];
    double xp = s0, xq = s0, sum = 0.0;
    for (int i = 0; i < order; ++i)
    {
        double& x = i % 2 == 0 ? xp : xq;
        double& s1 = state[1 + 2 * i];
        double& s2 = state[2 + 2 * i];
        // The old delay value is needed for this section's output after the slot has been
        // overwritten.
        const double oldS2 = s2;
        const double newS2 = coefficient(i) * x + s1;
        s1 = x;
        s2 = newS2;
        x = oldS2 + x;
        sum += newS2;
    }
    double y = sum + input + xp - xq;
    // Flushes a decaying tail to exact zero, so the feedback does not keep circulating ever
    // smaller numbers.
    if (std::abs(y) < 1.0e-15)
        y = 0.0;
    // Both chains start from minus half the output on the next sample, which closes the recursive
    // loop.
    state[0] = -y / 2.0;
    return static_cast<float>(y);
}

// s holds order values and order must be at least 1. For order 1 the step reduces to y = x - k[0]
// * s[0].
double latticeStep(double x, double* s, const double* k, int order) noexcept
{
    double b = x - k[order - 1] * s[order - 1];
    // Runs downwards so that s[j] is still the previous sample's value when s[j + 1] is computed
    // from it.
    for (int j = order - 2; j >= 0; --j)
    {
        b -= k[j] * s[j];
        s[j + 1] = s[j] + k[j] * b;
    }
    const double y = std::abs(b) < 1.0e-15 ? 0.0 : b;
    s[0] = y;
    return y;
}

// A scratch array of doubles on the stack up to onStackOrder, else on the heap.
struct Scratch
{
    double stack[onStackOrder];
    std::vector<double> heap;
    double* data;

    explicit Scratch(int n) : data(stack)
    {
        if (n > onStackOrder)
        {
            heap.resize(size(n));
            data = heap.data();
        }
    }
};

struct Generator
{
    std::uint32_t state = 1u;
    // Uniform in [2, 4).
    float next() noexcept
    {
        // The state starts odd and the multiplier is odd, so the product modulo 2^32 stays odd and
        // never sticks at 0.
        state *= 663608941u;
        // Puts the top 23 state bits into the mantissa under the exponent of 2.0f; all-zero
        // mantissa bits would give exactly 2.
        const std::uint32_t bits = (state >> 9) | 0x40000000u;
        float v;
        static_assert(sizeof v == sizeof bits, "float is 32 bits");
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
};
} // namespace

//==============================================================================
void spectrumPeakWindows(float* window, float* frequencyWindow, float* timeWindow, float* correction, int n)
{
    if (n <= 0)
        return;
    // The window has n + 1 points, but the sum leaves out the closing one, so a frame of n samples
    // is weighted by a total of 1. A window whose sum is near zero is left unscaled.
    const float sum = vectorSum(window, n);
    if (std::abs(sum) >= smallestNormal)
        vectorScale(window, 1.0f / sum, n + 1);
    // The derivative is scaled so that its spectrum divided by the plain one has the frequency
    // offset in its imaginary part, in cycles per sample. spectrumPeakPick relies on this scale.
    vectorCopy(frequencyWindow, window, n + 1);
    vectorDerivative(frequencyWindow, n + 1);
    vectorScale(frequencyWindow, static_cast<float>(-1.0 / (2.0 * pi * n)), n + 1);
    rampLinear(timeWindow, n + 1, -0.5f, 0.5f);
    vectorMultiply(timeWindow, window, n + 1);

    // The main lobe at 64 points per bin: 17 window values zero-padded to 1024.
    std::vector<float> padded(1024, 0.0f);
    // The index product is formed in 64 bits because 16 * n can exceed an int for long windows.
    for (int i = 0; i <= 16; ++i)
        padded[static_cast<size_t>(i)] = window[static_cast<int>(static_cast<std::int64_t>(i) * n / 16)];
    realFftForward(padded.data(), 1024);
    std::vector<float> magnitude(65);
    magnitude[0] = std::abs(padded[0]);
    for (size_t k = 1; k <= 64; ++k)
        magnitude[k] = std::hypot(padded[2 * k], padded[2 * k + 1]);
    std::vector<float> ratio(129);
    // Samples the gain needed to undo the main lobe's droop at offsets from -1 to +1 bin in steps
    // of 1/64; index 64 is the bin centre with ratio 1.
    for (int i = 0; i < 129; ++i)
    {
        const float m = magnitude[static_cast<size_t>(std::abs(i - 64))];
        ratio[static_cast<size_t>(i)] = m > 0.0f ? magnitude[0] / m : 1.0f;
    }
    double c[9];
    chebyshevFitSamples(c, 8, ratio.data(), 129);
    chebyshevToPoly(c, 8);
    // The ratio is symmetric in the offset, so the odd powers vanish. Only c[2], c[4], c[6] and
    // c[8] are kept, relative to c[0], and spectrumPeakPick evaluates them as 1 + d2 * (...).
    for (int i = 0; i < 4; ++i)
        correction[i] = static_cast<float>(c[2 * (i + 1)] / c[0]);
}

void spectrumPeakPick(float* frame, float* frequencyFrame, float* amplitudes, float* timeFrame, int n,
                      const float* window, const float* frequencyWindow, const float* timeWindow,
                      float* magnitudes, const float* correction)
{
    // Accepts only powers of two from 4 upwards; for other lengths nothing is written.
    if (n < 4 || (n & (n - 1)) != 0)
        return;
    const int bins = n / 2;
    // The optional frames copy the raw samples, so they have to be filled before frame itself is
    // windowed and transformed in place.
    if (frequencyFrame != nullptr)
    {
        vectorCopy(frequencyFrame, frame, n);
        vectorMultiply(frequencyFrame, frequencyWindow, n);
        realFftForward(frequencyFrame, n);
        // Element 1 holds the packed value of the highest bin. Clearing it makes bin 0 an ordinary
        // complex number with no imaginary part for the complex operations below.
        frequencyFrame[1] = 0.0f;
    }
    if (timeFrame != nullptr)
    {
        vectorCopy(timeFrame, frame, n);
        vectorMultiply(timeFrame, timeWindow, n);
        realFftForward(timeFrame, n);
        timeFrame[1] = 0.0f;
    }
    vectorMultiply(frame, window, n);
    realFftForward(frame, n);
    frame[1] = 0.0f;
    if (frequencyFrame != nullptr || timeFrame != nullptr)
    {
        std::vector<float> reciprocal(frame, frame + n);
        // Bins under a millionth of the RMS are raised to the threshold first, because a
        // reciprocal of nearly nothing would produce huge offsets. The absolute minimum covers
        // silent frames.
        const float threshold = std::max(1.0e-6f * complexVectorRms(reciprocal.data(), bins), 2.168404e-19f);
        complexVectorReplaceSmall(reciprocal.data(), threshold, threshold, bins);
        complexVectorReciprocal(reciprocal.data(), bins);
        if (frequencyFrame != nullptr)
        {
            complexVectorMultiply(frequencyFrame, reciprocal.data(), bins);
            // Compacts the frame in place: slot k is written from slot 2 * k + 1, which lies ahead
            // of every slot written so far. Afterwards the first n / 2 entries are frequencies in
            // cycles per sample.
            for (int k = 0; k < bins; ++k)
                frequencyFrame[k] = frequencyFrame[2 * k + 1] + static_cast<float>(k) / static_cast<float>(n);
        }
        if (timeFrame != nullptr)
        {
            complexVectorMultiply(timeFrame, reciprocal.data(), bins);
            for (int k = 0; k < bins; ++k)
                timeFrame[k] = timeFrame[2 * k];
        }
    }
    // Without an amplitude array the peak search is skipped and magnitudes is not written.
    if (amplitudes == nullptr)
        return;
    complexVectorPower(magnitudes, frame, bins);
    // Bin 0 is stored signed in amplitudes and squared in magnitudes, and it takes no part in the
    // peak test beyond serving as a neighbour.
    magnitudes[0] = frame[0] * frame[0];
    amplitudes[0] = frame[0];
    amplitudes[bins - 1] = 0.0f;
    for (int i = 1; i <= bins - 2; ++i)
    {
        const float p = magnitudes[i];
        // On a plateau of equal values only the last bin can qualify, because the comparison is
        // strict on the right.
        if (!(p >= magnitudes[i - 1] && p > magnitudes[i + 1]))
        {
            amplitudes[i] = 0.0f;
            continue;
        }
        float delta = logParabolaOffset(magnitudes[i - 1], p, magnitudes[i + 1]);
        if (frequencyFrame != nullptr)
        {
            // Converts the reassigned frequency back to bins: with n = 1024, bin 10 and 0.01
            // cycles per sample the offset is 10.24 - 10 = 0.24. Offsets of a whole bin or more
            // are not believed, and the parabola's value stays.
            const float reassigned = (frequencyFrame[i] - static_cast<float>(i) / static_cast<float>(n)) * n;
            if (std::abs(reassigned) < 1.0f)
                delta = reassigned;
        }
        const float d2 = delta * delta;
        // A real sinusoid splits its amplitude between positive and negative frequency, and the
        // window sums to 1, hence the factor 2. The polynomial restores what the main lobe loses
        // away from its centre.
        amplitudes[i] =
            2.0f * std::sqrt(p) *
            (1.0f + d2 * (correction[0] + d2 * (correction[1] + d2 * (correction[2] + d2 * correction[3]))));
        // The following bin cannot be a peak too.
        amplitudes[++i] = 0.0f;
    }
}

void matchingPursuit(float* correlations, std::int32_t* indices, int picks, const float* dictionary,
                     int atomCount, float* residual, int atomLength)
{
    if (picks <= 0 || atomCount <= 0 || atomLength <= 0)
        return;
    std::vector<float> c(size(atomCount));
    for (int p = 0; p < picks; ++p)
    {
        // Correlations are recomputed on each pick because the last subtraction changed the
        // residual. The dictionary stores its atoms one after another, atomLength values each.
        for (int a = 0; a < atomCount; ++a)
            c[static_cast<size_t>(a)] =
                vectorDot(residual, dictionary + static_cast<size_t>(a) * size(atomLength), atomLength);
        const int best = vectorFarthestIndex(c.data(), 0.0f, atomCount);
        indices[p] = best;
        correlations[p] = c[static_cast<size_t>(best)];
        // Subtracting the correlation times the atom removes its full projection only when atoms
        // have unit norm. residual is modified in place, and an atom may be picked more than once.
        vectorMultiplyAdd(residual, dictionary + static_cast<size_t>(best) * size(atomLength),
                          -correlations[p], atomLength);
    }
}

//==============================================================================
void cepstrumFromSpectrum(float* values, int n) noexcept
{
    if (n <= 0)
        return;
    // values holds n + 1 points, as the type-I cosine transform needs both end points. Clamping
    // comes first so that the logarithm sees no zeros.
    clampToLargest(values, n + 1);
    vectorFastLog(values, n + 1);
    dctIInverse(values, n);
}

void spectrumFromCepstrum(float* values, int n) noexcept
{
    if (n <= 0)
        return;
    // Undoes cepstrumFromSpectrum in reverse order, apart from values that were raised to the
    // floor there.
    dctIForward(values, n);
    vectorExp(values, n + 1);
}

void melCepstrum(const float* power, float* coefficients, int binCount, int bandCount, int coefficientCount,
                 float sampleRate, float highestFrequency, float lowestFrequency)
{
    if (binCount <= 0 || bandCount <= 0 || coefficientCount <= 0 || !(sampleRate > 0.0f))
        return;
    const double low = std::log(1.0 + lowestFrequency / 700.0),
                 high = std::log(1.0 + highestFrequency / 700.0);
    // Neighbouring bands share edges, so band j uses entries j, j + 1 and j + 2 as left, centre
    // and right, hence two more edges than bands.
    std::vector<int> edges(size(bandCount + 2));
    for (int j = 0; j < bandCount + 2; ++j)
    {
        const double m = low + (high - low) * j / (bandCount + 1);
        // Turns the warped position back into hertz / 700 and then into a bin; 1400 is 2 * 700,
        // since binCount bins span half the sample rate. 1000 Hz at 48000 Hz with 512 bins gives
        // 21.33, rounded to 21.
        const auto bin = static_cast<int>((std::exp(m) - 1.0) * binCount * 1400.0 / sampleRate + 0.5);
        edges[static_cast<size_t>(j)] = std::clamp(bin, 0, binCount);
    }
    std::vector<float> energy(size(bandCount), 0.0f);
    for (int j = 0; j < bandCount; ++j)
    {
        const int left = edges[static_cast<size_t>(j)], centre = edges[static_cast<size_t>(j + 1)],
                  right = edges[static_cast<size_t>(j + 2)];
        // The added 1 keeps both divisors positive when rounding puts several edges on one bin.
        // With edges 4, 6 and 9 the weights are 1/3, 2/3, 1 and then 3/4, 1/2, 1/4.
        const double up = 1.0 / (centre - left + 1), down = 1.0 / (right - centre + 1);
        double sum = 0.0;
        // An edge may equal binCount, which is one past the last power value, so both loops stop
        // at binCount - 1.
        for (int b = left; b <= std::min(centre, binCount - 1); ++b)
            sum += power[b] * (b - left + 1) * up;
        for (int b = centre + 1; b <= std::min(right, binCount - 1); ++b)
            sum += power[b] * (1.0 - (b - centre) * down);
        energy[static_cast<size_t>(j)] = static_cast<float>(sum);
    }
    clampToLargest(energy.data(), bandCount);
    vectorFastLog(energy.data(), bandCount);
    for (int i = 0; i < coefficientCount; ++i)
    {
        // An unnormalised type-II cosine transform of the log energies; coefficient 0 is their
        // plain sum.
        double sum = 0.0;
        for (int j = 0; j < bandCount; ++j)
            sum += energy[static_cast<size_t>(j)] *
                   (i == 0 ? 1.0 : std::cos(pi * i * (2.0 * j + 1.0) / (2.0 * bandCount)));
        coefficients[i] = static_cast<float>(sum);
    }
}

//==============================================================================
std::pair<double, double> levinsonDurbin(double* a, double* reflection, const float* r, int n) noexcept
{
    if (n < 0)
        return {0.0, 1.0};
    a[0] = 1.0;
    const auto clear = [a, reflection, n]
    {
        std::fill(a + 1, a + n + 1, 0.0);
        std::fill(reflection, reflection + n, 0.0);
    };
    // Without usable energy the predictor becomes the identity, reported as no reflection and all
    // energy remaining.
    if (r[0] < smallestNormal)
    {
        clear();
        return {0.0, 1.0};
    }
    double energy = r[0], largest = 0.0;
    for (int i = 1; i <= n; ++i)
    {
        double f = r[i];
        for (int j = 1; j < i; ++j)
            f += a[j] * r[i - j];
        const double k = -f / (energy + 2.2250738585072014e-308);
        a[i] = k;
        reflection[i - 1] = k;
        // A reflection of magnitude 1 or more means that the synthesis filter would not be stable.
        // The partial solution is discarded, and the first returned value of 1 tells the caller.
        if (k * k >= 1.0)
        {
            clear();
            return {1.0, 1.0};
        }
        // Updates the coefficients in mirrored pairs so that no second array is needed. Both old
        // values are read before either is written, and for even i the middle one pairs with
        // itself.
        for (int j = 1; 2 * j <= i; ++j)
        {
            const double low = a[j], high = a[i - j];
            if (2 * j == i)
                a[j] = low + k * low;
            else
            {
                a[j] = low + k * high;
                a[i - j] = high + k * low;
            }
        }
        a[i] = k;
        energy *= 1.0 - k * k;
        largest = std::max(largest, k * k);
    }
    return {std::sqrt(largest), energy / r[0]};
}

void firProcessFromDouble(float* block, float* history, const double* taps, int length, int order)
{
    if (length <= 0 || order < 0)
        return;
    // Narrows the order + 1 taps into a temporary vector, so each call allocates.
    std::vector<float> single(taps, taps + order + 1);
    firProcess(block, length, single.data(), order, history);
}

void allPoleFilter(float* block, double* history, const double* coefficients, int length, int order) noexcept
{
    allPoleProcess(block, length, coefficients, order, history);
}

void latticeSynthesis(float* block, double* state, const double* reflection, int length, int order) noexcept
{
    if (order <= 0)
        return;
    for (int i = 0; i < length; ++i)
        block[i] = static_cast<float>(latticeStep(block[i], state, reflection, order));
}

void latticeSynthesisInterpolated(float* block, double* state, const double* start, const double* end,
                                  int length, int order)
{
    if (order <= 0 || length <= 0)
        return;
    Scratch k(order), step(order);
    for (int j = 0; j < order; ++j)
    {
        // A single sample cannot span a ramp and would divide by length - 1 = 0, so it uses the
        // midpoint. Otherwise the last sample lands on end: from 0 to 0.6 over 4 samples gives 0,
        // 0.2, 0.4, 0.6.
        k.data[j] = length == 1 ? 0.5 * (start[j] + end[j]) : start[j];
        step.data[j] = length == 1 ? 0.0 : (end[j] - start[j]) / (length - 1);
    }
    for (int i = 0; i < length; ++i)
    {
        block[i] = static_cast<float>(latticeStep(block[i], state, k.data, order));
        for (int j = 0; j < order; ++j)
            k.data[j] += step.data[j];
    }
}

// Finds the lines as alternating sign changes of two series sampled along the unit circle. It
// returns false when fewer than order are found or they do not rise strictly; frequencies may then
// already be partly written.
bool lpcToLineSpectrum(float* frequencies, const double* a, int order, int resolution)
{
    if (order < 2)
        return false;
    const int h = order / 2;
    const int points = nextPowerOfTwo(std::max(resolution, h + 1));
    if (points < 2)
        return false;
    std::vector<double> p(size(points), 0.0), q(size(points), 0.0);
    const auto coefficient = [a, order](int i) { return i <= order ? a[i] : 0.0; };
    // For an even order these are the folded halves of the sum and difference polynomials,
    // mirrored around the point between two coefficients. That half-step symmetry is why type-II
    // cosine and sine transforms evaluate them.
    for (int i = 0; i < h; ++i)
    {
        p[static_cast<size_t>(i)] = coefficient(h + 1 + i) + coefficient(h - i);
        q[static_cast<size_t>(i)] = coefficient(h + 1 + i) - coefficient(h - i);
    }
    // The outermost pair consists of a leading coefficient of 1 and a zero beyond the order, so it
    // is written directly as 1 and -1.
    p[static_cast<size_t>(h)] = 1.0;
    q[static_cast<size_t>(h)] = -1.0;
    dctIIForwardDouble(p.data(), points);
    dstIIForwardDouble(q.data(), points);
    // Q's sine series at bin k sits at index k - 1; bin 0 (sin 0) is 0.
    std::vector<double> qs(size(points) + 1, 0.0);
    for (int k = 1; k <= points; ++k)
        qs[static_cast<size_t>(k)] = q[static_cast<size_t>(k - 1)];
    int found = 0, bin = 0;
    while (found < order && bin < points - 1)
    {
        // The zeros of the two series interlace, starting with the cosine one, so the search
        // changes series after each hit and continues just past the last crossing.
        const std::vector<double>& series = found % 2 == 0 ? p : qs;
        int b = bin;
        while (b < points - 1 &&
               (series[static_cast<size_t>(b)] < 0.0) == (series[static_cast<size_t>(b + 1)] < 0.0))
            ++b;
        if (b >= points - 1)
            break;
        // Takes the side of the crossing nearer to zero as the centre for refinement.
        const int centre =
            std::abs(series[static_cast<size_t>(b)]) <= std::abs(series[static_cast<size_t>(b + 1)]) ? b
                                                                                                     : b + 1;
        float offset = 0.0f;
        if (centre >= 1 && centre + 1 < static_cast<int>(series.size()))
        {
            // Squaring turns the sign change into a minimum, which the parabola can locate between
            // bins.
            const auto sq = [&series](int i)
            { return static_cast<float>(series[static_cast<size_t>(i)] * series[static_cast<size_t>(i)]); };
            offset = parabolicPeak(sq(centre - 1), sq(centre), sq(centre + 1)).first;
        }
        // The grid covers 0 to 0.5 cycles per sample in points steps: index 128 of 512 is 0.125.
        frequencies[found] = (static_cast<float>(centre) + offset) * 0.5f / static_cast<float>(points);
        ++found;
        bin = b + 1;
    }
    if (found < order)
        return false;
    // Refinement can move close lines past each other, so the order is checked again here.
    for (int i = 1; i < order; ++i)
        if (!(frequencies[i] > frequencies[i - 1]))
            return false;
    return true;
}

void lineSpectrumSynthesis(float* block, const float* frequencies, double* state, int length,
                           int order) noexcept
{
    if (order <= 0 || length <= 0)
        return;
    // Large orders recompute each cosine per sample and so need no allocation; up to onStackOrder
    // the cosines are computed once per block. Both paths use the same state layout.
    if (order > onStackOrder)
    {
        for (int i = 0; i < length; ++i)
            block[i] = lineSpectrumStep(
                block[i], [frequencies](int j) { return lineCoefficient(frequencies[j]); }, state, order);
        return;
    }
    double c[onStackOrder];
    for (int j = 0; j < order; ++j)
        c[j] = lineCoefficient(frequencies[j]);
    for (int i = 0; i < length; ++i)
        block[i] = lineSpectrumStep(
            block[i], [&c](int j) { return c[j]; }, state, order);
}

void lineSpectrumSynthesisInterpolated(float* block, const float* start, const float* end, double* state,
                                       int length, int order)
{
    if (order <= 0 || length <= 0)
        return;
    using Phasor = std::complex<double>;
    // Each line's cosine comes from a rotating unit phasor, so a linear frequency glide costs one
    // complex multiplication per line and sample and no cosine call. The last sample reaches the
    // end frequency.
    std::vector<Phasor> phasor(size(order)), turn(size(order));
    Scratch c(order);
    for (int j = 0; j < order; ++j)
    {
        const double from = length == 1 ? 0.5 * (start[j] + end[j]) : start[j];
        phasor[static_cast<size_t>(j)] = std::polar(1.0, 2.0 * pi * from);
        turn[static_cast<size_t>(j)] =
            length == 1 ? Phasor(1.0, 0.0) : std::polar(1.0, 2.0 * pi * (end[j] - start[j]) / (length - 1));
    }
    for (int i = 0; i < length; ++i)
    {
        // Coefficients are read before the phasors turn, so the first sample uses the start
        // frequencies.
        for (int j = 0; j < order; ++j)
            c.data[j] = -2.0 * phasor[static_cast<size_t>(j)].real();
        block[i] = lineSpectrumStep(
            block[i], [&c](int j) { return c.data[j]; }, state, order);
        for (int j = 0; j < order; ++j)
            phasor[static_cast<size_t>(j)] *= turn[static_cast<size_t>(j)];
    }
}

int nlmsFilter(float* error, const float* input, const float* desired, float* weights, float* history,
               int length, int filterLength, float stepSize)
{
    // With no filter nothing is written, yet the block length is still reported.
    if (length <= 0 || filterLength <= 0)
        return std::max(length, 0);
    const auto l = size(filterLength);
    std::vector<float> buffer(l + size(length));
    // Places the old samples in front of the new ones so that the filter window slides over one
    // continuous buffer. Since input is copied and desired[i] is read before error[i] is written,
    // error may share memory with either.
    std::copy(history, history + filterLength, buffer.begin());
    std::copy(input, input + length, buffer.begin() + static_cast<long>(l));
    double energy = 1.0e-30;
    for (size_t k = 0; k < l; ++k)
        energy += static_cast<double>(history[k]) * history[k];
    for (int i = 0; i < length; ++i)
    {
        const size_t newest = l + static_cast<size_t>(i);
        // Keeps the window's energy by adding the entering sample and removing the one that
        // leaves, filterLength positions earlier.
        energy += static_cast<double>(buffer[newest]) * buffer[newest] -
                  static_cast<double>(buffer[static_cast<size_t>(i)]) * buffer[static_cast<size_t>(i)];
        // Rounding in the running difference can push the energy to zero or below; the floor keeps
        // the division usable.
        energy = std::max(energy, 1.0e-30);
        double estimate = 0.0;
        for (size_t k = 0; k < l; ++k)
            estimate += static_cast<double>(weights[k]) * buffer[newest - k];
        // The error is measured with the weights from before this sample's update. weights[0]
        // belongs to the newest sample.
        const auto e = static_cast<float>(desired[i] - estimate);
        const auto gain = static_cast<float>(stepSize * e / energy);
        for (size_t k = 0; k < l; ++k)
            weights[k] += gain * buffer[newest - k];
        error[i] = e;
    }
    // Saves the last filterLength samples even when the block is shorter: with 4 taps and 2 new
    // samples, two old ones remain in front.
    std::copy(buffer.end() - static_cast<long>(l), buffer.end(), history);
    return length;
}

std::pair<float, float> phaseLockedLoop(const float* input, float* iq, int length, float loopBandwidth,
                                        float lowpassFloor, float& frequency, float& phase,
                                        float* lowpassState) noexcept
{
    // Each thread has its own generator, and each call draws once. The derived offsets are around
    // 1e-15 or smaller, so repeated runs may differ at that level, and silence still feeds nonzero
    // values to the filters.
    thread_local Generator generator;
    const float c = generator.next();
    const float offsets[2] = {(2.0f + c) * 2.5e-16f, c * -1.5e-16f};
    const float iOffset = (c - 2.761f) * 8e-17f, qOffset = (c - 1.629f) * -1.3e-16f;
    // Both gains are capped at 1 so that a wide bandwidth cannot make a one-pole step overshoot. A
    // loop bandwidth of 0.01 gives v = 0.195 and, with a small floor, k = 0.1256.
    const double v = std::min(1.0, 19.5 * loopBandwidth);
    const double k = std::min(1.0, 6.28 * std::max(2.0 * loopBandwidth, static_cast<double>(lowpassFloor)));
    double ps = std::sin(phase), pc = std::cos(phase);
    double fs = std::sin(2.0 * pi * frequency), fc = std::cos(2.0 * pi * frequency);
    double li = lowpassState[0], lq = lowpassState[1];
    for (int n = 0; n < length; ++n)
    {
        // Doubling the input makes up for the half lost in mixing, so a locked unit sinusoid
        // settles near magnitude 1.
        const double m = 2.0 * input[n] + offsets[n & 1];
        li += (m * pc - li) * k;
        lq += (-m * ps - lq) * k;
        iq[2 * n] = static_cast<float>(li) + iOffset;
        iq[2 * n + 1] = static_cast<float>(lq) + qOffset;
        double e = (pi / 2.0) * (1.0 - li / (std::abs(li) + std::abs(lq) + smallestNormal));
        if (lq < 0.0)
            e = -e;
        e += 1.0e-8;
        // The error corrects the phase by alpha and, more weakly, the frequency by beta.
        // Small-angle sine and cosine are used for both turns.
        const double alpha = v * e, beta = 0.25 * v * v * e;
        // The frequency phasor turned by alpha advances the phase phasor.
        const double ts = fs * (1.0 - alpha * alpha / 2.0) + fc * alpha;
        const double tc = fc * (1.0 - alpha * alpha / 2.0) - fs * alpha;
        // Both new parts come from the old pair, so the results are stored only after both are
        // computed.
        const double nextPs = ps * tc + pc * ts, nextPc = pc * tc - ps * ts;
        ps = nextPs;
        pc = nextPc;
        const double nextFs = fs * (1.0 - beta * beta / 2.0) + fc * beta;
        const double nextFc = fc * (1.0 - beta * beta / 2.0) - fs * beta;
        fs = nextFs;
        fc = nextFc;
        // One Newton step pulls each phasor back to unit length, which the approximate rotations
        // slowly change. A squared length of 1.02 gives the factor 0.99 and a new length of about
        // 0.9999.
        const double pn = (3.0 - (ps * ps + pc * pc)) / 2.0, fn = (3.0 - (fs * fs + fc * fc)) / 2.0;
        ps *= pn, pc *= pn, fs *= fn, fc *= fn;
    }
    lowpassState[0] = static_cast<float>(li);
    lowpassState[1] = static_cast<float>(lq);
    // The phase returns wrapped to -pi to pi and the frequency to -0.5 to 0.5 cycles per sample,
    // both ready to be passed into the next block.
    phase = static_cast<float>(std::atan2(ps, pc));
    frequency = static_cast<float>(std::atan2(fs, fc) / (2.0 * pi));
    return {frequency, phase};
}

//==============================================================================
void envelopeFollow(const float* input, float* envelope, float& state, int length, float attackSamples,
                    float releaseSamples, int mode) noexcept
{
    // Times under one sample are treated as one, which makes the coefficient 1 and the follower
    // immediate.
    const float up = 1.0f / std::max(1.0f, attackSamples), down = 1.0f / std::max(1.0f, releaseSamples);
    float s = state;
    for (int i = 0; i < length; ++i)
    {
        const float x = input[i];
        const float detector = mode == 0   ? std::abs(x) + 1.0e-15f
                               : mode == 1 ? x * x + 1.0e-15f
                                           : x * x + 1.0e-30f;
        // In mode 2 the state holds mean squares and only the output is rooted, so a state must
        // not be carried over between modes.
        s += (detector - s) * (detector > s ? up : down);
        envelope[i] = mode == 2 ? std::sqrt(s) : s;
    }
    state = s;
}

void onsetFollow(const float* input, float* detection, float* state, int length, float attack, float release,
                 float holdSamples, float bias) noexcept
{
    const float up = 1.0f / std::max(1.0f, attack), down = 1.0f / std::max(1.0f, release);
    float fast = state[0], slow = state[1], hold = state[2];
    for (int i = 0; i < length; ++i)
    {
        const float d = std::abs(input[i]) + 1.0e-15f;
        fast += (d - fast) * (d > fast ? up : down);
        // While holding, slow is pinned to fast, so with a bias of 0 or more the ratio stays at or
        // below 1 and the output is 0. This blocks retriggering for holdSamples samples.
        if (hold > 0.0f)
        {
            slow = fast;
            hold -= 1.0f;
        }
        else
            slow += (fast - slow) * down;
        // The output passes 1 and starts the hold when fast exceeds about 1.71 times slow + bias.
        // Fast 1 against 0.5 gives 1.4.
        const float out = std::max(0.0f, (fast / (slow + bias) - 1.0f) * 1.4f);
        if (out > 1.0f)
            hold = holdSamples;
        detection[i] = out;
    }
    state[0] = fast, state[1] = slow, state[2] = hold;
}

//==============================================================================
std::pair<float, float> pitchEstimate(const float* frame, int length, int method)
{
    if (length < 8 || frame == nullptr || method < 0 || method > 3)
        return {0.0f, 0.0f};
    const int n = length;
    const int transform = nextPowerOfTwo(2 * n);
    if (transform < 2)
        return {0.0f, 0.0f};
    // Padding to at least twice the frame gives the autocorrelation room, so that lags do not wrap
    // around.
    std::vector<float> r(size(transform), 0.0f);
    std::copy(frame, frame + n, r.begin());
    fftAutocorrelate(r.data(), n);
    // Energies of the two overlapping parts at each lag.
    std::vector<double> prefix(size(n) + 1, 0.0);
    for (int i = 0; i < n; ++i)
        prefix[static_cast<size_t>(i) + 1] =
            prefix[static_cast<size_t>(i)] + static_cast<double>(frame[i]) * frame[i];
    // Energy of the frame without its first m samples; e2 is the energy without its last m.
    // Together with r they give the summed squared difference at lag m with no further loop over
    // the frame.
    const auto e1 = [&prefix, n](int m) { return prefix[size(n)] - prefix[size(m)]; };
    const auto e2 = [&prefix, n](int m) { return prefix[size(n - m)]; };
    const int last = n / 2;
    const auto rAt = [&r](int m) { return static_cast<double>(r[size(m)]); };
    const auto difference = [&](int m) { return e1(m) + e2(m) - 2.0 * rAt(m); };

    int lag = 0;
    double normalised = 1.0;
    if (method <= 2)
    {
        int start = 1;
        // Skips the main lobe around lag 0, which would otherwise win every comparison.
        while (start < last && rAt(start) >= 0.0)
            ++start;
        double best = 0.0, bestRaw = 0.0;
        int firstStrong = 0;
        std::vector<std::pair<int, double>> peaks; // lag, R^2 / (e1 e2)
        for (int m = std::max(start, 1); m + 1 < last; ++m)
        {
            const double a = rAt(m - 1), b = rAt(m), c = rAt(m + 1);
            if (!(b >= a && b > c && b > 0.0))
                continue;
            const double bend = (a + c) / 2.0 - b;
            // Height of the parabola's vertex through the three points, so that peaks between two
            // lags are not undervalued.
            const double height = bend != 0.0 ? b - ((c - a) / 4.0) * ((c - a) / 4.0) / bend : b;
            const double sum = e1(m) + e2(m), product = e1(m) * e2(m);
            // Method 0 divides by the summed energies and method 1 by their product. Both offset
            // the shorter overlap at longer lags.
            const double score0 = sum > 0.0 ? height / sum : 0.0;
            const double score1 = product > 0.0 ? height * height / product : 0.0;
            peaks.emplace_back(m, score1);
            const double score = method == 0 ? score0 : score1;
            if (method <= 1 && score > best)
            {
                best = score;
                lag = m;
            }
            bestRaw = std::max(bestRaw, score1);
        }
        if (method == 2)
        {
            // The first strong peak, replaced by a later one only when that is
            // stronger by 0.1 for every peak between them, within 5 lags further.
            double penalty = 0.0, chosen = 0.0;
            for (const auto& [m, score] : peaks)
            {
                if (firstStrong == 0)
                {
                    if (score > 0.25 * bestRaw)
                    {
                        firstStrong = m;
                        lag = m;
                        chosen = score;
                    }
                    continue;
                }
                if (m > 6 * firstStrong)
                    break;
                // With a first strong peak of 0.6 at lag 50, a peak of 0.8 at 100 counts as 0.7
                // and takes over; one of 0.85 at 150 counts as 0.65 and does not. Peaks beyond six
                // times the first lag are not considered.
                penalty += 0.1;
                if (score - penalty > chosen)
                {
                    lag = m;
                    chosen = score - penalty;
                }
            }
        }
        if (lag == 0)
            return {0.0f, 0.0f};
        const double sum = e1(lag) + e2(lag);
        normalised = sum > 0.0 ? difference(lag) / sum : 1.0;
    }
    else
    {
        // The cumulative-mean normalised difference with a slight tilt against long lags.
        std::vector<double> d(size(last) + 1, 1.0);
        double running = 0.0;
        for (int m = 1; m <= last; ++m)
        {
            // t runs from 0 to 1 over the searched lags, and the factor rises from 1 to 2.
            const double t = static_cast<double>(m) / (n / 2.0);
            const double raw = difference(m) * (1.0 + 0.5528 * t - 0.0152 * t * t + 0.4624 * t * t * t);
            running += raw;
            // Divides by the mean of all differences so far, which keeps values near 1 at short
            // lags, where the raw difference is small for any smooth signal.
            d[static_cast<size_t>(m)] = running > 0.0 ? raw * m / running : 1.0;
        }
        double best = std::numeric_limits<double>::infinity();
        int stop = last - 1;
        for (int m = 1; m < last && m <= stop; ++m)
        {
            const double a = d[static_cast<size_t>(m - 1)], b = d[static_cast<size_t>(m)],
                         c = d[static_cast<size_t>(m + 1)];
            if (!(b <= a && b < c) || !(b < best))
                continue;
            best = b;
            lag = m;
            // Once a minimum is good enough, only lags up to about 20 percent longer may still
            // replace it. At lag 100 the search ends at 121, so the double period at 200 cannot
            // win.
            if (b < 0.1)
                stop = std::min(stop, m + 1 + m / 5);
        }
        if (lag == 0)
            return {0.0f, 0.0f};
        const auto [offset, value] = parabolicPeak(static_cast<float>(d[static_cast<size_t>(lag - 1)]),
                                                   static_cast<float>(d[static_cast<size_t>(lag)]),
                                                   static_cast<float>(d[static_cast<size_t>(lag + 1)]));
        normalised = value;
        const double period = lag + offset;
        return {static_cast<float>(1.0 / period),
                std::clamp(static_cast<float>(1.0 - normalised), 0.0f, 1.0f)};
    }
    // The lag is refined on the difference function, not on the autocorrelation peak it was chosen
    // from.
    const auto [offset, value] =
        parabolicPeak(static_cast<float>(difference(lag - 1)), static_cast<float>(difference(lag)),
                      static_cast<float>(difference(lag + 1)));
    (void)value;
    const double period = lag + offset;
    return {static_cast<float>(1.0 / period), std::clamp(static_cast<float>(1.0 - normalised), 0.0f, 1.0f)};
}

int octaveCorrect(const float* magnitudes, int n, float candidate) noexcept
{
    const int bins = n / 2;
    if (bins < 1)
        return 0;
    int bin[13] = {};
    float magnitude[13] = {};
    bool beyond = false;
    for (int h = 1; h <= 12; ++h)
    {
        // candidate is a fraction of half the sample rate. At 0.1 with 512 bins the first harmonic
        // is looked for in bins 49 to 54, 5 percent to either side of 51.2.
        const double centre = static_cast<double>(h) * candidate * bins;
        const int from = static_cast<int>(0.95 * centre + 0.5);
        const int to = std::min(static_cast<int>(1.05 * centre + 0.5), bins - 1);
        // Once one harmonic falls past the spectrum the higher ones do too, so they count as zero
        // magnitude.
        if (beyond || from > bins - 1)
        {
            beyond = true;
            bin[h] = bins - 1;
            magnitude[h] = 0.0f;
            continue;
        }
        const int best = from + vectorArgMax(magnitudes + from, to - from + 1);
        bin[h] = best;
        magnitude[h] = magnitudes[best];
    }
    const float even =
        magnitude[2] + magnitude[4] + magnitude[6] + magnitude[8] + magnitude[10] + magnitude[12];
    // Keeps the candidate if harmonics 1, 3 and 5 together exceed a tenth of the even ones. If
    // not, the true fundamental lies higher, and bin 4 or 6 is chosen when its multiples hold over
    // 90 percent of the even energy.
    if (magnitude[1] + magnitude[3] + magnitude[5] + even > 1.1f * even)
        return bin[1];
    if (magnitude[4] + magnitude[8] + magnitude[12] > 0.9f * even)
        return bin[4];
    if (magnitude[6] + magnitude[12] > 0.9f * even)
        return bin[6];
    return bin[2];
}

float harmonicInharmonicity(std::int32_t* harmonicBins, int harmonicCount, const float* magnitudes,
                            const float* binFrequencies, int n, float fundamental) noexcept
{
    const int bins = n / 2;
    double weightedOffsets = 0.0, weightedSpans = 0.0, b = 0.0;
    bool set = false;
    for (int h = 1; h <= harmonicCount; ++h)
    {
        // Models partial h at h * f * (1 + b * (h * h - 1)). With b = 0.0001 the tenth partial
        // lies 0.99 percent above the exact multiple. For h = 1 the spread is 0, so the
        // fundamental adds nothing to the fit.
        const double spread = static_cast<double>(h) * h - 1.0;
        const double centre = h * static_cast<double>(fundamental) * n * (1.0 + b * spread);
        const int from = static_cast<int>(0.95 * centre + 0.5);
        const int to = std::min(static_cast<int>(1.05 * centre + 0.5), bins - 1);
        if (from > bins - 1 || to < from)
        {
            harmonicBins[h - 1] = bins - 1;
            continue;
        }
        const int peak = from + vectorArgMax(magnitudes + from, to - from + 1);
        harmonicBins[h - 1] = peak;
        if (magnitudes[peak] > 0.0f)
        {
            // Builds a weighted least-squares fit of b; louder and higher partials count more.
            const double w = magnitudes[peak] * spread;
            weightedOffsets += w * (binFrequencies[peak] / h - fundamental);
            weightedSpans += w * fundamental * spread;
        }
        // The running estimate starts to steer the search only at the sixth partial, when several
        // measurements support it.
        if (h >= 6 && weightedSpans > 0.0)
        {
            b = weightedOffsets / weightedSpans;
            set = true;
        }
    }
    if (set)
        return static_cast<float>(b);
    return weightedSpans > 0.0 ? static_cast<float>(weightedOffsets / weightedSpans) : 0.0f;
}

//==============================================================================
float zeroCrossingFrequency(const float* block, float& lastSample, int length) noexcept
{
    if (length <= 0)
        return 0.0f;
    double first = 0.0, latest = 0.0;
    int crossings = 0;
    float previous = lastSample;
    for (int i = 0; i < length; ++i)
    {
        const float x = block[i];
        if ((previous < 0.0f) != (x < 0.0f) && previous != x)
        {
            // Interpolates between the two samples: previous = -1 and x = 3 place the crossing a
            // quarter step after i - 1. lastSample lets a crossing at the start of the block be
            // found.
            const double position =
                (i - 1) + static_cast<double>(previous) / (static_cast<double>(previous) - x);
            if (crossings == 0)
                first = position;
            latest = position;
            ++crossings;
        }
        previous = x;
    }
    lastSample = previous;
    if (crossings < 2 || latest <= first)
        return 0.0f;
    // Counts crossings per sample in both directions, so a sine with a period of 100 samples gives
    // 0.02.
    return static_cast<float>((crossings - 1) / (latest - first));
}

float spectralFlatness(const float* spectrum, int binCount, float frequencyA, float frequencyB) noexcept
{
    if (binCount < 2)
        return 1.0f;
    const auto binOf = [binCount](float f)
    { return std::clamp(static_cast<int>(2.0f * binCount * f + 0.5f), 1, binCount - 1); };
    // Accepts the two frequencies in either order. Bin 0 is always left out, and both limits are
    // clamped, so the range holds at least one bin.
    const int from = binOf(std::min(frequencyA, frequencyB)), to = binOf(std::max(frequencyA, frequencyB));
    const int count = to - from + 1;
    const float mean = statMean(spectrum + from, count);
    if (!(mean >= smallestNormal))
        return 1.0f;
    // The ratio is 1 for a flat band and drops to 0 if any bin in it is zero, because the
    // geometric mean does.
    return statGeometricMean(spectrum + from, count) / mean;
}

float spectralRolloffLow(const float* spectrum, int binCount, float fraction) noexcept
{
    if (binCount < 2)
        return 0.5f;
    float threshold = fraction * vectorSum(spectrum + 1, binCount - 1);
    // Near silence the threshold becomes 0, so the first nonzero bin answers and an empty spectrum
    // falls through to 0.5.
    if (threshold < smallestNormal)
        threshold = 0.0f;
    float sum = 0.0f;
    for (int i = 1; i < binCount; ++i)
    {
        sum += spectrum[i];
        // Interpolates within the bin, treating bin i as spanning i - 0.5 to i + 0.5. Bins 1 to 3
        // holding 1, 1, 2 at fraction 0.5 give a threshold of 2 and a position of 2.5, so 2.5 *
        // 0.5 / 4 = 0.3125.
        if (sum > threshold)
            return ((threshold - sum) / spectrum[i] + static_cast<float>(i) + 0.5f) * 0.5f /
                   static_cast<float>(binCount);
    }
    return 0.5f;
}

float spectralRolloffHigh(const float* spectrum, int binCount, float fraction) noexcept
{
    if (binCount < 2)
        return 0.0f;
    const float threshold = fraction * vectorSum(spectrum + 1, binCount - 1);
    if (threshold < smallestNormal)
        return 0.5f;
    float sum = 0.0f;
    for (int i = binCount - 1; i >= 1; --i)
    {
        sum += spectrum[i];
        // Accumulates from the top, so the crossing is measured from the lower edge of the bin.
        // For the same spectrum at fraction 0.25 the position is 3 and the result 0.375.
        if (sum > threshold)
            return ((sum - threshold) / spectrum[i] + static_cast<float>(i) - 0.5f) * 0.5f /
                   static_cast<float>(binCount);
    }
    return 0.0f;
}

float spectralFluxCorrelation(SpectralFluxCorrelation& record, int binCount) noexcept
{
    if (binCount < 2 || record.present == nullptr || record.previous == nullptr)
        return 0.0f;
    const float* present = record.present + 1;
    float* previous = record.previous + 1;
    const int count = binCount - 1;
    const float norm = vectorNorm(present, count);
    // previousNorm must belong to the stored spectrum without bin 0. If either frame is silent the
    // product is too small and the flux is 0, but the new frame is still recorded.
    const float product = record.previousNorm * norm;
    float flux = 0.0f;
    if (product >= smallestNormal)
        flux = std::sqrt(std::abs(1.0f - vectorDot(previous, present, count) / product));
    vectorCopy(record.previous, record.present, binCount);
    record.previousNorm = norm;
    return flux;
}

float spectralFluxDifference(const float* present, SpectralFluxDifference& state, int binCount) noexcept
{
    if (binCount < 2 || present == nullptr || state.previous == nullptr)
        return 0.0f;
    // The small start value keeps both the total and its smoothed version above zero, so the ratio
    // and its logarithm stay finite for identical frames.
    double total = 1.0e-15;
    for (int i = 1; i < binCount; ++i)
        total += std::abs(present[i] - state.previous[i]);
    const auto b = static_cast<float>(total);
    // The average takes in the new total before the comparison, so starting from a zero average
    // the ratio is at most 4 and the flux about 2.
    state.smoothed += 0.25f * (b - state.smoothed);
    vectorCopy(state.previous, present, binCount);
    const float flux = 1.44f * std::log(b / state.smoothed);
    return flux >= 0.0f ? flux : 0.0f;
}

//==============================================================================
void partialMatch(std::int32_t* bins, std::int32_t* tracks, int& partialCount, const float* binFrequencies,
                  const float* peakMagnitudes, float* frequencies, int n)
{
    const int binCount = n / 2;
    if (binCount < 1)
        return;
    const int previousCount = std::max(partialCount, 0);
    // Maps each bin to the previous partial that claims it, with -1 for none. Earlier partials
    // claim first, and a claimed bin is closed to later ones.
    std::vector<std::int32_t> owner(size(binCount), -1);
    for (int p = 0; p < previousCount; ++p)
    {
        const float f = frequencies[p];
        // Searches 5 percent to either side: f = 0.1 with n = 1000 covers bins 95 to 105.
        const int from = std::clamp(static_cast<int>(0.95f * n * f + 0.5f), 0, binCount - 1);
        const int to = std::clamp(static_cast<int>(1.05f * n * f + 0.5f), 0, binCount - 1);
        int nearest = -1, second = -1;
        for (int b = from; b <= to; ++b)
        {
            if (!(peakMagnitudes[b] > 0.0f) || owner[static_cast<size_t>(b)] >= 0)
                continue;
            const float d = std::abs(binFrequencies[b] - f);
            if (nearest < 0 || d < std::abs(binFrequencies[nearest] - f))
            {
                second = nearest;
                nearest = b;
            }
            else if (second < 0 || d < std::abs(binFrequencies[second] - f))
                second = b;
        }
        if (nearest < 0)
            continue;
        int taken = nearest;
        // If the nearest peak lies closer to the next partial it is left for that one, and this
        // partial takes its second choice or ends when there is none.
        if (p + 1 < previousCount &&
            std::abs(binFrequencies[nearest] - f) > std::abs(binFrequencies[nearest] - frequencies[p + 1]))
            taken = second;
        if (taken >= 0)
            owner[static_cast<size_t>(taken)] = p;
    }
    // Rewrites frequencies with the new list, so matching against the old values must be finished
    // by now. tracks gives each peak's index in the previous list, or -1 for a new partial.
    int count = 0;
    for (int b = 0; b < binCount; ++b)
    {
        if (!(peakMagnitudes[b] > 0.0f))
            continue;
        bins[count] = b;
        tracks[count] = owner[static_cast<size_t>(b)];
        frequencies[count] = binFrequencies[b];
        ++count;
    }
    partialCount = count;
}

int partialSynthesisCubic(float* output, int length, float startFrequency, float endFrequency,
                          float startAmplitude, float endAmplitude, float startPhase, float endPhase) noexcept
{
    if (length <= 0)
        return std::max(length, 0);
    const double l = length, f0 = startFrequency, f1 = endFrequency, p0 = startPhase, p1 = endPhase;
    // Compares the phase reached by a linear frequency glide with the wanted end phase. Rounding
    // to whole turns leaves a correction delta of at most half a turn, which gives the smoothest
    // path.
    const double g = pi * (f0 + f1) * l + p0 - p1;
    const double m = std::floor(g / (2.0 * pi) + 0.5);
    const double delta = 2.0 * pi * m - g;
    // With these coefficients the phase at t = length equals endPhase plus whole turns, and its
    // slope there equals endFrequency. That point is not rendered; it is the first sample of the
    // next block.
    const double alpha = 3.0 * delta / (l * l) + pi * (f1 - f0) / l;
    const double beta = -2.0 * delta / (l * l * l);
    for (int i = 0; i < length; ++i)
    {
        const double t = i;
        const double phase = p0 + 2.0 * pi * f0 * t + alpha * t * t + beta * t * t * t;
        const double amplitude = startAmplitude + (endAmplitude - startAmplitude) * t / l;
        // Adds to the output, so several partials can share a buffer that the caller has cleared.
        output[i] += static_cast<float>(amplitude * std::cos(phase));
    }
    return length;
}

float partialSynthesisLinear(float* output, int length, float startFrequency, float endFrequency,
                             float startAmplitude, float endAmplitude, float startPhase) noexcept
{
    double phase = startPhase;
    const double l = std::max(length, 1);
    for (int i = 0; i < length; ++i)
    {
        const double amplitude = startAmplitude + (endAmplitude - startAmplitude) * i / l;
        output[i] += static_cast<float>(amplitude * std::cos(phase));
        // Uses the frequency halfway between two samples, so the total advance equals the mean of
        // both frequencies times the length.
        phase += 2.0 * pi * (startFrequency + (endFrequency - startFrequency) * (i + 0.5) / l);
    }
    // Wraps the phase for the next block to -pi up to pi. fmod keeps the sign of its argument, so
    // negative remainders need one more turn; a phase of 7 becomes about 0.717.
    double wrapped = std::fmod(phase + pi, 2.0 * pi);
    if (wrapped < 0.0)
        wrapped += 2.0 * pi;
    return static_cast<float>(wrapped - pi);
}
