// The save view as the floating preset view opens it in the editor: filled
// from the database, asking for a new pack through the create-pack dialog,
// and saving into the pack's existing folder.

#include "ui/UiTestSupport.h"

#include "constants/QXVMessageNames.h"
#include "core/QXVSupportFolders.h"
#include "managers/content/QXVDesktopTrash.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/QXVDatabaseStorage.h"
#include "managers/database_manager/services/QXVDatabaseRecords.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "managers/presets/QXVPresetFolderActions.h"
#include "managers/presets/QXVPresetManager.h"
#include "support/RecordedStarts.h"
#include "ui/MenuHook.h"
#include "ui/shell/QXVTessalyMainView.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVDropdown.h"

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::RecordedStarts;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;
using tessaly::test::waitUntilNoJobs;

namespace
{
// Makes one tag record for the tag table. The type is a fixed prefix with the kind appended, so
// the kind "InstrumentCategory" ends up as the last part of the type, and the save view shows such
// a tag under the spaced title "Instrument Category".
QXVDBTag tag(const std::string& uuid, const std::string& name, const std::string& kind)
{
    QXVDBTag t;
    t.uuid = uuid;
    t.name = name;
    t.type = "Brenvikaudio::Content::Tag::HarlunePreset" + kind;
    return t;
}

class FloatingSaveView : public ::testing::Test
{
protected:
    // Prepares the database, the pack folder and the loaded preset's meta before the editor opens,
    // so that the views find them in place. The first wait lets running pool jobs finish before
    // the tables are changed.
    void SetUp() override
    {
        writeSettingsFile("TOOLTIP_STATE=\"0\"");
        ASSERT_TRUE(waitUntilNoJobs(pools(), 10000));
        auto& access = pi()->getDatabaseManager()->getAccess();
        // Clears the whole tag table, so the chips expected later can come from no tag but the
        // four inserted next.
        ASSERT_TRUE(access.safeOperation([&] { access.storage().removeWhere<QXVDBTag>(""_sql, {}); }));
        ASSERT_TRUE(records()
                        .upsertRecords(std::vector<QXVDBTag>{
                            tag("t-warm", "Warm", "Feel"), tag("t-lead", "Lead", "InstrumentCategory"),
                            tag("t-bass", "Bass", "InstrumentCategory"), tag("t-dark", "Dark", "Feel")})
                        .value_or(false));
        // The loaded preset. The taggings below give it "Warm" and "Lead"; "Bass" and "Dark" stay
        // unassigned, one as an offered chip and one for a test to add.
        QXVDBPreset preset;
        preset.uuid = "loaded-preset";
        preset.name = "Warm";
        preset.factory = false;
        ASSERT_TRUE(records().upsertRecord(preset).value_or(false));
        ASSERT_TRUE(records()
                        .upsertRecords(std::vector<QXVDBTagging>{{"t-warm", preset.uuid, "preset"},
                                                                 {"t-lead", preset.uuid, "preset"}})
                        .value_or(false));
        // The folder must exist before the rescan, which is how the preset folder actions learn of
        // the pack "Alpha".
        ASSERT_TRUE(getPresetsFolder().getChildFile("Alpha").createDirectory());
        pi()->getPresetManager()->getPresetFolderActions().rescanUserPresetFolders(false);
        // The uid equals the record's uuid above, which ties the loaded preset to its taggings in
        // the database.
        meta().uid = preset.uuid;
        meta().name = "Warm";
        meta().pack = "Alpha";

        main = instance.openEditor().getMainView();
        ASSERT_NE(main, nullptr);
        main->getActionableIssueView().setVisible(false);
        // Puts in a trash function that moves nothing and returns false, and keeps the one it
        // replaces for TearDown.
        previousTrash = QXVDesktopTrash::setTrashFunctionForTesting([](const juce::File&) { return false; });
    }
    // The trash function is set through a static call and would outlast this fixture, so the
    // earlier one is handed back.
    void TearDown() override { QXVDesktopTrash::setTrashFunctionForTesting(std::move(previousTrash)); }

    QXVProcessorInterface* pi() { return instance.processor.get(); }
    QXVThreadPoolManager& pools() { return *pi()->getThreadPoolManager(); }
    QXVDatabaseRecords& records() { return *pi()->getDatabaseManager()->getRecords(); }
    QXVPresetMeta& meta() { return pi()->getPresetManager()->getPresetMeta(); }
    QXVTessalyPresetSaveView& save() { return main->getFloatingPresetView().getSaveView(); }
    juce::ComboBox& packBox() { return save().getPackDropdown().getDropdownBase(); }

