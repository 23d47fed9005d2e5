/*
 * Presents one of two wavetable oscillators that share the same set of controls. The constructor
 * builds the controls without binding them; setOscillatorIndex then ties them to oscillator 1 or 2
 * by shifting parameter rows and composing property names. The power button's toggle is the source
 * of the on state, and _updateActiveState spreads it to the children, overlay, display, picker and
 * icons. Clicks, bound values, menus and messages lead back to that refresh, so it is written to
 * be repeated and redraws the panel just when the state has changed. Effect names and the unison
 * colour have their own checks for change.
 */
#include "ui/sources/QXVOscillatorPanel.h"
#include "constants/QXVViewColours.h"

#include "ui/toolkit/QXVEmbeddedImages.h"
#include "ui/toolkit/QXVLooks.h"
#include "ui/toolkit/QXVShadowCover.h"

#include "constants/QXVFonts.h"
#include "constants/QXVHelpTexts.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVNumberedHelpTexts.h"
#include "managers/session/QXVSessionInfo.h"
#include "services/QXVProcessorInterface.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVBypassOverlay.h"
#include "ui/toolkit/QXVDropdown.h"
#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVLabel.h"
#include "ui/toolkit/QXVValueReadoutSlider.h"

#include <QXVBinaryData.h>

#include <cmath>
#include <initializer_list>

namespace
{
// Oscillator 2's parameters follow oscillator 1's, 19 rows further on.
constexpr int oscillatorStride = 19;
// Oscillator 1 takes rows from 217 to 235. The stride puts oscillator 2 at 236 to 254, so the two
// blocks meet without overlapping.
constexpr int unisonCountRow = 217, levelRow = 226, panRow = 227, pitchRow = 228, fineTuneRow = 229,
              positionRow = 230, waveEffectRow = 231, warpEffectRow = 232, unisonDetuneRow = 234,
              unisonWidthRow = 235;

constexpr float offIconAngle = 1.5707964f; // a quarter turn while off
constexpr float disabledChildAlpha = 0.3f;
constexpr juce::uint32 voicesLabelColour = QXVPalette::oscillatorPanel::voicesLabel;
constexpr juce::uint32 pickerArrowColour = QXVPalette::oscillatorPanel::pickerArrow;
constexpr juce::uint32 pickerArrowOverColour = QXVPalette::oscillatorPanel::pickerArrowOver;
constexpr juce::uint32 unisonTextColour = QXVPalette::oscillatorPanel::unisonText;
constexpr juce::uint32 effectNameColour = QXVPalette::oscillatorPanel::effectName;
// Three quarters of full opacity, 191 of 255. The type matters: withAlpha reads a juce::uint8 as 0
// to 255 but a float as 0 to 1.
constexpr juce::uint8 offTextAlpha = 0xbf;

// Describes one submenu for the length of a call. An initializer_list does not own its items, so a
// SubMenu must not be stored beyond the call it is passed to.
struct SubMenu
{
    const char* name;
    std::initializer_list<const char*> items;
};

// "None", a separator, then the submenus with ids running on from 2.
void buildEffectMenu(QXVDropdown& dropdown, std::initializer_list<SubMenu> subMenus)
{
    // Fills the root menu directly, because the ComboBox's own addItem makes flat entries and
    // cannot take a submenu.
    auto* root = dropdown.getDropdownBase().getRootMenu();
    root->addItem(1, "None", true, false);
    juce::PopupMenu::MenuItemIterator last(*root);
    // After the loop the flag describes the last entry of the menu, since each step overwrites it.
    bool endsWithSeparator = false;
    while (last.next())
        endsWithSeparator = last.getItem().isSeparator;
    if (!endsWithSeparator)
        root->addSeparator();
    // The count carries on across submenus, so ids depend on order alone. Inserting or moving an
    // item shifts the ids after it, and with them what a given selected id stands for.
    int id = 2;
    for (const auto& sub : subMenus)
    {
        juce::PopupMenu menu;
        for (const char* item : sub.items)
            menu.addItem(id++, item);
        root->addSubMenu(sub.name, menu, true);
    }
}

// Composes the property name of one oscillator: 2 and "Active" give "Wavetable2Active".
juce::Identifier propertyOf(int n, const char* suffix)
{
    return juce::Identifier("Wavetable" + juce::String(n) + suffix);
}

void setButtonIcon(QXVButton& button, const char* data, int size)
{
    // A button without a style has nowhere to hold an icon and is left as it is.
    if (button.style != nullptr)
        button.style->icon.setData(data, static_cast<size_t>(size));
}
} // namespace

