#pragma once

#include "dsp/base/QXVFFT.h"
#include "dsp/spectral/QXVSpectralSlope.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <memory>
#include <vector>

namespace juce
{
class Component;
}

// A gate between the audio side and the message thread's rebuilds: the audio
// side enters and leaves without waiting, and `close` waits (briefly, on the
// calling thread) until nobody is inside. While closed, enter returns false.
class QXVFeedGate
{
public:
    bool enter() noexcept
    {
        inside.fetch_add(1, std::memory_order_seq_cst);
        if (open.load(std::memory_order_seq_cst))
            return true;
        inside.fetch_sub(1, std::memory_order_release);
        return false;
    }
    void leave() noexcept { inside.fetch_sub(1, std::memory_order_release); }

    // Not on the audio thread.
    void close() noexcept;
    void reopen() noexcept { open.store(true, std::memory_order_seq_cst); }

private:
    std::atomic<int> inside{0};
    std::atomic<bool> open{true};
};

// The ring between the audio side and the analysis thread: room for two FFT
// work lengths plus one window of hops, two channels. The audio side writes,
// the thread reads; the positions are atomic and nobody locks.
struct QXVAnalyzerSampleFifo
{
    // Off the audio thread, with nobody reading or writing.
    // Sizes only; the ring itself is made by `allocate` (and kept to size once made).
    void setSizes(int overlap, int windowSize, int fftSize);
    void allocate();
    void clear() noexcept;

    int overlap = 3;
    int windowSize = 0;
    int fftSize = 0;
    int hop = 0;
    int workLength = 0;
    int ringLength = 0;
    std::unique_ptr<juce::AbstractFifo> fifo;
    juce::AudioBuffer<float> ring;
};

// A smoothed spectrum outline of a stereo signal on a log-like frequency axis,
// for effect views to stroke and fill. The owning node pushes blocks from its
// audio thread while `isAnalysing()`; a thread named "Analyzer" takes
// overlapping Hann windows from the ring, transforms them, holds the peaks
// (decaying by 0.7 per hop) and builds the outline. The thread runs only while
// at least one viewer shows the analyser.
//
// Threads: pushSamples on the audio thread (no lock, no allocation); every
// other call on the message thread (or the owner's prepare). Lock order:
// binLock, then pathLock.
class QXVFrequencyAnalyzer : private juce::Thread
{
public:
    static constexpr int overlap = 3;
    static constexpr double defaultWindowSeconds = 4096.0 / 48000.0;
    static constexpr float peakDecay = 0.7f;

    QXVFrequencyAnalyzer();
    ~QXVFrequencyAnalyzer() override;

    // Rebuilds the sizes, ring, window, FFT and mapping when the rate changed;
    // in every case reapplies the slope and clears the ring. The analysis
    // thread is stopped around it and restarted if it was running.
    void setSampleRate(double newSampleRate);
    // Frequency range of the x axis (Hz); the point mapping changes only when
    // the number of analysed bins does.
    void setRange(float newMinFrequency, float newMaxFrequency);
    // A tilt of the analysed magnitudes in dB per octave about `referenceHz`
    // (0: bin 1). The thread is stopped around the change.
    void setSpectralSlope(float dbPerOctave, float referenceHz);

    // A viewer reports on each frame whether it shows the analyser and where.
    // The thread starts with the first visible viewer and stops (clearing the
    // outline) when none is left. A hidden viewer leaves the list.
    void setDisplayArea(juce::Component* viewer, juce::Rectangle<int> newArea, bool visible);
    // A viewer being destroyed: as hidden.
    void removeViewer(juce::Component* viewer);

    // Audio thread: copies as much of the block as fits; the rest is dropped.
    void pushSamples(const float* left, const float* right, int numSamples) noexcept;
    // Whether the owner should feed (acquire).
    bool isAnalysing() const noexcept { return analysing.load(std::memory_order_acquire); }

    // Message thread, from paint: the outline stroked at 1 px and filled with
    // a gradient from alpha 0x80 at the top to 0 at the bottom of the area.
    void drawSpectrum(juce::Graphics& g, juce::Colour colour);
    // The same fill without the stroke.
    void fillSpectrum(juce::Graphics& g, juce::Colour colour);

    // Set by the owner (any thread).
    std::atomic<float> minDb{-80.0f};
    std::atomic<float> maxDb{12.0f};
    std::atomic<float> displayGain{1.0f};

