/*
 * Paints the layers of the linear sliders (grooves, thumbs and a level meter) and holds the fixed
 * layout of each slider look. The layers share one scheme: `area` is the track in the layer's own
 * coordinates, and the thumbs turn `proportion()` into a point along it, from left to right or
 * from bottom to top. Shadows go through a cached renderer, so a layer whose outline moves has to
 * mark that cache stale before it renders. The meter is a child laid over its track: a callback
 * per display refresh steps its state, and it repaints only when that state asks for it.
 */
#include "QXVSliderLooks.h"

#include "constants/QXVFonts.h"
#include "constants/QXVPalette.h"
#include "constants/QXVToolkitColours.h"
#include "graph/QXVProcessorNodeBase.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVLooks.h"

namespace
{
juce::Path roundedRectangle(juce::Rectangle<float> area, float corner)
{
    juce::Path path;
    path.addRoundedRectangle(area, corner);
    return path;
}

// Cuts position and size towards zero, each on its own, so the right and bottom edges can move in
// by more than the fraction of the edge itself: x 19.5 with width 155.8 ends at 175.3, but becomes
// 19 and 155, ending at 174.
juce::Rectangle<int> truncated(juce::Rectangle<float> r)
{
    return {static_cast<int>(r.getX()), static_cast<int>(r.getY()), static_cast<int>(r.getWidth()),
            static_cast<int>(r.getHeight())};
}
} // namespace

//==============================================================================
QXVSliderGrooveTrack::QXVSliderGrooveTrack(QXVParameterKnob& knob, const Look& l)
    : QXVKnobLayerBase(knob), look(l)
{
    // The style is loaded once here, so later paints can draw from the renderer's cached image.
    shadow.setStyle(look.shadowStyle);
}

// Unlike the cap thumb, this paint never compares outlines, so whatever changes `area` after the
// first render also has to mark the shadow stale.
void QXVSliderGrooveTrack::paint(juce::Graphics& g)
{
    if (look.dryText)
    {
        g.setFont(QXVFonts::inter10());
        g.setColour(QXVPalette::grey2);
        // The word is confined to the leftmost 26 pixels of the layer; the last argument lets text
        // that does not fit end in an ellipsis.
        g.drawText("Dry", juce::Rectangle<int>(0, 0, 26, getHeight()), juce::Justification::centredLeft,
                   true);
    }
    const auto groove = roundedRectangle(area, look.corner);
    // The order decides what stays visible: a shadow drawn first has the fill painted over its
    // inside, which suits one that falls outside the groove, while layers drawn inside the outline
    // need the fill beneath them.
    if (look.shadowFirst)
        shadow.render(g, getLocalBounds(), groove);
    g.setColour(juce::Colour(look.colour));
    g.fillPath(groove);
    if (!look.shadowFirst)
        shadow.render(g, getLocalBounds(), groove);
}

//==============================================================================
QXVSliderBarThumb::QXVSliderBarThumb(QXVParameterKnob& knob, bool isVertical, float cornerSize, bool whole)
    : QXVKnobLayerBase(knob), vertical(isVertical), wholePixels(whole), corner(cornerSize)
{
}

