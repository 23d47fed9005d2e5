#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

class QXVProcessorInterface;

// The editor-wide look-and-feel: the framework's V4 look for now, with the
// processor interface of an open editor for the components it creates.
class QXVLookAndFeel : public juce::LookAndFeel_V4
{
public:
    QXVLookAndFeel();
    ~QXVLookAndFeel() override;

    // A combo box's popup: against the box, its selected item visible, at
    // least 1.2 times the box's width, one column, 21-pixel items.
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu(juce::ComboBox& box, juce::Label& label) override;

    // Not owned; the editor that installs the look-and-feel sets it.
    QXVProcessorInterface* processorInterface = nullptr;

    // How many exist in the process (one while any editor is open).
    static int getNumInstances() noexcept;

private:
    static std::atomic<int> numInstances;

    JUCE_DECLARE_NON_COPYABLE(QXVLookAndFeel)
};
