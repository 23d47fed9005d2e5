#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// Every test process writes only below its own temporary folder.
juce::File makeTestRoot()
{
    auto root = juce::File::getSpecialLocation(juce::File::tempDirectory)
                    .getChildFile("tessaly-tests")
                    .getNonexistentChildFile("run", "", false);
    root.createDirectory();
    return root;
}

class JuceEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { initialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { initialiser.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> initialiser;
};
} // namespace

int main(int argc, char** argv)
{
    const auto root = makeTestRoot();
    // Tests that need folders of their own make them below this one.
    ::setenv("TESSALY_TEST_ROOT", root.getFullPathName().toRawUTF8(), 1);
    ::setenv("TESSALY_SUPPORT_DIR", root.getChildFile("support/Brenvik/Tessaly").getFullPathName().toRawUTF8(), 0);
    ::setenv("XDG_DATA_HOME", root.getChildFile("data").getFullPathName().toRawUTF8(), 0);
    ::setenv("XDG_CACHE_HOME", root.getChildFile("cache").getFullPathName().toRawUTF8(), 0);

    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new JuceEnvironment());
    const int result = RUN_ALL_TESTS();

    if (std::getenv("TESSALY_KEEP_TEST_FILES") == nullptr)
        root.deleteRecursively();
    return result;
}
