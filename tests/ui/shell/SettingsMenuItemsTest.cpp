/*
 * Checks single entries of the settings popup menu, from toggles and developer entries to
 * sub-preset actions, and the order in which two top bars list them. start() builds a new instance
 * and menu over a settings file with given attributes, so a test calls it again to switch
 * developer mode or the wrapper type. Items are chosen by label and judged by what they leave in
 * the settings, the settings file, the module state, the issue list and the message bus. File
 * choosers, program starts and popups opened by a top bar are caught by test hooks, which lets a
 * test answer them when it likes, even after the menu or editor has gone.
 */
#include "ui/UiTestSupport.h"

#include "constants/QXVMessageNames.h"
#include "constants/QXVSettingsKeys.h"
#include "core/QXVFileChoosers.h"
#include "core/QXVMenus.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "managers/library/QXVInstallDefaultContentJob.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/notices/QXVIssues.h"
#include "managers/presets/QXVPresetManager.h"
#include "managers/presets/QXVSubPresetActions.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "support/BareProcessor.h"
#include "support/RecordedStarts.h"
#include "ui/MenuHook.h"
#include "ui/shell/QXVGlobalSettingsPopupMenu.h"
#include "ui/shell/QXVTessalyMainView.h"
#include "ui/shell/QXVTopBar.h"

#include <QXVBinaryData.h>

#include <vector>

using namespace tessaly::test::ui;
using tessaly::test::RecordedStarts;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;
using tessaly::test::ScopedWrapperType;

namespace
{
// The module whose sub-presets are saved and loaded here. Module 61 serves as the foreign one in
// the initialising test.
constexpr int testModule = 60;
const juce::String testKind = "Menu Test Kind";

class SettingsMenuItems : public ::testing::Test
{
protected:
    // The plain case, without developer mode. Tests that need other attributes call start() again.
    void SetUp() override { start(""); }
    void TearDown() override
    {
        menu.reset();
        instance.reset();
    }

    // A new instance (fades counted) over a settings file with the attributes;
    // the site and the back-end point at a closed local port.
    void start(const juce::String& settingsAttributes)
    {
        // The old menu and instance go before the settings file is rewritten, and the new instance
        // is built after it, so that it starts from these attributes. Pointers and references into
        // the old instance are invalid after this call.
        menu.reset();
        instance.reset();
        writeSettingsFile("SITE_URL=\"http://127.0.0.1:9\" BACKEND_URL=\"http://127.0.0.1:9\" " +
                          settingsAttributes);
        auto owned = std::make_unique<CountingProcessor>();
        // Taken before ownership moves into the instance. It does not own the processor and holds
        // until the next start() or TearDown().
        counting = owned.get();
        instance = std::make_unique<Instance>(std::move(owned));
        menu = std::make_unique<QXVGlobalSettingsPopupMenu>(pi());
        menu->setOwnerComponent(&owner);
    }
    QXVProcessorInterface* pi() { return instance->processor.get(); }
    QXVGlobalInfo& settings() { return instance->settings(); }
    QXVSubPresetActions& subPresets() { return pi()->getPresetManager()->getSubPresetActions(); }
    juce::ValueTree moduleState() { return pi()->getAudioGraphManager()->getNodeStateTree(testModule); }

