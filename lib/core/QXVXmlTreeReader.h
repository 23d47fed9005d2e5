#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// XML text straight to a tree, for large states read often (a host's
// restores): no XML element objects in between, the names pooled through a
// cache of the process (one text is read at a time). Only the plain form this system writes is read here:
// elements, attributes in quotes, the five named entities and character references, comments, processing
// instructions, CDATA sections and text between elements (which a tree cannot hold and so drops). Anything
// else (an unknown or upper-case entity, a reference to no character, a duplicate attribute, an attribute
// naming binary data, an end tag that closes another element) makes it return an invalid tree, and the caller
// reads the text the usual way. It refuses, as it reads, every text QXVSafeXml::checkText refuses (a
// declaration, nesting beyond QXVSafeXml::maxDepth, a malformed tag, markup after the document element
// other than comments and processing instructions), so outside text needs no check before it but of its
// size; and an element taken from the last read is the text read and checked then. The text ends at its size
// or a NUL byte; ill-formed UTF-8 in a value becomes U+FFFD.
namespace QXVXmlTreeReader
{
// What one read leaves for the next read of a text much like it (a host's
// restores of states of one graph): the text, and the trees of the elements
// two levels under the named child of the document element (a state's
// parameters, node states and connections, one tree each). The next read takes
// each such element whose text is byte for byte the one at the same place
// before as the tree read then, instead of reading it again, and a section
// whose start tag is the same is the section tree read then, its differing
// children replaced in place. Those trees are shared with the reader's caller:
// any change the caller makes to them (heard through the sections) makes it
// forget them all, so a tree it gives out is always its text's; and the next
// read changes the sections of the tree this one gave, so the caller keeps
// none past the next read. One thread at a time.
class Reuse : private juce::ValueTree::Listener
{
public:
    explicit Reuse(std::string parentName);
    ~Reuse() override;
    void forget();
    bool isEmpty() const noexcept { return sections.empty(); }

    struct Entry
    {
        std::size_t offset = 0, length = 0;
        juce::ValueTree tree;
    };
    struct Section
    {
        std::size_t offset = 0, startTagLength = 0;
        juce::ValueTree tree;
        std::vector<Entry> children;
    };

private:
    friend juce::ValueTree read(std::string_view, Reuse*);
    void valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier&) override { changed = true; }
    void valueTreeChildAdded(juce::ValueTree&, juce::ValueTree&) override { changed = true; }
    void valueTreeChildRemoved(juce::ValueTree&, juce::ValueTree&, int) override { changed = true; }
    void valueTreeChildOrderChanged(juce::ValueTree&, int, int) override { changed = true; }
    void valueTreeRedirected(juce::ValueTree&) override { changed = true; }
    // A parent's own parent going (the document freed) changes no text.
    void valueTreeParentChanged(juce::ValueTree&) override {}

    const std::string parentName;
    std::string text;
    std::vector<Section> sections;
    // Each on the heap: a tree's listeners belong to that very ValueTree object.
    std::vector<std::unique_ptr<juce::ValueTree>> parents;
    bool changed = false;
};

// With `reuse`, the elements found unchanged are taken from it and it keeps
// this text's for the next read (it is emptied when the text is not read here).
juce::ValueTree read(std::string_view checkedUtf8, Reuse* reuse = nullptr);
} // namespace QXVXmlTreeReader
