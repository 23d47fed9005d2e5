#pragma once

#include "support/BackendTestRig.h"

#include <gtest/gtest.h>

namespace tessaly::test
{
// Presses an issue's button as the issue popup does: a settled issue leaves the queue.
inline bool pressIssueButton(QXVActionableIssueManagerInterface& queue,
                             const std::shared_ptr<QXVIssues::IssueBase>& issue, const juce::String& label)
{
    for (const auto& button : issue->getButtonDescriptions())
        if (button.label == label)
        {
            const bool settled = button.action();
            if (settled)
                queue.removeIssue(issue);
            return settled;
        }
    ADD_FAILURE() << "no button " << label;
    return false;
}

// A test with its own folders, a fake back-end and the processor pointed at it.
// Whatever a test did, its log holds no token and no authorization line.
class BackendTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        const auto log = ScopedTestFolders::readLog();
        EXPECT_FALSE(log.contains("tok-")) << "a token reached the log";
        EXPECT_FALSE(log.containsIgnoreCase("Authorization")) << "an authorization line reached the log";
    }

    ScopedTestFolders folders;
    FakeBackend fake;
    std::unique_ptr<BackendTestProcessor> processor = std::make_unique<BackendTestProcessor>(fake.baseUrl());

    QXVProcessorInterface* pi() { return processor.get(); }
    QXVRequestManager& requests() { return *processor->requests; }
};
} // namespace tessaly::test