    double getSampleRate() const noexcept { return sampleRate; }
    int getWindowSize() const noexcept { return windowSize; }
    int getFftSize() const noexcept { return fftSize; }
    int getFftOrder() const noexcept { return fftOrder; }
    int getHop() const noexcept { return sampleFifo.hop; }
    int getRingLength() const noexcept { return sampleFifo.ringLength; }
    int getNumAnalysedBins() const noexcept { return numAnalysedBins; }
    int getNumReady() const noexcept { return sampleFifo.fifo->getNumReady(); }
    bool isThreadRunning() const noexcept { return juce::Thread::isThreadRunning(); }
    int getNumViewers() const noexcept { return static_cast<int>(viewers.size()); }

    // x of frequency f for an area width (the mapping's formula).
    static float frequencyToX(float f, float minFrequency, float maxFrequency, float width,
                              float curve = 3.0f) noexcept;

    // Test and benchmark hooks.
    struct Points
    {
        std::vector<float> x, y;
        std::vector<int> binCount;
        std::vector<int> firstBin;
    };
    Points getPoints() const;
    juce::Path getPath() const;
    // Windows analysed since construction.
    long long getNumHops() const noexcept { return hops.load(std::memory_order_acquire); }
    // Blocks the audio side wrote since construction.
    long long getNumPushes() const noexcept { return pushes.load(std::memory_order_acquire); }
    // Locks of this analyser taken on the calling thread since it started.
    static long long getLocksTakenOnThisThread() noexcept;
    // One analysis pass over the ring's oldest window, as the thread runs it;
    // false when fewer than a window of samples wait. Only while the thread is stopped.
    bool analyseOneWindow();
    // Lets the audio side feed with no viewer and no thread, so that the
    // caller runs analyseOneWindow itself (benchmarks).
    void feedWithoutThread(bool on);
    // Whether the ring, window, FFT and work buffers exist: they are made with
    // the first viewer (or feed), so an analyser nobody looks at holds only its sizes.
    bool hasBuffers() const noexcept { return buffersMade; }

private:
    void run() override;
    void prepareAnalysis();
    void makeBuffers();
    void updateBinMapping();
    void startAnalysis();
    void stopAnalysis();
    void buildPath();

    struct ScopedLock
    {
        explicit ScopedLock(juce::CriticalSection& l);
        ~ScopedLock();
        juce::CriticalSection& lock;
    };

    double sampleRate = 48000.0;
    double windowSeconds = defaultWindowSeconds;
    int windowSize = 4096;
    int fftOrder = 12;
    int fftSize = 4096;
    int numAnalysedBins = 0;
    int pixelWidth = 0;
    std::vector<float> pointX;
    std::vector<int> pointBinCount;
    std::vector<float> pointLevel;
    std::unique_ptr<QXVFFT> fft;
    std::vector<float> heldMagnitude;
    std::vector<float> window;
    QXVAnalyzerSampleFifo sampleFifo;
    QXVAlignedFloatVector work[2];
    juce::Path path;
    juce::Path building;
    std::atomic<bool> analysing{false};
    bool buffersMade = false;
    std::vector<juce::Component*> viewers;
    juce::Rectangle<float> area;
    float minFrequency = 20.0f;
    float maxFrequency = 22000.0f;
    float curve = 3.0f;
    QXVSpectralSlope spectralSlope;
    float slopeDbPerOctave = 0.0f;
    float slopeReference = 0.0f;
    QXVFeedGate gate;
    std::atomic<long long> hops{0};
    std::atomic<long long> pushes{0};
    mutable juce::CriticalSection pathLock;
    mutable juce::CriticalSection binLock;
};

// The two analysers of an effect that compares its input with its output: one
// frequency and level range, the input analyser fed before the effect, the
// output analyser after the node's output stage. Both live as long as the pair.
class QXVAnalyzerPair
{
public:
    QXVAnalyzerPair(float minFrequency, float maxFrequency, float minDb = -96.0f, float maxDb = 6.0f);

    // Owner's prepare: both re-prepared in place.
    void prepare(double sampleRate);

    // Audio thread, at the start and at the end of a block.
    void feedInput(const float* left, const float* right, int numSamples) noexcept;
    void feedOutput(const float* left, const float* right, int numSamples) noexcept;

    QXVFrequencyAnalyzer& getInput() noexcept { return inputAnalyser; }
    QXVFrequencyAnalyzer& getOutput() noexcept { return outputAnalyser; }

    const float minFrequency, maxFrequency, minDb, maxDb;

private:
    bool feedInputNext = true;
    QXVFrequencyAnalyzer inputAnalyser;
    QXVFrequencyAnalyzer outputAnalyser;
};
