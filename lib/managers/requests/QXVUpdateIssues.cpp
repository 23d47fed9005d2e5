/*
 * Leads an update to the user as a chain of queued issues in which a pressed button usually queues
 * the next one: download, install, confirm, then a closing notice. "Download" starts a pool job
 * that asks the back-end again, reuses or fetches the installer file, and posts its outcome to the
 * message thread. There it becomes an install issue or, after a failed forced download, a new
 * download issue. The forced flag is handed from step to step and decides buttons, texts and
 * icons. Button lambdas hold copies of what they need and not the issue that made them, which may
 * be gone by then.
 */
#include "QXVUpdateIssues.h"

#include "constants/QXVMessageNames.h"
#include "constants/QXVVersion.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/requests/QXVDownloadRequest.h"
#include "managers/requests/QXVUpdateCheck.h"
#include "managers/session/QXVMessageManager.h"
#include "managers/session/QXVSiteLinks.h"
#include "services/QXVProcessorInterface.h"

#include <algorithm>
#include <atomic>
#include <functional>

namespace
{
#if JUCE_WINDOWS || JUCE_MAC
constexpr bool platformHasInstaller = true;
#else
constexpr bool platformHasInstaller = false;
#endif

// -1: the platform decides; 0 and 1: set by a test.
std::atomic<int> installerDownloadsOverride{-1};

// Folds a missing processor and a missing queue into one null, so callers test a single pointer.
QXVActionableIssueManagerInterface* issuesOf(QXVProcessorInterface* processorInterface)
{
    return processorInterface != nullptr ? processorInterface->getActionableIssueManager() : nullptr;
}

// Only posts the message; the issue queue stays as it is, so what is hidden here can be shown
// again.
void hidePopup(QXVProcessorInterface* processorInterface)
{
    if (processorInterface != nullptr)
        if (auto* bus = processorInterface->getMessageManager())
            bus->postMessage(QXVMessageNames::HIDE_ACTIONABLE_ISSUE_POPUP, {}, {}, {}, {});
}

bool isDownloadNotice(const QXVActionableIssueManagerInterface::IssuePtr& issue)
{
    // Goes by type, so the "Update in progress" notice, a Notification too, does not match. A null
    // issue gives false.
    return dynamic_cast<QXVIssues::ForcedVersionDownloadNotification*>(issue.get()) != nullptr;
}

void removeDownloadNotices(QXVActionableIssueManagerInterface& issues)
{
    for (const auto& issue : issues.getIssues())
        if (isDownloadNotice(issue))
            issues.removeIssue(issue);
}

// Hands what a download job ends with to the message thread. Posted, it runs
// once the message thread is done with what it does now: a pressed "Download"
// has returned and the popup has removed its issue before the outcome queues
// the next one (a retry has that issue's identity and would be dropped as its
// duplicate, then removed with it). Dropped when the queue went first (the
// processor is torn down) or no message loop runs any more.
void applyOnMessageThread(QXVActionableIssueManagerInterface* issues,
                          std::function<void(QXVActionableIssueManagerInterface&)> outcome)
{
    if (issues == nullptr)
        return;
    // The outcome must work on the reference it is handed, not on a queue pointer captured
    // earlier: the weak reference is resolved only when the call runs.
    juce::MessageManager::callAsync(
        [queue = juce::WeakReference<QXVActionableIssueManagerInterface>(issues),
         outcome = std::move(outcome)]
        {
            if (auto* live = queue.get())
                outcome(*live);
        });
}

juce::String productVersionText(const juce::String& version)
{
    return "Tessaly v" + version;
}
} // namespace

//==============================================================================
namespace QXVUpdateInstaller
{
bool areInstallerDownloadsEnabled()
{
    // Read once, so both tests below see the same value. -1 gives the platform's constant; 0 gives
    // false and 1 gives true on any platform.
    const int forced = installerDownloadsOverride.load();
    return forced < 0 ? platformHasInstaller : forced == 1;
}

void setInstallerDownloadsEnabledForTesting(std::optional<bool> enabled)
{
    // An empty optional stores -1 and so hands the decision back to the platform. The value is
    // process-wide and outlasts the caller that set it.
    installerDownloadsOverride = enabled.has_value() ? (*enabled ? 1 : 0) : -1;
}

bool isStandalone(QXVProcessorInterface* processorInterface)
{
    // Without a processor the answer is false, which selects the texts that speak of a DAW.
    auto* processor = processorInterface != nullptr ? processorInterface->getProcessor() : nullptr;
    return processor != nullptr && processor->wrapperType == juce::AudioProcessor::wrapperType_Standalone;
}

bool openDownloadPage(QXVProcessorInterface* processorInterface)
{
    const auto page = QXVIssues::NoDiskAccess::installerDownloadUrl();
    // The address is checked before the browser gets it. A refusal returns false with or without a
    // processor; only the log line needs one.
    if (!QXVSiteLinks::isAllowedServiceUrl(page))
    {
        if (processorInterface != nullptr)
            processorInterface->log()
                << QXVLogLevel::WARN << "Refused the download page: only https or loopback http is opened";
        return false;
    }
    return QXVSiteLinks::openWebPage(juce::URL(page));
}
} // namespace QXVUpdateInstaller

