/*
 * Shows the processor groups of bank 0 as a column of draggable rows and turns clicks, bypass
 * toggles and finished drags into messages and graph edits. A row click changes no selection
 * itself: it posts a message, and the panel marks the row when that message reaches handleMessage,
 * so a selection made elsewhere takes the same path. Edits to a group or to the bank's routing run
 * between a fade-out and a fade-in of the output. After a graph rebuild the rows take their order,
 * enabled state and bypass display from the graph again. The container base runs the drag gesture
 * and calls applyOrder or copySlotOnto when it ends.
 */
#include "ui/rack/QXVDraggableEffectChainPanel.h"
#include "ui/toolkit/QXVLooks.h"
#include "ui/toolkit/QXVShadowCover.h"

#include "constants/QXVEffectHelpTexts.h"
#include "constants/QXVFonts.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVNodeStateIds.h"
#include "constants/QXVOptionLists.h"
#include "constants/QXVPalette.h"
#include "graph/QXVProcessorGroup.h"
#include "managers/analytics/QXVAnalyticsManager.h"
#include "services/QXVProcessorInterface.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVControlFactories.h"

#include <QXVBinaryData.h>

#include <algorithm>

namespace
{
// The selected node type that counts as "no effect"; handleMessage ties a slot's bypass to it.
constexpr int emptyNodeType = 2;

// Sends one integer under the given name. Without a processor or a message manager nothing is
// sent, so callers need no check of their own.
void post(QXVProcessorInterface* processor, const char* name, int value)
{
    if (processor == nullptr)
        return;
    if (auto* bus = processor->getMessageManager())
        bus->postMessage(name, value, {}, {}, {});
}

// Runs the change between the output's fade-out and its fade-in.
template <typename Change> void inFade(QXVProcessorInterface* processor, Change&& change)
{
    if (processor != nullptr)
        processor->fadeOutOutput();
    // The change runs even without a processor; only the fades are dropped then. A return inside
    // the passed lambda leaves just the lambda, so the fade-in still follows.
    change();
    if (processor != nullptr)
        processor->fadeInOutput();
}
} // namespace

//==============================================================================
QXVDraggableEffectChainSlot::QXVDraggableEffectChainSlot(QXVProcessorInterface* processorInterface,
                                                         QXVDraggableEffectChainPanel* panel)
    : QXVDraggableSlot(processorInterface, panel),
      gripIcon(QXVBinaryData::fx_slot_drag_handle_svg,
               static_cast<size_t>(QXVBinaryData::fx_slot_drag_handle_svgSize)),
      graphManager(processorInterface != nullptr ? processorInterface->getAudioGraphManager() : nullptr)
{
    setRepaintsOnMouseActivity(true);
    getShadow().setStyle(QXVShadowLook::ElevationBlack2);
    getShadow().setDrawingEnabled(true, true);

    // FlatSVG with the quarter-turned power ring; on while the slot is bypassed.
    powerButton = createIconButton(processorInterface);
    // A click must not flip the button by itself: its state mirrors the group's bypass and is set
    // from the group once that has changed.
    powerButton->setClickingTogglesState(false);
    powerButton->setTooltip(QXVEffectHelpTexts::effectRack().effectBypass);
    addAndMakeVisible(*powerButton);

    selectorButton = std::make_unique<QXVButton>(processorInterface);
    selectorButton->setStyle(QXVButtonLook::FlatSVG);
    setButtonIcon(*selectorButton, QXVBinaryData::Effect_Select_Icon_svg,
                  static_cast<size_t>(QXVBinaryData::Effect_Select_Icon_svgSize));
    auto& style = *selectorButton->style;
    style.colourOff = QXVPalette::grey4;
    style.colourOffOver = QXVPalette::grey2;
    style.colourOn = QXVPalette::grey4;
    style.colourOnOver = QXVPalette::grey2;
    selectorButton->setClickingTogglesState(false);
    selectorButton->setTooltip(QXVEffectHelpTexts::effectRack().openEffectSelector);
    addAndMakeVisible(*selectorButton);

    // Paired with the removal in the destructor, so that the graph manager does not keep a
    // listener that is gone.
    if (graphManager != nullptr)
        graphManager->addGraphListener(this);
    // A row is drawn again only when it changes (hover, selection, its effect).
    QXVComponent::setCachedImageEnabled(*this, true);
}

