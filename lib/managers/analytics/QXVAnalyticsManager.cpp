/*
 * Completes single events with user and machine properties and queues them as requests, and
 * measures one working session through counters and a funnel. The recording calls only touch
 * atomics: they raise counters and leave a pending flag. pollSession, run by the timer on the
 * message thread, picks up that flag and starts the funnel, so the counting threads never create
 * one. Whether anything is recorded depends on the session's new-session flag, which is read again
 * on later checks. Ending the funnel also drops the counters and the pending flag.
 */
#include "QXVAnalyticsManager.h"

#include "constants/QXVMessageNames.h"
#include "constants/QXVSettingsKeys.h"
#include "constants/QXVVersion.h"
#include "core/QXVMessageThread.h"
#include "core/QXVRealtime.h"
#include "managers/analytics/QXVEventRequest.h"
#include "managers/requests/QXVRequestManager.h"
#include "managers/session/QXVLogger.h"
#include "managers/session/QXVMachineInfo.h"
#include "managers/session/QXVSessionInfo.h"
#include "services/QXVProcessorInterface.h"

namespace
{
// Guards eventObserver(), since postEvent may run on several threads at once.
std::mutex observerMutex;
// Read before the mutex is taken, so a post with no observer set costs one atomic load and no
// lock.
std::atomic<bool> observerSet{false};

QXVAnalyticsManager::EventObserver& eventObserver()
{
    static QXVAnalyticsManager::EventObserver observer;
    return observer;
}

// Has no lock: trackInterfaceEvent reads it on the message thread only, so it must be set there
// too.
QXVAnalyticsManager::InterfaceEventObserver& interfaceEventObserver()
{
    static QXVAnalyticsManager::InterfaceEventObserver observer;
    return observer;
}

// Asks without creating a message manager, so a mere check has no side effect; while none exists
// the answer is false.
bool isOnMessageThread()
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm != nullptr && qxv::isMessageThreadOrLocked();
}
} // namespace

QXVAnalyticsManager::QXVAnalyticsManager(QXVProcessorInterface* processorInterface)
    : QXVProcessorAccess(processorInterface), QXVMessageListener(processorInterface)
{
    // Made here, on the message thread: other threads only copy it (making the
    // first weak reference of an object is not thread-safe).
    weakSelf = this;
    listenForMessage(QXVMessageNames::PERFORM_PRESET_LOAD_STATE_VALIDATIONS);
    sessionProperties["last_view_opened"] = "";
    sessionProperties["last_panel_opened"] = "";

    if (processorInterface != nullptr)
        if (auto* processor = processorInterface->getProcessor())
            for (auto* parameter : processor->getParameters())
            {
                parameter->addListener(this);
                // Remembered so that the destructor removes this listener from exactly the
                // parameters it was added to, without asking the processor again.
                listenedParameters.add(parameter);
            }

    // Set here and not left to the first check, so that edits made in the first 100 ms are counted
    // too.
    recording = _isSessionNew();
    sessionPoll.start();
}

QXVAnalyticsManager::~QXVAnalyticsManager()
{
    // Comes before the rest of the teardown, because the duty calls pollSession on this object.
    sessionPoll.stop();
    for (auto* parameter : listenedParameters)
        parameter->removeListener(this);
    // A live funnel is released without its end: the processor's teardown ends it first.
    sessionFunnel.reset();
}

void QXVAnalyticsManager::setInterfaceEventObserverForTesting(InterfaceEventObserver observer)
{
    interfaceEventObserver() = std::move(observer);
}

void QXVAnalyticsManager::setEventObserverForTesting(EventObserver observer)
{
    const std::lock_guard<std::mutex> guard(observerMutex);
    observerSet = observer != nullptr;
    eventObserver() = std::move(observer);
}

