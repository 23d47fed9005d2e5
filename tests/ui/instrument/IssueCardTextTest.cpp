/*
 * Checks that issue cards show the title, text and question of their notice in full when painted
 * at scale 1. The fixture puts one notice in the processor's queue, opens a view on it and hands
 * back the displayed panel with a snapshot; a shared check then compares the panel's text layout
 * with the issue's own strings and scans the snapshot for ink between the boxes. One test sends a
 * table of notice factories down that path, the other sends very long paths to pin down where an
 * ellipsis may appear. The table holds factories because an issue needs the processor of the
 * running fixture. The queue is shared state, so it is emptied before a card is shown.
 */
#include "ui/UiTestSupport.h"

#include "constants/QXVMessageNames.h"
#include "managers/database_manager/QXVDatabaseIssues.h"
#include "managers/files/QXVPresetFiles.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/notices/QXVContentIssues.h"
#include "managers/notices/QXVIssues.h"
#include "managers/requests/QXVUpdateIssues.h"
#include "managers/support/QXVSupportPackage.h"
#include "ui/browser/QXVContentPopupQuery.h"
#include "ui/instrument/QXVActionableIssueView.h"
#include "ui/instrument/QXVCreateUserPackView.h"
#include "ui/sources/QXVSampleDropTarget.h"
#include "ui/toolkit/QXVWrappedText.h"

#include <functional>

using namespace tessaly::test::ui;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;

