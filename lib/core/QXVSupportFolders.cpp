/*
 * Works out where the per-user data and cache folders lie and makes them when they are asked for.
 * The path helpers only compute; the data getters pass through getOrCreateFolder, nested so that
 * asking for an inner folder first makes the ones around it. An environment variable can move the
 * data tree, while the cache lies in a tree of its own with stricter rules on owner and mode. A
 * returned path does not prove that the folder exists: failures to create are at most logged.
 */
#include "QXVSupportFolders.h"

#include "core/QXVFileAccess.h"
#include "core/QXVLog.h"

#include <cstdlib>

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace
{
// An unset variable and an empty one both come back as an empty string, so callers treat them
// alike.
juce::String environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? juce::String::fromUTF8(value) : juce::String();
}

// A relative value depends on the working directory at the time of the call: "data" under /home/u
// gives /home/u/data, while an absolute path stays as it is.
juce::File absoluteFromEnvironment(const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile(path);
}

juce::File userDataHome()
{
    const auto xdg = environment("XDG_DATA_HOME");
    // A relative value is ignored and the home default used.
    if (xdg.isNotEmpty() && juce::File::isAbsolutePath(xdg))
        return juce::File(xdg);
    return juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile(".local/share");
}

juce::File userCacheHome()
{
    const auto xdg = environment("XDG_CACHE_HOME");
    if (xdg.isNotEmpty() && juce::File::isAbsolutePath(xdg))
        return juce::File(xdg);
    return juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile(".cache");
}

juce::File sharedSupportFolderPath()
{
    const auto overrideDir = environment("TESSALY_SUPPORT_DIR");
    // Keeps the product folder a direct child of the shared one: an override of /tmp/a/b makes
    // /tmp/a the shared folder.
    if (overrideDir.isNotEmpty())
        return absoluteFromEnvironment(overrideDir).getParentDirectory();
    return userDataHome().getChildFile("Brenvik");
}

// Creates an owner-only folder; an existing one must be a real folder of ours.
bool ensurePrivateFolder(const juce::File& folder)
{
#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
    const auto path = folder.getFullPathName();
    struct stat info
    {
    };
    // lstat does not follow a symbolic link, so a link here fails the directory test below,
    // whatever it points to.
    if (::lstat(path.toRawUTF8(), &info) != 0)
    {
        // mkdir makes a single level, so the parents must exist first.
        if (!folder.getParentDirectory().createDirectory())
            return false;
        if (::mkdir(path.toRawUTF8(), 0700) != 0)
            return false;
        return true;
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    // Tests the group and other bits: 0755 & 0077 leaves 0055, so the mode is set again to 0700.
    if ((info.st_mode & 0077) != 0)
        ::chmod(path.toRawUTF8(), 0700);
    return true;
#else
    return folder.isDirectory() || folder.createDirectory().wasOk();
#endif
}
} // namespace

// Must stay free of disk writes: getOrCreateFolder calls it while a folder is being made.
juce::File getProductSupportFolderPath()
{
    const auto overrideDir = environment("TESSALY_SUPPORT_DIR");
    if (overrideDir.isNotEmpty())
        return absoluteFromEnvironment(overrideDir);
    return sharedSupportFolderPath().getChildFile("Tessaly");
}

juce::File getOrCreateFolder(const juce::File& folder, bool create)
{
    if (create && !folder.exists())
    {
        // Another process making the same folders at the same moment is no
        // failure (the framework's createDirectory gives up on a parent that
        // appeared meanwhile, and then makes no folder at all).
        const bool made = createFolderPath(folder);
        // Logging before the product folder exists would try to create it again.
        if (getProductSupportFolderPath().isDirectory())
            writeLogLineDirect("Creating: " + folder.getFullPathName() +
                                   " result=" + (made ? juce::String("ok") : juce::String("failed")),
                               QXVLogLevel::INFO);
    }
    return folder;
}

juce::File getSharedSupportFolder()
{
    return getOrCreateFolder(sharedSupportFolderPath(), true);
}

juce::File getProductSupportFolder()
{
    return getOrCreateFolder(getProductSupportFolderPath(), true);
}

juce::File getPresetsFolder()
{
    return getOrCreateFolder(getProductSupportFolder().getChildFile("Presets"), true);
}

juce::File getProductSupportSubfolder(const juce::String& name, bool create)
{
    // With create false the subfolder is left alone, but the product folder around it is still
    // made.
    return getOrCreateFolder(getProductSupportFolder().getChildFile(name), create);
}

juce::File getUserPresetPackFolder(const juce::String& packName)
{
    // A refused name gives an empty File before any folder is made; an accepted one gets its path,
    // but only the presets folder is created.
    return isPlainPathComponent(packName) ? getPresetsFolder().getChildFile(packName) : juce::File();
}

juce::File getUserPresetsFolder()
{
    return getOrCreateFolder(getPresetsFolder().getChildFile("User"), true);
}

juce::File getUpdatesFolder()
{
    return getOrCreateFolder(getProductSupportFolder().getChildFile("Updates"), true);
}

// Accepts one to four dot-separated groups of digits. "1.2.3" passes; "1..2" stops at the second
// dot, "1.2.3.4.5" at the fourth, and "1." and empty text fail at the end because the last group
// has no digit.
bool isPlainVersionText(const juce::String& version)
{
    int groups = 1;
    bool groupHasDigit = false;
    for (auto c : version)
    {
        if (c == '.')
        {
            if (!groupHasDigit || ++groups > 4)
                return false;
            groupHasDigit = false;
        }
        else if (c >= '0' && c <= '9')
            groupHasDigit = true;
        else
            return false;
    }
    return groupHasDigit;
}

juce::File getChangelogFile(const juce::String& version)
{
    // Checked before the path is built, since getChildFile resolves ".." and absolute paths.
    if (!isPlainVersionText(version))
    {
        writeLogLineDirect("Refused change-log path for a version that is not plain digits and dots: \"" +
                               version.substring(0, 64) + "\"",
                           QXVLogLevel::WARN);
        return {};
    }
    return getUpdatesFolder().getChildFile(version).getChildFile("Changelog.txt");
}

juce::File getBundledContentFolder()
{
    return getOrCreateFolder(getProductSupportFolder().getChildFile("Bundled Content"), true);
}

juce::File getSubPresetsFolder()
{
    return getOrCreateFolder(getProductSupportFolder().getChildFile("SubPresets"), true);
}

juce::File getSubPresetsSubfolder(const juce::String& name)
{
    return getOrCreateFolder(getSubPresetsFolder().getChildFile(name), true);
}

juce::File getUserSubPresetsFolder(const juce::String& name)
{
    return getOrCreateFolder(getSubPresetsSubfolder(name).getChildFile("User"), true);
}

juce::File getBundleCacheFolder()
{
    const auto makerCache = userCacheHome().getChildFile("Brenvik");
    const auto folder = makerCache.getChildFile(juce::String("Tessaly") + "_BUNDLE_CACHE");
    // The outer folder comes first, and if it fails the inner one is not tried; the warning names
    // the inner one either way.
    if (!ensurePrivateFolder(makerCache) || !ensurePrivateFolder(folder))
        writeLogLineDirect("Bundle cache folder is not usable (not a private folder of this user): " +
                               folder.getFullPathName(),
                           QXVLogLevel::WARN);
    return folder;
}
