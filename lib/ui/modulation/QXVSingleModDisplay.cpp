/*
 * Presents one modulation slot: a type dropdown, a preview and a drag handle that follow the
 * member its processor group selects. The group is the authority: refreshFromGroup() copies its
 * choice into the tile without notification, and dropdownChanged() changes the group first and
 * then calls _moveModulations() to carry the routings over. A drop of another tile ends in that
 * same move when the copy changes the selected member. Graph edits run with rebuilds held, each
 * hold paired with a release. Popup messages set popupOpenForThis, from which the colours of
 * label, outline and slot number follow.
 */
#include "ui/modulation/QXVSingleModDisplay.h"

#include "constants/QXVFonts.h"
#include "constants/QXVHelpTexts.h"
#include "constants/QXVMessageNames.h"
#include "graph/QXVProcessorGroup.h"
#include "graph/QXVProcessorNodeBase.h"
#include "managers/modulation/QXVModulationManager.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/toolkit/QXVDrawingHelpers.h"
#include "ui/toolkit/QXVEditorFrame.h"
#include "ui/toolkit/QXVLooks.h"
#include "ui/toolkit/QXVShadowCover.h"

#include <map>

namespace
{
constexpr int numSources = QXVModulationManager::numModulationSources;
constexpr const char* copyDragName = "modulation copy source";

// Module 3 gives source 0. Modules below 3, or from 3 + numSources up, give -1, which the tile
// takes as having no source.
int sourceOfModule(int module) noexcept
{
    return module >= 3 && module < 3 + numSources ? module - 3 : -1;
}

int moduleOfSource(int k) noexcept
{
    return k >= 0 && k < numSources ? k + 3 : -1;
}

juce::Font labelFont()
{
    return QXVFonts::inter10().withExtraKerningFactor(0.02f);
}

// DragSource::mouseDown() steps aside for the very presses that the tile's mouseDown() accepts, so
// both must use this one test.
bool onlyAltDown(const juce::ModifierKeys& mods) noexcept
{
    return mods.isAltDown() && !mods.isShiftDown() && !mods.isCtrlDown() && !mods.isCommandDown();
}

juce::Path roundedOutline(juce::Rectangle<float> area, const std::array<bool, 4>& corners)
{
    using Corner = QXVModResponse::Corner;
    juce::Path path;
    path.setUsingNonZeroWinding(true);
    // The half-pixel inset keeps a stroke one pixel wide inside the area: a width of 100 gives a
    // path from 0.5 to 99.5. The limits at 0 cover an empty area, whose sides would become -1.
    path.addRoundedRectangle(area.getX() + 0.5f, area.getY() + 0.5f, juce::jmax(area.getWidth() - 1.0f, 0.0f),
                             juce::jmax(area.getHeight() - 1.0f, 0.0f), 8.0f, 8.0f, corners[Corner::topLeft],
                             corners[Corner::topRight], corners[Corner::bottomLeft],
                             corners[Corner::bottomRight]);
    return path;
}

bool isCopyDescription(const juce::var& description, int& modulator)
{
    if (!description.isArray() || description.size() < 2 || description[0].toString() != copyDragName)
        return false;
    modulator = static_cast<int>(description[1]);
    return true;
}
} // namespace

//==============================================================================
void QXVSingleModDisplay::DragSource::mouseEnter(const juce::MouseEvent& e)
{
    QXVModulationDragSource::mouseEnter(e);
    if (auto* parent = getParentComponent())
        setMouseCursor(parent->getMouseCursor());
}

void QXVSingleModDisplay::DragSource::mouseDown(const juce::MouseEvent& e)
{
    // An Alt press is meant for the tile, which listens to this handle's mouse events and starts
    // the copy drag itself.
    if (onlyAltDown(e.mods))
        return;
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor(this);
    if (container == nullptr || container->isDragAndDropActive() || isDraggingNow())
        return;
    startModulationDrag(e);
}

