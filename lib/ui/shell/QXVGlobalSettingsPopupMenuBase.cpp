/*
 * Links menu ids to click actions and tick tests, and builds the toggles for developer features
 * and node properties on top of that. _createItem appends to two parallel vectors;
 * _updateTickedItems runs the tests and writes the results into the menu tree, while runItem looks
 * up an action by its id. Since an id is a position in those vectors, entries must not be removed
 * or reordered while the menu is in use. The small accessors go through processorInterface and
 * turn a missing processor into null, a fallback value, an invalid tree or no effect.
 */
#include "QXVGlobalSettingsPopupMenuBase.h"

#include "constants/QXVSettingsKeys.h"
#include "core/QXVTextCase.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/notices/QXVIssues.h"
#include "managers/session/QXVGlobalInfo.h"
#include "managers/session/QXVMessageManager.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"

QXVGlobalSettingsPopupMenuBase::QXVGlobalSettingsPopupMenuBase(QXVProcessorInterface* processorInterface)
    : QXVProcessorAccess(processorInterface)
{
}

QXVGlobalSettingsPopupMenuBase::~QXVGlobalSettingsPopupMenuBase()
{
    // Turns weak references to this menu into null before its members are destroyed, so a holder
    // that checks its reference cannot reach a half-destroyed object.
    masterReference.clear();
}

juce::PopupMenu::Item QXVGlobalSettingsPopupMenuBase::_createItem(const juce::String& label,
                                                                  std::function<void()> action,
                                                                  std::function<bool()> isTicked)
{
    // Both vectors grow by one entry per call, even when the test or action is empty, which keeps
    // id - 1 a valid index into each. With two items already made, the next one gets id 3 and
    // index 2.
    const int id = static_cast<int>(tickedItemCallbacks.size()) + 1;
    tickedItemCallbacks.push_back({id, std::move(isTicked)});
    itemActions.push_back(std::move(action));
    juce::PopupMenu::Item item(label);
    item.itemID = id;
    item.isEnabled = true;
    item.isTicked = false;
    return item;
}

namespace
{
void tickAll(juce::PopupMenu& menu, const std::vector<bool>& ticked)
{
    // The iterator visits one level only, hence the recursion for sub-menus. It yields the menu's
    // own items by reference, so the assignment below changes what will be shown.
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        auto& item = it.getItem();
        if (item.subMenu != nullptr)
            tickAll(*item.subMenu, ticked);
        const auto index = static_cast<size_t>(item.itemID);
        // The flags are indexed by id itself, so slot 0 stays unused: three items need four flags.
        // The size test also keeps out an id that _createItem did not hand out.
        item.isTicked = item.itemID > 0 && item.subMenu == nullptr && index < ticked.size() && ticked[index];
    }
}

bool hasBlank(const juce::String& text)
{
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
        if (juce::CharacterFunctions::isWhitespace(*p))
            return true;
    return false;
}
} // namespace

void QXVGlobalSettingsPopupMenuBase::_updateTickedItems()
{
    // Every test runs once, in creation order; then the whole tree is walked.
    std::vector<bool> ticked(tickedItemCallbacks.size() + 1, false);
    for (const auto& entry : tickedItemCallbacks)
        if (entry.isTicked)
            ticked[static_cast<size_t>(entry.itemId)] = entry.isTicked();
    tickAll(*this, ticked);
}

bool QXVGlobalSettingsPopupMenuBase::runItem(int itemId)
{
    // Refuses 0, which the framework reports when a menu is dismissed without a choice, and ids
    // past the last action. A known id with an empty action still returns true.
    if (itemId <= 0 || itemId > static_cast<int>(itemActions.size()))
        return false;
    // A copy: the action may outlive its entry (it may rebuild views).
    const auto action = itemActions[static_cast<size_t>(itemId - 1)];
    if (action)
        action();
    return true;
}

QXVGlobalInfo* QXVGlobalSettingsPopupMenuBase::settings() const
{
    return processorInterface != nullptr ? processorInterface->getGlobalInfo() : nullptr;
}

bool QXVGlobalSettingsPopupMenuBase::isDevMode() const
{
    const auto* store = settings();
    return store != nullptr && store->isDevFeaturesMode();
}

bool QXVGlobalSettingsPopupMenuBase::readSetting(const juce::Identifier& key, bool fallback) const
{
    const auto* store = settings();
    return store != nullptr ? store->getBool(key, fallback) : fallback;
}

// Static, so code without a menu object can queue a notice too. Without a queue the issue is
// simply dropped.
void QXVGlobalSettingsPopupMenuBase::queueIssue(QXVProcessorInterface* processor,
                                                std::shared_ptr<QXVIssues::IssueBase> issue)
{
    if (auto* issues = processor != nullptr ? processor->getActionableIssueManager() : nullptr)
        issues->addIssue(std::move(issue), true, true);
}

