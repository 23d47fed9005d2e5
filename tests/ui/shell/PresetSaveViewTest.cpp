// The save-preset view: layout and look, the pack chooser, the save action
// through the preset actions, the tags and their categories, and the
// database reads kept off the message thread.

#include "ui/MessageThreadStalls.h"
#include "ui/UiTestSupport.h"

#include "TessalyAudioProcessorEditor.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVPalette.h"
#include "constants/QXVSettingsKeys.h"
#include "core/QXVSupportFolders.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/QXVDatabaseStorage.h"
#include "managers/database_manager/services/QXVDatabaseRecords.h"
#include "managers/files/QXVPresetFiles.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/notices/QXVIssues.h"
#include "managers/presets/QXVPresetActions.h"
#include "managers/presets/QXVPresetFolderActions.h"
#include "managers/presets/QXVPresetManager.h"
#include "managers/presets/QXVPresetSave.h"
#include "managers/session/QXVGlobalInfo.h"
#include "support/MessageLoop.h"
#include "support/RecordedStarts.h"
#include "ui/MenuHook.h"
#include "ui/browser/QXVTessalyPresetSaveView.h"
#include "ui/instrument/QXVTessalyFloatingPresetView.h"
#include "ui/shell/QXVTessalyMainView.h"
#include "ui/shell/QXVTopBar.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVDropdown.h"
#include "ui/toolkit/QXVTextEditor.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::RecordedStarts;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;
using tessaly::test::waitUntilNoJobs;

namespace
{
const std::string typePrefix = "Brenvikaudio::Content::Tag::HarlunePreset";

QXVDBTag tag(const std::string& uuid, const std::string& name, const std::string& kind)
{
    QXVDBTag t;
    t.uuid = uuid;
    t.name = name;
    t.type = typePrefix + kind;
    return t;
}

juce::MouseEvent clickAt(juce::Component& target, juce::Point<float> at)
{
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at,
                            juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f,
                            0.0f, 0.0f, &target, &target, juce::Time::getCurrentTime(), at,
                            juce::Time::getCurrentTime(), 1, false);
}

void press(juce::Component& button)
{
    button.mouseDown(clickAt(button, {5.0f, 5.0f}));
}

juce::StringArray texts(const std::vector<std::unique_ptr<QXVButton>>& buttons)
{
    juce::StringArray out;
    for (const auto& b : buttons)
        out.add(b->getButtonText());
    return out;
}

// The pack list as shown: item texts, "-" for a separator.
juce::String listed(QXVDropdown& dropdown)
{
    juce::StringArray out;
    for (const auto& item : QXVMenus::describe(*dropdown.getDropdownBase().getRootMenu()))
        out.add(item.separator ? juce::String("-") : item.text);
    return out.joinIntoString(", ");
}

// Another instance holding the database: the turnstile that every database
// operation passes first, held through its lock file.
class OtherInstanceHold
{
public:
    explicit OtherInstanceHold(const juce::File& database)
        : fd(::open((database.getFullPathName() + "-writers").toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC,
                    0644))
    {
        held = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    }
    ~OtherInstanceHold()
    {
        release();
        if (fd >= 0)
            ::close(fd);
    }
    void release()
    {
        if (held)
            ::flock(fd, LOCK_UN);
        held = false;
    }
    int fd = -1;
    bool held = false;
};

class PresetSaveView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The processor's own start-up jobs (the preset-folder rescan) end first.
        ASSERT_TRUE(waitUntilNoJobs(pools(), 10000));
    }

    QXVProcessorInterface* pi() { return instance.processor.get(); }
    QXVThreadPoolManager& pools() { return *pi()->getThreadPoolManager(); }
    QXVDatabaseRecords& records() { return *pi()->getDatabaseManager()->getRecords(); }
    QXVPresetMeta& meta() { return pi()->getPresetManager()->getPresetMeta(); }

    // User packs as the program finds them: folders below "Presets", rescanned.
    void makePacks(std::initializer_list<const char*> names)
    {
        for (const auto* name : names)
            ASSERT_TRUE(getPresetsFolder().getChildFile(name).createDirectory());
        pi()->getPresetManager()->getPresetFolderActions().rescanUserPresetFolders(false);
    }

    // The database's tags become exactly these (the factory content's go first).
    void seedTags(const std::vector<QXVDBTag>& tags)
    {
        auto& access = pi()->getDatabaseManager()->getAccess();
        ASSERT_TRUE(access.safeOperation([&] { access.storage().removeWhere<QXVDBTag>(""_sql, {}); }));
        ASSERT_TRUE(records().upsertRecords(tags).value_or(false));
    }

    // A preset record of the loaded preset, tagged with the given tag uuids.
    void loadPresetTagged(const std::vector<std::string>& tagUuids)
    {
        QXVDBPreset preset;
        preset.uuid = "loaded-preset";
        preset.name = "Warm";
        preset.factory = false;
        ASSERT_TRUE(records().upsertRecord(preset).value_or(false));
        std::vector<QXVDBTagging> taggings;
        for (const auto& uuid : tagUuids)
            taggings.push_back({uuid, preset.uuid, "preset"});
        ASSERT_TRUE(records().upsertRecords(taggings).value_or(false));
        meta().uid = preset.uuid;
        meta().name = "Warm";
    }

    // A user preset file of the sound that plays, its "Meta" naming the uuid
    // and the tags; with a record tagged with the tag uuids when asked.
    juce::File writePreset(const juce::String& name, const std::string& uuid, const juce::String& fileTags,
                           std::optional<std::vector<std::string>> recordTags)
    {
        juce::ValueTree tree;
        pi()->getPresetManager()->getPresetActions().createPresetState(tree, false);
        auto presetMeta = tree.getChildWithName("Meta");
        presetMeta.setProperty("UUID", juce::String(uuid), nullptr);
        presetMeta.setProperty("TAGS", fileTags, nullptr);
        const auto file = getPresetsFolder().getChildFile("Library").getChildFile(name + ".xml");
        const auto xml = tree.createXml();
        EXPECT_TRUE(xml != nullptr && writePresetXmlFile(*xml, file));
        if (recordTags.has_value())
        {
            QXVDBPreset preset;
            preset.uuid = uuid;
            preset.name = name.toStdString();
            preset.path = file.getFullPathName().toStdString();
            EXPECT_TRUE(records().upsertRecord(preset).value_or(false));
            std::vector<QXVDBTagging> taggings;
            for (const auto& tagUuid : *recordTags)
                taggings.push_back({tagUuid, uuid, "preset"});
            EXPECT_TRUE(records().upsertRecords(taggings).value_or(false));
        }
        return file;
    }

    // Loads the file as a click in the preset popup does; the load ends before this returns.
    void load(const juce::File& file)
    {
        pi()->getPresetManager()->getPresetActions().loadDiskBasedPresetFile(file, "Library");
        ASSERT_EQ(meta().path, file.getFullPathName());
    }

    // Clicks Save and answers an overwrite question; the saved file's tags, sorted.
    juce::String saveAndReadTags(QXVTessalyPresetSaveView& view, const juce::String& name)
    {
        view.getNameEditor().editor.setText(name, true);
        // (A held database gives no pack list: the save goes to "User" then.)
        const auto pack = view.getPackDropdown().getDropdownBase().getText();
        const auto target = getPresetsFolder().getChildFile(pack).getChildFile(name + ".xml");
        target.deleteFile();
        press(view.getSaveButton());
        if (!dispatchUntil([&] { return target.existsAsFile(); }, 5000))
            return "(not saved)";
        EXPECT_TRUE(waitUntilNoJobs(pools(), 5000));
        runMessageLoopFor(10); // the save's message-thread end
        auto tags = readPresetFileTags(target);
        tags.sort(false);
        return tags.joinIntoString(";");
    }

    int noticesTitled(const juce::String& title)
    {
        int n = 0;
        for (const auto& issue : pi()->getActionableIssueManager()->getIssues())
            n += issue->getTitle() == title ? 1 : 0;
        return n;
    }

    // Opens the view as its owner does and waits for its database job.
    void open(QXVTessalyPresetSaveView& view)
    {
        view.reset();
        view.setVisible(true);
        ASSERT_TRUE(dispatchUntil([&] { return !view.isQueryPending(); }, 5000));
        runMessageLoopFor(5); // the pack selection's notification
    }

    std::unique_ptr<QXVTessalyPresetSaveView> makeView()
    {
        auto view = std::make_unique<QXVTessalyPresetSaveView>(pi());
        view->setVisible(false);
        view->setSize(482, 482);
        return view;
    }

    ScopedTestFolders folders;
    Instance instance;
    MenuHook menus;
};
} // namespace

