// The one way in for XML from outside: declarations refused before the
// framework's parser sees them, nesting and size limits, text elements dropped.

#include "core/QXVSafeXml.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using tessaly::test::ScopedTestFolders;

namespace
{
// Builds one element inside the other, depth levels in all: nested(2) opens e0 and e1, then closes
// them in reverse.
juce::String nested(int depth)
{
    juce::String text;
    for (int i = 0; i < depth; ++i)
        text << "<e" << i << ">";
    for (int i = depth; --i >= 0;)
        text << "</e" << i << ">";
    return text;
}

// The view borrows the string's bytes and is valid only as long as that string lives.
std::string_view view(const juce::String& text)
{
    return {text.toRawUTF8(), text.getNumBytesAsUTF8()};
}
} // namespace

TEST(SafeXml, RefusesEveryDeclarationAndExpandsNothing)
{
    const struct
    {
        const char* name;
        const char* text;
    } cases[] = {
        {"billion laughs", "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\"><!ENTITY lol2 "
                           "\"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">]><lolz>&lol2;</lolz>"},
        {"doctype without header", "<!DOCTYPE a><a/>"},
        {"entity declaration inside", "<a><!ENTITY x \"y\"><b/></a>"},
        {"lower-case doctype", "<!doctype a><a/>"},
        {"doctype after a comment", "<!-- c --><!DOCTYPE a><a/>"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        juce::String reason;
        EXPECT_EQ(QXVSafeXml::parse(juce::String(c.text), QXVSafeXml::maxPresetBytes, &reason), nullptr);
        // The reason has to name the declaration; a null result alone could also come from an
        // ordinary parse error.
        EXPECT_TRUE(reason.contains("declaration")) << reason;
    }
}

TEST(SafeXml, ASystemEntityNamingALocalFileReadsNothing)
{
    ScopedTestFolders folders;
    folders.root().createDirectory();
    const auto secret = folders.root().getChildFile("secret.txt");
    // The file exists and has content, so an entity that did get expanded would have something to
    // show.
    secret.replaceWithText("TOP-SECRET");
    const auto preset = folders.root().getChildFile("x.xml");
    preset.replaceWithText("<?xml version=\"1.0\"?><!DOCTYPE p [<!ENTITY s SYSTEM \"" +
                           secret.getFullPathName() + "\">]><p a=\"&s;\">&s;</p>");

    juce::String reason;
    EXPECT_EQ(QXVSafeXml::parseFile(preset, QXVSafeXml::maxPresetBytes, &reason), nullptr);
    EXPECT_FALSE(QXVSafeXml::parseFileTree(preset, QXVSafeXml::maxPresetBytes).isValid());
    EXPECT_TRUE(reason.contains("declaration")) << reason;
}

TEST(SafeXml, NestingIsLimitedTo64Levels)
{
    // The root counts as level 1, so e0 to e63 just fit and e64 is one too deep.
    EXPECT_NE(QXVSafeXml::parse(nested(64), QXVSafeXml::maxPresetBytes), nullptr);
    juce::String reason;
    EXPECT_EQ(QXVSafeXml::parse(nested(65), QXVSafeXml::maxPresetBytes, &reason), nullptr);
    EXPECT_TRUE(reason.contains("64")) << reason;
    // Self-closing elements count as a level of their own.
    EXPECT_EQ(QXVSafeXml::parse(nested(64).replace("<e63></e63>", "<e63><last/></e63>"),
                                QXVSafeXml::maxPresetBytes),
              nullptr);
    // Siblings do not add up.
    juce::String wide("<r>");
    // The document holds 2001 elements but is only three levels deep, so closing an element has to
    // lower the count again.
    for (int i = 0; i < 1000; ++i)
        wide << "<c a=\"" << i << "\"><d/></c>";
    wide << "</r>";
    EXPECT_NE(QXVSafeXml::parse(wide, QXVSafeXml::maxPresetBytes), nullptr);
}

TEST(SafeXml, MarkupInsideCommentsSectionsAndValuesIsText)
{
    // Each of these looks like markup but sits in a comment, a quoted value, a CDATA section or a
    // processing instruction. Finding c at the end shows that parsing carries on correctly after
    // them.
    const char* text = "<?xml version=\"1.0\"?><!-- <!DOCTYPE in a comment> --><r a=\"x > y\" b='<q'>"
                       "<![CDATA[<!ENTITY not one><<<]]><?pi <!DOCTYPE?><c/></r>";
    auto xml = QXVSafeXml::parse(juce::String(text), QXVSafeXml::maxPresetBytes);
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getStringAttribute("a"), "x > y");
    EXPECT_EQ(xml->getStringAttribute("b"), "<q");
    EXPECT_NE(xml->getChildByName("c"), nullptr);
}