// Gives an invalid tree when there is no graph manager, so callers test isValid() before writing.
juce::ValueTree QXVGlobalSettingsPopupMenuBase::nodeStateTree(int moduleNumber) const
{
    auto* graph = processorInterface != nullptr ? processorInterface->getAudioGraphManager() : nullptr;
    return graph != nullptr ? graph->getNodeStateTree(moduleNumber) : juce::ValueTree();
}

void QXVGlobalSettingsPopupMenuBase::post(const juce::String& name, const juce::var& value1) const
{
    if (auto* bus = processorInterface != nullptr ? processorInterface->getMessageManager() : nullptr)
        bus->postMessage(name, value1, {}, {}, {});
}

void QXVGlobalSettingsPopupMenuBase::addDevFeatureItem(const juce::Identifier& key,
                                                       const juce::String& message)
{
    auto* store = settings();
    const auto name = key.toString();
    if (store == nullptr || !store->isDevFeaturesMode())
        return;
    // Digits and underscores pass, as upper-casing leaves them unchanged; one lower-case letter or
    // blank means no item is added.
    if (name.isEmpty() || hasBlank(name) || name != name.toUpperCase())
        return;
    // Building the menu registers an unknown feature as off; a value already there is kept.
    if (!store->hasDevFeature(name))
        store->setDevFeature(name, false);
    const auto label = "Dev | " + toSentenceCase(name.replaceCharacter('_', ' '), true);
    addItem(_createItem(
        label,
        [this, name, message]
        {
            // The store is fetched again at the click instead of keeping the pointer from build
            // time.
            auto* s = settings();
            if (s == nullptr)
                return;
            // The new state is stored before the message goes out, so a receiver that reads the
            // feature finds the value the message carries.
            const bool now = !s->getDevFeature(name);
            s->setDevFeature(name, now);
            if (message.isNotEmpty())
                post(message, now);
        },
        [this, name]
        {
            const auto* s = settings();
            return s != nullptr && s->getDevFeature(name);
        }));
}

void QXVGlobalSettingsPopupMenuBase::addNodePropertyItem(const juce::String& label, int moduleNumber,
                                                         const juce::Identifier& property, bool defaultValue,
                                                         juce::PopupMenu* target)
{
    // A ValueTree is a handle to shared data: the copies captured below all refer to the same node
    // state. The default is written while the menu is built, and the null undo manager keeps this
    // out of any undo history.
    auto tree = nodeStateTree(moduleNumber);
    if (tree.isValid() && !tree.hasProperty(property))
        tree.setProperty(property, defaultValue, nullptr);
    const auto read = [tree, property, defaultValue]
    { return QXVSettingRules::boolValue(tree.getProperty(property), defaultValue); };
    // The lambda is mutable because setProperty is not const on the captured tree. It flips the
    // value as read at the click, then refreshes every tick in this menu.
    auto item = _createItem(
        label,
        [this, tree, property, read]() mutable
        {
            if (tree.isValid())
                tree.setProperty(property, !read(), nullptr);
            _updateTickedItems();
        },
        read);
    (target != nullptr ? *target : static_cast<juce::PopupMenu&>(*this)).addItem(std::move(item));
}

void QXVGlobalSettingsPopupMenuBase::addNodePropertySubmenu(
    const juce::String& label, const juce::StringArray& options, int moduleNumber,
    const juce::Identifier& property, const juce::var& defaultValue, juce::PopupMenu* target)
{
    auto tree = nodeStateTree(moduleNumber);
    if (tree.isValid() && !tree.hasProperty(property))
        tree.setProperty(property, defaultValue, nullptr);
    // Used by the tick tests when the property gives no usable number, so the default option is
    // the one ticked.
    const int fallback = QXVSettingRules::intValue(defaultValue, 0);
    juce::PopupMenu sub;
    // The option's position is the stored value: choosing the second of three options writes 1,
    // and only the item with option 1 then passes its test. Reordering the options would change
    // the meaning of values already stored.
    for (int option = 0; option < options.size(); ++option)
        sub.addItem(_createItem(
            options[option],
            [this, tree, property, option]() mutable
            {
                if (tree.isValid())
                    tree.setProperty(property, option, nullptr);
                _updateTickedItems();
            },
            [tree, property, option, fallback]
            { return QXVSettingRules::intValue(tree.getProperty(property), fallback) == option; }));
    (target != nullptr ? *target : static_cast<juce::PopupMenu&>(*this)).addSubMenu(label, sub, true);
}
