#pragma once

#include "constants/QXVViewColours.h"
#include "ui/toolkit/QXVComponent.h"
#include "ui/toolkit/QXVLevelMeterState.h"
#include "ui/toolkit/QXVLooks.h"
#include "ui/toolkit/QXVValueReadoutSlider.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class QXVButton;
class QXVDropdown;
class QXVEffectNode;
class QXVEffectPanelPresetBar;
class QXVKnobContainer;
class QXVThreeStateButton;

// Handed to every effect view's constructor and kept by the base: every view
// of this plug-in is the view of an effect slot (1).
enum class QXVEffectPanelType : int
{
    standard = 1
};

// Which extra settings entries a view asks of its sub-preset bar, as two
// bytes in this order (the low byte first in a 16-bit option word):
// "Playback behavior" and the internal-BPM scalar. The bar keeps but does not
// use them.
struct QXVFXGlobalOptionsConfig
{
    constexpr QXVFXGlobalOptionsConfig() = default;
    constexpr QXVFXGlobalOptionsConfig(bool playbackBehavior, bool bpmScalar)
        : showPlaybackBehaviorMenu(playbackBehavior), showBpmScalarMenu(bpmScalar)
    {
    }
    // From a 16-bit option word (0x0101: both).
    constexpr QXVFXGlobalOptionsConfig(juce::uint16 word) // NOLINT: views give the word
        : showPlaybackBehaviorMenu((word & 0xff) != 0), showBpmScalarMenu((word >> 8) != 0)
    {
    }
    constexpr juce::uint16 toWord() const noexcept
    {
        return static_cast<juce::uint16>((showPlaybackBehaviorMenu ? 0x0001 : 0) |
                                         (showBpmScalarMenu ? 0x0100 : 0));
    }

    bool showPlaybackBehaviorMenu = false;
    bool showBpmScalarMenu = false;
};

// The picture behind a whole effect view: an embedded PNG, decoded once and
// kept resampled at the view's size times the display's pixel scale, drawn
// stretched and clipped to the view's rounded outline. It rebuilds the scaled
// picture when its size or the pixel scale changes, never on a plain paint.
// Buffered. Message thread.
class QXVEffectPanelBackplate : public QXVComponent
{
public:
    explicit QXVEffectPanelBackplate(QXVProcessorInterface* processorInterface);

    // A different pointer or size marks the picture for decoding.
    void setImageData(const void* data, int size);

    void paint(juce::Graphics& g) override;
    void resized() override;

    // The decoded picture (decoded now if it was not yet); invalid without data.
    const juce::Image& getPicture();
    const juce::Image& getScaledImage() const noexcept { return scaledImage; }
    float getPixelScale() const noexcept { return pixelScale; }
    // How often the scaled picture was made.
    int getRebuildCount() const noexcept { return rebuilds; }

    static constexpr float cornerSize = 8.0f;

private:
    void rebuild();

    const void* imageData = nullptr;
    int imageSize = 0;
    bool sourceDirty = false;
    juce::Image sourceImage;
    juce::Rectangle<float> area;
    float pixelScale = 1.0f;
    juce::Image scaledImage;
    int rebuilds = 0;

    JUCE_DECLARE_NON_COPYABLE(QXVEffectPanelBackplate)
};

// One of an effect view's two small level meters: two slanted stripes (the
// input meter's lean right, the output meter's left) lit from the bottom by
// the fast level of each channel, in purple turning red with the clip light.
// It reads the node's published peaks once per frame while it shows, rests at
// silence while it does not, and repaints only when its state moved. Takes no
// clicks. Message thread.
class QXVEffectPanelMiniMeter : public QXVComponent
{
public:
    explicit QXVEffectPanelMiniMeter(QXVProcessorInterface* processorInterface);
    ~QXVEffectPanelMiniMeter() override;

    // Meters node `nodeId`: its OUTPUT_AMP_LEFT / _RIGHT peaks for an output
    // meter, else INPUT_AMP_LEFT / _RIGHT. A number the graph does not know
    // leaves the meter silent. Starts the frame callback.
    void setNode(int nodeId, bool isOutput);

    void paint(juce::Graphics& g) override;
    void resized() override;
    void vBlankCallback(double timestampSeconds) override;
    // One frame step: reads the peaks while shown, resets while hidden.
    void step(bool showing);

