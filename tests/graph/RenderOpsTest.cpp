// The render operations one by one, and the render sequence's handling of
// blocks: sub-blocks, zero-length blocks, bypass and suspended processors.

#include "graph/GraphTestSupport.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tessaly::test;
using namespace BrenvikAudio;

namespace
{
// A context over a few audio and MIDI buffers of the test's own.
struct OpBench
{
    // The context borrows raw pointers into `audio` and `midi`, so neither may be resized, nor the
    // bench copied, while an op uses it. There are two audio channels and three MIDI buffers,
    // which limits the indices a test may pass to an op to 0–1 and 0–2.
    explicit OpBench(int numSamples) : audio(2, numSamples), midi(3)
    {
        // A new `AudioBuffer` does not zero its samples, so they are cleared before anything can
        // read them.
        audio.clear();
        context.audioBuffers = audio.getArrayOfWritePointers();
        context.midiBuffers = midi.data();
        context.numSamples = numSamples;
    }

    // Changes the length the ops see, not the storage, so `n` must not exceed the size given to
    // the constructor.
    void setSamples(int n) { context.numSamples = n; }

    juce::AudioBuffer<float> audio;
    std::vector<juce::MidiBuffer> midi;
    RenderContext context;
};

// A MidiBuffer iterates in order of sample position, so the expected lists are written in
// ascending order whatever order the events were added in.
std::vector<int> positionsOf(const juce::MidiBuffer& buffer)
{
    std::vector<int> result;
    for (const auto meta : buffer)
        result.push_back(meta.samplePosition);
    return result;
}

// The position is not checked against a block length, which lets a test place events at or past
// the end of a block.
void addNote(juce::MidiBuffer& buffer, int position)
{
    buffer.addEvent(juce::MidiMessage::noteOn(1, 60, 0.5f), position);
}
} // namespace

//==============================================================================
TEST(DelayChannelOp, DelaysBySamplesAcrossBlocks)
{
    OpBench bench(5);
    // Buffer 1 is delayed by three samples, in place. Of the block 1 to 5, the samples 3, 4 and 5
    // stay in the line after three zeros, 1 and 2 have come out.
    DelayChannelOp op(1, 3);
    auto* data = bench.audio.getWritePointer(1);
    for (int i = 0; i < 5; ++i)
        data[i] = static_cast<float>(i + 1);
    op.perform(bench.context);
    EXPECT_EQ(std::vector<float>(data, data + 5), (std::vector<float>{0, 0, 0, 1, 2}));

    for (int i = 0; i < 5; ++i)
        data[i] = static_cast<float>(i + 6);
    // The same op must carry its line over between calls: the leftover 3, 4, 5 come out ahead of
    // the new 6.
    op.perform(bench.context);
    EXPECT_EQ(std::vector<float>(data, data + 3), (std::vector<float>{3, 4, 5}));
}

