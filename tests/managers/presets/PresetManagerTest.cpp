/*
 * Checks which paths the preset manager takes from its favourites file and which values its preset
 * metadata starts with. Each test creates its ScopedTestFolders first, then any Favorites file,
 * and the manager last, so the checks hold whether the file is read on construction or on the
 * call.
 */
#include "managers/presets/QXVPresetManager.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

using tessaly::test::ScopedTestFolders;

TEST(PresetFavourites, AreReadFromTheSemicolonSeparatedFile)
{
    const struct
    {
        const char* name;
        const char* content; // nullptr: no file
        // Empty pieces and pieces that are not absolute paths drop out, and the rest keep the
        // file's order: "p/A.tsp;/p/B.tsp;../x;~/c.tsp" leaves only "/p/B.tsp".
        juce::StringArray expected;
    } cases[] = {
        {"no file", nullptr, {}},
        {"empty file", "", {}},
        {"one path", "/presets/Pad.tsp", {"/presets/Pad.tsp"}},
        {"several paths", "/p/A.tsp;/p/B b.tsp;/p/C.tsp", {"/p/A.tsp", "/p/B b.tsp", "/p/C.tsp"}},
        {"empty pieces", ";/p/A.tsp;;/p/B.tsp;", {"/p/A.tsp", "/p/B.tsp"}},
        {"relative pieces", "p/A.tsp;/p/B.tsp;../x;~/c.tsp", {"/p/B.tsp"}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScopedTestFolders folders;
        if (c.content != nullptr)
        {
            folders.productFolder().createDirectory();
            folders.productFolder().getChildFile("Favorites").replaceWithText(c.content);
        }

        QXVPresetManager presets(nullptr);
        EXPECT_EQ(presets.getFavoritePresetFiles(), c.expected);
        EXPECT_EQ(QXVPresetManager::getFavoritesFile(), folders.productFolder().getChildFile("Favorites"));
    }
}

TEST(PresetFavourites, AFileOverOneMebibyteIsIgnored)
{
    ScopedTestFolders folders;
    folders.productFolder().createDirectory();
    // The piece has 9 characters, so 1048576 / 9 + 1 = 116509 repeats give 1048581 bytes, just 5
    // over the limit.
    const juce::String piece("/p/A.tsp;");
    folders.productFolder()
        .getChildFile("Favorites")
        .replaceWithText(juce::String::repeatedString(piece, (1 << 20) / piece.length() + 1));

    QXVPresetManager presets(nullptr);
    EXPECT_TRUE(presets.getFavoritePresetFiles().isEmpty());
    EXPECT_EQ(tessaly::test::linesContaining(ScopedTestFolders::readLog(), "Favorites file ignored").size(),
              1u);
}

TEST(PresetMeta, StartsAtTheDefaults)
{
    ScopedTestFolders folders;
    QXVPresetManager presets(nullptr);
    auto& meta = presets.getPresetMeta();
    EXPECT_EQ(meta.name, "Default");
    EXPECT_EQ(meta.uid, "NA");
    EXPECT_EQ(meta.version, "2.2.1");
    EXPECT_TRUE(meta.path.isEmpty());
    EXPECT_TRUE(meta.pack.isEmpty());
    EXPECT_FALSE(meta.loaded);
}
