/*
 * Carries the steps that engine nodes share: it tries the node lock without waiting, runs the
 * base's block start, and hands the block to the concrete node's renderBlock. Four refresh
 * operations fill the same parameterValues array, and blockValuesCurrent tells whether it still
 * holds block values that the next block may keep. The plain and the voice refreshes drop that
 * flag before they write, because their values come from other handler calls. Once a block has
 * announced a voice pass, its first voice computes every row and later voices only the modulated
 * ones.
 */
#include "QXVEngineNode.h"

#include "graph/QXVNodeHandler_Parameters.h"
#include "managers/modulation/QXVParameter.h"

QXVEngineNode::BusesProperties QXVEngineNode::busLayoutOf(const QXVNodeKind& kind)
{
    BusesProperties layout;
    if (kind.inputs() > 0)
        layout = layout.withInput("Inputs", juce::AudioChannelSet::discreteChannels(kind.inputs()), true);
    if (kind.outputs > 0)
        layout = layout.withOutput("Outputs", juce::AudioChannelSet::discreteChannels(kind.outputs), true);
    return layout;
}

// The base class is built before the member kind exists, so the bus layout looks the kind up by
// type instead of reading the member. cachedState may read kind because kind is declared before
// it.
QXVEngineNode::QXVEngineNode(int module, int type, QXVProcessorInterface* processor)
    : QXVProcessorNodeBase(module, type, busLayoutOf(QXVNodeKinds::get(type)), processor),
      kind(QXVNodeKinds::get(type)), cachedState(kind.stateKeys())
{
    parameterValues.assign(static_cast<size_t>(parameterHandler->getNumRows()), 0.0f);
    // With room for every row reserved here, the push_back in a voice refresh never allocates on
    // the audio thread.
    voiceModulatedRows.reserve(parameterValues.size());
}

QXVEngineNode::~QXVEngineNode() = default;

void QXVEngineNode::prepareToPlay(double sampleRate, int maximumBlockSize)
{
    QXVProcessorNodeBase::prepareToPlay(sampleRate, maximumBlockSize);
    prepareNode(sampleRate, maximumBlockSize);
    _resetVoicedModulation();
}

void QXVEngineNode::prepareNode(double, int) {}

void QXVEngineNode::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // A failed try gives a silent block instead of making the audio thread wait. The counter only
    // records it and orders no other data, so relaxed is enough.
    const juce::ScopedTryLock lock(getCallbackLock());
    if (!lock.isLocked())
    {
        failedLockTries.fetch_add(1, std::memory_order_relaxed);
        _clearOutputs(buffer);
        return;
    }
    if (!_preProcessBlock(buffer))
        return;
    renderBlock(buffer, midi);
}

//==============================================================================
void QXVEngineNode::refreshParameterValues()
{
    blockValuesCurrent = false;
    auto& handler = *parameterHandler;
    for (size_t i = 0; i < parameterValues.size(); ++i)
        parameterValues[i] = handler.getParameterValue(static_cast<int>(i));
}

void QXVEngineNode::refreshParameterValuesForBlock(const juce::AudioBuffer<float>& buffer)
{
    auto& handler = *parameterHandler;
    // Rows at rest give what they gave last block: with no parameter changed
    // anywhere, none gliding and none modulated, the values stand.
    const auto changes = QXVParameter::changeCount().load(std::memory_order_acquire);
    const bool modulated = handler.anyRowModulated();
    if (blockValuesCurrent && changes == blockValuesChangeCount && !modulated)
        return;
    bool gliding = false;
    for (size_t i = 0; i < parameterValues.size(); ++i)
    {
        parameterValues[i] = handler.getParameterValueForBlock(static_cast<int>(i), buffer);
        if (const auto* parameter = handler.parameters[i]; parameter != nullptr && parameter->isSmoothing())
            gliding = true;
    }
    blockValuesCurrent = !gliding && !modulated;
    // The count stored is the one read before the loop. A change that lands while the rows are
    // read leaves it behind, so the next block reads them again.
    blockValuesChangeCount = changes;
}

void QXVEngineNode::refreshParameterValuesForVoiceStart(int voice)
{
    blockValuesCurrent = false;
    auto& handler = *parameterHandler;
    for (size_t i = 0; i < parameterValues.size(); ++i)
        parameterValues[i] = handler.getParameterValueForVoiceStart(static_cast<int>(i), voice);
}

void QXVEngineNode::refreshParameterValuesForVoice(int voice)
{
    blockValuesCurrent = false;
    auto& handler = *parameterHandler;
    if (voiceRefreshCached && !voiceRowsStale)
    {
        for (const int row : voiceModulatedRows)
            parameterValues[static_cast<size_t>(row)] = handler.getParameterValueForVoice(row, voice);
        return;
    }
    voiceModulatedRows.clear();
    for (size_t i = 0; i < parameterValues.size(); ++i)
    {
        const int row = static_cast<int>(i);
        parameterValues[i] = handler.getParameterValueForVoice(row, voice);
        if (handler.isRowModulatedForVoices(row))
            voiceModulatedRows.push_back(row);
    }
    voiceRowsStale = false;
}

void QXVEngineNode::bindCachedState()
{
    // Binding writes the tree and registers listeners: never in the audio callback.
    jassert(!QXVRealtimeScope::isActive());
    if (cachedState.size() == 0)
        return;
    cachedState.bind(nodeState);
    // A virtual hook: called from a constructor, it reaches only the overrides of classes built so
    // far.
    updateDerivedState();
}

float QXVEngineNode::getParameterValueArrayEntry(int row) const noexcept
{
    if (row < 0 || row >= static_cast<int>(parameterValues.size()))
        return 0.0f;
    return parameterValues[static_cast<size_t>(row)];
}

//==============================================================================
float* QXVEngineNode::outputChannel(juce::AudioBuffer<float>& buffer, int channel) noexcept
{
    // A channel past the table falls back to the buffer; one that neither holds gives null, which
    // callers must test.
    if (auto* const* table = getChannelTable(); table != nullptr && channel < getChannelTableSize())
        return table[channel];
    return channel < buffer.getNumChannels() ? buffer.getWritePointer(channel) : nullptr;
}

void QXVEngineNode::clearOutputs(juce::AudioBuffer<float>& buffer, int first) noexcept
{
    // A clear that starts later may leave sound in the channels before it, so it does not mark the
    // block silent.
    if (first == 0)
        markBlockSilent();
    const int n = buffer.getNumSamples();
    for (int c = first; c < kind.outputs; ++c)
        if (auto* data = outputChannel(buffer, c))
            juce::FloatVectorOperations::clear(data, n);
}
