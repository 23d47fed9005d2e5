// Sub-presets on the product's engine: where they may be saved and what the
// file holds, loading with the module's own rules, stepping, the random
// choice, the listing, the menu and the user folder.

#include "TessalyAudioProcessor.h"
#include "constants/QXVMessageNames.h"
#include "core/QXVJuceCompat.h"
#include "core/QXVMenus.h"
#include "core/QXVSupportFolders.h"
#include "graph/QXVAudioGraphManager.h"
#include "graph/QXVProcessorNodeBase.h"
#include "managers/files/QXVPresetFiles.h"
#include "managers/modulation/QXVModulationManager.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/presets/QXVPresetManager.h"
#include "managers/session/QXVMessageManager.h"
#include "support/MessageLoop.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace tessaly::test;

namespace
{
// Both are fixed positions in this engine's numbering of modules and parameters, so a change to
// that numbering has to be followed here.
constexpr int delayModule = 57; // slot A's delay
constexpr int delayTime = 321;  // its "DelayTime"

// Records each message as its name and first value, for example "SUB_PRESET_SAVED delay". Tests
// run the message loop before they read the list, since delivery goes through it.
class SubPresetMessages : public QXVMessageListener
{
public:
    explicit SubPresetMessages(QXVProcessorInterface* processor) : QXVMessageListener(processor)
    {
        listenForMessage(QXVMessageNames::SUB_PRESET_SAVED);
        listenForMessage(QXVMessageNames::SUB_PRESET_LOAD_FINISHED);
    }
    void handleMessage(const QXVMessage* message) override
    {
        received.add(message->name + " " + message->value1.toString());
    }
    juce::StringArray received;
};

// Gives each test its own folders and a full engine. Tests that only ask which file was chosen
// pass recorder() as the load function and read `loaded`; the others load into the delay module
// and inspect its state.
class SubPresets : public ::testing::Test
{
protected:
    QXVSubPresetActions& actions() { return processor.getPresetManager()->getSubPresetActions(); }
    QXVModulationManager& modulation() { return *processor.getModulationManager(); }
    // The returned ValueTree shares its data with the node, so setting a property on it changes
    // the module itself. Take createCopy() for a snapshot.
    juce::ValueTree delayState() { return processor.getGraph()->getNode(delayModule)->nodeState; }
    juce::File userFile(const juce::String& name) { return getUserSubPresetsFolder("f").getChildFile(name); }

    std::vector<juce::String> issueTitles()
    {
        std::vector<juce::String> titles;
        for (const auto& issue : processor.getActionableIssueManager()->getIssues())
            titles.push_back(issue->getTitle());
        return titles;
    }
    size_t countIssues(const juce::String& title)
    {
        const auto titles = issueTitles();
        return static_cast<size_t>(std::count(titles.begin(), titles.end(), title));
    }
    // Returns the description of the first issue with this title, or an empty string if there is
    // none, so comparing it with a text also fails when nothing was reported.
    juce::String issueDescription(const juce::String& title)
    {
        for (const auto& issue : processor.getActionableIssueManager()->getIssues())
            if (issue->getTitle() == title)
                return issue->getDescription();
        return {};
    }
    // A file whose root names itself in "name", for the loaders that only record.
    void writeNamed(const juce::File& file)
    {
        // "User/bright pad.xml" is written as a Named element whose name is "bright pad", so a
        // recorded name tells which file was loaded.
        file.getParentDirectory().createDirectory();
        file.replaceWithText("<Named name=\"" + file.getFileNameWithoutExtension() + "\"/>");
    }
    // Stands in for a module's load function: it notes the name, leaves the engine alone and
    // reports success. It captures the fixture, so it must not be kept beyond the test.
    QXVSubPresetActions::LoadFunction recorder()
    {
        return [this](const juce::ValueTree& tree)
        {
            loaded.add(tree["name"].toString());
            return true;
        };
    }

    // The folders come first so that they exist before the engine is constructed and until it is
    // gone.
    ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    juce::StringArray loaded;
};
} // namespace