// Draws a 6 pixel bar with a 2 pixel core across the track, centred on the value. The point used
// is kept in `lastPosition`: an x for a horizontal bar, a y for a vertical one.
void QXVSliderBarThumb::paint(juce::Graphics& g)
{
    const float p = proportion();
    // The clip below must not outlast this paint; the saved state restores the old one on each
    // return path.
    const juce::Graphics::ScopedSaveState saved(g);
    // At either end half of the bar lies beyond the track: at proportion 0 it spans 3 pixels to
    // both sides of the left edge. The clip cuts that half off and follows the rounded corners.
    g.reduceClipRegion(roundedRectangle(area, corner));
    if (!vertical)
    {
        float x = area.getX() + p * area.getWidth();
        if (wholePixels)
        {
            // Rounding the centre first keeps bar and core on whole pixels and aligned: an x of
            // 40.6 gives 41, a bar from 38 to 44 and a core from 40 to 42. `lastPosition` keeps
            // the rounded value, so it matches what was drawn.
            const int xi = juce::roundToInt(x);
            lastPosition = static_cast<float>(xi);
            const int y = static_cast<int>(area.getY()), h = static_cast<int>(area.getHeight());
            g.setColour(QXVPalette::grey5);
            g.fillRect(xi - 3, y, 6, h);
            g.setColour(QXVPalette::grey4);
            g.fillRect(xi - 1, y, 2, h);
            return;
        }
        lastPosition = x;
        g.setColour(QXVPalette::grey5);
        g.fillRect(juce::Rectangle<float>(x - 3.0f, area.getY(), 6.0f, area.getHeight()));
        g.setColour(QXVPalette::grey4);
        g.fillRect(juce::Rectangle<float>(x - 1.0f, area.getY(), 2.0f, area.getHeight()));
        return;
    }
    // Screen y grows downwards, so the value is measured up from the bottom edge: with y 0, height
    // 100 and proportion 0.25 the bar is centred on 75. `wholePixels` has no effect on this path,
    // and the two greys are swapped against the horizontal bar.
    const float y = area.getY() + area.getHeight() - p * area.getHeight();
    lastPosition = y;
    g.setColour(QXVPalette::grey4);
    g.fillRect(juce::Rectangle<float>(area.getX(), y - 3.0f, area.getWidth(), 6.0f));
    g.setColour(QXVPalette::grey5);
    g.fillRect(juce::Rectangle<float>(area.getX(), y - 1.0f, area.getWidth(), 2.0f));
}

void QXVSliderHorizontalDryWetThumb::paint(juce::Graphics& g)
{
    const float x = area.getX() + proportion() * area.getWidth();
    g.setColour(QXVPalette::grey1);
    // The 4 by 18 pill is centred on the value and on the middle of the track. Nothing clips it to
    // `area`, so at both ends it reaches 2 pixels past the track.
    g.fillRoundedRectangle(x - 2.0f, area.getY() + area.getHeight() / 2.0f - 9.0f, 4.0f, 18.0f, 2.0f);
}

//==============================================================================
QXVSliderCapThumb::QXVSliderCapThumb(QXVParameterKnob& knob, const Look& l) : QXVKnobLayerBase(knob), look(l)
{
    shadow.setStyle(QXVShadowLook::ElevationBlack1);
}

// The cap follows the value horizontally only; its top is fixed at the layer's upper edge,
// whatever the y of `area`.
void QXVSliderCapThumb::paint(juce::Graphics& g)
{
    const float x = area.getX() + proportion() * area.getWidth();
    const auto cap = roundedRectangle({x - look.capWidth / 2.0f, 0.0f, look.capWidth, look.capHeight}, 4.0f);
    // The outline moves with the value, and a cache still marked valid would draw the shadow at
    // the old place. Comparing with the last rendered outline limits the blur to real moves; a
    // repaint at the same value reuses the image.
    if (!QXVShadowRenderer::outlinesEqual(cap, shadow.getLastOutline()))
        shadow.markStale();
    shadow.render(g, getLocalBounds(), cap);
    g.setColour(QXVPalette::grey5);
    g.fillPath(cap);
    g.setColour(QXVPalette::grey8);
    g.fillRect(juce::Rectangle<float>(x - look.stripeWidth / 2.0f, 0.0f, look.stripeWidth, look.capHeight));
    // Four dots in a column, gathered in one path and filled together. `dotOffset` leads to the
    // left edge of the dots, not their centre; a first dot at 4 with a step of 3 would put the
    // tops at 4, 7, 10 and 13.
    juce::Path grip;
    for (int i = 0; i < 4; ++i)
        grip.addEllipse(x - look.dotOffset, look.firstDot + look.dotStep * static_cast<float>(i),
                        look.dotDiameter, look.dotDiameter);
    g.setColour(QXVPalette::grey5);
    g.fillPath(grip);
}

