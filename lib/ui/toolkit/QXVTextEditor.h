#pragma once

#include "constants/QXVToolkitColours.h"
#include "ui/toolkit/QXVComponent.h"

// The editor's single-line text field: a styled juce::TextEditor in a pill
// shadow that takes keystrokes only after a click into it, and gives the
// focus back at the next click anywhere else (it listens to every click of
// the desktop while it holds the focus), on Return, on Escape and when it
// loses the focus. The editor's window losing the window system's focus to
// the host's window it sits in (a window manager focusing the host's window
// for the click) does not end the editing: the field takes the focus back.
// The owner reads and writes `editor` directly. Message thread.
class QXVTextEditor : public QXVComponent, public juce::TextEditor::Listener
{
public:
    static constexpr juce::uint32 textColour = QXVPalette::textEditor::text;

    explicit QXVTextEditor(QXVProcessorInterface* processorInterface);
    ~QXVTextEditor() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void resized() override;
    void focusOfChildComponentChanged(FocusChangeType cause) override;

    void textEditorReturnKeyPressed(juce::TextEditor&) override;
    void textEditorEscapeKeyPressed(juce::TextEditor&) override;
    void textEditorFocusLost(juce::TextEditor&) override;
    void textEditorTextChanged(juce::TextEditor&) override {}

    // Whether the field listens to the desktop's clicks now.
    bool isListeningToDesktop() const noexcept { return listeningToDesktop; }

    juce::TextEditor editor;

private:
    void endEditing();
    void stopListeningToDesktop();

    bool listeningToDesktop = false;
    // Whether the field's last loss of the focus came with its window's loss
    // of the window system's focus to the host's window, and how often the
    // field took it back since the click (a host that keeps taking it ends
    // the editing).
    bool lostToHostWindow = false;
    int focusTakenBack = 0;
    static constexpr int maxFocusTakenBack = 3;

    JUCE_DECLARE_NON_COPYABLE(QXVTextEditor)
};
