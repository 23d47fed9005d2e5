/*
 * Draws a loading spinner, puts it on a button that is busy while work runs, and plays image
 * strips. The spinner's frame callback moves a phase through a cycle of one second, and painting
 * derives dot weights or the sweep from that phase. The button turns the callback on and off
 * together with its own text and enablement, so starting and stopping go through its two loading
 * methods. The image strip is separate and steps on a timer that follows whether it is showing.
 */
#include "QXVLoadingAnimation.h"

#include "ui/toolkit/QXVEmbeddedImages.h"

#include "constants/QXVFonts.h"
#include "constants/QXVPalette.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVLooks.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <vector>

QXVLoadingAnimation::QXVLoadingAnimation(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface)
{
    // Clicks pass through to whatever lies beneath the spinner.
    setInterceptsMouseClicks(false, false);
}

QXVLoadingAnimation::~QXVLoadingAnimation() = default;

void QXVLoadingAnimation::resized()
{
    // The pictures have the old size, so they are dropped before the mode check and the next paint
    // makes new ones.
    dimPicture = {};
    brightPicture = {};
    if (mode != 0)
        return;
    const auto w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    // The circle is as large as fits with whole dots inside the shorter side. For 16 by 16 and a
    // dot size of 3 the radius is 6.5, so the top dot spans 0 to 3. Dots run clockwise from the
    // top. A new dotSize moves them only once resized has run again.
    const auto r = (juce::jmin(w, h) - dotSize) / 2.0f;
    const auto d = r * 0.70710678f;
    const juce::Point<float> offsets[8] = {{0, -r}, {d, -d}, {r, 0},  {d, d},
                                           {0, r},  {-d, d}, {-r, 0}, {-d, -d}};
    for (size_t k = 0; k < 8; ++k)
    {
        const auto c = juce::Point<float>(w / 2.0f, h / 2.0f) + offsets[k];
        dotBounds[k] = {c.x - dotSize / 2.0f, c.y - dotSize / 2.0f, dotSize, dotSize};
    }
}

void QXVLoadingAnimation::vBlankCallback(double)
{
    // While hidden the phase stands still, and it goes on from there when shown again.
    if (!isShownInWindow(*this))
        return;
    repaint();
    phaseMs += static_cast<float>(getFrameIntervalMs());
    // A loop, because one long frame interval can exceed a whole cycle. 990 ms plus 20 ms becomes
    // 10 ms.
    while (phaseMs >= 1000.0f)
        phaseMs -= 1000.0f;
}

int QXVLoadingAnimation::getLeadDot() const noexcept
{
    // Each dot leads for 125 ms; at 300 ms the position is 2.4, so dot 2 leads.
    return static_cast<int>(phaseMs / 1000.0f * 8.0f) % 8;
}

float QXVLoadingAnimation::dotWeight(int k) const noexcept
{
    const auto p = phaseMs / 1000.0f * 8.0f;
    const int lead = static_cast<int>(p) % 8;
    if (k == lead)
        return 1.0f;
    // f runs from 1 down to 0 while one dot leads, so the trail fades smoothly between steps. At
    // 300 ms it is 0.6: dot 1, just behind the lead, is 7 steps round and gets (7.6 / 8) cubed,
    // about 0.86, while dot 3, next to lead, gets (1.6 / 8) cubed, 0.008.
    const auto f = juce::jlimit(0.0f, 1.0f, static_cast<float>(static_cast<int>(p)) - p + 1.0f);
    // The second modulo brings a negative difference into 0 to 7, since the remainder of a
    // negative number is negative in C++.
    const auto t = (static_cast<float>(((k - lead) % 8 + 8) % 8) + f) * 0.125f;
    return t * t * t;
}

juce::Colour QXVLoadingAnimation::dotColour(int k) const noexcept
{
    if (k == getLeadDot())
        return juce::Colour(brightColour);
    return juce::Colour(dimColour).interpolatedWith(juce::Colour(brightColour), dotWeight(k));
}

