/*
 * Draws a multiband compressor's display: a cached grid, input and output spectra, a gain curve
 * per channel and the thresholds and ratios of each visible band. The child widget holds the band
 * columns and crossovers; this class reads them and paints beneath it. On each frame
 * vBlankCallback polls the node's record, gathers the values the picture is made from and asks for
 * a repaint when they differ from those last painted or the level envelope is still moving. paint
 * gathers them anew, so the stored copy matches what was drawn. The class also remembers one set
 * of crossover frequencies per crossover count.
 */
#include "ui/effects/QXVQuillaneCompressorDisplay.h"
#include "constants/QXVViewColours.h"

#include "constants/QXVEditorGrids.h"
#include "constants/QXVEffectKeys.h"
#include "constants/QXVFonts.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVPalette.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/modulation/QXVDisplayFillGradient.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>

namespace Axes = QXVCompressorAxes;
namespace Keys = QXVCompressorKeys;
using Node = QXVQuillaneCompressorNode;
using Handle = QXVQuillaneCompressorWidgetBandHandle;

namespace
{
constexpr QXVPaletteColour gridColour = QXVPalette::grey9;
constexpr QXVPaletteColour labelColour = QXVPalette::grey5;
constexpr QXVPaletteColour spectrumColour = QXVPalette::blue1;
constexpr QXVPaletteColour baseLine = QXVPalette::violet1;
constexpr QXVPaletteColour bypassedLine = QXVPalette::grey5;
constexpr QXVPaletteColour accent = QXVPalette::violet2;
// The accent at a quarter alpha.
juce::Colour glow()
{
    return QXVPalette::violet2.withAlpha(static_cast<juce::uint8>(0x40));
}

// The negated test sends zero, negative and NaN magnitudes to the -100 dB floor before log10 sees
// them. A magnitude of 0.5 gives about -6 dB; 0.000001 would be -120 and is held at -100.
float decibelsOf(float magnitude) noexcept
{
    if (!(magnitude > 0.0f))
        return -100.0f;
    return std::max(20.0f * std::log10(magnitude), -100.0f);
}

// Inverse of decibelsOf above the floor: -20 dB gives 0.1. At -100 dB or below, or for NaN, it
// returns exactly 0.
float linearOf(float decibels) noexcept
{
    if (!(decibels > -100.0f))
        return 0.0f;
    return std::pow(10.0f, decibels / 20.0f);
}
} // namespace

QXVQuillaneCompressorDisplay::QXVQuillaneCompressorDisplay(QXVProcessorInterface* p, int module)
    : QXVComponent(p), moduleNumber(module)
{
    // The node stays null without a processor or graph, or when the module is of another kind; the
    // grid and widget still show then, but no spectra or curves.
    auto* graph = p != nullptr ? p->getAudioGraphManager() : nullptr;
    node = graph != nullptr ? dynamic_cast<Node*>(graph->getNode(module)) : nullptr;
    widget = std::make_unique<QXVQuillaneCompressorWidget>(p, module);
    addAndMakeVisible(*widget);
    setCallVBlankCallback(true);
    listenForMessage(QXVMessageNames::PRESET_LOAD_FINISHED);
    listenForMessage(QXVMessageNames::SUB_PRESET_LOAD_FINISHED);
    _resetCrossoverMemory();
    rememberedCount = widget->getNumberOfCrossovers();
}

QXVQuillaneCompressorDisplay::~QXVQuillaneCompressorDisplay()
{
    // vBlankCallback registers this display with both analysers by pointer. The node is not owned
    // here and may outlive the display, so the pointer has to be withdrawn.
    if (node != nullptr)
    {
        node->getAnalyserPair().getInput().removeViewer(this);
        node->getAnalyserPair().getOutput().removeViewer(this);
    }
}

