#pragma once

#include "processor/QXVProcessorManagers.h"

#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

class QXVFunctionalFadeOut;
class QXVStateSnapshot;
namespace QXVXmlTreeReader
{
class Reuse;
}
#include "dsp/samples/QXVInMemorySample.h"

// Block timing for the profiling display. The audio thread only accumulates;
// statistics are printed from the message thread.
struct QXVProcessorProfiler
{
    static constexpr int runsPerPrintout = 10000;

    std::atomic<bool> enabled{false};
    juce::AudioProcessLoadMeasurer loadMeasurer;
    std::optional<juce::AudioProcessLoadMeasurer::ScopedTimer> pendingTimer;

    // "Main Process" counter, accumulated on the audio thread.
    juce::int64 counterStartTicks = 0;
    juce::PerformanceCounter::Statistics running;
    juce::PerformanceCounter::Statistics ready;
    std::atomic<bool> readyToPrint{false};

    QXVProcessorProfiler();
    void startBlock(int numSamples) noexcept;
    void stopBlock() noexcept;
    // Message thread: prints statistics that the audio thread completed.
    void printIfReady();
    // Prints what has been counted so far (at teardown).
    void printRemaining();
};

// The oversampling stage around the graph.
struct QXVProcessorOversampling
{
    QXVProcessorInterface* processorInterface = nullptr;
    int numInputChannels = 2;
    int numOutputChannels = 2;
    std::unique_ptr<juce::dsp::Oversampling<float>> engine;
    std::vector<float*> channelPointers;
    int factor = 1;
    double oversampledRate = 0.0;
    int oversampledBlockSize = 0;
    juce::MidiBuffer graphMidi;
    juce::MidiBuffer deferredInputMidi;
    juce::MidiBuffer deferredOutputMidi;
    int upLatency = 0;
    int downLatency = 0;

    // Total latency of the engine in host samples, and the largest host block it
    // was prepared for (larger host blocks are processed in pieces).
    float engineLatency = 0.0f;
    int hostBlockCapacity = 0;
    juce::MidiBuffer deferredScratch;
    juce::MidiBuffer hostMidiCopy;
    juce::MidiBuffer chunkMidi;
};

// The copy of the host's input that the graph's audio input receives.
struct QXVProcessorInputBuffer
{
    QXVProcessorInterface* processorInterface = nullptr;
    juce::AudioBuffer<float> buffer{2, 0};
};

// Test audio of the standalone wrapper; in the plug-in builds it does nothing.
class QXVProcessorTestAudio
{
public:
    explicit QXVProcessorTestAudio(QXVProcessorInterface* processor) : processorInterface(processor) {}
    virtual ~QXVProcessorTestAudio();

    QXVProcessorInterface* processorInterface = nullptr;
    double sampleRate = 0.0;
    std::atomic<bool> play{false};
    std::unique_ptr<QXVInMemorySample> sample;
};

// The processor's audio path: prepare, process, bypass, fades and the
// operations of the processor interface that act on it.
class QXVProcessorBase : public QXVProcessorManagers
{
public:
    QXVProcessorBase();
    ~QXVProcessorBase() override;

    void prepareToPlay(double sampleRate, int blockSize) override;
    void releaseResources() override {}
    using QXVProcessorOverrides::processBlock;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlockBypassed;
    void processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    // Every bus layout or enable change ends here: the audio thread picks its
    // input channels again at its next block. An override calls this one.
    void processorLayoutsChanged() override;
    void setNonRealtime(bool isNonRealtime) noexcept override;

    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;

    // QXVProcessorInterface 20 to 26 and 28 to 30
    void fadeInOutput() override;
    void fadeOutOutput() override;
    void requestOutputFadeOut() override;
    bool hasOutputFadedOut() override;
    float getCpuLoad() override;
    void setProfilingEnabled(bool enabled) override;
    float getHostBpm() override { return lastHostBpm.load(); }
    bool hasPositionJumped() override { return positionJumped.load(); }
    void startBackgroundJobs() override;
    void setOutputClampEnabled(bool enabled) override { clampOutput = enabled; }
    void setMidiOutputEnabled(bool enabled) override { midiOutputEnabled = enabled; }
    bool isOutputMono() override { return outputIsMono.load(); }
    // Module 51 (the MIDI manipulator) or module 2 (the MIDI input) into the
    // output module 175; connections already as asked change nothing, else
    // both changes land in one rebuild.
    void updateMidiOutputRouting() override;

