#pragma once

#include "managers/session/QXVMessageManager.h"
#include "services/QXVProcessorAccess.h"

#include <array>
#include <atomic>
#include <cstdint>

class QXVTessalyNode;

// The synth node's bus listener. It registers for the fourteen messages meant
// for the synth and turns them into actions: a wavetable or sample chosen in
// the browser or named by a preset is read from the content database and
// installed; a preset chosen in the browser is loaded; content that failed to
// download or left the library gives way to the defaults; after a preset was
// applied, states of older versions are repaired across the graph and the
// MIDI output routing follows "OutputProcessedMidi". Message thread; the
// handler keeps no state but a count of what it received.
class QXVTessalyNode_MessageHandler : public QXVMessageListener, public QXVProcessorAccess
{
public:
    QXVTessalyNode_MessageHandler(QXVProcessorInterface* processorInterface, QXVTessalyNode* owner);
    ~QXVTessalyNode_MessageHandler() override;

    // The fourteen names, in registration order.
    static const juce::StringArray& messageNames();

    // Values of the wrong kind (a uuid that is no text, a kind or asset type
    // that is no integer) make a message do nothing.
    void handleMessage(const QXVMessage* message) override;

    // Asks for the wavetables and samples the node's state names: a named item
    // is dispatched again through its back-end content (the preset dispatch
    // message follows once its file is on disk), an empty slot gets the
    // default wavetable or an empty sample, written into the state. With
    // keepInstalled (a host's state applied in place), nothing is asked for when
    // the state names what the last reload named and installed, and nothing was
    // installed since.
    void reloadContentFromState(bool keepInstalled = false);

    // The repairs of a state written by an older version (its version text as
    // the applied preset's record holds it), then the MIDI output routing.
    void performStateValidations();

    int getNumMessagesReceived() const noexcept { return received.load(std::memory_order_relaxed); }

    QXVTessalyNode* const node;

private:
    void dispatchContent(const QXVMessage& message, int entry);
    // Turns a sample source on ("GranularActive" or "SamplerActive") inside
    // the output fade; a source already on is left alone.
    void switchSampleSourceOn(const char* activeProperty);
    void dispatchGlobalPreset(const juce::String& uuid);
    void contentGone(const juce::String& uuid, bool removed);
    void packRemoved(int kind);
    bool isOlder(const juce::String& reference) const;

    std::atomic<int> received{0};
    // The content references the last reload left in the state, the content
    // handler's install count then, and whether the records named them all.
    struct Reloaded
    {
        std::array<juce::String, 8> keys;
        std::uint64_t installs = 0;
        bool installed = false;
    } reloaded;
};
