/*
 * Draws the granular waveform's overlay (beat ticks, playback region, layer windows and grain
 * dots) and the small layer pattern strip. Both displays poll on the vertical blank and repaint
 * only when something they show has changed. Grain data comes from a publisher on the synth node,
 * which is asked for records only while the waveform is live; paintOverChildren then turns the
 * newest record and the modulated parameter values into windows and dots. Both displays read their
 * values through QXVGranularValues, so the strip and the waveform agree on the layer count.
 */
#include "ui/sources/QXVGranularWaveformDisplay.h"

#include "constants/QXVMessageNames.h"
#include "constants/QXVSynthKeys.h"
#include "dsp/samples/QXVInMemorySample.h"
#include "graph/QXVNodeHandler_Parameters.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "nodes/QXVTessalyNode.h"
#include "services/QXVProcessorInterface.h"

#include <cmath>
#include <cstring>

namespace
{
// These rows are looked up in the parameter manager, whereas the marker indexes below count within
// the synth node.
constexpr int layersRow = 191, positionRow = 207, spanRow = 208, sprayRow = 210;
// The marker parameters, local to the synth node.
constexpr int startLocal = 5, endLocal = 6, loopStartLocal = 7;
constexpr juce::uint8 layerAlpha = 0xbf;

const juce::Identifier playbackModeId("GranularPlaybackMode");
const juce::Identifier bipolarId("GranularBipolarSpanActive");
const juce::Identifier layerModeId("GranularLayerMode");

// Gives null when the processor, its manager or the parameter is absent. The QXVGranularValues
// functions accept a null parameter, so callers keep the result unchecked.
QXVParameter* parameterAt(QXVProcessorInterface* p, int row)
{
    auto* manager = p != nullptr ? p->getParameterManager() : nullptr;
    return manager != nullptr ? manager->getParameter(row) : nullptr;
}

// The shared pointer keeps the sample alive for as long as the caller holds it, even if the node
// moves on to another one.
std::shared_ptr<QXVInMemorySample> granularSampleOf(QXVTessalyNode* node)
{
    if (node == nullptr)
        return nullptr;
    return node->getContentHandler().getOriginalSample(QXVTessalyNode_ContentHandler::SampleTarget::granular);
}

bool enabledUpwards(const juce::Component& component)
{
    for (const juce::Component* c = &component; c != nullptr; c = c->getParentComponent())
        if (!c->isEnabled())
            return false;
    return true;
}

// Folds one value into a running key. Comparing bit patterns means any change counts, however
// small, and the multiplication makes the order of values matter. Overflow simply wraps, as the
// type is unsigned.
std::uint64_t mixBits(std::uint64_t key, float value) noexcept
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return (key ^ bits) * 0x100000001b3ull;
}
} // namespace

//==============================================================================
float QXVGranularValues::presentNormalised(QXVTessalyNode* node, QXVParameter* parameter) noexcept
{
    // Adds the modulation sum to the normalised value and clamps the result: 0.8 with a sum of 0.5
    // gives 1.0. A sum that is not finite is ignored, and a value that is not finite becomes 0, so
    // callers can draw with the result directly. The handler is asked by local index, not by
    // manager row.
    if (parameter == nullptr)
        return 0.0f;
    float value = parameter->getValue();
    if (node != nullptr && node->parameterHandler != nullptr)
    {
        const int row = parameter->getLocalIndex();
        if (node->parameterHandler->isRowModulated(row))
        {
            const float sum = node->parameterHandler->getModulationSum(row);
            if (std::isfinite(sum))
                value += sum;
        }
    }
    return std::isfinite(value) ? juce::jlimit(0.0f, 1.0f, value) : 0.0f;
}

float QXVGranularValues::presentPlain(QXVTessalyNode* node, QXVParameter* parameter) noexcept
{
    // Modulation is added before the conversion to the plain range, so a modulated value cannot
    // leave the parameter's range.
    if (parameter == nullptr)
        return 0.0f;
    return QXVParameter::toPlain(parameter->getActiveRange(), presentNormalised(node, parameter));
}