    const QXVLevelMeterState& getState() const noexcept { return levelState; }
    QXVLevelMeterState& getLevels() noexcept { return levelState; }
    const juce::Path& getLeftStripe() const noexcept { return leftStripe; }
    const juce::Path& getRightStripe() const noexcept { return rightStripe; }
    int getPaintCount() const noexcept { return paints; }

    static constexpr juce::uint32 trackColour = QXVPalette::effectPanel::meterTrack;
    static constexpr juce::uint32 levelColour = QXVPalette::effectPanel::meterLevel;
    static constexpr juce::uint32 clipColour = QXVPalette::effectPanel::meterClip;

    int nodeId = -1;
    int isOutput = 0;
    juce::String leftKey, rightKey;

private:
    QXVLevelMeterState levelState;
    juce::Path leftStripe, rightStripe;
    int paints = 0;

    JUCE_DECLARE_NON_COPYABLE(QXVEffectPanelMiniMeter)
};

// The base of every effect view: the backplate over the whole view, the
// sub-preset bar along the top edge, and the footer row along the bottom
// edge (input gain, dry/wet and output gain, the input and output meters,
// the input-send toggle and the three-state soft-clip limiter).
//
// The rack sets nodeId, gives the view its bar, points both meters at the
// node, calls connectToNode and sizes the view; it writes `bypassed` and
// calls updateBypassState whenever the slot's bypass changes. A derived
// view's connectToNode looks its node up (lookUpEffectNode), binds its own
// controls, then calls bindFooter. Message thread.
class QXVEffectPanelBase : public QXVComponent
{
public:
    QXVEffectPanelBase(QXVProcessorInterface* processorInterface, const void* backplateData,
                       int backplateSize, QXVFXGlobalOptionsConfig options,
                       QXVEffectPanelType type = QXVEffectPanelType::standard);
    ~QXVEffectPanelBase() override;

    virtual void connectToNode();
    virtual juce::String getEffectName() const;
    // Enables every child unless `bypassed`, the backplate always.
    virtual void updateBypassState();

    int nodeId = -1;
    bool bypassed = false;
    const QXVEffectPanelType panelType;
    const QXVFXGlobalOptionsConfig optionsConfig;

    juce::uint16 getOptionWord() const noexcept { return optionsConfig.toWord(); }

    // The view owns the bar from now on (deleting the one it had) and shows it.
    void setSubPresetBar(std::unique_ptr<QXVEffectPanelPresetBar> bar);
    QXVEffectPanelPresetBar* getSubPresetBar() const noexcept { return presetBar.get(); }

    QXVEffectPanelBackplate& getBackplate() noexcept { return *backplate; }
    QXVEffectPanelMiniMeter& getInputMeter() noexcept { return *inputMeter; }
    QXVEffectPanelMiniMeter& getOutputMeter() noexcept { return *outputMeter; }
    QXVKnobContainer& getInputGainKnob() noexcept { return *inputGainKnob; }
    QXVKnobContainer& getOutputGainKnob() noexcept { return *outputGainKnob; }
    QXVKnobContainer& getMixKnob() noexcept { return *dryWetKnob; }
    QXVButton& getInputSendModeButton() noexcept { return *inputSendModeButton; }
    QXVThreeStateButton& getOutputLimiterButton() noexcept { return *outputLimiterButton; }

    // The view's own controls in construction order (not the base's parts).
    const std::vector<juce::Component*>& getControls() const noexcept { return controls; }

    // Binds the three footer knobs to the parameters of these global indexes
    // and adds them, visible, in the order input, output, dry/wet.
    void _bindFooterControls(int inputGainIndex, int outputGainIndex, int dryWetIndex);

    void resized() override;

    // The strip of the preset bar and the top of the footer row.
    static constexpr int barHeight = 26;
    static constexpr int footerTop = 405;

protected:
    // The effect node of nodeId, or nothing with one WARN line (a number that
    // names no node, or a node that is no effect node): the caller then binds nothing.
    QXVEffectNode* lookUpEffectNode() const;

    // Attaches the input-send and limiter buttons to their node properties,
    // binds the footer knobs to positions 0, 1 and 2 of the node's parameter
    // list (input gain, output gain, dry/wet) and updates the bypass state.
    void bindFooter(const juce::Identifier& limiterProperty = "OutputLimiterMode");