TEST_F(SubPresets, OnlyAFolderBelowAFolderNameIsASaveLocation)
{
    auto tree = actions().createSubPresetTree(delayModule, "Lead");
    EXPECT_TRUE(actions().saveSubPreset(tree, userFile("Lead.xml"), "f"));
    EXPECT_TRUE(userFile("Lead.xml").existsAsFile());
    // Exactly one folder has to lie between "f" and the file: directly in "f" is too shallow, and
    // User/x is too deep.
    EXPECT_FALSE(actions().saveSubPreset(tree, getSubPresetsSubfolder("f").getChildFile("Lead.xml"), "f"));
    EXPECT_FALSE(actions().saveSubPreset(tree, userFile("x").getChildFile("Lead.xml"), "f"));
    // A link in the path counts by where it leads.
    ASSERT_TRUE(folders.root().createSymbolicLink(getSubPresetsSubfolder("f").getChildFile("Link"), false));
    EXPECT_FALSE(
        actions().saveSubPreset(tree, getSubPresetsSubfolder("f").getChildFile("Link/Lead.xml"), "f"));
    // The link leads to the root folder, so a save that followed it would have put the file here.
    EXPECT_FALSE(folders.root().getChildFile("Lead.xml").exists());
    // ".." resolves before the comparison.
    EXPECT_FALSE(actions().saveSubPreset(tree, userFile("../../../Lead.xml"), "f"));
    // Four saves were refused by now, the two at the wrong depth, the one through the link and the
    // one with "..", yet one issue is queued.
    EXPECT_EQ(countIssues("Invalid preset location"), 1u) << "one queued issue per identity";
    EXPECT_EQ(issueDescription("Invalid preset location"),
              "Please select a valid location such as the \"User\" folder.");
}

TEST_F(SubPresets, NamesAreCheckedAfterTheLocation)
{
    auto tree = actions().createSubPresetTree(delayModule, "Lead");
    // Both the location and the name are wrong here, which shows the order of the two checks.
    EXPECT_FALSE(actions().saveSubPreset(tree, getSubPresetsSubfolder("f").getChildFile("   .xml"), "f"));
    EXPECT_EQ(countIssues("Invalid preset location"), 1u);
    EXPECT_EQ(countIssues("Empty preset name"), 0u) << "only the location is reported";

    // The location is valid now, so the name check is reached; a name made of spaces counts as
    // empty.
    EXPECT_FALSE(actions().saveSubPreset(tree, userFile("   .xml"), "f"));
    EXPECT_EQ(countIssues("Empty preset name"), 1u);
    EXPECT_EQ(issueDescription("Empty preset name"), "Enter a name for your preset, and try again.");

    // Both spellings are expected to give the same description, whichever character comes first in
    // the name.
    for (const char* name : {"a?*.xml", "a*?.xml"})
    {
        SCOPED_TRACE(name);
        EXPECT_FALSE(actions().saveSubPreset(tree, userFile(name), "f"));
        EXPECT_EQ(issueDescription("Invalid preset name"), "Preset names cannot contain \"?*\"");
    }
    EXPECT_FALSE(userFile("a?*.xml").exists());
}

