#pragma once

#include "services/QXVProcessorAccess.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// The settings menu: a popup menu whose every selectable item has an id
// (1, 2, 3 ... in creation order across all sub-menus), an action and,
// optionally, a test of whether it is ticked. The ticks are refreshed from
// their tests before each showing; a chosen id runs its item's action.
// Message thread.
class QXVGlobalSettingsPopupMenuBase : public QXVProcessorAccess, public juce::PopupMenu
{
public:
    explicit QXVGlobalSettingsPopupMenuBase(QXVProcessorInterface* processorInterface);
    ~QXVGlobalSettingsPopupMenuBase() override;

    struct TickEntry
    {
        int itemId = 0;
        std::function<bool()> isTicked;
        std::function<void()> action;
    };

    // Adds an item to `menu` (this menu or a sub-menu being built) with the
    // next id; returns the id.
    int _createItem(juce::PopupMenu& menu, const juce::String& text, std::function<void()> action,
                    std::function<bool()> isTicked = {});

    // Sets every item's tick from its test (items without one stay unticked).
    void updateTicks();
    // Runs the action of the item with the id; false when there is none.
    bool runItem(int itemId);

    const std::vector<TickEntry>& getTickEntries() const noexcept { return tickEntries; }

private:
    std::vector<TickEntry> tickEntries;
};

// The general settings items (the walkthrough, the engine and the display
// items come with the product's menu).
class QXVGlobalSettingsPopupMenu : public QXVGlobalSettingsPopupMenuBase
{
public:
    using QXVGlobalSettingsPopupMenuBase::QXVGlobalSettingsPopupMenuBase;
};
