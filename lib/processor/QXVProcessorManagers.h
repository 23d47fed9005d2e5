#pragma once

#include "core/QXVMessageThread.h"
#include "core/QXVRealtime.h"
#include "processor/QXVProcessorOverrides.h"
#include "services/QXVProcessorInterface.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

class QXVGlobalInfo;
class QXVMessageManager;
class QXVGlobalProperties;
class QXVLogger;
class QXVPresetManager;
class QXVAudioGraphManager;
class QXVActionableIssueManager;
class QXVParameterManager;
class QXVModulationManager;
class QXVBackendContentManager;
class QXVDatabaseManager;
class QXVBundledContentManager;
class QXVSessionInfo;
class QXVRequestManager;
class QXVAnalyticsManager;
class QXVThreadPoolManager;
class QXVAccountServiceInterface;

// Owns every long-lived service of one plug-in instance and creates them in a
// fixed order, each given the processor interface.
class QXVProcessorManagers : public QXVProcessorOverrides, public QXVProcessorInterface
{
public:
    QXVProcessorManagers();
    ~QXVProcessorManagers() override;

    // QXVProcessorInterface 1 to 19 and 27
    juce::AudioProcessor* getProcessor() override { return this; }
    QXVGlobalProperties* getGlobalProperties() override { return globalProperties.get(); }
    QXVActionableIssueManagerInterface* getActionableIssueManager() override;
    QXVAudioGraphManagerInterface* getAudioGraphManager() override;
    QXVBackendContentManagerInterface* getBackendContentManager() override;
    QXVBundledContentManager* getBundledContentManager() override { return bundledContentManager.get(); }
    QXVDatabaseManager* getDatabaseManager() override { return databaseManager.get(); }
    QXVGlobalInfo* getGlobalInfo() override { return globalInfo.get(); }
    QXVMessageManagerInterface* getMessageManager() override;
    QXVModulationManager* getModulationManager() override { return modulationManager.get(); }
    QXVParameterManager* getParameterManager() override { return parameterManager.get(); }
    QXVPresetManager* getPresetManager() override { return presetManager.get(); }
    QXVRequestManager* getRequestManager() override { return requestManager.get(); }
    QXVAnalyticsManager* getAnalyticsManager() override { return analyticsManager.get(); }
    QXVSessionInfo* getSessionInfo() override { return sessionInfo.get(); }
    QXVThreadPoolManager* getThreadPoolManager() override { return threadPoolManager.get(); }
    juce::AudioFormatManager* getAudioFormatManager() override { return audioFormatManager.get(); }
    QXVLogger* getLogger() override { return logger.get(); }
    QXVLogStream log() override;
    void logRealtime(QXVLogLevel level, const char* staticText, int numNumbers, double a,
                     double b) noexcept override;
    // Writes what the audio thread queued so far (normally a timer does).
    void drainRealtimeLog();
    bool hasBundledContentManager() override { return bundledContentManager != nullptr; }
    QXVAccountServiceInterface* getAccountService() override;

    // The concrete graph, for the processor's own audio path.
    QXVAudioGraphManager* getGraph() const noexcept { return audioGraphManager.get(); }

    // Teardown's first step, for the most derived destructor to run before any
    // part of the processor goes (pool threads still call into it): ends a
    // running analytics session, lets running requests end and stops every
    // job. Runs once; the managers' own destructor runs it otherwise.
    void stopBackgroundWork();

    // Teardown's second step: from here to the end of the managers' teardown
    // this thread holds the message thread's lock (taken with a bounded wait),
    // so that no timer or queued call of the instance runs on the message
    // thread while its parts go. Hosts delete a plug-in on threads of their
    // own. Runs once.
    void holdMessageThreadForTeardown();
    static constexpr int lifecycleLockTimeoutMs = 500;
    // Instances built at once on several threads take the hold in turn.
    static constexpr int constructionLockTimeoutMs = 2000;

    // Observes the creation and destruction of the members (by member name).
    using LifecycleObserver = void (*)(bool created, const char* member);
    static void setLifecycleObserver(LifecycleObserver observer);

protected:
    void setBundledContentManager(std::unique_ptr<QXVBundledContentManager> manager);
    // Ends the construction's hold on the message thread; a no-op on any
    // thread but the constructing one, and after the first call.
    void releaseConstructionHold();

private:
    template <typename T> void create(std::unique_ptr<T>& member, std::unique_ptr<T> value, const char* name);
    template <typename T> void destroy(std::unique_ptr<T>& member, const char* name);

    // Released after every other member has gone.
    std::unique_ptr<qxv::QXVBoundedMessageLock> teardownLock;
    // Built before the other members: an instance built off the message thread
    // holds it, as the plug-in entry does, until its most-derived constructor
    // finishes, so the timers and queued calls its construction starts (and
    // the session tree's listeners they reach) never run beside it.
    std::unique_ptr<qxv::QXVBoundedMessageLock> constructionHold;
    std::thread::id constructingThread;

    // Declaration order is the teardown order, reversed.
    std::unique_ptr<QXVGlobalInfo> globalInfo;
    std::unique_ptr<QXVAccountServiceInterface> accountService;
    std::unique_ptr<QXVMessageManager> messageManager;
    std::unique_ptr<QXVGlobalProperties> globalProperties;
    std::unique_ptr<QXVLogger> logger;
    std::unique_ptr<QXVPresetManager> presetManager;
    std::unique_ptr<QXVAudioGraphManager> audioGraphManager;
    std::unique_ptr<QXVActionableIssueManager> actionableIssueManager;
    std::unique_ptr<QXVParameterManager> parameterManager;
    std::unique_ptr<QXVModulationManager> modulationManager;
    std::unique_ptr<QXVBackendContentManager> backendContentManager;
    std::unique_ptr<QXVDatabaseManager> databaseManager;
    std::unique_ptr<QXVBundledContentManager> bundledContentManager;
    std::unique_ptr<QXVSessionInfo> sessionInfo;
    std::unique_ptr<QXVRequestManager> requestManager;
    std::unique_ptr<QXVAnalyticsManager> analyticsManager;
    std::unique_ptr<QXVThreadPoolManager> threadPoolManager;
    std::unique_ptr<juce::AudioFormatManager> audioFormatManager;

    std::unique_ptr<QXVRealtimeQueue<QXVRealtimeLogRecord>> realtimeLog;

    bool backgroundWorkStopped = false;

    // Set once teardown has destroyed the logger: later log calls write directly.
    std::atomic<bool> loggerTornDown{false};
    // Recursive: code that runs while the logger is made or destroyed (a manager's
    // destructor, the lifecycle observer) may log again on the same thread.
    std::recursive_mutex loggerMutex;
    juce::String lastLoggerTag;
};
