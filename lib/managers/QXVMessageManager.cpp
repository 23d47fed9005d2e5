#include "QXVMessageManager.h"

#include "processor/QXVProcessorInterface.h"

QXVMessageManager::QXVMessageManager(QXVProcessorInterface* processorInterface)
    : QXVProcessorAccess(processorInterface)
{
    // Create the weak-reference anchor before other threads can see the bus.
    juce::WeakReference<QXVMessageManager> anchor(this);
    juce::ignoreUnused(anchor);
}

QXVMessageManager::~QXVMessageManager()
{
    masterReference.clear();
    const juce::ScopedLock sl(lock);
    listeners.clear();
}

void QXVMessageManager::postMessage(juce::String name, juce::var value1, juce::var value2, juce::var value3,
                                    juce::var value4)
{
    postMessageIgnoringListener(nullptr, std::move(name), std::move(value1), std::move(value2), std::move(value3),
                                std::move(value4));
}

void QXVMessageManager::postMessageIgnoringListener(QXVMessageListener* ignored, juce::String name,
                                                    juce::var value1, juce::var value2, juce::var value3,
                                                    juce::var value4)
{
    QXVMessage message{std::move(name), std::move(value1), std::move(value2), std::move(value3), std::move(value4)};

    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm != nullptr && mm->isThisTheMessageThread())
    {
        deliver(message, ignored);
        return;
    }

    juce::WeakReference<QXVMessageManager> weakSelf(this);
    juce::WeakReference<QXVMessageListener> weakIgnored(ignored);
    juce::MessageManager::callAsync([weakSelf, message = std::move(message), weakIgnored] {
        if (auto* self = weakSelf.get())
            self->deliver(message, weakIgnored.get());
    });
}

void QXVMessageManager::deliver(const QXVMessage& message, QXVMessageListener* ignored)
{
    const juce::ScopedLock sl(lock);
    juce::Array<juce::WeakReference<QXVMessageListener>> copy;
    if (auto it = listeners.find(message.name); it != listeners.end())
        copy = it->second;

    for (auto& ref : copy)
    {
        auto* listener = ref.get();
        if (listener != nullptr && listener != ignored)
            listener->handleMessage(&message);
    }
}

void QXVMessageManager::addListener(juce::String name, QXVMessageListener* listener)
{
    const juce::ScopedLock sl(lock);
    auto& array = listeners[name];
    for (auto& ref : array)
        if (ref.get() == listener)
            return;
    array.add(juce::WeakReference<QXVMessageListener>(listener));
}

void QXVMessageManager::removeListener(juce::String name, QXVMessageListener* listener)
{
    const juce::ScopedLock sl(lock);
    auto& array = listeners[name];
    for (int i = array.size(); --i >= 0;)
        if (array.getReference(i).get() == listener)
            array.remove(i);
}

int QXVMessageManager::getNumListenedNames() const
{
    const juce::ScopedLock sl(lock);
    return static_cast<int>(listeners.size());
}

QXVMessageListener::QXVMessageListener(QXVProcessorInterface* processorInterface)
    : listenerProcessor(processorInterface)
{
}

QXVMessageListener::~QXVMessageListener()
{
    if (listenerProcessor != nullptr)
        if (auto* bus = listenerProcessor->getMessageManager())
            for (auto& name : listenedNames)
                bus->removeListener(name, this);
    masterReference.clear();
}

void QXVMessageListener::handleMessage(const QXVMessage* message)
{
    if (messageHandler)
        messageHandler(message);
}

void QXVMessageListener::listenForMessage(const juce::String& name)
{
    if (listenerProcessor == nullptr)
        return;
    if (auto* bus = listenerProcessor->getMessageManager())
        bus->addListener(name, this);
    listenedNames.addIfNotAlreadyThere(name);
}
