#include "QXVGlobalInfo.h"

#include "constants/QXVSettingsKeys.h"
#include "core/QXVDiskSpace.h"
#include "core/QXVFileAccess.h"
#include "core/QXVLog.h"
#include "core/QXVMessageThread.h"
#include "core/QXVSupportFolders.h"
#include "services/QXVProcessorInterface.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <utility>
#include <vector>

namespace
{
juce::File settingsFileInForce()
{
    return getProductSupportFolder().getChildFile("global.settings");
}

// One reader-writer lock: readers on any number of threads at once, one writer
// alone. The writing thread may take it again, for writing or reading (the
// tree's listeners run while it is held and read the settings).
class SettingsLock
{
public:
    void lockWrite()
    {
        const auto self = std::this_thread::get_id();
        if (writer.load(std::memory_order_relaxed) == self)
        {
            ++depth;
            return;
        }
        mutex.lock();
        writer.store(self, std::memory_order_relaxed);
        depth = 1;
    }

    void unlockWrite()
    {
        if (--depth > 0)
            return;
        writer.store(std::thread::id(), std::memory_order_relaxed);
        mutex.unlock();
    }

    // False when the calling thread holds the lock for writing already.
    bool lockRead()
    {
        // Only this thread ever stores its own ID here, so the comparison is exact.
        if (writer.load(std::memory_order_relaxed) == std::this_thread::get_id())
            return false;
        mutex.lock_shared();
        return true;
    }

    void unlockRead(bool taken)
    {
        if (taken)
            mutex.unlock_shared();
    }

private:
    std::shared_mutex mutex;
    std::atomic<std::thread::id> writer{};
    int depth = 0; // the writer's own count
};

struct ScopedWrite
{
    explicit ScopedWrite(SettingsLock& l) : lock(l) { lock.lockWrite(); }
    ~ScopedWrite() { lock.unlockWrite(); }
    ScopedWrite(const ScopedWrite&) = delete;
    ScopedWrite& operator=(const ScopedWrite&) = delete;
    SettingsLock& lock;
};

struct ScopedRead
{
    explicit ScopedRead(SettingsLock& l) : lock(l), taken(lock.lockRead()) {}
    ~ScopedRead() { lock.unlockRead(taken); }
    ScopedRead(const ScopedRead&) = delete;
    ScopedRead& operator=(const ScopedRead&) = delete;
    SettingsLock& lock;
    bool taken;
};
} // namespace

// The process's one settings tree with what is derived from it. One lock
// guards the tree, the values waiting for the message thread and the file.
// The tree is changed, its listeners run and the file is written on the
// message thread only; other threads record their values under the lock
// (read back at once) and leave the rest to one posted flush.
class QXVSharedGlobalSettings : private juce::ValueTree::Listener, private juce::Timer
{
public:
    QXVSharedGlobalSettings()
    {
        // Made here: the weak-reference anchor is the last member to be built.
        weakSelf = this;
        tree.addListener(this);
        load();
    }

    ~QXVSharedGlobalSettings() override
    {
        stopTimer();
        {
            const ScopedWrite sl(lock);
            // Values still waiting for the message thread are kept, not lost.
            applyPending();
            if (writeDeferred)
                save();
        }
        tree.removeListener(this);
        masterReference.clear();
    }

    static bool onMessageThread()
    {
        auto* mm = juce::MessageManager::getInstanceWithoutCreating();
        return mm == nullptr || qxv::isMessageThreadOrLocked();
    }

