/*
 * Builds the distortion panel, binds its controls to an effect node and keeps what it shows in
 * step with that node. The constructor makes the knobs, menus, buttons and tabs, but the two
 * displays are made in connectToNode once a node is found, so code that can run earlier checks
 * them for null. Tab clicks and state refreshes both end in selectPage, which shows one display
 * and stores the choice per node. updateBypassState reads that stored choice back, so the settings
 * decide the page, not the member. Family names are cached by refreshTypes and drawn in
 * paintOverChildren.
 */
#include "ui/effects/QXVMultiJorvinDistortionView.h"
#include "constants/QXVViewColours.h"

#include "constants/QXVEffectKeys.h"
#include "constants/QXVFonts.h"
#include "constants/QXVHelpTexts.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVModuleIds.h"
#include "constants/QXVPalette.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "managers/session/QXVGlobalInfo.h"
#include "services/QXVProcessorInterface.h"
#include "ui/effects/QXVMultiJorvinDistortionDisplays.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVControlFactories.h"
#include "ui/toolkit/QXVDropdown.h"
#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVLooks.h"
#include "ui/toolkit/QXVTwoOptionRadioButton.h"

#include <QXVBinaryData.h>

namespace
{
namespace Types = QXVDistortionKeys;

// In QXVDistortionKeys::TypeFamily order, and the types in the order of their numbers.
const char* const familyNames[Types::numTypeFamilies] = {"Waveshape", "Wavefold", "Noise", "Bit Depth",
                                                         "Sample Rate"};
// One flat table: the index is family times typesPerFamily plus the place in the family. The
// thirty names make five families of six, so the line breaks here do not mark families. "Jitter"
// is 13 = 2 * 6 + 1, the second type of "Noise". Moving a name changes which type number it
// labels.
const char* const typeNames[Types::numTypeFamilies * Types::typesPerFamily] = {
    "Soft",  "Pulse",  "Bounce", "Vertex", "Growl",   "Resin", "Sine",   "Edge",    "Harmonic", "Rubber",
    "Teeth", "Plexus", "White",  "Jitter", "Toasted", "Ghost", "Retro",  "Optical", "Quant",    "Maxed",
    "Insig", "Crunch", "Blade",  "Shred",  "Redux",   "Tone",  "Cinder", "Quartz",  "Modem",    "Daemon"};
} // namespace

// Appends one submenu per family to the box's root menu without clearing it, so it is meant to run
// once for a box; a second run would list the families twice.
void populateDistortionTypeMenu(juce::ComboBox& box)
{
    auto* root = box.getRootMenu();
    for (int family = 0; family < Types::numTypeFamilies; ++family)
    {
        juce::PopupMenu sub;
        for (int i = 0; i < Types::typesPerFamily; ++i)
        {
            const int type = family * Types::typesPerFamily + i;
            // Item IDs are the type number plus one, because JUCE keeps ID 0 for "nothing
            // selected". "Jitter", type 13, gets ID 14, and refreshTypes takes the one off again.
            sub.addItem(type + 1, typeNames[type], true, false);
        }
        root->addSubMenu(familyNames[family], sub, true);
    }
}

// Integer division finds the family: type 13 / 6 gives 2, "Noise". A number outside the table
// gives an empty string, which covers the -1 that comes from a dropdown with nothing selected.
juce::String distortionFamilyName(int type)
{
    return type >= 0 && type < Types::numTypeFamilies * Types::typesPerFamily
               ? juce::String(familyNames[type / Types::typesPerFamily])
               : juce::String();
}

