/*
 * Shows one oscillator's wavetable as a waveform, a spectrum, both at once or a stack of frames,
 * and imports wavetable files chosen by the user. On each display frame, refresh steps the synth
 * node's display voice, fetches the current table and, if the picture would change, rebuilds the
 * paths that paint then draws. The spectrum depends on the bin layout worked out in resized, so a
 * new size forces a rebuild. A single file is imported on a pool thread and installed back on the
 * message thread; several entries, or a folder, go to the database as a batch.
 */
#include "ui/sources/QXVWavetableDisplay.h"

#include "constants/QXVHelpTexts.h"
#include "core/QXVFileChoosers.h"
#include "core/QXVMenus.h"
#include "dsp/oscillators/QXVWavetableOscillator.h"
#include "dsp/wavetables/QXVRawWavetableFrames.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/services/QXVDatabaseRecords.h"
#include "managers/database_manager/services/QXVDatabaseUserContent.h"
#include "managers/files/QXVContentFiles.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "managers/session/QXVSessionInfo.h"
#include "nodes/QXVTessalyNode.h"
#include "nodes/QXVTessalyNodeContentHandler.h"
#include "nodes/QXVTessalyNodeVoiceHandler.h"
#include "nodes/QXVTessalySynthVoice.h"
#include "services/QXVProcessorInterface.h"
#include "ui/sources/QXVSampleDropTarget.h"
#include "ui/sources/QXVWavetableDisplayControls.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVControlFactories.h"
#include "ui/toolkit/QXVLooks.h"

#include <QXVBinaryData.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
// A wavetable file's bytes are checked before any read: the longest table
// (1024 frames of 2048 stereo 32-bit samples) with room for its header.
constexpr juce::int64 maxWavetableFileBytes = juce::int64{64} << 20;

// Shared by all displays. It goes up before a job is queued and down when the job's result reaches
// the message thread, so it also covers the install step.
std::atomic<int> importsRunning{0};

// Wraps a phase into the range from 0 up to, but not including, 1: 1.25 gives 0.25 and -0.25 gives
// 0.75. The limit matters for tiny negative values, where the subtraction rounds to exactly 1.
float frac01(float a) noexcept
{
    return juce::jlimit(0.0f, 0.9999999f, a - std::floor(a));
}

float finiteOr(float value, float fallback) noexcept
{
    return std::isfinite(value) ? value : fallback;
}
} // namespace

QXVWavetableDisplay::QXVWavetableDisplay(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface), presentFrame(1, frameSize), workFrame(1, frameSize),
      incomingFrame(1, frameSize), rawFrame(1, frameSize),
      magnitudes(static_cast<size_t>(numMagnitudes), 0.0f)
{
    setOpaque(false);
    setRepaintsOnMouseActivity(false);
    getShadow().setDrawingEnabled(false, false);
    synthNode = QXVSampleImport::findSynthNode(processorInterface);
    // A new audio buffer isn't zeroed, and refresh compares rawFrame with the incoming frame
    // before it has ever been written to.
    presentFrame.clear();
    workFrame.clear();
    incomingFrame.clear();
    rawFrame.clear();
    _initBrowseButton();
    _initSlicingButton();
    // Pointer events over the buttons reach this display too.
    for (auto* child : getChildren())
        child->addMouseListener(this, true);
    spectralSlope.setNumBins(numMagnitudes);
    spectralSlope.setSlope(3.0f, 0.0f, 44100.0);
    // Used as a lookup table from level (0 to 1) to colour, never drawn as a gradient itself.
    levelColourMap = juce::ColourGradient(juce::Colour(violet).withAlpha(0.0f), 0.0f, 0.0f,
                                          juce::Colour(violet), 1.0f, 0.0f, false);
}

QXVWavetableDisplay::~QXVWavetableDisplay()
{
    // Frame callbacks stop before the watcher is given up; a late frame could otherwise register
    // this display with the node again.
    setCallVBlankCallback(false);
    setWatching(false);
    for (auto* child : getChildren())
        child->removeMouseListener(this);
    browseButton->onClick = nullptr;
    slicingButton->onClick = nullptr;
}

void QXVWavetableDisplay::_initBrowseButton()
{
    browseButton = std::make_unique<QXVButton>(getProcessorInterface());
    browseButton->setStyle(QXVButtonLook::FlatSVG);
    if (auto* style = browseButton->style.get())
    {
        style->icon.setData(QXVBinaryData::Folder_Icon_svg,
                            static_cast<size_t>(QXVBinaryData::Folder_Icon_svgSize));
        style->colourOff = style->colourOn = juce::Colour(iconColour);
        style->colourOffOver = style->colourOnOver = juce::Colour(iconOverColour);
    }
    browseButton->setTooltip(QXVHelpTexts::wavetableImport().wavetableImport);
    browseButton->onClick = [this] { showBrowseMenu(); };
    // Added hidden; mouseEnter shows both buttons and mouseExit hides them.
    addChildComponent(*browseButton);
}

