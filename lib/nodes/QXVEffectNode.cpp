/*
 * Wraps an effect's own processing in a common frame: input gain, dry copy, mix, output stage,
 * meters, views and the decision to rest. A block stamps the settings, then feeds the input views,
 * runs the frame's input half, processEffect, the delayed dry path and the output half, and ends
 * with metering and updateRest. Effects plug in through virtual hooks that do nothing by default,
 * and an option hands gains and mix over to the effect itself. QXVEffectValues reads the same
 * parameter rows either as the running block sees them or from the parameters' present state.
 * Preparing must precede rendering, since it readies the frame and arranges for the first block to
 * take its settings without a glide.
 */
#include "QXVEffectNode.h"

#include "constants/QXVTopBarConstants.h"
#include "dsp/effects/tone/QXVSoftClipLimiter.h"
#include "graph/QXVNodeHandler_Parameters.h"
#include "graph/QXVRestWake.h"
#include "managers/modulation/QXVParameter.h"
#include "parameters/QXVSyncRates.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"

#include <algorithm>
#include <cmath>

namespace
{
float blockMagnitude(const float* data, int numSamples) noexcept
{
    const auto range = juce::FloatVectorOperations::findMinAndMax(data, numSamples);
    return std::max(std::abs(range.getStart()), std::abs(range.getEnd()));
}

// A negative result means that the set has no such key; the constructor relies on this to try a
// second key and in its assertions.
int rowOf(const QXVCachedStateSet& set, const char* key)
{
    return set.indexOf(juce::Identifier(key));
}
} // namespace

QXVEffectNode::QXVEffectNode(int module, int type, QXVProcessorInterface* processor,
                             const QXVEffectFrameOptions& frameOptions)
    : QXVEngineNode(module, type, processor), options(frameOptions)
{
    inputSendModeRow = rowOf(cachedState, "InputSendMode");
    limiterModeRow = rowOf(cachedState, "OutputLimiterMode");
    // Nodes differ in the key that holds the limiter mode, so the second name is tried when the
    // first is absent.
    if (limiterModeRow < 0)
        limiterModeRow = rowOf(cachedState, "LimitingOption");
    jassert(inputSendModeRow >= 0 && limiterModeRow >= 0);
    if (options.midSideInFrame)
        midSideRow = rowOf(cachedState, "MidSideActive");
    jassert(!options.midSideInFrame || midSideRow >= 0);
    // With effectRunsGainsAndMix, renderBlock returns before applyFrameSettings and the io stages,
    // so a mid/side switch handled by the frame would have no effect.
    jassert(!(options.midSideInFrame && options.effectRunsGainsAndMix));

    // The trim works on the finished buffer after io.processOutput, so it cannot sit ahead of a
    // mix that is itself placed after the output stage.
    jassert(!(options.mixAfterOutputStage && options.outputTrimInsteadOfLimiter));

    bindCachedState();
    io.dryWet.mixMode = options.mixLaw;
    io.mixAfterOutput = options.mixAfterOutputStage;
    for (auto* gain : {&io.inputGain, &io.outputGain})
    {
        gain->minimumDecibels = -60.0f;
        gain->maximumDecibels = 12.0f;
        gain->fadeStartDecibels = -48.0f;
    }
    // The fader exists only with this option, so each use tests for null. Its callback reaches the
    // derived class's clearEffect, which is why it must not run before construction has finished.
    if (options.fadesOnStop)
        resetFader = std::make_unique<QXVPlaybackResetFader>(*this, [this] { clearEffect(); });

    const auto& keys = levelKeys();
    // The order is fixed: renderBlock stores to these slots by index, 0 and 1 for the input, 2 and
    // 3 for the output. The addressed values must outlive the node's rendering.
    meters = {&addAmplitudeKey(keys.inputLeft), &addAmplitudeKey(keys.inputRight),
              &addAmplitudeKey(keys.outputLeft), &addAmplitudeKey(keys.outputRight)};
    if (options.numLevelHistories > 0)
        setNumLevelHistories(options.numLevelHistories);
}

