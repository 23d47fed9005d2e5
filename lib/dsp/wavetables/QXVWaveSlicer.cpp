/*
 * Turns a short audio file into a wavetable file of 2048-sample frames. Loading decodes one
 * channel into workingAudio; slicing then trims that buffer by level, settles a cycle length, cuts
 * whole cycles, crossfades, resamples and levels them, and writes the joined result. The steps
 * hand data on through members (workingAudio, cutFrames, frames, outputAudio), so they depend on
 * their order and a file must be loaded first. Unusable audio is reported by exceptions during
 * slicing, while load and write failures return false and leave a title and message to fetch. Long
 * loops poll for a stop request, which also ends the work with false.
 */
#include "dsp/wavetables/QXVWaveSlicer.h"

#include "core/QXVFileAccess.h"
#include "core/QXVLog.h"
#include "dsp/base/QXVFFT.h"
#include "managers/content/QXVDiskPermissions.h"
#include "managers/files/QXVBrenvikAudioFormats.h"
#include "managers/files/QXVCipherStream.h"
#include "managers/files/QXVContentFiles.h"
#include "managers/requests/QXVContentDownloadRequest.h"
#include "parameters/QXVNoteNames.h"
#include "parameters/QXVValueConversions.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace
{
constexpr const char* processTitle = "Unable To Process File";
constexpr const char* typeMessage = "Please check your file type.";
constexpr const char* writeMessage = "Error when writing the generated wavetable file.";
constexpr double pi = 3.14159265358979323846;

// Ties move away from zero (2.5 gives 3, -2.5 gives -3), whereas juce::roundToInt takes ties to
// the even neighbour. Sizes that come from the two can therefore differ by one, so they are not
// interchangeable.
int roundHalfAway(double value) noexcept
{
    return static_cast<int>(std::round(value));
}

// Gives 0 for an empty range. A NaN sample is passed over, because std::max keeps its first
// argument when the comparison fails.
float peakOf(const float* samples, int count) noexcept
{
    float peak = 0.0f;
    for (int i = 0; i < count; ++i)
        peak = std::max(peak, std::abs(samples[i]));
    return peak;
}

// The framework's approximate equality of floats.
bool nearlyEqual(float a, float b) noexcept
{
    const float diff = std::abs(a - b);
    // The first test accepts differences too small for a relative comparison, such as both values
    // being zero; the second scales the tolerance with the larger magnitude.
    return diff <= std::numeric_limits<float>::min() ||
           diff <= std::numeric_limits<float>::epsilon() * std::max(std::abs(a), std::abs(b));
}

void scale(juce::AudioBuffer<float>& buffer, float gain)
{
    buffer.applyGain(gain);
}
} // namespace

// whatText is joined from the members, because t and m have already been moved from. That relies
// on title and message being declared before whatText in the class.
QXVWaveSlicerException::QXVWaveSlicerException(std::string t, std::string m)
    : title(std::move(t)), message(std::move(m)), whatText("WaveSlicer Exception. " + title + " " + message)
{
}

QXVWaveSlicerNoPitchFoundException::QXVWaveSlicerNoPitchFoundException()
    : QXVWaveSlicerException("Unable To Detect Pitch", "Try using the \"With Pitch\" mode.")
{
}

QXVWaveSlicerSilenceException::QXVWaveSlicerSilenceException()
    : QXVWaveSlicerException(processTitle, "The sample appears to be silent.")
{
}

QXVWaveSlicerTooShortException::QXVWaveSlicerTooShortException()
    : QXVWaveSlicerException(processTitle, "The provided sample is too short.")
{
}

// The FFT order of 11 means 2048 points, the length of one output frame; removeFrameDC depends on
// the two agreeing.
QXVWaveSlicer_Tessaly::QXVWaveSlicer_Tessaly(QXVProcessorInterface* processorInterface)
    : processor(processorInterface), frameFFT(std::make_unique<QXVFFT>(11))
{
    outputAudio.clear();
    // The format manager takes ownership of each format. The flag marks WAV as the default one.
    formats.registerFormat(new juce::WavAudioFormat(), true);
    formats.registerFormat(new juce::AiffAudioFormat(), false);
    formats.registerFormat(new juce::FlacAudioFormat(), false);
    formats.registerFormat(new QXVBrenvikWavFormat(), false);
}

QXVWaveSlicer_Tessaly::~QXVWaveSlicer_Tessaly() = default;

// Work may run on a plain thread or as a pool job, and the two are told to stop by different
// flags: a job can be asked to exit while its pool thread lives on.
bool QXVWaveSlicer_Tessaly::shouldStop()
{
    if (juce::Thread::currentThreadShouldExit())
        return true;
    auto* job = juce::ThreadPoolJob::getCurrentThreadPoolJob();
    return job != nullptr && job->shouldExit();
}

void QXVWaveSlicer_Tessaly::setErrorTexts(const char* title, const char* message)
{
    errorTitle = title;
    errorMessage = message;
}

void QXVWaveSlicer_Tessaly::setWriteFailure()
{
    setErrorTexts(processTitle, writeMessage);
}

std::pair<std::string, std::string> QXVWaveSlicer_Tessaly::getErrorTexts() const
{
    return {errorTitle, errorMessage};
}

