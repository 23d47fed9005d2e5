#pragma once

#include "core/QXVLog.h"

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace tessaly::test
{
// Sets an environment variable for the lifetime of the object and restores the
// previous value (or its absence) afterwards.
class ScopedEnvironmentVariable
{
public:
    ScopedEnvironmentVariable(const char* variableName, const std::optional<juce::String>& value)
        : name(variableName)
    {
        if (const char* old = std::getenv(name.c_str()))
            previous = std::string(old);
        set(value);
    }

    ~ScopedEnvironmentVariable()
    {
        if (previous.has_value())
            ::setenv(name.c_str(), previous->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }

    void set(const std::optional<juce::String>& value)
    {
        if (value.has_value())
            ::setenv(name.c_str(), value->toRawUTF8(), 1);
        else
            ::unsetenv(name.c_str());
    }

    ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

private:
    std::string name;
    std::optional<std::string> previous;
};

// A fresh folder of the test run for one test, with the product's support
// folder, the data home and the cache home pointed into it:
//   <case>/support/Brenvik/Tessaly   TESSALY_SUPPORT_DIR
//   <case>/data                      XDG_DATA_HOME
//   <case>/cache                     XDG_CACHE_HOME
// Nothing is created up front; the code under test creates what it needs.
class ScopedTestFolders
{
public:
    ScopedTestFolders()
        : caseFolder(makeCaseFolder()),
          supportDir("TESSALY_SUPPORT_DIR",
                     caseFolder.getChildFile("support/Brenvik/Tessaly").getFullPathName()),
          dataHome("XDG_DATA_HOME", caseFolder.getChildFile("data").getFullPathName()),
          cacheHome("XDG_CACHE_HOME", caseFolder.getChildFile("cache").getFullPathName())
    {
    }

    juce::File root() const { return caseFolder; }
    juce::File productFolder() const { return caseFolder.getChildFile("support/Brenvik/Tessaly"); }
    juce::File makerFolder() const { return productFolder().getParentDirectory(); }
    juce::File cacheFolder() const { return caseFolder.getChildFile("cache"); }
    juce::File bundleCacheFolder() const
    {
        return cacheFolder().getChildFile("Brenvik/Tessaly_BUNDLE_CACHE");
    }

    // Points TESSALY_SUPPORT_DIR elsewhere (restored with the object).
    void setProductFolder(const juce::File& folder) { supportDir.set(folder.getFullPathName()); }
    void setSupportDirVariable(const std::optional<juce::String>& value) { supportDir.set(value); }
    void setDataHomeVariable(const std::optional<juce::String>& value) { dataHome.set(value); }

    // The whole log file of the present support folder ("" when there is none).
    static juce::String readLog() { return getLogFile().loadFileAsString(); }

private:
    static juce::File makeCaseFolder()
    {
        const char* base = std::getenv("TESSALY_TEST_ROOT");
        const auto root =
            base != nullptr
                ? juce::File(juce::String::fromUTF8(base))
                : juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("tessaly-tests");
        auto folder = root.getChildFile("cases").getNonexistentChildFile("case", "", false);
        folder.createDirectory();
        return folder;
    }

    juce::File caseFolder;
    ScopedEnvironmentVariable supportDir;
    ScopedEnvironmentVariable dataHome;
    ScopedEnvironmentVariable cacheHome;
};

inline int countOccurrences(const juce::String& text, const juce::String& needle)
{
    int count = 0;
    for (int from = text.indexOf(needle); from >= 0; from = text.indexOf(from + needle.length(), needle))
        ++count;
    return count;
}

// The lines of a text that contain the needle.
inline std::vector<juce::String> linesContaining(const juce::String& text, const juce::String& needle)
{
    std::vector<juce::String> lines;
    for (const auto& line : juce::StringArray::fromLines(text))
        if (line.contains(needle))
            lines.push_back(line);
    return lines;
}

} // namespace tessaly::test
