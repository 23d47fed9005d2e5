/*
 * Answers the processor interface with fixed values: null for the managers and services, zero
 * load, a steady tempo, and nothing done for fades, profiling, logging or background jobs. Two
 * getters depend on state, and both read public members at the time of the call, so a test steers
 * a service by changing `bus` or `settings` between calls.
 */
#pragma once

#include "managers/session/QXVMessageManager.h"
#include "services/QXVProcessorInterface.h"

#include <memory>

namespace tessaly::test
{
// A processor interface without a processor: only the message bus exists (and
// only while `bus` holds it), with the settings a test hands it. Services that
// reach nothing else can be tested against it on their own.
class FakeProcessorInterface : public QXVProcessorInterface
{
public:
    // The manager is handed this object while it is still being built: `bus` is initialised before
    // `settings`, which has no value yet at that point.
    FakeProcessorInterface() : bus(std::make_unique<QXVMessageManager>(this)) {}

    // Owned here. After a test resets it, getMessageManager() returns null, and pointers fetched
    // earlier must no longer be used.
    std::unique_ptr<QXVMessageManager> bus;
    // Settings the test provides (none by default; not owned).
    QXVGlobalInfo* settings = nullptr;

    juce::AudioProcessor* getProcessor() override { return nullptr; }
    QXVGlobalProperties* getGlobalProperties() override { return nullptr; }
    QXVActionableIssueManagerInterface* getActionableIssueManager() override { return nullptr; }
    QXVAudioGraphManagerInterface* getAudioGraphManager() override { return nullptr; }
    QXVBackendContentManagerInterface* getBackendContentManager() override { return nullptr; }
    QXVBundledContentManager* getBundledContentManager() override { return nullptr; }
    QXVDatabaseManager* getDatabaseManager() override { return nullptr; }
    // Read anew on each call, so settings may be set or swapped after construction; they must
    // outlive their use by the service.
    QXVGlobalInfo* getGlobalInfo() override { return settings; }
    QXVMessageManagerInterface* getMessageManager() override { return bus.get(); }
    QXVModulationManager* getModulationManager() override { return nullptr; }
    QXVParameterManager* getParameterManager() override { return nullptr; }
    QXVPresetManager* getPresetManager() override { return nullptr; }
    QXVRequestManager* getRequestManager() override { return nullptr; }
    QXVAnalyticsManager* getAnalyticsManager() override { return nullptr; }
    QXVSessionInfo* getSessionInfo() override { return nullptr; }
    QXVThreadPoolManager* getThreadPoolManager() override { return nullptr; }
    juce::AudioFormatManager* getAudioFormatManager() override { return nullptr; }
    QXVLogger* getLogger() override { return nullptr; }
    QXVLogStream log() override { return QXVLogStream(); }
    void fadeInOutput() override {}
    void fadeOutOutput() override {}
    float getCpuLoad() override { return 0.0f; }
    void setProfilingEnabled(bool) override {}
    // A constant tempo: one beat lasts 0.5 s, or 24000 samples at 48 kHz.
    float getHostBpm() override { return 120.0f; }
    bool hasPositionJumped() override { return false; }
    void startBackgroundJobs() override {}
    // Has to agree with getBundledContentManager(), which returns null.
    bool hasBundledContentManager() override { return false; }
    void setOutputClampEnabled(bool) override {}
    void setMidiOutputEnabled(bool) override {}
    bool isOutputMono() override { return false; }
    void logRealtime(QXVLogLevel, const char*, int, double, double) noexcept override {}
    QXVAccountServiceInterface* getAccountService() override { return nullptr; }
};
} // namespace tessaly::test