//==============================================================================
bool QXVWaveSlicer_Tessaly::loadAudioFile(const juce::File& file)
{
    // The create-wavetable jobs load and slice on pool threads.
    jassert(!juce::MessageManager::existsAndIsCurrentThread());

    // The precise reason goes to the log only; the user gets one general text. It returns false so
    // that each check can refuse in a single statement.
    const auto refuse = [this, &file](const juce::String& why)
    {
        writeLogLineDirect("Wave slicer cannot use " + file.getFullPathName() + ": " + why,
                           QXVLogLevel::WARN);
        setErrorTexts(processTitle, typeMessage);
        return false;
    };

    if (!file.existsAsFile())
        return refuse("no file");
    // Checked before a reader is opened, so an oversized file costs no decoding. The shift by 20
    // turns bytes into megabytes for the log.
    if (file.getSize() > maxFileBytes)
        return refuse("larger than " + juce::String(maxFileBytes >> 20) + " MB");

    std::unique_ptr<juce::AudioFormatReader> opened;
    if (QXVContentFiles::openAudioReader(formats, file, QXVContentFiles::ReadRules::sample, opened) !=
            QXVIOHelpers::Status::Success ||
        opened == nullptr)
        return refuse("no reader");

    const double rate = opened->sampleRate;
    const double duration = static_cast<double>(opened->lengthInSamples) / rate;
    // Written as a negation so that NaN is refused too: zero samples at a rate of zero give 0/0. A
    // positive length at rate zero gives infinity, which the length limit below turns away.
    if (!(duration > 0.0))
        return refuse("no audio");
    if (duration > maxSeconds)
    {
        setErrorTexts("Audio File Too Long",
                      "Audio files longer than 15 seconds can't be used to create wavetables.");
        return false;
    }

    const int length = static_cast<int>(opened->lengthInSamples);
    // Decoded into a local buffer, so that a failure from here on leaves the previously loaded
    // file and its audio as they were.
    juce::AudioBuffer<float> read;
    try
    {
        read.setSize(1, length);
    }
    catch (const std::bad_alloc&)
    {
        return refuse("no memory for " + juce::String(length) + " frames");
    }
    read.clear();
    // The last two arguments take the reader's left channel and not its right, so a stereo file is
    // not mixed down: only its first channel is used.
    if (!opened->read(&read, 0, length, 0, true, false))
        return refuse("the audio could not be read");
    // Has to happen before any analysis, since one NaN or infinity would spread through the level
    // sums, the mean and the FFTs.
    QXVContentFiles::replaceNonFinite(read.getWritePointer(0), length);

    // Nothing below can refuse the file, so the members change together and always describe the
    // same file.
    sourceFile = file;
    reader = std::move(opened);
    workingAudio = std::move(read);
    sourceSampleRate = rate;
    sourceName = file.getFileNameWithoutExtension();
    fileLoaded = true;
    return true;
}

//==============================================================================
void QXVWaveSlicer_Tessaly::_analyseLevels(const LevelAnalysisSettings& settings)
{
    // Trims workingAudio to the stretch between the first window that reaches the start level and
    // the last that reaches the end level. Throws the silence exception when no such stretch is
    // found.
    const double sr = sourceSampleRate;
    const int n = workingAudio.getNumChannels() > 0 ? workingAudio.getNumSamples() : 0;
    // The settings are in seconds and become sample counts here. A rate of zero makes both counts
    // 0, which leaves the window count at 0 and ends in the silence exception.
    const int window = roundHalfAway(static_cast<double>(settings.windowLength) * sr);
    const int hop = roundHalfAway(static_cast<double>(settings.hop) * sr);
    // Decibels to linear gain: -60 gives 0.001. At -180 or below the gain is 0, which every
    // window's level reaches, so that end is then not trimmed by level.
    const float startGain =
        settings.startLevel > -180.0f ? std::pow(10.0f, settings.startLevel / 20.0f) : 0.0f;
    const float endGain = settings.endLevel > -180.0f ? std::pow(10.0f, settings.endLevel / 20.0f) : 0.0f;

    int count = 0;
    // Counts whole windows only: 1000 samples with a window of 400 and a hop of 100 give 600 / 100
    // + 1 = 7. Audio with fewer than two windows is treated as silent.
    if (window > 0 && hop > 0 && n >= window)
        count = (n - window) / hop + 1;
    if (count < 2)
        throw QXVWaveSlicerSilenceException();

    // Measured on a normalised copy; cut from the samples as they are.
    std::vector<float> copy(workingAudio.getReadPointer(0), workingAudio.getReadPointer(0) + n);
    normaliseToPeak(copy.data(), n, 0.001f);

    // A periodic Hann window, divided by its length and not by length - 1. The levels below are
    // not corrected for its loss: a constant signal of 1 measures about 0.61 (the root of 3/8), so
    // the thresholds apply to windowed levels.
    std::vector<float> hann(static_cast<size_t>(window));
    for (int i = 0; i < window; ++i)
        hann[static_cast<size_t>(i)] =
            static_cast<float>(0.5 * (1.0 - std::cos(2.0 * pi * i / static_cast<double>(window))));

    std::vector<float> levels(static_cast<size_t>(count));
    for (int j = 0; j < count; ++j)
    {
        const float* x = copy.data() + static_cast<size_t>(j) * static_cast<size_t>(hop);
        float sum = 0.0f;
        for (int i = 0; i < window; ++i)
        {
            const float v = hann[static_cast<size_t>(i)] * x[i];
            sum += v * v;
        }
        levels[static_cast<size_t>(j)] = std::sqrt(sum / static_cast<float>(window));
    }

    int first = -1;
    for (int j = 0; j < count && first < 0; ++j)
        if (levels[static_cast<size_t>(j)] >= startGain)
            first = j;
    if (first < 0)
        throw QXVWaveSlicerSilenceException();
    // Searched from the end backwards, so quiet gaps in the middle stay in. If no later window
    // reaches the end level, the first one also serves as the last.
    int last = first;
    for (int j = count - 1; j > first; --j)
        if (levels[static_cast<size_t>(j)] >= endGain)
        {
            last = j;
            break;
        }

    // Starts one hop before the first loud window to keep the onset, but never before sample 0.
    // With hop 100, window 400, first 3 and last 7, start is 200 and length is 700 + 400 - 200 =
    // 900. When the last window counts as loud, the cut runs to the end of the audio, including
    // samples too few to fill another window.
    const std::int64_t start = std::max<std::int64_t>(0, static_cast<std::int64_t>(first - 1) * hop);
    const std::int64_t length =
        last == count - 1 ? n - start : static_cast<std::int64_t>(last) * hop + window - start;
    if (length < 5 || start + length > n)
        throw QXVWaveSlicerSilenceException();

    // Replaces the working audio itself, so sample 0 is now the trimmed start and a further
    // analysis measures only what is left.
    juce::AudioBuffer<float> trimmed(1, static_cast<int>(length));
    trimmed.copyFrom(0, 0, workingAudio, 0, static_cast<int>(start), static_cast<int>(length));
    workingAudio = std::move(trimmed);
}

