/*
 * Runs the dialog that creates a user pack inside a real editor and checks what it leaves behind.
 * A test opens the dialog by a bus message, types a name and clicks Create, then reads the outcome
 * from four places: the list of issues, the presets folder, the recorded trash moves and the
 * messages on the bus. Refusals and questions show up shortly after the click, but the
 * announcement of a pack follows a background rescan and has to be waited for. The fixture puts
 * its own trash function in place for each test and restores the former one afterwards.
 */
#include "ui/UiTestSupport.h"

#include "constants/QXVMessageNames.h"
#include "core/QXVSupportFolders.h"
#include "managers/content/QXVDesktopTrash.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/services/QXVDatabaseRecords.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/notices/QXVIssues.h"
#include "support/RecordedStarts.h"
#include "support/ScopedAccessProbe.h"
#include "ui/instrument/QXVCreateUserPackView.h"
#include "ui/shell/QXVTessalyMainView.h"
#include "ui/toolkit/button_styles/QXVBS_ActionableIssuePanelButton.h"

#include <QXVBinaryData.h>

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::RecordedStarts;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedAccessProbe;
using tessaly::test::ScopedTestFolders;
using tessaly::test::waitUntilNoJobs;

namespace
{
// Compared as a whole, so the CR LF line ends, the indent of four spaces and the missing line end
// after the last brace all count.
const char expectedPackJson[] = "{\r\n    \"description\": \"\",\r\n    \"tagline\": \"\"\r\n}";

// Every file and folder below the folder with its contents (files only), as one text.
juce::String treeOf(const juce::File& folder)
{
    juce::StringArray lines;
    // Links are listed but not entered, so a change behind a link does not show here; a test that
    // cares has to list the target as well.
    for (const auto& item : folder.findChildFiles(juce::File::findFilesAndDirectories, true, "*",
                                                  juce::File::FollowSymlinks::no))
        lines.add(item.getRelativePathFrom(folder) + (item.isSymbolicLink() ? " -> link" : "") +
                  (item.existsAsFile() ? "=" + item.loadFileAsString() : juce::String()));
    // Sorted because a folder is listed in no fixed order; with case taken into account, "Keys"
    // and "keys" remain distinct entries in a stable order.
    lines.sort(false);
    return lines.joinIntoString("\n");
}

// Holds one processor with an open editor. The helpers view() and panel() go through main, so they
// must not be called between closing the editor and fetching main from a new one.
class CreateUserPackViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        writeSettingsFile("TOOLTIP_STATE=\"0\"");
        main = instance.openEditor().getMainView();
        // A fatal failure here makes the framework skip the test body, which would otherwise use
        // the null pointer.
        ASSERT_NE(main, nullptr);
        main->getActionableIssueView().setVisible(false);
        // Work begun at startup is finished first, so that jobs a test waits for later come from
        // its own steps.
        ASSERT_TRUE(waitUntilNoJobs(*pi()->getThreadPoolManager(), 10000));
        // The desktop trash: each move recorded, then made into the test's own trash
        // folder, or refused when the test says so.
        previousTrash = QXVDesktopTrash::setTrashFunctionForTesting(
            [this](const juce::File& item)
            {
                // Recorded before the outcome is decided, so a refused move appears in the list
                // too. With trashFails set, the item itself is not touched.
                trashed.push_back(item.getFullPathName());
                return !trashFails && QXVDesktopTrash::moveIntoTrashFolder(item, trashFolder());
            });
    }
    // The installed function captures this fixture, so it has to be taken out before the fixture
    // is destroyed.
    void TearDown() override { QXVDesktopTrash::setTrashFunctionForTesting(std::move(previousTrash)); }

    QXVProcessorInterface* pi() { return instance.processor.get(); }
    QXVCreateUserPackView& view() { return main->getCreateUserPackView(); }
    QXVCreateUserPackView::Panel& panel() { return view().getPanel(); }
    QXVActionableIssueManagerInterface& issues() { return *pi()->getActionableIssueManager(); }
    juce::File trashFolder() const { return folders.root().getChildFile("test-trash"); }
    juce::File presets() const { return getPresetsFolder(); }

    void open()
    {
        // The tests check the view straight after this call without running the message loop, so
        // they rely on the message being handled before postMessage returns.
        pi()->getMessageManager()->postMessage(QXVMessageNames::OPEN_CREATE_USER_PACK_POPUP, {}, {}, {}, {});
    }
    // The second argument asks the editor to send its change notification, as it would for real
    // typing.
    void type(const juce::String& name) { panel().getNameField().editor.setText(name, true); }
    void clickCreate()
    {
        // triggerClick only queues the click, so the message loop has to run for a moment before
        // any result can be seen.
        panel().getCreateButton().triggerClick();
        runMessageLoopFor(5);
    }
    std::shared_ptr<QXVIssues::IssueBase> lastIssue()
    {
        // Gives null for an empty list. The shared pointer keeps the issue alive for the test even
        // after it is removed from the manager or the editor is closed.
        const auto all = issues().getIssues();
        return all.empty() ? nullptr : all.back();
    }

    // Comes before the instance so that it outlives the processor, which is destroyed first.
    ScopedTestFolders folders;
    Instance instance;
    // Belongs to the open editor and is set to null by a test that closes it.
    QXVTessalyMainView* main = nullptr;
    QXVDesktopTrash::TrashFunction previousTrash;
    std::vector<juce::String> trashed;
    // Read at the moment of each move, so a test can make the trash refuse halfway through.
    bool trashFails = false;
};
} // namespace

