#pragma once

#include "managers/records/QXVContentRecords.h"
#include "services/QXVProcessorAccess.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace juce
{
class FileChooser;
}

namespace QXVIssues
{
// An icon: SVG text and its length in bytes.
struct Icon
{
    const char* svg = nullptr;
    size_t size = 0;
};

Icon warningTriangleIcon();
Icon bellIcon();
Icon paperPlaneIcon();           // 330 x 70
Icon whiteWarningTriangleIcon(); // 48 x 45, forced update issues
Icon whiteBellIcon();            // 38 x 45, other update issues

// A user-facing issue: a title, texts, an icon and one button per answer.
class IssueBase : public QXVProcessorAccess
{
public:
    struct ButtonDescription
    {
        juce::String label;
        std::function<bool()> action; // true when the issue is settled
    };

    explicit IssueBase(QXVProcessorInterface* processorInterface) : QXVProcessorAccess(processorInterface) {}
    ~IssueBase() override = default;

    virtual std::vector<ButtonDescription> getButtonDescriptions() = 0;
    virtual juce::String getTitle() = 0;
    virtual juce::String getDescription() { return {}; }
    virtual juce::String getQuestion() { return "What would you like to do?"; }
    virtual std::string getUniqueIdentifier() { return (getTitle() + getDescription()).toStdString(); }
    virtual Icon getIcon() { return warningTriangleIcon(); }
    virtual bool shouldShowAsPopup() { return false; }
    virtual bool shouldNotify() { return true; }
    virtual bool shouldShowChangelog() { return false; }

    juce::String dispatchMessage;
    juce::uint64 identityHash = 0;
};

// An issue whose texts and icon are given when it is made; it pops up by itself
// (queued with the popup, it takes the present place).
class StoredTextIssue : public IssueBase
{
public:
    StoredTextIssue(QXVProcessorInterface* processorInterface, juce::String title, juce::String description,
                    juce::String question, Icon icon);

    juce::String getTitle() override { return title; }
    juce::String getDescription() override { return description; }
    juce::String getQuestion() override { return question; }
    Icon getIcon() override { return icon; }
    bool shouldShowAsPopup() override { return true; }

    Icon icon;
    juce::String title, description, question;
};

// A general notice: an icon (the bell unless the creator sets another), a
// title, a description and a question, and one "Dismiss" button that settles it.
class Notification : public StoredTextIssue
{
public:
    Notification(QXVProcessorInterface* processorInterface, juce::String title = {},
                 juce::String description = {}, juce::String question = {}, Icon icon = bellIcon());

    std::vector<ButtonDescription> getButtonDescriptions() override;
};

// A confirmation question with two answers under the warning triangle; both
// settle the issue. The cancel button comes first; its action may be empty,
// the confirm action must be set.
class CancelConfirm : public StoredTextIssue
{
public:
    CancelConfirm(QXVProcessorInterface* processorInterface, juce::String title, juce::String description,
                  juce::String question, std::function<void()> confirmAction,
                  std::function<void()> cancelAction, juce::String confirmLabel, juce::String cancelLabel);

    std::vector<ButtonDescription> getButtonDescriptions() override;

    std::function<void()> confirmAction, cancelAction;
    juce::String confirmLabel, cancelLabel;
};

// Asks the user for write access to a file or folder. A path where nothing
// exists is replaced by its parent folder; "Reveal" opens the nearest existing
// folder of the path in the desktop's file browser.
class DiskPermissionsFailed : public IssueBase
{
public:
    DiskPermissionsFailed(QXVProcessorInterface* processorInterface, const juce::String& path);

    std::vector<ButtonDescription> getButtonDescriptions() override;
    juce::String getTitle() override { return "Incorrect " + kindWord + " permissions"; }
    juce::String getDescription() override { return "Please grant write access to:\n" + path; }

    juce::String path;
    juce::String kindWord; // "folder" or "file"
};

// A file or folder of the support folder that keeps the product from working
// as it should and that only the user can mend: the title names the cause,
// the description the path, the question what to do on this system.
// "Dismiss" settles it; "Reveal folder" opens the nearest existing folder of
// the path. One notice per cause and path.
class SupportFileNotice : public IssueBase
{
public:
    SupportFileNotice(QXVProcessorInterface* processorInterface, juce::String title, juce::String path,
                      juce::String remedy);

