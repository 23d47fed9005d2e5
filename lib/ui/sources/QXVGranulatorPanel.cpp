/*
 * Builds the granular engine's controls, binds them to parameter rows or node properties, and
 * derives what is shown or enabled from the state behind those bindings. A change of filter mode,
 * a finished preset load or a new sample ends in _refreshControls, which reads the state anew
 * instead of tracking what changed. The built flag holds that refresh back until the picker and
 * the overlay exist, and again during destruction. The Start and End readouts work the other way
 * round: an edit travels through the parent panel to a marker on the waveform, which is then moved
 * as if it had been dragged.
 */
#include "ui/sources/QXVGranulatorPanel.h"

#include "ui/toolkit/QXVEmbeddedImages.h"

#include "constants/QXVFonts.h"
#include "constants/QXVHelpTexts.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVNumberedHelpTexts.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "nodes/QXVTessalyNode.h"
#include "services/QXVProcessorInterface.h"
#include "ui/sources/QXVGrainShapeDisplay.h"
#include "ui/sources/QXVGranularWaveformControls.h"
#include "ui/sources/QXVGranularWaveformDisplay.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVBypassOverlay.h"
#include "ui/toolkit/QXVDropdown.h"
#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVLooks.h"
#include "ui/toolkit/QXVRandomizationSlider.h"
#include "ui/toolkit/QXVValueReadoutSlider.h"

#include <QXVBinaryData.h>

#include <cmath>

namespace
{
constexpr int synthModule = 52;
// A randomisation bar is bound to the row after its knob's, so size uses 196 and 197, and pitch
// 198 and 199. Position, speed, spray and cutoff have no bar. Renumbering a knob here moves its
// bar along with it.
constexpr int startRow = 188, endRow = 189, layersRow = 191, levelRow = 192, pitchRow = 198,
              fineTuneRow = 200, panRow = 202, stereoOffsetRow = 204, speedRow = 206, positionRow = 207,
              rateRow = 194, sizeRow = 196, spanRow = 208, sprayRow = 210, shapeRow = 211, skewRow = 213,
              cutoffRow = 216;
constexpr QXVShadowLook::Look childShadowStyle = QXVShadowLook::ElevationBlack2;

// Read with a fallback of 0, so a node without this property counts as mode 0, the one with the
// Position knob.
const juce::Identifier playbackModeId("GranularPlaybackMode");

// Styles a readout and captions it; its bounds are left to resized. Caption and both text colours
// are equal, so the readout keeps one colour whichever of them the look draws with.
void placeReadout(QXVValueReadoutSlider& readout, const juce::String& caption)
{
    readout.setFont(QXVFonts::inter10());
    auto& look = readout.getLookAndFeelOfSlider();
    look.caption = caption;
    look.captionColour = juce::Colour(QXVGranulatorPanel::readoutTextColour);
    look.textColour = juce::Colour(QXVGranulatorPanel::readoutTextColour);
    look.normalTextColour = juce::Colour(QXVGranulatorPanel::readoutTextColour);
}

// A knob's horizontal centre, the way the layout table measures it.
int centreOf(const juce::Component& knob)
{
    // Integer division drops the half pixel: a knob 51 wide at x 18 has its centre at 18 + 25 =
    // 43.
    return knob.getX() + knob.getWidth() / 2;
}
} // namespace

//==============================================================================
QXVGranulatorPanel::SampleSelectionPanel::SampleSelectionPanel(QXVProcessorInterface* p) : QXVComponent(p)
{
    setRepaintsOnMouseActivity(false);
    getShadow().setDrawingEnabled(true, false);
    getShadow().setStyle(childShadowStyle);
    start = std::make_unique<QXVValueReadoutSlider>(p);
    placeReadout(*start, "Start");
    start->attachToParameter(startRow);
    // Hooked up after attaching, so a value set while the parameter is being attached does not
    // move the marker.
    start->getSlider().onValueChange = [this] { readoutChanged(true); };
    addAndMakeVisible(*start);
    end = std::make_unique<QXVValueReadoutSlider>(p);
    placeReadout(*end, "End");
    end->attachToParameter(endRow);
    end->getSlider().onValueChange = [this] { readoutChanged(false); };
    addAndMakeVisible(*end);
}

