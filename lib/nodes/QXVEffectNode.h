#pragma once

#include "dsp/analysis/QXVFrequencyAnalyzer.h"
#include "dsp/analysis/QXVOscilloscope.h"
#include "dsp/blocks/QXVDryWet.h"
#include "dsp/effects/common/QXVEffectIOStage.h"
#include "dsp/effects/common/QXVLatencyLine.h"
#include "dsp/voice/QXVPlaybackResetFader.h"
#include "nodes/QXVEngineNode.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

class QXVEffectNode;
struct QXVParameterRange;

// Where an effect computes its values from: the block's row values (audio
// thread, inside a block), or the settings as they stand (message thread:
// each parameter's plain value in its active range, a modulated row with the
// modulation its last block added, and the tempo of the last block). The
// second lets a view draw a change while the slot renders no block.
class QXVEffectValues
{
public:
    float value(int row) const noexcept;
    // The index of the range the row's value is meant in, and that range (null without a parameter).
    int rangeIndex(int row) const noexcept;
    const QXVParameterRange* range(int row) const noexcept;
    // The host tempo times the session's tempo scale.
    float tempo() const noexcept;
    // An LFO rate row in Hz: its value, or with its tempo range active one
    // cycle per note length at the tempo.
    float lfoRateHz(int row) const noexcept;

private:
    friend class QXVEffectNode;
    QXVEffectValues(QXVEffectNode& owner, bool ofBlock) noexcept : node(owner), block(ofBlock) {}

    QXVEffectNode& node;
    const bool block;
};

// What a view compares to know whether any setting of a node may have moved
// since it last looked: every parameter change, every node setting written
// (both counted across instances) and what a node counts of its own.
struct QXVSettingsStamp
{
    std::uint32_t parameters = 0;
    std::uint32_t wakes = 0;
    std::uint64_t own = 0;
    bool operator==(const QXVSettingsStamp& other) const noexcept
    {
        return parameters == other.parameters && wakes == other.wakes && own == other.own;
    }
    bool operator!=(const QXVSettingsStamp& other) const noexcept { return !(*this == other); }
    // One number that moves whenever any of the three does (for readers that keep one).
    std::uint64_t packed() const noexcept
    {
        return ((static_cast<std::uint64_t>(parameters) << 32) | wakes) + own * 0x9E3779B97F4A7C15ull;
    }
};

// How an effect kind sets up the common frame.
struct QXVEffectFrameOptions
{
    int mixLaw = QXVDryWet::quadratic;
    // Fade out, clear and fade in again when the host stops (the reverb, chorus,
    // distortion, delay, shifter and EQ).
    bool fadesOnStop = true;
    // History channels the effect's view reads (two for the modulation display).
    int numLevelHistories = 0;
    // The compressor and the distortion trim and clip their output without the
    // limiter's compressor.
    bool outputTrimInsteadOfLimiter = false;
    // The flanger: the effect applies the input gain, mixes dry and wet and
    // runs its own output gain and limiter; the frame keeps no dry copy and
    // measures the input before the gain, scaled by row 0's gain.
    bool effectRunsGainsAndMix = false;
    // Dry/wet after the output gain and the output stage, which then leave the
    // dry path alone (the EQ); not combined with the trim above.
    bool mixAfterOutputStage = false;
    // The shifter: while its "MidSideActive" is on the frame codes the pair as
    // mid and side before the input gain, the dry copy and the input meters,
    // and back after the output gain, ahead of the output stage.
    bool midSideInFrame = false;
};

// The frame every effect node shares. Per block, after the node base's block
// start:
//   with midSideInFrame and "MidSideActive", left/right to mid/side;
//   input gain (row 0) and the dry copy, in the order "InputSendMode" chooses;
//   the input meters; the input fade; the effect (processEffect);
//   dry/wet (row 2, the kind's mix law); output gain (row 1); mid/side back
//   to left/right when coded so; the output stage ("OutputLimiterMode"); the output fade; the output meters;
//   the effect's history values. With mixAfterOutputStage the dry/wet blend comes after the output stage. An
//   effect with a latency delays the dry copy by as much after its processing (setEffectLatency).
// A transport start (or a reset request after a tempo-scale change) runs
// resyncToHost: the effect cleared when "NODE_START_RESET" is on or the request
// is latched, its LFOs on the host position, and its settings at their
// targets (as the re-phased LFOs have them). A
// stop fades input and output out over 40 ms, clears the effect once the input
// is silent, and fades both back in. A reactivation re-phases the LFOs; a
// position jump changes nothing.
//
// Threads: construction, prepare and release on the message thread (the graph
// holds the node lock for the latter two); the block on the audio thread under
// the node lock, allocation- and lock-free. The meters are relaxed atomics.
class QXVEffectNode : public QXVEngineNode
{
public:
    static constexpr int inputGainRow = 0;
    static constexpr int outputGainRow = 1;
    static constexpr int mixRow = 2;
    // A wet signal below this level (about -140 dB) counts as a finished tail.
    static constexpr float tailFloor = 1.0e-7f;

