#pragma once

// What the analytics tests and benchmarks run against: a processor interface
// with the request services (support/BackendTestRig.h), a session tree, a
// preset manager and the analytics manager, and a replaceable wall clock.

#include "managers/analytics/QXVAnalyticsManager.h"
#include "managers/presets/QXVPresetManager.h"
#include "managers/session/QXVSessionInfo.h"
#include "support/BackendTestRig.h"
#include "support/ScopedAnalyticsClock.h"

namespace tessaly::test
{
// The request services, a new session, a preset manager and the analytics
// manager; the editor-open flag is set by hand. Without handOverEvents the
// events are built but not handed to the request manager.
class AnalyticsTestProcessor : public BackendTestProcessor
{
public:
    explicit AnalyticsTestProcessor(const juce::String& backendUrl, bool handOverEvents = true)
        : BackendTestProcessor(backendUrl), handOver(handOverEvents)
    {
        session = std::make_unique<QXVSessionInfo>(this);
        setSessionDefaults(*session);
        presets = std::make_unique<QXVPresetManager>(this);
        analytics = std::make_unique<QXVAnalyticsManager>(this);
    }

    ~AnalyticsTestProcessor() override
    {
        // As the product does: pool threads stop before any part of this object goes.
        requests->beginShutdown();
        pools->stopAllJobs();
        analytics.reset();
        presets.reset();
        session.reset();
    }

    QXVRequestManager* getRequestManager() override { return handOver ? requests.get() : nullptr; }
    QXVSessionInfo* getSessionInfo() override { return session.get(); }
    QXVPresetManager* getPresetManager() override { return presets.get(); }
    QXVAnalyticsManager* getAnalyticsManager() override { return analytics.get(); }

    bool isNewSession() const
    {
        return static_cast<bool>(session->tree.getProperty(sessionKeys().IS_NEW_SESSION));
    }

    bool handOver = true;
    std::unique_ptr<QXVSessionInfo> session;
    std::unique_ptr<QXVPresetManager> presets;
    std::unique_ptr<QXVAnalyticsManager> analytics;
};
} // namespace tessaly::test
