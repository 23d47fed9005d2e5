/*
 * Draws the sampler's sample view and builds the strip of controls around it. The waveform takes
 * the current sample from the synth node, copies its length and tempo into the marker group, and
 * repaints frame by frame from the display voice, the node state and the heads of the sounding
 * voices. Small followers turn property changes into marker updates or repaints, and two messages
 * make it fetch the sample again. The strip binds its controls to parameters or node properties
 * and sets the waveform's preview, reverse and inactive states directly. Its playback mode
 * dropdown is bound to the same property that the waveform follows.
 */
#include "ui/sources/QXVSamplerWaveform.h"
#include "constants/QXVViewColours.h"

#include "constants/QXVFonts.h"
#include "constants/QXVHelpTexts.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVNumberedHelpTexts.h"
#include "dsp/samples/QXVInMemorySample.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "nodes/QXVTessalyNode.h"
#include "parameters/QXVTextToValue.h"
#include "services/QXVProcessorInterface.h"
#include "ui/sources/QXVSamplerPanel.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVDropdown.h"
#include "ui/toolkit/QXVValueReadoutSlider.h"
#include "ui/toolkit/QXVValueTreeControlBase.h"

#include <cmath>

namespace
{
constexpr int synthModule = 52;
// These are the numbers given to attachToParameter and getParameter. The marker numbers below
// count within the synth node, so the two kinds must not be mixed.
constexpr int octaveRow = 273, semitoneRow = 274, fixedNoteRow = 275, ratioRow = 276, scaleOffsetRow = 277,
              randomStartRow = 281, unisonCountRow = 285, unisonDetuneRow = 291, unisonWidthRow = 292;
// The marker parameters, local to the synth node.
constexpr int startLocal = 95, endLocal = 96, loopStartLocal = 97;
constexpr juce::uint32 captionColour = QXVPalette::samplerWaveform::caption;

const juce::Identifier flexBpmId("SamplerFlexSourceBPM");
// The strip's constructor binds its dropdown with this same text written out. Renaming one without
// the other would cut the link between the dropdown and the loop markers.
const juce::Identifier playbackModeId("SamplerPlaybackMode");
const juce::Identifier warpModeId("SamplerWarpMode");
const juce::Identifier syncId("SamplerSyncStandardAndLoopPhases");

// Reads a property that may be stored as a number or as text. The fallback replaces NaN and
// infinity but not unreadable text, which getDoubleValue turns into 0. A missing property is
// covered by the default that callers pass to getProperty.
double finiteOr(const juce::var& value, double fallback)
{
    const double v = value.isString() ? value.toString().getDoubleValue() : static_cast<double>(value);
    return std::isfinite(v) ? v : fallback;
}

std::unique_ptr<QXVDropdown> makeStripDropdown(QXVProcessorInterface* p, const juce::String& label,
                                               std::initializer_list<const char*> items)
{
    auto dropdown = std::make_unique<QXVDropdown>(p);
    dropdown->setStyle(QXVDropdownLook::FlatTextWithLabel);
    auto& style = dropdown->getStyle();
    style.labelText = label;
    style.labelColour = juce::Colour(captionColour);
    style.font = QXVFonts::inter10();
    dropdown->_updateLookAndFeel();
    // Ids start at 1 because a JUCE ComboBox reserves 0 for no selection. The code below reads
    // item indexes, which start at 0.
    int id = 1;
    for (const char* item : items)
        dropdown->getDropdownBase().addItem(juce::String::fromUTF8(item), id++);
    return dropdown;
}

// Gives 0, the One-Shot item, when there is no node or no valid state, so loop markers stay hidden
// then. Modes 1 and 2 are the looping ones.
int playbackModeOf(QXVTessalyNode* node)
{
    if (node == nullptr || !node->nodeState.isValid())
        return 0;
    return static_cast<int>(finiteOr(node->nodeState.getProperty(playbackModeId, 0), 0.0));
}

using QXVSampleStrip::makeReadout;
using QXVSampleStrip::useConverters;
} // namespace