//==============================================================================
int QXVWaveSlicer_Tessaly::_detectPitch()
{
    // Estimates the cycle length in samples by the YIN method: per frame, the lag at which the
    // signal differs least from itself, then the median over the voiced frames. Returns -1 for no
    // pitch and also for a stop, so a caller has to ask shouldStop to tell them apart.
    pitchSizes = {};
    if (!fileLoaded)
        return -1;
    const float sr = reader != nullptr ? static_cast<float>(reader->sampleRate) : 0.0f;
    if (!(sr > 0.0f))
        return -1;

    // Comparing longestLag samples at shifts up to longestLag needs a window of twice that, and
    // the FFT must hold the window. A longestLag of 1000 gives a window of 2000 and an FFT of 2048
    // (order 11).
    const int longestLag = static_cast<int>(std::ceil(sr / lowestFrequency));
    const int window = 2 * longestLag;
    const int fftSize = 2 * static_cast<int>(juce::nextPowerOfTwo(longestLag));
    const int order = juce::roundToInt(std::log2(static_cast<double>(fftSize)));
    const int hop = juce::roundToInt(sr * pitchHop);
    const int tauMin = static_cast<int>(std::ceil(sr / highestFrequency));
    const int tauMax = static_cast<int>(std::floor(sr / lowestFrequency));
    pitchSizes.longestLag = longestLag;
    pitchSizes.window = window;
    pitchSizes.fftSize = fftSize;
    pitchSizes.hop = hop;
    pitchSizes.tauMin = tauMin;
    pitchSizes.tauMax = tauMax;

    // Rates above 655 kHz would need an FFT beyond the wrapper's largest.
    if (order > QXVFFT::maxOrder || hop <= 0)
        return -1;
    // Kept between calls and rebuilt only when the sample rate leads to another FFT size.
    if (pitchFFT == nullptr || pitchFFT->getOrder() != order)
        pitchFFT = std::make_unique<QXVFFT>(order);

    normalisedDifference.assign(static_cast<size_t>(longestLag) + 1, 0.0f);
    // The two extra floats hold the last bin: a real transform of fftSize points yields fftSize /
    // 2 + 1 complex bins, stored as pairs.
    pitchWorkA.assign(static_cast<size_t>(fftSize) + 2, 0.0f);
    pitchWorkB.assign(static_cast<size_t>(std::max(fftSize + 2, 2 * longestLag + 1)), 0.0f);
    energies.assign(static_cast<size_t>(longestLag + std::max(tauMax, 1)) + 1, 0.0);

    const int n = workingAudio.getNumChannels() > 0 ? workingAudio.getNumSamples() : 0;
    if (n < window)
        return -1;
    const int frameCount = (n - window) / hop + 1;
    pitchSizes.frameCount = frameCount;
    // Unvoiced frames keep -1, which the sort after the loop relies on to gather them at the
    // front.
    estimates.assign(static_cast<size_t>(frameCount), -1.0f);

    const float* audio = workingAudio.getReadPointer(0);
    const int half = fftSize / 2;
    const int L = longestLag;
    int voiced = 0, unvoiced = 0, processed = 0;
    for (int k = 0; k < frameCount; ++k)
    {
        if (shouldStop())
            return -1;
        const float* x = audio + static_cast<size_t>(k) * static_cast<size_t>(hop);
        ++processed;
        float estimate = -1.0f;

        float sumSquares = 0.0f;
        for (int j = 0; j < window; ++j)
            sumSquares += x[j] * x[j];
        const float rms = std::sqrt(sumSquares / static_cast<float>(window));
        // Frames below the gate skip the transforms and count as unvoiced, so noise in quiet
        // passages yields no pitch.
        if (rms >= rmsGate)
        {
            float* a = pitchWorkA.data();
            float* b = pitchWorkB.data();
            std::fill(a, a + fftSize + 2, 0.0f);
            std::fill(b, b + fftSize + 2, 0.0f);
            std::copy(x, x + window, a);
            // The first L samples go in reversed, ending at half - 1, which turns the FFT's
            // convolution into a correlation. The product sum for lag tau then lands at half + tau
            // - 1: with half = 1024, lag 100 is read at 1123. The lags used stay clear of the
            // circular wrap.
            for (int i = 0; i < L; ++i)
                b[half - L + i] = x[L - 1 - i];
            pitchFFT->performForward(a);
            pitchFFT->performForward(b);
            // Complex product of the two spectra, bin by bin, which is convolution in time. The
            // result overwrites a, so both parts are computed before either is stored.
            for (int bin = 0; bin <= half; ++bin)
            {
                const float re = a[2 * bin] * b[2 * bin] - a[2 * bin + 1] * b[2 * bin + 1];
                const float im = a[2 * bin] * b[2 * bin + 1] + a[2 * bin + 1] * b[2 * bin];
                a[2 * bin] = re;
                a[2 * bin + 1] = im;
            }
            pitchFFT->performInverse(a);
            for (int i = 0; i < fftSize; ++i)
                if (std::abs(a[i]) < 1.0e-6f)
                    a[i] = 0.0f;

            // Running energies: e[m] is the sum of the first m squares, so the energy of any
            // stretch is one subtraction. They are kept in double because the difference of two
            // large sums would lose precision in float.
            auto* e = energies.data();
            e[0] = 0.0;
            for (int m = 1; m <= L + std::max(tauMax, 1); ++m)
                e[m] = e[m - 1] + static_cast<double>(x[m - 1]) * x[m - 1];

            auto* dn = normalisedDifference.data();
            dn[0] = 1.0f;
            double running = 0.0;
            const int lastTau = std::max(tauMax, 1);
            for (int tau = 1; tau <= lastTau; ++tau)
            {
                double diff = e[tau + L] - e[tau];
                if (std::abs(diff) < 1.0e-6)
                    diff = 0.0;
                // The squared difference between the first L samples and those tau later, expanded
                // as energy plus energy minus twice the correlation.
                const float d = static_cast<float>(diff + e[L] - 2.0 * a[half + tau - 1]);
                running += d;
                // Divides each difference by the mean of all differences so far, which stops small
                // lags from looking like matches. Differences of 4, 2, 0 become 1, 0.67, 0. The
                // small constant avoids dividing by zero when nothing differs, and the clamp
                // removes negative rounding residue.
                const float factor = static_cast<float>(tau / (running + 0.000001));
                dn[tau] = std::max(0.0f, d * factor);
            }

            // Takes the first dip under the threshold, not the deepest one, because multiples of
            // the true period dip as well and would give a pitch one or more octaves too low.
            int tau = -1;
            for (int t = std::max(tauMin, 1); t < tauMax; ++t)
                if (dn[t] < threshold && dn[t] < dn[t - 1])
                {
                    tau = t;
                    break;
                }
            if (tau > 0)
            {
                // Walks down to the bottom of the dip. If that reaches the edge of the lag range,
                // the real minimum may lie beyond it, so the frame counts as unvoiced.
                while (tau + 1 < tauMax && dn[tau + 1] < dn[tau])
                    ++tau;
                if (tau >= tauMax - 1)
                    tau = -1;
            }
            if (tau > 0)
            {
                double refined = tau;
                if (tau > tauMin && tau < tauMax - 1 &&
                    !(nearlyEqual(dn[tau], dn[tau - 1]) && nearlyEqual(dn[tau], dn[tau + 1])))
                {
                    // Fits a parabola through the minimum and its neighbours. With 0.2, 0.1 and
                    // 0.15 at lags 99, 100 and 101, the shift is -0.05 / -0.3, giving 100.17. The
                    // test above skips a flat bottom, where the denominator would be zero.
                    const float denominator = 2.0f * (2.0f * dn[tau] - dn[tau + 1] - dn[tau - 1]);
                    refined = tau + (dn[tau + 1] - dn[tau - 1]) / denominator;
                }
                estimate = std::isfinite(refined) && refined > 0.0 ? static_cast<float>(refined) : -1.0f;
            }
        }

        estimates[static_cast<size_t>(k)] = estimate;
        if (estimate > 0.0f)
            ++voiced;
        else
            ++unvoiced;
        // Enough voiced frames end the search early, so from here on only the first processed
        // entries count.
        if (static_cast<std::uint64_t>(voiced) >= voicedFramesWanted)
            break;
    }
    pitchSizes.framesEvaluated = processed;

    // Sorting puts the -1 entries first, so the voiced estimates start at index unvoiced and their
    // median is voiced / 2 further on. With 2 unvoiced and 5 voiced frames that is index 4. The
    // median keeps a few octave errors from moving the result.
    std::sort(estimates.begin(), estimates.begin() + processed);
    // The limit is taken from all frames that fit, not only those evaluated, and is at least 1.
    // Reaching it already means no pitch.
    const int allowed = std::max(1, static_cast<int>(std::floor(frameCount * unvoicedFraction)));
    if (unvoiced >= allowed || voiced == 0)
        return -1;
    return roundHalfAway(estimates[static_cast<size_t>(unvoiced + voiced / 2)]);
}

