#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <vector>

// A window's paint of several dirty areas far apart (a meter on the left, a
// scope on the right) renders one image the size of their bounding box, with
// the areas as its clip. The software renderer builds its edge tables as tall
// as that box for every fill and image drawn under the areas, so a few small
// animated areas cost like a large one. This context renders the same calls
// through one software renderer per group of nearby areas, each on the
// subsection of the image around its group: every pixel is drawn exactly as
// before, by the renderer whose areas hold it. Message thread.
class QXVSplitPaintContext : public juce::LowLevelGraphicsContext
{
public:
    // Groups of nearby rectangles of the clip (image pixels): two groups merge
    // while their joint bounds cover little more than the two apart.
    static std::vector<juce::RectangleList<int>> groupAreas(const juce::RectangleList<int>& clip);

    // The software renderer of the image, split when the clip's areas fall
    // into several groups; a single group gets the plain renderer.
    static std::unique_ptr<juce::LowLevelGraphicsContext>
    create(const juce::Image& image, juce::Point<int> origin, const juce::RectangleList<int>& clip);

    QXVSplitPaintContext(const juce::Image& image, juce::Point<int> origin,
                         const std::vector<juce::RectangleList<int>>& groups);
    ~QXVSplitPaintContext() override;

    int getNumParts() const noexcept { return static_cast<int>(parts.size()); }

    bool isVectorDevice() const override { return false; }
    void setOrigin(juce::Point<int>) override;
    void addTransform(const juce::AffineTransform&) override;
    float getPhysicalPixelScaleFactor() override;
    bool clipToRectangle(const juce::Rectangle<int>&) override;
    bool clipToRectangleList(const juce::RectangleList<int>&) override;
    void excludeClipRectangle(const juce::Rectangle<int>&) override;
    void clipToPath(const juce::Path&, const juce::AffineTransform&) override;
    void clipToImageAlpha(const juce::Image&, const juce::AffineTransform&) override;
    bool clipRegionIntersects(const juce::Rectangle<int>&) override;
    juce::Rectangle<int> getClipBounds() const override;
    bool isClipEmpty() const override;
    void saveState() override;
    void restoreState() override;
    void beginTransparencyLayer(float opacity) override;
    void endTransparencyLayer() override;
    void setFill(const juce::FillType&) override;
    void setOpacity(float) override;
    void setInterpolationQuality(juce::Graphics::ResamplingQuality) override;
    void fillAll() override;
    void fillRect(const juce::Rectangle<int>&, bool replaceExistingContents) override;
    void fillRect(const juce::Rectangle<float>&) override;
    void fillRectList(const juce::RectangleList<float>&) override;
    void fillPath(const juce::Path&, const juce::AffineTransform&) override;
    void drawImage(const juce::Image&, const juce::AffineTransform&) override;
    void drawLine(const juce::Line<float>&) override;
    void setFont(const juce::Font&) override;
    const juce::Font& getFont() override;
    void drawGlyph(int glyphNumber, const juce::AffineTransform&) override;

private:
    std::vector<std::unique_ptr<juce::LowLevelGraphicsSoftwareRenderer>> parts;
};
