/*
 * Turns the delay node's state into a picture of its echoes over time. Each frame callback asks
 * for a repaint; paint then fills an Inputs record through readInputs, layout turns that record
 * into labels, dry lines and bars held in members, and drawFrame draws from those members. So
 * layout has to run before drawFrame, and the channel letters also follow the record of the last
 * layout. The bars are stored grouped by channel and tap, and drawFrame relies on that grouping.
 * The static helpers do the arithmetic without touching any member.
 */
#include "ui/effects/QXVNimbrelDelayDisplay.h"
#include "constants/QXVViewColours.h"

#include "constants/QXVFonts.h"
#include "constants/QXVPalette.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
constexpr QXVPaletteColour gridColour = QXVPalette::grey8;
constexpr QXVPaletteColour textColour = QXVPalette::grey5;
constexpr QXVPaletteColour dryColour = QXVPalette::grey1;
// Upper limit of repeats per tap and channel. It matters when the sequence is tiny against the
// span: 0.0001 s in a span of 0.1 s would ask for about 1002 repeats and gets 512.
constexpr int maxRepeats = 512;

// How a bar is cut up. A gap is twice gapFraction of the bar's height, and offsetFraction is the
// share of the height by which a modulation of 1 moves the cuts.
struct DashShape
{
    int gaps;
    float gapFraction;
    float offsetFraction;
};

// Chorus, phaser, flanger and frequency shift split their bars.
bool dashedType(int type) noexcept
{
    // The other two types are marked in other ways: type 0 shifts its bars sideways and type 1
    // adds tails.
    return type >= 2 && type <= 5;
}

// The default case serves type 5 alone, because dashPieces turns away types outside 2 to 5 before
// it asks for a shape.
DashShape dashShapeOf(int type) noexcept
{
    switch (type)
    {
    case 2:
        return {2, 0.06f, 0.2f};
    case 3:
        return {4, 0.03f, 0.2f};
    case 4:
        return {1, 0.1f, 0.2f};
    default:
        return {1, 0.05f, 0.4f};
    }
}

// The half means that a width of 1 gives half the alpha: 204 becomes 102. The clamp comes before
// the narrowing cast, which would otherwise wrap values above 255.
juce::uint8 scaledAlpha(float alpha, float width) noexcept
{
    return static_cast<juce::uint8>(std::clamp(static_cast<int>(std::lround(alpha * width * 0.5f)), 0, 255));
}
} // namespace

QXVNimbrelDelayDisplay::QXVNimbrelDelayDisplay(QXVProcessorInterface* p) : QXVComponent(p)
{
    setInterceptsMouseClicks(false, false);
    setGradient({{0.0f, QXVPalette::delay::tapGradientStart},
                 {0.4f, QXVPalette::delay::tapGradientStart},
                 {1.0f, QXVPalette::delay::tapGradientEnd}});
    // Nine is the largest label count layout makes: eight divisions and the zero. The bar reserve
    // is only a starting size, and the vector grows beyond it when needed.
    timeLabels.reserve(9);
    bars.reserve(256);
}

QXVNimbrelDelayDisplay::~QXVNimbrelDelayDisplay()
{
    // Switched off while the object is still whole, so that no frame callback meets members that
    // are being destroyed.
    setCallVBlankCallback(false);
}

void QXVNimbrelDelayDisplay::setNode(QXVNimbrelDelayNode* newNode, int moduleNumber)
{
    // The node is a bare pointer that the display does not own, so it has to stay alive for as
    // long as it is set here.
    node = newNode;
    module = moduleNumber;
    repaint();
}

void QXVNimbrelDelayDisplay::setGradient(std::vector<std::pair<float, juce::uint32>> stops)
{
    gradient.clearColours();
    for (const auto& [position, colour] : stops)
        gradient.addColour(position, juce::Colour(colour));
}

// With five taps, tap 2 sits at 2 / 4 = 0.5. With the constructor's stops that is a sixth of the
// way from the start colour to the end colour, while taps 0 and 1 still have the plain start
// colour.
juce::Colour QXVNimbrelDelayDisplay::tapColour(int tap, int tapCount) const
{
    if (gradient.getNumColours() == 0)
        return QXVPalette::pink1;
    // A single tap takes the last stop, which also avoids dividing by tapCount - 1 = 0 below.
    if (tapCount <= 1)
        return gradient.getColour(gradient.getNumColours() - 1);
    return gradient.getColourAtPosition(static_cast<double>(tap) / static_cast<double>(tapCount - 1));
}

