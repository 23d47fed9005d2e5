#pragma once

#include "managers/requests/QXVRequestBase.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <unordered_map>
#include <vector>

// How far this instance's update check got: the notices' version card says
// "up to date" only after an answer that named no newer version.
enum class QXVUpdateCheckState : int
{
    notRun = 0,      // no check was made (a product without one)
    running = 1,     // made, not answered yet
    noServer = 2,    // no server is set: nothing was asked
    failed = 3,      // no usable answer (offline, the server failed, an unusable answer)
    upToDate = 4,    // answered: no newer version
    newerVersion = 5 // answered: a newer version (LAST_KNOWN_VERSION)
};

class QXVRequestManagerInterface
{
public:
    virtual ~QXVRequestManagerInterface() = default;

    // Returns the request that will run: the given one, or the queued one with
    // the same data string (the given one is then dropped).
    virtual std::shared_ptr<QXVRequestBase> addRequest(std::shared_ptr<QXVRequestBase> request) = 0;
    virtual void startDelayedRequests() = 0;
    virtual bool isConnected() = 0;
    virtual bool isConnectionStateKnown() = 0;
    virtual void onRequestFinished(QXVRequestBase& request, const QXVRequestResponse& response) = 0;
    // Set at teardown: running exchanges end within 100 ms and nothing new starts.
    virtual bool isShuttingDown() const = 0;
};

// Every asynchronous request goes through here. A request made while no
// server was set is not queued: it goes straight to a pool, where it ends
// unsent (QXVRequestBase). The others are queued by their data string (a
// duplicate of a queued one is dropped), parked while they need the missing
// factory content folder, and run on the thread pools. The outcome
// of each finished request keeps the connection state (an answer: online; no
// connection, a 503 or the back-end's host refused by this process: offline,
// though such a refusal leaves a known online state alone; a local failure or
// a stop: unchanged), which raises and clears the "Connection failed" and
// "Maintenance mode" issues ("No server set" in place of the first for a
// request that was not sent for want of a server) and is announced on the bus.
// NETWORKING_REQUESTS_STARTED goes out when a foreground request starts on an
// empty queue, ALL_NETWORKING_REQUESTS_COMPLETED when a 100 ms tick on the
// message thread finds the queue empty.
//
// Any thread. Lock order: the queue lock, then the thread-pool manager's;
// the outcome lock, then the state lock. Nothing is posted on the bus, and no
// issue is raised or cleared, under the queue or the state lock.
class QXVRequestManager : public QXVProcessorAccess, public QXVRequestManagerInterface, private juce::Timer
{
public:
    explicit QXVRequestManager(QXVProcessorInterface* processorInterface);
    ~QXVRequestManager() override;

    std::shared_ptr<QXVRequestBase> addRequest(std::shared_ptr<QXVRequestBase> request) override;
    void startDelayedRequests() override;
    bool isConnected() override;
    bool isConnectionStateKnown() override;
    void onRequestFinished(QXVRequestBase& request, const QXVRequestResponse& response) override;
    bool isShuttingDown() const override { return shuttingDown.load(); }

    // The update check's progress (any thread).
    void setUpdateCheckState(QXVUpdateCheckState state) noexcept { updateCheckState = state; }
    QXVUpdateCheckState getUpdateCheckState() const noexcept { return updateCheckState.load(); }

    // Teardown, before the pools stop: running exchanges end, nothing new starts.
    void beginShutdown();

    // Queued requests (running, waiting or parked), in order of addition.
    std::vector<std::shared_ptr<QXVRequestBase>> getQueuedRequests() const;
    int getNumDelayedRequests() const;
    // Whether the request is parked until the factory content folder is located.
    bool isDelayed(const QXVRequestBase& request) const;
    bool isTicking() const { return isTimerRunning(); }

    // The 100 ms tick (the timer's callback; tests call it to measure it).
    void tick() { timerCallback(); }

private:
    struct Entry
    {
        std::shared_ptr<QXVRequestBase> request;
        juce::uint64 order = 0;
        bool starting = false; // taken from the queue lock to be handed to the pools
    };

    void timerCallback() override;
    // Without the queue lock held: announces the start if asked, then hands the request to the pools.
    void _startRequest(const juce::String& dataString, const std::shared_ptr<QXVRequestBase>& request,
                       bool announce);
    void _startTimer();
    void _post(const char* messageName);
    void _logQueueSize();
    bool _isFactoryFolderMissing();
    // Whether the request went to the back-end's host (the one it was made for).
    static bool _isOnBackendHost(const QXVRequestBase& request);

    mutable juce::CriticalSection queueLock;
    std::unordered_map<juce::String, Entry> queue;
    std::unordered_map<juce::String, std::shared_ptr<QXVRequestBase>> delayed;
    juce::uint64 nextOrder = 0;
    juce::uint64 delayedStarts = 0; // under the queue lock: how often the parked requests were started

    // Held while one outcome updates the state, the issues and the bus; no reader takes it.
    juce::CriticalSection outcomeLock;
    juce::CriticalSection stateLock;
    bool connected = false;
    bool connectionStateKnown = false;

    std::atomic<bool> shuttingDown{false};
    std::atomic<QXVUpdateCheckState> updateCheckState{QXVUpdateCheckState::notRun};

    JUCE_DECLARE_WEAK_REFERENCEABLE(QXVRequestManager)
};