QXVEffectNode::~QXVEffectNode() = default;

bool QXVEffectNode::isInputSendMode() const noexcept
{
    return cachedState.getBool(inputSendModeRow);
}

int QXVEffectNode::getOutputLimiterMode() const noexcept
{
    return cachedState.getInt(limiterModeRow);
}

//==============================================================================
void QXVEffectNode::prepareEffect(double, int) {}
void QXVEffectNode::updateEffect(bool, int) noexcept {}
void QXVEffectNode::clearEffect() noexcept {}
void QXVEffectNode::alignToHostPosition(double) noexcept {}
void QXVEffectNode::writeLevelHistories() noexcept {}
void QXVEffectNode::advanceEffectAtRest(int) noexcept {}

void QXVEffectNode::advanceAtRest(int numSamples) noexcept
{
    // Does nothing while blocks are rendered, so an effect's running state is not advanced twice
    // for the same time.
    if (resting.load(std::memory_order_relaxed) && numSamples > 0)
        advanceEffectAtRest(numSamples);
}

int QXVEffectNode::getTailSamples() const noexcept
{
    // With no tail, updateRest lets the node rest at the end of the first block whose input is
    // silent and whose output is below the floor.
    return 0;
}

void QXVEffectNode::prepareNode(double sampleRate, int maximumBlockSize)
{
    // The effect is prepared ahead of the frame.
    prepareEffect(sampleRate, maximumBlockSize);
    const auto rate = static_cast<float>(sampleRate);
    const auto block = static_cast<float>(maximumBlockSize);
    io.prepare(rate, block);
    io.dryWet.dryBuffer.clear();
    if (resetFader != nullptr)
        resetFader->prepare(rate, block);
    quietSamples = 0;
    // Makes the next rendered block apply its frame settings at once; otherwise gains and mix
    // would glide from values held before the prepare.
    settingsJumpPending = true;
    resting.store(false, std::memory_order_relaxed);
}

//==============================================================================
void QXVEffectNode::applyFrameSettings(bool immediate) noexcept
{
    QXVEffectIOSettings settings;
    settings.inputGainDecibels = getParameterValueArrayEntry(inputGainRow);
    settings.outputGainDecibels = getParameterValueArrayEntry(outputGainRow);
    settings.mix = getParameterValueArrayEntry(mixRow);
    settings.inputGainAfterDryCopy = isInputSendMode();
    // A row of -1 means that the frame does not handle mid/side, and the state is then not
    // consulted.
    settings.midSide = midSideRow >= 0 && cachedState.getBool(midSideRow);
    // When the mode is applied as a trim, the io stage gets 0 and renderBlock passes the real mode
    // to applyLimiterModeTrim; passing it here as well would apply it twice.
    settings.limiterMode = options.outputTrimInsteadOfLimiter ? 0 : getOutputLimiterMode();
    io.setParameters(settings, immediate);
}

float QXVEffectNode::lfoRateHz(int row) noexcept
{
    return blockRows().lfoRateHz(row);
}

float QXVEffectNode::blockTempo() noexcept
{
    // Keeps the tempo for readers outside the block: QXVEffectValues::tempo returns this stored
    // value when it is not reading for a block.
    const float bpm = getScaledBpm();
    lastTempo.store(bpm, std::memory_order_relaxed);
    return bpm;
}

// Combines three change counters, so a record made under one stamp can be recognised as outdated
// once any of them has moved. Equality is what matters to the display feed, not the size of the
// numbers.
QXVSettingsStamp QXVEffectNode::getSettingsStamp() const noexcept
{
    QXVSettingsStamp stamp;
    stamp.parameters = QXVParameter::changeCount().load(std::memory_order_acquire);
    stamp.wakes = QXVRestWake::count().load(std::memory_order_acquire);
    stamp.own = countOwnSettingChanges();
    return stamp;
}

