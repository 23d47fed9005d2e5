#pragma once

#include "constants/QXVViewColours.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVComponent.h"
#include "ui/toolkit/QXVLookAndFeel.h"
#include "ui/toolkit/QXVSvg.h"
#include "ui/toolkit/QXVTextEditor.h"

#include <functional>
#include <memory>

// The browser's search field: a pill with a magnifier, a single-line editor
// and a round clear button that shows while the field holds text. It does not
// search while the user types: Return and the clear button call
// onTextCommitted. The owner reads and writes the text through getEditor().
// Message thread.
class QXVBrowserTextBar : public QXVComponent
{
public:
    static constexpr int maxTextLength = 1024;
    static constexpr juce::uint32 fillColour = QXVPalette::browserTextBar::fill;
    static constexpr juce::uint32 outlineColour = QXVPalette::browserTextBar::outline;
    static constexpr juce::uint32 textColour = QXVPalette::browserTextBar::text;
    static constexpr juce::uint32 placeholderColour = QXVPalette::browserTextBar::placeholder;

    QXVBrowserTextBar(QXVProcessorInterface* processorInterface, const juce::String& placeholder);
    ~QXVBrowserTextBar() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    // Empties the field (and its undo history) and hides the clear button;
    // onTextCommitted is not called.
    void clearText();

    juce::TextEditor& getEditor() noexcept { return textEditor->editor; }
    QXVTextEditor& getTextEditor() noexcept { return *textEditor; }
    QXVButton& getClearButton() noexcept { return *clearButton; }
    const juce::Path& getOutline() const noexcept { return outline; }
    QXVSvg& getSearchIcon() noexcept { return searchIcon; }
    // Where the magnifier's centre lies.
    juce::Point<float> getIconCentre() const noexcept
    {
        return {16.5f, static_cast<float>(getHeight()) / 2.0f};
    }

    std::function<void()> onTextCommitted;

    // The editor draws no background: the field's fill shows behind the text.
    // A look of this field alone: it leaves the editor's font caches alone and
    // does not count as the editor-wide look.
    struct TextEditorFeel : QXVLookAndFeel
    {
        TextEditorFeel() : QXVLookAndFeel(KeepFontCaches{}) {}
        void fillTextEditorBackground(juce::Graphics&, int, int, juce::TextEditor&) override {}
    };

private:
    void updateClearButton();
    void commit();

    TextEditorFeel feel;
    QXVSvg searchIcon;
    juce::Path outline;
    std::unique_ptr<QXVTextEditor> textEditor;
    std::unique_ptr<QXVButton> clearButton;

    JUCE_DECLARE_NON_COPYABLE(QXVBrowserTextBar)
};
