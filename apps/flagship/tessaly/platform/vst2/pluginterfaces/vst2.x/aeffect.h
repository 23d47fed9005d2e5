// The VST2-compatible plug-in interface, as the framework's VST2 plug-in
// wrapper and its VST2 hosting include it ("pluginterfaces/vst2.x/aeffect.h").
//
// The types and constants come from FST (Debian's fst-dev, a free
// re-implementation of that interface, GPL-3.0-or-later); this file only
// includes FST's header and replaces the one declaration whose layout the
// framework's code cannot work with (see below). The framework includes this
// header inside a namespace of its own (Vst2), so it must not include any
// standard header; FST's header includes none.

#ifndef TESSALY_VST2_AEFFECT_H
#define TESSALY_VST2_AEFFECT_H

// FST's own names for the interface (AEffect, VstEvents, effOpen, ...).
#ifndef FST2VST
#define FST2VST 1
#endif
// FST marks values that it has not yet pinned down as deprecated; the
// framework uses several of them, which is no fault of ours.
#ifndef FST_DONT_DEPRECATE_UNKNOWN
#define FST_DONT_DEPRECATE_UNKNOWN 1
#endif

// FST declares the speaker arrangement with a flexible array of speakers, so
// sizeof of it covers only the type and the channel count. The framework sizes
// every arrangement it allocates as
//     sizeof (VstSpeakerArrangement) + (max (8, channels) - 8) * sizeof (VstSpeakerProperties)
// and so counts on eight speakers in place; with FST's type a stereo arrangement
// gets 8 bytes and its two speakers (2 x 112 bytes) are written past the end of
// the block, which corrupts the heap (the first sign is usually
// "free(): invalid pointer" when the plug-in is deleted). FST's declaration is
// therefore declared under another name, and the arrangement is declared again
// below with the same leading members and eight speakers in place.
#define VstSpeakerArrangement TessalyFstFlexibleSpeakerArrangement

#if defined(__GNUC__)
#pragma GCC diagnostic push
// FST's #warning notes and its flexible array members (a C feature). GCC
// before 13 does not apply this pragma to #warning, so the build also passes
// -Wno-cpp to the sources that include this header.
#if defined(__clang__)
#pragma GCC diagnostic ignored "-W#warnings"
#pragma GCC diagnostic ignored "-Wc99-extensions"
#else
#pragma GCC diagnostic ignored "-Wcpp"
#endif
#pragma GCC diagnostic ignored "-Wpedantic"
#endif

#include <pluginterfaces/fst/fst.h>

#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#undef VstSpeakerArrangement

// A speaker arrangement with room for eight speakers in place. Arrangements of
// more channels are allocated larger and indexed past the end of `speakers`,
// as the interface has always done.
struct VstSpeakerArrangement
{
    VstInt32 type;
    VstInt32 numChannels;
    VstSpeakerProperties speakers[8];
};

static_assert(__builtin_offsetof(VstSpeakerArrangement, type) ==
                  __builtin_offsetof(TessalyFstFlexibleSpeakerArrangement, type),
              "the arrangement's type is where FST puts it");
static_assert(__builtin_offsetof(VstSpeakerArrangement, numChannels) ==
                  __builtin_offsetof(TessalyFstFlexibleSpeakerArrangement, numChannels),
              "the arrangement's channel count is where FST puts it");
static_assert(__builtin_offsetof(VstSpeakerArrangement, speakers) ==
                  __builtin_offsetof(TessalyFstFlexibleSpeakerArrangement, speakers),
              "the speakers start where FST puts them");
static_assert(sizeof(VstSpeakerArrangement) ==
                  __builtin_offsetof(VstSpeakerArrangement, speakers) + 8 * sizeof(VstSpeakerProperties),
              "eight speakers in place");

#endif // TESSALY_VST2_AEFFECT_H