//==============================================================================
float QXVEffectValues::value(int row) const noexcept
{
    // Inside a block the value comes from the node's parameter array; the rest of the method works
    // it out from the parameter for readers outside it. A missing handler, row or parameter gives
    // 0.
    if (block)
        return node.getParameterValueArrayEntry(row);
    const auto* handler = node.parameterHandler.get();
    if (handler == nullptr || row < 0 || row >= handler->getNumRows())
        return 0.0f;
    const auto* parameter = handler->parameters[static_cast<size_t>(row)];
    if (parameter == nullptr)
        return 0.0f;
    if (!handler->isRowModulated(row))
        return parameter->getPlainValue();
    // Modulation is added on the normalised scale and limited before mapping to the range: 0.75
    // plus a sum of 0.5 becomes 1, the top of the active range.
    const float normalised = juce::jlimit(0.0f, 1.0f, parameter->getValue() + handler->getModulationSum(row));
    return QXVParameter::toPlain(parameter->getActiveRange(), normalised);
}

int QXVEffectValues::rangeIndex(int row) const noexcept
{
    const auto* handler = node.parameterHandler.get();
    if (handler == nullptr || row < 0 || row >= handler->getNumRows())
        return 0;
    const auto* parameter = handler->parameters[static_cast<size_t>(row)];
    if (parameter == nullptr)
        return 0;
    // The audio side and the other readers may hold different ranges for a while, so the index
    // must come from the same side as the value it explains.
    return block ? parameter->getAudioRangeIndex() : parameter->getActiveRangeIndex();
}

const QXVParameterRange* QXVEffectValues::range(int row) const noexcept
{
    const auto* handler = node.parameterHandler.get();
    if (handler == nullptr || row < 0 || row >= handler->getNumRows())
        return nullptr;
    const auto* parameter = handler->parameters[static_cast<size_t>(row)];
    if (parameter == nullptr)
        return nullptr;
    // Points into the parameter, so the caller must not keep it beyond the parameter's life. Null
    // means that there is no such row or parameter.
    return block ? &parameter->getAudioRange() : &parameter->getActiveRange();
}

float QXVEffectValues::tempo() const noexcept
{
    return block ? node.blockTempo() : node.lastTempo.load(std::memory_order_relaxed);
}

float QXVEffectValues::lfoRateHz(int row) const noexcept
{
    const float v = value(row);
    // Range 0 holds the rate in Hz. In a higher range the value is an index into the synced rates,
    // rounded to the nearest whole number.
    if (rangeIndex(row) <= 0)
        return v;
    const int index = static_cast<int>(std::lround(v));
    const double seconds = syncRateInvertedToSeconds(1.0, index, static_cast<double>(tempo()));
    // A cycle of 0.5 seconds gives 2 Hz; a length of zero or less gives 0 Hz instead of a division
    // by zero.
    return seconds > 0.0 ? static_cast<float>(1.0 / seconds) : 0.0f;
}

void QXVEffectNode::encodeMidSide(float* left, float* right, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        // Both samples are copied first because the results overwrite them. Left 1 and right 0.5
        // become mid 0.75 and side 0.25.
        const float l = left[i], r = right[i];
        left[i] = (l + r) * 0.5f;
        right[i] = (l - r) * 0.5f;
    }
}

void QXVEffectNode::decodeMidSide(float* left, float* right, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        // Needs no factor, because the encoder has already halved: mid 0.75 and side 0.25 return
        // left 1 and right 0.5.
        const float m = left[i], s = right[i];
        left[i] = m + s;
        right[i] = m - s;
    }
}

void QXVEffectNode::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // Before anything reads the settings: a change that lands after this
    // read is seen by the views as newer than the block.
    blockStamp = getSettingsStamp();
    QXVEngineNode::processBlock(buffer, midi);
}

