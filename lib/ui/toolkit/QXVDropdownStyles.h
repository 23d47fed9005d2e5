#pragma once

#include "constants/QXVToolkitColours.h"
#include "ui/toolkit/QXVLookAndFeel.h"
#include "ui/toolkit/QXVLooks.h"
#include "ui/toolkit/QXVSvg.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class QXVProcessorInterface;

// Raw SVG bytes of an embedded icon (the style only points to them).
struct QXVSvgData
{
    const void* data = nullptr;
    size_t size = 0;
};

// Every visual setting of a dropdown: its body, separators and drop arrow
// (drawn here), the arrow buttons' layout, icons and colours, and what the
// dropdown's look-and-feel copies (font, text colour and justification,
// label prefix, popup placement). Owners change fields and then call the
// dropdown's _updateLookAndFeel for the copied ones.
class QXVDropdownStyleBase
{
public:
    // Popup item heights: the standard one, and the tall one of dropdowns with few large entries.
    static constexpr int standardPopupItemHeight = 21;
    static constexpr int tallPopupItemHeight = 36;

    QXVDropdownStyleBase();
    virtual ~QXVDropdownStyleBase();

    // Only the bounds' size is used.
    virtual void paint(juce::Graphics& g, juce::Rectangle<int> bounds, juce::Path outline,
                       bool mouseOverOrDragging, juce::String text,
                       QXVProcessorInterface* processorInterface) = 0;

    QXVSvg arrowIcon;
    int arrowMargin = 5;
    int arrowButtonWidth = 15;
    bool arrowButtonsVisible = true;
    int popupOffsetX = 0;
    int popupOffsetY = 0;
    int popupDirection = 1; // juce::PopupMenu::Options::PopupDirection: downwards
    int popupItemHeight = standardPopupItemHeight;
    juce::Colour arrowColour{QXVPalette::dropdown::arrow};
    juce::Colour arrowHoverColour{QXVPalette::dropdown::arrowHover};
    juce::Colour arrowOnColour{QXVPalette::dropdown::arrowOn};
    juce::Colour arrowOnHoverColour{QXVPalette::dropdown::arrowOnHover};
    juce::Colour separatorColour{QXVPalette::dropdown::separator};
    juce::String labelText;
    juce::Colour labelColour{QXVPalette::dropdown::label};
    int textInset = 0;
    juce::Font font;
    int textJustification = juce::Justification::centred;
    juce::Colour textColour{QXVPalette::dropdown::text};
    bool drawSeparators = true;
    bool drawDropArrow = true;
    int dropArrowWidth = 9;
    QXVButtonLook::Look arrowButtonStyle = QXVButtonLook::FlatSVG;
    QXVSvgData previousIconSvg;
    QXVSvgData nextIconSvg;
    QXVSvgData dropArrowSvg;
    bool shadowEnabled = true;
    QXVShadowLook::Look shadowStyle = QXVShadowLook::SteelRaisedLarge;

    // The drop arrow's centre at a dropdown size.
    juce::Point<int> getDropArrowCentre(int width, int height) const noexcept;

protected:
    // The dark pill: body and outline gradients, then the flat drawing.
    void paintFilledBody(juce::Graphics& g, int w, int h, const juce::Path& outline);
    // Separators and drop arrow, as each is enabled.
    void paintFlat(juce::Graphics& g, int w, int h);
};

// The six looks, by style number.
class QXVDD_DarkPrimary : public QXVDropdownStyleBase
{
public:
    QXVDD_DarkPrimary();
    void paint(juce::Graphics&, juce::Rectangle<int>, juce::Path, bool, juce::String,
               QXVProcessorInterface*) override;
};
class QXVDD_LightPrimary : public QXVDropdownStyleBase
{
public:
    void paint(juce::Graphics&, juce::Rectangle<int>, juce::Path, bool, juce::String,
               QXVProcessorInterface*) override;
};
class QXVDD_FlatText : public QXVDropdownStyleBase
{
public:
    QXVDD_FlatText();
    void paint(juce::Graphics&, juce::Rectangle<int>, juce::Path, bool, juce::String,
               QXVProcessorInterface*) override;
};
class QXVDD_FlatTextWithLabel : public QXVDropdownStyleBase
{
public:
    QXVDD_FlatTextWithLabel();
    void paint(juce::Graphics&, juce::Rectangle<int>, juce::Path, bool, juce::String,
               QXVProcessorInterface*) override;
};
class QXVDD_FlatTextCentered : public QXVDropdownStyleBase
{
public:
    QXVDD_FlatTextCentered();
    void paint(juce::Graphics&, juce::Rectangle<int>, juce::Path, bool, juce::String,
               QXVProcessorInterface*) override;
};
class QXVDD_DarkMini : public QXVDropdownStyleBase
{
public:
    QXVDD_DarkMini();
    void paint(juce::Graphics&, juce::Rectangle<int>, juce::Path, bool, juce::String,
               QXVProcessorInterface*) override;
};

// Builds the style of a look; null for a stored number outside the looks.
std::unique_ptr<QXVDropdownStyleBase> makeDropdownStyle(QXVDropdownLook::Look look);

// The combo box's look-and-feel, built from a style: no drawn box (the style
// draws it), a QXVLabel text box with the style's font, colour, justification
// and prefix, and the popup placed against the box, moved by the offset.
class QXVDD_LookAndFeel : public QXVLookAndFeel
{
public:
    QXVDD_LookAndFeel(QXVProcessorInterface* processorInterface, const QXVDropdownStyleBase& style);
    ~QXVDD_LookAndFeel() override;

    void drawComboBox(juce::Graphics&, int width, int height, bool down, int buttonX, int buttonY,
                      int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont(juce::ComboBox&) override;
    juce::Label* createComboBoxTextBox(juce::ComboBox&) override;
    void positionComboBoxText(juce::ComboBox&, juce::Label&) override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu(juce::ComboBox&, juce::Label&) override;

    juce::String labelText;
    juce::Colour labelColour;
    int popupOffsetX = 0;
    int popupOffsetY = 0;
    int popupDirection = 1;
    int popupItemHeight = QXVDropdownStyleBase::standardPopupItemHeight;
    juce::Font font;
    int textJustification = juce::Justification::centred;
    juce::Colour textColour;
};