int QXVGranularValues::layerCount(QXVTessalyNode* node, QXVParameter* layers) noexcept
{
    if (layers == nullptr)
        return 1;
    // Rounds to the nearest whole layer, so a modulated 3.6 counts as 4. No upper limit is applied
    // here; users that index arrays clamp the count themselves.
    const float plain = presentPlain(node, layers);
    return std::isfinite(plain) ? static_cast<int>(std::lround(plain)) : 1;
}

int QXVGranularValues::stateInt(QXVTessalyNode* node, const juce::Identifier& property, int fallback)
{
    if (node == nullptr || !node->nodeState.isValid())
        return fallback;
    // Accepts numbers stored as text, and truncates: "2.9" gives 2. The fallback covers a missing
    // node, state or property and a value that is not finite; text that holds no number reads as
    // 0, not as the fallback.
    const juce::var value = node->nodeState.getProperty(property, fallback);
    const double v = value.isString() ? value.toString().getDoubleValue() : static_cast<double>(value);
    return std::isfinite(v) ? static_cast<int>(v) : fallback;
}

//==============================================================================
QXVGranularWaveformDisplay::QXVGranularWaveformDisplay(QXVProcessorInterface* processorInterface)
    : QXVSampleDisplay(processorInterface, {true, "GranularActive", startLocal, endLocal, loopStartLocal, {}})
{
    layersParameter = parameterAt(processorInterface, layersRow);
    spanParameter = parameterAt(processorInterface, spanRow);
    sprayParameter = parameterAt(processorInterface, sprayRow);
    positionParameter = parameterAt(processorInterface, positionRow);

    // The pad gets position first, null in place of a second parameter, and spray. It has to exist
    // before refreshSample below, which ends in updatePlaybackModeView and sets its visibility.
    // addChildComponent leaves it hidden until then.
    positionPad = std::make_unique<QXVXYPad>(processorInterface);
    positionPad->setParameters(positionParameter, nullptr, sprayParameter);
    positionPad->handleStyle = 3;
    positionPad->xMin = 0.0f;
    positionPad->xMax = 1.0f;
    positionPad->cursor = juce::MouseCursor::LeftRightResizeCursor;
    positionPad->handleWidth = 14.0f;
    addChildComponent(*positionPad);
    addBrowseButton();

    refreshSample();
    // Follows refreshSample because it works out the length from the sample that is now shown.
    takeTempo();
    updatePlaybackModeView();
    listenForMessage(QXVMessageNames::GRANULAR_NEW_SAMPLE_LOADED);
    setCallVBlankCallback(true);
}

QXVGranularWaveformDisplay::~QXVGranularWaveformDisplay()
{
    // Gives back an outstanding request, so that the synth node's count of requests stays balanced
    // after the display is gone.
    setFollowingGrains(false);
}

bool QXVGranularWaveformDisplay::engineOn() const noexcept
{
    return synthNode != nullptr && synthNode->getStateBool(QXVSynthKeys::GranularActive);
}

// Holds at most one request. The flag changes together with each add or remove, so repeated calls
// with the same value do nothing and the vertical blank callback can call this on every frame.
void QXVGranularWaveformDisplay::setFollowingGrains(bool follow)
{
    if (follow == followingGrains || synthNode == nullptr)
        return;
    followingGrains = follow;
    if (follow)
        synthNode->getGrainRecord().addRequest();
    else
        synthNode->getGrainRecord().removeRequest();
}

// Returns true only when a newer record was copied into the member. Comparing publication numbers
// first avoids the read when nothing is new. A read that returns 0 leaves recordNumber alone, so
// the next call tries again.
bool QXVGranularWaveformDisplay::takeGrainRecord()
{
    if (synthNode == nullptr)
        return false;
    auto& publisher = synthNode->getGrainRecord();
    if (publisher.getPublicationNumber() == recordNumber)
        return false;
    const auto number = publisher.read(record);
    if (number == 0)
        return false;
    recordNumber = number;
    return true;
}

