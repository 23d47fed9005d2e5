#pragma once

#include "managers/jobs/QXVThreadPoolManager.h"
#include "services/QXVProcessorAccess.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

class QXVProcessorInterface;

// "Collect support info" of the settings menus: gathers what support needs
// into a zip archive "Support/<package name>.zip" of the product's support
// folder, in a job, and then shows the archive's folder and tells the user.
//
// The package holds the log (e-mail addresses and bearer tokens removed),
// "global.settings" (attributes that hold a secret or an e-mail address
// replaced), "brenvik.db" (an online backup: consistent while others write), every "brenvik_corrupt_backup*"
// file of the product folder and the state file: the loaded preset's state, or one module's sub-preset when a
// kind and a module number of 0 or more are given. Each is stored under its name alone, deflated at level 9.
//
// Message thread: it builds the state (it reads the live graph) and returns
// at once. A failure reaches the log only, but for a support folder that
// cannot be written, which queues the disk-permissions issue.
void collectSupportPackage(QXVProcessorInterface* processorInterface, const juce::String& subPresetKind,
                           int moduleNumber);

namespace QXVSupportPackage
{
// "Tessaly_<version>_<local date %Y-%m-%d>_<logger tag>".
juce::String packageName(const juce::String& versionText, juce::Time localNow, const juce::String& tag);

// The state file's name: the name made a legal file name, ".xml" added
// unless it ends so already (any case).
juce::String stateFileName(const juce::String& stateName);

// The settings text with the value of every attribute whose name speaks of a
// secret (token, password, secret, key, credential, cookie, e-mail) or whose
// value holds an e-mail address replaced by "[removed]".
juce::String removeSecrets(const juce::String& settingsText);

// The log text with every e-mail address and the token after "Bearer "
// replaced by "[removed]".
juce::String removeAddresses(const juce::String& logText);

// What a collection works from; everything it reads off the message thread.
struct Request
{
    juce::String packageName;
    juce::File productFolder; // where "global.settings" and the backups lie
    juce::File supportFolder; // product folder / "Support"
    juce::File logFile;
    juce::File settingsFile;
    juce::String databasePath;               // the live database ("" or ":memory:": none)
    std::unique_ptr<juce::XmlElement> state; // null: no state file
    juce::String stateName;
};

enum class Outcome
{
    created,         // the archive is in place, the package folder gone
    noDiskAccess,    // the support folder cannot be written (issue queued)
    noPackageFolder, // "Failed to create support package directory"
    noArchive,       // "Failed to create support zip file"; the package folder stays
    stopped,         // asked to stop; nothing is reported
};

// Builds the package and its archive (any thread but the audio thread); logs
// through the processor (which may be null for tests of the files alone:
// then nothing is logged and no issue queued). shouldStop is asked between
// steps and while the database is copied and the archive written.
Outcome build(QXVProcessorInterface* processorInterface, const Request& request,
              const std::function<bool()>& shouldStop, juce::File& archive);

// The job of one collection (pool 5). When the archive was made and the
// processor still lives, the message thread opens its folder and queues the
// "Support info collected" notice.
class Job : public QXVProcessorAccess, public QXVThreadPoolJobBase
{
public:
    Job(QXVProcessorInterface* processorInterface, Request request);
    JobStatus runJob() override;

    // The outcome once the job has run (for tests).
    Outcome getOutcome() const noexcept { return outcome.load(); }
    bool hasRun() const noexcept { return finished.load(); }

private:
    Request request;
    std::atomic<Outcome> outcome{Outcome::stopped};
    std::atomic<bool> finished{false};
};

// The notice shown once the archive is made.
void queueCollectedNotice(QXVProcessorInterface* processorInterface);
} // namespace QXVSupportPackage
