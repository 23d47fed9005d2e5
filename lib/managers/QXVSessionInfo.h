#pragma once

#include "processor/QXVProcessorAccess.h"

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>

// The per-project session tree "SessionInfo", saved with the plug-in state.
// The tempo scalar is mirrored into an atomic for the audio thread.
class QXVSessionInfo : public QXVProcessorAccess
{
public:
    explicit QXVSessionInfo(QXVProcessorInterface* processorInterface);
    ~QXVSessionInfo() override;

    juce::ValueTree tree{"SessionInfo"};

    // "GLOBAL_BPM_SCALAR" (1.0 when absent), readable on any thread.
    double getBpmScalar() const noexcept { return bpmScalar.load(std::memory_order_relaxed); }

private:
    struct Mirror : juce::ValueTree::Listener
    {
        explicit Mirror(QXVSessionInfo& o) : owner(o) {}
        void valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier&) override { owner.updateMirror(); }
        void valueTreeRedirected(juce::ValueTree&) override { owner.updateMirror(); }
        QXVSessionInfo& owner;
    };

    void updateMirror();

    Mirror mirror{*this};
    std::atomic<double> bpmScalar{1.0};
};

// Gives the session tree each default it lacks: tempo scalar 1.0, sort type 2,
// new-session flag and a new session ID (32 lower-case hex digits).
void setSessionDefaults(QXVSessionInfo& session);

// Sets a property only when the tree is valid and lacks it.
void setDefaultProperty(juce::ValueTree tree, const juce::Identifier& name, const juce::var& value);
