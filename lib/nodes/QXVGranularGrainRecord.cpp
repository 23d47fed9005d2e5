/*
 * Copies the live granular oscillator state of one voice into a flat record and publishes it at
 * block end. The publisher takes the front of the note order, refills its single scratch record
 * and passes that to the snapshot. Filling resets the counts first, so an early return leaves no
 * grains to read; entries from numGrains on may hold old data.
 */
#include "nodes/QXVGranularGrainRecord.h"

#include "nodes/QXVTessalyNodeVoiceHandler.h"
#include "nodes/QXVTessalySynthVoice.h"

#include <cmath>

void QXVGranularGrainRecord::fillFrom(const QXVTessalySynthVoice* followed) noexcept
{
    voice = -1;
    active = hasSample = numGrains = 0;
    readPosition = 0.0;
    if (followed == nullptr)
        return;
    voice = followed->voiceIndex;
    active = followed->isActive() ? 1 : 0;
    const auto& oscillator = followed->granularModule.oscillator;
    const auto& sample = oscillator.settings.sample;
    const int length = sample != nullptr ? sample->getLengthInFrames() : 0;
    hasSample = length > 0 ? 1 : 0;
    if (length <= 0)
        return;
    const double frames = static_cast<double>(length);
    // In mode 0 the set position is a fraction, scaled to frames before the scan offset is added;
    // otherwise the playhead already counts frames.
    double p = oscillator.settings.playbackMode == 0
                   ? static_cast<double>(oscillator.settings.position) * frames + oscillator.scanOffset
                   : oscillator.playhead.position;
    if (!std::isfinite(p))
        p = 0.0;
    // fmod keeps the sign of its dividend: with 1000 frames, -250 stays -250, is lifted to 750 and
    // gives 0.75.
    p = std::fmod(p, frames);
    if (p < 0.0)
        p += frames;
    readPosition = p / frames;

    const int count = oscillator.activeGrainCount();
    for (int a = 0; a < count && numGrains < maxGrains; ++a)
    {
        const auto& g = oscillator.activeGrain(a);
        if (!g.inUse)
            continue;
        auto& out = grains[static_cast<size_t>(numGrains++)];
        out.start = static_cast<float>(g.positionLeft / frames);
        out.end = static_cast<float>(g.positionRight / frames);
        out.layer = g.layer;
        // Dividing out the level gain leaves the window alone: 0.3 / 0.6 gives 0.5. A gain of zero
        // gives 0 without dividing.
        const float window = g.levelGain > 0.0f ? g.envelope / g.levelGain : 0.0f;
        out.size = std::isfinite(window) ? std::fmin(1.0f, std::fmax(0.0f, window)) : 0.0f;
    }
}

const QXVTessalySynthVoice*
QXVGranularGrainPublisher::followedVoice(const QXVTessalyNode_VoiceHandler& voices) noexcept
{
    return voices.noteOrder.empty() ? nullptr : voices.noteOrder.front();
}

void QXVGranularGrainPublisher::publishAtBlockEnd(const QXVTessalyNode_VoiceHandler& voices,
                                                  bool engineOn) noexcept
{
    if (!engineOn || !isRequested())
        return;
    scratch.fillFrom(followedVoice(voices));
    snapshot.publish(scratch);
    if (onPublishedForTesting)
        onPublishedForTesting(voices, scratch);
}
