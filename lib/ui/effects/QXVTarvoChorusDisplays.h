#pragma once

#include "nodes/QXVEffectDisplayFeed.h"
#include "nodes/QXVTarvoChorusNode.h"
#include "ui/toolkit/QXVComponent.h"

#include <functional>
#include <vector>

// The chorus's voice display: every voice's present delay as a thin marker
// in two lanes (left above, right below) with a trail that fades to the right,
// as long as the feedback is strong. Reads the node's published view state
// once per paint (one consistent set of voices per frame; while no block
// runs, one built from the settings), never its lock; draws nothing while the
// node is not prepared. Message thread.
class QXVTarvoChorusDisplay : public QXVComponent
{
public:
    // The corner size of a voice's trail and of its marker.
    static constexpr float trailCornerSize = 2.0f;

    explicit QXVTarvoChorusDisplay(QXVProcessorInterface* processorInterface);
    ~QXVTarvoChorusDisplay() override;

    QXVTarvoChorusNode* node = nullptr;

    // The x of a voice at delay d (seconds) on a display of width w.
    static float voiceX(float delaySeconds, float width, float maximumDelay, float depth) noexcept;
    // The trail opacity of n voices.
    static float trailAlphaFor(int voiceCount) noexcept;
    // Voice i of n in a mode (1 smooth, else glass), from the display's gradients.
    juce::Colour voiceColour(int voice, int voiceCount, int mode) const;

    float getTrailAlpha() const noexcept { return trailAlpha; }
    int getPaintCount() const noexcept { return paints; }
    int getDrawnVoices() const noexcept { return drawnVoices; }
    const juce::ColourGradient& getSmoothGradient() const noexcept { return smoothGradient; }
    const juce::ColourGradient& getGlassGradient() const noexcept { return glassGradient; }

    void resized() override;
    void paint(juce::Graphics& g) override;
    void vBlankCallback(double timestampSeconds) override;

    // One voice's trail and marker; the caller has clipped to the outline.
    void _drawVoice(juce::Graphics& g, float delaySeconds, int lane, int voiceIndex);

private:
    juce::Path clipOutline;
    float trailAlpha = 0.0f;
    juce::ColourGradient smoothGradient, glassGradient;
    QXVTarvoChorusNode::ViewState state;
    QXVEffectDisplayFeed<QXVTarvoChorusNode::ViewState> displayFeed;
    int paints = 0;
    int drawnVoices = 0;

    JUCE_DECLARE_NON_COPYABLE(QXVTarvoChorusDisplay)
};

// The chorus's small filter picture: the magnitude of its high-pass and
// low-pass pair from 20 Hz to 20 kHz (0 dB a quarter down, +12 dB at the top,
// -36 dB at the bottom) and, in Multi-Band mode, the complementary curve of
// what passes around the chorus. It recomputes only when one of the node's
// change flags was set (taken by exchange before the recompute, so a change
// landing meanwhile is drawn on the next frame), the filter part of the view
// state changed (while no block runs, the state is built from the settings)
// or it has no curve yet. An unprepared node keeps the last curves. Message
// thread.
class QXVTarvoChorusFilterGraphic : public QXVComponent
{
public:
    explicit QXVTarvoChorusFilterGraphic(QXVProcessorInterface* processorInterface);
    ~QXVTarvoChorusFilterGraphic() override;

    QXVTarvoChorusNode* node = nullptr;
    bool multiBandMode = true;

    // The y of a linear magnitude on a graphic of height h.
    static float magnitudeToY(float magnitude, float height) noexcept;

    // One frame's work (the frame callback while shown).
    void step();
    // Test hook: runs right after the change flags were taken.
    std::function<void()> afterFlagsTaken;

    const juce::Path& getBandCurve() const noexcept { return bandCurve; }
    const juce::Path& getRestCurve() const noexcept { return restCurve; }
    const std::vector<float>& getFrequencies() const noexcept { return frequencies; }
    const std::vector<float>& getMagnitudes() const noexcept { return magnitudes; }
    int getRecomputeCount() const noexcept { return recomputes; }

    void resized() override;
    void paint(juce::Graphics&) override {}
    void paintOverChildren(juce::Graphics& g) override;
    void vBlankCallback(double timestampSeconds) override;

    // Recomputes both curves from the latest view state.
    void recompute();

private:
    // The filter part of two view states is the same.
    static bool sameFilters(const QXVTarvoChorusNode::ViewState& a,
                            const QXVTarvoChorusNode::ViewState& b) noexcept;

    QXVEffectDisplayFeed<QXVTarvoChorusNode::ViewState> displayFeed;
    QXVTarvoChorusNode::ViewState drawn{};
    juce::Path outline, bandCurve, restCurve;
    std::vector<float> frequencies, magnitudes;
    int recomputes = 0;

    JUCE_DECLARE_NON_COPYABLE(QXVTarvoChorusFilterGraphic)
};
