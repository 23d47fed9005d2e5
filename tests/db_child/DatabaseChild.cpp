// A second process on one content database, for the reliability tests. It is
// started with an argument list and usually killed from outside:
//   tessaly_db_child <support-dir> <db-path> construct <go-file>
//   tessaly_db_child <support-dir> <db-path> upsert <prefix> <count> <go-file>
//   tessaly_db_child <support-dir> <db-path> hold <count> <marker>
//   tessaly_db_child <support-dir> <db-path> commits <count> <marker>
//   tessaly_db_child <support-dir> <db-path> stop-at <statement-text> <marker>
//   tessaly_db_child <support-dir> <db-path> repair <ready-marker> <go-file> <result-file>
//   tessaly_db_child <support-dir> <db-path> raw-writes <before> <marker> <go-file> <after> <done-marker>
//   tessaly_db_child <support-dir> <db-path> hammer <prefix> <marker> <stop-file>
//   tessaly_db_child <support-dir> <db-path> instance <prefix> <ready-marker> <go-file> <closed-marker>
//   tessaly_db_child <support-dir> <db-path> lock <milliseconds> <marker> <released-marker>
// A marker file is written when the named point is reached; "go" files are
// waited for, so two children can start their work together.

#include "managers/database_manager/QXVDatabaseFileLock.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/services/QXVDatabaseAdmin.h"
#include "managers/database_manager/services/QXVDatabaseRecords.h"
#include "support/FakeProcessorInterface.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace
{
void waitForFile(const juce::File& file)
{
    while (!file.exists())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

[[noreturn]] void markAndWait(const juce::File& marker)
{
    marker.replaceWithText("reached");
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}

QXVDBPreset preset(const std::string& uuid)
{
    QXVDBPreset p;
    p.uuid = uuid;
    p.pack_id = "child";
    p.name = uuid;
    p.display_name = uuid;
    return p;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    ::setenv("TESSALY_SUPPORT_DIR", argv[1], 1);
    const juce::String path = juce::String::fromUTF8(argv[2]);
    const std::string command = argv[3];
    const auto arg = [&](int i) { return i < argc ? std::string(argv[i]) : std::string(); };

    juce::ScopedJuceInitialiser_GUI juce;
    tessaly::test::FakeProcessorInterface processor;
    int result = 0;

    if (command == "construct")
    {
        waitForFile(juce::File(arg(4)));
        QXVDatabaseManager manager(&processor, path);
        result = manager.getAccess().getErrorCount() == 0 && manager.isHealthy() ? 0 : 1;
    }
    else if (command == "upsert")
    {
        const int count = std::atoi(arg(5).c_str());
        QXVDatabaseManager manager(&processor, path);
        waitForFile(juce::File(arg(6)));
        for (int i = 0; i < count; ++i)
            if (!manager.getRecords()->upsertRecord(preset(arg(4) + std::to_string(i))).has_value())
                result = 1;
        if (manager.getAccess().getErrorCount() != 0)
            result = 1;
    }
    else if (command == "hold")
    {
        const int count = std::atoi(arg(4).c_str());
        QXVDatabaseManager manager(&processor, path);
        manager.getAccess().safeOperation(
            [&]
            {
                auto& storage = manager.getAccess().storage();
                storage.begin(QXVTransactionMode::immediate);
                for (int i = 0; i < count; ++i)
                    storage.replace(preset("held-" + std::to_string(i)));
                markAndWait(juce::File(arg(5)));
            });
    }
    else if (command == "commits")
    {
        const int count = std::atoi(arg(4).c_str());
        QXVDatabaseManager manager(&processor, path);
        for (int i = 0; i < count; ++i)
        {
            manager.getRecords()->upsertRecord(preset("seq-" + std::to_string(i)));
            if (i == 0)
                juce::File(arg(5)).replaceWithText("started");
        }
    }
    else if (command == "hammer")
    {
        // Writes without pause, each transaction keeping the write lock for 20 ms,
        // until the stop file appears.
        QXVDatabaseManager manager(&processor, path);
        const juce::File stop(arg(6));
        for (int i = 0; !stop.exists(); ++i)
        {
            const auto written = manager.getAccess().safeOperation(
                [&]
                {
                    auto& storage = manager.getAccess().storage();
                    QXVDbTransaction transaction(storage, QXVTransactionMode::immediate);
                    storage.replace(preset(arg(4) + std::to_string(i)));
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    transaction.commit();
                });
            if (!written.has_value())
                result = 1;
            if (i == 0)
                juce::File(arg(5)).replaceWithText("started");
        }
    }
    else if (command == "stop-at")
    {
        const auto text = arg(4);
        const juce::File marker(arg(5));
        QXVDatabaseTestHooks::setStatementTrace(
            [text, marker](const std::string& sql)
            {
                if (sql.find(text) != std::string::npos)
                    markAndWait(marker);
            });
        QXVDatabaseManager manager(&processor, path);
    }
    else if (command == "repair")
    {
        // The replacement step of the rebuild, under the rebuild lock; the
        // outcome's number goes to the result file.
        QXVDatabaseManager manager(&processor, path);
        juce::File(arg(4)).replaceWithText("ready");
        waitForFile(juce::File(arg(5)));
        QXVDatabaseFileLock lock;
        if (!lock.acquire(juce::File(path + ".lock"), 10000, {}))
            result = 3;
        else
            juce::File(arg(6)).replaceWithText(
                juce::String(static_cast<int>(manager.getAdmin()->replaceDamagedDatabase().outcome)));
    }
    else if (command == "raw-writes")
    {
        // A connection of its own, without the manager (so it never follows a new file).
        QXVDatabaseStorage storage(path.toStdString());
        storage.open();
        storage.setBusyTimeout(5000);
        const int before = std::atoi(arg(4).c_str());
        const int after = std::atoi(arg(7).c_str());
        for (int i = 0; i < before; ++i)
            storage.replace(preset("child-pre-" + std::to_string(i)));
        juce::File(arg(5)).replaceWithText("written");
        waitForFile(juce::File(arg(6)));
        for (int i = 0; i < after; ++i)
            storage.replace(preset("child-post-" + std::to_string(i)));
    }
    else if (command == "lock")
    {
        // Another program holding the whole file (no reader gets in) for the
        // given time, on a connection of its own that never waits itself.
        QXVDatabaseStorage storage(path.toStdString());
        storage.open();
        storage.begin(QXVTransactionMode::exclusive);
        juce::File(arg(5)).replaceWithText("locked");
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(arg(4).c_str())));
        storage.commit();
        juce::File(arg(6)).replaceWithText("released");
    }
    else if (command == "instance")
    {
        // An instance that reads and writes, waits while the test damages the
        // files, goes on reading and writing and closes; the closed marker is
        // written only once the manager is gone, so a crash leaves none.
        const juce::File closed(arg(7));
        int healthy = 0;
        {
            QXVDatabaseManager manager(&processor, path);
            for (int i = 0; i < 50; ++i)
                manager.getRecords()->upsertRecord(preset(arg(4) + "pre-" + std::to_string(i)));
            juce::File(arg(5)).replaceWithText("ready");
            waitForFile(juce::File(arg(6)));
            for (int i = 0; i < 20; ++i)
            {
                manager.getAccess().getCount<QXVDBPreset>();
                manager.getAccess().getAll<QXVDBPreset>("WHERE {T}.pack_id = ?"_sql, {"child"});
                manager.getRecords()->upsertRecord(preset(arg(4) + "post-" + std::to_string(i)));
            }
            healthy = manager.isHealthy() ? 1 : 0;
        }
        closed.replaceWithText("closed healthy=" + juce::String(healthy));
    }
    else
        result = 2;
    if (command == "raw-writes")
        juce::File(arg(8)).replaceWithText("closed");
    return result;
}
