/*
 * Draws the two live pictures of the chorus panel: one marker per voice and channel, and the
 * response curves of the filter pair. Both are driven by the frame callback and read the node
 * through a display feed, which takes the node's snapshot or a state built from its settings. The
 * voice display repaints on each shown frame and polls inside paint; the filter picture polls in
 * step and repaints only after rebuilding its paths. The owner has to set node before either has
 * anything to show.
 */
#include "ui/effects/QXVTarvoChorusDisplays.h"

#include "constants/QXVPalette.h"
#include "ui/modulation/QXVDisplayFillGradient.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Null and unprepared give the same answer, so callers need one test before touching the node. The
// acquire load keeps later reads of the node from moving ahead of the flag.
bool nodePrepared(const QXVTarvoChorusNode* node) noexcept
{
    return node != nullptr && node->prepared.load(std::memory_order_acquire);
}
} // namespace

QXVTarvoChorusDisplay::QXVTarvoChorusDisplay(QXVProcessorInterface* p) : QXVComponent(p)
{
    setInterceptsMouseClicks(false, false);
    clipOutline.setUsingNonZeroWinding(true);
}

QXVTarvoChorusDisplay::~QXVTarvoChorusDisplay()
{
    // The frame callback is turned off while the members it works with still exist.
    setCallVBlankCallback(false);
}

// Maps delays from 0.002 s to maximumDelay linearly, starting 7 px from the left. At depth 1, k is
// 1 and the longest delay lands 7 px from the right edge; at depth 0.5 or less, k is 2 and the
// scale is stretched. With w 457, a maximum of 0.022 and d 0.012, depth 1 gives 7 + 443 / 2 =
// 228.5 and depth 0.5 gives 7 + 893 / 2 = 453.5.
float QXVTarvoChorusDisplay::voiceX(float d, float w, float maximumDelay, float depth) noexcept
{
    const float k = depth > 0.5f ? 3.0f - 2.0f * depth : 2.0f;
    const float range = maximumDelay - 0.002f;
    // The negated comparison also catches a NaN range, besides one too small to divide by.
    if (!(std::abs(range) > 1.0e-9f))
        return 7.0f;
    return 7.0f + (d - 0.002f) * ((w - 7.0f) * k - 7.0f) / range;
}

// More voices get fainter trails: 7 voices give 0.25 / sqrt(4) = 0.125. Counts below two keep the
// full 0.25.
float QXVTarvoChorusDisplay::trailAlphaFor(int n) noexcept
{
    if (n < 2)
        return 0.25f;
    return 0.25f / std::sqrt((static_cast<float>(n) + 1.0f) * 0.5f);
}

juce::Colour QXVTarvoChorusDisplay::voiceColour(int i, int n, int mode) const
{
    // The position runs up and back down over the voices, so the last voice's colour is close to
    // the first's. Of 8 voices, voice 4 sits at 1, and voices 2 and 6 both at 0.5.
    float p = n > 0 ? 2.0f * static_cast<float>(i) / static_cast<float>(n) : 0.0f;
    if (p > 1.0f)
        p = 2.0f - p;
    // Only the colour stops count here, not the gradient's end points; resized must have set them
    // first.
    return (mode == 1 ? smoothGradient : glassGradient).getColourAtPosition(static_cast<double>(p));
}

void QXVTarvoChorusDisplay::resized()
{
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    clipOutline.clear();
    // Only the two left corners are rounded.
    clipOutline.addRoundedRectangle(0.0f, 0.0f, w, h, 7.0f, 7.0f, true, false, true, false);
    smoothGradient = juce::ColourGradient(QXVPalette::violet2, 0.0f, 0.0f, QXVPalette::blue2, w, 0.0f, false);
    glassGradient = juce::ColourGradient(QXVPalette::cyan1, w, 0.0f, QXVPalette::blue2, 0.0f, 0.0f, false);
}

void QXVTarvoChorusDisplay::vBlankCallback(double)
{
    if (isShownInWindow(*this))
        repaint();
}

