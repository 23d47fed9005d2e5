/*
 * Checks whether files and folders may be written, screens names from outside, and replaces or
 * moves files without leaving half-finished results. The access checks combine the replaceable
 * probe with the mode bits read by stat. The version functions work as a sequence: readFileVersion
 * records bytes and identity, isVersionInPlace compares that identity with the path, and
 * moveVersionTo uses it to move that one version. Failures are reported through return values,
 * some also through the log.
 */
#include "QXVFileAccess.h"

#include "core/QXVLog.h"

#include <atomic>
#include <cstdio>
#include <filesystem>

#include <cerrno>
#include <fcntl.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Null selects the real probe. The pointer is not owned, so the replacement must stay alive while
// it is set.
std::atomic<const QXVFileAccessProbe*> probeOverride{nullptr};

const QXVFileAccessProbe& realProbe()
{
    static const QXVFileAccessProbe probe;
    return probe;
}

juce::String withPrefix(bool isParent, const char* parentText, const char* itemText, const juce::File& item)
{
    return juce::String(isParent ? parentText : itemText) + ": " + item.getFullPathName();
}
} // namespace

bool QXVFileAccessProbe::canRead(const juce::File& item) const
{
    return ::access(item.getFullPathName().toRawUTF8(), R_OK) == 0;
}

bool QXVFileAccessProbe::canWrite(const juce::File& item) const
{
    return ::access(item.getFullPathName().toRawUTF8(), W_OK) == 0;
}

const QXVFileAccessProbe& getFileAccessProbe()
{
    // Acquire pairs with the exchange in the setter, so a thread that sees the pointer also sees
    // the probe's finished construction.
    if (const auto* replaced = probeOverride.load(std::memory_order_acquire))
        return *replaced;
    return realProbe();
}

const QXVFileAccessProbe* setFileAccessProbeForTesting(const QXVFileAccessProbe* probe)
{
    return probeOverride.exchange(probe, std::memory_order_acq_rel);
}

namespace
{
// What the file system says of an item: whether it is there, a folder, and its mode.
struct ItemState
{
    bool known = false;
    bool isFolder = false;
    mode_t mode = 0;
};

// stat follows symbolic links, so the state is that of the link's target. On failure known stays
// false and the mode 0.
ItemState stateOf(const juce::File& item)
{
    struct stat info
    {
    };
    ItemState state;
    state.known = ::stat(item.getFullPathName().toRawUTF8(), &info) == 0;
    if (state.known)
    {
        state.isFolder = S_ISDIR(info.st_mode);
        state.mode = info.st_mode;
    }
    return state;
}

bool checkItem(const juce::File& item, bool isParent, const ItemState& state)
{
    const auto& probe = getFileAccessProbe();
    // Read access comes first and ends the check, so one call logs at most one problem.
    if (!probe.canRead(item))
    {
        writeLogLineDirect(withPrefix(isParent, "Parent missing read access", "Missing read access", item),
                           QXVLogLevel::ERROR);
        return false;
    }

    // The owner write bit is a file's read-only mark; a folder's mode counts
    // only through the access test.
    const bool ownerWrite = state.known && (state.mode & S_IWUSR) != 0;
    // A file with mode 0444 is refused even for root, whose access test passes, because its owner
    // write bit is missing. A folder with mode 0555 passes for root.
    if (probe.canWrite(item) && (state.isFolder || ownerWrite))
        return true;

    // The product changes no permission it did not set: the user's read-only
    // mark or another owner stays, and the caller tells the user.
    writeLogLineDirect(withPrefix(isParent, "Parent missing write access", "Missing write access", item),
                       QXVLogLevel::WARN);
    return false;
}
} // namespace

bool hasWriteAccess(const juce::File& item)
{
    const auto state = stateOf(item);
    // An item that stat cannot reach counts as not writable.
    return state.known && getFileAccessProbe().canWrite(item) &&
           (state.isFolder || (state.mode & S_IWUSR) != 0);
}

bool checkFileAccess(const juce::File& item, bool isParent)
{
    return checkItem(item, isParent, stateOf(item));
}

