/*
 * Builds the flanger's effect panel and keeps it in step with its node. The constructor makes the
 * controls, and connectToNode binds them to the node's parameters and properties. After that,
 * clicks and scale messages lead back to two refreshers: _updateKeyboard hands root, type and
 * style to the keyboard strip, and updateBypassState decides what is shown and enabled. One toggle
 * picks between free mode, with a frequency knob, and scale mode, with a pitch knob and the scale
 * controls. Root and type come from the node itself or, when linked, from a separate scale module.
 */
#include "ui/effects/QXVSarnetFlangerView.h"

#include "constants/QXVEffectHelpTexts.h"
#include "constants/QXVFonts.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVOptionLists.h"
#include "constants/QXVPalette.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "managers/session/QXVSessionInfo.h"
#include "nodes/QXVSarnetFlangerNode.h"
#include "parameters/QXVTextToValue.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/effects/QXVCoreEffectLfoPanel.h"
#include "ui/effects/QXVSarnetFlangerDisplay.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVControlFactories.h"
#include "ui/toolkit/QXVDropdown.h"
#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVLooks.h"

#include <QXVBinaryData.h>

namespace
{
// Two chain links across the diagonal, drawn in the button's colours.
const char chainLinkSvg[] =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">)"
    R"(<path d="M11.2 12.8a3.1 3.1 0 0 0 4.4 0l2.6-2.6a3.1 3.1 0 0 0-4.4-4.4l-1.3 1.3)"
    R"(M12.8 11.2a3.1 3.1 0 0 0-4.4 0l-2.6 2.6a3.1 3.1 0 0 0 4.4 4.4l1.3-1.3" fill="none" stroke="#A6AEC0")"
    R"( stroke-width="1.7" stroke-linecap="round" stroke-linejoin="round"/></svg>)";

const juce::Identifier scaleModeKey("ScaleModeBypassed");
// The node's own scale type. A negative value hides the voicing dropdown, see updateBypassState.
const juce::Identifier ownScaleTypeKey("ScaleType");
const juce::Identifier flangerModeKey("FlangerMode");

juce::String rootNoteHelp()
{
    return "Root Note\n\nSet the scale's root note.";
}
} // namespace

//==============================================================================
QXVSarnetFlangerView::ScaleControls::ScaleControls(QXVProcessorInterface* processorInterface,
                                                   QXVSarnetFlangerView& owner)
    : QXVScaleControlsComponentBase(processorInterface), view(owner)
{
    const auto& texts = QXVEffectHelpTexts::flanger();
    // The built-in text stands in when the help texts have no entry for the root note.
    rootNoteDropdown->getDropdownBase().setTooltip(texts.rootNote.isNotEmpty() ? texts.rootNote
                                                                               : rootNoteHelp());
    scaleTypeButton->setTooltip(texts.scaleType);
    scaleLockButton->setTooltip(texts.scaleLock);
    scaleTypeButton->style->font = QXVFonts::inter10();
    // The root letter fills its box: no drop arrow over it.
    rootNoteDropdown->getStyle().drawDropArrow = false;
    rootNoteDropdown->_updateLookAndFeel();
    _updateScaleDisplay();
}

void QXVSarnetFlangerView::ScaleControls::resized()
{
    rootNoteDropdown->setBounds(27, 16, 58, 36);
    scaleTypeButton->setBounds(0, 58, getWidth(), 16);
    // In the view's coordinates this is 560 + 86 = 646 and 227 + 3 = 230, the very spot where the
    // view puts its link button. Move both together.
    scaleLockButton->setBounds(86, 3, 24, 24);
}

// Writes the type to whichever property the controls are bound to at the time, the node's own or
// the linked module's, then keeps the local scale in step. The bypass state is refreshed as well
// because the voicing dropdown's visibility depends on the scale type.
void QXVSarnetFlangerView::ScaleControls::applyScaleType(int type)
{
    if (view.node != nullptr)
    {
        if (!getBoundProperty().isNull())
            setPropertyValue(type);
        scale.type = type;
        _updateScaleDisplay();
    }
    view._updateKeyboard();
    view.updateBypassState();
}

