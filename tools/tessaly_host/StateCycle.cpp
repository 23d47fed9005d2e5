/*
 * Tests whether a plug-in's state survives a save, a restore and a second save without a byte
 * changing. For each load, runStateCycle makes an instance, plays it, takes both saves and
 * compares them, running the message loop in between. When they differ, the blobs are turned into
 * XML text to show the first difference and to keep both in the working folder. The verdict rests
 * on the bytes alone; the text is only for reading.
 */
#include "StateCycle.h"

#include "core/QXVStateBlob.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <utility>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

juce::MemoryBlock stateOf(juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock blob;
    instance.getStateInformation(blob);
    return blob;
}

// The host's message loop runs between its calls, as a GUI host's does.
void pump(int ms)
{
    // Blocks the caller for that long while queued messages are delivered; it has to be called on
    // the message thread.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(ms);
}

// A few blocks with a chord held, the message loop running between them.
void render(juce::AudioPluginInstance& instance, int blocks)
{
    // At least two channels, even for a plug-in that reports one output or none.
    juce::AudioBuffer<float> buffer(std::max(2, instance.getTotalNumOutputChannels()), block);
    for (int i = 0; i < blocks; ++i)
    {
        juce::MidiBuffer midi;
        if (i == 0)
            for (const int note : {48, 55, 60, 64})
                midi.addEvent(juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(100)), 0);
        // The release falls on the last sample of the last block, so rendering ends with no key
        // held. With a single block the chord lasts 511 samples; with zero blocks nothing is
        // played.
        if (i == blocks - 1)
            midi.addEvent(juce::MidiMessage::allNotesOff(1), block - 1);
        // processBlock works in place, so without this the previous block's output would come back
        // as input.
        buffer.clear();
        instance.processBlock(buffer, midi);
        pump(1);
    }
}

// The plug-in's XML text in a state: a VST2 chunk is the plug-in's own blob;
// a VST3 state is the hosting layer's XML with the component's blob in base 64.
juce::String textOf(const juce::MemoryBlock& blob)
{
    // Stays the whole blob unless the wrapper below parses and has an IComponent child.
    juce::MemoryBlock own = blob;
    if (auto wrapper =
            juce::AudioProcessor::getXmlFromBinary(blob.getData(), static_cast<int>(blob.getSize())))
        if (auto* component = wrapper->getChildByName("IComponent"))
            own.fromBase64Encoding(component->getAllSubText());
    const auto* bytes = static_cast<const char*>(own.getData());
    // The tag may sit behind a wrapper's own bytes, so every offset is tried. Writing i + 4 <=
    // size keeps a blob shorter than four bytes from wrapping the unsigned arithmetic. A chance
    // match that toXml rejects does not end the search.
    for (size_t i = 0; i + 4 <= own.getSize(); ++i)
        if (std::memcmp(bytes + i, "QXVZ", 4) == 0 || std::memcmp(bytes + i, "VC2!", 4) == 0)
            if (auto xml = QXVStateBlob::toXml(bytes + i, own.getSize() - i))
                return xml->toString();
    // Two states without readable text both give an empty string and so compare as the same text.
    return {};
}

} // namespace

// The first line where two texts differ, each side shortened.
juce::String firstStateTextDifference(const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    // Breaking at ">" as well as at newlines gives about one XML tag per entry, even when the text
    // is one long line. The quote character keeps a ">" inside an attribute value from splitting
    // it.
    const auto linesA = juce::StringArray::fromTokens(textOf(a), "\n>", "\"");
    const auto linesB = juce::StringArray::fromTokens(textOf(b), "\n>", "\"");
    // Runs to the longer list: a StringArray gives an empty string past its end, so a tag present
    // on one side only shows up against a blank.
    for (int i = 0; i < std::max(linesA.size(), linesB.size()); ++i)
        if (linesA[i] != linesB[i])
            return "first: " + linesA[i].trim().substring(0, 300) +
                   "\n    then:  " + linesB[i].trim().substring(0, 300);
    return "the texts are the same; the bytes around them differ";
}

