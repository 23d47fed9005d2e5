// A damaged library on a disk with little room: what the notice card shows
// and the log says at the load and after Repair, for each free space that
// leads another way. The instance is the whole plug-in over a library of its
// own support folder; the free space comes from the injectable probe and the
// damage from a check that reports a bad row.

#include "ui/UiTestSupport.h"

#include "constants/QXVMessageNames.h"
#include "core/QXVDiskSpace.h"
#include "core/QXVSupportFolders.h"
#include "managers/database_manager/QXVDatabaseIssues.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/QXVDatabaseStorage.h"
#include "managers/database_manager/services/QXVDatabaseRecords.h"
#include "managers/files/QXVPresetFiles.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/notices/QXVIssues.h"
#include "managers/presets/QXVPresetActions.h"
#include "managers/presets/QXVPresetManager.h"
#include "ui/instrument/QXVActionableIssueView.h"

#include <atomic>

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::ScopedTestFolders;
using tessaly::test::waitUntilNoJobs;

namespace
{
constexpr juce::int64 mebibyte = 1024 * 1024;

// A card as the user sees it: its texts as painted, and its answers.
struct ShownCard
{
    juce::String title, text, question;
    juce::StringArray answers;
    juce::String all() const { return title + " | " + text + " | " + question; }
};

class DamagedLibraryCard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QXVDiskSpace::setProbeForTesting([this](const juce::File&) { return freeBytes.load(); });
    }
    void TearDown() override
    {
        QXVDiskSpace::setProbeForTesting(nullptr);
        QXVDatabaseTestHooks::clear();
    }

    juce::File databaseFile() const { return supportFolder.getChildFile("brenvik.db"); }

    // A library of a few hundred presets, about the factory library's size,
    // written by an instance with room to spare.
    void writeLibrary()
    {
        Instance writer;
        ASSERT_TRUE(waitUntilNoJobs(*writer.processor->getThreadPoolManager(), 20000));
        std::vector<QXVDBPreset> rows;
        for (int i = 0; i < 600; ++i)
        {
            QXVDBPreset preset;
            preset.uuid = "lib-" + std::to_string(i);
            preset.pack_id = "pack";
            preset.name = "name lib-" + std::to_string(i);
            preset.display_name = "A user preset of a few words, number " + std::to_string(i);
            preset.thumbnail_levels.assign(256, static_cast<char>(i));
            rows.push_back(preset);
        }
        ASSERT_TRUE(
            writer.processor->getDatabaseManager()->getRecords()->upsertRecords(rows).value_or(false));
    }

    // The room a repair of the library as it is needs: the new library, the
    // damaged file's backup and the journal (the file's size each) and the
    // 4 MiB margin.
    juce::int64 repairNeed() const { return 3 * databaseFile().getSize() + 4 * mebibyte; }
    static juce::String mebibytes(juce::int64 bytes)
    {
        return juce::String(static_cast<double>(bytes) / static_cast<double>(mebibyte), 1) + " MiB";
    }

    // The library's notice (the one about the library or its disk) shown in
    // the notice view; the instance's other notices (a missing factory
    // folder) are not the test's. Null when there is none.
    static QXVActionableIssueView::Panel* openLibraryCard(Instance& instance, QXVActionableIssueView& view)
    {
        auto* pi = instance.processor.get();
        auto& queue = *pi->getActionableIssueManager();
        std::shared_ptr<QXVIssues::IssueBase> library;
        for (const auto& issue : queue.getIssues())
        {
            const auto title = issue->getTitle();
            if (title == "Disk full" || title == "Library needs repair")
            {
                EXPECT_EQ(library, nullptr) << "one notice about the library";
                library = issue;
            }
        }
        if (library == nullptr)
            return nullptr;
        queue.selectIssue(library);
        view.setBounds(0, 0, 1100, 720);
        pi->getMessageManager()->postMessage(QXVMessageNames::SHOW_ACTIONABLE_ISSUE_POPUP, {}, {}, {}, {});
        EXPECT_TRUE(dispatchUntil(
            [&] { return view.isVisible() && view.getDisplayedPanel().getIssue() == library; }, 5000));
        return &view.getDisplayedPanel();
    }

    // The library's card as painted.
    static ShownCard showLibraryCard(Instance& instance)
    {
        QXVActionableIssueView view(instance.processor.get());
        auto* card = openLibraryCard(instance, view);
        if (card == nullptr)
            return {};
        snapshotOf(view);
        ShownCard shown{card->getShownTitle(), card->getShownText(), card->getShownQuestion(), {}};
        // The painted lines hold the whole question.
        EXPECT_EQ(card->getTextLayout().questionLines.joinIntoString("").removeCharacters(" "),
                  shown.question.removeCharacters(" "));
        for (const auto& button : card->getActionButtons())
            shown.answers.add(button->getButtonText());
        return shown;
    }

    // Presses Repair on the library's card and waits for the repair's last line.
    static void pressRepair(Instance& instance)
    {
        const auto logBefore = ScopedTestFolders::readLog().length();
        QXVActionableIssueView view(instance.processor.get());
        auto* card = openLibraryCard(instance, view);
        ASSERT_NE(card, nullptr);
        QXVButton* repair = nullptr;
        for (const auto& button : card->getActionButtons())
            if (button->getButtonText() == "Repair")
                repair = button.get();
        ASSERT_NE(repair, nullptr);
        repair->triggerClick();
        ASSERT_TRUE(dispatchUntil(
            [logBefore]
            {
                const auto log = ScopedTestFolders::readLog().substring(logBefore);
                for (const char* last :
                     {"Database rebuild stopped", "Database rebuild failed", "Database rebuild complete."})
                    if (log.contains(last))
                        return true;
                return false;
            },
            60000));
        ASSERT_TRUE(waitUntilNoJobs(*instance.processor->getThreadPoolManager(), 20000));
    }

    static std::vector<juce::String> logLines(const juce::String& needle)
    {
        return tessaly::test::linesContaining(ScopedTestFolders::readLog(), needle);
    }

    juce::File supportFolder; // the present case's
    std::atomic<juce::int64> freeBytes{juce::int64{100} * 1024 * mebibyte};
};
} // namespace

