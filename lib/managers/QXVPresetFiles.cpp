/*
 * Finds, reads and names preset files and builds the notifications shown when a name or file is
 * unusable. The readers go through one loader, which turns a missing file into an invalid tree
 * instead of an error, so callers can chain lookups on the result. Database records are mapped to
 * files by a separate path that touches no file content.
 */
#include "QXVPresetFiles.h"

#include "core/QXVFileAccess.h"
#include "core/QXVSafeXml.h"
#include "core/QXVSupportFolders.h"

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

juce::String readPresetFileUuid(const juce::File& file)
{
    // Needs no checks in between: on an invalid tree getChildWithName gives another invalid tree,
    // whose property is void and becomes an empty string.
    return loadPresetFileTree(file).getChildWithName("Meta").getProperty("UUID").toString();
}

juce::StringArray findPresetFilesIn(const juce::File& folder)
{
    juce::Array<juce::File> files;
    // When the folder is missing the array stays empty, and so does the returned list.
    if (folder.isDirectory())
        files = folder.findChildFiles(juce::File::findFiles | juce::File::ignoreHiddenFiles, true, "*.xml",
                                      juce::File::FollowSymlinks::no);
    // Compares names without their folders; natural order puts "Pad 2.xml" before "Pad 10.xml".
    std::sort(files.begin(), files.end(),
              [](const juce::File& a, const juce::File& b)
              { return a.getFileName().compareNatural(b.getFileName()) < 0; });
    juce::StringArray paths;
    for (const auto& file : files)
        paths.add(file.getFullPathName());
    return paths;
}

juce::String findIllegalNameCharacters(const juce::String& name)
{
    juce::String found;
    // Walks the forbidden set, not the name, so a repeated character is reported once: "a?b:c?"
    // gives ":?".
    for (const auto c : juce::String("<>:\"/\\|?*"))
        if (name.containsChar(c))
            found += juce::String::charToString(c);
    return found;
}

std::shared_ptr<QXVIssues::Notification> makeInvalidNameIssue(QXVProcessorInterface* processorInterface,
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
    // getChildFile resolves ".." and accepts absolute paths, so both names must pass before they
    // are joined to the presets folder.
    if (!isPlainBaseName(packName) || !isPlainBaseName(name))
        return {};
    return getPresetsFolder().getChildFile(packName).getChildFile(name);
}