// Silence into a line that holds only zeros stays flagged silent, so that
// the nodes it feeds may rest; whatever the line still holds comes out, and
// a signal after a silent stretch is delayed as before. Each case: blocks of
// five samples, each loud (1, 2, ...) or flagged silent; the output of the
// whole run against the input moved on by three samples.
TEST(DelayChannelOp, KeepsSilenceFlaggedOnlyOnceTheLineHoldsOnlyZeros)
{
    struct Case
    {
        const char* name;
        std::vector<bool> loud; // per block
        std::vector<bool> silentAfter;
    };
    const Case cases[] = {
        {"silence from the start", {false, false}, {true, true}},
        {"a tail left in the line", {true, false, false}, {false, false, true}},
        {"a signal after silence", {false, true, false, false, true}, {true, false, false, true, false}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        OpBench bench(5);
        std::vector<std::uint8_t> flags(2, 0);
        bench.context.silent = flags.data();
        DelayChannelOp op(1, 3);
        std::vector<float> in, out;
        // Runs on across blocks, so each loud sample of a case has its own value and one that is
        // lost, repeated or misplaced shows up in the comparison.
        float next = 1.0f;
        for (size_t b = 0; b < c.loud.size(); ++b)
        {
            auto* data = bench.audio.getWritePointer(1);
            for (int i = 0; i < 5; ++i)
                data[i] = c.loud[b] ? next++ : 0.0f;
            // The flag is input and output at once: set here to describe the block going in, then
            // read after `perform` as the op's statement about what came out.
            flags[1] = c.loud[b] ? 0 : 1;
            // The op overwrites `data`, so the input has to be recorded before it runs.
            in.insert(in.end(), data, data + 5);
            op.perform(bench.context);
            out.insert(out.end(), data, data + 5);
            // In the tail case, block 1 gets silent input but puts out 3, 4, 5, 0, 0 and so must
            // lose its flag. By then the line holds three zeros, and block 2 keeps the flag.
            EXPECT_EQ(flags[1] != 0, c.silentAfter[b]) << "block " << b;
        }
        // Three zeros, then the input without its last three samples, which are still in the line
        // when the run ends. This keeps both vectors the same length.
        std::vector<float> expected(3, 0.0f);
        expected.insert(expected.end(), in.begin(), in.end() - 3);
        EXPECT_EQ(out, expected);
    }
}

TEST(DelayMidiOp, AnEventComesOutDelaySamplesLaterInALaterBlock)
{
    OpBench bench(64);
    DelayMidiOp op(1, 100);
    // Position 10 plus a delay of 100 is 110, past the first block of 64. The event is therefore
    // held back and comes out in the second block at 110 - 64 = 46.
    addNote(bench.midi[1], 10);
    op.perform(bench.context);
    EXPECT_TRUE(bench.midi[1].isEmpty());

    op.perform(bench.context);
    EXPECT_EQ(positionsOf(bench.midi[1]), (std::vector<int>{46}));
    // The buffer still holds the delivered event, which now goes in as new input. Due 100 samples
    // after position 46, it falls beyond this block, so the buffer must come back empty.
    op.perform(bench.context);
    EXPECT_TRUE(bench.midi[1].isEmpty());
}

TEST(DelayMidiOp, AZeroLengthBlockEmptiesItsBufferAndKeepsWhatIsPending)
{
    OpBench bench(64);
    DelayMidiOp op(1, 100);
    addNote(bench.midi[1], 10);
    op.perform(bench.context);

    bench.setSamples(0);
    // This event arrives in a block with no samples. It is dropped rather than queued, which is
    // why the pending count below stays at 1, the note from the first block.
    addNote(bench.midi[1], 0);
    op.perform(bench.context);
    EXPECT_TRUE(bench.midi[1].isEmpty());
    EXPECT_EQ(op.getNumPendingEvents(), 1);

    bench.setSamples(64);
    // A block of no samples moves no time on: the first note still comes out at 46, as if the
    // empty block had not happened.
    op.perform(bench.context);
    EXPECT_EQ(positionsOf(bench.midi[1]), (std::vector<int>{46}));
}

TEST(MidiBufferOps, CopyKeepsEventsPastTheBlockAndAddDropsThem)
{
    GraphRenderSequence sequence;
    // The counts must cover the highest index the ops use (MIDI buffer 3 here) and be set before
    // `prepareBuffers`.
    sequence.numBuffersNeeded = 1;
    sequence.numMidiBuffersNeeded = 4;
    sequence.addCopyMidiBufferOp(1, 2);
    sequence.addAddMidiBufferOp(1, 3);
    sequence.prepareBuffers(64, 2);

    OpBench bench(64);
    // Taken after `prepareBuffers`, and in place of the bench's own buffers, so that the ops work
    // on the sequence's MIDI buffers.
    bench.context.midiBuffers = sequence.midiWorkBuffers.data();
    // Position 63 is the last inside a block of 64 and 64 the first outside it, so the pair pins
    // down where the add stops.
    for (int position : {5, 63, 64, 200})
        addNote(sequence.midiWorkBuffers[1], position);
    addNote(sequence.midiWorkBuffers[2], 7); // replaced by the copy
    for (auto& op : sequence.renderOps)
        op->perform(bench.context);

    EXPECT_EQ(positionsOf(sequence.midiWorkBuffers[2]), (std::vector<int>{5, 63, 64, 200}));
    EXPECT_EQ(positionsOf(sequence.midiWorkBuffers[3]), (std::vector<int>{5, 63}));
}

TEST(AudioChannelOps, ClearCopyAndAddWorkOnTheBlocksSamplesOnly)
{
    GraphRenderSequence sequence;
    sequence.numBuffersNeeded = 3;
    // The order of the ops matters: copy then add leaves twice the source in buffer 2, and the
    // source may be cleared only after both have read it.
    sequence.addCopyChannelOp(1, 2);
    sequence.addAddChannelOp(1, 2);
    sequence.addClearChannelOp(1);
    sequence.prepareBuffers(8, 2);

    auto* const* buffers = sequence.audioWorkBuffer.getArrayOfWritePointers();
    for (int i = 0; i < 8; ++i)
    {
        buffers[1][i] = static_cast<float>(i);
        buffers[2][i] = -1.0f;
    }
    OpBench bench(8);
    bench.context.audioBuffers = buffers;
    // The block is shorter than the eight samples of storage. Samples 6 and 7 must keep their old
    // values, -1 in buffer 2 and 6 and 7 in buffer 1, which shows that no op runs past the block.
    bench.context.numSamples = 6;
    for (auto& op : sequence.renderOps)
        op->perform(bench.context);

    EXPECT_EQ(std::vector<float>(buffers[2], buffers[2] + 8),
              (std::vector<float>{0, 2, 4, 6, 8, 10, -1, -1}));
    EXPECT_EQ(std::vector<float>(buffers[1], buffers[1] + 8), (std::vector<float>{0, 0, 0, 0, 0, 0, 6, 7}));
}

//==============================================================================
// Blocks through a prepared chain graph.

namespace
{
// The graph owns the processor that `node` refers to. `graph` must stay declared before `node`,
// because members are initialised in that order and the initialiser of `node` builds the chain
// inside `graph`.
struct ChainBench
{
    explicit ChainBench(int preparedBlock,
                        TestProcessor::AudioMode mode = TestProcessor::AudioMode::passThrough)
        : node(TestProcessor::addTo(TestProcessor::makeChainGraph(graph), 1, 0, mode))
    {
        graph.prepareToPlay(48000.0, preparedBlock);
    }

    // One block of `n` samples whose input is the sample index from `start`.
    void run(int n, juce::int64 start = 0)
    {
        // The old contents are not kept, so the loops below write each sample. `midi` is left
        // alone: events a test adds beforehand go in, and what the graph puts out stays there to
        // be checked, and would go in again with the next run.
        buffer.setSize(2, n, false, false, true);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                buffer.setSample(ch, i, static_cast<float>(start + i));
        graph.processBlock(buffer, midi);
    }

    QXVAudioGraphManager graph{nullptr};
    TestProcessor& node;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};
} // namespace

TEST(RenderSequenceBlocks, LongBlockRunsInPreparedSizeSubBlocksWithMidiInTime)
{
    ChainBench bench(256);
    bench.node.passMidiThrough = true;
    addNote(bench.midi, 300);
    bench.run(1000);

    const auto& calls = bench.node.getProcessCalls();
    ASSERT_EQ(calls.size(), 4u);
    // 1000 samples at a prepared size of 256 make three full sub-blocks and a remainder of 1000 -
    // 768 = 232.
    const int expected[] = {256, 256, 256, 232};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(calls[i].numSamples, expected[i]) << i;

    ASSERT_EQ(bench.node.getReceivedMidi().size(), 1u);
    EXPECT_EQ(bench.node.getReceivedMidi()[0].position - calls[1].start, 44) << "position 44 of sub-block 2";
    EXPECT_EQ(positionsOf(bench.midi), (std::vector<int>{300})) << "the output comes back at 44 + 256";

    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(bench.buffer.getSample(0, i), static_cast<float>(i)) << "audio passes through at " << i;
}

TEST(RenderSequenceBlocks, ZeroLengthBlockRunsTheNodesWithNoSamplesAndEmptiesTheMidi)
{
    ChainBench bench(256);
    bench.node.passMidiThrough = true;
    bench.run(64);
    // Drops the record of the 64-sample block, so that the single call counted below is the
    // zero-length one.
    bench.node.clearRecords();

    // The node passes MIDI through, so this event would still be in the buffer afterwards if the
    // graph did not empty it.
    addNote(bench.midi, 0);
    bench.run(0);
    ASSERT_EQ(bench.node.getProcessCalls().size(), 1u);
    EXPECT_EQ(bench.node.getProcessCalls()[0].numSamples, 0);
    EXPECT_TRUE(bench.midi.isEmpty());
}

struct BypassCase
{
    const char* name;
    float parameterValue;
    bool nodeFlag;
    bool expectBypassed;
};

// In the first two cases the parameter and the node's flag disagree, which shows which one
// decides. A half and a NaN both count as bypassed, as they would with a test of the form !(value
// < 0.5).
class BypassParameter : public ::testing::TestWithParam<BypassCase>
{
};

TEST_P(BypassParameter, DecidesOverTheNodesOwnFlag)
{
    const auto& c = GetParam();
    ChainBench bench(256, TestProcessor::AudioMode::ramp);
    bench.node.addBypassParameter().setValue(c.parameterValue);
    bench.graph.getNodeForId(1)->setBypassed(c.nodeFlag);
    bench.run(64);

    ASSERT_EQ(bench.node.getProcessCalls().size(), 1u);
    // A node bypassed this way is still called and records that the call was a bypassed one.
    EXPECT_EQ(bench.node.getProcessCalls()[0].bypassed, c.expectBypassed);
    // Processed, the node writes its ramp; bypassed, its input passes.
    EXPECT_EQ(bench.buffer.getSample(0, 10), c.expectBypassed ? 10.0f : TestProcessor::rampValue(0, 10));
}

INSTANTIATE_TEST_SUITE_P(Cases, BypassParameter,
                         ::testing::Values(BypassCase{"one_with_flag_clear", 1.0f, false, true},
                                           BypassCase{"zero_with_flag_set", 0.0f, true, false},
                                           BypassCase{"nan", std::numeric_limits<float>::quiet_NaN(), false,
                                                      true},
                                           BypassCase{"half", 0.5f, false, true}),
                         [](const ::testing::TestParamInfo<BypassCase>& p)
                         { return std::string(p.param.name); });

TEST(RenderSequenceBlocks, WithoutABypassParameterTheNodeFlagDecides)
{
    ChainBench bench(256, TestProcessor::AudioMode::ramp);
    bench.graph.getNodeForId(1)->setBypassed(true);
    bench.run(64);
    // The flag changes between two blocks without a new prepare, and the next block must already
    // follow it.
    bench.graph.getNodeForId(1)->setBypassed(false);
    bench.run(64);

    const auto& calls = bench.node.getProcessCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_TRUE(calls[0].bypassed);
    EXPECT_FALSE(calls[1].bypassed);
}

TEST(RenderSequenceBlocks, SuspendedProcessorIsSilentInEveryBlock)
{
    ChainBench bench(256, TestProcessor::AudioMode::ramp);
    bench.node.suspendProcessing(true);
    for (int block = 0; block < 3; ++block)
    {
        // The input starts at 1000, so input leaking through would be far from zero. The magnitude
        // is taken over both channels.
        bench.run(128, 1000);
        EXPECT_EQ(bench.buffer.getMagnitude(0, 128), 0.0f) << block;
    }
    EXPECT_TRUE(bench.node.getProcessCalls().empty());

    bench.node.suspendProcessing(false);
    bench.run(128);
    // The ramp is expected from its sample 0 although three blocks have gone by while the node was
    // suspended.
    EXPECT_EQ(bench.buffer.getSample(0, 0), TestProcessor::rampValue(0, 0));
}

TEST(RenderSequenceBlocks, ABlockWithMoreChannelsThanTheGraphGetsTheExtraOnesCleared)
{
    ChainBench bench(256, TestProcessor::AudioMode::ramp);
    juce::AudioBuffer<float> wide(4, 64);
    // All four channels start at 1, so the zeros expected in channels 2 and 3 can only come from
    // the graph clearing them.
    for (int ch = 0; ch < 4; ++ch)
        juce::FloatVectorOperations::fill(wide.getWritePointer(ch), 1.0f, 64);
    bench.graph.processBlock(wide, bench.midi);

    EXPECT_EQ(wide.getSample(1, 5), TestProcessor::rampValue(1, 5));
    EXPECT_EQ(wide.getMagnitude(2, 0, 64), 0.0f);
    EXPECT_EQ(wide.getMagnitude(3, 0, 64), 0.0f);
}

// The silence scan: zeros of either sign are silence; one word of anything
// else anywhere (a denormal, a NaN, the smallest normal) is sound, at any
// length and position, including the tail past the last whole stretch.
TEST(RenderSequenceSilence, OneWordOfSoundAnywhereIsFound)
{
    const float denormal = std::numeric_limits<float>::denorm_min();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A denormal can compare equal to zero when the processor treats denormals as zero, and a NaN
    // fails any greater-than test, so a scan by plain float comparison could miss either.
    const float sounds[] = {denormal, -denormal, nan, std::numeric_limits<float>::min(), 1.0f};
    for (const int length : {0, 1, 3, 15, 16, 63, 64, 65, 127, 128, 200, 512, 1000})
    {
        // Misaligned on purpose: the buffer starts one float past a 16-byte boundary.
        std::vector<float> storage(static_cast<size_t>(length) + 8, 0.0f);
        // One float in, so that `data[-1]` exists; the eight spare floats leave room for
        // `data[length]` as well.
        float* data = storage.data() + 1;
        // A negative zero has its sign bit set, so a scan that looks for non-zero words must
        // disregard that bit.
        for (int i = 0; i < length; i += 2)
            data[i] = -0.0f;
        // Words either side of the channel do not count.
        data[-1] = 1.0f;
        data[length] = 1.0f;
        EXPECT_TRUE(GraphRenderSequence::isSilentChannel(data, length)) << "length " << length;
        // Short lengths make some of these positions repeat or fall outside the channel; the
        // latter are skipped. At length 0 none is left, and just the silent result above is
        // checked.
        for (const int at : {0, length / 2, length - 1, length - 2, 63, 64})
        {
            if (at < 0 || at >= length)
                continue;
            for (const float sound : sounds)
            {
                const float before = data[at];
                data[at] = sound;
                EXPECT_FALSE(GraphRenderSequence::isSilentChannel(data, length))
                    << "length " << length << ", sound " << sound << " at " << at;
                // Without putting the old value back, this sound would still be there for the
                // later positions, and their checks would pass whatever the scan did.
                data[at] = before;
            }
        }
    }
}