void QXVEffectNode::renderBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) noexcept
{
    const int n = buffer.getNumSamples();
    // Everything below needs two channels. This early return leaves the meters and the rest count
    // as they were.
    if (buffer.getNumChannels() < 2)
    {
        clearOutputs(buffer);
        return;
    }
    if (n <= 0)
        return;

    // Must be read before getWritePointer, which resets the buffer's cleared flag.
    const bool inputClear = buffer.hasBeenCleared();
    float* left = buffer.getWritePointer(0);
    float* right = buffer.getWritePointer(1);
    feedInputVisualisers(left, right, n);
    const bool inputSilent =
        inputClear || (blockMagnitude(left, n) == 0.0f && blockMagnitude(right, n) == 0.0f);

    // Here the effect does its own gains and mix, so the io stages, the dry delay, the reset fader
    // and the trim are all bypassed. The frame still meters, feeds the views and decides on rest.
    if (options.effectRunsGainsAndMix)
    {
        const float decibels = getParameterValueArrayEntry(inputGainRow);
        // The input meter has to include a gain that the effect applies later, so the factor is
        // worked out here: -20 dB gives 0.1, and -60 dB or less gives 0.
        const float factor = decibels > -60.0f ? std::pow(10.0f, decibels / 20.0f) : 0.0f;
        meters[0]->store(inputClear ? 0.0f : blockMagnitude(left, n) * factor, std::memory_order_relaxed);
        meters[1]->store(inputClear ? 0.0f : blockMagnitude(right, n) * factor, std::memory_order_relaxed);
        processEffect(left, right, n, inputClear);
        // The 1 is a filler for a sounding input; updateRest then restarts its count whatever the
        // peak is.
        const float peak = inputSilent ? std::max(blockMagnitude(left, n), blockMagnitude(right, n)) : 1.0f;
        meters[2]->store(blockMagnitude(left, n), std::memory_order_relaxed);
        meters[3]->store(blockMagnitude(right, n), std::memory_order_relaxed);
        feedOutputVisualisers(left, right, n);
        writeLevelHistories();
        updateRest(inputSilent, peak, n);
        settingsJumpPending = false;
        return;
    }

    // A pending jump takes the settings at once; later blocks pass false. The flag is cleared at
    // the end of the block.
    applyFrameSettings(settingsJumpPending);
    io.processInput(buffer);
    meters[0]->store(inputClear ? 0.0f : blockMagnitude(left, n), std::memory_order_relaxed);
    meters[1]->store(inputClear ? 0.0f : blockMagnitude(right, n), std::memory_order_relaxed);
    if (resetFader != nullptr)
        resetFader->processInput(buffer);

    // Set just for the duration of processEffect, since the buffer belongs to the caller and the
    // pointer must not survive the block.
    blockBuffer = &buffer;
    processEffect(left, right, n, inputClear);
    blockBuffer = nullptr;
    auto& dry = io.dryWet.dryBuffer;
    // Delays the dry copy by the latency set in setEffectLatency, before processOutput mixes it
    // with the wet signal; without it the two would be out of time and comb.
    if (dry.getNumChannels() >= 2)
        dryDelay.process(dry.getWritePointer(0), dry.getWritePointer(1), std::min(n, dry.getNumSamples()));
    // Only a silent input can start a rest: only then does the tail's level matter.
    const float wetPeak = inputSilent ? std::max(blockMagnitude(left, n), blockMagnitude(right, n)) : 1.0f;

    io.processOutput(buffer);
    if (options.outputTrimInsteadOfLimiter)
        applyLimiterModeTrim(left, right, n, getOutputLimiterMode());
    if (resetFader != nullptr)
        resetFader->processOutput(buffer);
    // Metered after the trim and the fader, so the output meters show the level that leaves the
    // node.
    meters[2]->store(blockMagnitude(left, n), std::memory_order_relaxed);
    meters[3]->store(blockMagnitude(right, n), std::memory_order_relaxed);
    feedOutputVisualisers(left, right, n);

    writeLevelHistories();
    updateRest(inputSilent, wetPeak, n);
    settingsJumpPending = false;
}

void QXVEffectNode::setVisualisers(QXVAnalyzerPair* pair, QXVFrequencyAnalyzer* analyser,
                                   QXVOscilloscope* scope) noexcept
{
    // The pointers are not owned: whatever they refer to must stay alive while blocks run. A null
    // one switches off its feed.
    analyserPair = pair;
    outputAnalyser = analyser;
    outputScope = scope;
}