    std::vector<ButtonDescription> getButtonDescriptions() override;
    juce::String getTitle() override { return title; }
    juce::String getDescription() override { return path; }
    juce::String getQuestion() override { return remedy; }
    bool shouldShowAsPopup() override { return true; }

    juce::String title, path, remedy;
};

// The notices of the support folder's real causes.
std::shared_ptr<SupportFileNotice> settingsNotSavedNotice(QXVProcessorInterface* processorInterface,
                                                          const juce::File& settingsFile,
                                                          const juce::String& reason);
std::shared_ptr<SupportFileNotice> noWriteAccessNotice(QXVProcessorInterface* processorInterface,
                                                       const juce::File& item);
std::shared_ptr<SupportFileNotice> databaseLockedNotice(QXVProcessorInterface* processorInterface,
                                                        const juce::File& database);
// The disk that holds the folder is full: nothing is damaged, nothing is offered to repair.
std::shared_ptr<SupportFileNotice> diskFullNotice(QXVProcessorInterface* processorInterface,
                                                  const juce::File& folder);
// The same for a library found damaged there: the room a repair needs (the
// same identity, so it takes the place of the notice above).
std::shared_ptr<SupportFileNotice> damagedLibraryOnFullDiskNotice(QXVProcessorInterface* processorInterface,
                                                                  const juce::File& folder,
                                                                  juce::int64 repairNeedsBytes);
// "Disk full", naming the folder of a preset file the full disk refused.
std::shared_ptr<SupportFileNotice> presetNotSavedNotice(QXVProcessorInterface* processorInterface,
                                                        const juce::File& presetFile);
// A preset written to its folder that the damaged library could not list:
// it is listed once the library is repaired (a repair lists the folders' presets).
std::shared_ptr<SupportFileNotice> presetNotListedNotice(QXVProcessorInterface* processorInterface,
                                                         const juce::File& presetFile);
// The same for a library that another program held past the save's retries
// (`held`), or that refused the record otherwise: it is listed at the next
// start (the start-up rescan lists the folders' presets).
std::shared_ptr<SupportFileNotice>
presetNotListedUntilRestartNotice(QXVProcessorInterface* processorInterface, const juce::File& presetFile,
                                  bool held);
// Content that was not loaded because another program held the library past
// the read's retries: names the library's file and what was not loaded
// ("\"Warm Pad\"", "the preset").
std::shared_ptr<SupportFileNotice> libraryBusyNotice(QXVProcessorInterface* processorInterface,
                                                     const juce::File& database, const juce::String& what);
// "4.5 MiB": a size in mebibytes with one decimal.
juce::String describeMebibytes(juce::int64 bytes);

// Raised at start when the product's support folder cannot be created: names
// the folder and what to do on this system (there is no installer to run
// again on Linux). "Dismiss" settles it, "Reveal folder" opens the nearest
// existing folder of the path.
class NoDiskAccess : public IssueBase
{
public:
    // The folder that could not be made; the product's support folder when empty.
    explicit NoDiskAccess(QXVProcessorInterface* processorInterface, juce::String folder = {});

    std::vector<ButtonDescription> getButtonDescriptions() override;
    juce::String getTitle() override { return "Cannot create " + folder; }
    juce::String getDescription() override;
    juce::String getQuestion() override;
    std::string getUniqueIdentifier() override { return "NO_DISK_ACCESS"; }
    bool shouldShowAsPopup() override { return true; }

    juce::String folder;

    // The account page of the maker's web site, where the installer is offered;
    // TESSALY_INSTALLER_URL replaces it.
    static juce::String installerDownloadUrl();
};
// Raised when the factory content folder is missing. "Recreate" makes the
// default folder anew (asking first while it holds anything), "Locate" lets
// the user point at it; both go through the back-end content manager.
class FactoryFolderNotFound : public IssueBase
{
public:
    explicit FactoryFolderNotFound(QXVProcessorInterface* processorInterface) : IssueBase(processorInterface)
    {
    }

    std::vector<ButtonDescription> getButtonDescriptions() override;
    juce::String getTitle() override { return "Factory folder not found"; }
    // What happened, and what each answer does.
    juce::String getDescription() override
    {
        return "Tessaly's factory sounds live in the folder \"Factory\", which is missing. Recreate makes a "
               "new, "
               "empty one (reinstall to fill it); Locate lets you choose the folder.";
    }
    // One such notice however often the folder is found missing.
    std::string getUniqueIdentifier() override { return getTitle().toStdString(); }
    bool shouldShowAsPopup() override { return true; }
};

// Raised by the request manager when the back-end could not be reached.
class ConnectionFailed : public IssueBase
{
public:
    explicit ConnectionFailed(QXVProcessorInterface* processorInterface) : IssueBase(processorInterface) {}

