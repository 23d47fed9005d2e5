#pragma once

#include "core/QXVPublishedSnapshot.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

class QXVTessalySynthVoice;
class QXVTessalyNode_VoiceHandler;

// What the granular displays see of the sounding grains: the voice they
// follow (the oldest of the note order), its read position and its active
// grains, positions as fractions of the length of the sample the voice plays.
// Fixed size and trivially copyable, so it is published word by word.
struct QXVGranularGrainRecord
{
    static constexpr int maxGrains = 256;

    struct Grain
    {
        float start = 0.0f; // left read position
        float end = 0.0f;   // right read position
        std::int32_t layer = 0;
        float size = 0.0f; // the grain's present window value, 0..1
    };

    std::int32_t voice = -1; // index of the followed voice, -1 when none sounds
    std::int32_t active = 0; // the followed voice is active
    std::int32_t hasSample = 0;
    std::int32_t numGrains = 0;
    double readPosition = 0.0; // fraction of the sample
    std::array<Grain, maxGrains> grains{};

    // The record of one voice (null: none). Audio thread (or any thread that
    // owns the voice); allocates nothing.
    void fillFrom(const QXVTessalySynthVoice* followed) noexcept;
};

// The synth node's publication of the grain record. The editor's displays
// ask for it while they show (a count of requests); the node's block end
// then publishes it while the granular engine is on, and not at all otherwise.
class QXVGranularGrainPublisher
{
public:
    // Any thread: a display starts or stops asking.
    void addRequest() noexcept { requests.fetch_add(1, std::memory_order_acq_rel); }
    void removeRequest() noexcept { requests.fetch_sub(1, std::memory_order_acq_rel); }
    bool isRequested() const noexcept { return requests.load(std::memory_order_acquire) > 0; }

    // Audio thread, at block end: publishes the followed voice's grains when asked.
    void publishAtBlockEnd(const QXVTessalyNode_VoiceHandler& voices, bool engineOn) noexcept;

    // Any thread: the newest record and its publication number (0: none yet).
    std::uint64_t read(QXVGranularGrainRecord& out) const noexcept { return snapshot.read(out); }
    std::uint64_t getPublicationNumber() const noexcept { return snapshot.getPublicationNumber(); }

    // Tests: runs on the render thread right after each publication, with the
    // voices as they stand.
    std::function<void(const QXVTessalyNode_VoiceHandler&, const QXVGranularGrainRecord&)>
        onPublishedForTesting;

    // The voice the displays follow: the oldest started voice, or null.
    static const QXVTessalySynthVoice* followedVoice(const QXVTessalyNode_VoiceHandler& voices) noexcept;

private:
    QXVPublishedSnapshot<QXVGranularGrainRecord> snapshot;
    QXVGranularGrainRecord scratch;
    std::atomic<int> requests{0};
};
