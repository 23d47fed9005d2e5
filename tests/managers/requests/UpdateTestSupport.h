#pragma once

// The update check and its issues against the fake back-end: the check's
// answer is routed, the jobs run on a thread of their own (or the pools), and
// issue buttons are pressed the way the issue popup presses them.

#include "core/QXVSupportFolders.h"
#include "managers/requests/QXVUpdateCheck.h"
#include "managers/requests/QXVUpdateIssues.h"
#include "support/BackendTest.h"

#include <gtest/gtest.h>

#include <thread>

namespace tessaly::test
{
inline constexpr const char* latestVersionPath = "/api/v2/products/tessaly/versions/latest";

// Turns the installer downloads on or off for one test.
class ScopedInstallerDownloads
{
public:
    explicit ScopedInstallerDownloads(bool enabled)
    {
        QXVUpdateInstaller::setInstallerDownloadsEnabledForTesting(enabled);
    }
    ~ScopedInstallerDownloads() { QXVUpdateInstaller::setInstallerDownloadsEnabledForTesting(std::nullopt); }
    ScopedInstallerDownloads(const ScopedInstallerDownloads&) = delete;
    ScopedInstallerDownloads& operator=(const ScopedInstallerDownloads&) = delete;
};

// What the issue popup does: runs the button's action on the message thread
// and removes the issue when the action answers true. Returns the answer.
inline bool pressButton(QXVActionableIssueManagerInterface& issues,
                        const std::shared_ptr<QXVIssues::IssueBase>& issue, const juce::String& label)
{
    for (const auto& button : issue->getButtonDescriptions())
        if (button.label == label)
        {
            const bool settled = button.action();
            if (settled)
                issues.removeIssue(issue);
            return settled;
        }
    ADD_FAILURE() << "no button " << label;
    return false;
}

class UpdateTest : public BackendTest
{
protected:
    UpdateTest()
        : bus(processor.get(),
              {"SHOW_ACTIONABLE_ISSUE_POPUP", "HIDE_ACTIONABLE_ISSUE_POPUP", "NETWORK_CONNECTION_LOST",
               "NETWORK_CONNECTION_GAINED", "NETWORKING_REQUESTS_STARTED"})
    {
    }

    void answer(const nlohmann::json& document)
    {
        fake.route("GET", latestVersionPath, FakeAnswer::json(document));
    }

    void setVersion(const char* key, const juce::String& value) { processor->setGlobalSetting(key, value); }
    juce::String version(const char* key) const
    {
        return processor->globalInfo->getProperty(juce::Identifier(key), "0.0.0").toString();
    }

    // Runs a job on a thread of its own, then lets the bus deliver.
    template <typename Job> void runOffMessageThread(Job& job)
    {
        std::thread worker([&] { job.runJob(); });
        worker.join();
        runMessageLoopFor(30);
    }

    void runCheck(int deadlineMs = 30000)
    {
        QXVCheckForUpdateJob job(pi());
        job.limits.webStreamDeadlineMs = deadlineMs;
        runOffMessageThread(job);
    }

    juce::File updatesFolder() const { return folders.productFolder().getChildFile("Updates"); }
    juce::File versionFolder(const juce::String& v) const { return updatesFolder().getChildFile(v); }

    std::vector<std::shared_ptr<QXVIssues::IssueBase>> issues() const
    {
        const auto queued = processor->issues->getIssues();
        return {queued.begin(), queued.end()};
    }

    template <typename Issue> std::shared_ptr<Issue> find() const
    {
        return std::dynamic_pointer_cast<Issue>(processor->findIssue<Issue>());
    }

    static juce::StringArray labelsOf(QXVIssues::IssueBase& issue)
    {
        juce::StringArray labels;
        for (const auto& button : issue.getButtonDescriptions())
            labels.add(button.label);
        return labels;
    }

    bool press(const std::shared_ptr<QXVIssues::IssueBase>& issue, const juce::String& label)
    {
        return pressButton(*processor->issues, issue, label);
    }

    // Waits, running the message loop, until the pools hold no job.
    bool waitForJobs(int timeoutMs = 10000) { return waitUntilNoJobs(*processor->pools, timeoutMs); }

    BusRecorder bus;
};
} // namespace tessaly::test
