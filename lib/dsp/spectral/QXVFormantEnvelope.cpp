/*
 * Moves the formants of a spectrum by a frequency ratio. Each processed frame yields a smooth
 * envelope, from linear prediction or the cepstrum, and a second one with its frequency axis
 * scaled by the shift; their limited ratio becomes one gain per bin, applied to the mid, left and
 * right magnitudes alike. prepare does the allocating, selectConfiguration then picks one of the
 * prepared FFT sizes, and processFrame does nothing until that has succeeded. The analysis steps
 * hand their results on through shared member buffers, so calls on one object must not overlap.
 */
#include "QXVFormantEnvelope.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double pi = 3.14159265358979323846;

// Catmull-Rom interpolation of v at position x; neighbours outside the array count as 0.
float catmullRom(const std::vector<float>& v, int count, double x) noexcept
{
    // With t = 0 the result is exactly v[i]. Between points the curve may overshoot its
    // neighbours: 1, 0, 0, 1 gives -0.125 halfway, so an envelope read this way can dip below
    // zero.
    const auto i = static_cast<long>(std::floor(x));
    const double t = x - static_cast<double>(i);
    auto at = [&](long j)
    { return j >= 0 && j < count ? static_cast<double>(v[static_cast<size_t>(j)]) : 0.0; };
    const double p0 = at(i - 1), p1 = at(i), p2 = at(i + 1), p3 = at(i + 2);
    return static_cast<float>(0.5 *
                              (2.0 * p1 + (p2 - p0) * t + (2.0 * p0 - 5.0 * p1 + 4.0 * p2 - p3) * t * t +
                               (3.0 * (p1 - p2) + p3 - p0) * t * t * t));
}
} // namespace

QXVFormantEnvelope::QXVFormantEnvelope() = default;
QXVFormantEnvelope::~QXVFormantEnvelope() = default;

void QXVFormantEnvelope::prepare(double rate, int maxWindowLength, const int* fftOrders, int orderCount)
{
    sampleRate = rate > 0.0 ? rate : 44100.0;
    // The order grows with the rate, so that the predictor spans about the same time: 96 at 44100
    // Hz, 104 at 48000 Hz.
    order = std::max(0, static_cast<int>(std::lround(sampleRate / 44100.0 * 96.0)));
    const auto coefficients = static_cast<size_t>(order) + 1;
    for (auto* v : {&autocorrelation, &lagWindow, &expansionFactors, &prediction, &workA, &workB, &reflection,
                    &smoothedReflection})
        v->assign(coefficients, 0.0);
    predictor.assign(coefficients, 0.0f);
    std::vector<std::unique_ptr<QXVFFT>> made;
    int maxSize = 0;
    for (int i = 0; i < orderCount; ++i)
    {
        const int o = fftOrders[i];
        // An order listed twice gets one transform.
        const bool have =
            std::any_of(made.begin(), made.end(), [o](const auto& f) { return f->getOrder() == o; });
        if (have)
            continue;
        // Transforms from an earlier prepare are moved over instead of rebuilt. A moved entry
        // leaves a null pointer in ffts, hence the null test in the search.
        auto previous = std::find_if(ffts.begin(), ffts.end(),
                                     [o](const auto& f) { return f != nullptr && f->getOrder() == o; });
        made.push_back(previous != ffts.end() ? std::move(*previous) : std::make_unique<QXVFFT>(o));
        maxSize = std::max(maxSize, made.back()->getSize());
    }
    ffts = std::move(made);
    // The old pointer may refer to a transform destroyed by the assignment above, so a new
    // selectConfiguration call is needed before frames are processed.
    fft = nullptr;
    const auto maxBins = static_cast<size_t>(maxSize / 2 + 1);
    for (auto* v : {&unshiftedEnvelope, &shiftedEnvelope, &correction, &frequencyWeight})
    {
        // Capacity for the largest prepared transform lets selectConfiguration resize these
        // without allocating.
        v->reserve(maxBins);
        v->assign(maxBins, 0.0f);
    }
    const auto maxFrame = static_cast<size_t>(std::max(maxWindowLength, 1));
    frameCopy.assign(maxFrame, 0.0f);
    frameSamples.assign(maxFrame, 0.0);
    resampled.assign(maxFrame, 0.0f);
    // Two floats more than the transform size: size / 2 + 1 bins as pairs of real and imaginary
    // parts.
    predictorSpectrum.assign(static_cast<size_t>(maxSize) + 2, 0.0f);
    for (auto& filter : lowpass)
        filter.prepare(static_cast<float>(sampleRate), static_cast<float>(maxFrame));
    smoother.reserve(static_cast<int>(maxBins));
    // Both tables depend on the sample rate and the order. Settings below 0 bypass them, so -1
    // cannot match a bandwidth in use and forces a rebuild.
    cachedLagBandwidth = -1.0;
    cachedExpansion = -1.0;
    envelopeRenewed = false;
    correctionRebuilds = 0;
    windowLength = 0;
    numBins = 0;
}

