/*
 * Runs the content database's SQL over one SQLite connection and brings an older file's tables and
 * indexes in line with the schema descriptions. Statements go from run(), which fills in table
 * names and expands value lists, to runText(), which caches, binds, steps and resets them and
 * turns library exceptions into std::system_error. open() must come first, since a statement
 * without a connection throws. The connection uses a file layer that offers neither shared memory
 * nor mapped reads. A process-wide hook state can trace statements and busy waits or inject
 * failures; a few calls go around runText() so that injected faults don't reach them.
 */
#include "QXVDatabaseStorage.h"

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <set>

//==============================================================================
namespace
{
// Lets an SQLite result code travel in a std::error_code, with SQLite's own text for the code as
// its message.
class SqliteErrorCategory : public std::error_category
{
public:
    const char* name() const noexcept override { return "SQLite error"; }
    std::string message(int code) const override { return sqlite3_errstr(code); }
};

// Process-wide test hooks; `hooksActive` keeps the normal path to one atomic load.
struct HookState
{
    // Guards the other fields. It is not recursive, so code that runs with it held must not call a
    // QXVDatabaseTestHooks setter.
    std::mutex mutex;
    std::function<void(const std::string&)> trace;
    std::function<void(const std::string&)> textTrace;
    std::optional<QXVInjectedFault> fault;
    // When set, quickCheck() returns these rows in place of the ones SQLite gave.
    std::optional<std::vector<std::string>> quickCheckRows;
    std::function<void(int)> waitTrace;
    // Counts steps over all statements whose text matches the fault, not per statement; setFault()
    // starts it again at 0.
    int matchingSteps = 0;
    int injectedFailures = 0;
};

HookState& hookState()
{
    static HookState state;
    return state;
}

// Written with the hook mutex held but read without it, so a statement that starts just as a hook
// is being set may still run without that hook.
std::atomic<bool> hooksActive{false};

// Call with state.mutex held, after the field has changed. Without the lock two setters could
// store their results in the wrong order and leave the flag false while a hook is set.
void updateHooksActive(const HookState& state)
{
    hooksActive = state.trace != nullptr || state.textTrace != nullptr || state.fault.has_value() ||
                  state.quickCheckRows.has_value() || state.waitTrace != nullptr;
}

// Makes an SQL identifier by wrapping the name in double quotes and doubling each quote inside it:
// a"b becomes "a""b".
std::string quoted(const std::string& identifier)
{
    std::string result = "\"";
    for (char c : identifier)
    {
        result += c;
        if (c == '"')
            result += '"';
    }
    return result + "\"";
}

// Fills "{T}" and "{0}" .. "{9}" with the quoted names of the given tables.
std::string resolveTables(const std::string& text, std::initializer_list<const QXVTableInfo*> tables)
{
    if (text.find('{') == std::string::npos)
        return text;
    std::string result;
    result.reserve(text.size() + 32);
    for (size_t i = 0; i < text.size(); ++i)
    {
        // A brace starts a marker only when a T or one digit and a closing brace follow; "{x}" is
        // copied as it stands. "{T}" and "{0}" both mean the first table, so with two tables
        // passed "{1}" gives the second and "{2}" throws.
        if (text[i] == '{' && i + 2 < text.size() && text[i + 2] == '}')
        {
            const char key = text[i + 1];
            const int index = key == 'T' ? 0 : (key >= '0' && key <= '9' ? key - '0' : -1);
            if (index >= 0)
            {
                if (static_cast<size_t>(index) >= tables.size())
                    throwDatabaseError(SQLITE_MISUSE, "statement names a table that the call does not pass");
                result += (*(tables.begin() + index))->quotedName();
                // Moves to the closing brace, which the loop's own increment then passes.
                i += 2;
                continue;
            }
        }
        result += text[i];
    }
    return result;
}

// Positions of the "?" placeholders outside quoted text.
std::vector<size_t> placeholderPositions(const std::string& text)
{
    std::vector<size_t> positions;
    // The quote character that is open, or 0 outside quotes. A doubled quote closes and reopens at
    // once, so the question mark in 'it''s ?' still counts as quoted. SQL comments are not
    // recognised: a question mark inside one would be counted as a placeholder.
    char quote = 0;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (quote != 0)
        {
            if (c == quote)
                quote = 0;
        }
        else if (c == '\'' || c == '"')
            quote = c;
        else if (c == '?')
            positions.push_back(i);
    }
    return positions;
}

// Texts and blobs are bound without a copy, so `value` must stay alive and unchanged until the
// statement is reset. runText() resets before it returns, which lets run() pass the caller's
// parameters directly.
void bindValue(SQLite::Statement& statement, int index, const QXVDbValue& value)
{
    // Gives an empty blob a non-null address: SQLite binds NULL for a null pointer, and a NOT NULL
    // column would then refuse the row.
    static const char emptyBlob = 0;
    std::visit(
        [&](const auto& v)
        {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::monostate>)
                statement.bind(index);
            else if constexpr (std::is_same_v<V, int64_t>)
                statement.bind(index, v);
            else if constexpr (std::is_same_v<V, std::string>)
                statement.bindNoCopy(index, v);
            else
                statement.bindNoCopy(index, v.empty() ? static_cast<const void*>(&emptyBlob) : v.data(),
                                     static_cast<int>(v.size()));
        },
        value.value);
}

// The system's file layer without shared memory and without mapped reads:
// every file opened through it reports the first version of the file
// methods. A shared-memory index (the write-ahead log's) or a map of the
// database lives in pages of a file that another program can truncate, and
// touching such a page ends the process; without them each access is a
// read or write call, whose failure is an error code. Only a connection in
// exclusive locking mode can still read a write-ahead log (its index then
// lives in heap memory), which is how an older file is converted.
struct PlainFileLayer
{
    // SQLite keeps a pointer to this structure while it is registered, so the layer must not move;
    // it lives in the static of plainFileLayer().
    sqlite3_vfs vfs{};
    int (*systemOpen)(sqlite3_vfs*, const char*, sqlite3_file*, int, int*) = nullptr;
    int (*systemSleep)(sqlite3_vfs*, int) = nullptr;
    // Guards `originals`, `copies` and `count`, since connections on several threads can open
    // files at the same time.
    std::mutex mutex;
    // The system's method tables (one per locking style) and their first-version copies.
    const sqlite3_io_methods* originals[8] = {};
    // Open files point into this array, so a filled slot must not be moved, reused or changed. A
    // fixed array keeps the addresses stable where a growing vector would not.
    sqlite3_io_methods copies[8] = {};
    int count = 0;
    bool registered = false;
    // Named after this module's copy: the two formats loaded in one host each
    // register their own, and a connection must never take the other's.
    char name[48] = {};

