// End to end: the synth node's oscilloscope captures nothing until a viewer
// shows it, then traces a held note's waveform: its period and its level as
// measured on the rendered output.

#include "VoiceRenderRig.h"

#include "dsp/analysis/QXVOscilloscope.h"

#include <juce_gui_basics/juce_gui_basics.h>

using namespace tessaly::test::voice;

TEST(SynthScope, AShownScopeTracesAHeldNote)
{
    Rig rig;
    auto& scope = rig.synth().getOscilloscope();
    EXPECT_EQ(scope.getFrameLength(), 2229);
    rig.noteOn(69);
    rig.render(4096);
    EXPECT_EQ(scope.getNumPointsWritten(), 0) << "nobody looks";

    juce::Component viewer;
    scope.setViewerActive(&viewer, true);
    rig.clearOutput();
    rig.render(8192);
    ASSERT_GE(scope.getNumReady(), scope.getFrameLength());
    scope.readSamples({0, 0, 200, 100});
    const auto& points = scope.getLastPoints();
    ASSERT_EQ(points.size(), 200u);

    // 440 Hz at 48 kHz is 109.09 samples a period; at 11 points a pixel that
    // is 9.92 px, so 200 px hold about 20 rising crossings of the middle.
    int crossings = 0;
    for (size_t i = 1; i < points.size(); ++i)
        crossings += points[i - 1].y > 50.0f && points[i].y <= 50.0f;
    EXPECT_NEAR(crossings, 20, 1);

    // The trace's swing is the output's mono peak times the display gain,
    // less the averaging of 11 points (a factor sin(11 pi / P) / (11 sin(pi / P))).
    const float peak = std::max(rig.maxAbs(0, 0, rig.out[0].size()), rig.maxAbs(1, 0, rig.out[1].size()));
    ASSERT_GT(peak, 0.01f);
    const double period = 48000.0 / 440.0;
    const double averaging = std::sin(11.0 * juce::MathConstants<double>::pi / period) /
                             (11.0 * std::sin(juce::MathConstants<double>::pi / period));
    const auto [low, high] =
        std::minmax_element(points.begin(), points.end(), [](auto a, auto b) { return a.y < b.y; });
    const double swing = (high->y - low->y) / 100.0; // 50 x gain x (v_max - v_min) / 100
    EXPECT_NEAR(swing, peak * 2.1213202 * averaging, 0.05 * peak * 2.1213202);
}
