#pragma once

#include "dsp/effects/tone/QXVVelkorEQ.h"
#include "nodes/QXVEffectDisplayFeed.h"
#include "nodes/QXVVelkorEQNode.h"
#include "ui/toolkit/QXVComponent.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <complex>
#include <memory>
#include <optional>
#include <vector>

class QXVVelkorEQComponent;
class QXVVelkorEQ_UIControlBar;
class QXVVelkorEQ_UIPath;
class QXVVelkorEQView;
class QXVParameter;

// One filter as the EQ node stores it (normalised positions, linear Q).
using QXVVelkorEQ_FilterRecord = QXVVelkorEQ::PointGroup;

// The axes of the EQ graph: x over the width is 10 Hz .. 22 kHz on a
// 1000^t curve, y over the height is +R .. -R dB.
namespace QXVVelkorEQAxes
{
constexpr std::array<float, 3> gainScaleRanges{6.0f, 18.0f, 36.0f};
// The Q the editor offers in dB.
constexpr float minimumQDb = -36.0f;
constexpr float maximumQDb = 36.0f;
float rangeOf(int yScaleIndex) noexcept;
float frequencyAt(float x, float width) noexcept;
float xOfFrequency(float frequency, float width) noexcept;
float gainAt(float y, float height, float range) noexcept;
float yOfGain(float gain, float height, float range) noexcept;
// Low Pass, Band Pass, High Pass, Notch and the types past High Shelf: their
// vertical position is a Q, not a gain.
bool isQAxisType(int filterType) noexcept;
} // namespace QXVVelkorEQAxes

// The colour of filter i: six palette colours, brightened once per full
// cycle; transparent for -1.
juce::Colour getFilterColour(int index);
juce::Colour brightenedFilterColour(juce::Colour c);
juce::Colour darkenedFilterColour(juce::Colour c);

//==============================================================================
// A point of a filter on the graph: a 40 x 40 component whose centre is the
// point, showing a 13 x 13 disc. A press inside the ring zone (the disc grown
// by 4.5) starts a move drag, or with Ctrl or the right button a Q drag.
class QXVVelkorEQ_UIPointBase : public QXVComponent, public juce::SettableTooltipClient
{
public:
    QXVVelkorEQ_UIPointBase(QXVProcessorInterface* processorInterface, QXVVelkorEQ_UIPath& path,
                            QXVVelkorEQComponent& editor);
    ~QXVVelkorEQ_UIPointBase() override;

    virtual bool isFilterPoint() const noexcept = 0;

    juce::Rectangle<float> getRingZone() const noexcept;
    bool isInRingZone(juce::Point<float> local) const noexcept;
    // The component's centre in editor pixels (bounds position plus half its size).
    juce::Point<int> getComponentCentre() const noexcept;
    // Centres the component at the position (to the nearest integer).
    void centreAt(juce::Point<float> editorPosition);
    void updateMouseCursor();

    void mouseMove(const juce::MouseEvent&) override { updateMouseCursor(); }
    void mouseEnter(const juce::MouseEvent&) override { updateMouseCursor(); }
    void mouseExit(const juce::MouseEvent&) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void resized() override;

    // Ends a press's gesture at once (the point menu opens): drag flags cleared.
    void endGesture() noexcept;
    bool isMouseInRing() const;

    juce::Path shape;
    juce::Rectangle<float> ringBounds;
    bool moveDragActive = false;
    juce::Point<float> position;
    float qDragStartDb = 0.0f;
    int qDragStartY = 0;
    bool qDragActive = false;
    juce::ComponentDragger dragger;
    QXVVelkorEQ_UIPath* ownerPath = nullptr;
    QXVVelkorEQComponent* editor = nullptr;

protected:
    bool pressStarted = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE(QXVVelkorEQ_UIPointBase)
};