// Set n holds exactly n frequencies, so set 0 is empty. setCrossoverCount relies on this: its
// loops run over a set's length.
void QXVQuillaneCompressorDisplay::_resetCrossoverMemory()
{
    for (int n = 0; n < 6; ++n)
    {
        auto& set = memory[static_cast<size_t>(n)];
        set.clear();
        for (int i = 0; i < n; ++i)
            set.push_back(Axes::defaultCrossover(n, i));
    }
}

// Stores the present frequencies under the old count before writing the new set, so going from 2
// crossovers to 3 and back restores the earlier two. With apply false no frequency is written and
// only the remembered count and the layout change. The count itself is not sent to the node here.
void QXVQuillaneCompressorDisplay::setCrossoverCount(int count, bool apply)
{
    count = std::clamp(count, 0, 5);
    auto& present = memory[static_cast<size_t>(std::clamp(rememberedCount, 0, 5))];
    for (size_t i = 0; i < present.size(); ++i)
        present[i] = widget->getCrossover(static_cast<int>(i));
    if (apply)
    {
        const auto& set = memory[static_cast<size_t>(count)];
        for (size_t i = 0; i < set.size(); ++i)
            widget->writeCrossover(static_cast<int>(i), set[i]);
    }
    rememberedCount = count;
    widget->updateLayout();
}

void QXVQuillaneCompressorDisplay::handleMessage(const QXVMessage* message)
{
    if (message == nullptr)
        return;
    if (message->name == QXVMessageNames::PRESET_LOAD_FINISHED ||
        message->name == QXVMessageNames::SUB_PRESET_LOAD_FINISHED)
    {
        // The loaded crossovers stay as they are; the remembered sets belong to the earlier preset
        // and go back to defaults. The count is read anew so that the next switch stores the
        // loaded frequencies in the right set.
        rememberedCount = widget->getNumberOfCrossovers();
        _resetCrossoverMemory();
        widget->updateLayout();
    }
}

float QXVQuillaneCompressorDisplay::frequencyAt(int x) const
{
    // Columns outside the table give 20 Hz, which also covers calls before the first resize, when
    // the table is empty.
    if (x >= 0 && x < static_cast<int>(frequencies.size()))
        return frequencies[static_cast<size_t>(x)];
    return 20.0f;
}

void QXVQuillaneCompressorDisplay::resized()
{
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    outline.clear();
    outline.addRoundedRectangle(1.0f, 1.0f, std::max(w - 2.0f, 0.0f), std::max(h - 2.0f, 0.0f), 8.0f, 8.0f,
                                true, false, true, false);
    getShadow().setShadowPath(outline);
    widget->setBounds(getLocalBounds());
    // One frequency per pixel column: drawGainCurves indexes the table by x up to the width, so
    // the two must match. In a display 400 wide, column 200 stands for position 0.5.
    frequencies.resize(static_cast<size_t>(std::max(0, getWidth())));
    for (size_t x = 0; x < frequencies.size(); ++x)
        frequencies[x] = Axes::positionToFrequency(static_cast<float>(x) / std::max(w, 1.0f));
}

//==============================================================================
void QXVQuillaneCompressorDisplay::drawLevelLabel(juce::Graphics& g, int index, float s) const
{
    // s scales the whole label: buildGrid passes 4 for its enlarged image, paint passes 1. At 1
    // the box ends 21 pixels from the left edge.
    const auto& levels = QXVEditorGrids::compressorLevels();
    if (index < 0 || index >= levels.size())
        return;
    const float level = levels[index];
    const float y = Axes::levelToY(level, static_cast<float>(getHeight()) * s);
    g.setColour(juce::Colour(labelColour));
    g.setFont(QXVFonts::inter10().withHeight(10.0f * s));
    g.drawText(juce::String(juce::roundToInt(level)),
               juce::Rectangle<float>(5.0f * s, y - 5.0f * s, 16.0f * s, 10.0f * s),
               juce::Justification::centredRight, true);
}

