#pragma once

#include "dsp/midi/QXVChordGenerator.h"
#include "managers/presets/QXVSubPresetActions.h"
#include "ui/toolkit/QXVComponent.h"
#include "ui/toolkit/QXVDrawnSizeImage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

class QXVButton;
class QXVDropdown;
class QXVKnobContainer;
class QXVMidiManipulatorNode;
class QXVScaleDegreePanel;

// The chord generator's editor: one chord of the seven scale degrees at a
// time (base type, voicing and fifteen chord-tone toggles), the degree
// buttons, a dice that rolls a chord for the selected degree, the strum knob
// and the chord preset bar (load, step, shuffle, save sets of seven chords).
//
// Every edit copies the node's chord settings, changes the copy and hands it
// to the MIDI manipulator without its lock; the audio side takes it at its
// next block. Message thread.
class QXVChordGenPanel : public QXVComponent
{
public:
    static constexpr int manipulatorModule = 51;
    static constexpr int strumParameter = 182;
    static constexpr int numChordTones = 15;
    static constexpr const char* presetFolderName = "Chord Bank";
    static constexpr const char* presetKind = "CHORD_PRESET";

    explicit QXVChordGenPanel(QXVProcessorInterface* processorInterface);
    ~QXVChordGenPanel() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void handleMessage(const QXVMessage* message) override;

    // Enables every child while the generator is on, disables them while it is off.
    void setChordGeneratorActive(bool active);
    bool isChordGeneratorActive() const noexcept { return chordGeneratorActive; }

    // Shows the selected degree's chord in the controls.
    void _refreshFromSettings();
    // Writes the controls into the selected degree's chord and hands the settings over.
    void _applyToSettings();
    // Enables the inversions that the chord has notes for.
    void _updateVoicingAvailability(int chordType);
    // Rolls a chord for the degree selected in the degree buttons.
    void _randomizeSelectedChord();

    // The chord preset bar.
    static juce::String getChordPresetName(QXVProcessorInterface* processorInterface);
    void _showChordPresetMenu();
    void _loadRandomChordPreset();
    void _loadPreviousChordPreset();
    void _loadNextChordPreset();
    void _saveChordPreset();
    // Applies a chord preset tree to the node: its name, its chords, a reset.
    QXVSubPresetActions::LoadFunction loadPresetFunction();

    // The chord preset menu as shown, with the file of each item ID and the
    // ID of "Show user folder".
    juce::PopupMenu buildChordPresetMenu(std::vector<juce::String>& filesById, int& showUserFolderId) const;

    // Seeds the dice's generator (tests).
    void seedDiceForTesting(juce::int64 seed) { diceRandom.setSeed(seed); }

    int getSelectedChord() const noexcept { return selectedChord; }
    QXVButton& getPreviousPresetButton() noexcept { return *previousPresetButton; }
    QXVButton& getNextPresetButton() noexcept { return *nextPresetButton; }
    QXVButton& getPresetNameButton() noexcept { return *presetNameButton; }
    QXVButton& getSavePresetButton() noexcept { return *savePresetButton; }
    QXVButton& getRandomPresetButton() noexcept { return *randomPresetButton; }
    QXVScaleDegreePanel& getScaleDegreePanel() noexcept { return *scaleDegreePanel; }
    QXVDropdown& getChordTypeDropdown() noexcept { return *chordTypeDropdown; }
    QXVDropdown& getVoicingDropdown() noexcept { return *voicingDropdown; }
    QXVButton& getChordToneButton(int index) noexcept
    {
        return *chordToneButtons[static_cast<size_t>(juce::jlimit(0, numChordTones - 1, index))];
    }
    QXVButton& getRandomizeChordButton() noexcept { return *randomizeChordButton; }
    QXVKnobContainer& getStrumKnob() noexcept { return *strumKnob; }

private:
    QXVMidiManipulatorNode* getNode() const;
    QXVSubPresetActions* getSubPresetActions() const;
    void updatePresetName();
    // The chord settings with the selected degree's record changed by the edit, handed over.
    void handOver(const QXVChordGenSettings& settings);

    int selectedChord = 0;
    bool chordGeneratorActive = false;
    std::unique_ptr<QXVButton> previousPresetButton;
    std::unique_ptr<QXVButton> nextPresetButton;
    std::unique_ptr<QXVButton> presetNameButton;
    std::unique_ptr<QXVButton> savePresetButton;
    std::unique_ptr<QXVButton> randomPresetButton;
    std::unique_ptr<QXVScaleDegreePanel> scaleDegreePanel;
    std::unique_ptr<QXVDropdown> chordTypeDropdown;
    std::unique_ptr<QXVDropdown> voicingDropdown;
    std::array<std::unique_ptr<QXVButton>, numChordTones> chordToneButtons;
    std::unique_ptr<QXVButton> randomizeChordButton;
    std::unique_ptr<QXVKnobContainer> strumKnob;
    std::vector<QXVButton*> chordToneButtonList;

    juce::Random diceRandom;
    QXVDrawnSizeImage backplate; // drawn 1:1 at the paint's device pixel size
    std::unique_ptr<juce::FileChooser> saveChooser;

    JUCE_DECLARE_NON_COPYABLE(QXVChordGenPanel)
};
