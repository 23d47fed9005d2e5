#pragma once

// The processor of the database rebuild's tests and benchmarks.

#include "managers/content/ContentTestSupport.h"
#include "managers/presets/QXVPresetManager.h"

#include <memory>

namespace tessaly::test
{
// The content back-end processor over the database file of the support
// folder (or the given path), with a preset manager.
class RebuildProcessor : public ContentBackendProcessor
{
public:
    explicit RebuildProcessor(const juce::String& url, const juce::String& path = {})
        : ContentBackendProcessor(url, path)
    {
        presets = std::make_unique<QXVPresetManager>(this);
    }
    ~RebuildProcessor() override
    {
        requests->beginShutdown();
        pools->stopAllJobs();
        presets.reset();
    }
    QXVPresetManager* getPresetManager() override { return presets.get(); }

    std::unique_ptr<QXVPresetManager> presets;
};
} // namespace tessaly::test
