#pragma once

#include "managers/database_manager/QXVDatabaseSchema.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace SQLite
{
class Database;
}

// The typed layer over the content database: table objects from the schema,
// typed get, insert, replace, remove and select, transactions, pragmas and the
// schema sync. Every failure arrives as std::system_error of the category
// "SQLite error" whose value is SQLite's primary result code.

// The category of database failures; message(code) is SQLite's text of the code.
const std::error_category& sqliteErrorCategory() noexcept;

// The failure of one database call, with the extended code in its text.
[[noreturn]] void throwDatabaseError(int extendedCode, const std::string& message);

// Statement text. Made only from string literals ("..."_sql), so no value can
// end up inside a statement. "{T}" (or "{0}") names the first table a call
// passes, "{1}" the second, filled in from the schema's quoted names.
class QXVSql
{
public:
    const char* text() const noexcept { return sqlText; }

private:
    constexpr explicit QXVSql(const char* text) noexcept : sqlText(text) {}
    friend constexpr QXVSql operator""_sql(const char* text, std::size_t) noexcept;

    const char* sqlText;
};

constexpr QXVSql operator""_sql(const char* text, std::size_t) noexcept
{
    return QXVSql(text);
}

// Statement text joined from literal fragments only, for statements whose
// shape depends on which conditions are in use; values still go to "?".
class QXVSqlText
{
public:
    QXVSqlText() = default;
    explicit QXVSqlText(QXVSql first) : sqlText(first.text()) {}

    QXVSqlText& operator+=(QXVSql part)
    {
        sqlText += part.text();
        return *this;
    }
    // Appends " WHERE " before the first condition and " AND " before the others.
    QXVSqlText& addCondition(QXVSql condition)
    {
        sqlText += conditions++ == 0 ? " WHERE " : " AND ";
        sqlText += condition.text();
        return *this;
    }
    const char* text() const noexcept { return sqlText.c_str(); }

private:
    std::string sqlText;
    int conditions = 0;
};

// One value bound to a statement: NULL, an integer, a text or a blob.
class QXVDbValue
{
public:
    QXVDbValue() = default;
    QXVDbValue(std::nullptr_t) {}
    QXVDbValue(int v) : value(int64_t{v}) {}
    QXVDbValue(int64_t v) : value(v) {}
    QXVDbValue(bool v) : value(int64_t{v ? 1 : 0}) {}
    QXVDbValue(std::string v) : value(std::move(v)) {}
    QXVDbValue(const char* v) : value(std::string(v)) {}
    QXVDbValue(std::vector<char> v) : value(std::move(v)) {}

    std::variant<std::monostate, int64_t, std::string, std::vector<char>> value;
};

// The values of an IN list: the one "?" that stands for them becomes one
// placeholder per value ("IN ()" when there is none).
struct QXVDbList
{
    std::vector<QXVDbValue> values;
};

class QXVDbParam
{
public:
    template <typename V, typename = std::enable_if_t<std::is_constructible_v<QXVDbValue, V&&>>>
    QXVDbParam(V&& v) : value(std::forward<V>(v))
    {
    }
    QXVDbParam(QXVDbList valueList) : isList(true), list(std::move(valueList.values)) {}
    QXVDbParam(const std::vector<std::string>& texts) : isList(true), list(texts.begin(), texts.end()) {}

    bool isList = false;
    QXVDbValue value;
    std::vector<QXVDbValue> list;
};

using QXVDbParams = std::vector<QXVDbParam>;

// Whether a statement whose list passes the connection's variable limit may
// run in pieces (inside one transaction): only where the meaning survives,
// i.e. deletes, updates and selections without order or limit.
enum class QXVChunking
{
    never,
    byList
};

// PRAGMA journal_mode as a number: DELETE 0 .. OFF 5.
enum class QXVJournalMode : int8_t
{
    Delete = 0,
    Truncate = 1,
    Persist = 2,
    Memory = 3,
    Wal = 4,
    Off = 5
};

