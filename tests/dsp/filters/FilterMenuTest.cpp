// The filter-type menu: six enabled sub-menus with the 59 mode names, item
// ID = mode + 1, separators only where the groups break.

#include "dsp/filters/QXVDorrelFilter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <set>

// Walks the combo box's root menu and checks each sub-menu against a table of expected names,
// first IDs, item counts and separator counts. On the way it collects the IDs and texts, which the
// later checks use to prove that the numbering has no gaps and to spot-check names. Finally it
// selects items by ID, the way a bound mode value would.
TEST(FilterTypeMenu, SixSubMenusHoldTheFiftyNineModesByID)
{
    juce::ComboBox box;
    QXVDorrelFilter::createModelMenu(box);

    struct Group
    {
        const char* name;
        int firstId;
        int items;
        int separators;
    };
    // Each first ID is the previous one plus its item count: 1 + 17 = 18, 18 + 7 = 25, up to 52 +
    // 8 = 60, one past the last ID. Changing a count shifts every later group.
    const Group groups[] = {{"Basic", 1, 17, 3},   {"Morphing", 18, 7, 0}, {"Creative", 25, 7, 0},
                            {"Formant", 32, 7, 1}, {"Comb", 39, 13, 4},    {"Phaser", 52, 8, 1}};
    std::set<int> ids;
    // Indexed directly by item ID, so slot 0 stays empty and 59 is the last index.
    std::vector<juce::String> names(60);
    size_t group = 0;
    for (juce::PopupMenu::MenuItemIterator root(*box.getRootMenu()); root.next(); ++group)
    {
        const auto& item = root.getItem();
        // An ASSERT, since a seventh root entry would index past the table below.
        ASSERT_LT(group, std::size(groups));
        EXPECT_EQ(item.text, groups[group].name);
        EXPECT_TRUE(item.isEnabled);
        ASSERT_NE(item.subMenu, nullptr);
        int items = 0, separators = 0, expectedId = groups[group].firstId;
        // Stays true until a real item is met, so separators don't clear it.
        bool first = true;
        for (juce::PopupMenu::MenuItemIterator it(*item.subMenu); it.next();)
        {
            const auto& entry = it.getItem();
            if (entry.isSeparator)
            {
                EXPECT_FALSE(first) << "no menu starts with a separator";
                ++separators;
                continue;
            }
            first = false;
            ++items;
            EXPECT_EQ(entry.itemID, expectedId++);
            EXPECT_TRUE(entry.isEnabled);
            EXPECT_FALSE(entry.isTicked);
            EXPECT_EQ(entry.subMenu, nullptr);
            EXPECT_TRUE(ids.insert(entry.itemID).second) << "duplicate ID " << entry.itemID;
            names[static_cast<size_t>(entry.itemID)] = entry.text;
        }
        EXPECT_EQ(items, groups[group].items) << groups[group].name;
        EXPECT_EQ(separators, groups[group].separators) << groups[group].name;
    }
    // Catches missing groups, which the loop alone would pass over silently.
    EXPECT_EQ(group, 6u);
    EXPECT_EQ(ids.size(), 59u);
    EXPECT_EQ(*ids.begin(), 1);
    // With 59 distinct IDs, a minimum of 1 and a maximum of 59 leave no gap.
    EXPECT_EQ(*ids.rbegin(), 59);

    // ID k names mode k - 1.
    EXPECT_EQ(names[1], "LP 6");
    EXPECT_EQ(names[17], "Peak");
    EXPECT_EQ(names[19], "Morph 24");
    EXPECT_EQ(names[37], "Vari-Notch");
    EXPECT_EQ(names[47], "LP Aura");
    EXPECT_EQ(names[59], "Phaser 8 -");

    // A box bound to a mode value shows the name of mode + 1.
    EXPECT_EQ(box.getNumItems(), 59);
    box.setSelectedId(18 + 1, juce::dontSendNotification);
    EXPECT_EQ(box.getText(), "Morph 24");
    box.setSelectedId(1 + 1, juce::dontSendNotification);
    EXPECT_EQ(box.getText(), "LP 12");
}