bool QXVFormantEnvelope::selectConfiguration(int newWindowLength, int newFftOrder) noexcept
{
    const auto found = std::find_if(ffts.begin(), ffts.end(),
                                    [newFftOrder](const auto& f) { return f->getOrder() == newFftOrder; });
    // A negative length becomes huge in the cast and is refused here as well. On refusal the
    // previous selection stays in force, as nothing has been written yet.
    if (found == ffts.end() || static_cast<size_t>(newWindowLength) > frameCopy.size())
        return false;
    fft = found->get();
    windowLength = newWindowLength;
    fftOrder = newFftOrder;
    fftSize = fft->getSize();
    numBins = fftSize / 2 + 1;
    const auto bins = static_cast<size_t>(numBins);
    for (auto* v : {&unshiftedEnvelope, &shiftedEnvelope, &correction, &frequencyWeight})
        v->resize(bins);
    std::fill(correction.begin(), correction.end(), 1.0f);
    for (int k = 0; k < numBins; ++k)
    {
        const double f = k * sampleRate / fftSize;
        // The weight runs from 0 at 20 Hz to 1 at 22050 Hz on a logarithmic curve, 0.74 at 11035
        // Hz. applyCorrection uses it to blend the low and high gain limits.
        frequencyWeight[static_cast<size_t>(k)] =
            f <= 20.0      ? 0.0f
            : f >= 22050.0 ? 1.0f
                           : static_cast<float>(std::log10((f - 20.0) / 22030.0 * 9.0 + 1.0));
    }
    smoother.buildWindows(sampleRate, fftSize, 2.0f);
    // A Hann window's main lobe reaches two bins each side, more with zero padding.
    partialReach = std::max(2, static_cast<int>(std::ceil(2.0 * fftSize / std::max(windowLength, 1))));
    // Envelopes left from another size must not be turned into a correction for this one.
    envelopeRenewed = false;
    return true;
}

// Turns the predictor of order i - 1 in prediction into that of order i, with k as the new
// reflection coefficient. The new values go through workA because entries j and i - j both need
// each other's old value. With alpha[1] = 0.5 and k = 0.2, order 2 becomes 0.4 and 0.2.
void QXVFormantEnvelope::raiseOrder(int i, double k) noexcept
{
    // The step-up recursion: alpha[j] -= k alpha[i - j] for j < i, alpha[i] = k.
    for (int j = 1; j < i; ++j)
        workA[static_cast<size_t>(j)] =
            prediction[static_cast<size_t>(j)] - k * prediction[static_cast<size_t>(i - j)];
    for (int j = 1; j < i; ++j)
        prediction[static_cast<size_t>(j)] = workA[static_cast<size_t>(j)];
    prediction[static_cast<size_t>(i)] = k;
}

// Needs autocorrelation[0] above 0, as the first step divides by it. For r = 1, 0.5, 0.25 the
// first k is 0.5 and the error falls to 0.75; the second k is 0, since order 1 already explains
// the third value. orderInUse reports the last order accepted.
void QXVFormantEnvelope::levinsonDurbin(int& orderInUse) noexcept
{
    // Prediction coefficients alpha (x[n] ~ sum alpha[j] x[n - j]) order by order.
    std::fill(prediction.begin(), prediction.end(), 0.0);
    std::fill(reflection.begin(), reflection.end(), 0.0);
    double error = autocorrelation[0];
    orderInUse = 0;
    bool stopped = false;
    for (int i = 1; i <= order; ++i)
    {
        double k = 0.0;
        if (!stopped)
        {
            double acc = autocorrelation[static_cast<size_t>(i)];
            for (int j = 1; j < i; ++j)
                acc -= prediction[static_cast<size_t>(j)] * autocorrelation[static_cast<size_t>(i - j)];
            k = acc / error;
            // Written as a negation so that NaN stops the recursion too. A magnitude of 1 or more
            // would make the error zero or negative and the synthesis filter unstable; the orders
            // already reached are kept and the higher coefficients stay 0.
            if (!(std::abs(k) <= 0.99999999))
            {
                k = 0.0;
                stopped = true;
            }
        }
        if (stopped)
            continue;
        reflection[static_cast<size_t>(i)] = k;
        raiseOrder(i, k);
        error *= 1.0 - k * k;
        orderInUse = i;
    }
}

