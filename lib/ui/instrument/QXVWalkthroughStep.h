#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

// One step of the guided walkthrough: the callout's texts and buttons, the
// step that follows, what runs on show and on each button, and where the
// callout points. A value type: the flow keeps copies in its step map.
struct QXVWalkthroughStep
{
    // A further highlighted area with its own rounded corners.
    struct Highlight
    {
        juce::Rectangle<float> area;
        float cornerSize = 8.0f;
        bool topLeft = true, topRight = true, bottomLeft = true, bottomRight = true;
    };

    // Sides of the highlight the callout sits on.
    enum Side
    {
        below = 0,
        above = 1,
        right = 2,
        left = 3
    };

    juce::String title;
    juce::String body; // "\n\n" parts paragraphs
    juce::String primaryButtonText{"Next"};
    juce::String secondaryButtonText{"Next"};
    bool showPrimaryButton = true;
    bool showSecondaryButton = false; // the two then share the callout's width
    bool showCloseButton = true;
    int nextStep = -1;                 // -1: nothing further
    std::function<void()> onShow;      // each time the step is shown, before the layout
    std::function<void()> onPrimary;   // before the walkthrough moves on
    std::function<void()> onSecondary; // likewise for the second button
    int headerKind = 0;                // 0: the title heads the callout; 1: the product logo does
    bool dimAll = false;               // the whole area dimmed evenly, no highlight
    int calloutWidth = 340;
    juce::Rectangle<float> blockedArea;   // inside the highlight, clicks still caught here
    juce::Rectangle<float> highlightArea; // the control pointed at; clicks inside reach it
    float highlightCornerSize = 8.0f;
    bool highlightTopLeft = true, highlightTopRight = true, highlightBottomLeft = true,
         highlightBottomRight = true;
    std::vector<Highlight> extraHighlights;
    float calloutGap = 60.0f;
    float calloutAnchor = 0.5f; // along the highlight's side: 0 start, 1 end
    int calloutSide = below;
};
