#include "core/QXVSafeXml.h"
#include "managers/files/QXVPresetFiles.h"
#include "support/AllocationCounter.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace tessaly::test;

// The uuid of a preset file is the exact "UUID" attribute of the first child
// of the root named "Meta" in any case; every miss and every refused file
// reads as no uuid.
TEST(PresetFileUuid, IsTheExactAttributeOfTheFirstMetaChildAndEmptyOtherwise)
{
    ScopedTestFolders folders;
    const auto root = folders.root().getChildFile("uuids");
    ASSERT_TRUE(root.createDirectory());
    const auto oversized = root.getChildFile("big.xml");
    {
        const std::string head = "<Tessaly><Meta UUID=\"big\"/>";
        ASSERT_TRUE(oversized.replaceWithText(head));
        // A sparse tail takes the file past the cap without writing it.
        std::filesystem::resize_file(oversized.getFullPathName().toStdString(),
                                     static_cast<std::uintmax_t>(QXVSafeXml::maxPresetBytes) + 1);
    }
    const struct
    {
        const char* label;
        const char* text; // nullptr: no file is written
        juce::String expected;
    } cases[] = {
        {"a missing file", nullptr, ""},
        {"no Meta", "<Tessaly><App_State/></Tessaly>", ""},
        {"Meta without UUID", "<Tessaly><Meta VERSION=\"1\"/></Tessaly>", ""},
        {"Meta not a direct child", "<Tessaly><App_State><Meta UUID=\"deep\"/></App_State></Tessaly>", ""},
        {"Meta", "<Tessaly><Meta UUID=\"u-1\"/></Tessaly>", "u-1"},
        {"META", "<Tessaly><META UUID=\"u-2\"/></Tessaly>", "u-2"},
        {"attribute uuid", "<Tessaly><Meta uuid=\"u-3\"/></Tessaly>", ""},
        {"second Meta has it", "<Tessaly><Meta/><Meta UUID=\"u-4\"/></Tessaly>", ""},
        {"entities decoded, no form check", "<Tessaly><Meta UUID=\"a&amp;b\"/></Tessaly>", "a&b"},
        {"root name not looked at", "<Other><Meta UUID=\"u-5\"/></Other>", "u-5"},
        {"not XML", "this is not xml", ""},
        {"empty file", "", ""},
        {"DOCTYPE", "<!DOCTYPE Tessaly [<!ENTITY e \"x\">]><Tessaly><Meta UUID=\"u-6\"/></Tessaly>", ""},
    };
    int index = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        const auto file = root.getChildFile("case" + juce::String(index++) + ".xml");
        if (c.text != nullptr)
        {
            ASSERT_TRUE(file.replaceWithText(c.text));
        }
        EXPECT_EQ(readPresetFileUuid(file), c.expected);
    }
    EXPECT_EQ(readPresetFileUuid(juce::File()), "") << "an empty path";
    EXPECT_EQ(readPresetFileUuid(root), "") << "a folder";
    EXPECT_EQ(readPresetFileUuid(oversized), "") << "over the preset size cap";
}

// A large preset file (embedded content) is read only as far as its Meta:
// the rescan of a folder holding one costs its head, not its size. Junk of
// that size costs the same; a Meta that comes later is still found.
TEST(PresetFileUuid, LargeFilesAreReadOnlyAsFarAsTheirMeta)
{
    ScopedTestFolders folders;
    const auto root = folders.root().getChildFile("large");
    ASSERT_TRUE(root.createDirectory());
    const std::string filler(size_t(24) << 20, 'A');
    struct Case
    {
        const char* label;
        std::string text;
        juce::String uuid, tags;
        long long maxPeakBytes;
    };
    const Case cases[] = {
        {"Meta first, content after",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Tessaly>\r\n  <Meta UUID=\"big-1\" "
         "PRODUCT_ID=\"tessaly\"\r\n"
         "        TAGS=\"BASS;Favorites;dark\"/>\r\n  <BinaryContent><Sample uuid=\"s\" data=\"" +
             filler + "\"/></BinaryContent>\r\n</Tessaly>\r\n",
         "big-1", "BASS;DARK", 2ll << 20},
        {"Meta with a closing tag",
         "<Tessaly><Meta UUID=\"big-2\" TAGS=\"X\"></Meta><App_State>" + filler + "</App_State></Tessaly>",
         "big-2", "X", 2ll << 20},
        {"no XML at all", filler, "", "", 2ll << 20},
        {"Meta after the content",
         "<Tessaly><App_State a=\"" + filler + "\"/><Meta UUID=\"late\" TAGS=\"Y\"/></Tessaly>", "late", "Y",
         -1},
    };
    int index = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        const auto file = root.getChildFile("large" + juce::String(index++) + ".xml");
        ASSERT_TRUE(file.replaceWithData(c.text.data(), c.text.size()));
        QXVPresetFileMeta meta;
        long long peak = 0;
        {
            ScopedAllocationCount allocations;
            meta = readPresetFileMeta(file);
            peak = allocations.peakBytes();
        }
        EXPECT_EQ(meta.uuid, c.uuid);
        EXPECT_EQ(meta.tags.joinIntoString(";"), c.tags);
        EXPECT_EQ(readPresetFileUuid(file), c.uuid);
        if (c.maxPeakBytes > 0)
        {
            EXPECT_LT(peak, c.maxPeakBytes);
        }
    }
}
