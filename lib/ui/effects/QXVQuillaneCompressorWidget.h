#pragma once

#include "nodes/QXVQuillaneCompressorNode.h"
#include "ui/effects/QXVEffectDragHandle.h"
#include "ui/toolkit/QXVComponent.h"

#include <array>
#include <functional>
#include <memory>

class QXVButton;
class QXVQuillaneCompressorWidget;
class QXVQuillaneCompressorWidgetBandContainer;

// The axes that the compressor's band widget and its display share.
namespace QXVCompressorAxes
{
// Level: +42 dB at the top edge, -78 dB at the bottom.
float levelToY(float decibels, float height) noexcept;
float yToLevel(float y, float height) noexcept;
// Frequency: a logarithmic position 0..1 from 20 Hz to 22 kHz, and back.
float frequencyToPosition(float frequency) noexcept;
float positionToFrequency(float position) noexcept;
// Ratio 1..64 onto 0..1 (skew 0.3) and back.
float ratioToNormalised(float ratio) noexcept;
float normalisedToRatio(float normalised) noexcept;
// The default crossovers of a crossover count (n = 1..5; index beyond the row: 650 Hz).
float defaultCrossover(int numberOfCrossovers, int index) noexcept;
// "Crossover: 2.50 kHz" without the prefix, and the ratio text "4.00 : 1".
juce::String frequencyText(float frequency);
juce::String ratioText(float ratio);
} // namespace QXVCompressorAxes

// One band's values as the band update sees them, read from the node's
// cached state and the slot's parameters (any thread may read; the widget
// and the display read on the message thread).
struct QXVCompressorBandReading
{
    QXVQuillaneCompressorNode::BandSource stored;
    QXVQuillaneCompressorNode::EffectiveBand effective;
    bool bypass = false;
    bool solo = false;
};

// A crossover between bands i and i + 1: a 10-pixel grip across the full height.
class QXVQuillaneCompressorWidgetCrossoverHandle : public QXVEffectDragHandle,
                                                   public juce::SettableTooltipClient
{
public:
    QXVQuillaneCompressorWidgetCrossoverHandle(QXVQuillaneCompressorWidget& widget, int index);

    void paint(juce::Graphics& g) override;

    const int index;

private:
    void hoverStarted() override;
    void hoverEnded() override;
    void dragStarted() override;
    void draggedTo() override;

    QXVQuillaneCompressorWidget& widget;
};

// An invisible drag region of a band: a threshold strip or a ratio area.
class QXVQuillaneCompressorWidgetBandHandle : public QXVComponent, public juce::SettableTooltipClient
{
public:
    enum Kind
    {
        DownwardThreshold,
        UpwardThreshold,
        BothThresholds,
        DownwardRatio,
        UpwardRatio
    };

    QXVQuillaneCompressorWidgetBandHandle(QXVQuillaneCompressorWidget& widget,
                                          QXVQuillaneCompressorWidgetBandContainer& band, Kind kind);

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;

    bool isThreshold() const noexcept { return kind <= BothThresholds; }

    std::function<void()> onReset;
    const Kind kind;
    float value = 0.0f; // a y in the band column, or a ratio's 0..1
    float dragStartValue = 0.0f;
    float dragSpeed = 0.5f;
    float dragDelta = 0.0f;

private:
    QXVQuillaneCompressorWidget& widget;
    QXVQuillaneCompressorWidgetBandContainer& band;
};

// The output-gain point of a band (30 x 30).
class QXVQuillaneCompressorWidgetBandPoint : public QXVComponent, public juce::SettableTooltipClient
{
public:
    QXVQuillaneCompressorWidgetBandPoint(QXVQuillaneCompressorWidget& widget,
                                         QXVQuillaneCompressorWidgetBandContainer& band);

    void paint(juce::Graphics& g) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;

    std::function<void()> onReset;
    float y = 0.0f;
    float dragStartY = 0.0f;
    float dragSpeed = 0.5f;

private:
    QXVQuillaneCompressorWidget& widget;
    QXVQuillaneCompressorWidgetBandContainer& band;
};

