/*
 * Builds the granulator's top strip, ties its controls to synth parameters and properties, and
 * keeps dependent controls in step. Values travel through the attachments; the callbacks here only
 * refresh what follows from a value. The tuning mode picks among four readouts that share one
 * slot, the playback mode changes the display's view and the panel's position controls, and
 * Reverse is passed on to the display. The constructor makes the display before the controls whose
 * handlers use it, and calls updateTuningControls only once everything that method touches exists.
 */
#include "ui/sources/QXVGranularWaveformControls.h"
#include "constants/QXVViewColours.h"

#include "constants/QXVFonts.h"
#include "constants/QXVHelpTexts.h"
#include "constants/QXVNumberedHelpTexts.h"
#include "constants/QXVOptionLists.h"
#include "parameters/QXVTextToValue.h"
#include "ui/sources/QXVGranularWaveformDisplay.h"
#include "ui/sources/QXVGranulatorPanel.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVDropdown.h"
#include "ui/toolkit/QXVValueReadoutSlider.h"

#include <QXVBinaryData.h>

namespace
{
constexpr int synthModule = 52;
// Rows for attachToParameter; the other controls attach to a named property of synthModule
// instead. layersRow is defined again for the waveform and pattern displays, and the two values
// have to agree or the readout and the drawing would follow different parameters.
constexpr int octaveRow = 183, semitoneRow = 184, fixedNoteRow = 185, ratioRow = 186, scaleNoteRow = 187,
              layersRow = 191;
constexpr juce::uint32 captionColour = QXVPalette::granularWaveformControls::caption;

using QXVSampleStrip::makeReadout;
using QXVSampleStrip::makeTextToggle;
using QXVSampleStrip::useConverters;

// Returns a styled dropdown without items or attachment, which the caller adds. The style is
// edited through a reference, so _updateLookAndFeel comes after the last edit.
std::unique_ptr<QXVDropdown> makeStripDropdown(QXVProcessorInterface* p, const juce::String& label)
{
    auto dropdown = std::make_unique<QXVDropdown>(p);
    dropdown->setStyle(QXVDropdownLook::FlatTextWithLabel);
    auto& style = dropdown->getStyle();
    style.labelText = label;
    style.labelColour = juce::Colour(captionColour);
    style.font = QXVFonts::inter10();
    style.textJustification = juce::Justification::centred;
    style.dropArrowSvg = {QXVBinaryData::Arrow_Icon_Down_Small_2_svg,
                          static_cast<size_t>(QXVBinaryData::Arrow_Icon_Down_Small_2_svgSize)};
    dropdown->_updateLookAndFeel();
    return dropdown;
}

} // namespace

