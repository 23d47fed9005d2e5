#pragma once

#include "managers/QXVIssues.h"
#include "managers/database_manager/QXVContentRecords.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

// Preset files as the preset and sub-preset code reads them. Every file is
// outside input: it is read through the safe XML entry (at most 256 MiB, no
// declarations, at most 64 levels).

// The tree of the file's document element; invalid when the path is empty,
// nothing exists there or the text is refused or does not parse. `reason`
// (when given) tells why.
juce::ValueTree loadPresetFileTree(const juce::File& file, juce::String* reason = nullptr);

// The "UUID" attribute of the document element's "Meta"; empty when the file,
// the element or the attribute is missing.
juce::String readPresetFileUuid(const juce::File& file);

// Every ".xml" file at any depth below the folder (hidden files and links
// left out), sorted by file name in natural order.
juce::StringArray findPresetFilesIn(const juce::File& folder);

// The characters of < > : " / \ | ? * that the name holds, in that order.
juce::String findIllegalNameCharacters(const juce::String& name);

// "Invalid preset name" with the message, under the warning triangle (true)
// or the bell.
std::shared_ptr<QXVIssues::Notification> makeInvalidNameIssue(QXVProcessorInterface* processorInterface,
                                                              const juce::String& message, bool warning);

// "Unable to locate preset file", the quoted file name and "Please check if
// preset exists and try again.", under the warning triangle (true) or the bell.
std::shared_ptr<QXVIssues::Notification> makePresetNotFoundIssue(QXVProcessorInterface* processorInterface,
                                                                 const juce::String& quotedFileName,
                                                                 bool warning);

// The file of a database preset: the record's path when it is absolute, else
// "Presets" / pack name / record name + ".xml" (names that are no plain file
// name give no file).
juce::File getPresetContentFile(const QXVDBPreset& record, const QXVDBPresetPack& pack);