    // The layer lives in this module, the list it joins in the process's
    // SQLite library, which a host keeps loaded when it unloads the plug-in:
    // leaving the list as the module goes keeps a later load (or anything
    // else in the process using SQLite) from walking into unmapped memory.
    ~PlainFileLayer()
    {
        if (registered)
            sqlite3_vfs_unregister(&vfs);
    }
};

PlainFileLayer& plainFileLayer()
{
    static PlainFileLayer layer;
    return layer;
}

// Opens the file with the system's own method, then swaps in the first-version copy of its method
// table. A table is copied the first time it is seen and found by its address after that, so files
// with the same locking style share one slot.
int openPlainFile(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    auto& layer = plainFileLayer();
    const int rc = layer.systemOpen(vfs, name, file, flags, outFlags);
    // No method table means that there is nothing to swap and nothing for SQLite to close. A
    // failed open can still leave a table set, in which case SQLite calls its close method; that
    // table is swapped like one from a successful open.
    if (file->pMethods == nullptr)
        return rc;
    const std::lock_guard<std::mutex> guard(layer.mutex);
    int i = 0;
    while (i < layer.count && layer.originals[i] != file->pMethods)
        ++i;
    if (i == layer.count)
    {
        if (layer.count == 8)
        {
            // Not expected (the system layer has a handful of styles); such a file is refused.
            file->pMethods->xClose(file);
            // With the table cleared SQLite treats the file as not opened and does not close it a
            // second time.
            file->pMethods = nullptr;
            return SQLITE_CANTOPEN;
        }
        auto copy = *file->pMethods;
        // SQLite looks at this number before it uses the later methods: shared memory needs
        // version 2, mapped reads version 3. Version 1 therefore turns both off, and the null
        // pointers below agree with it.
        copy.iVersion = 1;
        copy.xShmMap = nullptr;
        copy.xShmLock = nullptr;
        copy.xShmBarrier = nullptr;
        copy.xShmUnmap = nullptr;
        copy.xFetch = nullptr;
        copy.xUnfetch = nullptr;
        layer.originals[i] = file->pMethods;
        layer.copies[i] = copy;
        ++layer.count;
    }
    // The system's methods take the same file object: only the table differs.
    file->pMethods = &layer.copies[i];
    return rc;
}

// A connection's busy wait sleeps through its file layer.
int sleepThroughLayer(sqlite3_vfs* vfs, int microseconds)
{
    // Noted before the sleep, so a trace sees the wait at its start and gets the requested length,
    // not the time that really passed.
    QXVDatabaseTestHooks::noteWait(microseconds);
    return plainFileLayer().systemSleep(vfs, microseconds);
}

// Registers the layer on the first call and returns its name, or null when there is no system
// layer or the registration fails. The result is kept for the life of the module, so a failure is
// not tried again.
const char* plainFileLayerName()
{
    static const char* const name = []() -> const char*
    {
        auto& layer = plainFileLayer();
        const auto* system = sqlite3_vfs_find(nullptr);
        if (system == nullptr)
            return nullptr;
        // Starts from a full copy of the default layer, so only opening and sleeping differ; path
        // handling, file deletion, randomness and the rest stay the system's.
        layer.vfs = *system;
        layer.systemOpen = system->xOpen;
        layer.vfs.xOpen = openPlainFile;
        layer.systemSleep = system->xSleep;
        layer.vfs.xSleep = sleepThroughLayer;
        std::snprintf(layer.name, sizeof(layer.name), "qxv-plain-files-%p", static_cast<void*>(&layer));
        layer.vfs.zName = layer.name;
        layer.vfs.pNext = nullptr;
        // The 0 keeps the process's default layer as it is. Only connections that ask for this one
        // by name go through it.
        layer.registered = sqlite3_vfs_register(&layer.vfs, 0) == SQLITE_OK;
        return layer.registered ? layer.vfs.zName : nullptr;
    }();
    return name;
}

// The enumerator's value is the index, so the names must stay in the order of QXVJournalMode.
// getJournalMode() also relies on Off being the last one.
const char* journalModeName(QXVJournalMode mode)
{
    static const char* const names[] = {"delete", "truncate", "persist", "memory", "wal", "off"};
    return names[static_cast<int>(mode)];
}

// The SQL literal that stands for "no value" when syncSchema() copies rows into a new layout: the
// column's default if it has one, else the empty value of its type. An integer column without a
// default gives 0, a blob column X''.
std::string emptyValueOf(const QXVColumnInfo& column)
{
    if (column.defaultValue.has_value())
        return *column.defaultValue;
    switch (column.type)
    {
    case QXVColumnType::Text:
        return "''";
    case QXVColumnType::Integer:
        return "0";
    case QXVColumnType::Blob:
        return "X''";
    }
    return "NULL";
}

// The text for one column, used by CREATE TABLE and ALTER TABLE alike. A required text column
// "name" with the default '' gives "name" TEXT NOT NULL DEFAULT ''. The type names are indexed by
// QXVColumnType and must keep its order.
std::string columnDefinition(const QXVColumnInfo& column)
{
    static const char* const typeNames[] = {"TEXT", "INTEGER", "BLOB"};
    std::string definition = quoted(column.name) + " " + typeNames[static_cast<int>(column.type)];
    if (column.primaryKey)
        definition += " PRIMARY KEY";
    if (column.notNull)
        definition += " NOT NULL";
    if (column.defaultValue.has_value())
        definition += " DEFAULT " + *column.defaultValue;
    return definition;
}

// The name is passed apart from the description because syncSchema() also builds the same layout
// under a temporary name.
std::string createTableText(const QXVTableInfo& table, const std::string& name)
{
    std::string sql = "CREATE TABLE " + quoted(name) + " (";
    for (size_t i = 0; i < table.columns.size(); ++i)
        sql += (i == 0 ? "" : ", ") + columnDefinition(table.columns[i]);
    return sql + ")";
}

// A column as the file describes it.
struct FileColumn
{
    std::string name;
    bool notNull = false;
    bool hasDefault = false;
    bool primaryKey = false;
    // Not 0 for a hidden or generated column. syncSchema() takes such a column as different from
    // the schema, whose columns are all ordinary ones.
    int hidden = 0;
};
} // namespace

