#pragma once

#include "graph/QXVProcessorNodeBase.h"
#include "ui/toolkit/QXVComponent.h"

#include <atomic>
#include <deque>

// The scrolling picture of an effect's LFO: on every frame it takes the values
// the node's audio thread wrote into its first two level histories since the
// last frame, one per pixel column, and draws them as two traces (the LFO's
// two outputs), each a thin line over a fading fill, clipped to a rounded
// outline. It computes no shape and reads nothing else of the node. Frames
// without new values repaint nothing. Message thread.
class QXVEffectMorphingLFODisplay : public QXVComponent
{
public:
    static constexpr float cornerRadius = 14.95f;
    static const juce::Colour strokeA, fillColourA, strokeB, fillColourB;

    explicit QXVEffectMorphingLFODisplay(QXVProcessorInterface* processorInterface);
    ~QXVEffectMorphingLFODisplay() override;

    // The node whose histories are shown; a change starts both traces afresh
    // on the resting line.
    void setModuleNumber(int module);
    int getModuleNumber() const noexcept { return moduleNumber; }

    // Takes what the node delivered since the last call into the two traces;
    // returns how many columns moved. The frame callback calls it.
    int takeNewValues();

    // The y of a value in [0, 1] (outside values are held to it).
    float valueToY(float value) const noexcept;
    float getRestY() const noexcept { return restY; }
    // The traces' y per column, oldest first.
    const std::deque<float>& getTraceA() const noexcept { return valuesA; }
    const std::deque<float>& getTraceB() const noexcept { return valuesB; }
    const juce::ColourGradient& getFillA() const noexcept { return fillA; }
    const juce::ColourGradient& getFillB() const noexcept { return fillB; }
    int getPaintCount() const noexcept { return paintCount; }
    // Displays alive in the process.
    static int getNumInstances() noexcept { return numInstances.load(); }

    void resized() override;
    void paint(juce::Graphics& g) override;
    void vBlankCallback(double timestampSeconds) override;

private:
    void resetTraces();
    void buildTrace(juce::Path& path, const std::deque<float>& values) const;

    int moduleNumber = -1;
    juce::Path clipOutline, tracePathA, tracePathB, strokePath;
    juce::ColourGradient fillA, fillB;
    int left = 0, top = 0, columns = 0, plotHeight = 0;
    std::deque<float> valuesA, valuesB;
    float restY = -1000.0f;
    QXVLevelHistory::Reader readerA, readerB;
    int paintCount = 0;
    static std::atomic<int> numInstances;

    JUCE_DECLARE_NON_COPYABLE(QXVEffectMorphingLFODisplay)
};
