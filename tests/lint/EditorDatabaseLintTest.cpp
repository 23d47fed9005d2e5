/*
 * Checks that the lint over the editor's sources lets the database be reached through its manager
 * and rejects direct use of SQLite. Each run writes a list of files into a tree and hands that
 * tree to a CMake script. The passing test settles that cleanTree raises nothing, so when the
 * parameterised test adds a single file to it, the failure comes from that file.
 */
#include "support/LintRun.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using tessaly::test::LintRun;
using tessaly::test::repositoryRoot;
using tessaly::test::runLintScript;
using tessaly::test::ScopedTestFolders;

namespace
{
// Writes the files into a fresh tree and runs the editor's database lint over it.
LintRun runLint(const juce::File& tree, const std::vector<std::pair<const char*, const char*>>& files)
{
    // An empty list writes nothing, which lets the same helper run over a tree that already has
    // its files.
    for (const auto& [path, content] : files)
    {
        const auto file = tree.getChildFile(path);
        // The folder has to exist before the file can be written into it.
        EXPECT_TRUE(file.getParentDirectory().createDirectory());
        EXPECT_TRUE(file.replaceWithText(content));
    }
    return runLintScript("LintEditorDatabase.cmake", tree);
}

// The editor reads through the database manager and its services; the managers may use SQLite.
const std::vector<std::pair<const char*, const char*>> cleanTree{
    {"lib/managers/database_manager/QXVDatabaseStorage.h",
     "#pragma once\n#include <SQLiteCpp/Statement.h>\n"},
    {"lib/managers/support/QXVCopy.cpp", "#include <sqlite3.h>\nint f() { return SQLITE_DONE; }\n"},
    {"lib/ui/browser/QXVList.cpp", "#include \"managers/database_manager/QXVDatabaseManager.h\"\n"
                                   "#include \"managers/database_manager/services/QXVDatabaseRecords.h\"\n"
                                   "// Rows come from SQLite::Statement through the records service.\n"},
};
} // namespace

TEST(EditorDatabaseLint, PassesOnTheRepositoryAndOnAnEditorThatUsesTheManager)
{
    ScopedTestFolders folders;
    // The empty list matters here: the repository is linted as it stands and no file of it is
    // touched.
    const auto repository = runLint(repositoryRoot(), {});
    EXPECT_TRUE(repository.passed) << repository.output;

    // The clean tree also holds near misses: SQLite includes and result codes below lib/managers,
    // and an editor file that names SQLite::Statement in a comment only. None of them may be
    // reported.
    const auto clean = runLint(folders.root().getChildFile("clean"), cleanTree);
    EXPECT_TRUE(clean.passed) << clean.output;
}

// A file with one forbidden use and the text the lint must print for it.
struct PlantedUse
{
    const char* name;
    const char* path;
    const char* content;
    const char* reported; // the file and line, then what was found
};

class EditorDatabaseLintPlanted : public ::testing::TestWithParam<PlantedUse>
{
protected:
    ScopedTestFolders folders;
};

TEST_P(EditorDatabaseLintPlanted, FailsNamingFileLineAndWhatItUses)
{
    const auto& c = GetParam();
    auto files = cleanTree;
    // Added after the clean files and written last, so a row that reused one of their paths would
    // replace that file instead of adding to the tree.
    files.emplace_back(c.path, c.content);
    const auto run = runLint(folders.root().getChildFile("planted"), files);
    EXPECT_FALSE(run.passed) << run.output;
    EXPECT_TRUE(run.flatOutput().contains(c.reported)) << run.output;
}

// The first three rows are about includes, the last three about names used in the code.
// TheTypedSqlLayer includes a header from the same folder as the manager's header that cleanTree
// uses freely, so the rule has to tell files apart and not just folders. The text for ASQLiteCall
// leaves its bracket open, so whatever the lint prints after sqlite3_close is accepted.
INSTANTIATE_TEST_SUITE_P(
    Uses, EditorDatabaseLintPlanted,
    ::testing::Values(
        PlantedUse{"TheSQLiteHeader", "lib/ui/rack/QXVArchive.cpp",
                   "#include \"QXVArchive.h\"\n#include <sqlite3.h>\n",
                   "lib/ui/rack/QXVArchive.cpp:2: includes the database's own code (sqlite3.h)"},
        PlantedUse{"TheWrapperLibrary", "lib/ui/shell/QXVBackup.h",
                   "#pragma once\n#include <SQLiteCpp/Backup.h>\n",
                   "lib/ui/shell/QXVBackup.h:2: includes the database's own code (SQLiteCpp/Backup.h)"},
        PlantedUse{"TheTypedSqlLayer", "lib/ui/toolkit/QXVRows.cpp",
                   "#include \"managers/database_manager/QXVDatabaseStorage.h\"\n",
                   "lib/ui/toolkit/QXVRows.cpp:1: includes the database's own code (QXVDatabaseStorage.h)"},
        PlantedUse{"ASQLiteClass", "lib/ui/sources/QXVPicker.cpp",
                   "#include \"QXVPicker.h\"\n\nvoid f() { SQLite::Database db(\"x\"); }\n",
                   "lib/ui/sources/QXVPicker.cpp:3: uses SQLite (SQLite::)"},
        PlantedUse{"ASQLiteCall", "lib/ui/play/QXVTiles.cpp", "void f(void* db) { sqlite3_close(db); }\n",
                   "lib/ui/play/QXVTiles.cpp:1: uses SQLite (sqlite3_close"},
        PlantedUse{"ASQLiteResultCode", "lib/ui/QXVView.cpp", "int f() { return SQLITE_BUSY; }\n",
                   "lib/ui/QXVView.cpp:1: uses SQLite (SQLITE_BUSY)"}),
    [](const ::testing::TestParamInfo<PlantedUse>& param) { return std::string(param.param.name); });