    // The key table of the node's kind must hold "InputSendMode" and either
    // "OutputLimiterMode" or "LimitingOption".
    QXVEffectNode(int moduleNumber, int nodeType, QXVProcessorInterface* processorInterface,
                  const QXVEffectFrameOptions& options);
    ~QXVEffectNode() override;

    // The settings stamp first (what the block's records are stamped with),
    // then the engine node's block.
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using QXVEngineNode::processBlock;

    void resyncToHost() override;
    void onTransportStopped() override;
    void onReset(bool positionJumped) override;

    // Rests (the graph skips its silent blocks) once its input has been silent
    // and its effect quiet for getTailSamples(), with no transport notice
    // waiting and no stop fade under way.
    bool isSilentForSilentInput() const noexcept override;
    // While resting (its blocks skipped, or the whole sequence at rest), the
    // effect's free-running parts move on as silent blocks would move them
    // (advanceEffectAtRest), so that it wakes as if it had never rested.
    void advanceAtRest(int numSamples) noexcept override;
    bool movesWhileResting() const noexcept override { return true; }
    bool rendersOnlyInSignalPath() const noexcept override { return true; }

    // Test hook: the effect never rests (it renders every block).
    bool neverRestsForTesting = false;

    QXVPlaybackResetFader* getResetFader() noexcept { return resetFader.get(); }
    const QXVEffectIOStage& getIOStage() const noexcept { return io; }
    const QXVEffectFrameOptions& getFrameOptions() const noexcept { return options; }

    // The rows as the block in hand reads them (audio thread, in a block).
    QXVEffectValues blockRows() noexcept { return QXVEffectValues(*this, true); }
    // The rows as the settings stand (message thread); reads only atomics.
    QXVEffectValues settingsRows() const noexcept
    {
        return QXVEffectValues(const_cast<QXVEffectNode&>(*this), false);
    }
    // Any thread.
    QXVSettingsStamp getSettingsStamp() const noexcept;
    // The cached frame settings as the audio thread reads them.
    bool isInputSendMode() const noexcept;
    int getOutputLimiterMode() const noexcept;

protected:
    // Create or prepare the effect's DSP, buffers and filters (message thread;
    // allocation allowed). Runs after the history channels are sized and
    // before the gains, mixer, limiter and fades are prepared.
    virtual void prepareEffect(double sampleRate, int maximumBlockSize);
    // The effect on the block's stereo pair, in place (audio thread).
    virtual void processEffect(float* left, float* right, int numSamples, bool inputClear) noexcept = 0;
    // Converts the parameter values and settings into the effect's values; on
    // a transport start with immediate on and no samples.
    virtual void updateEffect(bool immediate, int numSamples) noexcept;
    // Clears the effect's signal state (lines, filter states); the reset callback.
    virtual void clearEffect() noexcept;
    // Clears what is left of an inaudible tail when the effect starts to
    // rest; by default clearEffect. An effect with free-running parts keeps
    // them (their phases) here and moves them on in advanceEffectAtRest.
    virtual void clearEffectForRest() noexcept { clearEffect(); }
    // Stands for numSamples of silent input to the cleared effect while it
    // rests: its LFOs and ramps move as those samples would move them, its
    // signal state stays clear. By default nothing moves.
    virtual void advanceEffectAtRest(int numSamples) noexcept;
    // Re-phases the effect's LFOs to a host position in samples.
    virtual void alignToHostPosition(double positionInSamples) noexcept;
    // The block's history values (step 15 of the frame).
    virtual void writeLevelHistories() noexcept;
    // How long the effect's tail lasts at most, in samples (0: no tail).
    virtual int getTailSamples() const noexcept;

