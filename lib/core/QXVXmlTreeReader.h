#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <string_view>

// XML text straight to a tree, for large states read often (a host's
// restores): no XML element objects in between, the names pooled through a
// cache of the process (one text is read at a time). Only the plain form this system writes is read here:
// elements, attributes in quotes, the five named entities and character references, comments, processing
// instructions, CDATA sections and text between elements (which a tree cannot hold and so drops). Anything
// else (an unknown or upper-case entity, a reference to no character, a duplicate attribute, an attribute
// naming binary data, an end tag that closes another element) makes it return an invalid tree, and the caller
// reads the text the usual way. The text must have passed QXVSafeXml::checkText (its depth is bounded), and
// ends at its size or a NUL byte; ill-formed UTF-8 in a value becomes U+FFFD.
namespace QXVXmlTreeReader
{
juce::ValueTree read(std::string_view checkedUtf8);
} // namespace QXVXmlTreeReader
