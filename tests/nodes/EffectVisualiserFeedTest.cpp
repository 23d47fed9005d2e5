// The effect nodes' analysers and the distortion's scope, fed by the effect
// frame: nothing while nobody looks, the input before the effect and the
// output after the output stage (measured through a known EQ boost), the
// shifter's tilt and display gain, the distortion's trace after its output
// gain, the axes each spectrum is laid out on, no allocation on the audio
// thread, and the EQ re-prepared at changing rates while a viewer draws and
// blocks run.

#include "TessalyAudioProcessor.h"
#include "constants/QXVEffectKeys.h"
#include "dsp/effects/VelkorEQCurves.h"
#include "graph/QXVAudioGraphManager.h"
#include "graph/QXVProcessorGroup.h"
#include "nodes/EffectNodeTestRig.h"
#include "nodes/QXVDorrelFilterNode.h"
#include "nodes/QXVGraddoShifterNode.h"
#include "nodes/QXVMultiJorvinDistortionNode.h"
#include "nodes/QXVPardunePhaserNode.h"
#include "nodes/QXVQuillaneCompressorNode.h"
#include "nodes/QXVVelkorEQNode.h"
#include "support/AudioMeasure.h"
#include "support/MessageLoop.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace tessaly::test;

namespace
{
constexpr double rate = 48000.0;
constexpr double bin20Hz = 20.0 * 48000.0 / 4096.0; // 234.375 Hz
const juce::Rectangle<int> testArea{0, 0, 500, 200};

template <typename Predicate> bool waitFor(Predicate done, int milliseconds = 3000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Renders the signal in 512-sample blocks, each only once every analyser's
// ring has room for it (so nothing is dropped), then waits until the rings
// are drained and every analyser has analysed at least four more windows.
Stereo renderFed(QXVEngineNode& node, const std::vector<QXVFrequencyAnalyzer*>& analysers,
                 const std::vector<float>& signal)
{
    std::vector<long long> hopsBefore;
    for (auto* a : analysers)
        hopsBefore.push_back(a->getNumHops());
    Stereo out;
    for (size_t start = 0; start < signal.size(); start += 512)
    {
        for (auto* a : analysers)
            EXPECT_TRUE(waitFor([a] { return a->getNumReady() + 512 <= a->getRingLength(); }));
        const auto end = std::min(signal.size(), start + 512);
        const std::vector<float> block(signal.begin() + static_cast<long>(start),
                                       signal.begin() + static_cast<long>(end));
        const auto rendered = render(node, block);
        out.left.insert(out.left.end(), rendered.left.begin(), rendered.left.end());
        out.right.insert(out.right.end(), rendered.right.begin(), rendered.right.end());
    }
    for (size_t i = 0; i < analysers.size(); ++i)
    {
        auto* a = analysers[i];
        EXPECT_TRUE(waitFor(
            [&] { return a->getNumReady() < a->getWindowSize() && a->getNumHops() >= hopsBefore[i] + 4; }));
    }
    return out;
}

// The level in dB of the outline's point holding bin `bin` on the test area
// (the analyser's level range over 200 px).
double levelAtBin(const QXVFrequencyAnalyzer& analyser, int bin)
{
    const double low = analyser.minDb.load(), high = analyser.maxDb.load();
    const auto points = analyser.getPoints();
    for (size_t m = 0; m < points.y.size(); ++m)
        if (points.firstBin[m] <= bin && bin < points.firstBin[m] + points.binCount[m])
        {
            EXPECT_EQ(points.binCount[m], 1) << "bin " << bin << " shares its point";
            return low + (200.0 - points.y[m]) * (high - low) / 200.0;
        }
    ADD_FAILURE() << "no point holds bin " << bin;
    return 0.0;
}

double toneDb(const Stereo& out, double frequency)
{
    const auto end = out.left.size();
    const auto begin = end / 2;
    return measure::toDecibels(std::max(measure::toneAmplitude(out.left, begin, end, frequency, rate),
                                        measure::toneAmplitude(out.right, begin, end, frequency, rate)));
}

struct Viewer
{
    explicit Viewer(std::vector<QXVFrequencyAnalyzer*> shown) : analysers(std::move(shown))
    {
        for (auto* a : analysers)
            a->setDisplayArea(&component, testArea, true);
    }
    ~Viewer()
    {
        for (auto* a : analysers)
            a->removeViewer(&component);
    }
    juce::Component component;
    std::vector<QXVFrequencyAnalyzer*> analysers;
};

// Every analyser (and scope) a node feeds: nothing while nobody views it,
// blocks once a viewer shows it, and nothing again once it is hidden.
template <typename Node>
void checkFeedsFollowViewers(int module, std::function<std::vector<QXVFrequencyAnalyzer*>(Node&)> analysersOf,
                             const char* name)
{
    SCOPED_TRACE(name);
    EffectEngine<Node> e(module);
    auto& node = e.prepared(0, rate, 512);
    const auto analysers = analysersOf(node);
    const auto tone = sineWave(bin20Hz, rate, 8192, 0.5);
    render(node, tone);
    for (auto* a : analysers)
    {
        EXPECT_FALSE(a->isThreadRunning());
        EXPECT_EQ(a->getNumPushes(), 0);
    }
    std::vector<long long> pushes;
    {
        Viewer viewer(analysers);
        render(node, tone);
        for (auto* a : analysers)
        {
            EXPECT_TRUE(a->isThreadRunning());
            EXPECT_GT(a->getNumPushes(), 0);
            pushes.push_back(a->getNumPushes());
        }
    }
    render(node, tone);
    for (size_t i = 0; i < analysers.size(); ++i)
    {
        EXPECT_FALSE(analysers[i]->isThreadRunning());
        EXPECT_EQ(analysers[i]->getNumPushes(), pushes[i]) << "fed while hidden";
    }
}

template <typename Node> std::vector<QXVFrequencyAnalyzer*> pairOf(Node& node)
{
    return {&node.getAnalyserPair().getInput(), &node.getAnalyserPair().getOutput()};
}
} // namespace

TEST(EffectVisualisers, EachOwnerFeedsOnlyWhileAViewerShowsItsAnalysers)
{
    checkFeedsFollowViewers<QXVQuillaneCompressorNode>(63, pairOf<QXVQuillaneCompressorNode>, "compressor");
    checkFeedsFollowViewers<QXVDorrelFilterNode>(58, pairOf<QXVDorrelFilterNode>, "filter");
    checkFeedsFollowViewers<QXVVelkorEQNode>(59, pairOf<QXVVelkorEQNode>, "EQ");
    checkFeedsFollowViewers<QXVPardunePhaserNode>(61, pairOf<QXVPardunePhaserNode>, "phaser");
    checkFeedsFollowViewers<QXVMultiJorvinDistortionNode>(
        60,
        [](QXVMultiJorvinDistortionNode& n) { return std::vector<QXVFrequencyAnalyzer*>{&n.getAnalyser()}; },
        "distortion");
    checkFeedsFollowViewers<QXVGraddoShifterNode>(
        64, [](QXVGraddoShifterNode& n) { return std::vector<QXVFrequencyAnalyzer*>{&n.getAnalyser()}; },
        "shifter");
}

// A +6 dB peak band at the tone and an output gain of -12 dB: the input
// analyser reads the tone as it arrives (0 dBFS: -6.02 dB through the Hann
// window) and the output analyser reads it changed by the gain measured on
// the rendered audio.
// Each spectrum is laid out on the axes of the view that draws it: the
// filter's response from 6 Hz, the EQ's editor from 10 Hz, the distortion's
// band widget up to 20 kHz, the shifter's band-pass display from 19 Hz to
// 22.05 kHz; a frequency lands at the x that axis gives it, and the levels
// span the node's range.
namespace
{
template <typename Node>
void checkAxes(int module, std::function<std::vector<QXVFrequencyAnalyzer*>(Node&)> analysersOf, float lowHz,
               float highHz, float lowDb, float highDb, const char* name)
{
    SCOPED_TRACE(name);
    EffectEngine<Node> e(module);
    auto& node = e.prepared(0, rate, 512);
    for (auto* a : analysersOf(node))
    {
        Viewer viewer({a});
        EXPECT_EQ(a->minDb.load(), lowDb);
        EXPECT_EQ(a->maxDb.load(), highDb);
        const double binHz = rate / a->getFftSize();
        EXPECT_EQ(a->getNumAnalysedBins(),
                  std::min(a->getFftSize() / 2, static_cast<int>(std::ceil(highHz / binHz))));
        const auto points = a->getPoints();
        ASSERT_GT(points.x.size(), 100u);
        for (size_t m = 0; m < points.x.size(); ++m)
        {
            const auto f = static_cast<float>(points.firstBin[m] * binHz);
            const float expected =
                QXVFrequencyAnalyzer::frequencyToX(f, lowHz, highHz, static_cast<float>(testArea.getWidth()));
            ASSERT_NEAR(points.x[m], expected, 1.0e-3f) << "bin " << points.firstBin[m];
        }
    }
}
} // namespace

TEST(EffectVisualisers, EachSpectrumIsLaidOutOnTheAxesOfItsView)
{
    const auto single = [](auto& node) { return std::vector<QXVFrequencyAnalyzer*>{&node.getAnalyser()}; };
    checkAxes<QXVDorrelFilterNode>(58, pairOf<QXVDorrelFilterNode>, 6.0f, 22000.0f, -96.0f, 6.0f, "filter");
    checkAxes<QXVVelkorEQNode>(59, pairOf<QXVVelkorEQNode>, 10.0f, 22000.0f, -96.0f, 6.0f, "EQ");
    checkAxes<QXVQuillaneCompressorNode>(63, pairOf<QXVQuillaneCompressorNode>, 20.0f, 22000.0f, -96.0f, 6.0f,
                                         "compressor");
    checkAxes<QXVPardunePhaserNode>(61, pairOf<QXVPardunePhaserNode>, 20.0f, 20000.0f, -96.0f, 6.0f,
                                    "phaser");
    checkAxes<QXVMultiJorvinDistortionNode>(60, single, 20.0f, 20000.0f, -80.0f, 12.0f, "distortion");
    checkAxes<QXVGraddoShifterNode>(64, single, 19.0f, 22050.0f, -72.0f, 6.0f, "shifter");
}

TEST(EffectVisualisers, TheEQsPairReadsTheToneBeforeAndAfterTheEffect)
{
    EffectEngine<QXVVelkorEQNode> e(59);
    auto& node = e.prepared(0, rate, 512);
    setPlain(node, QXVVelkorEQNode::Row::wetDry, 1.0f);
    setPlain(node, QXVVelkorEQNode::Row::outputGain, -12.0f);
    node.setPointGroups({eq::single(eq::xOf(bin20Hz), eq::yOf(6.0, 18.0))}, 1, -1);
    const auto tone = sineWave(bin20Hz, rate, 48000, 1.0);
    render(node, tone); // the filter and ramps settle before anyone looks

    auto& pair = node.getAnalyserPair();
    Viewer viewer({&pair.getInput(), &pair.getOutput()});
    const auto out = renderFed(node, viewer.analysers, tone);
    const double measuredChange = toneDb(out, bin20Hz);
    ASSERT_NEAR(measuredChange, 6.0 - 12.0, 1.0) << "the band and the gain as set";

    const double inputDb = levelAtBin(pair.getInput(), 20);
    const double outputDb = levelAtBin(pair.getOutput(), 20);
    EXPECT_NEAR(inputDb, -6.02, 0.3);
    EXPECT_NEAR(outputDb - inputDb, measuredChange, 0.5);
}

// Dry only, so the output is the tone itself (measured): the shifter's
// analyser adds +1.5 dB per octave above bin 1 and the node's display gain,
// sin(pi/2 x Feedback / 1.5) (Feedback 0.75: -3.01 dB).
TEST(EffectVisualisers, TheShiftersAnalyserCarriesItsTiltAndDisplayGain)
{
    EffectEngine<QXVGraddoShifterNode> e(64);
    auto& node = e.prepared(0, rate, 512);
    setPlain(node, QXVGraddoShifterNode::Row::dryWet, 0.0f);
    setPlain(node, QXVGraddoShifterNode::Row::feedback, 0.75f);
    const auto tone = sineWave(bin20Hz, rate, 48000, 0.25);
    render(node, tone);

    auto& analyser = node.getAnalyser();
    Viewer viewer({&analyser});
    const auto out = renderFed(node, viewer.analysers, tone);
    const double displayGainDb =
        20.0 * std::log10(std::sin(juce::MathConstants<double>::halfPi * 0.75 / 1.5));
    const double expected = toneDb(out, bin20Hz) - 6.02 + 1.5 * std::log2(20.0) + displayGainDb;
    EXPECT_NEAR(analyser.displayGain.load(), std::pow(10.0, displayGainDb / 20.0), 1e-5);
    EXPECT_NEAR(levelAtBin(analyser, 20), expected, 0.5);
}

// The distortion's trace is its output after the output gain: the swing of
// the drawn waveform is the rendered output's (display gain 1), with the
// output gain at 0 dB and at -12 dB.
TEST(EffectVisualisers, TheDistortionsScopeShowsItsOutputAfterTheOutputGain)
{
    for (const float outputGain : {0.0f, -12.0f})
    {
        SCOPED_TRACE(outputGain);
        EffectEngine<QXVMultiJorvinDistortionNode> e(60);
        auto& node = e.prepared(0, rate, 512);
        setPlain(node, QXVEffectNode::outputGainRow, outputGain);
        auto& scope = node.getOscilloscope();
        EXPECT_EQ(scope.displayGain.load(), 1.0f);
        EXPECT_EQ(scope.getFrameLength(), 2229);
        const auto tone = sineWave(100.0, rate, 16384, 0.5);
        render(node, tone);
        EXPECT_EQ(scope.getNumPointsWritten(), 0) << "nobody looks";

        juce::Component viewer;
        scope.setViewerActive(&viewer, true);
        const auto out = render(node, tone);
        ASSERT_GE(scope.getNumReady(), scope.getFrameLength());
        scope.readSamples({0, 0, 200, 100});
        const auto& points = scope.getLastPoints();
        ASSERT_EQ(points.size(), 200u);

        float low = 0.0f, high = 0.0f;
        for (size_t i = out.left.size() / 2; i < out.left.size(); ++i)
        {
            const float mono = 0.5f * (out.left[i] + out.right[i]);
            low = std::min(low, mono);
            high = std::max(high, mono);
        }
        ASSERT_GT(high - low, 0.005f);
        const auto [top, bottom] =
            std::minmax_element(points.begin(), points.end(), [](auto a, auto b) { return a.y < b.y; });
        // 11 points a pixel average the waveform a little (under 0.1 % at 100 Hz).
        const double swing = (bottom->y - top->y) / 50.0;
        EXPECT_NEAR(swing, high - low, 0.05 * (high - low));
        scope.removeViewer(&viewer);
    }
}

// With viewers on the pair, the EQ's blocks allocate nothing.
TEST(EffectVisualisers, FeedingAllocatesNothing)
{
    EffectEngine<QXVVelkorEQNode> e(59);
    auto& node = e.prepared(0, rate, 512);
    auto& pair = node.getAnalyserPair();
    Viewer viewer({&pair.getInput(), &pair.getOutput()});
    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    const auto tone = sineWave(bin20Hz, rate, 512, 0.5);
    const long long pushesBefore = pair.getOutput().getNumPushes();
    {
        ScopedAllocationCount count;
        for (int block = 0; block < 64; ++block)
        {
            for (int c = 0; c < 2; ++c)
                std::copy(tone.begin(), tone.end(), buffer.getWritePointer(c));
            node.processBlock(buffer, midi);
        }
        EXPECT_EQ(count.count(), 0u);
    }
    EXPECT_GT(pair.getOutput().getNumPushes(), pushesBefore);
}

// prepare at alternating rates, 200 times, while a viewer draws both
// analysers at every step and a render thread runs blocks: the analysers
// follow the rate, nothing crashes, the render thread allocates nothing, and
// the outline is drawn again after the last prepare.
TEST(EffectVisualisers, TheEQReprepares200TimesWhileViewedAndRendering)
{
    EffectEngine<QXVVelkorEQNode> e(59);
    auto& node = e.prepared(0, rate, 512);
    auto& pair = node.getAnalyserPair();
    Viewer viewer({&pair.getInput(), &pair.getOutput()});

    std::atomic<bool> running{true};
    std::atomic<long long> renderAllocations{0};
    std::atomic<int> blocks{0};
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> buffer(2, 512);
            juce::MidiBuffer midi;
            const auto tone = sineWave(bin20Hz, rate, 512, 0.5);
            ScopedAllocationCount count;
            while (running.load())
            {
                for (int c = 0; c < 2; ++c)
                    std::copy(tone.begin(), tone.end(), buffer.getWritePointer(c));
                node.processBlock(buffer, midi);
                blocks.fetch_add(1);
                std::this_thread::yield();
            }
            renderAllocations = static_cast<long long>(count.count());
        });

    juce::Image canvas(juce::Image::ARGB, testArea.getWidth(), testArea.getHeight(), true);
    const double rates[] = {44100.0, 48000.0, 96000.0};
    for (int i = 0; i < 200; ++i)
    {
        const double r = rates[i % 3];
        {
            const juce::ScopedLock lock(node.getCallbackLock());
            node.prepareToPlay(r, 512);
        }
        for (auto* a : viewer.analysers)
        {
            ASSERT_EQ(a->getSampleRate(), r);
            a->setDisplayArea(&viewer.component, testArea, true);
        }
        juce::Graphics g(canvas);
        pair.getInput().drawSpectrum(g, juce::Colours::white);
        pair.getOutput().drawSpectrum(g, juce::Colours::white);
    }
    const int blocksAfterPrepares = blocks.load();
    EXPECT_TRUE(waitFor([&] { return blocks.load() > blocksAfterPrepares + 50; }));
    EXPECT_TRUE(waitFor([&] { return !pair.getOutput().getPath().isEmpty(); }));
    running = false;
    audio.join();
    EXPECT_EQ(renderAllocations.load(), 0);
    EXPECT_TRUE(pair.getInput().isThreadRunning());
}

