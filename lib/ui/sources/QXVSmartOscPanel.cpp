/*
 * Builds the sub oscillator's panel, binds its controls to parameter rows and properties of module
 * 52, and dims or wakes the panel with the power button. Power and direct-out clicks, changes
 * arriving through their properties, a new drive type and a finished preset load all lead to
 * _updateActiveState, which works out the whole look from the controls' present state. That
 * refresh does nothing until the bypass overlay exists, so the constructor creates the overlay
 * after the other controls and then refreshes once itself. The callbacks capture the panel, so the
 * destructor unhooks them before the members are destroyed.
 */
#include "ui/sources/QXVSmartOscPanel.h"

#include "ui/toolkit/QXVEmbeddedImages.h"

#include "constants/QXVFonts.h"
#include "constants/QXVHelpTexts.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVNumberedHelpTexts.h"
#include "constants/QXVOptionLists.h"
#include "constants/QXVPalette.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVBypassOverlay.h"
#include "ui/toolkit/QXVDropdown.h"
#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVLooks.h"
#include "ui/toolkit/QXVValueTreeControlBase.h"
#include "ui/toolkit/button_styles/QXVButtonStyleBase.h"

#include <QXVBinaryData.h>

namespace
{
// The row number is a knob's whole binding, so a wrong one here makes the knob edit another
// parameter without any error.
constexpr int levelRow = 262, pitchRow = 263, fineTuneRow = 264, widthRow = 265, spectrumRow = 266,
              detuneRow = 267, detuneRateRow = 268, knockAmountRow = 269, knockDecayRow = 270, driveRow = 271;
constexpr float offIconAngle = 1.5707964f; // a quarter turn while off

// Item ids are the list index plus one, because a combo box reserves id 0 for "nothing selected".
// An empty name is left out but still uses up its id: {"A", "", "C"} gives ids 1 and 3.
void fillFromList(QXVDropdown& dropdown, const juce::StringArray& names)
{
    auto* menu = dropdown.getDropdownBase().getRootMenu();
    for (int i = 0; i < names.size(); ++i)
        if (names[i].isNotEmpty())
            menu->addItem(i + 1, names[i], true, false);
}

// Centres a 72 pixel wide dropdown on the knob: a knob at x 13 that is 80 wide gives x = 13 + 40 -
// 36 = 17. The height is fixed, not taken from the knob: the dropdown spans y 242 to 259, at the
// top edge of the knobs placed at y 258. The knob must already have its position and size.
void placeUnderKnob(QXVDropdown& dropdown, const QXVKnobContainer& knob)
{
    const auto k = knob.getBounds();
    dropdown.setBounds(k.getX() + k.getWidth() / 2 - 36, 242, 72, 17);
}
} // namespace

// Refreshes the panel on every change of the drive type, whoever writes it
// (a value applied from the property selects without notification).
class QXVSmartOscPanel::DriveFollower : public QXVValueTreeControlBase
{
public:
    DriveFollower(QXVProcessorInterface* processorInterface, QXVSmartOscPanel& ownerPanel)
        : QXVValueTreeControlBase(processorInterface), owner(ownerPanel)
    {
        attachToProperty(synthModule, "SmartOscDriveType");
    }
    // Detaches here, while this class's override of the callback still exists; by the time the
    // base destructor runs, that part of the object is gone.
    ~DriveFollower() override { detachFromProperty(); }

protected:
    void onPropertyValueChanged(const juce::Identifier&) override
    {
        // The dropdown's own binding may hear of the change after this one:
        // it is brought to the stored type first, so the refresh reads it.
        if (owner.driveTypeDropdown != nullptr)
        {
            const auto stored = getPropertyValue();
            auto& box = owner.driveTypeDropdown->getDropdownBase();
            // A missing property or a text value leaves the selection as it is; the refresh below
            // still runs.
            if (stored.isInt() || stored.isInt64() || stored.isDouble() || stored.isBool())
            {
                // The property holds the item index, not the item id: a stored 3 selects "Pinch",
                // whose id is 4. Separators don't count as items, so the valid range is 0 to 6.
                // The selection is made silently, so box.onChange doesn't add a second refresh.
                const int index = static_cast<int>(stored);
                if (index >= 0 && index < box.getNumItems() && box.getSelectedItemIndex() != index)
                    box.setSelectedItemIndex(index, juce::dontSendNotification);
            }
        }
        owner._updateActiveState();
    }

private:
    QXVSmartOscPanel& owner;
};