void QXVQuillaneCompressorDisplay::buildGrid()
{
    const int w = std::max(1, getWidth()), h = std::max(1, getHeight());
    gridImage = juce::Image(juce::Image::ARGB, 4 * w, 4 * h, true);
    juce::Graphics g(gridImage);
    const auto W = static_cast<float>(4 * w), H = static_cast<float>(4 * h);

    g.setGradientFill(juce::ColourGradient(juce::Colour(gridColour), 0.0f, H - 48.0f,
                                           juce::Colour(gridColour).withAlpha(0.0f), 0.0f, H, false));
    for (float f : QXVEditorGrids::compressorFrequencies())
    {
        const float x = Axes::frequencyToPosition(f) * W;
        g.fillRect(x - 2.0f, 0.0f, 4.0f, H);
    }
    for (float level : QXVEditorGrids::compressorLevels())
    {
        // The line is solid from 160 on, with a lead-in that is clear up to 80 and full at 160.
        // The label's box ends at 84, so the line fades in beside the number instead of crossing
        // it.
        const float y = Axes::levelToY(level, H);
        g.setColour(juce::Colour(gridColour));
        g.fillRect(160.0f, y - 2.0f, W - 4.0f - 160.0f, 4.0f);
        g.setGradientFill(juce::ColourGradient(juce::Colour(gridColour).withAlpha(0.0f), 80.0f, 0.0f,
                                               juce::Colour(gridColour), 160.0f, 0.0f, false));
        g.fillRect(40.0f, y - 2.0f, 120.0f, 4.0f);
    }
    // Label 9 stays out of the cached image because paint shows or hides it with the pointer.
    for (int i = 0; i < 9; ++i)
        drawLevelLabel(g, i, 4.0f);
    gridDirty = false;
    ++gridBuilds;
}

float QXVQuillaneCompressorDisplay::levelEnvelopeTarget() const
{
    if (node == nullptr)
        return 0.0f;
    float m = 0.0f;
    for (const char* key : {"INPUT_AMP_LEFT", "INPUT_AMP_RIGHT", "OUTPUT_AMP_LEFT", "OUTPUT_AMP_RIGHT"})
        m = std::max(m, node->getAmplitude(key));
    if (!(m > 0.0f) || !std::isfinite(m))
        return 0.0f;
    const float e = (std::max(20.0f * std::log10(m), -96.0f) + 96.0f) / 48.0f;
    return std::clamp(e, 0.0f, 1.0f);
}

