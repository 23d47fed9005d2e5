/*
 * Routes named messages to registered listeners, at once when the caller is on the message thread
 * or holds its lock, otherwise through an asynchronous call. Audio code pushes plain records into
 * a separate queue, whose drain feeds the same postMessage path. Whatever is not dropped on the
 * way ends in deliver, which walks a copy of the name's listener array. The map and the pending
 * calls hold weak references, so a listener or the bus itself may go while messages wait. One
 * re-entrant lock guards the map.
 */
#include "QXVMessageManager.h"

#include "core/QXVMessageThread.h"
#include "services/QXVProcessorInterface.h"

QXVMessageManager::QXVMessageManager(QXVProcessorInterface* processorInterface)
    : QXVProcessorAccess(processorInterface),
      realtimeQueue(
          [this](const RealtimeRecord& record)
          {
              // The string and the vars are built here, at drain time, so the pushing thread
              // copies only a pointer and four plain values.
              postMessage(record.name, record.values[0].toVar(), record.values[1].toVar(),
                          record.values[2].toVar(), record.values[3].toVar());
          },
          [this](int dropped)
          {
              if (this->processorInterface != nullptr)
                  this->processorInterface->log()
                      << QXVLogLevel::WARN << "Real-time message queue overflowed; dropped " << dropped;
          })
{
    // Create the weak-reference anchor before other threads can see the bus.
    juce::WeakReference<QXVMessageManager> anchor(this);
    juce::ignoreUnused(anchor);
}

QXVMessageManager::~QXVMessageManager()
{
    // Cleared first: an asynchronous call still pending then finds no bus and drops its message.
    masterReference.clear();
    const juce::ScopedLock sl(lock);
    listeners.clear();
}

void QXVMessageManager::postMessage(juce::String name, juce::var value1, juce::var value2, juce::var value3,
                                    juce::var value4)
{
    postMessageIgnoringListener(nullptr, std::move(name), std::move(value1), std::move(value2),
                                std::move(value3), std::move(value4));
}

void QXVMessageManager::postMessageRealtime(const char* name, QXVRealtimeValue value1,
                                            QXVRealtimeValue value2, QXVRealtimeValue value3,
                                            QXVRealtimeValue value4) noexcept
{
    RealtimeRecord record;
    // Only the pointer is kept until the drain, so the characters must outlive this call, as those
    // of a string literal do.
    record.name = name;
    record.values[0] = value1;
    record.values[1] = value2;
    record.values[2] = value3;
    record.values[3] = value4;
    realtimeQueue.push(record);
}

void QXVMessageManager::postMessageIgnoringListener(QXVMessageListener* ignored, juce::String name,
                                                    juce::var value1, juce::var value2, juce::var value3,
                                                    juce::var value4)
{
    if (QXVRealtimeScope::isActive())
        QXVRealtimeScope::noteViolation("postMessage");

    QXVMessage message{std::move(name), std::move(value1), std::move(value2), std::move(value3),
                       std::move(value4)};

    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    // Direct delivery can overtake: a message queued earlier from another thread waits for the
    // message loop, while one posted here reaches its listeners before the call returns.
    if (mm != nullptr && qxv::isMessageThreadOrLocked())
    {
        deliver(message, ignored);
        return;
    }
    queue(std::move(message), ignored);
}

void QXVMessageManager::postMessageQueued(juce::String name, juce::var value1, juce::var value2,
                                          juce::var value3, juce::var value4)
{
    if (QXVRealtimeScope::isActive())
        QXVRealtimeScope::noteViolation("postMessage");
    queue(QXVMessage{std::move(name), std::move(value1), std::move(value2), std::move(value3),
                     std::move(value4)},
          nullptr);
}

void QXVMessageManager::queue(QXVMessage message, QXVMessageListener* ignored)
{
    juce::WeakReference<QXVMessageManager> weakSelf(this);
    // If the ignored listener is destroyed before the call runs, this reads null and deliver
    // leaves nobody out.
    juce::WeakReference<QXVMessageListener> weakIgnored(ignored);
    juce::MessageManager::callAsync(
        [weakSelf, message = std::move(message), weakIgnored]
        {
            if (auto* self = weakSelf.get())
                self->deliver(message, weakIgnored.get());
        });
}

void QXVMessageManager::deliver(const QXVMessage& message, QXVMessageListener* ignored)
{
    const juce::ScopedLock sl(lock);
    // A handler may add or remove listeners on this thread, as the lock is re-entrant, which would
    // change the array being walked. With A and B copied, a handler of A that registers C does not
    // send C this message, and one that destroys B leaves a null reference for the loop to skip.
    // Other threads wait in addListener and removeListener until the last handler returns.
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
    const auto it = listeners.find(name);
    if (it == listeners.end())
        return;
    auto& array = it->second;
    // Runs backwards so that a removal shifts only entries already checked. The name keeps its
    // empty array, so getNumListenedNames still counts it.
    for (int i = array.size(); --i >= 0;)
        if (array.getReference(i).get() == listener)
            array.remove(i);
}

int QXVMessageManager::getNumListenedNames() const
{
    const juce::ScopedLock sl(lock);
    return static_cast<int>(listeners.size());
}

int QXVMessageManager::getNumRegistrations(const juce::String& name) const
{
    const juce::ScopedLock sl(lock);
    const auto it = listeners.find(name);
    return it == listeners.end() ? 0 : it->second.size();
}

QXVMessageListener::QXVMessageListener(QXVProcessorInterface* processorInterface)
    : listenerProcessor(processorInterface)
{
    // Made here: the bus copies weak references from any thread that posts.
    juce::WeakReference<QXVMessageListener> anchor(this);
    juce::ignoreUnused(anchor);
}

QXVMessageListener::~QXVMessageListener()
{
    // Must come before the clear: removeListener compares what the weak references yield with this
    // pointer, and once they read null no entry would match.
    unlistenAll();
    masterReference.clear();
}

void QXVMessageListener::unlistenAll()
{
    if (listenerProcessor != nullptr)
        if (auto* bus = listenerProcessor->getMessageManager())
            for (auto& name : listenedNames)
                bus->removeListener(name, this);
    listenedNames.clear();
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
