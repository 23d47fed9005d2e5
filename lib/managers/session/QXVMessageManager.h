#pragma once

#include "core/QXVRealtime.h"
#include "core/QXVStringHash.h"
#include "services/QXVProcessorAccess.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <unordered_map>

// One bus message: its name and four values (any may be void).
struct QXVMessage
{
    juce::String name;
    juce::var value1, value2, value3, value4;
};

class QXVMessageListener;

class QXVMessageManagerInterface
{
public:
    virtual ~QXVMessageManagerInterface() = default;
    virtual void postMessage(juce::String name, juce::var value1, juce::var value2, juce::var value3,
                             juce::var value4) = 0;
    virtual void postMessageIgnoringListener(QXVMessageListener* ignored, juce::String name, juce::var value1,
                                             juce::var value2, juce::var value3, juce::var value4) = 0;
    virtual void addListener(juce::String name, QXVMessageListener* listener) = 0;
    virtual void removeListener(juce::String name, QXVMessageListener* listener) = 0;

    // Delivers later on the message thread even when the caller could deliver now:
    // for callers that hold a lock a listener may take (a graph being prepared).
    virtual void postMessageQueued(juce::String name, juce::var value1, juce::var value2, juce::var value3,
                                   juce::var value4)
    {
        postMessage(std::move(name), std::move(value1), std::move(value2), std::move(value3),
                    std::move(value4));
    }
};

// The named-message bus: posts from any thread, delivers on the message thread
// to the listeners of the name in registration order.
class QXVMessageManager : public QXVMessageManagerInterface, public QXVProcessorAccess
{
public:
    explicit QXVMessageManager(QXVProcessorInterface* processorInterface);
    ~QXVMessageManager() override;

    void postMessage(juce::String name, juce::var value1, juce::var value2, juce::var value3,
                     juce::var value4) override;
    void postMessageIgnoringListener(QXVMessageListener* ignored, juce::String name, juce::var value1,
                                     juce::var value2, juce::var value3, juce::var value4) override;
    void addListener(juce::String name, QXVMessageListener* listener) override;
    void removeListener(juce::String name, QXVMessageListener* listener) override;
    void postMessageQueued(juce::String name, juce::var value1, juce::var value2, juce::var value3,
                           juce::var value4) override;

    // Number of names in the listener map (for diagnostics and tests).
    int getNumListenedNames() const;
    // Registrations held for the name, including those of listeners already gone.
    int getNumRegistrations(const juce::String& name) const;

    // Audio thread: queues a message (a name constant and plain values) without
    // allocating; it is posted from the message thread within about 10 ms.
    void postMessageRealtime(const char* name, QXVRealtimeValue value1 = {}, QXVRealtimeValue value2 = {},
                             QXVRealtimeValue value3 = {}, QXVRealtimeValue value4 = {}) noexcept;

    // Posts what the audio thread queued so far (normally the timer does).
    void drainRealtimeMessages() { realtimeQueue.drain(); }

private:
    struct RealtimeRecord
    {
        const char* name = "";
        QXVRealtimeValue values[4];
    };

    void deliver(const QXVMessage& message, QXVMessageListener* ignored);
    void queue(QXVMessage message, QXVMessageListener* ignored);
    QXVRealtimeQueue<RealtimeRecord> realtimeQueue;

    juce::CriticalSection lock;
    std::unordered_map<juce::String, juce::Array<juce::WeakReference<QXVMessageListener>>> listeners;

    JUCE_DECLARE_WEAK_REFERENCEABLE(QXVMessageManager)
};

// Mix-in base of every bus receiver.
class QXVMessageListener
{
public:
    explicit QXVMessageListener(QXVProcessorInterface* processorInterface);
    virtual ~QXVMessageListener();

    virtual void handleMessage(const QXVMessage* message);

    // Registers this listener for the name on the processor's bus.
    void listenForMessage(const juce::String& name);

    // Removes every registration now. Destructors of listeners that may run off
    // the message thread call it first, before their own members go.
    void unlistenAll();

    std::function<void(const QXVMessage*)> messageHandler;

    // The names registered for, in registration order.
    const juce::Array<juce::String>& getListenedNames() const noexcept { return listenedNames; }

private:
    juce::Array<juce::String> listenedNames;
    QXVProcessorInterface* listenerProcessor = nullptr;

    JUCE_DECLARE_WEAK_REFERENCEABLE(QXVMessageListener)
};
