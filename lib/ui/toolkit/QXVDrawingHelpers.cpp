/*
 * Paints panels, shadows, gradients and lines, scans images for opaque areas, and builds the
 * texts, paths and drag images that widgets use. The functions keep no state between calls, except
 * accidentalSymbolFont, which remembers its last font per thread. The opaque scans build on each
 * other: isWhollyOpaque is the quick way out of largestOpaqueRectangle, whose result is the first
 * entry of opaqueRectangles. A drag runs from renderComponentSnapshot through renderDragSnapshot,
 * and both take their scale from snapshotDragScale so that the picture and the grab offset agree.
 */
#include "QXVDrawingHelpers.h"

#include "constants/QXVFonts.h"
#include "constants/QXVPalette.h"
#include "ui/toolkit/QXVEditorFrame.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

void drawGradientPanel(juce::Graphics& g, const juce::Rectangle<int>& area, float cornerSize)
{
    const auto a = area.toFloat();
    // Both gradients run between these two points, which share one x, so the colours change only
    // from top to bottom.
    const juce::Point<float> top(a.getX(), a.getY()), bottom(a.getX(), a.getY() + a.getHeight());
    g.setGradientFill(juce::ColourGradient(QXVPalette::grey6, top, QXVPalette::grey8, bottom, false));
    g.fillRoundedRectangle(a, cornerSize);
    g.setGradientFill(juce::ColourGradient(QXVPalette::grey5, top, QXVPalette::grey7, bottom, false));
    // A 1 px stroke is centred on its line, so the half pixel inset puts it on whole pixels: for
    // an area 100 wide the line runs from 0.5 to 99.5 and the stroke covers 0 to 100. The limits
    // at 0 keep an empty area from giving a negative size.
    g.drawRoundedRectangle(a.getX() + 0.5f, a.getY() + 0.5f, juce::jmax(0.0f, a.getWidth() - 1.0f),
                           juce::jmax(0.0f, a.getHeight() - 1.0f), cornerSize, 1.0f);
}

void drawShadowForShape(juce::Graphics& g, juce::Path shape, juce::Colour colour, int radius,
                        juce::Point<int> offset)
{
    const juce::Graphics::ScopedSaveState saved(g);
    // The clip confines the drawing to the shape, so of the band's shadow only the part that falls
    // inwards shows. The saved state gives the caller its own clip back at the end.
    g.reduceClipRegion(shape);
    const auto bounds = shape.getBounds();
    juce::Path band(shape);
    // The rectangle reaches 10 px beyond the shape's bounds on every side. With a small blur, such
    // as radius 3 and offset 1, the band's outer edge is too far away to lighten the shadow inside
    // the shape.
    band.addRectangle(bounds.getX() - 10.0f, bounds.getY() - 10.0f,
                      juce::jmax(0.0f, bounds.getWidth() + 20.0f),
                      juce::jmax(0.0f, bounds.getHeight() + 20.0f));
    // Under the even-odd rule the shape inside the rectangle becomes a hole. With non-zero winding
    // the hole could be filled, and the shadow would then cover the whole shape instead of hugging
    // its edge.
    band.setUsingNonZeroWinding(false);
    juce::DropShadow(colour, radius, offset).drawForPath(g, band);
}

bool isWhollyOpaque(const juce::Image& image)
{
    if (!image.isValid())
        return false;
    if (!image.hasAlphaChannel())
        return true;
    const juce::Image::BitmapData data(image, juce::Image::BitmapData::readOnly);
    // Where the alpha byte sits in an ARGB pixel depends on the platform, hence indexA. The other
    // format with alpha has a single byte per pixel, which is the alpha itself, at index 0.
    const int alphaIndex =
        image.getFormat() == juce::Image::ARGB ? static_cast<int>(juce::PixelARGB::indexA) : 0;
    for (int y = 0; y < data.height; ++y)
        for (int x = 0; x < data.width; ++x)
            if (data.getPixelPointer(x, y)[alphaIndex] != 0xff)
                return false;
    return true;
}