TEST_F(SubPresets, TheSavedFileHoldsTheModuleWithoutItsBypassAndRoutings)
{
    // Gives the module a routing with bypass, skew and depth range set, and bypasses the module
    // too, so that there is something for the save to leave out.
    modulation().addModulation(delayTime, 0, false);
    modulation().setModBypass(delayTime, 0, true);
    modulation().setModRemapSkew(delayTime, 0, 0.5f);
    modulation().setDepthModRange(delayTime, 0, 0.3f);
    processor.getGraph()->setNodeBypassed(delayModule, true);
    // An ordinary property as the counterpart: it has to reach the file while the bypass and
    // routing properties do not.
    delayState().setProperty("DuckAmount", 0.7, nullptr);
    SubPresetMessages messages(&processor);

    auto tree = actions().createSubPresetTree(delayModule, "Lead");
    tree.appendChild(juce::ValueTree("Meta"), nullptr); // not first: saving moves it
    // The Meta appended above is empty, while the file's first child is expected to hold
    // PRODUCT_ID and VERSION.
    tree.removeChild(0, nullptr);
    ASSERT_TRUE(actions().saveSubPreset(tree, userFile("Lead.xml"), "delay"));
    runMessageLoopFor(20);
    EXPECT_EQ(messages.received, juce::StringArray("SUB_PRESET_SAVED delay"));
    EXPECT_EQ(tree.getChild(0).getType().toString(), "Meta") << "the caller's tree keeps the change";
    // The module's own state now names the sub-preset. The random choice reads this same property
    // to skip the one being held.
    EXPECT_EQ(delayState()["SubPresetName"].toString(), "Lead");

    // Read as raw bytes because JUCE's loadFileAsString drops a UTF-8 byte-order mark and would
    // hide what the next check looks for.
    juce::MemoryBlock bytes;
    ASSERT_TRUE(userFile("Lead.xml").loadFileAsData(bytes));
    const juce::String text(juce::CharPointer_UTF8(static_cast<const char*>(bytes.getData())),
                            bytes.getSize());
    EXPECT_TRUE(text.startsWith("<?xml")) << "no byte-order mark";
    EXPECT_TRUE(text.contains("\r\n"));
    // With all CR LF pairs removed, a line feed still present would be one without its carriage
    // return.
    EXPECT_EQ(text.replace("\r\n", "").indexOfChar('\n'), -1) << "every line ends in CR LF";

    const auto saved = juce::ValueTree::fromXml(text);
    EXPECT_EQ(saved.getType().toString(), "QXVNimbrelDelayNode");
    // Fetched by position, not by name, because Meta has to be the first child in the file.
    const auto meta = saved.getChild(0);
    EXPECT_EQ(meta.getType().toString(), "Meta");
    EXPECT_EQ(meta["PRODUCT_ID"].toString(), "tessaly");
    EXPECT_EQ(meta["VERSION"].toString(), "2.2.1");
    const auto props = saved.getChildWithName("Node_Properties");
    EXPECT_EQ(props["DuckAmount"].toString(), "0.7");
    EXPECT_EQ(props["SubPresetName"].toString(), "Lead");
    EXPECT_FALSE(props.hasProperty("Bypassed"));
    // Looks for each kind anywhere in the property name, so text before or after it does not hide
    // a routing property.
    for (int i = 0; i < props.getNumProperties(); ++i)
        for (const char* kind : {"ModAmount", "ModBypass", "ModBiPolar", "ModRemapSkew", "DepthModRange"})
            EXPECT_FALSE(props.getPropertyName(i).toString().contains(kind))
                << props.getPropertyName(i).toString();
    // Leaving out the routings must not take the parameter values along.
    EXPECT_TRUE(saved.getChildWithName("Parameters").getChildWithName("DelayTime").isValid());
}

TEST_F(SubPresets, AFailedWriteKeepsTheOldFile)
{
    auto tree = actions().createSubPresetTree(delayModule, "Lead");
    const auto file = userFile("Lead.xml");
    file.getParentDirectory().createDirectory();
    // The content need not be a sub-preset; it only has to be recognisable afterwards.
    file.replaceWithText("the old file");
    SubPresetMessages messages(&processor);

    // Files of this process may not grow past a few bytes for the save.
    rlimit previous{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    // By default a write beyond the limit raises SIGXFSZ, which ends the process. With the signal
    // ignored, the write fails with an error that the save can handle.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = previous;
    // Only the soft limit is lowered to 16 bytes. The hard limit stays, so the process may raise
    // the soft one again afterwards.
    limited.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    // The result is kept and checked later, because test output written to a file would fall under
    // the same limit.
    const bool saved = actions().saveSubPreset(tree, file, "f");
    ::setrlimit(RLIMIT_FSIZE, &previous);
    // The handler comes back only after the limit is lifted; the other way round, a write in
    // between could end the process.
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved);
    EXPECT_EQ(file.loadFileAsString(), "the old file");
    EXPECT_EQ(countIssues("Incorrect file permissions"), 1u);
    runMessageLoopFor(20);
    EXPECT_TRUE(messages.received.isEmpty());
    // The search does not ask to skip hidden files, so a temporary file starting with a dot would
    // be counted as well.
    EXPECT_EQ(file.getParentDirectory().findChildFiles(juce::File::findFiles, false, "*").size(), 1)
        << "no temporary file left";
}

