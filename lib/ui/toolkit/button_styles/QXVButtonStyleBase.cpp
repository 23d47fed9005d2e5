#include "QXVButtonStyleBase.h"

#include "ui/toolkit/QXVButton.h"

std::atomic<int> QXVButtonStyleBase::numInstances{0};

QXVButtonStyleBase::QXVButtonStyleBase(QXVButton* o)
    : owner(o),
      shadow(std::make_unique<QXVComponentShadow>(o != nullptr ? o->getProcessorInterface() : nullptr))
{
    ++numInstances;
}

QXVButtonStyleBase::~QXVButtonStyleBase()
{
    shadow.reset();
    --numInstances;
}

void QXVButtonStyleBase::setLabel(const juce::String&, juce::Colour) {}

void QXVButtonStyleBase::attachShadow(bool drawn, bool hideWhenDisabled, int shadowStyle)
{
    if (owner != nullptr && shadow->getTarget() != owner)
        shadow->attachTo(*owner);
    shadow->setDrawingEnabled(drawn, hideWhenDisabled);
    shadow->setStyle(shadowStyle);
}

void QXVButtonStyleBase::disableShadow()
{
    attachShadow(false, true, shadow->getStyle());
}

void QXVButtonStyleBase::paintStyle(juce::Graphics& g, bool highlighted, bool down)
{
    drawnTexts.clear();
    ++paintCount;
    paint(g, highlighted, down);
}

bool QXVButtonStyleBase::isOn() const
{
    return owner != nullptr && owner->getToggleState();
}

int QXVButtonStyleBase::width() const
{
    return owner != nullptr ? owner->getWidth() : 0;
}

int QXVButtonStyleBase::height() const
{
    return owner != nullptr ? owner->getHeight() : 0;
}

juce::String QXVButtonStyleBase::text() const
{
    return owner != nullptr ? owner->getButtonText() : juce::String();
}

juce::Colour QXVButtonStyleBase::stateColour(bool highlighted) const
{
    if (isOn())
        return highlighted ? colourOnOver : colourOn;
    return highlighted ? colourOffOver : colourOff;
}

void QXVButtonStyleBase::setColours(juce::uint32 off, juce::uint32 offOver, juce::uint32 on,
                                    juce::uint32 onOver)
{
    colourOff = juce::Colour(off);
    colourOffOver = juce::Colour(offOver);
    colourOn = juce::Colour(on);
    colourOnOver = juce::Colour(onOver);
}

void QXVButtonStyleBase::drawText(juce::Graphics& g, const juce::String& textToDraw,
                                  juce::Rectangle<float> area, const juce::Font& textFont,
                                  juce::Colour colour, juce::Justification j)
{
    if (!(area.getWidth() > 0.0f) || !(area.getHeight() > 0.0f))
        return;
    g.setColour(colour);
    g.setFont(textFont);
    g.drawText(textToDraw, area, j, true);
    drawnTexts.push_back({textToDraw, area, textFont, colour, j});
}

void QXVButtonStyleBase::drawLayout(juce::Graphics& g, const juce::AttributedString& layout,
                                    juce::Rectangle<float> area)
{
    layout.draw(g, area);
    for (int i = 0; i < layout.getNumAttributes(); ++i)
    {
        const auto& run = layout.getAttribute(i);
        drawnTexts.push_back({layout.getText().substring(run.range.getStart(), run.range.getEnd()), area,
                              run.font, run.colour, layout.getJustification()});
    }
}

void QXVButtonStyleBase::drawIconCentredOn(juce::Graphics& g, QXVSvg& svg, float x, float y)
{
    svg.drawAt(g, {x - 10000.0f, y - 10000.0f, 20000.0f, 20000.0f}, juce::Justification::centred);
}

float QXVButtonStyleBase::drawableWidth(QXVSvg& svg)
{
    svg.parseIfPending();
    const auto* d = svg.getDrawable();
    return d != nullptr ? d->getDrawableBounds().getWidth() : 0.0f;
}

float QXVButtonStyleBase::outlineWidth(QXVSvg& svg)
{
    svg.parseIfPending();
    const auto* d = svg.getDrawable();
    return d != nullptr ? d->getOutlineAsPath().getBounds().getWidth() : 0.0f;
}

float QXVButtonStyleBase::boundingBoxWidth(QXVSvg& svg)
{
    svg.parseIfPending();
    const auto* d = svg.getDrawable();
    if (d == nullptr)
        return 0.0f;
    if (const auto* composite = dynamic_cast<const juce::DrawableComposite*>(d))
        return composite->getBoundingBox().getWidth();
    return d->getDrawableBounds().getWidth();
}