// One band column: its five drag regions, its output point and its bypass
// and solo buttons (shown only while the mouse is in the column).
class QXVQuillaneCompressorWidgetBandContainer : public QXVComponent
{
public:
    QXVQuillaneCompressorWidgetBandContainer(QXVQuillaneCompressorWidget& widget, int bandIndex);
    ~QXVQuillaneCompressorWidgetBandContainer() override;

    // Places the handles and the point from the band's effective values.
    void updateLayout();
    bool isBypassed() const;
    // Shows the buttons while the mouse is over or dragging in the column.
    void updateButtonVisibility();

    void mouseDown(const juce::MouseEvent& e) override;
    void resized() override;
    void vBlankCallback(double timestampSeconds) override;

    QXVQuillaneCompressorWidgetBandHandle&
    getHandle(QXVQuillaneCompressorWidgetBandHandle::Kind kind) noexcept
    {
        return *handles[static_cast<size_t>(kind)];
    }

    const int band;
    std::unique_ptr<QXVButton> bypassButton, soloButton;
    std::array<std::unique_ptr<QXVQuillaneCompressorWidgetBandHandle>, 5> handles;
    std::unique_ptr<QXVQuillaneCompressorWidgetBandPoint> point;

private:
    QXVQuillaneCompressorWidget& widget;
};

// The interactive layer of the compressor display: one to six band columns
// divided by up to five crossover handles on a logarithmic frequency axis.
// Each edit writes the node's state properties on the message thread; the
// node's cached values follow at once and its own band update applies them
// at the next block start. The handles are placed from effective values the
// widget computes itself with the node's pure band rule, so they move at
// once and nothing here touches the running bands. Message thread.
class QXVQuillaneCompressorWidget : public QXVComponent
{
public:
    QXVQuillaneCompressorWidget(QXVProcessorInterface* processorInterface, int moduleNumber);
    ~QXVQuillaneCompressorWidget() override;

    void updateLayout();
    void showReadout(juce::Component* component);
    void hideReadout();
    void applyBandHandle(QXVQuillaneCompressorWidgetBandHandle& handle);
    void _spreadCrossovers(int crossover, float frequency);
    void _setBandRatio(float normalised, int band, bool downward);

    void mouseDown(const juce::MouseEvent& e) override;
    void paintOverChildren(juce::Graphics& g) override;
    void resized() override;

    // Values as the node's band update reads them.
    int getNumberOfCrossovers() const;
    float getCrossover(int index) const;
    QXVCompressorBandReading readBand(int band) const;
    // A parameter of the node's list, as its real value (0 when missing).
    float parameterValue(int row) const;

    // Plain property writes on the node's state (no undo).
    void writeProperty(const juce::String& name, int index, const juce::var& value);
    void writeCrossover(int index, float frequency);

    QXVQuillaneCompressorNode* getNode() const noexcept { return node; }
    int getModuleNumber() const noexcept { return moduleNumber; }
    QXVQuillaneCompressorWidgetCrossoverHandle& getCrossoverHandle(int i) noexcept
    {
        return *crossoverHandles[static_cast<size_t>(i)];
    }
    QXVQuillaneCompressorWidgetBandContainer& getBand(int k) noexcept
    {
        return *bands[static_cast<size_t>(k)];
    }
    bool isReadoutVisible() const noexcept { return readoutVisible; }
    const juce::String& getReadoutText() const noexcept { return readoutText; }
    // The readout tab's width for a text.
    static int readoutWidth(const juce::String& text);

    static constexpr juce::uint32 readoutFill = 0xffe4e4eb;
    static constexpr juce::uint32 readoutTextColour = 0xff282c33;

private:
    QXVQuillaneCompressorNode* node = nullptr;
    const int moduleNumber;
    std::array<std::unique_ptr<QXVQuillaneCompressorWidgetBandContainer>, 6> bands;
    std::array<std::unique_ptr<QXVQuillaneCompressorWidgetCrossoverHandle>, 5> crossoverHandles;
    bool readoutVisible = false;
    juce::String readoutText;

    JUCE_DECLARE_NON_COPYABLE(QXVQuillaneCompressorWidget)
};