TEST_F(CreateUserPackViewTest, TheCardIsLaidOutAndDrawnAsDesigned)
{
    EXPECT_FALSE(view().isVisible());
    EXPECT_EQ(view().getBounds(), juce::Rectangle<int>(0, 0, 1100, 720));
    EXPECT_TRUE(view().getPanelBounds().isEmpty()) << "the card is a child, not the base's card";
    // The card is 332 x 340 around the point (550, 295): 550 - 166 = 384 and 295 - 170 = 125 give
    // its corner.
    EXPECT_EQ(view().getCardBounds(), juce::Rectangle<int>(550 - 166, 295 - 170, 332, 340));
    // The middle of a 900 x 600 view would be (450, 300), so a card centred in its parent would
    // fail here.
    view().setSize(900, 600);
    EXPECT_EQ(view().getCardBounds().getCentre(), juce::Point<int>(550, 295))
        << "the dialogs' point, any size";
    view().setSize(1100, 720);

    // From here on positions are relative to the card. The title strip leaves 11 px on either side
    // (11 + 310 = 321 of 332) and the name field 48 px (48 + 236 = 284).
    EXPECT_EQ(panel().getTitleArea(), juce::Rectangle<int>(11, 146, 310, 22));
    EXPECT_EQ(panel().getNameField().getBounds(), juce::Rectangle<int>(48, 190, 236, 40));
    // Ends at x = 331 and y = 339, one pixel inside the card on the left, right and bottom, which
    // leaves the edge to the outline.
    EXPECT_EQ(panel().getCreateButton().getBounds(), juce::Rectangle<int>(1, 300, 330, 39));
    EXPECT_EQ(panel().getCloseButton().getBounds(), juce::Rectangle<int>(302, 10, 20, 20));
    EXPECT_EQ(panel().getOutline().getBounds(), juce::Rectangle<float>(0.5f, 0.5f, 331.0f, 339.0f));
    EXPECT_EQ(panel().getShadow().getStyle(), 21);
    EXPECT_TRUE(panel().getShadow().isDrawingEnabled());
    EXPECT_TRUE(panel().getShadow().usesShadowPath());

    auto& field = panel().getNameField().editor;
    EXPECT_EQ(field.getTextToShowWhenEmpty(), "Enter pack name");
    EXPECT_EQ(field.findColour(juce::TextEditor::textColourId).getARGB(), 0xfff2f2f5u);
    EXPECT_EQ(field.getJustificationType(), juce::Justification(juce::Justification::centred));
    EXPECT_FALSE(panel().getNameField().getShadow().isDrawingEnabled());
    auto& create = panel().getCreateButton();
    EXPECT_EQ(create.styleNumber, 15);
    EXPECT_EQ(create.getButtonText(), "Create pack");
    EXPECT_FALSE(create.getClickingTogglesState());
    EXPECT_TRUE(create.isEnabled());
    auto* style = dynamic_cast<QXVBS_ActionableIssuePanelButton*>(create.style.get());
    ASSERT_NE(style, nullptr);
    // The button fills the foot of the card, so its two lower corners have to follow the card's
    // rounding.
    EXPECT_TRUE(style->roundBottomLeft && style->roundBottomRight);
    auto& cross = panel().getCloseButton();
    EXPECT_EQ(cross.styleNumber, 3);
    EXPECT_FALSE(cross.getClickingTogglesState());
    // Compares addresses, not contents: the icon has to refer to the embedded data itself.
    EXPECT_EQ(cross.style->icon.getRawData(),
              static_cast<const void*>(QXVBinaryData::Floating_Panel_Exit_Icon_svg));

    view().setVisible(true);
    const auto image = snapshotOf(panel());
    // The field: a dark pill with a grey rim one pixel wide.
    EXPECT_TRUE(colourIs(pixelAt(image, 166, 190), 0xff6f788a, 10)) << "the rim at the top";
    // Two pixels below the top edge and 32 px from the left end, past the curve, which is at most
    // 20 px wide on a field 40 px high.
    EXPECT_TRUE(colourIs(pixelAt(image, 80, 192), 0xff1c1f24, 4)) << "inside the pill";
    // The dots: 19 x 4 of them from (128, 256), 4 px apart; the card's face between.
    for (const auto& at :
         {juce::Point<int>(128, 256), juce::Point<int>(128 + 72, 268), juce::Point<int>(164, 260)})
        EXPECT_TRUE(colourIs(pixelAt(image, at.x, at.y), 0xff1c1f24, 40)) << at.toString();
    // Columns start at 128 + 4 x k, so the nineteenth is at 128 + 72 = 200. The sample at x = 206
    // lies beyond it.
    EXPECT_FALSE(colourIs(pixelAt(image, 130 + 72 + 4, 258), 0xff1c1f24, 40)) << "no twentieth column";
    // The person icon, light, centred on (166, 89).
    const auto icon = paintedBounds(image.getClippedImage({0, 40, 332, 100}), 0,
                                    [](juce::Colour c) { return c.getBrightness() > 0.8f; });
    ASSERT_FALSE(icon.isEmpty());
    EXPECT_NEAR(icon.getCentreX(), 166, 2);
    EXPECT_NEAR(icon.getCentreY() + 40, 89, 2);
    // The title's ink lies in its strip.
    const auto title = paintedBounds(image.getClippedImage({0, 140, 332, 34}), 0,
                                     [](juce::Colour c) { return c.getBrightness() > 0.8f; });
    ASSERT_FALSE(title.isEmpty());
    EXPECT_NEAR(title.getCentreX(), 166, 3);
    EXPECT_GE(title.getY() + 140, 146);
    EXPECT_LE(title.getBottom() + 140, 168);
}

