/*
 * Imports audio files into the user library and gives sample views their drop handling and browse
 * menu. A drop goes straight to the import function, while the menu hands the chosen files back to
 * its caller. One existing file goes to a pool job that checks it and writes its record; the
 * outcome is then posted to the message thread, where the caller's callback runs or a notice is
 * queued. The closures carry copies and a lifetime token of the synth node, so the view may go
 * away in the meantime.
 */
#include "ui/sources/QXVSampleDropTarget.h"

#include "constants/QXVMessageNames.h"
#include "core/QXVFileChoosers.h"
#include "core/QXVMenus.h"
#include "dsp/samples/QXVInMemorySample.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/services/QXVDatabaseRecords.h"
#include "managers/database_manager/services/QXVDatabaseUserContent.h"
#include "managers/files/QXVContentFiles.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/session/QXVMessageManager.h"
#include "nodes/QXVTessalyNode.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"

#include <atomic>

namespace QXVSampleImport
{
namespace
{
// Raised when a single import is queued and lowered in its message-thread callback, so it also
// covers the time a job waits in the pool.
std::atomic<int> importsRunning{0};
} // namespace

int getNumImportsRunning() noexcept
{
    return importsRunning.load();
}

QXVTessalyNode* findSynthNode(QXVProcessorInterface* processorInterface)
{
    // A null processor, a null graph and a node of another type all end in null, so callers need
    // one check.
    auto* graph = processorInterface != nullptr ? processorInterface->getAudioGraphManager() : nullptr;
    return graph != nullptr ? dynamic_cast<QXVTessalyNode*>(graph->getNode(52)) : nullptr;
}

std::shared_ptr<QXVIssues::Notification>
makeFileImportFailureNotice(QXVProcessorInterface* processorInterface, const juce::String& message,
                            bool warning)
{
    return std::make_shared<QXVIssues::Notification>(
        processorInterface, "Unable to process file", message, "Please check file integrity and try again.",
        warning ? QXVIssues::warningTriangleIcon() : QXVIssues::bellIcon());
}

void raiseImportFailure(QXVProcessorInterface* processorInterface, const juce::File& file)
{
    auto* issues = processorInterface != nullptr ? processorInterface->getActionableIssueManager() : nullptr;
    if (issues == nullptr)
        return;
    issues->addIssue(makeFileImportFailureNotice(processorInterface, "\"" + file.getFileName() + "\"", true),
                     true, true);
}

bool isImportableSampleFile(juce::AudioFormatManager* formats, const juce::File& file)
{
    // These checks come before the reader, so a folder, an empty file or an oversized one is
    // refused without being opened. The size limit is inclusive: 2147483648 bytes still pass.
    if (formats == nullptr || file.getFileName().isEmpty() || !file.existsAsFile() || file.getSize() <= 0 ||
        file.getSize() > maxFileBytes)
        return false;
    std::unique_ptr<juce::AudioFormatReader> reader;
    if (QXVContentFiles::openAudioReader(*formats, file, QXVContentFiles::ReadRules::sample, reader) !=
            QXVIOHelpers::Status::Success ||
        reader == nullptr || reader->lengthInSamples <= 0)
        return false;
    // The sampler holds every channel of every frame: the whole decoded
    // size must fit the sample buffer limit and the longest sample.
    const auto channels = static_cast<juce::int64>(reader->numChannels);
    const juce::int64 frames = reader->lengthInSamples;
    // The size is that of the decoded floats, whatever the bit depth on disk: 1000000 stereo
    // frames count as 8000000 bytes. It is worked out in 64 bits, since 300000000 stereo frames
    // make 2400000000 bytes, more than a 32-bit int holds.
    return channels > 0 && frames <= QXVContentFiles::maxSampleFrames &&
           channels * frames * static_cast<juce::int64>(sizeof(float)) <= QXVInMemorySample::maxBufferBytes;
}

bool importChosenAudioFiles(QXVProcessorInterface* processorInterface, const juce::Array<juce::File>& files,
                            Imported imported)
{
    if (files.isEmpty() || processorInterface == nullptr)
        return false;
    auto* database = processorInterface->getDatabaseManager();
    auto* userContent = database != nullptr ? database->getUserContent() : nullptr;
    // A folder, a missing file and the empty File that filesDropped() makes of a relative path all
    // fail this test, so even a lone entry of that kind goes to the batch.
    const bool single =
        files.size() == 1 && files[0].getFullPathName().isNotEmpty() && files[0].existsAsFile();
    if (!single)
    {
        if (userContent != nullptr)
            userContent->addBatchOfUserContentToDatabase<QXVDBSample>(files);
        return false;
    }

    const auto file = files[0];
    auto* node = findSynthNode(processorInterface);
    auto* pools = processorInterface->getThreadPoolManager();
    if (node == nullptr || pools == nullptr || userContent == nullptr)
    {
        // True means that the file took the single route, not that it was imported: here the
        // notice is raised at once and `imported` does not run.
        raiseImportFailure(processorInterface, file);
        return true;
    }
    // The delivery needs the node (and so the processor) alive, not the view.
    const auto token = node->getContentHandler().getLifetimeToken();
    auto* formats = processorInterface->getAudioFormatManager();
    ++importsRunning;
    auto work =
        [processorInterface, database, userContent, formats, file, token, imported = std::move(imported)]
    {
        QXVDBSample record;
        bool added = false;
        // Runs on a pool thread. A failed check leaves `added` false and the callback is still
        // posted, so the count drops and the notice is raised.
        if (isImportableSampleFile(formats, file))
        {
            const juce::String pack =
                database->getRecords() != nullptr
                    ? juce::String(database->getRecords()->getUserPackUuid<QXVDBSample>(file))
                    : juce::String("USER");
            added = userContent->addUserContentToDatabase(file, record, pack);
        }
        juce::MessageManager::callAsync(
            [processorInterface, file, token, imported, added, record]
            {
                // Lowered before the token is checked, so the count also drops when the node has
                // died. Past the check the node is alive, and with it the processor that the raw
                // pointer refers to.
                --importsRunning;
                if (token.expired())
                    return;
                if (!added)
                    raiseImportFailure(processorInterface, file);
                else if (imported)
                    imported(record);
            });
    };
    pools->addJob(std::make_shared<QXVThreadPoolJobLambda>("AddUserContentToDBJob", std::move(work),
                                                           QXVDatabaseUserContent::importPoolType),
                  juce::String(), juce::String());
    return true;
}
} // namespace QXVSampleImport