// Rebuilds prediction from reflection coefficients, reading entries 1 to order and ignoring entry
// 0; the reverse of stepDown.
void QXVFormantEnvelope::stepUp(const std::vector<double>& coefficients) noexcept
{
    std::fill(prediction.begin(), prediction.end(), 0.0);
    for (int i = 1; i <= order; ++i)
    {
        raiseOrder(i, coefficients[static_cast<size_t>(i)]);
    }
}

// Recovers the reflection coefficients from prediction by peeling off one order at a time: the
// last coefficient of order i is its k. It works on a copy in workB, so prediction survives. The
// coefficients 0.4 and 0.2 give k = 0.2, then (0.4 + 0.2 * 0.4) / 0.96 = 0.5.
void QXVFormantEnvelope::stepDown() noexcept
{
    std::copy(prediction.begin(), prediction.end(), workB.begin());
    for (int i = order; i >= 1; --i)
    {
        const double k = workB[static_cast<size_t>(i)];
        reflection[static_cast<size_t>(i)] = k;
        const double denominator = 1.0 - k * k;
        // Close to |k| = 1 the division would blow up, so the lower coefficients are taken on as
        // they stand.
        if (!(denominator > 1.0e-12))
            continue;
        for (int j = 1; j < i; ++j)
            workA[static_cast<size_t>(j)] =
                (workB[static_cast<size_t>(j)] + k * workB[static_cast<size_t>(i - j)]) / denominator;
        for (int j = 1; j < i; ++j)
            workB[static_cast<size_t>(j)] = workA[static_cast<size_t>(j)];
    }
}

// Writes lags 0 to order, each sum divided by n whatever its lag, so that lag 0 is the mean square
// of the frame.
void QXVFormantEnvelope::autocorrelate(const float* frame, int n) noexcept
{
    if (n <= 0)
    {
        std::fill(autocorrelation.begin(), autocorrelation.end(), 0.0);
        return;
    }
    if (static_cast<size_t>(n) > frameSamples.size())
    {
        // Longer than prepared for: one lag at a time, straight from the frame.
        for (int j = 0; j <= order; ++j)
        {
            double sum = 0.0;
            for (int i = j; i < n; ++i)
                sum += static_cast<double>(frame[i]) * frame[i - j];
            autocorrelation[static_cast<size_t>(j)] = sum / n;
        }
        return;
    }
    // A block of lags per pass over the samples, each lag with its own sum:
    // the sums run side by side instead of one long chain of additions.
    double* x = frameSamples.data();
    for (int i = 0; i < n; ++i)
        x[i] = frame[i];
    constexpr int block = 8;
    int j = 0;
    for (; j + block - 1 <= order; j += block)
    {
        // reversed[m] sums lag j + block - 1 - m, so that each sample meets
        // the block's partners in rising order (one contiguous load).
        double reversed[block] = {};
        // Starts at the first sample for which the block's longest lag has a partner; a frame too
        // short for that skips this loop and gets its sums from the one below.
        for (int i = j + block - 1; i < n; ++i)
        {
            const double xi = x[i];
            const double* partners = x + (i - j - (block - 1));
            for (int m = 0; m < block; ++m)
                reversed[m] += xi * partners[m];
        }
        for (int k = 0; k < block; ++k)
        {
            double sum = reversed[block - 1 - k];
            // The first samples of the lag, which the longest lag of the block lacks.
            for (int i = j + k; i < std::min(j + block - 1, n); ++i)
                sum += x[i] * x[i - j - k];
            autocorrelation[static_cast<size_t>(j + k)] = sum / n;
        }
    }
    // The lags left over from full blocks: order 96 has 97 lags, twelve blocks and this one.
    for (; j <= order; ++j)
    {
        double sum = 0.0;
        for (int i = j; i < n; ++i)
            sum += x[i] * x[i - j];
        autocorrelation[static_cast<size_t>(j)] = sum / n;
    }
}