void QXVWavetableDisplay::_initSlicingButton()
{
    slicingButton = std::make_unique<QXVButton>(getProcessorInterface());
    slicingButton->setStyle(QXVButtonLook::FlatSVG);
    if (auto* style = slicingButton->style.get())
    {
        style->icon.setData(QXVBinaryData::waveslicer_icon_svg,
                            static_cast<size_t>(QXVBinaryData::waveslicer_icon_svgSize));
        style->colourOff = style->colourOn = juce::Colour(iconColour);
        style->colourOffOver = style->colourOnOver = juce::Colour(iconOverColour);
    }
    slicingButton->setTooltip(QXVHelpTexts::wavetableImport().slicingOptions);
    slicingButton->onClick = [this]
    {
        if (oscillatorOff)
            return;
        // The slicing panel belongs to the parent, so with any other kind of parent the click does
        // nothing.
        if (auto* controls = dynamic_cast<QXVWavetableDisplayControls*>(getParentComponent()))
            controls->getCreateWavetablePanel().setVisible(true);
    };
    addChildComponent(*slicingButton);
}

// Returns a pointer into the synth node's display voice, which stays owned by the node. It is null
// without a node or with an index other than 1 or 2, so callers have to check it.
QXVWavetableOscillator* QXVWavetableDisplay::displayOscillator() const noexcept
{
    if (synthNode == nullptr || (oscillatorIndex != 1 && oscillatorIndex != 2))
        return nullptr;
    auto& voice = *synthNode->getVoiceHandler().displayVoice;
    return &(oscillatorIndex == 1 ? voice.wavetable1Module : voice.wavetable2Module).oscillator;
}

// Looks a row up by its composed name: "StartPhase" on oscillator 2 becomes
// "Wavetable2StartPhase". An unknown name, a missing node and a value that isn't finite all give
// 0, so callers can clamp the result without further checks.
float QXVWavetableDisplay::presentValue(const char* name) const noexcept
{
    if (synthNode == nullptr)
        return 0.0f;
    char full[64];
    std::snprintf(full, sizeof(full), "Wavetable%d%s", oscillatorIndex == 1 ? 1 : 2, name);
    const int row = QXVTessalyNode::rowNamed(full);
    return row >= 0 ? finiteOr(synthNode->publishedRowValue(row), 0.0f) : 0.0f;
}

// Called on each refresh, so the flag makes sure that one add is matched by one remove however
// often the same state is requested.
void QXVWavetableDisplay::setWatching(bool on) noexcept
{
    if (synthNode == nullptr || on == watching)
        return;
    watching = on;
    if (on)
        synthNode->addDisplayWatcher();
    else
        synthNode->removeDisplayWatcher();
}

// Accepts numbers and text: 2.9 and "2.9" give 2, 7 gives 3, and -1 or a missing value gives 0.
// Infinite and NaN values are caught before the cast, since converting them to int is undefined.
int QXVWavetableDisplay::viewModeFromStored(const juce::var& stored)
{
    const double value = stored.isInt() || stored.isInt64() || stored.isDouble() || stored.isBool()
                             ? static_cast<double>(stored)
                             : stored.toString().getDoubleValue();
    return std::isfinite(value) ? static_cast<int>(juce::jlimit(0.0, 3.0, value)) : 0;
}

//==============================================================================
void QXVWavetableDisplay::mouseEnter(const juce::MouseEvent&)
{
    // Events from the buttons arrive here too, so this also runs when the pointer moves onto a
    // button that is already showing.
    if (browseButton->isVisible() || oscillatorOff)
        return;
    browseButton->setVisible(true);
    slicingButton->setVisible(true);
}

void QXVWavetableDisplay::mouseExit(const juce::MouseEvent&)
{
    // Moving from the display onto one of its buttons counts as an exit. Without this check the
    // buttons would vanish just as the pointer reached them.
    if (isMouseOver(true))
        return;
    browseButton->setVisible(false);
    slicingButton->setVisible(false);
}

void QXVWavetableDisplay::mouseDown(const juce::MouseEvent& e)
{
    // Presses on the two buttons come through the mouse listener as well and must not change the
    // view.
    if (e.eventComponent != this || oscillatorOff)
        return;
    // Steps through waveform, both, spectrum and frame stack, then from 3 back to 0.
    viewMode = (viewMode + 1) % 4;
    // The view is remembered only with a valid session tree and key. The null undo manager keeps
    // the change out of the undo history.
    if (auto* session =
            getProcessorInterface() != nullptr ? getProcessorInterface()->getSessionInfo() : nullptr)
        if (session->tree.isValid() && viewModeKey.isValid())
            session->tree.setProperty(viewModeKey, viewMode, nullptr);
    // The audio may not have changed, so without this flag refresh would keep the old picture. The
    // direct call shows the new view without waiting for the next frame.
    needsRedraw = true;
    vBlankCallback(getLastVBlankTime());
}