// Follows one property of the synth node's state.
class QXVSamplerWaveform::PropertyFollower : public QXVValueTreeControlBase
{
public:
    PropertyFollower(QXVProcessorInterface* p, QXVSamplerWaveform& ownerView, const juce::Identifier& id)
        : QXVValueTreeControlBase(p), owner(ownerView)
    {
        attachToProperty(synthModule, id);
    }
    // Detaches while the follower is still a complete object. Once the base destructor runs, a
    // virtual call would no longer reach the override below.
    ~PropertyFollower() override { detachFromProperty(); }

protected:
    void onPropertyValueChanged(const juce::Identifier& property) override
    {
        owner.onPropertyChanged(property);
    }

private:
    // A plain reference is enough, since the view owns its followers and resets them in its
    // destructor.
    QXVSamplerWaveform& owner;
};

QXVSamplerWaveform::QXVSamplerWaveform(QXVProcessorInterface* processorInterface)
    : QXVSampleDisplay(processorInterface,
                       {false, "SamplerActive", startLocal, endLocal, loopStartLocal, syncId})
{
    addBrowseButton();

    bpmFollower = std::make_unique<PropertyFollower>(processorInterface, *this, flexBpmId);
    playbackFollower = std::make_unique<PropertyFollower>(processorInterface, *this, playbackModeId);
    warpFollower = std::make_unique<PropertyFollower>(processorInterface, *this, warpModeId);
    syncFollower = std::make_unique<PropertyFollower>(processorInterface, *this, syncId);

    listenForMessage(QXVMessageNames::SAMPLER_NEW_SAMPLE_LOADED);
    listenForMessage(QXVMessageNames::SYNTH_NODE_PREPARE_TO_PLAY);
    // Messages sent before this point did not reach the view, so a sample that is already loaded
    // is fetched once here.
    takeSample();
}

QXVSamplerWaveform::~QXVSamplerWaveform()
{
    // The followers go first. Members declared after them would otherwise be destroyed while a
    // property change could still call onPropertyChanged.
    bpmFollower.reset();
    playbackFollower.reset();
    warpFollower.reset();
    syncFollower.reset();
}

// Brings the thumbnail and markers in line with the node's current sample. Without a node, null is
// shown, and hasSample then picks the branch that zeroes the length and hides the markers.
void QXVSamplerWaveform::takeSample()
{
    showSample(synthNode != nullptr ? synthNode->getContentHandler().getHandedOverSamplerSample() : nullptr);
    if (hasSample())
    {
        // Frames divided by the rate give seconds, so 88200 frames at 44100 Hz give 2.0.
        markerGroup->sampleLengthSeconds =
            static_cast<float>(shownSample->getLength()) / shownSample->getSampleRate();
        markerGroup->setShowLoopMarkers(playbackModeOf(synthNode) == 1 || playbackModeOf(synthNode) == 2);
        // The markers give way to the unison spread while that preview runs.
        markerGroup->setVisible(!unisonPreview);
    }
    else
    {
        markerGroup->sampleLengthSeconds = 0.0f;
        markerGroup->setVisible(false);
    }
    // Read with or without a sample, so the marker group has the tempo by the time a sample
    // arrives. The value is 120 if the property is absent or not finite.
    if (synthNode != nullptr && synthNode->nodeState.isValid())
        markerGroup->tempoBpm =
            static_cast<float>(finiteOr(synthNode->nodeState.getProperty(flexBpmId, 120), 120.0));
    thumbnail->setVisible(!inactive && hasSample());
    repaint();
}

// Called by the followers. Tempo and loop display are copied into the marker group, which keeps
// its own values. Warp mode and sync are read from the state while painting, so a repaint is
// enough for them.
void QXVSamplerWaveform::onPropertyChanged(const juce::Identifier& property)
{
    if (synthNode == nullptr || !synthNode->nodeState.isValid())
        return;
    if (property == flexBpmId)
    {
        markerGroup->tempoBpm =
            static_cast<float>(finiteOr(synthNode->nodeState.getProperty(flexBpmId, 120), 120.0));
        repaint();
    }
    else if (property == playbackModeId)
    {
        const int mode = playbackModeOf(synthNode);
        markerGroup->setShowLoopMarkers(mode == 1 || mode == 2);
        repaint();
    }
    else if (property == warpModeId || property == syncId)
        repaint();
}