// One shared instance, because std::error_code compares categories by address; a second instance
// would make equal codes compare as different.
const std::error_category& sqliteErrorCategory() noexcept
{
    static const SqliteErrorCategory category;
    return category;
}

void throwDatabaseError(int extendedCode, const std::string& message)
{
    // The low byte of an extended code is its primary code: 2067, a unique constraint failure,
    // gives 19, the general constraint code. Callers compare against primary codes, and the
    // extended one stays readable in the message.
    const int primary = extendedCode & 0xff;
    throw std::system_error(std::error_code(primary, sqliteErrorCategory()),
                            message + " (extended code " + std::to_string(extendedCode) + ")");
}

// The text is empty for a table that needed no change, so a caller can tell from it that there is
// nothing to report.
const char* syncResultText(QXVSyncResult result) noexcept
{
    switch (result)
    {
    case QXVSyncResult::newTableCreated:
        return "new table created";
    case QXVSyncResult::alreadyInSync:
        return "";
    case QXVSyncResult::oldColumnsRemoved:
        return "old excess columns removed";
    case QXVSyncResult::newColumnsAdded:
        return "new columns added";
    case QXVSyncResult::oldColumnsRemovedAndNewColumnsAdded:
        return "old excess columns removed and new columns added";
    case QXVSyncResult::droppedAndRecreated:
        return "old table dropped and recreated";
    }
    return "";
}

//==============================================================================
void QXVDatabaseTestHooks::setStatementTrace(std::function<void(const std::string&)> trace)
{
    auto& state = hookState();
    const std::lock_guard<std::mutex> guard(state.mutex);
    state.trace = std::move(trace);
    updateHooksActive(state);
}

void QXVDatabaseTestHooks::setStatementTextTrace(std::function<void(const std::string&)> trace)
{
    auto& state = hookState();
    const std::lock_guard<std::mutex> guard(state.mutex);
    state.textTrace = std::move(trace);
    updateHooksActive(state);
}

// Setting a fault restarts both counters, even when it is the same fault again. Read
// getInjectedFailureCount() before the next setFault() or clear(), which put it back to 0.
void QXVDatabaseTestHooks::setFault(std::optional<QXVInjectedFault> fault)
{
    auto& state = hookState();
    const std::lock_guard<std::mutex> guard(state.mutex);
    state.fault = std::move(fault);
    state.matchingSteps = 0;
    state.injectedFailures = 0;
    updateHooksActive(state);
}

void QXVDatabaseTestHooks::setQuickCheckResult(std::optional<std::vector<std::string>> rows)
{
    auto& state = hookState();
    const std::lock_guard<std::mutex> guard(state.mutex);
    state.quickCheckRows = std::move(rows);
    updateHooksActive(state);
}

void QXVDatabaseTestHooks::setWaitTrace(std::function<void(int microseconds)> trace)
{
    auto& state = hookState();
    const std::lock_guard<std::mutex> guard(state.mutex);
    state.waitTrace = std::move(trace);
    updateHooksActive(state);
}

void QXVDatabaseTestHooks::noteWait(int microseconds)
{
    if (!hooksActive.load(std::memory_order_relaxed))
        return;
    auto& state = hookState();
    const std::lock_guard<std::mutex> guard(state.mutex);
    // Called with the hook mutex held, unlike the statement traces. The callback must not set or
    // clear hooks, or the thread would wait for itself.
    if (state.waitTrace != nullptr)
        state.waitTrace(microseconds);
}

int QXVDatabaseTestHooks::getInjectedFailureCount()
{
    auto& state = hookState();
    const std::lock_guard<std::mutex> guard(state.mutex);
    return state.injectedFailures;
}

// Each setter takes the mutex by itself, so the hooks go one after the other, and a statement
// running on another thread can still meet the later ones.
void QXVDatabaseTestHooks::clear()
{
    setStatementTrace(nullptr);
    setStatementTextTrace(nullptr);
    setFault(std::nullopt);
    setQuickCheckResult(std::nullopt);
    setWaitTrace(nullptr);
}

namespace
{
// Before each step: the trace (first step only) and the injected fault.
void runHooks(const SQLite::Statement& statement, int stepIndex)
{
    std::function<void(const std::string&)> trace, textTrace;
    int failWith = 0;
    {
        auto& state = hookState();
        const std::lock_guard<std::mutex> guard(state.mutex);
        if (stepIndex == 0)
        {
            trace = state.trace;
            textTrace = state.textTrace;
        }
        if (state.fault.has_value() &&
            statement.getQuery().find(state.fault->statementContains) != std::string::npos)
        {
            // Counts from 1. With failAtStep 2 and repeat 3, the matching steps 2, 3 and 4 fail
            // and step 5 runs; a negative repeat fails every matching step from the second on.
            const int step = ++state.matchingSteps;
            const auto& fault = *state.fault;
            if (step >= fault.failAtStep && (fault.repeat < 0 || step < fault.failAtStep + fault.repeat))
            {
                failWith = fault.code;
                ++state.injectedFailures;
            }
        }
    }
    if (trace != nullptr)
        trace(statement.getExpandedSQL());
    if (textTrace != nullptr)
        textTrace(statement.getQuery());
    if (failWith != 0)
        throwDatabaseError(failWith, std::string("injected failure: ") + sqlite3_errstr(failWith));
}

// The traces of a statement that runs outside the statement path.
void traceOnly(const std::string& sql) noexcept
{
    if (!hooksActive.load())
        return;
    std::function<void(const std::string&)> trace, textTrace;
    {
        auto& state = hookState();
        const std::lock_guard<std::mutex> guard(state.mutex);
        trace = state.trace;
        textTrace = state.textTrace;
    }
    try
    {
        if (trace != nullptr)
            trace(sql);
        if (textTrace != nullptr)
            textTrace(sql);
    }
    catch (...)
    {
    }
}

// Turns SQLiteCpp's exception into the std::system_error of throwDatabaseError(). Other
// exceptions, such as an injected failure or one thrown by a row callback, pass through unchanged.
template <typename F> auto translated(F&& work) -> decltype(work())
{
    try
    {
        return work();
    }
    catch (const SQLite::Exception& e)
    {
        // Prefers the more exact extended code. An exception that carries no positive code is
        // reported as SQLITE_ERROR, so the thrown std::error_code does not read as success.
        const int code = e.getExtendedErrorCode() > 0 ? e.getExtendedErrorCode() : e.getErrorCode();
        throwDatabaseError(code > 0 ? code : SQLITE_ERROR, e.what());
    }
}

// A text or blob column's bytes copied straight into `value` (a string or a
// byte vector), without a temporary; NULL and empty read as empty.
template <typename Bytes> void assignColumnBytes(SQLite::Statement& statement, int index, Bytes& value)
{
    const auto column = statement.getColumn(index);
    // The pointer is fetched before the size, because fetching it can convert the value and so
    // change its length.
    const auto* data = static_cast<const char*>(column.getBlob());
    const int size = column.getBytes();
    if (data == nullptr || size <= 0)
        value.clear();
    else
        value.assign(data, data + size);
}
} // namespace

