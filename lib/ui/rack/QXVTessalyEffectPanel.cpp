/*
 * Switches the panel between one effect view and the selector, and darkens the view while its slot
 * or bank is bypassed. Bus messages enter through handleMessage, which leads to
 * _showProcessorGroup or _openSelector; an empty slot gets from the first to the second by a
 * further bus message. The effect view is made anew whenever the wanted node is not already on
 * show, while the selector is made once and then reused. shownGroup, set by _showProcessorGroup,
 * is what the bypass display reads after a graph rebuild.
 */
#include "ui/rack/QXVTessalyEffectPanel.h"

#include "constants/QXVMessageNames.h"
#include "constants/QXVPalette.h"
#include "constants/QXVSettingsKeys.h"
#include "graph/QXVProcessorGroup.h"
#include "graph/QXVProcessorNodeBase.h"
#include "managers/session/QXVSessionInfo.h"
#include "services/QXVProcessorInterface.h"
#include "ui/effects/QXVEffectPanelBase.h"
#include "ui/effects/QXVEffectPanelPresetBar.h"
#include "ui/rack/QXVTessalyEffectSelector.h"
#include "ui/toolkit/QXVLooks.h"

namespace
{
constexpr int emptyNodeType = 2;
constexpr int veilTop = 37;

// A missing processor or session gives an invalid tree, which writeIfChanged then ignores.
juce::ValueTree sessionTree(QXVProcessorInterface* processor)
{
    auto* session = processor != nullptr ? processor->getSessionInfo() : nullptr;
    return session != nullptr ? session->tree : juce::ValueTree();
}

// Writes when the property is absent, differs or is held as another type: a text "5" converts to 5
// and equals the number, yet is replaced by the integer 5. The null undo manager keeps these
// writes out of any undo history.
void writeIfChanged(juce::ValueTree tree, const juce::Identifier& key, int value)
{
    if (!tree.isValid())
        return;
    const auto& held = tree.getProperty(key);
    if (held.isVoid() || static_cast<int>(held) != value || !(held.isInt() || held.isInt64()))
        tree.setProperty(key, value, nullptr);
}
} // namespace

QXVTessalyEffectPanel::QXVTessalyEffectPanel(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface)
{
    setComponentID("EffectPanel");
    graph = processorInterface != nullptr ? processorInterface->getAudioGraphManager() : nullptr;
    bank = graph != nullptr ? graph->getProcessorGroupBank(0) : nullptr;
    listenForMessage(QXVMessageNames::SHOW_PROCESSOR_GROUP);
    listenForMessage(QXVMessageNames::SHOW_PROCESSOR_GROUP_SELECTOR);
    if (graph != nullptr)
        graph->addGraphListener(this);
}

// Stops both sources of calls, graph rebuilds and bus messages, before the children they would
// touch are destroyed.
QXVTessalyEffectPanel::~QXVTessalyEffectPanel()
{
    if (graph != nullptr)
        graph->removeGraphListener(this);
    unlistenAll();
    effectSelector.reset();
    effectView.reset();
}

// The fallback -1 names no slot: _showProcessorGroup returns on it, and _openSelector shows a
// selector without tiles or header buttons.
void QXVTessalyEffectPanel::handleMessage(const QXVMessage* message)
{
    if (message == nullptr)
        return;
    if (message->name == QXVMessageNames::SHOW_PROCESSOR_GROUP)
        _showProcessorGroup(QXVSettingRules::intValue(message->value1, -1));
    else if (message->name == QXVMessageNames::SHOW_PROCESSOR_GROUP_SELECTOR)
        _openSelector(QXVSettingRules::intValue(message->value1, -1));
}

// Hides and detaches the child but does not delete it; the unique_ptr members keep ownership.
// Harmless for a child that is already detached.
void QXVTessalyEffectPanel::_takeAway(juce::Component* child)
{
    if (child == nullptr)
        return;
    child->setVisible(false);
    removeChildComponent(child);
}

void QXVTessalyEffectPanel::_openSelector(int processorGroupID)
{
    if (effectSelector != nullptr && effectSelector->isVisible() &&
        effectSelector->groupID == processorGroupID)
    {
        _showProcessorGroup(processorGroupID);
        return;
    }
    _takeAway(effectView.get());
    if (effectSelector != nullptr)
        _takeAway(effectSelector.get());
    else
        effectSelector = std::make_unique<QXVTessalyEffectSelector>(getProcessorInterface());
    // The id must be set before _updateRows, which reads the slot's effects through it and may
    // replace the tiles.
    effectSelector->groupID = processorGroupID;
    effectSelector->_updateRows();
    effectSelector->setBounds(getLocalBounds());
    // setBounds calls resized only when the size changes, so a reused selector with new tiles
    // needs this direct call to lay them out.
    effectSelector->resized();
    effectSelector->setVisible(true);
    addChildComponent(*effectSelector);
    effectSelector->toFront(false);
    repaint();
}

