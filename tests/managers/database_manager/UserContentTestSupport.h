/*
 * Supplies what the user content tests share: a processor with a back-end content manager and
 * audio formats, a recorder of bus messages, and writers for WAV and preset files. The recorder
 * registers for the given names when built and stores copies of what is delivered, so it has to
 * exist before the messages it should catch are sent.
 */
#pragma once

#include "DatabaseTestSupport.h"

#include "managers/backend/QXVBackendContentManager.h"
#include "managers/content/ContentTestSupport.h"
#include "managers/session/QXVMessageManager.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <mutex>
#include <vector>

namespace tessaly::test
{
// The database's processor with what the start-up records, the import and
// the rescan reach besides: the back-end content manager (factory folder) and
// the audio formats of the plug-in.
class UserContentTestProcessor : public DatabaseTestProcessor
{
public:
    UserContentTestProcessor() : backend(std::make_unique<QXVBackendContentManager>(this)) {}
    // Jobs may still ask for the content manager, so they are stopped first. It is then destroyed
    // while the processor it was given is still whole.
    ~UserContentTestProcessor() override
    {
        pools->stopAllJobs();
        backend.reset();
    }

    QXVBackendContentManagerInterface* getBackendContentManager() override { return backend.get(); }
    juce::AudioFormatManager* getAudioFormatManager() override { return &formats; }

    std::unique_ptr<QXVBackendContentManager> backend;
    ContentFormats formats;
};

// Bus messages of some names, as delivered.
class PostedBusMessages : public QXVMessageListener
{
public:
    PostedBusMessages(QXVProcessorInterface* processor, std::initializer_list<const char*> names)
        : QXVMessageListener(processor)
    {
        for (const auto* name : names)
            listenForMessage(name);
    }
    // Unregisters while the received list and the override of handleMessage() still exist.
    ~PostedBusMessages() override { unlistenAll(); }
    void handleMessage(const QXVMessage* message) override { received.push_back(*message); }
    std::vector<QXVMessage> named(const juce::String& name) const
    {
        std::vector<QXVMessage> found;
        for (const auto& m : received)
            if (m.name == name)
                found.push_back(m);
        return found;
    }
    // In order of delivery. No lock guards it, so read it on the thread that delivers the
    // messages.
    std::vector<QXVMessage> received;
};

// A WAV file of 32-bit floats whose sample (channel, frame) is `value`.
inline bool writeWavFile(const juce::File& file, int channels, juce::int64 frames, double rate,
                         const std::function<float(int, juce::int64)>& value, int bits = 32)
{
    file.getParentDirectory().createDirectory();
    // A file output stream appends to an existing file, so an old one would stay in front of the
    // new data.
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> stream = std::make_unique<juce::FileOutputStream>(file);
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(stream.get(), rate, static_cast<unsigned int>(channels), bits, {}, 0));
    if (writer == nullptr)
        return false;
    // Once created, the writer owns the stream. Until then the unique pointer keeps it, so the
    // early return above frees it.
    stream.release();
    constexpr int block = 8192;
    juce::AudioBuffer<float> buffer(channels, block);
    for (juce::int64 start = 0; start < frames; start += block)
    {
        // The last block may be short: 2646000 frames take 323 blocks, the last of 8176 frames.
        const int count = static_cast<int>(std::min<juce::int64>(block, frames - start));
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < count; ++i)
                buffer.setSample(c, i, value(c, start + i));
        if (!writer->writeFromAudioSampleBuffer(buffer, 0, count))
            return false;
    }
    // The header gets its final lengths when the writer is destroyed, so the file is complete only
    // after the return.
    return true;
}

// A preset file with a "Meta" element (no uuid attribute when `uuid` is null).
inline void writePresetFile(const juce::File& file, const char* uuid, const char* tags = nullptr)
{
    file.getParentDirectory().createDirectory();
    juce::String meta = "<Meta";
    // Null omits the attribute, while an empty string writes an empty one. The text goes in
    // unescaped, so it must not hold quotes or ampersands.
    if (uuid != nullptr)
        meta << " UUID=\"" << uuid << "\"";
    if (tags != nullptr)
        meta << " TAGS=\"" << tags << "\"";
    meta << "/>";
    file.replaceWithText("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Preset>" + meta +
                         "<Synth/></Preset>\n");
}
} // namespace tessaly::test
