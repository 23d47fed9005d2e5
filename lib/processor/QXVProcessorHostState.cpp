#include "QXVProcessorBase.h"

// The host's state calls: the state written from the live trees (or the
// snapshot when the message thread does not answer), a restore of the very
// same bytes that only sets the values moved since, a state set while the
// message thread cannot be reached, kept until it can (the saves give it back
// until it is applied whole), and a newer version's state, refused, given back
// by the saves until the engine is changed.

#include "constants/QXVDefaultContent.h"
#include "constants/QXVSettingsKeys.h"
#include "core/QXVFileAccess.h"
#include "core/QXVMessageThread.h"
#include "core/QXVOutsideStateChanges.h"
#include "core/QXVProcessExit.h"
#include "core/QXVSafeXml.h"
#include "core/QXVStateBlob.h"
#include "core/QXVXmlTreeReader.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/presets/QXVPresetActions.h"
#include "managers/presets/QXVPresetManager.h"
#include "managers/session/QXVSessionInfo.h"
#include "processor/QXVStateSnapshot.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

namespace
{
// Why a blob is not this plug-in's state, as the log line says it (empty when
// it may be): a host may hand over another plug-in's blob (a project's slots
// mixed up), and another plug-in written by the same framework stores its own
// XML in the same plain form.
juce::String notOurStateHeader(const void* data, size_t size)
{
    if (QXVStateBlob::hasStateMagic(data, size))
        return {};
    return "Ignoring a plug-in state that is not Tessaly's: " + juce::String(static_cast<juce::int64>(size)) +
           " bytes without a state header";
}

juce::String notOurStateRoot(const juce::String& rootTag, bool hasAppState)
{
    if (rootTag == "Tessaly" || hasAppState)
        return {};
    return "Ignoring a plug-in state that is not Tessaly's: its document element is \"" + rootTag + "\"";
}
} // namespace

void QXVProcessorBase::checkPresetRecordForSnapshot()
{
    // Settings outside the trees (drawn curves, EQ points, chord settings)
    // reach the trees only when a state is written.
    if (const auto outside = QXVOutsideStateChanges::count(); outside != snapshotOutsideChanges)
    {
        snapshotOutsideChanges = outside;
        snapshot->markChanged();
    }
    auto* presets = getPresetManager();
    if (presets == nullptr)
        return;
    const auto& meta = presets->getPresetMeta();
    auto record = meta.path + "\n" + meta.name + "\n" + meta.pack + "\n" + meta.uid;
    if (record != snapshotPresetRecord)
    {
        snapshotPresetRecord = std::move(record);
        snapshot->markChanged();
    }
}

void QXVProcessorBase::getStateInformation(juce::MemoryBlock& destData)
{
    if (qxv::processExit::isExiting())
        return;
    {
        // A state the host set that still waits for the message thread, or
        // that the message thread is applying now, is the state, with what the
        // host set after its call (which the message thread keeps when it
        // applies the state).
        std::unique_lock<std::mutex> guard(hostStateMutex);
        if (deferredHostState != nullptr)
        {
            const DeferredHostState pending = *deferredHostState;
            guard.unlock();
            destData = stateWithLaterValues(pending.blob, valuesSetSince(pending));
            return;
        }
        if (const auto applying = hostStateBeingApplied; applying != nullptr)
        {
            guard.unlock();
            destData = stateWithLaterValues(applying->blob, applying->later);
            return;
        }
    }
    // Hosts may ask on any thread; the trees belong to the message thread, whose lock this thread takes.
    const qxv::QXVBoundedMessageLock lock(stateLockTimeoutMs.load());
    if (!lock.isLocked() && juce::MessageManager::getInstanceWithoutCreating() != nullptr)
    {
        // The snapshot holds what the message thread last changed; the
        // parameter values are read live.
        log() << QXVLogLevel::WARN
              << "Plug-in state asked for while the message thread does not answer within "
              << stateLockTimeoutMs.load() << " ms; the state snapshot is given";
        if (const auto refused = getRefusedNewerState();
            refused != nullptr && parameterValues() == refused->values)
            destData = refused->blob;
        else
            destData = snapshot->read();
        return;
    }
    if (!giveBackRefusedNewerState(destData))
        writeStateBlob(destData);
}