// Children added later lie above earlier ones, which is why the overlay is added last of the
// controls. Bindings made on the way may already call back into the half-built panel, and
// _updateActiveState ignores those calls.
QXVSmartOscPanel::QXVSmartOscPanel(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface)
{
    setName("Sub Oscillator");
    setRepaintsOnMouseActivity(false);
    getShadow().setDrawingEnabled(true, false);
    getShadow().setStyle(QXVShadowLook::ElevationBlack2);
    backplate.setSource(QXVEmbeddedImages::get(QXVBinaryData::Sub_Panel_Backplate_png,
                                               QXVBinaryData::Sub_Panel_Backplate_pngSize));

    // The power button: each write of its property goes inside an output fade.
    powerButton = std::make_unique<QXVButton>(processorInterface);
    powerButton->setStyle(QXVButtonLook::InstrumentPowerButton);
    if (powerButton->getButtonText() != "Sub")
    {
        powerButton->setButtonText("Sub");
        powerButton->repaint();
    }
    if (auto* style = powerButton->style.get())
        style->icon.setData(QXVBinaryData::Power_Button_Small_svg,
                            static_cast<size_t>(QXVBinaryData::Power_Button_Small_svgSize));
    powerButton->fadeAroundWrites = true;
    powerButton->iconRotationOff = offIconAngle;
    // A click and a value arriving through the property each ask for a refresh. One press may
    // cause both; the second gives the same result, since the refresh reads the button's state and
    // doesn't toggle anything.
    powerButton->onClick = [this] { _updateActiveState(); };
    powerButton->attachToProperty(synthModule, "SmartSubActive");
    powerButton->onBoundValueChanged = [this] { _updateActiveState(); };
    addAndMakeVisible(*powerButton);

    subWaveformDropdown = std::make_unique<QXVDropdown>(processorInterface);
    subWaveformDropdown->setStyle(QXVDropdownLook::FlatTextCentered);
    fillFromList(*subWaveformDropdown, QXVOptionLists::smartOscShapeNames());
    subWaveformDropdown->getDropdownBase().attachToProperty(synthModule, "SmartOscConfigType");
    // Pressing the waveform dropdown asks for the sub to be on; with the sub already on this does
    // nothing.
    subWaveformDropdown->onMouseDown = [this](const juce::MouseEvent&) { switchOn(); };
    addAndMakeVisible(*subWaveformDropdown);

    headerIcon.setData(QXVBinaryData::sub_panel_icon_svg,
                       static_cast<size_t>(QXVBinaryData::sub_panel_icon_svgSize));

    displayControls = std::make_unique<QXVSmartOscDisplayControls>(processorInterface);
    addAndMakeVisible(*displayControls);

    // Creates, binds, styles and shows a knob. The caller must store the returned pointer, as
    // addAndMakeVisible takes no ownership. The pitch knob is built by hand further down because
    // its interval override is set before it is attached.
    const auto makeKnob = [this, processorInterface](int row, QXVKnobLook::Look style)
    {
        auto knob = std::make_unique<QXVKnobContainer>(processorInterface);
        knob->attachToParameter(row);
        knob->setStyle(style);
        addAndMakeVisible(*knob);
        return knob;
    };
    detuneKnob = makeKnob(detuneRow, QXVKnobLook::DarkSteelMini);
    detuneModulationKnob = makeKnob(detuneRateRow, QXVKnobLook::DarkSteelMini);

    spectraModeDropdown = std::make_unique<QXVDropdown>(processorInterface);
    spectraModeDropdown->setStyle(QXVDropdownLook::DarkMini);
    fillFromList(*spectraModeDropdown, QXVOptionLists::smartOscSpectrumNames());
    spectraModeDropdown->getDropdownBase().attachToProperty(synthModule, "SmartOscSpectrumMode");
    addAndMakeVisible(*spectraModeDropdown);

    spectraKnob = makeKnob(spectrumRow, QXVKnobLook::LightSteelMini);
    knockAmountKnob = makeKnob(knockAmountRow, QXVKnobLook::LightSteelMini);
    knockDecayKnob = makeKnob(knockDecayRow, QXVKnobLook::LightSteelMini);

    driveTypeDropdown = std::make_unique<QXVDropdown>(processorInterface);
    driveTypeDropdown->setStyle(QXVDropdownLook::DarkMini);
    {
        auto& box = driveTypeDropdown->getDropdownBase();
        auto* menu = box.getRootMenu();
        // "Off" has to stay the first item: index 0 is what _updateActiveState reads as "no drive"
        // when it disables the amount knob.
        menu->addItem(1, "Off", true, false);
        bool endsWithSeparator = false;
        // The flag ends up describing the last item in the menu, so a separator is added only
        // where none stands yet.
        for (juce::PopupMenu::MenuItemIterator it(*menu); it.next();)
            endsWithSeparator = it.getItem().isSeparator;
        if (!endsWithSeparator)
            menu->addSeparator();
        // Ids run on without a gap across the separator, which keeps id = index + 1 from "Off" (1)
        // to "Noise" (7).
        int id = 2;
        for (const char* name : {"Soft", "Solid", "Pinch", "Sine", "Fold", "Noise"})
            menu->addItem(id++, name, true, false);
        box.onChange = [this] { _updateActiveState(); };
        box.attachToProperty(synthModule, "SmartOscDriveType");
    }
    addAndMakeVisible(*driveTypeDropdown);
    driveAmountKnob = makeKnob(driveRow, QXVKnobLook::LightSteelMini);

    pitchKnob = std::make_unique<QXVKnobContainer>(processorInterface);
    pitchKnob->getKnob().useIntervalOverride = true; // whole semitones
    pitchKnob->getKnob().intervalOverride = 1.0f;
    pitchKnob->attachToParameter(pitchRow);
    pitchKnob->setStyle(QXVKnobLook::DarkSteelMini);
    addAndMakeVisible(*pitchKnob);
    fineTuneKnob = makeKnob(fineTuneRow, QXVKnobLook::DarkSteelMini);
    widthKnob = makeKnob(widthRow, QXVKnobLook::DarkSteelMini);
    levelKnob = makeKnob(levelRow, QXVKnobLook::DarkSteelMini);

    // Direct out: each click inside an output fade.
    directOutButton = std::make_unique<QXVButton>(processorInterface);
    directOutButton->setStyle(QXVButtonLook::TextOne);
    if (auto* style = directOutButton->style.get())
    {
        style->font = QXVFonts::inter10();
        // On and off share their colours, so the state shows only in the "On" or "Off" text that
        // _updateActiveState sets.
        style->colourOff = QXVPalette::grey2;
        style->colourOffOver = QXVPalette::grey4;
        style->colourOn = QXVPalette::grey2;
        style->colourOnOver = QXVPalette::grey4;
    }
    directOutButton->fadeOnClick = true;
    directOutButton->attachToProperty(synthModule, "SmartOscDirectOutActive");
    directOutButton->onBoundValueChanged = [this] { _updateActiveState(); };
    directOutButton->onClick = [this] { _updateActiveState(); };
    addAndMakeVisible(*directOutButton);

    bypassOverlay = std::make_unique<QXVBypassOverlay>(processorInterface);
    bypassOverlay->icon.setData(QXVBinaryData::Sub_Bypass_Icon_svg,
                                static_cast<size_t>(QXVBinaryData::Sub_Bypass_Icon_svgSize));
    bypassOverlay->icon.setColour(juce::Colour(iconOnColour));
    // The overlay's button can only switch the sub on. The refresh after switchOn makes sure the
    // overlay goes away, whatever the power button's own callbacks did.
    bypassOverlay->getButton().onClick = [this]
    {
        if (!isSubOn())
        {
            switchOn();
            _updateActiveState();
        }
    };
    addAndMakeVisible(*bypassOverlay);

    // Created after the overlay and the drive dropdown, so from its first callback on it can run a
    // complete refresh.
    driveFollower = std::make_unique<DriveFollower>(processorInterface, *this);
    // The overlay covers the whole panel, header included; the power button has to lie above it to
    // stay reachable while the sub is off.
    powerButton->toFront(false);
    _updateActiveState();
    listenForMessage(QXVMessageNames::PRESET_LOAD_FINISHED);

    const auto& sub = QXVHelpTexts::subOscillator();
    const auto& source = QXVHelpTexts::soundSourceControls();
    // Texts and carriers are matched by position alone: index 3 is the level text here and the
    // level knob in getTooltipCarriers. A control added or moved in one list must be added or
    // moved in the other.
    const juce::String* texts[] = {
        &sub.subWaveform, &source.pitch, &source.fineTune,      &source.level,    &sub.width,
        &sub.spectraMode, &sub.spectra,  &sub.driveType,        &sub.driveAmount, &sub.knockAmount,
        &sub.knockDecay,  &sub.detune,   &sub.detuneModulation, &sub.directOut};
    const auto carriers = getTooltipCarriers();
    for (size_t i = 0; i < carriers.size(); ++i)
        if (auto* client = dynamic_cast<juce::SettableTooltipClient*>(carriers[i]))
            client->setTooltip(*texts[i]);
    powerButton->setTooltip(QXVNumberedHelpTexts::appendBypassSuffix(powerButton->getButtonText()));

    // Comes last because a change of size calls resized, which uses the child controls without
    // null checks.
    setSize(panelWidth, panelHeight);
}

