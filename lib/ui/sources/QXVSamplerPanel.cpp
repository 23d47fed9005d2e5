/*
 * Builds the sampler's controls, binds them to parameter rows and node properties, and keeps them
 * consistent with the power, playback, filter and warp states. Changes to those states lead to
 * `_refreshControls`, which works out enablement and visibility afresh each time instead of
 * tracking differences. The start, end and loop start readouts also push one another to stay in
 * order and carry their waveform markers along. Dragging a unison control turns the waveform into
 * a preview until the drag ends. The `built` flag holds back refreshes until the constructor has
 * made every child.
 */
#include "ui/sources/QXVSamplerPanel.h"
#include "constants/QXVViewColours.h"

#include "ui/toolkit/QXVEmbeddedImages.h"

#include "constants/QXVFonts.h"
#include "constants/QXVHelpTexts.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVNumberedHelpTexts.h"
#include "managers/session/QXVMessageManager.h"
#include "parameters/QXVTextToValue.h"
#include "services/QXVProcessorInterface.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVBypassOverlay.h"
#include "ui/toolkit/QXVDropdown.h"
#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVLabel.h"
#include "ui/toolkit/QXVLooks.h"
#include "ui/toolkit/QXVValueReadoutSlider.h"

#include <QXVBinaryData.h>

#include <cmath>
#include <initializer_list>

namespace
{
// Node number for the properties bound here; the shared base binds `SamplerActive` with the same
// number, so the two constants have to agree.
constexpr int synthModule = 52;
// Rows handed to `attachToParameter`. The run has gaps (281 and 290 are not used here), so a row
// can't be counted from its neighbour; a wrong number silently ties a control to another
// parameter.
constexpr int startRow = 278, endRow = 279, loopStartRow = 280, fadeInRow = 282, fadeOutRow = 283,
              crossfadeRow = 284, unisonCountRow = 285, levelRow = 286, panRow = 287, pitchRow = 288,
              fineTuneRow = 289, unisonDetuneRow = 291, unisonWidthRow = 292, cutoffRow = 293,
              flexSpeedRow = 294;
constexpr juce::uint32 greyLabel = QXVPalette::samplerPanel::greyLabel;
constexpr juce::uint32 lightLabel = QXVPalette::samplerPanel::lightLabel;
constexpr juce::uint32 bpmTextColour = QXVPalette::samplerPanel::bpmText;

using QXVSampleStrip::makeReadout;

// Fills the list before the caller binds it, so that a bound value finds its item. An empty label
// leaves the look's own label settings as they are.
std::unique_ptr<QXVDropdown> makeDropdown(QXVProcessorInterface* p, QXVDropdownLook::Look style,
                                          const juce::String& label, std::initializer_list<const char*> items,
                                          bool separatorAfterFirst, bool separatorAtEnd)
{
    auto dropdown = std::make_unique<QXVDropdown>(p);
    dropdown->setStyle(style);
    if (label.isNotEmpty())
    {
        auto& look = dropdown->getStyle();
        look.labelText = label;
        look.labelColour = juce::Colour(greyLabel);
        look.font = QXVFonts::inter10();
        dropdown->_updateLookAndFeel();
    }
    auto& base = dropdown->getDropdownBase();
    // Ids start at 1 because a combo box keeps 0 for "nothing selected". The rest of the panel
    // reads the zero-based index instead: "LPF" has id 3 but index 2. Reordering the items
    // therefore changes what the index tests in `_refreshControls` and `paint` mean.
    int id = 1;
    for (const char* item : items)
    {
        base.addItem(item, id);
        if (id == 1 && separatorAfterFirst)
            base.addSeparator();
        ++id;
    }
    if (separatorAtEnd)
        base.addSeparator();
    return dropdown;
}

} // namespace

