#pragma once

#include "ui/toolkit/QXVComponentShadow.h"
#include "ui/toolkit/QXVSvg.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>
#include <vector>

class QXVButton;

// How a QXVButton draws: the button owns one style object, calls its paint
// for every repaint and its layout hook on every resize. The owning view
// sets the style's colours, icons and font after choosing it. Highlighted is
// the framework's notion (mouse over or pressed); on is the owner's toggle
// state. Every text a style draws is recorded for the last paint.
class QXVButtonStyleBase
{
public:
    // A text one paint drew, with where and how.
    struct DrawnText
    {
        juce::String text;
        juce::Rectangle<float> area;
        juce::Font font;
        juce::Colour colour;
        juce::Justification justification{juce::Justification::centred};
    };

    explicit QXVButtonStyleBase(QXVButton* owner);
    virtual ~QXVButtonStyleBase();

    virtual void paint(juce::Graphics& g, bool highlighted, bool down) = 0;
    virtual void buttonResized() {}
    virtual bool hasFixedSize() const { return false; }
    virtual juce::Rectangle<int> getFixedSize() const { return {}; }
    virtual void setLabel(const juce::String& text, juce::Colour colour);

    // The shadow follows the owner (attached if it is not yet) but draws
    // nothing, and nothing while the owner is disabled.
    void disableShadow();

    // The button's paint: records the texts afresh, counts, paints.
    void paintStyle(juce::Graphics& g, bool highlighted, bool down);
    int getPaintCount() const noexcept { return paintCount; }
    const std::vector<DrawnText>& getDrawnTexts() const noexcept { return drawnTexts; }

    juce::Colour colourOff{0xffe4e4eb};
    juce::Colour colourOffOver{0xffa6aec0};
    juce::Colour colourOn{0xff8d7aff};
    juce::Colour colourOnOver{0xffa68bfa};
    QXVSvg icon;
    QXVSvg secondIcon;
    QXVButton* owner = nullptr;
    juce::Font font{14.0f};
    juce::Justification justification{juce::Justification::centred};
    std::unique_ptr<QXVComponentShadow> shadow;
    bool useAccidentalGlyphs = false;
    float cornerRadius = 0.0f;

    // Styles alive in the process.
    static int getNumInstances() noexcept { return numInstances.load(); }

protected:
    bool isOn() const;
    int width() const;
    int height() const;
    juce::String text() const;
    // off, off highlighted, on, on highlighted.
    juce::Colour stateColour(bool highlighted) const;
    void setColours(juce::uint32 off, juce::uint32 offOver, juce::uint32 on, juce::uint32 onOver);

    // The shadow follows the owner with these settings (and repaints when they change).
    void attachShadow(bool drawn, bool hideWhenDisabled, int shadowStyle = QXVComponentShadow::defaultStyle);

    // Draws the text (with an ellipsis when it does not fit) and records it;
    // an empty area draws nothing.
    void drawText(juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                  const juce::Font& font, juce::Colour colour, juce::Justification justification);
    // Draws an attributed text into the area and records each run of it.
    void drawLayout(juce::Graphics& g, const juce::AttributedString& layout, juce::Rectangle<float> area);

    // The icon at its natural size with its centre on the point.
    static void drawIconCentredOn(juce::Graphics& g, QXVSvg& svg, float x, float y);
    // Widths of a parsed icon (0 without a drawable): of its drawable bounds,
    // of its outline and of its bounding box.
    static float drawableWidth(QXVSvg& svg);
    static float outlineWidth(QXVSvg& svg);
    static float boundingBoxWidth(QXVSvg& svg);

private:
    std::vector<DrawnText> drawnTexts;
    int paintCount = 0;
    static std::atomic<int> numInstances;

    JUCE_DECLARE_NON_COPYABLE(QXVButtonStyleBase)
};