void QXVProcessorBase::keepRefusedNewerState(const void* data, size_t size)
{
    auto refused = std::make_shared<RefusedNewerState>();
    refused->blob = juce::MemoryBlock(data, size);
    if (auto xml = writeStateXml())
        if (auto* app = xml->getChildByName("App_State"))
            refused->appState = std::make_unique<juce::XmlElement>(*app);
    refused->values = parameterValues();
    const std::lock_guard<std::mutex> guard(hostStateMutex);
    refusedNewerState = std::move(refused);
}

std::shared_ptr<const QXVProcessorBase::RefusedNewerState> QXVProcessorBase::getRefusedNewerState()
{
    const std::lock_guard<std::mutex> guard(hostStateMutex);
    return refusedNewerState;
}

bool QXVProcessorBase::giveBackRefusedNewerState(juce::MemoryBlock& destData)
{
    const auto refused = getRefusedNewerState();
    if (refused == nullptr)
        return false;
    auto xml = writeStateXml();
    const auto* app = xml != nullptr ? xml->getChildByName("App_State") : nullptr;
    if (app != nullptr && refused->appState != nullptr && app->isEquivalentTo(refused->appState.get(), false))
    {
        destData = refused->blob;
        return true;
    }
    // The engine was changed since: its own state is the project's now.
    const std::lock_guard<std::mutex> guard(hostStateMutex);
    if (refusedNewerState == refused)
        refusedNewerState.reset();
    return false;
}

std::unique_ptr<juce::XmlElement> QXVProcessorBase::writeStateXml()
{
    auto& presets = *getPresetManager();
    const bool bundle = hasBundledContentManager() && shouldBundleSessionContent();
    juce::ValueTree state;
    presets.getPresetActions().createPresetState(state, bundle);
    auto xml = state.createXml();
    if (xml == nullptr)
        return nullptr;
    if (auto& session = getSessionInfo()->tree; session.isValid())
        if (auto sessionXml = session.createXml())
        {
            // A saved state is a reported session when it is restored: the
            // flag, which the analytics start clears at a time of its own,
            // never makes two saves of the same state differ.
            sessionXml->setAttribute(sessionKeys().IS_NEW_SESSION, 0);
            // In name order: a restore keeps the live tree's order for the
            // properties it already has, so the same session written after
            // other restores would otherwise differ in bytes.
            std::vector<std::pair<juce::String, juce::String>> attributes;
            for (int i = 0; i < sessionXml->getNumAttributes(); ++i)
                attributes.emplace_back(sessionXml->getAttributeName(i), sessionXml->getAttributeValue(i));
            std::sort(attributes.begin(), attributes.end(),
                      [](const auto& a, const auto& b) { return a.first.compare(b.first) < 0; });
            sessionXml->removeAllAttributes();
            for (const auto& [name, value] : attributes)
                sessionXml->setAttribute(name, value);
            xml->addChildElement(sessionXml.release());
        }

    const auto& meta = presets.getPresetMeta();
    const auto& attributes = QXVDefaultContent::presetRecordAttributes();
    auto* record = xml->createNewChildElement(QXVDefaultContent::presetRecordTag());
    record->setAttribute(attributes.path, meta.path);
    record->setAttribute(attributes.name, meta.name);
    record->setAttribute(attributes.pack, meta.pack);
    record->setAttribute(attributes.uid, meta.uid);
    return xml;
}

void QXVProcessorBase::writeStateBlob(juce::MemoryBlock& destData)
{
    auto xml = writeStateXml();
    if (xml == nullptr)
        return;
    QXVStateBlob::write(*xml, destData);
    // What was just written is the newest snapshot.
    if (snapshotStarted)
    {
        const bool bundles = bundlesContent(*xml);
        snapshot->take(std::move(xml), false);
        if (bundles)
            rememberedState.valid = false;
        else
            rememberState(destData.getData(), destData.getSize());
    }
}

