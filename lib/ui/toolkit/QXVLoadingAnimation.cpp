#include "QXVLoadingAnimation.h"

#include "constants/QXVFonts.h"
#include "ui/toolkit/QXVButton.h"

#include <juce_dsp/juce_dsp.h>

#include <vector>

QXVLoadingAnimation::QXVLoadingAnimation(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface)
{
    setInterceptsMouseClicks(false, false);
}

QXVLoadingAnimation::~QXVLoadingAnimation() = default;

void QXVLoadingAnimation::resized()
{
    dropBackdrop();
    if (mode != 0)
        return;
    const auto w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    const auto r = (juce::jmin(w, h) - dotSize) / 2.0f;
    const auto d = r * 0.70710678f;
    const juce::Point<float> offsets[8] = {{0, -r}, {d, -d}, {r, 0}, {d, d}, {0, r}, {-d, d}, {-r, 0}, {-d, -d}};
    for (size_t k = 0; k < 8; ++k)
    {
        const auto c = juce::Point<float>(w / 2.0f, h / 2.0f) + offsets[k];
        dotBounds[k] = {c.x - dotSize / 2.0f, c.y - dotSize / 2.0f, dotSize, dotSize};
    }
}

void QXVLoadingAnimation::vBlankCallback(double)
{
    if (!isShownInWindow(*this))
        return;
    if (backdropWanted && lastPaintScale > 0.0f && !backdropRefused &&
        (!backdrop.isValid() || backdropScale != lastPaintScale || areaInWindow() != backdropArea))
        backdropRefused = !takeBackdrop();
    repaint();
    phaseMs += static_cast<float>(getFrameIntervalMs());
    while (phaseMs >= 1000.0f)
        phaseMs -= 1000.0f;
}

int QXVLoadingAnimation::getLeadDot() const noexcept
{
    return static_cast<int>(phaseMs / 1000.0f * 8.0f) % 8;
}

juce::Colour QXVLoadingAnimation::dotColour(int k) const noexcept
{
    const auto p = phaseMs / 1000.0f * 8.0f;
    const int lead = static_cast<int>(p) % 8;
    if (k == lead)
        return juce::Colour(brightColour);
    const auto f = juce::jlimit(0.0f, 1.0f, static_cast<float>(static_cast<int>(p)) - p + 1.0f);
    const auto t = (static_cast<float>(((k - lead) % 8 + 8) % 8) + f) * 0.125f;
    return juce::Colour(dimColour).interpolatedWith(juce::Colour(brightColour), t * t * t);
}

void QXVLoadingAnimation::setKeepsBackdrop(bool keep)
{
    backdropWanted = keep;
    if (!keep)
        dropBackdrop();
}

void QXVLoadingAnimation::visibilityChanged()
{
    if (!isVisible())
        dropBackdrop();
}

juce::Rectangle<int> QXVLoadingAnimation::areaInWindow() const
{
    auto* top = getTopLevelComponent();
    if (top == nullptr || top == this)
        return {};
    return top->getLocalArea(this, getLocalBounds());
}

bool QXVLoadingAnimation::paintBeneath(juce::Graphics& g)
{
    std::vector<juce::Component*> chain; // the top-level component first, this last
    for (juce::Component* c = this; c != nullptr; c = c->getParentComponent())
        chain.insert(chain.begin(), c);
    // A see-through, transformed or filtered branch is drawn as it stands only
    // by the framework's own paint: no picture then.
    for (size_t i = 1; i < chain.size(); ++i)
        if (chain[i]->getAlpha() < 1.0f || chain[i]->isTransformed() || chain[i]->getComponentEffect() != nullptr)
            return false;
    // Each level's own paint, then its children below the branch that holds
    // the spinner; what lies above the branch (and paintOverChildren) is not
    // beneath the spinner.
    for (size_t i = 0; i + 1 < chain.size(); ++i)
    {
        auto& level = *chain[i];
        auto* next = chain[i + 1];
        {
            const juce::Graphics::ScopedSaveState state(g);
            level.paint(g);
        }
        for (auto* child : level.getChildren())
        {
            if (child == next)
                break;
            if (!child->isVisible())
                continue;
            const juce::Graphics::ScopedSaveState state(g);
            if (child->isTransformed())
                g.addTransform(juce::AffineTransform::translation(child->getPosition()).followedBy(child->getTransform()));
            else
                g.setOrigin(child->getPosition());
            if (g.reduceClipRegion(child->getLocalBounds()))
                child->paintEntireComponent(g, false);
        }
        g.setOrigin(next->getPosition());
        if (!g.reduceClipRegion(next->getLocalBounds()))
            break;
    }
    return true;
}