void QXVQuillaneCompressorDisplay::drawGainCurves(juce::Graphics& g, const Node::ViewState& view)
{
    // Goes halfway to the target on each paint: from 0 towards 1 it runs 0.5, 0.75, 0.875. Halving
    // alone would creep towards the ends, so within 0.0001 it snaps to exactly 0 or 1.
    // vBlankCallback tests for those values, and at 1 the resting curve is not computed.
    envelope = 0.5f * (levelEnvelopeTarget() + envelope);
    if (envelope < 1.0e-4f)
        envelope = 0.0f;
    else if (envelope > 1.0f - 1.0e-4f)
        envelope = 1.0f;

    const int bandsInUse = std::clamp(view.numBands, 1, 6);
    constexpr int stride = QXVBandSplitResponse::maxBands;
    // Both channels share one array: left gains start at 0, right gains at stride.
    std::array<float, 2 * stride> live{}, resting{};
    std::array<std::complex<float>, 2 * stride> ones;
    ones.fill(std::complex<float>(1.0f, 0.0f));
    for (int j = 0; j < bandsInUse; ++j)
    {
        const auto i = static_cast<size_t>(j);
        // Adding decibels multiplies gains: -6 downward, +2 upward and +3 band gain make -1 dB,
        // about 0.89. A bypassed band keeps just its band gain. resting leaves the compression out
        // and is equal for both channels.
        const float band = view.bandGainDecibels[i];
        const float left = view.bypass[i] ? band : view.downwardGainLeft[i] + view.upwardGainLeft[i] + band;
        const float right =
            view.bypass[i] ? band : view.downwardGainRight[i] + view.upwardGainRight[i] + band;
        live[i] = linearOf(left);
        live[i + stride] = linearOf(right);
        resting[i] = resting[i + stride] = linearOf(band);
    }
    const float wet = std::isfinite(view.wet) ? std::clamp(view.wet, 0.0f, 1.0f) : 1.0f;
    const auto h = static_cast<float>(getHeight());
    const int w = getWidth();
    curveLeft.resize(static_cast<size_t>(w));
    curveRight.resize(static_cast<size_t>(w));
    // With one band or no active crossover the gain is the same at all frequencies, so the split's
    // response is not needed.
    const bool single = bandsInUse < 2 || response.numActiveCrossovers == 0;

    for (int x = 0; x < w; ++x)
    {
        const float f = frequencies[static_cast<size_t>(x)];
        float mL = 0.0f, mR = 0.0f;
        if (single)
        {
            // Mixes linear gains, not decibels, with the dry path at 1: half wet with a gain of
            // 0.5 gives 0.75, about -2.5 dB.
            mL = wet * live[0] + (1.0f - wet);
            mR = wet * live[stride] + (1.0f - wet);
        }
        else
            response.getBandMagnitudes(mL, mR, ones.data(), wet, f, live.data());
        float yL = Axes::levelToY(decibelsOf(mL), h);
        float yR = Axes::levelToY(decibelsOf(mR), h);
        // In quiet passages the curves move towards the resting one, which takes the band gains at
        // full wet. The blend is in pixels: resting at 100, live at 140 and an envelope of 0.25
        // give 110. The left result serves both channels, as their resting gains are equal.
        if (envelope < 1.0f)
        {
            float sL = 0.0f, sR = 0.0f;
            if (single)
                sL = resting[0];
            else
                response.getBandMagnitudes(sL, sR, ones.data(), 1.0f, f, resting.data());
            const float yS = Axes::levelToY(decibelsOf(sL), h);
            yL = yS + envelope * (yL - yS);
            yR = yS + envelope * (yR - yS);
        }
        curveLeft[static_cast<size_t>(x)] = yL;
        curveRight[static_cast<size_t>(x)] = yR;
    }

    // front and back below need at least one column.
    if (w < 1)
        return;
    // Right goes first, so the left curve lies on top where they meet.
    for (int channel = 1; channel >= 0; --channel)
    {
        const auto& ys = channel == 0 ? curveLeft : curveRight;
        juce::Path path;
        path.startNewSubPath(-5.0f, ys.front());
        for (int x = 0; x < w; ++x)
            path.lineTo(static_cast<float>(x), ys[static_cast<size_t>(x)]);
        path.lineTo(static_cast<float>(w - 1 + 5), ys.back());
        g.setColour(juce::Colour(channel == 0 ? leftCurveColour : rightCurveColour));
        g.strokePath(path, juce::PathStrokeType(2.0f));
    }
}