TEST_F(PresetSaveView, LaysOutItsControlsAndPaintsItsPanel)
{
    auto view = makeView();
    open(*view);
    EXPECT_EQ(view->getNameEditor().getBounds(), juce::Rectangle<int>(28, 17, 426, 30));
    EXPECT_EQ(view->getSaveButton().getBounds(), juce::Rectangle<int>(144, 94, 194, 30));
    const auto arrow = view->getPackArrow().getBoundsInParent();
    EXPECT_EQ(arrow.withHeight(6), juce::Rectangle<int>(61, 67, 10, 6));
    EXPECT_LE(arrow.getHeight(), 7) << "6 high, with the chevron's anti-aliased edge";
    EXPECT_EQ(view->getPackDropdown().getBounds(), juce::Rectangle<int>(79, 59, 159, 24));
    EXPECT_EQ(view->getEmbedUserContentButton().getBounds(), juce::Rectangle<int>(293, 59, 133, 24));
    EXPECT_EQ(view->getClearTagsButton().getBounds(), juce::Rectangle<int>(433, 148, 28, 14));
    EXPECT_EQ(view->getSelectedTagsViewport().getBounds(), juce::Rectangle<int>(16, 165, 450, 56));
    EXPECT_EQ(view->getCategoriesViewport().getBounds(), juce::Rectangle<int>(16, 237, 450, 232));
    EXPECT_EQ(view->getSaveButton().getButtonText(), "Save");
    EXPECT_EQ(view->getEmbedUserContentButton().getButtonText(), "Embed user content");
    EXPECT_TRUE(view->getSaveButton().isEnabled());

    for (const float scale : {1.0f, 2.0f})
    {
        SCOPED_TRACE(scale);
        const auto image = snapshotOf(*view, scale);
        const auto at = [&](int x, int y)
        { return pixelAt(image, juce::roundToInt(x * scale), juce::roundToInt(y * scale)); };
        for (const auto& probe : {juce::Point<int>(241, 70), {5, 142}, {5, 228}})
            EXPECT_TRUE(colourIs(at(probe.x, probe.y), QXVPalette::grey5.getARGB(), 4)) << probe.toString();
        EXPECT_TRUE(colourIs(at(470, 2), QXVPalette::grey6.getARGB(), 6)) << "the fill starts grey6";
        EXPECT_TRUE(colourIs(at(470, 478), QXVPalette::grey8.getARGB(), 6)) << "and ends grey8";
        EXPECT_EQ(image.getPixelAt(0, 0).getAlpha(), 0) << "rounded corner";
    }
}

TEST_F(PresetSaveView, ShowsTheLoadedNameAndTheEmbedSetting)
{
    auto view = makeView();
    auto& field = view->getNameEditor().editor;
    EXPECT_EQ(field.getTextToShowWhenEmpty(), "Enter preset name");
    const struct
    {
        const char* loaded;
        const char* shown;
    } names[] = {
        {"DEFAULT", ""}, {"default", ""}, {"Default", ""}, {"Warm Pad", "Warm Pad"}, {" lead ", " lead "}};
    for (const auto& n : names)
    {
        meta().name = n.loaded;
        open(*view);
        EXPECT_EQ(field.getText(), n.shown) << n.loaded;
    }

    EXPECT_TRUE(view->getEmbedUserContentButton().getToggleState()) << "setting absent";
    pi()->getGlobalInfo()->setProperty(juce::Identifier("SHOULD_BUNDLE_PRESET_CONTENT"), false);
    open(*view);
    EXPECT_FALSE(view->getEmbedUserContentButton().getToggleState());
}

TEST_F(PresetSaveView, ListsTheUserPacksWithUserFirstAndSelectsTheLoadedPack)
{
    const struct
    {
        std::vector<const char*> packs;
        const char* loadedPack;
        juce::String list;
        juce::String selected;
    } cases[] = {
        {{}, "", "User, -, Show user presets, Create user pack", "User"},
        {{"beta", "USER", "Alpha"},
         "",
         "USER, -, Alpha, beta, -, Show user presets, Create user pack",
         "USER"},
        {{"Zeta", "omega"}, "OMEGA", "User, -, Zeta, omega, -, Show user presets, Create user pack", "omega"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.list);
        for (const auto& child : getPresetsFolder().findChildFiles(juce::File::findDirectories, false))
            child.deleteRecursively();
        for (const auto* name : c.packs)
            ASSERT_TRUE(getPresetsFolder().getChildFile(name).createDirectory());
        pi()->getPresetManager()->getPresetFolderActions().rescanUserPresetFolders(false);
        meta().pack = c.loadedPack;
        auto view = makeView();
        open(*view);
        auto& dropdown = view->getPackDropdown();
        EXPECT_EQ(listed(dropdown), c.list);
        EXPECT_EQ(dropdown.getDropdownBase().getText(), c.selected);
        EXPECT_EQ(view->getLastPackItemId(), dropdown.getDropdownBase().getSelectedId());
    }
}

