#pragma once

#include "dsp/wavetables/QXVClickableWavetable.h"
#include "ui/modulation/QXVClickableWavetableStyle.h"
#include "ui/toolkit/QXVComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

// The settings key of the random button's type for a curve node.
juce::Identifier curveRandomisationTypeKey(int nodeId);

// The editor of a drawn curve: the points over a grid with the playhead,
// selection by lasso, point, segment and selection moves, bending and
// straightening, adding and deleting points, shape stamps in grid columns
// (cursor modes 1..19) and an undo history of up to 100 snapshots. Every
// edit is committed through QXVClickableWavetable::setPoints; the level of
// the moved point goes out on the bus while the mouse moves it.
// A display-only instance (the tool preview) registers nothing and is
// painted by its owner. Message thread.
class QXVClickableWavetableComponent : public QXVComponent,
                                       public juce::SettableTooltipClient,
                                       public QXVClickableWavetable::Listener,
                                       public juce::LassoSource<int>,
                                       public juce::ChangeListener
{
public:
    using Points = QXVClickableWavetable::Points;
    static constexpr int maxUndoSnapshots = 100;

    QXVClickableWavetableComponent(QXVProcessorInterface* processorInterface,
                                   QXVClickableWavetable* wavetable, int modulatorIndex,
                                   bool displayOnly = false);
    ~QXVClickableWavetableComponent() override;

    // Edits that are refused because they would give more points than the curve takes.
    static constexpr int maxPoints = QXVClickableWavetable::maxPoints;

    //==============================================================================
    // The model and the editing state (read and written by the container,
    // the control area and the tool operations).
    QXVClickableWavetable* wavetable = nullptr;
    int modulatorIndex = -1;
    const bool displayOnly;
    std::unique_ptr<QXVClickableWavetableStyleBase> style;
    Points points;
    float pointSize = 6.0f;
    int cursorMode = 0;
    float slopeAmount = 0.0f;
    bool snapToGrid = true;
    bool showGrid = true;
    bool committing = false;
    int hoverKind = 6;
    int hoverIndex = -1;

    struct SelectedSegment
    {
        int startIndex = 0, endIndex = 0;
        juce::Point<float> start, end, control;
    };
    struct SelectedControl
    {
        int index = 0;
        juce::Point<float> control;
    };
    struct DragState
    {
        int dragMode = 7;
        int bendIndex = -1;
        juce::Point<float> bendControlStart;
        juce::Array<SelectedControl> selectedControls;
        int pointIndex = -1;
        juce::Point<float> pointStart;
        int segmentStartIndex = -1, segmentEndIndex = -1;
        juce::Point<float> segmentStartPoint, segmentEndPoint, segmentControl;
        juce::Array<SelectedSegment> selectedSegments;
        int cursorModeAtMouseDown = 0;
    } drag;

    // Indices into points; cleared whenever the points are rebuilt.
    juce::SelectedItemSet<int> selection;
    juce::LassoComponent<int> lasso;
    juce::Array<Points> undoHistory; // newest first
    int undoIndex = 0;
    std::function<void()> onHistoryChanged;
    juce::Point<float> lastDragPosition;
    bool replayingDrag = false;
    // Shift as the present mouse event has it (the snapping rule reads it).
    bool shiftHeld = false;

    //==============================================================================
    void _pushUndoState();
    // Sanitises the points and hands them to the curve; an edit that would
    // exceed maxPoints is refused: the points return to what the curve holds
    // and false is returned.
    bool _commitToWavetable();
    void _sanitisePoints();
    void _removePoints(juce::Array<int> indices);
    void _postBeginCustomModChanges(float y);
    void _postCustomModChanged(float y);
    void _postEndCustomModChanges();

    // Loads the points from the curve (selection cleared).
    void loadPointsFromWavetable();
    // Replaces the points by a flat line at the middle level.
    void resetToDefaultCurve();
    // Undo and redo one step when possible; true when a step was taken.
    bool canUndo() const noexcept { return undoIndex >= 0 && undoIndex < undoHistory.size() - 1; }
    bool canRedo() const noexcept { return undoIndex > 0 && undoIndex <= undoHistory.size(); }
    bool undo();
    bool redo();
    void clearUndoHistory();

    // Screen mapping of the style's drawing area.
    juce::Point<float> toScreen(float x, float y) const noexcept;
    juce::Point<float> toScreen(const QXVClickableWavetableCurve& point) const noexcept
    {
        return toScreen(point.endX, point.endY);
    }
    juce::Point<float> fromScreen(juce::Point<float> screen) const noexcept;
    juce::Point<float> pointAt(int index) const noexcept;
    juce::Point<float> controlAt(int index) const noexcept;
    int horizontalDivisions() const noexcept;
    int verticalDivisions() const noexcept;
    // Whether a drag target snaps: snap on without Shift, or snap off with Shift.
    bool shouldSnap() const noexcept { return snapToGrid != shiftHeld; }
    juce::Point<float> snapToGridLines(juce::Point<float> screen) const noexcept;

    // The playhead point on screen for a phase 0..1.
    juce::Point<float> playheadPosition(float phase) const;
    // The playhead's dot and line as last painted (what a phase move repaints).
    juce::Rectangle<int> playheadArea(float phase) const;

    //==============================================================================
    // Mouse editing.
    int _hitTestPoint(int x, int y) const;
    int _hitTestSegment(int x, int y) const;
    void _movePoint(const juce::MouseEvent& e, int index, juce::Point<float> start);
    void _moveControlWithPoint(const juce::MouseEvent& e, int index, juce::Point<float> controlStart,
                               juce::Point<float> pointStart);

    // Shape stamps into the grid column under a mouse position (pixels).
    std::pair<juce::Point<float>, juce::Point<float>> _findStampCell(juce::Point<float> mouse) const;
    // Removes the cell's points; the inclusive clear gives the control point of
    // the first removed point (none when nothing was removed).
    std::optional<juce::Point<float>> _clearStampCell(juce::Point<float> mouse, bool inclusive);
    float _stampStep(juce::Point<float> mouse);
    float _stampHalfStep(juce::Point<float> mouse, bool variant);
    float _stampSaw(juce::Point<float> mouse, bool variant, float s);
    float _stampSine(juce::Point<float> mouse, bool variant, float s);
    float _stampSmoothStep(juce::Point<float> mouse, bool variant, float s);
    float _stampHalfStepSmoothed(juce::Point<float> mouse, bool variant, float s);
    float _stampTriangle(juce::Point<float> mouse, bool variant, float s);
    float _stampSpeedBump(juce::Point<float> mouse, bool variant, float s);
    float _stampQuarterStepSmoothed(juce::Point<float> mouse, bool variant, float s);
    float _stampSharkFin(juce::Point<float> mouse, bool variant, float s);
    // The stamp of a cursor mode 1..19 at a mouse position; returns its level.
    float stamp(int mode, juce::Point<float> mouse);

    // Replaces the points by a random curve of a shape type 0..11 (the caller
    // sanitises, commits and pushes a snapshot).
    void randomiseCurve(int type);
    // Where the random numbers of the shapes come from (a clock-seeded
    // generator; tests put a seeded one in).
    std::function<juce::Random()> randomSource = [] { return juce::Random(); };

    //==============================================================================
    void paint(juce::Graphics& g) override;
    void resized() override;
    bool keyPressed(const juce::KeyPress& key) override;
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;

    void findLassoItemsInArea(juce::Array<int>& results, const juce::Rectangle<int>& area) override;
    juce::SelectedItemSet<int>& getLassoSelection() override { return selection; }
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;
    void liveWavetableChanged() override;
    void gridDivisionsChanged() override;
    void handleMessage(const QXVMessage* message) override;
    void vBlankCallback(double timestampSeconds) override;

    static juce::String tooltipText();

private:
    void insertSorted(const QXVClickableWavetableCurve& point, bool beforeEqual);
    void straightenSegment(int index);
    void updateFrameCallback();
    float lastPaintedPhase = -1.0f;
    struct Cell
    {
        float x0, x1, w, level;
    };
    Cell normalisedCell(juce::Point<float> mouse) const;
    // What the curve holds: the last committed or loaded points.
    Points committedPoints;
    bool gestureRefused = false;
    bool gestureCommitted = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(QXVClickableWavetableComponent)
};
