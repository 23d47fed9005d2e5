// Preset loads on the product's engine: the version gate, the messages, the
// order of the sections, the preset record, the loaders' files and issues,
// the default preset and the pack images. Test presets come from the engine's
// own preset state, then edited.

#include "TessalyAudioProcessor.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVModuleIds.h"
#include "constants/QXVSynthKeys.h"
#include "core/QXVSupportFolders.h"
#include "dsp/voice/QXVFunctionalFadeOut.h"
#include "graph/QXVAudioGraphManager.h"
#include "graph/QXVProcessorGroup.h"
#include "graph/QXVProcessorNodeBase.h"
#include "managers/analytics/QXVAnalyticsManager.h"
#include "managers/content/QXVEmbeddedContent.h"
#include "managers/database_manager/services/QXVDatabaseUserContent.h"
#include "managers/files/QXVPresetFiles.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/notices/QXVContentIssues.h"
#include "managers/presets/QXVPresetManager.h"
#include "managers/session/QXVGlobalProperties.h"
#include "managers/session/QXVMessageManager.h"
#include "managers/session/QXVSiteLinks.h"
#include "support/MessageLoop.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

using namespace tessaly::test;

namespace
{
// The bus posts of the preset load messages, in delivery order.
class LoadMessages : public QXVMessageListener
{
public:
    // Subscribes to three message names. The tests run the message loop after a load and before
    // they read received, because posts are delivered from that loop.
    explicit LoadMessages(QXVProcessorInterface* processor) : QXVMessageListener(processor)
    {
        for (const auto* name :
             {QXVMessageNames::PRESET_LOAD_STARTED, QXVMessageNames::PERFORM_PRESET_LOAD_STATE_VALIDATIONS,
              QXVMessageNames::PRESET_LOAD_FINISHED})
            listenForMessage(name);
    }
    void handleMessage(const QXVMessage* message) override { received.push_back(*message); }
    // Holds copies, so a test can read the messages later without depending on how long the
    // pointer given to handleMessage stays valid.
    std::vector<QXVMessage> received;
};

// Records the preset record's version whenever the node's state changes.
struct VersionWitness : juce::ValueTree::Listener
{
    // Keeps a reference rather than a copy, so the callback reads the record as it stands at the
    // moment of the change. The record must outlive the witness.
    explicit VersionWitness(QXVPresetMeta& m) : meta(m) {}
    void valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier&) override
    {
        // Which property changed doesn't matter here. Repeated versions collapse into one entry,
        // so a list with a single string means that all the observed changes happened under that
        // one version.
        seen.addIfNotAlreadyThere(meta.version);
    }
    QXVPresetMeta& meta;
    juce::StringArray seen;
};

class PresetLoad : public ::testing::Test
{
protected:
    QXVPresetActions& actions() { return processor.getPresetManager()->getPresetActions(); }
    QXVPresetMeta& meta() { return processor.getPresetManager()->getPresetMeta(); }
    // The module must have a node, because the result is dereferenced without a check. Module 52
    // is the node whose stored state is the "QXVTessalyNode_Main" child of Node_Properties.
    QXVProcessorNodeBase& node(int module) { return *processor.getGraph()->getNode(module); }

    // The engine's own state, as a preset file would hold it.
    juce::ValueTree preset()
    {
        juce::ValueTree tree;
        actions().createPresetState(tree, false);
        return tree;
    }
    // A ValueTree is a handle to shared data, so setting a property on the returned section edits
    // the caller's preset as well. If the section doesn't exist, the result is an invalid tree.
    juce::ValueTree section(juce::ValueTree& tree, const char* name)
    {
        return tree.getChildWithName("App_State").getChildWithName(name);
    }
    void setVersion(juce::ValueTree& tree, const juce::String& version)
    {
        tree.getChildWithName("Meta").setProperty("VERSION", version, nullptr);
    }
    // The path, name, uid and pack are fixed strings, so a test can look for exactly these values
    // in the preset record afterwards. Passing the tree by value copies the handle, not the
    // content.
    void apply(juce::ValueTree tree, bool isSessionLoad = false)
    {
        actions().applyPresetState(tree, isSessionLoad, "/p/x.xml", "x", "uid-1", "Pack");
    }
    // Creates the parent folder first, because the test root may not exist on disk yet. A file of
    // the same name is overwritten.
    juce::File writePreset(const juce::ValueTree& tree, const juce::String& name = "x.xml")
    {
        const auto file = folders.root().getChildFile(name);
        file.getParentDirectory().createDirectory();
        file.replaceWithText(tree.toXmlString());
        return file;
    }