TEST_F(PresetSaveView, PackActionsRevealTheFolderOrAskForANewPackAndKeepTheChosenPack)
{
    makePacks({"Alpha", "Beta"});
    RecordedStarts starts;
    RecordingBusListener bus(pi(), {QXVMessageNames::OPEN_CREATE_USER_PACK_POPUP});
    auto view = makeView();
    open(*view);
    auto& dropdown = view->getPackDropdown();
    auto& box = dropdown.getDropdownBase();

    // Clicks on the arrow and in the gap open the list; one right of the
    // chooser, or in the empty space above and left of the arrow, does not.
    const struct
    {
        juce::Point<float> at;
        bool opens;
    } presses[] = {{{65.0f, 70.0f}, true},  {{75.0f, 70.0f}, true},   {{61.0f, 59.0f}, true},
                   {{237.0f, 82.0f}, true}, {{240.0f, 70.0f}, false}, {{10.0f, 5.0f}, false},
                   {{30.0f, 50.0f}, false}, {{60.0f, 70.0f}, false},  {{65.0f, 58.0f}, false}};
    for (const auto& press : presses)
    {
        menus.menus.clear();
        view->mouseDown(clickAt(*view, press.at));
        runMessageLoopFor(5);
        EXPECT_EQ(menus.hasMenu(), press.opens) << press.at.toString();
        if (menus.hasMenu())
            menus.answer(0);
        runMessageLoopFor(5);
    }

    // Beta chosen from the list.
    box.showPopup();
    ASSERT_TRUE(menus.hasMenu());
    const auto* beta = menus.find("Beta");
    ASSERT_NE(beta, nullptr);
    EXPECT_TRUE(menus.find("User")->ticked);
    menus.answer(beta->id);
    runMessageLoopFor(10);
    EXPECT_EQ(box.getText(), "Beta");

    for (const int action : {view->getShowUserPresetsItemId(), view->getCreateUserPackItemId()})
    {
        box.showPopup();
        ASSERT_TRUE(menus.hasMenu());
        menus.answer(action);
        ASSERT_TRUE(dispatchUntil([&] { return box.getText() == "Beta"; }, 1000)) << action;
        runMessageLoopFor(10);
        EXPECT_EQ(box.getText(), "Beta") << "the previous pack stays";
    }
    ASSERT_EQ(starts.starts.size(), 1u);
    EXPECT_EQ(starts.starts[0].joinIntoString("|"), "xdg-open|" + getUserPresetsFolder().getFullPathName());
    ASSERT_EQ(bus.messages.size(), 1u);

    // A pack made by the create-pack dialog arrives and is selected, ignoring case.
    ASSERT_TRUE(getPresetsFolder().getChildFile("X").createDirectory());
    pi()->getPresetManager()->getPresetFolderActions().rescanUserPresetFolders(false);
    pi()->getMessageManager()->postMessage(QXVMessageNames::USER_PACK_CREATED, "x", {}, {}, {});
    ASSERT_TRUE(dispatchUntil([&] { return box.getText() == "X"; }, 5000));
    EXPECT_EQ(listed(dropdown), "User, -, Alpha, Beta, X, -, Show user presets, Create user pack");
}

TEST_F(PresetSaveView, SavingHandsNameTagsEmbedAndUpperCasedPackToThePresetActionsAndHides)
{
    seedTags({tag("t-lead", "Lead", "InstrumentCategory"), tag("t-bass", "Bass", "InstrumentCategory"),
              tag("t-dark", "Dark", "Feel")});
    loadPresetTagged({"t-lead"});
    makePacks({"My Pack"});
    meta().pack = "My Pack";
    pi()->getGlobalInfo()->setProperty(juce::Identifier("SHOULD_BUNDLE_PRESET_CONTENT"), false);
    RecordingBusListener bus(pi(), {QXVMessageNames::HIDE_PRESET_SAVE_VIEW});
    auto view = makeView();
    open(*view);
    ASSERT_EQ(view->getPackDropdown().getDropdownBase().getText(), "My Pack");

    // The chosen strip's order: the loaded preset's tag, then the one added.
    view->_addTag("Bass");
    auto& field = view->getNameEditor().editor;
    field.setText("Night Drive", true);
    press(view->getSaveButton());
    runMessageLoopFor(10);
    ASSERT_EQ(bus.messages.size(), 1u);

    const auto packFolder = getPresetsFolder().getChildFile("My Pack");
    const auto saved = packFolder.getChildFile("Night Drive.xml");
    ASSERT_TRUE(dispatchUntil([&] { return saved.existsAsFile(); }, 5000));
    const auto xml = juce::parseXML(saved);
    ASSERT_NE(xml, nullptr);
    const auto* presetMeta = xml->getChildByName("Meta");
    ASSERT_NE(presetMeta, nullptr);
    EXPECT_EQ(presetMeta->getStringAttribute("TAGS"), "LEAD;BASS");
    // The library's names go over in the file's case: nothing is corrected or logged.
    EXPECT_EQ(
        tessaly::test::linesContaining(ScopedTestFolders::readLog(), "Got tag with invalid casing").size(),
        0u);
    EXPECT_EQ(xml->getChildByName("BinaryContent"), nullptr) << "embed off";
    // Written beside the target under a temporary name and renamed: nothing else is left.
    ASSERT_TRUE(waitUntilNoJobs(pools(), 5000));
    runMessageLoopFor(20);
    juce::StringArray left;
    for (const auto& f :
         packFolder.findChildFiles(juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no))
        left.add(f.getFileName());
    left.removeString("pack.json"); // the pack's description, written by the rescan
    EXPECT_EQ(left.joinIntoString(","), "Night Drive.xml");

    // Return saves the same way; an empty name or one that names a path is refused by
    // the preset actions (a notice), and the view hides in every case.
    auto& issues = *pi()->getActionableIssueManager();
    const struct
    {
        const char* name;
        const char* title;
    } refused[] = {{"", "Empty preset name"},
                   {"../Escape", "Invalid preset name"},
                   {"..\\Escape", "Invalid preset name"}};
    for (const auto& r : refused)
    {
        SCOPED_TRACE(r.name);
        bus.messages.clear();
        const int before = issues.getNumIssues();
        field.setText(r.name, true);
        field.onReturnKey();
        runMessageLoopFor(10);
        EXPECT_EQ(bus.messages.size(), 1u);
        ASSERT_EQ(issues.getNumIssues(), before + 1);
        EXPECT_EQ(issues.getIssues().back()->getTitle(), r.title);
    }
    EXPECT_FALSE(getPresetsFolder().getChildFile("Escape.xml").exists());
    EXPECT_FALSE(getPresetsFolder().getParentDirectory().getChildFile("Escape.xml").exists());
    EXPECT_FALSE(packFolder.getChildFile("..\\Escape.xml").exists());
}