QXVDraggableEffectChainSlot::~QXVDraggableEffectChainSlot()
{
    if (graphManager != nullptr)
        graphManager->removeGraphListener(this);
    powerButton.reset();
    selectorButton.reset();
}

void QXVDraggableEffectChainSlot::setProcessorGroupID(int id)
{
    processorGroupID = id;
    processorGroup = graphManager != nullptr ? graphManager->getProcessorGroup(id) : nullptr;
    // The handlers read processorGroup at the click, not now, so a row whose group was not found
    // simply ignores clicks.
    powerButton->onClick = [this] { toggleBypass(); };
    selectorButton->onClick = [this]
    {
        if (processorGroup != nullptr)
            post(processorInterface, QXVMessageNames::SHOW_PROCESSOR_GROUP_SELECTOR, processorGroup->id);
    };
    // Takes over the new group's bypass state at once instead of waiting for the next rebuild.
    graphRebuilt();
}

void QXVDraggableEffectChainSlot::toggleBypass()
{
    if (processorGroup == nullptr)
        return;
    // The new state is derived from the group, not from the button, so a button that lags behind
    // cannot invert the result.
    inFade(processorInterface, [this] { processorGroup->setBypassed(!processorGroup->isBypassed()); });
    // The button mirrors the group at once, not only after the next rebuild.
    graphRebuilt();
}

void QXVDraggableEffectChainSlot::setBypassedInFade(bool bypassed)
{
    if (processorGroup == nullptr)
        return;
    // Set before the comparison, because the group may already hold the value while the button
    // still shows the old one.
    powerButton->setToggleState(bypassed, juce::dontSendNotification);
    // A fade is audible, so none is run when the group already has the requested state.
    if (processorGroup->isBypassed() != bypassed)
        inFade(processorInterface, [&] { processorGroup->setBypassed(bypassed); });
    graphRebuilt();
}

void QXVDraggableEffectChainSlot::graphRebuilt()
{
    if (processorGroup == nullptr)
        return;
    // No notification is sent: a notified change would count as a click, run toggleBypass and flip
    // the group again.
    powerButton->setToggleState(processorGroup->isBypassed(), juce::dontSendNotification);
    // The row is drawn from a cached image, and its content colour depends on the button's state,
    // so it has to be redrawn explicitly.
    repaint();
}

void QXVDraggableEffectChainSlot::_refreshEffectIcon()
{
    if (processorGroup == nullptr)
        return;
    const int type = processorGroup->getSelectedNodeType();
    // shownEffectType starts at -1, so the first call with a real type loads the icon; later calls
    // return here until the type changes. That keeps the call in paint cheap.
    if (type == shownEffectType)
        return;
    effectIcon.setEffectIcon(type, false);
    shownEffectType = type;
}

void QXVDraggableEffectChainSlot::mouseDown(const juce::MouseEvent&)
{
    if (!isEnabled() || processorGroup == nullptr)
        return;
    post(processorInterface, QXVMessageNames::SHOW_PROCESSOR_GROUP, processorGroup->id);
    // Brings shownEffectType up to date before it serves as an index below; the row may not have
    // been painted since its effect changed.
    _refreshEffectIcon();
    const auto& classNames = QXVOptionLists::nodeClassNames();
    // The type can still be -1 or lie beyond the list of names; the view has been requested by
    // then, and only the analytics event is left out.
    if (shownEffectType < 0 || shownEffectType >= classNames.size())
        return;
    const auto className = classNames[shownEffectType];
    if (className.contains("StereoSend"))
        return;
    // Keeps what follows the first "QXV" and removes "Node": a class called QXVDelayNode would be
    // reported as "Delay".
    const auto name = className.fromFirstOccurrenceOf("QXV", false, false).replace("Node", "");
    if (auto* analytics = processorInterface != nullptr ? processorInterface->getAnalyticsManager() : nullptr)
    {
        nlohmann::json properties = nlohmann::json::object();
        properties["name"] = name.toStdString();
        analytics->trackInterfaceEvent("panel_opened", properties);
        analytics->postEvent("panel_opened", properties);
    }
}