TEST_F(SubPresets, LoadingKeepsTheModulesBypassAndItsRoutingsAmounts)
{
    // The file is written first, with DuckAmount 0.25 and no routing. What is set on the module
    // afterwards differs from it, so the checks below can tell a kept value from one taken from
    // the file.
    delayState().setProperty("DuckAmount", 0.25, nullptr);
    auto tree = actions().createSubPresetTree(delayModule, "Lead");
    ASSERT_TRUE(actions().saveSubPreset(tree, userFile("Lead.xml"), "f"));

    delayState().setProperty("DuckAmount", 0.9, nullptr);
    processor.getGraph()->setNodeBypassed(delayModule, true);
    modulation().addModulation(delayTime, 0, false);
    modulation().setModAmount(delayTime, 0, 0.6f);
    modulation().setModBiPolar(delayTime, 0, true);
    modulation().setDepthModRange(delayTime, 0, 0.3f);
    modulation().setModBypass(delayTime, 0, true);
    modulation().setModRemapSkew(delayTime, 0, 0.5f);
    processor.getParameterManager()->getParameter(delayTime)->setValue(0.9f);
    // Created after the save, and the expected list holds only the message of the load.
    SubPresetMessages messages(&processor);

    EXPECT_TRUE(actions().loadSubPreset(
        userFile("Lead.xml"), actions().getStandardSubPresetLoadFunction(delayModule), "delay", true));
    EXPECT_EQ(delayState()["DuckAmount"].toString(), "0.25");
    EXPECT_TRUE(processor.getGraph()->isNodeBypassed(delayModule)) << "stays bypassed";
    // The amount, polarity and depth range set on the module survive, although the file holds no
    // routing data. Bypass and skew, checked further down, go back to off and 0 instead.
    EXPECT_TRUE(qxv::compat::approximatelyEqual(modulation().getModAmount(delayTime, 0), 0.6f));
    EXPECT_TRUE(modulation().getModBiPolar(delayTime, 0));
    EXPECT_TRUE(qxv::compat::approximatelyEqual(modulation().getDepthModRange(delayTime, 0), 0.3f));
    EXPECT_FALSE(modulation().getModBypass(delayTime, 0)) << "bypass from the file";
    EXPECT_EQ(modulation().getModRemapSkew(delayTime, 0), 0.0f) << "skew from the file";
    // Shows only that the parameter moved away from the 0.9 set above, not which value it took.
    EXPECT_NE(processor.getParameterManager()->getParameter(delayTime)->getValue(), 0.9f) << "values applied";
    // The node must not stay marked as loading once loadSubPreset has returned.
    EXPECT_FALSE(processor.getGraph()->isNodeStateLoading(delayModule));
    runMessageLoopFor(20);
    EXPECT_EQ(messages.received, juce::StringArray("SUB_PRESET_LOAD_FINISHED delay"));
}

TEST_F(SubPresets, FilesThatAreNoSubPresetOfTheModuleChangeNothing)
{
    delayState().setProperty("DuckAmount", 0.9, nullptr);
    // A plain assignment would share the node's data and equal it whatever happened; only a copy
    // can show a change.
    const auto before = delayState().createCopy();
    const auto load = actions().getStandardSubPresetLoadFunction(delayModule);
    SubPresetMessages messages(&processor);

    const auto notXml = userFile("Broken.xml");
    notXml.getParentDirectory().createDirectory();
    notXml.replaceWithText("not xml at all");
    const auto otherKind = userFile("Chorus.xml");
    // A well-formed tree of module 56, so it passes the parser and is refused for its kind, as the
    // log line below tells.
    otherKind.replaceWithText(actions().createSubPresetTree(56, "Chorus").toXmlString());
    const auto entities = userFile("Entities.xml");
    // The root has the delay's own class name, so the kind is not the reason for refusal; the log
    // lists it as a parse failure, like the file that is not XML.
    entities.replaceWithText(
        "<!DOCTYPE a [<!ENTITY e \"x\">]><QXVNimbrelDelayNode>&e;</QXVNimbrelDelayNode>");

    EXPECT_FALSE(actions().loadSubPreset(notXml, load, "delay", true));
    EXPECT_FALSE(actions().loadSubPreset(otherKind, load, "delay", true));
    EXPECT_FALSE(actions().loadSubPreset(entities, load, "delay", true));
    EXPECT_FALSE(actions().loadSubPreset(userFile("Missing.xml"), load, "delay", true));
    const auto log = ScopedTestFolders::readLog();
    EXPECT_EQ(linesContaining(log, "Failed to parse sub-preset: " + notXml.getFullPathName()).size(), 1u);
    EXPECT_EQ(linesContaining(log, "Sub-preset of another kind: " + otherKind.getFullPathName()).size(), 1u);
    EXPECT_EQ(linesContaining(log, "Failed to parse sub-preset: " + entities.getFullPathName()).size(), 1u);
    EXPECT_TRUE(delayState().isEquivalentTo(before));
    runMessageLoopFor(20);
    // A refused file sends no finished message either.
    EXPECT_TRUE(messages.received.isEmpty());
}