    // Matches the whole title exactly. The shared pointers keep the found issues alive for the
    // caller even if the manager drops them in the meantime.
    std::vector<std::shared_ptr<QXVIssues::IssueBase>> issuesTitled(const juce::String& title)
    {
        std::vector<std::shared_ptr<QXVIssues::IssueBase>> found;
        for (const auto& issue : processor.getActionableIssueManager()->getIssues())
            if (issue->getTitle() == title)
                found.push_back(issue);
        return found;
    }

    // Declared before the processor, so it is constructed first and destroyed last. The test
    // folders are therefore in place for the processor's whole life, including its start-up and
    // shutdown.
    ScopedTestFolders folders;
    TessalyAudioProcessor processor;
};
} // namespace

TEST_F(PresetLoad, ANewerMajorVersionIsRefusedAndChangesNothing)
{
    auto tree = preset();
    setVersion(tree, "3.0.0");
    // Differs from the value 0 expected at the end, so a refused preset that was applied even in
    // part would show up here.
    section(tree, "Global_Properties").setProperty("OversamplingFactor", 2, nullptr);
    LoadMessages messages(&processor);
    // A recognisable name tells a record left alone apart from one that was reset to its defaults.
    meta().name = "Held";
    const auto before = meta();

    apply(tree);
    // Gives posted messages and issues time to arrive. Without it, the empty message list below
    // would prove nothing.
    runMessageLoopFor(20);

    const auto refusals = issuesTitled("Update required");
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_EQ(refusals[0]->getDescription(), "This preset requires Tessaly v3 or later to load.");
    EXPECT_EQ(refusals[0]->getQuestion(), "Please update and try again.");
    EXPECT_EQ(refusals[0]->getIcon().svg, QXVIssues::bellIcon().svg);
    EXPECT_TRUE(messages.received.empty());
    EXPECT_TRUE(processor.getOutputFade().isOpen()) << "no fade";
    EXPECT_EQ(meta().name, before.name);
    EXPECT_EQ(meta().path, before.path);
    // The version is still the build's own, so the refused "3.0.0" was not left in the record.
    EXPECT_EQ(meta().version, "2.2.1");
    EXPECT_FALSE(meta().loaded);
    EXPECT_EQ(processor.getGlobalProperties()->getOversamplingFactor(), 0);
}

TEST_F(PresetLoad, OnlyTheMajorNumberOfAWellFormedVersionCounts)
{
    // The build is 2.2.1. "2.9.9" and "2.2.2" are newer but share major 2, so they load. "3.0.0b"
    // starts with 3 but is not well formed, so it isn't held against the preset, and neither are
    // "2.2", an empty version or a preset with no Meta child at all ("none").
    for (const char* version : {"2.9.9", "2.2.2", "2.2", "3.0.0b", "", "none"})
    {
        SCOPED_TRACE(version);
        auto tree = preset();
        if (juce::String(version) == "none")
            tree.removeChild(tree.getChildWithName("Meta"), nullptr);
        else
            setVersion(tree, version);
        LoadMessages messages(&processor);
        apply(tree);
        runMessageLoopFor(20);
        EXPECT_EQ(messages.received.size(), 3u);
        EXPECT_TRUE(meta().loaded);
        // Clears the loaded flag, so that the next round's check can pass only through its own
        // load.
        meta().resetToDefaults();
    }
    EXPECT_TRUE(issuesTitled("Update required").empty());
}