// Fits the predictor in a fixed order: autocorrelation, lag window, noise floor, recursion,
// residual, bandwidth expansion, smoothing. The result points into this object's predictor buffer,
// so the next analysis overwrites it.
void QXVFormantEnvelope::analyseLPC(const float* frame, int count, LPCResult& result) noexcept
{
    result.predictor = predictor.data();
    result.order = order;
    const int n = std::max(count, 0);
    autocorrelate(frame, n);
    // The RMS level, taken before the lag window and the noise floor alter the autocorrelation.
    result.frameLevel = std::sqrt(std::max(autocorrelation[0], 0.0));
    result.silent = result.frameLevel < settings.silenceGate;
    if (result.silent)
    {
        for (auto* v : {&prediction, &workA, &workB})
            std::fill(v->begin(), v->end(), 0.0);
        // Even the leading 1 is cleared. With a residual of 0, computeEnvelopeGain then yields 0
        // in its bins, and the smoothed reflection coefficients keep their state across the
        // silence.
        std::fill(predictor.begin(), predictor.end(), 0.0f);
        result.residualLevel = 0.0;
        return;
    }
    const double bandwidth = settings.lagBandwidth;
    if (bandwidth >= 0.0)
    {
        if (bandwidth != cachedLagBandwidth)
        {
            for (int j = 0; j <= order; ++j)
            {
                // A Gaussian over the lags, which widens sharp spectral peaks so that the envelope
                // does not cling to single partials. At 100 Hz and a rate of 44100 Hz, lag 96 is
                // scaled by about 0.79. Lag 0 has weight 1 and is left out below.
                const double a = pi * bandwidth * j / sampleRate;
                lagWindow[static_cast<size_t>(j)] = std::exp(-0.5 * a * a);
            }
            cachedLagBandwidth = bandwidth;
        }
        for (int j = 1; j <= order; ++j)
            autocorrelation[static_cast<size_t>(j)] *= lagWindow[static_cast<size_t>(j)];
    }
    int orderInUse = 0;
    if (order == 0 || autocorrelation[0] < 1.0e-10)
    {
        // No prediction means A(z) = 1, so the envelope is flat at the frame's level.
        std::fill(prediction.begin(), prediction.end(), 0.0);
        std::fill(reflection.begin(), reflection.end(), 0.0);
    }
    else
    {
        // A small noise floor keeps the prediction error above zero for nearly pure tones. The
        // relative part takes over once the mean square exceeds 0.002.
        autocorrelation[0] += std::max(1.0e-6 * autocorrelation[0], 2.0e-9);
        levinsonDurbin(orderInUse);
    }
    // A(z) = 1 - sum alpha[j] z^-j: the residual is sum A[j] r[j].
    double residual = autocorrelation[0];
    for (int j = 1; j <= order; ++j)
        residual -= prediction[static_cast<size_t>(j)] * autocorrelation[static_cast<size_t>(j)];
    result.residualLevel = std::sqrt(std::max(residual, 0.0));

    const double expansion = settings.bandwidthExpansion;
    if (expansion >= 0.0)
    {
        if (expansion != cachedExpansion)
        {
            // Scaling alpha[j] by gamma to the power j pulls the poles towards the origin by
            // gamma, which widens the resonances by about `expansion` Hz.
            const double gamma = std::exp(-pi * expansion / sampleRate);
            double factor = 1.0;
            for (int j = 0; j <= order; ++j)
            {
                expansionFactors[static_cast<size_t>(j)] = factor;
                factor *= gamma;
            }
            cachedExpansion = expansion;
        }
        for (int j = 1; j <= order; ++j)
            prediction[static_cast<size_t>(j)] *= expansionFactors[static_cast<size_t>(j)];
        // The smoothing below works on reflection coefficients, which must belong to the expanded
        // predictor and not to the one from the recursion.
        stepDown();
    }
    if (settings.reflectionSmoothingMode == 1)
    {
        // Reflection coefficients are blended instead of the predictor's because a mix of values
        // below 1 in magnitude stays below 1, which keeps the filter stable for alpha between 0
        // and 1. Alpha 0.25 takes 0.8 towards 0.4 as 0.6 + 0.1 = 0.7.
        const double alpha = settings.reflectionSmoothing;
        for (int j = 1; j <= order; ++j)
        {
            auto& s = smoothedReflection[static_cast<size_t>(j)];
            s = j <= orderInUse ? (1.0 - alpha) * s + alpha * reflection[static_cast<size_t>(j)]
                                : s * (1.0 - alpha);
        }
        // At alpha = 1 the smoothed values equal the new ones and prediction already fits them.
        if (alpha < 1.0)
            stepUp(smoothedReflection);
    }
    // The predictor is stored as A(z) itself, hence the leading 1 and the flipped signs.
    predictor[0] = 1.0f;
    for (int j = 1; j <= order; ++j)
        predictor[static_cast<size_t>(j)] = static_cast<float>(-prediction[static_cast<size_t>(j)]);
}

