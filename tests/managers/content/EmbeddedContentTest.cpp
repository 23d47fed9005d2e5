// Embedded content items as a preset from elsewhere brings them: names,
// kinds, sizes and Base64 checked before anything would be written.

#include "managers/content/QXVEmbeddedContent.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

#include <cstring>

using tessaly::test::ScopedTestFolders;

namespace
{
// The default uuid is a short text, not a full one. checkItem accepts it, and the tests below
// compare against it.
juce::ValueTree itemOf(const char* type, const juce::String& filename, const juce::String& data,
                       const juce::String& uuid = "3f1c")
{
    juce::ValueTree item(type);
    item.setProperty("uuid", uuid, nullptr);
    item.setProperty("name", "Mine", nullptr);
    item.setProperty("filename", filename, nullptr);
    item.setProperty("data", data, nullptr);
    return item;
}

// Counts log lines that carry both the warning level and the subject, so other warnings do not
// disturb the result. The log keeps growing during a test, so callers compare the count before and
// after a step.
int warnings(const juce::String& log)
{
    int count = 0;
    for (const auto& line : juce::StringArray::fromLines(log))
        count += line.contains("[WARN ]") && line.contains("Embedded content") ? 1 : 0;
    return count;
}
} // namespace

TEST(EmbeddedContent, EncodesAsRfc4648WithPadding)
{
    // The standard's own test vectors.
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    // Each pair is checked in both directions. The first pair shows that decode accepts an empty
    // text as zero bytes; refusing an item without data is left to checkItem.
    for (const auto& [plain, encoded] : vectors)
    {
        EXPECT_EQ(QXVEmbeddedContent::encode(plain, std::strlen(plain)), juce::String(encoded)) << plain;
        juce::MemoryBlock decoded;
        EXPECT_TRUE(QXVEmbeddedContent::decode(encoded, decoded));
        EXPECT_EQ(decoded.toString(), juce::String(plain));
    }
    // The 24 bits split into 111110, 111111, 111111 and 111110, which are 62, 63, 63 and 62. Those
    // two values are where the alphabets differ: + and / here, - and _ in the URL-safe one.
    const unsigned char high[] = {0xfb, 0xff, 0xfe};
    EXPECT_EQ(QXVEmbeddedContent::encode(high, 3), "+//+") << "the standard alphabet, not the URL-safe one";
}

// An accepted name comes back unchanged, and upper case in the extension does not matter. The last
// extension decides, so x.rz_table.exe is refused, and an extension with nothing before it is no
// name. A backslash is refused too, although it does not separate folders on every platform.
TEST(EmbeddedContent, FileNamesMustBePlainNamesOfContentKinds)
{
    const std::pair<const char*, bool> names[] = {
        {"Saw.rz_table", true},     {"Bass Loop.rz_wav", true},
        {"take.rz_mp3", true},      {"kick.wav", true},
        {"pad.AIFF", true},         {"../x.rz_table", false},
        {"/tmp/x.rz_table", false}, {"a/b.rz_wav", false},
        {"a\\b.rz_wav", false},     {"", false},
        {"x.exe", false},           {".rz_table", false},
        {"noextension", false},     {"x..rz_table", false},
        {"tab\t.wav", false},       {"x.rz_table.exe", false},
    };
    for (const auto& [name, kept] : names)
    {
        const auto checked = QXVEmbeddedContent::checkFileName(name);
        EXPECT_EQ(checked.has_value(), kept) << name;
        // EXPECT does not stop the test, so without this check a wrongly refused name would lead
        // to reading an empty optional.
        if (checked)
        {
            EXPECT_EQ(*checked, juce::String(name));
        }
    }
}

