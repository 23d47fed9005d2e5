#pragma once

#include "managers/notices/QXVIssues.h"
#include "managers/requests/QXVRequestBase.h"

// An update reaches the user as a chain of issues: download (or install) the
// new version, confirm that the host must be quit, then a notice while the user
// runs the installer. A forced version (the running one is older than the
// back-end's last forced version) loses "Ignore" and "Cancel" and is urgent.
// The system never starts the installer: the last step shows its folder.
//
// Where no installer exists for the platform (Linux), "Download" opens the
// product's download page instead; the download job and the install issues
// stay plain code behind the switch below.
namespace QXVUpdateInstaller
{
// Whether the installer is downloaded and offered for installation: off on
// Linux, on where an installer exists. Any thread.
bool areInstallerDownloadsEnabled();
// Tests turn the switch on or off (nothing restores the platform's own).
void setInstallerDownloadsEnabledForTesting(std::optional<bool> enabled);

// Whether the processor runs in the framework's standalone wrapper (type 6).
bool isStandalone(QXVProcessorInterface* processorInterface);

// Opens the product's download page in the browser: TESSALY_INSTALLER_URL, else
// the maker's account page; only https or loopback http. False when refused or
// not started.
bool openDownloadPage(QXVProcessorInterface* processorInterface);

// The cap of an installer download.
inline constexpr juce::int64 maxInstallerBytes = juce::int64(1) << 30;
} // namespace QXVUpdateInstaller

namespace QXVIssues
{
// What the download and the install issue share: the version, the forced
// flag (urgent, the white triangle; else the white bell), the change log, and
// opening the popup by themselves until the latest known version is ignored.
class UpdateAvailable : public IssueBase
{
public:
    UpdateAvailable(QXVProcessorInterface* processorInterface, juce::String version, bool isForced);

    Icon getIcon() override;
    bool shouldShowAsPopup() override { return isForced; }
    bool shouldNotify() override;
    bool shouldShowChangelog() override { return true; }

    const juce::String version;
    const bool isForced;

protected:
    // "Ignore" (not forced) before the given button.
    std::vector<ButtonDescription> withIgnore(ButtonDescription button) const;
};

// "New update available" / "Tessaly v<version> is ready to download." with
// "Ignore" and "Download"; forced: "Version 2.2.1 is unsupported." with
// "Download" only.
class DownloadNewVersion : public UpdateAvailable
{
public:
    using UpdateAvailable::UpdateAvailable;

    std::vector<ButtonDescription> getButtonDescriptions() override;
    juce::String getTitle() override;
    juce::String getDescription() override;
};

// "New update available" / "Tessaly v<version> is ready to install." with
// "Ignore" and "Install"; forced: "Update required" with "Install" only. A
// forced one removes the queued "Download in progress" notices when made.
class InstallNewVersion : public UpdateAvailable
{
public:
    InstallNewVersion(QXVProcessorInterface* processorInterface, juce::File installerFile,
                      juce::String version, bool isForced);

    std::vector<ButtonDescription> getButtonDescriptions() override;
    juce::String getTitle() override;
    juce::String getDescription() override;

    const juce::File installerFile;
};

// "DAW restart required" / "Please quit your DAW once installation begins."
// with "Cancel" and "Continue" ("Continue" only when forced); the standalone
// application's texts speak of quitting it.
class InstallNewVersionConfirm : public IssueBase
{
public:
    InstallNewVersionConfirm(QXVProcessorInterface* processorInterface, juce::File installerFile,
                             juce::String version, bool isForced, bool isStandalone);

    std::vector<ButtonDescription> getButtonDescriptions() override;
    juce::String getTitle() override;
    juce::String getDescription() override;

    const juce::File installerFile;
    const juce::String version;
    const bool isForced;
    const bool isStandalone;
};

// "Download in progress" / "Please wait" under the paper plane, without buttons.
class ForcedVersionDownloadNotification : public Notification
{
public:
    explicit ForcedVersionDownloadNotification(QXVProcessorInterface* processorInterface);

    std::vector<ButtonDescription> getButtonDescriptions() override { return {}; }
};

// "Update in progress": the user quits the host and runs the installer. Forced:
// no buttons and the warning triangle; else "Dismiss" and the bell.
class ForcedVersionInstallerPopup : public Notification
{
public:
    ForcedVersionInstallerPopup(QXVProcessorInterface* processorInterface, bool isForced, bool isStandalone);

    std::vector<ButtonDescription> getButtonDescriptions() override;

    const bool isForced;
};
} // namespace QXVIssues

// Downloads the installer of the latest version into its version folder (pool
// 0) and then offers its installation. It asks the back-end again for the
// version and the installer's address. A failed forced download removes the
// "Download in progress" notice and queues the forced download issue again.
// What the job ends with reaches the issue queue on the message thread, after
// the pressed "Download" has returned and its issue is gone.
class QXVDownloadUpdateJob : public QXVThreadPoolJobBase, public QXVProcessorAccess
{
public:
    explicit QXVDownloadUpdateJob(QXVProcessorInterface* processorInterface);

    JobStatus runJob() override;

    // Queues the install issue (popup and notify) from the message thread; any
    // "Download in progress" notice goes, the download being over.
    void _raiseInstallIssue(const juce::File& installerFile, const juce::String& version, bool isForced);

private:
    // After a failed download: when forced, the notice goes and the forced
    // download issue returns (with the answer's version, else the latest known).
    void _recoverFailedDownload(const juce::String& version, std::optional<bool> isForced);
};
