/*
 * Keeps images of what lies beneath a leaf component, so an opaque leaf can draw its surroundings
 * itself without repainting its ancestors each time. prepare and drawBeneath call update, which
 * compares signatures of the ancestors and of the leaf's siblings with the last ones and renders
 * what changed. The base image holds the ancestors and the siblings further out, the beneath image
 * adds the leaf's own siblings, and a third holds the optional overlay. Images are in physical
 * pixels and are scaled back by imageScale when drawn. The drawPrepared methods rely on a
 * preceding prepare that returned true.
 */
#include "ui/toolkit/QXVBackdrop.h"

#include "ui/toolkit/QXVSignatureHash.h"

#include <cstring>
#include <vector>

namespace
{
// The ancestors whose paint shows beneath the leaf, innermost first: up to
// the nearest opaque one, stopping before a transformed link.
std::vector<juce::Component*> chainOf(juce::Component& leaf)
{
    std::vector<juce::Component*> chain;
    juce::Component* child = &leaf;
    while (!child->isTransformed())
    {
        auto* parent = child->getParentComponent();
        if (parent == nullptr)
            break;
        // Added before the opacity test, because the opaque ancestor is itself the bottom layer
        // that has to be painted.
        chain.push_back(parent);
        if (parent->isOpaque())
            break;
        child = parent;
    }
    return chain;
}

// Calls f(sibling) for each visible, untransformed child of `parent` stacked
// below `below` whose bounds meet `area` (parent coordinates).
template <typename F>
void forEachSiblingBelow(juce::Component& parent, juce::Component& below, juce::Rectangle<int> area, F&& f)
{
    // JUCE lists children from back to front, so the ones before the given child lie beneath it
    // and the loop can stop there.
    for (auto* sibling : parent.getChildren())
    {
        if (sibling == &below)
            break;
        if (sibling->isVisible() && !sibling->isTransformed() && sibling->getBounds().intersects(area))
            f(*sibling);
    }
}
} // namespace

QXVBackdrop::QXVBackdrop(juce::Component& leafComponent) : leaf(leafComponent) {}

void QXVBackdrop::setOverlayPainter(std::function<void(juce::Graphics&)> painter)
{
    overlayPainter = std::move(painter);
    // Forces the next update to render the base again, and the overlay along with it; the
    // signature does not include the painter.
    valid = false;
}

namespace
{
// A counter instead of a flag, because painting a sibling may start another rendering inside this
// one.
int copiesRendering = 0;
} // namespace

// True while paintLevels runs, so a component's paint can tell a copy from the normal drawing.
bool QXVBackdrop::isRenderingCopy() noexcept
{
    return copiesRendering > 0;
}

// Paints straight into g without using or changing the cached images.
void QXVBackdrop::paintBeneath(juce::Component& leaf, juce::Graphics& g)
{
    paintLevels(leaf, g, Part::all);
}

void QXVBackdrop::paintLevels(juce::Component& leaf, juce::Graphics& g, Part part)
{
    struct Rendering
    {
        // The destructor lowers the count on every way out of the function.
        Rendering() { ++copiesRendering; }
        ~Rendering() { --copiesRendering; }
    } rendering;
    const auto chain = chainOf(leaf);
    // Outermost first; each link's position of the leaf is summed on the way up.
    std::vector<juce::Point<int>> offsets(chain.size());
    juce::Point<int> offset;
    const juce::Component* child = &leaf;
    for (size_t i = 0; i < chain.size(); ++i)
    {
        // With the leaf at (10, 5) in its parent and that parent at (20, 30) in the next, the
        // offsets are (10, 5) and (30, 35).
        offset += child->getPosition();
        offsets[i] = offset;
        child = chain[i];
    }
    const auto area = leaf.getLocalBounds();
    // The test comes before the decrement, so the unsigned index runs down to 0 without wrapping,
    // and an empty chain is skipped.
    for (size_t i = chain.size(); i-- > 0;)
    {
        // The leaf's own parent (i == 0): its siblings are the siblings part.
        const bool ownParent = i == 0;
        if (part == Part::siblings && !ownParent)
            continue;
        auto& ancestor = *chain[i];
        auto& below = i == 0 ? leaf : *chain[i - 1];
        const juce::Graphics::ScopedSaveState saved(g);
        // g starts at the leaf's origin; this moves it to the ancestor's, so the ancestor can
        // paint in its own coordinates.
        g.setOrigin(-offsets[i]);
        if (!g.reduceClipRegion(ancestor.getLocalBounds()))
            continue;
        // paint draws the ancestor alone; its children would include the leaf. Siblings are
        // painted whole, with their children, further down.
        if (part != Part::siblings)
            ancestor.paint(g);
        if (part == Part::base && ownParent)
            continue;
        // The area is the leaf's bounds in the ancestor's coordinates, so siblings that do not
        // touch the leaf are skipped.
        forEachSiblingBelow(ancestor, below, area + offsets[i],
                            [&g](juce::Component& sibling)
                            {
                                const juce::Graphics::ScopedSaveState inSibling(g);
                                g.setOrigin(sibling.getPosition());
                                if (g.reduceClipRegion(sibling.getLocalBounds()))
                                    sibling.paintEntireComponent(g, false);
                            });
    }
}

