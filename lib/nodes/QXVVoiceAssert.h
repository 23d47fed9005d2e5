#pragma once

#include <juce_core/juce_core.h>

// A voice index outside a modulator's 41 is ignored; debug builds say so
// (release builds log assertions, which would allocate on the audio thread).
#if JUCE_DEBUG
#define QXV_VOICE_ASSERT(condition) jassert(condition)
#else
#define QXV_VOICE_ASSERT(condition)
#endif
