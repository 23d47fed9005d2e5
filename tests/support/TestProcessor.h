#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class QXVAudioGraphManager;

namespace tessaly::test
{
// A short MIDI event at an absolute sample position of some stream.
struct MidiEventAt
{
    juce::int64 position = 0;
    juce::uint8 data[3] = {0, 0, 0};
    int numBytes = 0;

    static MidiEventAt noteOn(juce::int64 position, int note, int velocity = 100);
    int noteNumber() const noexcept { return data[1]; }
};

// A graph node for tests. It declares a latency and honours it: in pass-through
// mode its audio output is its input delayed by exactly that many samples.
// Positions it uses are counted in its own samples since its last prepare (the
// graph's stream). Every prepare, release and process call is recorded with its
// thread; the records are read on the test thread once the audio thread has
// stopped. Processing allocates nothing.
class TestProcessor : public juce::AudioProcessor
{
public:
    enum class AudioMode
    {
        passThrough, // input delayed by the latency
        silence,     // zeros
        signal,      // writes `signal(channel, position)`
        ramp,        // writes rampValue(channel, position) on every output
    };

    // Node IDs of the graph ends in a chain graph (see makeChainGraph).
    static constexpr int chainAudioInputId = 4093;
    static constexpr int chainMidiInputId = 4094;
    static constexpr int chainAudioOutputId = 4095;
    static constexpr int chainMidiOutputId = 4096;

    // The known ramp of AudioMode::ramp: position + 1 on channel 0, offset by 0.25 per channel.
    static float rampValue(int channel, juce::int64 position) noexcept
    {
        return static_cast<float>(position % 1000000 + 1) + 0.25f * static_cast<float>(channel);
    }

    struct PrepareCall
    {
        double sampleRate = 0.0;
        int blockSize = 0;
        std::thread::id thread;
    };

    struct ProcessCall
    {
        juce::int64 start = 0; // stream position of the call's first sample
        int numSamples = 0;
        std::thread::id thread;
        bool bypassed = false; // processBlockBypassed
    };

    // Stereo in and out, accepts and produces MIDI.
    explicit TestProcessor(int latencySamples = 0, AudioMode mode = AudioMode::passThrough);
    // Any channel counts (up to 31), writing the known ramp.
    TestProcessor(int numInputs, int numOutputs, int latencySamples, bool acceptsMidi, bool producesMidi);

    // Empties a graph and gives it the four ends of a chain graph: its test
    // nodes run in series, by ascending node ID, between the graph's audio and
    // MIDI input and its audio and MIDI output.
    static QXVAudioGraphManager& makeChainGraph(QXVAudioGraphManager& graph);
    // Adds a stereo node to a chain graph, wires the chain anew and returns the
    // node (the graph owns it).
    static TestProcessor& addTo(QXVAudioGraphManager& graph, int nodeId, int latencySamples = 0,
                                AudioMode mode = AudioMode::passThrough);

    // Gives the node a bypass parameter (value 0) that the graph then consults.
    juce::AudioProcessorParameter& addBypassParameter();

    // Configuration; not while the node is processing.
    void setLatency(int samples);
    AudioMode mode;
    std::function<float(int channel, juce::int64 position)> signal;
    // Emits `event` when the stream reaches its position.
    void emitAt(const MidiEventAt& event);
    // When false (the default) the node consumes the MIDI it receives.
    bool passMidiThrough = false;
    // Keeps a copy of channel 0 of the input, up to this many samples from the start of the stream.
    void captureInput(int numSamples);
    // Makes every prepare take this long (to hold a re-preparation open).
    std::atomic<int> prepareSleepMs{0};

    // Records.
    std::vector<PrepareCall> getPrepareCalls() const;
    std::vector<std::thread::id> getReleaseThreads() const;
    // Called at the end of every releaseResources (on the releasing thread).
    std::function<void()> onRelease;
    const std::vector<ProcessCall>& getProcessCalls() const noexcept { return processCalls; }
    const std::vector<MidiEventAt>& getReceivedMidi() const noexcept { return receivedMidi; }
    const std::vector<float>& getCapturedInput() const noexcept { return capturedInput; }
    bool recordsOverflowed() const noexcept { return overflowed; }
    void clearRecords();

    // Events handed over at or beyond the end of their block (a timing fault upstream).
    std::atomic<int> numEventsOutsideBlock{0};
    std::atomic<int> numProcessCalls{0};
    std::atomic<int> numResets{0};
    std::atomic<juce::int64> streamPosition{0};
    std::atomic<double> preparedRate{0.0};
    std::atomic<int> preparedBlockSize{0};

    // juce::AudioProcessor
    const juce::String getName() const override { return "TestProcessor"; }
    void prepareToPlay(double sampleRate, int blockSize) override;
    void releaseResources() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;
    juce::AudioProcessorParameter* getBypassParameter() const override { return bypassParameter.get(); }
    void reset() override;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return midiIn; }
    bool producesMidi() const override { return midiOut; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock&) override {}
    void setStateInformation(const void*, int) override {}

private:
    static constexpr size_t maxProcessRecords = 1 << 16;
    static constexpr size_t maxMidiRecords = 1 << 12;

    static BusesProperties makeLayout(int numInputs, int numOutputs);
    void clearDelay();
    void recordCall(juce::int64 start, int numSamples, bool bypassed) noexcept;

    bool midiIn = true;
    bool midiOut = true;
    std::unique_ptr<juce::AudioProcessorParameter> bypassParameter;
    mutable std::mutex prepareRecordLock;
    std::vector<PrepareCall> prepareCalls;
    std::vector<std::thread::id> releaseThreads;
    std::vector<ProcessCall> processCalls;
    std::vector<MidiEventAt> receivedMidi;
    std::vector<float> capturedInput;
    size_t captureLimit = 0;
    bool overflowed = false;

    std::vector<MidiEventAt> toEmit;
    std::vector<float> delayLine[2];
    int delayIndex = 0;
};
} // namespace tessaly::test