TEST_F(CreateUserPackViewTest, ThePlaceholderIsDrawnInTheMutedColourAndTheNameInTheLightOne)
{
    view().setVisible(true);
    auto& nameField = panel().getNameField();
    // Returns the brightest opaque pixel. The edges of letters blend with the dark field, so the
    // brightest pixel comes closest to the true text colour. The rim does not win: its channels
    // add up to 369, those of the placeholder to 532 and those of a typed name to 729.
    auto inkOf = [&nameField]
    {
        const auto image = snapshotOf(nameField);
        juce::uint32 brightest = 0;
        // Starts below zero so that even a black pixel, with a sum of 0, is accepted.
        int best = -1;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto c = image.getPixelAt(x, y);
                const int level = c.getRed() + c.getGreen() + c.getBlue();
                if (c.getAlpha() == 255 && level > best)
                    best = level, brightest = c.getARGB();
            }
        return brightest;
    };
    EXPECT_TRUE(colourIs(inkOf(), 0xffa6aec0, 12)) << "the placeholder";
    nameField.editor.setText("Evening Pads", false);
    EXPECT_TRUE(colourIs(inkOf(), 0xfff2f2f5, 12)) << "the typed name";
}

TEST_F(CreateUserPackViewTest, OpensEmptyForTheMessageReturnActsAsCreateOnlyWithANameAndTheCrossHides)
{
    RecordingBusListener bus(pi(), {QXVMessageNames::HIDE_ALL_FLOATING_PANELS});
    // Opened beforehand so that its closing proves the message took effect, not merely that it was
    // sent.
    main->getFloatingPresetView().getPopup().setBrowserOpen(true);
    open();
    EXPECT_TRUE(view().isVisible());
    ASSERT_EQ(bus.messages.size(), 1u) << "the other panels are asked to close first";
    EXPECT_FALSE(main->getFloatingPresetView().getPopup().isBrowserOpen());
    type("Half typed");
    view().setVisible(false);
    // The text is cleared on opening, not on hiding; the two checks around the next open() tell
    // these apart.
    EXPECT_EQ(panel().getNameField().editor.getText(), "Half typed") << "hiding keeps the text";
    open();
    EXPECT_TRUE(panel().getNameField().editor.getText().isEmpty()) << "each opening starts empty";

    auto& field = panel().getNameField().editor;
    auto& create = panel().getCreateButton();
    int created = 0;
    // Replaces the button's own handler, so from here on a press is counted and no pack is made.
    create.onClick = [&created] { ++created; };
    ASSERT_TRUE(field.onReturnKey != nullptr);
    field.onReturnKey();
    EXPECT_EQ(created, 0) << "an empty name ignores Return";
    type("Evening Pads");
    // No message loop runs before the count is checked, so Return has to call the handler directly
    // instead of queueing a click.
    field.onReturnKey();
    EXPECT_EQ(created, 1) << "with a name, Return is the button's press";

    panel().getCloseButton().onClick();
    EXPECT_FALSE(view().isVisible());
    view().setVisible(true);
    pi()->getMessageManager()->postMessage(QXVMessageNames::HIDE_ALL_FLOATING_PANELS, {}, {}, {}, {});
    EXPECT_FALSE(view().isVisible());
}

