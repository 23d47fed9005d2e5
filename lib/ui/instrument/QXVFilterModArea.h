#pragma once

#include "ui/toolkit/QXVPlaceholderPanel.h"

// The Engine page's processing side: the filters, the FM and AM routing or
// the mixer, as the processing tab (3 to 5) of INSTRUMENT_VIEW_TAB_CLICKED
// chooses. Its panels come with the instrument page; until then it shows the
// chosen one's name. Message thread.
class QXVFilterModArea : public QXVPlaceholderPanel
{
public:
    explicit QXVFilterModArea(QXVProcessorInterface* processorInterface);

    void handleMessage(const QXVMessage* message) override;
    int getProcessingTab() const noexcept { return processingTab; }

private:
    int processingTab = 3;
};