enum class QXVTransactionMode
{
    deferred,
    immediate,
    exclusive
};

// What the schema sync did to one table or index.
enum class QXVSyncResult
{
    newTableCreated,
    alreadyInSync,
    oldColumnsRemoved,
    newColumnsAdded,
    oldColumnsRemovedAndNewColumnsAdded,
    droppedAndRecreated
};

// "new table created", "old excess columns removed", ...; "" for already in sync.
const char* syncResultText(QXVSyncResult result) noexcept;

struct QXVSchemaSyncReport
{
    std::map<std::string, QXVSyncResult> results; // by table or index name
    std::vector<std::string> notes;               // duplicate rows removed before an index
    std::vector<std::string> missingIndexes;      // a plan's indexes that would be created
};

// A failure that tests inject: the Nth step (counted from 1 over every step of
// a statement whose text contains `statementContains`) and the `repeat - 1`
// steps after it fail with `code` (repeat < 0: every later step).
struct QXVInjectedFault
{
    std::string statementContains;
    int failAtStep = 1;
    int repeat = 1;
    int code = 5;
};

// Test hooks of the layer, compiled in and off unless set (process-wide).
namespace QXVDatabaseTestHooks
{
// Called with the expanded text of every statement before its first step (on the calling thread).
void setStatementTrace(std::function<void(const std::string& expandedSql)> trace);
// The same with the statement's own text, its placeholders unfilled.
void setStatementTextTrace(std::function<void(const std::string& sql)> trace);
void setFault(std::optional<QXVInjectedFault> fault);
// Replaces the rows of PRAGMA quick_check (the pragma still runs).
void setQuickCheckResult(std::optional<std::vector<std::string>> rows);
// Called on the waiting thread with the length of every wait of the database
// layer for another connection: a busy connection's sleeps, the retries'
// pauses and the turnstile's.
void setWaitTrace(std::function<void(int microseconds)> trace);
void noteWait(int microseconds);
// Failures injected since the fault was set.
int getInjectedFailureCount();
void clear();
} // namespace QXVDatabaseTestHooks

class QXVDatabaseStorage
{
public:
    // ":memory:" keeps the database in memory. Nothing is opened yet.
    explicit QXVDatabaseStorage(std::string path);
    ~QXVDatabaseStorage();

    QXVDatabaseStorage(const QXVDatabaseStorage&) = delete;
    QXVDatabaseStorage& operator=(const QXVDatabaseStorage&) = delete;

    // Opens (creating when missing) the one connection of the storage's life,
    // through a file layer without shared memory or mapped reads: no page of
    // a file that another program truncates is ever touched through memory.
    // Such a connection cannot read a write-ahead log (it fails with
    // SQLITE_CANTOPEN) until leaveWriteAheadLog has converted the file.
    void open();
    bool isOpen() const noexcept { return database != nullptr; }
    const std::string& getPath() const noexcept { return path; }

    // Pragmas.
    int getBusyTimeout();
    void setBusyTimeout(int milliseconds);
    QXVJournalMode getJournalMode();
    void setJournalMode(QXVJournalMode mode);
    int getUserVersion();
    void setUserVersion(int version);
    // The bytes of the file that reads may map into memory (0: every page is read by a copy).
    int64_t getMmapSize();
    void setMmapSize(int64_t bytes);
    std::vector<std::string> quickCheck();
    // PRAGMA application_id: the repair's stamp of a rebuilt file.
    int getApplicationId();
    void setApplicationId(int value);

    // Whether the file at the path is in write-ahead-log mode or has a log beside it.
    static bool hasWriteAheadLog(const std::string& databasePath);
    // Converts this storage's file to the rollback journal through a
    // connection of its own in exclusive locking mode (the log's index in
    // heap memory): the log's frames are rolled into the file, the log is
    // removed and so is a stale index file. A busy failure while another
    // connection keeps the log open.
    void leaveWriteAheadLog(int busyTimeoutMs);

