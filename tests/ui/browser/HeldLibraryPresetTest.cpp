// Presets loaded and saved from the editor while another program holds the
// whole content database (tests/db_child "lock"): the message thread stays
// free, the user is told, and a saved preset lands where the sheet said.

#include "ui/MessageThreadStalls.h"
#include "ui/UiTestSupport.h"

#include "LinkTree.h"
#include "constants/QXVMessageNames.h"
#include "core/QXVSupportFolders.h"
#include "managers/backend/QXVBackendContentManager.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/QXVDatabaseStorage.h"
#include "managers/database_manager/services/QXVDatabaseRecords.h"
#include "managers/files/QXVPresetFiles.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/presets/QXVPresetManager.h"
#include "support/FakeBackend.h"
#include "support/MessageLoop.h"
#include "ui/browser/QXVTessalyPresetSaveView.h"
#include "ui/instrument/QXVTessalyFloatingPresetView.h"
#include "ui/shell/QXVTessalyMainView.h"
#include "ui/shell/QXVTopBar.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVDropdown.h"
#include "ui/toolkit/QXVTextEditor.h"

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::FakeBackend;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;

#ifdef TESSALY_DB_CHILD
namespace
{
// Calls the component's mouseDown directly with a made-up left-button event, so no real pointer or
// window hit-test is involved. No mouse-up follows, so this suits controls that act on the press
// itself.
void press(juce::Component& target)
{
    const juce::Point<float> at(5.0f, 5.0f);
    target.mouseDown(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at,
                                      juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f,
                                      0.0f, 0.0f, 0.0f, &target, &target, juce::Time::getCurrentTime(), at,
                                      juce::Time::getCurrentTime(), 1, false));
}