juce::Rectangle<int> largestOpaqueRectangle(const juce::Image& image)
{
    if (!image.isValid())
        return {};
    if (!image.hasAlphaChannel())
        return image.getBounds();
    const int width = image.getWidth(), height = image.getHeight();
    const juce::Image::BitmapData data(image, juce::Image::BitmapData::readOnly);
    const int alphaIndex =
        image.getFormat() == juce::Image::ARGB ? static_cast<int>(juce::PixelARGB::indexA) : 0;
    const auto alphaAt = [&](int x, int y) { return data.getPixelPointer(x, y)[alphaIndex]; };

    // Most plates are opaque throughout: one pass tells.
    if (isWhollyOpaque(image))
        return image.getBounds();

    // Per row, the run of opaque pixels above each column, and the largest
    // rectangle under that histogram (a stack of rising bars).
    std::vector<int> runs(static_cast<size_t>(width), 0);
    std::vector<int> stack;
    // One more than the width, because each row also pushes the closing column at x == width.
    stack.reserve(static_cast<size_t>(width) + 1);
    juce::Rectangle<int> best;
    juce::int64 bestArea = 0;
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
            runs[static_cast<size_t>(x)] = alphaAt(x, y) == 0xff ? runs[static_cast<size_t>(x)] + 1 : 0;
        stack.clear();
        for (int x = 0; x <= width; ++x)
        {
            // The column past the right edge counts as height 0, which pops each bar still on the
            // stack, so rectangles that touch the right edge are measured too.
            const int run = x < width ? runs[static_cast<size_t>(x)] : 0;
            // A bar is measured when one no taller follows, since it cannot reach further right.
            // Heights 2, 3, 1 show it: at the third column the 3 is popped with width 1 (area 3),
            // then the 2 with width 2 (area 4), and at the end the 1 with width 3 (area 3), so the
            // 2 x 2 rectangle wins.
            while (!stack.empty() && runs[static_cast<size_t>(stack.back())] >= run)
            {
                const int h = runs[static_cast<size_t>(stack.back())];
                stack.pop_back();
                // The bar below on the stack is the nearest shorter one to the left, so the
                // rectangle starts just after it, or at column 0 when there is none.
                const int left = stack.empty() ? 0 : stack.back() + 1;
                const auto area = static_cast<juce::int64>(h) * (x - left);
                // Only a strictly larger area replaces the best, so among equals the first found
                // stays, and an image without an opaque pixel leaves the rectangle empty.
                if (area > bestArea)
                {
                    bestArea = area;
                    best = {left, y + 1 - h, x - left, h};
                }
            }
            stack.push_back(x);
        }
    }
    return best;
}

void drawImageParts(juce::Graphics& g, const juce::Image& image, const juce::RectangleList<int>& parts,
                    const juce::AffineTransform& placed)
{
    for (auto part : parts)
    {
        // The part is cut to the image before its position is used for the translation, so one
        // that hangs over the edge still lands where its remaining pixels belong.
        part = part.getIntersection(image.getBounds());
        if (part.isEmpty())
            continue;
        g.drawImageTransformed(image.getClippedImage(part),
                               juce::AffineTransform::translation(static_cast<float>(part.getX()),
                                                                  static_cast<float>(part.getY()))
                                   .followedBy(placed),
                               false);
    }
}

juce::RectangleList<int> leftOutOfClip(juce::Graphics& g, const juce::RectangleList<int>& candidates)
{
    juce::RectangleList<int> leftOut;
    for (const auto& r : candidates)
        if (!g.clipRegionIntersects(r))
            leftOut.addWithoutMerging(r);
    return leftOut;
}

namespace
{
// Collects into cover. The area is in the component's own coordinates, and the offset takes those
// to the coordinates of the component where the search began.
void addOpaqueDescendantCover(const juce::Component& component, juce::Rectangle<int> area,
                              juce::Point<int> offset, bool throughFadedChildren,
                              juce::RectangleList<int>& cover)
{
    for (int i = component.getNumChildComponents(); --i >= 0;)
    {
        const auto& child = *component.getChildComponent(i);
        // getBounds does not include a child's transform, so a transformed child is passed over
        // with all it holds rather than reported in the wrong place.
        if (!child.isVisible() || child.isTransformed() || (!throughFadedChildren && child.getAlpha() < 1.0f))
            continue;
        const auto inside = area.getIntersection(child.getBounds());
        if (inside.isEmpty())
            continue;
        // An opaque child hides everything beneath it, so its own children need no search. One
        // that is faded as a whole does not count itself, but is searched when
        // throughFadedChildren allows it.
        if (child.isOpaque() && child.getAlpha() >= 1.0f)
            cover.addWithoutMerging(inside + offset);
        else
            addOpaqueDescendantCover(child, inside - child.getPosition(), offset + child.getPosition(),
                                     throughFadedChildren, cover);
    }
}
} // namespace

