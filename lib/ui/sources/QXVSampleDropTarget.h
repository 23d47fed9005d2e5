#pragma once

#include "constants/QXVViewColours.h"
#include "managers/notices/QXVIssues.h"
#include "managers/records/QXVContentRecords.h"
#include "services/QXVProcessorAccess.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class QXVTessalyNode;

// The import of audio files that the user browses to or drops on a sample
// display. Exactly one existing file is checked and added to the user library
// on a job of the import pool (5): its name, a size of at most 2 GiB, a
// registered format that claims the extension and a reader that the content
// checks accept, a decoded size within the sample buffer limit. Then, on the
// message thread, `imported` runs with the written record, or the
// "Unable to process file" notice is queued. Several entries, a folder or a
// missing path go to the background batch import, which installs nothing.
// The result is delivered while the synth node lives, whether or not the view
// that started it still does. Message thread.
namespace QXVSampleImport
{
inline constexpr juce::int64 maxFileBytes = juce::int64{1} << 31;

using Imported = std::function<void(const QXVDBSample& record)>;

// The notice of a failed import: title "Unable to process file", the message
// (the quoted file name), "Please check file integrity and try again." and
// the warning triangle (the bell when `warning` is false).
std::shared_ptr<QXVIssues::Notification>
makeFileImportFailureNotice(QXVProcessorInterface* processorInterface, const juce::String& message,
                            bool warning);
// Queues that notice for the file ("name.ext" in double quotes), with the popup.
void raiseImportFailure(QXVProcessorInterface* processorInterface, const juce::File& file);

// Whether one file may be imported as a sample (any thread but the audio
// thread: it opens the file).
bool isImportableSampleFile(juce::AudioFormatManager* formats, const juce::File& file);

// Single import of one existing file, or the batch import of anything else.
// Returns true when it went to the single import.
bool importChosenAudioFiles(QXVProcessorInterface* processorInterface, const juce::Array<juce::File>& files,
                            Imported imported);

// Imports started and not yet finished or dropped (tests).
int getNumImportsRunning() noexcept;

// The browse menu of a sample display ("Import Sample", "Import Pack") at
// `menuTarget`, then the chooser for files or folders in the documents
// folder, kept in the owner's `chooser`; `chosen` gets what was picked. Nothing
// runs once the owner is gone.
using Chosen = std::function<void(const juce::Array<juce::File>& files)>;
void showBrowseMenu(QXVProcessorInterface* processorInterface, juce::Component& owner,
                    juce::Component* menuTarget, std::unique_ptr<juce::FileChooser>& chooser, Chosen chosen);

// The synth node (module 52), or null.
QXVTessalyNode* findSynthNode(QXVProcessorInterface* processorInterface);
} // namespace QXVSampleImport

// The file drag-and-drop mix-in of the sample displays: the owner component
// derives from QXVComponent and from this, sets `onSampleLoaded` and draws
// the highlight while `isDragHovering`. One dropped file is imported and
// handed to `onSampleLoaded`, after which the content pickers are told to
// refresh; anything else goes to the batch import. Message thread.
class QXVSampleDropTarget : public QXVProcessorAccess, public juce::FileDragAndDropTarget
{
public:
    static constexpr juce::uint32 highlightTopColour = QXVPalette::sampleDropTarget::highlightTop;
    static constexpr juce::uint32 highlightBottomColour = QXVPalette::sampleDropTarget::highlightBottom;

    QXVSampleDropTarget(QXVProcessorInterface* processorInterface, juce::Component* owner);
    ~QXVSampleDropTarget() override;

    bool isInterestedInFileDrag(const juce::StringArray& files) override;
    void fileDragEnter(const juce::StringArray& files, int x, int y) override;
    void fileDragMove(const juce::StringArray& files, int x, int y) override;
    void fileDragExit(const juce::StringArray& files) override;
    void filesDropped(const juce::StringArray& files, int x, int y) override;

    // The highlight over the whole area: the top colour at the top centre to
    // the bottom colour at the bottom.
    static void drawDragHighlight(juce::Graphics& g, juce::Rectangle<int> area);

    // The owner's reaction to one imported sample. It outlives the owner
    // until the import finishes, so it must not capture the owner.
    std::function<void(const QXVDBSample&)> onSampleLoaded;
    juce::Component* ownerComponent = nullptr;
    bool isDragHovering = false;
    juce::String hoveredFileName;

private:
    void setHovering(bool hovering, const juce::String& name);
};