// Through the processor: the EQ in slot 0 feeds its viewed pair while a note
// sounds through it, and feeds nothing once bypassed (the graph no longer
// calls it) or, after the note, once it rests on silence.
TEST(EffectVisualisers, ABypassedOrRestingEQFeedsNothing)
{
    EffectEngine<QXVVelkorEQNode> e(59);
    auto& processor = e.processor;
    auto& graph = *processor.getAudioGraphManager();
    processor.prepareToPlay(rate, 512);
    // The EQ selected in slot A, which wires it into the signal path.
    auto* slot = graph.getProcessorGroup(QXVProcessorGroupIds::firstEffectSlot);
    slot->setActiveSlot(4);
    slot->setBypassed(false);
    ASSERT_EQ(slot->getSelectedNodeModuleNumber(), 59);
    runMessageLoopFor(50);
    auto& node = e.effect(0);
    auto& pair = node.getAnalyserPair();
    Viewer viewer({&pair.getInput(), &pair.getOutput()});

    juce::AudioBuffer<float> buffer(2, 512);
    const auto blocks = [&](int count, const std::vector<juce::MidiMessage>& first = {})
    {
        for (int b = 0; b < count; ++b)
        {
            juce::MidiBuffer midi;
            if (b == 0)
                for (const auto& m : first)
                    midi.addEvent(m, 0);
            buffer.clear();
            processor.processBlock(buffer, midi);
        }
    };
    blocks(40, {juce::MidiMessage::noteOn(1, 57, 0.8f)});
    const long long sounding = pair.getOutput().getNumPushes();
    ASSERT_GT(sounding, 0) << "the slot's EQ is in the signal path";

    graph.setNodeBypassed(59, true);
    runMessageLoopFor(50);
    const long long bypassed = pair.getOutput().getNumPushes();
    blocks(20);
    EXPECT_EQ(pair.getOutput().getNumPushes(), bypassed);

    graph.setNodeBypassed(59, false);
    runMessageLoopFor(50);
    blocks(1, {juce::MidiMessage::noteOff(1, 57)});
    // The voice's release and the EQ's tail die away, and the node rests.
    long long last = -1;
    for (int b = 0; b < 2000 && pair.getOutput().getNumPushes() != last; b += 50)
    {
        last = pair.getOutput().getNumPushes();
        blocks(50);
    }
    EXPECT_TRUE(node.isSilentForSilentInput());
    const long long resting = pair.getOutput().getNumPushes();
    blocks(20);
    EXPECT_EQ(pair.getOutput().getNumPushes(), resting);
}