// Recolours the unison readout whenever its parameter changes, from the
// host, a preset or a drag alike (the readout itself tells only of drags).
class QXVOscillatorPanel::UnisonFollower : public QXVParameterControlBase
{
public:
    // Keeps a plain reference to the panel, so the panel's destructor has to get rid of the
    // follower before anything the callback uses.
    UnisonFollower(QXVProcessorInterface* processorInterface, QXVOscillatorPanel& ownerPanel)
        : QXVParameterControlBase(processorInterface), owner(ownerPanel)
    {
    }

protected:
    // The plain value, a number of voices, is what the colour calculation divides by the slider's
    // maximum; the first argument is not needed.
    void onParameterValueChanged(float, float plainValue) override
    {
        owner.applyUnisonColourFor(plainValue);
        owner.markDisplayForRedraw();
    }

private:
    QXVOscillatorPanel& owner;
};

QXVOscillatorPanel::QXVOscillatorPanel(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface)
{
    setRepaintsOnMouseActivity(false);
    setName("Wavetable Oscillator");
    getShadow().setDrawingEnabled(true, false);
    getShadow().setStyle(QXVShadowLook::ElevationBlack2);
    backplate.setSource(QXVEmbeddedImages::get(QXVBinaryData::Wavetable_Panel_Backplate_png,
                                               QXVBinaryData::Wavetable_Panel_Backplate_pngSize));

    // The power button: each write of its property goes inside an output fade.
    activeButton = std::make_unique<QXVButton>(processorInterface);
    activeButton->fadeAroundWrites = true;
    activeButton->setStyle(QXVButtonLook::InstrumentPowerButton);
    setButtonIcon(*activeButton, QXVBinaryData::Power_Button_Small_svg,
                  QXVBinaryData::Power_Button_Small_svgSize);
    activeButton->iconRotationOff = offIconAngle;
    // Two ways into the same refresh: a click on the button, and a change of the bound property
    // that came from elsewhere.
    activeButton->onClick = [this] { _updateActiveState(); };
    activeButton->onBoundValueChanged = [this] { _updateActiveState(); };
    // The overlay's own button covers the header strip while the oscillator is off. The power
    // button has to stay in front of it to remain reachable.
    activeButton->setAlwaysOnTop(true);
    addAndMakeVisible(*activeButton);

    displayControls = std::make_unique<QXVWavetableDisplayControls>(processorInterface);
    addAndMakeVisible(*displayControls);

    // Leaves the parameter unattached, because the row is not known until setOscillatorIndex
    // supplies the oscillator's number.
    const auto makeKnob = [this, processorInterface](QXVKnobLook::Look style)
    {
        auto knob = std::make_unique<QXVKnobContainer>(processorInterface);
        knob->setStyle(style);
        addAndMakeVisible(*knob);
        return knob;
    };
    positionKnob = makeKnob(QXVKnobLook::MacroSmall);
    waveEffectAmountKnob = makeKnob(QXVKnobLook::DarkSteelMini);
    warpEffectAmountKnob = makeKnob(QXVKnobLook::DarkSteelMini);

    unisonVoicesReadout = std::make_unique<QXVValueReadoutSlider>(processorInterface);
    unisonVoicesReadout->setFont(QXVFonts::inter10());
    unisonVoicesReadout->getLookAndFeelOfSlider().caption = "Voices";
    unisonVoicesReadout->getLookAndFeelOfSlider().captionColour = juce::Colour(voicesLabelColour);
    auto& voicesSlider = unisonVoicesReadout->getSlider();
    // Covers edits made at the readout itself. UnisonFollower covers changes of the parameter from
    // other sources, and both end in the same colour calculation.
    voicesSlider.onValueChange = [this]
    {
        _updateActiveState();
        applyUnisonColour();
        markDisplayForRedraw();
    };
    // The display shows the unison spread just for the length of a drag; the detune and width
    // knobs below do the same.
    voicesSlider.onDragStart = [this] { setDisplayAdjusting(true); };
    voicesSlider.onDragEnd = [this] { setDisplayAdjusting(false); };
    addAndMakeVisible(*unisonVoicesReadout);

    unisonDetuneKnob = makeKnob(QXVKnobLook::LightSteelMini);
    unisonWidthKnob = makeKnob(QXVKnobLook::LightSteelMini);
    for (auto* knob : {unisonDetuneKnob.get(), unisonWidthKnob.get()})
    {
        knob->onValueChange = [this] { markDisplayForRedraw(); };
        knob->getKnob().onDragStart = [this] { setDisplayAdjusting(true); };
        knob->getKnob().onDragEnd = [this] { setDisplayAdjusting(false); };
    }

    const auto makeDropdown = [this, processorInterface]
    {
        auto dropdown = std::make_unique<QXVDropdown>(processorInterface);
        // The refresh reaches the other dropdown, the picker and the overlay, which do not exist
        // yet at this point. Nothing may select an item before the constructor has made them; the
        // properties are attached later, in setOscillatorIndex.
        dropdown->getDropdownBase().onChange = [this]
        {
            _updateEffectNames();
            _updateActiveState();
        };
        dropdown->setStyle(QXVDropdownLook::DarkMini);
        addAndMakeVisible(*dropdown);
        return dropdown;
    };
    waveEffectDropdown = makeDropdown();
    buildWaveEffectMenu();
    warpEffectDropdown = makeDropdown();
    buildWarpEffectMenu();

    pitchKnob = std::make_unique<QXVKnobContainer>(processorInterface);
    pitchKnob->setStyle(QXVKnobLook::DarkSteelMini);
    pitchKnob->getKnob().useIntervalOverride = true; // whole semitones
    pitchKnob->getKnob().intervalOverride = 1.0f;
    addAndMakeVisible(*pitchKnob);
    fineTuneKnob = makeKnob(QXVKnobLook::DarkSteelMini);
    panKnob = makeKnob(QXVKnobLook::DarkSteelMini);
    levelKnob = makeKnob(QXVKnobLook::DarkSteelMini);

    contentPopup = std::make_unique<QXVWavetableContentPopup>(processorInterface, -1);
    // The next button is recoloured first and the previous button then copies all four colours
    // from it, so the pair matches. The on colours stay as the style set them.
    if (auto* next = contentPopup->nextButton->style.get())
    {
        next->colourOff = juce::Colour(pickerArrowColour);
        next->colourOffOver = juce::Colour(pickerArrowOverColour);
        if (auto* previous = contentPopup->previousButton->style.get())
        {
            previous->colourOff = next->colourOff;
            previous->colourOffOver = next->colourOffOver;
            previous->colourOn = next->colourOn;
            previous->colourOnOver = next->colourOnOver;
        }
    }
    // Leads from the picker to the Explore page. Without a message manager nothing is posted, but
    // the picker still closes.
    contentPopup->getMoreButton->onClick = [this]
    {
        if (auto* bus =
                getProcessorInterface() != nullptr ? getProcessorInterface()->getMessageManager() : nullptr)
        {
            // The page is requested before the tab, so the messages are posted in the order in
            // which the views have to open.
            bus->postMessage(QXVMessageNames::SHOW_VIEW, QXVMainPage::Explore, {}, {}, {});
            bus->postMessage(QXVMessageNames::BROWSER_VIEW_TAB_CLICKED, 1, {}, {}, {});
        }
        // The close button's own callback closes the picker.
        if (auto close = contentPopup->closeButton->onClick)
            close();
    };
    addAndMakeVisible(*contentPopup);

    bypassOverlay = std::make_unique<QXVBypassOverlay>(processorInterface);
    // Acts just while the oscillator is off, so a click on the overlay cannot switch it off. The
    // refresh is called explicitly as well, whatever the button's own callbacks have done.
    bypassOverlay->getButton().onClick = [this]
    {
        if (!isOscillatorOn())
        {
            switchOn();
            _updateActiveState();
        }
    };
    addAndMakeVisible(*bypassOverlay);

    // The panel does not know its number yet, so it listens for both oscillators; handleMessage
    // picks out its own.
    for (const auto* name :
         {QXVMessageNames::PRESET_LOAD_FINISHED, QXVMessageNames::BROWSER_DISPATCH_WAVETABLE_TO_WAVETABLE_1,
          QXVMessageNames::BROWSER_DISPATCH_WAVETABLE_TO_WAVETABLE_2})
        listenForMessage(name);
    listenForMessage(QXVMessageNames::newWavetableLoaded(1));
    listenForMessage(QXVMessageNames::newWavetableLoaded(2));

    // Gives the unbound panel a consistent look. setOscillatorIndex repeats these three calls once
    // real values are attached.
    _updateActiveState();
    _updateEffectNames();
    applyUnisonColour();

    const auto& wavetable = QXVHelpTexts::wavetableOscillator();
    const auto& unison = QXVHelpTexts::unison();
    const auto& source = QXVHelpTexts::soundSourceControls();
    // Paired by index with getTooltipCarriers, so both lists need the same order and length. Level
    // comes before pan in both.
    const juce::String* texts[] = {&wavetable.position,
                                   &wavetable.waveEffectType,
                                   &wavetable.waveEffectAmount,
                                   &wavetable.warpEffectType,
                                   &wavetable.warpEffectAmount,
                                   &unison.unisonVoices,
                                   &unison.unisonDetune,
                                   &unison.unisonWidth,
                                   &source.pitch,
                                   &source.fineTune,
                                   &source.level,
                                   &source.pan};
    const auto carriers = getTooltipCarriers();
    for (size_t i = 0; i < carriers.size(); ++i)
        if (auto* client = dynamic_cast<juce::SettableTooltipClient*>(carriers[i]))
            client->setTooltip(*texts[i]);

    // Comes last because setSize runs resized at once, and that needs the children to exist.
    setSize(panelWidth, panelHeight);
}

