#pragma once

#include "dsp/analysis/QXVFrequencyAnalyzer.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

#include <array>
#include <atomic>
#include <vector>

namespace juce
{
class Component;
}

// A steady waveform of a node's stereo output. The audio side reduces the
// signal to points and queues whole frames, each starting at a rising zero
// crossing, in a lock-free ring; the viewer's paint takes the oldest complete
// frame, mixes it to mono and turns it into a path of thin line segments.
// Capture runs only while at least one viewer shows the scope.
//
// All storage is allocated at construction for the frame length of 192 kHz,
// so prepare (any thread but the audio callback) only changes lengths, and a
// reader never sees memory go away. prepare waits for a push or a read in
// progress to end (neither waits for anything).
class QXVOscilloscope
{
public:
    static constexpr int baseFrameLength = 2048; // points per frame at 44.1 kHz
    static constexpr int maxFrameLength = 8916;  // at 192 kHz; higher rates keep it
    static constexpr int framesInRing = 4;
    static constexpr int samplesPerPoint = 1;

    QXVOscilloscope();

    // Frame length (int)(2048 x rate / 44100), the ring emptied.
    void prepare(double sampleRate);

    // Audio thread: nothing unless a viewer shows the scope and prepare ran.
    void pushSamples(const float* left, const float* right, int numSamples) noexcept;

    // Message thread, on each frame callback of a viewer. Showing again after
    // nobody showed the scope clears the ring first. A hidden viewer leaves the list.
    void setViewerActive(juce::Component* viewer, bool showing);
    void removeViewer(juce::Component* viewer) { setViewerActive(viewer, false); }

    // Message thread, from the viewer's paint with (0, 0, width, height): the
    // oldest whole frame becomes `path`. Without a whole frame, or for an area
    // wider than the frame has points, the path keeps its last waveform.
    void readSamples(juce::Rectangle<int> area);

    double getSampleRate() const noexcept { return static_cast<double>(sampleRate.load()); }
    int getFrameLength() const noexcept { return frameLength.load(std::memory_order_acquire); }
    int getRingCapacity() const noexcept { return framesInRing * getFrameLength(); }
    int getNumReady() const noexcept;
    bool isViewerActive() const noexcept { return viewerActive.load(std::memory_order_acquire); }
    int getNumViewers() const noexcept { return static_cast<int>(viewers.size()); }
    // Points written since construction (test hook).
    long long getNumPointsWritten() const noexcept { return pointsWritten.load(std::memory_order_acquire); }
    // The (x, y) of each segment end of the last read (test hook).
    const std::vector<juce::Point<float>>& getLastPoints() const noexcept { return points; }
    // Whether the ring exists (made with the first viewer).
    bool hasBuffers() const noexcept { return ring.getNumSamples() > 0; }

    juce::Path path;
    std::atomic<float> displayGain{1.0f};
    int segmentsPerPixel = 1;

private:
    void clearRing() noexcept;

    std::atomic<int> sampleRate{0};
    std::atomic<int> frameLength{0};
    std::atomic<bool> viewerActive{false};
    std::vector<juce::Component*> viewers;

    // The ring: positions in points, modulo framesInRing x frameLength.
    std::atomic<int> readPosition{0};
    std::atomic<int> writePosition{0};
    juce::AudioBuffer<float> ring;
    std::vector<float> frame;
    std::array<float, 2 * samplesPerPoint> accumulator{};
    int accumulatedCount = 0;
    int positionInFrame = 0; // the write position modulo the frame length
    std::array<float, 2> triggerHistory{};
    QXVFeedGate gate;
    std::atomic<long long> pointsWritten{0};
    std::vector<juce::Point<float>> points;
};
