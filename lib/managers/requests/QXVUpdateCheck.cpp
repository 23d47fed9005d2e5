/*
 * Asks the back-end for the latest version and turns the answer into version records, a tidied
 * version folder with release notes, and an issue offering the download or the installation. The
 * job performs the request on its own pool thread, lets readAnswer check the text, and builds
 * folder and file names only from versions that pass isBackendVersionText. It reports its progress
 * to the request manager: running when it is made, then one result once the answer is judged.
 * Later trouble with the folder or the notes does not change that result.
 */
#include "QXVUpdateCheck.h"

#include "QXVUpdateIssues.h"
#include "constants/QXVVersion.h"
#include "core/QXVSupportFolders.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/notices/QXVIssues.h"
#include "managers/requests/QXVRequestManager.h"
#include "managers/session/QXVGlobalInfo.h"
#include "services/QXVProcessorInterface.h"

#include <atomic>
#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// unlink takes away a link itself and not what it points to, which cleanVersionFolder relies on.
bool removeEntry(const char* path)
{
    return ::unlink(path) == 0;
}

// Atomic because it can be set on one thread while a job cleans a folder on another. Null selects
// removeEntry.
std::atomic<QXVUpdateFiles::EntryRemover> entryRemover{nullptr};

// A text from the back-end as the log shows it: quoted, escaped and capped.
juce::String quotedForLog(const std::string& text)
{
    // Cutting at 64 bytes can split a multi-byte character; the replace handler then writes a
    // substitute where dump would otherwise throw. Escaping also keeps a line break in the text
    // from starting a new log line.
    const auto quoted =
        nlohmann::json(text.substr(0, 64)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return juce::String::fromUTF8(quoted.c_str());
}

void warn(QXVProcessorInterface* processorInterface, const juce::String& text)
{
    if (processorInterface != nullptr)
        processorInterface->log() << QXVLogLevel::WARN << text;
}
} // namespace

//==============================================================================
QXVCheckForUpdateRequest::QXVCheckForUpdateRequest(QXVProcessorInterface* processorInterface)
    : QXVAuthenticatedRequestBase("Update Request", processorInterface)
{
    url = backendHost + "/api/v2/products/tessaly/versions/latest";
    queryParameters.set("product_version", versionNumberText);
    usePost = false;
    transport = static_cast<int>(QXVRequestTransport::WebStream);
    suppressConnectionIssues = true;
    // The job reads the response that performRequest returns, so the callbacks have nothing to do.
    onSuccess = [](const QXVRequestResponse&) {};
    onFailure = [](const QXVRequestResponse&) {};
}