bool QXVProcessorBase::bundlesContent(const juce::XmlElement& state)
{
    for (auto* child : state.getChildIterator())
        if (child->getTagName() == "BinaryContent" && child->getNumChildElements() > 0)
            return true;
    return false;
}

void QXVProcessorBase::rememberState(const void* data, size_t size)
{
    checkPresetRecordForSnapshot();
    auto& remembered = rememberedState;
    remembered.blob.replaceAll(data, size);
    const auto& parameters = getParameters();
    remembered.values.resize(static_cast<size_t>(parameters.size()));
    remembered.plainValues.resize(static_cast<size_t>(parameters.size()));
    for (int i = 0; i < parameters.size(); ++i)
    {
        remembered.values[static_cast<size_t>(i)] = parameters[i]->getValue();
        const auto* own = dynamic_cast<const QXVParameter*>(parameters[i]);
        remembered.plainValues[static_cast<size_t>(i)] = own != nullptr ? own->getPlainValue() : 0.0f;
    }
    remembered.treeChanges = snapshot->getChangeCount();
    remembered.outsideChanges = QXVOutsideStateChanges::count();
    remembered.valid = true;
}

bool QXVProcessorBase::restoreUnchangedState(const void* data, size_t size)
{
    auto& remembered = rememberedState;
    if (!snapshotStarted || !remembered.valid || size != remembered.blob.getSize() ||
        std::memcmp(data, remembered.blob.getData(), size) != 0)
        return false;
    checkPresetRecordForSnapshot();
    const auto& parameters = getParameters();
    if (remembered.treeChanges != snapshot->getChangeCount() ||
        remembered.outsideChanges != QXVOutsideStateChanges::count() ||
        static_cast<size_t>(parameters.size()) != remembered.values.size())
        return false;
    for (int i = 0; i < parameters.size(); ++i)
    {
        const float value = remembered.values[static_cast<size_t>(i)];
        if (parameters[i]->getValue() == value)
            continue;
        parameters[i]->setValue(value);
        if (auto* own = dynamic_cast<QXVParameter*>(parameters[i]))
            own->keepStoredPlainValue(remembered.plainValues[static_cast<size_t>(i)]);
    }
    // A parameter's own listeners may have touched the trees: then that is the state to remember.
    if (remembered.treeChanges != snapshot->getChangeCount())
        rememberState(data, size);
    return true;
}

void QXVProcessorBase::setStateInformation(const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0 || qxv::processExit::isExiting())
        return;
    // Hosts may call on any thread. The state is applied before this returns,
    // under the message thread's lock, so that the host reads the restored
    // values at once and what it sets afterwards stands.
    const qxv::QXVBoundedMessageLock lock(stateLockTimeoutMs.load());
    if (lock.isLocked() || juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        applyHostState(data, static_cast<size_t>(sizeInBytes));
    else if (isApplicableState(data, static_cast<size_t>(sizeInBytes)))
        deferHostState(data, static_cast<size_t>(sizeInBytes));
}

bool QXVProcessorBase::isApplicableState(const void* data, size_t size)
{
    // The checks of restoreStateBlob, made now: a blob it would ignore is not
    // kept for the message thread, where saves meanwhile would return it as
    // the state.
    if (const auto why = notOurStateHeader(data, size); why.isNotEmpty())
    {
        log() << QXVLogLevel::WARN << why;
        return false;
    }
    const auto xml = readStateBlob(data, size);
    if (xml == nullptr)
        return false;
    if (const auto why = notOurStateRoot(xml->getTagName(), xml->getChildByName("App_State") != nullptr);
        why.isNotEmpty())
    {
        log() << QXVLogLevel::WARN << why;
        return false;
    }
    return true;
}