//==============================================================================
float QXVWavetableDisplay::harmonicX(float k, int width) noexcept
{
    float t = 0.0f;
    if (k >= 512.0f)
        t = 1.0f;
    else if (k > 0.0f)
        t = std::log10(1.0f + 999.0f * k / 512.0f) / 3.0f;
    return (static_cast<float>(width) + 22.0f) * t - 22.0f;
}

// Zero lies in the middle and positive values go up. At a height of 100, a value of 1 gives 50 -
// 48 / 1.025, about 3.2, so a full-scale peak stays clear of the edge.
float QXVWavetableDisplay::waveformY(float value, float height) noexcept
{
    return height / 2.0f - (value / 1.025f) * (height / 2.0f - 2.0f);
}

void QXVWavetableDisplay::resized()
{
    const int w = getWidth(), h = getHeight();
    waveformFill = makeCentreFadeGradient({0.0f, 0.0f}, {0.0f, static_cast<float>(h)});
    // For the combined view, where the waveform has just the upper half.
    waveformFillHalf = makeCentreFadeGradient({0.0f, 0.0f}, {0.0f, static_cast<float>(h / 2)});
    frameStackGradient =
        juce::ColourGradient(juce::Colour(violet).withAlpha(static_cast<juce::uint8>(0x80)), 0.0f, 0.0f,
                             juce::Colour(stackBottomColour), 0.0f, static_cast<float>(h), false);
    browseButton->setBounds(w - 23, 5, 18, 18);
    slicingButton->setBounds(w - 43, 9, 14, 12);
    spectrumFill = juce::ColourGradient(juce::Colours::transparentBlack, 0.0f, 0.0f,
                                        juce::Colours::transparentBlack, static_cast<float>(w), 0.0f, false);
    // Keeps the gradient's direction and drops its colours; _buildSpectrumPath adds one stop per
    // point.
    spectrumFill.clearColours();

    // One spike (shoulder, peak, shoulder) per visible harmonic; harmonics
    // within half a pixel of the last spike add their bins to its right shoulder.
    binCounts.clear();
    binX.clear();
    binCounts.reserve(static_cast<size_t>(3 * std::max(w, 1)));
    binX.reserve(static_cast<size_t>(3 * std::max(w, 1)));
    const auto add = [this](float x, int count)
    {
        binX.push_back(x);
        binCounts.push_back(count);
    };
    // The first spike is bin 0. Its left shoulder shares the peak's position and takes no bin.
    float last = harmonicX(0.0f, w);
    add(last, 0);
    add(last, 1);
    add(harmonicX(0.75f, w), 0);
    for (int k = 1; k <= 512; ++k)
    {
        const float u = harmonicX(static_cast<float>(k), w);
        // The distance is measured from the last spike that was added, not from the last harmonic,
        // so a dense run still gets a new spike every half pixel or so. The skipped harmonic's bin
        // goes to the point added last, which is a right shoulder.
        if (u - last < 0.5f)
        {
            ++binCounts.back();
            continue;
        }
        // The shoulders move closer as k grows: 0.375 of a harmonic away at k = 1, 0.25 at k = 2.
        const float d = 0.75f / static_cast<float>(std::max(1, k + 1));
        add(harmonicX(static_cast<float>(k) - d, w), 0);
        add(u, 1);
        add(harmonicX(static_cast<float>(k) + d, w), 0);
        last = u;
    }
    // Points come in threes, and their counts add up to 513: bin 0 and harmonics 1 to 512, each
    // counted once. _buildSpectrumPath relies on both facts and writes one level per point.
    levelsDb.resize(binCounts.size(), 0.0f);
    needsRedraw = true;
}

//==============================================================================
void QXVWavetableDisplay::vBlankCallback(double)
{
    // A call outside the frames (a new table, a press) while suspended keeps the watcher away.
    refresh(isShownInWindow(*this) && !isFrameCallbackSuspended());
}

void QXVWavetableDisplay::frameCallbackSuspensionChanged(bool suspended)
{
    // While suspended, no frame comes that would release the watcher, so it is released here. The
    // first refresh after resuming takes it up again.
    if (suspended)
        setWatching(false);
}

void QXVWavetableDisplay::updateFrameNow()
{
    ++immediateFrameUpdates;
    vBlankCallback(getLastVBlankTime());
}

