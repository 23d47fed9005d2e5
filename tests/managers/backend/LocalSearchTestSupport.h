#pragma once

// What the local search tests run against: a real content database file
// ("brenvik.db" in a fresh support folder) built by the database manager and
// holding only the records a test writes; the layer's statement trace in both
// of its forms; the log at TRACE. Large fixtures are built once per process
// into a database of their own, closed, and copied into each test's support
// folder before its database manager opens it.

#include "core/QXVSupportFolders.h"
#include "managers/backend/QXVBrowserSearch.h"
#include "managers/backend/QXVLocalSearchJob.h"
#include "managers/content/ContentTestSupport.h"
#include "managers/database_manager/DatabaseTestSupport.h"
#include "managers/database_manager/services/QXVDatabaseRecords.h"
#include "managers/database_manager/services/QXVDatabaseSearch.h"
#include "support/MessageLoop.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace tessaly::test
{
// Every statement the layer runs while the trace lives, expanded (values
// filled in) and as its own text (placeholders unfilled), each with an
// optional callback on the thread that runs it. Statements this thread runs
// inside a `Pause` (the fixtures' own writes) are neither recorded nor passed on.
class SearchStatementTrace
{
public:
    using Callback = std::function<void(const std::string& sql)>;

    SearchStatementTrace()
    {
        QXVDatabaseTestHooks::setStatementTrace([this](const std::string& sql)
                                                { seen(sql, expandedList, expandedCallback); });
        QXVDatabaseTestHooks::setStatementTextTrace([this](const std::string& sql)
                                                    { seen(sql, textList, textCallback); });
    }
    ~SearchStatementTrace()
    {
        QXVDatabaseTestHooks::setStatementTrace(nullptr);
        QXVDatabaseTestHooks::setStatementTextTrace(nullptr);
    }

    std::vector<std::string> expanded() const
    {
        const std::lock_guard<std::mutex> guard(mutex);
        return expandedList;
    }
    std::vector<std::string> texts() const
    {
        const std::lock_guard<std::mutex> guard(mutex);
        return textList;
    }
    // Every statement text recorded since the trace began, cleared or not.
    std::vector<std::string> allTexts() const
    {
        const std::lock_guard<std::mutex> guard(mutex);
        return everyText;
    }
    // Forgets the recorded statements (and the callbacks).
    void clear()
    {
        const std::lock_guard<std::mutex> guard(mutex);
        expandedList.clear();
        textList.clear();
        expandedCallback = nullptr;
        textCallback = nullptr;
    }
    void onExpanded(Callback callback)
    {
        const std::lock_guard<std::mutex> guard(mutex);
        expandedCallback = std::move(callback);
    }
    void onText(Callback callback)
    {
        const std::lock_guard<std::mutex> guard(mutex);
        textCallback = std::move(callback);
    }

    struct Pause
    {
        Pause() { ++pauseDepth(); }
        ~Pause() { --pauseDepth(); }
        Pause(const Pause&) = delete;
        Pause& operator=(const Pause&) = delete;
    };

private:
    static int& pauseDepth()
    {
        static thread_local int depth = 0;
        return depth;
    }

    void seen(const std::string& sql, std::vector<std::string>& list, const Callback& callbackSlot)
    {
        if (pauseDepth() > 0)
            return;
        Callback callback;
        {
            const std::lock_guard<std::mutex> guard(mutex);
            list.push_back(sql);
            if (&list == &textList)
                everyText.push_back(sql);
            callback = callbackSlot;
        }
        if (callback)
            callback(sql);
    }

    mutable std::mutex mutex;
    std::vector<std::string> expandedList, textList, everyText;
    Callback expandedCallback, textCallback;
};

// The rule for a statement's own text: no value is ever written into it. Once
// the layer's quoted identifiers are removed, no quote character is left; no
// digit stands where a number literal would; every LIKE binds its pattern and
// its escape character. Empty when the text keeps the rule, else why not.
inline std::string boundStatementFault(const std::string& sql)
{
    const auto bare = std::regex_replace(sql, std::regex("\"[A-Za-z_][A-Za-z0-9_]*\""), "x");
    if (bare.find_first_of("'\"`") != std::string::npos)
        return "a quote character";
    for (size_t i = 0; i < bare.size(); ++i)
        if (std::isdigit(static_cast<unsigned char>(bare[i])) != 0)
        {
            const char before = i > 0 ? bare[i - 1] : ' ';
            if (std::isalnum(static_cast<unsigned char>(before)) == 0 && before != '_')
                return "a number literal";
        }
    const auto count = [&](const std::string& needle)
    {
        size_t n = 0;
        for (auto at = bare.find(needle); at != std::string::npos; at = bare.find(needle, at + 1))
            ++n;
        return n;
    };
    if (count("LIKE") != count("LIKE ? ESCAPE ?"))
        return "a LIKE without a bound pattern and escape character";
    return {};
}

//==============================================================================
// The content database of one test and what reaches it.
class LocalSearchDatabase
{
public:
    // Writes a fixture into a database that is then copied for each test.
    using Builder = void (*)(LocalSearchDatabase&);

    // A fresh database, or a copy of the builder's one (built on first use).
    explicit LocalSearchDatabase(Builder seed = nullptr)
    {
        const auto file = databaseFile();
        if (seed != nullptr)
        {
            const auto& built = seedDatabase(seed);
            file.getParentDirectory().createDirectory();
            for (const char* suffix : {"", "-wal", "-shm"})
            {
                const juce::File from(built.file.getFullPathName() + suffix);
                if (from.existsAsFile())
                {
                    EXPECT_TRUE(from.copyFileTo(juce::File(file.getFullPathName() + suffix)));
                }
            }
        }
        open();
        if (seed != nullptr)
            removeStartupRecords(seedDatabase(seed).startupRecords);
        else
            removeContent();
    }
    virtual ~LocalSearchDatabase() = default;

    // The file the database manager opens: "brenvik.db" of the support folder.
    static juce::File databaseFile() { return getProductSupportFolder().getChildFile("brenvik.db"); }

    QXVDatabaseAccess& access() { return processor->database->getAccess(); }
    QXVDatabaseSearch& search() { return *processor->database->getSearch(); }
    QXVDatabaseRecords& records() { return *processor->database->getRecords(); }

    // The fixtures' writes (never traced).
    template <typename R> void put(const R& record)
    {
        const SearchStatementTrace::Pause pause;
        ASSERT_TRUE(access().safeOperation([&] { access().storage().replace(record); }).has_value());
    }
    template <typename R> void putAll(const std::vector<R>& records)
    {
        const SearchStatementTrace::Pause pause;
        ASSERT_TRUE(access().safeOperation([&] { access().storage().replaceRange(records); }).has_value());
    }
    // Runs the writes (puts, executes) in one transaction: the file is synced
    // once instead of once per record.
    template <typename F> void writeTogether(F&& writes)
    {
        const SearchStatementTrace::Pause pause;
        ASSERT_TRUE(access()
                        .safeOperation(
                            [&]
                            {
                                QXVDbTransaction transaction(access().storage(),
                                                             QXVTransactionMode::immediate);
                                writes();
                                transaction.commit();
                            })
                        .has_value());
    }
    void execute(QXVSql sql, std::initializer_list<const QXVTableInfo*> tables = {})
    {
        const SearchStatementTrace::Pause pause;
        ASSERT_TRUE(access().safeOperation([&] { access().storage().execute(sql, tables); }).has_value());
    }
    template <typename R> void dropTable() { execute("DROP TABLE {0}"_sql, {&tableOf<R>()}); }

    // The browser's local mode, as the search start sees it.
    void enterLocalMode()
    {
        processor->content->setCloudMode(false, false);
        runMessageLoopFor(20);
    }

    // Runs a local search job of the kind for the query, at the search's
    // present generation, on a thread of its own; then pumps the message
    // loop so that what it posted is delivered.
    template <typename T>
    void runLocalJob(QXVBrowserSearch<T>& browserSearch, const QXVBackendSearchQueryData& query)
    {
        QXVLocalSearchJob<T> job(processor.get(), query, browserSearch.getGeneration(), 0);
        std::thread worker([&] { job.runJob(); });
        worker.join();
        runMessageLoopFor(30);
    }

    // The whole log (TRACE and up) of the test's support folder.
    static juce::String readLog() { return ScopedTestFolders::readLog(); }

    ScopedTestFolders folders;
    ScopedDatabaseHooks hooks;
    std::unique_ptr<ContentBackendProcessor> processor;
    std::unique_ptr<SearchStatementTrace> tracePointer;
    SearchStatementTrace& trace() { return *tracePointer; }

private:
    // The uuids of the records of each table that the start-up steps write.
    using StartupRecords = std::map<std::string, std::set<std::string>>;

    struct Seed
    {
        juce::File file;
        StartupRecords startupRecords;
    };

    struct Passkey
    {
    };
    explicit LocalSearchDatabase(Passkey) { open(); }

    void open()
    {
        const SearchStatementTrace::Pause pause;
        processor = std::make_unique<ContentBackendProcessor>(juce::String(), juce::String());
        processor->setLogLevel(QXVLogLevel::TRACE);
        EXPECT_EQ(processor->database->getDatabasePath(), databaseFile().getFullPathName());
        tracePointer = std::make_unique<SearchStatementTrace>();
    }

    // Calls the action with a default record of each content and pack kind.
    template <typename F> static void forEachContentKind(F&& action)
    {
        action(QXVDBPreset());
        action(QXVDBWavetable());
        action(QXVDBSample());
        action(QXVDBPresetPack());
        action(QXVDBWavetablePack());
        action(QXVDBSamplePack());
    }

    StartupRecords findStartupRecords()
    {
        StartupRecords found;
        forEachContentKind(
            [&](const auto& kind)
            {
                using Record = std::decay_t<decltype(kind)>;
                for (const auto& record : access().getAll<Record>(""_sql).value_or(std::vector<Record>()))
                    found[tableOf<Record>().name].insert(record.uuid);
            });
        return found;
    }

    // Only the fixtures' records: the start-up steps write content and packs.
    void removeContent()
    {
        const SearchStatementTrace::Pause pause;
        ASSERT_TRUE(access()
                        .safeOperation(
                            [&]
                            {
                                auto& storage = access().storage();
                                QXVDbTransaction transaction(storage, QXVTransactionMode::immediate);
                                forEachContentKind(
                                    [&](const auto& kind)
                                    {
                                        using Record = std::decay_t<decltype(kind)>;
                                        storage.execute("DELETE FROM {0}"_sql, {&tableOf<Record>()});
                                    });
                                storage.execute("DELETE FROM tagging"_sql);
                                storage.execute("DELETE FROM favorite"_sql);
                                transaction.commit();
                            })
                        .has_value());
    }

    // A copied fixture: the start-up steps wrote their records again when it was opened.
    void removeStartupRecords(const StartupRecords& written)
    {
        const SearchStatementTrace::Pause pause;
        ASSERT_TRUE(access()
                        .safeOperation(
                            [&]
                            {
                                QXVDbTransaction transaction(access().storage(),
                                                             QXVTransactionMode::immediate);
                                forEachContentKind(
                                    [&](const auto& kind)
                                    {
                                        using Record = std::decay_t<decltype(kind)>;
                                        const auto it = written.find(tableOf<Record>().name);
                                        if (it != written.end())
                                            for (const auto& uuid : it->second)
                                                access().storage().template remove<Record>(uuid);
                                    });
                                transaction.commit();
                            })
                        .has_value());
    }

    // The builder's database, built on first use in a support folder of its
    // own and closed (its journals, if any, beside it); the folder stays
    // until the test process ends.
    static const Seed& seedDatabase(Builder builder)
    {
        static std::map<Builder, Seed> seeds;
        const auto found = seeds.find(builder);
        if (found != seeds.end())
            return found->second;
        Seed seed;
        {
            LocalSearchDatabase database{Passkey{}};
            seed.startupRecords = database.findStartupRecords();
            database.removeContent();
            builder(database);
            seed.file = databaseFile();
            database.tracePointer.reset();
            database.processor.reset();
        }
        return seeds.emplace(builder, std::move(seed)).first->second;
    }
};

//==============================================================================
// A test on its own content database; at its end every statement text that
// ran while it lived (outside the fixtures' writes) has kept the rule of
// boundStatementFault.
class LocalSearchDatabaseTest : public ::testing::Test, public LocalSearchDatabase
{
protected:
    explicit LocalSearchDatabaseTest(Builder seed = nullptr) : LocalSearchDatabase(seed) {}

    void TearDown() override
    {
        std::set<std::string> reported;
        for (const auto& sql : trace().allTexts())
        {
            const auto fault = boundStatementFault(sql);
            if (!fault.empty() && reported.insert(sql).second)
                ADD_FAILURE() << "statement text with " << fault << ": " << sql;
        }
    }
};
} // namespace tessaly::test