namespace
{
using IssuePtr = std::shared_ptr<QXVIssues::IssueBase>;
using Make = std::function<IssuePtr(QXVProcessorInterface*)>;

// Each line is split by itself, so a line end counts as a word break: a word wrapped over two
// lines comes back as two words.
juce::StringArray wordsOf(const juce::StringArray& lines)
{
    juce::StringArray words;
    for (const auto& line : lines)
        words.addTokens(line, " \t\r\n", "");
    // Two separators in a row leave an empty token between them, which would shift the
    // word-by-word pairing in expectWholeText().
    words.removeEmptyStrings();
    return words;
}

// Sets just the three fields below and leaves the rest as the record's own initialisation has
// them. Records made here share one uuid, so they cannot be told apart by it. Callers must name
// the Record type, since it appears in no parameter.
template <typename Record> Record recordAt(const juce::String& name, const juce::String& path)
{
    Record record;
    record.uuid = "0b7c6c1e-3f0e-4a57-9d7b-5a0f8d7f21c4";
    record.name = name.toStdString();
    record.path = path.toStdString();
    return record;
}

// Owns a running processor and the steps to put one issue on screen and check it. The helpers hand
// out references into the processor and the view, so nothing taken from them may be kept beyond
// the test body.
class IssueCardTextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Pumping comes before clearing: an issue queued by a message still pending from start-up
        // is then removed too, where the other order would leave it beside the test's own.
        runMessageLoopFor(20);
        clear();
    }
    void clear()
    {
        // The loop removes from the queue while it walks the result of getIssues(), so it depends
        // on that result being a list of its own and not the live container.
        for (const auto& issue : queue().getIssues())
            queue().removeIssue(issue);
    }
    // Borrowed pointer; the instance keeps ownership, and the factories receive it for the issues
    // they build.
    QXVProcessorInterface* pi() { return instance.processor.get(); }
    QXVActionableIssueManagerInterface& queue() { return *pi()->getActionableIssueManager(); }

    // The notice alone in the queue, its card shown in the editor's area and painted at scale 1.
    QXVActionableIssueView::Panel& show(const IssuePtr& issue, std::unique_ptr<QXVActionableIssueView>& view,
                                        juce::Image& image)
    {
        // Emptied first so that the view has no other issue to display. Factories run before this
        // call, so an issue they queued themselves is taken out here and added again below; the
        // caller's shared pointer keeps it alive meanwhile.
        clear();
        queue().addIssue(issue, false, false);
        // Handed to the caller through the out parameter, because the panel reference returned
        // below comes from this view and must not outlast it.
        view = std::make_unique<QXVActionableIssueView>(pi());
        // The view has no parent to size it, so it gets its area here, before the popup is asked
        // for.
        view->setBounds(0, 0, 1100, 720);
        // Posted last: by the time the message asks for the popup, the issue has to be queued and
        // the view has to exist with its size.
        pi()->getMessageManager()->postMessage(QXVMessageNames::SHOW_ACTIONABLE_ISSUE_POPUP, {}, {}, {}, {});
        image = snapshotOf(*view);
        return view->getDisplayedPanel();
    }

    // Every text of the card in lines that fit their boxes, the boxes inside
    // the card, apart and above its answers, no text ink outside them. With
    // `pathsMayShorten`, a word holding a path may give up its middle (its
    // ends kept) where it cannot be shown whole; every other word is shown
    // whole, and nothing is cut.
    void expectWholeText(QXVActionableIssueView::Panel& card, const juce::Image& image, bool pathsMayShorten)
    {
        const auto& layout = card.getTextLayout();
        auto& issue = *card.getIssue();
        EXPECT_FALSE(layout.cut) << "lines left out or cut at their end";
        // Layout and component must agree in size, because the checks below read the layout's
        // boxes as positions inside the painted card.
        EXPECT_EQ(card.getWidth(), layout.width);
        EXPECT_EQ(card.getHeight(), layout.height);
        // The update card's limits serve as the upper bound for the other cards as well.
        EXPECT_LE(layout.width, QXVActionableIssueView::updateCardWidth);
        EXPECT_LE(layout.height, QXVActionableIssueView::tallUpdateCardHeight);

        // One text of the card with what the layout made of it. The lines and font are references
        // into the layout and live only as long as the card does; the text is held by value
        // because the question may be a temporary.
        struct Part
        {
            const char* name;
            juce::String text;
            const juce::StringArray& lines;
            const juce::Font& font;
            juce::Rectangle<int> box;
        };
        // On an update card the question counts as empty, so its question lines must hold no
        // characters either.
        const bool update = card.isUpdateCard();
        const Part parts[] = {
            {"title", issue.getTitle(), layout.titleLines, layout.titleFont, layout.titleBox},
            {"text", issue.getDescription(), layout.textLines, layout.textFont, layout.textBox},
            {"question", update ? juce::String() : issue.getQuestion(), layout.questionLines,
             layout.questionFont, layout.questionBox}};
        for (const auto& part : parts)
        {
            SCOPED_TRACE(part.name);
            // The mark decides how strict the comparison is: without it the part must match
            // character for character, with it the words are compared one by one.
            const auto& mark = QXVWrappedText::ellipsis();
            if (!part.lines.joinIntoString("").contains(mark))
            {
                // Whole: every character, in order (a path may break over lines).
                EXPECT_EQ(part.lines.joinIntoString("").removeCharacters(" \t\r\n"),
                          part.text.removeCharacters(" \t\r\n"))
                    << part.lines.joinIntoString(" | ");
            }
            else
            {
                // Only a path gave up its middle; every other word is there.
                EXPECT_TRUE(pathsMayShorten) << part.lines.joinIntoString(" | ");
                const auto shown = wordsOf(part.lines);
                const auto whole = wordsOf(juce::StringArray(part.text));
                // The loop below pairs words by index, which means nothing if the counts differ. A
                // shortened path must therefore stand on one line, as a break inside it would add
                // a word. A failure leaves this helper only; the calling test goes on.
                ASSERT_EQ(shown.size(), whole.size()) << part.lines.joinIntoString(" | ");
                for (int i = 0; i < whole.size(); ++i)
                {
                    if (shown[i] == whole[i])
                        continue;
                    // What stands before the first mark must begin the real word and what follows
                    // it must end that word. With M as the mark, "/home/M/take.wav" passes for
                    // "/home/user/music/take.wav", while "/home/M/take.mp3" fails. A second mark
                    // would land in the tail and fail as well, so a path has one gap at most.
                    EXPECT_TRUE(whole[i].containsChar('/') && shown[i].contains(mark) &&
                                whole[i].startsWith(shown[i].upToFirstOccurrenceOf(mark, false, false)) &&
                                whole[i].endsWith(shown[i].fromFirstOccurrenceOf(mark, false, false)))
                        << shown[i] << " for " << whole[i];
                }
            }
            // Measured with the part's own font, line by line, so one overlong line fails even
            // when the others fit.
            for (const auto& line : part.lines)
                EXPECT_LE(part.font.getStringWidthFloat(line), static_cast<float>(part.box.getWidth()))
                    << line;
            // Line count times font height has to fit: three lines of 18.5 need 55.5, so a box 56
            // high passes and one of 55 fails. A part without lines needs no height.
            EXPECT_LE(part.font.getHeight() * static_cast<float>(part.lines.size()),
                      static_cast<float>(part.box.getHeight()));
            // Boxes are in the card's own coordinates, hence a rectangle of the card's size placed
            // at the origin.
            EXPECT_TRUE(juce::Rectangle<int>(layout.width, layout.height).contains(part.box));
        }
        // The order and ink checks below are for cards with a question under a dot grid, so update
        // cards stop here.
        if (update)
            return;
        // Title, text, dot grid and question one below the other, all above the answers.
        EXPECT_LE(layout.titleBox.getBottom(), layout.textBox.getY());
        // Strictly above the grid, whereas title and text may touch: getBottom() is the first row
        // past a box, so a bottom of 40 and a top of 40 do not overlap.
        EXPECT_LT(layout.textBox.getBottom(), layout.gridTop);
        EXPECT_LT(layout.gridTop + 14, layout.questionBox.getY());
        // On a card 300 high the question box has to end at 259 or higher up.
        EXPECT_LT(layout.questionBox.getBottom(), layout.height - 40);

        // No text ink between the boxes: nothing runs over the grid or the answers.
        const auto at = card.getPosition();
        // Only pixels matching this colour count as text. The strip between text and question
        // contains the dot grid, so the dots must not match it.
        const auto ink = [](juce::Colour c) { return coloursMatch(c.getARGB(), 0xffe4e4eb, 60); };
        // Bounds of the text ink between two rows of the card, leaving out 8 pixels at either
        // side. Where boxes touch, the strip has no height, for example rows 41 to 39 for a bottom
        // and a top of 40; it then counts as free of ink and the image is not clipped.
        const auto inkIn = [&](int top, int bottom)
        {
            const auto strip = juce::Rectangle<int>(at.x + 8, at.y + top, layout.width - 16, bottom - top);
            return strip.isEmpty() ? juce::Rectangle<int>()
                                   : paintedBounds(image.getClippedImage(strip), 0, ink);
        };
        EXPECT_TRUE(inkIn(layout.textBox.getBottom() + 1, layout.questionBox.getY() - 1).isEmpty());
        // The scan ends at height - 41, the lowest row the question box itself may reach, so the
        // answers' own lettering stays out of it.
        EXPECT_TRUE(inkIn(layout.questionBox.getBottom() + 1, layout.height - 41).isEmpty());
        EXPECT_TRUE(inkIn(layout.titleBox.getBottom() + 1, layout.textBox.getY() - 1).isEmpty());
    }

    // Declared before the instance, so the folders are set up before the processor is built and go
    // away only after it has been destroyed.
    ScopedTestFolders folders;
    Instance instance;
};