QXVMultiJorvinDistortionView::QXVMultiJorvinDistortionView(QXVProcessorInterface* p, QXVEffectPanelType)
    : QXVEffectPanelBase(p, QXVBinaryData::Jorvin_Distortion_Backplate_png,
                         QXVBinaryData::Jorvin_Distortion_Backplate_pngSize, 0x0000)
{
    const auto& texts = QXVHelpTexts::distortion();

    // Both dropdowns share one handler, and refreshTypes dereferences both of them. Neither may
    // therefore report a change until the second one has been made; the handler is set only after
    // the menu is filled.
    const auto makeTypeDropdown = [this, p](std::unique_ptr<QXVDropdown>& slot, const juce::String& tooltip)
    {
        auto& dropdown = addControl(slot, std::make_unique<QXVDropdown>(p), tooltip);
        populateDistortionTypeMenu(dropdown.getDropdownBase());
        dropdown.getDropdownBase().onChange = [this] { refreshTypes(); };
    };
    makeTypeDropdown(positiveTypeDropdown, texts.positiveDistortionType);
    makeTypeDropdown(negativeTypeDropdown, texts.negativeDistortionType);
    addControl(positiveShapeKnob, makeKnob(QXVKnobLook::MacroSmall), texts.positiveDistortionShape);
    addControl(negativeShapeKnob, makeKnob(QXVKnobLook::MacroSmall), texts.negativeDistortionShape);

    // Two buttons show one link: either one toggles it and the other follows.
    auto& firstLink =
        addControl(firstShapeLinkButton, makeButton(QXVButtonLook::NeumorphicSVG), texts.shapeLink);
    auto& secondLink =
        addControl(secondShapeLinkButton, makeButton(QXVButtonLook::NeumorphicSVG), texts.shapeLink);
    for (auto* button : {&firstLink, &secondLink})
    {
        // JUCE flips the toggle state before it calls onClick, so the handler below reads the new
        // state and can copy it straight to the other button.
        button->setClickingTogglesState(true);
        setButtonIcon(*button, QXVBinaryData::jorvin_distortion_link_icon_svg,
                      static_cast<size_t>(QXVBinaryData::jorvin_distortion_link_icon_svgSize));
        // The partner is captured as a raw pointer, which holds because both buttons belong to
        // this view. The copy is made without notification, so the partner's own onClick does not
        // run in turn.
        auto* other = button == &firstLink ? &secondLink : &firstLink;
        button->onClick = [button, other]
        { other->setToggleState(button->getToggleState(), juce::dontSendNotification); };
    }

    addControl(blendKnob, makeKnob(QXVKnobLook::LightSteelMini), texts.blend);
    addControl(inputDriveKnob, makeKnob(QXVKnobLook::DarkSteelMini), texts.inputDrive);
    auto& autoGain = addControl(autoGainButton, makeButton(QXVButtonLook::NeumorphicSVG), texts.autoGain);
    autoGain.setClickingTogglesState(true);
    setButtonIcon(autoGain, QXVBinaryData::auto_gain_icon_svg,
                  static_cast<size_t>(QXVBinaryData::auto_gain_icon_svgSize));
    addControl(squashKnob, makeKnob(QXVKnobLook::DarkSteelMini), texts.squash);
    addControl(twoStageToggle, makeTextToggle("Two-Stage"), texts.twoStage);

    auto& blendMode =
        addControl(blendModeSwitch, std::make_unique<QXVTwoOptionRadioButton>(p), texts.blendMode);
    blendMode.setStyle(QXVTwoOptionLook::Horizontal);
    blendMode.setOptionTexts("Hard", "Smooth");

    // The tone strip's power: violet while on, grey (its icon a quarter turned) while bypassed.
    auto& tone = addControl(toneButton, makeButton(QXVButtonLook::FlatSVG), texts.tone);
    // The toggle state of this button means bypassed, not powered: it is bound to "FiltersBypass",
    // and updateBypassState disables the tone controls while it is on.
    tone.onClick = [this] { updateBypassState(); };
    tone.setClickingTogglesState(true);
    setButtonIcon(tone, QXVBinaryData::FX_Power_Button_svg,
                  static_cast<size_t>(QXVBinaryData::FX_Power_Button_svgSize));
    // Because of that inverted sense, the "off" colours belong to a running tone strip and the
    // "on" colours to a bypassed one.
    tone.style->colourOff = QXVPalette::violet2;
    tone.style->colourOffOver = QXVPalette::violet1;
    tone.style->colourOn = QXVPalette::grey5;
    tone.style->colourOnOver = getPaletteCompanionColour(QXVPalette::grey5);
    tone.iconRotationOn = juce::MathConstants<float>::halfPi;
    addControl(resonanceTuneToggle, makeTextToggle("Tune"), texts.resonanceTune);
    addControl(resonanceKnob, makeKnob(QXVKnobLook::DarkSteelMini), texts.resonance);
    addControl(resonanceFrequencyKnob, makeKnob(QXVKnobLook::DarkSteelMini), texts.resonanceFrequency);
    addControl(dampingKnob, makeKnob(QXVKnobLook::DarkSteelMini), texts.dampingFilter);
    addControl(bassBoostKnob, makeKnob(QXVKnobLook::DarkSteelMini), texts.bassBoost);

    auto& single =
        addControl(singlePageTab, makeButton(QXVButtonLook::DistortionTabLeft), "Multi-Jorvin View");
    setButtonIcon(single, QXVBinaryData::Sine_svg, static_cast<size_t>(QXVBinaryData::Sine_svgSize));
    single.onClick = [this] { selectPage(0); };
    auto& multi =
        addControl(multiBandPageTab, makeButton(QXVButtonLook::DistortionTabRight), "Multi-Band View");
    setButtonIcon(multi, QXVBinaryData::MB_Icon_svg, static_cast<size_t>(QXVBinaryData::MB_Icon_svgSize));
    multi.onClick = [this] { selectPage(1); };
    // Only the tab's look is set here. With a notification the click handler would run selectPage,
    // which can also write the page setting, before a node is connected.
    single.setToggleState(true, juce::dontSendNotification);

    listenForPresetLoads();
}