    void load()
    {
        const ScopedWrite sl(lock);
        const auto& keys = globalSettingsKeys();
        const auto file = settingsFileInForce();
        if (file.getFullPathName().isNotEmpty())
        {
            const auto found = readSettingsFile(file);
            if (found.tree.isValid())
            {
                // Assignment keeps the listeners of the tree object.
                tree = found.tree;
                if (keepValidValues())
                    save();
            }
            else if (found.damaged)
            {
                writeLogLineDirect("Failed to parse global.settings file. path=" + file.getFullPathName(),
                                   QXVLogLevel::ERROR);
                keepAsBackup(file, found.version);
                // Only the first read starts empty; a re-read keeps the settings in force.
                if (!hasLoaded)
                    tree = juce::ValueTree(keys.GLOBAL_INFO);
            }
        }
        hasLoaded = true;

        if (tree.hasProperty(keys.FRAME_RATE_INDEX))
            updateFrameRate();

        devFeaturesMode = QXVSettingRules::boolValue(valueOf(keys.DEV_FEATURES_MODE, {}), false);
        if (devFeaturesMode && !tree.getChildWithName(keys.DEV_FEATURES_VALUE_TREE).isValid())
            tree.appendChild(juce::ValueTree(keys.DEV_FEATURES_VALUE_TREE), nullptr);
    }

    void save()
    {
        const ScopedWrite sl(lock);
        stopTimer();
        writeDeferred = false;
        lastWriteMs = juce::Time::getMillisecondCounter();
        hasWritten = true;

        const auto file = settingsFileInForce();
        // While the known cause lasts (a folder in the way, no write access) nothing is tried.
        if (writeProblem.isNotEmpty() && writeProblem != "the write failed" &&
            writeFailureReason(file) == writeProblem)
            return;
        if (writeTo(file))
        {
            if (writeProblem.isNotEmpty())
                writeLogLineDirect("Global settings file is written again: " + file.getFullPathName(),
                                   QXVLogLevel::INFO);
            const std::lock_guard<std::mutex> guard(problemLock);
            writeProblem = {};
            return;
        }
        // One line while the cause lasts, not one per change: the settings stay in memory.
        const auto reason = writeFailureReason(file);
        if (writeProblem.isEmpty())
        {
            if (!checkDirectoryAccess(file))
                writeLogLineDirect("Global settings file is not accessible: " + file.getFullPathName(),
                                   QXVLogLevel::WARN);
            writeLogLineDirect("Failed to write global settings file: " + file.getFullPathName() + " (" +
                                   reason + "); the settings are kept in memory",
                               QXVLogLevel::WARN);
        }
        const std::lock_guard<std::mutex> guard(problemLock);
        writeProblem = reason;
    }

    // Why the file in force cannot be written, empty while the last write succeeded.
    juce::String getWriteProblem() const
    {
        const std::lock_guard<std::mutex> guard(problemLock);
        return writeProblem;
    }

    // A write now, or when the last one was too recent, once the interval is over.
    void saveAtMostTwiceASecond()
    {
        const ScopedWrite sl(lock);
        const auto now = juce::Time::getMillisecondCounter();
        const auto elapsed = static_cast<int>(now - lastWriteMs);
        if (!hasWritten || elapsed >= QXVGlobalInfo::minScaleWriteIntervalMs)
        {
            save();
            return;
        }
        if (!writeDeferred)
        {
            writeDeferred = true;
            startTimer(QXVGlobalInfo::minScaleWriteIntervalMs - elapsed);
        }
    }

    // Every numeric key read back as a valid value; true when one changed.
    bool keepValidValues()
    {
        bool changed = false;
        for (const auto& rule : QXVSettingRules::numericSettingRules())
        {
            const juce::Identifier key(rule.key);
            if (!tree.hasProperty(key))
                continue;
            const auto stored = tree[key];
            const auto valid = QXVSettingRules::validSettingValue(rule, stored);
            if (!valid.isVoid() && valid.toString() == stored.toString())
                continue;
            writeLogLineDirect("Setting " + key.toString() + "=\"" + stored.toString().substring(0, 40) +
                                   "\" is not valid; read as " +
                                   (valid.isVoid() ? juce::String("absent") : valid.toString()),
                               QXVLogLevel::WARN);
            if (valid.isVoid())
                tree.removeProperty(key, nullptr);
            else
                tree.setProperty(key, valid, nullptr);
            changed = true;
        }
        return changed;
    }

    // The value another thread recorded last, else the tree's.
    juce::var getProperty(const juce::Identifier& name, const juce::var& defaultValue) const
    {
        const ScopedRead sl(lock);
        return valueOf(name, defaultValue);
    }

