#pragma once

#include "core/QXVMenus.h"

#include <vector>

namespace tessaly::test::ui
{
// Stands in for the menu window while it lives: records every menu the
// toolkit opens (its items) and keeps its answer for the test to give later,
// as a real menu answers after the opening call returned.
struct MenuHook
{
    struct Shown
    {
        std::vector<QXVMenus::Item> items;
        QXVMenus::Answer answer;
    };

    MenuHook()
    {
        previous = QXVMenus::setChooserForTesting(
            [this](std::vector<QXVMenus::Item> items, QXVMenus::Answer answer) {
                menus.push_back({std::move(items), std::move(answer)});
            });
    }
    ~MenuHook() { QXVMenus::setChooserForTesting(std::move(previous)); }
    MenuHook(const MenuHook&) = delete;
    MenuHook& operator=(const MenuHook&) = delete;

    bool hasMenu() const { return !menus.empty(); }
    const std::vector<QXVMenus::Item>& lastItems() const { return menus.back().items; }
    // Answers the last menu with the id (0: dismissed).
    void answer(int id)
    {
        auto shown = std::move(menus.back());
        menus.pop_back();
        shown.answer(id);
    }
    const QXVMenus::Item* find(int id) const { return QXVMenus::findItem(lastItems(), id); }
    const QXVMenus::Item* find(const juce::String& text) const
    {
        return QXVMenus::findItem(lastItems(), text);
    }
    // The texts of the top level, "-" for a separator, "name >" for a sub-menu.
    juce::String topLevel() const
    {
        juce::StringArray texts;
        for (const auto& item : lastItems())
            texts.add(item.separator ? juce::String("-") : item.hasSubMenu ? item.text + " >" : item.text);
        return texts.joinIntoString(", ");
    }

    std::vector<Shown> menus;
    QXVMenus::Chooser previous;
};
} // namespace tessaly::test::ui