// Stores nothing here: the keyboard refresh reads the root back from the dropdown's selected id.
void QXVSarnetFlangerView::ScaleControls::applyRootNote()
{
    view._updateKeyboard();
}

// The argument is ignored and the button's toggle state decides, so the button must already have
// flipped when this runs. The one state goes to every property and parameter the node lists as
// lockable. Without a node or a session nothing changes.
void QXVSarnetFlangerView::ScaleControls::setScaleLocked(bool)
{
    auto* node = view.node;
    auto* processor = getTreeProcessor();
    auto* session = processor != nullptr ? processor->getSessionInfo() : nullptr;
    if (node == nullptr || session == nullptr)
        return;
    const bool locked = scaleLockButton->getToggleState();
    for (const auto& [module, property] : node->getLockableProperties())
        setNodePropertyLocked(*session, module, property, locked);
    for (const auto& id : node->getLockableParameterIds())
        setParameterLocked(*session, id, locked);
}

//==============================================================================
QXVSarnetFlangerView::QXVSarnetFlangerView(QXVProcessorInterface* p, QXVEffectPanelType)
    : QXVEffectPanelBase(p, QXVBinaryData::Sarnet_Flanger_Backplate_png,
                         QXVBinaryData::Sarnet_Flanger_Backplate_pngSize,
                         QXVFXGlobalOptionsConfig(false, true))
{
    const auto& texts = QXVEffectHelpTexts::flanger();

    addControl(keyboard, std::make_unique<QXVSarnetFlangerKeyboard>(p), {});
    addControl(display, std::make_unique<QXVSarnetFlangerDisplay>(p), {});
    // The display copies the node's record once per frame from this callback.
    display->setCallVBlankCallback(true);

    auto& lfo = addControl(lfoPanel, std::make_unique<QXVCoreEffectLfoPanel>(p), {});
    lfo.getDepthKnob().getKnob().setTooltip(makeModulationDepthHelpText("Frequency and Pitch controls"));

    auto& voices =
        addControl(voicesReadout, makeReadout<QXVTextToValue_Generic>(1.0, 8.0, 1.0), texts.voices);
    voices.setFont(QXVFonts::inter40());
    // The stereo and span knobs are enabled only from two voices up, so a new voice count has to
    // pass through updateBypassState.
    voices.getSlider().onValueChange = [this] { updateBypassState(); };

    auto& voicing = addControl(voicingDropdown, makeFlatTextDropdown(false), texts.voicing);
    {
        voicing.getStyle().textJustification = juce::Justification::centred;
        voicing._updateLookAndFeel();
        auto& box = voicing.getDropdownBase();
        // The ids do not follow the menu order: Penta. has id 2 but stands last, after the
        // submenus holding 3 to 12. A choice must therefore be known by its id, not its position,
        // and renumbering an item changes what its id selects.
        box.useItemIds = true;
        box.setJustificationType(juce::Justification::centred);
        auto& menu = *box.getRootMenu();
        menu.addItem(1, "Off");
        menu.addSeparator();
        juce::PopupMenu intervals, triads, extended;
        intervals.addItem(3, "Roots");
        intervals.addItem(4, "Thirds");
        intervals.addItem(5, "Fourths");
        intervals.addItem(6, "Power");
        triads.addItem(7, "Triad");
        triads.addItem(8, "Sus2");
        triads.addItem(9, "Sus4");
        extended.addItem(10, "6th");
        extended.addItem(11, "7th");
        extended.addItem(12, "Add9");
        menu.addSubMenu("Intervals", intervals);
        menu.addSubMenu("Triads", triads);
        menu.addSubMenu("Extended", extended);
        menu.addItem(2, "Penta.");
        box.onChange = [this] { _updateKeyboard(); };
    }

    addControl(frequencyKnob, makeKnob(QXVKnobLook::MacroSmall), texts.frequency);
    addControl(pitchKnob, makeKnob(QXVKnobLook::MacroSmall), texts.pitch);
    addControl(tuneButton, makeTextToggle("Tune"), texts.frequencyTune);
    addControl(spanKnob, makeKnob(QXVKnobLook::Gear), texts.span);
    addControl(feedbackKnob, makeKnob(QXVKnobLook::Gear), texts.feedback);

    auto& style = addControl(styleDropdown, makeFlatTextDropdown(false), texts.style);
    {
        auto& box = style.getDropdownBase();
        box.fadeOutputOnChange = true;
        // Ids start at 1 because JUCE keeps 0 for no selection. An empty name is skipped without
        // using up an id, so the ids stay consecutive.
        int id = 1;
        for (const auto& name : QXVOptionLists::flangerModeNames())
            if (name.isNotEmpty())
                box.addItem(name, id++);
        box.onChange = [this] { _updateKeyboard(); };
    }

    addControl(stereoKnob, makeKnob(QXVKnobLook::DarkSteelMini), texts.stereo);
    addControl(dampingKnob, makeKnob(QXVKnobLook::DarkSteelMini), texts.damping);
    addControl(noteRateKnob, makeKnob(QXVKnobLook::LightSteelMini), texts.noteRate);

    auto& mode = addControl(scaleModeButton, makeIconButton(), texts.scaleMode);
    mode.setClickingTogglesState(true);
    mode.fadeOnClick = true;
    mode.onClick = [this]
    {
        _updateKeyboard();
        updateBypassState();
    };

    addControl(scaleControls, std::make_unique<ScaleControls>(p, *this), {});

    auto& link = addControl(scaleLinkButton, makeButton(QXVButtonLook::FlatSVG), texts.scaleLink);
    link.setClickingTogglesState(true);
    // The size leaves out the string's closing zero byte, which is not part of the SVG.
    setButtonIcon(link, chainLinkSvg, sizeof(chainLinkSvg) - 1);
    if (auto* linkStyle = link.style.get())
    {
        linkStyle->colourOff = QXVPalette::grey4;
        linkStyle->colourOffOver = QXVPalette::grey2;
        linkStyle->colourOn = QXVPalette::violet2;
        linkStyle->colourOnOver = QXVPalette::violet1;
    }
    // The order matters: linkClicked first rebinds the scale controls, and the keyboard then reads
    // its root and type from them.
    link.onClick = [this]
    {
        linkClicked();
        _updateKeyboard();
    };

    listenForMessage(QXVMessageNames::SCALE_CHANGED);
    listenForPresetLoads();
}

