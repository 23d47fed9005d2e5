#include "QXVLoadingAnimation.h"

#include "constants/QXVFonts.h"
#include "ui/toolkit/QXVButton.h"

#include <juce_dsp/juce_dsp.h>

QXVLoadingAnimation::QXVLoadingAnimation(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface)
{
    setInterceptsMouseClicks(false, false);
}

QXVLoadingAnimation::~QXVLoadingAnimation() = default;

void QXVLoadingAnimation::resized()
{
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

void QXVLoadingAnimation::paint(juce::Graphics& g)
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