// A morph point: one knot of a filter's morph path.
class QXVVelkorEQ_UIPathPoint : public QXVVelkorEQ_UIPointBase
{
public:
    QXVVelkorEQ_UIPathPoint(QXVProcessorInterface* processorInterface, QXVVelkorEQ_UIPath& path,
                            QXVVelkorEQComponent& editor);

    bool isFilterPoint() const noexcept override { return false; }
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;

    bool incomingStraight = true;
    bool outgoingStraight = true;
    juce::Point<float> controlPoint;
    juce::Point<float> relativePosition;
    juce::Point<float> relativeControlPoint;
    // The gain a gain-scale change placed this point for, while it stays on the
    // pixel that change gave it: the next change starts from that gain, so a
    // run of changes never adds up their rounding to whole pixels.
    float scaleChangeGain = 0.0f;
    std::optional<juce::Point<int>> scaleChangeCentre;
};

// The filter point: where the filter works, at the fraction Morph of its path.
class QXVVelkorEQ_UIMorphPoint : public QXVVelkorEQ_UIPointBase
{
public:
    QXVVelkorEQ_UIMorphPoint(QXVProcessorInterface* processorInterface, QXVVelkorEQ_UIPath& path,
                             QXVVelkorEQComponent& editor);

    bool isFilterPoint() const noexcept override { return true; }
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    bool hitTest(int x, int y) override;
    void paint(juce::Graphics& g) override;

    juce::StringArray routingLabels{"L", "R", "", "M", "S"};
};

//==============================================================================
// One filter of the editor: type, routing, Q in dB and its morph path of
// quadratic segments. Listens to every mouse event of the editor and its
// children (segment drags, straightening, the append gesture).
class QXVVelkorEQ_UIPath : public juce::MouseListener
{
public:
    explicit QXVVelkorEQ_UIPath(QXVVelkorEQComponent& editor);
    ~QXVVelkorEQ_UIPath() override;

    // Adds a morph point at the position (editor pixels); index < 0 appends.
    // False (nothing added) at the point limit.
    bool addPoint(juce::Point<int> position, int index, bool commit);
    // Places the filter point at the fraction Morph of the path.
    void rebuild();
    // The rebuild at a given fraction (0..1).
    void placeAt(float morph);
    int getSegmentAt(juce::Point<int> position) const;
    void constrainToArea(juce::Rectangle<int> area, float dbRange, bool wholeHeight);
    void refreshOffsets(QXVVelkorEQ_UIPathPoint& point);
    void refreshAllOffsets();
    void straightenSegment(int k);
    int indexOf(const QXVVelkorEQ_UIPointBase* point) const;
    juce::Point<float> centreOf(int k) const;

    void mouseMove(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;

    juce::Component segmentHandle;
    juce::ComponentDragger segmentDragger;
    bool selected = true;
    int activeSegment = -1;
    bool appendPending = false;
    QXVVelkorEQComponent* editor = nullptr;
    std::vector<std::unique_ptr<QXVVelkorEQ_UIPathPoint>> points;
    std::unique_ptr<QXVVelkorEQ_UIMorphPoint> filterPoint;
    float qDb = -3.0103f;
    int filterType = 4;
    int routing = 3;
    float placedMorph = -1.0f;

    JUCE_DECLARE_NON_COPYABLE(QXVVelkorEQ_UIPath)
};

//==============================================================================
// One edit of the EQ curve: the whole filter list, selection and gain scale
// before and after.
class QXVVelkorEQ_UndoableAction : public juce::UndoableAction
{
public:
    struct Side
    {
        std::vector<QXVVelkorEQ_FilterRecord> records;
        int filterIndex = -1;
        int pointIndex = -1;
        int yScaleIndex = 1;
    };

    QXVVelkorEQ_UndoableAction(QXVVelkorEQComponent& editor, Side newSide, Side oldSide);
    bool perform() override;
    bool undo() override;

