#pragma once

#include "constants/QXVModulationSources.h"
#include "constants/QXVToolkitColours.h"
#include "managers/modulation/QXVModulationStates.h"
#include "ui/toolkit/QXVComponent.h"
#include "ui/toolkit/QXVKnobLayers.h"
#include "ui/toolkit/QXVLooks.h"
#include "ui/toolkit/QXVParameterControlBase.h"
#include "ui/toolkit/QXVRandomizationSlider.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QXVKnobContainer;
class QXVModulationAssignmentDropdown;
class QXVModulationSlider;
class QXVParameterLabel;
class QXVPropertyLabel;

// What the modulation layer showed at the last refresh; compared field by
// field (floats exactly) to decide whether the layer repaints.
struct QXVKnobModulationSnapshot
{
    static constexpr int numModulators = QXVModulationSources::count;
    float value = -1.0f;
    float modulatedValue = -1.0f;
    float randomisationValue = -1.0f;
    std::vector<int> connectedModulators;
    std::array<float, numModulators> amounts{};
    std::array<float, numModulators> liveModulation{};
    std::array<float, numModulators> depthRanges{};
    std::array<float, numModulators> depthModulators{};

    bool operator==(const QXVKnobModulationSnapshot& other) const;
    bool operator!=(const QXVKnobModulationSnapshot& other) const { return !(*this == other); }
};

// The slider of a knob container, bound to a host parameter and drawn by a
// layer group (its look, chosen by a style number). A drag is one gesture;
// the value label and the layers follow the parameter. Message thread.
class QXVParameterKnob : public juce::Slider, private juce::Slider::Listener, public QXVParameterControlBase
{
public:
    QXVParameterKnob(QXVProcessorInterface* processorInterface, QXVKnobContainer& container);
    ~QXVParameterKnob() override;

    // Builds the look of the style (0..14) and installs it; another number
    // keeps the present look (with a WARN). False when nothing was built.
    bool setLayerGroupStyle(int style);
    QXVKnobLayerGroupBase* getLayerGroup() const noexcept { return layerGroup.get(); }

    QXVProcessorInterface* getProcessorInterface() const noexcept { return getParameterProcessor(); }
    QXVKnobContainer& getContainer() const noexcept { return container; }

    QXVKnobModulationSnapshot modulationSnapshot;
    juce::Component::SafePointer<QXVRandomizationSlider> randomisationControl;
    bool useIntervalOverride = false;
    float intervalOverride = 1.0f;

    void resized() override;
    // The layers draw everything; the slider itself paints nothing.
    void paint(juce::Graphics&) override {}
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;

protected:
    void onParameterValueChanged(float normalisedValue, float plainValue) override;
    void onParameterAttached() override;
    void onParameterMappingChanged() override;
    void onModulatorConnectionChanged() override;

private:
    void sliderValueChanged(juce::Slider*) override;
    void sliderDragStarted(juce::Slider*) override;
    void sliderDragEnded(juce::Slider*) override;
    void repaintAllLayers();
    void repaintForValue();

    QXVKnobContainer& container;
    std::unique_ptr<QXVKnobLayerGroupBase> layerGroup;
    // The parameter whose host gesture a drag opened, until the drag ends (or the knob goes).
    juce::WeakReference<QXVParameter> gestureParameter;
};

