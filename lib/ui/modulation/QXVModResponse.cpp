/*
 * Shows the recent output of one modulator as a scrolling curve, or an icon or label while it is
 * idle, and handles the clicks, drags and menu on it. On a display frame vBlankCallback moves new
 * level-history entries into values and asks for a repaint if they changed. paint first tries
 * paintFromPicture, which shifts a kept image by the number of new entries and redraws its ends;
 * if that declines, all is painted plainly. Gestures act through the modulation manager's states
 * and bus messages, and a reset waits for the output to fade before the node is touched.
 */
#include "ui/modulation/QXVModResponse.h"

#include "QXVBinaryData.h"
#include "constants/QXVFonts.h"
#include "constants/QXVMessageNames.h"
#include "core/QXVMenus.h"
#include "managers/modulation/QXVModulationManager.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "nodes/QXVNodeKinds.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/modulation/QXVSingleModDisplay.h"
#include "ui/toolkit/QXVDrawingHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr int numSources = QXVModulationManager::numModulationSources;

juce::Font labelFont()
{
    return QXVFonts::inter10().withExtraKerningFactor(0.02f);
}

// Ties a node class to its icon and tooltip word. setModulator compares typeName with the class
// name from QXVNodeKinds; data points at embedded bytes and is not owned.
struct KindIcon
{
    const char* typeName;
    const char* data;
    int size;
    const char* word;
};

const KindIcon kindIcons[] = {
    {"QXVADSRNode", QXVBinaryData::envelope_icon_svg, QXVBinaryData::envelope_icon_svgSize, "Envelope"},
    {"QXVSynthMorphingLFONode", QXVBinaryData::lfo_icon_svg, QXVBinaryData::lfo_icon_svgSize, "Morphing LFO"},
    {"QXVSynthClickableEnvelopeNode", QXVBinaryData::curve_icon_svg, QXVBinaryData::curve_icon_svgSize,
     "Curve Sequencer"},
    {"QXVSynthEnvelopeFollowerNode", QXVBinaryData::follow_icon_svg, QXVBinaryData::follow_icon_svgSize,
     "Envelope Follower"},
};
} // namespace

QXVModResponse::QXVModResponse(QXVProcessorInterface* processorInterface, QXVSingleModDisplay* ownerDisplay)
    : QXVComponent(processorInterface), icon(QXVBinaryData::Sine_svg, QXVBinaryData::Sine_svgSize),
      owner(ownerDisplay)
{
    icon.recolourMode = QXVSvg::fillAndStroke;
    outline.setUsingNonZeroWinding(true);
    setRepaintsOnMouseActivity(true);
    // It paints its whole area over a copy of the tile beneath, so a frame
    // of the curve repaints none of its ancestors.
    setOpaque(true);
    // The owner paints in its own coordinates. A preview at (10, 4) moves the origin to (-10, -4),
    // so the outline lands where it lies on the tile. getPosition() is relative to the parent, so
    // this holds while the owner is the parent.
    if (owner != nullptr)
        backdrop.setOverlayPainter(
            [this](juce::Graphics& g)
            {
                g.setOrigin(-getPosition());
                owner->paintOutline(g);
            });
    resetTimer.onTick = [this] { checkReset(); };
}

QXVModResponse::~QXVModResponse()
{
    // A reset that waits for its fade is finished now, so the node is reset
    // and the output plays again whatever closed the view.
    if (resetPending)
        finishReset();
    resetTimer.stopTimer();
}

// Points the preview at a modulator: finds its node, chooses icon and tooltip, and starts the
// frame callback. It leaves early when there is no node or the node's type is unknown.
void QXVModResponse::setModulator(int modulator, int group)
{
    modulatorIndex = modulator;
    groupId = group;
    auto* processor = getProcessorInterface();
    auto* graph = processor != nullptr ? processor->getAudioGraphManager() : nullptr;
    // Source 4 is module 7. An index out of range gives -1, and the graph is not asked.
    const int module = modulator >= 0 && modulator < numSources ? modulator + 3 : -1;
    node = graph != nullptr && module >= 0 ? graph->getNode(module) : nullptr;
    // The read position belongs to the former node's history and means nothing in another one.
    historyReader = {};
    if (node == nullptr)
        return;

    const int type = node->nodeType;
    const auto* info = QXVNodeKinds::find(type);
    if (info == nullptr)
    {
        // processor cannot be null here, because the node was reached through it.
        processor->log() << QXVLogLevel::ERROR
                         << "QXVModResponse was passed a node with invalid type: " << type;
        return;
    }
    const char* word = "Key Modulators";
    for (const auto& kind : kindIcons)
        if (juce::String(info->className) == kind.typeName)
        {
            icon.setData(kind.data, static_cast<size_t>(kind.size));
            word = kind.word;
        }
    setTooltip(juce::String("View ") + word);
    // Entries written before this modulator was shown are not drawn.
    if (auto* history = node->getLevelHistory(0))
        history->skip(historyReader, history->getUnreadCount(historyReader));
    // From here on vBlankCallback keeps destinationCount and values up to date.
    setCallVBlankCallback(true);
    repaint();
}

