// The compressor band and the single gain computer against a plain reference
// written out here: each channel's level in dB (linked towards the louder),
// the soft-knee curve and the power of ten in double, with the level
// detectors' own steps, per section and per sample, nothing shared or skipped.

#include "dsp/effects/tone/QXVDynamics.h"
#include "dsp/filters/FilterReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace ref = tessaly::test::reference;

namespace
{
constexpr float rate = 48000.0f;

// One gain computer as written out: the levels, the curve and the detector step.
struct PlainSection
{
    int mode = QXVDynamicsHQ::downward;
    // Threshold, largest gain and knee are in dB. A ratio of 1 means no gain change, link 0 keeps
    // the channels apart and link 1 gives both the louder level.
    double threshold = 0.0, ratio = 1.0, maximumGain = 0.0, halfKnee = 0.0, link = 1.0;
    // The detectors are production code rather than a second version, so these tests compare the
    // level and the curve around them, not the smoothing itself. Each channel keeps its own state.
    QXVLevelDetector left, right;

    PlainSection(int m, float attack, float release, float t, float r, float l, float e, float knee,
                 int detectorMode)
        : mode(m), threshold(t), ratio(r), maximumGain(e), halfKnee(knee * 0.5f), link(l)
    {
        for (auto* d : {&left, &right})
        {
            d->restart(rate);
            d->mode = detectorMode;
            // In detector mode 1 the release lasts attack plus release. setSteps takes samples,
            // not seconds: 0.005 s at 48 kHz is 240 steps.
            const float releaseTime = detectorMode == 1 ? attack + release : release;
            d->setSteps(attack * rate, releaseTime * rate);
        }
    }

    // The floor of -360 dB stands for silence and keeps the logarithm of 0 out of the curve. An
    // amplitude of 1e-18 lies exactly on it.
    static double decibels(double v) { return v > 0.0 ? std::max(20.0 * std::log10(v), -360.0) : -360.0; }

    double term(double l) const
    {
        // The slope is 0 at ratio 1 and -0.75 at ratio 4. The knee needs d > 0, which also keeps
        // the divisions by 4d away from zero.
        const double slope = 1.0 / ratio - 1.0, t = threshold, d = halfKnee;
        const bool knee = d > 0.0 && t - d < l && l < t + d;
        // Twelve dB over the threshold at ratio 4 gives -9 dB. At the knee's upper edge, l = t +
        // d, the square is 4d^2 and the term slope x d, the same as the straight part, so the
        // curve has no jump.
        if (mode == QXVDynamicsHQ::downward)
            return knee ? slope * (l - t + d) * (l - t + d) / (4.0 * d) : (l > t ? slope * (l - t) : 0.0);
        // The mirror image for levels under the threshold: slope and distance are both negative,
        // so the term is a boost. At l = t - d the knee gives slope x -d and meets the straight
        // part.
        return knee ? slope * (l - t - d) * (l - t - d) / (-4.0 * d) : (l < t ? slope * (l - t) : 0.0);
    }

