#include "core/QXVSafeXml.h"
#include "managers/presets/QXVPresetFiles.h"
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
