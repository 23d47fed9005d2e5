#include "QXVBundledContentManager.h"

#include "constants/QXVContentFileNames.h"
#include "constants/QXVDefaultContent.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVSettingsKeys.h"
#include "core/QXVFileAccess.h"
#include "core/QXVLog.h"
#include "core/QXVSupportFolders.h"
#include "managers/content/QXVDiskPermissions.h"
#include "managers/content/QXVEmbeddedContent.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/services/QXVDatabaseRecords.h"
#include "managers/database_manager/services/QXVDatabaseUserContent.h"
#include "managers/files/QXVBrenvikAudioFormats.h"
#include "managers/files/QXVCipherStream.h"
#include "managers/files/QXVContentFiles.h"
#include "managers/files/QXVPresetFiles.h"
#include "managers/requests/QXVContentDownloadRequest.h"
#include "managers/session/QXVGlobalInfo.h"
#include "managers/session/QXVMessageManager.h"
#include "services/QXVProcessorInterface.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The path with every link resolved; empty when it names nothing.
juce::String resolvedPath(const juce::File& file)
{
    char buffer[PATH_MAX];
    if (::realpath(file.getFullPathName().toRawUTF8(), buffer) == nullptr)
        return {};
    return juce::String::fromUTF8(buffer);
}

bool isInsideFolder(const juce::String& resolvedFile, const juce::File& folder)
{
    const auto root = resolvedPath(folder);
    return root.isNotEmpty() && resolvedFile.startsWith(root + "/");
}

// Whether a resolved path names a regular file.
bool isRegularFile(const juce::String& resolved)
{
    struct stat info
    {
    };
    return resolved.isNotEmpty() && ::lstat(resolved.toRawUTF8(), &info) == 0 && S_ISREG(info.st_mode);
}