void QXVModResponse::setLabel(const juce::String& text)
{
    label = text;
    repaint();
}

void QXVModResponse::setLabelColour(juce::Colour colour)
{
    if (colour == activeLabelColour)
        return;
    activeLabelColour = colour;
    repaint();
}

bool QXVModResponse::popupOpenForThis() const
{
    return owner != nullptr && owner->isPopupOpenForThis();
}

bool QXVModResponse::isActive() const
{
    // Chooses between the live curve and the idle face. destinationCount is as old as the last
    // frame that ran, because vBlankCallback counts it.
    return destinationCount > 0 || alwaysAnimate || popupOpenForThis();
}

bool QXVModResponse::isDisplayedModulator() const
{
    auto* processor = getProcessorInterface();
    auto* modulation = processor != nullptr ? processor->getModulationManager() : nullptr;
    // An index below 0 never counts as displayed, whatever the highlight state returns.
    return modulation != nullptr && modulatorIndex >= 0 &&
           modulation->getHighlightState().getPreferredModulator() == modulatorIndex;
}

juce::Colour QXVModResponse::modulationColour() const
{
    return isDisplayedModulator() ? QXVModulationManager::displayedColours().first
                                  : QXVModulationManager::otherColours().first;
}

void QXVModResponse::resized()
{
    // The outline is inset by half a pixel: at width 100 it runs from 0.5 to 99.5 and covers the
    // edge pixels by half. uncoveredParts() relies on this.
    const float w = static_cast<float>(juce::jmax(getWidth() - 1, 0));
    const float h = static_cast<float>(juce::jmax(getHeight() - 1, 0));
    outline.clear();
    outline.addRoundedRectangle(0.5f, 0.5f, w, h, 8.0f, 8.0f, corners[topLeft], corners[topRight],
                                corners[bottomLeft], corners[bottomRight]);
    // One value more than the width, so the line reaches the right edge: width 100 gives 101
    // values at x 0 to 100. A resize drops the old curve and starts at the bottom.
    values.assign(static_cast<size_t>(juce::jmax(0, getWidth()) + 1), static_cast<float>(getHeight()));
}

void QXVModResponse::vBlankCallback(double)
{
    // A hidden preview (a page not shown) does nothing.
    if (isHiddenUpwards(*this))
        return;
    // Counted on each frame, so a connection made or removed elsewhere switches between curve and
    // icon without a notification.
    destinationCount = node != nullptr ? static_cast<int>(node->outputConnectionRecords[0].peers.size()) : 0;
    if (!isActive())
    {
        // Idle, it draws from a buffer (one an owner installed stays as it is).
        if (getCachedComponentImage() == nullptr)
        {
            setCachedImageEnabled(*this, true);
            // Remembers that the buffer was made here, so that going live takes away this one and
            // not an owner's.
            bufferedWhileIdle = true;
        }
        // One last repaint after going idle replaces the curve with the icon; later idle frames
        // cost nothing.
        if (needsFinalRepaint)
        {
            needsFinalRepaint = false;
            repaint();
        }
        return;
    }
    if (bufferedWhileIdle)
    {
        // A live curve would have to refill the buffer with each change, so it is dropped before
        // new values arrive.
        bufferedWhileIdle = false;
        setCachedImageEnabled(*this, false);
    }

    auto* history = node != nullptr ? node->getLevelHistory(0) : nullptr;
    if (history != nullptr && !values.empty())
    {
        // A backlog longer than the curve shows only its newest part.
        const int unread = history->getUnreadCount(historyReader);
        // With 101 values and 150 unread entries, 49 are skipped and 101 read. Skipped entries are
        // not counted in entriesSincePicture, but a count of 101 is too large for a shift at that
        // width and leads to a full redraw.
        const int shown = static_cast<int>(values.size());
        if (unread > shown)
            history->skip(historyReader, unread - shown);
        // Maps level 0 to five pixels above the bottom and level 1 to five below the top. At
        // height 40, m is 35, and level 0.5 gives 35 + 0.5 * (5 - 35) = 20.
        const float m = static_cast<float>(getHeight()) - 5.0f;
        while (auto v = history->readNext(historyReader))
        {
            // One out, one in: the length stays that of the width, which the drawing code uses as
            // x position.
            values.pop_front();
            values.push_back(m + *v * (5.0f - m));
            ++entriesSincePicture;
        }
    }
    needsFinalRepaint = true;
    // A steady level gives the same values again and needs no repaint. entriesSincePicture goes on
    // counting meanwhile, as it is cleared in paintFromPicture.
    if (values == paintedValues)
        return;
    paintedValues = values;
    repaint();
}

void QXVModResponse::enablementChanged()
{
    QXVComponent::enablementChanged();
    backdrop.followAncestorAlpha();
}

