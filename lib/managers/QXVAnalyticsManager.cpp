#include "QXVAnalyticsManager.h"

#include "constants/QXVMessageNames.h"
#include "services/QXVProcessorInterface.h"

QXVAnalyticsManager::QXVAnalyticsManager(QXVProcessorInterface* processorInterface)
    : QXVProcessorAccess(processorInterface), QXVMessageListener(processorInterface)
{
    listenForMessage(QXVMessageNames::PERFORM_PRESET_LOAD_STATE_VALIDATIONS);
    auto* props = new juce::DynamicObject();
    props->setProperty("last_view_opened", juce::String());
    props->setProperty("last_panel_opened", juce::String());
    commonProperties = juce::var(props);
}

void QXVAnalyticsManager::postEvent(const juce::String& eventName, const QXVJsonWrap& properties)
{
    const juce::ScopedLock sl(eventLock);
    postedEvents.add(eventName);
    postedProperties.push_back(properties.json.dump());
}

std::string QXVAnalyticsManager::getPostedEventProperties(const juce::String& eventName) const
{
    const juce::ScopedLock sl(eventLock);
    for (int i = postedEvents.size(); --i >= 0;)
        if (postedEvents[i] == eventName)
            return postedProperties[static_cast<size_t>(i)];
    return {};
}

juce::StringArray QXVAnalyticsManager::getPostedEventNames() const
{
    const juce::ScopedLock sl(eventLock);
    return postedEvents;
}

void QXVAnalyticsManager::finishSessionFunnel(int endCode)
{
    juce::ignoreUnused(endCode);
    sessionFunnelOpen = false;
}

void QXVAnalyticsManager::recordInteraction(int kind)
{
    juce::ignoreUnused(kind);
}

void QXVAnalyticsManager::countUserAction(int kind)
{
    juce::ignoreUnused(kind);
}

void QXVAnalyticsManager::addTo(std::atomic<double>& total, double seconds) noexcept
{
    auto current = total.load(std::memory_order_relaxed);
    while (!total.compare_exchange_weak(current, current + seconds, std::memory_order_relaxed))
    {
    }
}

void QXVAnalyticsManager::addAudibleTime(float seconds) noexcept
{
    if (!sessionOpen)
        return;
    lastAudibleMs.store(juce::Time::currentTimeMillis(), std::memory_order_relaxed);
    if (processorInterface != nullptr && !processorInterface->editorCreated)
        addTo(beforeEditorSeconds, seconds);
    else if (audioPreviewing.load(std::memory_order_relaxed))
        addTo(previewSeconds, seconds);
    else
        addTo(mainSeconds, seconds);
}

double QXVAnalyticsManager::getTotalAudibleSeconds() const noexcept
{
    return beforeEditorSeconds.load() + previewSeconds.load() + mainSeconds.load();
}
