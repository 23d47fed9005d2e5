/*
 * Holds raw listener pointers and walks them on the message thread. A call runs at once when made
 * there (or under its lock) and is otherwise posted with a weak reference to the list. Each walk
 * registers its position with the list, so that removals made from inside a callback can correct
 * it. The list does not own its listeners, so a listener must be removed before it is destroyed.
 */
#pragma once

#include "core/QXVLog.h"
#include "core/QXVMessageThread.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <vector>

// A listener list whose calls always reach the listeners on the message
// thread, in the order they were added. Calls made on other threads are posted;
// a posted call that finds the list gone logs once and calls nobody.
template <typename ListenerClass> class QXVSafeListenerList
{
public:
    using Callback = std::function<void(ListenerClass&)>;

    QXVSafeListenerList()
    {
        // Made here, before any other thread can take a weak reference.
        juce::WeakReference<QXVSafeListenerList> anchor(this);
        juce::ignoreUnused(anchor);
    }

    ~QXVSafeListenerList() { masterReference.clear(); }

    void addListener(ListenerClass* listener)
    {
        if (listener == nullptr)
            return;
        everAdded = true;
        for (auto* existing : listeners)
            if (existing == listener)
                return;
        listeners.push_back(listener);
    }

    // Erasing shifts later listeners down one place, so every walk in progress, nested ones
    // included, is corrected. With A, B, C and A being called (next 1, end 3), removing A gives
    // next 0 and end 2, and B comes next. Removing C instead lowers only end.
    void removeListener(ListenerClass* listener)
    {
        for (size_t i = 0; i < listeners.size(); ++i)
        {
            if (listeners[i] != listener)
                continue;
            listeners.erase(listeners.begin() + static_cast<std::ptrdiff_t>(i));
            for (auto* walk : activeWalks)
            {
                if (i < walk->end)
                    --walk->end;
                if (i < walk->next)
                    --walk->next;
            }
            return;
        }
    }

    int size() const noexcept { return static_cast<int>(listeners.size()); }

    // The excluded pointer is only compared, never dereferenced; null excludes nobody.
    void callExcludingOnMessageThread(ListenerClass* excluded, Callback callback)
    {
        juce::WeakReference<QXVSafeListenerList> weak(this);
        auto* mm = juce::MessageManager::getInstanceWithoutCreating();
        if (mm != nullptr && qxv::isMessageThreadOrLocked())
        {
            callBody(weak, excluded, callback);
            return;
        }
        juce::MessageManager::callAsync([weak, excluded, callback = std::move(callback)]
                                        { callBody(weak, excluded, callback); });
    }

    void call(Callback callback) { callExcludingOnMessageThread(nullptr, std::move(callback)); }

private:
    struct Walk
    {
        size_t next = 0;
        size_t end = 0;
    };

    static void callBody(const juce::WeakReference<QXVSafeListenerList>& weak, ListenerClass* excluded,
                         const Callback& callback)
    {
        auto* list = weak.get();
        if (list == nullptr)
        {
            writeLogLineDirect("QXVSafeListenerList reports an attempted list call after deletion.",
                               QXVLogLevel::ERROR);
            return;
        }
        if (!list->everAdded)
            return;

        // The end is fixed here, so a listener added by a callback is appended beyond it and waits
        // for the next call. The walk lives on this stack frame and must leave activeWalks before
        // a normal return; if the list is gone, its members must not be touched.
        Walk walk;
        walk.end = list->listeners.size();
        list->activeWalks.push_back(&walk);
        while (walk.next < walk.end)
        {
            // The index moves on before the callback, so a listener that removes itself lies below
            // next and the correction brings the walk to its successor.
            auto* listener = list->listeners[walk.next++];
            if (listener != excluded)
                callback(*listener);
            // A callback may have destroyed the list itself.
            if (weak.get() == nullptr)
                return;
        }
        auto& walks = list->activeWalks;
        walks.erase(std::remove(walks.begin(), walks.end(), &walk), walks.end());
    }

    std::vector<ListenerClass*> listeners;
    std::vector<Walk*> activeWalks;
    bool everAdded = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE(QXVSafeListenerList)
};