void QXVTessalyEffectPanel::_showProcessorGroup(int processorGroupID)
{
    auto* processor = getProcessorInterface();
    auto session = sessionTree(processor);
    const auto& keys = sessionKeys();

    auto* group = graph != nullptr ? graph->getProcessorGroup(processorGroupID) : nullptr;
    // Only effect slots: the modulation groups have views of their own elsewhere.
    if (group == nullptr || processorGroupID < QXVProcessorGroupIds::firstEffectSlot)
        return;
    // What this panel shows, not what the session holds: a restored project
    // (or another view of the same processor) may have written the session.
    const bool sameSlot = shownGroup == group;
    // Stored before the view is made, because _updateBypassDisplay below takes the slot's bypass
    // state from it.
    shownGroup = group;
    const int module = group->getSelectedNodeModuleNumber();
    writeIfChanged(session, keys.TESSALY_VISIBLE_SLOT, processorGroupID);
    writeIfChanged(session, keys.TESSALY_VISIBLE_EFFECT_NODE, module);

    // A view already showing this node is kept, with its state. The selector needs no hiding in
    // that case, as _openSelector takes the view away before it shows the selector.
    if (effectView != nullptr)
    {
        if (sameSlot && effectView->nodeId == module && effectView->isVisible() &&
            effectView->getParentComponent() == this)
            return;
        _takeAway(effectView.get());
    }
    if (effectSelector != nullptr)
        _takeAway(effectSelector.get());
    repaint();

    // The graph cannot be null here: the group was found through it.
    auto* node = graph->getNode(module);
    if (node == nullptr)
        return;
    if (node->nodeType == emptyNodeType)
    {
        // The selector was hidden above, so _openSelector takes its opening path. Were it still
        // visible for this slot, _openSelector would call back here and the two would go round in
        // circles.
        if (auto* bus = processor->getMessageManager())
            bus->postMessage(QXVMessageNames::SHOW_PROCESSOR_GROUP_SELECTOR, processorGroupID, {}, {}, {});
        return;
    }

    // The old view goes before the new one is made (one view at a time).
    effectView.reset();
    effectView = _makeEffectView(node->nodeType, module);
    if (effectView == nullptr)
        return;
    effectView->setBounds(10, 10, juce::jmax(getWidth() - 20, 0), juce::jmax(getHeight() - 20, 0));
    // Done before the view becomes visible, so that a bypassed slot does not first appear as
    // active.
    _updateBypassDisplay();
    effectView->setVisible(true);
    addChildComponent(*effectView);
    effectView->toFront(false);
}

// Sets the module number first, then adds the preset bar and the meters (false for the input side,
// true for the output side), and connects last, when the view knows its node. The bar gets a plain
// pointer to the view it is handed to.
std::unique_ptr<QXVEffectPanelBase> QXVTessalyEffectPanel::_makeEffectView(int nodeType, int moduleNumber)
{
    auto* processor = getProcessorInterface();
    auto view = _createEffectPanelForType(processor, nodeType);
    if (view == nullptr)
        return nullptr;
    view->nodeId = moduleNumber;
    view->setSubPresetBar(std::make_unique<QXVEffectPanelPresetBar>(processor, view.get()));
    view->getInputMeter().setNode(moduleNumber, false);
    view->getOutputMeter().setNode(moduleNumber, true);
    view->connectToNode();
    view->getShadow().setDrawingEnabled(true, false);
    view->getShadow().setStyle(QXVShadowLook::ElevationBlack2);
    return view;
}

// The view's flag and the panel's flag are compared separately: after a change of slot,
// showsBypassed may already be right while the new view still has to be told.
void QXVTessalyEffectPanel::_updateBypassDisplay()
{
    if (shownGroup == nullptr)
        return;
    const bool bypassed = shownGroup->isBypassed() || (bank != nullptr && bank->globallyBypassed);
    if (effectView != nullptr && effectView->bypassed != bypassed)
    {
        effectView->bypassed = bypassed;
        effectView->updateBypassState();
    }
    if (showsBypassed != bypassed)
    {
        showsBypassed = bypassed;
        repaint();
    }
}

void QXVTessalyEffectPanel::graphRebuilt()
{
    _updateBypassDisplay();
}

void QXVTessalyEffectPanel::paint(juce::Graphics& g)
{
    if (outline.isEmpty())
        return;
    const bool selectorShown = effectSelector != nullptr && effectSelector->isVisible();
    g.setColour(juce::Colour(selectorShown ? 0xff1c1f24 : 0xff353d47));
    g.fillPath(outline);
    g.setColour(QXVPalette::grey7);
    g.strokePath(outline, juce::PathStrokeType(1.0f));
}

void QXVTessalyEffectPanel::paintOverChildren(juce::Graphics& g)
{
    if (!showsBypassed || effectView == nullptr || !effectView->isVisible())
        return;
    juce::Graphics::ScopedSaveState saved(g);
    // The top 37 pixels stay unveiled. With the view starting at y = 10, its upper 27 pixels keep
    // their full colours while the rest is covered by a half-transparent fill.
    g.excludeClipRegion({0, 0, getWidth(), veilTop});
    const auto view = effectView->getBounds();
    g.setColour(juce::Colour(0x801c1f24));
    g.fillRoundedRectangle(juce::Rectangle<int>(view.getX() + 2, view.getY() + 2,
                                                juce::jmax(view.getWidth() - 4, 0),
                                                juce::jmax(view.getHeight() - 4, 0))
                               .toFloat(),
                           7.0f);
}

void QXVTessalyEffectPanel::resized()
{
    const int W = getWidth();
    const int H = getHeight();
    // Only the two right-hand corners are rounded. The half-pixel inset centres the one-pixel
    // stroke on whole pixels: a width of 400 gives edges at 0.5 and 399.5.
    outline.clear();
    outline.addRoundedRectangle(0.5f, 0.5f, static_cast<float>(juce::jmax(W - 1, 0)),
                                static_cast<float>(juce::jmax(H - 1, 0)), 9.0f, 9.0f, false, true, false,
                                true);
    if (effectView != nullptr)
        effectView->setBounds(10, 10, juce::jmax(W - 20, 0), juce::jmax(H - 21, 0));
    if (effectSelector != nullptr)
        effectSelector->setBounds(0, 0, W, H);
}
