#pragma once

// A copy of a folder tree made of hard links, for giving a test or console-host
// support folder the factory library the build generated: no file's bytes are
// copied, and a file the plug-in replaces is replaced in the copy only.

#include <juce_core/juce_core.h>

#include <unistd.h>

namespace tessaly
{
inline bool linkTree(const juce::File& from, const juce::File& to)
{
    if (!to.createDirectory())
        return false;
    for (const auto& entry :
         juce::RangedDirectoryIterator(from, false, "*", juce::File::findFilesAndDirectories))
    {
        const auto target = to.getChildFile(entry.getFile().getFileName());
        if (entry.isDirectory() ? !linkTree(entry.getFile(), target)
                                : ::link(entry.getFile().getFullPathName().toRawUTF8(),
                                         target.getFullPathName().toRawUTF8()) != 0)
            return false;
    }
    return true;
}
} // namespace tessaly