    // Opens the save view through the bus. It must be visible as soon as postMessage returns,
    // while its content comes from a query that may take up to 5 s. A failing ASSERT in here
    // leaves just this helper; the calling test runs on.
    void openSave()
    {
        pi()->getMessageManager()->postMessage(QXVMessageNames::SHOW_SAVE_PRESET_VIEW, {}, {}, {}, {});
        ASSERT_TRUE(save().isVisible());
        ASSERT_TRUE(dispatchUntil([&] { return !save().isQueryPending(); }, 5000));
        runMessageLoopFor(5);
    }
    // Picks a pack as a user would: the menu opened by showPopup is held by the hook, and answer
    // delivers the chosen id.
    void choosePack(int id)
    {
        packBox().showPopup();
        ASSERT_TRUE(menus.hasMenu());
        menus.answer(id);
        runMessageLoopFor(10);
    }
    // Returns 0 when no item has the text. JUCE keeps 0 out of the valid item ids, so callers can
    // test for a result above 0.
    int idOf(const juce::String& text)
    {
        for (int i = 0; i < packBox().getNumItems(); ++i)
            if (packBox().getItemText(i) == text)
                return packBox().getItemId(i);
        return 0;
    }

    // Members are destroyed in reverse order, so the folders outlive the processor and editor in
    // instance that work in them. The pointer main belongs to the editor and is valid while that
    // editor is open.
    ScopedTestFolders folders;
    Instance instance;
    MenuHook menus;
    QXVTessalyMainView* main = nullptr;
    QXVDesktopTrash::TrashFunction previousTrash;
};

juce::StringArray texts(const std::vector<std::unique_ptr<QXVButton>>& buttons)
{
    juce::StringArray out;
    for (const auto& b : buttons)
        out.add(b->getButtonText());
    return out;
}
} // namespace

// Follows a new pack from the dropdown to the dialog and back: the save view hides while the
// dialog is up, yet its dropdown still takes the new name.
TEST_F(FloatingSaveView, OpensFilledAsksForANewPackAndSelectsItWhenMade)
{
    openSave();
    // SetUp lists "Warm" before "Lead", so this order shows the sorting.
    EXPECT_EQ(texts(save().getSelectedTagButtons()), (juce::StringArray{"Lead", "Warm"})) << "sorted chips";
    EXPECT_TRUE(save().getClearTagsButton().isVisible());
    ASSERT_NE(save().getCategoryTagButtons("Instrument Category"), nullptr);
    // "Lead" has the same category but is already selected, so "Bass" alone is left to offer.
    EXPECT_EQ(texts(*save().getCategoryTagButtons("Instrument Category")), juce::StringArray{"Bass"});
    EXPECT_EQ(packBox().getText(), "Alpha");

    // "Create user pack": the dialog over everything, the pack kept.
    RecordingBusListener bus(
        pi(), {QXVMessageNames::OPEN_CREATE_USER_PACK_POPUP, QXVMessageNames::HIDE_ALL_FLOATING_PANELS});
    choosePack(save().getCreateUserPackItemId());
    juce::StringArray names;
    for (const auto& m : bus.messages)
        names.add(m.name);
    // Sorted because the test leaves open which of the two messages goes first.
    names.sort(false);
    EXPECT_EQ(names, (juce::StringArray{QXVMessageNames::HIDE_ALL_FLOATING_PANELS,
                                        QXVMessageNames::OPEN_CREATE_USER_PACK_POPUP}));
    auto& dialog = main->getCreateUserPackView();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(save().isVisible());
    EXPECT_EQ(packBox().getText(), "Alpha") << "the previous pack stays";

    RecordedStarts starts;
    dialog.getPanel().getNameField().editor.setText("Keys", true);
    dialog.getPanel().getCreateButton().triggerClick();
    // triggerClick works through the message queue, so the wait covers the click as well as the
    // making of the pack.
    ASSERT_TRUE(dispatchUntil([&] { return packBox().getText() == "Keys"; }, 10000)) << packBox().getText();
    EXPECT_FALSE(dialog.isVisible());
}

