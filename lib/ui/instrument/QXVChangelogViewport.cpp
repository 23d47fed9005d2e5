/*
 * Shows a version's release notes by reading them lazily. Painting calls buildIfNeeded, which
 * finds, reads and decodes the file, turns it into attributed text and hands over to layOut. That
 * step wraps the text to the current width and sizes the content the viewport scrolls. hasText
 * divides the two phases: until it is set a paint may try the file again, and afterwards a resize
 * only wraps the kept text anew.
 */
#include "QXVChangelogViewport.h"

#include "constants/QXVFonts.h"
#include "core/QXVSupportFolders.h"
#include "core/QXVUtf8.h"

#include <cmath>

namespace
{
constexpr juce::uint32 retryIntervalMs = 1000;

// Expects a trimmed line. "1.2.0" passes, while "12" fails for want of a dot, as does an empty
// line, which containsOnly alone would accept.
bool isVersionHeading(const juce::String& trimmed)
{
    return trimmed.containsChar('.') && trimmed.containsOnly("0123456789.");
}
} // namespace

QXVChangelogViewport::ChangelogComponent::ChangelogComponent()
{
    setInterceptsMouseClicks(false, false);
}

QXVChangelogViewport::ChangelogComponent::~ChangelogComponent() = default;

void QXVChangelogViewport::ChangelogComponent::paint(juce::Graphics& g)
{
    // The area keeps the full width although it starts 14 px in; the narrower wrapping in layOut
    // is what holds the text inside.
    layout.draw(g, juce::Rectangle<float>(static_cast<float>(textInset), 0.0f, static_cast<float>(getWidth()),
                                          static_cast<float>(getHeight())));
}

QXVChangelogViewport::QXVChangelogViewport(QXVProcessorInterface* processorInterface,
                                           juce::String versionText)
    : QXVComponent(processorInterface), version(std::move(versionText))
{
    viewport.setWantsKeyboardFocus(false);
    // The false keeps ownership here: content is a member and must not be deleted by the viewport.
    viewport.setViewedComponent(&content, false);
    viewport.setScrollBarsShown(true, false, true, false);
    viewport.setScrollBarThickness(scrollBarThickness);
    auto& bar = viewport.getVerticalScrollBar();
    bar.setColour(juce::ScrollBar::backgroundColourId, juce::Colour(barBackground));
    bar.setColour(juce::ScrollBar::thumbColourId, juce::Colour(barThumb));
    addAndMakeVisible(viewport);
}

QXVChangelogViewport::~QXVChangelogViewport()
{
    // content is declared after viewport and so is destroyed first; it is detached while both
    // still exist.
    viewport.setViewedComponent(nullptr, false);
}

void QXVChangelogViewport::resized()
{
    viewport.setBounds(getLocalBounds());
    // A text read earlier follows a new width.
    if (hasText)
        layOut();
}

void QXVChangelogViewport::paint(juce::Graphics&)
{
    buildIfNeeded();
}

bool QXVChangelogViewport::buildIfNeeded()
{
    if (hasText)
        return true;
    const auto now = juce::Time::getMillisecondCounter();
    // The unsigned difference stays right when the counter wraps: from 4294967000 to 500 it gives
    // 796 ms, still too early.
    if (readAttempts > 0 && now - lastAttemptMs < retryIntervalMs)
        return false;
    // Counted before the checks below, so a missing or blank file has to wait out the interval
    // too.
    ++readAttempts;
    lastAttemptMs = now;

    const auto file = getChangelogFile(version);
    if (file.getFullPathName().isEmpty() || !file.existsAsFile())
        return false;
    juce::FileInputStream in(file);
    if (!in.openedOk())
        return false;
    juce::MemoryBlock bytes;
    in.readIntoMemoryBlock(bytes, static_cast<ssize_t>(maxFileBytes));
    const auto fileText = decodeUtf8(static_cast<const char*>(bytes.getData()), bytes.getSize()).trim();
    if (fileText.isEmpty())
        return false;
    text = makeText(fileText);
    hasText = true;
    layOut();
    return true;
}

void QXVChangelogViewport::layOut()
{
    const int width = getWidth();
    content.layout.createLayout(text,
                                static_cast<float>(juce::jmax(1, width - scrollBarThickness - widthReserve)));
    // Keeping the position preserves the scroll offset. At a width of 300 the text wraps at 261
    // and ends at 275, inside a content 296 wide.
    content.setBounds(content.getX(), content.getY(), juce::jmax(0, width - scrollBarThickness),
                      juce::roundToInt(content.layout.getHeight()) + 16);
    content.setVisible(true);
    content.repaint();
}

juce::AttributedString QXVChangelogViewport::makeText(const juce::String& fileText)
{
    const auto& body = QXVFonts::inter10();
    const auto& heading = QXVFonts::inter14();
    const auto colour = juce::Colour(textColour);

    juce::AttributedString result;
    result.setLineSpacing(0.0f);
    result.setJustification(juce::Justification::topLeft);
    result.setWordWrap(juce::AttributedString::byWord);
    result.setReadingDirection(juce::AttributedString::natural);

    // CR LF has to go first, or its CR would become a second line break.
    const auto unified = fileText.trim().replace("\r\n", "\n").replaceCharacter('\r', '\n');
    juce::StringArray lines;
    lines.addTokens(unified, "\n", "");
    for (int k = 0; k < lines.size(); ++k)
    {
        const auto& line = lines[k];
        const auto trimmed = line.trim();
        if (isVersionHeading(trimmed))
        {
            if (k > 0)
                result.append("\n", body, colour);
            result.append(trimmed + "\n", heading, colour);
        }
        else
            result.append(line + "\n", body, colour);
    }
    result.setColour(colour);
    return result;
}

juce::String QXVChangelogViewport::decodeUtf8(const char* data, size_t size)
{
    if (data == nullptr || size == 0)
        return {};
    return stringFromUntrustedFile({data, size});
}