// Names that are refused: a notice each, the dialog open, nothing on disk.
TEST_F(CreateUserPackViewTest, RefusedNamesRaiseANoticeAndChangeNothing)
{
    RecordingBusListener bus(pi(), {QXVMessageNames::USER_PACK_CREATED});
    // Gives the presets folder some content, so that an unwanted change to an existing pack would
    // show in the comparison.
    ASSERT_TRUE(presets().getChildFile("Mine/a.xml").create());
    // The presets folder and the folders around it, which ".." or "." would name.
    const auto foldersAround = [&]
    {
        // For the parent and grandparent just the names of their folders are compared, without
        // going deeper; files lying there do not count. The presets folder itself is compared in
        // full by treeOf.
        juce::StringArray names;
        for (const auto& folder :
             {presets().getParentDirectory(), presets().getParentDirectory().getParentDirectory()})
            for (const auto& f : folder.findChildFiles(juce::File::findDirectories, false))
                names.add(f.getFullPathName());
        names.sort(false);
        return treeOf(presets()) + "\n" + names.joinIntoString("\n");
    };
    const auto before = foldersAround();
    const auto unusable = QXVCreateUserPackView::unusableNameText();
    struct Case
    {
        juce::String name;
        const char* title;
        juce::String text;
        bool bell;
    };
    // The notice names each forbidden character once and not in the order typed: "a|b:c" gives
    // ":|", and the two slashes in "a/b*c/" give one. The length limit counts UTF-8 bytes: 128
    // accented letters are 256 bytes and are refused just like 256 plain ones. Names made of dots
    // and spaces alone, or holding control characters, get the general text.
    const Case cases[] = {
        {"", "Empty pack name", "Enter a name for your pack, and try again.", true},
        {"a|b:c", "Invalid pack name", "Pack names cannot contain \":|\"", false},
        {"a/b*c/", "Invalid pack name", "Pack names cannot contain \"/*\"", false},
        {"say \"hi\"", "Invalid pack name", "Pack names cannot contain \"\"\"", false},
        {"..\\up", "Invalid pack name", "Pack names cannot contain \"\\\"", false},
        {".", "Invalid pack name", unusable, false},
        {"..", "Invalid pack name", unusable, false},
        {"   ", "Invalid pack name", unusable, false},
        {"...", "Invalid pack name", unusable, false},
        {". .", "Invalid pack name", unusable, false},
        {juce::String::repeatedString("k", 256), "Invalid pack name", unusable, false},
        {juce::String::repeatedString(juce::String::fromUTF8("\xc3\xa9"), 128), "Invalid pack name", unusable,
         false},
        {juce::String("Bell") + juce::String::charToString(7), "Invalid pack name", unusable, false},
        {juce::String("Del") + juce::String::charToString(0x7f), "Invalid pack name", unusable, false},
        {"Tab\tbed", "Invalid pack name", unusable, false},
    };
    open();
    for (const auto& c : cases)
    {
        // Shortened to 20 characters, because two of the names are very long.
        SCOPED_TRACE(c.name.substring(0, 20));
        const int count = issues().getNumIssues();
        type(c.name);
        clickCreate();
        // Fatal, since otherwise the checks below would read an older notice, or a null pointer if
        // there is none.
        ASSERT_EQ(issues().getNumIssues(), count + 1);
        const auto issue = lastIssue();
        EXPECT_EQ(issue->getTitle(), c.title);
        EXPECT_EQ(issue->getDescription(), c.text);
        EXPECT_EQ(issue->getIcon().svg,
                  c.bell ? QXVIssues::bellIcon().svg : QXVIssues::warningTriangleIcon().svg);
        EXPECT_TRUE(view().isVisible()) << "the dialog stays open";
        // Taken out again so that the next case starts from the same list.
        issues().removeIssue(issue);
    }
    // Return in an empty field does nothing at all.
    type("");
    const int count = issues().getNumIssues();
    // Unlike the click on Create with an empty name, which raised the first notice in the table,
    // Return adds none.
    panel().getNameField().editor.onReturnKey();
    EXPECT_EQ(issues().getNumIssues(), count);
    EXPECT_EQ(foldersAround(), before);
    EXPECT_TRUE(trashed.empty());
    EXPECT_TRUE(bus.messages.empty());
}

