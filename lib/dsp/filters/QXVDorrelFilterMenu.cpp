/*
 * Fills a combo box's root menu with one sub-menu per group of filter modes, setting separators in
 * front of the modes that the group lists.
 */
#include "QXVDorrelFilter.h"

#include "dsp/filters/QXVFilterModeNames.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>

void QXVDorrelFilter::createModelMenu(juce::ComboBox& box)
{
    // Item IDs run on from group to group; separators take none.
    int nextId = 1;
    for (const auto& group : QXVFilterModeNames::groups)
    {
        juce::PopupMenu menu;
        for (int mode = group.firstMode; mode < group.firstMode + group.numModes; ++mode)
        {
            const auto& separators = group.separatorsBefore;
            if (std::find(separators.begin(), separators.end(), mode) != separators.end())
                menu.addSeparator();
            // The counter equals mode + 1 only because the groups cover modes 0 to 58 in order
            // without gaps.
            menu.addItem(nextId++, QXVFilterModeNames::names[static_cast<size_t>(mode)], true, false);
        }
        box.getRootMenu()->addSubMenu(group.name, menu, true);
    }
}
