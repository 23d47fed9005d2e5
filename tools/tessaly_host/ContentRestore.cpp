/*
 * Loads a plug-in through the framework's hosting classes, plays notes through it on the calling
 * thread and judges the sound. One check restores three factory presets into instances that start
 * without database files, compares each with an indexed instance, and looks for download attempts
 * in a local listener and the log. The other measures the pitch of sample presets. Both link the
 * factory library into the support folder before making an instance and run the message loop
 * between notes. They return 0 for a pass, 1 for counted failures and 2 when the set-up or an
 * instance fails.
 */
#include "ContentRestore.h"

#include "FactoryPresetPitches.h"
#include "HostState.h"
#include "SpectrumPeaks.h"
#include "core/QXVStateBlob.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tessaly::host
{
namespace
{
// Shared by instance creation, prepareToPlay and the analysis, which must agree or the measured
// frequencies would be wrong. A block lasts about 10.7 ms.
constexpr double rate = 48000.0;
constexpr int block = 512;

// A back-end on 127.0.0.1 that answers nothing: it keeps the first line of
// every request it is sent and closes the connection.
class RecordingBackend
{
public:
    // A failure at any step returns with boundPort still 0, and the caller tests port() for that.
    // The thread starts last, once the socket listens.
    RecordingBackend()
    {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        // The port in the address is still 0, which asks the system for a free one; getsockname
        // then reads back which it was. The chain stops at the first call that fails.
        if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(listener, 16) != 0 ||
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        boundPort = ntohs(address.sin_port);
        worker = std::thread([this] { serve(); });
    }
    ~RecordingBackend()
    {
        // The order matters: the flag first, then the shutdown, which on Linux wakes a blocked
        // accept, then the join. The descriptor is closed last, so the thread cannot be using it
        // when its number becomes free.
        stopping = true;
        ::shutdown(listener, SHUT_RDWR);
        if (worker.joinable())
            worker.join();
        ::close(listener);
    }
    int port() const { return boundPort; }
    // Returns a copy made under the lock, so the caller can go through it while the thread adds
    // more.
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
            // The way out after the destructor's shutdown; any other failure of accept ends the
            // thread too.
            if (connection < 0)
                return;
            char buffer[2048];
            // One byte is held back for the terminating zero written below. A single read is
            // enough here, because the request line comes first and the rest is dropped.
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

// One held note of a second: its RMS level in dBFS and the levels in dB of
// its octave bands from 31 Hz to 16 kHz (Hann-windowed frames of 4096
// averaged in power), the release left out.
struct Take
{
    // Far below any level playNote computes, so a take that was never played fails the callers'
    // -40 dB tests.
    double level = -400.0;
    std::vector<double> bands;
};

// Plays the note through the instance, then analyses the recorded part. The instance keeps its
// state from call to call, so repeated calls show how its sound develops.
Take playNote(juce::AudioPluginInstance& instance, int note)
{
    constexpr int order = 12;
    constexpr int frame = 1 << order;
    // At least two channels, because the mix below reads channels 0 and 1 even if the plug-in has
    // one output.
    juce::AudioBuffer<float> buffer(juce::jmax(2, instance.getTotalNumOutputChannels()), block);
    std::vector<float> signal;
    // 48000 / 512 is 93.75, cut to 93 blocks: 47616 samples or 0.992 s are recorded.
    const int blocks = static_cast<int>(rate / block);
    // The four extra blocks carry the note off and the start of the release. They are rendered but
    // not recorded.
    for (int b = 0; b < blocks + 4; ++b)
    {
        juce::MidiBuffer midi;
        if (b == 0)
            midi.addEvent(juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(100)), 0);
        if (b == blocks)
            midi.addEvent(juce::MidiMessage::noteOff(1, note), 0);
        buffer.clear();
        instance.processBlock(buffer, midi);
        if (b < blocks)
            for (int i = 0; i < block; ++i)
            {
                const float v = 0.5f * (buffer.getSample(0, i) + buffer.getSample(1, i));
                // A sample that is no number counts as full scale; left in, it would turn every
                // sum it enters into no number.
                signal.push_back(std::isfinite(v) ? v : 1.0f);
            }
    }
    Take take;
    // The tiny start value keeps the logarithm finite for pure silence.
    double sum = 1e-20;
    for (float v : signal)
        sum += static_cast<double>(v) * v;
    take.level = 10.0 * std::log10(sum / static_cast<double>(signal.size()));

    juce::dsp::FFT fft(order);
    std::vector<double> power(frame / 2 + 1, 0.0);
    // The transform works in place and needs room for twice its size. It leaves magnitudes in the
    // buffer, hence the refill with zeros for each frame.
    std::vector<float> work(2 * frame);
    int frames = 0;
    // Frames overlap by half, so 47616 samples give 22 of them. A remainder shorter than a frame
    // is not analysed.
    for (size_t at = 0; at + frame <= signal.size(); at += frame / 2, ++frames)
    {
        std::fill(work.begin(), work.end(), 0.0f);
        for (int i = 0; i < frame; ++i)
            work[static_cast<size_t>(i)] =
                signal[at + static_cast<size_t>(i)] *
                static_cast<float>(0.5 - 0.5 * std::cos(2.0 * juce::MathConstants<double>::pi * i / frame));
        fft.performFrequencyOnlyForwardTransform(work.data());
        for (size_t k = 0; k < power.size(); ++k)
            power[k] += static_cast<double>(work[k]) * work[k];
    }
    const double binHz = rate / frame;
    // The edges double from 22.1 Hz, so the first band is 22.1 to 44.2 Hz with 31 Hz in its
    // middle, and the tenth starts at 11315 Hz. The levels are not scaled to full scale; they
    // serve for comparing takes.
    for (double low = 22.1; low < 20000.0; low *= 2.0)
    {
        double band = 1e-20;
        // Starts at bin 1 to leave out any constant offset. Bins are 11.7 Hz apart, so the lowest
        // band holds just two of them.
        for (size_t k = 1; k < power.size(); ++k)
            if (k * binHz >= low && k * binHz < 2.0 * low)
                band += power[k];
        take.bands.push_back(10.0 * std::log10(band / juce::jmax(1, frames)));
    }
    return take;
}

// The largest difference in dB between two takes' bands, over the bands
// within 40 dB of the loudest (the rest carries nothing audible).
double bandDifference(const Take& a, const Take& b)
{
    // Two takes without bands give a difference of 0, as if they were equal. The callers therefore
    // test the levels too before they trust a small result.
    double loudest = -400.0;
    for (size_t i = 0; i < a.bands.size() && i < b.bands.size(); ++i)
        loudest = std::max({loudest, a.bands[i], b.bands[i]});
    double largest = 0.0;
    // The louder of the two decides, so a band present in one take and missing in the other still
    // counts. With a loudest band of 30 dB, levels of 5 and -60 give a difference of 65.
    for (size_t i = 0; i < a.bands.size() && i < b.bands.size(); ++i)
        if (std::max(a.bands[i], b.bands[i]) > loudest - 40.0)
            largest = std::max(largest, std::abs(a.bands[i] - b.bands[i]));
    return largest;
}

// A preset's name as the library lists it, and the XML attribute that holds the id of its content.
struct Case
{
    const char* preset;
    const char* uuidKey;
};

// The fundamental of a mono signal at `rate` (the rule the tests measure
// by): the power average of half-overlapping Blackman-Harris frames of 16384
// samples, each padded four times; the middle of its lowest strong hump
// (within rangeDb of the strongest, SpectrumPeaks.h) from an octave and a
// semitone below the expected frequency up to 8 kHz. 0 when there is none.
double fundamentalOf(const std::vector<float>& signal, double expectedHz, double rangeDb)
{
    // 65536 points put the bins 0.73 Hz apart at 48000 Hz, while a frame of 16384 samples lasts
    // 341 ms. A signal shorter than one frame adds nothing, and the spectrum stays zero.
    constexpr int order = 16;
    constexpr size_t size = size_t(1) << order, frame = size / 4;
    juce::dsp::FFT fft(order);
    std::vector<double> power(size / 2 + 1, 0.0);
    std::vector<float> work(2 * size);
    int frames = 0;
    for (size_t at = 0; at + frame <= signal.size(); at += frame / 2, ++frames)
    {
        // The transform has overwritten the whole buffer, so the padding behind the frame must be
        // cleared again each time.
        std::fill(work.begin(), work.end(), 0.0f);
        for (size_t i = 0; i < frame; ++i)
        {
            const double t = 2.0 * juce::MathConstants<double>::pi * static_cast<double>(i) / frame;
            const double w =
                0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2.0 * t) - 0.01168 * std::cos(3.0 * t);
            work[i] = static_cast<float>(w * signal[at + i]);
        }
        fft.performFrequencyOnlyForwardTransform(work.data());
        for (size_t k = 0; k < power.size(); ++k)
            power[k] += static_cast<double>(work[k]) * work[k];
    }
    // Root mean square magnitudes, as the search takes magnitudes and not powers. Its lower limit
    // is 13 semitones below the expected pitch, 207.7 Hz for 440, so a sound an octave too low is
    // still found. The lobe's half width is 4 * 48000 / 16384, or 11.7 Hz.
    std::vector<double> m(power.size());
    for (size_t k = 0; k < m.size(); ++k)
        m[k] = std::sqrt(power[k] / juce::jmax(1, frames));
    // The Blackman-Harris lobe reaches four bins of the frame either way.
    return spectrum::fundamentalOfSpectrum(m, rate / static_cast<double>(size),
                                           expectedHz * std::pow(2.0, -13.0 / 12.0), 8000.0, rangeDb,
                                           4.0 * rate / static_cast<double>(frame));
}

// The mono mix of `seconds` of the instance's output with `note` held from
// the start (none for a negative note), then released.
std::vector<float> render(juce::AudioPluginInstance& instance, int note, double seconds)
{
    juce::AudioBuffer<float> buffer(juce::jmax(2, instance.getTotalNumOutputChannels()), block);
    std::vector<float> signal;
    // Whole blocks only: 0.3 s is 28.125 blocks and gives 28. The loop runs one block more for the
    // note off, and that block is not recorded.
    const int blocks = static_cast<int>(seconds * rate / block);
    for (int b = 0; b <= blocks; ++b)
    {
        juce::MidiBuffer midi;
        // With a negative note no event is sent and the instance simply runs on, which
        // runFactoryPitch uses to let tails fade and to space its takes.
        if (b == 0 && note >= 0)
            midi.addEvent(juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(100)), 0);
        if (b == blocks && note >= 0)
            midi.addEvent(juce::MidiMessage::noteOff(1, note), 0);
        buffer.clear();
        instance.processBlock(buffer, midi);
        if (b < blocks)
            for (int i = 0; i < block; ++i)
            {
                const float v = 0.5f * (buffer.getSample(0, i) + buffer.getSample(1, i));
                signal.push_back(std::isfinite(v) ? v : 1.0f);
            }
    }
    return signal;
}