// Order matters in a test: load what is needed while the library is free, then call holdLibrary,
// then act. A load started after the hold meets the lock.
class HeldLibrary : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The library and the settings file have to be in place before the Instance is made,
        // because the wait below needs that instance to have indexed the factory library.
        ASSERT_TRUE(tessaly::linkTree(juce::File(TESSALY_FACTORY_LIBRARY_DIR),
                                      folders.productFolder().getChildFile("Factory")));
        // A closed port on this machine makes backend requests fail at once, so the tests do not
        // depend on a server.
        writeSettingsFile("TOOLTIP_STATE=\"0\" BACKEND_URL=\"http://127.0.0.1:" +
                          juce::String(FakeBackend::closedPort()) + "\"");
        instance = std::make_unique<Instance>();
        // The indexed flag alone is not enough: a job still in the pool could use the database
        // just as a test starts the program that locks it.
        ASSERT_TRUE(dispatchUntil(
            [&]
            {
                return pi()->getBackendContentManager()->isFactoryLibraryIndexed() &&
                       pi()->getThreadPoolManager()->getNumJobs() == 0;
            },
            30000));
    }
    // Also runs after a failed ASSERT, when the holder may have most of its two minutes left. The
    // holder goes first, so that the instance does not shut down against a locked database.
    void TearDown() override
    {
        if (holder.isRunning())
            holder.kill();
        holder.waitForProcessToFinish(20000);
        instance.reset();
    }

    TessalyAudioProcessor* pi() { return instance->processor.get(); }
    // A reference to the live record, which changes when a preset loads. Tests copy the fields
    // they want to compare later.
    QXVPresetMeta& meta() { return pi()->getPresetManager()->getPresetMeta(); }

    // Two factory presets of the library, by name order.
    std::vector<QXVDBPreset> factoryPresets()
    {
        // A failed read comes back as an empty vector, the same as an empty library, so callers
        // check the size before they index it.
        auto& access = pi()->getDatabaseManager()->getAccess();
        return access.getAll<QXVDBPreset>("WHERE {T}.factory = 1 ORDER BY {T}.name"_sql)
            .value_or(std::vector<QXVDBPreset>());
    }

    // Another program holds the whole database for the time given.
    void holdLibrary(int milliseconds)
    {
        // The stream flags of 0 leave the child's output uncaptured, so it cannot block on a pipe
        // that nobody reads.
        ASSERT_TRUE(holder.start(juce::StringArray{TESSALY_DB_CHILD,
                                                   folders.root().getChildFile("holder").getFullPathName(),
                                                   pi()->getDatabaseManager()->getDatabasePath(), "lock",
                                                   juce::String(milliseconds), locked.getFullPathName(),
                                                   released.getFullPathName()},
                                 0));
        // The marker file says the lock is taken; going on once the process has merely started
        // would race with it. The fixture never deletes the markers, so hold once per test. A
        // failed ASSERT here leaves this helper, not the calling test.
        ASSERT_TRUE(dispatchUntil([&] { return locked.existsAsFile(); }, 20000));
    }

    // Loads the record as a click in the preset popup does.
    void loadAsThePopupDoes(const QXVDBPreset& record)
    {
        // Returns without waiting for the load to end. Callers dispatch messages until the uid in
        // meta() changes or a notice appears.
        pi()->getPresetManager()->getPresetActions().loadLibraryPreset(
            juce::String::fromUTF8(record.name.c_str()), juce::String::fromUTF8(record.uuid.c_str()));
    }

    // Loads the record with the library free; the load ends before this returns.
    void loadFreely(const QXVDBPreset& record)
    {
        loadAsThePopupDoes(record);
        // The uid shows that the preset has arrived, and the empty pool that no job of the load is
        // left to run into a lock taken next.
        ASSERT_TRUE(
            dispatchUntil([&] { return meta().uid == juce::String::fromUTF8(record.uuid.c_str()); }, 10000));
        ASSERT_TRUE(dispatchUntil([&] { return pi()->getThreadPoolManager()->getNumJobs() == 0; }, 10000));
    }

    // The file's tags without "Factory Presets", upper case, sorted.
    static juce::String tagsOf(const juce::File& file)
    {
        juce::StringArray tags;
        // Makes a factory file and its user copy comparable whatever the order and case of their
        // tags: "Warm", "Factory Presets", "Pad" gives "PAD;WARM".
        for (const auto& tag : readPresetFileTags(file))
            if (!tag.equalsIgnoreCase("Factory Presets"))
                tags.add(tag.toUpperCase());
        tags.sort(false);
        return tags.joinIntoString(";");
    }

    // Gives the first match, or an empty string when there is none, so a missing notice shows up
    // as a plain text mismatch.
    juce::String noticeText(const juce::String& title)
    {
        for (const auto& issue : pi()->getActionableIssueManager()->getIssues())
            if (issue->getTitle() == title)
                return issue->getDescription() + " | " + issue->getQuestion();
        return {};
    }

    // Counts instead of looking for one, so the waits for exactly 1 also fail when a notice is
    // posted twice.
    int noticesTitled(const juce::String& title)
    {
        int n = 0;
        for (const auto& issue : pi()->getActionableIssueManager()->getIssues())
            n += issue->getTitle() == title ? 1 : 0;
        return n;
    }

    // Declared first because the marker paths below are built from it, and so that the folders
    // outlive the instance and the child process.
    ScopedTestFolders folders;
    // Made in SetUp and not with the fixture, since the files it reads must exist first. Replacing
    // it stands for a restart and ends every pointer got through pi().
    std::unique_ptr<Instance> instance;
    juce::ChildProcess holder;
    juce::File locked = folders.root().getChildFile("locked");
    // While this file is absent the lock counts as still held; the tests use that to prove an
    // answer came during the hold.
    juce::File released = folders.root().getChildFile("released");
};
} // namespace

