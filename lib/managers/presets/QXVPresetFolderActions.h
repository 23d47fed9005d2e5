#pragma once

#include "services/QXVProcessorAccess.h"

#include <juce_core/juce_core.h>

#include <map>

struct QXVPresetFileMeta;

// The user preset folders and the content database: each direct subfolder of
// the presets folder is one user preset pack (uuid: its name upper-cased,
// which makes the folder "User" the pack "USER"), every preset file below it
// one of its presets. The preset manager's folder-actions object; it holds
// only the processor interface.
class QXVPresetFolderActions : public QXVProcessorAccess
{
public:
    using QXVProcessorAccess::QXVProcessorAccess;

    // The pool of the queued rescan.
    static constexpr int rescanPoolType = 2;

    // Brings the user preset packs and their presets in line with the folders:
    // removes the packs whose folder is gone and the presets whose file is gone
    // or holds another uuid, writes one pack per folder (texts from its
    // "pack.json", created empty when missing), imports the presets it does
    // not know in that pack, and with `retag` rebuilds the taggings of those it
    // knows from their files. Posts RESCAN_USER_PRESET_FOLDERS_COMPLETE at
    // the end. Run inside a thread-pool job it stops early, without the
    // message, when the job is asked to stop. Synchronous: for jobs.
    void rescanUserPresetFolders(bool retag);

    // Queues the rescan on a job of pool 2, for callers on the message thread.
    void rescanUserPresetFoldersInJob(bool retag);

    // One pack folder (its full path) as the rescan handles it.
    void syncUserPresetPackFolder(const juce::String& folderPath, bool retag);

    // Writes "pack.json" into the folder (created when missing): the
    // description and the tagline as the only members, four-blank indent, CR LF
    // line ends, no byte-order mark and no final line end; through a hidden
    // temporary file renamed into place. True when written.
    static bool writeUserPackFile(const juce::File& folder, const juce::String& tagline,
                                  const juce::String& description);

private:
    struct RescanRun;
    void syncPackFolder(RescanRun& run, const juce::File& folder, const juce::File& textsFolder, bool retag);
    void retagPreset(const juce::String& uuid, const juce::StringArray& fileTags);
};
