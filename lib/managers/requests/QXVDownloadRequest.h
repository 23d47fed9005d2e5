#pragma once

#include "managers/requests/QXVRequestBase.h"

// Fetches one address into one file. It sends no authorization and no
// headers of its own, and retries once after any code other than 200. The
// file replaces the destination only when the answer arrived whole; every
// failure leaves the previous file (if any) as it was.
class QXVDownloadRequest : public QXVRequestBase
{
public:
    explicit QXVDownloadRequest(QXVProcessorInterface* processorInterface);

    // Sets the transport, the address, the label and the destination, and both
    // callbacks to functions that do nothing (so that replacing either one
    // gets it called).
    void initialize(const juce::String& label, const juce::String& url, const juce::File& destination);

    bool shouldRetry(const QXVRequestResponse&) override { return true; }
};
