#include "QXVButtonStyleDrawing.h"

namespace QXVButtonStyleDrawing
{
juce::ColourGradient gradient(juce::uint32 a, juce::Point<float> p, juce::uint32 b, juce::Point<float> q)
{
    return juce::ColourGradient(juce::Colour(a), p, juce::Colour(b), q, false);
}

juce::Path insetRoundedRectangle(float w, float h, float corner)
{
    juce::Path path;
    path.addRoundedRectangle(0.5f, 0.5f, juce::jmax(w - 1.0f, 0.0f), juce::jmax(h - 1.0f, 0.0f), corner);
    return path;
}

juce::Path pill(float w, float h)
{
    juce::Path path;
    const float ph = h <= 1.0f ? 0.0f : h - 1.0f;
    path.addRoundedRectangle(0.5f, 0.5f, juce::jmax(w - 1.0f, 0.0f), ph, juce::jmax(0.0f, h / 2.0f - 0.5f));
    return path;
}

void stroke(juce::Graphics& g, const juce::Path& path, juce::Colour colour, float thickness)
{
    g.setColour(colour);
    g.strokePath(path, juce::PathStrokeType(thickness));
}

void stroke(juce::Graphics& g, const juce::Path& path, const juce::ColourGradient& fillGradient,
            float thickness)
{
    g.setGradientFill(fillGradient);
    g.strokePath(path, juce::PathStrokeType(thickness));
}

void fill(juce::Graphics& g, const juce::Path& path, const juce::ColourGradient& fillGradient)
{
    g.setGradientFill(fillGradient);
    g.fillPath(path);
}

juce::Path raisedPillOutline(float w, float h)
{
    juce::Path path;
    const float pw = w < 3.0f ? 0.0f : w - 2.0f, ph = h < 3.0f ? 0.0f : h - 2.0f;
    path.addRoundedRectangle(1.0f, 1.0f, pw, ph, h / 2.0f);
    return path;
}

void paintRaisedPill(juce::Graphics& g, const juce::Path& outline, float w, float h, bool on,
                     bool highlighted, bool iconStyle)
{
    constexpr juce::uint32 grey = 0xff434c5a, violet = 0xff8d7aff, deepViolet = 0xff541daa, blue = 0xff665cea,
                           white = 0xfff2f2f5;
    const juce::Point<float> from(0.0f, 0.0f), to(w, h);
    if (!on)
    {
        g.setColour(juce::Colour(grey));
        g.fillPath(outline);
        if (highlighted)
            stroke(g, outline, juce::Colour(violet));
        return;
    }
    const auto violetToDeep = gradient(violet, from, deepViolet, to);
    const auto blueToViolet = gradient(blue, from, violet, to);
    if (highlighted)
    {
        g.setColour(juce::Colour(white));
        g.fillPath(outline);
    }
    else
    {
        fill(g, outline, iconStyle ? violetToDeep : blueToViolet);
    }
    juce::Path inner;
    inner.addEllipse(2.0f, 2.0f, juce::jmax(w - 4.0f, 0.0f), juce::jmax(h - 4.0f, 0.0f));
    fill(g, inner, iconStyle && !highlighted ? blueToViolet : violetToDeep);
}

juce::Path distortionTab(float w, float h, bool left)
{
    const float e = w < 3.0f ? 0.0f : w - 2.0f;
    const float b = h < 3.0f ? 1.0f : h - 1.0f;
    juce::Path path;
    if (left)
    {
        path.startNewSubPath(1.0f, b);
        path.quadraticTo(0.15f * e + 1.0f, -2.0f, 0.4f * e + 1.0f, 1.0f);
        path.lineTo(e + 1.0f, 1.0f);
        path.lineTo(e + 1.0f, b);
    }
    else
    {
        path.startNewSubPath(e + 1.0f, b);
        path.quadraticTo(0.85f * e + 1.0f, -2.0f, 0.6f * e + 1.0f, 1.0f);
        path.lineTo(1.0f, 1.0f);
        path.lineTo(1.0f, b);
    }
    path.closeSubPath();
    return path;
}

float distortionTabIconX(float w, bool left)
{
    const float e = w < 3.0f ? 0.0f : w - 2.0f;
    return (left ? 0.6f : 0.4f) * e + 1.0f;
}

juce::Path collaborationBody(float w, float h, float cornerRadius)
{
    juce::Path path;
    path.addRoundedRectangle(0.5f, 0.5f, juce::jmax(0.0f, w - 1.0f), juce::jmax(0.0f, h - 1.0f),
                             juce::jmin(cornerRadius, w / 2.0f, h / 2.0f));
    return path;
}
} // namespace QXVButtonStyleDrawing