TEST_F(PresetLoad, EveryAcceptedLoadPostsTheThreeMessagesInOrder)
{
    for (const bool isSessionLoad : {false, true})
    {
        SCOPED_TRACE(isSessionLoad);
        auto* analytics = processor.getAnalyticsManager();
        // The processor is shared by both rounds, so the counter is compared with its value just
        // before the load and not with a fixed number.
        const int loadsBefore = analytics->getSessionCounters().presetsLoadedCount.load();
        LoadMessages messages(&processor);
        apply(preset(), isSessionLoad);
        runMessageLoopFor(20);

        ASSERT_EQ(messages.received.size(), 3u);
        EXPECT_EQ(messages.received[0].name, QXVMessageNames::PRESET_LOAD_STARTED);
        EXPECT_TRUE(messages.received[0].value1.isVoid());
        EXPECT_EQ(messages.received[1].name, QXVMessageNames::PERFORM_PRESET_LOAD_STATE_VALIDATIONS);
        EXPECT_EQ(messages.received[2].name, QXVMessageNames::PRESET_LOAD_FINISHED);
        // The started message carries no value. The two later ones carry the session flag in
        // value1, and it must be a real bool, since a cast alone would also accept a number.
        for (int i : {1, 2})
        {
            EXPECT_TRUE(messages.received[static_cast<size_t>(i)].value1.isBool());
            EXPECT_EQ(static_cast<bool>(messages.received[static_cast<size_t>(i)].value1), isSessionLoad);
            EXPECT_TRUE(messages.received[static_cast<size_t>(i)].value2.isVoid());
        }
        // A preset load adds one to the counter, while a session load leaves it as it was.
        EXPECT_EQ(analytics->getSessionCounters().presetsLoadedCount.load(),
                  loadsBefore + (isSessionLoad ? 0 : 1));
    }
}

TEST_F(PresetLoad, NodesReadTheStatesVersionWhileItIsAppliedThenTheBuilds)
{
    auto tree = preset();
    setVersion(tree, "2.1.0");
    // A property the node doesn't have yet guarantees at least one change when the state is
    // applied. With identical values the listener would stay silent, as ValueTree reports a
    // property only when its value differs.
    section(tree, "Node_Properties")
        .getChildWithName("QXVTessalyNode_Main")
        .setProperty("Witness", 1, nullptr);
    VersionWitness witness(meta());
    node(52).nodeState.addListener(&witness);
    apply(tree);
    // The tree keeps a plain pointer to its listener, so the witness has to be removed before it
    // goes out of scope.
    node(52).nodeState.removeListener(&witness);

    // Code that reacts to the node's changes sees the version the preset was saved with. If the
    // record took the build's version before the nodes were applied, this list would hold "2.2.1".
    EXPECT_EQ(witness.seen, juce::StringArray("2.1.0"));
    EXPECT_EQ(meta().version, "2.2.1");
    EXPECT_EQ(meta().path, "/p/x.xml");
    EXPECT_EQ(meta().name, "x");
    EXPECT_EQ(meta().uid, "uid-1");
    EXPECT_EQ(meta().pack, "Pack");
    EXPECT_TRUE(meta().loaded);
    EXPECT_EQ(node(52).nodeState["Witness"].toString(), "1");
}

TEST_F(PresetLoad, GlobalPropertiesAreClampedOrDefaulted)
{
    // Oversampling is clamped to 0..2: 7 gives 2 and -1 gives 0. Numeric text is converted, so "2"
    // gives 2, and "x" gives 0. The block size index is limited to the int range, so 1.0e12
    // becomes 2147483647. The last row removes the section, and its 1 and 4 give way to the
    // defaults 0 and 5.
    const struct
    {
        juce::var oversampling, blockSize;
        bool removeSection;
        int expectedOversampling, expectedBlockSize;
    } cases[] = {
        {7, 3, false, 2, 3},       {-1, 3, false, 0, 3},
        {"2", "99", false, 2, 99}, {"x", 1.0e12, false, 0, 2147483647},
        {1, 4, true, 0, 5},
    };
    // The rows run on one processor, so the last one starts with the 2147483647 left by the row
    // before it. The 5 it expects must therefore come from the defaults being written, not from an
    // untouched value.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.oversampling.toString() + " " + c.blockSize.toString());
        auto tree = preset();
        auto global = section(tree, "Global_Properties");
        global.setProperty("OversamplingFactor", c.oversampling, nullptr);
        global.setProperty("InternalBlockSize", c.blockSize, nullptr);
        if (c.removeSection)
            tree.getChildWithName("App_State").removeChild(global, nullptr);
        apply(tree);
        const auto* holder = processor.getGlobalProperties();
        EXPECT_EQ(holder->getOversamplingFactor(), c.expectedOversampling);
        EXPECT_EQ(holder->getInternalBlockSize(), c.expectedBlockSize);
    }
    // The load stores an index such as 99 unchanged, as the third row shows. It is this lookup
    // that copes with an index beyond its list, and it answers 256.
    EXPECT_EQ(QXVGlobalProperties::internalBlockSizeForIndex(99), 256);
}