juce::RectangleList<int> opaqueDescendantCover(const juce::Component& component, juce::Rectangle<int> area,
                                               bool throughFadedChildren)
{
    juce::RectangleList<int> cover;
    addOpaqueDescendantCover(component, area, {}, throughFadedChildren, cover);
    return cover;
}

juce::RectangleList<int> opaqueRectangles(const juce::Image& image, int minimumArea, int maximumCount)
{
    juce::RectangleList<int> result;
    if (!image.isValid() || maximumCount < 1)
        return result;
    const auto pixels = [](juce::Rectangle<int> r)
    { return static_cast<juce::int64>(r.getWidth()) * r.getHeight(); };
    const auto largest = largestOpaqueRectangle(image);
    // None is larger than the largest: none is large enough, or it is all of it.
    if (pixels(largest) < minimumArea)
        return result;
    if (largest == image.getBounds())
        return juce::RectangleList<int>(largest);

    // The runs of each row outside the largest rectangle; a run that the row
    // above had at the same columns grows that rectangle down.
    struct Run
    {
        // Columns x0 up to but not including x1, opaque in each row from top down to the row last
        // scanned.
        int x0, x1, top;
    };
    // The runs that reached the row above and those of the current row, both from left to right.
    // That order lets a single index walk through open while the row is scanned.
    std::vector<Run> open, next;
    std::vector<juce::Rectangle<int>> found;
    found.push_back(largest);
    const int width = image.getWidth(), height = image.getHeight();
    const juce::Image::BitmapData data(image, juce::Image::BitmapData::readOnly);
    const int alphaIndex =
        image.getFormat() == juce::Image::ARGB ? static_cast<int>(juce::PixelARGB::indexA) : 0;
    // Pixels of the largest rectangle count as not opaque here, which keeps the other rectangles
    // from overlapping it.
    const auto opaqueAt = [&](int x, int y)
    { return data.getPixelPointer(x, y)[alphaIndex] == 0xff && !largest.contains(x, y); };
    const auto close = [&](const Run& run, int bottom)
    {
        const juce::Rectangle<int> r(run.x0, run.top, run.x1 - run.x0, bottom - run.top);
        if (pixels(r) >= minimumArea)
            found.push_back(r);
    };
    // The loop takes one step past the last row. No run is found there, so the rectangles that
    // reach the bottom edge are closed like the others.
    for (int y = 0; y <= height; ++y)
    {
        next.clear();
        size_t o = 0;
        for (int x = 0; y < height && x < width;)
        {
            if (!opaqueAt(x, y))
            {
                ++x;
                continue;
            }
            const int x0 = x;
            while (x < width && opaqueAt(x, y))
                ++x;
            // Open runs that start left of this one can match neither it nor a later one, so they
            // end above row y.
            while (o < open.size() && open[o].x0 < x0)
                close(open[o++], y);
            // Both ends must agree for a rectangle to grow. If columns 2 to 5 are opaque in rows 3
            // and 4 but only 2 to 4 in row 5, a 4 x 2 rectangle at (2, 3) is closed and a new run
            // starts at row 5.
            if (o < open.size() && open[o].x0 == x0 && open[o].x1 == x)
                next.push_back(open[o++]);
            else
                next.push_back({x0, x, y});
        }
        while (o < open.size())
            close(open[o++], y);
        std::swap(open, next);
    }
    // Sorting starts after the first entry, which is already the largest; rectangles of equal size
    // stay in the order they were found.
    std::stable_sort(found.begin() + 1, found.end(),
                     [&](const juce::Rectangle<int>& a, const juce::Rectangle<int>& b)
                     { return pixels(a) > pixels(b); });
    for (size_t i = 0; i < found.size() && static_cast<int>(i) < maximumCount; ++i)
        result.addWithoutMerging(found[i]);
    return result;
}

