#pragma once

#include "ui/toolkit/QXVComponent.h"
#include "ui/toolkit/QXVParameterControlBase.h"
#include "ui/toolkit/QXVSvg.h"
#include "ui/toolkit/QXVValueTreeControlBase.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A small round button that cycles 0, 1, 2 by click, shown by colour as a
// shaded circle or a tinted icon. Bound to a parameter (the plain value
// truncated; one gesture per click), an int property, or nothing (its own
// state). Buffered. Message thread.
class QXVThreeStateButton : public QXVComponent,
                            public juce::SettableTooltipClient,
                            public QXVParameterControlBase,
                            public QXVValueTreeControlBase
{
public:
    static constexpr QXVShadowLook::Look shadowStyle = QXVShadowLook::ElevationBlack4;

    explicit QXVThreeStateButton(QXVProcessorInterface* processorInterface);
    ~QXVThreeStateButton() override;

    // The present state: the parameter's, else the property's, else the own one.
    int getState() const;
    // The icon's colour for a state (0 when the state is outside 0 to 2).
    static juce::Colour iconColour(int state, bool hovered);

    void resized() override;
    void mouseDown(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;

    const juce::Path& getCircle() const noexcept { return circle; }

    QXVSvg icon;
    bool useIcon = false;
    bool fadeAroundClicks = false;
    std::function<void()> onStateChanged;
    int localState = 0;

protected:
    void onParameterValueChanged(float, float) override { repaint(); }
    void onPropertyValueChanged(const juce::Identifier&) override { repaint(); }
    // Whether the pointer is over the button, for the hovered colours.
    virtual bool isPointerOver() const { return isMouseOver(false); }

private:
    juce::Path circle;

    JUCE_DECLARE_NON_COPYABLE(QXVThreeStateButton)
};
