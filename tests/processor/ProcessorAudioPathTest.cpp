// The processor's audio path around the graph: oversampling with MIDI kept in
// time, the internal block size, latency reporting, the delay-compensated
// bypass, the output clamp, the audible-time count and a mono host output.

#include "managers/analytics/QXVAnalyticsManager.h"
#include "managers/session/QXVMessageManager.h"
#include "processor/QXVOversamplingLatency.h"
#include "support/AudioMeasure.h"
#include "support/ProcessorRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tessaly::test;
using AudioMode = TestProcessor::AudioMode;

namespace
{

// A channel of -1 puts the impulse on all channels. The position is absolute in the host's stream,
// not an offset in a block, so the block lengths of a run don't move it.
std::function<float(int, juce::int64)> impulseAt(juce::int64 position, int channel = -1)
{
    return [position, channel](int ch, juce::int64 p)
    { return (p == position && (channel < 0 || ch == channel)) ? 1.0f : 0.0f; };
}

// The phase comes from the absolute position, in double precision, so the tone has no seams at
// block edges. The function keeps no state: a test can call it again later and compare the output
// with exactly the same values.
std::function<float(int, juce::int64)> sine(double frequency, double sampleRate, float amplitude)
{
    return [=](int, juce::int64 p)
    {
        return amplitude * static_cast<float>(std::sin(2.0 * juce::MathConstants<double>::pi * frequency *
                                                       static_cast<double>(p) / sampleRate));
    };
}

std::function<float(int, juce::int64)> constant(float value)
{
    return [value](int, juce::int64) { return value; };
}

// Samples the node processed during each host block of a run.
std::vector<juce::int64> samplesPerHostBlock(ProcessorRig& rig, int numBlocks, int blockSize)
{
    std::vector<juce::int64> result;
    for (int b = 0; b < numBlocks; ++b)
    {
        // The node counts samples at the graph's rate, so a host block of 512 at four times
        // oversampling adds 2048.
        const auto before = rig.node.streamPosition.load();
        rig.host.runBlock(blockSize);
        result.push_back(rig.node.streamPosition.load() - before);
    }
    return result;
}

// The delay of an impulse through the whole processor, measured at its output.
long measureImpulseDelay(ProcessorRig& rig, juce::int64 impulsePosition, juce::int64 length)
{
    // The impulse must lie between the host's current position and the end of the run. Otherwise
    // the capture holds no impulse and the index of its peak says nothing about the delay.
    rig.host.input = impulseAt(impulsePosition);
    const auto start = rig.host.getPosition();
    const auto capture = rig.host.run(length);
    const long peakIndex = measure::indexOfPeak(capture[0]);
    // Capture indices start at zero wherever the host's stream stands, so the start is added back.
    // A run from 4608 with the impulse at 4708 and the peak at index 300 gives a delay of 200.
    return static_cast<long>(start + peakIndex - impulsePosition);
}
//==============================================================================
// Oversampling: the graph's rate and block length, and audio through it.

struct GraphRateCase
{
    // The setting is an exponent, the factor its power of two: 0, 1 and 2 stand for 1, 2 and 4
    // times the host's rate.
    int oversampling;
    int expectedFactor;
};

class OversamplingGraphRate : public ::testing::TestWithParam<GraphRateCase>
{
};

TEST_P(OversamplingGraphRate, GraphRunsAtTheOversampledRateAndLength)
{
    const auto param = GetParam();
    ProcessorRig rig({44100.0, 512, 0, param.oversampling});

    EXPECT_DOUBLE_EQ(rig.node.preparedRate.load(), 44100.0 * param.expectedFactor);
    // The count must match for each host block, not just in total: the graph may not hold samples
    // back for a later block.
    for (const auto samples : samplesPerHostBlock(rig, 4, 512))
        EXPECT_EQ(samples, 512 * param.expectedFactor);
    // One host block may reach the node as several shorter calls, so only the upper bound is fixed
    // here.
    for (const auto& call : rig.node.getProcessCalls())
        EXPECT_LE(call.numSamples, rig.node.preparedBlockSize.load());
}

INSTANTIATE_TEST_SUITE_P(Factors, OversamplingGraphRate,
                         ::testing::Values(GraphRateCase{0, 1}, GraphRateCase{1, 2}, GraphRateCase{2, 4}));

class OversamplingAudio : public ::testing::TestWithParam<int>
{
};

TEST_P(OversamplingAudio, SineKeepsItsFrequencyAndLevel)
{
    const double rate = 48000.0;
    ProcessorRig rig({rate, 512, 0, GetParam()});
    rig.host.input = sine(1000.0, rate, 0.5f);

    // The measured window of 12288 samples holds whole periods of all the probed tones: 256 of
    // 1000 Hz (48 samples each), 128 of 500 Hz, 768 of 3000 Hz. The main tone therefore doesn't
    // spill into its neighbours. A change of rate, window or frequency has to keep this.
    const auto capture = rig.host.run(16384);
    // Past the filters' settling.
    const size_t begin = 4096, end = 16384;
    for (int ch = 0; ch < 2; ++ch)
    {
        const double tone =
            measure::toneAmplitude(capture[static_cast<size_t>(ch)], begin, end, 1000.0, rate);
        EXPECT_NEAR(measure::toDecibels(tone / 0.5), 0.0, 0.1) << "channel " << ch;
        // All of the energy is at the tone: nothing at its neighbours or harmonics.
        for (const double other : {500.0, 1500.0, 2000.0, 3000.0})
            EXPECT_LT(measure::toneAmplitude(capture[static_cast<size_t>(ch)], begin, end, other, rate),
                      0.5 * 1.0e-3)
                << "channel " << ch << " at " << other << " Hz";
        // The level over all frequencies, about 0.354 for an amplitude of 0.5. It covers energy at
        // frequencies that the loop above doesn't probe.
        EXPECT_NEAR(measure::rms(capture[static_cast<size_t>(ch)], begin, end), 0.5 / std::sqrt(2.0), 0.005);
    }
}

TEST_P(OversamplingAudio, ImpulseIsDelayedByTheReportedLatency)
{
    ProcessorRig rig({48000.0, 512, 0, GetParam()});
    const long delay = measureImpulseDelay(rig, 1000, 4096);
    // Compares two conditions: no delay at all without oversampling, and some delay with it. A
    // processor that bypassed its filters would fail in the second case.
    EXPECT_EQ(delay == 0, GetParam() == 0);
    // The oversampler's delay is fractional; the reported one is rounded.
    EXPECT_NEAR(delay, rig.processor.getReportedLatency(), 1);
}

INSTANTIATE_TEST_SUITE_P(Factors, OversamplingAudio, ::testing::Values(0, 1, 2));

TEST(OversamplingLatencyHalves, AddUpToTheEnginesTotalLatency)
{
    for (int stages = 1; stages <= 3; ++stages)
    {
        // A separate engine serves as the reference. Its second argument is the exponent too, so
        // three stages mean eight times the rate. The comparison with the processor below holds
        // only while both use the same filter type and quality flag.
        juce::dsp::Oversampling<float> engine(2, static_cast<size_t>(stages),
                                              juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple,
                                              false);
        engine.initProcessing(512);
        const auto halves = QXVOversamplingLatency::forFirEquiripple(stages);
        EXPECT_NEAR(halves.total(), engine.getLatencyInSamples(), 1.0e-3) << stages << " stages";
        EXPECT_GT(halves.up, 0.0);
        EXPECT_GT(halves.down, 0.0);

        ProcessorRig rig({48000.0, 512, 0, stages});
        const auto& os = rig.processor.getOversampling();
        // The processor works with whole-sample latencies for the two directions. Each loses a
        // fraction against the engine, so their sum may miss the fractional total by up to one
        // sample.
        EXPECT_LE(std::abs(os.upLatency + os.downLatency - engine.getLatencyInSamples()), 1.0) << stages;
    }
}

//==============================================================================
// MIDI around the oversampled graph. Audio impulses sent along with the events
// show where in time the events belong.

TEST(OversamplingMidi, WithoutOversamplingEventsKeepTheirPositions)
{
    ProcessorRig rig({48000.0, 512, 0, 0});
    // Covers the first sample, the last sample of the first 512 block, and 700, which is offset
    // 188 of the second block.
    const std::vector<MidiEventAt> events = {MidiEventAt::noteOn(0, 60), MidiEventAt::noteOn(100, 61),
                                             MidiEventAt::noteOn(511, 62), MidiEventAt::noteOn(700, 63)};
    rig.host.run(2048, {}, events);

    const auto& received = rig.node.getReceivedMidi();
    ASSERT_EQ(received.size(), events.size());
    for (size_t i = 0; i < events.size(); ++i)
    {
        EXPECT_EQ(received[i].position, events[i].position);
        EXPECT_EQ(received[i].noteNumber(), events[i].noteNumber());
    }
}

TEST(OversamplingMidi, WithoutOversamplingEventsAtOrBeyondTheBlockLengthAreNotPassed)
{
    ProcessorRig rig({48000.0, 512, 0, 0});
    // Offset 511 is the last valid one. 512 and 900 lie outside the block and must be dropped, not
    // carried over.
    rig.host.midi().addEvent(juce::MidiMessage::noteOn(1, 60, 0.5f), 511);
    rig.host.midi().addEvent(juce::MidiMessage::noteOn(1, 61, 0.5f), 512);
    rig.host.midi().addEvent(juce::MidiMessage::noteOn(1, 62, 0.5f), 900);
    rig.host.runBlock(512);
    // The host's buffer also brings back the processor's output, so it is emptied before the next
    // block. The two blocks that follow would reveal a deferred event: 900 would turn up at offset
    // 388 of the second one.
    rig.host.midi().clear();
    rig.host.runBlock(512);
    rig.host.runBlock(512);

    const auto& received = rig.node.getReceivedMidi();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].position, 511);
    EXPECT_EQ(received[0].noteNumber(), 60);
}

