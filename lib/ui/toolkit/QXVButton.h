#pragma once

#include "ui/toolkit/QXVLooks.h"
#include "ui/toolkit/QXVParameterControlBase.h"
#include "ui/toolkit/QXVValueTreeControlBase.h"
#include "ui/toolkit/button_styles/QXVButtonStyleBase.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>

// The editor's one button: a juce::TextButton drawn by a numbered style
// object, optionally bound to a host parameter (one gesture per click) or to
// a state property (a bool). It fires on the press and toggles unless the
// owner turns toggling off, takes no keyboard focus, and adds right-click,
// ctrl-click and double-click callbacks, an output fade around its write, an
// inverted binding and an icon rotation per toggle state. Its drawing is
// buffered. Callbacks may delete the button (a panel's close button): it
// touches nothing of itself once it is gone. Message thread.
class QXVButton : public juce::TextButton, public QXVParameterControlBase, public QXVValueTreeControlBase
{
public:
    explicit QXVButton(QXVProcessorInterface* processorInterface);
    ~QXVButton() override;

    // Builds the style of that number (0 to 35) in place of the present one,
    // then lays out and repaints. The present number does nothing; another
    // number keeps the drawing but is recorded.
    void setStyle(QXVButtonLook::Look number);

    QXVProcessorInterface* getProcessorInterface() const noexcept { return getTreeProcessor(); }

    std::function<void(const juce::MouseEvent&)> onDoubleClick;
    std::function<void(const juce::MouseEvent&)> onRightClick;
    std::function<void(const juce::MouseEvent&)> onCtrlClick;
    std::function<void()> onFadedClick;
    // A left press while the button is disabled (which clicks nothing).
    std::function<void()> onDisabledPress;
    std::function<void()> onBoundValueChanged;
    float iconRotationOn = 0.0f;  // radians
    float iconRotationOff = 0.0f; // radians
    bool fadeOnClick = false;
    bool invertValue = false;
    int styleNumber = 0;
    std::unique_ptr<QXVButtonStyleBase> style;
    bool suppressClickOnDoubleClick = false;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void resized() override;

    // Buttons alive in the process.
    static int getNumInstances() noexcept { return numInstances.load(); }

protected:
    void clicked() override;
    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;
    void buttonStateChanged() override;

    void onParameterValueChanged(float normalisedValue, float plainValue) override;
    void onParameterAttached() override;
    void onPropertyValueChanged(const juce::Identifier& property) override;

private:
    static std::atomic<int> numInstances;

    JUCE_DECLARE_NON_COPYABLE(QXVButton)
};