// Decides in steps whether there is anything to do. The watcher is settled before the early
// returns, so a hidden or disabled display releases it instead of merely stopping its work.
void QXVWavetableDisplay::refresh(bool showing)
{
    ++frameUpdates;
    auto* oscillator = displayOscillator();
    // While shown and switched on, the synth node keeps the display voice current.
    setWatching(showing && oscillator != nullptr && isEnabled());
    // A disabled display keeps its last picture, but one that has not drawn yet goes on until it
    // has something to show.
    if (!isEnabled() && hasDrawn)
        return;
    if (!showing)
        return;
    if (oscillator == nullptr)
        return;

    auto& voices = synthNode->getVoiceHandler();
    const bool applied = voices.pollDisplayVoice();
    const bool blend = oscillator->lastSettings.interpolateFrames;
    const auto& table = oscillator->getFrames();
    // Nothing new arrived and the frame held still for a few refreshes: the
    // picture stands (no step, copy or comparison).
    if (!applied && !needsRedraw && blend == interpolateFrames && table == frames &&
        unchangedRefreshes >= restAfterUnchangedRefreshes)
        return;
    // Held for the frame stack, which paint reads from it, and for spotting a changed table on the
    // next refresh.
    frames = table;
    ++frameSteps;
    // One step lets the module advance its smoothed settings and rebuild its frame.
    float left = 0.0f, right = 0.0f;
    oscillator->processSample(left, right);
    // Read after the step, so the position belongs to the same moment as the frame copied next.
    framePosition = juce::jlimit(0.0f, 1.0f, finiteOr(oscillator->voiceState.position, 0.0f));
    voices.copyDisplayTable(oscillatorIndex, incomingFrame.getWritePointer(0));

    // Compares with the frame as it came in, not with presentFrame, which may have been scaled
    // down and would then differ each time. Comparing bytes also lets a frame containing NaN equal
    // itself, so it doesn't force endless redraws.
    const bool same = std::memcmp(incomingFrame.getReadPointer(0), rawFrame.getReadPointer(0),
                                  sizeof(float) * static_cast<size_t>(frameSize)) == 0;
    const bool blendChanged = blend != interpolateFrames;
    interpolateFrames = blend;
    if (same && !blendChanged && !needsRedraw)
    {
        // Only refreshes that brought no new settings count towards rest; a change that shows no
        // effect yet must not stop the stepping.
        if (!applied)
            ++unchangedRefreshes;
        return;
    }
    unchangedRefreshes = 0;

    needsRedraw = false;
    rawFrame.copyFrom(0, 0, incomingFrame, 0, 0, frameSize);
    presentFrame.copyFrom(0, 0, incomingFrame, 0, 0, frameSize);
    auto range = juce::FloatVectorOperations::findMinAndMax(presentFrame.getReadPointer(0), frameSize);
    // Scales down frames that are too loud and leaves quiet ones alone: a peak of 2 halves the
    // samples, a peak of 0.8 changes nothing. An infinite peak is skipped because dividing by it
    // would wipe out the frame.
    const float peak = std::max(range.getEnd(), std::abs(range.getStart()));
    if (peak > 1.0f && std::isfinite(peak))
        juce::FloatVectorOperations::multiply(presentFrame.getWritePointer(0), 1.0f / peak, frameSize);

    // The frame stack, view 3, needs neither path because it is worked out while painting.
    if (viewMode == 0 || viewMode == 1)
        _buildWaveformPath();
    if (viewMode == 1 || viewMode == 2)
        _buildSpectrumPath();
    ++rebuildCount;
    repaint();
    hasDrawn = true;
}

void QXVWavetableDisplay::_buildWaveformPath()
{
    waveformPath.clear();
    const int w = getWidth();
    const float h = static_cast<float>(viewMode == 1 ? getHeight() / 2 : getHeight());
    const int n = presentFrame.getNumSamples();
    // With no samples or no width, a flat line stands in; the scale below would otherwise divide
    // by zero.
    if (n == 0 || w <= 0)
    {
        waveformPath.startNewSubPath(0.0f, h / 2.0f);
        waveformPath.lineTo(static_cast<float>(w), h / 2.0f);
        return;
    }
    const float* samples = presentFrame.getReadPointer(0);
    // Source samples per pixel, set so that the last point stays inside the frame. With 2048
    // samples and a width of 256 it is 7.96875, and x = 256 reads at position 2040.
    const double scale = static_cast<double>(n) * (w - 1) / (static_cast<double>(w) * w);
    for (int x = 0; x <= w; ++x)
    {
        const double q = scale * x;
        const int i = static_cast<int>(q);
        const float f = static_cast<float>(q - i);
        // Blends the two neighbouring samples by the fraction f; both indices are held to the last
        // sample.
        const float s0 = samples[std::min(i, n - 1)];
        const float s1 = samples[std::min(i + 1, n - 1)];
        const float y = waveformY(s0 * (1.0f - f) + s1 * f, h);
        if (x == 0)
            waveformPath.startNewSubPath(0.0f, y);
        else
            waveformPath.lineTo(static_cast<float>(x), y);
    }
}