TEST(SafeXml, UnclosedMarkupAndNoXmlAreRefused)
{
    // The first four leave a comment, a CDATA section, a quoted value and a processing instruction
    // open; the rest are an empty text, plain words and tags that do not match.
    for (const char* text :
         {"<a><!-- open", "<a><![CDATA[ open", "<a b=\"open></a>", "<?pi", "", "not xml", "<a><b></a>"})
    {
        SCOPED_TRACE(text);
        EXPECT_EQ(QXVSafeXml::parse(juce::String(text), QXVSafeXml::maxPresetBytes), nullptr);
    }
}

TEST(SafeXml, SizeCapsRefuseBeforeReading)
{
    const juce::String small("<a b=\"1\"/>");
    // The cap is inclusive: these 10 bytes pass with a cap of 10 and are refused with 9.
    EXPECT_NE(QXVSafeXml::parse(view(small), static_cast<std::size_t>(small.getNumBytesAsUTF8())), nullptr);
    juce::String reason;
    EXPECT_EQ(
        QXVSafeXml::parse(view(small), static_cast<std::size_t>(small.getNumBytesAsUTF8()) - 1, &reason),
        nullptr);
    EXPECT_TRUE(reason.contains("larger than")) << reason;

    // A sparse file one byte over the preset cap is refused by its size.
    ScopedTestFolders folders;
    folders.root().createDirectory();
    const auto huge = folders.root().getChildFile("huge.xml");
    const int fd = ::open(huge.getFullPathName().toRawUTF8(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(QXVSafeXml::maxPresetBytes) + 1), 0);
    ::close(fd);
    EXPECT_EQ(QXVSafeXml::parseFile(huge, QXVSafeXml::maxPresetBytes, &reason), nullptr);
    EXPECT_TRUE(reason.contains("larger than")) << reason;

    juce::String text;
    // This holds only while maxFavoritesBytes is smaller than the size of this file.
    EXPECT_FALSE(QXVSafeXml::readTextFile(huge, QXVSafeXml::maxFavoritesBytes, text, &reason));
    EXPECT_TRUE(text.isEmpty());
}

TEST(SafeXml, TreesLeaveTextOut)
{
    // The temporary string dies at the end of this statement, so the tree checked below cannot
    // rely on the view.
    const auto tree = QXVSafeXml::parseTree(view(juce::String("<r a=\"1\">text<c b=\"2\">more</c></r>")),
                                            QXVSafeXml::maxPresetBytes);
    ASSERT_TRUE(tree.isValid());
    EXPECT_EQ(tree.getNumChildren(), 1);
    EXPECT_EQ(tree.getChild(0).getType().toString(), "c");
    EXPECT_EQ(tree.getChild(0)["b"].toString(), "2");
    EXPECT_EQ(tree.getChild(0).getNumChildren(), 0);
}

TEST(SafeXml, IllFormedUtf8AndZeroBytesDoNotStopTheChecks)
{
    // The length is given because a plain literal would end at the zero byte, leaving just the
    // valid element. 24 covers the 10 bytes of the element, the zero, the 12 of the declaration
    // and the literal's own closing zero.
    const std::string withZero("<a b=\"1\"/>\0<!DOCTYPE x>", 24);
    EXPECT_EQ(QXVSafeXml::parse(std::string_view(withZero), QXVSafeXml::maxPresetBytes), nullptr)
        << "the checks see every byte";
    // Neither 0xff nor 0xfe can occur in UTF-8; each becomes one U+FFFD, whose three bytes are ef
    // bf bd, so two are expected.
    const std::string badUtf8("<a b=\"\xff\xfe\"/>");
    auto xml = QXVSafeXml::parse(std::string_view(badUtf8), QXVSafeXml::maxPresetBytes);
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getStringAttribute("b"), juce::String(juce::CharPointer_UTF8("\xef\xbf\xbd\xef\xbf\xbd")));
}

TEST(SafeXml, AReferenceToCharacterZeroReadsAsTheReplacementCharacter)
{
    // Decimal and hexadecimal spellings of the same reference. A real zero character would end the
    // juce::String, cutting the value to "/x".
    for (const char* reference : {"&#0;", "&#00;", "&#x0;", "&#X00;"})
    {
        SCOPED_TRACE(reference);
        auto xml = QXVSafeXml::parse("<a p=\"/x" + juce::String(reference) + "y\" q=\"&#65;&#x42;\"/>",
                                     QXVSafeXml::maxPresetBytes);
        ASSERT_NE(xml, nullptr);
        EXPECT_EQ(xml->getStringAttribute("p"), "/x" + juce::String::charToString(0xfffd) + "y");
        EXPECT_EQ(xml->getStringAttribute("q"), "AB") << "other references are left alone";
    }
}