// Below the load's 4 MiB line the disk counts as full at once; between that
// line and a repair's need the load offers Repair and names the room it
// needs, and a Repair pressed there stops and says the library is damaged,
// with that room; with room enough Repair repairs. A whole library on a full
// disk is called whole.
TEST_F(DamagedLibraryCard, ALibraryOnADiskWithLittleRoomIsCalledDamagedWithTheRoomARepairNeeds)
{
    enum class After
    {
        noRepair, // none is offered
        stopped,  // stops for want of room
        repaired,
    };
    const struct
    {
        const char* name;
        bool damaged;
        juce::int64 freeBytes; // -1: a mebibyte above the repair's need
        const char* loadTitle; // the load's card (empty: none)
        bool loadNamesTheRoom;
        After after;
    } cases[] = {
        {"damaged, 1 MiB free (below the load's line)", true, 1 * mebibyte, "Disk full", true,
         After::noRepair},
        {"damaged, 4.2 MiB free (above the load's line, below a repair's need)", true, 42 * mebibyte / 10,
         "Library needs repair", true, After::stopped},
        {"damaged, a mebibyte above a repair's need", true, -1, "Library needs repair", false,
         After::repaired},
        {"whole, 1 MiB free", false, 1 * mebibyte, "Disk full", false, After::noRepair},
        {"whole, 4.2 MiB free", false, 42 * mebibyte / 10, "", false, After::noRepair},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScopedTestFolders caseFolders;
        supportFolder = caseFolders.productFolder();
        freeBytes = juce::int64{100} * 1024 * mebibyte;
        writeLibrary();
        const auto need = repairNeed();
        ASSERT_GT(need, 42 * mebibyte / 10 + 64 * 1024) << "the library is too small for the 4.2 MiB case";
        const auto room = "A repair needs about " + mebibytes(need) + " free";

        freeBytes = c.freeBytes >= 0 ? c.freeBytes : need + mebibyte;
        if (c.damaged)
            QXVDatabaseTestHooks::setQuickCheckResult(std::vector<std::string>{"row 9 bad"});
        Instance instance;
        QXVDatabaseTestHooks::setQuickCheckResult(std::nullopt);
        ASSERT_TRUE(waitUntilNoJobs(*instance.processor->getThreadPoolManager(), 20000));
        EXPECT_EQ(instance.processor->getDatabaseManager()->isHealthy(), !c.damaged);

        // The load.
        const auto atLoad = showLibraryCard(instance);
        EXPECT_EQ(atLoad.title, c.loadTitle) << atLoad.all();
        EXPECT_EQ(atLoad.answers.contains("Repair"), c.after != After::noRepair) << atLoad.all();
        EXPECT_EQ(atLoad.question.contains(room), c.loadNamesTheRoom) << atLoad.all();
        if (c.damaged)
        {
            EXPECT_FALSE(atLoad.all().contains("not damaged")) << atLoad.all();
        }
        else if (juce::String(c.loadTitle).isNotEmpty())
        {
            EXPECT_TRUE(atLoad.question.contains("Your library is not damaged, but nothing can be saved"))
                << atLoad.all();
        }
        // The log names the room wherever the card does.
        const auto roomInLog = "a repair needs " + juce::String(need) + " bytes free";
        EXPECT_EQ(logLines(roomInLog).size() > 0, c.loadNamesTheRoom) << ScopedTestFolders::readLog();
        if (c.after == After::noRepair)
            continue;

        // After Repair.
        const auto sizeBefore = databaseFile().getSize();
        pressRepair(instance);
        const auto afterRepair = showLibraryCard(instance);
        if (c.after == After::stopped)
        {
            EXPECT_EQ(afterRepair.title, "Disk full") << afterRepair.all();
            EXPECT_TRUE(afterRepair.question.contains("your library is damaged")) << afterRepair.all();
            EXPECT_FALSE(afterRepair.all().contains("not damaged")) << afterRepair.all();
            EXPECT_TRUE(
                afterRepair.question.contains("A repair needs about " + mebibytes(repairNeed()) + " free"))
                << afterRepair.all();
            EXPECT_FALSE(afterRepair.answers.contains("Repair"));
            EXPECT_EQ(logLines("Database rebuild stopped").size(), 1u);
            const auto diskFull = logLines("Disk full: " + caseFolders.productFolder().getFullPathName());
            ASSERT_EQ(diskFull.size(), 1u) << ScopedTestFolders::readLog();
            EXPECT_TRUE(diskFull.front().contains("the library is damaged and a repair needs " +
                                                  juce::String(repairNeed()) + " bytes free"))
                << diskFull.front();
            EXPECT_FALSE(diskFull.front().contains("not damaged")) << diskFull.front();
            EXPECT_EQ(databaseFile().getSize(), sizeBefore) << "the library stays as it was";
            EXPECT_FALSE(instance.processor->getDatabaseManager()->isHealthy());
        }
        else
        {
            EXPECT_EQ(afterRepair.title, "") << afterRepair.all();
            EXPECT_EQ(logLines("Database rebuild complete.").size(), 1u);
            EXPECT_TRUE(logLines("Disk full: ").empty());
            EXPECT_TRUE(instance.processor->getDatabaseManager()->isHealthy());
        }
    }
}

