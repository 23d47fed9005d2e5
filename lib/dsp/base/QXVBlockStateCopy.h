#pragma once

#include "dsp/base/QXVDSPBase.h"

// Takes over another block's rate, Nyquist frequency, block size and ramp
// length, marks the block prepared and sets each smoothed parameter to the
// other's present value with no ramp running. The smoothing switch stays.
// Nothing allocates: this serves the audio thread's hand-over between voices.
template <int N> void copyBlockState(QXVDSPBase<N>& destination, const QXVDSPBase<N>& source) noexcept
{
    destination.QXVDSPBase<N>::prepare(source.sampleRate, source.blockSize);
    for (size_t i = 0; i < destination.parameters.size(); ++i)
        destination.parameters[i].setValueAndTarget(source.parameters[i].getCurrentValue());
}