// Another program holds the library for ten seconds while a preset is chosen
// in the popup: the record's read waits off the message thread, gives up
// after its retries, and a notice says the library is busy; the same choice
// once the library is free loads the preset.
TEST_F(HeldLibrary, APresetLoadKeepsTheWindowFreeSaysTheLibraryIsBusyAndLoadsOnceFree)
{
    const auto presets = factoryPresets();
    ASSERT_GE(presets.size(), 2u);
    const auto& wanted = presets[1];
    const auto wantedUuid = juce::String::fromUTF8(wanted.uuid.c_str());
    instance->openEditor();
    runMessageLoopFor(50);
    const auto before = meta().uid;

    holdLibrary(10000);
    // Start-up has already written to the log, so the later checks read just what is added from
    // here on.
    const auto logStart = ScopedTestFolders::readLog().length();
    // Made once the lock is held, so that starting the child process does not count as a stall.
    MessageThreadStalls stalls;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    loadAsThePopupDoes(wanted);
    ASSERT_TRUE(dispatchUntil([&] { return noticesTitled("Library busy") == 1; }, 30000));
    const auto answeredAfter = juce::Time::getMillisecondCounterHiRes() - start;
    // Read straight after the notice, before the slower log reads and checks, during which the ten
    // seconds could run out.
    const bool answeredWhileHeld = !released.exists();
    const auto longest = stalls.longest();
    RecordProperty("longest_message_thread_stall_ms", juce::roundToInt(longest));
    RecordProperty("busy_notice_after_ms", juce::roundToInt(answeredAfter));
    EXPECT_TRUE(answeredWhileHeld);
    // 6500 ms in all, well short of the 10000 ms hold, so an answer that merely waited for the
    // lock to end would fail here.
    EXPECT_LE(answeredAfter, 5000.0 + 1500.0) << "within the README's bound";
    EXPECT_LT(longest, 1500.0) << "the message thread waited " << longest << " ms";
    EXPECT_EQ(meta().uid, before) << "nothing was loaded";
    juce::String said;
    for (const auto& issue : pi()->getActionableIssueManager()->getIssues())
        if (issue->getTitle() == "Library busy")
            said = issue->getDescription() + " | " + issue->getQuestion();
    EXPECT_EQ(said, pi()->getDatabaseManager()->getDatabasePath() +
                        " | Another program holds the library, so \"" + juce::String(wanted.name) +
                        "\" was not loaded. Load it again once that program lets the library go.");
    const auto log = ScopedTestFolders::readLog().substring(logStart);
    // One line for the whole attempt: the retries must not each log their own.
    EXPECT_EQ(
        tessaly::test::linesContaining(log, "Content not loaded: another program holds the library").size(),
        1u)
        << log;
    // A read that was refused must not be taken for a preset without a record.
    EXPECT_TRUE(tessaly::test::linesContaining(log, "Content on disk has no record").empty()) << log;

    // Lets the hold run out by itself. This blocks the message thread, which does no harm as the
    // longest stall was read before.
    ASSERT_TRUE(holder.waitForProcessToFinish(30000));
    loadAsThePopupDoes(wanted);
    ASSERT_TRUE(dispatchUntil([&] { return meta().uid == wantedUuid; }, 10000));
    EXPECT_EQ(meta().name, juce::String(wanted.name));
}