// A new name: the folder with exactly its two files, the rescan (the database
// learns the pack), the reveal, the message, the dialog hidden.
TEST_F(CreateUserPackViewTest, ANewPackIsMadeRescannedRevealedAndAnnounced)
{
    RecordingBusListener bus(pi(), {QXVMessageNames::USER_PACK_CREATED});
    // In place before the click, so that the process started to reveal the folder is recorded.
    RecordedStarts starts;
    open();
    type("Keys");
    clickCreate();
    const auto folder = presets().getChildFile("Keys");
    EXPECT_FALSE(view().isVisible());
    // The dialog is hidden by now, but the message comes only after the rescan, so the loop is run
    // until it arrives or ten seconds have passed.
    ASSERT_TRUE(dispatchUntil([&] { return !bus.messages.empty(); }, 10000)) << "announced after the rescan";
    ASSERT_EQ(bus.messages.size(), 1u);
    EXPECT_EQ(bus.messages[0].value1.toString(), "Keys");
    EXPECT_TRUE(bus.messages[0].value2.isVoid() && bus.messages[0].value3.isVoid() &&
                bus.messages[0].value4.isVoid());
    juce::MemoryBlock json;
    ASSERT_TRUE(folder.getChildFile("pack.json").loadFileAsData(json));
    EXPECT_EQ(json.toString(), juce::String(expectedPackJson));
    const auto cover = juce::ImageFileFormat::loadFrom(folder.getChildFile("primary_image.png"));
    ASSERT_TRUE(cover.isValid());
    const auto reference = juce::ImageCache::getFromMemory(QXVBinaryData::default_pack_cover_png,
                                                           QXVBinaryData::default_pack_cover_pngSize);
    // The size and one sample pixel are compared rather than the bytes, so the file may be encoded
    // differently from the embedded picture.
    EXPECT_EQ(cover.getBounds(), reference.getBounds());
    EXPECT_EQ(cover.getPixelAt(500, 500), reference.getPixelAt(500, 500));
    // Counted without and then with hidden files: a leftover hidden file would raise only the
    // second count.
    EXPECT_EQ(
        folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles), 2);
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 2)
        << "no temporary file left";
    ASSERT_EQ(starts.starts.size(), 1u);
    // The arguments are joined for the next check, so the path may stand in any of them.
    EXPECT_EQ(starts.starts[0][0], "xdg-open");
    EXPECT_TRUE(starts.starts[0].joinIntoString("|").contains(folder.getFullPathName()))
        << starts.starts[0].joinIntoString("|");
    EXPECT_TRUE(trashed.empty());

    auto& records = *pi()->getDatabaseManager()->getRecords();
    // Asked once, with no waiting: by the time the announcement is received the pack must already
    // be in the database. No result from the records counts as unknown.
    const auto known = [&]
    {
        const auto packs = records.getUserPresetPacks();
        if (!packs)
            return false;
        for (const auto& p : *packs)
            if (p.name == "Keys")
                return true;
        return false;
    };
    EXPECT_TRUE(known()) << "the rescan recorded the pack before it was announced";
}