//==============================================================================
QXVSampleDropTarget::QXVSampleDropTarget(QXVProcessorInterface* processorInterface, juce::Component* owner)
    : QXVProcessorAccess(processorInterface), ownerComponent(owner)
{
}

QXVSampleDropTarget::~QXVSampleDropTarget() = default;

bool QXVSampleDropTarget::isInterestedInFileDrag(const juce::StringArray&)
{
    // Any drag is accepted, whatever its files are; they are checked after the drop, by the
    // import.
    return true;
}

void QXVSampleDropTarget::setHovering(bool hovering, const juce::String& name)
{
    isDragHovering = hovering;
    hoveredFileName = name;
    if (ownerComponent != nullptr)
        ownerComponent->repaint();
}

void QXVSampleDropTarget::fileDragEnter(const juce::StringArray& files, int, int)
{
    setHovering(true, files.isEmpty() ? juce::String() : juce::File(files[0]).getFileName());
}

void QXVSampleDropTarget::fileDragMove(const juce::StringArray&, int, int) {}

void QXVSampleDropTarget::fileDragExit(const juce::StringArray&)
{
    setHovering(false, {});
}

void QXVSampleDropTarget::filesDropped(const juce::StringArray& files, int, int)
{
    if (!files.isEmpty())
    {
        juce::Array<juce::File> entries;
        // A relative path becomes an empty File instead of being skipped, which keeps the number
        // of entries: a drop of two with one relative still goes to the batch and does not pass as
        // a single file.
        for (const auto& path : files)
            entries.add(juce::File::isAbsolutePath(path) ? juce::File(path) : juce::File());
        auto* processor = getProcessorInterface();
        // Copied because the closure may run after this view is gone, so it must not reach the
        // member through `this`.
        auto loaded = onSampleLoaded;
        QXVSampleImport::importChosenAudioFiles(
            processor, entries,
            [processor, loaded](const QXVDBSample& record)
            {
                if (!loaded)
                    return;
                // The reaction runs before the refresh is posted, so the pickers are told once the
                // sample has been handed over.
                loaded(record);
                if (auto* bus = processor->getMessageManager())
                    bus->postMessage(QXVMessageNames::REFRESH_CONTENT_POPUP, true, 0, {}, {});
            });
    }
    // The highlight goes at once, also after an empty drop, while the import carries on in the
    // background.
    setHovering(false, {});
}