    // Writes this database's whole content into the database file at the
    // target path, in place (the backup interface): under that file's own
    // lock and journal, so every other connection to it, in this process or
    // another, reads the new content at its next transaction. A target
    // damaged beyond reading is written over too. Outside a transaction.
    void copyContentInto(const std::string& targetPath, int busyTimeoutMs);

    // The system's error number of the last failed call (ENOSPC, EFBIG, ...); 0 when none was given.
    int getFailureErrno() const noexcept { return failureErrno; }

    // Transactions.
    void begin(QXVTransactionMode mode = QXVTransactionMode::deferred);
    void commit();
    void rollback();
    bool isInTransaction() const noexcept;
    // Rolls back a transaction left open; never throws.
    void rollbackIfInTransaction() noexcept;
    // Runs `work` in one transaction of `mode`, inside the caller's when one is
    // open (then committed with it); a throw rolls back a transaction begun here.
    void runInTransaction(const std::function<void()>& work,
                          QXVTransactionMode mode = QXVTransactionMode::immediate);

    // Connection facts.
    int totalChanges() const noexcept;
    int getVariableLimit() const noexcept;
    void setVariableLimit(int limit) noexcept;

    // The schema sync: creates missing tables, copies or alters tables that
    // differ from the schema (every row kept), creates missing indexes.
    // With planOnly the file is only read: the report says what the sync
    // would do (missing indexes listed, not created).
    QXVSchemaSyncReport syncSchema(bool planOnly = false);
    // Whether the file holds tables and the migration or the sync would
    // change any of them (a foreign or older database): what is kept first.
    bool wouldConvertExistingTables();
    // A copy of the whole database into a new file (VACUUM INTO); outside a transaction.
    void copyInto(const std::string& targetPath);
    void dropIndex(const std::string& name);

    // Records by primary key.
    template <typename T> std::unique_ptr<T> get(const std::string& primaryKey);
    template <typename T> void insert(const T& record);
    template <typename T> void replace(const T& record);
    // Multi-row statements under the variable limit, inside one transaction.
    template <typename T> void replaceRange(const std::vector<T>& records);
    template <typename T> void remove(const std::string& primaryKey);

    // "DELETE FROM {T} " + tail, "UPDATE {T} " + tail; the number of changed rows.
    template <typename T>
    int removeWhere(QXVSql tail, const QXVDbParams& params, QXVChunking chunking = QXVChunking::byList)
    {
        return run("DELETE FROM {0} ", tail.text(), {&tableOf<T>()}, params, chunking, nullptr);
    }
    template <typename T>
    int update(QXVSql tail, const QXVDbParams& params, QXVChunking chunking = QXVChunking::byList)
    {
        return run("UPDATE {0} ", tail.text(), {&tableOf<T>()}, params, chunking, nullptr);
    }

    // Whole records: "SELECT <T's columns> FROM {T} " + tail (joins, where, group, order, limit).
    template <typename T>
    std::vector<T> selectAll(QXVSql tail, const QXVDbParams& params = {},
                             QXVChunking chunking = QXVChunking::never)
    {
        return selectAllText<T>(tail.text(), params, chunking);
    }
    template <typename T>
    std::vector<T> selectAll(const QXVSqlText& tail, const QXVDbParams& params = {},
                             QXVChunking chunking = QXVChunking::never)
    {
        return selectAllText<T>(tail.text(), params, chunking);
    }

