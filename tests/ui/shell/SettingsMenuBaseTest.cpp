/*
 * Tests how the settings menu builds its items: the ids, ticks and actions they get, and how
 * toggles and choices read and write developer settings and node properties. The fixture's start()
 * makes a fresh plugin instance and a menu on it, and the tests add items straight to that menu.
 * shown() refreshes the ticks and describes the menu as plain values, item() finds an entry by its
 * text, and choose() runs an entry's action by its id. Results are read back from the settings,
 * the synth node's state tree or the message bus. Several tests also change a value behind the
 * menu's back and expect the next refresh to show it.
 */
#include "ui/UiTestSupport.h"

#include "constants/QXVMessageNames.h"
#include "core/QXVMenus.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "ui/shell/QXVGlobalSettingsPopupMenu.h"

#include <vector>

using namespace tessaly::test::ui;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;

namespace
{
constexpr int synthModule = 52;

class SettingsMenuBase : public ::testing::Test
{
protected:
    void SetUp() override { start(""); }

    // Replaces the instance and the menu. A test may call it again for other settings, but items,
    // pointers and trees taken from the earlier pair must not be used afterwards.
    void start(const juce::String& settingsAttributes)
    {
        // The menu was built on the instance's processor, so it has to go first.
        menu.reset();
        instance.reset();
        // Written after the old instance is gone and before the new one is made, so the new one
        // finds these settings when it starts.
        if (settingsAttributes.isNotEmpty())
            writeSettingsFile(settingsAttributes);
        instance = std::make_unique<Instance>();
        menu = std::make_unique<QXVGlobalSettingsPopupMenu>(pi());
    }
    QXVProcessorInterface* pi() { return instance->processor.get(); }
    QXVGlobalInfo& settings() { return instance->settings(); }
    // A juce::ValueTree is a handle to shared data, so a property set through the returned copy is
    // set on the node's own state.
    juce::ValueTree synthState() { return pi()->getAudioGraphManager()->getNodeStateTree(synthModule); }

    // The items as shown after a refresh.
    std::vector<QXVMenus::Item> shown()
    {
        // Ticks are stored in the items and go stale until this runs. Tests that want to see the
        // ticks without a refresh call QXVMenus::describe() directly.
        menu->_updateTickedItems();
        return QXVMenus::describe(*menu);
    }
    // The result refers into the given vector, which must outlive its use. A temporary vector will
    // do within a single expression, as in item(shown(), "x").ticked. For a missing text the
    // failure is recorded and a blank item returned, so the test can go on.
    const QXVMenus::Item& item(const std::vector<QXVMenus::Item>& items, const juce::String& text)
    {
        const auto* found = QXVMenus::findItem(items, text);
        EXPECT_NE(found, nullptr) << text;
        static const QXVMenus::Item none;
        return found != nullptr ? *found : none;
    }
    // Runs the action of the item with the text, as a chosen menu entry does.
    void choose(const juce::String& text)
    {
        // Kept in a variable because the found pointer refers into it.
        const auto items = shown();
        const auto* found = QXVMenus::findItem(items, text);
        // Leaves this helper, not the calling test, when the text is missing.
        ASSERT_NE(found, nullptr) << text;
        EXPECT_TRUE(menu->runItem(found->id));
    }

    // Destroyed from the bottom up: the menu, then the instance it uses, then the folders.
    ScopedTestFolders folders;
    std::unique_ptr<Instance> instance;
    std::unique_ptr<QXVGlobalSettingsPopupMenu> menu;
};

// Every entry in display order, sub-menus depth first.
void flatten(const std::vector<QXVMenus::Item>& items, std::vector<QXVMenus::Item>& out)
{
    for (const auto& entry : items)
    {
        // The entry goes in before its children, and separators are kept, so the result reads like
        // the open menu from top to bottom.
        out.push_back(entry);
        flatten(entry.subMenu, out);
    }
}

// Records the name of each property that changes, in order, repeats included.
struct CountingListener : juce::ValueTree::Listener
{
    void valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier& property) override
    {
        changes.add(property.toString());
    }
    juce::StringArray changes;
};
} // namespace