    // Read-only views for diagnostics and tests.
    const QXVProcessorOversampling& getOversampling() const noexcept { return *oversampling; }
    QXVFunctionalFadeOut& getOutputFade() noexcept { return *outputFade; }
    bool isOutputClampEnabled() const noexcept { return clampOutput.load(std::memory_order_relaxed); }
    int getReportedLatency() const noexcept { return reportedLatency.load(); }
    int getBypassDelaySamples() const noexcept { return bypassDelaySamples; }
    // Runs the message-thread duties at once (normally the pump duty does);
    // true when one had work.
    bool runMessageThreadDuties();

    // Longest time a fade-out is waited for, in milliseconds.
    static constexpr int fadeOutWaitMs = 200;
    // Longest wait for the message manager's lock before a state call from a
    // host thread takes its other road (a host whose message thread waits for
    // that very thread would otherwise hang): a save answers from the state
    // snapshot, a restore is applied there later.
    static constexpr int defaultStateLockTimeoutMs = 250;
    // The snapshot is written at most this often while the trees change.
    static constexpr int snapshotIntervalMs = 100;
    // The snapshot a host thread's save gets while the message thread does not answer.
    const QXVStateSnapshot& getStateSnapshot() const noexcept { return *snapshot; }
    static int getStateLockTimeoutMs() noexcept { return stateLockTimeoutMs.load(); }
    static void setStateLockTimeoutMsForTesting(int ms) noexcept { stateLockTimeoutMs = ms; }
    // Whether the host called processBlock within the last few blocks' time.
    bool isHostProcessing() const noexcept;
    // The start shared by the two fade-out forms: false when no fade is needed.
    bool startOutputFadeOut();
    // Longest preset path a plug-in state may carry.
    static constexpr int maxPresetPathLength = 4096;

