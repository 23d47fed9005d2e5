#pragma once

#include "managers/QXVMessageManager.h"
#include "services/QXVProcessorAccess.h"

#include <atomic>

class QXVTessalyNode;

// The synth node's bus listener: it registers for the fourteen messages meant
// for the synth (the content dispatches, the content-library and download
// notices and the preset-load validations). What it does with them comes with
// the node's content handling; until then a message is counted and ignored.
class QXVTessalyNode_MessageHandler : public QXVMessageListener, public QXVProcessorAccess
{
public:
    QXVTessalyNode_MessageHandler(QXVProcessorInterface* processorInterface, QXVTessalyNode* owner);
    ~QXVTessalyNode_MessageHandler() override;

    // The fourteen names, in registration order.
    static const juce::StringArray& messageNames();

    void handleMessage(const QXVMessage* message) override;

    int getNumMessagesReceived() const noexcept { return received.load(std::memory_order_relaxed); }

    QXVTessalyNode* const node;

private:
    std::atomic<int> received{0};
};