void QXVLoadingAnimation::setKeepsBackdrop(bool keep)
{
    backdropWanted = keep;
    followBackdrop();
}

void QXVLoadingAnimation::enablementChanged()
{
    QXVComponent::enablementChanged();
    followBackdrop();
}

bool QXVLoadingAnimation::backdropUsable() const
{
    // A see-through, transformed or filtered branch is drawn as it stands only
    // by the framework's own paint.
    for (const juce::Component* c = this; c != nullptr; c = c->getParentComponent())
    {
        if (c->isTransformed() || c->getComponentEffect() != nullptr)
            return false;
        if (c != this && c->getAlpha() < 1.0f)
            return false;
    }
    // Without a parent there is nothing beneath to copy.
    return getParentComponent() != nullptr;
}

void QXVLoadingAnimation::followBackdrop()
{
    const bool opaque = backdropWanted && isVisible() && backdropUsable();
    if (opaque != isOpaque())
        setOpaque(opaque);
}

void QXVLoadingAnimation::paint(juce::Graphics& g)
{
    // Checked again at each paint, because a parent that changes its alpha, transform or effect
    // triggers none of the callbacks that otherwise call this.
    followBackdrop();
    if (backdropWanted && isOpaque() && backdrop.prepare(g))
    {
        if (mode == 0 && paintDotsFromPictures(g))
            return;
        // The way for the line mode and for dots that cannot use the pictures: the backdrop first,
        // since an opaque component must cover its whole area, then the animation over it.
        backdrop.drawPreparedBeneath(g, juce::RectangleList<int>(getLocalBounds()));
    }
    paintAnimation(g);
}