// The follower goes first because it holds a reference to the panel and calls into its display.
// The lambdas that capture this are then emptied while the children still exist.
QXVOscillatorPanel::~QXVOscillatorPanel()
{
    // No callback of a child may reach the panel while the children go.
    unisonFollower.reset();
    activeButton->onClick = nullptr;
    activeButton->onBoundValueChanged = nullptr;
    bypassOverlay->getButton().onClick = nullptr;
    contentPopup->getMoreButton->onClick = nullptr;
    auto& voicesSlider = unisonVoicesReadout->getSlider();
    voicesSlider.onValueChange = nullptr;
    voicesSlider.onDragStart = nullptr;
    voicesSlider.onDragEnd = nullptr;
    for (auto* knob : {unisonDetuneKnob.get(), unisonWidthKnob.get()})
    {
        knob->onValueChange = nullptr;
        knob->getKnob().onDragStart = nullptr;
        knob->getKnob().onDragEnd = nullptr;
    }
    waveEffectDropdown->getDropdownBase().onChange = nullptr;
    warpEffectDropdown->getDropdownBase().onChange = nullptr;
}

// Ids run from 2 to 21: Scan is 2, Press 5, Skew 6 and Chop 21. The submenu titles matter beyond
// the menu, since paint draws the selected item's title above the dropdown.
void QXVOscillatorPanel::buildWaveEffectMenu()
{
    buildEffectMenu(*waveEffectDropdown, {{"Pitch", {"Scan", "Series", "Sync", "Press"}},
                                          {"Shape", {"Skew", "Bend", "Pinch", "Twist"}},
                                          {"Time", {"Reflect", "Flange", "Drift", "Dense"}},
                                          {"Fold", {"Asym", "Sine", "Hard", "Wrap"}},
                                          {"Reduce", {"Crush", "Bitwise", "Redux", "Chop"}}});
}