TEST_F(PresetLoad, NodesAndGroupsWithoutAStoredStateLoseDifferently)
{
    auto& synth = node(52);
    // Takes the key from the product's own list rather than naming one, so the test follows
    // changes to that list. The list must not be empty.
    const auto& firstKey = QXVSynthKeys::get().stateKeys.front();
    synth.nodeState.setProperty("Custom", "kept", nullptr);
    synth.nodeState.setProperty(firstKey.id, "changed", nullptr);
    // Groups are counted from 0 here but stored from 1: group 0 is saved as "Mod_Slot_1" and group
    // 1 as "Mod_Slot_2".
    auto* group = processor.getGraph()->getProcessorGroup(0);
    ASSERT_NE(group, nullptr);
    group->state.setProperty("Custom", 1, nullptr);

    // Taken after the edits above, so the preset would carry them. Removing the two entries leaves
    // their absence as the thing under test.
    auto tree = preset();
    auto nodes = section(tree, "Node_Properties");
    nodes.removeChild(nodes.getChildWithName("QXVTessalyNode_Main"), nullptr);
    auto groups = section(tree, "Processor_Group_States");
    groups.removeChild(groups.getChildWithName("Mod_Slot_1"), nullptr);
    apply(tree);

    EXPECT_EQ(synth.nodeState["Custom"].toString(), "kept") << "the node keeps its state";
    // The two node properties part ways: "Custom" survives the load, while a known state key goes
    // from "changed" back to its initial value.
    EXPECT_EQ(synth.nodeState[firstKey.id], firstKey.initial) << "and binds its cached values again";
    EXPECT_EQ(group->state.getNumProperties(), 0) << "the group loses its state properties";
    // The counterpart: a group whose entry is present ends up with as many properties as were
    // stored, so the clearing is limited to the group without one.
    EXPECT_EQ(processor.getGraph()->getProcessorGroup(1)->state.getNumProperties(),
              groups.getChildWithName("Mod_Slot_2").getNumProperties());
}

TEST_F(PresetLoad, LoadingClearsTheUnknownContentIssues)
{
    auto* issues = processor.getActionableIssueManager();
    QXVDBSample sample;
    sample.uuid = "s";
    QXVDBWavetable wavetable;
    wavetable.uuid = "w";
    issues->addIssue(std::make_shared<QXVIssues::UnknownContent<QXVDBSample>>(&processor, sample), true,
                     true);
    issues->addIssue(std::make_shared<QXVIssues::UnknownContent<QXVDBWavetable>>(&processor, wavetable), true,
                     true);
    // An unrelated issue, there to show that the load removes the two content issues by kind and
    // doesn't empty the whole list.
    issues->addIssue(std::make_shared<QXVIssues::Notification>(&processor, "Other"), true, true);
    // Both issues must exist before the load, or the empty results afterwards would mean nothing.
    ASSERT_EQ(issuesTitled("Sample not found").size(), 1u);
    ASSERT_EQ(issuesTitled("Wavetable not found").size(), 1u);

    apply(preset());
    EXPECT_TRUE(issuesTitled("Sample not found").empty());
    EXPECT_TRUE(issuesTitled("Wavetable not found").empty());
    EXPECT_EQ(issuesTitled("Other").size(), 1u);
}

TEST_F(PresetLoad, AMissingFileIsReportedAfterTheLoaderReturned)
{
    const auto missing = folders.root().getChildFile("x.xml");
    actions().loadDiskBasedPresetFile(missing, "User");
    // The log line is written before the loader returns, whereas the issue is raised from the
    // message loop. That is why the log is checked first and the issue is checked on both sides of
    // the loop run.
    EXPECT_EQ(
        linesContaining(ScopedTestFolders::readLog(), "Preset file not found: " + missing.getFullPathName())
            .size(),
        1u);
    EXPECT_TRUE(issuesTitled("Unable to locate preset file").empty()) << "raised later";

    runMessageLoopFor(20);
    const auto issues = issuesTitled("Unable to locate preset file");
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_EQ(issues[0]->getDescription(), "\"x.xml\"");
    EXPECT_EQ(issues[0]->getQuestion(), "Please check if preset exists and try again.");
    EXPECT_EQ(issues[0]->getIcon().svg, QXVIssues::warningTriangleIcon().svg);
    EXPECT_FALSE(meta().loaded);
}

