#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <map>
#include <mutex>

class QXVPresetActions;
struct QXVPresetMeta;

// What a preset save writes, fixed when the save is decided (copies).
struct QXVPresetSaveRequest
{
    QXVPresetActions* actions = nullptr;
    bool embedContent = false;
    juce::File target;
    QXVPresetMeta* meta = nullptr;
    juce::StringArray tags; // upper case
    juce::String folderName;
    bool updateDatabase = true;
    juce::String packId;
};

// The tags of the preset files, by full path, upper case. Filled lazily;
// ensureBuilt only marks it filled until the full scan exists. Any thread.
class QXVPresetTagCache
{
public:
    void ensureBuilt();
    bool isBuilt() const;
    // Adds the tags to the entry of the file (each once).
    void append(const juce::String& path, const juce::StringArray& tags);
    juce::StringArray getTags(const juce::String& path) const;

private:
    mutable std::mutex lock;
    bool built = false;
    std::map<juce::String, juce::StringArray> tagsByPath;
};

// Writes the element as a preset file: JUCE's default text format (XML
// declaration, CR LF, wrap at 60 columns) into a hidden temporary file beside
// the target, checked, then renamed over it. False, the target untouched and
// no temporary file left, when any step fails. Any thread.
bool writePresetXmlFile(const juce::XmlElement& xml, const juce::File& target);

// "Unable To Save Preset File" with the path and one "OK", shown
// asynchronously on the message thread. Any thread.
void showPresetSaveFailedAlert(const juce::String& path);

// Test seams of the save: the alert, and failures of the temporary file's
// write or of the rename. Cleared with nullptr / false.
namespace QXVPresetSaveTestHooks
{
void setAlertRecorder(std::function<void(const juce::String& title, const juce::String& text)> recorder);
void setWriteFailure(bool failWrite, bool failRename);
// Called with the target before every write (any thread).
void setWriteProbe(std::function<void(const juce::File&)> probe);
} // namespace QXVPresetSaveTestHooks
