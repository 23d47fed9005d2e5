#pragma once

// What the content tests run against: a processor interface with the settings,
// logger, issue queue, bus, back-end content manager (whose per-kind contents
// a test may replace), an in-memory content database and the processor's
// audio formats; a recorder of bus messages with their values; and fixture
// content files written by the tests themselves.

#include "managers/backend/QXVBackendContent.h"
#include "managers/backend/QXVBackendContentManager.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/services/QXVDatabaseRecords.h"
#include "managers/files/QXVBrenvikAudioFormats.h"
#include "managers/files/QXVCipherStream.h"
#include "managers/requests/QXVRequestBase.h"
#include "managers/session/QXVSessionInfo.h"
#include "support/BackendTestRig.h"

#include <cstring>
#include <memory>
#include <vector>

namespace tessaly::test
{
// One dispatch a back-end content was asked for.
struct DispatchCall
{
    juce::String name, uuid, message;
    int assetType = -1;
};

// Records every dispatch it is asked for; answers with a request when told to.
template <typename T> class RecordingBackendContent : public QXVBackendContentInterface<T>
{
public:
    using Call = DispatchCall;

    std::shared_ptr<QXVRequestBase> dispatchContent(const juce::String& name, const juce::String& uuid,
                                                    int assetType, const juce::String& message) override
    {
        calls.push_back({name, uuid, message, assetType});
        return answer;
    }

    std::vector<Call> calls;
    std::shared_ptr<QXVRequestBase> answer;
};

class TestContentManager : public QXVBackendContentManager
{
public:
    using QXVBackendContentManager::QXVBackendContentManager;

    QXVBackendContentInterface<QXVDBWavetable>* getWavetableContent() override
    {
        return wavetables != nullptr ? wavetables : QXVBackendContentManager::getWavetableContent();
    }
    QXVBackendContentInterface<QXVDBSample>* getSampleContent() override
    {
        return samples != nullptr ? samples : QXVBackendContentManager::getSampleContent();
    }

    QXVBackendContentInterface<QXVDBWavetable>* wavetables = nullptr;
    QXVBackendContentInterface<QXVDBSample>* samples = nullptr;
};

// The processor's audio formats: the framework's basic ones, then the two content formats.
struct ContentFormats : juce::AudioFormatManager
{
    ContentFormats()
    {
        registerBasicFormats();
        registerFormat(new QXVBrenvikWavFormat(), false);
        registerFormat(new QXVBrenvikMP3Format(), false);
    }
};

class ContentTestProcessor : public BackendTestProcessor
{
public:
    ContentTestProcessor()
    {
        // The database first: its start-up records then see no content
        // manager, so they neither look for the factory folder (raising its
        // issue) nor write the default wavetable's file into it.
        database = std::make_unique<QXVDatabaseManager>(this, ":memory:");
        contentManager = std::make_unique<TestContentManager>(this);
    }

    ~ContentTestProcessor() override
    {
        database.reset();
        contentManager.reset();
    }

    QXVBackendContentManagerInterface* getBackendContentManager() override { return contentManager.get(); }
    QXVDatabaseManager* getDatabaseManager() override { return database.get(); }
    juce::AudioFormatManager* getAudioFormatManager() override { return &formats; }

    juce::File factoryFolder() const
    {
        const auto folder = QXVBackendContentManager::getDefaultFactoryFolder();
        folder.createDirectory();
        return folder;
    }

    std::unique_ptr<TestContentManager> contentManager;
    std::unique_ptr<QXVDatabaseManager> database;
    ContentFormats formats;
};

// A back-end test processor pointed at a fake, with a session tree, a
// content database (in memory unless a path is given) and the processor's
// audio formats; the factory folder exists before the database starts.
class ContentBackendProcessor : public BackendTestProcessor
{
public:
    explicit ContentBackendProcessor(const juce::String& url = {},
                                     const juce::String& databasePath = ":memory:")
        : BackendTestProcessor(url)
    {
        session = std::make_unique<QXVSessionInfo>(this);
        QXVBackendContentManager::getDefaultFactoryFolder().createDirectory();
        database = std::make_unique<QXVDatabaseManager>(this, databasePath);
    }
    ~ContentBackendProcessor() override
    {
        requests->beginShutdown();
        pools->stopAllJobs();
        database.reset();
    }

    QXVSessionInfo* getSessionInfo() override { return session.get(); }
    QXVDatabaseManager* getDatabaseManager() override { return database.get(); }
    juce::AudioFormatManager* getAudioFormatManager() override { return &formats; }

    std::unique_ptr<QXVSessionInfo> session;
    std::unique_ptr<QXVDatabaseManager> database;
    ContentFormats formats;
};

// The bus messages of the given names with their values, as delivered.
class MessageRecorder
{
public:
    struct Entry
    {
        juce::String name;
        juce::var values[4];
    };