    // The gains in dB of one stereo sample.
    void gains(double x, double y, double& gl, double& gr)
    {
        // The link mixes amplitudes, before the step to dB: with channels at 0.2 and 1 and a link
        // of 0.5 the softer one is judged at 0.6.
        const double a = std::abs(x), b = std::abs(y), m = std::max(a, b);
        const double ll = decibels(link >= 1.0 ? m : (link <= 0.0 ? a : a + link * (m - a)));
        const double lr = decibels(link >= 1.0 ? m : (link <= 0.0 ? b : b + link * (m - b)));
        const auto step = [&](QXVLevelDetector& detector, double level)
        {
            const double t = term(level);
            // The downward term is negative and the detector hands back its size, so the minus
            // sign makes it a reduction again.
            if (mode == QXVDynamicsHQ::downward)
                return -static_cast<double>(detector.processSample(static_cast<float>(t)));
            // The upward detector follows how far the gain lies below its maximum, not the gain.
            // With a maximum of 36 and a term of 12 it is fed 24 and, once settled, leaves 12. A
            // louder signal thus raises the detector's input in both modes, and attack and release
            // keep their meaning.
            const double e = maximumGain;
            return std::max(0.0, e - detector.processSample(static_cast<float>(e - std::min(e, t))));
        };
        gl = step(left, ll);
        gr = step(right, lr);
    }
};

struct Case
{
    const char* name;
    QXVDualCompressorSettings settings;
};

// Only the fields named here change; thresholds, times and the largest upward gain keep their
// defaults, which the test reads back from the same settings. The makeup of 3 dB is set in every
// case, the bypassed one included.
QXVDualCompressorSettings make(float upRatio, float downRatio, float link, float knee, bool upOff = false,
                               bool downOff = false, int bypassed = 0)
{
    QXVDualCompressorSettings s;
    s.upwardRatio = upRatio;
    s.downwardRatio = downRatio;
    s.channelLink = link;
    s.kneeWidth = knee;
    s.upwardDisabled = upOff;
    s.downwardDisabled = downOff;
    s.bypassed = bypassed;
    s.makeupDecibels = 3.0f;
    return s;
}

// A stereo tone whose level steps through quiet, middle and loud, the right
// channel softer and at another pitch, so the channels' levels differ.
void input(int n, float& left, float& right)
{
    static constexpr float levels[] = {0.003f, 0.05f, 0.4f, 1.0f, 0.01f, 0.2f};
    // Each level lasts 4000 samples, so 24000 samples go through all six once. Both sines start at
    // 0, so the first sample is silent and meets the level floor.
    const float g = levels[(n / 4000) % 6];
    left = g * static_cast<float>(std::sin(2.0 * ref::pi * 440.0 * n / rate));
    right = 0.3f * g * static_cast<float>(std::sin(2.0 * ref::pi * 610.0 * n / rate));
}

double nullDecibels(const std::vector<double>& expected, const std::vector<float>& measured)
{
    double signal = 0.0, residual = 0.0;
    for (size_t i = 0; i < expected.size(); ++i)
    {
        signal += expected[i] * expected[i];
        residual += (expected[i] - measured[i]) * (expected[i] - measured[i]);
    }
    // An exact match would mean the logarithm of 0, so it returns -400 dB instead. The limit of
    // -100 dB used below allows an error of about 1/100000 of the signal's amplitude.
    return residual == 0.0 ? -400.0 : 10.0 * std::log10(residual / signal);
}
} // namespace