juce::RectangleList<int> QXVModResponse::uncoveredParts() const
{
    // The fill covers all but the outline's edge pixels and its round corners.
    const int w = getWidth(), h = getHeight(), r = 9;
    juce::RectangleList<int> uncovered;
    // The four strips are cut so that they do not overlap, the sides leaving out the first and
    // last row, which is what addWithoutMerging expects.
    uncovered.addWithoutMerging({0, 0, w, 1});
    uncovered.addWithoutMerging({0, h - 1, w, 1});
    uncovered.addWithoutMerging({0, 1, 1, h - 2});
    uncovered.addWithoutMerging({w - 1, 1, 1, h - 2});
    // The corner squares overlap the strips, so they go in with add, which keeps the list free of
    // overlaps. Nine pixels hold the radius of 8 and the half-pixel inset.
    if (corners[topLeft])
        uncovered.add({0, 0, r, r});
    if (corners[topRight])
        uncovered.add({w - r, 0, r, r});
    if (corners[bottomLeft])
        uncovered.add({0, h - r, r, r});
    if (corners[bottomRight])
        uncovered.add({w - r, h - r, r, r});
    return uncovered;
}

void QXVModResponse::paint(juce::Graphics& g)
{
    ++paintCount;
    // Set before either way of painting, since both draw through the backdrop.
    if (owner != nullptr)
        backdrop.setKey(owner->getOutlineKey());
    if (paintFromPicture(g))
        return;
    // A picture that missed a frame cannot be shifted later, so plain painting drops it and the
    // next picture starts from nothing.
    picture = {};
    pictureBody = {};
    pictureValues.clear();
    columnsDrawn = getWidth();
    backdrop.drawBeneath(g, uncoveredParts());
    paintContent(g);
    // Last, so that what the backdrop draws over the preview ends up above the curve.
    backdrop.drawOver(g);
}

namespace
{
// Columns at each end drawn anew on every frame: the rounded corners, the
// outline's side and the reach of a mitred join (three times the stroke).
constexpr int pictureEndColumns = 12;
// Values beyond the new columns that the stroke's joins there need.
constexpr int pictureJoinReach = 4;
} // namespace

