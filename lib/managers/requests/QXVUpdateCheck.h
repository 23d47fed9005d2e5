#pragma once

#include "managers/requests/QXVRequestBase.h"
#include "managers/requests/QXVRequestManager.h"

#include <nlohmann/json.hpp>

#include <optional>

// The latest released version as the back-end offers it: GET
// "/api/v2/products/tessaly/versions/latest?product_version=2.2.1" with the
// bearer token. Never queued: the update jobs perform it on their own thread.
// A failure raises no connection issue (the lost connection is still recorded).
class QXVCheckForUpdateRequest : public QXVAuthenticatedRequestBase
{
public:
    explicit QXVCheckForUpdateRequest(QXVProcessorInterface* processorInterface);
};

// Once per instance, on pool 0: asks for the latest version, keeps the version
// records, writes the release notes into Updates/<version>/Changelog.txt and
// raises the download or install issue when the running version is older.
// The request manager keeps how far it got (QXVUpdateCheckState): running
// from its making, then the answer or why there was none.
class QXVCheckForUpdateJob : public QXVThreadPoolJobBase, public QXVProcessorAccess
{
public:
    explicit QXVCheckForUpdateJob(QXVProcessorInterface* processorInterface);

    JobStatus runJob() override;

    // The bounds of the check's exchange (tests lower them).
    QXVRequestLimits limits;

private:
    void recordState(QXVUpdateCheckState state);
};

// What the update jobs read of the back-end's answer. The versions are set only
// when they are usable version texts.
struct QXVUpdateAnswer
{
    juce::String version;
    juce::String forcedVersion = "0.0.0"; // "last_forced_update_version", or "0.0.0"
    juce::String changelog;
    juce::String downloadUrl;
};

namespace QXVUpdateFiles
{
// A version text the back-end may send: three groups of 1 to 9 digits joined by
// dots, nothing else. Only such a text becomes a folder or file name.
bool isBackendVersionText(const juce::String& version);

// Reads the answer: an object whose "version" is a usable version and whose
// required members are texts ("changelog" for the check, "download_url_win" for
// the download). Otherwise nothing, with one WARN line: "Update check answer is
// not usable", or one naming the refused version. A "last_forced_update_version"
// that is no usable version counts as absent (a text is named in a WARN line).
std::optional<QXVUpdateAnswer> readAnswer(QXVProcessorInterface* processorInterface, const juce::String& text,
                                          bool needsChangelog, bool needsDownloadUrl);

// Updates/<version> (Updates is created; the version folder is not); no file
// for a text that is no usable version.
juce::File versionFolderFor(const juce::String& version);

// Removes every entry of the version folder that is no folder, but the
// installer: files and links (a link is removed as a link, its target is left
// alone). False when an entry stayed.
bool cleanVersionFolder(const juce::File& versionFolder, const juce::File& keep);

// Writes the text as UTF-8 without byte-order mark, every line ending as CR LF,
// to a temporary file beside the target that then replaces it.
bool writeChangelog(const juce::File& target, const juce::String& text);

// Replaces the removal of one folder entry (null restores the real one).
using EntryRemover = bool (*)(const char* path);
void setEntryRemoverForTesting(EntryRemover remover);
} // namespace QXVUpdateFiles

// The downloaded installer of a version: Updates/<version>/Tessaly v<version>.exe;
// no file for a text that is no usable version.
juce::File installerFileFor(const juce::String& version);