//==============================================================================
const QXVAnalyticsManager::CommonProperties& QXVAnalyticsManager::_getCommonProperties()
{
    // Several threads may post at once: the first one fills the values and the others wait for it.
    // Afterwards nothing writes to them, so the returned reference is read without a lock.
    std::call_once(commonOnce,
                   [this]
                   {
                       common.hostApp = getHostDescription().toStdString();
                       common.operatingSystem = juce::SystemStats::getOperatingSystemName().toStdString();
                       common.cpuModel = juce::SystemStats::getCpuModel().toStdString();
                       common.region = QXVAnalyticsIdentity::region().toStdString();
                       auto* processor =
                           processorInterface != nullptr ? processorInterface->getProcessor() : nullptr;
                       common.wrapperType =
                           QXVLogger::pluginFormatName(
                               processor != nullptr ? static_cast<int>(processor->wrapperType) : 0)
                               .toStdString();
                       common.machineIdentifier = getMachineIdentifier();
                   });
    return common;
}

void QXVAnalyticsManager::postEvent(std::string_view eventName, nlohmann::json properties)
{
    if (QXVRealtimeScope::isActive())
    {
        // The audio thread posts nothing.
        QXVRealtimeScope::noteViolation("analytics event");
        return;
    }
    // Anything but an object is replaced by an empty one: the string-key writes below would throw
    // on an array or a number.
    if (!properties.is_object())
        properties = nlohmann::json::object();

    const auto& shared = _getCommonProperties();
    // Worked out for each event, unlike the shared values, because the user may sign in or out
    // between two posts. The assignments from here on overwrite a caller's property of the same
    // name, such as its own "region".
    auto* account = processorInterface != nullptr ? processorInterface->getAccountService() : nullptr;
    properties["user_identifier"] =
        QXVAnalyticsIdentity::userIdentifier(account, shared.machineIdentifier).toStdString();
    properties["product_identifier"] = "tessaly";
    properties["product_version"] = versionNumberText;
    properties["host_app"] = shared.hostApp;
    properties["operating_system"] = shared.operatingSystem;
    properties["cpu_model"] = shared.cpuModel;
    properties["region"] = shared.region;
    properties["wrapper_type"] = shared.wrapperType;

    // All requests of this manager share offlineRun, so a failure of one event is known to the
    // next.
    auto request = std::make_shared<QXVEventRequest>(processorInterface, eventName, properties, offlineRun);
    if (observerSet.load())
    {
        // Held while the observer runs, so an observer must not post an event or replace itself:
        // that would lock the same mutex twice on one thread.
        const std::lock_guard<std::mutex> guard(observerMutex);
        if (auto& observer = eventObserver())
            observer(juce::String::fromUTF8(request->eventName.c_str()), request->postBody);
    }
    if (processorInterface == nullptr)
        return;
    if (!processorInterface->isWhole.load())
    {
        // Posted while the processor is built: no pool thread may call into it
        // yet, so the request is handed over from the message loop.
        juce::MessageManager::callAsync(
            [weak = weakSelf, request]
            {
                // When the manager is gone by then, the weak reference is null and the request is
                // dropped with the lambda.
                if (auto* self = weak.get())
                    if (auto* requests = self->processorInterface->getRequestManager())
                        requests->addRequest(request);
            });
        return;
    }
    if (auto* requests = processorInterface->getRequestManager())
        requests->addRequest(request);
}

//==============================================================================
bool QXVAnalyticsManager::_isSessionNew() const
{
    // Without session info, or without the property, the session counts as not new and nothing is
    // recorded.
    auto* session = processorInterface != nullptr ? processorInterface->getSessionInfo() : nullptr;
    return session != nullptr &&
           QXVSettingRules::boolValue(session->tree.getProperty(sessionKeys().IS_NEW_SESSION), false);
}

void QXVAnalyticsManager::_markActivity() noexcept
{
    counters.lastActivityMs.store(QXVAnalyticsClock::now(), std::memory_order_relaxed);
    activityPending.store(true, std::memory_order_relaxed);
}

