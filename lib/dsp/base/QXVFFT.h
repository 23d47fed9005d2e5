#pragma once

#include "dsp/base/QXVAlignedAllocator.h"

#include <memory>

struct QXVFFTSetup;

// The program's real FFT of 2^order points (orders 1..17) over FFTW.
//
// Spectrum layout, both directions: size + 2 floats holding the size / 2 + 1
// bins as (real, imaginary) pairs, DC at floats 0 and 1, the Nyquist bin at
// floats size and size + 1. Forward is unscaled (an impulse gives 1 in every
// bin); inverse divides by the size.
//
// The plans of each size are made once per process (under one lock) and
// shared by all instances. Instances are built in constructors, prepare steps
// and jobs, never on the audio thread; the transforms allocate and lock
// nothing, and instances of one size may transform on different threads at
// once. One instance must not be used by two threads at the same time.
// Any other order gives an inert instance whose transforms do nothing.
class QXVFFT
{
public:
    static constexpr int minOrder = 1;
    static constexpr int maxOrder = 17;

    explicit QXVFFT(int order);
    ~QXVFFT();
    QXVFFT(const QXVFFT&) = delete;
    QXVFFT& operator=(const QXVFFT&) = delete;

    bool isValid() const noexcept { return setup != nullptr; }
    int getOrder() const noexcept { return order; }
    // 2^order, 0 for an inert instance.
    int getSize() const noexcept { return size; }

    // In place: real input in floats 0 .. size - 1, the spectrum out. The
    // imaginary parts of DC and Nyquist are 0.
    void performForward(float* data) noexcept;
    // In place: a spectrum in (the imaginary parts of DC and Nyquist are
    // ignored), the real signal out in floats 0 .. size - 1; floats size and
    // size + 1 are 0 afterwards.
    void performInverse(float* data) noexcept;

    // The shared plans this instance uses; null for an inert one.
    const QXVFFTSetup* getSetup() const noexcept { return setup.get(); }
    // The registry's plans for a size, null when none were made.
    static const QXVFFTSetup* findRegisteredSetup(int size);
    // How many sizes have had their plans made in this process.
    static int plansMade() noexcept;

private:
    float* alignedData(float* data) noexcept;

    int order = 0;
    int size = 0;
    std::shared_ptr<const QXVFFTSetup> setup;
    QXVAlignedFloatVector scratch;     // the inverse transform's output
    QXVAlignedFloatVector alignedCopy; // stands in for a caller's array that is not aligned
};