// Paints the live view from a kept image. Each refusal comes before the picture is touched, so
// paint can fall back to plain drawing. Otherwise the picture is drawn whole, shifted with its
// ends redrawn, or reused as it is, and then put on screen with the label and the overlay above
// it.
bool QXVModResponse::paintFromPicture(juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    // The two ends take 12 columns each and the joins 4, so at a width of 28 or less no middle is
    // left to scroll.
    if (!isActive() || values.empty() || w <= 2 * pictureEndColumns + pictureJoinReach || h <= 12 ||
        !isOpaque())
        return false;
    // Whole device pixels only: a fractional scale paints plainly.
    const float rawScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // A scale of 1.5 rounds to 2, is off by 0.5 and is refused; 2.0 passes. Scales above 4 are
    // painted plainly too.
    const int s = juce::roundToInt(rawScale);
    if (s < 1 || s > 4 || std::abs(rawScale - static_cast<float>(s)) > 1.0e-3f)
        return false;
    if (!backdrop.prepare(g))
        return false;

    const auto c = modulationColour();
    const bool hovered = isMouseOverOrDragging(true) || dragHover;
    // Holds what the pixels depend on besides the values. Any difference from the last picture's
    // state forces a full redraw, so a new influence on the look has to be added here.
    PictureState state;
    state.width = w;
    state.height = h;
    state.scale = s;
    // One bit for each corner: the first and the last one rounded give 1 + 8 = 9.
    state.corners = (corners[0] ? 1 : 0) | (corners[1] ? 2 : 0) | (corners[2] ? 4 : 0) | (corners[3] ? 8 : 0);
    state.backdropRenders = backdrop.getRenderCount();
    state.colour = c.getARGB();
    state.hovered = hovered;

    const size_t n = values.size();
    const int k = entriesSincePicture;
    // Cleared now because the picture catches up with the values below, whichever way is taken.
    entriesSincePicture = 0;
    // The edge rows hold no stroke and a full, even fill only while the curve
    // keeps clear of them (a mitred join reaches three pixels past its point).
    const float lowest = 4.5f, highest = static_cast<float>(h) - 4.5f;
    // Levels from 0 to 1 stay inside the band. At height 40 a level of 1.2 would give y -1 and
    // leave it. The values a resize fills in lie at the bottom, outside the band, so the picture
    // is drawn whole until they have scrolled out.
    bool inBand = true;
    for (const float v : values)
        inBand = inBand && v >= lowest && v <= highest;
    // At width 100 a shift is possible up to k = 100 - 24 - 4 = 72; beyond that too little of the
    // old picture remains.
    bool whole = !picture.isValid() || state != pictureState || pictureValues.size() != n ||
                 !pictureScrolls || !inBand || k < 0 || k > w - 2 * pictureEndColumns - pictureJoinReach;
    // The picture is a function of the values alone: the shifted ones must be
    // those it was drawn from, whatever happened to the history meanwhile.
    for (size_t i = 0; !whole && i + static_cast<size_t>(k) < n; ++i)
        whole = values[i] != pictureValues[i + static_cast<size_t>(k)];

    if (whole)
    {
        // Set before the render functions run, as they read the scale from here.
        pictureScale = s;
        // The body is what lies beneath the curve. It is kept apart, so that columns can be
        // restored by copying before the curve is drawn on them again.
        if (!pictureBody.isValid() || state != bodyState)
        {
            // Whether the body is opaque depends on the layout and the backdrop
            // only: it is checked (in an ARGB body) when either changed.
            auto layout = state;
            // Colour and hover are left out of the comparison: the hover tint is drawn over the
            // body and cannot make an opaque one transparent.
            layout.colour = 0;
            layout.hovered = false;
            const bool check = layout != opacityCheckedFor;
            // The check needs an alpha channel to look at, so it renders in ARGB. Once the layout
            // is known to be opaque, later bodies are made in RGB at once.
            const bool opaque = renderPictureBody(
                c, hovered, !check && pictureOpaque ? juce::Image::RGB : juce::Image::ARGB, check);
            if (check)
            {
                opacityCheckedFor = layout;
                pictureOpaque = opaque;
                if (opaque)
                    pictureBody = pictureBody.convertedToFormat(juce::Image::RGB);
            }
            bodyState = state;
        }
        // What is drawn over an opaque body leaves it opaque: the picture
        // takes the body's format, without alpha then.
        if (!picture.isValid() || picture.getFormat() != pictureBody.getFormat() ||
            picture.getWidth() != w * s || picture.getHeight() != h * s)
            picture = juce::Image(pictureBody.getFormat(), w * s, h * s, false);
        renderPictureColumns({{0, w}}, c);
        // Decides for the next frame whether this picture may be shifted. The rows are examined
        // just here, since a shift leaves uniform rows uniform.
        pictureScrolls = inBand && pictureEdgeRowsUniform();
        ++pictureRedraws;
        columnsDrawn = w;
    }
    else if (k > 0)
    {
        // Entries are one logical pixel apart: k = 3 at scale 2 moves the picture 6 device pixels
        // to the left.
        const int dx = k * s;
        picture.moveImageSection(0, 0, dx, 0, picture.getWidth() - dx, picture.getHeight());
        // The k new columns plus the older ones whose joins change. k = 3 gives 12 columns because
        // of the rounded end, k = 10 gives 14.
        const int right = juce::jmax(k + pictureJoinReach, pictureEndColumns);
        // The left end is redrawn as well, because the shift carried its corner and side away. The
        // two spans never meet: at width 100 and k = 72 the right one starts at 24, the left one
        // ends at 12.
        renderPictureColumns({{0, pictureEndColumns}, {w - right, w}}, c);
        columnsDrawn = right + pictureEndColumns;
    }
    else
    {
        columnsDrawn = 0;
    }
    // Kept for the next frame's test that the shifted values are the ones drawn here.
    pictureValues.assign(values.begin(), values.end());
    pictureState = state;

    // The inverse scale cancels the context's own, so one picture pixel falls on one device pixel.
    if (s == 1)
        g.drawImageAt(picture, 0, 0);
    else
        g.drawImageTransformed(picture, juce::AffineTransform::scale(1.0f / static_cast<float>(s)));
    // The label stays out of the picture: it must not scroll, and its text or colour can change
    // without a redraw of the picture.
    if (label.isNotEmpty())
    {
        const juce::Graphics::ScopedSaveState saved(g);
        g.reduceClipRegion(outline);
        g.setFont(labelFont());
        g.setColour(popupOpenForThis() ? juce::Colour(openLabelColour) : activeLabelColour);
        g.drawText(label, getLocalBounds(), juce::Justification::centred, true);
    }
    backdrop.drawPreparedOver(g);
    return true;
}

// Renders backdrop, fill and hover tint into pictureBody, in that order. The return value counts
// only when checkOpaque is set; otherwise it is true and the caller ignores it.
bool QXVModResponse::renderPictureBody(juce::Colour c, bool hovered, juce::Image::PixelFormat format,
                                       bool checkOpaque)
{
    const int s = pictureScale, w = getWidth() * s, h = getHeight() * s;
    if (!pictureBody.isValid() || pictureBody.getFormat() != format || pictureBody.getWidth() != w ||
        pictureBody.getHeight() != h)
        pictureBody = juce::Image(format, w, h, true);
    else
        pictureBody.clear(pictureBody.getBounds());
    juce::Graphics pg(pictureBody);
    if (s != 1)
        pg.addTransform(juce::AffineTransform::scale(static_cast<float>(s)));
    backdrop.drawPreparedBeneath(pg, uncoveredParts());
    pg.reduceClipRegion(outline);
    pg.setColour(juce::Colour(fillColour));
    pg.fillPath(outline);
    // Measured before the tint, so the answer holds for both hover states.
    const bool opaque = !checkOpaque || isWhollyOpaque(pictureBody);
    if (hovered)
    {
        pg.setColour(c.withAlpha(static_cast<juce::uint8>(0x40)));
        pg.fillPath(outline);
    }
    return opaque;
}

