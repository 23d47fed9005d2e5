#pragma once

#include "ui/play/QXVInstrumentTabMeter.h"
#include "ui/toolkit/QXVComponent.h"
#include "ui/toolkit/QXVDrawnSizeImage.h"
#include "ui/toolkit/QXVValueReadoutSlider.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class QXVButton;
class QXVDropdown;
class QXVKnobContainer;

// Handed to every effect view's constructor; no view reads it.
enum class QXVEffectPanelType
{
    standard = 0
};

// One of an effect view's two level meters: the peaks of a node's two level
// keys (left and right), of the input after its gain or of the output after
// the limiter. Takes no clicks. Message thread.
class QXVEffectLevelMeter : public QXVInstrumentTabMeter
{
public:
    explicit QXVEffectLevelMeter(QXVProcessorInterface* processorInterface);

    // Binds the meter to node `module`: the output flag picks the keys
    // OUTPUT_AMP_LEFT / _RIGHT, else INPUT_AMP_LEFT / _RIGHT. A module the
    // graph does not know leaves the meter silent. Starts the frame callback.
    void bind(int module, bool output);

    int moduleNumber = -1;
    bool isOutput = false;
    juce::String leftKey, rightKey;

    void resized() override;
};

// The base of every effect view: its backplate (an embedded PNG, decoded once
// per process through the image cache), a 16-bit option word, the module
// number and bypass state that the rack sets, the sub-preset bar slot, the
// input and output meters and the footer controls (input gain, output gain,
// mix). The derived view's connectToNode binds its controls to the module,
// getEffectName names the effect (also the kind of its sub-presets) and
// updateBypassState enables or disables its controls.
//
// This base lays its parts out plainly: the bar across the top, the meters at
// the two sides, the footer along the bottom; a view puts its own controls in
// the area between (getControlArea). Message thread.
class QXVEffectPanelBase : public QXVComponent
{
public:
    QXVEffectPanelBase(QXVProcessorInterface* processorInterface, const void* backplateData, int backplateSize,
                       juce::uint16 optionWord);
    ~QXVEffectPanelBase() override;

    virtual void connectToNode();
    virtual juce::String getEffectName() const;
    // Enables the view's own controls unless bypassState is set.
    virtual void updateBypassState();

    int moduleNumber = -1;
    bool bypassState = false;

    juce::uint16 getOptionWord() const noexcept { return optionWord; }
    const juce::Image& getBackplate() const noexcept { return backplate; }

    // The view owns the bar, deleting the one it had, and shows it on top.
    void setSubPresetBar(std::unique_ptr<juce::Component> bar);
    juce::Component* getSubPresetBar() const noexcept { return subPresetBar.get(); }

    QXVEffectLevelMeter& getInputMeter() noexcept { return *inputMeter; }
    QXVEffectLevelMeter& getOutputMeter() noexcept { return *outputMeter; }
    QXVKnobContainer& getInputGainKnob() noexcept { return *inputGainKnob; }
    QXVKnobContainer& getOutputGainKnob() noexcept { return *outputGainKnob; }
    QXVKnobContainer& getMixKnob() noexcept { return *mixKnob; }

    // The view's own controls in construction order (not the base's parts).
    const std::vector<juce::Component*>& getControls() const noexcept { return controls; }

    void paint(juce::Graphics& g) override;
    void resized() override;

    // Height of the bar strip and of the footer, width of a meter.
    static constexpr int barHeight = 36;
    static constexpr int footerHeight = 64;
    static constexpr int meterWidth = 12;

protected:
    // The area between bar, meters and footer.
    juce::Rectangle<int> getControlArea() const;
    // Lays the given components out in rows over the area, in order.
    static void layoutInGrid(const std::vector<juce::Component*>& items, juce::Rectangle<int> area, int columns);

    // Stores a made control in its slot (deleting the one it replaces), gives
    // it its tooltip (none when empty), records it in the control list and
    // adds it on top, visible.
    template <typename Control>
    Control& addControl(std::unique_ptr<Control>& slot, std::unique_ptr<Control> made, const juce::String& tooltip)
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
    // module's parameter of that name (the last part of its ID) or to a
    // property of the module's state. False, the control left unbound, when
    // the view has no module or the module no such parameter.
    bool bindParameter(juce::Component& control, const juce::String& name) const;
    bool bindProperty(juce::Component& control, const juce::Identifier& property) const;
    // One control's binding: a parameter name or a property of the module.
    struct Binding
    {
        juce::Component* control;
        bool isProperty;
        const char* name;
    };
    static Binding parameter(juce::Component& control, const char* name) { return {&control, false, name}; }
    static Binding property(juce::Component& control, const char* name) { return {&control, true, name}; }
    void bindAll(std::initializer_list<Binding> bindings) const;

    // The footer: input gain, output gain and the mix parameter of that name.
    void bindFooter(const juce::String& mixName);

    // The tooltip of any editor control: a knob's slider, a dropdown's combo
    // box, a readout's label, or the component itself when it takes one.
    static void setControlTooltip(juce::Component& control, const juce::String& tooltip);

    // The two messages on which every view refreshes its controls.
    void listenForPresetLoads();

    // Controls as the views make them, unbound: a knob or slider of a layer
    // style, a button of a style, a text toggle (style 0 with its caption and
    // shadow style 19), the icon button (style 3) and the flat-text dropdown,
    // optionally without its drop arrow.
    std::unique_ptr<QXVKnobContainer> makeKnob(int style) const;
    std::unique_ptr<QXVButton> makeButton(int style) const;
    std::unique_ptr<QXVButton> makeTextToggle(const juce::String& caption) const;
    std::unique_ptr<QXVButton> makeIconButton() const;
    std::unique_ptr<QXVDropdown> makeFlatTextDropdown(bool dropArrow) const;

private:
    void forgetControl(juce::Component* control);

    juce::Image backplate;
    QXVDrawnSizeImage drawnBackplate;
    const juce::uint16 optionWord;
    std::unique_ptr<juce::Component> subPresetBar;
    std::unique_ptr<QXVEffectLevelMeter> inputMeter, outputMeter;
    std::unique_ptr<QXVKnobContainer> inputGainKnob, outputGainKnob, mixKnob;
    std::vector<juce::Component*> controls;

    JUCE_DECLARE_NON_COPYABLE(QXVEffectPanelBase)
};

// The tooltip that a control shows (see setControlTooltip); empty when none.
juce::String getControlTooltip(juce::Component& control);