bool QXVDraggableEffectChainSlot::_isHoveredAndEnabled() const
{
    // The false leaves child components out, so with the pointer on the power or selector button
    // the row does not count as hovered and its grip is hidden.
    return isMouseOver(false) && isEnabled();
}

juce::Colour QXVDraggableEffectChainSlot::getContentColour() const
{
    // A bypassed row keeps the dim grey even while selected; its violet frame alone then shows the
    // selection.
    return isSelected && !powerButton->getToggleState() ? QXVPalette::grey2 : QXVPalette::grey4;
}

juce::String QXVDraggableEffectChainSlot::getShownName() const
{
    if (processorGroup == nullptr)
        return {};
    const auto name = moduleDisplayNameForNumber(processorGroup->getSelectedNodeModuleNumber());
    // Cuts at the last space: "Delay B" becomes "Delay" and "Tape Delay B" becomes "Tape Delay". A
    // name without a space is kept whole.
    return name.containsChar(' ') ? name.upToLastOccurrenceOf(" ", false, false) : name;
}

void QXVDraggableEffectChainSlot::paint(juce::Graphics& g)
{
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    g.setColour(QXVPalette::grey10);
    g.fillPath(outline);

    const bool hovered = _isHoveredAndEnabled();
    // The frame's colour has a fixed priority: copy target first, then selection, then the grey
    // gradient, which is the only one that brightens on hover.
    if (isCopyTarget)
        g.setColour(QXVPalette::grey2);
    else if (isSelected)
        g.setColour(QXVPalette::violet2);
    else
    {
        const auto top = hovered ? QXVPalette::grey5.brighter(0.4f) : QXVPalette::grey5;
        const auto bottom = hovered ? QXVPalette::grey7.brighter(0.4f) : QXVPalette::grey7;
        g.setGradientFill(juce::ColourGradient(top, 0.0f, 0.0f, bottom, 0.0f, h, false));
    }
    g.strokePath(outline, juce::PathStrokeType(1.0f));

    // A row without a group shows just its filled frame.
    if (processorGroup == nullptr)
        return;

    // graphRebuilt only asks for a repaint, so this is where the icon catches up with a newly
    // selected effect.
    _refreshEffectIcon();
    const auto colour = getContentColour();
    if (effectIcon.hasData())
    {
        effectIcon.setColour(colour);
        // The icon is centred on x = 42 in a box 60 wide, from 12 to 72; the grip below is centred
        // on x = 185, from 165 to 205.
        effectIcon.drawAt(g, {42.0f - 30.0f, 0.0f, 60.0f, h}, juce::Justification::centred);
    }
    if (hovered)
        gripIcon.drawAt(g, {185.0f - 20.0f, 0.0f, 40.0f, h}, juce::Justification::centred);

    // The name starts at x = 59. In a narrower row the start moves to the right edge, so the text
    // width becomes 0 and not negative: with w = 40, x0 is 40 and the width 0.
    const float x0 = juce::jmin(w, 59.0f);
    g.setColour(colour);
    g.setFont(QXVFonts::inter10());
    g.drawText(getShownName(), juce::Rectangle<float>(x0, 0.0f, w - x0, h), juce::Justification::centredLeft,
               true);
}

