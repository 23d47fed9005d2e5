/*
 * Builds a parameter's right-click menu and carries out the chosen item. The constructor fills the
 * menu from the state of the moment: the routings in the audio graph, what the modulation manager
 * accepts, and the session's lock. The menu opens asynchronously, so the choice comes back later
 * as a bare id; the static apply decodes it by the header's id ranges and looks its managers up
 * afresh. Source k is module k + 3 of the graph throughout.
 */
#include "QXVParameterContextMenu.h"

#include "constants/QXVMessageNames.h"
#include "constants/QXVNodeStateIds.h"
#include "core/QXVMenus.h"
#include "graph/QXVProcessorNodeBase.h"
#include "managers/modulation/QXVModulationManager.h"
#include "managers/modulation/QXVParameterManager.h"
#include "managers/session/QXVSessionInfo.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/toolkit/QXVComponent.h"
#include "ui/toolkit/QXVDrawingHelpers.h"
#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVParameterControlBase.h"
#include "ui/toolkit/QXVRandomizationSlider.h"
#include "ui/toolkit/QXVValueReadoutSlider.h"

namespace
{
// The live node's own name wins; the name looked up by number serves when there is no graph or no
// such node. Source 5, for example, is module 8.
juce::String sourceName(QXVProcessorInterface* processor, int k)
{
    auto* graph = processor != nullptr ? processor->getAudioGraphManager() : nullptr;
    if (auto* node = graph != nullptr ? graph->getNode(k + 3) : nullptr)
        return node->getModuleDisplayName();
    return moduleDisplayNameForNumber(k + 3);
}

// A source has an input channel of its own on the parameter's module: if the first modulation
// channel is 10, source 5 arrives at channel 15. A null graph counts as not routed.
bool isRouted(QXVAudioGraphManagerInterface* graph, const QXVParameter& p, int k)
{
    return graph != nullptr && graph->isConnected(k + 3, 0, p.getModuleNumber(), p.getModInputChannel() + k);
}

void postVoid(QXVProcessorInterface* processor, const char* name)
{
    if (auto* bus = processor != nullptr ? processor->getMessageManager() : nullptr)
        bus->postMessage(name, {}, {}, {}, {});
}

} // namespace

QXVParameterContextMenu::QXVParameterContextMenu(QXVParameterControlBase& c, bool withModulation)
    : parameterIndex(c.getParameterIndex()), control(c)
{
    auto* processor = control.getParameterProcessor();
    const auto* p = control.getBoundParameter();
    auto* modulation = processor != nullptr ? processor->getModulationManager() : nullptr;
    auto* graph = processor != nullptr ? processor->getAudioGraphManager() : nullptr;
    if (withModulation && p != nullptr && p->isModulatable() && modulation != nullptr)
    {
        if (modulation->isModMatrixAvailable())
        {
            addItem(viewInModMatrixId, "View in Mod Matrix");
            addSeparator();
        }
        juce::PopupMenu add, remove;
        for (int k = 0; k < numSources; ++k)
        {
            const bool routed = isRouted(graph, *p, k);
            // A source that can be added is offered, one that is routed and cannot be added is
            // greyed out, and one that is neither is left out.
            if (modulation->canAddModulation(parameterIndex, k))
                add.addItem(firstAddId + k, sourceName(processor, k), true);
            else if (routed)
                add.addItem(firstAddId + k, sourceName(processor, k), false);
            if (routed)
                remove.addItem(firstRemoveId + k, sourceName(processor, k));
        }
        // An empty submenu would open onto nothing, so it is left out.
        if (add.getNumItems() > 0)
            addSubMenu("Add modulator", add);
        if (remove.getNumItems() > 0)
            addSubMenu("Remove modulator", remove);
        // JUCE drops a separator that would come first or follow another, so no stray line appears
        // when nothing was added above.
        addSeparator();
    }
    addItem(resetId, "Reset");
    if (control.lockable)
    {
        auto* session = processor != nullptr ? processor->getSessionInfo() : nullptr;
        const bool locked = session != nullptr && isParameterLocked(*session, control.getOwnParameterId());
        addItem(lockId, locked ? "Unlock" : "Lock");
    }
}

