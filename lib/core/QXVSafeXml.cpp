/*
 * Screens XML text with a small scanner before the framework's parser sees it, then turns the
 * result into elements or trees. The file functions read a bounded number of bytes and pass them
 * to the same parse as text in memory, which runs checkText, replaces references to character 0
 * and only then builds the document. The tree functions go through parse as well, so the nesting
 * limit also bounds their recursion. A failure gives a null element, an invalid tree or false, and
 * the reason is written only when the caller supplied a string for it.
 */
#include "QXVSafeXml.h"

#include "core/QXVUtf8.h"
#include "core/QXVXmlNames.h"

#include <cstring>

namespace QXVSafeXml
{
namespace
{
// The position must not exceed the text's size, or the unsigned subtraction would wrap; the size
// test also keeps a prefix cut off by the end of the text from matching.
bool startsWith(std::string_view text, std::size_t at, std::string_view prefix) noexcept
{
    return text.size() - at >= prefix.size() && text.compare(at, prefix.size(), prefix) == 0;
}

using QXVXmlNames::isNameBody;
using QXVXmlNames::isNameStart;
using QXVXmlNames::isSpace;

// Reads a name at i (ASCII, as every name this system writes); false when there is none.
bool readName(std::string_view text, std::size_t& i) noexcept
{
    if (i >= text.size() || !isNameStart(text[i]))
        return false;
    while (i < text.size() && isNameBody(text[i]))
        ++i;
    return true;
}

void skipSpace(std::string_view text, std::size_t& i) noexcept
{
    while (i < text.size() && isSpace(text[i]))
        ++i;
}

// Reads a tag from its '<' to just past its '>': a start tag with its name
// and its attributes (name, '=', a quoted value), or an end tag with its name.
// npos when it is not well formed; selfClosing tells a start tag that ends in "/>".
std::size_t readTag(std::string_view text, std::size_t at, bool closing, bool& selfClosing) noexcept
{
    constexpr auto npos = std::string_view::npos;
    std::size_t i = at + (closing ? 2 : 1);
    if (!readName(text, i))
        return npos;
    for (;;)
    {
        // Remembered so that an attribute can be required to follow white space: in a="1"b="2"
        // nothing separates the second name, and the tag is refused.
        const std::size_t beforeSpace = i;
        skipSpace(text, i);
        if (i >= text.size())
            return npos;
        if (text[i] == '>')
        {
            selfClosing = false;
            return i + 1;
        }
        if (!closing && text[i] == '/' && i + 1 < text.size() && text[i + 1] == '>')
        {
            selfClosing = true;
            return i + 2;
        }
        // An attribute: a name after white space, '=', a quoted value.
        if (closing || i == beforeSpace || !readName(text, i))
            return npos;
        skipSpace(text, i);
        if (i >= text.size() || text[i] != '=')
            return npos;
        ++i;
        skipSpace(text, i);
        if (i >= text.size() || (text[i] != '"' && text[i] != '\''))
            return npos;
        // Searches for the same quote that opened the value, so the other quote, '<' and '>' may
        // all stand inside it without ending the tag.
        const auto end = text.find(text[i], i + 1);
        if (end == npos)
            return npos;
        i = end + 1;
    }
}

std::size_t skipPast(std::string_view text, std::size_t from, std::string_view end) noexcept
{
    const auto found = text.find(end, from);
    return found == std::string_view::npos ? found : found + end.size();
}

void setReason(juce::String* reason, const juce::String& text)
{
    if (reason != nullptr)
        *reason = text;
}
} // namespace

// Scans once from '<' to '<' and returns the first reason to refuse. Names of start and end tags
// are not compared, nor is it checked that every element is closed; text that passes may still
// fail in the parser.
juce::String checkText(std::string_view text, std::size_t maxBytes)
{
    if (text.size() > maxBytes)
        return "larger than " + juce::String(static_cast<juce::int64>(maxBytes)) + " bytes";

    int depth = 0;
    std::size_t i = 0;
    while (i < text.size())
    {
        const void* next = std::memchr(text.data() + i, '<', text.size() - i);
        if (next == nullptr)
            break;
        i = static_cast<std::size_t>(static_cast<const char*>(next) - text.data());

        // Comments and CDATA come before the general "<!" test because they begin with it too;
        // tested later, they would be refused as declarations. Their contents are skipped whole,
        // so tags inside them do not count towards the depth.
        if (startsWith(text, i, "<!--"))
        {
            // The search starts after the opening four characters, so the dashes of "<!-->" cannot
            // serve as its own end.
            i = skipPast(text, i + 4, "-->");
            if (i == std::string_view::npos)
                return "an unclosed comment";
            continue;
        }
        if (startsWith(text, i, "<![CDATA["))
        {
            i = skipPast(text, i + 9, "]]>");
            if (i == std::string_view::npos)
                return "an unclosed CDATA section";
            continue;
        }
        if (startsWith(text, i, "<!"))
            return "a markup declaration (DOCTYPE or ENTITY)";
        if (startsWith(text, i, "<?"))
        {
            i = skipPast(text, i + 2, "?>");
            if (i == std::string_view::npos)
                return "an unclosed processing instruction";
            continue;
        }

        const bool closing = startsWith(text, i, "</");
        bool selfClosing = false;
        i = readTag(text, i, closing, selfClosing);
        if (i == std::string_view::npos)
            return "a malformed or unclosed tag";
        if (closing)
        {
            // A stray end tag leaves the depth at 0 instead of making it negative, which would let
            // later elements nest deeper than the limit.
            depth = juce::jmax(0, depth - 1);
            continue;
        }
        // With 64 elements open, a further one is refused even if it closes itself; a self-closing
        // element at level 64 passes and adds nothing to the depth.
        if (depth + 1 > maxDepth)
            return "elements nested deeper than " + juce::String(maxDepth) + " levels";
        if (!selfClosing)
            ++depth;
    }
    return {};
}

namespace
{
// The value of a character reference "&#...;" or "&#x...;" at `at`, -1 when it is none.
long referencedCharacter(std::string_view text, std::size_t at, std::size_t& end) noexcept
{
    std::size_t i = at + 2;
    const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
    if (hex)
        ++i;
    long value = 0;
    std::size_t digits = 0;
    for (; i < text.size() && text[i] != ';' && digits < 12; ++i, ++digits)
    {
        const char c = text[i];
        const int digit = c >= '0' && c <= '9'          ? c - '0'
                          : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                        : -1;
        if (digit < 0)
            return -1;
        value = value * (hex ? 16 : 10) + digit;
    }
    if (digits == 0 || i >= text.size() || text[i] != ';')
        return -1;
    end = i + 1;
    return value;
}

// A reference to character 0, which XML forbids (the framework drops it
// silently), reads as U+FFFD, as ill-formed bytes do.
std::string withoutNulReferences(std::string_view text)
{
    std::string result;
    std::size_t copied = 0;
    for (auto at = text.find("&#"); at != std::string_view::npos; at = text.find("&#", at + 2))
    {
        std::size_t end = 0;
        if (referencedCharacter(text, at, end) != 0)
            continue;
        // In "a&#0;b" the reference is at 1 and ends at 5: "a" and the replacement are appended,
        // copied becomes 5, and "b" follows after the loop.
        result.append(text.substr(copied, at - copied)).append("&#xFFFD;");
        copied = end;
    }
    // A replaced reference ends at 4 or later, so 0 means that nothing was replaced.
    if (copied == 0)
        return std::string(text);
    return result.append(text.substr(copied));
}
} // namespace

// The size limit applies to the text as given, before replacements can lengthen it. On success the
// reason is left as it was.
std::unique_ptr<juce::XmlElement> parse(std::string_view utf8, std::size_t maxBytes, juce::String* reason)
{
    if (const auto refusal = checkText(utf8, maxBytes); refusal.isNotEmpty())
    {
        setReason(reason, refusal);
        return nullptr;
    }
    // The text ends at a NUL byte; ill-formed UTF-8 becomes U+FFFD.
    juce::XmlDocument document(stringFromUntrustedUtf8(withoutNulReferences(utf8)));
    auto element = document.getDocumentElement();
    if (element == nullptr)
        setReason(reason, "not XML: " + document.getLastParseError());
    return element;
}

std::unique_ptr<juce::XmlElement> parse(const juce::String& text, std::size_t maxBytes, juce::String* reason)
{
    // The view borrows the string's own buffer, which outlives this call because the text is held
    // by reference.
    const auto* utf8 = text.toRawUTF8();
    return parse(std::string_view(utf8, std::strlen(utf8)), maxBytes, reason);
}

namespace
{
// A regular file's bytes, read only when it holds at most maxBytes.
bool readBytes(const juce::File& file, std::size_t maxBytes, juce::MemoryBlock& bytes, juce::String* reason)
{
    const auto tooLarge = "larger than " + juce::String(static_cast<juce::int64>(maxBytes)) + " bytes";
    if (!file.existsAsFile())
    {
        setReason(reason, "no file");
        return false;
    }
    // The sign is tested before the cast, since a negative size would become a huge unsigned
    // number.
    if (const auto size = file.getSize(); size < 0 || static_cast<juce::uint64>(size) > maxBytes)
    {
        setReason(reason, tooLarge);
        return false;
    }
    juce::FileInputStream in(file);
    if (!in.openedOk())
    {
        setReason(reason, "not readable");
        return false;
    }
    // One byte more than allowed tells a file that grew since its size was read.
    in.readIntoMemoryBlock(bytes, static_cast<ssize_t>(maxBytes) + 1);
    if (bytes.getSize() > maxBytes)
    {
        setReason(reason, tooLarge);
        return false;
    }
    return true;
}

std::string_view viewOf(const juce::MemoryBlock& bytes) noexcept
{
    return {static_cast<const char*>(bytes.getData()), bytes.getSize()};
}
} // namespace

// Bounds the size and repairs the encoding but does not run checkText, so the result is not yet
// screened as XML. On failure the caller's text keeps its value.
bool readTextFile(const juce::File& file, std::size_t maxBytes, juce::String& text, juce::String* reason)
{
    juce::MemoryBlock bytes;
    if (!readBytes(file, maxBytes, bytes, reason))
        return false;
    text = stringFromUntrustedUtf8(viewOf(bytes));
    return true;
}

std::unique_ptr<juce::XmlElement> parseFile(const juce::File& file, std::size_t maxBytes,
                                            juce::String* reason)
{
    juce::MemoryBlock bytes;
    if (!readBytes(file, maxBytes, bytes, reason))
        return nullptr;
    return parse(viewOf(bytes), maxBytes, reason);
}

namespace
{
// Text between elements has no place in a tree (the framework asserts on it).
void removeTextElements(juce::XmlElement& element)
{
    // Text children go first, so the loop below meets only real elements. The recursion goes one
    // call deeper per level and relies on the depth limit applied by parse.
    element.deleteAllTextElements();
    for (auto* child : element.getChildIterator())
        removeTextElements(*child);
}
} // namespace

// Changes the element passed in: its text is gone afterwards. An element that is itself text gives
// an invalid tree.
juce::ValueTree toValueTree(juce::XmlElement& element)
{
    if (element.isTextElement())
        return {};
    removeTextElements(element);
    return juce::ValueTree::fromXml(element);
}

juce::ValueTree parseTree(std::string_view utf8, std::size_t maxBytes, juce::String* reason)
{
    // The parsed element lives only inside this statement; the tree built from it is what the
    // caller keeps.
    if (auto element = parse(utf8, maxBytes, reason))
        return toValueTree(*element);
    return {};
}

juce::ValueTree parseFileTree(const juce::File& file, std::size_t maxBytes, juce::String* reason)
{
    if (auto element = parseFile(file, maxBytes, reason))
        return toValueTree(*element);
    return {};
}
} // namespace QXVSafeXml
