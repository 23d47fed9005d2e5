/*
 * Sets up a one-file download; initialize supplies the address and destination, which the
 * constructor leaves unset.
 */
#include "QXVDownloadRequest.h"

QXVDownloadRequest::QXVDownloadRequest(QXVProcessorInterface* processorInterface)
    : QXVRequestBase("Download Request", processorInterface)
{
}

void QXVDownloadRequest::initialize(const juce::String& labelText, const juce::String& address,
                                    const juce::File& target)
{
    transport = static_cast<int>(QXVRequestTransport::DownloadToFile);
    url = address;
    label = labelText;
    destination = target;
    // Overwrites callbacks assigned earlier, so a creator sets its own after this call.
    onSuccess = [](const QXVRequestResponse&) {};
    onFailure = [](const QXVRequestResponse&) {};
}