TEST(OversamplingMidi, WithoutOversamplingGraphOutputEventsKeepTheirPositions)
{
    ProcessorRig rig({48000.0, 512, 0, 0, 5, 0, AudioMode::silence});
    // 511 and 512 lie on either side of a host block edge. The note number is 40 plus the
    // remainder by 50, so it stays between 40 and 89 for any position.
    for (const juce::int64 p : {0, 255, 256, 511, 512, 1000})
        rig.node.emitAt(MidiEventAt::noteOn(p, 40 + static_cast<int>(p % 50)));
    const auto capture = rig.host.run(2048);

    ASSERT_EQ(capture.midi.size(), 6u);
    const juce::int64 expected[] = {0, 255, 256, 511, 512, 1000};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(capture.midi[i].position, expected[i]);
}

struct MidiOversamplingCase
{
    int oversampling;
    int factor;
};

class OversamplingMidiTiming : public ::testing::TestWithParam<MidiOversamplingCase>
{
};

TEST_P(OversamplingMidiTiming, InputEventReachesTheGraphWithTheUpsamplingLatency)
{
    const auto param = GetParam();
    ProcessorRig rig({44100.0, 512, 0, param.oversampling});
    const int up = rig.processor.getOversampling().upLatency;
    // With an up-sampling latency of zero the expected position below would be no different from
    // an undelayed one, and the test would show nothing.
    ASSERT_GT(up, 0);

    rig.node.captureInput(4096 * param.factor);
    // The audio impulse and the note share position 300 of the host's stream, so the node's
    // captured audio shows where the note belongs.
    rig.host.input = impulseAt(300, 0);
    rig.host.run(2048, {}, {MidiEventAt::noteOn(300, 64)});

    const auto& received = rig.node.getReceivedMidi();
    ASSERT_EQ(received.size(), 1u);
    // The latency is in host samples, so it is added before scaling. If it were 30, the note would
    // reach the node at (300 + 30) x 2 = 660 at twice the rate.
    EXPECT_EQ(received[0].position, (300 + up) * param.factor);
    // The event sits where the up-sampled audio of the same moment is.
    const long audioPeak = measure::indexOfPeak(rig.node.getCapturedInput());
    // The event's latency is a whole number of host samples, the audio's is not. Half a host
    // sample is factor / 2 graph samples, and one more allows for the peak's own rounding: 2 at
    // twice the rate, 3 at four times.
    EXPECT_LE(std::abs(audioPeak - received[0].position), param.factor / 2 + 1)
        << "audio peak " << audioPeak << ", event " << received[0].position;
}

TEST_P(OversamplingMidiTiming, GraphEventAtTheBlockEndReachesTheHostInTheNextBlock)
{
    const auto param = GetParam();
    ProcessorRig rig({44100.0, 512, 0, param.oversampling, 5, 0, AudioMode::signal});
    const int down = rig.processor.getOversampling().downLatency;
    ASSERT_GT(down, 0);

    // The last sample of the first oversampled block: an event and a click.
    const juce::int64 graphPosition = 512 * param.factor - 1;
    rig.node.signal = [graphPosition](int, juce::int64 p) { return p == graphPosition ? 1.0f : 0.0f; };
    rig.node.emitAt(MidiEventAt::noteOn(graphPosition, 64));
    const auto capture = rig.host.run(2048);

    ASSERT_EQ(capture.midi.size(), 1u);
    EXPECT_EQ(capture.midiOutsideBlock, 0);
    // Host positions count from the first block: the event is sent at
    // arrival - 512 of the second block.
    const auto arrival = capture.midi[0].position;
    // The integer division rounds down: 1023 / 2 and 2047 / 4 both give host sample 511. Any
    // down-sampling latency of one sample or more then pushes the event past the first block, so
    // the processor has to keep it for a later one.
    EXPECT_EQ(arrival, graphPosition / param.factor + down);
    EXPECT_GE(arrival, 512);
    const long audioPeak = measure::indexOfPeak(capture[0]);
    EXPECT_LE(std::abs(audioPeak - arrival), 1) << "audio peak " << audioPeak << ", event " << arrival;
}

