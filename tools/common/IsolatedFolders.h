#pragma once

// Gives a test, tool or benchmark process folders of its own, so that the
// plug-in code it runs writes nothing outside them and reaches no other
// machine. Processes start in parallel, so each folder name is made and
// reserved in one step. The folders given in the caller's environment are
// never used: they may name a musician's own library.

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

// Points the folders the plug-in code and the framework write to below root,
// whatever the environment named before:
//   root/support/Brenvik/Tessaly   TESSALY_SUPPORT_DIR
//   root/data                      XDG_DATA_HOME (the trash too)
//   root/cache                     XDG_CACHE_HOME (the bundle cache)
//   root/home                      HOME (desktop, documents, "~" paths)
// The X authority file stays the caller's, so that a display still opens. Also
// turns on the loopback-only mode of the HTTP client: a test, tool or benchmark
// run sends no packet and no name lookup off the machine.
inline void useFoldersBelow(const juce::File& root)
{
    if (std::getenv("XAUTHORITY") == nullptr)
        if (const char* home = std::getenv("HOME"))
        {
            const auto authority = std::string(home) + "/.Xauthority";
            ::setenv("XAUTHORITY", authority.c_str(), 1);
        }
    ::setenv("TESSALY_LOOPBACK_ONLY", "1", 1);
    ::setenv("TESSALY_SUPPORT_DIR",
             root.getChildFile("support/Brenvik/Tessaly").getFullPathName().toRawUTF8(), 1);
    ::setenv("XDG_DATA_HOME", root.getChildFile("data").getFullPathName().toRawUTF8(), 1);
    ::setenv("XDG_CACHE_HOME", root.getChildFile("cache").getFullPathName().toRawUTF8(), 1);
    const auto home = root.getChildFile("home");
    home.createDirectory();
    ::setenv("HOME", home.getFullPathName().toRawUTF8(), 1);
}

// The product's support folder the environment names now.
inline juce::File supportFolder()
{
    const char* folder = std::getenv("TESSALY_SUPPORT_DIR");
    return folder != nullptr ? juce::File(juce::String::fromUTF8(folder)) : juce::File();
}

// A private folder for the whole process, its folders pointed below it
// (useFoldersBelow), removed at the end unless TESSALY_KEEP_TEST_FILES is set.
// Make it first thing in main, before any thread starts. Main thread.
class ScopedPrivateFolders
{
public:
    explicit ScopedPrivateFolders(const juce::String& parentName) : folder(makePrivateFolder(parentName))
    {
        useFoldersBelow(folder);
    }
    ~ScopedPrivateFolders()
    {
        if (std::getenv("TESSALY_KEEP_TEST_FILES") == nullptr)
            folder.deleteRecursively();
    }
    ScopedPrivateFolders(const ScopedPrivateFolders&) = delete;
    ScopedPrivateFolders& operator=(const ScopedPrivateFolders&) = delete;

    const juce::File& root() const { return folder; }

private:
    juce::File folder;
};
} // namespace tessaly::isolation