// Ids run from 2 to 24: Filter has 2 to 7, Spectral 8 to 14, Formant 15 to 17, Harmonic 18 to 20
// and Clip 21 to 24. "Shift" occurs twice, as 15 and as 19, so an item has to be identified by its
// id and not its text.
void QXVOscillatorPanel::buildWarpEffectMenu()
{
    buildEffectMenu(*warpEffectDropdown,
                    {{"Filter", {"Smooth", "Steep", "BPF", "Notch", "Comb", "Vowel"}},
                     {"Spectral", {"Parse", "Phaser", "Ripple", "Data", "Nerve", "Shuffle", "Disperse"}},
                     {"Formant", {"Shift", "Spread", "Contrast"}},
                     {"Harmonic", {"Stack", "Shift", "Stretch"}},
                     {"Clip", {"Soft", "Hard", "Tube", "Maximize"}}});
}

// Returns the inner controls instead of their containers, in the order of the constructor's text
// list.
std::array<juce::Component*, 12> QXVOscillatorPanel::getTooltipCarriers()
{
    return {&positionKnob->getKnob(),
            &waveEffectDropdown->getDropdownBase(),
            &waveEffectAmountKnob->getKnob(),
            &warpEffectDropdown->getDropdownBase(),
            &warpEffectAmountKnob->getKnob(),
            &unisonVoicesReadout->getSlider(),
            &unisonDetuneKnob->getKnob(),
            &unisonWidthKnob->getKnob(),
            &pitchKnob->getKnob(),
            &fineTuneKnob->getKnob(),
            &levelKnob->getKnob(),
            &panKnob->getKnob()};
}