QXVSmartOscPanel::~QXVSmartOscPanel()
{
    // No callback of a child may reach the panel while the children go.
    driveFollower.reset();
    // Members are destroyed in reverse order of declaration, so the direct-out button and the
    // display strip go before the power button. A callback arriving in between would run the
    // refresh on controls that no longer exist.
    powerButton->onClick = nullptr;
    powerButton->onBoundValueChanged = nullptr;
    directOutButton->onClick = nullptr;
    directOutButton->onBoundValueChanged = nullptr;
    subWaveformDropdown->onMouseDown = nullptr;
    driveTypeDropdown->getDropdownBase().onChange = nullptr;
    bypassOverlay->getButton().onClick = nullptr;
}

// Returns the inner widgets, not their containers, because a tooltip window asks the component
// directly under the mouse for its text.
std::array<juce::Component*, 14> QXVSmartOscPanel::getTooltipCarriers()
{
    return {&subWaveformDropdown->getDropdownBase(),
            &pitchKnob->getKnob(),
            &fineTuneKnob->getKnob(),
            &levelKnob->getKnob(),
            &widthKnob->getKnob(),
            &spectraModeDropdown->getDropdownBase(),
            &spectraKnob->getKnob(),
            &driveTypeDropdown->getDropdownBase(),
            &driveAmountKnob->getKnob(),
            &knockAmountKnob->getKnob(),
            &knockDecayKnob->getKnob(),
            &detuneKnob->getKnob(),
            &detuneModulationKnob->getKnob(),
            directOutButton.get()};
}