    QXVVelkorEQComponent* editor;
    Side oldSide, newSide;
};

//==============================================================================
// The response curves drawn from the node's per-block display record: per
// filter and channel a stroked and a filled curve, and the combined curve of
// each channel. A filter is designed again only when its design fields, the
// gain range or the record's rate, spread or routing mode changed.
class QXVVelkorEQCurveCache
{
public:
    QXVVelkorEQCurveCache();
    ~QXVVelkorEQCurveCache();

    // Recomputes from the record for an editor of w x h at range R; all curves
    // when `all` is set. Returns the number of filter curves recomputed.
    int update(const QXVVelkorEQNode::DisplayRecord& record, int width, int height, float range, bool all);

    // One channel's magnitude of a band over the grid (both channels as the node runs them).
    void computeBand(const QXVVelkorEQNode::BandRecord& band, float sampleRate, float spread,
                     std::vector<double>& first, std::vector<double>& second);

    juce::CriticalSection lock;
    juce::Path combinedFirst, combinedSecond;
    std::vector<juce::Path> filledFirst, filledSecond, strokedFirst, strokedSecond;
    // The strokes' outlines, made by the first paint after a change, so that
    // later paints only fill them.
    void makeOutlines();
    std::vector<juce::Path> outlineFirst, outlineSecond;
    std::vector<bool> outlinesMade;
    juce::Path combinedOutlineFirst, combinedOutlineSecond;
    bool combinedOutlinesMade = false;
    std::vector<bool> channelsIdentical;
    int gridPoints = 0;
    double gridRate = 0.0;
    std::vector<float> gridFrequencies;
    std::vector<std::complex<double>> gridZ; // e^(-i 2 pi f / rate) per grid point
    std::vector<std::vector<double>> magnitudesFirst, magnitudesSecond;
    std::vector<double> sumFirst, sumSecond;
    float lastRange = -1.0f;
    int lastHeight = -1;
    QXVVelkorEQNode::DisplayRecord lastDrawn{};
    bool hasDrawn = false;
    long long recomputedCurves = 0; // filter-channel curves designed since creation
    std::unique_ptr<QXVMultiFilter<0, QXVIIRFilter>> scratch;
    float scratchRate = 0.0f;
};

//==============================================================================
// The curve editor of the morphing EQ: its filters with their morph paths on
// a frequency/gain graph, with the grid, both spectra and response curves.
// Every edit becomes one action of the editor's own undo history and is
// handed to the node whole (setPointGroups). Message thread.
class QXVVelkorEQComponent : public QXVComponent
{
public:
    QXVVelkorEQComponent(QXVProcessorInterface* processorInterface, int moduleNumber);
    ~QXVVelkorEQComponent() override;

    void loadFromNode();
    void setSelection(QXVVelkorEQ_UIPath* path, QXVVelkorEQ_UIPointBase* point);
    void commitState();
    void writeToNode();
    void setYScaleIndex(int index, bool userChange);
    void deleteFilter(QXVVelkorEQ_UIPath* path);
    void showPointMenu(const juce::MouseEvent& e, QXVVelkorEQ_UIPointBase& point);
    // The menu's result for a point (0: dismissed).
    void applyPointMenuResult(QXVVelkorEQ_UIPath* path, QXVVelkorEQ_UIPointBase* point, int result);
    // Clears the history (after a load: the committed state is the node's).
    void clearHistory() { undoManager.clearUndoHistory(); }

    void resized() override;
    void paint(juce::Graphics& g) override;
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void vBlankCallback(double timestampSeconds) override;
    void visibilityChanged() override;

    // The frame's work: nothing while the node is not prepared; the spectra's
    // area released while the editor is not shown; else refreshCurves and a
    // repaint when anything moved.
    void frameStep();
    // Curves from the node's display record (its last block's, or one built
    // from the settings when they changed), hover and the filter points at
    // the record's Morph value (also run by loadFromNode); true when
    // something changed.
    bool refreshCurves();

