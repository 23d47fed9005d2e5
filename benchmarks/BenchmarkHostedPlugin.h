#pragma once

// A built plug-in loaded as the console host loads it (VST3 or
// VST2-compatible), prepared at a rate and block size, with its own buffer
// and MIDI for one block at a time.
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace tessaly::bench
{
struct HostedPlugin
{
    HostedPlugin(bool vst3, const juce::String& path, double rate, int block)
    {
        if (vst3)
            formats.addFormat(new juce::VST3PluginFormat());
        else
            formats.addFormat(new juce::VSTPluginFormat());
        juce::OwnedArray<juce::PluginDescription> types;
        formats.getFormat(0)->findAllTypesForFile(types, path);
        if (types.isEmpty())
        {
            error = "no plug-in found in " + path;
            return;
        }
        instance = formats.createPluginInstance(*types[0], rate, block, error);
        if (instance == nullptr)
            return;
        instance->enableAllBuses();
        instance->setRateAndBufferSizeDetails(rate, block);
        instance->prepareToPlay(rate, block);
        const int channels =
            juce::jmax(2, instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels());
        buffer.setSize(channels, block);
    }
    ~HostedPlugin()
    {
        if (instance != nullptr)
            instance->releaseResources();
    }
    // One block: the MIDI queued in `midi` goes in, and is cleared after.
    void render()
    {
        buffer.clear();
        instance->processBlock(buffer, midi);
        midi.clear();
    }

    juce::AudioPluginFormatManager formats;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    juce::String error;
};
} // namespace tessaly::bench