std::vector<float> QXVProcessorBase::parameterValues() const
{
    std::vector<float> values;
    const auto& parameters = getParameters();
    values.reserve(static_cast<size_t>(parameters.size()));
    for (const auto* parameter : parameters)
        values.push_back(parameter->getValue());
    return values;
}

void QXVProcessorBase::rebaseDeferredHostState(const std::vector<float>& valuesBeforeRestore)
{
    // A state the host set while this restore ran (kept for the message
    // thread) saw values the restore was still setting: those are the
    // restore's, not values the host set after its call.
    const auto& parameters = getParameters();
    const std::lock_guard<std::mutex> guard(hostStateMutex);
    if (deferredHostState == nullptr)
        return;
    auto& atCall = deferredHostState->valuesAtCall;
    const auto count =
        std::min({atCall.size(), valuesBeforeRestore.size(), static_cast<size_t>(parameters.size())});
    for (size_t i = 0; i < count; ++i)
        if (const float now = parameters[static_cast<int>(i)]->getValue(); now != valuesBeforeRestore[i])
            atCall[i] = now;
}

void QXVProcessorBase::applyHostState(const void* data, size_t size)
{
    // A state still waiting for the message thread is older than this one.
    forgetDeferredHostState();
    const auto valuesBefore = parameterValues();
    if (!restoreUnchangedState(data, size))
    {
        rememberedState.valid = false;
        // A state that carries content installs it again at every restore (it may have gone meanwhile).
        if (restoreStateBlob(data, size, false) && !lastRestoreBundledContent)
            rememberState(data, size);
    }
    rebaseDeferredHostState(valuesBefore);
    // The values were set without a notice per parameter: one notice tells a
    // host that reads lazily that every value may have changed.
    notifyHostOfRestoredValues();
}

void QXVProcessorBase::notifyHostOfRestoredValues()
{
    // A program change, not a parameter-info change: the names, units and
    // steps never change with a state, and the VST3 wrapper would read all
    // 3,614 parameters' infos again at each restore to find that out (a sixth
    // of a host's repeated same-state restore). The VST2 wrapper tells the host
    // to update its display for either.
    updateHostDisplay(juce::AudioProcessorListener::ChangeDetails().withProgramChanged(true));
}

void QXVProcessorBase::deferHostState(const void* data, size_t size)
{
    log() << QXVLogLevel::WARN << "Plug-in state set while the message thread does not answer within "
          << stateLockTimeoutMs.load() << " ms; it is applied there when it does";
    auto pending = std::make_unique<DeferredHostState>();
    pending->blob = juce::MemoryBlock(data, size);
    pending->valuesAtCall = parameterValues();
    juce::uint64 generation = 0;
    {
        const std::lock_guard<std::mutex> guard(hostStateMutex);
        deferredHostState = std::move(pending);
        generation = ++hostStateGeneration;
    }
    // Only the latest state applies: an earlier call finds a newer generation and does nothing.
    juce::MessageManager::callAsync(
        [weak = juce::WeakReference<QXVProcessorBase>(this), generation]
        {
            if (auto* self = weak.get())
                self->applyDeferredHostState(generation);
        });
}

void QXVProcessorBase::applyDeferredHostState(juce::uint64 generation)
{
    // The state leaves the queue and becomes the one being applied in one
    // step: a save from a thread that cannot reach this one meanwhile gets
    // it, never the snapshot of the state before it.
    auto applying = std::make_shared<HostStateBeingApplied>();
    {
        const std::lock_guard<std::mutex> guard(hostStateMutex);
        if (generation != hostStateGeneration || deferredHostState == nullptr)
            return;
        applying->later = valuesSetSince(*deferredHostState);
        applying->blob = std::move(deferredHostState->blob);
        deferredHostState.reset();
        hostStateBeingApplied = applying;
    }
    // What the host set after its call is newer than the state and stays;
    // notes that sound now are left alone (no fade, no reset).
    const auto& parameters = getParameters();
    const auto valuesBefore = parameterValues();
    restoreStateBlob(applying->blob.getData(), applying->blob.getSize(), true);
    for (const auto& later : applying->later)
        parameters[later.index]->setValueNotifyingHost(later.value);
    rebaseDeferredHostState(valuesBefore);
    {
        const std::lock_guard<std::mutex> guard(hostStateMutex);
        if (hostStateBeingApplied == applying)
            hostStateBeingApplied.reset();
    }
    notifyHostOfRestoredValues();
}