// After a repair stopped for room the card and a save agree: the card says
// that presets saved meanwhile are written to their folder and listed once
// the library is repaired; a save whose record the damaged library refuses
// is written whole and says so, one the library takes is listed at once; and
// the repair, with room, lists what was saved meanwhile.
TEST_F(DamagedLibraryCard, AfterARepairStoppedForRoomTheCardAndASaveAgree)
{
    ScopedTestFolders caseFolders;
    supportFolder = caseFolders.productFolder();
    writeLibrary();
    freeBytes = 42 * mebibyte / 10;
    QXVDatabaseTestHooks::setQuickCheckResult(std::vector<std::string>{"row 9 bad"});
    auto instance = std::make_unique<Instance>();
    QXVDatabaseTestHooks::setQuickCheckResult(std::nullopt);
    auto* pi = instance->processor.get();
    ASSERT_TRUE(waitUntilNoJobs(*pi->getThreadPoolManager(), 20000));
    pressRepair(*instance);

    const auto card = showLibraryCard(*instance);
    ASSERT_EQ(card.title, "Disk full") << card.all();
    EXPECT_TRUE(card.question.contains("your library is damaged")) << card.all();
    EXPECT_TRUE(card.question.contains(
        "Presets you save meanwhile are written to their folder and listed once the library is repaired."))
        << card.all();
    EXPECT_FALSE(card.all().contains("nothing can be saved")) << card.all();

    const struct
    {
        const char* name;
        bool recordRefused; // the damage reaches the preset's record
    } saves[] = {{"Refused Record", true}, {"Taken Record", false}};
    auto& records = *pi->getDatabaseManager()->getRecords();
    const auto recordsOf = [&](const juce::File& file)
    {
        return records.getPresetsAtPath(file.getFullPathName().toStdString(), false)
            .value_or(std::vector<QXVDBPreset>())
            .size();
    };
    for (const auto& save : saves)
    {
        SCOPED_TRACE(save.name);
        RecordingBusListener bus(pi, {QXVMessageNames::PRESET_SAVED});
        const auto logStart = ScopedTestFolders::readLog().length();
        if (save.recordRefused)
            QXVDatabaseTestHooks::setFault(QXVInjectedFault{"REPLACE INTO \"preset\"", 1, -1, 11});
        pi->getPresetManager()->getPresetActions().saveTessalyPreset(save.name, {"PAD"}, false, true, "User");
        ASSERT_TRUE(waitUntilNoJobs(*pi->getThreadPoolManager(), 20000));
        tessaly::test::runMessageLoopFor(50);
        QXVDatabaseTestHooks::setFault(std::nullopt);

        const auto file = getUserPresetsFolder().getChildFile(juce::String(save.name) + ".xml");
        ASSERT_TRUE(file.existsAsFile());
        EXPECT_EQ(readPresetFileTags(file).joinIntoString(";"), "PAD") << "written whole";
        EXPECT_EQ(recordsOf(file), save.recordRefused ? 0u : 1u);
        EXPECT_EQ(bus.messages.size(), save.recordRefused ? 0u : 1u) << "listed";
        std::shared_ptr<QXVIssues::IssueBase> notice;
        for (const auto& issue : pi->getActionableIssueManager()->getIssues())
            if (issue->getTitle() == "Preset not listed yet" &&
                issue->getDescription() == file.getFullPathName())
                notice = issue;
        ASSERT_EQ(notice != nullptr, save.recordRefused);
        const auto log = ScopedTestFolders::readLog().substring(logStart);
        const auto warned =
            tessaly::test::linesContaining(log, "Preset saved, not listed: the library is damaged");
        EXPECT_EQ(warned.size(), save.recordRefused ? 1u : 0u) << log;
        if (notice == nullptr)
            continue;
        EXPECT_EQ(notice->getQuestion(),
                  "Your library is damaged, so it could not list \"Refused Record\", which "
                  "was saved whole to its folder. It is listed once the library is repaired.");
        EXPECT_TRUE(warned.front().contains("[WARN ]")) << warned.front();
    }

    // Space freed and the plug-in reloaded: the repair lists the preset saved meanwhile.
    instance.reset();
    freeBytes = repairNeed() + mebibyte;
    QXVDatabaseTestHooks::setQuickCheckResult(std::vector<std::string>{"row 9 bad"});
    Instance reloaded;
    QXVDatabaseTestHooks::setQuickCheckResult(std::nullopt);
    ASSERT_TRUE(waitUntilNoJobs(*reloaded.processor->getThreadPoolManager(), 20000));
    pressRepair(reloaded);
    ASSERT_TRUE(reloaded.processor->getDatabaseManager()->isHealthy());
    ASSERT_TRUE(waitUntilNoJobs(*reloaded.processor->getThreadPoolManager(), 20000));
    auto& repaired = *reloaded.processor->getDatabaseManager()->getRecords();
    for (const auto& save : saves)
        EXPECT_EQ(repaired
                      .getPresetsAtPath(getUserPresetsFolder()
                                            .getChildFile(juce::String(save.name) + ".xml")
                                            .getFullPathName()
                                            .toStdString(),
                                        false)
                      .value_or(std::vector<QXVDBPreset>())
                      .size(),
                  1u)
            << save.name;
}