//==============================================================================
QXVSliderMeter::QXVSliderMeter(QXVKnobLayerBase& trackLayer)
    : QXVComponent(trackLayer.owner.getProcessorInterface()), state(this), layer(trackLayer)
{
    // The meter covers the whole track, so it has to let the mouse through or it would take the
    // clicks meant for what lies beneath.
    setInterceptsMouseClicks(false, false);
    setCallVBlankCallback(true);
}

QXVSliderMeter::~QXVSliderMeter()
{
    // Switched off before the members go, because the callback works on `state` and `layer`.
    setCallVBlankCallback(false);
}

void QXVSliderMeter::resized()
{
    // A square meter counts as vertical. The bars and clip marks in `paint` follow this flag, not
    // the look chosen for the track.
    horizontal = getWidth() > getHeight();
}

void QXVSliderMeter::vBlankCallback(double)
{
    const bool shown = isShownInWindow(*this);
    step(shown);
    if (!shown)
        showing.update(); // a parent hid without telling: rest until shown
}

// Advances the meter by one tick. The parameter hides the member `showing` that `vBlankCallback`
// updates, so in here the name means only the flag passed in.
void QXVSliderMeter::step(bool showing)
{
    if (!showing)
    {
        // While hidden, the state is reset only if no repaint is pending. A pending flag stays up
        // until a shown tick repaints and clears it.
        if (!state.needsRepaint)
            state.reset();
        return;
    }
    // The module's node may not exist yet when the meter is built, so the lookup is tried again on
    // each shown tick while `state.node` is null. A missing parameter, processor, graph or node
    // just leaves it for the next tick.
    if (state.node == nullptr)
    {
        const auto* p = layer.owner.getBoundParameter();
        auto* processor = layer.owner.getProcessorInterface();
        auto* graph = processor != nullptr ? processor->getAudioGraphManager() : nullptr;
        if (p != nullptr && graph != nullptr)
            if (auto* node = graph->getNode(p->getModuleNumber()))
            {
                state.setMeterSources(node, "OUTPUT_AMP_LEFT", "OUTPUT_AMP_RIGHT");
                const auto& range = p->getActiveRange();
                // The scale always ends at 0 and reaches down by the length of the parameter's
                // range: -60 to 0 gives a floor of -60, and -60 to 6 gives -66. A range whose
                // start lies above its end gets floor 0, so the span is zero and `paint` draws no
                // bars.
                const float b = range.start - range.end;
                if (b != state.minDb || state.maxDb != 0.0f)
                {
                    state.minDb = b > 0.0f ? 0.0f : b;
                    state.maxDb = 0.0f;
                    state.clipThreshold = 1.0f;
                    state.reset();
                    // Set after the reset, so both channels start from the floor of the new scale
                    // whatever the reset put there.
                    const float level = b > 0.0f ? 0.0f : b;
                    state.levelDb = {level, level};
                    state.slowLevelDb = {level, level};
                }
            }
    }
    state.update();
    // An unchanged meter costs no paint. The flag is cleared here rather than in `paint`, so one
    // change asks for one repaint.
    if (state.needsRepaint)
    {
        repaint();
        state.needsRepaint = false;
    }
}

