#pragma once

#include "managers/presets/QXVPresetSave.h"
#include "managers/records/QXVContentRecords.h"
#include "services/QXVProcessorAccess.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

#include <deque>
#include <mutex>
#include <optional>

// Loads presets into the engine and builds the preset state of the
// instrument. A preset state is a tree with "Meta" (UUID, PRODUCT_ID,
// VERSION), "App_State" (the six sections of presetStateSectionNames) and,
// when content was embedded, "BinaryContent".
//
// Message thread. Issues about files are raised after the loader returned.
class QXVPresetActions : public QXVProcessorAccess
{
public:
    explicit QXVPresetActions(QXVProcessorInterface* processorInterface);
    ~QXVPresetActions() override;

    // Reads, checks and applies a preset file; the pack name is recorded with it,
    // and the uuid of the record it was chosen by (a user's copy of another preset
    // is recorded under a uuid of its own), else the file's own.
    void loadDiskBasedPresetFile(const juce::File& file, const juce::String& pack,
                                 const juce::String& recordUuid = {});
    // The same for the file of a database record.
    void loadDatabasePresetFile(const QXVDBPreset& record, const QXVDBPresetPack& pack);

    // The editor's load of a library preset (the preset popup, the browser):
    // the content dispatch, which reads its record, runs on a job of pool 0,
    // so that a library held by another program keeps the window free; the
    // load follows on the message thread (BROWSER_DISPATCH_GLOBAL_PRESET), or
    // a "Library busy" notice says it was not loaded. Loads asked for while
    // one is being dispatched are taken in order, the latest only. Message thread.
    void loadLibraryPreset(const juce::String& name, const juce::String& uuid);

    // Applies a parsed preset state behind the version gate: a state written by
    // a newer major version is refused with the "Update required" issue and
    // changes nothing. Otherwise, inside the output fade and with graph
    // rebuilds held, in this order: embedded content, the preset record, node
    // states, processor groups, the group bank, parameters, global
    // properties, connections; then every node is reset. isSessionLoad is set
    // for a plug-in state restore. The messages PRESET_LOAD_STARTED,
    // PERFORM_PRESET_LOAD_STATE_VALIDATIONS and PRESET_LOAD_FINISHED frame it.
    // keepSoundingNotes (a plug-in state that lands after the host's call)
    // leaves out the fade and the reset, so that nothing started since is cut.
    void applyPresetState(juce::ValueTree& tree, bool isSessionLoad, const juce::String& path,
                          const juce::String& name, const juce::String& uid, const juce::String& pack,
                          bool keepSoundingNotes = false);
    // Whether the version gate refuses the state (its "Meta" names a newer major version).
    static bool isRefusedAsNewer(const juce::ValueTree& tree);

    // Loads a preset of the user folder ("Presets" / "User") by plain file name,
    // ".xml" added when missing, then resets the preset record so that no
    // loaded preset is shown. A missing file, or a name that is no plain file
    // name, raises "Default preset not found".
    void loadDefaultPreset(const juce::String& name);

    // Fills `tree` with the instrument's preset state: "Tessaly" with "Meta"
    // (UUID, PRODUCT_ID, VERSION) and "App_State" holding "Parameters",
    // "Node_Properties", "Connections", "Processor_Group_States",
    // "Processor_Group_Bank_States" and "Global_Properties", all trees of
    // their own (the live trees are copied). With bundleContent the bundled
    // content manager (when there is one) adds "BinaryContent" with the
    // content files the state refers to. Message thread, or under the
    // message manager's lock.
    void createPresetState(juce::ValueTree& tree, bool bundleContent);

    // Saves the sound that plays as a user preset file: tags upper-cased
    // (WARN for each changed one), ".xml" added when missing, the name and
    // the pack name checked, the folder chosen (the given pack, else the
    // active user preset's pack folder, else "User"), a case variant below
    // the folder taken as the target, an existing target confirmed first.
    // The preset state is taken here, so that a confirmation answered after
    // another load still writes the sound these tags belong to. Refusals are
    // queued issues. `unreadTags` with a reason: the caller could not read
    // the loaded preset's tags; once the file is written a notice says so
    // and a WARN is logged. A valid `sound` is written in place of the sound
    // that plays (the caller took it when the user asked). The library is
    // asked nothing here when a pack is named. Message thread.
    void saveTessalyPreset(juce::String name, juce::StringArray tags, bool embedContent, bool updateDatabase,
                           const juce::String& packName, const QXVUnreadPresetTags& unreadTags = {},
                           const QXVPresetSaveSound& sound = {});
    // Saves the active preset again under its name, with the tags of its file,
    // embedding when its file embeds content.
    virtual void resaveActivePreset();
    // The save of one decided request: the state (a copy of the request's,
    // else built now) with a fresh version-4 uuid, its tags, product and
    // version is made here (message thread); the
    // embedding, the write, the tag cache, the records and the favourite move
    // run on one job of the file-work pool, saves in the order asked. After a
    // written file the preset record names it and, unless the database part
    // failed, PRESET_SAVED is posted (message thread). A request that does
    // not replace an existing file puts its file in place only under a free
    // name: when another save (of any process) took the name meanwhile,
    // nothing is written and the overwrite question is asked instead.
    void _performPresetSave(const QXVPresetSaveRequest& request);
    // Queues "Overwrite existing preset" for the request's target; its
    // confirmation saves over the file. Message thread.
    void askToOverwritePreset(QXVPresetSaveRequest request);

private:
    struct PendingSave
    {
        QXVPresetSaveRequest request;
        juce::ValueTree tree;
        juce::String activeUid;
    };
    void drainSaveQueue();
    void runSaveJob(PendingSave& pending);

    std::mutex saveQueueLock;
    std::deque<PendingSave> saveQueue;
    bool saveJobRunning = false;

    struct LibraryLoad
    {
        juce::String name, uuid;
    };
    void drainLibraryLoads();
    std::mutex libraryLoadLock;
    std::optional<LibraryLoad> nextLibraryLoad; // under the lock
    bool libraryLoadRunning = false;            // under the lock

    // Raised later on the message thread, while this object lives.
    void raiseLater(std::function<void(QXVPresetActions&)> raise);
    void raiseFileNotFound(const juce::String& fileName);
    // The file's tree; invalid, with the log line and the issue, when it is
    // missing or unreadable.
    juce::ValueTree readPresetFile(const juce::File& file, const juce::String& notFoundLine,
                                   const juce::String& unreadableLine, const juce::String& fileName);
    void raiseFileUnreadable(const juce::File& file);
    void applySections(const juce::ValueTree& appState, bool isSessionLoad);
    void applyNodeStates(const juce::ValueTree& section, bool isSessionLoad);
    void applyGlobalProperties(const juce::ValueTree& section);
    void removeUnknownContentIssues();

    JUCE_DECLARE_WEAK_REFERENCEABLE(QXVPresetActions)
};

// Writes the image as PNG into "primary_image.png" of the folder; false when
// the file could not be opened or the image not encoded.
bool writePackImage(const juce::File& folder, const juce::Image& image);

// The image file of a content pack, written from the built-in artwork when
// missing: in "Bundled Content" for the two "Embedded" packs, else in
// "Presets" / pack name. A pack name that is no plain file name is refused
// with a WARN: nothing is written and a file that does not exist is returned.
juce::File getPackImageFile(const juce::String& packUuid, const juce::String& packName);
// Where that image file lies, with the same refusal; nothing is written.
juce::File findPackImageFile(const juce::String& packUuid, const juce::String& packName);