juce::String QXVNimbrelDelayDisplay::getChannelLetter(int channel) const
{
    if (current.midSide)
        return channel == 0 ? "M" : "S";
    return channel == 0 ? "L" : "R";
}

//==============================================================================
float QXVNimbrelDelayDisplay::modulationOf(const ViewState& s, int channel) noexcept
{
    const size_t ch = channel == 0 ? 0 : 1;
    if (s.effectActivity <= 0 || s.effectType < 0 || s.effectType > 5)
        return 0.0f;
    float m = 0.0f;
    switch (s.effectType)
    {
    case 0:
        // A tenth of the range counts as full modulation: a range of 2 and an offset of 0.1 give
        // 0.5. A range of zero would divide by zero, so it gives 0.
        m = s.wobbleRange > 0.0f ? s.wobbleOffset[ch] / (0.1f * s.wobbleRange) : 0.0f;
        break;
    case 1:
        m = s.diffusionLfo * s.effectRate;
        break;
    case 2:
    {
        // At width 1 each channel follows its own LFO, at width 0 both follow the average. With
        // LFOs at 1 and 0 and a width of 0.5, the left gets 0.75 and the right 0.25.
        const float a = s.chorusLfo[0], b = s.chorusLfo[1], wc = s.chorusWidth;
        m = wc * (ch == 0 ? a : b) + (1.0f - wc) * (a + b) * 0.5f;
        break;
    }
    case 3:
        m = s.phaserLfo[ch];
        break;
    case 4:
        m = s.flangerLfo[ch];
        break;
    default:
    {
        // The shift is put on a logarithmic scale and then gets its sign back: 1000 Hz gives
        // log10(1000) / 3 = 1, 100 Hz about 0.67, and -100 Hz about -0.67. Larger shifts go beyond
        // 1, which dashPieces handles by clamping.
        const float f = s.shiftHz[ch];
        const float size = std::log10(1.0f + 0.999f * std::abs(f)) / 3.0f;
        m = f > 0.0f ? size : (f < 0.0f ? -size : 0.0f);
        break;
    }
    }
    // A value that is not finite would spread into every bar position of the channel, so it counts
    // as no modulation.
    return std::isfinite(m) ? m : 0.0f;
}

std::pair<float, float> QXVNimbrelDelayDisplay::mixGains(float u) noexcept
{
    // Written as a negation so that a NaN also ends up here, as fully dry.
    if (!(u > 0.0f))
        return {1.0f, 0.0f};
    if (u >= 1.0f)
        return {0.0f, 1.0f};
    // Both curves join the end cases without a jump. Halfway, at 0.5, dry and wet are both 0.75,
    // so neither part falls to half height there.
    return {1.0f - u * u, (2.0f - u) * u};
}

juce::String QXVNimbrelDelayDisplay::freeTimeText(double ms)
{
    if (ms == 0.0)
        return "0";
    char text[32];
    if (ms < 1000.0)
    {
        // The format drops trailing zeros, so a quarter of 100 ms reads "25ms" and 1000 ms goes to
        // the branch below and reads "1s".
        std::snprintf(text, sizeof(text), "%.6g", ms);
        return juce::String(text) + "ms";
    }
    std::snprintf(text, sizeof(text), "%.6g", ms / 1000.0);
    return juce::String(text) + "s";
}

