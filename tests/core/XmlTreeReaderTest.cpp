// The direct XML-to-tree reader gives the tree the framework's parser and
// ValueTree::fromXml give, for the forms it reads, and refuses (an invalid
// tree, so that the caller takes the usual path) every form it leaves alone.

#include "TessalyAudioProcessor.h"
#include "core/QXVSafeXml.h"
#include "core/QXVStateBlob.h"
#include "core/QXVXmlTreeReader.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace tessaly::test;

namespace
{
juce::ValueTree usualTree(const std::string& text)
{
    return QXVSafeXml::parseTree(text, QXVSafeXml::maxPresetBytes);
}

juce::ValueTree directTree(const std::string& text)
{
    return QXVXmlTreeReader::read(text);
}
} // namespace

TEST(XmlTreeReader, ReadsWhatTheUsualPathReads)
{
    const std::vector<std::string> texts = {
        "<a/>",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a x=\"1\" y='two'/>",
        "<!-- first --><a><b p=\"&amp;&lt;&gt;&quot;&apos;\"/><c q=\"&#65;&#x42;&#xe9;&#0;\"></c></a>",
        "<a>text that a tree drops<b/>more <![CDATA[<c/>]]><?pi x?><!-- <d/> --></a>",
        "<a v=\"caf\xc3\xa9 \xff broken\" w=\"line\nbreak\ttab\"><b/><b/><b x=\"\"/></a>",
        "<a>\n  <b>\n    <c k=\"v\"/>\n  </b>\n</a>\ntrailing text",
        "<A_b.c-d x:y=\"1\"/>",
    };
    for (const auto& text : texts)
    {
        SCOPED_TRACE(text);
        const auto usual = usualTree(text);
        const auto direct = directTree(text);
        ASSERT_TRUE(usual.isValid());
        ASSERT_TRUE(direct.isValid());
        EXPECT_TRUE(direct.isEquivalentTo(usual)) << direct.toXmlString() << "\n" << usual.toXmlString();
    }
}

TEST(XmlTreeReader, TheEnginesStateReadsAsTheUsualPathReadsIt)
{
    ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    juce::MemoryBlock blob;
    processor.getStateInformation(blob);
    std::string inflated;
    const std::string text(
        QXVStateBlob::text(blob.getData(), blob.getSize(), blob.getSize() * 100, inflated));
    ASSERT_FALSE(text.empty());
    const auto direct = directTree(text);
    ASSERT_TRUE(direct.isValid());
    EXPECT_TRUE(direct.isEquivalentTo(usualTree(text)));
    // Read twice: the names this thread pooled give the same tree.
    EXPECT_TRUE(directTree(text).isEquivalentTo(direct));
}

TEST(XmlTreeReader, LeavesEveryOtherFormToTheUsualPath)
{
    const std::vector<std::string> texts = {
        "",
        "text before <a/>",
        "<a x=\"&AMP;\"/>",       // entities in upper case
        "<a x=\"&nbsp;\"/>",      // an entity no declaration defines
        "<a x=\"&#xD800;\"/>",    // a reference to no character
        "<a x=\"&#1114112;\"/>",  // beyond U+10FFFF
        "<a x=\"&#12a;\"/>",      // not a number
        "<a x=\"& \"/>",          // no end to the reference
        "<a x=\"1\" x=\"2\"/>",   // a duplicate attribute
        "<a base64:x=\"AAAA\"/>", // binary data
        "<a><b></c></a>",         // an end tag that closes another element
        "<a><b>",                 // unclosed
        "<a x=1/>",               // a value without quotes
        "<a x/>",                 // an attribute without a value
        "<a><!-- unclosed </a>",
        "<!DOCTYPE a><a/>",
    };
    for (const auto& text : texts)
    {
        SCOPED_TRACE(text);
        EXPECT_FALSE(directTree(text).isValid());
    }
}

// The reader is the only check a host's state gets: whatever the checked
// parse refuses, it refuses too.
TEST(XmlTreeReader, RefusesEveryTextTheCheckedParseRefuses)
{
    std::string deep;
    for (int i = 0; i <= QXVSafeXml::maxDepth; ++i)
        deep += "<d>";
    for (int i = 0; i <= QXVSafeXml::maxDepth; ++i)
        deep += "</d>";
    const std::vector<std::string> texts = {
        "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>",
        "<a/><!DOCTYPE b>",              // a declaration after the document element
        "<a/><!-- unclosed",             // an unclosed comment after it
        "<a/><?pi unclosed",             // an unclosed instruction after it
        "<a/></b x=\"1\">",              // a malformed tag after it
        "<a x=\"1\"y=\"2\"/>",           // attributes without white space between
        "<a><b x=\"1\"y=\"2\"></b></a>", // the same further in
        "<a><![CDATA[ unclosed</a>",
        "<a><!ELEMENT b></a>",
        deep, // one level more than the checked parse allows
    };
    for (const auto& text : texts)
    {
        SCOPED_TRACE(text.substr(0, 60));
        ASSERT_FALSE(QXVSafeXml::checkText(text, QXVSafeXml::maxPresetBytes).isEmpty());
        EXPECT_FALSE(directTree(text).isValid());
        QXVXmlTreeReader::Reuse reuse("a");
        EXPECT_FALSE(QXVXmlTreeReader::read(text, &reuse).isValid());
    }
    // As deep as it allows reads.
    const auto allowed = deep.substr(3, deep.size() - 7);
    EXPECT_TRUE(QXVSafeXml::checkText(allowed, QXVSafeXml::maxPresetBytes).isEmpty());
    EXPECT_TRUE(directTree(allowed).isValid());
}

