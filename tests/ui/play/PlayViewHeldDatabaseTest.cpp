// The play view never waits for the content database's lock on the message
// thread: another thread holds it (and another connection holds a write
// transaction on the file) while the editor opens, the view lays out and a
// preset load finishes; once it lets go, the view shows what the database
// says without being asked.
#include "ui/UiTestSupport.h"

#include "constants/QXVMessageNames.h"
#include "constants/QXVSettingsKeys.h"
#include "managers/database_manager/QXVDatabaseAccess.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/services/QXVDatabaseFavorites.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "support/MessageLoop.h"
#include "support/PlayViewFixtures.h"
#include "ui/play/QXVTessalyPlayView.h"
#include "ui/shell/QXVTessalyMainView.h"

#include <sqlite3.h>

#include <atomic>
#include <future>
#include <iostream>
#include <thread>

using namespace tessaly::test::ui;
using namespace tessaly::test::playview;
using tessaly::test::dispatchUntil;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;
using tessaly::test::waitUntilNoJobs;

namespace
{
const std::string packUuid = "a1b2c3d4-e5f6-4a7b-8c9d-0e1f2a3b4c5d";
const std::string bassUuid = "5e6f7a8b-9c0d-4e1f-a2b3-c4d5e6f7a8b9";
const std::string keysUuid = "6f7a8b9c-0d1e-4f2a-b3c4-d5e6f7a8b9c0";

// Another thread holds the database busy until released: the access lock,
// and a write transaction on a connection of its own (when the database is a
// file).
class HeldDatabase
{
public:
    explicit HeldDatabase(QXVDatabaseManager& database)
    {
        auto& lock = database.getAccess().getLock();
        const auto path = database.getDatabasePath();
        std::promise<void> taken;
        auto takenFuture = taken.get_future();
        thread = std::thread(
            [this, &lock, &taken, path, letGoFuture = letGo.get_future()]
            {
                sqlite3* connection = nullptr;
                if (path.isNotEmpty() && path != ":memory:" &&
                    sqlite3_open_v2(path.toRawUTF8(), &connection, SQLITE_OPEN_READWRITE, nullptr) ==
                        SQLITE_OK)
                    writing =
                        sqlite3_exec(connection, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
                {
                    const juce::ScopedLock held(lock);
                    taken.set_value();
                    letGoFuture.wait_for(std::chrono::seconds(20));
                    released = true;
                }
                if (connection != nullptr)
                {
                    if (writing)
                        sqlite3_exec(connection, "ROLLBACK", nullptr, nullptr, nullptr);
                    sqlite3_close(connection);
                }
            });
        takenFuture.wait();
    }
    ~HeldDatabase() { release(); }
    bool wasReleased() const noexcept { return released.load(); }
    bool isWriting() const noexcept { return writing.load(); }
    void release()
    {
        if (!thread.joinable())
            return;
        letGo.set_value();
        thread.join();
    }

private:
    std::promise<void> letGo;
    std::atomic<bool> released{false}, writing{false};
    std::thread thread;
};

class PlayViewHeldDatabaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The start-up rescan drops database presets without a file: wait it out.
        ASSERT_TRUE(waitUntilNoJobs(*pi()->getThreadPoolManager(), 10000));
        addPack(pi(), packUuid, "Night Shift", true, twoColourCover());
        addPreset(pi(), bassUuid, "My_Fat_Bass", packUuid, true);
        const auto keys = addPreset(pi(), keysUuid, "Glass_Keys", packUuid, true);
        favourites()._writeFavoriteRecord(keys, true);
    }

    QXVProcessorInterface* pi() { return instance.processor.get(); }
    QXVDatabaseManager& database() { return *pi()->getDatabaseManager(); }
    QXVDatabaseFavorites& favourites() { return *database().getFavorites(); }

    // The pack name as drawn: nothing while only its uuid is known.
    static juce::String packNameOf(QXVTessalyPlayView& view)
    {
        return juce::String::fromUTF8(view.getPackRecord().name.c_str());
    }

    ScopedTestFolders folders;
    Instance instance;
};

TEST_F(PlayViewHeldDatabaseTest, TheEditorOpensLaysOutAndLoadsAPresetWithoutWaitingForTheLock)
{
    pi()->getGlobalInfo()->setProperty(viewKeys().DEFAULT_VIEW, 3); // the editor opens on the play page
    // The state names the preset; its file's name differs from the database's display name.
    setLoadedPreset(pi(), juce::String(bassUuid), "Bass From The State", "/elsewhere/Bass.xml",
                    juce::String(packUuid));
    HeldDatabase held(database());
    std::cout << "[ held ] second connection writing: " << (held.isWriting() ? "yes" : "no") << "\n";

    auto& editor = instance.openEditor();
    auto& view = editor.getMainView()->getPlayView();
    ASSERT_TRUE(dispatchUntil([&] { return view.isVisible(); }, 5000));
    ASSERT_FALSE(held.wasReleased()) << "opening waited for the database lock";
    EXPECT_EQ(view.getTitleLine(0), "BASS FROM") << "the state's record stands in";
    EXPECT_EQ(view.getTitleLine(1), "THE STATE");
    EXPECT_EQ(packNameOf(view), "");
    EXPECT_FALSE(view.getFavouriteButton().getToggleState());
    EXPECT_TRUE(view.isWaitingForTheDatabase());

    // Layouts, a preset load and a favourite message, all under the held lock.
    for (int width : {1099, 1100, 1098})
        view.setBounds(0, 0, width, 720);
    setLoadedPreset(pi(), juce::String(keysUuid), "Keys From The State", "/elsewhere/Keys.xml",
                    juce::String(packUuid));
    announcePresetLoad(pi());
    ASSERT_TRUE(dispatchUntil([&] { return view.getTitleLine(0) == "KEYS FROM"; }, 5000));
    pi()->getMessageManager()->postMessage(QXVMessageNames::FAVORITES_UPDATED, 2, juce::String(keysUuid), {},
                                           {});
    runMessageLoopFor(600); // longer than a retry: the view asks again and still does not wait
    ASSERT_FALSE(held.wasReleased()) << "a layout, load or favourite message waited for the database lock";
    EXPECT_EQ(view.getPresetRecord().uuid, keysUuid);
    EXPECT_FALSE(view.getFavouriteButton().getToggleState()) << "not known yet";
    EXPECT_TRUE(view.isWaitingForTheDatabase());

    // Once the lock is free the view reads the database by itself.
    held.release();
    ASSERT_TRUE(dispatchUntil([&] { return !view.isWaitingForTheDatabase(); }, 3000));
    EXPECT_EQ(view.getTitleLine(0), "GLASS");
    EXPECT_EQ(view.getTitleLine(1), "KEYS");
    EXPECT_EQ(packNameOf(view), "Night Shift");
    EXPECT_TRUE(view.getPackRecord().factory);
    EXPECT_TRUE(view.getFavouriteButton().getToggleState());
    EXPECT_TRUE(colourIs(view.getPrimaryColour().getARGB(), fixtureBlue)) << "the pack's cover";
    EXPECT_EQ(view.getPackImage().getWidth(), 614);
    runMessageLoopFor(50);
    EXPECT_FALSE(view.isWaitingForTheDatabase()) << "no retry runs when nothing is owed";
}