TEST_F(SubPresets, ATreeWithoutNodePropertiesKeepsTheNodeStateAndTakesTheValues)
{
    delayState().setProperty("DuckAmount", 0.9, nullptr);
    auto tree = actions().createSubPresetTree(delayModule, "Lead");
    tree.removeChild(tree.getChildWithName("Node_Properties"), nullptr);
    // The handles returned along this chain share their data with `tree`, so the property is
    // changed in the tree itself.
    tree.getChildWithName("Parameters")
        .getChildWithName("DelayTime")
        .setProperty("mapped_value", 0.0, nullptr);
    processor.getParameterManager()->getParameter(delayTime)->setValue(0.9f);

    // Calls the load function on a tree in memory, without a file and without loadSubPreset around
    // it.
    EXPECT_TRUE(actions().getStandardSubPresetLoadFunction(delayModule)(tree));
    EXPECT_EQ(delayState()["DuckAmount"].toString(), "0.9");
    EXPECT_NE(processor.getParameterManager()->getParameter(delayTime)->getValue(), 0.9f);
}

// A rack preset keeps each slot's module tree under the name "Node_Settings":
// the standard load refuses that root, and takes the tree once it carries the
// module's class name again.
TEST_F(SubPresets, AModuleTreeKeptUnderAnotherNameLoadsAsTheModulesOwn)
{
    delayState().setProperty("DuckAmount", 0.25, nullptr);
    processor.getParameterManager()->getParameter(delayTime)->setValue(0.2f);
    // A tree cannot be renamed after it is made, so the contents are copied below a new root with
    // the other name.
    juce::ValueTree kept("Node_Settings");
    kept.copyPropertiesAndChildrenFrom(actions().createSubPresetTree(delayModule, "Lead"), nullptr);
    // Moves the module away from the kept values, 0.25 to 0.9 here and 0.2 to 0.9 for the delay
    // time, so that a successful load can be seen.
    delayState().setProperty("DuckAmount", 0.9, nullptr);
    processor.getParameterManager()->getParameter(delayTime)->setValue(0.9f);
    const auto before = delayState().createCopy();
    const auto load = actions().getStandardSubPresetLoadFunction(delayModule);

    EXPECT_FALSE(load(kept));
    EXPECT_TRUE(delayState().isEquivalentTo(before));

    const auto tree = actions().asModuleSubPresetTree(kept, delayModule);
    EXPECT_EQ(tree.getType().toString(), "QXVNimbrelDelayNode");
    EXPECT_TRUE(kept.hasType("Node_Settings")) << "the kept tree itself is left as it was";
    EXPECT_TRUE(load(tree));
    EXPECT_EQ(delayState()["DuckAmount"].toString(), "0.25");
    EXPECT_EQ(delayState()["SubPresetName"].toString(), "Lead");
    // The tolerance leaves room for rounding, as the value has been stored in the tree and read
    // back.
    EXPECT_NEAR(processor.getParameterManager()->getParameter(delayTime)->getValue(), 0.2f, 1.0e-4f);

    EXPECT_FALSE(actions().asModuleSubPresetTree({}, delayModule).isValid()) << "nothing kept";
    EXPECT_FALSE(actions().asModuleSubPresetTree(kept, 100000).isValid()) << "no such module";
}