// The envelope is the residual level divided by |A| at each bin. Zero-padding the few predictor
// taps to the FFT size evaluates A on the same bin grid as the magnitudes.
void QXVFormantEnvelope::computeEnvelopeGain(const float* frame, int count, float* gain) noexcept
{
    if (fft == nullptr)
        return;
    LPCResult lpc;
    analyseLPC(frame, count, lpc);
    std::fill(predictorSpectrum.begin(), predictorSpectrum.end(), 0.0f);
    const int taps = std::min(order + 1, fftSize);
    std::copy(predictor.begin(), predictor.begin() + taps, predictorSpectrum.begin());
    fft->performForward(predictorSpectrum.data());
    const auto level = static_cast<float>(lpc.residualLevel);
    for (int k = 0; k < numBins; ++k)
    {
        const float re = predictorSpectrum[static_cast<size_t>(2 * k)];
        const float im = predictorSpectrum[static_cast<size_t>(2 * k + 1)];
        // The small constant keeps the division finite where |A| is 0, as after a silent frame.
        gain[k] = level / (std::sqrt(re * re + im * im) + 1.0e-8f);
    }
}

// Bin k takes the value at k / shift: at shift 2, bin 100 reads bin 50, so formants move up. At
// shift 0.5 the upper half reads past the last bin, where catmullRom counts 0.
void QXVFormantEnvelope::shiftByInterpolation() noexcept
{
    for (int k = 0; k < numBins; ++k)
        shiftedEnvelope[static_cast<size_t>(k)] = catmullRom(unshiftedEnvelope, numBins, k / shift);
}

void QXVFormantEnvelope::cepstralEnvelope(const float* magnitudes) noexcept
{
    // The real cepstrum of the log magnitudes, its first `order` coefficients
    // (and their mirror images) kept, back to a smoothed log spectrum.
    std::fill(predictorSpectrum.begin(), predictorSpectrum.end(), 0.0f);
    // The constant keeps the logarithm finite for empty bins; the imaginary parts stay 0.
    for (int k = 0; k < numBins; ++k)
        predictorSpectrum[static_cast<size_t>(2 * k)] = std::log(magnitudes[k] + 1.0e-5f);
    fft->performInverse(predictorSpectrum.data());
    const int keep = std::min(order, fftSize / 2);
    // For size 1024 and keep 96 this clears 96 to 928, leaving 0 to 95 and the mirror images 929
    // to 1023. That symmetry makes the next spectrum real, so its real parts alone are read below.
    std::fill(predictorSpectrum.begin() + keep, predictorSpectrum.begin() + (fftSize - keep + 1), 0.0f);
    std::fill(predictorSpectrum.begin() + fftSize, predictorSpectrum.end(), 0.0f);
    fft->performForward(predictorSpectrum.data());
    for (int k = 0; k < numBins; ++k)
        unshiftedEnvelope[static_cast<size_t>(k)] = std::exp(predictorSpectrum[static_cast<size_t>(2 * k)]);
}