    std::vector<QXVMenus::Item> shown()
    {
        // Refreshes the ticks first, so that values written straight to the settings are shown
        // too.
        menu->_updateTickedItems();
        return QXVMenus::describe(*menu);
    }
    bool has(const juce::String& text)
    {
        const auto items = shown();
        return QXVMenus::findItem(items, text) != nullptr;
    }
    bool ticked(const juce::String& text)
    {
        const auto items = shown();
        const auto* found = QXVMenus::findItem(items, text);
        // A missing item fails the test here and then counts as not ticked, so an EXPECT_FALSE on
        // the result cannot hide it.
        EXPECT_NE(found, nullptr) << text;
        return found != nullptr && found->ticked;
    }
    void choose(const juce::String& text)
    {
        const auto items = shown();
        const auto* found = QXVMenus::findItem(items, text);
        // Leaves only this helper on failure; the test itself goes on.
        ASSERT_NE(found, nullptr) << text;
        EXPECT_TRUE(menu->runItem(found->id));
    }
    // Returns shared pointers, so an issue found here can still be used after the manager has
    // dropped it.
    std::vector<std::shared_ptr<QXVIssues::IssueBase>> issuesTitled(const juce::String& title)
    {
        std::vector<std::shared_ptr<QXVIssues::IssueBase>> found;
        for (const auto& issue : pi()->getActionableIssueManager()->getIssues())
            if (issue->getTitle() == title)
                found.push_back(issue);
        return found;
    }
    void clearIssues()
    {
        for (const auto& issue : pi()->getActionableIssueManager()->getIssues())
            pi()->getActionableIssueManager()->removeIssue(issue);
    }
    // A sub-preset of the test module whose loading sets its "SubPresetName" to the name.
    void writeSubPreset(const juce::File& file, const juce::String& name)
    {
        // The tree is made from the module's current state and saved under the given name. Folders
        // on the way to the file are created, so callers can name nested paths.
        auto tree = subPresets().createSubPresetTree(testModule, name);
        ASSERT_TRUE(file.getParentDirectory().createDirectory());
        ASSERT_TRUE(tree.createXml()->writeTo(file));
    }

    // Declared before the instance and the menu, and therefore destroyed after them. The owner
    // component likewise outlives the menu that refers to it.
    ScopedTestFolders folders;
    juce::Component owner;
    CountingProcessor* counting = nullptr;
    std::unique_ptr<Instance> instance;
    std::unique_ptr<QXVGlobalSettingsPopupMenu> menu;
};

// One line for a whole menu level: "-" for a separator, " >" after the name of a submenu.
juce::String texts(const std::vector<QXVMenus::Item>& items)
{
    juce::StringArray all;
    for (const auto& item : items)
        all.add(item.separator ? juce::String("-") : item.hasSubMenu ? item.text + " >" : item.text);
    return all.joinIntoString(", ");
}
} // namespace

TEST_F(SettingsMenuItems, TheTogglesReadTheirDefaultsAndStoreTheirNegation)
{
    RecordingBusListener bus(pi(), {QXVMessageNames::ENABLE_OPEN_GL_CHANGED});
    menu->addItem(menu->_createEmbedSessionContentItem());
    menu->addItem(menu->_createEmbedPresetContentItem());
    menu->addEnableOpenGLItem();

    const struct
    {
        const char* item;
        const char* key;
        // The first two columns pick the item and its key; storedAfter must match in type as well
        // as in value. The embed items store booleans, the OpenGL item the integers 0 and 1.
        juce::var stored; // void: nothing stored
        bool tickedBefore;
        juce::var storedAfter;
    } cases[] = {
        {"Embed session content", "SHOULD_BUNDLE_SESSION_CONTENT", {}, true, false},
        {"Embed session content", "SHOULD_BUNDLE_SESSION_CONTENT", false, false, true},
        {"Embed preset content", "SHOULD_BUNDLE_PRESET_CONTENT", {}, true, false},
        {"Enable OpenGL", "ENABLE_OPEN_GL", {}, false, 1},
        {"Enable OpenGL", "ENABLE_OPEN_GL", 2, false, 1},
        {"Enable OpenGL", "ENABLE_OPEN_GL", 1, true, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.item) + " stored " + c.stored.toString());
        // A void value makes the item fall back to its default: ticked for the embed items, not
        // ticked for OpenGL. An OpenGL value of 2 counts as off too, so the choice makes it 1.
        settings().setProperty(c.key, c.stored);
        EXPECT_EQ(ticked(c.item), c.tickedBefore);
        choose(c.item);
        const auto after = settings().getProperty(c.key, {});
        EXPECT_TRUE(after == c.storedAfter) << after.toString();
        // A var holding 1 equals one holding true, so the type needs its own check.
        EXPECT_EQ(after.isBool(), c.storedAfter.isBool());
        EXPECT_EQ(ticked(c.item), !c.tickedBefore);
        // In the file a boolean appears as "1" or "0", the same text as the integers, so the type
        // can only be told apart in memory.
        EXPECT_EQ(storedAttribute(c.key).value_or("none"),
                  c.storedAfter.isBool() ? juce::String(static_cast<bool>(c.storedAfter) ? "1" : "0")
                                         : c.storedAfter.toString())
            << "written to the settings file";
    }
    runMessageLoopFor(20);
    // Three of the six cases are OpenGL choices; the embed items send nothing on this message.
    EXPECT_EQ(bus.messages.size(), 3u) << "one per OpenGL choice";
}

