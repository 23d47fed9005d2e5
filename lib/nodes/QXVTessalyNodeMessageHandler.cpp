/*
 * Turns messages from the plug-in's bus into changes of the synth's wavetables, samples, presets
 * and state. The constructor registers the names messageNames lists, and handleMessage checks a
 * message's value types before routing it. A content message carries a uuid, which is looked up in
 * the database and installed through the node's content handler; reloadContentFromState asks for
 * what the state names under the preset dispatch names, so that content comes back in through
 * dispatchContent. performStateValidations repairs older states in numbered steps, the first nine
 * gated by the version of the applied preset. Managers are checked for null, and the work that
 * needs an absent one is left out.
 */
#include "QXVTessalyNodeMessageHandler.h"

#include "constants/QXVChannelNameMaps.h"
#include "constants/QXVContentFileNames.h"
#include "constants/QXVDefaultContent.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVNodeStateIds.h"
#include "constants/QXVSettingsKeys.h"
#include "constants/QXVSynthKeys.h"
#include "graph/QXVNodeHandler_Parameters.h"
#include "graph/QXVNodesOfType.h"
#include "managers/backend/QXVBackendContentManager.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/services/QXVDatabaseRecords.h"
#include "managers/modulation/QXVModulationAmounts.h"
#include "managers/modulation/QXVModulationManager.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/notices/QXVIssues.h"
#include "managers/presets/QXVPresetManager.h"
#include "managers/session/QXVSessionInfo.h"
#include "nodes/QXVDorrelFilterNode.h"
#include "nodes/QXVGraddoShifterNode.h"
#include "nodes/QXVMultiJorvinDistortionNode.h"
#include "nodes/QXVSarnetFlangerNode.h"
#include "nodes/QXVSynthEnvelopeFollowerNode.h"
#include "nodes/QXVTessalyNode.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"

