/*
 * Points TESSALY_SUPPORT_DIR and XDG_CACHE_HOME into a uniquely named temporary folder for as long
 * as the object lives: both values are saved before they are overwritten, then put back before the
 * folder is deleted. The environment belongs to the whole process, so the object has to exist
 * before the code that reads these variables.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace tessaly::bench
{
// A private support and cache folder for the run, restored afterwards.
struct ScopedBenchmarkFolders
{
    ScopedBenchmarkFolders()
    {
        root = juce::File::getSpecialLocation(juce::File::tempDirectory)
                   .getChildFile("tessaly-bench-" + juce::Uuid().toDashedString());
        save("TESSALY_SUPPORT_DIR", supportBefore);
        save("XDG_CACHE_HOME", cacheBefore);
        ::setenv("TESSALY_SUPPORT_DIR",
                 root.getChildFile("support/Brenvik/Tessaly").getFullPathName().toRawUTF8(), 1);
        ::setenv("XDG_CACHE_HOME", root.getChildFile("cache").getFullPathName().toRawUTF8(), 1);
    }
    ~ScopedBenchmarkFolders()
    {
        restore("TESSALY_SUPPORT_DIR", supportBefore);
        restore("XDG_CACHE_HOME", cacheBefore);
        root.deleteRecursively();
    }
    static void save(const char* name, std::unique_ptr<std::string>& into)
    {
        // A null `into` records that the variable was unset, which differs from set but empty; the
        // text is copied because a later setenv may invalidate getenv's pointer.
        if (const char* value = std::getenv(name))
            into = std::make_unique<std::string>(value);
    }
    static void restore(const char* name, const std::unique_ptr<std::string>& value)
    {
        if (value != nullptr)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    juce::File root;
    std::unique_ptr<std::string> supportBefore, cacheBefore;
};
} // namespace tessaly::bench