TEST_F(SettingsMenuItems, TheEnvironmentChoiceChangesOnlyWhatDiffers)
{
    start("DEV_FEATURES_MODE=\"1\" POINT_TO_STAGING=\"1\"");
    menu->addDevEnvironmentSubMenu();
    const juce::Identifier key("POINT_TO_STAGING");
    // Compared after choosing the environment already in force, which must not rewrite the file.
    const auto before = settingsFile().getLastModificationTime();
    EXPECT_TRUE(ticked("Staging"));
    EXPECT_FALSE(ticked("Production"));
    choose("Staging");
    EXPECT_TRUE(settings().getBool(key, false));
    EXPECT_EQ(settingsFile().getLastModificationTime(), before) << "nothing written";

    choose("Production");
    // The fallback is true, so false shows that a value was stored and not that the key is
    // missing.
    EXPECT_FALSE(settings().getBool(key, true));
    EXPECT_FALSE(ticked("Staging"));
    EXPECT_TRUE(ticked("Production"));
    // A second choice of the same environment leaves it in force; the items are alternatives, not
    // toggles.
    choose("Production");
    EXPECT_FALSE(settings().getBool(key, true));

    settings().setProperty(key, {});
    EXPECT_TRUE(ticked("Production")) << "no value: production";
    // Without developer mode the same call adds nothing, not even an empty submenu.
    start("");
    menu->addDevEnvironmentSubMenu();
    EXPECT_EQ(menu->getNumItems(), 0) << "developer mode only";
}

TEST_F(SettingsMenuItems, TheManualIsOfferedForReleasedVersionsOnly)
{
    // A major version of 0 gets no manual, with or without further parts. "10.0" makes sure that a
    // two-digit major version is not taken for a low one.
    EXPECT_FALSE(QXVGlobalSettingsPopupMenu::offersManual("0.9.4r2"));
    EXPECT_FALSE(QXVGlobalSettingsPopupMenu::offersManual("0"));
    EXPECT_TRUE(QXVGlobalSettingsPopupMenu::offersManual("2.2.1r10"));
    EXPECT_TRUE(QXVGlobalSettingsPopupMenu::offersManual("10.0"));
    // This builder adds its item to the menu itself, unlike those whose result is passed to
    // addItem().
    menu->_createViewManualItem();
    EXPECT_TRUE(has("View manual")) << "this build's version";
}

