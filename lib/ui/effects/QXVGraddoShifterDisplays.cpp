/*
 * Draws two live views of one shifter node: its shifts with their echoes on a frequency axis, and
 * its spectrum behind the feedback filter's curve. In the first, step() polls the feed and asks
 * for a repaint; paint() then takes the new record and invalidates the backplate if the axis
 * changed, the backplate draws as a child, and paintOverChildren() puts the lanes on top. All
 * three passes share the snapshot, so it is replaced only at the start of a paint. The second
 * registers itself with the node's analyser and has to leave it before it goes or changes node.
 * Neither owns the node, so setNode() must be called again before a node is destroyed.
 */
#include "ui/effects/QXVGraddoShifterDisplays.h"
#include "constants/QXVViewColours.h"

#include "constants/QXVFonts.h"
#include "constants/QXVPalette.h"
#include "dsp/analysis/QXVFrequencyAnalyzer.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "parameters/QXVSyncRates.h"
#include "parameters/QXVTextFormatting.h"
#include "services/QXVProcessorInterface.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// The acquire load pairs with a release store of the flag: whatever was written before that store
// is visible once this returns true.
bool isPrepared(const QXVGraddoShifterNode* node) noexcept
{
    return node != nullptr && node->prepared.load(std::memory_order_acquire);
}

// Bipolar note v (0 is 0 Hz; +-n is note n - 1 up or down) in Hz.
float bipolarNoteToHz(int v) noexcept
{
    // Zero needs its own case, since the formula below would turn it into about 7.7 Hz. Value 70
    // is note 69 and gives 440 Hz, and -70 gives -440 Hz.
    if (v == 0)
        return 0.0f;
    const float hz = 440.0f * std::pow(2.0f, (static_cast<float>(std::abs(v)) - 1.0f - 69.0f) / 12.0f);
    return v > 0 ? hz : -hz;
}

// Bipolar tempo-sync index as a rate in Hz at a tempo (index 28 is 0 Hz).
float bipolarSyncToHz(int index, float bpm) noexcept
{
    // The tempo is held at 1 BPM or more. A length of zero, or one that is not a number, fails the
    // test below and becomes 0 Hz instead of a division by zero.
    const double seconds = bipolarSyncRateToSeconds(1.0, index, static_cast<double>(std::max(1.0f, bpm)));
    if (!(std::abs(seconds) > 0.0))
        return 0.0f;
    return static_cast<float>(1.0 / seconds);
}

// Only 0 and the positive half are listed, because the backplate mirrors each positive line. After
// 0 the note values are 12 apart, one line per octave: 13 is about 16.4 Hz and 109 about 4186 Hz.
constexpr float fastGrid[] = {0, 50, 100, 150, 200, 400, 600, 800, 1000, 2000, 3000, 4000, 5000};
constexpr int tuneGrid[] = {0, 13, 25, 37, 49, 61, 73, 85, 97, 109};
constexpr int syncGrid[] = {28, 32, 35, 38, 41, 44, 47, 50, 53, 56};
} // namespace

const juce::Colour QXVGraddoShifterDisplay::gridColour{QXVPalette::shifter::displayGrid};
const juce::Colour QXVGraddoShifterDisplay::textColour{QXVPalette::shifter::displayText};

//==============================================================================
QXVGraddoShifterDisplay::Backplate::Backplate(QXVProcessorInterface* processorInterface,
                                              QXVGraddoShifterDisplay& owner)
    : QXVComponent(processorInterface), gridColour(&QXVGraddoShifterDisplay::gridColour),
      textColour(&QXVGraddoShifterDisplay::textColour), display(owner)
{
    setInterceptsMouseClicks(false, false);
    // The cached image is reused until repaint() is called on the backplate, so lane repaints
    // alone do not redraw the text and grid.
    setCachedImageEnabled(*this, true);
}

QXVGraddoShifterDisplay::Backplate::~Backplate() = default;

