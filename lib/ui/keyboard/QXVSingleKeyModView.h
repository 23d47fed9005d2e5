#pragma once

#include "nodes/QXVADSRNode.h"
#include "nodes/QXVMidiModNodes.h"
#include "ui/toolkit/QXVComponent.h"

#include <functional>
#include <memory>

class QXVValueReadoutSlider;

// The response curve of one MIDI modulation source (modules 44 to 49): two
// anchors that set where the rise (or fall) begins and ends, a vertical drag
// on the curve that bends it, a double click that straightens it. It draws
// what the node plays (its getCurve), and over it, once per frame while
// voices sound, a dot for each voice where it stands on the curve, faded by
// the voice's amp-envelope level. The voices' values come from the node's
// published records, copied whole once per frame. Message thread.
class QXVSingleKeyModViewCurve : public QXVComponent
{
public:
    static constexpr int anchorSize = 18;
    static constexpr int plotInset = 3;

    // A draggable end of the curve.
    class AnchorPoint : public juce::Component
    {
    public:
        explicit AnchorPoint(QXVSingleKeyModViewCurve& owner);
        void mouseDown(const juce::MouseEvent& e) override;
        void mouseDrag(const juce::MouseEvent& e) override;
        void mouseUp(const juce::MouseEvent& e) override;
        void paint(juce::Graphics& g) override;

    private:
        QXVSingleKeyModViewCurve& curve;
        juce::ComponentDragger dragger;
    };

    explicit QXVSingleKeyModViewCurve(QXVProcessorInterface* processorInterface);
    ~QXVSingleKeyModViewCurve() override;

    // The source shown: its module number and node (null leaves the curve empty).
    void setModule(int moduleNumber, QXVMidiModulatorNode* node);
    int getModuleNumber() const noexcept { return moduleNumber; }
    QXVMidiModulatorNode* getNode() const noexcept { return node; }

    // Places anchors and the bend handle from the node's settings.
    void layOutCurve();
    // Writes "CurvePower" for a handle centre y.
    void setPowerFromHandle(float y, bool isFalling);

    // Switches the frame callback by whether the curve and its parents are visible.
    void followVisibility();

    // Copies the voices' latest records; true when there is a mark to draw.
    bool takeVoiceSnapshot();

    juce::Rectangle<int> getPlotArea() const noexcept { return plotArea; }
    AnchorPoint& getLeftAnchor() noexcept { return *leftAnchor; }
    AnchorPoint& getRightAnchor() noexcept { return *rightAnchor; }
    float getHandleCentreY() const noexcept { return handleY; }
    bool isFalling() const noexcept { return falling; }
    bool isAnchorDragInProgress() const noexcept { return anchorDragging; }
    int getPaintCount() const noexcept { return paintCount; }
    // The voices drawn at the last paint.
    int getMarkedVoiceCount() const noexcept { return markedVoices; }
    // The record a mark is drawn from, as last copied.
    const QXVMidiModulatorNode::VoiceDisplayRecord& getVoiceRecord() const noexcept { return voices; }
    const QXVADSRNode::VoiceLevelRecord& getLevelRecord() const noexcept { return levels; }

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    void resized() override;
    void vBlankCallback(double timestampSeconds) override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;

private:
    friend class AnchorPoint;
    void anchorMoved(AnchorPoint& anchor);
    void writeProperty(const char* name, const juce::var& value);
    void updateFrameCallback();
    static juce::Point<int> centreOf(const juce::Component& c) { return c.getBounds().getCentre(); }
    static bool isHovered(const juce::Component& c);

    std::unique_ptr<AnchorPoint> leftAnchor, rightAnchor;
    juce::Rectangle<int> plotArea;
    int moduleNumber = -1;
    QXVMidiModulatorNode* node = nullptr;
    QXVADSRNode* ampEnvelope = nullptr;
    bool falling = false;
    float handleTop = 0.0f, handleBottom = 0.0f;
    // The bend handle's centre y: it encodes "CurvePower".
    float handleY = 0.0f;
    float dragStartHandleY = 0.0f;
    bool anchorDragging = false;

    QXVMidiModulatorNode::VoiceDisplayRecord voices;
    QXVADSRNode::VoiceLevelRecord levels;
    bool marksShown = false;
    int markedVoices = 0;
    int paintCount = 0;

    JUCE_DECLARE_NON_COPYABLE(QXVSingleKeyModViewCurve)
};

// One MIDI modulation source's editor: its title, the response curve and
// four readouts (input and output at each end). Message thread.
class QXVSingleKeyModView : public QXVComponent
{
public:
    explicit QXVSingleKeyModView(QXVProcessorInterface* processorInterface);
    ~QXVSingleKeyModView() override;

    // Binds readouts and curve to a MIDI modulation node's module (44 to 49).
    void setModule(int moduleNumber);
    int getModuleNumber() const noexcept { return moduleNumber; }

    void setTitle(const juce::String& text);
    const juce::String& getTitle() const noexcept { return title; }

    void setInputTextConverters(std::function<juce::String(float, bool)> valueToText,
                                std::function<float(const juce::String&)> textToValue);

    QXVValueReadoutSlider& getInputMinReadout() noexcept { return *inputMinReadout; }
    QXVValueReadoutSlider& getInputMaxReadout() noexcept { return *inputMaxReadout; }
    QXVValueReadoutSlider& getOutputMinReadout() noexcept { return *outputMinReadout; }
    QXVValueReadoutSlider& getOutputMaxReadout() noexcept { return *outputMaxReadout; }
    QXVSingleKeyModViewCurve& getCurve() noexcept { return *curve; }

    void paint(juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    void handleMessage(const QXVMessage* message) override;

private:
    void keepInputOrder(QXVValueReadoutSlider& changed);

    int moduleNumber = -1;
    juce::String title;
    std::unique_ptr<QXVValueReadoutSlider> inputMinReadout, inputMaxReadout, outputMinReadout,
        outputMaxReadout;
    std::unique_ptr<QXVSingleKeyModViewCurve> curve;

    JUCE_DECLARE_NON_COPYABLE(QXVSingleKeyModView)
};