// A factory preset loaded, the library held, Save pressed at once: the sheet
// offers User (never the factory preset's pack as a folder), the save lands
// in User, a notice says where it is and that the library could not list
// it, and the next start lists it in User.
TEST_F(HeldLibrary, ASaveOfAFactoryPresetWhileTheLibraryIsHeldLandsInUserAndIsListedThere)
{
    const auto presets = factoryPresets();
    ASSERT_FALSE(presets.empty());
    loadFreely(presets[0]);
    const auto packName = meta().pack;
    // If the loaded preset were already in User, the checks for "User" below would pass without
    // proving anything.
    ASSERT_TRUE(packName.isNotEmpty() && !packName.equalsIgnoreCase("User")) << packName;
    auto& main = *instance->openEditor().getMainView();
    auto& view = main.getFloatingPresetView().getSaveView();
    runMessageLoopFor(50);

    // Meant to outlast the read's retries, the save and the notice; the test ends it with a kill
    // instead of waiting two minutes.
    holdLibrary(120000);
    press(main.getTopBar().getSaveButton());
    ASSERT_TRUE(dispatchUntil([&] { return view.isVisible(); }, 2000));
    // The sheet is on screen while its read is unanswered, so opening it did not wait for the
    // library.
    ASSERT_TRUE(view.isQueryPending());
    EXPECT_EQ(view.getPackDropdown().getDropdownBase().getText(), "User") << "before the read answers";
    view.getNameEditor().editor.setText("Dust Copy", true);
    press(view.getSaveButton());
    // The press is kept until the read ends, neither dropped nor carried out on half-known data.
    ASSERT_TRUE(view.isSaveWaiting());

    const auto target = getPresetsFolder().getChildFile("User").getChildFile("Dust Copy.xml");
    // Stops at whichever comes first, the file or the end of the read, so the pack shown can be
    // checked as soon as the read has given up.
    ASSERT_TRUE(dispatchUntil([&] { return target.existsAsFile() || !view.isQueryPending(); }, 30000));
    EXPECT_EQ(view.getPackDropdown().getDropdownBase().getText(), "User") << "after the read gave up";
    ASSERT_TRUE(dispatchUntil([&] { return target.existsAsFile(); }, 30000));
    // Both spellings are tried because on a case-sensitive file system they are two different
    // folders.
    EXPECT_FALSE(getPresetsFolder().getChildFile(packName.toUpperCase()).exists());
    EXPECT_FALSE(getPresetsFolder().getChildFile(packName).exists());
    ASSERT_TRUE(dispatchUntil([&] { return noticesTitled("Preset not listed yet") == 1; }, 60000));
    EXPECT_EQ(noticeText("Preset not listed yet"),
              target.getFullPathName() +
                  " | Another program held the library, so it could not list \"Dust Copy\", which was saved "
                  "whole to its folder. It is listed the next time Tessaly starts.");
    EXPECT_FALSE(released.exists()) << "all while the library was held";

    // The next start, with the library free.
    holder.kill();
    // The lock is sure to be gone once the process has ended, so the next instance must not be
    // made before that.
    ASSERT_TRUE(holder.waitForProcessToFinish(20000));
    // Without this reset the new instance would be built while the old one still lived, and both
    // would use the same folders.
    instance.reset();
    instance = std::make_unique<Instance>();
    ASSERT_TRUE(dispatchUntil(
        [&]
        {
            return pi()->getBackendContentManager()->isFactoryLibraryIndexed() &&
                   pi()->getThreadPoolManager()->getNumJobs() == 0;
        },
        30000));
    auto* records = pi()->getDatabaseManager()->getRecords();
    const auto inUser = records->getPresetsInPack("USER").value_or(std::vector<QXVDBPreset>());
    // Matching on the full path finds the very file that was saved, where a name could belong to
    // another preset.
    const auto listed =
        std::find_if(inUser.begin(), inUser.end(),
                     [&](const QXVDBPreset& p) { return p.path == target.getFullPathName(); });
    ASSERT_TRUE(listed != inUser.end()) << "listed in User";
    EXPECT_EQ(listed->name, "Dust Copy");
    // A preset record that names its pack is not enough; the pack needs a record of its own.
    QXVDBPresetPack user;
    EXPECT_TRUE(records->getRecord<QXVDBPresetPack>("USER", user)) << "a pack record holds it";
}

// Save pressed while the sheet waits for the held library, then the editor
// closed before the read answers: the save is still written, with the tags
// the loaded preset's file holds, and says so.
TEST_F(HeldLibrary, ASavePressedBeforeTheReadAnswersIsWrittenAfterTheEditorClosed)
{
    const auto presets = factoryPresets();
    ASSERT_FALSE(presets.empty());
    loadFreely(presets[0]);
    // Copied now, since meta() may change once the copy is saved.
    const auto loadedFile = juce::File(meta().path);
    const auto loadedName = meta().name;
    auto& main = *instance->openEditor().getMainView();
    auto& view = main.getFloatingPresetView().getSaveView();
    runMessageLoopFor(50);

    holdLibrary(10000);
    press(main.getTopBar().getSaveButton());
    ASSERT_TRUE(dispatchUntil([&] { return view.isVisible(); }, 2000));
    view.getNameEditor().editor.setText("Closed Copy", true);
    press(view.getSaveButton());
    // Proves the save is still outstanding when the editor closes; otherwise the test would show
    // nothing about the close.
    ASSERT_TRUE(view.isSaveWaiting());
    // The main view and the save view go with the editor, so neither reference may be used from
    // here on.
    instance->closeEditor();

    const auto target = getPresetsFolder().getChildFile("User").getChildFile("Closed Copy.xml");
    ASSERT_TRUE(dispatchUntil([&] { return target.existsAsFile(); }, 30000));
    // A wait of its own, as the notice may come after the file.
    ASSERT_TRUE(dispatchUntil([&] { return noticesTitled("Preset tags not read") == 1; }, 30000));
    EXPECT_EQ(tagsOf(target), tagsOf(loadedFile));
    EXPECT_EQ(
        noticeText("Preset tags not read"),
        "The library could not be read, so \"Closed Copy\" was saved with the tags that the file of \"" +
            loadedName +
            "\" holds. | If its tags are not right, choose them in the save view and save it again.");
}
#endif
