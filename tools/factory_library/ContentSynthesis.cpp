/*
 * Computes a set of wavetables and a set of audio samples from formulas alone. A wavetable frame
 * starts as harmonic amplitudes summed by additive, or as a per-sample shape passed through
 * bandLimited; table then removes its mean and scales it. A sample starts as a buffer of doubles
 * from a voice such as kick, pluck or sawChord, may be laid into a loop by mixInto, and leaves
 * through mono or stereo, which fade its ends and set its level. Noise comes from generators
 * seeded with constants, and the sine and cosine tables are the only state the calls share.
 */
#include "ContentSynthesis.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

namespace tessaly::factory
{
namespace
{
const double pi = 3.141592653589793238462643383279502884;
const double twoPi = 2.0 * pi;
constexpr int N = wavetableFrameLength;

// A fixed-seed generator: the same noise on every run.
struct Noise
{
    // Multiplying the seed by a large odd constant sets neighbouring seeds such as 20, 21 and 22
    // far apart, so hits made with them do not start alike. The added 1 gives seed 0 a non-zero
    // state.
    uint64_t state;
    explicit Noise(uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ull + 1) {}
    double next()
    {
        // Unsigned arithmetic wraps at 64 bits, and the generator relies on that as its modulus.
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // The top 53 bits fill a double's mantissa exactly; dividing by 2^53, doubling and
        // subtracting 1 gives a value from -1 up to but not including 1.
        return static_cast<double>(state >> 11) * (2.0 / 9007199254740992.0) - 1.0;
    }
};

// sin and cos of 2 pi k / N, so frame sums index a table instead of calling the library.
struct CycleTables
{
    std::vector<double> sine, cosine;
    CycleTables() : sine(N), cosine(N)
    {
        for (int k = 0; k < N; ++k)
        {
            sine[static_cast<size_t>(k)] = std::sin(twoPi * k / N);
            cosine[static_cast<size_t>(k)] = std::cos(twoPi * k / N);
        }
    }
};
// The tables are built on the first call and shared read-only afterwards; a function-local static
// is initialised once even if several threads arrive together.
const CycleTables& cycle()
{
    static const CycleTables tables;
    return tables;
}

// Scales to the peak, removing the mean first (a table frame has no DC).
std::vector<float> normalised(std::vector<double> wave, double peak, bool removeMean)
{
    if (removeMean)
    {
        double mean = 0.0;
        for (double v : wave)
            mean += v;
        mean /= static_cast<double>(wave.size());
        for (double& v : wave)
            v -= mean;
    }
    double largest = 0.0;
    for (double v : wave)
        largest = std::max(largest, std::abs(v));
    std::vector<float> out(wave.size());
    // A wave that is silent, or nothing but rounding residue once its mean is gone, becomes zeros
    // rather than residue blown up to full level.
    const double gain = largest > 1e-12 ? peak / largest : 0.0;
    for (size_t i = 0; i < wave.size(); ++i)
        out[i] = static_cast<float>(wave[i] * gain);
    return out;
}

// One cycle from harmonic amplitudes (index 0 is harmonic 1), sine phase.
std::vector<double> additive(const std::vector<double>& amplitudes)
{
    std::vector<double> wave(N, 0.0);
    for (size_t h = 0; h < amplitudes.size(); ++h)
    {
        const double a = amplitudes[h];
        if (a == 0.0)
            continue;
        const double n = static_cast<double>(h + 1);
        const auto& sine = cycle().sine;
        const int step = static_cast<int>(n);
        // Harmonic n walks the sine table n entries at a time and wraps, so harmonic 3 reads
        // entries 0, 3, 6 and so on and returns to entry 0 after N samples. Each harmonic thus
        // closes exactly at the frame's end, and the frame repeats without a seam.
        for (int s = 0, k = 0; s < N; ++s, k = (k + step) % N)
            wave[static_cast<size_t>(s)] += a * sine[static_cast<size_t>(k)];
    }
    return wave;
}

// A frame made per sample from the phase 0..1.
std::vector<double> shaped(const std::function<double(double)>& shape)
{
    std::vector<double> wave(N);
    for (int s = 0; s < N; ++s)
        wave[static_cast<size_t>(s)] = shape(static_cast<double>(s) / N);
    return wave;
}

// Low-passes one periodic cycle by its harmonics (keeps the first `keep`).
std::vector<double> bandLimited(const std::vector<double>& wave, int keep)
{
    const auto& sine = cycle().sine;
    const auto& cosine = cycle().cosine;
    std::vector<double> out(N, 0.0);
    // Starting at harmonic 1 drops the mean, so an uneven pulse loses its offset here. Each
    // harmonic is measured against cosine and sine and then added back at that strength, which
    // costs two passes over the frame per harmonic kept.
    for (int h = 1; h <= keep; ++h)
    {
        double re = 0.0, im = 0.0;
        for (int s = 0, k = 0; s < N; ++s, k = (k + h) % N)
        {
            re += wave[static_cast<size_t>(s)] * cosine[static_cast<size_t>(k)];
            im += wave[static_cast<size_t>(s)] * sine[static_cast<size_t>(k)];
        }
        // The square of a sine or cosine sums to N / 2 over the frame, so 2 / N turns the sums
        // into amplitudes. This holds for harmonics below N / 2, which `keep` has to respect.
        re *= 2.0 / N;
        im *= 2.0 / N;
        for (int s = 0, k = 0; s < N; ++s, k = (k + h) % N)
            out[static_cast<size_t>(s)] +=
                re * cosine[static_cast<size_t>(k)] + im * sine[static_cast<size_t>(k)];
    }
    return out;
}

// Harmonic amplitudes of a formant filter over a pitched source at 110 Hz
// (the table's own pitch does not move the formants far: it is a colour).
std::vector<double> formantSpectrum(const double (&formants)[3], int harmonics)
{
    std::vector<double> a(static_cast<size_t>(harmonics));
    for (int h = 1; h <= harmonics; ++h)
    {
        const double f = 110.0 * h;
        double gain = 0.0;
        const double widths[3] = {80.0, 110.0, 160.0};
        const double levels[3] = {1.0, 0.6, 0.35};
        for (int k = 0; k < 3; ++k)
        {
            // Distance from the formant in units of its width: the gain is full at the centre and
            // half one width away. For a first formant at 730 Hz, harmonic 7 lies at 770 Hz, so d
            // is 0.5 and that formant gives 1 / 1.25 = 0.8.
            const double d = (f - formants[k]) / widths[k];
            gain += levels[k] / (1.0 + d * d);
        }
        // The glottal source falls at 12 dB per octave.
        a[static_cast<size_t>(h - 1)] = gain / h + (h == 1 ? 0.35 : 0.0);
    }
    return a;
}

using FrameMaker = std::function<std::vector<double>(double position)>; // position 0..1

// Calls `make` once per frame with positions evenly spaced from 0 on the first frame to 1 on the
// last; a single-frame table gets position 0 instead of a division by zero. Frames are scaled one
// by one, so each non-silent one peaks at 0.98 and a sweep changes colour without changing peak
// level.
GeneratedWavetable table(const std::string& name, const std::string& family, int frames,
                         const FrameMaker& make)
{
    GeneratedWavetable t{name, family, {}};
    for (int f = 0; f < frames; ++f)
        t.frames.push_back(
            normalised(make(frames > 1 ? static_cast<double>(f) / (frames - 1) : 0.0), 0.98, true));
    return t;
}
} // namespace

// Each entry pairs a name, a family and a frame count with a lambda that turns a position p into
// one cycle. Lambdas that use steps or corners go through bandLimited, since a raw edge holds
// harmonics without end that would alias when the table is played.
std::vector<GeneratedWavetable> makeWavetables()
{
    std::vector<GeneratedWavetable> tables;

    // Additive series.
    tables.push_back(table("Harmonic Climb", "Additive", 16,
                           [](double p)
                           {
                               // Runs from 1 harmonic at p = 0, a plain sine, to 64 at p = 1. With
                               // 16 frames the second has p = 1/15, and 63 / 15 = 4.2 rounds to 4,
                               // which gives 5 harmonics.
                               const int count = 1 + static_cast<int>(std::lround(p * 63.0));
                               std::vector<double> a(static_cast<size_t>(count));
                               for (int h = 1; h <= count; ++h)
                                   a[static_cast<size_t>(h - 1)] = 1.0 / h;
                               return additive(a);
                           }));
    tables.push_back(table("Odd Glass", "Additive", 12,
                           [](double p)
                           {
                               std::vector<double> a(48, 0.0);
                               // The exponent falls from 1.6 to 0.5 over the table, lifting the
                               // upper odd harmonics: harmonic 9 goes from about 0.03 to 0.33 of
                               // the first.
                               for (int h = 1; h <= 48; h += 2)
                                   a[static_cast<size_t>(h - 1)] = std::pow(1.0 / h, 1.6 - 1.1 * p);
                               return additive(a);
                           }));
    tables.push_back(table("Drawbar Organ", "Additive", 8,
                           [](double p)
                           {
                               // Harmonics 1, 2, 3, 4, 6, 8 with the upper bars drawn out over the table.
                               std::vector<double> a(8, 0.0);
                               a[0] = 1.0;
                               a[1] = 0.7;
                               a[2] = 0.2 + 0.5 * p;
                               a[3] = 0.5 * p;
                               a[5] = 0.35 * p;
                               // The square brings the eighth harmonic in late: at p = 0.5 it
                               // stands at 0.0625, a quarter of its final 0.25.
                               a[7] = 0.25 * p * p;
                               return additive(a);
                           }));
    tables.push_back(table("Bright Comb", "Additive", 16,
                           [](double p)
                           {
                               std::vector<double> a(64, 0.0);
                               for (int h = 1; h <= 64; ++h)
                                   a[static_cast<size_t>(h - 1)] =
                                       (0.55 + 0.45 * std::cos(twoPi * (h / 9.0 + p))) /
                                       std::sqrt(static_cast<double>(h));
                               // Holds the fundamental steady while the ripple passes over it, so
                               // the pitch stays clear.
                               a[0] = 1.0;
                               return additive(a);
                           }));

    // Formant sweeps (vowel to vowel).
    const double vowelA[3] = {730.0, 1090.0, 2440.0}, vowelE[3] = {530.0, 1840.0, 2480.0},
                 vowelI[3] = {270.0, 2290.0, 3010.0}, vowelO[3] = {570.0, 840.0, 2410.0},
                 vowelU[3] = {300.0, 870.0, 2240.0};
    const auto vowelSweep = [](const double(&from)[3], const double(&to)[3])
    {
        // The six numbers are copied into the returned lambda, so the frame maker keeps no
        // reference to the arrays passed in.
        return [from0 = from[0], from1 = from[1], from2 = from[2], to0 = to[0], to1 = to[1],
                to2 = to[2]](double p)
        {
            const double f[3] = {from0 + (to0 - from0) * p, from1 + (to1 - from1) * p,
                                 from2 + (to2 - from2) * p};
            return additive(formantSpectrum(f, 40));
        };
    };
    tables.push_back(table("Vowel A to E", "Formant", 16, vowelSweep(vowelA, vowelE)));
    tables.push_back(table("Vowel E to I", "Formant", 16, vowelSweep(vowelE, vowelI)));
    tables.push_back(table("Vowel O to U", "Formant", 16, vowelSweep(vowelO, vowelU)));
    tables.push_back(table("Choir Drift", "Formant", 12,
                           [vowelA, vowelO](double p)
                           {
                               // w goes from 0 to 1 at the middle of the table and back to 0, so
                               // the first two formants move from A to O and return. The third
                               // keeps rising from 2600 to 3100 Hz, so the last frame still
                               // differs from the first.
                               const double w = 0.5 - 0.5 * std::cos(twoPi * p);
                               const double f[3] = {vowelA[0] + (vowelO[0] - vowelA[0]) * w,
                                                    vowelA[1] + (vowelO[1] - vowelA[1]) * w,
                                                    2600.0 + 500.0 * p};
                               return additive(formantSpectrum(f, 48));
                           }));

    // Pulse-width sweeps.
    tables.push_back(table("Pulse Sweep", "Pulse", 16,
                           [](double p)
                           {
                               const double width = 0.5 - 0.45 * p;
                               return bandLimited(
                                   shaped([width](double x) { return x < width ? 1.0 : -1.0; }), 96);
                           }));
    tables.push_back(
        table("Narrow Pulse", "Pulse", 12,
              [](double p)
              {
                  // The width narrows from 0.2 to 0.03 of the cycle. The low level is chosen so
                  // that the mean is already zero: at width 0.2 it is -0.25, and 0.2 * 1 - 0.8 *
                  // 0.25 = 0.
                  const double width = 0.2 - 0.17 * p;
                  return bandLimited(
                      shaped([width](double x) { return x < width ? 1.0 : -width / (1.0 - width); }), 128);
              }));
    tables.push_back(table("Double Pulse", "Pulse", 12,
                           [](double p)
                           {
                               const double width = 0.1 + 0.3 * p;
                               return bandLimited(shaped(
                                                      [width](double x)
                                                      {
                                                          // y is the place within the current half cycle, so
                                                          // each half carries its own pulse. The second half
                                                          // is scaled by 0.6 because two equal halves would
                                                          // repeat twice per frame and sound an octave up.
                                                          const double y = x < 0.5 ? x : x - 0.5;
                                                          return (y < width * 0.5 ? 1.0 : -1.0) *
                                                                 (x < 0.5 ? 1.0 : 0.6);
                                                      }),
                                                  96);
                           }));

    // Hard sync: a slave saw restarted by the master cycle, its ratio rising.
    tables.push_back(table("Sync Saw", "Sync", 16,
                           [](double p)
                           {
                               const double ratio = 1.0 + 7.0 * p;
                               return bandLimited(shaped(
                                                      [ratio](double x)
                                                      {
                                                          // The slave's phase starts from 0 with each frame,
                                                          // wherever it had got to: at ratio 2.5 it is halfway
                                                          // through its third cycle when the frame ends. At
                                                          // ratio 8 the saw holds only multiples of harmonic
                                                          // 8, so the added sine alone supplies the
                                                          // fundamental.
                                                          const double y = std::fmod(x * ratio, 1.0);
                                                          return 2.0 * y - 1.0 + 0.6 * std::sin(twoPi * x);
                                                      }),
                                                  128);
                           }));
    tables.push_back(
        table("Sync Sine", "Sync", 16,
              [](double p)
              {
                  // The slave sine rises from 1 to 6 cycles per frame. The factor (1 - x) fades it
                  // to nothing by the end, so the restart makes no jump at ratios that are not
                  // whole.
                  const double ratio = 1.0 + 5.0 * p;
                  return bandLimited(
                      shaped([ratio](double x)
                             { return std::sin(twoPi * x * ratio) * (1.0 - x) + 0.5 * std::sin(twoPi * x); }),
                      128);
              }));

    // Folded shapes: the gain into a sine folder rising.
    const auto fold = [](double v)
    {
        // Folds into -1..1 by reflection.
        double y = std::fmod(v + 1.0, 4.0);
        // fmod keeps the sign of its input, so negative results are moved up into 0..4 first. An
        // input of 1.5 becomes 2.5 and folds to 0.5; -1.5 becomes -0.5, then 3.5, and folds to
        // -0.5.
        if (y < 0.0)
            y += 4.0;
        return y < 2.0 ? y - 1.0 : 3.0 - y;
    };
    tables.push_back(table("Sine Fold", "Folded", 16,
                           [fold](double p)
                           {
                               const double drive = 1.0 + 5.0 * p;
                               return bandLimited(shaped([fold, drive](double x)
                                                         { return fold(drive * std::sin(twoPi * x)); }),
                                                  128);
                           }));
    tables.push_back(table("Triangle Fold", "Folded", 12,
                           [fold](double p)
                           {
                               const double drive = 1.0 + 4.0 * p;
                               return bandLimited(shaped(
                                                      [fold, drive](double x)
                                                      {
                                                          // A triangle in the phase of a sine: 0 at x = 0, 1
                                                          // at 0.25 and -1 at 0.75. At the final drive of 5
                                                          // the folded result is itself a triangle at five
                                                          // times the frequency, so the sine added below is
                                                          // what keeps the fundamental there.
                                                          const double tri = x < 0.25   ? 4.0 * x
                                                                             : x < 0.75 ? 2.0 - 4.0 * x
                                                                                        : 4.0 * x - 4.0;
                                                          return fold(drive * tri) +
                                                                 0.3 * std::sin(twoPi * x);
                                                      }),
                                                  128);
                           }));
    tables.push_back(table(
        "Warm Drive", "Folded", 12,
        [](double p)
        {
            // The second harmonic inside tanh breaks the symmetry between the two half cycles, so
            // the drive raises even harmonics as well as odd ones.
            const double drive = 1.0 + 9.0 * p;
            return bandLimited(
                shaped(
                    [drive](double x)
                    { return std::tanh(drive * (std::sin(twoPi * x) + 0.3 * std::sin(2.0 * twoPi * x))); }),
                96);
        }));
    return tables;
}

namespace
{
constexpr double R = contentSampleRate;

// Rounds to the nearest sample, so repeated steps computed from their own start time do not build
// up an error.
int samplesOf(double seconds)
{
    return static_cast<int>(std::lround(seconds * R));
}

double midiToHz(int note)
{
    // Equal temperament from note 69 at 440 Hz: note 60 is nine semitones lower, about 261.6 Hz.
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

// A sine by a rotating phasor (two multiplies a sample), renormalised now
// and then; adds amp * sin(2 pi hz t + phase) * exp(-t / decay) into out.
void addPartial(std::vector<double>& out, double hz, double amp, double phase, double decay)
{
    const double w = twoPi * hz / R;
    const double cw = std::cos(w), sw = std::sin(w);
    double c = std::cos(phase), s = std::sin(phase);
    // `decay` is the time in seconds for the level to fall to 1/e; 0 or less means a steady
    // partial, as sawChord asks for.
    const double fall = decay > 0.0 ? std::exp(-1.0 / (decay * R)) : 1.0;
    double env = amp;
    for (size_t i = 0; i < out.size(); ++i)
    {
        out[i] += env * s;
        // The new cosine is held aside because the sine's update still needs the old one.
        const double nc = c * cw - s * sw;
        s = s * cw + c * sw;
        c = nc;
        env *= fall;
        // Rounding makes the phasor's length creep away from 1; pulling it back every 1024 samples
        // keeps the level true over long notes.
        if ((i & 1023) == 1023)
        {
            const double norm = 1.0 / std::sqrt(c * c + s * s);
            c *= norm;
            s *= norm;
        }
    }
}

// A one-pole low-pass (coefficient from a cut-off).
struct OnePole
{
    double a = 0.0, y = 0.0;
    // The weights a and 1 - a sum to 1, so a constant input passes at full level. The object
    // remembers y between calls and so serves one signal at a time.
    explicit OnePole(double cutoff) : a(std::exp(-twoPi * cutoff / R)) {}
    double operator()(double x) { return y = (1.0 - a) * x + a * y; }
};

// A state-variable filter, band-pass and low-pass outputs.
struct Svf
{
    double low = 0.0, band = 0.0, f = 0.0, q = 0.0;
    // The cut-off is held to a sixth of the sample rate, where f is 2 * sin(pi / 6) = 1; this
    // filter form becomes unstable when f grows too large. A smaller damping gives a narrower,
    // longer-ringing band.
    Svf(double cutoff, double damping) : f(2.0 * std::sin(pi * std::min(cutoff, R / 6.0) / R)), q(damping) {}
    // Changes only the coefficient and leaves low and band alone, so a cut-off moved on every
    // sample sweeps without a restart.
    void set(double cutoff) { f = 2.0 * std::sin(pi * std::min(cutoff, R / 6.0) / R); }
    double process(double x)
    {
        // Order matters: low takes the previous sample's band, then high and band use the new low.
        // Updating all of them from old values would make the filter far less stable.
        low += f * band;
        const double high = x - low - q * band;
        band += f * high;
        return band;
    }
};

// One gain is found over all channels together, so the balance between left and right survives.
// Silence stays silence.
GeneratedSample finish(GeneratedSample s)
{
    double peak = 0.0;
    for (const auto& c : s.channels)
        for (float v : c)
            peak = std::max(peak, static_cast<double>(std::abs(v)));
    const double gain = peak > 0.0 ? 0.89 / peak : 0.0; // about -1 dBFS
    for (auto& c : s.channels)
        for (float& v : c)
            v = static_cast<float>(v * gain);
    return s;
}

// Short fades at both ends so that no sample starts or stops with a click.
void fadeEnds(std::vector<float>& c, int fadeIn, int fadeOut)
{
    const int n = static_cast<int>(c.size());
    // The first and last samples are multiplied by exactly 0. A clip shorter than a fade gets only
    // the beginning of that ramp, and a length of 0 skips the loop and its division.
    for (int i = 0; i < std::min(fadeIn, n); ++i)
        c[static_cast<size_t>(i)] *= static_cast<float>(i) / fadeIn;
    for (int i = 0; i < std::min(fadeOut, n); ++i)
        c[static_cast<size_t>(n - 1 - i)] *= static_cast<float>(i) / fadeOut;
}

std::vector<double> kick(double seconds, double startHz, double endHz, double decay)
{
    std::vector<double> out(static_cast<size_t>(samplesOf(seconds)));
    double phase = 0.0;
    for (size_t i = 0; i < out.size(); ++i)
    {
        const double t = i / R;
        const double hz = endHz + (startHz - endHz) * std::exp(-t * 30.0);
        // Phase is summed in cycles because the pitch keeps moving; sin(2 pi hz t) with a changing
        // hz would give the wrong pitch. With 160 falling to 48 Hz, the pitch after 1/30 s is 48 +
        // 112 / e, about 89 Hz.
        phase += hz / R;
        // The second term is a short 1800 Hz click for the attack, down to 1/e after 2.5 ms.
        out[i] = std::sin(twoPi * phase) * std::exp(-t / decay) +
                 0.3 * std::exp(-t * 400.0) * std::sin(twoPi * 1800.0 * t);
    }
    return out;
}

std::vector<double> noiseHit(uint64_t seed, double seconds, double cutoff, double decay, double tone,
                             double toneHz)
{
    Noise noise(seed);
    Svf band(cutoff, 0.7);
    std::vector<double> out(static_cast<size_t>(samplesOf(seconds)));
    for (size_t i = 0; i < out.size(); ++i)
    {
        const double t = i / R;
        // The tone fades by its own 25 per second on top of the shared decay, so it marks the
        // start and leaves the noise as the tail. A tone of 0 gives noise alone.
        out[i] = (band.process(noise.next()) + tone * std::sin(twoPi * toneHz * t) * std::exp(-t * 25.0)) *
                 std::exp(-t / decay);
    }
    return out;
}

// Adds onto what is already there, so hits may overlap. Whatever runs past the end of the target
// is dropped, not wrapped to the start; `at` must not be negative.
void mixInto(std::vector<double>& target, const std::vector<double>& source, int at, double gain)
{
    for (size_t i = 0; i < source.size() && at + static_cast<int>(i) < static_cast<int>(target.size()); ++i)
        target[static_cast<size_t>(at) + i] += gain * source[i];
}

GeneratedSample mono(const std::string& name, const std::string& category, const std::string& sub, bool loop,
                     int root, int bpm, const std::vector<double>& wave, int fadeOut = 256)
{
    GeneratedSample s{name, category, sub, loop, root, bpm, {}};
    std::vector<float> c(wave.size());
    for (size_t i = 0; i < wave.size(); ++i)
        c[i] = static_cast<float>(wave[i]);
    // One-shots get a fade-in of only 8 samples to keep their attack. The fade-out is the caller's
    // choice: ringing notes ask for 2048 so that the cut of their tail is not heard.
    fadeEnds(c, loop ? 32 : 8, fadeOut);
    s.channels.push_back(std::move(c));
    return finish(std::move(s));
}

// Channels are stored left first, and both pass through finish together, so they share one gain.
GeneratedSample stereo(const std::string& name, const std::string& category, const std::string& sub,
                       bool loop, int root, int bpm, const std::vector<double>& left,
                       const std::vector<double>& right)
{
    GeneratedSample s{name, category, sub, loop, root, bpm, {}};
    for (const auto* wave : {&left, &right})
    {
        std::vector<float> c(wave->size());
        for (size_t i = 0; i < wave->size(); ++i)
            c[i] = static_cast<float>((*wave)[i]);
        fadeEnds(c, 32, 256);
        s.channels.push_back(std::move(c));
    }
    return finish(std::move(s));
}

// A plucked string (Karplus-Strong with a fractional delay). The loop's delay is
// the note's period: its samples, less the fraction the read takes from the
// next newer one, plus the half sample of the two-point average. The string
// starts as a triangle plucked at a fifth of its length under a soft noise
// burst, so that its fundamental leads whatever the burst holds.
std::vector<double> pluck(int note, double seconds, double brightness, uint64_t seed)
{
    const double period = R / midiToHz(note);
    // Splits the delay so that frac lies from 0 up to 1. For a period of 100.25 samples, whole is
    // 99, the line holds 100 and frac is 0.25: 100 - 0.25 + 0.5 gives back 100.25.
    const int whole = static_cast<int>(std::ceil(period - 1.5));
    const double frac = whole + 1.5 - period;
    std::vector<double> line(static_cast<size_t>(whole) + 1);
    Noise noise(seed);
    OnePole soften(2000.0 + 8000.0 * brightness);
    const auto n = static_cast<double>(line.size());
    double mean = 0.0;
    for (size_t i = 0; i < line.size(); ++i)
    {
        constexpr double at = 0.2, shape = 0.3;
        const double x = (static_cast<double>(i) + 0.5) / n;
        const double triangle = x < at ? x / at : (1.0 - x) / (1.0 - at);
        line[i] = shape * (2.0 * triangle - 1.0) + (1.0 - shape) * soften(noise.next());
        mean += line[i] / n;
    }
    // The two-point average passes a constant untouched, so an offset in the string would fade
    // only by the 0.996 loss and linger under the note.
    for (auto& v : line)
        v -= mean;
    std::vector<double> out(static_cast<size_t>(samplesOf(seconds)));
    size_t index = 0;
    double last = 0.0;
    for (size_t i = 0; i < out.size(); ++i)
    {
        const size_t next = (index + 1) % line.size();
        const double value = line[index] * (1.0 - frac) + line[next] * frac;
        // Overwrites the oldest slot once it has been read, making it the newest. The average with
        // the previous output damps high harmonics faster than low ones, and 0.996 takes a little
        // from all of them, leaving at most about 0.67 after 100 periods.
        line[index] = 0.996 * (0.5 * (value + last));
        last = value;
        out[i] = value;
        index = next;
    }
    return out;
}

std::vector<double> fmBell(int note, double seconds, double ratio, double index, double decay)
{
    const double hz = midiToHz(note);
    std::vector<double> out(static_cast<size_t>(samplesOf(seconds)));
    for (size_t i = 0; i < out.size(); ++i)
    {
        const double t = i / R;
        const double env = std::exp(-t / decay);
        // The envelope scales the modulation as well as the level, so the tone is brightest at the
        // strike and nears a pure sine as it fades. With ratio 3.5 the first side partials fall at
        // 2.5 and 4.5 times the note, off its harmonic series.
        out[i] = std::sin(twoPi * hz * t + index * env * std::sin(twoPi * hz * ratio * t)) * env;
    }
    return out;
}

std::vector<double> additiveNote(int note, double seconds, int partials, double tilt, double decay)
{
    const double hz = midiToHz(note);
    std::vector<double> out(static_cast<size_t>(samplesOf(seconds)));
    for (int h = 1; h <= partials; ++h)
    {
        if (hz * h > 16000.0)
            break;
        // Higher partials die sooner: with a decay of 0.9 s the first gets about 0.69 s and the
        // tenth 0.225 s.
        addPartial(out, hz * h, std::pow(1.0 / h, tilt), 0.0, decay / (1.0 + 0.3 * h));
    }
    return out;
}

// Detuned band-limited saws (sums of harmonics), slowly filtered. The voices
// either side of a note start at opposite phases and the middle one at 0, so
// that channels made with another phase0 sum (to mono) with as much of the
// lower voice as of the upper: the sum stays at the note's pitch.
std::vector<double> sawChord(const std::vector<int>& notes, double seconds, double detune, double phase0)
{
    std::vector<double> out(static_cast<size_t>(samplesOf(seconds)));
    for (int note : notes)
        for (int voice = 0; voice < 3; ++voice)
        {
            // The three voices sit at -detune, 0 and +detune cents about the note.
            const double hz = midiToHz(note) * std::pow(2.0, (voice - 1) * detune / 1200.0);
            for (int h = 1; h <= 24 && hz * h < 12000.0; ++h)
            {
                // Multiplying the phase by h shifts the whole saw in time, so each voice keeps its
                // shape whatever phase0 is. The power term rolls the upper harmonics off beyond
                // the saw's own 1/h.
                addPartial(out, hz * h, 1.0 / h / std::pow(1.0 + h / 6.0, 1.5), phase0 * (voice - 1) * h,
                           0.0);
            }
        }
    return out;
}
} // namespace

// Builds the one-shots first, then loops of 8 beats, which is 4 seconds or two bars of four. Hits
// within a loop are placed from their step number.
std::vector<GeneratedSample> makeSamples()
{
    std::vector<GeneratedSample> samples;
    const double beat = 0.5; // 120 BPM

    // One-shots.
    samples.push_back(mono("Round Kick", "Drum", "Kick", false, -1, -1, kick(0.6, 160.0, 48.0, 0.22)));
    samples.push_back(mono("Deep Kick", "Drum", "Kick", false, -1, -1, kick(0.9, 110.0, 38.0, 0.35)));
    samples.push_back(
        mono("Crisp Snare", "Drum", "Snare", false, -1, -1, noiseHit(11, 0.35, 3500.0, 0.09, 0.8, 190.0)));
    samples.push_back(
        mono("Tight Hat", "Drum", "Hi Hat", false, -1, -1, noiseHit(12, 0.12, 9000.0, 0.03, 0.0, 0.0)));
    {
        // Three 30 ms bursts start 12 ms apart and a longer tail follows at 36 ms, each with its
        // own seed, so it sounds like several hands rather than one hit repeated.
        std::vector<double> clap(static_cast<size_t>(samplesOf(0.4)), 0.0);
        for (int k = 0; k < 3; ++k)
            mixInto(clap, noiseHit(20 + k, 0.03, 1500.0, 0.01, 0.0, 0.0), samplesOf(0.012 * k), 1.0);
        mixInto(clap, noiseHit(23, 0.35, 1400.0, 0.08, 0.0, 0.0), samplesOf(0.036), 1.0);
        samples.push_back(mono("Room Clap", "Drum", "Clap", false, -1, -1, clap));
    }
    samples.push_back(
        mono("Nylon Pluck", "Instrument", "Pluck", false, 60, -1, pluck(60, 1.6, 0.4, 31), 2048));
    samples.push_back(
        mono("Glass Bell", "Instrument", "Bell", false, 60, -1, fmBell(60, 2.5, 3.5, 2.5, 0.8), 2048));
    samples.push_back(
        mono("Soft Keys", "Instrument", "Keys", false, 60, -1, additiveNote(60, 2.0, 24, 1.3, 0.9), 2048));
    samples.push_back(
        mono("Sub Pluck", "Bass", "Pluck Bass", false, 60, -1, additiveNote(60, 1.2, 12, 1.8, 0.35), 2048));
    {
        auto stab = sawChord({60, 63, 67}, 0.8, 12.0, 0.7);
        // sawChord gives steady partials, so the stab's decay is applied here. After 0.8 s about 4
        // per cent is left, which the 1024-sample fade takes to zero.
        for (size_t i = 0; i < stab.size(); ++i)
            stab[i] *= std::exp(-(i / R) / 0.25);
        samples.push_back(mono("Minor Stab", "Instrument", "Stab", false, 60, -1, stab, 1024));
    }

    // Loops of whole bars at 120 BPM.
    {
        std::vector<double> loop(static_cast<size_t>(samplesOf(8 * beat)), 0.0);
        const auto k = kick(0.5, 150.0, 50.0, 0.18);
        const auto s = noiseHit(41, 0.3, 3200.0, 0.08, 0.7, 200.0);
        for (int step = 0; step < 16; ++step)
        {
            // Steps are eighth notes of 0.25 s. The kick falls on steps 0, 4, 8 and 12 with an
            // extra one on 10, the snare on 4 and 12, and a hat on each step, louder on even ones.
            const int at = samplesOf(step * beat / 2.0);
            if (step % 4 == 0 || step == 10)
                mixInto(loop, k, at, 1.0);
            if (step % 8 == 4)
                mixInto(loop, s, at, 0.8);
            mixInto(loop, noiseHit(50 + static_cast<uint64_t>(step), 0.08, 9000.0, 0.025, 0.0, 0.0), at,
                    step % 2 == 0 ? 0.35 : 0.2);
        }
        samples.push_back(mono("Steady Beat", "Drum", "Beat", true, -1, 120, loop));
    }
    {
        std::vector<double> loop(static_cast<size_t>(samplesOf(8 * beat)), 0.0);
        for (int step = 0; step < 32; ++step)
        {
            const int at = samplesOf(step * beat / 4.0);
            // Sixteenth notes of 0.125 s, strongest on the beat. Below, the filter changes every 3
            // steps and the tone cycles over 5, so both drift against the accents.
            const double accent = step % 4 == 0 ? 0.9 : step % 2 == 0 ? 0.5 : 0.3;
            mixInto(loop,
                    noiseHit(60 + static_cast<uint64_t>(step), 0.1, step % 3 == 0 ? 5000.0 : 2500.0, 0.03,
                             0.5, 300.0 + 40.0 * (step % 5)),
                    at, accent);
        }
        samples.push_back(mono("Shaker Groove", "Drum", "Percussion", true, -1, 120, loop));
    }
    {
        const double seconds = 8 * beat;
        // The channels differ only in starting phases, which gives the pad its width while both
        // play the same notes.
        auto left = sawChord({60, 67, 72, 75}, seconds, 14.0, 0.3);
        auto right = sawChord({60, 67, 72, 75}, seconds, 14.0, 1.9);
        samples.push_back(stereo("Warm Pad Loop", "Atmosphere", "Analog Pad", true, 60, 120, left, right));
    }
    {
        std::vector<double> loop(static_cast<size_t>(samplesOf(8 * beat)), 0.0);
        const int notes[8] = {60, 67, 72, 75, 79, 75, 72, 67};
        // Each pluck lasts 0.5 s but the steps are 0.25 s apart, so neighbours ring together. The
        // last starts at 3.75 s; mixInto cuts its second half and the closing fade softens the
        // cut.
        for (int step = 0; step < 16; ++step)
            mixInto(loop, pluck(notes[step % 8], 0.5, 0.6, 70 + static_cast<uint64_t>(step)),
                    samplesOf(step * beat / 2.0), 1.0);
        samples.push_back(mono("Pluck Arp Loop", "Instrument", "Pluck", true, 60, 120, loop));
    }
    {
        // Filtered noise with a slow band sweep, in stereo.
        const int n = samplesOf(8 * beat);
        std::vector<double> left(static_cast<size_t>(n)), right(static_cast<size_t>(n));
        // Separate seeds make the two channels independent noise, heard as wide rather than
        // central.
        Noise nl(81), nr(82);
        Svf fl(400.0, 0.3), fr(400.0, 0.3);
        for (int i = 0; i < n; ++i)
        {
            const double t = i / R;
            // Rises from 500 to 3000 Hz at the middle and returns, so the colour at the loop's end
            // meets that of its start.
            const double sweep = 500.0 + 2500.0 * (0.5 - 0.5 * std::cos(twoPi * t / (8 * beat)));
            fl.set(sweep);
            fr.set(sweep * 1.2);
            left[static_cast<size_t>(i)] = fl.process(nl.next());
            right[static_cast<size_t>(i)] = fr.process(nr.next());
        }
        samples.push_back(stereo("Wind Texture", "Atmosphere", "Texture", true, -1, 120, left, right));
    }
    {
        // A sung "ah-oh" line: formant-filtered pulse train.
        const int n = samplesOf(8 * beat);
        std::vector<double> out(static_cast<size_t>(n), 0.0);
        const int notes[4] = {69, 72, 76, 74};
        double phase = 0.0;
        Svf f1(700.0, 0.12), f2(1100.0, 0.12), f3(2500.0, 0.15);
        for (int i = 0; i < n; ++i)
        {
            const double t = i / R;
            // Each note lasts one second, so t from 0 to 4 picks entries 0 to 3.
            const int note = notes[static_cast<int>(t / (2 * beat)) % 4];
            const double hz = midiToHz(note) * (1.0 + 0.004 * std::sin(twoPi * 5.0 * t));
            // The running phase carries across note changes and the 5 Hz vibrato, so the pulse
            // train changes speed without a break. The vibrato's 0.4 per cent is about 7 cents
            // either way.
            phase += hz / R;
            const double source = phase - std::floor(phase) < 0.08 ? 1.0 : 0.0;
            // w rises to 1 in the middle of each note and returns to 0, taking the first two
            // formants from 730 and 1090 Hz to 570 and 840 Hz and back: the A and O values of the
            // wavetables.
            const double w = 0.5 - 0.5 * std::cos(twoPi * t / (2 * beat));
            f1.set(730.0 - 160.0 * w);
            f2.set(1090.0 - 250.0 * w);
            out[static_cast<size_t>(i)] =
                f1.process(source) + 0.6 * f2.process(source) + 0.3 * f3.process(source);
        }
        samples.push_back(mono("Choir Phrase", "Vocal", "Vocal Chop", true, 69, 120, out));
    }
    return samples;
}
} // namespace tessaly::factory