//==============================================================================
QXVDatabaseStorage::QXVDatabaseStorage(std::string databasePath) : path(std::move(databasePath)) {}

QXVDatabaseStorage::~QXVDatabaseStorage()
{
    // Statements must be finalised before their connection closes; SQLite refuses to close a
    // connection that still has some.
    statementCache.clear();
    database.reset();
}

// Does nothing when the connection is already open. A missing file is created. The busy timeout
// starts at 0, so a locked file fails at once until setBusyTimeout() is called.
void QXVDatabaseStorage::open()
{
    if (database != nullptr)
        return;
    const char* const layer = plainFileLayerName();
    if (layer == nullptr)
        throwDatabaseError(SQLITE_CANTOPEN, "the plain file layer could not be registered");
    translated(
        [&]
        {
            database = std::make_unique<SQLite::Database>(
                path.c_str(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_FULLMUTEX, 0,
                layer);
        });
}

// Decides from the files alone, without an SQLite connection, whether the database is in
// write-ahead mode: either a log lies beside it, or its header says so. A missing or unreadable
// file without a log gives false.
bool QXVDatabaseStorage::hasWriteAheadLog(const std::string& databasePath)
{
    // As SQLite's own file layer sees it, an empty log is no log.
    struct stat log
    {
    };
    if (::stat((databasePath + "-wal").c_str(), &log) == 0 && (!S_ISREG(log.st_mode) || log.st_size > 0))
        return true;
    // Bytes 18 and 19 of the header, the file format's write and read versions: 2 for the log.
    const int fd = ::open(databasePath.c_str(), O_RDONLY | O_CLOEXEC);
    // Closing a descriptor drops all POSIX locks that the process holds on the file, SQLite's
    // included. This check therefore belongs before a connection of this process works on the same
    // database.
    if (fd < 0)
        return false;
    unsigned char header[20] = {};
    const auto n = ::pread(fd, header, sizeof(header), 0);
    ::close(fd);
    // The 16 compared bytes include the NUL that ends the signature. A file shorter than 20 bytes,
    // such as a new empty one, has no full header and counts as not using the log.
    return n == static_cast<ssize_t>(sizeof(header)) && std::memcmp(header, "SQLite format 3", 16) == 0 &&
           (header[18] == 2 || header[19] == 2);
}

// Folds the log into the database file and switches the file to a rollback journal, over a
// separate connection that is closed before the index file is removed. The database must already
// exist, since the converter does not create it.
void QXVDatabaseStorage::leaveWriteAheadLog(int busyTimeoutMs)
{
    const char* const layer = plainFileLayerName();
    if (layer == nullptr)
        throwDatabaseError(SQLITE_CANTOPEN, "the plain file layer could not be registered");
    translated(
        [&]
        {
            // Exclusive locking mode keeps the log's index in heap memory; the
            // lock it takes also means that no other connection has the log open.
            SQLite::Database converter(path.c_str(), SQLite::OPEN_READWRITE, busyTimeoutMs, layer);
            // Must come before the first read: the file layer has no shared memory, so in normal
            // locking mode SQLite could not open the log at all.
            converter.exec("PRAGMA locking_mode = EXCLUSIVE");
            // The first read opens the log and rolls its frames in.
            converter.execAndGet("SELECT COUNT(*) FROM sqlite_master");
            const auto mode = converter.execAndGet("PRAGMA journal_mode = DELETE").getString();
            if (mode != "delete")
                throwDatabaseError(SQLITE_BUSY,
                                   "the write-ahead log could not be left (journal mode " + mode + ")");
        });
    // A stale index no connection reads any more.
    std::remove((path + "-shm").c_str());
}

int QXVDatabaseStorage::getApplicationId()
{
    // Outside the statement path: read before operations, it is no statement
    // of theirs for the test hooks to trace or fail.
    auto* handle = connection().getHandle();
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(handle, "PRAGMA application_id", -1, &statement, nullptr);
    int value = 0;
    if (rc == SQLITE_OK)
    {
        rc = sqlite3_step(statement);
        if (rc == SQLITE_ROW)
        {
            value = sqlite3_column_int(statement, 0);
            rc = SQLITE_OK;
        }
    }
    // Code and message are read before the statement is finalised, since that further call on the
    // connection may replace them.
    const int code = rc == SQLITE_OK ? SQLITE_OK : sqlite3_extended_errcode(handle);
    const std::string message = rc == SQLITE_OK ? std::string() : sqlite3_errmsg(handle);
    sqlite3_finalize(statement);
    if (rc != SQLITE_OK)
        throwDatabaseError(code, message);
    return value;
}

void QXVDatabaseStorage::setApplicationId(int value)
{
    runText("PRAGMA application_id = " + std::to_string(value), nullptr, nullptr);
}

// Replaces the content of an existing file with this database's through SQLite's backup. The
// target must exist, as it is opened without the create flag. This connection must be open, which
// also means that the layer name is not null here.
void QXVDatabaseStorage::copyContentInto(const std::string& targetPath, int busyTimeoutMs)
{
    auto& source = connection();
    const char* const layer = plainFileLayerName();
    sqlite3* target = nullptr;
    int rc =
        sqlite3_open_v2(targetPath.c_str(), &target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, layer);
    // Throws in every case, so the lines after a call to it are not reached. The message and the
    // system's error number are taken first, because closing the target destroys the handle they
    // come from. A failed open can also leave a handle, which is closed here.
    const auto fail = [&](int code, const char* step)
    {
        const std::string message = std::string("copy into ") + targetPath + " failed at " + step + ": " +
                                    (target != nullptr ? sqlite3_errmsg(target) : sqlite3_errstr(code));
        failureErrno = target != nullptr ? sqlite3_system_errno(target) : 0;
        if (target != nullptr)
            sqlite3_close_v2(target);
        throwDatabaseError(code, message);
    };
    if (rc != SQLITE_OK)
        fail(rc, "open");
    sqlite3_busy_timeout(target, busyTimeoutMs);
    // The target is read as empty whatever its pages hold, so that a file
    // damaged beyond reading is written over as well; its old pages still
    // go to its journal first, and the lock is SQLite's own on that file.
    int ignored = 0;
    sqlite3_db_config(target, SQLITE_DBCONFIG_RESET_DATABASE, 1, &ignored);
    sqlite3_backup* backup = sqlite3_backup_init(target, "main", source.getHandle(), "main");
    if (backup == nullptr)
        fail(sqlite3_extended_errcode(target), "start");
    // The -1 copies all pages in one step.
    rc = sqlite3_backup_step(backup, -1);
    // Called whatever the step returned, since it releases the backup and ends the target's
    // transaction. The step's own result is checked first: after a busy or locked step, finishing
    // can still report success.
    const int finished = sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE)
        fail(rc, "copy");
    if (finished != SQLITE_OK)
        fail(finished, "finish");
    // The reset setting was needed only for the copy, so it is taken back before the target
    // closes.
    sqlite3_db_config(target, SQLITE_DBCONFIG_RESET_DATABASE, 0, &ignored);
    rc = sqlite3_close_v2(target);
    // The handle is gone even if closing reported an error. With null here, fail() takes its text
    // from the code and doesn't touch the handle again.
    target = nullptr;
    if (rc != SQLITE_OK)
        fail(rc, "close");
}

