/*
 * Draws a two-segment switch and writes its state to a bound parameter or property. The button
 * owns one style object and hands it a rounded plate path to paint; the style reads the toggle
 * state back through its owner pointer to choose the half that gets the pill. The looks change
 * only field values in their constructors, so one paint routine serves them. A click flips the
 * toggle first and is then written out, while changes arriving from the binding set the toggle
 * silently and are not written back.
 */
#include "QXVTwoOptionRadioButton.h"

#include "constants/QXVFonts.h"
#include "constants/QXVPalette.h"
#include "constants/QXVToolkitColours.h"
#include "services/QXVProcessorInterface.h"
#include "ui/toolkit/QXVComponent.h"

namespace
{
constexpr QXVShadowLook::Look shadowStyle = QXVShadowLook::InsetGrey;

// The position moves by v even when the size runs out: a box 1 wide inset by 1 becomes 0 wide,
// never negative.
juce::Rectangle<float> insetBy(juce::Rectangle<float> r, float v)
{
    return {r.getX() + v, r.getY() + v, juce::jmax(0.0f, r.getWidth() - 2.0f * v),
            juce::jmax(0.0f, r.getHeight() - 2.0f * v)};
}

// The limits are tested before the cast because a result outside 0 to 255 would not fit the byte.
// For example, 0.25 gives 63.75, which rounds to 64. Returning a byte also selects the withAlpha
// overload where 255 is opaque, not the float one.
juce::uint8 alphaByte(float alpha)
{
    return alpha <= 0.0f   ? 0
           : alpha >= 1.0f ? 0xff
                           : static_cast<juce::uint8>(juce::roundToInt(alpha * 255.0f));
}
} // namespace

QXVTwoOptionRadioButtonStyleBase::QXVTwoOptionRadioButtonStyleBase(QXVTwoOptionRadioButton* o)
    : owner(o), pillFillGradient(gradientBetween(QXVPalette::twoOptionRadio::pillFillFrom,
                                                 QXVPalette::twoOptionRadio::pillFillTo)),
      pillOutlineGradient(gradientBetween(QXVPalette::twoOptionRadio::pillOutlineFrom,
                                          QXVPalette::twoOptionRadio::pillOutlineTo)),
      font(QXVFonts::inter10())
{
    shadow.setStyle(shadowStyle);
}

QXVTwoOptionRadioButtonStyleBase::~QXVTwoOptionRadioButtonStyleBase() = default;

QXVTwoOptionRadioButtonStyleBase::GradientMaker
QXVTwoOptionRadioButtonStyleBase::gradientBetween(juce::uint32 a, juce::uint32 b)
{
    // The colours are captured by value, so the maker stays usable after this call returns.
    return [a, b](juce::Point<float> start, juce::Point<float> end, float startAlpha, float endAlpha,
                  bool radial)
    {
        return juce::ColourGradient(juce::Colour(a).withAlpha(alphaByte(startAlpha)), start,
                                    juce::Colour(b).withAlpha(alphaByte(endAlpha)), end, radial);
    };
}

std::pair<juce::Rectangle<float>, juce::Rectangle<float>>
QXVTwoOptionRadioButtonStyleBase::halves(juce::Rectangle<float> b) const
{
    if (stacked)
    {
        // At split 0.5 a plate 40 high gives two boxes of 20 that meet without overlapping.
        const auto first = juce::jmax(0.0f, split * b.getHeight());
        const auto second = juce::jmax(0.0f, (1.0f - split) * b.getHeight());
        return {{b.getX(), b.getY(), b.getWidth(), first},
                {b.getX(), b.getY() + split * b.getHeight(), b.getWidth(), second}};
    }
    // Side by side, each half reaches a third of the corner size past the split. With width 60,
    // split 0.5 and corner 10, both are 33.3 wide and the second starts at 26.7, so they overlap
    // by about 6.7 and the second still ends at 60.
    const auto w = juce::jmax(0.0f, split * b.getWidth() + cornerSize / 3.0f);
    return {{b.getX(), b.getY(), w, b.getHeight()},
            {b.getX() + (1.0f - split) * b.getWidth() - cornerSize / 3.0f, b.getY(), w, b.getHeight()}};
}

std::pair<juce::Rectangle<float>, juce::Rectangle<float>>
QXVTwoOptionRadioButtonStyleBase::textAreas(juce::Rectangle<float> bounds) const
{
    const auto [first, second] = halves(bounds);
    return {insetBy(first, inset), insetBy(second, inset)};
}