TEST_F(SubPresets, SteppingWrapsAroundTheListedFiles)
{
    for (const char* path : {"User/A.xml", "User/B.xml", "Factory/C.xml"})
        writeNamed(getSubPresetsSubfolder("f").getChildFile(path));
    writeNamed(getSubPresetsSubfolder("f").getChildFile("Top.xml")); // not listed
    ASSERT_EQ(listSubPresetFiles("f").size(), 3);
    EXPECT_EQ(juce::File(listSubPresetFiles("f")[0]).getFileName(), "C.xml") << "Factory before User";

    // The list is C, A, B at positions 0, 1, 2. "b" matches B whatever its case, and 2 + 1 wraps
    // to 0, which is C. From C, one step back wraps to B. An unknown name stepping forward gives
    // the first file, C, and A steps to B.
    actions().loadAdjacentSubPreset("f", "b", recorder(), "f", 1);       // from the last
    actions().loadAdjacentSubPreset("f", "C", recorder(), "f", -1);      // from the first
    actions().loadAdjacentSubPreset("f", "unknown", recorder(), "f", 1); // not found
    actions().loadAdjacentSubPreset("f", "A", recorder(), "f", 1);
    EXPECT_EQ(loaded, juce::StringArray({"C", "B", "C", "B"}));
    // With no files to step through, the call reports false instead of loading something.
    EXPECT_FALSE(actions().loadAdjacentSubPreset("empty", "A", recorder(), "f", 1));
}

TEST_F(SubPresets, TheRandomChoiceSkipsTheUsersDefaultAndTheHeldSubPreset)
{
    for (const char* path : {"User/Default.xml", "User/Held.xml"})
        writeNamed(getSubPresetsSubfolder("f").getChildFile(path));
    // Differs in case from Held.xml and still has to match it. With the user's Default skipped
    // too, no candidate is left and the call returns false.
    delayState().setProperty("SubPresetName", "held", nullptr);
    EXPECT_FALSE(actions().loadRandomSubPreset("f", recorder(), "f", delayModule));
    EXPECT_TRUE(loaded.isEmpty());

    writeNamed(getSubPresetsSubfolder("f").getChildFile("User/Other.xml"));
    writeNamed(getSubPresetsSubfolder("f").getChildFile("Factory/Default.xml")); // not the user's
    // If both candidates are equally likely, 40 draws miss one of them with a chance of 2 ×
    // (1/2)^40, about 2 in a million million.
    for (int i = 0; i < 40; ++i)
        EXPECT_TRUE(actions().loadRandomSubPreset("f", recorder(), "f", delayModule));
    // Removing duplicates and sorting makes the check independent of the draws. Both Default files
    // record the same name, so it is the first call above, which found nothing to load, that shows
    // the user's one is skipped.
    loaded.removeDuplicates(false);
    loaded.sort(false);
    EXPECT_EQ(loaded, juce::StringArray({"Default", "Other"}));

    loaded.clear();
    // Module -1 holds no sub-preset, so Held joins Other and the factory Default. With three
    // equally likely candidates, 40 draws miss it with a chance of (2/3)^40, about 1 in 11
    // million.
    for (int i = 0; i < 40; ++i)
        actions().loadRandomSubPreset("f", recorder(), "f", -1);
    EXPECT_TRUE(loaded.contains("Held")) << "no module holds a name";
}

TEST_F(SubPresets, HiddenFilesAndLinksAreNeverListed)
{
    const auto base = getSubPresetsSubfolder("f");
    writeNamed(base.getChildFile("User/Kept.xml"));
    // It ends in ".xml" like a real preset, so only the leading dot can keep it out.
    writeNamed(base.getChildFile("User/.Kept.xml12345.tmp.xml")); // a leftover temporary file
    const auto outside = folders.root().getChildFile("outside");
    writeNamed(outside.getChildFile("Stolen.xml"));
    writeNamed(outside.getChildFile("Deeper/Stolen2.xml"));
    // The link is created at the path given as the argument and points to `outside`. Followed, it
    // would look like a further folder beside User, with presets of its own.
    ASSERT_TRUE(outside.createSymbolicLink(base.getChildFile("Linked"), false));
    ASSERT_TRUE(
        outside.getChildFile("Stolen.xml").createSymbolicLink(base.getChildFile("User/Link.xml"), false));

    const auto files = listSubPresetFiles("f");
    ASSERT_EQ(files.size(), 1) << files.joinIntoString(", ");
    EXPECT_EQ(juce::File(files[0]).getFileName(), "Kept.xml");
    // The linked folder is missing from the folder list as well, not only its files from the file
    // list.
    EXPECT_EQ(listSubPresetFolders("f"), juce::StringArray(base.getChildFile("User").getFullPathName()));
}