// The button's toggle state is the panel's single answer to "is it on"; the stored property is not
// read here.
bool QXVSmartOscPanel::isSubOn() const
{
    return powerButton->getToggleState();
}

void QXVSmartOscPanel::switchOn()
{
    // As a click: the button writes its property (inside the output fade) and runs its callback.
    if (!isSubOn())
        powerButton->setToggleState(true, juce::sendNotificationSync);
}

// Rebuilds the on or off look from scratch, so it can be called at any time and any number of
// times.
void QXVSmartOscPanel::_updateActiveState()
{
    // Bindings made during construction call back before every child exists.
    if (bypassOverlay == nullptr)
        return;
    ++refreshCount;
    const bool on = isSubOn();
    // Sets one state for all direct children first. The overlay, the drive amount knob and the
    // power button get their own state further down, so those lines must stay after this loop.
    for (auto* child : getChildren())
        child->setEnabled(on);

    displayControls->inactive = !on;
    // While off, this is 1 - 178 / 255, about 0.30. It goes to the strip's children and not to the
    // strip, so what the strip paints itself isn't faded by it.
    const float childAlpha = on ? 1.0f : 1.0f - static_cast<float>(offChildTransparency) / 255.0f;
    for (auto* child : displayControls->getChildren())
        if (child->getAlpha() != childAlpha)
            child->setAlpha(childAlpha);
    // The display is the one part of the strip that is hidden rather than faded while the sub is
    // off.
    auto& display = displayControls->getDisplay();
    display.setEnabled(on);
    display.setVisible(on);
    displayControls->repaint();

    bypassOverlay->setVisible(!on);
    bypassOverlay->setEnabled(!on);

    auto& waveformBox = subWaveformDropdown->getDropdownBase();
    if (on)
    {
        // Bound afresh, the dropdown shows the stored waveform again.
        waveformBox.detachFromProperty();
        waveformBox.attachToProperty(synthModule, "SmartOscConfigType");
        headerIcon.setColour(juce::Colour(iconOnColour));
        // Index 0 is "Off" and -1 means no selection; in both cases there is no drive to set an
        // amount for.
        driveAmountKnob->setEnabled(driveTypeDropdown->getDropdownBase().getSelectedItemIndex() > 0);
    }
    else
    {
        // No item has this text: the selection clears and nothing is written.
        waveformBox.setText("Inactive", juce::dontSendNotification);
        headerIcon.setColour(juce::Colour(iconOffColour));
    }

    // Undoes the loop above for this one button; left disabled, it could not switch the sub back
    // on.
    powerButton->setEnabled(true);
    if (auto* style = powerButton->style.get())
    {
        const float angle = on ? powerButton->iconRotationOn : powerButton->iconRotationOff;
        if (style->icon.rotation != angle)
        {
            style->icon.rotation = angle;
            powerButton->repaint();
        }
    }

    displayControls->updateTuningControls();

    const juce::String text = directOutButton->getToggleState() ? "On" : "Off";
    if (directOutButton->getButtonText() != text)
    {
        directOutButton->setButtonText(text);
        directOutButton->repaint();
    }
    repaint();
}