//==============================================================================
QXVSingleModDisplay::QXVSingleModDisplay(QXVProcessorInterface* processorInterface, int sizeNumber,
                                         bool withShadow, int dropdownPosition)
    : QXVComponent(processorInterface), QXVModulationHighlightState::Listener(processorInterface),
      size(sizeNumber == 1 ? large : small), dropdownX(dropdownPosition)
{
    setRepaintsOnMouseActivity(true);
    // QXVMultiModDisplay passes false here, since the row draws one shadow behind all its tiles.
    const bool shadowOn = size == large && withShadow;
    getShadow().setDrawingEnabled(shadowOn, false);
    if (shadowOn)
        getShadow().setStyle(QXVShadowLook::ElevationBlack2);

    typeDropdown = std::make_unique<QXVDropdown>(processorInterface);
    typeDropdown->setStyle(QXVDropdownLook::FlatTextWithLabel);
    typeDropdown->getStyle().textJustification = juce::Justification::centredLeft;
    typeDropdown->getDropdownBase().onChange = [this] { dropdownChanged(); };
    typeDropdown->getDropdownBase().setTooltip(QXVHelpTexts::modulationControls().modulatorType);
    addAndMakeVisible(*typeDropdown);

    response = std::make_unique<QXVModResponse>(processorInterface, this);
    response->getShadow().setDrawingEnabled(false, false);
    addAndMakeVisible(*response);

    dragSource = std::make_unique<DragSource>(processorInterface);
    dragSource->getShadow().setDrawingEnabled(false, false);
    addAndMakeVisible(*dragSource);

    // The tile's own mouse methods also run for events on these children, so an Alt press on one
    // of them can start a copy. The true includes the components nested in the dropdown.
    typeDropdown->addMouseListener(this, true);
    response->addMouseListener(this, false);
    dragSource->addMouseListener(this, false);

    typeDropdown->getStyle().textColour = juce::Colour(mutedColour);
    typeDropdown->_updateLookAndFeel();

    listenForMessage(QXVMessageNames::MODULATOR_POPUP_OPENED);
    listenForMessage(QXVMessageNames::MODULATOR_POPUP_CLOSED);
    listenForMessage(QXVMessageNames::PRESET_LOAD_FINISHED);
    listenForMessage(QXVMessageNames::GLOBAL_DRAG_FINISHED);
}

QXVSingleModDisplay::~QXVSingleModDisplay()
{
    // Messages and mouse listeners are detached while the children still exist; the children then
    // go before the tile's other members, as the preview was constructed with a pointer to this
    // tile.
    unlistenAll();
    typeDropdown->removeMouseListener(this);
    response->removeMouseListener(this);
    dragSource->removeMouseListener(this);
    dragSource.reset();
    typeDropdown.reset();
    response.reset();
    onPopupOpened = nullptr;
}

void QXVSingleModDisplay::setModulator(int modulator)
{
    // Popup and preset messages refresh a bound tile each time, so an unchanged source ends here
    // without a repaint.
    if (modulator == modulatorIndex)
        return;
    modulatorIndex = modulator;
    dragSource->setModulationSource(modulator);
    response->setModulator(modulator, groupId);
    repaint();
}

void QXVSingleModDisplay::setSlotNumber(int number)
{
    if (number == slotNumber)
        return;
    slotNumber = number;
    repaint();
}

void QXVSingleModDisplay::refreshFromGroup()
{
    auto* graph = getProcessorInterface()->getAudioGraphManager();
    auto* group = graph != nullptr && groupId >= 0 ? graph->getProcessorGroup(groupId) : nullptr;
    if (group == nullptr)
        return;
    // Silent, because the group already holds this slot and a notification would run
    // dropdownChanged().
    typeDropdown->getDropdownBase().setSelectedItemIndex(group->getActiveSlot(), juce::dontSendNotification);
    setModulator(sourceOfModule(group->getSelectedNodeModuleNumber()));
}