// Binds the panel to oscillator 1 or 2. With another number the views are still set up and the
// picker closed, but no parameter, property or session key is attached. The number is also copied
// to the display, its strip and the picker, which must agree with the panel.
void QXVOscillatorPanel::setOscillatorIndex(int n)
{
    oscillatorIndex = n;
    displayControls->oscillatorIndex = n;
    auto& display = displayControls->getDisplay();
    display.oscillatorIndex = n;
    const bool valid = n == 1 || n == 2;

    if (valid)
    {
        // The display's view mode lives in the session, so the project keeps it.
        display.viewModeKey = juce::Identifier("WAVETABLE_DISPLAY_" + juce::String(n));
        // Without a valid session tree the display keeps the view mode it already has.
        auto* session =
            getProcessorInterface() != nullptr ? getProcessorInterface()->getSessionInfo() : nullptr;
        if (session != nullptr && session->tree.isValid())
        {
            // The default goes in before the read, so a new project starts from 0.
            setDefaultProperty(session->tree, display.viewModeKey, 0);
            display.viewMode =
                QXVWavetableDisplay::viewModeFromStored(session->tree.getProperty(display.viewModeKey));
        }
        display.setCallVBlankCallback(true);

        displayControls->getCreateWavetablePanel().setOscillatorIndex(n);
        displayControls->bindControls(n);
    }
    // Runs for an invalid number too, and after bindControls for a valid one.
    displayControls->addChildViews();

    // A prefix for each oscillator, WAVETABLE_POPUP_1 or WAVETABLE_POPUP_2, keeps the state keys
    // of the two pickers apart.
    if (valid)
        contentPopup->stateKeyPrefix = "WAVETABLE_POPUP_" + juce::String(n);
    contentPopup->oscillatorIndex = n;
    contentPopup->setBrowserOpen(false);

    if (valid)
    {
        // For oscillator 1 the offset is 0. For oscillator 2 it is 19, which takes position from
        // 230 to 249 and level from 226 to 245.
        const int offset = (n - 1) * oscillatorStride;
        positionKnob->attachToParameter(positionRow + offset);
        waveEffectDropdown->getDropdownBase().attachToProperty(synthModule, propertyOf(n, "TimeWarpMode"));
        waveEffectAmountKnob->attachToParameter(waveEffectRow + offset);
        warpEffectDropdown->getDropdownBase().attachToProperty(synthModule,
                                                               propertyOf(n, "SpectralWarpMode"));
        warpEffectAmountKnob->attachToParameter(warpEffectRow + offset);
        unisonVoicesReadout->attachToParameter(unisonCountRow + offset);
        // Follows the same row as the readout and is attached after it, because the colour depends
        // on the maximum of the readout's slider. A second call of this method replaces the
        // earlier follower.
        unisonFollower = std::make_unique<UnisonFollower>(getProcessorInterface(), *this);
        unisonFollower->attachToParameter(unisonCountRow + offset);
        unisonDetuneKnob->attachToParameter(unisonDetuneRow + offset);
        unisonWidthKnob->attachToParameter(unisonWidthRow + offset);
        pitchKnob->attachToParameter(pitchRow + offset);
        fineTuneKnob->attachToParameter(fineTuneRow + offset);
        levelKnob->attachToParameter(levelRow + offset);
        panKnob->attachToParameter(panRow + offset);
        // Attached after the other controls, since a change of this value runs _updateActiveState
        // across all of the children.
        activeButton->attachToProperty(synthModule, propertyOf(n, "Active"));

        const juce::String text = n == 2 ? "Osc B" : "Osc A";
        // Spares a repaint when the panel is bound again to the same oscillator.
        if (activeButton->getButtonText() != text)
        {
            activeButton->setButtonText(text);
            activeButton->repaint();
        }
        setName(text);
        if (n == 1)
        {
            headerIcon.setData(QXVBinaryData::wavetable_tab_icon_svg,
                               static_cast<size_t>(QXVBinaryData::wavetable_tab_icon_svgSize));
            bypassOverlay->icon.setData(QXVBinaryData::Wavetable_A_Bypass_Icon_svg,
                                        static_cast<size_t>(QXVBinaryData::Wavetable_A_Bypass_Icon_svgSize));
        }
        else
        {
            headerIcon.setData(QXVBinaryData::wavetable_tab_icon_2_svg,
                               static_cast<size_t>(QXVBinaryData::wavetable_tab_icon_2_svgSize));
            bypassOverlay->icon.setData(QXVBinaryData::Wavetable_B_Bypass_Icon_svg,
                                        static_cast<size_t>(QXVBinaryData::Wavetable_B_Bypass_Icon_svgSize));
        }
        bypassOverlay->icon.setColour(juce::Colour(iconOnColour));
    }

    // Built from the button's caption, so it has to follow the change of text above.
    activeButton->setTooltip(QXVNumberedHelpTexts::appendBypassSuffix(activeButton->getButtonText()));
    // The overlay is raised over whatever addChildViews and the bindings have brought in, then the
    // power button over the overlay. The false keeps either call from taking the keyboard focus.
    bypassOverlay->toFront(false);
    activeButton->toFront(false);
    shownActiveState = -1; // the bound state is drawn anew
    _updateActiveState();
    _updateEffectNames();
    applyUnisonColour();
    // Called directly because the panel's size has not changed, so JUCE would not call it; the
    // picker still needs its bounds set for the closed state.
    resized();
}