TEST(EmbeddedContent, RejectedItemsAreSkippedWithAWarning)
{
    ScopedTestFolders folders;
    const auto folder = folders.root().getChildFile("Bundled Content");
    const auto good = QXVEmbeddedContent::encode("wave", 4);

    struct Case
    {
        const char* label;
        juce::ValueTree item;
        bool kept;
    };
    // Each refused row changes one field of an accepted one, so the refusal can be traced to that
    // field. The cut text has five characters, which cannot be whole groups of four.
    const Case cases[] = {
        {"a plain name", itemOf("Wavetable", "Saw.rz_table", good), true},
        {"a sample", itemOf("Sample", "kick.rz_wav", good), true},
        {"a parent step", itemOf("Wavetable", "../x.rz_table", good), false},
        {"an absolute path", itemOf("Wavetable", "/etc/x.rz_table", good), false},
        {"a sub-folder", itemOf("Sample", "a/b.rz_wav", good), false},
        {"no name", itemOf("Sample", "", good), false},
        {"a program", itemOf("Sample", "x.exe", good), false},
        {"bad Base64", itemOf("Wavetable", "Saw.rz_table", "not*base64"), false},
        {"cut Base64", itemOf("Wavetable", "Saw.rz_table", "Zm9vY"), false},
        {"no data", itemOf("Wavetable", "Saw.rz_table", ""), false},
        {"no uuid", itemOf("Wavetable", "Saw.rz_table", good, ""), false},
        {"another kind", itemOf("Preset", "Saw.rz_table", good), false},
    };
    for (const auto& c : cases)
    {
        // The difference shows that a refused item logs exactly one warning and an accepted one
        // logs none.
        const int before = warnings(ScopedTestFolders::readLog());
        const auto item = QXVEmbeddedContent::checkItem(c.item, folder);
        EXPECT_EQ(item.has_value(), c.kept) << c.label;
        EXPECT_EQ(warnings(ScopedTestFolders::readLog()) - before, c.kept ? 0 : 1) << c.label;
        if (item)
        {
            // The target has to lie directly in the folder. A name that led up or down the tree
            // would give another parent here.
            EXPECT_EQ(item->target.getParentDirectory(), folder) << c.label;
            EXPECT_EQ(item->target.getFileName(), item->filename) << c.label;
            EXPECT_EQ(item->data.toString(), "wave") << c.label;
            EXPECT_EQ(item->uuid, "3f1c");
            EXPECT_EQ(item->name, "Mine");
        }
    }
}

TEST(EmbeddedContent, OversizeDataIsSkippedBeforeAndAfterDecoding)
{
    ScopedTestFolders folders;
    const auto folder = folders.root();
    // 1000 bytes become 334 groups of four, or 1336 characters. 900 bytes would need just 1200, so
    // that limit can refuse the text before decoding, while 999 is missed by a single decoded
    // byte.
    juce::MemoryBlock bytes(1000, true);
    const auto data = QXVEmbeddedContent::encode(bytes.getData(), bytes.getSize());
    const auto item = itemOf("Sample", "long.rz_wav", data);

    EXPECT_TRUE(QXVEmbeddedContent::checkItem(item, folder, 1000).has_value());
    EXPECT_FALSE(QXVEmbeddedContent::checkItem(item, folder, 999).has_value()) << "decoded size";
    EXPECT_FALSE(QXVEmbeddedContent::checkItem(item, folder, 900).has_value()) << "text length";
    EXPECT_TRUE(ScopedTestFolders::readLog().contains("larger than 999 bytes"));
}

// The limit counts the items looked at, not those accepted. Of eleven items, t0 to t7 are read and
// t2 is refused, which leaves seven; t8 does not move up into the free place, and the other three
// are reported in one line.
TEST(EmbeddedContent, AnImportTakesAtMostEightItems)
{
    ScopedTestFolders folders;
    juce::ValueTree bundle(QXVEmbeddedContent::binaryContentType);
    for (int i = 0; i < 11; ++i)
        bundle.appendChild(itemOf("Wavetable", "t" + juce::String(i) + ".rz_table",
                                  QXVEmbeddedContent::encode("x", 1), "u" + juce::String(i)),
                           nullptr);
    // getChild returns a handle to the shared node, so this changes the item inside the bundle.
    bundle.getChild(2).setProperty("filename", "../up.rz_table", nullptr);

    const auto items = QXVEmbeddedContent::readItems(bundle, folders.root());
    // ASSERT, because front and back on an empty vector are undefined.
    ASSERT_EQ(items.size(), 7u) << "eight looked at, one of them rejected";
    EXPECT_EQ(items.front().filename, "t0.rz_table");
    EXPECT_EQ(items.back().filename, "t7.rz_table");
    EXPECT_TRUE(ScopedTestFolders::readLog().contains("3 items past the first 8 skipped"));
}

TEST(EmbeddedContent, TheBundleChildIsFoundOrMadeOnce)
{
    juce::ValueTree root("Tessaly");
    EXPECT_FALSE(QXVEmbeddedContent::getOrCreateBundle({}).isValid());
    auto bundle = QXVEmbeddedContent::getOrCreateBundle(root);
    EXPECT_TRUE(bundle.hasType("BinaryContent"));
    bundle.appendChild(itemOf("Sample", "a.wav", "YQ==", "seen"), nullptr);
    // ValueTree compares identity, not content, so this shows that the second call returned the
    // same node and not an equal copy.
    EXPECT_EQ(QXVEmbeddedContent::getOrCreateBundle(root), bundle);
    EXPECT_EQ(root.getNumChildren(), 1);
    EXPECT_TRUE(QXVEmbeddedContent::containsUuid(bundle, "seen"));
    EXPECT_FALSE(QXVEmbeddedContent::containsUuid(bundle, "other"));
}
