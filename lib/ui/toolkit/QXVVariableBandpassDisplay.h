#pragma once

#include "constants/QXVToolkitColours.h"
#include "dsp/filters/QXVLogSpacedCurve.h"
#include "dsp/filters/QXVMultiFilter.h"
#include "ui/toolkit/QXVXYPad.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QXVVariableBandpass;

// The magnitude response of a two-stage band-pass as a filled curve over a
// logarithmic frequency axis (19 Hz to 22050 Hz) and a level axis from -36 dB
// (bottom) to +12 dB (top), with a pad on top through which the frequency is
// dragged.
//
// The display never reads a running filter: once per frame it copies the
// designs each stage published (QXVMultiFilter::publishResponse) when their
// publication number moved, and repaints once. While the owner renders no
// block its stages publish nothing, and the display takes the designs its
// owner works out from the settings instead (setSettingsDesigns). It writes
// nothing into the filter. Message thread.
class QXVVariableBandpassDisplay : public QXVComponent
{
public:
    static constexpr float lowFrequency = 19.0f;
    static constexpr float highFrequency = 22050.0f;

    // The frequency pad: a three-decade logarithmic x axis between xMin and xMax.
    class XYPad : public QXVXYPad
    {
    public:
        using QXVXYPad::QXVXYPad;
        float valueToX(float value) const override;
        float xToValue(float x) const override;

        // The mappings of a pad of `width` over a..b (shared with other
        // logarithmic displays).
        static float logValueToX(float value, float a, float b, float width) noexcept;
        static float logXToValue(float x, float a, float b, float width) noexcept;
    };

    using Stage = QXVMultiFilter<0, QXVIIRFilter>;

    explicit QXVVariableBandpassDisplay(QXVProcessorInterface* processorInterface);
    ~QXVVariableBandpassDisplay() override;

    // Draws two stages that another owner runs and publishes (a node's
    // feedback filters) instead of `filter`; nothing is drawn while the
    // owner's prepared flag is clear or no flag is given. Null stages clear it.
    void setStages(const Stage* first, const Stage* second, const std::atomic<bool>* ownerPrepared);
    // The owner's designs from its present settings: `count` moves with any
    // change of them, `design` fills both stages' designs (false: none). A
    // frame without a new publication takes them when the count moved and
    // they differ from the ones taken before. Empty functions: none.
    using SettingsCount = std::function<std::uint64_t()>;
    using SettingsDesign = std::function<bool(std::array<QXVIIRResponse, 2>&)>;
    void setSettingsDesigns(SettingsCount count, SettingsDesign design);

    // Fills the curve's path with the vertical gradient, then strokes it.
    virtual void drawResponse(juce::Graphics& g, const juce::Path& path);

    void paint(juce::Graphics& g) override;
    void resized() override;
    void vBlankCallback(double timestampSeconds) override;

    // The y of a magnitude (linear): H + 1 below minimumMagnitude.
    float magnitudeToY(float magnitude) const noexcept;
    const std::vector<QXVCurvePoint>& getCurvePoints() const noexcept { return curvePoints; }
    const juce::Path& getClipOutline() const noexcept { return clipOutline; }

    QXVVariableBandpass* filter = nullptr; // not owned; set by the owning view
    float minimumMagnitude = 0.015848929f; // -36 dB
    std::unique_ptr<XYPad> pad;            // created by the owner
    juce::Colour strokeColour{QXVPalette::bandpassDisplay::stroke};
    float strokeThickness = 1.0f;
    juce::Colour fillTopColour{QXVPalette::bandpassDisplay::fillTop};
    juce::Colour fillBottomColour{QXVPalette::bandpassDisplay::fillBottom};
    float cornerSize = 8.0f;
    bool roundTopLeft = false, roundTopRight = false, roundBottomLeft = false, roundBottomRight = false;

private:
    std::vector<QXVCurvePoint> curvePoints;
    int curveWidth = -1; // the width curvePoints was built for
    juce::Path clipOutline;
    // The stages' designs as last copied, and their publication numbers.
    std::array<QXVIIRResponse, 2> responses{};
    std::array<std::uint64_t, 2> publications{};
    // Whether responses hold designs to draw (and the second stage's), from
    // publications or the settings.
    bool haveDesigns = false, haveSecond = false;
    SettingsCount settingsCount;
    SettingsDesign settingsDesign;
    std::uint64_t designedCount = 0;
    bool designedOnce = false;
    std::array<QXVIIRResponse, 2> designed{};
    const Stage* copiedFrom = nullptr;
    const Stage* firstStage = nullptr;
    const Stage* secondStage = nullptr;
    const std::atomic<bool>* stagesPrepared = nullptr;
    // The two stages to draw (from `filter` or setStages); false when nothing is drawable.
    bool resolveStages(const Stage*& first, const Stage*& second) const noexcept;
    juce::Path responsePath;
};