QXVGranulatorPanel::SampleSelectionPanel::~SampleSelectionPanel()
{
    // The callbacks capture this, and the sliders are destroyed after this body has run, so the
    // callbacks are emptied first.
    start->getSlider().onValueChange = nullptr;
    end->getSlider().onValueChange = nullptr;
}

// The readouts hold no link to the waveform, so the edit goes through the parent, which must be a
// QXVGranulatorPanel. Without a parent, or with one of another type, the cast gives null and no
// marker moves.
void QXVGranulatorPanel::SampleSelectionPanel::readoutChanged(bool isStart)
{
    if (auto* owner = dynamic_cast<QXVGranulatorPanel*>(getParentComponent()))
        owner->moveMarkerTo(isStart, (isStart ? start : end)->getSlider().getValue());
}

// Turns a value from 0 to 1 into a marker position across the display. With a display 600 wide, a
// marker 10 wide and a value of 0.25, x is 150 and the marker's left edge goes to 145, which
// centres it on x.
void QXVGranulatorPanel::moveMarkerTo(bool isStart, double v)
{
    if (waveformControls == nullptr)
        return;
    auto& display = waveformControls->getDisplay();
    auto& group = display.getMarkerGroup();
    auto& marker = isStart ? group.getStartMarker() : group.getEndMarker();
    group.snapActive = false;
    // A NaN would pass through jlimit, and converting it to int is undefined, so a value that is
    // not finite counts as 0. Finite values outside the range are clamped: 1.3 lands on the right
    // edge.
    const int x = static_cast<int>(display.getWidth() * (std::isfinite(v) ? juce::jlimit(0.0, 1.0, v) : 0.0));
    marker.setTopLeftPosition(x - marker.getWidth() / 2, marker.getY());
    // _dragMarker receives the marker but no coordinate, so the new position has to be set before
    // this call.
    group._dragMarker(marker, false);
    group._updateFromParameters(true, true, true);
}

void QXVGranulatorPanel::SampleSelectionPanel::paint(juce::Graphics& g)
{
    // The image is fetched at the first paint instead of in the constructor. While the source
    // stays invalid, each paint tries again.
    if (!backplate.getSource().isValid())
        backplate.setSource(QXVEmbeddedImages::get(QXVBinaryData::Granular_Start_End_Backplate_png,
                                                   QXVBinaryData::Granular_Start_End_Backplate_pngSize));
    backplate.draw(g, getLocalBounds().toFloat(), this);
}

void QXVGranulatorPanel::SampleSelectionPanel::resized()
{
    juce::Path outline;
    outline.addRoundedRectangle(getLocalBounds().toFloat(), 8.0f);
    getShadow().setShadowPath(outline);
    // The two rows run from 14 to 43 and from 53 to 82, so the second ends exactly at the bottom
    // of the 82 pixel height.
    start->setBounds(0, 14, getWidth(), 29);
    end->setBounds(0, 53, getWidth(), 29);
}