// The toggle is the single record of the state; shownActiveState and the display's flag just
// remember what was last drawn.
bool QXVOscillatorPanel::isOscillatorOn() const
{
    return activeButton->getToggleState();
}

void QXVOscillatorPanel::switchOn()
{
    // As a click: the button writes its property (inside the output fade) and runs its callback.
    activeButton->setToggleState(true, juce::sendNotificationSync);
}

// Brings the panel in line with the power state. It runs after many kinds of event, often without
// a change, so its steps have to give the same result when repeated.
void QXVOscillatorPanel::_updateActiveState()
{
    const bool on = isOscillatorOn();
    // Disables the power button and the overlay as well, which is why both are set again right
    // after. Otherwise an oscillator that is off could not be switched on from here.
    for (auto* child : getChildren())
        child->setEnabled(on);
    activeButton->setEnabled(true);
    bypassOverlay->setVisible(!on);
    bypassOverlay->setEnabled(!on);

    auto& display = displayControls->getDisplay();
    display.setEnabled(on);
    displayControls->oscillatorOff = !on;
    // Its controls fade to 0.3 while off; the strip and the display stay opaque.
    displayControls->setAlpha(1.0f);
    // Fades the strip's children one by one, as an alpha on the strip would fade the display with
    // them. The display is then put back to full opacity in case the loop reached it.
    for (auto* child : displayControls->getChildren())
        child->setAlpha(on ? 1.0f : disabledChildAlpha);
    display.setAlpha(1.0f);
    // Has to be read before the flag is overwritten, since the redraw test at the end compares old
    // and new.
    const bool wasOff = display.oscillatorOff;
    display.oscillatorOff = !on;

    if (!on)
    {
        // Ends whatever was open on the display, so that nothing from an earlier edit is still
        // showing when the oscillator comes back on.
        if (display.getBrowseButton().isVisible())
        {
            display.getBrowseButton().setVisible(false);
            display.getSlicingButton().setVisible(false);
        }
        auto& createPanel = displayControls->getCreateWavetablePanel();
        if (createPanel.isVisible())
            createPanel.exitView();
        displayControls->panelShownByDrag = false;
    }

    // Turns the icon by hand and repaints just when the angle differs, which keeps repeated
    // refreshes from redrawing the button.
    if (auto* style = activeButton->style.get())
    {
        const float angle = on ? activeButton->iconRotationOn : activeButton->iconRotationOff;
        if (style->icon.rotation != angle)
        {
            style->icon.rotation = angle;
            activeButton->repaint();
        }
    }
    headerIcon.setColour(juce::Colour(on ? iconOnColour : iconOffColour));
    if (!on)
        contentPopup->setBrowserOpen(false);
    contentPopup->updateSelectorButton();

    // Only a change of state is drawn again: the refresh runs after every
    // message and control change.
    const int state = on ? 1 : 0;
    // wasOff == on means the display's flag has just flipped: it was off and is now on, or the
    // reverse. That catches a display out of step with shownActiveState. With shownActiveState 1,
    // on true and wasOff false, nothing is redrawn. Setting shownActiveState to -1 forces a
    // redraw.
    if (state != shownActiveState || wasOff == on)
    {
        shownActiveState = state;
        display.needsRedraw = true;
        display.repaint();
        displayControls->repaint();
        repaint();
    }
}

// The iterator descends into submenus. Entries that open a submenu and separators are passed over,
// so just a selectable item can match; an unknown id gives an empty string.
juce::String QXVOscillatorPanel::findItemText(const juce::PopupMenu& menu, int itemId)
{
    for (juce::PopupMenu::MenuItemIterator it(menu, true); it.next();)
    {
        const auto& item = it.getItem();
        if (item.itemID == itemId && item.subMenu == nullptr && !item.isSeparator)
            return item.text;
    }
    return {};
}

// Finds the title of the submenu that holds the selected item. In the wave menu, id 7 is Bend and
// gives "Shape"; id 1 is None, sits at the top level and gives an empty string, as does no
// selection.
juce::String getSelectedItemCategory(QXVDropdown& dropdown)
{
    auto& box = dropdown.getDropdownBase();
    const int selected = box.getSelectedId();
    if (selected == 0)
        return {};
    // One level of category sub-menus; a top-level item has no category.
    for (juce::PopupMenu::MenuItemIterator top(*box.getRootMenu()); top.next();)
    {
        const auto& item = top.getItem();
        if (item.subMenu == nullptr)
            continue;
        for (juce::PopupMenu::MenuItemIterator inner(*item.subMenu); inner.next();)
            if (inner.getItem().itemID == selected && inner.getItem().subMenu == nullptr)
                return item.text;
    }
    return {};
}