    // Whole records of T, each with the chosen columns that follow them:
    // "SELECT <T's columns>, " + extraColumns + " FROM {0} " + tail, where the
    // tables list names T's table first ({0}) and the others after it ({1}, ...).
    // No extra type and an empty extraColumns: the records alone.
    template <typename T, typename... Extra>
    std::vector<std::pair<T, std::tuple<Extra...>>>
    selectAllWith(QXVSql extraColumns, QXVSql tail, std::initializer_list<const QXVTableInfo*> tables,
                  const QXVDbParams& params = {}, QXVChunking chunking = QXVChunking::never)
    {
        return selectAllWithText<T, Extra...>(extraColumns, tail.text(), tables, params, chunking);
    }
    template <typename T, typename... Extra>
    std::vector<std::pair<T, std::tuple<Extra...>>>
    selectAllWith(QXVSql extraColumns, const QXVSqlText& tail,
                  std::initializer_list<const QXVTableInfo*> tables, const QXVDbParams& params = {},
                  QXVChunking chunking = QXVChunking::never)
    {
        return selectAllWithText<T, Extra...>(extraColumns, tail.text(), tables, params, chunking);
    }

    // Chosen columns into tuples; a std::optional column reads NULL as empty.
    template <typename... Columns>
    std::vector<std::tuple<Columns...>> select(QXVSql sql, std::initializer_list<const QXVTableInfo*> tables,
                                               const QXVDbParams& params = {},
                                               QXVChunking chunking = QXVChunking::never)
    {
        return selectText<Columns...>(sql.text(), tables, params, chunking);
    }
    template <typename... Columns>
    std::vector<std::tuple<Columns...>>
    select(const QXVSqlText& sql, std::initializer_list<const QXVTableInfo*> tables,
           const QXVDbParams& params = {}, QXVChunking chunking = QXVChunking::never)
    {
        return selectText<Columns...>(sql.text(), tables, params, chunking);
    }

    // One row of a selection, valid inside the callback that receives it: the
    // caller reads what it needs of it, so a column not read costs nothing.
    class Row
    {
    public:
        template <typename V> void column(int index, V& value) const { readColumn(statement, index, value); }
        // The bytes of a text column, valid until the next row.
        std::string_view text(int index) const;

    protected:
        friend class QXVDatabaseStorage;
        explicit Row(SQLite::Statement& s) : statement(s) {}
        SQLite::Statement& statement;
    };

    // A row of T's columns followed by its rowid.
    template <typename T> class RecordRow : public Row
    {
    public:
        int64_t rowid() const
        {
            int64_t value = 0;
            readColumn(statement, rowidColumn, value);
            return value;
        }
        void read(T& record) const { readRecord(statement, table, record); }

    private:
        friend class QXVDatabaseStorage;
        RecordRow(SQLite::Statement& s, const QXVTable<T>& t)
            : Row(s), table(t), rowidColumn(static_cast<int>(t.members.size()))
        {
        }
        const QXVTable<T>& table;
        int rowidColumn;
    };

    // Each row of a selection handed to `onRow`.
    void selectEach(const QXVSqlText& sql, std::initializer_list<const QXVTableInfo*> tables,
                    const QXVDbParams& params, const std::function<void(const Row&)>& onRow,
                    QXVChunking chunking = QXVChunking::never);

    // "SELECT <T's columns>, {0}.rowid FROM " + from (the table or a join,
    // then where): each row handed to `onRow`. The tables list names T's
    // table first ({0}).
    template <typename T>
    void selectEachRecord(const QXVSqlText& from, std::initializer_list<const QXVTableInfo*> tables,
                          const QXVDbParams& params, const std::function<void(const RecordRow<T>&)>& onRow,
                          QXVChunking chunking = QXVChunking::never);

    // "SELECT COUNT(*) FROM {T} " + tail.
    template <typename T> int count(QXVSql tail = ""_sql, const QXVDbParams& params = {});