void QXVGraddoShifterDisplay::Backplate::paint(juce::Graphics& g)
{
    // Cleared before the test, so both lists are empty when nothing is drawn.
    drawnLabels.clear();
    drawnLetters.clear();
    if (!isPrepared(display.node))
        return;
    ++paints;
    // The display's paint() runs before its children are painted, so this flag and the snapshot
    // are already those of the current pass.
    const bool midSide = display.cachedMidSide;
    g.setColour(*textColour);
    g.setFont(QXVFonts::inter10());
    drawnLetters.add(midSide ? "M" : "L");
    drawnLetters.add(midSide ? "S" : "R");
    g.drawText(drawnLetters[0], juce::Rectangle<int>(0, 4, letterColumn, 11), juce::Justification::centred,
               true);
    g.drawText(drawnLetters[1], juce::Rectangle<int>(0, 143, letterColumn, 11), juce::Justification::centred,
               true);

    const auto area = display.graphArea;
    juce::Graphics::ScopedSaveState saved(g);
    g.reduceClipRegion(area);
    const auto top = static_cast<float>(area.getY());
    const auto height = static_cast<float>(area.getHeight());
    // The colour is solid for the first 90 percent and then fades out, ending 10 pixels above the
    // bottom so that the lines vanish towards the label row. With a height of 170 it is solid down
    // to 144 and gone at 160.
    juce::ColourGradient fade(*gridColour, 0.0f, top, gridColour->withAlpha(0.0f), 0.0f, top + height - 10.0f,
                              false);
    fade.addColour(0.9, *gridColour);
    g.setGradientFill(fade);
    g.fillRect(juce::Rectangle<float>(static_cast<float>(letterColumn), top, 1.0f, height));

    auto* processor = getProcessorInterface();
    // The tempo matters to the sync mode only; 120 stands in when there is no processor.
    const float bpm = processor != nullptr ? processor->getHostBpm() : 120.0f;
    const int mode = display.snapshot.frequencyMapping;
    for (const float f : gridFrequencies(mode, bpm))
    {
        g.fillRoundedRectangle(display.columnOf(f) - 0.5f, top, 1.0f, height, 0.5f);
        // Zero has no mirror image, so the centre line is drawn once.
        if (f > 0.0f)
            g.fillRoundedRectangle(display.columnOf(-f) - 0.5f, top, 1.0f, height, 0.5f);
    }

    const float rowHeight = std::min(height, 14.0f);
    const juce::Rectangle<float> row(static_cast<float>(area.getX()), top + height - rowHeight,
                                     std::max(0.15f * static_cast<float>(area.getWidth()), 0.0f), rowHeight);
    g.setFont(QXVFonts::inter8());
    g.setColour(*textColour);
    juce::StringArray negatives;
    for (const auto& label : labels(mode, bpm))
    {
        // The note and sync formatters have their own text for zero; the centre reads "0" in every
        // mode.
        const auto text = label.frequency == 0.0f ? juce::String("0") : label.text;
        auto box = row.withCentre({display.columnOf(label.frequency), row.getCentreY()});
        g.drawText(text, box, juce::Justification::centred, false);
        drawnLabels.add(text);
        if (label.frequency > 0.0f)
        {
            box = row.withCentre({display.columnOf(-label.frequency), row.getCentreY()});
            g.drawText("-" + text, box, juce::Justification::centred, false);
            negatives.add("-" + text);
        }
    }
    drawnLabels.addArray(negatives);
}

//==============================================================================
QXVGraddoShifterDisplay::QXVGraddoShifterDisplay(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface)
{
    // The display's own copy starts on the default axis.
    snapshot.axisHalfWidth = 10000.0f;
    snapshot.scaleConstant = 2.0f;
    backplate = std::make_unique<Backplate>(processorInterface, *this);
    addAndMakeVisible(*backplate);
}

QXVGraddoShifterDisplay::~QXVGraddoShifterDisplay()
{
    // Stops the frame callbacks first, so none arrives while the members are being destroyed.
    setCallVBlankCallback(false);
}

// Forgets what was taken from the former node, so the new node's record counts as unseen. The
// feedback cache gets -1, which the clamped value of 0 to 1 can never equal, and so the decay is
// worked out again at the next lane paint.
void QXVGraddoShifterDisplay::setNode(QXVGraddoShifterNode* newNode, int newModuleNumber)
{
    node = newNode;
    moduleNumber = newModuleNumber;
    copiedPublication = drawnPublication = 0;
    displayFeed.reset();
    cachedFeedback = -1.0f;
    backplate->repaint();
    repaint();
}

