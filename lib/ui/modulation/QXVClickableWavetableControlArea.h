#pragma once

#include "managers/presets/QXVSubPresetActions.h"
#include "ui/modulation/QXVClickableWavetableComponent.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVComponent.h"
#include "ui/toolkit/QXVDropdown.h"

#include <memory>

// What the curve's control area and preset bar share: the editor they act
// on, the modulator and the curve node's module number, and the load of a
// curve preset into that node. Message thread.
class QXVClickableWavetableControlBarBase : public QXVComponent
{
public:
    QXVClickableWavetableControlBarBase(QXVProcessorInterface* processorInterface,
                                        QXVClickableWavetableComponent* curveEditor);

    QXVClickableWavetableComponent* curveEditor = nullptr;
    int modulatorIndex = -1;
    int moduleNumber = -1;

    virtual void modulatorChanged(int newModulatorIndex, int newModuleNumber);

    // Loads a "CurvePreset" tree into the curve node of a module: its curve
    // and grid through the node's validating load (1..64 grids, at most 256
    // finite points, else the default curve) and its name, with the node's
    // blocks silent meanwhile. Nothing else of the tree reaches the node
    // state (left-out properties are logged once). False for another root
    // or no such node.
    static bool loadCurvePreset(QXVProcessorInterface* processorInterface, int moduleNumber,
                                const juce::ValueTree& preset);

protected:
    QXVSubPresetActions::LoadFunction getSubPresetLoadFunction() const;
    QXVSubPresetActions* getSubPresetActions() const;
};

// The column beside the curve editor: grid sizes, undo and redo, clear,
// random with its type menu, and snap. Message thread.
class QXVClickableWavetableControlArea_Synth : public QXVClickableWavetableControlBarBase
{
public:
    QXVClickableWavetableControlArea_Synth(QXVProcessorInterface* processorInterface,
                                           QXVClickableWavetableComponent* curveEditor);
    ~QXVClickableWavetableControlArea_Synth() override;

    void modulatorChanged(int newModulatorIndex, int newModuleNumber) override;
    void resized() override;
    void handleMessage(const QXVMessage* message) override;

    // Enables undo and redo from the editor's history.
    void refreshUndoState();
    void undo();
    void redo();
    void clear();
    // Draws a curve of the stored randomisation type (1: one of the shapes 2..9).
    void randomise();
    void showTypeMenu();
    // The stored type of the random button (1 when none is stored).
    int getRandomisationType() const;

    // The menu items of the randomisation types, in order (IDs 1..9).
    static const juce::StringArray& randomisationTypeNames();

    std::unique_ptr<QXVDropdown> horizontalGridDropdown;
    std::unique_ptr<QXVDropdown> verticalGridDropdown;
    std::unique_ptr<QXVButton> undoButton;
    std::unique_ptr<QXVButton> redoButton;
    std::unique_ptr<QXVButton> clearButton;
    std::unique_ptr<QXVButton> randomButton;
    std::unique_ptr<QXVButton> snapButton;

private:
    void selectGridDropdowns();
    juce::Identifier typeKey() const { return curveRandomisationTypeKey(moduleNumber); }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(QXVClickableWavetableControlArea_Synth)
};