    // Any other statement; the number of changed rows.
    int execute(QXVSql sql, std::initializer_list<const QXVTableInfo*> tables = {},
                const QXVDbParams& params = {}, QXVChunking chunking = QXVChunking::never)
    {
        return run("", sql.text(), tables, params, chunking, nullptr);
    }

private:
    template <typename T>
    std::vector<T> selectAllText(const char* tail, const QXVDbParams& params, QXVChunking chunking);
    template <typename T, typename... Extra>
    std::vector<std::pair<T, std::tuple<Extra...>>>
    selectAllWithText(QXVSql extraColumns, const char* tail,
                      std::initializer_list<const QXVTableInfo*> tables, const QXVDbParams& params,
                      QXVChunking chunking);
    template <typename... Columns>
    std::vector<std::tuple<Columns...>> selectText(const char* sql,
                                                   std::initializer_list<const QXVTableInfo*> tables,
                                                   const QXVDbParams& params, QXVChunking chunking);

    using RowReader = std::function<void(SQLite::Statement&)>;
    using Binder = std::function<void(SQLite::Statement&)>;

    // Resolves placeholders, expands lists, chunks when allowed and runs.
    int run(const char* prefix, const char* sql, std::initializer_list<const QXVTableInfo*> tables,
            const QXVDbParams& params, QXVChunking chunking, const RowReader* onRow);
    // Runs one statement of internal text (schema identifiers and literals only).
    int runText(const std::string& sql, const Binder& bind, const RowReader* onRow);
    SQLite::Database& connection();

    template <typename R>
    static void bindRecord(SQLite::Statement& statement, const QXVTable<R>& table, const R& record,
                           int firstIndex);
    template <typename R>
    static void readRecord(SQLite::Statement& statement, const QXVTable<R>& table, R& record);
    template <typename R> void writeRecord(const char* verb, const R& record);

    static void bindMember(SQLite::Statement& statement, int index, const std::string& value);
    static void bindMember(SQLite::Statement& statement, int index, int32_t value);
    static void bindMember(SQLite::Statement& statement, int index, bool value);
    static void bindMember(SQLite::Statement& statement, int index, const std::vector<char>& value);
    static void readColumn(SQLite::Statement& statement, int index, std::string& value);
    static void readColumn(SQLite::Statement& statement, int index, int32_t& value);
    static void readColumn(SQLite::Statement& statement, int index, int64_t& value);
    static void readColumn(SQLite::Statement& statement, int index, bool& value);
    static void readColumn(SQLite::Statement& statement, int index, std::vector<char>& value);
    template <typename V>
    static void readColumn(SQLite::Statement& statement, int index, std::optional<V>& value);

    std::string path;
    std::unique_ptr<SQLite::Database> database;
    int failureErrno = 0;
    // Prepared statements by text, reused; cleared before the connection closes.
    std::unordered_map<std::string, std::unique_ptr<SQLite::Statement>> statementCache;
};

//==============================================================================
template <typename R>
void QXVDatabaseStorage::bindRecord(SQLite::Statement& statement, const QXVTable<R>& table, const R& record,
                                    int firstIndex)
{
    for (size_t i = 0; i < table.members.size(); ++i)
        std::visit([&](auto member)
                   { bindMember(statement, firstIndex + static_cast<int>(i), record.*member); },
                   table.members[i]);
}

template <typename R>
void QXVDatabaseStorage::readRecord(SQLite::Statement& statement, const QXVTable<R>& table, R& record)
{
    for (size_t i = 0; i < table.members.size(); ++i)
        std::visit([&](auto member) { readColumn(statement, static_cast<int>(i), record.*member); },
                   table.members[i]);
}

template <typename V>
void QXVDatabaseStorage::readColumn(SQLite::Statement& statement, int index, std::optional<V>& value)
{
    if (statement.getColumn(index).isNull())
    {
        value.reset();
        return;
    }
    V v{};
    readColumn(statement, index, v);
    value = std::move(v);
}