TEST(XmlTreeReader, TheTextEndsAtANulByte)
{
    const std::string text("<a x=\"1\"/>\0<b/>", 15);
    const auto tree = directTree(text);
    ASSERT_TRUE(tree.isValid());
    EXPECT_EQ(tree.getType().toString(), "a");
    EXPECT_FALSE(directTree(std::string("<a x=\"1\0\"/>", 11)).isValid());
}

// A reader that keeps what it read gives, for every text in turn, the tree a
// plain read gives: an element the same as before is taken from the last
// read, one that differs (in a value, a child, its place) is read anew, and a
// change made to a tree it gave out is never given out again as that text's.
TEST(XmlTreeReader, AReadThatKeepsTheLastReadGivesWhatAPlainReadGives)
{
    struct Case
    {
        const char* name;
        std::string text;
        // Run on the tree just read, before the next text.
        std::function<void(juce::ValueTree&)> change;
        bool refused = false;
    };
    const auto state = [](const std::string& parameters, const std::string& nodes)
    {
        return "<S><Meta v=\"1\"/><App><P>" + parameters + "</P><N>" + nodes +
               "</N></App><Other><P><x a=\"1\"/></P></Other></S>";
    };
    const std::string a = "<a u=\"0.5\"/>", b = "<b u=\"0.25\"/>", c = "<c u=\"1\"/>";
    const std::string node = "<n1 k=\"1\"><Curve><p x=\"0\"/><p x=\"1\"/></Curve></n1>";
    const std::string nodeChanged = "<n1 k=\"1\"><Curve><p x=\"0\"/><p x=\"0.5\"/></Curve></n1>";
    std::string deepNode = "<n1>";
    for (int i = 4; i <= QXVSafeXml::maxDepth; ++i)
        deepNode += "<q>";
    for (int i = 4; i <= QXVSafeXml::maxDepth; ++i)
        deepNode += "</q>";
    deepNode += "</n1>";
    const std::vector<Case> cases = {
        {"first", state(a + b + c, node), {}},
        {"the same again", state(a + b + c, node), {}},
        {"one value differs", state(a + "<b u=\"0.75\"/>" + c, node), {}},
        {"a grandchild differs", state(a + b + c, nodeChanged), {}},
        {"back", state(a + b + c, node), {}},
        {"an element more", state(a + b + c + "<d u=\"0\"/>", node), {}},
        {"an element fewer, the others moved up", state(b + c, node), {}},
        {"a tree given out is changed", state(b + c, node),
         [](juce::ValueTree& tree)
         { tree.getChildWithName("App").getChildWithName("P").getChild(0).setProperty("u", "9", nullptr); }},
        {"after the change", state(b + c, node), {}},
        {"a grandchild given out is changed", state(b + c, node),
         [](juce::ValueTree& tree) {
             tree.getChildWithName("App").getChildWithName("N").getChild(0).getChild(0).removeChild(0,
                                                                                                    nullptr);
         }},
        {"after that change", state(b + c, node), {}},
        {"a section's own value", "<S><App><P w=\"2\">" + a + b + "</P></App></S>", {}},
        {"sections in another order", "<S><App><N>" + node + "</N><P>" + a + b + "</P></App></S>", {}},
        {"no reuse parent", "<S><Meta v=\"1\"/></S>", {}},
        {"refused text", "<S><App><P>" + a + "<b></c></P></App></S>", {}, true},
        {"after a refused text", state(a + b + c, node), {}},
        // Only what differs from the last read is read, and it is checked as a whole text would be.
        {"a differing element with a declaration",
         state(a + "<b u=\"0.25\"><!DOCTYPE x></b>" + c, node),
         {},
         true},
        {"a differing element nested too deep", state(a + b + c, deepNode), {}, true},
        {"a differing element without white space", state(a + "<b u=\"1\"v=\"2\"/>" + c, node), {}, true},
        {"a declaration after the document", state(a + b + c, node) + "<!DOCTYPE x>", {}, true},
        {"after those", state(a + b + c, node), {}},
    };
    QXVXmlTreeReader::Reuse reuse("App");
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.name);
        auto kept = QXVXmlTreeReader::read(test.text, &reuse);
        const auto plain = directTree(test.text);
        ASSERT_EQ(kept.isValid(), plain.isValid());
        EXPECT_NE(plain.isValid(), test.refused);
        if (!plain.isValid())
            continue;
        EXPECT_TRUE(kept.isEquivalentTo(plain)) << kept.toXmlString() << "\n" << plain.toXmlString();
        if (test.change)
            test.change(kept);
    }
}