bool QXVLoadingAnimation::takeBackdrop()
{
    auto* top = getTopLevelComponent();
    const auto area = areaInWindow();
    // The picture holds the spinner's own pixels at the scale it was last painted at.
    const int w = juce::roundToInt(static_cast<float>(getWidth()) * lastPaintScale);
    const int h = juce::roundToInt(static_cast<float>(getHeight()) * lastPaintScale);
    if (top == nullptr || top == this || area.isEmpty() || w <= 0 || h <= 0 || w > 4096 || h > 4096)
    {
        dropBackdrop();
        return false;
    }
    juce::Image picture(juce::Image::ARGB, w, h, true);
    bool taken = false;
    {
        juce::Graphics g(picture);
        g.addTransform(juce::AffineTransform::scale(static_cast<float>(w) / static_cast<float>(area.getWidth()),
                                                    static_cast<float>(h) / static_cast<float>(area.getHeight())));
        g.setOrigin(-area.getPosition());
        g.reduceClipRegion(area);
        taken = paintBeneath(g);
    }
    if (!taken)
    {
        dropBackdrop();
        return false;
    }
    backdrop = picture;
    backdropArea = area;
    backdropScale = lastPaintScale;
    ++backdropsTaken;
    setOpaque(true);
    return true;
}

void QXVLoadingAnimation::dropBackdrop()
{
    backdropRefused = false;
    backdrop = {};
    backdropArea = {};
    backdropScale = 0.0f;
    if (isOpaque())
        setOpaque(false);
}

void QXVLoadingAnimation::paint(juce::Graphics& g)
{
    lastPaintScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (backdrop.isValid())
        g.drawImageTransformed(backdrop,
                               juce::AffineTransform::scale(static_cast<float>(getWidth()) /
                                                                static_cast<float>(backdrop.getWidth()),
                                                            static_cast<float>(getHeight()) /
                                                                static_cast<float>(backdrop.getHeight())));
    paintAnimation(g);
}

void QXVLoadingAnimation::paintAnimation(juce::Graphics& g)
{
    if (mode == 0)
    {
        for (int k = 0; k < 8; ++k)
        {
            g.setColour(dotColour(k));
            g.fillEllipse(dotBounds[static_cast<size_t>(k)]);
        }
        return;
    }
    if (mode != 1)
        return;
    const auto w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    const juce::Colour dim(dimColour);
    juce::ColourGradient base(dim.withAlpha(0.0f), 0.0f, 0.0f, dim.withAlpha(0.0f), w, 0.0f, false);
    base.addColour(0.4, dim);
    base.addColour(0.6, dim);
    g.setGradientFill(base);
    g.drawLine(0.0f, h / 2.0f, w, h / 2.0f, 1.0f);
    if (!isCallingVBlankCallback() || w <= 0.0f)
        return;
    const auto a = phaseMs / 1000.0f;
    const auto angle = a < 0.0f ? -juce::MathConstants<float>::halfPi
                                : (juce::jmin(a, 1.0f) - 0.5f) * juce::MathConstants<float>::pi;
    const auto s = juce::dsp::FastMathApproximations::sin(angle);
    const auto length = 36.0f - 12.0f * std::abs(s);
    const auto thickness = h + (1.0f - h) * std::abs(s);
    const auto u = juce::jlimit(0.0f, 1.0f, (s + 1.0f) / 2.0f);
    const juce::Rectangle<float> light(u * w - length / 2.0f, h / 2.0f - thickness / 2.0f, length, thickness);
    const auto q = length / w;
    juce::ColourGradient fill(base.getColourAtPosition(juce::jlimit(0.0f, 1.0f, u - q)), light.getX(), 0.0f,
                              base.getColourAtPosition(juce::jlimit(0.0f, 1.0f, u + q)), light.getRight(), 0.0f,
                              false);
    fill.addColour(0.5, juce::Colour(0xffa6aec0).withAlpha(base.getColourAtPosition(u).getAlpha()));
    g.setGradientFill(fill);
    g.fillRoundedRectangle(light, length);
}

//==============================================================================
QXVLoadingButton::QXVLoadingButton(QXVProcessorInterface* processorInterface) : QXVComponent(processorInterface)
{
    button = std::make_unique<QXVButton>(processorInterface);
    button->setStyle(2);
    button->setClickingTogglesState(false);
    if (button->style != nullptr)
        button->style->disableShadow();
    addAndMakeVisible(*button);
    animation = std::make_unique<QXVLoadingAnimation>(processorInterface);
    animation->dotSize = 3.0f;
    animation->mode = 0;
    addChildComponent(*animation);
    getShadow().setDrawingEnabled(true, false);
}