//==============================================================================
QXVGranulatorPanel::QXVGranulatorPanel(QXVProcessorInterface* p) : QXVSampleSourcePanel(p)
{
    setRepaintsOnMouseActivity(false);
    setName("Granular");
    getShadow().setDrawingEnabled(true, false);
    getShadow().setStyle(childShadowStyle);
    synthNode = QXVSampleImport::findSynthNode(p);
    panelIcon.setData(QXVBinaryData::grains_panel_icon_svg,
                      static_cast<size_t>(QXVBinaryData::grains_panel_icon_svgSize));

    const auto& texts = QXVHelpTexts::granularSource();
    const auto& source = QXVHelpTexts::soundSourceControls();
    const auto& sample = QXVHelpTexts::sampleSettings();

    addPowerButton("Granular", "GranularActive");

    waveformControls = std::make_unique<QXVGranularWaveformControls>(p, this);
    addAndMakeVisible(*waveformControls);

    // Makes, binds and shows a knob in one step. The panel's child list holds just a plain
    // pointer, so the returned owner must be kept in a member or the knob disappears again.
    const auto makeKnob = [this, p](QXVKnobLook::Look style, int row)
    {
        auto knob = std::make_unique<QXVKnobContainer>(p);
        knob->setStyle(style);
        knob->attachToParameter(row);
        addAndMakeVisible(*knob);
        return knob;
    };
    // The knob receives the bar as a plain pointer and the panel owns it, so a bar must not be
    // replaced without telling its knob.
    const auto makeBar = [this, p](QXVKnobContainer& knob, int row)
    {
        auto bar = std::make_unique<QXVRandomizationSlider>(p);
        bar->attachToParameter(row);
        knob.setRandomisationSlider(bar.get());
        addAndMakeVisible(*bar);
        return bar;
    };
    const auto makeTextButton = [this, p](const juce::String& text, const char* property)
    {
        auto button = std::make_unique<QXVButton>(p);
        button->setStyle(QXVButtonLook::NeumorphicText);
        // The panel's shadow, as its other controls have it.
        button->style->shadow->setStyle(childShadowStyle);
        button->setButtonText(text);
        button->setClickingTogglesState(true);
        button->attachToProperty(synthModule, property);
        addAndMakeVisible(*button);
        return button;
    };
    // Ids count up from 1, because juce::ComboBox uses 0 for no selection. The filter list becomes
    // Off 1, HPF 2, LPF 3, BPF 4 and Notch 5; _refreshControls tests for id 1, so Off has to stay
    // first. Binding and showing the dropdown are left to the caller.
    const auto makeMiniDropdown = [p](std::initializer_list<const char*> items, bool separatorAfterFirst)
    {
        auto dropdown = std::make_unique<QXVDropdown>(p);
        dropdown->setStyle(QXVDropdownLook::DarkMini);
        dropdown->getStyle().font = QXVFonts::inter10();
        dropdown->_updateLookAndFeel();
        int id = 1;
        for (const char* item : items)
        {
            dropdown->getDropdownBase().addItem(juce::String::fromUTF8(item), id);
            if (id == 1 && separatorAfterFirst)
                dropdown->getDropdownBase().addSeparator();
            ++id;
        }
        return dropdown;
    };

    position = makeKnob(QXVKnobLook::MacroSmall, positionRow);
    spray = makeKnob(QXVKnobLook::HorizontalSmall, sprayRow);
    speed = makeKnob(QXVKnobLook::DarkSteelMini, speedRow);
    speedSync = makeTextButton("Sync", "GranularSpeedTessalyMapping");
    span = makeKnob(QXVKnobLook::Gear, spanRow);
    spanBar = makeBar(*span, spanRow + 1);
    // The caption is given as UTF-8 bytes and needs fromUTF8, since the plain juce::String
    // constructor expects ASCII.
    bipolar = makeTextButton(juce::String::fromUTF8("\xe2\x9f\xb7"), "GranularBipolarSpanActive");
    shape = makeKnob(QXVKnobLook::LightSteelMini, shapeRow);
    shapeBar = makeBar(*shape, shapeRow + 1);
    shapeDisplay = std::make_unique<QXVGrainShapeDisplay>(p);
    addAndMakeVisible(*shapeDisplay);
    skew = makeKnob(QXVKnobLook::LightSteelMini, skewRow);
    skewBar = makeBar(*skew, skewRow + 1);
    cutoff = makeKnob(QXVKnobLook::DarkSteelMini, cutoffRow);
    filterMode = makeMiniDropdown({"Off", "HPF", "LPF", "BPF", "Notch"}, true);
    // Set before the property is attached, so attaching may already call it; built is still false
    // then and _refreshControls returns at once. The menu items are also in place by now, so a
    // stored id can find its entry.
    filterMode->getDropdownBase().onChange = [this] { _refreshControls(); };
    filterMode->getDropdownBase().attachToProperty(synthModule, "GranularFilterMode");
    addAndMakeVisible(*filterMode);
    size = makeKnob(QXVKnobLook::DarkSteelMini, sizeRow);
    sizeBar = makeBar(*size, sizeRow + 1);

    offsetSync = std::make_unique<QXVButton>(p);
    offsetSync->setStyle(QXVButtonLook::NeumorphicSVG);
    offsetSync->setClickingTogglesState(true);
    if (auto* style = offsetSync->style.get())
        style->icon.setData(QXVBinaryData::Sync_Icon_svg,
                            static_cast<size_t>(QXVBinaryData::Sync_Icon_svgSize));
    offsetSync->attachToProperty(synthModule, "GranularStereoOffsetTessalyMapping");
    addAndMakeVisible(*offsetSync);

    rate = makeKnob(QXVKnobLook::Gear, rateRow);
    rateBar = makeBar(*rate, rateRow + 1);
    rateMode = makeMiniDropdown({"Free", "Sync", "Track"}, false);
    addAndMakeVisible(*rateMode);
    rateMode->getDropdownBase().attachToProperty(synthModule, "GranularRateTessalyMapping");

    // Made by hand because makeKnob attaches the parameter at once, and here the interval override
    // is to be in place before that.
    pitch = std::make_unique<QXVKnobContainer>(p);
    pitch->setStyle(QXVKnobLook::DarkSteelMini);
    pitch->getKnob().useIntervalOverride = true; // whole semitones
    pitch->getKnob().intervalOverride = 1.0f;
    pitch->attachToParameter(pitchRow);
    addAndMakeVisible(*pitch);
    pitchBar = makeBar(*pitch, pitchRow + 1);
    fineTune = makeKnob(QXVKnobLook::DarkSteelMini, fineTuneRow);
    fineTuneBar = makeBar(*fineTune, fineTuneRow + 1);
    pan = makeKnob(QXVKnobLook::DarkSteelMini, panRow);
    panBar = makeBar(*pan, panRow + 1);
    stereoOffset = makeKnob(QXVKnobLook::DarkSteelMini, stereoOffsetRow);
    stereoOffsetBar = makeBar(*stereoOffset, stereoOffsetRow + 1);
    level = makeKnob(QXVKnobLook::DarkSteelMini, levelRow);
    levelBar = makeBar(*level, levelRow + 1);

    selection = std::make_unique<SampleSelectionPanel>(p);
    addAndMakeVisible(*selection);
    // Sets the starting visibility directly, since _refreshControls would return early while built
    // is false.
    _updatePositionControls();

    // Hands the base class the picker and the overlay that _refreshControls dereferences.
    // getSamplePicker casts the picker to this type without a check, so the type here and that
    // cast must change together.
    addPickerAndOverlay(std::make_unique<QXVGranularSamplerContentPopup>(p),
                        QXVBinaryData::Grains_Bypass_Icon_svg,
                        static_cast<size_t>(QXVBinaryData::Grains_Bypass_Icon_svgSize));

    // From here on a refresh may run, because the parts it dereferences now exist.
    built = true;
    _refreshControls();
    listenForMessage(QXVMessageNames::GRANULAR_NEW_SAMPLE_LOADED);
    listenForMessage(QXVMessageNames::BROWSER_DISPATCH_SAMPLE_TO_GRANULAR);
    listenForMessage(QXVMessageNames::PRESET_LOAD_FINISHED);

    // For knobs and dropdowns the text goes on the inner control and not on its container, since
    // JUCE asks the component under the mouse for its tooltip.
    position->getKnob().setTooltip(texts.position);
    speed->getKnob().setTooltip(texts.speed);
    speedSync->setTooltip(texts.speedSync);
    stereoOffset->getKnob().setTooltip(texts.stereoOffset);
    offsetSync->setTooltip(texts.offsetSync);
    rate->getKnob().setTooltip(texts.rate);
    rateMode->getDropdownBase().setTooltip(texts.rateMode);
    span->getKnob().setTooltip(texts.layerSpan);
    bipolar->setTooltip(texts.bipolarSpan);
    spray->getKnob().setTooltip(texts.spray);
    cutoff->getKnob().setTooltip(sample.filterCutoff);
    filterMode->getDropdownBase().setTooltip(sample.filterMode);
    size->getKnob().setTooltip(texts.grainSize);
    shape->getKnob().setTooltip(texts.grainShape);
    skew->getKnob().setTooltip(texts.grainShapeSkew);
    pitch->getKnob().setTooltip(source.pitch);
    fineTune->getKnob().setTooltip(source.fineTune);
    pan->getKnob().setTooltip(source.pan);
    level->getKnob().setTooltip(source.level);

    // Comes last because setSize calls resized at once, which dereferences the controls made
    // above.
    setSize(panelWidth, panelHeight);
}

