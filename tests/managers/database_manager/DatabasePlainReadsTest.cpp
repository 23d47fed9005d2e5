#include "DatabaseTestSupport.h"

#include "managers/database_manager/services/QXVDatabaseAdmin.h"

#include <unistd.h>

using namespace tessaly::test;

// A file database is read by plain reads, never through a memory map of the
// file or a shared-memory index (a page of a map that another program cut
// off ends the process when it is touched). These tests read the whole table
// and then change the file under the reader in every way the system or
// another instance can: shrunk by another connection, cut short in place,
// repaired by another instance.
namespace
{
constexpr int rowCount = 3000;

class PlainReads : public ::testing::Test
{
protected:
    juce::File databaseFile() const { return folders.productFolder().getChildFile("brenvik.db"); }

    std::unique_ptr<QXVDatabaseManager> open(DatabaseTestProcessor& owner)
    {
        return std::make_unique<QXVDatabaseManager>(&owner, databaseFile().getFullPathName());
    }

    // Presets of about a kilobyte each: several hundred pages of file.
    static std::vector<QXVDBPreset> presets(const std::string& prefix, int count)
    {
        std::vector<QXVDBPreset> rows;
        for (int i = 0; i < count; ++i)
        {
            auto preset = makePreset(prefix + std::to_string(i));
            preset.thumbnail_levels.assign(800, static_cast<char>(i & 0x7f));
            rows.push_back(std::move(preset));
        }
        return rows;
    }

    static void write(QXVDatabaseManager& manager, const std::vector<QXVDBPreset>& rows)
    {
        ASSERT_TRUE(
            manager.getAccess().safeOperation([&] { manager.getAccess().storage().replaceRange(rows); }));
    }

    // Every preset's uuid and the size of its thumbnail, read in full.
    static std::optional<std::map<std::string, size_t>> readAll(QXVDatabaseManager& manager)
    {
        const auto rows = manager.getAccess().getAll<QXVDBPreset>("ORDER BY {T}.uuid"_sql);
        if (!rows.has_value())
            return std::nullopt;
        std::map<std::string, size_t> found;
        for (const auto& row : *rows)
            found[row.uuid] = row.thumbnail_levels.size();
        return found;
    }

    ScopedTestFolders folders;
    ScopedDatabaseHooks hooks;
    DatabaseTestProcessor processor;
};
} // namespace

TEST_F(PlainReads, NeitherAFileNorADatabaseInMemoryIsMapped)
{
    makeParentFolder(databaseFile());
    auto onFile = open(processor);
    // A map asked for is refused by the file layer.
    onFile->getAccess().storage().setMmapSize(int64_t{256} * 1024 * 1024);
    EXPECT_EQ(onFile->getAccess().storage().getMmapSize(), 0);
    EXPECT_EQ(onFile->getAccess().storage().getJournalMode(), QXVJournalMode::Delete);

    DatabaseTestProcessor other;
    QXVDatabaseManager inMemory(&other, ":memory:");
    EXPECT_EQ(inMemory.getAccess().storage().getMmapSize(), 0);
}

// How the file changes under the first instance while it is idle.
enum class Change
{
    shrunkByAnotherConnection,
    cutShortInPlace,
    repairedByAnotherInstance
};

TEST_F(PlainReads, AFileChangedUnderItsReaderIsReadAsItNowIsWithoutEndingTheProcess)
{
    for (const auto change :
         {Change::shrunkByAnotherConnection, Change::cutShortInPlace, Change::repairedByAnotherInstance})
    {
        SCOPED_TRACE(static_cast<int>(change));
        databaseFile().getParentDirectory().deleteRecursively();
        makeParentFolder(databaseFile());
        auto manager = open(processor);
        write(*manager, presets("p", rowCount));
        const auto fullSize = databaseFile().getSize();
        ASSERT_GT(fullSize, juce::int64{rowCount} * 800);
        ASSERT_EQ(readAll(*manager).value_or(std::map<std::string, size_t>()).size(),
                  static_cast<size_t>(rowCount));

        DatabaseTestProcessor otherProcessor;
        switch (change)
        {
        case Change::shrunkByAnotherConnection:
        {
            auto raw = openRaw(databaseFile());
            raw->exec("DELETE FROM preset WHERE rowid > 300");
            raw->exec("VACUUM");
            ASSERT_LT(databaseFile().getSize(), fullSize / 4);
            break;
        }
        case Change::cutShortInPlace:
            ASSERT_EQ(::truncate(databaseFile().getFullPathName().toRawUTF8(), fullSize / 2), 0);
            break;
        case Change::repairedByAnotherInstance:
        {
            auto other = open(otherProcessor);
            other->getAdmin()->replaceDamagedDatabase();
            break;
        }
        }

        const auto after = readAll(*manager);
        switch (change)
        {
        case Change::shrunkByAnotherConnection:
        {
            ASSERT_TRUE(after.has_value());
            EXPECT_EQ(after->size(), 300u);
            // The file grows again under the new map.
            write(*manager, presets("q", 500));
            const auto grown = readAll(*manager);
            ASSERT_TRUE(grown.has_value());
            EXPECT_EQ(grown->size(), 800u);
            EXPECT_EQ(grown->at("q499"), 800u);
            break;
        }
        case Change::cutShortInPlace:
            // Half the pages are gone: the read fails (or finds fewer rows), it does not crash.
            EXPECT_TRUE(!after.has_value() || after->size() < static_cast<size_t>(rowCount));
            break;
        case Change::repairedByAnotherInstance:
            ASSERT_TRUE(after.has_value());
            EXPECT_EQ(after->count("p0"), 0u) << "the rows of the new file";
            break;
        }
    }
}