juce::Image copyToRgb(const juce::Image& image, juce::Rectangle<int> area)
{
    area = area.getIntersection(image.getBounds());
    if (area.isEmpty())
        return {};
    // The image is not cleared, since the loop below writes each of its pixels.
    juce::Image rgb(juce::Image::RGB, area.getWidth(), area.getHeight(), false);
    const juce::Image::BitmapData source(image, area.getX(), area.getY(), area.getWidth(), area.getHeight());
    const juce::Image::BitmapData target(rgb, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
        {
            auto* to = reinterpret_cast<juce::PixelRGB*>(target.getPixelPointer(x, y));
            const auto* from = source.getPixelPointer(x, y);
            switch (image.getFormat())
            {
            case juce::Image::ARGB:
                // ARGB pixels are premultiplied and their colour bytes are copied as they are, so
                // a half transparent white becomes mid grey, as if it lay on black.
                to->set(*reinterpret_cast<const juce::PixelARGB*>(from));
                break;
            case juce::Image::RGB:
                to->set(*reinterpret_cast<const juce::PixelRGB*>(from));
                break;
            case juce::Image::SingleChannel:
            case juce::Image::UnknownFormat:
            default:
                to->setARGB(0xff, 0, 0, 0);
                break;
            }
        }
    return rgb;
}

int conicGradientTableSize(const juce::ColourGradient& gradient)
{
    // Three entries per pixel between the two points, up to the limit below: with two colours, 50
    // px apart gives 150 entries and 100 px gives 256 instead of 300. Points that coincide still
    // get one entry, so the table is not empty.
    const int length = static_cast<int>(3.0f * gradient.point1.getDistanceFrom(gradient.point2));
    const int most = juce::jmax(1, 256 * (gradient.getNumColours() - 1));
    return juce::jlimit(1, most, length);
}

void renderConicGradientImage(juce::Graphics& g, const juce::ColourGradient& gradient,
                              const juce::Rectangle<int>& area, float rotation)
{
    if (area.isEmpty())
        return;
    juce::Image image(juce::Image::ARGB, area.getWidth(), area.getHeight(), false);
    {
        // The inner block ends the pixel access before the image is drawn, so that what was
        // written has reached the image by then.
        juce::Image::BitmapData pixels(image, juce::Image::BitmapData::writeOnly);
        const int cx = area.getX() + area.getWidth() / 2, cy = area.getY() + area.getHeight() / 2;
        const int n = conicGradientTableSize(gradient);
        juce::HeapBlock<juce::PixelARGB> table(static_cast<size_t>(n));
        gradient.createLookupTable(table, n);
        constexpr float pi = juce::MathConstants<float>::pi;
        constexpr float inverseTurn = 1.0f / (2.0f * pi);
        constexpr float belowOne = 0.99999988f;
        for (int j = 0; j < area.getHeight(); ++j)
        {
            const float dy = static_cast<float>(area.getY() + j - cy);
            for (int i = 0; i < area.getWidth(); ++i)
            {
                const float dx = static_cast<float>(area.getX() + i - cx);
                // Adding pi puts 0 at the left of the centre, a quarter above it, a half at the
                // right and three quarters below. The rotation is weighted by 0.8, so 1.25 adds
                // exactly one turn.
                float t = (std::atan2(dy, dx) + pi) * inverseTurn + 0.8f * rotation;
                // Subtracting the floor wraps any rotation, also a negative one: -0.3 becomes 0.7.
                // The limit catches a tiny negative value that rounding would turn into 1.
                t = juce::jlimit(0.0f, belowOne, t - std::floor(t));
                // The table holds premultiplied pixels, which the image stores as they are.
                *reinterpret_cast<juce::PixelARGB*>(pixels.getPixelPointer(i, j)) =
                    table[juce::roundToInt(t * static_cast<float>(n - 1))];
            }
        }
    }
    if (!g.isClipEmpty())
        g.drawImageAt(image, area.getX(), area.getY());
}

void drawSeparatorLine(juce::Graphics& g, float y, float x1, float x2, juce::Colour endColour)
{
    juce::ColourGradient gradient(endColour, x1, y, endColour, x2, y, false);
    // Two equal stops hold the middle colour level. From x1 = 0 to x2 = 100 the line fades in
    // until 40, stays grey5 until 60 and fades out again.
    gradient.addColour(0.4, QXVPalette::grey5);
    gradient.addColour(0.6, QXVPalette::grey5);
    g.setGradientFill(gradient);
    g.drawLine(x1, y, x2, y, 1.0f);
}

juce::AttributedString buildLetterSpacedText(const juce::String& text, const juce::Font& font,
                                             juce::Colour colour)
{
    juce::AttributedString attributed;
    attributed.append(text, font, colour);
    return attributed;
}

juce::Font accidentalSymbolFont(const juce::Font& font)
{
    // JUCE 7 keeps a font's height in pixels; its point height is that height
    // times the face's height-to-points factor, the point height it was made with.
    const float pointHeight = font.getHeightInPoints() / 3.0f * 2.0f;
    // Labels ask for a few sizes over and over: the last one is kept (per thread).
    thread_local std::optional<std::pair<float, juce::Font>> last;
    // The typeface is the same for all, so the point height alone identifies the font; a font of
    // 15 points asks for a symbol font of 10. One entry is kept, so a different size replaces it.
    if (!last.has_value() || last->first != pointHeight)
        last.emplace(pointHeight, juce::Font(QXVFonts::roundedSymbolTypeface()).withPointHeight(pointHeight));
    return last->second;
}

namespace
{
bool isAccidentalSign(juce::juce_wchar c) noexcept
{
    return c == 0x266f || c == 0x266d;
}
} // namespace

juce::AttributedString makeTextWithAccidentals(const juce::String& text, const juce::Font& font,
                                               juce::Colour colour)
{
    juce::AttributedString result;
    std::optional<juce::Font> symbolFont;
    // Runs of plain characters are appended whole (the string merges equal runs anyway).
    auto run = text.getCharPointer();
    // run marks where the plain text not yet appended begins. For an F, a sharp sign and " minor",
    // the F goes out when the sign is met, then the sign in the symbol font, and " minor" after
    // the loop.
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto here = p;
        const auto c = p.getAndAdvance();
        if (!isAccidentalSign(c))
            continue;
        // With a sign at the start, or two in a row, there is no plain text between them and
        // nothing empty is appended.
        if (here != run)
            result.append(juce::String(run, here), font, colour);
        // The symbol font is fetched at the first sign, so a text without signs does not ask for
        // it.
        if (!symbolFont.has_value())
            symbolFont = accidentalSymbolFont(font);
        result.append(juce::String::charToString(c), *symbolFont, colour);
        run = p;
    }
    if (!run.isEmpty())
        result.append(juce::String(run), font, colour);
    return result;
}