TEST_F(PresetLoad, UnreadableFilesRaiseTheRevealQuestion)
{
    juce::String nested;
    for (int i = 0; i < 65; ++i)
        nested << "<e>";
    // Three ways for a file to fail: text that isn't XML, a document type with nested entities,
    // and deep nesting. The entity example is small: &b; stands for four times "aaaa", 16
    // characters.
    const struct
    {
        const char* name;
        juce::String text;
    } cases[] = {
        {"not xml", "this is not xml"},
        {"billion laughs",
         "<!DOCTYPE l [<!ENTITY a \"aaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]><Tessaly>&b;</Tessaly>"},
        {"65 levels", nested},
    };
    // The log keeps growing across the cases and the path stays the same, so the number of
    // matching lines runs 1, 2, 3.
    int expected = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto file = folders.root().getChildFile("x.xml");
        folders.root().createDirectory();
        file.replaceWithText(c.text);
        actions().loadDiskBasedPresetFile(file, "User");
        ++expected;
        EXPECT_EQ(linesContaining(ScopedTestFolders::readLog(),
                                  "Failed to parse disk preset: " + file.getFullPathName())
                      .size(),
                  static_cast<size_t>(expected));
        runMessageLoopFor(20);
        EXPECT_FALSE(meta().loaded);
    }
    const auto issues = issuesTitled("Error loading preset");
    // Three failures on the same path leave a single issue, unlike the log, which records every
    // one of them.
    ASSERT_EQ(issues.size(), 1u) << "one issue per identity";
    EXPECT_EQ(issues[0]->getDescription(), "\"x.xml\" may be corrupted or an unsupported format.");
    const auto buttons = issues[0]->getButtonDescriptions();
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0].label, "Dismiss");
    EXPECT_EQ(buttons[1].label, "Reveal");

    juce::StringArray started;
    // Replaces the launcher, so pressing Reveal records the command instead of opening a window.
    // The lambda refers to a local variable, so the previous starter has to be restored before
    // this test ends.
    const auto previous = QXVSiteLinks::setProgramStarterForTesting(
        [&started](const juce::StringArray& arguments)
        {
            started = arguments;
            return true;
        });
    buttons[1].action();
    QXVSiteLinks::setProgramStarterForTesting(previous);
    juce::StringArray arguments;
    arguments.add("xdg-open");
    // Reveal opens the folder that holds the preset, not the preset file itself.
    arguments.add(folders.root().getFullPathName());
    EXPECT_EQ(started, arguments);
}

TEST_F(PresetLoad, ADiskPresetLoadsWithItsRecord)
{
    auto tree = preset();
    // The disk loader takes no uid argument, so the uid in the record has to come from the file's
    // Meta child. The pack comes from the argument, and the name from the file name without its
    // extension: "Lead Pad.xml" gives "Lead Pad".
    tree.getChildWithName("Meta").setProperty("UUID", "file-uuid", nullptr);
    section(tree, "Node_Properties")
        .getChildWithName("QXVTessalyNode_Main")
        .setProperty("Marker", 7, nullptr);
    const auto file = writePreset(tree, "Lead Pad.xml");
    actions().loadDiskBasedPresetFile(file, "Factory");

    // Read straight after the call with no message loop run, so the state must be applied before
    // the loader returns.
    EXPECT_EQ(node(52).nodeState["Marker"].toString(), "7");
    EXPECT_EQ(meta().path, file.getFullPathName());
    EXPECT_EQ(meta().name, "Lead Pad");
    EXPECT_EQ(meta().uid, "file-uuid");
    EXPECT_EQ(meta().pack, "Factory");
    EXPECT_EQ(
        linesContaining(ScopedTestFolders::readLog(), "Loading disk preset: Lead Pad pack=Factory").size(),
        1u);
}

