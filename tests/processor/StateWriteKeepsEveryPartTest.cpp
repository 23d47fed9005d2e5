// Every node kind's state with the optional children and properties a node
// keeps, written and read back: directly (the host's save on its message
// thread) and through the background snapshot, in the instance that holds it
// and in a new one that restored it, gives the same tree; and a write of a
// state that did not change changes nothing in it.

#include "TessalyAudioProcessor.h"
#include "constants/QXVOptionLists.h"
#include "core/QXVOutsideStateChanges.h"
#include "core/QXVStateBlob.h"
#include "graph/QXVAudioGraphManager.h"
#include "graph/QXVProcessorNodeBase.h"
#include "managers/backend/QXVBackendContentManager.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "managers/presets/QXVPresetStateSections.h"
#include "managers/requests/QXVRequestManager.h"
#include "managers/session/QXVSessionInfo.h"
#include "nodes/QXVNodeKinds.h"
#include "processor/QXVStateSnapshot.h"
#include "support/MessageLoop.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

using namespace tessaly::test;

namespace
{
juce::ValueTree metaChild()
{
    juce::ValueTree meta("Meta");
    meta.setProperty("PRODUCT_ID", "tessaly", nullptr);
    meta.setProperty("VERSION", "2.2.1", nullptr);
    meta.setProperty("UUID", "7d1c6f0e5b2a4c39a8e4f1b2c3d4e5f6", nullptr);
    return meta;
}

// Numbers as the nodes store them (single precision), so that what a node
// reads back and writes again is the very number.
double stored(float value)
{
    return static_cast<double>(value);
}

juce::ValueTree chordSettings()
{
    juce::ValueTree settings("CHORD_GEN_SETTINGS");
    settings.setProperty("ChordPresetName", "Kept Chords", nullptr);
    settings.appendChild(metaChild(), nullptr);
    const char* flags[15] = {"DROP_ROOT",         "DROP_THIRD",        "DROP_FIFTH",      "ADD_SEVENTH",
                             "ADD_NINTH",         "ADD_ROOT_ABOVE",    "ADD_THIRD_ABOVE", "ADD_FIFTH_ABOVE",
                             "ADD_SEVENTH_ABOVE", "ADD_NINTH_ABOVE",   "ADD_ROOT_BELOW",  "ADD_THIRD_BELOW",
                             "ADD_FIFTH_BELOW",   "ADD_SEVENTH_BELOW", "ADD_NINTH_BELOW"};
    for (int d = 0; d < 7; ++d)
    {
        juce::ValueTree chord("CHORD_" + juce::String(d));
        chord.setProperty("CHORD_TYPE", (d * 3) % 18, nullptr);
        chord.setProperty("VOICING_TYPE", d % 3, nullptr);
        for (int f = 0; f < 15; ++f)
            chord.setProperty(flags[f], (d + f) % 4 == 0, nullptr);
        settings.appendChild(chord, nullptr);
    }
    return settings;
}

void plantDrawnCurve(juce::ValueTree& state)
{
    const float points[3][4] = {
        {0.0f, 0.25f, 0.1f, 0.5f}, {0.5f, 0.75f, 0.3f, 0.9f}, {1.0f, 0.125f, 0.7f, 0.4f}};
    state.setProperty("NUM_CURVES", 3, nullptr);
    for (int i = 0; i < 3; ++i)
    {
        const auto n = juce::String(i);
        state.setProperty("END_POINT_X_" + n, stored(points[i][0]), nullptr);
        state.setProperty("END_POINT_Y_" + n, stored(points[i][1]), nullptr);
        state.setProperty("CONTROL_POINT_X_" + n, stored(points[i][2]), nullptr);
        state.setProperty("CONTROL_POINT_Y_" + n, stored(points[i][3]), nullptr);
    }
    state.setProperty("HORIZONTAL_GRID_COUNT", 12, nullptr);
    state.setProperty("VERTICAL_GRID_COUNT", 6, nullptr);
}

void plantEqCurve(juce::ValueTree& state)
{
    if (auto old = state.getChildWithName("VELKOR_EQ"); old.isValid())
        state.removeChild(old, nullptr);
    juce::ValueTree curve("VELKOR_EQ");
    curve.setProperty("NUM_GROUPS", 2, nullptr);
    curve.setProperty("TESSALY_Y_SCALE", 2, nullptr);
    for (int g = 0; g < 2; ++g)
    {
        juce::ValueTree group("POINT_GROUP_" + juce::String(g));
        group.setProperty("NUM_POINTS", 2, nullptr);
        group.setProperty("FILTER_TYPE", g + 1, nullptr);
        group.setProperty("FILTER_ROUTING", g, nullptr);
        group.setProperty("FILTER_WITH_GAIN_Q", stored(0.5f + 0.25f * static_cast<float>(g)), nullptr);
        for (int p = 0; p < 2; ++p)
        {
            const auto n = juce::String(p);
            const float x = 0.2f + 0.3f * static_cast<float>(g) + 0.1f * static_cast<float>(p);
            group.setProperty("POINT_X_NORM_" + n, stored(x), nullptr);
            group.setProperty("POINT_Y_NORM_" + n, stored(0.375f + 0.125f * static_cast<float>(p)), nullptr);
            group.setProperty("CONTROL_POINT_X_NORM_" + n, stored(x + 0.05f), nullptr);
            group.setProperty("CONTROL_POINT_Y_NORM_" + n, stored(0.625f), nullptr);
        }
        curve.appendChild(group, nullptr);
    }
    state.appendChild(curve, nullptr);
}

// One row per node kind: what its state is given beyond the sub-preset name
// and "Meta" that every node's state is given, and the child it must keep.
struct Row
{
    juce::String kind;
    std::function<void(juce::ValueTree&)> plant;
    juce::String keptChild;
};

std::vector<Row> rows()
{
    const auto& names = QXVOptionLists::nodeClassNames();
    std::vector<Row> table;
    for (int type = 0; type < names.size(); ++type)
        table.push_back({names[type], nullptr, {}});
    const auto set = [&table](const juce::String& kind, std::function<void(juce::ValueTree&)> plant,
                              const juce::String& child)
    {
        for (auto& row : table)
            if (row.kind == kind)
                row = {kind, std::move(plant), child};
    };
    set(
        "QXVMidiManipulatorNode",
        [](juce::ValueTree& state)
        {
            if (auto old = state.getChildWithName("CHORD_GEN_SETTINGS"); old.isValid())
                state.removeChild(old, nullptr);
            state.setProperty("ChordPresetName", "Kept Chords", nullptr);
            state.addChild(chordSettings(), 0, nullptr);
        },
        "CHORD_GEN_SETTINGS");
    set("QXVSynthClickableEnvelopeNode", plantDrawnCurve, {});
    set("QXVVelkorEQNode", plantEqCurve, "VELKOR_EQ");
    return table;
}

juce::String nodeKind(juce::AudioProcessor& processor, int module)
{
    auto* graph = dynamic_cast<TessalyAudioProcessor&>(processor).getGraph();
    const int type = graph->getNodeType(module);
    return type >= 0 ? QXVOptionLists::nodeClassNames()[type] : juce::String();
}

// The browser's mode is settled once the start-up connection check has
// answered: in local mode it moves a cloud-only sort of the session to the
// first one, a change of its own between two saves.
void waitForBrowserMode(TessalyAudioProcessor& processor)
{
    EXPECT_TRUE(dispatchUntil(
        [&]
        {
            return processor.getRequestManager()->isConnectionStateKnown() &&
                   processor.getBackendContentManager()->isCloudModeResolved();
        },
        10000))
        << "the browser's mode was not settled";
}

juce::MemoryBlock saved(juce::AudioProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation(blob);
    return blob;
}

// The first element or attribute where the texts of two states differ, each side shortened.
juce::String firstTextDifference(const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    const auto textOf = [](const juce::MemoryBlock& blob)
    {
        auto xml = QXVStateBlob::toXml(blob);
        return juce::StringArray::fromTokens(xml != nullptr ? xml->toString() : juce::String(), "> ", "\"");
    };
    const auto linesA = textOf(a), linesB = textOf(b);
    for (int i = 0; i < std::max(linesA.size(), linesB.size()); ++i)
        if (linesA[i] != linesB[i])
            return linesA[i].trim().substring(0, 300) + "\nthen: " + linesB[i].trim().substring(0, 300);
    return "the texts are the same";
}

// The snapshot as the background writes it after a change it sees.
juce::MemoryBlock snapshotOf(TessalyAudioProcessor& processor)
{
    auto& snapshot = processor.getStateSnapshot();
    const int writes = snapshot.getNumWrites();
    QXVOutsideStateChanges::note();
    EXPECT_TRUE(dispatchUntil([&] { return snapshot.getNumWrites() > writes; }, 10000))
        << "the snapshot was not written";
    return snapshot.read();
}

// Each module's saved element by module number.
std::map<int, const juce::XmlElement*> nodesOf(const juce::XmlElement& state, const std::vector<int>& modules)
{
    std::map<int, const juce::XmlElement*> found;
    const std::function<void(const juce::XmlElement&)> walk = [&](const juce::XmlElement& xml)
    {
        for (const auto* child : xml.getChildIterator())
        {
            for (const int module : modules)
                if (child->hasTagName(presetStateNodeName(module)) && found.count(module) == 0)
                    found[module] = child;
            walk(*child);
        }
    };
    walk(state);
    return found;
}

// Counts every change made to the trees it watches.
struct ChangeCounter : juce::ValueTree::Listener
{
    int changes = 0;
    void valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier&) override { ++changes; }
    void valueTreeChildAdded(juce::ValueTree&, juce::ValueTree&) override { ++changes; }
    void valueTreeChildRemoved(juce::ValueTree&, juce::ValueTree&, int) override { ++changes; }
    void valueTreeChildOrderChanged(juce::ValueTree&, int, int) override { ++changes; }
};
} // namespace