// The order matters: the power button first, since the base raises it later; the picker and
// overlay after the controls they must cover; then `built`, the first refresh and, at the very
// end, the size.
QXVSamplerPanel::QXVSamplerPanel(QXVProcessorInterface* p) : QXVSampleSourcePanel(p)
{
    setRepaintsOnMouseActivity(false);
    setName("Sampler");
    getShadow().setDrawingEnabled(true, false);
    getShadow().setStyle(QXVShadowLook::ElevationBlack2);
    const auto& texts = QXVHelpTexts::samplerSource();
    const auto& unisonTexts = QXVHelpTexts::unison();
    const auto& source = QXVHelpTexts::soundSourceControls();
    const auto& sample = QXVHelpTexts::sampleSettings();

    addPowerButton("Sampler", "SamplerActive");

    waveformControls = std::make_unique<QXVSamplerWaveformControls>(p, this);
    addAndMakeVisible(*waveformControls);

    panelIcon.setData(QXVBinaryData::sampler_panel_icon_svg,
                      static_cast<size_t>(QXVBinaryData::sampler_panel_icon_svgSize));

    const auto makeKnob = [this, p](QXVKnobLook::Look style, int row)
    {
        auto knob = std::make_unique<QXVKnobContainer>(p);
        knob->setStyle(style);
        knob->attachToParameter(row);
        addAndMakeVisible(*knob);
        return knob;
    };
    // Built by hand instead of through `makeKnob` because the interval override has to be in place
    // before the knob is attached.
    pitch = std::make_unique<QXVKnobContainer>(p);
    pitch->setStyle(QXVKnobLook::DarkSteelMini);
    pitch->getKnob().useIntervalOverride = true; // whole semitones
    pitch->getKnob().intervalOverride = 1.0f;
    pitch->attachToParameter(pitchRow);
    addAndMakeVisible(*pitch);
    fineTune = makeKnob(QXVKnobLook::DarkSteelMini, fineTuneRow);
    pan = makeKnob(QXVKnobLook::DarkSteelMini, panRow);
    level = makeKnob(QXVKnobLook::DarkSteelMini, levelRow);

    start = makeReadout(p, "Start", greyLabel);
    start->attachToParameter(startRow);
    end = makeReadout(p, "End", greyLabel);
    end->attachToParameter(endRow);
    loopStart = makeReadout(p, "Loop Start", greyLabel);
    loopStart->attachToParameter(loopStartRow);
    fadeIn = makeReadout(p, "Fade In", greyLabel);
    fadeIn->attachToParameter(fadeInRow);
    fadeOut = makeReadout(p, "Fade Out", greyLabel);
    fadeOut->attachToParameter(fadeOutRow);
    crossfade = makeReadout(p, "Crossfade", greyLabel);
    crossfade->attachToParameter(crossfadeRow);
    for (auto* readout :
         {start.get(), end.get(), loopStart.get(), fadeIn.get(), fadeOut.get(), crossfade.get()})
        addAndMakeVisible(*readout);

    startLink = std::make_unique<QXVButton>(p);
    startLink->setStyle(QXVButtonLook::NeumorphicSVG);
    startLink->setClickingTogglesState(true);
    if (auto* style = startLink->style.get())
        style->icon.setData(QXVBinaryData::sampler_start_end_link_icon_svg,
                            static_cast<size_t>(QXVBinaryData::sampler_start_end_link_icon_svgSize));
    startLink->attachToProperty(synthModule, "SamplerSyncStandardAndLoopPhases");
    // The link changes how the markers relate, so they are read from the parameters again as soon
    // as it is clicked.
    startLink->onClick = [this]
    { waveformControls->getWaveform().getMarkerGroup()._updateFromParameters(true, true, true); };
    addAndMakeVisible(*startLink);

    unisonDetune = makeKnob(QXVKnobLook::LightSteelMini, unisonDetuneRow);
    unisonWidth = makeKnob(QXVKnobLook::LightSteelMini, unisonWidthRow);
    for (auto* knob : {unisonDetune.get(), unisonWidth.get()})
    {
        // Detune and width share the preview with the voices readout below: it begins and ends
        // with the drag, while each value change repaints the waveform, dragged or not.
        knob->getKnob().onDragStart = [this] { startUnisonPreview(); };
        knob->getKnob().onDragEnd = [this] { endUnisonPreview(); };
        knob->onValueChange = [this] { waveformControls->getWaveform().repaint(); };
    }

    filterMode =
        makeDropdown(p, QXVDropdownLook::DarkMini, {}, {"Off", "HPF", "LPF", "BPF", "Notch"}, true, false);
    // Set before the binding, so the initial value may already call `_refreshControls`; that call
    // returns at once because `built` is still false.
    filterMode->getDropdownBase().onChange = [this] { _refreshControls(); };
    filterMode->getDropdownBase().attachToProperty(synthModule, "SamplerFilterMode");
    addAndMakeVisible(*filterMode);
    cutoff = makeKnob(QXVKnobLook::LightSteelMini, cutoffRow);

    voices = makeReadout(p, "Voices", lightLabel);
    voices->getSlider().setRange(1.0, 16.0, 1.0);
    voices->attachToParameter(unisonCountRow);
    voices->getSlider().onDragStart = [this] { startUnisonPreview(); };
    voices->getSlider().onDragEnd = [this] { endUnisonPreview(); };
    voices->getSlider().onValueChange = [this]
    {
        applyVoicesColour();
        waveformControls->getWaveform().repaint();
    };
    addAndMakeVisible(*voices);

    warpMode = makeDropdown(p, QXVDropdownLook::FlatTextWithLabel, "Warp", {"Repitch", "Flex"}, false, true);
    // The message goes out before the panel refreshes itself. Without a processor or a message
    // manager only the message is dropped; the controls still follow the mode.
    warpMode->getDropdownBase().onChange = [this]
    {
        if (auto* bus =
                getProcessorInterface() != nullptr ? getProcessorInterface()->getMessageManager() : nullptr)
            bus->postMessage(QXVMessageNames::SAMPLER_WARP_MODE_CHANGED, {}, {}, {}, {});
        _refreshControls();
    };
    warpMode->getDropdownBase().attachToProperty(synthModule, "SamplerWarpMode");
    addAndMakeVisible(*warpMode);

    bpm = makeReadout(p, "BPM", lightLabel);
    bpm->getSlider().setRange(20.0, 400.0, 0.01);
    {
        // The converter covers the same range and step as the slider, so typed text and shown
        // values agree with it. The lambdas hold copies, since this local ends with the block.
        const QXVTextToValue_Generic converter(juce::NormalisableRange<double>(20.0, 400.0, 0.01));
        bpm->setTextConverters([converter](float v, bool unit) { return converter(v, unit); },
                               [converter](const juce::String& t) { return converter(t); });
    }
    bpm->attachToProperty(synthModule, "SamplerFlexSourceBPM");
    bpm->getLookAndFeelOfSlider().textColour = juce::Colour(bpmTextColour);
    bpm->getLookAndFeelOfSlider().normalTextColour = juce::Colour(bpmTextColour);
    // A drag moves in whole steps, from 120 to 121, while the step of 0.01 returns on release so
    // that typed or stored values such as 127.35 can be held. The limits have to match those of
    // the converter above.
    bpm->getSlider().onDragStart = [this] { bpm->getSlider().setRange(20.0, 400.0, 1.0); };
    bpm->getSlider().onDragEnd = [this] { bpm->getSlider().setRange(20.0, 400.0, 0.01); };
    addAndMakeVisible(*bpm);

    flexSpeed = makeKnob(QXVKnobLook::LightSteelMini, flexSpeedRow);
    speedMode = makeDropdown(p, QXVDropdownLook::DarkMini, {}, {"Free", "Ratio"}, false, false);
    speedMode->getDropdownBase().attachToProperty(synthModule, "SamplerFlexSpeedTessalyMapping");
    speedMode->getDropdownBase().onChange = [this] { _refreshControls(); };
    addAndMakeVisible(*speedMode);
    material = makeDropdown(p, QXVDropdownLook::FlatTextWithLabel, "Material", {"Clean", "Drum", "Bass"},
                            false, false);
    material->getDropdownBase().onChange = [this] { _refreshControls(); };
    material->getDropdownBase().attachToProperty(synthModule, "SamplerFlexProcessingMode");
    addAndMakeVisible(*material);

    addPickerAndOverlay(std::make_unique<QXVSamplerContentPopup>(p), QXVBinaryData::Sampler_Bypass_Icon_svg,
                        static_cast<size_t>(QXVBinaryData::Sampler_Bypass_Icon_svgSize));

    // Has to precede the refresh, which would otherwise return without doing anything, and has to
    // follow the last child, since the refresh dereferences them all.
    built = true;
    _refreshControls();
    // Installed only after start, end and loop start are attached, so values arriving one by one
    // during the binding don't push each other around.
    _setupBindedDragUX();
    listenForMessage(QXVMessageNames::SAMPLER_NEW_SAMPLE_LOADED);
    listenForMessage(QXVMessageNames::BROWSER_DISPATCH_SAMPLE_TO_SAMPLER);
    listenForMessage(QXVMessageNames::PRESET_LOAD_FINISHED);

    warpMode->getDropdownBase().setTooltip(texts.warpMode);
    unisonDetune->getKnob().setTooltip(unisonTexts.unisonDetune);
    unisonWidth->getKnob().setTooltip(unisonTexts.unisonWidth);
    voices->getSlider().setTooltip(unisonTexts.unisonVoices);
    pitch->getKnob().setTooltip(source.pitch);
    fineTune->getKnob().setTooltip(source.fineTune);
    level->getKnob().setTooltip(source.level);
    pan->getKnob().setTooltip(source.pan);
    filterMode->getDropdownBase().setTooltip(sample.filterMode);
    cutoff->getKnob().setTooltip(sample.filterCutoff);
    fadeIn->getSlider().setTooltip(texts.fadeIn);
    fadeOut->getSlider().setTooltip(texts.fadeOut);
    crossfade->getSlider().setTooltip(texts.crossfade);
    start->getSlider().setTooltip(texts.start);
    end->getSlider().setTooltip(texts.end);
    loopStart->getSlider().setTooltip(texts.loopStart);
    startLink->setTooltip(texts.startLink);
    flexSpeed->getKnob().setTooltip(texts.flexSpeed);
    speedMode->getDropdownBase().setTooltip(texts.speedMode);
    material->getDropdownBase().setTooltip(texts.sourceMaterial);
    bpm->getSlider().setTooltip(texts.sourceBpm);

    // Last, because a change of size calls `resized`, which places every child without checking
    // for null.
    setSize(panelWidth, panelHeight);
}