namespace
{
namespace names = QXVMessageNames;
using Target = QXVTessalyNode_ContentHandler::SampleTarget;

using QXVChannelNames::numModulationSources;

// The eight content dispatch messages: what they install and where.
struct ContentDispatch
{
    const char* name;
    bool wavetable;
    int target; // wavetable oscillator 1 or 2; 0 granular, 1 sampler
    bool browser;
    int tab; // instrument-view tab the browser's dispatch shows
};

// dispatchContent receives an index into this table, and target must be read together with
// wavetable. Entry 2 (false, 1, true, 2) means the sampler with tab 2 shown, while entry 4 (true,
// 1, true, 0) means wavetable oscillator 1 with tab 0 shown. The tab of a row with browser false
// is not read, because the dispatch returns before it.
constexpr ContentDispatch contentDispatches[] = {
    {names::BROWSER_DISPATCH_SAMPLE_TO_GRANULAR, false, 0, true, 1},
    {names::PRESET_DISPATCH_SAMPLE_TO_GRANULAR, false, 0, false, 0},
    {names::BROWSER_DISPATCH_SAMPLE_TO_SAMPLER, false, 1, true, 2},
    {names::PRESET_DISPATCH_SAMPLE_TO_SAMPLER, false, 1, false, 0},
    {names::BROWSER_DISPATCH_WAVETABLE_TO_WAVETABLE_1, true, 1, true, 0},
    {names::PRESET_DISPATCH_WAVETABLE_TO_WAVETABLE_1, true, 1, false, 0},
    {names::BROWSER_DISPATCH_WAVETABLE_TO_WAVETABLE_2, true, 2, true, 0},
    {names::PRESET_DISPATCH_WAVETABLE_TO_WAVETABLE_2, true, 2, false, 0},
};

// A juce::var holding a double, a bool or a text is refused here, so a kind sent as 1.0 makes its
// message do nothing.
bool isInteger(const juce::var& value)
{
    return value.isInt() || value.isInt64();
}

std::string utf8(const juce::String& text)
{
    return text.toStdString();
}

// The counterpart of utf8: record fields are UTF-8 std::strings, and the length is passed along
// explicitly.
juce::String text(const std::string& utf8Text)
{
    return juce::String::fromUTF8(utf8Text.data(), static_cast<int>(utf8Text.size()));
}

QXVDatabaseRecords* recordsOf(QXVProcessorInterface* processor)
{
    auto* database = processor != nullptr ? processor->getDatabaseManager() : nullptr;
    return database != nullptr ? database->getRecords() : nullptr;
}

// Gives false without a database, for an empty uuid and when the lookup fails, so callers need no
// checks of their own. The record's fields may be used only after a true result; packRemoved
// relies on the short circuit of || for that.
template <typename T> bool readRecord(QXVProcessorInterface* processor, const juce::String& uuid, T& record)
{
    auto* records = recordsOf(processor);
    return records != nullptr && uuid.isNotEmpty() && records->getRecord(utf8(uuid), record);
}

// The amount a modulation keeps when its parameter's range is rescaled: f
// applied to every non-zero amount and depth range of every source.
template <typename Map> void rescaleModulations(QXVProcessorInterface* processor, int parameter, Map map)
{
    // The pitch repair's map takes an amount of 1.0 to ((2 * 36 - 36 + 48) * 2) / 96 - 1 = 0.75,
    // and -1.0 to -0.75. The same offset therefore comes out of the wider range. Running a rescale
    // twice would shrink the amounts twice, which is why the callers gate it by version.
    auto* modulations = processor->getModulationManager();
    if (modulations == nullptr)
        return;
    for (int k = 0; k < numModulationSources; ++k)
    {
        const float amount = modulations->getModAmount(parameter, k);
        const float depth = modulations->getDepthModRange(parameter, k);
        // Zeros are left unwritten, so a source that does not modulate this parameter gets no
        // write.
        if (amount != 0.0f)
            modulations->setModAmount(parameter, k, map(amount));
        if (depth != 0.0f)
            modulations->setDepthModRange(parameter, k, map(depth));
    }
}

// Switches a resonance to its second mapping, keeping its plain value.
void switchResonanceMapping(QXVParameter& parameter, juce::ValueTree state, const char* key)
{
    // The plain value has to be read before the mapping changes and written back after it: the
    // parameter then keeps the resonance in its plain units while its position under the new
    // mapping is worked out afresh. The property goes into the state as well, so that state and
    // parameter name the same mapping.
    const float plain = parameter.getPlainValue();
    if (state.isValid())
        state.setProperty(key, 1, nullptr);
    parameter.setTessalyMappingSkipModel(1);
    parameter.setPlainValue(plain);
}

// Row numbers are local to the node's own handler, unlike the global indices the modulation calls
// use. A row past the end gives null, and callers skip that node.
QXVParameter* rowParameter(QXVProcessorNodeBase& node, size_t row)
{
    auto* handler = node.parameterHandler.get();
    return handler != nullptr && row < handler->parameters.size() ? handler->parameters[row] : nullptr;
}
} // namespace

QXVTessalyNode_MessageHandler::QXVTessalyNode_MessageHandler(QXVProcessorInterface* processor,
                                                             QXVTessalyNode* owner)
    : QXVMessageListener(processor), QXVProcessorAccess(processor), node(owner)
{
    // Registration runs in the body, after node has been set by the initialiser list, because
    // handleMessage tests and uses node.
    for (const auto& name : messageNames())
        listenForMessage(name);
}

QXVTessalyNode_MessageHandler::~QXVTessalyNode_MessageHandler()
{
    // Listening ends here, while the object is still whole; a message delivered during the base
    // destructors could no longer reach this class's handleMessage.
    unlistenAll();
}

// Built once, on the first call. This list decides what is delivered: a new message needs its name
// here as well as a branch in handleMessage or a row in contentDispatches.
const juce::StringArray& QXVTessalyNode_MessageHandler::messageNames()
{
    static const juce::StringArray list{
        names::BROWSER_DISPATCH_SAMPLE_TO_GRANULAR,
        names::BROWSER_DISPATCH_SAMPLE_TO_SAMPLER,
        names::BROWSER_DISPATCH_WAVETABLE_TO_WAVETABLE_1,
        names::BROWSER_DISPATCH_WAVETABLE_TO_WAVETABLE_2,
        names::BROWSER_DISPATCH_GLOBAL_PRESET,
        names::PRESET_DISPATCH_SAMPLE_TO_GRANULAR,
        names::PRESET_DISPATCH_SAMPLE_TO_SAMPLER,
        names::PRESET_DISPATCH_WAVETABLE_TO_WAVETABLE_1,
        names::PRESET_DISPATCH_WAVETABLE_TO_WAVETABLE_2,
        names::CONTENT_DOWNLOAD_FAILED,
        names::CONTENT_REMOVED_FROM_LIBRARY,
        names::PACK_REMOVED_FROM_LIBRARY,
        names::PERFORM_PRESET_LOAD_STATE_VALIDATIONS,
        names::FACTORY_CONTENT_FOLDER_LOCATED,
    };
    return list;
}