// Ids come from one counter that moves on with each _createItem() call, whichever menu the item
// ends up in. The items are therefore made in display order here, "deep" between "inner a" and
// "inner b".
TEST_F(SettingsMenuBase, IdsStartAtOneAndRunAcrossEverySubMenu)
{
    std::vector<juce::String> ran;
    const auto make = [&](const char* text, std::function<bool()> tick = {})
    {
        // The text is captured as a pointer, which stays valid because the callers pass string
        // literals.
        return menu->_createItem(
            text, [&ran, text] { ran.push_back(text); }, std::move(tick));
    };

    const auto first = make("first");
    EXPECT_EQ(first.itemID, 1);
    EXPECT_TRUE(first.isEnabled);
    EXPECT_FALSE(first.isTicked);
    EXPECT_EQ(first.action, nullptr) << "the action stays with the menu";
    EXPECT_EQ(first.subMenu, nullptr);
    EXPECT_EQ(menu->getNumItems(), 0) << "made, not added";
    menu->addItem(first);
    menu->addSeparator();
    // JUCE copies a sub-menu when it is added, so each one must be filled before it goes into its
    // parent: "deep" into deeper, then deeper into sub, then sub into the menu.
    juce::PopupMenu sub;
    sub.addItem(make("inner a", [] { return true; }));
    juce::PopupMenu deeper;
    deeper.addItem(make("deep"));
    sub.addSubMenu("deeper", deeper, true);
    sub.addItem(make("inner b"));
    menu->addSubMenu("sub", sub, true);
    menu->addItem(make("last"));

    std::vector<QXVMenus::Item> all;
    flatten(shown(), all);
    juce::StringArray order;
    for (const auto& entry : all)
        order.add(entry.separator ? juce::String("-") : entry.text + "=" + juce::String(entry.id));
    // Separators and sub-menu entries take no number from the counter: they show as "-" and 0, and
    // the five real items get 1 to 5 without a gap.
    EXPECT_EQ(order.joinIntoString(", "),
              "first=1, -, sub=0, inner a=2, deeper=0, deep=3, inner b=4, last=5");

    const auto& callbacks = menu->getTickedItemCallbacks();
    ASSERT_EQ(callbacks.size(), 5u);
    // The callbacks lie in one flat list across all sub-menus, with id k + 1 at index k.
    for (size_t k = 0; k < callbacks.size(); ++k)
        EXPECT_EQ(callbacks[k].itemId, static_cast<int>(k) + 1);
    EXPECT_FALSE(callbacks[0].isTicked) << "an empty test is kept as empty";
    EXPECT_TRUE(callbacks[1].isTicked);

    // Run out of order, so an action has to be found by its id and not by its turn.
    for (const int id : {3, 1, 5})
        EXPECT_TRUE(menu->runItem(id));
    EXPECT_EQ(ran, (std::vector<juce::String>{"deep", "first", "last"}));
    // The id that sub-menu entries carry, a negative one, and the first one past the five items.
    for (const int id : {0, -1, 6})
        EXPECT_FALSE(menu->runItem(id)) << id;
}

// The tests capture the local flags by reference, so assigning a flag changes what the next
// refresh reads.
TEST_F(SettingsMenuBase, TicksFollowTheirTestsAtEveryRefresh)
{
    bool a = true, b = false, c = true;
    menu->addItem(menu->_createItem("a", {}, [&] { return a; }));
    juce::PopupMenu sub;
    sub.addItem(menu->_createItem("b", {}, [&] { return b; }));
    sub.addItem(menu->_createItem("c", {}, [&] { return c; }));
    sub.addItem(menu->_createItem("no test", {}));
    menu->addSubMenu("sub", sub, true);

    auto items = shown();
    EXPECT_TRUE(item(items, "a").ticked);
    EXPECT_FALSE(item(items, "b").ticked);
    EXPECT_TRUE(item(items, "c").ticked);
    EXPECT_FALSE(item(items, "no test").ticked);
    EXPECT_FALSE(item(items, "sub").ticked) << "a sub-menu entry never ticks";

    // Changed elsewhere: nothing moves until the next refresh, which shows it.
    a = false;
    b = true;
    // Described without a refresh, so the tick still has its old value although a is already
    // false.
    EXPECT_TRUE(item(QXVMenus::describe(*menu), "a").ticked);
    items = shown();
    EXPECT_FALSE(item(items, "a").ticked);
    EXPECT_TRUE(item(items, "b").ticked);

    // Nothing true: no tick anywhere.
    b = c = false;
    std::vector<QXVMenus::Item> all;
    flatten(shown(), all);
    for (const auto& entry : all)
        EXPECT_FALSE(entry.ticked) << entry.text;
}

