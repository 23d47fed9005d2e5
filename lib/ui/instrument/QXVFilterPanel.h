#pragma once

#include "dsp/filters/QXVDorrelFilter.h"
#include "dsp/filters/QXVLogSpacedCurve.h"
#include "ui/toolkit/QXVComponent.h"
#include "ui/toolkit/QXVSvg.h"
#include "ui/toolkit/QXVXYPad.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class QXVBypassOverlay;
class QXVButton;
class QXVDropdown;
class QXVKnobContainer;
class QXVTessalyNode;

// The live magnitude response of one voice filter with an XY pad for its
// cutoff (x) and resonance (y). It reads only what the synth node publishes:
// the response record of the newest sounding voice and its mix, or, with no
// voice sounding, the display voice (message thread) with the present
// settings. The curve is rebuilt only for a new record, another mix, another
// voice or after a switch; an unchanged frame costs one comparison.
// Message thread.
class QXVFilterPanelResponse : public QXVComponent
{
public:
    static constexpr float minimumFrequency = 6.0f;
    static constexpr float maximumFrequency = 22000.0f;
    static constexpr juce::uint32 curveColour = 0xff8d7aff;

    class XYPad : public QXVXYPad
    {
    public:
        explicit XYPad(QXVProcessorInterface* processorInterface);

        float valueToX(float value) const override;
        float xToValue(float x) const override;
        void drawHandle(juce::Graphics& g, bool hovered, bool dragging) override;
        void parameterMappingChanged(const juce::String& parameterID) override;
        // The axes from the active mappings of cutoff and resonance.
        void updateRanges();
        // Whether x runs on the 6 Hz .. 22 kHz log scale (cutoff in its Hz mapping).
        bool isLogAxis() const noexcept;
    };

    explicit QXVFilterPanelResponse(QXVProcessorInterface* processorInterface);
    ~QXVFilterPanelResponse() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void vBlankCallback(double timestampSeconds) override;

    void setFilterNumber(int number) noexcept { filterNumber = number == 2 ? 2 : 1; }
    int getFilterNumber() const noexcept { return filterNumber; }
    void setInactive(bool shouldBeInactive) noexcept { inactive = shouldBeInactive; }
    bool isInactive() const noexcept { return inactive; }
    void setDirty() noexcept { dirty = true; }
    bool isDirty() const noexcept { return dirty; }

    // One frame's work; the frame callback passes whether the display shows on a window.
    void step(bool showing);

    XYPad& getPad() noexcept { return *pad; }
    const juce::Path& getLeftCurve() const noexcept { return leftCurve; }
    const juce::Path& getRightCurve() const noexcept { return rightCurve; }
    juce::Rectangle<int> getPlotArea() const noexcept { return plotArea; }
    const std::vector<QXVCurvePoint>& getFrequencyTable() const noexcept { return table; }
    std::pair<float, float> getTableDensities() const noexcept { return densities; }
    int getRecomputeCount() const noexcept { return recomputes; }
    // The record and mix the last recompute drew, and the voice (-1: the display voice).
    const QXVDorrelFilterResponse& getDrawnResponse() const noexcept { return drawnResponse; }
    float getDrawnMix() const noexcept { return drawnMix; }
    int getDrawnVoice() const noexcept { return lastVoice; }
    std::uint64_t getDrawnPublication() const noexcept { return drawnPublication; }

    // The plot height fraction (0 top, 1.125 below the bottom) of a level in dB.
    static float levelToHeight(float decibels) noexcept;
    // The dB a magnitude mixed with the dry signal reaches, floored at -100.
    static float mixedLevel(float magnitude, float mix) noexcept;
    // Points per pixel at 6 Hz and at 22 kHz for a model family.
    static std::pair<float, float> densityOf(int family) noexcept;

private:
    void recompute(const QXVDorrelFilterResponse& response, float mix);
    // Filter n's settings from the host parameters' present values and the node's mode.
    QXVDorrelFilterSettings presentSettings(float keyNote) const;

    std::unique_ptr<XYPad> pad;
    juce::Path leftCurve, rightCurve;
    juce::Rectangle<int> plotArea;
    juce::ColourGradient fillGradient;
    QXVTessalyNode* node = nullptr;
    int lastVoice = -2;
    bool dirty = true;
    int filterNumber = 1;
    bool inactive = false;
    std::vector<QXVCurvePoint> table;
    std::pair<float, float> densities{0.0f, 0.0f};

