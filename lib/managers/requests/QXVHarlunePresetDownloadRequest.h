#pragma once

#include "managers/requests/QXVContentDownloadRequest.h"

#include <memory>

// Fetches a factory preset's file for loading: the address (from the detail
// unless given), the download into place with the record marked, the pack
// counts refreshed and the preview queued. Then the content the preset's
// synth state names is brought onto the disk before the preset is announced:
// its embedded content is unpacked into the library, and every other
// wavetable and sample whose file is missing is downloaded on pool 4 (so the
// waiting request never holds up what it waits for). The request waits, in
// 100 ms steps, until each of those downloads has finished or is parked for
// the missing factory folder; it gives up with a WARN naming what is still
// out after the wait limit (the PRESET_CONTENT_WAIT_SECONDS setting, 10
// minutes by default), and ends as EarlyTermination, announcing nothing, when
// its pool job is asked to stop. Only then are CONTENT_DOWNLOAD_SUCCESS and
// the success message posted with (uuid, 2, 0, void); a failed content
// download does not hold the preset back. A file that does not parse
// unpacks and queues nothing and is announced all the same: the loader
// reports it. Its data string is a content download's, so the two kinds of
// request for one preset are duplicates for the request manager.
class QXVHarlunePresetDownloadRequest : public QXVContentDownloadRequest<QXVDBPreset>
{
public:
    // The global setting of the wait limit in seconds (1 to 86,400).
    static constexpr const char* waitLimitSettingKey = "PRESET_CONTENT_WAIT_SECONDS";
    static constexpr int defaultWaitLimitSeconds = 600;

    explicit QXVHarlunePresetDownloadRequest(QXVProcessorInterface* processorInterface);
    ~QXVHarlunePresetDownloadRequest() override;

    QXVRequestResponse processCustom() override;

    // The downloads started for the content the preset names, as the request
    // manager handed them back (a duplicate is the queued request), and
    // their uuids in the same order. Touched only by the running thread.
    juce::Array<std::shared_ptr<QXVRequestBase>> pendingContentRequests;
    juce::StringArray pendingContentUuids;

private:
    // Queues the primary asset of a wavetable or sample unless its file is on
    // disk and not empty (an empty file is removed first).
    void _queueWavetableDownload(const juce::String& name, const juce::String& uuid);
    void _queueSampleDownload(const juce::String& name, const juce::String& uuid);
    template <typename T> void _queueContentDownload(const juce::String& name, const juce::String& uuid);

    // Reads the downloaded file, queues what it names and unpacks what it embeds.
    void _bringContentIn();
    // False when the pool job was asked to stop while waiting.
    bool _waitForContent();
    bool _isHandedOver(QXVRequestBase& request);
    int _waitLimitMs();
};