void QXVSliderMeter::paint(juce::Graphics& g)
{
    ++paintCount;
    // The negated test below also catches NaN, and it has to come before `bar` divides by the
    // span.
    const float span = state.maxDb - state.minDb;
    // A range that does not rise draws empty bars.
    if (!(span > 0.0f))
        return;
    // Maps a level to the filled part of a bar, held between empty and full. With a scale of -60
    // to 0, a level of -15 gives 0.75: a horizontal bar fills three quarters from the left, a
    // vertical one starts a quarter down and reaches the bottom.
    const auto bar = [this, span](juce::Rectangle<float> r, float level)
    {
        const float a = juce::jlimit(0.0f, 1.0f, (level - state.minDb) / span);
        return horizontal ? juce::Rectangle<float>(r.getX(), r.getY(), juce::jmax(a * r.getWidth(), 0.0f),
                                                   r.getHeight())
                          : juce::Rectangle<float>(r.getX(), r.getY() + r.getHeight() * (1.0f - a),
                                                   r.getWidth(), a * r.getHeight());
    };
    const juce::Colour violet(QXVPalette::sliderLook::accent);
    // The slow levels go first at 60 percent opacity (0x99 of 255), and the current levels are
    // painted over them, so the paler colour stands out only where the slow level is ahead. One
    // channel ahead is enough to draw both.
    if (state.slowLevelDb[0] > state.levelDb[0] || state.slowLevelDb[1] > state.levelDb[1])
    {
        g.setColour(violet.withAlpha(static_cast<juce::uint8>(0x99)));
        g.fillRect(bar(leftBar, state.slowLevelDb[0]));
        g.fillRect(bar(rightBar, state.slowLevelDb[1]));
    }
    g.setColour(violet);
    g.fillRect(bar(leftBar, state.levelDb[0]));
    g.fillRect(bar(rightBar, state.levelDb[1]));
    for (size_t i = 0; i < 2; ++i)
    {
        const float c = state.clipAlpha[i];
        if (c <= 0.0f)
            continue;
        const auto& r = i == 0 ? leftBar : rightBar;
        // Full strength is capped before the cast, since a value above 255 would wrap in eight
        // bits; 0.4 becomes 102.
        const auto alpha = static_cast<juce::uint8>(c >= 1.0f ? 255 : juce::roundToInt(c * 255.0f));
        g.setColour(QXVPalette::red1.withAlpha(alpha));
        // The clip mark is a 2 pixel strip at the loud end of the bar: the right edge when
        // horizontal, the top when vertical.
        g.fillRect(horizontal ? juce::Rectangle<float>(r.getRight() - 2.0f, r.getY(), 2.0f, r.getHeight())
                              : juce::Rectangle<float>(r.getX(), r.getY(), r.getWidth(), 2.0f));
    }
}

//==============================================================================
QXVSliderMeterTrack::QXVSliderMeterTrack(QXVParameterKnob& knob, bool horizontal)
    : QXVKnobLayerBase(knob), horizontalLook(horizontal)
{
    meter = std::make_unique<QXVSliderMeter>(*this);
    addAndMakeVisible(*meter);
}

QXVSliderMeterTrack::~QXVSliderMeterTrack()
{
    // The meter holds a reference to this track and reads its owner through it, so it is destroyed
    // first, while the track is still whole.
    meter.reset();
}

void QXVSliderMeterTrack::resized()
{
    // Equal bounds give meter and track the same coordinates, which keeps the bars over the wells.
    meter->setBounds(getLocalBounds());
}

// Paints only the empty wells; the meter is a child component, so its bars land on top.
void QXVSliderMeterTrack::paint(juce::Graphics& g)
{
    if (!horizontalLook)
    {
        g.setColour(QXVPalette::grey8);
        g.fillRect(leftWell);
        g.fillRect(rightWell);
        return;
    }
    const auto a = truncated(area);
    g.setColour(wellColour);
    g.fillRect(a.getX(), a.getY(), a.getWidth(), 5);
    // The lower strip is placed from the untruncated edge, so the fractions of y and height add up
    // before the cut: y 0.6 with height 29.6 gives 25, where the truncated parts would give 24.
    g.fillRect(a.getX(), static_cast<int>(area.getY() + area.getHeight() - 5.0f), a.getWidth(), 5);
}

//==============================================================================
QXVSliderMeterTabThumb::QXVSliderMeterTabThumb(QXVParameterKnob& knob, bool horizontal)
    : QXVKnobLayerBase(knob), horizontalLook(horizontal)
{
}

