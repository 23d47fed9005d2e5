#include "QXVGlobalSettingsPopupMenu.h"

QXVGlobalSettingsPopupMenuBase::QXVGlobalSettingsPopupMenuBase(QXVProcessorInterface* processorInterface)
    : QXVProcessorAccess(processorInterface)
{
}

QXVGlobalSettingsPopupMenuBase::~QXVGlobalSettingsPopupMenuBase() = default;

int QXVGlobalSettingsPopupMenuBase::_createItem(juce::PopupMenu& menu, const juce::String& text,
                                                std::function<void()> action, std::function<bool()> isTicked)
{
    const int id = static_cast<int>(tickEntries.size()) + 1;
    const bool ticked = isTicked != nullptr && isTicked();
    tickEntries.push_back({id, std::move(isTicked), std::move(action)});
    menu.addItem(id, text, true, ticked);
    return id;
}

namespace
{
void tickAll(juce::PopupMenu& menu, const std::vector<QXVGlobalSettingsPopupMenuBase::TickEntry>& entries)
{
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        auto& item = it.getItem();
        if (item.subMenu != nullptr)
        {
            tickAll(*item.subMenu, entries);
            continue;
        }
        if (item.itemID <= 0 || item.itemID > static_cast<int>(entries.size()))
            continue;
        const auto& entry = entries[static_cast<size_t>(item.itemID - 1)];
        item.isTicked = entry.isTicked != nullptr && entry.isTicked();
    }
}
} // namespace

void QXVGlobalSettingsPopupMenuBase::updateTicks()
{
    tickAll(*this, tickEntries);
}

bool QXVGlobalSettingsPopupMenuBase::runItem(int itemId)
{
    if (itemId <= 0 || itemId > static_cast<int>(tickEntries.size()))
        return false;
    // A copy: the action may rebuild or delete the menu.
    const auto action = tickEntries[static_cast<size_t>(itemId - 1)].action;
    if (action)
        action();
    return true;
}
