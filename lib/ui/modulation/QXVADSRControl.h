#pragma once

#include "managers/modulation/QXVParameter.h"
#include "ui/toolkit/QXVComponent.h"

#include <array>
#include <optional>
#include <set>
#include <vector>

class QXVADSRControl;
class QXVADSRNode;

// A draggable point of the envelope editor (23 x 23, its centre is the point).
class QXVADSRPoint : public juce::Component
{
public:
    static constexpr int size = 23;

    QXVADSRPoint(QXVADSRControl& owner, bool isStartPoint);

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;

    // Under a mouse (not a touch that only rests there) or being dragged.
    bool isHovered() const noexcept { return hovered || dragging; }
    juce::Point<float> centre() const noexcept;

    const bool isStartPoint;

private:
    juce::ComponentDragger dragger;
    QXVADSRControl& owner;
    bool hovered = false, dragging = false;
};

// An invisible handle that bends one segment: dragged up and down, it sets
// the segment's curve; a double click resets it.
class QXVADSRCurveSlider : public juce::Component
{
public:
    explicit QXVADSRCurveSlider(QXVADSRControl& owner);
    ~QXVADSRCurveSlider() override;

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;

    bool isHighlighted() const noexcept { return hovered || pressed; }

    std::function<void()> onDoubleClick;

private:
    juce::ComponentDragger dragger;
    QXVADSRControl& owner;
    bool hovered = false, pressed = false;
};

// The graphical editor of one envelope node: the envelope drawn from the
// node's parameters on a time grid, five draggable points (segment times and
// the sustain level), three invisible curve handles, a marker that follows the
// voice the node publishes, and a readout of the point under the mouse. The
// segment curves have the envelope's own shape, so the picture matches the
// sound. Every edit is a parameter write with a host gesture around each drag.
// It reads the node every frame and repaints only when something drawn moved.
// Message thread.
class QXVADSRControl : public QXVComponent, public QXVParameter::Listener
{
public:
    enum Index
    {
        attack = 0,
        attackCurve,
        hold,
        decay,
        decayCurve,
        sustain,
        release,
        releaseCurve,
        level
    };

    static constexpr float minimumViewSeconds = 0.005f;
    static constexpr float maximumViewSeconds = 140.0f;
    static constexpr int numSyncRates = 31;

    static const juce::Colour gridColour, labelColour, strokeColour, highlightColour, readoutColour,
        readoutTextColour, markerColour;

    explicit QXVADSRControl(QXVProcessorInterface* processorInterface);
    ~QXVADSRControl() override;

    // The edited node (not owned); registers with its parameters. Null unbinds.
    void setNode(QXVADSRNode* node);
    QXVADSRNode* getNode() const noexcept { return node; }

    void updateFromNode(bool force);
    void updateLayout();

    // The position of a dragged point or handle turned into parameter values.
    void componentDragged(juce::Component* moved);
    // Press and release of a point or handle (gestures, drag snapshot).
    void dragStarted(juce::Component* pressed);
    void dragEnded();

    void resized() override;
    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    void vBlankCallback(double timestampSeconds) override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    // Runs the frame callback only while this control and its parents are visible.
    void updateFrameCallback();

    void parameterValueChanged(const juce::String& parameterID) override;

    //==============================================================================
    // What is drawn, for the owner and tests.
    float getViewSeconds() const noexcept { return viewSeconds; }
    bool isSyncMode() const noexcept { return isSynced; }
    const std::array<float, 8>& getDisplayedValues() const noexcept { return displayedValues; }
    std::optional<juce::Point<float>> getMarkerPosition() const noexcept { return marker; }
    juce::Rectangle<int> getPlotArea() const noexcept { return plotArea; }
    int getRepaintCount() const noexcept { return repaintCount; }
    // A time label of the grid as painted: its text, whole in its box. The
    // boxes lie inside the plot, above the points on its bottom line, and are
    // moved clear of any other point they would cover. None in sync mode.
    struct TimeLabel
    {
        juce::String text;
        juce::Rectangle<float> box;
    };
    std::vector<TimeLabel> getTimeLabels() const;
    const juce::Font& getLabelFont() const noexcept { return font; }

