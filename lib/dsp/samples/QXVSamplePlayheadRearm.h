#pragma once

#include "dsp/samples/QXVSamplePlayhead.h"

#include <algorithm>

// Gives a play head a new playback mode at a settings update, keeping its
// position: forward travel for one-shot and loop, the loop seam held within the
// loop start in loop mode, a one-shot head back to its first pass without a
// seam; ping-pong keeps everything else. Allocation-free.
inline void rearmPlayhead(QXVSamplePlayhead& head, int mode) noexcept
{
    head.mode = mode;
    if (mode <= QXVSamplePlayhead::loop)
        head.isReversed = 0;
    if (mode == QXVSamplePlayhead::loop)
        head.crossfadeLength = std::min(head.loopStartSample, head.crossfadeLength);
    if (mode == QXVSamplePlayhead::oneShot)
    {
        head.crossfadeLength = 0;
        head.hasBouncedAtEnd = 0;
        head.hasLooped = 0;
        head.isFirstPass = 1;
    }
}