// An existing pack (in any letter case) is replaced only when the user agrees,
// and only by moving it to the trash; a link or a trash that fails leaves
// everything as it was.
TEST_F(CreateUserPackViewTest, AnExistingPackIsAskedForAndGoesToTheTrashOnlyWhenAgreed)
{
    RecordingBusListener bus(pi(), {QXVMessageNames::USER_PACK_CREATED});
    // "Keys" is typed in both rounds while the folder on disk is first "Keys" and then "keys", so
    // the second round needs a match that ignores case.
    for (const auto* onDisk : {"Keys", "keys"})
    {
        SCOPED_TRACE(onDisk);
        trashed.clear();
        bus.messages.clear();
        const auto old = presets().getChildFile(onDisk);
        // Creating the file also creates the pack folder around it.
        ASSERT_TRUE(old.getChildFile("Old Preset.xml").create());
        ASSERT_TRUE(old.getChildFile("Old Preset.xml").replaceWithText("<old/>"));
        open();
        type("Keys");
        clickCreate();
        auto question = lastIssue();
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(question->getTitle(), "Overwrite existing pack");
        EXPECT_EQ(question->getDescription(), "This will overwrite \"Keys\", including all its presets.");
        EXPECT_EQ(question->getQuestion(), "Would you like to continue?");
        auto buttons = question->getButtonDescriptions();
        // Fatal, because the buttons are used by position below: 0 keeps the pack, 1 overwrites
        // it.
        ASSERT_EQ(buttons.size(), 2u);
        EXPECT_EQ(buttons[0].label, "Keep");
        EXPECT_EQ(buttons[1].label, "Overwrite");
        EXPECT_TRUE(view().isVisible());

        buttons[0].action();
        runMessageLoopFor(5);
        EXPECT_EQ(old.getChildFile("Old Preset.xml").loadFileAsString(), "<old/>") << "Keep leaves it";
        EXPECT_TRUE(view().isVisible());
        EXPECT_TRUE(trashed.empty());

        // The dialog still holds the name after Keep, so a second click asks the question again.
        clickCreate();
        buttons = lastIssue()->getButtonDescriptions();
        buttons[1].action();
        runMessageLoopFor(5);
        ASSERT_EQ(trashed.size(), 1u);
        // The path as it is on disk, so in the second round it ends in "keys" although "Keys" was
        // typed.
        EXPECT_EQ(trashed[0], old.getFullPathName());
        // At least one, because the trash folder is not emptied between rounds and holds two such
        // files after the second.
        EXPECT_TRUE(trashFolder()
                        .getChildFile("files")
                        .findChildFiles(juce::File::findFiles, true, "Old Preset.xml")
                        .size() >= 1);
        // Names are taken from the folder listing, since on a file system that ignores case a test
        // for "keys" would also find "Keys".
        juce::StringArray names;
        for (const auto& f : presets().findChildFiles(juce::File::findDirectories, false))
            names.add(f.getFileName());
        EXPECT_TRUE(names.contains("Keys"));
        EXPECT_FALSE(names.contains("keys")) << "no second folder differing in case";
        const auto folder = presets().getChildFile("Keys");
        EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 2);
        EXPECT_TRUE(folder.getChildFile("pack.json").existsAsFile());
        EXPECT_TRUE(folder.getChildFile("primary_image.png").existsAsFile());
        ASSERT_TRUE(dispatchUntil([&] { return !bus.messages.empty(); }, 10000));
        EXPECT_EQ(bus.messages.size(), 1u);
        // Removed after the announcement, so the next round starts with its own folder alone.
        folder.deleteRecursively();
    }

    // The trash refuses: the pack stays, a notice, no new folder, no message.
    const auto old = presets().getChildFile("Keys");
    ASSERT_TRUE(old.getChildFile("Old Preset.xml").create());
    ASSERT_TRUE(old.getChildFile("Old Preset.xml").replaceWithText("<old/>"));
    const auto before = treeOf(presets());
    bus.messages.clear();
    trashFails = true;
    open();
    type("Keys");
    clickCreate();
    lastIssue()->getButtonDescriptions()[1].action();
    runMessageLoopFor(5);
    EXPECT_EQ(lastIssue()->getTitle(), "Could not replace pack");
    EXPECT_EQ(lastIssue()->getDescription(), "The existing pack could not be moved to the trash.");
    EXPECT_EQ(lastIssue()->getQuestion(), "Please try again.");
    // An equal tree shows both that the old preset survived and that no part of a new pack was
    // written.
    EXPECT_EQ(treeOf(presets()), before);
    EXPECT_TRUE(bus.messages.empty());
    trashFails = false;
    // Clears the name, because the link below is created without permission to replace something
    // already there.
    old.deleteRecursively();

    // A link where the pack would be: refused before any question; neither
    // the link nor what it points at changes.
    const auto elsewhere = folders.root().getChildFile("Elsewhere");
    ASSERT_TRUE(elsewhere.getChildFile("Mine.xml").create());
    ASSERT_TRUE(elsewhere.getChildFile("Mine.xml").replaceWithText("<mine/>"));
    ASSERT_TRUE(elsewhere.createSymbolicLink(presets().getChildFile("Keys"), false));
    // The target is listed separately, since treeOf does not look behind the link.
    const auto linkedBefore = treeOf(presets()) + treeOf(elsewhere);
    trashed.clear();
    type("Keys");
    clickCreate();
    EXPECT_EQ(lastIssue()->getTitle(), "Could not replace pack");
    // A notice has one button, whereas the overwrite question has two.
    EXPECT_TRUE(lastIssue()->getButtonDescriptions().size() == 1u) << "a notice, no question";
    EXPECT_EQ(treeOf(presets()) + treeOf(elsewhere), linkedBefore);
    EXPECT_TRUE(trashed.empty());
    EXPECT_TRUE(bus.messages.empty());
}