QXVGranularWaveformControls::QXVGranularWaveformControls(QXVProcessorInterface* p, QXVGranulatorPanel* owner)
    : QXVComponent(p), panel(owner)
{
    setRepaintsOnMouseActivity(false);
    getShadow().setDrawingEnabled(false, false);
    const auto& texts = QXVHelpTexts::granularSource();
    const auto& source = QXVHelpTexts::soundSourceControls();
    const auto& sample = QXVHelpTexts::sampleSettings();

    layers = std::make_unique<QXVValueReadoutSlider>(p);
    layers->setFont(QXVFonts::inter40());
    layers->attachToParameter(layersRow);
    // The layer count affects controls outside this strip, so the panel is told. The panel may be
    // null, in which case only the readout itself changes.
    layers->getSlider().onValueChange = [this]
    {
        if (panel != nullptr)
            panel->_refreshControls();
    };
    addAndMakeVisible(*layers);

    pattern = std::make_unique<QXVGrainLayerPatternDisplay>(p, QXVSampleImport::findSynthNode(p));
    pattern->getShadow().setDrawingEnabled(false, false);
    addAndMakeVisible(*pattern);

    patternMode = std::make_unique<QXVDropdown>(p);
    patternMode->getDropdownBase().useItemIds = true;
    // Its text dims while the strip is disabled.
    patternMode->getDropdownBase().dimTextWhileDisabled = true;
    patternMode->setStyle(QXVDropdownLook::FlatText);
    {
        auto& style = patternMode->getStyle();
        style.textJustification = juce::Justification::centred;
        style.drawSeparators = false;
        style.font = QXVFonts::inter12();
        style.drawDropArrow = false;
        patternMode->_updateLookAndFeel();
    }
    {
        // The counter advances only for names that are added, so ids stay consecutive from 1 when
        // the list has blanks: "A", "", "B" get 1 and 2. JUCE keeps id 0 for "nothing selected".
        // With useItemIds set above, a change to this numbering changes what the choice means.
        int id = 1;
        for (const auto& name : QXVOptionLists::granularTriggerModeNames())
            if (name.isNotEmpty())
                patternMode->getDropdownBase().addItem(name, id++);
    }
    patternMode->getDropdownBase().attachToProperty(synthModule, "GranularLayerMode");
    addAndMakeVisible(*patternMode);

    display = std::make_unique<QXVGranularWaveformDisplay>(p);
    addAndMakeVisible(*display);

    rootNote = makeReadout(p, "Root");
    // Twelve whole steps, 0 to 11, one for each note name without its octave; the converter turns
    // typed names into that range.
    rootNote->getSlider().setNormalisableRange(juce::NormalisableRange<double>(0.0, 11.0, 1.0));
    useConverters<QXVTextToValue_NoteNameToMidiNoteWrapped>(*rootNote);
    rootNote->attachToProperty(synthModule, "GranularSampleRootNote");
    addAndMakeVisible(*rootNote);
    octave = makeReadout(p, "Oct");
    octave->attachToParameter(octaveRow);
    addAndMakeVisible(*octave);

    tuningMode = makeStripDropdown(p, "Tuning");
    {
        int id = 1;
        for (const auto& name : QXVOptionLists::tuningModeNames())
            tuningMode->getDropdownBase().addItem(name, id++);
    }
    tuningMode->getDropdownBase().onChange = [this] { updateTuningControls(); };
    tuningMode->getDropdownBase().attachToProperty(synthModule, "GranularTuningMode");
    addAndMakeVisible(*tuningMode);

    semitone = makeReadout(p, "Semi");
    semitone->attachToParameter(semitoneRow);
    fixedNote = makeReadout(p, "Note");
    fixedNote->attachToParameter(fixedNoteRow);
    ratio = makeReadout(p, "Ratio");
    ratio->attachToParameter(ratioRow);
    scaleNote = makeReadout(p, "Note");
    scaleNote->attachToParameter(scaleNoteRow);
    // All four stay child components for good. They are given the same bounds in resized, and
    // showTuningReadout sorts out which one the tuning mode shows.
    for (auto* readout : {semitone.get(), fixedNote.get(), ratio.get(), scaleNote.get()})
        addAndMakeVisible(*readout);

    punch = makeTextToggle(p, "Punch");
    // Both callbacks are needed: onClick covers the user's click, onBoundValueChanged a change
    // that arrives through the property. The direct call below sets the text for the starting
    // state.
    punch->onClick = [this] { punchClicked(); };
    punch->onBoundValueChanged = [this] { punchClicked(); };
    punch->attachToProperty(synthModule, "GranularFirstGrainRect");
    punchClicked();
    addAndMakeVisible(*punch);

    playbackMode = makeStripDropdown(p, "Playback");
    playbackMode->getDropdownBase().addItem("Free", 1);
    playbackMode->getDropdownBase().addSeparator();
    {
        // Id 1 is taken by "Free", so the modes start at 2. At most the first three names are
        // used; with none blank they get 2, 3 and 4. The separator has no id and leaves the
        // numbering alone.
        int id = 2;
        const auto& modes = QXVOptionLists::samplePlayModeNames();
        for (int i = 0; i < 3 && i < modes.size(); ++i)
            if (modes[i].isNotEmpty())
                playbackMode->getDropdownBase().addItem(modes[i], id++);
    }

    direction = makeStripDropdown(p, "Grain Direction");
    {
        int id = 1;
        const auto& names = QXVOptionLists::directionNames();
        for (int i = 0; i < 3 && i < names.size(); ++i)
            if (names[i].isNotEmpty())
                direction->getDropdownBase().addItem(names[i], id++);
    }
    direction->getDropdownBase().attachToProperty(synthModule, "GranularGrainDirectionMode");
    addAndMakeVisible(*direction);

    // The display does not depend on this dropdown for its first view: it reads the mode from the
    // synth node's state, and updateTuningControls below refreshes it again.
    playbackMode->getDropdownBase().attachToProperty(synthModule, "GranularPlaybackMode");
    playbackMode->getDropdownBase().onChange = [this] { playbackChanged(); };
    addAndMakeVisible(*playbackMode);

    reverse = makeTextToggle(p, "Reverse");
    reverse->onClick = [this] { reverseClicked(); };
    reverse->onBoundValueChanged = [this] { reverseClicked(); };
    reverse->attachToProperty(synthModule, "GranularReverse");
    reverseClicked();
    addAndMakeVisible(*reverse);

    gain = makeReadout(p, "Gain");
    // The range is symmetric around 0 dB, but a reset goes to 6 dB and not to the middle.
    gain->getSlider().setNormalisableRange(juce::NormalisableRange<double>(-36.0, 36.0));
    gain->resetEnabled = true;
    gain->resetValue = 6.0f;
    useConverters<QXVTextToValue_DecibelNoSilence>(*gain);
    gain->attachToProperty(synthModule, "GranularGain");
    addAndMakeVisible(*gain);

    // Has to follow the creation of the four readouts, the tuning dropdown, Punch, Reverse and the
    // display, since it dereferences them all.
    updateTuningControls();

    layers->getSlider().setTooltip(texts.grainLayers);
    patternMode->getDropdownBase().setTooltip(texts.layerPattern);
    rootNote->getSlider().setTooltip(sample.rootNote);
    octave->getSlider().setTooltip(source.octave);
    semitone->getSlider().setTooltip(source.semitone);
    fixedNote->getSlider().setTooltip(source.fixedNote);
    ratio->getSlider().setTooltip(source.tuningRatio);
    scaleNote->getSlider().setTooltip(source.scaleTuningOffset);
    tuningMode->getDropdownBase().setTooltip(source.tuningMode);
    punch->setTooltip(texts.punch);
    direction->getDropdownBase().setTooltip(texts.grainDirection);
    playbackMode->getDropdownBase().setTooltip(QXVNumberedHelpTexts::getSampleScrubModeHelpText(true));
    gain->getSlider().setTooltip(sample.sampleGain);
    reverse->setTooltip(sample.sampleReverse);
}

