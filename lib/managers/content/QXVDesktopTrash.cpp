/*
 * Moves a file or folder to the desktop trash with a rename, unless a test has installed a
 * replacement function. On Linux and BSD, moveToTrash finds the home trash folder and passes it to
 * moveIntoTrashFolder, which reserves a free name by creating the info file and then renames the
 * item. If the rename fails, the info file is removed again and the item stays in place. Other
 * platforms use JUCE's own trash call.
 */
#include "QXVDesktopTrash.h"

#include "core/QXVFileAccess.h"
#include "core/QXVLog.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#if JUCE_LINUX || JUCE_BSD
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace QXVDesktopTrash
{
namespace
{
// Guards the replacement function, which one thread may set while another is moving an item.
std::mutex replacementMutex;

TrashFunction& replacementFunction()
{
    static TrashFunction function;
    return function;
}

#if JUCE_LINUX || JUCE_BSD
juce::File homeTrashFolder()
{
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // A relative or empty value is ignored and HOME is used instead.
    if (dataHome != nullptr && dataHome[0] == '/')
        return juce::File(juce::String::fromUTF8(dataHome)).getChildFile("Trash");
    const char* home = std::getenv("HOME");
    // An empty File means there is no trash; moveIntoTrashFolder tests for it before it creates
    // folders.
    if (home == nullptr || home[0] != '/')
        return {};
    return juce::File(juce::String::fromUTF8(home)).getChildFile(".local/share/Trash");
}

// The path as the trash specification writes it: every byte outside the
// unreserved set and "/" percent-encoded.
juce::String encodePath(const juce::String& path)
{
    juce::String out;
    const auto utf8 = path.toStdString();
    // Works on UTF-8 bytes rather than characters: a space becomes "%20" and "é" becomes "%C3%A9".
    // The bytes are unsigned because isalnum is undefined for negative values other than EOF.
    for (const unsigned char c : utf8)
    {
        if (std::isalnum(c) != 0 || c == '/' || c == '-' || c == '_' || c == '.' || c == '~')
            out += juce::String::charToString(static_cast<juce::juce_wchar>(c));
        else
            out += juce::String::formatted("%%%02X", static_cast<unsigned int>(c));
    }
    return out;
}

// Creates the info file exclusively, so that two moves never take one name.
bool writeInfoExclusively(const juce::File& info, const juce::String& text)
{
    // With O_EXCL the call fails if the name exists, so checking and taking the name are one step.
    const int fd = ::open(info.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const auto bytes = text.toStdString();
    // A short write counts as a failure, as does an error reported only by close.
    const bool written = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    const bool closed = ::close(fd) == 0;
    if (!(written && closed))
    {
        info.deleteFile();
        return false;
    }
    return true;
}
#endif
} // namespace

bool moveIntoTrashFolder(const juce::File& item, const juce::File& trashFolder)
{
#if JUCE_LINUX || JUCE_BSD
    struct stat st
    {
    };
    // lstat also succeeds for a link whose target is gone, so such a link can be moved as well.
    if (::lstat(item.getFullPathName().toRawUTF8(), &st) != 0)
        return false;
    if (trashFolder.getFullPathName().isEmpty())
        return false;
    const auto files = trashFolder.getChildFile("files");
    const auto infos = trashFolder.getChildFile("info");
    if (!createFolderPath(files) || !createFolderPath(infos))
    {
        writeLogLineDirect("No trash folder at " + trashFolder.getFullPathName(), QXVLogLevel::WARN);
        return false;
    }
    const auto date = juce::Time::getCurrentTime().formatted("%Y-%m-%dT%H:%M:%S");
    const auto text =
        "[Trash Info]\nPath=" + encodePath(item.getFullPathName()) + "\nDeletionDate=" + date + "\n";
    const auto base = item.getFileName();
    for (int attempt = 1; attempt < 10000; ++attempt)
    {
        // For "a.wav" the names tried are "a.wav", "a.wav.2", "a.wav.3" and so on, up to
        // "a.wav.9999".
        const auto name = attempt == 1 ? base : base + "." + juce::String(attempt);
        const auto info = infos.getChildFile(name + ".trashinfo");
        const auto target = files.getChildFile(name);
        // exists() follows links and misses a dangling one, hence the second test. Without it, the
        // rename would replace that link.
        if (target.exists() || target.isSymbolicLink())
            continue;
        // The info file comes first because it claims the name; rename by itself would overwrite a
        // file already at the target.
        if (!writeInfoExclusively(info, text))
        {
            // An existing info file means the name is in use, so the next one is tried. Any other
            // failure, such as no access, would repeat for each name and ends the move.
            if (info.exists())
                continue; // taken meanwhile
            return false;
        }
        // A rename only: across file systems it fails and the item stays.
        if (std::rename(item.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0)
            return true;
        // Removes the claim, so that the trash does not list an item that never arrived.
        info.deleteFile();
        writeLogLineDirect("Could not move to the trash: " + item.getFullPathName(), QXVLogLevel::WARN);
        return false;
    }
    return false;
#else
    juce::ignoreUnused(trashFolder);
    return item.exists() && item.moveToTrash();
#endif
}

bool moveToTrash(const juce::File& item)
{
    TrashFunction replacement;
    {
        const std::lock_guard<std::mutex> lock(replacementMutex);
        // Copied under the lock but called after it is released, so a replacement may itself call
        // setTrashFunctionForTesting without a deadlock.
        replacement = replacementFunction();
    }
    if (replacement)
        return replacement(item);
#if JUCE_LINUX || JUCE_BSD
    return moveIntoTrashFolder(item, homeTrashFolder());
#else
    return moveIntoTrashFolder(item, {});
#endif
}

TrashFunction setTrashFunctionForTesting(TrashFunction replacement)
{
    const std::lock_guard<std::mutex> lock(replacementMutex);
    auto previous = std::move(replacementFunction());
    // A moved-from std::function has an unspecified state, so it is assigned again before the lock
    // is released.
    replacementFunction() = std::move(replacement);
    return previous;
}
} // namespace QXVDesktopTrash
