/*
 * Holds the global settings as a ValueTree backed by an XML file and answers typed queries on it.
 * The methods of QXVGlobalInfo forward to one shared QXVSharedGlobalSettings, which does the
 * loading, the saving and the change tracking. Setters write the file when a value really changes,
 * the editor scale at a limited rate; edits made directly on the tree from getValueTree() reach
 * the disk with the next save. Frame rate, frame period and dev mode are copies derived from the
 * tree: load() refreshes them, and the tree listener keeps the frame rate current in between.
 */
#include "QXVGlobalInfo.h"

#include "constants/QXVSettingsKeys.h"
#include "core/QXVLog.h"
#include "core/QXVSupportFolders.h"
#include "services/QXVProcessorInterface.h"

namespace
{
juce::File settingsFileInForce()
{
    return getProductSupportFolder().getChildFile("global.settings");
}
} // namespace

// The process's one settings tree with what is derived from it.
class QXVSharedGlobalSettings : private juce::ValueTree::Listener, private juce::Timer
{
public:
    QXVSharedGlobalSettings()
    {
        tree.addListener(this);
        load();
    }

    ~QXVSharedGlobalSettings() override
    {
        // The order matters: no callback may come during teardown, and a write still waiting for
        // its timer would be lost unless it is made now, while the tree is alive.
        stopTimer();
        if (writeDeferred)
            save();
        tree.removeListener(this);
    }

    void load()
    {
        const auto& keys = globalSettingsKeys();
        const auto file = settingsFileInForce();
        if (file.getFullPathName().isNotEmpty() && file.existsAsFile())
        {
            // Stays invalid both when the XML does not parse and when its root tag is another one,
            // so both cases take the backup path below.
            juce::ValueTree loaded;
            if (auto xml = juce::parseXML(file);
                xml != nullptr && xml->hasTagName(keys.GLOBAL_INFO.toString()))
                loaded = juce::ValueTree::fromXml(*xml);

            if (loaded.isValid())
            {
                // Assignment keeps the listeners of the tree object.
                tree = loaded;
            }
            else
            {
                writeLogLineDirect("Failed to parse global.settings file. path=" + file.getFullPathName(),
                                   QXVLogLevel::ERROR);
                // Moved away before the tree is emptied, as the next save would otherwise
                // overwrite what the user had.
                keepAsBackup(file);
                tree = juce::ValueTree(keys.GLOBAL_INFO);
            }
        }

        // Replacing the whole tree does not fire valueTreePropertyChanged, so the rate has to be
        // refreshed by hand. Without a stored index the rate in force stays.
        if (tree.hasProperty(keys.FRAME_RATE_INDEX))
            updateFrameRate();

        // This is the one place that sets the flag: a change of the property counts from the next
        // load. The child tree is created here because setDevFeature gives up when it is missing.
        devFeaturesMode = QXVSettingRules::boolValue(tree[keys.DEV_FEATURES_MODE], false);
        if (devFeaturesMode && !tree.getChildWithName(keys.DEV_FEATURES_VALUE_TREE).isValid())
            tree.appendChild(juce::ValueTree(keys.DEV_FEATURES_VALUE_TREE), nullptr);
    }

    void save()
    {
        // Each save writes the whole tree, so it also covers a deferred write, whose timer is
        // dropped.
        stopTimer();
        writeDeferred = false;
        lastWriteMs = juce::Time::getMillisecondCounter();
        hasWritten = true;

        const auto file = settingsFileInForce();
        if (!checkDirectoryAccess(file))
            writeLogLineDirect("Global settings file is not accessible: " + file.getFullPathName(),
                               QXVLogLevel::ERROR);
        if (!writeTo(file))
            writeLogLineDirect("Failed to write global settings file: " + file.getFullPathName(),
                               QXVLogLevel::ERROR);
    }

    // A write now, or when the last one was too recent, once the interval is over.
    void saveAtMostTwiceASecond()
    {
        const auto now = juce::Time::getMillisecondCounter();
        const auto elapsed = static_cast<int>(now - lastWriteMs);
        // The first write never waits. After that, a call 120 ms after the last write sets the
        // timer to the interval less 120 ms.
        if (!hasWritten || elapsed >= QXVGlobalInfo::minScaleWriteIntervalMs)
        {
            save();
            return;
        }
        // A timer already running is left alone: restarting it on each call would let a steady
        // stream of changes put the write off without end. The one write then carries the latest
        // value.
        if (!writeDeferred)
        {
            writeDeferred = true;
            startTimer(QXVGlobalInfo::minScaleWriteIntervalMs - elapsed);
        }
    }

    void setProperty(const juce::Identifier& name, const juce::var& value)
    {
        const auto old = tree.getProperty(name);
        tree.setProperty(name, value, nullptr);
        // A void old value means the property was absent. The var comparison converts types, so
        // "2" as read from XML equals the integer 2 and causes no write.
        if (old.isVoid() || old != value)
            save();
    }

    juce::ValueTree tree{globalSettingsKeys().GLOBAL_INFO};
    // The last rate of the table applies until a valid index is found.
    double frameRate = QXVSettingRules::frameRates.back();
    double framePeriodMs = 1000.0 / QXVSettingRules::frameRates.back();
    bool devFeaturesMode = false;
    bool writeDeferred = false;

private:
    void valueTreePropertyChanged(juce::ValueTree& changed, const juce::Identifier& property) override
    {
        // The listener also hears changes in child trees; comparing with the root keeps a dev
        // feature of the same name from touching the rate.
        if (changed == tree && property == globalSettingsKeys().FRAME_RATE_INDEX)
            updateFrameRate();
    }