float QXVTwoOptionRadioButtonStyleBase::firstCharacterTop(juce::Rectangle<float> area,
                                                          const juce::String& text) const
{
    // Centres the whole column: three characters of height 12 in an area 40 high start 2 below its
    // top. A column taller than the area gets a negative offset and sticks out equally above and
    // below.
    return area.getY() + (area.getHeight() - font.getHeight() * static_cast<float>(text.length())) / 2.0f;
}

void QXVTwoOptionRadioButtonStyleBase::paint(juce::Graphics& g, juce::Rectangle<int> bounds, juce::Path plate,
                                             const juce::String& firstText, const juce::String& secondText,
                                             QXVProcessorInterface*)
{
    if (!g.getClipBounds().isEmpty() && !plate.isEmpty())
    {
        g.setColour(plateColour);
        g.fillPath(plate);
    }
    // Rendered after the plate fill, which would otherwise paint over it, and before the pill.
    shadow.render(g, bounds, plate);

    const auto [first, second] = textAreas(bounds.toFloat());
    const bool on = owner != nullptr && owner->getToggleState();
    const auto half = on ? second : first;

    // The half is already inset once by textAreas, so the pill sits two insets inside the plate's
    // half. A stacked 60 x 40 plate gives halves of 60 x 20, text boxes of 58 x 18 and a pill of
    // 56 x 16.
    const auto pillArea = insetBy(half, inset);
    juce::Path pill;
    pill.addRoundedRectangle(pillArea, juce::jmax(0.0f, cornerSize - inset));
    juce::Path outline;
    // The stroke becomes a path of its own because the shadow and the final stroke both follow its
    // shape, not the pill's.
    juce::PathStrokeType(outlineThickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
        .createStrokedPath(outline, pill);
    shadow.render(g, half.toNearestInt(), outline);

    const auto t = outlineThickness;
    if (pillFillGradient)
    {
        // The gradient runs corner to corner of the text box, not of the smaller pill, with its
        // ends cut to whole pixels. A box at (1, 1) of 58 x 18 with thickness 0.5 runs from (1, 1)
        // to (58, 19).
        const juce::Point<float> start(std::trunc(half.getX() + t), std::trunc(half.getY()));
        const juce::Point<float> end(
            std::trunc(half.getX() + t + juce::jmax(half.getWidth() - 2.0f * t, 0.0f)),
            std::trunc(half.getY() + juce::jmax(half.getHeight(), 0.0f)));
        g.setGradientFill(pillFillGradient(start, end, 1.0f, 1.0f, false));
    }
    else
    {
        g.setColour(pillFillColour);
    }
    g.fillPath(pill);
    if (pillOutlineGradient)
        g.setGradientFill(pillOutlineGradient(half.getTopLeft(), half.getBottomRight(), 1.0f, 1.0f, false));
    else
        g.setColour(pillOutlineColour);
    // The stroked outline is stroked once more: a ring about 2 t wide.
    g.strokePath(outline, juce::PathStrokeType(t, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    // Drawn last so the pill does not cover them. The flags are opposites, so exactly one text
    // takes the selected colour.
    drawOptionText(g, first, firstText, !on);
    drawOptionText(g, second, secondText, on);
}

void QXVTwoOptionRadioButtonStyleBase::drawOptionText(juce::Graphics& g, juce::Rectangle<float> area,
                                                      const juce::String& text, bool selected)
{
    g.setFont(font);
    g.setColour(selected ? selectedTextColour : unselectedTextColour);
    if (!characterColumn)
    {
        g.drawText(text, area, juce::Justification(justification), true);
        return;
    }
    const auto b = font.getHeight();
    auto y = firstCharacterTop(area, text);
    // Steps by whole characters, the unit length() counts in firstCharacterTop, which keeps the
    // column centred. Ellipsis is off so a narrow box does not replace a letter with dots.
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
    {
        g.drawText(juce::String::charToString(*p), juce::Rectangle<float>(area.getX(), y, area.getWidth(), b),
                   juce::Justification(justification), false);
        y += b;
    }
}

QXVTORB_Vertical::QXVTORB_Vertical(QXVTwoOptionRadioButton* o) : QXVTwoOptionRadioButtonStyleBase(o) {}

QXVTORB_VerticalText::QXVTORB_VerticalText(QXVTwoOptionRadioButton* o) : QXVTORB_Vertical(o)
{
    // Stacking stays on from the base, so only the text direction differs from the plain vertical
    // look.
    characterColumn = true;
}

QXVTORB_Horizontal::QXVTORB_Horizontal(QXVTwoOptionRadioButton* o) : QXVTwoOptionRadioButtonStyleBase(o)
{
    stacked = false;
    selectedTextColour = QXVPalette::grey2;
}

QXVTORB_HorizontalGreyFill::QXVTORB_HorizontalGreyFill(QXVTwoOptionRadioButton* o)
    : QXVTwoOptionRadioButtonStyleBase(o)
{
    stacked = false;
    selectedTextColour = QXVPalette::grey2;
    // An empty maker tests false in paint, which then uses the flat fill and outline colours.
    pillFillGradient = nullptr;
    pillOutlineGradient = nullptr;
}

QXVTwoOptionRadioButton::QXVTwoOptionRadioButton(QXVProcessorInterface* processorInterface)
    : juce::Button("Button"), QXVParameterControlBase(processorInterface),
      QXVValueTreeControlBase(processorInterface)
{
    QXVComponent::setCachedImageEnabled(*this, true);
    addListener(this);
    // JUCE flips the toggle before it calls the listeners, so buttonClicked reads the new state.
    setClickingTogglesState(true);
    setWantsKeyboardFocus(false);
    style = std::make_unique<QXVTORB_Vertical>(this);
    repaint();
}

QXVTwoOptionRadioButton::~QXVTwoOptionRadioButton()
{
    removeListener(this);
}

void QXVTwoOptionRadioButton::setStyle(QXVTwoOptionLook::Look look)
{
    // The new style is built first and swapped in at the end, so an unknown look leaves the
    // current one untouched. A swap destroys the old object, and with it any field values set on
    // it from outside.
    std::unique_ptr<QXVTwoOptionRadioButtonStyleBase> made;
    switch (look)
    {
    case QXVTwoOptionLook::Vertical:
        made = std::make_unique<QXVTORB_Vertical>(this);
        break;
    case QXVTwoOptionLook::VerticalText:
        made = std::make_unique<QXVTORB_VerticalText>(this);
        break;
    case QXVTwoOptionLook::Horizontal:
        made = std::make_unique<QXVTORB_Horizontal>(this);
        break;
    case QXVTwoOptionLook::HorizontalGreyFill:
        made = std::make_unique<QXVTORB_HorizontalGreyFill>(this);
        break;
    default:
        return;
    }
    styleNumber = look;
    style = std::move(made);
    repaint();
}

void QXVTwoOptionRadioButton::setOptionTexts(const juce::String& first, const juce::String& second)
{
    firstOptionText = first;
    secondOptionText = second;
}

void QXVTwoOptionRadioButton::paintButton(juce::Graphics& g, bool, bool)
{
    juce::Path plate;
    // The corner size comes from the style, which must therefore not be null here.
    plate.addRoundedRectangle(getLocalBounds().toFloat(), style->cornerSize);
    style->paint(g, getLocalBounds(), plate, firstOptionText, secondOptionText, getTreeProcessor());
}

void QXVTwoOptionRadioButton::buttonClicked(juce::Button*)
{
    auto* processor = getTreeProcessor();
    // Decided once, so the fade-out and the fade-in below always come as a pair.
    const bool fade = fadeAroundClicks && processor != nullptr;
    if (fade)
        processor->fadeOutOutput();
    const bool on = getToggleState();
    // A parameter being listened to takes precedence; the property is written only when there is
    // none.
    if (auto* p = isListening() ? getBoundParameter() : nullptr)
    {
        p->beginChangeGesture();
        p->setValueNotifyingHost(on ? 1.0f : 0.0f);
        p->endChangeGesture();
    }
    else if (!getBoundProperty().isNull())
    {
        setPropertyValue(on);
    }
    if (fade)
        processor->fadeInOutput();
}

void QXVTwoOptionRadioButton::onParameterValueChanged(float, float plainValue)
{
    // Any non-zero plain value chooses the second option. With a notification, JUCE would call
    // buttonClicked, which would write the incoming value back as if the user had clicked and
    // could fade the output.
    setToggleState(plainValue != 0.0f, juce::dontSendNotification);
}

void QXVTwoOptionRadioButton::onPropertyValueChanged(const juce::Identifier&)
{
    // Silent for the same reason as the parameter path.
    setToggleState(static_cast<bool>(getPropertyValue()), juce::dontSendNotification);
}