void QXVTessalyNode_MessageHandler::handleMessage(const QXVMessage* message)
{
    // Counted before the checks, so a null message or one whose values are refused counts too.
    // Relaxed order is enough for a plain tally that guards no other data.
    received.fetch_add(1, std::memory_order_relaxed);
    if (message == nullptr || processorInterface == nullptr || node == nullptr)
        return;
    const auto& name = message->name;

    // The table is searched first; a hit ends the handling, and the names below are compared only
    // for messages that are no content dispatch.
    for (int entry = 0; entry < static_cast<int>(std::size(contentDispatches)); ++entry)
        if (name == contentDispatches[entry].name)
        {
            dispatchContent(*message, entry);
            return;
        }

    if (name == names::BROWSER_DISPATCH_GLOBAL_PRESET)
    {
        if (message->value1.isString())
            dispatchGlobalPreset(message->value1.toString());
    }
    else if (name == names::CONTENT_DOWNLOAD_FAILED || name == names::CONTENT_REMOVED_FROM_LIBRARY)
    {
        // Value1 is the uuid, value2 the kind (0 or 1) and value3 must be 0. A message of (uuid,
        // 0, 1) is ignored. The kind is checked but not handed on, since contentGone compares the
        // uuid with all four slots.
        if (!message->value1.isString() || !isInteger(message->value2) || !isInteger(message->value3))
            return;
        const auto kind = static_cast<juce::int64>(message->value2);
        if ((kind != 0 && kind != 1) || static_cast<juce::int64>(message->value3) != 0)
            return;
        // The flag is true for a removal and false for a failed download, and contentGone passes
        // it to the content handler unchanged.
        contentGone(message->value1.toString(), name == names::CONTENT_REMOVED_FROM_LIBRARY);
    }
    else if (name == names::PACK_REMOVED_FROM_LIBRARY)
    {
        // Value1 is not looked at: packRemoved finds out from the database which slots are
        // affected.
        if (!isInteger(message->value2) || !isInteger(message->value3))
            return;
        const auto kind = static_cast<juce::int64>(message->value2);
        // The range is tested on the 64-bit value, before the cast to int could cut a large number
        // down to 0 or 1.
        if ((kind == 0 || kind == 1) && static_cast<juce::int64>(message->value3) == 0)
            packRemoved(static_cast<int>(kind));
    }
    else if (name == names::PERFORM_PRESET_LOAD_STATE_VALIDATIONS)
        performStateValidations();
    else if (name == names::FACTORY_CONTENT_FOLDER_LOCATED)
        reloadContentFromState();
}

//==============================================================================
void QXVTessalyNode_MessageHandler::dispatchContent(const QXVMessage& message, int entry)
{
    // The entry must be a valid index of contentDispatches; handleMessage, the caller, takes it
    // from its own loop over the table. The record is read before anything is touched, so a uuid
    // the database can't resolve leaves the current sound, source switch and view as they are.
    const auto& dispatch = contentDispatches[entry];
    if (!message.value1.isString())
        return;
    const auto uuid = message.value1.toString();
    auto& content = node->getContentHandler();
    if (dispatch.wavetable)
    {
        QXVDBWavetable record;
        if (!readRecord(processorInterface, uuid, record))
            return;
        content.setDBWavetable(record, dispatch.target, dispatch.browser);
    }
    else
    {
        QXVDBSample record;
        if (!readRecord(processorInterface, uuid, record))
            return;
        if (dispatch.target == 1)
            content.setDBSamplerSample(record, dispatch.browser);
        else
            content.setDBGranularSample(record, dispatch.browser);
    }
    // Preset dispatches stop here: applying a preset must neither change the view nor switch on a
    // source that the preset left off.
    if (!dispatch.browser)
        return;
    // Just the sample sources are switched on; a wavetable dispatch leaves its oscillator's switch
    // alone.
    if (!dispatch.wavetable)
        switchSampleSourceOn(dispatch.target == 1 ? "SamplerActive" : "GranularActive");
    if (auto* bus = processorInterface->getMessageManager())
    {
        // The view is posted before the tab. Without a message manager the content is still
        // installed and nothing is shown.
        bus->postMessage(names::SHOW_VIEW, 0, {}, {}, {});
        bus->postMessage(names::INSTRUMENT_VIEW_TAB_CLICKED, dispatch.tab, {}, {}, {});
    }
}

