/*
 * Replays one stream of drawing calls on several software renderers, each holding its own piece of
 * the same image. The clip is first sorted into groups of nearby rectangles; with two or more
 * groups a split context is built, otherwise a plain renderer does the work. Calls that change
 * state or draw go to every part, so transforms, fills, fonts and saved states stay in step, and
 * each part's own clip decides which pixels it touches. Queries combine the parts' answers or take
 * the first part's.
 */
#include "ui/toolkit/QXVSplitPaintContext.h"

namespace
{
// Areas below this many pixels of joint bounds are never worth a renderer of their own.
constexpr juce::int64 smallArea = 64 * 64;
// More rectangles than this are painted in one piece (grouping them costs more than it saves).
constexpr int maxRectangles = 64;

juce::int64 areaOf(const juce::Rectangle<int>& r)
{
    return static_cast<juce::int64>(r.getWidth()) * static_cast<juce::int64>(r.getHeight());
}
} // namespace

std::vector<juce::RectangleList<int>> QXVSplitPaintContext::groupAreas(const juce::RectangleList<int>& clip)
{
    if (clip.getNumRectangles() > maxRectangles)
        return {clip};
    std::vector<juce::Rectangle<int>> groups;
    for (const auto& r : clip)
        if (!r.isEmpty())
            groups.push_back(r);

    // Merge two groups while their joint bounds waste little.
    for (bool merged = true; merged && groups.size() > 1;)
    {
        // A merge ends both inner loops and the search starts over, since the grown bounds may now
        // be close to a group that was already compared. Each merge removes one group, so the loop
        // ends.
        merged = false;
        for (size_t a = 0; a < groups.size() && !merged; ++a)
            for (size_t b = a + 1; b < groups.size() && !merged; ++b)
            {
                const auto joint = groups[a].getUnion(groups[b]);
                const auto apart = areaOf(groups[a]) + areaOf(groups[b]);
                // The joint bounds may cover one and a half times the separate areas plus 4096
                // pixels. Two 100 x 100 areas 20 pixels apart join (22000 against a limit of
                // 34096); with 300 pixels between them they stay apart (50000).
                if (areaOf(joint) <= apart + apart / 2 + smallArea)
                {
                    groups[a] = joint;
                    groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(b));
                    merged = true;
                }
            }
    }

    // Each rectangle of the clip goes to the group whose bounds hold it.
    std::vector<juce::RectangleList<int>> result(groups.size());
    for (const auto& r : clip)
        for (size_t g = 0; g < groups.size(); ++g)
            if (groups[g].contains(r))
            {
                result[g].addWithoutMerging(r);
                // Bounds of different groups can still overlap, so a rectangle stops at the first
                // group that holds it. In two groups its pixels would be drawn twice, and
                // translucent fills would blend twice.
                break;
            }
    return result;
}

std::unique_ptr<juce::LowLevelGraphicsContext>
QXVSplitPaintContext::create(const juce::Image& image, juce::Point<int> origin,
                             const juce::RectangleList<int>& clip)
{
    auto groups = groupAreas(clip);
    // An empty clip gives no groups and also takes this path.
    if (groups.size() <= 1)
        return std::make_unique<juce::LowLevelGraphicsSoftwareRenderer>(image, origin, clip);
    return std::make_unique<QXVSplitPaintContext>(image, origin, groups);
}

QXVSplitPaintContext::QXVSplitPaintContext(const juce::Image& image, juce::Point<int> origin,
                                           const std::vector<juce::RectangleList<int>>& groups)
{
    for (const auto& group : groups)
    {
        const auto bounds = group.getBounds().getIntersection(image.getBounds());
        if (bounds.isEmpty())
            continue;
        // The subsection shares the image's pixels; its renderer's bounds are the group's.
        auto local = group;
        // The clip and the origin move by the same amount, so callers keep their coordinates. For
        // a group at (300, 40) and origin (0, 0) the part's origin is (-300, -40): a point at
        // (310, 50) lands on pixel (10, 10) of the subsection, which is (310, 50) of the image.
        local.offsetAll(-bounds.getX(), -bounds.getY());
        parts.push_back(std::make_unique<juce::LowLevelGraphicsSoftwareRenderer>(
            image.getClippedImage(bounds), origin - bounds.getPosition(), local));
    }
}

QXVSplitPaintContext::~QXVSplitPaintContext() = default;

void QXVSplitPaintContext::setOrigin(juce::Point<int> o)
{
    for (auto& p : parts)
        p->setOrigin(o);
}

void QXVSplitPaintContext::addTransform(const juce::AffineTransform& t)
{
    for (auto& p : parts)
        p->addTransform(t);
}

float QXVSplitPaintContext::getPhysicalPixelScaleFactor()
{
    // The parts receive the same transforms, so the first one answers for all; 1 stands in when no
    // group touched the image.
    return parts.empty() ? 1.0f : parts.front()->getPhysicalPixelScaleFactor();
}