TEST_F(SettingsMenuItems, AModuleInitialisesFromItsDefaultOrSaysWhyNot)
{
    RecordingBusListener bus(pi(), {QXVMessageNames::SUB_PRESET_LOAD_FINISHED});
    menu->addInitializeSubPresetItem(testKind, testModule);
    const auto userFolder = getUserSubPresetsFolder(testKind);
    const auto file = userFolder.getChildFile("DEFAULT.xml");
    // Well formed and a real sub-preset, but made for module 61, so it gets past reading and is
    // turned down only when module 60 should load it.
    const auto otherModule = subPresets().createSubPresetTree(61, "other").createXml()->toString();

    const struct
    {
        // Each case leaves something different at the path of DEFAULT.xml, and all of them must
        // end in the same issue. Only the last one gets as far as a fade.
        const char* name;
        std::function<void()> make;
        bool readable = false; // read, then refused by the module: faded out and back in
    } broken[] = {
        {"missing", [&] { file.deleteRecursively(); }},
        {"a folder",
         [&]
         {
             // Each maker removes what the case before it left, be it a file or a folder, so the
             // order of the cases does not matter.
             file.deleteRecursively();
             file.createDirectory();
         }},
        {"not well formed",
         [&]
         {
             file.deleteRecursively();
             file.replaceWithText("<QXVNode><Meta></QXVNode");
         }},
        {"a declaration",
         [&]
         {
             file.deleteRecursively();
             // Well-formed XML, but with a document type and an entity of its own; the test
             // expects it to be treated as unreadable.
             file.replaceWithText("<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>");
         }},
        {"another module's",
         [&]
         {
             file.deleteRecursively();
             file.replaceWithText(otherModule);
         },
         true},
    };
    for (const auto& c : broken)
    {
        SCOPED_TRACE(c.name);
        c.make();
        // A marker: if any part of a refused file were applied, the name would no longer be
        // "held".
        moduleState().setProperty("SubPresetName", "held", nullptr);
        // The counters run on across the cases, so each one is judged by its difference.
        const int fadesBefore = counting->fadeOuts;
        choose("Initialize preset");
        const auto issues = issuesTitled("Default preset not found");
        ASSERT_EQ(issues.size(), 1u);
        EXPECT_EQ(issues[0]->getDescription(), "Missing \"DEFAULT\" preset in the User folder.");
        EXPECT_EQ(issues[0]->getQuestion(), "Please save a \"DEFAULT\" preset and try again.");
        EXPECT_EQ(moduleState()["SubPresetName"].toString(), "held") << "nothing applied";
        // Each fade-out needs its fade-in on the failing path too, or the output would stay faded
        // out.
        EXPECT_EQ(counting->fadeOuts, counting->fadeIns) << "no fade left held";
        EXPECT_EQ(counting->fadeOuts, fadesBefore + (c.readable ? 1 : 0))
            << "no fade for a file that is not read";
        // The next case again expects exactly one issue with this title.
        clearIssues();
    }
    runMessageLoopFor(20);
    // Five failed attempts must not announce a finished load.
    EXPECT_TRUE(bus.messages.empty());

    file.deleteRecursively();
    // The file carries the name "initial", so the change from "held" shows that its contents
    // reached the module.
    writeSubPreset(file, "initial");
    moduleState().setProperty("SubPresetName", "held", nullptr);
    choose("Initialize preset");
    EXPECT_EQ(moduleState()["SubPresetName"].toString(), "initial");
    // One fade from the refused file of the other module and one from this load.
    EXPECT_EQ(counting->fadeOuts, 2);
    EXPECT_EQ(counting->fadeIns, 2);
    EXPECT_TRUE(issuesTitled("Default preset not found").empty());
    runMessageLoopFor(20);
    ASSERT_EQ(bus.messages.size(), 1u);
    EXPECT_EQ(bus.messages[0].value1.toString(), testKind);
}

TEST_F(SettingsMenuItems, InstallingFactoryPacksQueuesOneJob)
{
    const auto installJobs = [&]
    {
        int n = 0;
        pi()->getThreadPoolManager()->anyJob(
            [&n](const QXVThreadPoolJobBase& job)
            {
                n += dynamic_cast<const QXVInstallDefaultContentJob*>(&job) != nullptr ? 1 : 0;
                // Returning false even for a match keeps anyJob() going, so that the jobs are
                // counted and not just found.
                return false;
            });
        return n;
    };
    // The new instance may have queued such a job itself, so the check is for one more, not for
    // one.
    const int before = installJobs();
    menu->addItem(menu->_createInstallFactoryPacksItem());
    choose("Install factory packs");
    EXPECT_EQ(installJobs(), before + 1);
    // Lets the queued work finish before the test takes the instance and its folders down.
    EXPECT_TRUE(tessaly::test::dispatchUntil([&] { return installJobs() == 0; }, 10000));
}