juce::String normaliseAccidentals(const juce::String& text)
{
    juce::String result;
    // A sign takes three or four bytes in UTF-8 and its replacement one or two, so the result is
    // no longer than the input and fits the space reserved.
    result.preallocateBytes(text.getNumBytesAsUTF8() + 8);
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        switch (const auto c = p.getAndAdvance())
        {
        case 0x266f:
            result << '#';
            break;
        case 0x266d:
            result << 'b';
            break;
        case 0x1d12a:
            result << "##";
            break;
        case 0x1d12b:
            result << "bb";
            break;
        default:
            result += c;
            break;
        }
    }
    return result;
}

juce::Path makeCrescentPath(float centreX, float centreY, float innerHalfWidth, float radius, float angle)
{
    constexpr float step = 0.06283186f; // 2 pi / 100
    juce::Path path;
    // The outline starts at the bottom, since y grows downwards, climbs the inner ellipse on the
    // right side, and comes back down the outer circle from the top; closing it returns to the
    // start. With radius 10 and an inner half width of 6, the crescent spans x from 6 to 10 at mid
    // height.
    path.startNewSubPath(0.0f, radius);
    for (int i = 1; i <= 49; ++i)
    {
        const float a = static_cast<float>(i) * step;
        path.lineTo(innerHalfWidth * std::sin(a), radius * std::cos(a));
    }
    for (int i = 0; i <= 49; ++i)
    {
        const float a = juce::MathConstants<float>::pi - static_cast<float>(i) * step;
        path.lineTo(radius * std::sin(a), radius * std::cos(a));
    }
    path.closeSubPath();
    // The shape is built about the origin and turned there before it is moved. Moving it first
    // would swing it round the origin, away from the requested centre.
    path.applyTransform(juce::AffineTransform::rotation(angle).translated(centreX, centreY));
    return path;
}

juce::Point<float> pointOnPathAtXFraction(float fraction, const juce::Path& path)
{
    const auto bounds = path.getBounds();
    // For bounds that start at x = 10 and are 200 wide, a fraction of 0.25 looks for x = 60.
    const float target = bounds.getX() + bounds.getWidth() * fraction;
    juce::Point<float> last;
    juce::PathFlatteningIterator segments(path, juce::AffineTransform(), 0.5f);
    while (segments.next())
    {
        last = {segments.x2, segments.y2};
        if (segments.x1 <= target && target <= segments.x2)
        {
            // A vertical segment has no width to divide by, so its end point is the answer.
            if (segments.x1 == segments.x2)
                return last;
            const float along = (target - segments.x1) / (segments.x2 - segments.x1);
            return {segments.x1 + (segments.x2 - segments.x1) * along,
                    segments.y1 + (segments.y2 - segments.y1) * along};
        }
    }
    return last;
}