void QXVWavetableDisplay::_buildSpectrumPath()
{
    if (auto* oscillator = displayOscillator())
    {
        // Copied afresh on each build because the slope gains are multiplied into the copy in
        // place. A shorter source leaves the remaining bins at zero.
        const auto& source = oscillator->wavetable.getSpectralWarp().magnitudes;
        const size_t count = std::min(source.size(), magnitudes.size());
        std::copy_n(source.begin(), count, magnitudes.begin());
        std::fill(magnitudes.begin() + static_cast<std::ptrdiff_t>(count), magnitudes.end(), 0.0f);
    }
    const auto& gains = spectralSlope.gains;
    for (size_t i = 0; i < magnitudes.size() && i < gains.size(); ++i)
        magnitudes[i] *= gains[i];

    const int w = getWidth();
    const float h = static_cast<float>(getHeight());
    // The outline runs five pixels outside the left, right and bottom edges, so its closing lines
    // are not seen.
    const float bottom = h + 5.0f;
    const float top = viewMode == 1 ? static_cast<float>(getHeight() / 2) : 0.0f;
    spectrumFill.clearColours();
    spectrumPath.clear();
    spectrumPath.startNewSubPath(-5.0f, bottom);
    // Each harmonic is a spike of three points (left shoulder, peak, right
    // shoulder) closed on its own; a spike joins the path, its corners rounded
    // by the width of the spike after it, when that one begins. The last spike
    // is not joined.
    juce::Path spike;
    bool spikeOpen = false;
    size_t bin = 0;
    for (size_t j = 0; j < binCounts.size(); ++j)
    {
        float v = 0.0f;
        // The bin index runs on from point to point. Where several bins share a point the loudest
        // one counts, and a point without bins falls to the floor level.
        for (int c = 0; c < binCounts[j] && bin < magnitudes.size(); ++c, ++bin)
            v = std::max(v, finiteOr(magnitudes[bin], 0.0f));
        v = std::max(v, 0.0f) / static_cast<float>(frameSize);
        // Zero has no logarithm and gets the floor directly. A scaled magnitude of 0.5 is about -6
        // dB, which gives a shade of 54 / 63, or 0.86.
        const float level = v > 0.0f ? juce::jlimit(-66.0f, 3.0f, 20.0f * std::log10(v)) : -66.0f;
        levelsDb[j] = level;
        const float x = binX[j];
        const float shade = juce::jlimit(0.0f, 1.0f, (level + 60.0f) / 63.0f);
        // Gradient stops must lie between 0 and 1, while the first spikes can have a negative x.
        spectrumFill.addColour(w > 0 ? juce::jlimit(0.0, 1.0, static_cast<double>(x) / w) : 0.0,
                               levelColourMap.getColourAtPosition(shade));
        // -60 dB lies on the bottom line and +3 dB on the top one. The floor of -66 dB falls below
        // the bottom line, so silent points stay out of sight.
        const float y = bottom + (level + 60.0f) / 63.0f * (top - bottom);
        if (j % 3 == 0)
        {
            if (spikeOpen)
            {
                spike.closeSubPath();
                const float width = j + 2 < binX.size() ? binX[j + 2] - binX[j] : 0.0f;
                spectrumPath.addPath(width >= 1.0f ? spike.createPathWithRoundedCorners(width) : spike);
            }
            spike.clear();
            spike.startNewSubPath(x, y);
            spikeOpen = true;
        }
        else
            spike.lineTo(x, y);
    }
    spectrumPath.lineTo(static_cast<float>(w) + 5.0f, bottom);
    spectrumPath.closeSubPath();
}

//==============================================================================
void QXVWavetableDisplay::paint(juce::Graphics& g)
{
    ++paintCount;
    if (oscillatorOff || synthNode == nullptr || !synthNode->isPreparedForPlayback())
        return;
    const int w = getWidth(), h = getHeight();
    if (showUnisonSpread)
    {
        // The published value may lie between whole numbers or be missing: 7.9 counts as 7 voices,
        // and 0 becomes 1.
        const float count = juce::jlimit(1.0f, 16.0f, std::trunc(presentValue("UnisonCount")));
        unison.setVoices(static_cast<std::uint64_t>(count), presentValue("UnisonDetune"),
                         presentValue("UnisonSpread"), true, 0.0f, 0.0);
        unison.paintVoiceSpread(g, w, h);
        return;
    }
    if (frames == nullptr || frames->frames.empty())
        return;
    switch (viewMode)
    {
    case 0:
        _drawWaveform(g);
        break;
    case 1:
        _drawWaveform(g);
        _drawSpectrum(g);
        break;
    case 2:
        _drawSpectrum(g);
        break;
    default:
        _drawFrameStack(g);
        break;
    }
    // The two overlays share the space, and the phase window wins if both are requested.
    if (showPhaseWindow)
        _drawPhaseWindow(g);
    else if (showFadeWindow)
        _drawFadeWindow(g);
}