TEST_F(SettingsMenuItems, TheStandaloneTestSampleItemsExistOnlyInTheStandaloneProgram)
{
    std::vector<QXVFileChoosers::Request> requests;
    QXVFileChoosers::Chosen answer;
    const auto previous = QXVFileChoosers::setFileChooserForTesting(
        [&](const QXVFileChoosers::Request& request, QXVFileChoosers::Chosen chosen)
        {
            // Nothing is opened. The request is kept for checking and the callback is held until
            // the test calls it as the user's answer.
            requests.push_back(request);
            answer = std::move(chosen);
        });

    // A plug-in build, in developer mode: nothing.
    start("DEV_FEATURES_MODE=\"1\"");
    menu->addDevStandaloneTestSampleItem();
    EXPECT_EQ(menu->getNumItems(), 0);

    {
        // A processor takes its wrapper type when it is constructed, so the scope only has to
        // cover start(). The menu may be filled after it ends.
        const ScopedWrapperType standalone(juce::AudioProcessor::wrapperType_Standalone);
        start("");
    }
    menu->addDevStandaloneTestSampleItem();
    EXPECT_EQ(menu->getNumItems(), 0) << "developer mode off";

    {
        const ScopedWrapperType standalone(juce::AudioProcessor::wrapperType_Standalone);
        start("DEV_FEATURES_MODE=\"1\"");
    }
    // Makes sure that the scope above reached the processor; otherwise the checks below would say
    // nothing about the standalone program.
    ASSERT_EQ(pi()->getProcessor()->wrapperType, juce::AudioProcessor::wrapperType_Standalone);
    menu->addDevStandaloneTestSampleItem();
    EXPECT_EQ(texts(shown()), "Dev | Play standalone test sample, Dev | Choose standalone test sample");
    EXPECT_TRUE(settings().hasDevFeature("PLAY_STANDALONE_TEST_SAMPLE"));
    EXPECT_FALSE(ticked("Dev | Choose standalone test sample"));

    const juce::Identifier key("STANDALONE_TEST_SAMPLE_PATH_ID");
    const auto wav = folders.root().getChildFile("test sample.wav");
    // The content is not a playable sample. The tick depends on the file being there, not on what
    // is in it.
    ASSERT_TRUE(wav.replaceWithText("RIFF"));
    choose("Dev | Choose standalone test sample");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].title, "Test Sample choice");
    EXPECT_EQ(requests[0].patterns, "*.wav");
    EXPECT_TRUE(requests[0].start.isDirectory());
    // The chooser must pick an existing file, not ask for a place to save one.
    EXPECT_NE(requests[0].flags & juce::FileBrowserComponent::canSelectFiles, 0);
    EXPECT_EQ(requests[0].flags & juce::FileBrowserComponent::saveMode, 0);
    // An empty file is how the chooser reports a cancel, and it must not be stored as a path.
    answer({}); // cancelled
    EXPECT_FALSE(settings().getProperty(key, {}).toString().isNotEmpty());
    // The callback from the first request is spent; choosing again gives answer a new one.
    choose("Dev | Choose standalone test sample");
    answer(wav);
    EXPECT_EQ(settings().getProperty(key, {}).toString(), wav.getFullPathName());
    EXPECT_TRUE(ticked("Dev | Choose standalone test sample"));

    // The tick needs an existing file at the stored path. A folder or a deleted file leaves the
    // setting in place but not ticked.
    settings().setProperty(key, folders.root().getFullPathName());
    EXPECT_FALSE(ticked("Dev | Choose standalone test sample")) << "a folder";
    settings().setProperty(key, wav.getFullPathName());
    ASSERT_TRUE(wav.deleteFile());
    EXPECT_FALSE(ticked("Dev | Choose standalone test sample")) << "gone";

    // A chooser answered after its menu's owner went calls nothing.
    choose("Dev | Choose standalone test sample");
    menu->setOwnerComponent(nullptr);
    // The menu is destroyed while its chooser is still open, so the late answer must not reach it.
    menu.reset();
    answer(wav);
    // The test chooser refers to locals of this test, so the previous one has to be back before
    // they go.
    QXVFileChoosers::setFileChooserForTesting(previous);
}