void QXVSingleModDisplay::dropdownChanged()
{
    auto* graph = getProcessorInterface()->getAudioGraphManager();
    auto* group = graph != nullptr && groupId >= 0 ? graph->getProcessorGroup(groupId) : nullptr;
    const int index = typeDropdown->getDropdownBase().getSelectedItemIndex();
    // Picking the slot that is already active must not go on, since the move would post a swap
    // that did not happen.
    if (group == nullptr || index < 0 || index == group->getActiveSlot())
        return;
    // The switch and the move land in one rebuild (the hold is counted).
    graph->setRebuildEnabled(false);
    const int before = group->getSelectedNodeModuleNumber();
    group->setActiveSlot(index);
    const int after = group->getSelectedNodeModuleNumber();
    _moveModulations(before, after, group->getActiveSlot());
    graph->setRebuildEnabled(true);
}

// Works in two passes. The first collects the inputs fed by the old module; the second takes each
// routing off and puts it back for the new one. They are separate because the second edits the
// very connections whose records the first walks. Two kinds move: the old source modulating a
// parameter, and the old source modulating the depth of another source's routing.
void QXVSingleModDisplay::_moveModulations(int oldModule, int newModule, int selectedIndex)
{
    auto* processor = getProcessorInterface();
    auto* graph = processor->getAudioGraphManager();
    auto* modulation = processor->getModulationManager();
    auto* parameters = processor->getParameterManager();
    const int oldK = sourceOfModule(oldModule), newK = sourceOfModule(newModule);
    auto* oldNode = graph != nullptr ? graph->getNode(oldModule) : nullptr;
    if (graph == nullptr || modulation == nullptr || parameters == nullptr)
        return;

    graph->setRebuildEnabled(false);
    if (oldK >= 0 && newK >= 0 && oldK != newK && oldNode != nullptr)
    {
        // Only the inputs the old module feeds can hold its routings: its
        // connection records name them, so the 1,533 x 47 inputs are not walked.
        struct Input
        {
            QXVParameter* parameter;
            // True when the input carries the depth of a routing, false when it is the old
            // source's own routing.
            bool depth;
            // The source whose routing the input belongs to, which for a depth input can differ
            // from the one feeding it.
            int slot;
        };
        // Slot -1 sorts a parameter's own routing before its depth inputs 0 to numSources - 1, and
        // a repeated peer lands on the same key.
        std::map<std::pair<int, int>, Input> inputs; // (parameter, kind and slot) in parameter order
        for (const auto& peer : oldNode->outputConnectionRecords[0].peers)
        {
            const int module = static_cast<int>(peer.nodeID);
            const int channel = peer.channelIndex;
            for (auto* parameter : parameters->getModuleParameters(module))
            {
                if (parameter == nullptr || !parameter->isModulatable())
                    continue;
                // From base, a parameter has one input per source and then one depth input per
                // source. With 47 sources and base 10, source 4 enters at channel 14 and its depth
                // at 61.
                const int base = parameter->getModInputChannel();
                const int p = parameter->getGlobalIndex();
                if (channel == base + oldK)
                    inputs[{p, -1}] = {parameter, false, oldK};
                else if (channel >= base + numSources && channel < base + 2 * numSources)
                    inputs[{p, channel - base - numSources}] = {parameter, true, channel - base - numSources};
            }
        }
        auto& highlight = modulation->getHighlightState();
        for (const auto& [key, input] : inputs)
        {
            auto& parameter = *input.parameter;
            const int p = key.first;
            const int module = parameter.getModuleNumber();
            const int base = parameter.getModInputChannel();
            if (!input.depth)
            {
                // Asked of the graph again, because the records were read before the earlier
                // rounds of this loop changed connections.
                if (!graph->isConnected(oldModule, 0, module, base + oldK))
                    continue;
                // Removing hands back the routing's amount, bypass, polarity, skew and depth,
                // which the lines below write to the new routing once it has been added.
                const auto moved = modulation->removeModulation(p, oldK);
                modulation->addModulation(p, newK, true);
                modulation->setModAmount(p, newK, moved.amount);
                modulation->setModBypass(p, newK, moved.bypass);
                modulation->setModBiPolar(p, newK, moved.biPolar);
                modulation->setModRemapSkew(p, newK, moved.remapSkew);
                const int s = moved.depth.depthModulatorIndex;
                // The routing may itself have been depth-modulated by a source s. That source
                // stays and is wired to the new routing's depth input: s = 2 connects module 5 to
                // base + numSources + newK.
                if (moved.depth.valid && moved.depth.hasDepth && s >= 0)
                {
                    graph->addConnection(s + 3, 0, module, base + numSources + newK, false);
                    highlight.setSelectedModulator(newK);
                    parameter.sendModulatorConnectionChangedMessage(newK);
                    modulation->setDepthModRange(p, newK, moved.depth.depthRange);
                }
                continue;
            }
            const int i = input.slot;
            const int channel = base + numSources + i;
            // An earlier round may have emptied this input or given it to another module, so it
            // moves only if the old module still feeds it.
            if (!graph->isInputConnected(module, channel) ||
                graph->getInputSource(module, channel) != oldModule)
                continue;
            const auto depth = modulation->removeDepthModulation(p, oldK, i);
            // Routing i keeps its own source; what changes is the module that drives its depth.
            graph->addConnection(newModule, 0, module, channel, false);
            highlight.setSelectedModulator(i);
            parameter.sendModulatorConnectionChangedMessage(i);
            modulation->setDepthModRange(p, i, depth.depthRange);
        }
    }
    // The old node's reset (its own parameters' routings go with it) lands in the same rebuild.
    if (oldNode != nullptr && oldModule != newModule)
        oldNode->resetState();
    // Releases this method's own hold. Under dropdownChanged() or itemDropped() an outer hold
    // remains, so the rebuild waits for them.
    graph->setRebuildEnabled(true);

    // QXVModulatorPopupView follows a shown source by this pair, old module first.
    if (auto* bus = processor->getMessageManager())
        bus->postMessage(QXVMessageNames::MODULATOR_SLOT_NODE_SWAPPED, oldModule, newModule, {}, {});
    refreshFromGroup();
    // Ids are member index + 1, so slot 2 is selected through id 3.
    typeDropdown->getDropdownBase().setSelectedId(selectedIndex + 1, juce::dontSendNotification);
}

