#pragma once

#include <juce_graphics/juce_graphics.h>

// Shapes and fills that several button styles share. w and h are the
// button's width and height.
namespace QXVButtonStyleDrawing
{
// A linear gradient from colour a at p to colour b at q.
juce::ColourGradient gradient(juce::uint32 a, juce::Point<float> p, juce::uint32 b, juce::Point<float> q);

// The rounded rectangle half a pixel inside the bounds (width and height not below 0).
juce::Path insetRoundedRectangle(float w, float h, float corner);
// The pill of the row styles: x 0.5, y 0.5, width w - 1, height h - 1, corner h / 2 - 0.5.
juce::Path pill(float w, float h);

// 1 px strokes in a colour or along a gradient.
void stroke(juce::Graphics& g, const juce::Path& path, juce::Colour colour, float thickness = 1.0f);
void stroke(juce::Graphics& g, const juce::Path& path, const juce::ColourGradient& fill,
            float thickness = 1.0f);
void fill(juce::Graphics& g, const juce::Path& path, const juce::ColourGradient& fill);

// The body of the pill-inset-1 neumorphic styles (text and icon): its fill,
// outline and inner ellipse by state; the icon style's on state swaps the
// two violet gradients.
void paintRaisedPill(juce::Graphics& g, const juce::Path& outline, float w, float h, bool on,
                     bool highlighted, bool iconStyle);
// The rounded rectangle x 1, y 1, w - 2 by h - 2 (0 below a size of 3), corner h / 2.
juce::Path raisedPillOutline(float w, float h);

// The distortion view's tab with its curved outer shoulder (left or right).
juce::Path distortionTab(float w, float h, bool left);
// The centre x of the distortion tab's icon.
float distortionTabIconX(float w, bool left);

// The collaboration skin's body: the bounds inset by 0.5, corner
// min(cornerRadius, w / 2, h / 2).
juce::Path collaborationBody(float w, float h, float cornerRadius);
} // namespace QXVButtonStyleDrawing