bool QXVLoadingAnimation::paintDotsFromPictures(juce::Graphics& g)
{
    const float rawScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // The pictures are made in device pixels, so a whole scale from 1 to 4 is required. A scale of
    // 1.5 rounds to 2, is off by 0.5 and returns false, and the caller draws the dots as shapes.
    const int s = juce::roundToInt(rawScale);
    if (s < 1 || s > 4 || std::abs(rawScale - static_cast<float>(s)) > 1.0e-3f || getWidth() <= 0 ||
        getHeight() <= 0)
        return false;
    // Whatever the pictures were made from is compared here: scale, backdrop render, dot size and
    // component size. The phase is not among them, so ordinary frames reuse the pictures.
    if (!dimPicture.isValid() || pictureScale != s || pictureRenders != backdrop.getRenderCount() ||
        pictureDotSize != dotSize || dimPicture.getWidth() != getWidth() * s ||
        dimPicture.getHeight() != getHeight() * s)
    {
        pictureScale = s;
        pictureRenders = backdrop.getRenderCount();
        pictureDotSize = dotSize;
        ++dotPicturesDrawn;
        const auto draw = [&](juce::Colour colour)
        {
            juce::Image image(juce::Image::ARGB, getWidth() * s, getHeight() * s, true);
            juce::Graphics ig(image);
            ig.addTransform(juce::AffineTransform::scale(static_cast<float>(s)));
            // The backdrop goes into both pictures, so they differ only where the dots are.
            backdrop.drawPreparedBeneath(ig, juce::RectangleList<int>(getLocalBounds()));
            ig.setColour(colour);
            for (const auto& dot : dotBounds)
                ig.fillEllipse(dot);
            return image;
        };
        dimPicture = draw(juce::Colour(dimColour));
        brightPicture = draw(juce::Colour(brightColour));
        // A dot's pixels: its bounds widened to whole device pixels. The mix
        // is exact only while no dot's pixels reach into another's.
        for (size_t k = 0; k < 8; ++k)
            dotPixels[k] = (dotBounds[k] * static_cast<float>(s))
                               .getSmallestIntegerContainer()
                               .getIntersection(dimPicture.getBounds());
        // Tested on pixel rectangles, which is stricter than testing the round dots. The answer is
        // kept with the pictures, so frames that reuse them need no new test.
        dotsApart = true;
        for (size_t a = 0; a < 8; ++a)
            for (size_t b = a + 1; b < 8; ++b)
                dotsApart = dotsApart && !dotPixels[a].intersects(dotPixels[b]);
    }
    if (!dotsApart)
        return false;
    const auto blit = [&](const juce::Image& image, juce::Rectangle<int> part)
    {
        const auto sub = part == image.getBounds() ? image : image.getClippedImage(part);
        // Parts are given in picture pixels, and the graphics context works in component units. At
        // scale 2 a part at pixel 20 is moved by 20 and then halved, landing at 10.
        if (s == 1)
            g.drawImageAt(sub, part.getX(), part.getY());
        else
            g.drawImageTransformed(sub, juce::AffineTransform::translation(static_cast<float>(part.getX()),
                                                                           static_cast<float>(part.getY()))
                                            .scaled(1.0f / static_cast<float>(s)));
    };
    // Dot k's colour is the dim one mixed toward the bright one by its
    // weight; over an opaque backdrop the mix of the two pictures is the same.
    g.setOpacity(1.0f);
    blit(dimPicture, dimPicture.getBounds());
    for (int k = 0; k < 8; ++k)
    {
        const float weight = dotWeight(k);
        if (weight <= 0.0f)
            continue;
        // Drawing bright over dim at opacity w leaves dim * (1 - w) + bright * w. The lead dot has
        // weight 1 and so covers the dim one completely.
        g.setOpacity(juce::jmin(1.0f, weight));
        blit(brightPicture, dotPixels[static_cast<size_t>(k)]);
    }
    g.setOpacity(1.0f);
    return true;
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
    // The line is clear at both ends and has its full colour from 40 to 60 percent of the width.
    juce::ColourGradient base(dim.withAlpha(0.0f), 0.0f, 0.0f, dim.withAlpha(0.0f), w, 0.0f, false);
    base.addColour(0.4, dim);
    base.addColour(0.6, dim);
    g.setGradientFill(base);
    g.drawLine(0.0f, h / 2.0f, w, h / 2.0f, 1.0f);
    // Without frame callbacks the line is drawn alone. The width test also guards the division by
    // w below.
    if (!isCallingVBlankCallback() || w <= 0.0f)
        return;
    const auto a = phaseMs / 1000.0f;
    // Maps the cycle to -90 to +90 degrees, so the sine goes from -1 through 0 to 1 and the light
    // slows down near both ends.
    const auto angle = a < 0.0f ? -juce::MathConstants<float>::halfPi
                                : (juce::jmin(a, 1.0f) - 0.5f) * juce::MathConstants<float>::pi;
    const auto s = juce::dsp::FastMathApproximations::sin(angle);
    // At the ends the light is 24 long and 1 thick; in the middle, where the sine is 0, it is 36
    // long and as thick as the component is high.
    const auto length = 36.0f - 12.0f * std::abs(s);
    const auto thickness = h + (1.0f - h) * std::abs(s);
    const auto u = juce::jlimit(0.0f, 1.0f, (s + 1.0f) / 2.0f);
    const juce::Rectangle<float> light(u * w - length / 2.0f, h / 2.0f - thickness / 2.0f, length, thickness);
    const auto q = length / w;
    // The light's edges take the colours of the line one light length to either side of its
    // centre, so it fades out with the line toward the ends.
    juce::ColourGradient fill(base.getColourAtPosition(juce::jlimit(0.0f, 1.0f, u - q)), light.getX(), 0.0f,
                              base.getColourAtPosition(juce::jlimit(0.0f, 1.0f, u + q)), light.getRight(),
                              0.0f, false);
    fill.addColour(0.5, QXVPalette::grey4.withAlpha(base.getColourAtPosition(u).getAlpha()));
    g.setGradientFill(fill);
    // The corner is limited to half of each side, which turns the rectangle into an ellipse.
    g.fillRoundedRectangle(light, length);
}

