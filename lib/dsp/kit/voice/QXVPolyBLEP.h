#pragma once

#include <cstdint>

// A double-precision oscillator of fourteen waveforms, one sample at a time.
// Each waveform is its naive shape plus polynomial corrections at its
// discontinuities (a two-sample quadratic residual at steps, a cubic one at
// corners, scaled by the phase increment). At a quarter of the sample rate
// and above, every shape gives a sine. Allocates nothing; one owner at a time.
class PolyBLEP
{
public:
    enum Shape
    {
        sine,
        cosine,
        triangle,
        square,
        pulse,
        saw,
        ramp,
        skewedTriangle,
        steppedSquare,
        halfRectifiedSine,
        fullRectifiedSine,
        trianglePulse,
        trapezoid,
        variableTrapezoid
    };

    PolyBLEP() = default;
    virtual ~PolyBLEP() = default;

    void setShape(int newShape) noexcept { shape = newShape; }
    // Cycles per sample.
    void setIncrement(double newIncrement) noexcept { increment = newIncrement; }
    void setFrequencyHz(double hz) noexcept { increment = hz / sampleRate; }
    // Keeps the frequency in Hz; returns the new increment.
    double changeSampleRate(double newRate) noexcept;
    double frequencyHz() const noexcept { return increment * sampleRate; }
    void setSampleRate(double rate) noexcept { sampleRate = rate; }
    void setAmplitude(double value) noexcept { amplitude = value; }
    // Unclamped; the shapes that need it clamp it themselves.
    void setDuty(double width) noexcept { pulseWidth = width; }
    // Does nothing.
    void noOperation() noexcept {}
    // The fractional part of x, in [0, 1) also for negative x.
    void resetPhaseTo(double x) noexcept;

    // The present sample; the phase does not move.
    double value() const noexcept;
    // Moves the phase on by the increment and returns it.
    double advance() noexcept;
    // value(), then advance(); returns the value.
    double next() noexcept;

    double phaseNow() const noexcept { return phase; }
    double incrementNow() const noexcept { return increment; }
    int shapeNow() const noexcept { return shape; }

    double sineValue() const noexcept;
    double cosineValue() const noexcept;
    double triangleValue() const noexcept;
    double squareValue() const noexcept;
    double pulseValue() const noexcept;
    double sawValue() const noexcept;
    double rampValue() const noexcept;
    double skewedTriangleValue() const noexcept;
    double steppedSquareValue() const noexcept;
    double halfRectifiedSineValue() const noexcept;
    double fullRectifiedSineValue() const noexcept;
    double trianglePulseValue() const noexcept;
    double trapezoidValue() const noexcept;
    double variableTrapezoidValue() const noexcept;

private:
    double step(double x) const noexcept;
    double corner(double x) const noexcept;

    std::int32_t shape = 0;
    double sampleRate = 48000.0;
    double increment = 0.0;
    double amplitude = 1.0;
    double pulseWidth = 0.5;
    double phase = 0.0;
};