INSTANTIATE_TEST_SUITE_P(Factors, OversamplingMidiTiming,
                         ::testing::Values(MidiOversamplingCase{1, 2}, MidiOversamplingCase{2, 4}));

// Whatever the host's block lengths, an event keeps its time: input events
// reach the graph at (t + up) x factor of the graph's stream, and graph events
// reach the host at g / factor + down of the host's stream. Events that fall
// beyond a block are deferred, and deferred again when the next block is short.
struct MidiStreamCase
{
    // The block lengths set how the same stream is cut up. The expected positions don't depend on
    // them, which is what the test relies on.
    int oversampling;
    std::vector<int> blockSizes;
    int maxBlockSize = 0; // above the prepared 512 when the host sends larger blocks
};

class OversamplingMidiStream : public ::testing::TestWithParam<MidiStreamCase>
{
};

TEST_P(OversamplingMidiStream, EventsKeepTheirTimeAcrossIrregularBlocks)
{
    const auto param = GetParam();
    ProcessorRig rig({48000.0, 512, param.maxBlockSize, param.oversampling});
    const int factor = rig.factor();
    const auto& os = rig.processor.getOversampling();
    // Without oversampling no filter delays the audio, so both terms drop out and events must keep
    // their exact positions.
    const int up = factor > 1 ? os.upLatency : 0;
    const int down = factor > 1 ? os.downLatency : 0;

    std::vector<MidiEventAt> input;
    // A step of 37, like the 101 below, shares no factor with the block lengths of 512, so the
    // events fall on changing offsets. This makes 163 events; the note number wraps after 128,
    // which keeps it a valid MIDI value.
    for (juce::int64 t = 3; t < 6000; t += 37)
        input.push_back(MidiEventAt::noteOn(t, static_cast<int>(input.size() % 128)));
    std::vector<juce::int64> emitted;
    // Positions on the graph's stream, so the range is scaled: 60 events at the host's rate, 119
    // at twice and 238 at four times.
    for (juce::int64 g = 5; g < 6000 * factor; g += 101)
    {
        rig.node.emitAt(MidiEventAt::noteOn(g, static_cast<int>(emitted.size() % 128)));
        emitted.push_back(g);
    }

    // The extra 200 samples let delayed events arrive. The last input event is at 5997 and the
    // last graph event maps to 5999 at the latest, so the latency of either direction must stay
    // below about 200 samples.
    const juce::int64 total = 6000 + 200;
    const auto capture = rig.host.run(total, param.blockSizes, input);

    // Both counters check the offsets as the receiver saw them. An event could have the right
    // absolute position and still be handed over in the wrong block, with an offset outside it.
    EXPECT_EQ(rig.node.numEventsOutsideBlock.load(), 0);
    EXPECT_EQ(capture.midiOutsideBlock, 0);
    const auto& received = rig.node.getReceivedMidi();
    // Equal sizes rule out lost and repeated events, and the comparison by index below also rules
    // out a changed order.
    ASSERT_EQ(received.size(), input.size());
    for (size_t i = 0; i < input.size(); ++i)
    {
        EXPECT_EQ(received[i].position, (input[i].position + up) * factor) << "input event " << i;
        EXPECT_EQ(received[i].noteNumber(), input[i].noteNumber());
    }

    ASSERT_EQ(capture.midi.size(), emitted.size());
    for (size_t i = 0; i < emitted.size(); ++i)
    {
        // Going down, the division comes first and the latency is added in host samples. Graph
        // position 106 at four times the rate gives 26 plus the latency.
        EXPECT_EQ(capture.midi[i].position, emitted[i] / factor + down) << "graph event " << i;
        EXPECT_EQ(capture.midi[i].noteNumber(), static_cast<int>(i % 128));
    }
}

// The runs of 4 and 2 samples are there for events whose latency spans several blocks. The rows
// with 1500 send more than the prepared 512 samples at once, so they also pass that length as the
// largest block.
INSTANTIATE_TEST_SUITE_P(
    BlockPatterns, OversamplingMidiStream,
    ::testing::Values(MidiStreamCase{0, {512}}, MidiStreamCase{0, {512, 7, 3, 300, 64, 1, 200}},
                      MidiStreamCase{1, {512}}, MidiStreamCase{1, {512, 7, 3, 300, 64, 1, 200}},
                      MidiStreamCase{1, {512, 4, 4, 4, 4, 4, 4}},
                      MidiStreamCase{2, {512, 2, 2, 2, 2, 2, 2, 2, 2}},
                      MidiStreamCase{2, {512, 7, 3, 300, 64, 1, 200}},
                      MidiStreamCase{0, {1500, 1000, 7}, 1500}, MidiStreamCase{1, {1500, 1000, 7}, 1500},
                      MidiStreamCase{2, {1500, 513, 2}, 1500}));

TEST(OversamplingMidi, HostBlocksLargerThanPreparedKeepTheAudioTiming)
{
    ProcessorRig rig({48000.0, 512, 1500, 1, 5, 10});
    // Sample 2600 is offset 1100 of the second 1500-sample block, well past the prepared 512. The
    // node's latency of 10 counts as 5 host samples at twice the rate.
    rig.host.input = impulseAt(2600);
    const auto capture = rig.host.run(6000, {1500});
    EXPECT_NEAR(measure::indexOfPeak(capture[0]) - 2600, rig.processor.getReportedLatency(), 1);
    EXPECT_NEAR(measure::peak(capture[0]), 1.0f, 0.1f);
}

TEST(OversamplingMidi, WithMidiOutputDisabledTheHostGetsItsOwnEventsBack)
{
    for (const int oversampling : {0, 1})
    {
        ProcessorRig rig({48000.0, 512, 0, oversampling});
        // This event must not come out. The host finds its own two notes instead, at their
        // original positions and without the oversampling latency that graph events would get.
        rig.node.emitAt(MidiEventAt::noteOn(100, 30));
        rig.processor.setMidiOutputEnabled(false);
        const auto capture =
            rig.host.run(1024, {}, {MidiEventAt::noteOn(50, 60), MidiEventAt::noteOn(700, 61)});
        ASSERT_EQ(capture.midi.size(), 2u) << oversampling;
        EXPECT_EQ(capture.midi[0].position, 50);
        EXPECT_EQ(capture.midi[0].noteNumber(), 60);
        EXPECT_EQ(capture.midi[1].position, 700);
        EXPECT_EQ(capture.midi[1].noteNumber(), 61);
        EXPECT_EQ(rig.node.getReceivedMidi().size(), 2u) << "the graph still gets them";
    }
}