void QXVGranularWaveformDisplay::refreshSample()
{
    showSample(granularSampleOf(synthNode));
    if (hasSample())
    {
        // Remembered so that paintOverChildren can notice a different rate and refresh before it
        // draws.
        lastSampleRate = shownSample->getSampleRate();
        markerGroup->_updateFromParameters(true, true, true);
    }
    thumbnail->setVisible(!inactive && hasSample());
    updatePlaybackModeView();
}

void QXVGranularWaveformDisplay::takeTempo()
{
    // A tempo of 0 or below means no snapping and no beat ticks. The length in seconds is frames
    // divided by rate: 96000 at 48000 gives 2 s. drawnTempo copies what the markers use, so the
    // ticks and the snapping share one tempo.
    float bpm = 0.0f;
    if (synthNode != nullptr)
        bpm = static_cast<float>(synthNode->getContentHandler().getRecords().granularSample.bpm);
    if (hasSample())
    {
        markerGroup->sampleLengthSeconds =
            static_cast<float>(shownSample->getLength()) / shownSample->getSampleRate();
        markerGroup->snapEnabled = bpm > 0.0f;
        markerGroup->tempoBpm = bpm > 0.0f ? bpm : 0.0f;
    }
    else
    {
        markerGroup->sampleLengthSeconds = 0.0f;
        markerGroup->snapEnabled = false;
        markerGroup->tempoBpm = 0.0f;
    }
    drawnTempo = markerGroup->tempoBpm;
}

void QXVGranularWaveformDisplay::updatePlaybackModeView()
{
    const int mode = QXVGranularValues::stateInt(synthNode, playbackModeId, 0);
    // Mode 0 shows the position pad and every other mode the markers, so the two are never visible
    // together. While inactive or without a sample both are hidden.
    const bool live = !inactive && hasSample();
    markerGroup->setShowLoopMarkers(false);
    markerGroup->setVisible(live && mode != 0);
    positionPad->setVisible(live && mode == 0);
    repaint();
}

void QXVGranularWaveformDisplay::handleMessage(const QXVMessage* message)
{
    if (message == nullptr || message->name != QXVMessageNames::GRANULAR_NEW_SAMPLE_LOADED)
        return;
    // The sample comes first, since takeTempo measures the one that refreshSample has just put in
    // place.
    refreshSample();
    takeTempo();
    repaint();
}

void QXVGranularWaveformDisplay::resized()
{
    layOutSampleChildren();
    positionPad->handleWidth = 14.0f;
    // The handle spans the full height, so it is set anew with every size. JUCE calls a child's
    // resized from setBounds only if its size changed; the direct call below lays the pad out in
    // either case.
    positionPad->handleHeight = static_cast<float>(getHeight());
    positionPad->setBounds(getLocalBounds());
    positionPad->resized();
    refreshSample();
}

void QXVGranularWaveformDisplay::visibilityChanged()
{
    // Only stopping is handled here. vBlankCallback takes up the request again once all its
    // conditions hold.
    if (!isVisible())
        setFollowingGrains(false);
}

void QXVGranularWaveformDisplay::parentHierarchyChanged()
{
    // Covers removal from a window, where this component's own visible flag does not change.
    if (!isShownInWindow(*this))
        setFollowingGrains(false);
}

// Sums up what the layer windows depend on in one number, so the vertical blank callback needs a
// single comparison to notice a change. Modulated values are used, which keeps the windows moving
// while a modulator runs even if no control is touched.
std::uint64_t QXVGranularWaveformDisplay::windowInputsKey() const noexcept
{
    std::uint64_t key = 0xcbf29ce484222325ull;
    key = mixBits(key, QXVGranularValues::presentNormalised(synthNode, layersParameter));
    key = mixBits(key, QXVGranularValues::presentNormalised(synthNode, spanParameter));
    key = mixBits(key, QXVGranularValues::presentNormalised(synthNode, sprayParameter));
    key = mixBits(key, QXVGranularValues::presentNormalised(synthNode, positionParameter));
    key = mixBits(key, static_cast<float>(markerGroup->getStartMarker().getX()));
    key = mixBits(key, static_cast<float>(markerGroup->getEndMarker().getX()));
    key = mixBits(key, engineOn() ? 1.0f : 0.0f);
    return key;
}

