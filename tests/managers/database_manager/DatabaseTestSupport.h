/*
 * Supplies what the database tests share: a processor backed by real managers, a child process
 * working on a database, and helpers that read the log, damage files and query SQLite directly.
 * The processor owns its managers except for the database manager, which a test creates and
 * registers through a plain pointer. Faults and statement traces are set through static hooks, so
 * the scoped helpers take them away again before the next test. The SQL helpers use their own
 * connection, so a test can prepare or inspect a file without the layer it is testing.
 */
#pragma once

#include "core/LogTestSupport.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/QXVDatabaseStorage.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/requests/QXVRequestManager.h"
#include "managers/session/QXVGlobalInfo.h"
#include "support/FakeProcessorInterface.h"
#include "support/ScopedTestFolders.h"
#include "support/TestJobs.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace tessaly::test
{
// A processor interface with what the content database reaches: the settings
// store, the issue queue, the thread pools, the request queue and the bus.
// Log lines go straight to the log file of the present support folder.
class DatabaseTestProcessor : public FakeProcessorInterface
{
public:
    DatabaseTestProcessor()
        : globalInfo(std::make_unique<QXVGlobalInfo>(this)),
          issues(std::make_unique<QXVActionableIssueManager>(this)),
          pools(std::make_unique<QXVThreadPoolManager>(this)),
          requests(std::make_unique<QXVRequestManager>(this))
    {
    }

    // Jobs are stopped first, as they may still use the other managers, which then go in the
    // reverse order of their creation. Doing this in the body matters: the getters of this class
    // still work here, and a manager already reset is seen as null.
    ~DatabaseTestProcessor() override
    {
        pools->stopAllJobs();
        requests.reset();
        pools.reset();
        issues.reset();
        globalInfo.reset();
    }

    QXVGlobalInfo* getGlobalInfo() override { return globalInfo.get(); }
    QXVActionableIssueManager* getActionableIssueManager() override { return issues.get(); }
    QXVThreadPoolManager* getThreadPoolManager() override { return pools.get(); }
    QXVRequestManager* getRequestManager() override { return requests.get(); }
    // Null until a test sets database. The manager is not owned here, so the test must clear the
    // pointer before destroying it.
    QXVDatabaseManager* getDatabaseManager() override { return database; }

    // Keeps the pointer and not a copy of the text, so no memory is allocated, but the text must
    // live as long as somebody may read lastRealtimeText; a string literal does. Both fields are
    // atomic because the call can come from another thread.
    void logRealtime(QXVLogLevel level, const char* text, int, double, double) noexcept override
    {
        if (level == QXVLogLevel::WARN)
            ++realtimeWarnings;
        lastRealtimeText = text;
    }

    std::unique_ptr<QXVGlobalInfo> globalInfo;
    std::unique_ptr<QXVActionableIssueManager> issues;
    std::unique_ptr<QXVThreadPoolManager> pools;
    std::unique_ptr<QXVRequestManager> requests;
    QXVDatabaseManager* database = nullptr;
    std::atomic<int> realtimeWarnings{0};
    std::atomic<const char*> lastRealtimeText{""};
};

#ifdef TESSALY_DB_CHILD
// One child process on the database (see tests/db_child), with a support folder of its own.
class DatabaseChild
{
public:
    DatabaseChild(const juce::File& folder, const juce::File& database, const juce::StringArray& command)
        : supportFolder(folder)
    {
        // The program comes first, then its support folder and the database file, and after these
        // the words of the command.
        juce::StringArray args{TESSALY_DB_CHILD, folder.getFullPathName(), database.getFullPathName()};
        args.addArray(command);
        // With 0 the child's output is not captured, so nobody has to read it. A failed start
        // shows up in started alone.
        started = process.start(args, 0);
    }

    ~DatabaseChild()
    {
        // A child still running when the test ends is killed, so it cannot go on using the files
        // while the test folders are removed.
        if (process.isRunning())
            process.kill();
        process.waitForProcessToFinish(5000);
    }

    bool finishedWith(int exitCode, int timeoutMs = 60000)
    {
        // A timeout gives false just like a wrong exit code. The code is read only after the
        // process has ended.
        return process.waitForProcessToFinish(timeoutMs) &&
               static_cast<int>(process.getExitCode()) == exitCode;
    }

    void kill()
    {
        process.kill();
        // Waits for the end of the process, for at most 5 seconds, so that the caller continues
        // with the child's files closed.
        process.waitForProcessToFinish(5000);
    }

    // ERROR lines of the child's own log.
    int errorLines() const
    {
        // A log that does not exist loads as empty text and counts as 0 errors.
        return countOccurrences(supportFolder.getChildFile("Logs/Tessaly.log").loadFileAsString(), "[ERROR]");
    }

    bool started = false;

private:
    juce::File supportFolder;
    juce::ChildProcess process;
};
#endif

// Clears the layer's test hooks when it ends.
struct ScopedDatabaseHooks
{
    // Also clears at the beginning, so a fault left over from elsewhere does not reach this test.
    ScopedDatabaseHooks() { QXVDatabaseTestHooks::clear(); }
    ~ScopedDatabaseHooks() { QXVDatabaseTestHooks::clear(); }
};

// Records every traced statement.
struct StatementTrace
{
    StatementTrace()
    {
        // The callback keeps a pointer to this object, so a trace must stay where it was created;
        // a copy would not be the one that records.
        QXVDatabaseTestHooks::setStatementTrace(
            [this](const std::string& sql)
            {
                const std::lock_guard<std::mutex> guard(mutex);
                statements.push_back(sql);
            });
    }
    // Removed before the list and the mutex are destroyed, as later statements would otherwise be
    // written into a dead object.
    ~StatementTrace() { QXVDatabaseTestHooks::setStatementTrace(nullptr); }

    std::vector<std::string> matching(const std::string& needle) const
    {
        const std::lock_guard<std::mutex> guard(mutex);
        std::vector<std::string> found;
        for (const auto& s : statements)
            if (s.find(needle) != std::string::npos)
                found.push_back(s);
        return found;
    }

    // Mutable so that the const matching() can lock it; statements may arrive from other threads
    // while a test reads.
    mutable std::mutex mutex;
    std::vector<std::string> statements;
};

//==============================================================================
// The log of the present support folder (lines parsed by the log tests' reader).
inline std::vector<juce::String> logTextsAt(const juce::String& level, const juce::String& needle = {})
{
    std::vector<juce::String> texts;
    // An empty needle accepts all lines of the level.
    for (const auto& line : readLogLines())
        if (line.level == level && (needle.isEmpty() || line.text.contains(needle)))
            texts.push_back(line.text);
    return texts;
}

// The error blocks of the log, each as its lines (header removed).
inline std::vector<std::vector<juce::String>> readErrorBlocks()
{
    std::vector<std::vector<juce::String>> blocks;
    bool inBlock = false;
    for (const auto& line : readLogLines())
    {
        // Lines of other levels are skipped even inside a block, so a message logged in between
        // does not end up in it.
        if (line.level != "ERROR")
            continue;
        if (line.text == "====================   BEGIN ERROR LOG   ====================")
        {
            blocks.emplace_back();
            inBlock = true;
        }
        // Stands between the two marker checks so that both markers belong to the block: BEGIN, a,
        // END is returned as three lines. ERROR lines outside a block are left out.
        if (inBlock)
            blocks.back().push_back(line.text);
        if (line.text == "====================    END ERROR LOG    ====================")
            inBlock = false;
    }
    return blocks;
}

// The message lines of a block.
inline std::vector<juce::String> blockMessage(const std::vector<juce::String>& block)
{
    std::vector<juce::String> message;
    bool in = false;
    for (const auto& line : block)
    {
        // The order of the three checks keeps both headings out: the backtrace heading ends the
        // loop before it is added, and the message heading sets the flag after the adding step. A
        // block without a message heading gives an empty list.
        if (line.startsWith("====================      BACKTRACE"))
            break;
        if (in)
            message.push_back(line);
        if (line.startsWith("====================       MESSAGE"))
            in = true;
    }
    return message;
}

//==============================================================================
inline void makeParentFolder(const juce::File& file)
{
    file.getParentDirectory().createDirectory();
}

inline void writeRandomBytes(const juce::File& file, size_t size, int seed)
{
    makeParentFolder(file);
    // The same seed gives the same bytes on each run, so a failing test can be repeated.
    juce::Random random(seed);
    std::vector<char> bytes(size);
    for (auto& b : bytes)
        b = static_cast<char>(random.nextInt(256));
    file.replaceWithData(bytes.data(), bytes.size());
}

// The damage of the damaged-file fixtures (pages of 4096 bytes).
enum class Damage
{
    randomPage4,
    zeroFilled,
    cutTo20000,
    randomBytes
};

inline void damage(const juce::File& file, Damage kind)
{
    // The ASSERT macros return from this function alone. A test that calls it goes on after a
    // failure, which is recorded all the same.
    juce::MemoryBlock bytes;
    ASSERT_TRUE(file.loadFileAsData(bytes));
    juce::Random random(11);
    switch (kind)
    {
    case Damage::randomPage4:
        // Page 4 covers bytes 12288 to 16383, since SQLite counts pages from 1; the file must
        // reach that far before they are overwritten.
        ASSERT_GE(bytes.getSize(), 4u * 4096u);
        for (size_t i = 3 * 4096; i < 4 * 4096; ++i)
            bytes[i] = static_cast<char>(random.nextInt(256));
        break;
    case Damage::zeroFilled:
        // The length stays the same, but even the SQLite header is gone.
        bytes.fillWith(0);
        break;
    case Damage::cutTo20000:
        // Leaves four whole pages, 16384 bytes, and 3616 bytes of the fifth.
        bytes.setSize(20000);
        break;
    case Damage::randomBytes:
        writeRandomBytes(file, 4096, 5);
        // The file has already been replaced; leaving the switch with break would write the
        // original bytes back over it.
        return;
    }
    ASSERT_TRUE(file.replaceWithData(bytes.getData(), bytes.getSize()));
}

// Fixtures are written through SQLite itself.
inline std::unique_ptr<SQLite::Database> openRaw(const juce::File& file)
{
    // Creates a missing file but not its folder, and throws if opening fails. A locked file is
    // tried for up to 1000 ms.
    return std::make_unique<SQLite::Database>(file.getFullPathName().toStdString(),
                                              SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE, 1000);
}

inline std::string singleText(SQLite::Database& db, const std::string& sql)
{
    SQLite::Statement statement(db, sql);
    // No row and an empty text look the same to the caller.
    return statement.executeStep() ? statement.getColumn(0).getString() : std::string();
}

inline juce::int64 singleInt(SQLite::Database& db, const std::string& sql)
{
    SQLite::Statement statement(db, sql);
    // The value -999 marks a query without rows, which a count of 0 could not be told apart from.
    return statement.executeStep() ? statement.getColumn(0).getInt64() : -999;
}

inline std::vector<std::string> columnTexts(SQLite::Database& db, const std::string& sql, int column = 0)
{
    std::vector<std::string> values;
    SQLite::Statement statement(db, sql);
    while (statement.executeStep())
        values.push_back(statement.getColumn(column).getString());
    return values;
}

inline int tableCount(SQLite::Database& db)
{
    // Counts tables but not indexes; a new, empty database gives 0.
    return static_cast<int>(singleInt(db, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'"));
}

inline QXVDBPreset makePreset(const std::string& uuid, const std::string& pack = "pack")
{
    // Fields not set here keep their defaults. The two names differ in their text, so a test
    // notices if one is stored in place of the other.
    QXVDBPreset preset;
    preset.uuid = uuid;
    preset.pack_id = pack;
    preset.name = "name " + uuid;
    preset.display_name = "Display " + uuid;
    return preset;
}
} // namespace tessaly::test