void QXVModResponse::renderPictureColumns(std::initializer_list<juce::Range<int>> spans, juce::Colour c)
{
    // All spans in one pass: one renderer, one clip, one path of each kind.
    const int s = pictureScale, h = getHeight();
    // Members and not locals, so their storage is reused from frame to frame.
    auto& area = pictureArea;
    auto& ranges = pictureRanges;
    area.clear();
    ranges.clear();
    // values must not be empty, or this would wrap round; paintFromPicture has refused that case
    // already.
    const size_t last = values.size() - 1;
    {
        // The body's columns copied: they hold what lies beneath the curve.
        const juce::Image::BitmapData from(pictureBody, juce::Image::BitmapData::readOnly);
        // Both pixel views end with this block, before a Graphics is opened on the same picture.
        const juce::Image::BitmapData to(picture, juce::Image::BitmapData::writeOnly);
        for (const auto& span : spans)
        {
            // The raw copy needs body and picture in the same format and size, which
            // paintFromPicture sees to. Twelve columns at scale 2 with four-byte pixels are 96
            // bytes a row.
            const auto bytes = static_cast<size_t>(span.getLength() * s * to.pixelStride);
            for (int y = 0; y < to.height; ++y)
                std::memcpy(to.getPixelPointer(span.getStart() * s, y),
                            from.getPixelPointer(span.getStart() * s, y), bytes);
            area.addWithoutMerging({span.getStart(), 0, span.getLength(), h});
            // The curve is drawn a little beyond the span, so that joins at its border look as in
            // a full drawing. With 101 values, the span 88 to 100 uses values 84 to 100, and 0 to
            // 12 uses 0 to 16.
            ranges.emplace_back(static_cast<size_t>(juce::jmax(0, span.getStart() - pictureJoinReach)),
                                juce::jmin(last, static_cast<size_t>(span.getEnd() + pictureJoinReach)));
        }
    }
    juce::Graphics pg(picture);
    if (s != 1)
        pg.addTransform(juce::AffineTransform::scale(static_cast<float>(s)));
    // Keeps the extra reach of the curve off the neighbouring columns, which were not restored and
    // would get the translucent fill twice.
    pg.reduceClipRegion(area);
    pg.reduceClipRegion(outline);
    drawCurve(pg, c, ranges);
}

bool QXVModResponse::pictureEdgeRowsUniform() const
{
    // Between the rounded ends, the top and bottom rows (where the backdrop
    // shows through the outline's edge) must be the same all along, or they
    // could not scroll.
    const int s = pictureScale;
    const int x0 = pictureEndColumns * s, x1 = picture.getWidth() - pictureEndColumns * s;
    const juce::Image::BitmapData pixels(picture, juce::Image::BitmapData::readOnly);
    const auto rowUniform = [&](int y)
    {
        const auto first = pixels.getPixelColour(x0, y).getARGB();
        for (int x = x0 + 1; x < x1; ++x)
            if (pixels.getPixelColour(x, y).getARGB() != first)
                return false;
        return true;
    };
    // At scale 2 the first two and the last two device rows are compared, since one logical row
    // takes two of them.
    for (int i = 0; i < s; ++i)
        if (!rowUniform(i) || !rowUniform(picture.getHeight() - 1 - i))
            return false;
    return true;
}

// Draws the stroke and the fading area below it for each range of value indices, both ends
// included. The index is also the x position. A range must lie within values.
void QXVModResponse::drawCurve(juce::Graphics& g, juce::Colour c,
                               const std::vector<std::pair<size_t, size_t>>& ranges) const
{
    const float h = static_cast<float>(getHeight());
    // The paths are kept between calls, so clearing and refilling them on each frame reuses their
    // storage.
    auto& curve = curvePath;
    auto& area = areaPath;
    curve.clear();
    area.clear();
    for (const auto& [first, last] : ranges)
    {
        curve.startNewSubPath(static_cast<float>(first), values[first]);
        area.startNewSubPath(static_cast<float>(first), values[first]);
        for (size_t i = first + 1; i <= last; ++i)
        {
            curve.lineTo(static_cast<float>(i), values[i]);
            area.lineTo(static_cast<float>(i), values[i]);
        }
        // Down to the bottom edge, back and up again, so each range forms an area of its own and
        // nothing is filled between two ranges.
        area.lineTo(static_cast<float>(last), h);
        area.lineTo(static_cast<float>(first), h);
        area.lineTo(static_cast<float>(first), values[first]);
    }
    g.setColour(c);
    // As Graphics::strokePath does, into the kept path.
    juce::PathStrokeType(1.0f).createStrokedPath(strokedCurve, curve, {},
                                                 g.getInternalContext().getPhysicalPixelScaleFactor());
    g.fillPath(strokedCurve);
    // The gradient runs over the full height and depends neither on range nor on x, so columns
    // drawn later match those already in the picture.
    g.setGradientFill(juce::ColourGradient(c.withAlpha(static_cast<juce::uint8>(0xbf)), 0.0f, 0.0f,
                                           c.withAlpha(static_cast<juce::uint8>(0)), 0.0f, h, false));
    g.fillPath(area);
}

