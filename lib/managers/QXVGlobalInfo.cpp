#include "QXVGlobalInfo.h"

#include "core/QXVLog.h"
#include "managers/QXVSupportFolders.h"

namespace
{
const juce::Identifier frameRateIndexKey{"FRAME_RATE_INDEX"};
const juce::Identifier devFeaturesModeKey{"DEV_FEATURES_MODE"};
const juce::Identifier devFeaturesTreeType{"DEV_FEATURES_VALUE_TREE"};
constexpr double frameRates[] = {15.0, 30.0, 60.0};
} // namespace

QXVGlobalInfo::QXVGlobalInfo(QXVProcessorInterface* processorInterface) : QXVProcessorAccess(processorInterface)
{
    tree.addListener(this);
    load();
}

QXVGlobalInfo::~QXVGlobalInfo()
{
    tree.removeListener(this);
}

juce::File QXVGlobalInfo::getSettingsFile() const
{
    return getProductSupportFolder().getChildFile("global.settings");
}

void QXVGlobalInfo::load()
{
    const auto file = getSettingsFile();
    if (file.getFullPathName().isNotEmpty() && file.existsAsFile())
    {
        auto loaded = juce::ValueTree();
        if (auto xml = juce::parseXML(file.loadFileAsString()))
            loaded = juce::ValueTree::fromXml(*xml);

        if (loaded.isValid() && loaded.hasType("GLOBAL_INFO"))
        {
            tree.removeListener(this);
            tree = loaded;
            tree.addListener(this);
        }
        else
        {
            writeLogLineDirect("Failed to parse global.settings file. path=" + file.getFullPathName(),
                               QXVLogLevel::ERROR);
        }
    }

    if (tree.hasProperty(frameRateIndexKey))
        updateFrameRate();

    devFeaturesMode = tree.hasProperty(devFeaturesModeKey) && static_cast<bool>(tree[devFeaturesModeKey]);
    if (devFeaturesMode && !tree.getChildWithName(devFeaturesTreeType).isValid())
        tree.appendChild(juce::ValueTree(devFeaturesTreeType), nullptr);
}

void QXVGlobalInfo::save()
{
    const auto file = getSettingsFile();
    if (!checkDirectoryAccess(file))
        writeLogLineDirect("Global settings file is not accessible: " + file.getFullPathName(), QXVLogLevel::ERROR);

    const auto text = tree.toXmlString();
    if (!file.replaceWithText(text, false, false, "\r\n"))
        writeLogLineDirect("Failed to write global settings file: " + file.getFullPathName(), QXVLogLevel::ERROR);
}

juce::var QXVGlobalInfo::getProperty(const juce::Identifier& name, const juce::var& defaultValue) const
{
    return tree.getProperty(name, defaultValue);
}

bool QXVGlobalInfo::isPointingToStaging() const
{
    return static_cast<bool>(getProperty("POINT_TO_STAGING", false));
}

void QXVGlobalInfo::setProperty(const juce::Identifier& name, const juce::var& value)
{
    const auto old = tree.getProperty(name);
    tree.setProperty(name, value, nullptr);
    if (old.isVoid() || old != value)
        save();
}

void QXVGlobalInfo::setPropertyIfAbsent(const juce::Identifier& name, const juce::var& value)
{
    if (!tree.hasProperty(name))
        setProperty(name, value);
}

bool QXVGlobalInfo::hasDevFeature(const juce::String& name) const
{
    if (!devFeaturesMode)
        return false;
    const auto child = tree.getChildWithName(devFeaturesTreeType);
    return child.isValid() && child.hasProperty(name);
}

bool QXVGlobalInfo::getDevFeature(const juce::String& name) const
{
    if (!devFeaturesMode)
        return false;
    const auto child = tree.getChildWithName(devFeaturesTreeType);
    return child.isValid() && static_cast<bool>(child.getProperty(name, false));
}

void QXVGlobalInfo::setDevFeature(const juce::String& name, bool value)
{
    if (!devFeaturesMode)
        return;
    auto child = tree.getChildWithName(devFeaturesTreeType);
    if (!child.isValid())
        return;
    const auto old = child.getProperty(name);
    child.setProperty(name, value, nullptr);
    if (old.isVoid() || old != juce::var(value))
        save();
}

void QXVGlobalInfo::valueTreePropertyChanged(juce::ValueTree& changed, const juce::Identifier& property)
{
    if (changed == tree && property == frameRateIndexKey)
        updateFrameRate();
}

void QXVGlobalInfo::updateFrameRate()
{
    const int index = static_cast<int>(tree.getProperty(frameRateIndexKey, 2));
    // An index outside the table keeps the previous rate.
    if (index < 0 || index > 2)
        return;
    frameRate = frameRates[index];
    framePeriodMs = 1000.0 / frameRate;
}
