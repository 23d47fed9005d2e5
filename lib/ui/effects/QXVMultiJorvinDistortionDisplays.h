#pragma once

#include "dsp/effects/tone/QXVDynamics.h"
#include "dsp/effects/tone/QXVMultiJorvinDistortion.h"
#include "nodes/QXVEffectDisplayFeed.h"
#include "nodes/QXVMultiJorvinDistortionNode.h"
#include "ui/effects/QXVEffectDragHandle.h"
#include "ui/toolkit/QXVComponent.h"

#include <functional>
#include <memory>

class QXVButton;
class QXVMultiJorvinDistortion_MBWidget;
class QXVXYPad;

// The axes of the distortion's band editor.
namespace QXVDistortionBandAxes
{
// x of a frequency (clamped to low..high first) over a width, truncated.
int frequencyToX(float frequency, float low, float high, int width) noexcept;
float xToFrequency(float x, int width) noexcept;
// y of a gain (-24 dB at the bottom, +12 at the top), truncated; and back from a centre y.
int gainToY(float gain, int height) noexcept;
float yToGain(int centreY, int height) noexcept;
// "160 Hz", "2.50 kHz", "12.0 kHz".
juce::String formatCrossoverFrequency(float frequency);
// "0.0 dB", "-∞ dB" at -24 or below.
juce::String formatGain(float gain);
// The distortion's texts (family names, the band readout): the interface face at 14, kerning 0.02.
const juce::Font& textFont();
} // namespace QXVDistortionBandAxes

// An invisible strip of the band editor (a crossover or a band gain); the
// editor draws for it.
class QXVMultiJorvinDistortion_MBWidgetHandle : public QXVEffectDragHandle
{
public:
    QXVMultiJorvinDistortion_MBWidgetHandle(QXVMultiJorvinDistortion_MBWidget& owner, bool crossover,
                                            int index);

    // Whether a pressed mouse, or any touch or pen, is on the handle.
    bool isHeld() const;

    QXVMultiJorvinDistortion_MBWidget& owner;
    const bool isCrossover;
    const int index; // 1 or 2 for a crossover, 1 to 3 for a gain

private:
    void hoverStarted() override;
    void hoverEnded() override;
    void dragStarted() override;
    void draggedTo() override;
    void dragEnded() override;
};

using QXVMultiJorvinDistortion_MBWidgetCrossoverHandle = QXVMultiJorvinDistortion_MBWidgetHandle;
using QXVMultiJorvinDistortion_MBWidgetGainHandle = QXVMultiJorvinDistortion_MBWidgetHandle;

// The three-band editor of the distortion: two crossover strips on a
// logarithmic axis (20 Hz .. 20 kHz) and three gain strips (-24 .. +12 dB),
// over the node's output spectrum. Edits are plain property writes on the
// node's state; values are read through the node's cached state, with the
// crossovers taken as (lower, higher) as the node takes them. Message thread.
class QXVMultiJorvinDistortion_MBWidget : public QXVComponent
{
public:
    QXVMultiJorvinDistortion_MBWidget(QXVProcessorInterface* processorInterface, int moduleNumber);
    ~QXVMultiJorvinDistortion_MBWidget() override;

    void updateLayout();
    void showReadout(const juce::Component* handle);
    void hideReadout();

    void crossoverDragged(QXVMultiJorvinDistortion_MBWidgetHandle& handle);
    void gainDragged(QXVMultiJorvinDistortion_MBWidgetHandle& handle);

    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    void resized() override;
    void vBlankCallback(double timestampSeconds) override;

    // Values as the node reads them.
    float getCrossover(int index) const;
    float getGain(int index) const;
    bool isMultiBandActive() const noexcept { return multiBandActive; }
    void writeProperty(const char* name, const juce::var& value);

    std::unique_ptr<QXVMultiJorvinDistortion_MBWidgetHandle> crossoverHandle1, crossoverHandle2;
    std::unique_ptr<QXVMultiJorvinDistortion_MBWidgetHandle> gainHandle1, gainHandle2, gainHandle3;
    bool readoutVisible = false;
    juce::String readoutText;
    int getPaintCount() const noexcept { return paints; }

private:
    QXVMultiJorvinDistortionNode* distortionNode = nullptr;
    const int moduleNumber;
    bool multiBandActive = false;
    juce::Path outline;
    long long drawnHops = -1;
    int paints = 0;

    JUCE_DECLARE_NON_COPYABLE(QXVMultiJorvinDistortion_MBWidget)
};

// The single-cycle picture: one sine cycle (one sample per pixel) through a
// chain of the view's own built from the node's display record (drive,
// squash, the stages from cleared states, auto gain): its blocks' record, or
// one built from the settings while no block runs, with the node's
// live oscilloscope trace on top and the blend line that the pad beneath it
// drags. Nothing of the node's running objects is read or touched. It
// repaints only when the record, the trace, the blend or the hover changed.
// Message thread.
class QXVMultiJorvinSingleCycleDisplay : public QXVComponent
{
public:
    QXVMultiJorvinSingleCycleDisplay(QXVProcessorInterface* processorInterface, int moduleNumber);
    ~QXVMultiJorvinSingleCycleDisplay() override;

    void paintOverChildren(juce::Graphics& g) override;
    void resized() override;
    void vBlankCallback(double timestampSeconds) override;

    // Runs the reference cycle through the chain of the record into processedCycle.
    void evaluate(const QXVMultiJorvinDistortionNode::DisplayRecord& record);
    // The number of the record drawn last in the display feed (0: none yet, the plain sine).
    std::uint64_t getDrawnPublication() const noexcept { return drawnPublication; }
    const juce::AudioBuffer<float>& getProcessedCycle() const noexcept { return processedCycle; }
    // The blend line's y for the present BlendPosition.
    float blendLineY() const;
    int getPaintCount() const noexcept { return paints; }

    std::unique_ptr<QXVXYPad> blendPad;

private:
    // Takes the node's newest record into the feed.
    void pollFeed();

    QXVMultiJorvinDistortionNode* distortionNode = nullptr;
    juce::Path outline;
    juce::AudioBuffer<float> referenceCycle, processedCycle;
    QXVMultiJorvinDistortion chain;
    QXVDynamicsHQ squash;
    QXVEffectDisplayFeed<QXVMultiJorvinDistortionNode::DisplayRecord> displayFeed;
    std::uint64_t drawnPublication = 0;
    long long drawnScopePoints = -1;
    float drawnBlend = -2.0f;
    bool drawnHover = false;
    bool everDrawn = false;
    int paints = 0;
};

// The multiband page: three tabs (power, "Solo", "Refilter") above the band editor.
class QXVMultiJorvinMultiBandDisplay : public QXVComponent
{
public:
    QXVMultiJorvinMultiBandDisplay(QXVProcessorInterface* processorInterface, int moduleNumber);
    ~QXVMultiJorvinMultiBandDisplay() override;

    void resized() override;
    void handleMessage(const QXVMessage* message) override;

    std::unique_ptr<QXVMultiJorvinDistortion_MBWidget> widget;
    std::unique_ptr<QXVButton> multiBandPowerButton, soloButton, refilterButton;
};