// Files named ".XML" or ".Xml" are preset files as well: listed, stepped
// through and offered in the menu; other files are not.
TEST_F(SubPresets, FilesEndingInXmlInAnyLetterCaseAreListed)
{
    const auto base = getSubPresetsSubfolder("f");
    for (const char* path : {"Top.XML", "User/A.xml", "User/B.XML", "User/C.Xml", "User/D.txt"})
        writeNamed(base.getChildFile(path));
    juce::StringArray names;
    for (const auto& path : listSubPresetFiles("f"))
        names.add(juce::File(path).getFileName());
    // Top.XML lies directly in the base folder, which this listing leaves out; findPresetFilesIn
    // below includes it. The text file is in neither.
    EXPECT_EQ(names, (juce::StringArray{"A.xml", "B.XML", "C.Xml"}));
    names.clear();
    for (const auto& path : findPresetFilesIn(base))
        names.add(juce::File(path).getFileName());
    EXPECT_EQ(names, (juce::StringArray{"A.xml", "B.XML", "C.Xml", "Top.XML"}));

    actions().loadAdjacentSubPreset("f", "A", recorder(), "f", 1);
    EXPECT_EQ(loaded, juce::StringArray("B"));

    // Filled by buildSubPresetMenu: maps the menu's item ids to the files they stand for.
    std::map<int, juce::String> files;
    int showUserFolder = 0;
    const auto items = QXVMenus::describe(actions().buildSubPresetMenu("f", "A", files, showUserFolder));
    // Ends the test here if there are fewer items, since the lines below index the first two.
    ASSERT_GE(items.size(), 2u);
    EXPECT_EQ(items[0].text, "Top");
    EXPECT_EQ(items[1].text, "User");
    EXPECT_EQ(items[1].subMenu.size(), 3u);
    // One file at the top and three in User, so the menu, unlike stepping, offers the top-level
    // file too.
    EXPECT_EQ(files.size(), 4u);
}

TEST_F(SubPresets, TheUserFolderIsFoundWhateverItsCase)
{
    for (const char* name : {"User", "user", "USER"})
        EXPECT_TRUE(QXVSubPresetActions::hasUserFolder({"/a/Factory", juce::String("/a/") + name})) << name;
    // The whole folder name is compared, so "Users" is not taken for the user folder.
    EXPECT_FALSE(QXVSubPresetActions::hasUserFolder({"/a/Users", "/a/Factory"}));
    EXPECT_FALSE(QXVSubPresetActions::hasUserFolder({}));
}

TEST_F(SubPresets, TheMenuListsFilesFoldersAndTheUserFolder)
{
    const auto base = getSubPresetsSubfolder("f");
    writeNamed(base.getChildFile("top level.xml"));
    writeNamed(base.getChildFile("User/my lead.xml"));
    writeNamed(base.getChildFile("Factory/bright pad.xml"));
    writeNamed(base.getChildFile("Factory/deep/warm bass.xml"));

    std::map<int, juce::String> files;
    int showUserFolder = 0;
    // The current name differs in case from "my lead.xml", and its entry still has to be found for
    // the tick.
    auto menu = actions().buildSubPresetMenu("f", "MY LEAD", files, showUserFolder);
    juce::StringArray top;
    // This iterator does not descend into submenus by default, so the Factory submenu gets one of
    // its own below.
    juce::PopupMenu::MenuItemIterator items(menu);
    std::vector<juce::PopupMenu::Item> all;
    while (items.next())
        all.push_back(items.getItem());
    for (const auto& item : all)
        top.add(item.text);
    EXPECT_EQ(top, juce::StringArray({"Top Level", "Factory", "User", "", "Show user folder"}));
    ASSERT_NE(all[1].subMenu, nullptr);
    juce::StringArray factory;
    juce::PopupMenu::MenuItemIterator inFactory(*all[1].subMenu);
    while (inFactory.next())
        factory.add(inFactory.getItem().text);
    // The file in Factory/deep appears directly under Factory; deeper folders get no submenu of
    // their own.
    EXPECT_EQ(factory, juce::StringArray({"Bright Pad", "Warm Bass"}));
    EXPECT_FALSE(all[1].isTicked);
    EXPECT_TRUE(all[2].isTicked) << "the folder of the ticked entry";
    EXPECT_EQ(files.size(), 4u);
    // The four files take the ids before it, and the folder entry gets the next one, 4 + 1 = 5.
    EXPECT_EQ(showUserFolder, 5);

    // Id 2 is the second file in menu order, after "Top Level": bright pad.
    actions().handleSubPresetMenuResult(2, "f", recorder(), files, showUserFolder);
    EXPECT_EQ(loaded, juce::StringArray("bright pad"));
    // JUCE returns 0 when a menu is dismissed without a choice, so nothing more may be loaded.
    actions().handleSubPresetMenuResult(0, "f", recorder(), files, showUserFolder);
    EXPECT_EQ(loaded.size(), 1);
}