    bool hasProperty(const juce::Identifier& name) const
    {
        const ScopedRead sl(lock);
        return findPending(name) != pending.end() || tree.hasProperty(name);
    }

    void setProperty(const juce::Identifier& name, const juce::var& value)
    {
        const ScopedWrite sl(lock);
        if (!onMessageThread())
        {
            record(name, value);
            return;
        }
        // A value set here now is newer than one still waiting.
        if (const auto waiting = findPending(name); waiting != pending.end())
            pending.erase(waiting);
        if (store(name, value))
            save();
    }

    void setPropertyIfAbsent(const juce::Identifier& name, const juce::var& value)
    {
        const ScopedWrite sl(lock);
        if (!hasProperty(name))
            setProperty(name, value);
    }

    // Message thread: stores the value and writes the file at most twice a second.
    void setPropertyThrottled(const juce::Identifier& name, const juce::var& value)
    {
        const ScopedWrite sl(lock);
        if (const auto waiting = findPending(name); waiting != pending.end())
            pending.erase(waiting);
        if (store(name, value))
            saveAtMostTwiceASecond();
    }

    // Runs the change on the message thread: at once there, else posted (a
    // store gone by then drops it).
    void onMessageThreadDo(std::function<void(QXVSharedGlobalSettings&)> change)
    {
        if (onMessageThread())
        {
            change(*this);
            return;
        }
        juce::MessageManager::callAsync(
            [weak = weakSelf, change = std::move(change)]
            {
                if (auto* self = weak.get())
                    change(*self);
            });
    }

    // Held for writing around every change of the tree and the file write.
    mutable SettingsLock lock;
    juce::ValueTree tree{globalSettingsKeys().GLOBAL_INFO};
    std::atomic<double> frameRate{QXVSettingRules::frameRates.back()};
    std::atomic<double> framePeriodMs{1000.0 / QXVSettingRules::frameRates.back()};
    std::atomic<bool> devFeaturesMode{false};
    std::atomic<bool> writeDeferred{false};

private:
    using Pending = std::vector<std::pair<juce::Identifier, juce::var>>;

    Pending::const_iterator findPending(const juce::Identifier& name) const
    {
        return std::find_if(pending.begin(), pending.end(),
                            [&name](const auto& p) { return p.first == name; });
    }

    juce::var valueOf(const juce::Identifier& name, const juce::var& defaultValue) const
    {
        if (const auto waiting = findPending(name); waiting != pending.end())
            return waiting->second;
        return tree.getProperty(name, defaultValue);
    }

    // Sets the tree's property; true when the stored value is new or changed.
    bool store(const juce::Identifier& name, const juce::var& value)
    {
        const auto old = tree.getProperty(name);
        tree.setProperty(name, value, nullptr);
        return old.isVoid() || old != value;
    }

    // Off the message thread: keep the value for readers and post one flush.
    void record(const juce::Identifier& name, const juce::var& value)
    {
        if (const auto waiting = findPending(name); waiting != pending.end())
            pending.erase(waiting);
        pending.emplace_back(name, value);
        if (flushPosted)
            return;
        flushPosted = juce::MessageManager::callAsync(
            [weak = weakSelf]
            {
                if (auto* self = weak.get())
                {
                    const ScopedWrite sl(self->lock);
                    self->applyPending();
                }
            });
    }

    // Message thread, under the lock: moves the waiting values into the tree
    // (its listeners run) and writes the file once when anything changed.
    void applyPending()
    {
        flushPosted = false;
        if (pending.empty())
            return;
        Pending values;
        values.swap(pending);
        bool changed = false;
        for (const auto& [name, value] : values)
            changed = store(name, value) || changed;
        if (changed)
            save();
    }

    void valueTreePropertyChanged(juce::ValueTree& changed, const juce::Identifier& property) override
    {
        if (changed == tree && property == globalSettingsKeys().FRAME_RATE_INDEX)
            updateFrameRate();
    }

    void timerCallback() override
    {
        const ScopedWrite sl(lock);
        // Timers may fire a little early; the interval is kept whatever they do.
        const auto elapsed = static_cast<int>(juce::Time::getMillisecondCounter() - lastWriteMs);
        if (elapsed < QXVGlobalInfo::minScaleWriteIntervalMs)
            startTimer(QXVGlobalInfo::minScaleWriteIntervalMs - elapsed);
        else
            save();
    }

