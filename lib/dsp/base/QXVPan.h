#pragma once

#include "dsp/base/QXVDSPBase.h"

// A smoothed constant-power pan: -1 left .. 1 right, gains cos and sin of
// pi/4 (1 + p), recomputed only when the smoothed pan moves.
// Parameter 0: the pan, linear ramp. Audio thread only.
class QXVPan : public QXVDSPBase<1>
{
public:
    // Ramps to `pan` (at once when `immediate` or with smoothing off), limited
    // to -1..1; a non-finite pan is ignored.
    void setPan(float pan, bool immediate) noexcept;

    // Advances the smoothed pan one sample and applies the gains to the pair.
    void processSample(float& left, float& right) noexcept
    {
        const float pan = parameters[0].getNextValue();
        if (!(pan == lastPan))
            updateGains(pan);
        left *= leftGain;
        right *= rightGain;
    }

    // For a block: while the pan does not ramp, takes up its value as
    // processSample would and gives true; the two gains then hold for the block.
    bool settleForBlock() noexcept
    {
        if (parameters[0].isSmoothing())
            return false;
        const float pan = parameters[0].getNextValue();
        if (!(pan == lastPan))
            updateGains(pan);
        return true;
    }

    float leftGain = 0.70710677f;
    float rightGain = 0.70710677f;

private:
    void updateGains(float pan) noexcept;
    float lastPan = 0.0f;
};