TEST_F(PresetLoad, TheDefaultPresetLoadsByEitherNameAndShowsNoPreset)
{
    auto tree = preset();
    auto synth = section(tree, "Node_Properties").getChildWithName("QXVTessalyNode_Main");
    const auto file = getUserPresetsFolder().getChildFile("DEFAULT.xml");
    for (const char* name : {"DEFAULT", "DEFAULT.xml"})
    {
        SCOPED_TRACE(name);
        // The marker changes in each round, so the second load can't pass on the state left by the
        // first. The synth handle shares its data with the tree, so the text written next includes
        // the new marker.
        synth.setProperty("Marker", name, nullptr);
        file.replaceWithText(tree.toXmlString());
        actions().loadDefaultPreset(name);
        EXPECT_EQ(node(52).nodeState["Marker"].toString(), name);
        // Although the content was applied, the record shows a neutral name, the uid "NA", an
        // empty path and a cleared loaded flag, so no file appears as the current preset.
        EXPECT_EQ(meta().name, "Default");
        EXPECT_EQ(meta().uid, "NA");
        EXPECT_TRUE(meta().path.isEmpty());
        EXPECT_FALSE(meta().loaded);
    }
    EXPECT_TRUE(issuesTitled("Default preset not found").empty());
}

TEST_F(PresetLoad, TheDefaultPresetFileIsFoundIgnoringCaseAsTheDatabaseFindsIt)
{
    auto tree = preset();
    auto synth = section(tree, "Node_Properties").getChildWithName("QXVTessalyNode_Main");
    synth.setProperty("Marker", "mixed case", nullptr);
    // The file is "Default.xml" but "DEFAULT.xml" is requested. On a case-sensitive file system a
    // lookup by exact path would miss it.
    const auto file = getUserPresetsFolder().getChildFile("Default.xml");
    file.replaceWithText(tree.toXmlString());
    actions().loadDefaultPreset("DEFAULT.xml");
    EXPECT_EQ(node(52).nodeState["Marker"].toString(), "mixed case");
    EXPECT_EQ(findDefaultPresetFile(), file);
    EXPECT_TRUE(issuesTitled("Default preset not found").empty());
}

TEST_F(PresetLoad, AMissingOrUnplainDefaultPresetIsNotFound)
{
    // A file beside the user folder that "../x" would name.
    getPresetsFolder().getChildFile("x.xml").replaceWithText(preset().toXmlString());
    // The base column is the name as the message quotes it: the extension is dropped, so
    // "DEFAULT.xml" and "DEFAULT" give the same text. The path-like and empty names are quoted
    // unchanged.
    const struct
    {
        const char* name;
        const char* base;
    } cases[] = {{"DEFAULT", "DEFAULT"}, {"DEFAULT.xml", "DEFAULT"}, {"../x", "../x"}, {"", ""}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        actions().loadDefaultPreset(c.name);
        const auto issues = issuesTitled("Default preset not found");
        ASSERT_FALSE(issues.empty());
        const auto message = "Missing \"" + juce::String(c.base) + "\" preset in the User folder.";
        // Issues from earlier rows remain in the list, so the message is searched for among them
        // rather than expected at a fixed position.
        EXPECT_TRUE(std::any_of(issues.begin(), issues.end(),
                                [&message](const auto& issue)
                                { return issue->getDescription() == message; }));
        EXPECT_FALSE(meta().loaded) << "nothing opened";
    }
    const auto issues = issuesTitled("Default preset not found");
    EXPECT_EQ(issues[0]->getQuestion(), "Please save a \"DEFAULT\" preset and try again.");
}

TEST_F(PresetLoad, PackImagesLiveBesideTheirContent)
{
    const auto embedded = getPackImageFile("3189e86b-6123-415c-bea6-ae5f532b5f69", "Embedded");
    EXPECT_EQ(embedded, getBundledContentFolder().getChildFile("primary_image.png"));
    ASSERT_TRUE(embedded.existsAsFile());
    const auto image = juce::ImageFileFormat::loadFrom(embedded);
    EXPECT_EQ(image.getWidth(), 1000);
    EXPECT_EQ(image.getHeight(), 1000);
    // A second uuid leads to the same file: embedded packs share one image in the bundled content
    // folder.
    EXPECT_EQ(getPackImageFile("1c00593f-946f-4a05-8c3d-91bc2426d617", "Embedded"), embedded);

    getPresetsFolder().getChildFile("Pads").createDirectory();
    const auto pads = getPackImageFile("some-uuid", "Pads");
    // For an ordinary pack the folder is chosen by pack name, and the uuid doesn't appear in the
    // path. Asking for the file also creates it, as the next check shows.
    EXPECT_EQ(pads, getPresetsFolder().getChildFile("Pads").getChildFile("primary_image.png"));
    EXPECT_TRUE(pads.existsAsFile());
    const auto written = pads.getLastModificationTime();
    EXPECT_EQ(getPackImageFile("some-uuid", "Pads").getLastModificationTime(), written) << "kept once there";
}