TEST_F(SubPresets, FoldersAreRevealedAsOneArgumentWithoutAShell)
{
    // A fake xdg-open on PATH writes out its arguments.
    const auto bin = folders.root().getChildFile("bin");
    bin.createDirectory();
    const auto record = folders.root().getChildFile("arguments.txt");
    const auto script = bin.getChildFile("xdg-open");
    // Writes the number of arguments and the first argument on separate lines. A path split at its
    // space would give a count other than 1.
    script.replaceWithText("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" + record.getFullPathName() + "'\n",
                           false, false, "\n");
    script.setExecutePermission(true);
    // Placed in front of the existing PATH, so this program is found before an installed one.
    ScopedEnvironmentVariable path("PATH", bin.getFullPathName() + ":" +
                                               juce::SystemStats::getEnvironmentVariable("PATH", ""));
    // A desktop program is started only with a display named; the fake needs none.
    ScopedEnvironmentVariable display("DISPLAY", ":0");

    // The name holds a space, a semicolon and a command substitution. A shell given this path
    // unquoted would split it and run the part that creates "x".
    const auto odd = folders.root().getChildFile("a b;$(touch x)").getChildFile("User");
    odd.createDirectory();
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    // A file "x" made by such a command would land in the current folder, which is where the last
    // check looks for it.
    folders.root().setAsCurrentWorkingDirectory();
    // Of the two folders only the one named User may be opened, so the recorded path also checks
    // the selection.
    QXVSubPresetActions::revealUserFolder({odd.getFullPathName(), "/elsewhere/Factory"});
    // The script runs as a separate process, so the test has to wait for it. The size is checked
    // too, because the shell creates the output file before anything is written to it.
    ASSERT_TRUE(dispatchUntil([&] { return record.existsAsFile() && record.getSize() > 0; }, 5000));
    cwd.setAsCurrentWorkingDirectory();

    juce::StringArray lines;
    lines.addLines(record.loadFileAsString());
    lines.removeEmptyStrings();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], "1");
    EXPECT_EQ(lines[1], odd.getFullPathName());
    EXPECT_FALSE(folders.root().getChildFile("x").exists());
}

TEST_F(SubPresets, CopyingANodeTakesItsSettingsAndValuesThroughTheSubPresetPath)
{
    auto* graph = processor.getGraph();
    auto* source = graph->getNode(delayModule);
    // Module 57 + 13 = 70. The check on the next line makes sure that both are the same kind of
    // module.
    auto* target = graph->getNode(delayModule + 13); // slot B's delay
    ASSERT_EQ(source->nodeType, target->nodeType);
    source->nodeState.setProperty("DuckAmount", 0.4, nullptr);
    source->nodeState.setProperty("SubPresetName", "Echoes", nullptr);
    processor.getParameterManager()->getParameter(delayTime)->setValue(0.3f);
    // Only the target is bypassed, so its bypass being on after the copy means that the source's
    // state did not replace it.
    graph->setNodeBypassed(target->moduleNumber, true);

    ASSERT_TRUE(target->copyStateFrom(source));
    EXPECT_EQ(target->nodeState["DuckAmount"].toString(), "0.4");
    EXPECT_EQ(target->nodeState["SubPresetName"].toString(), "Echoes");
    EXPECT_TRUE(graph->isNodeBypassed(target->moduleNumber)) << "the target keeps its bypass";
    // DelayTime is the fourth parameter of the module, at index 3; the name is checked before its
    // value is compared.
    const auto* copied = processor.getParameterManager()->getModuleParameters(target->moduleNumber)[3];
    EXPECT_EQ(copied->getLocalName(), "DelayTime");
    EXPECT_FLOAT_EQ(copied->getPlainValue(),
                    processor.getParameterManager()->getParameter(delayTime)->getPlainValue());
}