void QXVEffectNode::setUpOutputAnalyser(QXVFrequencyAnalyzer& analyser, float lowHz, float highHz,
                                        float lowDb, float highDb)
{
    analyser.minDb = lowDb;
    analyser.maxDb = highDb;
    analyser.setRange(lowHz, highHz);
}

void QXVEffectNode::feedInputVisualisers(const float* left, const float* right, int numSamples) noexcept
{
    if (analyserPair != nullptr)
        analyserPair->feedInput(left, right, numSamples);
}

void QXVEffectNode::feedOutputVisualisers(const float* left, const float* right, int numSamples) noexcept
{
    if (analyserPair != nullptr)
        analyserPair->feedOutput(left, right, numSamples);
    if (outputAnalyser != nullptr && outputAnalyser->isAnalysing())
        outputAnalyser->pushSamples(left, right, numSamples);
    if (outputScope != nullptr)
        outputScope->pushSamples(left, right, numSamples);
}

void QXVEffectNode::setEffectLatency(int samples)
{
    samples = std::max(0, samples);
    // Set before the early return, so the dry path follows the effect even if the reported latency
    // is already right. A negative request counts as 0.
    dryDelay.setDelay(samples);
    if (samples == getLatencySamples())
        return;
    setLatencySamples(samples);
    // The render sequence carries the node latencies; the processor reports the total.
    if (processorInterface != nullptr)
        if (auto* graph = processorInterface->getAudioGraphManager())
            graph->requestRebuild();
}

void QXVEffectNode::updateRest(bool inputSilent, float wetPeak, int numSamples) noexcept
{
    // Not a number counts as loud.
    if (!inputSilent || !(wetPeak < tailFloor) || neverRestsForTesting)
    {
        // Any sound in the input or the tail starts the count again, so the quiet time has to be
        // unbroken.
        quietSamples = 0;
        resting.store(false, std::memory_order_relaxed);
        return;
    }
    // Added in 64 bits and capped at 1 << 30, so a long silence cannot overflow the counter.
    quietSamples =
        static_cast<int>(std::min<long long>(static_cast<long long>(quietSamples) + numSamples, 1 << 30));
    // With a tail of 1000 samples and blocks of 512, the count reaches 512, then 1024, and the
    // rest starts in the second block. Testing the flag keeps the clearing to once per rest.
    if (quietSamples >= getTailSamples() && !resting.load(std::memory_order_relaxed))
    {
        // What is left is inaudible; the effect starts from silence when input returns.
        clearEffectForRest();
        resting.store(true, std::memory_order_relaxed);
    }
}

bool QXVEffectNode::isSilentForSilentInput() const noexcept
{
    // A stop's fades run to their end first, or they would resume with the input.
    return resting.load(std::memory_order_relaxed) && (resetFader == nullptr || resetFader->isSettled());
}

//==============================================================================
void QXVEffectNode::resetForTransportStart() noexcept
{
    if (resetFader != nullptr)
    {
        // The request comes before transportStarted, so the fader already knows of it when the
        // start is handled. Without a fader the effect is cleared directly, and in both cases only
        // if the tempo scaling changed in this block.
        if (bpmScalarChangedThisBlock)
            resetFader->requestReset();
        resetFader->transportStarted();
    }
    else if (bpmScalarChangedThisBlock)
    {
        clearEffect();
    }
}

void QXVEffectNode::resyncToHost()
{
    resetForTransportStart();
    // The settings are taken before the alignment, so that an effect whose phase depends on its
    // rates is placed using the present ones.
    applyFrameSettings(true);
    updateEffect(true, 0);
    alignToHostPosition(static_cast<double>(getHostTimeInSamples()));
    // Once more from the re-phased LFOs, so that the block starts where they now point.
    updateEffect(true, 0);
}

void QXVEffectNode::onTransportStopped()
{
    if (resetFader != nullptr)
        resetFader->transportStopped();
}

void QXVEffectNode::onReset(bool positionJumped)
{
    // After a jump the phases run on from where they are; otherwise they are placed on the host
    // position.
    if (!positionJumped)
        alignToHostPosition(static_cast<double>(getHostTimeInSamples()));
}