    QXVDorrelFilterResponse drawnResponse;
    std::uint64_t drawnPublication = 0;
    QXVDorrelFilterSettings drawnSettings;
    QXVDorrelFilterSettings appliedSettings;
    float drawnMix = -1.0f;
    bool rightEqualsLeft = true;
    int recomputes = 0;
};

// The panel of voice filter 1 or 2: power, type, the five input sources,
// key track, cutoff, resonance, spread, morph, mix and the live response.
// Size 286 x 191 (192 for filter 2). Message thread.
class QXVFilterPanel : public QXVComponent
{
public:
    static constexpr int synthModule = 52;
    static constexpr juce::uint32 iconOnColour = 0xff8d7aff;
    static constexpr juce::uint32 iconOffColour = 0xff6f788a;
    static constexpr juce::uint32 ownMarkerColour = 0xff8d7aff;
    static constexpr juce::uint32 siblingMarkerColour = 0xffa6aec0;
    static constexpr float offIconAngle = 1.5707964f;
    static constexpr float offAlpha = 0.3f;
    // The source buttons in their order: Grains, Osc A, Osc B, Sub, Sample.
    static constexpr int numSources = 5;

    explicit QXVFilterPanel(QXVProcessorInterface* processorInterface);
    ~QXVFilterPanel() override;

    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    void resized() override;
    void handleMessage(const QXVMessage* message) override;
    // A hidden panel's response runs no frame callback.
    void visibilityChanged() override;

    // Binds every control to filter 1 or 2 and refreshes.
    void setFilterIndex(int filterNumber);
    int getFilterIndex() const noexcept { return filterIndex; }
    void setSiblingPanel(QXVFilterPanel* sibling) noexcept { siblingPanel = sibling; }
    // True while the two filters run in parallel (markers of filter 1 then stay off filter 2).
    bool parallelRouting = false;

    void updateActiveState();
    bool isFilterOn() const;
    // Whether a filter type allows the morph knob.
    static bool typeAllowsMorph(int type) noexcept;
    // The marker rectangles drawn by the last paint, with their colours.
    struct Marker
    {
        juce::Rectangle<int> bounds;
        juce::Colour colour;
    };
    const std::vector<Marker>& getDrawnMarkers() const noexcept { return drawnMarkers; }

    QXVButton& getPowerButton() noexcept { return *powerButton; }
    QXVFilterPanelResponse& getResponse() noexcept { return *response; }
    QXVButton& getSourceButton(int k) noexcept { return *sourceButtons[static_cast<size_t>(k)]; }
    QXVKnobContainer& getMixSlider() noexcept { return *mixSlider; }
    QXVKnobContainer& getCutoffKnob() noexcept { return *cutoffKnob; }
    QXVKnobContainer& getResonanceKnob() noexcept { return *resonanceKnob; }
    QXVKnobContainer& getSpreadKnob() noexcept { return *spreadKnob; }
    QXVKnobContainer& getMorphKnob() noexcept { return *morphKnob; }
    QXVDropdown& getTypeDropdown() noexcept { return *typeDropdown; }
    QXVButton& getKeyTrackButton() noexcept { return *keyTrackButton; }
    QXVBypassOverlay& getBypassOverlay() noexcept { return *bypassOverlay; }
    QXVSvg& getIcon() noexcept { return icon; }
    int getPaintCount() const noexcept { return paintCount; }

private:
    void onPower();
    void onTypeChosen();
    int storedType() const;
    void drawMarkers(juce::Graphics& g, const QXVFilterPanel& from, juce::Colour colour);

    int filterIndex = 1;
    QXVFilterPanel* siblingPanel = nullptr;
    QXVSvg icon;
    std::unique_ptr<QXVButton> powerButton;
    std::unique_ptr<QXVFilterPanelResponse> response;
    std::array<std::unique_ptr<QXVButton>, numSources> sourceButtons;
    std::unique_ptr<QXVKnobContainer> mixSlider;
    std::unique_ptr<QXVKnobContainer> cutoffKnob;
    std::unique_ptr<QXVKnobContainer> resonanceKnob;
    std::unique_ptr<QXVKnobContainer> spreadKnob;
    std::unique_ptr<QXVKnobContainer> morphKnob;
    std::unique_ptr<QXVDropdown> typeDropdown;
    std::unique_ptr<QXVButton> keyTrackButton;
    std::unique_ptr<QXVBypassOverlay> bypassOverlay;
    std::vector<Marker> drawnMarkers;
    int paintCount = 0;

    JUCE_DECLARE_NON_COPYABLE(QXVFilterPanel)
};
