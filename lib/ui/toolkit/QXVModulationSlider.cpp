/*
 * Shows one modulation connection of a parameter as a ring on a rotary slider, adds an inner ring
 * when the depth of that connection is itself modulated, and provides an arrow button that lists
 * the parameter's connected modulators. The slider's own value is only the offset of the current
 * drag: the amounts live in the control's value tree, are read when a drag starts and are written
 * while it runs. Shift decides which of the two amounts a drag changes and which modulator is
 * highlighted. Hover, menu and drag share one highlight state, so whichever of them ends last has
 * to release it.
 */
#include "QXVModulationSlider.h"

#include "constants/QXVHelpTexts.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVNodeStateIds.h"
#include "core/QXVMenus.h"
#include "graph/QXVProcessorNodeBase.h"
#include "managers/modulation/QXVModulationManager.h"
#include "managers/modulation/QXVParameterManager.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVKnobLayers.h"

#include <algorithm>

namespace
{
// Angles run clockwise from twelve o'clock. The track goes from 210 degrees (seven o'clock) over
// the top to 510 (five o'clock), so position 0.5 lands on 3.6652 + 2.6180 = 6.2832, a full turn,
// which is the top.
constexpr float ringStart = 3.6651917f; // 7 pi / 6: the track's start
constexpr float ringSweep = 5.2359877f; // 5 pi / 3: 300 degrees

// Null without a processor; callers treat a null manager as nothing to show or change.
QXVModulationManager* managerOf(QXVProcessorInterface* processor)
{
    return processor != nullptr ? processor->getModulationManager() : nullptr;
}

void postVoid(QXVProcessorInterface* processor, const char* name)
{
    if (auto* bus = processor != nullptr ? processor->getMessageManager() : nullptr)
        bus->postMessage(name, {}, {}, {}, {});
}

juce::String displayNameOfModule(QXVProcessorInterface* processor, int module)
{
    // A module without a node in the graph still gets a name, derived from its number, so menu
    // texts are not left blank.
    auto* graph = processor != nullptr ? processor->getAudioGraphManager() : nullptr;
    if (auto* node = graph != nullptr ? graph->getNode(module) : nullptr)
        return node->getModuleDisplayName();
    return moduleDisplayNameForNumber(module);
}

bool shiftIsDown()
{
    return juce::ModifierKeys::currentModifiers.isShiftDown();
}
} // namespace

QXVModulationSlider::QXVModulationSlider(QXVProcessorInterface* processorInterface,
                                         juce::Component* ownerComponent)
    : QXVValueTreeControlBase(processorInterface), QXVModulationHighlightState::Listener(processorInterface),
      owner(ownerComponent), processor(processorInterface)
{
    setName("ModSlider");
    setComponentID("ModSlider");
    setSliderStyle(juce::Slider::RotaryVerticalDrag);
    setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    // The value is a drag offset, not an amount. Amounts span -1 to 1, so an offset of up to 2
    // either way lets one drag go from one end to the other. The symmetric skew of 0.5 makes
    // movement near the centre finer: halfway from the centre to an end gives 0.5 rather than 1.
    setNormalisableRange(juce::NormalisableRange<double>(-2.0, 2.0, 0.0, 0.5, true));
    setDoubleClickReturnValue(true, 0.0);
    setValue(0.0, juce::dontSendNotification);
}

QXVModulationSlider::~QXVModulationSlider()
{
    // The slider can go away while its menu is still open; the highlight taken for the menu must
    // not outlive it.
    forgetOpenMenu();
}

void QXVModulationSlider::forgetOpenMenu()
{
    // Makes a second call harmless: the menu's callback and the destructor both come here, and
    // only the first call after a menu was opened releases the highlight.
    if (!menuOpen)
        return;
    menuOpen = false;
    if (auto* modulation = managerOf(processor))
        modulation->getHighlightState().unhighlightModulator(openMenuHighlight);
}

// Looked up afresh on each call instead of being kept, so the result can be null and callers check
// it.
QXVParameter* QXVModulationSlider::parameter() const
{
    auto* parameters = processor != nullptr ? processor->getParameterManager() : nullptr;
    return parameters != nullptr ? parameters->getParameter(parameterIndex) : nullptr;
}

