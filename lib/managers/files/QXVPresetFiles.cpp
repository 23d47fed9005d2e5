#include "QXVPresetFiles.h"

#include "core/QXVFileAccess.h"
#include "core/QXVSafeXml.h"
#include "core/QXVSupportFolders.h"

#include <algorithm>
#include <filesystem>
#include <set>

juce::ValueTree loadPresetFileTree(const juce::File& file, juce::String* reason)
{
    if (file.getFullPathName().isEmpty() || !file.existsAsFile())
    {
        if (reason != nullptr)
            *reason = "no file";
        return {};
    }
    return QXVSafeXml::parseFileTree(file, QXVSafeXml::maxPresetBytes, reason);
}

juce::ValueTree loadPresetFileTree(const juce::String& path, juce::String* reason)
{
    if (!juce::File::isAbsolutePath(path))
    {
        if (reason != nullptr)
            *reason = "no file";
        return {};
    }
    return loadPresetFileTree(juce::File(path), reason);
}

namespace
{
juce::ValueTree findMeta(const juce::ValueTree& root)
{
    for (const auto& child : root)
        if (child.getType().toString().equalsIgnoreCase("Meta"))
            return child;
    return {};
}

juce::StringArray tagsOfMeta(const juce::ValueTree& meta)
{
    juce::StringArray tags;
    if (!meta.isValid())
        return tags;
    const auto text = meta.hasProperty("TAGS") ? meta.getProperty("TAGS").toString() : juce::String("ERROR");
    tags.addTokens(text, ";", juce::String()); // an empty text gives no pieces
    juce::StringArray kept;
    for (const auto& tag : tags)
        if (!tag.equalsIgnoreCase("Favorites"))
            kept.add(tag.toUpperCase());
    return kept;
}

// Names that natural order ignoring case ties ("Bass", "BASS") follow their
// bytes, then their paths, so that the listing never depends on the directory's order.
void sortByNameNaturally(juce::Array<juce::File>& files)
{
    std::sort(files.begin(), files.end(),
              [](const juce::File& a, const juce::File& b)
              {
                  if (const int natural = a.getFileName().compareNatural(b.getFileName(), false);
                      natural != 0)
                      return natural < 0;
                  const auto nameA = a.getFileName().toStdString(), nameB = b.getFileName().toStdString();
                  if (nameA != nameB)
                      return nameA < nameB;
                  return a.getFullPathName().toStdString() < b.getFullPathName().toStdString();
              });
}

juce::StringArray pathsOf(const juce::Array<juce::File>& files)
{
    juce::StringArray paths;
    for (const auto& file : files)
        paths.add(file.getFullPathName());
    return paths;
}
} // namespace