void QXVSamplerWaveform::handleMessage(const QXVMessage* message)
{
    if (message == nullptr)
        return;
    if (message->name == QXVMessageNames::SAMPLER_NEW_SAMPLE_LOADED ||
        message->name == QXVMessageNames::SYNTH_NODE_PREPARE_TO_PLAY)
        takeSample();
}

void QXVSamplerWaveform::resized()
{
    layOutSampleChildren();
}

// Repainting frame by frame is what moves the play heads. Without a sample there are none, so the
// frame is skipped.
void QXVSamplerWaveform::vBlankCallback(double)
{
    if (!isShownInWindow(*this) || !hasSample())
        return;
    // Stops the frame work when the view or one of its ancestors is disabled. The last picture
    // then stays until something else asks for a repaint.
    for (const juce::Component* c = this; c != nullptr; c = c->getParentComponent())
        if (!c->isEnabled())
            return;
    // Polled before the repaint, because the painting reads this voice's playhead record and
    // settings.
    if (synthNode != nullptr)
        synthNode->getVoiceHandler().pollDisplayVoice();
    ++frameRepaints;
    repaint();
}

// The thumbnail is a child component, so the region, slopes, markers and heads are drawn here to
// land on top of it; paint itself is empty. The order of the calls below is the stacking order.
void QXVSamplerWaveform::paintOverChildren(juce::Graphics& g)
{
    ++paintCount;
    const int w = getWidth(), h = getHeight();
    const float W = static_cast<float>(w), H = static_cast<float>(h);
    const auto node = synthNode;

    if (!inactive && node != nullptr)
    {
        auto& oscillator = node->getVoiceHandler().displayVoice->samplerModule.oscillator;
        const auto& record = oscillator.playheads[0];
        const bool looping = record.mode == 1 || record.mode == 2;
        const auto& starts = markerGroup->getStartMarker();
        const float startCentre = static_cast<float>(starts.getCentreX());
        const float loopCentre = static_cast<float>(markerGroup->getLoopStartMarker().getCentreX());
        const float endCentre = static_cast<float>(markerGroup->getEndMarker().getCentreX());
        // In the looping modes the region begins at the leftmost of the start and loop markers.
        // With start at 120, loop start at 80 and end at 300, it runs from 80 to 300, a width of
        // 220. An end marker left of the region's start gives a width of 0, not a negative one.
        const float left = looping ? juce::jmin(startCentre, loopCentre) : startCentre;
        const juce::Rectangle<float> region(left, 0.0f, juce::jmax(0.0f, endCentre - left), H);
        // The thumbnail is repainted just when the region has moved. Asking for it in each paint
        // would invalidate this view again and keep it drawing without end.
        if (region != drawnRegion)
        {
            drawnRegion = region;
            thumbnail->highlightArea = region;
            thumbnail->repaint();
        }
        markerGroup->setVisible(hasSample() && !unisonPreview);

        if (unisonPreview)
        {
            auto* manager =
                getProcessorInterface() != nullptr ? getProcessorInterface()->getParameterManager() : nullptr;
            auto* voices = manager != nullptr ? manager->getParameter(unisonCountRow) : nullptr;
            auto* detune = manager != nullptr ? manager->getParameter(unisonDetuneRow) : nullptr;
            auto* width = manager != nullptr ? manager->getParameter(unisonWidthRow) : nullptr;
            // Rounds to whole voices, so 6.7 gives 7. The floor at 0 comes before the cast because
            // a negative number would wrap to a huge unsigned count. Without the parameter, one
            // voice is drawn.
            const auto count =
                voices != nullptr
                    ? static_cast<std::uint64_t>(std::max(0L, std::lround(voices->getPlainValue())))
                    : 1;
            unisonPainter.setVoices(count, detune != nullptr ? detune->getPlainValue() : 0.0f,
                                    width != nullptr ? width->getPlainValue() : 0.0f, true, 0.5f, 0.5f);
            unisonPainter.paintVoiceSpread(g, w, h);
        }
        else if (!hasSample())
        {
            dropIcon.drawAt(g, getLocalBounds().toFloat(), juce::Justification::centred);
        }
        else
        {
            const auto n = static_cast<float>(shownSample->getLength());
            const float seconds = n / shownSample->getSampleRate();
            const auto& state = node->nodeState;
            if (static_cast<int>(finiteOr(state.getProperty(warpModeId, 0), 0.0)) == 1 && w > 0)
            {
                const double bpm = finiteOr(state.getProperty(flexBpmId, 120), 120.0);
                // One step is a beat as a fraction of the sample. At 120 BPM a beat lasts 0.5 s,
                // which in a 4 s sample is 0.125, so 8 lines are drawn. A step of 0 stands for no
                // grid, as the loop below would not end with it.
                const double step = bpm > 0.0 && seconds > 0.0f ? 60.0 / bpm / seconds : 0.0;
                if (step > 0.0)
                {
                    g.setColour(juce::Colour(gridColour));
                    for (double x = 0.0; x < W; x += step * W)
                        g.drawLine(static_cast<float>(x), H - 6.0f, static_cast<float>(x), H, 1.0f);
                }
            }
            const juce::ColourGradient regionFill(juce::Colour(regionBottomColour), 0.0f, H,
                                                  juce::Colour(regionTopColour), 0.0f, 0.0f, false);
            g.setGradientFill(regionFill);
            g.fillRect(drawnRegion);

            if (!randomStartPreview)
            {
                const float S = std::round(startCentre), E = std::round(endCentre);
                // Fade lengths are in samples, and multiplying by W / n turns them into pixels.
                // 4410 of 88200 samples in a view 326 wide come to 16.3 pixels. The fade-in is cut
                // at the end marker and the fade-out begins no earlier than the start marker.
                const float fadeInEnd = juce::jmin(S + static_cast<float>(record.fadeInLength) * W / n, E);
                // Looping modes show no fade-out; the crossfade slope below takes its place at the
                // end marker.
                const float fadeOut = looping ? 0.0f : static_cast<float>(record.fadeOutLength);
                const float fadeOutStart = juce::jmax(E - fadeOut * W / n, S);
                g.setColour(juce::Colour(slopeColour));
                // Equal positions mean there is no fade, and drawing it anyway would leave a
                // vertical line at the marker.
                if (fadeInEnd != S)
                    g.drawLine(S, H, fadeInEnd, 0.0f, 1.0f);
                if (fadeOutStart != E)
                    g.drawLine(fadeOutStart, 0.0f, E, H, 1.0f);
                if (looping)
                {
                    int crossfade = record.crossfadeLength;
                    // Mode 2 plays the loop there and back, and its crossfade is held to half the
                    // loop. A crossfade of 800 in a loop of 1000 samples is drawn as 500.
                    if (record.mode == 2)
                        crossfade = juce::jmin(crossfade, record.loopLength / 2);
                    const float X = static_cast<float>(crossfade) * W / n;
                    const float C = loopCentre;
                    if (X != 0.0f)
                    {
                        // Mode 1 fades in over the stretch before the loop start, mode 2 over the
                        // stretch after it. Both fade out towards the end marker.
                        if (record.mode == 1)
                            g.drawLine(C - X, H, C, 0.0f, 1.0f);
                        else
                            g.drawLine(C, H, C + X, 0.0f, 1.0f);
                        g.drawLine(E - X, 0.0f, E, H, 1.0f);
                    }
                }
            }
            // Filling the region a second time with the same gradient is the hover cue.
            if (markerGroup->isRegionHovered() || markerGroup->isLoopStripHovered())
            {
                g.setGradientFill(regionFill);
                g.fillRect(drawnRegion);
            }
            markerGroup->drawMarkers(g, static_cast<bool>(state.getProperty(syncId, false)));

            if (randomStartPreview)
            {
                // The spray is a fraction of the full view width, centred on the start marker. A
                // spray of 0.25 in 326 pixels gives a window of 81.5, reaching 40.75 to each side,
                // with its right edge cut at the end marker.
                const float A = juce::jlimit(0.0f, 1.0f, oscillator.settings.startPhaseSpray) * W;
                const float x0 = startCentre - A / 2.0f;
                const float width = juce::jmin(A, endCentre - x0);
                g.setColour(juce::Colour(randomWindowColour));
                g.fillRect(juce::Rectangle<float>(x0, 0.0f, juce::jmax(0.0f, width), H));
                g.setColour(juce::Colour(slopeColour));
                g.drawLine(startCentre, looping ? 7.0f : 0.0f, startCentre, H, 2.0f);
            }
            drawPlayHeads(g, w, h);
        }
    }
    // Kept outside the branches above, so the drop highlight also appears while the sampler is off
    // or empty.
    if (isDragHovering)
        drawDragHighlight(g, getLocalBounds());
}

