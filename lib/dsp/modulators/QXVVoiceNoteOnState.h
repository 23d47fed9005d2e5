#pragma once

// The facts of one note start, handed to every modulation source's note-on
// callback and to the voice's modules.
struct QXVVoiceNoteOnState
{
    bool mpeKeyModsActive = false;
    bool monoMode = false;
    bool legatoActive = false;
    bool startsFresh = true;
    bool retrigger = true;
    bool previousVoiceActive = false;
    bool previousVoiceSounding = false;
    bool glide = false;
    float glideTime = -1.0f;
    int previousVoiceIndex = -1;
};