// Order matters: the previewing property is synced even while a funnel runs, but the flags below
// are only looked at when there is none.
void QXVAnalyticsManager::pollSession()
{
    _syncPreviewProperty();
    if (sessionFunnel != nullptr)
        return;
    if (!_isSessionNew())
    {
        // The session was reported (or never is): what was counted goes.
        if (recording.exchange(false) || activityPending.exchange(false))
            counters.reset();
        // Both flags are false after at most two such checks: with both set, the || stops at the
        // first, and the next check takes the pending one and resets again. From then on the
        // counters are left alone.
        return;
    }
    recording = true;
    // The exchange takes the flag, so activity seen once starts one funnel at most; activity
    // arriving after it sets the flag anew.
    if (activityPending.exchange(false))
        _getSessionFunnel();
}

std::shared_ptr<QXVNewSessionFunnel> QXVAnalyticsManager::_getSessionFunnel()
{
    if (sessionFunnel != nullptr)
        return sessionFunnel;
    if (!_isSessionNew())
        return nullptr;
    auto funnel = std::make_shared<QXVNewSessionFunnel>(processorInterface, *this);
    funnel->entryPoint = 0;
    // Stored before start(), so that a call back into this manager from there would find this
    // funnel and not make a second one.
    sessionFunnel = funnel;
    funnel->startTimeMs = QXVAnalyticsClock::now();
    funnel->start();
    return funnel;
}

// Without a live funnel this does nothing, so a second call has no effect. A call refused for its
// thread leaves the funnel in place and running. When no message manager exists, the calling
// thread ends the funnel itself.
void QXVAnalyticsManager::endSessionFunnel(int exitPoint)
{
    if (sessionFunnel == nullptr)
        return;
    // The funnel's timer runs on the message thread: it is ended there, or by a
    // thread that holds the message thread's lock (a host's teardown does).
    if (!isOnMessageThread() && juce::MessageManager::getInstanceWithoutCreating() != nullptr)
    {
        writeLogLineDirect("The session funnel is not ended off the message thread; its end is not reported",
                           QXVLogLevel::DEBUG);
        return;
    }
    // Taken out of the member before finish(), so that getSessionFunnel already returns null
    // during the end; the local pointer keeps the funnel alive until this method returns.
    const auto funnel = std::move(sessionFunnel);
    sessionFunnel = nullptr;
    funnel->exitPoint = exitPoint;
    funnel->finish();
    // Nothing more is counted in this plug-in session.
    recording = _isSessionNew();
    // pollSession returns early while a funnel runs, so activity from that time is still pending.
    // Left set, it would start another funnel at the next check if the session still counts as
    // new.
    activityPending = false;
    counters.reset();
}

// The early return keeps activity outside a recorded session from leaving a pending flag or a time
// stamp.
void QXVAnalyticsManager::_count(std::atomic<int>* counter) noexcept
{
    if (!recording.load(std::memory_order_relaxed))
        return;
    _markActivity();
    if (counter != nullptr)
        counter->fetch_add(1, std::memory_order_relaxed);
}

// A code that matches none of the three has no counter, but still marks activity and so can start
// the funnel.
void QXVAnalyticsManager::recordSessionActivity(int activity)
{
    _count(activity == QXVSessionActivity::SearchStarted  ? &counters.searchCount
           : activity == QXVSessionActivity::PresetSaved  ? &counters.presetsSavedCount
           : activity == QXVSessionActivity::PresetLoaded ? &counters.presetsLoadedCount
                                                          : nullptr);
}

void QXVAnalyticsManager::recordEdit(int editKind)
{
    // The edit kind is the index, so this order must follow the values of QXVEditKind. Kind 1
    // raises macroEditCount; -1 or 4 is out of range and only marks activity.
    std::atomic<int>* const counted[] = {&counters.parameterEditCount, &counters.macroEditCount,
                                         &counters.modulationCreatedCount,
                                         &counters.depthModulationCreatedCount};
    _count(editKind >= 0 && editKind < static_cast<int>(std::size(counted)) ? counted[editKind] : nullptr);
}