void QXVDraggableEffectChainSlot::resized()
{
    const int w = getWidth(), h = getHeight();
    outline.clear();
    // The outline is inset by one pixel so that its stroke fits: in a row 200 wide it runs from 1
    // to 199, and the 1 pixel stroke covers 0.5 to 199.5.
    outline.addRoundedRectangle(1.0f, 1.0f, static_cast<float>(juce::jmax(w - 2, 0)),
                                static_cast<float>(juce::jmax(h - 2, 0)), 5.0f);
    // The shadow follows the same outline, so both must be renewed together when the size changes.
    getShadow().setShadowPath(outline);
    QXVShadowCover::setCoveredArea(*this, getLocalBounds()); // the slot is filled opaque
    powerButton->setBounds(0, 0, 28, h);
    selectorButton->setBounds(w - 28, 0, 28, h);
}

//==============================================================================
QXVDraggableEffectChainPanel::QXVDraggableEffectChainPanel(QXVProcessorInterface* processorInterface)
    : QXVDraggableSlotContainer(processorInterface),
      graphManager(processorInterface != nullptr ? processorInterface->getAudioGraphManager() : nullptr)
{
    for (const auto* name :
         {QXVMessageNames::SELECTED_PROCESSOR_CHANGED, QXVMessageNames::SHOW_PROCESSOR_GROUP,
          QXVMessageNames::SHOW_PROCESSOR_GROUP_SELECTOR, QXVMessageNames::EFFECT_RACK_PRESET_LOAD_FINISHED,
          QXVMessageNames::PRESET_LOAD_FINISHED})
        listenForMessage(name);
    // The panel itself paints the selection bar beside the selected row, so it must be redrawn
    // whenever a layout moves the rows.
    repaintOnLayout = true;
    if (graphManager == nullptr)
        return;
    graphManager->addGraphListener(this);
    bank = graphManager->getProcessorGroupBank(0);
    slots.clear();
    // Rows are made in routing order, so the column starts out in processing order.
    if (bank != nullptr)
        for (const int id : bank->routing)
        {
            auto* slot = slots.add(new QXVDraggableEffectChainSlot(processorInterface, this));
            slot->setProcessorGroupID(id);
        }
    // The base gets plain pointers for layout and dragging; the rows stay owned by the slots
    // array.
    setSlots(_slotList());
    // A rack bypassed before the editor opened shows its rows disabled at once.
    graphRebuilt();
}

QXVDraggableEffectChainPanel::~QXVDraggableEffectChainPanel()
{
    if (graphManager != nullptr)
        graphManager->removeGraphListener(this);
    // The rows are deleted here, while the container base still exists, because a row's destructor
    // calls forgetSlot on it.
    while (!slots.isEmpty())
        slots.removeLast();
}

juce::Array<QXVDraggableSlot*> QXVDraggableEffectChainPanel::_slotList() const
{
    juce::Array<QXVDraggableSlot*> list;
    for (auto* slot : slots)
        list.add(slot);
    return list;
}

QXVDraggableEffectChainSlot* QXVDraggableEffectChainPanel::getSlotForGroup(int groupId) const
{
    for (auto* slot : slots)
        if (slot->processorGroupID == groupId)
            return slot;
    return nullptr;
}

void QXVDraggableEffectChainPanel::resized()
{
    // Two pixels on the right stay free for the selection bar. With a width of 220 the panel is
    // 218 wide, and the rows are 210 wide, starting at x = 4.
    panelBounds = {0, 0, juce::jmax(getWidth(), 2) - 2, getHeight()};
    const int w = panelBounds.getWidth(), h = panelBounds.getHeight();
    outline.clear();
    outline.addRoundedRectangle(0.5f, 0.5f, static_cast<float>(juce::jmax(w - 1, 0)),
                                static_cast<float>(juce::jmax(h - 1, 0)), 9.0f, 9.0f, false, false, true,
                                false);
    slotBounds = {0, 0, juce::jmax(w - 8, 0), 40};
    slotGap = 5;
    viewportBounds = {4, 6, juce::jmax(w - 8, 0), juce::jmax(h - 12, 2) - 2};
    viewport.setBounds(viewportBounds);
    viewport.setScrollBarsShown(false, false, false, false);
    // Comes last, because it places the rows from the slotBounds and slotGap set above.
    updateLayout();
}

