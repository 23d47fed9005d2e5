#include "ContentRestore.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <thread>

namespace tessaly::host
{
namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

// A back-end on 127.0.0.1 that answers nothing: it keeps the first line of
// every request it is sent and closes the connection.
class RecordingBackend
{
public:
    RecordingBackend()
    {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(listener, 16) != 0 ||
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        boundPort = ntohs(address.sin_port);
        worker = std::thread([this] { serve(); });
    }
    ~RecordingBackend()
    {
        stopping = true;
        ::shutdown(listener, SHUT_RDWR);
        if (worker.joinable())
            worker.join();
        ::close(listener);
    }
    int port() const { return boundPort; }
    juce::StringArray requests() const
    {
        const std::lock_guard<std::mutex> guard(lock);
        return lines;
    }

private:
    void serve()
    {
        while (!stopping)
        {
            const int connection = ::accept(listener, nullptr, nullptr);
            if (connection < 0)
                return;
            char buffer[2048];
            const auto got = ::recv(connection, buffer, sizeof(buffer) - 1, 0);
            if (got > 0)
            {
                buffer[got] = 0;
                const std::lock_guard<std::mutex> guard(lock);
                lines.add(juce::String::fromUTF8(buffer).upToFirstOccurrenceOf("\r\n", false, false));
            }
            ::close(connection);
        }
    }

    int listener = -1;
    int boundPort = 0;
    std::atomic<bool> stopping{false};
    std::thread worker;
    mutable std::mutex lock;
    juce::StringArray lines;
};

// A copy of a folder tree made of hard links (no file's bytes are copied).
bool linkTree(const juce::File& from, const juce::File& to)
{
    if (!to.createDirectory())
        return false;
    for (const auto& entry :
         juce::RangedDirectoryIterator(from, false, "*", juce::File::findFilesAndDirectories))
    {
        const auto target = to.getChildFile(entry.getFile().getFileName());
        if (entry.isDirectory() ? !linkTree(entry.getFile(), target)
                                : ::link(entry.getFile().getFullPathName().toRawUTF8(),
                                         target.getFullPathName().toRawUTF8()) != 0)
            return false;
    }
    return true;
}

// The RMS level in dBFS of both channels of one held note.
double noteLevel(juce::AudioPluginInstance& instance, int note)
{
    juce::AudioBuffer<float> buffer(juce::jmax(2, instance.getTotalNumOutputChannels()), block);
    double sum = 0.0;
    juce::int64 count = 0;
    const int blocks = static_cast<int>(0.5 * rate / block);
    for (int b = 0; b < blocks + 4; ++b)
    {
        juce::MidiBuffer midi;
        if (b == 0)
            midi.addEvent(juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(100)), 0);
        if (b == blocks)
            midi.addEvent(juce::MidiMessage::noteOff(1, note), 0);
        buffer.clear();
        instance.processBlock(buffer, midi);
        if (b >= blocks)
            continue; // the release is not measured
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < block; ++i)
            {
                const double v = buffer.getSample(c, i);
                sum += std::isfinite(v) ? v * v : 1.0;
                ++count;
            }
    }
    return 10.0 * std::log10(juce::jmax(1e-20, sum / static_cast<double>(juce::jmax<juce::int64>(1, count))));
}

struct Case
{
    const char* preset;
    const char* uuidKey;
};
} // namespace

