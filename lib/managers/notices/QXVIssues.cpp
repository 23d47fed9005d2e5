/*
 * Supplies the icons, texts and buttons of the concrete issues. A button is a label with a
 * callback whose result tells whether the issue is settled; the callbacks capture copies of what
 * they need instead of the issue, so they do not depend on its lifetime. The issues about files
 * and folders share revealNearest for their reveal button. A group of factory functions turns one
 * situation each into a SupportFileNotice, which differs from its siblings only in title, path and
 * remedy text.
 */
#include "QXVIssues.h"

#include "core/QXVDiskSpace.h"
#include "core/QXVSupportFolders.h"
#include "managers/records/QXVBackendContentManagerInterface.h"
#include "managers/session/QXVSiteLinks.h"
#include "services/QXVProcessorInterface.h"

#include <QXVBinaryData.h>

#include <cstdlib>

namespace QXVIssues
{
namespace
{
// The paper plane of the forced download (330 x 70, the symbol in the 70 x 70
// square at the left). The other icons are the embedded files
// resources/icons/actionable_issue_panel_*, so each has one drawing.
const char paperPlaneSvg[] =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"330\" height=\"70\" viewBox=\"0 0 330 70\">"
    "<path d=\"M6 34 L64 8 L50 62 L34 44 Z\" fill=\"none\" stroke=\"#8FD3F4\" stroke-width=\"4\" "
    "stroke-linejoin=\"round\"/>"
    "<path d=\"M34 44 L64 8 M34 44 L32 60 L42 50\" fill=\"none\" stroke=\"#8FD3F4\" stroke-width=\"4\" "
    "stroke-linejoin=\"round\"/></svg>";

// The size arrives as an int, so a negative one is clamped before the cast; otherwise -1 would
// become the largest size_t instead of 0.
Icon resourceIcon(const char* data, int size)
{
    return {data, static_cast<size_t>(juce::jmax(0, size))};
}

// One "Dismiss" button that settles the issue.
std::vector<IssueBase::ButtonDescription> dismissButton()
{
    return {{"Dismiss", [] { return true; }}};
}
} // namespace

Icon warningTriangleIcon()
{
    return resourceIcon(QXVBinaryData::actionable_issue_panel_urgent_icon_svg,
                        QXVBinaryData::actionable_issue_panel_urgent_icon_svgSize);
}

Icon bellIcon()
{
    return resourceIcon(QXVBinaryData::actionable_issue_panel_bell_icon_svg,
                        QXVBinaryData::actionable_issue_panel_bell_icon_svgSize);
}

Icon paperPlaneIcon()
{
    // The array's size counts the terminating null, which is not part of the SVG text, hence the 1
    // taken off.
    return {paperPlaneSvg, sizeof(paperPlaneSvg) - 1};
}

Icon whiteWarningTriangleIcon()
{
    return resourceIcon(QXVBinaryData::actionable_issue_panel_urgent_icon_small_svg,
                        QXVBinaryData::actionable_issue_panel_urgent_icon_small_svgSize);
}

Icon whiteBellIcon()
{
    return resourceIcon(QXVBinaryData::actionable_issue_panel_bell_icon_small_svg,
                        QXVBinaryData::actionable_issue_panel_bell_icon_small_svgSize);
}

// The strings come by value and are moved into the members, so a caller that passes temporaries
// pays for no second copy.
StoredTextIssue::StoredTextIssue(QXVProcessorInterface* processorInterface, juce::String titleText,
                                 juce::String descriptionText, juce::String questionText, Icon iconToShow)
    : IssueBase(processorInterface), icon(iconToShow), title(std::move(titleText)),
      description(std::move(descriptionText)), question(std::move(questionText))
{
}

Notification::Notification(QXVProcessorInterface* processorInterface, juce::String titleText,
                           juce::String descriptionText, juce::String questionText, Icon iconToShow)
    : StoredTextIssue(processorInterface, std::move(titleText), std::move(descriptionText),
                      std::move(questionText), iconToShow)
{
}

std::vector<IssueBase::ButtonDescription> Notification::getButtonDescriptions()
{
    return dismissButton();
}

// The icon is not a parameter here: a confirmation is shown with the warning triangle, while a
// Notification takes the icon it is given.
CancelConfirm::CancelConfirm(QXVProcessorInterface* processorInterface, juce::String titleText,
                             juce::String descriptionText, juce::String questionText,
                             std::function<void()> confirm, std::function<void()> cancel,
                             juce::String confirmText, juce::String cancelText)
    : StoredTextIssue(processorInterface, std::move(titleText), std::move(descriptionText),
                      std::move(questionText), warningTriangleIcon()),
      confirmAction(std::move(confirm)), cancelAction(std::move(cancel)),
      confirmLabel(std::move(confirmText)), cancelLabel(std::move(cancelText))
{
    // A confirmation is expected to have something to confirm, while the cancel action may be left
    // empty. The assertion acts in debug builds only, so the buttons test both functions before
    // calling them.
    jassert(confirmAction != nullptr);
}

std::vector<IssueBase::ButtonDescription> CancelConfirm::getButtonDescriptions()
{
    // The actions are copied: a button may outlive the issue's place in the queue.
    auto cancel = cancelAction;
    auto confirm = confirmAction;
    // The cancel button comes first. Either button settles the issue once its action has returned,
    // and also when there is no action to run.
    return {{cancelLabel,
             [cancel]
             {
                 if (cancel)
                     cancel();
                 return true;
             }},
            {confirmLabel, [confirm]
             {
                 if (confirm)
                     confirm();
                 return true;
             }}};
}

// Settles on a path worth revealing. A path that exists is kept; an absolute one that does not is
// replaced by its parent, so a missing /data/a/b.xml becomes /data/a; an empty or relative one
// becomes the empty string.
DiskPermissionsFailed::DiskPermissionsFailed(QXVProcessorInterface* processorInterface,
                                             const juce::String& pathText)
    : IssueBase(processorInterface), path(pathText)
{
    // The order of the tests matters: juce::File asserts when it is built from a relative path, so
    // isAbsolutePath has to come before exists.
    if (path.isEmpty() || !juce::File::isAbsolutePath(path) || !juce::File(path).exists())
        path = juce::File::isAbsolutePath(path) ? juce::File(path).getParentDirectory().getFullPathName()
                                                : juce::String();
    // Looks at the path as it stands after the replacement above, so the word matches what the
    // button will reveal: a missing file whose parent exists gives "Reveal folder". An empty path
    // gives "file".
    kindWord = path.isNotEmpty() && juce::File(path).isDirectory() ? "folder" : "file";
}

namespace
{
// Opens the nearest existing folder on the way up, at most eight levels.
bool revealNearest(const juce::String& target)
{
    // An empty or relative path has nothing to reveal, but the button still settles the issue.
    if (!juce::File::isAbsolutePath(target))
        return true;
    juce::File present(target);
    // For /a/b/c/d where only /a exists, three steps up reach /a. The limit also ends the climb at
    // a root that does not exist, since the parent of a root is the root itself.
    for (int test = 1; !present.exists() && test < 9; ++test)
        present = present.getParentDirectory();
    QXVSiteLinks::revealInFileBrowser(present);
    return true;
}
} // namespace

std::vector<IssueBase::ButtonDescription> DiskPermissionsFailed::getButtonDescriptions()
{
    // Copied into a local because the callback may run after this issue is gone; capturing the
    // member would capture this instead.
    const auto target = path;
    return {{"Dismiss", [] { return true; }},
            {"Reveal " + kindWord, [target] { return revealNearest(target); }}};
}

SupportFileNotice::SupportFileNotice(QXVProcessorInterface* processorInterface, juce::String titleText,
                                     juce::String pathText, juce::String remedyText)
    : IssueBase(processorInterface), title(std::move(titleText)), path(std::move(pathText)),
      remedy(std::move(remedyText))
{
}

// Works for a path that names a file or a folder, existing or not, because revealNearest climbs
// until it finds something that exists.
std::vector<IssueBase::ButtonDescription> SupportFileNotice::getButtonDescriptions()
{
    const auto target = path;
    return {{"Dismiss", [] { return true; }}, {"Reveal folder", [target] { return revealNearest(target); }}};
}

// Picks among three texts, in this order: the disk is full, a folder has the settings file's name,
// or the write failed for the given reason. The reason is put into the text only in the last case.
std::shared_ptr<SupportFileNotice> settingsNotSavedNotice(QXVProcessorInterface* processorInterface,
                                                          const juce::File& settingsFile,
                                                          const juce::String& reason)
{
    // A full disk is one notice for the folder, whatever could not be written there.
    if (reason == QXVDiskSpace::fullReason)
        return diskFullNotice(processorInterface, settingsFile.getParentDirectory());
    // Asked of the disk now, not taken from the reason, because the remedy differs: the folder has
    // to be moved, and no change of access rights would help.
    const bool folderInTheWay = settingsFile.isDirectory();
    return std::make_shared<SupportFileNotice>(
        processorInterface, "Settings cannot be saved", settingsFile.getFullPathName(),
        folderInTheWay
            ? juce::String("A folder stands where the settings file belongs. Move or rename it; until "
                           "then your settings are kept only while the host runs.")
            : "The settings file cannot be written (" + reason +
                  "). Until then your settings are kept only while the host runs.");
}

// The path is part of the title as well, so notices about two different items can be told apart by
// their titles alone.
std::shared_ptr<SupportFileNotice> noWriteAccessNotice(QXVProcessorInterface* processorInterface,
                                                       const juce::File& item)
{
    // Anything that is not an existing directory is called a file, including an item that does not
    // exist.
    const auto what = item.isDirectory() ? juce::String("folder") : juce::String("file");
    return std::make_shared<SupportFileNotice>(
        processorInterface, "No write access to " + item.getFullPathName(), item.getFullPathName(),
        "Presets and library changes cannot be saved. Give your user write access to this " + what +
            " (for example chmod -R u+w, or chown it to your user), then reload the plug-in.");
}

// Unlike the disk and access notices, this one asks for no reload: the text promises that the
// library fills by itself once the lock is gone.
std::shared_ptr<SupportFileNotice> databaseLockedNotice(QXVProcessorInterface* processorInterface,
                                                        const juce::File& database)
{
    return std::make_shared<SupportFileNotice>(
        processorInterface, "Database locked by another program", database.getFullPathName(),
        "Sounds play meanwhile; the library fills once the other program lets the database go.");
}

// Also serves settingsNotSavedNotice, which passes the settings file's parent. The text speaks of
// "this folder", so the path handed in has to be a folder and not the file that failed.
std::shared_ptr<SupportFileNotice> diskFullNotice(QXVProcessorInterface* processorInterface,
                                                  const juce::File& folder)
{
    return std::make_shared<SupportFileNotice>(
        processorInterface, "Disk full", folder.getFullPathName(),
        "The disk that holds this folder is full. Your library is not damaged, but nothing can be saved. "
        "Free some space on that disk, then reload the plug-in.");
}

// Has the same title and path as diskFullNotice but a different remedy: the user must free a
// stated amount, not just some space. A repairNeedsBytes of 52428800 reads as "50.0 MiB".
std::shared_ptr<SupportFileNotice> damagedLibraryOnFullDiskNotice(QXVProcessorInterface* processorInterface,
                                                                  const juce::File& folder,
                                                                  juce::int64 repairNeedsBytes)
{
    return std::make_shared<SupportFileNotice>(
        processorInterface, "Disk full", folder.getFullPathName(),
        "The disk that holds this folder is full, and your library is damaged. A repair needs about " +
            describeMebibytes(repairNeedsBytes) +
            " free on that disk. Presets you save meanwhile are written to their folder and listed once the "
            "library is repaired. Free that much space, then reload the plug-in to repair the library.");
}

// The path shown is the preset's folder, as the text refers to "this folder", while the preset
// itself is named in the sentence: "Warm Pad.xml" appears as "Warm Pad".
std::shared_ptr<SupportFileNotice> presetNotSavedNotice(QXVProcessorInterface* processorInterface,
                                                        const juce::File& presetFile)
{
    return std::make_shared<SupportFileNotice>(processorInterface, "Disk full",
                                               presetFile.getParentDirectory().getFullPathName(),
                                               "The disk that holds this folder is full, so the preset \"" +
                                                   presetFile.getFileNameWithoutExtension() +
                                                   "\" was not saved; your other files are as they were. "
                                                   "Free some space on that disk, then save again.");
}

// Here the file was written, so the path is the preset file itself and the reveal button can lead
// to it. This text makes the listing wait for a repair; presetNotListedUntilRestartNotice makes it
// wait for the next start.
std::shared_ptr<SupportFileNotice> presetNotListedNotice(QXVProcessorInterface* processorInterface,
                                                         const juce::File& presetFile)
{
    return std::make_shared<SupportFileNotice>(
        processorInterface, "Preset not listed yet", presetFile.getFullPathName(),
        "Your library is damaged, so it could not list \"" + presetFile.getFileNameWithoutExtension() +
            "\", which was saved whole to its folder. It is listed once the library is repaired.");
}

std::shared_ptr<SupportFileNotice>
presetNotListedUntilRestartNotice(QXVProcessorInterface* processorInterface, const juce::File& presetFile,
                                  bool held)
{
    // held only changes how the sentence begins: "Another program held the library, so it could
    // not list ..." or "The library could not list ...".
    return std::make_shared<SupportFileNotice>(
        processorInterface, "Preset not listed yet", presetFile.getFullPathName(),
        juce::String(held ? "Another program held the library, so it" : "The library") +
            " could not list \"" + presetFile.getFileNameWithoutExtension() +
            "\", which was saved whole to its folder. It is listed the next time Tessaly starts.");
}

// what is placed in the middle of a sentence, so it has to read as its subject: "the preset" gives
// "so the preset was not loaded".
std::shared_ptr<SupportFileNotice> libraryBusyNotice(QXVProcessorInterface* processorInterface,
                                                     const juce::File& database, const juce::String& what)
{
    return std::make_shared<SupportFileNotice>(
        processorInterface, "Library busy", database.getFullPathName(),
        "Another program holds the library, so " + what +
            " was not loaded. Load it again once that program lets the library go.");
}

// Gives one decimal in units of 1024 * 1024 bytes: 1572864 becomes "1.5 MiB". A negative count is
// shown as "0.0 MiB".
juce::String describeMebibytes(juce::int64 bytes)
{
    // Both arguments of jmax must have the same type, hence the int64 zero. The division is done
    // in double, since integer division would drop the decimal.
    return juce::String(static_cast<double>(juce::jmax(juce::int64{0}, bytes)) / (1024.0 * 1024.0), 1) +
           " MiB";
}

juce::String NoDiskAccess::installerDownloadUrl()
{
    // A variable that is set but empty counts as not set, so the account page is used then too.
    // The value is decoded as UTF-8 because the plain juce::String constructor expects ASCII.
    if (const char* value = std::getenv("TESSALY_INSTALLER_URL"); value != nullptr && *value != 0)
        return juce::String::fromUTF8(value);
    return QXVSiteLinks::accountPage(nullptr).toString(false);
}

// An empty path stands for the default support folder, so the texts and the reveal button have a
// folder to name either way.
NoDiskAccess::NoDiskAccess(QXVProcessorInterface* processorInterface, juce::String folderPath)
    : IssueBase(processorInterface),
      folder(folderPath.isNotEmpty() ? std::move(folderPath)
                                     : getProductSupportFolderPath().getFullPathName())
{
}

juce::String NoDiskAccess::getDescription()
{
    // The nearest part of the path that exists says why it cannot be made.
    juce::File present(folder);
    // For /home/u/x/y where /home/u is the deepest part that exists, the climb stops there and
    // that folder is blamed for lacking write access. If /home/u/x were a file, it would stop one
    // step earlier and the file would be named as the obstacle. The level limit ends the loop when
    // not even the root exists.
    for (int level = 0; !present.exists() && level < 64; ++level)
        present = present.getParentDirectory();
    const auto reason = present.existsAsFile()
                            ? present.getFullPathName() + " is a file, not a folder."
                            : "There is no write access to " + present.getFullPathName() + ".";
    return "The support folder cannot be created. " + reason;
}

juce::String NoDiskAccess::getQuestion()
{
    // The folder is quoted inside the mkdir command so that a path with spaces stays one argument
    // when the user pastes it.
    return "Sounds play, but nothing can be saved. Make the folder yourself (mkdir -p \"" + folder +
           "\") with write access for your user, or set TESSALY_SUPPORT_DIR to a folder you can write, then "
           "reload the plug-in.";
}

std::vector<IssueBase::ButtonDescription> NoDiskAccess::getButtonDescriptions()
{
    // The folder usually does not exist when this issue is raised, so the button opens the nearest
    // ancestor that does.
    const auto target = folder;
    return {{"Dismiss", [] { return true; }}, {"Reveal folder", [target] { return revealNearest(target); }}};
}
std::vector<IssueBase::ButtonDescription> FactoryFolderNotFound::getButtonDescriptions()
{
    // The callbacks hold the raw processor pointer and not the issue, so the processor has to be
    // alive whenever a button is pressed. The content manager is fetched at the press, not when
    // the buttons are made.
    auto* processor = processorInterface;
    return {{"Recreate",
             [processor]
             {
                 auto* content = processor != nullptr ? processor->getBackendContentManager() : nullptr;
                 // Settles the issue only when the folder was recreated; without a processor or
                 // content manager the result is false and the issue stays.
                 return content != nullptr && content->recreateFactoryFolder(false);
             }},
            {"Locate", [processor]
             {
                 if (auto* content = processor != nullptr ? processor->getBackendContentManager() : nullptr)
                     content->locateFactoryFolder();
                 // Starting the search for the folder does not settle the issue, so this callback
                 // reports false whether or not locateFactoryFolder was called.
                 return false;
             }}};
}

// Like NoServerSet and MaintenanceMode, this issue only informs: its one button settles it and
// starts no new attempt to connect.
std::vector<IssueBase::ButtonDescription> ConnectionFailed::getButtonDescriptions()
{
    return dismissButton();
}

std::vector<IssueBase::ButtonDescription> NoServerSet::getButtonDescriptions()
{
    return dismissButton();
}

std::vector<IssueBase::ButtonDescription> MaintenanceMode::getButtonDescriptions()
{
    return dismissButton();
}
} // namespace QXVIssues