template <typename T> std::unique_ptr<T> QXVDatabaseStorage::get(const std::string& primaryKey)
{
    const auto& table = tableOf<T>();
    static_assert(!std::is_same_v<T, QXVDBTagging> && !std::is_same_v<T, QXVDBFavorite> &&
                      !std::is_same_v<T, QXVDBPresetContent>,
                  "link tables have no primary key");
    std::unique_ptr<T> result;
    const auto sql = "SELECT " + table.qualifiedColumnList + " FROM " + table.quotedName() + " WHERE \"" +
                     table.columns[static_cast<size_t>(table.primaryKeyColumn)].name + "\" = ?";
    const RowReader reader = [&](SQLite::Statement& statement)
    {
        if (result == nullptr)
        {
            result = std::make_unique<T>();
            readRecord(statement, table, *result);
        }
    };
    runText(
        sql, [&](SQLite::Statement& statement) { bindMember(statement, 1, primaryKey); }, &reader);
    return result;
}

template <typename R> void QXVDatabaseStorage::writeRecord(const char* verb, const R& record)
{
    const auto& table = tableOf<R>();
    const auto sql = std::string(verb) + " INTO " + table.quotedName() + " (" + table.columnList +
                     ") VALUES " + table.rowPlaceholders;
    runText(
        sql, [&](SQLite::Statement& statement) { bindRecord(statement, table, record, 1); }, nullptr);
}

template <typename T> void QXVDatabaseStorage::insert(const T& record)
{
    writeRecord("INSERT", record);
}

template <typename T> void QXVDatabaseStorage::replace(const T& record)
{
    writeRecord("REPLACE", record);
}

template <typename T> void QXVDatabaseStorage::replaceRange(const std::vector<T>& records)
{
    if (records.empty())
        return;
    const auto& table = tableOf<T>();
    const size_t columns = table.columns.size();
    const size_t rowsPerStatement = std::max<size_t>(1, static_cast<size_t>(getVariableLimit()) / columns);
    const auto statementFor = [&](size_t rows)
    {
        std::string sql = "REPLACE INTO " + table.quotedName() + " (" + table.columnList + ") VALUES ";
        sql.reserve(sql.size() + rows * (table.rowPlaceholders.size() + 1));
        for (size_t r = 0; r < rows; ++r)
            sql += (r == 0 ? "" : ",") + table.rowPlaceholders;
        return sql;
    };
    const auto work = [&]
    {
        std::string fullText;
        for (size_t first = 0; first < records.size(); first += rowsPerStatement)
        {
            const size_t rows = std::min(rowsPerStatement, records.size() - first);
            if (rows == rowsPerStatement && fullText.empty())
                fullText = statementFor(rows);
            const auto& sql = rows == rowsPerStatement ? fullText : statementFor(rows);
            runText(
                sql,
                [&](SQLite::Statement& statement)
                {
                    for (size_t r = 0; r < rows; ++r)
                        bindRecord(statement, table, records[first + r], static_cast<int>(r * columns + 1));
                },
                nullptr);
        }
    };
    if (records.size() <= rowsPerStatement)
        work();
    else
        runInTransaction(work);
}

template <typename T> void QXVDatabaseStorage::remove(const std::string& primaryKey)
{
    const auto& table = tableOf<T>();
    const auto sql = "DELETE FROM " + table.quotedName() + " WHERE \"" +
                     table.columns[static_cast<size_t>(table.primaryKeyColumn)].name + "\" = ?";
    runText(
        sql, [&](SQLite::Statement& statement) { bindMember(statement, 1, primaryKey); }, nullptr);
}

template <typename T>
std::vector<T> QXVDatabaseStorage::selectAllText(const char* tail, const QXVDbParams& params,
                                                 QXVChunking chunking)
{
    const auto& table = tableOf<T>();
    std::vector<T> rows;
    const RowReader reader = [&](SQLite::Statement& statement)
    {
        T record;
        readRecord(statement, table, record);
        rows.push_back(std::move(record));
    };
    const auto prefix = "SELECT " + table.qualifiedColumnList + " FROM {0} ";
    run(prefix.c_str(), tail, {&table}, params, chunking, &reader);
    return rows;
}