// The callbacks capture this and reach other members. Members are destroyed in reverse order of
// declaration, so Reverse and Punch go before the tuning dropdown, whose callback uses both;
// clearing first means no late change can run into a destroyed control.
QXVGranularWaveformControls::~QXVGranularWaveformControls()
{
    layers->getSlider().onValueChange = nullptr;
    tuningMode->getDropdownBase().onChange = nullptr;
    playbackMode->getDropdownBase().onChange = nullptr;
    punch->onClick = nullptr;
    punch->onBoundValueChanged = nullptr;
    reverse->onClick = nullptr;
    reverse->onBoundValueChanged = nullptr;
}

void QXVGranularWaveformControls::punchClicked()
{
    QXVSampleStrip::showToggleText(*punch);
}

// The display takes its direction from the button's toggle state, so this also serves changes that
// come from the property and not from a click.
void QXVGranularWaveformControls::reverseClicked()
{
    display->setReversed(reverse->getToggleState());
    QXVSampleStrip::showToggleText(*reverse);
}

void QXVGranularWaveformControls::playbackChanged()
{
    display->updatePlaybackModeView();
    if (panel != nullptr)
        panel->_updatePositionControls();
}

void QXVGranularWaveformControls::updateTuningControls()
{
    QXVSampleStrip::showTuningReadout(tuningMode->getDropdownBase().getSelectedItemIndex(),
                                      {semitone.get(), fixedNote.get(), ratio.get(), scaleNote.get()});
    punchClicked();
    reverseClicked();
    // Applies the same condition as the display's refreshSample, using the display's own inactive
    // flag and not the strip's.
    display->getThumbnail().setVisible(!display->inactive && display->hasSample());
    display->updatePlaybackModeView();
}

// The display's flag is updated before updatePlaybackModeView, which reads it to decide whether
// the markers or the position pad may show.
void QXVGranularWaveformControls::setInactive(bool isInactive)
{
    inactive = isInactive;
    QXVSampleStrip::dimChildren(*this, inactive);
    display->applyInactive(inactive);
    display->updatePlaybackModeView();
    repaint();
}

// The positions are fixed for a strip of 675 x 129; only the waveform follows the size. At 675 x
// 129, b is 673 and d is 81, so the display gets x 82, width 592 and height 97, ending at y 113
// where the lower row starts. In a narrow strip d shrinks with b, so the width stops at 0 and
// never goes negative.
void QXVGranularWaveformControls::resized()
{
    juce::Path outline;
    outline.addRoundedRectangle(getLocalBounds().toFloat(), 8.0f);
    getShadow().setShadowPath(outline);
    layers->setBounds(1, 12, 81, 32);
    pattern->setBounds(14, 73, 57, 7);
    patternMode->setBounds(1, 105, 81, 14);
    const int b = juce::jmax(getWidth() - 2, 0);
    const int d = juce::jmin(b, 81);
    display->setBounds(d + 1, 16, b - d, juce::jmax(getHeight() - 32, 0));
    rootNote->setBounds(83, 1, 116, 15);
    octave->setBounds(201, 1, 115, 15);
    for (auto* readout : {semitone.get(), fixedNote.get(), ratio.get(), scaleNote.get()})
        readout->setBounds(318, 1, 115, 15);
    tuningMode->setBounds(434, 1, 116, 15);
    punch->setBounds(551, 1, 123, 15);
    playbackMode->setBounds(83, 113, 143, 15);
    reverse->setBounds(227, 113, 118, 15);
    direction->setBounds(346, 113, 204, 15);
    gain->setBounds(551, 113, 123, 15);
}