juce::Path QXVSingleModDisplay::getOutlineInEditor() const
{
    const juce::Component* shape = this;
    std::array<bool, 4> curves = corners;
    if (size == small)
    {
        // A small tile is a part of the component around it, whose outline is therefore used, with
        // all four corners rounded.
        shape = findParentComponentOfClass<QXVComponent>();
        curves = {true, true, true, true};
    }
    // Outside an editor frame there are no editor coordinates to convert to, and the result is an
    // outline without size.
    if (shape == nullptr || shape->findParentComponentOfClass<QXVEditorFrame>() == nullptr)
        return roundedOutline({}, curves);
    return roundedOutline(areaInEditor(*shape), curves);
}

//==============================================================================
void QXVSingleModDisplay::applyPopupColours()
{
    // Reads the flags instead of taking a colour, so popupOpenForThis has to be updated before the
    // call. A selected tile keeps a bright label even with its popup closed.
    const auto colour = juce::Colour(popupOpenForThis || selected ? brightColour : mutedColour);
    typeDropdown->getStyle().textColour = colour;
    typeDropdown->_updateLookAndFeel();
    response->setLabelColour(colour);
    repaint();
}

void QXVSingleModDisplay::handleMessage(const QXVMessage* message)
{
    if (message == nullptr)
        return;
    const auto& name = message->name;
    if (name == QXVMessageNames::MODULATOR_POPUP_OPENED)
    {
        // Comes before the comparison, which needs the member the group selects now.
        if (groupId >= 0)
            refreshFromGroup();
        // A value that is no number counts as no match; a void one would convert to 0 and mark the
        // tile of source 0.
        const bool now = message->value1.isInt() || message->value1.isInt64() || message->value1.isDouble()
                             ? static_cast<int>(message->value1) == modulatorIndex
                             : false;
        if (now != popupOpenForThis)
        {
            popupOpenForThis = now;
            if (now && onPopupOpened)
                onPopupOpened();
            applyPopupColours();
        }
        response->repaint();
        repaint();
    }
    else if (name == QXVMessageNames::MODULATOR_POPUP_CLOSED)
    {
        if (popupOpenForThis)
        {
            popupOpenForThis = false;
            applyPopupColours();
        }
        response->repaint();
        repaint();
    }
    else if (name == QXVMessageNames::PRESET_LOAD_FINISHED)
    {
        // A tile bound to no group keeps the source it was given through setModulator().
        if (groupId >= 0)
        {
            refreshFromGroup();
            repaint();
        }
    }
    else if (name == QXVMessageNames::GLOBAL_DRAG_FINISHED)
    {
        copyDragActive = false;
    }
}