//==============================================================================
QXVLoadingButton::QXVLoadingButton(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface)
{
    button = std::make_unique<QXVButton>(processorInterface);
    button->setStyle(QXVButtonLook::NeumorphicV2);
    button->setClickingTogglesState(false);
    if (button->style != nullptr)
        button->style->disableShadow();
    addAndMakeVisible(*button);
    animation = std::make_unique<QXVLoadingAnimation>(processorInterface);
    animation->dotSize = 3.0f;
    animation->mode = 0;
    // Added after the button, so that it lies above it, and left hidden until loading starts.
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
    // While loading, the new idle text is only stored; stopLoading puts it on the button.
    const auto shown = isLoading ? juce::String() : buttonText;
    if (button->getButtonText() != shown)
        button->setButtonText(shown);
    // The spinner's place depends on the width of the loading text.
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
        // Loading starts before the function runs, so a function that finishes at once and calls
        // stopLoading leaves the button idle. In the other order that button would stay busy.
        startLoading();
        onClick();
    };
}

void QXVLoadingButton::startLoading()
{
    // A second call while busy neither restarts the phase nor touches the button.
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
    // Set after the disabling, so that the button stays at full opacity while busy.
    button->setAlpha(1.0f);
    // The loading text is painted by this component and not by a child, so it needs its own
    // repaint.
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
    // Centres spinner and text as one group, then moves the spinner 4 to the left to open a gap.
    // For a width of 200 and a text of 60 its centre is 100 - 38 + 8 - 4 = 66, so it covers 58 to
    // 74.
    animation->setCentrePosition(juce::roundToInt(w / 2.0f - (textWidth + 16.0f) / 2.0f + 8.0f - 4.0f),
                                 h / 2);
}

juce::Rectangle<float> QXVLoadingButton::getLoadingTextArea() const
{
    const auto font = QXVFonts::inter12();
    const auto textWidth = font.getStringWidthFloat(loadingText);
    const auto a = static_cast<float>(animation->getWidth());
    // The text starts after the spinner's share of the group plus 4. For a width of 200, a text of
    // 60 and a spinner of 16 that is 100 - 38 + 16 + 4 = 82.
    return {getWidth() / 2.0f - (textWidth + a) / 2.0f + a + 4.0f, 0.0f, static_cast<float>(getWidth()),
            static_cast<float>(getHeight())};
}

void QXVLoadingButton::paintOverChildren(juce::Graphics& g)
{
    // Drawn over the children because the button fills the whole component and would cover text
    // drawn in paint.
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
    // The request is remembered in started, so a sheet started while hidden begins to play once it
    // shows, and one hidden while playing resumes at the frame it had reached.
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
    // With a frame count of 0 the index goes straight back to 0.
    if (++frameIndex >= numFrames)
        frameIndex = 0;
}

void QXVAnimatedSpriteSheet::paint(juce::Graphics& g)
{
    const auto image = imageData != nullptr && imageDataSize > 0
                           ? QXVEmbeddedImages::get(imageData, imageDataSize)
                           : juce::Image();
    if (!image.isValid() || numFrames < 1 || downscale < 1)
    {
        // Clears the height of an earlier image, so the field never describes a strip that is not
        // drawn.
        frameHeight = 0;
        return;
    }
    // A strip of 64 by 640 with 10 frames has frames 64 high; at a downscale of 2 they are drawn
    // 32 by 32 in the centre, and frame 3 is read from row 192.
    frameHeight = image.getHeight() / numFrames;
    const int dw = image.getWidth() / downscale, dh = frameHeight / downscale;
    const int w = getWidth(), h = getHeight();
    g.drawImage(image, w / 2 - dw / 2, h / 2 - dh / 2, dw, dh, 0, frameHeight * frameIndex, image.getWidth(),
                frameHeight);
}