// Paints everything directly. Used for the idle face and whenever the picture is refused, so its
// live branch has to look the same as the picture's.
void QXVModResponse::paintContent(juce::Graphics& g)
{
    const juce::Graphics::ScopedSaveState saved(g);
    g.reduceClipRegion(outline);
    g.setColour(juce::Colour(fillColour));
    g.fillPath(outline);
    const auto c = modulationColour();
    const bool hovered = isMouseOverOrDragging(true) || dragHover;
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    if (isActive())
    {
        if (hovered)
        {
            g.setColour(c.withAlpha(static_cast<juce::uint8>(0x40)));
            g.fillPath(outline);
        }
        if (!values.empty())
            drawCurve(g, c, {{0, values.size() - 1}});
        if (label.isNotEmpty())
        {
            g.setFont(labelFont());
            g.setColour(popupOpenForThis() ? juce::Colour(openLabelColour) : activeLabelColour);
            g.drawText(label, getLocalBounds(), juce::Justification::centred, true);
        }
        return;
    }

    if (hovered)
    {
        g.setColour(c.withAlpha(static_cast<juce::uint8>(0x40)));
        g.fillPath(outline);
    }
    icon.setColour(juce::Colour(hovered ? hoverIconColour : idleIconColour));
    // Idle, a label takes the place of the icon.
    if (label.isNotEmpty())
    {
        g.setFont(labelFont());
        g.setColour(activeLabelColour);
        g.drawText(label, getLocalBounds(), juce::Justification::centred, true);
        return;
    }
    icon.drawAt(g, {w / 2.0f - 10000.0f, h / 2.0f - 10000.0f, 20000.0f, 20000.0f},
                juce::Justification::horizontallyCentred);
}

//==============================================================================
void QXVModResponse::post(const char* name, juce::var v1, juce::var v2)
{
    // Without a processor or a bus the message is dropped silently.
    if (auto* processor = getProcessorInterface())
        if (auto* bus = processor->getMessageManager())
            bus->postMessage(name, std::move(v1), std::move(v2), {}, {});
}

void QXVModResponse::mouseEnter(const juce::MouseEvent&)
{
    if (auto* parent = getParentComponent())
        setMouseCursor(parent->getMouseCursor());
    if (auto* modulation = getProcessorInterface()->getModulationManager())
        modulation->getHighlightState().setHighlightedModulator(modulatorIndex);
}

void QXVModResponse::mouseExit(const juce::MouseEvent&)
{
    // Names its own modulator when it takes the highlight back, as mouseEnter did when it set it.
    if (auto* modulation = getProcessorInterface()->getModulationManager())
        modulation->getHighlightState().unhighlightModulator(modulatorIndex);
}

void QXVModResponse::openMatrixOnThis()
{
    auto* modulation = getProcessorInterface()->getModulationManager();
    if (modulation == nullptr)
        return;
    // Only stores the selection, with an empty shape if there is no owner. Callers post the open
    // message afterwards, so the selection is already set when the matrix opens.
    const juce::Path shape = owner != nullptr ? owner->getOutlineInEditor() : juce::Path();
    modulation->getMatrixState().setSelectedModulator(modulatorIndex, areaInEditor(*this), shape);
}

void QXVModResponse::mouseDown(const juce::MouseEvent& e)
{
    clickArmed = false;
    dragging = false;
    const auto mods = e.mods;
    if (mods.isPopupMenu() && !mods.isAltDown())
    {
        showMenu(e);
        return;
    }
    auto* modulation = getProcessorInterface()->getModulationManager();
    auto& matrix = modulation->getMatrixState();
    // With a matrix selection present, or with Ctrl held, the press acts at once: on the selected
    // modulator it closes the matrix, on another one it moves the selection there.
    if (matrix.getSelectedModulator() >= 0 || matrix.isGlobalMatrixSelected() || mods.isCtrlDown())
    {
        if (matrix.getSelectedModulator() == modulatorIndex)
        {
            post(QXVMessageNames::CLOSE_MOD_MATRIX);
            return;
        }
        openMatrixOnThis();
        post(QXVMessageNames::OPEN_MOD_MATRIX);
        post(QXVMessageNames::SHOW_MODULATOR_QUICK_VIEW, modulatorIndex, 1);
        return;
    }
    // Otherwise the press may still become a drag, so the click is decided in mouseUp.
    clickArmed = true;
}