QXVLoadingButton::~QXVLoadingButton()
{
    animation->setCallVBlankCallback(false);
}

void QXVLoadingButton::setText(const juce::String& idleText, const juce::String& busyText)
{
    buttonText = idleText;
    loadingText = busyText;
    const auto shown = isLoading ? juce::String() : buttonText;
    if (button->getButtonText() != shown)
        button->setButtonText(shown);
    resized();
}

void QXVLoadingButton::setOnClick(std::function<void()> onClick)
{
    if (!onClick)
    {
        button->onClick = nullptr;
        return;
    }
    button->onClick = [this, onClick = std::move(onClick)]
    {
        startLoading();
        onClick();
    };
}

void QXVLoadingButton::startLoading()
{
    if (isLoading)
        return;
    isLoading = true;
    animation->setVisible(true);
    animation->phaseMs = 0.0f;
    animation->setCallVBlankCallback(true);
    animation->repaint();
    if (button->getButtonText().isNotEmpty())
        button->setButtonText({});
    button->setEnabled(false);
    button->setAlpha(1.0f);
    repaint();
}

void QXVLoadingButton::stopLoading()
{
    if (!isLoading)
        return;
    animation->setCallVBlankCallback(false);
    animation->setVisible(false);
    if (button->getButtonText() != buttonText)
        button->setButtonText(buttonText);
    button->setEnabled(true);
    isLoading = false;
}

void QXVLoadingButton::resized()
{
    const int w = getWidth(), h = getHeight();
    button->setBounds(getLocalBounds());
    animation->setSize(16, 16);
    if (loadingText.isEmpty())
    {
        animation->setCentrePosition(w / 2, h / 2);
        return;
    }
    const auto font = button->style != nullptr ? button->style->font : QXVFonts::inter10();
    const auto textWidth = font.getStringWidthFloat(loadingText);
    animation->setCentrePosition(juce::roundToInt(w / 2.0f - (textWidth + 16.0f) / 2.0f + 8.0f - 4.0f), h / 2);
}

juce::Rectangle<float> QXVLoadingButton::getLoadingTextArea() const
{
    const auto font = QXVFonts::inter12();
    const auto textWidth = font.getStringWidthFloat(loadingText);
    const auto a = static_cast<float>(animation->getWidth());
    return {getWidth() / 2.0f - (textWidth + a) / 2.0f + a + 4.0f, 0.0f, static_cast<float>(getWidth()),
            static_cast<float>(getHeight())};
}

void QXVLoadingButton::paintOverChildren(juce::Graphics& g)
{
    if (!isLoading || loadingText.isEmpty())
        return;
    g.setFont(QXVFonts::inter12());
    g.setColour(juce::Colour(QXVLoadingAnimation::brightColour));
    g.drawText(loadingText, getLoadingTextArea(), juce::Justification::centredLeft, true);
}

//==============================================================================
QXVAnimatedSpriteSheet::~QXVAnimatedSpriteSheet()
{
    stopTimer();
}

void QXVAnimatedSpriteSheet::start()
{
    frameIndex = 0;
    started = true;
    followShowing();
}

void QXVAnimatedSpriteSheet::stop()
{
    frameIndex = 0;
    started = false;
    stopTimer();
}

void QXVAnimatedSpriteSheet::followShowing()
{
    if (started && framesPerSecond > 0 && isShowing())
    {
        if (!isTimerRunning())
            startTimerHz(framesPerSecond);
    }
    else
    {
        stopTimer();
    }
}

void QXVAnimatedSpriteSheet::advance()
{
    repaint();
    if (++frameIndex >= numFrames)
        frameIndex = 0;
}

void QXVAnimatedSpriteSheet::paint(juce::Graphics& g)
{
    const auto image = imageData != nullptr && imageDataSize > 0
                           ? juce::ImageCache::getFromMemory(imageData, imageDataSize)
                           : juce::Image();
    if (!image.isValid() || numFrames < 1 || downscale < 1)
    {
        frameHeight = 0;
        return;
    }
    frameHeight = image.getHeight() / numFrames;
    const int dw = image.getWidth() / downscale, dh = frameHeight / downscale;
    const int w = getWidth(), h = getHeight();
    g.drawImage(image, w / 2 - dw / 2, h / 2 - dh / 2, dw, dh, 0, frameHeight * frameIndex, image.getWidth(),
                frameHeight);
}