namespace
{
// Covers address, bounds, enabled state, hover and, for buttons and labels, state or text. Other
// changes in how a sibling looks go unnoticed unless siblingKey changes, or key for siblings
// further out.
void addSiblingState(QXVSignatureHash& h, juce::Component& sibling)
{
    h.add(&sibling);
    h.add(sibling.getBounds());
    h.add(sibling.isEnabled());
    h.add(sibling.isMouseOver(true));
    // Doubling the state leaves room for the toggle: the three button states give the values 0 to
    // 5 without overlap.
    if (auto* button = dynamic_cast<juce::Button*>(&sibling))
        h.add(static_cast<int>(button->getState()) * 2 + (button->getToggleState() ? 1 : 0));
    if (auto* label = dynamic_cast<juce::Label*>(&sibling))
        h.add(static_cast<juce::uint64>(label->getText().hashCode64()));
}
} // namespace

// Two signatures let update tell a change among the leaf's own siblings from one further out. The
// siblings part stops early with siblingKey and those siblings; the base part covers the key,
// scale, size and ancestors.
juce::uint64 QXVBackdrop::signature(float scale, Part part) const
{
    QXVSignatureHash h;
    const auto chain = chainOf(leaf);
    if (part == Part::siblings)
    {
        h.add(siblingKey);
        if (!chain.empty())
            forEachSiblingBelow(*chain.front(), leaf, leaf.getBounds(),
                                [&h](juce::Component& sibling) { addSiblingState(h, sibling); });
        return h.value;
    }
    h.add(key);
    h.add(scale);
    h.add(leaf.getWidth());
    h.add(leaf.getHeight());
    h.add(leaf.isEnabled());
    juce::Point<int> offset;
    juce::Component* child = &leaf;
    for (auto* ancestor : chain)
    {
        offset += child->getPosition();
        h.add(ancestor);
        h.add(offset.x);
        h.add(offset.y);
        h.add(ancestor->isMouseOver(false));
        h.add(ancestor->getAlpha());
        if (auto* button = dynamic_cast<juce::Button*>(ancestor))
            h.add(static_cast<int>(button->getState()) * 2 + (button->getToggleState() ? 1 : 0));
        // In the first round child is the leaf, so the base part leaves out its siblings; a hover
        // on one of them then does not cause the base to be rendered again.
        if (part == Part::all || child != &leaf)
            forEachSiblingBelow(*ancestor, *child, leaf.getLocalBounds() + offset,
                                [&h](juce::Component& sibling) { addSiblingState(h, sibling); });
        child = ancestor;
    }
    return h.value;
}

