/*
 * Shows popup menus asynchronously and hands the choice to a callback, provided the target
 * component still exists. A menu can open against the caller's options or at a point inside the
 * target, marked by a temporary child component. When a chooser is set, it receives a plain
 * description of the menu and answers in place of the real one. Both routes end in the same
 * completion step, which removes the anchor before the callback runs.
 */
#include "QXVMenus.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace QXVMenus
{
namespace
{
std::mutex chooserMutex;
std::atomic<int> anchorCount{0};

// Callers hold chooserMutex while they use the returned reference.
Chooser& chooserSlot()
{
    static Chooser chooser;
    return chooser;
}

// A zero-size child of the target that a menu opens against. It leaves the
// target when the menu is answered, or when the target is being deleted.
class Anchor : private juce::ComponentListener
{
public:
    Anchor(juce::Component& target, juce::Point<int> position) : owner(&target)
    {
        // Counted here and uncounted in release, once for each anchor.
        ++anchorCount;
        component = std::make_unique<juce::Component>();
        component->setInterceptsMouseClicks(false, false);
        // Added without being made visible: the child only supplies a screen position.
        target.addChildComponent(*component);
        component->setBounds(position.x, position.y, 0, 0);
        target.addComponentListener(this);
    }

    ~Anchor() override { release(); }

    juce::Component* get() const noexcept { return component.get(); }

    // Reached from the menu's answer, the target's deletion and the destructor, in whichever order
    // they come. Clearing owner and component makes later calls do nothing, so the count drops
    // only once.
    void release()
    {
        if (auto* target = owner.getComponent())
            target->removeComponentListener(this);
        owner = nullptr;
        if (component != nullptr)
        {
            component.reset();
            --anchorCount;
        }
    }

private:
    void componentBeingDeleted(juce::Component&) override { release(); }

    juce::Component::SafePointer<juce::Component> owner;
    std::unique_ptr<juce::Component> component;
};

// Copies the fields into plain items, so the result does not depend on the menu's lifetime.
// Submenus are collected recursively and the menu's order is kept.
void collect(const juce::PopupMenu& menu, std::vector<Item>& out)
{
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const auto& source = it.getItem();
        Item item;
        item.id = source.itemID;
        item.text = source.text;
        item.enabled = source.isEnabled;
        item.ticked = source.isTicked;
        item.separator = source.isSeparator;
        item.sectionHeader = source.isSectionHeader;
        item.hasSubMenu = source.subMenu != nullptr;
        if (source.subMenu != nullptr)
            collect(*source.subMenu, item.subMenu);
        out.push_back(std::move(item));
    }
}

// Depth first: an item is tested before its submenu, and the first match wins. The pointer refers
// into the caller's vector and is valid only while that stays unchanged.
template <typename Matches> const Item* find(const std::vector<Item>& items, const Matches& matches)
{
    for (const auto& item : items)
    {
        if (matches(item))
            return &item;
        if (const auto* inner = find(item.subMenu, matches))
            return inner;
    }
    return nullptr;
}
} // namespace

std::vector<Item> describe(const juce::PopupMenu& menu)
{
    std::vector<Item> items;
    collect(menu, items);
    return items;
}

const Item* findItem(const std::vector<Item>& items, int id)
{
    return find(items,
                [id](const Item& item) { return !item.separator && !item.hasSubMenu && item.id == id; });
}

// Unlike the search by id, this one can also return an item that opens a submenu.
const Item* findItem(const std::vector<Item>& items, const juce::String& text)
{
    return find(items, [&text](const Item& item) { return !item.separator && item.text == text; });
}

// Returns the previous chooser so that a test can put it back; an empty one brings the real menus
// back.
Chooser setChooserForTesting(Chooser chooser)
{
    const std::lock_guard<std::mutex> lock(chooserMutex);
    auto previous = std::move(chooserSlot());
    chooserSlot() = std::move(chooser);
    return previous;
}

Chooser currentChooser()
{
    // Returns a copy, so the chooser runs after the mutex is released and may itself replace the
    // chooser without deadlock.
    const std::lock_guard<std::mutex> lock(chooserMutex);
    return chooserSlot();
}

namespace
{
void show(juce::PopupMenu menu, const juce::PopupMenu::Options& options, juce::Component* target,
          std::shared_ptr<Anchor> anchor, std::function<void(int)> callback)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    // Runs once, with the choice: the anchor goes first, then the callback
    // while the target lives.
    auto finish = [safeTarget = juce::Component::SafePointer<juce::Component>(target),
                   anchor = std::move(anchor), callback = std::move(callback),
                   done = false](int chosen) mutable
    {
        if (done)
            return;
        // Set before the callback, so an answer given again from inside it is ignored.
        done = true;
        if (anchor != nullptr)
            anchor->release();
        // If the target is gone, or was null from the start, the choice is dropped.
        if (safeTarget != nullptr && callback)
            callback(chosen);
    };

    if (const auto chooser = currentChooser())
    {
        // A std::function may be copied, and each copy of the closure would carry its own done
        // flag. Sharing one closure keeps the answer to a single run.
        auto shared = std::make_shared<decltype(finish)>(std::move(finish));
        chooser(describe(menu), [shared](int chosen) { (*shared)(chosen); });
        return;
    }
    menu.showMenuAsync(options, std::move(finish));
}
} // namespace

void showAsync(const juce::PopupMenu& menu, const juce::PopupMenu::Options& options, juce::Component* target,
               std::function<void(int)> callback)
{
    show(menu, options, target, nullptr, std::move(callback));
}

void showAsyncAt(const juce::PopupMenu& menu, juce::PopupMenu::Options options, juce::Component& target,
                 juce::Point<int> position, std::function<void(int)> callback)
{
    auto anchor = std::make_shared<Anchor>(target, position);
    // The options need the anchor's component before the pointer is moved away below. From then on
    // the completion closure keeps the anchor alive until the menu is answered.
    options = options.withTargetComponent(anchor->get());
    show(menu, options, &target, std::move(anchor), std::move(callback));
}

int getNumAnchors() noexcept
{
    // Falls back to 0 once the open menus are answered or their targets deleted.
    return anchorCount.load();
}
} // namespace QXVMenus