void QXVSmartOscPanel::handleMessage(const QXVMessage* message)
{
    // A loaded preset refreshes the panel even if no bound value reported a change.
    if (message != nullptr && message->name == QXVMessageNames::PRESET_LOAD_FINISHED)
        _updateActiveState();
}

void QXVSmartOscPanel::paint(juce::Graphics& g)
{
    ++paintCount;
    const int w = getWidth();
    backplate.draw(g, getLocalBounds().toFloat(), this);
    // The area is centred on (w - 16, 12), which is (324, 12) in a 340 wide panel. It is far
    // larger than the icon, so centred placement depends on that point alone.
    headerIcon.drawAt(
        g,
        juce::Rectangle<float>(static_cast<float>(w - 16) - 10000.0f, 12.0f - 10000.0f, 20000.0f, 20000.0f),
        juce::Justification::centred);
    const auto colour = juce::Colour(labelColour);
    // This label is painted by the panel, not by a child, so disabling the children doesn't dim it
    // and it needs its own off state.
    g.setColour(isSubOn() ? colour : colour.withAlpha(offLabelAlpha));
    g.setFont(QXVFonts::inter10());
    g.drawText("Direct Out", juce::Rectangle<int>(w / 2 - 30, 183, 60, 12), juce::Justification::centred,
               true);
}

void QXVSmartOscPanel::resized()
{
    const int w = getWidth(), h = getHeight();
    juce::Path outline;
    outline.addRoundedRectangle(0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h), 8.0f);
    getShadow().setShadowPath(outline);

    powerButton->setBounds(1, 1, 67, 21);
    subWaveformDropdown->setBounds(83, 1, 174, 21);
    displayControls->setBounds(6, 26, 328, 141);

    bypassOverlay->setBounds(0, 0, w, h);
    // For a height of 406, inner is 404 and m is 21, so the shape runs from y 22 to 405 and leaves
    // the header uncovered. The limits keep the sizes from going negative on a very small panel.
    const int inner = juce::jmax(h - 2, 0);
    const int m = juce::jmin(inner, 21);
    juce::Path shape;
    shape.addRoundedRectangle(1.0f, static_cast<float>(1 + m), static_cast<float>(juce::jmax(w - 2, 0)),
                              static_cast<float>(inner - m), 7.0f, 7.0f, false, false, true, true);
    bypassOverlay->shape = shape;
    // Read from the strip's bounds, so the strip must be placed before this line.
    bypassOverlay->iconArea = displayControls->getBounds().toFloat();
    bypassOverlay->getButton().setBounds(0, 0, w, headerStripHeight);

    // The knobs are only moved here; they keep the size they already have. The two dropdowns must
    // follow their knobs, whose bounds placeUnderKnob reads.
    detuneKnob->setTopLeftPosition(48, 167);
    detuneModulationKnob->setTopLeftPosition(203, 167);
    directOutButton->setBounds(138, 201, 65, 17);
    spectraKnob->setTopLeftPosition(13, 258);
    placeUnderKnob(*spectraModeDropdown, *spectraKnob);
    knockAmountKnob->setTopLeftPosition(89, 258);
    knockDecayKnob->setTopLeftPosition(163, 258);
    driveAmountKnob->setTopLeftPosition(239, 258);
    placeUnderKnob(*driveTypeDropdown, *driveAmountKnob);
    pitchKnob->setTopLeftPosition(13, 337);
    fineTuneKnob->setTopLeftPosition(89, 337);
    widthKnob->setTopLeftPosition(163, 337);
    levelKnob->setTopLeftPosition(239, 337);
}