std::vector<QXVProcessorBase::LaterHostValue>
QXVProcessorBase::valuesSetSince(const DeferredHostState& pending) const
{
    const auto& parameters = getParameters();
    std::vector<LaterHostValue> later;
    for (int i = 0; i < parameters.size() && i < static_cast<int>(pending.valuesAtCall.size()); ++i)
        if (const float value = parameters[i]->getValue();
            value != pending.valuesAtCall[static_cast<size_t>(i)])
        {
            const auto* own = dynamic_cast<const QXVParameter*>(parameters[i]);
            later.push_back({i, value, own != nullptr ? own->getPlainValue() : value});
        }
    return later;
}

juce::MemoryBlock QXVProcessorBase::stateWithLaterValues(const juce::MemoryBlock& blob,
                                                         const std::vector<LaterHostValue>& later)
{
    const auto& parameters = getParameters();
    std::vector<std::pair<const QXVParameter*, const LaterHostValue*>> setSince;
    for (const auto& value : later)
        if (value.index < parameters.size())
            if (const auto* own = dynamic_cast<const QXVParameter*>(parameters[value.index]))
                setSince.emplace_back(own, &value);
    if (setSince.empty())
        return blob;

    // The blob's own parameter section with those values in it (plain data:
    // any thread may read and write it).
    std::string inflated;
    const auto text =
        QXVStateBlob::text(blob.getData(), blob.getSize(), QXVSafeXml::maxPresetBytes, inflated);
    auto xml = text.empty() ? nullptr : QXVSafeXml::parse(text, QXVSafeXml::maxPresetBytes);
    auto* app = xml != nullptr ? xml->getChildByName("App_State") : nullptr;
    const auto& sectionTag =
        QXVDefaultContent::presetStateSectionNames()[QXVDefaultContent::PresetSection::parameters];
    auto* section = app != nullptr ? app->getChildByName(sectionTag) : nullptr;
    if (section == nullptr)
        return blob; // not a state with values of its own: kept as the host gave it
    for (const auto& [parameter, value] : setSince)
    {
        const auto& id = parameter->getIdKey();
        auto* child = section->getChildByName(id);
        if (child == nullptr)
            child = section->createNewChildElement(id.toString());
        child->setAttribute("unmapped_value", static_cast<double>(value->value));
        child->setAttribute("mapped_value", static_cast<double>(value->plainValue));
    }
    juce::MemoryBlock withValues;
    QXVStateBlob::write(*xml, withValues);
    return withValues;
}

void QXVProcessorBase::forgetDeferredHostState()
{
    const std::lock_guard<std::mutex> guard(hostStateMutex);
    deferredHostState.reset();
    ++hostStateGeneration;
}

namespace
{
bool treeBundlesContent(const juce::ValueTree& state)
{
    for (const auto& child : state)
        if (child.hasType("BinaryContent") && child.getNumChildren() > 0)
            return true;
    return false;
}
} // namespace