void QXVGranularWaveformDisplay::vBlankCallback(double)
{
    // Following stops as soon as one of these conditions fails, so a hidden, disabled or
    // sampleless display keeps no request open.
    const bool live =
        isShownInWindow(*this) && enabledUpwards(*this) && !inactive && hasSample() && engineOn();
    setFollowingGrains(live);
    if (!live)
        return;
    // Grains move only with a new record; windows also with their settings.
    const bool moved = takeGrainRecord();
    // grainsDrawn keeps this true for one more repaint after the voice stops. Without it the last
    // dots would stay on screen, because the new record has no active grains to report.
    const bool sounding = record.active != 0 || grainsDrawn;
    const auto inputs = windowInputsKey();
    if ((moved && sounding) || inputs != drawnInputs)
    {
        drawnInputs = inputs;
        ++frameRepaints;
        repaint();
    }
}

void QXVGranularWaveformDisplay::computeLayerWindows(float position, float W, float H)
{
    // The clamp keeps the index within maxLayers for the position and colour arrays. numLayers
    // passes the same count on to the painting code.
    const int n = juce::jlimit(1, maxLayers, QXVGranularValues::layerCount(synthNode, layersParameter));
    const bool bipolar = synthNode != nullptr && synthNode->nodeState.isValid() &&
                         static_cast<bool>(synthNode->nodeState.getProperty(bipolarId, false));
    const float span = QXVGranularValues::presentPlain(synthNode, spanParameter);
    const float spray = QXVGranularValues::presentPlain(synthNode, sprayParameter);
    const int mode = QXVGranularValues::stateInt(synthNode, playbackModeId, 0);
    const auto nf = static_cast<float>(n);

    layerPath.clear();
    numLayers = n;
    for (int i = 0; i < n; ++i)
    {
        // Layers are spaced by span / n from the position. Bipolar mode centres them on it: with 4
        // layers the shift is 0.375, so s runs -0.375, -0.125, 0.125, 0.375 and not 0, 0.25, 0.5,
        // 0.75.
        float s = static_cast<float>(i) / nf;
        if (bipolar)
            s -= 0.5f - 0.5f / nf;
        const float x = span * s + position;
        // Wraps into 0 to 1, so -0.375 becomes 0.625. For a tiny negative x the subtraction rounds
        // to exactly 1.0f; the limit below keeps the position under 1.
        float p = x - std::floor(x);
        if (!std::isfinite(p))
            p = 0.0f;
        layerPositions[static_cast<size_t>(i)] = juce::jlimit(0.0f, 0.99999988f, p);

        const juce::Colour start(layerStartColour), end(layerEndColour);
        juce::Colour colour;
        if (!bipolar)
            colour = start.interpolatedWith(end, static_cast<float>(i) / nf);
        else
        {
            // The middle layer gets the start colour and the outermost ones the end colour: with 5
            // layers q is 0, 0.25, 0.5, 0.75, 1. A single layer would divide by zero, so it takes
            // q = 0 and with it the end colour.
            const float q = n < 2 ? 0.0f : static_cast<float>(i) / static_cast<float>(n - 1);
            colour = q < 0.5f ? end.interpolatedWith(start, 2.0f * q)
                              : start.interpolatedWith(end, 2.0f * q - 1.0f);
        }
        layerColours[static_cast<size_t>(i)] = colour.withAlpha(layerAlpha);
    }
    for (int i = 0; i < n; ++i)
    {
        // Each window is spray wide and centred on its layer. Outside mode 1, what sticks out at
        // one edge is added at the other: with W 600, spray 0.1 and position 0.02 the window
        // starts at -18, so a piece 18 wide is added at 582. In mode 1 the overhang is simply cut
        // off.
        const float w = spray * W;
        const float left = layerPositions[static_cast<size_t>(i)] * W - w / 2.0f;
        if (mode != 1)
        {
            if (left < 0.0f)
                layerPath.addRectangle(W + left, 0.0f, -left, H);
            if (left + w >= W)
                layerPath.addRectangle(0.0f, 0.0f, left + w - W, H);
        }
        layerPath.addRectangle(left, 0.0f, w, H);
    }
}