    void updateFrameRate()
    {
        // An index outside the table keeps the rate in force.
        if (const auto rate = QXVSettingRules::frameRateForIndex(tree[globalSettingsKeys().FRAME_RATE_INDEX]))
        {
            frameRate = *rate;
            framePeriodMs = 1000.0 / *rate;
        }
    }

    // The settings read from the file, or why there are none: no file (nothing
    // logged), or a damaged one (the version judged so, to be kept aside).
    struct FoundSettings
    {
        juce::ValueTree tree;
        bool damaged = false;
        QXVFileVersion version;
    };

    // The tree of a whole document with the settings' root, else an invalid one.
    static juce::ValueTree parseWhole(const QXVFileVersion& version)
    {
        const auto& keys = globalSettingsKeys();
        // The parser takes a document cut off after a whole attribute as
        // whole: a file must also end with its root's close.
        const auto text = version.bytes.toString().trimEnd();
        const auto xml = juce::parseXML(text);
        const bool closedAsEnd = text.endsWith("</" + keys.GLOBAL_INFO.toString() + ">");
        const bool whole =
            xml != nullptr && (closedAsEnd || (xml->getNumChildElements() == 0 && text.endsWith("/>")));
        if (whole && xml->hasTagName(keys.GLOBAL_INFO.toString()))
            return juce::ValueTree::fromXml(*xml);
        return {};
    }

    // Other processes replace the file at any moment (each write a whole
    // document renamed over it). A version is read through one descriptor, so
    // it is whole as written; one that does not parse counts as damaged only
    // while it stays in place and a second read a moment later finds it
    // unchanged: one replaced meanwhile is followed to its successor, and one
    // written in place by some other program gets the moment to be finished.
    static FoundSettings readSettingsFile(const juce::File& file)
    {
        FoundSettings found;
        for (int attempt = 0; attempt < maxSettingsReads; ++attempt)
        {
            auto version = readFileVersion(file);
            if (version.state == QXVFileVersion::State::absent)
                return found; // none there (another process may have put a damaged one aside)
            if (version.state == QXVFileVersion::State::read)
            {
                found.tree = parseWhole(version);
                if (found.tree.isValid())
                    return found;
                if (!isVersionInPlace(file, version))
                    continue;
            }
            if (found.version.state == version.state && found.version.inode == version.inode &&
                found.version.device == version.device && found.version.bytes == version.bytes)
            {
                found.damaged = true;
                return found;
            }
            found.version = std::move(version);
            std::this_thread::sleep_for(std::chrono::milliseconds(damageCheckPauseMs));
        }
        // Replaced over and over, never whole: damaged as last seen.
        found.damaged = found.version.state != QXVFileVersion::State::absent;
        return found;
    }

    static constexpr int maxSettingsReads = 50;
    static constexpr int damageCheckPauseMs = 20;

    // Moves the damaged version aside, and only that one: a whole file another
    // process has written meanwhile stays in force.
    static void keepAsBackup(const juce::File& file, const QXVFileVersion& version)
    {
        const auto backup = file.getSiblingFile(file.getFileName() + ".bak");
        if (version.state != QXVFileVersion::State::read || !moveVersionTo(file, version, backup))
            writeLogLineDirect("Could not keep the unreadable settings file as " + backup.getFullPathName(),
                               QXVLogLevel::WARN);
        else
            writeLogLineDirect("Kept the unreadable settings file as " + backup.getFullPathName() +
                                   "; new settings replace it",
                               QXVLogLevel::WARN);
    }

    // The tree as XML with "\r\n" line ends and lines of 60 characters, through
    // a temporary file that then replaces the target (one attempt, no waiting).
    bool writeTo(const juce::File& file) const
    {
        const auto xml = tree.createXml();
        if (xml == nullptr || file.getFullPathName().isEmpty())
            return false;
        juce::XmlElement::TextFormat format;
        format.newLineChars = "\r\n";
        format.lineWrapLength = 60;
        juce::MemoryOutputStream text;
        xml->writeTo(text, format);
        // A read-only mark on the file or its folder is the user's: no rename goes around it.
        if (!hasWriteAccess(file.getParentDirectory()) || (file.exists() && !hasWriteAccess(file)))
            return false;
        return replaceFileWithBytes(file, text.getData(), text.getDataSize());
    }

