#pragma once

#include "services/QXVAudioGraphManagerInterface.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVComponent.h"

#include <memory>

class QXVProcessorGroupBank;

// The strip above the effect chain that handles rack presets (sub-presets of
// the kind "Effect Rack": the whole rack in one file): the rack bypass, the
// name of the rack preset last loaded or saved (a click opens the menu of
// rack presets), previous / next and save. Message thread.
class QXVFullRackMenu : public QXVComponent, public QXVAudioGraphManagerInterface::GraphListener
{
public:
    QXVFullRackMenu(QXVProcessorInterface* processorInterface, int bankIndex);
    ~QXVFullRackMenu() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void handleMessage(const QXVMessage* message) override;
    void graphRebuilt() override;

    // Opens the menu of rack presets at the anchor (no modal loop).
    void showPresetPopup(juce::Button* anchor);
    // Loads the rack preset after (+1) or before (-1) the one named on the strip.
    void loadAdjacent(int step);
    // Asks for a file and saves the rack into it.
    void save();

    // The rack as a rack-preset tree named `name` (without "Meta"): the bank's
    // settings, then each slot's settings and its selected effect's sub-preset
    // tree in the bank's fixed slot order. Writes `name` into each selected
    // node's "SubPresetName", as a module save does.
    juce::ValueTree createRackPresetTree(const juce::String& name);
    // Saves the rack into the file; the bank's name and the nodes' sub-preset
    // names change only when the file was written.
    bool saveToFile(const juce::File& file);

    static constexpr const char* kindName = "Effect Rack";
    static constexpr const char* rootType = "Full_Bank_SubPreset";

    QXVProcessorGroupBank* bank = nullptr;
    std::unique_ptr<QXVButton> powerButton;
    std::unique_ptr<QXVButton> previousButton;
    std::unique_ptr<QXVButton> nextButton;
    std::unique_ptr<QXVButton> nameButton;
    std::unique_ptr<QXVButton> saveButton;
    juce::Path outline;

private:
    void _refreshName();
    std::function<bool(const juce::ValueTree&)> _loadFunction() const;

    std::unique_ptr<juce::FileChooser> chooser;
    QXVAudioGraphManagerInterface* graph = nullptr;

    JUCE_DECLARE_WEAK_REFERENCEABLE(QXVFullRackMenu)
    JUCE_DECLARE_NON_COPYABLE(QXVFullRackMenu)
};
