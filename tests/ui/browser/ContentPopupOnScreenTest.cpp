// The content pickers on a real window: keys on the list, the double click,
// hovering a row, and the default-content question of an opening.

#include "ContentPopupPickers.h"

#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/notices/QXVIssues.h"
#include "support/UiDriver.h"

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::runMessageLoopFor;
using tessaly::test::UiDriver;

namespace
{
struct OnScreenPicker
{
    OnScreenPicker()
    {
        rig.addPack<QXVDBSample>("p1", "Pack One");
        for (const auto* name : {"Alpha", "Beta", "Gamma"})
            rig.addRecord<QXVDBSample>(std::string("id-") + name, "p1", name);
        picker = rig.makePicker<QXVDBSample>();
    }
    QXVPopupContentRow* row(int index)
    {
        auto* component = picker->listModel.listBox.getComponentForRowIfOnscreen(index);
        return component != nullptr ? dynamic_cast<QXVPopupContentRow*>(component->getCustomComponent())
                                    : nullptr;
    }
    PickerRig rig;
    std::unique_ptr<TestPicker<QXVDBSample>> picker;
};
} // namespace

TEST(ContentPopupOnScreen, KeysDoubleClickAndHover)
{
    OnScreenPicker s;
    UiDriver ui(s.rig.parent);
    if (!ui.isReady())
        GTEST_SKIP() << "no display";
    s.picker->setBrowserOpen(true);
    ASSERT_TRUE(PickerRig::settle(*s.picker));
    auto& list = s.picker->listModel.listBox;
    ASSERT_TRUE(list.hasKeyboardFocus(true));

    // Hovering a row's main button shows its over state; leaving returns it.
    auto* second = s.row(1);
    ASSERT_NE(second, nullptr);
    ui.hover(*second->mainButton, {20.0f, 10.0f});
    ui.settle(30);
    EXPECT_EQ(second->mainButton->getState(), juce::Button::buttonOver);
    ui.hover(*s.picker->selectorButton);
    ui.settle(30);
    EXPECT_EQ(second->mainButton->getState(), juce::Button::buttonNormal);

    // Down selects a row, Return loads it; Return on the loaded row does nothing.
    EXPECT_TRUE(ui.key(juce::KeyPress(juce::KeyPress::downKey)));
    EXPECT_TRUE(ui.key(juce::KeyPress(juce::KeyPress::returnKey)));
    EXPECT_EQ(s.picker->loaded.uuid, "id-Alpha");
    EXPECT_TRUE(ui.key(juce::KeyPress(juce::KeyPress::returnKey)));
    EXPECT_EQ(s.picker->loads.size(), 1u);
    EXPECT_TRUE(ui.key(juce::KeyPress(juce::KeyPress::downKey)));
    EXPECT_TRUE(ui.key(juce::KeyPress(juce::KeyPress::returnKey)));
    EXPECT_EQ(s.picker->loaded.uuid, "id-Beta");
    EXPECT_TRUE(s.row(1)->mainButton->getToggleState());

    // Escape closes.
    EXPECT_TRUE(ui.key(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_FALSE(s.picker->isBrowserOpen());

    // A double click on a row loads it and closes the picker.
    s.picker->setBrowserOpen(true);
    ASSERT_TRUE(PickerRig::settle(*s.picker));
    ui.doubleClick(*s.row(2)->mainButton, {20.0f, 10.0f});
    ui.settle(30);
    EXPECT_EQ(s.picker->loaded.uuid, "id-Gamma");
    EXPECT_FALSE(s.picker->isBrowserOpen());
    EXPECT_EQ(s.picker->loads.size(), 3u) << "the second press loads nothing again";
}

TEST(ContentPopupOnScreen, OpeningOnAllAsksForMissingDefaultContent)
{
    PickerRig rig;
    auto picker = rig.makePicker<QXVDBPreset>();
    auto wavetables = rig.makePicker<QXVDBWavetable>();
    UiDriver ui(rig.parent);
    if (!ui.isReady())
        GTEST_SKIP() << "no display";
    auto* issues = rig.processor.getActionableIssueManager();
    const int before = issues->getNumIssues();
    picker->setBrowserOpen(true);
    ASSERT_TRUE(PickerRig::settle(*picker));
    EXPECT_EQ(picker->getDefaultContentChecks(), 1);
    ASSERT_EQ(issues->getNumIssues(), before + 1);
    const auto issue = issues->getPresentIssue();
    EXPECT_EQ(issue->getTitle(), "Missing factory packs");
    EXPECT_EQ(issue->getDescription(), "Tessaly's included presets were not found.");
    // Raised again: queued once, shown again.
    picker->setBrowserOpen(false);
    picker->setBrowserOpen(true);
    ASSERT_TRUE(PickerRig::settle(*picker));
    EXPECT_EQ(picker->getDefaultContentChecks(), 2);
    EXPECT_EQ(issues->getNumIssues(), before + 1);
    // Another kind raises its own.
    picker->setBrowserOpen(false);
    wavetables->setBrowserOpen(true);
    ASSERT_TRUE(PickerRig::settle(*wavetables));
    EXPECT_EQ(issues->getNumIssues(), before + 2);
    EXPECT_EQ(issues->getPresentIssue()->getDescription(), "Tessaly's included wavetables were not found.");

    // With another pack selected, an opening asks nothing.
    wavetables->setBrowserOpen(false);
    rig.session().setProperty("PRESETS_POPUP_SELECTED_PACK", "Favorites", nullptr);
    picker->setBrowserOpen(true);
    ASSERT_TRUE(PickerRig::settle(*picker));
    EXPECT_EQ(picker->getDefaultContentChecks(), 2);
}

namespace
{
// The framework's menu window on the desktop, or null.
juce::Component* shownMenuWindow()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent(i); c != nullptr && c->getName() == "menu" && c->isShowing())
            return c;
    return nullptr;
}
} // namespace