TEST_F(PresetSaveView, OffersTheSixCategoriesTagsAndChoosesTheLoadedPresetsTags)
{
    seedTags({tag("t1", "Bass", "InstrumentCategory"), tag("t2", "BASS", "Genre"),
              tag("t3", "Pluck", "InstrumentSubcategory"), tag("t4", "Legato", "Articulation"),
              tag("t5", "Warm", "Feel"), tag("t6", "Techno", "Genre"), tag("t7", "Odd", "Miscellaneous"),
              tag("t8", "factory presets", "Miscellaneous"), tag("t9", "Packed", "PackGenre"),
              tag("t10", "Strange", "Unknown"), tag("t11", "Shelf", "PackCategory")});
    loadPresetTagged({"t1", "t9"});

    auto view = makeView();
    open(*view);
    const auto group = [&](const std::string& name)
    {
        const auto* buttons = view->getCategoryTagButtons(name);
        return buttons != nullptr ? texts(*buttons).joinIntoString(",") : juce::String("(none)");
    };
    EXPECT_EQ(group("Instrument Category"), "") << "Bass is chosen";
    EXPECT_EQ(group("Subcategory"), "Pluck");
    EXPECT_EQ(group("Articulation"), "Legato");
    EXPECT_EQ(group("Feel"), "Warm");
    EXPECT_EQ(group("Genre"), "Techno") << "BASS comes after Bass and is dropped";
    EXPECT_EQ(group("Misc."), "Odd") << "factory presets are never offered";
    EXPECT_EQ(texts(view->getSelectedTagButtons()).joinIntoString(","), "Bass");
    EXPECT_TRUE(view->getSelectedTagButtons()[0]->getToggleState());
    EXPECT_TRUE(view->getClearTagsButton().isVisible());
    EXPECT_FALSE(view->getCategoryComponent("Instrument Category")->isVisible());
    EXPECT_EQ(view->getCategoryComponent("Subcategory")->title, "Subcategory");

    // A preset the database does not know chooses nothing.
    meta().uid = "not-in-the-database";
    open(*view);
    EXPECT_TRUE(view->getSelectedTagButtons().empty());
    EXPECT_FALSE(view->getClearTagsButton().isVisible());
    EXPECT_EQ(group("Instrument Category"), "Bass");
}

TEST_F(PresetSaveView, TagsFlowInRowsAndMoveBetweenTheStripAndTheirGroups)
{
    seedTags({tag("a", "Bass", "InstrumentCategory"), tag("b", "Lead", "InstrumentCategory"),
              tag("c", "Pad", "InstrumentCategory"), tag("d", "Pluck", "InstrumentSubcategory"),
              tag("e", "Warm", "Feel")});
    meta().uid = "nothing";
    auto view = makeView();
    open(*view);
    auto* instruments = view->getCategoryComponent("Instrument Category");
    auto* subcategory = view->getCategoryComponent("Subcategory");
    auto* feel = view->getCategoryComponent("Feel");
    ASSERT_TRUE(instruments != nullptr && subcategory != nullptr && feel != nullptr);
    EXPECT_EQ(instruments->getBounds(), juce::Rectangle<int>(0, 0, 444, 51));
    EXPECT_EQ(subcategory->getY(), 57);
    EXPECT_EQ(feel->getY(), 114);
    EXPECT_EQ(view->getSelectedTagsContainer().getHeight(), 5);

    // Each item: its upper-cased text's width + 20, 20 high, margin 5.
    const auto& bass = *view->getCategoryTagButtons("Instrument Category")->at(0);
    const float width = bass.style->font.getStringWidthFloat("BASS") + 20.0f;
    EXPECT_EQ(bass.getX(), 5);
    EXPECT_EQ(bass.getY(), 25);
    EXPECT_EQ(bass.getHeight(), 20);
    EXPECT_NEAR(bass.getWidth(), width, 1.0);
    const auto& lead = *view->getCategoryTagButtons("Instrument Category")->at(1);
    EXPECT_NEAR(lead.getX(), 5 + width + 10, 1.0);

    // Clicking unchosen tags appends them to the strip's end.
    press(*view->getCategoryTagButtons("Instrument Category")->at(1)); // Lead
    press(*view->getCategoryTagButtons("Instrument Category")->at(0)); // Bass
    EXPECT_EQ(texts(view->getSelectedTagButtons()).joinIntoString(","), "Lead,Bass");
    EXPECT_TRUE(view->getSelectedTagButtons()[1]->getToggleState());
    EXPECT_EQ(view->getSelectedTagsContainer().getHeight(), 30);
    EXPECT_TRUE(view->getClearTagsButton().isVisible());

    // The group's last tag chosen hides it; the groups below move up by 51 + 6.
    press(*view->getCategoryTagButtons("Instrument Category")->at(0)); // Pad
    EXPECT_FALSE(instruments->isVisible());
    EXPECT_EQ(subcategory->getY(), 0);
    EXPECT_EQ(feel->getY(), 57);

    // A chosen tag clicked goes back in sorted place.
    press(*view->getSelectedTagButtons()[1]); // Bass
    EXPECT_EQ(texts(*view->getCategoryTagButtons("Instrument Category")).joinIntoString(","), "Bass");
    EXPECT_FALSE(view->getCategoryTagButtons("Instrument Category")->at(0)->getToggleState());
    EXPECT_TRUE(instruments->isVisible());
    press(*view->getSelectedTagButtons()[1]); // Pad
    EXPECT_EQ(texts(*view->getCategoryTagButtons("Instrument Category")).joinIntoString(","), "Bass,Pad");

    // A tag of no category is a new chosen button, deleted when it goes.
    view->_addTag("Custom");
    EXPECT_EQ(texts(view->getSelectedTagButtons()).joinIntoString(","), "Lead,Custom");
    press(*view->getSelectedTagButtons()[1]);
    EXPECT_EQ(texts(view->getSelectedTagButtons()).joinIntoString(","), "Lead");

    // Clear with three chosen returns all three and hides itself.
    view->_addTag("Bass");
    view->_addTag("Warm");
    ASSERT_EQ(view->getSelectedTagButtons().size(), 3u);
    press(view->getClearTagsButton());
    EXPECT_TRUE(view->getSelectedTagButtons().empty());
    EXPECT_FALSE(view->getClearTagsButton().isVisible());
    EXPECT_EQ(texts(*view->getCategoryTagButtons("Instrument Category")).joinIntoString(","),
              "Bass,Lead,Pad");
    EXPECT_EQ(texts(*view->getCategoryTagButtons("Feel")).joinIntoString(","), "Warm");
    EXPECT_TRUE(instruments->isVisible() && feel->isVisible());
}

