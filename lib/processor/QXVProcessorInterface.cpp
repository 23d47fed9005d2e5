#include "QXVProcessorInterface.h"

#include "managers/QXVGlobalInfo.h"

void QXVProcessorInterface::setGlobalSetting(const char* key, const juce::String& value)
{
    if (auto* settings = getGlobalInfo())
        settings->setProperty(juce::Identifier(key), value);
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

namespace
{
bool parseVersion(const juce::String& text, int parts[3])
{
    if (!text.containsOnly(".1234567890"))
        return false;
    int index = 0;
    juce::int64 value = 0;
    for (auto c : text)
    {
        if (c == '.')
        {
            if (++index > 2)
                return false;
            value = 0;
            continue;
        }
        value = juce::jmin<juce::int64>(value * 10 + (c - '0'), std::numeric_limits<int>::max());
        parts[index] = static_cast<int>(value);
    }
    return index == 2;
}
} // namespace

bool isVersionOlder(const juce::String& a, const juce::String& b, bool majorOnly)
{
    int pa[3] = {0, 0, 0};
    int pb[3] = {0, 0, 0};
    if (!parseVersion(a, pa) || !parseVersion(b, pb))
        return false;
    if (majorOnly)
        return pa[0] < pb[0];
    for (int i = 0; i < 3; ++i)
        if (pa[i] != pb[i])
            return pa[i] < pb[i];
    return false;
}

juce::String describeHost(const juce::PluginHostType& hostType, const juce::File& hostExecutable)
{
    if (hostType.type != juce::PluginHostType::UnknownHost)
        return juce::String(hostType.getHostDescription());
    return ("Unknown - " + hostExecutable.getFileNameWithoutExtension()).trimEnd();
}

juce::String getHostDescription()
{
    return describeHost(juce::PluginHostType(),
                        juce::File::getSpecialLocation(juce::File::hostApplicationPath));
}