// Cuts the height into a long piece, then gaps alternating with short pieces as long as a gap,
// then another long piece. For h = 100, type 2 and m = 0, the gap is 12 and the long pieces are
// (100 - 36) / 2 = 32, giving (0, 32), (44, 12), (68, 32). With m = 0.5 on channel 0 they become
// (0, 22), (34, 12), (58, 42).
int QXVNimbrelDelayDisplay::dashPieces(float h, int type, float m, int channel, std::pair<float, float>* out,
                                       int capacity) noexcept
{
    if (!(h > 0.0f) || !dashedType(type) || capacity <= 0)
        return 0;
    const auto shape = dashShapeOf(type);
    const float gap = 2.0f * h * shape.gapFraction;
    const float first = (h - gap * static_cast<float>(2 * shape.gaps - 1)) * 0.5f;
    // What the first piece loses the last one gains, so the total height stays the same. Pieces
    // are measured from the top, which is the tip of a channel 0 bar but the baseline of a channel
    // 1 bar; the opposite signs make the two channels mirror each other.
    const float offset = h * shape.offsetFraction * m * (channel == 0 ? 1.0f : -1.0f);
    float position = 0.0f, remaining = h;
    int count = 0;
    const auto piece = [&](float length)
    {
        // Clamping to what is left keeps the pieces inside the bar. An empty piece is not stored,
        // and the position moves on even when the output is full.
        length = std::clamp(length, 0.0f, remaining);
        if (length > 0.0f && count < capacity)
            out[count++] = {position, length};
        position += length;
        remaining -= length;
    };
    const auto skip = [&](float length)
    {
        length = std::clamp(length, 0.0f, remaining);
        position += length;
        remaining -= length;
    };
    // A strong modulation can make this length negative, and the clamp then drops the piece. For h
    // = 100, type 5 and m = 1.2 it is 45 - 48, so the bar starts with its gap of 10 and the last
    // piece takes the other 90.
    piece(std::min(h, first - offset));
    for (int k = 0; k < shape.gaps; ++k)
    {
        skip(gap);
        if (k + 1 < shape.gaps)
            piece(gap);
    }
    piece(std::min(remaining, first + offset));
    return count;
}

//==============================================================================
void QXVNimbrelDelayDisplay::resized()
{
    const float w = static_cast<float>(std::max(0, getWidth() - 1));
    const float h = static_cast<float>(std::max(0, getHeight() - 1));
    outline.clear();
    outline.addRoundedRectangle(0.5f, 0.5f, w, h, 9.0f);
    getShadow().setShadowPath(outline);
    // The margins leave 15 pixels at each side, the left one for the channel letters, and 15 below
    // for the time labels. A display of 458 by 158 gets an inner area of 428 by 142.
    inner = {15, 1, std::max(0, getWidth() - 30), std::max(0, getHeight() - 16)};
}

void QXVNimbrelDelayDisplay::vBlankCallback(double)
{
    if (isShownInWindow(*this))
        repaint();
}

bool QXVNimbrelDelayDisplay::readInputs(Inputs& out)
{
    // Paint runs only while shown (or for an explicit snapshot); the frame callback stops while hidden.
    if (node == nullptr || !node->prepared.load(std::memory_order_acquire))
        return false;
    ++reads;
    // The feed is handed both sources, the block snapshot and a builder that works from the
    // settings. Until it holds a record there is nothing to draw and the read fails.
    displayFeed.poll(node->getViewSnapshot(), node->getSettingsStamp(),
                     [this](QXVNimbrelDelayNode::ViewState& state)
                     { return node->buildViewFromSettings(state); });
    if (!displayFeed.hasRecord())
        return false;
    out.state = displayFeed.get();
    auto* processor = getProcessorInterface();
    auto* parameters = processor != nullptr ? processor->getParameterManager() : nullptr;
    // These values stand when the parameters can't be reached: fully wet, with a free time grid.
    out.dryWet = 1.0f;
    out.synced = false;
    if (parameters != nullptr)
    {
        const auto& list = parameters->getModuleParameters(module);
        if (list.size() > QXVNimbrelDelayNode::delayTime)
        {
            if (auto* mix = list[QXVNimbrelDelayNode::dryWet])
                out.dryWet = mix->getPlainValue();
            if (auto* time = list[QXVNimbrelDelayNode::delayTime])
                out.synced = time->getActiveRange().converterName != freeMappingName;
        }
    }
    // Without a graph, or without the property in the tree, this comes out false and the channels
    // are labelled left and right.
    auto* graph = processor != nullptr ? processor->getAudioGraphManager() : nullptr;
    out.midSide =
        graph != nullptr && static_cast<bool>(graph->getNodeStateTree(module).getProperty("MidSideMode"));
    return true;
}

