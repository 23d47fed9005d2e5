#pragma once

#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVComponent.h"
#include "ui/toolkit/QXVLookAndFeel.h"
#include "ui/toolkit/QXVSvg.h"
#include "ui/toolkit/QXVTextEditor.h"

#include <functional>
#include <memory>

// The preset popup's search field: a dark pill with a magnifier, a one-line
// text field and a clear button that shows while the field holds text. Every
// text change, every Return and every clearing call onSearch; the owner reads
// the text from getEditor(). The popup draws the pill's outline. Message thread.
class QXVTessalyPresetPopupSearchBar : public QXVComponent
{
public:
    static constexpr int maxTextLength = 1024;
    static constexpr juce::uint32 fillColour = 0xff1c1f24;
    static constexpr juce::uint32 iconColour = 0xffa6aec0;
    static constexpr juce::uint32 textColour = 0xffe4e4eb;

    QXVTessalyPresetPopupSearchBar(QXVProcessorInterface* processorInterface,
                                   const juce::String& placeholder);
    ~QXVTessalyPresetPopupSearchBar() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    // Empties the field, hides the clear button, calls onSearch and gives the focus away.
    void clear();

    juce::TextEditor& getEditor() noexcept { return textField->editor; }
    QXVTextEditor& getTextField() noexcept { return *textField; }
    QXVButton& getClearButton() noexcept { return *clearButton; }
    QXVSvg& getMagnifier() noexcept { return magnifier; }
    const juce::Path& getBackground() const noexcept { return background; }

    std::function<void()> onSearch;

    // The field draws no background of its own: the pill shows behind the text.
    struct TextEditorFeel : QXVLookAndFeel
    {
        TextEditorFeel() : QXVLookAndFeel(KeepFontCaches{}) {}
        void fillTextEditorBackground(juce::Graphics&, int, int, juce::TextEditor&) override {}
    };

private:
    void search();

    TextEditorFeel feel;
    QXVSvg magnifier;
    juce::Path background;
    juce::String reportedText;
    std::unique_ptr<QXVTextEditor> textField;
    std::unique_ptr<QXVButton> clearButton;

    JUCE_DECLARE_NON_COPYABLE(QXVTessalyPresetPopupSearchBar)
};