QXVSamplerPanel::~QXVSamplerPanel()
{
    // The callbacks capture this panel and reach across to other children, such as the waveform,
    // so all are cut while every child is still alive. A new callback added in the constructor or
    // in `_setupBindedDragUX` needs its line here too.
    detachSharedParts();
    startLink->onClick = nullptr;
    for (auto* knob : {unisonDetune.get(), unisonWidth.get()})
    {
        knob->getKnob().onDragStart = nullptr;
        knob->getKnob().onDragEnd = nullptr;
        knob->onValueChange = nullptr;
    }
    for (auto* readout : {voices.get(), bpm.get(), start.get(), end.get(), loopStart.get()})
    {
        readout->getSlider().onDragStart = nullptr;
        readout->getSlider().onDragEnd = nullptr;
        readout->getSlider().onValueChange = nullptr;
    }
    for (auto* dropdown : {filterMode.get(), warpMode.get(), speedMode.get(), material.get()})
        dropdown->getDropdownBase().onChange = nullptr;
}

juce::Colour QXVSamplerPanel::voicesColourFor(float proportion)
{
    return juce::Colour(voicesLowColour).interpolatedWith(juce::Colour(voicesHighColour), proportion);
}

void QXVSamplerPanel::applyVoicesColour()
{
    const double value = voices->getSlider().getValue();
    // The share is taken of 16, the top of the slider's range, not of the span from 1 to 16: one
    // voice gives 0.0625, eight give 0.5 and sixteen the full high colour. A value that isn't
    // finite counts as 0 and gives the low colour.
    const float p = static_cast<float>(std::isfinite(value) ? value / 16.0 : 0.0);
    voicesColour = voicesColourFor(p);
    auto& look = voices->getLookAndFeelOfSlider();
    look.textColour = voicesColour;
    look.normalTextColour = voicesColour;
    voices->getLabel().setColour(juce::Label::textColourId, voicesColour);
    voices->getSlider().repaint();
}