bool QXVModulationSlider::hasDepthModulation() const
{
    const auto* p = parameter();
    return p != nullptr && modulator >= 0 && QXVKnobModulation::hasDepthModulation(processor, *p, modulator);
}

int QXVModulationSlider::depthModulator() const
{
    // -1 stands for no depth modulator; the menu code relies on that when it looks for a quick
    // view.
    const auto* p = parameter();
    return p != nullptr && modulator >= 0 ? QXVKnobModulation::depthModulatorOf(processor, *p, modulator)
                                          : -1;
}

int QXVModulationSlider::displayedModulator() const
{
    auto* modulation = managerOf(processor);
    return modulation != nullptr ? modulation->getHighlightState().getPreferredModulator() : -1;
}

int QXVModulationSlider::modulatorToHighlight() const
{
    // The modulator of the ring that a drag would change: the depth source if there is one, the
    // slider's own modulator while shift is held. If the own modulator is already on display it
    // stays, so hovering does not take the display away from it.
    if (!hasDepthModulation() || shiftHeld || modulator == displayedModulator())
        return modulator;
    return depthModulator();
}

bool QXVModulationSlider::canAddDepthModulation(int candidate) const
{
    const auto* p = parameter();
    auto* graph = processor != nullptr ? processor->getAudioGraphManager() : nullptr;
    // Modulator numbers run from 0 to 46, and modulator k is module k + 3: candidate 5 is module
    // 8.
    if (p == nullptr || graph == nullptr || candidate < 0 || candidate > 46)
        return false;
    // A connection takes one depth source at most, its own modulator cannot be that source, and
    // neither can the module that owns the target parameter.
    if (candidate == modulator || hasDepthModulation() || candidate + 3 == p->getModuleNumber())
        return false;
    // Of the modules that share a processor group, only the one currently selected in the group
    // can be a source; modules outside a group are not restricted.
    const int group = graph->getNodeProcessorGroup(candidate + 3);
    if (group >= 0 && group != QXVAudioGraphManagerInterface::noProcessorGroup)
        return graph->getSelectedModuleOfGroup(group) == candidate + 3;
    return true;
}

juce::String QXVModulationSlider::moduleName(int k) const
{
    return displayNameOfModule(processor, k + 3);
}

