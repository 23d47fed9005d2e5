/*
 * Drives popup menus from code: a MenuHook stands in for the user, catching the menu handed to
 * QXVMenus and later supplying the chosen id. Each test creates its hook before asking for a menu,
 * then answers and checks whether the callback ran, which depends on the target component still
 * being alive.
 */
#include "ui/MenuHook.h"

#include <gtest/gtest.h>

using tessaly::test::ui::MenuHook;

TEST(Menus, TheHookSeesEveryItemAndAnswersLater)
{
    MenuHook hook;
    juce::PopupMenu sub;
    sub.addItem(11, "Inner", false);
    juce::PopupMenu menu;
    menu.addItem(1, "First", true, true);
    menu.addSeparator();
    menu.addSubMenu("More", sub);
    juce::Component target;
    int chosen = -5;
    QXVMenus::showAsync(menu, {}, &target, [&chosen](int id) { chosen = id; });
    EXPECT_EQ(chosen, -5) << "nothing runs before the answer";
    ASSERT_TRUE(hook.hasMenu());
    const auto& items = hook.lastItems();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].id, 1);
    EXPECT_TRUE(items[0].enabled && items[0].ticked);
    EXPECT_TRUE(items[1].separator);
    EXPECT_TRUE(items[2].hasSubMenu);
    ASSERT_NE(hook.find(11), nullptr);
    EXPECT_FALSE(hook.find(11)->enabled);
    EXPECT_EQ(hook.find("More"), &items[2]);
    // The id belongs to the disabled entry inside the sub-menu, so the hook passes on the given id
    // without checking that it could be clicked.
    hook.answer(11);
    EXPECT_EQ(chosen, 11);
}

TEST(Menus, AGoneTargetHearsNoAnswerAndTakesItsAnchor)
{
    MenuHook hook;
    juce::PopupMenu menu;
    menu.addItem(1, "Only");
    int calls = 0;
    {
        juce::Component target;
        QXVMenus::showAsyncAt(menu, {}, target, {5, 5}, [&calls](int) { ++calls; });
        EXPECT_EQ(QXVMenus::getNumAnchors(), 1);
        EXPECT_EQ(target.getNumChildComponents(), 1);
    }
    EXPECT_EQ(QXVMenus::getNumAnchors(), 0) << "the anchor went with its target";
    hook.answer(1);
    EXPECT_EQ(calls, 0);

    QXVMenus::showAsync(menu, {}, nullptr, [&calls](int) { ++calls; });
    hook.answer(1);
    EXPECT_EQ(calls, 0) << "a null target never runs the callback";

    // A live target hears the answer once, and the anchor goes first.
    juce::Component target;
    // The callback adds 1 plus the target's child count. An anchor still attached would make it 2,
    // so a total of 1 proves both a single call and the earlier removal.
    QXVMenus::showAsyncAt(menu, {}, target, {5, 5},
                          [&](int) { calls += 1 + target.getNumChildComponents(); });
    hook.answer(1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(target.getNumChildComponents(), 0);
}