// Keeps the names that paint draws and repaints the panel just when one of them differs, since the
// panel draws this text itself.
void QXVOscillatorPanel::_updateEffectNames()
{
    const auto wave_ = getSelectedItemCategory(*waveEffectDropdown);
    const auto warp_ = getSelectedItemCategory(*warpEffectDropdown);
    if (wave_ == waveEffectName && warp_ == warpEffectName)
        return;
    waveEffectName = wave_;
    warpEffectName = warp_;
    repaint();
}

// interpolatedWith returns the low colour at 0 or below and the high colour at 1 or above, so the
// proportion needs no clamping.
juce::Colour QXVOscillatorPanel::unisonColourFor(float proportion)
{
    return juce::Colour(unisonLowColour).interpolatedWith(juce::Colour(unisonHighColour), proportion);
}

// Uses the slider's present value, for callers that have no parameter value at hand.
void QXVOscillatorPanel::applyUnisonColour()
{
    applyUnisonColourFor(unisonVoicesReadout->getSlider().getValue());
}

void QXVOscillatorPanel::applyUnisonColourFor(double voices)
{
    // The proportion of the range's maximum, not of its span.
    const double maximum = unisonVoicesReadout->getSlider().getMaximum();
    // On a range of 1 to 16, for example, one voice gives 1 / 16 = 0.0625, so the lowest setting
    // is already slightly off the low colour. A maximum of 0 or a value that is not finite falls
    // back to the low colour and avoids a bad division.
    const double p =
        maximum > 0.0 && std::isfinite(maximum) && std::isfinite(voices) ? voices / maximum : 0.0;
    const auto colour = unisonColourFor(static_cast<float>(p));
    auto& look = unisonVoicesReadout->getLookAndFeelOfSlider();
    // Checks the look as well as the remembered colour, so a look that has been changed elsewhere
    // is coloured again.
    if (colour == unisonColour && look.normalTextColour == colour)
        return;
    unisonColour = colour;
    // The colour is held in the look and in the label, so all of these have to change together
    // before the repaint.
    look.textColour = colour;
    look.normalTextColour = colour;
    unisonVoicesReadout->getLabel().setColour(juce::Label::textColourId, colour);
    unisonVoicesReadout->getSlider().repaint();
}

// Just raises a flag and paints nothing here, so several changes in a row add up to one request.
void QXVOscillatorPanel::markDisplayForRedraw()
{
    displayControls->getDisplay().needsRedraw = true;
}

// The flag for a redraw is raised at the end of a drag too, otherwise the spread could stay on the
// display.
void QXVOscillatorPanel::setDisplayAdjusting(bool adjusting)
{
    auto& display = displayControls->getDisplay();
    display.showUnisonSpread = adjusting;
    display.needsRedraw = true;
}

// Acts on messages meant for this oscillator, then refreshes in any case: a preset load may have
// changed each of the bound values.
void QXVOscillatorPanel::handleMessage(const QXVMessage* message)
{
    if (message == nullptr)
        return;
    const auto& name = message->name;
    // Both oscillators' messages arrive here, so the number decides. A wavetable sent from the
    // browser switches this oscillator on; one that has finished loading updates the displayed
    // frame.
    if ((oscillatorIndex == 1 && name == QXVMessageNames::BROWSER_DISPATCH_WAVETABLE_TO_WAVETABLE_1) ||
        (oscillatorIndex == 2 && name == QXVMessageNames::BROWSER_DISPATCH_WAVETABLE_TO_WAVETABLE_2))
        switchOn();
    else if ((oscillatorIndex == 1 || oscillatorIndex == 2) &&
             name == QXVMessageNames::newWavetableLoaded(oscillatorIndex))
        displayControls->getDisplay().updateFrameNow();

    _updateActiveState();
    _updateEffectNames();
    applyUnisonColour();
}

