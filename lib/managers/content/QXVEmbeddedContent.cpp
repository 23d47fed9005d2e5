/*
 * Reads and writes the content files that a preset carries as Base64 text in a child of its root.
 * When a preset is opened, readItems passes a limited number of children to checkItem, which tests
 * type, uuid, file name, target folder and size before it hands out decoded bytes. A rejected item
 * is logged and left out while the others are still read. Nothing is written to disk here; each
 * accepted item only names its target file.
 */
#include "QXVEmbeddedContent.h"

#include "core/QXVFileAccess.h"

#include "constants/QXVDspUnitConstants.h"
#include "core/QXVLog.h"

namespace QXVEmbeddedContent
{
namespace
{
const juce::Identifier& uuidKey()
{
    static const juce::Identifier key("uuid");
    return key;
}

void warn(const juce::String& text)
{
    writeLogLineDirect("Embedded content: " + text, QXVLogLevel::WARN);
}

juce::String sizeText(size_t bytes)
{
    // Whole units only, rounded down: 1572864 bytes (1.5 MiB) shows as "1 MiB", while 1048575 is
    // still shown in bytes.
    return bytes >= 1024 * 1024 ? juce::String(bytes / (1024 * 1024)) + " MiB"
                                : juce::String(bytes) + " bytes";
}
} // namespace

juce::ValueTree getOrCreateBundle(juce::ValueTree presetRoot)
{
    if (!presetRoot.isValid())
        return {};
    auto bundle = presetRoot.getChildWithName(binaryContentType);
    if (!bundle.isValid())
    {
        bundle = juce::ValueTree(binaryContentType);
        // A ValueTree is a handle to shared data, so although presetRoot is passed by value, the
        // new child appears in the caller's tree.
        presetRoot.appendChild(bundle, nullptr);
    }
    return bundle;
}

bool containsUuid(const juce::ValueTree& bundle, const juce::String& uuid)
{
    for (const auto& item : bundle)
        if (item.getProperty(uuidKey()).toString() == uuid)
            return true;
    return false;
}

size_t bundleTextSize(const juce::ValueTree& bundle)
{
    size_t total = 0;
    // An item without "data" yields an empty string and adds 0.
    for (const auto& item : bundle)
        total += static_cast<size_t>(item.getProperty("data").toString().getNumBytesAsUTF8());
    return total;
}

juce::String encode(const void* data, size_t numBytes)
{
    return juce::Base64::toBase64(data, numBytes);
}

bool decode(const juce::String& text, juce::MemoryBlock& result)
{
    result.reset();
    // The stream writes into result and trims it to the bytes written when it is destroyed on
    // return. After a failure result may hold a partial decode, so it is only meaningful when the
    // answer is true.
    juce::MemoryOutputStream out(result, false);
    return juce::Base64::convertFromBase64(out, text);
}

const juce::StringArray& importableExtensions()
{
    static const juce::StringArray extensions = []
    {
        juce::StringArray list;
        list.addArray(wavContentExtensions());
        list.addArray(mp3ContentExtensions());
        list.addArray({".wav", ".aif", ".aiff", ".flac", ".ogg", ".mp3"});
        return list;
    }();
    return extensions;
}

std::optional<juce::String> checkFileName(const juce::String& filename)
{
    if (!isPlainBaseName(filename))
        return std::nullopt;
    const auto dot = filename.lastIndexOfChar('.');
    // A dot at 0 or none at all (-1) is refused. Only the last extension counts and case is
    // ignored: "kick.v2.WAV" is tested as ".WAV" and passes.
    if (dot <= 0 || !importableExtensions().contains(filename.substring(dot), true))
        return std::nullopt;
    return filename;
}

std::optional<Item> checkItem(const juce::ValueTree& item, const juce::File& intendedFolder, size_t maxBytes)
{
    Item checked;
    checked.type = item.getType().toString();
    checked.uuid = item.getProperty(uuidKey()).toString();
    checked.name = item.getProperty("name").toString();
    const auto filename = item.getProperty("filename").toString();
    // The name comes from the preset, so it is cut to 80 characters to keep the log line short.
    const auto shown = "\"" + filename.substring(0, 80) + "\"";

    if (checked.type != wavetableType && checked.type != sampleType)
    {
        warn("skipped an item of unknown type \"" + checked.type.substring(0, 40) + "\"");
        return std::nullopt;
    }
    if (checked.uuid.isEmpty())
    {
        warn("skipped " + shown + ": it has no uuid");
        return std::nullopt;
    }
    const auto name = checkFileName(filename);
    if (!name)
    {
        warn("skipped " + shown + ": not a plain file name of a content format");
        return std::nullopt;
    }
    checked.filename = *name;
    checked.target = intendedFolder.getChildFile(checked.filename);
    // A second guard behind checkFileName: whatever the name resolves to, the target has to sit
    // directly in the intended folder.
    if (checked.target.getParentDirectory() != intendedFolder)
    {
        warn("skipped " + shown + ": it would leave the content folder");
        return std::nullopt;
    }

    const auto* data = item.getPropertyPointer("data");
    const auto text = data != nullptr ? data->toString() : juce::String();
    // Tested before decoding, so an oversized text does not cost the memory for its bytes.
    if (static_cast<size_t>(text.length()) > encodedSize(maxBytes))
    {
        warn("skipped " + shown + ": larger than " + sizeText(maxBytes));
        return std::nullopt;
    }
    if (text.isEmpty() || !decode(text, checked.data) || checked.data.getSize() == 0)
    {
        warn("skipped " + shown + ": its data is not Base64");
        return std::nullopt;
    }
    // Still needed after the text check, because Base64 lengths round up to groups of three bytes:
    // with maxBytes 10, encodedSize allows 16 characters, which can decode to 12 bytes.
    if (checked.data.getSize() > maxBytes)
    {
        warn("skipped " + shown + ": larger than " + sizeText(maxBytes));
        return std::nullopt;
    }
    return checked;
}

std::vector<Item> readItems(const juce::ValueTree& bundle, const juce::File& intendedFolder, size_t maxBytes)
{
    std::vector<Item> items;
    const int count = bundle.getNumChildren();
    // The limit counts children looked at, not items accepted: of 10 children the first 8 are
    // checked and 2 are skipped, even if some of the 8 were rejected.
    for (int i = 0; i < juce::jmin(count, maxImportItems); ++i)
        if (auto item = checkItem(bundle.getChild(i), intendedFolder, maxBytes))
            items.push_back(std::move(*item));
    if (count > maxImportItems)
        warn(juce::String(count - maxImportItems) + " items past the first " + juce::String(maxImportItems) +
             " skipped");
    return items;
}
} // namespace QXVEmbeddedContent
