/*
 * Counts the living look-and-feel objects in an atomic counter and sets up combo box popups.
 */
#include "QXVLookAndFeel.h"

std::atomic<int> QXVLookAndFeel::numInstances{0};

QXVLookAndFeel::QXVLookAndFeel()
{
    ++numInstances;
}

QXVLookAndFeel::~QXVLookAndFeel()
{
    --numInstances;
}

int QXVLookAndFeel::getNumInstances() noexcept
{
    return numInstances.load();
}

juce::PopupMenu::Options QXVLookAndFeel::getOptionsForComboBoxPopupMenu(juce::ComboBox& box, juce::Label&)
{
    // The minimum width is cut to whole pixels: a box 101 wide gives 121.2, so 121.
    return juce::PopupMenu::Options()
        .withTargetComponent(&box)
        .withItemThatMustBeVisible(box.getSelectedId())
        .withMinimumWidth(static_cast<int>(box.getWidth() * 1.2))
        .withMaximumNumColumns(1)
        .withStandardItemHeight(21);
}