void QXVSampleImport::showBrowseMenu(QXVProcessorInterface* processorInterface, juce::Component& owner,
                                     juce::Component* menuTarget, std::unique_ptr<juce::FileChooser>& chooser,
                                     Chosen chosen)
{
    juce::PopupMenu menu;
    menu.addItem(1, "Import Sample");
    menu.addItem(2, "Import Pack");
    // Menu and chooser both answer later, so each callback tests this pointer first. `holder` is a
    // plain pointer, which is why `chooser` has to be a member of the owner.
    juce::Component::SafePointer<juce::Component> self(&owner);
    auto* holder = &chooser;
    QXVMenus::showAsync(
        menu, juce::PopupMenu::Options().withTargetComponent(menuTarget), &owner,
        [self, holder, processorInterface, chosen = std::move(chosen)](int item)
        {
            // The holder is the owner's: it lives while the owner does.
            if (self == nullptr || (item != 1 && item != 2))
                return;
            auto* formats =
                processorInterface != nullptr ? processorInterface->getAudioFormatManager() : nullptr;
            // An extension such as ".wav" becomes "*.wav", and the entries are joined like
            // "*.wav;*.aiff". One that two formats share is listed once. Without a format manager
            // the pattern string stays empty.
            juce::StringArray patterns;
            if (formats != nullptr)
                for (int i = 0; i < formats->getNumKnownFormats(); ++i)
                    for (const auto& extension : formats->getKnownFormat(i)->getFileExtensions())
                        patterns.addIfNotAlreadyThere("*" + extension);
            QXVFileChoosers::Request request;
            request.title = item == 1 ? "Select Audio File(s)" : "Select Folder(s)";
            request.start = juce::File::getSpecialLocation(juce::File::userDocumentsDirectory);
            request.patterns = patterns.joinIntoString(";");
            request.flags = item == 1 ? 21 : 25;
            QXVFileChoosers::launchAsyncMany(*holder, request, self.getComponent(),
                                             [self, chosen](const juce::Array<juce::File>& files)
                                             {
                                                 if (self != nullptr && chosen)
                                                     chosen(files);
                                             });
        });
}

void QXVSampleDropTarget::drawDragHighlight(juce::Graphics& g, juce::Rectangle<int> area)
{
    // Both gradient points share this x, which makes the fade vertical. The halving is in whole
    // pixels: x 10 and width 101 give 60.
    const float centre = static_cast<float>(area.getX() + area.getWidth() / 2);
    g.setGradientFill(juce::ColourGradient(
        juce::Colour(highlightTopColour), centre, static_cast<float>(area.getY()),
        juce::Colour(highlightBottomColour), centre, static_cast<float>(area.getBottom()), false));
    g.fillRect(area);
}