// The paths a user meets: the support folder under a home of a long name.
const juce::String home = "/home/jacqueline-vandermeulen";
// Must stay below home: objects at namespace scope in one file are initialised in the order they
// are defined.
const juce::String support = home + "/.local/share/Brenvik/Tessaly";

// Every notice the product raises, with realistic paths and names.
std::vector<std::pair<const char*, Make>> everyNotice()
{
    using namespace QXVIssues;
    // These are names only; building a juce::File creates nothing on disk, and the notices just
    // have to print such paths.
    const juce::File supportFolder(support), settings(support + "/Settings.xml"),
        database(support + "/brenvik.db");
    // The factories run after everyNotice() has returned, hence the capture by value. The title is
    // kept as a bare pointer, so pass a string literal, not the buffer of a temporary string.
    const auto notification = [](const char* title, juce::String text, juce::String question) -> Make
    {
        return [=](QXVProcessorInterface* pi)
        { return std::make_shared<Notification>(pi, title, text, question, warningTriangleIcon()); };
    };
    // Same rule for the title and both button labels. The confirm action is empty, as the tests
    // look at the card and do not answer it.
    const auto confirm = [](const char* title, juce::String text, juce::String question, const char* yes,
                            const char* no) -> Make
    {
        return [=](QXVProcessorInterface* pi)
        {
            return std::make_shared<CancelConfirm>(
                pi, title, text, question, [] {}, nullptr, yes, no);
        };
    };
    // The spaces matter: wordsOf() cuts this path into eight words, of which only the first two,
    // ending in "User/Field" and "Recordings/Rain", hold a slash and may be shortened. The
    // remaining "on a tin roof, long take.wav" has to appear whole.
    const juce::String sample = support + "/Samples/User/Field Recordings/Rain on a tin roof, long take.wav";
    const juce::String preset = support + "/Presets/User/Evening Pads/Slow Bloom.xml";
    // The label is the failure trace and also part of the picture's file name, so it has to be
    // unique and valid as a file name; a repeated label would overwrite the earlier picture.
    std::vector<std::pair<const char*, Make>> notices = {
        {"no write access to the folder",
         [=](QXVProcessorInterface* pi) { return noWriteAccessNotice(pi, supportFolder); }},
        {"settings cannot be written", [=](QXVProcessorInterface* pi)
         { return settingsNotSavedNotice(pi, settings, "permission denied"); }},
        {"database locked", [=](QXVProcessorInterface* pi) { return databaseLockedNotice(pi, database); }},
        {"support folder cannot be created",
         [=](QXVProcessorInterface* pi) { return std::make_shared<NoDiskAccess>(pi, support); }},
        {"write access asked",
         [=](QXVProcessorInterface* pi) { return std::make_shared<DiskPermissionsFailed>(pi, "/tmp"); }},
        {"factory folder not found",
         [](QXVProcessorInterface* pi) { return std::make_shared<FactoryFolderNotFound>(pi); }},
        {"connection failed",
         [](QXVProcessorInterface* pi) { return std::make_shared<ConnectionFailed>(pi); }},
        {"no server set", [](QXVProcessorInterface* pi) { return std::make_shared<NoServerSet>(pi); }},
        {"maintenance", [](QXVProcessorInterface* pi) { return std::make_shared<MaintenanceMode>(pi); }},
        {"library needs repair",
         [](QXVProcessorInterface* pi) { return std::make_shared<CorruptDatabase>(pi); }},
        {"library needs repair, its disk short of a repair's room",
         [](QXVProcessorInterface* pi) { return std::make_shared<CorruptDatabase>(pi, 5275648); }},
        {"disk full, the library damaged", [=](QXVProcessorInterface* pi)
         { return damagedLibraryOnFullDiskNotice(pi, supportFolder, 5275648); }},
        {"preset not listed yet",
         [=](QXVProcessorInterface* pi) { return presetNotListedNotice(pi, juce::File(preset)); }},
        {"missing user preset",
         [=](QXVProcessorInterface* pi)
         {
             return std::make_shared<MissingUserContent<QXVDBPreset>>(
                 pi, recordAt<QXVDBPreset>("Slow Bloom", preset));
         }},
        {"missing user sample",
         [=](QXVProcessorInterface* pi)
         {
             return std::make_shared<MissingUserContent<QXVDBSample>>(
                 pi, recordAt<QXVDBSample>("Rain on a tin roof, long take.wav", sample));
         }},
        {"missing factory wavetable",
         [=](QXVProcessorInterface* pi)
         {
             return std::make_shared<MissingFactoryContent<QXVDBWavetable>>(
                 pi, recordAt<QXVDBWavetable>("Glass Harmonics Morph", support + "/Wavetables/Glass.wav"));
         }},
        {"unknown preset", [](QXVProcessorInterface* pi)
         { return std::make_shared<UnknownContent<QXVDBPreset>>(pi, "Midnight Choir Ensemble", "uuid"); }},
        {"unknown sample", [](QXVProcessorInterface* pi)
         { return std::make_shared<UnknownContent<QXVDBSample>>(pi, "Bowed Cymbal Swell 03.wav", "uuid"); }},
        {"update to download", [](QXVProcessorInterface* pi)
         { return std::make_shared<DownloadNewVersion>(pi, "12.10.3", false); }},
        {"forced update to download",
         [](QXVProcessorInterface* pi) { return std::make_shared<DownloadNewVersion>(pi, "12.10.3", true); }},
        {"update to install", [](QXVProcessorInterface* pi)
         { return std::make_shared<InstallNewVersion>(pi, juce::File("/tmp/i.run"), "12.10.3", false); }},
        {"forced update to install", [](QXVProcessorInterface* pi)
         { return std::make_shared<InstallNewVersion>(pi, juce::File("/tmp/i.run"), "12.10.3", true); }},
        {"restart before installing",
         [](QXVProcessorInterface* pi)
         {
             return std::make_shared<InstallNewVersionConfirm>(pi, juce::File("/tmp/i.run"), "12.10.3", false,
                                                               false);
         }},
        {"download in progress",
         [](QXVProcessorInterface* pi) { return std::make_shared<ForcedVersionDownloadNotification>(pi); }},
        {"update in progress", [](QXVProcessorInterface* pi)
         { return std::make_shared<ForcedVersionInstallerPopup>(pi, false, false); }},
        {"invalid preset name", [](QXVProcessorInterface* pi)
         { return makeInvalidPresetNameIssue(pi, "Preset names cannot contain \"<>:\"", true); }},
        {"preset file not found", [](QXVProcessorInterface* pi)
         { return makePresetNotFoundIssue(pi, "\"Slow Bloom (second version).xml\"", true); }},
        {"file import failed",
         [](QXVProcessorInterface* pi) {
             return QXVSampleImport::makeFileImportFailureNotice(pi, "\"Rain on a tin roof, long take.wav\"",
                                                                 true);
         }},
        {"support info collected",
         [](QXVProcessorInterface* pi)
         {
             // The call queues its notice and its result is not used, so the issue is picked up
             // from the manager afterwards.
             QXVSupportPackage::queueCollectedNotice(pi);
             return pi->getActionableIssueManager()->getPresentIssue();
         }},
        {"invalid pack name",
         notification("Invalid pack name", QXVCreateUserPackView::unusableNameText(), {})},
        // The texts the product's parts raise as plain notices and questions.
        {"no connection", notification("No connection", "You must be online to download factory packs.",
                                       "Please try again by switching to Cloud Mode inside Explore.")},
        {"preset tags taken from the file",
         notification(
             "Preset tags not read",
             "The library could not be read, so \"Slow Bloom (second version)\" was saved with the tags "
             "that the file of \"Midnight Choir Ensemble\" holds.",
             "If its tags are not right, choose them in the save view and save it again.")},
        {"factory folder invalid",
         notification(
             "Factory folder invalid",
             "The folder must be named \"Factory\" and it should contain any Explore content that you "
             "have already downloaded.",
             "Please try again or recreate the folder.")},
        {"factory folder located",
         notification("Factory folder located", "Restart your DAW for changes to take effect.",
                      "Please save and reload your project.")},
        {"files kept",
         notification("Files kept",
                      "These files could not be moved to the trash, so they stay where they are and in your "
                      "library:\n" +
                          juce::StringArray(std::initializer_list<juce::String>{sample, sample + "2", preset,
                                                                                preset + "2", sample + "3"})
                              .joinIntoString("\n") +
                          "\nand 12 more",
                      "Remove them yourself if you no longer need them.")},
        {"update required",
         notification("Update required", "This preset requires Tessaly v12 or later to load.",
                      "Please update and try again.")},
        {"default preset not found",
         notification("Default preset not found", "Missing \"DEFAULT\" preset in the User folder.",
                      "Please save a \"DEFAULT\" preset and try again.")},
        {"invalid preset location",
         notification("Invalid preset location",
                      "Please select a valid location such as the \"User\" folder.", {})},
        {"could not replace pack",
         notification("Could not replace pack",
                      "\"Evening Pads\" is a link to another folder and was left as it is.",
                      "Please choose another name.")},
        {"delete factory folder contents",
         confirm("Delete factory folder contents?",
                 support + "/Factory holds downloaded content. Recreating the folder deletes it.",
                 "Would you like to recreate it?", "Recreate", "Keep")},
        {"unable to load sample",
         confirm(
             "Unable to load sample",
             "\"Rain on a tin roof, long take.wav\" may be corrupted or an unsupported format. Try deleting "
             "and re-importing the file.",
             "Would you like to reveal the file?", "Reveal", "Dismiss")},
        {"error loading preset",
         confirm("Error loading preset", "\"Slow Bloom.xml\" may be corrupted or an unsupported format.",
                 "Would you like to reveal the file?", "Reveal", "Dismiss")},
        {"overwrite existing pack",
         confirm("Overwrite existing pack",
                 "This will overwrite \"Evening Pads\", including all its presets.",
                 "Would you like to continue?", "Overwrite", "Keep")},
        {"overwrite existing preset", confirm("Overwrite existing preset", "\"Slow Bloom\"",
                                              "Would you like to continue?", "Overwrite", "Keep")},
        {"missing factory packs",
         confirm("Missing factory packs", "Tessaly's included wavetables were not found.",
                 "Download factory packs?", "Download", "Skip")},
        {"missing factory packs, no server set",
         [](QXVProcessorInterface* pi)
         {
             // Raised as the picker raises it, on a queue without the card of a server.
             auto& issues = *pi->getActionableIssueManager();
             // The previous entry's issue is still queued here, since show() clears the queue only
             // after the factory has run. Without this loop it could be picked up below in place
             // of the new one.
             for (const auto& queued : issues.getIssues())
                 issues.removeIssue(queued);
             QXVContentPopup::raiseMissingDefaultContentIssue<QXVDBWavetable>(pi);
             // If nothing was raised, the null pointer makes the test fail under this entry's
             // label; calling back() on an empty list would be undefined behaviour.
             const auto queued = issues.getIssues();
             return queued.empty() ? IssuePtr() : queued.back();
         }},
        {"begin walkthrough", confirm("Begin walkthrough",
                                      "Starting the walkthrough resets the preset that is "
                                      "loaded.",
                                      "Are you sure you wish to continue?", "Continue", "Cancel")},
        {"batch slicing", notification("Batch slicing not supported",
                                       "Only individual audio files can be sliced.", "Please try again.")},
    };
    return notices;
}
} // namespace