bool QXVSplitPaintContext::clipToRectangle(const juce::Rectangle<int>& r)
{
    bool any = false;
    // The call stands before the || so that it runs for every part. The other way round, the first
    // true result would skip the remaining parts and leave their clips too wide.
    for (auto& p : parts)
        any = p->clipToRectangle(r) || any;
    return any;
}

bool QXVSplitPaintContext::clipToRectangleList(const juce::RectangleList<int>& r)
{
    bool any = false;
    for (auto& p : parts)
        any = p->clipToRectangleList(r) || any;
    return any;
}

void QXVSplitPaintContext::excludeClipRectangle(const juce::Rectangle<int>& r)
{
    for (auto& p : parts)
        p->excludeClipRectangle(r);
}

void QXVSplitPaintContext::clipToPath(const juce::Path& path, const juce::AffineTransform& t)
{
    // A part whose clip becomes empty stays in the list, because a later restoreState can bring
    // its area back.
    for (auto& p : parts)
        p->clipToPath(path, t);
}

void QXVSplitPaintContext::clipToImageAlpha(const juce::Image& image, const juce::AffineTransform& t)
{
    for (auto& p : parts)
        p->clipToImageAlpha(image, t);
}

bool QXVSplitPaintContext::clipRegionIntersects(const juce::Rectangle<int>& r)
{
    // This only asks and changes nothing, so unlike the clipping calls it may stop at the first
    // hit.
    for (auto& p : parts)
        if (p->clipRegionIntersects(r))
            return true;
    return false;
}

juce::Rectangle<int> QXVSplitPaintContext::getClipBounds() const
{
    juce::Rectangle<int> bounds;
    // The parts answer in the caller's coordinates, so their bounds can be joined directly. The
    // result may include the gap between groups, where nothing is drawn.
    for (auto& p : parts)
        if (!p->isClipEmpty())
            bounds = bounds.isEmpty() ? p->getClipBounds() : bounds.getUnion(p->getClipBounds());
    return bounds;
}

bool QXVSplitPaintContext::isClipEmpty() const
{
    for (auto& p : parts)
        if (!p->isClipEmpty())
            return false;
    return true;
}

void QXVSplitPaintContext::saveState()
{
    // Each part has its own state stack; all must push and pop together, or later calls would draw
    // with different clips and transforms.
    for (auto& p : parts)
        p->saveState();
}

void QXVSplitPaintContext::restoreState()
{
    for (auto& p : parts)
        p->restoreState();
}

void QXVSplitPaintContext::beginTransparencyLayer(float opacity)
{
    for (auto& p : parts)
        p->beginTransparencyLayer(opacity);
}

void QXVSplitPaintContext::endTransparencyLayer()
{
    for (auto& p : parts)
        p->endTransparencyLayer();
}

void QXVSplitPaintContext::setFill(const juce::FillType& f)
{
    for (auto& p : parts)
        p->setFill(f);
}

void QXVSplitPaintContext::setOpacity(float o)
{
    for (auto& p : parts)
        p->setOpacity(o);
}

void QXVSplitPaintContext::setInterpolationQuality(juce::Graphics::ResamplingQuality q)
{
    for (auto& p : parts)
        p->setInterpolationQuality(q);
}

void QXVSplitPaintContext::fillAll()
{
    for (auto& p : parts)
        p->fillAll();
}

void QXVSplitPaintContext::fillRect(const juce::Rectangle<int>& r, bool replace)
{
    for (auto& p : parts)
        p->fillRect(r, replace);
}

void QXVSplitPaintContext::fillRect(const juce::Rectangle<float>& r)
{
    for (auto& p : parts)
        p->fillRect(r);
}

void QXVSplitPaintContext::fillRectList(const juce::RectangleList<float>& list)
{
    for (auto& p : parts)
        p->fillRectList(list);
}

void QXVSplitPaintContext::fillPath(const juce::Path& path, const juce::AffineTransform& t)
{
    // A shape that spans several groups is passed whole to each part, which draws just the piece
    // inside its clip.
    for (auto& p : parts)
        p->fillPath(path, t);
}

void QXVSplitPaintContext::drawImage(const juce::Image& image, const juce::AffineTransform& t)
{
    for (auto& p : parts)
        p->drawImage(image, t);
}

void QXVSplitPaintContext::drawLine(const juce::Line<float>& line)
{
    for (auto& p : parts)
        p->drawLine(line);
}

void QXVSplitPaintContext::setFont(const juce::Font& f)
{
    for (auto& p : parts)
        p->setFont(f);
}

const juce::Font& QXVSplitPaintContext::getFont()
{
    // The method returns a reference, so the fallback font has to outlive the call.
    static const juce::Font none;
    return parts.empty() ? none : parts.front()->getFont();
}

void QXVSplitPaintContext::drawGlyph(int glyphNumber, const juce::AffineTransform& t)
{
    for (auto& p : parts)
        p->drawGlyph(glyphNumber, t);
}