//==============================================================================
void QXVSingleModDisplay::mouseDown(const juce::MouseEvent& e)
{
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor(this);
    if (container == nullptr || !onlyAltDown(e.mods) || container->isDragAndDropActive())
        return;
    auto* graph = getProcessorInterface()->getAudioGraphManager();
    const int module = moduleOfSource(modulatorIndex);
    const bool inGroup =
        graph != nullptr && module >= 0 &&
        graph->getNodeProcessorGroup(module) != QXVAudioGraphManagerInterface::noProcessorGroup;
    // Copying is offered for members of a processor group and for the amp envelope.
    if (!inGroup && !isAmpEnvelope)
        return;
    juce::Array<juce::var> description{juce::var(copyDragName), juce::var(modulatorIndex)};
    renderComponentSnapshot(*this, juce::var(description), e);
    copyDragActive = true;
}

juce::MouseCursor QXVSingleModDisplay::cursorNow() const
{
    auto* parent = getParentComponent();
    const auto parentCursor = parent != nullptr ? parent->getMouseCursor() : juce::MouseCursor();
    auto* graph = getProcessorInterface()->getAudioGraphManager();
    const int module = moduleOfSource(modulatorIndex);
    const bool inGroup =
        graph != nullptr && module >= 0 &&
        graph->getNodeProcessorGroup(module) != QXVAudioGraphManagerInterface::noProcessorGroup;
    // The tests run from strongest to weakest: a tile that cannot be copied shows its parent's
    // cursor, a drag in progress decides by its kind, and otherwise the modifier keys decide.
    if (!inGroup && !isAmpEnvelope)
        return parentCursor;
    const auto mods = juce::ModifierKeys::currentModifiers;
    auto* container =
        juce::DragAndDropContainer::findParentDragContainerFor(const_cast<QXVSingleModDisplay*>(this));
    if (container != nullptr && container->isDragAndDropActive())
    {
        const auto description = container->getCurrentDragDescription();
        if (description.isArray())
        {
            const auto kind = description[0].toString();
            if (kind == copyDragName)
                return juce::MouseCursor::CopyingCursor;
            if (kind == "modulation source")
                return juce::MouseCursor::DraggingHandCursor;
            return mods.isCtrlDown() ? juce::MouseCursor(juce::MouseCursor::PointingHandCursor)
                                     : parentCursor;
        }
    }
    if (onlyAltDown(mods))
        return juce::MouseCursor::CopyingCursor;
    if (mods.isCtrlDown())
        return juce::MouseCursor::PointingHandCursor;
    return juce::MouseCursor::DraggingHandCursor;
}

void QXVSingleModDisplay::_updateCursor()
{
    const auto cursor = cursorNow();
    setMouseCursor(cursor);
    // The children show the tile's cursor (the dropdown keeps its own).
    response->setMouseCursor(cursor);
    dragSource->setMouseCursor(cursor);
}

void QXVSingleModDisplay::mouseEnter(const juce::MouseEvent&)
{
    _updateCursor();
}

void QXVSingleModDisplay::mouseExit(const juce::MouseEvent& e)
{
    // Moving onto a child also reports an exit from the tile. The position in tile coordinates
    // shows whether the mouse has really left.
    if (getLocalBounds().contains(e.getEventRelativeTo(this).getPosition()))
    {
        _updateCursor();
        return;
    }
    if (auto* parent = getParentComponent())
        setMouseCursor(parent->getMouseCursor());
}

