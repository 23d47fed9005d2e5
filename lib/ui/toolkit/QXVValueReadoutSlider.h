#pragma once

#include "constants/QXVToolkitColours.h"
#include "ui/toolkit/QXVComponent.h"
#include "ui/toolkit/QXVParameterControlBase.h"
#include "ui/toolkit/QXVValueTreeControlBase.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>

class QXVLabel;
class QXVParameter;

// A transparent overlay over a control with a modulatable parameter: it lets
// ordinary clicks through to what lies below, takes ctrl-clicks (the
// parameter opens in the mod matrix) and dropped modulation sources.
class QXVModulationContainer : public QXVComponent, public juce::DragAndDropTarget
{
public:
    explicit QXVModulationContainer(QXVProcessorInterface* processorInterface);
    ~QXVModulationContainer() override;

    void setParameter(QXVParameter* p) noexcept { parameter = p; }
    QXVParameter* getParameter() const noexcept { return parameter; }

    bool hitTest(int x, int y) override;
    void mouseDown(const juce::MouseEvent& e) override;
    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;

    bool openModMatrixOnDrop = false;

private:
    // Selects the parameter in the mod matrix and asks for the matrix.
    void openInModMatrix();

    QXVParameter* parameter = nullptr;
};

// A value drawn as text (optionally beside a caption) that is dragged
// vertically, typed into after a click, reset by a double click or its menu,
// and locked from its menu. Bound to a parameter, a property or both (drags
// then write the property, with the gestures on the parameter). Buffered.
// The readout has one help text: set on the readout, its slider or its
// typing label, all three give it, so the tooltip window finds it on the part
// under the pointer (the slider, or the label while typing). Message thread.
class QXVValueReadoutSlider : public QXVComponent,
                              public juce::SettableTooltipClient,
                              public juce::Label::Listener,
                              public juce::Slider::Listener,
                              public QXVParameterControlBase,
                              public QXVValueTreeControlBase
{
public:
    enum : int
    {
        resetId = 1,
        lockId = 2
    };

    class QXVLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        explicit QXVLookAndFeel(QXVValueReadoutSlider* owner);
        ~QXVLookAndFeel() override;

        void drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float position,
                              float start, float end, juce::Slider& slider) override;
        // The text drawRotarySlider draws for a value.
        juce::AttributedString makeText(float value) const;

        juce::Font font;
        juce::Colour textColour{QXVPalette::valueReadout::text};
        juce::Colour normalTextColour{QXVPalette::valueReadout::normalText};
        juce::String caption;
        juce::Colour captionColour{QXVPalette::valueReadout::caption};
        QXVValueReadoutSlider* owner = nullptr;
        juce::Justification justification{juce::Justification::centred};
        std::function<juce::String(float, bool)> valueToText;
        std::function<float(const juce::String&)> textToValue;
        bool valueFirst = false;
        juce::String separator{"  "};
        bool showLockBrackets = true;
    };

    explicit QXVValueReadoutSlider(QXVProcessorInterface* processorInterface);
    ~QXVValueReadoutSlider() override;

    void setTextConverters(std::function<juce::String(float, bool)> valueToText,
                           std::function<float(const juce::String&)> textToValue);
    void setFont(const juce::Font& font);

    // Whether the bound property, or else the parameter, is locked.
    bool isBindingLocked() const;
    // Restores resetValue (a property binding with resetEnabled) or, from a
    // double click, the parameter's default with its routings removed.
    void resetToDefault(bool fromDoubleClick);

    juce::Slider& getSlider() noexcept { return slider; }
    QXVLabel& getLabel() noexcept { return *label; }
    QXVModulationContainer& getModulationContainer() noexcept { return *modulationContainer; }
    QXVLookAndFeel& getLookAndFeelOfSlider() noexcept { return sliderLookAndFeel; }

    void labelTextChanged(juce::Label* labelThatHasChanged) override;
    void editorShown(juce::Label*, juce::TextEditor& editor) override;
    void editorHidden(juce::Label*, juce::TextEditor&) override;
    void sliderValueChanged(juce::Slider*) override;
    void sliderDragStarted(juce::Slider*) override;
    void sliderDragEnded(juce::Slider*) override;

    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    bool drawBackground = false;
    float resetValue = 0.0f;
    bool resetEnabled = false;
    // Runs right after a double click or "Reset" wrote resetValue into the bound property.
    std::function<void()> onAfterReset;
    bool useIntervalOverride = false;
    float intervalOverride = 0.0f;

    static int getNumInstances() noexcept { return numInstances.load(); }

protected:
    void onParameterValueChanged(float normalisedValue, float plainValue) override;
    void onParameterAttached() override { onParameterMappingChanged(); }
    void onParameterMappingChanged() override;
    void onPropertyValueChanged(const juce::Identifier& property) override;

private:
    // The slider and the label keep no help text of their own: they hand on
    // the readout's.
    class ReadoutSlider : public juce::Slider
    {
    public:
        explicit ReadoutSlider(QXVValueReadoutSlider& o) : owner(o) {}
        juce::String getTooltip() override { return owner.getTooltip(); }
        void setTooltip(const juce::String& newTooltip) override { owner.setTooltip(newTooltip); }

    private:
        QXVValueReadoutSlider& owner;
    };
    class ReadoutLabel;

    std::unique_ptr<QXVLabel> label;
    ReadoutSlider slider;
    QXVLookAndFeel sliderLookAndFeel;
    std::unique_ptr<QXVModulationContainer> modulationContainer;
    static std::atomic<int> numInstances;

    JUCE_DECLARE_WEAK_REFERENCEABLE(QXVValueReadoutSlider)
    JUCE_DECLARE_NON_COPYABLE(QXVValueReadoutSlider)
};