QXVMultiJorvinDistortionView::~QXVMultiJorvinDistortionView() = default;

juce::String QXVMultiJorvinDistortionView::getEffectName() const
{
    return "Jorvin Distortion";
}

// Turns the two selected IDs into family names and repaints only if one differs from the cached
// pair. Going from "Soft" to "Pulse" stays within "Waveshape", so nothing is redrawn.
void QXVMultiJorvinDistortionView::refreshTypes()
{
    const auto familyOf = [](QXVDropdown& dropdown)
    { return distortionFamilyName(dropdown.getDropdownBase().getSelectedId() - 1); };
    const auto positive = familyOf(*positiveTypeDropdown);
    const auto negative = familyOf(*negativeTypeDropdown);
    if (positive != positiveTypeName || negative != negativeTypeName)
    {
        positiveTypeName = positive;
        negativeTypeName = negative;
        repaint();
    }
}

// The settings key under which a node's page is kept, for example "MB_VIEW_ACTIVE_7" for node 7.
// Without a node the identifier is null, and callers must test isValid() before using it.
juce::Identifier QXVMultiJorvinDistortionView::pageSettingKey() const
{
    if (nodeId < 0)
        return {};
    return juce::Identifier("MB_VIEW_ACTIVE_" + juce::String(nodeId));
}

// Shows page 1 (multi-band) or page 0 (single cycle); a number other than 1 counts as 0. Both tabs
// are cleared and both displays hidden first, so that one of each is left on whatever was showing
// before. The toggles are set silently, since a notification would come back here through the
// tabs' onClick.
void QXVMultiJorvinDistortionView::selectPage(int newPage)
{
    page = newPage == 1 ? 1 : 0;
    singlePageTab->setToggleState(false, juce::dontSendNotification);
    multiBandPageTab->setToggleState(false, juce::dontSendNotification);
    if (singleCycleDisplay != nullptr)
        singleCycleDisplay->setVisible(false);
    if (multiBandDisplay != nullptr)
        multiBandDisplay->setVisible(false);
    (page == 1 ? multiBandPageTab : singlePageTab)->setToggleState(true, juce::dontSendNotification);
    if (page == 1 && multiBandDisplay != nullptr)
    {
        multiBandDisplay->setVisible(true);
        multiBandDisplay->widget->updateLayout();
    }
    else if (page == 0 && singleCycleDisplay != nullptr)
        singleCycleDisplay->setVisible(true);
    auto* processor = getProcessorInterface();
    const auto key = pageSettingKey();
    // Written only when it changes (every refresh selects the page again).
    if (processor != nullptr && key.isValid())
        if (auto* settings = processor->getGlobalInfo())
        {
            // The void default tells "never stored" from a stored 0, so the first selection saves
            // even page 0, and later selections of the same page write nothing.
            const auto stored = settings->getProperty(key, juce::var());
            if (stored.isVoid() || static_cast<int>(stored) != page)
                settings->setProperty(key, page);
        }
    repaint();
}

void QXVMultiJorvinDistortionView::handleMessage(const QXVMessage* message)
{
    if (message == nullptr || (message->name != QXVMessageNames::PRESET_LOAD_FINISHED &&
                               message->name != QXVMessageNames::SUB_PRESET_LOAD_FINISHED))
        return;
    // A preset load can change the types, the tone bypass and the page beneath the view, so the
    // cached names and the enabled states are taken again from the controls and settings.
    refreshTypes();
    updateBypassState();
}