// Returns the pitch in Hz, or -1 for silence, no pitch or a stop. A period of 100 samples at 44100
// Hz gives 441. It trims workingAudio on the way, as slicing does.
float QXVWaveSlicer_Tessaly::suggestPitch()
{
    try
    {
        _analyseLevels(defaultLevelSettings);
    }
    catch (const QXVWaveSlicerSilenceException&)
    {
        return -1.0f;
    }
    const int detected = _detectPitch();
    const double sr = reader != nullptr ? reader->sampleRate : 0.0;
    return detected < 1 ? -1.0f : static_cast<float>(sr / detected);
}

//==============================================================================
std::vector<std::vector<int>> QXVWaveSlicer_Tessaly::findCrossingChains(const std::vector<int>& crossings,
                                                                        int period,
                                                                        const std::function<bool()>& stop)
{
    // Finds the longest runs of crossings spaced about one period apart and returns every run of
    // that greatest length, in order of start. The crossings must be in ascending order, as they
    // are searched by bisection. An empty result means no run of three or more, or a stop.
    const int count = static_cast<int>(crossings.size());
    if (count == 0 || period <= 0)
        return {};
    // A quarter period either way, exclusive: for a period of 100, the next crossing must lie 76
    // to 124 samples on.
    const double tolerance = 0.25 * period;
    // Asks for a stop only at every 4096th crossing, to keep the call out of the cost of the loop.
    const auto stopNow = [&stop](int i) { return (i & 4095) == 0 && stop && stop(); };

    // Each crossing's successor in a chain depends on it alone: the crossing
    // after it nearest to it + period (the earlier of two equally near), when
    // that lies within the tolerance.
    std::vector<int> next(static_cast<size_t>(count), -1);
    for (int k = 0; k + 1 < count; ++k)
    {
        if (stopNow(k))
            return {};
        const std::int64_t target = static_cast<std::int64_t>(crossings[static_cast<size_t>(k)]) + period;
        // The search begins after k, so a successor always lies later and chains cannot loop. For
        // crossings 0, 90, 105 and period 100 it finds 105, which is 5 above the target against 10
        // below for 90, so 105 stays.
        auto found = std::lower_bound(crossings.begin() + k + 1, crossings.end(), target);
        int j = static_cast<int>(found - crossings.begin());
        if (j == count)
            j = count - 1;
        else if (j > k + 1)
        {
            const std::int64_t above = crossings[static_cast<size_t>(j)] - target;
            const std::int64_t below = target - crossings[static_cast<size_t>(j - 1)];
            if (!(above < below))
                j -= 1;
        }
        if (std::abs(static_cast<double>(crossings[static_cast<size_t>(j)] - target)) < tolerance)
            next[static_cast<size_t>(k)] = j;
    }

    // Chain lengths from each crossing on (successors lie later).
    std::vector<int> lengths(static_cast<size_t>(count), 1);
    // Runs backwards because each length builds on that of a later crossing, which must be final
    // by then.
    for (int k = count - 1; k >= 0; --k)
        if (const int s = next[static_cast<size_t>(k)]; s >= 0)
            lengths[static_cast<size_t>(k)] = 1 + lengths[static_cast<size_t>(s)];

    // Chain starts: every crossing not on an earlier chain. The marked set is
    // closed under succession, so marking stops at the first marked crossing.
    std::vector<char> used(static_cast<size_t>(count), 0);
    std::vector<int> starts;
    int longest = 0;
    for (int i = 0; i < count; ++i)
    {
        if (stopNow(i))
            return {};
        if (used[static_cast<size_t>(i)])
            continue;
        starts.push_back(i);
        longest = std::max(longest, lengths[static_cast<size_t>(i)]);
        for (int j = i; j >= 0 && !used[static_cast<size_t>(j)]; j = next[static_cast<size_t>(j)])
            used[static_cast<size_t>(j)] = 1;
    }
    // Two crossings make a single interval, which shows no repetition, so at least three are
    // needed.
    if (longest <= 2)
        return {};

    std::vector<std::vector<int>> chains;
    for (const int s : starts)
    {
        if (lengths[static_cast<size_t>(s)] != longest)
            continue;
        if (stop && stop())
            return {};
        std::vector<int> chain;
        chain.reserve(static_cast<size_t>(longest));
        for (int j = s; j >= 0; j = next[static_cast<size_t>(j)])
            chain.push_back(crossings[static_cast<size_t>(j)]);
        chains.push_back(std::move(chain));
    }
    return chains;
}

