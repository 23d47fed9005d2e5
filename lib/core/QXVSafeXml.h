#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>
#include <memory>
#include <string_view>

// The one way in for XML from outside (presets, plug-in states, sub-presets,
// the favourites file). A text is checked before the framework's parser sees
// it: any markup declaration ("<!DOCTYPE", "<!ENTITY" and the like) is
// refused, so no entity is defined, expanded or read from a file; elements may
// nest at most maxDepth levels (the parser and ValueTree::fromXml recurse per
// level); element and attribute names must be ASCII names as this system
// writes them and every tag well formed (the framework asserts on bad names);
// a text over its size cap is refused unread. The parser is always
// given text, never a file, so it has nothing to resolve names against.
namespace QXVSafeXml
{
inline constexpr std::size_t maxPresetBytes = std::size_t(256) << 20;   // presets and plug-in states
inline constexpr std::size_t maxSubPresetBytes = std::size_t(16) << 20; // sub-presets
inline constexpr std::size_t maxFavoritesBytes = std::size_t(1) << 20;  // the favourites file
inline constexpr int maxDepth = 64;

// Why UTF-8 text would be refused (size, a declaration, nesting, an unclosed
// comment, section or tag); empty when it may be parsed.
juce::String checkText(std::string_view utf8, std::size_t maxBytes);

// The document element of checked text; null when the text was refused or does
// not parse, with the reason in `reason` when given.
std::unique_ptr<juce::XmlElement> parse(std::string_view utf8, std::size_t maxBytes,
                                        juce::String* reason = nullptr);
std::unique_ptr<juce::XmlElement> parse(const juce::String& text, std::size_t maxBytes,
                                        juce::String* reason = nullptr);

// A file's text, read only when the file is no larger than maxBytes (a
// regular file, links followed as the framework does); false with a reason.
bool readTextFile(const juce::File& file, std::size_t maxBytes, juce::String& text, juce::String* reason);

// A file parsed as above.
std::unique_ptr<juce::XmlElement> parseFile(const juce::File& file, std::size_t maxBytes,
                                            juce::String* reason = nullptr);

// A parsed element as a tree, its text elements (which a tree cannot hold)
// removed first; the element must come from parse (its depth is bounded).
juce::ValueTree toValueTree(juce::XmlElement& element);

// The document element as a tree; invalid when refused or unparsable.
juce::ValueTree parseTree(std::string_view utf8, std::size_t maxBytes, juce::String* reason = nullptr);
juce::ValueTree parseFileTree(const juce::File& file, std::size_t maxBytes, juce::String* reason = nullptr);
} // namespace QXVSafeXml