namespace
{
void appendDescendants(juce::Component& component, std::vector<juce::Component*>& out)
{
    for (auto* child : component.getChildren())
    {
        appendDescendants(*child, out);
        out.push_back(child);
    }
}
} // namespace

// The pointers are not owned by the list and hold only as long as the components exist, so the
// list should not be kept across changes to the hierarchy.
std::vector<juce::Component*> collectDescendants(juce::Component& component)
{
    std::vector<juce::Component*> result;
    appendDescendants(component, result);
    return result;
}

float snapshotDragScale(juce::Component& component)
{
    if (auto* editor = component.findParentComponentOfClass<QXVEditorFrame>())
        return static_cast<float>(editor->getScaleFactor());
    return 1.0f;
}

juce::Rectangle<float> areaInEditor(const juce::Component& component, float growth)
{
    auto* editor = component.findParentComponentOfClass<QXVEditorFrame>();
    if (editor == nullptr)
        return {-growth, -growth, 2.0f * growth, 2.0f * growth};
    // The position is converted through the whole chain of parents, while the size below is only
    // multiplied by the scale. At scale 1.5 with growth 4, a 100 x 20 component gives 158 x 38.
    const auto topLeft = editor->getLocalPoint(&component, juce::Point<float>());
    const float scale = static_cast<float>(editor->getScaleFactor());
    return {topLeft.x - growth, topLeft.y - growth,
            juce::jmax(0.0f, static_cast<float>(component.getWidth()) * scale + 2.0f * growth),
            juce::jmax(0.0f, static_cast<float>(component.getHeight()) * scale + 2.0f * growth)};
}

juce::Image renderDragSnapshot(juce::Component& component)
{
    const float s = snapshotDragScale(component);
    // The snapshot of an opaque component may have no alpha channel, so it is converted to ARGB
    // before it can be faded.
    auto snapshot = component.createComponentSnapshot(component.getLocalBounds(), true, 2.0f * s)
                        .convertedToFormat(juce::Image::ARGB);
    if (snapshot.isValid())
        snapshot.multiplyAllAlphas(0.667f);
    return snapshot;
}

bool renderComponentSnapshot(juce::Component& component, const juce::var& description,
                             const juce::MouseEvent& event)
{
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor(&component);
    if (container == nullptr)
        return false;
    const float s = snapshotDragScale(component);
    const auto snapshot = renderDragSnapshot(component);
    // The event may come from a child of the component, so the grabbed point is converted from
    // that child's coordinates. It is where the button went down, not where the mouse has moved to
    // since.
    const auto p = component.getLocalPoint(event.eventComponent, event.mouseDownPosition);
    // The offset leads from the mouse to the image's top left, hence the minus sign. A grab at
    // (20, 10) in an editor at scale 1.5 gives (-30, -15).
    const juce::Point<int> offset(juce::roundToInt(-(s * std::round(p.x))),
                                  juce::roundToInt(-(s * std::round(p.y))));
    // The snapshot has twice the pixels of its size on screen, so it is passed with a scale of 2,
    // which shows it as large as the component appears and keeps it sharp on dense displays.
    container->startDragging(description, &component, juce::ScaledImage(snapshot, 2.0), false, &offset,
                             nullptr);
    return container->isDragAndDropActive();
}

juce::Path makeUpwardTextPath(const juce::String& text, const juce::Font& font, float x, float baseline)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(font, text, x, baseline);
    juce::Path path;
    glyphs.createPath(path);
    // Empty text, or text of spaces only, has no outlines and so no centre to turn about.
    if (path.isEmpty())
        return path;
    const auto centre = path.getBounds().getCentre();
    // With y growing downwards a negative angle turns anticlockwise. The centre stays put while
    // width and height change places: outlines of 60 x 10 become 10 x 60 about the same point.
    path.applyTransform(
        juce::AffineTransform::rotation(-juce::MathConstants<float>::halfPi, centre.x, centre.y));
    return path;
}