// An empty signal divides by 1 and comes out at -200 dB, which reads as silence.
double levelOf(const std::vector<float>& signal)
{
    double sum = 1e-20;
    for (float v : signal)
        sum += static_cast<double>(v) * v;
    return 10.0 * std::log10(sum / static_cast<double>(juce::jmax<size_t>(1, signal.size())));
}
} // namespace

// For each preset, takes a reference from an instance that has indexed the library, deletes the
// database files, and expects a new instance to reach the same sound. Requests and log lines are
// judged once at the end, over all instances.
int runContentRestore(const juce::File& plugin, const juce::File& factoryLibrary, const juce::File& support)
{
    const auto records = factoryLibrary.getChildFile("factory_library.json");
    if (!records.existsAsFile())
    {
        std::fprintf(stderr, "no factory library at %s\n", factoryLibrary.getFullPathName().toRawUTF8());
        return 2;
    }
    const auto document = juce::JSON::parse(records);
    // Maps a preset's name to its id, which is also the name of its folder under Presets.
    juce::StringPairArray presetIds;
    if (auto* presets = document["presets"].getArray())
        for (const auto& preset : *presets)
            presetIds.set(preset["name"].toString(), preset["id"].toString());

    // The support folder holds the library and the back-end's address, no database.
    RecordingBackend backend;
    // All of this must be in place before the first instance is made. The settings file gives the
    // listener's address as the back-end, so requests sent there are recorded.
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
    const bool vst3 = plugin.hasFileExtension("vst3");
    if (vst3)
        formats.addFormat(new juce::VST3PluginFormat());
    else
        formats.addFormat(new juce::VSTPluginFormat());
    juce::OwnedArray<juce::PluginDescription> types;
    // Just one format was added, so index 0 is the one chosen by the file's extension.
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
        // The synth node's element, wherever the preset keeps it.
        juce::String uuid;
        // A std::function, because a plain lambda cannot call itself by name. The search goes
        // depth first and stops at the first id that is not empty.
        std::function<void(const juce::XmlElement&)> find = [&](const juce::XmlElement& e)
        {
            if (e.hasAttribute(c.uuidKey))
                uuid = e.getStringAttribute(c.uuidKey);
            for (auto* child : e.getChildIterator())
                if (uuid.isEmpty())
                    find(*child);
        };
        if (xml != nullptr)
            find(*xml);
        if (uuid.isEmpty())
        {
            std::printf("FAIL  %s: the preset names no %s\n", c.preset, c.uuidKey);
            ++failures;
            continue;
        }
        // Kept for the end, where the recorded requests are searched for these ids.
        uuids.add(uuid);
        // The preset's tree as a host keeps a state (the framework's plain form).
        juce::MemoryBlock state;
        juce::AudioProcessor::copyXmlToBinary(*xml, state);

        // The reference: an instance given the state once its indexing has
        // stored the records, its note taken once it sounds and holds still.
        const auto logFile = support.getChildFile("Logs").getChildFile("Tessaly.log");
        const auto indexings = [&logFile] { return countIndexings(logFile); };
        Take reference, restored;
        {
            // The log keeps the lines of earlier instances, so what counts is a rise above this
            // number. It must be read before the instance is made, or a quick indexing could be
            // missed.
            const int before = indexings();
            juce::String error;
            auto instance = formats.createPluginInstance(*types[0], rate, block, error);
            if (instance == nullptr)
                return 2;
            // One limit of 20 s covers both the wait for the indexing and the wait for a steady
            // sound.
            const auto end = juce::Time::getMillisecondCounter() + 20000;
            while (indexings() == before && juce::Time::getMillisecondCounter() < end)
                juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
            const auto hostState = asHostState(*instance, vst3, state);
            instance->setStateInformation(hostState.getData(), static_cast<int>(hostState.getSize()));
            instance->prepareToPlay(rate, block);
            // Starts at -400 dB, so the first take cannot match it and at least two are needed. If
            // the time runs out, the last take stands as the reference.
            Take previous;
            while (juce::Time::getMillisecondCounter() < end)
            {
                juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
                reference = playNote(*instance, 60);
                if (reference.level >= -40.0 && previous.level >= -40.0 &&
                    bandDifference(reference, previous) < 3.0)
                    break;
                previous = reference;
            }
            // The instance ends with this scope, before the database files are deleted and the
            // second one is made.
            instance->releaseResources();
        }
        // The project as a host opens it: the state given at once to an
        // instance that finds no database, its note taken until it plays the
        // reference's sound (20 s at most; every band within 10 dB, as two
        // takes of a granular patch differ by up to 6 dB).
        for (const auto& file : support.findChildFiles(juce::File::findFiles, false, "brenvik.db*"))
            file.deleteFile();
        bool same = false;
        bool took = false;
        {
            juce::String error;
            auto instance = formats.createPluginInstance(*types[0], rate, block, error);
            if (instance == nullptr)
                return 2;
            const auto hostState = asHostState(*instance, vst3, state);
            instance->setStateInformation(hostState.getData(), static_cast<int>(hostState.getSize()));
            // Read back straight after the state was set, before the message loop runs again, so
            // the id must be in the instance's state at once and not after some later loading.
            const auto text = QXVStateBlob::toXml(pluginState(*instance, vst3));
            took = text != nullptr && text->toString().contains(c.uuidKey + juce::String("=\"") + uuid);
            instance->prepareToPlay(rate, block);
            const auto end = juce::Time::getMillisecondCounter() + 20000;
            while (!same && juce::Time::getMillisecondCounter() < end)
            {
                juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
                restored = playNote(*instance, 60);
                // The reference is tested as well: a silent one must not pass by matching a silent
                // restore.
                same = reference.level >= -40.0 && restored.level >= -40.0 &&
                       bandDifference(reference, restored) < 10.0;
            }
            instance->releaseResources();
        }
        // Adds one failure for a preset even if both the sound and the state are wrong; the
        // messages tell them apart.
        failures += same && took ? 0 : 1;
        if (!took)
            std::printf("FAIL  %s: the instance's state does not name %s after the restore\n", c.preset,
                        uuid.toRawUTF8());
        std::printf("%s  %s (%s %s): one note at %.1f dBFS, bands within %.1f dB of the reference's "
                    "(%.1f dBFS, records in place)\n",
                    same ? "PASS" : "FAIL", c.preset, c.uuidKey, uuid.toRawUTF8(), restored.level,
                    bandDifference(reference, restored), reference.level);
    }

    // No exchange asked for any of the content.
    const auto requests = backend.requests();
    // Each match adds to the failures, so one request naming two of the ids counts twice. Other
    // requests are allowed and just show up in the total.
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
    // Searches the log as well, since an attempt that did not reach the listener would leave no
    // request there.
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