//==============================================================================
namespace QXVIssues
{
UpdateAvailable::UpdateAvailable(QXVProcessorInterface* processorInterface, juce::String versionText,
                                 bool forced)
    : IssueBase(processorInterface), version(std::move(versionText)), isForced(forced)
{
}

Icon UpdateAvailable::getIcon()
{
    return isForced ? whiteWarningTriangleIcon() : whiteBellIcon();
}

bool UpdateAvailable::shouldNotify()
{
    // With "0.0.0" ignored and "2.3.0" known the issue notifies; once "Ignore" has stored "2.3.0"
    // as ignored it no longer does.
    return isVersionOlder(QXVProcessorInterface::getLastIgnoredVersion(processorInterface),
                          QXVProcessorInterface::getLastKnownVersion(processorInterface), false);
}

std::vector<IssueBase::ButtonDescription> UpdateAvailable::withIgnore(ButtonDescription button) const
{
    if (isForced)
        return {std::move(button)};
    // "Ignore": the latest known version no longer opens the popup by itself;
    // the issue stays queued.
    auto* processor = processorInterface;
    ButtonDescription ignore{"Ignore", [processor]
                             {
                                 // Stores the latest known version, not this issue's own. A later
                                 // "2.4.0" is newer than an ignored "2.3.0" and notifies again.
                                 QXVProcessorInterface::ignoreLastKnownVersion(processor);
                                 hidePopup(processor);
                                 // False keeps the issue in the queue; the button lambdas that
                                 // return true let it go.
                                 return false;
                             }};
    return {std::move(ignore), std::move(button)};
}

//==============================================================================
juce::String DownloadNewVersion::getTitle()
{
    // The forced title names the running version, the one that lost support, while the other text
    // below names the version on offer.
    return isForced ? "Version " + juce::String(versionNumberText) + " is unsupported."
                    : juce::String("New update available");
}

juce::String DownloadNewVersion::getDescription()
{
    return isForced ? juce::String("Please download and install the new version.")
                    : productVersionText(version) + " is ready to download.";
}

std::vector<IssueBase::ButtonDescription> DownloadNewVersion::getButtonDescriptions()
{
    auto* processor = processorInterface;
    return withIgnore({"Download", [processor, forced = isForced]
                       {
                           // Nothing can be started without a processor, so the issue is simply
                           // let go.
                           if (processor == nullptr)
                               return true;
                           // Takes back an earlier "Ignore": with "0.0.0" stored, the issues that
                           // follow this press can notify again.
                           processor->resetLastIgnoredVersion();
                           if (!QXVUpdateInstaller::areInstallerDownloadsEnabled())
                           {
                               // Nothing is downloaded here: the user fetches the product from
                               // its page. A forced issue stays: this version remains unsupported.
                               QXVUpdateInstaller::openDownloadPage(processor);
                               return !forced;
                           }
                           // _recoverFailedDownload reads a queued notice as the sign that a
                           // forced issue started the download, so it has to be in the queue
                           // before the job's outcome arrives. A download that is not forced runs
                           // without one.
                           if (forced)
                               if (auto* issues = issuesOf(processor))
                                   issues->addIssue(
                                       std::make_shared<ForcedVersionDownloadNotification>(processor), false,
                                       false);
                           if (auto* pools = processor->getThreadPoolManager())
                               pools->addJob(std::make_shared<QXVDownloadUpdateJob>(processor), {}, {});
                           // This issue is finished here; whatever follows is queued by the job.
                           return true;
                       }});
}

//==============================================================================
InstallNewVersion::InstallNewVersion(QXVProcessorInterface* processorInterface, juce::File installer,
                                     juce::String versionText, bool forced)
    : UpdateAvailable(processorInterface, std::move(versionText), forced), installerFile(std::move(installer))
{
    // Making a forced object changes the queue at once, before the object itself is added. Keep
    // construction on the thread that works with the queue.
    if (isForced)
        if (auto* issues = issuesOf(processorInterface))
            removeDownloadNotices(*issues);
}

juce::String InstallNewVersion::getTitle()
{
    return isForced ? "Update required" : "New update available";
}

juce::String InstallNewVersion::getDescription()
{
    return isForced ? juce::String("Please install the new version.")
                    : productVersionText(version) + " is ready to install.";
}

std::vector<IssueBase::ButtonDescription> InstallNewVersion::getButtonDescriptions()
{
    auto* processor = processorInterface;
    return withIgnore(
        {"Install", [processor, installer = installerFile, versionText = version, forced = isForced]
         {
             if (processor == nullptr)
                 return true;
             // As for "Download", an earlier "Ignore" is undone. The install issue that "Cancel"
             // rebuilds in the next step can therefore notify.
             processor->resetLastIgnoredVersion();
             // File and version go along because the confirmation needs both to rebuild this issue
             // on "Cancel". The wrapper type is asked once here and handed on, so later texts
             // agree with each other.
             if (auto* issues = issuesOf(processor))
                 issues->addIssue(
                     std::make_shared<InstallNewVersionConfirm>(processor, installer, versionText, forced,
                                                                QXVUpdateInstaller::isStandalone(processor)),
                     false, false);
             return true;
         }});
}

//==============================================================================
InstallNewVersionConfirm::InstallNewVersionConfirm(QXVProcessorInterface* processorInterface,
                                                   juce::File installer, juce::String versionText,
                                                   bool forced, bool standalone)
    : IssueBase(processorInterface), installerFile(std::move(installer)), version(std::move(versionText)),
      isForced(forced), isStandalone(standalone)
{
}

juce::String InstallNewVersionConfirm::getTitle()
{
    return isStandalone ? "Restart required" : "DAW restart required";
}

juce::String InstallNewVersionConfirm::getDescription()
{
    return isStandalone ? "Please quit once installation begins."
                        : "Please quit your DAW once installation begins.";
}

std::vector<IssueBase::ButtonDescription> InstallNewVersionConfirm::getButtonDescriptions()
{
    auto* processor = processorInterface;
    ButtonDescription proceed{
        "Continue", [processor, installer = installerFile, forced = isForced, standalone = isStandalone]
        {
            // Queued before the folder is shown, so the notice does not depend on how that goes.
            if (auto* issues = issuesOf(processor))
                issues->addIssue(std::make_shared<ForcedVersionInstallerPopup>(processor, forced, standalone),
                                 false, false);
            // The installer is never started: its folder is shown.
            QXVSiteLinks::revealInFileBrowser(installer);
            return true;
        }};
    // A forced update has no way back, so "Continue" stands alone.
    if (isForced)
        return {proceed};
    // Pressing "Install" removed the install issue and returning true removes this one, so
    // "Cancel" makes a new one with the same file and version. It passes false for forced because
    // this point is reached only when the update is not forced.
    ButtonDescription cancel{"Cancel", [processor, installer = installerFile, versionText = version]
                             {
                                 if (auto* issues = issuesOf(processor))
                                     issues->addIssue(std::make_shared<InstallNewVersion>(
                                                          processor, installer, versionText, false),
                                                      false, false);
                                 hidePopup(processor);
                                 return true;
                             }};
    return {cancel, proceed};
}

//==============================================================================
ForcedVersionDownloadNotification::ForcedVersionDownloadNotification(
    QXVProcessorInterface* processorInterface)
    : Notification(processorInterface, "Download in progress", "Please wait", {}, paperPlaneIcon())
{
}

ForcedVersionInstallerPopup::ForcedVersionInstallerPopup(QXVProcessorInterface* processorInterface,
                                                         bool forced, bool standalone)
    : Notification(processorInterface, "Update in progress",
                   standalone ? "Continue with installation after quitting."
                              : "Continue with installation after quitting your DAW.",
                   standalone ? "Please quit now." : "Please quit your DAW now.",
                   forced ? warningTriangleIcon() : bellIcon()),
      isForced(forced)
{
}

std::vector<IssueBase::ButtonDescription> ForcedVersionInstallerPopup::getButtonDescriptions()
{
    // An empty list leaves the user nothing to dismiss the notice with; otherwise the base class
    // supplies its button.
    if (isForced)
        return {};
    return Notification::getButtonDescriptions();
}
} // namespace QXVIssues