void QXVFormantEnvelope::processFrame(const float* frame, int count, float* midMagnitudes,
                                      float* leftMagnitudes, float* rightMagnitudes) noexcept
{
    if (fft == nullptr)
        return;
    shift = settings.shiftRatio;
    // A shift exponent ties the formants to the pitch reference: ratio 1, reference 2 and exponent
    // 1 give a shift of 0.5.
    if (settings.shiftExponent != 0.0 && settings.pitchReference != 1.0)
        shift /= std::pow(settings.pitchReference, settings.shiftExponent);
    // Zero, negative, infinite and NaN shifts all become 1, that is, no shift.
    if (!(shift > 0.0) || !std::isfinite(shift))
        shift = 1.0;
    const double octaves = std::log2(shift);
    // Both slopes count octaves as positive distances: 3 dB per octave gives +3 dB for shift 2
    // with the up setting and for shift 0.5 with the down setting.
    const double gainDb =
        shift > 1.0 ? octaves * settings.gainDbPerOctaveUp : -octaves * settings.gainDbPerOctaveDown;
    levelGain = std::pow(10.0, 0.05 * gainDb);
    // With force set the analysis still runs at shift 1 and keeps its state current, but
    // applyCorrection leaves the magnitudes alone.
    if (!settings.force && std::abs(shift - 1.0) < 1.0e-6)
        return;
    partialStrength = 1.0;
    if (settings.fullCorrectionPartials > 0)
    {
        const int partials = countPartials(midMagnitudes, numBins, partialReach, settings.partialRangeDb);
        const int none = settings.noCorrectionPartials;
        // At least one above `none`, so the division below cannot be by zero. With none 2 and full
        // 6, four partials give a strength of 0.5.
        const int full = std::max(settings.fullCorrectionPartials, none + 1);
        partialStrength = std::clamp(static_cast<double>(partials - none) / (full - none), 0.0, 1.0);
        // Too few partials to show an envelope: the magnitudes stay as they are, without the level
        // gain too.
        if (partialStrength <= 0.0)
            return;
    }
    // frameCopy and resampled hold at least windowLength samples, so this bound keeps the loops
    // below inside them.
    const int n = std::min(count, windowLength);
    switch (settings.envelopeMode)
    {
    case 1:
        computeEnvelopeGain(frame, n, unshiftedEnvelope.data());
        if (shift > 1.0)
        {
            // The copy low-passed below the shifted Nyquist frequency (sixth-order
            // Butterworth), then read at step `shift`: its spectrum is the frame's
            // scaled up by the shift. sqrt(shift) keeps the density of mode 0.
            const auto cutoff = static_cast<float>(0.495 * sampleRate / shift);
            const float qs[3] = {0.517638087f, 0.707106769f, 1.93185234f};
            for (size_t f = 0; f < lowpass.size(); ++f)
            {
                lowpass[f].setParameters(cutoff, qs[f]);
                // Cleared for each frame, so the result depends on this frame alone and not on the
                // one before.
                lowpass[f].reset();
            }
            for (int i = 0; i < n; ++i)
            {
                float x = frame[i];
                for (auto& filter : lowpass)
                    filter.processSample(x);
                frameCopy[static_cast<size_t>(i)] = x;
            }
            // The last read position stays within the frame: n 1000 and shift 2 give 500 samples,
            // the last from position 998.
            const int length = n > 0 ? static_cast<int>(std::floor((n - 1) / shift)) + 1 : 0;
            for (int i = 0; i < length; ++i)
            {
                const double position = i * shift;
                const auto j = static_cast<int>(position);
                const double t = position - j;
                const float a = frameCopy[static_cast<size_t>(j)];
                const float b = j + 1 < n ? frameCopy[static_cast<size_t>(j + 1)] : a;
                resampled[static_cast<size_t>(i)] = static_cast<float>(a + (b - a) * t);
            }
            computeEnvelopeGain(resampled.data(), length, shiftedEnvelope.data());
            const auto scale = static_cast<float>(std::sqrt(shift));
            const int filled =
                std::min({static_cast<int>(std::lround(numBins * shift)), numBins, windowLength});
            for (int k = 0; k < numBins; ++k)
                shiftedEnvelope[static_cast<size_t>(k)] =
                    k < filled ? shiftedEnvelope[static_cast<size_t>(k)] * scale : 0.0f;
        }
        else
            shiftByInterpolation();
        break;
    case 2:
        cepstralEnvelope(midMagnitudes);
        shiftByInterpolation();
        break;
    default:
        computeEnvelopeGain(frame, n, unshiftedEnvelope.data());
        shiftByInterpolation();
        break;
    }
    // Both curves get the same smoothing, so their ratio compares like with like.
    smoother.process(unshiftedEnvelope.data(), numBins);
    smoother.process(shiftedEnvelope.data(), numBins);
    // Makes the first applyCorrection call build the gain curve; the left and right calls reuse
    // it, so the channels get identical gains.
    envelopeRenewed = true;
    applyCorrection(midMagnitudes);
    if (leftMagnitudes != nullptr)
        applyCorrection(leftMagnitudes);
    if (rightMagnitudes != nullptr)
        applyCorrection(rightMagnitudes);
}