// Reads a regular file whole through a path without links. Nothing else is
// opened for long: a pipe or a device is closed unread, and the open does not
// wait on one. False when the file holds more than maxBytes or does not read
// as many bytes as it holds.
bool readRegularFile(const juce::String& resolved, size_t maxBytes, juce::MemoryBlock& data)
{
    data.reset();
    const int descriptor = ::open(resolved.toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    struct stat info
    {
    };
    bool whole = ::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0 &&
                 static_cast<juce::uint64>(info.st_size) <= maxBytes;
    if (whole)
    {
        data.setSize(static_cast<size_t>(info.st_size));
        auto* bytes = static_cast<char*>(data.getData());
        for (size_t done = 0; whole && done < data.getSize();)
        {
            const auto got = ::read(descriptor, bytes + done, data.getSize() - done);
            if (got < 0 && errno == EINTR)
                continue;
            whole = got > 0;
            done += whole ? static_cast<size_t>(got) : 0;
        }
        char more = 0;
        whole = whole && ::read(descriptor, &more, 1) == 0; // a file that grew meanwhile is not whole
    }
    ::close(descriptor);
    if (!whole)
        data.reset();
    return whole;
}

// The content audio format a user's file is named for: a file name that an
// embedded item may carry (QXVEmbeddedContent::checkFileName) whose
// extension one of the processor's formats reads. None otherwise.
juce::AudioFormat* contentFormatFor(juce::AudioFormatManager* formats, const juce::String& filename)
{
    if (formats == nullptr || !QXVEmbeddedContent::checkFileName(filename))
        return nullptr;
    return formats->findFormatForFileExtension(filename.fromLastOccurrenceOf(".", true, false));
}

// Whether MPEG audio bytes (scrambled as content files are, when asked) begin
// with a frame header, after an ID3v2 tag when they have one; the header rules
// are the framework decoder's. That decoder looks for frames anywhere and
// finds some in almost any bytes.
bool beginsWithMpegFrame(const juce::MemoryBlock& data, bool scrambled)
{
    const auto* bytes = static_cast<const juce::uint8*>(data.getData());
    const auto size = data.getSize();
    const auto byte = [bytes, scrambled](size_t i) -> juce::uint32
    { return scrambled ? bytes[i] ^ QXVContentCipher::key : bytes[i]; };
    size_t at = 0;
    if (size >= 10 && byte(0) == 'I' && byte(1) == 'D' && byte(2) == '3')
    {
        if (((byte(6) | byte(7) | byte(8) | byte(9)) & 0x80) != 0)
            return false;
        at = 10 + (byte(6) << 21 | byte(7) << 14 | byte(8) << 7 | byte(9));
        if ((byte(5) & 0x10) != 0)
            at += 10; // a footer follows the tag
    }
    if (at + 4 > size)
        return false;
    const auto header = byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
    return (header & 0xffe00000) == 0xffe00000 && ((header >> 17) & 3) != 0 && ((header >> 12) & 15) != 15 &&
           ((header >> 10) & 3) != 3 && (header & 3) != 2;
}

// Why the bytes of a user's file are no sound of the format its name gives,
// as the synth would read them: empty when that format's reader opens them
// and describes a usable stream, and a wavetable holds no more frames than
// its import takes.
juce::String soundProblem(juce::AudioFormat& format, const juce::MemoryBlock& data, bool wavetable)
{
    const std::unique_ptr<juce::AudioFormatReader> reader(
        format.createReaderFor(new juce::MemoryInputStream(data, false), true));
    if (reader == nullptr)
        return "does not open as " + format.getFormatName() + " audio";
    const auto problem = QXVAudioReaderCheck::findProblem(*reader);
    if (problem.isNotEmpty())
        return "has no usable audio (" + problem + ")";
    static const auto mp3Name = juce::MP3AudioFormat().getFormatName();
    // The content formats' files are scrambled (their readers unscramble them).
    if (reader->getFormatName() == mp3Name &&
        !beginsWithMpegFrame(data, dynamic_cast<QXVDelegatingAudioFormat*>(&format) != nullptr))
        return "does not open as " + format.getFormatName() + " audio";
    if (wavetable && reader->lengthInSamples > QXVDatabaseUserContent::maxWavetableFrames)
        return "is longer than a wavetable may be";
    return {};
}

// The file a record path names: only an absolute path names one.
juce::File fileAtRecordPath(const std::string& path)
{
    const auto text = juce::String::fromUTF8(path.c_str());
    return juce::File::isAbsolutePath(text) ? juce::File(text) : juce::File();
}

// The name of a cached copy: the uuid's letters, digits, "-" and "_" (with a
// hash of the whole uuid when anything was dropped) and the file's extension
// reduced the same way.
juce::String copyNameFor(const juce::String& uuid, const juce::File& source)
{
    const auto keep = [](const juce::String& text)
    {
        juce::String kept;
        for (const auto c : text)
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                c == '_')
                kept << juce::String::charToString(c);
        return kept;
    };
    auto name = keep(uuid).substring(0, 64);
    if (name != uuid || name.isEmpty())
        name << "-" << juce::String::toHexString(static_cast<juce::int64>(uuid.hashCode64()));
    const auto extension =
        keep(source.getFileExtension().fromFirstOccurrenceOf(".", false, false)).substring(0, 16);
    return extension.isEmpty() ? name : name + "." + extension;
}