//==============================================================================
QXVDownloadUpdateJob::QXVDownloadUpdateJob(QXVProcessorInterface* processorInterface)
    : QXVThreadPoolJobBase("Update Job", 0), QXVProcessorAccess(processorInterface)
{
}

void QXVDownloadUpdateJob::_raiseInstallIssue(const juce::File& installerFile, const juce::String& version,
                                              bool isForced)
{
    // The posted lambda captures the processor and not the job, which may be finished and gone
    // when the lambda runs.
    auto* processor = processorInterface;
    applyOnMessageThread(
        issuesOf(processor),
        [processor, installerFile, version, isForced](QXVActionableIssueManagerInterface& issues)
        {
            // Done whatever isForced says: the press may have come from a forced issue while the
            // new answer no longer forces, and InstallNewVersion clears notices only when forced.
            removeDownloadNotices(issues);
            issues.addIssue(
                std::make_shared<QXVIssues::InstallNewVersion>(processor, installerFile, version, isForced),
                true, true);
        });
}

void QXVDownloadUpdateJob::_recoverFailedDownload(const juce::String& version, std::optional<bool> isForced)
{
    auto* processor = processorInterface;
    auto* issues = issuesOf(processor);
    // A job told to stop is not a failed download, so it brings no issue back.
    if (issues == nullptr || shouldExit())
        return;
    // Without an answer the stored forced version decides. Running "2.2.1" against a stored
    // "2.3.0" is forced; against the default "0.0.0" it is not.
    const bool forced = isForced.value_or(
        isVersionOlder(versionNumberText, QXVProcessorInterface::getLastForcedVersion(processor), false));
    // An empty version means the back-end gave no usable answer, so the retry offers the latest
    // version stored in the settings.
    const auto retryVersion =
        version.isNotEmpty() ? version : QXVProcessorInterface::getLastKnownVersion(processor);
    applyOnMessageThread(
        issues,
        [processor, forced, retryVersion](QXVActionableIssueManagerInterface& queue)
        {
            // A copy of the list serves the search, which ends before anything is removed below.
            const auto queued = queue.getIssues();
            const bool noticeQueued = std::any_of(queued.begin(), queued.end(), isDownloadNotice);
            // A failed download that was not forced ends quietly here. A queued notice is enough
            // to go on, even if the version no longer counts as forced, since otherwise "Download
            // in progress" would stay for good.
            if (!forced && !noticeQueued)
                return;
            // The notice goes before the retry arrives, so the two never stand side by side. The
            // retry is always made forced, because either the version is forced or the notice
            // shows that the download began so.
            removeDownloadNotices(queue);
            queue.addIssue(std::make_shared<QXVIssues::DownloadNewVersion>(processor, retryVersion, true),
                           true, true);
        });
}

