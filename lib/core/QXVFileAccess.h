#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

// The operating system's access tests. Root passes every access test, so tests
// replace the probe to see the denied cases; the mode bits themselves are
// always read from the file system.
class QXVFileAccessProbe
{
public:
    virtual ~QXVFileAccessProbe() = default;

    // access(R_OK) and access(W_OK) for the running process.
    virtual bool canRead(const juce::File& item) const;
    virtual bool canWrite(const juce::File& item) const;
};

// The probe in force (the real one unless a test replaced it). Any thread.
const QXVFileAccessProbe& getFileAccessProbe();

// Replaces the probe (null restores the real one) and returns the previous
// replacement. The probe must outlive its use; tests set it while no other
// thread checks files.
const QXVFileAccessProbe* setFileAccessProbeForTesting(const QXVFileAccessProbe* probe);

// Checks one existing item: read access, then write access (for a file also its
// owner write bit, the read-only mark). Changes no mode: permissions are the
// user's. Logs each problem straight to the log file; isParent only chooses
// the wording. True when the item may be written.
bool checkFileAccess(const juce::File& item, bool isParent);

// Whether an existing item may be written, as checkFileAccess sees it
// (access rights, and for a file its owner write bit), without logging.
bool hasWriteAccess(const juce::File& item);

// Makes the folder and its missing parents. Another thread making the same
// folders at the same time is no failure (the framework's createDirectory
// gives up on a parent that appeared meanwhile). True when the folder is
// there afterwards. Any thread.
bool createFolderPath(const juce::File& folder);

// Moves a file or folder to the user's desktop trash, making the home trash
// folder when there is none. False when it could not be moved: the item then
// stays where it is. Never deletes anything. Any thread.
bool moveToDesktopTrash(const juce::File& item);

// True when the target may be written: its parent is an existing folder that
// passes checkFileAccess, and so does the target when something is there.
// Creates nothing and never throws. Any thread.
bool checkDirectoryAccess(const juce::File& target);

// Whether a path from outside names a file by itself: it starts at the root
// ("/"; not "~", which the framework would expand), holds no control
// character and no U+FFFD, and is at most maxLength characters long. Check
// this before making a juce::File of it (a relative path asserts there).
bool isPlainAbsolutePath(const juce::String& path, int maxLength = 4096);

// Whether a name from outside is a plain base name of a file or folder: not
// empty, no path separator, no "..", not starting with a dot, not absolute,
// no control character.
bool isPlainBaseName(const juce::String& name);

// Whether a name from outside is one path component of its own: not empty,
// at most 255 characters, not "." or "..", no separator, no control character.
bool isPlainPathComponent(const juce::String& name);

// Writes the bytes to a hidden temporary file beside the target and renames it
// over the target only when every byte reached the disk (the stream's status
// and the written size are both checked: a partial write leaves the target as
// it was). No temporary file is left behind. One attempt, without waiting: a
// folder at the target or a folder without write access fails at once.
bool replaceFileWithBytes(const juce::File& target, const void* data, size_t numBytes);

// One version of a file: its bytes, read through one descriptor to its end,
// and what names that version on its volume (device and inode). A file
// replaced by a rename while it is read still gives the whole of the version
// opened (the framework's stream takes the length from the path, so a shorter
// version put in place meanwhile cuts the read short).
struct QXVFileVersion
{
    enum class State
    {
        absent, // nothing there, or no plain file
        read,
        failed // there, but it could not be opened or read
    };
    State state = State::absent;
    juce::MemoryBlock bytes;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

// Reads the version the path names now. Any thread.
QXVFileVersion readFileVersion(const juce::File& file);

// Whether the path still names that version (nothing renamed over it or moved it away).
bool isVersionInPlace(const juce::File& file, const QXVFileVersion& version);

// Moves that version of the file to the destination (replacing what is there)
// and nothing else: a version another process put in place meanwhile stays
// where it is. The path is renamed aside first, then the one taken is checked;
// one that is not the version asked for goes back, unless a newer one stands
// there already (which replaced it anyway). True when the version was moved.
bool moveVersionTo(const juce::File& file, const QXVFileVersion& version, const juce::File& destination);