QXVGranulatorPanel::~QXVGranulatorPanel()
{
    // Cleared first, so a callback that still fires while the parts are being detached ends at the
    // top of _refreshControls.
    built = false;
    detachSharedParts();
    filterMode->getDropdownBase().onChange = nullptr;
}

// The knob and the readouts share the middle of the panel, so one is hidden whenever the other
// shows. Nothing happens until both have been made.
void QXVGranulatorPanel::_updatePositionControls()
{
    if (position == nullptr || selection == nullptr)
        return;
    const int mode = QXVGranularValues::stateInt(synthNode, playbackModeId, 0);
    position->setVisible(mode == 0);
    selection->setVisible(mode != 0);
    repaint();
}

void QXVGranulatorPanel::_refreshControls()
{
    // Bindings answer while the panel is being built.
    if (!built)
        return;
    const bool on = isEngineOn();
    const bool pickerOpen = picker->isBrowserOpen();
    // The picker is left out because it must stay usable while it is open and the other children
    // are disabled. What the loop does to the power button and the overlay is overridden below.
    for (auto* child : getChildren())
        if (child != picker.get())
            child->setEnabled(on && !pickerOpen);
    picker->setEnabled(on);
    _updatePositionControls();
    powerButton->setEnabled(true);
    overlay->setVisible(!on);
    overlay->setEnabled(!on);
    picker->updateSelectorButton();
    showPowerState(on);
    // Returns before the filter and layer rules, which could enable controls again that the loop
    // has just disabled.
    if (!on)
    {
        waveformControls->setInactive(true);
        picker->setBrowserOpen(false);
        repaint();
        return;
    }
    waveformControls->setInactive(false);
    // Skipped while the picker is open for the same reason: these calls would undo the loop's
    // disabling.
    if (!pickerOpen)
    {
        cutoff->setEnabled(filterMode->getDropdownBase().getSelectedId() != 1);
        auto* manager =
            getProcessorInterface() != nullptr ? getProcessorInterface()->getParameterManager() : nullptr;
        // Span, its bar and the bipolar button need at least two layers. Without a parameter
        // manager the row is null, the count is 1 and they are disabled.
        const int layers = QXVGranularValues::layerCount(
            synthNode, manager != nullptr ? manager->getParameter(layersRow) : nullptr);
        for (juce::Component* c :
             {static_cast<juce::Component*>(span.get()), static_cast<juce::Component*>(spanBar.get()),
              static_cast<juce::Component*>(bipolar.get())})
            c->setEnabled(layers >= 2);
    }
    waveformControls->updateTuningControls();
    repaint();
}

