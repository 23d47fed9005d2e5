/*
 * Turns a stored preset or project state into the state of the running engine, and writes that
 * state back as a tree. Disk files, database records and the default preset are read through
 * readPresetFile and end in applyPresetState, which checks the version and then sets the
 * differences in place or does a full load. createPresetState writes the sections that
 * applySections reads, so names and keys must match on both sides. Loading and writing belong on
 * the message thread, while queued library requests may be dispatched from a pool job. Free
 * functions at the end find and write a pack's image.
 */
#include "QXVPresetActions.h"

#include "managers/records/QXVBackendContentManagerInterface.h"

#include "constants/QXVContentFileNames.h"
#include "constants/QXVDefaultContent.h"
#include "constants/QXVGraphStateKeys.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVModuleIds.h"
#include "constants/QXVNodeStateIds.h"
#include "constants/QXVSettingsKeys.h"
#include "constants/QXVVersion.h"
#include "core/QXVFileAccess.h"
#include "core/QXVSupportFolders.h"
#include "managers/analytics/QXVAnalyticsManager.h"
#include "managers/content/QXVBundledContentManager.h"
#include "managers/files/QXVPresetFiles.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/notices/QXVContentIssues.h"
#include "managers/presets/QXVPresetManager.h"
#include "managers/presets/QXVPresetStateSections.h"
#include "managers/session/QXVGlobalProperties.h"
#include "managers/session/QXVMessageManager.h"
#include "managers/session/QXVSiteLinks.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"

#include <algorithm>
#include <array>
#include <map>
#include <mutex>

namespace
{
const juce::Identifier metaKey("Meta");
const juce::Identifier appStateKey("App_State");
const juce::Identifier versionKey("VERSION");
const juce::Identifier uuidKey("UUID");
const juce::Identifier productKey("PRODUCT_ID");

// The two reserved "Embedded" packs keep their art with the embedded content.
const juce::String embeddedWavetablePackUuid("3189e86b-6123-415c-bea6-ae5f532b5f69");
const juce::String embeddedSamplePackUuid("1c00593f-946f-4a05-8c3d-91bc2426d617");

// The index is one of the PresetSection constants, which must follow the order of
// presetStateSectionNames. Readers and the writer both take the names from here, so a section is
// found under the name it was written with.
const juce::String& section(int index)
{
    return QXVDefaultContent::presetStateSectionNames().getReference(index);
}

// Drops the issue silently when there is no processor or no issue manager, so callers need no
// check of their own.
void addIssue(QXVProcessorInterface* processor, std::shared_ptr<QXVIssues::IssueBase> issue)
{
    if (auto* issues = processor != nullptr ? processor->getActionableIssueManager() : nullptr)
        issues->addIssue(std::move(issue), true, true);
}

// Needs a processor that is not null, unlike addIssue. Messages carry at most one value here; the
// other places stay empty.
void post(QXVProcessorInterface* processor, const char* name, const juce::var& value1 = {})
{
    if (auto* bus = processor->getMessageManager())
        bus->postMessage(name, value1, {}, {}, {});
}

juce::String quoted(const juce::String& text)
{
    return "\"" + text + "\"";
}

// The artwork a pack without an image of its own shows: 1000 x 1000, RGB.
juce::Image makeDefaultPackArtwork()
{
    juce::Image image(juce::Image::RGB, 1000, 1000, true);
    juce::Graphics g(image);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff2b2f3a), 0.0f, 0.0f, juce::Colour(0xff5a4fcf),
                                           1000.0f, 1000.0f, false));
    g.fillAll();
    g.setColour(juce::Colour(0x30ffffff));
    // An empty rectangle at the centre, expanded by ring * 110, gives circles of radius 110, 220,
    // 330 and 440. The largest is 880 wide and so stays inside the 1000 pixels.
    for (int ring = 1; ring <= 4; ++ring)
        g.drawEllipse(juce::Rectangle<float>(500.0f, 500.0f, 0.0f, 0.0f).expanded(ring * 110.0f), 6.0f);
    return image;
}
} // namespace

QXVPresetActions::QXVPresetActions(QXVProcessorInterface* processor) : QXVProcessorAccess(processor)
{
    // The master creates its shared pointer at the first weak reference, without a lock. Taking
    // one during construction means that later references, as in raiseLater, only copy a pointer
    // that is already there.
    juce::WeakReference<QXVPresetActions> anchor(this);
    juce::ignoreUnused(anchor);
}

QXVPresetActions::~QXVPresetActions()
{
    // From here on the weak references held by callbacks still waiting in the message queue give
    // null, so those callbacks do nothing.
    masterReference.clear();
}

