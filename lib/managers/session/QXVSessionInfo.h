#pragma once

#include "services/QXVProcessorAccess.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

// The per-project session tree "SessionInfo", saved with the plug-in state:
// the session's identity and choices, and the user's locks of parameters
// ("PARAM_LOCK_" + parameter ID) and of node state properties (children
// "LOCKED_PROPS_" + node number). The tree belongs to the message thread;
// lock changes made on other threads are carried out there. The tempo scalar
// is published, sanitised, in an atomic for the audio thread.
class QXVSessionInfo : public QXVProcessorAccess
{
public:
    explicit QXVSessionInfo(QXVProcessorInterface* processorInterface);
    ~QXVSessionInfo() override;

    juce::ValueTree tree;

    // "GLOBAL_BPM_SCALAR" as the audio thread uses it: 1.0 when absent, no number,
    // non-finite or not positive, else limited to 0.0625 .. 16. Any thread.
    double getBpmScalar() const noexcept { return bpmScalar.load(std::memory_order_relaxed); }

    // Runs the change at once on the message thread (or when there is none),
    // else posts it there; a holder gone by then drops it.
    void onMessageThreadDo(std::function<void(QXVSessionInfo&)> change);

    // How many times a stored session replaced the tree (restoreSession). Any thread.
    juce::int64 getRestoreCount() const noexcept { return restoreCount.load(); }
    void countRestore() noexcept { ++restoreCount; }

private:
    struct Mirror : juce::ValueTree::Listener
    {
        explicit Mirror(QXVSessionInfo& o) : owner(o) {}
        void valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier&) override
        {
            owner.updateMirror();
        }
        void valueTreeRedirected(juce::ValueTree&) override { owner.updateMirror(); }
        QXVSessionInfo& owner;
    };

    void updateMirror();

    Mirror mirror{*this};
    std::atomic<double> bpmScalar{1.0};
    std::atomic<juce::int64> restoreCount{0};

    JUCE_DECLARE_WEAK_REFERENCEABLE(QXVSessionInfo)
};

// Gives the session tree each default it lacks, without undo: "GLOBAL_BPM_SCALAR"
// 1.0, "BROWSER_SORT_TYPE" 2, "IS_NEW_SESSION" true and "SESSION_ID" (a new
// version-4 UUID as 32 lower-case hex digits). A present session ID that is not
// 32 lower-case hex digits is replaced with a warning; other values stay.
void setSessionDefaults(QXVSessionInfo& session);

// Marks the session as reported ("IS_NEW_SESSION" false).
void clearNewSessionFlag(QXVSessionInfo& session);
void clearNewSessionFlag(juce::ValueTree sessionTree);

// Stores "PARAM_LOCK_" + ID (an unlock stores false) and tells the parameter's
// listeners, on the message thread, that its lock changed. An ID that names no
// parameter is stored without a notification. Any thread: from another one
// the whole change is carried out on the message thread.
void setParameterLocked(QXVSessionInfo& session, const juce::String& parameterID, bool locked);
// Message thread.
bool isParameterLocked(const QXVSessionInfo& session, const juce::String& parameterID);
// Tells the listeners of the parameter with this ID that its lock changed (nothing for an ID that
// names none). Defined with the parameter manager in managers/modulation/, above the session.
void sendParameterLockStateChanged(QXVProcessorInterface* processor, const juce::String& parameterID);

// Locks a node's state property (true in the child "LOCKED_PROPS_" + number) or
// unlocks it (the entry is removed). Any thread, as setParameterLocked.
void setNodePropertyLocked(QXVSessionInfo& session, int nodeNumber, const juce::Identifier& property,
                           bool locked);
// Message thread; creates the node's empty child when it is missing.
bool isNodePropertyLocked(QXVSessionInfo& session, int nodeNumber, const juce::Identifier& property);

// The child that holds a node's property locks, created (empty) when missing.
juce::ValueTree getLockedPropertiesTree(QXVSessionInfo& session, int nodeNumber);

// Replaces the session tree's content with a stored session element: its
// properties, its lock children and the six browser query children
// ("Backend_Search_Query_0" to "_2", "Backend_Pack_Search_Query_0" to "_2"),
// each only while it holds no children of its own (other children are
// skipped with one warning), then fills the defaults. An element with the
// session's own "SESSION_ID" keeps the session's "IS_NEW_SESSION". An invalid
// element starts a new session. Counts one restore either way.
void restoreSession(QXVSessionInfo& session, const juce::ValueTree& stored);

// Sets a property only when the tree is valid and lacks it.
void setDefaultProperty(juce::ValueTree tree, const juce::Identifier& name, const juce::var& value);

// The same for the session tree (the processor's construction uses it for
// "CLOUD_SEARCH_MODE_ACTIVE").
void setSessionValueIfAbsent(QXVSessionInfo& session, const juce::Identifier& name, const juce::var& value);
