#pragma once

#include "constants/QXVToolkitColours.h"
#include "ui/toolkit/QXVLooks.h"
#include "ui/toolkit/QXVParameterControlBase.h"
#include "ui/toolkit/QXVShadowRenderer.h"
#include "ui/toolkit/QXVValueTreeControlBase.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class QXVTwoOptionRadioButton;

// How a two-option switch draws: the dark plate, a pill over the chosen half
// and the two texts. The four looks differ only in these values.
class QXVTwoOptionRadioButtonStyleBase
{
public:
    using GradientMaker = std::function<juce::ColourGradient(juce::Point<float> start, juce::Point<float> end,
                                                             float startAlpha, float endAlpha, bool radial)>;

    explicit QXVTwoOptionRadioButtonStyleBase(QXVTwoOptionRadioButton* owner);
    virtual ~QXVTwoOptionRadioButtonStyleBase();

    virtual void paint(juce::Graphics& g, juce::Rectangle<int> bounds, juce::Path plate,
                       const juce::String& firstText, const juce::String& secondText,
                       QXVProcessorInterface* processorInterface);

    // The two halves of a plate before their inset, first and second.
    std::pair<juce::Rectangle<float>, juce::Rectangle<float>> halves(juce::Rectangle<float> bounds) const;
    // The two halves inset once: the boxes the texts are drawn in, first and second.
    std::pair<juce::Rectangle<float>, juce::Rectangle<float>> textAreas(juce::Rectangle<float> bounds) const;
    // Where each character's box starts in a character column (first box's top).
    float firstCharacterTop(juce::Rectangle<float> area, const juce::String& text) const;

    // A linear or radial gradient between two colours, alphas limited to 0..1.
    static GradientMaker gradientBetween(juce::uint32 startColour, juce::uint32 endColour);

    QXVTwoOptionRadioButton* owner = nullptr;
    juce::Colour plateColour{QXVPalette::twoOptionRadio::plate};
    GradientMaker pillFillGradient;
    GradientMaker pillOutlineGradient;
    juce::Colour pillOutlineColour{QXVPalette::twoOptionRadio::pillOutline};
    juce::Colour pillFillColour{QXVPalette::twoOptionRadio::pillFill};
    juce::Colour unselectedTextColour{QXVPalette::twoOptionRadio::unselectedText};
    juce::Colour selectedTextColour{QXVPalette::twoOptionRadio::selectedText};
    juce::Font font;
    int justification = juce::Justification::centred;
    bool stacked = true;
    bool characterColumn = false;
    float split = 0.5f;
    float cornerSize = 10.0f;
    float inset = 1.0f;
    float outlineThickness = 0.5f;
    QXVShadowRenderer shadow;

protected:
    void drawOptionText(juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text,
                        bool selected);
};

class QXVTORB_Vertical : public QXVTwoOptionRadioButtonStyleBase
{
public:
    explicit QXVTORB_Vertical(QXVTwoOptionRadioButton* owner);
};
class QXVTORB_VerticalText : public QXVTORB_Vertical
{
public:
    explicit QXVTORB_VerticalText(QXVTwoOptionRadioButton* owner);
};
class QXVTORB_Horizontal : public QXVTwoOptionRadioButtonStyleBase
{
public:
    explicit QXVTORB_Horizontal(QXVTwoOptionRadioButton* owner);
};
class QXVTORB_HorizontalGreyFill : public QXVTwoOptionRadioButtonStyleBase
{
public:
    explicit QXVTORB_HorizontalGreyFill(QXVTwoOptionRadioButton* owner);
};

// A two-segment switch: off shows the first option chosen, on the second.
// Bound to a two-state parameter (one gesture per click) or a bool property;
// unbound, a click only flips the display. Buffered. Message thread.
class QXVTwoOptionRadioButton : public juce::Button,
                                public juce::Button::Listener,
                                public QXVParameterControlBase,
                                public QXVValueTreeControlBase
{
public:
    explicit QXVTwoOptionRadioButton(QXVProcessorInterface* processorInterface);
    ~QXVTwoOptionRadioButton() override;

    // A stored number outside the looks changes nothing.
    void setStyle(QXVTwoOptionLook::Look look);
    void setOptionTexts(const juce::String& first, const juce::String& second);

    void buttonClicked(juce::Button*) override;

    int styleNumber = 0;
    std::unique_ptr<QXVTwoOptionRadioButtonStyleBase> style;
    juce::String firstOptionText;
    juce::String secondOptionText;
    bool fadeAroundClicks = false;

protected:
    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;
    void onParameterValueChanged(float normalisedValue, float plainValue) override;
    void onPropertyValueChanged(const juce::Identifier& property) override;

    JUCE_DECLARE_NON_COPYABLE(QXVTwoOptionRadioButton)
};