//==============================================================================
void QXVPresetActions::raiseLater(std::function<void(QXVPresetActions&)> raise)
{
    // The callback runs in a later turn of the message loop, after the load that failed has
    // returned. It may outlive this object, hence the weak reference; whatever `raise` needs must
    // be captured by value.
    juce::MessageManager::callAsync(
        [weak = juce::WeakReference<QXVPresetActions>(this), raise = std::move(raise)]
        {
            if (auto* self = weak.get())
                raise(*self);
        });
}

void QXVPresetActions::raiseFileNotFound(const juce::String& name)
{
    raiseLater(
        [name](QXVPresetActions& self) {
            addIssue(self.processorInterface,
                     makePresetNotFoundIssue(self.processorInterface, quoted(name), true));
        });
}

void QXVPresetActions::raiseFileUnreadable(const juce::File& file)
{
    raiseLater(
        [file](QXVPresetActions& self)
        {
            // Of the two actions the confirm one comes first, so "Reveal" opens the file browser.
            // The null is the cancel action, which CancelConfirm allows to be empty: "Dismiss"
            // just settles the issue.
            addIssue(self.processorInterface,
                     std::make_shared<QXVIssues::CancelConfirm>(
                         self.processorInterface, "Error loading preset",
                         quoted(file.getFileName()) + " may be corrupted or an unsupported format.",
                         "Would you like to reveal the file?",
                         [file] { QXVSiteLinks::revealInFileBrowser(file); }, nullptr, "Reveal", "Dismiss"));
        });
}

// Gives an invalid tree for a missing file as well as for an unreadable one, after the log line
// and the issue for that case. Callers therefore test isValid() and return without reporting
// anything themselves.
juce::ValueTree QXVPresetActions::readPresetFile(const juce::File& file, const juce::String& notFoundLine,
                                                 const juce::String& unreadableLine,
                                                 const juce::String& fileName)
{
    if (file.getFullPathName().isEmpty() || !file.exists())
    {
        processorInterface->log() << QXVLogLevel::WARN << notFoundLine;
        raiseFileNotFound(fileName);
        return {};
    }
    juce::String reason;
    auto tree = loadPresetFileTree(file, &reason);
    if (!tree.isValid())
    {
        processorInterface->log() << QXVLogLevel::WARN << unreadableLine;
        // The exact reason goes to the log alone; the issue shows the user a general text.
        processorInterface->log() << QXVLogLevel::INFO << "Preset file refused: " << reason;
        raiseFileUnreadable(file);
    }
    return tree;
}

void QXVPresetActions::loadDiskBasedPresetFile(const juce::File& file, const juce::String& pack,
                                               const juce::String& recordUuid)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    const auto path = file.getFullPathName();
    auto tree = readPresetFile(file, "Preset file not found: " + path, "Failed to parse disk preset: " + path,
                               file.getFileName());
    if (!tree.isValid())
        return;
    const auto name = file.getFileNameWithoutExtension();
    processorInterface->log() << QXVLogLevel::INFO << "Loading disk preset: " << name << " pack=" << pack;
    // A uuid given by the caller wins over the one in the file's Meta section. With neither, the
    // lookups on a missing child yield an empty string, and the preset is loaded with an empty
    // uid.
    const auto uid =
        recordUuid.isNotEmpty() ? recordUuid : tree.getChildWithName(metaKey).getProperty(uuidKey).toString();
    applyPresetState(tree, false, path, name, uid, pack);
}

// Keeps one waiting request, the newest. If A is being dispatched when B and then C arrive, B is
// stored, C overwrites it, and the running drain takes C next: A and C are dispatched, B is not.
void QXVPresetActions::loadLibraryPreset(const juce::String& name, const juce::String& uuid)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    bool startJob = false;
    {
        const std::lock_guard<std::mutex> guard(libraryLoadLock);
        nextLibraryLoad = LibraryLoad{name, uuid};
        // Storing the request, testing the flag and setting it happen under one lock. Otherwise
        // the drain could find the slot empty and stop between these steps, leaving a request with
        // no job to take it.
        startJob = !libraryLoadRunning;
        libraryLoadRunning = true;
    }
    if (!startJob)
        return;
    auto* pools = processorInterface->getThreadPoolManager();
    if (pools == nullptr)
    {
        // Without a thread pool the request is dispatched on the calling thread, before this
        // method returns.
        drainLibraryLoads();
        return;
    }
    pools->addJob(std::make_shared<QXVThreadPoolJobLambda>(
                      "Library Preset Load", [this] { drainLibraryLoads(); }, 0),
                  {}, {});
}