void QXVNimbrelDelayDisplay::layout(const Inputs& in)
{
    current = in;
    const auto& s = in.state;
    timeLabels.clear();
    bars.clear();

    // The clamp keeps the tap index inside its channel's part of the target arrays and guarantees
    // at least one tap.
    const int n = std::clamp(s.tapCount, 1, QXVNimbrelDelay::maxTaps);
    const float x0 = static_cast<float>(inner.getX()), y0 = static_cast<float>(inner.getY());
    const float w = static_cast<float>(inner.getWidth()), h = static_cast<float>(inner.getHeight());
    // A channel's pattern recurs after all its taps, so its period is the tap count times the
    // channel's time.
    const double seqL = static_cast<double>(n) * std::max(0.0f, s.leftTime);
    const double seqR = static_cast<double>(n) * std::max(0.0f, s.rightTime);
    const double delay = std::isfinite(s.delaySeconds) ? std::max(0.0f, s.delaySeconds) : 0.0;

    // The span.
    barsInSpan = 0;
    if (!in.synced)
    {
        // The span is the smallest step that holds three patterns, or 32 s if none does. A delay
        // of 0.25 s with 2 taps needs 1500 ms and gets 2000, labelled every 500 ms. Rounding to
        // whole milliseconds keeps float noise from pushing an exact fit to the next step.
        const double ms = std::round(delay * n * 3.0 * 1000.0);
        double spanMs = 32000.0;
        for (double candidate : {100.0, 200.0, 400.0, 1000.0, 2000.0, 4000.0, 8000.0, 16000.0})
            if (candidate >= ms)
            {
                spanMs = candidate;
                break;
            }
        spanSeconds = static_cast<float>(spanMs / 1000.0);
        divisions = spanMs <= 4000.0 ? 4 : 8;
        for (int i = 0; i <= divisions; ++i)
            timeLabels.push_back({freeTimeText(spanMs * i / divisions),
                                  x0 + static_cast<float>(i) / static_cast<float>(divisions) * w});
    }
    else
    {
        const double bar = s.syncUnitSeconds > 0.0f ? s.syncUnitSeconds : 2.0;
        const double q = std::round(delay * n * 3.0 / bar);
        // The bar count goes up to the next power of two, with 32 as the limit. A delay of 0.5 s,
        // 4 taps and a 2 s bar need 3 bars and get 4. The comparison with 2.0 is exact because q
        // is already rounded.
        const int c = q < 2.0 ? 1 : q == 2.0 ? 2 : q < 5.0 ? 4 : q < 9.0 ? 8 : q < 17.0 ? 16 : 32;
        barsInSpan = c;
        spanSeconds = static_cast<float>(c * bar);
        divisions = c <= 4 ? 4 : 8;
        const auto at = [&](float p) { return x0 + p * w; };
        timeLabels.push_back({"0", x0});
        // One bar is labelled in quarters and two bars in halves, as 1/2, 1/1, 3/2, 2/1. Up to
        // eight bars each get a label; beyond that eight labels are spread evenly, so 32 bars are
        // marked at 4, 8 and on to 32.
        if (c == 1)
            for (int i = 1; i <= 4; ++i)
                timeLabels.push_back({juce::String(i) + "/4", at(i / 4.0f)});
        else if (c == 2)
            for (int i = 1; i <= 4; ++i)
                timeLabels.push_back(
                    {(i % 2 == 1 ? juce::String(i) + "/2" : juce::String(i / 2) + "/1"), at(i / 4.0f)});
        else if (c <= 8)
            for (int j = 1; j <= c; ++j)
                timeLabels.push_back(
                    {juce::String(j) + "/1", at(static_cast<float>(j) / static_cast<float>(c))});
        else
            for (int j = c / 8; j <= c; j += c / 8)
                timeLabels.push_back(
                    {juce::String(j) + "/1", at(static_cast<float>(j) / static_cast<float>(c))});
    }

    const bool active = s.effectActivity > 0 && s.effectType >= 0 && s.effectType <= 5;
    dashes = active && dashedType(s.effectType);
    tails = active && s.effectType == 1;

    const auto [dry, wet] = mixGains(in.dryWet);
    const float top = y0 + 2.0f, bottom = top + h - 4.0f, centre = top + (h - 4.0f) * 0.5f;
    const float pps = spanSeconds > 0.0f ? w / spanSeconds : 0.0f;
    const bool equal = seqL == seqR;
    const float feedback = std::clamp(s.feedback, 0.0f, 1.0f);
    const float crossfeed = std::clamp(s.crossfeed, 0.0f, 1.0f);
    // Equal sequences would put the crossfeed image right on the bar itself, so the bar then keeps
    // its full height and no image is made.
    const float k = equal ? 1.0f : 1.0f - crossfeed;

    for (int ch = 0; ch < 2; ++ch)
    {
        const float m = modulationOf(s, ch);
        modulation[ch] = m;
        // The baselines lie 5 pixels either side of the centre. With an inner height of 142
        // starting at 1, they are at 67 and 77 and each channel has 64 pixels to fill.
        baseline[ch] = ch == 0 ? centre - 5.0f : centre + 5.0f;
        extent[ch] = ch == 0 ? baseline[ch] - top : bottom - baseline[ch];
        dryLength[ch] = dry * extent[ch];
        const double seq = ch == 0 ? seqL : seqR;
        const double other = ch == 0 ? seqR : seqL;
        // Enough repeats to cross the span plus two spare: a 0.5 s sequence in a 2 s span gets 6.
        // The limit is applied before the cast to int, and a sequence near zero skips the
        // division.
        const int repeats =
            seq > 1.0e-6 ? static_cast<int>(std::min<double>(maxRepeats, spanSeconds / seq + 2.0)) : 1;
        const float shift = active && s.effectType == 0 ? 25.0f * m : 0.0f;
        // The last tap goes in first, so the earliest tap of a channel is drawn on top where bars
        // overlap.
        for (int i = n - 1; i >= 0; --i)
        {
            const auto index = static_cast<size_t>(ch * QXVNimbrelDelay::maxTaps + i);
            const float t = s.tapTimeTargets[index];
            const float g = std::clamp(s.tapGainTargets[index], 0.0f, 1.0f);
            float ej = wet * extent[ch];
            for (int j = 1; j <= repeats; ++j, ej *= feedback)
            {
                const float l = ej * g;
                const float barHeight = j == 1 ? l : k * l;
                // The time is held at zero or later before the wobble shift is added, so the shift
                // can still carry a bar left of the zero line.
                const float x = x0 + static_cast<float>(std::max(0.0, ((j - 1) * seq + t) * pps)) + shift;
                if (barHeight > 0.0f)
                    bars.push_back(
                        {{x - 1.0f, ch == 0 ? baseline[ch] - barHeight : baseline[ch], 2.0f, barHeight},
                         ch,
                         i,
                         j,
                         false});
                // The image stands where the repeat would fall if one of its own sequences were
                // replaced by one of the other channel's. With 0.5 s here and 0.75 s there it lies
                // 0.25 s later. It is drawn in this channel's half, and the tap itself has none.
                if (!equal && j >= 2 && crossfeed * l > 0.0f)
                {
                    const float hc = crossfeed * l;
                    const float xc = x + static_cast<float>((other - seq) * pps) - 1.0f;
                    bars.push_back(
                        {{xc, ch == 0 ? baseline[ch] - hc : baseline[ch], 2.0f, hc}, ch, i, j, true});
                }
                // Once the level reaches zero, the later repeats would have no height either.
                if (!(ej > 0.0f))
                    break;
            }
        }
    }
}