void QXVQuillaneCompressorDisplay::drawBandOverlay(juce::Graphics& g, int k,
                                                   const QXVCompressorBandReading& r)
{
    auto& column = widget->getBand(k);
    const auto bounds = column.getBounds().toFloat();
    const float O = bounds.getX(), R = bounds.getRight(), K = bounds.getCentreX(), Wc = bounds.getWidth();
    const auto H = static_cast<float>(getHeight());
    const bool bypassed = r.bypass;
    const float yD = Axes::levelToY(r.effective.downwardThreshold, H) - 1.0f;
    const float yU = Axes::levelToY(r.effective.upwardThreshold, H) - 1.0f;
    // Tick spacing shows the ratio: a quarter of the height at 1, divided by the ratio above that.
    // In a display 320 high, a ratio of 4 puts the ticks 20 pixels apart. Ratios under 1 count as
    // 1.
    const float dS = (H / 4.0f) / std::max(1.0f, r.effective.downwardRatio);
    const float uS = (H / 4.0f) / std::max(1.0f, r.effective.upwardRatio);
    const auto line = juce::Colour(bypassed ? bypassedLine : baseLine);
    const bool overPoint = column.point->isMouseOverOrDragging() && !bypassed;
    const float a = overPoint ? 0.5f : 1.0f;
    const bool downRatioHot = column.getHandle(Handle::DownwardRatio).isMouseOverOrDragging() && !bypassed;
    const bool upRatioHot = column.getHandle(Handle::UpwardRatio).isMouseOverOrDragging() && !bypassed;

    if (downRatioHot)
    {
        g.setGradientFill(
            juce::ColourGradient(glow().withAlpha(0.0f), K, yD - 11.25f * dS, glow(), K, yD, false));
        g.fillRect(juce::Rectangle<float>(O, 0.0f, Wc, std::max(0.0f, yD)));
    }
    // Seven ticks climb from the threshold and fade by an eighth each, from 0.875 down to 0.125,
    // halved again while the pointer is over the point.
    for (int j = 1; j <= 7; ++j)
    {
        const float alpha = std::min(1.0f, (1.0f - static_cast<float>(j) / 8.0f) * a);
        g.setColour((downRatioHot ? juce::Colour(accent) : line).withMultipliedAlpha(alpha));
        const float y = yD - static_cast<float>(j) * dS;
        g.fillRect(juce::Rectangle<float>(K - Wc / 8.0f, y - 0.5f, Wc / 4.0f, 1.0f));
    }
    if (upRatioHot)
    {
        g.setGradientFill(
            juce::ColourGradient(glow().withAlpha(0.0f), K, yU + 11.25f * uS, glow(), K, yU, false));
        g.fillRect(juce::Rectangle<float>(O, yU, Wc, std::max(0.0f, H - yU)));
    }
    for (int j = 1; j <= 7; ++j)
    {
        const float alpha = std::min(1.0f, (1.0f - static_cast<float>(j) / 8.0f) * a);
        g.setColour((upRatioHot ? juce::Colour(accent) : line).withMultipliedAlpha(alpha));
        const float y = yU + static_cast<float>(j) * uS;
        g.fillRect(juce::Rectangle<float>(K - Wc / 8.0f, y - 0.5f, Wc / 4.0f, 1.0f));
    }

    const auto drawLine = [&](float y, juce::Colour colour)
    {
        g.setColour(colour);
        g.fillRect(juce::Rectangle<float>(O, y - 1.0f, R - O, 2.0f));
    };
    const auto fillGlow = [&](float x, float y, float w, float h)
    {
        // Thresholds that meet or cross can leave a height of 0 or less, which draws nothing.
        if (w > 0.0f && h > 0.0f)
        {
            g.setColour(glow());
            g.fillRect(juce::Rectangle<float>(x, y, w, h));
        }
    };
    // The branches are in order of precedence and just one runs: bypass comes before hover, and
    // the point before the handles.
    if (bypassed)
    {
        drawLine(yD, juce::Colour(bypassedLine));
        drawLine(yU, juce::Colour(bypassedLine));
    }
    else if (overPoint)
    {
        drawLine(static_cast<float>(column.point->getBounds().getCentreY()), juce::Colour(baseLine));
        drawLine(yD, line.withMultipliedAlpha(a));
        drawLine(yU, line.withMultipliedAlpha(a));
    }
    else if (column.getHandle(Handle::DownwardThreshold).isMouseOverOrDragging())
    {
        // The glow reaches 7 pixels to either side of the line but ends 2 pixels short of the
        // other threshold. With yU far away the height is 18 - 4 = 14; with yU 3 pixels below yD
        // it is 8, ending at yD + 1.
        fillGlow(O, yD - 7.0f, R - O, std::min(yU, yD + 9.0f) - (yD - 9.0f) - 4.0f);
        drawLine(yU, juce::Colour(baseLine));
        drawLine(yD, juce::Colour(accent));
    }
    else if (column.getHandle(Handle::UpwardThreshold).isMouseOverOrDragging())
    {
        // The mirror case: the glow ends at yU + 7, and S keeps its top at least 2 pixels below
        // the downward line.
        const float S = std::max(yD, yU - 9.0f);
        fillGlow(O, S + 2.0f, R - O, yU + 9.0f - S - 4.0f);
        drawLine(yD, juce::Colour(baseLine));
        drawLine(yU, juce::Colour(accent));
    }
    else if (column.getHandle(Handle::BothThresholds).isMouseOverOrDragging())
    {
        fillGlow(O, yD, Wc, yU - yD);
        drawLine(yD, juce::Colour(accent));
        drawLine(yU, juce::Colour(accent));
    }
    else
    {
        drawLine(yD, juce::Colour(baseLine));
        drawLine(yU, juce::Colour(baseLine));
    }

    if (r.solo)
    {
        juce::Colour top, bottom;
        if (bypassed)
        {
            top = juce::Colour(QXVPalette::compressor::soloBypassedTop);
            bottom = juce::Colour(QXVPalette::compressor::soloBypassedBottom);
        }
        else
        {
            const auto gradient = makeDisplayFillGradient({0, 0}, {0, getHeight()});
            top = gradient.getColourAtPosition(0.0);
            bottom = gradient.getColourAtPosition(1.0);
        }
        // Scales only the alpha, to 35 percent: 200 becomes 70.
        const auto scaled = [](juce::Colour c) {
            return c.withAlpha(
                static_cast<juce::uint8>(std::min(255, juce::roundToInt(c.getAlpha() * 0.35f))));
        };
        g.setGradientFill(juce::ColourGradient(scaled(top), 0.0f, 0.0f, scaled(bottom), 0.0f, H, false));
        g.fillRect(bounds);
    }
}

