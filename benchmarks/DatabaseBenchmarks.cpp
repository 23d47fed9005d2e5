// The content database: the manager's start, bulk writes, single reads, the
// tag reads of one record and the schema sync. Where a plain reference makes
// sense, it runs in the same benchmark and the ratio is reported.

#include "BenchmarkTiming.h"
#include "core/QXVSupportFolders.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/services/QXVDatabaseRecords.h"
#include "managers/database_manager/services/QXVDatabaseTags.h"
#include "support/FakeProcessorInterface.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>

namespace
{
using tessaly::bench::Clock;
using tessaly::bench::nanosecondsPer;
using tessaly::bench::reportRatio;

// Builds the same record for the same number, so a benchmark can name a stored preset by its
// number alone and a second write replaces rows instead of adding them. The remainder spreads the
// presets over 50 packs, 200 in each for 10,000 presets.
QXVDBPreset benchmarkPreset(int i)
{
    QXVDBPreset p;
    p.uuid = "preset-" + std::to_string(i);
    p.pack_id = "pack-" + std::to_string(i % 50);
    p.name = "Preset " + std::to_string(i);
    p.display_name = p.name;
    // 800 equal bytes holding the low byte of the number: preset 300 gets 300 - 256 = 44.
    p.thumbnail_levels.assign(800, static_cast<char>(i));
    return p;
}

// Numbers run from 0 to count - 1 without gaps, which the lookups below rely on when they wrap
// with a remainder.
std::vector<QXVDBPreset> presets(int count)
{
    std::vector<QXVDBPreset> list;
    list.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        list.push_back(benchmarkPreset(i));
    return list;
}

// count presets with five taggings each (on 20 tags).
void fill(QXVDatabaseManager& manager, int count)
{
    manager.getRecords()->upsertRecords(presets(count));
    std::vector<QXVDBTagging> taggings;
    taggings.reserve(static_cast<size_t>(count) * 5);
    for (int i = 0; i < count; ++i)
        for (int t = 0; t < 5; ++t)
        {
            QXVDBTagging tagging;
            // Steps of 3 give five different tags per preset: preset 0 gets 0, 3, 6, 9 and 12, and
            // preset 19 gets 19, 2, 5, 8 and 11. With 10,000 presets each tag has 50,000 / 20 =
            // 2,500 taggings.
            tagging.tag_uuid = "tag-" + std::to_string((i + t * 3) % 20);
            tagging.taggable_uuid = "preset-" + std::to_string(i);
            tagging.taggable_type = "preset";
            taggings.push_back(std::move(tagging));
        }
    manager.getRecords()->upsertRecords(taggings);
    std::vector<QXVDBTag> tags;
    for (int t = 0; t < 20; ++t)
    {
        QXVDBTag tag;
        tag.uuid = "tag-" + std::to_string(t);
        // The tag benchmark looks up "Tag 3" by this name, so the two must change together.
        tag.name = "Tag " + std::to_string(t);
        tag.type = "Brenvikaudio::Content::Tag::HarlunePresetGenre";
        tags.push_back(tag);
    }
    manager.getRecords()->upsertRecords(tags);
}

// Files of 0, 10,000 and 100,000 presets, made once.
juce::File warmFile(tessaly::test::FakeProcessorInterface& processor, int count)
{
    // Static, so the files are reused when the library calls a benchmark function again to find
    // its iteration count, and are shared between benchmarks. Whoever opens one should leave its
    // rows as they are, or later figures change.
    static std::map<int, juce::File> files;
    // A first request inserts an empty File, which the test below takes as not made yet.
    auto& file = files[count];
    if (file == juce::File())
    {
        file = getProductSupportFolder().getChildFile("benchmark-" + juce::String(count) + ".db");
        // Removes a file left by an earlier run, whose rows would otherwise mix with the new ones.
        file.deleteFile();
        // Local to this block, so the manager is destroyed before the path is handed out and the
        // callers open a file nobody else is writing.
        QXVDatabaseManager manager(&processor, file.getFullPathName());
        fill(manager, count);
    }
    return file;
}

// The manager's start on a warm file, with quick_check alone beside it.
void BM_ManagerStart(benchmark::State& state)
{
    tessaly::test::FakeProcessorInterface processor;
    const auto file = warmFile(processor, static_cast<int>(state.range(0)));
    Clock::duration starting{}, checking{};
    for (auto _ : state)
    {
        const auto start = Clock::now();
        {
            // The inner braces destroy the manager before the next clock reading, so the start
            // time includes its shutdown and the check that follows has the file to itself.
            QXVDatabaseManager manager(&processor, file.getFullPathName());
            benchmark::DoNotOptimize(manager.isHealthy());
        }
        const auto started = Clock::now();
        // A fresh storage per iteration, so the check time includes opening the file but not
        // closing it.
        QXVDatabaseStorage storage(file.getFullPathName().toStdString());
        storage.open();
        benchmark::DoNotOptimize(storage.quickCheck());
        checking += Clock::now() - started;
        starting += started - start;
    }
    state.counters["start_ms"] = nanosecondsPer(starting, state.iterations()) / 1.0e6;
    state.counters["quick_check_ms"] = nanosecondsPer(checking, state.iterations()) / 1.0e6;
}
BENCHMARK(BM_ManagerStart)->Arg(0)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

// upsertRecords of 20,000 presets against one prepared multi-row statement of SQLiteCpp.
void BM_UpsertRecords20000(benchmark::State& state)
{
    tessaly::test::FakeProcessorInterface processor;
    QXVDatabaseManager manager(&processor, ":memory:");
    const auto list = presets(20000);

    // Each ":memory:" connection has its own database, so the two sides share no tables and
    // neither waits for a disk.
    SQLite::Database plain(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    plain.exec(
        "CREATE TABLE preset (uuid TEXT PRIMARY KEY NOT NULL, taggable_type TEXT NOT NULL, pack_id TEXT NOT "
        "NULL, name TEXT NOT NULL, display_name TEXT NOT NULL, key_root INTEGER NOT NULL, key_mode INTEGER "
        "NOT "
        "NULL, bpm INTEGER NOT NULL, thumbnail_levels BLOB NOT NULL, factory INTEGER NOT NULL, downloaded "
        "INTEGER NOT NULL, path TEXT NOT NULL, primary_asset_etag TEXT NOT NULL DEFAULT '', "
        "preview_asset_etag TEXT NOT NULL DEFAULT '', recently_published INTEGER NOT NULL DEFAULT 0)");
    // 250000 / 15 rounds down to 16,666 rows, or 249,990 placeholders. Preparing the statement
    // throws if the SQLite in use allows fewer variables.
    const size_t rowsPerStatement = 250000 / 15;
    std::string sql = "REPLACE INTO preset VALUES ";
    for (size_t r = 0; r < rowsPerStatement; ++r)
        sql += r == 0 ? "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)" : ",(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
    SQLite::Statement full(plain, sql);
    std::string restSql = "REPLACE INTO preset VALUES ";
    // 20,000 - 16,666 leaves 3,334 rows for the second statement. The list must be longer than one
    // full statement, because the unsigned subtraction would wrap around otherwise.
    const size_t rest = list.size() - rowsPerStatement;
    for (size_t r = 0; r < rest; ++r)
        restSql += r == 0 ? "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)" : ",(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
    SQLite::Statement tail(plain, restSql);
    // Binds by position, in the column order of the table above, since the REPLACE names no
    // columns. Indices start at 1 and run on across rows, so the second row begins at 16. Strings
    // and blobs are bound without a copy, so the list has to stay alive and unchanged until the
    // statement has run.
    const auto bindRows = [&](SQLite::Statement& statement, size_t first, size_t count)
    {
        int index = 1;
        for (size_t r = first; r < first + count; ++r)
        {
            const auto& p = list[r];
            statement.bindNoCopy(index++, p.uuid);
            statement.bindNoCopy(index++, p.taggable_type);
            statement.bindNoCopy(index++, p.pack_id);
            statement.bindNoCopy(index++, p.name);
            statement.bindNoCopy(index++, p.display_name);
            statement.bind(index++, p.key_root);
            statement.bind(index++, p.key_mode);
            statement.bind(index++, p.bpm);
            statement.bindNoCopy(index++, p.thumbnail_levels.data(),
                                 static_cast<int>(p.thumbnail_levels.size()));
            statement.bind(index++, p.factory ? 1 : 0);
            statement.bind(index++, p.downloaded ? 1 : 0);
            statement.bindNoCopy(index++, p.path);
            statement.bindNoCopy(index++, p.primary_asset_etag);
            statement.bindNoCopy(index++, p.preview_asset_etag);
            statement.bind(index++, p.recently_published ? 1 : 0);
        }
    };

    // Both sides prepare their statements before the timing (the layer keeps them).
    manager.getRecords()->upsertRecords(list);
    Clock::duration measured{}, reference{};
    for (auto _ : state)
    {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(manager.getRecords()->upsertRecords(list));
        const auto middle = Clock::now();
        // One transaction spans both statements; without it each would commit separately and the
        // reference would do different work.
        SQLite::Transaction transaction(plain);
        bindRows(full, 0, rowsPerStatement);
        full.exec();
        // SQLite refuses new bindings on a statement that has run until it is reset, so the next
        // iteration depends on this.
        full.reset();
        bindRows(tail, rowsPerStatement, rest);
        tail.exec();
        tail.reset();
        // The commit belongs to the timed reference, and leaving the scope without it would roll
        // the rows back.
        transaction.commit();
        reference += Clock::now() - middle;
        measured += middle - start;
    }
    reportRatio(state, measured, reference);
}
BENCHMARK(BM_UpsertRecords20000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// getRecord by uuid and a no-op safe operation, against the bare statement.
void BM_GetRecordAndSafeOperation(benchmark::State& state)
{
    tessaly::test::FakeProcessorInterface processor;
    const auto file = warmFile(processor, 10000);
    QXVDatabaseManager manager(&processor, file.getFullPathName());
    SQLite::Database plain(file.getFullPathName().toStdString(), SQLite::OPEN_READONLY);
    // Prepared once outside the loop, so the reference pays for binding, stepping and copying but
    // not for parsing SQL.
    SQLite::Statement bare(plain, "SELECT * FROM preset WHERE uuid = ?");
    auto* records = manager.getRecords();

    Clock::duration measured{}, safe{}, reference{};
    int i = 0;
    for (auto _ : state)
    {
        // Starts at preset-1 and wraps to preset-0 at 10,000, so each lookup finds a row. The
        // string is built before the clock starts.
        const auto uuid = "preset-" + std::to_string(++i % 10000);
        const auto start = Clock::now();
        QXVDBPreset preset;
        benchmark::DoNotOptimize(records->getRecord(uuid, preset));
        const auto got = Clock::now();
        // The operation does nothing itself, so this span is the cost of the wrapper around it.
        benchmark::DoNotOptimize(manager.getAccess().safeOperation([] { return 1; }));
        const auto wrapped = Clock::now();
        bare.bind(1, uuid);
        QXVDBPreset plainPreset;
        if (bare.executeStep())
        {
            // Columns are read by position from a SELECT *, so a changed column order in the
            // preset table would put wrong values here.
            plainPreset.uuid = bare.getColumn(0).getString();
            plainPreset.name = bare.getColumn(3).getString();
            const auto thumbnail = bare.getColumn(8);
            // The blob pointer is valid only until the statement is stepped or reset, so the bytes
            // are copied out before the reset below.
            plainPreset.thumbnail_levels.assign(static_cast<const char*>(thumbnail.getBlob()),
                                                static_cast<const char*>(thumbnail.getBlob()) +
                                                    thumbnail.getBytes());
        }
        bare.reset();
        benchmark::DoNotOptimize(plainPreset);
        reference += Clock::now() - wrapped;
        safe += wrapped - got;
        measured += got - start;
    }
    reportRatio(state, measured, reference);
    state.counters["safe_operation_ns"] = nanosecondsPer(safe, state.iterations());
}
BENCHMARK(BM_GetRecordAndSafeOperation)->Unit(benchmark::kMicrosecond);

// The tag reads of one record among 10,000 presets and 50,000 taggings, with
// and without the index that leads with taggable_uuid.
void BM_TagReadsOfOneRecord(benchmark::State& state)
{
    const bool withIndex = state.range(0) != 0;
    tessaly::test::FakeProcessorInterface processor;
    QXVDatabaseManager manager(&processor, ":memory:");
    fill(manager, 10000);
    // Dropped after the fill, so both variants read the same rows and differ only in the index.
    if (!withIndex)
        manager.getAccess().storage().execute("DROP INDEX idx_tagging_taggable"_sql);
    auto* tags = manager.getTags();

    Clock::duration tagsOfRecord{}, hasTag{};
    int i = 0;
    for (auto _ : state)
    {
        // Built before the timing, so its strings and 800-byte thumbnail do not count towards the
        // reads.
        const auto preset = benchmarkPreset(++i % 10000);
        const auto start = Clock::now();
        benchmark::DoNotOptimize(tags->getTagsForRecord(preset));
        const auto middle = Clock::now();
        // Presets whose number leaves 0, 3, 11, 14 or 17 when divided by 20 carry this tag, for
        // example 17 + 2 * 3 = 23, which wraps to 3. A quarter of the calls therefore find it and
        // the others measure a miss.
        benchmark::DoNotOptimize(tags->recordHasTag(preset, "Tag 3"));
        hasTag += Clock::now() - middle;
        tagsOfRecord += middle - start;
    }
    state.counters["getTagsForRecord_us"] = nanosecondsPer(tagsOfRecord, state.iterations()) / 1000.0;
    state.counters["recordHasTag_us"] = nanosecondsPer(hasTag, state.iterations()) / 1000.0;
}
BENCHMARK(BM_TagReadsOfOneRecord)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// The sync of an up-to-date file of thirteen tables.
void BM_SyncUpToDateSchema(benchmark::State& state)
{
    tessaly::test::FakeProcessorInterface processor;
    // The file without presets still holds the full schema and the 20 tags, and the manager that
    // made it is already gone.
    const auto file = warmFile(processor, 0);
    QXVDatabaseStorage storage(file.getFullPathName().toStdString());
    storage.open();
    for (auto _ : state)
    {
        // Opening and committing the exclusive transaction happens in each pass, so the figure
        // covers both besides the sync itself. It must end before the next pass, as SQLite does
        // not nest transactions on one connection.
        QXVDbTransaction transaction(storage, QXVTransactionMode::exclusive);
        benchmark::DoNotOptimize(storage.syncSchema());
        transaction.commit();
    }
}
BENCHMARK(BM_SyncUpToDateSchema)->Unit(benchmark::kMicrosecond);
} // namespace
