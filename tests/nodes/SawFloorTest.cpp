// The held saw of the default patch (no random start phase) is clean: in a
// Kaiser-windowed spectrum its harmonics fall as 1/k, and what lies between
// them below 20 kHz (the floor), and its largest single component there (the
// largest spur), stay far below the signal.

#include "nodes/VoiceRenderRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace tessaly::test;
using namespace tessaly::test::voice;

namespace
{
struct SawSpectrum
{
    double fundamentalHz = 0.0;
    double worstHarmonicDb = 0.0; // largest |level of harmonic k re the fundamental + 20 log10 k|
    double floorDb = 0.0;         // everything off the harmonics below 20 kHz, re the signal
    double largestSpurDb = 0.0;   // the strongest single component there, re the signal
    double largestSpurHz = 0.0;
};

// Bins to each side of a component that hold its main lobe (beta 20: 6.5) and the far skirt.
constexpr int lobe = 12;

SawSpectrum measureHeldSaw(int note)
{
    Rig rig;
    rig.setParameter("Wavetable1Pos", 0.0f);
    rig.noteOn(note);
    rig.render(9600);
    rig.clearOutput();
    constexpr int length = 1 << 17;
    rig.render(length);
    const std::vector<double> signal(rig.out[0].begin(), rig.out[0].end());
    const auto power = spectrum::kaiserPowers(signal, 20.0);
    const double binHz = rig.sampleRate / length;

    SawSpectrum s;
    // The fundamental: the strongest bin near the note, refined by a parabola through the log powers.
    size_t peak = static_cast<size_t>(noteHz(note) * 0.97 / binHz);
    for (size_t k = peak; static_cast<double>(k) * binHz < noteHz(note) * 1.03; ++k)
        if (power[k] > power[peak])
            peak = k;
    const double a = std::log(power[peak - 1]), b = std::log(power[peak]), c = std::log(power[peak + 1]);
    s.fundamentalHz = (static_cast<double>(peak) + 0.5 * (a - c) / (a - 2.0 * b + c)) * binHz;

    // The power of a component: its lobe's bins summed.
    const auto lobePower = [&](size_t centre)
    {
        double sum = 0.0;
        for (size_t k = centre - lobe; k <= centre + lobe; ++k)
            sum += power[k];
        return sum;
    };
    const size_t top = static_cast<size_t>(20000.0 / binHz);
    std::vector<bool> onHarmonic(top + lobe + 1, false);
    double total = 0.0;
    const double fundamental = lobePower(static_cast<size_t>(std::lround(s.fundamentalHz / binHz)));
    for (int k = 1; k * s.fundamentalHz < 20000.0; ++k)
    {
        const auto centre = static_cast<size_t>(std::lround(k * s.fundamentalHz / binHz));
        const double p = lobePower(centre);
        total += p;
        s.worstHarmonicDb = std::max(s.worstHarmonicDb, std::abs(10.0 * std::log10(p / fundamental) +
                                                                 20.0 * std::log10(static_cast<double>(k))));
        for (size_t j = centre - lobe; j <= centre + lobe && j < onHarmonic.size(); ++j)
            onHarmonic[j] = true;
    }

    // Off the harmonics from 20 Hz: the floor's sum and the strongest bin's lobe.
    double floor = 0.0;
    size_t spur = 0;
    for (size_t k = static_cast<size_t>(20.0 / binHz); k < top; ++k)
    {
        if (onHarmonic[k])
            continue;
        floor += power[k];
        if (spur == 0 || power[k] > power[spur])
            spur = k;
    }
    s.floorDb = 10.0 * std::log10(floor / total);
    s.largestSpurDb = 10.0 * std::log10(lobePower(spur) / total);
    s.largestSpurHz = static_cast<double>(spur) * binHz;
    return s;
}
} // namespace

TEST(SawFloor, AHeldSawIsCleanBelowTwentyKilohertz)
{
    for (int note : {84, 96, 103, 108, 115})
    {
        SCOPED_TRACE(note);
        const auto s = measureHeldSaw(note);
        std::printf("note %d: %.2f Hz, harmonics within %.4f dB of 1/k, floor %.1f dB, largest spur %.1f dB "
                    "at %.0f Hz\n",
                    note, s.fundamentalHz, s.worstHarmonicDb, s.floorDb, s.largestSpurDb, s.largestSpurHz);
        EXPECT_NEAR(s.fundamentalHz, noteHz(note), noteHz(note) * 0.001);
        EXPECT_LT(s.worstHarmonicDb, 0.05);
        EXPECT_LE(s.floorDb, -118.0);
        EXPECT_LE(s.largestSpurDb, -120.0);
    }
}