// An output event deferred into a next block that is too short for it arrives
// in the block after that, at its own time.
TEST(OversamplingMidi, DeferredEventBeyondAShortNextBlockIsDeferredAgain)
{
    ProcessorRig rig({44100.0, 512, 0, 1, 5, 0, AudioMode::silence});
    const int down = rig.processor.getOversampling().downLatency;
    // The division gives 511, so a latency of 5 or more puts the event at 516 or later. That is
    // past the second block, which covers 512 to 515, and so forces a second deferral.
    ASSERT_GT(down, 4) << "the case needs a down-sampling latency longer than the short block";
    rig.node.emitAt(MidiEventAt::noteOn(1023, 64));

    const juce::int64 expected = 1023 / 2 + down; // beyond 512, and beyond 512 + 4
    std::vector<std::vector<MidiEventAt>> perBlock;
    juce::int64 blockStart = 0;
    std::vector<juce::int64> starts;
    // The seven short blocks reach up to sample 540, so the event is seen as long as the
    // down-sampling latency is at most 28 samples.
    for (const int n : {512, 4, 4, 4, 4, 4, 4, 4})
    {
        // Without this the previous block's output would go back in as input, and the event could
        // be found more than once.
        rig.host.midi().clear();
        rig.host.runBlock(n);
        starts.push_back(blockStart);
        perBlock.emplace_back();
        // The sample position is relative to the block, so the block's start is added. The second
        // data byte of a note-on is its note number.
        for (const auto meta : rig.host.midi())
            perBlock.back().push_back(MidiEventAt::noteOn(blockStart + meta.samplePosition, meta.data[1]));
        blockStart += n;
    }

    int found = 0;
    for (size_t b = 0; b < perBlock.size(); ++b)
        for (const auto& event : perBlock[b])
        {
            ++found;
            EXPECT_EQ(event.position, expected);
            EXPECT_GE(expected, starts[b]);
            EXPECT_LT(expected, starts[b] + (b == 0 ? 512 : 4));
        }
    // Exactly one in all blocks together: the event is neither dropped on its second deferral nor
    // sent in both blocks.
    EXPECT_EQ(found, 1);
}

TEST(AudioInput, MonoSidechainFeedsBothGraphInputs)
{
    // The last argument holds back preparation, so that the mono layout can be set first and the
    // processor is prepared for it once.
    ProcessorRig rig({48000.0, 512, 0, 0, 5, 0, AudioMode::passThrough, false});
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(juce::AudioChannelSet::mono());
    layout.outputBuses.add(juce::AudioChannelSet::stereo());
    ASSERT_TRUE(rig.processor.setBusesLayout(layout));
    rig.host.prepare();
    const auto signal = sine(300.0, 48000.0, 0.3f);
    rig.host.input = signal;
    const auto capture = rig.host.run(1024);
    // The comparison is exact, without a tolerance. At the host's rate, with no node latency, the
    // samples have to pass through untouched, and the one input must appear on both channels.
    for (size_t ch = 0; ch < 2; ++ch)
        for (size_t i = 0; i < 1024; ++i)
            ASSERT_EQ(capture[ch][i], signal(0, static_cast<juce::int64>(i))) << ch << " " << i;
}

// The input channels are picked from the bus layouts; a layout changed
// between blocks (with or without a new prepare) is followed at the next block.
TEST(AudioInput, TheInputFollowsALayoutChangedBetweenBlocks)
{
    ProcessorRig rig({48000.0, 512, 0, 0, 5, 0, AudioMode::passThrough, false});
    // The two channels differ in frequency and level, so swapped or duplicated channels can't
    // match by chance.
    const auto left = sine(300.0, 48000.0, 0.3f);
    const auto right = sine(700.0, 48000.0, 0.2f);
    rig.host.input = [&](int ch, juce::int64 i) { return ch == 0 ? left(0, i) : right(0, i); };
    const auto expectChannels = [&](const char* stage, bool mono)
    {
        const auto capture = rig.host.run(1024);
        for (size_t ch = 0; ch < 2; ++ch)
            for (size_t i = 0; i < 1024; ++i)
            {
                // Reads as (first channel or mono) ? left : right. With a mono input both outputs
                // must carry the left source.
                const auto& source = ch == 0 || mono ? left : right;
                // The three stages share one running stream, so the expected sample is counted
                // from where this capture started, not from zero.
                ASSERT_EQ(capture[ch][i], source(0, capture.startPosition + static_cast<juce::int64>(i)))
                    << stage << " " << ch << " " << i;
            }
    };
    juce::AudioProcessor::BusesLayout stereo, mono;
    stereo.inputBuses.add(juce::AudioChannelSet::stereo());
    stereo.outputBuses.add(juce::AudioChannelSet::stereo());
    mono.inputBuses.add(juce::AudioChannelSet::mono());
    mono.outputBuses.add(juce::AudioChannelSet::stereo());
    ASSERT_TRUE(rig.processor.setBusesLayout(stereo));
    rig.host.prepare();
    expectChannels("stereo", false);
    // No prepare follows here on purpose: the next block has to pick up the new channel count by
    // itself.
    ASSERT_TRUE(rig.processor.setBusesLayout(mono));
    expectChannels("mono, not prepared again", true);
    ASSERT_TRUE(rig.processor.setBusesLayout(stereo));
    rig.host.prepare();
    expectChannels("stereo again", false);
}

TEST(AudioInput, NonRealtimeRenderingReachesTheGraphNodes)
{
    ProcessorRig rig({48000.0, 512});
    EXPECT_FALSE(rig.node.isNonRealtime());
    rig.processor.setNonRealtime(true);
    // No block runs between the call and the check, so the flag has to be passed on at once and
    // not at the next block.
    EXPECT_TRUE(rig.node.isNonRealtime());
    rig.processor.setNonRealtime(false);
    EXPECT_FALSE(rig.node.isNonRealtime());
}

//==============================================================================
// Internal block size: the graph's block length, scaled with the rate and never
// above the oversampled host block.

struct BlockSizeCase
{
    int setting;
    double sampleRate;
    int hostBlock;
    int oversampling;
    int expectedGraphBlock;
};

class InternalBlockSize : public ::testing::TestWithParam<BlockSizeCase>
{
};

TEST_P(InternalBlockSize, GraphIsPreparedWithTheScaledSize)
{
    const auto c = GetParam();
    ProcessorRig rig({c.sampleRate, c.hostBlock, 0, c.oversampling, c.setting});
    // The expected size follows from three steps. The length for the setting is scaled by the
    // graph's rate over 44100 and truncated, is never scaled down, and is then capped at the
    // oversampled host block. For 256 at 48000 Hz that is 278.6, so 278.
    EXPECT_EQ(rig.node.preparedBlockSize.load(), c.expectedGraphBlock);

    // The graph renders in pieces of at most that length, covering every sample.
    for (const auto samples : samplesPerHostBlock(rig, 3, c.hostBlock))
        EXPECT_EQ(samples, static_cast<juce::int64>(c.hostBlock) * rig.factor());
    for (const auto& call : rig.node.getProcessCalls())
        EXPECT_LE(call.numSamples, c.expectedGraphBlock);
}

