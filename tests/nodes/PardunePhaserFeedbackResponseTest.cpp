// The phaser's drawn curve with feedback on, straight and crossed, against
// the impulse response the node renders: the curve follows the loop as the
// audio runs it (the memory mixes the chain's output with the averaged one).

#include "nodes/EffectNodeTestRig.h"
#include "nodes/QXVPardunePhaserNode.h"
#include "support/AudioMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

using namespace tessaly::test;
using Node = QXVPardunePhaserNode;
using Row = Node::Row;

namespace
{
struct PhaserEngine : EffectEngine<Node>
{
    PhaserEngine() : EffectEngine(61) {}
};

// Sums the response against one rotating phasor, a single Fourier term at a freely chosen
// frequency, so the probes need not fall on FFT bins. The divisor 48000 must match the rate the
// node is prepared with: 1000 Hz turns the phasor by 2 pi / 48 per sample.
double magnitudeAt(const std::vector<float>& response, double frequency)
{
    std::complex<double> sum = 0.0;
    const double w = -2.0 * juce::MathConstants<double>::pi * frequency / 48000.0;
    for (size_t i = 0; i < response.size(); ++i)
        sum += static_cast<double>(response[i]) * std::polar(1.0, w * static_cast<double>(i));
    return std::abs(sum);
}
} // namespace

TEST(PardunePhaserFeedbackResponse, TheCurveFollowsTheLoopStraightAndCrossed)
{
    const double probes[] = {60.0, 100.0, 300.0, 700.0, 1000.0, 1500.0, 3000.0, 6000.0, 10000.0, 16000.0};
    for (const int mode : {0, 1, 2, 6})
        for (const bool crossed : {false, true})
            for (const float feedback : {0.5f, 0.85f, -0.6f})
            {
                SCOPED_TRACE(juce::String(mode) + (crossed ? " crossed " : " straight ") +
                             juce::String(feedback));
                PhaserEngine e;
                auto& node = e.prepared(0, 48000.0, 512);
                setState(node, "ModBypass", true);
                setState(node, "PhaserMode", mode);
                setState(node, "NumberOfNotches", 6);
                setState(node, "CrossFeedbackActive", crossed);
                setPlain(node, Row::feedback, feedback);
                setPlain(node, Row::dryWet, 1.0f);
                setPlain(node, Row::centerFreq, 1000.0f);
                // Silence lets the settings glide to their targets before the impulse; otherwise
                // the response would mix moving filters with the final curve.
                render(node, std::vector<float>(8192, 0.0f));
                // 32768 samples, about 0.68 s, leave room for the loop to die away, since a cut
                // tail would falsify the sum.
                std::vector<float> impulse(1 << 15, 0.0f);
                impulse[0] = 0.5f;
                auto out = render(node, impulse);
                // The impulse was 0.5 high, so doubling gives the response to a unit impulse.
                for (auto* channel : {&out.left, &out.right})
                    for (auto& v : *channel)
                        v *= 2.0f;
                for (const double f : probes)
                {
                    float left = 0.0f;
                    // One call yields both channels: the right is returned, the left written
                    // through the reference.
                    const float right = node.getMagnitudeResponse(static_cast<float>(f), left);
                    const double measuredLeft = measure::toDecibels(magnitudeAt(out.left, f));
                    const double measuredRight = measure::toDecibels(magnitudeAt(out.right, f));
                    // Near a notch a tiny absolute error is many decibels, so points at or below
                    // -30 dB (a magnitude of about 0.032) are not compared.
                    if (measuredLeft > -30.0)
                    {
                        EXPECT_NEAR(measure::toDecibels(left), measuredLeft, 0.1) << f;
                    }
                    if (measuredRight > -30.0)
                    {
                        EXPECT_NEAR(measure::toDecibels(right), measuredRight, 0.1) << f;
                    }
                }
            }
}
