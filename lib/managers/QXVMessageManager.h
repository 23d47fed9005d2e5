#pragma once

#include "core/QXVStringHash.h"
#include "processor/QXVProcessorAccess.h"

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

    // Number of names in the listener map (for diagnostics and tests).
    int getNumListenedNames() const;

private:
    void deliver(const QXVMessage& message, QXVMessageListener* ignored);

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

    std::function<void(const QXVMessage*)> messageHandler;

private:
    juce::Array<juce::String> listenedNames;
    QXVProcessorInterface* listenerProcessor = nullptr;

    JUCE_DECLARE_WEAK_REFERENCEABLE(QXVMessageListener)
};