// An unwritable presets folder: the permission issue, no files, no message;
// the save view keeps its pack.
TEST_F(CreateUserPackViewTest, AnUnwritablePresetsFolderRaisesThePermissionIssueAndAnnouncesNothing)
{
    RecordingBusListener bus(pi(), {QXVMessageNames::USER_PACK_CREATED});
    ASSERT_TRUE(presets().createDirectory());
    // Read-only, and denied to the process (root would pass the access test).
    ASSERT_TRUE(presets().setReadOnly(true, false));
    ScopedAccessProbe probe;
    probe.unwritable.insert(presets().getFullPathName());
    probe.unchangeable.insert(presets().getFullPathName());
    open();
    type("Keys");
    clickCreate();
    EXPECT_FALSE(presets().getChildFile("Keys").exists());
    ASSERT_NE(lastIssue(), nullptr);
    // Recognised by its type, so the check does not depend on the wording of the title.
    EXPECT_NE(dynamic_cast<QXVIssues::DiskPermissionsFailed*>(lastIssue().get()), nullptr)
        << lastIssue()->getTitle();
    // To show that no message comes, the jobs are left to finish first; the loop then runs so that
    // anything they queued would be delivered.
    ASSERT_TRUE(waitUntilNoJobs(*pi()->getThreadPoolManager(), 5000));
    runMessageLoopFor(10);
    EXPECT_TRUE(bus.messages.empty());
    // Differs from a refused name, where the dialog stays open for another try.
    EXPECT_FALSE(view().isVisible());
    // Writing is allowed again so that the test's folders can be cleared away afterwards.
    presets().setReadOnly(false, false);
}

