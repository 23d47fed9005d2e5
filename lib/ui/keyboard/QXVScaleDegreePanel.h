#pragma once

#include "dsp/midi/QXVScale.h"
#include "ui/toolkit/QXVComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class QXVMidiManipulatorNode;
class QXVScaleDegreePanel;

// One scale degree: its Roman numeral over the name of the scale note on it.
// A press selects it; a drag carries ["scale_degree_button", degree] and a
// drop of another degree copies that degree's chord onto this one.
class QXVScaleDegreeButton : public QXVComponent,
                             public juce::DragAndDropTarget,
                             public juce::SettableTooltipClient
{
public:
    QXVScaleDegreeButton(QXVProcessorInterface* processorInterface, QXVScaleDegreePanel& owner,
                         int degreeIndex);
    ~QXVScaleDegreeButton() override;

    static constexpr const char* dragKind = "scale_degree_button";

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragEnter(const SourceDetails& details) override;
    void itemDragExit(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;

    int getDegreeIndex() const noexcept { return degreeIndex; }
    bool isSelected() const noexcept { return selected; }
    bool isDragOver() const noexcept { return dragOver; }
    const juce::String& getDegreeLabel() const noexcept { return degreeLabel; }
    const juce::String& getNoteName() const noexcept { return noteName; }
    const juce::Path& getOutline() const noexcept { return outline; }

    std::function<void()> onClick;

private:
    friend class QXVScaleDegreePanel;

    QXVScaleDegreePanel& owner;
    const int degreeIndex;
    juce::String noteName;
    juce::String degreeLabel;
    bool selected = false;
    bool dragOver = false;
    bool dragStarted = false;
    juce::Path outline;

    JUCE_DECLARE_NON_COPYABLE(QXVScaleDegreeButton)
};

// The seven degree buttons I to VII of the chord generator: the selection
// (pressed, or following the degree of the last note the MIDI manipulator
// played), the scale's note names, and chord copies between degrees handed
// to the node without its lock. Message thread.
class QXVScaleDegreePanel : public QXVComponent
{
public:
    static constexpr int numDegrees = 7;
    static constexpr int manipulatorModule = 51;

    explicit QXVScaleDegreePanel(QXVProcessorInterface* processorInterface);
    ~QXVScaleDegreePanel() override;

    // Selects the button and posts the pressed-degree message with its degree;
    // the button already selected changes nothing and posts nothing.
    void _selectButton(QXVScaleDegreeButton* button);
    // The note names of the node's present scale under the buttons.
    void _updateDegreeNoteNames();
    // Selects the degree of the last played note without posting.
    void _highlightNoteDegree();
    // Copies the chord of one degree onto another, hands the settings to the
    // node and writes them into its state; the same degree changes nothing.
    bool copyChord(int fromDegree, int toDegree);

    int getSelectedIndex() const noexcept { return selectedIndex; }
    int getLastNote() const noexcept { return lastNote; }
    QXVScaleDegreeButton& getButton(int i) noexcept
    {
        return *buttons[static_cast<size_t>(juce::jlimit(0, 6, i))];
    }

    void resized() override;
    void handleMessage(const QXVMessage* message) override;

private:
    friend class QXVScaleDegreeButton;

    QXVMidiManipulatorNode* getNode() const;
    // The node's published scale (root and seven-step type), read without a lock.
    const QXVScale& currentScale();
    void moveSelectionTo(int index);

    int lastNote = -1;
    int selectedIndex = 0;
    std::array<std::unique_ptr<QXVScaleDegreeButton>, numDegrees> buttons;
    QXVScale scale;
    std::uint32_t lastScaleWord = ~std::uint32_t{0};

    JUCE_DECLARE_NON_COPYABLE(QXVScaleDegreePanel)
};