QXVSarnetFlangerView::~QXVSarnetFlangerView()
{
    // Callbacks that reach the view go before the children do.
    if (voicesReadout != nullptr)
        voicesReadout->getSlider().onValueChange = nullptr;
    for (auto* box : {voicingDropdown.get(), styleDropdown.get()})
        if (box != nullptr)
            box->getDropdownBase().onChange = nullptr;
    for (auto* button : {scaleModeButton.get(), scaleLinkButton.get()})
        if (button != nullptr)
            button->onClick = nullptr;
    // The scale controls hold a reference to this view and reach the keyboard through it, so they
    // are destroyed while the keyboard still exists. The rest goes roughly in the reverse of the
    // order of creation.
    scaleModeButton.reset();
    scaleLinkButton.reset();
    scaleControls.reset();
    noteRateKnob.reset();
    dampingKnob.reset();
    stereoKnob.reset();
    styleDropdown.reset();
    feedbackKnob.reset();
    spanKnob.reset();
    tuneButton.reset();
    pitchKnob.reset();
    frequencyKnob.reset();
    voicingDropdown.reset();
    voicesReadout.reset();
    lfoPanel.reset();
    keyboard.reset();
    display.reset();
}

juce::String QXVSarnetFlangerView::getEffectName() const
{
    return "Sarnet Flanger";
}

// The toggle is bound to ScaleModeBypassed, so on means the scale is bypassed and the flanger runs
// free.
bool QXVSarnetFlangerView::isFreeMode() const
{
    return scaleModeButton->getToggleState();
}