std::array<juce::Point<float>, 2>
QXVGranularWaveformDisplay::grainDotCentres(const QXVGranularGrainRecord::Grain& grain, int layers, float W,
                                            float H) noexcept
{
    // Gives one dot for the grain's start in the upper half and one for its end in the lower half.
    // Height follows a sine with three cycles across the width, shifted by layer so that layers
    // separate; the -0.5 inverts the lower curve. With H 97 the amplitude is 28.5, so the dots
    // stay within 10 to 38.5 and 58.5 to 87. W must be above zero, which paintOverChildren checks
    // before calling.
    const float R = std::floor(grain.start * W);
    const float V = std::floor(grain.end * W);
    const float S = static_cast<float>(grain.layer) / static_cast<float>(juce::jmax(1, layers));
    const float amplitude = H / 2.0f - 20.0f;
    const float pi6 = 6.0f * juce::MathConstants<float>::pi;
    const float y1 = 10.0f + amplitude * (std::sin(pi6 * (R / W + S)) + 1.0f) / 2.0f;
    const float y2 = H / 2.0f + 10.0f + amplitude * (std::sin(pi6 * (S + V / W - 0.5f)) + 1.0f) / 2.0f;
    return {juce::Point<float>(R, y1), juce::Point<float>(V, y2)};
}

