#include "QXVXmlTreeReader.h"

#include "core/QXVSafeXml.h"
#include "core/QXVUtf8.h"
#include "core/QXVXmlNames.h"

#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace QXVXmlTreeReader
{
namespace
{
using QXVXmlNames::isNameBody;
using QXVXmlNames::isNameStart;
using QXVXmlNames::isSpace;

void appendUtf8(std::string& out, juce::uint32 c)
{
    if (c < 0x80)
        out.push_back(static_cast<char>(c));
    else if (c < 0x800)
    {
        out.push_back(static_cast<char>(0xc0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
    }
    else if (c < 0x10000)
    {
        out.push_back(static_cast<char>(0xe0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
    }
    else
    {
        out.push_back(static_cast<char>(0xf0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
    }
}

std::unordered_map<std::string_view, juce::Identifier>& nameCache()
{
    static std::unordered_map<std::string_view, juce::Identifier> names;
    return names;
}

std::mutex& nameCacheLock()
{
    static std::mutex lock;
    return lock;
}

class Reader
{
public:
    explicit Reader(std::string_view t) : text(t) {}

    // The elements of the text read before, to take where this text has the same.
    std::string_view reuseParent, oldText;
    std::vector<Reuse::Section>* oldSections = nullptr;
    // This text's, for the next read.
    std::vector<Reuse::Section> sections;

    juce::ValueTree readDocument()
    {
        // Before the document element: white space, declarations, comments.
        for (;;)
        {
            skipSpace();
            if (at >= text.size() || text[at] != '<')
                return {};
            if (skipMarkup())
            {
                if (failed)
                    return {};
                continue;
            }
            break;
        }
        auto document = readElement(0, false);
        // After it: text, comments and processing instructions only.
        if (document.isValid())
            while ((at = text.find('<', at)) != std::string_view::npos)
                if (!skipMarkup() || failed)
                    return {};
        return document;
    }

private:
    // A comment, processing instruction or CDATA section at `at`: skipped, true.
    bool skipMarkup()
    {
        const auto skipPast = [this](std::size_t from, std::string_view end)
        {
            const auto found = text.find(end, from);
            if (found == std::string_view::npos)
                failed = true;
            at = found == std::string_view::npos ? text.size() : found + end.size();
            return true;
        };
        const auto rest = text.substr(at);
        if (rest.substr(0, 4) == "<!--")
            return skipPast(at + 4, "-->");
        if (rest.substr(0, 9) == "<![CDATA[")
            return skipPast(at + 9, "]]>");
        if (rest.substr(0, 2) == "<?")
            return skipPast(at + 2, "?>");
        if (rest.substr(0, 2) == "<!")
            return failed = true;
        return false;
    }

    void skipSpace() noexcept
    {
        while (at < text.size() && isSpace(text[at]))
            ++at;
    }

    std::string_view readName() noexcept
    {
        const auto start = at;
        if (at >= text.size() || !isNameStart(text[at]))
            return {};
        while (at < text.size() && isNameBody(text[at]))
            ++at;
        return text.substr(start, at - start);
    }

    // The pooled name, from the process's cache (read() holds its lock): a
    // state's thousands of names are the same from one restore to the next,
    // and the framework's pool finds each by a search of every name there is.
    // Not a thread-local cache: that would keep the library from unloading.
    static juce::Identifier identifierFor(std::string_view name)
    {
        // Keys view the names' own pooled text, which lives as long as the entry.
        auto& names = nameCache();
        constexpr std::size_t maxNames = 1u << 17;
        if (const auto found = names.find(name); found != names.end())
            return found->second;
        juce::Identifier id(juce::String::fromUTF8(name.data(), static_cast<int>(name.size())));
        if (names.size() < maxNames)
        {
            const auto& text = id.toString();
            names.emplace(std::string_view(text.toRawUTF8(), text.getNumBytesAsUTF8()), id);
        }
        return id;
    }

    static bool isNamed(const juce::Identifier& id, std::string_view name) noexcept
    {
        const auto* raw = id.getCharPointer().getAddress();
        return std::strncmp(raw, name.data(), name.size()) == 0 && raw[name.size()] == 0;
    }

    // A quoted value at `at`, its references resolved; false when it has one this reader leaves to the
    // framework.
    bool readValue(juce::String& value)
    {
        if (at >= text.size() || (text[at] != '"' && text[at] != '\''))
            return false;
        const char quote = text[at++];
        const auto end = text.find(quote, at);
        if (end == std::string_view::npos)
            return false;
        const auto raw = text.substr(at, end - at);
        at = end + 1;
        bool ascii = true;
        bool plain = true;
        for (const char c : raw)
        {
            ascii = ascii && static_cast<unsigned char>(c) < 0x80;
            plain = plain && c != '&';
        }
        if (plain)
        {
            value = ascii ? juce::String(juce::CharPointer_ASCII(raw.data()), raw.size())
                          : stringFromUntrustedUtf8(raw);
            return true;
        }
        scratch.clear();
        for (std::size_t i = 0; i < raw.size();)
        {
            if (raw[i] != '&')
            {
                scratch.push_back(raw[i++]);
                continue;
            }
            const auto semicolon = raw.find(';', i);
            if (semicolon == std::string_view::npos)
                return false;
            const auto entity = raw.substr(i + 1, semicolon - i - 1);
            i = semicolon + 1;
            if (entity == "amp")
                scratch.push_back('&');
            else if (entity == "lt")
                scratch.push_back('<');
            else if (entity == "gt")
                scratch.push_back('>');
            else if (entity == "quot")
                scratch.push_back('"');
            else if (entity == "apos")
                scratch.push_back('\'');
            else if (entity.size() >= 2 && entity.size() <= 9 && entity[0] == '#')
            {
                const bool hex = entity[1] == 'x';
                const auto digits = entity.substr(hex ? 2 : 1);
                if (digits.empty())
                    return false;
                juce::uint32 code = 0;
                for (const char c : digits)
                {
                    const int digit = c >= '0' && c <= '9'          ? c - '0'
                                      : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                                      : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                                    : -1;
                    if (digit < 0)
                        return false;
                    code = code * (hex ? 16u : 10u) + static_cast<juce::uint32>(digit);
                }
                // Character 0 reads as U+FFFD, as the usual path reads it.
                if (code == 0)
                    code = 0xfffd;
                if (code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
                    return false;
                appendUtf8(scratch, code);
            }
            else
                return false;
        }
        value = stringFromUntrustedUtf8(scratch);
        return true;
    }

    bool sameText(std::size_t start, std::size_t oldOffset, std::size_t length) const noexcept
    {
        return text.size() - start >= length && oldOffset + length <= oldText.size() &&
               std::memcmp(text.data() + start, oldText.data() + oldOffset, length) == 0;
    }

    // A section (an element under the reuse parent) just started at `start`,
    // its start tag read: when that tag is the one at its place before, the
    // section tree read then (its children to be replaced in place, true);
    // otherwise `tree`, and the old section's children are set free to be taken.
    bool beginSection(juce::ValueTree& tree, std::size_t start)
    {
        const auto s = sections.size();
        sections.push_back({start, at - start, tree, {}});
        if (oldSections == nullptr || s >= oldSections->size())
            return false;
        auto& old = (*oldSections)[s];
        sections.back().children.reserve(old.children.size());
        if (old.tree.isValid() && old.startTagLength == at - start &&
            sameText(start, old.offset, old.startTagLength))
        {
            tree = sections.back().tree = old.tree;
            return true;
        }
        old.tree.removeAllChildren(nullptr);
        return false;
    }

    // An element under a section, the same as the one at its place in the text
    // read before: that one's tree. Otherwise `previous` is the one there was, if any.
    juce::ValueTree takeUnchanged(std::size_t start, juce::ValueTree& previous)
    {
        auto& section = sections.back().children;
        const auto s = sections.size() - 1, c = section.size();
        if (oldSections == nullptr || s >= oldSections->size() || c >= (*oldSections)[s].children.size())
            return {};
        const auto& old = (*oldSections)[s].children[c];
        if (!sameText(start, old.offset, old.length))
        {
            previous = old.tree;
            return {};
        }
        at = start + old.length;
        section.push_back({start, old.length, old.tree});
        return old.tree;
    }

    // The element at `at` (its '<'), with its children; `depth` counts from the
    // document element, `reusable` marks the subtree of the reuse parent.
    juce::ValueTree readElement(int depth, bool reusable)
    {
        const auto start = at;
        // The element at this place before, whose names this one most likely has.
        juce::ValueTree previous;
        if (reusable && depth == 3)
            if (auto unchanged = takeUnchanged(start, previous); unchanged.isValid())
                return unchanged;
        // Nested as deep as the checked parse allows, no deeper (this recurses per level).
        if (depth >= QXVSafeXml::maxDepth)
            return {};
        ++at;
        const auto name = readName();
        if (name.empty())
            return {};
        juce::ValueTree tree(previous.isValid() && isNamed(previous.getType(), name) ? previous.getType()
                                                                                     : identifierFor(name));
        int attributes = 0;
        if (depth == 1 && !reuseParent.empty() && name == reuseParent)
            reusable = true;
        bool inPlace = false;
        for (;;)
        {
            const auto beforeSpace = at;
            skipSpace();
            if (at >= text.size())
                return {};
            if (text[at] == '/')
            {
                if (at + 1 >= text.size() || text[at + 1] != '>')
                    return {};
                at += 2;
                if (reusable && depth == 2)
                    sections.push_back({start, 0, tree, {}});
                return noteRead(tree, depth, reusable, start);
            }
            if (text[at] == '>')
            {
                ++at;
                if (reusable && depth == 2)
                    inPlace = beginSection(tree, start);
                break;
            }
            // An attribute follows white space, as the checked parse requires.
            if (at == beforeSpace)
                return {};
            const auto attribute = readName();
            if (attribute.empty() || attribute.substr(0, 7) == "base64:")
                return {};
            skipSpace();
            if (at >= text.size() || text[at] != '=')
                return {};
            ++at;
            skipSpace();
            juce::String value;
            if (!readValue(value))
                return {};
            const auto id = previous.isValid() && attributes < previous.getNumProperties() &&
                                    isNamed(previous.getPropertyName(attributes), attribute)
                                ? previous.getPropertyName(attributes)
                                : identifierFor(attribute);
            ++attributes;
            if (tree.hasProperty(id))
                return {};
            tree.setProperty(id, std::move(value), nullptr);
        }
        // Children up to the end tag; text between them is dropped.
        for (;;)
        {
            const auto next = text.find('<', at);
            if (next == std::string_view::npos)
                return {};
            at = next;
            if (skipMarkup())
            {
                if (failed)
                    return {};
                continue;
            }
            if (at + 1 < text.size() && text[at + 1] == '/')
            {
                at += 2;
                if (readName() != name)
                    return {};
                skipSpace();
                if (at >= text.size() || text[at] != '>')
                    return {};
                ++at;
                if (inPlace)
                    while (tree.getNumChildren() > static_cast<int>(sections.back().children.size()))
                        tree.removeChild(tree.getNumChildren() - 1, nullptr);
                return noteRead(tree, depth, reusable, start);
            }
            auto child = readElement(depth + 1, reusable);
            if (!child.isValid())
                return {};
            // In a section read before, the child at its place stays when it is the same.
            const int place = inPlace ? static_cast<int>(sections.back().children.size()) - 1 : -1;
            if (place >= 0 && place < tree.getNumChildren())
            {
                if (tree.getChild(place) != child)
                {
                    tree.removeChild(place, nullptr);
                    tree.addChild(child, place, nullptr);
                }
            }
            else
                tree.appendChild(child, nullptr);
        }
    }

    // An element under a section read in full, kept for the next read.
    juce::ValueTree noteRead(const juce::ValueTree& tree, int depth, bool reusable, std::size_t start)
    {
        if (reusable && depth == 3)
            sections.back().children.push_back({start, at - start, tree});
        return tree;
    }

    std::string_view text;
    std::size_t at = 0;
    bool failed = false;
    std::string scratch;
};
} // namespace

juce::ValueTree read(std::string_view checkedUtf8, Reuse* reuse)
{
    if (const void* nul = std::memchr(checkedUtf8.data(), 0, checkedUtf8.size()))
        checkedUtf8 = checkedUtf8.substr(
            0, static_cast<std::size_t>(static_cast<const char*>(nul) - checkedUtf8.data()));
    const std::lock_guard<std::mutex> guard(nameCacheLock());
    Reader reader(checkedUtf8);
    if (reuse == nullptr)
        return reader.readDocument();

    if (reuse->changed)
        reuse->forget();
    // The reader's own changes to the kept trees are not the caller's.
    for (auto& parent : reuse->parents)
        parent->removeListener(reuse);
    reuse->parents.clear();
    reader.reuseParent = reuse->parentName;
    reader.oldText = reuse->text;
    reader.oldSections = &reuse->sections;
    auto tree = reader.readDocument();
    reader.oldSections = nullptr;
    if (!tree.isValid())
    {
        reuse->forget();
        return tree;
    }
    reuse->text.assign(checkedUtf8.data(), checkedUtf8.size());
    reuse->sections = std::move(reader.sections);
    for (auto& section : reuse->sections)
    {
        reuse->parents.push_back(std::make_unique<juce::ValueTree>(section.tree));
        reuse->parents.back()->addListener(reuse);
    }
    reuse->changed = false;
    return tree;
}

Reuse::Reuse(std::string name) : parentName(std::move(name)) {}

Reuse::~Reuse()
{
    forget();
}

void Reuse::forget()
{
    for (auto& parent : parents)
        parent->removeListener(this);
    parents.clear();
    sections.clear();
    text.clear();
    changed = false;
}
} // namespace QXVXmlTreeReader