TEST_F(PresetLoad, APackNameThatIsNoFolderNameWritesNothing)
{
    // The start-up jobs (preset rescan, favourites sync) write files of their own.
    ASSERT_TRUE(waitUntilNoJobs(*processor.getThreadPoolManager(), 10000));
    // Counts files and folders recursively, once the jobs are idle, so that any difference at the
    // end comes from the calls below.
    const auto before = folders.root().findChildFiles(juce::File::findFilesAndDirectories, true).size();
    // Covers climbing out of the folder, an absolute path, a separator inside the name, the parent
    // folder and an empty name. JUCE's getChildFile would resolve the first two to places outside
    // the presets folder.
    for (const char* name : {"../../x", "/tmp/x", "a/b", "..", ""})
    {
        SCOPED_TRACE(name);
        const auto file = getPackImageFile("some-uuid", name);
        EXPECT_FALSE(file.exists());
    }
    EXPECT_EQ(linesContaining(ScopedTestFolders::readLog(), "Pack image refused").size(), 5u);
    EXPECT_FALSE(folders.root().getChildFile("x").exists());
    EXPECT_FALSE(folders.root().getParentDirectory().getChildFile("x").exists());
    EXPECT_EQ(folders.root().findChildFiles(juce::File::findFilesAndDirectories, true).size(), before);
}

TEST_F(PresetLoad, EmbeddedContentIsCheckedAndWrittenOnlyIntoBundledContent)
{
    ASSERT_TRUE(processor.hasBundledContentManager());
    const char bytes[] = "RIFF fake wavetable";
    // The size includes the terminating zero, 20 bytes in all. The same size is used for the
    // hashed file and the comparison after the load, so the three agree.
    const auto data = QXVEmbeddedContent::encode(bytes, sizeof(bytes));
    auto tree = preset();
    auto bundle = QXVEmbeddedContent::getOrCreateBundle(tree);
    bundle.removeAllChildren(nullptr);
    // The bundle is a handle into the preset tree, so the items appended here are part of what
    // apply receives.
    const auto addItem = [&bundle, &data](const juce::String& uuid, const juce::String& filename)
    {
        juce::ValueTree item(QXVEmbeddedContent::wavetableType);
        item.setProperty("uuid", uuid, nullptr);
        item.setProperty("name", "Saw", nullptr);
        item.setProperty("filename", filename, nullptr);
        item.setProperty("data", data, nullptr);
        bundle.appendChild(item, nullptr);
    };
    const auto hashed = folders.root().getChildFile("hashed.bin");
    ASSERT_TRUE(hashed.replaceWithData(bytes, sizeof(bytes)));
    // The uuid is derived from a file with the same bytes as the item, so the accepted entry's id
    // matches its content.
    const auto uuid = juce::String(uuidFromFileHash(hashed));
    // The first four entries pair the good uuid with a bad file name, and the fifth pairs a good
    // file name with a bad uuid. The sixth is good in both, which gives one written file and five
    // skipped entries.
    addItem(uuid, "../../x.wav");
    addItem(uuid, "/tmp/x");
    addItem(uuid, "a/b.wav");
    addItem(uuid, "");
    addItem("../u5", "Saw.rz_table");
    addItem(uuid, "Saw.rz_table");
    const auto outside = folders.root().getParentDirectory();
    const auto before = outside.findChildFiles(juce::File::findFiles, false).size();

    apply(tree);

    const auto folder = getBundledContentFolder();
    const auto written = folder.findChildFiles(juce::File::findFiles, true);
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(written[0], folder.getChildFile(uuid).getChildFile("Saw.rz_table"));
    juce::MemoryBlock read;
    ASSERT_TRUE(written[0].loadFileAsData(read));
    EXPECT_EQ(read, juce::MemoryBlock(bytes, sizeof(bytes)));
    EXPECT_EQ(outside.findChildFiles(juce::File::findFiles, false).size(), before);
    // Another program may own a file at this path, so its existence alone isn't a failure. The
    // size must also equal that of the test data.
    EXPECT_FALSE(juce::File("/tmp/x").existsAsFile() && juce::File("/tmp/x").getSize() == sizeof(bytes));
    EXPECT_EQ(linesContaining(ScopedTestFolders::readLog(), "Invalid bundled content entry skipped").size(),
              5u);

    // A second load keeps the file that holds the item's bytes.
    const auto written0 = written[0].getLastModificationTime();
    apply(tree);
    EXPECT_EQ(written[0].getLastModificationTime(), written0);
    EXPECT_EQ(folder.findChildFiles(juce::File::findFiles, true).size(), 1);
}