TEST_F(PresetSaveView, TheSaveButtonOpensTheViewAtOnceWhileAnotherInstanceHoldsTheDatabase)
{
    seedTags({tag("t1", "Bass", "InstrumentCategory"), tag("t2", "Warm", "Feel")});
    loadPresetTagged({"t1"});
    makePacks({"Alpha"});
    meta().pack = "Alpha";
    auto& editor = instance.openEditor();
    auto& main = *editor.getMainView();
    auto& floating = main.getFloatingPresetView();
    auto& view = floating.getSaveView();
    EXPECT_EQ(floating.getBounds(), juce::Rectangle<int>(217, 0, 666, 658));
    EXPECT_EQ(view.getBounds(), juce::Rectangle<int>(92, 44, 482, 482));
    EXPECT_FALSE(view.isVisible());

    {
        OtherInstanceHold hold(pi()->getDatabaseManager()->getDatabasePath());
        ASSERT_TRUE(hold.held);
        const auto start = juce::Time::getMillisecondCounterHiRes();
        press(main.getTopBar().getSaveButton());
        ASSERT_TRUE(dispatchUntil([&] { return view.isVisible(); }, 2000));
        const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
        // A read on the message thread would wait out the hold (up to 5 s).
        EXPECT_LT(elapsed, 250.0) << "shown after " << elapsed << " ms";
        RecordProperty("shown_after_us", juce::roundToInt(elapsed * 1000.0));
        EXPECT_TRUE(view.isQueryPending());
        EXPECT_FALSE(view.getSaveButton().isEnabled());
        EXPECT_EQ(view.getNameEditor().editor.getText(), "Warm") << "the name shows at once";
        EXPECT_EQ(view.getPackDropdown().getDropdownBase().getText(), "Alpha") << "and the pack";
        RecordingBusListener bus(pi(), {QXVMessageNames::HIDE_PRESET_SAVE_VIEW});
        view.saveFromControls();
        runMessageLoopFor(20);
        EXPECT_TRUE(bus.messages.empty()) << "no save while the tags are unknown";
        EXPECT_TRUE(view.isSaveWaiting()) << "the save waits for them";
        EXPECT_TRUE(view.getSelectedTagButtons().empty());
        EXPECT_TRUE(view.getShadow().isVisible());
    }
    // The tags arrive, and the save asked for goes with them into the pack shown.
    const auto saved = getPresetsFolder().getChildFile("Alpha").getChildFile("Warm.xml");
    ASSERT_TRUE(dispatchUntil([&] { return !view.isQueryPending() && saved.existsAsFile(); }, 5000));
    ASSERT_TRUE(waitUntilNoJobs(pools(), 5000));
    runMessageLoopFor(10);
    EXPECT_EQ(readPresetFileTags(saved).joinIntoString(";"), "BASS");
    EXPECT_FALSE(view.isVisible()) << "a save hides the view";
    EXPECT_TRUE(view.getSaveButton().isEnabled());
    EXPECT_EQ(texts(view.getSelectedTagButtons()).joinIntoString(","), "Bass");
    EXPECT_EQ(view.getPackDropdown().getDropdownBase().getText(), "Alpha");

    // The message toggles; the hiding messages hide.
    press(main.getTopBar().getSaveButton());
    ASSERT_TRUE(dispatchUntil([&] { return view.isVisible(); }, 1000));
    press(main.getTopBar().getSaveButton());
    ASSERT_TRUE(dispatchUntil([&] { return !view.isVisible(); }, 1000));
    for (const auto* hide :
         {QXVMessageNames::HIDE_PRESET_SAVE_VIEW, QXVMessageNames::HIDE_ALL_FLOATING_PANELS,
          QXVMessageNames::SHOW_PRESET_BROWSER_VIEW})
    {
        pi()->getMessageManager()->postMessage(QXVMessageNames::SHOW_SAVE_PRESET_VIEW, {}, {}, {}, {});
        ASSERT_TRUE(dispatchUntil([&] { return view.isVisible(); }, 1000)) << hide;
        pi()->getMessageManager()->postMessage(hide, {}, {}, {}, {});
        ASSERT_TRUE(dispatchUntil([&] { return !view.isVisible(); }, 1000)) << hide;
    }
    ASSERT_TRUE(waitUntilNoJobs(pools(), 5000));

    // Closed while its job waits: the late answer finds nothing.
    {
        OtherInstanceHold hold(pi()->getDatabaseManager()->getDatabasePath());
        press(main.getTopBar().getSaveButton());
        ASSERT_TRUE(dispatchUntil([&] { return view.isVisible(); }, 2000));
        instance.closeEditor();
    }
    ASSERT_TRUE(waitUntilNoJobs(pools(), 5000));
    runMessageLoopFor(20);
}