void QXVDraggableEffectChainPanel::paint(juce::Graphics& g)
{
    g.setColour(QXVPalette::grey8);
    g.fillPath(outline);
    g.setColour(QXVPalette::grey7);
    g.strokePath(outline, juce::PathStrokeType(1.0f));
    // selectedIndex is -1 when no row matches the selection; no bar is drawn then.
    if (!juce::isPositiveAndBelow(selectedIndex, slots.size()))
        return;
    auto* slot = slots[selectedIndex];
    // The row sits inside the scrolled content, so its bounds are converted to panel coordinates
    // to put the bar at the row's present height.
    const auto area = getLocalArea(slot, slot->getLocalBounds());
    g.setColour(QXVPalette::violet2);
    g.fillRoundedRectangle(juce::Rectangle<float>(static_cast<float>(getWidth() - 2),
                                                  static_cast<float>(area.getY()), 2.0f,
                                                  static_cast<float>(area.getHeight())),
                           1.0f);
}

// Marks the row of the given group and clears the mark on the others. When no row has that group,
// selectedIndex ends as -1 while selectedGroupID keeps its last value.
void QXVDraggableEffectChainPanel::_select(int groupId)
{
    selectedIndex = -1;
    for (int i = 0; i < slots.size(); ++i)
    {
        auto* slot = slots[i];
        slot->isSelected = slot->processorGroupID == groupId;
        slot->powerButton->repaint();
        slot->selectorButton->repaint();
        slot->repaint();
        if (slot->isSelected)
        {
            selectedIndex = i;
            selectedGroupID = slot->processorGroupID;
        }
    }
    repaint();
}

void QXVDraggableEffectChainPanel::handleMessage(const QXVMessage* message)
{
    if (message == nullptr)
        return;
    const auto& name = message->name;
    if (name == QXVMessageNames::SHOW_PROCESSOR_GROUP ||
        name == QXVMessageNames::SHOW_PROCESSOR_GROUP_SELECTOR)
    {
        _select(static_cast<int>(message->value1));
    }
    else if (name == QXVMessageNames::SELECTED_PROCESSOR_CHANGED)
    {
        // Selecting comes first, because the bypass logic below works on the row at selectedIndex.
        _select(static_cast<int>(message->value1));
        if (!juce::isPositiveAndBelow(selectedIndex, slots.size()))
            return;
        auto* slot = slots[selectedIndex];
        if (slot->processorGroup == nullptr)
            return;
        // Choosing the empty node bypasses the slot; choosing an effect un-bypasses it.
        const bool empty = slot->processorGroup->getSelectedNodeType() == emptyNodeType;
        // Acts when either the button or the group disagrees. Choosing the empty node in an active
        // slot gives empty = true against false and bypasses it; swapping one effect for another
        // in an active slot finds false on both sides and runs no fade.
        if (slot->powerButton->getToggleState() != empty || slot->processorGroup->isBypassed() != empty)
            slot->setBypassedInFade(empty);
    }
    else if (name == QXVMessageNames::EFFECT_RACK_PRESET_LOAD_FINISHED ||
             name == QXVMessageNames::PRESET_LOAD_FINISHED)
    {
        // After a preset load the first group in processing order is shown, or group 0 without a
        // usable bank. The posted message also selects its row here.
        const int first = bank != nullptr && !bank->routing.isEmpty() ? bank->routing.getFirst() : 0;
        post(processorInterface, QXVMessageNames::SHOW_PROCESSOR_GROUP, first);
    }
}