void QXVTessalyNode_MessageHandler::switchSampleSourceOn(const char* activeProperty)
{
    // Here, not in the source's panel: the panel may not be built yet (it is
    // built when its tab first shows, which this dispatch's own tab click
    // does, too late to hear the dispatch). The write goes inside the output
    // fade, as the power button's does.
    auto state = node->nodeState;
    const juce::Identifier key(activeProperty);
    // A source already on returns before the fade, so choosing another sample for it causes no dip
    // in the output.
    if (!state.isValid() || QXVSettingRules::boolValue(state.getProperty(key), false))
        return;
    processorInterface->fadeOutOutput();
    // The write notifies the tree's listeners at once. For GranularActive the voice handler's
    // ModuleSwitchWatch provides the grain pools in that call, so they are asked for before the
    // output fades back in.
    state.setProperty(key, true, nullptr);
    processorInterface->fadeInOutput();
}

// A user's preset is loaded from the path in its record. A factory preset also needs the record of
// its pack, so it takes two lookups, and either one failing ends the load.
void QXVTessalyNode_MessageHandler::dispatchGlobalPreset(const juce::String& uuid)
{
    auto* database = processorInterface->getDatabaseManager();
    // A failed lookup looks the same whether the record does not exist or the library was locked.
    // Comparing this count with a later one tells them apart: if it stayed the same, the preset is
    // dropped without a notice.
    const int busyBefore = database != nullptr ? database->getAccess().getBusyFailures() : 0;
    // A library that another program took since the dispatch read it: the user is told.
    const auto refuseWhenHeld = [&]
    {
        if (database == nullptr || database->getAccess().getBusyFailures() == busyBefore)
            return;
        processorInterface->log() << QXVLogLevel::WARN
                                  << "Preset not loaded: another program holds the library: uuid=" << uuid;
        if (auto* issues = processorInterface->getActionableIssueManager())
            issues->addIssue(QXVIssues::libraryBusyNotice(
                                 processorInterface, juce::File(database->getDatabasePath()), "the preset"),
                             true, true);
    };
    QXVDBPreset preset;
    if (!readRecord(processorInterface, uuid, preset))
    {
        refuseWhenHeld();
        return;
    }
    auto* presets = processorInterface->getPresetManager();
    if (presets == nullptr)
        return;
    if (!preset.factory)
    {
        // A user's preset: its file, as the record names it.
        const auto path = text(preset.path);
        // A path that is not absolute becomes an empty juce::File instead of being resolved
        // against the working directory.
        const auto file = juce::File::isAbsolutePath(path) ? juce::File(path) : juce::File();
        presets->getPresetActions().loadDiskBasedPresetFile(file, text(preset.pack_id), uuid);
        return;
    }
    QXVDBPresetPack pack;
    if (!readRecord(processorInterface, text(preset.pack_id), pack))
    {
        refuseWhenHeld();
        return;
    }
    presets->getPresetActions().loadDatabasePresetFile(preset, pack);
}

// Each slot is tested on its own, with no else between them, because the same uuid may sit in both
// wavetable slots or in both sample slots, and then both have to give way.
void QXVTessalyNode_MessageHandler::contentGone(const juce::String& uuid, bool removed)
{
    auto& content = node->getContentHandler();
    const auto named = [this, &uuid](int row) { return node->getCachedState().getText(row) == uuid; };
    if (named(QXVSynthKeys::GranularSampleUUID))
        content.clearGranularSample(removed);
    if (named(QXVSynthKeys::SamplerSampleUUID))
        content.clearSamplerSample(removed);
    if (named(QXVSynthKeys::Wavetable1UUID))
        content.setWavetableByUuid(1, removed);
    if (named(QXVSynthKeys::Wavetable2UUID))
        content.setWavetableByUuid(2, removed);
}

