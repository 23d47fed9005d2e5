#pragma once

// The set-up the sample engines' view benchmarks share: the synth node of a
// processor, a long synthetic stereo sample installed into one engine, and
// blocks rendered with the notes queued so far.
#include "TessalyAudioProcessor.h"
#include "dsp/samples/QXVInMemorySample.h"
#include "nodes/QXVTessalyNode.h"
#include "ui/sources/QXVSampleDropTarget.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <memory>

namespace tessaly::bench
{
inline QXVTessalyNode& synthNode(TessalyAudioProcessor& processor)
{
    return *QXVSampleImport::findSynthNode(&processor);
}

// A 48 kHz stereo tone of `seconds` whose level swells at `swellRate`
// (radians a frame), installed into `target` as a decoded sample.
inline void installSynthSample(TessalyAudioProcessor& processor,
                               QXVTessalyNode_ContentHandler::SampleTarget target, int seconds,
                               float swellRate)
{
    const int frames = seconds * 48000;
    juce::AudioBuffer<float> audio(2, frames);
    for (int c = 0; c < 2; ++c)
    {
        auto* d = audio.getWritePointer(c);
        for (int i = 0; i < frames; ++i)
            d[i] =
                0.5f * std::sin(0.01f * static_cast<float>(i)) * std::sin(swellRate * static_cast<float>(i));
    }
    auto sample = std::make_shared<QXVInMemorySample>(processor.getAudioFormatManager());
    sample->setAudio(std::move(audio), 48000.0f);
    synthNode(processor).getContentHandler().installSample(target, sample);
}

// Renders 64-frame blocks; the MIDI goes with the first one.
inline void renderBlocks(TessalyAudioProcessor& processor, juce::MidiBuffer& midi, int blocks)
{
    juce::AudioBuffer<float> buffer(2, 64);
    for (int i = 0; i < blocks; ++i)
    {
        buffer.clear();
        processor.processBlock(buffer, midi);
        midi.clear();
    }
}
} // namespace tessaly::bench
