#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include "IsolatedFolders.h"

#include <cstdlib>

namespace
{
// The framework's message manager and GUI state for the whole test run.
class JuceEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { initialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { initialiser.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> initialiser;
};
} // namespace

// Every test process writes only below its own temporary folder.
int main(int argc, char** argv)
{
    const auto root = tessaly::isolation::makePrivateFolder("tessaly-tests");
    // Tests that need folders of their own make them below this one.
    ::setenv("TESSALY_TEST_ROOT", root.getFullPathName().toRawUTF8(), 1);
    tessaly::isolation::useFoldersBelow(root, false);

    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new JuceEnvironment());
    const int result = RUN_ALL_TESTS();

    if (std::getenv("TESSALY_KEEP_TEST_FILES") == nullptr)
        root.deleteRecursively();
    return result;
}