// Reads straight from the node's state tree, not from a control. The fallback covers a missing
// processor or graph, an invalid tree and a property that was never set.
int QXVSarnetFlangerView::readOwnInt(const juce::Identifier& property, int fallback) const
{
    auto* processor = getProcessorInterface();
    auto* graph = processor != nullptr ? processor->getAudioGraphManager() : nullptr;
    if (graph == nullptr)
        return fallback;
    const auto tree = graph->getNodeStateTree(nodeId);
    const auto value = tree.isValid() ? tree.getProperty(property) : juce::var();
    return value.isVoid() ? fallback : static_cast<int>(value);
}

// Finds the node, binds the controls to it, then refreshes everything that depends on it. If the
// looked-up node is not a flanger it returns at once and leaves the panel as it was.
void QXVSarnetFlangerView::connectToNode()
{
    auto* flanger = dynamic_cast<QXVSarnetFlangerNode*>(lookUpEffectNode());
    if (flanger == nullptr)
        return;

    auto* processor = getProcessorInterface();
    auto* parameters = processor != nullptr ? processor->getParameterManager() : nullptr;
    using Row = QXVSarnetFlangerNode::Row;
    // Relies on the manager listing the module's parameters in the order of Row. The loop stops at
    // the shorter of the two, and rows without a parameter stay null, which is why they are
    // checked before use below.
    QXVParameter* rows[Row::numRows] = {};
    if (parameters != nullptr)
    {
        const auto& list = parameters->getModuleParameters(nodeId);
        for (size_t i = 0; i < list.size() && i < std::size(rows); ++i)
            rows[i] = list[i];
    }
    display->setNode(flanger, rows[Row::feedback], rows[Row::width], rows[Row::voiceSpread],
                     rows[Row::damping]);

    lfoPanel->connectToNode(nodeId, QXVCoreEffectLfoPanel::findModulationIndexes(processor, nodeId),
                            "ModBypass", "ModRateTessalyMapping", "ModShapeTessalyMapping",
                            "StereoRandomizeActive");

    bindAll({parameter(*frequencyKnob, "Frequency"), parameter(*pitchKnob, "PitchOffset"),
             parameter(*feedbackKnob, "FeedbackNorm"), parameter(*stereoKnob, "WidthAmount"),
             parameter(*dampingKnob, "DampingAmount"), parameter(*noteRateKnob, "NoteRate"),
             parameter(*voicesReadout, "NumVoices"), parameter(*spanKnob, "VoiceSpread"),
             property(*scaleModeButton, "ScaleModeBypassed"), property(*voicingDropdown, "VoicingMode"),
             property(*tuneButton, "FrequencyTessalyMapping"), property(*styleDropdown, "FlangerMode")});
    // Tune switches Frequency between Hz and notes: the pitch stays where it is.
    if (rows[Row::frequency] != nullptr)
        rows[Row::frequency]->convertValueOnMappingChange = true;

    // Set only after the bindings. On a first connection, a control that fires its callback while
    // being bound finds node null, and _updateKeyboard returns without touching the keyboard.
    node = flanger;
    rootNoteIndex = rows[Row::rootNote] != nullptr ? rows[Row::rootNote]->getGlobalIndex() : -1;
    scaleControls->attachParameter(rootNoteIndex);
    scaleControls->attachToProperty(nodeId, ownScaleTypeKey);
    scaleControls->_updateScaleLockButton();

    bindFooter(); // the footer buttons and knobs, then updateBypassState

    _updateKeyboard();
    if (scaleLinkButton != nullptr)
    {
        // Sent without notification: a click would run linkClicked and write the state back to the
        // node it was just read from.
        scaleLinkButton->setToggleState(node->getScaleModeState(), juce::dontSendNotification);
        _attachScaleControls();
        updateBypassState();
    }
    updateBypassState();
}