void QXVQuillaneCompressorDisplay::paint(juce::Graphics& g)
{
    ++paints;
    if (gridDirty || !gridImage.isValid())
        buildGrid();
    // The four-times grid, resampled once per pixel scale and then only copied.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (!scaledGrid.isValid() || scale != scaledGridScale)
    {
        scaledGridScale = scale;
        scaledGrid = juce::Image(juce::Image::ARGB, std::max(1, juce::roundToInt(getWidth() * scale)),
                                 std::max(1, juce::roundToInt(getHeight() * scale)), true);
        juce::Graphics sg(scaledGrid);
        sg.setImageResamplingQuality(juce::Graphics::highResamplingQuality);
        sg.drawImage(gridImage, scaledGrid.getBounds().toFloat());
    }
    g.drawImage(scaledGrid, getLocalBounds().toFloat());
    // Polled first, because collectInputs copies the feed's record. Keeping the result in drawn
    // gives vBlankCallback this picture's values to compare with, even when something else caused
    // the repaint.
    pollFeed();
    drawn = collectInputs();
    drawnValid = true;

    if (!widget->getBand(0).isMouseOverOrDragging(true))
        drawLevelLabel(g, 9, 1.0f);

    if (drawn.prepared)
    {
        // The split's designs as the bank published them last (its filters are
        // never read), or as the settings give them while no block runs.
        if (displayFeed.isFromSettings())
            designResponse(drawn.view);
        else
            response.readPublished(node->getCompressor().splitter);
        auto& pair = node->getAnalyserPair();
        pair.getInput().fillSpectrum(g, juce::Colour(spectrumColour));
        pair.getOutput().drawSpectrum(g, juce::Colour(spectrumColour));
        drawGainCurves(g, drawn.view);
    }
    for (int k = 0; k < 6; ++k)
        if (widget->getBand(k).isVisible())
            drawBandOverlay(g, k, drawn.bands[static_cast<size_t>(k)]);
}

void QXVQuillaneCompressorDisplay::pollFeed()
{
    if (node != nullptr && node->isPreparedForPlayback())
        displayFeed.poll(node->getViewSnapshot(), node->getSettingsStamp(),
                         [this](Node::ViewState& view) { return node->buildViewFromSettings(view); });
}

