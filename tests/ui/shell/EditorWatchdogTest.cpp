// The message thread stays responsive while the content database is held
// busy by another connection and the back-end answers nothing: walking the
// editor's views by clicks and bus messages ends while both still hold, so it
// never waited for either.
#include "ui/MenuHook.h"
#include "ui/UiTestSupport.h"

#include "constants/QXVMessageNames.h"
#include "constants/QXVSettingsKeys.h"
#include "managers/database_manager/QXVDatabaseAccess.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "support/FakeBackend.h"
#include "support/HostSimulator.h"
#include "ui/browser/QXVTessalyPresetPopup.h"
#include "ui/instrument/QXVTessalyFloatingPresetView.h"
#include "ui/modulation/QXVModMatrixView.h"
#include "ui/shell/QXVTessalyMainView.h"
#include "ui/shell/QXVTopBar.h"
#include "ui/sources/QXVOscillatorPanel.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <iostream>
#include <map>
#include <thread>

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::FakeAnswer;
using tessaly::test::FakeBackend;
using tessaly::test::HostSimulator;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;

namespace
{
using Clock = std::chrono::steady_clock;

// Uses the steady clock, so a change of the system time during the walk cannot distort a measured
// turn.
double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Searches depth first and tests the root before its children, so the match nearest the front of
// the tree order wins. An empty predicate accepts the first T. The pointer stays owned by the
// component tree and is null when nothing matches.
template <typename T> T* firstIn(juce::Component& root, const std::function<bool(T&)>& wanted = {})
{
    // A T that the predicate refuses does not end the search; its own children are still looked
    // through.
    if (auto* t = dynamic_cast<T*>(&root))
        if (!wanted || wanted(*t))
            return t;
    for (auto* child : root.getChildren())
        if (auto* found = firstIn<T>(*child, wanted))
            return found;
    return nullptr;
}

// Holds the database busy from another thread until it is released: its
// access lock, and, on a connection of its own, a write transaction on the
// database file. A wait for either on the message thread would last until the
// release, which comes only after the walk: a walk that ends while they are
// held never waited for them (the hold ends by itself after holdBoundMs, so
// that such a wait fails the test instead of hanging it).
class BusyDatabase
{
public:
    // Returns only once the thread has the lock, so everything the caller does afterwards meets a
    // busy database. The caller must not hold that lock itself, or the thread could never take it
    // and this would wait forever. The lock is kept by reference, so the database has to outlive
    // this object.
    BusyDatabase(QXVDatabaseManager& database)
    {
        auto& lock = database.getAccess().getLock();
        const auto path = database.getDatabasePath();
        // Started in the body, not in the initialiser list: the flags are declared after the
        // thread, and are initialised by the time it reads them.
        holder = std::thread(
            [this, &lock, path]
            {
                sqlite3* connection = nullptr;
                // An in-memory database has no file a second connection could share, so then only
                // the lock is held. Without the create flag a missing file fails to open instead
                // of being made. BEGIN IMMEDIATE claims the write lock at once, where a plain
                // BEGIN would wait for the first write.
                if (path.isNotEmpty() && path != ":memory:" &&
                    sqlite3_open_v2(path.toRawUTF8(), &connection, SQLITE_OPEN_READWRITE, nullptr) ==
                        SQLITE_OK)
                    writing =
                        sqlite3_exec(connection, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
                {
                    // Taken after the transaction was tried, so once holding is true the value of
                    // writing is final too.
                    const juce::ScopedLock held(lock);
                    holding = true;
                    const auto end = Clock::now() + std::chrono::milliseconds(holdBoundMs);
                    while (!release && Clock::now() < end)
                        std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    // Tells the two ways out of the loop apart: with release still false, the time
                    // ran out.
                    boundReached = !release;
                    // Cleared while the lock is still held, so a true isHolding() never describes
                    // a lock already let go.
                    holding = false;
                }
                // SQLite can hand back a connection even when opening failed, so closing depends
                // on the pointer and not on the result of the open.
                if (connection != nullptr)
                {
                    if (writing)
                        sqlite3_exec(connection, "ROLLBACK", nullptr, nullptr, nullptr);
                    sqlite3_close(connection);
                }
            });
        while (!holding)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Destroying a thread that is still joinable terminates the process, and this one uses the
    // object's flags until it ends.
    ~BusyDatabase() { stop(); }
    // Release has to come before the join, which would otherwise last until the bound. A second
    // call, as from the destructor, finds nothing to join.
    void stop()
    {
        release = true;
        if (holder.joinable())
            holder.join();
    }
    bool isWriting() const noexcept { return writing; }
    // Still held now; let go by itself before the release.
    bool isHolding() const noexcept { return holding; }
    // Final only after stop() has joined the thread; before that, false may just mean that the
    // bound has not come yet.
    bool reachedItsBound() const noexcept { return boundReached; }

    // Two minutes, against pumps in the walk that add up to about five seconds, so a slow machine
    // alone hardly gets there.
    static constexpr int holdBoundMs = 120000;

private:
    std::thread holder;
    std::atomic<bool> holding{false}, release{false}, writing{false}, boundReached{false};
};

// The longest single turn of the message loop, and what ran in it.
struct Watchdog
{
    double longestMs = 0.0;
    std::string longestStep;

    void timed(const std::string& step, const std::function<void()>& action)
    {
        const auto t0 = Clock::now();
        action();
        note(step, msSince(t0));
    }
    // Turns the loop for the time; each turn is timed on its own.
    void pump(const std::string& step, int ms)
    {
        // The end is checked between turns only, so one long callback stretches the pump beyond
        // its time and is still measured whole.
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end)
        {
            const auto t0 = Clock::now();
            juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
            // The loop is asked to run for 1 ms even when idle, so that much is taken off: a turn
            // of 7.5 ms counts as 6.5, and one of 0.8 as 0.
            note(step, std::max(0.0, msSince(t0) - 1.0));
        }
    }
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    static constexpr double limitMs = 300.0; // the sanitizers slow every turn down
#else
    static constexpr double limitMs = 100.0;
#endif
    // Every step with a turn over the limit, and its longest turn.
    std::map<std::string, double> stalls;

    void note(const std::string& step, double ms)
    {
        // The map starts a new step at 0, so turns of 120, 180 and 90 ms under one name leave 180
        // with a limit of 100.
        if (ms >= limitMs)
            stalls[step] = std::max(stalls[step], ms);
        if (ms > longestMs)
        {
            longestMs = ms;
            longestStep = step;
        }
    }
};
} // namespace

TEST(EditorWatchdog, ABusyDatabaseAndASlowBackendNeverHoldTheMessageLoop)
{
    ScopedTestFolders folders;
    // Declared before the instance and so destroyed after it: the server outlasts the processor
    // that sends it requests.
    FakeBackend fake;
    ASSERT_TRUE(fake.isRunning());
    // Every answer, the health check's too, waits until the walk has ended.
    auto slow = FakeAnswer::json(nlohmann::json::object());
    // The gate's name must match the one opened at the end of the walk, or the answers stay held.
    slow.heldByGate = "walk";
    fake.setFallback(slow);
    writeSettingsFile("TOOLTIP_STATE=\"0\"");
    Instance instance;
    instance.settings().setProperty(globalSettingsKeys().BACKEND_URL, fake.baseUrl());
    auto* pi = instance.processor.get();
    HostSimulator host(*instance.processor, 48000.0, 512);
    host.prepare();
    host.startThread(true);
    MenuHook menus;

    const auto post = [pi](const char* name, juce::var v1 = {}, juce::var v2 = {})
    { pi->getMessageManager()->postMessage(name, v1, v2, {}, {}); };

    Watchdog dog;
    double openMs = 0.0;
    {
        auto* database = dynamic_cast<QXVDatabaseManager*>(pi->getDatabaseManager());
        ASSERT_NE(database, nullptr);
        // Held before the editor opens, so opening it has to manage without the database as well.
        BusyDatabase busy(*database);
        // Printed and not asserted, since the test still holds the access lock when the second
        // connection could not write.
        std::cout << "[ watchdog ] second connection writing: " << (busy.isWriting() ? "yes" : "no") << "\n";

        const auto t0 = Clock::now();
        auto& main = *instance.openEditor().getMainView();
        openMs = msSince(t0);
        dog.note("opening (not counted)", 0.0);
        main.getActionableIssueView().setVisible(false);
        dog.pump("settling", 300);

        for (int page : {0, 1, 2, 3, 0})
        {
            const std::string step = "page " + std::to_string(page);
            // The post and the pump after it share one step name, so a stall is reported under
            // that step whichever of them it happened in.
            dog.timed(step, [&] { post(QXVMessageNames::SHOW_VIEW, page); });
            dog.pump(step, 150);
        }
        for (int tab = 0; tab < 6; ++tab)
        {
            const std::string step = "instrument tab " + std::to_string(tab);
            dog.timed(step, [&] { post(QXVMessageNames::INSTRUMENT_VIEW_TAB_CLICKED, tab); });
            dog.pump(step, 80);
        }
        dog.timed("explore page", [&] { post(QXVMessageNames::SHOW_VIEW, 2); });
        for (int tab = 0; tab < 5; ++tab)
        {
            const std::string step = "browser tab " + std::to_string(tab);
            dog.timed(step, [&] { post(QXVMessageNames::BROWSER_VIEW_TAB_CLICKED, tab); });
            dog.pump(step, 120);
        }
        auto& presets = main.getFloatingPresetView().getPopup();
        // triggerClick() only queues the click; its handler runs in the pump that follows, which
        // is where its cost shows.
        dog.timed("preset popup open", [&] { presets.getSelectorButton().triggerClick(); });
        dog.pump("preset popup open", 300);
        dog.timed("preset popup close", [&] { presets.getSelectorButton().triggerClick(); });
        dog.pump("preset popup close", 100);

        dog.timed("engine page", [&] { post(QXVMessageNames::SHOW_VIEW, 0); });
        dog.pump("engine page", 100);
        if (auto* oscillator = firstIn<QXVOscillatorPanel>(main, [](QXVOscillatorPanel& p)
                                                           { return p.getOscillatorIndex() == 1; }))
        {
            auto& popup = oscillator->getContentPopup();
            dog.timed("wavetable popup open", [&] { popup.selectorButton->triggerClick(); });
            dog.pump("wavetable popup open", 300);
            dog.timed("wavetable popup close", [&] { popup.selectorButton->triggerClick(); });
            dog.pump("wavetable popup close", 100);
        }
        else
            ADD_FAILURE() << "no oscillator panel";

        dog.timed("mod matrix", [&] { post(QXVMessageNames::OPEN_MOD_MATRIX); });
        dog.pump("mod matrix", 150);
        dog.timed("mod matrix filter menu",
                  [&] { main.getModMatrixView().getPanel().getModulatorFilterButton().triggerClick(); });
        // The queued click needs this pump to be handled before hasMenu() can see a menu.
        dog.pump("mod matrix filter menu", 50);
        if (menus.hasMenu())
            dog.timed("mod matrix filter answer", [&] { menus.answer(0); });
        dog.timed("mod matrix close", [&] { post(QXVMessageNames::CLOSE_MOD_MATRIX); });
        dog.pump("mod matrix close", 100);

        for (int k : {5, 6, 7, 8})
        {
            const std::string step = "modulator popup " + std::to_string(k);
            dog.timed(step, [&] { post(QXVMessageNames::SHOW_MODULATOR_QUICK_VIEW, k, 0); });
            dog.pump(step, 120);
        }
        dog.timed("modulator popup close", [&] { post(QXVMessageNames::CLOSE_MODULATOR_POPUP); });
        dog.pump("modulator popup close", 80);

        dog.timed("settings menu", [&] { main.getTopBar().getSettingsButton().triggerClick(); });
        dog.pump("settings menu", 80);
        // Loops because an answer may leave or bring up another menu.
        while (menus.hasMenu())
            dog.timed("settings menu answer", [&] { menus.answer(0); });
        dog.timed("save preset view", [&] { post(QXVMessageNames::SHOW_SAVE_PRESET_VIEW); });
        dog.pump("save preset view", 150);
        dog.timed("create pack", [&] { post(QXVMessageNames::OPEN_CREATE_USER_PACK_POPUP); });
        dog.pump("create pack", 150);
        dog.timed("account view", [&] { post(QXVMessageNames::OPEN_ACCOUNT_VIEW); });
        dog.pump("account view", 150);
        dog.timed("close panels", [&] { post(QXVMessageNames::HIDE_ALL_FLOATING_PANELS); });
        dog.pump("close panels", 150);
        dog.timed("play page", [&] { post(QXVMessageNames::SHOW_VIEW, 3); });
        dog.pump("play page", 200);

        const auto t1 = Clock::now();
        instance.closeEditor();
        dog.note("closing", msSince(t1));
        // Has to be read before stop(), which ends the hold. Had the message thread waited for the
        // lock, it would have got it only after the bound, with holding already false.
        EXPECT_TRUE(busy.isHolding()) << "the walk ended while the database was held";
        busy.stop();
        EXPECT_FALSE(busy.reachedItsBound()) << "the walk waited for the held database";
        // Opened last, so no held answer could arrive during the walk or the closing of the
        // editor.
        fake.openGate("walk");
    }
    std::cout << "[ watchdog ] the back-end was asked " << fake.countExchanges() << " times\n";
    // Without a single request the held answers would prove nothing about waiting for the
    // back-end.
    EXPECT_GT(fake.countExchanges(), 0u) << "the walk waited on the slow back-end";
    // The turns' times are shown, not judged (a loaded machine stretches them;
    // the editor's speed is measured in its benchmarks).
    std::cout << "[ watchdog ] longest message-loop turn " << dog.longestMs << " ms (" << dog.longestStep
              << "); opening took " << openMs << " ms\n";
    for (const auto& [step, ms] : dog.stalls)
        std::cout << "[ watchdog ] a turn over " << Watchdog::limitMs << " ms: " << step << ": "
                  << static_cast<int>(ms) << " ms\n";
    // The host's thread is stopped while the processor still exists, and the short run of the loop
    // then lets messages already queued be delivered before teardown.
    host.stopThread();
    runMessageLoopFor(20);
}