TEST_F(SettingsMenuItems, ResavingWritesEveryNonUserSubPresetAgainAfterAConfirmation)
{
    start("DEV_FEATURES_MODE=\"1\"");
    RecordedStarts starts;
    // A folder inside the test root takes the place of the desktop, so the real one is not written
    // to.
    const auto desktop = folders.root().getChildFile("Desktop");
    ASSERT_TRUE(desktop.createDirectory());
    const auto previousFolder = QXVGlobalSettingsPopupMenu::setResaveFolderForTesting(desktop);

    const auto kindFolder = getSubPresetsSubfolder(testKind);
    // The sources cover a plain folder, a nested one, a second folder, a user folder in lower case
    // and a broken file. All are saved under the name "x", which differs from each file name.
    writeSubPreset(kindFolder.getChildFile("Factory/Warm.xml"), "x");
    writeSubPreset(kindFolder.getChildFile("Factory/Deep/Cold.xml"), "x");
    writeSubPreset(kindFolder.getChildFile("Extra/Bright.xml"), "x");
    writeSubPreset(kindFolder.getChildFile("user/Mine.xml"), "x");
    // Not readable as XML, so it must be passed over without stopping the others.
    ASSERT_TRUE(kindFolder.getChildFile("Extra/Broken.xml").replaceWithText("<nope"));
    const auto output = desktop.getChildFile("Resaved SubPresets - " + testKind);
    ASSERT_TRUE(output.getChildFile("Factory").createDirectory());
    // Old content at a target path shows both outcomes: a cancel leaves it alone, a confirmed run
    // replaces it.
    ASSERT_TRUE(output.getChildFile("Factory/Warm.xml").replaceWithText("old"));

    menu->addDevResaveAllSubPresetsItem(testKind, testModule);
    choose("Dev | Resave all subpresets");
    auto asked = issuesTitled("Resave all subpresets");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0]->getDescription(), "This will resave all non-User subpresets to the desktop.");
    EXPECT_EQ(asked[0]->getQuestion(), "Are you sure you wish to continue?");
    auto buttons = asked[0]->getButtonDescriptions();
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0].label, "Cancel");
    EXPECT_EQ(buttons[1].label, "Resave");
    buttons[0].action();
    EXPECT_EQ(output.getChildFile("Factory/Warm.xml").loadFileAsString(), "old") << "cancelled";
    EXPECT_TRUE(starts.starts.empty());
    // Otherwise the first issue would still be listed and the count of one below would fail.
    clearIssues();

    // Confirmed after the menu went: the issue holds what it needs.
    choose("Dev | Resave all subpresets");
    asked = issuesTitled("Resave all subpresets");
    ASSERT_EQ(asked.size(), 1u);
    menu.reset();
    RecordingBusListener bus(pi(), {QXVMessageNames::SUB_PRESET_LOAD_FINISHED});
    // Runs with no menu alive, so the action may use only what the issue itself keeps.
    asked[0]->getButtonDescriptions()[1].action();

    juce::StringArray written;
    for (const auto& f : output.findChildFiles(juce::File::findFiles, true, "*"))
        written.add(f.getRelativePathFrom(output));
    // The order of a folder search is not fixed, so the paths are sorted before they are compared.
    written.sort(false);
    // Only the first folder level is kept: Factory/Deep/Cold.xml becomes Factory/Cold.xml. "user"
    // is left out in spite of its lower case, and Broken.xml produces no file.
    EXPECT_EQ(written.joinIntoString(","), "Extra/Bright.xml,Factory/Cold.xml,Factory/Warm.xml");
    for (const auto& relative : written)
    {
        SCOPED_TRACE(relative);
        const auto file = output.getChildFile(relative);
        juce::MemoryBlock bytes;
        ASSERT_TRUE(file.loadFileAsData(bytes));
        const auto text = bytes.toString();
        EXPECT_TRUE(text.startsWith("<?xml"))
            << "no byte-order mark: [" << text.substring(0, 300) << "] " << bytes.getSize();
        // Lines end in carriage return and line feed, whatever platform the test runs on.
        EXPECT_TRUE(text.contains("\r\n"));
        const auto tree = juce::ValueTree::fromXml(text);
        ASSERT_TRUE(tree.isValid());
        // Compared with a freshly created tree, so the test does not spell out the type name.
        EXPECT_EQ(tree.getType().toString(),
                  subPresets().createSubPresetTree(testModule, "x").getType().toString());
        const auto meta = tree.getChildWithName("Meta");
        EXPECT_EQ(meta["PRODUCT_ID"].toString(), "tessaly");
        EXPECT_EQ(meta["VERSION"].toString(), "2.2.1");
        // The name stored in the file is replaced by the file's own: the preset saved as "x" in
        // Cold.xml comes out as "Cold".
        EXPECT_EQ(tree.getChildWithName("Node_Properties")["SubPresetName"].toString(),
                  file.getFileNameWithoutExtension());
    }
    ASSERT_EQ(starts.starts.size(), 1u);
    // The last argument of the started command is the folder, so it is the output folder that is
    // opened.
    EXPECT_EQ(starts.starts[0][starts.starts[0].size() - 1], output.getFullPathName());
    runMessageLoopFor(20);
    // Warm, Cold and Bright are loaded into the module to be saved again; the user file and the
    // broken one are not.
    EXPECT_EQ(bus.messages.size(), 3u) << "one load per file read";

    // A kind without sub-preset folders: an empty folder, still opened.
    menu = std::make_unique<QXVGlobalSettingsPopupMenu>(pi());
    menu->addDevResaveAllSubPresetsItem("Nothing Here", testModule);
    clearIssues();
    choose("Dev | Resave all subpresets");
    // at(0) throws when no issue was raised, which fails the test instead of reading past the end.
    issuesTitled("Resave all subpresets").at(0)->getButtonDescriptions()[1].action();
    EXPECT_TRUE(desktop.getChildFile("Resaved SubPresets - Nothing Here").isDirectory());
    EXPECT_EQ(starts.starts.size(), 2u);
    // The replaced folder lies in this test's own root, so later tests must not inherit it.
    QXVGlobalSettingsPopupMenu::setResaveFolderForTesting(previousFolder);
}

