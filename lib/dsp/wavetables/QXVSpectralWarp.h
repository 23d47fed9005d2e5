#pragma once

#include "dsp/base/QXVAlignedChannelBuffer.h"
#include "dsp/base/QXVFFT.h"
#include "dsp/spectral/QXVSpectralSlope.h"

#include <array>
#include <memory>
#include <vector>

// The spectral warp of a wavetable frame (the oscillator's "Warp" effect):
// rewrites the 2048 samples of the wavetable's working frame in the frequency
// domain by one of its modes and band-limits it to the harmonics of the played
// frequency that lie below half the band-limit rate, without DC (and without
// the fundamental when that is switched off). Mode 0 is the plain band limit.
//
// The frame is a one-channel QXVAlignedChannelBuffer of 2050 floats. Between
// the transforms it holds 1025 bins, bin k = (data[2k], data[2k + 1]), bin 0
// DC and bin 1024 Nyquist; the cleared flag of its JUCE buffer tells whether
// it holds data (every writer takes write access first, which resets it).
//
// One per wavetable. prepare (off the audio thread) makes the FFT; process and
// the tools allocate and lock nothing (a magnitude capture writes into storage
// reserved at construction). The caller serialises the calls.
class QXVSpectralWarp
{
public:
    static constexpr int frameSize = 2048;
    static constexpr int frameFloats = frameSize + 2;
    static constexpr int numBins = frameSize / 2 + 1;
    static constexpr int maxBin = numBins - 1;
    // The highest mode number; anything above it leaves the frame unchanged.
    static constexpr int lastMode = 27;

    // captureMagnitudes: the display's oscillators keep the 1025 bin magnitudes of every frame they build.
    explicit QXVSpectralWarp(bool captureMagnitudes = false);
    ~QXVSpectralWarp();
    QXVSpectralWarp(const QXVSpectralWarp&) = delete;
    QXVSpectralWarp& operator=(const QXVSpectralWarp&) = delete;

    // Off the audio thread. processingRate: the rate the frame is played at;
    // bandLimitRate: the rate whose Nyquist frequency bounds the harmonics (the
    // host's rate; the processing rate when not positive). Makes the FFT on the
    // first call.
    void prepare(float processingRate, float bandLimitRate);
    bool isPrepared() const noexcept { return fft != nullptr && fft->isValid(); }
    // Before prepare: the transform (and its work buffers) to use instead of an
    // own one, shared with other warps whose frames are processed on the same
    // thread one after another (the pool voices' oscillators). It outlives them.
    void shareTransform(QXVFFT* shared) noexcept { sharedFft = shared; }

    // The highest bin the band limit keeps for a frequency in Hz: the number of
    // whole harmonics below half the reference rate (one exactly at it is not
    // counted), at most 1024; 1024 for frequencies at or below one bin.
    int harmonicLimit(float frequency) const noexcept;
    // Bins kept from bin 0 on: harmonicLimit + 1.
    int harmonicCount(float frequency) const noexcept { return harmonicLimit(frequency) + 1; }

    // Warps the frame (2048 samples in, 2048 samples out) by `mode` at `amount`
    // (held to -1..1). Modes 24 and above 27 return at once, leaving the frame
    // and its cleared flag untouched; all others end band-limited. Does nothing
    // before prepare.
    void process(QXVAlignedChannelBuffer& frame, int mode, float amount, float secondAmount, float frequency,
                 bool fundamental) noexcept;

    // Band-limits 2048 samples through the transform and back.
    void bandLimitFrame(QXVAlignedChannelBuffer& frame, float frequency) noexcept;

    // The frame holds bins: zeroes those above the harmonic limit, DC and, with
    // the fundamental off, bin 1. A frame marked cleared is left alone.
    void _limitBand(QXVAlignedChannelBuffer& frame, float frequency) noexcept;

    // Rewrites bins first, first + stride, ... up to last (within 1..1024) with
    // the spectrum read at their logarithmic position moved by shift / 4 (on
    // the 0..1 axis of kLogBinPosition), linearly interpolated and scaled by
    // source bin / target bin. A positive shift reads from higher bins.
    void _shiftBinsLog(float* bins, float shift, int first, int stride, int last) const noexcept;
    // The mirror image for the formant modes: bins first, first + stride, ...
    // up to b read at their logarithmic position moved down by s (from lower
    // bins; the spectrum above the mapped top bin reads as 0).
    void _shiftBinsLogUp(float* bins, float s, int first, int stride, int b) const noexcept;

    // The fixed tables: logarithmic bin positions t[k] = log1000(1 + 999 (k - 1) / 1023)
    // (t[0] = 0), bin frequencies k x 22050 / 1024 Hz, the five vowel envelopes
    // E0..E4 indexed by bin, and the two shuffle tables of values in (0, 1).
    using BinTable = std::array<float, numBins>;
    static const BinTable& logBinPositions() noexcept;
    static const BinTable& binFrequencies() noexcept;
    static const std::array<BinTable, 5>& vowelEnvelopes() noexcept;
    static const std::array<float, frameSize>& shuffleTableA() noexcept;
    static const std::array<float, frameSize>& shuffleTableB() noexcept;

    float presentRate = 44100.0f;
    float referenceRate = 0.0f;
    bool fundamentalOn = true;
    // The transform in use: the shared one, or ownFft.
    QXVFFT* fft = nullptr;
    std::unique_ptr<QXVFFT> ownFft;
    QXVFFT* sharedFft = nullptr;
    // Over 1025 bins; its slope stays 0 here, so it never changes a bin.
    QXVSpectralSlope slope;
    const bool captureMagnitudes;
    // After a capture: the 1025 bin magnitudes of the last frame built.
    std::vector<float> magnitudes;

private:
    void forward(QXVAlignedChannelBuffer& frame) noexcept;
    void closeAndInverse(QXVAlignedChannelBuffer& frame, float frequency) noexcept;
    void applyMode(float* bins, int mode, float amount, int limit) const noexcept;
    // Amount 0: the plain band limit, false. Otherwise the frame is half-swapped and transformed, true.
    bool beginSwappedBins(QXVAlignedChannelBuffer& frame, float amount, float frequency) noexcept;
    // Modes 14 and 15: the spectral envelope moved along the logarithmic axis.
    void processFormant(QXVAlignedChannelBuffer& frame, int mode, float amount, float frequency) noexcept;
    // Mode 16: harmonic magnitudes pushed from or pulled to a sawtooth's.
    void processContrast(QXVAlignedChannelBuffer& frame, float amount, float frequency) noexcept;
    // Modes 17 to 19: harmonics moved to other bins.
    void processHarmonic(QXVAlignedChannelBuffer& frame, int mode, float amount, float frequency) noexcept;
    // Modes 20 to 23: time-domain transfer curves, then the band limit and a peak limit of 1.
    void processClip(QXVAlignedChannelBuffer& frame, int mode, float amount, float frequency) noexcept;
};
