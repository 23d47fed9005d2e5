// What idle nodes cost the render sequence: a bypassed processing node has no
// place in it and reads as silence; a node that says silent input gives silent
// output is not called while its inputs are silent and it has no MIDI, and
// its outputs then read as silence.

#include "graph/GraphTestSupport.h"

#include <gtest/gtest.h>

using namespace tessaly::test;

namespace
{
constexpr int midi = BrenvikAudio::midiChannelIndex;
using IO = QXVAudioGraphManager::AudioGraphIOProcessor;

// Audio input (1) and MIDI input (5) into A (2), A into B (3), B into the
// audio output (4); either node can be left out of the audio path.
struct Chain
{
    explicit Chain(bool withB = true)
    {
        graph.setPlayConfigDetails(2, 2, 48000.0, 256);
        graph.addNode(std::make_unique<IO>(IO::audioInput), 1);
        a = dynamic_cast<TestNode*>(
            graph.addNode(std::make_unique<TestNode>(2, 2, TestNode::Shape{2, 2, true, true}), 2)
                ->getProcessor());
        b = dynamic_cast<TestNode*>(
            graph.addNode(std::make_unique<TestNode>(3, 2, TestNode::Shape{2, 2, true, true}), 3)
                ->getProcessor());
        graph.addNode(std::make_unique<IO>(IO::audioOutput), 4);
        graph.addNode(std::make_unique<IO>(IO::midiInput), 5);
        graph.addConnection(1, 0, 2, 0, true);
        graph.addConnection(5, midi, 2, midi, false);
        if (withB)
        {
            graph.addConnection(2, 0, 3, 0, true);
            graph.addConnection(2, midi, 3, midi, false);
            graph.addConnection(3, 0, 4, 0, true);
        }
        else
        {
            graph.addConnection(2, 0, 4, 0, true);
        }
        graph.prepareToPlay(48000.0, 256);
    }

    // One block with the input at `input`; the output's first sample.
    float block(float input = 0.3f, bool withNote = false)
    {
        juce::AudioBuffer<float> buffer(2, 256);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill(buffer.getWritePointer(ch), input, 256);
        juce::MidiBuffer events;
        if (withNote)
            events.addEvent(juce::MidiMessage::noteOn(1, 60, 0.5f), 10);
        graph.processBlock(buffer, events);
        return buffer.getSample(0, 100);
    }

    int processed(TestNode* node) const { return node->count(TestNode::Op::processed); }

    QXVAudioGraphManager graph{nullptr};
    TestNode* a = nullptr;
    TestNode* b = nullptr;
};
} // namespace

TEST(BypassedNodes, HaveNoPlaceInTheSequenceAndReadAsSilence)
{
    Chain chain(false);
    EXPECT_EQ(chain.block(), 0.5f) << "A writes its level";

    chain.graph.setNodeBypassed(2, true);
    ASSERT_NE(chain.graph.getRenderSequence(), nullptr);
    EXPECT_EQ(chain.graph.getRenderSequence()->findProcessOp(2), nullptr) << "rebuilt without it";
    const int before = chain.processed(chain.a);
    EXPECT_EQ(chain.block(), 0.0f) << "silence, not the input passed on";
    EXPECT_EQ(chain.processed(chain.a), before);

    chain.graph.setNodeBypassed(2, false);
    EXPECT_NE(chain.graph.getRenderSequence()->findProcessOp(2), nullptr);
    chain.block();
    EXPECT_EQ(chain.block(), 0.5f);
}

TEST(BypassedNodes, ABypassFlagSetBehindTheGraphsBackSilencesTheNodeUntilTheRebuild)
{
    Chain chain(false);
    chain.block();
    chain.graph.getNodeForId(2)->setBypassed(true);
    const int before = chain.processed(chain.a);
    EXPECT_EQ(chain.block(), 0.0f);
    EXPECT_EQ(chain.processed(chain.a), before) << "not called";
    EXPECT_TRUE(chain.a->releaseWanted.load()) << "and released on the message thread";
}