void QXVTarvoChorusDisplay::paint(juce::Graphics& g)
{
    // Reset before the early returns, so a frame without voices reports zero.
    drawnVoices = 0;
    if (!nodePrepared(node))
        return;
    displayFeed.poll(node->getViewSnapshot(), node->getSettingsStamp(),
                     [this](QXVTarvoChorusNode::ViewState& s) { return node->buildViewFromSettings(s); });
    if (!displayFeed.hasRecord())
        return;
    state = displayFeed.get();
    ++paints;
    // The clamp keeps the indices below inside the delay array, where voice i has its left delay
    // at 2i and its right one at 2i + 1.
    const int n = std::clamp(state.voiceCount, 0, QXVTarvoChorus::maxVoices);
    trailAlpha = trailAlphaFor(n);
    // One clip for the whole frame: every voice is drawn inside the same outline.
    juce::Graphics::ScopedSaveState saved(g);
    g.reduceClipRegion(clipOutline);
    for (int i = 0; i < n; ++i)
    {
        _drawVoice(g, state.voiceDelays[static_cast<size_t>(2 * i)], 0, i);
        _drawVoice(g, state.voiceDelays[static_cast<size_t>(2 * i + 1)], 1, i);
    }
}

void QXVTarvoChorusDisplay::_drawVoice(juce::Graphics& g, float d, int lane, int i)
{
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    const float h2 = h * 0.5f;
    const float y0 = lane == 0 ? 7.0f : h2 + 7.0f;
    const float laneHeight = h2 - 14.0f;
    const float x = voiceX(d, w, state.maximumDelay, state.depth);
    if (!std::isfinite(x) || laneHeight <= 0.0f)
        return;
    const auto colour =
        voiceColour(i, std::clamp(state.voiceCount, 1, QXVTarvoChorus::maxVoices), state.mode);
    const float f = state.feedback;
    // The trail grows from 2 px to half the width: at w 457, feedback 0.5 gives 0.5 * 226.5 + 2 =
    // 115.25 px. Zero, negative or NaN feedback draws none.
    if (f > 0.0f)
    {
        const float length = f * (w * 0.5f - 2.0f) + 2.0f;
        const auto alpha = static_cast<juce::uint8>(trailAlpha <= 0.0f   ? 0
                                                    : trailAlpha >= 1.0f ? 255
                                                                         : std::lround(trailAlpha * 255.0f));
        g.setGradientFill(juce::ColourGradient(colour.withAlpha(alpha), x - 1.0f, y0,
                                               colour.withAlpha(static_cast<juce::uint8>(0)),
                                               x - 1.0f + length, y0, false));
        g.fillRoundedRectangle(x - 2.0f, y0, length, laneHeight, trailCornerSize);
    }
    // The marker comes after the trail, so its full colour stays on top.
    g.setColour(colour);
    g.fillRoundedRectangle(x - 1.0f, y0, 2.0f, laneHeight, trailCornerSize);
    ++drawnVoices;
}

//==============================================================================
QXVTarvoChorusFilterGraphic::QXVTarvoChorusFilterGraphic(QXVProcessorInterface* p) : QXVComponent(p)
{
    setInterceptsMouseClicks(false, false);
}

QXVTarvoChorusFilterGraphic::~QXVTarvoChorusFilterGraphic()
{
    setCallVBlankCallback(false);
}

float QXVTarvoChorusFilterGraphic::magnitudeToY(float v, float h) noexcept
{
    // With -100 as the first argument, std::max also returns -100 for a NaN.
    const float db = std::max(-100.0f, QXVTarvoChorusNode::curveDecibels(v));
    const float t = db + 12.0f;
    // The 48 dB span is clamped at both ends. At h 77, -6 dB gives t = 6, u = 30 and y = 77 -
    // 48.125 = 28.875.
    const float u = t < -24.0f ? 0.0f : std::min(24.0f, t) + 24.0f;
    return h - h * u / 48.0f;
}

void QXVTarvoChorusFilterGraphic::resized()
{
    const int w = getWidth(), h = getHeight();
    outline.clear();
    outline.addRoundedRectangle(1.0f, 1.0f, static_cast<float>(std::max(0, w - 2)),
                                static_cast<float>(std::max(0, h - 2)), 15.0f);
    getShadow().setShadowPath(outline);
    if (static_cast<size_t>(std::max(0, w)) != frequencies.size())
    {
        frequencies.assign(static_cast<size_t>(std::max(0, w)), 0.0f);
        magnitudes.assign(frequencies.size(), 0.0f);
        for (int i = 0; i < w; ++i)
        {
            const double t = w > 1 ? static_cast<double>(i) / static_cast<double>(w - 1) : 0.0;
            // This equals 20 * 1000^t, an even spread per octave: t = 0.5 gives about 632 Hz.
            frequencies[static_cast<size_t>(i)] =
                static_cast<float>((std::pow(1000.0, t) - 1.0) / 999.0 * 19980.0 + 20.0);
        }
        bandCurve.clear(); // a new width draws anew
    }
}

