#pragma once

#include "constants/QXVViewColours.h"
#include "ui/toolkit/QXVComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The release notes of an offered version ("Updates/<version>/Changelog.txt")
// in a vertically scrolling area: version lines as headings, the rest as
// body lines. The file is read at the first paint that finds it (while it is
// missing, at most once a second), at most maxFileBytes of it, as UTF-8 with
// invalid bytes replaced, and shown as plain text. Message thread only.
class QXVChangelogViewport : public QXVComponent
{
public:
    static constexpr size_t maxFileBytes = 256 * 1024;
    static constexpr int scrollBarThickness = 4;
    static constexpr juce::uint32 textColour = QXVPalette::changelogViewport::text;
    static constexpr juce::uint32 barBackground = QXVPalette::changelogViewport::barBackground;
    static constexpr juce::uint32 barThumb = QXVPalette::changelogViewport::barThumb;
    // The text's left inset inside the content, and the width it leaves free
    // on the right of the scroll bar.
    static constexpr int textInset = 14;
    static constexpr int widthReserve = 35;

    // The laid-out text, drawn 14 px in from the left.
    class ChangelogComponent : public juce::Component
    {
    public:
        ChangelogComponent();
        ~ChangelogComponent() override;
        void paint(juce::Graphics& g) override;

        juce::TextLayout layout;
    };

    QXVChangelogViewport(QXVProcessorInterface* processorInterface, juce::String version);
    ~QXVChangelogViewport() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    // Reads and lays out the file now when it has not been laid out yet
    // (what the first paint does); true once a text is shown.
    bool buildIfNeeded();

    const juce::String& getVersion() const noexcept { return version; }
    juce::Viewport& getViewport() noexcept { return viewport; }
    ChangelogComponent& getContent() noexcept { return content; }
    bool isBuilt() const noexcept { return content.layout.getNumLines() > 0; }
    // How often the file was looked for (tests check the once-a-second rule).
    int getNumReadAttempts() const noexcept { return readAttempts; }

    // The attributed text of a changelog's text: each CR LF, then each lone CR,
    // becomes one line break; a trimmed line of digits and dots holding a dot
    // is a 14-pt heading (one blank body line before every heading but the
    // first), every other line a 10-pt body line with its leading blanks.
    static juce::AttributedString makeText(const juce::String& fileText);
    // UTF-8 bytes as text, each invalid byte (or cut sequence) as U+FFFD.
    static juce::String decodeUtf8(const char* data, size_t size);

private:
    void layOut();

    juce::String version;
    juce::Viewport viewport;
    ChangelogComponent content;
    juce::AttributedString text;
    bool hasText = false;
    int readAttempts = 0;
    juce::uint32 lastAttemptMs = 0;

    JUCE_DECLARE_NON_COPYABLE(QXVChangelogViewport)
};
