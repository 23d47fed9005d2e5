#pragma once

#include "support/SourceTree.h"

#include <gtest/gtest.h>

namespace tessaly::test
{
struct LintRun
{
    bool passed = false;
    juce::String output;

    // CMake folds long messages; the output with those breaks taken out.
    juce::String flatOutput() const { return output.replace("\n  ", " "); }
};

// Runs one of the repository's lint scripts (cmake/<script>) over a tree.
inline LintRun runLintScript(const char* script, const juce::File& tree)
{
    juce::ChildProcess cmake;
    LintRun run;
    if (!cmake.start(
            juce::StringArray{"cmake", "-DSOURCE_DIR=" + tree.getFullPathName(), "-P",
                              repositoryRoot().getChildFile("cmake").getChildFile(script).getFullPathName()}))
    {
        ADD_FAILURE() << "cmake is not on the PATH";
        return run;
    }
    run.output = cmake.readAllProcessOutput();
    EXPECT_TRUE(cmake.waitForProcessToFinish(60000));
    run.passed = cmake.getExitCode() == 0;
    return run;
}
} // namespace tessaly::test