void QXVQuillaneCompressorDisplay::designResponse(const Node::ViewState& view)
{
    const float rate = node->getCompressor().sampleRate;
    // scratchRate keeps the node's rate as reported, even 0, while prepare falls back to 48000.
    // Comparing the reported rate keeps a rate of 0 from rebuilding the bank on each call.
    if (scratchBank == nullptr || rate != scratchRate)
    {
        auto fresh = std::make_unique<QXVMultiBandBank>();
        fresh->setMaxNumBands(Node::maxBands);
        fresh->prepare(rate > 0.0f ? rate : 48000.0f, 1.0f);
        scratchBank = std::move(fresh);
        scratchRate = rate;
    }
    // The running bank's split: a crossover between each band and the next.
    response.design(*scratchBank, std::clamp(view.numBands, 1, Node::maxBands), view.crossovers.data());
}

//==============================================================================
std::uint64_t QXVQuillaneCompressorDisplay::hoverMask() const
{
    std::uint64_t mask = 0;
    int bit = 0;
    for (int k = 0; k < 6; ++k)
    {
        auto& column = widget->getBand(k);
        for (int kind = 0; kind < 5; ++kind)
            if (column.getHandle(static_cast<Handle::Kind>(kind)).isMouseOverOrDragging())
                mask |= std::uint64_t{1} << bit;
        ++bit;
        if (column.point->isMouseOverOrDragging())
            mask |= std::uint64_t{1} << (bit + 40);
        bit += 5;
    }
    // The same test decides in paint whether label 9 shows, so entering or leaving the first band
    // changes the mask and brings a repaint.
    if (widget->getBand(0).isMouseOverOrDragging(true))
        mask |= std::uint64_t{1} << 63;
    return mask;
}

QXVQuillaneCompressorDisplay::DrawnInputs QXVQuillaneCompressorDisplay::collectInputs() const
{
    DrawnInputs d;
    // Clears the padding as well, since vBlankCallback compares whole structs with memcmp and
    // leftover bytes would look like a change. DrawnInputs must therefore stay plain data without
    // owning members.
    std::memset(static_cast<void*>(&d), 0, sizeof(d));
    for (int k = 0; k < 6; ++k)
        d.bands[static_cast<size_t>(k)] = widget->readBand(k);
    d.crossoverCount = widget->getNumberOfCrossovers();
    for (int i = 0; i < 5; ++i)
        d.crossovers[static_cast<size_t>(i)] = widget->getCrossover(i);
    d.hoverMask = hoverMask();
    d.prepared = node != nullptr && node->isPreparedForPlayback();
    if (d.prepared)
    {
        // Without a record the view keeps its zeros.
        if (displayFeed.hasRecord())
            d.view = displayFeed.get();
        d.inputHops = const_cast<Node*>(node)->getAnalyserPair().getInput().getNumHops();
        d.outputHops = const_cast<Node*>(node)->getAnalyserPair().getOutput().getNumHops();
    }
    return d;
}

void QXVQuillaneCompressorDisplay::vBlankCallback(double)
{
    if (node == nullptr || !node->isPreparedForPlayback())
        return;
    const bool showing = isShownInWindow(*this);
    auto& pair = node->getAnalyserPair();
    // The analysers are told even when the display is hidden, which is why the early return comes
    // after these calls.
    pair.getInput().setDisplayArea(this, getLocalBounds(), showing);
    pair.getOutput().setDisplayArea(this, getLocalBounds(), showing);
    if (!showing)
        return;
    pollFeed();
    const auto now = collectInputs();
    const float target = levelEnvelopeTarget();
    // The envelope moves only when the curves are painted, so repaints must go on until it reaches
    // its target, even if no other input changes. At 0.5 with a target of 1 it is unsettled; at
    // exactly 1 it rests.
    const bool settled = (envelope == 0.0f && target == 0.0f) || (envelope == 1.0f && target >= 1.0f) ||
                         std::abs(envelope - target) < 1.0e-4f;
    if (!drawnValid || !settled || std::memcmp(&now, &drawn, sizeof(DrawnInputs)) != 0)
        repaint();
}