    std::vector<ButtonDescription> getButtonDescriptions() override;
    juce::String getTitle() override { return "Connection failed"; }
    juce::String getDescription() override { return "Please check your internet connection."; }
    juce::String getQuestion() override { return "Once online, reconnect in Explore."; }
};

// Raised by the request manager, in place of ConnectionFailed, when a request
// was not sent because no server is set (QXVSiteLinks::isServerSet).
class NoServerSet : public IssueBase
{
public:
    explicit NoServerSet(QXVProcessorInterface* processorInterface) : IssueBase(processorInterface) {}

    std::vector<ButtonDescription> getButtonDescriptions() override;
    juce::String getTitle() override { return "No server set"; }
    juce::String getDescription() override
    {
        return "Cloud content needs a server address, and none is set. To set one, close every host and add "
               "BACKEND_URL=\"https://...\" to global.settings.";
    }
    juce::String getQuestion() override { return "Explore shows the content on this computer."; }
};

// Raised by the request manager when the back-end answered 503.
class MaintenanceMode : public IssueBase
{
public:
    explicit MaintenanceMode(QXVProcessorInterface* processorInterface) : IssueBase(processorInterface) {}

    std::vector<ButtonDescription> getButtonDescriptions() override;
    juce::String getTitle() override { return "Maintenance mode"; }
    juce::String getDescription() override { return "Please try again later."; }
    juce::String getQuestion() override { return "Once online, reconnect in Explore."; }
};

// A user's wavetable, sample or preset (T is QXVDBWavetable, QXVDBSample or
// QXVDBPreset) whose file is not where its record says. "Locate file" asks
// for the file: one whose name without its extension is the record's name
// (exactly; for a sample or wavetable its whole name may be, as older imports
// named records) becomes the record's path, is written to the database and
// dispatched again with dispatchMessage, and the issue goes; a file of
// another name raises "File names do not match".
template <typename T> class MissingUserContent : public IssueBase
{
public:
    MissingUserContent(QXVProcessorInterface* processorInterface, T missingRecord);
    ~MissingUserContent() override;

    std::vector<ButtonDescription> getButtonDescriptions() override;
    juce::String getTitle() override;
    juce::String getDescription() override;
    juce::String getQuestion() override;
    std::string getUniqueIdentifier() override;

    T record;

private:
    void locate();
    void fileChosen(const juce::File& chosen);

    // The open "Locate file" dialog; it goes (without calling back) with the issue.
    std::unique_ptr<juce::FileChooser> chooser;
};

// A factory wavetable or sample whose file is missing. "Download" dispatches
// it again with dispatchMessage; the issue goes when a download was queued.
// While no server is set only "Ignore" is offered.
template <typename T> class MissingFactoryContent : public IssueBase
{
public:
    MissingFactoryContent(QXVProcessorInterface* processorInterface, T missingRecord);

    std::vector<ButtonDescription> getButtonDescriptions() override;
    juce::String getTitle() override;
    juce::String getDescription() override;
    std::string getUniqueIdentifier() override;

    T record;
};

extern template class MissingUserContent<QXVDBWavetable>;
extern template class MissingUserContent<QXVDBSample>;
extern template class MissingUserContent<QXVDBPreset>;
extern template class MissingFactoryContent<QXVDBWavetable>;
extern template class MissingFactoryContent<QXVDBSample>;
extern template class MissingFactoryContent<QXVDBPreset>;

// Replaces the file dialog of "Locate file" (null restores the framework's)
// and returns the previous replacement. The replacement is handed the
// function to call with the chosen file, or with the empty file when the
// user cancelled.
using FileChooserHook = std::function<void(std::function<void(const juce::File&)> chosen)>;
FileChooserHook setFileChooserForTesting(FileChooserHook hook);
// The replacement in force (empty for the framework's dialog).
FileChooserHook currentFileChooser();
// Asks for one file with the "Locate file" dialog (or the replacement in
// force), asynchronously; `chooser` holds the open dialog.
void launchLocateFileChooser(std::unique_ptr<juce::FileChooser>& chooser,
                             std::function<void(const juce::File&)> onChosen);
} // namespace QXVIssues
