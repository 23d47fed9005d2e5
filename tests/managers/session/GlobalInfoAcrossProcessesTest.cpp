// Processes sharing one support folder load and save the global settings at
// once: each write is a whole document renamed over the file, so no reader
// may take a version being replaced as damaged, put another process's fresh
// file aside or start from empty settings.
#include "managers/session/QXVGlobalInfo.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using tessaly::test::linesContaining;
using tessaly::test::ScopedTestFolders;

#ifdef TESSALY_SETTINGS_CHILD
TEST(GlobalSettingsAcrossProcesses, LoadsAmongWritesOfOtherProcessesReadEveryVersionWhole)
{
    ScopedTestFolders folders;
    // What the user set; no process changes these.
    const struct
    {
        const char* key;
        const char* value;
    } userSettings[] = {
        {"FRAME_RATE_INDEX", "0"},
        {"TOOLTIP_STATE", "0"},
        {"EDITOR_SCALE_FACTOR", "1.25"},
        {"LAST_IGNORED_VERSION", "2.3.4"},
    };
    {
        QXVGlobalInfo settings(nullptr);
        for (const auto& s : userSettings)
            settings.setProperty(s.key, s.value);
    }

    constexpr int processes = 6;
    constexpr int rounds = 600;
    std::vector<std::unique_ptr<juce::ChildProcess>> children;
    for (int p = 0; p < processes; ++p)
    {
        juce::StringArray arguments{TESSALY_SETTINGS_CHILD, juce::String(rounds), "P" + juce::String(p)};
        for (const auto& s : userSettings)
            arguments.add(juce::String(s.key) + "=" + s.value);
        children.push_back(std::make_unique<juce::ChildProcess>());
        ASSERT_TRUE(children.back()->start(arguments)) << "process " << p;
    }
    for (size_t p = 0; p < children.size(); ++p)
    {
        auto& child = *children[p];
        ASSERT_TRUE(child.waitForProcessToFinish(300000)) << "process " << p << " still runs";
        const auto output = child.readAllProcessOutput();
        EXPECT_EQ(child.getExitCode(), 0u) << output;
    }

    const auto log = ScopedTestFolders::readLog();
    EXPECT_EQ(linesContaining(log, "Failed to parse global.settings file").size(), 0u);
    EXPECT_EQ(linesContaining(log, "unreadable settings file").size(), 0u);
    const auto file = folders.productFolder().getChildFile("global.settings");
    EXPECT_FALSE(file.getSiblingFile("global.settings.bak").exists()) << "a whole file was put aside";
    const auto xml = juce::parseXML(file);
    ASSERT_NE(xml, nullptr);
    for (const auto& s : userSettings)
        EXPECT_EQ(xml->getStringAttribute(s.key), s.value) << s.key;
    // Nothing of a write or a move is left beside the file.
    const auto names = folders.productFolder().findChildFiles(juce::File::findFiles, false, ".*");
    EXPECT_TRUE(names.isEmpty()) << names[0].getFullPathName();
}
#endif