bool createFolderPath(const juce::File& folder)
{
    if (folder.isDirectory())
        return true;
    if (folder.getFullPathName().isEmpty())
        return false;
    // With an error object create_directories reports failure there instead of throwing. The error
    // itself is not read; whether the folder exists afterwards decides.
    std::error_code error;
    std::filesystem::create_directories(folder.getFullPathName().toStdString(), error);
    return folder.isDirectory();
}

bool moveToDesktopTrash(const juce::File& item)
{
#if JUCE_LINUX || JUCE_BSD
    // The framework moves to "~/.Trash" or "~/.local/share/Trash/files" and
    // gives up when neither exists; the second is the home trash, made here.
    const juce::File legacyTrash("~/.Trash");
    const juce::File homeTrash("~/.local/share/Trash");
    // Testing the item first keeps a missing item from creating trash folders.
    if (item.exists() && !legacyTrash.isDirectory() && !homeTrash.getChildFile("files").isDirectory())
    {
        createFolderPath(homeTrash.getChildFile("files"));
        createFolderPath(homeTrash.getChildFile("info"));
    }
#endif
    return item.moveToTrash();
}

bool checkDirectoryAccess(const juce::File& target)
{
    const auto parent = target.getParentDirectory();
    const auto parentState = stateOf(parent);
    // isFolder is also false when stat failed, so this catches a missing parent as well as a file
    // in its place.
    if (!parentState.isFolder)
    {
        writeLogLineDirect("Parent does not exist or is not a directory: " + parent.getFullPathName(),
                           QXVLogLevel::ERROR);
        return false;
    }
    if (!checkItem(parent, true, parentState))
        return false;
    if (target.getFullPathName().isEmpty())
        return true;
    // A target that does not exist yet needs only a writable parent.
    const auto targetState = stateOf(target);
    return !targetState.known || checkItem(target, false, targetState);
}

bool isPlainAbsolutePath(const juce::String& path, int maxLength)
{
    if (!path.startsWithChar('/') || path.length() > maxLength)
        return false;
    // U+FFFD stands for bytes that could not be decoded, so a path holding it may no longer name
    // the intended file.
    for (auto p = path.getCharPointer(); !p.isEmpty(); ++p)
        if (*p < 0x20 || *p == 0x7f || *p == 0xfffd)
            return false;
    return true;
}

bool isPlainBaseName(const juce::String& name)
{
    // Stricter than isPlainPathComponent: "a..b" and ".hidden" are refused here but accepted
    // there.
    if (name.isEmpty() || name.containsAnyOf("/\\") || name.contains("..") || name.startsWithChar('.') ||
        juce::File::isAbsolutePath(name))
        return false;
    for (const auto c : name)
        if (c < 0x20 || c == 0x7f)
            return false;
    return true;
}

bool isPlainPathComponent(const juce::String& name)
{
    // Just the exact names "." and ".." are special to the file system; dots elsewhere in a
    // component are ordinary.
    if (name.isEmpty() || name.length() > 255 || name == "." || name == "..")
        return false;
    for (auto p = name.getCharPointer(); !p.isEmpty(); ++p)
        if (*p == '/' || *p == '\\' || *p < 0x20 || *p == 0x7f)
            return false;
    return true;
}