// Ends in one of three ways: nothing changed and the images stay; only the siblings changed, and
// the beneath image is rebuilt from the stored base; or the base changed, and base, overlay and
// beneath are all renewed.
void QXVBackdrop::update(juce::Graphics& g)
{
    const float scale = juce::jmax(0.01f, g.getInternalContext().getPhysicalPixelScaleFactor());
    const auto now = signature(scale, Part::base);
    const auto siblingsNow = signature(scale, Part::siblings);
    const bool baseCurrent = valid && now == lastSignature && base.isValid() && beneath.isValid();
    if (baseCurrent && siblingsValid && siblingsNow == lastSiblingSignature)
        return;
    // Rounded up so that a partly covered last pixel is kept: 101 wide at scale 1.5 needs 152
    // pixels. An empty leaf still gets an image of 1 x 1.
    const int w = juce::jmax(1, static_cast<int>(std::ceil(static_cast<float>(leaf.getWidth()) * scale)));
    const int h = juce::jmax(1, static_cast<int>(std::ceil(static_cast<float>(leaf.getHeight()) * scale)));
    const auto render = [&](juce::Image& image, const auto& painter)
    {
        if (!image.isValid() || image.getWidth() != w || image.getHeight() != h)
            image = juce::Image(juce::Image::ARGB, w, h, true);
        else
            image.clear(image.getBounds());
        juce::Graphics ig(image);
        // The scale comes before the clip, so the clip and the painters work in the leaf's own
        // coordinates.
        ig.addTransform(juce::AffineTransform::scale(scale));
        ig.reduceClipRegion(leaf.getLocalBounds());
        painter(ig);
    };
    ++renderCount;
    siblingsValid = true;
    lastSiblingSignature = siblingsNow;
    if (!baseCurrent)
    {
        valid = true;
        lastSignature = now;
        imageScale = scale;
        ++baseRenderCount;
        render(base, [this](juce::Graphics& ig) { paintLevels(leaf, ig, Part::base); });
        renderOverlay(w, h, render);
    }
    // The copy: the base's pixels, the leaf's siblings painted over them as
    // one render of everything would.
    if (!beneath.isValid() || beneath.getWidth() != w || beneath.getHeight() != h)
        beneath = juce::Image(juce::Image::ARGB, w, h, false);
    {
        const juce::Image::BitmapData from(base, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData to(beneath, juce::Image::BitmapData::writeOnly);
        // Rows are copied one at a time because the distance between lines may differ between the
        // images. Each row is overwritten in full, so the beneath image need not be cleared first.
        const auto rowBytes = static_cast<size_t>(w * from.pixelStride);
        for (int y = 0; y < h; ++y)
            std::memcpy(to.getLinePointer(y), from.getLinePointer(y), rowBytes);
    }
    juce::Graphics ig(beneath);
    ig.addTransform(juce::AffineTransform::scale(scale));
    ig.reduceClipRegion(leaf.getLocalBounds());
    paintLevels(leaf, ig, Part::siblings);
}

template <typename Render> void QXVBackdrop::renderOverlay(int w, int h, const Render& render)
{
    // The parts are in image pixels, not leaf coordinates, and drawParts relies on that.
    overParts.clear();
    if (overlayPainter)
    {
        render(over, overlayPainter);
        // Only the parts that hold pixels are drawn over the leaf (an outline
        // along its edges leaves most of it empty): per row, the runs of
        // 8-pixel cells holding any, rows of the same runs merged.
        constexpr int cell = 8;
        const juce::Image::BitmapData pixels(over, juce::Image::BitmapData::readOnly);
        std::vector<juce::Range<int>> runs, previous;
        int runsFrom = 0;
        // Emits the runs of the previous rows as rectangles that reach from runsFrom down to y;
        // before the first run is found there is nothing to emit.
        const auto flush = [&](int y)
        {
            for (const auto& r : previous)
                overParts.addWithoutMerging({r.getStart(), runsFrom, r.getLength(), y - runsFrom});
        };
        for (int y = 0; y < h; ++y)
        {
            runs.clear();
            int runStart = -1;
            // Goes one cell past the width so that an empty cell closes a run touching the right
            // edge: at width 20 the cell at 24 is empty and ends the run at 20.
            for (int x0 = 0; x0 < w + cell; x0 += cell)
            {
                bool any = false;
                for (int x = x0; x < juce::jmin(w, x0 + cell) && !any; ++x)
                    any = pixels.getPixelColour(x, y).getAlpha() != 0;
                if (any && runStart < 0)
                    runStart = x0;
                if (!any && runStart >= 0)
                {
                    runs.push_back({runStart, juce::jmin(w, x0)});
                    runStart = -1;
                }
            }
            // A one-pixel outline on 32 x 32 pixels gives four rectangles: the top row, the left
            // and right cells of rows 1 to 30, and the bottom row.
            if (runs != previous)
            {
                flush(y);
                previous = runs;
                runsFrom = y;
            }
        }
        // The last group of rows has no differing row after it, so it is emitted here.
        flush(h);
    }
    else
        over = {};
}

void QXVBackdrop::drawParts(juce::Graphics& g, const juce::Image& image,
                            const juce::RectangleList<int>& parts) const
{
    if (!image.isValid())
        return;
    for (const auto& r : parts)
    {
        const auto part = r.getIntersection(image.getBounds());
        if (part.isEmpty())
            continue;
        const auto sub = image.getClippedImage(part);
        // The part is placed in image pixels first and scaled afterwards: at scale 2 a part at x
        // 40 lands at x 20 in the leaf.
        if (imageScale == 1.0f)
            g.drawImageAt(sub, part.getX(), part.getY());
        else
            g.drawImageTransformed(sub, juce::AffineTransform::translation(static_cast<float>(part.getX()),
                                                                           static_cast<float>(part.getY()))
                                            .scaled(1.0f / imageScale));
    }
}

void QXVBackdrop::drawImage(juce::Graphics& g, const juce::Image& image) const
{
    if (!image.isValid())
        return;
    if (imageScale == 1.0f)
        g.drawImageAt(image, 0, 0);
    else
        g.drawImageTransformed(image, juce::AffineTransform::scale(1.0f / imageScale));
}

// Checks the ancestors' alpha, not that of the component itself.
bool QXVBackdrop::hasTranslucentAncestor(const juce::Component& c)
{
    for (auto* p = c.getParentComponent(); p != nullptr; p = p->getParentComponent())
        if (p->getAlpha() < 1.0f)
            return true;
    return false;
}

// The leaf gives up its opaque flag while an ancestor is translucent and gets it back afterwards.
// clearedForAlpha marks that the flag was taken here, so a leaf its owner made non-opaque is not
// turned opaque. Returns whether the flag changed.
bool QXVBackdrop::followAncestorAlpha()
{
    const bool translucent = hasTranslucentAncestor(leaf);
    if (translucent && leaf.isOpaque())
    {
        clearedForAlpha = true;
        leaf.setOpaque(false);
        return true;
    }
    if (!translucent && clearedForAlpha)
    {
        clearedForAlpha = false;
        leaf.setOpaque(true);
        return true;
    }
    return false;
}

void QXVBackdrop::drawBeneath(juce::Graphics& g)
{
    followAncestorAlpha();
    // A leaf that is not opaque has the framework paint what is beneath it.
    if (!leaf.isOpaque())
        return;
    update(g);
    drawImage(g, beneath);
}

void QXVBackdrop::drawBeneath(juce::Graphics& g, const juce::RectangleList<int>& within)
{
    if (prepare(g))
        drawPreparedBeneath(g, within);
}

void QXVBackdrop::drawOver(juce::Graphics& g)
{
    if (prepare(g))
        drawPreparedOver(g);
}

// False means the leaf is not opaque and the images were not updated, so the drawPrepared methods
// must then be skipped. When true, one call serves both of them in the same paint.
bool QXVBackdrop::prepare(juce::Graphics& g)
{
    followAncestorAlpha();
    if (!leaf.isOpaque())
        return false;
    update(g);
    return true;
}

void QXVBackdrop::drawPreparedBeneath(juce::Graphics& g, const juce::RectangleList<int>& within) const
{
    // The parts in the image's pixels, widened to whole pixels.
    juce::RectangleList<int> parts;
    // At scale 1.5 a span from 1 to 4 becomes 1.5 to 6 and is widened to 1 to 6, so no edge pixel
    // is lost.
    for (const auto& r : within)
        parts.add(r.toFloat()
                      .transformedBy(juce::AffineTransform::scale(imageScale))
                      .getSmallestIntegerContainer());
    drawParts(g, beneath, parts);
}

void QXVBackdrop::drawPreparedOver(juce::Graphics& g) const
{
    drawParts(g, over, overParts);
}
