#pragma once

#include "constants/QXVToolkitColours.h"
#include "services/QXVProcessorAccess.h"
#include "ui/toolkit/QXVShadowRenderer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

// The editor's text label: draws its text itself as an attributed text in
// which sharp and flat signs take the symbol face, with an optional coloured
// prefix, upper case, dimming while hovered and lock brackets when its parent
// is a locked control (QXVLockStateQuery). Its own look-and-feel styles the
// in-place editor: light text on a dark pill with an inner shadow. Editing
// and the tooltip are juce::Label's. Rendering is buffered: an owner that
// changes a member repaints. Message thread.
class QXVLabel : public juce::Label, public QXVProcessorAccess
{
public:
    static constexpr juce::uint32 defaultTextColour = QXVPalette::label::defaultText;
    static constexpr juce::uint32 editorTextColour = QXVPalette::label::editorText;
    static constexpr juce::uint32 editorBackgroundColour = QXVPalette::label::editorBackground;
    static constexpr juce::uint32 caretColour = QXVPalette::label::caret;
    static constexpr QXVShadowLook::Look editorShadowStyle = QXVShadowLook::InsetBlack;
    // A hovered label with dimOnHover, and a disabled one with dimWhileDisabled,
    // shows its colour's red, green and blue at 5/7.
    static constexpr float hoverDimming = 0.71428573f;

    class QXVLabelLookAndFeel : public juce::LookAndFeel_V4, public QXVProcessorAccess
    {
    public:
        explicit QXVLabelLookAndFeel(QXVProcessorInterface* processorInterface);
        ~QXVLabelLookAndFeel() override;

        // The pill (or a fixed corner) in editorBackgroundColour with the InsetBlack inner shadow.
        void fillTextEditorBackground(juce::Graphics& g, int width, int height,
                                      juce::TextEditor& editor) override;
        void drawTextEditorOutline(juce::Graphics& g, int width, int height,
                                   juce::TextEditor& editor) override;
        juce::CaretComponent* createCaretComponent(juce::Component* keyFocusOwner) override;

        QXVShadowRenderer shadowRenderer;
        int cornerRadius = 0; // read only with useFixedCornerRadius
        bool useFixedCornerRadius = false;
        bool drawEditorBackground = true;
    };

    explicit QXVLabel(QXVProcessorInterface* processorInterface);
    ~QXVLabel() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    juce::Colour textColour{defaultTextColour};
    juce::String prefixText;
    juce::Colour prefixColour{QXVPalette::label::prefix};
    QXVLabelLookAndFeel labelLookAndFeel;
    bool upperCase = false;
    bool dimOnHover = false;
    bool dimWhileDisabled = false;
    juce::StringArray textsToRemove;

    // The text as paint would draw it now (removals, brackets, upper case),
    // and the colour it would take.
    juce::String getDisplayedText() const;
    juce::Colour getDisplayedTextColour() const;
    // The attributed text the last paint drew (empty while the editor showed).
    const juce::AttributedString& getLastAttributedText() const noexcept { return lastAttributedText; }

    // Labels alive in the process (QXVLabel and every derived label).
    static int getNumInstances() noexcept { return numInstances.load(); }

    // The look of the in-place editor: light text with an invisible
    // selection, the label's font, no indents, no popup menu.
    static void styleInPlaceEditor(juce::TextEditor& editor, const juce::Font& font);

protected:
    // Whether the pointer is over the label itself, for dimming.
    virtual bool isPointerOver() const { return isMouseOver(false); }

private:
    bool showsLockBrackets() const;

    juce::AttributedString lastAttributedText;
    static std::atomic<int> numInstances;

    JUCE_DECLARE_NON_COPYABLE(QXVLabel)
};
