/*
 * Each dropdown look is a set of field values plus a paint that runs one of two shared routines:
 * the filled body, which ends in the flat drawing, or the flat drawing alone. makeDropdownStyle
 * turns a look number into such a style, and its owner may change the fields afterwards. What
 * paint reads takes effect at the next paint. QXVDD_LookAndFeel copies the text and popup fields
 * when it is built, to set up the combo box's label and popup menu, and does not follow the style
 * by itself.
 */
#include "QXVDropdownStyles.h"

#include "constants/QXVFonts.h"
#include "constants/QXVPalette.h"
#include "ui/toolkit/QXVDropdown.h"
#include "ui/toolkit/QXVLabel.h"

#include <QXVBinaryData.h>

namespace
{
QXVSvgData svg(const char* data, int size)
{
    return {data, static_cast<size_t>(size)};
}
} // namespace

QXVDropdownStyleBase::QXVDropdownStyleBase()
    : font(QXVFonts::inter10()),
      previousIconSvg(svg(QXVBinaryData::Arrow_Icon_Left_svg, QXVBinaryData::Arrow_Icon_Left_svgSize)),
      nextIconSvg(svg(QXVBinaryData::Arrow_Icon_Right_svg, QXVBinaryData::Arrow_Icon_Right_svgSize)),
      dropArrowSvg(svg(QXVBinaryData::Arrow_Down_svg, QXVBinaryData::Arrow_Down_svgSize))
{
    arrowIcon.recolourMode = QXVSvg::fillAndStroke;
}

QXVDropdownStyleBase::~QXVDropdownStyleBase() = default;

juce::Point<int> QXVDropdownStyleBase::getDropArrowCentre(int width, int height) const noexcept
{
    // The arrow sits left of the space for both arrow buttons, with 1 pixel between. With the
    // default widths (15 and 9) a dropdown of 100 by 20 gives 100 - 30 - 9 - 1 + 4 = 64 and 10;
    // the halves are integer divisions, so 9 / 2 counts as 4.
    return {width - 2 * arrowButtonWidth - dropArrowWidth - 1 + dropArrowWidth / 2, height / 2};
}