void QXVMultiJorvinDistortionView::updateBypassState()
{
    QXVEffectPanelBase::updateBypassState();
    // Checked after the base class has run. Going on while the effect is bypassed would enable the
    // tone controls again whenever the tone strip itself is on.
    if (bypassed)
        return;
    const bool toneOff = toneButton->getToggleState();
    // The element type is spelled out so that pointers to different control classes convert to
    // juce::Component*. The tone button is left out of the list: it has to stay clickable to
    // switch the strip back on.
    for (juce::Component* c : std::initializer_list<juce::Component*>{
             resonanceKnob.get(), resonanceFrequencyKnob.get(), resonanceTuneToggle.get(), dampingKnob.get(),
             bassBoostKnob.get()})
        c->setEnabled(!toneOff);
    auto* processor = getProcessorInterface();
    auto* settings = processor != nullptr ? processor->getGlobalInfo() : nullptr;
    const auto key = pageSettingKey();
    const bool multiBand =
        settings != nullptr && key.isValid() && static_cast<bool>(settings->getProperty(key, false));
    // With no stored value, no settings or no node this falls back to page 0. As each refresh
    // passes here, a page change must go through selectPage to be stored; setting the member alone
    // would be undone.
    selectPage(multiBand ? 1 : 0);
    repaint();
}

const juce::Font& QXVMultiJorvinDistortionView::familyNameFont()
{
    return QXVDistortionBandAxes::textFont();
}

void QXVMultiJorvinDistortionView::paintOverChildren(juce::Graphics& g)
{
    g.setFont(familyNameFont());
    g.setColour(QXVPalette::grey1);
    // This box ends at y 112 + 31 = 143, where the type dropdown begins in resized(); the name on
    // the negative side lines up the same way. Move box and dropdown together.
    if (positiveTypeName.isNotEmpty())
        g.drawText(positiveTypeName, juce::Rectangle<int>(42, 112, 118, 31), juce::Justification::centred,
                   true);
    if (negativeTypeName.isNotEmpty())
        g.drawText(negativeTypeName, juce::Rectangle<int>(584, 112, 118, 31), juce::Justification::centred,
                   true);
    // Painted over the children so that the cover lies across the tone controls. It does not stop
    // the mouse; disabling those controls in updateBypassState does that.
    if (toneButton->getToggleState())
    {
        g.setColour(juce::Colour(QXVPalette::distortion::toneCover));
        g.fillRoundedRectangle(juce::Rectangle<float>(10.0f, 303.0f, 726.0f, 88.0f), 8.0f);
    }
}

// Places the controls at fixed pixel positions; only the page tabs depend on the panel's width.
// Knobs are just moved and keep their own size, while buttons, switches and dropdowns get full
// bounds.
void QXVMultiJorvinDistortionView::resized()
{
    QXVEffectPanelBase::resized();
    inputDriveKnob->setTopLeftPosition(55, 38);
    autoGainButton->setBounds(150, 45, 27, 27);
    blendKnob->setTopLeftPosition(215, 38);
    twoStageToggle->setBounds(328, 60, 90, 28);
    // 12 pixels wider than 74 about the same centre, so that "Smooth" reads
    // whole on its pill in the 10-point face.
    blendModeSwitch->setBounds(455, 49, 86, 43);
    squashKnob->setTopLeftPosition(603, 38);
    positiveShapeKnob->setTopLeftPosition(27, 177);
    firstShapeLinkButton->setBounds(150, 179, 27, 27);
    positiveTypeDropdown->setBounds(22, 143, 154, 26);
    // Both displays share this area, since only one page is shown at a time.
    const juce::Rectangle<int> displayArea(191, 125, 364, 161);
    if (singleCycleDisplay != nullptr)
        singleCycleDisplay->setBounds(displayArea);
    if (multiBandDisplay != nullptr)
        multiBandDisplay->setBounds(displayArea);
    const int centre = getWidth() / 2;
    // The tabs meet at the panel's centre and sit directly on the display's top edge, from y 105
    // to 125. In a panel 746 wide the centre is 373, which is also the middle of the display area
    // (191 + 364 / 2).
    singlePageTab->setBounds(centre - 48, displayArea.getY() - 20, 48, 20);
    multiBandPageTab->setBounds(centre, displayArea.getY() - 20, 48, 20);
    // connectToNode adds the displays after the tabs, which puts them in front, so the tabs are
    // raised again here. The false keeps keyboard focus where it is.
    singlePageTab->toFront(false);
    multiBandPageTab->toFront(false);
    negativeShapeKnob->setTopLeftPosition(575, 177);
    secondShapeLinkButton->setBounds(700, 179, 27, 27);
    negativeTypeDropdown->setBounds(570, 143, 154, 26);
    bassBoostKnob->setTopLeftPosition(55, 312);
    resonanceKnob->setTopLeftPosition(214, 312);
    toneButton->setBounds(337, 298, 34, 34);
    resonanceTuneToggle->setBounds(339, 344, 68, 24);
    resonanceFrequencyKnob->setTopLeftPosition(444, 312);
    dampingKnob->setTopLeftPosition(603, 312);
}