template <typename T, typename... Extra>
std::vector<std::pair<T, std::tuple<Extra...>>>
QXVDatabaseStorage::selectAllWithText(QXVSql extraColumns, const char* tail,
                                      std::initializer_list<const QXVTableInfo*> tables,
                                      const QXVDbParams& params, QXVChunking chunking)
{
    const auto& table = tableOf<T>();
    if (tables.size() == 0 || *tables.begin() != &table)
        throwDatabaseError(21 /* SQLITE_MISUSE */, "the first table must be the records' own");
    std::vector<std::pair<T, std::tuple<Extra...>>> rows;
    const RowReader reader = [&](SQLite::Statement& statement)
    {
        std::pair<T, std::tuple<Extra...>> row;
        readRecord(statement, table, row.first);
        std::apply(
            [&](auto&... values)
            {
                int index = static_cast<int>(table.members.size());
                (readColumn(statement, index++, values), ...);
            },
            row.second);
        rows.push_back(std::move(row));
    };
    const std::string extra = extraColumns.text();
    const auto prefix =
        "SELECT " + table.qualifiedColumnList + (extra.empty() ? "" : ", " + extra) + " FROM {0} ";
    run(prefix.c_str(), tail, tables, params, chunking, &reader);
    return rows;
}

template <typename... Columns>
std::vector<std::tuple<Columns...>>
QXVDatabaseStorage::selectText(const char* sql, std::initializer_list<const QXVTableInfo*> tables,
                               const QXVDbParams& params, QXVChunking chunking)
{
    std::vector<std::tuple<Columns...>> rows;
    const RowReader reader = [&](SQLite::Statement& statement)
    {
        std::tuple<Columns...> row;
        std::apply(
            [&](auto&... values)
            {
                int index = 0;
                (readColumn(statement, index++, values), ...);
            },
            row);
        rows.push_back(std::move(row));
    };
    run("", sql, tables, params, chunking, &reader);
    return rows;
}

template <typename T>
void QXVDatabaseStorage::selectEachRecord(const QXVSqlText& from,
                                          std::initializer_list<const QXVTableInfo*> tables,
                                          const QXVDbParams& params,
                                          const std::function<void(const RecordRow<T>&)>& onRow,
                                          QXVChunking chunking)
{
    const auto& table = tableOf<T>();
    if (tables.size() == 0 || *tables.begin() != &table)
        throwDatabaseError(21 /* SQLITE_MISUSE */, "the first table must be the records' own");
    const RowReader reader = [&](SQLite::Statement& statement) { onRow(RecordRow<T>(statement, table)); };
    const auto prefix = "SELECT " + table.qualifiedColumnList + ", {0}.rowid FROM ";
    run(prefix.c_str(), from.text(), tables, params, chunking, &reader);
}

template <typename T> int QXVDatabaseStorage::count(QXVSql tail, const QXVDbParams& params)
{
    int64_t total = 0;
    const RowReader reader = [&](SQLite::Statement& statement) { readColumn(statement, 0, total); };
    run("SELECT COUNT(*) FROM {0} ", tail.text(), {&tableOf<T>()}, params, QXVChunking::never, &reader);
    return static_cast<int>(total);
}

// A transaction that rolls back unless committed.
class QXVDbTransaction
{
public:
    QXVDbTransaction(QXVDatabaseStorage& storage, QXVTransactionMode mode) : storage(storage)
    {
        storage.begin(mode);
    }
    ~QXVDbTransaction()
    {
        if (!committed)
            storage.rollbackIfInTransaction();
    }
    void commit()
    {
        storage.commit();
        committed = true;
    }

    QXVDbTransaction(const QXVDbTransaction&) = delete;
    QXVDbTransaction& operator=(const QXVDbTransaction&) = delete;

private:
    QXVDatabaseStorage& storage;
    bool committed = false;
};
