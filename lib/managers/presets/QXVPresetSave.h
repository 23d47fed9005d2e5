#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include "services/QXVProcessorAccess.h"

#include <atomic>
#include <functional>
#include <map>
#include <mutex>

class QXVPresetActions;
struct QXVPresetMeta;

// A save whose tags could not be read from the loaded preset: that preset's
// name and why (an empty reason: the tags were read); fromFile: its record
// could not be read, and the tags its file holds were proposed instead.
struct QXVUnreadPresetTags
{
    juce::String presetName, reason;
    bool fromFile = false;
};

// The sound a save writes, taken when the user asked for the save, and the
// uuid of the preset loaded then; an invalid state: the save takes the sound.
struct QXVPresetSaveSound
{
    juce::ValueTree state;
    juce::String activeUid;
};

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
    // The user confirmed that the file at the target is replaced; otherwise
    // the target is written only when no file holds its name.
    bool replaceExisting = false;
    // The preset state as it was when the save was asked for, and the loaded
    // preset's uuid then: the sound and its tags stay together while an
    // overwrite question waits and a load finishes meanwhile. An invalid
    // state is built when the save is performed.
    juce::ValueTree state;
    juce::String activeUid;
    // Said to the user once the file is written.
    QXVUnreadPresetTags unreadTags;
};

// The tags of the preset files the program knows, upper case, by file (keys
// compare exactly: the file system is case-sensitive). It is filled once in
// the life of its preset manager, on the first save: from the content
// database when its table "preset" has a row (every row whose path is an
// absolute path to an existing file gets its tags), otherwise from the
// "TAGS" of every preset file below the presets folder. Every save then
// appends the saved file's tags to its entry, so one file saved twice lists
// its tags twice. A failed read of the rows leaves it empty and filled.
// Any thread but the audio thread: the fill runs once (a second caller waits
// for it), additions and reads take one lock.
class QXVPresetTagCache : public QXVProcessorAccess
{
public:
    explicit QXVPresetTagCache(QXVProcessorInterface* processorInterface);

    void ensureBuilt();
    bool isBuilt() const;
    // Appends the tags, upper-cased, to the file's entry (made when missing).
    void append(const juce::File& file, const juce::StringArray& tags);
    juce::StringArray getTags(const juce::File& file) const;
    bool hasEntry(const juce::File& file) const;
    int getNumEntries() const;

private:
    std::map<juce::File, juce::StringArray> _fillFromDatabase(bool& used);
    static std::map<juce::File, juce::StringArray> _fillFromFiles();

    std::once_flag fillOnce;
    std::atomic<bool> built{false};
    mutable std::mutex lock;
    std::map<juce::File, juce::StringArray> entries;
};

// Writes the element as a preset file: JUCE's default text format (XML
// declaration, CR LF, wrap at 60 columns) into a hidden temporary file beside
// the target, checked, then renamed over it. False, the target untouched and
// no temporary file left, when any step fails; the reason, when asked for, is
// then QXVDiskSpace::fullReason on a full disk, else what failed. Any thread.
bool writePresetXmlFile(const juce::XmlElement& xml, const juce::File& target,
                        juce::String* reason = nullptr);

enum class QXVNewPresetFileResult
{
    written,
    nameTaken,
    failed
};
// The same for a file that must not replace another: the checked temporary
// file gets the target's name in one step that fails when any file (of this
// or another process) holds it by then (a rename that refuses to replace; a
// hard link where the file system has no such rename; else the name claimed
// by an exclusive create, an empty file until the rename over it). nameTaken,
// nothing written and no temporary file left, when the name is held. Any thread.
QXVNewPresetFileResult writeNewPresetXmlFile(const juce::XmlElement& xml, const juce::File& target,
                                             juce::String* reason = nullptr);

// Tells the user a preset file was not written: a full disk as the editor's
// "Disk full" notice naming the folder, any other reason as the alert below.
// Any thread.
void raisePresetSaveFailedNotice(QXVProcessorInterface* processorInterface, const juce::File& target,
                                 const juce::String& reason);

// "Unable To Save Preset File" with the path and one "OK", shown
// asynchronously on the message thread. Any thread.
void showPresetSaveFailedAlert(const juce::String& path);

// Test seams of the save: each failure's path and reason, the alert (shown
// in its place), and failures of the temporary file's write or of the
// rename. Cleared with nullptr / false.
namespace QXVPresetSaveTestHooks
{
void setFailureRecorder(std::function<void(const juce::String& path, const juce::String& reason)> recorder);
void setAlertRecorder(std::function<void(const juce::String& title, const juce::String& text)> recorder);
void setWriteFailure(bool failWrite, bool failRename);
// The way a new file takes its name starts at: 0 the rename that refuses to
// replace, 1 the hard link, 2 the exclusive claim (as on file systems
// without the ways before it).
void setFirstPlacementWay(int way);
// Called with the target before every write (any thread).
void setWriteProbe(std::function<void(const juce::File&)> probe);
} // namespace QXVPresetSaveTestHooks