bool replaceFileWithBytes(const juce::File& target, const void* data, size_t numBytes)
{
    // Lies in the target's folder, so the rename stays on one file system and swaps the file in
    // one step. Its destructor removes the temporary file on each early return.
    juce::TemporaryFile temporary(target, juce::TemporaryFile::useHiddenFile);
    {
        // The inner block closes the stream before the size is checked and the file renamed.
        juce::FileOutputStream out(temporary.getFile(), 16384);
        if (!out.openedOk() || (numBytes > 0 && !out.write(data, numBytes)))
            return false;
        // Up to 16384 bytes may still be buffered, so a write error may show only after this
        // flush.
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    // The framework does not report a short write (a full disk, a size limit).
    if (temporary.getFile().getSize() != static_cast<juce::int64>(numBytes))
        return false;
    // One rename, no retries: the framework's replacement sleeps 100 ms per
    // failed attempt, which a folder standing at the target makes certain.
    return ::rename(temporary.getFile().getFullPathName().toRawUTF8(),
                    target.getFullPathName().toRawUTF8()) == 0;
}

QXVFileVersion readFileVersion(const juce::File& file)
{
    QXVFileVersion version;
    if (file.getFullPathName().isEmpty())
        return version;
    int fd = -1;
    // A signal can interrupt open(), which is then simply tried again.
    do
        fd = ::open(file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
    {
        // ENOTDIR means that a parent in the path is no folder, so nothing can exist there:
        // absent, not failed.
        version.state = errno == ENOENT || errno == ENOTDIR ? QXVFileVersion::State::absent
                                                            : QXVFileVersion::State::failed;
        return version;
    }
    struct stat info
    {
    };
    // Folders, devices and the like leave the state at absent.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        ::close(fd);
        return version;
    }
    // Taken from the open descriptor, not from the path, so the identity belongs to the bytes read
    // below even if the path is renamed over meanwhile.
    version.device = static_cast<std::uint64_t>(info.st_dev);
    version.inode = static_cast<std::uint64_t>(info.st_ino);
    juce::MemoryOutputStream bytes(version.bytes, false);
    char buffer[16384];
    for (;;)
    {
        const auto got = ::read(fd, buffer, sizeof(buffer));
        if (got == 0)
            break;
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            ::close(fd);
            version.bytes.reset();
            version.state = QXVFileVersion::State::failed;
            return version;
        }
        bytes.write(buffer, static_cast<size_t>(got));
    }
    // Trims the block to the bytes actually written; the stream allocates ahead.
    bytes.flush();
    ::close(fd);
    version.state = QXVFileVersion::State::read;
    return version;
}

namespace
{
// An inode number is unique only within its device, so both must match. Contents are not compared:
// a file rewritten in place keeps its identity.
bool namesVersion(const char* path, const QXVFileVersion& version)
{
    struct stat info
    {
    };
    return ::stat(path, &info) == 0 && static_cast<std::uint64_t>(info.st_dev) == version.device &&
           static_cast<std::uint64_t>(info.st_ino) == version.inode;
}
} // namespace

bool isVersionInPlace(const juce::File& file, const QXVFileVersion& version)
{
    // The state test comes first because an absent or failed version has no usable identity.
    return version.state == QXVFileVersion::State::read &&
           namesVersion(file.getFullPathName().toRawUTF8(), version);
}

bool moveVersionTo(const juce::File& file, const QXVFileVersion& version, const juce::File& destination)
{
    if (!isVersionInPlace(file, version))
        return false;
    // A name of this process's own beside the file: no other process takes it.
    const auto aside = file.getSiblingFile(
        "." + file.getFileName() + ".aside-" + juce::String(static_cast<int>(::getpid())) + "-" +
        juce::String::toHexString(juce::Random::getSystemRandom().nextInt()));
    const auto path = file.getFullPathName();
    // The rename takes whatever the path names at this moment, which may differ from what was
    // checked above; hence the second check under the aside name.
    if (::rename(path.toRawUTF8(), aside.getFullPathName().toRawUTF8()) != 0)
        return false;
    if (namesVersion(aside.getFullPathName().toRawUTF8(), version))
    {
        if (::rename(aside.getFullPathName().toRawUTF8(), destination.getFullPathName().toRawUTF8()) == 0)
            return true;
    }
    // Another version was taken (put in place after the check), or it could not
    // reach the destination: back where it was, unless a newer one stands there now.
    if (::link(aside.getFullPathName().toRawUTF8(), path.toRawUTF8()) != 0 && errno != EEXIST)
    {
        // link() refuses an existing name where rename() would replace it, so a newer file at the
        // path survives. On other errors the aside name is kept, as it may be the last one these
        // bytes have.
        writeLogLineDirect("Could not put " + path + " back; it is kept as " + aside.getFullPathName(),
                           QXVLogLevel::WARN);
        return false;
    }
    ::unlink(aside.getFullPathName().toRawUTF8());
    // Here the file is back at its path or a newer one stands there; the requested move did not
    // happen either way.
    return false;
}