void QXVDraggableEffectChainPanel::graphRebuilt()
{
    if (bank == nullptr || slots.isEmpty())
        return;
    // The selected row is remembered by pointer, since sorting changes its index.
    auto* selected = juce::isPositiveAndBelow(selectedIndex, slots.size()) ? slots[selectedIndex] : nullptr;
    const auto& routing = bank->routing;
    // Rows are ordered by their group's place in the routing: a routing of 11, 9, 10 puts row 11
    // on top. A group absent from the routing has index -1 and sorts to the front.
    std::stable_sort(slots.begin(), slots.end(),
                     [&](const QXVDraggableEffectChainSlot* a, const QXVDraggableEffectChainSlot* b)
                     { return routing.indexOf(a->processorGroupID) < routing.indexOf(b->processorGroupID); });
    if (selected != nullptr)
        selectedIndex = slots.indexOf(selected);
    for (auto* slot : slots)
        slot->setEnabled(!bank->globallyBypassed);
    // Returns without effect when the order is unchanged, and also during a drag, where the base
    // keeps the list it is working on.
    setSlots(_slotList());
}

void QXVDraggableEffectChainPanel::applyOrder(const SlotOrder& newOrder)
{
    auto* processor = processorInterface;
    // The fade starts before the order is examined, so each way out of this method has to fade in
    // again.
    if (processor != nullptr)
        processor->fadeOutOutput();
    juce::Array<int> ids;
    for (auto* entry : newOrder)
    {
        auto* slot = dynamic_cast<QXVDraggableEffectChainSlot*>(entry);
        if (slot == nullptr)
        {
            if (processor != nullptr)
                processor->fadeInOutput();
            return;
        }
        ids.add(slot->processorGroupID);
    }
    // A single id that the bank does not route rejects the whole order; the routing then stays as
    // it was.
    if (bank != nullptr &&
        std::all_of(ids.begin(), ids.end(), [&](int id) { return bank->routing.contains(id); }))
    {
        auto order = ids;
        // Routed groups without a row in the new order are appended in their present sequence:
        // rows 11, 9, 10 with a routing of 9, 10, 11, 12 give 11, 9, 10, 12.
        for (const int id : bank->routing)
            if (!order.contains(id))
                order.add(id);
        // The new routing must be a permutation of the old one. Ids 9, 9, 10 against a routing of
        // 9, 10, 11 would yield four entries instead of three and are not applied.
        auto sortedNew = order, sortedOld = bank->routing;
        sortedNew.sort();
        sortedOld.sort();
        if (sortedNew == sortedOld)
        {
            // Assigned before the connections are rebuilt, so that the rebuild works on the new
            // order.
            bank->routing = order;
            bank->rebuildConnections();
        }
    }
    if (processor != nullptr)
        processor->fadeInOutput();
}

void QXVDraggableEffectChainPanel::copySlotOnto(QXVDraggableSlot* target, QXVDraggableSlot* source)
{
    auto* to = dynamic_cast<QXVDraggableEffectChainSlot*>(target);
    auto* from = dynamic_cast<QXVDraggableEffectChainSlot*>(source);
    if (to == nullptr || from == nullptr)
        return;
    inFade(processorInterface,
           [&]
           {
               // Both groups are looked up again by id at the time of the copy, not taken from the
               // pointers kept in the rows.
               auto* e = graphManager != nullptr ? graphManager->getProcessorGroup(from->processorGroupID)
                                                 : nullptr;
               auto* f =
                   graphManager != nullptr ? graphManager->getProcessorGroup(to->processorGroupID) : nullptr;
               // Nothing is copied from a group onto itself or between groups of different kinds.
               // The return leaves only the lambda, so the output fades in regardless.
               if (e == nullptr || f == nullptr || e == f ||
                   getProcessorGroupKindName(e->id) != getProcessorGroupKindName(f->id))
                   return;
               // Selects the source's effect in the target and copies its
               // state and bypass at once, inside this fade.
               f->copyFromGroup(e, false);
           });
    // Updates the target's bypass button and repaints it; the paint then loads the copied effect's
    // icon.
    to->graphRebuilt();
}