void QXVModulationSlider::drawModulationRing(juce::Graphics& g, juce::Rectangle<float> area, float position,
                                             float thickness, bool bipolar, juce::Colour trackColour,
                                             juce::Colour arcColour, juce::Colour tickColour)
{
    const juce::PathStrokeType stroke(thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    const auto centre = area.getCentre();
    const float rx = area.getWidth() * 0.5f, ry = area.getHeight() * 0.5f;

    // The track doubles as the clip shape for the tick further down, so it is kept after being
    // stroked.
    juce::Path track;
    track.addCentredArc(centre.x, centre.y, rx, ry, 0.0f, ringStart, ringStart + ringSweep, true);
    g.setColour(trackColour);
    g.strokePath(track, stroke);

    const float valueAngle = position * ringSweep + ringStart;
    // A bipolar arc starts at the mirror image of the value, a unipolar one at the top. An amount
    // of 0.5 is position 0.75: the arc ends at 7.592 and starts at 4.974 if bipolar, or at 6.283
    // if unipolar.
    const float from = bipolar ? (1.0f - position) * ringSweep + ringStart : 6.2831855f;
    // At amount 0 both angles meet at the top, and there is no arc to stroke.
    if (std::abs(valueAngle - from) > 1.0e-4f)
    {
        juce::Path arc;
        arc.addCentredArc(centre.x, centre.y, rx, ry, 0.0f, from, valueAngle, true);
        g.setColour(arcColour);
        g.strokePath(arc, stroke);
    }

    juce::Path outline;
    stroke.createStrokedPath(outline, track);
    // The tick is a line from the centre that reaches well past the ring. Clipping to the stroked
    // track leaves only the piece crossing the ring, whatever the thickness; the saved state
    // removes the clip again on return.
    const juce::Graphics::ScopedSaveState saved(g);
    g.reduceClipRegion(outline);
    juce::Path tick;
    const juce::Line<float> line(centre,
                                 centre + juce::Point<float>(std::sin(valueAngle) * area.getWidth(),
                                                             -std::cos(valueAngle) * area.getWidth()));
    tick.addLineSegment(line, 1.0f);
    g.setColour(tickColour);
    g.fillPath(tick);
}

void QXVModulationSlider::paint(juce::Graphics& g)
{
    auto* modulation = managerOf(processor);
    if (modulation == nullptr || modulator < 0)
        return;
    const bool depth = hasDepthModulation();
    // The ring thickness is 30 percent of the width, or 18 percent when a second ring has to fit
    // inside. The ring that a drag would not change is drawn thinner: the outer one normally, the
    // inner one while shift is held.
    float e = static_cast<float>(getWidth()) * 0.3f;
    float d = 1.0f, c = 1.0f;
    if (depth)
    {
        e *= 0.6f;
        if (shiftHeld)
            c = 0.65f;
        else
            d = 0.6f;
    }
    const int displayed = displayedModulator();
    // Remembered so that modulationHighlightChanged can tell whether the state that was last
    // painted is out of date.
    highlighted = modulator == displayed;
    const bool bipolar = modulation->getModBiPolar(parameterIndex, modulator);

    const auto main = modulation->getModulationColours(parameterIndex, modulator);
    const auto w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    // Insetting by half of e keeps a stroke of full thickness e inside the bounds. The amount of
    // -1 to 1 becomes a position of 0 to 1: -0.5 gives 0.25.
    drawModulationRing(g, {e / 2.0f, e / 2.0f, w - e, h - e},
                       (modulation->getModAmount(parameterIndex, modulator) + 1.0f) * 0.5f, d * e, bipolar,
                       main.second, main.first,
                       juce::Colour(modulator == displayed ? 0xfff2f2f5 : 0xffa6aec0));
    if (depth)
    {
        const int depthSource = depthModulator();
        const auto pair = modulation->getModulationColoursFor(parameterIndex, modulator, depthSource);
        // Leaves a gap between the rings. At width 40, e is 7.2, so the outer ring reaches at most
        // 7.2 pixels in. Here i is 6.48 and j is 8.64, which puts the inner ring's outer edge at
        // 8.64 when it has full thickness.
        const float i = 0.9f * e, j = 1.2f * e;
        drawModulationRing(g, {i / 2.0f + j, i / 2.0f + j, w - i - 2.0f * j, h - i - 2.0f * j},
                           (modulation->getDepthModRange(parameterIndex, modulator) + 1.0f) * 0.5f, c * i,
                           bipolar, pair.second, pair.first,
                           juce::Colour(depthSource == displayed ? 0xfff2f2f5 : 0xffa6aec0));
    }
}

juce::PopupMenu QXVModulationSlider::buildMenu()
{
    juce::PopupMenu menu;
    auto* modulation = managerOf(processor);
    if (modulation == nullptr)
        return menu;
    // The number passed to getModulationPropertyId picks the property of this connection: 0 is the
    // amount, 1 the bypass, 2 the polarity and 4 the depth range.
    const auto biPolarId =
        parameter() != nullptr ? parameter()->getModulationPropertyId(2, modulator) : juce::Identifier();
    const auto bypassId =
        parameter() != nullptr ? parameter()->getModulationPropertyId(1, modulator) : juce::Identifier();
    const auto tree = resolveTree(getTreeIds().isEmpty() ? -1 : getTreeIds().getFirst());
    const bool bipolar =
        tree.isValid() && biPolarId.isValid() && static_cast<bool>(tree.getProperty(biPolarId, false));
    const bool bypassed =
        tree.isValid() && bypassId.isValid() && static_cast<bool>(tree.getProperty(bypassId, false));

    // The item offers the opposite of the current state and carries the id of the state to set, so
    // applyMenuResult need not read the state again.
    menu.addItem(bipolar ? setUnipolarId : setBipolarId, bipolar ? "Set unipolar" : "Set bipolar");
    menu.addItem(bypassed ? setActiveId : setBypassedId, bypassed ? "Set active" : "Set bypassed");
    menu.addSeparator();
    if (modulation->isModMatrixAvailable())
    {
        menu.addItem(viewInModMatrixId, "View in Mod Matrix");
        menu.addSeparator();
    }
    menu.addItem(removeId, "Remove: " + moduleName(modulator));
    const int depthSource = depthModulator();
    if (hasDepthModulation())
    {
        const auto* p = parameter();
        auto* graph = processor->getAudioGraphManager();
        // Depth connections enter the parameter's module on a block of channels after the direct
        // ones. For modulator 2 the channel is the parameter's first modulation channel +
        // numModulationSources + 2.
        const int module = graph != nullptr && p != nullptr
                               ? graph->getInputSource(p->getModuleNumber(),
                                                       p->getModInputChannel() +
                                                           QXVParameter::numModulationSources + modulator)
                               : -1;
        menu.addItem(removeDepthId, "Remove Depth Mod: " + displayNameOfModule(processor, module));
    }
    else
    {
        juce::PopupMenu add;
        for (int i = 0; i < QXVParameter::numModulationSources; ++i)
            if (canAddDepthModulation(i))
                add.addItem(firstAddDepthId + i, moduleName(i));
        menu.addSubMenu("Add depth mod", add);
    }
    const auto& quickViews = modulation->getQuickViewState().quickViewModulators;
    // Rejects -1, so a connection without a depth source gets no item for a depth panel.
    const auto hasQuickView = [&quickViews](int k)
    { return k >= 0 && std::find(quickViews.begin(), quickViews.end(), k) != quickViews.end(); };
    if (hasQuickView(modulator) || hasQuickView(depthSource))
    {
        menu.addSeparator();
        if (hasQuickView(modulator))
            menu.addItem(showModulatorPanelId, "Show modulator panel");
        if (hasQuickView(depthSource))
            menu.addItem(showDepthPanelId, "Show depth mod panel");
    }
    return menu;
}

void QXVModulationSlider::applyMenuResult(int id)
{
    auto* modulation = managerOf(processor);
    const auto* p = parameter();
    // Id 0 is a menu closed without a choice.
    if (modulation == nullptr || p == nullptr || id == 0)
        return;
    // Read before the switch, because removing the depth modulation needs to name its source.
    const int depthSource = depthModulator();
    switch (id)
    {
    case setBipolarId:
    case setUnipolarId:
        // Written straight to the tree without an undo manager. An unresolved tree or an invalid
        // property leaves the state as it was.
        if (const auto property = p->getModulationPropertyId(2, modulator); property.isValid())
            if (auto tree = resolveTree(getTreeIds().isEmpty() ? -1 : getTreeIds().getFirst());
                tree.isValid())
                tree.setProperty(property, id == setBipolarId, nullptr);
        repaint();
        break;
    case setBypassedId:
    case setActiveId:
        if (const auto property = p->getModulationPropertyId(1, modulator); property.isValid())
            if (auto tree = resolveTree(getTreeIds().isEmpty() ? -1 : getTreeIds().getFirst());
                tree.isValid())
                tree.setProperty(property, id == setBypassedId, nullptr);
        modulation->sendConnectionBypassChangedMessage(parameterIndex, modulator);
        repaint();
        break;
    case viewInModMatrixId:
        // The owner is only known as a component. If it is a knob container, its parameter is
        // selected before the matrix is asked to open; with another owner the matrix opens without
        // that selection.
        if (auto* container = dynamic_cast<QXVKnobContainer*>(owner))
            container->selectParameterInModMatrix();
        postVoid(processor, QXVMessageNames::OPEN_MOD_MATRIX);
        break;
    case removeId:
        modulation->removeModulation(parameterIndex, modulator);
        break;
    case removeDepthId:
        modulation->removeDepthModulation(parameterIndex, depthSource, modulator);
        repaint();
        break;
    case showModulatorPanelId:
    case showDepthPanelId:
    {
        const int m = id == showModulatorPanelId ? modulator : depthSource;
        auto* graph = processor->getAudioGraphManager();
        // The panel is requested only if the modulator's module still has a node, since the menu
        // may have been open for a while.
        if (m >= 0 && graph != nullptr && graph->getNode(m + 3) != nullptr)
        {
            modulation->getHighlightState().setHighlightedModulator(m);
            if (auto* bus = processor->getMessageManager())
                bus->postMessage(QXVMessageNames::SHOW_MODULATOR_QUICK_VIEW, m, 1, {}, {});
        }
        break;
    }
    default:
        // The items of the depth submenu use a run of ids, one for each source: firstAddDepthId +
        // 4 adds modulator 4.
        if (id >= firstAddDepthId && id < firstAddDepthId + QXVParameter::numModulationSources)
            modulation->addDepthModulation(parameterIndex, id - firstAddDepthId, modulator, true, true);
        break;
    }
}

void QXVModulationSlider::showMenu(juce::Point<int> position)
{
    auto* modulation = managerOf(processor);
    if (modulation == nullptr)
        return;
    // Set before the menu appears, so that the mouseExit caused by moving onto the menu leaves the
    // highlight alone.
    menuOpen = true;
    const int highlight = modulatorToHighlight();
    // Kept because the chosen action can change what modulatorToHighlight returns, for example by
    // removing the depth source. Closing the menu has to release the modulator that was
    // highlighted when it opened.
    openMenuHighlight = highlight;
    modulation->getHighlightState().setHighlightedModulator(highlight);
    const auto menu = buildMenu();
    QXVMenus::showAsyncAt(menu, juce::PopupMenu::Options(), *this, position,
                          [this](int id)
                          {
                              applyMenuResult(id);
                              forgetOpenMenu();
                          });
}

void QXVModulationSlider::mouseDown(const juce::MouseEvent& e)
{
    const auto& mods = e.mods;
    auto* modulation = managerOf(processor);
    if (mods.isRightButtonDown() && !mods.isAltDown())
    {
        showMenu(e.getPosition());
        return;
    }
    // With the mod matrix available, a ctrl press is not passed to the base slider, so it starts
    // no drag.
    if (mods.isCtrlDown() && modulation != nullptr && modulation->isModMatrixAvailable())
        return;
    // Shift and alt together flip the polarity of the connection instead of starting a drag.
    if (mods.isShiftDown() && mods.isAltDown() && !mods.isRightButtonDown())
    {
        if (modulation != nullptr)
            modulation->setModBiPolar(parameterIndex, modulator,
                                      !modulation->getModBiPolar(parameterIndex, modulator));
        repaint();
        return;
    }
    juce::Slider::mouseDown(e);
}

void QXVModulationSlider::mouseDoubleClick(const juce::MouseEvent& e)
{
    const auto& mods = e.mods;
    if (mods.isRightButtonDown())
        return;
    // Alt alone removes the connection. A double click without modifiers sets both the amount and
    // the depth range to 0 but keeps the connection; other combinations do nothing.
    if (mods.isAltDown() && !mods.isShiftDown() && !mods.isCtrlDown())
    {
        if (auto* modulation = managerOf(processor))
            modulation->removeModulation(parameterIndex, modulator);
        return;
    }
    if (mods.isAltDown() || mods.isShiftDown() || mods.isCtrlDown())
        return;
    const auto* p = parameter();
    auto tree = resolveTree(getTreeIds().isEmpty() ? -1 : getTreeIds().getFirst());
    if (p == nullptr || !tree.isValid())
        return;
    if (const auto amount = p->getModulationPropertyId(0, modulator); amount.isValid())
        tree.setProperty(amount, 0.0, nullptr);
    if (const auto range = p->getModulationPropertyId(4, modulator); range.isValid())
        tree.setProperty(range, 0.0, nullptr);
}

void QXVModulationSlider::mouseEnter(const juce::MouseEvent& e)
{
    if (isEnabled())
        setMouseCursor(juce::MouseCursor::UpDownResizeCursor);
    // Sampled here because modifierKeysChanged ignores key changes made while the mouse is
    // elsewhere. It has to precede the highlight call, which depends on it.
    shiftHeld = shiftIsDown();
    if (auto* modulation = managerOf(processor))
        modulation->getHighlightState().setHighlightedModulator(modulatorToHighlight());
    const auto& texts = QXVHelpTexts::modulationControls();
    // Chosen on every entry, since depth modulation can be added or removed during the slider's
    // life.
    setTooltip(hasDepthModulation() ? texts.depthModulationSlider : texts.modulationSlider);
    juce::Slider::mouseEnter(e);
}

void QXVModulationSlider::mouseExit(const juce::MouseEvent& e)
{
    if (isEnabled())
        setMouseCursor(juce::MouseCursor::ParentCursor);
    if (!menuOpen)
        if (auto* modulation = managerOf(processor))
            modulation->getHighlightState().unhighlightModulator(modulatorToHighlight());
    juce::Slider::mouseExit(e);
}

void QXVModulationSlider::modifierKeysChanged(const juce::ModifierKeys& modifiers)
{
    // A drag may leave the slider's bounds and must still follow the shift key.
    if (!isMouseOver() && !dragging)
        return;
    if (modifiers.isShiftDown() == shiftHeld)
        return;
    shiftHeld = modifiers.isShiftDown();
    // Does not use modulatorToHighlight, which keeps the own modulator while that one is on
    // display. After shift had brought it up, releasing shift would then never return to the depth
    // source.
    if (auto* modulation = managerOf(processor))
        modulation->getHighlightState().setHighlightedModulator(
            !shiftHeld && hasDepthModulation() ? depthModulator() : modulator);
    repaint();
}

void QXVModulationSlider::startedDragging()
{
    // Each drag starts from offset 0; both stored amounts are captured because shift can switch
    // between them during the drag.
    setValue(0.0, juce::dontSendNotification);
    dragStartValue = static_cast<float>(getValue());
    const auto* p = parameter();
    auto tree = resolveTree(getTreeIds().isEmpty() ? -1 : getTreeIds().getFirst());
    amountAtDragStart = depthAtDragStart = 0.0f;
    if (p != nullptr && tree.isValid())
    {
        amountAtDragStart = static_cast<float>(
            static_cast<double>(tree.getProperty(p->getModulationPropertyId(0, modulator), 0.0)));
        depthAtDragStart = static_cast<float>(
            static_cast<double>(tree.getProperty(p->getModulationPropertyId(4, modulator), 0.0)));
    }
    // Set last, once the start values are in place: valueChanged writes to the tree only while
    // this is true.
    dragging = true;
}

void QXVModulationSlider::valueChanged()
{
    if (!dragging)
        return;
    const auto* p = parameter();
    auto tree = resolveTree(getTreeIds().isEmpty() ? -1 : getTreeIds().getFirst());
    if (p == nullptr || !tree.isValid())
        return;
    // The offset is added to the amount at drag start, not to the last one written, and the sum is
    // clamped: a start of 0.3 with an offset of 0.9 gives 1. Pressing shift during a drag applies
    // the whole offset to the other amount, and the first keeps the value last written.
    const float delta = static_cast<float>(getValue()) - dragStartValue;
    if (hasDepthModulation() && !shiftIsDown())
        tree.setProperty(p->getModulationPropertyId(4, modulator),
                         static_cast<double>(juce::jlimit(-1.0f, 1.0f, depthAtDragStart + delta)), nullptr);
    else
        tree.setProperty(p->getModulationPropertyId(0, modulator),
                         static_cast<double>(juce::jlimit(-1.0f, 1.0f, amountAtDragStart + delta)), nullptr);
    repaint();
}

void QXVModulationSlider::stoppedDragging()
{
    setValue(0.0, juce::dontSendNotification);
    dragging = false;
    // If the drag ended outside the slider, the highlight is released here. The shift flag is
    // cleared only afterwards, because modulatorToHighlight reads it to name the modulator to
    // release.
    if (!isMouseOver())
    {
        if (auto* modulation = managerOf(processor))
            modulation->getHighlightState().unhighlightModulator(modulatorToHighlight());
        shiftHeld = false;
    }
}

bool QXVModulationSlider::isInterestedInDragSource(const SourceDetails& details)
{
    const auto& description = details.description;
    // The description must be an array of the text "modulation source" and a modulator number. The
    // size is tested first, so neither element is read from a shorter array.
    return description.isArray() && description.size() >= 2 &&
           description[0].toString() == "modulation source" &&
           canAddDepthModulation(static_cast<int>(description[1]));
}

void QXVModulationSlider::itemDropped(const SourceDetails& details)
{
    // Tested again at the drop, as a depth source may have been connected since the drag began.
    if (!isInterestedInDragSource(details))
        return;
    if (auto* modulation = managerOf(processor))
        modulation->addDepthModulation(parameterIndex, static_cast<int>(details.description[1]), modulator,
                                       true, true);
}

void QXVModulationSlider::modulationHighlightChanged()
{
    // Without the test for -1, a slider with no modulator would count as highlighted whenever no
    // modulator is displayed, which is also -1.
    const bool now = modulator != -1 && modulator == displayedModulator();
    if (now != highlighted)
    {
        highlighted = now;
        repaint();
    }
}

//==============================================================================
QXVModulationAssignmentDropdown::QXVModulationAssignmentDropdown(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface)
{
    setTooltip(QXVHelpTexts::modulationControls().viewModulationConnections);
}

QXVModulationAssignmentDropdown::~QXVModulationAssignmentDropdown() = default;

void QXVModulationAssignmentDropdown::resized()
{
    // The margin is a sixth of the width. At 12 by 12 it is 2, and the arrow has corners at (2,
    // 2), (10, 2) and (6, 8), rounded by 1.6. The limits at 0 keep a tiny component from giving
    // negative sizes.
    const float b = static_cast<float>(getWidth()) / 6.0f;
    const float tw = juce::jmax(static_cast<float>(getWidth()) - 2.0f * b, 0.0f);
    const float th = juce::jmax(static_cast<float>(getHeight()) - 2.0f * b, 0.0f);
    juce::Path triangle;
    triangle.addTriangle(b, b, b + tw, b, b + tw / 2.0f, b + th - 2.0f);
    arrowPath = triangle.createPathWithRoundedCorners(tw / 5.0f);
    arrowPath.setUsingNonZeroWinding(true);
}

void QXVModulationAssignmentDropdown::paint(juce::Graphics& g)
{
    auto colour = juce::Colour(isMouseOver() && isEnabled() ? 0xff4e5765 : 0xffa6aec0);
    // Disabled, the arrow keeps its normal colour at about 75 percent opacity (191 of 255) and
    // does not react to the mouse.
    if (!isEnabled())
        colour = colour.withAlpha(static_cast<juce::uint8>(0xbf));
    g.setColour(colour);
    g.fillPath(arrowPath);
}

juce::PopupMenu QXVModulationAssignmentDropdown::buildMenu()
{
    juce::PopupMenu menu;
    auto* modulation = managerOf(processorInterface);
    if (modulation == nullptr)
        return menu;
    const int selected = modulation->getHighlightState().getSelectedModulator();
    // Ids are the modulator number plus 1, because a menu returns 0 when it is dismissed:
    // modulator 0 has id 1. The selected modulator is ticked.
    for (int k : modulation->getConnectedModulators(parameterIndex))
        menu.addItem(k + 1, displayNameOfModule(processorInterface, k + 3), true, k == selected);
    if (modulation->isModMatrixAvailable())
    {
        menu.addSeparator();
        menu.addItem(viewInModMatrixId, "View in Mod Matrix");
    }
    return menu;
}

void QXVModulationAssignmentDropdown::applyMenuResult(int id)
{
    auto* modulation = managerOf(processorInterface);
    if (modulation == nullptr)
        return;
    // Tested before the general case, since this id is also above 0 and would otherwise be taken
    // for a modulator.
    if (id == viewInModMatrixId)
    {
        if (onViewInModMatrix)
            onViewInModMatrix();
        postVoid(processorInterface, QXVMessageNames::OPEN_MOD_MATRIX);
    }
    else if (id > 0)
    {
        modulation->getHighlightState().setSelectedModulator(id - 1);
        modulation->getQuickViewState().showModulatorQuickView(parameterIndex, id - 1);
    }
    // Reached after a dismissed menu as well, so the arrow's hover colour is brought up to date
    // once the menu has closed.
    repaint();
}

void QXVModulationAssignmentDropdown::mouseDown(const juce::MouseEvent&)
{
    const auto menu = buildMenu();
    QXVMenus::showAsync(menu, juce::PopupMenu::Options().withTargetComponent(this), this,
                        [this](int id) { applyMenuResult(id); });
}