// Runs until the slot is empty, so one job serves every request stored while it works.
// loadLibraryPreset starts a second one only after this one has cleared the flag.
void QXVPresetActions::drainLibraryLoads()
{
    for (;;)
    {
        LibraryLoad load;
        {
            const std::lock_guard<std::mutex> guard(libraryLoadLock);
            if (!nextLibraryLoad.has_value())
            {
                // Cleared under the lock that found the slot empty: a request stored just
                // afterwards sees false and starts a new job.
                libraryLoadRunning = false;
                return;
            }
            load = std::move(*nextLibraryLoad);
            // Moving the value out leaves the optional engaged. Without the reset the loop would
            // find a request on each turn and never end.
            nextLibraryLoad.reset();
        }
        // The lock is already released here, so a new request on the message thread does not wait
        // for the dispatch. With no content manager the request is dropped and the loop goes on.
        auto* manager = processorInterface->getBackendContentManager();
        if (auto* content = manager != nullptr ? manager->getBackendContent<QXVDBPreset>() : nullptr)
            content->dispatchContent(load.name, load.uuid, QXVContentAssetType::content,
                                     QXVMessageNames::BROWSER_DISPATCH_GLOBAL_PRESET);
    }
}

void QXVPresetActions::loadDatabasePresetFile(const QXVDBPreset& record, const QXVDBPresetPack& pack)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    const auto uuid = juce::String::fromUTF8(record.uuid.c_str());
    const auto name = juce::String::fromUTF8(record.name.c_str());
    const auto packName = juce::String::fromUTF8(pack.name.c_str());
    // A factory preset's file lies in the factory folder under its uuid.
    auto* content = record.factory ? processorInterface->getBackendContentManager() : nullptr;
    // User presets take the path from their record and pack. A factory preset does so too when
    // there is no content manager to ask.
    const auto file = content != nullptr ? content->getPresetAssetFile(uuid, QXVContentAssetType::content)
                                         : getPresetContentFile(record, pack);
    const auto where = " path=" + file.getFullPathName();
    // When no path could be worked out there is no file name to show, so the issue uses the
    // record's name: a record "Warm Pad" is reported as "Warm Pad.xml".
    auto tree = readPresetFile(file, "Database preset file not found: " + uuid + where,
                               "Failed to parse database preset: " + uuid + where,
                               file.getFullPathName().isNotEmpty() ? file.getFileName() : name + ".xml");
    if (!tree.isValid())
        return;
    processorInterface->log() << QXVLogLevel::INFO << "Loading database preset: " << name << " uuid=" << uuid
                              << " pack=" << packName << " factory=" << (record.factory ? 1 : 0);
    // Name and uuid come from the record, not from the file as in loadDiskBasedPresetFile, because
    // a factory file is stored under its uuid and its file name would mean nothing to the user.
    applyPresetState(tree, false, file.getFullPathName(), name, uuid, packName);
}