TEST_F(PresetLoad, DatabasePresetsLoadFromTheirRecordsFile)
{
    auto tree = preset();
    section(tree, "Node_Properties")
        .getChildWithName("QXVTessalyNode_Main")
        .setProperty("Marker", "db", nullptr);
    QXVDBPreset record;
    record.uuid = "rec-uuid";
    record.name = "Glass";
    // A user's record: its file at its path, or by pack and name in the presets folder.
    record.factory = false;
    QXVDBPresetPack pack;
    pack.name = "Crystals";

    getPresetsFolder().getChildFile("Crystals").createDirectory();
    getPresetsFolder().getChildFile("Crystals/Glass.xml").replaceWithText(tree.toXmlString());
    actions().loadDatabasePresetFile(record, pack);
    EXPECT_EQ(node(52).nodeState["Marker"].toString(), "db");
    EXPECT_EQ(meta().name, "Glass");
    EXPECT_EQ(meta().uid, "rec-uuid");
    EXPECT_EQ(meta().pack, "Crystals");

    record.uuid = "gone-uuid";
    // The pack and name still point to the existing "Crystals/Glass.xml", yet the load reports a
    // missing file. A path that is set is therefore final, and the lookup by pack and name applies
    // to a record without one, as in the first load.
    record.path = folders.root().getChildFile("gone.xml").getFullPathName().toStdString();
    actions().loadDatabasePresetFile(record, pack);
    EXPECT_EQ(
        linesContaining(ScopedTestFolders::readLog(), "Database preset file not found: gone-uuid").size(),
        1u);
    // Neither a pack name that climbs out of the presets folder nor a path that isn't a full path
    // leads to a file. This load shares its uuid with the previous one, so the log was counted
    // before it.
    pack.name = "../escape";
    record.path = "content_folder";
    actions().loadDatabasePresetFile(record, pack);
    runMessageLoopFor(20);
    // Both failed loads count, and their issues are checked together after one run of the message
    // loop.
    EXPECT_EQ(issuesTitled("Unable to locate preset file").size(), 2u);
}

TEST_F(PresetLoad, FactoryPresetsLoadFromTheFactoryFolderByUuid)
{
    auto tree = preset();
    section(tree, "Node_Properties")
        .getChildWithName("QXVTessalyNode_Main")
        .setProperty("Marker", "factory", nullptr);
    QXVDBPreset record;
    record.uuid = "5f0c5f4e-2b6a-4c1e-9d3a-0a1b2c3d4e5f";
    record.name = "Glass";
    record.factory = true;
    QXVDBPresetPack pack;
    pack.name = "Crystals";
    // A file by pack and name in the presets folder is not the factory preset's.
    getPresetsFolder().getChildFile("Crystals").createDirectory();
    // A real copy is needed. Assigning the tree would share its data, and the "decoy" marker would
    // then end up in the factory file too.
    auto decoy = tree.createCopy();
    section(decoy, "Node_Properties")
        .getChildWithName("QXVTessalyNode_Main")
        .setProperty("Marker", "decoy", nullptr);
    getPresetsFolder().getChildFile("Crystals/Glass.xml").replaceWithText(decoy.toXmlString());

    // The factory file is found by the record's uuid as a folder name with a fixed file name
    // inside, so the preset's name and pack play no part in the path.
    const auto factoryFile = folders.productFolder()
                                 .getChildFile("Factory/Presets")
                                 .getChildFile(juce::String(record.uuid))
                                 .getChildFile("preset.xml");
    ASSERT_TRUE(factoryFile.getParentDirectory().createDirectory());
    factoryFile.replaceWithText(tree.toXmlString());
    actions().loadDatabasePresetFile(record, pack);
    // The marker tells which of the two files was read, since they differ in nothing else.
    EXPECT_EQ(node(52).nodeState["Marker"].toString(), "factory");
    EXPECT_EQ(meta().uid, juce::String(record.uuid));
    EXPECT_EQ(meta().pack, "Crystals");
}
