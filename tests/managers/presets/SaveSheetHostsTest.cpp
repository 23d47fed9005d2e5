// Eight hosts on one support folder with the factory library, each loading
// factory presets and saving them through the editor's save sheet (see
// tests/save_sheet_child): every saved preset carries the tags of the preset
// that was loaded. TESSALY_SAVE_SHEET_ROUNDS sets the rounds of each host
// (default 4) for a longer run.

#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

using namespace tessaly::test;

#ifdef TESSALY_SAVE_SHEET_CHILD
namespace
{
int roundsPerHost()
{
    const char* text = std::getenv("TESSALY_SAVE_SHEET_ROUNDS");
    const int rounds = text != nullptr ? std::atoi(text) : 0;
    return rounds > 0 ? rounds : 4;
}
} // namespace

TEST(SaveSheetAcrossHosts, EveryPresetSavedWhileAnotherHostWorksCarriesTheLoadedPresetsTags)
{
    constexpr int hosts = 8;
    const int rounds = roundsPerHost();
    ScopedTestFolders folders;
    // The installed library, as hard links of the generated one (no host replaces its files).
    std::error_code error;
    std::filesystem::create_directories(folders.productFolder().getFullPathName().toStdString(), error);
    std::filesystem::copy(
        TESSALY_FACTORY_LIBRARY_DIR,
        folders.productFolder().getChildFile("Factory").getFullPathName().toStdString(),
        std::filesystem::copy_options::recursive | std::filesystem::copy_options::create_hard_links, error);
    ASSERT_FALSE(error) << error.message();

    // All start at once on a folder without a database, as when a project of eight instances opens.
    std::vector<std::unique_ptr<juce::ChildProcess>> children;
    std::vector<juce::File> results;
    for (int host = 0; host < hosts; ++host)
    {
        results.push_back(folders.root().getChildFile("host-" + juce::String(host) + ".txt"));
        auto child = std::make_unique<juce::ChildProcess>();
        ASSERT_TRUE(child->start(juce::StringArray{TESSALY_SAVE_SHEET_CHILD, juce::String(host),
                                                   juce::String(rounds), results.back().getFullPathName()},
                                 0));
        children.push_back(std::move(child));
    }

    int ok = 0, wrong = 0;
    for (int host = 0; host < hosts; ++host)
    {
        auto& child = *children[static_cast<size_t>(host)];
        const bool ended = child.waitForProcessToFinish(60000 + rounds * 20000);
        if (!ended)
            child.kill();
        EXPECT_TRUE(ended) << "host " << host;
        const auto text = results[static_cast<size_t>(host)].loadFileAsString();
        juce::StringArray lines;
        lines.addLines(text.trim());
        for (const auto& line : lines)
        {
            if (line.contains(": ok "))
                ++ok;
            else
            {
                ++wrong;
                ADD_FAILURE() << "host " << host << " " << line;
            }
        }
        EXPECT_EQ(child.getExitCode(), 0u) << "host " << host;
    }
    EXPECT_EQ(ok, hosts * rounds) << wrong << " of " << hosts * rounds << " saves went wrong";
    RecordProperty("saves", ok + wrong);
    RecordProperty("wrong", wrong);
}
#endif