// Draws the plate and the texts that belong to the panel itself. The texts are left out while the
// picker is open, since it then covers the whole panel.
void QXVOscillatorPanel::paint(juce::Graphics& g)
{
    ++paintCount;
    const auto bounds = getLocalBounds().toFloat();
    backplate.draw(g, bounds, this);

    if (!contentPopup->isBrowserOpen())
    {
        const bool on = isOscillatorOn();
        // While off, the alpha is replaced by offTextAlpha; while on, the colour is used with the
        // alpha it has.
        const auto dim = [on](juce::uint32 colour)
        { return on ? juce::Colour(colour) : juce::Colour(colour).withAlpha(offTextAlpha); };
        g.setFont(QXVFonts::inter10());
        g.setColour(dim(unisonTextColour));
        g.drawText("Unison", juce::Rectangle<int>(getWidth() / 2 - 30, 183, 60, 12),
                   juce::Justification::centred, true);
        g.setColour(dim(effectNameColour));
        const auto wave = waveEffectDropdown->getBounds();
        // With None or no selection the name is empty and a default word takes its place. Position
        // and width come from the dropdown, so the text follows it: 239 to 253, just above its top
        // at 254.
        g.drawText(waveEffectName.isEmpty() ? juce::String("Time") : waveEffectName,
                   juce::Rectangle<int>(wave.getX(), 239, wave.getWidth(), 14), juce::Justification::centred,
                   false);
        const auto warp = warpEffectDropdown->getBounds();
        g.drawText(warpEffectName.isEmpty() ? juce::String("Spectral") : warpEffectName,
                   juce::Rectangle<int>(warp.getX(), 239, warp.getWidth(), 14), juce::Justification::centred,
                   false);
    }
    // The open picker's close button takes the icon's place.
    if (!contentPopup->isBrowserOpen())
        headerIcon.drawAt(
            g, juce::Rectangle<float>(static_cast<float>(getWidth() - 16) - 50.0f, -38.0f, 100.0f, 100.0f),
            juce::Justification::centred);
}

// Positions are fixed, while the plate, overlay and picker follow the panel's size. Knobs get just
// a position and keep their own size.
void QXVOscillatorPanel::resized()
{
    const int w = getWidth(), h = getHeight();
    juce::Path outline;
    outline.addRoundedRectangle(0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h), 8.0f);
    getShadow().setShadowPath(outline);
    QXVShadowCover::setCoveredArea(*this, getLocalBounds()); // the opaque plate

    displayControls->setBounds(6, 26, 328, 141);

    bypassOverlay->setBounds(0, 0, w, h);
    // The overlay's shape leaves out the closed picker's strip at the top. With a height of 400
    // and a strip of 24, it starts at 25 and is 374 high, ending at 399, one pixel inside the
    // edge. The limits keep the sizes from going negative in a very small panel, and just the
    // bottom corners are rounded.
    const int inner = juce::jmax(h - 2, 0);
    const int m = juce::jmin(inner, pickerClosedHeight);
    juce::Path shape;
    shape.addRoundedRectangle(1.0f, static_cast<float>(1 + m), static_cast<float>(juce::jmax(w - 2, 0)),
                              static_cast<float>(inner - m), 7.0f, 7.0f, false, false, true, true);
    bypassOverlay->shape = shape;
    bypassOverlay->iconArea = displayControls->getBounds().toFloat();
    // Limits the overlay's clickable part to the header strip, although the overlay itself covers
    // the panel.
    bypassOverlay->getButton().setBounds(0, 0, w, headerStripHeight);

    activeButton->setBounds(1, 1, 67, 21);

    // Both rectangles are renewed before one is applied, so a picker opened or closed later finds
    // bounds that fit the present size.
    contentPopup->openBounds = {0, 0, w, h};
    contentPopup->closedBounds = {0, 0, w, pickerClosedHeight};
    contentPopup->setBounds(contentPopup->isBrowserOpen() ? contentPopup->openBounds
                                                          : contentPopup->closedBounds);

    unisonVoicesReadout->setBounds(138, 201, 65, 17);
    unisonDetuneKnob->setTopLeftPosition(48, 167);
    unisonWidthKnob->setTopLeftPosition(203, 167);
    waveEffectAmountKnob->setTopLeftPosition(25, 271);
    positionKnob->setTopLeftPosition(116, 236);
    warpEffectAmountKnob->setTopLeftPosition(228, 271);
    pitchKnob->setTopLeftPosition(13, 337);
    fineTuneKnob->setTopLeftPosition(89, 337);
    panKnob->setTopLeftPosition(163, 337);
    levelKnob->setTopLeftPosition(239, 337);
    // Centres a dropdown 80 wide on its knob and sets it directly above: 254 + 17 is 271, the top
    // of both effect knobs. It reads the knob's bounds, so the knobs have to be placed first.
    const auto underKnob = [](QXVDropdown& dropdown, const QXVKnobContainer& knob)
    {
        const auto k = knob.getBounds();
        dropdown.setBounds(k.getX() + k.getWidth() / 2 - 40, 254, 80, 17);
    };
    underKnob(*waveEffectDropdown, *waveEffectAmountKnob);
    underKnob(*warpEffectDropdown, *warpEffectAmountKnob);
}