// Save (and Return) hand the inputs to the preset actions with the pack
// upper-cased and hide the view; the file lands in the pack's existing
// folder, found without regard to case, and the database records it.
TEST_F(FloatingSaveView, SavesIntoThePacksExistingFolderWithTheTags)
{
    // Mixed case on purpose: the upper-cased pack name "NIGHT PADS" differs from this folder in
    // case alone.
    ASSERT_TRUE(getPresetsFolder().getChildFile("night Pads").createDirectory());
    pi()->getPresetManager()->getPresetFolderActions().rescanUserPresetFolders(false);
    openSave();
    const int id = idOf("night Pads");
    ASSERT_GT(id, 0);
    choosePack(id);
    ASSERT_EQ(packBox().getText(), "night Pads");
    save()._addTag("Dark");
    // Made after the view has opened, so the one message counted below comes from saving.
    RecordingBusListener bus(pi(), {QXVMessageNames::HIDE_PRESET_SAVE_VIEW});
    auto& field = save().getNameEditor().editor;
    field.setText("Glass", true);
    // Calls the editor's Return handler directly, so no keyboard focus is needed.
    field.onReturnKey();
    runMessageLoopFor(10);
    ASSERT_EQ(bus.messages.size(), 1u);
    EXPECT_FALSE(save().isVisible());

    const auto file = getPresetsFolder().getChildFile("night Pads/Glass.xml");
    // The file is written after the view has closed. The jobs are then waited for as well, since
    // the database record is read further down.
    ASSERT_TRUE(dispatchUntil([&] { return file.existsAsFile(); }, 5000));
    ASSERT_TRUE(waitUntilNoJobs(pools(), 5000));
    runMessageLoopFor(10);
    juce::StringArray folderNames;
    // Compares the names as listed on disk. Asking whether "NIGHT PADS" exists would also say yes
    // for "night Pads" on a file system that ignores case.
    for (const auto& f : getPresetsFolder().findChildFiles(juce::File::findDirectories, false))
        folderNames.add(f.getFileName());
    EXPECT_FALSE(folderNames.contains("NIGHT PADS")) << "no folder differing only in case";
    const auto xml = juce::parseXML(file);
    ASSERT_NE(xml, nullptr);
    ASSERT_NE(xml->getChildByName("Meta"), nullptr);
    // The loaded preset's tags come first in their sorted order, then the added "Dark", all in
    // upper case.
    EXPECT_EQ(xml->getChildByName("Meta")->getStringAttribute("TAGS"), "LEAD;WARM;DARK");
    const auto stored = records().getPresetsAtPath(file.getFullPathName().toStdString(), false);
    ASSERT_TRUE(stored.has_value());
    ASSERT_EQ(stored->size(), 1u);
    EXPECT_EQ((*stored)[0].name, "Glass");
}

// The editor closed while a panel is open (the save view's database job
// still running, the picker open, the dialog open): nothing is touched
// afterwards, and a new editor starts with every panel closed.
TEST_F(FloatingSaveView, TheEditorClosedWithAPanelOpenLeavesNothingBehind)
{
    const char* const openings[] = {QXVMessageNames::SHOW_SAVE_PRESET_VIEW,
                                    QXVMessageNames::SHOW_PRESET_BROWSER_VIEW,
                                    QXVMessageNames::OPEN_CREATE_USER_PACK_POPUP};
    for (const auto* opening : openings)
    {
        SCOPED_TRACE(opening);
        pi()->getMessageManager()->postMessage(opening, {}, {}, {}, {});
        // Closes without running the message loop first, so work begun by the opening can still be
        // under way. The views die with the editor, hence main is cleared.
        instance.closeEditor();
        main = nullptr;
        // Messages that an open editor reacts to. A listener left registered by the closed one
        // would be called here.
        for (const auto* name : {QXVMessageNames::USER_PACK_CREATED, QXVMessageNames::PRESET_LOAD_FINISHED,
                                 QXVMessageNames::HIDE_ALL_FLOATING_PANELS})
            pi()->getMessageManager()->postMessage(name, "Keys", {}, {}, {});
        // Lets the remaining jobs end and their late callbacks arrive while no editor exists,
        // before the next one is opened.
        ASSERT_TRUE(waitUntilNoJobs(pools(), 5000));
        runMessageLoopFor(20);
        main = instance.openEditor().getMainView();
        ASSERT_NE(main, nullptr);
        main->getActionableIssueView().setVisible(false);
        EXPECT_FALSE(save().isVisible());
        EXPECT_FALSE(main->getFloatingPresetView().getPopup().isBrowserOpen());
        EXPECT_FALSE(main->getCreateUserPackView().isVisible());
    }
}
