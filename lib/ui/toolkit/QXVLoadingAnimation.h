#pragma once

#include "constants/QXVToolkitColours.h"
#include "ui/toolkit/QXVBackdrop.h"
#include "ui/toolkit/QXVComponent.h"
#include "ui/toolkit/QXVTimer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

class QXVButton;

// A spinner of eight dots (mode 0) or a light sweeping along a thin line
// (mode 1), advanced by the frame interval on every frame while showing.
//
// Over a still background (setKeepsBackdrop) it is opaque and paints a copy
// of what lies beneath it (QXVBackdrop) under its dots: a frame then repaints
// its own small area and nothing of the views below it, while what lies
// above it still paints over it. Under a see-through, transformed or
// filtered parent it stays transparent. Its dots are then drawn from two
// pictures of the backdrop with every dot dim and every dot bright, each dot
// mixed between them by its colour's weight, kept per size and scale.
class QXVLoadingAnimation : public QXVComponent
{
public:
    static constexpr juce::uint32 brightColour = QXVPalette::loadingAnimation::bright;
    static constexpr juce::uint32 dimColour = QXVPalette::loadingAnimation::dim;

    explicit QXVLoadingAnimation(QXVProcessorInterface* processorInterface);
    ~QXVLoadingAnimation() override;

    void vBlankCallback(double timestampSeconds) override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override { followBackdrop(); }
    void parentHierarchyChanged() override { followBackdrop(); }
    void enablementChanged() override;

    // For an owner whose spinner lies over a background that does not change
    // while it spins. Off (the default) paints it transparent.
    void setKeepsBackdrop(bool keep);
    bool keepsBackdrop() const noexcept { return backdropWanted; }
    // Whether it paints over its copy of what lies beneath (and is opaque).
    bool hasBackdrop() const noexcept { return isOpaque() && backdrop.getImage().isValid(); }
    int getNumBackdropsTaken() const noexcept { return backdrop.getRenderCount(); }
    QXVBackdrop& getBackdrop() noexcept { return backdrop; }
    // How often the dim and bright pictures were drawn (tests).
    int getNumDotPicturesDrawn() const noexcept { return dotPicturesDrawn; }

    // The lead dot at the present phase, and a dot's colour (and its weight
    // between the dim and the bright colour).
    int getLeadDot() const noexcept;
    juce::Colour dotColour(int k) const noexcept;
    float dotWeight(int k) const noexcept;
    const juce::Rectangle<float>& getDotBounds(int k) const { return dotBounds[static_cast<size_t>(k)]; }

    float dotSize = 12.0f;
    float phaseMs = 0.0f;
    int mode = 0;

private:
    void paintAnimation(juce::Graphics& g);
    // Opaque over the backdrop only where it can be drawn as it stands.
    void followBackdrop();
    bool backdropUsable() const;
    // Dots from the dim and bright pictures; false where they cannot be used.
    bool paintDotsFromPictures(juce::Graphics& g);

    std::array<juce::Rectangle<float>, 8> dotBounds;
    QXVBackdrop backdrop{*this};
    bool backdropWanted = false;
    juce::Image dimPicture, brightPicture;
    std::array<juce::Rectangle<int>, 8> dotPixels; // each dot's pixels in the pictures
    int pictureScale = 0, pictureRenders = -1, dotPicturesDrawn = 0;
    float pictureDotSize = 0.0f;
    bool dotsApart = false;
};

// A button that shows the spinner and a loading text while the work its
// click started runs; the owner calls stopLoading when it has finished.
class QXVLoadingButton : public QXVComponent
{
public:
    explicit QXVLoadingButton(QXVProcessorInterface* processorInterface);
    ~QXVLoadingButton() override;

    void setText(const juce::String& buttonText, const juce::String& loadingText);
    // The click enters loading, then runs the function; an empty function
    // makes the click do nothing.
    void setOnClick(std::function<void()> onClick);
    void startLoading();
    void stopLoading();

    bool isLoadingNow() const noexcept { return isLoading; }
    QXVButton& getButton() noexcept { return *button; }
    QXVLoadingAnimation& getAnimation() noexcept { return *animation; }
    // Where paintOverChildren draws the loading text.
    juce::Rectangle<float> getLoadingTextArea() const;

    void paintOverChildren(juce::Graphics& g) override;
    void resized() override;

private:
    std::unique_ptr<QXVButton> button;
    std::unique_ptr<QXVLoadingAnimation> animation;
    juce::String buttonText;
    juce::String loadingText;
    bool isLoading = false;
};

// An embedded image strip (frames stacked vertically) played frame by frame
// on a timer. A frame count or downscale below 1, or an image that does not
// decode, draws nothing. The timer runs only while the sheet is showing.
class QXVAnimatedSpriteSheet : public juce::Component, private QXVTimer
{
public:
    QXVAnimatedSpriteSheet() : QXVTimer(this) {}
    ~QXVAnimatedSpriteSheet() override;

    // From frame 0 at framesPerSecond; stop returns to frame 0.
    void start();
    void stop();
    void advance();

    void paint(juce::Graphics& g) override;
    void visibilityChanged() override { followShowing(); }
    void parentHierarchyChanged() override { followShowing(); }

    bool isTicking() const noexcept { return isTimerRunning(); }

    const void* imageData = nullptr;
    int imageDataSize = 0;
    int frameHeight = 0;
    int framesPerSecond = 0;
    int frameIndex = 0;
    int numFrames = 0;
    int downscale = 2;

private:
    void timerCallback() override { advance(); }
    void followShowing();

    bool started = false;
};