void QXVGranularWaveformDisplay::paintOverChildren(juce::Graphics& g)
{
    ++paintCount;
    // Cleared first and set again only if dots are drawn, so vBlankCallback knows whether there is
    // something to erase.
    grainsDrawn = false;
    const int w = getWidth(), h = getHeight();
    const float W = static_cast<float>(w), H = static_cast<float>(h);

    if (!inactive)
    {
        if (!hasSample())
            dropIcon.drawAt(g, getLocalBounds().toFloat(), juce::Justification::centred);
        else if (engineOn() && w > 0)
        {
            if (shownSample->getSampleRate() != lastSampleRate)
                refreshSample();
            const double seconds =
                static_cast<double>(shownSample->getLength()) / shownSample->getSampleRate();
            const double bpm = static_cast<double>(drawnTempo);
            if (bpm > 0.0 && seconds > 0.0)
            {
                // Width of one beat as a fraction of the sample: 120 bpm over 2 s gives 0.25, so a
                // tick every 148 pixels at a width of 592. The test above keeps the step positive;
                // with a step of 0 the loop would not end.
                const double step = 60.0 / bpm / seconds;
                g.setColour(juce::Colour(gridColour));
                for (double x = 0.0; x < W; x += step * W)
                    g.drawLine(static_cast<float>(x), H - 6.0f, static_cast<float>(x), H, 1.0f);
            }

            const int mode = QXVGranularValues::stateInt(synthNode, playbackModeId, 0);
            if (getLocalBounds() != drawnSize)
            {
                drawnSize = getLocalBounds();
                thumbnail->repaint();
            }
            const float startCentre = static_cast<float>(markerGroup->getStartMarker().getCentreX());
            const float endCentre = static_cast<float>(markerGroup->getEndMarker().getCentreX());
            // In mode 0 the region is the whole width, otherwise the span between the marker
            // centres. jmax gives an empty region if the end lies left of the start.
            juce::Rectangle<float> region(0.0f, 0.0f, W, H);
            if (mode != 0)
            {
                region = {startCentre, 0.0f, juce::jmax(0.0f, endCentre - startCentre), H};
                if (markerGroup->isRegionHovered())
                {
                    g.setGradientFill(juce::ColourGradient(juce::Colour(regionBottomColour), W / 2.0f, 0.0f,
                                                           juce::Colour(regionTopColour), W / 2.0f, H,
                                                           false));
                    g.fillRect(region);
                }
            }
            g.setGradientFill(juce::ColourGradient(juce::Colour(regionBottomColour), 0.0f, H,
                                                   juce::Colour(regionTopColour), 0.0f, 0.0f, false));
            g.fillRect(region);
            if (mode != 0)
                markerGroup->drawMarkers(g, true);

            // Layers and grains, from the newest record.
            takeGrainRecord();
            // The record's read position and grains are used only while its voice is active and
            // has a sample.
            const bool voiceLive = record.voice >= 0 && record.active != 0 && record.hasSample != 0;
            // A sounding voice sets the position. At rest the windows sit where playback would be
            // set to begin: at the start marker, or at the modulated position parameter in mode 0.
            float position;
            if (voiceLive)
                position = static_cast<float>(record.readPosition);
            else if (mode != 0)
                position = W > 0.0f ? startCentre / W : 0.0f;
            else
                position = QXVGranularValues::presentNormalised(synthNode, positionParameter);
            computeLayerWindows(position, W, H);
            if (!g.getClipBounds().isEmpty() && !layerPath.isEmpty())
            {
                g.setGradientFill(juce::ColourGradient(juce::Colour(regionBottomColour), W / 2.0f, 0.0f,
                                                       juce::Colour(regionTopColour), W / 2.0f, H, false));
                g.fillPath(layerPath);
            }
            for (int i = 0; i < numLayers; ++i)
            {
                g.setColour(layerColours[static_cast<size_t>(i)]);
                // Scaling by W - 2 and adding 1 keeps the line off the outer pixel at both edges.
                g.fillRect(juce::Rectangle<float>(layerPositions[static_cast<size_t>(i)] * (W - 2.0f) + 1.0f,
                                                  0.0f, 0.5f, H));
            }
            if (voiceLive)
            {
                g.setColour(juce::Colour(grainColour));
                // The count comes from the record and is clamped to the size of its grain array
                // before it is used as an index limit.
                const int count = juce::jlimit(0, QXVGranularGrainRecord::maxGrains, record.numGrains);
                for (int i = 0; i < count; ++i)
                {
                    const auto& grain = record.grains[static_cast<size_t>(i)];
                    // A grain of size 0 still gets a dot 4 pixels wide; size 3 gives 10.
                    const float d = 2.0f * grain.size + 4.0f;
                    for (const auto& centre : grainDotCentres(grain, numLayers, W, H))
                        g.fillEllipse(centre.x - d / 2.0f, centre.y - d / 2.0f, d, d);
                }
                grainsDrawn = count > 0;
            }
            drawnRecordNumber = recordNumber;
        }
    }
    // Outside the tests above, so a dragged file gets its highlight even when the strip is
    // inactive or has no sample.
    if (isDragHovering)
        drawDragHighlight(g, getLocalBounds());
}

//==============================================================================
QXVGrainLayerPatternDisplay::QXVGrainLayerPatternDisplay(QXVProcessorInterface* processorInterface,
                                                         QXVTessalyNode* synthNode)
    : QXVComponent(processorInterface), node(synthNode)
{
    setRepaintsOnMouseActivity(false);
    // Clicks pass through to whatever lies beneath; the strip only shows the pattern.
    setInterceptsMouseClicks(false, false);
    layersParameter = parameterAt(processorInterface, layersRow);
    setCallVBlankCallback(true);
}

QXVGrainLayerPatternDisplay::~QXVGrainLayerPatternDisplay() = default;

int QXVGrainLayerPatternDisplay::readMode() const
{
    // Falls back to 1, the evenly spaced pattern, whereas the playback mode falls back to 0.
    return QXVGranularValues::stateInt(node, layerModeId, 1);
}