// Draws up to two lines for a voice, one for its head and one for the partner head, each faded by
// its own gain.
void QXVSamplerWaveform::drawPlayHeads(juce::Graphics& g, int w, int h)
{
    if (synthNode == nullptr || !hasSample())
        return;
    const double n = static_cast<double>(shownSample->getLength());
    const auto alphaOf = [](float gain) -> juce::uint8
    {
        // The negated test also catches NaN, which must not reach the integer cast. A gain of 0.5
        // gives 127.5, rounded to 128.
        if (!(gain > 0.0f))
            return 0;
        if (gain >= 1.0f)
            return 255;
        return static_cast<juce::uint8>(std::nearbyint(gain * 255.0f));
    };
    const auto line = [&](double position, float gain)
    {
        // Negative and NaN positions both fail this test, so they draw nothing.
        if (!(position >= 0.0))
            return;
        const auto alpha = alphaOf(gain);
        if (alpha == 0)
            return;
        // Scales samples to pixels: position 44100 of 88200 in 326 pixels is x = 163. The floor
        // below keeps the one-pixel line on a whole column.
        const float x = static_cast<float>(position * w / n);
        g.setColour(juce::Colour(playHeadColour).withAlpha(alpha));
        g.fillRect(juce::Rectangle<float>(std::floor(x), 0.0f, 1.0f, static_cast<float>(h)));
    };
    for (auto* voice : synthNode->getVoiceHandler().voices)
    {
        if (voice == nullptr)
            continue;
        // Taken once per voice, so both lines come from the same reading.
        const auto head = voice->getSamplerHead();
        if (!(head.position >= 0.0))
            continue;
        line(head.position, head.gain);
        line(head.partnerPosition, head.partnerGain);
    }
}