juce::String keepDifferingStates(const juce::String& check, const juce::MemoryBlock& first,
                                 const juce::MemoryBlock& second)
{
    const auto folder = juce::File::getCurrentWorkingDirectory();
    // The process id keeps hosts running in the same folder from overwriting each other's files.
    // For load 3 in process 4711 the stem is "state-cycle-load-3-4711".
    const auto stem = juce::File::createLegalFileName(check) + "-" + juce::String(::getpid());
    juce::StringArray written;
    for (const auto& [which, blob] : {std::pair<const char*, const juce::MemoryBlock*>{"first", &first},
                                      std::pair<const char*, const juce::MemoryBlock*>{"second", &second}})
    {
        // Each written to a temporary name and renamed into place.
        const auto state = folder.getChildFile(stem + "-" + which + ".state");
        const auto text = folder.getChildFile(stem + "-" + which + ".xml");
        // The first failed write ends the work; files already written stay in the folder.
        if (!state.replaceWithData(blob->getData(), blob->getSize()) || !text.replaceWithText(textOf(*blob)))
            return "the states could not be kept in " + folder.getFullPathName();
        written.add(state.getFileName());
    }
    return "both states kept in " + folder.getFullPathName() + ": " + written.joinIntoString(", ") +
           " (and their .xml texts)";
}

int runStateCycle(const juce::File& plugin, int loads, int renderBlocks, bool freshInstance)
{
    int differing = 0, failed = 0;
    {
        // Declared first in this scope, so it is destroyed last, after the format manager and the
        // descriptions that need JUCE running.
        const juce::ScopedJuceInitialiser_GUI juce;
        juce::AudioPluginFormatManager formats;
        if (plugin.hasFileExtension("vst3"))
            formats.addFormat(new juce::VST3PluginFormat());
        else
            formats.addFormat(new juce::VSTPluginFormat());
        juce::OwnedArray<juce::PluginDescription> types;
        // Only one format was added, so index 0 is the one chosen above. Of the types found, only
        // the first is cycled.
        formats.getFormat(0)->findAllTypesForFile(types, plugin.getFullPathName());
        if (types.isEmpty())
        {
            std::fprintf(stderr, "state-cycle: no plug-in in %s\n", plugin.getFullPathName().toRawUTF8());
            return 2;
        }
        for (int load = 0; load < loads; ++load)
        {
            juce::String error;
            auto instance = formats.createPluginInstance(*types[0], rate, block, error);
            if (instance == nullptr)
            {
                // Failed and differing loads are counted apart and no load enters both counts, so
                // the final subtraction gives the matching ones.
                ++failed;
                std::printf("load %d: the instance was not made: %s\n", load, error.toRawUTF8());
                continue;
            }
            instance->prepareToPlay(rate, block);
            render(*instance, renderBlocks);
            const auto first = stateOf(*instance);
            // The same instance given its state back (a host's undo, a compare
            // for "modified"), or a new one (the project reopened).
            std::unique_ptr<juce::AudioPluginInstance> other;
            if (freshInstance)
            {
                other = formats.createPluginInstance(*types[0], rate, block, error);
                if (other == nullptr)
                {
                    ++failed;
                    std::printf("load %d: the second instance was not made: %s\n", load, error.toRawUTF8());
                    continue;
                }
                other->prepareToPlay(rate, block);
            }
            auto& target = other != nullptr ? *other : *instance;
            target.setStateInformation(first.getData(), static_cast<int>(first.getSize()));
            pump(1);
            const auto second = stateOf(target);
            if (other != nullptr)
            {
                other->releaseResources();
                other.reset();
            }
            // An empty first save counts as a difference even if the second is empty too;
            // otherwise a plug-in that saves nothing would pass.
            if (first.getSize() == 0 || first != second)
            {
                ++differing;
                std::printf(
                    "load %d: save, restore, save differ (%zu and %zu bytes)\n    %s\n    %s\n", load,
                    first.getSize(), second.getSize(), firstStateTextDifference(first, second).toRawUTF8(),
                    keepDifferingStates("state-cycle-load-" + juce::String(load), first, second).toRawUTF8());
            }
            instance->releaseResources();
            instance.reset();
            // Lets messages posted during the teardown be delivered before the next load begins.
            pump(1);
        }
    }
    std::printf("state-cycle: %d of %d loads byte-identical\n", loads - differing - failed, loads);
    // 1 means a load differed or failed; 2, returned earlier, means the file held no plug-in.
    return differing == 0 && failed == 0 ? 0 : 1;
}