SQLite::Database& QXVDatabaseStorage::connection()
{
    if (database == nullptr)
        throwDatabaseError(SQLITE_CANTOPEN, "the database connection is not open");
    return *database;
}

// Runs one statement to its end, with `bind` called before the first step and `onRow` for each
// row; both may be null. A row callback must not run further statements on this storage: a nested
// call could reset this statement or empty the cache that owns it.
int QXVDatabaseStorage::runText(const std::string& sql, const Binder& bind, const RowReader* onRow)
{
    auto& db = connection();
    // Keeps the system's error number when the call ends by an exception. Comparing the exception
    // count with the one at entry also works when this call itself runs during another unwinding,
    // where a plain "is something in flight" test would be true from the start.
    struct FailureErrno
    {
        QXVDatabaseStorage& storage;
        sqlite3* handle;
        int unwinding = std::uncaught_exceptions();
        ~FailureErrno()
        {
            if (std::uncaught_exceptions() > unwinding)
                storage.failureErrno = sqlite3_system_errno(handle);
        }
    } failure{*this, db.getHandle()};
    return translated(
        [&]
        {
            // The full text is the key, so a list expanded to 3 values and one expanded to 4 are
            // two entries.
            auto cached = statementCache.find(sql);
            if (cached == statementCache.end())
            {
                // At 32 statements the whole cache is dropped rather than its oldest entry. This
                // is done before the new statement is made, so the one about to run is not lost.
                if (statementCache.size() >= 32)
                    statementCache.clear();
                cached = statementCache.emplace(sql, std::make_unique<SQLite::Statement>(db, sql)).first;
            }
            auto& statement = *cached->second;
            struct Resetter
            {
                SQLite::Statement& s;
                ~Resetter()
                {
                    // Ends the run even after an exception. A statement left in the middle of its
                    // rows would keep its read lock and stand in the way of a commit by others.
                    s.tryReset();
                    // The bound pointers refer to the caller's memory, so they must not stay in a
                    // cached statement.
                    s.clearBindings();
                }
            } resetter{statement};

            if (bind != nullptr)
                bind(statement);
            const bool hooks = hooksActive.load(std::memory_order_relaxed);
            // The connection's mutex is recursive: held around a row's reads,
            // each column call takes it again without waiting on anything.
            sqlite3_mutex* const mutex = sqlite3_db_mutex(db.getHandle());
            for (int step = 0;; ++step)
            {
                // Runs ahead of the step it may fail, so a faulted step does nothing in the
                // database. A select with two rows takes three steps, the last one finding the
                // end.
                if (hooks)
                    runHooks(statement, step);
                if (!statement.executeStep())
                    break;
                if (onRow != nullptr)
                {
                    sqlite3_mutex_enter(mutex);
                    struct Leave
                    {
                        sqlite3_mutex* m;
                        ~Leave() { sqlite3_mutex_leave(m); }
                    } leave{mutex};
                    (*onRow)(statement);
                }
            }
            return sqlite3_changes(db.getHandle());
        });
}

