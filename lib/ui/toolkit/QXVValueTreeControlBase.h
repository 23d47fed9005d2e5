#pragma once

#include <juce_data_structures/juce_data_structures.h>

class QXVProcessorInterface;
class QXVParameterControlBase;

// Binds a control to one property of one state tree: a graph node's state
// tree (tree id = its module number), the session tree or the global settings
// tree (the two sentinel ids). The control listens to that tree and hears
// every change of its property in onPropertyValueChanged, always on the
// message thread: a change made on another thread is posted there and dropped
// when the control is gone by then.
class QXVValueTreeControlBase : public juce::ValueTree::Listener
{
public:
    static constexpr int sessionTreeId = 0x06054AB5;
    static constexpr int globalSettingsTreeId = 0x00208208;

    explicit QXVValueTreeControlBase(QXVProcessorInterface* processorInterface);
    ~QXVValueTreeControlBase() override;

    // Appends the id, binds the property, listens to the tree of the first id
    // and calls onPropertyValueChanged so that the control shows the value.
    void attachToProperty(int treeId, const juce::Identifier& property);
    // attachToProperty with the session tree.
    void attachToSharedProperty(const juce::Identifier& property);
    // Stops listening, forgets every id and the property.
    void detachFromProperty();

    // The property's value in the tree of the first id; int 0 when there is no
    // such tree or it lacks the property.
    juce::var getPropertyValue() const;
    // The same with another value for a missing property or tree.
    juce::var getPropertyValueOr(const juce::var& missing) const;
    // Writes the property (no undo): the tree's listeners, this control's
    // hook among them, hear a changed value before this returns (on the
    // message thread); an equal value tells nobody. The global settings go
    // through their store, which writes the file. With fadeAroundWrites the
    // write is bracketed by the processor's output fade-out and fade-in.
    // Without a tree nothing is written and nothing fades.
    void setPropertyValue(const juce::var& value);

    // The tree an id names: the node's own state tree for a module number,
    // the session tree, the global settings tree; invalid otherwise.
    juce::ValueTree resolveTree(int treeId) const;

    const juce::Array<int>& getTreeIds() const noexcept { return treeIds; }
    const juce::Identifier& getBoundProperty() const noexcept { return property; }
    QXVProcessorInterface* getTreeProcessor() const noexcept { return treeProcessor; }
    bool isListeningToTree() const noexcept { return listenedTree.isValid(); }
    // The first bound tree id, 0 when none is bound.
    int firstTreeId() const noexcept { return treeIds.isEmpty() ? 0 : treeIds.getFirst(); }
    // Whether the user locked what a control with both bindings is bound to:
    // this property of the first tree, or the parameter of its parameter binding.
    bool isBindingLockedWith(const QXVParameterControlBase& parameterBinding) const;

    // Bracket every write in an output fade of the processor.
    bool fadeAroundWrites = false;
    // Whether the control's right-click menu offers to lock its property.
    bool propertyLockable = false;

    void valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& changed) override;
    void valueTreeChildAdded(juce::ValueTree&, juce::ValueTree&) override {}
    void valueTreeChildRemoved(juce::ValueTree&, juce::ValueTree&, int) override {}
    void valueTreeChildOrderChanged(juce::ValueTree&, int, int) override {}
    void valueTreeParentChanged(juce::ValueTree&) override {}
    void valueTreeRedirected(juce::ValueTree&) override {}

protected:
    virtual void onPropertyValueChanged(const juce::Identifier& property) = 0;

private:
    void stopListening();

    QXVProcessorInterface* const treeProcessor;
    juce::Array<int> treeIds;
    juce::Identifier property;
    juce::ValueTree listenedTree; // the handle this control listens on

    JUCE_DECLARE_WEAK_REFERENCEABLE(QXVValueTreeControlBase)
    JUCE_DECLARE_NON_COPYABLE(QXVValueTreeControlBase)
};