// Draws a pair of small tabs on opposite edges of the track, both at the value, leaving the meter
// visible between them.
void QXVSliderMeterTabThumb::paint(juce::Graphics& g)
{
    const float p = proportion();
    const juce::Colour dark(QXVPalette::sliderLook::thumbDark), light(QXVPalette::sliderLook::thumbLight),
        outline(QXVPalette::sliderLook::thumbOutline);
    // The four flags pick the rounded corners, in use the two on the outer side. `reversed` swaps
    // the gradient's ends, so the second tab mirrors the first and both are dark on the outside.
    const auto tab = [&g, &dark, &light, &outline](juce::Rectangle<float> r, bool tl, bool tr, bool bl,
                                                   bool br, juce::Point<float> from, juce::Point<float> to,
                                                   bool reversed)
    {
        juce::Path path;
        path.addRoundedRectangle(r.getX(), r.getY(), r.getWidth(), r.getHeight(), 2.0f, 2.0f, tl, tr, bl, br);
        g.setGradientFill(
            juce::ColourGradient(reversed ? light : dark, from, reversed ? dark : light, to, false));
        g.fillPath(path);
        g.setColour(outline);
        g.strokePath(path, juce::PathStrokeType(1.0f));
    };
    if (!horizontalLook)
    {
        // The tab is 4 pixels high and its 1 pixel outline adds half a pixel on each side, so 2.5
        // centres the full 5 on the value. With y 0, height 155 and proportion 0.5, t is 75 and
        // the outline covers 75 to 80 around 77.5; the 0.5 added below puts the stroke on whole
        // pixels whenever t is whole.
        const float t = area.getY() + area.getHeight() - p * area.getHeight() - 2.5f;
        const juce::Rectangle<float> left(area.getX() + 0.5f, t + 0.5f, 6.0f, 4.0f);
        tab(left, true, false, true, false, left.getTopLeft(), left.getTopLeft().translated(6.0f, 0.0f),
            false);
        // The offset is fixed rather than taken from the width: with its outline the tab ends 26
        // pixels from the left of `area`, so it meets the right edge only when the area is 26
        // wide.
        const juce::Rectangle<float> right(area.getX() + 19.5f, t + 0.5f, 6.0f, 4.0f);
        tab(right, false, true, false, true, right.getTopLeft(), right.getTopLeft().translated(6.0f, 0.0f),
            true);
        return;
    }
    const float t = area.getX() + p * area.getWidth() - 2.5f;
    const juce::Rectangle<float> top(t + 0.5f, area.getY() + 0.5f, 4.0f, 6.0f);
    tab(top, true, true, false, false, top.getTopLeft(), top.getBottomRight(), false);
    // This one does follow the size: 6.5 up from the bottom leaves the tab's height plus half an
    // outline, so the stroke ends exactly on the edge.
    const juce::Rectangle<float> bottom(t + 0.5f, area.getY() + area.getHeight() - 6.5f, 4.0f, 6.0f);
    tab(bottom, false, false, true, true, bottom.getTopLeft(), bottom.getBottomRight(), true);
}

//==============================================================================
QXVSliderLayerGroup::QXVSliderLayerGroup(const Layout& l) : layout(l) {}

// Each layer is optional and checked for null. The track is repainted too only when there is a
// second set of lines.
void QXVSliderLayerGroup::repaintModulationLayer()
{
    if (secondLines != nullptr && track != nullptr)
        track->repaint();
    if (lines != nullptr)
        lines->repaint();
    if (secondLines != nullptr)
        secondLines->repaint();
}

juce::Font QXVSliderLayerGroup::getLabelFont() const
{
    return layout.smallFont ? QXVFonts::inter8() : QXVFonts::inter10();
}