bool QXVGraddoShifterDisplay::readMidSide() const noexcept
{
    return node != nullptr && node->getCachedState().getBool(QXVGraddoShifterNode::MidSideActive);
}

void QXVGraddoShifterDisplay::resized()
{
    backplate->setBounds(getLocalBounds());
    // A component narrower than the letter column gets a graph area of width 0, not a negative
    // one.
    const int x = std::min(getWidth(), letterColumn);
    graphArea = {x, 0, getWidth() - x, getHeight()};
}

// The constant c makes the axis end exactly at fmax: there the logarithm's argument is 10^k, so p
// is 1. With fmax 10000 and k 2, c is 99, and 1000 Hz gives p of about 0.519 and position 0.759,
// while -1000 Hz gives 0.241. Frequencies past fmax are not clamped and land outside 0 to 1, which
// the echo loop relies on to stop.
float QXVGraddoShifterDisplay::frequencyToPosition(float f, float fmax, float k) noexcept
{
    const float magnitude = std::abs(f);
    // Written as negated comparisons so that a value that is not a number also ends in the middle.
    if (!(magnitude > std::numeric_limits<float>::min()) || !(fmax > 0.0f) || !std::isfinite(f))
        return 0.5f;
    // The shortcut for 3 equals the general formula and only saves the power. A k of 0 would
    // divide by zero below, so it puts every frequency in the middle.
    const float c = k == 3.0f ? 999.0f : std::pow(10.0f, k) - 1.0f;
    const float p = k != 0.0f ? std::log10(magnitude / fmax * c + 1.0f) / k : 0.0f;
    return f >= 0.0f ? 0.5f + 0.5f * p : 0.5f - 0.5f * p;
}

float QXVGraddoShifterDisplay::columnOf(float f) const noexcept
{
    return static_cast<float>(graphArea.getX()) +
           static_cast<float>(graphArea.getWidth()) *
               frequencyToPosition(f, snapshot.axisHalfWidth, snapshot.scaleConstant);
}

// Takes 13 pixels off the top, then up to 63 per lane with a gap of up to 5. A height of 154 gives
// lanes at 13 to 76 and 81 to 144; a height of 50 leaves 37 for the first lane and nothing for the
// second, never a negative size.
juce::Rectangle<float> QXVGraddoShifterDisplay::getLane(int lane) const noexcept
{
    const auto a = graphArea.toFloat();
    const float m = std::min(a.getHeight(), 13.0f);
    const float h1 = std::min(a.getHeight() - m, 63.0f);
    if (lane == 0)
        return {a.getX(), a.getY() + m, a.getWidth(), h1};
    const float r = a.getHeight() - m - h1;
    const float gap = std::min(r, 5.0f);
    return {a.getX(), a.getY() + m + h1 + gap, a.getWidth(), std::min(r - gap, 63.0f)};
}

std::vector<float> QXVGraddoShifterDisplay::gridFrequencies(int mode, float bpm)
{
    std::vector<float> result;
    switch (mode)
    {
    // Modes 0 and 2 share one table; mode 2 uses a hundredth of it, so 5000 becomes 50 Hz. An
    // unknown mode returns an empty list and no grid is drawn.
    case 0:
    case 2:
        for (const float f : fastGrid)
            result.push_back(mode == 0 ? f : f * 0.01f);
        break;
    case 1:
        for (const int v : tuneGrid)
            result.push_back(bipolarNoteToHz(v));
        break;
    case 3:
        for (const int index : syncGrid)
            result.push_back(bipolarSyncToHz(index, bpm));
        break;
    default:
        break;
    }
    return result;
}

// Drops trailing zeros after the decimal point: "200.00 Hz" becomes "200 Hz" and "1.50 kHz"
// becomes "1.5 kHz". The unit is picked first because both cuts remove it. The second test also
// asks for a point, so that "20 Hz" keeps its zero.
juce::String QXVGraddoShifterDisplay::tidyFrequencyLabel(const juce::String& text, float value)
{
    if (value == 0.0f)
        return "0";
    const juce::String unit = text.contains("kHz") ? " kHz" : " Hz";
    if (text.contains(".0"))
        return text.upToFirstOccurrenceOf(".0", false, false) + unit;
    if (text.contains("0 ") && text.contains("."))
        return text.upToFirstOccurrenceOf("0 ", false, false) + unit;
    return text;
}