    int indexOf(const QXVVelkorEQ_UIPath* path) const;
    float getRange() const noexcept { return QXVVelkorEQAxes::rangeOf(yScaleIndex); }
    // The Morph value the filter points sit at: the display record's, or the
    // parameter's value before there is one.
    float getMorph() const;
    bool isParallelMode() const;
    bool isSoloFilterDifference() const;
    QXVVelkorEQView* findView() const;
    QXVVelkorEQ_UIPath* makeFilter();
    void addFilterListener(QXVVelkorEQ_UIPath& path);
    // A new filter at the position (double-click on empty area); false at the filter limit.
    bool addFilterAt(juce::Point<int> position);

    // A gain label of the grid as drawn, its box in the component's
    // coordinates; the face the grid draws them in at the component's scale.
    struct GridLabel
    {
        juce::String text;
        juce::Rectangle<float> box;
    };
    std::vector<GridLabel> getGainLabels() const;
    static juce::Font gridLabelFont();

    // Counters for tests and benchmarks.
    int getGridRebuildCount() const noexcept { return gridRebuilds; }
    long long getCurveRecomputeCount() const noexcept { return curveCache->recomputedCurves; }
    bool areCurvesStale() const noexcept { return curvesStale; }
    const QXVVelkorEQCurveCache& getCurveCache() const noexcept { return *curveCache; }
    const std::vector<QXVVelkorEQ_FilterRecord>& getCommittedRecords() const noexcept
    {
        return committedRecords;
    }
    bool isAnalyserAreaActive() const noexcept { return analysersActive; }
    int getSoloIndexHandedOver() const noexcept { return lastSoloIndex; }
    const juce::Image& getBackgroundImage() const noexcept { return backgroundImage; }

    juce::Path outline;
    bool backgroundDirty = true;
    juce::Image backgroundImage;
    int hoveredFilterIndex = -1;
    QXVVelkorEQNode* eqNode = nullptr;
    QXVVelkorEQ_UIControlBar* controlBar = nullptr;
    std::unique_ptr<QXVVelkorEQCurveCache> curveCache;
    bool pointDragActive = false;
    std::vector<std::unique_ptr<QXVVelkorEQ_UIPath>> paths;
    QXVVelkorEQ_UIPath* selectedPath = nullptr;
    QXVVelkorEQ_UIPointBase* selectedPoint = nullptr;
    int yScaleIndex = 1;
    juce::UndoManager undoManager;
    std::vector<QXVVelkorEQ_FilterRecord> committedRecords, pendingRecords, previousRecords;
    struct Selection
    {
        int filterIndex = -1;
        int pointIndex = -1;
        int yScaleIndex = 1;
    } lastCommitSelection;
    bool hasPainted = false;

    static constexpr int pointSize = 40;

private:
    void drawGrid();
    void applySelectionOf(const QXVVelkorEQ_UndoableAction::Side& side);
    friend class QXVVelkorEQ_UndoableAction;

    const int moduleNumber;
    QXVParameter* morphParameter = nullptr;
    int gridRebuilds = 0;
    juce::Image scaledGrid; // backgroundImage at the last paint's pixel scale
    int scaledGridBuild = -1;
    bool curvesStale = true;
    QXVEffectDisplayFeed<QXVVelkorEQNode::DisplayRecord> displayFeed;
    bool analysersActive = false;
    int lastSoloIndex = -1;
    long long lastHops = -1;
    juce::Point<int> lastMouse;

    JUCE_DECLARE_WEAK_REFERENCEABLE(QXVVelkorEQComponent)
    JUCE_DECLARE_NON_COPYABLE(QXVVelkorEQComponent)
};

// The editor above its control bar, as the EQ view shows them.
class QXVVelkorEQContainer : public QXVComponent
{
public:
    explicit QXVVelkorEQContainer(QXVProcessorInterface* processorInterface);
    ~QXVVelkorEQContainer() override;
    void resized() override;

    std::unique_ptr<QXVVelkorEQComponent> editor;
    std::unique_ptr<QXVVelkorEQ_UIControlBar> controlBar;
};