void QXVParameterContextMenu::showAndApply(juce::Component& target, const juce::MouseEvent& e)
{
    // The event may come from a child of the target, so its position is converted first.
    showAndApply(target, e.getEventRelativeTo(&target).getPosition());
}

void QXVParameterContextMenu::showAndApply(juce::Component& target, juce::Point<int> position)
{
    // The control is the target or one of its parts: it lives while the target does.
    auto* controlPointer = &control;
    // Copied because the callback runs after this call has returned: it captures no pointer to
    // this menu object, which may be gone by then.
    const int index = parameterIndex;
    QXVMenus::showAsyncAt(*this, juce::PopupMenu::Options(), target, position,
                          [&target, controlPointer, index](int id)
                          {
                              apply(id, index, target, *controlPointer);
                              target.repaint();
                          });
}

void QXVParameterContextMenu::apply(int id, int p, juce::Component& target, QXVParameterControlBase& control)
{
    auto* processor = control.getParameterProcessor();
    // Id 0 means the menu was closed without a choice.
    if (processor == nullptr || id == 0)
        return;
    auto* modulation = processor->getModulationManager();
    if (id == lockId)
    {
        if (auto* session = processor->getSessionInfo())
        {
            // The lock is read again rather than taken from the item's wording, so the choice
            // toggles the state as it is now.
            const auto& parameterId = control.getOwnParameterId();
            setParameterLocked(*session, parameterId, !isParameterLocked(*session, parameterId));
        }
        target.repaint();
        for (auto* child : target.getChildren())
            child->repaint();
    }
    else if (id == resetId)
    {
        auto* parameter = control.getBoundParameter();
        auto* graph = processor->getAudioGraphManager();
        // The reset goes through the node that holds the parameter; without a live binding, a
        // graph or that node it does nothing.
        if (control.isListening() && parameter != nullptr && graph != nullptr)
            if (auto* node = graph->getNode(parameter->getModuleNumber()))
                node->resetParameter(parameter, false);
    }
    else if (id == viewInModMatrixId && modulation != nullptr)
    {
        if (auto* container = dynamic_cast<QXVKnobContainer*>(&target))
        {
            // A negative representedModulator means the knob stands for its parameter; from 0 up
            // the modulator is selected instead.
            if (container->representedModulator < 0)
                container->selectParameterInModMatrix();
            else
                container->selectModulatorInModMatrix();
        }
        else if (dynamic_cast<QXVRandomizationSlider*>(&target) != nullptr)
        {
            // The thin bar is grown so the matrix's hole around it can be hit.
            const auto area = areaInEditor(target, 6.0f);
            modulation->getMatrixState().setSelectedParameter(p, area, area);
        }
        else if (dynamic_cast<QXVValueReadoutSlider*>(&target) != nullptr)
        {
            const auto area = areaInEditor(target);
            modulation->getMatrixState().setSelectedParameter(p, area, area);
        }
        else
        {
            // Stays empty when the target is no QXVComponent; the parameter is selected all the
            // same.
            juce::Rectangle<float> area;
            if (auto* component = dynamic_cast<QXVComponent*>(&target))
                area = component->getEditorArea();
            modulation->getMatrixState().setSelectedParameter(p, area, area);
        }
        // Posted after the selection is stored, so a receiver of the message finds it in place.
        postVoid(processor, QXVMessageNames::OPEN_MOD_MATRIX);
    }
    else if (id >= firstAddId && id < firstAddId + numSources && modulation != nullptr)
    {
        // With 47 sources the add ids run from 4 to 50 and the remove ids from 51 to 97: id 9 adds
        // source 5, id 53 removes source 2. A larger source count needs firstRemoveId moved up, or
        // the two ranges overlap.
        const int k = id - firstAddId;
        modulation->addModulation(p, k, true);
        modulation->getQuickViewState().showModulatorQuickView(p, k);
    }
    else if (id >= firstRemoveId && id < firstRemoveId + numSources && modulation != nullptr)
    {
        modulation->removeModulation(p, id - firstRemoveId);
    }
}