TEST_F(SettingsMenuBase, DeveloperTogglesNeedDeveloperModeAndAnUpperCaseKey)
{
    // Developer mode off: nothing added, nothing stored.
    menu->addDevFeatureItem("PROCESSOR_PROFILING", "PROCESSOR_PROFILING_CHANGED");
    EXPECT_EQ(menu->getNumItems(), 0);
    EXPECT_TRUE(menu->getTickedItemCallbacks().empty());

    start("DEV_FEATURES_MODE=\"1\"");
    // The label is made from the key: underscores become blanks and words go to lower case after
    // the first, while MIDI, LFO and UI keep their capitals.
    const struct
    {
        const char* key;
        const char* label; // empty: no item
    } cases[] = {
        {"PROCESSOR_PROFILING", "Dev | Processor profiling"},
        {"SHOW_MIDI_LFO_UI", "Dev | Show MIDI LFO UI"},
        {"Processor_profiling", ""},
        {"LOWER_cASE", ""},
        {"WITH BLANK", ""},
        {"WITH\tTAB", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.key);
        // Counted afresh for each key, as accepted ones leave their item in the menu for the rest
        // of the loop.
        const int before = menu->getNumItems();
        menu->addDevFeatureItem(c.key, {});
        const bool added = juce::String(c.label).isNotEmpty();
        EXPECT_EQ(menu->getNumItems(), before + (added ? 1 : 0));
        // "Processor_profiling" differs from an accepted key only in case, so the lookup has to
        // tell the two apart.
        EXPECT_EQ(settings().hasDevFeature(c.key), added) << "stored only for a toggle that was added";
        if (added)
        {
            EXPECT_EQ(QXVMenus::describe(*menu).back().text, c.label);
        }
    }
    // Six keys were offered and two accepted.
    EXPECT_EQ(menu->getTickedItemCallbacks().size(), 2u) << "refused keys take no id";
}

TEST_F(SettingsMenuBase, AProfilingToggleStoresAndPostsItsNewState)
{
    start("DEV_FEATURES_MODE=\"1\"");
    // Listens before the item is added, so a message posted by the adding itself would be counted
    // too.
    RecordingBusListener bus(pi(), {QXVMessageNames::PROCESSOR_PROFILING_CHANGED});
    menu->addDevProcessorProfilingItem();
    // Adding the item is enough to store the key, with the value false.
    EXPECT_TRUE(settings().hasDevFeature("PROCESSOR_PROFILING"));
    EXPECT_FALSE(settings().getDevFeature("PROCESSOR_PROFILING"));
    EXPECT_FALSE(item(shown(), "Dev | Processor profiling").ticked);

    // Two choices take the value from false to true and back.
    for (const bool expected : {true, false})
    {
        choose("Dev | Processor profiling");
        EXPECT_EQ(settings().getDevFeature("PROCESSOR_PROFILING"), expected);
        EXPECT_EQ(item(shown(), "Dev | Processor profiling").ticked, expected);
    }
    // The messages arrive through the message loop, so it has to run before they are counted.
    runMessageLoopFor(20);
    // One message for each choice. The first value carries the new state as a real bool; the other
    // three stay void.
    ASSERT_EQ(bus.messages.size(), 2u);
    EXPECT_TRUE(static_cast<bool>(bus.messages[0].value1));
    EXPECT_TRUE(bus.messages[0].value1.isBool());
    EXPECT_FALSE(static_cast<bool>(bus.messages[1].value1));
    EXPECT_TRUE(bus.messages[0].value2.isVoid() && bus.messages[0].value3.isVoid() &&
                bus.messages[0].value4.isVoid());

    // Set elsewhere: the next refresh shows it.
    settings().setDevFeature("PROCESSOR_PROFILING", true);
    EXPECT_TRUE(item(shown(), "Dev | Processor profiling").ticked);
}