// Counts bins from 1 up that lie within rangeDb of the strongest and are the largest within
// `reach` bins on either side. A range of 40 dB sets the floor at a hundredth of the strongest.
int QXVFormantEnvelope::countPartials(const float* magnitudes, int count, int reach, float rangeDb) noexcept
{
    if (magnitudes == nullptr || count <= 0)
        return 0;
    float strongest = 0.0f;
    for (int k = 1; k < count; ++k)
        strongest = std::max(strongest, magnitudes[k]);
    if (!(strongest > 0.0f))
        return 0;
    const float floor = strongest * std::pow(10.0f, -rangeDb / 20.0f);
    int partials = 0;
    for (int k = 1; k < count; ++k)
    {
        const float m = magnitudes[k];
        if (!(m >= floor))
            continue;
        bool largest = true;
        for (int j = std::max(1, k - reach); j <= std::min(count - 1, k + reach) && largest; ++j)
            largest = j == k || magnitudes[j] < m || (magnitudes[j] == m && j > k);
        partials += largest ? 1 : 0;
    }
    return partials;
}

// Values up to the knee pass unchanged; above it they approach the ceiling exponentially, with
// slope 1 at the knee so that the curve has no corner. Knee 2, ceiling 4 and v 4 give 4 - 2 / e =
// 3.26. A knee at or above the ceiling becomes a plain clip, which avoids a span of zero.
float QXVFormantEnvelope::softLimit(float v, float knee, float ceiling) noexcept
{
    if (!(knee < ceiling))
        return std::min(v, ceiling);
    if (!(v > knee))
        return v;
    const float span = ceiling - knee;
    return ceiling - span * std::exp(-(v - knee) / span);
}

void QXVFormantEnvelope::applyCorrection(float* magnitudes) noexcept
{
    if (std::abs(shift - 1.0) < 1.0e-6 || magnitudes == nullptr)
        return;
    if (envelopeRenewed)
    {
        // The strength is an exponent on the ratio, so 0.5 turns a fourfold boost into a twofold
        // one.
        const auto strength = static_cast<float>(settings.shiftExponent * partialStrength);
        const bool raise = std::abs(strength - 1.0f) > 1.0e-6f;
        // Cuts are limited on the inverse gain, so both ceilings are factors above 1.
        const float cutLow = std::pow(10.0f, settings.lowCutLimitDb / 20.0f);
        const float cutHigh = std::pow(10.0f, settings.highCutLimitDb / 20.0f);
        const float boostLow = std::pow(10.0f, settings.lowBoostLimitDb / 20.0f);
        const float boostHigh = std::pow(10.0f, settings.highBoostLimitDb / 20.0f);
        const float knee = settings.kneeScale;
        const auto makeup = static_cast<float>(levelGain);
        for (int k = 0; k < numBins; ++k)
        {
            const auto i = static_cast<size_t>(k);
            // The added constants make two empty bins give a ratio of 1 instead of 0 / 0. The
            // bound at 0 catches negative dips left by interpolation, which std::pow could turn
            // into NaN.
            float raw = std::max((shiftedEnvelope[i] + 1.0e-8f) / (unshiftedEnvelope[i] + 1.0e-8f), 0.0f);
            if (raise)
                raw = std::pow(raw, strength);
            const float w = frequencyWeight[i];
            float gain = 1.0f;
            if (raw > 1.0f)
            {
                const float ceiling = boostLow + w * (boostHigh - boostLow);
                gain = softLimit(raw, knee * ceiling, ceiling);
            }
            else
            {
                const float ceiling = cutLow + w * (cutHigh - cutLow);
                // With raw 0.1, ceiling 4 and knee scale 0.5, the inverse 10 is limited to about
                // 3.96, a gain of 0.25. A raw of 0 has an infinite inverse, which the limiter
                // brings down to the ceiling.
                gain = 1.0f / softLimit(1.0f / raw, knee * ceiling, ceiling);
            }
            correction[i] = gain * makeup;
        }
        // The DC bin carries no formant and is left without the level gain as well.
        if (numBins > 0)
            correction[0] = 1.0f;
        // Settings read in this block take effect with the next analysed frame, as later calls
        // multiply by the stored curve.
        envelopeRenewed = false;
        ++correctionRebuilds;
    }
    for (int k = 0; k < numBins; ++k)
        magnitudes[k] *= correction[static_cast<size_t>(k)];
}