// Every notice the product raises shows its whole text at scale 1: each
// text wraps inside its box and the card grows for it (up to the largest
// card), nothing is cut and no dot runs between its lines.
TEST_F(IssueCardTextTest, EveryNoticeShowsItsWholeText)
{
    auto notices = everyNotice();
    const auto inTheWay = folders.root().getChildFile("Settings.xml");
    // Really created on disk, unlike the paths in the table, and added here because it needs the
    // fixture's folder.
    ASSERT_TRUE(inTheWay.createDirectory());
    notices.emplace_back("a folder where the settings file belongs", [inTheWay](QXVProcessorInterface* p)
                         { return QXVIssues::settingsNotSavedNotice(p, inTheWay, "is a folder"); });
    for (const auto& [name, make] : notices)
    {
        SCOPED_TRACE(name);
        // Declared inside the loop, so a view is destroyed before the next notice is built and
        // shown.
        std::unique_ptr<QXVActionableIssueView> view;
        juce::Image image;
        auto issue = make(pi());
        // Ends the whole test, so the notices after a null one go unchecked.
        ASSERT_NE(issue, nullptr);
        auto& card = show(issue, view, image);
        // Guards the next check: expectWholeText() reads the expected strings from the card's own
        // issue, so a card showing some other issue would agree with itself and pass.
        ASSERT_EQ(card.getIssue(), issue);
        // A path in a title (one line) may give up its middle; texts show it whole.
        expectWholeText(card, image, true);
        const auto& layout = card.getTextLayout();
        // The shared check was told that paths may shorten in any part, so the stricter rule for
        // text and question is applied here: no mark at all.
        for (const auto* lines : {&layout.textLines, &layout.questionLines})
            EXPECT_FALSE(lines->joinIntoString("").contains(QXVWrappedText::ellipsis()))
                << lines->joinIntoString(" | ");
        // Pictures are written only when this variable names a folder; the checks above do not
        // depend on them.
        if (const char* folder = std::getenv("TESSALY_TEST_PNG_DIR"))
            for (const float scale : {1.0f, 2.0f})
            {
                // The crop grows with the picture: a card 400 wide plus a margin of 12 on both
                // sides is 424 pixels at scale 1 and 848 at scale 2.
                const auto picture =
                    snapshotOf(*view, scale)
                        .getClippedImage((card.getBounds().expanded(12).toFloat() * scale).toNearestInt());
                juce::File file = juce::File(folder).getChildFile(juce::String("notice ") + name + "@" +
                                                                  juce::String(scale) + ".png");
                // juce::FileOutputStream appends to an existing file, so without the deletion a
                // second run would put its picture behind the old one.
                file.deleteFile();
                juce::FileOutputStream out(file);
                juce::PNGImageFormat().writeImageToStream(picture, out);
            }
    }
}