// Points root and type at one source. Both property bindings are released first so that the old
// source is no longer written. Linked, both are properties of the scale module; otherwise the root
// is a parameter of the node and the type its own property. A link with no module (a negative
// scaleModuleNumber) falls back to the node's own pair.
void QXVSarnetFlangerView::_attachScaleControls()
{
    if (node == nullptr)
        return;
    const bool linked = node->getScaleModeState();
    auto& root = scaleControls->getRootNoteDropdown().getDropdownBase();
    scaleControls->getTypeBinding().detachFromProperty();
    root.detachFromProperty();
    if (linked && scaleModuleNumber >= 0)
    {
        root.attachToProperty(scaleModuleNumber, scaleRootProperty);
        scaleControls->_updateScaleLockButton();
        scaleControls->attachToProperty(scaleModuleNumber, scaleTypeProperty);
    }
    else
    {
        scaleControls->attachParameter(rootNoteIndex);
        scaleControls->attachToProperty(nodeId, ownScaleTypeKey);
    }
    scaleControls->_updateScaleLockButton();
}

void QXVSarnetFlangerView::linkClicked()
{
    if (node == nullptr || scaleLinkButton == nullptr)
        return;
    // The node has to take the new state first, because _attachScaleControls asks the node, not
    // the button, whether it is linked.
    node->setScaleLinking(scaleLinkButton->getToggleState());
    _attachScaleControls();
    updateBypassState();
}

// Gathers the current settings afresh on each call, so callers need not say what changed. The
// keyboard's setters repaint only on a real change, which keeps repeated calls cheap.
void QXVSarnetFlangerView::_updateKeyboard()
{
    if (node == nullptr)
        return;
    const bool free = isFreeMode();
    // Dropdown ids count from 1 and roots from 0: id 1 is root 0, id 8 is root 7.
    const int root = scaleControls->getRootNoteDropdown().getDropdownBase().getSelectedId() - 1;
    const int type = scaleControls->getScaleType();
    const int style = QXVSarnetFlangerStyleColours::clampStyle(readOwnInt(flangerModeKey, 0));
    keyboard->setScaleActive(!free);
    keyboard->setStyle(style);
    // In free mode the keyboard keeps its last scale, unlit. Leaving free mode runs this again and
    // hands over the current one.
    if (!free)
    {
        keyboard->setScale(root, type, QXVScaleControlsComponentBase::getScaleMask(type));
        keyboard->setDegrees({0, 1, 2, 3, 4, 5, 6});
    }
}

void QXVSarnetFlangerView::updateBypassState()
{
    QXVEffectPanelBase::updateBypassState();
    // While bypassed, the states set below are left alone. They are worked out again by the next
    // call that finds the effect active.
    if (bypassed)
    {
        repaint();
        return;
    }
    const bool free = isFreeMode();
    // The mode icon turns with the toggle whichever road changed it (a load writes it without a click).
    if (auto* modeStyle = scaleModeButton->style.get())
    {
        const float angle = free ? scaleModeButton->iconRotationOn : scaleModeButton->iconRotationOff;
        if (modeStyle->icon.rotation != angle)
        {
            modeStyle->icon.rotation = angle;
            scaleModeButton->repaint();
        }
    }
    for (juce::Component* c : {static_cast<juce::Component*>(scaleControls.get()),
                               static_cast<juce::Component*>(noteRateKnob.get()),
                               static_cast<juce::Component*>(scaleLinkButton.get()),
                               static_cast<juce::Component*>(&scaleControls->getRootNoteDropdown()),
                               static_cast<juce::Component*>(&scaleControls->getScaleTypeButton())})
        if (c != nullptr)
            c->setEnabled(!free);
    // The link button covers the lock button's place, so the lock button is hidden.
    if (scaleLinkButton != nullptr)
        scaleControls->getScaleLockButton().setVisible(false);
    // A missing ScaleType reads as 0 and keeps the dropdown visible. When it is hidden,
    // paintOverChildren writes "Off" in its place.
    if (node != nullptr)
        voicingDropdown->setVisible(readOwnInt(ownScaleTypeKey, 0) >= 0);
    // Frequency and pitch share one position in resized, so exactly one of them may be visible.
    // Tune belongs to frequency and follows it.
    frequencyKnob->setVisible(free);
    tuneButton->setVisible(free);
    pitchKnob->setVisible(!free);
    const bool several = static_cast<int>(voicesReadout->getSlider().getValue()) >= 2;
    stereoKnob->setEnabled(several);
    spanKnob->setEnabled(several);
    // paintOverChildren depends on the mode and on the voicing dropdown's visibility, both of
    // which may have changed.
    repaint();
}