void QXVWavetableDisplay::_drawWaveform(juce::Graphics& g)
{
    if (waveformPath.isEmpty())
        return;
    const float w = static_cast<float>(getWidth());
    // The waveform's zero line: a quarter of the way down in the combined view, halfway down
    // otherwise.
    const float c =
        viewMode == 1 ? static_cast<float>(getHeight()) / 4.0f : static_cast<float>(getHeight()) / 2.0f;
    // The fill needs an area closed along the zero line. The stroke uses the open path, so the
    // zero line gets no outline.
    juce::Path filled(waveformPath);
    filled.lineTo(w, c);
    filled.lineTo(0.0f, c);
    filled.closeSubPath();
    g.setGradientFill(viewMode == 1 ? waveformFillHalf : waveformFill);
    g.fillPath(filled);
    g.setColour(juce::Colour(violet));
    g.strokePath(waveformPath,
                 juce::PathStrokeType(1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void QXVWavetableDisplay::_drawSpectrum(juce::Graphics& g)
{
    if (spectrumPath.isEmpty())
        return;
    // A gradient needs at least two colours to be used as a fill.
    if (spectrumFill.getNumColours() >= 2)
        g.setGradientFill(spectrumFill);
    else
        g.setColour(juce::Colours::transparentBlack);
    g.fillPath(spectrumPath);
    g.setColour(juce::Colour(violet));
    g.strokePath(spectrumPath, juce::PathStrokeType(1.0f));
}

// Draws up to maxStackFrames slanted lines, one per table position, with the playing frame in its
// own colour. It records what it drew in lastStack.
void QXVWavetableDisplay::_drawFrameStack(juce::Graphics& g)
{
    lastStack = {};
    const int tableFrames = frames != nullptr ? frames->getNumFrames() : 0;
    if (tableFrames == 0)
        return;
    // With interpolation on, positions between frames can be shown, so even a short table fills
    // the whole stack. Otherwise there are no more lines than the table has frames.
    const int count = interpolateFrames ? maxStackFrames : std::min(tableFrames, maxStackFrames);
    const double activeReal = static_cast<double>(framePosition) * (count - 1);
    const int active = count == 1 ? 0 : static_cast<int>(std::round(activeReal));
    lastStack.count = count;
    lastStack.activeIndex = active >= 0 && active < count ? active : -1;
    frameStackPath.clear();
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    const int k = tableFrames - 1;
    float* work = workFrame.getWritePointer(0);

    for (int i = 0; i < count; ++i)
    {
        const float t = count > 1 ? static_cast<float>(i) / static_cast<float>(count - 1) : 0.0f;
        int shownFrame = -1;
        const auto copyFrame = [&](int index)
        {
            const auto& frame = frames->frames[static_cast<size_t>(index)];
            // A frame that is empty or too short is drawn as silence instead of being read past
            // its end.
            if (frame.getNumChannels() > 0 && frame.getNumSamples() >= frameSize)
                std::memcpy(work, frame.getReadPointer(0), sizeof(float) * frameSize);
            else
                workFrame.clear();
        };
        // The playing line shows the live frame fetched by refresh, so changes the oscillator
        // makes to it appear here, unlike in the other lines.
        if (i == active)
            std::memcpy(work, presentFrame.getReadPointer(0), sizeof(float) * frameSize);
        else if (interpolateFrames)
        {
            // In a table of 5 frames, t = 0.3 gives p = 1.2: frame 1 blended with 20 percent of
            // frame 2. At the end of the table both indices are held to the last frame.
            const float p = static_cast<float>(k) * t;
            const int a = juce::jlimit(0, k, static_cast<int>(p));
            const int b = juce::jlimit(0, k, static_cast<int>(p) + 1);
            const float weight = p - static_cast<float>(static_cast<int>(p));
            copyFrame(a);
            const auto& second = frames->frames[static_cast<size_t>(b)];
            if (second.getNumChannels() > 0 && second.getNumSamples() >= frameSize)
                for (int s = 0; s < frameSize; ++s)
                    work[s] += (second.getReadPointer(0)[s] - work[s]) * weight;
        }
        else
        {
            shownFrame = static_cast<int>(static_cast<float>(k) * t);
            copyFrame(juce::jlimit(0, k, shownFrame));
        }
        // The entry is -1 for the playing line and for blended lines, which match no single table
        // frame.
        lastStack.tableFrames.push_back(shownFrame);

        // Each line slants down to the right, and later ones move right and up. In a 300 by 100
        // display the first runs from (30, 40) to (105, 90) and the last from (195, 10) to (270,
        // 60).
        const juce::Point<float> start(0.1f * w + 0.55f * w * t, 0.4f * h - 0.3f * h * t);
        const juce::Point<float> end(0.35f * w + 0.55f * w * t, 0.9f * h - 0.3f * h * t);
        const float length = start.getDistanceFrom(end);
        // The number of samples averaged into one point. In that example the length is about 90.1,
        // so a frame of 2048 samples gives ceil(2048 / 91.1) = 23.
        const int window = static_cast<int>(std::ceil(static_cast<float>(frameSize) / (length + 1.0f)));
        if (window < 1 || !std::isfinite(length))
            return;
        juce::Path line;
        int first = 0;
        for (int s = 0; static_cast<float>(s) < length; ++s)
        {
            float sum = 0.0f;
            for (int q = 0; q < window; ++q)
                sum += work[(first + q) & (frameSize - 1)];
            const float mean = sum / static_cast<float>(window);
            // The average moves the point by up to 10 pixels for samples within full scale;
            // positive values move it down.
            const auto point = start + (end - start) * (static_cast<float>(s) / length) +
                               juce::Point<float>(0.0f, 10.0f * mean);
            if (s == 0)
                line.startNewSubPath(point);
            else
                line.lineTo(point);
            first += window;
            // Rounding the window up can use up the frame before the line ends: 89 windows of 23
            // samples reach 2047, and the last two points start again at the beginning.
            if (first + window > frameSize)
                first = 0;
        }
        // The playing line is drawn at once, while the others are collected and stroked together
        // after the loop, on top of it.
        if (i == active)
        {
            g.setColour(juce::Colour(activeFrameColour));
            g.strokePath(line, juce::PathStrokeType(1.0f));
        }
        else
            frameStackPath.addPath(line);
    }
    g.setGradientFill(frameStackGradient);
    g.strokePath(frameStackPath, juce::PathStrokeType(1.0f));
}

// Gives the area covered by a phase range with centre c and width r, both as fractions of a cycle.
// A range crossing the edge wraps round into two rectangles: at a width of 100, c = 0.9 and r =
// 0.4 cover 70 to 100 and 0 to 10.
juce::RectangleList<float> QXVWavetableDisplay::phaseWindowRegion(float c, float r, float width, float height)
{
    juce::RectangleList<float> region;
    // Written as a negation so that NaN also ends here.
    if (!(r > 0.0f))
        return region;
    if (r >= 1.0f)
    {
        region.add({0.0f, 0.0f, width, height});
        return region;
    }
    const float lo = c - r / 2.0f, hi = c + r / 2.0f;
    if (lo < 0.0f || hi > 1.0f)
    {
        const float x0 = frac01(lo) * width, x1 = frac01(hi) * width;
        region.add({x0, 0.0f, width - x0, height});
        region.add({0.0f, 0.0f, x1, height});
    }
    else
        region.add({lo * width, 0.0f, (hi - lo) * width, height});
    return region;
}

void QXVWavetableDisplay::_drawPhaseWindow(juce::Graphics& g)
{
    const float c = juce::jlimit(0.0f, 1.0f, presentValue("StartPhase"));
    const float r = juce::jlimit(0.0f, 1.0f, presentValue("PhaseRandom"));
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    g.setColour(juce::Colour(windowFillColour));
    for (const auto& area : phaseWindowRegion(c, r, w, h))
        g.fillRect(area);
    g.setColour(juce::Colour(windowLineColour));
    // Scaled by w - 2 so that the two pixel wide line stays fully visible at phase 1.
    g.fillRect(c * (w - 2.0f), 0.0f, 2.0f, h);
}

// Shades what the fade takes away: the filled area lies above the window curve.
void QXVWavetableDisplay::_drawFadeWindow(juce::Graphics& g)
{
    const float a = juce::jlimit(0.0f, 1.0f, presentValue("WindowShape"));
    if (!(a > 0.0f))
        return;
    const int width = getWidth();
    const float w = static_cast<float>(width), h = static_cast<float>(getHeight());
    // The window rises along a half cosine, stays flat and falls again; a is the share of the
    // width spent fading. For w = 101 and a = 0.5, the rise ends at 25 and the fall starts at 75.
    const float fadeLength = (w - 1.0f) * a / 2.0f;
    const float flatEnd = (w - 1.0f) * (1.0f - a / 2.0f);
    const float pi = juce::MathConstants<float>::pi;
    const auto window = [&](float x)
    {
        if (x <= fadeLength)
            return fadeLength > 0.0f ? 0.5f * (1.0f + std::cos(pi * (x / fadeLength - 1.0f))) : 1.0f;
        if (x < flatEnd)
            return 1.0f;
        return 0.5f * (1.0f + std::cos(pi * (x / fadeLength - 2.0f / a + 1.0f)));
    };
    // Keeps the curve just inside the display: at a height of 101, a window value of 1 lies near y
    // = 2.2 and 0 near y = 99.8.
    const auto y = [&](float x) { return (h - 1.0f) * (1.0f - (window(x) / 1.025f + 0.0125f)) + 1.0f; };
    juce::Path curve;
    curve.startNewSubPath(-5.0f, -5.0f);
    curve.lineTo(-5.0f, y(0.0f));
    for (int x = 0; x < width; ++x)
        curve.lineTo(static_cast<float>(x), y(static_cast<float>(x)));
    curve.lineTo(w + 5.0f, y(w - 1.0f));
    curve.lineTo(w + 5.0f, -5.0f);
    curve.closeSubPath();
    g.setColour(juce::Colour(windowFillColour));
    g.fillPath(curve);
    g.setColour(juce::Colour(windowLineColour));
    g.strokePath(curve, juce::PathStrokeType(1.5f));
}

//==============================================================================
void QXVWavetableDisplay::showBrowseMenu()
{
    if (oscillatorOff)
        return;
    juce::PopupMenu menu;
    menu.addItem(1, "Import Wavetable");
    menu.addItem(2, "Import Pack");
    // The menu answers later, when this display may already be gone; the safe pointer is null by
    // then.
    juce::Component::SafePointer<QXVWavetableDisplay> self(this);
    QXVMenus::showAsync(menu, juce::PopupMenu::Options().withTargetComponent(browseButton.get()), this,
                        [self](int chosen)
                        {
                            if (self != nullptr)
                                self->browseChoiceMade(chosen);
                        });
}

void QXVWavetableDisplay::browseChoiceMade(int chosen)
{
    // Closing the menu without a choice gives 0.
    if (chosen != 1 && chosen != 2)
        return;
    auto* formats =
        getProcessorInterface() != nullptr ? getProcessorInterface()->getAudioFormatManager() : nullptr;
    QXVFileChoosers::Request request;
    request.title = chosen == 1 ? "Select Wavetable(s)" : "Select Folder(s)";
    request.start = juce::File::getSpecialLocation(juce::File::userDocumentsDirectory);
    request.patterns = formats != nullptr ? formats->getWildcardForAllFormats() : juce::String();
    request.flags = chosen == 1
                        ? juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles |
                              juce::FileBrowserComponent::canSelectMultipleItems
                        : juce::FileBrowserComponent::openMode |
                              juce::FileBrowserComponent::canSelectDirectories |
                              juce::FileBrowserComponent::canSelectMultipleItems;
    juce::Component::SafePointer<QXVWavetableDisplay> self(this);
    QXVFileChoosers::launchAsyncMany(fileChooser, request, this,
                                     [self](const juce::Array<juce::File>& entries)
                                     {
                                         // Cancelling the chooser gives an empty list.
                                         if (self != nullptr && !entries.isEmpty())
                                             self->importChosenWavetables(entries);
                                     });
}

int QXVWavetableDisplay::getNumImportsRunning() noexcept
{
    return importsRunning.load();
}

// Returns true when a single file was taken on here, even if its import fails at once, and false
// when there was nothing to do or the entries went to the batch import. The result of an import
// that was started comes later.
bool QXVWavetableDisplay::importChosenWavetables(const juce::Array<juce::File>& entries)
{
    auto* processor = getProcessorInterface();
    if (entries.isEmpty() || processor == nullptr)
        return false;
    auto* database = processor->getDatabaseManager();
    auto* userContent = database != nullptr ? database->getUserContent() : nullptr;
    // A single folder counts as a batch too.
    const bool single = entries.size() == 1 && entries[0].existsAsFile();
    if (!single)
    {
        if (userContent != nullptr)
            userContent->addBatchOfUserContentToDatabase<QXVDBWavetable>(entries);
        return false;
    }

    const auto file = entries[0];
    auto* pools = processor->getThreadPoolManager();
    if (synthNode == nullptr || pools == nullptr || userContent == nullptr ||
        (oscillatorIndex != 1 && oscillatorIndex != 2))
    {
        QXVSampleImport::raiseImportFailure(processor, file);
        return true;
    }
    // The file is checked, hashed and read on the import pool; the install
    // needs the synth node alive, not this view.
    auto* node = synthNode;
    const auto token = node->getContentHandler().getLifetimeToken();
    auto* formats = processor->getAudioFormatManager();
    // Copied so that the result goes to the oscillator chosen at the start, even if the display is
    // given another index meanwhile.
    const int oscillator = oscillatorIndex;
    ++importsRunning;
    auto work = [processor, database, userContent, formats, file, token, node, oscillator]
    {
        QXVDBWavetable record;
        bool added = false;
        const auto size = file.getSize();
        std::unique_ptr<juce::AudioFormatReader> reader;
        // The size is checked before the file is opened, and the trial opening proves it to be
        // readable audio before the database sees it.
        if (formats != nullptr && size > 0 && size <= maxWavetableFileBytes &&
            QXVContentFiles::openAudioReader(*formats, file, QXVContentFiles::ReadRules::wavetable, reader) ==
                QXVIOHelpers::Status::Success &&
            reader != nullptr && reader->lengthInSamples > 0)
        {
            // Closes the file before the database works with it.
            reader.reset();
            const juce::String pack =
                database->getRecords() != nullptr
                    ? juce::String(database->getRecords()->getUserPackUuid<QXVDBWavetable>(file))
                    : juce::String("USER");
            added = userContent->addUserContentToDatabase(file, record, pack);
        }
        juce::MessageManager::callAsync(
            [processor, file, token, node, oscillator, added, record]
            {
                // Comes before the checks so that the count goes down on each outcome.
                --importsRunning;
                // The node pointer is valid only while its token lives. With the node gone,
                // neither an install nor a failure report makes sense.
                if (token.expired())
                    return;
                if (!added)
                    QXVSampleImport::raiseImportFailure(processor, file);
                else
                    node->getContentHandler().setDBWavetable(record, oscillator, true);
            });
    };
    pools->addJob(std::make_shared<QXVThreadPoolJobLambda>("AddUserContentToDBJob", std::move(work),
                                                           QXVDatabaseUserContent::importPoolType),
                  juce::String(), juce::String());
    return true;
}
