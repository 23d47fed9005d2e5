#pragma once

#include "managers/notices/QXVIssues.h"
#include "managers/records/QXVContentRecords.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

// Preset files as the preset and sub-preset code reads them. Every file is
// outside input: it is read through the safe XML entry (at most 256 MiB, no
// declarations, at most 64 levels).

// The tree of the file's document element; invalid when the path is empty,
// nothing exists there or the text is refused or does not parse. `reason`
// (when given) tells why.
juce::ValueTree loadPresetFileTree(const juce::File& file, juce::String* reason = nullptr);
// The same for a path given as text: invalid as well for a path that is not
// absolute.
juce::ValueTree loadPresetFileTree(const juce::String& path, juce::String* reason = nullptr);

// The "UUID" attribute of the document element's "Meta" (element name
// compared ignoring case); empty when the file, the element or the attribute
// is missing or the file is refused or does not parse. A file over 256 KiB
// whose document element starts with its "Meta" (as this system writes
// presets) is read only that far (the rest is not checked); one whose start
// is no XML is not read on, and one over the cap is not read at all.
juce::String readPresetFileUuid(const juce::File& file);

// The "TAGS" of that "Meta" split at every ";" (empty pieces kept, nothing
// trimmed), each upper-cased, every "Favorites" (any case) removed. Empty when
// the file does not parse or has no "Meta"; a "Meta" without "TAGS" gives
// the one piece "ERROR".
juce::StringArray readPresetFileTags(const juce::File& file);

// Both of the above from one parse of the file, and whether the file gave a
// "Meta" at all and that "Meta" a "TAGS" (without one, `tags` is "ERROR").
struct QXVPresetFileMeta
{
    juce::String uuid;
    juce::StringArray tags;
    bool hasMeta = false;
    bool hasTags = false;
};
QXVPresetFileMeta readPresetFileMeta(const juce::File& file);

// Whether the file's name ends in ".xml", in any letter case: the preset file names.
bool hasPresetFileExtension(const juce::File& file);

// Every ".xml" file (any case) at any depth below the folder (hidden files
// and links left out), sorted by file name in natural order.
juce::StringArray findPresetFilesIn(const juce::File& folder);

// The user preset pack folders: every direct subfolder of the presets folder,
// sorted by name in natural order ignoring case (links followed, never round
// a cycle); folders that are one real folder are listed once (the first).
juce::StringArray listUserPresetPackFolders();

// The item's path with every link resolved; its own path when it cannot be resolved.
juce::String realPathOf(const juce::File& item);

// Every file at any depth below the folder whose name ends in ".xml" (any
// case), hidden files and folders left out (atomic writes leave hidden
// temporary files), links followed but never round a cycle; each file once,
// under its real path (links resolved); sorted by file name in natural order
// ignoring case.
juce::StringArray listPresetFiles(const juce::String& folderPath);

// The child of the folder whose name equals `fileName` ignoring case, the
// first in natural order when several do (a case-sensitive file system may
// hold "Default.xml" and "DEFAULT.xml"); a folder counts too, so that callers
// see it and refuse it. Empty when none.
juce::File findChildIgnoringCase(const juce::File& folder, const juce::String& fileName);

// The user's default preset: Presets/User's child "Default.xml" by the rule
// above (the folders are created when missing).
juce::File findDefaultPresetFile();

// The characters of < > : " / \ | ? * that the name holds, in that order.
juce::String findIllegalNameCharacters(const juce::String& name);

// "Invalid preset name" with the message, under the warning triangle (true)
// or the bell.
std::shared_ptr<QXVIssues::Notification> makeInvalidPresetNameIssue(QXVProcessorInterface* processorInterface,
                                                                    const juce::String& message,
                                                                    bool warning);

// "Unable to locate preset file", the quoted file name and "Please check if
// preset exists and try again.", under the warning triangle (true) or the bell.
std::shared_ptr<QXVIssues::Notification> makePresetNotFoundIssue(QXVProcessorInterface* processorInterface,
                                                                 const juce::String& quotedFileName,
                                                                 bool warning);

// The file of a database preset: the record's path when it is absolute, else
// "Presets" / pack name / record name + ".xml" (names that are no plain file
// name give no file).
juce::File getPresetContentFile(const QXVDBPreset& record, const QXVDBPresetPack& pack);