juce::ThreadPoolJob::JobStatus QXVDownloadUpdateJob::runJob()
{
    auto* processor = processorInterface;
    if (processor == nullptr)
        return jobHasFinished;

    QXVCheckForUpdateRequest check(processor);
    const auto response = check.performRequest();
    // Neither version nor forced state is known yet, hence the empty arguments:
    // _recoverFailedDownload falls back on the stored settings.
    if (!response.isSuccessful())
    {
        _recoverFailedDownload({}, std::nullopt);
        return jobHasFinished;
    }
    const auto answer =
        QXVUpdateFiles::readAnswer(processor, response.responseText.value_or(juce::String()), false, true);
    // An answer that cannot be read is handled like a failed request.
    if (!answer.has_value())
    {
        _recoverFailedDownload({}, std::nullopt);
        return jobHasFinished;
    }

    // Stored before the download, so the value is kept even if that fails and later comparisons
    // use it. From this pool thread the setting is only recorded: it reads back at once, while the
    // message thread writes the file.
    processor->setGlobalSetting("LAST_FORCED_VERSION", answer->forcedVersion);
    const bool isForced = isVersionOlder(versionNumberText, answer->forcedVersion, false);
    const auto installer = installerFileFor(answer->version);
    // An installer already in its version folder is offered without another download. The link
    // test is separate because existsAsFile() follows links; a link falls through to the download.
    if (installer.existsAsFile() && !installer.isSymbolicLink())
    {
        _raiseInstallIssue(installer, answer->version, isForced);
        return jobHasFinished;
    }

    QXVDownloadRequest download(processor);
    download.initialize("Installer", answer->downloadUrl, installer);
    // The cap, 1 << 30 or 1,073,741,824 bytes, has to be set before performRequest() starts the
    // transfer.
    download.limits.maxDownloadBytes = QXVUpdateInstaller::maxInstallerBytes;
    bool downloaded = false;
    // Holds a reference to the local flag, so it must run before performRequest() returns; the
    // test after that call relies on the same order.
    download.onSuccess =
        [this, &downloaded, installer, version = answer->version, isForced](const QXVRequestResponse&)
    {
        downloaded = true;
        _raiseInstallIssue(installer, version, isForced);
    };
    download.performRequest();
    // Any end without onSuccess counts as a failure. Version and forced state are known by now, so
    // no stored setting is consulted.
    if (!downloaded)
        _recoverFailedDownload(answer->version, isForced);
    // Every path ends with jobHasFinished, so the pool does not run the job again; a retry is a
    // new job from a newly pressed "Download".
    return jobHasFinished;
}