    QXVADSRPoint& getStartPoint() noexcept { return startPoint; }
    QXVADSRPoint& getAttackPoint() noexcept { return attackPoint; }
    QXVADSRPoint& getHoldPoint() noexcept { return holdPoint; }
    QXVADSRPoint& getDecayPoint() noexcept { return decayPoint; }
    QXVADSRPoint& getReleasePoint() noexcept { return releasePoint; }
    QXVADSRCurveSlider& getAttackCurveHandle() noexcept { return attackCurveHandle; }
    QXVADSRCurveSlider& getDecayCurveHandle() noexcept { return decayCurveHandle; }
    QXVADSRCurveSlider& getReleaseCurveHandle() noexcept { return releaseCurveHandle; }

    // The node's parameter at a local index, or null.
    QXVParameter* parameterAt(int index) const noexcept;

    //==============================================================================
    // Helpers, also used by the container.
    // Seconds of sync rate number n (0: no time, n: rate n - 1) at a tempo.
    static double rateSeconds(int n, double bpm) noexcept;
    // The rate number (0..30) whose duration is nearest to t seconds, ties to
    // the longer one, 30 when none reaches t.
    static int nearestRateNumber(double seconds, double bpm) noexcept;
    // The grid: the step and every line (time, labelled) of a view length.
    struct GridLine
    {
        float seconds;
        bool labelled;
    };
    static float gridStep(float viewSeconds) noexcept;
    static std::vector<GridLine> gridLines(float viewSeconds);
    static juce::String gridLabel(float seconds);
    // The readout box of a point centred on (cx, cy) in a control of that size.
    static juce::Rectangle<float> readoutBox(float cx, float cy, int width, int height) noexcept;
    // round(value + 1.5e-8), ties to even.
    static int roundCoordinate(double value) noexcept;

private:
    friend class QXVADSRPoint;
    friend class QXVADSRCurveSlider;

    float readViewSeconds();
    void rebuildPaths();
    std::optional<juce::Point<float>> computeMarker() const;
    void writePlain(int index, float plain);
    void writeNormalised(int index, float normalised);
    void beginGesture(int index);
    void endGestures();
    void drawPointReadout(juce::Graphics& g, int index, const QXVADSRPoint& point);
    std::optional<TimeLabel> timeLabelAt(const GridLine& line) const;
    float gridLineX(const GridLine& line) const noexcept;
    float labelRowBottom() const noexcept;
    bool anyHandleHighlighted() const noexcept;
    juce::ValueTree state() const;
    double tempo() const;

    juce::Font font;
    juce::Path clipPath;
    std::optional<juce::Point<float>> marker;
    juce::Rectangle<int> plotArea;
    QXVADSRNode* node = nullptr;
    std::vector<QXVParameter*> listenedParameters;
    std::array<float, 8> displayedValues{0.1f, 0.0f, 0.0f, 0.1f, 0.0f, 1.0f, 0.1f, 0.0f};
    QXVADSRPoint startPoint, attackPoint, holdPoint, decayPoint, releasePoint;
    QXVADSRCurveSlider attackCurveHandle, decayCurveHandle, releaseCurveHandle;
    juce::Path attackPath, holdPath, decayPath, releasePath, fillPath;
    float viewSeconds = 2.0f;
    bool isSynced = false;
    int handleSpan = 0, handleTop = 0, handleBottom = 0;
    juce::Point<float> dragStartCentre, dragCentre;
    std::array<float, 8> dragStartValues{};
    float dragTimeScale = 0.0f;
    std::set<int> openGestures;
    // What the last paint showed, so that a frame with nothing new repaints nothing.
    bool lastHighlight[3]{};
    bool lastHover[5]{};
    int repaintCount = 0;

    JUCE_DECLARE_NON_COPYABLE(QXVADSRControl)
};

// The curved segment from the centre of `from` to the centre of `to`, with
// the envelope's own segment shape.
juce::Path createEnvelopeSegmentPath(juce::Rectangle<int> from, juce::Rectangle<int> to, float curve);
// The envelope's segment shape for a curve in -1..1 at u in 0..1.
float envelopeSegmentShape(float curve, float u) noexcept;
// The point of a path at a horizontal proportion of its bounds.
juce::Point<float> pathPointAtXProportion(const juce::Path& path, float proportion);
