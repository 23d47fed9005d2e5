/*
 * Turns SVG bytes into a juce::Drawable on demand. The constructor and setData only record the
 * pointer and size and mark a parse as pending; the first draw, or parseIfPending, does the work.
 * The text kept after the parse is the source for later recolours: setColour edits it and rebuilds
 * the drawable from it, while before the parse it just records the colour for parse to apply. Both
 * draws get their placement from static functions that depend on nothing but their arguments.
 */
#include "QXVSvg.h"

namespace
{
// Gives null for empty text and for text that is not XML; the draws take null as nothing to show.
std::unique_ptr<juce::Drawable> drawableFromText(const juce::String& text)
{
    if (text.isEmpty())
        return {};
    const auto xml = juce::parseXML(text);
    if (xml == nullptr)
        return {};
    return juce::Drawable::createFromSVG(*xml);
}

juce::String colourText(juce::Colour colour)
{
    // The mask drops the alpha, which SVG keeps in separate opacity attributes, and the padding
    // restores leading zeros: 0xff00a0ff gives a0ff, then #00a0ff.
    return "#" + juce::String::toHexString(static_cast<int>(colour.getARGB() & 0xffffffu)).paddedLeft('0', 6);
}
} // namespace

QXVSvg::QXVSvg(const void* data, size_t size)
    : rawData(data), rawSize(size), parsePending(data != nullptr || size != 0)
{
}

QXVSvg::QXVSvg(const QXVSvg& other)
{
    *this = other;
}

QXVSvg& QXVSvg::operator=(const QXVSvg& other)
{
    if (this == &other)
        return *this;
    rawData = other.rawData;
    rawSize = other.rawSize;
    parsePending = other.parsePending;
    if (parsePending)
    {
        // The source may still hold the text and drawable of its previous data, so neither is
        // carried over; the copy's next draw builds both.
        svgText = {};
        drawable.reset();
    }
    else
    {
        svgText = other.svgText;
        drawable = other.drawable != nullptr ? other.drawable->createCopy() : nullptr;
    }
    recolourRequested = other.recolourRequested;
    recolourMode = other.recolourMode;
    colour = other.colour;
    rotation = other.rotation;
    return *this;
}

QXVSvg::~QXVSvg() = default;

bool QXVSvg::setData(const void* newRawData, size_t newRawSize)
{
    if (newRawData == rawData && newRawSize == rawSize)
        return false;
    // The old text and drawable stay readable through the getters until the next parse replaces
    // them.
    rawData = newRawData;
    rawSize = newRawSize;
    parsePending = true;
    return true;
}

void QXVSvg::parseIfPending()
{
    if (parsePending)
        parse();
}

void QXVSvg::parse()
{
    // Cleared before the work, so data that fails to parse is tried once and not again at each
    // draw.
    parsePending = false;
    svgText = rawData != nullptr
                  ? juce::String::fromUTF8(static_cast<const char*>(rawData), static_cast<int>(rawSize))
                  : juce::String();
    // Applies a colour that was set before the parse or kept across setData. Without a call that
    // set one, the artwork keeps its own colours and the default of the colour field is not used.
    if (recolourRequested)
    {
        const auto xml = juce::parseXML(svgText);
        if (xml == nullptr)
        {
            drawable.reset();
            return;
        }
        recolourDocument(*xml, colour, recolourMode);
        svgText = xml->toString();
    }
    rebuildDrawable();
}

void QXVSvg::rebuildDrawable()
{
    drawable = drawableFromText(svgText);
}

// recolourMode is read when the recolouring runs, so a new mode on a parsed icon shows at the next
// setColour, which must be forced if the colour is the same.
void QXVSvg::setColour(juce::Colour newColour, bool force)
{
    if (newColour == colour && !force)
        return;
    colour = newColour;
    recolourRequested = true;
    // While a parse is pending, storing the colour is enough, and the text here may still belong
    // to the previous data.
    if (parsePending || svgText.isEmpty())
        return;
    const auto xml = juce::parseXML(svgText);
    if (xml == nullptr)
        return;
    recolourDocument(*xml, colour, recolourMode);
    svgText = xml->toString();
    rebuildDrawable();
}