// The editor closed with the dialog open, or with the overwrite question
// queued: nothing is left behind, and a late answer still makes the pack
// without touching a component that has gone.
TEST_F(CreateUserPackViewTest, TheEditorClosedWithTheDialogOrTheQuestionOpenLeavesNothingBehind)
{
    // Each round closes the editor over a half-filled dialog and opens a new one, so state or
    // listeners left by an earlier editor would show up in a later round.
    for (int round = 0; round < 3; ++round)
    {
        view().setVisible(true);
        panel().getNameField().editor.setText("Half typed", false);
        instance.closeEditor();
        main = nullptr;
        // Sent while no editor exists: a listener left registered by the closed dialog would be
        // called here.
        pi()->getMessageManager()->postMessage(QXVMessageNames::HIDE_ALL_FLOATING_PANELS, {}, {}, {}, {});
        runMessageLoopFor(10);
        main = instance.openEditor().getMainView();
        ASSERT_NE(main, nullptr);
        main->getActionableIssueView().setVisible(false);
        EXPECT_FALSE(view().isVisible()) << "a new editor starts with the dialog closed";
        EXPECT_TRUE(panel().getNameField().editor.getText().isEmpty());
    }

    // Listens through the processor, so it goes on recording after the editor is closed.
    RecordingBusListener bus(pi(), {QXVMessageNames::USER_PACK_CREATED});
    ASSERT_TRUE(presets().getChildFile("Keys/Old.xml").create());
    ASSERT_TRUE(presets().getChildFile("Keys/Old.xml").replaceWithText("<old/>"));
    open();
    type("Keys");
    clickCreate();
    // Held here so that the question can still be answered once the editor has gone.
    auto question = lastIssue();
    ASSERT_EQ(question->getTitle(), "Overwrite existing pack");
    instance.closeEditor();
    main = nullptr;
    question->getButtonDescriptions()[1].action();
    runMessageLoopFor(5);
    // The old pack held a single file. Two files mean it was replaced by the new pair; had the new
    // files been added to it, there would be three.
    EXPECT_EQ(presets().getChildFile("Keys").getNumberOfChildFiles(juce::File::findFiles), 2);
    EXPECT_TRUE(dispatchUntil([&] { return bus.messages.size() == 1u; }, 10000));
}