TEST(StateWrite, EveryNodeKindKeepsEveryPartDirectlyAndThroughTheSnapshot)
{
    ScopedTestFolders folders;
    TessalyAudioProcessor first;
    auto* graph = first.getGraph();
    const auto modules = graph->getNodeModuleNumbers();
    const auto table = rows();

    // Every node's state, the kind's own parts planted as a load gives them.
    std::map<juce::String, int> moduleOfKind;
    for (const int module : modules)
    {
        const auto kind = nodeKind(first, module);
        auto state = graph->getNodeStateTree(module);
        state.setProperty("SubPresetName", "Kept " + kind, nullptr);
        state.appendChild(metaChild(), nullptr);
        for (const auto& row : table)
            if (row.kind == kind && row.plant != nullptr)
                row.plant(state);
        graph->finishNodeStateLoad(module, false);
        moduleOfKind.emplace(kind, module);
    }
    runMessageLoopFor(50);
    waitForBrowserMode(first);

    const auto direct = saved(first);
    const auto snapshot = snapshotOf(first);
    TessalyAudioProcessor second;
    waitForBrowserMode(second);
    second.setStateInformation(direct.getData(), static_cast<int>(direct.getSize()));
    runMessageLoopFor(50);
    const auto restoredDirect = saved(second);
    const auto restoredSnapshot = snapshotOf(second);

    // A write of states that did not change changes nothing in them.
    std::vector<std::unique_ptr<juce::ValueTree>> watched;
    ChangeCounter counter;
    std::map<int, int> changesOf;
    for (const int module : modules)
    {
        watched.push_back(std::make_unique<juce::ValueTree>(second.getGraph()->getNodeStateTree(module)));
        watched.back()->addListener(&counter);
        const int before = counter.changes;
        second.getGraph()->prepareNodeStateForSave(module);
        changesOf[module] = counter.changes - before;
    }
    for (auto& tree : watched)
        tree->removeListener(&counter);

    const auto xmlDirect = QXVStateBlob::toXml(direct);
    ASSERT_NE(xmlDirect, nullptr);
    const std::pair<const char*, const juce::MemoryBlock*> others[] = {
        {"the snapshot", &snapshot},
        {"the restored instance's save", &restoredDirect},
        {"the restored instance's snapshot", &restoredSnapshot}};
    std::vector<std::unique_ptr<juce::XmlElement>> otherXml;
    for (const auto& [name, blob] : others)
    {
        otherXml.push_back(QXVStateBlob::toXml(*blob));
        ASSERT_NE(otherXml.back(), nullptr) << name;
    }
    const auto directNodes = nodesOf(*xmlDirect, modules);

    for (const auto& row : table)
    {
        SCOPED_TRACE(row.kind.toStdString());
        const auto found = moduleOfKind.find(row.kind);
        ASSERT_NE(found, moduleOfKind.end()) << "the engine holds no node of this kind";
        const int module = found->second;
        ASSERT_EQ(directNodes.count(module), 1u) << "module " << module << " is not in the saved state";
        const auto* node = directNodes.at(module);
        EXPECT_EQ(node->getStringAttribute("SubPresetName"), "Kept " + row.kind);
        const auto* meta = node->getChildByName("Meta");
        ASSERT_NE(meta, nullptr) << "the node's Meta is gone";
        EXPECT_EQ(meta->getStringAttribute("UUID"), "7d1c6f0e5b2a4c39a8e4f1b2c3d4e5f6");
        if (row.keptChild.isNotEmpty())
        {
            const auto* child = node->getChildByName(row.keptChild);
            ASSERT_NE(child, nullptr) << row.keptChild << " is gone";
            if (row.keptChild == "CHORD_GEN_SETTINGS")
            {
                EXPECT_EQ(child->getStringAttribute("ChordPresetName"), "Kept Chords");
                EXPECT_NE(child->getChildByName("Meta"), nullptr);
                EXPECT_TRUE(child->isEquivalentTo(
                    juce::XmlDocument::parse(chordSettings().toXmlString()).get(), false))
                    << child->toString();
            }
            if (row.keptChild == "VELKOR_EQ")
            {
                juce::ValueTree planted("N");
                plantEqCurve(planted);
                EXPECT_TRUE(child->isEquivalentTo(planted.getChild(0).createXml().get(), false))
                    << child->toString();
            }
        }
        for (size_t i = 0; i < otherXml.size(); ++i)
        {
            const auto otherNodes = nodesOf(*otherXml[i], modules);
            ASSERT_EQ(otherNodes.count(module), 1u) << others[i].first;
            EXPECT_TRUE(node->isEquivalentTo(otherNodes.at(module), false))
                << others[i].first << " differs:\n"
                << otherNodes.at(module)->toString().substring(0, 2000);
        }
        EXPECT_EQ(changesOf[module], 0) << "a write of an unchanged state changed it";
    }
    // The whole states too (the session and the preset record included).
    for (size_t i = 0; i < otherXml.size(); ++i)
        EXPECT_EQ(otherXml[i]->toString(), xmlDirect->toString()) << others[i].first;
}