    // The frame's settings for the block from the parameter values; immediate
    // sets the gains and the mix at once.
    void applyFrameSettings(bool immediate) noexcept;
    // True during the first block after a prepare (a slot switched on, a new
    // rate): the frame's and the effect's settings then start at their targets
    // instead of ramping from their prepared values.
    bool settingsJumpThisBlock() const noexcept { return settingsJumpPending; }

    // The first step of resyncToHost: the effect cleared (through the fader
    // when it has one) when "NODE_START_RESET" is on or the request is latched.
    void resetForTransportStart() noexcept;

    // Message thread (prepareEffect): the effect's latency in whole samples.
    // A change is reported to the host framework and asks the graph for a
    // rebuild; the dry copy is delayed by as much from now on (line emptied).
    void setEffectLatency(int samples);
    int getEffectLatency() const noexcept { return dryDelay.getDelay(); }

    // An LFO rate row in Hz: its value, or with its tempo range active one
    // cycle per note length at the node's tempo.
    float lfoRateHz(int row) noexcept;
    // The block's scaled tempo (getScaledBpm), kept for computations from the settings.
    float blockTempo() noexcept;
    // Settings of the node's own that a view draws and the stamp does not see:
    // a count that moves after each change (any thread).
    virtual std::uint64_t countOwnSettingChanges() const noexcept { return 0; }
    // The stamp read before the block in hand read its settings: what its
    // display records carry as madeFrom (audio thread).
    const QXVSettingsStamp& getBlockSettingsStamp() const noexcept { return blockStamp; }

    // Left/right to mid/side halved, and back (restores the input exactly up to rounding).
    static void encodeMidSide(float* left, float* right, int numSamples) noexcept;
    static void decodeMidSide(float* left, float* right, int numSamples) noexcept;

    // The whole block during processEffect (side-chain inputs on channels 2 and
    // up, where the graph gives them), else null.
    const juce::AudioBuffer<float>* getBlockBuffer() const noexcept { return blockBuffer; }

    // Message thread (constructor): the effect's visualisers, which the frame
    // feeds on each block: a pair's input analyser with the block as it
    // arrives, and the pair's output analyser, a single analyser and a scope
    // with the block after the output stage. Each takes the samples only while
    // a viewer shows it (a flag test otherwise); the owner prepares them in
    // prepareEffect.
    void setVisualisers(QXVAnalyzerPair* pair, QXVFrequencyAnalyzer* outputAnalyser,
                        QXVOscilloscope* scope) noexcept;
    // A single output analyser on the pairs' axes: 20 Hz to 22 kHz, -96 to +6 dB.
    // The frequency and level axes of the view that draws the analyser.
    static void setUpOutputAnalyser(QXVFrequencyAnalyzer& analyser, float lowHz, float highHz, float lowDb,
                                    float highDb);

    const QXVEffectFrameOptions options;
    QXVEffectIOStage io;

private:
    friend class QXVEffectValues;
    void prepareNode(double sampleRate, int maximumBlockSize) final;
    void renderBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) noexcept final;
    void updateRest(bool inputSilent, float wetPeak, int numSamples) noexcept;
    void feedInputVisualisers(const float* left, const float* right, int numSamples) noexcept;
    void feedOutputVisualisers(const float* left, const float* right, int numSamples) noexcept;

    std::unique_ptr<QXVPlaybackResetFader> resetFader;
    const juce::AudioBuffer<float>* blockBuffer = nullptr;
    int inputSendModeRow = -1;
    int limiterModeRow = -1;
    int midSideRow = -1; // with midSideInFrame only
    // INPUT_AMP_LEFT, INPUT_AMP_RIGHT, OUTPUT_AMP_LEFT, OUTPUT_AMP_RIGHT.
    std::array<std::atomic<float>*, 4> meters{};
    int quietSamples = 0;
    bool settingsJumpPending = false;
    std::atomic<bool> resting{false};
    std::atomic<float> lastTempo{120.0f};
    QXVSettingsStamp blockStamp;
    QXVLatencyLine dryDelay; // of the dry copy, by the effect's latency
    QXVAnalyzerPair* analyserPair = nullptr;
    QXVFrequencyAnalyzer* outputAnalyser = nullptr;
    QXVOscilloscope* outputScope = nullptr;
};
