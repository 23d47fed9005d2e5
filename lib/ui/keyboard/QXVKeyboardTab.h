#pragma once

#include "constants/QXVViewColours.h"
#include "ui/toolkit/QXVComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

class QXVButton;

// One of the two vertical tabs at the bottom panel's left edge: its name
// written upwards, a power toggle at its top, three dots while the pointer is
// over it. A click (a press and release without movement) calls onClick; a
// drag starts a drag-and-drop of ["keyboard_tab", text] from the nearest
// container. The owner writes its text, shape, fill and selected state and
// binds the power toggle. Buffered. Message thread.
class QXVKeyboardTab : public QXVComponent, public juce::SettableTooltipClient
{
public:
    static constexpr const char* dragKind = "keyboard_tab";

    explicit QXVKeyboardTab(QXVProcessorInterface* processorInterface);
    ~QXVKeyboardTab() override;

    std::function<void()> onClick;
    juce::ColourGradient outlineFill;
    bool isSelected = false;
    bool curveTopLeft = false, curveTopRight = false, curveBottomLeft = false, curveBottomRight = false;
    // Toggle off, off under the pointer, on, on under the pointer.
    std::array<juce::uint32, 4> normalIconColours{
        QXVPalette::keyboardTab::iconOff, QXVPalette::keyboardTab::iconOffOver,
        QXVPalette::keyboardTab::iconOn, QXVPalette::keyboardTab::iconOnOver};
    std::array<juce::uint32, 4> selectedIconColours{
        QXVPalette::keyboardTab::selectedIcon, QXVPalette::keyboardTab::selectedIconOver,
        QXVPalette::keyboardTab::selectedIcon, QXVPalette::keyboardTab::selectedIconOver};
    juce::String text;
    // 0 the arpeggiator's tab, 1 the chord generator's: shifts the label.
    int tabKind = 0;
    std::unique_ptr<QXVButton> powerButton;

    // Copies one colour set into the power toggle's style and repaints it.
    void applyIconColours(const std::array<juce::uint32, 4>& colours);

    // The drag description of this tab: ["keyboard_tab", text].
    juce::var makeDragDescription() const;
    // Whether a drag description names a keyboard tab.
    static bool isTabDragDescription(const juce::var& description);

    // Drags this tab started (tests).
    int getDragsStarted() const noexcept { return dragsStarted; }

    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    int dragsStarted = 0;

    JUCE_DECLARE_NON_COPYABLE(QXVKeyboardTab)
};
