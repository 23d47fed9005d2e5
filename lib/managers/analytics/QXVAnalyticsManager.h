#pragma once

#include "core/QXVServiceTicker.h"
#include "managers/analytics/QXVSessionFunnel.h"
#include "managers/session/QXVMessageManager.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

class QXVAnalyticsManagerInterface
{
public:
    virtual ~QXVAnalyticsManagerInterface() = default;

    virtual void postEvent(std::string_view eventName, nlohmann::json properties) = 0;
    virtual nlohmann::json& getSessionProperties() = 0;
    virtual void endSessionFunnel(int exitPoint) = 0;
    virtual void recordSessionActivity(int activity) = 0;
    virtual void trackInterfaceEvent(std::string_view eventName, nlohmann::json properties) = 0;
    virtual void addAudibleTime(float seconds) noexcept = 0;
    virtual void recordEdit(int editKind) = 0;
};

// The usage analytics of one plug-in instance: single events for any caller,
// the session properties, and the session funnel that measures one working
// session per plug-in session.
//
// Threads: addAudibleTime (audio thread), recordEdit and recordSessionActivity
// (any thread) only touch atomics: no lock, no allocation. Everything else
// runs on the message thread: the session properties, the funnel (created by a
// 100 ms timer once a new session has seen activity; what was counted before
// its start event is folded into the session), and its end. postEvent may be
// called from any thread but the audio thread.
//
// Events go only to the back-end in force and carry only hashed identifiers.
class QXVAnalyticsManager : public QXVAnalyticsManagerInterface,
                            public QXVProcessorAccess,
                            public QXVMessageListener,
                            public juce::AudioProcessorParameter::Listener
{
public:
    explicit QXVAnalyticsManager(QXVProcessorInterface* processorInterface);
    ~QXVAnalyticsManager() override;

    // Adds the common properties and hands the event to the request manager.
    void postEvent(std::string_view eventName, nlohmann::json properties) override;
    // Message thread.
    nlohmann::json& getSessionProperties() override { return sessionProperties; }
    // Message thread: ends a live funnel with this exit point ("v3_session_end").
    void endSessionFunnel(int exitPoint) override;
    void recordSessionActivity(int activity) override;
    // "view_opened" and "panel_opened" store the properties' "name" (null when
    // it has none) as "last_view_opened" and "last_panel_opened"; any event
    // marks activity. Sends nothing. From another thread it is carried out on
    // the message thread.
    void trackInterfaceEvent(std::string_view eventName, nlohmann::json properties) override;
    // Tests: sees every interface event (name and properties) on the message
    // thread while set; null removes it.
    using InterfaceEventObserver =
        std::function<void(const std::string& name, const nlohmann::json& properties)>;
    static void setInterfaceEventObserverForTesting(InterfaceEventObserver observer);
    // Audio thread: one block's seconds of sound, booked by the editor being
    // open now and a preview playing.
    void addAudibleTime(float seconds) noexcept override;
    void recordEdit(int editKind) override;

    // The preview player, from any thread (the audio thread too): the flag the
    // audio thread books sound by, at once, and "audio_previewing", at once on
    // the message thread, else within the next 100 ms check.
    void setAudioPreviewing(bool isPreviewing) noexcept;
    bool isAudioPreviewing() const noexcept { return previewing.load(); }

    // A gesture that starts on any host parameter counts one parameter edit.
    void parameterValueChanged(int parameterIndex, float newValue) override;
    void parameterGestureChanged(int parameterIndex, bool gestureIsStarting) override;

    void handleMessage(const QXVMessage* message) override;

    // Message thread: the live funnel (null while none runs), and whether one
    // runs that has not yet reached its idle end.
    std::shared_ptr<QXVNewSessionFunnel> getSessionFunnel() const { return sessionFunnel; }
    bool hasRunningSessionFunnel() const { return sessionFunnel != nullptr && !sessionFunnel->isEnding(); }

    // The 100 ms check on the message thread (the timer calls it): writes a
    // previewing change made elsewhere, and starts the funnel when the session
    // is new and has seen activity.
    void pollSession();

    QXVSessionCounters& getSessionCounters() noexcept { return counters; }
    double getTotalAudibleSeconds() const noexcept;

    // Tests: sees every event as it is handed over (name and body).
    using EventObserver = std::function<void(const juce::String& eventName, const juce::String& body)>;
    static void setEventObserverForTesting(EventObserver observer);

private:
    struct CommonProperties
    {
        std::string hostApp, operatingSystem, cpuModel, region, wrapperType;
        juce::String machineIdentifier;
    };

    void _syncPreviewProperty();
    const CommonProperties& _getCommonProperties();
    bool _isSessionNew() const;
    // The live funnel, made and started when there is none and the session is new.
    std::shared_ptr<QXVNewSessionFunnel> _getSessionFunnel();
    void _markActivity() noexcept;
    // Marks activity and adds one to the counter (none: activity only), while recording.
    void _count(std::atomic<int>* counter) noexcept;

    std::shared_ptr<QXVNewSessionFunnel> sessionFunnel;
    nlohmann::json sessionProperties = nlohmann::json::object();

    QXVSessionCounters counters;
    // While a new session waits for its funnel, or a funnel runs.
    std::atomic<bool> recording{false};
    std::atomic<bool> activityPending{false};
    std::atomic<bool> previewing{false};
    std::atomic<bool> previewPropertyPending{false};

    juce::Array<juce::AudioProcessorParameter*> listenedParameters;

    std::once_flag commonOnce;
    CommonProperties common;
    // Set while the posts reach no back-end (shared with the posts in flight).
    std::shared_ptr<std::atomic<bool>> offlineRun = std::make_shared<std::atomic<bool>>(false);

    // The calls other threads hand to the message loop hold a copy of this.
    juce::WeakReference<QXVAnalyticsManager> weakSelf;
    QXVServiceTicker::Duty sessionPoll{100, [this]
                                       {
                                           pollSession();
                                           return false;
                                       }};

    JUCE_DECLARE_WEAK_REFERENCEABLE(QXVAnalyticsManager)
};

// The version the preset manager's record holds (the state's while one is applied, else the
// build's); none without a preset manager. Defined with the preset manager in
// managers/presets/, above analytics.
std::optional<juce::String> presetRecordVersion(QXVProcessorInterface* processorInterface);
