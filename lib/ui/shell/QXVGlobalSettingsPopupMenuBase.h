#pragma once

#include "services/QXVProcessorAccess.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class QXVGlobalInfo;
namespace QXVIssues
{
class IssueBase;
}

// The settings menu: a popup menu whose every selectable item has an id
// (1, 2, 3 ... in creation order across all sub-menus), an action and,
// optionally, a test of whether it is ticked. Items are built once; the ticks
// are refreshed from their tests before each showing (_updateTickedItems), and
// a chosen id runs its item's action (the owner shows the menu asynchronously
// and hands the answer to runItem). Separators and sub-menu entries carry id 0
// and never tick. Message thread.
//
// The actions are kept here, not in the framework's items: the framework runs
// an item's own action later through the message queue, unchecked, when the
// menu and its owner may be gone; runItem runs only from the owner's guarded
// menu callback. Actions and tests hold the menu, the processor interface and
// copies of what they need (node-property items also the node's state tree).
class QXVGlobalSettingsPopupMenuBase : public QXVProcessorAccess, public juce::PopupMenu
{
public:
    explicit QXVGlobalSettingsPopupMenuBase(QXVProcessorInterface* processorInterface);
    ~QXVGlobalSettingsPopupMenuBase() override;

    // One item made by _createItem: entry k (from 0) has id k + 1.
    struct TickedItemCallback
    {
        int itemId = 0;
        std::function<bool()> isTicked; // may be empty: never ticked
    };

    // An enabled, unticked item with the next id; the caller adds it to this
    // menu or to a sub-menu it is building. The action is kept here (run by
    // runItem), not in the framework's item.
    juce::PopupMenu::Item _createItem(const juce::String& label, std::function<void()> action,
                                      std::function<bool()> isTicked = {});

    // Ticks exactly the items whose test exists and returns true, in this menu
    // and all its sub-menus; every other entry is unticked.
    void _updateTickedItems();
    // Runs the action of the item with the id; false when there is none.
    bool runItem(int itemId);

    // A developer toggle of the feature key (only in developer mode, and only
    // for an upper-case key without blanks): "Dev | " and the key in sentence
    // case; the choice flips the feature and posts the message (when not
    // empty) with the new state. Added to this menu.
    void addDevFeatureItem(const juce::Identifier& key, const juce::String& message);
    // A toggle of a bool property of a node's state tree (created with the
    // default when absent), added to the target, or to this menu when null.
    void addNodePropertyItem(const juce::String& label, int moduleNumber, const juce::Identifier& property,
                             bool defaultValue, juce::PopupMenu* target);
    // A sub-menu choosing one option index for a node's property (created
    // with the default when absent), added to the target, or to this menu
    // when null. A stored index outside the options ticks nothing.
    void addNodePropertySubmenu(const juce::String& label, const juce::StringArray& options, int moduleNumber,
                                const juce::Identifier& property, const juce::var& defaultValue,
                                juce::PopupMenu* target);

    // The component whose life bounds the file choosers the items open (the
    // owner of the menu).
    void setOwnerComponent(juce::Component* component) { owner = component; }

    const std::vector<TickedItemCallback>& getTickedItemCallbacks() const noexcept
    {
        return tickedItemCallbacks;
    }

    // Queues the issue on the processor's issue queue (nothing without one).
    static void queueIssue(QXVProcessorInterface* processor, std::shared_ptr<QXVIssues::IssueBase> issue);

protected:
    QXVGlobalInfo* settings() const;
    // The global setting as a bool, the fallback when absent or without a store.
    bool readSetting(const juce::Identifier& key, bool fallback) const;
    juce::ValueTree nodeStateTree(int moduleNumber) const;
    void post(const juce::String& name, const juce::var& value1 = {}) const;
    bool isDevMode() const;

    juce::Component::SafePointer<juce::Component> owner;
    std::unique_ptr<juce::FileChooser> chooser;

private:
    std::vector<TickedItemCallback> tickedItemCallbacks;
    std::vector<std::function<void()>> itemActions; // by id - 1

    JUCE_DECLARE_WEAK_REFERENCEABLE(QXVGlobalSettingsPopupMenuBase)
};
