// The synth node's grain record: its publication at block end allocates
// nothing, whatever the block size, with grains playing.

#include "TessalyAudioProcessor.h"
#include "dsp/samples/QXVInMemorySample.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "nodes/QXVTessalyNode.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "support/AllocationCounter.h"
#include "support/MessageLoop.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

#include <cmath>

// Installs a granular sample, holds one note until grains are running, then renders each block
// size and publishes once more by hand. Counting only that extra call keeps whatever processBlock
// allocates out of the result.
TEST(GrainRecord, PublishingAllocatesNothingWhateverTheBlockSize)
{
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    processor.prepareToPlay(48000.0, 4096);
    auto* node = dynamic_cast<QXVTessalyNode*>(processor.getAudioGraphManager()->getNode(52));
    ASSERT_NE(node, nullptr);
    node->nodeState.setProperty("GranularActive", true, nullptr);
    auto* layers = processor.getParameterManager()->getParameter(191);
    // The setter takes a normalised value, so the plain 8 goes through the parameter's active
    // range first.
    layers->setValueNotifyingHost(QXVParameter::toNormalised(layers->getActiveRange(), 8.0f));
    juce::AudioBuffer<float> audio(2, 48000);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 48000; ++i)
            audio.setSample(c, i, 0.5f * std::sin(0.02f * static_cast<float>(i)));
    auto sample = std::make_shared<QXVInMemorySample>(processor.getAudioFormatManager());
    sample->setAudio(std::move(audio), 48000.0f);
    node->getContentHandler().installSample(QXVTessalyNode_ContentHandler::SampleTarget::granular, sample);
    tessaly::test::runMessageLoopFor(5);

    auto& publisher = node->getGrainRecord();
    publisher.addRequest();
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(2, 60, 0.9f), 0);
    juce::AudioBuffer<float> warm(2, 64);
    // The note-on is cleared after the first block and no note-off follows, so the note stays held
    // through 6,400 samples, about 133 ms at 48 kHz.
    for (int b = 0; b < 100; ++b)
    {
        processor.processBlock(warm, midi);
        midi.clear();
    }
    for (const int size : {1, 4, 64, 1000, 4096})
    {
        juce::AudioBuffer<float> buffer(2, size);
        const auto before = publisher.getPublicationNumber();
        processor.processBlock(buffer, midi);
        EXPECT_GE(publisher.getPublicationNumber(), before + 1) << size; // once per node block
        // Starts after the buffer and the rendered block, so the count covers publishAtBlockEnd
        // alone.
        tessaly::test::ScopedAllocationCount count;
        publisher.publishAtBlockEnd(node->getVoiceHandler(), true);
        EXPECT_EQ(count.count(), 0u) << size;
    }
    QXVGranularGrainRecord record;
    // An empty record could pass the allocation checks without a grain being published, so the
    // last one read must hold some.
    ASSERT_GT(publisher.read(record), 0u);
    EXPECT_GT(record.numGrains, 0);
    publisher.removeRequest();
    processor.releaseResources();
}
