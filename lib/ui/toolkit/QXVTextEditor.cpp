#include "QXVTextEditor.h"

#include "constants/QXVFonts.h"
#include "core/QXVPrivateMember.h"
#include "ui/toolkit/QXVWindowEvents.h"

#include <utility>

namespace
{
// The framework's text field registers a global mouse listener of its own for
// its whole life (it serves only the virtual keyboard's dismissal on a click
// outside, which is off unless asked for), and any global listener keeps the
// desktop's pointer poll, an X round trip 10 to 50 times a second, running.
// That listener is a private member.
struct FrameworkListenerTag : qxv::PrivateMemberTag<FrameworkListenerTag>
{
};
} // namespace
template struct qxv::PrivateMember<FrameworkListenerTag, &juce::TextEditor::globalMouseListener>;

namespace
{
void removeFrameworkListener(juce::TextEditor& editor)
{
    const auto& listener = editor.*privateMember(FrameworkListenerTag{});
    // Its MouseListener base is private too; an explicit conversion reaches it.
    juce::Desktop::getInstance().removeGlobalMouseListener((juce::MouseListener*)&listener); // NOLINT
}
} // namespace

QXVTextEditor::QXVTextEditor(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface), editor(juce::String())
{
    setCachedImageEnabled(*this, true);
    getShadow().setDrawingEnabled(true, false);
    editor.setColour(juce::TextEditor::textColourId, juce::Colour(textColour));
    editor.setSelectAllWhenFocused(true);
    editor.setJustification(juce::Justification::centred);
    editor.applyFontToAllText(QXVFonts::inter10());
    editor.setMultiLine(false, false);
    editor.setWantsKeyboardFocus(false);
    // No caret (and so no caret timer) while the field is not being edited.
    editor.setCaretVisible(false);
    editor.addListener(this);
    editor.setIndents(0, 0);
    // This field hears its clicks through its own listener (below), the desktop's only while editing.
    removeFrameworkListener(editor);
    addAndMakeVisible(editor);
    addMouseListener(this, true);
}

QXVTextEditor::~QXVTextEditor()
{
    editor.removeListener(this);
    stopListeningToDesktop();
    removeMouseListener(this);
}

void QXVTextEditor::stopListeningToDesktop()
{
    if (listeningToDesktop)
        juce::Desktop::getInstance().removeGlobalMouseListener(this);
    listeningToDesktop = false;
}

void QXVTextEditor::mouseDown(const juce::MouseEvent& e)
{
    auto* clicked = e.originalComponent;
    if (clicked == &editor || editor.isParentOf(clicked))
    {
        // Before the window takes the focus for the click (see QXVWindowEvents).
        QXVWindowEvents::watch();
        if (!listeningToDesktop)
            juce::Desktop::getInstance().addGlobalMouseListener(this);
        listeningToDesktop = true;
        editor.setWantsKeyboardFocus(true);
        editor.setCaretVisible(true);
        editor.grabKeyboardFocus();
        focusTakenBack = 0;
        return;
    }
    stopListeningToDesktop();
    endEditing();
}

void QXVTextEditor::endEditing()
{
    editor.setWantsKeyboardFocus(false);
    editor.setCaretVisible(false);
    if (editor.hasKeyboardFocus(true))
        editor.giveAwayKeyboardFocus();
}

void QXVTextEditor::textEditorReturnKeyPressed(juce::TextEditor&)
{
    endEditing();
}

void QXVTextEditor::textEditorEscapeKeyPressed(juce::TextEditor&)
{
    endEditing();
}

void QXVTextEditor::focusOfChildComponentChanged(FocusChangeType)
{
    // Told as the focus leaves the field (its end of editing follows in a
    // message): no component has it while the window system moved it off the
    // editor's window.
    if (!editor.getWantsKeyboardFocus() || editor.hasKeyboardFocus(true))
        return;
    lostToHostWindow = juce::Component::getCurrentlyFocusedComponent() == nullptr &&
                       QXVWindowEvents::whereFocusIs(editor) == QXVWindowEvents::FocusPlace::hostWindow;
}

void QXVTextEditor::textEditorFocusLost(juce::TextEditor&)
{
    if (std::exchange(lostToHostWindow, false) && editor.getWantsKeyboardFocus())
    {
        // Back already (the window gave it back), or still in the host's window: taken back.
        if (editor.hasKeyboardFocus(true))
            return;
        if (juce::Component::getCurrentlyFocusedComponent() == nullptr &&
            focusTakenBack < maxFocusTakenBack &&
            QXVWindowEvents::whereFocusIs(editor) != QXVWindowEvents::FocusPlace::elsewhere)
        {
            ++focusTakenBack;
            editor.grabKeyboardFocus();
            if (editor.hasKeyboardFocus(true))
                return;
        }
    }
    endEditing();
}

void QXVTextEditor::resized()
{
    editor.setBounds(getLocalBounds());
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    juce::Path pill;
    pill.addRoundedRectangle(0.0f, 0.0f, w, h, h / 2.0f);
    getShadow().setShadowPath(pill);
}