// Each value here is also in the grid table of its mode, which puts every label under a grid line.
// Keep it so when changing either table.
std::vector<QXVGraddoShifterDisplay::Label> QXVGraddoShifterDisplay::labels(int mode, float bpm)
{
    std::vector<Label> result;
    switch (mode)
    {
    case 0:
    case 2:
        for (const float f : {0.0f, 200.0f, 1000.0f, 5000.0f})
        {
            const float hz = mode == 0 ? f : f * 0.01f;
            result.push_back({tidyFrequencyLabel(formatFrequencyText(hz, true), hz), hz});
        }
        break;
    case 1:
        for (const int v : {0, 37, 61, 85, 109})
            result.push_back({formatBipolarNoteText(static_cast<float>(v)), bipolarNoteToHz(v)});
        break;
    case 3:
        for (const int index : {28, 38, 44, 50, 56})
            result.push_back(
                {formatBipolarSyncRateText(static_cast<float>(index), true), bipolarSyncToHz(index, bpm)});
        break;
    default:
        break;
    }
    return result;
}

// Uses the node without a check; both callers rule out null first. The callback lets the feed
// build a view from the node's settings.
void QXVGraddoShifterDisplay::pollFeed()
{
    displayFeed.poll(node->getViewSnapshot(), node->getSettingsStamp(),
                     [this](QXVGraddoShifterNode::ViewState& state)
                     { return node->buildViewFromSettings(state); });
}

void QXVGraddoShifterDisplay::copySnapshot()
{
    if (node == nullptr)
        return;
    // Nothing to take (or a read that keeps meeting writes) leaves the last copy.
    pollFeed();
    if (displayFeed.hasRecord())
    {
        snapshot = displayFeed.get();
        copiedPublication = displayFeed.getNumber();
    }
}

void QXVGraddoShifterDisplay::paint(juce::Graphics&)
{
    if (!isPrepared(node))
        return;
    // Kept before the copy, which overwrites the snapshot and with it the old axis.
    const float fmax = snapshot.axisHalfWidth;
    copySnapshot();
    const bool midSide = readMidSide();
    // The stored mode starts at -1, which is none of the four modes, so the first record with a
    // valid mode refreshes the backplate.
    if (snapshot.axisHalfWidth != fmax || midSide != cachedMidSide ||
        snapshot.frequencyMapping != backplateMode)
    {
        cachedMidSide = midSide;
        backplateMode = snapshot.frequencyMapping;
        backplate->repaint();
    }
    cachedMidSide = midSide;
}

// The drawn number moves on only when the lanes are really painted, so the request is repeated
// each frame until then. A hidden display does not even poll and catches up on its first visible
// frame.
bool QXVGraddoShifterDisplay::step(bool showing)
{
    if (node == nullptr || !showing)
        return false;
    pollFeed();
    if (displayFeed.getNumber() == drawnPublication && readMidSide() == cachedMidSide)
        return false;
    repaint();
    return true;
}

void QXVGraddoShifterDisplay::vBlankCallback(double)
{
    step(isShownInWindow(*this));
}

void QXVGraddoShifterDisplay::paintOverChildren(juce::Graphics& g)
{
    if (!isPrepared(node))
        return;
    ++lanePaints;
    // Marks the record as drawn; with an unprepared node this line is not reached and step() keeps
    // asking.
    drawnPublication = copiedPublication;
    juce::Graphics::ScopedSaveState saved(g);
    g.reduceClipRegion(graphArea);

    auto* processor = getProcessorInterface();
    auto* parameters = processor != nullptr ? processor->getParameterManager() : nullptr;
    const auto* list = parameters != nullptr ? &parameters->getModuleParameters(moduleNumber) : nullptr;
    // Without a long enough parameter list the last decay stays in use.
    if (list != nullptr && list->size() > QXVGraddoShifterNode::feedback)
    {
        const float feedback = juce::jlimit(
            0.0f, 1.0f,
            parameters->getModulatedValue((*list)[QXVGraddoShifterNode::feedback]->getGlobalIndex()));
        // The power is computed only when the value moves. The eighth root lifts low settings: 0.5
        // gives a decay of about 0.912, 1 gives 0.995, and 0 gives 0 and thus no echoes.
        if (feedback != cachedFeedback)
        {
            cachedFeedback = feedback;
            decay = std::pow(std::min(std::abs(feedback), 1.0f), 0.125f) * 0.995f;
        }
    }
    const bool cross = snapshot.crossFeedback;
    const float left = snapshot.leftHz, right = snapshot.rightHz;
    // With cross feedback each lane gets the other channel's shift as its second step; otherwise
    // both steps are its own.
    drawShiftLane(g, getLane(0), juce::Colour(firstLaneColour), left, cross ? right : left, firstLines);
    drawShiftLane(g, getLane(1), juce::Colour(secondLaneColour), right, cross ? left : right, secondLines);
}

