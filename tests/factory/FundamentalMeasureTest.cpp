// The rule the factory pitch checks measure a note's fundamental by
// (FundamentalMeasure.h, SpectrumPeaks.h), on made tones of known pitch from
// E2 to E6, each 5 cents above its note: it reads a tone's pitch to a fraction
// of a cent, the middle of a detuned pair or unison, the mean of a vibrato and
// the pitch of a cloud of grains, so that 5 cents stand clear of what it
// cannot tell apart.

#include "support/FundamentalMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

using namespace tessaly::test;

namespace
{
constexpr double rate = 48000.0, seconds = 2.5, pi = 3.14159265358979323846;

enum class Tone
{
    sine,
    harmonic,    // eight partials falling as 1/k
    weakRoot,    // the same with its fundamental 12 dB under its second partial
    detunedPair, // two harmonic tones 10 cents either way
    unison,      // three harmonic tones 14 cents apart
    vibrato,     // a harmonic tone swinging 15 cents either way, twice in the take
    grains,      // 100 ms grains of a harmonic tone read at random places, 40 a second
};

struct ToneCase
{
    const char* name;
    Tone tone;
    double toleranceCents;
    // A grain's lobe spans a few of a low note's cycles: the clouds are read from A3 up.
    int lowestNote = 40;
};

void PrintTo(const ToneCase& c, std::ostream* out)
{
    *out << c.name;
}

// A harmonic tone's sample at time t with its fundamental at hz (phase offset per voice).
double harmonicAt(double hz, double t, double phase, bool weakRoot)
{
    double v = 0.0;
    for (int k = 1; k <= 8 && hz * k < 0.45 * rate; ++k)
        v += (k == 1 && weakRoot ? 0.125 : 1.0 / k) * std::sin(2.0 * pi * hz * k * t + phase * k);
    return v;
}

std::vector<float> make(Tone tone, double hz)
{
    std::vector<float> out(static_cast<size_t>(seconds * rate));
    if (tone == Tone::grains)
    {
        std::mt19937 random(7);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        const auto grain = static_cast<size_t>(0.1 * rate);
        for (double at = 0.0; at < seconds * rate; at += rate / 40.0)
        {
            const double from = unit(random) * rate; // where in a second of the tone the grain reads
            for (size_t i = 0; i < grain && static_cast<size_t>(at) + i < out.size(); ++i)
            {
                const double w = 0.5 - 0.5 * std::cos(2.0 * pi * static_cast<double>(i) / grain);
                out[static_cast<size_t>(at) + i] += static_cast<float>(
                    0.1 * w * harmonicAt(hz, (from + static_cast<double>(i)) / rate, 0.0, false));
            }
        }
        return out;
    }
    double phase = 0.0;
    for (size_t i = 0; i < out.size(); ++i)
    {
        const double t = static_cast<double>(i) / rate;
        double v = 0.0;
        switch (tone)
        {
        case Tone::sine:
            v = std::sin(2.0 * pi * hz * t);
            break;
        case Tone::harmonic:
        case Tone::weakRoot:
            v = harmonicAt(hz, t, 0.0, tone == Tone::weakRoot);
            break;
        case Tone::detunedPair:
            for (int side : {-1, 1})
                v += harmonicAt(hz * std::pow(2.0, side * 10.0 / 1200.0), t, 0.7 * side, false);
            break;
        case Tone::unison:
            for (int side : {-1, 0, 1})
                v += harmonicAt(hz * std::pow(2.0, side * 14.0 / 1200.0), t, 1.3 * side, false);
            break;
        case Tone::vibrato:
        {
            const double now = hz * std::pow(2.0, 15.0 / 1200.0 * std::sin(2.0 * pi * 2.0 / seconds * t));
            phase += now / rate;
            v = harmonicAt(1.0, phase, 0.0, false);
            break;
        }
        case Tone::grains:
            break;
        }
        out[i] = static_cast<float>(0.2 * v);
    }
    return out;
}

class FundamentalMeasure : public testing::TestWithParam<ToneCase>
{
};
} // namespace

TEST_P(FundamentalMeasure, ReadsAToneFiveCentsAboveItsNote)
{
    const auto c = GetParam();
    for (int note : {40, 45, 52, 57, 62, 64, 69, 76, 81, 88})
    {
        if (note < c.lowestNote)
            continue;
        const double key = 440.0 * std::pow(2.0, (note - 69) / 12.0);
        const double hz = key * std::pow(2.0, 5.0 / 1200.0);
        const double found = spectrum::fundamentalOf(make(c.tone, hz), rate, key);
        ASSERT_GT(found, 0.0) << c.name << " on note " << note;
        EXPECT_NEAR(spectrum::cents(found, key), 5.0, c.toleranceCents) << c.name << " on note " << note;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tones, FundamentalMeasure,
    testing::Values(ToneCase{"Sine", Tone::sine, 0.1}, ToneCase{"Harmonic", Tone::harmonic, 0.1},
                    ToneCase{"WeakRoot", Tone::weakRoot, 0.1},
                    ToneCase{"DetunedPair", Tone::detunedPair, 0.3}, ToneCase{"Unison", Tone::unison, 0.3},
                    ToneCase{"Vibrato", Tone::vibrato, 1.0}, ToneCase{"Grains", Tone::grains, 2.0, 57}),
    [](const testing::TestParamInfo<ToneCase>& info) { return std::string(info.param.name); });