// Works from the broad rule to the exceptions: every child is first enabled or disabled with the
// engine, then single controls are corrected. A new rule for one control has to come after the
// loop over the children, or the loop overrides it.
void QXVSamplerPanel::_refreshControls()
{
    // Bindings answer while the panel is being built.
    if (!built)
        return;
    const bool active = isSamplerOn();
    for (auto* child : getChildren())
        child->setEnabled(active);
    picker->updateSelectorButton();
    // The overlay runs opposite to the other children: it shows and takes clicks just while the
    // engine is off. The loop above has set it the wrong way round, so it is corrected here.
    overlay->setVisible(!active);
    overlay->setEnabled(!active);
    auto& waveform = waveformControls->getWaveform();
    if (active)
    {
        waveform.setCallVBlankCallback(true);
        waveformControls->setInactive(false);
        // Index 0 is "Off" and -1 means no selection; in both cases there is no filter for the
        // cutoff to act on.
        cutoff->setEnabled(filterMode->getDropdownBase().getSelectedItemIndex() > 0);
        const int playback =
            waveformControls->getPlaybackModeDropdown().getDropdownBase().getSelectedItemIndex();
        // Indices 1 and 2 of the playback list count as looping. With index 0 the fade out is
        // enabled and loop start, link and crossfade are disabled; with index 1 it is the reverse.
        const bool loop = playback == 1 || playback == 2;
        fadeOut->setEnabled(!loop);
        loopStart->setEnabled(loop);
        startLink->setEnabled(loop);
        crossfade->setEnabled(loop);
    }
    else
    {
        waveformControls->setInactive(true);
        waveform.setCallVBlankCallback(false);
        // An open picker fills the whole panel, so it is closed to leave just its strip along the
        // top when the engine goes off.
        picker->setBrowserOpen(false);
    }
    // Index 0 ("Repitch") shows the unison controls and index 1 ("Flex") the flex ones. They share
    // the same area of the panel, so the two groups must never show together; with no selection
    // (-1) both are hidden.
    const int warp = warpMode->getDropdownBase().getSelectedItemIndex();
    for (juce::Component* c :
         {static_cast<juce::Component*>(unisonDetune.get()), static_cast<juce::Component*>(unisonWidth.get()),
          static_cast<juce::Component*>(voices.get())})
        c->setVisible(warp == 0);
    for (juce::Component* c :
         {static_cast<juce::Component*>(material.get()), static_cast<juce::Component*>(flexSpeed.get()),
          static_cast<juce::Component*>(bpm.get()), static_cast<juce::Component*>(speedMode.get())})
        c->setVisible(warp == 1);
    waveform.getMarkerGroup().snapEnabled = warp == 1;
    // The loop above disabled the power button along with the rest when the engine is off; without
    // this it could not be used to switch the engine on again.
    powerButton->setEnabled(true);
    showPowerState(active);
    applyVoicesColour();
    waveformControls->updateTuningControls();
    repaint();
}

