#include "QXVProcessorManagers.h"

#include "constants/QXVSettingsKeys.h"
#include "constants/QXVSharedConstants.h"
#include "core/QXVSupportFolders.h"
#include "graph/QXVAudioGraphManager.h"
#include "managers/analytics/QXVAnalyticsManager.h"
#include "managers/backend/QXVBackendContentManager.h"
#include "managers/content/QXVBundledContentManager.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/files/QXVBrenvikAudioFormats.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "managers/modulation/QXVModulationManager.h"
#include "managers/modulation/QXVParameterManager.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/notices/QXVIssues.h"
#include "managers/presets/QXVPresetManager.h"
#include "managers/requests/QXVAccountService.h"
#include "managers/requests/QXVPingTestRequest.h"
#include "managers/requests/QXVRequestManager.h"
#include "managers/session/QXVGlobalInfo.h"
#include "managers/session/QXVGlobalProperties.h"
#include "managers/session/QXVLogger.h"
#include "managers/session/QXVMessageManager.h"
#include "managers/session/QXVSessionInfo.h"
#include "parameters/QXVParameterConstants.h"

namespace
{
std::atomic<QXVProcessorManagers::LifecycleObserver> lifecycleObserver{nullptr};

QXVProcessorOverrides::BusesProperties pluginBuses()
{
    return QXVProcessorOverrides::BusesProperties()
        .withInput("Sidechain", juce::AudioChannelSet::stereo(), true)
        .withOutput("Output", juce::AudioChannelSet::stereo(), true);
}

// The message thread's bounded hold for one stage of the instance's life; a
// WARN names the stage when the thread did not answer in time.
std::unique_ptr<qxv::QXVBoundedMessageLock> holdMessageThread(int timeoutMs, const char* stage)
{
    auto hold = std::make_unique<qxv::QXVBoundedMessageLock>(timeoutMs);
    if (!hold->isLocked() && juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        writeLogLineDirect(juce::String(stage) +
                               " goes on without the message thread's lock: it did not answer within " +
                               juce::String(timeoutMs) + " ms",
                           QXVLogLevel::WARN);
    return hold;
}
} // namespace

void QXVProcessorManagers::setLifecycleObserver(LifecycleObserver observer)
{
    lifecycleObserver = observer;
}

template <typename T>
void QXVProcessorManagers::create(std::unique_ptr<T>& member, std::unique_ptr<T> value, const char* name)
{
    member = std::move(value);
    if (auto observer = lifecycleObserver.load())
        observer(true, name);
}

template <typename T> void QXVProcessorManagers::destroy(std::unique_ptr<T>& member, const char* name)
{
    if (member == nullptr)
        return;
    member.reset();
    if (auto observer = lifecycleObserver.load())
        observer(false, name);
}

QXVProcessorManagers::QXVProcessorManagers()
    : QXVProcessorOverrides(pluginBuses()),
      constructionHold(holdMessageThread(constructionLockTimeoutMs, "Construction")),
      constructingThread(std::this_thread::get_id())
{
    initParameterConstants();
    editorCreated = false;
    // Pool jobs started during construction wait until the queued call below.
    isWhole = false;
    QXVProcessorInterface* self = this;

    // No logger exists yet: folder problems are written directly.
    // Only the folder itself counts: a usable folder below a parent that is not
    // ours to write (made by someone else for us) is no problem.
    const auto supportFolder = getProductSupportFolder();
    if (!supportFolder.isDirectory() || !checkFileAccess(supportFolder, false))
        writeLogLineDirect("App support folder is not accessible: " + supportFolder.getFullPathName(),
                           QXVLogLevel::ERROR);
    // A folder that is there but not ours to write (read-only, another owner) is the user's to mend.
    const bool supportFolderUnwritable = supportFolder.isDirectory() && !hasWriteAccess(supportFolder);

    create(globalProperties, std::make_unique<QXVGlobalProperties>(self), "globalProperties");

    create(globalInfo, std::make_unique<QXVGlobalInfo>(self), "globalInfo");
    create(accountService, std::unique_ptr<QXVAccountServiceInterface>(std::make_unique<QXVAccountService>()),
           "accountService");
    const auto& settingsKeys = globalSettingsKeys();
    globalInfo->setPropertyIfAbsent(settingsKeys.TOOLTIP_STATE, true);
    globalInfo->setPropertyIfAbsent(settingsKeys.FRAME_RATE_INDEX, 2);
    globalInfo->setPropertyIfAbsent(settingsKeys.CRASH_LOG, false);
    globalInfo->setPropertyIfAbsent(settingsKeys.ENABLE_OPEN_GL, 0);

    create(sessionInfo, std::make_unique<QXVSessionInfo>(self), "sessionInfo");
    setSessionDefaults(*sessionInfo);

    create(actionableIssueManager, std::make_unique<QXVActionableIssueManager>(self),
           "actionableIssueManager");
    if (supportFolderUnwritable)
        actionableIssueManager->addIssue(QXVIssues::noWriteAccessNotice(self, supportFolder), true, true);
    else if (const auto problem = globalInfo->getWriteProblem(); problem.isNotEmpty())
        actionableIssueManager->addIssue(
            QXVIssues::settingsNotSavedNotice(self, globalInfo->getSettingsFile(), problem), true, true);
    {
        // A logger made on demand by an earlier log() call is kept (one BEGIN banner).
        const std::lock_guard<std::recursive_mutex> guard(loggerMutex);
        if (logger == nullptr)
            create(logger, std::make_unique<QXVLogger>(self), "logger");
    }
    realtimeLog = std::make_unique<QXVRealtimeQueue<QXVRealtimeLogRecord>>(
        [this](const QXVRealtimeLogRecord& record)
        { log() << record.level << formatRealtimeLogRecord(record); },
        [this](int dropped)
        { log() << QXVLogLevel::WARN << "Real-time log queue overflowed; dropped " << dropped; });

    create(threadPoolManager, std::make_unique<QXVThreadPoolManager>(self), "threadPoolManager");
    create(messageManager, std::make_unique<QXVMessageManager>(self), "messageManager");
    bundledContentManager.reset();

    create(backendContentManager, std::make_unique<QXVBackendContentManager>(self), "backendContentManager");
    create(databaseManager, std::make_unique<QXVDatabaseManager>(self, juce::String()), "databaseManager");
    backendContentManager->ensureDefaultUserPack();
    backendContentManager->initReservedContentUuids();

    create(requestManager, std::make_unique<QXVRequestManager>(self), "requestManager");
    create(audioGraphManager, std::make_unique<QXVAudioGraphManager>(self), "audioGraphManager");

    create(parameterManager, std::make_unique<QXVParameterManager>(self), "parameterManager");
    parameterManager->createParameters(*this);

    create(presetManager, std::make_unique<QXVPresetManager>(self), "presetManager");
    create(modulationManager, std::make_unique<QXVModulationManager>(self), "modulationManager");

    auto formats = std::make_unique<juce::AudioFormatManager>();
    formats->registerBasicFormats();
    formats->registerFormat(new QXVBrenvikWavFormat(), false);
    formats->registerFormat(new QXVBrenvikMP3Format(), false);
    create(audioFormatManager, std::move(formats), "audioFormatManager");

    create(analyticsManager, std::make_unique<QXVAnalyticsManager>(self), "analyticsManager");

    // The start-up reachability check is queued once the processor is whole: a
    // pool thread must not call into an object whose constructors still run.
    juce::WeakReference<QXVRequestManager> requests(requestManager.get());
    juce::MessageManager::callAsync(
        [requests, self]
        {
            if (auto* manager = requests.get())
            {
                self->isWhole = true;
                auto ping = std::make_shared<QXVPingTestRequest>(self);
                ping->suppressConnectionIssues = true;
                manager->addRequest(ping);
            }
        });

    if (!getSharedSupportFolder().isDirectory() || !getProductSupportFolderPath().isDirectory())
        actionableIssueManager->addIssue(
            std::make_shared<QXVIssues::NoDiskAccess>(self, getProductSupportFolderPath().getFullPathName()),
            true, true);
}

void QXVProcessorManagers::stopBackgroundWork()
{
    if (!backgroundWorkStopped)
    {
        backgroundWorkStopped = true;
        // A running session is reported as ended by the plug-in's exit (one
        // whose idle end is already on its way is left to it: that call finds
        // the manager gone and sends nothing).
        if (analyticsManager != nullptr && analyticsManager->hasRunningSessionFunnel())
            analyticsManager->endSessionFunnel(QXVFunnelExitPoint::ProductExit);
        // Running exchanges end and nothing new starts.
        if (requestManager != nullptr)
            requestManager->beginShutdown();
    }
    // A database waiting for another program's lock stops waiting.
    if (databaseManager != nullptr)
        databaseManager->stopWaitingForLock();
    // Every job stops before any service it may reach goes away (again for
    // jobs a later destructor added; an empty pool is passed at once).
    if (threadPoolManager != nullptr)
        threadPoolManager->stopAllJobs();
}

void QXVProcessorManagers::releaseConstructionHold()
{
    if (constructionHold != nullptr && std::this_thread::get_id() == constructingThread)
        constructionHold.reset();
}

void QXVProcessorManagers::holdMessageThreadForTeardown()
{
    if (teardownLock != nullptr)
        return;
    teardownLock = holdMessageThread(lifecycleLockTimeoutMs, "Teardown");
}

QXVProcessorManagers::~QXVProcessorManagers()
{
    stopBackgroundWork();
    holdMessageThreadForTeardown();

    if (realtimeLog != nullptr)
        realtimeLog->drain();
    realtimeLog.reset();

    destroy(audioFormatManager, "audioFormatManager");
    destroy(threadPoolManager, "threadPoolManager");
    destroy(analyticsManager, "analyticsManager");
    destroy(requestManager, "requestManager");
    destroy(sessionInfo, "sessionInfo");
    destroy(bundledContentManager, "bundledContentManager");
    destroy(databaseManager, "databaseManager");
    destroy(backendContentManager, "backendContentManager");
    destroy(modulationManager, "modulationManager");
    destroy(parameterManager, "parameterManager");
    destroy(actionableIssueManager, "actionableIssueManager");
    destroy(audioGraphManager, "audioGraphManager");
    destroy(presetManager, "presetManager");
    {
        const std::lock_guard<std::recursive_mutex> guard(loggerMutex);
        loggerTornDown = true;
        if (logger != nullptr)
            lastLoggerTag = logger->getTag();
        destroy(logger, "logger");
    }
    destroy(globalProperties, "globalProperties");
    destroy(messageManager, "messageManager");
    destroy(accountService, "accountService");
    destroy(globalInfo, "globalInfo");
}

QXVActionableIssueManagerInterface* QXVProcessorManagers::getActionableIssueManager()
{
    return actionableIssueManager.get();
}

QXVAudioGraphManagerInterface* QXVProcessorManagers::getAudioGraphManager()
{
    return audioGraphManager.get();
}

QXVBackendContentManagerInterface* QXVProcessorManagers::getBackendContentManager()
{
    return backendContentManager.get();
}

QXVAccountServiceInterface* QXVProcessorManagers::getAccountService()
{
    return accountService.get();
}

QXVMessageManagerInterface* QXVProcessorManagers::getMessageManager()
{
    return messageManager.get();
}

void QXVProcessorManagers::logRealtime(QXVLogLevel level, const char* staticText, int numNumbers, double a,
                                       double b) noexcept
{
    if (realtimeLog == nullptr)
        return;
    QXVRealtimeLogRecord record;
    record.level = level;
    record.text = staticText;
    record.numbers = numNumbers;
    record.a = a;
    record.b = b;
    realtimeLog->push(record);
}

void QXVProcessorManagers::drainRealtimeLog()
{
    if (realtimeLog != nullptr)
        realtimeLog->drain();
}

QXVLogStream QXVProcessorManagers::log()
{
    if (QXVRealtimeScope::isActive())
        QXVRealtimeScope::noteViolation("log");

    if (auto* existing = logger.get(); existing != nullptr && !loggerTornDown.load())
        return existing->stream();

    const std::lock_guard<std::recursive_mutex> guard(loggerMutex);
    // Once teardown has passed the logger, warnings and errors still reach the
    // file with this instance's tag; no new logger is made in a dying processor.
    if (loggerTornDown.load())
        return QXVLogStream::detached(lastLoggerTag, QXVLogLevel::WARN);
    if (logger == nullptr)
        logger = std::make_unique<QXVLogger>(this);
    return logger->stream();
}

void QXVProcessorManagers::setBundledContentManager(std::unique_ptr<QXVBundledContentManager> manager)
{
    bundledContentManager = std::move(manager);
}