namespace
{
// The properties of a node state that name content the node loads.
const std::array<juce::Identifier, 8>& contentReferenceKeys()
{
    // Built once, since every comparison in keepsGraph goes through these keys for each node and
    // making an Identifier from text means a search of the string pool.
    static const std::array<juce::Identifier, 8> keys{
        "Wavetable1UUID",     "Wavetable1Name",     "Wavetable2UUID",    "Wavetable2Name",
        "GranularSampleUUID", "GranularSampleName", "SamplerSampleUUID", "SamplerSampleName"};
    return keys;
}

// The node state's tag of a module (pooled once per module); null for a module without one.
juce::Identifier moduleTag(int module)
{
    static std::map<int, juce::Identifier> tags;
    static std::mutex lock;
    // The map is shared by all instances in the process, so both the lookup and the insertion need
    // the lock. The tag is returned by value and stays valid after the lock is gone.
    const std::lock_guard<std::mutex> guard(lock);
    if (const auto found = tags.find(module); found != tags.end())
        return found->second;
    // An Identifier must not be made from an empty string, so a module without an id is stored as
    // a null one. That answer is cached as well, and callers test isValid().
    const auto id = QXVModuleIds::moduleIdForNumber(module);
    return tags[module] = id.isNotEmpty() ? juce::Identifier(id) : juce::Identifier();
}

// Compares the two nodes' own properties, not their children. Values are compared as text, so the
// number 1 equals the "1" that a state read from text holds. Equal counts plus every name of `a`
// found in `b` prove that `b` has nothing extra. An invalid tree equals nothing, not even another
// invalid one.
bool sameProperties(const juce::ValueTree& a, const juce::ValueTree& b)
{
    if (!a.isValid() || !b.isValid() || a.getNumProperties() != b.getNumProperties())
        return false;
    for (int i = 0; i < a.getNumProperties(); ++i)
    {
        const auto name = a.getPropertyName(i);
        const auto* other = b.getPropertyPointer(name);
        if (other == nullptr || a.getProperty(name).toString() != other->toString())
            return false;
    }
    return true;
}

// The connections of a tree as sorted lines (source, channel, destination, channel).
std::vector<juce::String> connectionLines(const juce::ValueTree& connections)
{
    const auto& keys = graphStateKeys();
    std::vector<juce::String> lines;
    lines.reserve(static_cast<size_t>(connections.getNumChildren()));
    // The line breaks keep neighbouring fields apart: source 1 with channel 12 and source 11 with
    // channel 2 would both begin "112" without them.
    for (const auto& child : connections)
        lines.push_back(child.getType().toString() + "\n" + child[keys.SourceNode].toString() + "\n" +
                        child[keys.SourceChannel].toString() + "\n" + child[keys.DestinationNode].toString() +
                        "\n" + child[keys.DestinationChannel].toString());
    // Sorting makes the comparison independent of the order of the connections. Duplicates stay in
    // the list, so a connection listed twice differs from one listed once.
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Whether two connection trees list the same connections in the same order
// (a state written here lists them as the graph does), without the texts of
// connectionLines.
bool sameConnectionsInOrder(const juce::ValueTree& a, const juce::ValueTree& b)
{
    // A false result from this function does not prove that the connections differ, as they may
    // only be ordered differently; keepsGraph then compares the sorted lines.
    if (a.getNumChildren() != b.getNumChildren())
        return false;
    const auto& keys = graphStateKeys();
    for (int i = 0; i < a.getNumChildren(); ++i)
    {
        const auto x = a.getChild(i), y = b.getChild(i);
        if (x.getType() != y.getType())
            return false;
        for (const auto& key :
             {keys.SourceNode, keys.SourceChannel, keys.DestinationNode, keys.DestinationChannel})
            if (x[key].toString() != y[key].toString())
                return false;
    }
    return true;
}

// Whether applying the state leaves the graph as it is: no embedded content,
// the same connections, processor groups, group bank, engine settings, node
// bypasses and content references, and every node stored.
bool keepsGraph(QXVProcessorInterface* processorInterface, const juce::ValueTree& tree,
                const juce::String& version)
{
    using namespace QXVDefaultContent::PresetSection;
    auto* graph = processorInterface->getAudioGraphManager();
    // An older state may be repaired on load; embedded content is installed anew.
    if (graph == nullptr || version != versionNumberText ||
        tree.getChildWithName("BinaryContent").getNumChildren() > 0)
        return false;
    const auto appState = tree.getChildWithName(appStateKey);
    const auto nodes = appState.getChildWithName(section(nodeProperties));
    const auto connections =
        appState.getChildWithName(section(QXVDefaultContent::PresetSection::connections));
    const auto groups = appState.getChildWithName(section(processorGroupStates));
    const auto bank = appState.getChildWithName(section(processorGroupBankStates));
    const auto global = appState.getChildWithName(section(globalProperties));
    // A state lacking one of these sections takes the full load, which has a fallback for missing
    // parts. The parameters are not looked at here, since their values may differ without changing
    // the graph.
    if (!nodes.isValid() || !connections.isValid() || !groups.isValid() || !bank.isValid() ||
        !global.isValid())
        return false;

    // Engine settings that prepare the graph anew.
    const auto& keys = graphStateKeys();
    // A setting absent on both sides reads as empty text twice and counts as equal. One that is
    // absent on a single side differs, which leads to the full load.
    if (auto* holder = processorInterface->getGlobalProperties())
        for (const auto& key : {keys.OversamplingFactor, keys.InternalBlockSize})
            if (holder->tree.getProperty(key).toString() != global.getProperty(key).toString())
                return false;

    // The live groups lead the comparison: each needs an equal stored one, while a stored group
    // that the graph does not have is ignored.
    for (const auto& current : graph->getProcessorGroupStates())
        if (!sameProperties(current, groups.getChildWithName(current.getType())))
            return false;
    for (const auto& current : graph->getProcessorGroupBankStates())
        if (!sameProperties(current, bank.getChildWithName(current.getType())))
            return false;

    for (const int module : graph->getNodeModuleNumbers())
    {
        const auto tag = moduleTag(module);
        const auto stored = tag.isValid() ? nodes.getChildWithName(tag) : juce::ValueTree();
        if (!stored.isValid())
            return false;
        const auto current = graph->getNodeStateTree(module);
        const auto bypassed = QXVNodeStateIds::bypassed();
        if (current.getProperty(bypassed).toString() != stored.getProperty(bypassed).toString())
            return false;
        // Nodes that lack these properties give empty text on both sides, so one list of keys
        // serves every kind of node.
        for (const auto& key : contentReferenceKeys())
            if (current.getProperty(key).toString() != stored.getProperty(key).toString())
                return false;
    }

    const auto live = graph->getGraphState(section(QXVDefaultContent::PresetSection::connections));
    // The cheap comparison comes first; the texts are built and sorted only when it fails.
    return sameConnectionsInOrder(connections, live) || connectionLines(connections) == connectionLines(live);
}

// The state of a graph that keepsGraph accepted, applied while every node
// plays on (no node silenced, suspended or reset): a node whose tree, with the
// settings it keeps outside it written in, equals the stored one is left
// alone; the others take theirs as a preset load gives it.
void applyInPlace(QXVProcessorInterface* processorInterface, const juce::ValueTree& appState)
{
    using namespace QXVDefaultContent::PresetSection;
    auto* graph = processorInterface->getAudioGraphManager();
    // No hold on rebuilds: its end would rebuild the graph, which does not change.
    const auto nodes = appState.getChildWithName(section(nodeProperties));
    for (const int module : graph->getNodeModuleNumbers())
    {
        const auto tag = moduleTag(module);
        const auto stored = tag.isValid() ? nodes.getChildWithName(tag) : juce::ValueTree();
        // keepsGraph has already required a stored state for every node, so this skips nothing in
        // its normal use; it keeps an invalid tree from being loaded.
        if (!stored.isValid())
            continue;
        // Must come before the comparison. Settings that the node keeps outside its tree would
        // otherwise be missing or out of date in it, and the node would be judged by old values.
        graph->prepareNodeStateForSave(module);
        if (graph->getNodeStateTree(module).isEquivalentTo(stored))
            continue;
        // The same load and finish calls as in applyNodeStates, but without setNodeStateLoading
        // and prepareNodeForStateLoad around them, so the node is not silenced.
        graph->loadNodeState(module, stored, true);
        graph->finishNodeStateLoad(module, true);
    }
    if (auto* parameters = processorInterface->getParameterManager())
    {
        // The values before the change, by parameter index, show afterwards which parameters the
        // state has moved. The loop ends at the first index for which getParameter gives null.
        std::vector<float> before;
        for (int i = 0; auto* parameter = parameters->getParameter(i); ++i)
            before.push_back(parameter->getValue());
        // A host's state is read by a reader that keeps what it read (its trees are their texts').
        parameters->setStateOfKeptTrees(
            appState.getChildWithName(section(QXVDefaultContent::PresetSection::parameters)));
        // A restored value holds from the next block on, as after the reset of
        // a full load: it does not glide there as automation would.
        for (size_t i = 0; i < before.size(); ++i)
            if (auto* parameter = parameters->getParameter(static_cast<int>(i));
                parameter->getValue() != before[i])
                parameter->jumpSmootherToValue();
    }
}
// Marks the preset manager as applying a state in place while it lives.
struct InPlaceScope
{
    // The destructor switches the mark off on every way out of the block, an exception included.
    // Copying is deleted because the end of a copy would switch it off while the first scope still
    // lives.
    explicit InPlaceScope(QXVPresetManager& manager) : presets(manager) { presets.setApplyingInPlace(true); }
    ~InPlaceScope() { presets.setApplyingInPlace(false); }
    InPlaceScope(const InPlaceScope&) = delete;
    InPlaceScope& operator=(const InPlaceScope&) = delete;
    QXVPresetManager& presets;
};
} // namespace

//==============================================================================
bool QXVPresetActions::isRefusedAsNewer(const juce::ValueTree& tree)
{
    // The version test of applyPresetState on its own, without log line or issue, for asking
    // before a load. The last argument limits it to the major number: with 2.1.0 running, a state
    // of 2.9.0 passes and one of 3.0.0 is refused. A tree without Meta or without a version is not
    // refused.
    const auto meta = tree.getChildWithName(metaKey);
    return meta.isValid() && meta.hasProperty(versionKey) &&
           isVersionOlder(versionNumberText, meta.getProperty(versionKey).toString(), true);
}

// Three outcomes are possible: refused with the engine untouched, set in place for a host state
// that keeps the graph, or loaded in full. The last two post the started, validation and finished
// messages in that order; a refusal posts none of them, so listeners never see a start without its
// end. With keepSoundingNotes a full load skips both fades and the graph reset.
void QXVPresetActions::applyPresetState(juce::ValueTree& tree, bool isSessionLoad, const juce::String& path,
                                        const juce::String& name, const juce::String& uid,
                                        const juce::String& pack, bool keepSoundingNotes)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    auto* processor = processorInterface;
    auto* presets = processor->getPresetManager();
    auto* graph = processor->getAudioGraphManager();
    if (presets == nullptr || graph == nullptr)
        return;