// Sets the flag and hides all of the waveform's children, leaving its area free for the preview.
// Each call needs `endUnisonPreview` after it, or the children stay hidden.
void QXVSamplerPanel::startUnisonPreview()
{
    auto& waveform = waveformControls->getWaveform();
    waveform.unisonPreview = true;
    for (auto* child : waveform.getChildren())
        child->setVisible(false);
    waveform.repaint();
}

void QXVSamplerPanel::endUnisonPreview()
{
    auto& waveform = waveformControls->getWaveform();
    waveform.unisonPreview = false;
    // First every child is shown again, then the three with conditions of their own are corrected:
    // the thumbnail and markers need an active panel with a sample, the browse button an active
    // panel with the mouse over the waveform or one of its children. Another child with a
    // condition needs a line here as well.
    for (auto* child : waveform.getChildren())
        child->setVisible(true);
    const bool live = !waveform.inactive;
    waveform.getThumbnail().setVisible(live && waveform.hasSample());
    waveform.getMarkerGroup().setVisible(live && waveform.hasSample());
    waveform.getBrowseButton().setVisible(live && waveform.isMouseOver(true));
    waveform.repaint();
}

void QXVSamplerPanel::_setupBindedDragUX()
{
    for (auto* readout : {start.get(), end.get(), loopStart.get()})
        readout->getSlider().onValueChange = [this, readout] { _applyBindedDrag(readout); };
}