// Does not look at which message came. It takes the link state from the node again, rebinds the
// scale controls to match and refreshes the panel and keyboard.
void QXVSarnetFlangerView::handleMessage(const QXVMessage*)
{
    if (scaleLinkButton != nullptr && node != nullptr)
    {
        scaleLinkButton->setToggleState(node->getScaleModeState(), juce::dontSendNotification);
        _attachScaleControls();
        updateBypassState();
    }
    _updateKeyboard();
}

// The area dimmed in free mode, x 560 to 736 and y 227 to 390, with only the bottom corners
// rounded. Its top edge is where the mode button ends (203 + 24), so that button stays undimmed.
juce::Path QXVSarnetFlangerView::dimOutline()
{
    juce::Path path;
    path.addRoundedRectangle(560.0f, 227.0f, 176.0f, 163.0f, 7.0f, 7.0f, false, false, true, true);
    return path;
}

void QXVSarnetFlangerView::resized()
{
    QXVEffectPanelBase::resized();
    lfoPanel->setBounds(10, 35, 177, 356);
    // Display and keyboard must keep the same x and width: both lay 128 notes over their own
    // width, here (457 - 14) / 128 or about 3.46 pixels a note, and the marks line up with the
    // keys only if these agree.
    display->setBounds(196, 36, 457, 140);
    keyboard->setBounds(196, 175, 457, 19);
    voicesReadout->setBounds(654, 48, 81, 42);
    styleDropdown->setBounds(654, 153, 81, 23);

    // The knobs are only moved here, so their sizes must already be set. For example, a 100 wide
    // knob in a 740 wide view gives fx = 370 - 50 = 320, and the 72 wide tune button starts at 320
    // + 50 - 36 = 334, centred on 370 as well.
    const int fw = frequencyKnob->getWidth();
    const int fx = getWidth() / 2 - fw / 2;
    frequencyKnob->setTopLeftPosition(fx, 242);
    pitchKnob->setTopLeftPosition(fx, 242);
    tuneButton->setBounds(fx + fw / 2 - 36, 361, 72, 18);
    // Stereo and damping each reach 6 pixels into the frequency knob's box. Span and feedback are
    // then centred under them, so they have to be placed afterwards.
    stereoKnob->setTopLeftPosition(fx - stereoKnob->getWidth() + 6, 217);
    spanKnob->setTopLeftPosition(stereoKnob->getX() + stereoKnob->getWidth() / 2 - spanKnob->getWidth() / 2,
                                 291);
    dampingKnob->setTopLeftPosition(fx + fw - 6, 217);
    feedbackKnob->setTopLeftPosition(
        dampingKnob->getX() + dampingKnob->getWidth() / 2 - feedbackKnob->getWidth() / 2, 291);
    scaleModeButton->setBounds(560, 203, 24, 24);
    scaleControls->setBounds(560, 227, 112, 88);
    voicingDropdown->setBounds(673, 269, 62, 20);
    noteRateKnob->setTopLeftPosition(604, 314);
    if (scaleLinkButton != nullptr)
        scaleLinkButton->setBounds(646, 230, 24, 24);
}

// Drawn above the children so that the free mode dimming covers the scale controls, the voicing
// dropdown and its caption.
void QXVSarnetFlangerView::paintOverChildren(juce::Graphics& g)
{
    g.setFont(QXVFonts::inter10());
    const auto area = voicingDropdown->getBounds();
    juce::Colour caption(captionColour);
    if (!voicingDropdown->isVisible())
    {
        g.setColour(juce::Colour(offTextColour));
        g.drawText("Off", area, juce::Justification::centred, true);
        caption = juce::Colour(dimmedCaptionColour);
    }
    g.setColour(caption);
    g.drawText("Voicing", juce::Rectangle<int>(area.getX(), area.getY() - 12, area.getWidth(), 12),
               juce::Justification::centred, true);
    if (isFreeMode())
    {
        g.setColour(juce::Colour(dimColour));
        g.fillPath(dimOutline());
    }
}