    // 1. The version gate: only a newer major version refuses.
    const auto meta = tree.getChildWithName(metaKey);
    // A state without a version counts as "0.0.0": old enough to pass the gate, and unlike the
    // running version, so that it gets a full load.
    const auto version = meta.isValid() && meta.hasProperty(versionKey)
                             ? meta.getProperty(versionKey).toString()
                             : juce::String("0.0.0");
    if (isVersionOlder(versionNumberText, version, true))
    {
        // For a state written by "3.2.1" this gives "3", and the notice asks for "Tessaly v3 or
        // later".
        const auto major = version.upToFirstOccurrenceOf(".", false, false);
        processor->log() << QXVLogLevel::WARN << "Preset refused: it was written by version " << version;
        addIssue(processor, std::make_shared<QXVIssues::Notification>(
                                processor, "Update required",
                                "This preset requires Tessaly v" + major + " or later to load.",
                                "Please update and try again.", QXVIssues::bellIcon()));
        return;
    }

    auto& record = presets->getPresetMeta();
    // Leaves the version the state was written by in the record. It stays there until the
    // validations message has been posted, and is then replaced by the running version.
    const auto setRecord = [&]
    {
        record.path = path;
        record.name = name;
        record.uid = uid;
        record.pack = pack;
        record.version = version;
        record.loaded = true;
    };