// Keeps start and loop start at or below end by moving the value that wasn't touched. With start
// raised to 0.6 and end at 0.5, end is set to 0.6; its synchronous notification enters this method
// again for end, finds nothing below the others and moves the end marker, then the outer call goes
// on to the start marker. The strict comparisons stop the exchange once the values are equal.
void QXVSamplerPanel::_applyBindedDrag(QXVValueReadoutSlider* changed)
{
    auto& s = start->getSlider();
    auto& e = end->getSlider();
    auto& l = loopStart->getSlider();
    if (changed == nullptr || changed == start.get() || changed == loopStart.get())
    {
        if (s.getValue() > e.getValue())
            e.setValue(s.getValue(), juce::sendNotificationSync);
        if (l.getValue() > e.getValue())
            e.setValue(l.getValue(), juce::sendNotificationSync);
    }
    else if (changed == end.get())
    {
        if (e.getValue() < s.getValue())
            s.setValue(e.getValue(), juce::sendNotificationSync);
        if (e.getValue() < l.getValue())
            l.setValue(e.getValue(), juce::sendNotificationSync);
    }
    // Null or another readout only has the values put in order. Before `built` is set the markers
    // are left alone too.
    if (!built || (changed != start.get() && changed != end.get() && changed != loopStart.get()))
        return;

    auto& waveform = waveformControls->getWaveform();
    auto& group = waveform.getMarkerGroup();
    auto& marker = changed == start.get() ? group.getStartMarker()
                   : changed == end.get() ? group.getEndMarker()
                                          : group.getLoopStartMarker();
    const double v = changed->getSlider().getValue();
    group.snapActive = false;
    // The value is a fraction of the waveform's width, and the marker is centred on it: width 300
    // and value 0.5 give x = 150, so a marker 10 wide starts at 145. A value that isn't finite is
    // taken as 0, since rounding it to an integer would give no usable position.
    const int x = static_cast<int>(std::lround(waveform.getWidth() * (std::isfinite(v) ? v : 0.0)));
    marker.setTopLeftPosition(x - marker.getWidth() / 2, marker.getY());
    group._dragMarker(marker, false);
    // Finally all markers are read from the parameters, so those that were pushed or linked follow
    // the one just moved.
    group._updateFromParameters(true, true, true);
}

void QXVSamplerPanel::handleMessage(const QXVMessage* message)
{
    if (message == nullptr)
        return;
    const auto& name = message->name;
    if (name == QXVMessageNames::SAMPLER_NEW_SAMPLE_LOADED)
        _refreshControls();
    else if (name == QXVMessageNames::BROWSER_DISPATCH_SAMPLE_TO_SAMPLER)
    {
        // A sample sent from the browser turns the engine on if it was off. The refresh after it
        // is needed for the case where the engine was already on and no power change calls it.
        if (!isSamplerOn())
            switchOn();
        _refreshControls();
    }
    else if (name == QXVMessageNames::PRESET_LOAD_FINISHED)
        _refreshControls();
}

