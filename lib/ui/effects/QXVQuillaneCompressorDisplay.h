#pragma once

#include "constants/QXVViewColours.h"
#include "dsp/effects/tone/QXVMultiBandBank.h"
#include "nodes/QXVEffectDisplayFeed.h"
#include "nodes/QXVQuillaneCompressorNode.h"
#include "ui/effects/QXVQuillaneCompressorWidget.h"

#include <array>
#include <memory>
#include <vector>

// The compressor view's graph: over a level and frequency grid (rendered once
// at four times the size), the node's input and output spectra, its gain
// curve over frequency relaxing to the resting response when the input is
// quiet, and each band column's threshold lines, ratio marks and hover, bypass
// and solo states. It owns the band widget, which lies over it and takes all
// clicks, and remembers the crossovers of each band count.
//
// It draws only what the node publishes per block (its view state, the band
// splitter's published designs, the analysers and meters) and the cached
// state and parameters, polled once per frame; while the slot renders no
// block, the view state built from the settings and the split designed from
// its crossovers on a bank of its own. It repaints only when something drawn
// has changed. Message thread.
class QXVQuillaneCompressorDisplay : public QXVComponent
{
public:
    QXVQuillaneCompressorDisplay(QXVProcessorInterface* processorInterface, int moduleNumber);
    ~QXVQuillaneCompressorDisplay() override;

    // The band count changed to count + 1 bands: the present crossovers go
    // into the memory of the count in use; with apply, the remembered set of
    // the new count is written back.
    void setCrossoverCount(int count, bool apply);
    void _resetCrossoverMemory();
    const std::vector<float>& getRememberedCrossovers(int count) const
    {
        return memory[static_cast<size_t>(count)];
    }
    int getRememberedCount() const noexcept { return rememberedCount; }

    void paint(juce::Graphics& g) override;
    void resized() override;
    void vBlankCallback(double timestampSeconds) override;
    void handleMessage(const QXVMessage* message) override;

    QXVQuillaneCompressorWidget& getWidget() noexcept { return *widget; }
    float getEnvelope() const noexcept { return envelope; }
    // The two curves' y per column as last painted (empty before a paint with a prepared node).
    const std::vector<float>& getCurveY(int channel) const { return channel == 0 ? curveLeft : curveRight; }
    const juce::Image& getGridImage() const noexcept { return gridImage; }
    int getGridBuilds() const noexcept { return gridBuilds; }
    int getPaintCount() const noexcept { return paints; }
    // The frequency of pixel column x (as the curve uses it).
    float frequencyAt(int x) const;

    static constexpr juce::uint32 leftCurveColour = QXVPalette::compressor::leftCurve;
    static constexpr juce::uint32 rightCurveColour = QXVPalette::compressor::rightCurve;

private:
    // What a paint draws, kept to tell whether the next frame needs one.
    struct DrawnInputs
    {
        QXVQuillaneCompressorNode::ViewState view;
        std::array<QXVCompressorBandReading, 6> bands;
        std::array<float, 5> crossovers{};
        int crossoverCount = 0;
        long long inputHops = 0, outputHops = 0;
        bool prepared = false;
        std::uint64_t hoverMask = 0;
    };
    DrawnInputs collectInputs() const;
    std::uint64_t hoverMask() const;

    void buildGrid();
    void drawLevelLabel(juce::Graphics& g, int index, float scale) const;
    void drawGainCurves(juce::Graphics& g, const QXVQuillaneCompressorNode::ViewState& view);
    void drawBandOverlay(juce::Graphics& g, int band, const QXVCompressorBandReading& reading);
    float levelEnvelopeTarget() const;

    QXVQuillaneCompressorNode* node = nullptr;
    const int moduleNumber;
    std::unique_ptr<QXVQuillaneCompressorWidget> widget;
    juce::Path outline;
    bool gridDirty = true;
    juce::Image gridImage;
    juce::Image scaledGrid;
    float scaledGridScale = 0.0f;
    int gridBuilds = 0;
    float envelope = 0.0f;
    std::vector<float> frequencies;
    std::vector<float> curveLeft, curveRight;
    std::array<std::vector<float>, 6> memory;
    int rememberedCount = 0;
    QXVBandSplitResponse response;
    QXVEffectDisplayFeed<QXVQuillaneCompressorNode::ViewState> displayFeed;
    // The split of a view state built from the settings, designed here.
    std::unique_ptr<QXVMultiBandBank> scratchBank;
    float scratchRate = 0.0f;
    void designResponse(const QXVQuillaneCompressorNode::ViewState& view);
    void pollFeed();
    DrawnInputs drawn;
    bool drawnValid = false;
    int paints = 0;

    JUCE_DECLARE_NON_COPYABLE(QXVQuillaneCompressorDisplay)
};