void QXVDropdownStyleBase::paintFilledBody(juce::Graphics& g, int w, int h, const juce::Path& outline)
{
    const auto cx = static_cast<float>(w / 2);
    // An empty outline leaves out the body and its border, but the separators and the arrow are
    // still drawn below.
    if (!outline.isEmpty())
    {
        g.setGradientFill(juce::ColourGradient(QXVPalette::grey7, cx, 0.0f, QXVPalette::grey8, cx,
                                               static_cast<float>(h), false));
        g.fillPath(outline);
        g.setGradientFill(juce::ColourGradient(QXVPalette::grey5, cx, 0.0f, QXVPalette::grey7, cx,
                                               static_cast<float>(h), false));
        // Stroked after the fill, as the line straddles the outline and its inner half would
        // otherwise be covered.
        g.strokePath(outline,
                     juce::PathStrokeType(1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
    paintFlat(g, w, h);
}

void QXVDropdownStyleBase::paintFlat(juce::Graphics& g, int w, int h)
{
    if (drawSeparators)
    {
        // One button with its margin on both sides: 2 * 5 + 15 = 25 by default, so at 100 by 20
        // the lines stand at x 25 and 75 and run from y 4 to 16.
        const auto s = static_cast<float>(2 * arrowMargin + arrowButtonWidth);
        g.setColour(separatorColour);
        g.drawLine(s, 0.2f * h, s, 0.8f * h, 1.0f);
        g.drawLine(static_cast<float>(w) - s, 0.2f * h, static_cast<float>(w) - s, 0.8f * h, 1.0f);
    }
    if (drawDropArrow && dropArrowSvg.data != nullptr)
    {
        // The icon is built again only when dropArrowSvg points to other bytes: a replaced icon
        // shows at the next paint, and an unchanged one is not rebuilt each time.
        if (arrowIcon.getRawData() != dropArrowSvg.data || arrowIcon.getRawSize() != dropArrowSvg.size)
            arrowIcon = QXVSvg(dropArrowSvg.data, dropArrowSvg.size);
        arrowIcon.setColour(arrowColour);
        const auto c = getDropArrowCentre(w, h);
        // A box of 20000 by 20000 centred on c, so the centred icon lands on that point with no
        // edge of the box near it: for c.x = 64 it runs from -9936 to 10064.
        arrowIcon.drawAt(g, juce::Rectangle<float>(c.x - 10000.0f, c.y - 10000.0f, 20000.0f, 20000.0f),
                         juce::Justification::centred);
    }
}

QXVDD_DarkPrimary::QXVDD_DarkPrimary()
{
    textInset = 15;
    textJustification = juce::Justification::centredLeft;
}
void QXVDD_DarkPrimary::paint(juce::Graphics& g, juce::Rectangle<int> b, juce::Path outline, bool,
                              juce::String, QXVProcessorInterface*)
{
    paintFilledBody(g, b.getWidth(), b.getHeight(), outline);
}

void QXVDD_LightPrimary::paint(juce::Graphics& g, juce::Rectangle<int> b, juce::Path outline, bool,
                               juce::String, QXVProcessorInterface*)
{
    paintFilledBody(g, b.getWidth(), b.getHeight(), outline);
}

QXVDD_FlatText::QXVDD_FlatText()
{
    // Only the buttons and separators go: the drop arrow stays on, and arrowButtonWidth keeps its
    // 15, so the arrow is still placed as if both buttons were there.
    arrowButtonsVisible = false;
    drawSeparators = false;
    shadowEnabled = false;
}
void QXVDD_FlatText::paint(juce::Graphics& g, juce::Rectangle<int> b, juce::Path, bool, juce::String,
                           QXVProcessorInterface*)
{
    paintFlat(g, b.getWidth(), b.getHeight());
}

QXVDD_FlatTextWithLabel::QXVDD_FlatTextWithLabel()
{
    arrowButtonsVisible = false;
    arrowMargin = 0;
    // A width of 0 moves a drop arrow to the right edge: its centre is then width - 6 (100 - 0 - 9
    // - 1 + 4 = 94). paintFlat draws it only once an owner sets drawDropArrow.
    arrowButtonWidth = 0;
    drawSeparators = false;
    drawDropArrow = false;
    shadowEnabled = false;
    dropArrowSvg =
        svg(QXVBinaryData::Arrow_Icon_Down_Small_2_svg, QXVBinaryData::Arrow_Icon_Down_Small_2_svgSize);
}
void QXVDD_FlatTextWithLabel::paint(juce::Graphics& g, juce::Rectangle<int> b, juce::Path, bool, juce::String,
                                    QXVProcessorInterface*)
{
    paintFlat(g, b.getWidth(), b.getHeight());
}

QXVDD_FlatTextCentered::QXVDD_FlatTextCentered()
{
    // The arrow buttons stay visible here; with separators and drop arrow both off, paintFlat
    // draws nothing by default.
    arrowMargin = 0;
    drawSeparators = false;
    drawDropArrow = false;
    arrowColour = QXVPalette::grey5;
    arrowHoverColour = QXVPalette::grey1;
    shadowEnabled = false;
    previousIconSvg =
        svg(QXVBinaryData::Dropdown_Left_Medium_svg, QXVBinaryData::Dropdown_Left_Medium_svgSize);
    nextIconSvg = svg(QXVBinaryData::Dropdown_Right_Medium_svg, QXVBinaryData::Dropdown_Right_Medium_svgSize);
}
void QXVDD_FlatTextCentered::paint(juce::Graphics& g, juce::Rectangle<int> b, juce::Path, bool, juce::String,
                                   QXVProcessorInterface*)
{
    paintFlat(g, b.getWidth(), b.getHeight());
}

QXVDD_DarkMini::QXVDD_DarkMini()
{
    arrowMargin = 2;
    drawSeparators = false;
    drawDropArrow = false;
    arrowColour = QXVPalette::grey5;
    arrowHoverColour = QXVPalette::grey1;
    shadowStyle = QXVShadowLook::ElevationBlack2;
    previousIconSvg = svg(QXVBinaryData::Dropdown_Left_Small_svg, QXVBinaryData::Dropdown_Left_Small_svgSize);
    nextIconSvg = svg(QXVBinaryData::Dropdown_Right_Small_svg, QXVBinaryData::Dropdown_Right_Small_svgSize);
}
void QXVDD_DarkMini::paint(juce::Graphics& g, juce::Rectangle<int> b, juce::Path outline, bool, juce::String,
                           QXVProcessorInterface*)
{
    paintFilledBody(g, b.getWidth(), b.getHeight(), outline);
}

std::unique_ptr<QXVDropdownStyleBase> makeDropdownStyle(QXVDropdownLook::Look look)
{
    switch (look)
    {
    case QXVDropdownLook::DarkPrimary:
        return std::make_unique<QXVDD_DarkPrimary>();
    case QXVDropdownLook::LightPrimary:
        return std::make_unique<QXVDD_LightPrimary>();
    case QXVDropdownLook::FlatText:
        return std::make_unique<QXVDD_FlatText>();
    case QXVDropdownLook::FlatTextWithLabel:
        return std::make_unique<QXVDD_FlatTextWithLabel>();
    case QXVDropdownLook::FlatTextCentered:
        return std::make_unique<QXVDD_FlatTextCentered>();
    case QXVDropdownLook::DarkMini:
        return std::make_unique<QXVDD_DarkMini>();
    default:
        return nullptr;
    }
}

// The values are copied, so the style may be changed or destroyed afterwards without touching this
// object.
QXVDD_LookAndFeel::QXVDD_LookAndFeel(QXVProcessorInterface* processor, const QXVDropdownStyleBase& style)
    : QXVLookAndFeel(KeepFontCaches{}), labelText(style.labelText), labelColour(style.labelColour),
      popupOffsetX(style.popupOffsetX), popupOffsetY(style.popupOffsetY),
      popupDirection(style.popupDirection), popupItemHeight(style.popupItemHeight), font(style.font),
      textJustification(style.textJustification), textColour(style.textColour)
{
    processorInterface = processor;
}

QXVDD_LookAndFeel::~QXVDD_LookAndFeel() = default;

void QXVDD_LookAndFeel::drawComboBox(juce::Graphics&, int, int, bool, int, int, int, int, juce::ComboBox&) {}

juce::Font QXVDD_LookAndFeel::getComboBoxFont(juce::ComboBox&)
{
    return font;
}

juce::Label* QXVDD_LookAndFeel::createComboBoxTextBox(juce::ComboBox& box)
{
    // The combo box takes ownership of the label returned here and deletes it.
    auto* label = new QXVLabel(processorInterface);
    label->textColour = textColour;
    label->dimOnHover = true;
    label->setRepaintsOnMouseActivity(true);
    // Hover dimming is on unless the box is a QXVDropdownBase, whose own flags and list of texts
    // to remove then apply. A plain juce::ComboBox keeps the defaults.
    if (auto* dropdown = dynamic_cast<QXVDropdownBase*>(&box))
    {
        label->dimOnHover = dropdown->dimTextOnHover;
        label->dimWhileDisabled = dropdown->dimTextWhileDisabled;
        label->textsToRemove = dropdown->textsToRemove;
    }
    label->setFont(font);
    label->prefixText = labelText;
    label->prefixColour = labelColour;
    label->upperCase = false;
    return label;
}

void QXVDD_LookAndFeel::positionComboBoxText(juce::ComboBox& box, juce::Label& label)
{
    // The label covers the whole box, arrows included, so centred text is centred on the box and
    // not on the space beside an arrow.
    label.setBounds(0, 0, box.getWidth(), box.getHeight());
    const auto f = getComboBoxFont(box);
    if (label.getFont() != f)
        label.setFont(f);
    if (label.getJustificationType().getFlags() != textJustification)
        label.setJustificationType(juce::Justification(textJustification));
}

juce::PopupMenu::Options QXVDD_LookAndFeel::getOptionsForComboBoxPopupMenu(juce::ComboBox& box,
                                                                           juce::Label& label)
{
    // 0 opens the popup upwards; any other number, not just 1, opens it downwards.
    const auto direction = popupDirection == 0 ? juce::PopupMenu::Options::PopupDirection::upwards
                                               : juce::PopupMenu::Options::PopupDirection::downwards;
    // Each call in the chain returns a changed copy of the base class's options, and the target
    // area set last replaces theirs. The box is converted to screen coordinates before the offset
    // is added: an offset of (0, 4) puts the target 4 pixels lower.
    return QXVLookAndFeel::getOptionsForComboBoxPopupMenu(box, label)
        .withPreferredPopupDirection(direction)
        .withStandardItemHeight(popupItemHeight)
        .withTargetScreenArea(
            box.localAreaToGlobal(box.getLocalBounds()).translated(popupOffsetX, popupOffsetY));
}