void QXVSingleModDisplay::modifierKeysChanged(const juce::ModifierKeys&)
{
    _updateCursor();
}

//==============================================================================
bool QXVSingleModDisplay::copyFrom(int d, bool checkOnly)
{
    // Serves as both question and action: isInterestedInDragSource() passes checkOnly as true,
    // itemDropped() as false. A grouped target hands the work to its group, which takes either a
    // single node or the whole source group; an ungrouped one takes the state node to node.
    auto* graph = getProcessorInterface()->getAudioGraphManager();
    if (graph == nullptr)
        return false;
    const int targetModule = moduleOfSource(modulatorIndex), sourceModule = moduleOfSource(d);
    auto* target = targetModule >= 0 ? graph->getNode(targetModule) : nullptr;
    auto* source = sourceModule >= 0 ? graph->getNode(sourceModule) : nullptr;
    if (target == nullptr || source == nullptr || target == source)
        return false;
    constexpr int none = QXVAudioGraphManagerInterface::noProcessorGroup;
    const int targetGroupId = graph->getNodeProcessorGroup(targetModule);
    const int sourceGroupId = graph->getNodeProcessorGroup(sourceModule);
    if (targetGroupId == none || targetGroupId < 0)
        return checkOnly ? target->nodeType == source->nodeType : target->copyStateFrom(source);
    auto* targetGroup = graph->getProcessorGroup(targetGroupId);
    if (targetGroup == nullptr)
        return false;
    if (sourceGroupId == none || sourceGroupId < 0)
        return targetGroup->copyFromNode(source, checkOnly);
    return targetGroup->copyFromGroup(graph->getProcessorGroup(sourceGroupId), checkOnly);
}

bool QXVSingleModDisplay::isInterestedInDragSource(const SourceDetails& details)
{
    int d = -1;
    return isCopyDescription(details.description, d) && copyFrom(d, true);
}

void QXVSingleModDisplay::itemDragEnter(const SourceDetails&)
{
    response->dragHover = true;
    response->repaint();
}

void QXVSingleModDisplay::itemDragExit(const SourceDetails&)
{
    response->dragHover = false;
    response->repaint();
}

void QXVSingleModDisplay::itemDropped(const SourceDetails& details)
{
    int d = -1;
    // Read before the copy, which can make the group select another member; the difference is what
    // triggers the move below.
    const int oldModule = moduleOfSource(modulatorIndex);
    auto* graph = getProcessorInterface()->getAudioGraphManager();
    if (graph == nullptr)
        return;
    graph->setRebuildEnabled(false);
    if (isCopyDescription(details.description, d) && copyFrom(d, false))
    {
        const int groupOfTarget = graph->getNodeProcessorGroup(oldModule);
        auto* group = groupOfTarget != QXVAudioGraphManagerInterface::noProcessorGroup
                          ? graph->getProcessorGroup(groupOfTarget)
                          : nullptr;
        if (group != nullptr && group->getSelectedNodeModuleNumber() != oldModule)
            _moveModulations(oldModule, group->getSelectedNodeModuleNumber(), group->getActiveSlot());
    }
    graph->setRebuildEnabled(true);
    // JUCE may not call itemDragExit() after a drop, so the hover state ends here.
    response->dragHover = false;
    response->repaint();
}

//==============================================================================
void QXVSingleModDisplay::resized()
{
    const int w = getWidth(), h = getHeight();
    outline = roundedOutline(getLocalBounds().toFloat(), corners);
    getShadow().setShadowPath(outline);
    QXVShadowCover::setCoveredArea(*this, getLocalBounds()); // the body is filled opaque inside its outline
    // Set before the bounds, as the handle reads its diameter when it is laid out.
    dragSource->setKnobDiameter(13.0f);
    dragSource->setBounds(1, 1, 19, 19);
    if (size == large)
    {
        typeDropdown->setBounds(dropdownX, 1, dropdownWidth, dropdownHeight);
        auto& style = typeDropdown->getStyle();
        // The offsets take back the dropdown's position: x = 21 gives -21 and y = 1 gives -2.
        // getY() needs the bounds set above.
        style.popupOffsetX = -dropdownX;
        style.popupOffsetY = -(typeDropdown->getY() + 1);
        typeDropdown->_updateLookAndFeel();
        separator = {0, 20, w, 1};
        response->setBounds(0, 20, w, juce::jmax(0, h - 20));
    }
    else
    {
        // The small size puts handle and preview side by side and gives the dropdown no bounds.
        separator = {19, 0, 1, h};
        response->setBounds(19, 0, juce::jmax(0, w - 19), h);
    }
}