TEST(DynamicsGainComputer, TheCompressorBandNullsAgainstThePlainCurveForEachSetting)
{
    const Case cases[] = {
        {"both sections, linked", make(2.0f, 4.0f, 1.0f, 6.0f)},
        {"both sections, unlinked", make(2.0f, 4.0f, 0.0f, 6.0f)},
        {"half linked", make(3.0f, 2.0f, 0.5f, 12.0f)},
        {"no knee", make(2.0f, 8.0f, 1.0f, 0.0f)},
        {"ratios of 1 (no slope)", make(1.0f, 1.0f, 1.0f, 6.0f)},
        {"upward flat, downward compressing", make(1.0f, 3.0f, 0.0f, 6.0f)},
        {"upward off", make(2.0f, 4.0f, 0.25f, 6.0f, true)},
        {"downward off", make(2.0f, 4.0f, 1.0f, 6.0f, false, true)},
        {"bypassed", make(2.0f, 4.0f, 1.0f, 6.0f, false, false, 1)},
    };
    constexpr int length = 24000;
    for (const auto& c : cases)
    {
        QXVDualCompressor band;
        band.prepare(rate, 512.0f);
        band.settings = c.settings;
        band.applySettings(true);
        const auto& s = c.settings;
        PlainSection up(QXVDynamicsHQ::upward, 0.0f, s.releaseTime, s.upwardThreshold, s.upwardRatio,
                        s.channelLink, s.maximumUpwardGain, s.kneeWidth, 3);
        PlainSection down(QXVDynamicsHQ::downward, s.attackTime, s.releaseTime, s.downwardThreshold,
                          s.downwardRatio, s.channelLink, 0.0f, s.kneeWidth, 3);
        const double makeup = std::pow(10.0, s.makeupDecibels / 20.0);

        std::vector<double> expected[2];
        std::vector<float> measured[2];
        for (int n = 0; n < length; ++n)
        {
            float l = 0.0f, r = 0.0f;
            input(n, l, r);
            double gl = 0.0, gr = 0.0;
            // Bypassing removes the gains of both sections but not the makeup, which is still
            // applied to the expected output below.
            if (s.bypassed == 0)
            {
                double ul = 0.0, ur = 0.0, dl = 0.0, dr = 0.0;
                if (!s.upwardDisabled)
                    up.gains(l, r, ul, ur);
                if (!s.downwardDisabled)
                    down.gains(l, r, dl, dr);
                // Both sections measure the same unprocessed sample, and their gains add in dB,
                // which multiplies them as factors.
                gl = ul + dl;
                gr = ur + dr;
            }
            // The expected samples have to be stored before processSample, which overwrites l and
            // r in place.
            expected[0].push_back(l * std::pow(10.0, gl / 20.0) * makeup);
            expected[1].push_back(r * std::pow(10.0, gr / 20.0) * makeup);
            band.processSample(l, r);
            measured[0].push_back(l);
            measured[1].push_back(r);
        }
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_LT(nullDecibels(expected[ch], measured[ch]), -100.0) << c.name << ", channel " << ch;
    }
}

TEST(DynamicsGainComputer, ASingleComputersGainsFollowThePlainCurve)
{
    struct Single
    {
        int mode;
        float ratio, link, knee, threshold, maximumGain;
        int detectorMode;
    };
    // The distortion's squash at rest (ratio 1) and squashing, and downward computers.
    const Single cases[] = {{QXVDynamicsHQ::upward, 1.0f, 1.0f, 48.0f, -24.0f, 48.0f, 2},
                            {QXVDynamicsHQ::upward, 4.0f, 0.5f, 24.0f, -12.0f, 48.0f, 2},
                            {QXVDynamicsHQ::downward, 3.0f, 0.0f, 6.0f, -20.0f, 0.0f, 3},
                            {QXVDynamicsHQ::downward, 1.0f, 0.0f, 0.0f, -20.0f, 0.0f, 1}};
    for (const auto& c : cases)
    {
        QXVDynamicsHQ computer;
        computer.prepare(rate, 512.0f);
        // Both sides get the same numbers. The knee of 48 dB around -24 spans -48 to 0 dB and the
        // one of 24 dB around -12 spans -24 to 0, so the tone's levels pass through the curved
        // part and below it.
        computer.setParameters(c.mode, 0.0f, 0.005f, c.threshold, c.ratio, c.link, c.maximumGain, c.knee,
                               c.detectorMode, true);
        PlainSection plain(c.mode, 0.0f, 0.005f, c.threshold, c.ratio, c.link, c.maximumGain, c.knee,
                           c.detectorMode);
        double worst = 0.0;
        for (int n = 0; n < 24000; ++n)
        {
            float l = 0.0f, r = 0.0f;
            input(n, l, r);
            double el = 0.0, er = 0.0;
            plain.gains(l, r, el, er);
            float gl = 0.0f, gr = 0.0f;
            computer.process(l, r, gl, gr);
            // One worst error covers both channels and all samples, so a slip in the smoothing at
            // any change of level counts, not only the settled gain.
            worst = std::max({worst, std::abs(gl - el), std::abs(gr - er)});
        }
        // Gains in dB: a thousandth of a dB is far below anything audible.
        EXPECT_LT(worst, 1.0e-3) << "mode " << c.mode << ", ratio " << c.ratio << ", link " << c.link;
    }
}
