#pragma once

// Closing the plug-in with a thousand requests in flight: the fake back-end
// stalls every answer, web-stream requests and slow downloads occupy every
// thread of the request pools, more wait in the pools and others are parked
// for the missing factory folder; then the processor is destroyed. Shared by
// the teardown test and the LeakSanitizer program.

#include "TessalyAudioProcessor.h"
#include "constants/QXVSettingsKeys.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "managers/requests/QXVDownloadRequest.h"
#include "managers/requests/QXVRequestManager.h"
#include "managers/session/QXVGlobalInfo.h"
#include "support/FakeBackend.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace tessaly::test
{
struct RequestTeardownOutcome
{
    bool poolsBusy = false;            // every thread of both request pools held an exchange
    double destructionMs = 0.0;        // how long destroying the processor took
    int callbacksDuring = 0;           // callbacks run before destruction returned
    int callbacksAfter = 0;            // callbacks run after it (must be none)
    juce::StringArray leftInDownloads; // files left in the downloads' folder
};

// A folder-bound request of its own data string.
class ParkedTestRequest : public QXVRequestBase
{
public:
    ParkedTestRequest(QXVProcessorInterface* processor, int number)
        : QXVRequestBase("Parked Test", processor), index(number)
    {
        url = backendHost + "/parked";
    }
    bool needsContentFolder() override { return true; }
    std::string getDataString() override
    {
        return _buildDataString(poolType, {{"Parked", std::to_string(index)}});
    }
    int index;
};

// Runs the scenario below root (the support folder must already point there).
inline RequestTeardownOutcome runRequestTeardownScenario(const juce::File& downloads, int total = 1000)
{
    RequestTeardownOutcome outcome;
    FakeBackend fake;
    fake.setFallback(FakeAnswer::stalled());
    fake.route("GET", "/drip", FakeAnswer::drip(64 * 1024 * 1024, 10, 100));

    auto callbacks = std::make_shared<std::atomic<int>>(0);
    const auto count = [callbacks](const QXVRequestResponse&) { ++*callbacks; };

    auto processor = std::make_unique<TessalyAudioProcessor>();
    processor->getGlobalInfo()->setProperty(globalSettingsKeys().BACKEND_URL, fake.baseUrl());
    // As a host does before it uses the plug-in: the message loop runs, the
    // processor is whole and its start-up checks reach the (stalling) fake.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    auto* requests = processor->getRequestManager();
    QXVProcessorInterface* interface = processor.get();

    const int webStreams = total * 2 / 5, downloadCount = total * 3 / 10;
    for (int i = 0; i < total; ++i)
    {
        std::shared_ptr<QXVRequestBase> request;
        if (i < webStreams)
        {
            request = std::make_shared<QXVRequestBase>("Stalled Test", interface);
            request->url = request->backendHost + "/stalled/" + juce::String(i);
        }
        else if (i < webStreams + downloadCount)
        {
            auto download = std::make_shared<QXVDownloadRequest>(interface);
            download->initialize("Test", fake.url("/drip"),
                                 downloads.getChildFile("file-" + juce::String(i)));
            download->poolType = 1;
            request = download;
        }
        else
        {
            request = std::make_shared<ParkedTestRequest>(interface, i);
        }
        request->onSuccess = count;
        request->onFailure = count;
        requests->addRequest(request);
    }

    // Every thread of both pools holds an exchange (the fake has seen them all).
    auto* pools = processor->getThreadPoolManager();
    const auto busyThreads =
        static_cast<size_t>(pools->getNumThreadsOfPool(0) + pools->getNumThreadsOfPool(1));
    outcome.poolsBusy = fake.waitForExchanges(busyThreads, 20000);

    const auto start = std::chrono::steady_clock::now();
    processor.reset();
    outcome.destructionMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    outcome.callbacksDuring = callbacks->load();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    outcome.callbacksAfter = callbacks->load() - outcome.callbacksDuring;

    for (const auto& entry : downloads.findChildFiles(juce::File::findFilesAndDirectories, false))
        outcome.leftInDownloads.add(entry.getFileName());
    return outcome;
}
} // namespace tessaly::test