//==============================================================================
bool QXVWaveSlicer_Tessaly::sliceToWavetable(int mode, juce::String& outputPath, float pitchHz)
{
    jassert(!juce::MessageManager::existsAndIsCurrentThread());
    // Cleared first, so that false with both texts still empty tells the caller the work was
    // stopped before the frames were assembled.
    errorTitle.clear();
    errorMessage.clear();
    try
    {
        return slice(mode, outputPath, pitchHz);
    }
    catch (const QXVWaveSlicerException&)
    {
        // These carry their own title and message for the user and go on to the caller. Any other
        // standard exception, such as running out of memory, is logged and reported as a write
        // failure.
        throw;
    }
    catch (const std::exception& e)
    {
        writeLogLineDirect(juce::String("Wave slicer failed: ") + e.what(), QXVLogLevel::ERROR);
        setWriteFailure();
        return false;
    }
}

// Runs all steps in order. The mode decides only where the cycle length comes from, how long the
// crossfade is and how strongly frames are levelled. Throws when the audio or pitch cannot be
// used; returns false on a stop or a failed write.
bool QXVWaveSlicer_Tessaly::slice(int mode, juce::String& outputPath, float pitchHz)
{
    // Used to turn a given pitch into a period. At 44100 Hz a pitch of 30000 would mean 1.47
    // samples per cycle, below the minimum of 2, and is refused.
    const double sr = reader != nullptr ? reader->sampleRate : 0.0;
    // A pitch that gives no usable period is refused before any work.
    if (mode == WithPitch &&
        !(std::isfinite(pitchHz) && pitchHz > 0.0f && (sr <= 0.0 || sr / pitchHz >= 2.0)))
        throw QXVWaveSlicerNoPitchFoundException();

    report = {};
    _analyseLevels(defaultLevelSettings);

    // Method 0 aligns the cuts to zero crossings and refines the period; method 2 cuts plain
    // 2048-sample blocks from the start. fraction is the share of a cycle that is crossfaded, and
    // flatten is how far each frame's peak is raised towards full level. A mode not listed below
    // keeps these defaults.
    int method = 0, cyclePeriod = frameSize;
    float fraction = 0.5f, flatten = 0.0f;
    switch (mode)
    {
    case Instrument:
        flatten = 0.25f;
        break;
    // A fade over an eighth of each cycle, and every non-silent frame brought to full level.
    case Synth:
        fraction = 0.125f;
        flatten = 1.0f;
        break;
    case ExistingWavetable:
        method = 2;
        break;
    case WithPitch:
        flatten = 0.25f;
        break;
    default:
        break;
    }
    if (mode == Instrument || mode == Synth)
    {
        cyclePeriod = _detectPitch();
        if (cyclePeriod < 1)
        {
            // Detection returns -1 for a stop as well, so this check comes first; otherwise a
            // cancelled job would show a pitch error.
            if (shouldStop())
                return false;
            throw QXVWaveSlicerNoPitchFoundException();
        }
    }
    else if (mode == WithPitch)
        cyclePeriod = roundHalfAway(sr / pitchHz);

    if (shouldStop())
        return false;
    if (!refineAndCut(cyclePeriod, method))
        return false;
    if (!processFrames(fraction, flatten))
        return false;

    // Output: the frames back to back.
    if (frames.size() > static_cast<size_t>(maxOutputFrames))
        frames.resize(static_cast<size_t>(maxOutputFrames));
    const int frameCount = static_cast<int>(frames.size());
    report.frames = frameCount;
    outputAudio.setSize(1, frameCount * frameSize);
    outputAudio.clear();
    for (int k = 0; k < frameCount; ++k)
    {
        if (shouldStop())
            return false;
        if (!frames[static_cast<size_t>(k)].hasBeenCleared())
            outputAudio.copyFrom(0, k * frameSize, frames[static_cast<size_t>(k)], 0, 0, frameSize);
    }
    if (frameCount > 0)
        normaliseToPeak(outputAudio.getWritePointer(0), outputAudio.getNumSamples(), 0.0f);

    // Sits ahead of the last stop check, so a stop requested inside the hook still prevents the
    // write.
    if (onFramesAssembledForTesting)
        onFramesAssembledForTesting();
    // The last point at which a stop is noticed, since writeFile does not poll for one. Unlike the
    // earlier stops, this one leaves the write-failure texts set.
    if (frameCount == 0 || shouldStop())
    {
        setWriteFailure();
        return false;
    }
    return writeFile(modeName(mode, pitchHz), outputPath);
}