//==============================================================================
void QXVNimbrelDelayDisplay::paint(juce::Graphics& g)
{
    Inputs inputs;
    if (!readInputs(inputs))
        return;
    ++paints;
    paintFrom(g, inputs);
}

void QXVNimbrelDelayDisplay::paintFrom(juce::Graphics& g, const Inputs& inputs)
{
    layout(inputs);
    drawFrame(g);
}

void QXVNimbrelDelayDisplay::drawFrame(juce::Graphics& g)
{
    const auto& s = current.state;
    const float x0 = static_cast<float>(inner.getX()), y0 = static_cast<float>(inner.getY());
    const float w = static_cast<float>(inner.getWidth()), h = static_cast<float>(inner.getHeight());
    juce::Graphics::ScopedSaveState outer(g);
    g.reduceClipRegion(outline);

    // The grid.
    g.setGradientFill(juce::ColourGradient(juce::Colour(gridColour), 0.0f, y0 + h - 10.0f,
                                           juce::Colour(gridColour).withAlpha(0.0f), 0.0f, y0 + h + 2.0f,
                                           false));
    // The gradient set above keeps the lines solid down to 10 pixels above the inner area's bottom
    // and lets them fade out 2 pixels below it.
    for (int i = 0; i <= divisions; ++i)
    {
        const float x = x0 + static_cast<float>(i) / static_cast<float>(divisions) * w;
        g.fillRect(x - 0.5f, y0, 1.0f, h + 2.0f);
    }
    g.setColour(juce::Colour(textColour));
    g.setFont(QXVFonts::inter10());
    for (const auto& label : timeLabels)
        g.drawText(
            label.text,
            juce::Rectangle<int>(static_cast<int>(label.x - 20.0f), inner.getY() + inner.getHeight(), 40, 15),
            juce::Justification::centred, true);
    g.drawText(getChannelLetter(0), juce::Rectangle<int>(0, inner.getY() + 5, 15, 10),
               juce::Justification::centred, false);
    g.drawText(getChannelLetter(1), juce::Rectangle<int>(0, inner.getY() + inner.getHeight() - 14, 15, 10),
               juce::Justification::centred, false);

    // The second clip, nested in the outline's, ends just below the inner area, so that bars and
    // tails do not run into the time labels.
    juce::Graphics::ScopedSaveState channels(g);
    g.reduceClipRegion(0, 0, getWidth(), inner.getY() + inner.getHeight() + 1);

    // Dry lines.
    g.setColour(juce::Colour(dryColour));
    for (int ch = 0; ch < 2; ++ch)
        if (dryLength[ch] > 0.0f)
            g.fillRect(x0 - 1.0f, ch == 0 ? baseline[ch] - dryLength[ch] : baseline[ch], 2.0f, dryLength[ch]);

    // Bars, collected per channel and tap into one path each.
    const int n = std::clamp(s.tapCount, 1, QXVNimbrelDelay::maxTaps);
    // Twelve leaves room to spare, since type 3 makes the most pieces with five.
    std::pair<float, float> pieces[12];
    const auto addBar = [&](juce::Path& path, const Bar& bar)
    {
        const auto& r = bar.area;
        if (dashes)
        {
            const int count =
                dashPieces(r.getHeight(), s.effectType, modulation[bar.channel], bar.channel, pieces, 12);
            for (int k = 0; k < count; ++k)
                path.addRoundedRectangle(r.getX(), r.getY() + pieces[k].first, 2.0f, pieces[k].second,
                                         barCorner);
        }
        else
            path.addRoundedRectangle(r.getX(), r.getY(), r.getWidth(), r.getHeight(), barCorner);
    };
    size_t next = 0;
    while (next < bars.size())
    {
        const int ch = bars[next].channel, tap = bars[next].tap;
        const auto colour = tapColour(tap, n);
        barPath.clear();
        crossfeedPath.clear();
        size_t end = next;
        // The run ends where channel or tap changes. The first bar always matches itself, so end
        // moves past next and the outer loop comes to an end. Tails are filled at once and the
        // paths after the run, which puts a tap's bars over its tails.
        for (; end < bars.size() && bars[end].channel == ch && bars[end].tap == tap; ++end)
        {
            const auto& bar = bars[end];
            addBar(bar.crossfeed ? crossfeedPath : barPath, bar);
            if (tails)
            {
                const auto& r = bar.area;
                // A depth of 0.5 gives a tail of 33 pixels. It starts half a pixel inside the
                // bar's right edge, so no seam shows between them.
                const float tailWidth = std::max(0.0f, s.effectDepth * 64.0f + 1.0f);
                const float x = r.getX() + 2.0f - 0.5f;
                // The middle of the tail breathes with the modulation: -1 gives 0.1, 0 gives 0.25
                // and 1 gives 0.4 of full alpha before the width scales it.
                const float mid = std::clamp((1.0f + modulation[ch]) * 0.15f + 0.1f, 0.0f, 1.0f);
                juce::ColourGradient tail(colour.withAlpha(scaledAlpha(204.0f, s.effectWidth)), x, 0.0f,
                                          colour.withAlpha(static_cast<juce::uint8>(0)), x + tailWidth, 0.0f,
                                          false);
                tail.addColour(0.5, colour.withAlpha(scaledAlpha(255.0f * mid, s.effectWidth)));
                g.setGradientFill(tail);
                g.fillRoundedRectangle(x, r.getY(), tailWidth, r.getHeight(), barCorner);
            }
        }
        g.setColour(colour);
        g.fillPath(barPath);
        if (!crossfeedPath.isEmpty())
            g.fillPath(crossfeedPath);
        next = end;
    }
}