// Gives the fixed geometry of a look. Each layout is a function static, built on the first request
// for that look, so the returned reference stays valid while the program runs. The values are
// positional: neighbouring rectangles or numbers can be swapped without a compile error, so keep
// the order of `Layout`. In each entry the second rectangle lies inside the first.
const QXVSliderLayerGroup::Layout& QXVSliderLayerGroup::layoutOf(QXVKnobLook::Look look)
{
    using S = juce::Slider;
    using J = juce::Justification;
    switch (look)
    {
    case QXVKnobLook::HorizontalSmall:
    {
        static const Layout layout{S::LinearHorizontal,
                                   {0, 0, 115, 46},
                                   {0, 4, 115, 20},
                                   {4, 24, 15, 15},
                                   {96, 24, 15, 15},
                                   true,
                                   0.7f,
                                   20,
                                   false,
                                   J::centredBottom,
                                   0};
        return layout;
    }
    case QXVKnobLook::VerticalSmall:
    {
        static const Layout layout{S::LinearVertical,
                                   {0, 0, 34, 92},
                                   {0, 6, 34, 72},
                                   {1, 8, 12, 12},
                                   {1, 20, 12, 12},
                                   true,
                                   0.9f,
                                   0,
                                   false,
                                   J::centredBottom,
                                   0};
        return layout;
    }
    case QXVKnobLook::VerticalMini:
    {
        static const Layout layout{S::LinearVertical,
                                   {0, 0, 40, 64},
                                   {0, 0, 40, 44},
                                   {1, 1, 12, 12},
                                   {1, 13, 12, 12},
                                   true,
                                   1.0f,
                                   0,
                                   false,
                                   J::centredBottom,
                                   0};
        return layout;
    }
    case QXVKnobLook::HorizontalLarge:
    {
        static const Layout layout{S::LinearHorizontal,
                                   {0, 0, 189, 48},
                                   {0, 4, 189, 26},
                                   {6, 31, 15, 15},
                                   {24, 31, 15, 15},
                                   true,
                                   0.5f,
                                   31,
                                   false,
                                   J::centredBottom,
                                   0};
        return layout;
    }
    case QXVKnobLook::HorizontalMeterLarge:
    {
        static const Layout layout{S::LinearHorizontal,
                                   {0, 0, 180, 30},
                                   {19, 0, 156, 30},
                                   {1, 1, 15, 15},
                                   {1, 16, 15, 15},
                                   false,
                                   1.0f,
                                   224,
                                   false,
                                   J::centredBottom,
                                   0};
        return layout;
    }
    case QXVKnobLook::VerticalMeterLarge:
    {
        static const Layout layout{S::LinearVertical,
                                   {0, 0, 40, 176},
                                   {5, 0, 30, 156},
                                   {0, 161, 15, 15},
                                   {21, 160, 17, 17},
                                   false,
                                   1.0f,
                                   224,
                                   false,
                                   J::centredBottom,
                                   0};
        return layout;
    }
    case QXVKnobLook::HorizontalTiny:
    {
        static const Layout layout{S::LinearHorizontal,
                                   {0, 0, 130, 22},
                                   {37, 0, 93, 10},
                                   {16, 4, 15, 15},
                                   {0, 4, 15, 15},
                                   true,
                                   0.7f,
                                   10,
                                   true,
                                   J::centred,
                                   1};
        return layout;
    }
    case QXVKnobLook::HorizontalDryWet:
    {
        static const Layout layout{S::LinearHorizontal,
                                   {0, 0, 317, 20},
                                   {38, 0, 239, 20},
                                   {17, 3, 15, 15},
                                   {0, 3, 15, 15},
                                   true,
                                   0.8f,
                                   0,
                                   false,
                                   J::centredLeft,
                                   0};
        return layout;
    }
    case QXVKnobLook::HorizontalGlide:
    {
        static const Layout layout{S::LinearHorizontal,
                                   {0, 0, 117, 22},
                                   {22, 0, 73, 10},
                                   {0, 4, 15, 15},
                                   {102, 4, 15, 15},
                                   true,
                                   0.7f,
                                   10,
                                   true,
                                   J::centred,
                                   1};
        return layout;
    }
    // Naming these looks instead of using a default lets compilers that check enum switches warn
    // when a new look has no case.
    case QXVKnobLook::MacroSmall:
    case QXVKnobLook::MacroLarge:
    case QXVKnobLook::MacroMini:
    case QXVKnobLook::Gear:
    case QXVKnobLook::LightSteelMini:
    case QXVKnobLook::DarkSteelMini:
        break; // the rotary looks have no slider layout
    }
    // Rotary looks and values outside the enum get the small horizontal layout. The call goes one
    // level deep, because that look returns from its own case; removing that case would make it
    // recurse without end.
    return layoutOf(QXVKnobLook::HorizontalSmall);
}
