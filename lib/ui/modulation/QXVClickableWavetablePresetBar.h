#pragma once

#include "ui/modulation/QXVClickableWavetableControlArea.h"

#include <map>
#include <memory>

// The strip above the curve editor: the name of the curve preset the node
// holds (a menu of the "Curve Shapes" folders), random, previous and next
// presets, and save as a user preset. Random, previous, next and the menu
// first install the factory presets that are missing. Menus and the save dialog are
// asynchronous and do nothing once the bar is gone. Message thread.
class QXVClickableWavetablePresetBar_Synth : public QXVClickableWavetableControlBarBase
{
public:
    static constexpr const char* folderName = "Curve Shapes";
    static constexpr const char* presetKind = "CURVE_PRESET";

    QXVClickableWavetablePresetBar_Synth(QXVProcessorInterface* processorInterface,
                                         QXVClickableWavetableComponent* curveEditor);
    ~QXVClickableWavetablePresetBar_Synth() override;

    void modulatorChanged(int newModulatorIndex, int newModuleNumber) override;
    void handleMessage(const QXVMessage* message) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    void loadRandomPreset();
    void step(int direction);
    void showPresetMenu();
    void showSaveDialog();
    // Saves the node's curve under this file (the name becomes the preset's name).
    bool saveTo(const juce::File& file);
    // The menu of the preset folders, the file of each item and the id of "Show user folder" (0: none).
    juce::PopupMenu buildPresetMenu(std::map<int, juce::String>& filesById, int& showUserFolderId) const;

    std::unique_ptr<QXVButton> randomButton;
    std::unique_ptr<QXVButton> previousButton;
    std::unique_ptr<QXVButton> nextButton;
    std::unique_ptr<QXVButton> saveButton;
    std::unique_ptr<QXVButton> nameButton;

private:
    void showName();
    std::unique_ptr<juce::FileChooser> saveChooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(QXVClickableWavetablePresetBar_Synth)
};