void QXVSamplerPanel::paint(juce::Graphics& g)
{
    const int warp = warpMode->getDropdownBase().getSelectedItemIndex();
    // Any index other than 0 or 1, such as -1 for no selection, is recorded as -1 and draws no
    // plate.
    drawnBackplate = warp == 0 || warp == 1 ? warp : -1;
    if (drawnBackplate >= 0)
    {
        // The plate of the mode, decoded once by the image cache; a change of
        // mode makes the resampled copy again.
        const auto image =
            drawnBackplate == 0
                ? QXVEmbeddedImages::get(QXVBinaryData::Sampler_Panel_Repitch_Backplate_png,
                                         QXVBinaryData::Sampler_Panel_Repitch_Backplate_pngSize)
                : QXVEmbeddedImages::get(QXVBinaryData::Sampler_Panel_Flexmode_Backplate_png,
                                         QXVBinaryData::Sampler_Panel_Flexmode_Backplate_pngSize);
        backplate.setSource(image);
        backplate.draw(g, getLocalBounds().toFloat(), this);
    }
    // A square of 100 whose centre lies at (width - 16, 12): the left edge is 50 before that point
    // and the top at -38. The square reaches beyond the panel, but the icon is centred in it, so
    // only the centre sets its place.
    drawPanelIcon(
        g, juce::Rectangle<float>(static_cast<float>(getWidth() - 16) - 50.0f, -38.0f, 100.0f, 100.0f));
}

void QXVSamplerPanel::resized()
{
    const int W = getWidth(), H = getHeight();
    juce::Path outline;
    outline.addRoundedRectangle(0.0f, 0.0f, static_cast<float>(W), static_cast<float>(H), 8.0f);
    getShadow().setShadowPath(outline);

    powerButton->setBounds(1, 1, 79, 21);
    waveformControls->setBounds(6, 26, 328, 141);
    // Needs the waveform's bounds from the line before, as the overlay centres its icon area on
    // them.
    layOutSharedParts(waveformControls->getBounds().toFloat());

    // Three fields share the width less 7 pixels at each side, and the last ones give way first. W
    // = 340 leaves 326, just enough for 94 + 108 + 124; W = 200 leaves 186, so they get 94, 92 and
    // 0.
    const int a = juce::jmax(0, juce::jmin(94, W - 14));
    const int b = juce::jmax(0, juce::jmin(108, W - 14 - a));
    const int c = juce::jmax(0, juce::jmin(124, W - 14 - a - b));
    fadeIn->setBounds(7, 177, a, 13);
    fadeOut->setBounds(7 + a, 177, b, 13);
    crossfade->setBounds(7 + a + b, 177, c, 13);
    startLink->setBounds(18, 197, 20, 20);
    start->setBounds(55, 193, 66, 13);
    end->setBounds(134, 193, 55, 13);
    loopStart->setBounds(85, 208, 95, 13);
    warpMode->setBounds(210, 196, 122, 22);
    cutoff->setTopLeftPosition(35, 258);
    // Centred above the knob, 36 being half of the 72 width: a knob 50 wide at x = 35 has its
    // centre at 60, so the list starts at 24. The knob must be placed first, as its position is
    // read here.
    filterMode->setBounds(cutoff->getX() + cutoff->getWidth() / 2 - 36, 242, 72, 17);
    unisonDetune->setTopLeftPosition(126, 258);
    unisonWidth->setTopLeftPosition(217, 258);
    voices->setBounds(229, 242, 64, 17);
    material->setBounds(W / 2 - 55, 262, 110, 10);
    bpm->setBounds(132, 279, 76, 17);
    // Takes the place of the unison width knob, which is hidden whenever this one shows; it has to
    // follow that knob's placing, and the speed list in turn follows this one.
    flexSpeed->setTopLeftPosition(unisonWidth->getX(), unisonWidth->getY());
    speedMode->setBounds(flexSpeed->getX() + flexSpeed->getWidth() / 2 - 36, 242, 72, 17);
    pitch->setTopLeftPosition(13, 337);
    fineTune->setTopLeftPosition(89, 337);
    pan->setTopLeftPosition(163, 337);
    level->setTopLeftPosition(239, 337);
}