bool QXVProcessorBase::restoreStateBlob(const void* data, size_t size, bool keepSoundingNotes)
{
    // Another plug-in's blob: one line, nothing applied.
    if (const auto why = notOurStateHeader(data, size); why.isNotEmpty())
    {
        log() << QXVLogLevel::WARN << why;
        return false;
    }
    // The text straight to a tree (the reader checks what it reads, as the
    // checked parse would); what that reader leaves alone is parsed the usual way.
    std::string inflated;
    const auto text = QXVStateBlob::text(data, size, QXVSafeXml::maxPresetBytes, inflated);
    juce::ValueTree tree;
    if (!text.empty())
    {
        // Another state of the same graph reads only what differs from the last one read.
        if (stateReuse == nullptr)
            stateReuse = std::make_unique<QXVXmlTreeReader::Reuse>("App_State");
        tree = QXVXmlTreeReader::read(text, stateReuse.get());
    }
    if (!tree.isValid())
    {
        auto xml = readStateText(text, size);
        if (xml == nullptr)
            return false;
        tree = QXVSafeXml::toValueTree(*xml);
        if (!tree.isValid())
            return false;
    }
    if (const auto why =
            notOurStateRoot(tree.getType().toString(), tree.getChildWithName("App_State").isValid());
        why.isNotEmpty())
    {
        log() << QXVLogLevel::WARN << why;
        return false;
    }

    auto& session = *getSessionInfo();
    if (const auto stored = tree.getChildWithName(sessionInfoKey()); stored.isValid())
        restoreSession(session, stored.createCopy());

    const auto& attributes = QXVDefaultContent::presetRecordAttributes();
    const auto record = tree.getChildWithName(QXVDefaultContent::presetRecordTag());
    const auto read = [&record](const juce::String& attribute, const juce::String& fallback)
    {
        return record.isValid() && record.hasProperty(attribute) ? record.getProperty(attribute).toString()
                                                                 : fallback;
    };
    auto path = read(attributes.path, {});
    auto name = read(attributes.name, "Default");
    const auto pack = read(attributes.pack, "User");
    const auto uid = read(attributes.uid, "NA");

    // The path is shown and revealed, never written to: only a plain absolute path is kept.
    if (path.isNotEmpty() && !isPlainAbsolutePath(path, maxPresetPathLength))
    {
        log() << QXVLogLevel::WARN << "Plug-in state: the preset path is not a usable absolute path; dropped";
        path.clear();
    }
    if (path.isNotEmpty())
        path = juce::File(path).getFullPathName();
    if (record.isValid() && record.hasProperty(attributes.name) && name.isEmpty() && path.isNotEmpty() &&
        juce::File(path).exists())
        name = juce::File(path).getFileNameWithoutExtension();

    lastRestoreBundledContent = treeBundlesContent(tree);
    const bool refusedAsNewer = QXVPresetActions::isRefusedAsNewer(tree);
    getPresetManager()->getPresetActions().applyPresetState(tree, true, path, name, uid, pack,
                                                            keepSoundingNotes);
    if (refusedAsNewer)
    {
        // Nothing of it was applied; what the project holds is kept for its saves.
        keepRefusedNewerState(data, size);
        return true;
    }
    {
        const std::lock_guard<std::mutex> guard(hostStateMutex);
        refusedNewerState.reset();
    }
    // Until the message thread writes it again, the state restored is the
    // snapshot (a save from a thread that cannot reach it gets no older state).
    if (snapshotStarted)
    {
        checkPresetRecordForSnapshot();
        snapshot->take(std::string(text), true);
    }
    return true;
}

std::unique_ptr<juce::XmlElement> QXVProcessorBase::readStateBlob(const void* data, size_t size)
{
    std::string inflated;
    return readStateText(QXVStateBlob::text(data, size, QXVSafeXml::maxPresetBytes, inflated), size);
}

std::unique_ptr<juce::XmlElement> QXVProcessorBase::readStateText(std::string_view text, size_t blobSize)
{
    if (text.empty())
    {
        log() << QXVLogLevel::WARN << "Ignoring a plug-in state that is not readable: no state text in "
              << static_cast<juce::int64>(blobSize) << " bytes";
        return nullptr;
    }
    juce::String reason;
    auto xml = QXVSafeXml::parse(text, QXVSafeXml::maxPresetBytes, &reason);
    if (xml == nullptr)
        log() << QXVLogLevel::WARN << "Ignoring a plug-in state that is not readable: " << reason;
    return xml;
}