juce::FillType QXVSingleModDisplay::outlineFill() const
{
    // An open popup outranks a custom gradient, and that outranks the default one.
    if (popupOpenForThis)
        return juce::FillType(juce::Colour(mutedColour));
    if (hasCustomOutlineGradient)
        return juce::FillType(customOutlineGradient);
    return juce::FillType(juce::ColourGradient(juce::Colour(outlineTop), 0.0f, 0.0f,
                                               juce::Colour(outlineBottom), 0.0f,
                                               static_cast<float>(getHeight()), false));
}

void QXVSingleModDisplay::paint(juce::Graphics& g)
{
    ++paintCount;
    const juce::Graphics::ScopedSaveState saved(g);
    // Keeps fill and text inside the rounded corners; the saved state lifts the clip again
    // afterwards.
    g.reduceClipRegion(outline);
    g.setColour(juce::Colour(fillColour));
    g.fillPath(outline);
    if (isAmpEnvelope)
    {
        g.setFont(labelFont());
        g.setColour(juce::Colour(popupOpenForThis ? brightColour : mutedColour));
        g.drawText("Amp Env", juce::Rectangle<int>(dropdownX, 1, dropdownWidth, dropdownHeight),
                   juce::Justification::centredLeft, true);
    }
}

void QXVSingleModDisplay::paintOverChildren(juce::Graphics& g)
{
    // The preview draws its part of the outline itself.
    if (response->isVisible() && response->isOpaque())
    {
        g.excludeClipRegion(response->getBounds());
        if (g.isClipEmpty())
            return;
    }
    paintOutline(g);
}

juce::uint64 QXVSingleModDisplay::getOutlineKey() const
{
    // Going through uint32 keeps a negative slot number from filling the upper 32 bits.
    juce::uint64 k = static_cast<juce::uint64>(static_cast<juce::uint32>(slotNumber));
    // Each flag shifts the key by one bit. Slot 3 with the popup open, the outline drawn and no
    // other flag runs 3, 7, 14, 29, 58, 116. State that paintOutline() newly depends on has to be
    // added here as well.
    k = k * 2 + (popupOpenForThis ? 1u : 0u);
    k = k * 2 + (hasCustomOutlineGradient ? 1u : 0u);
    k = k * 2 + (drawOutline ? 1u : 0u);
    k = k * 2 + (isAmpEnvelope ? 1u : 0u);
    k = k * 2 + (selected ? 1u : 0u);
    if (hasCustomOutlineGradient)
        for (int i = 0; i < customOutlineGradient.getNumColours(); ++i)
            k = k * 31u + customOutlineGradient.getColour(i).getARGB();
    return k;
}

void QXVSingleModDisplay::paintOutline(juce::Graphics& g)
{
    ++paintCount;
    g.setFillType(outlineFill());
    if (drawOutline)
        g.strokePath(outline, juce::PathStrokeType(1.0f));
    g.fillRect(separator);
    if (size == large && !isAmpEnvelope)
    {
        const auto handle = dragSource->getBounds();
        g.setFont(labelFont());
        g.setColour(juce::Colour(popupOpenForThis ? brightColour : mutedColour));
        // Mirrors the handle on the right: with a width of 100 and the handle at 1, 1 and 19 wide,
        // the number's box starts at 80 and ends 1 pixel before the edge.
        g.drawText(juce::String(slotNumber),
                   juce::Rectangle<int>(getWidth() - handle.getY() - handle.getWidth(), handle.getY(),
                                        handle.getWidth(), handle.getHeight()),
                   juce::Justification::centred, false);
    }
}