// The sheet opens on one preset and another's load finishes before Save: the
// saved file has the tags of the preset loaded at the click, and the name the
// sheet proposes is its name; what the user typed or chose stays theirs.
TEST_F(PresetSaveView, ALoadFinishingWhileTheSheetIsOpenGivesItsNameAndTagsToTheSave)
{
    makePacks({"Library"});
    seedTags({tag("t-lead", "Lead", "InstrumentCategory"), tag("t-bass", "Bass", "InstrumentCategory"),
              tag("t-dark", "Dark", "Feel"), tag("t-warm", "Warm", "Feel")});
    const auto first = writePreset("Glass Lead", "11111111-1111-4111-8111-111111111111", "LEAD",
                                   std::vector<std::string>{"t-lead"});
    const auto second = writePreset("Night Bass", "22222222-2222-4222-8222-222222222222", "BASS;DARK",
                                    std::vector<std::string>{"t-bass", "t-dark"});
    auto view = makeView();

    load(first);
    open(*view);
    ASSERT_EQ(texts(view->getSelectedTagButtons()).joinIntoString(","), "Lead");
    load(second);
    ASSERT_TRUE(dispatchUntil([&] { return !view->isQueryPending(); }, 5000));
    EXPECT_EQ(view->getNameEditor().editor.getText(), "Night Bass");
    EXPECT_EQ(texts(view->getSelectedTagButtons()).joinIntoString(","), "Bass,Dark");
    EXPECT_EQ(texts(*view->getCategoryTagButtons("Instrument Category")).joinIntoString(","), "Lead");
    EXPECT_EQ(saveAndReadTags(*view, "Night Bass Copy"), "BASS;DARK");

    // A name typed and a tag chosen before the load stay as the user left them.
    load(first);
    open(*view);
    view->getNameEditor().editor.setText("Mine", true);
    view->_addTag("Warm");
    load(second);
    ASSERT_TRUE(dispatchUntil([&] { return !view->isQueryPending(); }, 5000));
    EXPECT_EQ(view->getNameEditor().editor.getText(), "Mine");
    EXPECT_EQ(texts(view->getSelectedTagButtons()).joinIntoString(","), "Lead,Warm");
    EXPECT_EQ(noticesTitled("Preset tags not read"), 0);
}

// Without the loaded preset's record (gone, or the database held by another
// program) its tags come from its file; a save that could not read the
// record (the database held), or neither, still writes the sound and says so
// in a notice and the log.
TEST_F(PresetSaveView, TheLoadedPresetsTagsComeFromItsFileAndASaveThatCannotReadThemSaysSo)
{
    makePacks({"Library"});
    seedTags({tag("t-bass", "Bass", "InstrumentCategory"), tag("t-dark", "Dark", "Feel")});
    const struct
    {
        const char* what;
        bool record; // the loaded preset has its record
        bool held;   // another connection holds the database while the sheet reads
        const char* fileTags;
        bool fileGone;  // the file is removed after the load
        bool otherUuid; // the file was saved over by another preset since
        const char* chosen;
        const char* saved;
        bool notice;
    } cases[] = {
        {"record gone, file read", false, false, "BASS;DARK", false, false, "Bass,Dark", "BASS;DARK", false},
        {"a file tag the library does not offer", false, false, "BASS;GRITTY", false, false, "Bass,GRITTY",
         "BASS;GRITTY", false},
        {"database held, file read", true, true, "BASS;DARK", false, false, "BASS,DARK", "BASS;DARK", true},
        {"record and file gone", false, false, "BASS", true, false, "", "", true},
        {"file of another preset", false, false, "BASS", false, true, "", "", true},
        {"database held, file gone", true, true, "BASS", true, false, "", "", true},
    };
    auto& access = pi()->getDatabaseManager()->getAccess();
    int round = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const int index = round++;
        const std::string uuid = "33333333-3333-4333-8333-33333333333" + std::to_string(index);
        const auto file = writePreset("Loaded", uuid, c.fileTags,
                                      c.record ? std::optional<std::vector<std::string>>({"t-bass", "t-dark"})
                                               : std::nullopt);
        load(file);
        if (c.fileGone)
            ASSERT_TRUE(file.deleteFile());
        if (c.otherUuid)
            writePreset("Loaded", "44444444-4444-4444-8444-444444444444", c.fileTags, std::nullopt);

        auto view = makeView();
        {
            // The held database gives up at once: the retries' clock runs ahead.
            std::unique_ptr<SQLite::Database> other;
            std::atomic<juce::int64> clock{0};
            if (c.held)
            {
                access.setRetryClockForTesting([&] { return clock.load(); }, [&](int) { clock += 1000; });
                other = std::make_unique<SQLite::Database>(
                    pi()->getDatabaseManager()->getDatabasePath().toStdString(), SQLite::OPEN_READWRITE);
                other->exec("BEGIN EXCLUSIVE");
            }
            open(*view);
            if (other != nullptr)
            {
                other->exec("COMMIT");
                const QXVDatabaseRetryRule real;
                access.setRetryClockForTesting(real.nowMs, real.sleepMs);
            }
        }
        EXPECT_EQ(texts(view->getSelectedTagButtons()).joinIntoString(","), c.chosen);
        EXPECT_EQ(view->getUnreadTagsProblem().isNotEmpty(), c.notice);

        const int before = noticesTitled("Preset tags not read");
        const auto logStart = ScopedTestFolders::readLog().length();
        EXPECT_EQ(saveAndReadTags(*view, "Saved " + juce::String(index)), c.saved);
        EXPECT_EQ(noticesTitled("Preset tags not read"), before + (c.notice ? 1 : 0));
        const auto log = ScopedTestFolders::readLog().substring(logStart);
        const bool fromFile = c.notice && juce::String(c.saved).isNotEmpty();
        EXPECT_EQ(log.contains("Preset saved without the tags of the loaded preset \"Loaded\""),
                  c.notice && !fromFile);
        EXPECT_EQ(
            log.contains("Preset saved with the tags that the file of the loaded preset \"Loaded\" holds"),
            fromFile);
        getPresetsFolder().getChildFile("Library").getChildFile("Loaded.xml").deleteFile();
    }
    juce::StringArray said;
    for (const auto& issue : pi()->getActionableIssueManager()->getIssues())
        if (issue->getTitle() == "Preset tags not read")
            said.add(issue->getDescription() + " | " + issue->getQuestion());
    EXPECT_TRUE(said.contains("The tags of \"Loaded\" could not be read (the library could not be read, nor "
                              "its file), so \"Saved 5\" was saved without them. | Choose its tags in the "
                              "save view and save it again."))
        << said.joinIntoString("\n");
}

namespace
{
// The Save button as painted in a snapshot of its view: the brightest
// luminance of its text and the luminance of its face beside the text, and
// that of the view just below it, where its drop shadow falls.
struct PaintedSave
{
    double text = 0.0, face = 0.0, belowIt = 0.0;
};

double luminanceAt(const juce::Image& image, int x, int y)
{
    const auto c = image.getPixelAt(x, y);
    return 0.2126 * c.getRed() + 0.7152 * c.getGreen() + 0.0722 * c.getBlue();
}

PaintedSave measureSave(QXVTessalyPresetSaveView& view, float scale)
{
    const auto image = snapshotOf(view, scale);
    const auto area = view.getSaveButton().getBounds();
    const auto px = [scale](int v) { return juce::roundToInt(static_cast<float>(v) * scale); };
    PaintedSave painted;
    for (int y = px(area.getY() + 8); y < px(area.getBottom() - 8); ++y)
        for (int x = px(area.getCentreX() - 20); x < px(area.getCentreX() + 20); ++x)
            painted.text = juce::jmax(painted.text, luminanceAt(image, x, y));
    painted.face = luminanceAt(image, px(area.getX() + 30), px(area.getCentreY()));
    painted.belowIt = luminanceAt(image, px(area.getCentreX()), px(area.getBottom() + 3));
    return painted;
}
} // namespace

