#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// What a voice hands a modulation source's per-voice note-level callback: the
// samples to advance, the voice's follower levels and its note.
struct QXVNoteLevelModulationInfo
{
    int numSamples = 1;
    float followerLeft = 0.0f;
    float followerRight = 0.0f;
    juce::MPENote note;
};
