#pragma once

#include "services/QXVProcessorAccess.h"

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>

// The per-project session tree "SessionInfo", saved with the plug-in state.
// The tempo scalar is published, sanitised, in an atomic for the audio thread.
class QXVSessionInfo : public QXVProcessorAccess
{
public:
    explicit QXVSessionInfo(QXVProcessorInterface* processorInterface);
    ~QXVSessionInfo() override;

    juce::ValueTree tree;

    // "GLOBAL_BPM_SCALAR" as the audio thread uses it: 1.0 when absent, no number,
    // non-finite or not positive, else limited to 0.0625 .. 16. Any thread.
    double getBpmScalar() const noexcept { return bpmScalar.load(std::memory_order_relaxed); }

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
};

// Gives the session tree each default it lacks, without undo: "GLOBAL_BPM_SCALAR"
// 1.0, "BROWSER_SORT_TYPE" 2, "IS_NEW_SESSION" true and "SESSION_ID" (a new
// version-4 UUID as 32 lower-case hex digits). A present session ID that is not
// 32 lower-case hex digits is replaced with a warning; other values stay.
void setSessionDefaults(QXVSessionInfo& session);

// Marks the session as reported ("IS_NEW_SESSION" false).
void clearNewSession(QXVSessionInfo& session);

// Sets a property only when the tree is valid and lacks it.
void setDefaultProperty(juce::ValueTree tree, const juce::Identifier& name, const juce::var& value);

// The same for the session tree (the processor's construction uses it for
// "CLOUD_SEARCH_MODE_ACTIVE").
void setSessionValueIfAbsent(QXVSessionInfo& session, const juce::Identifier& name, const juce::var& value);