    static juce::String writeFailureReason(const juce::File& file)
    {
        if (file.isDirectory())
            return "a folder stands where the file belongs";
        if (!file.getParentDirectory().isDirectory())
            return "its folder " + file.getParentDirectory().getFullPathName() + " does not exist";
        if (!hasWriteAccess(file.getParentDirectory()) || (file.exists() && !hasWriteAccess(file)))
            return "no write access";
        if (QXVDiskSpace::isFull(file.getParentDirectory()))
            return QXVDiskSpace::fullReason;
        return "the write failed";
    }

    mutable std::mutex problemLock;
    juce::String writeProblem; // under problemLock

    Pending pending;
    bool flushPosted = false;
    juce::uint32 lastWriteMs = 0;
    bool hasWritten = false;
    bool hasLoaded = false;
    juce::WeakReference<QXVSharedGlobalSettings> weakSelf;

    JUCE_DECLARE_WEAK_REFERENCEABLE(QXVSharedGlobalSettings)
};

QXVGlobalInfo::QXVGlobalInfo(QXVProcessorInterface* processorInterface)
    : QXVProcessorAccess(processorInterface)
{
}

QXVGlobalInfo::~QXVGlobalInfo() = default;

juce::File QXVGlobalInfo::getSettingsFile() const
{
    return settingsFileInForce();
}

void QXVGlobalInfo::load()
{
    shared->load();
}

void QXVGlobalInfo::save()
{
    shared->save();
}

juce::var QXVGlobalInfo::getProperty(const juce::Identifier& name, const juce::var& defaultValue) const
{
    return shared->getProperty(name, defaultValue);
}

bool QXVGlobalInfo::isPointingToStaging() const
{
    return getBool(globalSettingsKeys().POINT_TO_STAGING, false);
}

void QXVGlobalInfo::setProperty(const juce::Identifier& name, const juce::var& value)
{
    shared->setProperty(name, value);
}

void QXVGlobalInfo::setPropertyIfAbsent(const juce::Identifier& name, const juce::var& value)
{
    shared->setPropertyIfAbsent(name, value);
}

juce::ValueTree& QXVGlobalInfo::getValueTree()
{
    // The tree itself belongs to the message thread; other threads use the getters.
    jassert(QXVSharedGlobalSettings::onMessageThread());
    return shared->tree;
}

double QXVGlobalInfo::getFramePeriodMs() const
{
    return shared->framePeriodMs;
}

double QXVGlobalInfo::getFrameRate() const
{
    return shared->frameRate;
}

bool QXVGlobalInfo::isDevFeaturesMode() const
{
    return shared->devFeaturesMode;
}

bool QXVGlobalInfo::hasDevFeature(const juce::String& name) const
{
    if (!shared->devFeaturesMode)
        return false;
    const ScopedRead sl(shared->lock);
    const auto child = shared->tree.getChildWithName(globalSettingsKeys().DEV_FEATURES_VALUE_TREE);
    return child.isValid() && child.hasProperty(name);
}

bool QXVGlobalInfo::getDevFeature(const juce::String& name) const
{
    if (!shared->devFeaturesMode)
        return false;
    const ScopedRead sl(shared->lock);
    const auto child = shared->tree.getChildWithName(globalSettingsKeys().DEV_FEATURES_VALUE_TREE);
    return child.isValid() && QXVSettingRules::boolValue(child.getProperty(name), false);
}

void QXVGlobalInfo::setDevFeature(const juce::String& name, bool value)
{
    if (!shared->devFeaturesMode)
        return;
    shared->onMessageThreadDo(
        [name, value](QXVSharedGlobalSettings& settings)
        {
            const ScopedWrite sl(settings.lock);
            auto child = settings.tree.getChildWithName(globalSettingsKeys().DEV_FEATURES_VALUE_TREE);
            if (!child.isValid())
                return;
            const auto old = child.getProperty(name);
            child.setProperty(name, value, nullptr);
            if (old.isVoid() || old != juce::var(value))
                settings.save();
        });
}