// A folder of the running user that only that user may enter (not a link).
bool isPrivateFolder(const juce::File& folder)
{
    struct stat info
    {
    };
    return ::lstat(folder.getFullPathName().toRawUTF8(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::geteuid() && (info.st_mode & 0077) == 0;
}

// Deletes the regular files directly inside a folder of ours, never following
// a link, and then the folder when it is empty.
void removeInstanceFolder(const juce::File& folder)
{
    const auto path = folder.getFullPathName();
    const int directory = ::open(path.toRawUTF8(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (directory < 0)
        return;
    struct stat info
    {
    };
    if (::fstat(directory, &info) == 0 && info.st_uid == ::geteuid())
    {
        const int listing = ::dup(directory);
        if (DIR* entries = listing >= 0 ? ::fdopendir(listing) : nullptr)
        {
            std::vector<std::string> files;
            while (const auto* entry = ::readdir(entries))
            {
                struct stat item
                {
                };
                if (::fstatat(directory, entry->d_name, &item, AT_SYMLINK_NOFOLLOW) == 0 &&
                    S_ISREG(item.st_mode))
                    files.emplace_back(entry->d_name);
            }
            ::closedir(entries);
            for (const auto& name : files)
                ::unlinkat(directory, name.c_str(), 0);
        }
        else if (listing >= 0)
        {
            ::close(listing);
        }
    }
    ::close(directory);
    ::rmdir(path.toRawUTF8());
}
} // namespace

QXVBundledContentManager::QXVBundledContentManager(QXVProcessorInterface* processor, juce::File root)
    : QXVProcessorAccess(processor), cacheRoot(std::move(root))
{
}

QXVBundledContentManager::~QXVBundledContentManager()
{
    const std::lock_guard<std::mutex> guard(cacheLock);
    cache.clear();
    if (instanceFolder != juce::File())
        removeInstanceFolder(instanceFolder);
}

std::vector<juce::File> QXVBundledContentManager::getContentFolders() const
{
    const auto product = getProductSupportFolderPath();
    std::vector<juce::File> folders{product.getChildFile("Factory"), product.getChildFile("Bundled Content"),
                                    product.getChildFile("WaveSlicer_Wavetables"),
                                    getImportedWavetablesFolder()};
    if (auto* settings = processorInterface != nullptr ? processorInterface->getGlobalInfo() : nullptr)
    {
        const auto factory = settings->getProperty(globalSettingsKeys().FACTORY_FOLDER_PATH, {}).toString();
        if (juce::File::isAbsolutePath(factory))
            folders.emplace_back(factory);
    }
    return folders;
}

juce::File QXVBundledContentManager::getInstanceFolder() const
{
    const std::lock_guard<std::mutex> guard(cacheLock);
    return instanceFolder;
}

int QXVBundledContentManager::getNumCachedCopies() const
{
    const std::lock_guard<std::mutex> guard(cacheLock);
    return static_cast<int>(cache.size());
}

juce::File QXVBundledContentManager::getCachedCopy(const juce::String& uuid) const
{
    const std::lock_guard<std::mutex> guard(cacheLock);
    const auto found = cache.find(uuid);
    return found != cache.end() ? found->second.copy : juce::File();
}

bool QXVBundledContentManager::_isInsideContentFolders(const juce::File& file) const
{
    const auto resolved = resolvedPath(file);
    if (resolved.isEmpty())
        return false;
    for (const auto& folder : getContentFolders())
        if (isInsideFolder(resolved, folder))
            return true;
    const auto ownFolder = getInstanceFolder();
    return ownFolder != juce::File() && isInsideFolder(resolved, ownFolder);
}

juce::File QXVBundledContentManager::_sourceFor(const std::string& path, const std::string& uuid,
                                                juce::String& filename) const
{
    // Something at the path (a file, or what is refused as no file) is what
    // the record names; the cached copy stands in only when nothing is there.
    const auto file = fileAtRecordPath(path);
    if (file.exists())
    {
        filename = file.getFileName();
        return file;
    }
    if (uuid.empty())
        return {};
    const std::lock_guard<std::mutex> guard(cacheLock);
    const auto found = cache.find(juce::String::fromUTF8(uuid.c_str()));
    if (found == cache.end() || !found->second.copy.existsAsFile())
        return {};
    filename = found->second.originalName;
    return found->second.copy;
}

bool QXVBundledContentManager::_readSource(const juce::File& source, const juce::String& filename,
                                           bool wavetable, const juce::String& action, size_t textBefore,
                                           size_t textBudget, juce::MemoryBlock& data) const
{
    const auto refuse = [this, &action, &source](const juce::String& reason)
    {
        const auto text = action + " " + source.getFullPathName() + ": " + reason;
        if (processorInterface != nullptr)
            processorInterface->log() << QXVLogLevel::WARN << text;
        else
            writeLogLineDirect(text, QXVLogLevel::WARN);
        return false;
    };
    const auto resolved = resolvedPath(source);
    if (resolved.isEmpty())
        return false; // gone meanwhile: passed over as missing

    // A user's own file outside the content folders is read only when it is
    // a sound file of a content format: a record path cannot carry any other
    // file into a shared preset.
    const bool inside = _isInsideContentFolders(source);
    const juce::String outside("it lies outside the content folders");
    if (!isRegularFile(resolved))
        return refuse(inside ? "it is not a regular file" : outside + " and is not a regular file");
    auto* format =
        inside ? nullptr
               : contentFormatFor(processorInterface != nullptr ? processorInterface->getAudioFormatManager()
                                                                : nullptr,
                                  filename);
    if (!inside && format == nullptr)
        return refuse(outside + " and is no sound file of a content format");

    if (!dispatchDiskReadPermissionsIssue(processorInterface, source))
        return false;
    const auto fits = [textBefore, textBudget](size_t bytes)
    { return textBefore <= textBudget && QXVEmbeddedContent::encodedSize(bytes) <= textBudget - textBefore; };
    if (static_cast<juce::uint64>(source.getSize()) > QXVEmbeddedContent::maxFileBytes)
        return refuse("it is larger than the embedding limit");
    // The state must stay loadable: its readers refuse a document past their cap.
    if (!fits(static_cast<size_t>(source.getSize())))
        return refuse("the embedded content would pass its size limit");

    if (!readRegularFile(resolved, QXVEmbeddedContent::maxFileBytes, data))
        return refuse("it could not be read whole");
    if (!fits(data.getSize()))
        return refuse("the embedded content would pass its size limit");
    if (format != nullptr)
        if (const auto problem = soundProblem(*format, data, wavetable); problem.isNotEmpty())
            return refuse(outside + " and " + problem);
    return true;
}

void QXVBundledContentManager::_appendItem(juce::ValueTree& bundle, const char* type, const std::string& uuid,
                                           const std::string& name, const std::string& path, bool useCache)
{
    const auto uuidText = juce::String::fromUTF8(uuid.c_str());
    if (!bundle.isValid() || uuidText.isEmpty() || QXVEmbeddedContent::containsUuid(bundle, uuidText))
        return;

    juce::String filename;
    const auto source = useCache ? _sourceFor(path, uuid, filename) : _sourceFor(path, {}, filename);
    if (source == juce::File())
        return; // a missing file is passed over

    juce::MemoryBlock data;
    const bool wavetable = juce::String(type) == QXVEmbeddedContent::wavetableType;
    if (!_readSource(source, filename, wavetable, "Not embedding", QXVEmbeddedContent::bundleTextSize(bundle),
                     bundleTextBudget, data))
        return;

    juce::ValueTree item(type);
    item.setProperty("uuid", uuidText, nullptr);
    item.setProperty("name", juce::String::fromUTF8(name.c_str()), nullptr);
    item.setProperty("filename", filename, nullptr);
    item.setProperty("data", QXVEmbeddedContent::encode(data.getData(), data.getSize()), nullptr);
    bundle.appendChild(item, nullptr);
}

void QXVBundledContentManager::bundleWavetable(juce::ValueTree bundle, const QXVDBWavetable& record)
{
    if (!record.factory)
        _appendItem(bundle, QXVEmbeddedContent::wavetableType, record.uuid, record.name, record.path, true);
}

void QXVBundledContentManager::bundleSample(juce::ValueTree bundle, const QXVDBSample& record)
{
    if (!record.factory)
        _appendItem(bundle, QXVEmbeddedContent::sampleType, record.uuid, record.name, record.path, false);
}

juce::File QXVBundledContentManager::_makeInstanceFolder()
{
    if (instanceFolder != juce::File() || cacheUnusable)
        return instanceFolder;
    if (!isPrivateFolder(cacheRoot))
    {
        cacheUnusable = true;
        writeLogLineDirect("Bundle cache not used: " + cacheRoot.getFullPathName() +
                               " is not a private folder of this user",
                           QXVLogLevel::WARN);
        return {};
    }
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        const auto folder = cacheRoot.getChildFile("instance-" + juce::Uuid().toDashedString());
        if (::mkdir(folder.getFullPathName().toRawUTF8(), 0700) == 0)
        {
            instanceFolder = folder;
            return instanceFolder;
        }
        if (errno != EEXIST)
            break;
    }
    cacheUnusable = true;
    writeLogLineDirect("Bundle cache not used: no folder could be made in " + cacheRoot.getFullPathName(),
                       QXVLogLevel::WARN);
    return {};
}

bool QXVBundledContentManager::cacheContentFile(const QXVDBWavetable& record)
{
    const auto uuid = juce::String::fromUTF8(record.uuid.c_str());
    const auto source = fileAtRecordPath(record.path);
    if (record.factory || uuid.isEmpty() || !source.exists())
        return false;
    juce::MemoryBlock data;
    if (!_readSource(source, source.getFileName(), true, "Not caching", 0, std::numeric_limits<size_t>::max(),
                     data))
        return false;

    juce::File folder;
    {
        const std::lock_guard<std::mutex> guard(cacheLock);
        folder = _makeInstanceFolder();
    }
    if (folder == juce::File())
        return false;

    // The bytes read and checked, written beside their place under a
    // temporary name, then renamed over it.
    const auto target = folder.getChildFile(copyNameFor(uuid, source));
    {
        juce::TemporaryFile temporary(target, juce::TemporaryFile::useHiddenFile);
        {
            juce::FileOutputStream out(temporary.getFile());
            if (!out.openedOk() || !out.write(data.getData(), data.getSize()))
                return false;
            out.flush();
            if (out.getStatus().failed())
                return false;
        }
        ::chmod(temporary.getFile().getFullPathName().toRawUTF8(), 0600);
        if (!temporary.overwriteTargetFileWithTemporary())
            return false;
    }

    const std::lock_guard<std::mutex> guard(cacheLock);
    auto& entry = cache[uuid];
    if (entry.copy != juce::File() && entry.copy != target && entry.copy.isAChildOf(folder))
        entry.copy.deleteFile();
    entry.copy = target;
    entry.originalName = source.getFileName();
    return true;
}

namespace
{
// Whether the content of a record with this uuid is present: a record exists
// and its file (the factory content file, or the user record's path) is a
// regular file.
template <typename T>
bool isContentPresent(QXVProcessorInterface* processor, QXVDatabaseRecords* records, const std::string& uuid)
{
    T record;
    if (records == nullptr || !records->getRecord<T>(uuid, record))
        return false;
    juce::File file;
    return QXVContentFiles::findItemFile(processor, record, file) && file.existsAsFile();
}

// Decodes the item's Base64 into a hidden temporary file beside the target
// and renames it into place once whole. Logs and answers false otherwise; no
// part of a file is left behind.
bool writeDecoded(QXVProcessorInterface* processor, const juce::String& text, const juce::String& filename,
                  const juce::File& target)
{
    juce::TemporaryFile temporary(target, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out(temporary.getFile(), 16384);
        if (!out.openedOk())
        {
            processor->log() << QXVLogLevel::ERROR
                             << "Failed to open stream for bundle file: " << target.getFullPathName();
            return false;
        }
        if (text.isEmpty() || !juce::Base64::convertFromBase64(out, text))
        {
            processor->log() << QXVLogLevel::ERROR
                             << "Failed to decode base64 data for bundled content: " << filename;
            return false;
        }
        out.flush();
        if (out.getStatus().failed())
        {
            processor->log() << QXVLogLevel::ERROR
                             << "Failed to write bundle file: " << target.getFullPathName();
            return false;
        }
    }
    if (!temporary.overwriteTargetFileWithTemporary())
    {
        processor->log() << QXVLogLevel::ERROR << "Failed to write bundle file: " << target.getFullPathName();
        return false;
    }
    return true;
}

template <typename T>
bool importItem(QXVProcessorInterface* processor, const juce::ValueTree& item, const juce::String& packUuid)
{
    const auto uuid = item.getProperty("uuid").toString();
    const auto filename = item.getProperty("filename").toString();
    auto* database = processor->getDatabaseManager();
    if (!isContentUuid(uuid) || !QXVEmbeddedContent::checkFileName(filename))
    {
        processor->log() << QXVLogLevel::ERROR << "Invalid bundled content entry skipped: uuid \""
                         << uuid.substring(0, 40) << "\", filename \"" << filename.substring(0, 80) << "\"";
        return false;
    }
    if (isContentPresent<T>(processor, database != nullptr ? database->getRecords() : nullptr,
                            uuid.toStdString()))
        return false;

    const auto* data = item.getPropertyPointer("data");
    const auto text = data != nullptr ? data->toString() : juce::String();
    // The length of the Base64 text of a file of the largest size.
    constexpr auto maxTextLength = (QXVEmbeddedContent::maxFileBytes + 2) / 3 * 4;
    if (static_cast<size_t>(text.length()) > maxTextLength)
    {
        processor->log() << QXVLogLevel::WARN << "Bundled content skipped: " << filename << " is larger than "
                         << juce::String(QXVEmbeddedContent::maxFileBytes / (1024 * 1024)) << " MiB";
        return false;
    }

    // One folder per content uuid: two different files of one name never meet.
    const auto folder = getBundledContentFolder().getChildFile(uuid);
    const auto target = folder.getChildFile(filename);
    // The check needs the parent of what it checks: "Bundled Content" is made
    // first, the item's own folder only once it may be written.
    folder.getParentDirectory().createDirectory();
    if (!dispatchDiskPermissionsIssue(processor, folder))
    {
        processor->log() << QXVLogLevel::ERROR
                         << "Disk permissions check failed for bundled content: " << target.getFullPathName();
        return false;
    }
    if (!folder.createDirectory())
    {
        processor->log() << QXVLogLevel::ERROR
                         << "Failed to open stream for bundle file: " << target.getFullPathName();
        return false;
    }
    // A file already unpacked with these very bytes is kept; anything else at
    // the target (bytes of another uuid) is replaced only once the new file
    // is whole.
    const bool unpacked = target.existsAsFile() && juce::String(uuidFromFileHash(target)) == uuid;
    if (!unpacked && !writeDecoded(processor, text, filename, target))
        return false;

    T record;
    if (database != nullptr && database->getUserContent() != nullptr)
        database->getUserContent()->addUserContentToDatabase<T>(target, record, packUuid);
    const auto written = juce::String::fromUTF8(record.uuid.c_str());
    if (written != uuid)
    {
        processor->log() << QXVLogLevel::ERROR << "Unbundled content UUID mismatch: expected " << uuid
                         << ", got " << written;
        return false;
    }
    processor->log() << QXVLogLevel::INFO << "Unbundled content: " << filename << " (" << uuid << ")";
    return true;
}
} // namespace

bool QXVBundledContentManager::unbundleContent(const juce::ValueTree& presetState)
{
    const auto bundle = presetState.getChildWithName(QXVEmbeddedContent::binaryContentType);
    if (!bundle.isValid() || bundle.getNumChildren() == 0 || processorInterface == nullptr)
        return false;
    auto* processor = processorInterface;
    bool wavetableImported = false, sampleImported = false;
    const int count = bundle.getNumChildren();
    for (int i = 0; i < count; ++i)
    {
        const auto item = bundle.getChild(i);
        const auto type = item.getType().toString();
        if (type != QXVEmbeddedContent::wavetableType && type != QXVEmbeddedContent::sampleType)
        {
            processor->log() << QXVLogLevel::ERROR
                             << "Invalid content type in bundled content section: " << type;
            return false;
        }
        if (i >= QXVEmbeddedContent::maxImportItems)
        {
            processor->log() << QXVLogLevel::WARN << "Bundled content: " << juce::String(count - i)
                             << " items past the first " << juce::String(QXVEmbeddedContent::maxImportItems)
                             << " skipped";
            break;
        }
        if (type == QXVEmbeddedContent::wavetableType)
            wavetableImported |=
                importItem<QXVDBWavetable>(processor, item, QXVDefaultContent::EMBEDDED_WAVETABLE_PACK_UUID);
        else
            sampleImported |=
                importItem<QXVDBSample>(processor, item, QXVDefaultContent::EMBEDDED_SAMPLE_PACK_UUID);
    }
    if (auto* bus = processor->getMessageManager())
    {
        if (wavetableImported)
            bus->postMessage(QXVMessageNames::CONTENT_UNBUNDLE_SUCCESS, {}, 1, {}, {});
        if (sampleImported)
            bus->postMessage(QXVMessageNames::CONTENT_UNBUNDLE_SUCCESS, {}, 0, {}, {});
    }
    return true;
}

bool QXVBundledContentManager::unbundleContentFromPreset(const juce::String& path)
{
    const auto tree = loadPresetFileTree(path);
    return tree.isValid() && unbundleContent(tree);
}

void cacheInBundledContent(QXVProcessorInterface* processor, const QXVDBWavetable& record)
{
    if (processor->hasBundledContentManager())
        if (auto* bundled = processor->getBundledContentManager())
            bundled->cacheContentFile(record); // a failed copy changes nothing here
}
