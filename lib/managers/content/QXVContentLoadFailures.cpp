/*
 * Turns the status of a failed wavetable or sample load into an issue for the user or, for a
 * factory file that does not decode, into a deletion and a new download. Both report overloads go
 * through reportFailure, whose template parameter selects the matching issue types and backend
 * content. Before a factory file is deleted, liesInside must confirm its real location and
 * markRedownload must accept the item. The set of items already tried is shared by all processors
 * in the process and guarded by a mutex.
 */
#include "QXVContentLoadFailures.h"

#include "constants/QXVContentFileNames.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/notices/QXVIssues.h"
#include "managers/records/QXVBackendContentManagerInterface.h"
#include "managers/session/QXVSiteLinks.h"
#include "services/QXVProcessorInterface.h"

#include <climits>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <type_traits>

namespace QXVContentLoadFailures
{
namespace
{
// Guards the set returned by redownloaded(), which is shared by every caller in the process.
std::mutex redownloadMutex;

// Items deleted and dispatched again while the plug-in runs, by kind and uuid.
std::set<std::string>& redownloaded()
{
    // Built on first use. The reference escapes without a lock, so callers hold redownloadMutex
    // for as long as they use it.
    static std::set<std::string> items;
    return items;
}

// True the first time for an item.
bool markRedownload(bool wavetable, const std::string& uuid)
{
    const std::lock_guard<std::mutex> lock(redownloadMutex);
    // The prefix keeps the kinds apart: uuid "abc" gives "w:abc" for a wavetable and "s:abc" for a
    // sample, so one does not use up the other's attempt. insert().second is false when the entry
    // was already there.
    return redownloaded().insert((wavetable ? "w:" : "s:") + uuid).second;
}

juce::String realPath(const juce::File& item)
{
    char resolved[PATH_MAX];
    // realpath fails when a part of the path does not exist or cannot be searched. The empty
    // result makes liesInside answer false.
    if (::realpath(item.getFullPathName().toRawUTF8(), resolved) == nullptr)
        return {};
    return juce::String::fromUTF8(resolved);
}

juce::String text(const std::string& utf8)
{
    return juce::String::fromUTF8(utf8.data(), static_cast<int>(utf8.size()));
}

void queue(QXVProcessorInterface* processor, std::shared_ptr<QXVIssues::IssueBase> issue,
           const juce::String& dispatchMessage = {})
{
    // The message has to be set before the issue is moved into addIssue, because the pointer is
    // empty afterwards.
    issue->dispatchMessage = dispatchMessage;
    if (auto* issues = processor->getActionableIssueManager())
        issues->addIssue(std::move(issue), true, true);
}

template <typename T>
void reportFailure(QXVProcessorInterface* processor, const T& record, const juce::File& file,
                   QXVIOHelpers::Status status, const juce::String& dispatchMessage)
{
    using QXVIOHelpers::Status;
    constexpr bool wavetable = std::is_same_v<T, QXVDBWavetable>;
    if (processor == nullptr || status == Status::Success)
        return;
    if (record.factory && !isContentUuid(record.uuid))
        return;

    switch (status)
    {
    case Status::NoWriteAccess:
        queue(processor,
              std::make_shared<QXVIssues::DiskPermissionsFailed>(processor, file.getFullPathName()));
        return;

    case Status::NotFound:
        if (record.factory)
            queue(processor, std::make_shared<QXVIssues::MissingFactoryContent<T>>(processor, record),
                  dispatchMessage);
        else
            queue(processor, std::make_shared<QXVIssues::MissingUserContent<T>>(processor, record),
                  dispatchMessage);
        return;

    case Status::UnsupportedFormat:
    case Status::Unreadable:
        // Only these two statuses go on below the switch, where a user file and a factory file are
        // handled differently.
        break;

    default:
        return;
    }

    if (!record.factory)
    {
        // The reveal callback captures its own copy, so it does not depend on the caller's file
        // reference still being alive when the button is pressed.
        const juce::File shown = file;
        queue(processor,
              std::make_shared<QXVIssues::CancelConfirm>(
                  processor, wavetable ? "Unable to load wavetable" : "Unable to load sample",
                  "\" " + file.getFileName() +
                      "\" may be corrupted or an unsupported format. Try deleting and re-importing the file.",
                  "Would you like to reveal the file?", [shown] { QXVSiteLinks::revealInFileBrowser(shown); },
                  nullptr, "Reveal", "Dismiss"));
        return;
    }

    auto* content = processor->getBackendContentManager();
    auto* kind = content != nullptr ? content->getBackendContent<T>() : nullptr;
    // Worked out before any deletion, since liesInside needs the file to exist.
    const bool deletable = content != nullptr && liesInside(file, content->getFactoryFolder());
    // markRedownload stands last because it changes the set: an item without a backend kind, or
    // with a file that may not be deleted, does not use up its one attempt.
    if (kind != nullptr && deletable && markRedownload(wavetable, record.uuid))
    {
        // The item is already marked here, so a deletion that fails also counts as its attempt,
        // and the next failure goes directly to the issue below.
        if (file.deleteFile())
        {
            processor->log() << QXVLogLevel::WARN << "Content file did not decode; downloading it again: "
                             << file.getFullPathName();
            // No issue is queued on this path; the user only gets one if the item fails again.
            kind->dispatchContent(text(record.name), text(record.uuid), QXVContentAssetType::content,
                                  dispatchMessage);
            return;
        }
        processor->log() << QXVLogLevel::WARN
                         << "Content file could not be deleted: " << file.getFullPathName();
    }
    else if (!deletable)
        processor->log() << QXVLogLevel::WARN << "Content file outside the factory folder is not deleted: "
                         << file.getFullPathName();
    // Reached by a repeated failure, a failed deletion, a file outside the factory folder or a
    // missing backend kind.
    queue(processor, std::make_shared<QXVIssues::MissingFactoryContent<T>>(processor, record),
          dispatchMessage);
}
} // namespace

void report(QXVProcessorInterface* processor, const QXVDBWavetable& record, const juce::File& file,
            QXVIOHelpers::Status status, const juce::String& dispatchMessage)
{
    reportFailure(processor, record, file, status, dispatchMessage);
}

void report(QXVProcessorInterface* processor, const QXVDBSample& record, const juce::File& file,
            QXVIOHelpers::Status status, const juce::String& dispatchMessage)
{
    reportFailure(processor, record, file, status, dispatchMessage);
}

bool liesInside(const juce::File& file, const juce::File& folder)
{
    if (file == juce::File() || folder == juce::File())
        return false;
    struct stat info;
    // lstat looks at the link itself, so a symbolic link is refused even when it points to a
    // regular file.
    if (::lstat(file.getFullPathName().toRawUTF8(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    const auto filePath = realPath(file);
    const auto folderPath = realPath(folder);
    if (filePath.isEmpty() || folderPath.isEmpty())
        return false;
    // The closing slash stops a sibling with the same prefix from matching: folder "/a/lib"
    // becomes "/a/lib/", which accepts "/a/lib/x.wav" but not "/a/library/x.wav". Trimming first
    // keeps the root folder as a single "/".
    return filePath.startsWith(folderPath.trimCharactersAtEnd("/") + "/");
}

void forgetRedownloadsForTesting()
{
    const std::lock_guard<std::mutex> lock(redownloadMutex);
    redownloaded().clear();
}
} // namespace QXVContentLoadFailures