// Fills cutFrames with equal-length cycles. False means a stop; true with no frames is possible
// and makes slice report a write failure. Throws when the audio is shorter than one cycle.
bool QXVWaveSlicer_Tessaly::refineAndCut(int cyclePeriod, int method)
{
    cutFrames.clear();
    frames.clear();
    crossfaded.clear();
    outputAudio.setSize(1, 0);
    outputAudio.clear();
    cuttingMethod = method;
    period = cyclePeriod;

    const int n = workingAudio.getNumChannels() > 0 ? workingAudio.getNumSamples() : 0;
    if (workingAudio.hasBeenCleared() || n == 0 || !(period > 0 || method == 2))
        return true;
    if (n < period || (method == 2 && n < frameSize))
        throw QXVWaveSlicerTooShortException();

    // A constant offset would shift or hide the zero crossings, so the mean goes first;
    // normalising follows because removing the mean changes the peak. Both alter workingAudio,
    // from which the cycles are cut.
    float* x = workingAudio.getWritePointer(0);
    float sum = 0.0f;
    for (int i = 0; i < n; ++i)
        sum += x[i];
    const float mean = sum / static_cast<float>(n);
    for (int i = 0; i < n; ++i)
        x[i] -= mean;
    normaliseToPeak(x, n, 0.0f);

    int length = frameSize;
    int start = 0;
    if (method == 0)
    {
        // Each entry is the index of the first sample with the new sign. Zeros never count as a
        // change: 0, 0.2, -0.1, 0, 0.3 gives rising 1 and 4 and falling 2. Leading zeros are
        // skipped, and the first non-zero sample is entered as a crossing.
        std::vector<int> rising, falling;
        bool positive = false, started = false;
        for (int i = 0; i < n; ++i)
        {
            if (!started)
            {
                if (x[i] == 0.0f)
                    continue;
                started = true;
                positive = x[i] >= 0.0f;
                (positive ? rising : falling).push_back(i);
            }
            else if (x[i] > 0.0f && !positive)
            {
                rising.push_back(i);
                positive = true;
            }
            else if (x[i] < 0.0f && positive)
            {
                falling.push_back(i);
                positive = false;
            }
        }

        // The first sample within the start-level drop of the peak.
        const float peak = peakOf(x, n);
        // Works in decibels with a floor of -100, at which the level becomes 0 and the very first
        // sample qualifies. With a peak of 1 and a drop of 20, the level is 0.1.
        const float peakDb = peak > 0.0f ? std::max(-100.0f, 20.0f * std::log10(peak)) : -100.0f;
        const float dropDb = peakDb - startLevelDrop;
        const float level = dropDb > -100.0f ? std::pow(10.0f, dropDb / 20.0f) : 0.0f;
        int significant = 0;
        while (significant < n - 1 && std::abs(x[significant]) < level)
            ++significant;
        // The sign of the first significant sample decides whether rising or falling crossings set
        // the period and the start.
        const bool up = x[significant] > 0.0f;

        // Repeats the chain search with the average spacing it found until the period no longer
        // changes, at most eight times. A chain of 13 crossings from 12 to 1222 gives 1210 / 12,
        // rounded to 101, which is tried next.
        int previous = -1, trial = period, pass = 0;
        bool refined = true;
        const std::function<bool()> stop = [] { return shouldStop(); };
        while (previous != trial && pass <= 7)
        {
            const auto chainsUp = findCrossingChains(rising, trial, stop);
            const auto chainsDown = findCrossingChains(falling, trial, stop);
            // A stopped search returns empty lists, so this must come before the test for missing
            // chains.
            if (shouldStop())
                return false;
            if (chainsUp.empty() || chainsDown.empty())
            {
                // Without a chain in both directions, the cut falls back to sample 0 and the
                // period passed in, even if earlier passes had found another.
                start = 0;
                refined = false;
                break;
            }
            const auto average = [](const std::vector<int>& chain)
            {
                return roundHalfAway(static_cast<double>(chain.back() - chain.front()) /
                                     static_cast<double>(chain.size() - 1));
            };
            const auto& list = up ? rising : falling;
            const auto& chain = up ? chainsUp.front() : chainsDown.front();
            // Picks the last crossing before the significant sample, or the first one in the list
            // if none precedes it. If it is not part of the chain, the earlier of it and the
            // chain's first crossing becomes the start.
            const auto before = std::lower_bound(list.begin(), list.end(), significant);
            const int startCrossing = before == list.begin() ? list.front() : *(before - 1);
            const bool contains = std::binary_search(chain.begin(), chain.end(), startCrossing);
            start = contains ? startCrossing : std::min(startCrossing, chain.front());
            previous = trial;
            trial = up ? average(chainsUp.front()) : average(chainsDown.front());
            ++pass;
        }
        length = refined ? trial : period;
        report.refined = refined;
        needsResampling = length != frameSize;
    }
    else
        needsResampling = false;

    report.period = length;
    report.start = start;
    if (length <= 0)
        return true;

    // Only the first 513 cycles are kept (512 frames after the crossfade).
    constexpr int keptCycles = maxOutputFrames + 1;
    for (int k = 0; static_cast<int>(cutFrames.size()) < keptCycles; ++k)
    {
        if (shouldStop())
            return false;
        // Computed in 64 bits so that the product cannot overflow. A last, incomplete cycle is
        // dropped: 1000 samples from start 10 at length 100 give 9 cycles, ending at 910.
        const std::int64_t first = static_cast<std::int64_t>(start) + static_cast<std::int64_t>(k) * length;
        if (first + length > n)
            break;
        juce::AudioBuffer<float> cycle(1, length);
        cycle.copyFrom(0, 0, workingAudio, 0, static_cast<int>(first), length);
        cutFrames.push_back(std::move(cycle));
    }
    report.cutCycles = static_cast<int>(cutFrames.size());
    return true;
}