    // A host restoring another state of the same graph (undo, a program
    // switch, a project of many instances): only what differs is set, with
    // nothing rebuilt, reset or faded.
    if (isSessionLoad && keepsGraph(processor, tree, version))
    {
        post(processor, QXVMessageNames::PRESET_LOAD_STARTED);
        // The content is the same: its issues stand (the validations find
        // them raised already, as the issue list keeps one of each).
        setRecord();
        {
            // The inner block ends the in-place mark as soon as the state is set, before the
            // validations and finished messages are posted.
            const InPlaceScope inPlace(*presets);
            applyInPlace(processor, tree.getChildWithName(appStateKey));
        }
        post(processor, QXVMessageNames::PERFORM_PRESET_LOAD_STATE_VALIDATIONS, isSessionLoad);
        record.version = versionNumberText;
        post(processor, QXVMessageNames::PRESET_LOAD_FINISHED, isSessionLoad);
        return;
    }

    post(processor, QXVMessageNames::PRESET_LOAD_STARTED);
    if (!keepSoundingNotes)
        processor->fadeOutOutput();
    // Holds back rebuilds while the sections below change nodes, settings and connections one
    // after another, so the graph is not rebuilt from a half-applied state. Each path after this
    // must reach the matching call with true.
    graph->setRebuildEnabled(false);

    // Comes before applySections, so that content embedded in the tree is dealt with before the
    // node states that refer to it are loaded.
    if (processor->hasBundledContentManager())
        processor->getBundledContentManager()->unbundleContent(tree);
    // Clears the previous preset's issues before the new state is applied; done later, it would
    // also remove issues raised by this load.
    removeUnknownContentIssues();
    setRecord();

    applySections(tree.getChildWithName(appStateKey), isSessionLoad);

    // Rebuilding is allowed again only once the whole state is in place, and the reset that
    // follows acts on the new graph.
    graph->setRebuildEnabled(true);
    if (!keepSoundingNotes)
        graph->resetGraph();

    post(processor, QXVMessageNames::PERFORM_PRESET_LOAD_STATE_VALIDATIONS, isSessionLoad);
    record.version = versionNumberText;
    post(processor, QXVMessageNames::PRESET_LOAD_FINISHED, isSessionLoad);
    // A state restored by the host is not counted as the user loading a preset.
    if (!isSessionLoad)
        if (auto* analytics = processor->getAnalyticsManager())
            analytics->recordSessionActivity(QXVSessionActivity::PresetLoaded);
    if (!keepSoundingNotes)
        processor->fadeInOutput();
}

void QXVPresetActions::removeUnknownContentIssues()
{
    auto* issues = processorInterface->getActionableIssueManager();
    if (issues == nullptr)
        return;
    // The issues are gathered first and removed afterwards, so that the list does not change while
    // the loop walks over it.
    std::vector<QXVActionableIssueManagerInterface::IssuePtr> samples, wavetables;
    for (const auto& issue : issues->getIssues())
    {
        if (dynamic_cast<QXVIssues::UnknownContent<QXVDBSample>*>(issue.get()) != nullptr)
            samples.push_back(issue);
        else if (dynamic_cast<QXVIssues::UnknownContent<QXVDBWavetable>*>(issue.get()) != nullptr)
            wavetables.push_back(issue);
    }
    for (const auto& issue : samples)
        issues->removeIssue(issue);
    for (const auto& issue : wavetables)
        issues->removeIssue(issue);
}

