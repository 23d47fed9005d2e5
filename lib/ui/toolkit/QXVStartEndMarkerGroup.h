#pragma once

#include "managers/modulation/QXVParameter.h"
#include "ui/toolkit/QXVComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <memory>
#include <optional>

class QXVProcessorNodeBase;
class QXVStartEndMarkerGroup;

// One draggable marker of a QXVStartEndMarkerGroup, 14 pixels wide; its
// position is its centre. An end-side marker's flags point left. The group
// draws it (drawMarkers); the marker itself paints nothing.
class QXVSampleMarker : public juce::Component
{
public:
    static constexpr int width = 14;

    QXVSampleMarker(QXVStartEndMarkerGroup& owner, bool endSide, bool loopMarker);

    const bool isEnd;
    const bool isLoopMarker;

    int getCentreX() const noexcept { return getX() + width / 2; }

    // The line from top to top + height with its flags, filled in the current colour.
    void draw(juce::Graphics& g, float top, float height) const;

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;

private:
    juce::MouseCursor resizeCursor() const;

    QXVStartEndMarkerGroup& group;
    juce::ComponentDragger dragger;
};

// Start, end and loop markers over a sample waveform, bound to three
// parameters of the synth node: the start, end and loop-start positions, each
// a fraction 0..1 of the sample. The markers, the region between start and
// end and (in loop mode) the 7-pixel loop strip at the top are dragged; drags
// may snap to half beats of the tempo. The group paints nothing itself: the
// waveform view that owns it calls drawMarkers from its own paint.
// Message thread.
class QXVStartEndMarkerGroup : public QXVComponent,
                               public QXVParameter::Listener,
                               public juce::ValueTree::Listener
{
public:
    static constexpr int synthModuleNumber = 52;
    static constexpr int minimumDistance = QXVSampleMarker::width; // pixels between start and end sides
    static constexpr int loopStripHeight = 7;
    static constexpr juce::uint32 markerColour = 0xffe4e4eb;

    explicit QXVStartEndMarkerGroup(QXVProcessorInterface* processorInterface);
    ~QXVStartEndMarkerGroup() override;

    // Binds to the synth node's parameters at these local indexes, and reads
    // syncLoopToStart from the node-state property (none when empty). A
    // further call rebinds. Indexes the node does not have leave the group unbound.
    void connectToParameters(int startIndex, int endIndex, int loopStartIndex,
                             const juce::Identifier& syncPropertyId);
    bool isBound() const noexcept;

    // Groups alive in the process (for lifetime checks).
    static int getNumInstances() noexcept;

    // Loop mode on or off: the loop markers shown or hidden, the layout redone.
    void setShowLoopMarkers(bool show);

    // Paints the markers into the owner's graphics (the group's coordinates).
    void drawMarkers(juce::Graphics& g, bool startFullHeight) const;

    bool isRegionHovered() const;
    bool isLoopStripHovered() const;

    QXVSampleMarker& getStartMarker() const noexcept { return *startMarker; }
    QXVSampleMarker& getEndMarker() const noexcept { return *endMarker; }
    QXVSampleMarker& getLoopStartMarker() const noexcept { return *loopStartMarker; }
    QXVSampleMarker& getLoopEndMarker() const noexcept { return *loopEndMarker; }
    QXVParameter* getStartParameter() const noexcept { return startParameter.get(); }
    QXVParameter* getEndParameter() const noexcept { return endParameter.get(); }
    QXVParameter* getLoopStartParameter() const noexcept { return loopStartParameter.get(); }

    // Whether snapping applies to a drag with these modifiers (shift: never).
    bool shouldSnap(juce::ModifierKeys mods) const noexcept;
    // A position moved to the nearest half beat of the tempo.
    float snap(float value) const noexcept;

    void resized() override;
    void paint(juce::Graphics&) override {}
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;

    void parameterValueChanged(const juce::String& parameterID) override;
    void valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& property) override;

    juce::Component* waveformView = nullptr; // repainted after every drag
    bool snapActive = false;                 // snapping applies to the present drag
    bool snapEnabled = false;                // the owner allows beat snapping
    bool syncLoopToStart = false;            // read from syncProperty
    bool showLoopMarkers = false;            // loop mode
    bool draggingRegion = false, draggingLoopStrip = false;
    juce::Identifier syncProperty;
    float tempoBpm = 0.0f;
    float sampleLengthSeconds = 0.0f;
    float startValue = 0.0f, endValue = 1.0f, loopStartValue = 0.0f;

private:
    friend class QXVSampleMarker;
    friend class QXVSamplerPanel; // its readouts move the markers as drags
    friend class QXVGranulatorPanel;
    friend class QXVGranularWaveformDisplay;

    // A marker has just been moved: its position becomes a value (limited,
    // perhaps snapped), it is centred there, and its parameter is written.
    void _dragMarker(QXVSampleMarker& marker, bool gesture);
    void _updateFromParameters(bool readStart, bool readEnd, bool readLoopStart);
    void _updateCursor();
    void _disconnect();
    void _writeParameters(QXVParameter* dragged, float draggedValue, bool gesture);
    void _recomputeSnap(const juce::MouseEvent& e) { snapActive = shouldSnap(e.mods); }
    int _toPixels(float value) const noexcept;
    float _mainY() const noexcept;
    float _loopY() const noexcept;
    bool _isInsideRegion(juce::Point<int> position) const noexcept;
    bool _isInsideLoopStrip(juce::Point<int> position) const noexcept;
    bool _isMarkerAt(juce::Point<int> position) const noexcept;
    // The mouse's offset since the press, limited so that every marker the
    // drag moves stays in range and they keep their spacing.
    int _limitOffset(int offset) const noexcept;

    std::unique_ptr<QXVSampleMarker> startMarker, endMarker, loopStartMarker, loopEndMarker;
    juce::WeakReference<QXVParameter> startParameter, endParameter, loopStartParameter;
    QXVProcessorNodeBase* synthNode = nullptr;
    juce::ValueTree nodeTree;
    // Where the mouse is over the group itself (none once it left or went onto a marker).
    std::optional<juce::Point<int>> hoverPosition;
    // A region or strip drag: the markers' centres and the mouse at the press,
    // and the offset applied last.
    std::array<int, 4> centresAtPress{}; // start, end, loop start, loop end
    int pressX = 0, appliedOffset = 0;

    JUCE_DECLARE_NON_COPYABLE(QXVStartEndMarkerGroup)
};