int runContentRestore(const juce::File& plugin, const juce::File& factoryLibrary, const juce::File& root)
{
    const auto support = root.getChildFile("support/Brenvik/Tessaly");
    const auto records = factoryLibrary.getChildFile("factory_library.json");
    if (!records.existsAsFile())
    {
        std::fprintf(stderr, "no factory library at %s\n", factoryLibrary.getFullPathName().toRawUTF8());
        return 2;
    }
    const auto document = juce::JSON::parse(records);
    juce::StringPairArray presetIds;
    if (auto* presets = document["presets"].getArray())
        for (const auto& preset : *presets)
            presetIds.set(preset["name"].toString(), preset["id"].toString());

    // The support folder holds the library and the back-end's address, no database.
    RecordingBackend backend;
    if (backend.port() == 0 || !linkTree(factoryLibrary, support.getChildFile("Factory")) ||
        !support.getChildFile("global.settings")
             .replaceWithText("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<GLOBAL_INFO "
                              "BACKEND_URL=\"http://127.0.0.1:" +
                              juce::String(backend.port()) + "\"/>\r\n"))
    {
        std::fprintf(stderr, "the support folder could not be made\n");
        return 2;
    }

    juce::AudioPluginFormatManager formats;
    if (plugin.hasFileExtension("vst3"))
        formats.addFormat(new juce::VST3PluginFormat());
    else
        formats.addFormat(new juce::VSTPluginFormat());
    juce::OwnedArray<juce::PluginDescription> types;
    formats.getFormat(0)->findAllTypesForFile(types, plugin.getFullPathName());
    if (types.isEmpty())
        return 2;

    // One instance per source, each given the state the project names at
    // once, as a host opens a project, and each finding no database.
    const Case cases[] = {{"Crystal Bell", "SamplerSampleUUID"},
                          {"Bell Dust", "GranularSampleUUID"},
                          {"Glass Horizon", "Wavetable1UUID"}};
    int failures = 0;
    juce::StringArray uuids;
    for (const auto& c : cases)
    {
        const auto presetFile = factoryLibrary.getChildFile("Presets")
                                    .getChildFile(presetIds[c.preset])
                                    .getChildFile("preset.xml");
        const auto xml = juce::parseXML(presetFile);
        const auto uuid = xml != nullptr ? xml->getStringAttribute(c.uuidKey) : juce::String();
        if (uuid.isEmpty())
        {
            std::printf("FAIL  %s: the preset names no %s\n", c.preset, c.uuidKey);
            ++failures;
            continue;
        }
        uuids.add(uuid);
        juce::MemoryBlock state;
        presetFile.loadFileAsData(state);

        juce::String error;
        auto instance = formats.createPluginInstance(*types[0], rate, block, error);
        if (instance == nullptr)
        {
            std::printf("FAIL  %s: no instance (%s)\n", c.preset, error.toRawUTF8());
            ++failures;
            continue;
        }
        instance->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
        instance->prepareToPlay(rate, block);
        // The content is read on the plug-in's threads: a note is tried until
        // it sounds, for 20 s at most.
        double level = -400.0;
        const auto end = juce::Time::getMillisecondCounter() + 20000;
        while (level < -40.0 && juce::Time::getMillisecondCounter() < end)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
            level = noteLevel(*instance, 60);
        }
        const bool audible = level >= -40.0;
        failures += audible ? 0 : 1;
        std::printf("%s  %s (%s %s): one note at %.1f dBFS\n", audible ? "PASS" : "FAIL", c.preset, c.uuidKey,
                    uuid.toRawUTF8(), level);
        instance->releaseResources();
        instance.reset();
        for (const auto& file : support.findChildFiles(juce::File::findFiles, false, "brenvik.db*"))
            file.deleteFile();
    }

    // No exchange asked for any of the content.
    const auto requests = backend.requests();
    int asked = 0;
    for (const auto& line : requests)
        for (const auto& uuid : uuids)
            if (line.contains(uuid))
            {
                std::printf("FAIL  content asked of the back-end: %s\n", line.toRawUTF8());
                ++asked;
            }
    const auto log = support.getChildFile("Logs").getChildFile("Tessaly.log").loadFileAsString();
    juce::StringArray lines;
    lines.addLines(log);
    for (const auto& line : lines)
        if (line.contains("Content download") || line.contains("Downloading file"))
        {
            std::printf("FAIL  %s\n", line.toRawUTF8());
            ++asked;
        }
    if (asked == 0)
        std::printf("PASS  no download tried (%d exchanges with the back-end, none for the content)\n",
                    requests.size());
    failures += asked;
    std::printf("content restore: %d problem%s\n", failures, failures == 1 ? "" : "s");
    return failures == 0 ? 0 : 1;
}
} // namespace tessaly::host