void QXVTarvoChorusFilterGraphic::vBlankCallback(double)
{
    if (isShownInWindow(*this))
        step();
}

void QXVTarvoChorusFilterGraphic::step()
{
    if (!nodePrepared(node))
        return;
    // All three taken (no short cut), before the recompute reads the state.
    const bool bypassChanged = node->takeFilterBypassChanged();
    const bool lowChanged = node->takeLowpassChanged();
    const bool highChanged = node->takeHighpassChanged();
    if (afterFlagsTaken)
        afterFlagsTaken();
    displayFeed.poll(node->getViewSnapshot(), node->getSettingsStamp(),
                     [this](QXVTarvoChorusNode::ViewState& s) { return node->buildViewFromSettings(s); });
    const bool filtersMoved = displayFeed.hasRecord() && !sameFilters(displayFeed.get(), drawn);
    // An empty curve forces a rebuild even when nothing changed, which covers the first frame and
    // a new width.
    if (!(bypassChanged || lowChanged || highChanged || filtersMoved) && !bandCurve.isEmpty())
        return;
    recompute();
    repaint();
}

bool QXVTarvoChorusFilterGraphic::sameFilters(const QXVTarvoChorusNode::ViewState& a,
                                              const QXVTarvoChorusNode::ViewState& b) noexcept
{
    // Responses are compared as bytes, so identical bits count as unchanged even if they hold a
    // NaN.
    return a.filterBypass == b.filterBypass &&
           std::memcmp(&a.lowpass, &b.lowpass, sizeof(QXVIIRResponse)) == 0 &&
           std::memcmp(&a.highpass, &b.highpass, sizeof(QXVIIRResponse)) == 0;
}

void QXVTarvoChorusFilterGraphic::recompute()
{
    // step has already polled; this serves a direct call before the first record, which needs node
    // to be set.
    if (!displayFeed.hasRecord())
        displayFeed.poll(node->getViewSnapshot(), node->getSettingsStamp(),
                         [this](QXVTarvoChorusNode::ViewState& s) { return node->buildViewFromSettings(s); });
    if (!displayFeed.hasRecord())
        return;
    const auto& state = displayFeed.get();
    drawn = state;
    ++recomputes;
    const int count = static_cast<int>(frequencies.size());
    QXVTarvoChorusNode::filterMagnitudes(state, frequencies.data(), magnitudes.data(), count);
    const float h = static_cast<float>(getHeight());
    bandCurve.clear();
    restCurve.clear();
    // Both paths start left of the visible area, so the rise from the bottom edge is clipped away.
    bandCurve.startNewSubPath(-5.0f, h);
    restCurve.startNewSubPath(-5.0f, h);
    for (int i = 0; i < std::min(count, getWidth()); ++i)
    {
        const float m = magnitudes[static_cast<size_t>(i)];
        bandCurve.lineTo(static_cast<float>(i), magnitudeToY(m, h));
        // The rest is what the band lacks of 1; at m = 0.5 the two curves meet.
        restCurve.lineTo(static_cast<float>(i), magnitudeToY(1.0f - m, h));
    }
}

void QXVTarvoChorusFilterGraphic::paintOverChildren(juce::Graphics& g)
{
    if (bandCurve.isEmpty())
        return;
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    juce::Graphics::ScopedSaveState saved(g);
    g.reduceClipRegion(outline);
    if (multiBandMode)
    {
        g.setColour(QXVPalette::grey4);
        g.strokePath(restCurve, juce::PathStrokeType(1.0f));
    }
    // The fill closes a copy, after the stroke, so the stored curve stays open and the bottom edge
    // gets no line.
    juce::Path band(bandCurve);
    g.setColour(QXVPalette::violet2);
    g.strokePath(band, juce::PathStrokeType(1.0f));
    band.lineTo(w + 1.0f, h);
    band.lineTo(-5.0f, h);
    band.closeSubPath();
    g.setGradientFill(makeDisplayFillGradient({0, 20}, {0, static_cast<int>(h) + 20}));
    g.fillPath(band);
}