int QXVSvg::recolourDocument(juce::XmlElement& root, juce::Colour newColour, int mode)
{
    const auto colourValue = colourText(newColour);
    // An alpha of 128 gives about 0.502. It reaches just the elements that already carry an
    // opacity attribute.
    const auto opacityValue = juce::String(newColour.getAlpha() / 255.0);
    const bool fills = mode == fillOnly || mode == fillAndStroke;
    const bool strokes = mode == strokeOnly || mode == fillAndStroke;
    int changes = 0;

    const auto recolour = [&](juce::XmlElement& element)
    {
        const auto replace = [&](const char* name, const juce::String& value)
        {
            // Presence is all that counts: whatever value the attribute held, even none, is
            // replaced. As the attribute itself stays, the text can be recoloured again later.
            if (element.hasAttribute(name))
            {
                element.setAttribute(name, value);
                ++changes;
            }
        };
        if (fills)
        {
            replace("fill", colourValue);
            replace("fill-opacity", opacityValue);
        }
        if (strokes)
        {
            replace("stroke", colourValue);
            replace("stroke-opacity", opacityValue);
        }
    };

    for (auto* child : root.getChildIterator())
    {
        recolour(*child);
        for (auto* grandChild : child->getChildIterator())
            recolour(*grandChild);
    }
    return changes;
}

juce::AffineTransform QXVSvg::fitTransform(juce::Rectangle<float> bounds, juce::Rectangle<float> area,
                                           float angle)
{
    juce::AffineTransform transform;
    // Bounds without width or height would divide by zero; they get no scaling, just the rotation.
    if (bounds.getWidth() > 0.0f && bounds.getHeight() > 0.0f)
    {
        // The smaller ratio fits both sides. Bounds at x 10, 20 wide and 40 high, in a 100 by 100
        // area at 0: the ratios are 5 and 2.5, so s is 2.5, the width becomes 50 and the x shift
        // is 25 + 0 - 25 = 0, which puts the icon at 25 to 75.
        const float s =
            juce::jmin(area.getWidth() / bounds.getWidth(), area.getHeight() / bounds.getHeight());
        transform = juce::AffineTransform::scale(s).translated(
            (area.getWidth() - bounds.getWidth() * s) / 2.0f + area.getX() - bounds.getX() * s,
            (area.getHeight() - bounds.getHeight() * s) / 2.0f + area.getY() - bounds.getY() * s);
    }
    const auto centre = area.getCentre();
    return transform.rotated(angle, centre.x, centre.y);
}

juce::AffineTransform QXVSvg::placementTransform(juce::Rectangle<float> bounds, juce::Rectangle<float> area,
                                                 int flags, float angle)
{
    float px = area.getX();
    // The centred flag wins when both are set, and vertical flags are ignored. Bounds 24 wide in
    // an area from 0 to 100 start at 0, at 38 when centred and at 76 with the right flag.
    if ((flags & juce::Justification::horizontallyCentred) != 0)
        px = area.getX() + (area.getWidth() - bounds.getWidth()) / 2.0f;
    else if ((flags & juce::Justification::right) != 0)
        px = area.getRight() - bounds.getWidth();
    const float py = area.getY() + (area.getHeight() - bounds.getHeight()) / 2.0f;
    return juce::AffineTransform::translation(px - bounds.getX(), py - bounds.getY())
        .rotated(angle, px + bounds.getWidth() / 2.0f, py + bounds.getHeight() / 2.0f);
}

void QXVSvg::drawWithin(juce::Graphics& g, juce::Rectangle<float> area)
{
    parseIfPending();
    if (drawable == nullptr)
        return;
    drawable->draw(g, 1.0f, fitTransform(drawable->getDrawableBounds(), area, rotation));
}

void QXVSvg::drawAt(juce::Graphics& g, juce::Rectangle<float> area, int justificationFlags)
{
    parseIfPending();
    if (drawable == nullptr)
        return;
    drawable->draw(g, 1.0f,
                   placementTransform(drawable->getDrawableBounds(), area, justificationFlags, rotation));
}