void QXVModResponse::mouseDrag(const juce::MouseEvent& e)
{
    auto* modulation = getProcessorInterface()->getModulationManager();
    // While the matrix has a modulator selected, the press has done its work already and no drag
    // starts.
    if (!e.mouseWasDraggedSinceMouseDown() || modulation->getMatrixState().getSelectedModulator() >= 0)
        return;
    if (auto* parent = getParentComponent())
        setMouseCursor(parent->getMouseCursor());
    if (owner != nullptr && !dragging)
    {
        // The handle has seen no press yet. It gets this event as its mouseDown first, so it
        // receives a complete sequence of press, drag and release, each in its own coordinates.
        dragging = true;
        auto& handle = owner->getDragSource();
        handle.mouseDown(e.getEventRelativeTo(&handle));
    }
    if (owner != nullptr)
        owner->getDragSource().mouseDrag(e.getEventRelativeTo(&owner->getDragSource()));
    repaint();
}

void QXVModResponse::mouseUp(const juce::MouseEvent& e)
{
    // The release that ends a drag belongs to the handle and must not count as a click too.
    if (dragging)
    {
        dragging = false;
        if (owner != nullptr)
            owner->getDragSource().mouseUp(e.getEventRelativeTo(&owner->getDragSource()));
        setMouseCursor(juce::MouseCursor::NormalCursor);
        return;
    }
    if (e.mouseWasDraggedSinceMouseDown() || e.getNumberOfClicks() > 1)
        return;
    auto* modulation = getProcessorInterface()->getModulationManager();
    if (modulation->getMatrixState().getSelectedModulator() == modulatorIndex)
        post(QXVMessageNames::SHOW_MODULATOR_QUICK_VIEW, modulatorIndex, 1);
    else if (clickArmed)
        post(QXVMessageNames::SHOW_MODULATOR_QUICK_VIEW, modulatorIndex);
    clickArmed = false;
}

//==============================================================================
std::vector<int> QXVModResponse::getDestinations() const
{
    std::vector<int> destinations;
    if (node == nullptr || modulatorIndex < 0 || modulatorIndex >= numSources)
        return destinations;
    auto* processor = getProcessorInterface();
    auto* graph = processor->getAudioGraphManager();
    auto* parameters = processor->getParameterManager();
    if (graph == nullptr || parameters == nullptr)
        return destinations;
    // Only the parameters of the nodes this one feeds can be its destinations.
    std::vector<int> modules;
    for (const auto& peer : node->outputConnectionRecords[0].peers)
        modules.push_back(static_cast<int>(peer.nodeID));
    // A module fed on several inputs appears once per connection. Without sorting and unique, its
    // parameters would be listed repeatedly.
    std::sort(modules.begin(), modules.end());
    modules.erase(std::unique(modules.begin(), modules.end()), modules.end());
    // A modulatable parameter has one input per source, starting at its own channel: with a start
    // of 32, source 4 arrives at input 36. A peer alone is no proof, so the exact connection is
    // asked for.
    for (const int module : modules)
        for (auto* parameter : parameters->getModuleParameters(module))
            if (parameter != nullptr && parameter->isModulatable() &&
                graph->isConnected(node->moduleNumber, 0, module,
                                   parameter->getModInputChannel() + modulatorIndex))
                destinations.push_back(parameter->getGlobalIndex());
    std::sort(destinations.begin(), destinations.end());
    return destinations;
}

juce::PopupMenu QXVModResponse::buildMenu() const
{
    juce::PopupMenu menu;
    auto* processor = getProcessorInterface();
    auto* modulation = processor->getModulationManager();
    auto* parameters = processor->getParameterManager();
    const auto destinations = getDestinations();
    // With one of two destinations bypassed this ends up false, and the entry reads "Bypass All".
    bool allBypassed = true;
    for (const int p : destinations)
        allBypassed = allBypassed && modulation->getModBypass(p, modulatorIndex);

    if (modulation->isModMatrixLinked())
    {
        menu.addItem(viewInMatrixId, "View in Mod Matrix");
        menu.addSeparator();
    }
    if (!destinations.empty())
    {
        const auto nameOf = [parameters](int p)
        {
            auto* parameter = parameters->getParameter(p);
            return parameter != nullptr ? parameter->getDefinition().displayName : juce::String();
        };
        juce::PopupMenu bypass;
        bypass.addItem(bypassAllId, juce::String(allBypassed ? "Enable" : "Bypass") + " All");
        bypass.addSeparator();
        // The id carries the parameter index, and menuItemChosen subtracts the base again. Indices
        // therefore have to stay smaller than the gap up to the next id range.
        for (const int p : destinations)
            bypass.addItem(p + bypassBaseId, nameOf(p), true, modulation->getModBypass(p, modulatorIndex));
        menu.addSubMenu("Bypass destination", bypass);
        juce::PopupMenu remove;
        remove.addItem(removeAllId, "Remove all");
        remove.addSeparator();
        for (const int p : destinations)
            remove.addItem(p + removeBaseId, nameOf(p));
        menu.addSubMenu("Remove destination", remove);
    }
    if (menu.getNumItems() > 0)
        menu.addSeparator();
    menu.addItem(resetId, "Reset modulator");
    return menu;
}

