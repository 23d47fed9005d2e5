#pragma once

// The processor of the cloud search tests: the content back-end processor
// with a preset manager and the analytics manager.

#include "managers/QXVAnalyticsManager.h"
#include "managers/content/DownloadTestSupport.h"

namespace tessaly::test
{
class CloudProcessor : public ContentBackendProcessor
{
public:
    explicit CloudProcessor(const juce::String& url) : ContentBackendProcessor(url)
    {
        setSessionDefaults(*session);
        presets = std::make_unique<QXVPresetManager>(this);
        analytics = std::make_unique<QXVAnalyticsManager>(this);
    }
    ~CloudProcessor() override
    {
        requests->beginShutdown();
        pools->stopAllJobs();
        analytics.reset();
        presets.reset();
    }
    QXVPresetManager* getPresetManager() override { return presets.get(); }
    QXVAnalyticsManager* getAnalyticsManager() override { return analytics.get(); }

    std::unique_ptr<QXVPresetManager> presets;
    std::unique_ptr<QXVAnalyticsManager> analytics;
};
} // namespace tessaly::test