namespace
{
bool isNameCharacter(char c)
{
    return juce::CharacterFunctions::isLetterOrDigit(
               static_cast<juce::juce_wchar>(static_cast<unsigned char>(c))) ||
           c == '_' || c == '-' || c == '.' || c == ':';
}

// Skips white space, comments and processing instructions (the XML
// declaration); npos when the head ends first.
size_t skipProlog(std::string_view text, size_t at)
{
    while (at < text.size())
    {
        if (juce::CharacterFunctions::isWhitespace(
                static_cast<juce::juce_wchar>(static_cast<unsigned char>(text[at]))))
            ++at;
        else if (text.compare(at, 4, "<!--") == 0)
        {
            const auto end = text.find("-->", at + 4);
            if (end == std::string_view::npos)
                return std::string_view::npos;
            at = end + 3;
        }
        else if (text.compare(at, 2, "<?") == 0)
        {
            const auto end = text.find("?>", at + 2);
            if (end == std::string_view::npos)
                return std::string_view::npos;
            at = end + 2;
        }
        else
            return at;
    }
    return std::string_view::npos;
}

// The end (one past '>') of the tag that starts at `at`, quotes respected; npos when the head ends first.
size_t endOfTag(std::string_view text, size_t at)
{
    char quote = 0;
    for (auto i = at; i < text.size(); ++i)
    {
        const char c = text[i];
        if (quote != 0)
            quote = c == quote ? 0 : quote;
        else if (c == '"' || c == '\'')
            quote = c;
        else if (c == '>')
            return i + 1;
    }
    return std::string_view::npos;
}

enum class HeadMeta
{
    found,    // the document element's first child is its Meta, within the head
    none,     // the head cannot start an XML document: the file holds no Meta
    undecided // read the whole file to know
};

// This system writes Meta as the document element's first child, so the
// start of a file tells its Meta: the document's start tag and that element,
// rebuilt into a small document of their own.
HeadMeta metaFromHead(std::string_view head, juce::ValueTree& meta)
{
    if (head.substr(0, 3) == "\xEF\xBB\xBF")
        head.remove_prefix(3);
    auto at = skipProlog(head, 0);
    if (at == std::string_view::npos)
        return HeadMeta::undecided;
    // (A declaration, "<!", is refused by the checked parse as well.)
    if (head[at] != '<' || at + 1 >= head.size() || !isNameCharacter(head[at + 1]))
        return HeadMeta::none;
    auto nameEnd = at + 1;
    while (nameEnd < head.size() && isNameCharacter(head[nameEnd]))
        ++nameEnd;
    const auto rootName = head.substr(at + 1, nameEnd - at - 1);
    const auto rootEnd = endOfTag(head, at);
    if (rootEnd == std::string_view::npos || head[rootEnd - 2] == '/')
        return HeadMeta::undecided;

    const auto child = skipProlog(head, rootEnd);
    if (child == std::string_view::npos || head.compare(child, 5, "<Meta") != 0 || child + 5 >= head.size() ||
        isNameCharacter(head[child + 5]))
        return HeadMeta::undecided;
    const auto childTagEnd = endOfTag(head, child);
    if (childTagEnd == std::string_view::npos)
        return HeadMeta::undecided;
    auto childEnd = childTagEnd;
    if (head[childTagEnd - 2] != '/')
    {
        const auto close = head.find("</Meta>", childTagEnd);
        if (close == std::string_view::npos)
            return HeadMeta::undecided;
        childEnd = close + 7;
    }
    std::string document;
    document.reserve(childEnd - child + 2 * rootName.size() + 8);
    document.append("<").append(rootName).append(">");
    document.append(head.substr(child, childEnd - child));
    document.append("</").append(rootName).append(">");
    meta = findMeta(QXVSafeXml::parseTree(document, QXVSafeXml::maxPresetBytes));
    return meta.isValid() ? HeadMeta::found : HeadMeta::undecided;
}

// Large preset files (embedded content) are read only as far as their Meta
// ends; a file whose start is no XML is not read further.
constexpr size_t metaHeadBytes = 256 * 1024;

juce::ValueTree readMeta(const juce::File& file)
{
    const auto size = file.getSize();
    if (size > static_cast<juce::int64>(QXVSafeXml::maxPresetBytes))
        return {};
    if (size > static_cast<juce::int64>(metaHeadBytes) && file.existsAsFile())
    {
        juce::FileInputStream in(file);
        if (!in.openedOk())
            return {};
        std::string head(metaHeadBytes, '\0');
        head.resize(static_cast<size_t>(juce::jmax(0, in.read(head.data(), static_cast<int>(head.size())))));
        juce::ValueTree meta;
        switch (metaFromHead(head, meta))
        {
        case HeadMeta::found:
            return meta;
        case HeadMeta::none:
            return {};
        case HeadMeta::undecided:
            break;
        }
    }
    return findMeta(loadPresetFileTree(file));
}
} // namespace

QXVPresetFileMeta readPresetFileMeta(const juce::File& file)
{
    const auto meta = readMeta(file);
    return {meta.getProperty("UUID").toString(), tagsOfMeta(meta), meta.isValid(), meta.hasProperty("TAGS")};
}

juce::String readPresetFileUuid(const juce::File& file)
{
    return readMeta(file).getProperty("UUID").toString();
}

juce::StringArray readPresetFileTags(const juce::File& file)
{
    return tagsOfMeta(readMeta(file));
}

bool hasPresetFileExtension(const juce::File& file)
{
    return file.getFileName().endsWithIgnoreCase(".xml");
}

juce::StringArray findPresetFilesIn(const juce::File& folder)
{
    juce::Array<juce::File> files;
    // The file system's own wildcard match follows its letter case: every file, then the name test.
    if (folder.isDirectory())
        for (const auto& file : folder.findChildFiles(juce::File::findFiles | juce::File::ignoreHiddenFiles,
                                                      true, "*", juce::File::FollowSymlinks::no))
            if (hasPresetFileExtension(file))
                files.add(file);
    sortByNameNaturally(files);
    return pathsOf(files);
}