// While the sheet reads the tags Save cannot save yet, and is drawn so: its
// text and face at the editor's disabled opacity, without its drop shadow;
// once the answer is in, it is drawn as before.
TEST_F(PresetSaveView, SaveIsDrawnDisabledWhileTheSheetCannotSave)
{
    seedTags({tag("t1", "Bass", "InstrumentCategory")});
    loadPresetTagged({"t1"});
    auto view = makeView();
    open(*view);
    ASSERT_TRUE(view->getSaveButton().isEnabled());
    for (const float scale : {1.0f, 2.0f})
    {
        SCOPED_TRACE(scale);
        const auto enabled = measureSave(*view, scale);
        const auto background = luminanceAt(snapshotOf(*view, scale), juce::roundToInt(100 * scale),
                                            juce::roundToInt(109 * scale));

        // The answer of a new reading comes through the message loop, which does not run here.
        view->reset();
        view->setVisible(true);
        ASSERT_TRUE(view->isQueryPending());
        EXPECT_FALSE(view->getSaveButton().isEnabled());
        const auto disabled = measureSave(*view, scale);
        RecordProperty(("text_enabled_x" + juce::String(scale, 0)).toStdString(),
                       juce::roundToInt(enabled.text));
        RecordProperty(("text_disabled_x" + juce::String(scale, 0)).toStdString(),
                       juce::roundToInt(disabled.text));
        // The text stands out from the face by about three quarters as much.
        const double enabledContrast = enabled.text - enabled.face;
        const double disabledContrast = disabled.text - disabled.face;
        EXPECT_GT(enabledContrast, 120.0) << "light text on a dark face";
        EXPECT_LT(disabledContrast, 0.85 * enabledContrast)
            << "text " << enabled.text << " -> " << disabled.text << ", face " << enabled.face << " -> "
            << disabled.face;
        EXPECT_GT(disabledContrast, 0.6 * enabledContrast) << "still readable";
        // The face moves toward the view behind it, and no shadow darkens the view below.
        EXPECT_LT(std::abs(disabled.face - background), std::abs(enabled.face - background));
        EXPECT_GT(disabled.belowIt, enabled.belowIt + 2.0) << "the shadow below is gone";

        // A press during the read asks for the save: Save still cannot act, and looks it.
        press(view->getSaveButton());
        EXPECT_TRUE(view->isSaveWaiting());
        const auto waiting = measureSave(*view, scale);
        EXPECT_NEAR(waiting.text, disabled.text, 1.0);
        EXPECT_NEAR(waiting.face, disabled.face, 1.0);

        // The answer lands, the save goes and the sheet is open again: drawn as at first.
        ASSERT_TRUE(dispatchUntil([&] { return !view->isQueryPending() && !view->isSaveWaiting(); }, 5000));
        ASSERT_TRUE(waitUntilNoJobs(pools(), 5000));
        open(*view);
        const auto again = measureSave(*view, scale);
        EXPECT_NEAR(again.text, enabled.text, 1.0);
        EXPECT_NEAR(again.face, enabled.face, 1.0);
        EXPECT_NEAR(again.belowIt, enabled.belowIt, 1.0);
    }
}

// Save pressed while the sheet reads the loaded preset's tags (another
// instance holds the database meanwhile): the save is written once, when the
// tags arrive, with the sound, name and pack of the press and the tags of
// the preset loaded then, whatever is pressed or loaded while it waits.
TEST_F(PresetSaveView, ASavePressedDuringTheReadIsWrittenOnceWhenTheTagsArrive)
{
    makePacks({"Library"});
    seedTags({tag("t-lead", "Lead", "InstrumentCategory"), tag("t-bass", "Bass", "InstrumentCategory"),
              tag("t-dark", "Dark", "Feel")});
    const auto first = writePreset("Glass Lead", "55555555-5555-4555-8555-555555555551", "LEAD",
                                   std::vector<std::string>{"t-lead"});
    const auto second = writePreset("Night Bass", "55555555-5555-4555-8555-555555555552", "BASS;DARK",
                                    std::vector<std::string>{"t-bass", "t-dark"});
    auto* volume = pi()->getParameterManager()->getParameter(0);
    ASSERT_NE(volume, nullptr);
    const struct
    {
        const char* name;
        int presses;    // on the disabled Save
        bool viaReturn; // and Return in the name field
        bool loadWhileWaiting;
        bool duringPackRead; // the read of the pack list a new pack starts, the tags read before
    } cases[] = {
        {"one press", 1, false, false, false},
        {"three presses and Return", 3, true, false, false},
        {"Return alone", 0, true, false, false},
        {"a press, then another preset loads", 1, false, true, false},
        {"a press while a new pack's list is read", 1, false, false, true},
    };
    int round = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto name = "Asked " + juce::String(round++);
        load(first);
        volume->setValueNotifyingHost(0.25f);
        auto view = makeView();
        RecordingBusListener bus(pi(),
                                 {QXVMessageNames::PRESET_SAVED, QXVMessageNames::HIDE_PRESET_SAVE_VIEW});
        const auto target = getPresetsFolder().getChildFile("Library").getChildFile(name + ".xml");
        {
            if (c.duringPackRead)
                open(*view);
            OtherInstanceHold hold(pi()->getDatabaseManager()->getDatabasePath());
            ASSERT_TRUE(hold.held);
            if (c.duringPackRead)
                pi()->getMessageManager()->postMessage(QXVMessageNames::USER_PACK_CREATED, "Library", {}, {},
                                                       {});
            else
            {
                view->reset();
                view->setVisible(true);
            }
            view->getNameEditor().editor.setText(name, true);
            ASSERT_TRUE(view->isQueryPending());
            ASSERT_FALSE(view->getSaveButton().isEnabled());
            for (int i = 0; i < c.presses; ++i)
                press(view->getSaveButton());
            if (c.viaReturn)
                view->getNameEditor().editor.onReturnKey();
            EXPECT_TRUE(view->isSaveWaiting());
            // What changes after the press is not what was asked for.
            volume->setValueNotifyingHost(0.75f);
            view->getNameEditor().editor.setText("Typed Later", true);
            if (c.loadWhileWaiting)
            {
                // Another preset's load finishing (a load itself asks the held database on this thread).
                meta().uid = "55555555-5555-4555-8555-555555555552";
                meta().name = "Night Bass";
                meta().path = second.getFullPathName();
                pi()->getMessageManager()->postMessage(QXVMessageNames::PRESET_LOAD_FINISHED, {}, {}, {}, {});
            }
            runMessageLoopFor(20);
            EXPECT_FALSE(target.exists()) << "nothing is written before the tags are read";
            EXPECT_TRUE(bus.messages.empty());
        }
        ASSERT_TRUE(dispatchUntil([&] { return target.existsAsFile(); }, 10000));
        ASSERT_TRUE(waitUntilNoJobs(pools(), 10000));
        runMessageLoopFor(20);
        EXPECT_FALSE(view->isSaveWaiting());
        EXPECT_TRUE(view->getSaveButton().isEnabled());

        auto tags = readPresetFileTags(target);
        EXPECT_EQ(tags.joinIntoString(";"), "LEAD") << "the tags of the preset loaded at the press";
        const auto xml = juce::parseXML(target);
        ASSERT_NE(xml, nullptr);
        const auto saved = juce::ValueTree::fromXml(*xml);
        const auto stored = saved.getChildWithName("App_State")
                                .getChildWithName("Parameters")
                                .getChildWithName(volume->getIdKey());
        ASSERT_TRUE(stored.isValid());
        EXPECT_NEAR(static_cast<double>(stored.getProperty("unmapped_value")), 0.25, 1e-3)
            << "the sound of the press";
        EXPECT_FALSE(getPresetsFolder().getChildFile("Library").getChildFile("Typed Later.xml").exists());
        int savedMessages = 0, hides = 0;
        for (const auto& m : bus.messages)
            (m.name == QXVMessageNames::PRESET_SAVED ? savedMessages : hides) += 1;
        EXPECT_EQ(savedMessages, 1) << "written once";
        EXPECT_EQ(hides, 1);
        EXPECT_EQ(noticesTitled("Overwrite existing preset"), 0);
        EXPECT_EQ(noticesTitled("Preset tags not read"), 0);
    }
}