//==============================================================================
QXVSamplerWaveformControls::QXVSamplerWaveformControls(QXVProcessorInterface* p, QXVSamplerPanel* owningPanel)
    : QXVComponent(p), panel(owningPanel)
{
    setRepaintsOnMouseActivity(false);
    const auto& source = QXVHelpTexts::soundSourceControls();
    const auto& sampler = QXVHelpTexts::samplerSource();
    const auto& sample = QXVHelpTexts::sampleSettings();

    octave = makeReadout(p, "Oct");
    octave->attachToParameter(octaveRow);
    octave->getSlider().setTooltip(source.octave);
    addAndMakeVisible(*octave);

    // The item order matters, because updateTuningControls pairs the selected index with a list of
    // readouts in the same order: semitone, fixed note, ratio, scale offset.
    tuningMode = makeStripDropdown(p, "Tuning", {"Key", "Fixed", "Ratio", "Scale"});
    tuningMode->getDropdownBase().attachToProperty(synthModule, "SamplerTuningMode");
    // Set after attachToProperty, so a change raised by attaching cannot run the handler while the
    // readouts, toggle and waveform it uses are still null.
    tuningMode->getDropdownBase().onChange = [this] { updateTuningControls(); };
    tuningMode->getDropdownBase().setTooltip(source.tuningMode);
    addAndMakeVisible(*tuningMode);

    semitone = makeReadout(p, "Semi");
    semitone->attachToParameter(semitoneRow);
    semitone->getSlider().setTooltip(source.semitone);
    fixedNote = makeReadout(p, "Note");
    fixedNote->attachToParameter(fixedNoteRow);
    fixedNote->getSlider().setTooltip(source.fixedNote);
    ratio = makeReadout(p, "Ratio");
    ratio->attachToParameter(ratioRow);
    ratio->getSlider().setTooltip(source.tuningRatio);
    scaleOffset = makeReadout(p, "Note");
    scaleOffset->attachToParameter(scaleOffsetRow);
    scaleOffset->getSlider().setTooltip(source.scaleTuningOffset);
    for (auto* readout : {semitone.get(), fixedNote.get(), ratio.get(), scaleOffset.get()})
        addAndMakeVisible(*readout);

    rootNote = makeReadout(p, "Root");
    // Whole steps from 0 to 11, one per pitch class, with 0 for C as in rootNoteText.
    rootNote->getSlider().setNormalisableRange(juce::NormalisableRange<double>(0.0, 11.0, 1.0));
    rootNote->setTextConverters([](float value, bool) { return rootNoteText(value); },
                                [](const juce::String& text) { return rootNoteValue(text); });
    rootNote->attachToProperty(synthModule, "SamplerSampleRootNote");
    rootNote->getSlider().setTooltip(sample.rootNote);
    addAndMakeVisible(*rootNote);

    // The escapes are UTF-8 bytes, which makeStripDropdown decodes with fromUTF8. The item index
    // is the mode number tested throughout this code.
    playbackMode =
        makeStripDropdown(p, "", {"One-Shot", "Loop \xe2\x86\x92", "Loop \xe2\x86\x92 \xe2\x86\x90"});
    playbackMode->getDropdownBase().attachToProperty(synthModule, "SamplerPlaybackMode");
    playbackMode->getDropdownBase().onChange = [this]
    {
        if (panel != nullptr)
            panel->_refreshControls();
    };
    playbackMode->getDropdownBase().setTooltip(QXVNumberedHelpTexts::getSampleScrubModeHelpText(false));
    addAndMakeVisible(*playbackMode);

    waveform = std::make_unique<QXVSamplerWaveform>(p);
    // takeSample sets this just when a sample is present, so the state is taken from the dropdown
    // here for an empty sampler too.
    waveform->getMarkerGroup().setShowLoopMarkers(
        playbackMode->getDropdownBase().getSelectedItemIndex() == 1 ||
        playbackMode->getDropdownBase().getSelectedItemIndex() == 2);
    addAndMakeVisible(*waveform);

    reverse = QXVSampleStrip::makeTextToggle(p, "Reverse");
    reverse->attachToProperty(synthModule, "SamplerReverse");
    // A click and a change of the bound property both end in reverseClicked, so the waveform and
    // the toggle's text follow whichever side moved.
    reverse->onClick = [this] { reverseClicked(); };
    reverse->onBoundValueChanged = [this] { reverseClicked(); };
    reverse->setTooltip(sample.sampleReverse);
    addAndMakeVisible(*reverse);
    reverseClicked();

    randomStart = makeReadout(p, "Random");
    randomStart->attachToParameter(randomStartRow);
    useConverters<QXVTextToValue_Percent>(*randomStart);
    // While the readout is dragged, the waveform shows the random start window in place of the
    // fade slopes.
    randomStart->getSlider().onDragStart = [this]
    {
        waveform->randomStartPreview = true;
        waveform->repaint();
    };
    randomStart->getSlider().onDragEnd = [this]
    {
        waveform->randomStartPreview = false;
        waveform->repaint();
    };
    randomStart->getSlider().onValueChange = [this] { waveform->repaint(); };
    randomStart->getSlider().setTooltip(sampler.randomStart);
    addAndMakeVisible(*randomStart);

    gain = makeReadout(p, "Gain");
    gain->getSlider().setNormalisableRange(juce::NormalisableRange<double>(-36.0, 36.0));
    useConverters<QXVTextToValue_DecibelNoSilence>(*gain);
    gain->resetEnabled = true;
    // A reset goes to 6 dB, not to 0.
    gain->resetValue = 6.0f;
    gain->attachToProperty(synthModule, "SamplerGain");
    gain->getSlider().setTooltip(sample.sampleGain);
    addAndMakeVisible(*gain);

    // Run once by hand now that the controls it touches exist.
    updateTuningControls();
}