// Draws the shift itself and then its echoes, adding f1 and f2 in turn, beginning with f1. Shifts
// of 100 and 30 Hz give lines at 100, 200, 230, 330 and so on; 100 and 100 give 100, 200, 300. The
// list keeps what was drawn, the shift first.
void QXVGraddoShifterDisplay::drawShiftLane(juce::Graphics& g, juce::Rectangle<float> lane,
                                            juce::Colour colour, float f1, float f2, std::vector<Line>& drawn)
{
    drawn.clear();
    g.setColour(colour);
    float x = columnOf(f1);
    g.fillRoundedRectangle(x - 1.0f, lane.getY(), 2.0f, lane.getHeight(), 1.0f);
    drawn.push_back({x, colour.getAlpha()});
    float frequency = f1;
    float o = decay * decay;
    const auto width = static_cast<float>(getWidth());
    // The limit on the count is needed because a decay of 0.995 is still about 0.72 after 63
    // echoes, and a shift of 0 Hz never leaves the display.
    for (int i = 0; o > 0.0001f && i != maxEchoes; ++i)
    {
        frequency += (i % 2 == 0) ? f1 : f2;
        x = columnOf(frequency);
        // Ends at the first echo outside the component. One that falls in the letter column passes
        // this test but is clipped away.
        if (x - 1.0f < 0.0f || x - 1.0f > width)
            break;
        // The alpha compounds: each echo scales the one before it.
        const float a = static_cast<float>(colour.getAlpha()) / 255.0f * o;
        // With an opaque colour and a decay of 0.9 the first echo gets 0.81, alpha 207, and the
        // second 207 times 0.729, alpha 151.
        const auto alpha =
            static_cast<juce::uint8>(a <= 0.0f ? 0 : (a >= 1.0f ? 255 : juce::roundToInt(a * 255.0f)));
        colour = colour.withAlpha(alpha);
        g.setColour(colour);
        g.fillRoundedRectangle(x - 1.0f, lane.getY(), 2.0f, lane.getHeight(), 1.0f);
        drawn.push_back({x, alpha});
        o *= decay;
    }
}

//==============================================================================
QXVGraddoShifterFilterDisplay::QXVGraddoShifterFilterDisplay(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface)
{
    bandpass = std::make_unique<QXVVariableBandpassDisplay>(processorInterface);
    // Its frame callbacks stay off until setNode() gives it filters to draw.
    bandpass->setCallVBlankCallback(false);
    bandpass->strokeColour = QXVPalette::violet2;
    bandpass->strokeThickness = 1.0f;
    bandpass->fillTopColour = juce::Colour(QXVPalette::shifter::bandpassFillTop);
    bandpass->fillBottomColour = juce::Colour(QXVPalette::shifter::bandpassFillBottom);
    bandpass->cornerSize = 8.0f;
    // Corners and radius match the outline built in resized(), which clips the spectrum behind;
    // change both together.
    bandpass->roundTopLeft = bandpass->roundTopRight = true;
    bandpass->roundBottomLeft = bandpass->roundBottomRight = false;
    bandpass->minimumMagnitude = 0.015849f;
    auto pad = std::make_unique<QXVVariableBandpassDisplay::XYPad>(processorInterface);
    pad->xMin = QXVVariableBandpassDisplay::lowFrequency;
    pad->xMax = QXVVariableBandpassDisplay::highFrequency;
    // The range runs past 0 and 1 at both ends, so those values do not fall on the pad's edges.
    pad->yMin = -0.1f;
    pad->yMax = 1.1f;
    pad->handleStyle = QXVXYPad::PinkHalo;
    pad->valueLabelWidth = 0.0f;
    pad->gesturePerPress = true;
    bandpass->pad = std::move(pad);
    // The handle shows once the display has a node to edit.
    bandpass->addChildComponent(*bandpass->pad);
    addAndMakeVisible(*bandpass);
}