// A sample sent from the browser turns the engine on if it is off; with the engine on, that
// message changes nothing here. The other two lead to a full refresh, as the state behind the
// controls may have been replaced.
void QXVGranulatorPanel::handleMessage(const QXVMessage* message)
{
    if (message == nullptr)
        return;
    const auto& name = message->name;
    if (name == QXVMessageNames::PRESET_LOAD_FINISHED || name == QXVMessageNames::GRANULAR_NEW_SAMPLE_LOADED)
        _refreshControls();
    else if (name == QXVMessageNames::BROWSER_DISPATCH_SAMPLE_TO_GRANULAR && !isEngineOn())
        switchOn();
}

void QXVGranulatorPanel::paint(juce::Graphics& g)
{
    if (!backplate.getSource().isValid())
        backplate.setSource(QXVEmbeddedImages::get(QXVBinaryData::Granular_Panel_Backplate_png,
                                                   QXVBinaryData::Granular_Panel_Backplate_pngSize));
    backplate.draw(g, getLocalBounds().toFloat(), this);
    // The square's middle fixes where the icon sits: at a width of 687 it starts at -9329, which
    // puts the middle at x 671, and vertically at -9988 + 10000 = 12.
    drawPanelIcon(
        g, juce::Rectangle<float>(static_cast<float>(getWidth() - 10016), -9988.0f, 20000.0f, 20000.0f));
}