// What stands in while the lock is held, and what the view shows after, for
// the loaded presets the state can name.
TEST_F(PlayViewHeldDatabaseTest, TheStatesRecordStandsInUntilTheDatabaseAnswers)
{
    struct Case
    {
        const char* what;
        juce::String uid, name, path, pack;
        juce::String heldTitle, heldPack;
        juce::String title, packName;
        bool favourite;
    };
    const auto userFile = getPresetsFolder().getChildFile("User/Warm Pad.xml").getFullPathName();
    const std::vector<Case> cases{
        {"the default state", "NA", "Default", {}, {}, "DEFAULT", "User", "DEFAULT", "User", false},
        {"a user file outside the database", "3f9a0c4e-7777-4888-9999-aaaabbbbcccc", "Warm Pad", userFile,
         "Other", "WARM", "User", "WARM", "User", false},
        {"a factory preset in the database", juce::String(keysUuid), "Keys", "/elsewhere/Keys.xml",
         juce::String(packUuid), "KEYS", "", "GLASS", "Night Shift", true},
        {"a factory file naming another pack", juce::String(bassUuid), "Bass", "/elsewhere/Bass.xml",
         "0f0f0f0f-0000-4000-8000-000000000000", "BASS", "", "MY FAT", "Night Shift", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        setLoadedPreset(pi(), c.uid, c.name, c.path, c.pack);
        std::unique_ptr<QXVTessalyPlayView> view;
        {
            HeldDatabase held(database());
            view = std::make_unique<QXVTessalyPlayView>(pi());
            view->setBounds(0, 0, 1100, 720);
            announcePresetLoad(pi());
            runMessageLoopFor(20);
            ASSERT_FALSE(held.wasReleased());
            EXPECT_EQ(view->getTitleLine(0), c.heldTitle);
            EXPECT_EQ(packNameOf(*view), c.heldPack);
            EXPECT_FALSE(view->getFavouriteButton().getToggleState());
            EXPECT_TRUE(view->isWaitingForTheDatabase());
        }
        ASSERT_TRUE(dispatchUntil([&] { return !view->isWaitingForTheDatabase(); }, 3000));
        EXPECT_EQ(view->getTitleLine(0), c.title);
        EXPECT_EQ(packNameOf(*view), c.packName);
        EXPECT_EQ(view->getFavouriteButton().getToggleState(), c.favourite);

        // Without a held lock a layout reads at once and starts no retry.
        view->setBounds(0, 0, 1099, 720);
        EXPECT_FALSE(view->isWaitingForTheDatabase());
    }
}
} // namespace

// A play page hidden behind another page neither reads the database nor
// keeps asking while it is held; it catches up as it shows.
TEST_F(PlayViewHeldDatabaseTest, AHiddenPageReadsNothingAndCatchesUpAsItShows)
{
    pi()->getGlobalInfo()->setProperty(viewKeys().DEFAULT_VIEW, 0); // the editor opens on the engine page
    auto& main = *instance.openEditor().getMainView();
    auto& view = main.getPlayView();
    ASSERT_FALSE(view.isVisible());
    {
        HeldDatabase held(database());
        setLoadedPreset(pi(), juce::String(keysUuid), "Keys From The State", "/elsewhere/Keys.xml",
                        juce::String(packUuid));
        announcePresetLoad(pi());
        view.setBounds(0, 0, 1099, 720);
        view.setBounds(0, 0, 1100, 720);
        pi()->getMessageManager()->postMessage(QXVMessageNames::FAVORITES_UPDATED, 2, juce::String(keysUuid),
                                               {}, {});
        runMessageLoopFor(50);
        EXPECT_FALSE(view.isWaitingForTheDatabase()) << "a hidden page asks again";
    }

    main.showView(QXVMainPage::Play);
    ASSERT_TRUE(dispatchUntil([&] { return view.getTitleLine(0) == "GLASS"; }, 3000));
    EXPECT_EQ(view.getTitleLine(1), "KEYS");
    EXPECT_EQ(packNameOf(view), "Night Shift");
    EXPECT_TRUE(view.getFavouriteButton().getToggleState());
}