// Paths far longer than a line: in a title (one line) they give up their
// middle; in a text they break over lines, whole, and give up their middle
// only when the largest card cannot hold them. The instruction around them
// stays whole.
TEST_F(IssueCardTextTest, APathTooLongForALineGivesUpItsMiddleNeverTheInstruction)
{
    // One word of 229 characters: 6 for "/home/", nine times 24 for the folder names and 7 for the
    // last part. Without spaces it offers no ordinary place to wrap.
    const juce::String deep =
        "/home/" + juce::String::repeatedString("a-very-long-folder-name/", 9) + "Tessaly";
    struct Case
    {
        const char* name;
        Make make;
        bool titleHoldsThePath; // one line: the path gives up its middle there
    };
    // Capturing by reference is fine here, unlike in everyNotice(), because the factories are
    // called while the path is still in scope.
    const Case notices[] = {
        {"no write access",
         [&](QXVProcessorInterface* pi) { return QXVIssues::noWriteAccessNotice(pi, juce::File(deep)); },
         true},
        {"settings folder in the way",
         [&](QXVProcessorInterface* pi)
         { return QXVIssues::settingsNotSavedNotice(pi, juce::File(deep + "/Settings.xml"), "no space"); },
         false},
        {"support folder cannot be created",
         [&](QXVProcessorInterface* pi) { return std::make_shared<QXVIssues::NoDiskAccess>(pi, deep); },
         true},
    };
    for (const auto& c : notices)
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QXVActionableIssueView> view;
        juce::Image image;
        auto issue = c.make(pi());
        auto& card = show(issue, view, image);
        expectWholeText(card, image, true);
        const auto& layout = card.getTextLayout();
        const auto& mark = QXVWrappedText::ellipsis();
        // Checked in both directions: a flagged title must carry the mark, and an unflagged one
        // fails if it was shortened.
        EXPECT_EQ(layout.titleLines.joinIntoString("").contains(mark), c.titleHoldsThePath);
        // In the text and the question the path is broken over lines, whole.
        EXPECT_FALSE(layout.textLines.joinIntoString("").contains(mark));
        EXPECT_FALSE(layout.questionLines.joinIntoString("").contains(mark));
        // Text and question are joined because the path may stand in either. Joining lines with
        // nothing between them closes the breaks, so a path wrapped after "folder-" reads as one
        // piece again.
        EXPECT_TRUE((layout.textLines.joinIntoString("") + layout.questionLines.joinIntoString(""))
                        .removeCharacters(" ")
                        .contains(deep.removeCharacters(" ")));
    }

    // A path too long for the largest card gives up its middle in the text too.
    const juce::String deeper =
        "/home/" + juce::String::repeatedString("a-very-long-folder-name/", 60) + "Tessaly";
    std::unique_ptr<QXVActionableIssueView> view;
    juce::Image image;
    // The path is now 1453 characters long, with sixty folder names in place of nine.
    auto& card = show(QXVIssues::noWriteAccessNotice(pi(), juce::File(deeper)), view, image);
    expectWholeText(card, image, true);
    // The shared check merely allows the mark; this line requires it, which shows that the path
    // really was too long for the card.
    EXPECT_TRUE(card.getTextLayout().textLines.joinIntoString("").contains(QXVWrappedText::ellipsis()));
    // Joined with a space this time, since the instruction wraps between words: "Give your user"
    // and "write access" would otherwise run together and not be found.
    EXPECT_TRUE(
        card.getTextLayout().questionLines.joinIntoString(" ").contains("Give your user write access"));
}