TEST_F(SettingsMenuItems, ThePlainTopBarFillsItsOwnList)
{
    MenuHook hook;
    for (const bool developer : {false, true})
    {
        SCOPED_TRACE(developer);
        start(developer ? "DEV_FEATURES_MODE=\"1\"" : "");
        // Declared inside the loop so that the bar is gone before the next start() replaces the
        // instance it was built on.
        QXVTopBarBase bar(pi(), QXVBinaryData::Top_Bar_Tessaly_Logo_svg,
                          static_cast<size_t>(QXVBinaryData::Top_Bar_Tessaly_Logo_svgSize), true);
        // Calls the click handler directly; the hook catches the popup it would show.
        bar.getSettingsButton().onClick();
        ASSERT_TRUE(hook.hasMenu());
        EXPECT_EQ(
            hook.topLevel(),
            juce::String("Initialize preset, Show user presets, -, View manual, Support >, -, Window size >, "
                         "Frame rate >, Enable OpenGL, -") +
                (developer ? ", Dev | Processor profiling, Dev | Take screenshot" : ""));
        // Item ids must run 1, 2, 3 and so on in reading order, through the submenus too.
        // Separators and submenu headings take no number.
        int next = 1;
        // A std::function and not a plain lambda, because it has to call itself for nested
        // submenus.
        std::function<void(const std::vector<QXVMenus::Item>&)> walk = [&](const auto& items)
        {
            for (const auto& item : items)
            {
                if (!item.separator && !item.hasSubMenu)
                {
                    EXPECT_EQ(item.id, next++) << item.text;
                }
                walk(item.subMenu);
            }
        };
        walk(hook.lastItems());
        // One callback for each numbered item: an extra callback or an item without one would
        // break the match.
        EXPECT_EQ(next - 1, static_cast<int>(bar.getSettingsMenu()->getTickedItemCallbacks().size()));
        // 0 is the popup result for a menu closed without a choice.
        hook.answer(0);
    }
}