//==============================================================================
namespace QXVUpdateFiles
{
bool isBackendVersionText(const juce::String& version)
{
    int groups = 0;
    int digits = 0;
    for (auto c : version)
    {
        if (c == '.')
        {
            if (digits == 0 || ++groups > 2)
                return false;
            digits = 0;
        }
        else if (c >= '0' && c <= '9')
        {
            // Nine digits at most keep a group within a 32-bit signed integer: 999999999 fits,
            // while ten digits may not.
            if (++digits > 9)
                return false;
        }
        else
            return false;
    }
    // The digit test turns away a text that ends in a dot, such as "2.2.".
    return groups == 2 && digits > 0;
}

std::optional<QXVUpdateAnswer> readAnswer(QXVProcessorInterface* processorInterface, const juce::String& text,
                                          bool needsChangelog, bool needsDownloadUrl)
{
    const auto unusable = [processorInterface]() -> std::optional<QXVUpdateAnswer>
    {
        warn(processorInterface, "Update check answer is not usable");
        return std::nullopt;
    };
    // The last argument turns exceptions off: malformed or empty text gives a discarded value,
    // which is tested next.
    const auto parsed = nlohmann::json::parse(text.toStdString(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return unusable();
    // Gives null for a member that is absent or no text. The pointer leads into "parsed", so it is
    // valid only while that object lives.
    const auto textAt = [&parsed](const char* key) -> const std::string*
    {
        const auto found = parsed.find(key);
        return found != parsed.end() && found->is_string() ? &found->get_ref<const std::string&>() : nullptr;
    };

    const auto* version = textAt("version");
    const auto* changelog = textAt("changelog");
    const auto* downloadUrl = textAt("download_url_win");
    // A missing member spoils the answer only when the caller needs it: the check asks for the
    // changelog and accepts an answer without a download address.
    if (version == nullptr || (needsChangelog && changelog == nullptr) ||
        (needsDownloadUrl && downloadUrl == nullptr))
        return unusable();

    QXVUpdateAnswer answer;
    answer.version = juce::String::fromUTF8(version->c_str());
    if (!isBackendVersionText(answer.version))
    {
        warn(processorInterface, "Refused update version " + quotedForLog(*version));
        return std::nullopt;
    }
    // A bad forced version does not spoil the answer: forcedVersion keeps its "0.0.0" and reading
    // goes on.
    if (const auto* forced = textAt("last_forced_update_version"))
    {
        const auto forcedText = juce::String::fromUTF8(forced->c_str());
        if (isBackendVersionText(forcedText))
            answer.forcedVersion = forcedText;
        else
            warn(processorInterface, "Refused forced update version " + quotedForLog(*forced));
    }
    if (changelog != nullptr)
        answer.changelog = juce::String::fromUTF8(changelog->c_str());
    if (downloadUrl != nullptr)
        answer.downloadUrl = juce::String::fromUTF8(downloadUrl->c_str());
    return answer;
}

juce::File versionFolderFor(const juce::String& version)
{
    // Only a plain version becomes a name under Updates.
    if (!isBackendVersionText(version))
        return {};
    return getUpdatesFolder().getChildFile(version);
}

bool cleanVersionFolder(const juce::File& versionFolder, const juce::File& keep)
{
    const auto folderPath = versionFolder.getFullPathName();
    DIR* directory = ::opendir(folderPath.toRawUTF8());
    // A folder that does not exist has nothing to clean and counts as success; another error, such
    // as a denied permission, does not.
    if (directory == nullptr)
        return errno == ENOENT;

    const auto remover = entryRemover.load();
    bool allRemoved = true;
    while (const auto* entry = ::readdir(directory))
    {
        const std::string name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        const auto path = versionFolder.getChildFile(juce::String::fromUTF8(name.c_str()));
        const auto fullPath = path.getFullPathName();
        struct stat info
        {
        };
        // lstat: a link is an entry of its own, never its target.
        if (::lstat(fullPath.toRawUTF8(), &info) != 0)
            continue;
        const bool isLink = S_ISLNK(info.st_mode);
        // Subfolders are left in place and do not count as entries that stayed.
        if (!isLink && S_ISDIR(info.st_mode))
            continue;
        // Only a regular entry can be the kept installer; a link with the installer's name is
        // removed. For 2.3.0, "Tessaly v2.3.0.exe" stays and an old Changelog.txt goes, to be
        // written anew by the job.
        if (!isLink && path == keep)
            continue;
        const bool removed =
            remover != nullptr ? remover(fullPath.toRawUTF8()) : removeEntry(fullPath.toRawUTF8());
        // A failed removal counts only if the entry is still there, since something else may have
        // deleted it meanwhile. The loop goes on after a failure, so the remaining entries are
        // still tried.
        if (!removed && ::lstat(fullPath.toRawUTF8(), &info) == 0)
            allRemoved = false;
    }
    ::closedir(directory);
    return allRemoved;
}

bool writeChangelog(const juce::File& target, const juce::String& text)
{
    // Everything is brought to LF first and then to CR LF. Replacing LF directly would turn an
    // existing "\r\n" into "\r\r\n". So "a\r\nb\rc" becomes "a\r\nb\r\nc".
    const auto lines = text.replace("\r\n", "\n").replace("\r", "\n").replace("\n", "\r\n");
    juce::TemporaryFile temporary(target, juce::TemporaryFile::useHiddenFile);
    {
        // The inner block closes the stream before the temporary file replaces the target.
        juce::FileOutputStream out(temporary.getFile());
        if (!out.openedOk())
            return false;
        const auto utf8 = lines.toUTF8();
        // sizeInBytes counts the terminating null, which must not reach the file; an empty text
        // therefore writes 0 bytes.
        out.write(utf8.getAddress(), utf8.sizeInBytes() - 1);
        // Flushed before the status is read, so that a failure to write buffered bytes is seen
        // while the target is still untouched.
        out.flush();
        if (!out.getStatus().wasOk())
            return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
}

void setEntryRemoverForTesting(EntryRemover remover)
{
    entryRemover = remover;
}
} // namespace QXVUpdateFiles

juce::File installerFileFor(const juce::String& version)
{
    // The version test in versionFolderFor covers the file name too, since the name is built only
    // when a folder came back.
    const auto folder = QXVUpdateFiles::versionFolderFor(version);
    return folder == juce::File() ? juce::File() : folder.getChildFile("Tessaly v" + version + ".exe");
}

//==============================================================================
QXVCheckForUpdateJob::QXVCheckForUpdateJob(QXVProcessorInterface* processorInterface)
    : QXVThreadPoolJobBase("Update Job", 0), QXVProcessorAccess(processorInterface)
{
    // Recorded here and not in runJob, so a job still waiting for a pool thread already shows as
    // running.
    recordState(QXVUpdateCheckState::running);
}

void QXVCheckForUpdateJob::recordState(QXVUpdateCheckState state)
{
    if (processorInterface != nullptr)
        if (auto* requests = processorInterface->getRequestManager())
            requests->setUpdateCheckState(state);
}

juce::ThreadPoolJob::JobStatus QXVCheckForUpdateJob::runJob()
{
    auto* processor = processorInterface;
    // Started by the processor's construction: the request reads its settings.
    if (processor == nullptr || !waitUntilProcessorIsWhole(processor))
    {
        recordState(QXVUpdateCheckState::failed);
        return jobHasFinished;
    }

    QXVCheckForUpdateRequest request(processor);
    request.limits = limits;
    // Blocks this pool thread until the exchange, with its possible retry, is over.
    const auto response = request.performRequest();
    // Without an answer nothing is known of the versions; with no server set
    // nothing was asked.
    if (!response.isSuccessful() || shouldExit())
    {
        recordState(response.unsent ? QXVUpdateCheckState::noServer : QXVUpdateCheckState::failed);
        return jobHasFinished;
    }

    const auto answer =
        QXVUpdateFiles::readAnswer(processor, response.responseText.value_or(juce::String()), true, false);
    if (!answer.has_value())
    {
        recordState(QXVUpdateCheckState::failed);
        return jobHasFinished;
    }

    // The records first: a check that stops at the folder still leaves them updated.
    processor->setGlobalSetting("LAST_FORCED_VERSION", answer->forcedVersion);
    // Must be read before the next line overwrites it: otherwise the new version would be compared
    // with itself and newToInstallation would lose its meaning.
    const auto previous = QXVProcessorInterface::getLastKnownVersion(processor);
    processor->setGlobalSetting("LAST_KNOWN_VERSION", answer->version);

    // With 2.2.1 running, 2.2.1 on record and 2.3.0 answered, the version is both new to the
    // installation and available, so the issue pops up. The next check finds 2.3.0 on record: the
    // issue is raised again, but pops up only if the update is forced.
    const bool newToInstallation = isVersionOlder(previous, answer->version, false);
    const bool forced = isVersionOlder(versionNumberText, answer->forcedVersion, false);
    const bool available = isVersionOlder(versionNumberText, answer->version, false);
    recordState(available ? QXVUpdateCheckState::newerVersion : QXVUpdateCheckState::upToDate);
    if (!available)
        return jobHasFinished;

    const auto folder = QXVUpdateFiles::versionFolderFor(answer->version);
    if (!folder.isDirectory())
        folder.createDirectory(); // a failure shows in the clean or the write below
    const auto installer = installerFileFor(answer->version);

    auto* issues = processor->getActionableIssueManager();
    // Cleaning comes before the notes are written, as it would delete them. If an entry stays, the
    // job ends with the permissions issue and does not offer the update.
    if (!QXVUpdateFiles::cleanVersionFolder(folder, installer))
    {
        processor->log() << QXVLogLevel::WARN
                         << "Update folder could not be cleaned: " << folder.getFullPathName();
        if (issues != nullptr)
            issues->addIssue(
                std::make_shared<QXVIssues::DiskPermissionsFailed>(processor, folder.getFullPathName()), true,
                true);
        return jobHasFinished;
    }

    const auto changelogFile = getChangelogFile(answer->version);
    // Missing notes are only logged; the update is still offered.
    if (!QXVUpdateFiles::writeChangelog(changelogFile, answer->changelog))
        processor->log() << QXVLogLevel::WARN
                         << "Change log could not be written: " << changelogFile.getFullPathName();

    if (issues == nullptr)
        return jobHasFinished;
    const bool popup = newToInstallation || forced;
    // Where no installer is downloaded, an installer file found there is not offered.
    if (QXVUpdateInstaller::areInstallerDownloadsEnabled() && installer.existsAsFile())
        issues->addIssue(
            std::make_shared<QXVIssues::InstallNewVersion>(processor, installer, answer->version, forced),
            popup, true);
    else
        issues->addIssue(std::make_shared<QXVIssues::DownloadNewVersion>(processor, answer->version, forced),
                         popup, true);
    return jobHasFinished;
}