// Builds the final text in three stages: table names, then one parameter per "?", then one "?" per
// list value. "a = ? AND b IN (?)" with a scalar and a list of three becomes "a = ? AND b IN
// (?,?,?)"; the parentheses come from the statement itself.
int QXVDatabaseStorage::run(const char* prefix, const char* sql,
                            std::initializer_list<const QXVTableInfo*> tables, const QXVDbParams& params,
                            QXVChunking chunking, const RowReader* onRow)
{
    const auto text = resolveTables(std::string(prefix) + sql, tables);
    // Searched after the table names are filled in; these stand in quotes, so a question mark in a
    // name is not taken for a parameter.
    const auto positions = placeholderPositions(text);
    if (positions.size() != params.size())
        throwDatabaseError(SQLITE_RANGE, "statement has " + std::to_string(positions.size()) +
                                             " placeholders for " + std::to_string(params.size()) +
                                             " values");

    size_t scalars = 0, lists = 0, listIndex = 0, listValues = 0;
    for (size_t i = 0; i < params.size(); ++i)
    {
        if (params[i].isList)
        {
            ++lists;
            // With several lists this holds the last one, so it is used only where `lists` is 1.
            listIndex = i;
            listValues += params[i].list.size();
        }
        else
            ++scalars;
    }

    // One statement with the list values [from, to) of the chunked list (all of every other list).
    const auto runPiece = [&](size_t from, size_t to)
    {
        std::string expanded;
        expanded.reserve(text.size() + 2 * listValues);
        size_t copied = 0;
        for (size_t p = 0; p < positions.size(); ++p)
        {
            expanded.append(text, copied, positions[p] - copied);
            copied = positions[p] + 1;
            const auto& param = params[p];
            if (!param.isList)
            {
                expanded += '?';
                continue;
            }
            // Only a single list is cut to the range; several lists are written out in full. An
            // empty list writes nothing and leaves "IN ()", which SQLite accepts as matching no
            // row.
            const size_t n = lists == 1 ? to - from : param.list.size();
            for (size_t k = 0; k < n; ++k)
                expanded += k == 0 ? "?" : ",?";
        }
        expanded.append(text, copied, std::string::npos);

        return runText(
            expanded,
            [&](SQLite::Statement& statement)
            {
                // SQLite numbers parameters from 1. The values are bound in the order in which the
                // text was expanded, with the same choice of range, so both loops must be changed
                // together.
                int index = 1;
                for (const auto& param : params)
                {
                    if (!param.isList)
                    {
                        bindValue(statement, index++, param.value);
                        continue;
                    }
                    const size_t first = lists == 1 ? from : 0;
                    const size_t last = lists == 1 ? to : param.list.size();
                    for (size_t k = first; k < last; ++k)
                        bindValue(statement, index++, param.list[k]);
                }
            },
            onRow);
    };

    // At least 1, so that `room` below is at least 1 and the loop moves forward.
    const size_t limit = static_cast<size_t>(std::max(1, getVariableLimit()));
    // Chunking suits only statements whose result is the sum of their pieces. Each piece runs as a
    // statement of its own, so an ORDER BY, a LIMIT, a count or a NOT IN over the list would hold
    // per piece and not for the whole.
    if (lists == 1 && chunking == QXVChunking::byList && scalars + listValues > limit)
    {
        if (scalars >= limit)
            throwDatabaseError(SQLITE_RANGE, "too many SQL variables");
        // The scalars are bound again in each piece and take their share of the limit. With a
        // limit of 999, 2 scalars and 2000 list values, the pieces hold 997, 997 and 6 values.
        const size_t room = limit - scalars;
        const auto& list = params[listIndex].list;
        int changes = 0;
        // One transaction around the pieces lets a read see the same state throughout and makes a
        // write take effect as a whole. Reads start deferred, so they don't take the write lock;
        // writes take it at the beginning.
        runInTransaction(
            [&]
            {
                for (size_t from = 0; from < list.size(); from += room)
                    changes += runPiece(from, std::min(list.size(), from + room));
            },
            onRow != nullptr ? QXVTransactionMode::deferred : QXVTransactionMode::immediate);
        return changes;
    }
    return runPiece(0, lists == 1 ? params[listIndex].list.size() : 0);
}

// The view points into SQLite's memory and holds only until the statement steps on or is reset. A
// row callback that keeps the text must copy it. NULL and empty text both give an empty view.
std::string_view QXVDatabaseStorage::Row::text(int index) const
{
    const auto column = statement.getColumn(index);
    const char* bytes = column.getText();
    const int size = column.getBytes();
    return bytes != nullptr && size > 0 ? std::string_view(bytes, static_cast<size_t>(size))
                                        : std::string_view();
}

void QXVDatabaseStorage::selectEach(const QXVSqlText& sql, std::initializer_list<const QXVTableInfo*> tables,
                                    const QXVDbParams& params, const std::function<void(const Row&)>& onRow,
                                    QXVChunking chunking)
{
    const RowReader reader = [&](SQLite::Statement& statement) { onRow(Row(statement)); };
    run("", sql.text(), tables, params, chunking, &reader);
}

void QXVDatabaseStorage::runInTransaction(const std::function<void()>& work, QXVTransactionMode mode)
{
    // Joins a transaction that is already open: `mode` is then ignored, and the commit is left to
    // whoever began it. Otherwise the commit is reached only when `work` returns without throwing.
    if (isInTransaction())
    {
        work();
        return;
    }
    QXVDbTransaction transaction(*this, mode);
    work();
    transaction.commit();
}

//==============================================================================
void QXVDatabaseStorage::bindMember(SQLite::Statement& statement, int index, const std::string& value)
{
    statement.bindNoCopy(index, value);
}

void QXVDatabaseStorage::bindMember(SQLite::Statement& statement, int index, int32_t value)
{
    statement.bind(index, value);
}

void QXVDatabaseStorage::bindMember(SQLite::Statement& statement, int index, bool value)
{
    statement.bind(index, value ? 1 : 0);
}

void QXVDatabaseStorage::bindMember(SQLite::Statement& statement, int index, const std::vector<char>& value)
{
    // A null pointer would bind NULL; an empty thumbnail is a zero-length blob.
    static const char emptyBlob = 0;
    statement.bindNoCopy(index, value.empty() ? static_cast<const void*>(&emptyBlob) : value.data(),
                         static_cast<int>(value.size()));
}

void QXVDatabaseStorage::readColumn(SQLite::Statement& statement, int index, std::string& value)
{
    assignColumnBytes(statement, index, value);
}

