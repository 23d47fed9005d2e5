#pragma once

#include "dsp/base/QXVDSPBase.h"

// The distortion's joining of a positive-shape and a negative-shape signal at
// a smoothed blend position. Parameter 0: the blend position, in signal units.
class QXVBipolarSummer : public QXVDSPBase<1>
{
public:
    // x becomes the joined sample. In crossfade mode the two shapes blend over
    // a band of +-0.5 around the position and are left unchanged; otherwise each
    // shape is limited at the position, folded by the other's excess and written back.
    void processSample(float& x, float& positive, float& negative) noexcept;

    bool crossfadeMode = false;
};