    void timerCallback() override
    {
        // Timers may fire a little early; the interval is kept whatever they do.
        const auto elapsed = static_cast<int>(juce::Time::getMillisecondCounter() - lastWriteMs);
        // A juce::Timer repeats until stopped; save() stops it, and this branch only sets it to
        // the time left.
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
            // Both values change together: a rate of 50 gives a period of 20 ms.
            framePeriodMs = 1000.0 / frameRate;
        }
    }

    static void keepAsBackup(const juce::File& file)
    {
        // "global.settings" becomes "global.settings.bak"; an earlier backup is replaced, so only
        // the latest is kept.
        const auto backup = file.getSiblingFile(file.getFileName() + ".bak");
        if (!file.moveFileTo(backup))
            writeLogLineDirect("Could not keep the unreadable settings file as " + backup.getFullPathName(),
                               QXVLogLevel::WARN);
    }

    // The tree as XML with "\r\n" line ends and lines of 60 characters, through
    // a temporary file that then replaces the target.
    bool writeTo(const juce::File& file) const
    {
        const auto xml = tree.createXml();
        if (xml == nullptr)
            return false;
        juce::XmlElement::TextFormat format;
        format.newLineChars = "\r\n";
        format.lineWrapLength = 60;

        // The temporary file lies beside the target, and its destructor deletes it on the early
        // returns, so a failed write leaves the old settings intact.
        const juce::TemporaryFile temporary(file, juce::TemporaryFile::useHiddenFile);
        {
            // The inner scope closes the stream before the replacement, since Windows does not let
            // an open file be moved.
            juce::FileOutputStream out(temporary.getFile());
            if (!out.openedOk())
                return false;
            xml->writeTo(out, format);
            // Output is buffered, so an error such as a full disk may show only after the flush.
            out.flush();
            if (out.getStatus().failed())
                return false;
        }
        return temporary.overwriteTargetFileWithTemporary();
    }

    juce::uint32 lastWriteMs = 0;
    bool hasWritten = false;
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
    return shared->tree.getProperty(name, defaultValue);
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
    // Presence decides, not the value: a stored false or empty string is kept.
    if (!shared->tree.hasProperty(name))
        shared->setProperty(name, value);
}

juce::ValueTree& QXVGlobalInfo::getValueTree()
{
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
    const auto child = shared->tree.getChildWithName(globalSettingsKeys().DEV_FEATURES_VALUE_TREE);
    // True even for a feature stored as false; getDevFeature reads the value itself.
    return child.isValid() && child.hasProperty(name);
}

bool QXVGlobalInfo::getDevFeature(const juce::String& name) const
{
    if (!shared->devFeaturesMode)
        return false;
    const auto child = shared->tree.getChildWithName(globalSettingsKeys().DEV_FEATURES_VALUE_TREE);
    return child.isValid() && QXVSettingRules::boolValue(child.getProperty(name), false);
}

void QXVGlobalInfo::setDevFeature(const juce::String& name, bool value)
{
    if (!shared->devFeaturesMode)
        return;
    // This handle refers to the node inside the shared tree, so setting a property on it changes
    // the settings themselves.
    auto child = shared->tree.getChildWithName(globalSettingsKeys().DEV_FEATURES_VALUE_TREE);
    if (!child.isValid())
        return;
    const auto old = child.getProperty(name);
    child.setProperty(name, value, nullptr);
    // The shared setProperty acts on the root only, so the save on change is repeated here for the
    // child.
    if (old.isVoid() || old != juce::var(value))
        shared->save();
}

bool QXVGlobalInfo::getBool(const juce::Identifier& name, bool defaultValue) const
{
    return QXVSettingRules::boolValue(shared->tree.getProperty(name), defaultValue);
}

int QXVGlobalInfo::getInt(const juce::Identifier& name, int defaultValue) const
{
    return QXVSettingRules::intValue(shared->tree.getProperty(name), defaultValue);
}

int QXVGlobalInfo::getLogLevel() const
{
    return QXVSettingRules::logLevel(shared->tree.getProperty(globalSettingsKeys().LOG_LEVEL));
}

std::optional<double> QXVGlobalInfo::getEditorScaleFactor() const
{
    // Checked on reading too, because the file may hold a value that storeEditorScaleFactor would
    // have refused.
    return QXVSettingRules::sanitisedEditorScale(
        shared->tree.getProperty(globalSettingsKeys().EDITOR_SCALE_FACTOR));
}

void QXVGlobalInfo::storeEditorScaleFactor(double scale)
{
    const auto usable = QXVSettingRules::sanitisedEditorScale(scale);
    if (!usable)
        return;
    const auto& key = globalSettingsKeys().EDITOR_SCALE_FACTOR;
    const auto old = shared->tree.getProperty(key);
    if (!old.isVoid() && old == juce::var(*usable))
        return;
    // Set directly on the tree, since the shared setProperty would save at every step of a resize.
    // Readers see the new scale at once, the file perhaps later.
    shared->tree.setProperty(key, *usable, nullptr);
    shared->saveAtMostTwiceASecond();
}

bool QXVGlobalInfo::hasDeferredWrite() const
{
    return shared->writeDeferred;
}

// The processor interface's settings helpers live with the store they read and write.
void QXVProcessorInterface::setGlobalSetting(const char* key, const juce::String& value)
{
    if (auto* settings = getGlobalInfo())
        settings->setProperty(juce::Identifier(key), value);
}

static juce::String readVersionSetting(QXVProcessorInterface* processor, const char* key)
{
    // "0.0.0" stands for no version, whether the processor, its settings or the property is
    // missing.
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
    // With "1.4.2" as last known version, "1.4.2" is stored as ignored; with none known, "0.0.0"
    // is stored, the same as a reset.
    if (processor != nullptr)
        processor->setGlobalSetting("LAST_IGNORED_VERSION", getLastKnownVersion(processor));
}