void QXVPresetActions::applySections(const juce::ValueTree& appState, bool isSessionLoad)
{
    using namespace QXVDefaultContent::PresetSection;
    auto* graph = processorInterface->getAudioGraphManager();

    // A section missing from the state arrives as an invalid tree: the nodes then fall back to
    // their cached states and the global properties to their defaults. Connections are set last,
    // when the nodes have their states.
    applyNodeStates(appState.getChildWithName(section(nodeProperties)), isSessionLoad);
    graph->setProcessorGroupStates(appState.getChildWithName(section(processorGroupStates)),
                                   appState.getChildWithName(section(processorGroupBankStates)));
    if (auto* parameters = processorInterface->getParameterManager())
        parameters->setState(appState.getChildWithName(section(QXVDefaultContent::PresetSection::parameters)),
                             isSessionLoad);
    applyGlobalProperties(appState.getChildWithName(section(globalProperties)));
    graph->setGraphState(appState.getChildWithName(section(connections)));
}

void QXVPresetActions::applyNodeStates(const juce::ValueTree& nodes, bool isSessionLoad)
{
    auto* graph = processorInterface->getAudioGraphManager();
    // Goes by the modules of the graph, not by the stored states, so a stored state for a module
    // the graph does not have is ignored.
    for (const int module : graph->getNodeModuleNumbers())
    {
        auto id = QXVModuleIds::moduleIdForNumber(module);
        if (id.isEmpty())
            id = "ERROR";
        const auto stored = nodes.getChildWithName(id);
        // The node is silent from here until its new state is complete.
        graph->setNodeStateLoading(module, true);
        graph->prepareNodeForStateLoad(module);
        if (stored.isValid())
            graph->loadNodeState(module, stored, isSessionLoad);
        else
            graph->bindNodeCachedState(module);
        // Needed after both branches, and before the loading mark is taken off, since it completes
        // the state the node will play with.
        graph->finishNodeStateLoad(module, isSessionLoad);
        graph->setNodeStateLoading(module, false);
    }
}

void QXVPresetActions::applyGlobalProperties(const juce::ValueTree& stored)
{
    auto* holder = processorInterface->getGlobalProperties();
    if (holder == nullptr)
        return;
    const auto& keys = graphStateKeys();
    // Outside input: a damaged project must not ask for more oversampling than the engine offers.
    const int factor =
        juce::jlimit(0, QXVGraphStateDefaults::maxOversamplingFactor,
                     QXVSettingRules::intValue(stored.getProperty(keys.OversamplingFactor), 0));
    // Written only on a real change, so listeners of the tree hear nothing when the setting stays
    // the same. A missing factor counts as 0 on both sides: if neither tree has one, nothing is
    // written.
    if (QXVSettingRules::intValue(holder->tree.getProperty(keys.OversamplingFactor), 0) != factor)
        holder->tree.setProperty(keys.OversamplingFactor, factor, nullptr);
    const int blockSize = QXVSettingRules::intValue(stored.getProperty(keys.InternalBlockSize), 5);
    // A missing block size counts as 5 on both sides, in the stored state and in the live tree.
    if (QXVSettingRules::intValue(holder->tree.getProperty(keys.InternalBlockSize), 5) != blockSize)
        holder->tree.setProperty(keys.InternalBlockSize, blockSize, nullptr);
}

//==============================================================================
void QXVPresetActions::loadDefaultPreset(const juce::String& name)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    const auto fileName = name.contains(".xml") ? name : name + ".xml";
    const auto folder = getOrCreateFolder(getPresetsFolder().getChildFile("User"), true);
    // A name that is not a plain file name is never joined to the folder. It is logged, and the
    // user gets the same notice as for a missing file.
    if (isPlainBaseName(fileName))
    {
        // By the same rule as the database's default preset record: on a
        // case-sensitive file system "DEFAULT.xml" and "Default.xml" are two files.
        const auto file = findChildIgnoringCase(folder, fileName);
        if (file.existsAsFile())
        {
            // The pack is the name of the folder that holds the file. No uuid is passed, so the
            // one in the file's Meta section is used.
            loadDiskBasedPresetFile(file, file.getParentDirectory().getFileName());
            // Has to follow the load, which fills this same record with the file's path, name and
            // uid. After the reset the default sound no longer appears in the record as a chosen
            // preset.
            if (auto* presets = processorInterface->getPresetManager())
                presets->getPresetMeta().resetToDefaults();
            return;
        }
    }
    else
    {
        processorInterface->log() << QXVLogLevel::WARN
                                  << "Default preset name refused: not a plain file name";
    }
    // Takes the extension off for the texts, whatever its case: "Default.xml" and "Default" both
    // give "Default".
    const auto base = name.upToFirstOccurrenceOf(".xml", false, true);
    addIssue(processorInterface, std::make_shared<QXVIssues::Notification>(
                                     processorInterface, "Default preset not found",
                                     "Missing " + quoted(base) + " preset in the User folder.",
                                     "Please save a " + quoted(base) + " preset and try again.",
                                     QXVIssues::warningTriangleIcon()));
}