QXVGraddoShifterFilterDisplay::~QXVGraddoShifterFilterDisplay()
{
    setCallVBlankCallback(false);
    // The analyser identifies this display by its address, so it has to be removed while the node
    // still exists.
    if (node != nullptr)
        node->getAnalyser().removeViewer(this);
}

QXVVariableBandpassDisplay::XYPad& QXVGraddoShifterFilterDisplay::getPad() noexcept
{
    // The cast holds because the constructor puts an XYPad there; another kind of pad in that
    // place would break it.
    return static_cast<QXVVariableBandpassDisplay::XYPad&>(*bandpass->pad);
}

void QXVGraddoShifterFilterDisplay::setNode(QXVGraddoShifterNode* newNode, int newModuleNumber)
{
    // Setting the same node again keeps the registration.
    if (node != nullptr && node != newNode)
        node->getAnalyser().removeViewer(this);
    node = newNode;
    moduleNumber = newModuleNumber;
    if (node == nullptr)
    {
        // Takes back each pointer and callback that leads into the former node. Frames that still
        // arrive do nothing here, since step() returns without a node.
        bandpass->setStages(nullptr, nullptr, nullptr);
        bandpass->setSettingsDesigns({}, {});
        getPad().setParameters(nullptr, nullptr, nullptr);
        getPad().setVisible(false);
        return;
    }
    const auto& shifter = node->getShifter();
    bandpass->setStages(&shifter.feedbackFilter, &shifter.secondFeedbackFilter, &node->prepared);
    // The callbacks capture the pointer and not the display, so they stay tied to this node until
    // they are replaced.
    auto* shown = node;
    bandpass->setSettingsDesigns([shown] { return shown->getSettingsStamp().packed(); },
                                 [shown](std::array<QXVIIRResponse, 2>& designs)
                                 { return shown->buildFeedbackDesigns(designs); });
    bandpass->setCallVBlankCallback(true);
    auto* processor = getProcessorInterface();
    auto* parameters = processor != nullptr ? processor->getParameterManager() : nullptr;
    if (parameters != nullptr)
    {
        const auto& list = parameters->getModuleParameters(moduleNumber);
        using S = QXVGraddoShifterNode;
        // A shorter parameter list leaves the pad's parameters as they were.
        if (list.size() > S::feedbackFilterBandWidth)
            getPad().setParameters(list[S::feedbackFilterFrequency], list[S::feedbackFilterBandWidth],
                                   list[S::feedback]);
    }
    getPad().setVisible(true);
    setCallVBlankCallback(true);
    repaint();
}

void QXVGraddoShifterFilterDisplay::resized()
{
    // Adding a shape appends to the path, so the old outline has to go first.
    outline.clear();
    outline.addRoundedRectangle(0.0f, 0.0f, static_cast<float>(getWidth()), static_cast<float>(getHeight()),
                                8.0f, 8.0f, true, true, false, false);
    bandpass->setBounds(getLocalBounds());
}

void QXVGraddoShifterFilterDisplay::paint(juce::Graphics& g)
{
    if (!isPrepared(node))
        return;
    // The band-pass display is a child and paints afterwards, so its curve lies over the spectrum.
    juce::Graphics::ScopedSaveState saved(g);
    g.reduceClipRegion(outline);
    node->getAnalyser().drawSpectrum(g, juce::Colour(spectrumColour));
}

void QXVGraddoShifterFilterDisplay::step(bool showing)
{
    if (!isPrepared(node))
        return;
    // Called for a hidden display too, so the analyser is told that this viewer is not showing;
    // only the repaint is skipped.
    node->getAnalyser().setDisplayArea(this, getLocalBounds(), showing);
    if (showing)
        repaint();
}

void QXVGraddoShifterFilterDisplay::vBlankCallback(double)
{
    step(isShownInWindow(*this));
}