TEST_F(SettingsMenuBase, ANodeToggleCreatesItsPropertyAndFlipsIt)
{
    auto state = synthState();
    // Removed so that adding the items has to create them. The third property is stored as true,
    // the opposite of the default its item is given, to show which of the two wins.
    state.removeProperty("MenuTestOff", nullptr);
    state.removeProperty("MenuTestOn", nullptr);
    state.setProperty("MenuTestStored", true, nullptr);
    CountingListener listener;
    // Attached after the preparation above, so what it records comes from the menu.
    state.addListener(&listener);

    juce::PopupMenu target;
    menu->addNodePropertyItem("off", synthModule, "MenuTestOff", false, &target);
    menu->addNodePropertyItem("on", synthModule, "MenuTestOn", true, nullptr);
    menu->addNodePropertyItem("stored", synthModule, "MenuTestStored", false, nullptr);
    // The target is filled through its pointer first, since adding it copies it.
    menu->addSubMenu("target", target, true);
    EXPECT_EQ(target.getNumItems(), 1) << "the target got the first, the menu the others";

    ASSERT_TRUE(state.hasProperty("MenuTestOff"));
    EXPECT_TRUE(state["MenuTestOff"].isBool());
    EXPECT_FALSE(static_cast<bool>(state["MenuTestOff"]));
    EXPECT_TRUE(static_cast<bool>(state["MenuTestOn"]));
    EXPECT_TRUE(static_cast<bool>(state["MenuTestStored"])) << "a stored value is kept";
    EXPECT_TRUE(listener.changes.contains("MenuTestOff")) << "listeners hear the default";

    auto items = shown();
    EXPECT_FALSE(item(items, "off").ticked);
    EXPECT_TRUE(item(items, "on").ticked);
    EXPECT_TRUE(item(items, "stored").ticked);

    // Twice: back to the first value and tick; the item's own refresh shows each step.
    for (const bool expected : {true, false})
    {
        choose("off");
        EXPECT_EQ(static_cast<bool>(state["MenuTestOff"]), expected);
        // Described without shown(), so the new tick must come from running the item.
        EXPECT_EQ(item(QXVMenus::describe(*menu), "off").ticked, expected);
    }

    // Removed elsewhere: read as the default, and the choice writes its negation.
    state.removeProperty("MenuTestOn", nullptr);
    EXPECT_TRUE(item(shown(), "on").ticked);
    // The missing property counts as its default, true, so the toggle stores false.
    choose("on");
    EXPECT_FALSE(static_cast<bool>(state["MenuTestOn"]));
    // The tree holds a plain pointer to the listener, which is destroyed before the tree at the
    // end of the test.
    state.removeListener(&listener);
}

TEST_F(SettingsMenuBase, ANodeChoiceTicksTheStoredIndexOnly)
{
    auto state = synthState();
    state.removeProperty("MenuTestChoice", nullptr);
    // The default is a bool although the property will hold an index: it is stored as false and
    // read as 0 until a choice is made.
    menu->addNodePropertySubmenu("Choice", {"A", "B", "C"}, synthModule, "MenuTestChoice", false, nullptr);
    ASSERT_TRUE(state.hasProperty("MenuTestChoice"));
    EXPECT_FALSE(static_cast<bool>(state["MenuTestChoice"]));

    const auto tickedTexts = [&]
    {
        juce::StringArray ticked;
        // Must be a named variable: the loop runs over a sub-menu inside it, and a temporary would
        // be gone before the first pass.
        const auto items = shown();
        for (const auto& entry : item(items, "Choice").subMenu)
            if (entry.ticked)
                ticked.add(entry.text);
        return ticked.joinIntoString(",");
    };
    EXPECT_EQ(tickedTexts(), "A") << "a default of false reads as index 0";
    choose("C");
    // The choice stores the entry's position as an int, 2 for the third of three.
    EXPECT_EQ(static_cast<int>(state["MenuTestChoice"]), 2);
    EXPECT_TRUE(state["MenuTestChoice"].isInt());
    EXPECT_EQ(tickedTexts(), "C");

    // Just past the last index, below the first and far outside. Such a value is not clamped to a
    // neighbour; no entry is ticked.
    for (const auto& outside : {juce::var(3), juce::var(-1), juce::var(100)})
    {
        state.setProperty("MenuTestChoice", outside, nullptr);
        EXPECT_EQ(tickedTexts(), "") << outside.toString();
    }
    state.setProperty("MenuTestChoice", 1, nullptr);
    EXPECT_EQ(tickedTexts(), "B") << "set elsewhere";
}

TEST_F(SettingsMenuBase, ItemsOfAModuleWithoutANodeReadTheirDefaults)
{
    constexpr int noModule = 999;
    // The test means something only while this module has no state, so it stops here if one ever
    // turns up.
    ASSERT_FALSE(pi()->getAudioGraphManager()->getNodeStateTree(noModule).isValid());
    menu->addNodePropertyItem("toggle", noModule, "MenuTestOff", true, nullptr);
    // The default here is an index: 1 selects "B".
    menu->addNodePropertySubmenu("Choice", {"A", "B"}, noModule, "MenuTestChoice", 1, nullptr);
    auto items = shown();
    EXPECT_TRUE(item(items, "toggle").ticked);
    EXPECT_TRUE(item(items, "B").ticked);
    EXPECT_FALSE(item(items, "A").ticked);
    // Both actions run and report success, but there is no tree to write to, so the next refresh
    // falls back to the defaults.
    choose("toggle");
    choose("A");
    items = shown();
    EXPECT_TRUE(item(items, "toggle").ticked) << "nothing stored";
    EXPECT_TRUE(item(items, "B").ticked);
}