TEST(RestingNodes, ANodeAfterSilenceIsNotCalledAndItsOutputIsSilent)
{
    Chain chain;
    chain.a->outputLevel = 0.0f; // A writes silence, and says so
    chain.b->outputLevel = 0.7f;
    chain.b->silentForSilentInput = true;
    chain.block();
    const int before = chain.processed(chain.b);
    EXPECT_EQ(chain.block(), 0.0f);
    EXPECT_EQ(chain.processed(chain.b), before);

    // Signal from A wakes B.
    chain.a->outputLevel = 0.5f;
    EXPECT_EQ(chain.block(), 0.7f);
    EXPECT_EQ(chain.processed(chain.b), before + 1);
}

// A node fed by the graph's audio input rests while each channel it reads
// of the host's block is exactly silent (B, always called, keeps the rest of
// the sequence awake); any sound on either channel wakes it.
TEST(RestingNodes, ANodeOnTheHostInputRestsWhileThatInputIsExactlySilent)
{
    struct Case
    {
        const char* name;
        float left, right;
        bool called;
    };
    const Case cases[] = {
        {"sound on both", 0.3f, 0.3f, true},      {"silence on both", 0.0f, 0.0f, false},
        {"sound on the right", 0.0f, 0.3f, true}, {"a denormal on the left", 1.0e-40f, 0.0f, true},
        {"negative zeros", -0.0f, -0.0f, false},
    };
    Chain chain;
    chain.a->outputLevel = 0.0f;
    chain.a->silentForSilentInput = true;
    chain.b->outputLevel = 0.7f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        juce::AudioBuffer<float> buffer(2, 256);
        juce::FloatVectorOperations::fill(buffer.getWritePointer(0), c.left, 256);
        juce::FloatVectorOperations::fill(buffer.getWritePointer(1), c.right, 256);
        juce::MidiBuffer events;
        const int before = chain.processed(chain.a);
        const int beforeB = chain.processed(chain.b);
        chain.graph.processBlock(buffer, events);
        EXPECT_EQ(chain.processed(chain.a), before + (c.called ? 1 : 0));
        EXPECT_EQ(chain.processed(chain.b), beforeB + 1) << "the sequence itself did not rest";
    }
}

TEST(RestingNodes, MidiWakesARestingNodeAndANodeThatDoesNotSaySoIsAlwaysCalled)
{
    Chain chain;
    chain.a->outputLevel = 0.0f;
    chain.b->silentForSilentInput = true;
    chain.block();
    const int before = chain.processed(chain.b);
    chain.block(0.3f, true);
    EXPECT_EQ(chain.processed(chain.b), before + 1) << "a note came through A";

    chain.b->silentForSilentInput = false;
    chain.block();
    EXPECT_EQ(chain.processed(chain.b), before + 2);
}

TEST(RestingNodes, OutputsOfItsOwnAreClearedWhenItRests)
{
    // A node without inputs writes its outputs into buffers of its own; once it
    // rests those must not keep what it wrote before.
    QXVAudioGraphManager graph(nullptr);
    graph.setPlayConfigDetails(2, 2, 48000.0, 256);
    auto* source = dynamic_cast<TestNode*>(
        graph.addNode(std::make_unique<TestNode>(2, 26, TestNode::Shape{0, 2, false, false}), 2)
            ->getProcessor());
    graph.addNode(std::make_unique<IO>(IO::audioOutput), 4);
    graph.addConnection(2, 0, 4, 0, true);
    graph.prepareToPlay(48000.0, 256);

    juce::AudioBuffer<float> buffer(2, 256);
    juce::MidiBuffer events;
    source->outputLevel = 0.9f;
    graph.processBlock(buffer, events);
    EXPECT_EQ(buffer.getSample(1, 5), 0.9f);

    source->silentForSilentInput = true;
    const int before = source->count(TestNode::Op::processed);
    graph.processBlock(buffer, events);
    EXPECT_EQ(source->count(TestNode::Op::processed), before);
    EXPECT_EQ(buffer.getSample(0, 5), 0.0f);
    EXPECT_EQ(buffer.getSample(1, 5), 0.0f);
}

TEST(RestingNodes, AnUnpreparedNodeIsCalledSoThatItAsksForItsPrepare)
{
    Chain chain;
    chain.a->outputLevel = 0.0f;
    chain.b->silentForSilentInput = true;
    chain.block();
    chain.graph.getNodeForId(3)->unprepare();
    chain.b->prepareWanted = false;
    chain.block();
    EXPECT_TRUE(chain.b->prepareWanted.load());
}