// Works on the frames in a fixed order: crossfade at the original cycle length, resample to 2048,
// remove the offset, then set levels. Levels come last because each earlier step can change the
// peaks. Returns false only on a stop.
bool QXVWaveSlicer_Tessaly::processFrames(float fraction, float flattenAmount)
{
    frames = std::move(cutFrames);
    cutFrames.clear();

    // Loop crossfade: the start of each cycle blends into the start of the
    // next one, so the frame ends where the next begins.
    if (frames.size() >= 2)
    {
        // Runs forwards so that next is still the untouched cycle when it is read; going backwards
        // would blend in samples that were already faded.
        for (size_t k = 0; k + 1 < frames.size(); ++k)
        {
            if (shouldStop())
                return false;
            const int length = frames[k].getNumSamples();
            const int fadeLength = roundHalfAway(length * static_cast<double>(fraction));
            const int count = std::min(length, fadeLength);
            float* own = frames[k].getWritePointer(0);
            const float* next = frames[k + 1].getReadPointer(0);
            for (int m = 0; m < count; ++m)
            {
                // A raised-cosine weight for the frame's own samples. For 100 samples and fraction
                // 0.5 the fade covers 50: sample 0 is wholly the next cycle's, sample 25 an even
                // mix, and from 50 on all its own.
                const float w = static_cast<float>(0.5 + 0.5 * std::sin(pi * m / fadeLength - pi / 2.0));
                own[m] = (own[m] - next[m]) * w + next[m];
            }
        }
        // The last cycle has no successor to blend with and served only as a source. A lone cycle
        // skips this block and is kept without a fade.
        frames.pop_back();
    }
    crossfaded = frames;

    if (needsResampling && !resampleFrames())
        return false;

    for (auto& frame : frames)
    {
        if (shouldStop())
            return false;
        // Needs frames of exactly frameSize samples, which is why it follows the resampling.
        removeFrameDC(frame);
    }

    // One gain for all frames, so their loudness relative to each other is kept until the
    // flattening below.
    float peak = 0.0f;
    for (const auto& frame : frames)
        peak = std::max(peak, peakOf(frame.getReadPointer(0), frame.getNumSamples()));
    if (peak > 0.0f && 1.0f / peak != 1.0f)
        for (auto& frame : frames)
            scale(frame, 1.0f / peak);

    if (flattenAmount > 0.0f)
        for (auto& frame : frames)
        {
            const float framePeak = peakOf(frame.getReadPointer(0), frame.getNumSamples());
            const float peakDb =
                framePeak > 0.0f ? std::max(-1000.0f, 20.0f * std::log10(framePeak)) : -1000.0f;
            // Moves the peak part of the way to 0 dB. A peak of 0.25 (-12.04 dB) with an amount of
            // 0.25 aims at -9.03 dB, or 0.354, a gain of 1.41. An amount of 1 brings every frame
            // to full level; silent frames are left alone.
            const float target = peakDb + (0.0f - peakDb) * flattenAmount;
            const float gain = target > -1000.0f ? std::pow(10.0f, target / 20.0f) : 0.0f;
            if (framePeak > 0.0f && gain / framePeak != 1.0f)
                scale(frame, gain / framePeak);
        }
    return true;
}

