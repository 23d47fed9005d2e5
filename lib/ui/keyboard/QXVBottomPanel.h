#pragma once

#include "ui/keyboard/QXVArpeggiatorPanel.h"
#include "ui/keyboard/QXVChordGenPanel.h"
#include "ui/keyboard/QXVKeyboardTab.h"
#include "ui/keyboard/QXVModWheel.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVComponent.h"
#include "ui/toolkit/QXVLooks.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class QXVGlideAndScalePanel;
class QXVTessalyKeyboard;

// The strip along the bottom of the main view: from left to right the wheels,
// the panel area with the on-screen keyboard and the glide-and-scale panel.
// Two tabs at the left edge open the arpeggiator or the chord generator in an
// 84-pixel strip above a shortened keyboard, switch them on and off, and swap
// places when one is dropped on the other's half (which flips the MIDI
// manipulator's "RouteArpIntoChord"). The open panel is kept in the session
// as "SELECTED_KEYBOARD_PANEL"; the play view (view 3) shows the keyboard
// alone with the compact scale column and no tabs. Message thread.
class QXVBottomPanel : public QXVComponent, public juce::DragAndDropTarget
{
public:
    static constexpr int manipulatorModule = 51;
    static constexpr int playView = QXVMainPage::Play;
    static constexpr int wheelsWidth = 143;
    static constexpr int panelAreaWidth = 720;
    static constexpr int glideWidth = 129;
    static constexpr int stripHeight = 84;

    // Keyboard panel numbers.
    enum KeyboardPanel
    {
        noPanel = 0,
        chordGeneratorPanel = 1,
        arpeggiatorPanel = 2
    };

    explicit QXVBottomPanel(QXVProcessorInterface* processorInterface);
    ~QXVBottomPanel() override;

    // Opens keyboard panel n (0 none, 1 chord generator, 2 arpeggiator): the
    // one place that lays out keyboard, panels, tabs and close button. Opening
    // a panel switches its generator on; the choice is stored in the session.
    void setSelectedKeyboardPanel(int n);
    int getSelectedKeyboardPanel() const noexcept { return selectedKeyboardPanel; }
    // Places the two tabs by "RouteArpIntoChord" (true: the arpeggiator's on top).
    void layoutKeyboardTabs();

    void resized() override;
    void paintOverChildren(juce::Graphics& g) override;
    void handleMessage(const QXVMessage* message) override;

    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragEnter(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;

    QXVKeyboardTab& getArpTab() noexcept { return *arpTab; }
    QXVKeyboardTab& getChordTab() noexcept { return *chordTab; }
    QXVButton& getCloseButton() noexcept { return *closeButton; }
    QXVModWheelPanel& getWheelPanel() noexcept { return *modWheelPanel; }
    QXVTessalyKeyboard& getKeyboard() noexcept { return *keyboard; }
    QXVArpeggiatorPanel& getArpPanel() noexcept { return *arpPanel; }
    QXVChordGenPanel& getChordPanel() noexcept { return *chordPanel; }
    QXVGlideAndScalePanel& getGlideAndScalePanel() noexcept { return *glideAndScalePanel; }
    juce::Rectangle<int> getPanelArea() const noexcept { return panelArea; }
    juce::Rectangle<int> getTabColumn() const noexcept { return tabColumn; }
    const std::array<juce::Rectangle<int>, 2>& getTabSlots() const noexcept { return tabSlots; }
    const juce::Path& getOutline() const noexcept { return outline; }

private:
    void onGeneratorToggled(QXVKeyboardTab& tab, int panelNumber);
    void setGeneratorActive(int panelNumber, bool active);
    void showTabSelected(QXVKeyboardTab& tab, bool selected);
    bool routeArpIntoChord() const;

    std::unique_ptr<QXVKeyboardTab> arpTab;
    std::unique_ptr<QXVKeyboardTab> chordTab;
    std::unique_ptr<QXVButton> closeButton;
    std::unique_ptr<QXVModWheelPanel> modWheelPanel;
    std::unique_ptr<QXVTessalyKeyboard> keyboard;
    std::unique_ptr<QXVArpeggiatorPanel> arpPanel;
    std::unique_ptr<QXVChordGenPanel> chordPanel;
    std::unique_ptr<QXVGlideAndScalePanel> glideAndScalePanel;
    juce::Rectangle<int> panelArea;
    juce::Rectangle<int> tabColumn;
    juce::Point<int> dragEntryPosition;
    std::array<juce::Rectangle<int>, 2> tabSlots{};
    int selectedKeyboardPanel = noPanel;
    int savedKeyboardPanel = noPanel;
    juce::Path outline;

    JUCE_DECLARE_NON_COPYABLE(QXVBottomPanel)
};