//==============================================================================
void QXVPresetActions::createPresetState(juce::ValueTree& tree, bool bundleContent)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    using namespace QXVDefaultContent::PresetSection;
    auto* processor = processorInterface;
    auto* graph = processor->getAudioGraphManager();
    auto* presets = processor->getPresetManager();

    // Points the caller's handle at a new tree; a tree it referred to before is not changed.
    tree = juce::ValueTree("Tessaly");
    juce::ValueTree meta(metaKey);
    // loadDiskBasedPresetFile reads this uuid back when its caller gives none.
    meta.setProperty(uuidKey, presets != nullptr ? presets->getPresetMeta().uid : juce::String("NA"),
                     nullptr);
    meta.setProperty(productKey, "tessaly", nullptr);
    meta.setProperty(versionKey, versionNumberText, nullptr);
    tree.appendChild(meta, nullptr);

    // Every section is a tree of its own: the live trees keep their parents,
    // and a state held elsewhere (a save in progress) sees no later edit.
    juce::ValueTree app(appStateKey);
    auto* parameters = processor->getParameterManager();
    // A section is written even when its manager is missing, as an empty tree under the right
    // name, so the state keeps its shape.
    app.appendChild(parameters != nullptr
                        ? parameters->getState()
                        : juce::ValueTree(section(QXVDefaultContent::PresetSection::parameters)),
                    nullptr);
    juce::ValueTree nodes, groups, bank;
    buildPresetStateSection(processor, nodes, nodeProperties);
    buildPresetStateSection(processor, groups, processorGroupStates);
    buildPresetStateSection(processor, bank, processorGroupBankStates);
    app.appendChild(nodes, nullptr);
    app.appendChild(graph != nullptr ? graph->getGraphState(section(connections))
                                     : juce::ValueTree(section(connections)),
                    nullptr);
    app.appendChild(groups, nullptr);
    app.appendChild(bank, nullptr);
    juce::ValueTree global(section(globalProperties));
    // The copy brings the type of the live tree with it and replaces the empty section above. The
    // live tree must therefore have the name of this section, or a later load will not find it.
    if (auto* holder = processor->getGlobalProperties())
        global = holder->tree.createCopy();
    app.appendChild(global, nullptr);
    tree.appendChild(app, nullptr);

    // Comes last because it works on the finished tree, with every section already in it.
    if (presets != nullptr)
        presets->bundleWrittenState(tree, bundleContent);
}

//==============================================================================
bool writePackImage(const juce::File& folder, const juce::Image& image)
{
    juce::MemoryOutputStream encoded;
    juce::PNGImageFormat png;
    // The image is encoded in memory first, so a failed encoding leaves an existing image file as
    // it was.
    if (!png.writeImageToStream(image, encoded))
        return false;
    return replaceFileWithBytes(folder.getChildFile(QXVDefaultContent::primaryImageFile()), encoded.getData(),
                                encoded.getDataSize());
}

// Only works out the path: the file need not exist, and an empty File means that the pack name was
// refused.
juce::File findPackImageFile(const juce::String& packUuid, const juce::String& packName)
{
    // The embedded packs are recognised by uuid and share one folder. Their name takes no part in
    // the path, so it is not checked.
    const bool embedded = packUuid == embeddedWavetablePackUuid || packUuid == embeddedSamplePackUuid;
    if (!embedded && !isPlainBaseName(packName))
    {
        writeLogLineDirect("Pack image refused: the pack name is not a plain folder name", QXVLogLevel::WARN);
        return {};
    }
    const auto folder = embedded ? getBundledContentFolder() : getPresetsFolder().getChildFile(packName);
    return folder.getChildFile(QXVDefaultContent::primaryImageFile());
}

// Like findPackImageFile, but fills the gap with the default artwork when the pack's folder exists
// without an image. An existing image is never replaced and a missing folder is not created. The
// result of the write is not passed on, so callers must still expect a file that is not there.
juce::File getPackImageFile(const juce::String& packUuid, const juce::String& packName)
{
    const auto file = findPackImageFile(packUuid, packName);
    const auto folder = file.getParentDirectory();
    if (file != juce::File() && !file.existsAsFile() && folder.isDirectory())
        writePackImage(folder, makeDefaultPackArtwork());
    return file;
}