QXVSamplerWaveformControls::~QXVSamplerWaveformControls()
{
    // The handlers capture this. The waveform is destroyed before the dropdowns, which are
    // declared ahead of it, so a late change must not find a handler that still uses it.
    tuningMode->getDropdownBase().onChange = nullptr;
    playbackMode->getDropdownBase().onChange = nullptr;
    reverse->onClick = nullptr;
    reverse->onBoundValueChanged = nullptr;
    randomStart->getSlider().onDragStart = nullptr;
    randomStart->getSlider().onDragEnd = nullptr;
    randomStart->getSlider().onValueChange = nullptr;
}

// Takes a note from 0 to 127 and names its pitch class, so 61 gives index 1, C sharp. NaN and
// notes outside that range give empty text.
juce::String QXVSamplerWaveformControls::rootNoteText(float value)
{
    static const char* const names[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    if (!std::isfinite(value))
        return {};
    const int note = juce::roundToInt(value);
    if (note < 0 || note > 127)
        return {};
    return juce::String(names[note % 12]).replace("#", juce::String::fromUTF8("\xe2\x99\xaf"));
}

// Accepts a letter from A to G, optionally followed by # or b. Upper-casing makes the flat sign a
// B, told from the note B by its place: "bb" starts at 11 and ends at 10. Text that does not fit
// gives 0, the same value as C.
float QXVSamplerWaveformControls::rootNoteValue(const juce::String& text)
{
    const auto t = text.trim().toUpperCase();
    static const int letters[] = {9, 11, 0, 2, 4, 5, 7}; // A .. G
    if (t.isEmpty() || t.length() > 2 || t[0] < 'A' || t[0] > 'G')
        return 0.0f;
    int value = letters[t[0] - 'A'];
    if (t.length() == 2)
    {
        if (t[1] == '#')
            ++value;
        else if (t[1] == 'B')
            --value;
        else
            return 0.0f;
    }
    // In C++ the remainder keeps the sign, hence the added 12. "Cb" gives -1 and wraps to 11,
    // while "B#" gives 12 and wraps to 0.
    return static_cast<float>(((value % 12) + 12) % 12);
}

// Reads the toggle's state without changing it, so setup and refresh code can call it as freely as
// a click does.
void QXVSamplerWaveformControls::reverseClicked()
{
    waveform->setReversed(reverse->getToggleState());
    QXVSampleStrip::showToggleText(*reverse);
}

void QXVSamplerWaveformControls::updateTuningControls()
{
    QXVSampleStrip::showTuningReadout(tuningMode->getDropdownBase().getSelectedItemIndex(),
                                      {semitone.get(), fixedNote.get(), ratio.get(), scaleOffset.get()});
    reverseClicked();
    waveform->getThumbnail().setVisible(!inactive && waveform->hasSample());
}

void QXVSamplerWaveformControls::setInactive(bool isInactive)
{
    inactive = isInactive;
    QXVSampleStrip::dimChildren(*this, inactive);
    waveform->applyInactive(inactive);
    // The markers come back when there is a sample to mark and the unison spread is not on show.
    waveform->getMarkerGroup().setVisible(!inactive && waveform->hasSample() && !waveform->unisonPreview);
    repaint();
}

void QXVSamplerWaveformControls::resized()
{
    juce::Path outline;
    outline.addRoundedRectangle(getLocalBounds().toFloat(), 8.0f);
    getShadow().setShadowPath(outline);
    // At the strip's height of 141 this is 109 tall, from 16 to 125, where the bottom row starts.
    // The rows have fixed positions, so another height would part them from the waveform.
    waveform->setBounds(1, 16, juce::jmax(0, getWidth() - 2), juce::jmax(0, getHeight() - 32));
    rootNote->setBounds(1, 1, 76, 15);
    octave->setBounds(78, 1, 73, 15);
    // The four tuning readouts share one slot, since one of them is shown at a time.
    for (auto* readout : {semitone.get(), fixedNote.get(), ratio.get(), scaleOffset.get()})
        readout->setBounds(152, 1, 81, 15);
    tuningMode->setBounds(234, 1, 93, 15);
    playbackMode->setBounds(1, 125, 69, 15);
    reverse->setBounds(71, 125, 82, 15);
    randomStart->setBounds(154, 125, 89, 15);
    gain->setBounds(244, 125, 83, 15);
}