// Two rows worth tracing: setting 5 at 48000 Hz and twice oversampling scales 256 by 96000 / 44100
// to 557, but a host block of 128 offers just 256 samples, so 256 wins. Indices outside the list
// give the same result as 256 does at that rate.
INSTANTIATE_TEST_SUITE_P(Table, InternalBlockSize,
                         ::testing::Values(BlockSizeCase{0, 96000.0, 512, 0, 17}, // 17.4 truncated
                                           BlockSizeCase{0, 48000.0, 512, 0, 8},  // 8.7 truncated
                                           BlockSizeCase{0, 44100.0, 512, 0, 8},
                                           BlockSizeCase{0, 22050.0, 512, 0, 8}, // never scaled down
                                           BlockSizeCase{5, 44100.0, 512, 0, 256},
                                           BlockSizeCase{5, 48000.0, 512, 0, 278},
                                           BlockSizeCase{5, 96000.0, 512, 0, 512},  // 557 > host block
                                           BlockSizeCase{5, 48000.0, 512, 1, 557},  // at 96 kHz
                                           BlockSizeCase{5, 48000.0, 128, 1, 256},  // 557 > 2 x 128
                                           BlockSizeCase{3, 48000.0, 512, 2, 278},  // 64 at 192 kHz
                                           BlockSizeCase{9, 44100.0, 512, 0, 256},  // unknown index
                                           BlockSizeCase{-1, 44100.0, 512, 0, 256}, // negative index
                                           BlockSizeCase{2, 44100.0, 16, 0, 16}));

TEST(InternalBlockSizeChange, RepreparesTheGraphOnTheMessageThread)
{
    ProcessorRig rig({96000.0, 512});
    EXPECT_EQ(rig.node.preparedBlockSize.load(), 512);
    rig.host.runBlock(512);
    // Drops the records of the first preparation, so that the list read below holds just what the
    // changed setting caused.
    rig.node.clearRecords();

    setAudioSetting(rig.processor, "InternalBlockSize", 0);

    // Read right after the change, with no block in between: the graph must be prepared again
    // before the call returns, once, and on the calling thread.
    const auto prepares = rig.node.getPrepareCalls();
    ASSERT_EQ(prepares.size(), 1u);
    EXPECT_EQ(prepares[0].blockSize, 17);
    EXPECT_DOUBLE_EQ(prepares[0].sampleRate, 96000.0);
    EXPECT_EQ(prepares[0].thread, std::this_thread::get_id());
    // The host still gets full blocks. With pieces of at most 17 samples, 512 take at least 31
    // calls, the last ones shorter if needed.
    for (const auto samples : samplesPerHostBlock(rig, 2, 512))
        EXPECT_EQ(samples, 512);
    for (const auto& call : rig.node.getProcessCalls())
        EXPECT_LE(call.numSamples, 17);
}

//==============================================================================
// Latency: reported to the host and followed by the bypass path.

struct LatencyCase
{
    // The first latency belongs to the rig's own node; the others are added behind it. The nodes
    // run in series, so their latencies add up.
    std::vector<int> nodeLatencies;
    int oversampling;
};

class ReportedLatency : public ::testing::TestWithParam<LatencyCase>
{
};