int QXVGrainLayerPatternDisplay::readLayers() const noexcept
{
    return QXVGranularValues::layerCount(node, layersParameter);
}

// Compares with the last values seen and leaves the calculation to paint by setting recompute, so
// several changes between two paints cost one calculation.
bool QXVGrainLayerPatternDisplay::checkForChange()
{
    const int mode = readMode();
    const int layers = readLayers();
    if (mode == seenMode && layers == seenLayers)
        return false;
    seenMode = mode;
    seenLayers = layers;
    recompute = true;
    return true;
}

void QXVGrainLayerPatternDisplay::vBlankCallback(double)
{
    // Returns before checkForChange, so a change made while the strip is hidden or disabled is not
    // marked as seen and is picked up once it shows again.
    if (!isShownInWindow(*this) || !enabledUpwards(*this))
        return;
    if (checkForChange())
        repaint();
}

// Fills eight normalised positions for n layers. With n = 4, mode 1 gives 0, 0.25, 0.5, 0.75 and
// mode 4 about 0, 0.15, 0.5, 0.85; mode 5 crowds towards the left, with the third at about 0.15.
// Modes 4 and 5 leave slots beyond t = 1 as they were, and an unknown mode leaves them all; paint
// draws only the first n.
void QXVGrainLayerPatternDisplay::computePositions(int mode, int n, std::array<float, 8>& positions) noexcept
{
    static constexpr std::array<float, 8> randomPattern{0.00134372f, 0.965502f, 0.498465f, 0.160224f,
                                                        0.810141f,   0.183558f, 0.358097f, 0.359308f};
    if (n < 1)
        return;
    const auto nf = static_cast<float>(n);
    const float root = std::sqrt(1000.0f);
    for (int k = 0; k < 8; ++k)
    {
        const float t = static_cast<float>(k) / nf;
        auto& p = positions[static_cast<size_t>(k)];
        switch (mode)
        {
        case 1:
            p = t;
            break;
        case 2:
            p = 0.0f;
            break;
        case 3:
            // A fixed table, so the random pattern looks the same at each paint.
            p = randomPattern[static_cast<size_t>(k)];
            break;
        case 4:
            if (t <= 1.0f)
            {
                const float s = std::sin(juce::MathConstants<float>::halfPi * t);
                p = s * s;
            }
            break;
        case 5:
            if (t <= 1.0f)
                p = (std::pow(root, t) - 1.0f) / (root - 1.0f);
            break;
        default:
            break;
        }
    }
}

void QXVGrainLayerPatternDisplay::paint(juce::Graphics& g)
{
    if (!enabledUpwards(*this))
        return;
    const int mode = readMode();
    const int n = readLayers();
    if (n < 1)
        return;
    // The positions are normalised and do not depend on the width, so a resize needs no new
    // calculation.
    if (recompute)
    {
        recompute = false;
        ++recomputes;
        computePositions(mode, n, positions);
    }
    const float W = static_cast<float>(getWidth()), H = static_cast<float>(getHeight());
    g.setColour(juce::Colour(lineColour));
    // All layers share position 0 in this mode, so separate lines would hide one another. A block
    // one pixel wide per layer, up to 8, shows the count instead.
    if (mode == 2)
    {
        g.fillRect(0, 0, juce::jmin(n, 8), getHeight());
        return;
    }
    // A single layer sits at the left edge in the other modes; mode 3 goes on to use the first
    // entry of its table.
    if (n == 1 && mode != 3)
    {
        g.drawLine(1.0f, 0.0f, 1.0f, H);
        return;
    }
    for (int i = 0; i < juce::jmin(n, 8); ++i)
    {
        // Keeps one pixel free at each side: at a width of 57, four even layers land at 1, 14.75,
        // 28.5 and 42.25.
        const float x = positions[static_cast<size_t>(i)] * (W - 2.0f) + 1.0f;
        g.drawLine(x, 0.0f, x, H);
    }
}