TEST(StateWrite, TheSessionFlagNeverMakesTwoSavesOfOneStateDiffer)
{
    ScopedTestFolders folders;
    TessalyAudioProcessor first;
    auto& session = first.getSessionInfo()->tree;
    const auto flag = [](TessalyAudioProcessor& p)
    { return static_cast<bool>(p.getSessionInfo()->tree["IS_NEW_SESSION"]); };
    ASSERT_TRUE(flag(first)) << "a new instance is a new session";

    // The analytics start clears the flag at a time of its own, between two saves.
    const auto early = saved(first);
    clearNewSessionFlag(*first.getSessionInfo());
    const auto late = saved(first);
    EXPECT_TRUE(early == late) << "the flag's clearing changed the saved state";

    // The instance's own state given back keeps what the instance knows of its session.
    session.setProperty("IS_NEW_SESSION", true, nullptr);
    first.setStateInformation(early.getData(), static_cast<int>(early.getSize()));
    EXPECT_TRUE(flag(first)) << "a restore of its own state ended a session not yet reported";
    EXPECT_TRUE(saved(first) == early);

    // Another instance restoring it continues a session that was saved: it is no new one.
    TessalyAudioProcessor second;
    ASSERT_TRUE(flag(second));
    second.setStateInformation(early.getData(), static_cast<int>(early.getSize()));
    EXPECT_FALSE(flag(second));
    EXPECT_EQ(second.getSessionInfo()->tree["SESSION_ID"].toString(), session["SESSION_ID"].toString());
    EXPECT_TRUE(saved(second) == early);
}