void QXVDatabaseStorage::readColumn(SQLite::Statement& statement, int index, int32_t& value)
{
    const auto v = statement.getColumn(index).getInt64();
    // Values outside 32 bits are held at the nearest end instead of wrapping: 3000000000 reads as
    // 2147483647.
    value = static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

void QXVDatabaseStorage::readColumn(SQLite::Statement& statement, int index, int64_t& value)
{
    value = statement.getColumn(index).getInt64();
}

void QXVDatabaseStorage::readColumn(SQLite::Statement& statement, int index, bool& value)
{
    value = statement.getColumn(index).getInt64() != 0;
}

void QXVDatabaseStorage::readColumn(SQLite::Statement& statement, int index, std::vector<char>& value)
{
    assignColumnBytes(statement, index, value);
}

//==============================================================================
int QXVDatabaseStorage::getBusyTimeout()
{
    int64_t value = 0;
    const RowReader reader = [&](SQLite::Statement& s) { readColumn(s, 0, value); };
    runText("PRAGMA busy_timeout", nullptr, &reader);
    return static_cast<int>(value);
}

void QXVDatabaseStorage::setBusyTimeout(int milliseconds)
{
    const RowReader ignore = [](SQLite::Statement&) {};
    runText("PRAGMA busy_timeout = " + std::to_string(std::max(0, milliseconds)), nullptr, &ignore);
}

QXVJournalMode QXVDatabaseStorage::getJournalMode()
{
    std::string text;
    const RowReader reader = [&](SQLite::Statement& s) { readColumn(s, 0, text); };
    runText("PRAGMA journal_mode", nullptr, &reader);
    // The cast to unsigned char is needed because tolower() is undefined for negative values,
    // which a plain char can hold.
    for (auto& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (int m = 0; m <= static_cast<int>(QXVJournalMode::Off); ++m)
        if (text == journalModeName(static_cast<QXVJournalMode>(m)))
            return static_cast<QXVJournalMode>(m);
    throwDatabaseError(SQLITE_ERROR, "unknown journal mode \"" + text + "\"");
}

// The row with the resulting mode is dropped. SQLite can keep the old mode without reporting an
// error, so a caller that depends on the change has to read getJournalMode() afterwards.
void QXVDatabaseStorage::setJournalMode(QXVJournalMode mode)
{
    const RowReader ignore = [](SQLite::Statement&) {};
    runText(std::string("PRAGMA journal_mode = ") + journalModeName(mode), nullptr, &ignore);
}

int QXVDatabaseStorage::getUserVersion()
{
    int64_t value = 0;
    const RowReader reader = [&](SQLite::Statement& s) { readColumn(s, 0, value); };
    runText("PRAGMA user_version", nullptr, &reader);
    return static_cast<int>(value);
}

void QXVDatabaseStorage::setUserVersion(int version)
{
    runText("PRAGMA user_version = " + std::to_string(version), nullptr, nullptr);
}

int64_t QXVDatabaseStorage::getMmapSize()
{
    int64_t value = 0;
    const RowReader reader = [&](SQLite::Statement& s) { readColumn(s, 0, value); };
    runText("PRAGMA mmap_size", nullptr, &reader);
    return value;
}

void QXVDatabaseStorage::setMmapSize(int64_t bytes)
{
    const RowReader ignore = [](SQLite::Statement&) {};
    // SQLite takes a negative size as a return to its default limit, so it is raised to 0, which
    // turns mapping off.
    runText("PRAGMA mmap_size = " + std::to_string(std::max<int64_t>(0, bytes)), nullptr, &ignore);
}

// An intact database gives the single row "ok"; otherwise each row describes a problem. The real
// check runs even when a test has set the rows, so its errors are still thrown.
std::vector<std::string> QXVDatabaseStorage::quickCheck()
{
    std::vector<std::string> messages;
    const RowReader reader = [&](SQLite::Statement& s)
    {
        std::string message;
        readColumn(s, 0, message);
        messages.push_back(std::move(message));
    };
    runText("PRAGMA quick_check", nullptr, &reader);
    if (hooksActive.load(std::memory_order_relaxed))
    {
        auto& state = hookState();
        const std::lock_guard<std::mutex> guard(state.mutex);
        if (state.quickCheckRows.has_value())
            return *state.quickCheckRows;
    }
    return messages;
}

void QXVDatabaseStorage::begin(QXVTransactionMode mode)
{
    // Indexed by the transaction mode, so the texts must follow the order of the enumerators.
    static const char* const texts[] = {"BEGIN", "BEGIN IMMEDIATE", "BEGIN EXCLUSIVE TRANSACTION"};
    runText(texts[static_cast<int>(mode)], nullptr, nullptr);
}

void QXVDatabaseStorage::commit()
{
    runText("COMMIT", nullptr, nullptr);
}

void QXVDatabaseStorage::rollback()
{
    runText("ROLLBACK", nullptr, nullptr);
}

bool QXVDatabaseStorage::isInTransaction() const noexcept
{
    // Asks SQLite instead of keeping a flag, because some errors, such as a full disk, can make
    // SQLite roll back by itself. Autocommit is off exactly while a transaction is open.
    return database != nullptr && sqlite3_get_autocommit(database->getHandle()) == 0;
}

void QXVDatabaseStorage::rollbackIfInTransaction() noexcept
{
    if (!isInTransaction())
        return;
    // Not through the statement path: test hooks must not fail the rollback
    // itself (the traces still see it).
    traceOnly("ROLLBACK");
    // The result is ignored, because this function may not throw and its caller is usually already
    // dealing with a failure.
    sqlite3_exec(database->getHandle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

int QXVDatabaseStorage::totalChanges() const noexcept
{
    // Counts all changed rows since the connection was opened, so the effect of one piece of work
    // is the difference between two readings.
    return database != nullptr ? sqlite3_total_changes(database->getHandle()) : 0;
}

int QXVDatabaseStorage::getVariableLimit() const noexcept
{
    // The -1 reads the limit without changing it.
    return database != nullptr ? sqlite3_limit(database->getHandle(), SQLITE_LIMIT_VARIABLE_NUMBER, -1) : 999;
}

void QXVDatabaseStorage::setVariableLimit(int limit) noexcept
{
    if (database != nullptr)
        sqlite3_limit(database->getHandle(), SQLITE_LIMIT_VARIABLE_NUMBER, limit);
}

void QXVDatabaseStorage::dropIndex(const std::string& name)
{
    runText("DROP INDEX " + quoted(name), nullptr, nullptr);
}

//==============================================================================
bool QXVDatabaseStorage::wouldConvertExistingTables()
{
    int64_t tables = 0;
    const RowReader countReader = [&](SQLite::Statement& s) { readColumn(s, 0, tables); };
    runText("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'", nullptr,
            &countReader);
    if (tables == 0)
        return false;
    if (getUserVersion() < currentDatabaseUserVersion)
        return true;
    const auto plan = syncSchema(true);
    std::set<std::string> newTables;
    for (const auto& [name, result] : plan.results)
    {
        // The results also hold an entry for each index, marked as in sync, so these pass through
        // the loop without effect. New tables are remembered because the missing indexes of such a
        // table are no conversion of old data.
        if (result == QXVSyncResult::newTableCreated)
            newTables.insert(name);
        else if (result != QXVSyncResult::alreadyInSync)
            return true;
    }
    // A missing index on an existing table counts as a conversion: creating a unique one may first
    // delete duplicate rows there.
    for (const auto& name : plan.missingIndexes)
        for (const auto& index : allIndexes())
            if (index.name == name && newTables.count(index.table) == 0)
                return true;
    return false;
}

// Writes a compacted copy to a new file. SQLite refuses a target that already has content and also
// refuses to run inside a transaction; copyContentInto() is the call that overwrites an existing
// database.
void QXVDatabaseStorage::copyInto(const std::string& targetPath)
{
    runText(
        "VACUUM INTO ?", [&](SQLite::Statement& s) { bindMember(s, 1, targetPath); }, nullptr);
}

// Compares each described table with the file and creates, extends or rebuilds it, then does the
// same for the indexes. With `planOnly` it makes the same comparison but only fills the report.
// Tables come first because rebuilding one drops its indexes, which the second loop then makes
// again.
QXVSchemaSyncReport QXVDatabaseStorage::syncSchema(bool planOnly)
{
    QXVSchemaSyncReport report;

    for (const auto* table : allTables())
    {
        std::vector<FileColumn> fileColumns;
        const RowReader reader = [&](SQLite::Statement& s)
        {
            FileColumn column;
            readColumn(s, 0, column.name);
            readColumn(s, 1, column.notNull);
            readColumn(s, 2, column.hasDefault);
            readColumn(s, 3, column.primaryKey);
            int32_t hidden = 0;
            readColumn(s, 4, hidden);
            column.hidden = hidden;
            fileColumns.push_back(std::move(column));
        };
        runText(
            "SELECT name, \"notnull\", dflt_value IS NOT NULL, pk, hidden FROM pragma_table_xinfo(?)",
            [&](SQLite::Statement& s) { bindMember(s, 1, table->name); }, &reader);

        if (fileColumns.empty())
        {
            if (!planOnly)
                runText(createTableText(*table, table->name), nullptr, nullptr);
            report.results[table->name] = QXVSyncResult::newTableCreated;
            continue;
        }

        bool differs = false, hasExcess = false;
        std::set<std::string> present;
        for (const auto& fileColumn : fileColumns)
        {
            present.insert(fileColumn.name);
            const auto* wanted = table->findColumn(fileColumn.name);
            if (wanted == nullptr)
            {
                hasExcess = true;
                continue;
            }
            // Compares constraints, whether a default exists, and visibility. The declared type
            // and the default's value are not compared, so a default of 0 in the file and 1 in the
            // schema count as equal.
            if (fileColumn.notNull != wanted->notNull ||
                fileColumn.hasDefault != wanted->defaultValue.has_value() ||
                fileColumn.primaryKey != wanted->primaryKey || fileColumn.hidden != 0)
                differs = true;
        }
        std::vector<const QXVColumnInfo*> missing;
        for (const auto& column : table->columns)
            if (present.count(column.name) == 0)
                missing.push_back(&column);

        QXVSyncResult result = QXVSyncResult::alreadyInSync;
        // A changed constraint outranks added or removed columns, because SQLite can't alter it in
        // place. The result then says dropped and recreated, although the copy below carries the
        // rows over.
        if (differs)
            result = QXVSyncResult::droppedAndRecreated;
        else if (hasExcess && !missing.empty())
            result = QXVSyncResult::oldColumnsRemovedAndNewColumnsAdded;
        else if (hasExcess)
            result = QXVSyncResult::oldColumnsRemoved;
        else if (!missing.empty())
            result = QXVSyncResult::newColumnsAdded;
        report.results[table->name] = result;
        if (planOnly || result == QXVSyncResult::alreadyInSync)
            continue;

        // New columns that can take a default are added in place; anything
        // else is a copy into the new layout that keeps every row.
        const bool addInPlace =
            result == QXVSyncResult::newColumnsAdded &&
            std::all_of(missing.begin(), missing.end(),
                        [](const QXVColumnInfo* c) { return c->defaultValue.has_value(); });
        if (addInPlace)
        {
            for (const auto* column : missing)
                runText("ALTER TABLE " + table->quotedName() + " ADD COLUMN " + columnDefinition(*column),
                        nullptr, nullptr);
            continue;
        }

        const auto temporary = table->name + "_qxv_sync_copy";
        // A copy left by an earlier run would make the CREATE TABLE that follows fail.
        runText("DROP TABLE IF EXISTS " + quoted(temporary), nullptr, nullptr);
        runText(createTableText(*table, temporary), nullptr, nullptr);
        std::string targets, sources;
        for (const auto& column : table->columns)
        {
            // Chosen before `targets` grows, so one separator serves both lists and they stay in
            // step.
            const auto separator = targets.empty() ? "" : ", ";
            targets += separator + quoted(column.name);
            // An existing column may hold NULL where the schema forbids it, and a single such row
            // would stop the whole insert. A kept text column "a" and a new integer column "b"
            // give the sources COALESCE("a", ''), 0.
            if (present.count(column.name) != 0)
                sources += separator + std::string("COALESCE(") + quoted(column.name) + ", " +
                           emptyValueOf(column) + ")";
            else
                sources += separator + emptyValueOf(column);
        }
        runText("INSERT INTO " + quoted(temporary) + " (" + targets + ") SELECT " + sources + " FROM " +
                    table->quotedName(),
                nullptr, nullptr);
        // The old table goes only after all rows are copied, and must go before the copy can take
        // over its name.
        runText("DROP TABLE " + table->quotedName(), nullptr, nullptr);
        runText("ALTER TABLE " + quoted(temporary) + " RENAME TO " + table->quotedName(), nullptr, nullptr);
    }

    for (const auto& index : allIndexes())
    {
        int64_t existing = 0;
        const RowReader reader = [&](SQLite::Statement& s) { readColumn(s, 0, existing); };
        // An index is recognised by its name alone. One with other columns under the same name is
        // taken as present and left as it is.
        runText(
            "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = ?",
            [&](SQLite::Statement& s) { bindMember(s, 1, index.name); }, &reader);
        // Stays this way for a missing index too: a plan lists it in `missingIndexes`, and a real
        // run reports only duplicate rows it removed.
        report.results[index.name] = QXVSyncResult::alreadyInSync;
        if (existing != 0)
            continue;
        if (planOnly)
        {
            report.missingIndexes.push_back(index.name);
            continue;
        }

        std::string columns;
        for (const auto& column : index.columns)
            columns += (columns.empty() ? "" : ", ") + quoted(column);
        // SQLite refuses to create a unique index over rows that are already equal in its columns,
        // so the duplicates go first. Of three equal rows with rowids 3, 7 and 9, row 3 stays and
        // the count is 2.
        if (index.unique)
        {
            // Older files could hold equal link rows; the first of each stays.
            const int removed = runText("DELETE FROM " + quoted(index.table) +
                                            " WHERE rowid NOT IN (SELECT MIN(rowid) FROM " +
                                            quoted(index.table) + " GROUP BY " + columns + ")",
                                        nullptr, nullptr);
            if (removed > 0)
                report.notes.push_back("Removed " + std::to_string(removed) +
                                       " duplicate rows before creating index " + index.name +
                                       "; Table: " + index.table);
        }
        runText(std::string(index.unique ? "CREATE UNIQUE INDEX" : "CREATE INDEX") + " IF NOT EXISTS " +
                    quoted(index.name) + " ON " + quoted(index.table) + " (" + columns + ")",
                nullptr, nullptr);
    }
    return report;
}