// The message names no pack to this method, so each slot of the given kind (1 wavetables, 0
// samples) is looked up again. A slot is cleared when its record can't be read or is no longer
// marked as downloaded; content from other packs that is still downloaded plays on. An empty uuid
// counts as unreadable.
void QXVTessalyNode_MessageHandler::packRemoved(int kind)
{
    auto& content = node->getContentHandler();
    const auto& state = node->getCachedState();
    if (kind == 1)
    {
        for (int oscillator : {1, 2})
        {
            QXVDBWavetable record;
            const auto uuid =
                state.getText(oscillator == 1 ? QXVSynthKeys::Wavetable1UUID : QXVSynthKeys::Wavetable2UUID);
            if (!readRecord(processorInterface, uuid, record) || !record.downloaded)
                content.setWavetableByUuid(oscillator, true);
        }
        return;
    }
    for (const auto target : {Target::sampler, Target::granular})
    {
        QXVDBSample record;
        const bool sampler = target == Target::sampler;
        const auto uuid =
            state.getText(sampler ? QXVSynthKeys::SamplerSampleUUID : QXVSynthKeys::GranularSampleUUID);
        if (!readRecord(processorInterface, uuid, record) || !record.downloaded)
            sampler ? content.clearSamplerSample(true) : content.clearGranularSample(true);
    }
}

void QXVTessalyNode_MessageHandler::reloadContentFromState(bool keepInstalled)
{
    auto* manager = processorInterface->getBackendContentManager();
    auto* wavetables = manager != nullptr ? manager->getBackendContent<QXVDBWavetable>() : nullptr;
    auto* samples = manager != nullptr ? manager->getBackendContent<QXVDBSample>() : nullptr;
    auto& content = node->getContentHandler();
    const auto& state = node->getCachedState();
    using Keys = QXVSynthKeys::StateRow;
    // Even places hold uuids and odd places names: 0 and 2 the wavetables, 4 the granular sample,
    // 6 the sampler sample. The comparisons at the end of the method depend on this order. Names
    // are kept too, so a changed name alone is enough to cause a reload.
    const auto keysNow = [&state]
    {
        std::array<juce::String, 8> keys;
        size_t i = 0;
        for (const auto row : {Keys::Wavetable1UUID, Keys::Wavetable1Name, Keys::Wavetable2UUID,
                               Keys::Wavetable2Name, Keys::GranularSampleUUID, Keys::GranularSampleName,
                               Keys::SamplerSampleUUID, Keys::SamplerSampleName})
            keys[i++] = state.getText(row);
        return keys;
    };
    // Skipping needs all of it: the caller allows it, the last reload ended with its content
    // installed, no install was made or queued since, and the state's references are unchanged. If
    // one of these fails, all four slots are asked for again.
    if (keepInstalled && reloaded.installed && reloaded.installs == content.getInstallCount() &&
        content.getNumQueuedInstalls() == 0 && reloaded.keys == keysNow())
        return;

    for (int oscillator : {1, 2})
    {
        const auto uuid = state.getText(oscillator == 1 ? Keys::Wavetable1UUID : Keys::Wavetable2UUID);
        const auto name = state.getText(oscillator == 1 ? Keys::Wavetable1Name : Keys::Wavetable2Name);
        // An empty slot and the built-in wavetable are settled directly. Any other uuid goes
        // through the back-end content, whose answer arrives as a preset dispatch message, and
        // without a content manager such a slot keeps what it has.
        if (uuid.isEmpty())
            content.setWavetableByUuid(oscillator, true);
        else if (uuid == QXVDefaultContent::defaultWavetableUuid())
            content.setWavetableByUuid(oscillator, false); // built in: nothing to fetch
        else if (wavetables != nullptr)
            wavetables->dispatchContent(name, uuid, QXVContentAssetType::content,
                                        oscillator == 1 ? names::PRESET_DISPATCH_WAVETABLE_TO_WAVETABLE_1
                                                        : names::PRESET_DISPATCH_WAVETABLE_TO_WAVETABLE_2);
    }
    for (const auto target : {Target::granular, Target::sampler})
    {
        const bool sampler = target == Target::sampler;
        const auto uuid = state.getText(sampler ? Keys::SamplerSampleUUID : Keys::GranularSampleUUID);
        const auto name = state.getText(sampler ? Keys::SamplerSampleName : Keys::GranularSampleName);
        if (uuid.isEmpty())
            sampler ? content.clearSamplerSample(true) : content.clearGranularSample(true);
        else if (samples != nullptr)
            samples->dispatchContent(name, uuid, QXVContentAssetType::content,
                                     sampler ? names::PRESET_DISPATCH_SAMPLE_TO_SAMPLER
                                             : names::PRESET_DISPATCH_SAMPLE_TO_GRANULAR);
    }

    // What this reload left: kept only when the records name all of it (an
    // install still to come or one that failed is asked for again next time).
    reloaded.keys = keysNow();
    // The keys are read again after the loops, not reused from the start, since settling an empty
    // slot may have written a default into the state. If the old keys were stored, the next
    // comparison would find a difference that this reload itself had made.
    reloaded.installs = content.getInstallCount();
    const auto records = content.getRecords();
    reloaded.installed = content.getNumQueuedInstalls() == 0 &&
                         text(records.wavetable1.uuid) == reloaded.keys[0] &&
                         text(records.wavetable2.uuid) == reloaded.keys[2] &&
                         text(records.granularSample.uuid) == reloaded.keys[4] &&
                         text(records.samplerSample.uuid) == reloaded.keys[6];
}

