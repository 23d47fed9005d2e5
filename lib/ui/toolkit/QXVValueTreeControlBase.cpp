#include "QXVValueTreeControlBase.h"

#include "QXVParameterControlBase.h"

#include "managers/session/QXVGlobalInfo.h"
#include "managers/session/QXVSessionInfo.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"

#include <juce_events/juce_events.h>

QXVValueTreeControlBase::QXVValueTreeControlBase(QXVProcessorInterface* processorInterface)
    : treeProcessor(processorInterface)
{
    // The weak-reference holder is made here, before a change on another
    // thread can ask for it.
    juce::WeakReference<QXVValueTreeControlBase> anchor(this);
    juce::ignoreUnused(anchor);
}

QXVValueTreeControlBase::~QXVValueTreeControlBase()
{
    stopListening();
    masterReference.clear();
}

void QXVValueTreeControlBase::stopListening()
{
    if (listenedTree.isValid())
        listenedTree.removeListener(this);
    listenedTree = {};
}

juce::ValueTree QXVValueTreeControlBase::resolveTree(int treeId) const
{
    if (treeProcessor == nullptr)
        return {};
    if (treeId == sessionTreeId)
    {
        auto* session = treeProcessor->getSessionInfo();
        return session != nullptr ? session->tree : juce::ValueTree();
    }
    if (treeId == globalSettingsTreeId)
    {
        auto* settings = treeProcessor->getGlobalInfo();
        return settings != nullptr ? settings->getValueTree() : juce::ValueTree();
    }
    auto* graph = treeProcessor->getAudioGraphManager();
    return graph != nullptr ? graph->getNodeStateTree(treeId) : juce::ValueTree();
}

void QXVValueTreeControlBase::attachToProperty(int treeId, const juce::Identifier& newProperty)
{
    treeIds.add(treeId);
    property = newProperty;
    if (!listenedTree.isValid())
    {
        listenedTree = resolveTree(treeIds.getFirst());
        if (listenedTree.isValid())
            listenedTree.addListener(this);
    }
    onPropertyValueChanged(property);
}

void QXVValueTreeControlBase::attachToSharedProperty(const juce::Identifier& newProperty)
{
    attachToProperty(sessionTreeId, newProperty);
}

void QXVValueTreeControlBase::detachFromProperty()
{
    stopListening();
    treeIds.clear();
    property = {};
}

juce::var QXVValueTreeControlBase::getPropertyValue() const
{
    return getPropertyValueOr(juce::var(0));
}

juce::var QXVValueTreeControlBase::getPropertyValueOr(const juce::var& missing) const
{
    if (treeIds.isEmpty())
        return missing;
    const auto tree = resolveTree(treeIds.getFirst());
    if (!tree.isValid() || !tree.hasProperty(property))
        return missing;
    return tree.getProperty(property);
}

void QXVValueTreeControlBase::setPropertyValue(const juce::var& value)
{
    if (treeIds.isEmpty() || property.isNull())
        return;
    const int treeId = treeIds.getFirst();
    auto tree = resolveTree(treeId);
    if (!tree.isValid())
        return;
    // Taken before the write: a hook may delete this control.
    auto* processor = treeProcessor;
    const bool fade = fadeAroundWrites;
    if (fade)
        processor->fadeOutOutput();
    if (treeId == globalSettingsTreeId)
        processor->getGlobalInfo()->setProperty(property, value);
    else
        tree.setProperty(property, value, nullptr);
    if (fade)
        processor->fadeInOutput();
}

void QXVValueTreeControlBase::valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier& changed)
{
    if (changed != property && !property.isNull())
        return;
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        onPropertyValueChanged(changed);
        return;
    }
    juce::WeakReference<QXVValueTreeControlBase> weak(this);
    juce::MessageManager::callAsync(
        [weak, changed]
        {
            if (auto* control = weak.get())
                control->onPropertyValueChanged(changed);
        });
}

bool QXVValueTreeControlBase::isBindingLockedWith(const QXVParameterControlBase& parameterBinding) const
{
    auto* session = treeProcessor != nullptr ? treeProcessor->getSessionInfo() : nullptr;
    if (session == nullptr)
        return false;
    if (!property.isNull() && isNodePropertyLocked(*session, firstTreeId(), property))
        return true;
    return parameterBinding.isListening() &&
           isParameterLocked(*session, parameterBinding.getOwnParameterId());
}