TEST_F(SettingsMenuItems, ShowUserPresetsRevealsThePresetsOrTheKindsUserFolder)
{
    RecordedStarts starts;
    // With false the item leads to the general user presets folder, with true to the user folder
    // of the given kind.
    menu->addItem(menu->_createShowUserPresetsItem(false, {}));
    juce::PopupMenu sub;
    sub.addItem(menu->_createShowUserPresetsItem(true, testKind));
    menu->addSubMenu("module", sub, true);
    const auto kindUser = getSubPresetsSubfolder(testKind).getChildFile("User");
    // Makes sure the folder is not there yet; otherwise the last check would not show that the
    // item creates it.
    ASSERT_FALSE(kindUser.exists());

    const auto items = shown();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_TRUE(menu->runItem(items[0].id));
    EXPECT_TRUE(menu->runItem(items[1].subMenu.at(0).id));
    ASSERT_EQ(starts.starts.size(), 2u);
    // The opened folder is the last argument of the recorded command.
    EXPECT_EQ(starts.starts[0][starts.starts[0].size() - 1], getUserPresetsFolder().getFullPathName());
    EXPECT_EQ(starts.starts[1][starts.starts[1].size() - 1], kindUser.getFullPathName());
    EXPECT_TRUE(kindUser.isDirectory()) << "created when missing";
}

TEST_F(SettingsMenuItems, TheStandaloneProgramsMenusPlaceTheTestSampleItems)
{
    MenuHook hook;
    {
        const ScopedWrapperType standalone(juce::AudioProcessor::wrapperType_Standalone);
        start("DEV_FEATURES_MODE=\"1\"");
    }
    // Opens the bar's menu, closes it without a choice and returns what follows the OpenGL item
    // and its separator. If that text is missing the result is empty, so the comparison fails.
    const auto tail = [&](QXVTopBarBase& bar)
    {
        bar.getSettingsButton().onClick();
        EXPECT_TRUE(hook.hasMenu());
        const auto all = hook.topLevel();
        hook.answer(0);
        return all.fromFirstOccurrenceOf("Enable OpenGL, -, ", false, false);
    };
    QXVTopBarBase plain(pi(), QXVBinaryData::Top_Bar_Tessaly_Logo_svg,
                        static_cast<size_t>(QXVBinaryData::Top_Bar_Tessaly_Logo_svgSize), true);
    // The order differs between the bars: here the test sample items come before profiling, in the
    // product's bar after it. The environment submenu ends only the product's list.
    EXPECT_EQ(tail(plain), "Dev | Play standalone test sample, Dev | Choose standalone test sample, "
                           "Dev | Processor profiling, Dev | Take screenshot");
    QXVTessalyTopBar product(pi());
    EXPECT_EQ(tail(product),
              "Dev | Processor profiling, Dev | Play standalone test sample, "
              "Dev | Choose standalone test sample, Dev | Take screenshot, Dev | Environment >");
}

TEST_F(SettingsMenuItems, ATestSampleChooserOpenWhenTheEditorClosesStoresNothing)
{
    MenuHook hook;
    QXVFileChoosers::Chosen answer;
    const auto previous = QXVFileChoosers::setFileChooserForTesting(
        [&](const QXVFileChoosers::Request&, QXVFileChoosers::Chosen chosen) { answer = std::move(chosen); });
    {
        const ScopedWrapperType standalone(juce::AudioProcessor::wrapperType_Standalone);
        start("DEV_FEATURES_MODE=\"1\"");
    }
    auto& editor = instance->openEditor();
    // Goes through the editor's own top bar, so the chooser belongs to a menu that dies with the
    // editor.
    editor.getMainView()->getTopBar().getSettingsButton().onClick();
    ASSERT_TRUE(hook.hasMenu());
    const auto* item = hook.find("Dev | Choose standalone test sample");
    ASSERT_NE(item, nullptr);
    hook.answer(item->id);
    ASSERT_TRUE(static_cast<bool>(answer)) << "the chooser is open";
    // The chooser is still unanswered here, and its callback is held by the test.
    instance->closeEditor();
    const auto wav = folders.root().getChildFile("late.wav");
    // A real file, so that an empty setting cannot be put down to a missing one.
    ASSERT_TRUE(wav.replaceWithText("RIFF"));
    answer(wav);
    // Gives a store that was put off to the message loop the chance to happen before the check.
    runMessageLoopFor(20);
    EXPECT_TRUE(settings().getProperty("STANDALONE_TEST_SAMPLE_PATH_ID", {}).toString().isEmpty());
    // The test chooser writes to the local variable answer, so it must not stay installed after
    // the test.
    QXVFileChoosers::setFileChooserForTesting(previous);
}