// Without a node nothing is built or bound. It can run again: the displays take the node's number
// when they are made, so each run replaces them instead of pointing the old ones at another node.
void QXVMultiJorvinDistortionView::connectToNode()
{
    if (lookUpEffectNode() == nullptr)
        return;
    auto* p = getProcessorInterface();
    // The old displays leave the child list before the assignments below destroy them.
    if (singleCycleDisplay != nullptr)
        removeChildComponent(singleCycleDisplay.get());
    if (multiBandDisplay != nullptr)
        removeChildComponent(multiBandDisplay.get());
    singleCycleDisplay = std::make_unique<QXVMultiJorvinSingleCycleDisplay>(p, nodeId);
    addAndMakeVisible(*singleCycleDisplay);
    multiBandDisplay = std::make_unique<QXVMultiJorvinMultiBandDisplay>(p, nodeId);
    multiBandDisplay->multiBandPowerButton->attachToProperty(nodeId, "MultiBandActive");
    multiBandDisplay->soloButton->attachToProperty(nodeId, "BandSoloActive");
    multiBandDisplay->refilterButton->attachToProperty(nodeId, "RefilterActive");
    addAndMakeVisible(*multiBandDisplay);

    bindAll({parameter(*positiveShapeKnob, "PositiveShape"), parameter(*negativeShapeKnob, "NegativeShape"),
             parameter(*blendKnob, "BlendPosition"), parameter(*inputDriveKnob, "DriveGain"),
             parameter(*squashKnob, "Squash"), parameter(*bassBoostKnob, "BassBoost"),
             property(*resonanceTuneToggle, "ResonanceFreqTessalyMapping"),
             parameter(*resonanceKnob, "ResonanceGain"), parameter(*resonanceFrequencyKnob, "ResonanceFreq"),
             parameter(*dampingKnob, "Damping"), property(*positiveTypeDropdown, "PositiveDistType"),
             property(*negativeTypeDropdown, "NegativeDistType"),
             property(*firstShapeLinkButton, "LinkDistShapes"),
             property(*secondShapeLinkButton, "LinkDistShapes"), property(*twoStageToggle, "NumberOfStages"),
             property(*autoGainButton, "AutoGainCompActive"),
             property(*blendModeSwitch, "SmoothBlendModeActive"), property(*toneButton, "FiltersBypass")});
    // Switching the resonance between frequency and note keeps the pitch.
    if (auto* parameters = p != nullptr ? p->getParameterManager() : nullptr)
    {
        // The parameter is picked by its position in the node's list, so index 8 must follow any
        // reordering there. A list of fewer than nine entries, or an empty slot, leaves the flag
        // untouched.
        const auto& list = parameters->getModuleParameters(nodeId);
        if (list.size() > 8 && list[8] != nullptr)
            list[8]->convertValueOnMappingChange.store(true);
    }
    bindFooter();
    // The new displays have no bounds yet, and JUCE does not call resized() while the panel keeps
    // its size, so the layout is run by hand.
    resized();
    // Must come after the binding, because it reads the tone button's state. Unless the effect is
    // bypassed, it also selects the stored page, which hides one of the two displays just made
    // visible.
    updateBypassState();
    refreshTypes();
    // The test is needed because calling an empty std::function throws.
    if (toneButton->onClick)
        toneButton->onClick();
}