//==============================================================================
bool QXVTessalyNode_MessageHandler::isOlder(const juce::String& reference) const
{
    // Without a preset manager nothing counts as older, so the version-gated repairs are left out.
    auto* presets = processorInterface->getPresetManager();
    return presets != nullptr && isVersionOlder(presets->getPresetMeta().version, reference, false);
}

// The steps run in ascending version order and test the version separately, so a 0.1 state takes
// all of those that apply and a 2.1.0 state just the flanger reset and the routing. The rescaling
// steps multiply what they find and must run once per applied state.
void QXVTessalyNode_MessageHandler::performStateValidations()
{
    auto* processor = processorInterface;
    auto* parameters = processor->getParameterManager();
    auto* graph = processor->getAudioGraphManager();
    const auto parameter = [parameters](int index)
    { return parameters != nullptr ? parameters->getParameter(index) : nullptr; };
    // A state without a version text reads as "0.0.0"; its effect states are
    // not thrown away on that guess (the resets below).
    const auto resetsApply = [processor]
    {
        auto* presets = processor->getPresetManager();
        return presets != nullptr && presets->getPresetMeta().version != "0.0.0";
    };
    // Fetched anew at each step that uses it. Without a graph the list is empty and the loops over
    // nodes do nothing.
    const auto allNodes = [graph]
    { return graph != nullptr ? graph->getAllNodes() : juce::Array<QXVProcessorNodeBase*>(); };

    // 1. Pitch modulations: 72 semitones each way became 96 (three quarters of the amount).
    if (isOlder("0.2.0"))
        for (int index : {228, 247, 198, 263, 288, 295})
            rescaleModulations(
                processor, index,
                [](float x)
                { return ((((x + 1.0f) * 72.0f * 0.5f) - 36.0f + 48.0f) * 2.0f) / 96.0f - 1.0f; });

    // 2. The synth filters' resonance of the model families 2 and 3 takes its second mapping.
    if (isOlder("0.2.0"))
    {
        // Collects global parameter indices, so that the modulation amounts are halved in one call
        // and just for filters whose mapping was switched.
        juce::Array<unsigned int> switched;
        const struct
        {
            const char* mode;
            int index;
            const char* mapping;
        } filters[] = {{"Filter1Mode", 299, "Filter1NormResonanceTessalyMapping"},
                       {"Filter2Mode", 304, "Filter2NormResonanceTessalyMapping"}};
        for (const auto& filter : filters)
        {
            const int mode = node->nodeState.getProperty(filter.mode);
            auto* resonance = parameter(filter.index);
            // Modes 38 to 58, both ends included, take the second mapping. A filter in any other
            // mode keeps its mapping and its modulation amounts.
            if (mode < 38 || mode > 58 || resonance == nullptr)
                continue;
            switched.add(static_cast<unsigned int>(filter.index));
            switchResonanceMapping(*resonance, node->nodeState, filter.mapping);
        }
        halveModulationAmounts(switched, processor);
    }

    // 3. The same for every filter effect.
    if (isOlder("0.2.1"))
    {
        juce::Array<unsigned int> switched;
        for (auto* filterNode : nodesOfType<QXVDorrelFilterNode>(allNodes()))
        {
            const int mode = filterNode->nodeState.getProperty("FilterMode");
            auto* resonance = rowParameter(*filterNode, 4);
            if (mode < 38 || mode > 58 || resonance == nullptr)
                continue;
            // The row is 4 in each filter node, but modulations are stored by global index, so the
            // parameter is asked for its own.
            switched.add(static_cast<unsigned int>(resonance->getGlobalIndex()));
            switchResonanceMapping(*resonance, filterNode->nodeState, "Filter1NormResonanceTessalyMapping");
        }
        halveModulationAmounts(switched, processor);
    }

    // 4. Distortion resonance frequencies on their second range: 192 of 254 steps.
    if (isOlder("0.2.1"))
    {
        // Only parameters whose active range index is above 0 are listed; one on its first range
        // keeps its amounts.
        juce::Array<int> listed;
        for (auto* distortion : nodesOfType<QXVMultiJorvinDistortionNode>(allNodes()))
            if (auto* frequency = rowParameter(*distortion, 8);
                frequency != nullptr && frequency->getActiveRangeIndex() > 0)
            {
                listed.add(frequency->getGlobalIndex());
                frequency->setPlainValue(frequency->getPlainValue());
            }
        // An amount of 1.0 becomes ((2 * 96 - 96 + 127) * 2) / 254 - 1 = 0.756, which is 192 /
        // 254, and 0 stays 0.
        for (int index : listed)
            rescaleModulations(
                processor, index,
                [](float x)
                { return ((((x + 1.0f) * 192.0f * 0.5f) - 96.0f + 127.0f) * 2.0f) / 254.0f - 1.0f; });
    }

    // 5. The audio input no longer feeds the first send stage.
    if (isOlder("0.2.1") && graph != nullptr)
        for (int channel : {0, 1})
            if (graph->isConnected(1, channel, 53, channel))
                graph->removeConnection(1, channel, 53, channel, false);

    // 6. The engine output gain starts at 0 dB unless the user locked it.
    if (isOlder("1.2.3"))
        if (auto* gain = parameter(1208))
        {
            // A lock can be known only through the session, so without one the gain is set to 0 dB
            // as well.
            auto* session = processor->getSessionInfo();
            if (session == nullptr || !isParameterLocked(*session, gain->paramID))
                gain->setPlainValue(0.0f);
        }

    // 7. Shifters of older states start from their defaults.
    if (isOlder("1.4.0") && resetsApply())
        for (auto* shifter : nodesOfType<QXVGraddoShifterNode>(allNodes()))
            shifter->resetState();

    // 8. Envelope followers and shifters get their sidechain input, in one rebuild.
    if (isOlder("2.1.0") && graph != nullptr)
    {
        // Rebuilding is held back while the connections are added and allowed again after the
        // loop. Leaving the loop early would leave it switched off.
        graph->setRebuildEnabled(false);
        for (auto* any : allNodes())
        {
            const int n = any->moduleNumber;
            // The target channel differs by node: a follower takes the sidechain on its channel 0,
            // a shifter on its channel 2. The isConnected tests keep a connection that is already
            // there from being added twice.
            if (dynamic_cast<QXVSynthEnvelopeFollowerNode*>(any) != nullptr &&
                !graph->isConnected(1, 0, n, 0))
                graph->addConnection(1, 0, n, 0, true);
            else if (dynamic_cast<QXVGraddoShifterNode*>(any) != nullptr && !graph->isConnected(1, 0, n, 2))
                graph->addConnection(1, 0, n, 2, true);
        }
        graph->setRebuildEnabled(true);
    }

    // 9. Flangers of older states start from their defaults.
    if (isOlder("2.2.0") && resetsApply())
        for (auto* flanger : nodesOfType<QXVSarnetFlangerNode>(allNodes()))
            flanger->resetState();

    // 10. Always.
    processor->updateMidiOutputRouting();
}