TEST_P(ReportedLatency, IsTheGraphLatencyAtTheHostRatePlusTheOversampler)
{
    const auto c = GetParam();
    ProcessorRig rig({48000.0, 512, 0, c.oversampling, 5, c.nodeLatencies[0]});
    int graphLatency = c.nodeLatencies[0];
    for (size_t i = 1; i < c.nodeLatencies.size(); ++i)
    {
        TestProcessor::addTo(*rig.processor.getGraph(), static_cast<int>(i) + 1, c.nodeLatencies[i]);
        graphLatency += c.nodeLatencies[i];
    }
    // Prepares again because the nodes were added after the rig had been prepared, and the latency
    // has to include them.
    rig.host.prepare();
    const int factor = rig.factor();
    const double engineLatency = rig.processor.getOversampling().engine->getLatencyInSamples();

    const int reported = rig.processor.getReportedLatency();
    // The graph's latency counts graph samples, so it is divided by the factor, and the sum is
    // rounded once at the end. For 301 at twice the rate the graph's share is 150.5; rounding it
    // before adding the engine's fraction could end up a sample off.
    EXPECT_EQ(reported, juce::roundToInt(static_cast<double>(graphLatency) / factor + engineLatency));
    EXPECT_EQ(rig.processor.getLatencySamples(), reported);

    const long measured = measureImpulseDelay(rig, 1000, 4096);
    // The oversampler's delay is fractional; the reported one is rounded.
    EXPECT_NEAR(measured, reported, factor == 1 ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Table, ReportedLatency,
                         ::testing::Values(LatencyCase{{0}, 0}, LatencyCase{{7}, 0}, LatencyCase{{100}, 0},
                                           LatencyCase{{10, 20}, 0}, LatencyCase{{0}, 1}, LatencyCase{{1}, 1},
                                           LatencyCase{{64}, 1}, LatencyCase{{301}, 1}, LatencyCase{{0}, 2},
                                           LatencyCase{{64}, 2}, LatencyCase{{10, 21}, 2}));

// The delay of an impulse through the bypass path.
long measureBypassDelay(ProcessorRig& rig, juce::int64 impulsePosition, juce::int64 length)
{
    // Switched on for this run only and off again below, so that a caller can measure the normal
    // path next. The run still moves the host's position on.
    rig.host.bypassed = true;
    rig.host.input = impulseAt(impulsePosition);
    const auto start = rig.host.getPosition();
    const auto capture = rig.host.run(length);
    rig.host.bypassed = false;
    // Example: a run from 2560 with the impulse at 2660 and the peak at index 300 gives 2560 + 300
    // - 2660 = 200.
    return static_cast<long>(start + measure::indexOfPeak(capture[0]) - impulsePosition);
}

struct RuntimeLatencyCase
{
    int oversampling;
    int addedLatency;
};

class LatencyAfterGraphRebuild : public ::testing::TestWithParam<RuntimeLatencyCase>
{
};

TEST_P(LatencyAfterGraphRebuild, ReportedLatencyAndBypassFollowANodeAddedAtRunTime)
{
    const auto c = GetParam();
    ProcessorRig rig({48000.0, 512, 0, c.oversampling});
    const int before = rig.processor.getReportedLatency();
    rig.host.run(2048);

    // Added while the processor is running and without a new prepare. The next block is enough for
    // the processor to report the new latency.
    TestProcessor::addTo(*rig.processor.getGraph(), 2, c.addedLatency);
    rig.host.runBlock(512);
    const int expected = juce::roundToInt(static_cast<double>(c.addedLatency) / rig.factor() +
                                          rig.processor.getOversampling().engine->getLatencyInSamples());
    EXPECT_EQ(rig.processor.getReportedLatency(), expected);
    // Makes sure that the added node changes the figure at all; otherwise the checks for the old
    // and the new value below would mean the same.
    EXPECT_NE(expected, before);

    // The host hears of it from the message thread.
    EXPECT_EQ(rig.processor.getLatencySamples(), before);
    rig.processor.runMessageThreadDuties();
    // The latency has two stages: the block updates the processor's own figure, and the
    // message-thread duties then pass it to the host. Setting the host's value from the audio
    // thread would break the check before this.
    EXPECT_EQ(rig.processor.getLatencySamples(), expected);

    EXPECT_EQ(rig.processor.getBypassDelaySamples(), expected);
    // Exact even with oversampling, because the bypass delays by the rounded whole number. The
    // normal path below carries the real, fractional delay and so gets a tolerance of one.
    EXPECT_EQ(measureBypassDelay(rig, rig.host.getPosition() + 100, 2048), expected);
    EXPECT_NEAR(measureImpulseDelay(rig, rig.host.getPosition() + 100, 2048), expected,
                rig.factor() > 1 ? 1 : 0);
}

// A latency of 700 is longer than a host block of 512, so the bypass has to hold samples over more
// than one block.
INSTANTIATE_TEST_SUITE_P(Cases, LatencyAfterGraphRebuild,
                         ::testing::Values(RuntimeLatencyCase{0, 200}, RuntimeLatencyCase{1, 50},
                                           RuntimeLatencyCase{0, 700}));

TEST(LatencyAfterRebuildRequest, NodeLatencyChangeIsPickedUpAfterTheRequestedRebuild)
{
    ProcessorRig rig({48000.0, 512, 0, 0, 5, 10});
    rig.host.run(1024);
    ASSERT_EQ(rig.processor.getReportedLatency(), 10);

    rig.node.setLatency(40);
    // This only asks for a rebuild. The block that follows still runs the old graph, so the
    // reported latency stays at 10.
    rig.processor.getGraph()->requestRebuild();
    rig.host.runBlock(512);
    EXPECT_EQ(rig.processor.getReportedLatency(), 10) << "nothing rebuilt yet";

    // The order matters: the first duties rebuild the graph, the next block picks up its latency,
    // and the second duties hand that to the host.
    rig.processor.runMessageThreadDuties();
    rig.host.runBlock(512);
    EXPECT_EQ(rig.processor.getReportedLatency(), 40);
    rig.processor.runMessageThreadDuties();
    EXPECT_EQ(rig.processor.getLatencySamples(), 40);
    EXPECT_EQ(measureBypassDelay(rig, rig.host.getPosition() + 100, 1024), 40);
    EXPECT_EQ(measureImpulseDelay(rig, rig.host.getPosition() + 100, 1024), 40);
}

//==============================================================================
// Delay-compensated bypass.

class BypassDelay : public ::testing::TestWithParam<int>
{
};

TEST_P(BypassDelay, SidechainIsDelayedByExactlyTheReportedLatency)
{
    const int latency = GetParam();
    ProcessorRig rig({48000.0, 512, 0, 0, 5, latency});
    ASSERT_EQ(rig.processor.getReportedLatency(), latency);

    rig.host.bypassed = true;
    // The channels get impulses of different position, sign and size, so a swap or a shared delay
    // line would show in the checks below.
    rig.host.input = [](int ch, juce::int64 p) {
        return (ch == 0 && p == 1000) ? 1.0f : (ch == 1 && p == 1300) ? -0.5f : 0.0f;
    };
    const auto capture = rig.host.run(4096);

    EXPECT_EQ(measure::indexOfPeak(capture[0]), 1000 + latency);
    EXPECT_EQ(measure::indexOfPeak(capture[1]), 1300 + latency);
    EXPECT_FLOAT_EQ(capture[0][static_cast<size_t>(1000 + latency)], 1.0f);
    EXPECT_FLOAT_EQ(capture[1][static_cast<size_t>(1300 + latency)], -0.5f);
    // Nothing else leaks through.
    EXPECT_NEAR(measure::rms(capture[0], 0, 4096), std::sqrt(1.0 / 4096.0), 1.0e-9);
}

// Zero is the case without a delay, 1 the shortest one, and 700 needs more than one 512 block to
// come out.
INSTANTIATE_TEST_SUITE_P(Latencies, BypassDelay, ::testing::Values(0, 1, 100, 700));

TEST(Bypass, WithoutLatencyTheInputPassesUnchanged)
{
    ProcessorRig rig({48000.0, 512});
    rig.host.bypassed = true;
    const auto signal = sine(440.0, 48000.0, 0.7f);
    rig.host.input = signal;
    const auto capture = rig.host.run(2048);
    // Compared for equality: with a latency of zero the bypass may not change a single bit.
    for (size_t i = 0; i < 2048; ++i)
        ASSERT_EQ(capture[0][i], signal(0, static_cast<juce::int64>(i))) << i;
}

TEST(Bypass, MonoInputIsDelayedAndCopiedToBothOutputs)
{
    ProcessorRig rig({48000.0, 512, 0, 0, 5, 100, AudioMode::passThrough, false});
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(juce::AudioChannelSet::mono());
    layout.outputBuses.add(juce::AudioChannelSet::stereo());
    ASSERT_TRUE(rig.processor.setBusesLayout(layout));
    rig.host.prepare();
    // Confirms that the layout took effect. With two inputs the test would pass no mono signal at
    // all.
    ASSERT_EQ(rig.processor.getTotalNumInputChannels(), 1);

    rig.host.bypassed = true;
    rig.host.input = impulseAt(1000, 0);
    const auto capture = rig.host.run(4096);
    for (size_t ch = 0; ch < 2; ++ch)
    {
        // 1000 plus the node's latency of 100, on both outputs, although the input has just one
        // channel.
        EXPECT_EQ(measure::indexOfPeak(capture[ch]), 1100) << ch;
        EXPECT_FLOAT_EQ(measure::peak(capture[ch]), 1.0f) << ch;
    }
}

TEST(Bypass, FirstBypassedBlockAfterNormalProcessingStartsFromSilence)
{
    // Runs the same scenario on a new rig each time; the two runs differ in a single normally
    // processed block.
    const auto bypassedOutput = [](bool processNormallyInBetween)
    {
        ProcessorRig rig({48000.0, 512, 0, 0, 5, 100});
        rig.host.bypassed = true;
        rig.host.input = constant(1.0f);
        rig.host.run(1536); // the delay line now holds ones
        if (processNormallyInBetween)
        {
            rig.host.bypassed = false;
            rig.host.runBlock(512);
            rig.host.bypassed = true;
        }
        // The input is now silent, so whatever comes out was still in the delay line.
        rig.host.input = constant(0.0f);
        return rig.host.run(512);
    };

    // Without normal processing in between, the old delay line empties out first.
    EXPECT_FLOAT_EQ(measure::peak(bypassedOutput(false)[0], 0, 100), 1.0f);
    const auto afterNormal = bypassedOutput(true);
    // Exact zero: the normal block had an input of ones, so neither the old content nor that input
    // may show up when the bypass begins again.
    EXPECT_EQ(measure::peak(afterNormal[0]), 0.0f);
    EXPECT_EQ(measure::peak(afterNormal[1]), 0.0f);
}

TEST(Bypass, MidiPassesUnchanged)
{
    ProcessorRig rig({48000.0, 512, 0, 0, 5, 100});
    rig.host.bypassed = true;
    const auto capture = rig.host.run(1024, {}, {MidiEventAt::noteOn(5, 60), MidiEventAt::noteOn(700, 61)});
    ASSERT_EQ(capture.midi.size(), 2u);
    // The notes keep their positions although the audio is delayed by 100 samples, and the node
    // sees none of them.
    EXPECT_EQ(capture.midi[0].position, 5);
    EXPECT_EQ(capture.midi[1].position, 700);
    EXPECT_TRUE(rig.node.getReceivedMidi().empty());
}

//==============================================================================
// Output clamp: only on the oversampled path.

struct ClampCase
{
    int oversampling;
    bool clampEnabled;
    float input;
    float expected;
    // Zero demands an exact match, used where the sample is untouched or sits on the limit. Other
    // rows allow for the filters' small gain error.
    float tolerance;
};

class OutputClamp : public ::testing::TestWithParam<ClampCase>
{
};

TEST_P(OutputClamp, LimitsTheOversampledOutputOnly)
{
    const auto c = GetParam();
    ProcessorRig rig({48000.0, 512, 0, c.oversampling});
    rig.processor.setOutputClampEnabled(c.clampEnabled);
    rig.host.input = constant(c.input);
    const auto capture = rig.host.run(4096);
    for (size_t ch = 0; ch < 2; ++ch)
    {
        // Past the filters' settling the output is steady.
        float lowest = std::numeric_limits<float>::max(), highest = std::numeric_limits<float>::lowest();
        // Takes the lowest and the highest sample, so that checking both against the same value
        // also proves the output to be steady.
        for (size_t i = 1024; i < 4096; ++i)
        {
            lowest = std::min(lowest, capture[ch][i]);
            highest = std::max(highest, capture[ch][i]);
        }
        EXPECT_NEAR(lowest, c.expected, c.tolerance) << ch;
        EXPECT_NEAR(highest, c.expected, c.tolerance) << ch;
        // The clamp holds from the first sample, settling included.
        if (c.clampEnabled && c.oversampling > 0)
        {
            EXPECT_LE(measure::peak(capture[ch]), 0.999f) << ch;
        }
    }
}

// The first two rows keep 1.5 although the clamp is on, because they run without oversampling. The
// row with the clamp off shows that the oversampled path can exceed 1, and the last row that
// values below the limit pass.
INSTANTIATE_TEST_SUITE_P(
    Table, OutputClamp,
    ::testing::Values(ClampCase{0, true, 1.5f, 1.5f, 0.0f}, ClampCase{0, true, -1.5f, -1.5f, 0.0f},
                      ClampCase{2, true, 1.5f, 0.999f, 0.0f}, ClampCase{2, true, -1.5f, -0.999f, 0.0f},
                      ClampCase{1, true, 1.5f, 0.999f, 0.0f}, ClampCase{2, false, 1.5f, 1.5f, 0.01f},
                      ClampCase{1, true, 0.5f, 0.5f, 0.005f}));

TEST(OutputClampNaN, NotANumberPassesTheClamp)
{
    ProcessorRig rig({48000.0, 512, 0, 2, 5, 0, AudioMode::signal});
    rig.processor.setOutputClampEnabled(true);
    // The values are made inside the graph, so they go through the down-sampling filters before
    // they meet the clamp.
    rig.node.signal = [](int, juce::int64) { return std::numeric_limits<float>::quiet_NaN(); };
    const auto capture = rig.host.run(2048);
    int nanCount = 0, clampedCount = 0;
    for (size_t i = 1024; i < 2048; ++i)
    {
        nanCount += std::isnan(capture[0][i]) ? 1 : 0;
        clampedCount += std::abs(capture[0][i]) == 0.999f ? 1 : 0;
    }
    // All 1024 samples after settling must still be NaN. Comparisons with NaN are false, so the
    // way a clamp is written decides whether NaN passes or turns into a limit; rewriting it could
    // change this result.
    EXPECT_EQ(nanCount, 1024);
    EXPECT_EQ(clampedCount, 0);
}

//==============================================================================
// Audible time: a block counts in full when any of its samples is not zero.

struct AudibleCase
{
    const char* name;
    std::function<float(int, juce::int64)> signal;
    int oversampling;
    bool audible;
};

class AudibleTime : public ::testing::TestWithParam<AudibleCase>
{
};

TEST_P(AudibleTime, BlockAddsItsDurationWhenNotSilent)
{
    const auto& c = GetParam();
    // 480 samples at 48000 Hz last 0.01 seconds, the amount expected for an audible block.
    ProcessorRig rig({48000.0, 480, 0, c.oversampling});
    auto* analytics = rig.processor.getAnalyticsManager();
    ASSERT_NE(analytics, nullptr);
    rig.host.input = c.signal;

    // The first block lets the oversampler's delay pass.
    rig.host.runBlock(480);
    // Only the difference over the second block is checked, which covers samples 480 to 959. The
    // single samples in the table, at 497 and 900, have to lie in that range.
    const double before = analytics->getTotalAudibleSeconds();
    rig.host.runBlock(480);
    const double added = analytics->getTotalAudibleSeconds() - before;
    // One non-zero sample adds the full 0.01 seconds, not the 1 / 48000 that it lasts itself.
    EXPECT_NEAR(added, c.audible ? 0.01 : 0.0, 1.0e-6) << c.name;
}

// The names contain spaces, which test names may not, so they are replaced with underscores.
INSTANTIATE_TEST_SUITE_P(
    Signals, AudibleTime,
    ::testing::Values(
        AudibleCase{"silence", constant(0.0f), 0, false},
        AudibleCase{"one tiny sample",
                    [](int ch, juce::int64 p) { return ch == 0 && p == 480 + 17 ? 1.0e-4f : 0.0f; }, 0, true},
        AudibleCase{"right channel only",
                    [](int ch, juce::int64 p) { return ch == 1 && p == 900 ? -0.25f : 0.0f; }, 0, true},
        AudibleCase{"steady tone", sine(440.0, 48000.0, 0.5f), 0, true},
        AudibleCase{"silence oversampled", constant(0.0f), 1, false},
        AudibleCase{"steady tone oversampled", sine(440.0, 48000.0, 0.5f), 1, true}),
    [](const auto& testCase)
    { return juce::String(testCase.param.name).replaceCharacter(' ', '_').toStdString(); });

//==============================================================================
// A mono host output. The product accepts only a stereo output; a host that
// forces a mono one is modelled by a processor that admits it.

class MonoOutputProcessor : public TessalyAudioProcessor
{
public:
    // Only a mono output is decided here, with a mono or stereo input. The base class still rules
    // on the other layouts, so stereo behaves as in the product.
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override
    {
        if (layouts.getMainOutputChannelSet() == juce::AudioChannelSet::mono())
            return layouts.getMainInputChannelSet() == juce::AudioChannelSet::mono() ||
                   layouts.getMainInputChannelSet() == juce::AudioChannelSet::stereo();
        return TessalyAudioProcessor::isBusesLayoutSupported(layouts);
    }
};

juce::AudioProcessor::BusesLayout layoutOf(const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(in);
    layout.outputBuses.add(out);
    return layout;
}

struct CountingListener : QXVMessageListener
{
    // The handler is in place before listening starts, so no message can find it unset. It
    // captures this, so the object must not be copied or moved. Only one kind of message is
    // subscribed to, so its content isn't looked at.
    explicit CountingListener(QXVProcessorInterface* processor) : QXVMessageListener(processor)
    {
        messageHandler = [this](const QXVMessage*) { ++count; };
        listenForMessage("OUTPUT_BUS_CHANGED");
    }
    int count = 0;
};
TEST(MonoOutput, TheProductRefusesAMonoOutput)
{
    TessalyAudioProcessor processor;
    // Refused with a mono and with a stereo input, so the output alone is the reason.
    EXPECT_FALSE(
        processor.setBusesLayout(layoutOf(juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono())));
    EXPECT_FALSE(
        processor.setBusesLayout(layoutOf(juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono())));
}

class MonoOutputAveraging : public ::testing::TestWithParam<int>
{
};

TEST_P(MonoOutputAveraging, LeftAndRightAreAveragedIntoTheOneChannel)
{
    using MonoRig = BasicProcessorRig<MonoOutputProcessor>;
    MonoRig::Setup setup;
    setup.oversampling = GetParam();
    setup.mode = AudioMode::signal;
    // Preparation waits until the mono layout is set below.
    setup.prepare = false;
    MonoRig rig(setup);
    ASSERT_TRUE(
        rig.processor.setBusesLayout(layoutOf(juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono())));
    // Different values, so that 0.4 can only be their average: one channel alone would give 0.2 or
    // 0.6, and their sum 0.8.
    rig.node.signal = [](int ch, juce::int64) { return ch == 0 ? 0.2f : 0.6f; };
    rig.host.prepare();
    ASSERT_EQ(rig.host.getNumChannels(), 1);

    const auto capture = rig.host.run(4096);
    // Starts at the opposite ends, so the first sample replaces both values.
    float lowest = 1.0f, highest = -1.0f;
    for (size_t i = 1024; i < 4096; ++i)
    {
        lowest = std::min(lowest, capture[0][i]);
        highest = std::max(highest, capture[0][i]);
    }
    const float tolerance = GetParam() == 0 ? 1.0e-6f : 2.0e-3f;
    EXPECT_NEAR(lowest, 0.4f, tolerance);
    EXPECT_NEAR(highest, 0.4f, tolerance);
}

INSTANTIATE_TEST_SUITE_P(Factors, MonoOutputAveraging, ::testing::Values(0, 1));

TEST(MonoOutput, FlagAndBusMessageFollowTheOutputChannelCount)
{
    using MonoRig = BasicProcessorRig<MonoOutputProcessor>;
    MonoRig::Setup setup;
    setup.prepare = false;
    MonoRig rig(setup);
    // Declared after the rig, so it is destroyed before the processor that it points to.
    CountingListener listener(&rig.processor);

    rig.host.prepare();
    rig.host.runBlock(512);
    rig.processor.runMessageThreadDuties();
    EXPECT_FALSE(rig.processor.isOutputMono());
    EXPECT_EQ(listener.count, 0) << "stereo from the start changes nothing";

    ASSERT_TRUE(
        rig.processor.setBusesLayout(layoutOf(juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono())));
    rig.host.prepare();
    rig.host.runBlock(512);
    // The block updates the flag, but the message waits for the message-thread duties. Both halves
    // are checked separately, because posting from the audio thread would already raise the count
    // here.
    EXPECT_TRUE(rig.processor.isOutputMono());
    EXPECT_EQ(listener.count, 0) << "posted from the message thread only";
    rig.processor.runMessageThreadDuties();
    EXPECT_EQ(listener.count, 1);

    rig.host.runBlock(512);
    rig.processor.runMessageThreadDuties();
    // The duties may run any number of times; one change of the channel count leads to one
    // message.
    EXPECT_EQ(listener.count, 1) << "no change, no message";

    ASSERT_TRUE(rig.processor.setBusesLayout(
        layoutOf(juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo())));
    rig.host.prepare();
    rig.host.runBlock(512);
    rig.processor.runMessageThreadDuties();
    EXPECT_FALSE(rig.processor.isOutputMono());
    // Going back to stereo is a change too, so the count goes from 1 to 2.
    EXPECT_EQ(listener.count, 2);
}

//==============================================================================
// Empty blocks.

class EmptyBlock : public ::testing::TestWithParam<int>
{
};

TEST_P(EmptyBlock, ZeroSamplesAreHarmless)
{
    ProcessorRig rig({48000.0, 512, 0, GetParam(), 5, 16});
    rig.host.input = impulseAt(2000);
    rig.host.run(1024);

    // Even offset 0 lies outside a block of no samples, so this event has no valid place in it.
    rig.host.midi().addEvent(juce::MidiMessage::noteOn(1, 60, 0.5f), 0);
    EXPECT_TRUE(rig.host.runBlock(0));
    // The normal and the bypassed path handle their blocks differently, so both get an empty one.
    rig.host.bypassed = true;
    EXPECT_TRUE(rig.host.runBlock(0));
    rig.host.bypassed = false;

    // Processing goes on with the timing intact.
    const auto capture = rig.host.run(4096);
    // The capture starts at 1024, as the empty blocks must not move the stream. With the node's
    // latency of 16 and no oversampling the peak is at index 992: 1024 + 992 - 2000 = 16.
    EXPECT_NEAR(static_cast<long>(1024 + measure::indexOfPeak(capture[0])) - 2000,
                rig.processor.getReportedLatency(), GetParam() > 0 ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Factors, EmptyBlock, ::testing::Values(0, 1));
} // namespace