// Stretches or shrinks each cycle to 2048 samples, treating it as an endless loop so that the
// filter sees no edge at its ends.
bool QXVWaveSlicer_Tessaly::resampleFrames()
{
    std::vector<float> output;
    for (auto& frame : frames)
    {
        if (shouldStop())
            return false;
        const int length = frame.getNumSamples();
        // The ratio is input samples per output sample, and lead is the number of outputs made
        // from 100 input samples. A cycle of 512 gives a ratio of 0.25, a lead of 400 and 4496
        // outputs in all.
        const double ratio = static_cast<double>(length) / frameSize;
        const int lead = roundHalfAway(100.0 / ratio);
        // The frame is outputs lead + 2048 .. lead + 4095 (one cycle of warm-up
        // fills the filter's memory); nothing after them is made.
        const size_t produced = static_cast<size_t>(lead) + 2 * frameSize;
        if (onResamplerBufferForTesting)
            onResamplerBufferForTesting(produced * sizeof(float));
        output.resize(produced);
        // Clears the filter's memory, so that no samples of the previous frame ring into this one.
        resampler.reset();
        // Far more than one cycle is consumed here, so the final argument makes the input step
        // back by one cycle length whenever it runs out.
        resampler.process(ratio, frame.getReadPointer(0), output.data(), static_cast<int>(produced), length,
                          length);
        juce::AudioBuffer<float> resampled(1, frameSize);
        resampled.copyFrom(0, 0, output.data() + lead + frameSize, frameSize);
        frame = std::move(resampled);
    }
    report.resampled = true;
    return true;
}

void QXVWaveSlicer_Tessaly::removeFrameDC(juce::AudioBuffer<float>& frame)
{
    // Twice the frame length gives the transform room for its complex bins. Clearing the first
    // pair of values clears bin 0, the frame's average.
    QXVAlignedFloatVector work(2 * frameSize, 0.0f);
    std::copy(frame.getReadPointer(0), frame.getReadPointer(0) + frameSize, work.data());
    frameFFT->performForward(work.data());
    work[0] = 0.0f;
    work[1] = 0.0f;
    frameFFT->performInverse(work.data());
    float* out = frame.getWritePointer(0);
    for (int i = 0; i < frameSize; ++i)
    {
        const float v = work[static_cast<size_t>(i)];
        // Keeps non-finite values out of the peak search and the written file: NaN becomes 0, and
        // infinity of either sign becomes 1.
        out[i] = std::isnan(v) ? 0.0f : (std::isinf(v) ? 1.0f : v);
    }
}

// Builds the mode part of the file name; a mode outside the list gives an empty one.
juce::String QXVWaveSlicer_Tessaly::modeName(int mode, float pitchHz) const
{
    juce::String name = mode >= 0 && mode < modeNames.size() ? modeNames[mode] : juce::String();
    if (mode == WithPitch)
    {
        // The nearest MIDI note in equal temperament: 440 Hz gives 69 and 261.63 Hz gives 60. The
        // pitch must be positive, which slice has checked for this mode.
        const int note = roundHalfAway(12.0 * std::log2(pitchHz / 440.0) + 69.0);
        juce::String noteName;
        midiNoteToNoteName(noteName, note);
        name << "_" << replaceAccidentalGlyphs(noteName);
    }
    return name;
}

bool QXVWaveSlicer_Tessaly::writeFile(const juce::String& name, juce::String& outputPath)
{
    auto folder = getImportedWavetablesFolder();
    if (sourceName.isNotEmpty())
        folder = folder.getChildFile("Import - " + sourceName);
    createFolderPath(folder);

    const auto base = sourceName + " - " + name;
    // An existing file is never chosen as the target: the plain name is tried first, then _1, _2
    // and so on up to the limit.
    auto target = folder.getChildFile(base + ".rz_table");
    for (int suffix = 1; target.exists() && suffix <= maxNameSuffix; ++suffix)
        target = folder.getChildFile(base + "_" + juce::String(suffix) + ".rz_table");
    if (target.exists())
    {
        writeLogLineDirect("Wave slicer found no free name for " + base, QXVLogLevel::WARN);
        setWriteFailure();
        return false;
    }
    // Asked before encoding, so that a refused location costs no further work.
    if (!dispatchDiskPermissionsIssue(processor, target))
    {
        setWriteFailure();
        return false;
    }

    // Encoded and scrambled in memory, then written whole under a temporary
    // name and renamed into place.
    juce::MemoryBlock bytes;
    {
        // The inner scope matters: the writer completes the WAV header and its stream settles the
        // block's size when they are destroyed, which has to happen before bytes is used below.
        // The rate written is fixed at 44100 whatever the source's rate, since a frame is one
        // cycle of 2048 samples. At 32 bits JUCE writes floats.
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer(
            wav.createWriterFor(new juce::MemoryOutputStream(bytes, false), 44100.0, 1, 32, {}, 0));
        if (writer == nullptr || outputAudio.getNumSamples() == 0 ||
            !writer->writeFromAudioSampleBuffer(outputAudio, 0, outputAudio.getNumSamples()))
        {
            setWriteFailure();
            return false;
        }
    }
    QXVContentCipher::apply(bytes);
    if (!replaceFileWithBytes(target, bytes.getData(), bytes.getSize()) || !target.existsAsFile())
    {
        writeLogLineDirect("Wave slicer could not write " + target.getFullPathName(), QXVLogLevel::WARN);
        setWriteFailure();
        return false;
    }
    // Set only on success; on every other way out the caller's string stays as it was.
    outputPath = target.getFullPathName();
    return true;
}