    MessageRecorder(QXVProcessorInterface* processor, std::initializer_list<const char*> names)
        : listener(processor)
    {
        listener.messageHandler = [this](const QXVMessage* message) {
            entries.push_back(
                {message->name, {message->value1, message->value2, message->value3, message->value4}});
        };
        for (auto* name : names)
            listener.listenForMessage(name);
    }

    std::vector<Entry> entries;

    // The entries as "name|value|value|value|value", "void" for an empty value.
    std::vector<std::string> lines() const
    {
        std::vector<std::string> list;
        for (const auto& entry : entries)
        {
            juce::String line = entry.name;
            for (const auto& value : entry.values)
                line << "|" << (value.isVoid() ? juce::String("void") : value.toString());
            list.push_back(line.toStdString());
        }
        return list;
    }

    // The entries of one message name, in order.
    std::vector<Entry> named(const juce::String& name) const
    {
        std::vector<Entry> found;
        for (const auto& entry : entries)
            if (entry.name == name)
                found.push_back(entry);
        return found;
    }

private:
    QXVMessageListener listener;
};

// A search query of the local mode: downloaded records only, by name.
inline QXVBackendSearchQueryData localModeQuery(const juce::String& text = {}, juce::StringArray tags = {})
{
    QXVBackendSearchQueryData query;
    query.textSearch = text;
    query.selectedTags = std::move(tags);
    query.sort = 1;
    query.downloadedOnly = true;
    return query;
}

//==============================================================================
// A WAV file's bytes (PCM of the given bits, or 32-bit float).
inline juce::MemoryBlock wavBytes(const juce::AudioBuffer<float>& audio, double sampleRate, int bits = 32)
{
    juce::MemoryBlock block;
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer(
            wav.createWriterFor(new juce::MemoryOutputStream(block, false), sampleRate,
                                static_cast<unsigned int>(audio.getNumChannels()), bits, {}, 0));
        if (writer != nullptr)
            writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples());
    }
    return block;
}

// Writes the bytes to the file (folders made), scrambled as content files are when asked.
inline bool writeBytes(const juce::File& file, juce::MemoryBlock bytes, bool scrambled)
{
    if (scrambled)
        QXVContentCipher::apply(bytes);
    file.getParentDirectory().createDirectory();
    return file.replaceWithData(bytes.getData(), bytes.getSize());
}

// `channels` channels of a sine of `cycles` cycles per `length` samples,
// channel c at amplitude 0.5 / (c + 1).
inline juce::AudioBuffer<float> sineAudio(int channels, int length, double cycles)
{
    juce::AudioBuffer<float> audio(channels, length);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            audio.setSample(
                c, i,
                static_cast<float>(0.5 / (c + 1) *
                                   std::sin(2.0 * juce::MathConstants<double>::pi * cycles * i / length)));
    return audio;
}

// A hand-made PCM WAV header and data: the header's fields as given, the data
// chunk claiming `claimedDataBytes` and holding `actualDataBytes` of 0x11
// (the RIFF size tells the truth).
inline juce::MemoryBlock craftedWav(int formatTag, int channels, juce::uint32 sampleRate, int bits,
                                    juce::uint32 claimedDataBytes, size_t actualDataBytes)
{
    juce::MemoryOutputStream out;
    const int blockAlign = channels * bits / 8;
    out.write("RIFF", 4);
    out.writeInt(static_cast<int>(36 + actualDataBytes));
    out.write("WAVE", 4);
    out.write("fmt ", 4);
    out.writeInt(16);
    out.writeShort(static_cast<short>(formatTag));
    out.writeShort(static_cast<short>(channels));
    out.writeInt(static_cast<int>(sampleRate));
    out.writeInt(static_cast<int>(sampleRate * static_cast<juce::uint32>(blockAlign)));
    out.writeShort(static_cast<short>(blockAlign));
    out.writeShort(static_cast<short>(bits));
    out.write("data", 4);
    out.writeInt(static_cast<int>(claimedDataBytes));
    std::vector<char> data(actualDataBytes, 0x11);
    if (!data.empty())
        out.write(data.data(), data.size());
    return out.getMemoryBlock();
}

template <typename T>
T contentRecord(const std::string& uuid, const std::string& name, bool factory, const std::string& path)
{
    T record;
    record.uuid = uuid;
    record.name = name;
    record.display_name = name;
    record.factory = factory;
    record.path = path;
    return record;
}

inline QXVDBWavetable wavetableRecord(const std::string& uuid, const std::string& name, bool factory,
                                      const std::string& path = "content_folder")
{
    return contentRecord<QXVDBWavetable>(uuid, name, factory, path);
}

inline QXVDBSample sampleRecord(const std::string& uuid, const std::string& name, bool factory,
                                const std::string& path = "content_folder")
{
    return contentRecord<QXVDBSample>(uuid, name, factory, path);
}
} // namespace tessaly::test
