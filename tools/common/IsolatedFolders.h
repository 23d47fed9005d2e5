#pragma once

// Gives a test, tool or benchmark process folders of its own, so that the
// plug-in code it runs writes nothing outside them and reaches no other
// machine. Processes start in parallel, so each folder name is made and
// reserved in one step.

#include <juce_core/juce_core.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace tessaly::isolation
{
// A new private folder below <temp>/<parentName>; exits the process when none can be made.
inline juce::File makePrivateFolder(const juce::String& parentName)
{
    const auto parent = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile(parentName);
    parent.createDirectory();
    std::string pattern = parent.getChildFile("run-XXXXXX").getFullPathName().toStdString();
    if (::mkdtemp(pattern.data()) == nullptr)
    {
        std::perror("mkdtemp");
        std::exit(2);
    }
    return juce::File(pattern);
}

// Points the support, data and cache folders below root (overwriting any given
// ones when asked), and turns on the loopback-only mode of the HTTP client: a
// test, tool or benchmark run sends no packet and no name lookup off the machine.
inline void useFoldersBelow(const juce::File& root, bool overwrite)
{
    const int replace = overwrite ? 1 : 0;
    ::setenv("TESSALY_LOOPBACK_ONLY", "1", 1);
    ::setenv("TESSALY_SUPPORT_DIR",
             root.getChildFile("support/Brenvik/Tessaly").getFullPathName().toRawUTF8(), replace);
    ::setenv("XDG_DATA_HOME", root.getChildFile("data").getFullPathName().toRawUTF8(), replace);
    ::setenv("XDG_CACHE_HOME", root.getChildFile("cache").getFullPathName().toRawUTF8(), replace);
}
} // namespace tessaly::isolation