    // The area between the bar and the footer row, where a view lays out its own controls.
    juce::Rectangle<int> getControlArea() const;
    // Lays the given components out in rows over the area, in order.
    static void layoutInGrid(const std::vector<juce::Component*>& items, juce::Rectangle<int> area,
                             int columns);

    // Stores a made control in its slot (deleting the one it replaces), gives
    // it its tooltip (none when empty), records it in the control list and
    // adds it on top, visible.
    template <typename Control>
    Control& addControl(std::unique_ptr<Control>& slot, std::unique_ptr<Control> made,
                        const juce::String& tooltip)
    {
        forgetControl(slot.get());
        slot = std::move(made);
        setControlTooltip(*slot, tooltip);
        controls.push_back(slot.get());
        addAndMakeVisible(*slot, -1);
        return *slot;
    }

    // A readout over a range (minimum, maximum, interval, skew) whose texts
    // come from a converter built from that range.
    template <typename Converter>
    std::unique_ptr<QXVValueReadoutSlider> makeReadout(double minimum, double maximum, double interval,
                                                       double skew = 1.0) const
    {
        auto readout = std::make_unique<QXVValueReadoutSlider>(getProcessorInterface());
        readout->setFont(readoutFont());
        readout->getSlider().setRange(minimum, maximum, interval);
        readout->getSlider().setSkewFactor(skew);
        const Converter converter(juce::NormalisableRange<double>(minimum, maximum, interval, skew));
        readout->setTextConverters([converter](float value, bool unit) { return converter(value, unit); },
                                   [converter](const juce::String& text) { return converter(text); });
        return readout;
    }
    static const juce::Font& readoutFont();

    // Bind a control (knob, readout, button, switch or dropdown) to the
    // node's parameter of that name (the last part of its ID) or to a
    // property of the node's state. False, the control left unbound, when
    // the view has no node or the node no such parameter.
    bool bindParameter(juce::Component& control, const juce::String& name) const;
    bool bindProperty(juce::Component& control, const juce::Identifier& property) const;
    // One control's binding: a parameter name or a property of the node.
    struct Binding
    {
        juce::Component* control;
        bool isProperty;
        const char* name;
    };
    static Binding parameter(juce::Component& control, const char* name) { return {&control, false, name}; }
    static Binding property(juce::Component& control, const char* name) { return {&control, true, name}; }
    void bindAll(std::initializer_list<Binding> bindings) const;

    // The tooltip of any editor control: a knob's slider, a dropdown's combo
    // box, a readout's label, or the component itself when it takes one.
    static void setControlTooltip(juce::Component& control, const juce::String& tooltip);

    // The two messages on which every view refreshes its controls.
    void listenForPresetLoads();

    // Controls as the views make them, unbound: a knob or slider of a layer
    // style, a button of a style, a text toggle (NeumorphicText with its
    // caption and the ElevationBlack2 shadow), the icon button (FlatSVG) and
    // the flat-text dropdown, optionally without its drop arrow.
    std::unique_ptr<QXVKnobContainer> makeKnob(QXVKnobLook::Look style) const;
    std::unique_ptr<QXVButton> makeButton(QXVButtonLook::Look style) const;
    std::unique_ptr<QXVButton> makeTextToggle(const juce::String& caption) const;
    std::unique_ptr<QXVButton> makeIconButton() const;
    std::unique_ptr<QXVDropdown> makeFlatTextDropdown(bool dropArrow) const;

private:
    void forgetControl(juce::Component* control);

    std::unique_ptr<QXVButton> inputSendModeButton;
    std::unique_ptr<QXVThreeStateButton> outputLimiterButton;
    std::unique_ptr<QXVEffectPanelPresetBar> presetBar;
    std::unique_ptr<QXVEffectPanelBackplate> backplate;
    std::unique_ptr<QXVEffectPanelMiniMeter> inputMeter, outputMeter;
    std::unique_ptr<QXVKnobContainer> inputGainKnob, outputGainKnob, dryWetKnob;
    std::vector<juce::Component*> controls;

    JUCE_DECLARE_NON_COPYABLE(QXVEffectPanelBase)
};

// The tooltip that a control shows (see setControlTooltip); empty when none.
juce::String getControlTooltip(juce::Component& control);
