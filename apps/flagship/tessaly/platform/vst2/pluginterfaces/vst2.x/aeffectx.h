// The extended part of the VST2-compatible interface (events, time info, pins
// and speaker arrangements). FST declares all of it in one header, which
// aeffect.h includes together with the fixed-size speaker arrangement; see there.

#ifndef TESSALY_VST2_AEFFECTX_H
#define TESSALY_VST2_AEFFECTX_H

#include "aeffect.h"

#endif // TESSALY_VST2_AEFFECTX_H