juce::StringArray listUserPresetPackFolders()
{
    const auto presets = getPresetsFolder();
    juce::Array<juce::File> folders;
    if (presets.isDirectory())
        folders = presets.findChildFiles(juce::File::findDirectories, false, "*",
                                         juce::File::FollowSymlinks::noCycles);
    sortByNameNaturally(folders);
    // Two links to one folder (or a link to a folder listed as well) make one
    // pack: the first in order stands for it.
    std::set<std::string> seen;
    juce::Array<juce::File> once;
    for (const auto& folder : folders)
        if (seen.insert(realPathOf(folder).toStdString()).second)
            once.add(folder);
    return pathsOf(once);
}

juce::String realPathOf(const juce::File& item)
{
    std::error_code error;
    const auto real = std::filesystem::canonical(item.getFullPathName().toStdString(), error);
    return error ? item.getFullPathName() : juce::String(real.string());
}

juce::StringArray listPresetFiles(const juce::String& folderPath)
{
    // Each file once, under its real path: content reached through links is
    // recorded where it is. Link loops end where they meet a visited folder.
    // The support folder keeps its own spelling (it may itself be a link).
    juce::Array<juce::File> files;
    std::set<std::string> seen;
    const auto support = getProductSupportFolderPath();
    const juce::File supportReal(realPathOf(support));
    if (isPlainAbsolutePath(folderPath) && juce::File(folderPath).isDirectory())
        for (const auto& entry : juce::RangedDirectoryIterator(
                 juce::File(folderPath), true, "*", juce::File::findFiles | juce::File::ignoreHiddenFiles,
                 juce::File::FollowSymlinks::noCycles))
            if (hasPresetFileExtension(entry.getFile()))
            {
                const juce::File real(realPathOf(entry.getFile()));
                if (!seen.insert(real.getFullPathName().toStdString()).second)
                    continue;
                files.add(real.isAChildOf(supportReal) && supportReal != support
                              ? support.getChildFile(real.getRelativePathFrom(supportReal))
                              : real);
            }
    sortByNameNaturally(files);
    return pathsOf(files);
}

juce::File findChildIgnoringCase(const juce::File& folder, const juce::String& fileName)
{
    if (!folder.isDirectory() || !isPlainBaseName(fileName))
        return {};
    juce::Array<juce::File> matches;
    for (const auto& child : folder.findChildFiles(juce::File::findFilesAndDirectories, false, "*",
                                                   juce::File::FollowSymlinks::no))
        if (child.getFileName().equalsIgnoreCase(fileName))
            matches.add(child);
    if (matches.isEmpty())
        return {};
    // Natural order ignoring case ties for these names; the bytes decide.
    std::sort(matches.begin(), matches.end(),
              [](const juce::File& a, const juce::File& b)
              { return a.getFileName().toStdString() < b.getFileName().toStdString(); });
    return matches.getFirst();
}

juce::File findDefaultPresetFile()
{
    return findChildIgnoringCase(getUserPresetsFolder(), "Default.xml");
}

juce::String findIllegalNameCharacters(const juce::String& name)
{
    juce::String found;
    for (const auto c : juce::String("<>:\"/\\|?*"))
        if (name.containsChar(c))
            found += juce::String::charToString(c);
    return found;
}

std::shared_ptr<QXVIssues::Notification> makeInvalidPresetNameIssue(QXVProcessorInterface* processorInterface,
                                                                    const juce::String& message, bool warning)
{
    return std::make_shared<QXVIssues::Notification>(
        processorInterface, "Invalid preset name", message, juce::String(),
        warning ? QXVIssues::warningTriangleIcon() : QXVIssues::bellIcon());
}

std::shared_ptr<QXVIssues::Notification> makePresetNotFoundIssue(QXVProcessorInterface* processorInterface,
                                                                 const juce::String& quotedFileName,
                                                                 bool warning)
{
    return std::make_shared<QXVIssues::Notification>(
        processorInterface, "Unable to locate preset file", quotedFileName,
        "Please check if preset exists and try again.",
        warning ? QXVIssues::warningTriangleIcon() : QXVIssues::bellIcon());
}

juce::File getPresetContentFile(const QXVDBPreset& record, const QXVDBPresetPack& pack)
{
    const auto path = juce::String::fromUTF8(record.path.c_str());
    if (isPlainAbsolutePath(path))
        return juce::File(path);
    const auto packName = juce::String::fromUTF8(pack.name.c_str());
    const auto name = juce::String::fromUTF8(record.name.c_str()) + ".xml";
    if (!isPlainBaseName(packName) || !isPlainBaseName(name))
        return {};
    return getPresetsFolder().getChildFile(packName).getChildFile(name);
}