void QXVGranulatorPanel::resized()
{
    const int W = getWidth(), H = getHeight();
    juce::Path outline;
    outline.addRoundedRectangle(0.0f, 0.0f, static_cast<float>(W), static_cast<float>(H), 8.0f);
    getShadow().setShadowPath(outline);

    powerButton->setBounds(1, 1, 90, 21);
    waveformControls->setBounds(6, 26, 675, 129);

    // Takes the waveform strip's bounds, so it has to follow the line that sets them.
    layOutSharedParts(waveformControls->getBounds().toFloat());

    speed->setTopLeftPosition(18, 243);
    // centreOf reads the knob's present position, so a knob is placed before the parts aligned
    // with it. Around a centre of 50, a button 72 wide starts at 14 and a bar 30 wide at 35.
    speedSync->setBounds(centreOf(*speed) - 36, 224, 72, 16);
    cutoff->setTopLeftPosition(581, 243);
    filterMode->setBounds(centreOf(*cutoff) - 36, 224, 72, 16);
    span->setTopLeftPosition(99, 182);
    bipolar->setBounds(centreOf(*span) - 36, 275, 72, 16);
    spanBar->setBounds(centreOf(*span) - 15, 176, 30, 10);
    stereoOffset->setTopLeftPosition(202, 243);
    offsetSync->setBounds(centreOf(*stereoOffset) - 13, 204, 26, 26);
    stereoOffsetBar->setBounds(centreOf(*stereoOffset) - 15, 235, 30, 10);
    position->setTopLeftPosition(W / 2 - position->getWidth() / 2, 165);
    spray->setTopLeftPosition(W / 2 - spray->getWidth() / 2, 274);
    // Shares the Position knob's axis: 303 + 40 is 343, which is also 687 / 2 in whole pixels.
    selection->setBounds(303, 176, 81, 82);
    size->setTopLeftPosition(397, 243);
    sizeBar->setBounds(centreOf(*size) - 15, 235, 30, 10);
    rate->setTopLeftPosition(478, 182);
    rateMode->setBounds(centreOf(*rate) - 36, 275, 72, 16);
    rateBar->setBounds(centreOf(*rate) - 15, 176, 30, 10);
    shapeDisplay->setBounds(293, 342, 101, 42);

    const std::array<std::pair<QXVKnobContainer*, QXVRandomizationSlider*>, 6> row{
        {{pitch.get(), pitchBar.get()},
         {fineTune.get(), fineTuneBar.get()},
         {shape.get(), shapeBar.get()},
         {skew.get(), skewBar.get()},
         {pan.get(), panBar.get()},
         {level.get(), levelBar.get()}}};
    // Matches row entry by entry. The step is 92 within each half; the wider gap between 202 and
    // 397 holds the shape display, which spans 293 to 394.
    const std::array<int, 6> xs{18, 110, 202, 397, 489, 581};
    for (size_t i = 0; i < row.size(); ++i)
    {
        row[i].first->setTopLeftPosition(xs[i], 335);
        row[i].second->setBounds(centreOf(*row[i].first) - 15, 327, 30, 10);
    }
}