TEST(ContentPopupOnScreen, ATagMenuOpensBelowItsButtonWhereverThePointerIs)
{
    OnScreenPicker s;
    s.rig.addTag("t-warm", "Warm", "Brenvikaudio::Content::Tag::Any");
    s.rig.addTag("t-dark", "Dark", "Brenvikaudio::Content::Tag::Any");
    for (const auto* id : {"id-Alpha", "id-Beta"})
        s.rig.link("t-warm", id, QXVDBSample().taggable_type);
    s.rig.link("t-dark", "id-Alpha", QXVDBSample().taggable_type);
    UiDriver ui(s.rig.parent);
    if (!ui.isReady())
        GTEST_SKIP() << "no display";
    s.picker->setBrowserOpen(true);
    ASSERT_TRUE(PickerRig::settle(*s.picker));

    // Clicked at three points of the button (its left, centre and right), the
    // menu's window starts at the button's left edge and right under it.
    for (const float x : {6.0f, 52.0f, 98.0f})
    {
        SCOPED_TRACE(x);
        auto& button = *s.picker->tagButtons[0];
        ui.click(button, {x, 11.0f});
        ASSERT_TRUE(dispatchUntil([] { return shownMenuWindow() != nullptr; }, 3000)) << "no menu opened";
        const auto menu = shownMenuWindow()->getScreenBounds();
        const auto target = button.getScreenBounds();
        EXPECT_TRUE(menu.getIntersection(target).isEmpty()) << "the menu covers its button";
        EXPECT_EQ(menu.getX(), target.getX());
        EXPECT_EQ(menu.getY(), target.getBottom());
        juce::PopupMenu::dismissAllActiveMenus();
        ASSERT_TRUE(dispatchUntil([] { return shownMenuWindow() == nullptr; }, 3000));
        ASSERT_TRUE(PickerRig::settle(*s.picker));
    }
}
