#include "managers/content/QXVDesktopTrash.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

#include <unistd.h>

using tessaly::test::ScopedTestFolders;

namespace
{
juce::File trashOf(const ScopedTestFolders& folders)
{
    return folders.root().getChildFile("data/Trash");
}
} // namespace

// A folder with its contents goes into "files" whole, with its ".trashinfo";
// a second item of the same name gets a free name; nothing is deleted.
TEST(DesktopTrash, MovesIntoTheHomeTrashWithItsInfoAndAFreeName)
{
    ScopedTestFolders folders;
    const auto packs = folders.root().getChildFile("Presets");
    const auto pack = packs.getChildFile("Keys 50%");
    ASSERT_TRUE(pack.getChildFile("a.xml").create());
    ASSERT_TRUE(pack.getChildFile("a.xml").replaceWithText("<a/>"));

    ASSERT_TRUE(QXVDesktopTrash::moveToTrash(pack));
    EXPECT_FALSE(pack.exists());
    const auto trash = trashOf(folders);
    EXPECT_EQ(trash.getChildFile("files/Keys 50%/a.xml").loadFileAsString(), "<a/>");
    const auto info = trash.getChildFile("info/Keys 50%.trashinfo").loadFileAsString();
    EXPECT_TRUE(info.startsWith("[Trash Info]\nPath=")) << info;
    EXPECT_TRUE(info.contains("Path=" + packs.getFullPathName().replace(" ", "%20") + "/Keys%2050%25\n"))
        << info;
    EXPECT_TRUE(info.contains("\nDeletionDate=2")) << info;

    ASSERT_TRUE(pack.createDirectory());
    ASSERT_TRUE(QXVDesktopTrash::moveToTrash(pack));
    EXPECT_TRUE(trash.getChildFile("files/Keys 50%.2").isDirectory());
    EXPECT_TRUE(trash.getChildFile("info/Keys 50%.2.trashinfo").existsAsFile());
    EXPECT_TRUE(trash.getChildFile("files/Keys 50%/a.xml").existsAsFile()) << "the first stays";
}

// Failures leave the item where it is and say so: nothing there, no trash
// that can be made, a trash it cannot reach by a rename.
TEST(DesktopTrash, FailuresLeaveTheItemInPlace)
{
    ScopedTestFolders folders;
    const auto item = folders.root().getChildFile("Presets/Keys");
    EXPECT_FALSE(QXVDesktopTrash::moveToTrash(item)) << "nothing there";

    ASSERT_TRUE(item.getChildFile("a.xml").create());
    // A plain file where the trash folder would be: no trash.
    ASSERT_TRUE(folders.root().getChildFile("data").createDirectory());
    ASSERT_TRUE(trashOf(folders).create());
    EXPECT_FALSE(QXVDesktopTrash::moveToTrash(item));
    EXPECT_TRUE(item.getChildFile("a.xml").existsAsFile());

    // Another file system (/dev/shm when there is one): the rename fails and
    // nothing is copied or deleted.
    const juce::File shm("/dev/shm");
    if (shm.isDirectory() && ::access("/dev/shm", W_OK) == 0)
    {
        const auto other = shm.getNonexistentChildFile("tessaly-trash", "", false);
        EXPECT_FALSE(QXVDesktopTrash::moveIntoTrashFolder(item, other));
        EXPECT_TRUE(item.getChildFile("a.xml").existsAsFile());
        EXPECT_EQ(other.getChildFile("info").getNumberOfChildFiles(juce::File::findFiles), 0)
            << "the info of a failed move is taken back";
        other.deleteRecursively();
    }

    // The replacement sees every move and decides alone.
    std::vector<juce::String> seen;
    auto previous = QXVDesktopTrash::setTrashFunctionForTesting(
        [&seen](const juce::File& f)
        {
            seen.push_back(f.getFullPathName());
            return false;
        });
    EXPECT_FALSE(QXVDesktopTrash::moveToTrash(item));
    QXVDesktopTrash::setTrashFunctionForTesting(std::move(previous));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], item.getFullPathName());
    EXPECT_TRUE(item.isDirectory());
}

// A link is moved as the link: what it points at stays.
TEST(DesktopTrash, ALinkGoesAsTheLink)
{
    ScopedTestFolders folders;
    const auto real = folders.root().getChildFile("Elsewhere");
    ASSERT_TRUE(real.getChildFile("keep.xml").create());
    const auto link = folders.root().getChildFile("Presets/Keys");
    ASSERT_TRUE(link.getParentDirectory().createDirectory());
    ASSERT_TRUE(real.createSymbolicLink(link, false));
    ASSERT_TRUE(QXVDesktopTrash::moveToTrash(link));
    EXPECT_FALSE(link.exists() || link.isSymbolicLink());
    EXPECT_TRUE(real.getChildFile("keep.xml").existsAsFile());
    EXPECT_TRUE(trashOf(folders).getChildFile("files/Keys").isSymbolicLink());
}
