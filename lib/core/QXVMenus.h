#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// Every menu of the editor opens here, asynchronously (PopupMenu::showMenuAsync):
// no nested modal loop runs inside the host's event handling. The callback
// runs with the chosen id (0 when the menu was dismissed) only while the
// target component still lives, so a control deleted while its menu was open
// (a closed editor, a view rebuilt by a preset load) is never called. Message
// thread.
namespace QXVMenus
{
// One item of a menu as shown.
struct Item
{
    int id = 0;
    juce::String text;
    bool enabled = true;
    bool ticked = false;
    bool separator = false;
    bool sectionHeader = false;
    bool hasSubMenu = false;
    std::vector<Item> subMenu;
};

// The items of a menu, sub-menus included, in order.
std::vector<Item> describe(const juce::PopupMenu& menu);
// The first item (sub-menus searched too) with the id, or with the text; null when none.
const Item* findItem(const std::vector<Item>& items, int id);
const Item* findItem(const std::vector<Item>& items, const juce::String& text);

// The answer to a menu: the chosen id, 0 for a dismissed menu. Call it once,
// on the message thread, at any later time (as a real menu answers).
using Answer = std::function<void(int chosenId)>;
// A replacement for the framework's menu window (tests): handed the items of
// each menu and its answer.
using Chooser = std::function<void(std::vector<Item> items, Answer answer)>;

// Installs the replacement (empty restores the framework's menus) and returns
// the previous one.
Chooser setChooserForTesting(Chooser chooser);
// The replacement in force, empty for the framework's menus.
Chooser currentChooser();

// Shows the menu with the options and runs the callback with the choice
// while `target` still lives (a null target never runs it).
void showAsync(const juce::PopupMenu& menu, const juce::PopupMenu::Options& options, juce::Component* target,
               std::function<void(int)> callback);

// Shows the menu against a zero-size anchor placed at the position (in the
// target's coordinates) as a child of the target. The anchor goes when the
// menu is answered, or together with the target when it dies first.
void showAsyncAt(const juce::PopupMenu& menu, juce::PopupMenu::Options options, juce::Component& target,
                 juce::Point<int> position, std::function<void(int)> callback);

// Live anchors (for tests that look for leftovers).
int getNumAnchors() noexcept;
} // namespace QXVMenus