// Plays each preset of the pitch table several times and compares the median with the pitch the
// table expects. No listener or settings file is set up here.
int runFactoryPitch(const juce::File& plugin, const juce::File& factoryLibrary, const juce::File& support)
{
    const auto records = factoryLibrary.getChildFile("factory_library.json");
    if (!records.existsAsFile() || !linkTree(factoryLibrary, support.getChildFile("Factory")))
    {
        std::fprintf(stderr, "no factory library at %s, or it could not be installed\n",
                     factoryLibrary.getFullPathName().toRawUTF8());
        return 2;
    }
    const auto document = juce::JSON::parse(records);
    juce::StringPairArray presetIds;
    if (auto* presets = document["presets"].getArray())
        for (const auto& preset : *presets)
            presetIds.set(preset["name"].toString(), preset["id"].toString());

    juce::AudioPluginFormatManager formats;
    const bool vst3 = plugin.hasFileExtension("vst3");
    if (vst3)
        formats.addFormat(new juce::VST3PluginFormat());
    else
        formats.addFormat(new juce::VSTPluginFormat());
    juce::OwnedArray<juce::PluginDescription> types;
    formats.getFormat(0)->findAllTypesForFile(types, plugin.getFullPathName());
    if (types.isEmpty())
        return 2;

    const auto logFile = support.getChildFile("Logs").getChildFile("Tessaly.log");
    int failures = 0;
    for (const auto& pitch : tessaly::factory::pitchedSamplePresets)
    {
        const auto xml = juce::parseXML(factoryLibrary.getChildFile("Presets")
                                            .getChildFile(presetIds[pitch.preset])
                                            .getChildFile("preset.xml"));
        if (xml == nullptr)
        {
            std::printf("FAIL  %s: no preset file\n", pitch.preset);
            ++failures;
            continue;
        }
        juce::MemoryBlock state;
        juce::AudioProcessor::copyXmlToBinary(*xml, state);

        // An instance given the preset once the library is indexed, as a host
        // opens a project; the note is taken once the preset's sample sounds.
        const int before = countIndexings(logFile);
        juce::String error;
        auto instance = formats.createPluginInstance(*types[0], rate, block, error);
        if (instance == nullptr)
            return 2;
        const auto end = juce::Time::getMillisecondCounter() + 20000;
        while (countIndexings(logFile) == before && juce::Time::getMillisecondCounter() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
        const auto hostState = asHostState(*instance, vst3, state);
        instance->setStateInformation(hostState.getData(), static_cast<int>(hostState.getSize()));
        // A value of 0 means there is no such macro. The parameter is found by name, "Macro 2
        // Macro" for 2, and set after the state, which could otherwise put the preset's value
        // back.
        if (pitch.scatterMacro > 0)
            for (auto* parameter : instance->getParameters())
                if (parameter->getName(64) == "Macro " + juce::String(pitch.scatterMacro) + " Macro")
                    parameter->setValueNotifyingHost(0.0f);
        instance->prepareToPlay(rate, block);
        bool sounds = false;
        // Shares the 20 s with the indexing wait. If the preset stays below -50 dB the takes still
        // run, but the result is a failure.
        while (!sounds && juce::Time::getMillisecondCounter() < end)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
            sounds = levelOf(render(*instance, pitch.note, 0.3)) > -50.0;
        }
        // The probe's release and effect tails die away before the takes.
        render(*instance, -1, 3.0);
        // The expected frequency in equal temperament: note 60 with an octave of +1 is three
        // semitones above 440 Hz, so 523.25 Hz.
        const double key = 440.0 * std::pow(2.0, (pitch.note + 12 * pitch.octave - 69) / 12.0);
        std::vector<double> offsets;
        int strays = 0;
        for (int take = 0; take < pitch.takes; ++take)
        {
            const auto played = render(*instance, pitch.note, tessaly::factory::takeSeconds);
            // The output is dropped; the silent run fills the time up to the next take, so takes
            // start about takeSpacingSeconds apart.
            render(*instance, -1, tessaly::factory::takeSpacingSeconds - tessaly::factory::takeSeconds);
            const double found = fundamentalOf(played, key, pitch.rangeDb);
            // A take without a fundamental gets a huge offset, so it counts as a stray and shows
            // in the printed range.
            const double off =
                found > 0.0 ? tessaly::factory::centsFromNearestPlace(pitch, found, key) : 1.0e9;
            if (std::abs(off) > tessaly::factory::takeAllowanceCents)
            {
                // The count is compared before it goes up: with one stray allowed, the first
                // prints NOTE and the second FAIL.
                std::printf("%s  %s: take %d sounds %.2f Hz, on no place\n",
                            strays < pitch.strayTakes ? "NOTE" : "FAIL", pitch.preset, take, found);
                ++strays;
            }
            offsets.push_back(off);
        }
        instance->releaseResources();

        const double median = tessaly::factory::medianOfTakes(offsets);
        // Both results are iterators that are read when printing, so the table must ask for at
        // least one take.
        const auto [lowest, highest] = std::minmax_element(offsets.begin(), offsets.end());
        // Three things must hold: the preset sounded, the strays stayed within its allowance, and
        // the median is close enough to its place. A few strays can thus pass without moving the
        // verdict on pitch.
        const bool pass =
            sounds && strays <= pitch.strayTakes && std::abs(median) <= tessaly::factory::pitchAllowanceCents;
        failures += pass ? 0 : 1;
        std::printf("%s  %s: note %d (octave %+d) %+.1f cents from its place (median of %d takes, %+.1f to "
                    "%+.1f)%s\n",
                    pass ? "PASS" : "FAIL", pitch.preset, pitch.note, pitch.octave, median, pitch.takes,
                    *lowest, *highest, sounds ? "" : " (never sounded)");
    }
    std::printf("factory pitch: %d problem%s\n", failures, failures == 1 ? "" : "s");
    return failures == 0 ? 0 : 1;
}
} // namespace tessaly::host