bool QXVGlobalInfo::getBool(const juce::Identifier& name, bool defaultValue) const
{
    return QXVSettingRules::boolValue(shared->getProperty(name, {}), defaultValue);
}

int QXVGlobalInfo::getInt(const juce::Identifier& name, int defaultValue) const
{
    return QXVSettingRules::intValue(shared->getProperty(name, {}), defaultValue);
}

int QXVGlobalInfo::getLogLevel() const
{
    return QXVSettingRules::logLevel(shared->getProperty(globalSettingsKeys().LOG_LEVEL, {}));
}

std::optional<double> QXVGlobalInfo::getEditorScaleFactor() const
{
    return QXVSettingRules::sanitisedEditorScale(
        shared->getProperty(globalSettingsKeys().EDITOR_SCALE_FACTOR, {}));
}

void QXVGlobalInfo::storeEditorScaleFactor(double scale)
{
    const auto usable = QXVSettingRules::sanitisedEditorScale(scale);
    if (!usable)
        return;
    shared->onMessageThreadDo(
        [value = *usable](QXVSharedGlobalSettings& settings)
        { settings.setPropertyThrottled(globalSettingsKeys().EDITOR_SCALE_FACTOR, value); });
}

bool QXVGlobalInfo::hasDeferredWrite() const
{
    return shared->writeDeferred;
}

juce::String QXVGlobalInfo::getWriteProblem() const
{
    return shared->getWriteProblem();
}

// The processor interface's settings helpers live with the store they read and write.
void QXVProcessorInterface::setGlobalSetting(const char* key, const juce::String& value)
{
    if (auto* settings = getGlobalInfo())
        settings->setProperty(juce::Identifier(key), value);
}

static bool readBundleSetting(QXVProcessorInterface& processor, const char* key)
{
    auto* settings = processor.getGlobalInfo();
    const auto stored = settings != nullptr ? settings->getProperty(juce::Identifier(key), {}) : juce::var();
    if (stored.isString())
    {
        const auto text = stored.toString().trim();
        if (text.equalsIgnoreCase("false") || text.equalsIgnoreCase("no") || text.equalsIgnoreCase("off"))
            return false;
    }
    return QXVSettingRules::boolValue(stored, true);
}

bool QXVProcessorInterface::shouldBundleSessionContent()
{
    return readBundleSetting(*this, "SHOULD_BUNDLE_SESSION_CONTENT");
}

bool QXVProcessorInterface::shouldBundlePresetContent()
{
    return readBundleSetting(*this, "SHOULD_BUNDLE_PRESET_CONTENT");
}

static juce::String readVersionSetting(QXVProcessorInterface* processor, const char* key)
{
    if (processor == nullptr || processor->getGlobalInfo() == nullptr)
        return "0.0.0";
    return processor->getGlobalInfo()->getProperty(key, "0.0.0").toString();
}

juce::String QXVProcessorInterface::getLastIgnoredVersion(QXVProcessorInterface* processor)
{
    return readVersionSetting(processor, "LAST_IGNORED_VERSION");
}

juce::String QXVProcessorInterface::getLastKnownVersion(QXVProcessorInterface* processor)
{
    return readVersionSetting(processor, "LAST_KNOWN_VERSION");
}

juce::String QXVProcessorInterface::getLastForcedVersion(QXVProcessorInterface* processor)
{
    return readVersionSetting(processor, "LAST_FORCED_VERSION");
}

void QXVProcessorInterface::resetLastIgnoredVersion()
{
    setGlobalSetting("LAST_IGNORED_VERSION", "0.0.0");
}

void QXVProcessorInterface::ignoreLastKnownVersion(QXVProcessorInterface* processor)
{
    if (processor != nullptr)
        processor->setGlobalSetting("LAST_IGNORED_VERSION", getLastKnownVersion(processor));
}
