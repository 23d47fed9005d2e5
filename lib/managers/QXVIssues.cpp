#include "QXVIssues.h"

#include "managers/QXVBackendContentManager.h"
#include "managers/QXVSiteLinks.h"
#include "services/QXVProcessorInterface.h"

#include <cstdlib>

namespace QXVIssues
{
namespace
{
// 330 x 70 icons; the symbol sits in a 70 x 70 square at the left.
const char warningTriangleSvg[] =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"330\" height=\"70\" viewBox=\"0 0 330 70\">"
    "<path d=\"M35 6 L66 62 L4 62 Z\" fill=\"none\" stroke=\"#F2B84B\" stroke-width=\"4\" "
    "stroke-linejoin=\"round\"/>"
    "<rect x=\"32.5\" y=\"24\" width=\"5\" height=\"22\" rx=\"2\" fill=\"#F2B84B\"/>"
    "<circle cx=\"35\" cy=\"53\" r=\"3\" fill=\"#F2B84B\"/></svg>";

const char bellSvg[] =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"330\" height=\"70\" viewBox=\"0 0 330 70\">"
    "<path d=\"M35 8 C23 8 18 18 18 30 L18 44 L12 52 L58 52 L52 44 L52 30 C52 18 47 8 35 8 Z\" fill=\"none\" "
    "stroke=\"#8FD3F4\" stroke-width=\"4\" stroke-linejoin=\"round\"/>"
    "<circle cx=\"35\" cy=\"59\" r=\"5\" fill=\"#8FD3F4\"/></svg>";

const char paperPlaneSvg[] =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"330\" height=\"70\" viewBox=\"0 0 330 70\">"
    "<path d=\"M6 34 L64 8 L50 62 L34 44 Z\" fill=\"none\" stroke=\"#8FD3F4\" stroke-width=\"4\" "
    "stroke-linejoin=\"round\"/>"
    "<path d=\"M34 44 L64 8 M34 44 L32 60 L42 50\" fill=\"none\" stroke=\"#8FD3F4\" stroke-width=\"4\" "
    "stroke-linejoin=\"round\"/></svg>";

const char whiteWarningTriangleSvg[] =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"48\" height=\"45\" viewBox=\"0 0 48 45\">"
    "<path d=\"M24 3 L45 41 L3 41 Z\" fill=\"none\" stroke=\"#FFFFFF\" stroke-width=\"3\" "
    "stroke-linejoin=\"round\"/>"
    "<rect x=\"22.5\" y=\"15\" width=\"3\" height=\"15\" rx=\"1.5\" fill=\"#FFFFFF\"/>"
    "<circle cx=\"24\" cy=\"35\" r=\"2\" fill=\"#FFFFFF\"/></svg>";

const char whiteBellSvg[] =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"38\" height=\"45\" viewBox=\"0 0 38 45\">"
    "<path d=\"M19 4 C11 4 8 11 8 19 L8 29 L3 35 L35 35 L30 29 L30 19 C30 11 27 4 19 4 Z\" fill=\"none\" "
    "stroke=\"#FFFFFF\" stroke-width=\"3\" stroke-linejoin=\"round\"/>"
    "<circle cx=\"19\" cy=\"40\" r=\"3.5\" fill=\"#FFFFFF\"/></svg>";

// One "Dismiss" button that settles the issue.
std::vector<IssueBase::ButtonDescription> dismissButton()
{
    return {{"Dismiss", [] { return true; }}};
}
} // namespace

Icon warningTriangleIcon()
{
    return {warningTriangleSvg, sizeof(warningTriangleSvg) - 1};
}

Icon bellIcon()
{
    return {bellSvg, sizeof(bellSvg) - 1};
}

Icon paperPlaneIcon()
{
    return {paperPlaneSvg, sizeof(paperPlaneSvg) - 1};
}

Icon whiteWarningTriangleIcon()
{
    return {whiteWarningTriangleSvg, sizeof(whiteWarningTriangleSvg) - 1};
}

Icon whiteBellIcon()
{
    return {whiteBellSvg, sizeof(whiteBellSvg) - 1};
}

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

CancelConfirm::CancelConfirm(QXVProcessorInterface* processorInterface, juce::String titleText,
                             juce::String descriptionText, juce::String questionText,
                             std::function<void()> confirm, std::function<void()> cancel,
                             juce::String confirmText, juce::String cancelText)
    : StoredTextIssue(processorInterface, std::move(titleText), std::move(descriptionText),
                      std::move(questionText), warningTriangleIcon()),
      confirmAction(std::move(confirm)), cancelAction(std::move(cancel)),
      confirmLabel(std::move(confirmText)), cancelLabel(std::move(cancelText))
{
    jassert(confirmAction != nullptr);
}

std::vector<IssueBase::ButtonDescription> CancelConfirm::getButtonDescriptions()
{
    // The actions are copied: a button may outlive the issue's place in the queue.
    auto cancel = cancelAction;
    auto confirm = confirmAction;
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

DiskPermissionsFailed::DiskPermissionsFailed(QXVProcessorInterface* processorInterface,
                                             const juce::String& pathText)
    : IssueBase(processorInterface), path(pathText)
{
    if (path.isEmpty() || !juce::File::isAbsolutePath(path) || !juce::File(path).exists())
        path = juce::File::isAbsolutePath(path) ? juce::File(path).getParentDirectory().getFullPathName()
                                                : juce::String();
    kindWord = path.isNotEmpty() && juce::File(path).isDirectory() ? "folder" : "file";
}

std::vector<IssueBase::ButtonDescription> DiskPermissionsFailed::getButtonDescriptions()
{
    const auto target = path;
    return {{"Dismiss", [] { return true; }},
            {"Reveal " + kindWord, [target]
             {
                 // The nearest existing folder on the way up, at most eight levels.
                 if (!juce::File::isAbsolutePath(target))
                     return true;
                 juce::File present(target);
                 for (int test = 1; !present.exists() && test < 9; ++test)
                     present = present.getParentDirectory();
                 QXVSiteLinks::revealInFileBrowser(present);
                 return true;
             }}};
}

juce::String NoDiskAccess::installerDownloadUrl()
{
    if (const char* value = std::getenv("TESSALY_INSTALLER_URL"); value != nullptr && *value != 0)
        return juce::String::fromUTF8(value);
    return QXVSiteLinks::accountPage(nullptr).toString(false);
}

std::vector<IssueBase::ButtonDescription> NoDiskAccess::getButtonDescriptions()
{
    return {{"Download installer", []
             {
                 QXVSiteLinks::openWebPage(juce::URL(installerDownloadUrl()));
                 return false;
             }}};
}
std::vector<IssueBase::ButtonDescription> FactoryFolderNotFound::getButtonDescriptions()
{
    auto* processor = processorInterface;
    return {{"Recreate",
             [processor]
             {
                 auto* content = processor != nullptr ? processor->getBackendContentManager() : nullptr;
                 return content != nullptr && content->recreateFactoryFolder(false);
             }},
            {"Locate", [processor]
             {
                 if (auto* content = processor != nullptr ? processor->getBackendContentManager() : nullptr)
                     content->locateFactoryFolder();
                 return false;
             }}};
}

std::vector<IssueBase::ButtonDescription> ConnectionFailed::getButtonDescriptions()
{
    return dismissButton();
}

std::vector<IssueBase::ButtonDescription> MaintenanceMode::getButtonDescriptions()
{
    return dismissButton();
}
} // namespace QXVIssues