#ifdef TESSALY_DB_CHILD
// Another program holds the whole library for ten seconds (no reader gets in)
// while the sheet opens and Save is pressed at once: the sheet's read gives up
// after its retries, the save is written with the tags the loaded preset's
// file holds and says so (a notice and a WARN), and the message thread never
// waits for the library meanwhile.
TEST_F(PresetSaveView, WithTheLibraryLockedByAnotherProgramSaveWritesTheFilesTagsAndSaysSo)
{
    makePacks({"Library"});
    seedTags({tag("t-bass", "Bass", "InstrumentCategory"), tag("t-dark", "Dark", "Feel")});
    const auto loaded = writePreset("Held Pad", "66666666-6666-4666-8666-666666666666", "BASS;DARK",
                                    std::vector<std::string>{"t-bass", "t-dark"});
    load(loaded);
    auto& editor = instance.openEditor();
    auto& main = *editor.getMainView();
    auto& view = main.getFloatingPresetView().getSaveView();
    ASSERT_TRUE(waitUntilNoJobs(pools(), 10000));
    runMessageLoopFor(50);

    const auto locked = folders.root().getChildFile("locked");
    const auto released = folders.root().getChildFile("released");
    juce::ChildProcess holder;
    ASSERT_TRUE(holder.start(juce::StringArray{TESSALY_DB_CHILD,
                                               folders.root().getChildFile("holder").getFullPathName(),
                                               pi()->getDatabaseManager()->getDatabasePath(), "lock", "10000",
                                               locked.getFullPathName(), released.getFullPathName()},
                             0));
    ASSERT_TRUE(dispatchUntil([&] { return locked.existsAsFile(); }, 20000));
    const auto logStart = ScopedTestFolders::readLog().length();

    MessageThreadStalls stalls;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    press(main.getTopBar().getSaveButton());
    ASSERT_TRUE(dispatchUntil([&] { return view.isVisible(); }, 2000));
    EXPECT_FALSE(view.getSaveButton().isEnabled()) << "the tags are being read";
    view.getNameEditor().editor.setText("Held Copy", true);
    press(view.getSaveButton());
    EXPECT_TRUE(view.isSaveWaiting());

    const auto target = getPresetsFolder().getChildFile("Library").getChildFile("Held Copy.xml");
    ASSERT_TRUE(dispatchUntil([&] { return target.existsAsFile(); }, 30000));
    const auto writtenAfter = juce::Time::getMillisecondCounterHiRes() - start;
    const bool writtenWhileLocked = !released.exists();
    ASSERT_TRUE(dispatchUntil([&] { return noticesTitled("Preset tags not read") == 1; }, 30000));
    ASSERT_TRUE(holder.waitForProcessToFinish(30000));
    ASSERT_TRUE(waitUntilNoJobs(pools(), 20000));
    runMessageLoopFor(50);
    RecordProperty("written_after_ms", juce::roundToInt(writtenAfter));
    RecordProperty("written_while_locked", writtenWhileLocked ? 1 : 0);
    RecordProperty("longest_message_thread_stall_ms", juce::roundToInt(stalls.longest()));

    auto tags = readPresetFileTags(target);
    tags.sort(false);
    EXPECT_EQ(tags.joinIntoString(";"), "BASS;DARK") << "the tags the loaded preset's file holds";
    EXPECT_FALSE(view.isVisible());
    juce::String said;
    for (const auto& issue : pi()->getActionableIssueManager()->getIssues())
        if (issue->getTitle() == "Preset tags not read")
            said = issue->getDescription() + " | " + issue->getQuestion();
    EXPECT_EQ(said,
              "The library could not be read, so \"Held Copy\" was saved with the tags that the file of "
              "\"Held Pad\" holds. | If its tags are not right, choose them in the save view and save it "
              "again.");
    const auto log = ScopedTestFolders::readLog().substring(logStart);
    const auto warned = tessaly::test::linesContaining(
        log, "Preset saved with the tags that the file of the loaded preset \"Held Pad\" holds");
    ASSERT_EQ(warned.size(), 1u) << log;
    EXPECT_TRUE(warned.front().contains("[WARN ]")) << warned.front();
    // A read on the message thread would wait out the lock or the retries (5 s).
    EXPECT_LT(stalls.longest(), 1500.0) << "the message thread waited " << stalls.longest() << " ms";
}
#endif