void QXVAnalyticsManager::addAudibleTime(float seconds) noexcept
{
    if (!recording.load(std::memory_order_relaxed))
        return;
    _markActivity();
    // Each block goes into exactly one sum, and a closed editor wins over a preview: 0.01 s
    // previewed with the editor closed is added to audioUiClosedSec. Without a processor the
    // editor counts as closed.
    const bool editorOpen = processorInterface != nullptr && processorInterface->editorOpen.load();
    if (!editorOpen)
        QXVSessionCounters::add(counters.audioUiClosedSec, seconds);
    else if (previewing.load(std::memory_order_relaxed))
        QXVSessionCounters::add(counters.audioPreviewingSec, seconds);
    else
        QXVSessionCounters::add(counters.audioUiOpenSec, seconds);
}

double QXVAnalyticsManager::getTotalAudibleSeconds() const noexcept
{
    // The sums are loaded one after another, so a total read while audio runs is not a snapshot of
    // a single moment.
    return static_cast<double>(counters.audioUiOpenSec.load()) + counters.audioUiClosedSec.load() +
           counters.audioPreviewingSec.load();
}

//==============================================================================
void QXVAnalyticsManager::trackInterfaceEvent(std::string_view eventName, nlohmann::json properties)
{
    if (!isOnMessageThread())
    {
        // The name is copied into a string because the view's characters may be gone when the
        // message loop runs this.
        juce::MessageManager::callAsync(
            [weak = weakSelf, name = std::string(eventName), properties = std::move(properties)]() mutable
            {
                if (auto* self = weak.get())
                    self->trackInterfaceEvent(name, std::move(properties));
            });
        return;
    }
    if (auto& observer = interfaceEventObserver())
        observer(std::string(eventName), properties);
    const char* key = eventName == "view_opened"    ? "last_view_opened"
                      : eventName == "panel_opened" ? "last_panel_opened"
                                                    : nullptr;
    if (key != nullptr)
    {
        // find is only asked of an object. The value keeps its JSON type: {"name": "browser"}
        // stores the string, an empty object stores null.
        const auto name = properties.is_object() ? properties.find("name") : properties.end();
        sessionProperties[key] =
            properties.is_object() && name != properties.end() ? *name : nlohmann::json();
    }
    recordSessionActivity(0);
}

void QXVAnalyticsManager::setAudioPreviewing(bool isPreviewing) noexcept
{
    // Written first on every path, as addAudibleTime books by this flag and not by the session
    // property.
    previewing.store(isPreviewing);
    if (QXVRealtimeScope::isActive() || !isOnMessageThread())
    {
        // The player may stop on the audio thread: the property follows on the
        // message thread (the 100 ms check), nothing is allocated here.
        previewPropertyPending.store(true);
        return;
    }
    previewPropertyPending.store(false);
    sessionProperties["audio_previewing"] = isPreviewing;
}

void QXVAnalyticsManager::_syncPreviewProperty()
{
    // Writes the flag's present value, not each change: a preview started and stopped between two
    // checks leaves only false.
    if (previewPropertyPending.exchange(false))
        sessionProperties["audio_previewing"] = previewing.load();
}

// Left empty on purpose of counting: one drag changes the value many times but is one gesture,
// hence one edit.
void QXVAnalyticsManager::parameterValueChanged(int, float) {}

void QXVAnalyticsManager::parameterGestureChanged(int, bool gestureIsStarting)
{
    if (gestureIsStarting)
        recordEdit(QXVEditKind::ParameterEdit);
}

void QXVAnalyticsManager::handleMessage(const QXVMessage* message)
{
    if (message == nullptr || message->name != QXVMessageNames::PERFORM_PRESET_LOAD_STATE_VALIDATIONS)
        return;
    if (!static_cast<bool>(message->value1) || processorInterface == nullptr)
        return;
    // Without a known preset version the new-session flag stays as it is. Once it is cleared, the
    // next pollSession stops recording and resets the counters, unless a funnel is already
    // running, which carries on.
    const auto presetVersion = presetRecordVersion(processorInterface);
    auto* session = processorInterface->getSessionInfo();
    // A preset of an older version starts no new session.
    if (presetVersion.has_value() && session != nullptr &&
        isVersionOlder(*presetVersion, versionNumberText, false))
        clearNewSessionFlag(*session);
}