// A host restores a project into a new instance before that instance's
// start-up work is done (the connection check and the browser's mode it
// decides, the library's rescan and indexing, the update check, the
// analytics start): none of it changes what the host's next save gives.
TEST(StateWrite, AStateRestoredBeforeTheStartUpWorkEndsIsSavedAsTheHostSetIt)
{
    ScopedTestFolders folders;
    juce::MemoryBlock blob;
    {
        // Saved before its own start-up work ran: a new session, the browser's mode undecided.
        TessalyAudioProcessor source;
        blob = saved(source);
    }
    TessalyAudioProcessor processor;
    processor.setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
    ASSERT_TRUE(saved(processor) == blob) << "right after the restore";

    // The tests reach no back-end: the connection check fails and the browser decides on local mode.
    auto* requests = processor.getRequestManager();
    auto* content = processor.getBackendContentManager();
    ASSERT_TRUE(dispatchUntil(
        [&]
        {
            return requests->isConnectionStateKnown() && content->isCloudModeResolved() &&
                   processor.getThreadPoolManager()->getNumJobs() == 0;
        },
        30000));
    EXPECT_FALSE(content->isCloudMode());
    const auto after = saved(processor);
    EXPECT_TRUE(after == blob) << "the start-up work changed the restored state:\n"
                               << firstTextDifference(blob, after);
}