// Every knob and linear slider of the editor: the bound knob in one of 15
// looks, its value and property labels, the modulation-amount slider of the
// displayed routing and the dropdown of the connected modulators. It shows
// live modulation, accepts dropped modulation sources, opens the parameter
// context menu and the mod matrix, and is a modulation source itself when it
// represents a macro. Message thread.
class QXVKnobContainer : public QXVComponent,
                         public QXVParameterControlBase,
                         public juce::DragAndDropTarget,
                         private juce::Slider::Listener,
                         private QXVModulationHighlightState::Listener,
                         private juce::ValueTree::Listener
{
public:
    static constexpr QXVKnobLook::Look defaultStyle = QXVKnobLook::Gear;
    using QXVComponent::getProcessorInterface;
    static constexpr int numStyles = 15;

    explicit QXVKnobContainer(QXVProcessorInterface* processorInterface);
    ~QXVKnobContainer() override;

    static int getNumInstances() noexcept;

    // Swaps the look (0..14) and lays out again; the binding stays.
    void setStyle(QXVKnobLook::Look newStyle);
    int getStyle() const noexcept { return style; }

    // Links the randomisation bar under the knob (its amount shows on the
    // ring and in the label's mode 4). A bar destroyed first counts as none.
    void setRandomisationSlider(QXVRandomizationSlider* slider);
    QXVRandomizationSlider* getRandomisationSlider() const noexcept
    {
        return randomisationSlider.getComponent();
    }

    // Hands the mod matrix this parameter (or, for a macro, its modulator)
    // with the areas it highlights.
    void selectParameterInModMatrix();
    void selectModulatorInModMatrix();

    QXVParameterKnob& getKnob() noexcept { return knob; }
    QXVParameterLabel& getValueLabel() const noexcept { return *valueLabel; }
    QXVPropertyLabel& getPropertyLabel() const noexcept { return *propertyLabel; }
    QXVModulationSlider& getModulationSlider() const noexcept { return *modulationSlider; }
    QXVModulationAssignmentDropdown& getAssignmentDropdown() const noexcept { return *assignmentDropdown; }

    bool animating = false;
    int connectedCount = 0;
    int representedModulator = -1;
    juce::Component::SafePointer<juce::Component> sourceHandle;
    float lastRandomisationValue = 0.0f;
    bool keepSize = false;
    bool customModulationText = false;
    juce::Component* hoveredModulationSlider = nullptr;
    std::function<void()> onMouseEnter, onMouseExit;
    // Run after every change of the bound parameter's value (drag, host, preset).
    std::function<void()> onValueChange;
    juce::Colour haloColour{QXVPalette::knobContainer::halo};

    // The number of connected modulation inputs of the bound parameter.
    int countConnectedInputs() const;
    // The modulators routed into the bound parameter, as the modulation
    // manager lists them: kept between frames and listed again after a
    // connection notice, a preset load or any parameter change.
    const std::vector<int>& getConnectedModulators();
    int getNumConnectionListings() const noexcept { return connectionListings; }
    // How often a frame read the routings' stored settings (amounts, depth
    // ranges, depth sources): only after they or the routings changed.
    int getNumSettingsReadings() const noexcept { return settingsReadings; }
    // How often a frame read live values (modulated value, randomisation, routings).
    int getNumFrameReads() const noexcept { return frameReads; }

    // The frame callback runs only while what the container shows can change
    // from frame to frame: a routing into its parameter or its randomisation
    // bar's, a live drawing to end, or a change still settling.
    bool needsFrames() const noexcept;
    // Frames after a change in which the modulated value may still follow it.
    static constexpr int settleFrames = 30;

    void resized() override;
    void paint(juce::Graphics& g) override;
    void vBlankCallback(double timestampSeconds) override;
    void handleMessage(const QXVMessage* message) override;

    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;

    // The pointer handlers: the container hears the events of itself and of
    // every nested child (the knob, labels, modulation controls and the
    // linked randomisation bar).
    void handleMouseEnter(const juce::MouseEvent& e);
    void handleMouseExit(const juce::MouseEvent& e);
    void handleMouseDown(const juce::MouseEvent& e);
    void handleMouseDoubleClick(const juce::MouseEvent& e);

protected:
    using QXVComponent::processorInterface;
    void onParameterAttached() override;
    void onParameterValueChanged(float normalisedValue, float plainValue) override;
    void onModulatorConnectionChanged() override;

private:
    class MouseForwarder;

    void sliderValueChanged(juce::Slider* slider) override;
    void sliderDragStarted(juce::Slider* slider) override;
    void sliderDragEnded(juce::Slider* slider) override;
    void modulationHighlightChanged() override;

    bool isDisabledHere() const;
    bool isOnKnobOrLabels(const juce::MouseEvent& e) const;
    bool isInRandomisationSlider(const juce::Component* c) const;
    bool isLabelEditing() const;
    void setLabelMode(QXVLabelMode::Mode mode, int modulator = -1);
    void postCustomModulation(const char* name);
    void setBufferedRendering();
    // The container's area in the editor (size scaled by the editor's scale).
    juce::Rectangle<float> areaInEditor(const juce::Component& c, bool scaleSize) const;
    void refreshSnapshot();
    // Wakes the frame callback for a change that may show over the next frames.
    void wakeFrames();
    void updateFrameCallback();
    void listenToSettings(bool on);
    void valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier&) override
    {
        settingsChanged = true;
    }
    void valueTreeRedirected(juce::ValueTree&) override { settingsChanged = true; }
    void valueTreeChildAdded(juce::ValueTree&, juce::ValueTree&) override { settingsChanged = true; }
    void valueTreeChildRemoved(juce::ValueTree&, juce::ValueTree&, int) override { settingsChanged = true; }
    bool isRandomisationRouted() const;

    class BarWatch;

    QXVParameterKnob knob;
    int style = defaultStyle;
    std::unique_ptr<QXVPropertyLabel> propertyLabel;
    std::unique_ptr<QXVParameterLabel> valueLabel;
    std::unique_ptr<QXVModulationSlider> modulationSlider;
    std::unique_ptr<QXVModulationAssignmentDropdown> assignmentDropdown;
    juce::Component::SafePointer<QXVRandomizationSlider> randomisationSlider;
    std::unique_ptr<MouseForwarder> mouseForwarder;
    bool listeningToModulationSlider = false;
    bool destroying = false;
    std::vector<int> connectedModulators;
    std::uint32_t connectedModulatorsChangeCount = 0;
    bool connectedModulatorsValid = false;
    int connectionListings = 0;
    // Reused by every frame's refresh, so that a frame allocates nothing.
    QXVKnobModulationSnapshot nextSnapshot;
    // The node state that holds the routings' settings, heard while routed.
    juce::ValueTree settingsTree;
    bool settingsChanged = true;
    std::uint32_t settingsChangeCount = 0;
    int settingsReadings = 0;
    int frameReads = 0;
    int framesToSettle = 0;
    std::unique_ptr<BarWatch> barWatch;
};