    // The XML of a state blob of either form (QXVStateBlob), or null when it
    // is refused: no state text, or text the safe XML checks refuse.
    std::unique_ptr<juce::XmlElement> readStateBlob(const void* data, size_t size);

protected:
    void _checkOutputChannelsChanged(int numOutputChannels);
    // Starts the background jobs once. The most-derived constructor calls it
    // last: a job started from this base's constructor would call into the
    // processor while the derived parts are still being built. The first
    // message-thread tick starts them for a class that does not call it.
    // It also ends the hold on the message thread of an instance built off
    // it, which otherwise lasts until the instance is deleted.
    void finishConstruction();

private:
    // readStateBlob for a blob's text already read (empty when the blob had none).
    std::unique_ptr<juce::XmlElement> readStateText(std::string_view text, size_t blobSize);
    // The steps of one host block, in the order processHostBlock runs them.
    void processInHostSlices(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);
    void processHostBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                          juce::int64 positionOffset);
    std::optional<juce::AudioPlayHead::PositionInfo> readPlayHead();
    // The host channels the graph's left and right input take (-1: silent).
    struct HostInputChannels
    {
        int left = -1, right = -1;
    };
    // Clears the output channels without an input counterpart and picks the input channels.
    HostInputChannels prepareHostChannels(juce::AudioBuffer<float>& buffer);
    void copyHostInput(const juce::AudioBuffer<float>& buffer, HostInputChannels source);
    // A block that is idle on the way in (no MIDI, silent input, no oversampling)
    // and that the graph skips at rest: writes the silence the full path would
    // have written, without copying known-silent buffers through the graph.
    bool restIdleHostBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                           HostInputChannels source);
    void updateLatencyAndBypassLine();
    void updateGraphTransport(const std::optional<juce::AudioPlayHead::PositionInfo>& position,
                              juce::int64 positionOffset, int n);
    void upsampleInput(int n, juce::AudioBuffer<float>& graphBuffer);
    void passMidiIntoGraph(const juce::MidiBuffer& midi, int n);
    void mixMonoOutput(juce::AudioBuffer<float>& graphBuffer, int oversampledLength);
    void downsampleOutput(juce::AudioBuffer<float>& buffer);
    void passMidiToHost(juce::MidiBuffer& midi, int n);
    void clampOversampledOutput(juce::AudioBuffer<float>& buffer);
    // knownSilent: the block is silent without looking (a block the graph skipped at rest).
    void countAudibleTime(const juce::AudioBuffer<float>& buffer, bool knownSilent);
    void applyOutputFade(juce::AudioBuffer<float>& buffer);
    void prepareAll(double sampleRate, int blockSize);
    void prepareGraph();
    int computeLatency() const;
    void resizeBypassLine(int latency, bool allowAllocation);
    void applyGlobalPropertyChanges();
    // The state's XML from the live trees (message thread or under its lock).
    std::unique_ptr<juce::XmlElement> writeStateXml();
    void writeStateBlob(juce::MemoryBlock& destData);
    // False when the blob was refused.
    bool restoreStateBlob(const void* data, size_t size, bool keepSoundingNotes);
    // The state last written or fully restored, and what a restore of the very
    // same bytes then only has to set again: the values the host moved since.
    void rememberState(const void* data, size_t size);
    // True when the state is that one and nothing but parameter values changed
    // since (the graph, the trees and the settings outside them): the values
    // are set and nothing is rebuilt, reset or faded.
    bool restoreUnchangedState(const void* data, size_t size);
    // Puts the snapshot's watch on the trees of the state and writes it once.
    void startStateSnapshot();
    // Message thread: a changed preset record, or a change of a setting
    // outside the trees, makes the snapshot old.
    void checkPresetRecordForSnapshot();
    // A host's state applied now (the message thread's lock is held), or kept
    // for the message thread when the lock cannot be had.
    void applyHostState(const void* data, size_t size);
    void deferHostState(const void* data, size_t size);
    // Any thread: whether restoreStateBlob would take the blob (a line says why not).
    bool isApplicableState(const void* data, size_t size);
    void applyDeferredHostState(juce::uint64 generation);
    void forgetDeferredHostState();
    std::vector<float> parameterValues() const;
    // After a restore: the values a state kept meanwhile saw at its call are
    // taken as the restore left them where the restore changed them.
    void rebaseDeferredHostState(const std::vector<float>& valuesBeforeRestore);
    void notifyHostOfRestoredValues();
    void parkAudioThread();
    void unparkAudioThread();
    void quietForProcessExit();

    juce::WaitableEvent fadeFinishedEvent{false};
    std::unique_ptr<QXVProcessorTestAudio> testAudio;
    std::unique_ptr<QXVProcessorProfiler> profiler;
    std::unique_ptr<QXVFunctionalFadeOut> outputFade;
    std::unique_ptr<QXVProcessorOversampling> oversampling;
    std::unique_ptr<QXVProcessorInputBuffer> inputBuffer;
    std::atomic<bool> clampOutput{false};
    std::atomic<bool> midiOutputEnabled{true};
    std::atomic<bool> processingStarted{false};
    std::atomic<float> lastHostBpm{120.0f};
    juce::int64 expectedPlayPosition = 0;
    std::atomic<bool> positionJumped{false};
    juce::AudioBuffer<float> bypassDelay{2, 0};
    int bypassDelaySamples = 0;
    int bypassWritePosition = 0;
    int bypassBufferLength = 0;
    bool processedSinceBypass = false;
    std::atomic<bool> outputIsMono{false};

    // Handing work between the audio thread and the other threads.
    std::mutex prepareMutex;
    std::atomic<bool> reconfiguring{false};
    std::atomic<bool> audioInBlock{false};
    std::atomic<bool> audioPrepared{false};
    std::atomic<int> reportedLatency{0};
    // Written by prepareToPlay on a host thread and by the message thread's duties.
    std::atomic<int> latencyReportedToHost{-1};
    std::atomic<bool> outputBusChangedPending{false};

    // The host's process calls, as the fade reads them: when the last one came
    // (Time::getMillisecondCounterHiRes), its length and its output's peak.
    std::atomic<double> lastProcessCallMs{-1.0e9};
    std::atomic<double> lastBlockMs{0.0};
    std::atomic<float> lastOutputPeak{0.0f};

    // The input channels as picked from the bus layouts (audio thread), and
    // the layout change they were picked after.
    std::atomic<std::uint32_t> layoutGeneration{1};
    std::uint32_t pickedLayoutGeneration = 0;
    int pickedInputLeft = -1, pickedInputRight = -1;

    // A state the host set while the message thread could not be reached: the
    // latest one only, with the parameter values at the time of the call.
    struct DeferredHostState
    {
        juce::MemoryBlock blob;
        std::vector<float> valuesAtCall;
    };
    // A state the version gate refused (a newer major version's): the host's
    // saves give it back, so that a project opened here loses nothing, until
    // the engine's state differs from what it was right after the refusal.
    struct RefusedNewerState
    {
        juce::MemoryBlock blob;
        std::unique_ptr<juce::XmlElement> appState;
        std::vector<float> values;
    };
    std::shared_ptr<const RefusedNewerState> refusedNewerState; // under hostStateMutex
    void keepRefusedNewerState(const void* data, size_t size);
    std::shared_ptr<const RefusedNewerState> getRefusedNewerState();
    // Under the message thread's lock: the refused state when nothing changed since (else forgets it).
    bool giveBackRefusedNewerState(juce::MemoryBlock& destData);
    // A value the host set after the call that set a waiting state.
    struct LaterHostValue
    {
        int index = 0;
        float value = 0.0f, plainValue = 0.0f;
    };
    // Any thread: the values the host set since the waiting state's call.
    std::vector<LaterHostValue> valuesSetSince(const DeferredHostState& pending) const;
    // Any thread: a state's blob with such values in its parameter section.
    juce::MemoryBlock stateWithLaterValues(const juce::MemoryBlock& blob,
                                           const std::vector<LaterHostValue>& later);
    // The waiting state the message thread is applying, with the values the
    // host had set since its call: until the restore is whole, the host's
    // saves get it (the snapshot still holds the state before it).
    struct HostStateBeingApplied
    {
        juce::MemoryBlock blob;
        std::vector<LaterHostValue> later;
    };
    std::mutex hostStateMutex;
    std::unique_ptr<DeferredHostState> deferredHostState;
    std::shared_ptr<const HostStateBeingApplied> hostStateBeingApplied; // under hostStateMutex
    juce::uint64 hostStateGeneration = 0;
    // The state as last written or restored, for a save that cannot reach the message thread.
    std::unique_ptr<QXVStateSnapshot> snapshot;
    // What the last restore read, for the next one to take where its text is the same.
    std::unique_ptr<QXVXmlTreeReader::Reuse> stateReuse;
    struct SnapshotGraphWatch;
    std::unique_ptr<SnapshotGraphWatch> snapshotGraphWatch;
    bool snapshotStarted = false;
    struct RememberedState
    {
        juce::MemoryBlock blob;
        std::vector<float> values, plainValues;
        std::uint64_t treeChanges = 0, outsideChanges = 0;
        bool valid = false;
    };
    RememberedState rememberedState;
    bool lastRestoreBundledContent = false;
    // Whether a state carries user content of its own (installed at every restore).
    static bool bundlesContent(const juce::XmlElement& state);
    juce::String snapshotPresetRecord;
    std::uint64_t snapshotOutsideChanges = 0;
    std::atomic<bool> bypassResetPending{false};
    // The message-thread duties every 20 ms while anything happens, at the
    // service ticker's idle poll otherwise (QXVServiceTicker).
    static constexpr int pumpIntervalMs = 20;
    QXVServiceTicker::Duty pump{pumpIntervalMs, [this] { return runMessageThreadDuties(); }};
    std::atomic<bool> backgroundJobsStarted{false};
    static inline std::atomic<int> stateLockTimeoutMs{defaultStateLockTimeoutMs};
    int processExitToken = 0;
    bool exitHandlerArmedAtPrepare = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE(QXVProcessorBase)
};