void QXVModResponse::showMenu(const juce::MouseEvent& e)
{
    setMouseCursor(juce::MouseCursor::NormalCursor);
    const int shownModulator = modulatorIndex;
    // The answer comes after this function has returned, and the preview may be deleted by then.
    juce::Component::SafePointer<QXVModResponse> safe(this);
    QXVMenus::showAsyncAt(buildMenu(), juce::PopupMenu::Options(), *this,
                          e.getEventRelativeTo(this).getPosition(),
                          [safe, shownModulator](int id)
                          {
                              // A preview that shows another modulator by now takes no late answer.
                              if (safe != nullptr && safe->modulatorIndex == shownModulator)
                                  safe->menuItemChosen(id);
                          });
}

void QXVModResponse::menuItemChosen(int id)
{
    // 0 is the menu's answer when it is dismissed without a choice.
    if (id <= 0)
        return;
    auto* processor = getProcessorInterface();
    auto* modulation = processor->getModulationManager();
    const int k = modulatorIndex;
    // Gathered anew, because connections can change while the menu is open. The range tests below
    // need bypassBaseId, removeAllId, removeBaseId and resetId in rising order.
    const auto destinations = getDestinations();
    bool allBypassed = true;
    for (const int p : destinations)
        allBypassed = allBypassed && modulation->getModBypass(p, k);
    const auto isDestination = [&destinations](int p)
    { return std::find(destinations.begin(), destinations.end(), p) != destinations.end(); };

    if (id == viewInMatrixId)
    {
        openMatrixOnThis();
        post(QXVMessageNames::OPEN_MOD_MATRIX);
        const auto& quick = modulation->getQuickViewState().quickViewModulators;
        if (std::find(quick.begin(), quick.end(), k) != quick.end())
            post(QXVMessageNames::SHOW_MODULATOR_QUICK_VIEW, k);
    }
    else if (id == bypassAllId)
    {
        // All destinations get the same state: if one of two was bypassed, both are afterwards.
        for (const int p : destinations)
        {
            modulation->setModBypass(p, k, !allBypassed);
            modulation->sendConnectionBypassChangedMessage(p, k);
        }
    }
    else if (id >= bypassBaseId && id < removeAllId)
    {
        const int p = id - bypassBaseId;
        // An entry whose connection has gone since the menu opened is ignored.
        if (isDestination(p))
        {
            modulation->setModBypass(p, k, !allBypassed);
            modulation->sendConnectionBypassChangedMessage(p, k);
        }
    }
    else if (id == removeAllId)
    {
        // destinations is a copy of the indices, so removing connections does not disturb the
        // loop.
        for (const int p : destinations)
            modulation->removeModulation(p, k);
        modulation->getHighlightState().unhighlightModulator(k);
    }
    else if (id >= removeBaseId && id < resetId)
    {
        const int p = id - removeBaseId;
        if (isDestination(p))
            modulation->removeModulation(p, k);
    }
    else if (id == resetId)
    {
        startReset();
    }
    repaint();
}

//==============================================================================
void QXVModResponse::startReset()
{
    // A second request during the fade is ignored; the first one keeps its module and start time.
    if (resetPending)
        return;
    resetPending = true;
    // The module is fixed now, since the preview may show another modulator before the fade ends.
    resetModule = modulatorIndex >= 0 && modulatorIndex < numSources ? modulatorIndex + 3 : -1;
    resetStartMs = juce::Time::getMillisecondCounterHiRes();
    getProcessorInterface()->requestOutputFadeOut();
    resetTimer.startTimer(resetPollMs);
}

void QXVModResponse::checkReset()
{
    const bool faded = getProcessorInterface()->hasOutputFadedOut();
    // The time limit lets the reset go ahead even if the fade is never reported, so the output
    // cannot stay faded for good.
    if (faded || juce::Time::getMillisecondCounterHiRes() - resetStartMs >= resetFadeLimitMs)
        finishReset();
}

// Ends a reset, called by the poll or by the destructor, whichever comes first. resetPending is
// cleared before the work, so a further call does nothing.
void QXVModResponse::finishReset()
{
    resetTimer.stopTimer();
    if (!resetPending)
        return;
    resetPending = false;
    auto* processor = getProcessorInterface();
    auto* graph = processor->getAudioGraphManager();
    // Looked up again by number, because the node may have been replaced or removed during the
    // fade. The message and the fade-in below follow even without a node, or the output would stay
    // silent.
    if (auto* target = graph != nullptr && resetModule >= 0 ? graph->getNode(resetModule) : nullptr)
        target->resetState();
    post(QXVMessageNames::MODULATOR_RESET, resetModule);
    processor->fadeInOutput();
}
